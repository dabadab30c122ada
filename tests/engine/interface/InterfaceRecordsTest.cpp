// Sizes and offsets are checked at compile time in the interface header; these tests check the
// same contract through real objects, the way the host touches them: by raw byte offset.
#include "engine/interface/KestovaProcessorInterface.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace Kestova::Processor;

// Minimal processor with every operation answering a fixed value.
class StubProcessor : public IProcessor_V5
{
public:
    StubProcessor()
    {
        // The copies carry versions 3, 4 and 5, so a raw read shows which one it hit. The block
        // size is 44 in all three, which lets the write tests see which copy changed. The braces
        // fill fields by position, so reordering the record's fields would silently move these
        // values.
        mInfoV3 = {0, 2, 0, 0, 44, 3};
        mInfoV4 = {0, 2, 0, 0, 44, 4, 0};
        mInfoV5.mOutputsNb = 2;
        mInfoV5.mBlockSize = 44;
        mInfoV5.mVersion = 5;
    }

    ProcessorInfo* GetInfo() override { return &mInfoV5; }
    bool Process(void*) override { return false; }
    bool SetUpProcessing(const float*) override { return true; }
    bool Init(IProcessorHandler* handler, void*) override
    {
        // The pointer is stored as given and not deleted here, so the caller keeps ownership. The
        // tests pass a local object.
        mHandler = handler;
        return true;
    }
    bool Terminate() override { return true; }
    bool GetParameter(std::uint32_t, float*) override { return false; }
    bool SetParameter(std::uint32_t, float) override { return false; }
    bool GetParameterInfo(std::uint32_t index, ParamInfo* info) override
    {
        if (index != 7)
            return false;
        // The name takes 12 bytes with its terminator and mName holds 256, so the copy fits. Any
        // index but 7 has already returned without touching info.
        std::strcpy(info->mName, "Filter_Freq");
        return true;
    }
    std::int32_t GetInterfaceVersion() override { return 5; }
    std::int32_t GetParameterCount() override { return 0; }
    bool Reserved16() override { return false; }
    bool PushMidiEvent(const KestovaMIDIPacket*) override { return true; }
    bool Reserved18() override { return true; }
    bool Reserved19() override { return true; }
    bool Reserved20() override { return false; }
    bool BeginProcessBlock() override { return true; }
    bool EndParameterChanges() override { return true; }
    bool GetOutputParameters(ParameterPacket**, std::int32_t*) override { return false; }
    bool GetOutputMessages(DataMessage**, std::int32_t*) override { return false; }
    bool GetOutputMidiEvents(KestovaMIDIPacket**, std::int32_t*) override { return false; }
    std::int32_t GetBlockSizeForSampleRate(float) override { return 44; }
    bool ProcessV3(void*) override { return false; }
    bool ProcessV4(KestovaProcessData*) override { return true; }
    // The block size is read from the record at call time, so raw bytes written by the host become
    // visible through a virtual call: 44 + 0 at first, 96 + 0 once the host has stored 96.
    std::int32_t GetLatency() override { return mInfoV5.mBlockSize + GetAdditionalLatency(); }
    std::int32_t GetAdditionalLatency() override { return 0; }
};

class NullHandler : public IProcessorHandler
{
public:
    void Log(const char*, std::int32_t) override {}
    void DumpData(const void*, std::uint64_t) override {}
};

unsigned char* Bytes(void* object) { return static_cast<unsigned char*>(object); }

// Copying into a local avoids the alignment and aliasing rules that reading through a cast pointer
// would have to meet. T must be trivially copyable, and offset + sizeof(T) must stay inside the
// object, since nothing checks it here.
template <typename T>
T ReadAt(const void* object, std::size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(object) + offset, sizeof(T));
    return value;
}

TEST(ProcessorHead, GetInfoAnswersTheVersion5CopyAtOffset72)
{
    StubProcessor processor;
    IProcessor* base = &processor;
    EXPECT_EQ(reinterpret_cast<unsigned char*>(base->GetInfo()), Bytes(&processor) + 72);
    // The version sits 20 bytes into a record, so the three reads fall at bytes 28, 60 and 92 of
    // the object.
    EXPECT_EQ(ReadAt<std::int32_t>(&processor, 8 + 20), 3) << "mVersion of the version-3 copy";
    EXPECT_EQ(ReadAt<std::int32_t>(&processor, 40 + 20), 4) << "mVersion of the version-4 copy";
    EXPECT_EQ(ReadAt<std::int32_t>(&processor, 72 + 20), 5) << "mVersion of the version-5 copy";
}

TEST(ProcessorHead, HostReadsTheHandlerAtOffset32)
{
    StubProcessor processor;
    NullHandler handler;
    // The stub's constructor does not set the handler, so this null has to come from its base
    // classes.
    EXPECT_EQ(ReadAt<IProcessorHandler*>(&processor, 32), nullptr);
    processor.Init(&handler, nullptr);
    EXPECT_EQ(ReadAt<IProcessorHandler*>(&processor, 32), &handler);
}

TEST(ProcessorHead, Writing32BytesAtOffset72ChangesOnlyTheVersion5Copy)
{
    StubProcessor processor;
    NullHandler handler;
    processor.Init(&handler, nullptr);
    // The snapshot ends exactly where the version-5 copy begins, so a write starting even one byte
    // early shows up in the memcmp.
    unsigned char before[72];
    std::memcpy(before, Bytes(&processor), sizeof(before));

    ProcessorInfo hostCopy = *processor.GetInfo();
    hostCopy.mBlockSize = 96;
    std::memcpy(Bytes(&processor) + 72, &hostCopy, kProcessorInfoSizeV5);

    EXPECT_EQ(std::memcmp(before, Bytes(&processor), sizeof(before)), 0)
        << "the vtable pointer, the version-3 copy, the handler or the version-4 copy changed";
    EXPECT_EQ(processor.GetLatency(), 96);
}

TEST(ProcessorHead, Writing28BytesAtOffset40ChangesOnlyTheVersion4Copy)
{
    StubProcessor processor;
    ProcessorInfo hostCopy = *processor.GetInfo();
    hostCopy.mBlockSize = 48;
    // This fills bytes 40 to 67 and so stops short of the version-5 copy at 72. The source is a
    // version-5 record cut to 28 bytes; its version, at byte 20, lies inside the cut and replaces
    // the 4.
    std::memcpy(Bytes(&processor) + 40, &hostCopy, kProcessorInfoSizeV4);
    EXPECT_EQ(processor.mInfoV4.mBlockSize, 48);
    EXPECT_EQ(processor.mInfoV4.mVersion, 5) << "the host's copy carries its own version";
    EXPECT_EQ(processor.mInfoV5.mBlockSize, 44);
    EXPECT_EQ(processor.mInfoV3.mBlockSize, 44);
}

TEST(ProcessorHead, VersionChainIsFoundByRuntimeTypeCheck)
{
    StubProcessor processor;
    IProcessor* base = &processor;
    EXPECT_NE(dynamic_cast<IProcessor_V2*>(base), nullptr);
    EXPECT_NE(dynamic_cast<IProcessor_V4*>(base), nullptr);
    EXPECT_NE(dynamic_cast<IProcessor_V5*>(base), nullptr);
}

TEST(ProcessorHead, DefaultInfoByIndexStoresTheIdentifierOnlyOnSuccess)
{
    StubProcessor processor;
    ParamInfo info;
    // The start value differs from both indexes asked for below, so a store on the failing path
    // would show.
    std::int32_t identifier = -5;
    EXPECT_FALSE(processor.GetParameterInfoByIndex(3, &identifier, &info));
    EXPECT_EQ(identifier, -5);
    EXPECT_TRUE(processor.GetParameterInfoByIndex(7, &identifier, &info));
    EXPECT_EQ(identifier, 7);
    EXPECT_STREQ(info.mName, "Filter_Freq");
    EXPECT_TRUE(processor.Reserved5());
    EXPECT_TRUE(processor.Reserved6());
    EXPECT_FALSE(processor.GetParameterData(0, nullptr, nullptr));
    EXPECT_FALSE(processor.SetParameterData(0, nullptr, 0));
}

TEST(Records, ParamInfoStartsAsTheHostClearsIt)
{
    // Declared without braces, so the values below must come from the record's own initialisation
    // and not from zero-filling at the call site.
    ParamInfo info;
    EXPECT_EQ(info.mName[0], '\0');
    EXPECT_EQ(info.mName[255], '\0');
    EXPECT_EQ(ReadAt<float>(&info, 256), 0.0f);
    EXPECT_EQ(ReadAt<float>(&info, 260), 1.0f);
    EXPECT_EQ(ReadAt<std::int32_t>(&info, 264), 0);
    EXPECT_EQ(ReadAt<std::int32_t>(&info, 268), 0);
    EXPECT_EQ(ReadAt<std::int32_t>(&info, 272), 1);
    EXPECT_EQ(ReadAt<std::uint64_t>(&info, 280), 0u);
}

} // namespace
