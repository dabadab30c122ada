/*
 * Cuts one host block into consecutive pieces of limited length, so that a processor with a frame
 * limit can run a longer block. Audio is not copied: a piece holds channel pointers moved forward
 * into the host's buffers, while parameter changes and events are index views that look up the
 * host's objects on demand and shift offsets to the piece's start. One set of members backs the
 * pieces, so asking for the next one overwrites the last. The order is Fits, then Piece with
 * rising starts from 0, each piece processed before the next is requested, then FinishOutputs.
 */
#include "wrapperlib/src/VST3/HostBlockPieces.h"

#include <algorithm>
#include <cstring>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace Kestova::WrapperLib {

namespace {

constexpr std::size_t kMaxQueues = 4096;  // every parameter of the instrument and its slots at once
constexpr std::size_t kMaxEvents = 16384; // as many as the engine's lists of one block take

// Whether a host offset belongs to the piece [start, end): offsets before the block go to the
// first piece, those past it to the last.
bool InPiece(int32 offset, std::int32_t start, std::int32_t end, bool last)
{
    // With a 5000-frame block cut at 4096, offset -3 goes to [0, 4096), while 4096 and 5000 both
    // go to [4096, 5000). Consecutive pieces thus take each offset exactly once.
    return (offset >= start || start == 0) && (offset < end || last);
}

// A host counter `frames` on: past its end it wraps as the host's own two's-complement counter
// would (a position of INT64_MAX is the host's to give; overflowing it is not ours).
std::int64_t Advanced(std::int64_t counter, std::int64_t frames)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(counter) + static_cast<std::uint64_t>(frames));
}

// Answers for the view's own interface and FUnknown only, and clears the result for others. No
// reference is added, since the views are members that live as long as the HostBlockPieces.
template <typename Interface>
tresult QueryOwn(const TUID iid, void** obj, Interface* self)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(iid, Interface::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
        *obj = self;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace

HostBlockPieces::HostBlockPieces()
{
    // Both tables get their full size here, so that splitting a block later only writes in place
    // and never allocates on the audio thread.
    mChanges.queues.resize(kMaxQueues);
    mEvents.indices.resize(kMaxEvents);
    // One type serves both directions: this flag turns the view from an indexed, read-only input
    // list into a pass-through to the host's output list.
    mOutputEvents.output = true;
}

// Must hold before Piece is called, because PointBuses fills its fixed arrays without checking
// bounds. Inputs and outputs each have their own channel budget; a null bus array or a negative
// channel count adds nothing.
bool HostBlockPieces::Fits(const ProcessData& host) const
{
    const auto channels = [](const AudioBusBuffers* buses, int32 count) {
        std::int64_t sum = 0;
        for (int32 b = 0; buses != nullptr && b < count; ++b)
            sum += std::max(buses[b].numChannels, 0);
        return sum;
    };
    return host.numInputs >= 0 && host.numOutputs >= 0 && host.numInputs <= kMaxBuses && host.numOutputs <= kMaxBuses
           && channels(host.inputs, host.numInputs) <= kMaxChannels
           && channels(host.outputs, host.numOutputs) <= kMaxChannels;
}

ProcessData& HostBlockPieces::Piece(ProcessData& host, std::int32_t start)
{
    // With pieces of 4096 frames, a 10000-frame block gives [0, 4096), [4096, 8192) and [8192,
    // 10000).
    return Piece(host, start, start + std::min(kMaxPieceFrames, host.numSamples - start));
}

ProcessData& HostBlockPieces::Piece(ProcessData& host, std::int32_t start, std::int32_t end)
{
    // The piece may end earlier than asked, so a caller continues from start plus the returned
    // numSamples. `start` must not lie past the block's end, or the clamp's bounds would be
    // reversed.
    end = std::clamp(end, start, std::min(host.numSamples, start + kMaxPieceFrames));
    const std::int32_t frames = end - start;
    const bool last = end >= host.numSamples;
    // Collects the flags the previous piece left in mOutputs, so it has to run before mPiece and
    // mOutputs are overwritten below. Start 0 begins a new block with every channel presumed
    // silent.
    if (start == 0)
        mSilentEverywhere.fill(~std::uint64_t{0});
    else
        for (int32 b = 0; b < mPiece.numOutputs && mPiece.outputs != nullptr; ++b)
            mSilentEverywhere[static_cast<std::size_t>(b)] &= mOutputs[static_cast<std::size_t>(b)].silenceFlags;

    mPiece = host;
    mPiece.numSamples = frames;
    const std::int32_t sampleBytes = host.symbolicSampleSize == kSample64 ? 8 : 4;
    if (host.inputs != nullptr) {
        PointBuses(host.inputs, host.numInputs, mInputs, mInputChannels, start, sampleBytes);
        mPiece.inputs = mInputs.data();
    }
    if (host.outputs != nullptr) {
        PointBuses(host.outputs, host.numOutputs, mOutputs, mOutputChannels, start, sampleBytes);
        // Cleared so that a channel counts as silent only if this piece's processing says so, not
        // through a flag copied from the host.
        for (int32 b = 0; b < host.numOutputs; ++b)
            mOutputs[static_cast<std::size_t>(b)].silenceFlags = 0;
        mPiece.outputs = mOutputs.data();
    }
    if (host.inputParameterChanges != nullptr) {
        SplitChanges(host.inputParameterChanges, start, end, last);
        mPiece.inputParameterChanges = &mChanges;
    }
    if (host.inputEvents != nullptr) {
        SplitEvents(host.inputEvents, start, end, last);
        mPiece.inputEvents = &mEvents;
    }
    if (host.outputEvents != nullptr) {
        mOutputEvents.host = host.outputEvents;
        mOutputEvents.start = start;
        mPiece.outputEvents = &mOutputEvents;
    }
    if (host.processContext != nullptr) {
        mContext = *host.processContext;
        mContext.projectTimeSamples = Advanced(mContext.projectTimeSamples, start);
        mContext.continousTimeSamples = Advanced(mContext.continousTimeSamples, start);
        const double rate = mContext.sampleRate;
        if (rate > 0.0) {
            // At 48000 Hz and 120 BPM, a piece starting at frame 4096 lies 0.0853 s into the
            // block: 0.1707 quarter notes and about 85.3 million ns later. A rate of zero leaves
            // both times as the host gave them.
            const double seconds = static_cast<double>(start) / rate;
            if ((mContext.state & ProcessContext::kProjectTimeMusicValid) != 0
                && (mContext.state & ProcessContext::kTempoValid) != 0)
                mContext.projectTimeMusic += seconds * mContext.tempo / 60.0;
            if ((mContext.state & ProcessContext::kSystemTimeValid) != 0)
                mContext.systemTime = Advanced(mContext.systemTime, static_cast<std::int64_t>(seconds * 1e9));
        }
        mPiece.processContext = &mContext;
    }
    return mPiece;
}

void HostBlockPieces::FinishOutputs(ProcessData& host) const
{
    // Piece has merged only the flags of the pieces before the last, so the last one's are added
    // here. Flags 0b11 followed by 0b01 report 0b01: a channel is silent for the block only if it
    // was in every piece.
    for (int32 b = 0; b < host.numOutputs && host.outputs != nullptr; ++b) {
        const auto index = static_cast<std::size_t>(b);
        host.outputs[b].silenceFlags = mSilentEverywhere[index] & mOutputs[index].silenceFlags;
    }
}

void HostBlockPieces::PointBuses(const AudioBusBuffers* from, int32 count, std::array<AudioBusBuffers, kMaxBuses>& to,
                                 std::array<void*, kMaxChannels>& channels, std::int32_t start, std::int32_t sampleBytes)
{
    std::size_t used = 0;
    for (int32 b = 0; b < count; ++b) {
        AudioBusBuffers& bus = to[static_cast<std::size_t>(b)];
        bus = from[b];
        // The 32-bit and 64-bit channel tables share a union, so one untyped table serves both and
        // only the byte step differs: frame 4096 is 16384 bytes on for floats, 32768 for doubles.
        // Null channels stay null.
        void** source = reinterpret_cast<void**>(from[b].channelBuffers32);
        if (source == nullptr)
            continue;
        void** pointers = channels.data() + used;
        for (int32 c = 0; c < from[b].numChannels; ++c)
            pointers[c] = source[c] != nullptr ? static_cast<char*>(source[c]) + static_cast<std::ptrdiff_t>(start) * sampleBytes
                                               : nullptr;
        used += static_cast<std::size_t>(std::max(from[b].numChannels, 0));
        bus.channelBuffers32 = reinterpret_cast<Sample32**>(pointers);
    }
}

void HostBlockPieces::SplitChanges(IParameterChanges* host, std::int32_t start, std::int32_t end, bool last)
{
    mChanges.count = 0;
    const int32 queues = host->getParameterCount();
    for (int32 q = 0; q < queues; ++q) {
        IParamValueQueue* queue = host->getParameterData(q);
        if (queue == nullptr)
            continue;
        const int32 points = queue->getPointCount();
        // The view is a run of the host queue's points, which relies on their being sorted by
        // offset. Points at 100, 4096 and 5000 give the piece [4096, 8192) first = 1 and count =
        // 2.
        int32 first = -1;
        int32 count = 0;
        for (int32 p = 0; p < points; ++p) {
            int32 offset = 0;
            Vst::ParamValue value = 0.0;
            if (queue->getPoint(p, offset, value) != kResultOk || !InPiece(offset, start, end, last))
                continue;
            if (first < 0)
                first = p;
            count = p - first + 1;
        }
        if (count == 0)
            continue; // the piece keeps the value the points before it left
        // A full table drops the parameter's changes for this piece and counts the loss instead of
        // growing.
        if (static_cast<std::size_t>(mChanges.count) >= mChanges.queues.size()) {
            ++mDropped;
            continue;
        }
        Queue& view = mChanges.queues[static_cast<std::size_t>(mChanges.count++)];
        view.host = queue;
        view.first = first;
        view.count = count;
        view.start = start;
    }
}

void HostBlockPieces::SplitEvents(IEventList* host, std::int32_t start, std::int32_t end, bool last)
{
    mEvents.host = host;
    mEvents.start = start;
    mEvents.count = 0;
    const int32 events = host->getEventCount();
    for (int32 i = 0; i < events; ++i) {
        Event event{};
        if (host->getEvent(i, event) != kResultOk || !InPiece(event.sampleOffset, start, end, last))
            continue;
        if (static_cast<std::size_t>(mEvents.count) >= mEvents.indices.size()) {
            ++mDropped;
            continue;
        }
        // Only the index is kept; getEvent reads the event from the host again, so the host's list
        // must stay unchanged while the piece is in use.
        mEvents.indices[static_cast<std::size_t>(mEvents.count++)] = i;
    }
}

Vst::ParamID PLUGIN_API HostBlockPieces::Queue::getParameterId()
{
    return host->getParameterId();
}

tresult PLUGIN_API HostBlockPieces::Queue::getPoint(int32 index, int32& sampleOffset, Vst::ParamValue& value)
{
    if (index < 0 || index >= count)
        return kInvalidArgument;
    const tresult result = host->getPoint(first + index, sampleOffset, value);
    // Host offset 4100 reads as 4 in a piece starting at 4096.
    sampleOffset -= start;
    return result;
}

tresult PLUGIN_API HostBlockPieces::Queue::queryInterface(const TUID iid, void** obj)
{
    return QueryOwn<IParamValueQueue>(iid, obj, this);
}

IParamValueQueue* PLUGIN_API HostBlockPieces::Changes::getParameterData(int32 index)
{
    return index >= 0 && index < count ? &queues[static_cast<std::size_t>(index)] : nullptr;
}

tresult PLUGIN_API HostBlockPieces::Changes::queryInterface(const TUID iid, void** obj)
{
    return QueryOwn<IParameterChanges>(iid, obj, this);
}

int32 PLUGIN_API HostBlockPieces::Events::getEventCount()
{
    // The output view counts what the host's list holds, including events added by earlier pieces.
    return output ? host->getEventCount() : count;
}

tresult PLUGIN_API HostBlockPieces::Events::getEvent(int32 index, Event& e)
{
    if (output)
        return host->getEvent(index, e);
    if (index < 0 || index >= count)
        return kInvalidArgument;
    const tresult result = host->getEvent(indices[static_cast<std::size_t>(index)], e);
    e.sampleOffset -= start;
    return result;
}

tresult PLUGIN_API HostBlockPieces::Events::addEvent(Event& e)
{
    if (!output)
        return kResultFalse;
    // Shifted on a copy, so the caller's event keeps its piece-relative offset while the host
    // receives a block-relative one: 4 becomes 4100 when the piece starts at 4096.
    Event shifted = e;
    shifted.sampleOffset += start;
    return host->addEvent(shifted);
}

tresult PLUGIN_API HostBlockPieces::Events::queryInterface(const TUID iid, void** obj)
{
    return QueryOwn<IEventList>(iid, obj, this);
}

} // namespace Kestova::WrapperLib
