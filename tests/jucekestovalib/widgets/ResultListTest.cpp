// The result list under JUCE mouse and key events: selection by click, Ctrl, Shift and the arrows,
// double clicks, the Delete key, rows changes; and the undo history list on a recorded history.

#include "basictools/resources/Resources.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/ResultList.h"
#include "jucekestovalib/src/widgets/ResultListHeader.h"
#include "jucekestovalib/src/widgets/UndoSystemDisplayList.h"
#include "jucekestovalib/src/widgets/ZoomableComponent.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace Kestova::JuceKestovaLib;

namespace {

ResultListAttributes ListAttributes()
{
    ResultListAttributes a;
    a.mFont = "DejaVu Sans";
    a.mFontSize = 12.0f;
    a.mRowHeight = 20.0f;
    a.mHoverBgColour = juce::Colour(0xFF303030u);
    a.mActiveBgColour = juce::Colour(0xFF2060C0u);
    a.mHoverTextColour = juce::Colours::white;
    a.mActiveTextColour = juce::Colours::white;
    a.mSecondaryTextColour = juce::Colours::grey;
    return a;
}

class Rows : public ISRows
{
public:
    int GetNumRows() override { return static_cast<int>(texts.size()); }
    std::string GetCellText(int row, int) override
    {
        return row >= 0 && row < GetNumRows() ? texts[static_cast<std::size_t>(row)] : std::string();
    }
    void OnRowsChanged() override {}
    std::vector<std::string> texts{"a", "b", "c", "d", "e"};
};

class RecordingList : public ResultList, public ResultList::IListener
{
public:
    explicit RecordingList(Rows& rows, const ResultListAttributes& attributes = ListAttributes())
        : ResultList("List", attributes, rows)
    {
        mColumns.resize(1);
        mColumns[0].mRelativeWidth = 1.0f;
        mDeferredClicks = false;
        AddListener(this);
        setBounds(0, 0, 200, 100);
        UpdateAfterChildrenLoading();
    }
    using ResultList::SetMarkedRow;
    void Click(int row, juce::ModifierKeys mods = {})
    {
        ForgetLastClick();
        ZephGuiTest::MouseEventBuilder mouse(*this);
        mouse.Modifiers(mods.withFlags(juce::ModifierKeys::leftButtonModifier)).Click(10, static_cast<float>(row * 20 + 5));
    }
    void OnRowClicked(int row, bool single) override { clicked.push_back((single ? "single " : "double ") + std::to_string(row)); }
    void OnDeleteRequested(const std::vector<int>& selection) override { deleted = selection; }
    void OnSelectionChanged(const std::vector<int>& selection) override { changes.push_back(selection); }
    std::vector<std::string> clicked;
    std::vector<int> deleted;
    std::vector<std::vector<int>> changes;
};

} // namespace

TEST(ResultList, ClickCtrlShiftAndArrowsSelectRows)
{
    Rows rows;
    RecordingList list(rows);
    EXPECT_EQ(list.getHeight(), (5 + 1) * 20) << "as tall as its rows and one blank row";
    const juce::ModifierKeys ctrl(juce::ModifierKeys::ctrlModifier);
    const juce::ModifierKeys shift(juce::ModifierKeys::shiftModifier);
    const struct
    {
        const char* what;
        std::function<void()> act;
        std::vector<int> selection;
    } steps[] = {
        {"click row 1", [&] { list.Click(1); }, {1}},
        {"Ctrl-click row 3 adds it", [&] { list.Click(3, ctrl); }, {1, 3}},
        {"Ctrl-click row 1 removes it", [&] { list.Click(1, ctrl); }, {3}},
        {"Shift-click row 0 takes the range to the last selected", [&] { list.Click(0, shift); }, {0, 1, 2, 3}},
        {"Down from the last selected", [&] { list.keyPressed(juce::KeyPress(juce::KeyPress::downKey)); }, {4}},
        {"Down wraps to the first row", [&] { list.keyPressed(juce::KeyPress(juce::KeyPress::downKey)); }, {0}},
        {"Up wraps to the last row", [&] { list.keyPressed(juce::KeyPress(juce::KeyPress::upKey)); }, {4}},
        {"a click on the blank row changes nothing", [&] { list.Click(5); }, {4}},
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(list.GetSelection(), step.selection) << step.what;
    }
    list.keyPressed(juce::KeyPress(juce::KeyPress::deleteKey));
    EXPECT_EQ(list.deleted, (std::vector<int>{4}));

    // Two clicks within 0.4 s: the second is a double click.
    list.clicked.clear();
    list.Click(2);
    ZephGuiTest::MouseEventBuilder(list).Click(10, 45);
    EXPECT_EQ(list.clicked, (std::vector<std::string>{"single 2", "double 2"}));

    const juce::Image image = ZephGuiTest::Snapshot(list);
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image, {{"selected row", 150, 45, juce::Colour(0xFF2060C0u)}}, "resultlist"));
}

namespace {

// A history of named steps that moves as the undo system does.
class History : public IUndoSystem
{
public:
    void AddLambdaChange(StepFunction, StepFunction, const std::string&) override {}
    bool IsEnabled() const override { return true; }
    void SetEnabled(bool) override {}
    std::int32_t GetCurrentIndex() const override { return current; }
    std::int32_t GetSize() const override { return static_cast<std::int32_t>(steps.size()); }
    std::string GetTransactionText(std::int32_t index) const override
    {
        return index == 0 ? "Initial State" : steps[static_cast<std::size_t>(index - 1)];
    }
    void Undo() override { GoTo(current - 1); }
    bool CanUndo() const override { return current > 0; }
    void Redo() override { GoTo(current + 1); }
    bool CanRedo() const override { return current < GetSize(); }
    bool IsNavigating() const override { return false; }
    void Clear() override {}
    void GoTo(std::int32_t index) override
    {
        if (index < 0 || index > GetSize())
            return;
        current = index;
        gone.push_back(index);
        NotifyListeners();
    }
    void BeginTransaction(const std::string&, bool) override {}
    void EndTransaction(bool) override {}
    void SetPendingDescription(const std::string&) override {}
    void MarkInTransaction() override {}
    std::int64_t StampTime() override { return 0; }
    bool IsInTransaction() const override { return false; }
    bool HasRecentDescription() const override { return false; }
    bool ShouldMergeChange() const override { return false; }
    void SetLastChangeFlag(std::int32_t) override {}
    void Record(const std::string& step)
    {
        steps.push_back(step);
        current = GetSize();
        NotifyListeners();
    }
    std::vector<std::string> steps;
    std::int32_t current = 0;
    std::vector<std::int32_t> gone;
};

class ProbedHistoryList : public UndoSystemDisplayList
{
public:
    using UndoSystemDisplayList::UndoSystemDisplayList;
    using UndoSystemDisplayList::AdjustRowColours;
};

} // namespace

// A list attached to a zoomable component scrolls through its viewport: the visible rows follow
// the view, and ScrollToRow moves the view just far enough that the row's top lies three rows
// inside it. Without the zoomable the list has no viewport and ScrollToRow does nothing.
TEST(ResultList, AListInAZoomableScrollsThroughItsViewport)
{
    Rows rows;
    rows.texts.assign(20, "row");
    auto owned = std::make_unique<RecordingList>(rows);
    RecordingList* list = owned.get();
    list->UpdateLayout(); // as tall as its rows: 21 x 20
    EXPECT_EQ(list->GetViewport(), nullptr);
    list->ScrollToRow(10);
    EXPECT_EQ(list->GetFirstVisibleRow(), 0);

    ZoomableComponent zoom("Z");
    zoom.mAttachedName = "List";
    zoom.mShowHorizontalBar = false;
    zoom.ApplyScrollBars();
    zoom.setBounds(0, 0, 200, 100);
    zoom.AddSmartChild(std::move(owned));
    zoom.UpdateAfterChildrenLoading();
    zoom.UpdateLayout();
    ASSERT_EQ(list->GetViewport(), &zoom) << "found when the list moved into the viewport";
    EXPECT_EQ(list->GetFirstVisibleRow(), 0);
    EXPECT_EQ(list->GetLastVisibleRow(), 5);

    list->ScrollToRow(10);
    // Row 10's top (200) three rows (60) above the view's bottom: the view starts at 160.
    EXPECT_EQ(zoom.GetViewport().getViewPositionY(), 160);
    EXPECT_EQ(list->GetFirstVisibleRow(), 7);
    EXPECT_EQ(list->GetLastVisibleRow(), 13);

    // Up from row 0 wraps to the last row, and the view jumps there at once.
    list->Click(8);
    zoom.GetViewport().setViewPosition(0, 0);
    list->Click(0);
    EXPECT_TRUE(list->keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_EQ(list->GetSelection(), (std::vector<int>{19}));
    EXPECT_GE(list->GetLastVisibleRow(), 19) << "the wrapped-to row is in view";
}

TEST(UndoSystemDisplayList, RowsFollowTheHistoryAndAClickGoesToThatState)
{
    History history;
    ProbedHistoryList list("History", &history, ListAttributes());
    list.setBounds(0, 0, 200, 100);
    list.UpdateAfterChildrenLoading();
    EXPECT_EQ(list.GetTexts(), (std::vector<std::string>{"Initial State"}));
    EXPECT_EQ(list.GetSelection(), (std::vector<int>{0}));
    for (const char* step : {"Cutoff", "FX 1 Type", "Resonance"})
        history.Record(step);
    EXPECT_EQ(list.GetTexts(), (std::vector<std::string>{"Initial State", "Cutoff", "FX 1 Type", "Resonance"}));
    EXPECT_EQ(list.GetSelection(), (std::vector<int>{3}));
    EXPECT_EQ(list.getHeight(), 4 * 20);
    ZephGuiTest::MouseEventBuilder(list).Click(10, 25); // row 1
    EXPECT_EQ(history.gone, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(history.current, 1);
    EXPECT_EQ(list.GetSelection(), (std::vector<int>{1}));
    // Older rows are darker: the initial state's text at 60 % of the newest row's brightness.
    juce::Colour oldest = juce::Colours::white;
    juce::Colour newest = juce::Colours::white;
    juce::Colour unused;
    list.AdjustRowColours(oldest, unused, 0);
    list.AdjustRowColours(newest, unused, 3);
    EXPECT_NEAR(oldest.getBrightness(), 0.6f, 0.01f);
    EXPECT_NEAR(newest.getBrightness(), 1.0f, 0.01f);
}

namespace {

class SortRecorder : public ResultListHeader::IListener
{
public:
    void OnColumnChoiceChanged(int column, int choice, bool) override
    {
        seen.push_back("choice " + std::to_string(column) + " " + std::to_string(choice));
    }
    void OnSortChanged(int column, int choice, bool ascending) override
    {
        seen.push_back("sort " + std::to_string(column) + " " + std::to_string(choice) + (ascending ? " up" : " down"));
    }
    std::vector<std::string> seen;
};

class TwoColumnHeader : public ResultListHeader
{
public:
    TwoColumnHeader() : ResultListHeader("H", ListAttributes())
    {
        mColumns.resize(2);
        mColumns[0].mTitle = "Name";
        mColumns[1].mChoices = {"Type", "Bank", "Author"};
        mColumns[1].mTitle = "Type";
        setBounds(0, 0, 200, 30);
        SetTextColour(juce::Colours::white);
        for (const char* child : {"H Sort Button 1", "H Sort Button 2", "H Sel Button 2"})
            AddSmartChild(std::make_unique<Button>(child, false));
        UpdateAfterChildrenLoading();
    }
};

} // namespace

// The header keeps the width it had when the whole GUI was loaded, not a later one.
TEST(ResultListHeader, RemembersItsWidthAtGuiLoad)
{
    TwoColumnHeader header;
    EXPECT_EQ(header.GetWidthAtGuiLoad(), 0);
    header.InitAfterAllGUILoaded();
    header.setSize(320, 30);
    EXPECT_EQ(header.GetWidthAtGuiLoad(), 200);
}

TEST(ResultListHeader, SortButtonsPickTheColumnAndFlipItsDirection)
{
    TwoColumnHeader header;
    SortRecorder recorder;
    header.AddListener(&recorder);
    Button* sortName = header.GetColumns()[0].mSortButton;
    Button* sortType = header.GetColumns()[1].mSortButton;
    ASSERT_NE(sortName, nullptr);
    ASSERT_NE(sortType, nullptr);
    const juce::MouseEvent event = ZephGuiTest::MouseEventBuilder(header).Build();
    header.onSmartComponentClicked(sortType, event); // another column: its direction stays
    header.onSmartComponentClicked(sortType, event); // the sort column again: reversed
    header.onSmartComponentClicked(sortName, event);
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"sort 1 0 up", "sort 1 0 down", "sort 0 0 up"}));
    EXPECT_EQ(header.GetSortColumn(), 0u);
    EXPECT_EQ(sortName->GetTextColour(), juce::Colours::white);
    EXPECT_EQ(sortType->GetTextColour(), juce::Colours::grey);
    EXPECT_EQ(sortType->GetText(), "\xEF\x83\x97");

    // The selector offers the column's choices; a pick renames the column, a dismissal changes nothing.
    ResultListHeader::SetMenuRunner([](juce::PopupMenu&, Button&) { return 3; });
    header.onSmartComponentClicked(header.GetColumns()[1].mSelectorButton, event);
    ResultListHeader::SetMenuRunner([](juce::PopupMenu&, Button&) { return 0; });
    header.onSmartComponentClicked(header.GetColumns()[1].mSelectorButton, event);
    ResultListHeader::SetMenuRunner({});
    EXPECT_EQ(header.GetColumns()[1].mTitle, "Author");
    EXPECT_EQ(recorder.seen.back(), "choice 1 2");
    EXPECT_EQ(recorder.seen.size(), 4u);
}

// A press that ends below the last row (and the blank row) is no click on any row: it selected
// the first row before.
TEST(ResultList, AReleaseBelowTheRowsClicksNoRow)
{
    Rows rows;
    RecordingList list(rows);
    list.Click(2);
    ASSERT_EQ(list.GetSelection(), std::vector<int>{2});
    list.clicked.clear();
    list.Click(7); // y = 145, below the 120 pixels of five rows and the blank one
    EXPECT_EQ(list.GetSelection(), std::vector<int>{2});
    EXPECT_TRUE(list.clicked.empty());
}

// Selections and marks set from outside bring their row into the viewport's view; a new size brings
// the first selected row back, but a change of the rows leaves the view where it was.
TEST(ResultList, ASelectionOrMarkSetFromOutsideScrollsIntoViewButARowsChangeDoesNot)
{
    Rows rows;
    rows.texts.assign(30, "row");
    auto owned = std::make_unique<RecordingList>(rows);
    RecordingList* list = owned.get();
    list->UpdateLayout();
    ZoomableComponent zoom("Z");
    zoom.mAttachedName = "List";
    zoom.mShowHorizontalBar = false;
    zoom.ApplyScrollBars();
    zoom.setBounds(0, 0, 200, 100);
    zoom.AddSmartChild(std::move(owned));
    zoom.UpdateAfterChildrenLoading();
    zoom.UpdateLayout();
    ASSERT_EQ(list->GetViewport(), &zoom);
    juce::Viewport& view = zoom.GetViewport();

    list->SetSelectedRows({12}, false);
    EXPECT_EQ(view.getViewPositionY(), 0) << "no scroll asked";
    list->SetSelectedRows({15}, true);
    // Row 15's top (300) three rows (60) above the view's bottom: the view starts at 260.
    EXPECT_EQ(view.getViewPositionY(), 260);
    view.setViewPosition(0, 0);
    list->SetSelectedRows({15}, true);
    EXPECT_EQ(view.getViewPositionY(), 0) << "the same single row again: no scroll";
    list->SetSelectedRows({3, 20}, true);
    EXPECT_EQ(view.getViewPositionY(), 0) << "several rows: no scroll";
    view.setViewPosition(0, 300);
    list->SetSelectedRows({}, true);
    EXPECT_EQ(view.getViewPositionY(), 0) << "an empty selection goes to the top";

    list->SetMarkedRow(18);
    EXPECT_EQ(view.getViewPositionY(), 320) << "a marked row is brought into view";
    list->SetMarkedRow(-1);
    EXPECT_EQ(view.getViewPositionY(), 320) << "no mark: the view stays";

    list->SetSelectedRows({22}, false);
    view.setViewPosition(0, 0);
    list->OnRowsChanged();
    EXPECT_EQ(view.getViewPositionY(), 0) << "a rows change leaves the view";
    list->UpdateLayout();
    EXPECT_EQ(view.getViewPositionY(), 400) << "a new layout shows the first selected row";
}

namespace {

// Row 1 cannot be clicked: it is drawn faded, with the non-clickable mark at its right.
class ListWithADisabledRow : public RecordingList
{
public:
    using RecordingList::RecordingList;
    bool IsRowEnabled(int row) override { return row != 1; }
};

} // namespace

TEST(ResultList, ADisabledRowShowsTheNonClickableMarkAndTakesNoPlainClick)
{
    Kestova::Resources::GetInstance()->AddNewResourcesPath(std::string(ZEPH_RESOURCES_DIR) + "/"); // the icon font
    Rows rows;
    ResultListAttributes attributes = ListAttributes();
    attributes.mNonClickableIcon = "\xee\xa4\x80"; // the icon font's filled square
    ListWithADisabledRow list(rows, attributes);
    list.SetBackgroundColour(juce::Colours::black);
    list.SetTextColour(juce::Colours::white);
    list.Click(1);
    EXPECT_TRUE(list.GetSelection().empty()) << "a plain click does not select it";
    list.Click(1, juce::ModifierKeys(juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ(list.GetSelection(), (std::vector<int>{1})) << "Ctrl still toggles it";
    list.SetSelectedRows({}, false);
    const juce::Image image = ZephGuiTest::Snapshot(list);
    // The mark: right-aligned in column 0 (200 px) less half a row, the text colour at half alpha.
    int marked = 0, elsewhere = 0;
    for (int x = 150; x < 190; ++x) {
        marked += image.getPixelAt(x, 30).getBrightness() > 0.2f ? 1 : 0;
        elsewhere += image.getPixelAt(x, 50).getBrightness() > 0.2f ? 1 : 0;
    }
    EXPECT_GT(marked, 5) << "the mark is drawn on the disabled row";
    EXPECT_EQ(elsewhere, 0) << "and on no other row";
    if (marked <= 5 || elsewhere != 0)
        ZephGuiTest::WritePng(image, "ResultList-non-clickable.png");
}
