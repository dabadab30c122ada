#include <X11/Xlib.h>

#include <initializer_list>

// A bare test display has no window manager, so the window-manager atoms that JUCE looks up
// without creating them do not exist yet, and its first desktop window fails with BadAtom. The
// connection stays open for the whole run: when its last client leaves, the server resets and
// forgets its atoms.
void CreateWindowManagerAtoms()
{
    static Display* const display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    for (const char* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                             "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
                             "_NET_WM_STATE_HIDDEN"})
        XInternAtom(display, name, False);
    XFlush(display);
}
