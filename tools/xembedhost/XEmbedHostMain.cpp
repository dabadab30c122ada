// zeph-xembed-host: the smallest desktop host of a VST 3 editor on Linux, on Xlib alone (no
// toolkit). It keeps Xlib's default error handler, as many hosts do, so any X error that reaches
// it ends the process ("X Error of failed request ...", exit status 1): the plug-in has to keep
// the errors of its own X requests to itself.
//
//   zeph-xembed-host <bundle.vst3> [rounds] [milliseconds] [--own-handler] [--fail-after-unload]
//
// Loads the bundle's module, makes its first audio module class (initialised with a host
// context), and for each round: creates the editor view, opens a top-level window of the view's
// size, lends the view a frame with this host's run loop (the registered fds and timers are
// served by a poll loop on the main thread, beside the window's own events), embeds it
// ("X11EmbedWindowID"), runs the loop for the given time (default 400 ms), removes the view and
// destroys the window. Prints tab-separated records: "round <n> <width> <height> <handlers>
// <timers>" after each round (what the plug-in has registered while shown), "closed <n> <which>"
// once its view is gone (default, own or other: which error handler Xlib would call), "left
// <handlers> <timers>" once the instance is gone, "unloaded <0|1>" after the module's dlclose (1:
// the module is no longer mapped, so a handler left in it would point into nothing), and "done".
// Exit status: 0 done, 1 an error, 2 bad usage.
//
// --own-handler: once the first editor is open the host installs an error handler of its own,
// which prints "host-handler <error code> <request code>" for each error it gets (and goes on).
// --fail-after-unload: after the module is unloaded the host prints "handler <which>" and
// "failing", then makes a request that fails
// (maps a window that does not exist) and syncs. With Xlib's default handler that ends the host
// ("X Error of failed request", exit status 1); a handler left in the unloaded module crashes it.

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>

#include <X11/Xlib.h>

#include <dlfcn.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// Interface ids of the view's interfaces the SDK's compiled sources leave out.
namespace Steinberg {
DEF_CLASS_IID(IPlugFrame)
namespace Linux {
DEF_CLASS_IID(IRunLoop)
} // namespace Linux
} // namespace Steinberg

namespace {

using namespace Steinberg;
using Clock = std::chrono::steady_clock;

// FUnknown for objects that live on main's stack.
template <typename Interface>
class StackObject : public Interface
{
public:
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

class HostApplication : public StackObject<Vst::IHostApplication>
{
public:
    tresult PLUGIN_API getName(Vst::String128 name) override
    {
        const char text[] = "Zeph XEmbed Host";
        for (std::size_t i = 0; i < sizeof(text); ++i)
            name[i] = static_cast<Vst::TChar>(text[i]);
        return kResultOk;
    }
    tresult PLUGIN_API createInstance(TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kNotImplemented;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, Vst::IHostApplication::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            *obj = static_cast<Vst::IHostApplication*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
};

// The host's run loop: fds and timers the plug-in registers, served on the main thread.
class RunLoop : public StackObject<Linux::IRunLoop>
{
public:
    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        if (handler == nullptr)
            return kInvalidArgument;
        handler->addRef();
        mHandlers.push_back({handler, fd});
        return kResultTrue;
    }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override
    {
        for (auto it = mHandlers.begin(); it != mHandlers.end();) {
            if (it->handler == handler) {
                it->handler->release();
                it = mHandlers.erase(it);
            } else {
                ++it;
            }
        }
        return kResultTrue;
    }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
    {
        if (handler == nullptr || milliseconds == 0)
            return kInvalidArgument;
        handler->addRef();
        mTimers.push_back({handler, milliseconds, Clock::now() + std::chrono::milliseconds(milliseconds)});
        return kResultTrue;
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override
    {
        for (auto it = mTimers.begin(); it != mTimers.end();) {
            if (it->handler == handler) {
                it->handler->release();
                it = mTimers.erase(it);
            } else {
                ++it;
            }
        }
        return kResultTrue;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            *obj = static_cast<Linux::IRunLoop*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }

    // Serves the window's events, the ready fds and the due timers for `milliseconds`.
    void Run(Display* display, int milliseconds)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
        while (Clock::now() < end) {
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
            }
            std::vector<pollfd> fds;
            fds.push_back({ConnectionNumber(display), POLLIN, 0});
            for (const Handler& h : mHandlers)
                fds.push_back({h.fd, POLLIN, 0});
            ::poll(fds.data(), fds.size(), 5);
            // A handler may unregister others (or itself) while it runs: each is looked up again.
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                    continue;
                const int fd = fds[i].fd;
                std::vector<Linux::IEventHandler*> ready;
                for (const Handler& h : mHandlers)
                    if (h.fd == fd)
                        ready.push_back(h.handler);
                for (Linux::IEventHandler* handler : ready)
                    if (IsRegistered(handler, fd))
                        handler->onFDIsSet(fd);
            }
            const auto now = Clock::now();
            std::vector<Linux::ITimerHandler*> due;
            for (Timer& t : mTimers)
                if (t.next <= now) {
                    due.push_back(t.handler);
                    t.next = now + std::chrono::milliseconds(t.interval);
                }
            for (Linux::ITimerHandler* handler : due)
                if (std::any_of(mTimers.begin(), mTimers.end(), [&](const Timer& t) { return t.handler == handler; }))
                    handler->onTimer();
        }
    }

    std::size_t HandlerCount() const { return mHandlers.size(); }
    std::size_t TimerCount() const { return mTimers.size(); }

private:
    struct Handler
    {
        Linux::IEventHandler* handler;
        int fd;
    };
    struct Timer
    {
        Linux::ITimerHandler* handler;
        Linux::TimerInterval interval;
        Clock::time_point next;
    };

    bool IsRegistered(Linux::IEventHandler* handler, int fd) const
    {
        return std::any_of(mHandlers.begin(), mHandlers.end(),
                           [&](const Handler& h) { return h.handler == handler && h.fd == fd; });
    }

    std::vector<Handler> mHandlers;
    std::vector<Timer> mTimers;
};

// The view's frame: lends the run loop and resizes the window when the view asks.
class Frame : public StackObject<IPlugFrame>
{
public:
    Frame(RunLoop& loop, Display* display, Window window) : mLoop(loop), mDisplay(display), mWindow(window) {}

    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* size) override
    {
        if (view == nullptr || size == nullptr || size->getWidth() <= 0 || size->getHeight() <= 0)
            return kInvalidArgument;
        XResizeWindow(mDisplay, mWindow, static_cast<unsigned>(size->getWidth()), static_cast<unsigned>(size->getHeight()));
        view->onSize(size);
        return kResultTrue;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
            *obj = static_cast<Linux::IRunLoop*>(&mLoop);
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            *obj = static_cast<IPlugFrame*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }

private:
    RunLoop& mLoop;
    Display* mDisplay;
    Window mWindow;
};

template <typename Interface>
Interface* Query(FUnknown* object)
{
    void* found = nullptr;
    if (object == nullptr || object->queryInterface(Interface::iid, &found) != kResultOk)
        return nullptr;
    return static_cast<Interface*>(found);
}

int HostHandler(Display*, XErrorEvent* event)
{
    std::printf("host-handler\t%d\t%d\n", event->error_code, event->request_code);
    std::fflush(stdout);
    return 0;
}

// The handler Xlib would call now (asking for it sets Xlib's default for a moment).
XErrorHandler CurrentHandler()
{
    const XErrorHandler current = XSetErrorHandler(nullptr);
    XSetErrorHandler(current);
    return current;
}

const char* HandlerName(XErrorHandler handler, XErrorHandler xlibDefault)
{
    return handler == xlibDefault ? "default" : handler == HostHandler ? "own" : "other";
}

int Fail(const std::string& what)
{
    std::printf("error\t%s\n", what.c_str());
    std::fflush(stdout);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: zeph-xembed-host <bundle.vst3> [rounds] [milliseconds]\n");
        return 2;
    }
    const std::filesystem::path bundle = argv[1];
    std::vector<std::string> numbers;
    bool ownHandler = false;
    bool failAfterUnload = false;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--own-handler") {
            ownHandler = true;
        } else if (argument == "--fail-after-unload") {
            failAfterUnload = true;
        } else if (argument.rfind("--", 0) == 0) {
            std::fprintf(stderr, "zeph-xembed-host: unknown option %s\n", argument.c_str());
            return 2;
        } else {
            numbers.push_back(argument);
        }
    }
    const int rounds = numbers.size() > 0 ? std::atoi(numbers[0].c_str()) : 1;
    const int milliseconds = numbers.size() > 1 ? std::atoi(numbers[1].c_str()) : 400;
    if (numbers.size() > 2 || rounds < 1 || rounds > 1000 || milliseconds < 0 || milliseconds > 600000) {
        std::fprintf(stderr, "zeph-xembed-host: 1 to 1000 rounds of up to 600000 ms\n");
        return 2;
    }
    // Xlib's default error handler stays: this host is ended by any X error that reaches it.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return Fail("no X display");
    const XErrorHandler xlibDefault = CurrentHandler();

    const std::filesystem::path module =
        bundle / "Contents" / "x86_64-linux" / (bundle.stem().string() + ".so");
    void* library = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return Fail(std::string("cannot load the module: ") + dlerror());
    using EntryFunction = bool (*)(void*);
    using ExitFunction = bool (*)();
    using FactoryFunction = IPluginFactory* (*)();
    auto entry = reinterpret_cast<EntryFunction>(dlsym(library, "ModuleEntry"));
    auto exit = reinterpret_cast<ExitFunction>(dlsym(library, "ModuleExit"));
    auto getFactory = reinterpret_cast<FactoryFunction>(dlsym(library, "GetPluginFactory"));
    if (entry == nullptr || exit == nullptr || getFactory == nullptr || !entry(library))
        return Fail("the module has no VST 3 entry points");
    IPluginFactory* factory = getFactory();
    if (factory == nullptr)
        return Fail("no factory");
    PClassInfo info{};
    bool found = false;
    for (int32 index = 0; index < factory->countClasses() && !found; ++index)
        found = factory->getClassInfo(index, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0;
    if (!found)
        return Fail("no audio module class");

    HostApplication host;
    RunLoop loop;
    void* object = nullptr;
    if (factory->createInstance(info.cid, Vst::IComponent::iid, &object) != kResultOk || object == nullptr)
        return Fail("cannot create the component");
    auto* component = static_cast<Vst::IComponent*>(object);
    if (component->initialize(&host) != kResultOk)
        return Fail("initialize failed");
    Vst::IEditController* controller = Query<Vst::IEditController>(component);
    if (controller == nullptr)
        return Fail("the component is no edit controller");

    for (int round = 1; round <= rounds; ++round) {
        IPlugView* view = controller->createView(Vst::ViewType::kEditor);
        if (view == nullptr)
            return Fail("no editor view");
        if (view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue)
            return Fail("the view takes no X11 window");
        ViewRect size;
        if (view->getSize(&size) != kResultOk || size.getWidth() <= 0 || size.getHeight() <= 0)
            return Fail("the view has no size");
        const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0,
                                                  static_cast<unsigned>(size.getWidth()),
                                                  static_cast<unsigned>(size.getHeight()), 0, 0, 0);
        XSelectInput(display, window, StructureNotifyMask | ExposureMask);
        XMapWindow(display, window);
        XSync(display, False);
        Frame frame(loop, display, window);
        view->setFrame(&frame);
        if (view->attached(reinterpret_cast<void*>(window), kPlatformTypeX11EmbedWindowID) != kResultOk)
            return Fail("attached failed");
        if (ownHandler && round == 1)
            XSetErrorHandler(HostHandler);
        loop.Run(display, milliseconds);
        std::printf("round\t%d\t%d\t%d\t%zu\t%zu\n", round, size.getWidth(), size.getHeight(), loop.HandlerCount(),
                    loop.TimerCount());
        std::fflush(stdout);
        view->removed();
        view->setFrame(nullptr);
        view->release();
        XDestroyWindow(display, window);
        XSync(display, False);
        loop.Run(display, 20);
        std::printf("closed\t%d\t%s\n", round, HandlerName(CurrentHandler(), xlibDefault));
        std::fflush(stdout);
    }
    component->terminate();
    controller->release();
    component->release();
    loop.Run(display, 50);
    std::printf("left\t%zu\t%zu\n", loop.HandlerCount(), loop.TimerCount());
    factory->release();
    exit();
    dlclose(library);
    // Loaded still (another reference, or a module the loader may not unload), it answers here.
    void* still = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    std::printf("unloaded\t%d\n", still == nullptr ? 1 : 0);
    if (still != nullptr)
        dlclose(still);
    XSync(display, False);
    if (failAfterUnload) {
        std::printf("handler\t%s\n", HandlerName(CurrentHandler(), xlibDefault));
        std::printf("failing\n");
        std::fflush(stdout);
        XMapWindow(display, static_cast<Window>(0x7ffffff0));
        XSync(display, False);
    }
    XCloseDisplay(display);
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}
