/*
 * Runs the writer methods of PresetBrowserController against a real database file in a scratch
 * folder and reads the outcome back with separate SQL, so a wrong return value and a wrong row are
 * both caught. The fixture's tests start with a new folder and controller; Add puts one preset row
 * in and hands back its key for the later queries. Single-row writers come first, then deletion
 * and replacement, then the bulk writers. The last test stands apart from the fixture: it writes
 * preset files to disk and scans them through a pack filter.
 */
#include "jucekestovalib/PresetBrowser/DatabaseTestSupport.h"
#include "jucekestovalib/PresetBrowser/PresetRootGenerator.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace Kestova::JuceKestovaLib;
using DatabaseTest::Count;
using DatabaseTest::Query;
namespace fs = std::filesystem;

// Member order matters: mDb is built from mFolder, and mController opens mDb. Destruction runs the
// other way, so the controller goes before the folder that holds its database.
class PresetRowWriters : public testing::Test
{
protected:
    ZephTest::ScratchFolder mFolder;
    fs::path mDb = mFolder.Path() / "db.db3";
    PresetBrowserController mController{mDb.string(), {"Zeph V"}, kInstrumentZeph, ""};

    // Returns the key as text because callers append it to SQL. The path comes from the identity's
    // name alone and no file is written there, so the row can exist without a preset on disk.
    std::string Add(const PresetDataId& identity)
    {
        return std::to_string(mController.AddOrUpdatePreset(identity, (mFolder.Path() / identity.mName).string(), 5, true));
    }
};

TEST_F(PresetRowWriters, VariationKeysAnswerOneOutsideTheListAndAreCreatedOnRequest)
{
    // Instrument 7 has three variations; index 3 and -1 name none of them.
    EXPECT_EQ(mController.GetVariationKey(3, 7, true), 1);
    // The answer 1 does not depend on the last argument: an index outside the list gives it with
    // creation on or off.
    EXPECT_EQ(mController.GetVariationKey(-1, 7, false), 1);
    // The call that inserts the row answers 0, not the new key. A caller that needs the key has to
    // ask a second time, as the next line does.
    EXPECT_EQ(mController.GetVariationKey(2, 7, true), 0); // inserted now
    const std::int64_t key = mController.GetVariationKey(2, 7, true);
    EXPECT_GT(key, 0);
    EXPECT_EQ(mController.GetVariationKey(2, 7, false), key);
    // Index 2 is the third name in the instrument's list, so this ties the returned key to the
    // right variation and not just to some row.
    EXPECT_EQ(Query(mDb, "SELECT name FROM Variations WHERE key_id = " + std::to_string(key)), "Layer");
}

TEST_F(PresetRowWriters, SubtypesNeedATypeAndMayHaveAnEmptyName)
{
    // Without a type name the answer is 0 and no row is written; the count below rules out a
    // subtype without an owner.
    EXPECT_EQ(mController.GetOrCreateSubtype("Sub Bass", ""), 0);
    EXPECT_EQ(Count(mDb, "Subtypes_V2"), 0u);
    mController.GetOrCreateType("Bass");
    EXPECT_GT(mController.GetOrCreateSubtype("", "Bass"), 0);
    // The brackets make an empty name visible: a row whose name is empty reads "[]", which an
    // empty result could not produce.
    EXPECT_EQ(Query(mDb, "SELECT '[' || name || ']' FROM Subtypes_V2"), "[]");
    // Packs and sound designers differ from subtypes here: an empty name gives key 0.
    EXPECT_EQ(mController.GetOrCreatePack("", true), 0);
    EXPECT_EQ(mController.GetOrCreateSoundDesigner(""), 0);
}

TEST_F(PresetRowWriters, AnEmptyKeyTextLeavesItsColumnAndZeroSetsIt)
{
    PresetDataId identity = PresetRootTest::MakeIdentity(0);
    const std::string key = Add(identity);
    const std::string pack = Query(mDb, "SELECT pack FROM Preset_Id WHERE key_id = " + key);
    // Guards the last check of this test: if the pack key were 0 from the start, setting it to "0"
    // would prove nothing.
    ASSERT_NE(pack, "0");
    PresetBrowserController::PresetRowUpdate update;
    mController.UpdatePresetRow(key, identity, update, 9, false, 1, 1);
    // The saved time has become 9 while the pack key is unchanged, so the update did run and
    // skipped just the empty field.
    EXPECT_EQ(Query(mDb, "SELECT pack || ':' || time_last_save FROM Preset_Id WHERE key_id = " + key), pack + ":9");
    // The text "0" is a value, unlike the empty text, so this update overwrites the pack key.
    update.mPack = "0";
    mController.UpdatePresetRow(key, identity, update, 9, false, 1, 1);
    EXPECT_EQ(Query(mDb, "SELECT pack FROM Preset_Id WHERE key_id = " + key), "0");
}

TEST_F(PresetRowWriters, TagAndCharacteristicLinksFollowTheLists)
{
    PresetDataId identity = PresetRootTest::MakeIdentity(0);
    identity.mTags = {"A", "B"};
    // Both categories are present but empty, so the preset starts without characteristic links and
    // the later count of 3 comes from the explicit link call.
    identity.mCharacteristics = {{"Styles", {}}, {"Genres", {}}};
    const std::string key = Add(identity);
    EXPECT_EQ(Query(mDb, "SELECT COUNT(*) FROM Preset_Tags WHERE preset_key = " + key), "2");

    // A tag named twice is reported and changes nothing.
    EXPECT_FALSE(mController.LinkPresetToTags({"A", "A"}, key, true));
    EXPECT_EQ(Query(mDb, "SELECT COUNT(*) FROM Preset_Tags WHERE preset_key = " + key), "2");
    // The list replaces the links instead of adding to them: from A and B, the list {"B"} leaves B
    // alone.
    EXPECT_TRUE(mController.LinkPresetToTags({"B"}, key, true));
    EXPECT_EQ(Query(mDb, "SELECT t.name FROM Preset_Tags pt JOIN Tags t ON t.key_id = pt.tag_key WHERE preset_key = " + key),
              "B");
    EXPECT_TRUE(mController.LinkPresetToTags({}, key, true));
    EXPECT_EQ(Query(mDb, "SELECT COUNT(*) FROM Preset_Tags WHERE preset_key = " + key), "0");

    // The names are inserted before the preset is linked to them, so that the links have rows to
    // point to.
    mController.InsertCharacteristics({{"Styles", {"Warm", "Dark"}}, {"Genres", {"Ambient"}}});
    EXPECT_TRUE(mController.linkPresetToCharacteristics({{"Styles", {"Warm", "Dark"}}, {"Genres", {"Ambient"}}}, key, true));
    // Two styles and one genre make three links.
    EXPECT_EQ(Query(mDb, "SELECT COUNT(*) FROM Preset_Characteristics WHERE preset_key = " + key), "3");
    // A map whose only category is empty drops that category's links and those of every other.
    EXPECT_TRUE(mController.linkPresetToCharacteristics({{"Styles", {}}}, key, true));
    EXPECT_EQ(Query(mDb, "SELECT COUNT(*) FROM Preset_Characteristics WHERE preset_key = " + key), "0");
}

TEST_F(PresetRowWriters, UnusedFilterValuesGoExceptTheUserPack)
{
    PresetDataId identity = PresetRootTest::MakeIdentity(0);
    const std::string key = Add(identity);
    // Neither of these packs is used by a preset. "User" survives the clean-up by its name,
    // "Unused" does not, and the preset's own pack stays because its row refers to it.
    mController.GetOrCreatePack("User", false);
    mController.GetOrCreatePack("Unused", false);
    mController.InsertTags(std::vector<std::string>{"Lonely"});
    mController.DeleteUnusedFilterValues(true);
    // The inner query sorts the names before they are joined, so the expected text relies on the
    // preset's pack name sorting before "User".
    EXPECT_EQ(Query(mDb, "SELECT group_concat(name, ',') FROM (SELECT name FROM Packs ORDER BY name)"),
              identity.mPackName + ",User");
    EXPECT_EQ(Query(mDb, "SELECT COUNT(*) FROM Tags WHERE name = 'Lonely'"), "0");
    // The preset's own tags are still linked and must all remain; the total also shows that no
    // other tag is left.
    EXPECT_EQ(Query(mDb, "SELECT COUNT(*) FROM Tags"), std::to_string(identity.mTags.size()));
    // Names outside the schema are refused, never run.
    mController.DeleteUnreferencedRows("Tags", "tag_key", "Preset_Tags; DROP TABLE Tags", "");
    // Placed unchecked into an UPDATE, this column text would set the name to 1. The name is
    // therefore what the next line reads.
    mController.UpdatePresetsColumn({key}, "favorite = 1, name", std::int64_t{1});
    EXPECT_EQ(Query(mDb, "SELECT name FROM Preset_Id WHERE key_id = " + key), identity.mName);
    // The same value under a plain column name is accepted, so the refusal above was about the
    // column text.
    mController.UpdatePresetsColumn({key}, "favorite", std::int64_t{1});
    EXPECT_EQ(Query(mDb, "SELECT favorite FROM Preset_Id WHERE key_id = " + key), "1");
}

TEST_F(PresetRowWriters, AddingAPathThatHasARowReplacesItUnderANewKeyWithoutLeftoverLinks)
{
    PresetDataId identity = PresetRootTest::MakeIdentity(0);
    const std::string path = (mFolder.Path() / identity.mName).string();
    // The pack row is written first because this test calls addPresetFromFile directly instead of
    // going through Add.
    mController.InsertPacks({{identity.mPackName, identity.mIsFactory}});
    const std::int64_t first = mController.addPresetFromFile(identity, path, 5, true, false);
    const std::int64_t second = mController.addPresetFromFile(identity, path, 6, true, false);
    EXPECT_NE(first, second);
    EXPECT_EQ(Count(mDb, "Preset_Id"), 1u);
    // Links are looked up by preset key, so rows left under the old key would belong to no preset.
    EXPECT_EQ(Query(mDb, "SELECT COUNT(*) FROM Preset_Tags WHERE preset_key = " + std::to_string(first)), "0");
    EXPECT_EQ(Query(mDb, "SELECT COUNT(*) FROM Preset_Tags WHERE preset_key = " + std::to_string(second)),
              std::to_string(identity.mTags.size()));
}

// The filter values a scan writes in bulk: names whole (apostrophes too), values already there
// left alone, a pack name once as factory and once as user pack, a new characteristic kind
// written before its names, a name that exists under another kind kept under its first.
TEST_F(PresetRowWriters, BatchWritersAddEachNewValueOnceAndLeaveTheOthers)
{
    // Joins the column v of the given query with '|'. A query passed in must name its column v,
    // and its own ORDER BY fixes the order of the text.
    const auto names = [&](const std::string& query) { return Query(mDb, "SELECT group_concat(v, '|') FROM (" + query + ")"); };
    const std::size_t instrumentsBefore = Count(mDb, "Instruments");
    // One sum over seven tables. It includes the table of characteristic kinds, so "Styles" with
    // no names must not add a row there either.
    const std::size_t tablesBefore = Count(mDb, "Tags") + Count(mDb, "Packs") + Count(mDb, "Types_V2") +
                                     Count(mDb, "Subtypes_V2") + Count(mDb, "Characteristics") +
                                     Count(mDb, "Sound_Designers") + Count(mDb, "Characteristics_Types");
    mController.InsertInstruments({});
    mController.InsertTypesV2({});
    mController.InsertTypes({});
    mController.InsertSubtypes({});
    mController.InsertSoundDesigners({});
    mController.InsertPacks({});
    mController.InsertCharacteristics({{"Styles", {}}});
    // The container type is spelled out because a bare {} would fit both the set and the vector
    // form.
    mController.InsertTags(std::set<std::string>{});
    mController.InsertTags(std::vector<std::string>{});
    EXPECT_EQ(Count(mDb, "Instruments"), instrumentsBefore);
    EXPECT_EQ(Count(mDb, "Tags") + Count(mDb, "Packs") + Count(mDb, "Types_V2") + Count(mDb, "Subtypes_V2") +
                  Count(mDb, "Characteristics") + Count(mDb, "Sound_Designers") + Count(mDb, "Characteristics_Types"),
              tablesBefore);

    // Name and factory flag together identify a pack, so these two entries are different rows.
    mController.InsertPacks({{"Bob's Bank", true}, {"Bob's Bank", false}});
    EXPECT_EQ(names("SELECT name || ':' || factory AS v FROM Packs ORDER BY factory"), "Bob's Bank:0|Bob's Bank:1");
    mController.InsertTags(std::set<std::string>{"It's", "Warm"});
    // "Warm" is already there from the set above, so this call adds "Cold" alone and three tags
    // remain.
    mController.InsertTags(std::vector<std::string>{"Warm", "Cold"});
    EXPECT_EQ(names("SELECT name AS v FROM Tags ORDER BY name"), "Cold|It's|Warm");

    mController.InsertTypesV2({"Bass", "Keys"});
    mController.InsertSubtypes({{"Sub", "Bass"}, {"Sub", "Keys"}, {"Lost", "No Such Type"}});
    // "Lost" names an unknown type and is still written. Its "[]" shows an empty type_key: with
    // NULL the concatenation would be NULL and group_concat would drop the row from the text.
    EXPECT_EQ(names("SELECT s.name || '@' || coalesce(t.name, '[' || s.type_key || ']') AS v FROM Subtypes_V2 s LEFT "
                    "JOIN Types_V2 t ON t.key_id = s.type_key ORDER BY s.name, t.name"),
              "Lost@[]|Sub@Bass|Sub@Keys");

    mController.InsertCharacteristics({{"Moods", {"Dark", "Calm"}}, {"Styles", {"Vintage"}}});
    // "Dark" already exists under Moods, so it gets no second row under Genres; "Techno" is new
    // and brings the kind Genres with it.
    mController.InsertCharacteristics({{"Genres", {"Dark", "Techno"}}});
    EXPECT_EQ(names("SELECT c.name || '@' || ct.name AS v FROM Characteristics c JOIN Characteristics_Types ct ON "
                    "ct.key_id = c.type_key ORDER BY c.name"),
              "Calm@Moods|Dark@Moods|Techno@Genres|Vintage@Styles");

    // The table's own name for an instrument, never over a row that is there already.
    mController.GetModel().GetDatabase().execute("DELETE FROM Instruments WHERE key_id = 7");
    mController.GetModel().GetDatabase().execute(
        "INSERT OR REPLACE INTO Instruments (key_id, name, version, category_id) VALUES (22, 'Kept', '1', 0)");
    // Row 7 was deleted and row 22 was replaced above, so one call covers both the insert and the
    // row that must be left alone.
    mController.InsertInstruments({7, 22});
    EXPECT_EQ(Query(mDb, "SELECT name FROM Instruments WHERE key_id = 7"), GetInstrumentName(7));
    EXPECT_EQ(Query(mDb, "SELECT name FROM Instruments WHERE key_id = 22"), "Kept");
}

TEST(PresetScan, APackFilterMatchesTheWholeNameIgnoringCase)
{
    ZephTest::ScratchFolder folder;
    const fs::path root = folder.Path();
    // Two spellings of one name and a longer name that begins with it: the filter "drums" must
    // take the first two and leave "Drums Extra".
    for (const char* pack : {"Drums", "DRUMS", "Drums Extra"}) {
        PresetData preset;
        preset.mId = PresetRootTest::MakeIdentity(0);
        preset.mId.mPackName = pack;
        PresetRootTest::WritePreset(PresetRootTest::PresetPath(root, preset.mId), preset);
    }
    PresetBrowserController controller((root / "db.db3").string(), {"Zeph V"}, kInstrumentZeph, "");
    PresetBrowserController::ExistingRows existing;
    controller.processPresetsFiles(NormalizePresetPath((root / "Zeph V").string()), true, existing, "drums", false, true);
    // Upper case sorts first in the default byte order, hence DRUMS before Drums.
    EXPECT_EQ(Query(root / "db.db3", "SELECT group_concat(k.name, ',') FROM (SELECT k.name FROM Preset_Id p JOIN Packs k "
                                     "ON k.key_id = p.pack WHERE p.hide_in_browser = 1 ORDER BY k.name) k"),
              "DRUMS,Drums");
    // Scanning a folder that does not exist neither adds nor removes rows. The total of 2 also
    // shows that "Drums Extra" was not stored with another hide_in_browser value.
    controller.processPresetsFiles((root / "nowhere").string(), true, existing, "", false, false);
    EXPECT_EQ(Count(root / "db.db3", "Preset_Id"), 2u);
}

} // namespace
