#include "hostbridge/src/vst2/CFakeHostVST2.h"

#include "hostbridge/src/BridgeLog.h"
#include "hostbridge/src/HostBridgeConstants.h"
#include "hostbridge/src/HostBridge_Parameters.h"
#include "hostbridge/src/vst3/Vst3Module.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace Kestova::HostBridge {

using namespace Vst2;

namespace {

constexpr const char* kHostName = "Kestova Host Bridge";
constexpr const char* kEntryPoints[] = {"VSTPluginMain", "main", "main_macho"};
// The chunk the bridge reports is the plug-in's bytes and this many more.
constexpr std::uint32_t kChunkExtra = 60;
// Process runs host blocks longer than this as several calls of the effect.
constexpr std::int32_t kScratchFrames = 1024;
// More events than this in one list from the effect is taken as a broken list.
constexpr std::int32_t kMaxEffectEvents = 4096;

std::string TextOf(const char* buffer, std::size_t size)
{
    return std::string(buffer, strnlen(buffer, size));
}

// Bytes of a MIDI message by its status byte (system exclusive and unknown statuses: 1).
std::uint32_t MessageLength(unsigned char status)
{
    switch (status & 0xF0) {
    case 0xC0:
    case 0xD0:
        return 2;
    case 0x80:
    case 0x90:
    case 0xA0:
    case 0xB0:
    case 0xE0:
        return 3;
    default:
        break;
    }
    if (status == 0xF2)
        return 3;
    if (status == 0xF1 || status == 0xF3)
        return 2;
    return 1;
}

const char* CanDoText(std::intptr_t answer)
{
    switch (answer) {
    case 1:
        return "yes";
    case -1:
        return "definitely not!";
    case 0:
        return "don't know";
    default:
        return "?????";
    }
}

} // namespace

CFakeHostVST2::CFakeHostVST2(HostBridge_Parameters* parameters, const std::string& path) : IFakeHost(parameters)
{
    CLog::LogMessage("bundle", LOG_INFO, "HOST> Load library...");
    // A bundle directory holds the module; a plain file is the module itself.
    const std::string file = ResolveVst3ModuleFile(path);
    EntryFunction entry = nullptr;
    if (!file.empty() && mModule.Open(file)) {
        CLog::LogMessage("process", LOG_NOTICE, "Loaded.");
        for (const char* name : kEntryPoints) {
            entry = mModule.SymbolAs<EntryFunction>(name);
            if (entry != nullptr)
                break;
        }
    } else {
        CLog::LogMessage("process", LOG_NOTICE, "Library not found - Path = ", path,
                         mModule.LastError().empty() ? std::string() : " (" + mModule.LastError() + ")");
    }
    if (entry == nullptr) {
        CLog::LogMessage("bundle", LOG_ERROR, "VST Plugin main entry not found (", path, ")");
        return;
    }
    CLog::LogMessage("bundle", LOG_DEBUG, "HOST> Create effect in progress...");
    Effect* effect = entry(&CFakeHostVST2::HostCallback);
    if (effect != nullptr && effect->magic != kEffectMagic) {
        CLog::LogMessage("bundle", LOG_ERROR, "The entry point of ", path, " gave a record that is no VST 2 effect");
        effect = nullptr;
    }
    if (effect == nullptr) {
        CLog::LogMessage("bundle", LOG_ERROR, "Failed to create effect instance (", path, ")");
        return;
    }
    CLog::LogMessage("bundle", LOG_NOTICE, "Audio Effect ok");
    mEffect = effect;
}

CFakeHostVST2::~CFakeHostVST2()
{
    CLog::LogMessage("bundle", LOG_INFO, "HOST> Unload library...");
    // An effect that was made but never opened and closed (the bridge refused it) is closed
    // here: closing is what frees it.
    if (mEffect != nullptr) {
        mEffect->user = nullptr;
        Dispatch(kOpClose);
    }
    mEffect = nullptr;
    delete mMidiEvent;
    mMidiEvent = nullptr;
    mModule.Close();
}

std::intptr_t CFakeHostVST2::Dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr, float opt)
{
    if (mEffect == nullptr || mEffect->dispatcher == nullptr)
        return 0;
    return mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt);
}

void CFakeHostVST2::Init()
{
    if (mEffect == nullptr)
        return;
    CLog::LogMessage("bundle", LOG_DEBUG, "HOST> Create effect done");
    mEffect->user = this;
    Dispatch(kOpOpen);
    Dispatch(kOpMainsChanged, 0, 1);
    if (CLog::GetInstance()->IsEnabled("bundle", LOG_DEBUG))
        DiagnosticSequence();
    Dispatch(kOpSetProgram, 0, 0);
    mMidiEvent = new MidiEvent{};
    mEvents = {};
    mEvents.numEvents = 1;
    mEvents.events[0] = reinterpret_cast<Event*>(mMidiEvent);
    mSilence.assign(kScratchFrames, 0.0f);
    mSink.assign(kScratchFrames, 0.0f);
    mInputs.assign(static_cast<std::size_t>(std::max(mEffect->numInputs, 0)), nullptr);
    mOutputs.assign(static_cast<std::size_t>(std::max(mEffect->numOutputs, 0)), nullptr);
}

void CFakeHostVST2::DiagnosticSequence()
{
    const auto line = [](const auto&... parts) { CLog::LogMessage("init", LOG_DEBUG, parts...); };
    line("*** This is a 64 Bit Build! ***");
    line("VstIntPtr = ", sizeof(std::intptr_t), " Bytes, VstInt32 = ", sizeof(std::int32_t), " Bytes, Pointer = ",
         sizeof(void*), " Bytes, AEffect = ", sizeof(Effect), " Bytes");
    line("HOST> Init check sequence...");
    line("HOST> Gathering properties...");
    char text[256] = {};
    Dispatch(kOpGetEffectName, 0, 0, text);
    line("Name = ", TextOf(text, sizeof text));
    std::memset(text, 0, sizeof text);
    Dispatch(kOpGetVendorString, 0, 0, text);
    line("Vendor = ", TextOf(text, sizeof text));
    std::memset(text, 0, sizeof text);
    Dispatch(kOpGetProductString, 0, 0, text);
    line("Product = ", TextOf(text, sizeof text));
    line("numPrograms = ", mEffect->numPrograms);
    line("numParams = ", mEffect->numParams);
    line("numInputs = ", mEffect->numInputs);
    line("numOutputs = ", mEffect->numOutputs);
    for (std::int32_t i = 0; i < mEffect->numPrograms; ++i) {
        std::memset(text, 0, sizeof text);
        Dispatch(kOpGetProgramNameIndexed, i, -1, text);
        line("Program ", i, ": ", TextOf(text, sizeof text));
    }
    line("Iterate Program OK");
    for (std::int32_t i = 0; i < mEffect->numParams; ++i) {
        char name[256] = {};
        char label[256] = {};
        char display[256] = {};
        Dispatch(kOpGetParamName, i, 0, name);
        Dispatch(kOpGetParamLabel, i, 0, label);
        Dispatch(kOpGetParamDisplay, i, 0, display);
        const float value = mEffect->getParameter != nullptr ? mEffect->getParameter(mEffect, i) : 0.0f;
        line("Param ", i, ": ", TextOf(name, sizeof name), "[", TextOf(label, sizeof label), ",",
             TextOf(display, sizeof display), "] normalized = ", value);
    }
    line("Iterate parameters OK");
    for (const char* what : {"receiveVstEvents", "receiveVstMidiEvent", "midiProgramNames"}) {
        char query[64] = {};
        std::snprintf(query, sizeof query, "%s", what);
        line("Can do ", what, "... ", CanDoText(Dispatch(kOpCanDo, 0, 0, query)));
    }
    line("Can-Do OK");
    line("HOST> Resume effect...");
    Dispatch(kOpMainsChanged, 0, 1);
    constexpr std::int32_t kFrames = 512;
    std::vector<std::vector<float>> inputs(static_cast<std::size_t>(std::max(mEffect->numInputs, 0)),
                                           std::vector<float>(kFrames, 0.0f));
    std::vector<std::vector<float>> outputs(static_cast<std::size_t>(std::max(mEffect->numOutputs, 0)),
                                            std::vector<float>(kFrames, 0.0f));
    std::vector<float*> in;
    std::vector<float*> out;
    for (auto& channel : inputs)
        in.push_back(channel.data());
    for (auto& channel : outputs)
        out.push_back(channel.data());
    for (int i = 0; i < 5 && mEffect->processReplacing != nullptr; ++i) {
        line("HOST> Process Replacing...");
        mEffect->processReplacing(mEffect, in.data(), out.data(), kFrames);
    }
    line("HOST> Suspend effect...");
    Dispatch(kOpMainsChanged, 0, 0);
    line("HOST> Done...");
}

void CFakeHostVST2::Setup()
{
    if (mEffect == nullptr)
        return;
    float rate = 0.0f;
    AAX_IController* controller = mParameters != nullptr ? mParameters->Controller() : nullptr;
    if (controller == nullptr || controller->GetSampleRate(&rate) != AAX_SUCCESS || !(rate > 0.0f) || !std::isfinite(rate)) {
        rate = 44100.0f;
        CLog::LogMessage("warning", LOG_NOTICE, BRIDGE_LOCATION("CFakeHostVST2::Setup", " Setup hard-coded to 44100"));
    }
    mTimeInfo.sampleRate = rate;
    Dispatch(kOpMainsChanged, 0, 0);
    Dispatch(kOpSetSampleRate, 0, 0, nullptr, rate);
    Dispatch(kOpMainsChanged, 0, 1);
}

void CFakeHostVST2::Quit()
{
    if (mEffect == nullptr)
        return;
    delete mMidiEvent;
    mMidiEvent = nullptr;
    mEvents.events[0] = nullptr;
    CLog::LogMessage("fakehost", LOG_INFO, BRIDGE_LOCATION("CFakeHostVST2::Quit", ""));
    Dispatch(kOpMainsChanged, 0, 0);
    Dispatch(kOpClose);
    // Closing frees the effect: nothing may reach it afterwards.
    mEffect = nullptr;
    mContext.store(nullptr);
}

std::string CFakeHostVST2::GetVendor()
{
    char text[256] = {};
    Dispatch(kOpGetVendorString, 0, 0, text);
    return TextOf(text, sizeof text);
}

std::string CFakeHostVST2::VersionText(std::int32_t version)
{
    const auto v = static_cast<std::uint32_t>(version);
    if (v == 0)
        return {};
    int highest = 3;
    while (highest > 0 && ((v >> (8 * highest)) & 0xFF) == 0)
        --highest;
    std::string text = "V";
    for (int b = highest; b >= 0; --b) {
        text += std::to_string((v >> (8 * b)) & 0xFF);
        if (b > 0)
            text += ".";
    }
    return text;
}

std::string CFakeHostVST2::GetVersion()
{
    if (mEffect == nullptr)
        return {};
    const auto v = static_cast<std::int32_t>(Dispatch(kOpGetVendorVersion));
    CLog::LogMessage("fakehost", LOG_DEBUG, "Vendor version = _", v, "_");
    return VersionText(v);
}

std::int32_t CFakeHostVST2::GetUniqueID()
{
    return mEffect != nullptr ? mEffect->uniqueId : -1;
}

std::int32_t CFakeHostVST2::GetParameterCount()
{
    return mEffect != nullptr ? mEffect->numParams : -1;
}

bool CFakeHostVST2::GetParameterInfo(std::int32_t index, std::string& name, float& value, bool& automatable)
{
    const std::int32_t count = GetParameterCount();
    const bool valid = 0 <= index && index < count;
    AssertCheck(valid, "0<=inID && inID<GetParameterCount()", __FILE__, __LINE__, "fakehost",
                "Bad access to parameters info\n[LOG] ## inID = " + std::to_string(index)
                    + "\n[LOG] ## GetParameterCount() = " + std::to_string(count));
    if (!valid)
        return false;
    char text[256] = {};
    Dispatch(kOpGetParamName, index, 0, text);
    name = TextOf(text, sizeof text);
    value = mEffect->getParameter != nullptr ? mEffect->getParameter(mEffect, index) : 0.0f;
    automatable = true;
    return true;
}

void CFakeHostVST2::FillTimeInfo(HostBridge_AlgorithmContext& context)
{
    mTimeInfo.flags = kTimePpqValid | kTimeTempoValid | kTimeSignatureValid;
    if (context.mSampleRateP != nullptr && *context.mSampleRateP > 0.0f)
        mTimeInfo.sampleRate = *context.mSampleRateP;
    HostBridge_Transport transport;
    if (!ReadHostTransport(context, transport))
        return;
    mTimeInfo.samplePos = static_cast<double>(transport.sample);
    mTimeInfo.tempo = transport.tempo;
    mTimeInfo.timeSigNumerator = transport.numerator;
    mTimeInfo.timeSigDenominator = transport.denominator;
    mTimeInfo.ppqPos = transport.QuarterNotes();
    if (transport.playing)
        mTimeInfo.flags |= kTimeTransportPlaying;
}

void CFakeHostVST2::Process(HostBridge_AlgorithmContext& context)
{
    if (mEffect == nullptr || mMidiEvent == nullptr || context.mBufferLengthP == nullptr)
        return;
    mContext.store(&context);
    FillTimeInfo(context);
    const std::int32_t total = std::max(*context.mBufferLengthP, 0);
    const int inputCount = mParameters != nullptr ? mParameters->InputChannelCount() : 0;
    const int outputCount = mParameters != nullptr ? mParameters->OutputChannelCount() : 0;
    const AAX_CMidiStream* stream = context.mMIDINodeInP != nullptr ? context.mMIDINodeInP->GetNodeBuffer() : nullptr;
    std::uint32_t nextPacket = 0;
    const double firstSample = mTimeInfo.samplePos;
    for (std::int32_t start = 0; start < total; start += kScratchFrames) {
        const std::int32_t frames = std::min(total - start, kScratchFrames);
        const bool last = start + frames >= total;
        mTimeInfo.samplePos = firstSample + start;
        // The packets of this sub-block (the last one takes any that lie past the block).
        for (; stream != nullptr && stream->mBuffer != nullptr && nextPacket < stream->mBufferSize; ++nextPacket) {
            const AAX_CMidiPacket& packet = stream->mBuffer[nextPacket];
            if (!last && packet.mTimestamp >= static_cast<std::uint32_t>(start + frames))
                break;
            *mMidiEvent = {};
            mMidiEvent->type = kEventMidi;
            mMidiEvent->byteSize = static_cast<std::int32_t>(packet.mLength);
            mMidiEvent->deltaFrames =
                std::clamp(static_cast<std::int32_t>(std::min<std::uint32_t>(packet.mTimestamp, 0x7FFFFFFF)) - start, 0,
                           frames - 1);
            mMidiEvent->flags = packet.mIsImmediate ? kMidiEventRealtime : 0;
            std::memcpy(mMidiEvent->midiData, packet.mData, sizeof mMidiEvent->midiData);
            mEvents.numEvents = 1;
            mEvents.events[0] = reinterpret_cast<Event*>(mMidiEvent);
            Dispatch(kOpProcessEvents, 0, 0, &mEvents);
        }
        if (mEffect->processReplacing == nullptr)
            continue;
        // Channels the host does not give read silence; the effect's surplus outputs go to a sink.
        for (std::size_t c = 0; c < mInputs.size(); ++c)
            mInputs[c] = static_cast<int>(c) < inputCount && context.mInputPP != nullptr && context.mInputPP[c] != nullptr
                             ? context.mInputPP[c] + start
                             : mSilence.data();
        for (std::size_t c = 0; c < mOutputs.size(); ++c)
            mOutputs[c] = static_cast<int>(c) < outputCount && context.mOutputPP != nullptr && context.mOutputPP[c] != nullptr
                              ? context.mOutputPP[c] + start
                              : mSink.data();
        mEffect->processReplacing(mEffect, mInputs.data(), mOutputs.data(), frames);
    }
}

void CFakeHostVST2::AddInputChangeForProcessing(std::int32_t index, double value)
{
    CLog::LogMessage("process", LOG_DEBUG, "VST2> AddInputChangeForProcessing... ", index, value);
    if (mEffect == nullptr || mEffect->setParameter == nullptr)
        return;
    if (index < 0 || index >= mEffect->numParams || !std::isfinite(value)) {
        CLog::LogMessage("parameters", LOG_ERROR, "AddInputChangeForProcessing: no plug-in parameter at index ", index);
        return;
    }
    mEffect->setParameter(mEffect, index, static_cast<float>(value));
}

const Rect* CFakeHostVST2::EditorRect(const char* caller)
{
    Rect* rect = nullptr;
    Dispatch(kOpEditGetRect, 0, 0, &rect);
    AssertCheck(rect != nullptr, "eRect != 0", __FILE__, __LINE__, "gui",
                std::string(caller) + ": the plug-in gives no editor rectangle");
    return rect;
}

void CFakeHostVST2::CreateGUI(AAX_IViewContainer* container)
{
    mSyncViewSize = true;
    mViewContainer = container;
    if (mEffect == nullptr || container == nullptr)
        return;
    Rect* rect = nullptr;
    Dispatch(kOpEditGetRect, 0, 0, &rect);
    char query[64] = "hasCockosViewAsConfig";
    Dispatch(kOpCanDo, 0, 0, query);
    Dispatch(kOpEditOpen, 0, 0, container->GetPtr());
}

void CFakeHostVST2::CloseEditor()
{
    if (mEffect != nullptr) {
        CLog::LogMessage("gui", LOG_INFO, LocationLine(__FILE__, __LINE__, "CFakeHostVST2::CloseEditor", "HOST> Close editor..."));
        Dispatch(kOpEditClose);
    }
    mViewContainer = nullptr;
    mSyncViewSize = false;
}

void CFakeHostVST2::GetViewSize(float& width, float& height)
{
    if (mEffect == nullptr)
        return;
    CLog::LogMessage("gui", LOG_INFO, "Ask Get View Size...");
    const Rect* rect = EditorRect("CFakeHostVST2::GetViewSize");
    if (rect == nullptr)
        return;
    height = static_cast<float>(rect->bottom - rect->top);
    width = static_cast<float>(rect->right - rect->left);
    CLog::LogMessage("gui", LOG_INFO, "VST2 Get View Size Width = ", width, " - Height = ", height);
    CLog::LogMessage("gui", LOG_DEBUG, "eRect->bottom = ", rect->bottom, " eRect->top = ", rect->top,
                     " eRect->right = ", rect->right, " eRect->left = ", rect->left);
}

void CFakeHostVST2::TimerWakeup()
{
    if (mEffect == nullptr)
        return;
    Dispatch(kOpEditIdle);
    if (!mSyncViewSize || mViewContainer == nullptr)
        return;
    // Tried once per opening: an effect without a rectangle is not asked again every tick.
    mSyncViewSize = false;
    const Rect* rect = EditorRect("CFakeHostVST2::TimerWakeup");
    if (rect == nullptr)
        return;
    const int width = rect->right - rect->left;
    const int height = rect->bottom - rect->top;
    CLog::LogMessage("gui", LOG_INFO, "VST2 - TimerWakeup set view size to ", width, "x", height);
    AAX_Point size;
    size.vert = static_cast<float>(height);
    size.horz = static_cast<float>(width);
    mViewContainer->SetViewSize(size);
}

bool CFakeHostVST2::GetState(std::uint32_t& size, void* buffer, std::uint32_t capacity)
{
    size = 0;
    if (mEffect == nullptr)
        return true;
    void* chunk = nullptr;
    const std::intptr_t n = Dispatch(kOpGetChunk, 0, 0, &chunk);
    if (n < 0 || n > std::numeric_limits<std::int32_t>::max() - static_cast<std::intptr_t>(kChunkExtra)
        || (n > 0 && chunk == nullptr)) {
        CLog::LogMessage("fakehost", LOG_ERROR, "GetState: the plug-in gave a chunk of ", n, " bytes at ", chunk);
        return false;
    }
    size = static_cast<std::uint32_t>(n) + kChunkExtra;
    if (buffer == nullptr)
        return true;
    if (capacity < size) {
        CLog::LogMessage("fakehost", LOG_ERROR, "GetState: the state needs ", size, " bytes, the chunk holds ", capacity);
        return false;
    }
    if (n > 0)
        std::memcpy(buffer, chunk, static_cast<std::size_t>(n));
    // The bytes after the plug-in's are reserved: written as zeros, never read.
    std::memset(static_cast<unsigned char*>(buffer) + n, 0, kChunkExtra);
    return true;
}

bool CFakeHostVST2::SetState(std::uint32_t size, const void* data)
{
    if (mEffect == nullptr)
        return true;
    if (data == nullptr || size < kChunkExtra) {
        CLog::LogMessage("fakehost", LOG_ERROR, "SetState: a plug-in chunk of ", size, " bytes is shorter than its ",
                         kChunkExtra, " reserved bytes");
        return false;
    }
    Dispatch(kOpSetChunk, 0, static_cast<std::intptr_t>(size - kChunkExtra), const_cast<void*>(data));
    return true;
}

std::intptr_t CFakeHostVST2::HostCallback(Effect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                          void* ptr, float opt)
{
    switch (opcode) {
    case kHostVersion:
        return kFormatVersion;
    case kHostIdle:
        return 1;
    case kHostGetVendorString:
    case kHostGetProductString:
        if (ptr != nullptr)
            std::snprintf(static_cast<char*>(ptr), kMaxNameLength, "%s", kHostName);
        return 1;
    default:
        break;
    }
    if (effect == nullptr || effect->user == nullptr)
        return 0;
    try {
        return static_cast<CFakeHostVST2*>(effect->user)->InstanceCallback(opcode, index, value, ptr, opt);
    } catch (...) {
        // An exception must not unwind into the plug-in.
        return 0;
    }
}

std::intptr_t CFakeHostVST2::InstanceCallback(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                                              float opt)
{
    switch (opcode) {
    case kHostAutomate: {
        CLog::LogMessage("fakehost", LOG_DEBUG, "Plugin asked us to automate parameter ", index, opt);
        if (mParameters == nullptr || index < 0 || index >= GetParameterCount() || !std::isfinite(opt))
            return 0;
        mParameters->SetParameterNormalizedValue(std::to_string(index).c_str(), std::clamp(opt, 0.0f, 1.0f));
        return 0;
    }
    case kHostGetTime:
        return reinterpret_cast<std::intptr_t>(&mTimeInfo);
    case kHostProcessEvents: {
        HostBridge_AlgorithmContext* context = mContext.load();
        const auto* list = static_cast<const Events*>(ptr);
        if (context == nullptr || list == nullptr || context->mMIDINodeOutP == nullptr)
            return 0;
        const std::int32_t count = std::clamp(list->numEvents, 0, kMaxEffectEvents);
        for (std::int32_t i = 0; i < count; ++i) {
            const Event* event = list->events[i];
            if (event == nullptr || event->type != kEventMidi || event->byteSize <= 0)
                continue;
            const auto* midi = reinterpret_cast<const MidiEvent*>(event);
            AAX_CMidiPacket packet;
            packet.mTimestamp = static_cast<std::uint32_t>(std::max(midi->deltaFrames, 0));
            // The packet carries the message only: a record's byte size counts its other fields too.
            const auto status = static_cast<unsigned char>(midi->midiData[0]);
            packet.mLength = std::min({static_cast<std::uint32_t>(event->byteSize), MessageLength(status), 4u});
            std::memcpy(packet.mData, midi->midiData, packet.mLength);
            context->mMIDINodeOutP->PostMIDIPacket(&packet);
        }
        return 0;
    }
    case kHostSizeWindow:
        CLog::LogMessage("fakehost", LOG_INFO, "VST2 - staticHostCallback - audioMasterSizeWindow \n[LOG] ## index = ", index,
                         "\n[LOG] ## value = ", value);
        if (mViewContainer != nullptr && index > 0 && value > 0) {
            AAX_Point size;
            size.vert = static_cast<float>(value);
            size.horz = static_cast<float>(index);
            mViewContainer->SetViewSize(size);
        }
        return 1;
    case kHostGetSampleRate:
        CLog::LogMessage("fakehost", LOG_WARNING, "VST2 - audioMasterGetSampleRate ");
        return static_cast<std::intptr_t>(mTimeInfo.sampleRate);
    default:
        CLog::LogMessage("fakehost", LOG_DEBUG, "VST2 - staticHostCallback - .. opcode = ", opcode);
        return 0;
    }
}

} // namespace Kestova::HostBridge
