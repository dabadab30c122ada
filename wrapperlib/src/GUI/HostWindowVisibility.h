#pragma once

// Whether the host's window that holds the editor can be seen: on X11 the window is viewable (it
// and every window above it mapped) and its top-level window (the one the window manager
// manages) is not in the "_NET_WM_STATE_HIDDEN" state (minimised, or on a hidden workspace where
// the window manager says so). Read through JUCE's X display. Message thread.

namespace Kestova::WrapperLib {

// `window` is the X window id the host handed to the view (null: not visible).
bool IsHostWindowVisible(void* window);

} // namespace Kestova::WrapperLib
