#include "wrapperlib/src/KestovaProcessor/MemoryPreparer.h"

#include "wrapperlib/src/KestovaProcessor/PlugInsManager.h"

#include <chrono>

namespace Kestova::WrapperLib {

void MemoryPreparer::Start()
{
    if (mThread.joinable() || mEngineSlots == nullptr)
        return;
    mStop.store(0);
    mThread = std::thread([this] { Loop(); });
    mRunning.store(1, std::memory_order_release);
}

void MemoryPreparer::Stop()
{
    if (!mThread.joinable())
        return;
    mRunning.store(0, std::memory_order_release);
    mStop.store(1);
    mWanted.store(1, std::memory_order_release);
    mWanted.notify_one();
    mThread.join();
    mThread = std::thread();
    mWanted.store(0, std::memory_order_release);
}

void MemoryPreparer::OnMemoryWanted(Processor::IProcessor_V6& engine)
{
    Wake();
    if (!mWaitWhenWanted || mRunning.load(std::memory_order_acquire) == 0)
        return;
    // Offline only: the host waits for the bounce anyway. Bounded, should the thread be held up
    // (the change is then heard a little later, as while playing).
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (engine.IsMemoryWanted() && std::chrono::steady_clock::now() < giveUp) {
        Wake();
        std::this_thread::yield();
    }
}

void MemoryPreparer::Loop()
{
    for (;;) {
        // Sleeps in the kernel until a wake (a futex wait; no lock).
        mWanted.wait(0, std::memory_order_acquire);
        if (mStop.load() != 0)
            return;
        mWanted.store(0, std::memory_order_release);
        // A slot whose engine is being replaced or polled just now is left to the next wake or
        // to the controller's timer: its request stays with its engine.
        mEngineSlots->PrepareMemory();
        mRuns.fetch_add(1, std::memory_order_acq_rel);
    }
}

} // namespace Kestova::WrapperLib
