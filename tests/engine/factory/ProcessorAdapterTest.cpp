// The processor adapter against a stand-in synthesizer: interface records, parameter and data
// calls, tooltips, the MIDI queue, block processing and its refusals, the floating-point guard.

#include "StandInSynthesizer.h"

#include "../support/CountingAllocator.h"
#include "../support/CountingAllocatorHooks.inl"

#include "engine/factory/DsplibProcessor.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace Kestova::Processor;
using ZephTest::StandInSynthesizer;
using Adapter = DsplibProcessor<StandInSynthesizer>;

constexpr std::uint32_t kSynthCount = StandInSynthesizer::kParameterCount;
constexpr std::uint32_t kAdapterToolTipUpdate = kSynthCount; // 3194 with the product synthesizer
constexpr std::uint32_t kAdapterToolTipText = kSynthCount + 1; // 3195
constexpr std::uint32_t kLevelLeft = kSynthCount + 2; // 3196
constexpr std::uint32_t kLevelRight = kSynthCount + 3; // 3197
constexpr std::uint32_t kVelocityCurve = kSynthCount + 4; // 3198, a data block the stand-in has no table for
constexpr std::uint32_t kCount = kSynthCount + 5; // 3199
// A filler that none of the expected results equals: rendered samples are 0, 0.25 or -0.5 at
// normal scale. A 7 still in place after a call therefore shows that the call wrote nothing there.
constexpr float kSentinel = 7.0f;

// Discards what it is given. The tests need it only as a real object whose address Init can store.
struct NullHandler final : IProcessorHandler
{
    void Log(const char*, std::int32_t) override {}
    void DumpData(const void*, std::uint64_t) override {}
};

// Two host channel buffers of a fixed capacity, filled with a sentinel, and a process record
// pointing at them, as the engine host builds them per engine block.
struct HostBlock
{
    // Each channel gets kCapacity samples whatever the frame count, so a write past mFrames lands
    // in owned memory and shows as a lost sentinel. Negative frame counts can be passed for the
    // same reason. Three channels always exist, and outputs only sets how many the record
    // announces.
    explicit HostBlock(std::int32_t frames, std::uint32_t outputs = 2)
    {
        for (auto& channel : storage)
            channel.assign(kCapacity, kSentinel);
        for (std::size_t c = 0; c < pointers.size(); ++c)
            pointers[c] = storage[c].data();
        // The record points into this object's own array, so a HostBlock has to stay where it was
        // built: a copy's record would still lead to the source's channels.
        data.mOutputs = pointers.data();
        data.mOutputsNb = outputs;
        data.mFrames = frames;
        data.mOutputMidiNb = 99; // the host's own value, to see whether the engine wrote it
    }

    // Samples of channel c in [from, to) that still hold the sentinel.
    int SentinelsIn(std::size_t c, std::int32_t from, std::int32_t to) const
    {
        // A result of 0 means the whole range was overwritten, and to - from means it was left
        // alone. An empty or reversed range gives 0. There is no bounds check, so the range must
        // lie within kCapacity.
        int n = 0;
        for (std::int32_t i = from; i < to; ++i)
            n += storage[c][static_cast<std::size_t>(i)] == kSentinel ? 1 : 0;
        return n;
    }

    static constexpr std::size_t kCapacity = 512;
    std::array<std::vector<float>, 3> storage;
    std::array<float*, 3> pointers = {};
    KestovaProcessData data;
};

// Each test gets a fresh adapter built for 44-frame blocks, with neither Init nor SetUpProcessing
// called. That lets a test look at the earlier stages before it moves on, or skip ahead with
// InitAndSetUp.
class ProcessorAdapterTest : public ::testing::Test
{
protected:
    void SetUp() override { adapter = std::make_unique<Adapter>(44); }

    StandInSynthesizer& Synth() { return adapter->GetSynthesizer(); }
    // Goes through the IProcessor base first, so the byte offsets used in the tests count from the
    // interface pointer a host holds and not from the start of the adapter class.
    char* Bytes() { return reinterpret_cast<char*>(static_cast<IProcessor*>(adapter.get())); }

    // A failed ASSERT in here returns from this helper only. The test is marked as failed, but its
    // body carries on.
    void InitAndSetUp(float rate = 44100.0f)
    {
        ASSERT_TRUE(adapter->Init(&handler, nullptr));
        ASSERT_TRUE(adapter->SetUpProcessing(&rate));
    }

    // One engine block in the host's order.
    bool RunBlock(KestovaProcessData& data)
    {
        // This call empties the MIDI input queue, so an event pushed before RunBlock would not
        // reach the block. Tests that push events make the calls themselves and push after this
        // one.
        adapter->BeginProcessBlock();
        adapter->EndParameterChanges();
        return adapter->ProcessV4(&data);
    }

    // Declared before the adapter so that it is destroyed after it: the adapter keeps the raw
    // pointer it was given in Init.
    NullHandler handler;
    std::unique_ptr<Adapter> adapter;
};

// ---- Interface records ---------------------------------------------------------------------

TEST_F(ProcessorAdapterTest, ConstructedRecordsHoldCountZeroAndTheirVersions)
{
    // The byte layout hosts rely on: the version 3 copy at 8, the handler pointer at 32, the
    // version 4 copy at 40 and the version 5 copy at 72. That leaves 24 bytes for version 3 and 32
    // for version 4, so a field added to either would move what follows it.
    const struct
    {
        const char* name;
        std::size_t offset;
        std::int32_t version;
    } copies[] = {{"version 3 copy", 8, 3}, {"version 4 copy", 40, 4}, {"version 5 copy", 72, 5}};
    for (const auto& copy : copies) {
        ProcessorInfoV4 info; // the first seven fields, common to every copy read here
        // Version 3 is read with its own shorter size, so the side-chain field of info is not
        // filled from that copy. This is why that field is compared from version 4 on only.
        std::memcpy(&info, Bytes() + copy.offset, copy.version == 3 ? kProcessorInfoSizeV3 : kProcessorInfoSizeV4);
        EXPECT_EQ(info.mParameterNumber, 0) << copy.name;
        EXPECT_EQ(info.mOutputsNb, 2) << copy.name;
        EXPECT_EQ(info.mInputsNb, 0) << copy.name;
        EXPECT_EQ(info.mFeedbacksNb, 0) << copy.name;
        EXPECT_EQ(info.mBlockSize, 44) << copy.name;
        EXPECT_EQ(info.mVersion, copy.version) << copy.name;
        if (copy.version >= 4) {
            EXPECT_EQ(info.mSideChainInputsNb, 0) << copy.name;
        }
    }
    // GetInfo returns the address of the version 5 copy inside the object, not a duplicate, so
    // what a host writes through it is what the adapter reads later.
    EXPECT_EQ(reinterpret_cast<char*>(adapter->GetInfo()), Bytes() + 72);
    EXPECT_EQ(adapter->GetInfo()->mNoOutputMidi, 0);
    void* handlerAtOffset32 = nullptr;
    std::memcpy(&handlerAtOffset32, Bytes() + 32, sizeof(void*));
    EXPECT_EQ(handlerAtOffset32, nullptr);
}

TEST_F(ProcessorAdapterTest, InitWritesTheCountIntoAllCopiesAndStoresTheHandler)
{
    // The second argument is a made-up non-null address with no object behind it, so Init has to
    // succeed without reading through it.
    EXPECT_TRUE(adapter->Init(&handler, reinterpret_cast<void*>(0x1234)));
    // The count was 0 in each copy after construction. Init must update all three, because a host
    // reads the copy that matches the version it knows.
    EXPECT_EQ(adapter->mInfoV3.mParameterNumber, static_cast<std::int32_t>(kCount));
    EXPECT_EQ(adapter->mInfoV4.mParameterNumber, static_cast<std::int32_t>(kCount));
    EXPECT_EQ(adapter->GetInfo()->mParameterNumber, static_cast<std::int32_t>(kCount));
    IProcessorHandler* handlerAtOffset32 = nullptr;
    std::memcpy(&handlerAtOffset32, Bytes() + 32, sizeof(void*));
    EXPECT_EQ(handlerAtOffset32, &handler);
}

TEST_F(ProcessorAdapterTest, HostRecordWritesReachOnlyTheirCopyAndSetTheLatency)
{
    InitAndSetUp();
    char v3Before[kProcessorInfoSizeV3];
    char handlerBefore[8];
    std::memcpy(v3Before, Bytes() + 8, sizeof(v3Before));
    std::memcpy(handlerBefore, Bytes() + 32, sizeof(handlerBefore));

    // Plays the host's part: it takes the record, changes the block size and writes the raw bytes
    // back over the version 5 copy. 96 differs from the 44 in the other copies, so the latency
    // shows which copy it was read from.
    ProcessorInfo hostCopy = *adapter->GetInfo();
    hostCopy.mBlockSize = 96;
    std::memcpy(Bytes() + 72, &hostCopy, kProcessorInfoSizeV5);

    EXPECT_EQ(adapter->GetLatency(), 96);
    EXPECT_EQ(std::memcmp(v3Before, Bytes() + 8, sizeof(v3Before)), 0) << "version 3 copy changed";
    EXPECT_EQ(std::memcmp(handlerBefore, Bytes() + 32, sizeof(handlerBefore)), 0) << "handler pointer changed";
    EXPECT_EQ(adapter->mInfoV4.mBlockSize, 44) << "version 4 copy changed";

    // The latency is summed at the time of the call: 96 from the host's record plus 3 from the
    // synthesizer gives 99, with no new set-up in between.
    Synth().additionalLatency = 3;
    EXPECT_EQ(adapter->GetLatency(), 99) << "block size plus the synthesizer's additional latency";
}

TEST_F(ProcessorAdapterTest, FixedSlotAnswers)
{
    // No Init or set-up has run here, so these answers must not depend on either. The two older
    // process calls refuse, which leaves ProcessV4 as the one that renders.
    EXPECT_FALSE(adapter->Process(nullptr));
    EXPECT_FALSE(adapter->ProcessV3(nullptr));
    EXPECT_TRUE(adapter->Reserved5());
    EXPECT_TRUE(adapter->Reserved6());
    EXPECT_FALSE(adapter->Reserved16());
    EXPECT_TRUE(adapter->Reserved18());
    EXPECT_TRUE(adapter->Reserved19());
    EXPECT_FALSE(adapter->Reserved20());
    EXPECT_TRUE(adapter->EndParameterChanges());
    EXPECT_EQ(adapter->GetInterfaceVersion(), 5);
    // The call already gives the full count although the records still hold 0 until Init.
    EXPECT_EQ(adapter->GetParameterCount(), static_cast<std::int32_t>(kCount));
    EXPECT_EQ(adapter->GetAdditionalLatency(), 0);
    KestovaMIDIPacket* list = nullptr;
    std::int32_t count = -1;
    // Output events are not handed out through this call. They travel in the process record, in
    // mOutputMidi and mOutputMidiNb.
    EXPECT_FALSE(adapter->GetOutputMidiEvents(&list, &count));
}

// ---- Sample rate and block size ------------------------------------------------------------

TEST_F(ProcessorAdapterTest, BlockSizeForSampleRate)
{
    // The accepted rates give a multiple of 4 near one millisecond of audio. 22050 Hz is 22.05
    // frames, and 24 is nearer than 20; 44100 Hz is 44.1 frames and gives 44; 1000 Hz gives 4 and
    // not 0. Rendering accepts only multiples of 4, so a size outside that pattern could not be
    // played.
    const struct
    {
        const char* name;
        float rate;
        std::int32_t frames;
    } cases[] = {{"0 Hz falls back to 44100", 0.0f, 44},
                 {"200000 Hz falls back to 44100", 200000.0f, 44},
                 {"NaN falls back to 44100", std::numeric_limits<float>::quiet_NaN(), 44},
                 {"22050 Hz", 22050.0f, 24},
                 {"1000 Hz", 1000.0f, 4},
                 {"44100 Hz", 44100.0f, 44},
                 {"48000 Hz", 48000.0f, 48},
                 {"96000 Hz", 96000.0f, 96},
                 {"192000 Hz", 192000.0f, 192}};
    for (const auto& c : cases)
        EXPECT_EQ(adapter->GetBlockSizeForSampleRate(c.rate), c.frames) << c.name;
}

TEST_F(ProcessorAdapterTest, SetUpProcessingFallsBackTo44100AndDoesNotTouchTheRecord)
{
    // Setting up is stricter than asking for a block size: 1000 Hz gets its own answer in the
    // query above, while here anything below 8000 Hz becomes 44100. The tiny positive rates are
    // listed because a plain test for greater than zero would let them through.
    const struct
    {
        const char* name;
        float rate;
        bool nullRate;
        float expectedRate;
        std::uint32_t expectedFrames;
    } cases[] = {{"0 Hz", 0.0f, false, 44100.0f, 44},
                 {"250000 Hz", 250000.0f, false, 44100.0f, 44},
                 {"NaN", std::numeric_limits<float>::quiet_NaN(), false, 44100.0f, 44},
                 {"negative", -48000.0f, false, 44100.0f, 44},
                 {"no rate given", 0.0f, true, 44100.0f, 44},
                 {"1e-5 Hz", 1e-5f, false, 44100.0f, 44},
                 {"smallest positive float", std::numeric_limits<float>::denorm_min(), false, 44100.0f, 44},
                 {"just below 8000 Hz", 7999.0f, false, 44100.0f, 44},
                 {"8000 Hz, the lowest accepted", 8000.0f, false, 8000.0f, 8},
                 {"48000 Hz", 48000.0f, false, 48000.0f, 48},
                 {"192000 Hz", 192000.0f, false, 192000.0f, 192}};
    for (const auto& c : cases) {
        // A new adapter for each case, because the checks expect it to be inactive at first and to
        // pass on exactly one sample rate.
        Adapter fresh(44);
        EXPECT_FALSE(fresh.IsActive()) << c.name;
        EXPECT_TRUE(fresh.SetUpProcessing(c.nullRate ? nullptr : &c.rate)) << c.name;
        EXPECT_TRUE(fresh.IsActive()) << c.name;
        EXPECT_EQ(fresh.GetSynthesizer().sampleRateCalls, 1) << c.name;
        EXPECT_EQ(fresh.GetSynthesizer().lastSampleRate, c.expectedRate) << c.name;
        // The set-up size is kept apart from the record. At 48000 Hz the adapter works with 48
        // frames while mBlockSize still reads 44, until the host itself writes a new value.
        EXPECT_EQ(fresh.GetSetUpBlockSize(), c.expectedFrames) << c.name;
        EXPECT_EQ(fresh.GetInfo()->mBlockSize, 44) << c.name << ": mBlockSize is the host's to write";
    }
}

// ---- Parameters ----------------------------------------------------------------------------

TEST_F(ProcessorAdapterTest, SetAndGetParameter)
{
    adapter->Init(&handler, nullptr);
    EXPECT_TRUE(adapter->SetParameter(StandInSynthesizer::kLevel, 0.75f));
    EXPECT_EQ(Synth().values[StandInSynthesizer::kLevel], 0.75f);
    EXPECT_FALSE(adapter->SetParameter(kCount, 0.5f)) << "index past the parameters";
    EXPECT_FALSE(adapter->SetParameter(kAdapterToolTipText, 0.5f)) << "ToolTipText takes no value";
    EXPECT_FALSE(adapter->SetParameter(kLevelLeft, 0.5f)) << "the engine writes the output levels";
    // The largest index catches a range check that adds to the index first: the sum would wrap
    // round to a small number and pass.
    EXPECT_FALSE(adapter->SetParameter(std::numeric_limits<std::uint32_t>::max(), 0.5f));

    // The answer tells whether the value ends up other than -1, not whether the index exists. Past
    // the end, a host value of -1 gives false and 0.5 gives true, both left as they were; a
    // parameter that really reads -1 also gives false. The tooltip request is the exception and
    // answers true even with -1.
    const struct
    {
        const char* name;
        std::uint32_t index;
        float before;
        bool answer;
        float after;
    } cases[] = {{"synthesizer parameter", StandInSynthesizer::kLevel, kSentinel, true, 0.75f},
                 {"value reading -1", StandInSynthesizer::kReadsMinusOne, kSentinel, false, -1.0f},
                 {"tooltip request: true, nothing written", kAdapterToolTipUpdate, -1.0f, true, -1.0f},
                 {"tooltip text: nothing written", kAdapterToolTipText, kSentinel, true, kSentinel},
                 {"past the parameters, host value -1", kCount, -1.0f, false, -1.0f},
                 {"past the parameters, host value kept", kCount + 5, 0.5f, true, 0.5f}};
    for (const auto& c : cases) {
        float value = c.before;
        EXPECT_EQ(adapter->GetParameter(c.index, &value), c.answer) << c.name;
        EXPECT_EQ(value, c.after) << c.name;
    }
    EXPECT_FALSE(adapter->GetParameter(0, nullptr)) << "no value pointer";
}

ParamInfo HostClearedInfo()
{
    return ParamInfo{}; // the host clears the record before each call: name zero, max 1, value 1
}

TEST_F(ProcessorAdapterTest, ParameterInfo)
{
    // Where the answer is false, the record must still look as the host cleared it: empty name,
    // value flag 1, size 0. A data parameter shows itself by a value flag of 0 together with its
    // size in bytes.
    const struct
    {
        const char* name;
        std::uint32_t index;
        bool answer;
        const char* paramName;
        std::int32_t isValue;
        std::uint64_t dataSize;
    } cases[] = {{"value parameter", StandInSynthesizer::kLevel, true, "Osc_Level", 1, 0},
                 {"data parameter", StandInSynthesizer::kDataBlock, true, "Seq_Pattern", 0, 16},
                 {"no module owns it", StandInSynthesizer::kUnowned, false, "", 1, 0},
                 {"tooltip request", kAdapterToolTipUpdate, true, "ToolTipUpdate", 1, 0},
                 {"tooltip text", kAdapterToolTipText, true, "ToolTipText", 0, 256},
                 {"left output level", kLevelLeft, true, "OutLevelL", 1, 0},
                 {"right output level", kLevelRight, true, "OutLevelR", 1, 0},
                 {"past the parameters", kCount, false, "", 1, 0}};
    for (const auto& c : cases) {
        ParamInfo info = HostClearedInfo();
        EXPECT_EQ(adapter->GetParameterInfo(c.index, &info), c.answer) << c.name;
        EXPECT_STREQ(info.mName, c.paramName) << c.name;
        EXPECT_EQ(info.mIsValue, c.isValue) << c.name;
        EXPECT_EQ(info.mDataSize, c.dataSize) << c.name;
        EXPECT_EQ(info.mMin, 0.0f) << c.name;
        EXPECT_EQ(info.mMax, 1.0f) << c.name;
        EXPECT_EQ(info.mValuesNb, 0) << c.name;
    }
    EXPECT_FALSE(adapter->GetParameterInfo(0, nullptr));
}

TEST_F(ProcessorAdapterTest, ParameterInfoCutsLongNamesAt255Characters)
{
    Synth().longName = true;
    ParamInfo info = HostClearedInfo();
    ASSERT_TRUE(adapter->GetParameterInfo(1, &info));
    // 255 characters and the terminator fill 256 bytes. Reading the length with strlen also proves
    // that the cut name is still terminated.
    EXPECT_EQ(std::strlen(info.mName), 255u);
}

TEST_F(ProcessorAdapterTest, ParameterInfoByIndex)
{
    // An index within the count has its identifier stored, equal to the index, even when no module
    // owns it and the answer is false. From kCount on, the identifier keeps the host's -77, so the
    // range check has to come before that write.
    const struct
    {
        const char* name;
        std::uint32_t index;
        bool answer;
        std::int32_t identifier;
    } cases[] = {{"first parameter", 0, true, 0},
                 {"unowned index: identifier stored, answer false", StandInSynthesizer::kUnowned, false,
                  static_cast<std::int32_t>(StandInSynthesizer::kUnowned)},
                 {"tooltip text", kAdapterToolTipText, true, static_cast<std::int32_t>(kAdapterToolTipText)},
                 {"past the parameters: identifier untouched", kCount, false, -77},
                 {"far past", 100000, false, -77}};
    for (const auto& c : cases) {
        ParamInfo info = HostClearedInfo();
        std::int32_t identifier = -77;
        EXPECT_EQ(adapter->GetParameterInfoByIndex(c.index, &identifier, &info), c.answer) << c.name;
        EXPECT_EQ(identifier, c.identifier) << c.name;
    }
}

TEST_F(ProcessorAdapterTest, ParameterData)
{
    std::array<std::uint8_t, 32> buffer = {};
    // The size goes in as the room in the caller's buffer and comes back as the size needed. With
    // 8 bytes of room the 16-byte block is not copied, but size becomes 16, so the caller can try
    // again with enough. The adapter's own indices leave the size at 32.
    const struct
    {
        const char* name;
        std::uint32_t index;
        std::uint32_t callerSize;
        bool answer;
        std::uint32_t sizeAfter;
        bool copied;
    } cases[] = {{"data block fits", StandInSynthesizer::kDataBlock, 32, true, 16, true},
                 {"buffer too small: needed size", StandInSynthesizer::kDataBlock, 8, false, 16, false},
                 {"value parameter: size 0", StandInSynthesizer::kLevel, 32, false, 0, false},
                 {"tooltip request", kAdapterToolTipUpdate, 32, false, 32, false},
                 {"tooltip text: true, nothing written", kAdapterToolTipText, 32, true, 32, false},
                 {"past the parameters", kCount, 32, false, 32, false}};
    for (const auto& c : cases) {
        // Needed for each case: the first one leaves 16 in buffer[15], which would make the later
        // cases look as if they had copied too.
        buffer.fill(0);
        std::uint32_t size = c.callerSize;
        EXPECT_EQ(adapter->GetParameterData(c.index, buffer.data(), &size), c.answer) << c.name;
        EXPECT_EQ(size, c.sizeAfter) << c.name;
        // Looks at the last byte of the 16-byte block, so a copy cut short would not count as
        // done.
        EXPECT_EQ(buffer[15] == 16, c.copied) << c.name;
    }

    const std::array<std::uint8_t, 16> block = {};
    EXPECT_TRUE(adapter->SetParameterData(StandInSynthesizer::kDataBlock, block.data(), block.size()));
    EXPECT_TRUE(adapter->SetParameterData(kAdapterToolTipText, block.data(), block.size()));
    EXPECT_FALSE(adapter->SetParameterData(kAdapterToolTipUpdate, block.data(), block.size()));
    EXPECT_FALSE(adapter->SetParameterData(kCount, block.data(), block.size()));
    // Four calls were made and two of them answered true, but only the one for the data block was
    // passed on.
    EXPECT_EQ(Synth().setDataCalls, 1) << "tooltip and outside indices never reach the synthesizer";
}

// ---- Tooltips ------------------------------------------------------------------------------

TEST_F(ProcessorAdapterTest, ToolTipRequests)
{
    Synth().values[StandInSynthesizer::kCutoff] = 0.5f;
    // The value written to the request index is itself a parameter index, cut to a whole number:
    // kCutoff + 0.9 still means kCutoff. Values below the count leave a tooltip pending, with an
    // empty text if there is nothing to show, and that includes -3. The count itself, NaN and
    // infinity leave none pending.
    const struct
    {
        const char* name;
        float value;
        bool pending;
        const char* text;
    } cases[] = {{"parameter with a display text", static_cast<float>(StandInSynthesizer::kCutoff), true, "10.0 kHz"},
                 {"fraction truncated", StandInSynthesizer::kCutoff + 0.9f, true, "10.0 kHz"},
                 {"parameter without one: empty", static_cast<float>(StandInSynthesizer::kLevel), true, ""},
                 {"tooltip text index and a half: empty", kAdapterToolTipText + 0.5f, true, ""},
                 {"negative below -1: empty", -3.0f, true, ""},
                 {"parameter count: ignored", static_cast<float>(kCount), false, nullptr},
                 {"NaN: ignored", std::numeric_limits<float>::quiet_NaN(), false, nullptr},
                 {"infinity: ignored", std::numeric_limits<float>::infinity(), false, nullptr}};
    for (const auto& c : cases) {
        Adapter fresh(44);
        // The text is made from the adapter's own synthesizer, so each fresh one needs the cutoff
        // of 0.5 that reads as 10.0 kHz.
        fresh.GetSynthesizer().values = Synth().values;
        // Ignored requests answer true as well, so the return value does not tell a host whether a
        // tooltip will follow.
        EXPECT_TRUE(fresh.SetParameter(kAdapterToolTipUpdate, c.value)) << c.name;
        EXPECT_EQ(fresh.IsToolTipPending(), c.pending) << c.name;

        DataMessage* list = nullptr;
        std::int32_t count = -1;
        EXPECT_EQ(fresh.GetOutputMessages(&list, &count), c.pending) << c.name;
        if (!c.pending) {
            EXPECT_EQ(count, 0) << c.name;
            EXPECT_EQ(list, nullptr) << c.name;
            continue;
        }
        ASSERT_EQ(count, 1) << c.name;
        ASSERT_NE(list, nullptr) << c.name;
        EXPECT_EQ(list[0].mIndex, kAdapterToolTipText) << c.name;
        // The message size is the fixed 256 bytes and not the length of the text. The text ends at
        // its terminator.
        EXPECT_EQ(list[0].mSize, 256u) << c.name;
        EXPECT_STREQ(static_cast<const char*>(list[0].mData), c.text) << c.name;

        // Reading the message takes it, so a host must use the text when it gets it. Here the text
        // is compared before this second call.
        EXPECT_FALSE(fresh.GetOutputMessages(&list, &count)) << c.name << ": the second call hands out nothing";
        EXPECT_EQ(count, 0) << c.name;
    }
}

TEST_F(ProcessorAdapterTest, PendingToolTipGoesBeforeTheSynthesizerMessages)
{
    Synth().outputMessages[0].mIndex = 2;
    Synth().outputMessageCount = 1;
    adapter->SetParameter(kAdapterToolTipUpdate, 0.0f);
    DataMessage* list = nullptr;
    std::int32_t count = 0;
    // One call returns one source only: first the tooltip by itself, then the synthesizer's list,
    // then nothing. A host that stops after the first true would miss the synthesizer's messages
    // in that round.
    ASSERT_TRUE(adapter->GetOutputMessages(&list, &count));
    EXPECT_EQ(list[0].mIndex, kAdapterToolTipText);
    ASSERT_TRUE(adapter->GetOutputMessages(&list, &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(list[0].mIndex, 2u);
    EXPECT_FALSE(adapter->GetOutputMessages(&list, &count));
    EXPECT_EQ(list, nullptr);
}

TEST_F(ProcessorAdapterTest, OutputParametersAreHandedOutOnce)
{
    Synth().outputParameters[0] = {3, 0, 0.5f};
    Synth().outputParameters[1] = {4, 0, 1.0f};
    Synth().outputParameterCount = 2;
    ParameterPacket* list = nullptr;
    std::int32_t count = 0;
    ASSERT_TRUE(adapter->GetOutputParameters(&list, &count));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[1].mIndex, 4u);
    // The list is taken by the first call. The second resets both pointer and count, so a caller
    // that ignores the answer does not go through the old entries again.
    EXPECT_FALSE(adapter->GetOutputParameters(&list, &count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(list, nullptr);
}

// ---- MIDI ----------------------------------------------------------------------------------

TEST_F(ProcessorAdapterTest, MidiQueueHolds254AndTheImmediateHandlerSeesAll)
{
    InitAndSetUp();
    HostBlock block(44);
    // The block is run step by step here, because RunBlock would start by emptying the queue that
    // is being filled.
    adapter->BeginProcessBlock();
    for (int i = 0; i < 300; ++i) {
        const KestovaMIDIPacket packet{static_cast<std::uint8_t>(i % 2 == 0 ? 0x91 : 0xA0), 60, 100, 0, 17, 3};
        EXPECT_TRUE(adapter->PushMidiEvent(&packet)) << "event " << i;
    }
    // Of the 300 events, the first 254 are queued and the last 46 are left out, yet each push
    // answered true. The immediate handler got all 300, so a full queue costs events in the block
    // but not there.
    EXPECT_EQ(adapter->GetMidiInputQueue().Size(), 254u);
    EXPECT_EQ(Synth().immediateMidiCalls, 300);
    const Kestova::dsp::QueuedEvent& first = adapter->GetMidiInputQueue()[0];
    EXPECT_EQ(first.mType, 1u);
    EXPECT_EQ(first.mSampleOffset, 0u) << "the packet's own offset is not kept";
    EXPECT_EQ(first.mStatus, 0x91);
    EXPECT_EQ(first.mData1, 60);
    EXPECT_EQ(first.mData2, 100);

    adapter->ProcessV4(&block.data);
    EXPECT_EQ(Synth().lastProcess.midiQueued, 254u);

    adapter->BeginProcessBlock();
    EXPECT_EQ(adapter->GetMidiInputQueue().Size(), 0u) << "BeginProcessBlock empties the queue";
    EXPECT_FALSE(adapter->PushMidiEvent(nullptr));
}

// ---- Processing ----------------------------------------------------------------------------

TEST_F(ProcessorAdapterTest, ProcessBeforeSetUpZeroesTheOutputsOnly)
{
    adapter->Init(&handler, nullptr);
    HostBlock block(44);
    float feedback[44];
    // The feedback buffer starts from the sentinel like the outputs, so the zero found in its last
    // sample must come from the call: feedback channels are silenced along with the outputs.
    std::fill(std::begin(feedback), std::end(feedback), kSentinel);
    float* feedbacks[] = {feedback};
    block.data.mFeedbacks = feedbacks;
    block.data.mFeedbacksNb = 1;

    // Init alone does not make the adapter render. A block that comes before SetUpProcessing is
    // answered with true and silence, not with an error.
    EXPECT_TRUE(RunBlock(block.data));
    EXPECT_EQ(block.SentinelsIn(0, 0, 44), 0);
    EXPECT_EQ(block.SentinelsIn(1, 0, 44), 0);
    EXPECT_EQ(block.SentinelsIn(0, 44, 45), 1) << "only mFrames samples are zeroed";
    EXPECT_EQ(feedback[43], 0.0f);
    EXPECT_EQ(block.data.mOutputMidiNb, 99u) << "mOutputMidiNb stays as the host set it";
    EXPECT_EQ(block.data.mOutputMidi, nullptr);
    EXPECT_EQ(Synth().processCalls, 0);
}

TEST_F(ProcessorAdapterTest, ProcessRendersAndPassesTheTransport)
{
    InitAndSetUp(48000.0f);
    // The flag is 1 for transport state 1 alone and does not follow the playing byte: state 2
    // gives 0, and so does state 0 with playing set. Frame counts of 20 and 4 are accepted because
    // they are multiples of 4 no larger than the 48 set up.
    const struct
    {
        const char* name;
        std::int32_t frames;
        std::uint32_t transportState;
        std::uint8_t playing;
        std::uint32_t expectedFlag;
    } cases[] = {{"full block, state 1", 48, 1, 1, 1}, {"shorter block, state 2", 20, 2, 0, 0}, {"4 frames", 4, 0, 1, 0}};
    for (const auto& c : cases) {
        HostBlock block(c.frames);
        block.data.mTempo = 133.0f;
        block.data.mSongPosition = 12.5f;
        block.data.mPlaying = c.playing;
        block.data.mTransportState = c.transportState;
        EXPECT_TRUE(RunBlock(block.data)) << c.name;
        const auto& record = Synth().lastProcess;
        EXPECT_EQ(record.frames, static_cast<std::uint32_t>(c.frames)) << c.name;
        EXPECT_EQ(record.tempo, 133.0f) << c.name;
        EXPECT_EQ(record.songPosition, 12.5f) << c.name;
        EXPECT_EQ(record.playing, c.playing != 0) << c.name;
        EXPECT_EQ(record.transportFlag, c.expectedFlag) << c.name;
        EXPECT_TRUE(record.hadOutputEvents) << c.name;
        EXPECT_EQ(block.storage[0][static_cast<std::size_t>(c.frames) - 1], StandInSynthesizer::kLeftLevel) << c.name;
        EXPECT_EQ(block.storage[1][0], StandInSynthesizer::kRightLevel) << c.name;
        // A rendered block overwrites the host's 99 even when there is no event to report. A
        // refused block leaves it, so this field tells the two apart.
        EXPECT_EQ(block.data.mOutputMidiNb, 0u) << c.name;
        EXPECT_NE(block.data.mOutputMidi, nullptr) << c.name;
    }
    EXPECT_EQ(adapter->GetRefusedBlockCount(), 0u);
}

// The block's context outlives the block: each later block must still reach the synthesizer
// with its own buffers, frames and transport, down to the sign of a zero tempo.
TEST_F(ProcessorAdapterTest, EachBlockPassesItsOwnBuffersAndTransport)
{
    InitAndSetUp(48000.0f);
    // Neighbouring blocks differ in as little as possible. The second changes only the sign of a
    // zero tempo, the third repeats the second with new buffers, and the fifth changes only the
    // song position. A context refreshed only when something seems to differ would slip on one of
    // these.
    const struct
    {
        std::int32_t frames;
        float tempo;
        float songPosition;
        std::uint8_t playing;
        std::uint32_t transportState;
    } cases[] = {{48, 0.0f, 0.0f, 0, 0}, {48, -0.0f, 0.0f, 0, 0}, {48, -0.0f, 0.0f, 0, 0},
                 {16, 120.0f, -0.0f, 1, 1}, {16, 120.0f, 3.25f, 1, 1},  {48, 0.0f, 3.25f, 0, 2}};
    std::vector<std::unique_ptr<HostBlock>> blocks; // all kept, so no two share an address
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        HostBlock& block = *blocks.emplace_back(std::make_unique<HostBlock>(c.frames));
        block.data.mTempo = c.tempo;
        block.data.mSongPosition = c.songPosition;
        block.data.mPlaying = c.playing;
        block.data.mTransportState = c.transportState;
        ASSERT_TRUE(RunBlock(block.data)) << "block " << i;
        const auto& record = Synth().lastProcess;
        EXPECT_EQ(record.frames, static_cast<std::uint32_t>(c.frames)) << "block " << i;
        // 0.0f and -0.0f compare equal, so EXPECT_EQ alone would miss a stale sign.
        EXPECT_EQ(std::signbit(record.tempo), std::signbit(c.tempo)) << "block " << i;
        EXPECT_EQ(record.tempo, c.tempo) << "block " << i;
        EXPECT_EQ(std::signbit(record.songPosition), std::signbit(c.songPosition)) << "block " << i;
        EXPECT_EQ(record.songPosition, c.songPosition) << "block " << i;
        EXPECT_EQ(record.playing, c.playing != 0) << "block " << i;
        EXPECT_EQ(record.transportFlag, c.transportState == 1 ? 1u : 0u) << "block " << i;
        EXPECT_EQ(block.storage[0][static_cast<std::size_t>(c.frames) - 1], StandInSynthesizer::kLeftLevel)
            << "block " << i;
        EXPECT_EQ(block.storage[1][0], StandInSynthesizer::kRightLevel) << "block " << i;
    }
}

// The output levels: each channel's largest absolute sample since the level was last read (the
// stand-in plays 0.25 left and -0.5 right), at most 1, nothing for a block that was not rendered.
TEST_F(ProcessorAdapterTest, OutputLevelsHoldEachChannelsPeakUntilRead)
{
    // Each call is a read and so resets that channel's peak, which makes the order of the checks
    // below matter. Starting from -1 shows that the adapter wrote the 0, and a level of 0 must
    // still answer true.
    const auto level = [&](std::uint32_t index) {
        float value = -1.0f;
        EXPECT_TRUE(adapter->GetParameter(index, &value));
        return value;
    };
    EXPECT_EQ(level(kLevelLeft), 0.0f) << "before any block";
    InitAndSetUp(48000.0f);
    HostBlock quiet(48);
    EXPECT_TRUE(RunBlock(quiet.data));
    EXPECT_EQ(level(kLevelLeft), StandInSynthesizer::kLeftLevel);
    // The right channel plays -0.5 and its level is 0.5, so the peak must come from absolute
    // values: a plain maximum would stay at 0.
    EXPECT_EQ(level(kLevelRight), -StandInSynthesizer::kRightLevel);
    EXPECT_EQ(level(kLevelLeft), 0.0f) << "read: starts over";
    EXPECT_EQ(level(kLevelRight), 0.0f) << "read: starts over";

    // Several blocks between two reads: the largest; a loud one shows full scale.
    Synth().outputScale = 3.0f;
    HostBlock loud(48);
    EXPECT_TRUE(RunBlock(loud.data));
    Synth().outputScale = 1.0f;
    HostBlock after(48);
    EXPECT_TRUE(RunBlock(after.data));
    // At scale 3 the left channel peaks at 0.25 * 3 = 0.75, while the right reaches 1.5 and is
    // held at 1. The quieter block that followed must not lower either.
    EXPECT_EQ(level(kLevelLeft), 0.75f);
    EXPECT_EQ(level(kLevelRight), 1.0f);

    // A refused block (not a multiple of 4 frames) renders nothing and measures nothing.
    HostBlock refused(30);
    EXPECT_TRUE(RunBlock(refused.data));
    EXPECT_EQ(level(kLevelLeft), 0.0f);
}

TEST_F(ProcessorAdapterTest, UnusableProcessRecordsAreZeroedAndNotRendered)
{
    InitAndSetUp(44100.0f); // 44-frame blocks
    // To be rendered, a block needs a positive multiple of 4 frames, no more than the 44 set up,
    // and two output channels that are present. Each case breaks one of these. Silence still
    // covers the full mFrames, even 400, because the host will play whatever the buffers hold.
    const struct
    {
        const char* name;
        std::int32_t frames;
        std::uint32_t outputs;
        bool nullOutputArray;
        bool nullSecondChannel;
        std::int32_t zeroedFrames; // how many samples of each given channel must be 0
    } cases[] = {{"0 frames", 0, 2, false, false, 0},
                 {"negative frames", -4, 2, false, false, 0},
                 {"not a multiple of 4", 42, 2, false, false, 42},
                 {"one frame", 1, 2, false, false, 1},
                 {"larger than the set-up block", 48, 2, false, false, 48},
                 {"far larger than the set-up block", 400, 2, false, false, 400},
                 {"one output", 44, 1, false, false, 44},
                 {"no outputs", 44, 0, false, false, 0},
                 {"no output array", 44, 2, true, false, 0},
                 {"second channel missing", 44, 2, false, true, 44}};
    std::uint64_t refused = 0;
    for (const auto& c : cases) {
        HostBlock block(c.frames, c.outputs);
        if (c.nullOutputArray)
            block.data.mOutputs = nullptr;
        if (c.nullSecondChannel)
            block.pointers[1] = nullptr;
        const int processCallsBefore = Synth().processCalls;
        EXPECT_TRUE(RunBlock(block.data)) << c.name;
        EXPECT_EQ(Synth().processCalls, processCallsBefore) << c.name << ": must not render";
        // Each refused block raises the counter by exactly one, including those where there was
        // nothing to zero.
        EXPECT_EQ(adapter->GetRefusedBlockCount(), ++refused) << c.name;
        EXPECT_EQ(block.data.mOutputMidiNb, 99u) << c.name;
        const std::int32_t zeroed = std::max(c.zeroedFrames, 0);
        for (std::uint32_t ch = 0; ch < c.outputs && !c.nullOutputArray; ++ch) {
            // A missing channel must not stop the others from being silenced: with the second one
            // null, the first is still checked for 44 zeros.
            if (block.pointers[ch] == nullptr)
                continue;
            EXPECT_EQ(block.SentinelsIn(ch, 0, zeroed), 0) << c.name << ", channel " << ch;
            EXPECT_EQ(block.SentinelsIn(ch, zeroed, static_cast<std::int32_t>(HostBlock::kCapacity)),
                      static_cast<int>(HostBlock::kCapacity) - zeroed)
                << c.name << ", channel " << ch << ": written past mFrames";
        }
    }
    EXPECT_TRUE(adapter->ProcessV4(nullptr));
}

TEST_F(ProcessorAdapterTest, ChannelCountsBeyondTheSynthesizerLeaveSilence)
{
    InitAndSetUp();
    HostBlock block(44, 3);
    EXPECT_TRUE(RunBlock(block.data));
    EXPECT_EQ(Synth().processCalls, 1) << "the synthesizer decides on its own channel limits";
    // Both counts are zero or more, so the sum is 0 only if neither channel kept a sentinel. The
    // host gets silence there and not old buffer contents.
    EXPECT_EQ(block.SentinelsIn(0, 0, 44) + block.SentinelsIn(2, 0, 44), 0);
    EXPECT_EQ(block.storage[0][0], 0.0f);
}

TEST_F(ProcessorAdapterTest, OutputMidiCarriesOnlyMidiEntriesWithOffsetZeroAndLengthThree)
{
    InitAndSetUp();
    // Posted entries alternate, starting with a MIDI one, and only the MIDI ones reach the host: 4
    // posted give 2. 300 posted would give 150, but 127 arrive, which is half of 254 entries.
    const struct
    {
        const char* name;
        std::uint32_t posted; // alternating MIDI and other entries
        std::uint32_t expected;
    } cases[] = {{"none", 0, 0}, {"one MIDI entry", 1, 1}, {"MIDI and other", 4, 2}, {"full queue", 300, 127}};
    for (const auto& c : cases) {
        Synth().eventsToPost = c.posted;
        HostBlock block(44);
        RunBlock(block.data);
        EXPECT_EQ(block.data.mOutputMidiNb, c.expected) << c.name;
        if (c.expected == 0)
            continue;
        const KestovaMIDIPacket& packet = block.data.mOutputMidi[0];
        EXPECT_EQ(packet.mStatus, 0x90) << c.name;
        EXPECT_EQ(packet.mData1, 60) << c.name;
        EXPECT_EQ(packet.mData2, 100) << c.name;
        EXPECT_EQ(packet.mPadding, 0) << c.name;
        EXPECT_EQ(packet.mSampleOffset, 0) << c.name;
        EXPECT_EQ(packet.mLength, 3u) << c.name;
    }
}

// ---- Floating-point environment ------------------------------------------------------------

class ScopedMxcsr
{
public:
    // Sets the mode of the calling thread and puts the earlier one back on leaving the scope, so a
    // changed rounding or denormal mode does not leak into later checks.
    explicit ScopedMxcsr(unsigned value) : mSaved(_mm_getcsr()) { _mm_setcsr(value); }
    ~ScopedMxcsr() { _mm_setcsr(mSaved); }

private:
    unsigned mSaved;
};

TEST_F(ProcessorAdapterTest, BlocksRunWithDenormalsFlushedAndTheCallerModeComesBack)
{
    InitAndSetUp();
    constexpr unsigned kDefault = 0x1F80; // all exceptions masked, round to nearest, keep denormals
    constexpr unsigned kFlush = DenormalGuard::kFlushToZero | DenormalGuard::kDenormalsAreZero;
    constexpr unsigned kRoundTowardZero = 0x6000;
    // The callers differ so that a guard which simply writes fixed modes is caught: one already
    // flushes and must still flush afterwards, one has another rounding mode, and one has only
    // half of the flush bits, so the other half must be added for the block and taken away again.
    const struct
    {
        const char* name;
        unsigned callerMode;
    } cases[] = {{"caller keeps denormals", kDefault},
                 {"caller flushes already", kDefault | kFlush},
                 {"caller rounds toward zero", kDefault | kRoundTowardZero},
                 {"caller flushes only results", kDefault | DenormalGuard::kFlushToZero}};
    for (const auto& c : cases) {
        HostBlock block(44);
        unsigned after = 0;
        {
            ScopedMxcsr caller(c.callerMode);
            RunBlock(block.data);
            // Has to be read inside the scope, since the destructor of caller overwrites the
            // register. The checks come after the scope and so run in the normal mode.
            after = _mm_getcsr();
        }
        const auto& record = Synth().lastProcess;
        EXPECT_EQ(record.mxcsr & kFlush, kFlush) << c.name << ": FTZ and DAZ during the block";
        EXPECT_EQ(record.mxcsr & kRoundTowardZero, c.callerMode & kRoundTowardZero) << c.name << ": rounding kept";
        EXPECT_EQ(record.denormalProduct, 0.0f) << c.name << ": a denormal result inside the block";
        // The low six bits are sticky exception flags that ordinary arithmetic sets, so they may
        // differ after a block. Masking them leaves the control bits, which must match exactly.
        EXPECT_EQ(after & ~0x3Fu, c.callerMode & ~0x3Fu) << c.name << ": caller's mode after the block";
    }
}

TEST_F(ProcessorAdapterTest, CallerModeComesBackWhenTheBlockThrows)
{
    InitAndSetUp();
    Synth().throwInProcess = true;
    HostBlock block(44);
    unsigned after = 0;
    {
        ScopedMxcsr caller(0x1F80);
        // The exception is caught within this statement, so the adapter's frames are already
        // unwound when the register is read next. Restoring the mode must therefore happen on the
        // exception path too.
        EXPECT_THROW(RunBlock(block.data), std::runtime_error);
        after = _mm_getcsr();
    }
    EXPECT_EQ(after & ~0x3Fu, 0x1F80u);
    // Shows that the mode really was changed before the throw. Without this, a block that left the
    // register alone would pass the check above.
    EXPECT_EQ(Synth().lastProcess.mxcsr & DenormalGuard::kFlushToZero, DenormalGuard::kFlushToZero);
}

// ---- Lifecycle and real-time hygiene -------------------------------------------------------

TEST_F(ProcessorAdapterTest, TerminateClearsAndTheProcessorRunsAgain)
{
    InitAndSetUp();
    EXPECT_TRUE(adapter->Terminate());
    EXPECT_EQ(Synth().clearCalls, 1);
    const float rate = 96000.0f;
    // Setting up again is enough after Terminate, with no second Init. The 96-frame block is
    // larger than the earlier 44, so it would be refused if the old set-up size were still in
    // force.
    EXPECT_TRUE(adapter->SetUpProcessing(&rate));
    HostBlock block(96);
    RunBlock(block.data);
    EXPECT_EQ(Synth().lastProcess.frames, 96u);
    EXPECT_EQ(block.storage[0][95], StandInSynthesizer::kLeftLevel);
}

TEST_F(ProcessorAdapterTest, HostBlockCallsDoNotAllocate)
{
    InitAndSetUp();
    Synth().eventsToPost = 3;
    Synth().values[StandInSynthesizer::kCutoff] = 0.25f;
    HostBlock block(44);
    const KestovaMIDIPacket packet{0x90, 64, 90, 0, 0, 3};
    // Created only after set-up and after the host's buffers exist, because those allocate. From
    // here on, each round covers the calls a host makes per block, including a tooltip text, a
    // queued note and posted output events, and together they must add no allocation.
    ZephTest::ScopedAllocationCounter counter;
    for (int i = 0; i < 20; ++i) {
        adapter->BeginProcessBlock();
        adapter->SetParameter(StandInSynthesizer::kLevel, 0.5f);
        adapter->SetParameter(kAdapterToolTipUpdate, static_cast<float>(StandInSynthesizer::kCutoff));
        adapter->EndParameterChanges();
        adapter->PushMidiEvent(&packet);
        adapter->ProcessV4(&block.data);
        ParameterPacket* parameters = nullptr;
        DataMessage* messages = nullptr;
        std::int32_t count = 0;
        adapter->GetOutputParameters(&parameters, &count);
        adapter->GetOutputMessages(&messages, &count);
    }
    EXPECT_EQ(counter.Count(), 0u);
}

} // namespace
