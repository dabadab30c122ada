// The host's MIDI mapping on a small description of the test's own: every (channel, controller)
// maps to its MIDI-CC helper, host controllers the description binds go to their parameters,
// the "MIDI Channel" filter, and which part's stand-in answers when only one part listens.

#include "ControllerParamsSupport.h"

namespace {

using namespace ControllerParamsTest;
using namespace Steinberg;

class MidiMapping : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        InstrumentParamDesc& set = Descriptors(0);
        Add("VST3_CtrlModWheel", {}, false);
        Add("OnlySlot1_VST3_CtrlModWheel", {}, false);
        std::vector<std::string> channels = {"All"};
        for (int i = 1; i <= 16; ++i)
            channels.push_back(std::to_string(i));
        Add("Slot1_MidiChannel", channels, false);
        Add("Slot2_MidiChannel", channels, false);
        for (int channel = 1; channel <= 16; ++channel) {
            for (int n = 0; n < 130; ++n) {
                Add("MIDI CC helper " + std::to_string(n) + " [" + std::to_string(channel) + "]", {}, false);
                if (channel == 1 && n == 0)
                    set.SetFirstMIDICCHelperVstIndex(static_cast<std::uint32_t>(set.GetVstParamCount() - 1));
            }
        }
        Add("MIDI Channel", channels, true).mDefaultValue.SetFloat(0.0f);
        Add("MIDI Assign", {}, true);
        Add("Saved", {}, false);
        Add("Mappable", {}, false).mMappable = true;
        Add("StateOnly", {}, false).mStorageFlags = kSavedInState | kMidiAssignable;
        set.BindVst3Controller("VST3_CtrlModWheel", Vst::kCtrlModWheel);
        bool created = false;
        OnMessageThread([&] { created = controller->CreateAndAddAllParameters(0, BaseController::kProductInstrumentIndex); });
        ASSERT_TRUE(created);
        first = Id("MIDI CC helper 0 [1]");
    }

    ParamDescriptor& Add(const std::string& name, std::vector<std::string> items, bool internal)
    {
        return Fixture::Add(name, std::move(items), internal, 0.0f);
    }

    // Item k of a 17-item channel list (0 = all channels, k = channel k).
    void SetChannelItem(const std::string& name, int item)
    {
        OnMessageThread([&] { controller->SetParamValue(2, Id(name), ParamValue((static_cast<float>(item) + 0.5f) / 17.0f)); });
    }

    // The answer and the id for (bus, channel, controller); the id is kNoParamId when refused.
    std::pair<tresult, Vst::ParamID> Ask(int32 bus, int16 channel, Vst::CtrlNumber number)
    {
        Vst::ParamID id = Vst::kNoParamId;
        const tresult answer = controller->getMidiControllerAssignment(bus, channel, number, id);
        return {answer, answer == kResultOk ? id : Vst::kNoParamId};
    }

    std::uint32_t first = 0;
};

TEST_F(MidiMapping, EveryChannelAndControllerHasItsHelperUpToPitchBend)
{
    struct Case
    {
        int32 bus;
        int16 channel;
        Vst::CtrlNumber number;
        tresult answer;
        std::int64_t helperOffset; // -1: not a helper
    };
    const Case cases[] = {
        {0, 0, 0, kResultOk, 0},
        {0, 0, 7, kResultOk, 7},
        {0, 15, Vst::kPitchBend, kResultOk, 2079},
        {0, 3, Vst::kAfterTouch, kResultOk, 3 * 130 + 128},
        {0, 0, Vst::kCountCtrlNumber, kResultFalse, -1},
        {0, 16, 7, kResultFalse, -1},
        {0, -1, 7, kResultFalse, -1},
        {0, 2, -1, kResultFalse, -1},
        // Only bus 0 knows the description's own controller parameters.
        {1, 0, Vst::kCtrlModWheel, kResultOk, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bus " << c.bus << " channel " << c.channel << " cc " << c.number);
        const auto [answer, id] = Ask(c.bus, c.channel, c.number);
        EXPECT_EQ(answer, c.answer);
        if (c.helperOffset >= 0) {
            EXPECT_EQ(id, first + static_cast<std::uint32_t>(c.helperOffset));
        }
    }
    EXPECT_EQ(first + 2079, Id("MIDI CC helper 129 [16]"));
}

TEST_F(MidiMapping, TheMidiChannelFilterMapsOnlyItsChannel)
{
    SetChannelItem("MIDI Channel", 3);
    for (int16 channel = 0; channel < 16; ++channel) {
        const auto [answer, id] = Ask(0, channel, 7);
        EXPECT_EQ(answer, channel == 2 ? kResultOk : kResultFalse) << channel;
        if (channel == 2) {
            EXPECT_EQ(id, first + 2 * 130 + 7);
        }
    }
    SetChannelItem("MIDI Channel", 0);
    EXPECT_EQ(Ask(0, 9, 7).first, kResultOk);
}

TEST_F(MidiMapping, BoundHostControllersFollowThePartsThatListen)
{
    const Vst::ParamID wheel = Id("VST3_CtrlModWheel");
    const Vst::ParamID slot1Wheel = Id("OnlySlot1_VST3_CtrlModWheel");
    struct Case
    {
        int slot1Item;
        int slot2Item;
        int16 channel;
        tresult answer;
        Vst::ParamID id;
        const char* why;
    };
    const Case cases[] = {
        {0, 0, 5, kResultOk, wheel, "both parts listen to every channel"},
        {5, 0, 4, kResultOk, wheel, "both listen to channel 5"},
        {1, 0, 0, kResultOk, wheel, "both listen to channel 1"},
        {0, 2, 0, kResultOk, slot1Wheel, "only part 1 listens: its stand-in"},
        // Only part 2 listens and the description has no stand-in for it: the host is told no,
        // not "yes, parameter -1".
        {5, 0, 0, kResultFalse, Vst::kNoParamId, "only part 2 listens, no stand-in"},
        {2, 3, 5, kResultFalse, Vst::kNoParamId, "neither part listens"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SetChannelItem("Slot1_MidiChannel", c.slot1Item);
        SetChannelItem("Slot2_MidiChannel", c.slot2Item);
        const auto [answer, id] = Ask(0, c.channel, Vst::kCtrlModWheel);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(id, c.id);
    }
}

// Inside the multi-instrument host, a single sound's controller learned on a setting its preset
// saves is not offered to the host's mapping, unless MIDI learn is on; a multi preset of the host,
// this product's own preset, a macro source or a setting the preset does not save are offered.
TEST_F(MidiMapping, AHostSinglePresetKeepsItsPresetSavedControllersFromTheHost)
{
    controller->Start(true);
    const auto assign = [&](const std::string& name, Vst::CtrlNumber number) {
        bool done = false;
        OnMessageThread([&] { done = controller->SetMIDICCAssigned(static_cast<std::int32_t>(Id(name)), number, 0, 0, false); });
        ASSERT_TRUE(done) << name;
    };
    assign("Saved", 20);
    assign("Mappable", 21);
    assign("StateOnly", 22);
    struct Case
    {
        std::int32_t instrument;
        std::int32_t mode;
        bool learn;
        Vst::CtrlNumber number;
        tresult answer;
        const char* why;
    };
    const Case cases[] = {
        {60, 0, false, 20, kResultFalse, "host single preset, preset-saved setting"},
        {1, 0, false, 20, kResultFalse, "the other host row"},
        {50, 0, false, 20, kResultFalse, "and the third"},
        {60, 0, true, 20, kResultOk, "MIDI learn on"},
        {60, 1, false, 20, kResultOk, "a multi preset of the host"},
        {BaseController::kProductInstrumentIndex, 0, false, 20, kResultOk, "this product's own preset"},
        {60, 0, false, 21, kResultOk, "a macro source"},
        {60, 0, false, 22, kResultOk, "not saved in the preset"},
        {60, 0, false, 23, kResultOk, "no assignment"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        OnMessageThread([&] {
            Kestova::JuceKestovaLib::PresetDataId identity;
            identity.mInstrumentId = c.instrument;
            identity.mMode = c.mode;
            controller->GetPresetManager()->SetEditedPresetId(identity);
            controller->SetParamValue(2, Id("MIDI Assign"), ParamValue(c.learn ? 1.0f : 0.0f));
        });
        const auto [answer, id] = Ask(0, 0, c.number);
        EXPECT_EQ(answer, c.answer);
        if (c.answer == kResultOk) {
            EXPECT_EQ(id, first + static_cast<std::uint32_t>(c.number));
        }
    }
}

TEST_F(MidiMapping, TheMappingInterfaceIsReachedThroughQueryInterface)
{
    Vst::IMidiMapping* mapping = nullptr;
    ASSERT_EQ(controller->queryInterface(Vst::IMidiMapping::iid, reinterpret_cast<void**>(&mapping)), kResultOk);
    ASSERT_NE(mapping, nullptr);
    Vst::ParamID id = 0;
    EXPECT_EQ(mapping->getMidiControllerAssignment(0, 1, 74, id), kResultOk);
    EXPECT_EQ(id, first + 130 + 74);
    mapping->release();
}

} // namespace
