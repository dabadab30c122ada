#pragma once

// The binary contract between the engine module (zephProcessor.so) and the plug-in module.
// The two are compiled separately and never linked together: every size and offset below is
// fixed for x86-64 (little-endian, 64-bit pointers, IEEE floats) and checked at compile time.
// GCC reuses a polymorphic base's tail padding and packs naively declared records tighter than
// the contract, so every gap is an explicit padding member.
//
// Virtual operations are declared in their table slot order; the vtable layout follows from the
// declaration order alone. No code may index a vtable by number.
//
// Plain C++ only: this header is included by both modules and by nothing else's dependencies.

#include <cstddef>
#include <cstdint>

// Interface classes keep default visibility so that run-time type checks across the module
// border (the host's version query) work with hidden symbols and RTLD_LOCAL loading.
#define KESTOVA_INTERFACE_VISIBLE __attribute__((visibility("default")))

namespace Kestova::Processor {

// Interface version 3 form of the processor information record: the first six fields.
struct ProcessorInfoV3
{
    std::int32_t mParameterNumber = 0;
    std::int32_t mOutputsNb = 0;
    std::int32_t mInputsNb = 0;
    std::int32_t mFeedbacksNb = 0;
    std::int32_t mBlockSize = 0;
    std::int32_t mVersion = 0;
};

// Interface version 4 form: adds the side-chain input count.
struct ProcessorInfoV4
{
    std::int32_t mParameterNumber = 0;
    std::int32_t mOutputsNb = 0;
    std::int32_t mInputsNb = 0;
    std::int32_t mFeedbacksNb = 0;
    std::int32_t mBlockSize = 0;
    std::int32_t mVersion = 0;
    std::int32_t mSideChainInputsNb = 0;
};

// The full (version 5) processor information record. Older versions use a prefix of it:
// 24 bytes for versions 2 and 3, 28 bytes for version 4, 32 bytes for version 5.
struct ProcessorInfo
{
    std::int32_t mParameterNumber = 0;
    std::int32_t mOutputsNb = 0;
    std::int32_t mInputsNb = 0;
    std::int32_t mFeedbacksNb = 0;
    std::int32_t mBlockSize = 0;
    std::int32_t mVersion = 0;
    std::int32_t mSideChainInputsNb = 0;
    std::uint8_t mNoOutputMidi = 0;
    std::uint8_t mPadding[3] = {};
};

inline constexpr std::size_t kProcessorInfoSizeV3 = 24;
inline constexpr std::size_t kProcessorInfoSizeV4 = 28;
inline constexpr std::size_t kProcessorInfoSizeV5 = 32;

// One parameter's description. The host clears it before each query; the engine writes the
// name and, for a data parameter, mIsValue and mDataSize.
struct ParamInfo
{
    char mName[256] = {};
    float mMin = 0.0f;
    float mMax = 1.0f;
    std::int32_t mValuesNb = 0; // 0: continuous
    std::int32_t mReserved = 0;
    std::int32_t mIsValue = 1; // 1: one float value; 0: a block of bytes
    std::uint8_t mPadding[4] = {};
    std::uint64_t mDataSize = 0;
};

// A MIDI message to the engine, and an entry of the engine's output MIDI list.
struct KestovaMIDIPacket
{
    std::uint8_t mStatus = 0; // type in the high nibble, channel in the low nibble
    std::uint8_t mData1 = 0;
    std::uint8_t mData2 = 0;
    std::uint8_t mPadding = 0;
    std::int32_t mSampleOffset = 0;
    std::uint64_t mLength = 3; // bytes of the message
};

// A parameter change (host to engine, value normalized 0..1) or an output parameter.
struct ParameterPacket
{
    std::uint32_t mIndex = 0;
    std::int32_t mSampleOffset = 0;
    float mValue = 0.0f;
};

// A data parameter's block of bytes. The bytes belong to the side that produced the message and
// stay valid until that side's next block.
struct DataMessage
{
    std::uint32_t mIndex = 0;
    std::uint8_t mPadding[4] = {};
    std::uint64_t mSize = 0;
    const void* mData = nullptr;
};

// Transport as interface versions up to 2 carried it; a version-4 engine does not read it. The
// host copies the extended transport (offset 160) here for every version.
struct LegacyTransport
{
    std::uint32_t mOffline = 0; // 1 while the host processes offline
    float mSampleRate = 0.0f;
    float mTempo = 0.0f;
    std::uint8_t mPlaying = 0;
    std::uint8_t mPadding[3] = {};
};

// One engine block's input and output, filled by the host for each ProcessV4 call.
// Channel and stream arrays belong to the host; the output MIDI list belongs to the engine.
struct KestovaProcessData
{
    LegacyTransport mLegacyTransport;
    float** mOutputs = nullptr;
    float** mInputs = nullptr;
    std::uint32_t mInputsNb = 0;
    std::uint32_t mOutputsNb = 0;
    std::int32_t mFrames = 0; // the set-up block size, a multiple of 4
    std::uint8_t mPadding0[4] = {};

    // Lists the host keeps and hands over one entry per call (PushMidiEvent, SetParameter,
    // SetParameterData); the engine does not read them here.
    std::uint32_t mMidiEventsNb = 0;
    std::uint8_t mPadding1[4] = {};
    KestovaMIDIPacket* mMidiEvents = nullptr;
    std::uint32_t mParameterChangesNb = 0;
    std::uint8_t mPadding2[4] = {};
    ParameterPacket* mParameterChanges = nullptr;
    std::uint32_t mDataMessagesNb = 0;
    std::uint8_t mPadding3[4] = {};
    DataMessage* mDataMessages = nullptr;

    // Written by the host from GetOutputParameters / GetOutputMessages.
    std::uint32_t mOutputParametersNb = 0;
    std::uint8_t mPadding4[4] = {};
    ParameterPacket* mOutputParameters = nullptr;
    std::uint32_t mOutputMessagesNb = 0;
    std::uint8_t mPadding5[4] = {};
    DataMessage* mOutputMessages = nullptr;

    // Written by ProcessV4.
    std::uint32_t mOutputMidiNb = 0;
    std::uint8_t mPadding6[4] = {};
    KestovaMIDIPacket* mOutputMidi = nullptr;

    float** mFeedbacks = nullptr;
    std::uint32_t mFeedbacksNb = 0;
    std::uint8_t mPadding7[4] = {};

    std::uint32_t mTransportState = 0; // the engine only asks whether it equals 1
    float mSampleRate = 0.0f;
    float mTempo = 0.0f; // beats per minute
    std::uint8_t mPlaying = 0;
    std::uint8_t mPadding8[3] = {};
    float mSongPosition = 0.0f; // beats at the block's first frame, 0 while not playing
    std::uint8_t mPadding9[4] = {};

    float** mSideChainInputs = nullptr;
    std::uint32_t mSideChainInputsNb = 0;
    std::uint8_t mPadding10[4] = {};
};

// The host's callback interface, handed to Init. The engine stores it and never calls it;
// the host reads it back at offset 32 of the processor object.
class KESTOVA_INTERFACE_VISIBLE IProcessorHandler
{
public:
    // type 1: warning, 2: error, anything else: notice.
    virtual void Log(const char* text, std::int32_t type) = 0;
    virtual void DumpData(const void* data, std::uint64_t size) = 0;
    virtual ~IProcessorHandler() = default;
};

// Processor interface, versions 0 to 2 part (slots 0 to 13). Holds the version-3 information
// copy and the handler pointer.
class KESTOVA_INTERFACE_VISIBLE IProcessor
{
public:
    virtual ProcessorInfo* GetInfo() = 0;
    virtual bool Process(void* legacyProcessData) = 0;
    virtual bool SetUpProcessing(const float* sampleRate) = 0;
    virtual bool Init(IProcessorHandler* handler, void* hostContext) = 0;
    virtual bool Terminate() = 0;
    virtual bool Reserved5() { return true; }
    virtual bool Reserved6() { return true; }
    virtual bool GetParameter(std::uint32_t index, float* value) = 0;
    virtual bool SetParameter(std::uint32_t index, float value) = 0;
    virtual bool GetParameterData(std::uint32_t /*index*/, void* /*buffer*/, std::uint32_t* /*size*/)
    {
        return false;
    }
    virtual bool SetParameterData(std::uint32_t /*index*/, const void* /*data*/, std::uint64_t /*size*/)
    {
        return false;
    }
    virtual bool GetParameterInfo(std::uint32_t index, ParamInfo* info) = 0;
    virtual bool GetParameterInfoByIndex(std::uint32_t index, std::int32_t* identifier, ParamInfo* info)
    {
        if (!GetParameterInfo(index, info))
            return false;
        *identifier = static_cast<std::int32_t>(index);
        return true;
    }
    virtual ~IProcessor() = default;

    ProcessorInfoV3 mInfoV3;
    IProcessorHandler* mHandler = nullptr;
};

// Slots 14 to 26.
class KESTOVA_INTERFACE_VISIBLE IProcessor_V2 : public IProcessor
{
public:
    virtual std::int32_t GetInterfaceVersion() = 0;
    virtual std::int32_t GetParameterCount() = 0;
    virtual bool Reserved16() = 0;
    virtual bool PushMidiEvent(const KestovaMIDIPacket* packet) = 0;
    virtual bool Reserved18() = 0;
    virtual bool Reserved19() = 0;
    virtual bool Reserved20() = 0;
    virtual bool BeginProcessBlock() = 0;
    virtual bool EndParameterChanges() = 0;
    virtual bool GetOutputParameters(ParameterPacket** list, std::int32_t* count) = 0;
    virtual bool GetOutputMessages(DataMessage** list, std::int32_t* count) = 0;
    virtual bool GetOutputMidiEvents(KestovaMIDIPacket** list, std::int32_t* count) = 0;
    virtual std::int32_t GetBlockSizeForSampleRate(float sampleRate) = 0;
};

// Slot 27.
class KESTOVA_INTERFACE_VISIBLE IProcessor_V3 : public IProcessor_V2
{
public:
    virtual bool ProcessV3(void* processData) = 0;
};

// Slots 28 and 29; holds the version-4 information copy.
class KESTOVA_INTERFACE_VISIBLE IProcessor_V4 : public IProcessor_V3
{
public:
    virtual bool ProcessV4(KestovaProcessData* processData) = 0;
    virtual std::int32_t GetLatency() = 0;

    ProcessorInfoV4 mInfoV4;
    // Keeps the version-5 copy at offset 72: without it GCC places it in this tail padding.
    std::uint8_t mPaddingV4[4] = {};
};

// Slot 30; holds the version-5 information copy, which GetInfo returns.
class KESTOVA_INTERFACE_VISIBLE IProcessor_V5 : public IProcessor_V4
{
public:
    virtual std::int32_t GetAdditionalLatency() = 0;

    ProcessorInfo mInfoV5;
};

// Slots 31 to 33, an extension a host finds by type (the information records keep version 5):
// memory that the engine's processing asks for. PrepareMemory runs at any time between Init and
// Terminate except inside a block: on another thread than the one processing the engine (also
// while a block runs there), or on that thread between its blocks (the engine orders calls of it
// from two threads, and against SetUpProcessing). It makes what a newly selected part of the
// patch needs (an effect's delay memory) and releases what the engine gave up, so that
// processing never allocates; a host calls it after applying a patch, before the engine
// processes again, and whenever IsMemoryWanted says so while it plays. Answers how many pieces
// it handed over. IsMemoryWanted runs on the processing thread, between or before blocks: true
// when PrepareMemory has something to do; it never allocates, locks or blocks.
// PrepareForParameter runs where PrepareMemory does, before the host hands the
// processing thread a write of `value` (normalized) to parameter `index` for a coming block: the
// engine makes now what that value will need, so that it is heard from that block on. Answers
// how many pieces it handed over (0 for a value that needs nothing).
class KESTOVA_INTERFACE_VISIBLE IProcessor_V6 : public IProcessor_V5
{
public:
    virtual std::int32_t PrepareMemory() = 0;
    virtual bool IsMemoryWanted() = 0;
    virtual std::int32_t PrepareForParameter(std::uint32_t index, float value) = 0;
};

// The factory that the engine module's one export returns; the caller owns it.
class KESTOVA_INTERFACE_VISIBLE IProcessorFactory
{
public:
    virtual std::int32_t GetInterfaceVersion() = 0;
    virtual IProcessor* CreateProcessor() = 0;
    virtual ~IProcessorFactory() = default;

    char mVersionText[256] = {};
    char mVendorText[256] = {};
    char mProductName[256] = {};
};

// Offset of the engine's own state in a processor object.
inline constexpr std::size_t kProcessorHeadSize = 104;

// ---- Layout checks -------------------------------------------------------------------------

static_assert(sizeof(void*) == 8 && sizeof(float) == 4 && sizeof(bool) == 1,
              "the engine interface is defined for x86-64");

static_assert(sizeof(ProcessorInfoV3) == kProcessorInfoSizeV3);
static_assert(sizeof(ProcessorInfoV4) == kProcessorInfoSizeV4);
static_assert(sizeof(ProcessorInfo) == kProcessorInfoSizeV5);
static_assert(offsetof(ProcessorInfo, mParameterNumber) == 0);
static_assert(offsetof(ProcessorInfo, mOutputsNb) == 4);
static_assert(offsetof(ProcessorInfo, mInputsNb) == 8);
static_assert(offsetof(ProcessorInfo, mFeedbacksNb) == 12);
static_assert(offsetof(ProcessorInfo, mBlockSize) == 16);
static_assert(offsetof(ProcessorInfo, mVersion) == 20);
static_assert(offsetof(ProcessorInfo, mSideChainInputsNb) == 24);
static_assert(offsetof(ProcessorInfo, mNoOutputMidi) == 28);
static_assert(offsetof(ProcessorInfoV4, mSideChainInputsNb) == offsetof(ProcessorInfo, mSideChainInputsNb));
static_assert(offsetof(ProcessorInfoV3, mVersion) == offsetof(ProcessorInfo, mVersion));

static_assert(sizeof(ParamInfo) == 288);
static_assert(offsetof(ParamInfo, mName) == 0);
static_assert(offsetof(ParamInfo, mMin) == 256);
static_assert(offsetof(ParamInfo, mMax) == 260);
static_assert(offsetof(ParamInfo, mValuesNb) == 264);
static_assert(offsetof(ParamInfo, mReserved) == 268);
static_assert(offsetof(ParamInfo, mIsValue) == 272);
static_assert(offsetof(ParamInfo, mDataSize) == 280);

static_assert(sizeof(KestovaMIDIPacket) == 16);
static_assert(offsetof(KestovaMIDIPacket, mStatus) == 0);
static_assert(offsetof(KestovaMIDIPacket, mData1) == 1);
static_assert(offsetof(KestovaMIDIPacket, mData2) == 2);
static_assert(offsetof(KestovaMIDIPacket, mSampleOffset) == 4);
static_assert(offsetof(KestovaMIDIPacket, mLength) == 8);

static_assert(sizeof(ParameterPacket) == 12);
static_assert(offsetof(ParameterPacket, mIndex) == 0);
static_assert(offsetof(ParameterPacket, mSampleOffset) == 4);
static_assert(offsetof(ParameterPacket, mValue) == 8);

static_assert(sizeof(DataMessage) == 24);
static_assert(offsetof(DataMessage, mIndex) == 0);
static_assert(offsetof(DataMessage, mSize) == 8);
static_assert(offsetof(DataMessage, mData) == 16);

static_assert(sizeof(LegacyTransport) == 16);
static_assert(offsetof(LegacyTransport, mOffline) == 0);
static_assert(offsetof(LegacyTransport, mSampleRate) == 4);
static_assert(offsetof(LegacyTransport, mTempo) == 8);
static_assert(offsetof(LegacyTransport, mPlaying) == 12);

static_assert(sizeof(KestovaProcessData) == 200);
static_assert(offsetof(KestovaProcessData, mLegacyTransport) == 0);
static_assert(offsetof(KestovaProcessData, mOutputs) == 16);
static_assert(offsetof(KestovaProcessData, mInputs) == 24);
static_assert(offsetof(KestovaProcessData, mInputsNb) == 32);
static_assert(offsetof(KestovaProcessData, mOutputsNb) == 36);
static_assert(offsetof(KestovaProcessData, mFrames) == 40);
static_assert(offsetof(KestovaProcessData, mMidiEventsNb) == 48);
static_assert(offsetof(KestovaProcessData, mMidiEvents) == 56);
static_assert(offsetof(KestovaProcessData, mParameterChangesNb) == 64);
static_assert(offsetof(KestovaProcessData, mParameterChanges) == 72);
static_assert(offsetof(KestovaProcessData, mDataMessagesNb) == 80);
static_assert(offsetof(KestovaProcessData, mDataMessages) == 88);
static_assert(offsetof(KestovaProcessData, mOutputParametersNb) == 96);
static_assert(offsetof(KestovaProcessData, mOutputParameters) == 104);
static_assert(offsetof(KestovaProcessData, mOutputMessagesNb) == 112);
static_assert(offsetof(KestovaProcessData, mOutputMessages) == 120);
static_assert(offsetof(KestovaProcessData, mOutputMidiNb) == 128);
static_assert(offsetof(KestovaProcessData, mOutputMidi) == 136);
static_assert(offsetof(KestovaProcessData, mFeedbacks) == 144);
static_assert(offsetof(KestovaProcessData, mFeedbacksNb) == 152);
static_assert(offsetof(KestovaProcessData, mTransportState) == 160);
static_assert(offsetof(KestovaProcessData, mSampleRate) == 164);
static_assert(offsetof(KestovaProcessData, mTempo) == 168);
static_assert(offsetof(KestovaProcessData, mPlaying) == 172);
static_assert(offsetof(KestovaProcessData, mSongPosition) == 176);
static_assert(offsetof(KestovaProcessData, mSideChainInputs) == 184);
static_assert(offsetof(KestovaProcessData, mSideChainInputsNb) == 192);

// offsetof on polymorphic classes is conditionally supported; GCC and Clang give the real
// layout offset, which is exactly what the contract is about.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(IProcessorHandler) == 8);
static_assert(offsetof(IProcessor, mInfoV3) == 8);
static_assert(offsetof(IProcessor, mHandler) == 32);
static_assert(sizeof(IProcessor) == 40);
static_assert(offsetof(IProcessor_V5, mInfoV3) == 8);
static_assert(offsetof(IProcessor_V5, mHandler) == 32);
static_assert(offsetof(IProcessor_V5, mInfoV4) == 40);
static_assert(offsetof(IProcessor_V5, mInfoV5) == 72);
static_assert(sizeof(IProcessor_V5) == kProcessorHeadSize);
static_assert(sizeof(IProcessor_V6) == kProcessorHeadSize);
static_assert(offsetof(IProcessorFactory, mVersionText) == 8);
static_assert(offsetof(IProcessorFactory, mVendorText) == 264);
static_assert(offsetof(IProcessorFactory, mProductName) == 520);
static_assert(sizeof(IProcessorFactory) == 776);
#pragma GCC diagnostic pop

} // namespace Kestova::Processor
