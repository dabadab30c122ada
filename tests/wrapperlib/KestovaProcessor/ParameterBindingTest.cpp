// Binding controller parameters to engine parameters by name, the value push into a freshly
// bound engine, and the conversions between the controller's and the engine's scales.
#include "wrapperlib/KestovaProcessor/EngineSlotsSupport.h"
#include "wrapperlib/KestovaProcessor/HostRig.h"

#include <cmath>
#include <vector>

namespace EngineSlotsTest {
namespace {

using Kestova::Processor::ParameterPacket;

const char* const kNames[] = {"PresetLoading", "VST3_CtrlAllSoundsOff", "Cutoff", "Mode", "Quiet", "Meter", "Bad"};
const std::int32_t kValuesNb[] = {0, 0, 0, 3, 0, 0, 3};

class Binding : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        settings->names = kNames;
        settings->nameCount = 7;
        settings->valuesNb = kValuesNb;
        settings->parameterCount = 7;
    }

    bool LoadAndStart(const std::string& vst, const std::string& internal = "")
    {
        return Load(Description(ProcessorElement("Synth", ZEPH_FAKE_ENGINE_MODULE, true), vst,
                                "<param name=\"PresetLoading\"/>" + internal))
               && Start();
    }

    const ParamDescriptor& Named(const std::string& name)
    {
        InstrumentParamDesc& set = *InstrumentParamDescArray::GetInstance()->At(0);
        const auto index = set.FindParamIndex(name);
        EXPECT_TRUE(index) << name;
        return set.GetDescriptor(index.value_or(0x7FFFFFFF));
    }

    std::vector<ParameterPacket> CallsTo(std::uint32_t engineIndex)
    {
        std::vector<ParameterPacket> calls;
        for (const ParameterPacket& call : Engine()->setCalls) {
            if (call.mIndex == engineIndex)
                calls.push_back(call);
        }
        return calls;
    }

    static constexpr const char* kModes = "<item text=\"A\" processorvalue=\"0\"/>"
                                          "<item text=\"B\" processorvalue=\"1\"/><item text=\"C\" processorvalue=\"2\"/>";
};

TEST_F(Binding, BindsByNameAndPushesCurrentValues)
{
    ASSERT_TRUE(LoadAndStart(std::string("<param name=\"Cutoff\" defaultvalnorm=\"0.25\"/><param name=\"Mode\">") + kModes
                             + "</param>"));
    const std::uint32_t modeId = MakeParamId(0, *InstrumentParamDescArray::GetInstance()->At(0)->FindParamIndex("Mode"));
    controller.values[modeId] = ParamValue(0.5f); // item B
    const InstrumentParamDesc& set = *InstrumentParamDescArray::GetInstance()->At(0);
    const std::uint32_t lastFrameworkVst = set.GetFirstMIDICCHelperVstIndex() - 1;
    EXPECT_FALSE(set.GetDescriptor(lastFrameworkVst).mEngineParamName.empty());
    EXPECT_TRUE(set.GetDescriptor(lastFrameworkVst).mSentToEngine);

    EXPECT_TRUE(manager->BindParameters(0, 1));
    EXPECT_TRUE(Logged("[XML] Binding between vst3 and engine parameters OK"));
    EXPECT_FALSE(manager->NeedsBinding(0));
    EXPECT_EQ(Named("Cutoff").mEngineBinding, 2);
    EXPECT_EQ(Named("Mode").mEngineBinding, 3);
    EXPECT_EQ(Engine()->values[2], 0.25f);
    EXPECT_EQ(Engine()->values[3], 0.5f) << "item 1 of 3 engine values";
    // Framework parameters whose engine names this engine does not report are left out.
    EXPECT_FALSE(Named("VST3_CtrlAllNotesOff").mSentToEngine);
    EXPECT_TRUE(Named("VST3_CtrlAllSoundsOff").mSentToEngine);
    EXPECT_FALSE(set.GetDescriptor(lastFrameworkVst).mSentToEngine);
}

TEST_F(Binding, PresetLoadingEnclosesTheBindingAndAllSoundsOffPulsesFirst)
{
    ASSERT_TRUE(LoadAndStart("<param name=\"Cutoff\"/>"));
    ASSERT_TRUE(manager->BindParameters(0, 1));
    const std::vector<ParameterPacket>& calls = Engine()->setCalls;
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0].mIndex, 0u);
    EXPECT_EQ(calls[0].mValue, 1.0f);
    EXPECT_EQ(calls[1].mIndex, 1u);
    EXPECT_EQ(calls[1].mValue, 1.0f);
    EXPECT_EQ(calls[2].mIndex, 1u);
    EXPECT_EQ(calls[2].mValue, 0.0f);
    EXPECT_EQ(calls.back().mIndex, 0u);
    EXPECT_EQ(calls.back().mValue, 0.0f);
    EXPECT_FALSE(CallsTo(2).empty());

    // A later call without a new engine only pushes values, inside the same pulses.
    Engine()->setCalls.clear();
    EXPECT_TRUE(manager->BindParameters(0, 1));
    ASSERT_GE(Engine()->setCalls.size(), 4u);
    EXPECT_EQ(Engine()->setCalls.front().mIndex, 0u);
    EXPECT_EQ(Engine()->setCalls.back().mValue, 0.0f);
}

TEST_F(Binding, AnUnknownProductParameterFailsTheBindingButTheRestIsBound)
{
    ASSERT_TRUE(LoadAndStart("<param name=\"Ghost\"/><param name=\"Cutoff\" defaultvalnorm=\"0.75\"/>"));
    EXPECT_FALSE(manager->BindParameters(0, 1));
    EXPECT_TRUE(Logged("param Ghost not found in the engine FakeEngine. Meaning VST not recognized"));
    EXPECT_TRUE(Logged("[XML] Binding between vst3 and engine parameters FAILED for slot 0"));
    EXPECT_FALSE(Logged("[XML] Binding between vst3 and engine parameters OK"));
    EXPECT_TRUE(Named("Ghost").mSentToEngine);
    EXPECT_EQ(Named("Cutoff").mEngineBinding, 2);
    EXPECT_EQ(Engine()->values[2], 0.75f);
    EXPECT_EQ(Engine()->setCalls.back().mIndex, 0u) << "preset loading still lowered";
}

TEST_F(Binding, IgnoreOnLoadIsBoundAndListenedToButNotSent)
{
    ASSERT_TRUE(LoadAndStart("<param name=\"Quiet\" ignoreonload=\"1\" enginelistener=\"1\"/>",
                             "<param name=\"Meter\" enginelistener=\"1\" savedinstate=\"0\" savedinpreset=\"0\"/>"));
    ASSERT_TRUE(manager->BindParameters(0, 1));
    EXPECT_EQ(Named("Quiet").mEngineBinding, 4);
    EXPECT_TRUE(CallsTo(4).empty());
    EXPECT_FALSE(CallsTo(5).empty());

    const EngineListenerLists& audio = manager->GetAudioListeners(0);
    ASSERT_EQ(audio[0].size(), 1u);
    EXPECT_EQ(audio[0][0].engineIndex, 4);
    ASSERT_EQ(audio[1].size(), 1u) << "an internal listener kept nowhere goes to the editor's list";
    EXPECT_EQ(audio[1][0].engineIndex, 5);
    EXPECT_NE(audio[1][0].descriptorIndex & kInternalParamBit, 0u);
    EXPECT_EQ(manager->GetDeliveryListeners(0)[0].size(), 1u);
    EXPECT_EQ(manager->GetDeliveryListeners(0)[1].size(), 1u);
}

TEST_F(Binding, AValueWithoutEngineCounterpartSendsNothing)
{
    // Item 1 asks for engine value 7 of 3.
    ASSERT_TRUE(LoadAndStart("<param name=\"Bad\" defaultvalnorm=\"1\"><item text=\"A\" "
                             "processorvalue=\"0\"/><item text=\"B\" processorvalue=\"7\"/></param>"));
    EXPECT_FALSE(manager->BindParameters(0, 1));
    EXPECT_TRUE(Logged("wrong value to map"));
    EXPECT_TRUE(Logged("couldnot map"));
    EXPECT_TRUE(Logged("set parameter failed for param Bad param id "));
    EXPECT_TRUE(CallsTo(6).empty());
}

TEST_F(Binding, ALaterCallPushesOnlyTheChosenStorageAndChangedValues)
{
    ASSERT_TRUE(LoadAndStart("<param name=\"Cutoff\" savedinpreset=\"0\"/><param name=\"Mode\" optimizeload=\"1\">"
                             + std::string(kModes) + "</param>"));
    ASSERT_TRUE(manager->BindParameters(0, 1));
    const std::uint32_t modeId = MakeParamId(0, *InstrumentParamDescArray::GetInstance()->At(0)->FindParamIndex("Mode"));
    struct Case
    {
        const char* name;
        std::int32_t flagBit;
        bool modeChanged;
        bool cutoffSent;
        bool modeSent;
    };
    const Case cases[] = {{"preset values, mode at its default", 1, false, false, false},
                          {"state values, mode at its default", 0, false, true, false},
                          {"preset values, mode changed", 1, true, false, true}};
    for (const Case& c : cases) {
        if (c.modeChanged)
            controller.values[modeId] = ParamValue(1.0f);
        Engine()->setCalls.clear();
        EXPECT_TRUE(manager->BindParameters(0, c.flagBit)) << c.name;
        EXPECT_EQ(!CallsTo(2).empty(), c.cutoffSent) << c.name;
        EXPECT_EQ(!CallsTo(3).empty(), c.modeSent) << c.name;
    }
    EXPECT_EQ(Engine()->values[3], 1.0f);
}

// --- conversions, on a handler over an in-process engine -------------------------------------

class Scaling : public ::testing::Test
{
protected:
    Scaling()
    {
        engine.names = kNames;
        engine.nameCount = 7;
        engine.valuesNb = valuesNb;
        engine.parameterCount = 7;
    }

    ParamDescriptor Discrete(std::vector<std::int32_t> values)
    {
        items.texts.assign(values.size(), "item");
        items.values = std::move(values);
        ParamDescriptor desc;
        desc.mName = "Mode";
        desc.mDiscrete = 1;
        desc.mItemList = &items;
        desc.mEngineBinding = 3;
        return desc;
    }

    std::int32_t valuesNb[7] = {0, 0, 0, 3, 0, 0, 0};
    ZephTest::FakeEngineSettings engine;
    ItemList items;
    ZephTest::LogCapture log{"parameters", "internal", "process"};
};

TEST_F(Scaling, DiscreteValuesMapThroughTheItemsBothWays)
{
    struct Case
    {
        const char* name;
        std::vector<std::int32_t> processorValues;
        std::int32_t valuesNb;
        float controller;
        float engineExpected;
    };
    const Case toEngine[] = {
        {"three of three, middle", {0, 1, 2}, 3, 0.5f, 0.5f},
        {"four items, index clamped", {0, 1, 2, 3}, 0, 1.0f, 1.0f},
        {"sparse values, last item", {0, 2, 5}, 6, 1.0f, 1.0f},
        {"sparse values, middle item", {0, 2, 5}, 6, 0.5f, 0.4f},
    };
    for (const Case& c : toEngine) {
        valuesNb[3] = c.valuesNb;
        ZephTest::HostRig rig(engine);
        const ParamDescriptor desc = Discrete(c.processorValues);
        ParameterPacket packet;
        ASSERT_TRUE(rig.handler->CreateParameterPacket(desc, c.controller, packet)) << c.name;
        EXPECT_EQ(packet.mIndex, 3u) << c.name;
        EXPECT_EQ(packet.mSampleOffset, 0) << c.name;
        EXPECT_FLOAT_EQ(packet.mValue, c.engineExpected) << c.name;
    }

    struct Back
    {
        const char* name;
        std::vector<std::int32_t> processorValues;
        std::int32_t valuesNb;
        float engineValue;
        float controllerExpected;
    };
    const Back toController[] = {
        {"three of three, top", {0, 1, 2}, 3, 1.0f, 1.0f},
        {"three of three, middle", {0, 1, 2}, 3, 0.5f, 0.5f},
        {"sparse values, 2 of 6", {0, 2, 5}, 6, 0.4f, 0.5f},
        {"no value count: the item count", {0, 1, 2, 3}, 0, 0.5f, 2.0f / 3.0f},
    };
    for (const Back& c : toController) {
        valuesNb[3] = c.valuesNb;
        ZephTest::HostRig rig(engine);
        EXPECT_FLOAT_EQ(rig.handler->ScaleIProcessorValueToParam(Discrete(c.processorValues), c.engineValue),
                        c.controllerExpected)
            << c.name;
    }
}

TEST_F(Scaling, AnEngineValueNoItemHasIsReportedAndAnswersZero)
{
    valuesNb[3] = 6;
    ZephTest::HostRig rig(engine);
    EXPECT_EQ(rig.handler->ScaleIProcessorValueToParam(Discrete({0, 2, 5}), 0.6f), 0.0f);
    bool found = false;
    for (const std::string& message : log.Messages("parameters", "error"))
        found = found || (message.find("wrong value to map") != std::string::npos
                          && message.find("[LOG] ## processor_int = 3") != std::string::npos);
    EXPECT_TRUE(found);
}

TEST_F(Scaling, AFailedMappingGivesNoPacket)
{
    struct Case
    {
        const char* name;
        std::vector<std::int32_t> processorValues;
        std::size_t itemCount;
        float controller;
    };
    // More items than processor values; a processor value beyond the engine's count; a negative one.
    const Case cases[] = {{"item without value", {0, 1}, 3, 1.0f}, {"value 7 of 3", {0, 7}, 2, 1.0f},
                          {"negative value", {-1, 0}, 2, 0.0f}};
    valuesNb[3] = 3;
    ZephTest::HostRig rig(engine);
    for (const Case& c : cases) {
        ParamDescriptor desc = Discrete(c.processorValues);
        items.texts.assign(c.itemCount, "item");
        ParameterPacket packet;
        packet.mValue = 0.125f;
        EXPECT_FALSE(rig.handler->CreateParameterPacket(desc, c.controller, packet)) << c.name;
        EXPECT_EQ(packet.mValue, 0.125f) << c.name << ": the packet keeps no failed value";
    }
    ParamDescriptor unbound = Discrete({0, 1, 2});
    unbound.mEngineBinding = 40;
    ParameterPacket packet;
    EXPECT_FALSE(rig.handler->CreateParameterPacket(unbound, 0.5f, packet));
    bool found = false;
    for (const std::string& message : log.Messages("internal", "error"))
        found = found || message.find("processor param id 40 (Mode) not found on audio engine") != std::string::npos;
    EXPECT_TRUE(found);
}

TEST_F(Scaling, ContinuousValuesPassUnchanged)
{
    ZephTest::HostRig rig(engine);
    ParamDescriptor desc;
    desc.mEngineBinding = 2;
    for (const float value : {0.0f, 0.3f, 1.0f}) {
        ParameterPacket packet;
        ASSERT_TRUE(rig.handler->CreateParameterPacket(desc, value, packet));
        EXPECT_EQ(packet.mValue, value);
        EXPECT_EQ(rig.handler->ScaleIProcessorValueToParam(desc, value), value);
    }
}

} // namespace
} // namespace EngineSlotsTest

namespace EngineSlotsTest {
namespace {

// Every call a binding makes, in order, as recorded from the binding before its name lookups were
// reworked: a change in the lookups must leave the engine hearing exactly this.
TEST_F(Binding, AFreshAndALaterBindingSendTheRecordedCallsInTheirOrder)
{
    ASSERT_TRUE(LoadAndStart(std::string("<param name=\"Cutoff\" defaultvalnorm=\"0.25\"/><param name=\"Mode\">") + kModes
                                 + "</param><param name=\"Quiet\" ignoreonload=\"1\" enginelistener=\"1\"/>",
                             "<param name=\"Meter\" defaultvalnorm=\"0.5\" savedinstate=\"0\" savedinpreset=\"0\"/>"));
    const std::uint32_t modeId = MakeParamId(0, *InstrumentParamDescArray::GetInstance()->At(0)->FindParamIndex("Mode"));
    controller.values[modeId] = ParamValue(0.5f);
    const auto recorded = [&] {
        std::string calls;
        for (const ParameterPacket& call : Engine()->setCalls)
            calls += std::to_string(call.mIndex) + "=" + std::to_string(call.mValue) + " ";
        Engine()->setCalls.clear();
        return calls;
    };
    Engine()->setCalls.clear();
    ASSERT_TRUE(manager->BindParameters(0, 1));
    // Preset loading raised, all sounds off pulsed, every bound value (internal first), the values of
    // the chosen storage again, preset loading lowered.
    EXPECT_EQ(recorded(), "0=1.000000 1=1.000000 1=0.000000 5=0.500000 2=0.250000 3=0.500000 2=0.250000 "
                          "3=0.500000 0=0.000000 ");
    ASSERT_TRUE(manager->BindParameters(0, 0));
    EXPECT_EQ(recorded(), "0=1.000000 1=1.000000 1=0.000000 2=0.250000 3=0.500000 0=0.000000 ");
}

} // namespace
} // namespace EngineSlotsTest
