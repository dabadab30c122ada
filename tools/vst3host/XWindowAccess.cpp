#include "XWindowAccess.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace Zeph::HostTool::XWindow {

namespace {
Display* gDisplay = nullptr;
constexpr int kDragSteps = 12;

// A desktop application's JUCE installs a handler that ignores X errors (a bare X server lacks
// the window manager's atoms, say); a JUCE host without a JUCE application installs none, and
// Xlib's default handler ends the process.
int IgnoreError(Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

bool Open()
{
    if (gDisplay != nullptr)
        return true;
    // Before any other Xlib call: the host's and the plug-in's JUCE use Xlib from two threads.
    XInitThreads();
    XSetErrorHandler(IgnoreError);
    gDisplay = XOpenDisplay(nullptr);
    return gDisplay != nullptr;
}

void Close()
{
    if (gDisplay != nullptr)
        XCloseDisplay(gDisplay);
    gDisplay = nullptr;
}

bool Capture(unsigned long window, int& width, int& height, std::vector<std::uint32_t>& pixels)
{
    if (!Open() || window == 0)
        return false;
    XSync(gDisplay, False);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(gDisplay, window, &attributes) == 0 || attributes.map_state != IsViewable)
        return false;
    width = attributes.width;
    height = attributes.height;
    // Read from the root window: what the screen shows, child windows of other clients included.
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    XTranslateCoordinates(gDisplay, window, attributes.root, 0, 0, &rootX, &rootY, &child);
    XImage* image = XGetImage(gDisplay, attributes.root, rootX, rootY, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return false;
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                0xFF000000u | static_cast<std::uint32_t>(pixel & 0xFFFFFFu);
        }
    XDestroyImage(image);
    return true;
}

bool Drag(unsigned long window, int x, int y, int dy, const std::function<void()>& pump)
{
    if (!Open() || window == 0)
        return false;
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(gDisplay, &eventBase, &errorBase, &major, &minor))
        return false;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(gDisplay, window, &attributes) == 0)
        return false;
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    XTranslateCoordinates(gDisplay, window, attributes.root, x, y, &rootX, &rootY, &child);
    const int screen = XScreenNumberOfScreen(attributes.screen);
    const auto flush = [&] {
        XFlush(gDisplay);
        pump();
    };
    XTestFakeMotionEvent(gDisplay, screen, rootX, rootY, CurrentTime);
    flush();
    XTestFakeButtonEvent(gDisplay, 1, True, CurrentTime);
    flush();
    for (int step = 1; step <= kDragSteps; ++step) {
        XTestFakeMotionEvent(gDisplay, screen, rootX, rootY + dy * step / kDragSteps, CurrentTime);
        flush();
    }
    XTestFakeButtonEvent(gDisplay, 1, False, CurrentTime);
    flush();
    return true;
}

void ParkPointer()
{
    if (!Open())
        return;
    const Window root = DefaultRootWindow(gDisplay);
    XWarpPointer(gDisplay, None, root, 0, 0, 0, 0, 0, 0);
    XFlush(gDisplay);
}

} // namespace Zeph::HostTool::XWindow
