/*
 * Finds a window two levels down the X window tree and moves the input focus to it, over a display
 * connection opened and closed within the call.
 */
#include "EditorFocus.h"

#include <X11/Xlib.h>

namespace Zeph::Standalone {

namespace {

// The first mapped child of `window` (0 when none).
Window FirstMappedChild(Display* display, Window window)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
        return 0;
    Window found = 0;
    for (unsigned k = 0; k < count && found == 0; ++k) {
        XWindowAttributes attributes{};
        // The window has to be viewable, not just present: X answers a focus request for any other
        // window with an error.
        if (XGetWindowAttributes(display, children[k], &attributes) != 0 && attributes.map_state == IsViewable)
            found = children[k];
    }
    // Xlib allocated the list, and the caller has to free it.
    if (children != nullptr)
        XFree(children);
    return found;
}

} // namespace

bool FocusEmbeddedEditor(unsigned long topWindow)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    const Window host = topWindow != 0 ? FirstMappedChild(display, topWindow) : 0;
    const Window client = host != 0 ? FirstMappedChild(display, host) : 0;
    if (client != 0)
        XSetInputFocus(display, client, RevertToParent, CurrentTime);
    // Closing the connection also sends the focus request still waiting in Xlib's queue.
    XCloseDisplay(display);
    return client != 0;
}

} // namespace Zeph::Standalone
