#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "wrapperlib/src/VST3/XErrorGuard.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/HeldXEvents.h"

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace juce {
// Defined in JUCE's Linux messaging: dispatches one batch of pending events (waiting for them
// unless asked to return at once); answers whether something was dispatched.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace Kestova::WrapperLib {

using namespace Steinberg;

namespace {

// How often the host's loop runs JUCE's pending events while no editor is attached.
constexpr Linux::TimerInterval kHostTimerMs = 5;

// What the host's run loop calls: when one of JUCE's fds is readable (while an editor's frame has
// attached the loop), or on the loop's timer (a loop the host context gave). The host may keep
// references past JUCE's end (a loop that finalizes its sources on a later turn releases them
// then), so the object is freed by its last release: JUCE's end only detaches it, and a
// detached handler does nothing when called.
//
// Why a timer without an editor: a host runs every handler whose fd a poll found ready, even one
// that an earlier handler of the same turn removed (JUCE's own loop keeps a copy of each ready
// fd's callback for the turn). A JUCE host's loop object goes with its last plug-in instance and
// its fd callback points into it, so a host that deletes its last instance from one callback of a
// turn in which our fd was readable calls into the freed loop. A timer leaves no fd of ours with
// the host: the loop's timers are JUCE timers, which a deleted timer stops at once.
class RunLoopHandler final : public Linux::IEventHandler,
                             public Linux::ITimerHandler,
                             private juce::LinuxEventLoopInternal::Listener
{
public:
    RunLoopHandler() { juce::LinuxEventLoopInternal::registerLinuxEventLoopListener(*this); }
    ~RunLoopHandler() override = default;

    // Before JUCE goes: the host loop forgets it and JUCE no longer tells it of its fds.
    void Detach()
    {
        AttachTo(nullptr, false);
        if (mListening)
            juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener(*this);
        mListening = false;
    }

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, Linux::IEventHandler::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
        {
            addRef();
            *obj = static_cast<Linux::IEventHandler*>(this);
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual(iid, Linux::ITimerHandler::iid))
        {
            addRef();
            *obj = static_cast<Linux::ITimerHandler*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++mRefCount; }
    uint32 PLUGIN_API release() override
    {
        const uint32 left = --mRefCount;
        if (left == 0)
            delete this;
        return left;
    }

    void PLUGIN_API onFDIsSet(Linux::FileDescriptor fd) override;
    void PLUGIN_API onTimer() override;

    // Drops the previous loop's registrations, then registers with `loop`: every JUCE fd when
    // `fds` is set (an editor wants its events at once), otherwise the timer (or the fds when the
    // loop refuses timers).
    void AttachTo(Linux::IRunLoop* loop, bool fds)
    {
        if (mLoop != nullptr && mFdsRegistered)
            mLoop->unregisterEventHandler(this);
        if (mLoop != nullptr && mTimerRegistered)
            mLoop->unregisterTimer(this);
        mFdsRegistered = mTimerRegistered = false;
        mLoop = loop;
        mWantFds = fds;
        if (mLoop == nullptr)
            return;
        if (!mWantFds)
            mTimerRegistered = mLoop->registerTimer(this, kHostTimerMs) == kResultOk;
        RegisterFds();
    }

    Linux::IRunLoop* Loop() const { return mLoop; }
    bool WantsFds() const { return mWantFds; }

private:
    // JUCE added or removed an fd (the display opens its own): the host loop gets the new set.
    void fdCallbacksChanged() override;
    // (Re)registers JUCE's fds with the loop, when they are wanted or the loop has no timer of ours.
    void RegisterFds()
    {
        if (mLoop == nullptr)
            return;
        if (mFdsRegistered)
            mLoop->unregisterEventHandler(this);
        mFdsRegistered = false;
        if (!mWantFds && mTimerRegistered)
            return;
        for (int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            mLoop->registerEventHandler(this, fd);
        mFdsRegistered = true;
    }
    // The host's thread runs JUCE's pending events (a few rounds: a message may post another).
    void RunPendingEvents(const Linux::FileDescriptor* fd);

    std::atomic<uint32> mRefCount{1};
    Linux::IRunLoop* mLoop = nullptr;
    bool mWantFds = false;
    bool mFdsRegistered = false;
    bool mTimerRegistered = false;
    bool mListening = true;
};

struct State;
void StopSharedThread(State& state);

// Whether the state below exists: set while it is made, cleared as it goes (a plain flag, so it
// can be read after the state's own end).
std::atomic<bool> gStateAlive{false};

struct State
{
    std::recursive_mutex lock;
    std::atomic<int> users{0};
    RunLoopHandler* handler = nullptr;
    std::multiset<Linux::IRunLoop*> hostLoops;
    // The loops of them that an editor's frame attached: JUCE's fds go to the first of these.
    std::multiset<Linux::IRunLoop*> fdLoops;
    std::thread sharedThread;
    std::atomic<bool> stopSharedThread{false};
    std::atomic<bool> hostDriven{false};
    std::atomic<std::thread::id> sharedThreadId{};
    // Set by the stop before an unload or the process's exit: JUCE's singletons are gone then.
    bool stoppedForUnload = false;
    // JUCE's own count of GUI users, shared with every other holder of JUCE's initialiser in the
    // process (the process-data manager holds one): the message layer goes down only when the
    // last of them leaves, never under a running message thread.
    std::optional<juce::ScopedJuceInitialiser_GUI> juceUser;

    State() { gStateAlive.store(true); }

    // A module unloaded while a careless host still holds an instance must not destroy a running
    // thread (that ends the process): it is stopped first.
    ~State()
    {
        gStateAlive.store(false);
        if (sharedThread.joinable() && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            StopSharedThread(*this);
        else if (sharedThread.joinable())
            sharedThread.detach();
    }
};

State& GetState()
{
    static State state;
    return state;
}

void SharedThreadLoop(std::atomic<bool>* started)
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    State& state = GetState();
    state.sharedThreadId.store(std::this_thread::get_id());
    started->store(true);
    while (!state.stopSharedThread.load())
    {
        try
        {
            juce::dispatchNextMessageOnSystemQueue(false);
            JuceKestovaLib::DeclarativeUI::DispatchHeldXEvents();
        }
        catch (...)
        {
            // A message handler's exception must not end the plug-in's message thread.
        }
    }
}

// Caller holds the lock.
void StartSharedThread(State& state)
{
    if (state.sharedThread.joinable())
        return;
    state.stopSharedThread.store(false);
    std::atomic<bool> started{false};
    state.sharedThread = std::thread(SharedThreadLoop, &started);
    // The thread must own the message thread before anyone posts to it or asks who it is.
    while (!started.load())
        std::this_thread::yield();
    state.hostDriven.store(false);
}

// Caller holds the lock.
void StopSharedThread(State& state)
{
    if (!state.sharedThread.joinable())
        return;
    state.stopSharedThread.store(true);
    // The loop sleeps until an event arrives: an empty message wakes it to see the flag.
    juce::MessageManager::callAsync([] {});
    state.sharedThread.join();
    state.sharedThreadId.store(std::thread::id());
}

// Caller holds the lock. A host loop drives JUCE (an editor's first, with JUCE's fds; else the
// first known, on its timer); with none, the shared thread.
void RefreshDriver(State& state)
{
    const bool fds = !state.fdLoops.empty();
    Linux::IRunLoop* loop = fds ? *state.fdLoops.begin() : state.hostLoops.empty() ? nullptr : *state.hostLoops.begin();
    if (loop != nullptr && state.hostDriven.load() && state.handler->Loop() == loop && state.handler->WantsFds() == fds)
        return;
    if (loop != nullptr)
    {
        // Stopped first: the shared thread sleeps in poll holding the lock that JUCE's fd list
        // needs, and two threads must never dispatch JUCE's events at once.
        StopSharedThread(state);
        state.handler->AttachTo(loop, fds);
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        state.hostDriven.store(true);
    }
    else
    {
        state.handler->AttachTo(nullptr, false);
        StartSharedThread(state);
    }
}

// JUCE's timer thread is made by the first timer and started only when the message thread next
// dispatches. A thread started that late (a host ending its process right after making an
// instance) may not have entered yet when the process's exit destroys JUCE's static data, and
// then enters into freed memory. Waits (bounded) for a timer's callback, which proves the timer
// thread runs: a running thread keeps what it needs alive to the end. Not on the message thread.
void WaitForJuceTimerThread()
{
    auto fired = std::make_shared<juce::WaitableEvent>();
    juce::Timer::callAfterDelay(1, [fired] { fired->signal(); });
    if (!fired->wait(5000))
        LogError("internal", "JUCE's timer thread did not run within 5 s of starting the message thread\n");
}

// At the process's exit the objects a module made go before the loader's unload hook runs; with an
// instance left alive, JUCE's threads would run on in them (its timer thread locks a static that
// is gone by then). The unload's stop runs first: registered once JUCE's timer thread runs, it
// runs before what that thread uses goes. On an unload it finds the stop done. It is a static's
// destructor rather than a std::atexit function: the runtime files it under this module, so it
// runs at the module's unload or the process's exit, whichever comes first, under every runtime
// (ThreadSanitizer's own atexit list keeps a function past its module's unload and calls into the
// unmapped code at exit).
struct StopBeforeTheModulesObjectsGo
{
    StopBeforeTheModulesObjectsGo() = default;
    StopBeforeTheModulesObjectsGo(const StopBeforeTheModulesObjectsGo&) = delete;
    StopBeforeTheModulesObjectsGo& operator=(const StopBeforeTheModulesObjectsGo&) = delete;
    ~StopBeforeTheModulesObjectsGo() { JuceMessageThread::StopForUnload(); }
};

void RunLoopHandler::onFDIsSet(Linux::FileDescriptor fd)
{
    RunPendingEvents(&fd);
}

void RunLoopHandler::onTimer()
{
    RunPendingEvents(nullptr);
}

void RunLoopHandler::RunPendingEvents(const Linux::FileDescriptor* fd)
{
    State& state = GetState();
    if (!mListening || !state.hostDriven.load())
        return;
    // Hosts may call from whichever thread runs their loop: that thread is the message thread.
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr)
        return;
    if (!manager->isThisTheMessageThread())
        manager->setCurrentThreadAsMessageThread();
    try
    {
        if (fd != nullptr)
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(*fd);
        else
            for (int round = 0; round < 4 && juce::dispatchNextMessageOnSystemQueue(true); ++round)
                ;
        // What the dispatch made Xlib read waits in its queue, not on the socket the host watches.
        JuceKestovaLib::DeclarativeUI::DispatchHeldXEvents();
    }
    catch (...)
    {
    }
}

void RunLoopHandler::fdCallbacksChanged()
{
    State& state = GetState();
    std::unique_lock<std::recursive_mutex> lock(state.lock, std::try_to_lock);
    // Called from inside JUCE while our own attach holds the lock: that attach registers anew.
    if (lock.owns_lock() && mFdsRegistered)
        RegisterFds();
}

} // namespace

JuceMessageThread::User::User()
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> lock(state.lock);
    if (state.users++ > 0)
        return;
    state.juceUser.emplace();
    state.handler = new RunLoopHandler();
    RefreshDriver(state);
    if (state.sharedThread.joinable() && !IsSharedThread())
        WaitForJuceTimerThread();
    static const StopBeforeTheModulesObjectsGo exitStop;
}

JuceMessageThread::User::~User()
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> lock(state.lock);
    if (--state.users > 0)
        return;
    StopSharedThread(state);
    state.hostLoops.clear();
    state.fdLoops.clear();
    // Our reference goes; the host's, if it keeps any, free the handler when they go.
    state.handler->Detach();
    state.handler->release();
    state.handler = nullptr;
    state.hostDriven.store(false);
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    // JUCE's display may close here: its last errors are the plug-in's.
    XErrorGuard::PrepareForJuceDisplayEnd();
    state.juceUser.reset();
    XErrorGuard::ForgetJuceDisplay();
}

void JuceMessageThread::AttachHostRunLoop(Linux::IRunLoop* loop, bool withFds)
{
    if (loop == nullptr)
        return;
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> lock(state.lock);
    if (state.users == 0)
        return;
    state.hostLoops.insert(loop);
    if (withFds)
        state.fdLoops.insert(loop);
    RefreshDriver(state);
}

void JuceMessageThread::DetachHostRunLoop(Linux::IRunLoop* loop, bool withFds)
{
    if (loop == nullptr)
        return;
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> lock(state.lock);
    auto found = state.hostLoops.find(loop);
    if (found == state.hostLoops.end() || state.users == 0)
        return;
    state.hostLoops.erase(found);
    if (withFds)
        if (auto fdLoop = state.fdLoops.find(loop); fdLoop != state.fdLoops.end())
            state.fdLoops.erase(fdLoop);
    RefreshDriver(state);
}

bool JuceMessageThread::CallOnMessageThread(const std::function<void()>& call)
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr || GetState().users == 0)
        return false;
    if (manager->isThisTheMessageThread())
    {
        call();
        return true;
    }
    // An exception must not leave the message loop (it would swallow it, and this thread would
    // wait for ever): it is carried back and rethrown here, as a call on that thread would.
    struct Posted
    {
        const std::function<void()>& call;
        std::exception_ptr failure;
    } posted{call, nullptr};
    manager->callFunctionOnMessageThread(
        [](void* data) -> void* {
            auto& job = *static_cast<Posted*>(data);
            try {
                job.call();
            } catch (...) {
                job.failure = std::current_exception();
            }
            return nullptr;
        },
        &posted);
    if (posted.failure)
        std::rethrow_exception(posted.failure);
    return true;
}

void JuceMessageThread::StopForUnload()
{
    // The state is gone when the loader runs this after the static objects (a program that links
    // this code): nothing is left to stop then.
    if (!gStateAlive.load())
        return;
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> lock(state.lock);
    if (state.stoppedForUnload || state.users.load() == 0 ||
        juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;
    state.stoppedForUnload = true;
    // Ended from inside a message (exit called on the shared thread): it never returns to its loop.
    if (IsSharedThread())
        state.sharedThread.detach();
    StopSharedThread(state);
    state.hostDriven.store(false);
    if (state.handler != nullptr)
        state.handler->Detach();
    XErrorGuard::PrepareForJuceDisplayEnd();
    juce::DeletedAtShutdown::deleteAll();
    XErrorGuard::ForgetJuceDisplay();
}

bool JuceMessageThread::IsSharedThread()
{
    return GetState().sharedThreadId.load() == std::this_thread::get_id();
}

int JuceMessageThread::UserCount()
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> lock(state.lock);
    return state.users;
}

bool JuceMessageThread::IsHostDriven()
{
    return GetState().hostDriven.load();
}

bool JuceMessageThread::IsSharedThreadRunning()
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> lock(state.lock);
    return state.sharedThread.joinable();
}

} // namespace Kestova::WrapperLib
