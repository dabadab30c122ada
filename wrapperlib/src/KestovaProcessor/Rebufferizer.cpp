/*
 * Cuts host blocks of varying length into engine blocks of one fixed size and gives the host the
 * output of the engine block before, which delays the sound by one block size. ProcessV3 and
 * ProcessV4 meet in processWith, which checks the call, resolves the engine's interfaces and wraps
 * them for Process. There mFill is the shared cursor: input is written and old output read at the
 * same frame of the FIFOs, and the engine runs when a block is full. Parameter values sampled at a
 * host block's last frame wait in mCarried for the next. Init must succeed before Process accepts
 * a block.
 */
#include "wrapperlib/src/KestovaProcessor/Rebufferizer.h"

#include "basictools/log/Log.h"
#include "wrapperlib/src/KestovaProcessor/EngineFloatMode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace Kestova::WrapperLib {

using namespace Processor;

namespace {

void copyFrames(float* to, const float* from, std::int32_t frames)
{
    if (from != nullptr)
        std::memcpy(to, from, static_cast<std::size_t>(frames) * sizeof(float));
    else
        std::memset(to, 0, static_cast<std::size_t>(frames) * sizeof(float));
}

// Channels lie kMaxFrames apart whatever the block size is, so SetBlockSize can change the size
// without moving them. Must run again after a FIFO was reallocated, since the pointers go straight
// into its storage.
void pointAt(std::vector<float*>& pointers, std::vector<float>& fifo)
{
    for (std::size_t channel = 0; channel < pointers.size(); ++channel)
        pointers[channel] = fifo.data() + channel * Rebufferizer::kMaxFrames;
}

// Block-path messages go to standard output without touching the heap.
void reportRefusedBlock(const char* what, std::uint32_t given, std::int32_t declared, const char* relation)
{
    std::printf("Data %s (%u) %s rebufferizer init (%d)\n", what, given, relation, declared);
}

} // namespace

// The counts are checked before a member is touched, so a refused call leaves the earlier setup as
// it was. The FIFOs and packet lists get their full size here, so Process fills them without
// allocating.
bool Rebufferizer::Init(const ProcessorInfo& info)
{
    for (std::int32_t count : {info.mOutputsNb, info.mInputsNb, info.mFeedbacksNb, info.mSideChainInputsNb}) {
        if (count < 0 || count > kMaxChannels) {
            CLog::LogMessage("process", LOG_ERROR, "Rebufferizer: channel count ", count, " out of range 0..",
                             kMaxChannels);
            return false;
        }
    }
    mInfo = info;
    const auto fifo = [](std::int32_t channels) { return static_cast<std::size_t>(channels) * kMaxFrames; };
    mOutputFifo.assign(fifo(info.mOutputsNb), 0.0f);
    mInputFifo.assign(fifo(info.mInputsNb), 0.0f);
    mSideChainFifo.assign(fifo(info.mSideChainInputsNb), 0.0f);
    mFeedbackFifo.assign(fifo(info.mFeedbacksNb), 0.0f);
    mOutputPointers.assign(static_cast<std::size_t>(info.mOutputsNb), nullptr);
    mInputPointers.assign(static_cast<std::size_t>(info.mInputsNb), nullptr);
    mSideChainPointers.assign(static_cast<std::size_t>(info.mSideChainInputsNb), nullptr);
    mFeedbackPointers.assign(static_cast<std::size_t>(info.mFeedbacksNb), nullptr);
    pointAt(mOutputPointers, mOutputFifo);
    pointAt(mInputPointers, mInputFifo);
    pointAt(mSideChainPointers, mSideChainFifo);
    pointAt(mFeedbackPointers, mFeedbackFifo);

    mCarried.assign(kMaxListEntries, ParameterPacket{});
    mCarriedCount = 0;
    mBlockParameters.assign(kMaxListEntries, ParameterPacket{});
    mBlockMidi.assign(kMaxListEntries, KestovaMIDIPacket{});
    mHostOutputMidi.assign(kMaxListEntries, KestovaMIDIPacket{});
    mHostOutputMidiCount = 0;

    mBlock = KestovaProcessData{};
    mBlock.mOutputs = mOutputPointers.data();
    mBlock.mInputs = mInputPointers.empty() ? nullptr : mInputPointers.data();
    mBlock.mSideChainInputs = mSideChainPointers.empty() ? nullptr : mSideChainPointers.data();
    mBlock.mFeedbacks = mFeedbackPointers.empty() ? nullptr : mFeedbackPointers.data();
    mBlock.mFrames = info.mBlockSize;
    mBlock.mParameterChanges = mBlockParameters.data();
    mBlock.mMidiEvents = mBlockMidi.data();
    mInitialised = true;
    Reset();
    return true;
}

// Restarts with an empty engine block and one block of silence to play. The input FIFOs need no
// clearing: with mFill at 0 the frames in use are written again before the next engine block runs.
void Rebufferizer::Reset()
{
    std::fill(mOutputFifo.begin(), mOutputFifo.end(), 0.0f);
    std::fill(mFeedbackFifo.begin(), mFeedbackFifo.end(), 0.0f);
    mFill = 0;
    mStartTempo = 0.0f;
    mStartSongPosition = 0.0f;
    mStartPlaying = 0;
}

// Silences what is still to be played but leaves mFill alone, so an engine block that is partly
// filled goes on collecting.
void Rebufferizer::ClearOutput()
{
    std::fill(mOutputFifo.begin(), mOutputFifo.end(), 0.0f);
    std::fill(mFeedbackFifo.begin(), mFeedbackFifo.end(), 0.0f);
}

bool Rebufferizer::SetBlockSize(std::int32_t frames)
{
    if (frames >= kMaxFrames) {
        CLog::LogMessage("process", LOG_ERROR, "New buffer size (", frames, ") is bigger than max allowed (",
                         kMaxFrames, ")");
        return false;
    }
    if (frames < 1) {
        // An empty engine block would never complete.
        CLog::LogMessage("process", LOG_ERROR, "New buffer size (", frames, ") is not a valid block size");
        return false;
    }
    mInfo.mBlockSize = frames;
    mBlock.mFrames = frames;
    // A fill kept from the old size could lie past the new end: 100 frames gathered with a new
    // size of 64 would make the missing count in Process -36.
    mFill = 0;
    mStartSongPosition = 0.0f;
    mStartPlaying = 0;
    return true;
}

bool Rebufferizer::Terminate()
{
    mInitialised = false;
    for (auto* fifo : {&mOutputFifo, &mInputFifo, &mSideChainFifo, &mFeedbackFifo}) {
        fifo->clear();
        fifo->shrink_to_fit();
    }
    for (auto* pointers : {&mOutputPointers, &mInputPointers, &mSideChainPointers, &mFeedbackPointers}) {
        pointers->clear();
        pointers->shrink_to_fit();
    }
    mCarried = {};
    mCarriedCount = 0;
    mBlockParameters = {};
    mBlockMidi = {};
    mHostOutputMidi = {};
    mHostOutputMidiCount = 0;
    mBlock = KestovaProcessData{};
    return true;
}

// Atomic loads let another thread ask while blocks are being processed. The counts are read one
// after another, so they need not belong to the same moment.
Rebufferizer::Drops Rebufferizer::GetDrops() const
{
    return Drops{mDroppedParameters.load(std::memory_order_relaxed), mDroppedMidi.load(std::memory_order_relaxed),
                 mDroppedOutputMidi.load(std::memory_order_relaxed),
                 mEngineExceptions.load(std::memory_order_relaxed)};
}

// ---- Engine calls ------------------------------------------------------------------------------

namespace {

// Adapter between the re-blocking loop, which sees only EngineCalls, and a real processor.
// processWith builds one on the stack per host block, so its references need to hold no longer
// than that call.
class ProcessorCalls final : public Rebufferizer::EngineCalls
{
public:
    ProcessorCalls(IProcessor& processor, IProcessor_V3& engine, bool version4, std::atomic<std::uint64_t>& exceptions,
                   IProcessor_V6* memoryEngine, Rebufferizer::MemoryHook* memoryHook)
        : mProcessor(processor), mEngine(engine), mVersion4(version4), mExceptions(exceptions),
          mMemoryEngine(memoryEngine), mMemoryHook(memoryHook)
    {
    }

    float LookupParameter(std::uint32_t index) override
    {
        float value = 0.0f;
        return mProcessor.GetParameter(index, &value) ? value : 0.0f;
    }

    // List order decides which value a parameter ends on, as pulses stand before the value that is
    // to stay. SetParameter gets no sample offset, so the changes are complete before the MIDI
    // events are pushed and the block is rendered.
    void RunBlock(KestovaProcessData& block) override
    {
        // Under processWith's float mode: one guard per host block, not one per engine block.
        try {
            mEngine.BeginProcessBlock();
            for (std::uint32_t i = 0; i < block.mParameterChangesNb; ++i)
                mEngine.SetParameter(block.mParameterChanges[i].mIndex, block.mParameterChanges[i].mValue);
            mEngine.EndParameterChanges();
            // Before the block runs: what the changes (or values given since the last block)
            // selected can be made at once.
            if (mMemoryHook != nullptr && mMemoryEngine != nullptr
                && (block.mParameterChangesNb > 0 || mMemoryHook->mAskEveryBlock) && mMemoryEngine->IsMemoryWanted())
                mMemoryHook->OnMemoryWanted(*mMemoryEngine);
            for (std::uint32_t i = 0; i < block.mMidiEventsNb; ++i)
                mEngine.PushMidiEvent(&block.mMidiEvents[i]);
            // The downcast is unchecked; it relies on processWith having refused the call when the
            // dynamic_cast to IProcessor_V4 gave null.
            if (mVersion4)
                static_cast<IProcessor_V4&>(mEngine).ProcessV4(&block);
            else
                mEngine.ProcessV3(&block);
        } catch (...) {
            // Counted and reported by the handler off the audio path; the FIFOs stay consistent.
            mExceptions.fetch_add(1, std::memory_order_relaxed);
        }
    }

private:
    IProcessor& mProcessor;
    IProcessor_V3& mEngine;
    bool mVersion4;
    std::atomic<std::uint64_t>& mExceptions;
    IProcessor_V6* mMemoryEngine;
    Rebufferizer::MemoryHook* mMemoryHook;
};

} // namespace

bool Rebufferizer::ProcessV4(KestovaProcessData& data, IProcessor* processor)
{
    return processWith(data, processor, true);
}

bool Rebufferizer::ProcessV3(KestovaProcessData& data, IProcessor* processor)
{
    return processWith(data, processor, false);
}

bool Rebufferizer::processWith(KestovaProcessData& data, IProcessor* processor, bool version4)
{
    if (processor == nullptr)
        return false;
    ScopedEngineFloatMode floatMode;
    if (data.mOutputs == nullptr) {
        if (processor->mHandler != nullptr)
            processor->mHandler->Log("Ctor failed or no output channel", 2);
        return false;
    }
    for (std::uint32_t channel = 0; channel < data.mOutputsNb; ++channel) {
        if (data.mOutputs[channel] == nullptr) {
            if (processor->mHandler != nullptr) {
                char text[96];
                std::snprintf(text, sizeof(text), "Output channel %u empty (%u should have been allocated)", channel,
                              data.mOutputsNb);
                processor->mHandler->Log(text, 2);
            }
            return false;
        }
    }
    // dynamic_cast compares type names across the module border; do it once per processor.
    if (processor != mCastFrom) {
        mCastFrom = processor;
        mCastV3 = dynamic_cast<IProcessor_V3*>(processor);
        mCastV4 = dynamic_cast<IProcessor_V4*>(processor);
        mCastV6 = dynamic_cast<IProcessor_V6*>(processor);
    }
    if (mCastV3 == nullptr || (version4 && mCastV4 == nullptr))
        return false;

    // No sample position is passed on: the messages are handed over once, ahead of any engine
    // block that this host block completes.
    if (data.mDataMessages != nullptr) {
        for (std::uint32_t i = 0; i < data.mDataMessagesNb; ++i) {
            const DataMessage& message = data.mDataMessages[i];
            processor->SetParameterData(message.mIndex, message.mData, message.mSize);
        }
    }

    ProcessorCalls calls(*processor, *mCastV3, version4, mEngineExceptions, mCastV6, mMemoryHook);
    const bool result = Process(data, calls);

    ParameterPacket* parameters = nullptr;
    std::int32_t count = 0;
    if (mCastV3->GetOutputParameters(&parameters, &count)) {
        data.mOutputParameters = parameters;
        data.mOutputParametersNb = count > 0 ? static_cast<std::uint32_t>(count) : 0;
    }
    DataMessage* messages = nullptr;
    count = 0;
    if (mCastV3->GetOutputMessages(&messages, &count)) {
        data.mOutputMessages = messages;
        data.mOutputMessagesNb = count > 0 ? static_cast<std::uint32_t>(count) : 0;
    }
    // When the getter succeeds, its list replaces the one Process may have put into data; with
    // mNoOutputMidi set, the collected list stays.
    if (mInfo.mNoOutputMidi == 0) {
        KestovaMIDIPacket* midi = nullptr;
        count = 0;
        if (mCastV3->GetOutputMidiEvents(&midi, &count)) {
            data.mOutputMidi = midi;
            data.mOutputMidiNb = count > 0 ? static_cast<std::uint32_t>(count) : 0;
        }
    }
    return result;
}

// ---- The re-blocking loop ----------------------------------------------------------------------

bool Rebufferizer::Process(KestovaProcessData& data, EngineCalls& engine)
{
    // The checks come before any frame is taken, so a refused block does not move mFill or change
    // the FIFOs.
    if (!mInitialised || mInfo.mBlockSize < 1 || data.mFrames < 0)
        return false;
    if (data.mInputsNb > static_cast<std::uint32_t>(mInfo.mInputsNb)) {
        reportRefusedBlock("input", data.mInputsNb, mInfo.mInputsNb, "bigger than");
        return false;
    }
    if (data.mOutputsNb > static_cast<std::uint32_t>(mInfo.mOutputsNb)) {
        reportRefusedBlock("output", data.mOutputsNb, mInfo.mOutputsNb, "bigger than");
        return false;
    }
    if (data.mFeedbacksNb != static_cast<std::uint32_t>(mInfo.mFeedbacksNb)) {
        reportRefusedBlock("feedback", data.mFeedbacksNb, mInfo.mFeedbacksNb, "not equal to");
        return false;
    }
    const std::int32_t version = mInfo.mVersion;
    std::uint32_t sideChains = version >= 4 && data.mSideChainInputs != nullptr ? data.mSideChainInputsNb : 0;
    if (sideChains > static_cast<std::uint32_t>(mInfo.mSideChainInputsNb)) {
        // More side-chain channels than FIFOs: refused like the other channel kinds.
        reportRefusedBlock("side-chain", sideChains, mInfo.mSideChainInputsNb, "bigger than");
        return false;
    }

    const std::int32_t blockSize = mInfo.mBlockSize;
    const std::uint32_t inputs = data.mInputs != nullptr ? data.mInputsNb : 0;
    const std::uint32_t outputs = data.mOutputs != nullptr ? data.mOutputsNb : 0;
    mBlock.mLegacyTransport = data.mLegacyTransport;
    mBlock.mInputsNb = inputs;
    mBlock.mInputs = inputs > 0 ? mInputPointers.data() : nullptr;
    mBlock.mOutputsNb = data.mOutputsNb;
    mBlock.mFeedbacksNb = data.mFeedbacksNb;
    mBlock.mSideChainInputsNb = sideChains;
    mBlock.mSideChainInputs = sideChains > 0 ? mSideChainPointers.data() : nullptr;
    mBlock.mFrames = blockSize;
    if (version >= 3) {
        // Tempo, playing state and song position are replaced before the engine runs by those
        // captured at the engine block's start; transport state and sample rate go through as
        // given here.
        mBlock.mTransportState = data.mTransportState;
        mBlock.mSampleRate = data.mSampleRate;
        mBlock.mTempo = data.mTempo;
        mBlock.mPlaying = data.mPlaying;
        mBlock.mSongPosition = data.mSongPosition;
    }

    // A non-null pointer is the host's request for output MIDI. Packets already in its list are
    // copied to the front, so they come back ahead of what the engine adds.
    mCollectOutputMidi = data.mOutputMidi != nullptr;
    mHostOutputMidiCount = 0;
    if (mCollectOutputMidi) {
        for (std::uint32_t i = 0; i < data.mOutputMidiNb; ++i) {
            if (mHostOutputMidiCount < kMaxListEntries)
                mHostOutputMidi[mHostOutputMidiCount++] = data.mOutputMidi[i];
            else
                mDroppedOutputMidi.fetch_add(1, std::memory_order_relaxed);
        }
    }

    const std::int32_t hostFrames = data.mFrames;
    mPulsesThrough = -1;
    if (hostFrames == 0) {
        // Nothing to play: keep the changes for the next engine block.
        foldIntoCarried(data);
        // With length 0, events at offset 0 or later land on frame mFill: with 20 frames gathered
        // they get offset 20 in the running engine block.
        splitMidiEvents(data, 0, 0);
    }

    // Sample 1000 with 256 frames foretells 1256, and the next block is aligned only if it reports
    // exactly that. A block without a known position drops the forecast, while a block with no
    // frames keeps it.
    if (mSongPosition.known && hostFrames > 0) {
        // Only a roll the last block foretold: a host that reports a position that stands still
        // (or jumps on every block) would otherwise have the blocks realigned on every call.
        if (mRollKnown && mSongPosition.sample == mRollNext)
            alignToSong(data);
        // A roll past the end of the host's sample counter foretells nothing.
        mRollKnown = !__builtin_add_overflow(mSongPosition.sample, static_cast<std::int64_t>(hostFrames), &mRollNext);
    } else if (hostFrames > 0) {
        mRollKnown = false;
    }

    std::int32_t position = 0;
    std::int32_t remaining = hostFrames;
    PacketList blockList{mBlockParameters.data(), mBlock.mParameterChangesNb};
    while (remaining > 0) {
        // An engine block gets the tempo and song position of its first frame, even if a later
        // host block completes it.
        if (mFill == 0)
            captureBlockStart(data, position);
        // With engine blocks of 64 and host blocks of 48, the first call stores 48 frames and runs
        // nothing; the second adds 16, runs the engine, then stores its other 32 in the next
        // engine block.
        const std::int32_t missing = blockSize - mFill;
        const std::int32_t chunk = std::min(remaining, missing);

        // Input is copied before any output of this chunk is written, so a host that uses the same
        // buffers for both does not lose input.
        for (std::uint32_t c = 0; c < inputs; ++c)
            copyFrames(mInputPointers[c] + mFill, data.mInputs[c] ? data.mInputs[c] + position : nullptr, chunk);
        for (std::uint32_t c = 0; c < sideChains; ++c) {
            const float* from = data.mSideChainInputs[c];
            copyFrames(mSideChainPointers[c] + mFill, from ? from + position : nullptr, chunk);
        }

        const bool completes = remaining >= missing;
        // position < blockSize holds for the first engine block that starts in this host block and
        // no other: with blocks of 64 and 40 frames already gathered, blocks start at 24, 88 and
        // 152. A chunk that completes a block begun earlier takes neither branch; its parameter
        // changes are picked up at the next block start or by the sampling after the loop.
        if (mFill == 0) {
            // An engine block starting here takes what the last host block carried, whether or
            // not this host block completes it.
            if (position < blockSize && mCarriedCount > 0)
                appendCarriedFor(data);
            splitParameterChanges(data, blockList, position, missing, 0, engine);
        } else if (!completes) {
            // Once the block has changes, only pulses are added. The last argument keeps each
            // group's closing value, since no sampled value follows to set it.
            if (mBlock.mParameterChangesNb == 0)
                splitParameterChanges(data, blockList, position, missing, mFill, engine);
            else
                appendPulses(data, blockList, position, mFill, true);
        }
        splitMidiEvents(data, position, chunk);

        // What the host gets now is the previous engine block's output.
        for (std::uint32_t c = 0; c < outputs; ++c)
            if (data.mOutputs[c] != nullptr)
                std::memcpy(data.mOutputs[c] + position, mOutputFifo.data() + c * kMaxFrames + mFill,
                            static_cast<std::size_t>(chunk) * sizeof(float));
        // Like the output copy, this must come before RunBlock, which renders new frames into the
        // same FIFO.
        if (data.mFeedbacks != nullptr) {
            for (std::uint32_t c = 0; c < data.mFeedbacksNb; ++c) {
                if (data.mFeedbacks[c] != nullptr)
                    std::memcpy(data.mFeedbacks[c] + position, mFeedbackFifo.data() + c * kMaxFrames + mFill,
                                static_cast<std::size_t>(chunk) * sizeof(float));
            }
        }

        if (!completes) {
            mFill += chunk;
        } else {
            // The pointer arrays were open to the engine during the last run; setting them again
            // makes it render into the FIFOs that the copies above read.
            pointAt(mOutputPointers, mOutputFifo);
            pointAt(mFeedbackPointers, mFeedbackFifo);
            mBlock.mOutputs = mOutputPointers.data();
            mBlock.mFeedbacks = mFeedbackPointers.empty() ? nullptr : mFeedbackPointers.data();
            if (version >= 3) {
                mBlock.mTempo = mStartTempo;
                mBlock.mPlaying = mStartPlaying;
                mBlock.mSongPosition = mStartSongPosition;
            }
            mBlock.mLegacyTransport.mTempo = mStartTempo;
            mBlock.mLegacyTransport.mPlaying = mStartPlaying;

            engine.RunBlock(mBlock);

            // Emptied after a run that ended in an exception too, as ProcessorCalls swallows it,
            // so the same changes and events are not sent twice.
            mBlock.mParameterChangesNb = 0;
            mBlock.mMidiEventsNb = 0;
            mBlock.mParameterChanges = mBlockParameters.data();
            mBlock.mMidiEvents = mBlockMidi.data();
            collectOutputMidi(position);
            mFill = 0;
        }
        remaining -= chunk;
        position += chunk;
    }

    if (hostFrames > 0) {
        // Rebuilds the carried list at the host block's last frame. With 256 frames, blocks of 64
        // and mFill 0 at the end, position 255 and span 63 skip parameters whose last change is at
        // 192 or earlier, since the engine block starting at 192 has sampled them.
        mCarriedCount = 0;
        PacketList carried{mCarried.data(), mCarriedCount};
        splitParameterChanges(data, carried, position - 1, blockSize - mFill - 1, -1, engine);
    }

    if (mCollectOutputMidi) {
        data.mOutputMidi = mHostOutputMidi.data();
        data.mOutputMidiNb = mHostOutputMidiCount;
    }
    mSongPosition.known = false;
    return true;
}

// Moves the fill position so that engine blocks start at multiples of the block size in song time.
// With blocks of 64, sample 1000 wants fill 40 (1000 = 15 * 64 + 40) and sample -10 wants 54. As
// output is read at mFill too, a jump from 24 to 40 skips 16 frames of the previous block's
// output, and a jump back repeats some.
void Rebufferizer::alignToSong(const KestovaProcessData& host)
{
    const std::int64_t blockSize = mInfo.mBlockSize;
    // Where the song wants the running engine block to stand: the project sample's offset into
    // its block (a negative sample, before the song's start, counts back from the next block).
    const auto wanted = static_cast<std::int32_t>(((mSongPosition.sample % blockSize) + blockSize) % blockSize);
    if (wanted == mFill)
        return;
    if (wanted > mFill) {
        // Frames the engine block will never get from the host are silence.
        for (std::size_t c = 0; c < mInputPointers.size(); ++c)
            std::fill(mInputPointers[c] + mFill, mInputPointers[c] + wanted, 0.0f);
        for (std::size_t c = 0; c < mSideChainPointers.size(); ++c)
            std::fill(mSideChainPointers[c] + mFill, mSideChainPointers[c] + wanted, 0.0f);
    } else {
        // Events already taken for the frames given up keep their order at the new position.
        for (std::uint32_t i = 0; i < mBlock.mMidiEventsNb; ++i)
            mBlockMidi[i].mSampleOffset = std::min(mBlockMidi[i].mSampleOffset, wanted);
    }
    mLastRealignment = wanted - mFill;
    ++mRealignments;
    mFill = wanted;
    // The engine block started `wanted` frames before this host block.
    captureBlockStart(host, -wanted);
}

// Computes the transport at frame hostPosition of this host block; a negative position lies before
// it. Frames become quarter notes by frames * tempo / (60 * sample rate): 24000 frames at tempo
// 120 and 48000 Hz are 1 quarter. The song position stays 0 when the host is stopped, when the
// sample rate is not positive, and for versions before 3.
void Rebufferizer::captureBlockStart(const KestovaProcessData& host, std::int32_t hostPosition)
{
    if (mInfo.mVersion >= 3) {
        mStartTempo = host.mTempo;
        mStartPlaying = host.mPlaying;
        mStartSongPosition = 0.0f;
        if (host.mPlaying != 0 && host.mSampleRate > 0.0f) {
            if (mSongPosition.known) {
                // From the host's own position in double: the same block start gets the same
                // value whichever host block it falls in.
                mStartSongPosition = static_cast<float>(
                    mSongPosition.quarters + static_cast<double>(hostPosition) * static_cast<double>(host.mTempo) /
                                                 (60.0 * static_cast<double>(host.mSampleRate)));
            } else {
                mStartSongPosition = host.mSongPosition +
                                     static_cast<float>(hostPosition) * host.mTempo / (60.0f * host.mSampleRate);
            }
        }
    } else {
        mStartTempo = host.mLegacyTransport.mTempo;
        mStartPlaying = host.mLegacyTransport.mPlaying;
        mStartSongPosition = 0.0f;
    }
}

// Callers wrap mCarriedCount or the block's own count in a temporary list and rely on the
// increment reaching that member. A full list refuses the packet and counts it as dropped instead
// of growing on the audio path.
bool Rebufferizer::appendParameter(PacketList list, const ParameterPacket& packet)
{
    if (list.count >= kMaxListEntries) {
        mDroppedParameters.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    list.packets[list.count++] = packet;
    return true;
}

const ParameterPacket* Rebufferizer::findCarried(std::uint32_t index) const
{
    // The latest entry wins: a parameter may have been looked up and then given a value.
    for (std::uint32_t i = mCarriedCount; i > 0; --i) {
        if (mCarried[i - 1].mIndex == index && mCarried[i - 1].mSampleOffset != kPulseMark)
            return &mCarried[i - 1];
    }
    return nullptr;
}

// Runs ahead of splitParameterChanges at a block start, so carried entries precede the new ones in
// the engine's list. A plain value the host changes again is left out here, yet findCarried can
// still use it there as the start of a ramp.
void Rebufferizer::appendCarriedFor(const KestovaProcessData& host)
{
    const std::uint32_t hostCount = host.mParameterChanges != nullptr ? host.mParameterChangesNb : 0;
    for (std::uint32_t k = 0; k < mCarriedCount; ++k) {
        const std::uint32_t index = mCarried[k].mIndex;
        bool changedByHost = false;
        for (std::uint32_t i = 0; i < hostCount && !changedByHost; ++i)
            changedByHost = host.mParameterChanges[i].mIndex == index;
        // A pulse's value goes through even where the host gives the parameter again.
        if (!changedByHost || mCarried[k].mSampleOffset == kPulseMark)
            appendParameter(PacketList{mBlockParameters.data(), mBlock.mParameterChangesNb}, mCarried[k]);
    }
}

// Each run of packets with one index shrinks to its pulses and then its last value, marked -1. Two
// packets for parameter 7 at offset 0 with values 1 and 0 give a pulse of 1 and then the value 0,
// so the engine sees both and ends on 0.
void Rebufferizer::foldIntoCarried(const KestovaProcessData& host)
{
    const std::uint32_t count = host.mParameterChanges != nullptr ? host.mParameterChangesNb : 0;
    std::uint32_t first = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const ParameterPacket& packet = host.mParameterChanges[i];
        if (i + 1 < count && host.mParameterChanges[i + 1].mIndex == packet.mIndex)
            continue; // only a run's last value matters, and its pulses
        std::uint32_t kept = 0;
        for (std::uint32_t k = 0; k < mCarriedCount; ++k) {
            if (mCarried[k].mIndex != packet.mIndex || mCarried[k].mSampleOffset == kPulseMark)
                mCarried[kept++] = mCarried[k];
        }
        mCarriedCount = kept;
        appendPulses(host.mParameterChanges, first, i, std::numeric_limits<std::int32_t>::max(),
                     PacketList{mCarried.data(), mCarriedCount}, kPulseMark, false);
        first = i + 1;
        appendParameter(PacketList{mCarried.data(), mCarriedCount}, ParameterPacket{packet.mIndex, -1, packet.mValue});
    }
}

// Packets at offsets 10, 10 and 20 with values 1, 0 and 0.5 add 1, and with `withLast` also 0; the
// single packet at 20 is left to the sampling.
void Rebufferizer::appendPulses(const ParameterPacket* run, std::uint32_t first, std::uint32_t last,
                                std::int64_t through, PacketList out, std::int32_t offsetMark, bool withLast)
{
    // Every value of a group at one offset but the group's last (which the sampling reads, unless
    // `withLast`), for the offsets no earlier list of this host block took.
    for (std::uint32_t r = first; r < last; ++r) {
        const std::int64_t offset = run[r].mSampleOffset;
        if (offset != run[r + 1].mSampleOffset || offset <= mPulsesThrough || offset > through)
            continue;
        appendParameter(out, ParameterPacket{run[r].mIndex, offsetMark, run[r].mValue});
        if (withLast && (r + 2 > last || run[r + 2].mSampleOffset != offset))
            appendParameter(out, ParameterPacket{run[r].mIndex, offsetMark, run[r + 1].mValue});
    }
}

// Turns each parameter's run of host packets into at most one sampled value at position, preceded
// by its pulses. Between two packets the value follows a straight line: 0.0 at offset 0 and 1.0 at
// offset 100 give 0.64 at position 64. The host list has to hold a parameter's packets side by
// side and in offset order.
void Rebufferizer::splitParameterChanges(const KestovaProcessData& host, PacketList out, std::int32_t position,
                                         std::int32_t span, std::int32_t offsetMark, EngineCalls& engine)
{
    const ParameterPacket* source = host.mParameterChanges;
    const std::uint32_t count = source != nullptr ? host.mParameterChangesNb : 0;
    const std::int64_t a = position;
    const std::int64_t b = span;
    std::uint32_t first = 0;
    while (first < count) {
        const std::uint32_t index = source[first].mIndex;
        std::uint32_t last = first;
        while (last + 1 < count && source[last + 1].mIndex == index)
            ++last;

        // Last packet at or before the position; the run's first offset is compared unsigned.
        std::int64_t before = -1;
        // As unsigned, a first offset of -1 becomes 4294967295 and counts as after the position;
        // unless a later packet qualifies, the run then starts from the carried or looked-up
        // value.
        for (std::uint32_t r = first; r <= last; ++r) {
            const bool atOrBefore = r == first ? static_cast<std::uint32_t>(source[r].mSampleOffset) <=
                                                     static_cast<std::uint32_t>(position)
                                               : source[r].mSampleOffset <= a;
            if (atOrBefore)
                before = r;
        }

        // Pulses go first, so that the sampled value appended below is the last one the engine
        // gets for this parameter.
        appendPulses(source, first, last, a, out, offsetMark == -1 ? kPulseMark : offsetMark, false);

        ParameterPacket start;
        if (before >= 0) {
            start = source[before];
        } else if (const ParameterPacket* carried = findCarried(index)) {
            // A value sampled at the end of the last host block has offset -1, the frame just
            // before this one, so a ramp runs on across the border: 0.5 carried and 1.0 at offset
            // 63 give 0.5078125 at position 0.
            start = *carried;
        } else {
            start = ParameterPacket{index, 0, engine.LookupParameter(index)};
            // Remembered, so later engine blocks in this host block start from the same value
            // instead of asking the engine again, which may hold a newer one by then.
            appendParameter(PacketList{mCarried.data(), mCarriedCount}, start);
        }

        bool produces = true;
        float value = start.mValue;
        const std::int64_t lastOffset = source[last].mSampleOffset;
        if (start.mSampleOffset == a) {
            value = start.mValue;
        } else if (lastOffset < a) {
            // The change lies at least one span back, where the preceding block start has taken
            // it: position 128 with span 64 sends nothing for a run that ended at 64.
            if (lastOffset <= a - b)
                produces = false;
            else
                value = source[last].mValue;
        } else {
            const std::int64_t next = before >= 0 ? before + 1 : first;
            if (next <= last) {
                const ParameterPacket& target = source[next];
                const std::int64_t distance = static_cast<std::int64_t>(target.mSampleOffset) - start.mSampleOffset;
                value = distance != 0 ? start.mValue + (target.mValue - start.mValue) / static_cast<float>(distance) *
                                                           static_cast<float>(a - start.mSampleOffset)
                                      : target.mValue;
            }
        }
        if (produces)
            appendParameter(out, ParameterPacket{index, offsetMark, value});
        first = last + 1;
    }
    // Raised after the loop because each run is tested against the same bound; raising it inside
    // would make the next parameter lose its pulses at these offsets.
    mPulsesThrough = std::max<std::int64_t>(mPulsesThrough, a);
}

void Rebufferizer::appendPulses(const KestovaProcessData& host, PacketList out, std::int64_t through,
                                std::int32_t offsetMark, bool withLast)
{
    const ParameterPacket* source = host.mParameterChanges;
    const std::uint32_t count = source != nullptr ? host.mParameterChangesNb : 0;
    for (std::uint32_t first = 0; first < count;) {
        std::uint32_t last = first;
        while (last + 1 < count && source[last + 1].mIndex == source[first].mIndex)
            ++last;
        appendPulses(source, first, last, through, out, offsetMark, withLast);
        first = last + 1;
    }
    mPulsesThrough = std::max(mPulsesThrough, through);
}

// Must run before mFill advances, since offsets are moved by it: with 20 frames gathered, an event
// at offset 10 in a chunk starting at 0 gets 30. An event past the host block's end is pulled onto
// its last frame: 256 frames, chunk start 192 and mFill 0 give offset 63.
void Rebufferizer::splitMidiEvents(const KestovaProcessData& host, std::int32_t chunkStart, std::int32_t chunkLength)
{
    if (host.mMidiEvents == nullptr)
        return;
    const std::int64_t frames = host.mFrames;
    const std::int64_t start = chunkStart;
    const std::int64_t end = start + chunkLength;
    for (std::uint32_t i = 0; i < host.mMidiEventsNb; ++i) {
        const std::int64_t offset = host.mMidiEvents[i].mSampleOffset;
        std::int64_t blockOffset;
        if (offset >= start && offset < end)
            blockOffset = offset - start + mFill;
        else if (offset >= frames && end >= frames)
            blockOffset = std::max<std::int64_t>(frames - start + mFill - 1, mFill);
        else
            continue;
        if (mBlock.mMidiEventsNb >= kMaxListEntries) {
            mDroppedMidi.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        KestovaMIDIPacket& packet = mBlockMidi[mBlock.mMidiEventsNb++];
        packet = host.mMidiEvents[i];
        packet.mSampleOffset = static_cast<std::int32_t>(blockOffset);
    }
}

// Offsets within the engine block are moved by the start of the chunk that completed it: 10 with
// the chunk at 24 gives 34.
void Rebufferizer::collectOutputMidi(std::int32_t hostPosition)
{
    if (mCollectOutputMidi && mBlock.mOutputMidi != nullptr) {
        for (std::uint32_t i = 0; i < mBlock.mOutputMidiNb; ++i) {
            if (mHostOutputMidiCount >= kMaxListEntries) {
                mDroppedOutputMidi.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
            KestovaMIDIPacket& packet = mHostOutputMidi[mHostOutputMidiCount++];
            packet = mBlock.mOutputMidi[i];
            packet.mSampleOffset += hostPosition;
        }
    }
    // Cleared even when nothing is collected, so that a later block for which the engine sets no
    // list does not deliver this one again.
    mBlock.mOutputMidi = nullptr;
    mBlock.mOutputMidiNb = 0;
}

} // namespace Kestova::WrapperLib
