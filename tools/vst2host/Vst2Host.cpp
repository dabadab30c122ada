/*
 * Loads a VST 2 module, makes an effect through one of its entries and drives it through the
 * record's function pointers. Calls back from the effect enter the static HostCallback, which
 * finds its object through the record's user field, or through gMaking while the entry is still
 * running; Answer then replies from the options and logs the call under mLock. Start has to come
 * before Render, which uses the sample rate and block size stored there and refuses to run
 * otherwise. Close stops processing before it gives the record up, and from then on Dispatch
 * answers 0.
 */
#include "Vst2Host.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace Zeph::Vst2Host {

namespace {

// The effect being made: its record is not known before the entry returns.
std::atomic<Effect*> gMaking{nullptr};

// `room` counts the terminating zero and must be at least 1. Longer text is cut: with room 8, ten
// bytes leave seven and the zero.
void CopyText(void* target, const std::string& text, std::size_t room)
{
    auto* out = static_cast<char*>(target);
    const std::size_t length = std::min(text.size(), room - 1);
    std::memcpy(out, text.data(), length);
    out[length] = 0;
}

} // namespace

// dlclose may unmap the plug-in's code, so effects made from this module must be closed before it
// goes: Effect::Close still calls the record's dispatcher.
Module::~Module()
{
    if (mHandle != nullptr)
        dlclose(mHandle);
}

bool Module::Open(const std::string& path)
{
    // RTLD_NOW makes an unresolved function fail here, with a text for mError, and not at its
    // first call in the middle of a run.
    mHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (mHandle == nullptr) {
        const char* why = dlerror();
        mError = why != nullptr ? why : "dlopen failed";
        return false;
    }
    return true;
}

Vst2::EntryFunction Module::Entry(const std::string& name) const
{
    if (mHandle == nullptr)
        return nullptr;
    return reinterpret_cast<Vst2::EntryFunction>(dlsym(mHandle, name.c_str()));
}

// mEffect is set only after both checks on the record, so a failed Make destroys an object whose
// Close returns early and dispatches nothing.
std::unique_ptr<Effect> Effect::Make(Vst2::EntryFunction entry, const HostOptions& options, std::string& error)
{
    if (entry == nullptr) {
        error = "no entry";
        return nullptr;
    }
    std::unique_ptr<Effect> effect(new Effect(options));
    // The entry may call the host before it returns, when no record carries this object yet. There
    // is one slot for the whole process, so calls of Make must not overlap.
    gMaking.store(effect.get());
    Vst2::Effect* record = entry(&Effect::HostCallback);
    // Cleared before the checks below, since a failing one destroys the effect and would leave the
    // slot dangling.
    gMaking.store(nullptr);
    if (record == nullptr) {
        error = "the entry answered no effect";
        return nullptr;
    }
    if (record->magic != Vst2::kEffectMagic) {
        error = "the entry answered a record without the effect magic";
        return nullptr;
    }
    // The object sits on the heap and can't be moved, so this address holds while the unique_ptr
    // changes hands.
    record->user = effect.get();
    effect->mEffect = record;
    return effect;
}

Effect::~Effect()
{
    Close();
}

void Effect::Close()
{
    if (mEffect == nullptr)
        return;
    // Stop needs mEffect still set, as its messages go through Dispatch.
    Stop();
    Vst2::Effect* record = mEffect;
    // The plug-in may free the record in kOpClose, so the member is cleared first and the local
    // copy is not touched after the call. A second Close, or the destructor after one, finds null
    // and sends nothing.
    mEffect = nullptr;
    record->dispatcher(record, Vst2::kOpClose, 0, 0, nullptr, 0.0f);
}

// Callers can't tell the 0 for a closed effect from a 0 the plug-in answered; after Close,
// SetChunk gives false and GetChunk an empty vector.
std::intptr_t Effect::Dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr, float opt)
{
    return mEffect != nullptr ? mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt) : 0;
}

std::intptr_t Effect::HostCallback(Vst2::Effect* record, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                   void* ptr, float opt)
{
    Effect* self = record != nullptr && record->user != nullptr ? static_cast<Effect*>(record->user) : gMaking.load();
    if (self == nullptr) {
        // Asked before any effect exists (the version query of the entry): the default host.
        return opcode == Vst2::kHostVersion ? Vst2::kFormatVersion : 0;
    }
    return self->Answer(opcode, index, value, ptr, opt);
}

std::intptr_t Effect::Answer(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr, float opt)
{
    // Asked from inside every block: answered at once, nothing recorded (nor allocated).
    if (opcode == Vst2::kHostGetCurrentProcessLevel)
        return mOptions.offline ? Vst2::kProcessLevelOffline : 0;
    // Opcodes without a case below get 0 but are logged like the others.
    Callback call;
    call.opcode = opcode;
    call.index = index;
    call.value = value;
    call.opt = opt;
    std::intptr_t answer = 0;
    switch (opcode) {
    case Vst2::kHostVersion:
        answer = mOptions.version;
        break;
    case Vst2::kHostGetProductString:
        // With productString off the answer stays 0 and the plug-in's buffer is left as it was.
        if (mOptions.productString && ptr != nullptr) {
            CopyText(ptr, mOptions.product, Vst2::kMaxNameLength);
            answer = 1;
        }
        break;
    case Vst2::kHostGetVendorString:
        if (ptr != nullptr) {
            CopyText(ptr, "Zeph tests", Vst2::kMaxNameLength);
            answer = 1;
        }
        break;
    case Vst2::kHostCanDo:
        if (ptr != nullptr) {
            call.text = static_cast<const char*>(ptr);
            if (call.text == "NIMKPIVendorSpecificCallbacks")
                answer = mOptions.vendorCallbacks ? 1 : 0;
            else if (call.text == "sizeWindow")
                answer = 1;
        }
        break;
    case Vst2::kHostVendorSpecific:
        // `value` is read as the byte count at `ptr`. A value of 200 stores 64 bytes, while
        // call.value still shows 200.
        if (ptr != nullptr && value > 0)
            call.payload.assign(static_cast<const std::uint8_t*>(ptr),
                                static_cast<const std::uint8_t*>(ptr) + std::min<std::intptr_t>(value, 64));
        answer = mOptions.vendorAnswer;
        break;
    case Vst2::kHostSizeWindow:
        answer = mOptions.sizeWindowAnswer;
        break;
    case Vst2::kHostGetSampleRate:
        answer = static_cast<std::intptr_t>(mSampleRate);
        break;
    case Vst2::kHostGetBlockSize:
        answer = mBlockSize;
        break;
    case Vst2::kHostAutomate:
    case Vst2::kHostBeginEdit:
    case Vst2::kHostEndEdit:
    case Vst2::kHostIoChanged:
    case Vst2::kHostUpdateDisplay:
        answer = 1;
        break;
    default:
        break;
    }
    // No plug-in code runs while this lock is held, so a callback made from inside a dispatch
    // can't deadlock on it.
    std::lock_guard lock(mLock);
    mCallbacks.push_back(std::move(call));
    return answer;
}

std::vector<Callback> Effect::Callbacks() const
{
    // The copy is made under the lock, so the caller can walk it while new callbacks reallocate
    // the original.
    std::lock_guard lock(mLock);
    return mCallbacks;
}

void Effect::ClearCallbacks()
{
    std::lock_guard lock(mLock);
    mCallbacks.clear();
}

void Effect::Start(double sampleRate, std::int32_t blockSize)
{
    // Stored before the dispatches, so an effect that asks for the rate or block size during them
    // gets the new values.
    mSampleRate = sampleRate;
    mBlockSize = blockSize;
    // Rate and block size go in while the mains are off, so the effect knows both when it is
    // switched on. The rate travels in `opt`, the block size in `value`.
    Dispatch(Vst2::kOpSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate));
    Dispatch(Vst2::kOpSetBlockSize, 0, blockSize);
    Dispatch(Vst2::kOpMainsChanged, 0, 1);
    Dispatch(Vst2::kOpStartProcess);
    mStarted = true;
}

void Effect::Stop()
{
    if (!mStarted)
        return;
    Dispatch(Vst2::kOpStopProcess);
    Dispatch(Vst2::kOpMainsChanged, 0, 0);
    mStarted = false;
}

namespace {

// A block's events, laid out as the format passes them.
struct EventBlock
{
    std::vector<Vst2::MidiEvent> midi;
    std::vector<std::uint8_t> storage;

    // The record ends in a pointer array, so its memory is sized by hand: five events take room
    // for five pointers, none or one still for two. The result points into `storage` and `midi`;
    // neither may change, nor the EventBlock go, until the dispatch is over.
    Vst2::Events* Build()
    {
        const std::size_t count = midi.size();
        storage.assign(offsetof(Vst2::Events, events) + std::max<std::size_t>(count, 2) * sizeof(Vst2::Event*), 0);
        auto* events = reinterpret_cast<Vst2::Events*>(storage.data());
        events->numEvents = static_cast<std::int32_t>(count);
        for (std::size_t i = 0; i < count; ++i)
            events->events[i] = reinterpret_cast<Vst2::Event*>(&midi[i]);
        return events;
    }
};

Vst2::MidiEvent Midi(std::int32_t frame, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2)
{
    Vst2::MidiEvent event{};
    event.type = Vst2::kEventMidi;
    event.byteSize = sizeof(Vst2::MidiEvent);
    event.deltaFrames = frame;
    event.midiData[0] = static_cast<char>(b0);
    event.midiData[1] = static_cast<char>(b1);
    event.midiData[2] = static_cast<char>(b2);
    return event;
}

} // namespace

// An event belongs to the block whose range [start, end) holds its frame, so it is sent once. At
// 48000 Hz with blocks of 512, a note at 0.5 s is frame 24000, in the block from 23552, at offset
// 448. Events at or past the last frame are not sent.
bool Effect::Render(const std::vector<Note>& notes, const std::vector<ParameterMove>& moves, double seconds,
                    std::vector<std::vector<float>>& output, const std::vector<RawMidi>& raw)
{
    if (mEffect == nullptr || !mStarted)
        return false;
    const auto channels = static_cast<std::size_t>(std::max(0, mEffect->numOutputs));
    const auto total = static_cast<std::int64_t>(seconds * mSampleRate);
    output.assign(channels, std::vector<float>(static_cast<std::size_t>(std::max<std::int64_t>(total, 0)), 0.0f));
    std::vector<float> block(channels * static_cast<std::size_t>(mBlockSize));
    std::vector<float*> outs(channels);
    for (std::size_t c = 0; c < channels; ++c)
        outs[c] = block.data() + c * static_cast<std::size_t>(mBlockSize);
    // Adding 0.5 before the cast rounds to the nearest frame: 0.00002 s at 48000 Hz is 0.96 and
    // becomes frame 1.
    const auto frameOf = [this](double at) { return static_cast<std::int64_t>(at * mSampleRate + 0.5); };
    for (std::int64_t start = 0; start < total; start += mBlockSize) {
        const std::int64_t end = std::min<std::int64_t>(start + mBlockSize, total);
        // A move takes effect at the block's start: one at frame 700 is set before frame 512 with
        // blocks of 512. Moves within a block run in list order, not by time.
        for (const ParameterMove& move : moves)
            if (frameOf(move.at) >= start && frameOf(move.at) < end)
                mEffect->setParameter(mEffect, move.index, move.value);
        EventBlock events;
        for (const Note& note : notes) {
            const std::int64_t on = frameOf(note.on);
            const std::int64_t off = frameOf(note.off);
            if (on >= start && on < end)
                events.midi.push_back(Midi(static_cast<std::int32_t>(on - start), 0x90, static_cast<std::uint8_t>(note.pitch),
                                           static_cast<std::uint8_t>(note.velocity)));
            if (off >= start && off < end)
                events.midi.push_back(Midi(static_cast<std::int32_t>(off - start), 0x80, static_cast<std::uint8_t>(note.pitch), 0));
        }
        for (const RawMidi& message : raw) {
            const std::int64_t at = frameOf(message.at);
            if (at >= start && at < end)
                events.midi.push_back(Midi(static_cast<std::int32_t>(at - start), message.bytes[0], message.bytes[1],
                                           message.bytes[2]));
        }
        // Stability keeps the order of pushing for equal frames: a note that starts and ends on
        // one frame still sends its on first, and raw messages stay behind the notes.
        std::stable_sort(events.midi.begin(), events.midi.end(),
                         [](const Vst2::MidiEvent& a, const Vst2::MidiEvent& b) { return a.deltaFrames < b.deltaFrames; });
        if (!events.midi.empty())
            Dispatch(Vst2::kOpProcessEvents, 0, 0, events.Build());
        const auto frames = static_cast<std::int32_t>(end - start);
        // Cleared for each block, so an output the effect leaves unwritten gives silence and not
        // the previous block's samples.
        std::fill(block.begin(), block.end(), 0.0f);
        mEffect->processReplacing(mEffect, nullptr, outs.data(), frames);
        for (std::size_t c = 0; c < channels; ++c)
            std::copy(outs[c], outs[c] + frames, output[c].begin() + start);
    }
    return true;
}

// Missing bytes become 0 and those past the third are dropped. An empty list is still dispatched,
// with numEvents 0.
void Effect::SendMidi(const std::vector<std::pair<std::int32_t, std::vector<std::uint8_t>>>& messages)
{
    EventBlock events;
    for (const auto& [frame, bytes] : messages)
        events.midi.push_back(Midi(frame, bytes.size() > 0 ? bytes[0] : 0, bytes.size() > 1 ? bytes[1] : 0,
                                   bytes.size() > 2 ? bytes[2] : 0));
    Dispatch(Vst2::kOpProcessEvents, 0, 0, events.Build());
}

std::vector<std::uint8_t> Effect::GetChunk()
{
    void* data = nullptr;
    // The plug-in writes the address of its own memory into `data` and returns the size, so the
    // bytes are copied out and nothing is freed here.
    const std::intptr_t size = Dispatch(Vst2::kOpGetChunk, 0, 0, &data);
    if (size <= 0 || data == nullptr)
        return {};
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return std::vector<std::uint8_t>(bytes, bytes + size);
}

bool Effect::SetChunk(const std::vector<std::uint8_t>& chunk)
{
    // The dispatcher takes a writable pointer, so the plug-in gets a copy and can't change the
    // caller's chunk.
    std::vector<std::uint8_t> copy = chunk;
    return Dispatch(Vst2::kOpSetChunk, 0, static_cast<std::intptr_t>(copy.size()), copy.empty() ? nullptr : copy.data()) == 1;
}

std::string Effect::Text(std::int32_t opcode, std::int32_t index)
{
    // Zeroed first, so an opcode the plug-in ignores reads as an empty string; the last byte is
    // forced to zero to end the text inside the buffer.
    char text[256] = {};
    Dispatch(opcode, index, 0, text);
    text[sizeof text - 1] = 0;
    return text;
}

std::string Effect::ParamName(std::int32_t index)
{
    return Text(Vst2::kOpGetParamName, index);
}

std::string Effect::ParamLabel(std::int32_t index)
{
    return Text(Vst2::kOpGetParamLabel, index);
}

std::string Effect::ParamDisplay(std::int32_t index)
{
    return Text(Vst2::kOpGetParamDisplay, index);
}

std::intptr_t Effect::CanDo(const std::string& text)
{
    std::string copy = text;
    return Dispatch(Vst2::kOpCanDo, 0, 0, copy.data());
}

// The highest byte comes first: 0x56737450 gives "VstP". A single byte outside 0x20 to 0x7E turns
// the whole code to hex, so 1 gives 0x00000001.
std::string FourCharText(std::int32_t code)
{
    char text[5] = {};
    bool printable = true;
    for (int i = 0; i < 4; ++i) {
        text[i] = static_cast<char>((static_cast<std::uint32_t>(code) >> (24 - 8 * i)) & 0xFF);
        printable = printable && text[i] >= 0x20 && text[i] < 0x7F;
    }
    if (printable)
        return text;
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
    return hex;
}

} // namespace Zeph::Vst2Host
