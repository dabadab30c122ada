#pragma once

// JUCE reads its X connection only when the connection's socket has bytes. Xlib takes events off
// the socket whenever it reads anything (a repaint's check for its finished paint, a pointer
// query), and those wait in Xlib's own queue, unseen, until more bytes arrive: a click's release
// taken that way shows only at the user's next pointer move. Whoever runs JUCE's event loop gives
// the connection a turn after each dispatch.
//
// Message thread only.

namespace juce {
class Component;
}

namespace Kestova::JuceKestovaLib::DeclarativeUI {

// Whether `fd` is a connection to an X server (a local display's socket, or TCP).
bool IsXServerConnection(int fd);

// Runs the callback of JUCE's X connection once, which dispatches whatever Xlib holds; nothing
// when JUCE has no display open. Cheap when nothing is held (one non-blocking read).
void DispatchHeldXEvents();

// JUCE's own modal loops (a menu's, a dialog's) wait on the socket alone, and a menu's pointer
// polls take the very release that would choose its item. While `window` lives, a timer gives the
// connection a turn every few milliseconds; it goes with the window.
void DispatchHeldXEventsWhileAlive(juce::Component& window);

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
