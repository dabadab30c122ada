// The controller's forwarding of slot 0's performance controllers into a part slot: the part's
// MIDI-learn file decides which of its parameters a controller drives, for the message thread's
// setter and for the audio side's question alike.

#include "ControllerParamsSupport.h"

#include "basictools/resources/Resources.h"
#include "support/TestSupport.h"

#include <filesystem>

namespace {

using namespace ControllerParamsTest;

// Any index other than 0 serves here: the last test sets the part's index to 0 to stand for a part
// without an instrument.
constexpr std::int32_t kKeysInstrument = 7;

// Slot 0 holds one plain parameter and two bound to MIDI controllers; slot 1 holds the part, whose
// two parameters can be reached through its MIDI-learn file alone, since their names match nothing
// in slot 0.
class ControllerSlotTransfer : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // The resources folder belongs to a process-wide singleton, so the old value is kept for
        // TearDown; otherwise later tests would look into a deleted scratch folder.
        previousResources = Kestova::Resources::GetInstance()->GetResourcesFolder();
        Kestova::Resources::GetInstance()->SetResourcesFolder(scratch.Path().string() + "/");

        InstrumentParamDesc& main = Descriptors(0);
        for (const char* name : {"Cutoff", "VST3_CtrlModWheel", "VST3_CtrlSustainOnOff"}) {
            ParamDescriptor d;
            d.mName = name;
            main.AddDescriptor(d, false);
        }
        // The numbers given here are what the file's controller attribute is matched with: an
        // entry for 1 concerns the wheel, one for 64 the sustain switch.
        main.BindVst3Controller("VST3_CtrlModWheel", 1);
        main.BindVst3Controller("VST3_CtrlSustainOnOff", 64);
        InstrumentParamDesc& keys = Descriptors(kKeysInstrument);
        for (const char* name : {"Vibrato", "Hold"}) {
            ParamDescriptor d;
            d.mName = name;
            keys.AddDescriptor(d, false);
        }
        controller->Start(false);
        bool created = false;
        OnMessageThread([&] {
            created = controller->CreateAndAddAllParameters(0, BaseController::kProductInstrumentIndex);
            SlotData& part = controller->GetSlot(1);
            part.mInstrumentIndex = kKeysInstrument;
            // The name must equal the folder that WriteMidiFile creates under the resources
            // folder, or the part's file is not found.
            part.mInstrumentName = "Keys";
            // The call stands before `&& created`, so slot 1 is built even if slot 0 failed, and
            // one failure of either still fails the assertion.
            created = controller->CreateAndAddAllParameters(1, kKeysInstrument) && created;
        });
        ASSERT_TRUE(created);
    }
    void TearDown() override
    {
        Kestova::Resources::GetInstance()->SetResourcesFolder(previousResources);
        Fixture::TearDown();
    }

    // The part's factory MIDI-learn file: each (controller number, parameter name) on channel 1.
    void WriteMidiFile(const std::vector<std::pair<int, std::string>>& assignments)
    {
        std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n"
                           "<defaultmidiconfig name=\"Live\"/>\n<midiconfig name=\"Live\">\n";
        // The pair {1, "Vibrato"} becomes controller="1" channel="0" param="Vibrato"; the channel
        // attribute counts from zero.
        for (const auto& [number, param] : assignments)
            text += "<assignment controller=\"" + std::to_string(number) + "\" channel=\"0\" param=\"" + param + "\"/>\n";
        text += "</midiconfig>\n</rootnode>\n";
        std::filesystem::create_directories(scratch.Path() / "Keys/resources");
        ZephTest::WriteFile(scratch.Path() / "Keys/resources/plugin.prefmidi.xml", text);
    }
    bool Change(std::int32_t origin, std::uint32_t id, const ParamValue& value)
    {
        bool result = false;
        // The local is read right after this line, which relies on OnMessageThread returning once
        // the lambda has run.
        OnMessageThread([&] { result = controller->SetParamValue(origin, id, value); });
        return result;
    }
    void Rebuild()
    {
        // Writing the file changes nothing by itself; a test has to call this before it asks for
        // targets.
        OnMessageThread([&] { controller->BuildSlotTransfer(1); });
    }
    std::vector<std::uint32_t> Targets(std::uint32_t id)
    {
        std::vector<std::uint32_t> targets;
        OnMessageThread([&] { controller->GetTransferTargets(id, targets); });
        return targets;
    }
    // The audio side's form of the same question.
    std::vector<std::uint32_t> AudioTargets(std::uint32_t id)
    {
        SlotTransferTable::Targets targets;
        // The question goes through the interface and on the calling thread, without a hop to the
        // message thread as in Targets.
        IProcessDataController& audioSide = *controller;
        const bool any = audioSide.GetTransferTargets(id, targets);
        // The returned flag and the filled list must agree, so a caller may test either.
        EXPECT_EQ(any, !targets.empty());
        return {targets.begin(), targets.end()};
    }

    ZephTest::ScratchFolder scratch;
    std::string previousResources;
};

TEST_F(ControllerSlotTransfer, ThePartsMidiFileChoosesTheForwardedTarget)
{
    WriteMidiFile({{1, "Vibrato"}, {64, "Hold"}});
    Rebuild();
    const std::uint32_t wheel = Id("VST3_CtrlModWheel");
    const std::uint32_t sustain = Id("VST3_CtrlSustainOnOff");
    EXPECT_EQ(Targets(wheel), std::vector<std::uint32_t>{Id("Vibrato", 1)});
    EXPECT_EQ(Targets(sustain), std::vector<std::uint32_t>{Id("Hold", 1)});
    EXPECT_EQ(AudioTargets(wheel), std::vector<std::uint32_t>{Id("Vibrato", 1)});
    EXPECT_TRUE(Targets(Id("Cutoff")).empty()) << "not a performance controller";

    // The setter forwards the wheel's value to the part's parameter.
    ASSERT_TRUE(Change(kOriginAction, wheel, ParamValue(0.75f)));
    EXPECT_FLOAT_EQ(Float(Id("Vibrato", 1)), 0.75f);
    EXPECT_FLOAT_EQ(Float(Id("Hold", 1)), 0.5f) << "untouched";

    // The file is read again at every rebuild: a changed assignment moves the target.
    WriteMidiFile({{1, "Hold"}});
    Rebuild();
    // The new file lists controller 1 alone: Hold moves from the sustain switch to the wheel, and
    // the sustain switch keeps no leftover target from the earlier table.
    EXPECT_EQ(AudioTargets(wheel), std::vector<std::uint32_t>{Id("Hold", 1)});
    EXPECT_TRUE(AudioTargets(sustain).empty());
}

TEST_F(ControllerSlotTransfer, WithoutAFileOrAnInstrumentNothingIsForwarded)
{
    Rebuild();
    EXPECT_TRUE(AudioTargets(Id("VST3_CtrlModWheel")).empty()) << "no MIDI-learn file, no own name";

    WriteMidiFile({{1, "Vibrato"}});
    // The file is now in place, so an empty answer can come from the missing instrument alone.
    OnMessageThread([&] { controller->GetSlot(1).mInstrumentIndex = 0; });
    Rebuild();
    EXPECT_TRUE(AudioTargets(Id("VST3_CtrlModWheel")).empty()) << "the part holds no instrument";
    OnMessageThread([&] { controller->GetSlot(1).mInstrumentIndex = kKeysInstrument; });
    Rebuild();
    // The file was not rewritten in between; putting the index back and rebuilding is enough to
    // restore the target.
    EXPECT_EQ(AudioTargets(Id("VST3_CtrlModWheel")), std::vector<std::uint32_t>{Id("Vibrato", 1)});
}

} // namespace
