// What the result list and its header tell the browser controller: the sort order with its
// secondary order, the third column's type, favourite marks, row clicks and the search text,
// and what of it reaches the preset manager (usage, preferences, the current favourite); a
// filter value chosen is counted there too.

#include "jucekestovalib/PresetBrowser/PresetRootGenerator.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"
#include "jucekestovalib/src/PresetBrowser/PresetLoader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using namespace Kestova::JuceKestovaLib;
namespace fs = std::filesystem;

// Every load reports success, so a clicked row can become the current preset without an instrument
// behind it; the undo, modified and change calls are swallowed.
struct ListenersLoadTarget : IPresetLoadTarget
{
    void BeginPresetUndoStep(std::int32_t) override {}
    void CancelPresetUndoStep() override {}
    bool Load(const PresetData&, std::int32_t) override { return true; }
    void SetModified(bool) override {}
    void NotifyCurrentPresetChanged() override {}
};

// Turns the controller's protected hooks into plain records the tests can read. The overrides do
// not call the base class, so what a hook receives ends here.
class ListeningBrowser : public PresetBrowserController
{
public:
    using PresetBrowserController::PresetBrowserController;
    // Keeps each report in call order as "section: property". The tests compare the whole vector,
    // so an extra, missing or reordered report fails them.
    std::vector<std::string> usage;
    // Holds the last value per name; a preference written twice looks the same as one written
    // once.
    std::map<std::string, float> preferences;
    // Gets one entry per call, so its size also counts the notifications.
    std::vector<bool> favourites;

protected:
    void OnUsage(const std::string& section, const std::string& property) override
    {
        usage.push_back(section + ": " + property);
    }
    void OnControllerValue(const std::string& name, float value) override { preferences[name] = value; }
    void OnCurrentPresetFavorite(bool favorite) override { favourites.push_back(favorite); }
};

class ResultListListeners : public testing::Test
{
protected:
    void SetUp() override
    {
        // The browser member is already constructed when SetUp runs, but the presets are generated
        // only here, so this must come before InitFilters.
        PresetRootTest::GenerateRoot(mRoot, 24);
        mBrowser.InitFilters(false);
        mBrowser.SetPresetLoader(&mLoader);
    }
    // Primary and secondary kind as one pair, so that a single comparison checks both.
    std::pair<std::int32_t, std::int32_t> Order() const
    {
        return {mBrowser.GetFilterRequest().mSortKind, mBrowser.GetFilterRequest().mSecondSortKind};
    }

    // The declaration order matters: mRoot is taken from mFolder, mBrowser builds its database
    // path from mRoot, and mLoader needs mTarget. The folder, being first, is also destroyed last,
    // after the browser whose database path lies in it.
    ZephTest::ScratchFolder mFolder;
    fs::path mRoot = mFolder.Path();
    ListeningBrowser mBrowser{(mRoot / "db.db3").string(), {"Zeph V", "Poly Synth V"}, kInstrumentZeph, ""};
    ListenersLoadTarget mTarget;
    PresetLoader mLoader{mTarget};
};

TEST_F(ResultListListeners, AClickedColumnBecomesThePrimaryOrderAndTheNameOrderMovesBehindIt)
{
    // A fresh browser sorts by name (1), then by sound designer (3); the first step below builds
    // on this.
    ASSERT_EQ(Order(), std::make_pair(1, 3));
    struct Step
    {
        const char* name;
        std::int32_t column, type;
        bool ascending;
        std::pair<std::int32_t, std::int32_t> order;
        bool descending;
    };
    // Expected kinds: column 0 gives 1 and column 1 gives 2, while column 2 depends on its type: 0
    // gives 3, 1 gives 5, 2 gives 4. Name moves behind when it loses first place, and the old
    // primary moves behind when name takes it: {2, 1} becomes {5, 1} for bank, dropping subtype,
    // and then {1, 5} for name.
    const Step steps[] = {
        {"subtype after name: name goes behind", 1, 0, true, {2, 1}, false},
        {"bank after subtype: the secondary stays", 2, 1, false, {5, 1}, true},
        {"name after bank: bank goes behind", 0, 0, true, {1, 5}, false},
        {"name again: nothing moves", 0, 0, false, {1, 5}, true},
        {"instrument column", 2, 2, true, {4, 1}, false},
    };
    // The steps share one browser, each starting from the order the previous one left, so they
    // cannot be reordered or run singly.
    for (const Step& step : steps) {
        mBrowser.OnSortChanged(step.column, step.type, step.ascending);
        EXPECT_EQ(Order(), step.order) << step.name;
        EXPECT_EQ(mBrowser.GetFilterRequest().mSortDescending, step.descending) << step.name;
    }
    // The list follows the order: banks descending.
    mBrowser.OnSortChanged(2, 1, false);
    const auto& rows = mBrowser.GetModel().mResults;
    // With at least three rows the loop below compares two or more neighbouring pairs.
    ASSERT_GT(rows.size(), 2u);
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_GE(rows[i - 1].mIdentity.mPackName, rows[i].mIdentity.mPackName) << i;
}

TEST_F(ResultListListeners, TheThirdColumnsTypeChangesTheOrderThatUsesItAndIsRemembered)
{
    mBrowser.OnSortChanged(2, 0, true); // sound designer first, name behind
    ASSERT_EQ(Order(), std::make_pair(3, 1));
    // Column 1 is neither the source of the current order nor a typed column, so both the order
    // and the preferences must stay untouched.
    mBrowser.OnColumnTypeChanged(1, 1, true);
    EXPECT_EQ(Order(), std::make_pair(3, 1)) << "only the third column has types";
    EXPECT_TRUE(mBrowser.preferences.empty());
    // The column is the primary order here, so its kind goes from 3 to 5 while the name stays
    // behind it.
    mBrowser.OnColumnTypeChanged(2, 1, true);
    EXPECT_EQ(Order(), std::make_pair(5, 1));
    EXPECT_EQ(mBrowser.preferences.at("Pref_presetbrowserresultlist_column2_type"), 1.0f);
    // Gives {1, 5}; the type change that follows must then turn the 5 in second place into 4 and
    // leave the name in front.
    mBrowser.OnSortChanged(0, 0, true); // bank behind the name
    mBrowser.OnColumnTypeChanged(2, 2, true);
    EXPECT_EQ(Order(), std::make_pair(1, 4)) << "the secondary order follows the column";

    mBrowser.OnFeaturedOrderChanged(true, true);
    EXPECT_TRUE(mBrowser.GetFilterRequest().mFeaturedOrder);
    mBrowser.OnFavoritesFirstChanged(true, true);
    EXPECT_EQ(mBrowser.preferences.at("Pref_presetbrowserresultlist_featured"), 1.0f);
    EXPECT_EQ(mBrowser.preferences.at("Pref_presetbrowserresultlist_favorites"), 1.0f);
}

TEST_F(ResultListListeners, AFavouriteMarkIsWrittenAndTheCurrentPresetHearsOfIt)
{
    const auto& rows = mBrowser.GetModel().mResults;
    ASSERT_GT(rows.size(), 3u);
    // -1 and rows.size() are the nearest indexes outside the valid range; both are refused.
    EXPECT_FALSE(mBrowser.OnFavoriteClicked(-1, true));
    EXPECT_FALSE(mBrowser.OnFavoriteClicked(static_cast<std::int32_t>(rows.size()), true));
    mBrowser.OnRowClicked(2);
    ASSERT_EQ(mBrowser.GetModel().mSelectedRow, 2);
    // Copied now, because ShowLikedSounds replaces the result list later on.
    const std::string name = mBrowser.GetModel().mCurrentPreset.mName;
    ASSERT_TRUE(mBrowser.OnFavoriteClicked(2, true));
    EXPECT_EQ(mBrowser.favourites, std::vector<bool>{true}) << "the selected row is the current preset";
    ASSERT_TRUE(mBrowser.OnFavoriteClicked(3, true));
    EXPECT_EQ(mBrowser.favourites.size(), 1u) << "another row is not the current preset";
    const std::string clicked = "Preset: [Clicked] " + mBrowser.GetModel().mCurrentPreset.GetDisplayName();
    // Reads the marks back through a new query: exactly the two rows marked above must return, not
    // just a changed flag in the old list.
    mBrowser.ShowLikedSounds();
    std::vector<std::string> liked;
    for (const auto& row : mBrowser.GetModel().mResults)
        liked.push_back(row.mIdentity.mName);
    EXPECT_EQ(liked.size(), 2u);
    EXPECT_NE(std::find(liked.begin(), liked.end(), name), liked.end()) << "the mark is stored";

    mBrowser.SetSearchText("pad");
    // One row click gives two reports, a general one and one with the display name; the favourite
    // marks and the liked list add none.
    EXPECT_EQ(mBrowser.usage, (std::vector<std::string>{"Preset: Clicked", clicked, "Filter Search: pad"}));
}

TEST_F(ResultListListeners, AChosenFilterValueIsCountedUnderItsListsNameAndADeselectionIsNot)
{
    PacksController& banks = mBrowser.GetPacks();
    // Held as a copy, so the indexes keep naming the same banks while the toggles change the
    // selection.
    const TextList values = banks.GetValues();
    ASSERT_GE(values.size(), 2u);
    banks.ToggleItem(values[0], false, false);
    banks.ToggleItem(values[1], false, false); // replaces the first in a single-choice list
    banks.ToggleItem(values[1], false, true);  // deselects: not a use
    FilterTypesController& types = mBrowser.GetTypes();
    ASSERT_FALSE(types.GetValues().empty());
    // The last argument alone does not make a deselection: the bank above was already selected and
    // went out, while this type was not and is chosen, so it counts.
    types.ToggleItem(types.GetValues()[0], false, true);
    EXPECT_EQ(mBrowser.usage, (std::vector<std::string>{"Filter Banks: " + values[0], "Filter Banks: " + values[1],
                                                        "Filter Types: " + types.GetValues()[0]}));
}

} // namespace
