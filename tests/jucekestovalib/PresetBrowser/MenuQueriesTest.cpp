/*
 * Runs the browser controller's queries against the generated presets of a root taken from
 * SharedRoot::Get(), and compares each answer with a literal list or with one worked out from the
 * root's own Model(). The menu tests cover lists, single presets, path lookups and name checks;
 * the console tests cover lookups by prefix, the folder check and the search for the current row.
 * Expected values lean on the generator's numbering, where "Preset i" sits in "Pack i%12". The
 * tests read from a root they do not build themselves, so whatever a test changes there has to be
 * put back before it ends.
 */
#include "jucekestovalib/PresetBrowser/BrowserFixture.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace BrowserTest;

constexpr std::int32_t kAnyMode = 2;
// Stands for no particular instrument: the queries given it are expected to answer for the pack or
// type alone.
constexpr auto kAnyInstrument = static_cast<std::int32_t>(kInstrumentCount);

// Brings a list into a form that can be compared whatever its order. Sorting has to come first,
// because std::unique drops equal neighbours and nothing else. With lowerCase the order ignores
// case, but duplicates are still judged by exact spelling: {"b", "A", "b"} becomes {"A", "b"},
// while "Bass" and "bass" would both stay. The list is taken by value, so the caller's copy keeps
// its order.
TextList SortedTexts(TextList list, bool lowerCase)
{
    std::sort(list.begin(), list.end(), [lowerCase](const std::string& a, const std::string& b) {
        return lowerCase ? Lower(a) < Lower(b) : a < b;
    });
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

TEST(MenuQueries, PackAndTypeListsForMenus)
{
    SharedRoot& root = SharedRoot::Get();
    PresetBrowserController& c = root.Controller();
    // The argument picks the bank: 0 gives the factory packs, 1 the user packs.
    const TextList factory = c.GetPackNames(0);
    const TextList user = c.GetPackNames(1);
    // Texts are ordered character by character, not by number, which is why "Pack 10" stands
    // before "Pack 2".
    EXPECT_EQ(SortedTexts(factory, false), (TextList{"Pack 0", "Pack 10", "Pack 2", "Pack 4", "Pack 6", "Pack 8"}));
    EXPECT_EQ(SortedTexts(user, false),
              (TextList{"O'Brien's Pack", "Pack 1", "Pack 11", "Pack 3", "Pack 5", "Pack 7", "Pack 9"}));
    // A number that is neither bank gives both lists. The sizes add up because no pack name occurs
    // in both banks.
    EXPECT_EQ(c.GetPackNames(5).size(), factory.size() + user.size());

    // The expected types come from the model with no regard to instrument. The controller's answer
    // is compared unsorted, so it must already be free of duplicates and in case-insensitive
    // order.
    TextList pack3Types;
    for (const auto& preset : root.Model())
        if (preset.mId.mPackName == "Pack 3")
            pack3Types.push_back(preset.mId.mType);
    EXPECT_EQ(c.GetTypeNamesForPack(kAnyMode, "Pack 3", 2, kAnyInstrument), SortedTexts(pack3Types, true));
    EXPECT_TRUE(c.GetTypeNamesForPack(kAnyMode, "Pack 3", 0, kAnyInstrument).empty()); // a user bank
    EXPECT_EQ(c.GetTypeNamesForPack(kAnyMode, "O'Brien's Pack", 1, kInstrumentZeph),
              TextList{QuotedIdentity().mType});

    // Instrument 18 has a single preset, "Old Organ" in the factory bank's "Pack 0", so the user
    // bank has no pack to offer for it.
    EXPECT_EQ(c.GetPackNamesForInstrument(1, kAnyMode, 18), TextList{});
    EXPECT_EQ(c.GetPackNamesForInstrument(0, kAnyMode, 18), TextList{"Pack 0"});
    // Table and column names cannot be bound as SQL parameters. A text that names no column must
    // therefore give an empty list, not reach the database as a statement.
    EXPECT_TRUE(c.GetPackFilterValues("Packs", "pack; DROP TABLE Packs", kAnyMode, kAnyInstrument, "", "").empty());
    EXPECT_EQ(c.GetPackFilterValues("Sound_Designers", "sound_designer", kAnyMode, kAnyInstrument, "", "").size(), 8u);
}

TEST(MenuQueries, PresetListsAndSinglePresets)
{
    SharedRoot& root = SharedRoot::Get();
    PresetBrowserController& c = root.Controller();
    // Asking for the organ's instrument by number does list its preset, although
    // CountBrowserPresets leaves it out further down.
    const auto menu = c.GetPresetsForMenu(kAnyMode, 18);
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].mName, "Old Organ");

    const auto quoted = c.GetPresetsOfPackAndType(kAnyMode, "O'Brien's Pack", 1, QuotedIdentity().mType, kAnyInstrument);
    ASSERT_EQ(quoted.size(), 1u);
    EXPECT_EQ(quoted[0].mName, QuotedIdentity().mName);
    EXPECT_FALSE(quoted[0].mIsFactory);
    // The pack text is compared as a plain value. Read as SQL it would match every row; as a name
    // it matches none.
    EXPECT_TRUE(c.GetPresetsOfPackAndType(kAnyMode, "O' OR 1=1 --", 2, "", kAnyInstrument).empty());

    // The generator's identity for number 15 is what was written to disk, so these comparisons
    // follow the fields from file to database and back. Tags are sorted on both sides because
    // their order is not part of the contract.
    const PresetDataId expected = PresetRootTest::MakeIdentity(15);
    const PresetDataId id = c.GetPresetDataIdByKey(root.KeyOf("Preset 15"));
    EXPECT_EQ(id.mName, "Preset 15");
    EXPECT_EQ(id.mPackName, expected.mPackName);
    EXPECT_EQ(id.mSubtype, expected.mSubtype);
    EXPECT_EQ(id.mCharacteristics, expected.mCharacteristics);
    EXPECT_EQ(SortedTexts(id.mTags, false), SortedTexts(expected.mTags, false));
    EXPECT_EQ(id.mVariationIndex, 0);

    // An unknown key is not an error: the answer is an identity with empty texts and variation
    // index 0, which callers can recognise by its empty name.
    const PresetDataId none = c.GetPresetDataIdByKey(999999);
    EXPECT_TRUE(none.mName.empty());
    EXPECT_EQ(none.mVariationIndex, 0);
    EXPECT_TRUE(none.mTags.empty());
    EXPECT_TRUE(none.mMetadata.empty());

    const std::string path = PresetRootTest::PresetPath(root.Root(), QuotedIdentity()).string();
    EXPECT_EQ(c.GetPresetIdFromFilePath(path).mName, QuotedIdentity().mName);
    EXPECT_EQ(c.FindPresetFilePath(QuotedIdentity(), true), NormalizePresetPath(path));
    // The twin differs from the stored user preset in its factory flag alone. With true as second
    // argument the flag has to match and nothing is found; with false it is ignored and the user
    // file is returned.
    PresetDataId factoryTwin = QuotedIdentity();
    factoryTwin.mIsFactory = true;
    EXPECT_EQ(c.FindPresetFilePath(factoryTwin, true), "");
    EXPECT_EQ(c.FindPresetFilePath(factoryTwin, false), NormalizePresetPath(path));
    // A hidden preset can still be fetched by its key, but the path lookup passes over it even
    // when the factory flag is ignored.
    PresetDataId hidden = c.GetPresetDataIdByKey(root.KeyOf("Preset 4"));
    EXPECT_EQ(hidden.mHideInBrowser, 1);
    EXPECT_EQ(c.FindPresetFilePath(hidden, false), "");

    // Names are compared whole and literally: the percent sign and underscores are ordinary
    // characters here, and the beginning of a pack name does not count as the pack.
    EXPECT_TRUE(c.PresetNameExists("O'Brien's 100% _x_"));
    EXPECT_FALSE(c.PresetNameExists("x' OR '1'='1"));
    EXPECT_TRUE(c.PackNameExists("O'Brien's Pack"));
    EXPECT_FALSE(c.PackNameExists("O'Brien"));
    // The two extra presets are the quoted one and the organ preset.
    EXPECT_EQ(c.CountAllPresets(), kGenerated + 2);
    EXPECT_EQ(c.CountBrowserPresets(), kGenerated + 1); // not the organ preset
    EXPECT_EQ(c.GetTypeKey(""), "");
}

TEST(MenuQueries, FileNamesAndSubtypes)
{
    struct Case
    {
        const char* mName;
        bool mValid;
    };
    // Device names are refused in either case, but only as the whole name: "con" fails, while
    // "CON1", "COM10" and "CON.txt" pass. A leading space, a trailing dot and both kinds of slash
    // are refused too.
    for (const Case& test : {Case{"Lead", true}, Case{"con", false}, Case{"Lpt9", false}, Case{"CON1", true},
                             Case{"COM10", true}, Case{"CON.txt", true}, Case{" Lead", false}, Case{"Lead.", false},
                             Case{".", false}, Case{"..", false}, Case{"", false}, Case{"a/b", false},
                             Case{"a\\b", false}})
        EXPECT_EQ(IsValidFileName(test.mName), test.mValid) << test.mName;
    // The length is given explicitly because a plain literal would end at the zero byte and test
    // the name "a" instead.
    EXPECT_FALSE(IsValidFileName(std::string("a\0b", 3)));
    EXPECT_EQ(FindTypeOfSubtype(""), (std::pair<std::string, bool>{"", false}));
}

// The characteristics offered for editing as one list: each once, category by category, and
// every characteristic a listed preset carries among them.
TEST(MenuQueries, CharacteristicNamesRunCategoryByCategory)
{
    SharedRoot& root = SharedRoot::Get();
    const TextList names = root.Controller().GetCharacteristicNames();
    const GroupedTexts byType = root.Controller().GetCharacteristicsByType();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size()) << "a name listed twice";
    // Marks where the next category's run begins. With categories of 3 and 2 values the loop
    // compares positions 0 to 2, then 3 and 4, and ends at 5.
    std::size_t at = 0;
    for (const auto& [category, values] : byType) {
        // Has to stop the test, not just report: the iterators below would otherwise run past the
        // end of the list.
        ASSERT_LE(at + values.size(), names.size()) << category;
        EXPECT_EQ(TextList(names.begin() + static_cast<std::ptrdiff_t>(at),
                           names.begin() + static_cast<std::ptrdiff_t>(at + values.size())),
                  values)
            << "the names of " << category << " are not one run in their order";
        at += values.size();
    }
    // Names left over here would belong to no category.
    EXPECT_EQ(at, names.size());
    // A sample is enough: presets 0, 97, 194 and so on, rather than the whole root.
    for (std::size_t i = 0; i < kGenerated; i += 97)
        for (const std::string& name : AllCharacteristics(root.Model()[i].mId))
            EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

TEST(ConsoleQueries, LookupsByNameAndPrefix)
{
    SharedRoot& root = SharedRoot::Get();
    PresetBrowserController& c = root.Controller();
    // The same vector goes through all the calls. It still holds one entry after the second, so a
    // query replaces the content instead of appending to it. The preset name is matched whole
    // here, and an empty pack or instrument 0 leaves that condition out.
    std::vector<std::pair<std::string, int>> files;
    c.QueryPresetFiles(files, "Preset 5", "", 0);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].second, kInstrumentZeph);
    c.QueryPresetFiles(files, "Preset 5", "Pack 5", kInstrumentZeph);
    EXPECT_EQ(files.size(), 1u);
    c.QueryPresetFiles(files, "Preset 5", "Pack 4", 0);
    EXPECT_TRUE(files.empty());
    c.QueryPresetFiles(files, "Old Organ", "", 0); // not one of the browser's instruments
    EXPECT_TRUE(files.empty());
    c.QueryPresetFiles(files, "Preset 5", "", 7);
    EXPECT_TRUE(files.empty());

    TextList names;
    // This query matches the beginning of a name: "Preset 19" also finds "Preset 199", which lies
    // in "Pack 7" as well because 199 % 12 is 7.
    c.QueryPresetNamesInPack(names, "Preset 19", "Pack 7", 0);
    TextList expected;
    for (const auto& preset : root.Model())
        if (preset.mId.mPackName == "Pack 7" && preset.mId.mName.rfind("Preset 19", 0) == 0)
            expected.push_back(preset.mId.mName);
    EXPECT_EQ(names, SortedTexts(expected, false));
    EXPECT_FALSE(names.empty());
    c.QueryPresetNamesInPack(names, "o'b", "", 0); // LIKE folds ASCII case
    EXPECT_EQ(names, TextList{QuotedIdentity().mName});
    // The underscore acts as LIKE's wildcard for one character, so "Preset 120" matches. Its
    // digits stand at positions 7 to 9, and the length is tested first to keep those positions in
    // range.
    c.QueryPresetNamesInPack(names, "Preset 1_0", "Pack 0", kInstrumentZeph);
    for (const std::string& name : names)
        EXPECT_TRUE(name.size() >= 10 && name[7] == '1' && name[9] == '0') << name;
    EXPECT_FALSE(names.empty());
    c.QueryPresetNamesInPack(names, "' OR 1=1 --", "", 0);
    EXPECT_TRUE(names.empty());

    // The pack text is a prefix too, hence three packs for "Pack 1". "Preset 22" leads to "Pack
    // 10" since 22 % 12 is 10.
    c.QueryPackNamesOfPreset(names, "Pack 1", "", 0);
    EXPECT_EQ(names, (TextList{"Pack 1", "Pack 10", "Pack 11"}));
    c.QueryPackNamesOfPreset(names, "", "Preset 22", 0);
    EXPECT_EQ(names, TextList{"Pack 10"});
    c.QueryPackNamesOfPreset(names, "", "Preset 22", 7);
    EXPECT_TRUE(names.empty());

    // With no condition at all the answer is the browser's two instruments; the organ's is not
    // among them.
    c.QueryInstrumentNamesOfPreset(names, "", "", "");
    EXPECT_EQ(names, (TextList{GetInstrumentName(22), GetInstrumentName(kInstrumentZeph)}));
    c.QueryInstrumentNamesOfPreset(names, "zeph", "Preset 3", "");
    EXPECT_TRUE(names.empty()); // Preset 3 is of the other instrument
    c.QueryInstrumentNamesOfPreset(names, "", "Old Organ", "");
    EXPECT_TRUE(names.empty());

    EXPECT_EQ(c.GetDefaultPresetPath(), root.Root().string() + "/Zeph V/Factory/Factory/Default");
}

// A file the console is to load (a database row's path) must lie inside the preset root or the
// factory folder once links and ".." are resolved.
TEST(ConsoleQueries, OnlyFilesInsideThePresetFoldersAreLoadable)
{
    SharedRoot& root = SharedRoot::Get();
    PresetBrowserController& c = root.Controller();
    ZephTest::ScratchFolder elsewhere;
    const std::filesystem::path base = root.Root();
    const std::filesystem::path link = base / "escape-link";
    // The link lies inside the root by its text but leads outside it, so a check that merely
    // compared path prefixes would accept the files behind it.
    std::filesystem::create_directory_symlink(elsewhere.Path(), link);
    const std::string factoryBefore = c.GetFactoryFolder();
    c.SetFactoryFolder((elsewhere.Path() / "factory").string());
    struct Case
    {
        std::string path;
        bool inside;
    };
    // Relative paths count from the preset root. ".." is resolved before comparing: "Zeph
    // V/../../outside" climbs out of "Zeph V" and then out of the root. The root folder itself and
    // an empty path are refused as well.
    const std::vector<Case> cases = {
        {(base / "Zeph V/User/Pack 1/Preset 1").string(), true},
        {"Zeph V/User/Pack 1/Preset 1", true},
        {(elsewhere.Path() / "factory/Zeph V/Factory/Bank/Preset").string(), true},
        {(base / "Zeph V/../../outside").string(), false},
        {"../../etc/passwd", false},
        {"/etc/passwd", false},
        {base.string(), false},
        {(link / "Preset").string(), false},
        {(elsewhere.Path() / "Preset").string(), false},
        {"", false},
    };
    for (const Case& one : cases)
        EXPECT_EQ(c.IsInsidePresetFolders(one.path), one.inside) << one.path;
    // The controller and the root belong to the other tests too, so the folder setting and the
    // link are undone. The loop uses EXPECT, so a failed case still gets here.
    c.SetFactoryFolder(factoryBefore);
    std::filesystem::remove(link);
}

// Two rows share the current preset's identity, so the row passed in decides between them. Row 2
// matches and is kept; -1 and 3 lie outside the list and row 0 holds another preset, so each falls
// back to the first match, row 1. A name that differs by a trailing space matches nothing and
// gives -1.
TEST(ConsoleQueries, CurrentPresetRow)
{
    SharedRoot& root = SharedRoot::Get();
    PresetBrowserModel model(":memory:", {});
    PresetResultRow a, b;
    a.mIdentity.mPackName = b.mIdentity.mPackName = "Bank";
    a.mIdentity.mName = b.mIdentity.mName = "Twin";
    model.mResults = {PresetResultRow(), a, b};
    model.mCurrentPreset.mPackName = "Bank";
    model.mCurrentPreset.mName = "Twin";
    const PresetBrowserController& c = root.Controller();
    EXPECT_EQ(c.FindCurrentPresetRow(model, -1), 1);
    EXPECT_EQ(c.FindCurrentPresetRow(model, 3), 1);
    EXPECT_EQ(c.FindCurrentPresetRow(model, 2), 2);
    EXPECT_EQ(c.FindCurrentPresetRow(model, 0), 1);
    model.mCurrentPreset.mName = "Twin ";
    EXPECT_EQ(c.FindCurrentPresetRow(model, 1), -1);
}

} // namespace
