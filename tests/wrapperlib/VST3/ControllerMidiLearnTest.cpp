// MIDI controllers arriving through their helper parameters on the product's own description:
// NRPN assembly, bank select, MIDI learn with its change record and the host's restart, relative
// controllers, and the controller's reactions to its reserved parameters (split-point learning,
// latency restart, the "Vindle" toggle, hardware buttons without a browser).

#include "ControllerParamsSupport.h"

#include "support/TestSupport.h"
#include "wrapperlib/src/KestovaProcessor/ContentLoader.h"
#include "wrapperlib/src/Midi/OutputMidiManager.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"

#include <cmath>
#include <array>
#include <cstring>
#include <chrono>
#include <functional>
#include <thread>
#include <set>
#include <tuple>
#include <utility>
#include <string>
#include <vector>

namespace {

using namespace ControllerParamsTest;
using namespace Steinberg;

using Record = BaseController::AssignmentChangeRecord;

class MidiLearn : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        const std::string path = folder / "zeph_vst3.xml";
        ZephTest::WriteFile(path, Description(ZephTest::ReadFile(std::string(ZEPH_PRODUCT_DATA_DIR) + "/zeph_vst3.xml")));
        ContentLoader loader(0, ControllerNames(), false);
        ASSERT_NE(loader.Load(path, nullptr), Kestova::MultiThreadLoader::kFailed);
        bool created = false;
        OnMessageThread([&] { created = controller->CreateAndAddAllParameters(0, BaseController::kProductInstrumentIndex); });
        ASSERT_TRUE(created);
        controller->Start(false);
        first = Id("MIDI CC helper 0 [1]");
        cutoff = Id("Filter_Freq");
        recordId = static_cast<std::uint32_t>(controller->GetAssignmentDataParamId());
        ASSERT_EQ(Listen(recordId, records), 10);
    }

    // The hardware controllers the "MIDI Controller" parameter lists.
    virtual std::vector<std::string> ControllerNames() const { return {}; }
    // The description the test loads, from the product's.
    virtual std::string Description(std::string text) const { return text; }

    std::uint32_t Helper(int channel, int number) const
    {
        return first + static_cast<std::uint32_t>(channel * 130 + number);
    }
    tresult Move(int channel, int number, double value)
    {
        tresult result = kInternalError;
        OnMessageThread([&] { result = controller->setParamNormalized(Helper(channel, number), value); });
        return result;
    }
    tresult Move127(int channel, int number, int value) { return Move(channel, number, value / 127.0); }
    bool Change(std::int32_t origin, std::uint32_t id, float value)
    {
        bool result = false;
        OnMessageThread([&] { result = controller->SetParamValue(origin, id, ParamValue(value)); });
        return result;
    }
    std::int32_t Listen(std::uint32_t id, IParamListener& listener)
    {
        std::int32_t origin = 0;
        OnMessageThread([&] { origin = controller->AddParamListener(id, &listener); });
        return origin;
    }
    // The controller hears its own parameter, as initialize arranges for the reserved ones.
    void React(std::uint32_t id) { Listen(id, *controller); }
    std::uint32_t Vst(std::int32_t index) const { return controller->GetReservedVstParamId(0, index); }
    std::uint32_t Mandatory(std::int32_t index) { return controller->GetMandatoryParamId(0, index); }
    bool Assign(std::uint32_t id, int number, int channel)
    {
        bool done = false;
        OnMessageThread([&] { done = controller->SetMIDICCAssigned(static_cast<std::int32_t>(id), number, channel, 0, false); });
        return done;
    }
    std::vector<Record> Records() const
    {
        std::vector<Record> out;
        for (const Recorder::Call& call : records.calls) {
            EXPECT_EQ(call.value.GetByteCount(), sizeof(Record));
            Record record{};
            std::memcpy(&record, call.value.GetDataBytes(), std::min<std::size_t>(sizeof(Record), call.value.GetByteCount()));
            out.push_back(record);
        }
        return out;
    }
    std::string DisplayText()
    {
        const std::uint32_t id = controller->GetReservedInternalParamId(0, kReservedInternalHardwareDisplay);
        // A copy: the controller's display timer may rewrite the value once the call is back.
        const std::vector<std::uint8_t> bytes = controller->CopyParamValueBytes(id);
        const std::string text(bytes.begin(), bytes.end());
        return text.substr(0, text.find('\0'));
    }
    // The restarts the host has seen once it calls again: the test's thread is the host's, the
    // controller's work ran on the plug-in's own thread, which leaves its host calls queued.
    std::size_t Restarts(int32 flag)
    {
        controller->getParamNormalized(0);
        return static_cast<std::size_t>(std::count(handler.restarts.begin(), handler.restarts.end(), flag));
    }

    ZephTest::ScratchFolder folder;
    Recorder records;
    std::uint32_t first = 0;
    std::uint32_t cutoff = 0;
    std::uint32_t recordId = 0;
};

void ExpectRecord(const Record& r, std::int32_t param, std::int32_t number, std::int32_t channel, float min, float max)
{
    EXPECT_EQ(r.paramId, param);
    EXPECT_EQ(r.controller, number);
    EXPECT_EQ(r.channel, channel);
    EXPECT_EQ(r.min, min);
    EXPECT_EQ(r.max, max);
    EXPECT_EQ(r.relative, 0);
    EXPECT_EQ(r.selector, 0);
}

TEST_F(MidiLearn, LearningBindsTheControllerWritesTheRecordAndRestartsTheHostMapping)
{
    OnMessageThread([&] {
        controller->SetMIDILearn(true);
        controller->SetLastSelectedParameterId(static_cast<std::int32_t>(cutoff), false, false);
    });
    EXPECT_TRUE(controller->IsMIDILearnOn());
    EXPECT_EQ(controller->GetLearnTarget(), static_cast<std::int32_t>(cutoff));

    EXPECT_EQ(Move(0, 7, 0.25), kResultOk);
    std::vector<Record> written = Records();
    ASSERT_EQ(written.size(), 1u);
    ExpectRecord(written[0], static_cast<std::int32_t>(cutoff), 7, 0, 0.0f, 1.0f);
    EXPECT_EQ(Restarts(Vst::kMidiCCAssignmentChanged), 1u);
    EXPECT_EQ(controller->GetAssignedParamForController(7, 0, 0), static_cast<std::int32_t>(cutoff));
    // The learned controller already drives the parameter.
    EXPECT_FLOAT_EQ(Float(cutoff), 0.25f);

    // The same controller again: nothing new to learn.
    EXPECT_EQ(Move(0, 7, 0.5), kResultOk);
    EXPECT_EQ(Records().size(), 1u);

    // Another parameter, assigned elsewhere before, learns the same controller: one record takes
    // the controller from the first parameter, one withdraws the second one's old controller,
    // one announces the new binding; the host hears once more.
    const std::uint32_t resonance = Id("Filter_Res");
    ASSERT_TRUE(Assign(resonance, 20, 3));
    records.calls.clear();
    OnMessageThread([&] { controller->SetLastSelectedParameterId(static_cast<std::int32_t>(resonance), false, false); });
    EXPECT_EQ(Move(0, 7, 0.75), kResultOk);
    written = Records();
    ASSERT_EQ(written.size(), 3u);
    ExpectRecord(written[0], static_cast<std::int32_t>(cutoff), -1, -1, 0.0f, 1.0f);
    ExpectRecord(written[1], static_cast<std::int32_t>(resonance), -1, -1, 0.0f, 1.0f);
    ExpectRecord(written[2], static_cast<std::int32_t>(resonance), 7, 0, 0.0f, 1.0f);
    EXPECT_EQ(Restarts(Vst::kMidiCCAssignmentChanged), 2u);
    EXPECT_EQ(controller->GetAssignedParamForController(20, 3, 0), -1);

    // Selecting with "clear" while learning unassigns; learn off leaves the tables alone.
    OnMessageThread([&] { controller->SetLastSelectedParameterId(static_cast<std::int32_t>(resonance), true, false); });
    EXPECT_EQ(controller->GetAssignedParamForController(7, 0, 0), -1);
    OnMessageThread([&] { controller->SetMIDILearn(false); });
    EXPECT_FALSE(controller->IsMIDILearnOn());
    EXPECT_EQ(Move(0, 9, 0.5), kResultOk);
    EXPECT_EQ(controller->GetAssignedParamForController(9, 0, 0), -1);
}

TEST_F(MidiLearn, InternalParametersAndTheLearnSwitchItselfAreNotLearnTargets)
{
    OnMessageThread([&] { controller->SetMIDILearn(true); });
    const auto learnSwitch = controller->GetMIDILearnParamId();
    OnMessageThread([&] { controller->SetLastSelectedParameterId(static_cast<std::int32_t>(cutoff), false, false); });
    // Clicking the learn switch while learning only clears the target.
    OnMessageThread([&] { controller->SetLastSelectedParameterId(learnSwitch, false, false); });
    EXPECT_EQ(controller->GetLearnTarget(), -1);
    EXPECT_TRUE(controller->IsMIDILearnOn());
    // Toggle with "clear" switches learning off.
    OnMessageThread([&] { controller->SetLastSelectedParameterId(static_cast<std::int32_t>(cutoff), true, true); });
    EXPECT_FALSE(controller->IsMIDILearnOn());
    EXPECT_EQ(Move(0, 7, 0.3), kResultOk);
    EXPECT_TRUE(Records().empty());
}

TEST_F(MidiLearn, AssignedControllerDrivesItsParameterThroughItsRange)
{
    ASSERT_TRUE(Assign(cutoff, 74, 2));
    // Ranges are kept in 7-bit steps.
    OnMessageThread([&] { controller->SetAssignmentRange(32.0f / 127.0f, 96.0f / 127.0f, 74, 2); });
    EXPECT_EQ(Move(2, 74, 0.5), kResultOk);
    EXPECT_NEAR(Float(cutoff), 64.0f / 127.0f, 1e-6f);
    EXPECT_EQ(Move(2, 74, 1.0), kResultOk);
    EXPECT_NEAR(Float(cutoff), 96.0f / 127.0f, 1e-6f);
    // Another channel is another controller.
    EXPECT_EQ(Move(3, 74, 0.0), kResultOk);
    EXPECT_NEAR(Float(cutoff), 96.0f / 127.0f, 1e-6f);
}

TEST_F(MidiLearn, RelativeControllerMovesFromTheCurrentValueAndItsCentreChangesNothing)
{
    ASSERT_TRUE(Assign(cutoff, 16, 0));
    OnMessageThread([&] { controller->SetAssignmentRelative(true, 16, 0); });
    ASSERT_TRUE(Change(2, cutoff, 0.4f));
    EXPECT_EQ(Move(0, 16, 0.503937), kResultOk);
    EXPECT_EQ(Float(cutoff), 0.4f);
    EXPECT_EQ(Move127(0, 16, 70), kResultOk);
    EXPECT_NEAR(Float(cutoff), 0.4f + 6.0f / 127.0f, 1e-5f);
    ASSERT_TRUE(Change(2, cutoff, 0.8f));
    EXPECT_EQ(Move127(0, 16, 0), kResultOk);
    EXPECT_NEAR(Float(cutoff), 0.8f - 0.503937f, 1e-5f);
    // Limited to the range.
    EXPECT_EQ(Move127(0, 16, 0), kResultOk);
    EXPECT_EQ(Float(cutoff), 0.0f);
}

// A data value read from another thread is copied: the owner's next write (here a direct call on
// its own thread) replaces the block the message thread's pointer points into, the copy stays.
TEST_F(MidiLearn, ADataValueCopiedOnAnotherThreadOutlivesTheOwnersNextWrite)
{
    const std::uint32_t id = controller->GetReservedInternalParamId(0, kReservedInternalHardwareDisplay);
    const auto capacity = controller->GetParamDescProxy().GetDescriptor(id).mDefaultValue.GetByteCount();
    // A full display lies in a block of its own; a short text back in the value frees that block.
    ASSERT_GT(capacity, ParamValue::kInPlaceBytes);
    const std::string before(static_cast<std::size_t>(capacity), 'a');
    const std::string after(10, 'b');
    std::uint64_t count = 0;
    const std::uint8_t* held = nullptr;
    OnMessageThread([&] {
        controller->SetHardwareDisplayText(before);
        controller->GetParamValueBytes(id, count, held);
    });
    ASSERT_EQ(count, before.size());
    const std::vector<std::uint8_t> copied = controller->CopyParamValueBytes(id);
    OnMessageThread([&] { controller->SetHardwareDisplayText(after); });

    const std::vector<std::uint8_t> now = controller->CopyParamValueBytes(id);
    EXPECT_EQ(std::string(copied.begin(), copied.end()), before);
    EXPECT_EQ(std::string(now.begin(), now.end()), after);
    const std::uint8_t* current = nullptr;
    OnMessageThread([&] { controller->GetParamValueBytes(id, count, current); });
    EXPECT_NE(current, held) << "the write kept the value's block: nothing was freed under the pointer";
    EXPECT_TRUE(controller->CopyParamValueBytes(kNoParamId).empty()) << "an unknown id copies nothing";
}

class MidiNrpn : public MidiLearn
{
protected:
    void SetUp() override
    {
        MidiLearn::SetUp();
        const std::string file = folder / "controllers.prefmidi.xml";
        ZephTest::WriteFile(file, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n"
                                  "<defaultmidiconfig name=\"Pad\"/>\n<midiconfig name=\"Pad\">\n"
                                  "<assignment nrpn=\"130\" channel=\"3\" param=\"Filter_Freq\"/>\n"
                                  "<assignment rpn=\"130\" channel=\"3\" param=\"Filter_Res\"/>\n"
                                  "</midiconfig>\n</rootnode>\n");
        bool loaded = false;
        OnMessageThread([&] {
            loaded = controller->LoadControllerMIDIConfigs(file, [this](const std::string& name) {
                return controller->ResolveParamName(name);
            });
        });
        ASSERT_TRUE(loaded);
        ASSERT_EQ(controller->GetDefaultConfigName(), "Pad");
        ASSERT_TRUE(Change(2, cutoff, 0.9f));
        const ParamDescriptor& d = controller->GetParamDescProxy().GetDescriptor(cutoff);
        expected = d.mValueMapping.ValueToNormalized(389.0f / 8192.0f / d.mRpnScaleFactor);
        ASSERT_NE(expected, 0.9f);
    }

    float expected = 0.0f;
};

TEST_F(MidiNrpn, NumberThenDataSetTheAssignedParameter)
{
    EXPECT_EQ(Move127(3, 99, 1), kResultOk);
    EXPECT_EQ(Move127(3, 98, 2), kResultOk);
    EXPECT_EQ(Move127(3, 38, 5), kResultOk);
    EXPECT_EQ(Float(cutoff), 0.9f) << "the message is complete only with controller 6";
    EXPECT_EQ(Move127(3, 6, 3), kResultOk);
    EXPECT_NEAR(Float(cutoff), expected, 1e-6f);
    EXPECT_EQ(LogCount("Data Received : 389"), 1u);
    // The bytes were used up: a data entry alone is an ordinary controller 6 (not assigned).
    ASSERT_TRUE(Change(2, cutoff, 0.9f));
    EXPECT_EQ(Move127(3, 6, 3), kResultOk);
    EXPECT_EQ(Float(cutoff), 0.9f);
}

TEST_F(MidiNrpn, IncompleteOrForeignMessagesAreOrdinaryControllers)
{
    // Controller 6 before any 38 since the number: an ordinary controller 6, here assigned.
    const std::uint32_t resonance = Id("Filter_Res");
    ASSERT_TRUE(Assign(resonance, 6, 3));
    ASSERT_TRUE(Change(2, resonance, 0.1f));
    EXPECT_EQ(Move127(3, 99, 1), kResultOk);
    EXPECT_EQ(Move127(3, 98, 2), kResultOk);
    EXPECT_EQ(Move127(3, 6, 3), kResultOk);
    EXPECT_NEAR(Float(resonance), 3.0f / 127.0f, 1e-6f);
    EXPECT_EQ(Float(cutoff), 0.9f);

    // Data begun on channel 4 does not complete a number set on channel 3.
    EXPECT_EQ(Move127(3, 99, 1), kResultOk);
    EXPECT_EQ(Move127(3, 98, 2), kResultOk);
    EXPECT_EQ(Move127(3, 38, 5), kResultOk);
    EXPECT_EQ(Move127(4, 6, 3), kResultOk);
    EXPECT_EQ(Float(cutoff), 0.9f);

    // An RPN with the same number reaches the RPN table's parameter instead.
    EXPECT_EQ(Move127(3, 101, 1), kResultOk);
    EXPECT_EQ(Move127(3, 100, 2), kResultOk);
    EXPECT_EQ(Move127(3, 38, 5), kResultOk);
    EXPECT_EQ(Move127(3, 6, 3), kResultOk);
    EXPECT_EQ(Float(cutoff), 0.9f);
    EXPECT_NE(Float(resonance), 3.0f / 127.0f);

    // A number nobody is assigned to: refused.
    EXPECT_EQ(Move127(3, 99, 7), kResultOk);
    EXPECT_EQ(Move127(3, 98, 7), kResultOk);
    EXPECT_EQ(Move127(3, 38, 0), kResultOk);
    EXPECT_EQ(Move127(3, 6, 1), kResultFalse);
}

TEST_F(MidiNrpn, ControllersFromAHostThreadAreHandledInOrderOnTheMessageThread)
{
    // The test's own thread stands for the host's: every value is read back at once, and the
    // message is assembled on the message thread in the order the host sent its parts.
    for (const auto& [number, value] : {std::pair{99, 1}, {98, 2}, {38, 5}, {6, 3}}) {
        const std::uint32_t helper = Helper(3, number);
        EXPECT_EQ(controller->setParamNormalized(helper, value / 127.0), kResultOk);
        EXPECT_FLOAT_EQ(static_cast<float>(controller->getParamNormalized(helper)), static_cast<float>(value / 127.0));
    }
    EXPECT_NEAR(Float(cutoff), expected, 1e-6f);
}

TEST_F(MidiLearn, BankSelectPicksTheRoundedBankOnTheFilteredChannel)
{
    PlaylistController* playlist = nullptr;
    // The banks are the songs: five of them.
    OnMessageThread([&] {
        controller->mPresetManager->GetBrowserController()->CreatePlaylistController();
        playlist = controller->mPresetManager->GetBrowserController()->FindPlaylistController();
        for (int song = 0; playlist != nullptr && song < 5; ++song)
            playlist->CreateNewPlaylist();
    });
    ASSERT_NE(playlist, nullptr);
    ASSERT_EQ(playlist->GetBankCount(), 5);
    EXPECT_EQ(Move127(0, 0, 4), kResultOk);
    EXPECT_EQ(playlist->GetCurrentBank(), 4);
    EXPECT_EQ(controller->mPresetManager->GetUsageCount("Preset", "CC MSB"), 1);
    // A bank past the last song changes nothing.
    EXPECT_EQ(Move(0, 0, 0.5), kResultOk);
    EXPECT_EQ(playlist->GetCurrentBank(), 4);
    // Bank LSB is swallowed.
    EXPECT_EQ(Move(0, 32, 1.0), kResultOk);
    EXPECT_EQ(playlist->GetCurrentBank(), 4);
    // The input channel filter on channel 2: channel 1's bank select is not taken.
    ASSERT_TRUE(Change(2, Id("MIDI Channel"), 2.5f / 17.0f));
    EXPECT_EQ(Move127(0, 0, 2), kResultOk);
    EXPECT_EQ(playlist->GetCurrentBank(), 4);
    EXPECT_EQ(Move127(1, 0, 3), kResultOk);
    EXPECT_EQ(playlist->GetCurrentBank(), 3);
}

TEST_F(MidiLearn, BankSelectWithoutBrowserIsRefusedAndLogged)
{
    OnMessageThread([&] { controller->mPresetManager->SetBrowserController(nullptr); });
    EXPECT_EQ(Move(0, 0, 0.5), kResultFalse);
    EXPECT_EQ(LogCount("The preset Browser Controller hasn't been created yet"), 1u);
}

// ---- Reactions ---------------------------------------------------------------------------------

TEST_F(MidiLearn, SplitPointIsLearnedFromTheKeyboardAndShownOnItsDisplay)
{
    const std::uint32_t note60 = Mandatory(0) + 60;
    React(note60);
    const std::uint32_t high1 = Mandatory(30);
    const std::uint32_t low2 = Mandatory(34);
    // Not while the live part is not selected on the hardware.
    ASSERT_TRUE(Change(0, note60, 0.7f));
    EXPECT_EQ(Float(low2), controller->GetParamDescProxy().GetDescriptor(low2).mDefaultValue.GetFloat());

    controller->mParamMappingMgr->SetHardwareSelected(0, true);
    ASSERT_TRUE(Change(0, note60, 0.6f));
    EXPECT_EQ(Float(high1), 59.0f / 127.0f);
    EXPECT_EQ(Float(low2), 60.0f / 127.0f);
    EXPECT_EQ(Float(Mandatory(29)), 0.0f);
    EXPECT_EQ(Float(Mandatory(35)), 1.0f);
    EXPECT_EQ(DisplayText(), "Split Point:\nC3");
    EXPECT_EQ(controller->mPresetManager->GetUsageCount("HW", "SplitPoint"), 1);

    // The same event again is ignored; the same key with another value turns the split off.
    ASSERT_TRUE(Change(0, note60, 0.6f));
    EXPECT_EQ(Float(low2), 60.0f / 127.0f);
    ASSERT_TRUE(Change(0, note60, 0.8f));
    EXPECT_EQ(Float(high1), 1.0f);
    EXPECT_EQ(Float(low2), 0.0f);
    EXPECT_EQ(DisplayText(), "Split Point:\nOff");
    // A key release (value 0) learns nothing.
    ASSERT_TRUE(Change(0, note60, 0.0f));
    EXPECT_EQ(DisplayText(), "Split Point:\nOff");
}

TEST_F(MidiLearn, APresetLoadedIntoSlotZeroForgetsTheLearnedSplitPoint)
{
    const std::uint32_t note60 = Mandatory(0) + 60;
    React(note60);
    const std::uint32_t high1 = Mandatory(30);
    controller->mParamMappingMgr->SetHardwareSelected(0, true);
    ASSERT_TRUE(Change(0, note60, 0.6f));
    ASSERT_EQ(Float(high1), 59.0f / 127.0f);

    // Without the reset, the same key with another value would turn the split off.
    // (Without a browser controller the reaction ends in its complaint, after the reset.)
    OnMessageThread([&] {
        try {
            controller->OnSlotPresetLoaded(0);
        } catch (const std::runtime_error&) {
        }
    });
    ASSERT_TRUE(Change(0, note60, 0.8f));
    EXPECT_EQ(Float(high1), 59.0f / 127.0f) << "learned again, not switched off";
    EXPECT_EQ(DisplayText(), "Split Point:\nC3");
}

TEST_F(MidiLearn, NoteNamesRunFromCMinus2ToG8)
{
    struct Case { std::int32_t note; const char* name; };
    const Case cases[] = {{0, "C-2"}, {12, "C-1"}, {24, "C0"}, {60, "C3"}, {66, "F#3"}, {127, "G8"}, {128, ""}, {-1, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(BaseController::MidiNoteName(c.note), c.name) << c.note;
}

TEST_F(MidiLearn, LatencyAndMpeChangesRestartTheHostOnce)
{
    const std::uint32_t latency = Mandatory(44);
    const std::uint32_t mpe = Mandatory(39);
    React(latency);
    React(mpe);
    ASSERT_TRUE(Change(2, latency, 1.0f));
    ASSERT_TRUE(Change(2, latency, 1.0f));
    EXPECT_EQ(Restarts(Vst::kLatencyChanged), 1u);
    ASSERT_TRUE(Change(2, latency, 0.0f));
    ASSERT_TRUE(Change(2, latency, 1.0f));
    EXPECT_EQ(Restarts(Vst::kLatencyChanged), 2u);

    ASSERT_TRUE(Change(2, mpe, 1.0f));
    ASSERT_TRUE(Change(2, mpe, 1.0f));
    EXPECT_EQ(Restarts(Vst::kMidiCCAssignmentChanged), 1u);
    // Nothing reacts while learning.
    OnMessageThread([&] { controller->SetMIDILearn(true); });
    ASSERT_TRUE(Change(2, mpe, 0.0f));
    EXPECT_EQ(Restarts(Vst::kMidiCCAssignmentChanged), 1u);
}

TEST_F(MidiLearn, VindleValidateButtonTogglesUnderBitwigOnly)
{
    const std::uint32_t validate = Vst(6);
    React(validate);
    controller->mOutputMidiManager->SetCurrentControllerByName("Vindle");
    const BrowserHardwareCalls& calls = controller->mPresetManager->GetBrowserController()->GetHardwareCalls();

    controller->hostKind = 0;
    for (int press = 0; press < 3; ++press)
        ASSERT_TRUE(Change(5, validate, 1.0f));
    EXPECT_EQ(calls.mLoadSelectedPreset, 3);

    controller->hostKind = 10;
    for (int press = 0; press < 4; ++press)
        ASSERT_TRUE(Change(5, validate, 1.0f));
    EXPECT_EQ(calls.mLoadSelectedPreset, 5) << "load, show, load, show";
    EXPECT_EQ(calls.mCurrentPresetText, 2);
    EXPECT_EQ(controller->mPresetManager->GetUsageCount("HW", "Validate Preset"), 5);

    // Only hardware (origin 5) presses count.
    ASSERT_TRUE(Change(2, validate, 1.0f));
    EXPECT_EQ(calls.mLoadSelectedPreset + calls.mCurrentPresetText, 7);
}

TEST_F(MidiLearn, HardwareButtonsWithoutBrowserAreLoggedNotThrownIntoTheHost)
{
    ZephTest::LogCapture hardware{"hardware"};
    const std::uint32_t browse = Vst(5);
    const std::uint32_t octPlus = Vst(17);
    React(browse);
    React(octPlus);
    OnMessageThread([&] { controller->mPresetManager->SetBrowserController(nullptr); });
    bool stored = false;
    OnMessageThread([&] { stored = controller->SetParamValue(5, browse, ParamValue(1.0f)); });
    EXPECT_TRUE(stored);
    EXPECT_EQ(hardware.Count("The preset Browser Controller hasn't been created yet"), 1u);
    // The octave buttons need no browser: counted, and nothing shifts with no part selected.
    const float octave = Float(Mandatory(33));
    ASSERT_TRUE(Change(5, octPlus, 1.0f));
    EXPECT_EQ(controller->mPresetManager->GetUsageCount("HW", "Oct Plus"), 1);
    EXPECT_EQ(Float(Mandatory(33)), octave);
    controller->mParamMappingMgr->SetHardwareSelected(1, true);
    ASSERT_TRUE(Change(5, octPlus, 1.0f));
    EXPECT_NE(Float(Mandatory(33)), octave);
    EXPECT_EQ(DisplayText().rfind("Part 1 Oct:\n", 0), 0u) << DisplayText();
}

TEST_F(MidiLearn, RelativeEncoderBrowsesAndIsSetBackToItsCentre)
{
    const std::uint32_t browse = Vst(5);
    React(browse);
    const BrowserHardwareCalls& calls = controller->mPresetManager->GetBrowserController()->GetHardwareCalls();
    ASSERT_TRUE(Change(5, browse, 65.0f / 127.0f));
    EXPECT_EQ(calls.mBrowsePresets, 1);
    EXPECT_EQ(Float(browse), 0.503937f);
    ASSERT_TRUE(Change(5, browse, 0.503937f));
    EXPECT_EQ(calls.mBrowsePresets, 1);
    EXPECT_EQ(controller->mPresetManager->GetUsageCount("HW", "Browse Preset"), 1);
}

TEST_F(MidiLearn, HardwareButtonsCallTheBrowserForTheirValues)
{
    const BrowserHardwareCalls& calls = controller->mPresetManager->GetBrowserController()->GetHardwareCalls();
    struct Case
    {
        std::int32_t button;
        float value;
        const char* what;
        std::function<int()> observed;
        int expected;
    };
    const Case cases[] = {
        {4, 0.503937f, "the timeout knob at its centre", [&] { return calls.mBrowsePresets; }, 0},
        {4, 0.0f, "the timeout knob at 0", [&] { return calls.mBrowsePresets; }, 0},
        {4, 65.0f / 127.0f, "the timeout knob one step up", [&] { return calls.mBrowsePresets; }, 1},
        {14, 0.0f, "previous released", [&] { return calls.mSelectPrevious; }, 0},
        {14, 1.0f, "previous pressed", [&] { return calls.mSelectPrevious; }, 1},
        {15, 1.0f, "next pressed", [&] { return calls.mSelectNext; }, 1},
        {10, 0.4f, "clear filters below half", [&] { return calls.mClearFilters; }, 0},
        {10, 1.0f, "clear filters", [&] { return calls.mClearFilters; }, 1},
        {18, 2.0f / 128.0f, "an even snapshot button", [&] { return calls.mSelectHardwareFilter; }, 0},
        {18, 5.0f / 128.0f, "snapshot 3", [&] { return calls.mLastHardwareSnapshot; }, 3},
        {13, 1.0f, "send values", [&] { return controller->mOutputMidiManager->GetSendAllValuesCount(); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        React(Vst(c.button));
        ASSERT_TRUE(Change(5, Vst(c.button), c.value));
        EXPECT_EQ(c.observed(), c.expected);
    }
    // The timeout knob was set back to its centre and its timer toggled once.
    EXPECT_EQ(Float(Vst(4)), 0.503937f);
    EXPECT_EQ(calls.mTimerToggles, 1);
    EXPECT_EQ(controller->mPresetManager->GetUsageCount("HW", "Previous"), 1);
    EXPECT_EQ(controller->mPresetManager->GetUsageCount("HW", "Snapshot_3"), 1);
    // While the browser's view is busy the browsing buttons wait.
    controller->mPresetManager->GetBrowserController()->SetViewBusy(true);
    ASSERT_TRUE(Change(5, Vst(15), 1.0f));
    EXPECT_EQ(calls.mSelectNext, 1);
}

// The host keyboard's side: the last colour each key was sent and how many messages came.
class KeyRecorder : public BaseController::IHostKeyNotifier
{
public:
    KeyRecorder() { Clear(); }
    void SendKeyColour(std::int32_t note, std::int32_t colour) override
    {
        ASSERT_TRUE(note >= 0 && note < 128) << note;
        colours[static_cast<std::size_t>(note)] = colour;
        ++messages;
    }
    void SendKeyState(std::int32_t note, bool on) override { states.emplace_back(note, on); }
    void Clear()
    {
        colours.fill(-1);
        messages = 0;
    }
    // The keys [from, to] all hold `colour`.
    ::testing::AssertionResult Keys(int from, int to, int colour) const
    {
        for (int note = from; note <= to; ++note) {
            if (colours[static_cast<std::size_t>(note)] != colour)
                return ::testing::AssertionFailure() << "key " << note << " is " << colours[static_cast<std::size_t>(note)]
                                                     << ", not " << colour;
        }
        return ::testing::AssertionSuccess();
    }

    std::array<int, 128> colours{};
    int messages = 0;
    std::vector<std::pair<int, bool>> states;
};

class KeyColours : public MidiLearn
{
protected:
    void SetUp() override
    {
        MidiLearn::SetUp();
        controller->SetHostKeyNotifier(&keys);
    }
    void TearDown() override
    {
        controller->SetHostKeyNotifier(nullptr);
        MidiLearn::TearDown();
    }
    std::uint32_t Named(const std::string& name)
    {
        const std::uint32_t id = Id(name);
        if (listened.insert(id).second)
            React(id);
        return id;
    }
    void Set(const std::string& name, float value)
    {
        keys.Clear();
        ASSERT_TRUE(Change(2, Named(name), value)) << name;
    }

    KeyRecorder keys;
    std::set<std::uint32_t> listened;
};

TEST_F(KeyColours, SplitColoursBothSidesOfTheSplitKey)
{
    Named("Split Point");
    Set("Split Mode", 1.0f);
    Set("Split Point", 0.5f);
    EXPECT_TRUE(keys.Keys(0, 63, 1));
    EXPECT_TRUE(keys.Keys(64, 127, 6)) << "the split key is sent 1, then 6";
    EXPECT_EQ(keys.messages, 65 + 64);
    Set("Split Mode", 0.0f);
    EXPECT_TRUE(keys.Keys(0, 127, 16));
    EXPECT_EQ(keys.messages, 128);
}

TEST_F(KeyColours, BassKeysAndGreyKeys)
{
    Named("Grey Keys");
    Set("Bass On/Off", 1.0f);
    EXPECT_TRUE(keys.Keys(0, 20, 17));
    EXPECT_TRUE(keys.Keys(21, 47, 1));
    EXPECT_TRUE(keys.Keys(48, 108, 6));
    EXPECT_TRUE(keys.Keys(109, 127, 17));
    Set("Grey Keys", 1.0f);
    EXPECT_TRUE(keys.Keys(21, 59, 1));
    EXPECT_TRUE(keys.Keys(60, 108, 6));
    Set("Bass On/Off", 0.0f);
    EXPECT_TRUE(keys.Keys(21, 108, 16));
    EXPECT_TRUE(keys.Keys(0, 20, 17));
}

TEST_F(KeyColours, MidiModesColourTheirZones)
{
    Named("Lower Split");
    Named("Upper Split");
    ASSERT_TRUE(Change(2, Id("Lower Split"), 0.3f)); // key 38
    ASSERT_TRUE(Change(2, Id("Upper Split"), 0.5f)); // key 64
    struct Case { float value; std::vector<std::tuple<int, int, int>> zones; };
    const Case cases[] = {
        {0.0f, {{0, 35, 17}, {36, 84, 6}, {85, 127, 17}}},
        {0.25f, {{0, 35, 17}, {36, 37, 10}, {38, 63, 1}, {64, 84, 6}, {85, 127, 17}}},
        {0.5f, {{0, 35, 17}, {36, 48, 10}, {49, 127, 17}}},
        {0.75f, {{0, 35, 17}, {36, 84, 1}, {85, 127, 17}}},
        {1.0f, {{0, 35, 17}, {36, 84, 6}, {85, 127, 17}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Set("MIDI Mode", c.value);
        for (const auto& [from, to, colour] : c.zones)
            EXPECT_TRUE(keys.Keys(from, to, colour));
    }
    // The split parameters recolour only in the split mode.
    Set("Upper Split", 0.6f);
    EXPECT_EQ(keys.messages, 0);
    ASSERT_TRUE(Change(2, Id("MIDI Mode"), 0.25f));
    Set("Upper Split", 0.5f);
    EXPECT_GT(keys.messages, 0);
}

TEST_F(KeyColours, FirstPlayableNoteNoteColoursAndKeyStates)
{
    Set("FirstPlayableNote", 21.5f / 128.0f);
    EXPECT_TRUE(keys.Keys(0, 20, 17));
    EXPECT_EQ(keys.messages, 21);
    Set("NoteColor6", 1.0f);
    EXPECT_EQ(keys.colours[5], 1);
    EXPECT_EQ(keys.messages, 1);
    Set("KeyboardNote61", 0.7f);
    Set("KeyboardNote61", 0.0f);
    ASSERT_EQ(keys.states.size(), 2u);
    EXPECT_EQ(keys.states[0], std::make_pair(60, true));
    EXPECT_EQ(keys.states[1], std::make_pair(60, false));
    EXPECT_EQ(keys.messages, 0) << "a key press sends no colours";
}

class HardwareControllers : public MidiLearn
{
protected:
    std::vector<std::string> ControllerNames() const override
    {
        return {"Generic MIDI Controller", "Tessel mkII", "Vindle"};
    }
    void Choose(float value)
    {
        const std::uint32_t choice = controller->GetReservedInternalParamId(0, kReservedInternalMidiController);
        React(choice);
        ASSERT_TRUE(Change(2, choice, value));
    }
    const BrowserHardwareCalls& Calls() const
    {
        return controller->mPresetManager->GetBrowserController()->GetHardwareCalls();
    }
    BrowserHardwareFlags& Flags() { return controller->mPresetManager->GetBrowserController()->GetHardwareFlags(); }
};

TEST_F(HardwareControllers, ChoosingTheMakersKeyboardNamesItAndSetsItsFilterMode)
{
    Choose(0.5f);
    EXPECT_EQ(controller->mOutputMidiManager->GetCurrentControllerName(), "Tessel mkII");
    EXPECT_TRUE(controller->IsTesselKeyboard());
    EXPECT_TRUE(Flags().mMakerKeyboardAttached);
    EXPECT_EQ(Float(controller->GetReservedInternalParamId(0, 11)), 1.0f);
    const std::vector<std::uint8_t> bytes = controller->CopyParamValueBytes(controller->GetReservedInternalParamId(0, 8));
    ASSERT_EQ(bytes.size(), 32u) << "the name is padded to the parameter's size";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), "Tessel mkII");
    EXPECT_EQ(bytes[31], 0);

    Choose(1.0f);
    EXPECT_EQ(controller->mOutputMidiManager->GetCurrentControllerName(), "Vindle");
    EXPECT_FALSE(Flags().mMakerKeyboardAttached);
}

// A state names its controller; restoring it selects that item of the list, item k of n at
// k / (n - 1), the first at 0 and the last at 1.
TEST_F(HardwareControllers, ARestoredControllerNameSelectsItsOwnItem)
{
    const std::uint32_t nameId = controller->GetReservedInternalParamId(0, kReservedInternalMidiControllerName);
    const std::uint32_t listId = controller->GetReservedInternalParamId(0, kReservedInternalMidiController);
    const std::pair<const char*, float> cases[] = {{"Vindle", 1.0f}, {"Generic MIDI Controller", 0.0f},
                                                   {"Tessel mkII", 0.5f}};
    for (const auto& [name, expected] : cases) {
        std::string bytes(name);
        bytes.resize(32, '\0');
        ParamValue value;
        value.SetData(bytes.data(), bytes.size());
        OnMessageThread([&] {
            controller->SetParamValue(2, nameId, value);
            controller->ResetMidiControllerAfterState();
        });
        EXPECT_EQ(Float(listId), expected) << name;
    }
}

TEST_F(HardwareControllers, TheMakersKeyboardBrowsesFiltersInFilterMode)
{
    Choose(0.5f);
    const std::uint32_t browse = Vst(5);
    React(browse);
    Flags().mFilterBrowsing = true;
    ASSERT_TRUE(Change(5, browse, 65.0f / 127.0f));
    EXPECT_EQ(Calls().mBrowseFilters, 1);
    EXPECT_EQ(Calls().mBrowsePresets, 0);
    // The encoder's first step enters the browser's tree at "Types"; the display shows where.
    const std::vector<std::uint8_t> bytes
        = controller->CopyParamValueBytes(controller->GetReservedInternalParamId(0, kReservedInternalHardwareDisplay));
    const std::string display(bytes.begin(), bytes.end());
    EXPECT_EQ(display.substr(0, 17), "<    Types     >\n") << display;
    ASSERT_NE(controller->mPresetManager->GetBrowserController()->GetCurrentNode(), nullptr);
    EXPECT_EQ(controller->mPresetManager->GetBrowserController()->GetCurrentNode()->mName, "Types");
    Flags().mFilterBrowsing = false;
    ASSERT_TRUE(Change(5, browse, 63.0f / 127.0f));
    EXPECT_EQ(Calls().mBrowsePresets, 1);
}

TEST_F(HardwareControllers, AGenericControllersKnobBrowsesByItsDirection)
{
    Choose(0.0f);
    const std::uint32_t browse = Vst(5);
    React(browse);
    struct Press { float value; std::int32_t browses; };
    // The first value only sets where the knob is; equal values go by the half they are in.
    const Press presses[] = {{0.3f, 0}, {0.4f, 1}, {0.2f, 2}, {0.2f, 3}, {0.2f, 4}};
    for (const Press& p : presses) {
        ASSERT_TRUE(Change(5, browse, p.value));
        EXPECT_EQ(Calls().mBrowsePresets, p.browses) << p.value;
        EXPECT_EQ(Float(browse), p.value) << "an absolute knob is not set back";
    }
}

// Macro 1 moved by a learned control on a keyboard that shows moved values: what its display
// shows comes from the real macro model. A source with a single target, as a description may
// declare one, shows "Unassigned" while the model finds no target for it; the product's macros
// have eight targets and show their own value.
class MacroOnTheDisplay : public MidiLearn, public ::testing::WithParamInterface<bool>
{
protected:
    std::string Description(std::string text) const override
    {
        if (!GetParam())
            return text;
        const std::size_t at = text.find("name=\"__Macro1\" display_name=\"Macro 1\"");
        const std::size_t count = at == std::string::npos ? at : text.find("nb_mapping=\"8\"", at);
        EXPECT_NE(count, std::string::npos);
        if (count != std::string::npos)
            text.replace(count, 14, "nb_mapping=\"1\"");
        return text;
    }
};

TEST_P(MacroOnTheDisplay, AnUnmappedSingleTargetSourceShowsUnassigned)
{
    const std::string file = folder / "controllers.prefmidi.xml";
    ZephTest::WriteFile(file, "<rootnode><defaultcontroller name=\"K\"/><controller name=\"K\" midiname=\"Keys\">"
                              "<flags display_values=\"1\"/></controller></rootnode>");
    OnMessageThread([&] {
        ASSERT_TRUE(controller->mOutputMidiManager->LoadControllersFile(file, [](const std::string&) { return -1; }));
        controller->mOutputMidiManager->SetCurrentControllerByName("K");
    });
    ASSERT_TRUE(controller->mOutputMidiManager->ShowsParamDisplay());
    const std::uint32_t macro = Id("__Macro1");
    std::int32_t target = 7;
    bool mapped = true;
    OnMessageThread([&] { mapped = controller->mParamMappingMgr->GetMappingForParam(static_cast<std::int32_t>(macro), target); });
    EXPECT_FALSE(mapped) << "no target for Macro 1";
    ASSERT_TRUE(Assign(macro, 20, 0));
    ASSERT_EQ(Move127(0, 20, 64), kResultOk);
    std::string text = DisplayText();
    for (int i = 0; i < 1000 && text.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        text = DisplayText();
    }
    if (GetParam())
        EXPECT_EQ(text, "Unassigned");
    else
        EXPECT_EQ(text.rfind("Macro 1:\n", 0), 0u) << text;
}

INSTANTIATE_TEST_SUITE_P(SingleAndEightTargets, MacroOnTheDisplay, ::testing::Bool());

} // namespace
