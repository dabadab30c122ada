// The A/B comparison: what it compares, a switch that brings the other setting back and keeps the
// live one, each switch and duplicate one undo step with its description, the view parameter
// flipped by undo and redo, and the build error.

#include "jucekestovalib/src/actions/layout/ABComparison.h"
#include "tests/jucekestovalib/actions/RecordingModel.h"
#include "wrapperlib/src/VST3/UndoSystem.h"

#include <gtest/gtest.h>

namespace {

using namespace ActionTest;
using Kestova::JuceKestovaLib::Actions::ABComparison;

// An internal id is this top bit plus an index, so "In2" is 0x80000002. Compared as unsigned
// numbers, internal ids sort after the host-visible ones.
constexpr std::uint32_t kInternal = 0x80000000u;

// Host-visible 0..4 (2 kept out of presets, 3 the bypass, 4 beyond the last compared one),
// internal 0..2 (1 a data block), and the view parameter.
struct Comparison
{
    // The order of the members matters. The undo system reads now through this, and ab works on
    // model, context and undo; being declared last, ab is destroyed first, while the others still
    // exist.
    RecordingModel model;
    BuilderContext context;
    std::int64_t now = 0;
    // Time stands still unless a test moves now, and the calls handed to the second function run
    // at once, so a test sees their effect on its next line.
    Kestova::WrapperLib::UndoSystem undo{[this] { return now; }, [](std::function<void()> call) { call(); }};
    std::unique_ptr<ABComparison> ab;

    explicit Comparison(const std::string& element = R"(<abcomparison param="ABView" last-vst-param="Three" last-internal-param="In2"/>)")
    {
        // Value and default differ, so a switch that fell back to the default would show up as 0.5
        // instead of the expected value.
        model.Add(0, {"Zero", 0, 0.2f, 0.5f});
        model.Add(1, {"One", 0, 0.3f, 0.5f});
        model.Add(2, {"Two", 0, 0.4f, 0.5f});
        model.Add(3, {"Three", 2, 0.0f, 0.0f});
        model.Add(4, {"Four", 0, 0.6f, 0.5f});
        model.Add(kInternal, {"In0", 0, 0.7f, 0.5f});
        model.Add(kInternal + 1, {"In1", 0, 0.0f, 0.0f, true, {1, 2, 3}});
        model.Add(kInternal + 2, {"In2", 0, 0.1f, 0.5f});
        model.Add(kInternal + 9, {"ABView", 2, 0.0f, 0.0f});
        model.notStored = {2};
        model.bypass = 3;
        model.Bind(context);
        model.undo = &undo;
        // The parsed element ends with this constructor, so nothing may read the node afterwards.
        // The parameters have to be in the model before Create looks up their names.
        Xml doc(element);
        ab = ABComparison::Create(doc.Root(), "AB", context, &undo);
        ab->InitAfterAllGUILoaded();
    }
    // A change from anywhere (a widget, the host, a preset): stored, then the bindings are told.
    void Change(std::uint32_t id, float value)
    {
        // Sets the field directly, so the write counter stays as it was and counts just what the
        // comparison writes.
        model[id].value = value;
        model.Notify(id);
        now += 1'000'000'000;
    }
};

TEST(ABComparison, ComparesStoredParametersUpToTheLastOfEachListButNotTheBypassOrTheView)
{
    Comparison c;
    std::vector<std::uint32_t> ids;
    for (const auto& e : c.ab->GetEntries())
        ids.push_back(e.mParamId);
    // Id 2 is left out as not stored, 3 as the bypass although it is the named last one, and 4 as
    // lying past it. The view parameter lies past "In2" and is still listed, as the last entry.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{0, 1, kInternal, kInternal + 1, kInternal + 2, kInternal + 9}));
    EXPECT_EQ(c.ab->GetViewParam(), kInternal + 9);
    EXPECT_EQ(c.undo.GetSize(), 0) << "opening the editor adds no step";
}

TEST(ABComparison, ASwitchBringsTheOtherSettingBackAndASecondOneTheChangedOne)
{
    Comparison c;
    // The counters start from zero here, so writes made while the comparison was built do not
    // count.
    for (auto& [id, p] : c.model.params)
        p.writes = 0;
    c.ab->SwitchAB();
    EXPECT_EQ(c.model[0].writes + c.model[1].writes + c.model[kInternal].writes, 0) << "both settings are equal";
    EXPECT_EQ(c.model[kInternal + 1].writes, 1) << "each data block is written once";

    c.Change(1, 0.9f);
    // The block's bytes are replaced only after this change, so a second Notify is needed to
    // announce them.
    c.Change(kInternal + 1, 0.0f);
    c.model[kInternal + 1].bytes = {7, 7, 7};
    c.model.Notify(kInternal + 1);
    c.ab->SwitchAB();
    EXPECT_FLOAT_EQ(c.model[1].value, 0.3f);
    EXPECT_EQ(c.model[kInternal + 1].bytes, (std::vector<std::uint8_t>{1, 2, 3}));
    c.now += 1'000'000'000;
    c.ab->SwitchAB();
    EXPECT_FLOAT_EQ(c.model[1].value, 0.9f);
    EXPECT_EQ(c.model[kInternal + 1].bytes, (std::vector<std::uint8_t>{7, 7, 7}));
    EXPECT_FLOAT_EQ(c.model[2].value, 0.4f) << "not stored: never compared";
}

TEST(ABComparison, EachSwitchIsOneUndoStepThatSwitchesBackAndFlipsTheView)
{
    Comparison c;
    c.Change(0, 0.8f);
    // Taken after the change of parameter 0, so the step recorded for that change is not counted
    // as the switch's.
    const std::int32_t before = c.undo.GetSize();
    c.ab->SwitchAB();
    ASSERT_EQ(c.undo.GetSize(), before + 1) << "the values it sets are not steps of their own";
    EXPECT_EQ(c.undo.GetTransactionText(c.undo.GetSize()), "Switch A / B");
    EXPECT_FLOAT_EQ(c.model[0].value, 0.2f);
    c.undo.Undo();
    EXPECT_FLOAT_EQ(c.model[0].value, 0.8f);
    // The view starts at 0 and SwitchAB, called directly, leaves it there. The undo flips it to 1
    // and the redo back to 0.
    EXPECT_FLOAT_EQ(c.model[kInternal + 9].value, 1.0f);
    c.undo.Redo();
    EXPECT_FLOAT_EQ(c.model[0].value, 0.2f);
    EXPECT_FLOAT_EQ(c.model[kInternal + 9].value, 0.0f);
    EXPECT_TRUE(c.undo.IsEnabled()) << "recording is back on";
}

TEST(ABComparison, UndoOfADuplicateRestoresTheOtherSettingWithoutTouchingLiveValues)
{
    Comparison c;
    c.Change(0, 0.8f);
    c.now += 1'000'000'000;
    // Live is 0.8 and the other setting 0.2 before this; afterwards both are 0.8. Undoing it has
    // to bring the 0.2 back, which only a later switch can show.
    c.ab->DuplicateAB();
    EXPECT_EQ(c.undo.GetTransactionText(c.undo.GetSize()), "Duplicate A / B");
    c.now += 1'000'000'000;
    c.ab->SwitchAB();
    EXPECT_FLOAT_EQ(c.model[0].value, 0.8f) << "after a duplicate both settings are the live one";
    c.undo.Undo(); // the switch
    c.undo.Undo(); // the duplicate
    for (auto& [id, p] : c.model.params)
        p.writes = 0;
    EXPECT_FLOAT_EQ(c.model[0].value, 0.8f);
    c.ab->SwitchAB();
    EXPECT_FLOAT_EQ(c.model[0].value, 0.2f) << "the other setting is the one from before the duplicate";
}

TEST(ABComparison, TheRolesMustAllBeBound)
{
    // The first three elements each lack one role. The last names all three but swaps the lists,
    // giving an internal parameter as the last host-visible one and the reverse, and is refused
    // with the same text.
    for (const char* element : {R"(<abcomparison last-vst-param="Three" last-internal-param="In2"/>)",
                                R"(<abcomparison param="ABView" last-internal-param="In2"/>)",
                                R"(<abcomparison param="ABView" last-vst-param="Three"/>)",
                                R"(<abcomparison param="ABView" last-vst-param="In2" last-internal-param="Three"/>)"}) {
        SCOPED_TRACE(element);
        try {
            Comparison c(element);
            ADD_FAILURE() << "built";
        } catch (const std::exception& error) {
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix check; what follows "Create:" is left open.
            EXPECT_EQ(std::string(error.what()).rfind("[AB Comparison] last VST, last Internal, AB View, and preset "
                                                      "loading params must be defined.(Kestova::JuceKestovaLib::ABComparison::Create:", 0),
                      0u)
                << error.what();
        }
    }
}

} // namespace
