#pragma once

// JUCE reads its X connection only when the connection's socket has bytes. Xlib takes events off
// the socket whenever it reads anything (a repaint's check for its finished paint, a pointer
// query), and those wait in Xlib's own queue, unseen, until more bytes arrive: a click's release
// taken that way shows only at the user's next pointer move. Whoever runs JUCE's event loop gives
// the connection a turn after each dispatch.
//
// Message thread only.

namespace Kestova::JuceKestovaLib::DeclarativeUI {

// Whether `fd` is a connection to an X server (a local display's socket, or TCP).
bool IsXServerConnection(int fd);

// Runs the callback of JUCE's X connection once, which dispatches whatever Xlib holds; nothing
// when JUCE has no display open. Cheap when nothing is held (one non-blocking read).
void DispatchHeldXEvents();

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
