// A JUCE host's run loop, as JUCE's VST 3 hosting builds it, given to the plug-in with the host
// context (as a host on JUCE 8 does), and the host's last instance released from a callback of a
// turn of the host's loop in which an fd registered with that run loop was readable. JUCE's loop
// keeps each ready fd's callback for the whole turn, so it still calls the run loop's fd callback
// after the release freed the run loop: a use after free in the host (pluginval on JUCE 8 crashed
// so). The model counts those calls instead of making them. The plug-in leaves no fd with the
// context's loop (it drives JUCE on the loop's timer), so nothing of it is called after the free;
// the model itself is shown to catch a handler that does leave a readable fd there.

#include "BundleTestSupport.h"
#include "support/vst3/HostObjects.h"
#include "support/vst3/PluginModule.h"

#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstcomponent.h>

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <set>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace juce {
// JUCE's Linux messaging: one turn of the event loop (every ready fd's callback).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace {

using namespace Steinberg;
using ZephTest::BundleCopy;
using ZephTest::kClassId;
using ZephTest::Vst3::PluginModule;

// The run loops alive now (a freed one is not in it).
std::set<const void*>& LiveLoops()
{
    static std::set<const void*> loops;
    return loops;
}

// JUCE's hosting run loop: per fd one callback with JUCE's event loop, pointing at this object,
// that calls the fd's handlers; timers are JUCE timers. Freed with the host's last instance.
class JuceHostRunLoop final : public Linux::IRunLoop
{
public:
    JuceHostRunLoop() { LiveLoops().insert(this); }
    ~JuceHostRunLoop()
    {
        for (const auto& entry : mHandlers)
            juce::LinuxEventLoop::unregisterFdCallback(entry.first);
        LiveLoops().erase(this);
    }

    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        if (handler == nullptr)
            return kInvalidArgument;
        auto& handlers = mHandlers[fd];
        if (handlers.empty())
            juce::LinuxEventLoop::registerFdCallback(fd, [this](int descriptor) { Called(this, descriptor); });
        handlers.push_back(handler);
        return kResultTrue;
    }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override
    {
        for (auto it = mHandlers.begin(); it != mHandlers.end();) {
            auto found = std::find(it->second.begin(), it->second.end(), handler);
            if (found != it->second.end()) {
                it->second.erase(found);
                if (it->second.empty()) {
                    juce::LinuxEventLoop::unregisterFdCallback(it->first);
                    it = mHandlers.erase(it);
                    continue;
                }
            }
            ++it;
        }
        return kResultTrue;
    }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
    {
        if (handler == nullptr || milliseconds <= 0)
            return kInvalidArgument;
        mTimers.emplace_back(handler, static_cast<int>(milliseconds));
        return kResultTrue;
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override
    {
        auto found = std::find_if(mTimers.begin(), mTimers.end(), [&](const TimerCaller& t) { return t.handler == handler; });
        if (found == mTimers.end())
            return kInvalidArgument;
        mTimers.erase(found);
        return kResultTrue;
    }
    uint32 PLUGIN_API addRef() override { return 1000; }
    uint32 PLUGIN_API release() override { return 1000; }
    tresult PLUGIN_API queryInterface(const TUID, void**) override { return kNoInterface; }

    std::vector<int> Fds() const
    {
        std::vector<int> fds;
        for (const auto& entry : mHandlers)
            fds.push_back(entry.first);
        return fds;
    }
    std::size_t TimerCount() const { return mTimers.size(); }
    // The callbacks JUCE's loop made into a run loop after it was freed.
    static int& CallsIntoFreedLoops()
    {
        static int calls = 0;
        return calls;
    }

private:
    struct TimerCaller : private juce::Timer
    {
        TimerCaller(Linux::ITimerHandler* h, int interval) : handler(h) { startTimer(interval); }
        ~TimerCaller() override { stopTimer(); }
        void timerCallback() override { handler->onTimer(); }
        Linux::ITimerHandler* handler;
    };

    static void Called(JuceHostRunLoop* loop, int fd)
    {
        // JUCE's callback reads the loop's handler table here: on a freed loop, a use after free.
        if (LiveLoops().count(loop) == 0) {
            ++CallsIntoFreedLoops();
            return;
        }
        const auto found = loop->mHandlers.find(fd);
        if (found == loop->mHandlers.end())
            return;
        const std::vector<Linux::IEventHandler*> handlers = found->second;
        for (Linux::IEventHandler* handler : handlers)
            handler->onFDIsSet(fd);
    }

    std::unordered_map<int, std::vector<Linux::IEventHandler*>> mHandlers;
    std::list<TimerCaller> mTimers;
};

// A host context that answers the run loop too (JUCE 7's hosting gives it only with an editor's frame).
class LoopContext final : public ZephTest::Vst3::HostContext
{
public:
    explicit LoopContext(Linux::IRunLoop* loop) : mLoop(loop) {}
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (mLoop != nullptr && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
            *obj = mLoop;
            return kResultOk;
        }
        return HostContext::queryInterface(iid, obj);
    }

private:
    Linux::IRunLoop* mLoop;
};

// A handler of a pipe whose read end it registers with the loop and leaves readable.
class ReadablePipeHandler final : public Linux::IEventHandler
{
public:
    ReadablePipeHandler() { EXPECT_EQ(::pipe(mPipe), 0); }
    ~ReadablePipeHandler()
    {
        ::close(mPipe[0]);
        ::close(mPipe[1]);
    }
    int ReadEnd() const { return mPipe[0]; }
    void MakeReadable() { EXPECT_EQ(::write(mPipe[1], "x", 1), 1); }
    void PLUGIN_API onFDIsSet(Linux::FileDescriptor) override { ++calls; }
    tresult PLUGIN_API queryInterface(const TUID, void**) override { return kNoInterface; }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    int calls = 0;

private:
    int mPipe[2] = {-1, -1};
};

// Waits (at most 5 s, without dispatching) until one of `fds` is readable.
bool OneBecomesReadable(const std::vector<int>& fds)
{
    if (fds.empty())
        return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
        std::vector<pollfd> polled;
        for (int fd : fds)
            polled.push_back(pollfd{fd, POLLIN, 0});
        if (::poll(polled.data(), polled.size(), 10) > 0)
            return true;
    }
    return false;
}

// The host's own fd (a pipe made before anything else, so that its callback comes first in a turn:
// JUCE's loop serves ready fds in the order of their numbers). Its callback runs `release`.
class HostTrigger
{
public:
    HostTrigger() { EXPECT_EQ(::pipe(mPipe), 0); }
    ~HostTrigger()
    {
        if (mRegistered)
            juce::LinuxEventLoop::unregisterFdCallback(mPipe[0]);
        ::close(mPipe[0]);
        ::close(mPipe[1]);
    }
    int Fd() const { return mPipe[0]; }
    // Registers the callback and makes the fd readable; the next turn runs `release`.
    void Arm(std::function<void()> release)
    {
        mRelease = std::move(release);
        juce::LinuxEventLoop::registerFdCallback(mPipe[0], [this](int fd) {
            char byte = 0;
            EXPECT_EQ(::read(fd, &byte, 1), 1);
            if (mRelease)
                std::exchange(mRelease, nullptr)();
        });
        mRegistered = true;
        EXPECT_EQ(::write(mPipe[1], "x", 1), 1);
    }

private:
    int mPipe[2] = {-1, -1};
    bool mRegistered = false;
    std::function<void()> mRelease;
};

// Runs the host's loop for about `milliseconds` (JUCE timers and fds).
void RunHostLoop(int milliseconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < until)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The model catches what it is for: a handler that left a readable fd with the loop is called
// through the freed loop in the turn whose first callback released the loop.
TEST(ZephHostLoopRelease, TheModelCatchesACallbackIntoTheFreedLoop)
{
    juce::ScopedJuceInitialiser_GUI juce;
    HostTrigger trigger;
    ReadablePipeHandler handler;
    ASSERT_LT(trigger.Fd(), handler.ReadEnd());
    auto* loop = new JuceHostRunLoop();
    loop->registerEventHandler(&handler, handler.ReadEnd());
    handler.MakeReadable();
    JuceHostRunLoop::CallsIntoFreedLoops() = 0;
    trigger.Arm([&] {
        loop->unregisterEventHandler(&handler);
        delete loop;
    });
    juce::dispatchNextMessageOnSystemQueue(true);
    EXPECT_EQ(JuceHostRunLoop::CallsIntoFreedLoops(), 1);
    EXPECT_EQ(handler.calls, 0);
}

// The built module's instance, initialised with the context's loop, runs JUCE on the loop's timer
// and leaves no fd there; released (terminate, then the last reference) from the first callback
// of a turn in which anything it registered would be readable, with the loop freed in that same
// callback, the turn makes no call into the freed loop.
TEST(ZephHostLoopRelease, TheLastInstanceReleasedInATurnOfTheHostsLoopLeavesNoCallIntoTheFreedLoop)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    HostTrigger trigger;
    BundleCopy bundle;
    PluginModule module(bundle.Module().string());
    ASSERT_TRUE(module.IsLoaded()) << module.Error();
    auto* loop = new JuceHostRunLoop();
    LoopContext host(loop);
    IPtr<Vst::IComponent> component = module.Create<Vst::IComponent>(kClassId);
    ASSERT_TRUE(component);
    ASSERT_EQ(component->initialize(&host), kResultOk);
    // The instance settles with the host's loop running (its timers post messages meanwhile).
    RunHostLoop(300);
    const std::vector<int> fds = loop->Fds();
    EXPECT_TRUE(fds.empty()) << fds.size() << " fds of the plug-in's with the host's loop";
    EXPECT_EQ(loop->TimerCount(), 1u) << "the loop's timer drives the plug-in's JUCE";
    for (int fd : fds)
        EXPECT_GT(fd, trigger.Fd());
    const bool ready = OneBecomesReadable(fds);
    JuceHostRunLoop::CallsIntoFreedLoops() = 0;
    bool released = false;
    trigger.Arm([&] {
        EXPECT_EQ(component->terminate(), kResultOk);
        component = nullptr;
        delete loop;
        released = true;
    });
    juce::dispatchNextMessageOnSystemQueue(true);
    EXPECT_TRUE(released);
    EXPECT_EQ(JuceHostRunLoop::CallsIntoFreedLoops(), 0) << "an fd of the plug-in's was readable: " << ready;
    RunHostLoop(50);
    EXPECT_EQ(JuceHostRunLoop::CallsIntoFreedLoops(), 0);
}

} // namespace
