#pragma once

// Runs the engine slots for every host block: secondary slots 2 and 1 first into intermediate
// stereo buffers, then slot 0 with those buffers as its inputs (or, when slot 0's engine takes
// no such inputs, with them added to its output afterwards: the parts play layered). Slot 2 may run on a worker
// thread while slot 1 runs on the audio thread. Also keeps the smoothed CPU load (reported as
// slot 0's "CPU" output parameter every half second of audio) and the engine-listener poll timer.
//
// Threads: Process runs on the audio thread and never locks or allocates; it only spins on the
// worker's done flag. SetProcessing, SetSlotDisabled, SetUpProcessing and SetCpuParamId run on
// the controller's thread, normally while no block is being processed; a host that stops
// processing during a block still leaves the slots that block holds to the block itself.

#include "basictools/perf/PerfLogger.h"
#include "engine/interface/KestovaProcessorInterface.h"
#include "wrapperlib/src/KestovaProcessor/MemoryPreparer.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

namespace Kestova::WrapperLib {

class PlugInHandler;
class PlugInsManager;
class ProcessDataManager;

class PlugInsMixer
{
public:
    static constexpr std::int32_t kMaxFrames = 4096;
    static constexpr std::int32_t kMaxSlots = 3;
    // Performance-measure columns.
    enum Column : int
    {
        kColumnProcess = 0,
        kColumnSlot0 = 1,
        kColumnAudioWait = 4,
        kColumnCallback = 5,
        kColumnCount = 10,
    };

    PlugInsMixer(ProcessDataManager* processDataManager, PlugInsManager* engineSlots);
    ~PlugInsMixer();
    PlugInsMixer(const PlugInsMixer&) = delete;
    PlugInsMixer& operator=(const PlugInsMixer&) = delete;

    // Audio thread. False when the block is refused (over 4096 frames) or slot 0 cannot run;
    // the host's buffers are then untouched.
    bool Process(Steinberg::Vst::ProcessData& data, bool parallel);
    void SetProcessing(bool on);
    void SetSlotDisabled(bool disable, std::int32_t slot);

    // Host set-up: the rate for the slots, the measure and the listener poll period (30 ms).
    bool SetUpProcessing(float sampleRate);
    // Id of slot 0's internal "CPU" parameter; the load is not reported while it is negative.
    void SetCpuParamId(std::int32_t id) { mCpuPacket.mIndex = static_cast<std::uint32_t>(id); }

    // Audio thread, before Process: while a load holds part slot 1 or 2, that slot's output
    // fades to silence over 10 ms (the load then cuts nothing audible); back to full once not.
    void SetSlotFading(std::int32_t slot, bool fading) noexcept
    {
        if (slot > 0 && slot < kMaxSlots)
            mSlotFading[static_cast<std::size_t>(slot)] = fading;
    }
    float GetSlotGain(std::int32_t slot) const noexcept
    {
        return slot >= 0 && slot < kMaxSlots ? mSlotGain[static_cast<std::size_t>(slot)] : 1.0f;
    }

    float GetCpuLoad() const { return mCpuLoad; }
    std::uint32_t GetPollPeriod() const { return mPollPeriod; }
    bool IsSlotThreadRunning(std::int32_t slot) const;
    // Runs while processing is on; woken after a block in which an engine asked for memory.
    const MemoryPreparer& GetMemoryPreparer() const { return mPreparer; }
    const float* GetIntermediateBuffer(std::int32_t slot, std::int32_t channel) const;
    const Processor::KestovaProcessData& GetSlotProcessData(std::int32_t slot) const;
    // The mixer's performance measure (null when the logger made none).
    PerfLogger::Measure* GetMeasure() const { return mMeasure.get(); }

private:
    struct SlotRecord
    {
        // 1 while the worker has nothing to do; 0 wakes it (32 bits: waited on directly with a futex).
        std::atomic<std::uint32_t> done{0};
        std::atomic<std::uint8_t> acquired{0};
        Processor::KestovaProcessData data;
        PlugInHandler* handler = nullptr;
        // The engine's answer for the last block (set by whichever thread ran it).
        std::atomic<std::uint8_t> processed{0};
    };
    using StereoBuffer = std::array<std::array<float, kMaxFrames>, 2>;

    bool ProcessSlots(Steinberg::Vst::ProcessData& data, bool parallel);
    // Sets or clears the transport-running flag; a start tells the controller.
    void FollowTransport(bool offline, bool playing);
    void SetUpSlotProcessData(Steinberg::Vst::ProcessData& data, SlotRecord& record, PlugInHandler& handler,
                              std::int32_t slot, std::int32_t count);
    // Before slot 0 runs: the fade of each secondary slot a load holds, on its buffer.
    void FadeHeldSlots(std::int32_t count, std::size_t frames) noexcept;
    // After slot 0 ran: adds the secondary slots that its engine does not take as inputs.
    void AddLayeredSlots(Steinberg::Vst::ProcessData& data, const SlotRecord& main, std::int32_t count);
    bool AcquireSlot(std::int32_t slot);
    void ReleaseSlot(std::int32_t slot);
    PlugInHandler* LookUpHandler(std::int32_t slot) const;
    bool ProcessTimed(SlotRecord& record, std::int32_t slot);

    void StartSlotThread(std::int32_t slot);
    void SlotThreadLoop(std::int32_t slot);
    static void WakeSlotThread(SlotRecord& record);
    void WaitSlotThread();
    void StopSlotThread(std::int32_t slot);

    void StartColumn(int column);
    std::int64_t RecordColumn(int column);

    ProcessDataManager* mProcessDataManager;
    PlugInsManager* mEngineSlots;
    std::array<StereoBuffer, kMaxSlots> mIntermediate{}; // entry 0 unused
    std::array<std::array<float*, 2>, kMaxSlots> mOutputTables{};
    std::array<std::array<float*, 4>, kMaxSlots> mInputTables{};
    std::array<std::array<float*, 2>, kMaxSlots> mSideChainTables{};
    float mCpuLoad = 0.0f;
    float mFrameAccumulator = 0.0f;
    PerfLogger::MeasureHandle mMeasure;
    // The perf log is on: every column is timed (it is off unless configured; the process
    // column is timed anyway, for the CPU load).
    bool mTimeColumns = false;
    std::array<std::uint64_t, kColumnCount> mColumnStart{}; // 0: not started
    float mSampleRate = 44100.0f;
    Processor::ParameterPacket mCpuPacket{0xFFFFFFFFu, 0, 0.0f};
    std::uint32_t mPollPeriod = 1320;
    std::uint32_t mPollCounter = 0;
    std::array<std::uint8_t, kMaxSlots> mPollFlags{};
    std::atomic<std::uint8_t> mProcessing{0};
    std::array<std::atomic<std::uint8_t>, kMaxSlots> mStopFlags{};
    std::array<std::thread, kMaxSlots> mThreads;
    std::array<std::atomic<std::uint8_t>, kMaxSlots> mThreadRunning{}; // read by the audio thread
    std::array<SlotRecord, kMaxSlots> mRecords;
    MemoryPreparer mPreparer;
    // The block length the CPU budgets were set for; -1 after processing stops.
    std::atomic<std::int32_t> mBudgetFrames{-1};
    // Set when the host's transport started playing (or an offline render began), cleared when
    // it stops: the controller's take-over states are reset once per start. Audio thread only.
    bool mTransportRunning = false;
    // The part slots' load fades (audio thread only): asked for, and the gain reached.
    std::array<bool, kMaxSlots> mSlotFading{};
    std::array<float, kMaxSlots> mSlotGain{1.0f, 1.0f, 1.0f};
};

} // namespace Kestova::WrapperLib
