// A host application owns the X error handler; this test program stands in for one. Xlib's
// default handler ends the process on any error, and a bare X server (no window manager) lacks
// atoms that JUCE names when it creates a window.
#include <X11/Xlib.h>

namespace {

int IgnoreError(Display*, XErrorEvent*)
{
    return 0;
}

const bool installed = [] {
    XSetErrorHandler(IgnoreError);
    return true;
}();

} // namespace
