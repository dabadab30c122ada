#pragma once

// The thread that makes the memory the engines' processing asks for while they play (an effect
// slot's delay rings for an effect that host automation selected) and releases what they gave
// up. The audio thread wakes it after a block in which an engine asked; it then runs the engine
// host's PrepareMemory, and the engine takes the memory at its first block after that. The
// controller's timer does the same every 20 ms, should a wake find the thread still busy.
//
// Threads: Start and Stop on the controller's thread; Wake on the audio thread (or a slot
// worker): a store and a futex wake, never a lock or an allocation.

#include "wrapperlib/src/KestovaProcessor/Rebufferizer.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace Kestova::WrapperLib {

class PlugInsManager;

class MemoryPreparer final : public Rebufferizer::MemoryHook
{
public:
    explicit MemoryPreparer(PlugInsManager* engineSlots) : mEngineSlots(engineSlots) {}
    ~MemoryPreparer() { Stop(); }
    MemoryPreparer(const MemoryPreparer&) = delete;
    MemoryPreparer& operator=(const MemoryPreparer&) = delete;

    // Starts the thread unless it runs (throws std::system_error when it cannot be made).
    void Start();
    // Ends the thread after the preparation it is in, if any.
    void Stop();
    bool IsRunning() const { return mThread.joinable(); }

    void Wake()
    {
        if (mWanted.exchange(1, std::memory_order_acq_rel) == 0)
            mWanted.notify_one();
    }

    // The processing thread, before an engine block whose parameter changes selected what the
    // engine lacks: wakes the thread; in a host's offline render (SetWaitWhenWanted) also waits
    // until the engine has it (at most 200 ms), so that a bounce hears the change from its own
    // block, every time. A host playing in real time is never held.
    void OnMemoryWanted(Processor::IProcessor_V6& engine) override;
    // The processing thread, once per host block: whether the host renders offline.
    void SetWaitWhenWanted(bool wait) { mWaitWhenWanted = mAskEveryBlock = wait; }

    // Preparations the thread has run (for tests).
    std::uint64_t GetRuns() const { return mRuns.load(std::memory_order_acquire); }

private:
    void Loop();

    PlugInsManager* mEngineSlots;
    std::atomic<std::uint32_t> mWanted{0}; // 1: a wake not yet served (32 bits: a futex word)
    std::atomic<std::uint8_t> mStop{0};
    std::atomic<std::uint8_t> mRunning{0}; // read by the processing thread
    std::atomic<std::uint64_t> mRuns{0};
    bool mWaitWhenWanted = false; // the processing thread's own
    std::thread mThread;
};

} // namespace Kestova::WrapperLib
