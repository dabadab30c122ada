/*
 * Checks that a controller value can be looked up and converted on an audio thread without
 * allocating, while a learn is still in progress, and without ever seeing a range or mode outside
 * its limits. Every test starts from the same filled manager, and two of them send values through
 * one helper that runs lookup, range mapping and takeover in turn. The tests with two threads let
 * them meet in the manager and in atomics, and join the second thread before judging the result.
 */
#include "MidiTestSupport.h"

#include "engine/support/CountingAllocator.h"
#include "engine/support/CountingAllocatorHooks.inl"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

using namespace MidiTest;

namespace {

// What the audio thread does with one incoming controller value (the engine host's steps).
float ProcessControllerValue(TestAssignmentManager& manager, std::int32_t controller, std::int32_t channel, float v,
                             float current, bool& valid)
{
    std::int32_t paramId = -1, mode = 0;
    float min = 0.0f, max = 1.0f;
    bool relative = false;
    manager.GetAssignmentInfo(controller, channel, paramId, min, max, relative, mode, true);
    // Judged before the early returns, so a bad range or mode is reported for an unassigned
    // controller too.
    valid = min >= 0.0f && min <= 1.0f && max >= 0.0f && max <= 1.0f && mode >= 0 && mode <= 5;
    if (paramId == -1)
        return current;
    // Maps the controller onto the assigned range: min 0.2, max 1.0 and v 0.5 give 0.6. With min
    // above max the direction turns round.
    float w = min + (max - min) * v;
    // Mode 3 replaces w itself, so the second conversion further down is skipped for it.
    if (mode == 3)
        manager.ConvertMidiValue(MidiConfigManager::kAudioThreadBank, controller, channel, 3, w, w);
    if (relative)
        return current;
    if (mode == 3)
        return w;
    // The current value goes in and the new one comes out through the same variable. A refused
    // takeover leaves it as it was, which is why the boolean answer can be dropped.
    float value = current;
    manager.ConvertMidiValue(MidiConfigManager::kAudioThreadBank, controller, channel, mode, w, value);
    return value;
}

// Gives every controller on all 16 channels an assignment. Even controllers come from the default
// configuration, so controller 4 on channel 2 gets 2004; odd ones are learned afterwards, so
// controller 3 on channel 4 gets 54003.
std::unique_ptr<TestAssignmentManager> ManagerWithAssignments()
{
    auto manager = std::make_unique<TestAssignmentManager>();
    const std::string modes[] = {"none", "hook", "scale", "legacy_relative", "knob", "global"};
    MidiAssignmentConfig keys;
    keys.SetName("Keys");
    for (std::int32_t channel = 0; channel < 16; ++channel) {
        for (std::int32_t controller = 0; controller < 130; controller += 2) {
            keys.AssignController(controller, channel, controller + channel * 1000);
            // Halving first lets the even numbers cycle through all six modes: controller 6 gets
            // mode 3, controller 20 gets 10 % 6 = 4.
            keys.SetAssignmentTakeoverMode(controller, channel, (controller / 2) % 6);
            keys.SetAssignmentFlag(controller, channel, controller % 10 == 0);
        }
    }
    manager->SaveConfig("Keys", keys, true);
    manager->SetDefaultConfig("Keys");
    for (std::int32_t channel = 0; channel < 16; ++channel)
        for (std::int32_t controller = 1; controller < 130; controller += 2)
            manager->SetMIDICCAssigned(50000 + controller + channel * 1000, controller, channel);
    return manager;
}

} // namespace

TEST(MidiRealtimeTest, TheAudioThreadPathAllocatesNothing)
{
    auto manager = ManagerWithAssignments();
    manager->SetGlobalTakeoverMode(2);
    manager->ResetAllTakeoverStates();
    float sum = 0.0f;
    std::size_t allocations = 0;
    {
        // Counting starts after the setup, and the count is copied out before the expectations
        // run, so neither adds to it.
        ZephTest::ScopedAllocationCounter counter;
        // Four passes over 16 * 130 keys make 8320 calls, with v at 0, 0.25, 0.5 and 0.75.
        for (int pass = 0; pass < 4; ++pass) {
            for (std::int32_t channel = 0; channel < 16; ++channel) {
                for (std::int32_t controller = 0; controller < 130; ++controller) {
                    bool valid = false;
                    sum += ProcessControllerValue(*manager, controller, channel, 0.25f * static_cast<float>(pass),
                                                  0.5f, valid);
                }
            }
            manager->SetPlaybackActive(pass % 2 == 0);
        }
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0u) << "allocations on the audio thread's path";
    EXPECT_GT(sum, 0.0f);

    // The counter does see an allocation, so the zero above means something.
    ZephTest::ScopedAllocationCounter counter;
    auto probe = std::make_unique<int>(1);
    EXPECT_EQ(counter.Count(), 1u);
}

// The message thread stops inside a learn, at its notice, until the audio thread has seen the
// new assignment: a lookup that waited for anything the learning thread holds would never get there.
TEST(MidiRealtimeTest, LookupsGoOnWhileALearnIsInProgress)
{
    auto manager = ManagerWithAssignments();

    class BlockingListener : public MidiConfigManager::IListener
    {
    public:
        void OnMidiConfigChanged() override {}
        void OnLearnTargetChanged(std::int32_t) override {}
        void OnAssignmentChanged(std::int32_t, std::int32_t, std::int32_t, float, float) override
        {
            // Set before the wait, because the main thread makes no lookup until it sees this.
            inside.store(true);
            std::unique_lock lock(mutex);
            // The time limit lets the learner go on, and the join return, even if seen is never
            // set.
            released.wait_for(lock, std::chrono::seconds(20), [&] { return seen.load(); });
        }
        void OnAssignmentRangeChanged(std::int32_t, std::int32_t, float, float) override {}

        std::atomic<bool> inside{false};
        std::atomic<bool> seen{false};
        std::mutex mutex;
        std::condition_variable released;
    } listener;
    manager->AddListener(&listener);

    // The setup gave this key 54003, so 777 can only come from this learn.
    std::thread learner([&] { manager->SetMIDICCAssigned(777, 3, 4); });
    std::int32_t found = -1;
    while (!listener.inside.load())
        std::this_thread::yield();
    for (int attempt = 0; attempt < 1000000 && found != 777; ++attempt) {
        std::int32_t mode = 0;
        float min = 0, max = 0;
        bool relative = false;
        manager->GetAssignmentInfo(3, 4, found, min, max, relative, mode, true);
        float value = 0.5f;
        manager->ConvertMidiValue(MidiConfigManager::kAudioThreadBank, 3, 4, mode, 0.6f, value);
    }
    {
        // Changing seen under the mutex keeps the notification from falling between the listener's
        // check of the predicate and its going to sleep.
        std::lock_guard lock(listener.mutex);
        listener.seen.store(true);
    }
    listener.released.notify_all();
    learner.join();
    EXPECT_EQ(found, 777) << "the lookup saw the learn while the learning thread was still inside it";
    // Removed only after the join, when the learner can no longer be calling it, and before the
    // local object goes out of scope.
    manager->RemoveListener(&listener);
}

// Run under ThreadSanitizer (ZEPH_TSAN): learns, range changes, configuration switches and
// resets on one thread against the audio thread's lookups and takeover on the other.
TEST(MidiRealtimeTest, LearnOnOneThreadAgainstLookupsOnAnother)
{
    auto manager = ManagerWithAssignments();
    MidiAssignmentConfig other;
    other.SetName("Other");
    other.AssignController(11, 0, 4242);
    manager->SaveConfig("Other", other, false);

    std::atomic<bool> stop{false};
    std::atomic<int> invalid{0};
    std::atomic<long> lookups{0};
    std::thread audio([&] {
        float value = 0.5f;
        std::uint32_t step = 0;
        while (!stop.load(std::memory_order_relaxed)) {
            for (std::int32_t controller : {3, 11, 20, 129}) {
                bool valid = false;
                // The controller sweeps from 0 at step 0 to 1 at step 127, and each result is the
                // current value of the next call.
                value = ProcessControllerValue(*manager, controller, 0, static_cast<float>(step % 128) / 127.0f,
                                               value, valid);
                // The negated range test also catches NaN, for which both comparisons are false.
                // The thread only counts; the expectation follows the join.
                if (!valid || !(value >= 0.0f && value <= 1.0f))
                    invalid.fetch_add(1);
            }
            if (++step % 64 == 0)
                manager->SetPlaybackActive(step % 128 == 0);
            lookups.fetch_add(1, std::memory_order_relaxed);
        }
    });

    for (int round = 0; round < 300; ++round) {
        manager->SetMIDICCAssigned(900 + round % 7, 3, 0);
        // The lower limit runs from 0 to 0.9 below a fixed upper limit of 1, so every range
        // written here passes the reader's validity check.
        manager->SetAssignmentRange(0.1f * static_cast<float>(round % 10), 1.0f, 3, 0);
        manager->SetAssignmentRelative(round % 3 == 0, 3, 0);
        manager->SetMIDICCAssigned(900 + round % 7, -1, 0);
        manager->SetGlobalTakeoverMode(round % 3);
        manager->LoadConfig(round % 2 == 0 ? "Other" : "User1");
        manager->SetDefaultConfig(round % 5 == 0 ? "" : "Keys");
        manager->ResetAllTakeoverStates();
        float value = 0.5f;
        // This thread converts with its own bank, apart from the takeover records the audio thread
        // is using.
        manager->ConvertMidiValue(MidiConfigManager::kMessageThreadBank, 3, 0, 1, 0.7f, value);
    }
    // The rounds may finish before the audio thread has done much, so it is kept running until it
    // has made 1000 passes over its four controllers.
    while (lookups.load() < 1000)
        std::this_thread::yield();
    stop.store(true);
    audio.join();
    EXPECT_EQ(invalid.load(), 0) << "torn or out-of-range lookups";
}
