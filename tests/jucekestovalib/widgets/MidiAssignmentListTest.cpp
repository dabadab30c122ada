// The MIDI assignment list under JUCE mouse and key events, on a real configuration manager: the
// rows it shows and their order, learn armed and cleared by clicks, Delete on a selection, the
// list hidden, the range sliders, the mode menu, and the errors of a bad build.

#include "jucekestovalib/src/Midi/IMidiAssignmentManager.h"
#include "jucekestovalib/src/Midi/views/MidiAssignmentResultList.h"
#include "jucekestovalib/src/widgets/sliders/UncontrolledSliders.h"
#include "basictools/Exception.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Kestova::JuceKestovaLib;
using Kestova::JuceKestovaLib::DeclarativeUI::IParameterController;
using Kestova::JuceKestovaLib::DeclarativeUI::IParameterControllerGenerator;
using Kestova::JuceKestovaLib::DeclarativeUI::IViewControlled;
using Kestova::JuceKestovaLib::DeclarativeUI::SmartComponent;

namespace {

// Answers the questions the base manager leaves open. The storage behind SetMIDICCAssigned and
// GetCurrentConfig is inherited, so the rows in these tests come from real configuration tables.
// learnOn and target are public so that a test can read what the list did to them.
class AssignmentManager : public IMidiAssignmentManager
{
public:
    bool IsAftertouchController(std::int32_t controller) const override { return controller == 128; }
    bool IsPitchBendController(std::int32_t controller) const override { return controller == 129; }
    bool CheckAssignmentDimensions(std::int32_t channels, std::int32_t controllers) const override
    {
        // Controllers 0 to 127 are the plain MIDI ones; 128 and 129 above are aftertouch and pitch
        // bend, which makes 130 for each of the 16 channels.
        return channels == 16 && controllers == 130;
    }
    bool IsMIDILearnOn() const override { return learnOn; }
    void SetMIDILearn(bool on) override { learnOn = on; }
    std::int32_t GetLearnTarget() const override { return target; }
    void SetLearnTarget(std::int32_t paramId) override
    {
        // Stored before the notice goes out, so a listener that calls GetLearnTarget from it reads
        // the new id. The tests count on the notice as well: a waiting row appears after
        // SetLearnTarget without a RebuildRows.
        target = paramId;
        NotifyLearnTargetChanged(paramId);
    }
    std::int32_t GetMIDILearnParamId() const override { return 9000; }
    std::int32_t GetAssignmentDataParamId() const override { return 9001; }
    // Gives "P5" where ListController gives "Param 5". The rows are expected to read "Param 5", so
    // their text comes from the controller.
    std::string GetParamName(std::int32_t paramId) const override { return "P" + std::to_string(paramId); }

    bool learnOn = false;
    // A parameter id, not a row; -1 means that no parameter is being learned.
    std::int32_t target = -1;
};

class ListController : public IParameterController
{
public:
    explicit ListController(std::uint32_t id) : mId(id), mName("Param " + std::to_string(id)) {}
    std::uint32_t GetParamId() const override { return mId; }
    float GetValue() const override { return 0.0f; }
    float GetDefaultValue() const override { return 0.0f; }
    void SetValue(float, bool) override {}
    bool SelectForMidiAssignment(bool, bool) override { return false; }
    const std::string& GetName() const override { return mName; }
    bool IsMidiAssignable() const override { return true; }
    // Parameter 3 carries a MIDI prefix text.
    std::string GetMidiPrefixName() const override { return mId == 3 ? "Layer A " : ""; }

private:
    std::uint32_t mId;
    // Kept as a member because GetName returns a reference, which needs a string that lives as
    // long as the controller.
    std::string mName;
};

class ListGenerator : public IParameterControllerGenerator
{
public:
    std::unique_ptr<IParameterController> CreateParameterController(std::uint32_t id, SmartComponent*,
                                                                    IViewControlled*) override
    {
        // Component and binding are ignored: each call makes a controller of its own, owned by the
        // caller and told apart by its id alone.
        return std::make_unique<ListController>(id);
    }
    void ChangeControllerParam(IParameterController&, std::uint32_t) override {}
};

ResultListAttributes AssignmentListAttributes()
{
    ResultListAttributes a;
    a.mFont = "DejaVu Sans";
    a.mFontSize = 12.0f;
    // Click and the scrolling test work out their pixels from this 20, so the three have to change
    // together.
    a.mRowHeight = 20.0f;
    a.mHoverBgColour = juce::Colour(0xFF303030u);
    a.mActiveBgColour = juce::Colour(0xFF2060C0u);
    a.mHoverTextColour = juce::Colours::white;
    a.mActiveTextColour = juce::Colours::white;
    a.mSecondaryTextColour = juce::Colours::grey;
    return a;
}

// Clicks in a test come faster than a hand's: each is a click of its own, not half of a double one.
class AssignmentList : public MidiAssigmentResultList
{
public:
    using MidiAssigmentResultList::MidiAssigmentResultList;
    using MidiAssigmentResultList::ForgetLastClick;
};

struct Fixture
{
    Fixture()
    {
        style.mMargin = 4;
        style.mEmptyColour = juce::Colours::black;
        style.mBorderColour = juce::Colours::grey;
        style.mBorderThickness = 1.0f;
        style.mTextColour = juce::Colours::white;
        list = std::make_unique<AssignmentList>("MIDI List", AssignmentListAttributes(), style, nullptr, &manager,
                                                         &generator);
        // At 20 pixels a row, ten rows fit in the 200 pixels; a test needs more than ten to have
        // anything to scroll.
        list->setBounds(0, 0, 400, 200);
        list->UpdateAfterChildrenLoading();
    }
    // The runner is static and would outlast the test, along with the references to the test's
    // locals that its lambda holds.
    ~Fixture() { MidiAssigmentResultList::SetMenuRunner({}); }

    // Reads the three text columns: channel, controller and parameter name. The Min and Max
    // columns hold sliders and are checked through GetRows.
    std::vector<std::string> Row(int row)
    {
        std::vector<std::string> cells;
        for (int c = 0; c < 3; ++c)
            cells.push_back(list->GetCellText(row, c));
        return cells;
    }
    void Click(int row, juce::ModifierKeys mods = {})
    {
        list->ForgetLastClick();
        ZephGuiTest::MouseEventBuilder mouse(*list);
        // Five pixels into the row: row 2 is clicked at y 45, within its 40 to 59. Scrolling is
        // not counted in, so this suits a list at the top. The left button is added to the
        // caller's modifiers, so ctrl stays held.
        mouse.Modifiers(mods.withFlags(juce::ModifierKeys::leftButtonModifier)).Click(100, static_cast<float>(row * 20 + 5));
    }

    // Manager and generator stand before the list, which is given their addresses. Members are
    // destroyed in reverse order, so the list goes first and can still reach the manager when its
    // destructor ends learn.
    AssignmentManager manager;
    ListGenerator generator;
    MidiSliderStyle style;
    std::unique_ptr<AssignmentList> list;
};

} // namespace

TEST(MidiAssignmentList, RowsFollowChannelThenControllerAndShowTheChannelFromOne)
{
    Fixture f;
    // Neither the order of these calls (parameters 3, 1, 2) nor the order of ids (1, 2, 3) is the
    // expected one, which is 2, 1, 3; a list sorted by either would fail.
    ASSERT_TRUE(f.manager.SetMIDICCAssigned(3, 10, 1));
    ASSERT_TRUE(f.manager.SetMIDICCAssigned(1, 74, 0));
    ASSERT_TRUE(f.manager.SetMIDICCAssigned(2, 10, 0));
    f.list->RebuildRows();
    ASSERT_EQ(f.list->GetNumRows(), 3);
    // Channels are stored from zero, so parameter 3 on channel 1 shows "2". Its prefix ends in a
    // space and goes straight before the name.
    const std::vector<std::vector<std::string>> expected = {
        {"1", "10", "Param 2"}, {"1", "74", "Param 1"}, {"2", "10", "Layer A Param 3"}};
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(f.Row(r), expected[static_cast<std::size_t>(r)]) << "row " << r;
    // Each assigned row carries its range sliders, named after the parameter, inside the list.
    const MidiAssignmentRow& first = f.list->GetRows()[0];
    ASSERT_NE(first.mMinSlider, nullptr);
    // The space in "Param 2" becomes an underscore in the component name.
    EXPECT_EQ(first.mMinSlider->getName(), "Param_2_Min_Slider");
    EXPECT_EQ(first.mMaxSlider->getName(), "Param_2_Max_Slider");
    EXPECT_EQ(first.mMinSlider->getParentComponent(), f.list.get());
    EXPECT_FLOAT_EQ(first.mMaxSlider->GetValue(), 1.0f);

    // A learn target without a controller is a waiting row: "-" "-", selected.
    f.manager.SetLearnTarget(5);
    // No RebuildRows here: the list adds the row on the manager's notice.
    ASSERT_EQ(f.list->GetNumRows(), 4);
    EXPECT_EQ(f.Row(3), (std::vector<std::string>{"-", "-", "Param 5"}));
    EXPECT_EQ(f.list->GetSelection(), std::vector<int>{3});
    EXPECT_EQ(f.list->GetRows()[3].mMinSlider, nullptr);
    // Learning the controller turns that row into an assigned one in place.
    ASSERT_TRUE(f.manager.SetMIDICCAssigned(5, 20, 2));
    // Channel 2, shown as "3", also sorts after the other three rows, so index 3 is the right
    // place by channel order too.
    ASSERT_EQ(f.list->GetNumRows(), 4);
    EXPECT_EQ(f.Row(3), (std::vector<std::string>{"3", "20", "Param 5"}));
    EXPECT_NE(f.list->GetRows()[3].mMinSlider, nullptr);

    // A row past the end reads as empty text, while a column past the five the list has is an
    // error and throws.
    EXPECT_EQ(f.list->GetCellText(9, 0), "");
    EXPECT_THROW(f.list->GetCellText(0, 5), Kestova::CException);
}

TEST(MidiAssignmentList, AClickArmsLearnOnTheRowAndASecondClickClearsIt)
{
    Fixture f;
    ASSERT_TRUE(f.manager.SetMIDICCAssigned(1, 74, 0));
    ASSERT_TRUE(f.manager.SetMIDICCAssigned(2, 75, 0));
    f.list->RebuildRows();
    f.Click(1);
    // Row 1 holds parameter 2: the target is the parameter's id, not the row index.
    EXPECT_EQ(f.manager.target, 2);
    EXPECT_EQ(f.list->GetSelection(), std::vector<int>{1});
    f.Click(1);
    EXPECT_EQ(f.manager.target, -1);
    EXPECT_TRUE(f.list->GetSelection().empty());
    // A click below the last row does nothing.
    f.Click(5);
    EXPECT_EQ(f.manager.target, -1);
}

TEST(MidiAssignmentList, DeleteWithTwoRowsSelectedWithdrawsBothAssignments)
{
    Fixture f;
    ASSERT_TRUE(f.manager.SetMIDICCAssigned(1, 74, 0));
    ASSERT_TRUE(f.manager.SetMIDICCAssigned(2, 75, 0));
    ASSERT_TRUE(f.manager.SetMIDICCAssigned(3, 76, 0));
    f.list->RebuildRows();
    f.Click(0);
    // Ctrl adds row 2 to the selection instead of replacing row 0.
    f.Click(2, juce::ModifierKeys(juce::ModifierKeys::ctrlModifier));
    ASSERT_EQ(f.list->GetSelection(), (std::vector<int>{0, 2}));
    // JUCE takes true as a key that was used; on false it offers the key to the next component up.
    EXPECT_TRUE(f.list->keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
    const MidiAssignmentConfig& config = f.manager.GetCurrentConfig(false);
    // The argument order differs between the calls: controller then channel here, but parameter,
    // controller, channel in SetMIDICCAssigned. A result of -1 means nothing is assigned.
    EXPECT_EQ(config.GetAssignedParamId(74, 0), -1);
    EXPECT_EQ(config.GetAssignedParamId(76, 0), -1);
    EXPECT_EQ(config.GetAssignedParamId(75, 0), 2);
    // The deleted rows go at once. In the next test, where the list has been told that it shows, a
    // withdrawn row stays.
    ASSERT_EQ(f.list->GetNumRows(), 1);
    EXPECT_EQ(f.Row(0), (std::vector<std::string>{"1", "75", "Param 2"}));
    EXPECT_TRUE(f.list->GetSelection().empty());

    // With no rows the key is left to others.
    Fixture empty;
    EXPECT_FALSE(empty.list->keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
}

TEST(MidiAssignmentList, AWithdrawnRowIsKeptUntilHiddenAndHidingStopsLearn)
{
    Fixture f;
    ASSERT_TRUE(f.manager.SetMIDICCAssigned(1, 74, 0));
    f.list->RebuildRows();
    f.list->ShowingChanged(true);
    EXPECT_TRUE(f.manager.learnOn);
    // Withdrawn while shown: the row stays, without controller and sliders, and survives a new
    // learn target, which adds a waiting row of its own.
    ASSERT_TRUE(f.manager.SetMIDICCAssigned(1, -1, 0));
    // Assigning controller -1 is how a parameter is withdrawn.
    ASSERT_EQ(f.list->GetNumRows(), 1);
    EXPECT_EQ(f.Row(0), (std::vector<std::string>{"-", "-", "Param 1"}));
    EXPECT_EQ(f.list->GetRows()[0].mMinSlider, nullptr);
    f.manager.SetLearnTarget(7);
    ASSERT_EQ(f.list->GetNumRows(), 2);
    f.manager.SetLearnTarget(8);
    ASSERT_EQ(f.list->GetNumRows(), 2) << "the waiting row of 7 went, the kept row stayed";
    EXPECT_EQ(f.Row(1)[2], "Param 8");
    f.list->ShowingChanged(false);
    EXPECT_FALSE(f.manager.learnOn);
    EXPECT_EQ(f.manager.target, -1);
    // Hiding drops both kinds of row without a controller: the kept one of parameter 1 and the
    // waiting one of parameter 8.
    EXPECT_EQ(f.list->GetNumRows(), 0);

    // A list that goes while it shows (the editor closed) ends learn; a hidden one leaves it.
    f.list->ShowingChanged(true);
    f.manager.SetLearnTarget(4);
    f.list.reset();
    EXPECT_FALSE(f.manager.learnOn);
    EXPECT_EQ(f.manager.target, -1);
    // This list was never told that it shows, so its destructor has no learn of its own to end.
    Fixture hidden;
    hidden.manager.SetMIDILearn(true);
    hidden.list.reset();
    EXPECT_TRUE(hidden.manager.learnOn) << "a learn armed elsewhere";
}

TEST(MidiAssignmentList, ASmallRangeChangeLeavesTheSlidersAndALargeOneMovesThem)
{
    Fixture f;
    ASSERT_TRUE(f.manager.SetMIDICCAssigned(1, 74, 0));
    f.list->RebuildRows();
    auto& slider = *f.list->GetRows()[0].mMinSlider;
    slider.mValue = 0.3f; // what a drag in progress shows
    // Calls the listener method directly, so the manager's stored range stays as it was. The
    // change of 0.005 is less than one 7-bit step, 1/127 or about 0.0079.
    f.list->OnAssignmentRangeChanged(74, 0, 0.305f, 1.0f);
    EXPECT_FLOAT_EQ(slider.GetValue(), 0.3f);
    f.manager.SetAssignmentRange(0.5f, 1.0f, 74, 0);
    // From 0.3 to 0.5 is about 25 such steps. The tolerance of one step lets a rounded position
    // pass, such as 64/127, about 0.504.
    EXPECT_NEAR(slider.GetValue(), 0.5f, 1.0f / 127);
}

TEST(MidiAssignmentList, ARightClickSwitchesARowBetweenAbsoluteAndRelative)
{
    Fixture f;
    ASSERT_TRUE(f.manager.SetMIDICCAssigned(1, 74, 0));
    f.list->RebuildRows();
    std::vector<std::string> ticks;
    // The item the runner picks: 1 is Absolute, 2 is Relative. The lambda holds it by reference,
    // so setting it to 1 below changes the second answer without a new runner.
    int choice = 2;
    MidiAssigmentResultList::SetMenuRunner([&](juce::PopupMenu& menu, juce::Component&) {
        ticks.clear();
        // Read before the choice is returned, so the ticks show the mode the row had when the menu
        // opened: Absolute first, Relative the second time.
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            ticks.push_back(it.getItem().text.toStdString() + (it.getItem().isTicked ? "*" : ""));
        return choice;
    });
    // JUCE's release of a right click still carries the right button.
    const auto rightClick = [&] {
        f.list->ForgetLastClick();
        ZephGuiTest::MouseEventBuilder mouse(*f.list);
        mouse.Modifiers(juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier)).At(100, 5);
        f.list->mouseDown(mouse.Build());
        f.list->mouseUp(mouse.Build());
    };
    rightClick();
    EXPECT_EQ(ticks, (std::vector<std::string>{"Absolute*", "Relative"}));
    // A set flag means relative, a cleared one absolute.
    EXPECT_TRUE(f.manager.GetCurrentConfig(false).IsAssignmentFlagSet(74, 0));
    EXPECT_EQ(f.manager.target, -1) << "a right click arms no learn";
    choice = 1;
    rightClick();
    EXPECT_EQ(ticks, (std::vector<std::string>{"Absolute", "Relative*"}));
    EXPECT_FALSE(f.manager.GetCurrentConfig(false).IsAssignmentFlagSet(74, 0));
}

TEST(MidiAssignmentList, TheHeaderTitlesItsFiveColumnsAndABuildWithoutTheAssignButtonFails)
{
    MidiAssigmentResultListHeader header("Header", AssignmentListAttributes());
    std::vector<std::string> titles;
    for (const auto& column : header.GetColumns())
        titles.push_back(column.mTitle);
    EXPECT_EQ(titles, (std::vector<std::string>{"Ch", "CC", "Control", "Min", "Max"}));

    Fixture f;
    try {
        // The fixture makes the list alone, with no screen around it, so the lookup of the button
        // fails. ADD_FAILURE below is needed because a call that did not throw would otherwise
        // pass.
        f.list->InitAfterAllGUILoaded();
        ADD_FAILURE() << "built without its button";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Mandatory component Midi Assign From List not found");
    }
}

TEST(MidiAssignmentList, EachLayoutScrollsToTheFirstSelectedRowOrToTheTop)
{
    Fixture f;
    // Fifteen rows of 20 pixels in a 200-pixel view: at most 100 pixels of scrolling.
    for (std::int32_t cc = 0; cc < 15; ++cc)
        ASSERT_TRUE(f.manager.SetMIDICCAssigned(cc + 1, 20 + cc, 0));
    f.list->RebuildRows();
    ASSERT_EQ(f.list->GetNumRows(), 15);
    struct Case
    {
        std::vector<int> selection;
        int scrolled;
    };
    // Row 3 starts at 3 * 20 = 60. Of 7 and 2 the topmost row counts, not the first one given,
    // hence 40. Row 12 would need 240 and is held at the limit of 100.
    const Case cases[] = {{{}, 0}, {{3}, 60}, {{7, 2}, 40}, {{12}, 100}};
    for (const Case& c : cases) {
        // 80 is none of the expected positions, so a layout that left the scrolling alone would
        // fail in each case.
        f.list->SetScrollPosition(80);
        f.list->SetSelectedRows(c.selection, false);
        // A resize lays the list out again.
        f.list->setSize(400, f.list->getHeight() == 200 ? 201 : 200);
        // The height alternates because JUCE calls resized only when the size really changes. The
        // case for row 12 is the fourth and runs at 200 pixels, where the limit is 300 - 200 =
        // 100; at 201 it would be 99, so adding or moving cases can shift that result.
        EXPECT_EQ(f.list->GetScrollPosition(), c.scrolled) << "first selected " << (c.selection.empty() ? -1 : c.selection[0]);
        // The sliders follow the rows' new places.
        EXPECT_EQ(f.list->GetRows()[0].mMinSlider->getY() - f.list->GetRows()[1].mMinSlider->getY(), -20);
    }
}
