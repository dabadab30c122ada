// The controller's edit history on a small description of its own, with a clock the test drives:
// which origins and descriptors are undoable, what undo and redo put back (values, baseline,
// names), gestures, refused values, macro follow-ups and preset loads as single steps.

#include "ControllerParamsSupport.h"

#include "jucekestovalib/src/Preset/PresetData.h"
#include "wrapperlib/src/Params/InternalParam.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <cstring>
#include <limits>

namespace {

using namespace ControllerParamsTest;

// The instrument index that ties the part's own Cutoff descriptor to the parameters created in
// slot 1, so the two uses in SetUp must stay in step.
constexpr std::int32_t kPartInstrument = 7;
// The driven clock counts nanoseconds: a step of 500 ms adds 500'000'000 to it.
constexpr std::int64_t kMs = 1'000'000;

class ControllerUndo : public Fixture
{
protected:
    // The descriptors have to be in place before CreateAndAddAllParameters runs, because the
    // parameters are built from them. The clock is installed before Start, so no edit in a test is
    // timed by real time.
    void SetUp() override
    {
        Fixture::SetUp();
        Add("Cutoff", {}, false);
        Add("Wave", {"Sine", "Saw", "Square"}, false);
        Add("NoUI", {}, false).mStorageFlags |= kHistoryIgnoreFromUI;
        Add("NoEngine", {}, false).mStorageFlags |= kHistoryIgnoreFromProcessor;
        // Assigned, not or-ed like the two lines above: the flags Add gave are replaced and
        // kSavedInState alone remains, which is what keeps editor edits of this one out of the
        // history.
        Add("NotSaved", {}, false).mStorageFlags = kSavedInState;
        Add("Gain", {}, true);
        ParamDescriptor& var = Add("Var", {}, true);
        // A default of 16 bytes with no source data. Var may then take other lengths because of
        // kVariableSize, while Block keeps 16 as its limit.
        var.mDefaultValue.SetData(nullptr, 16);
        var.mStorageFlags |= kVariableSize;
        Add("Block", {}, true).mDefaultValue.SetData(nullptr, 16);
        ParamDescriptor cutoff;
        cutoff.mName = "Cutoff";
        Descriptors(kPartInstrument).AddDescriptor(cutoff, false);

        // The result is carried out of the lambda because a fatal assertion inside it would only
        // leave the lambda and let SetUp go on.
        bool created = false;
        OnMessageThread([&] {
            created = controller->CreateAndAddAllParameters(0, BaseController::kProductInstrumentIndex)
                      && controller->CreateAndAddAllParameters(1, kPartInstrument);
            controller->GetUndoSystem().SetClock([this] { return now.load(); });
        });
        ASSERT_TRUE(created);
        controller->Start(true);
        controller->GetPresetManager()->GetBrowserController()->CreatePlaylistController();
    }

    void Advance(std::int64_t ms) { now += ms * kMs; }
    // Returns whether the setter accepted the value, which says nothing about recording. The tests
    // use origin 1 to set a starting value: it moves the baseline without adding a step.
    bool Edit(std::int32_t origin, std::uint32_t id, const ParamValue& value)
    {
        bool result = false;
        OnMessageThread([&] { result = controller->SetParamValue(origin, id, value); });
        return result;
    }
    // An edit well apart from the previous one: a transaction of its own.
    bool EditApart(std::int32_t origin, std::uint32_t id, const ParamValue& value)
    {
        // Edits 50 ms apart still share a step and edits 200 ms apart do not, so 500 ms is well
        // clear of the merge window.
        Advance(500);
        return Edit(origin, id, value);
    }
    std::int32_t Size()
    {
        std::int32_t size = 0;
        OnMessageThread([&] { size = controller->GetUndoSystem().GetSize(); });
        return size;
    }
    std::string Text(std::int32_t index)
    {
        std::string text;
        OnMessageThread([&] { text = controller->GetUndoSystem().GetTransactionText(index); });
        return text;
    }
    // Index 0 is the state before the first step and index n the state after step n, so one call
    // can cross several steps in either direction.
    void GoTo(std::int32_t index)
    {
        Advance(500);
        OnMessageThread([&] { controller->GetUndoSystem().GoTo(index); });
    }
    ParamValue Value(std::uint32_t id)
    {
        ParamValue value;
        OnMessageThread([&] { value = controller->GetParam(id).GetValue(); });
        return value;
    }
    float Baseline(std::uint32_t id)
    {
        // The lookup's own result is dropped here. The seed of -1 lies outside the values the
        // tests use, so a baseline that was not filled in cannot pass for a real one.
        ParamValue value(-1.0f);
        OnMessageThread([&] { controller->GetBaselineValue(id, value); });
        return value.GetFloat();
    }
    static ParamValue Bytes(std::size_t count, std::uint8_t fill)
    {
        std::vector<std::uint8_t> bytes(count, fill);
        ParamValue value;
        value.SetData(bytes.data(), bytes.size());
        return value;
    }
    // Moves the clock first so that the load cannot merge with the edit before it, and returns
    // only after the work the load leaves on the message thread has run, so Size and Value can be
    // read straight away.
    void LoadPreset(const Kestova::JuceKestovaLib::PresetData& preset, std::int32_t slot)
    {
        Advance(500);
        OnMessageThread([&] { controller->GetPresetManager()->Load(preset, slot); });
        OnMessageThread([] {}); // the slot refresh that ends the load
    }

    // Atomic because the test thread advances it while the history reads it through the clock
    // callback on the message thread.
    std::atomic<std::int64_t> now{100'000 * kMs};
};

TEST_F(ControllerUndo, OnlyUndoableOriginsAndDescriptorsAreRecorded)
{
    struct Case { const char* what; std::int32_t origin; const char* name; bool recorded; };
    const Case cases[] = {
        {"editor widget", 10, "Cutoff", true},
        {"another listener", 12, "Cutoff", true},
        {"engine", 3, "Cutoff", true},
        {"host", 0, "Cutoff", false},
        {"controller itself (undo and redo)", 2, "Cutoff", false},
        {"MIDI controller", 5, "Cutoff", false},
        {"editor on historyignorefromUI", 10, "NoUI", false},
        {"engine on historyignorefromUI", 3, "NoUI", true},
        {"engine on historyignorefromprocessor", 3, "NoEngine", false},
        {"editor on historyignorefromprocessor", 10, "NoEngine", true},
        {"not saved in presets", 10, "NotSaved", false},
    };
    float value = 0.1f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Steps pile up over the cases, so each one is judged by the difference in size, not by
        // the total.
        const std::int32_t before = Size();
        // Each case needs a value that differs from the last, since an unchanged one leaves no
        // step whatever the origin. Eleven cases run from 0.15 to 0.65, which also stays below the
        // clamp at 1.
        value += 0.05f;
        ASSERT_TRUE(EditApart(c.origin, Id(c.name), value));
        EXPECT_EQ(Size() - before, c.recorded ? 1 : 0);
    }
}

TEST_F(ControllerUndo, UndoAndRedoPutValuesBackAndNameWhatChanged)
{
    const std::uint32_t cutoff = Id("Cutoff"), wave = Id("Wave"), gain = Id("Gain"), var = Id("Var");
    // These three set the old values that the step texts and the undo below rely on. Var gets
    // none, so its old value is the 16 byte default.
    ASSERT_TRUE(Edit(1, cutoff, 0.2f));
    ASSERT_TRUE(Edit(1, wave, 0.0f));
    ASSERT_TRUE(Edit(1, gain, 0.25f));
    ASSERT_TRUE(EditApart(10, wave, 0.9f));
    ASSERT_TRUE(EditApart(10, gain, 0.6f));
    ASSERT_TRUE(EditApart(10, var, Bytes(8, 7)));
    ASSERT_TRUE(EditApart(10, cutoff, 0.3f));
    ASSERT_EQ(Size(), 4);
    EXPECT_EQ(Text(1), "Wave : Sine --> Square");
    EXPECT_EQ(Text(2), "Gain : 0.250 --> 0.600");
    EXPECT_EQ(Text(3), "Var modified");
    // Only the start and the arrow are checked, so the way Cutoff prints its numbers is left open.
    // A rfind limited to position 0 is a starts-with test.
    EXPECT_EQ(Text(4).rfind("Cutoff : ", 0), 0u) << Text(4);
    EXPECT_NE(Text(4).find(" --> "), std::string::npos);

    GoTo(0);
    EXPECT_FLOAT_EQ(Value(cutoff).GetFloat(), 0.2f);
    EXPECT_FLOAT_EQ(Value(wave).GetFloat(), 0.0f);
    EXPECT_FLOAT_EQ(Value(gain).GetFloat(), 0.25f);
    // Undo brings back the length too: the edit had shrunk the block to 8 bytes.
    EXPECT_EQ(Value(var).GetByteCount(), 16u);
    EXPECT_FLOAT_EQ(Baseline(cutoff), 0.2f) << "the baseline follows the replay";
    EXPECT_FALSE(controller->IsApplyingUndoRedo());

    GoTo(4);
    EXPECT_FLOAT_EQ(Value(cutoff).GetFloat(), 0.3f);
    EXPECT_FLOAT_EQ(Value(wave).GetFloat(), 0.9f);
    EXPECT_FLOAT_EQ(Value(gain).GetFloat(), 0.6f);
    EXPECT_EQ(Value(var).GetByteCount(), 8u);
    EXPECT_EQ(Size(), 4) << "replaying records nothing";
}

TEST_F(ControllerUndo, EditsCloseInTimeShareOneStepNamedByBoth)
{
    const std::uint32_t wave = Id("Wave"), gain = Id("Gain");
    ASSERT_TRUE(Edit(1, wave, 0.0f));
    ASSERT_TRUE(Edit(1, gain, 0.25f));
    ASSERT_TRUE(EditApart(10, wave, 0.9f));
    // Two different parameters join one step purely because 50 ms lies inside the merge window;
    // the text then lists both, in the order edited.
    Advance(50);
    ASSERT_TRUE(Edit(10, gain, 0.6f));
    ASSERT_EQ(Size(), 1);
    EXPECT_EQ(Text(1), "Wave : Sine --> Square | Gain : 0.250 --> 0.600");
    Advance(200);
    ASSERT_TRUE(Edit(10, gain, 0.7f));
    EXPECT_EQ(Size(), 2);
    // Index 0 has a text of its own but is not counted by GetSize, so two steps mean valid texts
    // at 0, 1 and 2.
    EXPECT_EQ(Text(0), "Initial State");
}

TEST_F(ControllerUndo, ByteBlocksAreComparedByLengthAndBytes)
{
    const std::uint32_t var = Id("Var");
    ASSERT_TRUE(Edit(1, var, Bytes(16, 3)));
    // Bytes builds a fresh buffer for each call, so equality here has to come from the contents
    // and not from a shared pointer.
    ASSERT_TRUE(EditApart(10, var, Bytes(16, 3)));
    EXPECT_EQ(Size(), 0) << "the same bytes";
    // The fill is the same and only the length differs, 12 against 16, which is enough to count as
    // a change.
    ASSERT_TRUE(EditApart(10, var, Bytes(12, 3)));
    ASSERT_EQ(Size(), 1);
    EXPECT_EQ(Text(1), "Var modified");
    ParamValue missing;
    // Gain has not been edited in this test, so there is no baseline to find and the lookup
    // reports that by returning false.
    OnMessageThread([&] { EXPECT_FALSE(controller->GetBaselineValue(Id("Gain"), missing)); });
}

TEST_F(ControllerUndo, ASecondBeginCapturesNothingNew)
{
    const std::uint32_t cutoff = Id("Cutoff");
    ASSERT_TRUE(Edit(1, cutoff, 0.2f));
    Advance(500);
    OnMessageThread([&] {
        // Captures the state with Cutoff at 0.2 and switches recording off until the step is
        // closed.
        controller->BeginPresetUndoStep(0);
        EXPECT_FALSE(controller->GetUndoSystem().IsEnabled());
        controller->SetParamValue(1, cutoff, 0.7f);
        // Ignored because a step is already open. Had it captured again, undo would lead to 0.7.
        // Begins are not counted either: the single end below closes the step.
        controller->BeginPresetUndoStep(0);
        controller->EndPresetUndoStep();
        EXPECT_FALSE(controller->IsPresetUndoStepOpen());
        EXPECT_TRUE(controller->GetUndoSystem().IsEnabled());
    });
    ASSERT_EQ(Size(), 1);
    GoTo(0);
    EXPECT_FLOAT_EQ(Value(cutoff).GetFloat(), 0.2f) << "the state before the first begin";
}

TEST_F(ControllerUndo, AGestureThatReturnsToItsStartLeavesNoStep)
{
    const std::uint32_t cutoff = Id("Cutoff");
    ASSERT_TRUE(Edit(1, cutoff, 0.2f));
    Advance(500);
    OnMessageThread([&] { controller->BeginEdit(10, cutoff); });
    // The values come 300 ms apart, which would split them into separate steps outside a gesture.
    // The last one equals the starting 0.2, so closing the gesture finds no net change and drops
    // the step.
    for (const float value : {0.5f, 0.7f, 0.2f}) {
        Advance(300);
        ASSERT_TRUE(Edit(10, cutoff, value));
    }
    EXPECT_EQ(Size(), 1) << "kept while the gesture is open";
    OnMessageThread([&] { controller->EndEdit(10, cutoff); });
    EXPECT_EQ(Size(), 0);
}

TEST_F(ControllerUndo, TheOldValueComesFromTheBaseline)
{
    const std::uint32_t cutoff = Id("Cutoff");
    ASSERT_TRUE(Edit(1, cutoff, 0.25f));
    // Changed behind the history's back (not through the setter).
    OnMessageThread([&] { controller->FindBaseParameter(cutoff)->SetValue(ParamValue(0.4f), 1, BaseParameter::kNotifyNever); });
    ASSERT_TRUE(EditApart(10, cutoff, 0.6f));
    EXPECT_FLOAT_EQ(Baseline(cutoff), 0.6f);
    GoTo(0);
    EXPECT_FLOAT_EQ(Value(cutoff).GetFloat(), 0.25f);
}

TEST_F(ControllerUndo, RefusedValuesNeverEnterTheHistoryOrTheBaseline)
{
    const std::uint32_t cutoff = Id("Cutoff");
    ASSERT_TRUE(Edit(1, cutoff, 0.3f));
    EXPECT_FALSE(EditApart(10, cutoff, Bytes(4, 1))) << "bytes for a float parameter";
    EXPECT_FALSE(EditApart(10, cutoff, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(EditApart(10, Id("Block"), Bytes(40, 1))) << "more bytes than a fixed block holds";
    EXPECT_EQ(Size(), 0);
    EXPECT_FLOAT_EQ(Baseline(cutoff), 0.3f);

    // A value the host parameter clamps is recorded as stored.
    ASSERT_TRUE(EditApart(10, cutoff, 1.5f));
    EXPECT_FLOAT_EQ(Baseline(cutoff), 1.0f);
    GoTo(0);
    EXPECT_FLOAT_EQ(Value(cutoff).GetFloat(), 0.3f);
    GoTo(1);
    EXPECT_FLOAT_EQ(Value(cutoff).GetFloat(), 1.0f);
}

TEST_F(ControllerUndo, AMacroFollowUpEditIsSwallowedOnce)
{
    const std::uint32_t cutoff = Id("Cutoff"), wave = Id("Wave");
    // Names Wave as the follower of Cutoff and reports no follower for any other parameter.
    controller->macroFollower = [&](std::uint32_t id, std::uint32_t& follower) {
        follower = id == cutoff ? wave : kNoParamId;
        return id == cutoff;
    };
    // A host edit is not recorded itself, yet it still marks the follower, so the next editor edit
    // of Wave is taken for the macro's doing even 500 ms later. That mark is used up by one edit.
    ASSERT_TRUE(EditApart(0, cutoff, 0.9f));
    ASSERT_TRUE(EditApart(10, wave, 0.9f));
    EXPECT_EQ(Size(), 0) << "the macro's own move of its follower";
    ASSERT_TRUE(EditApart(10, wave, 0.1f));
    EXPECT_EQ(Size(), 1) << "the next edit of the follower is recorded again";
}

TEST_F(ControllerUndo, ForceRecordsWhatTheCheckRefusesButNotAnUnchangedValue)
{
    const std::uint32_t id = Id("NoEngine");
    ASSERT_TRUE(Edit(1, id, 0.8f));
    Advance(500);
    // Origin 3 is normally refused for this descriptor and the last argument overrides that. The
    // comparison with the baseline still applies: 0.8 against 0.8 adds nothing, 0.9 below does.
    OnMessageThread([&] { controller->RecordUndoableParamChange(3, id, ParamValue(0.8f), true); });
    EXPECT_EQ(Size(), 0);
    OnMessageThread([&] { controller->RecordUndoableParamChange(3, id, ParamValue(0.9f), true); });
    EXPECT_EQ(Size(), 1);
}

TEST_F(ControllerUndo, APresetLoadIsOneStepAndUndoAcrossItSkipsTheLaterSteps)
{
    const std::uint32_t cutoff = Id("Cutoff"), wave = Id("Wave");
    ASSERT_TRUE(Edit(1, cutoff, 0.2f));
    ASSERT_TRUE(Edit(1, wave, 0.0f));
    ASSERT_TRUE(EditApart(10, cutoff, 0.3f));

    Kestova::JuceKestovaLib::PresetData bright;
    bright.mId.mName = "Bright";
    bright.mId.mPackName = "Factory";
    bright.mValues = {{"Cutoff", 0.8f}, {"Wave", 0.9f}};
    LoadPreset(bright, 0);
    ASSERT_EQ(Size(), 2);
    EXPECT_EQ(Text(2), "Preset Load : Bright");
    EXPECT_TRUE(controller->GetUndoSystem().IsEnabled()) << "recording switched back on after the load";
    EXPECT_FLOAT_EQ(Baseline(cutoff), 0.8f) << "the loaded preset is the new baseline";

    ASSERT_TRUE(EditApart(10, wave, 0.4f));
    ASSERT_TRUE(EditApart(10, cutoff, 0.5f));
    Kestova::JuceKestovaLib::PresetData part;
    part.mId.mName = "Pad Layer";
    part.mId.mPackName = "Factory";
    // The slot prefix addresses the Cutoff created for slot 1, so this load leaves the Cutoff of
    // slot 0 alone.
    part.mValues = {{"_Slot1_Cutoff", 0.6f}};
    // A part load arrives as a multi preset whose part 1 names the loaded sound.
    part.mId.mMode = 1;
    part.mParts = {part.mId};
    LoadPreset(part, 1);
    // The steps are now: 1 Cutoff to 0.3, 2 Bright, 3 Wave to 0.4, 4 Cutoff to 0.5, 5 the part
    // load.
    ASSERT_EQ(Size(), 5);
    EXPECT_EQ(Text(5), "Preset Load (Part 1) : Pad Layer");

    // Goes back across both loads. Step 2 restores the whole state captured before Bright, which
    // is where Wave 0.0 comes from, as no recorded step before it touched Wave.
    GoTo(1);
    EXPECT_EQ(controller->GetUndoSystem().GetCurrentIndex(), 1);
    EXPECT_FLOAT_EQ(Value(cutoff).GetFloat(), 0.3f);
    EXPECT_FLOAT_EQ(Value(wave).GetFloat(), 0.0f);
    bool modified = false;
    OnMessageThread([&] { modified = controller->GetPresetManager()->IsModified(); });
    EXPECT_TRUE(modified) << "the preset was edited before the load, and shows so again";

    // Going forward, the load of Bright gives 0.8 and 0.9, then steps 3 and 4 put Wave at 0.4 and
    // Cutoff at 0.5 on top.
    GoTo(4);
    EXPECT_FLOAT_EQ(Value(cutoff).GetFloat(), 0.5f);
    EXPECT_FLOAT_EQ(Value(wave).GetFloat(), 0.4f);
    EXPECT_EQ(Size(), 5);
}

TEST_F(ControllerUndo, AFailingPresetStepEndsTheReplayAndRecordingGoesOn)
{
    const std::uint32_t cutoff = Id("Cutoff");
    Kestova::JuceKestovaLib::PresetData bright;
    bright.mId.mName = "Bright";
    bright.mId.mPackName = "Factory";
    bright.mValues = {{"Cutoff", 0.8f}};
    LoadPreset(bright, 0);
    ASSERT_EQ(Size(), 1);
    // Without a browser controller the preset step cannot be undone, which makes the replay below
    // fail.
    OnMessageThread([&] { controller->GetPresetManager()->SetBrowserController(nullptr); });
    GoTo(0);
    // The applying flag must come down on failure too, and the edit that follows shows that
    // recording still works.
    EXPECT_FALSE(controller->IsApplyingUndoRedo());
    ASSERT_TRUE(EditApart(10, cutoff, 0.1f));
    EXPECT_EQ(Size(), 2);
}

TEST_F(ControllerUndo, AStepNotDoneYetResumesOnTheMessageLoop)
{
    std::atomic<int> notDoneAnswers{3};
    std::atomic<int> undoCalls{0};
    Advance(500);
    OnMessageThread([&] {
        // Through the interface the preset manager hands out.
        IPresetManager::IUndoSystem* history = controller->GetPresetManager()->GetUndoSystem();
        ASSERT_NE(history, nullptr);
        history->AddLambdaChange([] { return true; },
                                 [&] {
                                     ++undoCalls;
                                     // Counts down from 3: the calls see 2, 1 and 0 and answer
                                     // false, the fourth sees -1 and answers true.
                                     return --notDoneAnswers < 0;
                                 },
                                 "slow step");
        history->Undo();
    });
    bool navigating = true;
    // Sleeps on the test thread so the message loop stays free to retry the step, for about ten
    // seconds at most. The driven clock stands still meanwhile, so the retries do not depend on
    // it.
    for (int wait = 0; wait < 1000 && navigating; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        OnMessageThread([&] { navigating = controller->GetUndoSystem().IsNavigating(); });
    }
    EXPECT_FALSE(navigating);
    EXPECT_EQ(undoCalls.load(), 4) << "three answers of not done yet, then done";
    OnMessageThread([&] { EXPECT_EQ(controller->GetUndoSystem().GetCurrentIndex(), 0); });
}

TEST_F(ControllerUndo, ALoadBeforeTheControllerRunsStartsANewHistory)
{
    ASSERT_TRUE(EditApart(10, Id("Cutoff"), 0.1f));
    ASSERT_EQ(Size(), 1);
    // With the controller marked as not initialised, a load clears the history, the earlier step
    // included, and adds no step of its own.
    controller->mInitialised.store(false);
    Kestova::JuceKestovaLib::PresetData preset;
    preset.mId.mName = "Early";
    preset.mId.mPackName = "Factory";
    preset.mValues = {{"Cutoff", 0.8f}};
    LoadPreset(preset, 0);
    EXPECT_EQ(Size(), 0);
    controller->mInitialised.store(true);
    // This edit comes 500 ms after the load and is accepted but not recorded. The next one comes
    // 3500 ms after the load, when the guard has run out.
    ASSERT_TRUE(EditApart(10, Id("Cutoff"), 0.2f));
    EXPECT_EQ(Size(), 0) << "within the clear guard";
    Advance(3000);
    ASSERT_TRUE(Edit(10, Id("Cutoff"), 0.3f));
    EXPECT_EQ(Size(), 1);
}

} // namespace
