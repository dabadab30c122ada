/*
 * These tests hand-write or export a list file under a scratch preset root, let
 * PresetBrowserController import it, and read the result back from the SQLite file itself rather
 * than through the controller. A featured list is matched against the presets already in the
 * database, so each featured test generates the root and runs populateDatabase before it looks at
 * any list rows. The tool test sends the same file through Featured::Export and Featured::Import
 * to show that both sides agree on paths and order. The descriptions test needs no presets, only a
 * resources folder given to the controller.
 */
#include "jucekestovalib/PresetBrowser/DatabaseTestSupport.h"
#include "jucekestovalib/PresetBrowser/PresetRootGenerator.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"
#include "jucekestovalib/src/SoundDesignManager/FeaturedFile.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace Kestova::JuceKestovaLib;
using DatabaseTest::Query;
namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& text)
{
    // The target folder may not exist yet, as with the resources folder of the descriptions test.
    fs::create_directories(path.parent_path());
    ZephTest::WriteFile(path, text);
}

TEST(FeaturedPresets, ItemsKeepTheirPositionsAndAMissingPresetLeavesAGap)
{
    ZephTest::ScratchFolder folder;
    const fs::path root = folder.Path();
    // The root must be filled before populateDatabase runs, since the two good items below are
    // matched to the rows made from these files.
    PresetRootTest::GenerateRoot(root, 8);
    const std::string first = "/Zeph V/Factory/Pack 0/Preset 0";
    const std::string third = "/Zeph V/User/Pack 1/Preset 1";
    Write(root / "Zeph V" / "presets.featured.xml", "<featured><item path=\"" + first +
                                                        "\"/><item path=\"/Zeph V/User/Nope/Missing\"/><other/><item path=\"" +
                                                        third + "\"/></featured>");
    PresetBrowserController controller((root / "db.db3").string(), {"Zeph V"}, kInstrumentZeph, "");
    // The second pass runs over a database that already holds the list. Importing again must
    // neither double the rows nor shift their positions, and each pass has its own log capture, so
    // the single error is counted per pass.
    for (int pass = 0; pass < 2; ++pass) {
        ZephTest::LogCapture log({"database"});
        controller.populateDatabase(true);
        EXPECT_EQ(log.Count("from presets.featured.xml not found in db."), 1u);
        EXPECT_EQ(log.LevelOf("Preset " + NormalizePresetPath(root.string()) +
                              "/Zeph V/User/Nope/Missing from presets.featured.xml not found in db."),
                  "error");
        // Positions count the item elements from 1. The missing preset uses up 2 and gets no row,
        // while the element named other is not counted, so the third item lands on 3 and not on 4.
        EXPECT_EQ(Query(root / "db.db3", "SELECT group_concat(p.name || '@' || f.featured_idx) FROM Featured f JOIN "
                                         "Preset_Id p ON p.key_id = f.preset_key ORDER BY f.featured_idx"),
                  "Preset 0@1,Preset 1@3");
    }
    // A damaged list leaves the rows of the last good one.
    Write(root / "Zeph V" / "presets.featured.xml", "<featured><item/></featured>");
    // An item without a path makes the whole import fail, and the two rows of the earlier passes
    // must still be there afterwards.
    EXPECT_FALSE(controller.ImportFeaturedPresets());
    EXPECT_EQ(DatabaseTest::Count(root / "db.db3", "Featured"), 2u);
}

// Items name presets under the root: one that climbs out of it is refused, even when the
// database holds a preset at exactly that path (here one row's path is set to each item in turn).
TEST(FeaturedPresets, AnItemOutsideThePresetRootIsRefused)
{
    ZephTest::ScratchFolder folder;
    // The root sits one level down under a known name, so that an item can climb out and either
    // come back through "../Root" or end in a sibling such as "Other".
    const fs::path root = folder.Path() / "Root";
    PresetRootTest::GenerateRoot(root, 4);
    // The item text serves twice: appended to the root it becomes the path of a database row, and
    // unchanged it is the path written into the list.
    struct Case
    {
        const char* name;
        std::string item;
        bool kept;
    };
    // What counts is where the path ends, not whether it contains "..". With the root at
    // folder/Root, "/Zeph V/../../Other/Preset 0" resolves to folder/Other/Preset 0 and is
    // refused, while "/../Root/Zeph V/..." ends inside again and is kept. The root itself is no
    // preset under the root, so "/." is refused too.
    const Case cases[] = {
        {"plain item", "/Zeph V/Factory/Pack 0/Preset 0", true},
        {"a step down and back up inside the root", "/Zeph V/Factory/../Factory/Pack 0/Preset 0", true},
        {"climbs out of the root and back in", "/../Root/Zeph V/Factory/Pack 0/Preset 0", true},
        {"climbs out of the root", "/../Other/Zeph V/Factory/Pack 0/Preset 0", false},
        {"climbs out from inside", "/Zeph V/../../Other/Preset 0", false},
        {"the root itself", "/.", false},
    };
    PresetBrowserController controller((root / "db.db3").string(), {"Zeph V"}, kInstrumentZeph, "");
    controller.populateDatabase(true);
    // One row is enough: each case rewrites the path of this same row. Without a key the UPDATE
    // below would have an incomplete WHERE clause, hence the assertion.
    const std::string key = Query(root / "db.db3", "SELECT min(key_id) FROM Preset_Id");
    ASSERT_FALSE(key.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = root.string() + c.item;
        DatabaseTest::Sqlite3Cli(root / "db.db3", "UPDATE Preset_Id SET file_path = '" + path + "' WHERE key_id = " + key);
        // If the update had not taken effect, a refused case could pass merely because no row had
        // that path.
        ASSERT_EQ(Query(root / "db.db3", "SELECT file_path FROM Preset_Id WHERE key_id = " + key), path);
        Write(root / "Zeph V" / "presets.featured.xml", "<featured><item path=\"" + c.item + "\"/></featured>");
        // A refused item does not make the list a damaged one, so the import still reports
        // success.
        ASSERT_TRUE(controller.ImportFeaturedPresets());
        // Each import replaces the rows of the one before. The fourth case follows a kept one, so
        // its count of 0 also shows that the earlier row is gone.
        EXPECT_EQ(DatabaseTest::Count(root / "db.db3", "Featured"), c.kept ? 1u : 0u);
    }
}

// The sound design tool's featured list, written where the browser looks, gives the browser the
// same order; the tool reads it back as it wrote it, and an export to an existing list appends.
TEST(FeaturedPresets, AListWrittenByTheSoundDesignToolIsReadInItsOrderByTheBrowserAndTheTool)
{
    namespace Featured = Kestova::JuceKestovaLib::SoundDesignManager::FeaturedFile;
    ZephTest::ScratchFolder folder;
    const fs::path root = folder.Path();
    PresetRootTest::GenerateRoot(root, 8);
    PresetBrowserController controller((root / "db.db3").string(), {"Zeph V"}, kInstrumentZeph, "");
    controller.populateDatabase(true);
    // Preset 1 comes before Preset 0 on purpose: a list sorted by name anywhere on the way would
    // fail the order checks.
    const std::vector<std::string> items = {"/Zeph V/User/Pack 1/Preset 1", "/Zeph V/Factory/Pack 0/Preset 0"};
    std::vector<PresetDataId> list;
    for (const std::string& item : items) {
        list.push_back(controller.GetPresetIdFromFilePath(root.string() + item));
        ASSERT_FALSE(list.back().mName.empty()) << item;
        // ItemPath has to give back the path relative to the root, the very text the id was looked
        // up with.
        EXPECT_EQ(Featured::ItemPath(list.back()), item);
    }
    const fs::path file = root / "Zeph V" / "presets.featured.xml";
    ASSERT_TRUE(Featured::Export(file.string(), list));
    // The export may leave only the list itself beside the folders, with no temporary file.
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        EXPECT_TRUE(entry.is_directory() || entry.path() == file) << "left behind: " << entry.path();

    ASSERT_TRUE(controller.ImportFeaturedPresets());
    // The inner SELECT puts the rows in list order before group_concat joins them.
    EXPECT_EQ(Query(root / "db.db3", "SELECT group_concat(p.name || '@' || f.featured_idx) FROM (SELECT * FROM Featured "
                                     "ORDER BY featured_idx) f JOIN Preset_Id p ON p.key_id = f.preset_key"),
              "Preset 1@1,Preset 0@2");

    const std::vector<PresetDataId> read = Featured::Import(file.string(), controller, root.string());
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].mName, "Preset 1");
    EXPECT_EQ(read[1].mName, "Preset 0");
    // The ids must be equal as a whole, not just in the names checked above.
    EXPECT_TRUE(read == list);

    // A second export appends to the file's list; each preset is read once, an unknown one under
    // "Preset Not Found", one outside the preset folder not at all.
    PresetDataId unknown = list[0];
    unknown.mName = "Gone";
    // The file now holds four items: Preset 1, Preset 0, Preset 0 again and the unknown one. The
    // repeated preset is read once, which leaves three, with the placeholder last.
    ASSERT_TRUE(Featured::Export(file.string(), {list[1], unknown}));
    const std::string text = ZephTest::ReadFile(file);
    EXPECT_NE(text.find("rootnode"), std::string::npos);
    std::vector<PresetDataId> again = Featured::Import(file.string(), controller, root.string());
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[2].mName, "Preset Not Found");
    Write(file, "<rootnode><item path=\"/../Other/Zeph V/User/Pack 1/Preset 1\"/><item path=\"" + items[1] +
                    "\"/></rootnode>");
    // The item outside the root gets no "Preset Not Found" placeholder, unlike an unknown preset
    // inside it, so one entry remains.
    again = Featured::Import(file.string(), controller, root.string());
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].mName, "Preset 0");
}

TEST(FeaturedPresets, DescriptionsAreUpdatedInPlaceOrInsertedWithTheirTextsIntact)
{
    ZephTest::ScratchFolder folder;
    const fs::path resources = folder.Path() / "resources";
    PresetBrowserController controller((folder.Path() / "db.db3").string(), {"Zeph V"}, kInstrumentZeph,
                                       resources.string());
    // No descriptions.xml exists at this point, and the import reports that as a failure.
    EXPECT_FALSE(controller.ImportDescriptions());
    Write(resources / "descriptions.xml",
          "<d><item table_display_name=\"Types\" name=\"Bass\" description=\"low\"/></d>");
    EXPECT_TRUE(controller.ImportDescriptions());
    // The row's key is kept to tell an update from a delete and a new insert, which could leave
    // the same text under another key.
    const std::string key = Query(folder.Path() / "db.db3", "SELECT key_id FROM Descriptions WHERE name = 'Bass'");
    Write(resources / "descriptions.xml",
          "<d><item table_display_name=\"Types\" name=\"Bass\" description=\"the bass&apos;s 100% low\"/>"
          "<item table_display_name=\"Types\" name=\"Pad\" description=\"x'); DROP TABLE Descriptions; --\"/>"
          "<item table_display_name=\"Styles\" name=\"Ünï\" description=\"日本\"/></d>");
    EXPECT_TRUE(controller.ImportDescriptions());
    const fs::path db = folder.Path() / "db.db3";
    EXPECT_EQ(Query(db, "SELECT key_id || ':' || description FROM Descriptions WHERE name = 'Bass'"),
              key + ":the bass's 100% low");
    // The quote, bracket and semicolons are stored as plain text, and the table still answers the
    // query.
    EXPECT_EQ(Query(db, "SELECT description FROM Descriptions WHERE name = 'Pad'"), "x'); DROP TABLE Descriptions; --");
    EXPECT_EQ(Query(db, "SELECT description FROM Descriptions WHERE table_display_name = 'Styles'"), "日本");
}

} // namespace
