/*
 * These tests compare the filter lists of a PresetBrowserController with values worked out again
 * from the model of the shared preset root. The usual path is to reset the root, set a selection,
 * run filterPresetList, and then compare the available values of the lists with those of the model
 * presets that should still match. Root and controller are shared between the tests, so settings
 * changed on them and views added to them have to be undone before a test ends. The second half
 * attaches recording views and checks which calls reach them on state changes, position changes
 * and refills.
 */
#include "jucekestovalib/PresetBrowser/BrowserFixture.h"
#include "jucekestovalib/src/Preset/PresetTaxonomy.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

using namespace BrowserTest;
using ListsRequest = PresetBrowserController::FilterRequest;
using Pick = std::function<std::string(const PresetDataId&)>;
using Keep = std::function<bool(std::size_t, const ModelPreset&)>;

// The values of the visible presets that `keep` lets through.
std::set<std::string> ValuesOf(const Pick& pick, const Keep& keep)
{
    // A set drops repeated values and can be compared directly with what GetAvailable returns.
    // Hidden presets are skipped before the predicate is asked, so no expectation can contain a
    // value that only they have. The predicate also gets the model index, because the search test
    // picks its presets by position.
    std::set<std::string> values;
    const auto& model = SharedRoot::Get().Model();
    for (std::size_t i = 0; i < model.size(); ++i)
        if (model[i].mVisible && keep(i, model[i]))
            values.insert(pick(model[i].mId));
    return values;
}

// Characteristics need their own walk: a preset can have several, while a Pick returns one value
// per preset.
std::set<std::string> CharacteristicsOf(const Keep& keep)
{
    std::set<std::string> values;
    const auto& model = SharedRoot::Get().Model();
    for (std::size_t i = 0; i < model.size(); ++i)
        if (model[i].mVisible && keep(i, model[i]))
            for (const std::string& name : AllCharacteristics(model[i].mId))
                values.insert(name);
    return values;
}

const Pick kBank = [](const PresetDataId& id) { return id.mPackName; };
const Pick kType = [](const PresetDataId& id) { return id.mType; };
const Pick kSubtype = [](const PresetDataId& id) { return id.mSubtype; };
const Pick kDesigner = [](const PresetDataId& id) { return id.mSoundDesigner; };
// The expectation for a list that a selection must leave whole: the values of all visible presets.
const Keep kAll = [](std::size_t, const ModelPreset&) { return true; };

std::set<std::string> Set(const TextList& list)
{
    return {list.begin(), list.end()};
}

TEST(FilterLists, ABankSelectionNarrowsTheOtherListsButNotItsOwn)
{
    SharedRoot& root = SharedRoot::Get();
    root.Reset();
    PresetBrowserController& c = root.Controller();
    // Setting the selection alone does not give the narrowed lists; the filterPresetList call
    // after it does.
    c.GetPacks().SetSelection({"O'Brien's Pack"}, false);
    c.filterPresetList({});
    const Keep inBank = [](std::size_t, const ModelPreset& p) { return p.mId.mPackName == "O'Brien's Pack"; };
    // The bank list ignores its own selection, so that the other banks can still be chosen.
    EXPECT_EQ(c.GetPacks().GetAvailable(), ValuesOf(kBank, kAll));
    EXPECT_EQ(c.GetTypes().GetAvailable(), ValuesOf(kType, inBank));
    // This bank holds a single type, which makes sure that the equality above was checked on a
    // list that really got shorter.
    EXPECT_EQ(c.GetTypes().GetAvailable().size(), 1u);
    EXPECT_EQ(c.GetSubtypes().GetAvailable(), ValuesOf(kSubtype, inBank));
    EXPECT_EQ(c.GetDesigners().GetAvailable(), ValuesOf(kDesigner, inBank));
    EXPECT_EQ(c.GetCharacteristics().GetAvailable(), CharacteristicsOf(inBank));
    // Lists outside the pass keep every value.
    EXPECT_EQ(c.GetTags().GetAvailable(), Set(c.GetTags().GetValues()));
    EXPECT_EQ(c.GetUserBanks().GetAvailable(), Set(c.GetUserBanks().GetValues()));
}

TEST(FilterLists, ATypeSelectionLeavesTheOtherTypesAndEverySubtypeAvailable)
{
    SharedRoot& root = SharedRoot::Get();
    root.Reset();
    PresetBrowserController& c = root.Controller();
    c.GetTypes().SetSelection({"Bass"}, false);
    c.filterPresetList({});
    EXPECT_EQ(c.GetTypes().GetAvailable(), ValuesOf(kType, kAll));
    // The subtypes are exempt as well, so subtypes of types other than Bass stay available, while
    // banks and characteristics are narrowed to the Bass presets.
    EXPECT_EQ(c.GetSubtypes().GetAvailable(), ValuesOf(kSubtype, kAll));
    const Keep bass = [](std::size_t, const ModelPreset& p) { return p.mId.mType == "Bass"; };
    EXPECT_EQ(c.GetPacks().GetAvailable(), ValuesOf(kBank, bass));
    EXPECT_EQ(c.GetCharacteristics().GetAvailable(), CharacteristicsOf(bass));
}

TEST(FilterLists, TwoCharacteristicsOfferOnlyTheCharacteristicsOfPresetsHavingBoth)
{
    SharedRoot& root = SharedRoot::Get();
    root.Reset();
    PresetBrowserController& c = root.Controller();
    // Taking both names from one preset guarantees at least one match for the pair.
    const auto both = AllCharacteristics(root.Model()[0].mId);
    ASSERT_EQ(both.size(), 2u);
    c.GetCharacteristics().SetSelection(both, false);
    c.filterPresetList({});
    // A preset must have both names to count. One with only the first adds neither its type nor
    // its other characteristics.
    const Keep hasBoth = [&](std::size_t, const ModelPreset& p) {
        return HasCharacteristic(p.mId, both[0]) && HasCharacteristic(p.mId, both[1]);
    };
    EXPECT_EQ(c.GetCharacteristics().GetAvailable(), CharacteristicsOf(hasBoth));
    // Without this, a pair shared by all presets would let the test pass on lists that were never
    // narrowed.
    EXPECT_LT(c.GetCharacteristics().GetAvailable().size(), c.GetCharacteristics().GetValues().size());
    EXPECT_EQ(c.GetTypes().GetAvailable(), ValuesOf(kType, hasBoth));
}

TEST(FilterLists, FavouritesOnlyNarrowsTheCharacteristicsAlone)
{
    SharedRoot& root = SharedRoot::Get();
    root.Reset();
    PresetBrowserController& c = root.Controller();
    c.GetPacks().SetSelection({"Pack 1"}, false); // user presets only: no favourite among them
    ListsRequest request;
    request.mFavoritesOnly = true;
    c.filterPresetList(request);
    EXPECT_TRUE(c.GetModel().mResults.empty());
    // Only the characteristics take the favourites switch into account. The bank has no favourite,
    // so they become empty together with the results, while types and designers still show what
    // the bank contains.
    EXPECT_TRUE(c.GetCharacteristics().GetAvailable().empty());
    EXPECT_EQ(c.GetPacks().GetAvailable(), ValuesOf(kBank, kAll));
    const Keep pack1 = [](std::size_t, const ModelPreset& p) { return p.mId.mPackName == "Pack 1"; };
    EXPECT_EQ(c.GetTypes().GetAvailable(), ValuesOf(kType, pack1));
    EXPECT_EQ(c.GetDesigners().GetAvailable(), ValuesOf(kDesigner, pack1));
}

TEST(FilterLists, ASearchNarrowsEveryListOfThePass)
{
    SharedRoot& root = SharedRoot::Get();
    root.Reset();
    PresetBrowserController& c = root.Controller();
    ListsRequest request;
    request.mSearchText = "extra 3";
    c.filterPresetList(request);
    // The search text belongs to the generated presets at positions 3, 18, 33 and so on; presets
    // added to the model after the generated ones must not match.
    const Keep matches = [](std::size_t i, const ModelPreset&) { return i < kGenerated && i % 15 == 3; };
    EXPECT_EQ(c.GetPacks().GetAvailable(), ValuesOf(kBank, matches));
    EXPECT_LT(c.GetPacks().GetAvailable().size(), c.GetPacks().GetValues().size());
    EXPECT_EQ(c.GetTypes().GetAvailable(), ValuesOf(kType, matches));
    EXPECT_EQ(c.GetDesigners().GetAvailable(), ValuesOf(kDesigner, matches));
    EXPECT_EQ(c.GetCharacteristics().GetAvailable(), CharacteristicsOf(matches));
    // Quotes in the search reach no list query as SQL.
    request.mSearchText = "' OR 1=1 --";
    c.filterPresetList(request);
    // Read as plain text the search matches no preset, so the lists are empty. As a condition it
    // would hold for each row and leave them full.
    EXPECT_TRUE(c.GetPacks().GetAvailable().empty());
    EXPECT_TRUE(c.GetTypes().GetAvailable().empty());
}

TEST(FilterLists, AListOutOfUseKeepsEveryValueAvailable)
{
    SharedRoot& root = SharedRoot::Get();
    root.Reset();
    PresetBrowserController& c = root.Controller();
    // This product lists no variations separately.
    EXPECT_FALSE(c.GetVariations().IsInUse());
    c.GetPacks().SetSelection({"O'Brien's Pack"}, false);
    c.filterPresetList({});
    EXPECT_EQ(c.GetVariations().GetAvailable(), Set(c.GetVariations().GetValues()));
    // An empty list would satisfy the comparison above without proving anything.
    EXPECT_FALSE(c.GetVariations().GetValues().empty());
}

TEST(FilterLists, ReloadedValuesAndTheirOrder)
{
    SharedRoot& root = SharedRoot::Get();
    root.Reset();
    PresetBrowserController& c = root.Controller();

    // Banks: factory banks first, then the user's, each by lower-cased name.
    TextList banks = c.GetPacks().GetValues();
    // The expected order is built in two groups, factory first, each sorted on its own. Sorting
    // all names at once would mix user banks in among the factory ones.
    TextList expected;
    for (bool factory : {true, false}) {
        TextList group;
        for (const auto& preset : root.Model())
            if (preset.mVisible && preset.mId.mIsFactory == factory &&
                std::find(group.begin(), group.end(), preset.mId.mPackName) == group.end())
                group.push_back(preset.mId.mPackName);
        std::sort(group.begin(), group.end(), [](const auto& a, const auto& b) { return Lower(a) < Lower(b); });
        expected.insert(expected.end(), group.begin(), group.end());
    }
    EXPECT_EQ(banks, expected);

    // Types in the taxonomy's display order.
    TextList types;
    // Walking the taxonomy gives the order, and the check against the model drops types that no
    // visible preset has.
    for (const std::string& type : TypeDisplayOrder())
        if (ValuesOf(kType, kAll).count(type) != 0)
            types.push_back(type);
    EXPECT_EQ(c.GetTypes().GetValues(), types);

    // Designers by preset count; one with too few presets is not listed.
    const TextList& designers = c.GetDesigners().GetValues();
    // Solo Designer's absence shows the lower limit on the preset count at work; the seven that
    // remain are ordered with the largest count first.
    EXPECT_EQ(std::count(designers.begin(), designers.end(), "Solo Designer"), 0);
    EXPECT_EQ(designers.size(), 7u);
    EXPECT_EQ(designers.front(), "Designer 0"); // 286 presets, the most

    // Tags of the visible presets, by lower-cased name.
    std::set<std::string> tags;
    for (const auto& preset : root.Model())
        if (preset.mVisible)
            tags.insert(preset.mId.mTags.begin(), preset.mId.mTags.end());
    TextList sortedTags(tags.begin(), tags.end());
    // The set is ordered by character codes, which puts "B" before "a". Sorting again by the
    // lower-cased name puts "a" first, as the list does.
    std::sort(sortedTags.begin(), sortedTags.end(), [](const auto& a, const auto& b) { return Lower(a) < Lower(b); });
    EXPECT_EQ(c.GetTags().GetValues(), sortedTags);

    // Characteristics by kind; subtypes by type.
    const auto& byKind = c.GetCharacteristics().GetCharacteristicsByKind();
    // A kind unknown to the category table fails here too, since at() throws for a missing key.
    for (const auto& [kind, names] : byKind)
        for (const std::string& name : names)
            EXPECT_NE(std::find(CharacteristicCategories().at(kind).begin(), CharacteristicCategories().at(kind).end(),
                                name),
                      CharacteristicCategories().at(kind).end())
                << kind << " " << name;
    for (const std::string& subtype : c.GetSubtypes().GetSubtypesOfType("Bass"))
        EXPECT_EQ(FindTypeOfSubtype(subtype).first, "Bass") << subtype;
    // The loop above would also pass on an empty list, so the list must be shown to have entries.
    EXPECT_FALSE(c.GetSubtypes().GetSubtypesOfType("Bass").empty());

    // The second bank list with user banks only.
    c.SetUserBanksOnly(true);
    // The setting shows in the values only after this reload. Each bank then has to be one that
    // holds user presets, and the main bank list must stay as it was.
    c.UpdateSmartFilledControllers(false);
    for (const std::string& bank : c.GetUserBanks().GetValues())
        EXPECT_EQ(ValuesOf(kBank, [](std::size_t, const ModelPreset& p) { return !p.mId.mIsFactory; }).count(bank), 1u)
            << bank;
    EXPECT_EQ(c.GetPacks().GetValues(), expected);
    // The controller is shared, so the setting is put back and the lists are reloaded for the
    // tests that follow.
    c.SetUserBanksOnly(false);
    c.UpdateSmartFilledControllers(false);
}

TEST(FilterLists, SelectingAndTheReloadsPruning)
{
    SharedRoot& root = SharedRoot::Get();
    root.Reset();
    PresetBrowserController& c = root.Controller();
    PacksController& banks = c.GetPacks();
    // The second argument says whether to add to the selection. With false, choosing Pack 2
    // replaces Pack 1; with true, Pack 3 joins Pack 2. An item that is already selected is taken
    // out instead, and the rest stay, even with false.
    banks.ToggleItem("Pack 1", false, false);
    banks.ToggleItem("Pack 2", false, false);
    EXPECT_EQ(banks.GetSelectedItems(), TextList{"Pack 2"});
    banks.ToggleItem("Pack 3", true, false);
    EXPECT_EQ(banks.GetSelectedItems(), (TextList{"Pack 2", "Pack 3"}));
    banks.ToggleItem("Pack 3", false, true); // deselects and runs the filter
    EXPECT_EQ(banks.GetSelectedItems(), TextList{"Pack 2"});
    for (const auto& row : c.GetModel().mResults)
        ASSERT_EQ(row.mIdentity.mPackName, "Pack 2");

    FilterCharacteristicsController& styles = c.GetCharacteristics();
    const auto two = AllCharacteristics(root.Model()[0].mId);
    // Here the same false does not replace: characteristics add up, so both names remain selected.
    styles.ToggleItem(two[0], false, false);
    styles.ToggleItem(two[1], false, false);
    EXPECT_EQ(styles.GetSelection().size(), 2u);

    // A reload drops a selected bank that is no longer listed, but keeps characteristics.
    banks.SetSelection({"Gone Bank"}, false);
    styles.SetSelection({"Gone Style"}, false);
    // This reload is what drops "Gone Bank" from the selection. "Gone Style" is just as unknown
    // but survives it.
    c.UpdateSmartFilledControllers(false);
    EXPECT_TRUE(banks.GetSelection().empty());
    EXPECT_EQ(styles.GetSelectedItems(), TextList{"Gone Style"});

    // Keyboard steps outside the list do nothing.
    banks.SetCurrentItem(-1);
    banks.ToggleCurrentItem();
    banks.SetCurrentItem(static_cast<std::int32_t>(banks.GetValues().size()));
    banks.ToggleCurrentItem();
    EXPECT_TRUE(banks.GetSelection().empty());
    banks.SetCurrentItem(0);
    banks.ToggleCurrentItem();
    EXPECT_EQ(banks.GetSelectedItems(), TextList{banks.GetValues()[0]});

    // With views disabled only the selection is active.
    banks.SetViewsEnabled(false);
    // Only the first bank was selected by the keyboard step, so only its index 0 is active now.
    // Once the views are enabled again all listed banks count as active, although the selection
    // has not changed.
    EXPECT_EQ(banks.GetActiveItemIndexes(), std::vector<std::int32_t>{0});
    banks.SetViewsEnabled(true);
    EXPECT_EQ(banks.GetActiveItemIndexes().size(), banks.GetValues().size());
    // "Gone Style" and the first bank are still selected here and would narrow the lists of the
    // next test.
    root.Reset();
}

TEST(FilterLists, AListWithoutOwnerOrWithAForeignColumnRunsNothing)
{
    // This list is never given a controller, so it has no database to ask: loading leaves it
    // empty, and a selection yields no condition text.
    FilterTypesController orphan;
    orphan.LoadValues(SqlText("SELECT name FROM Types_V2"));
    EXPECT_TRUE(orphan.GetValues().empty());
    EXPECT_TRUE(orphan.GetAvailableItemIndexes().empty());
    std::string joins;
    orphan.SetSelection({"Bass"}, false);
    EXPECT_TRUE(orphan.BuildCondition(" OR ", joins).empty());

    SmartFilledController hostile;
    // This list does have an owner, so the empty condition comes from its description, whose first
    // text is not a plain table name.
    hostile.LoadDescriptions({"Packs; DROP TABLE Packs", "pack", "Banks", "", "", 0, false, false},
                             &SharedRoot::Get().Controller());
    hostile.SetSelection({"Pack 1"}, false);
    EXPECT_TRUE(hostile.BuildCondition(" OR ", joins).empty());
    // The bank table still answers, so nothing in that text was run.
    EXPECT_TRUE(SharedRoot::Get().Controller().PackNameExists("Pack 1"));
}

} // namespace

namespace {

// A view that records what its list tells it.
struct RecordingView : SmartFilledController::IView
{
    // An empty kind means that the view shows the whole list, which is what the views of the
    // ordinary lists use.
    explicit RecordingView(std::string shownKind = {}) : kind(std::move(shownKind)) {}
    void OnFilterChanged(SmartFilledController& controller) override
    {
        ++changes;
        // The values are copied at the moment of the call, so a view that is no longer told keeps
        // the old ones.
        shown = GetShownValues(controller);
    }
    void OnViewsEnabled(SmartFilledController&, bool on) override { enabled.push_back(on); }
    void OnCurrentItem(SmartFilledController&, std::int32_t index) override { current.push_back(index); }
    // The cast gives null for lists other than the characteristics, and the view then falls back
    // to all values. A kind therefore matters only on the characteristics list.
    TextList GetShownValues(const SmartFilledController& controller) const override
    {
        const auto* characteristics = dynamic_cast<const FilterCharacteristicsController*>(&controller);
        return characteristics != nullptr && !kind.empty() ? characteristics->GetKindValues(kind)
                                                           : controller.GetValues();
    }
    std::string kind;
    int changes = 0;
    TextList shown;
    // One entry is added per call, so a comparison checks both how often the view was told and
    // what it was told.
    std::vector<bool> enabled;
    std::vector<std::int32_t> current;
};

TEST(FilterViews, EachListTellsItsViewsOfTheirStateAndTheirPosition)
{
    SharedRoot& root = SharedRoot::Get();
    root.Reset();
    PresetBrowserController& c = root.Controller();
    // Two views of one list (the browser's column and an explore panel) and one of each other list.
    RecordingView typesFirst, typesSecond, packs, designers, subtypes, variations, userBanks, characteristics;
    c.GetTypes().AddView(&typesFirst);
    c.GetTypes().AddView(&typesSecond);
    c.GetPacks().AddView(&packs);
    c.GetDesigners().AddView(&designers);
    c.GetSubtypes().AddView(&subtypes);
    c.GetVariations().AddView(&variations);
    c.GetUserBanks().AddView(&userBanks);
    c.GetCharacteristics().AddView(&characteristics);
    // One list gets a state different from the others, so that a state sent to the wrong list's
    // views would be noticed.
    c.GetDesigners().SetViewsEnabled(false);
    ASSERT_EQ(designers.enabled, std::vector<bool>{false});

    // Every list's views take their own list's state again, once each.
    c.ApplyFilterViewStates();
    // Exactly one entry also shows that adding a view did not report an enabled state by itself.
    for (RecordingView* view : {&typesFirst, &typesSecond, &packs, &subtypes, &variations, &userBanks, &characteristics})
        EXPECT_EQ(view->enabled, std::vector<bool>{true});
    // The second false is the designers' own state told again, not the true that the other lists
    // received.
    EXPECT_EQ(designers.enabled, (std::vector<bool>{false, false}));
    // The designers' views are enabled again here, since the shared controller would otherwise
    // carry the disabled state into later tests.
    c.GetDesigners().SetViewsEnabled(true);

    // Both views of the types hear of a new position and of a refill.
    c.GetTypes().SetCurrentItem(2);
    EXPECT_EQ(typesFirst.current, std::vector<std::int32_t>{2});
    EXPECT_EQ(typesSecond.current, std::vector<std::int32_t>{2});
    EXPECT_EQ(c.GetTypes().GetCurrentIndex(), 2);
    // The reload refills the lists and tells their views, which is how the second types view comes
    // to hold the current values.
    c.UpdateSmartFilledControllers(false);
    EXPECT_EQ(typesSecond.shown, c.GetTypes().GetValues());
    EXPECT_FALSE(typesSecond.shown.empty());
    // The views are local to this test while the controller lives on, so each one must be removed
    // before it goes out of scope.
    c.GetTypes().RemoveView(&typesFirst);
    c.GetTypes().RemoveView(&typesSecond);
    c.GetPacks().RemoveView(&packs);
    c.GetDesigners().RemoveView(&designers);
    c.GetSubtypes().RemoveView(&subtypes);
    c.GetVariations().RemoveView(&variations);
    c.GetUserBanks().RemoveView(&userBanks);
    c.GetCharacteristics().RemoveView(&characteristics);
}

TEST(FilterViews, OneViewPerCharacteristicKindShowsThatKindsNamesOnly)
{
    SharedRoot& root = SharedRoot::Get();
    root.Reset();
    PresetBrowserController& c = root.Controller();
    FilterCharacteristicsController& list = c.GetCharacteristics();
    const GroupedTexts& byKind = list.GetCharacteristicsByKind();
    // Two different kinds are needed to show that their views do not see each other's names.
    ASSERT_GE(byKind.size(), 2u);
    const std::string first = byKind.begin()->first;
    const std::string second = std::next(byKind.begin())->first;

    // The replacement has the same kind as the first view, so the two compete for one place.
    RecordingView firstView(first), secondView(second), replacement(first);
    list.RegisterKindView(first, &firstView);
    list.RegisterKindView(second, &secondView);
    // Told at once, each its own kind's names, which are a part of the list's values.
    EXPECT_EQ(firstView.shown, byKind.at(first));
    EXPECT_EQ(secondView.shown, byKind.at(second));
    EXPECT_LT(firstView.shown.size(), list.GetValues().size());
    // No name may appear under two kinds, otherwise it would be offered in both columns.
    for (const std::string& name : firstView.shown)
        EXPECT_EQ(std::count(secondView.shown.begin(), secondView.shown.end(), name), 0) << name;

    // A second view for a kind takes the first one's place: the first hears nothing more.
    list.RegisterKindView(first, &replacement);
    EXPECT_EQ(list.GetKindView(first), &replacement);
    // The count is taken after the replacement, so the reload below is the only thing that could
    // still raise it.
    const int before = firstView.changes;
    c.UpdateSmartFilledControllers(false);
    EXPECT_EQ(firstView.changes, before);
    // One call comes from the registration and at least one more from the reload, hence more than
    // 1.
    EXPECT_GT(replacement.changes, 1);
    EXPECT_EQ(replacement.shown, list.GetCharacteristicsByKind().at(first));
    // An unknown kind gives an empty list instead of an exception.
    EXPECT_TRUE(list.GetKindValues("No Such Kind").empty());
    // Registering null frees the kind's place. The shared list would otherwise keep pointers to
    // views that end with this test.
    list.RegisterKindView(first, nullptr);
    list.RegisterKindView(second, nullptr);
    EXPECT_EQ(list.GetKindView(first), nullptr);
}

} // namespace
