// Browsing with a controller keyboard: the explore tree of the filter lists, the encoder's steps
// through it (each entered node runs its filter), the category buttons, previous and next with
// the deferred row load, and the two-line display texts.

#include "jucekestovalib/PresetBrowser/PresetRootGenerator.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"
#include "jucekestovalib/src/PresetBrowser/PresetLoader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace {

using namespace Kestova::JuceKestovaLib;
namespace fs = std::filesystem;

// Stands in for the plug-in behind the loader: it records the name of each preset it is asked to
// load and reports success, so a test can tell whether a load took place and of which preset.
struct HardwareLoadTarget : IPresetLoadTarget
{
    void BeginPresetUndoStep(std::int32_t) override {}
    void CancelPresetUndoStep() override {}
    bool Load(const PresetData& preset, std::int32_t) override
    {
        loaded.push_back(preset.mId.mName);
        return true;
    }
    void SetModified(bool) override {}
    void NotifyCurrentPresetChanged() override {}
    std::vector<std::string> loaded;
};

// Keeps what the browsing tells the preset manager and the keyboard's display.
class KeyboardBrowser : public PresetBrowserController
{
public:
    using PresetBrowserController::PresetBrowserController;
    // The three lists keep every value in the order received, so tests can check how often the
    // display was told something as well as what it was told.
    std::vector<float> modes;
    std::vector<float> categories;
    std::vector<std::string> texts;

protected:
    void OnHardwareFilterMode(float mode) override { modes.push_back(mode); }
    void OnHardwareFilterDisplay(float category) override { categories.push_back(category); }
    void OnHardwareDisplayText(const std::string& text) override { texts.push_back(text); }
};

// Gives each test a scratch folder with its own generated root of 40 presets, and a browser with a
// loader attached.
class HardwareBrowsing : public testing::Test
{
protected:
    void SetUp() override
    {
        // The root is generated before the filters are initialised, because the browser reads its
        // lists from the database in that folder.
        PresetRootTest::GenerateRoot(mRoot, 40);
        mBrowser.InitFilters(false);
        mBrowser.SetPresetLoader(&mLoader);
    }

    // Searches the direct children of the root node only. It throws when the name is missing, so a
    // test stops with the name in its message instead of using a null node.
    const ExploreNode& RootChild(const std::string& name) const
    {
        for (const auto& child : mBrowser.GetRootNode().mChildren) {
            if (child->mName == name)
                return *child;
        }
        throw std::runtime_error("no root node " + name);
    }

    // Copies the types of the rows listed at this moment; call it again after each step that
    // filters.
    std::vector<std::string> ResultTypes()
    {
        std::vector<std::string> types;
        for (const auto& row : mBrowser.GetModel().mResults)
            types.push_back(row.mIdentity.mType);
        return types;
    }

    // Members are initialised in the order of declaration, and each of these uses an earlier one:
    // the path needs the folder, the browser needs the path, and the loader needs the target.
    ZephTest::ScratchFolder mFolder;
    fs::path mRoot = mFolder.Path();
    KeyboardBrowser mBrowser{(mRoot / "db.db3").string(), {"Zeph V", "Poly Synth V"}, kInstrumentZeph, ""};
    HardwareLoadTarget mTarget;
    PresetLoader mLoader{mTarget};
};

TEST_F(HardwareBrowsing, TheTreeHoldsTheFilterListsTheLibraryAndTheBanks)
{
    std::vector<std::string> names;
    for (const auto& child : mBrowser.GetRootNode().mChildren)
        names.push_back(child->mName);
    // Gives the position of a name, or the number of names when it is missing. The three checks
    // below therefore also fail for a missing node: its position would equal the size, which is
    // neither less than another position nor the last index.
    const auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    ASSERT_LT(at("Types"), at("My Library"));
    ASSERT_LT(at("My Library"), at("My Banks"));
    EXPECT_EQ(static_cast<std::size_t>(at("My Banks")), names.size() - 1);

    const ExploreNode& types = RootChild("Types");
    EXPECT_EQ(types.mKind, ExploreNode::kTypes);
    // Stops here if the sizes differ, since the loop uses one index for both lists.
    ASSERT_EQ(types.mChildren.size(), mBrowser.GetTypes().GetValues().size());
    for (std::size_t i = 0; i < types.mChildren.size(); ++i) {
        const ExploreNode& type = *types.mChildren[i];
        EXPECT_EQ(type.mName, mBrowser.GetTypes().GetValues()[i]);
        std::vector<std::string> subtypes;
        for (const auto& leaf : type.mChildren)
            subtypes.push_back(leaf->mName);
        // Compares names and order: the leaves under a type must follow the subtype list exactly.
        EXPECT_EQ(subtypes, mBrowser.GetSubtypes().GetSubtypesOfType(type.mName)) << type.mName;
    }
    const ExploreNode& library = RootChild("My Library");
    ASSERT_EQ(library.mChildren.size(), 3u);
    EXPECT_EQ(library.mChildren[0]->mKind, ExploreNode::kRecentlyPlayed);
    EXPECT_EQ(library.mChildren[1]->mKind, ExploreNode::kLikedSounds);
    EXPECT_EQ(library.mChildren[2]->mKind, ExploreNode::kMyPresets);
    EXPECT_EQ(RootChild("My Banks").mChildren.size(), mBrowser.GetPacks().GetValues().size());
}

TEST_F(HardwareBrowsing, TheEncoderWalksTheTypesAndAnEnteredTypeFiltersTheList)
{
    // The test steps from the first type to the second, so it needs at least two.
    ASSERT_GE(RootChild("Types").mChildren.size(), 2u);
    // The encoder's first turn starts in "Types", at its first type.
    PresetDisplayInfo info = mBrowser.StepPreset(1);
    ASSERT_NE(mBrowser.GetCurrentNode(), nullptr);
    EXPECT_EQ(info.mHeading, "Types");
    const std::string first = mBrowser.GetTypes().GetValues()[0];
    const std::string second = mBrowser.GetTypes().GetValues()[1];
    EXPECT_EQ(info.mName, first);
    info = mBrowser.StepPreset(1);
    EXPECT_EQ(info.mName, second);
    // The node is only pointed at so far. An entry with this flag set is displayed with a leading
    // '*'.
    EXPECT_FALSE(info.mCurrent);

    info = mBrowser.EnterSelectedNode();
    const std::vector<std::string> types = ResultTypes();
    // Needed because all_of is true for an empty list, which would let a filter that finds nothing
    // pass.
    ASSERT_FALSE(types.empty());
    EXPECT_TRUE(std::all_of(types.begin(), types.end(), [&](const std::string& t) { return t == second; }))
        << "the entered type runs its filter";
    EXPECT_EQ(mBrowser.GetTypes().GetSelection(), std::set<std::string>{second});
    // After entering, the heading is the type itself: the encoder now stands inside it, among its
    // subtypes.
    EXPECT_EQ(info.mHeading, second);
}

TEST_F(HardwareBrowsing, BackStartsTheBrowsingAndLeavingShowsThePresetAgain)
{
    const PresetDisplayInfo info = mBrowser.GoBack();
    EXPECT_TRUE(mBrowser.IsHardwareBrowsing());
    ASSERT_NE(mBrowser.GetCurrentNode(), nullptr);
    // One mode change is expected, to 0; leaving the browsing sends 1.
    EXPECT_EQ(mBrowser.modes, std::vector<float>{0.0f}) << "the display switches to its filter mode";
    ASSERT_EQ(mBrowser.texts.size(), 1u);
    EXPECT_EQ(mBrowser.texts[0], info.GetHardwareDisplayText());
    // Going back with no browsing under way starts in the first list of the tree, whose name is
    // the heading.
    EXPECT_EQ(info.mHeading, mBrowser.GetRootNode().mChildren[0]->mName);

    // Next while browsing moves to the sibling node and enters it.
    const ExploreNode* before = mBrowser.GetCurrentNode();
    mBrowser.HardwareNext(false);
    ASSERT_NE(mBrowser.GetCurrentNode(), nullptr);
    EXPECT_NE(mBrowser.GetCurrentNode(), before);
    // The same parent and a different node mean that the step went sideways, not up or down a
    // level.
    EXPECT_EQ(mBrowser.GetCurrentNode()->mParent, before->mParent);
    EXPECT_TRUE(mTarget.loaded.empty()) << "moving in the tree loads nothing";

    const auto shown = mBrowser.LeaveHardwareBrowsing();
    EXPECT_FALSE(mBrowser.IsHardwareBrowsing());
    EXPECT_EQ(mBrowser.GetCurrentNode(), nullptr);
    EXPECT_EQ(mBrowser.modes.back(), 1.0f);
    // The preset's name is the second half of the returned pair, and the display must get that
    // same name.
    EXPECT_EQ(mBrowser.texts.back(), "Preset:\n " + shown.second);
}

TEST_F(HardwareBrowsing, BackwardsFromTheFirstTypeEndsTheTreeBrowsing)
{
    mBrowser.StepPreset(1);
    ASSERT_NE(mBrowser.GetCurrentNode(), nullptr);
    // The current node is the "Types" list, not the type pointed at; the type is only its selected
    // child. With the first child selected, a step back has nowhere to go in the list and ends the
    // browsing.
    ASSERT_EQ(mBrowser.GetCurrentNode()->mKind, ExploreNode::kTypes);
    mBrowser.StepPreset(-1);
    EXPECT_EQ(mBrowser.GetCurrentNode(), nullptr);
    EXPECT_EQ(mBrowser.GetHardwareBrowsingInfo().GetHardwareDisplayText(), "") << "nothing browsed, nothing shown";
}

TEST_F(HardwareBrowsing, CategoryButtonsSelectATypeAndTheSameButtonClearsIt)
{
    // The first argument is 0 here and 3 in the second call. When it equals the second argument,
    // the selection is cleared instead of set, and the display is told 0 in place of 3.
    EXPECT_TRUE(mBrowser.SelectHardwareCategory(0, 3));
    EXPECT_EQ(mBrowser.GetTypes().GetSelection(), std::set<std::string>{"Organ"});
    for (const std::string& type : ResultTypes())
        EXPECT_EQ(type, "Organ");
    EXPECT_TRUE(mBrowser.SelectHardwareCategory(3, 3));
    EXPECT_TRUE(mBrowser.GetTypes().GetSelection().empty());
    EXPECT_EQ(mBrowser.categories, (std::vector<float>{3.0f, 0.0f}));
    // With the type cleared, the list is filled again without a further call.
    EXPECT_GT(mBrowser.GetModel().mResults.size(), 1u);
}

TEST_F(HardwareBrowsing, NextOutsideTheTreeLoadsTheNextRowThroughTheDeferredLoad)
{
    ASSERT_GE(mBrowser.GetModel().mResults.size(), 3u);
    // Moves the highlight at once but only starts the timer; the loader is called when that timer
    // fires.
    mBrowser.HardwareNext(false);
    EXPECT_TRUE(mTarget.loaded.empty()) << "the load waits for its timer";
    EXPECT_EQ(mBrowser.GetTimerPeriod(1), 10);
    // Read before the callback, so the loaded preset is compared with the row that was highlighted
    // when the load was requested.
    const std::int32_t row = mBrowser.GetModel().mHighlightedRow;
    ASSERT_GE(row, 0);
    // Called by hand, so the test needs neither a wait nor a running message loop.
    mBrowser.timerCallback(1);
    ASSERT_EQ(mTarget.loaded.size(), 1u);
    EXPECT_EQ(mTarget.loaded[0], mBrowser.GetModel().mResults[static_cast<std::size_t>(row)].mIdentity.mName);
    // A period of 0 means that the timer is stopped; if it kept running, the same row would be
    // loaded again every 10 ms.
    EXPECT_EQ(mBrowser.GetTimerPeriod(1), 0) << "one load per start";
}

// A browser view with the mode and filter buttons it is given, recording what the tree does to
// them. A click toggles the button, as a latching button's click does.
class FakeExploreView : public IExploreView
{
public:
    struct FakeButton : IButton
    {
        bool IsOn() const override { return on; }
        bool IsShowing() const override { return showing; }
        void Click() override
        {
            ++clicks;
            // Toggling makes surplus clicks visible: a second click on a button that is on would
            // switch it off.
            on = !on;
        }
        void SetHighlighted(bool state) override { highlighted = state; }
        bool on = false;
        bool showing = true;
        bool highlighted = false;
        int clicks = 0;
    };

    explicit FakeExploreView(std::initializer_list<const char*> names)
    {
        // Indexing the map is enough to create a button in its default state: off, showing and not
        // highlighted.
        for (const char* name : names)
            buttons[name];
    }
    // Returns null for a name the view was not given, which is how tests model a view that lacks a
    // button.
    IButton* FindExploreButton(const std::string& name) override
    {
        const auto it = buttons.find(name);
        return it != buttons.end() ? &it->second : nullptr;
    }
    void OpenLibraryAndExplorePages() override { ++pagesOpened; }
    void ResetResultSort(int thirdColumn) override { sortResets.push_back(thirdColumn); }
    void ScrollResultsToTop() override { ++scrolledToTop; }
    // Throws for an unknown name, so a misspelt name in a test cannot quietly create a new button.
    FakeButton& operator[](const std::string& name) { return buttons.at(name); }

    // The browser's nodes keep pointers to these buttons. Entries of a std::map stay where they
    // are when others are added, which a vector would not guarantee.
    std::map<std::string, FakeButton> buttons;
    int pagesOpened = 0;
    std::vector<int> sortResets;
    int scrolledToTop = 0;
};

// The names are the lookup keys, so they must match the browser's exactly. The "My Banks" node
// uses "Packs Filter Button", not the button that carries its own name.
const std::initializer_list<const char*> kAllExploreButtons = {
    "My Presets Button",   "Liked Sounds Button",      "Recently Played Sounds Button",
    "All Sounds Button",   "Variations Filter Button", "Types Filter Button",
    "Packs Filter Button", "My Banks Button",          "Home Page Button"};

TEST_F(HardwareBrowsing, TheViewsButtonsStandForTheNodesByName)
{
    // EXPECT_THROW checks only the type, so the inner handler compares the message and then throws
    // the exception again for the outer check.
    EXPECT_THROW(
        {
            try {
                mBrowser.setBrowserComponent(nullptr);
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "Failed to load preset browser");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(mBrowser.GetBrowserComponent(), nullptr) << "nothing stored";
    EXPECT_EQ(RootChild("Types").mViewComponent, nullptr) << "no view, no buttons";

    FakeExploreView view(kAllExploreButtons);
    mBrowser.setBrowserComponent(&view);
    const ExploreNode& types = RootChild("Types");
    EXPECT_EQ(types.mViewComponent, &view["Types Filter Button"]);
    // Each type shares the button of the whole list, as a view has no button per type. The
    // subtypes below have none.
    for (const auto& type : types.mChildren) {
        EXPECT_EQ(type->mViewComponent, &view["Types Filter Button"]) << type->mName;
        for (const auto& leaf : type->mChildren)
            EXPECT_EQ(leaf->mViewComponent, nullptr) << leaf->mName;
    }
    const ExploreNode& library = RootChild("My Library");
    // The library is only a group: it has no button itself, but each of its three children does.
    EXPECT_EQ(library.mViewComponent, nullptr);
    EXPECT_EQ(library.mChildren[0]->mViewComponent, &view["Recently Played Sounds Button"]);
    EXPECT_EQ(library.mChildren[1]->mViewComponent, &view["Liked Sounds Button"]);
    EXPECT_EQ(library.mChildren[2]->mViewComponent, &view["My Presets Button"]);
    EXPECT_EQ(RootChild("My Banks").mViewComponent, &view["Packs Filter Button"]);
    // The "Instruments" node is looked up only in this case, because RootChild throws for a node
    // that is not there.
    if (mBrowser.GetVariations().IsInUse()) {
        EXPECT_EQ(RootChild("Instruments").mViewComponent, &view["Variations Filter Button"]);
    }

    // Another view's going leaves this one attached; this one's going drops its buttons.
    FakeExploreView other({});
    mBrowser.DetachBrowserComponent(&other);
    EXPECT_EQ(RootChild("Types").mViewComponent, &view["Types Filter Button"]);
    mBrowser.DetachBrowserComponent(&view);
    EXPECT_EQ(mBrowser.GetBrowserComponent(), nullptr);
    EXPECT_EQ(RootChild("Types").mViewComponent, nullptr);
}

// The list modes put the list back at its top; "My Presets" sorts the header's third column by
// bank when it starts and by designer when any other mode (or none) follows it.
TEST_F(HardwareBrowsing, ListModesScrollToTheTopAndMyPresetsResetsTheHeadersSort)
{
    FakeExploreView view(kAllExploreButtons);
    mBrowser.setBrowserComponent(&view);
    mBrowser.ShowLikedSounds();
    EXPECT_TRUE(view.sortResets.empty()) << "not the user-presets mode";
    mBrowser.ShowMyPresets();
    mBrowser.ShowMyPresets();
    mBrowser.ShowRecentlyPlayed();
    mBrowser.ShowMyPresets();
    mBrowser.ClearListModes(false);
    mBrowser.ShowMyPresets();
    mBrowser.ClearListModes(true);
    // Eight calls give six resets. The second of two "My Presets" calls in a row changes nothing,
    // and "Liked Sounds" at the start has no such sort to undo. The rest alternate: 1 on starting
    // the mode, 0 on leaving it, whether through another mode or through either kind of clear.
    EXPECT_EQ(view.sortResets, (std::vector<int>{1, 0, 1, 0, 1, 0}));
    // Six calls that show a mode, including the repeated one, plus one of the two clears.
    EXPECT_EQ(view.scrolledToTop, 7) << "each mode and the clear that keeps the filters scroll to the first row";
    mBrowser.DetachBrowserComponent(&view);
}

TEST_F(HardwareBrowsing, TheEncoderClicksTheButtonsOfWhatItEntersAndOpensTheExplorePage)
{
    FakeExploreView view(kAllExploreButtons);
    mBrowser.setBrowserComponent(&view);
    ASSERT_GE(RootChild("Types").mChildren.size(), 2u);

    // The first turn enters "Types" from the top: the pages open, its button is clicked and the
    // first type's button (the same one) shows the encoder's place.
    mBrowser.StepPreset(1);
    EXPECT_EQ(view.pagesOpened, 1);
    // One click although two nodes are involved: the list and its first type share this button,
    // and it is already on when the type's turn comes.
    EXPECT_EQ(view["Types Filter Button"].clicks, 1);
    EXPECT_TRUE(view["Types Filter Button"].highlighted);
    // Turning on and entering a type clicks no button already on.
    mBrowser.StepPreset(1);
    mBrowser.EnterSelectedNode();
    EXPECT_EQ(view["Types Filter Button"].clicks, 1);
    EXPECT_EQ(mBrowser.GetTypes().GetSelection(), std::set<std::string>{mBrowser.GetTypes().GetValues()[1]});

    // While every sound is listed the pages stay as they are.
    view["All Sounds Button"].on = true;
    mBrowser.GoBack();
    EXPECT_EQ(view.pagesOpened, 1);
    // A hidden "All Sounds" button does not count as on.
    view["All Sounds Button"].showing = false;
    mBrowser.GoBack();
    EXPECT_EQ(view.pagesOpened, 2);
}

// The library's modes: through their buttons when the view has them (the buttons' own
// connections choose the mode), else directly.
TEST_F(HardwareBrowsing, TheLibrarysModesGoThroughTheirButtonsWhenTheViewHasThem)
{
    for (const bool withButtons : {true, false}) {
        // The second round keeps only the types button, so the tree finds no button for "Recently
        // Played" and has to choose the mode itself.
        FakeExploreView view = withButtons ? FakeExploreView(kAllExploreButtons) : FakeExploreView({"Types Filter Button"});
        mBrowser.setBrowserComponent(&view);
        mBrowser.GoBack();
        // Walks from list to list until it reaches the library. The limit of 8 steps and the null
        // check end the loop when the library is never reached, and the assertions below then
        // report it.
        for (int step = 0; step < 8 && mBrowser.GetCurrentNode() != nullptr
                           && mBrowser.GetCurrentNode()->mKind != ExploreNode::kLibrary;
             ++step)
            mBrowser.HardwareNext(false);
        ASSERT_NE(mBrowser.GetCurrentNode(), nullptr);
        ASSERT_EQ(mBrowser.GetCurrentNode()->mKind, ExploreNode::kLibrary) << withButtons;
        ASSERT_EQ(mBrowser.GetCurrentNode()->mSelectedChild, 0) << "at \"Recently Played\"";
        if (withButtons) {
            EXPECT_TRUE(view["Recently Played Sounds Button"].highlighted);
        }
        mBrowser.EnterSelectedNode();
        if (withButtons) {
            EXPECT_EQ(view["Recently Played Sounds Button"].clicks, 1);
            // The fake button only toggles and is connected to nothing, so the request stays
            // unchanged. If the tree set the mode in addition to clicking, this check would fail.
            EXPECT_FALSE(mBrowser.GetFilterRequest().mRecentsOnly) << "the button's connection chooses the mode";
        } else {
            EXPECT_TRUE(mBrowser.GetFilterRequest().mRecentsOnly) << "without a button the tree chooses it";
        }
        mBrowser.LeaveHardwareBrowsing();
        // The view lives for one round of the loop while the browser lives on, so it must be
        // detached before it is destroyed.
        mBrowser.DetachBrowserComponent(&view);
        mBrowser.GoBack(); // clears the list modes
        mBrowser.LeaveHardwareBrowsing();
    }
}

// Checks the layout of the display: a heading of 14 bytes between angle brackets, a line break,
// then a name line of 16 bytes.
TEST(PresetDisplayInfo, TwoCentredLinesOfSixteen)
{
    struct Case
    {
        const char* name;
        PresetDisplayInfo info;
        const char* text;
    };
    // In each entry the name comes before the heading, although the heading is shown first. An odd
    // space goes to the right: "Pad" leaves 13 of 16, so 6 go before it and 7 after. The '*' of a
    // current preset takes one column, leaving 15 for the name. In the last entry the heading has
    // 13 letters and a two-byte character, 15 bytes in all; a cut at 14 would halve that
    // character, so it is dropped whole and a space fills the gap.
    const Case cases[] = {
        {"a heading of 13 bytes", {"Pad", "ABCDEFGHIJKLM", false}, "<ABCDEFGHIJKLM >\n      Pad       "},
        {"an empty heading", {"Pad", "", false}, "<              >\n      Pad       "},
        {"current, 16 bytes: the last one goes", {"ABCDEFGHIJKLMNOP", "Types", true}, "<    Types     >\n*ABCDEFGHIJKLMNO"},
        {"a long heading is cut", {"x", "ABCDEFGHIJKLMNOPQR", false}, "<ABCDEFGHIJKLMN>\n       x        "},
        {"a cut never splits a character", {"x", "ABCDEFGHIJKLM\xC3\xA9", false}, "<ABCDEFGHIJKLM >\n       x        "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.info.GetHardwareDisplayText(), c.text) << c.name;
}

} // namespace
