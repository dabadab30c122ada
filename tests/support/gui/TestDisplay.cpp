#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstdio>
#include <initializer_list>

namespace {

// Xlib's default handler ends the process on any error. On a test display windows come and go
// quickly, and a request about a window that has just gone (BadWindow) must not take the whole
// program down: the error is printed and the run goes on.
int PrintXError(Display* display, XErrorEvent* event)
{
    char text[256] = {};
    XGetErrorText(display, event->error_code, text, sizeof(text));
    std::fprintf(stderr, "X error (ignored): %s, request %d\n", text, static_cast<int>(event->request_code));
    return 0;
}

} // namespace

// Kept apart from the test main: the X11 headers' macros clash with GoogleTest's names.
void PrepareTestDisplay()
{
    // A bare test display has no window manager, so the window-manager atoms that JUCE looks up
    // without creating them do not exist yet, and its first desktop window fails with BadAtom.
    // The connection stays open for the whole run: when its last client leaves, the server
    // resets and forgets its atoms.
    XSetErrorHandler(PrintXError);
    static Display* const display = XOpenDisplay(nullptr);
    if (display != nullptr) {
        for (const char* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                 "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
                                 "_NET_WM_STATE_HIDDEN"})
            XInternAtom(display, name, False);
        XFlush(display);
    }
    // Mesa's GL libraries stay loaded to the end, so that the leak checker of the sanitizer
    // builds can still name them when it skips their allocations.
    for (const char* library : {"libGLX_mesa.so.0", "libxcb-glx.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        dlopen(library, RTLD_LAZY | RTLD_NODELETE);
}
