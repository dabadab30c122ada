#include "wrapperlib/src/VST3/JuceMessageThread.h"

#include "support/gui/HostXErrorHandler.h"
#include "support/vst3/HostObjects.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using Kestova::WrapperLib::JuceMessageThread;
using ZephTest::Vst3::RunLoop;

// Posts a JUCE message and answers the thread that ran it, or a default id after 10 s.
std::thread::id ThreadThatRunsAPostedMessage()
{
    auto ran = std::make_shared<std::promise<std::thread::id>>();
    auto future = ran->get_future();
    juce::MessageManager::callAsync([ran] { ran->set_value(std::this_thread::get_id()); });
    if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
        return {};
    return future.get();
}

TEST(JuceMessageThread, SharedThreadUntilTheHostLoopComesAndAfterItGoes)
{
    // Twice: JUCE's message layer must start again after the last user left.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        {
            JuceMessageThread::User user;
            EXPECT_EQ(JuceMessageThread::UserCount(), 1);
            EXPECT_TRUE(JuceMessageThread::IsSharedThreadRunning());
            EXPECT_FALSE(JuceMessageThread::IsHostDriven());
            const std::thread::id shared = ThreadThatRunsAPostedMessage();
            EXPECT_NE(shared, std::thread::id());
            EXPECT_NE(shared, std::this_thread::get_id());

            RunLoop loop;
            JuceMessageThread::AttachHostRunLoop(&loop);
            EXPECT_TRUE(JuceMessageThread::IsHostDriven());
            EXPECT_FALSE(JuceMessageThread::IsSharedThreadRunning());
            EXPECT_GE(loop.RegisteredFdCount(), 1u);
            EXPECT_TRUE(juce::MessageManager::getInstance()->isThisTheMessageThread());

            // Nobody else dispatches now: the message waits for the host loop and runs on it.
            std::atomic<int> runs{0};
            std::thread::id where;
            juce::MessageManager::callAsync([&] {
                where = std::this_thread::get_id();
                ++runs;
            });
            EXPECT_EQ(runs.load(), 0);
            for (int i = 0; i < 100 && runs.load() == 0; ++i)
                loop.Pump(100);
            EXPECT_EQ(runs.load(), 1);
            EXPECT_EQ(where, std::this_thread::get_id());

            bool ranAtOnce = false;
            EXPECT_TRUE(JuceMessageThread::CallOnMessageThread([&] { ranAtOnce = true; }));
            EXPECT_TRUE(ranAtOnce);

            JuceMessageThread::DetachHostRunLoop(&loop);
            EXPECT_EQ(loop.RegisteredFdCount(), 0u);
            EXPECT_FALSE(JuceMessageThread::IsHostDriven());
            EXPECT_TRUE(JuceMessageThread::IsSharedThreadRunning());
            const std::thread::id after = ThreadThatRunsAPostedMessage();
            EXPECT_NE(after, std::thread::id());
            EXPECT_NE(after, std::this_thread::get_id());
        }
        EXPECT_EQ(JuceMessageThread::UserCount(), 0);
        EXPECT_FALSE(JuceMessageThread::IsSharedThreadRunning());
        EXPECT_EQ(juce::MessageManager::getInstanceWithoutCreating(), nullptr);
    }
}

TEST(JuceMessageThread, CallsFromOtherThreadsRunOnTheMessageThread)
{
    JuceMessageThread::User user;
    const std::thread::id shared = ThreadThatRunsAPostedMessage();
    std::thread::id where;
    std::thread caller([&] { EXPECT_TRUE(JuceMessageThread::CallOnMessageThread([&] { where = std::this_thread::get_id(); })); });
    caller.join();
    EXPECT_EQ(where, shared);
}

TEST(JuceMessageThread, WhatACallThrowsReachesTheCallerAndTheLoopGoesOn)
{
    JuceMessageThread::User user;
    const std::thread::id shared = ThreadThatRunsAPostedMessage();
    ASSERT_NE(shared, std::thread::id{});
    // Waited for with a limit: a call lost in the message loop would otherwise hold the test.
    auto outcome = std::make_shared<std::promise<std::string>>();
    auto answer = outcome->get_future();
    std::thread([outcome] {
        try {
            JuceMessageThread::CallOnMessageThread([] { throw std::runtime_error("component not found"); });
            outcome->set_value("returned");
        } catch (const std::runtime_error& error) {
            outcome->set_value(error.what());
        }
    }).detach();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the caller waits for ever";
    EXPECT_EQ(answer.get(), "component not found");
    EXPECT_EQ(ThreadThatRunsAPostedMessage(), shared) << "the message loop still runs";
}

TEST(JuceMessageThread, UsersAndHostLoopsAreCounted)
{
    RunLoop loop;
    {
        JuceMessageThread::User first;
        {
            JuceMessageThread::User second;
            EXPECT_EQ(JuceMessageThread::UserCount(), 2);
            JuceMessageThread::AttachHostRunLoop(&loop);
            JuceMessageThread::AttachHostRunLoop(&loop);
            JuceMessageThread::DetachHostRunLoop(&loop);
            EXPECT_TRUE(JuceMessageThread::IsHostDriven()) << "one attachment is left";
            EXPECT_GE(loop.RegisteredFdCount(), 1u);
        }
        EXPECT_EQ(JuceMessageThread::UserCount(), 1);
        EXPECT_TRUE(JuceMessageThread::IsHostDriven());
        JuceMessageThread::DetachHostRunLoop(&loop);
        EXPECT_TRUE(JuceMessageThread::IsSharedThreadRunning());
        // Detaching a loop that is not attached changes nothing.
        JuceMessageThread::DetachHostRunLoop(&loop);
        EXPECT_TRUE(JuceMessageThread::IsSharedThreadRunning());
    }
    EXPECT_EQ(loop.RegisteredFdCount(), 0u);
    // Without a user there is no JUCE to drive: an offered loop is ignored.
    JuceMessageThread::AttachHostRunLoop(&loop);
    EXPECT_EQ(loop.RegisteredFdCount(), 0u);
    EXPECT_FALSE(JuceMessageThread::CallOnMessageThread([] {}));
}

// The host context's loop (attached without fds) runs JUCE's events on its timer and holds no fd
// of ours; an editor's frame on the same loop brings JUCE's fds instead, and when it goes the
// timer comes back. Each way, a posted message runs on the host's thread.
TEST(JuceMessageThread, TheContextsLoopRunsJuceOnItsTimerAndAnEditorsFrameOnItsFds)
{
    JuceMessageThread::User user;
    RunLoop loop;
    const auto postedRunsHere = [&loop] {
        std::atomic<int> runs{0};
        std::thread::id where;
        std::thread([&] {
            juce::MessageManager::callAsync([&] {
                where = std::this_thread::get_id();
                ++runs;
            });
        }).join();
        for (int i = 0; i < 1000 && runs.load() == 0; ++i)
            loop.Pump(10);
        return runs.load() == 1 && where == std::this_thread::get_id();
    };
    JuceMessageThread::AttachHostRunLoop(&loop, false);
    EXPECT_TRUE(JuceMessageThread::IsHostDriven());
    EXPECT_FALSE(JuceMessageThread::IsSharedThreadRunning());
    EXPECT_EQ(loop.RegisteredFdCount(), 0u);
    EXPECT_EQ(loop.RegisteredTimerCount(), 1u);
    EXPECT_TRUE(postedRunsHere()) << "on the timer";

    JuceMessageThread::AttachHostRunLoop(&loop, true);
    EXPECT_GE(loop.RegisteredFdCount(), 1u);
    EXPECT_EQ(loop.RegisteredTimerCount(), 0u);
    EXPECT_TRUE(postedRunsHere()) << "on the fds";

    JuceMessageThread::DetachHostRunLoop(&loop, true);
    EXPECT_TRUE(JuceMessageThread::IsHostDriven());
    EXPECT_EQ(loop.RegisteredFdCount(), 0u);
    EXPECT_EQ(loop.RegisteredTimerCount(), 1u);
    EXPECT_TRUE(postedRunsHere()) << "on the timer again";

    JuceMessageThread::DetachHostRunLoop(&loop, false);
    EXPECT_EQ(loop.RegisteredTimerCount(), 0u);
    EXPECT_TRUE(JuceMessageThread::IsSharedThreadRunning());
}

TEST(JuceMessageThread, TheLastUserLeavingWhileHostDrivenUnregistersFromTheHostLoop)
{
    RunLoop loop;
    {
        JuceMessageThread::User user;
        JuceMessageThread::AttachHostRunLoop(&loop);
        EXPECT_GE(loop.RegisteredFdCount(), 1u);
    }
    EXPECT_EQ(loop.RegisteredFdCount(), 0u);
    EXPECT_EQ(juce::MessageManager::getInstanceWithoutCreating(), nullptr);
}

// Other holders of JUCE's initialiser in the process (the engine host's timer holds one) share
// one count with the users: whichever leaves last shuts JUCE's message layer down.
TEST(JuceMessageThread, SharesJucesCountWithOtherInitialisers)
{
    {
        auto other = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        JuceMessageThread::User user;
        other.reset(); // leaves while the shared thread dispatches
        EXPECT_NE(juce::MessageManager::getInstanceWithoutCreating(), nullptr);
        EXPECT_NE(ThreadThatRunsAPostedMessage(), std::thread::id());
    }
    EXPECT_EQ(juce::MessageManager::getInstanceWithoutCreating(), nullptr);
    {
        juce::ScopedJuceInitialiser_GUI other;
        {
            JuceMessageThread::User user;
        }
        EXPECT_NE(juce::MessageManager::getInstanceWithoutCreating(), nullptr) << "still in use";
    }
    EXPECT_EQ(juce::MessageManager::getInstanceWithoutCreating(), nullptr);
}

// Whether a thread of this process carries `name` (what JUCE names its threads once they run).
bool SomeThreadIsNamed(const std::string& name)
{
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name)
            return true;
    }
    return false;
}

// JUCE's timer thread starts only when the message thread dispatches after the first timer: a
// host that ends its process right after making an instance must not leave it still starting
// (it would enter after JUCE's static data went). The first user returns with it running, in
// each of JUCE's lives.
TEST(JuceMessageThread, TheFirstUserReturnsWithJucesTimerThreadRunning)
{
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        JuceMessageThread::User user;
        EXPECT_TRUE(SomeThreadIsNamed("JUCE Timer"));
    }
}

// A window that counts the pointer's arrivals.
struct PointerTarget final : juce::Component
{
    std::atomic<int> arrivals{0};
    void mouseEnter(const juce::MouseEvent&) override { ++arrivals; }
    void mouseMove(const juce::MouseEvent&) override { ++arrivals; }
};

// Xlib takes events off the display's socket whenever it reads a reply (a pointer query here; a
// paint's check in real use), and the socket the host watches then stays quiet: the events must
// still reach the window on the host loop's next turn, not at the user's next move. The test moves
// the pointer, so it is a suite of its own that runs on an X server of its own: on a shared display
// another suite's window, opened over this one, took the pointer's enter event.
TEST(JuceMessageThreadPointer, PointerEventsXlibHoldsReachTheWindowOnTheHostLoopsNextTurn)
{
    if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display";
    JuceMessageThread::User user;
    RunLoop loop;
    JuceMessageThread::AttachHostRunLoop(&loop);
    {
        // JUCE opens its display (and loads Xlib) first; the test then stands in for the host
        // whose window this would be.
        (void) juce::Desktop::getInstance().getDisplays();
        const ZephTest::HostXErrorHandler hostHandler;
        PointerTarget window;
        window.setSize(200, 200);
        window.addToDesktop(0);
        window.setTopLeftPosition(100, 100);
        window.setVisible(true);
        juce::Desktop::setMousePosition({20, 20});
        // Until the server has the window mapped where the test put it (its own view of the stack).
        bool mapped = false;
        for (int i = 0; i < 200 && !mapped; ++i)
        {
            loop.Pump(50);
            mapped = window.getPeer() != nullptr && window.getPeer()->contains({100, 100}, true);
        }
        ASSERT_TRUE(mapped) << "the window never showed";
        for (int i = 0; i < 10; ++i)
            loop.Pump(20);
        window.arrivals = 0;

        juce::Desktop::setMousePosition({200, 200});
        // The query's reply comes after the enter and move events the warp made: Xlib reads them
        // into its queue while it waits for it.
        (void) juce::Desktop::getMousePosition();
        ASSERT_EQ(window.arrivals.load(), 0);

        // The host's next turn brings only JUCE's own message.
        std::atomic<bool> ran{false};
        juce::MessageManager::callAsync([&] { ran = true; });
        for (int i = 0; i < 100 && !ran.load(); ++i)
            loop.Pump(100);
        ASSERT_TRUE(ran.load());
        EXPECT_GT(window.arrivals.load(), 0) << "the pointer's events wait in Xlib's queue";
        window.removeFromDesktop();
    }
    JuceMessageThread::DetachHostRunLoop(&loop);
}

} // namespace
