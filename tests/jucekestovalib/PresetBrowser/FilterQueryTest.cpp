/*
 * Checks preset filtering by running each request through the controller and comparing the listed
 * keys, in order, with keys worked out in plain C++ from the model of the shared root. Each table
 * entry pairs a set-up step, which selects names in the filter lists or fills the request, with a
 * predicate that gives a preset's search rank or leaves it out. One parameterised test resets the
 * root, applies the set-up, filters, and then compares. The other tests look at the fields of a
 * single row, at shuffling, and at the SQL text itself. All of them share one root and controller,
 * so selections left by one test would reach the next without a reset.
 */
#include "jucekestovalib/PresetBrowser/BrowserFixture.h"
#include "jucekestovalib/src/Preset/PresetTaxonomy.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <tuple>

namespace {

using namespace BrowserTest;
using QueryRequest = PresetBrowserController::FilterRequest;

// What a preset of the model gives for a case: no value when it must not be listed, else its
// search rank (0 without a search).
using Expectation = std::function<std::optional<int>(std::size_t index, const ModelPreset&)>;
// Tie-breaking applied by ExpectedKeys after the search rank. In each order the lowercased name
// decides between presets that are still equal.
enum class Order { Name, FavoritesFirst, RecentFirst, BankDescendingThenName };

// One row of the table. The last two members have defaults, so an entry names them only when it
// needs a special order or a cut-off.
struct FilterCase
{
    const char* mName;
    // Runs before the filter call. List selections go to the controller, while search text, flags
    // and sort kinds go to the request.
    std::function<void(PresetBrowserController&, QueryRequest&)> mSetUp;
    Expectation mExpected;
    Order mOrder = Order::Name;
    // Largest number of keys expected; 0 means no cut.
    std::size_t mLimit = 0;
};

// Turns a yes or no into an expectation for cases without a search: rank 0 for each listed preset,
// so the rank does not affect their order.
std::optional<int> Listed(bool listed)
{
    return listed ? std::optional<int>(0) : std::nullopt;
}

// Rebuilds the expected listing without SQL: it collects a sortable tuple for each visible preset
// that the case accepts, sorts the tuples, and keeps only the keys.
std::vector<std::int32_t> ExpectedKeys(const FilterCase& test)
{
    const SharedRoot& root = SharedRoot::Get();
    // The order of the fields is the order of precedence: rank, favorite, recency, bank, name,
    // key. A field the case does not use holds the same value in each row and so decides nothing.
    // The key comes last, as the final tie-break, and is read back by its index 5.
    std::vector<std::tuple<int, int, long, std::string, std::string, std::int32_t>> rows;
    for (std::size_t i = 0; i < root.Model().size(); ++i) {
        const ModelPreset& preset = root.Model()[i];
        // Hidden presets are dropped before the case is asked, so a case that accepts everything
        // still expects only the visible ones.
        if (!preset.mVisible)
            continue;
        const std::optional<int> rank = test.mExpected(i, preset);
        if (!rank)
            continue;
        // Favorites get 0 and the rest 1, because the sort is ascending. In the other orders each
        // row gets 1.
        const int favorite = test.mOrder == Order::FavoritesFirst && preset.mFavorite ? 0 : 1;
        // Negated so that the newest comes first: last-open values 5 and 9 become -5 and -9, and
        // -9 sorts ahead.
        const long recent = test.mOrder == Order::RecentFirst ? -preset.mLastOpen : 0;
        // Bank descending: compare complemented bytes.
        std::string bank;
        // The added zero byte becomes 0x7f, the largest value, so a bank whose name is a prefix of
        // another comes after it. With "pack 1" and "pack 10", the first differing bytes are 0x7f
        // and 0x4f ('0' complemented), which puts "pack 10" first, as a descending order must.
        if (test.mOrder == Order::BankDescendingThenName)
            for (char c : Lower(preset.mId.mPackName) + std::string(1, '\0'))
                bank += static_cast<char>(0x7f - c);
        rows.emplace_back(*rank, favorite, recent, bank, Lower(preset.mId.mName), root.KeyOf(preset.mId.mName));
    }
    std::sort(rows.begin(), rows.end());
    std::vector<std::int32_t> keys;
    for (const auto& row : rows)
        keys.push_back(std::get<5>(row));
    // The cut has to follow the sort; otherwise it would keep the first presets of the model
    // instead of the first of the listing.
    if (test.mLimit != 0 && keys.size() > test.mLimit)
        keys.resize(test.mLimit);
    return keys;
}

const PresetDataId& First() // carries two characteristics of two categories
{
    return SharedRoot::Get().Model()[0].mId;
}

// Takes the first subtype of the second type in display order. The case using it combines it with
// "Bass", so it can only tell OR from AND while that second type is not "Bass".
std::string SecondTypeSubtype()
{
    return Kestova::JuceKestovaLib::TypesToSubtypes().at(Kestova::JuceKestovaLib::TypeDisplayOrder()[1]).at(0);
}

// Built once, on first use. The entries hold only names and lambdas, so asking for the table's
// size or a test's name does not touch the shared root; the lookups run when a case is executed.
const std::vector<FilterCase>& Cases()
{
    static const std::vector<FilterCase> cases{
        {"NoFilterListsEveryVisiblePresetOfTheBrowsersInstruments", [](auto&, auto&) {},
         [](std::size_t, const ModelPreset&) { return Listed(true); }},
        {"OneBank", [](auto& c, auto&) { c.GetPacks().SetSelection({"Pack 3"}, false); },
         [](std::size_t, const ModelPreset& p) { return Listed(p.mId.mPackName == "Pack 3"); }},
        {"BankWithAnApostrophe", [](auto& c, auto&) { c.GetPacks().SetSelection({"O'Brien's Pack"}, false); },
         [](std::size_t i, const ModelPreset&) { return Listed(i == kQuoted); }},
        {"TypeOrSubtypeOfAnotherType",
         [](auto& c, auto&) {
             // Type and subtype selections widen each other: a "Bass" preset of any subtype is
             // listed, and so is a preset of another type that has the selected subtype.
             c.GetTypes().SetSelection({"Bass"}, false);
             c.GetSubtypes().SetSelection({SecondTypeSubtype()}, false);
         },
         [](std::size_t, const ModelPreset& p) {
             return Listed(p.mId.mType == "Bass" || p.mId.mSubtype == SecondTypeSubtype());
         }},
        {"TwoCharacteristicsMustBothBePresentOnTaggedPresets",
         [](auto& c, auto&) { c.GetCharacteristics().SetSelection(AllCharacteristics(First()), false); },
         [](std::size_t, const ModelPreset& p) {
             // Selections within the characteristics list narrow the result: a preset with just
             // one of the two is not expected.
             const auto wanted = AllCharacteristics(First());
             return Listed(HasCharacteristic(p.mId, wanted.at(0)) && HasCharacteristic(p.mId, wanted.at(1)));
         }},
        {"TwoCharacteristicsAndFavouritesOnly",
         [](auto& c, QueryRequest& r) {
             c.GetCharacteristics().SetSelection(AllCharacteristics(First()), false);
             r.mFavoritesOnly = true;
         },
         [](std::size_t, const ModelPreset& p) {
             // The favorites flag is a further condition on top of both characteristics, not an
             // alternative to them.
             const auto wanted = AllCharacteristics(First());
             return Listed(p.mFavorite && HasCharacteristic(p.mId, wanted.at(0)) &&
                           HasCharacteristic(p.mId, wanted.at(1)));
         }},
        {"DesignerAndBank",
         [](auto& c, auto&) {
             // Selections in these two separate lists must both hold, unlike a type and a subtype,
             // which are alternatives.
             c.GetDesigners().SetSelection({"Designer 2"}, false);
             c.GetPacks().SetSelection({"Pack 5"}, false);
         },
         [](std::size_t, const ModelPreset& p) {
             return Listed(p.mId.mSoundDesigner == "Designer 2" && p.mId.mPackName == "Pack 5");
         }},
        {"SelectedNameWithoutRowAddsNoCondition",
         [](auto& c, auto&) { c.GetPacks().SetSelection({"x') OR 1=1 --"}, false); },
         [](std::size_t, const ModelPreset&) { return Listed(true); }},
        {"SearchRanksNameBeforeTag", [](auto&, QueryRequest& r) { r.mSearchText = "3"; },
         [](std::size_t, const ModelPreset& p) -> std::optional<int> {
             // The name is tested first because a preset gets its best rank only: one with a '3'
             // in both its name and a tag is expected at rank 1, ahead of those found by tag alone
             // at rank 3.
             if (Folded(p.mId.mName).find('3') != std::string::npos)
                 return 1;
             for (const std::string& tag : p.mId.mTags)
                 if (Folded(tag).find('3') != std::string::npos)
                     return 3;
             return std::nullopt;
         }},
        {"SearchFindsComments", [](auto&, QueryRequest& r) { r.mSearchText = "MENT 7"; },
         [](std::size_t, const ModelPreset& p) -> std::optional<int> {
             // The search ignores case and blanks, so "MENT 7" is looked for as "ment7". A comment
             // hit ranks 2, between a name hit and a tag hit.
             if (Folded(p.mId.mComment).find("ment7") != std::string::npos)
                 return 2;
             return std::nullopt;
         }},
        {"SearchFindsTagsOnly", [](auto&, QueryRequest& r) { r.mSearchText = "extra 3"; },
         [](std::size_t i, const ModelPreset&) -> std::optional<int> {
             // Both conditions hold for the indices 3, 18, 33 and so on, in steps of 15.
             if (i < kGenerated && i % 3 == 0 && i % 5 == 3)
                 return 3;
             return std::nullopt;
         }},
        {"SearchUnderscoreMatchesAnyOneCharacter", [](auto&, QueryRequest& r) { r.mSearchText = "_x_"; },
         [](std::size_t i, const ModelPreset&) -> std::optional<int> {
             // The pattern needs an 'x' with some character on each side, not literal underscores.
             // This preset is matched by its name, hence the better rank.
             if (i == kQuoted)
                 return 1; // "o'brien's100%_x_"
             if (i < kGenerated && i % 3 == 0)
                 return 3; // "tagextra<n>": "ext"
             return std::nullopt;
         }},
        {"SearchPercentMatchesAnyRun", [](auto&, QueryRequest& r) { r.mSearchText = "Preset 1%9"; },
         [](std::size_t, const ModelPreset& p) -> std::optional<int> {
             const std::string name = Folded(p.mId.mName);
             const auto one = name.find("preset1");
             // The search for '9' starts 7 characters on, just past "preset1", so the 9 must
             // follow that text: "preset19" and "preset109" match, "preset91" does not.
             if (one != std::string::npos && name.find('9', one + 7) != std::string::npos)
                 return 1;
             return std::nullopt;
         }},
        {"SearchWithApostropheMatchesLiterally", [](auto&, QueryRequest& r) { r.mSearchText = "o'BRIEN's"; },
         [](std::size_t i, const ModelPreset&) -> std::optional<int> {
             if (i == kQuoted)
                 return 1;
             return std::nullopt;
         }},
        {"SearchHoldingSqlFindsNothingAndBreaksNothing",
         [](auto&, QueryRequest& r) { r.mSearchText = "x'); DROP TABLE Preset_Id; --"; },
         [](std::size_t, const ModelPreset&) { return Listed(false); }},
        {"SearchOfBlanksOnlyRanksEveryPresetFirst", [](auto&, QueryRequest& r) { r.mSearchText = "   "; },
         [](std::size_t, const ModelPreset&) -> std::optional<int> { return 1; }},
        {"FavouritesFirst", [](auto&, QueryRequest& r) { r.mFavoritesFirst = true; },
         [](std::size_t, const ModelPreset&) { return Listed(true); }, Order::FavoritesFirst},
        {"FavouritesOnly", [](auto&, QueryRequest& r) { r.mFavoritesOnly = true; },
         [](std::size_t, const ModelPreset& p) { return Listed(p.mFavorite); }},
        {"RecentlyPlayedNewestFirstAtMost100", [](auto&, QueryRequest& r) { r.mRecentsOnly = true; },
         [](std::size_t, const ModelPreset& p) { return Listed(p.mLastOpen != 0); }, Order::RecentFirst, 100},
        {"UserPresetsOnly", [](auto&, QueryRequest& r) { r.mUserPresetsOnly = true; },
         [](std::size_t, const ModelPreset& p) { return Listed(!p.mId.mIsFactory); }},
        {"BankDescendingThenName",
         [](auto&, QueryRequest& r) {
             // The case expects kind 5 to order by bank. The descending flag belongs to this first
             // kind only: names within one bank are still expected in ascending order.
             r.mSortKind = 5;
             r.mSortDescending = true;
             r.mSecondSortKind = 1;
         },
         [](std::size_t, const ModelPreset&) { return Listed(true); }, Order::BankDescendingThenName},
    };
    return cases;
}

// The parameter is an index into Cases(), which the test body and the name generator both look up.
class FilterQuery : public testing::TestWithParam<std::size_t>
{
};

TEST_P(FilterQuery, ListsTheExpectedKeysInOrder)
{
    SharedRoot& root = SharedRoot::Get();
    // The reset comes before the set-up, since the controller still holds whatever the preceding
    // test selected.
    root.Reset();
    const FilterCase& test = Cases()[GetParam()];
    PresetBrowserController& controller = root.Controller();
    QueryRequest request;
    test.mSetUp(controller, request);
    controller.filterPresetList(request);

    std::vector<std::int32_t> keys;
    for (const PresetResultRow& row : controller.GetModel().mResults)
        keys.push_back(row.mKey);
    const std::vector<std::int32_t> expected = ExpectedKeys(test);
    // The sizes are compared separately so that a wrong count prints the SQL text that produced
    // it.
    EXPECT_EQ(keys.size(), expected.size()) << test.mName << "\n" << controller.GetLastFilterQuery().mText;
    EXPECT_EQ(keys, expected) << test.mName;
    // The total must not depend on the filter. After the case whose search text holds a DROP TABLE
    // statement, it also shows that the presets are still there.
    EXPECT_EQ(controller.CountAllPresets(), kGenerated + 2) << test.mName;
}

// mName becomes part of the test's name, so GoogleTest needs it to be unique and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Requests, FilterQuery, testing::Range<std::size_t>(0, Cases().size()),
                         [](const testing::TestParamInfo<std::size_t>& info) { return Cases()[info.param].mName; });

TEST(FilterQueryRows, ARowCarriesTheIdentityAndItsFlags)
{
    SharedRoot& root = SharedRoot::Get();
    root.Reset();
    // No filter call is made here: the test reads the rows that are in the model after the reset.
    const auto& rows = root.Controller().GetModel().mResults;
    const auto found = std::find_if(rows.begin(), rows.end(), [](const PresetResultRow& r) {
        return r.mIdentity.mName == "Preset 10";
    });
    ASSERT_NE(found, rows.end());
    const PresetDataId expected = PresetRootTest::MakeIdentity(10);
    EXPECT_EQ(found->mIdentity.mPackName, expected.mPackName);
    EXPECT_EQ(found->mIdentity.mType, expected.mType);
    EXPECT_EQ(found->mIdentity.mSubtype, expected.mSubtype);
    EXPECT_EQ(found->mIdentity.mSoundDesigner, expected.mSoundDesigner);
    EXPECT_EQ(found->mIdentity.mInstrumentId, expected.mInstrumentId);
    EXPECT_TRUE(found->mIdentity.mIsFavorite);
    EXPECT_EQ(found->mIdentity.mIsFactory, expected.mIsFactory);
    EXPECT_EQ(found->mKey, root.KeyOf("Preset 10"));
    EXPECT_EQ(found->mFilePath, NormalizePresetPath(PresetRootTest::PresetPath(root.Root(), expected).string()));
}

// Runs the same request twice, with shuffle switched on in between, and expects the same keys in a
// different order.
TEST(FilterQueryRows, ShuffleKeepsTheRowsOfTheSameRequest)
{
    SharedRoot& root = SharedRoot::Get();
    root.Reset();
    PresetBrowserController& controller = root.Controller();
    controller.GetPacks().SetSelection({"Pack 7"}, false);
    controller.filterPresetList({});
    std::vector<std::int32_t> ordered;
    for (const auto& row : controller.GetModel().mResults)
        ordered.push_back(row.mKey);
    controller.SetShuffle(true);
    controller.filterPresetList({});
    std::vector<std::int32_t> shuffled;
    for (const auto& row : controller.GetModel().mResults)
        shuffled.push_back(row.mKey);
    EXPECT_NE(shuffled, ordered);
    // Sorting both lists removes the order from the comparison, so a lost, added or repeated row
    // would show up.
    std::sort(shuffled.begin(), shuffled.end());
    std::sort(ordered.begin(), ordered.end());
    EXPECT_EQ(shuffled, ordered);
    // Shuffle and the bank selection are still set on the shared controller at this point, so they
    // are cleared for the tests that follow.
    root.Reset();
}

TEST(FilterQueryText, OrderClausesAndInstrumentConditions)
{
    // Pins the exact text, spaces included. A first sort kind of 0 gives no clause at all, even
    // with a second kind set.
    EXPECT_EQ(BuildOrderByClause(false, false, false, 1, false, 3, false, false),
              " ORDER BY LOWER(pi.name) ASC , LOWER(sd.name) ASC ");
    EXPECT_EQ(BuildOrderByClause(true, false, true, 1, false, 0, false, true), " ORDER BY LOWER(pi.name) ASC ");
    EXPECT_EQ(BuildOrderByClause(false, false, false, 0, false, 3, false, false), "");
    EXPECT_EQ(BuildOrderByClause(false, true, false, 1, false, 0, false, false),
              " ORDER BY f.featured_idx DESC, LOWER(pi.name) ASC ");
    EXPECT_EQ(BuildOrderByClause(false, false, true, 1, false, 3, false, false),
              " ORDER BY  pi.time_last_open DESC, LOWER(pi.name) ASC , LOWER(sd.name) ASC ");
    // Blanks are removed, letters are lowercased and the result is put between percent signs; the
    // apostrophe, '%' and '_' stay as typed, which is what lets users search with wildcards.
    EXPECT_EQ(MakeSearchPattern(" Ab C'%_ "), "%abc'%_%");

    PresetBrowserController& controller = SharedRoot::Get().Controller();
    const std::string exclusion = controller.BuildInstrumentExclusion();
    EXPECT_EQ(exclusion, "(pi.instrument_key NOT IN (1,7,16,17,18))");
    // The keys are split into two groups joined by OR: 51 matches on the instrument alone, while
    // 26 also requires mode 1. The exclusion is then added to the whole with AND, so the group
    // needs its outer parentheses.
    EXPECT_EQ(controller.BuildInstrumentCondition({"51", "26"}, true),
              "( (pi.instrument_key IN (51)) OR (pi.mode=1 AND pi.instrument_key IN (26)) ) AND " + exclusion);
    // An empty key list gives a condition that is true for each row, and the exclusion is left out
    // although it was asked for. In the next check, the key text is cut down to its leading
    // number, 51.
    EXPECT_EQ(controller.BuildInstrumentCondition({}, true), "(0=0)");
    // Whatever a key list holds, only numbers reach the text.
    EXPECT_EQ(controller.BuildInstrumentCondition({"51) OR (1=1"}, false), "( (pi.instrument_key IN (51)) )");
}

} // namespace
