/*
 * Answers the VST 2 host's dispatcher calls by turning each opcode into calls on the VST 3
 * component, controller, processor or view. Dispatch first logs errors raised on the audio thread
 * and passes queued values to the controller, then hands the larger jobs to a method of their own.
 * Sample rate and block size are only stored when the host sets them; SetMains gives them to the
 * processor when processing starts. The editor methods share one view, which a size request may
 * create before the editor opens. Close ends everything by deleting the layer.
 */
#include "platform/vst2/Vst2Layer.h"

#include "basictools/log/Log.h"
#include "platform/Utf16.h"
#include "platform/vst2/Vst2LayerHost.h"

#include <public.sdk/source/common/memorystream.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace Vst2 {

using namespace Steinberg;

namespace {

// Copies `text` into a host buffer of `size` bytes (terminator included).
void CopyText(char* target, std::size_t size, std::string_view text)
{
    // The size test also protects the subtraction below: with a size of 0, size - 1 would wrap
    // round to a huge unsigned number.
    if (target == nullptr || size == 0)
        return;
    // One byte is kept back for the terminator, so "Cutoff" copied into 4 bytes becomes "Cut" and
    // a zero.
    const std::size_t length = std::min(text.size(), size - 1);
    std::memcpy(target, text.data(), length);
    target[length] = 0;
}

std::string Utf8(const Vst::String128 text)
{
    return Kestova::Platform::FromUtf16(reinterpret_cast<const char16_t*>(text));
}

// A parameter name's room: the format's nominal 8 characters are too few for any real name, and
// every current host gives at least 32 bytes.
constexpr std::size_t kParamNameRoom = 32;
constexpr std::size_t kParamDisplayRoom = 32;

} // namespace

// Tests against the parameter list held by the layer and logs a miss, with `what` naming the
// request. It builds strings and logs, so it belongs in dispatcher work and not in the audio
// callbacks.
bool Layer::CheckIndex(std::int32_t index, const char* what)
{
    if (index >= 0 && index < static_cast<std::int32_t>(mParams.size()))
        return true;
    Kestova::LogError("vst2", std::string(what) + ": no parameter at index " + std::to_string(index) + "\n");
    return false;
}

void Layer::LogRaisedErrors()
{
    // Reading and clearing are one atomic step, so a bit raised while the lines below are logging
    // stays set for the next call. Repeats of one error between two calls merge into one line: a
    // value of 10 (2 + 8) logs the missing channels once and the dropped events once.
    const std::uint32_t raised = mRaised.exchange(0, std::memory_order_relaxed);
    if (raised == 0)
        return;
    if ((raised & kErrorNullChannels) != 0)
        Kestova::LogError("vst2", "a process call without output channels was refused; nothing was written\n");
    if ((raised & kErrorBadParameter) != 0)
        Kestova::LogError("vst2", "a parameter call with a bad index or value was ignored\n");
    if ((raised & kErrorEventsDropped) != 0)
        Kestova::LogError("vst2", "too many events or parameter changes in one block; some were dropped\n");
    if ((raised & kErrorNullEvents) != 0)
        Kestova::LogError("vst2", "an event block without events was ignored\n");
}

std::intptr_t Layer::Dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr, float opt)
{
    // This runs before the switch so that requests which read the controller, such as a
    // parameter's display text, see the values the host has just set. kOpProcessEvents is left out
    // by opcode because it may arrive on the audio thread outside a process call.
    if (opcode != kOpProcessEvents && !InAudioCallback()) {
        LogRaisedErrors();
        SyncController();
    }
    switch (opcode) {
    case kOpOpen:
        return 0;
    case kOpClose:
        return Close();
    case kOpSetProgram:
        return SetProgram(static_cast<std::int32_t>(value));
    case kOpGetProgram:
        return mCurrentProgram.load(std::memory_order_relaxed);
    case kOpSetProgramName:
        // The new name is kept in the layer's own list, where the two name requests below read it;
        // no call to the plug-in is made. The length limit stops the read if the host's text has
        // no terminator within it.
        if (const std::int32_t current = mCurrentProgram.load(std::memory_order_relaxed);
            ptr != nullptr && current >= 0 && current < static_cast<std::int32_t>(mProgramNames.size()))
            mProgramNames[static_cast<std::size_t>(current)] =
                std::string(static_cast<const char*>(ptr), strnlen(static_cast<const char*>(ptr), kMaxProgramNameLength));
        return 0;
    case kOpGetProgramName:
        return ProgramName(mCurrentProgram.load(std::memory_order_relaxed), static_cast<char*>(ptr), kMaxProgramNameLength);
    case kOpGetProgramNameIndexed:
        return ProgramName(index, static_cast<char*>(ptr), kMaxProgramNameLength);
    case kOpGetParamLabel:
    case kOpGetParamDisplay:
    case kOpGetParamName: {
        if (ptr == nullptr || !CheckIndex(index, "parameter text"))
            return 0;
        Vst::ParameterInfo info{};
        if (mController->getParameterInfo(index, info) != kResultOk) {
            // An empty text still writes its terminator, so the host reads an empty string and not
            // whatever its buffer held before.
            CopyText(static_cast<char*>(ptr), 2, "");
            return 0;
        }
        if (opcode == kOpGetParamName) {
            CopyText(static_cast<char*>(ptr), kParamNameRoom, Utf8(info.title));
        } else if (opcode == kOpGetParamLabel) {
            // The extra byte is for the terminator. A product's ParameterLabel may return a longer
            // text; it is cut here as well.
            CopyText(static_cast<char*>(ptr), kMaxParamTextLength + 1, ParameterLabel(index, Utf8(info.units)));
        } else {
            Vst::String128 text{};
            // The text describes the controller's current value. If the controller cannot format
            // it, the host gets an empty text and the request still counts as answered.
            if (mController->getParamStringByValue(info.id, mController->getParamNormalized(info.id), text) != kResultOk)
                text[0] = 0;
            CopyText(static_cast<char*>(ptr), kParamDisplayRoom, Utf8(text));
        }
        return 1;
    }
    case kOpCanBeAutomated:
        return CheckIndex(index, "automation query")
                   ? ((mParams[static_cast<std::size_t>(index)].flags & Vst::ParameterInfo::kCanAutomate) != 0 ? 1 : 0)
                   : 0;
    case kOpString2Parameter: {
        if (ptr == nullptr || !CheckIndex(index, "text to parameter"))
            return 0;
        const Vst::ParamID id = mParams[static_cast<std::size_t>(index)].id;
        const std::u16string wide = Kestova::Platform::ToUtf16(static_cast<const char*>(ptr));
        Vst::ParamValue normalized = 0.0;
        if (mController->getParamValueByString(id, const_cast<Vst::TChar*>(reinterpret_cast<const Vst::TChar*>(wide.c_str())),
                                               normalized) != kResultOk)
            return 0;
        // Going through SetParameter makes a typed value take the same way to processor and
        // controller as one the host sets itself.
        SetParameter(index, static_cast<float>(normalized));
        return 1;
    }
    case kOpSetSampleRate:
        // The finite test is needed beside the range: a NaN compares false with both limits and
        // would otherwise be accepted.
        if (!std::isfinite(opt) || opt < 8000.0f || opt > 768000.0f) {
            Kestova::LogError("vst2", "sample rate " + std::to_string(opt) + " refused\n");
            return 0;
        }
        mSampleRate = opt;
        return 1;
    case kOpSetBlockSize:
        // The upper limit is checked before narrowing. On a 64-bit host 4294967297 would otherwise
        // become a block size of 1.
        if (value <= 0 || value > std::numeric_limits<std::int32_t>::max()) {
            Kestova::LogError("vst2", "block size " + std::to_string(value)
                                          + " refused: a block holds at least one frame (the size stays "
                                          + std::to_string(mBlockSize) + ")\n");
            return 0;
        }
        mBlockSize = static_cast<std::int32_t>(value);
        return 1;
    case kOpMainsChanged:
        return SetMains(value != 0);
    case kOpEditGetRect:
        return EditorRect(static_cast<Rect**>(ptr));
    case kOpEditOpen:
        return EditorOpen(ptr);
    case kOpEditClose:
        return EditorClose();
    case kOpEditIdle:
        OnIdle();
        return 1;
    case kOpGetChunk:
        return GetChunk(static_cast<void**>(ptr));
    case kOpSetChunk:
        return SetChunk(ptr, value);
    case kOpProcessEvents:
        return ProcessEvents(static_cast<const Events*>(ptr));
    case kOpGetPlugCategory:
        return (mEffect.flags & kFlagIsSynth) != 0 ? kCategorySynth : kCategoryEffect;
    case kOpGetEffectName:
    case kOpGetProductString:
    case kOpGetVendorString: {
        if (ptr == nullptr)
            return 0;
        std::string text;
        if (opcode == kOpGetVendorString) {
            PFactoryInfo info{};
            if (mFactory->getFactoryInfo(&info) == kResultOk)
                text.assign(info.vendor, strnlen(info.vendor, sizeof info.vendor));
        } else {
            // The class is found by its 16-byte id, not by its position in the factory. Without a
            // match the text stays empty and the host receives an empty string.
            for (int32 i = 0; i < mFactory->countClasses(); ++i) {
                PClassInfo info{};
                if (mFactory->getClassInfo(i, &info) == kResultOk && std::memcmp(info.cid, mClassId, 16) == 0)
                    text.assign(info.name, strnlen(info.name, sizeof info.name));
            }
        }
        CopyText(static_cast<char*>(ptr), kMaxNameLength, text);
        return 1;
    }
    case kOpGetVendorVersion:
        return 1;
    case kOpVendorSpecific:
        return VendorSpecific(index, value, ptr, opt);
    case kOpCanDo:
        return CanDo(static_cast<const char*>(ptr));
    case kOpGetTailSize:
        return mProcessor->getTailSamples() == Vst::kInfiniteTail ? 0 : static_cast<std::intptr_t>(mProcessor->getTailSamples());
    case kOpGetVstVersion:
        return kFormatVersion;
    case kOpSetBypass:
        return 0;
    case kOpBeginSetProgram:
    case kOpEndSetProgram:
        return 1;
    case kOpStartProcess:
    case kOpStopProcess:
        return 1;
    case kOpSetProcessPrecision:
        return value == 0 ? 1 : 0; // 32-bit only
    default:
        return 0;
    }
}

// Takes things down from the outside in: the editor first, then processing, then the product's
// hook while the plug-in still exists.
std::intptr_t Layer::Close()
{
    if (mEditorOpen)
        EditorClose();
    if (mActive.load())
        SetMains(false);
    OnPluginClosing();
    // The effect record is a member of the layer, so it goes too, and the host's pointer to it
    // ends here. Neither this method nor Dispatch may touch a member afterwards.
    delete this;
    return 1;
}

std::intptr_t Layer::SetMains(bool on)
{
    // A repeated request succeeds without restarting the plug-in, so a changed sample rate or
    // block size needs an off and an on to reach it.
    if (on == mActive.load())
        return 1;
    if (!on) {
        // Stopping mirrors the start in reverse: the flag drops first, then processing ends, then
        // the component is deactivated.
        mActive.store(false, std::memory_order_release);
        mProcessor->setProcessing(false);
        mComponent->setActive(false);
        return 1;
    }
    Vst::SpeakerArrangement output = mOutputChannels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
    Vst::SpeakerArrangement input = mInputChannels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
    // VST 3 takes bus arrangements and the processing set-up only while the component is inactive,
    // so both come before setActive. One channel asks for mono, any other count for stereo, and a
    // side without channels passes null and a count of 0. The answer is not checked, so a plug-in
    // that declines does not stop the start.
    mProcessor->setBusArrangements(mInputChannels > 0 ? &input : nullptr, mInputChannels > 0 ? 1 : 0,
                                   mOutputChannels > 0 ? &output : nullptr, mOutputChannels > 0 ? 1 : 0);
    Vst::ProcessSetup setup{};
    setup.processMode = Vst::kRealtime;
    setup.symbolicSampleSize = Vst::kSample32;
    setup.maxSamplesPerBlock = mBlockSize;
    setup.sampleRate = mSampleRate;
    // A refused set-up is only a warning and the start goes on; a refused setActive below ends it,
    // with mActive still false.
    if (mProcessor->setupProcessing(setup) != kResultOk)
        Kestova::LogWarning("vst2", "the plug-in did not take the processing set-up\n");
    ReadMidiMapping();
    if (mComponent->setActive(true) != kResultOk) {
        Kestova::LogError("vst2", "the plug-in refused to start\n");
        return 0;
    }
    mProcessor->setProcessing(true);
    // Set last, with release order, so a thread that reads true with acquire order also sees the
    // set-up and the MIDI map written above.
    mActive.store(true, std::memory_order_release);
    return 1;
}

std::intptr_t Layer::GetChunk(void** data)
{
    if (data == nullptr) {
        Kestova::LogError("vst2", "chunk request without a pointer\n");
        return 0;
    }
    *data = nullptr;
    auto* stream = new MemoryStream();
    const tresult result = mComponent->getState(stream);
    if (result != kResultOk) {
        Kestova::LogError("vst2", "the plug-in gave no state for the chunk\n");
        stream->release();
        return 0;
    }
    const auto size = static_cast<std::size_t>(stream->getSize());
    // The state is copied because the stream is released next, while the host reads the bytes
    // after this call returns. The layer owns the copy; the pointer holds until the next chunk
    // request refills it or the layer is deleted.
    mChunk.assign(stream->getData(), stream->getData() + size);
    stream->release();
    *data = mChunk.data();
    return static_cast<std::intptr_t>(mChunk.size());
}

std::intptr_t Layer::SetChunk(const void* data, std::intptr_t size)
{
    if (data == nullptr || size <= 0) {
        Kestova::LogError("vst2", "an empty chunk was refused\n");
        return 0;
    }
    // The stream reads the host's bytes in place.
    auto* stream = new MemoryStream(const_cast<void*>(data), static_cast<TSize>(size));
    // Component and controller are one object here, so this single call restores both and no
    // separate state call to the controller follows.
    const tresult result = mComponent->setState(stream);
    stream->release();
    if (result != kResultOk) {
        Kestova::LogError("vst2", "the plug-in refused the chunk of " + std::to_string(size) + " bytes\n");
        return 0;
    }
    return 1;
}

std::intptr_t Layer::SetProgram(std::int32_t program)
{
    if (program < 0 || program >= mProgramCount) {
        Kestova::LogError("vst2", "no program " + std::to_string(program) + "\n");
        return 0;
    }
    mCurrentProgram.store(program, std::memory_order_relaxed);
    if (mProgramParam != Vst::kNoParamId) {
        // Spreads the programs evenly over 0 to 1: with 5 programs, program 2 becomes 2 / 4 = 0.5.
        // A single program gives 0 and avoids dividing by zero.
        const double value = mProgramCount > 1 ? static_cast<double>(program) / (mProgramCount - 1) : 0.0;
        // The controller is set directly, while the processor gets the same value through its
        // queue at the start of a block.
        mController->setParamNormalized(mProgramParam, value);
        mInbox.Push(mProgramParam, value);
    }
    return 1;
}

std::intptr_t Layer::ProgramName(std::int32_t program, char* text, std::size_t size)
{
    if (text == nullptr)
        return 0;
    if (program < 0 || program >= static_cast<std::int32_t>(mProgramNames.size())) {
        // A number without a name clears the host's buffer as well as answering 0.
        CopyText(text, size, "");
        return 0;
    }
    CopyText(text, size, mProgramNames[static_cast<std::size_t>(program)]);
    return 1;
}

IPlugView* Layer::CreateView(const char* type)
{
    return mController != nullptr ? mController->createView(type) : nullptr;
}

// Keeps the layer's switch and the flag the host reads in step. Disabling does not close an open
// editor; it only makes later size and open requests answer 0.
void Layer::SetEditorEnabled(bool enabled)
{
    mEditorEnabled = enabled;
    if (enabled)
        mEffect.flags |= kFlagHasEditor;
    else
        mEffect.flags &= ~kFlagHasEditor;
}

std::intptr_t Layer::EditorRect(Rect** rect)
{
    if (rect == nullptr)
        return 0;
    *rect = nullptr;
    if (!mEditorEnabled)
        return 0;
    // Hosts may ask for the size before opening, so the view is made here and kept for EditorOpen
    // to attach.
    if (mView == nullptr)
        mView = CreateView(Vst::ViewType::kEditor);
    if (mView == nullptr)
        return 0;
    ViewRect size{};
    if (mView->getSize(&size) != kResultOk)
        return 0;
    // Height comes before width in this record. Its fields are 16-bit, so a height of 40000 is
    // given as 32767 instead of wrapping to a negative number. The host gets a pointer to this
    // member, which a later request overwrites.
    mRect = {0, 0, static_cast<std::int16_t>(std::clamp<int32>(size.getHeight(), 0, 32767)),
             static_cast<std::int16_t>(std::clamp<int32>(size.getWidth(), 0, 32767))};
    *rect = &mRect;
    return 1;
}

std::intptr_t Layer::EditorOpen(void* window)
{
    if (window == nullptr) {
        Kestova::LogError("vst2", "the editor cannot open without a parent window\n");
        return 0;
    }
    if (!mEditorEnabled)
        return 0;
    // Opening twice starts afresh: closing releases the attached view and clears mView, so a new
    // one is made below.
    if (mEditorOpen)
        EditorClose();
    if (mView == nullptr)
        mView = CreateView(Vst::ViewType::kEditor);
    if (mView == nullptr) {
        Kestova::LogError("vst2", "the plug-in made no editor\n");
        return 0;
    }
    if (mView->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue) {
        Kestova::LogError("vst2", "the plug-in's editor does not embed into X11 windows\n");
        return 0;
    }
    // The frame is set before attaching so that a resize the plug-in asks for while it attaches
    // already has somewhere to go.
    mView->setFrame(mFrame.get());
    if (mView->attached(window, kPlatformTypeX11EmbedWindowID) != kResultOk) {
        Kestova::LogError("vst2", "the plug-in's editor did not attach to the host's window\n");
        mView->setFrame(nullptr);
        mView->release();
        mView = nullptr;
        return 0;
    }
    mEditorOpen = true;
    return 1;
}

std::intptr_t Layer::EditorClose()
{
    if (mView == nullptr)
        return 0;
    // removed() is the counterpart of a successful attached(). A view made only for a size request
    // skips it but is still released below.
    if (mEditorOpen)
        mView->removed();
    mView->setFrame(nullptr);
    mView->release();
    mView = nullptr;
    mEditorOpen = false;
    return 1;
}

std::intptr_t Layer::CanDo(const char* text)
{
    if (text == nullptr)
        return 0;
    const std::string_view asked(text, strnlen(text, 256));
    if (asked == "receiveVstEvents" || asked == "receiveVstMidiEvent")
        return 1;
    return CanDoUnknown(text);
}

std::intptr_t Layer::CanDoUnknown(const char*)
{
    return 0;
}

std::string Layer::ParameterLabel(std::int32_t, const std::string& units)
{
    // With the format's 8 characters, "semitones" becomes "semitone".
    return units.substr(0, kMaxParamTextLength);
}

std::intptr_t Layer::VendorSpecific(std::int32_t index, std::intptr_t value, void* ptr, float opt)
{
    if ((index == FourCC('s', 't', 'C', 'A') || index == FourCC('s', 't', 'C', 'a')) && value == FourCC('F', 'U', 'I', 'D')) {
        // Writes all 16 bytes of the class id, so the host's buffer must hold that many. A null
        // pointer writes nothing and still answers 1.
        if (ptr != nullptr)
            std::memcpy(ptr, mClassId, sizeof mClassId);
        return 1;
    }
    if (value == FourCC('W', 'h', 'e', 'e')) {
        // The wheel distance arrives in `opt`. The request answers 1 even without a view, and
        // whether the view used the movement is not reported.
        if (mView != nullptr)
            mView->onWheel(opt);
        return 1;
    }
    return 0;
}

} // namespace Vst2
