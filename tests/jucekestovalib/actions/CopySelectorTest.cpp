// The copy selector and its copy icons: the first click on an icon chooses the source
// ("TrigCopy"), the second the destination ("TrigPaste", inside one named step of the history),
// "PasteDone" ends the step; the selector writes which icon is chosen and labels the icons. The
// icons follow their partial's status and animate when chosen.
#include "jucekestovalib/src/Preset/IUndoSystem.h"
#include "jucekestovalib/src/actions/CopySelector.h"
#include "jucekestovalib/src/widgets/instrument/CopyIcon.h"
#include "support/gui/GuiTestSupport.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include "basictools/Exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ActionTest;
namespace DeclarativeUI = Kestova::JuceKestovaLib::DeclarativeUI;
using Kestova::JuceKestovaLib::CopyIcon;
using Kestova::JuceKestovaLib::IUndoSystem;
using Kestova::JuceKestovaLib::Actions::CopySelector;

// Records the steps opened and closed.
class Steps : public IUndoSystem
{
public:
    // The history is a stub: only opening and closing a step have an effect, and no change is ever
    // stored or undone.
    void AddLambdaChange(StepFunction, StepFunction, const std::string&) override {}
    bool IsEnabled() const override { return true; }
    void SetEnabled(bool) override {}
    std::int32_t GetCurrentIndex() const override { return 0; }
    std::int32_t GetSize() const override { return static_cast<std::int32_t>(names.size()); }
    std::string GetTransactionText(std::int32_t) const override { return {}; }
    void Undo() override {}
    bool CanUndo() const override { return false; }
    void Redo() override {}
    bool CanRedo() const override { return false; }
    bool IsNavigating() const override { return false; }
    void Clear() override {}
    void GoTo(std::int32_t) override {}
    // The name is kept even after the step closes, so `names` lists every step ever opened, in
    // order.
    void BeginTransaction(const std::string& name, bool) override
    {
        names.push_back(name);
        open = true;
    }
    void EndTransaction(bool) override
    {
        open = false;
        ++ended;
    }
    void SetPendingDescription(const std::string&) override {}
    void MarkInTransaction() override {}
    std::int64_t StampTime() override { return 0; }
    bool IsInTransaction() const override { return open; }
    bool HasRecentDescription() const override { return false; }
    bool ShouldMergeChange() const override { return false; }
    void SetLastChangeFlag(std::int32_t) override {}

    std::vector<std::string> names;
    // Counts each call to EndTransaction, even one without an open step, so a surplus call would
    // show up.
    int ended = 0;
    bool open = false;
};

// Four icons "I1".."I4" (index 1..4), an index parameter of five items (none first) at id 1,
// four choice flags at 11..14 and four marks at 21..24.
struct CopyRow
{
    // Members are destroyed in reverse order, so the selector goes before the icons, the history
    // and the context that it was created with. Keep it declared after them.
    Model model;
    BuilderContext context;
    Steps steps;
    std::vector<std::unique_ptr<CopyIcon>> icons;
    std::unique_ptr<CopySelector> selector;
    std::vector<std::string> signals;

    explicit CopyRow(const std::string& attributes = R"(copy-text="COPY" copied-text="FROM" paste-text="PASTE")",
                 std::int32_t indexItems = 5)
    {
        model.Add(1, {"Index", indexItems});
        // `k` counts from 1 throughout: it is the icon's own number, the digit in its name and the
        // offset from ids 10 and 20.
        for (std::uint32_t k = 1; k <= 4; ++k) {
            model.Add(10 + k, {"Chosen" + std::to_string(k), 2});
            model.Add(20 + k, {"Mark" + std::to_string(k), 2});
            icons.push_back(std::make_unique<CopyIcon>("I" + std::to_string(k), static_cast<int>(k), false, false));
            context.mComponents["I" + std::to_string(k)] = icons.back().get();
        }
        model.Bind(context);
        // The order of the multiple_params gives them their role: with nb-components at 4, the
        // first four receive the choice flags and the next four are read as marks. Swapping the
        // groups would make a click write into the marks.
        Xml doc(R"(<copyselector param="Index" nb-components="4" transaction_name="Paste Function @" )" + attributes +
                R"(><multiple_params param="Chosen1"/><multiple_params param="Chosen2"/><multiple_params param="Chosen3"/>)"
                R"(<multiple_params param="Chosen4"/><multiple_params param="Mark1"/><multiple_params param="Mark2"/>)"
                R"(<multiple_params param="Mark3"/><multiple_params param="Mark4"/>)"
                R"(<component name="I1"/><component name="I2"/><component name="I3"/><component name="I4"/></copyselector>)");
        selector = CopySelector::Create(doc.Root(), "Copy Row", context, &steps);
        for (const char* name : {"TrigCopy", "TrigPaste"}) {
            DeclarativeUI::SignalSlotEntry entry;
            EXPECT_TRUE(selector->GetSignal(name, entry)) << name;
            // The signal is held type-erased, and the cast succeeds only for exactly this pointer
            // type; any other signature throws boost::bad_any_cast. Both signals append to one
            // list, so their relative order can be checked.
            boost::any_cast<DeclarativeUI::Signal<void()>*>(entry.mHolder)->connect([this, name] {
                signals.emplace_back(name);
            });
        }
    }
    // Goes through the icon's mouse handling rather than calling the selector, so the link between
    // icon and selector is tested too.
    void Click(int k) { ZephGuiTest::MouseEventBuilder(*icons[static_cast<std::size_t>(k - 1)]).Click(2, 2); }
    CopyIcon& Icon(int k) { return *icons[static_cast<std::size_t>(k - 1)]; }
    // Reads the flags from the model and not from the icons, so it shows what the selector wrote.
    std::vector<float> Chosen()
    {
        std::vector<float> flags;
        for (std::uint32_t k = 1; k <= 4; ++k)
            flags.push_back(model[10 + k].value);
        return flags;
    }
};

TEST(CopySelector, TheFirstClickChoosesTheSourceAndTheSecondPastesAsOneNamedStep)
{
    CopyRow row;
    EXPECT_EQ(row.Icon(2).GetText(), "COPY");
    row.Click(2);
    EXPECT_EQ(row.signals, std::vector<std::string>{"TrigCopy"});
    // Item 0 of the five means no icon, so icon k is stored as k / 4 and icon 2 gives 0.5.
    EXPECT_FLOAT_EQ(row.model[1].value, 2.0f / 4.0f) << "icon 2 of none + 4";
    EXPECT_EQ(row.Chosen(), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(row.selector->GetState(), CopySelector::kPaste);
    EXPECT_EQ(row.Icon(2).GetText(), "FROM");
    EXPECT_EQ(row.Icon(3).GetText(), "PASTE");
    // The icons not chosen as source switch to copy mode 1 and offer themselves as destinations.
    EXPECT_EQ(row.Icon(3).GetCopyMode(), 1);
    EXPECT_TRUE(row.Icon(2).IsAnimating());
    EXPECT_TRUE(row.steps.names.empty()) << "nothing to undo yet";

    row.Click(3);
    EXPECT_EQ(row.signals, (std::vector<std::string>{"TrigCopy", "TrigPaste"}));
    // The "@" of transaction_name has become the number of the destination, not that of the
    // source.
    EXPECT_EQ(row.steps.names, std::vector<std::string>{"Paste Function 3"});
    EXPECT_TRUE(row.steps.open) << "the step stays open until the paste is done";
    // The choice flag moves from the source to the destination, so the source can no longer be
    // read from the flags once the paste begins.
    EXPECT_EQ(row.Chosen(), (std::vector<float>{0.0f, 0.0f, 1.0f, 0.0f}));

    // Called by hand in place of whoever does the paste. Until this call the selector stays in its
    // paste state with the step open.
    row.selector->OnPasteDone();
    EXPECT_EQ(row.steps.ended, 1);
    EXPECT_EQ(row.selector->GetState(), CopySelector::kCopy);
    EXPECT_FLOAT_EQ(row.model[1].value, 0.0f) << "back to no icon";
    EXPECT_EQ(row.Chosen(), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(row.Icon(k).GetText(), "COPY") << k;
        EXPECT_EQ(row.Icon(k).GetCopyMode(), 0) << k;
    }
    EXPECT_TRUE(row.Icon(3).IsAnimating()) << "the destination flashes";
}

TEST(CopySelector, ASecondDestinationBeforeThePasteIsDoneOpensNoSecondStep)
{
    CopyRow row;
    row.Click(1);
    row.Click(2);
    // No paste has been reported done, so the selector is still in its paste state and this click
    // names another destination instead of a new source.
    row.Click(4);
    EXPECT_EQ(row.signals, (std::vector<std::string>{"TrigCopy", "TrigPaste", "TrigPaste"}));
    EXPECT_EQ(row.steps.names, std::vector<std::string>{"Paste Function 2"});
    EXPECT_FALSE(row.selector->IsTransactionOpen()) << "the second click let go of the step";
    row.selector->OnPasteDone();
    EXPECT_EQ(row.steps.ended, 0) << "and so ends none";
}

TEST(CopySelector, EdgeCasesOfTheDeclaration)
{
    struct Case
    {
        const char* name;
        std::string attributes;
        std::int32_t indexItems;
        // Empty when the icons are expected to get no label.
        const char* copyText; // on every icon at the start
        float indexAfterPaste;
        std::vector<std::string> steps;
    };
    // Each case changes one thing. With one item there is no range to divide by, since k / (items
    // - 1) would be 1 / 0 for icon 1, so the index is written as 0. With the reset turned off, the
    // index stays at the destination: icon 3 gives 3 / 4.
    const Case cases[] = {
        {"copy text without paste text: no texts", R"(copy-text="COPY" copied-text="FROM")", 5, "", 0.0f,
         {"Paste Function 3"}},
        {"an index parameter of one item is written 0", R"(copy-text="C" copied-text="F" paste-text="P")", 1, "C",
         0.0f, {"Paste Function 3"}},
        {"reset-to-first-index 0 keeps the destination", R"(reset-to-first-index="0")", 5, "", 3.0f / 4.0f,
         {"Paste Function 3"}},
    };
    for (const Case& c : cases) {
        // A fresh row per case, so no state or step name carries over to the next.
        CopyRow row(c.attributes, c.indexItems);
        EXPECT_EQ(row.Icon(1).GetText(), c.copyText) << c.name;
        row.Click(1);
        // Checked right after the first click as well, since the final 0 could also come from the
        // reset after the paste.
        if (c.indexItems == 1) {
            EXPECT_FLOAT_EQ(row.model[1].value, 0.0f) << c.name;
        }
        row.Click(3);
        row.selector->OnPasteDone();
        EXPECT_FLOAT_EQ(row.model[1].value, c.indexAfterPaste) << c.name;
        EXPECT_EQ(row.steps.names, c.steps) << c.name;
    }
}

TEST(CopySelector, OnlyTheFirstAtOfTheStepNameIsTheDestination)
{
    Model model;
    BuilderContext context;
    Steps steps;
    model.Add(1, {"Index", 5});
    // The icon's number is 3 although it is the only one listed, so the 3 in the step name comes
    // from the icon and not from its position. No multiple_params are declared either: the choice
    // flags and marks are optional.
    CopyIcon icon("I3", 3, false, false);
    context.mComponents["I3"] = &icon;
    model.Bind(context);
    Xml doc(R"(<copyselector param="Index" nb-components="4" transaction_name="Paste @ from @"><component name="I3"/></copyselector>)");
    auto selector = CopySelector::Create(doc.Root(), "Row", context, &steps);
    ZephGuiTest::MouseEventBuilder(icon).Click(2, 2);
    // The same icon may be source and destination; the second click still opens a step.
    ZephGuiTest::MouseEventBuilder(icon).Click(2, 2);
    EXPECT_EQ(steps.names, std::vector<std::string>{"Paste 3 from @"});
}

TEST(CopySelector, MarkedIconsArePastedTogether)
{
    CopyRow row;
    // A mark is a two-item parameter, so 1.0 means marked. The value is set in the model first and
    // the selector is then told the id, which is 20 + the icon number.
    row.model[22].value = 1.0f; // icons 2 and 4 marked
    row.model[24].value = 1.0f;
    row.selector->UpdateViewFromModel(22);
    row.selector->UpdateViewFromModel(24);
    EXPECT_TRUE(row.selector->IsMarked(2));
    EXPECT_FALSE(row.selector->IsMarked(3));
    row.Click(1);
    // Icon 4 is itself marked, so its click pastes to the whole marked set. Icon 2 gets its flag
    // without being clicked, and the source, icon 1, loses its own.
    row.Click(4);
    EXPECT_EQ(row.Chosen(), (std::vector<float>{0.0f, 1.0f, 0.0f, 1.0f})) << "every marked icon is a destination";
    row.selector->OnPasteDone();
    EXPECT_TRUE(row.Icon(2).IsAnimating());
    EXPECT_TRUE(row.Icon(4).IsAnimating());
}

TEST(CopySelector, AComponentThatIsNoCopyIconIsRefused)
{
    Model model;
    BuilderContext context;
    model.Add(1, {"Index", 5});
    DeclarativeUI::SmartComponent plain("Plain");
    // Registered under its name but only a plain SmartComponent, so the lookup succeeds and the
    // type check must refuse it. "Missing" fails earlier, at the lookup.
    context.mComponents["Plain"] = &plain;
    model.Bind(context);
    const struct
    {
        const char* xml;
        const char* message;
    } cases[] = {
        {R"(<copyselector param="Index"><component name="Missing"/></copyselector>)",
         "[Copy Selector] Component Missing does not exist."},
        {R"(<copyselector param="Index"><component name="Plain"/></copyselector>)",
         "[Copy Selector] Component Plain is not an CopyIcon."},
    };
    for (const auto& c : cases) {
        Xml doc(c.xml);
        try {
            // No history is passed, as creation throws before any step could be opened.
            CopySelector::Create(doc.Root(), "Row", context, nullptr);
            ADD_FAILURE() << c.message;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

// An icon deleted before the selector: the selector forgets all its icons and they forget it, so
// an icon that outlives the selector tells it nothing more.
TEST(CopySelector, AnIconDeletedFirstLeavesNoIconListening)
{
    auto row = std::make_unique<CopyRow>();
    // Destroys icon 2 while the selector is alive. Its slot in the vector stays as a null pointer,
    // so the loop below must leave out 2.
    row->icons[1].reset();
    EXPECT_TRUE(row->selector->GetIcons().empty());
    for (int k : {1, 3, 4})
        EXPECT_EQ(row->Icon(k).GetListeners().count(row->selector.get()), 0u) << k;
    // Now the selector goes first and three icons remain; a listener left behind in one of them
    // would be called through a dangling pointer by the next click.
    row->selector.reset();
    row->Click(1); // nobody listens: nothing happens
    EXPECT_TRUE(row->signals.empty());
}

TEST(CopyIcon, FollowsOnlyItsOwnPartialsStatus)
{
    CopyIcon icon("I3", 3, false, false);
    icon.UpdateStatus(3, CopyIcon::kActive);
    EXPECT_EQ(icon.GetStatus(), CopyIcon::kDefault) << "item 3 is icon 4's";
    // Status items count from 0 and icon numbers from 1, so icon 3 answers to item 2 alone.
    icon.UpdateStatus(2, CopyIcon::kSelected);
    EXPECT_EQ(icon.GetStatus(), CopyIcon::kSelected);
}

TEST(CopyIcon, TheActiveCircleColourIsDarkened)
{
    // The three channels shrink by the same ratio and alpha is kept: 102 becomes 78, 136 becomes
    // 104 and 170 becomes 130, each 13/17 of its input.
    const juce::Colour dark = CopyIcon::Darkened(juce::Colour(0xFF6688AAu));
    EXPECT_EQ(dark.getRed(), 78);
    EXPECT_EQ(dark.getGreen(), 104);
    EXPECT_EQ(dark.getBlue(), 130);
    EXPECT_EQ(dark.getAlpha(), 255);
    CopyIcon icon("I1", 1, false, false);
    CopyIcon::Colours colours;
    colours.activeCircle = dark;
    colours.selectedText = juce::Colour(0xFF112233u);
    icon.SetColours(colours);
    icon.UpdateStatus(0, CopyIcon::kSelected);
    // SetColours takes the circle colour as given, without darkening it a second time. The
    // selected status shares the active circle but has its own text colour.
    EXPECT_EQ(icon.GetCircleColour(), dark);
    EXPECT_EQ(icon.GetCurrentTextColour(), juce::Colour(0xFF112233u));
}

TEST(CopyIcon, ShowOnCopyShowsTheActiveIconAndHidesItAfterwardsUnlessCopying)
{
    // The last argument turns on show-on-copy; the icon starts hidden so that a change of
    // visibility can only come from the status.
    CopyIcon icon("I1", 1, false, true);
    icon.setVisible(false);
    icon.UpdateStatus(0, CopyIcon::kActive);
    EXPECT_TRUE(icon.isVisible());
    icon.UpdateStatus(0, CopyIcon::kSelected);
    EXPECT_FALSE(icon.isVisible());
    icon.UpdateStatus(0, CopyIcon::kActive);
    // Copy mode is set while the icon is showing, so the same change of status that hid it above
    // now leaves it visible.
    icon.SetCopyMode(1);
    icon.UpdateStatus(0, CopyIcon::kSelected);
    EXPECT_TRUE(icon.isVisible()) << "copying: it stays";
}

TEST(CopyIcon, TheAttributesAsTheFactoryReadsThem)
{
    BuilderContext context;
    // An attribute may name a constant of the context: index="three" is looked up here and gives
    // icon number 3.
    context.mConstants["three"] = 3.0;
    Xml doc(R"(<copyicon index="three" hover="2" show-on-copy="1" active-circle-color="FF6688AA"/>)");
    auto icon = CopyIcon::Create(doc.Root(), "I", context);
    EXPECT_EQ(icon->GetNumber(), 3);
    EXPECT_TRUE(icon->GetShowOnCopy());
    icon->UpdateStatus(2, CopyIcon::kActive);
    // The factory darkens the colour it reads, unlike SetColours: FF6688AA comes out as FF4E6882,
    // the same 78, 104 and 130 as above.
    EXPECT_EQ(icon->GetCircleColour(), juce::Colour(0xFF4E6882u));
}

TEST(CopyIcon, TheAnimationRunsThreeCyclesAndLeavesTheStatusColours)
{
    CopyIcon icon("I1", 1, false, false);
    // All four colours differ, so one left over from the animation could not pass for a status
    // colour at the end.
    CopyIcon::Colours colours;
    colours.text = juce::Colour(0xFF101010u);
    colours.circle = juce::Colour(0xFF202020u);
    colours.activeText = juce::Colour(0xFFF0F0F0u);
    colours.activeCircle = juce::Colour(0xFF303030u);
    icon.SetColours(colours);
    icon.StartCopyAnimation();
    int ticks = 0;
    // The timer callback is called by hand, so the test needs neither a message loop nor real
    // time. The limit of 200 ends the loop if the animation never stops; three full cycles must
    // stay within it.
    while (icon.IsAnimating() && ticks < 200) {
        icon.timerCallback();
        ++ticks;
    }
    EXPECT_EQ(ticks, 3 * CopyIcon::kTicksPerCycle);
    EXPECT_EQ(icon.GetTextColour(), colours.text) << "the status colours come back";
    EXPECT_EQ(icon.GetBackgroundColour(), colours.circle);
}

} // namespace
