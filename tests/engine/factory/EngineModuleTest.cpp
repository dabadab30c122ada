// The built zephProcessor.so, loaded the way the plug-in loads it (RTLD_NOW | RTLD_LOCAL, one
// symbol looked up by name): its exports, its factory, and a processor driven across the module
// border.

#include "engine/factory/FilterFrequencyText.h"
#include "engine/factory/ModuleEntry.h"
#include "engine/interface/KestovaProcessorInterface.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef ZEPH_ENGINE_MODULE
#error "ZEPH_ENGINE_MODULE must name the built zephProcessor.so"
#endif
#ifndef ZEPH_NM
#error "ZEPH_NM must name the nm program"
#endif

namespace {

using namespace Kestova::Processor;

// Valid indices run from 0 to 3210; the count itself is used below as the first index that must be
// refused.
constexpr std::uint32_t kParameterCount = 3211;
// Writing a parameter's index, as a float, to this parameter asks for that parameter's text. The
// answer comes back through GetOutputMessages under the index kToolTipText.
constexpr std::uint32_t kToolTipUpdate = 3194;
constexpr std::uint32_t kToolTipText = 3195;

// The host's version query: 0 without a processor, 1 when it is not an IProcessor_V2 (or the
// check fails), otherwise the version of the record GetInfo answers.
std::int32_t GetIProcessorVersion(IProcessor* processor)
{
    if (processor == nullptr)
        return 0;
    try {
        // The processor is made inside the module while this cast is compiled into the test, so it
        // succeeds only if the type information on both sides is recognised as the same type.
        auto* v2 = dynamic_cast<IProcessor_V2*>(processor);
        if (v2 == nullptr)
            return 1;
        return v2->GetInfo()->mVersion;
    } catch (...) {
        return 1;
    }
}

// A processor that knows only the oldest interface, as an old engine would build it.
class OldestProcessor final : public IProcessor
{
public:
    // The overrides only make the class complete. The version query never reaches GetInfo here,
    // because the cast to IProcessor_V2 fails first and the answer is 1.
    ProcessorInfo* GetInfo() override { return &mInfo; }
    bool Process(void*) override { return false; }
    bool SetUpProcessing(const float*) override { return true; }
    bool Init(IProcessorHandler*, void*) override { return true; }
    bool Terminate() override { return true; }
    bool GetParameter(std::uint32_t, float*) override { return false; }
    bool SetParameter(std::uint32_t, float) override { return false; }
    bool GetParameterInfo(std::uint32_t, ParamInfo*) override { return false; }

private:
    ProcessorInfo mInfo;
};

// Lets a unique_ptr own a dlopen handle. Closing can unload the module's code, including the
// destructors of the objects it made, so those objects must be destroyed before this runs.
struct ModuleCloser
{
    void operator()(void* handle) const
    {
        if (handle != nullptr)
            dlclose(handle);
    }
};

// Every test gets its own load of the module and its own factory. Processors are locals of the
// test body, so they are destroyed before the fixture's members, which then go in reverse order:
// the factory first, the module last.
class EngineModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // RTLD_NOW resolves every symbol at load time, so an unresolved one fails here with a
        // message instead of at its first call. RTLD_LOCAL keeps the module's symbols out of later
        // lookups.
        module.reset(dlopen(ZEPH_ENGINE_MODULE, RTLD_NOW | RTLD_LOCAL));
        // A failed ASSERT leaves SetUp at once and GoogleTest then skips the test body, so no test
        // runs with a null factory.
        ASSERT_NE(module, nullptr) << dlerror();
        getFactory = reinterpret_cast<GetProcessorFactoryFunction>(dlsym(module.get(), kProcessorFactoryExportName));
        ASSERT_NE(getFactory, nullptr) << dlerror();
        factory.reset(getFactory());
        ASSERT_NE(factory, nullptr);
    }

    // The caller owns the processor and must let it go before the fixture closes the module.
    std::unique_ptr<IProcessor> CreateProcessor()
    {
        return std::unique_ptr<IProcessor>(factory->CreateProcessor());
    }

    // Declared first so that it closes after the factory and processors are gone.
    std::unique_ptr<void, ModuleCloser> module;
    GetProcessorFactoryFunction getFactory = nullptr;
    std::unique_ptr<IProcessorFactory> factory;
};

std::vector<std::string> DynamicExports(const std::string& path)
{
    // Error output is merged into the listing, so a complaint from nm becomes an entry and upsets
    // the count of exports instead of going unnoticed.
    const std::string command = std::string(ZEPH_NM) + " -D --defined-only '" + path + "' 2>&1";
    std::vector<std::string> names;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {"<nm could not run>"};
    std::array<char, 1024> line;
    while (std::fgets(line.data(), line.size(), pipe) != nullptr) {
        std::istringstream fields(line.data());
        std::string address, type, name;
        fields >> address >> type >> name;
        // A defined symbol is printed as address, type and name. A line with fewer than three
        // words leaves name empty and is kept whole, so nothing nm prints is dropped.
        names.push_back(name.empty() ? line.data() : name);
    }
    // The exit status is added as one more entry, so a failing nm cannot pass for a module with
    // the right exports.
    const int status = pclose(pipe);
    if (status != 0)
        names.push_back("<nm failed with status " + std::to_string(status) + ">");
    return names;
}

TEST(EngineModuleExports, OnlyTheFactoryEntryIsExported)
{
    const std::vector<std::string> exports = DynamicExports(ZEPH_ENGINE_MODULE);
    std::string listing;
    for (const auto& name : exports)
        listing += name + "\n";
    // This must be an ASSERT: with an empty list the next line would read past the end.
    ASSERT_EQ(exports.size(), 1u) << "dynamic symbols of " << ZEPH_ENGINE_MODULE << ":\n" << listing;
    EXPECT_EQ(exports[0], "GetProcessorFactory");
}

TEST(EngineModuleExports, FileNameHasNoLibPrefix)
{
    const std::string path = ZEPH_ENGINE_MODULE;
    // Without a slash in the path find_last_of gives npos, and npos + 1 wraps to 0, so the whole
    // string is compared.
    EXPECT_EQ(path.substr(path.find_last_of('/') + 1), "zephProcessor.so");
}

TEST_F(EngineModuleTest, FactoryTextsAndVersion)
{
    EXPECT_STREQ(factory->mVersionText, "1.1.1.1264");
    EXPECT_STREQ(factory->mVendorText, "Kestova");
    EXPECT_STREQ(factory->mProductName, "Zeph V");
    EXPECT_EQ(factory->GetInterfaceVersion(), 5);

    std::unique_ptr<IProcessorFactory> second(getFactory());
    EXPECT_NE(second.get(), factory.get()) << "a new factory on every call";
}

TEST_F(EngineModuleTest, ProcessorInterfacesAreFoundAcrossTheModuleBorder)
{
    auto processor = CreateProcessor();
    ASSERT_NE(processor, nullptr);
    auto* v2 = dynamic_cast<IProcessor_V2*>(processor.get());
    auto* v4 = dynamic_cast<IProcessor_V4*>(processor.get());
    auto* v5 = dynamic_cast<IProcessor_V5*>(processor.get());
    ASSERT_NE(v2, nullptr);
    ASSERT_NE(v4, nullptr);
    ASSERT_NE(v5, nullptr);
    // The byte offsets 8 and 72 used in other tests are counted from the IProcessor address, so
    // they hold for the later interfaces only while all of them share that address.
    EXPECT_EQ(static_cast<void*>(v4), static_cast<void*>(processor.get())) << "single inheritance: one address";
    EXPECT_EQ(GetIProcessorVersion(processor.get()), 5);

    OldestProcessor oldest;
    EXPECT_EQ(GetIProcessorVersion(&oldest), 1);
    EXPECT_EQ(GetIProcessorVersion(nullptr), 0);
}

TEST_F(EngineModuleTest, InfoBeforeAndAfterInit)
{
    auto processor = CreateProcessor();
    ASSERT_NE(processor, nullptr);
    const ProcessorInfo* info = processor->GetInfo();
    // The host writes its record at a fixed byte offset, so the position is part of the interface:
    // moving a member ahead of it would send that write to the wrong place.
    EXPECT_EQ(reinterpret_cast<const char*>(info), reinterpret_cast<const char*>(processor.get()) + 72);
    EXPECT_EQ(info->mParameterNumber, 0) << "before Init";
    EXPECT_EQ(processor->mInfoV3.mParameterNumber, 0) << "before Init, version 3 copy";
    EXPECT_EQ(info->mOutputsNb, 2);
    EXPECT_EQ(info->mInputsNb, 0);
    EXPECT_EQ(info->mBlockSize, 44);
    EXPECT_EQ(info->mVersion, 5);

    EXPECT_TRUE(processor->Init(nullptr, nullptr));
    // The pointer was taken before Init, so this also shows that Init updates the record in place
    // and a host may keep the pointer.
    EXPECT_EQ(info->mParameterNumber, static_cast<std::int32_t>(kParameterCount));
    EXPECT_EQ(processor->mInfoV3.mParameterNumber, static_cast<std::int32_t>(kParameterCount));
    auto* v5 = dynamic_cast<IProcessor_V5*>(processor.get());
    ASSERT_NE(v5, nullptr);
    EXPECT_EQ(v5->mInfoV4.mParameterNumber, static_cast<std::int32_t>(kParameterCount));
    EXPECT_EQ(v5->GetParameterCount(), static_cast<std::int32_t>(kParameterCount));
    EXPECT_EQ(v5->GetInterfaceVersion(), 5);
}

TEST_F(EngineModuleTest, BlockSizesAndLatencyAsTheHostSetsThemUp)
{
    auto processor = CreateProcessor();
    auto* v5 = dynamic_cast<IProcessor_V5*>(processor.get());
    ASSERT_NE(v5, nullptr);
    // Rates of 0 and 200000 Hz fall back to 44 frames. The sizes are all multiples of 4: 22050 Hz
    // gives 24 rather than 22, and 1000 Hz gives 4 rather than 1.
    const struct
    {
        const char* name;
        float rate;
        std::int32_t frames;
    } cases[] = {{"0 Hz", 0.0f, 44}, {"200000 Hz", 200000.0f, 44}, {"22050 Hz", 22050.0f, 24},
                 {"1000 Hz", 1000.0f, 4}, {"48000 Hz", 48000.0f, 48}, {"96000 Hz", 96000.0f, 96}};
    for (const auto& c : cases) {
        const std::int32_t frames = v5->GetBlockSizeForSampleRate(c.rate);
        EXPECT_EQ(frames, c.frames) << c.name;

        // The host's own copy, with the new block size, written back over the version-5 copy.
        ProcessorInfo hostCopy = *v5->GetInfo();
        hostCopy.mBlockSize = frames;
        char v3Before[kProcessorInfoSizeV3];
        char* bytes = reinterpret_cast<char*>(static_cast<IProcessor*>(v5));
        // The version 3 copy is saved before the host's write and compared after the set-up, so a
        // change made by either of the two would show.
        std::memcpy(v3Before, bytes + 8, sizeof(v3Before));
        std::memcpy(bytes + 72, &hostCopy, kProcessorInfoSizeV5);
        // One processor goes through all the cases, so set-up has to succeed repeatedly, and with
        // a rate of 0 as well. The latency must follow each new block size.
        EXPECT_TRUE(v5->SetUpProcessing(&c.rate)) << c.name;
        EXPECT_EQ(v5->GetLatency(), frames) << c.name;
        EXPECT_EQ(std::memcmp(v3Before, bytes + 8, sizeof(v3Before)), 0) << c.name;
    }
}

TEST_F(EngineModuleTest, FilterFrequencyToolTip)
{
    auto processor = CreateProcessor();
    auto* v5 = dynamic_cast<IProcessor_V5*>(processor.get());
    ASSERT_NE(v5, nullptr);
    v5->Init(nullptr, nullptr);
    // The switch counts as four-pole from 0.5 on: with both values at 0.5 the four-pole formula
    // gives about 228.1 Hz, where the two-pole one would give about 200. The two-pole ends are
    // about 29.1 and 1373.8 Hz.
    const struct
    {
        const char* name;
        float freq;
        float fourPole;
        double expectedHz;
    } cases[] = {{"two-pole, freq 0", 0.0f, 0.0f, std::exp(3.3703325)},
                 {"two-pole, freq 1", 1.0f, 0.0f, std::exp(3.8550234 + 3.3703325)},
                 {"four-pole, freq 0.5", 0.5f, 0.5f, 0.9 * std::exp(3.65 * 0.5 - 4.9615383) * 5835.681},
                 {"four-pole, freq 1", 1.0f, 1.0f, 0.9 * std::exp(3.65 - 4.9615383) * 5835.681}};
    for (const auto& c : cases) {
        // Index 25 holds the frequency and 27 the pole switch. Both are written before the text is
        // asked for, so that it describes the new values.
        v5->SetParameter(25, c.freq);
        v5->SetParameter(27, c.fourPole);
        EXPECT_TRUE(v5->SetParameter(kToolTipUpdate, 25.0f)) << c.name;
        DataMessage* list = nullptr;
        std::int32_t count = 0;
        ASSERT_TRUE(v5->GetOutputMessages(&list, &count)) << c.name;
        ASSERT_EQ(count, 1) << c.name;
        EXPECT_EQ(list[0].mIndex, kToolTipText) << c.name;
        EXPECT_EQ(list[0].mSize, 256u) << c.name;
        // The message always reports 256 bytes, so the text's own length comes from its
        // terminator.
        const std::string text = static_cast<const char*>(list[0].mData);
        // With fewer than three characters size() - 3 would wrap around and substr would throw.
        ASSERT_GE(text.size(), 4u) << c.name;
        EXPECT_EQ(text.substr(text.size() - 3), " Hz") << c.name << ": " << text;
        // stod stops at the space before Hz. One decimal may be off by 0.05 from rounding; the
        // rest of the tolerance covers single-precision error, which grows with the frequency.
        EXPECT_NEAR(std::stod(text), c.expectedHz, 0.051 + c.expectedHz * 1e-5) << c.name << ": " << text;
        EXPECT_FALSE(v5->GetOutputMessages(&list, &count)) << c.name << ": second call";
    }

    // A fractional number below the parameter count is still accepted; it leaves an empty text
    // pending, which counts as a message.
    EXPECT_TRUE(v5->SetParameter(kToolTipUpdate, 3195.5f));
    DataMessage* list = nullptr;
    std::int32_t count = 0;
    ASSERT_TRUE(v5->GetOutputMessages(&list, &count)) << "3195.5: a pending empty text";
    EXPECT_STREQ(static_cast<const char*>(list[0].mData), "");
    // The empty text was already collected above, so a message found now could only come from this
    // write.
    EXPECT_TRUE(v5->SetParameter(kToolTipUpdate, 3211.0f));
    EXPECT_FALSE(v5->GetOutputMessages(&list, &count)) << "3211: nothing";
}

TEST_F(EngineModuleTest, IndicesPastTheParametersAreRejected)
{
    auto processor = CreateProcessor();
    processor->Init(nullptr, nullptr);
    EXPECT_FALSE(processor->SetParameter(kParameterCount, 0.5f));
    ParamInfo info;
    // An unlikely starting value shows that a refused query leaves the identifier alone.
    std::int32_t identifier = -5;
    EXPECT_FALSE(processor->GetParameterInfoByIndex(kParameterCount, &identifier, &info));
    EXPECT_EQ(identifier, -5);
    ASSERT_TRUE(processor->GetParameterInfoByIndex(kToolTipText, &identifier, &info));
    EXPECT_EQ(identifier, static_cast<std::int32_t>(kToolTipText));
    EXPECT_STREQ(info.mName, "ToolTipText");
    EXPECT_EQ(info.mIsValue, 0);
    EXPECT_EQ(info.mDataSize, 256u);
    // The record is cleared so that nothing from the previous query can satisfy the checks below.
    info = ParamInfo{};
    ASSERT_TRUE(processor->GetParameterInfo(kToolTipUpdate, &info));
    EXPECT_STREQ(info.mName, "ToolTipUpdate");
    EXPECT_EQ(info.mIsValue, 1);
}

// The functions' loop ranges come after the output levels: named, written and read back
// through the module as normalized values (point indices over 15, the switch over 1).
TEST_F(EngineModuleTest, FunctionLoopRangesAfterTheOutputLevels)
{
    auto processor = CreateProcessor();
    processor->Init(nullptr, nullptr);
    const char* fields[] = {"LoopStart", "LoopEnd", "LoopRange"};
    const float defaults[] = {0.0f, 1.0f / 15.0f, 0.0f};
    for (std::uint32_t i = 0; i < 12; ++i) {
        // Four functions with three fields each fill 3198 to 3209. For i = 4 the index is 3202 and
        // the name is Func2_LoopEnd, from 4 / 3 + 1 = 2 and 4 % 3 = 1.
        const std::uint32_t index = 3198 + i;
        ParamInfo info;
        ASSERT_TRUE(processor->GetParameterInfo(index, &info)) << index;
        EXPECT_EQ(std::string(info.mName), "Func" + std::to_string(i / 3 + 1) + "_" + fields[i % 3]) << index;
        float value = -1.0f;
        EXPECT_TRUE(processor->GetParameter(index, &value)) << index;
        EXPECT_FLOAT_EQ(value, defaults[i % 3]) << index << ": a new engine's range is off, from point 1 to 2";
        // The same value goes to the switch as well, and it must read back as written, not snapped
        // to 0 or 1.
        EXPECT_TRUE(processor->SetParameter(index, 2.0f / 15.0f)) << index;
        EXPECT_TRUE(processor->GetParameter(index, &value)) << index;
        EXPECT_FLOAT_EQ(value, 2.0f / 15.0f) << index;
    }
    float value = 0.0f;
    EXPECT_TRUE(processor->SetParameter(3199, 7.0f)) << "out of range: the nearer end";
    EXPECT_TRUE(processor->GetParameter(3199, &value));
    EXPECT_FLOAT_EQ(value, 1.0f);
}

TEST_F(EngineModuleTest, HostBlockSequenceAcrossTheBorder)
{
    auto processor = CreateProcessor();
    auto* v5 = dynamic_cast<IProcessor_V5*>(processor.get());
    ASSERT_NE(v5, nullptr);
    v5->Init(nullptr, nullptr);

    std::array<float, 48> left, right;
    // The outputs start at 3, so a zero found later was written by the processor and is not just
    // an untouched buffer.
    left.fill(3.0f);
    right.fill(3.0f);
    float* outputs[] = {left.data(), right.data()};
    KestovaProcessData data;
    data.mOutputs = outputs;
    data.mOutputsNb = 2;
    data.mFrames = 48;
    // A marker value: it must survive the call before set-up, and the calls after set-up must
    // replace it with 0.
    data.mOutputMidiNb = 42;
    EXPECT_TRUE(v5->ProcessV4(&data)) << "before set-up";
    EXPECT_EQ(left[47], 0.0f);
    EXPECT_EQ(data.mOutputMidiNb, 42u) << "before set-up only the outputs are written";

    const float rate = 48000.0f;
    ProcessorInfo hostCopy = *v5->GetInfo();
    hostCopy.mBlockSize = v5->GetBlockSizeForSampleRate(rate);
    // The block size goes into the processor's record before SetUpProcessing, which receives
    // nothing but the rate.
    std::memcpy(reinterpret_cast<char*>(static_cast<IProcessor*>(v5)) + 72, &hostCopy, sizeof(hostCopy));
    ASSERT_TRUE(v5->SetUpProcessing(&rate));

    for (int block = 0; block < 3; ++block) {
        left.fill(3.0f);
        // The host's order within a block: begin, write parameters, end the changes, push the
        // notes, then process.
        EXPECT_TRUE(v5->BeginProcessBlock());
        EXPECT_TRUE(v5->SetParameter(100, 0.25f));
        EXPECT_TRUE(v5->EndParameterChanges());
        // Far more notes than the block has frames, and every push must still be accepted. The
        // pitches cycle from 40 to 79, so each comes up several times.
        for (int i = 0; i < 300; ++i) {
            const KestovaMIDIPacket note{0x90, static_cast<std::uint8_t>(40 + i % 40), 100, 0, 0, 3};
            EXPECT_TRUE(v5->PushMidiEvent(&note));
        }
        EXPECT_TRUE(v5->ProcessV4(&data));
        EXPECT_EQ(data.mOutputMidiNb, 0u) << "block " << block;
        EXPECT_EQ(left[0], 0.0f) << "block " << block;
        ParameterPacket* parameters = nullptr;
        DataMessage* messages = nullptr;
        // The call answers false but must still set the count, so -1 has to become 0.
        std::int32_t count = -1;
        EXPECT_FALSE(v5->GetOutputParameters(&parameters, &count));
        EXPECT_EQ(count, 0);
        EXPECT_FALSE(v5->GetOutputMessages(&messages, &count));
    }
    // The value written inside the blocks is still there after three rounds of processing.
    float value = -1.0f;
    EXPECT_TRUE(v5->GetParameter(100, &value));
    EXPECT_FLOAT_EQ(value, 0.25f);
    EXPECT_TRUE(v5->Terminate());
}

TEST(FilterFrequencyText, FormatsOneDecimalAndHz)
{
    char text[256];
    FormatFilterFrequencyText(0.0f, 0.0f, sizeof(text), text);
    EXPECT_STREQ(text, "29.1 Hz");
    FormatFilterFrequencyText(std::nanf(""), 0.0f, sizeof(text), text);
    EXPECT_STREQ(text, "29.1 Hz") << "NaN reads as 0";
    // Five bytes hold four characters and the terminator, so 1373.8 Hz is cut after 1373.
    char small[5];
    FormatFilterFrequencyText(1.0f, 0.0f, sizeof(small), small);
    EXPECT_STREQ(small, "1373") << "cut to the buffer, terminated";
    EXPECT_EQ(FilterFrequencyHz(1.0f, 0.49f) > 1000.0f, true);
    // The cap is 3 * 5835.681, about 17507 Hz. A frequency value of 10 lies far outside 0 to 1,
    // and the uncapped exponential would give a result many orders of magnitude larger.
    EXPECT_LE(FilterFrequencyHz(10.0f, 1.0f), 3.0f * 5835.681f + 0.01f) << "four-pole cap";
}

} // namespace

namespace {

// The engine index of the parameter with this name, as the host's parameter table finds it.
std::int32_t IndexNamed(IProcessor& processor, const char* name)
{
    // A linear search by exact name. The first match wins and -1 means not found, so callers check
    // the sign before turning the result into an unsigned index.
    for (std::uint32_t index = 0; index < kParameterCount; ++index) {
        ParamInfo info;
        if (processor.GetParameterInfo(index, &info) && std::string(info.mName) == name)
            return static_cast<std::int32_t>(index);
    }
    return -1;
}

} // namespace

// The memory extension found across the border: an effect selected after the set-up asks for its
// memory, PrepareForParameter makes it ahead of a write, PrepareMemory makes what was asked for.
TEST_F(EngineModuleTest, TheMemoryExtensionPreparesNewlySelectedEffects)
{
    auto processor = CreateProcessor();
    auto* v6 = dynamic_cast<IProcessor_V6*>(processor.get());
    ASSERT_NE(v6, nullptr);
    ASSERT_TRUE(processor->Init(nullptr, nullptr));
    const float rate = 48000.0f;
    v6->mInfoV5.mBlockSize = v6->GetBlockSizeForSampleRate(rate);
    ASSERT_TRUE(processor->SetUpProcessing(&rate));
    EXPECT_FALSE(v6->IsMemoryWanted()) << "the default patch selects no effect";
    EXPECT_EQ(v6->PrepareMemory(), 0);

    const std::int32_t fx1 = IndexNamed(*processor, "FX1_ModuleType");
    const std::int32_t fx2 = IndexNamed(*processor, "FX2_ModuleType");
    ASSERT_GE(fx1, 0);
    ASSERT_GE(fx2, 0);
    // An effect type n is written as n / 9, so delay is type 2, reverb type 1 and overdrive type
    // 6.
    const float delay = 2.0f / 9.0f, reverb = 1.0f / 9.0f, overdrive = 6.0f / 9.0f;
    // The answer is 1 when memory was made and 0 when there was nothing to make.
    EXPECT_EQ(v6->PrepareForParameter(static_cast<std::uint32_t>(fx1), overdrive), 0) << "no delay lines";
    EXPECT_EQ(v6->PrepareForParameter(static_cast<std::uint32_t>(fx1), delay), 1) << "made ahead";
    // The write uses the memory made just before, so nothing is wanted afterwards. The second slot
    // is written without that step and therefore keeps asking until PrepareMemory has run.
    processor->SetParameter(static_cast<std::uint32_t>(fx1), delay);
    EXPECT_FALSE(v6->IsMemoryWanted()) << "the rings made ahead are taken";
    processor->SetParameter(static_cast<std::uint32_t>(fx2), reverb);
    EXPECT_TRUE(v6->IsMemoryWanted());
    EXPECT_EQ(v6->PrepareMemory(), 1);
    EXPECT_FALSE(v6->IsMemoryWanted());
    EXPECT_EQ(v6->PrepareForParameter(kParameterCount + 100, delay), 0) << "past the parameters";
}
