// The filter value list on its own (no controller): filling, hiding unused items, the selection it
// reports, the dimmed look of values that lead nowhere, and the sizes of its grid and flow layouts.

#include "jucekestovalib/src/PresetBrowserViews/EditableButton.h"
#include "jucekestovalib/src/PresetBrowserViews/SmartFilledComponent.h"

#include "jucekestovalib/PresetBrowser/PresetRootGenerator.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;

// Records each integer that a named signal sends, in order of arrival. The slot's lambda keeps a
// pointer to this object, so a sink has to stay where it was built.
struct FilledIntSink : Slots
{
    FilledIntSink(Signals& source, const std::string& signal)
    {
        RegisterSlot<void(int)>("Take", [this](int value) { values.push_back(value); });
        // The slot is registered first, because the connection refers to it by its name. The
        // result is kept so a test can tell a signal that never fired from one that was never
        // connected.
        connected = SignalConnector(&source, this).Connect(signal, "Take");
    }
    std::vector<int> values;
    bool connected = false;
};

void InvokeTextSlot(Slots& owner, const std::string& name, const std::string& text)
{
    SignalSlotEntry entry;
    // A failed assertion leaves this helper only; the calling test runs on with the slot not
    // called.
    ASSERT_TRUE(owner.GetSlot(name, entry)) << name;
    // The cast needs the exact function type that was stored. A slot registered with another
    // signature makes it throw boost::bad_any_cast.
    boost::any_cast<std::function<void(const std::string&)>>(entry.mHolder)(text);
}

// A perRow of 0 gives the flow layout, where items take the width of their text and wrap; a
// positive number gives a grid with that many cells in a row.
SmartFilledComponentAttributes Attributes(int perRow, int itemHeight, int padding)
{
    SmartFilledComponentAttributes a;
    a.mElementsPerRow = perRow;
    a.mItemHeight = itemHeight;
    a.mPadding = padding;
    return a;
}

// A list that says which values lead to presets (a bound list asks its controller).
struct PartlyAvailableList : SimpleFilledComponent
{
    using SimpleFilledComponent::SimpleFilledComponent;
    // An empty set makes every name available, so a test lists just the values that should lead
    // nowhere.
    bool IsNameAvailable(const std::string& name) const override { return unavailable.count(name) == 0; }
    std::set<std::string> unavailable;
};

// Covers the spare items too, so the result is as long as the list of kept items and may exceed
// the active count.
std::vector<bool> Visibility(const SimpleFilledComponent& list)
{
    std::vector<bool> shown;
    for (const EditableButton* item : list.GetItems())
        shown.push_back(item->isVisible());
    return shown;
}

TEST(SimpleFilledComponent, FillWithNamesShowsAndSelectsTheNonEmptyPiecesInAscendingOrder)
{
    SimpleFilledComponent list("Types Filter", Attributes(0, 22, 4));
    list.setBounds(0, 0, 300, 22);
    // Splitting at the commas gives "Pad", "", "Keys" and "". The two empty pieces are dropped,
    // which leaves two active items.
    InvokeTextSlot(list, "FillWithNames", "Pad,,Keys,");
    ASSERT_EQ(list.GetActiveCount(), 2u);
    EXPECT_EQ(list.GetNames(), (std::vector<std::string>{"Pad", "Keys"}));
    // GetNames keeps the order of the fill, while the selection comes back sorted, so Keys stands
    // before Pad here.
    EXPECT_EQ(list.GetSelectedItems(), (std::vector<std::string>{"Keys", "Pad"}));
    EXPECT_EQ(list.GetItems()[0]->getName(), juce::String("Types Filter filters button 0"));

    // The add element is never reported as a value.
    list.SetNames({"Pad", "Keys", SimpleFilledComponent::kAddElementText}, false, true);
    // The add element is asked for along with Pad, yet the selection reported below holds Pad
    // alone.
    list.SetSelectedNames({"Pad", SimpleFilledComponent::kAddElementText}, false);
    EXPECT_EQ(list.GetSelectedItems(), std::vector<std::string>{"Pad"});
    EXPECT_TRUE(list.GetItems()[2]->IsEditable()) << "only the add element is renamed in place";
    EXPECT_FALSE(list.GetItems()[0]->IsEditable());
}

TEST(SimpleFilledComponent, FewerNamesHideTheSpareItemsAndAnEmptyListIsOnePixelHigh)
{
    SimpleFilledComponent list("Banks", Attributes(0, 22, 4));
    list.setBounds(0, 0, 300, 22);
    FilledIntSink empty(list, "IsEmpty");
    ASSERT_TRUE(empty.connected);
    list.SetNames({"A", "B", "C", "D", "E"}, false, true);
    // Going from five names to three hides items 3 and 4 instead of deleting them, so code that
    // walks GetItems must stop at GetActiveCount or check visibility.
    list.SetNames({"A", "B", "C"}, false, true);
    ASSERT_EQ(list.GetItems().size(), 5u) << "items are kept";
    EXPECT_EQ(Visibility(list), (std::vector<bool>{true, true, true, false, false}));
    // Calling back() on an empty vector is undefined, hence the assertion first. The checks read
    // the last value sent, so the number of times the signal fires during a fill is left open.
    ASSERT_FALSE(empty.values.empty());
    EXPECT_EQ(empty.values.back(), 0);
    list.SetNames({}, false, true);
    EXPECT_EQ(empty.values.back(), 1);
    EXPECT_EQ(list.getHeight(), 1);
}

TEST(SimpleFilledComponent, AnUnavailableValueIsDimmedAndRefusesClicksUnlessItIsSelected)
{
    PartlyAvailableList list("Types Filter", Attributes(0, 22, 4));
    list.SetTextColour(juce::Colour(0xFFB9C2CCu));
    list.setBounds(0, 0, 300, 22);
    list.unavailable = {"Bass", "Keys"};
    list.SetNames({"Pad", "Bass", "Keys"}, false, true);
    // Keys is both unavailable and selected, which sets it apart from Bass, unavailable and not
    // selected. The items are then updated one by one, so the looks read below follow from this
    // selection.
    list.SetSelectedNames({"Keys"}, false);
    for (std::size_t i = 0; i < list.GetActiveCount(); ++i)
        list.UpdateItem(i);
    const auto& items = list.GetItems();
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_EQ(items[0]->GetTextColour().getAlpha(), 0xFF);
    EXPECT_FALSE(items[1]->isEnabled()) << "Bass leads to no preset";
    // The list's text colour is opaque, so the alpha is the dimming itself: 0x66 is 102 of 255, or
    // 40 percent.
    EXPECT_EQ(items[1]->GetTextColour().getAlpha(), 0x66);
    EXPECT_TRUE(items[2]->isEnabled()) << "a chosen value stays clickable, so it can be taken back";
    EXPECT_TRUE(items[1]->isVisible()) << "obscure mode keeps it in place";
}

// One row of the layout table. The cases are filled by position, so the order of these fields must
// match the initialisers; xs holds the expected left edge of each item and height that of the
// whole list.
struct LayoutCase
{
    const char* what;
    int perRow, width, itemHeight, padding;
    bool bottomPadding;
    int items;
    std::vector<int> xs;
    int height;
};

TEST(SimpleFilledComponent, GridCellsAndListHeightFollowTheRowsAndPadding)
{
    // First case: two gaps of 10 leave 280 for three cells, 93.33 each, so the left edges fall at
    // 0, 103.33 and 206.67, which round to 0, 103 and 207. Second: two rows of 20 and three
    // paddings of 4 make 52. Third: the padding of 5 becomes 10, so two rows of 30 and three
    // paddings make 90, and half an item adds 15, giving 105.
    const std::vector<LayoutCase> cases = {
        {"three cells with a real gap", 3, 300, 30, 10, false, 3, {0, 103, 207}, 30 + 2 * 10},
        {"one cell per row spans the width", 1, 200, 20, 4, false, 2, {0, 0}, 2 * 20 + 3 * 4},
        {"bottom padding doubles the padding and adds half an item", 1, 200, 30, 5, true, 2, {0, 0}, 105},
    };
    for (const LayoutCase& c : cases) {
        SmartFilledComponentAttributes a = Attributes(c.perRow, c.itemHeight, c.padding);
        a.mBottomPadding = c.bottomPadding;
        SimpleFilledComponent list("Grid", a);
        list.setBounds(0, 0, c.width, c.itemHeight);
        std::vector<std::string> names;
        for (int i = 0; i < c.items; ++i)
            names.push_back("V" + std::to_string(i));
        list.SetNames(names, false, true);
        std::vector<int> xs;
        for (std::size_t i = 0; i < list.GetActiveCount(); ++i)
            xs.push_back(list.GetItems()[i]->getX());
        EXPECT_EQ(xs, c.xs) << c.what;
        EXPECT_EQ(list.getHeight(), c.height) << c.what;
        if (c.perRow == 1) {
            // A single cell takes the full width of the list; the padding is applied between and
            // around rows, not at the sides.
            EXPECT_EQ(list.GetItems()[0]->getWidth(), c.width) << c.what;
        }
    }
}

TEST(SimpleFilledComponent, FlowItemsWrapAtTheWidthAndCrossedChipsLeaveRoomForTheCross)
{
    SmartFilledComponentAttributes a = Attributes(0, 20, 4);
    SimpleFilledComponent plain("Flow", a);
    plain.setBounds(0, 0, 120, 20);
    plain.SetNames({"Alpha", "Beta", "Gamma", "Delta"}, false, true);
    // Items of one row share their top edge, so the number of distinct tops is the number of rows.
    // It is counted and not fixed in advance because the text widths depend on the font.
    std::set<int> rows;
    for (const EditableButton* item : plain.GetItems()) {
        EXPECT_LE(item->getRight(), 120) << item->GetText() << " stays inside the list";
        rows.insert(item->getY());
    }
    EXPECT_GT(rows.size(), 1u) << "the values wrap";
    // Each row adds its height of 20, and the padding of 4 lies above, between and below the rows.
    // Two rows would give 2 * 20 + 3 * 4 = 52.
    EXPECT_EQ(plain.getHeight(), static_cast<int>(rows.size()) * 20 + (static_cast<int>(rows.size()) + 1) * 4);

    a.mCross = true;
    a.mLastElement = true;
    a.mLastElementName = "CLEAR ALL";
    SimpleFilledComponent crossed("Chips", a);
    // At 2000 pixels neither list needs to wrap, so the item widths compared below come from the
    // texts and the cross alone.
    crossed.setBounds(0, 0, 2000, 20);
    crossed.SetNames({"Alpha"}, false, true);
    SimpleFilledComponent bare("Bare", Attributes(0, 20, 4));
    bare.setBounds(0, 0, 2000, 20);
    // The same two texts without a cross serve as the measure. Here "CLEAR ALL" is an ordinary
    // value, while in the crossed list it is appended by the attributes.
    bare.SetNames({"Alpha", "CLEAR ALL"}, false, true);
    ASSERT_EQ(crossed.GetActiveCount(), 2u) << "the final element follows the values";
    // The cross takes 30 pixels on top of the width the text needs by itself.
    EXPECT_EQ(crossed.GetItems()[0]->getWidth(), bare.GetItems()[0]->getWidth() + 30);
    EXPECT_EQ(crossed.GetItems()[1]->getWidth(), bare.GetItems()[1]->getWidth()) << "the final element has no cross";
    EXPECT_TRUE(crossed.IsLastElementItem(crossed.GetItems()[1]));
}

TEST(SimpleFilledComponent, DynamicCellsMakeRoomForCornersOnlyWhenRoundedAndSeparatorsMeetTheCellTops)
{
    // A narrow text in a wide cell: the rounded corners' room is added only when the list rounds any.
    SmartFilledComponentAttributes a = Attributes(2, 30, 10);
    a.mDynamicWidth = true;
    SimpleFilledComponent square("Square", a);
    // Both lists get the same corner size and differ only in the corner flags, so any difference
    // in width comes from the flags.
    square.SetCornerSize(12.0f);
    square.setBounds(0, 0, 400, 30);
    square.SetNames({"Ab", "Cd"}, false, true);
    SimpleFilledComponent rounded("Rounded", a);
    rounded.SetCornerSize(12.0f);
    rounded.SetCornerFlags(KDrawable::kCornerAll);
    rounded.setBounds(0, 0, 400, 30);
    rounded.SetNames({"Ab", "Cd"}, false, true);
    // The fractional text width is rounded up before the fixed 10 pixels are added, so the
    // expected value follows whatever font is in use.
    const int text = static_cast<int>(std::ceil(square.GetItems()[0]->GetFont().getStringWidthFloat("Ab")));
    EXPECT_EQ(square.GetItems()[0]->getWidth(), text + 10);
    // The extra 12 equals the corner size set above. The square list has that size too, but
    // without flags it adds nothing.
    EXPECT_EQ(rounded.GetItems()[0]->getWidth(), square.GetItems()[0]->getWidth() + 12);

    // Elements placed 6 px below their cells' tops: the row's line lies at the cell's top, not the element's.
    SmartFilledComponentAttributes e = Attributes(2, 30, 10);
    e.mSeparator = true;
    e.mSeparatorColour = juce::Colours::red;
    for (const bool placed : {false, true}) {
        e.mElementResize = placed;
        // The second number is the element's offset from the top of its cell, the 6 that the check
        // on the item's position adds. The plain pass leaves the bounds empty.
        e.mElementBounds = placed ? std::vector<std::int32_t>{4, 6, 20, 20} : std::vector<std::int32_t>{};
        SimpleFilledComponent list("Elements", e);
        list.setBounds(0, 0, 200, 30);
        list.SetNames({"A", "B", "C", "D"}, false, true);
        std::vector<const juce::Component*> lines;
        // Separators are children of the list like the buttons, so they are found as the visible
        // children that are not an EditableButton.
        for (const juce::Component* child : list.getChildren())
            if (dynamic_cast<const EditableButton*>(child) == nullptr && child->isVisible())
                lines.push_back(child);
        ASSERT_EQ(lines.size(), 1u) << "one line between the two rows";
        const int cellTop = 30 + 10; // row 1: one item height and one gap down
        // With two cells in a row, item 2 opens the second row. It lies at 40 in a plain cell and
        // at 46 when placed, while the line stays at 40 both times.
        EXPECT_EQ(list.GetItems()[2]->getY(), cellTop + (placed ? 6 : 0));
        EXPECT_EQ(lines[0]->getY(), cellTop) << (placed ? "placed elements" : "plain cells");
        EXPECT_EQ(lines[0]->getHeight(), 2);
    }
}

// A click switches an item before its list hears of it: the item's own on and off looks carry
// the list's chosen and plain backgrounds, so it never goes see-through until the list refreshes.
TEST(SimpleFilledComponent, AClickedItemTakesTheListsChosenOrPlainBackgroundAtOnce)
{
    const juce::Colour plain(0xFF2A2D35u), chosen(0xFF1F4A4Au);
    SmartFilledComponentAttributes a = Attributes(0, 22, 4);
    a.mItemBackground = plain;
    a.mItemActive = chosen;
    SimpleFilledComponent list("Set", a);
    list.setBounds(0, 0, 300, 22);
    list.SetNames({"Pad", "Bass"}, false, true);
    list.setVisible(true);
    EditableButton& item = *list.GetItems()[0];
    EXPECT_EQ(item.GetBackgroundColour(), plain);
    // Held highlighted as the pointer over it makes it.
    item.SetForcedHighlight(true);
    ZephGuiTest::MouseEventBuilder(item).Click(4.0f, 4.0f);
    ASSERT_TRUE(item.GetToggleState());
    // No refresh is requested between the click and this check, so the colour has to come from the
    // item's own look for the on state.
    EXPECT_EQ(item.GetBackgroundColour(), chosen);
    EXPECT_EQ(list.GetSelectedItems(), std::vector<std::string>{"Pad"});
    ZephGuiTest::MouseEventBuilder(item).Click(4.0f, 4.0f);
    ASSERT_FALSE(item.GetToggleState());
    EXPECT_EQ(item.GetBackgroundColour(), plain);

    // Without a chosen colour a chosen item keeps the plain one.
    SimpleFilledComponent single("Plain", [&] {
        // mItemActive is left untouched here, which is what makes the chosen state fall back to
        // the plain background.
        SmartFilledComponentAttributes b = Attributes(0, 22, 4);
        b.mItemBackground = plain;
        return b;
    }());
    single.setBounds(0, 0, 300, 22);
    single.SetNames({"Pad"}, false, true);
    single.setVisible(true);
    single.GetItems()[0]->SetForcedHighlight(true);
    ZephGuiTest::MouseEventBuilder(*single.GetItems()[0]).Click(4.0f, 4.0f);
    EXPECT_TRUE(single.GetItems()[0]->GetToggleState());
    EXPECT_EQ(single.GetItems()[0]->GetBackgroundColour(), plain);
}

TEST(SimpleFilledComponent, NameEditingRulesHoldForItemsMadeBeforeAndAfterThem)
{
    SimpleFilledComponent list("Tags", Attributes(0, 22, 4));
    list.setBounds(0, 0, 300, 22);
    list.SetNames({"Old"}, false, true);
    // The rules are set between two fills: the item for "Old" already exists, and the one for the
    // add element is made afterwards. The loop below then puts both through the same checks.
    list.SetNameEditingRules();
    list.SetNames({"Old", SimpleFilledComponent::kAddElementText}, false, true);
    ASSERT_EQ(list.GetItems().size(), 2u);
    for (EditableButton* item : list.GetItems()) {
        SCOPED_TRACE(item->getName().toStdString());
        item->setSize(200, 22);
        // Font and state colours are set before the editor is opened, and the checks below read
        // them back from the editor. The first colour belongs to the off state, the second to the
        // on state.
        item->SetFont(juce::Font("DejaVu Serif", 15.0f, juce::Font::plain));
        item->SetStateTextColours(juce::Colour(0xFFC0A040u), juce::Colour(0xFF40C0A0u));
        item->ShowEditor();
        ASSERT_NE(item->GetEditor(), nullptr);
        juce::TextEditor& editor = item->GetEditor()->GetEditor();
        // The name is typed in the button's font, the caret in the colour of its off look.
        EXPECT_EQ(editor.getFont().getTypefaceName(), item->GetFont().getTypefaceName());
        EXPECT_EQ(editor.findColour(juce::CaretComponent::caretColourId), juce::Colour(0xFFC0A040u));
        editor.setText("", false);
        // A separator, a backslash and an accented letter are refused; 16 characters at most.
        editor.insertTextAtCaret(juce::String::fromUTF8("a/b\\c\xC3\xA9"));
        // insertTextAtCaret passes text through the editor's input filter, which setText does not.
        // The two bytes C3 A9 are one accented letter in UTF-8, so three characters are refused
        // and "abc" remains.
        EXPECT_EQ(editor.getText().toStdString(), "abc");
        editor.insertTextAtCaret(std::string(20, 'x'));
        // The limit counts what is already there: after "abc" only 13 of the 20 letters fit.
        EXPECT_EQ(editor.getText().length(), 16);
        item->HideEditor();
    }
}

} // namespace

namespace {

// Reads the texts from the visible buttons and not from the list's names, so it tells what a user
// would see after hiding has been applied.
std::vector<std::string> ShownTexts(const SimpleFilledComponent& list)
{
    std::vector<std::string> texts;
    for (const EditableButton* item : list.GetItems())
        if (item->isVisible())
            texts.push_back(item->GetText());
    return texts;
}

// Lists bound to a browser's filters over a small indexed root.
class BoundFilterList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: the preset files must exist before the root is handed to the
        // controller, and the filters are initialised last, once there is a root to take their
        // values from.
        PresetRootTest::GenerateRoot(folder.Path(), 60);
        controller = std::make_unique<PresetBrowserController>((folder.Path() / "db.db3").string(),
                                                               std::vector<std::string>{"Zeph V", "Poly Synth V"},
                                                               kInstrumentZeph, "");
        controller->SetPresetRoot(folder.Path().string());
        controller->InitFilters(false);
    }
    // Declared before the controller so that it is destroyed after it; the controller's database
    // lies inside this folder.
    ZephTest::ScratchFolder folder;
    std::unique_ptr<PresetBrowserController> controller;
};

// The encoder's position in a list: the item is marked and the scrolled column moves just far
// enough to show it.
TEST_F(BoundFilterList, TheCurrentItemIsMarkedAndScrolledIntoSight)
{
    juce::Viewport viewport;
    viewport.setBounds(0, 0, 300, 60);
    juce::Component content;
    content.setBounds(0, 0, 290, 800);
    SmartFilledComponent types("Types Filter", Attributes(1, 22, 4));
    content.addAndMakeVisible(types);
    types.setBounds(0, 0, 290, 800);
    // The false keeps ownership here: the content is a local object, and the viewport must not
    // delete it.
    viewport.setViewedComponent(&content, false);
    types.SetController(&controller->GetTypes());
    const TextList& values = controller->GetTypes().GetValues();
    // Five rows of 22 with six paddings of 4 need 134 pixels, more than twice the 60 the viewport
    // shows, so the last item is sure to start out of sight.
    ASSERT_GE(types.GetActiveCount(), 5u);
    // One item per value means that a position in the list is also the controller's index, which
    // the check on GetCurrentIndex relies on.
    ASSERT_EQ(types.GetActiveCount(), values.size());

    const auto areaOf = [&](std::size_t index) {
        // Item bounds are relative to the item, so they are converted to the content's
        // coordinates, the ones the view area is given in.
        return content.getLocalArea(types.GetItems()[index], types.GetItems()[index]->getLocalBounds());
    };
    const std::size_t last = types.GetActiveCount() - 1;
    ASSERT_GT(areaOf(last).getBottom(), 60) << "the last item starts out of sight";
    types.SelectItem(last);
    EXPECT_EQ(controller->GetTypes().GetCurrentIndex(), static_cast<std::int32_t>(last));
    EXPECT_TRUE(viewport.getViewArea().contains(areaOf(last))) << viewport.getViewArea().toString();
    EXPECT_EQ(viewport.getViewArea().getBottom(), areaOf(last).getBottom()) << "no further than needed";
    // The mark: the item's background is the mark colour, the others are not.
    EXPECT_EQ(types.GetItemBackground(last, false), juce::Colours::white.withAlpha(static_cast<std::uint8_t>(0x66)));
    // The cast picks the 8-bit overload of withAlpha; a plain integer would be ambiguous between
    // that one and the float one.
    EXPECT_NE(types.GetItemBackground(0, false), juce::Colours::white.withAlpha(static_cast<std::uint8_t>(0x66)));

    // The encoder goes back to the top: so does the column.
    controller->GetTypes().SetCurrentItem(0);
    EXPECT_TRUE(viewport.getViewArea().contains(areaOf(0)));
    // Going up, the view stops with the item's top edge at its own top, the mirror of the bottom
    // edges meeting on the way down.
    EXPECT_EQ(viewport.getViewPositionY(), areaOf(0).getY());
    // A position outside the list moves nothing.
    controller->GetTypes().SetCurrentItem(static_cast<std::int32_t>(values.size()) + 3);
    // The index lies past the last value, so there is no item to show and the view keeps its
    // earlier position.
    EXPECT_EQ(viewport.getViewPositionY(), areaOf(0).getY());
    // The controller belongs to the fixture and outlives this local list, so the link is cut while
    // both still exist.
    types.SetController(nullptr);
}

// A disabled list keeps its chosen values in sight and hides without any; enabled again it shows
// every value.
TEST_F(BoundFilterList, ADisabledListShowsItsSelectionOnlyOrHides)
{
    SmartFilledComponent types("Types Filter", Attributes(0, 22, 4));
    types.setBounds(0, 0, 290, 400);
    types.setVisible(true);
    types.SetController(&controller->GetTypes());
    // A copy, not a reference, so the last check compares against the values as they were before
    // the list was disabled.
    const TextList values = controller->GetTypes().GetValues();
    ASSERT_GE(values.size(), 3u);
    controller->GetTypes().SetSelection({values[1]}, false);
    controller->GetTypes().SetViewsEnabled(false);
    EXPECT_TRUE(types.isVisible());
    EXPECT_EQ(ShownTexts(types), std::vector<std::string>{values[1]});
    controller->GetTypes().SetSelection({}, false);
    // The selection was emptied while the list was disabled, so the view states are applied again
    // before the visibility is read.
    controller->ApplyFilterViewStates();
    EXPECT_FALSE(types.isVisible());
    controller->GetTypes().SetViewsEnabled(true);
    EXPECT_TRUE(types.isVisible());
    // The selection is still empty here, which shows that an enabled list does not depend on it to
    // show its values.
    EXPECT_EQ(ShownTexts(types), values);
    types.SetController(nullptr);
}

// One list per characteristic kind, each showing its own kind's names; a list that goes leaves
// the kind without a view.
TEST_F(BoundFilterList, OneListPerCharacteristicKind)
{
    FilterCharacteristicsController& characteristics = controller->GetCharacteristics();
    // The second kind is reached with std::next from the first, so fewer than two kinds would
    // leave nothing to point at.
    ASSERT_GE(characteristics.GetCharacteristicsByKind().size(), 2u);
    const std::string first = characteristics.GetCharacteristicsByKind().begin()->first;
    const std::string second = std::next(characteristics.GetCharacteristicsByKind().begin())->first;
    // No kind is set on this list, so it shows the names of every kind and serves as the whole to
    // compare the two others with.
    SmartFilledComponent all("Characteristics Filter", Attributes(0, 22, 4));
    all.setBounds(0, 0, 290, 800);
    all.SetController(&characteristics);
    {
        // These two lists live in an inner block and are never detached by hand, so leaving the
        // block tests that their destruction removes them from the controller.
        SmartFilledComponent firstList("Characteristics First Filter", Attributes(0, 22, 4));
        SmartFilledComponent secondList("Characteristics Second Filter", Attributes(0, 22, 4));
        for (SmartFilledComponent* list : {&firstList, &secondList})
            list->setBounds(0, 0, 290, 400);
        // The kind is set before the controller, so it is already known when the list is bound and
        // takes its place as that kind's view.
        firstList.SetCharacteristicKind(first);
        secondList.SetCharacteristicKind(second);
        firstList.SetController(&characteristics);
        secondList.SetController(&characteristics);
        EXPECT_EQ(ShownTexts(firstList), characteristics.GetKindValues(first));
        EXPECT_EQ(ShownTexts(secondList), characteristics.GetKindValues(second));
        EXPECT_EQ(ShownTexts(all), characteristics.GetValues());
        EXPECT_LT(ShownTexts(firstList).size(), ShownTexts(all).size());
        EXPECT_EQ(characteristics.GetKindView(first), &firstList);
        // A click on a value of the kind's list selects it in the one characteristics list.
        const std::string chosen = characteristics.GetKindValues(second).front();
        secondList.AddOrRemoveName(true, chosen, false, true);
        // The selection is shared by all kinds, so a value added through the second list is found
        // in the characteristics controller itself.
        EXPECT_EQ(characteristics.GetSelection().count(chosen), 1u);
    }
    EXPECT_EQ(characteristics.GetKindView(first), nullptr);
    EXPECT_EQ(characteristics.GetKindView(second), nullptr);
    characteristics.SetSelection({}, false);
    // This pushes an update to the views still registered. The list without a kind is the one
    // left, and it must still show every value afterwards.
    controller->UpdateSmartFilledControllers(false); // no view left behind is told
    EXPECT_EQ(ShownTexts(all), characteristics.GetValues());
    all.SetController(nullptr);
}

} // namespace

namespace {

// The pointer resting on a value of a one-row list tells the list's owner once, half a second
// later: the description stands 100 pixels aside from an element of its own, else 10 at the
// list's scale.
TEST_F(BoundFilterList, APointerRestingOnAValueAsksForItsDescriptionOnceAndAsideByTheListsKind)
{
    struct Case
    {
        const char* what;
        bool elementResize;
        int offset;
    };
    for (const Case& c : {Case{"plain values", false, 10}, Case{"values with elements", true, 100}}) {
        SCOPED_TRACE(c.what);
        SmartFilledComponentAttributes a = Attributes(3, 40, 4);
        a.mOneRowOnly = true;
        a.mElementResize = c.elementResize;
        // Both cases get the same bounds and differ only in mElementResize, so that flag alone
        // decides between the offsets 10 and 100.
        a.mElementBounds = {4, 4, 32, 32};
        SmartFilledComponent types("Types Filter", a);
        types.setBounds(0, 0, 480, 48);
        types.SetController(&controller->GetTypes());
        ASSERT_GE(types.GetActiveCount(), 3u);
        std::vector<std::pair<std::string, int>> asked;
        types.SetHoverHandler([&](SmartFilledController&, EditableButton& item, int offset) {
            asked.emplace_back(item.GetText(), offset);
        });
        EditableButton& item = *types.GetItems()[1];
        // The enter event is handed to the item directly, so the test does not depend on where the
        // real pointer is.
        item.mouseEnter(ZephGuiTest::MouseEventOn(item, {5.0f, 5.0f}, {5.0f, 5.0f}, juce::ModifierKeys()));
        // The request comes from a delay, so messages have to be pumped until it arrives; without
        // that the handler would not have run yet.
        ASSERT_TRUE(ZephGuiTest::PumpUntil([&] { return !asked.empty(); }));
        // Comparing the whole vector checks the text and the offset and also that a single request
        // was recorded.
        EXPECT_EQ(asked, (std::vector<std::pair<std::string, int>>{{item.GetText(), c.offset}}));
        // A new fill gives a reused item the text place of its new value, not of the old one.
        item.SetTextX(57);
        types.SetNames({"Bass", "Keys", "Pad"}, false, true);
        // The stale 57 must be gone after the refill: values with elements get their text 30
        // pixels past the item's right edge, plain ones start at 0.
        EXPECT_EQ(item.GetTextX(), c.elementResize ? item.getWidth() + 30 : 0);
        types.SetController(nullptr);
    }
}

} // namespace
