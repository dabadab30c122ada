#include <X11/Xlib.h>

#include <initializer_list>

// Kept apart from the benchmark: the X11 headers' macros clash with JUCE's names.
void PrepareBenchDisplay()
{
    // A bare display has no window manager, so the window-manager atoms that JUCE looks up without
    // creating them do not exist yet, and its first desktop window fails with BadAtom. The
    // connection stays open for the whole run so that the server keeps them.
    static Display* const display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return;
    for (const char* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                             "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
                             "_NET_WM_STATE_HIDDEN"})
        XInternAtom(display, name, False);
    XFlush(display);
}
