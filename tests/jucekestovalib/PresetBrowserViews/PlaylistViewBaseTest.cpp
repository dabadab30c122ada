// The playlist views' base: items grouped under headers, the click, Shift-click and Ctrl-click
// selection, the presets a selection offers and the filter that shows one group alone; in a window
// of its own, driven through the window's peer as the windowing system drives it, the right
// click's selection, the distance past which a drag starts, a rebuild during a drag and the
// end-of-drag function a drop target leaves.

#include "jucekestovalib/src/PresetBrowserViews/EditableButton.h"
#include "jucekestovalib/src/PresetBrowserViews/PlaylistViewBase.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Kestova::JuceKestovaLib;

class SongsView : public PlaylistViewBase
{
public:
    // `headers`: which of the items are headers.
    explicit SongsView(const std::vector<bool>& headers) : PlaylistViewBase("Songs")
    {
        setSize(200, 2000);
        for (std::size_t i = 0; i < headers.size(); ++i)
            AddItem(std::make_unique<Button>("Item " + std::to_string(i), false), headers[i]);
    }
    // A rebuild as the derived views make one when their data change: new items in place of the old.
    void Rebuild(const std::vector<bool>& headers)
    {
        ClearItems();
        for (std::size_t i = 0; i < headers.size(); ++i)
            AddItem(std::make_unique<Button>("Item " + std::to_string(i), false), headers[i]);
        UpdateLayout();
    }
    std::string GetDragDescription() override { return kPlaylistDrag; }
    std::vector<PresetData> GetDraggedPresets() override { return {}; }
    bool isInterestedInDragSource(const SourceDetails&) override { return false; }
    void itemDropped(const SourceDetails&) override {}
};

void ClickItem(SongsView& view, int index, juce::ModifierKeys modifiers = {})
{
    Button& item = *view.GetItem(index);
    item.SetForcedHighlight(true);
    ZephGuiTest::MouseEventBuilder(item).Modifiers(modifiers).Click(4, 4);
    item.SetForcedHighlight(false);
}

TEST(PlaylistViewBase, HeadersGroupTheItemsAndShiftOverAllOffersEveryPreset)
{
    SongsView view({true, false, false, true, false});
    EXPECT_EQ(view.GetGroupSizes(), (std::vector<std::int64_t>{2, 1}));
    ClickItem(view, 0);
    ClickItem(view, 4, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ(view.GetSelection(), (std::set<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(view.GetDraggedPresetCount(), 3) << "the headers are no presets";
}

TEST(PlaylistViewBase, ClicksSelectAsTheModifiersSay)
{
    struct Step
    {
        int item;
        int modifiers;
        std::set<int> selection;
    };
    const int shift = juce::ModifierKeys::shiftModifier, ctrl = juce::ModifierKeys::ctrlModifier;
    const std::vector<Step> steps = {
        {1, 0, {1}},              // a plain click selects one
        {4, shift, {1, 2, 3, 4}}, // Shift: from the anchor
        {2, 0, {2}},
        {4, ctrl, {2, 4}},        // Ctrl adds
        {2, ctrl, {4}},           // and removes (leaving no anchor)
        {1, shift, {1}},          // Shift without an anchor is a plain click
        {0, 0, {0}},
        {1, ctrl, {0, 1}},
        {3, shift | ctrl, {0, 1, 2, 3}}, // Shift with Ctrl keeps what was selected
    };
    SongsView view({true, false, false, true, false});
    for (const Step& step : steps) {
        ClickItem(view, step.item, juce::ModifierKeys(step.modifiers));
        EXPECT_EQ(view.GetSelection(), step.selection) << "item " << step.item << " modifiers " << step.modifiers;
    }
}

TEST(PlaylistViewBase, AFilterShowsOneGroupAlone)
{
    SongsView view({true, false, true, false, false, true, false});
    view.SetFilterIndex(1);
    const std::vector<bool> shown = {false, false, false, true, true, false, false};
    for (int i = 0; i < view.GetItemCount(); ++i)
        EXPECT_EQ(view.GetItem(i)->isVisible(), shown[static_cast<std::size_t>(i)]) << i;
    // Past the last group: nothing changes.
    view.SetFilterIndex(3);
    for (int i = 0; i < view.GetItemCount(); ++i)
        EXPECT_EQ(view.GetItem(i)->isVisible(), shown[static_cast<std::size_t>(i)]) << i;
}

// A header gets the open/closed arrow at its left edge, closed, its items hidden; a plain item
// gets none. A click on the arrow opens it and shows the items; a rebuild keeps a header of the
// same text open and closes any other; the header's own text stays.
TEST(PlaylistViewBase, AHeaderCarriesItsArrowClosed)
{
    struct Headed : SongsView
    {
        Headed() : SongsView({}) { Fill("Song"); }
        void Fill(const std::string& song)
        {
            ClearItems();
            auto header = std::make_unique<EditableButton>("Song", false);
            header->SetText(song);
            AddItem(std::move(header), true);
            AddItem(std::make_unique<EditableButton>("Entry", false), false);
            auto other = std::make_unique<EditableButton>("Other", false);
            other->SetText("Other song");
            AddItem(std::move(other), true);
            AddItem(std::make_unique<EditableButton>("Other entry", false), false);
            UpdateLayout();
        }
    } view;
    auto& header = dynamic_cast<EditableButton&>(*view.GetItem(0));
    auto& entry = dynamic_cast<EditableButton&>(*view.GetItem(1));
    EXPECT_EQ(entry.GetExpandControl(), nullptr);
    Button* arrow = header.GetExpandControl();
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->getName(), "Song expand");
    EXPECT_EQ(arrow->getParentComponent(), &header);
    EXPECT_TRUE(arrow->isVisible());
    EXPECT_FALSE(arrow->GetToggleState()) << "a header starts closed";
    EXPECT_GT(arrow->getWidth(), 0);
    EXPECT_EQ(arrow->getX() + arrow->getWidth() / 2 < header.getWidth() / 4, true) << "at the left edge";
    EXPECT_GE(arrow->GetIconFontSize(), 0.24f * static_cast<float>(header.getHeight()) - 0.01f);
    arrow->SetForcedHighlight(true);
    ZephGuiTest::MouseEventBuilder(*arrow).Click(arrow->getWidth() / 2, arrow->getHeight() / 2);
    arrow->SetForcedHighlight(false);
    EXPECT_TRUE(arrow->GetToggleState()) << "a click opens it";
    EXPECT_TRUE(view.GetItem(1)->isVisible()) << "an open header shows its items";
    EXPECT_FALSE(view.GetItem(3)->isVisible()) << "the other header stays closed";
    EXPECT_EQ(view.GetItem(2)->getY(), view.GetItem(1)->getBottom() + PlaylistViewBase::kDefaultHeaderGap)
        << "the next header moves under the shown item";
    // The arrow's box takes a click where it draws nothing (it has no face of its own).
    EXPECT_TRUE(arrow->hitTest(1, 1));

    view.Fill("Song");
    auto* rebuilt = dynamic_cast<EditableButton&>(*view.GetItem(0)).GetExpandControl();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_TRUE(rebuilt->GetToggleState()) << "the rebuilt header of the same text is open";
    EXPECT_TRUE(view.GetItem(1)->isVisible());
    EXPECT_FALSE(view.GetItem(3)->isVisible());
    // Closed again: its items hide and the next header moves back up.
    rebuilt->SetForcedHighlight(true);
    ZephGuiTest::MouseEventBuilder(*rebuilt).Click(rebuilt->getWidth() / 2, rebuilt->getHeight() / 2);
    rebuilt->SetForcedHighlight(false);
    EXPECT_FALSE(view.GetItem(1)->isVisible());
    EXPECT_EQ(view.GetItem(2)->getY(), view.GetItem(0)->getBottom() + PlaylistViewBase::kDefaultHeaderGap);
    view.Fill("Renamed");
    EXPECT_FALSE(dynamic_cast<EditableButton&>(*view.GetItem(0)).GetExpandControl()->GetToggleState());
    EXPECT_FALSE(view.GetItem(1)->isVisible()) << "a header of another text starts closed";
}

// The view in a window that is also its drag container. Pointer events reach the window's peer as
// the windowing system hands them over, so JUCE finds the item under the pointer, tracks the
// buttons (a release carries the button it releases) and runs the drag; Shift and Ctrl are the
// keyboard state the windowing layer keeps. No message loop runs during a gesture.
class SongsWindow : public juce::Component, public juce::DragAndDropContainer
{
public:
    explicit SongsWindow(const std::vector<bool>& headers) : view(headers)
    {
        addAndMakeVisible(view);
        // As the screen's views are built: their items take the clicks where they are painted.
        view.setInterceptsMouseClicks(true, true);
        view.SetBackgroundColour(juce::Colour(0xFF1A1E23u));
        view.SetItemHoverColour(juce::Colour(0xFF1F4A4Au));
        view.UpdateItemColours();
        view.UpdateLayout();
        setBounds(0, 0, 240, 560);
        setVisible(true);
        addToDesktop(0);
    }
    ~SongsWindow() override { juce::ModifierKeys::currentModifiers = {}; }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }

    bool HasPeer() const { return getPeer() != nullptr; }
    juce::Point<float> Centre(int item) const { return view.GetItem(item)->getBounds().getCentre().toFloat(); }

    // With `movesPointer` the display's pointer goes there too: JUCE reads it to tell whether the
    // pointer is over a button, which a click needs (a drag does not). Its own moves reach the
    // window only when the loop runs, after a gesture.
    void Send(juce::Point<float> at, juce::ModifierKeys buttons)
    {
        mTime += 20;
        if (movesPointer)
            juce::Desktop::setMousePosition(getPeer()->localToGlobal(at).roundToInt());
        getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                                    juce::ModifierKeys::currentModifiers.withoutMouseButtons().withFlags(
                                        buttons.getRawFlags()),
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    mTime);
    }
    void Press(juce::Point<float> at, int keys = 0, int button = juce::ModifierKeys::leftButtonModifier)
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys(keys);
        mTime += 1000; // never a double click
        Send(at, {});
        Send(at, juce::ModifierKeys(button));
        mButton = button;
    }
    void MoveHeld(juce::Point<float> at) { Send(at, juce::ModifierKeys(mButton)); }
    void Release(juce::Point<float> at)
    {
        Send(at, {});
        juce::ModifierKeys::currentModifiers = {};
    }
    void Click(int item, int keys = 0, int button = juce::ModifierKeys::leftButtonModifier)
    {
        Press(Centre(item), keys, button);
        Release(Centre(item));
    }
    // Runs the message loop until `holds` or ten seconds (a loaded machine delivers events late).
    static bool Eventually(const std::function<bool()>& holds)
    {
        for (int i = 0; i < 500 && !holds(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        return holds();
    }

    SongsView view;
    bool movesPointer = false;

private:
    juce::int64 mTime = juce::Time::currentTimeMillis();
    int mButton = juce::ModifierKeys::leftButtonModifier;
};

std::unique_ptr<SongsWindow> OpenWindow(const std::vector<bool>& headers)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return nullptr;
    auto window = std::make_unique<SongsWindow>(headers);
    if (!window->HasPeer())
        return nullptr;
    // Mapped and painted before the first event.
    SongsWindow::Eventually([&] { return window->isShowing() && window->getPeer()->getBounds().getWidth() == 240; });
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    return window;
}

// (It moves the display's pointer: an input suite of its own.)
TEST(PlaylistViewClicks, ARightClickKeepsTheSelectionItLandsOn)
{
    auto window = OpenWindow({true, false, false, true, false});
    if (window == nullptr)
        GTEST_SKIP() << "no display";
    window->movesPointer = true;
    struct Step
    {
        int item;
        int keys;
        bool right;
        std::set<int> selection;
    };
    const int shift = juce::ModifierKeys::shiftModifier, ctrl = juce::ModifierKeys::ctrlModifier;
    const std::vector<Step> steps = {
        {1, 0, false, {1}},
        {4, shift, false, {1, 2, 3, 4}},
        {2, 0, true, {1, 2, 3, 4}},  // a right click on a selected item keeps them all
        {0, shift, false, {0, 1, 2}}, // and made it the anchor
        {1, ctrl, true, {0, 1, 2}},   // Ctrl and right on a selected item keeps it
        {1, ctrl, false, {0, 2}},     // Ctrl alone removes it
        {4, 0, true, {4}},            // a right click elsewhere selects that item alone
    };
    for (const Step& step : steps) {
        window->Click(step.item, step.keys,
                      step.right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier);
        EXPECT_EQ(window->view.GetSelection(), step.selection)
            << "item " << step.item << " keys " << step.keys << " right " << step.right;
    }
}

TEST(PlaylistViewBase, ADragStartsPastSixPixelsAndItsReleaseRunsTheEndOfDragFunction)
{
    auto window = OpenWindow({true, false, false, true, false});
    if (window == nullptr)
        GTEST_SKIP() << "no display";
    SongsView& view = window->view;
    int ended = 0;
    struct Move
    {
        float dx, dy;
        bool drags;
    };
    // The rounded distance: 6.40 is 6, 7.07 is 7.
    for (const Move move : {Move{0, 6, false}, Move{0, 7, true}, Move{4, 5, false}, Move{-5, -5, true}}) {
        const juce::Point<float> from = window->Centre(2);
        const juce::Point<float> to = from + juce::Point<float>(move.dx, move.dy);
        ended = 0;
        // A selection to start from (the pointer not on the screen: the click is delivered as a
        // button would take it).
        ClickItem(view, 1);
        view.mPendingDropAction = [&ended] { ++ended; };
        window->Press(from);
        window->MoveHeld(to);
        EXPECT_EQ(window->isDragAndDropActive(), move.drags) << move.dx << "," << move.dy;
        EXPECT_EQ(view.IsDragging(), move.drags);
        // A drag selects the item it starts from; a press alone selects nothing yet.
        EXPECT_EQ(view.GetSelection(), std::set<int>{move.drags ? 2 : 1}) << move.dx << "," << move.dy;
        window->Release(to);
        EXPECT_EQ(ended, 0) << "after the drop, not during the release";
        EXPECT_TRUE(SongsWindow::Eventually([&] { return !window->isDragAndDropActive(); }));
        EXPECT_EQ(ended, move.drags ? 1 : 0) << move.dx << "," << move.dy;
        EXPECT_FALSE(view.IsDragging());
        view.mPendingDropAction = {};
    }
}

TEST(PlaylistViewBase, ARebuildDuringADragKeepsTheDraggedItemUntilTheNextRebuild)
{
    const std::vector<bool> headers = {true, false, false, true, false};
    auto window = OpenWindow(headers);
    if (window == nullptr)
        GTEST_SKIP() << "no display";
    SongsView& view = window->view;
    juce::Component::SafePointer<Button> dragged(view.GetItem(4));
    int ended = 0;
    const juce::Point<float> from = window->Centre(4);
    window->Press(from);
    window->MoveHeld(from + juce::Point<float>(0, -20));
    ASSERT_TRUE(window->isDragAndDropActive());
    view.mPendingDropAction = [&ended] { ++ended; };
    // The data change under the drag: the dragged item is set aside, hidden, not deleted.
    view.Rebuild(headers);
    ASSERT_NE(dragged.getComponent(), nullptr);
    EXPECT_TRUE(view.IsItemHeld());
    EXPECT_FALSE(dragged->isVisible());
    EXPECT_EQ(view.GetItemCount(), 5);
    EXPECT_NE(view.GetItem(4), dragged.getComponent());
    EXPECT_TRUE(view.GetSelection().empty());
    // The pointer goes on: the held item takes its events, and its release ends the drag.
    window->MoveHeld(from + juce::Point<float>(0, -120));
    view.Rebuild(headers); // a second rebuild with the button down keeps the same item
    EXPECT_NE(dragged.getComponent(), nullptr);
    window->Release(from + juce::Point<float>(0, -120));
    EXPECT_TRUE(SongsWindow::Eventually([&] { return !window->isDragAndDropActive() && ended == 1; }));
    EXPECT_NE(dragged.getComponent(), nullptr) << "kept until a rebuild without a button down";
    view.Rebuild(headers);
    EXPECT_EQ(dragged.getComponent(), nullptr);
    EXPECT_FALSE(view.IsItemHeld());
}

} // namespace
