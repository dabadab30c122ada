// The editor session of zeph-bridge-host. Options:
//   --screenshot FILE   the window's pixels after the first frame, as PNG
//   --probe X,Y         a window pixel to report after the first frame and after the reopen rounds
//   --wait S            seconds the loop runs before the first probes (default 2); the probes then
//                       wait (up to 15 s) until the window shows the same picture twice in a row
//   --reopen N          close and reopen the editor N times
// Records: view-size W H (what the editor reports), container W H (each size the plug-in set),
// window W H (the window's size before the probes), pixel <open|reopened> X Y RRGGBB,
// reopen <round>, loop <fds> <timers> (what the editor registered with the host's loop).

#include "BridgeHostEditor.h"

#include "../vst2host/Vst2HostEditor.h"
#include "../vst3host/XWindowAccess.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Zeph::BridgeHost {

namespace {

class X11Container final : public AAX_IViewContainer
{
public:
    X11Container(Display* display, Window window) : mDisplay(display), mWindow(window) {}
    std::int32_t GetType() override { return AAX_eViewContainer_Type_X11Window; }
    void* GetPtr() override { return reinterpret_cast<void*>(mWindow); }
    AAX_Result SetViewSize(AAX_Point& size) override
    {
        const int width = static_cast<int>(size.horz);
        const int height = static_cast<int>(size.vert);
        std::printf("container\t%d\t%d\n", width, height);
        if (width <= 0 || height <= 0)
            return AAX_ERROR_INVALID_ARGUMENT;
        XResizeWindow(mDisplay, mWindow, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XSync(mDisplay, False);
        return AAX_SUCCESS;
    }

private:
    Display* mDisplay;
    Window mWindow;
};

// Runs the host's loop for `seconds` of real time: the instance's fds and timers (the editor's
// among them) and the window's own events.
void RunLoop(BridgeInstance& instance, Display* display, double seconds)
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    auto last = Clock::now();
    do {
        instance.ServeFds(5);
        const auto now = Clock::now();
        instance.Idle(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
    } while (Clock::now() < end);
}

std::pair<int, int> WindowSize(Display* display, Window window)
{
    Window root = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth);
    return {static_cast<int>(width), static_cast<int>(height)};
}

// Runs the loop until the window shows a settled picture: not all black (the editor painted) and
// the same in two reads 200 ms apart; at most `limit` seconds.
bool Settle(BridgeInstance& instance, Display* display, Window window, double limit, int& width, int& height,
            std::vector<std::uint32_t>& pixels)
{
    std::vector<std::uint32_t> previous;
    for (double waited = 0.0; waited <= limit; waited += 0.2) {
        if (HostTool::XWindow::Capture(window, width, height, pixels)) {
            const bool painted = std::any_of(pixels.begin(), pixels.end(), [](std::uint32_t p) { return (p & 0xFFFFFFu) != 0; });
            if (painted && pixels == previous)
                return true;
            previous = pixels;
        }
        RunLoop(instance, display, 0.2);
    }
    return !pixels.empty();
}

void Probe(BridgeInstance& instance, Display* display, Window window, const char* stage,
           const std::vector<std::pair<int, int>>& probes, const std::string& shot)
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    if (!Settle(instance, display, window, 15.0, width, height, pixels)) {
        std::printf("error\tthe window's pixels cannot be read\n");
        return;
    }
    for (const auto& [x, y] : probes) {
        if (x < 0 || y < 0 || x >= width || y >= height) {
            std::printf("pixel\t%s\t%d\t%d\toutside\n", stage, x, y);
            continue;
        }
        const std::uint32_t pixel = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
        std::printf("pixel\t%s\t%d\t%d\t%06X\n", stage, x, y, pixel & 0xFFFFFFu);
    }
    if (!shot.empty() && !Vst2Host::WritePng(pixels, width, height, shot))
        std::printf("error\tcannot write %s\n", shot.c_str());
}

} // namespace

int RunEditor(BridgeModule& module, int argc, char** argv)
{
    std::string shot;
    std::vector<std::pair<int, int>> probes;
    double wait = 2.0;
    int reopen = 0;
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        const std::string value = argv[i + 1];
        if (arg == "--screenshot") {
            shot = value;
        } else if (arg == "--probe") {
            int x = 0;
            int y = 0;
            if (std::sscanf(value.c_str(), "%d,%d", &x, &y) != 2)
                return 2;
            probes.emplace_back(x, y);
        } else if (arg == "--wait") {
            wait = std::atof(value.c_str());
            if (!(wait >= 0.0 && wait <= 600.0))
                return 2;
        } else if (arg == "--reopen") {
            reopen = std::atoi(value.c_str());
            if (reopen < 0 || reopen > 1000)
                return 2;
        } else {
            std::fprintf(stderr, "zeph-bridge-host: unknown editor option \"%s\"\n", arg.c_str());
            return 2;
        }
    }
    if (argc % 2 != 1)
        return 2;
    const Description description = module.Register();
    if (description.effects.empty()) {
        std::printf("error\tno effect registered (%d)\n", description.result);
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr || !HostTool::XWindow::Open()) {
        std::printf("error\tno X display\n");
        return 1;
    }
    int status = 0;
    {
        BridgeInstance::Options options;
        std::string error;
        auto instance = BridgeInstance::Create(description.effects[0], options, error);
        if (instance == nullptr || instance->GUI() == nullptr) {
            std::printf("error\t%s\n", instance == nullptr ? error.c_str() : "the effect has no editor object");
            XCloseDisplay(display);
            return 1;
        }
        // No hover state in the first frame: the pointer rests away from the window.
        HostTool::XWindow::ParkPointer();
        const int screen = DefaultScreen(display);
        const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 40, 40, 100, 100, 0,
                                                  BlackPixel(display, screen), BlackPixel(display, screen));
        XStoreName(display, window, "Zeph bridge editor");
        XSelectInput(display, window, StructureNotifyMask);
        XMapWindow(display, window);
        XSync(display, False);
        for (int i = 0; i < 400; ++i) {
            XEvent event;
            if (XCheckTypedWindowEvent(display, window, MapNotify, &event))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        X11Container container(display, window);
        instance->GUI()->SetViewContainer(&container);
        AAX_Point size;
        instance->GUI()->GetViewSize(&size);
        std::printf("view-size\t%d\t%d\n", static_cast<int>(size.horz), static_cast<int>(size.vert));
        // The host sizes its window to the editor, as a host does when it opens one.
        if (size.horz > 0.0f && size.vert > 0.0f) {
            XResizeWindow(display, window, static_cast<unsigned>(size.horz), static_cast<unsigned>(size.vert));
            XSync(display, False);
        }
        RunLoop(*instance, display, wait);
        std::printf("loop\t%zu\t%zu\n", instance->WatchedFds(), instance->TimerCount());
        const auto [width, height] = WindowSize(display, window);
        std::printf("window\t%d\t%d\n", width, height);
        Probe(*instance, display, window, "open", probes, shot);
        for (int round = 1; round <= reopen; ++round) {
            instance->GUI()->SetViewContainer(nullptr);
            RunLoop(*instance, display, 0.05);
            instance->GUI()->SetViewContainer(&container);
            RunLoop(*instance, display, 0.2);
            std::printf("reopen\t%d\n", round);
        }
        if (reopen > 0) {
            RunLoop(*instance, display, wait);
            Probe(*instance, display, window, "reopened", probes, {});
        }
        instance->GUI()->SetViewContainer(nullptr);
        RunLoop(*instance, display, 0.1);
        std::printf("closed\t%zu\t%zu\n", instance->WatchedFds(), instance->TimerCount());
        instance.reset();
        XDestroyWindow(display, window);
    }
    HostTool::XWindow::Close();
    XCloseDisplay(display);
    std::fflush(stdout);
    return status;
}

} // namespace Zeph::BridgeHost
