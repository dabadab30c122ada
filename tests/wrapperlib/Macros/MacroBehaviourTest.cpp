// The macros at work: a macro's move drives its targets by amount and curve, a target moved by
// hand keeps the macros' share, the range of a mapping is edited through its bounds, a target
// belongs to one macro mapping, assignment mode fills the edited macro, and the audio thread's
// snapshot gives the same totals as the message thread without allocating, while the message
// thread keeps changing the mappings.
#include "MacroTestSupport.h"
#include "PresetManagerStandIn.h"

#include "jucekestovalib/src/Midi/IMidiAssignmentManager.h"

#include "engine/support/CountingAllocator.h"
#include "engine/support/CountingAllocatorHooks.inl"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace MacrosTest {
namespace {

class Behaviour : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        ASSERT_TRUE(Build(kKnobFamily, true)) << log.All();
        macro1 = Id("__Macro1");
        macro2 = Id("__Macro2");
        macro3 = Id("__Macro3");
        cutoff = Id("Cutoff");
        res = Id("Res");
    }
    // The macro moves as the controller hands its change on.
    void MoveMacro(std::int32_t macro, float value)
    {
        params->SetParamValue(10, static_cast<std::uint32_t>(macro), ParamValue(value));
        manager->OnMacroValueChanged(macro, value);
    }
    // Mapping 1 of macro 1 on the cutoff, the macro at 0 and the cutoff moved by hand to `base`.
    void MapCutoff(float base)
    {
        manager->SetMapping(macro1, cutoff, 0);
        MoveMacro(macro1, 0.0f);
        params->Change("Cutoff", base, 10);
    }
    float Base(std::int32_t target) const
    {
        float base = -7.0f;
        EXPECT_TRUE(manager->FindBaseValue(target, base));
        return base;
    }
    std::int32_t Mapping(const std::string& name) const
    {
        std::int32_t v = -7;
        const ParamValue& value = params->GetParam(static_cast<std::uint32_t>(Id(name))).GetValue();
        std::memcpy(&v, value.GetDataBytes(), sizeof(v));
        return v;
    }

    std::int32_t macro1 = -1;
    std::int32_t macro2 = -1;
    std::int32_t macro3 = -1;
    std::int32_t cutoff = -1;
    std::int32_t res = -1;
};

TEST_F(Behaviour, AMacroDrivesItsTargetByItsAmount)
{
    struct Case
    {
        float amount;
        float expected;
    };
    for (const Case c : {Case{1.0f, 1.0f}, Case{0.5f, 0.3f}, Case{0.0f, 0.0f}, Case{0.75f, 0.8f}}) {
        SCOPED_TRACE(c.amount);
        MapCutoff(0.3f);
        EXPECT_NEAR(Base(cutoff), 0.3f, 1e-6f);
        SetFloat("Macro1_Amount1", c.amount);
        MoveMacro(macro1, 1.0f);
        EXPECT_NEAR(Float("Cutoff"), c.expected, 1e-6f);
        EXPECT_NEAR(Float("Macro1_Total1"), c.expected, 1e-6f);
        EXPECT_NEAR(Float("Macro1_Base1"), 0.3f, 1e-6f);
        // Back at 0 the target is its base again.
        MoveMacro(macro1, 0.0f);
        EXPECT_NEAR(Float("Cutoff"), 0.3f, 1e-6f);
    }
    EXPECT_TRUE(manager->IsUserChangedMacros());
}

TEST_F(Behaviour, AHandMoveKeepsTheMacrosShareAndGivesTheDirectSourcesTheBase)
{
    MapCutoff(0.0f);
    // Knob 1 drives the cutoff directly, beside the macro.
    manager->SetMapping(Id("Knob1"), cutoff, 0);
    MoveMacro(macro1, 0.2f);
    ASSERT_NEAR(Float("Cutoff"), 0.2f, 1e-6f);

    struct Case
    {
        float moved;
        float base;
        float knob;
    };
    for (const Case c : {Case{0.8f, 0.6f, 0.6f}, Case{0.1f, -0.1f, 0.0f}}) {
        SCOPED_TRACE(c.moved);
        params->Change("Cutoff", c.moved, 10);
        EXPECT_NEAR(Base(cutoff), c.base, 1e-6f);
        EXPECT_NEAR(Float("Knob1"), c.knob, 1e-6f);
        EXPECT_NEAR(Float("Cutoff"), c.moved, 1e-6f);
    }
    // The macro's next move starts from the stored base.
    MoveMacro(macro1, 0.5f);
    EXPECT_NEAR(Float("Cutoff"), 0.4f, 1e-6f);
}

TEST_F(Behaviour, ARangeEditSetsTheAmountAndPlacesTheMacro)
{
    MapCutoff(0.0f);
    SetFloat("Macro1_Min1", 0.2f);
    SetFloat("Macro1_Max1", 0.6f);
    SetFloat("Macro1_Total1", 0.4f);
    manager->OnRangeChanged(10, 0, 0);
    EXPECT_NEAR(Float("Macro1_Amount1"), 0.7f, 1e-6f);
    EXPECT_NEAR(Float("__Macro1"), 0.5f, 1e-6f) << "where the straight curve reaches 0.5";
    EXPECT_NEAR(Float("Cutoff"), 0.4f, 1e-6f);

    // In range mode a change of the system's own does nothing.
    SetFloat("Macro1_Min1", 0.1f);
    SetFloat("MacroMinMaxMode", 1.0f);
    params->calls.clear();
    manager->OnRangeChanged(2, 0, 0);
    EXPECT_TRUE(params->calls.empty());
    EXPECT_NEAR(Float("Macro1_Amount1"), 0.7f, 1e-6f);
    // Its end with nothing started does nothing either.
    manager->EndRangeEdit();
    EXPECT_TRUE(params->calls.empty());
}

TEST_F(Behaviour, ATargetBelongsToOneMacroMapping)
{
    manager->SetMapping(macro1, res, 0);
    manager->SetMapping(macro1, cutoff, 1);
    ASSERT_EQ(Mapping("Macro1_Mapped2"), cutoff);
    manager->SetMapping(macro3, cutoff, 0);
    EXPECT_EQ(Mapping("Macro3_Mapped1"), cutoff);
    EXPECT_EQ(Mapping("Macro1_Mapped2"), -1) << "taken from macro 1";
    EXPECT_EQ(Mapping("Macro1_Mapped1"), res) << "the other mapping stays";
    // A new mapping starts neutral: amount 1, full range, the target's value as its total.
    EXPECT_FLOAT_EQ(Float("Macro3_Amount1"), 1.0f);
    EXPECT_FLOAT_EQ(Float("Macro3_Max1"), 1.0f);
    // Released, the target keeps its value as its base.
    const float before = Float("Cutoff");
    manager->SetMapping(macro3, -1, 0);
    EXPECT_EQ(Mapping("Macro3_Mapped1"), -1);
    EXPECT_NEAR(Base(cutoff), before, 1e-6f);
}

TEST_F(Behaviour, AssignmentFillsTheFirstFreeMappingAfterTheLastUsedOne)
{
    // "Macro Edited" at 0: macro 1.
    SetData("Macro1_Mapped1", Id("Wave"));
    SetData("Macro1_Mapped2", Id("Switch"));
    manager->AssignParamToMacro(cutoff);
    EXPECT_EQ(Mapping("Macro1_Mapped3"), cutoff);
    EXPECT_EQ(manager->GetAssignTargetParamId(), macro1);

    // Mappings 1 and 6 used: the macro is full.
    SetData("Macro1_Mapped2", -1);
    SetData("Macro1_Mapped3", -1);
    SetData("Macro1_Mapped6", Id("Switch"));
    manager->AssignParamToMacro(res);
    for (const char* name : {"Macro1_Mapped2", "Macro1_Mapped3", "Macro1_Mapped4", "Macro1_Mapped5"})
        EXPECT_EQ(Mapping(name), -1) << name;

    // The part view takes no parameter of the instrument itself.
    ZephTest::LogCapture macroLog{"macro"};
    SetData("Macro1_Mapped6", -1);
    manager->SetSelectedSlot(1);
    params->calls.clear();
    manager->AssignParamToMacro(res);
    const std::vector<std::string> warnings = macroLog.Messages("macro", "warning");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Cannot assign main parameter on a macro of a part."), std::string::npos) << warnings[0];
    EXPECT_TRUE(params->calls.empty());
}

// The preset views follow the part an edit reaches: a selector's assignment edits the whole
// preset; a value a hardware control forwards along a chain edits the part of the parameter it
// lands in, with that parameter's variation. A host's own change (origin 2) tells nothing.
TEST_F(Behaviour, EditsTellThePresetManagerWhichPartTheyReached)
{
    PresetManagerStandIn presets;
    FreshManager();
    presetManager = &presets;
    ASSERT_TRUE(Build(kKnobFamily, true)) << log.All();
    using Parts = std::vector<std::pair<std::int32_t, std::int32_t>>;

    EXPECT_TRUE(manager->SetMappingByName("Knob1", "Res", 0, 0));
    EXPECT_EQ(presets.editedParts, (Parts{{0, -1}}));

    presets.editedParts.clear();
    manager->SetMapping(Id("Knob1"), Id("Knob2"), 0);
    manager->ApplySourceValue(2, Id("Knob1"), 0.4f);
    EXPECT_TRUE(presets.editedParts.empty());
    for (const std::int32_t origin : {5, 10}) {
        presets.editedParts.clear();
        manager->ApplySourceValue(origin, Id("Knob1"), 0.6f);
        EXPECT_EQ(presets.editedParts, (Parts{{0, 2}})) << origin;
        EXPECT_NEAR(Float("Knob2"), 0.6f, 1e-6f) << origin;
    }
    // With the part's slot current, the knob's chain lands in the part's parameter.
    manager->SetCurrentSlot(1);
    manager->SetMapping(Id("Knob1"), Id("Knob2", 1), 0);
    presets.editedParts.clear();
    manager->ApplySourceValue(5, Id("Knob1"), 0.3f);
    EXPECT_EQ(presets.editedParts, (Parts{{1, 2}}));
    EXPECT_NEAR(Float("Knob2", 1), 0.3f, 1e-6f);
    manager->SetCurrentSlot(0);
    manager.reset();
}

// A selector of a hardware control, as the editor's target selectors are: it keeps what it was
// last told to show.
class SelectorView : public IMappingSelectorView
{
public:
    std::int32_t GetMappingIndex() const override { return -1; }
    bool ShowsPrefix() const override { return true; }
    void ShowMapping(const std::string& text, bool hasTarget) override
    {
        shown = text;
        has = hasTarget;
        ++shows;
    }
    bool HasTarget() const override { return has; }
    void ClearMapping() override { shown.clear(); }
    // The keyboard indicators only: what the control's value steps and centre look like.
    void EmitSelectorSignal(SelectorSignal signal, std::int32_t value) override
    {
        if (signal == SelectorSignal::kNbDiscretizationSteps || signal == SelectorSignal::kBipolar)
            signals.emplace_back(signal, value);
    }
    bool AcceptsClicks() const override { return acceptsClicks; }
    void EnableClicks() override { ++clicksEnabled; }
    void OnMappingManagerGone() override {}

    std::string shown;
    bool has = false;
    int shows = 0;
    std::vector<std::pair<SelectorSignal, std::int32_t>> signals;
    bool acceptsClicks = true;
    int clicksEnabled = 0;
};

// A target moved by hand hands its value to the control that drives it, and the control's
// selector shows the control's mapping again (a selector emptied while a slot loaded, or made
// after the mapping, shows it from the next move).
TEST_F(Behaviour, ATargetMovedByHandShowsItsControlsSelectorAgain)
{
    SelectorView selector;
    manager->SetMapping(Id("Knob1"), cutoff, 0);
    ASSERT_TRUE(manager->RegisterSelector(Id("Knob1"), &selector));
    EXPECT_EQ(selector.shows, 0);
    params->Change("Cutoff", 0.4f, 10);
    EXPECT_NEAR(Float("Knob1"), 0.4f, 1e-6f);
    EXPECT_EQ(selector.shown, "Live Filter Cutoff");
    EXPECT_TRUE(selector.has);
    selector.ClearMapping();
    params->Change("Cutoff", 0.6f, 10);
    EXPECT_EQ(selector.shown, "Live Filter Cutoff");
    manager->UnregisterSelector(Id("Knob1"), &selector);
}

// The MIDI-learn side the mapping manager reads: the selected keyboard configuration.
class KeyboardConfigs : public Kestova::JuceKestovaLib::IMidiAssignmentManager
{
public:
    bool IsAftertouchController(std::int32_t controller) const override { return controller == 128; }
    bool IsPitchBendController(std::int32_t controller) const override { return controller == 129; }
    bool CheckAssignmentDimensions(std::int32_t channels, std::int32_t controllers) const override
    {
        return channels == 16 && controllers == 130;
    }
    bool IsMIDILearnOn() const override { return false; }
    void SetMIDILearn(bool) override {}
    std::int32_t GetLearnTarget() const override { return -1; }
    void SetLearnTarget(std::int32_t) override {}
    std::int32_t GetMIDILearnParamId() const override { return -1; }
    std::int32_t GetAssignmentDataParamId() const override { return -1; }
    std::string GetParamName(std::int32_t) const override { return {}; }

    // Selects a keyboard configuration that assigns controller 20 of channel 0 to `control`.
    void SelectKeyboard(std::int32_t control)
    {
        Kestova::JuceKestovaLib::MidiAssignmentConfig config;
        config.SetName("Tessel");
        config.AssignController(20, 0, control);
        SaveConfig("Tessel", config, true);
        SetDefaultConfig("Tessel");
    }
};

// A keyboard control that the selected keyboard configuration assigns tells its selectors what the
// parameter it finally drives takes: two steps for a switch, bipolar for a parameter the
// instrument centres, and clicks where the selector was built to take them.
class HardwareSelectors : public Fixture
{
protected:
    void SetUp() override
    {
        withHardware = true;
        Fixture::SetUp();
        manager = std::make_unique<ParamMappingMgr>(params.get(), &keyboard, registry.get(), nullptr);
        ASSERT_TRUE(Build(R"(<rootnode>
          <param name="Knob_Mapped" dest_slot="current"><dest name="Cutoff"/><dest name="Res"/></param>
          <param name="__HW_Mapped__" dest_slot="current"><dest name="Knob1"/></param>
          <defaultmappingmacro name="Defaults">
            <macro name="Bright"><dest name="Cutoff"/><bipolar name="Cutoff"/></macro>
          </defaultmappingmacro>
        </rootnode>)")) << log.All();
        hw = Id("HW1");
        ASSERT_TRUE(manager->RegisterSelector(hw, &plain));
        ASSERT_TRUE(manager->RegisterSelector(hw, &noClicks));
        noClicks.acceptsClicks = false;
        manager->SetMapping(hw, Id("Knob1"), 0);
    }
    void TearDown() override
    {
        manager->UnregisterSelector(hw, &plain);
        manager->UnregisterSelector(hw, &noClicks);
        Fixture::TearDown();
    }
    // The signals each selector gives while the slot loads with the knob on `target`.
    void LoadWithKnobOn(const std::string& target)
    {
        manager->SetMapping(Id("Knob1"), Id(target), 0);
        for (SelectorView* view : {&plain, &noClicks}) {
            view->signals.clear();
            view->clicksEnabled = 0;
        }
        manager->LoadCurrentSlot(4, false, false);
    }

    using Signals = std::vector<std::pair<SelectorSignal, std::int32_t>>;
    KeyboardConfigs keyboard;
    SelectorView plain;
    SelectorView noClicks;
    std::int32_t hw = -1;
};

TEST_F(HardwareSelectors, AnAssignedControlShowsWhatItsFinalTargetTakes)
{
    const Signals reset{{SelectorSignal::kNbDiscretizationSteps, 0}, {SelectorSignal::kBipolar, 0}};
    const Signals bipolar{{SelectorSignal::kNbDiscretizationSteps, 0}, {SelectorSignal::kBipolar, 0},
                          {SelectorSignal::kBipolar, 1}};
    const Signals twoSteps{{SelectorSignal::kNbDiscretizationSteps, 0}, {SelectorSignal::kBipolar, 0},
                           {SelectorSignal::kNbDiscretizationSteps, 2}};
    struct Case
    {
        bool assigned;
        const char* target;
        Signals signals;
        int clicks;
    };
    const Case cases[] = {
        {false, "Cutoff", reset, 0}, // no keyboard configuration names the control
        {true, "Cutoff", bipolar, 1},
        {true, "Switch", twoSteps, 1},
        {true, "Wave", reset, 1}, // four items: no steps
        {true, "Res", reset, 1},
    };
    for (const Case& c : cases) {
        if (c.assigned)
            keyboard.SelectKeyboard(hw);
        LoadWithKnobOn(c.target);
        EXPECT_EQ(plain.signals, c.signals) << c.target << (c.assigned ? " assigned" : "");
        EXPECT_EQ(noClicks.signals, c.signals) << c.target;
        EXPECT_EQ(plain.clicksEnabled, c.clicks) << c.target;
        EXPECT_EQ(noClicks.clicksEnabled, 0) << "a selector built without clicks keeps them off";
    }
    // A control whose knob drives nothing has no final target: its selectors are only reset.
    manager->SetMapping(Id("Knob1"), -1, 0);
    plain.signals.clear();
    plain.clicksEnabled = 0;
    manager->LoadCurrentSlot(4, false, false);
    EXPECT_EQ(plain.signals, reset);
    EXPECT_EQ(plain.clicksEnabled, 0);
}

TEST_F(Behaviour, TheMacroNameComesFromItsParameterUpToItsFirstZero)
{
    const char bytes[32] = {'P', 'a', 'd', '\0', 'x', 'y'};
    ParamValue data;
    data.SetData(bytes, sizeof(bytes));
    params->SetParamValue(2, static_cast<std::uint32_t>(Id("Macro2_Name")), data);
    manager->OnMacroNameChanged(Id("Macro2_Name"));
    EXPECT_EQ(manager->GetSlot(0).macroNames[1], "Pad");
    EXPECT_EQ(manager->GetParamDisplayName(macro2, false), "Pad");
    bool titled = false;
    for (const auto& call : params->calls)
        titled = titled || (call.what == "title" && call.id == static_cast<std::uint32_t>(macro2) && call.text == "Pad");
    EXPECT_TRUE(titled) << "the host sees the macro's name";
}

// An edit from outside of the macros' own controls marks the macros as changed by the user (so
// that their data is saved with the preset); the system's own writes do not.
TEST_F(Behaviour, EditingTheMacrosOwnControlsMarksTheMacrosChanged)
{
    ASSERT_FALSE(manager->IsUserChangedMacros());
    for (const char* name : {"Macro Edited", "MacroMinMaxMode"}) {
        manager->OnParamChanged(static_cast<std::uint32_t>(Id(name)), ParamValue(0.0f), 2);
        EXPECT_FALSE(manager->IsUserChangedMacros()) << name << " written by the system";
    }
    manager->OnParamChanged(static_cast<std::uint32_t>(Id("Macro Edited")), ParamValue(0.0f), 10);
    EXPECT_TRUE(manager->IsUserChangedMacros()) << "the macro being edited was chosen by the user";
}

// ---- Engine path ------------------------------------------------------------------------------

TEST_F(Behaviour, TheAudioThreadsTotalsEqualTheMessageThreads)
{
    // Macro 1 on the cutoff (curved) and the resonance; macro 2 also on the cutoff, as a preset
    // may hold it.
    MapCutoff(0.25f);
    manager->SetMapping(macro1, res, 1);
    SetData("Macro2_Mapped1", cutoff);
    SetFloat("Macro1_Amount1", 0.8f);
    SetFloat("Macro1_Amount2", 0.3f);
    SetFloat("Macro2_Amount1", 0.65f);
    SetFloat("Macro1_Curve1", 0.5f); // three points
    SetFloat("Macro1_Curve1_X2", 0.4f);
    SetFloat("Macro1_Curve1_Y2", 0.9f);
    MoveMacro(macro2, 0.6f);
    MappingBaseValueList bases;
    MappedTargetList targets;
    MappedTargetList scratch;
    bases.reserve(100);
    targets.reserve(100);
    scratch.reserve(100);
    for (const float v : {0.0f, 0.2f, 0.4f, 0.55f, 0.9f, 1.0f}) {
        SCOPED_TRACE(v);
        MoveMacro(macro1, v);
        bases.clear();
        targets.clear();
        std::size_t allocations = 0;
        {
            ZephTest::ScopedAllocationCounter counter;
            manager->GetBaseValues(bases);
            manager->ComputeMappedTargets(static_cast<std::uint32_t>(macro1), ParamValue(v), nullptr, targets, bases,
                                          scratch);
            allocations = counter.Count();
        }
        EXPECT_EQ(allocations, 0u);
        ASSERT_EQ(targets.size(), 2u);
        EXPECT_EQ(targets[0].mParamId, cutoff);
        EXPECT_NEAR(targets[0].mValue, Float("Cutoff"), 1e-6f);
        EXPECT_EQ(targets[1].mParamId, res);
        EXPECT_NEAR(targets[1].mValue, Float("Res"), 1e-6f);
    }
    // A macro without mappings drives nothing.
    targets.clear();
    manager->ComputeMappedTargets(static_cast<std::uint32_t>(macro3), ParamValue(1.0f), nullptr, targets, bases, scratch);
    EXPECT_TRUE(targets.empty());
}

TEST_F(Behaviour, TheAudioThreadReadsWhileTheMessageThreadRemaps)
{
    MapCutoff(0.3f);
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> computed{0};
    std::atomic<std::size_t> outOfRange{0};
    std::atomic<std::size_t> allocations{0};
    std::thread audio([&] {
        MappingBaseValueList bases;
        MappedTargetList targets;
        MappedTargetList scratch;
        bases.reserve(100);
        targets.reserve(100);
        float v = 0.0f;
        while (!stop.load()) {
            bases.clear();
            targets.clear();
            ZephTest::ScopedAllocationCounter counter;
            manager->GetBaseValues(bases);
            manager->ComputeMappedTargets(static_cast<std::uint32_t>(macro1), ParamValue(v), nullptr, targets, bases,
                                          scratch);
            allocations += counter.Count();
            for (const MappedTarget& t : targets)
                if (!(t.mValue >= 0.0f && t.mValue <= 1.0f))
                    ++outOfRange;
            ++computed;
            v = v > 0.99f ? 0.0f : v + 0.01f;
        }
    });
    // Half a second in the suite; ZEPH_MACRO_STRESS_MS lengthens it for a ThreadSanitizer run.
    long stressMs = 500;
    if (const char* text = std::getenv("ZEPH_MACRO_STRESS_MS"))
        stressMs = std::clamp(std::strtol(text, nullptr, 10), 100L, 600000L);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(stressMs);
    int round = 0;
    while (std::chrono::steady_clock::now() < end || computed.load() < 1000) {
        manager->SetMapping(macro1, (round & 1) != 0 ? res : cutoff, round % kMappings);
        MoveMacro(macro1, static_cast<float>(round % 10) / 10.0f);
        manager->SetMapping(macro1, -1, (round + 3) % kMappings);
        ++round;
    }
    stop = true;
    audio.join();
    EXPECT_GT(computed.load(), 0u);
    EXPECT_EQ(outOfRange.load(), 0u);
    EXPECT_EQ(allocations.load(), 0u);
    // With the reader gone, the next change frees every replaced snapshot.
    manager->SetMapping(macro1, cutoff, 0);
    EXPECT_EQ(manager->GetRetiredSnapshotCount(), 0u);
}

} // namespace
} // namespace MacrosTest
