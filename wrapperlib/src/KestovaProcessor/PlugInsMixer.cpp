/*
 * Renders one host block through up to three engine slots: slots 1 and 2 write into the mixer's
 * own stereo buffers, then slot 0 runs with those buffers as its inputs, and whatever it does not
 * take is added to the host's output. Process does the timing, polling and load bookkeeping around
 * ProcessSlots, which claims the slots, fills their records, runs the engines and releases the
 * slots within the same block. With parallel processing slot 2 runs on its own thread, and the
 * record's "done" word (0 work pending, 1 finished) passes the record back and forth.
 * SetUpProcessing gives the rate that budgets, poll period and load are computed from;
 * SetProcessing starts and stops the helper threads.
 */
#include "wrapperlib/src/KestovaProcessor/PlugInsMixer.h"

#include "basictools/log/Log.h"
#include "wrapperlib/src/KestovaProcessor/PlugInHandler.h"
#include "wrapperlib/src/KestovaProcessor/PlugInsManager.h"
#include "wrapperlib/src/KestovaProcessor/ProcessDataManager.h"

#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Used by the busy wait in WaitSlotThread: the waiting thread stays on its core, and the hint lets
// the processor ease off while it spins.
#define ZEPH_SPIN_PAUSE() _mm_pause()
#else
#define ZEPH_SPIN_PAUSE() std::this_thread::yield()
#endif

namespace Kestova::WrapperLib {

namespace {

// While the load packet carries this index, Process computes the load but sends no packet.
constexpr std::uint32_t kNoCpuParam = 0xFFFFFFFFu;

void LogInvalidSlot()
{
    CLog::LogMessage("process", LOG_ERROR, "invalid processor slot id");
}

} // namespace

PlugInsMixer::PlugInsMixer(ProcessDataManager* processDataManager, PlugInsManager* engineSlots)
    : mProcessDataManager(processDataManager), mEngineSlots(engineSlots), mPreparer(engineSlots)
{
    // The engine slots keep a pointer to mPreparer and a callback from here on; the destructor
    // takes both back, so the engine slots must outlive the mixer.
    if (mEngineSlots != nullptr) {
        mEngineSlots->SetMemoryHook(&mPreparer);
        // A part slot's queues are made when it first gets an engine (now, for a slot given one
        // before the mixer was made).
        if (mProcessDataManager != nullptr) {
            ProcessDataManager* const queues = mProcessDataManager;
            for (std::int32_t s = 0; s < kMaxSlots; ++s) {
                if (mEngineSlots->GetHandler(s) != nullptr)
                    queues->PrepareSlotQueues(static_cast<std::uint32_t>(s));
            }
            // Captures the queue owner's pointer and not the mixer; that object must exist for as
            // long as this callback is installed.
            mEngineSlots->SetSlotPreparer([queues](std::int32_t slot) {
                if (slot >= 0)
                    queues->PrepareSlotQueues(static_cast<std::uint32_t>(slot));
            });
        }
    }
    PerfLogger::Ref logger;
    // Columns are addressed by position: SetUpProcessing renames column 0, and ProcessTimed adds
    // the slot number to kColumnSlot0. The order of these names must stay in step with the column
    // constants.
    mMeasure = logger->AddMeasure({"process", "slot0", "slot1", "slot2", "audio wait", "callback", "slot1 wait",
                                   "slot2 wait", "slot1 sleep", "slot2 sleep"});
    mTimeColumns = mMeasure != nullptr && mMeasure->IsEnabled();
    for (std::int32_t s = 0; s < kMaxSlots; ++s) {
        SlotRecord& record = mRecords[static_cast<std::size_t>(s)];
        // These values stand until a block brings a process context; without one,
        // SetUpSlotProcessData leaves rate and tempo as they are.
        record.data.mSampleRate = 44100.0f;
        record.data.mTempo = 120.0f;
        record.data.mLegacyTransport.mSampleRate = 44100.0f;
        record.data.mLegacyTransport.mTempo = 120.0f;
    }
}

// Stops the helper threads first, then withdraws the hook and the callback, so that nothing calls
// into a mixer being destroyed. The last loop joins any slot thread still left, because destroying
// a joinable std::thread ends the program.
PlugInsMixer::~PlugInsMixer()
{
    SetProcessing(false);
    if (mEngineSlots != nullptr) {
        mEngineSlots->SetMemoryHook(nullptr);
        mEngineSlots->SetSlotPreparer({});
    }
    for (std::int32_t s = 0; s < kMaxSlots; ++s)
        StopSlotThread(s);
}

bool PlugInsMixer::SetUpProcessing(float sampleRate)
{
    CLog::LogMessage("init", LOG_NOTICE, "PlugInsMixer : set sample rate to ", sampleRate);
    // Written as negated comparisons so that NaN is rejected too. A refused rate returns before
    // mSampleRate changes, so the previous rate stays in force.
    if (!(sampleRate > 0.0f) || !(sampleRate < 10.0e6f)) {
        CLog::LogMessage("init", LOG_ERROR, "PlugInsMixer : invalid sample rate ", sampleRate);
        return false;
    }
    mSampleRate = sampleRate;
    if (mMeasure != nullptr) {
        char rate[64];
        std::snprintf(rate, sizeof(rate), "%f", static_cast<double>(sampleRate));
        mMeasure->Rename(0, std::string("process@") + rate);
    }
    const bool result = mEngineSlots != nullptr && mEngineSlots->SetUpProcessing(&mSampleRate);
    // Frames in 30 ms: at 48000 Hz the engine values are polled about every 1440 frames.
    mPollPeriod = static_cast<std::uint32_t>(static_cast<double>(sampleRate) * 0.03);
    mPollCounter = 0;
    return result;
}

// True from the start of a thread until StopSlotThread has joined it, even if its loop has already
// ended.
bool PlugInsMixer::IsSlotThreadRunning(std::int32_t slot) const
{
    return slot >= 0 && slot < kMaxSlots && mThreads[static_cast<std::size_t>(slot)].joinable();
}

// Neither index is checked. The pointer leads into the mixer's own buffer, whose contents the next
// block overwrites for slots 1 and 2.
const float* PlugInsMixer::GetIntermediateBuffer(std::int32_t slot, std::int32_t channel) const
{
    return mIntermediate[static_cast<std::size_t>(slot)][static_cast<std::size_t>(channel)].data();
}

const Processor::KestovaProcessData& PlugInsMixer::GetSlotProcessData(std::int32_t slot) const
{
    return mRecords[static_cast<std::size_t>(slot)].data;
}

void PlugInsMixer::StartColumn(int column)
{
    mColumnStart[static_cast<std::size_t>(column)] = ReadPerfTicks();
}

// Answers the nanoseconds since StartColumn and clears the start, so a second call without a new
// start answers 0. The time is returned even when columns are not logged, because the CPU load is
// computed from it.
std::int64_t PlugInsMixer::RecordColumn(int column)
{
    std::uint64_t& start = mColumnStart[static_cast<std::size_t>(column)];
    if (start == 0)
        return 0;
    const std::uint64_t now = ReadPerfTicks();
    const auto ns = static_cast<std::int64_t>(static_cast<double>(now - start) * mMeasure->MicrosecondsPerTick() * 1000.0);
    start = 0;
    if (mTimeColumns)
        mMeasure->Record(column, ns);
    return ns;
}

bool PlugInsMixer::Process(Steinberg::Vst::ProcessData& data, bool parallel)
{
    const std::int32_t frames = data.numSamples;
    // Budgets are recomputed only when the block size changes; SetProcessing(false) stores -1 to
    // force it. For 480 frames at 48000 Hz the block lasts 10000 microseconds, so the budget is
    // 10000000 ns.
    if (frames != mBudgetFrames.load(std::memory_order_relaxed)) {
        mBudgetFrames.store(frames, std::memory_order_relaxed);
        // Whole microseconds of the block, in nanoseconds; 64-bit so no frame count overflows.
        const std::int64_t micros = static_cast<std::int64_t>(std::max(frames, 0)) * 1000000
                                    / static_cast<std::int64_t>(std::max(mSampleRate, 1.0f));
        for (int column = kColumnProcess; column <= kColumnAudioWait; ++column)
            mMeasure->SetBudget(column, micros * 1000);
    }
    // The process column feeds the CPU load the host sees; the others only the perf log.
    if (mTimeColumns) {
        // Started again at once, so this column measures from the start of one block to the start
        // of the next.
        RecordColumn(kColumnCallback);
        StartColumn(kColumnCallback);
    }
    StartColumn(kColumnProcess);

    // The intermediate buffers are used for at most kMaxFrames frames, so a longer block is
    // refused whole, before any slot is claimed.
    if (frames > kMaxFrames || frames < 0) {
        CLog::LogMessage("process", LOG_ERROR, "PlugInsMixer : the requested buffer period is too high : ", frames);
        mColumnStart[kColumnProcess] = 0;
        return false;
    }

    const bool offline = data.processMode == Steinberg::Vst::kOffline;
    if (data.processContext != nullptr)
        FollowTransport(offline, (data.processContext->state & Steinberg::Vst::ProcessContext::kPlaying) != 0);
    mPreparer.SetWaitWhenWanted(offline);
    if (!offline) {
        // With a period of 1440 and blocks of 512 frames the counter reads 512, 1024, 1536; the
        // third block raises the poll flags and leaves 96. Keeping the remainder holds the average
        // period, and the test for a period above 0 keeps the loop from running forever.
        mPollCounter += static_cast<std::uint32_t>(frames);
        if (mPollCounter > mPollPeriod) {
            mPollFlags.fill(1);
            while (mPollCounter > mPollPeriod && mPollPeriod > 0)
                mPollCounter -= mPollPeriod;
        }
    }

    const bool result = ProcessSlots(data, parallel);

    const std::int64_t elapsed = RecordColumn(kColumnProcess);
    if (frames > 0) {
        // Processing time as a share of the block's duration: 2.5 ms spent on 480 frames at 48000
        // Hz gives 0.25. The next line smooths it, so from 0 that one block moves the reported
        // load only to 0.025.
        const auto load = static_cast<float>(static_cast<double>(elapsed) * static_cast<double>(mSampleRate) * 1e-9
                                             / static_cast<double>(frames));
        mCpuLoad = load * 0.1f + mCpuLoad * 0.9f;
    }
    mFrameAccumulator += static_cast<float>(frames);
    // Sends the smoothed load about twice per second of processed audio, counted in frames and not
    // in clock time.
    if (mFrameAccumulator >= mSampleRate * 0.5f) {
        mFrameAccumulator = 0.0f;
        mCpuPacket.mValue = mCpuLoad;
        if (mCpuPacket.mIndex != kNoCpuParam && mProcessDataManager != nullptr)
            mProcessDataManager->AddParameterPacketOnOutputQueue(mCpuPacket, 0);
    }
    return result;
}

// Tells the controller once when the transport goes from stopped to running; further running
// blocks return early. Offline rendering counts as running even if the host does not report
// playing. The state is set even without a controller, so that run is not announced later.
void PlugInsMixer::FollowTransport(bool offline, bool playing)
{
    if (offline || playing) {
        if (mTransportRunning)
            return;
        mTransportRunning = true;
        IProcessDataController* controller = mProcessDataManager != nullptr ? mProcessDataManager->GetController() : nullptr;
        if (controller != nullptr)
            controller->OnTransportStarted();
    } else {
        mTransportRunning = false;
    }
}

PlugInHandler* PlugInsMixer::LookUpHandler(std::int32_t slot) const
{
    if (slot >= mEngineSlots->GetSlotCount()) {
        LogInvalidSlot();
        return nullptr;
    }
    return mEngineSlots->GetHandler(slot);
}

// Stores in the record whether this block holds the slot. Later steps test that mark and not the
// slot's state, and ReleaseSlot ends only what was begun here.
bool PlugInsMixer::AcquireSlot(std::int32_t slot)
{
    const bool acquired = mEngineSlots->TryBeginSlotProcessing(slot);
    mRecords[static_cast<std::size_t>(slot)].acquired.store(acquired ? 1 : 0);
    return acquired;
}

// Does nothing for a slot this block does not hold, so it can be called for every slot at the end
// of a block, including those released early.
void PlugInsMixer::ReleaseSlot(std::int32_t slot)
{
    SlotRecord& record = mRecords[static_cast<std::size_t>(slot)];
    if (record.acquired.load() != 0) {
        mEngineSlots->EndSlotProcessing(slot);
        record.acquired.store(0);
    }
}

// Runs on the audio thread, or for slot 2 in parallel mode on the slot's own thread. The engine's
// answer goes into "processed", which decides later whether the slot's buffer is used. An engine
// that wants memory only wakes the preparer here; the memory is made elsewhere.
bool PlugInsMixer::ProcessTimed(SlotRecord& record, std::int32_t slot)
{
    if (!mTimeColumns) {
        const bool processed = record.handler->Process(&record.data);
        record.processed.store(processed ? 1 : 0, std::memory_order_release);
        if (record.handler->IsMemoryWanted())
            mPreparer.Wake();
        return processed;
    }
    const std::uint64_t start = ReadPerfTicks();
    const bool processed = record.handler->Process(&record.data);
    record.processed.store(processed ? 1 : 0, std::memory_order_release);
    if (record.handler->IsMemoryWanted())
        mPreparer.Wake();
    const auto ns =
        static_cast<std::int64_t>(static_cast<double>(ReadPerfTicks() - start) * mMeasure->MicrosecondsPerTick() * 1000.0);
    mMeasure->Record(kColumnSlot0 + slot, ns);
    return processed;
}

// Answers slot 0's result: a secondary slot that cannot be claimed or refuses its block is silent,
// but does not fail the block.
bool PlugInsMixer::ProcessSlots(Steinberg::Vst::ProcessData& data, bool parallel)
{
    if (mEngineSlots == nullptr || mProcessDataManager == nullptr)
        return false;
    const std::int32_t n = std::min(mEngineSlots->GetSlotCount(), kMaxSlots);
    // Only the block's frames: the rest of a buffer is never read.
    const auto frames = static_cast<std::ptrdiff_t>(std::clamp(data.numSamples, 0, kMaxFrames));
    // Cleared before anything is claimed, because slot 0 may read the buffer of a slot that does
    // not run in this block.
    for (std::int32_t s = 1; s < n; ++s)
        for (auto& channel : mIntermediate[static_cast<std::size_t>(s)])
            std::fill(channel.begin(), channel.begin() + frames, 0.0f);

    // Without slot 0 nothing is rendered. The marks are cleared so that none from an earlier block
    // is taken for a claim of this one.
    if (!AcquireSlot(0)) {
        for (SlotRecord& record : mRecords)
            record.acquired.store(0);
        return false;
    }
    if (n == 0) {
        LogInvalidSlot();
        ReleaseSlot(0);
        return false;
    }
    SlotRecord& main = mRecords[0];
    main.handler = mEngineSlots->GetHandler(0);
    if (main.handler == nullptr || !main.handler->IsInitialised()) {
        ReleaseSlot(0);
        return false;
    }

    for (std::int32_t k = n - 1; k >= 1; --k) {
        SlotRecord& record = mRecords[static_cast<std::size_t>(k)];
        if (!AcquireSlot(k))
            continue;
        record.handler = LookUpHandler(k);
        if (record.handler == nullptr || !record.handler->IsInitialised())
            ReleaseSlot(k);
    }

    // Slot 0 is set up before the others have rendered; it only receives the addresses of their
    // buffers, which are filled by the time it runs.
    SetUpSlotProcessData(data, main, *main.handler, 0, n);
    // Worth a second thread only when both secondary slots run: the audio thread renders slot 1
    // meanwhile. mThreadRunning is set once the thread has reported in, so a block never waits for
    // one that has not started.
    const bool runParallel = parallel && n > 2 && mRecords[2].acquired.load() != 0 && mRecords[1].acquired.load() != 0
                             && mThreadRunning[2].load() != 0;

    // Counts down so that slot 2's thread is woken before the audio thread starts on slot 1; the
    // other way round the two would not overlap.
    for (std::int32_t k = n - 1; k >= 1; --k) {
        SlotRecord& record = mRecords[static_cast<std::size_t>(k)];
        if (record.acquired.load() == 0)
            continue;
        SetUpSlotProcessData(data, record, *record.handler, k, n);
        if (k == 2 && runParallel) {
            WakeSlotThread(record);
        } else {
            ProcessTimed(record, k);
            mProcessDataManager->TearDownKestovaProcessData(record.data, data, static_cast<std::uint32_t>(k),
                                                            *mEngineSlots);
        }
    }
    // Slot 2's record and buffer belong to its thread until this wait ends, so its tear-down and
    // every read of its buffer come afterwards.
    if (runParallel) {
        WaitSlotThread();
        mProcessDataManager->TearDownKestovaProcessData(mRecords[2].data, data, 2, *mEngineSlots);
    }
    // A secondary engine that refused its block left its buffer as it was: slot 0 hears silence.
    for (std::int32_t k = 1; k < n; ++k) {
        const SlotRecord& record = mRecords[static_cast<std::size_t>(k)];
        if (record.acquired.load() != 0 && record.processed.load(std::memory_order_acquire) == 0)
            for (auto& channel : mIntermediate[static_cast<std::size_t>(k)])
                std::fill(channel.begin(), channel.begin() + frames, 0.0f);
    }

    FadeHeldSlots(n, static_cast<std::size_t>(frames));

    const bool processed = ProcessTimed(main, 0);
    mProcessDataManager->TearDownKestovaProcessData(main.data, data, 0, *mEngineSlots);
    // Layers are added to what slot 0 has just written, so they are left out when it refused the
    // block.
    if (processed)
        AddLayeredSlots(data, main, n);

    for (std::int32_t j = 0; j < n; ++j) {
        std::uint8_t& flag = mPollFlags[static_cast<std::size_t>(j)];
        // A skipped poll leaves the flag raised, so the next block tries again instead of waiting
        // another period.
        if (flag != 0 && mEngineSlots->PollEngineListeners(j))
            flag = 0;
    }
    for (std::int32_t k = n - 1; k >= 0; --k)
        ReleaseSlot(k);
    // An engine that answered false may have left the host's buffers unwritten.
    return processed;
}

void PlugInsMixer::FadeHeldSlots(std::int32_t count, std::size_t frames) noexcept
{
    // 10 ms from full level to silence, well inside the 50 ms a load holds its slot.
    const float step = 1.0f / std::max(mSampleRate * 0.01f, 1.0f);
    for (std::int32_t k = 1; k < count; ++k) {
        const auto slot = static_cast<std::size_t>(k);
        // A slot that is no longer held returns to full gain at once, without a fade in. While it
        // is held, the gain carries over between blocks and stays at 0 once it gets there.
        if (!mSlotFading[slot]) {
            mSlotGain[slot] = 1.0f;
            continue;
        }
        float gain = mSlotGain[slot];
        for (auto& channel : mIntermediate[slot]) {
            // Each channel starts from the gain stored by the last block, so both get the same
            // ramp. At 48000 Hz the step is 1/480: a block of 240 frames takes the gain from 1 to
            // about 0.5.
            gain = mSlotGain[slot];
            for (std::size_t i = 0; i < frames; ++i) {
                gain = std::max(gain - step, 0.0f);
                channel[i] *= gain;
            }
        }
        mSlotGain[slot] = frames > 0 ? gain : mSlotGain[slot];
    }
}

void PlugInsMixer::AddLayeredSlots(Steinberg::Vst::ProcessData& data, const SlotRecord& main, std::int32_t count)
{
    // A secondary slot's output that slot 0's engine takes as an input is its to mix; one it does
    // not take (an engine without inputs, as the plug-in's own) is layered onto the output here.
    const Processor::ProcessorInfo* info = main.handler != nullptr ? main.handler->GetInfo() : nullptr;
    const auto taken = info != nullptr ? static_cast<std::int32_t>(std::max(info->mInputsNb, 0)) : 0;
    const auto frames = static_cast<std::size_t>(std::clamp(data.numSamples, 0, kMaxFrames));
    // Only 32-bit samples on the first output bus are layered; in any other case the output stays
    // as slot 0 left it.
    if (data.numOutputs < 1 || data.outputs == nullptr || data.symbolicSampleSize != Steinberg::Vst::kSample32
        || data.outputs[0].channelBuffers32 == nullptr || frames == 0)
        return;
    const Steinberg::Vst::AudioBusBuffers& bus = data.outputs[0];
    for (std::int32_t k = 1; k < count; ++k) {
        const SlotRecord& record = mRecords[static_cast<std::size_t>(k)];
        // Slot k feeds input channels 2k-2 and 2k-1 of slot 0. If that engine takes 2 inputs, slot
        // 1 (2 <= 2) is skipped here and slot 2 (4 > 2) is layered.
        if (2 * k <= taken || record.acquired.load() == 0 || record.processed.load(std::memory_order_acquire) == 0)
            continue;
        const StereoBuffer& layer = mIntermediate[static_cast<std::size_t>(k)];
        if (bus.numChannels == 1) {
            // A mono output takes both channels at half level each.
            float* target = bus.channelBuffers32[0];
            if (target == nullptr)
                continue;
            for (std::size_t i = 0; i < frames; ++i)
                target[i] += 0.5f * (layer[0][i] + layer[1][i]);
            continue;
        }
        for (std::int32_t channel = 0; channel < std::min(bus.numChannels, 2); ++channel) {
            float* target = bus.channelBuffers32[channel];
            if (target == nullptr)
                continue;
            for (std::size_t i = 0; i < frames; ++i)
                target[i] += layer[static_cast<std::size_t>(channel)][i];
        }
    }
}

void PlugInsMixer::SetUpSlotProcessData(Steinberg::Vst::ProcessData& data, SlotRecord& record, PlugInHandler& handler,
                                        std::int32_t slot, std::int32_t count)
{
    const auto s = static_cast<std::size_t>(slot);
    Processor::KestovaProcessData& out = record.data;
    const Processor::ProcessorInfo* info = handler.GetInfo();
    out.mOutputsNb = 2;
    out.mOutputs = mOutputTables[s].data();
    out.mInputs = mInputTables[s].data();
    out.mInputsNb = info != nullptr ? static_cast<std::uint32_t>(std::max(info->mInputsNb, 0)) : 0;
    // For lower versions the side-chain fields are not touched.
    if (info != nullptr && info->mVersion >= 4) {
        out.mSideChainInputs = mSideChainTables[s].data();
        out.mSideChainInputsNb = static_cast<std::uint32_t>(std::max(info->mSideChainInputsNb, 0));
    }
    out.mFrames = data.numSamples;

    // Without a context the record keeps rate, tempo, play state and position from the block
    // before.
    if (data.processContext != nullptr) {
        const Steinberg::Vst::ProcessContext& context = *data.processContext;
        const bool tempoValid = (context.state & Steinberg::Vst::ProcessContext::kTempoValid) != 0;
        const bool musicalValid = (context.state & Steinberg::Vst::ProcessContext::kProjectTimeMusicValid) != 0;
        const bool playing = (context.state & Steinberg::Vst::ProcessContext::kPlaying) != 0;
        out.mSampleRate = static_cast<float>(context.sampleRate);
        out.mTempo = tempoValid ? static_cast<float>(context.tempo) : 120.0f;
        out.mPlaying = playing ? 1 : 0;
        if (info == nullptr || info->mVersion >= 3) {
            // If tempo or musical time is missing while playing, the position in quarter notes
            // comes from the sample position: 96000 samples at 120 BPM and 48000 Hz give 96000 *
            // 120 / 60 / 48000 = 4.
            if (playing && !(tempoValid && musicalValid) && context.sampleRate > 0.0)
                out.mSongPosition = static_cast<float>(static_cast<double>(context.projectTimeSamples)
                                                       * static_cast<double>(out.mTempo) * (1.0 / 60.0)
                                                       / context.sampleRate);
            else
                out.mSongPosition = static_cast<float>(context.projectTimeMusic);
        }
        // A rolling transport places the block in the song: the engine blocks follow the song.
        Rebufferizer::SongPosition song;
        // A rate of 0 would make the division below meaningless, so the position is then not
        // marked as known.
        song.known = playing && context.sampleRate > 0.0;
        song.sample = context.projectTimeSamples;
        song.quarters = playing && !(tempoValid && musicalValid)
                            ? static_cast<double>(context.projectTimeSamples) * static_cast<double>(out.mTempo) / 60.0
                                  / context.sampleRate
                            : context.projectTimeMusic;
        handler.SetSongPosition(song);
    }
    // Holds 1 for offline rendering and 0 otherwise; whether the transport rolls is in mPlaying.
    out.mTransportState = data.processMode == Steinberg::Vst::kOffline ? 1 : 0;
    // The transport at offset 0 holds the same 16 bytes as the extended one (offset 160).
    out.mLegacyTransport.mOffline = out.mTransportState;
    out.mLegacyTransport.mSampleRate = out.mSampleRate;
    out.mLegacyTransport.mTempo = out.mTempo;
    out.mLegacyTransport.mPlaying = out.mPlaying;

    mProcessDataManager->SetUpKestovaProcessData(data, out, static_cast<std::uint32_t>(slot), *mEngineSlots);

    // Has to follow the call above, so that the buffers chosen here are the ones the engine gets.
    if (slot >= 1) {
        out.mOutputsNb = 2;
        out.mOutputs[0] = mIntermediate[s][0].data();
        out.mOutputs[1] = mIntermediate[s][1].data();
    } else if (count >= 2) {
        // The secondary slots' outputs, as many as slot 0's engine takes: the re-blocker refuses
        // a block with more inputs than the engine declared, which would silence every block.
        out.mInputs = mInputTables[0].data();
        const auto declared = info != nullptr ? static_cast<std::uint32_t>(std::max(info->mInputsNb, 0)) : 0u;
        // With three slots in use and an engine that declares 2 inputs this is min(4, 2) = 2: slot
        // 1 becomes its input, and AddLayeredSlots adds slot 2. The table is filled for all
        // secondary slots regardless of this count.
        out.mInputsNb = std::min(static_cast<std::uint32_t>(2 * (count - 1)), declared);
        for (std::int32_t i = 0; i + 1 < count; ++i) {
            const auto from = static_cast<std::size_t>(i + 1);
            out.mInputs[2 * i] = mIntermediate[from][0].data();
            out.mInputs[2 * i + 1] = mIntermediate[from][1].data();
        }
    }
}

// Does nothing if the thread exists. Otherwise it sets "done" to 0, starts the thread and yields
// until the loop reports 1, so it belongs on a thread that may block. Only then is mThreadRunning
// set; if creating the thread throws, it stays 0 and blocks render slot 2 themselves.
void PlugInsMixer::StartSlotThread(std::int32_t slot)
{
    const auto s = static_cast<std::size_t>(slot);
    if (mThreads[s].joinable())
        return;
    mStopFlags[s].store(0);
    WakeSlotThread(mRecords[s]);
    mThreads[s] = std::thread([this, slot] { SlotThreadLoop(slot); }); // throws std::system_error
    while (mRecords[s].done.load(std::memory_order_acquire) != 1)
        std::this_thread::yield();
    mThreadRunning[s].store(1);
}

void PlugInsMixer::SlotThreadLoop(std::int32_t slot)
{
    // Best effort: real-time scheduling needs a privilege most desktops do not grant.
    sched_param param{};
    // Half of the highest priority, but not below the lowest; on Linux, with 1 to 99, this gives
    // 49. The result of the next call is ignored, so a refusal leaves the thread at its normal
    // scheduling.
    param.sched_priority = std::max(sched_get_priority_min(SCHED_FIFO), sched_get_priority_max(SCHED_FIFO) / 2);
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);

    SlotRecord& record = mRecords[static_cast<std::size_t>(slot)];
    std::atomic<std::uint8_t>& stop = mStopFlags[static_cast<std::size_t>(slot)];
    record.done.store(1, std::memory_order_release);
    while (stop.load() == 0) {
        // Sleeps in the kernel until the audio thread clears "done" (a futex wait; no lock).
        record.done.wait(1, std::memory_order_acquire);
        // StopSlotThread wakes the thread the same way a block does; this second test keeps that
        // wake from being taken for work.
        if (stop.load() != 0)
            break;
        if (record.acquired.load() != 0 && record.handler != nullptr)
            ProcessTimed(record, slot);
        // The release store pairs with the acquire load in WaitSlotThread: once the audio thread
        // sees 1, it also sees the rendered samples and the "processed" mark.
        record.done.store(1, std::memory_order_release);
    }
    record.done.store(1, std::memory_order_release);
}

// Everything the thread will read from the record must be written before this call, since the
// release store publishes it. A wake that comes before the thread sleeps is not lost, because its
// wait checks the value first.
void PlugInsMixer::WakeSlotThread(SlotRecord& record)
{
    // Callable from the audio thread: a store and a futex wake, never a lock.
    record.done.store(0, std::memory_order_release);
    record.done.notify_one();
}

// Spins without a limit, so it may only follow a WakeSlotThread for slot 2 whose thread is
// running.
void PlugInsMixer::WaitSlotThread()
{
    StartColumn(kColumnAudioWait);
    while (mRecords[2].done.load(std::memory_order_acquire) != 1)
        ZEPH_SPIN_PAUSE();
    RecordColumn(kColumnAudioWait);
}

// The stop flag is set before the wake, so the thread finds it when it looks. mThreadRunning is
// cleared before the join, so later blocks render slot 2 on the audio thread.
void PlugInsMixer::StopSlotThread(std::int32_t slot)
{
    const auto s = static_cast<std::size_t>(slot);
    mStopFlags[s].store(1);
    if (!mThreads[s].joinable())
        return;
    mThreadRunning[s].store(0);
    WakeSlotThread(mRecords[s]);
    mThreads[s].join();
    mThreads[s] = std::thread();
}

void PlugInsMixer::SetProcessing(bool on)
{
    const std::int32_t n = mEngineSlots != nullptr ? mEngineSlots->GetSlotCount() : 0;
    const bool processing = mProcessing.load() != 0;
    // Only a change of state starts or stops slot 2's thread. Slot 1 never gets one here, as the
    // audio thread renders it.
    if (n > 1 && on && !processing) {
        for (std::int32_t k = 1; k <= 2; ++k) {
            PlugInHandler* handler = LookUpHandler(k);
            if (k == 2 && handler != nullptr && handler->IsInitialised()
                && mEngineSlots->GetSlotState(2) != PlugInsManager::kSlotDisabled)
                StartSlotThread(2);
        }
    }
    if (n > 1 && !on && processing)
        StopSlotThread(2);
    // The slots a block holds are released by that block alone, on the audio thread. Releasing
    // them here, while a host's block may still run, let the next block's claim be cleared too:
    // the slot then stayed marked as processing with no block left to end it.
    if (!on && processing) {
        // The next block sets the budgets again; the slot's own record is the audio thread's
        // alone (a host may call this while a block runs).
        mBudgetFrames.store(-1, std::memory_order_relaxed);
        // Closes the callback column, so the pause until processing resumes is not recorded as an
        // interval between blocks.
        RecordColumn(kColumnCallback);
    }
    mProcessing.store(on ? 1 : 0);
    if (!on) {
        mPreparer.Stop();
    } else {
        try {
            mPreparer.Start();
        } catch (const std::exception& error) {
            // The controller's timer still prepares what the engines ask for.
            CLog::LogMessage("process", LOG_ERROR, "memory preparation thread not started: ", error.what());
        }
    }
}

// The order differs by direction. Enabling starts slot 2's thread before blocks can claim the
// slot; disabling first waits for the block in progress and then stops the thread, which that
// block may still be using.
void PlugInsMixer::SetSlotDisabled(bool disable, std::int32_t slot)
{
    const bool processing = mProcessing.load() != 0;
    if (!disable && processing && slot == 2) {
        PlugInHandler* handler = mEngineSlots->GetHandler(2);
        if (handler != nullptr && handler->IsInitialised())
            StartSlotThread(2);
    }
    mEngineSlots->SetSlotDisabled(disable, slot);
    if (disable && processing && slot == 2)
        StopSlotThread(2);
}

} // namespace Kestova::WrapperLib
