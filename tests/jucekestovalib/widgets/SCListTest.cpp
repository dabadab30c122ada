// The list of smart components: its items are found by name, clicked with Ctrl and Shift, moved
// through with the navigation keys (which count only the shown items), inserted and stacked; the
// active items wear the list's active colour; the signals report the current item and the
// "Clean" child's clicks.

#include "jucekestovalib/src/widgets/SCList.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Kestova::JuceKestovaLib;
using Kestova::JuceKestovaLib::DeclarativeUI::SmartComponent;

namespace {

// The two colours must differ, because Lit() tells an active item from the others by its
// background alone.
const juce::Colour kNormal(0xFF202020u);
const juce::Colour kActive(0xFFC04020u);

// A list "L" of three 20-pixel items declared as its children (item 3 has a "Clean" child; an
// item 5 without an item 4 is not one of them), with the signals recorded.
struct ListUnderTest
{
    // All children are in place before UpdateAfterChildrenLoading, which lets the list gather its
    // items. The recorders are connected after it, so they hold nothing that was emitted during
    // the setup.
    explicit ListUnderTest(int items = 3)
    {
        list = std::make_unique<SCList>("L", true);
        list->setBounds(0, 0, 100, 200);
        list->SetActiveColour(kActive);
        // Names count from 1 and indices from 0: "L_Item_3" at y = 40 is item 2 in every call and
        // signal below.
        for (int n = 1; n <= items; ++n)
            Add("L_Item_" + std::to_string(n), (n - 1) * 20);
        Add("L_Item_5", 100);
        // With fewer items there is no "L_Item_3" to look up, and the result of GetChild is
        // dereferenced without a check.
        if (items >= 3) {
            auto clean = std::make_unique<SmartComponent>("L_Item_3_Clean");
            clean->setBounds(80, 0, 20, 20);
            list->GetChild("L_Item_3", false)->AddSmartChild(std::move(clean));
        }
        list->UpdateAfterChildrenLoading();
        Connect("SCList_LastActive", lastActive);
        Connect("SCList_CleanItem", cleaned);
    }
    void Add(const std::string& name, int y)
    {
        auto item = std::make_unique<SmartComponent>(name);
        item->setBounds(0, y, 100, 20);
        item->SetBackgroundColour(kNormal);
        item->setVisible(true);
        list->AddSmartChild(std::move(item));
    }
    // A void method rather than code in the constructor, since GoogleTest's ASSERT macros return
    // from the function they stand in and a constructor does not allow that.
    void Connect(const std::string& name, std::vector<int>& into)
    {
        DeclarativeUI::SignalSlotEntry entry;
        ASSERT_TRUE(list->GetSignal(name, entry)) << name;
        // The cast has to name the signal's exact signature: boost::any_cast throws bad_any_cast
        // for any other type.
        auto* signal = boost::any_cast<DeclarativeUI::Signal<void(const std::string&, int)>*>(entry.mHolder);
        // The vector is captured by reference, so a test that clears lastActive empties the very
        // one the slot writes to.
        signal->connect([&into](const std::string& owner, int index) {
            EXPECT_EQ(owner, "L");
            into.push_back(index);
        });
    }
    // The event goes to the item itself, not to the list, which has to learn of it from its child.
    // A failed ASSERT leaves just this helper; the test goes on.
    void Click(int item, juce::ModifierKeys mods = {})
    {
        SmartComponent* component = list->GetItem(item);
        ASSERT_NE(component, nullptr);
        ZephGuiTest::MouseEventBuilder(*component).Modifiers(mods).Click(5, 5);
    }
    std::vector<int> Active() const
    {
        // Sorted so that the expected values can be written in ascending order, whatever order the
        // items became active in.
        std::vector<int> active = list->GetActiveIndices();
        std::sort(active.begin(), active.end());
        return active;
    }
    std::vector<bool> Lit() const
    {
        std::vector<bool> lit;
        for (int i = 0; i < list->GetItemCount(); ++i)
            lit.push_back(list->GetItem(i)->GetBackgroundColour() == kActive);
        return lit;
    }

    std::unique_ptr<SCList> list;
    std::vector<int> lastActive;
    std::vector<int> cleaned;
};

// Four numbered children exist, but the count stops at the gap before number 5. Loading selects
// nothing, so the current index is -1.
TEST(SCList, TheItemsAreTheNumberedChildrenUpToTheFirstMissingOne)
{
    ListUnderTest t;
    ASSERT_EQ(t.list->GetItemCount(), 3);
    EXPECT_EQ(t.list->GetItem(2)->getName(), "L_Item_3");
    EXPECT_EQ(t.list->GetNavigationCount(), 3u);
    EXPECT_EQ(t.list->GetCurrentIndex(), -1);
}

TEST(SCList, ClicksWithCtrlAndShiftSelectAndLightTheItems)
{
    ListUnderTest t;
    const juce::ModifierKeys ctrl(juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys shift(juce::ModifierKeys::shiftModifier | juce::ModifierKeys::leftButtonModifier);
    // Each step starts from the state the one before left. Ctrl-click on item 2 leaves {0, 2} with
    // 2 current; a second one removes it, and the remaining 0 becomes current and is reported.
    const struct
    {
        const char* name;
        int item;
        juce::ModifierKeys mods;
        int current;
        std::vector<int> active;
        // Holds the current index after the click, not the clicked one: the shift-click on item 2
        // reports the anchor 1. The list stays empty when the selection is emptied, as no -1 is
        // sent then.
        std::vector<int> emitted; // by this click
        std::vector<bool> lit;
    } steps[] = {
        {"click", 0, {}, 0, {0}, {0}, {true, false, false}},
        {"ctrl-click adds and makes current", 2, ctrl, 2, {0, 2}, {2}, {true, false, true}},
        {"ctrl-click on the current removes it", 2, ctrl, 0, {0}, {0}, {true, false, false}},
        {"click replaces", 1, {}, 1, {1}, {1}, {false, true, false}},
        {"shift-click spans from the anchor, which stays current", 2, shift, 1, {1, 2}, {1}, {false, true, true}},
        {"ctrl-click removes a non-current one", 2, ctrl, 1, {1}, {1}, {false, true, false}},
        {"ctrl-click on the only active one empties the selection", 1, ctrl, -1, {}, {}, {false, false, false}},
    };
    for (const auto& step : steps) {
        // Without this the reports of earlier steps would be compared too.
        t.lastActive.clear();
        t.Click(step.item, step.mods);
        EXPECT_EQ(t.list->GetCurrentIndex(), step.current) << step.name;
        EXPECT_EQ(t.Active(), step.active) << step.name;
        EXPECT_EQ(t.lastActive, step.emitted) << step.name;
        EXPECT_EQ(t.Lit(), step.lit) << step.name;
    }
}

// With the flag off, a Ctrl-click on the only active item is ignored altogether: the item stays
// active and no signal repeats it.
TEST(SCList, WithoutEmptySelectionTheLastActiveItemStaysAndCleanChildrenAreReported)
{
    ListUnderTest t;
    t.list->mAllowEmptySelection = false;
    t.Click(1);
    t.lastActive.clear();
    t.Click(1, juce::ModifierKeys(juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ(t.Active(), std::vector<int>{1});
    EXPECT_TRUE(t.lastActive.empty());

    SmartComponent* clean = t.list->GetItem(2)->GetChild("L_Item_3_Clean", false);
    ASSERT_NE(clean, nullptr);
    // The signal gives the index of the item that owns the child, 2 for "L_Item_3". Item 1,
    // selected above, has to stay current.
    ZephGuiTest::MouseEventBuilder(*clean).Click(5, 5);
    EXPECT_EQ(t.cleaned, std::vector<int>{2});
    EXPECT_EQ(t.list->GetCurrentIndex(), 1) << "the clean child does not select";
}

TEST(SCList, WithoutAnActiveColourNothingIsRecolouredButTheIndicesWork)
{
    ListUnderTest t;
    // A colour with zero alpha means that there is no active colour; the selection has to work
    // without it.
    t.list->SetActiveColour(juce::Colour(0u));
    t.Click(2);
    EXPECT_EQ(t.list->GetCurrentIndex(), 2);
    EXPECT_EQ(t.lastActive, std::vector<int>{2});
    EXPECT_EQ(t.Lit(), (std::vector<bool>{false, false, false}));
    // Lit() looks for kActive, which the list no longer uses, so its three false values would also
    // fit an item painted in some other colour. This line shows that the clicked item kept its
    // own.
    EXPECT_EQ(t.list->GetItem(2)->GetBackgroundColour(), kNormal);
}

TEST(SCList, NavigationKeysMoveThroughTheShownItemsAndReportEachMove)
{
    ListUnderTest t;
    // The steps are chained. A page is a tenth of the shown items but at least one: 3 / 10 rounds
    // up to 1, so page up goes from 2 to 1.
    const struct
    {
        const char* name;
        int key;
        int current;
    } steps[] = {
        {"down from none", juce::KeyPress::downKey, 0},
        {"down", juce::KeyPress::downKey, 1},
        {"down", juce::KeyPress::downKey, 2},
        {"down on the last item stays", juce::KeyPress::downKey, 2},
        {"page up (a tenth of 3, rounded up)", juce::KeyPress::pageUpKey, 1},
        {"up", juce::KeyPress::upKey, 0},
        {"up on the first item stays", juce::KeyPress::upKey, 0},
        {"page down", juce::KeyPress::pageDownKey, 1},
    };
    for (const auto& step : steps) {
        t.lastActive.clear();
        EXPECT_TRUE(t.list->HandleNavigationKey(step.key)) << step.name;
        EXPECT_EQ(t.list->GetCurrentIndex(), step.current) << step.name;
        EXPECT_EQ(t.lastActive, std::vector<int>{step.current}) << step.name << ": reported even when it stays";
        EXPECT_EQ(t.Active(), std::vector<int>{step.current}) << step.name;
    }
    // A key the list does not handle is answered with false.
    EXPECT_FALSE(t.list->HandleNavigationKey(juce::KeyPress::homeKey));

    // A hidden item leaves the navigation: Down stops one earlier.
    t.list->GetItem(2)->setVisible(false);
    // Page down left item 1 current. With item 2 hidden that is the last shown one, so Down stays
    // on it. The count follows each visibility change without a reload.
    EXPECT_EQ(t.list->GetNavigationCount(), 2u);
    t.list->HandleNavigationKey(juce::KeyPress::downKey);
    EXPECT_EQ(t.list->GetCurrentIndex(), 1);
    t.list->GetItem(2)->setVisible(true);
    EXPECT_EQ(t.list->GetNavigationCount(), 3u);
}

// "L_Item_5" is still added, but without a number 1 it does not count. Down reports -1 here,
// whereas a Ctrl-click that empties a selection reports nothing.
TEST(SCList, AListWithoutItemsReportsNoneOnDown)
{
    ListUnderTest t(0);
    EXPECT_EQ(t.list->GetItemCount(), 0);
    t.list->HandleNavigationKey(juce::KeyPress::downKey);
    EXPECT_EQ(t.list->GetCurrentIndex(), -1);
    EXPECT_EQ(t.lastActive, std::vector<int>{-1});
}

TEST(SCList, InsertedItemsStackBelowAndTheListFitsThemAndTheShownOnes)
{
    ListUnderTest t;
    t.list->mFitToChildren = true;
    // 50 pixels are less than the 60 of the three items, so the height checked below can only come
    // from the list growing.
    t.list->setSize(100, 50);
    // Each new item starts at the bottom of the last one and takes the list's width in place of
    // its own 10: y = 60 for the first, 60 + 30 = 90 for the second, and the list ends at 90 + 40
    // = 130.
    for (int height : {30, 40}) {
        auto item = std::make_unique<SmartComponent>("Inserted" + std::to_string(height));
        item->setSize(10, height);
        t.list->InsertItem(std::move(item));
    }
    ASSERT_EQ(t.list->GetItemCount(), 5);
    EXPECT_EQ(t.list->GetItem(3)->getBounds(), juce::Rectangle<int>(0, 60, 100, 30));
    EXPECT_EQ(t.list->GetItem(4)->getBounds(), juce::Rectangle<int>(0, 90, 100, 40));
    EXPECT_EQ(t.list->getHeight(), 130) << "the list grows to its last item";
    EXPECT_EQ(t.list->GetNavigationCount(), 3u) << "inserting does not count for the keys";

    {
        ZephGuiTest::LogCapture log;
        // A null item is refused with a log entry, and the count stays at 5.
        t.list->InsertItem(nullptr);
        EXPECT_TRUE(log.Contains("Attemp to insert a nullptr in SCList L_Listener"));
    }
    EXPECT_EQ(t.list->GetItemCount(), 5);

    // A hidden item leaves a gap that the re-stacking closes; a resized one moves those below.
    t.list->GetItem(1)->setVisible(false);
    // The hidden item takes no room: item 2 moves up to 20, item 3 to 40, item 4 to 40 + 30 = 70,
    // and the list ends at 110. The re-stacking also counts the shown items again, now with the
    // inserted ones, which makes 4 for the keys.
    t.list->ReorganizeToFit(0);
    EXPECT_EQ(t.list->GetItem(2)->getY(), 20);
    EXPECT_EQ(t.list->GetItem(4)->getY(), 70);
    EXPECT_EQ(t.list->getHeight(), 110);
    EXPECT_EQ(t.list->GetNavigationCount(), 4u);
    // No call to ReorganizeToFit follows: the size change alone moves item 4 to 40 + 50 = 90 and
    // the list's end to 130.
    t.list->GetItem(3)->setSize(100, 50);
    EXPECT_EQ(t.list->GetItem(4)->getY(), 90);
    EXPECT_EQ(t.list->getHeight(), 130);

    // A layout of the fitting list widens its items and reports its size.
    std::vector<int> heights, widths;
    // Its constructor registers the slots under the names that Connect looks up, so the object has
    // to exist before the connections. Both vectors are declared earlier and outlive it.
    struct Sizes : DeclarativeUI::Slots
    {
        Sizes(std::vector<int>& h, std::vector<int>& w)
        {
            RegisterSlot<void(int)>("H", [&h](int v) { h.push_back(v); });
            RegisterSlot<void(int)>("W", [&w](int v) { w.push_back(v); });
        }
    } sizes(heights, widths);
    ASSERT_TRUE(DeclarativeUI::SignalConnector(t.list.get(), &sizes).Connect("HeightChanged", "H"));
    ASSERT_TRUE(DeclarativeUI::SignalConnector(t.list.get(), &sizes).Connect("WidthChanged", "W"));
    // Only the width changes, so a width of 120 on an item can only come from the list passing its
    // own on.
    t.list->setSize(120, t.list->getHeight());
    t.list->UpdateLayout();
    EXPECT_EQ(t.list->GetItem(4)->getWidth(), 120);
    // (Each widened item re-stacks the list, which lays out again: the last report is the size.)
    ASSERT_FALSE(heights.empty());
    ASSERT_FALSE(widths.empty());
    EXPECT_EQ(heights.back(), t.list->getHeight());
    EXPECT_EQ(widths.back(), 120);

    {
        ZephGuiTest::LogCapture log;
        // The valid indices are 0 to 4; one beyond them is logged with the item count.
        t.list->ReorganizeToFit(9);
        EXPECT_TRUE(log.Contains("SCList: ReorganizeToFit called with invalid index 9 (size = 5)"));
    }
    t.list->RemoveAllItems();
    EXPECT_EQ(t.list->GetItemCount(), 0);
    EXPECT_TRUE(t.list->GetActiveIndices().empty());
}

} // namespace
