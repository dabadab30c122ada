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

// What the host's run loop calls when one of JUCE's fds is readable. The host may keep
// references past JUCE's end (a loop that finalizes its sources on a later turn releases them
// then), so the object is freed by its last release: JUCE's end only detaches it, and a
// detached handler does nothing when called.
class RunLoopHandler final : public Linux::IEventHandler, private juce::LinuxEventLoopInternal::Listener
{
public:
    RunLoopHandler() { juce::LinuxEventLoopInternal::registerLinuxEventLoopListener(*this); }
    ~RunLoopHandler() override = default;

    // Before JUCE goes: the host loop forgets it and JUCE no longer tells it of its fds.
    void Detach()
    {
        AttachTo(nullptr);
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

    // Registers every JUCE fd with `loop` (after dropping the previous loop's registrations).
    void AttachTo(Linux::IRunLoop* loop)
    {
        if (mLoop != nullptr)
            mLoop->unregisterEventHandler(this);
        mLoop = loop;
        if (mLoop != nullptr)
            for (int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
                mLoop->registerEventHandler(this, fd);
    }

private:
    // JUCE added or removed an fd (the display opens its own): the host loop gets the new set.
    void fdCallbacksChanged() override;

    std::atomic<uint32> mRefCount{1};
    Linux::IRunLoop* mLoop = nullptr;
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

// Caller holds the lock. The first known host loop drives JUCE; with none, the shared thread.
void RefreshDriver(State& state)
{
    Linux::IRunLoop* loop = state.hostLoops.empty() ? nullptr : *state.hostLoops.begin();
    if (loop != nullptr)
    {
        // Stopped first: the shared thread sleeps in poll holding the lock that JUCE's fd list
        // needs, and two threads must never dispatch JUCE's events at once.
        StopSharedThread(state);
        state.handler->AttachTo(loop);
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        state.hostDriven.store(true);
    }
    else
    {
        state.handler->AttachTo(nullptr);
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
// runs before what that thread uses goes. On an unload it finds the stop done.
void StopBeforeTheModulesObjectsGo()
{
    JuceMessageThread::StopForUnload();
}

std::atomic<bool> gExitStopRegistered{false};

void RunLoopHandler::onFDIsSet(Linux::FileDescriptor fd)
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
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(fd);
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
    if (lock.owns_lock())
        AttachTo(mLoop);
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
    if (!gExitStopRegistered.exchange(true))
        std::atexit(StopBeforeTheModulesObjectsGo);
}

JuceMessageThread::User::~User()
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> lock(state.lock);
    if (--state.users > 0)
        return;
    StopSharedThread(state);
    state.hostLoops.clear();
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

void JuceMessageThread::AttachHostRunLoop(Linux::IRunLoop* loop)
{
    if (loop == nullptr)
        return;
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> lock(state.lock);
    if (state.users == 0)
        return;
    const bool wasEmpty = state.hostLoops.empty();
    state.hostLoops.insert(loop);
    if (wasEmpty)
        RefreshDriver(state);
}

void JuceMessageThread::DetachHostRunLoop(Linux::IRunLoop* loop)
{
    if (loop == nullptr)
        return;
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> lock(state.lock);
    auto found = state.hostLoops.find(loop);
    if (found == state.hostLoops.end() || state.users == 0)
        return;
    Linux::IRunLoop* const driving = *state.hostLoops.begin();
    state.hostLoops.erase(found);
    if (state.hostLoops.count(driving) == 0)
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
