#pragma once

#include "engine/fx/EffectRings.h"
#include "engine/fx/EffectRingsQueue.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace Kestova::dsp {

// The delay memory of one effect slot, which holds rings only for the effect it runs. The slot's
// set-up notes every effect's ring lengths for the rate; a newly selected effect then asks for
// its rings (Request), which Prepare makes off the audio thread and hands over through the
// arrival queue; rings the slot no longer uses come back through the return queue and Prepare
// releases them.
//
// Threads: Request, TakeArrival, CanGiveBack and GiveBack on the thread that processes the slot
// (or owns it while none does); Prepare on any other thread, also while a block runs; the set-up
// calls (BeginLayOut and what it allows) while no block runs. Prepare and the set-up exclude each
// other with a lock the processing thread never takes.
class EffectSlotMemory
{
public:
    static constexpr std::uint32_t kTypeCount = 32; // request bits; the slot's effects are fewer
    static constexpr std::size_t kArrivalCapacity = 4;
    static constexpr std::size_t kReturnCapacity = 8;

    // ---- Set-up ----------------------------------------------------------------------------
    // Takes the lock and drops what the queues hold and every request: the lengths change.
    std::unique_lock<std::mutex> BeginLayOut();
    // Under BeginLayOut's lock: the ring lengths of effect `type` (at most EffectRings::kMaxRings).
    void SetLengths(std::uint32_t type, const std::uint32_t* lengths, std::uint32_t count);
    // Under the lock: the rings of `type` at its lengths, all zero and resident. Throws
    // std::bad_alloc when the memory cannot be had.
    EffectRings Build(std::uint32_t type) const;

    // ---- The processing thread --------------------------------------------------------------
    void Request(std::uint32_t type)
    {
        if (type < kTypeCount)
            mRequests.fetch_or(1u << type, std::memory_order_release);
    }
    bool HasArrivals() const { return !mArrivals.IsEmpty(); }
    bool TakeArrival(EffectRings& rings) { return mArrivals.Pop(rings); }
    bool CanGiveBack() const { return mReturns.HasRoom(); }
    bool GiveBack(EffectRings& rings) { return mReturns.Push(rings); }
    // Whether Prepare has a request to serve or rings to release.
    bool HasWork() const { return mRequests.load(std::memory_order_acquire) != 0 || !mReturns.IsEmpty(); }

    // ---- Any other thread ------------------------------------------------------------------
    // Releases what came back and makes what was asked for; answers how many ring sets it handed
    // over. A request that finds the arrival queue full, or no memory, waits for the next call.
    std::uint32_t Prepare();
    // Makes the rings of `type` at once, ahead of the write that selects it; answers 1 when they
    // went into the arrival queue (0 when it is full or the memory cannot be had).
    std::uint32_t PrepareAhead(std::uint32_t type);
    // Requests not served yet (for tests and diagnosis).
    std::uint32_t PendingRequests() const { return mRequests.load(std::memory_order_acquire); }

private:
    mutable std::mutex mLock;
    std::array<std::array<std::uint32_t, EffectRings::kMaxRings>, kTypeCount> mLengths{};
    std::array<std::uint32_t, kTypeCount> mCounts{};
    std::atomic<std::uint32_t> mRequests{0};
    EffectRingsQueue<kArrivalCapacity> mArrivals; // made rings, towards the slot
    EffectRingsQueue<kReturnCapacity> mReturns; // given-up rings, away from it
};

} // namespace Kestova::dsp
