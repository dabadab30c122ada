#include "jucekestovalib/src/PresetBrowser/Database.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserModel.h"
#include "jucekestovalib/src/PresetBrowser/RowCollectors.h"
#include "jucekestovalib/PresetBrowser/DatabaseTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using namespace Kestova::JuceKestovaLib;
using DatabaseTest::Count;
using DatabaseTest::Query;
using DatabaseTest::Sqlite3Cli;

const std::vector<std::string> kDatabaseInstruments{"Zeph V", "Poly Synth V"};

void MakeVersionedFile(const std::filesystem::path& file, int version, const std::string& table)
{
    Sqlite3Cli(file, "CREATE TABLE " + table + " (x INTEGER); PRAGMA user_version = " + std::to_string(version) + ";");
}

TEST(PresetDatabase, NewFileHasEveryTableAndTheVersionAsTheCommandLineToolSeesIt)
{
    ZephTest::ScratchFolder folder;
    const auto file = folder.Path() / "db.db3";
    {
        PresetBrowserModel model(file.string(), kDatabaseInstruments);
        EXPECT_EQ(model.GetInstruments(), (std::vector<std::string>{"51", "22"}));
    }
    EXPECT_EQ(Sqlite3Cli(file, "PRAGMA user_version;"), "35");
    EXPECT_EQ(Sqlite3Cli(file, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table';"), "24");
    EXPECT_EQ(Sqlite3Cli(file, "PRAGMA journal_mode;"), "wal");
    std::string expected;
    for (const std::string& table : PresetDatabaseTables())
        expected += (expected.empty() ? "" : "\n") + table;
    EXPECT_EQ(Sqlite3Cli(file, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid;"), expected);
    EXPECT_EQ(Sqlite3Cli(file, "SELECT key_id || ':' || name || ':' || version FROM Instruments ORDER BY key_id;"),
              "22:Poly Synth V:3\n51:Zeph V:1");
    EXPECT_EQ(Sqlite3Cli(file, "PRAGMA table_info(Preset_Id);").find("sample_duration") != std::string::npos, true);
}

struct VersionCase
{
    const char* mName;
    int mVersion;
    bool mOldTableKept;
    int mVersionAfter;
};

class PresetDatabaseVersions : public testing::TestWithParam<VersionCase>
{
};

TEST_P(PresetDatabaseVersions, OlderFilesAreRebuiltNewerOnesKept)
{
    const VersionCase& c = GetParam();
    ZephTest::ScratchFolder folder;
    const auto file = folder.Path() / "db.db3";
    MakeVersionedFile(file, c.mVersion, "Leftover");
    PresetBrowserModel model(file.string(), kDatabaseInstruments);
    EXPECT_EQ(Query(file, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'Leftover'"), c.mOldTableKept ? "1" : "0");
    EXPECT_EQ(Query(file, "PRAGMA user_version"), std::to_string(c.mVersionAfter));
}

INSTANTIATE_TEST_SUITE_P(Cases, PresetDatabaseVersions,
                         testing::Values(VersionCase{"older", 34, false, 35}, VersionCase{"first", 1, false, 35},
                                         VersionCase{"unversioned", 0, true, 35}, VersionCase{"newer", 36, true, 36}),
                         [](const auto& info) { return std::string(info.param.mName); });

TEST(PresetDatabase, NewerFileGetsNoTablesCreated)
{
    ZephTest::ScratchFolder folder;
    const auto file = folder.Path() / "db.db3";
    MakeVersionedFile(file, 36, "Leftover");
    PresetBrowserModel model(file.string(), {});
    EXPECT_EQ(Query(file, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"), "1");
}

TEST(PresetDatabase, GarbageFileIsReplacedByAnEmptyDatabase)
{
    ZephTest::ScratchFolder folder;
    const auto file = folder.Path() / "db.db3";
    ZephTest::WriteFile(file, std::string(8192, 'x') + "not a database");
    ZephTest::WriteFile(folder.Path() / "db.db3-wal", std::string(100, 'y'));
    PresetBrowserModel model(file.string(), kDatabaseInstruments);
    EXPECT_TRUE(model.GetDatabase().IsLoaded());
    EXPECT_EQ(Sqlite3Cli(file, "PRAGMA integrity_check;"), "ok");
    EXPECT_EQ(Sqlite3Cli(file, "PRAGMA user_version;"), "35");
}

// A write-ahead log holds whole pages of the file it belongs to; nothing ties it to that file but
// its name. Left beside a file that is made anew, it would be played into the new file.
TEST(PresetDatabase, ARebuiltFileLosesTheWriteAheadLogAndIndexOfTheFileItReplaces)
{
    ZephTest::ScratchFolder folder;
    const auto file = folder.Path() / "db.db3";
    const auto other = folder.Path() / "other.db3";
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE Stale (x INTEGER);"
                               "INSERT INTO Stale VALUES (1); CREATE TABLE Tags (leftover INTEGER);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
        // The log and its index as a crash would leave them, the frames not yet in the file.
        for (const char* suffix : {"-wal", "-shm"})
            std::filesystem::copy_file(other.string() + suffix, file.string() + suffix);
        sqlite3_close(db);
    }
    ASSERT_GT(std::filesystem::file_size(file.string() + "-wal"), 4096u);
    const std::string stale[] = {ZephTest::ReadFile(file.string() + "-wal"), ZephTest::ReadFile(file.string() + "-shm")};
    ZephTest::WriteFile(file, std::string(8192, 'x') + "not a database");
    {
        PresetBrowserModel model(file.string(), kDatabaseInstruments);
        EXPECT_TRUE(model.GetDatabase().IsLoaded());
        int side = 0;
        for (const char* suffix : {"-wal", "-shm"}) {
            if (std::filesystem::exists(file.string() + suffix)) {
                EXPECT_NE(ZephTest::ReadFile(file.string() + suffix), stale[side]) << suffix;
            }
            ++side;
        }
    }
    EXPECT_EQ(Query(file, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'Stale'"), "0");
    EXPECT_EQ(Count(file, "sqlite_master WHERE type = 'table'"), PresetDatabaseTables().size());
    EXPECT_EQ(Query(file, "SELECT COUNT(*) FROM pragma_table_info('Tags') WHERE name = 'leftover'"), "0");
    EXPECT_EQ(Sqlite3Cli(file, "PRAGMA integrity_check;"), "ok");
    EXPECT_EQ(Sqlite3Cli(file, "PRAGMA user_version;"), "35");
}

TEST(PresetDatabase, AFolderThatDoesNotExistThrowsWithThePath)
{
    ZephTest::ScratchFolder folder;
    const std::string path = (folder.Path() / "missing" / "db.db3").string();
    try {
        Database database(path);
        FAIL() << "no error";
    } catch (const DatabaseError& error) {
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        EXPECT_NE(error.GetCode(), 0);
    }
}

TEST(PresetDatabase, AStatementMeetingALongLockIsTriedFourTimesAndAnswersBusy)
{
    ZephTest::ScratchFolder folder;
    const auto file = folder.Path() / "db.db3";
    PresetBrowserModel model(file.string(), {});
    Database& database = model.GetDatabase();
    database.SetBusyTimeout(5);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(database.execute("INSERT INTO Tags (name) VALUES (?)", {std::string("t")}) & 0xFF, SQLITE_BUSY);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(database.execute("INSERT INTO Tags (name) VALUES (?)", {std::string("t")}), SQLITE_OK);
}

TEST(PresetDatabase, TransactionLeftWithoutCommitRollsBack)
{
    ZephTest::ScratchFolder folder;
    const auto file = folder.Path() / "db.db3";
    PresetBrowserModel model(file.string(), {});
    {
        Database::Transaction transaction(model.GetDatabase());
        model.GetDatabase().execute("INSERT INTO Tags (name) VALUES (?)", {std::string("gone")});
    }
    {
        Database::Transaction transaction(model.GetDatabase());
        model.GetDatabase().execute("INSERT INTO Tags (name) VALUES (?)", {std::string("kept")});
        transaction.Commit();
    }
    EXPECT_EQ(Query(file, "SELECT group_concat(name) FROM Tags"), "kept");
}

// Texts that would break or change a statement built by concatenation.
const std::vector<std::string> kHostileTexts{
    "O'Brien's",
    "100% _wild_ %",
    "x'); DROP TABLE Preset_Id; --",
    "\"double\" `grave` [bracket] ;",
    "Ünïcødé – 日本語 – 🎹",
    "back\\slash and ? question",
};

TEST(PresetDatabase, BoundValuesRoundTripUnchangedThroughInsertOrUpdateAndStatus)
{
    ZephTest::ScratchFolder folder;
    const auto file = folder.Path() / "db.db3";
    PresetBrowserModel model(file.string(), {});
    Database& database = model.GetDatabase();
    for (const std::string& text : kHostileTexts) {
        SCOPED_TRACE(text);
        ASSERT_EQ(database.InsertOrUpdate("Descriptions", {{"table_display_name", text}, {"name", text}},
                                          {{"description", std::string("first")}}),
                  SQLITE_OK);
        ASSERT_EQ(database.InsertOrUpdate("Descriptions", {{"table_display_name", text}, {"name", text}},
                                          {{"description", text}}),
                  SQLITE_OK);
        EXPECT_EQ(Query(file, "SELECT description FROM Descriptions WHERE name = ?", &text), text);
        EXPECT_EQ(model.SetStatus(text, text), SQLITE_OK);
        std::string value;
        std::uint64_t stamp = 0;
        EXPECT_EQ(model.GetStatus(text, value, stamp), SQLITE_OK);
        EXPECT_EQ(value, text);
        EXPECT_GT(stamp, 0u);
    }
    EXPECT_EQ(Count(file, "Descriptions"), kHostileTexts.size());
    EXPECT_EQ(Count(file, "Preset_Id"), 0u); // the table is still there
}

TEST(PresetDatabase, InsertOrUpdateRefusesNamesOutsideTheSchema)
{
    ZephTest::ScratchFolder folder;
    PresetBrowserModel model((folder.Path() / "db.db3").string(), {});
    EXPECT_EQ(model.GetDatabase().InsertOrUpdate("Tags; DROP TABLE Tags", {{"name", std::string("a")}},
                                                 {{"key_id", std::int64_t{1}}}),
              SQLITE_MISUSE);
    EXPECT_EQ(model.GetDatabase().InsertOrUpdate("Tags", {{"name=name OR 1", std::string("a")}},
                                                 {{"key_id", std::int64_t{1}}}),
              SQLITE_MISUSE);
}

TEST(PresetDatabase, StatusOfAMissingNameIsEmptyAndTheUpdateFlagExchangesTheOldValue)
{
    ZephTest::ScratchFolder folder;
    PresetBrowserModel model((folder.Path() / "db.db3").string(), {});
    std::string value = "x";
    std::uint64_t stamp = 7;
    EXPECT_EQ(model.GetStatus("nothing", value, stamp), SQLITE_OK);
    EXPECT_EQ(value, "");
    EXPECT_EQ(stamp, 0u);

    std::string flag = "1";
    EXPECT_EQ(model.ExchangeDbUpdateFlag(flag, stamp), SQLITE_OK);
    EXPECT_EQ(flag, "");
    flag = "1";
    EXPECT_EQ(model.ExchangeDbUpdateFlag(flag, stamp), SQLITE_OK);
    EXPECT_EQ(flag, "1");
    EXPECT_GT(stamp, 0u);
}

TEST(PresetDatabase, CollectorsThatStopMakeTheStatementFail)
{
    ZephTest::ScratchFolder folder;
    PresetBrowserModel model((folder.Path() / "db.db3").string(), {});
    TextList list;
    EXPECT_EQ(model.GetDatabase().execute("SELECT 1, 2", &CollectSingleColumnList, &list), SQLITE_ABORT);
    std::pair<std::string, bool> flag;
    model.GetDatabase().execute("SELECT 'a', '00'", &CollectTextAndFlag, &flag);
    EXPECT_TRUE(flag.second);
    EXPECT_EQ(EscapeSqlQuotes("O'Brien's"), "O''Brien''s");
}

} // namespace

namespace {

using namespace Kestova::JuceKestovaLib;

TEST(RowCollectors, EachCollectorStoresItsRowsOrStopsOnTextItCannotParse)
{
    ZephTest::ScratchFolder folder;
    PresetBrowserModel model((folder.Path() / "db.db3").string(), {});
    Database& db = model.GetDatabase();
    std::set<std::tuple<int, int, int>> triples;
    EXPECT_EQ(db.execute("SELECT 1, '', -3 UNION ALL SELECT 1, '', -3", &CollectIntTriples, &triples), 0);
    EXPECT_EQ(triples, (std::set<std::tuple<int, int, int>>{{1, 0, -3}}));
    std::vector<std::pair<std::string, int>> pairs;
    EXPECT_EQ(db.execute("SELECT 'a', '12'", &CollectTextIntPairs, &pairs), 0);
    EXPECT_NE(db.execute("SELECT 'b', 'x'", &CollectTextIntPairs, &pairs), 0);
    EXPECT_EQ(pairs, (std::vector<std::pair<std::string, int>>{{"a", 12}}));
    std::vector<std::pair<std::string, int>> counted;
    EXPECT_EQ(db.execute("SELECT 'd', '7x' UNION ALL SELECT NULL, 3", &CollectCountedNames, &counted), 0);
    EXPECT_EQ(counted, (std::vector<std::pair<std::string, int>>{{"d", 7}}));
    TextListAndGroups lists;
    EXPECT_EQ(db.execute("SELECT 'x', 'g' UNION ALL SELECT 'y', NULL", &CollectTextListAndGroups, &lists), 0);
    EXPECT_EQ(lists.mList, (TextList{"x", "y"}));
    EXPECT_EQ(lists.mGroups, (GroupedTexts{{"g", {"x"}}}));
    GroupedTexts grouped;
    db.execute("SELECT 'n1', 'k' UNION ALL SELECT 'n2', 'k' UNION ALL SELECT 'n3', NULL", &CollectGroupedTexts, &grouped);
    EXPECT_EQ(grouped, (GroupedTexts{{"k", {"n1", "n2"}}}));
    unsigned count = 0;
    EXPECT_NE(db.execute("SELECT '-1'", &CollectFirstUnsigned, &count), 0);
}

} // namespace
