#include "wrapperlib/KestovaProcessor/HostRig.h"
#include "wrapperlib/src/KestovaProcessor/EngineFloatMode.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <filesystem>
#include <ctime>

namespace {

using namespace ZephTest;
using Kestova::WrapperLib::kMxcsrEngineMode;
using Kestova::WrapperLib::MultiPlugInHandler;

// ctime's text without blanks and newlines, as a dump file name: "ThuDec1704:17:372026.dumplog".
std::string CtimeName(std::time_t when)
{
    char text[64] = {};
    ctime_r(&when, text);
    std::string name;
    for (const char* c = text; *c != '\0'; ++c)
        if (*c != ' ' && *c != '\n')
            name += *c;
    return name + ".dumplog";
}

FakeEngineSettings WithVersion(std::int32_t version)
{
    FakeEngineSettings settings;
    settings.version = version;
    settings.feedbacks = 1;
    settings.sideChains = 1;
    settings.noOutputMidi = 1;
    return settings;
}

// Which block operation each interface version gets, and what the handler's info copy keeps.
struct DispatchCase
{
    const char* name;
    std::int32_t version;
    bool legacyInfo;
    std::int32_t infoVersion;
    std::int32_t direct, v3, v4;
    std::int32_t sideChains;   // copied from version 4
    std::uint8_t noOutputMidi; // copied from version 5
};

class HandlerDispatch : public ::testing::TestWithParam<DispatchCase>
{
};

TEST_P(HandlerDispatch, PicksTheBlockOperationByInterfaceVersion)
{
    const DispatchCase& c = GetParam();
    HostRig rig(WithVersion(c.version), 44100.0f, c.legacyInfo);
    ASSERT_TRUE(rig.initialised);
    const ProcessorInfo* info = rig.handler->GetInfo();
    EXPECT_EQ(info->mVersion, c.infoVersion);
    EXPECT_EQ(info->mSideChainInputsNb, c.sideChains);
    EXPECT_EQ(info->mNoOutputMidi, c.noOutputMidi);
    EXPECT_EQ(info->mFeedbacksNb, c.infoVersion >= 2 ? 1 : 0);

    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(rig.Run(100));
    const std::int32_t engineBlocks = 300 / 44;
    EXPECT_EQ(rig.engine->directCalls, c.direct * 3);
    EXPECT_EQ(rig.engine->v3Calls, c.v3 * engineBlocks);
    EXPECT_EQ(rig.engine->v4Calls, c.v4 * engineBlocks);
    // A version-2 engine gets an initialised re-blocker with the block size, though it is not used.
    EXPECT_EQ(rig.handler->GetRebufferizer().GetBlockSize(), c.infoVersion >= 2 ? 44 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, HandlerDispatch,
    ::testing::Values(DispatchCase{"v2", 2, false, 2, 1, 0, 0, 0, 0}, DispatchCase{"v3", 3, false, 3, 0, 1, 0, 0, 0},
                      DispatchCase{"v4", 4, false, 4, 0, 0, 1, 1, 0}, DispatchCase{"v5", 5, false, 5, 0, 0, 1, 1, 1},
                      DispatchCase{"v5legacy", 5, true, 0, 1, 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlugInHandler, AProcessorWithoutVersionTwoIsVersionOneAndProcessedDirectly)
{
    struct LegacyFactory : IProcessorFactory
    {
        std::int32_t GetInterfaceVersion() override { return 1; }
        IProcessor* CreateProcessor() override { return engine = new FakeLegacyEngine; }
        FakeLegacyEngine* engine = nullptr;
    } factory;
    PlugInHandler handler("Legacy", &factory);
    EXPECT_EQ(PlugInHandler::GetIProcessorVersion(handler.GetProcessor()), 1);
    EXPECT_EQ(PlugInHandler::GetIProcessorVersion(nullptr), 0);
    ASSERT_TRUE(handler.Init(false));
    EXPECT_EQ(handler.GetInfo()->mVersion, 0);
    EXPECT_EQ(handler.GetInfo()->mParameterNumber, 2);

    std::vector<float> in(16, 0.5f), out(16, 0.0f);
    float* ins[] = {in.data(), in.data()};
    float* outs[] = {out.data(), out.data()};
    KestovaProcessData data;
    data.mInputs = ins;
    data.mInputsNb = 2;
    data.mOutputs = outs;
    data.mOutputsNb = 2;
    data.mFrames = 16;
    EXPECT_TRUE(handler.Process(&data));
    EXPECT_EQ(factory.engine->directCalls, 1);
    EXPECT_EQ(out[15], 0.5f); // no re-blocking latency
}

TEST(PlugInHandler, NumbersParametersAndLogsDuplicates)
{
    struct Case
    {
        const char* name;
        bool duplicateName, duplicateId;
        const char* expectedLine;
    };
    for (const Case& c : {Case{"name", true, false, "Duplicate param name: Param0, idx: 1, paramId:1"},
                          Case{"id", false, true, "Duplicate param id: 1 for param: Param2, idx: 2"}}) {
        SCOPED_TRACE(c.name);
        LogCapture log({"process"});
        FakeEngineSettings settings;
        settings.duplicateName = c.duplicateName;
        settings.duplicateId = c.duplicateId;
        HostRig rig(settings);
        ASSERT_TRUE(rig.initialised);
        EXPECT_EQ(log.Count("Duplicate param"), 1u) << log.All();
        EXPECT_EQ(log.Count(c.expectedLine), 1u) << log.All();
        const auto& names = rig.handler->GetParamIndexByName();
        const auto& infos = rig.handler->GetParamInfos();
        if (c.duplicateName) {
            EXPECT_EQ(names.at("Param0"), 0); // the first mapping stays
            EXPECT_EQ(names.size(), 3u);
            EXPECT_EQ(infos.size(), 4u);
        } else {
            EXPECT_STREQ(infos.at(1).mName, "Param2"); // the last info wins
            EXPECT_EQ(infos.at(1).mValuesNb, 2);
            EXPECT_EQ(infos.size(), 3u);
            EXPECT_EQ(names.size(), 4u);
        }
    }
}

TEST(PlugInHandler, EmptyParameterListIsAnAssertionLineAndInitGoesOn)
{
    LogCapture log({"internal"});
    FakeEngineSettings settings;
    settings.parameterCount = 0;
    HostRig rig(settings);
    EXPECT_TRUE(rig.initialised);
    EXPECT_EQ(log.Count("assert fail  => inProcessor.GetInfo().mParameterNumber != 0"), 1u) << log.All();
    EXPECT_EQ(log.Count("ERROR : inProcessor.GetInfo().mParameterNumber empty !"), 1u);
}

TEST(PlugInHandler, RefusesWorkBeforeInitAndAfterAFailedInit)
{
    LogCapture log({"process", "init"});
    FakeEngineSettings settings;
    settings.initFails = true;
    HostRig rig(settings);
    EXPECT_FALSE(rig.initialised);
    EXPECT_EQ(log.Count("Processor init failed"), 1u);
    const float rate = 48000.0f;
    EXPECT_FALSE(rig.handler->SetUpProcessing(&rate));
    EXPECT_EQ(log.Count("PlugInHandler : audio engine not yet initialized"), 1u);
    EXPECT_FALSE(rig.Run(64));
    EXPECT_FALSE(rig.handler->SetParameter(0, 1.0f));
    EXPECT_FALSE(rig.handler->Terminate());
    EXPECT_EQ(log.Count("ERROR : Handler is not initialized, always call initialize first"), 1u);

    PlugInHandler empty("None", nullptr);
    EXPECT_FALSE(empty.Init(false));
    EXPECT_EQ(log.Count("Processor has not been initialized"), 1u);
}

TEST(PlugInHandler, SetUpWritesTheBlockSizeIntoTheEnginesOwnRecord)
{
    LogCapture log({"process"});
    for (std::int32_t version : {4, 5}) {
        FakeEngineSettings settings;
        settings.version = version;
        settings.blockSize = 48;
        HostRig rig(settings, 48000.0f);
        ASSERT_TRUE(rig.setUp);
        EXPECT_EQ(rig.handler->GetInfo()->mBlockSize, 48);
        if (version == 5) {
            EXPECT_EQ(rig.engine->blockSizeAtSetUp, 48);
        } else {
            EXPECT_EQ(rig.engine->mInfoV4.mBlockSize, 48);
            EXPECT_EQ(rig.engine->mInfoV4.mVersion, 4);
        }
        EXPECT_EQ(rig.engine->setUpRate, 48000.0f);
    }
    EXPECT_EQ(log.Count("Changed rebufferized buffer size to 48 samples"), 2u) << log.All();
    EXPECT_EQ(log.Count("SetUpProcessing to audio engine, samplerate=48000"), 2u);
}

TEST(PlugInHandler, TerminateEmptiesTheTablesAndInitMayRunAgain)
{
    HostRig rig(FakeEngineSettings{});
    ASSERT_TRUE(rig.initialised);
    EXPECT_TRUE(rig.handler->Terminate());
    EXPECT_FALSE(rig.handler->IsInitialised());
    EXPECT_TRUE(rig.handler->GetParamInfos().empty());
    EXPECT_EQ(rig.engine->terminateCalls, 1);
    EXPECT_TRUE(rig.handler->Init(false));
    EXPECT_EQ(rig.handler->GetParamInfos().size(), 4u);
    EXPECT_EQ(rig.engine->initContext, &rig.handler->GetRebufferizer());
}

TEST(PlugInHandler, EngineLogTypesMapToLevels)
{
    LineRecorder log({"external"});
    HostRig rig(FakeEngineSettings{});
    struct Case
    {
        std::int32_t type;
        const char* text;
        const char* level;
    };
    for (const Case& c : {Case{1, "engine says one", "warning"}, Case{2, "engine says two", "error"},
                          Case{7, "engine says seven", "notice"}, Case{0, "engine says zero", "notice"}}) {
        rig.handler->Log(c.text, c.type);
        EXPECT_EQ(log.LevelOf(c.text), c.level) << c.type;
    }
}

TEST(PlugInHandler, DumpDataWritesExactlyTheBytesToATimeNamedFile)
{
    ScratchFolder folder;
    ScopedCurrentFolder inFolder(folder.Path());
    LogCapture log({"external"});
    HostRig rig(FakeEngineSettings{});
    const std::string bytes("ab\0\0cd\0ef\0", 10);
    const std::string before = CtimeName(std::time(nullptr));
    rig.handler->DumpData(bytes.data(), bytes.size());
    const std::string after = CtimeName(std::time(nullptr));

    std::vector<std::filesystem::path> dumps;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        dumps.push_back(entry.path());
    ASSERT_EQ(dumps.size(), 1u);
    const std::string name = dumps[0].filename().string();
    EXPECT_TRUE(name == before || name == after) << name << " " << before;
    EXPECT_EQ(std::filesystem::file_size(dumps[0]), 10u);
    EXPECT_EQ(ReadFile(dumps[0]), bytes);
    EXPECT_EQ(log.Count("Dump data in file " + name), 1u) << log.All();
}

// The engine runs with FTZ and DAZ in every call; the caller's own mode comes back afterwards,
// whether it preserved denormals, flushed them itself, or the engine threw.
TEST(PlugInHandler, EngineCallsRunFlushedAndTheHostFloatStateIsRestored)
{
    const unsigned original = _mm_getcsr();
    // Status flags (bits 0-5) may be raised by the test's own arithmetic; compare the controls.
    const auto ControlBits = [] { return _mm_getcsr() & ~0x3Fu; };
    struct Case
    {
        const char* name;
        unsigned hostMode; // bits of FTZ/DAZ the host runs with
        bool engineThrows;
    };
    for (const Case& c : {Case{"preserving", 0u, false}, Case{"host FTZ", 0x8000u, false},
                          Case{"host FTZ+DAZ", 0x8040u, false}, Case{"engine throws", 0u, true}}) {
        SCOPED_TRACE(c.name);
        LogCapture log({"process"});
        const unsigned host = (original & ~kMxcsrEngineMode & ~0x3Fu) | c.hostMode;
        _mm_setcsr(host);
        FakeEngineSettings settings;
        settings.throwInProcess = c.engineThrows;
        settings.feedbacks = 1;
        {
            HostRig rig(settings);
            EXPECT_EQ(ControlBits(), host);
            std::vector<ParameterPacket> parameters{{1, 0, 0.5f}, {1, 50, 0.7f}};
            std::vector<KestovaMIDIPacket> midi{{0x90, 60, 100, 0, 3, 3}};
            DataMessage message;
            message.mIndex = 2;
            message.mSize = 1;
            const std::uint8_t byte = 9;
            message.mData = &byte;
            KestovaProcessData data = rig.Block(100, &parameters, &midi);
            data.mDataMessages = &message;
            data.mDataMessagesNb = 1;
            rig.handler->Process(&data);
            EXPECT_EQ(ControlBits(), host);
            float value = 0.0f;
            rig.handler->SetParameter(0, 0.1f);
            rig.handler->GetParameter(0, &value);
            const std::uint32_t size = 1;
            rig.handler->SetParameterData(2, &byte, &size);
            EXPECT_EQ(ControlBits(), host);
            const float rate = 96000.0f;
            rig.handler->SetUpProcessing(&rate);
            EXPECT_EQ(ControlBits(), host);
            EXPECT_GT(rig.engine->calls, 10);
            EXPECT_EQ(rig.engine->callsOutsideEngineMode, 0);
            EXPECT_EQ(rig.engine->lastDataFirstByte, 9);
            if (c.engineThrows) {
                EXPECT_TRUE(rig.handler->ReportDroppedEvents());
                EXPECT_EQ(log.Count("Engine FakeEngine threw 2 exceptions while processing"), 1u) << log.All();
            } else {
                EXPECT_FALSE(rig.handler->ReportDroppedEvents());
            }
        }
        EXPECT_EQ(ControlBits(), host);
    }
    _mm_setcsr(original);
}

TEST(MultiPlugInHandler, SecondProcessorParametersFollowTheFirstOnes)
{
    FakeEngineSettings settings;
    FakeEngineFactory first(settings, "Main");
    FakeEngineFactory second(settings, "Pre");
    MultiPlugInHandler handler("Main", &first, &second);
    ASSERT_TRUE(handler.Init(false));
    EXPECT_EQ(handler.GetIdOffset(), 4);
    EXPECT_EQ(handler.GetParamInfos().size(), 8u);
    EXPECT_EQ(handler.GetParamIndexByName().size(), 4u); // same names: the first processor's stay

    EXPECT_TRUE(handler.SetParameter(1, 0.3f));
    EXPECT_TRUE(handler.SetParameter(5, 0.9f));
    EXPECT_EQ(first.lastCreated->values[1], 0.3f);
    EXPECT_EQ(second.lastCreated->values[1], 0.9f);
    float value = 0.0f;
    EXPECT_TRUE(handler.GetParameter(5, &value));
    EXPECT_EQ(value, 0.9f);

    const float rate = 44100.0f;
    ASSERT_TRUE(handler.SetUpProcessing(&rate));
    std::vector<float> in(256, 0.25f), out(256, 1.0f);
    float* ins[] = {in.data(), in.data()};
    float* outs[] = {out.data(), out.data()};
    std::vector<ParameterPacket> parameters{{6, 0, 0.75f}};
    KestovaProcessData data;
    data.mInputs = ins;
    data.mInputsNb = 2;
    data.mOutputs = outs;
    data.mOutputsNb = 2;
    data.mFrames = 100;
    data.mParameterChanges = parameters.data();
    data.mParameterChangesNb = 1;
    EXPECT_TRUE(handler.ProcessSecondary(&data));
    EXPECT_EQ(parameters[0].mIndex, 2u);
    EXPECT_EQ(second.lastCreated->values[2], 0.75f);
    EXPECT_EQ(second.lastCreated->v4Calls, 2);
    EXPECT_EQ(first.lastCreated->v4Calls, 0);
    EXPECT_TRUE(handler.Terminate());
    EXPECT_EQ(second.lastCreated->terminateCalls, 1);
}

TEST(PlugInHandler, PlainHandlerHasNoSecondaryProcessing)
{
    HostRig rig(FakeEngineSettings{});
    KestovaProcessData data = rig.Block(64);
    EXPECT_FALSE(rig.handler->ProcessSecondary(&data));
}

} // namespace

// Engines of one class that report the same list share one copy of the tables; a different list,
// a list with repeats, another handler's end or a second processor appended never reach it.
TEST(PlugInHandler, EnginesReportingTheSameListShareOneReadOnlyCopy)
{
    using Kestova::WrapperLib::EngineParamTableCache;
    const std::size_t before = EngineParamTableCache::SharedCount();
    FakeEngineSettings settings;
    HostRig one(settings), two(settings);
    ASSERT_TRUE(one.initialised && two.initialised);
    EXPECT_EQ(one.handler->GetParamTables(), two.handler->GetParamTables());
    EXPECT_EQ(EngineParamTableCache::SharedCount(), before + 1);
    EXPECT_EQ(two.handler->GetParamIndexByName().at("Param3"), 3);
    EXPECT_STREQ(two.handler->GetParamInfos().at(2).mName, "Param2");

    // Same class, same count, other names: its own tables, and the shared ones unchanged.
    const char* const otherNames[] = {"Cutoff"};
    FakeEngineSettings renamed = settings;
    renamed.names = otherNames;
    renamed.nameCount = 1;
    HostRig other(renamed);
    ASSERT_TRUE(other.initialised);
    EXPECT_NE(other.handler->GetParamTables(), one.handler->GetParamTables());
    EXPECT_EQ(other.handler->GetParamIndexByName().count("Cutoff"), 1u);
    EXPECT_EQ(one.handler->GetParamIndexByName().count("Cutoff"), 0u);

    // A list with a repeated name is read for each engine (and logged each time).
    FakeEngineSettings repeated = settings;
    repeated.duplicateName = true;
    LogCapture log({"process"});
    HostRig firstRepeat(repeated), secondRepeat(repeated);
    EXPECT_NE(firstRepeat.handler->GetParamTables(), secondRepeat.handler->GetParamTables());
    EXPECT_EQ(log.Count("Duplicate param name: Param0"), 2u) << log.All();

    // One handler's end leaves the other's tables whole; a second processor appended to a
    // shared list makes a copy.
    EXPECT_TRUE(one.handler->Terminate());
    EXPECT_TRUE(one.handler->GetParamInfos().empty());
    EXPECT_EQ(two.handler->GetParamInfos().size(), 4u);
    FakeEngineFactory main(settings, "Main");
    FakeEngineFactory pre(settings, "Pre");
    MultiPlugInHandler multi("Main", &main, &pre);
    ASSERT_TRUE(multi.Init(false));
    EXPECT_EQ(multi.GetParamInfos().size(), 8u);
    EXPECT_EQ(two.handler->GetParamInfos().size(), 4u);
    EXPECT_EQ(two.handler->GetParamTables()->infos.find(5), two.handler->GetParamInfos().end());

    // The shared copy lives while a handler holds it.
    const std::size_t held = EngineParamTableCache::SharedCount();
    two.handler->Terminate();
    EXPECT_LT(EngineParamTableCache::SharedCount(), held);
}
