// The database as users meet it: a file that lost a table or a column is rebuilt from the preset
// files with what they hold (favourites included) and no preset file changes; the bundle's
// read-only factory folder is indexed beside the user's root, its favourite marks live under the
// user's root, and a copied factory folder lists each preset once.

#include "jucekestovalib/PresetBrowser/DatabaseTestSupport.h"
#include "jucekestovalib/PresetBrowser/PresetRootGenerator.h"
#include "jucekestovalib/src/Preset/PresetRootFolder.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"
#include "jucekestovalib/src/PresetBrowser/PresetDatabaseSchema.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace Kestova::JuceKestovaLib;
using DatabaseTest::Count;
using DatabaseTest::Query;
using DatabaseTest::Sqlite3Cli;
namespace fs = std::filesystem;

const std::vector<std::string> kRepairInstruments{"Zeph V", "Poly Synth V"};

std::unique_ptr<PresetBrowserController> MakeRepairController(const fs::path& root, const fs::path& factory = {})
{
    auto controller =
        std::make_unique<PresetBrowserController>((root / "db.db3").string(), kRepairInstruments, kInstrumentZeph, "");
    controller->SetPresetRoot(root.string());
    controller->SetFactoryFolder(factory.empty() ? std::string() : NormalizePresetPath(factory.string()));
    return controller;
}

// Every regular file under `folder` with its bytes.
std::map<std::string, std::string> Contents(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file() || entry.path().filename().string().rfind("db.db3", 0) == 0)
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        files[entry.path().lexically_relative(folder).string()] = bytes.str();
    }
    return files;
}

std::string KeyInDb(const fs::path& db, const fs::path& preset)
{
    const std::string path = NormalizePresetPath(preset.string());
    return Query(db, "SELECT key_id FROM Preset_Id WHERE file_path = ?", &path);
}

std::string FavoriteOf(const fs::path& db, const fs::path& preset)
{
    const std::string path = NormalizePresetPath(preset.string());
    return Query(db, "SELECT favorite FROM Preset_Id WHERE file_path = ?", &path);
}

class SchemaRepair : public testing::TestWithParam<std::string>
{
};

TEST_P(SchemaRepair, AFileThatLostATableIsRebuiltFromThePresetFiles)
{
    ZephTest::ScratchFolder folder;
    const fs::path root = folder.Path();
    const auto expected = PresetRootTest::GenerateRoot(root, 24);
    const fs::path db = root / "db.db3";
    // Preset 0 is a factory preset (its mark goes to the side file), preset 1 a user preset.
    const fs::path factory = PresetRootTest::PresetPath(root, PresetRootTest::MakeIdentity(0));
    const fs::path user = PresetRootTest::PresetPath(root, PresetRootTest::MakeIdentity(1));
    {
        auto controller = MakeRepairController(root);
        controller->populateDatabase(true);
        // The file first, then the row, as the browser marks them.
        for (const fs::path& preset : {factory, user}) {
            ASSERT_TRUE(controller->SetFavorite(KeyInDb(db, preset), true));
            controller->SetFavorites({KeyInDb(db, preset)}, true);
        }
    }
    ASSERT_EQ(FavoriteOf(db, factory), "1");
    ASSERT_EQ(FavoriteOf(db, user), "1");
    const auto before = Contents(root);

    Sqlite3Cli(db, "DROP TABLE " + GetParam() + ";");
    ASSERT_EQ(Query(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = '" + GetParam() + "'"), "0");
    {
        auto controller = MakeRepairController(root);
        controller->populateDatabase(true);
    }
    EXPECT_EQ(Count(db, "sqlite_master WHERE type = 'table'"), PresetDatabaseTables().size());
    EXPECT_EQ(Count(db, "Preset_Id"), expected.mPresets);
    EXPECT_EQ(Count(db, "Packs"), expected.mPacks.size());
    EXPECT_EQ(Count(db, "Tags"), expected.mTags.size());
    EXPECT_EQ(Count(db, "Preset_Tags"), expected.mTagLinks);
    EXPECT_EQ(Count(db, "Preset_Characteristics"), expected.mCharacteristicLinks);
    EXPECT_EQ(FavoriteOf(db, factory), "1");
    EXPECT_EQ(FavoriteOf(db, user), "1");
    EXPECT_EQ(Query(db, "PRAGMA integrity_check"), "ok");
    EXPECT_FALSE(fs::exists(root / "db.db3-journal"));
    EXPECT_EQ(Contents(root), before);
}

INSTANTIATE_TEST_SUITE_P(EachTable, SchemaRepair, testing::ValuesIn(PresetDatabaseTables()),
                         [](const auto& info) { return info.param; });

// Another process with a connection of its own to the file (as a second instance has), holding
// the file's write lock from its start until Release; it keeps its connection open until it goes,
// and answers queries through it (Ask).
class OtherProcess
{
public:
    explicit OtherProcess(const fs::path& db)
    {
        int up[2];
        int down[2];
        if (pipe(up) != 0 || pipe(down) != 0)
            return;
        mChild = fork();
        if (mChild == 0) {
            close(up[0]);
            close(down[1]);
            Serve(db, down[0], up[1]);
            _exit(0);
        }
        close(up[1]);
        close(down[0]);
        mIn = up[0];
        mOut = down[1];
        mHeld = mChild > 0 && ReadLine() == "held";
    }
    ~OtherProcess()
    {
        if (mOut >= 0)
            close(mOut); // the child's read ends: it closes its connection and goes
        if (mIn >= 0)
            close(mIn);
        if (mChild > 0)
            waitpid(mChild, nullptr, 0);
    }
    bool Held() const { return mHeld; }
    // Commits and so lets go of the lock; the connection stays open.
    bool Release() { return Send("c") && ReadLine() == "committed"; }
    // The first column of the first row of `sql` (a fixed test text) through the child's connection.
    std::string Ask(const std::string& sql) { return Send("q" + sql) ? ReadLine() : "no answer"; }

private:
    static void Serve(const fs::path& db, int in, int out)
    {
        sqlite3* connection = nullptr;
        const auto answer = [out](const std::string& text) { (void)!write(out, (text + "\n").data(), text.size() + 1); };
        if (sqlite3_open(db.c_str(), &connection) != SQLITE_OK ||
            sqlite3_exec(connection, "BEGIN IMMEDIATE; UPDATE Status SET value = value;", nullptr, nullptr, nullptr) !=
                SQLITE_OK) {
            answer("refused");
            return;
        }
        answer("held");
        for (std::string command; ReadCommand(in, command);) {
            if (command == "c") {
                answer(sqlite3_exec(connection, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ? "committed"
                                                                                                   : "failed");
            } else if (command[0] == 'q') {
                std::string first = "none";
                sqlite3_exec(
                    connection, command.c_str() + 1,
                    [](void* target, int columns, char** texts, char**) {
                        if (columns > 0 && texts[0] != nullptr)
                            *static_cast<std::string*>(target) = texts[0];
                        return 1;
                    },
                    &first, nullptr);
                answer(first);
            }
        }
        sqlite3_close(connection);
    }
    // Commands are NUL-terminated.
    static bool ReadCommand(int in, std::string& command)
    {
        command.clear();
        for (char c = 0; read(in, &c, 1) == 1;) {
            if (c == '\0')
                return !command.empty();
            command += c;
        }
        return false;
    }
    bool Send(const std::string& command)
    {
        const std::string framed = command + '\0';
        return mOut >= 0 && write(mOut, framed.data(), framed.size()) == static_cast<ssize_t>(framed.size());
    }
    std::string ReadLine()
    {
        std::string line;
        for (char c = 0; mIn >= 0 && read(mIn, &c, 1) == 1 && c != '\n';)
            line += c;
        return line;
    }

    pid_t mChild = -1;
    int mIn = -1;
    int mOut = -1;
    bool mHeld = false;
};

// The browser's watch tick as the editor's timer gives it, the indexing pass it starts waited for.
void Tick(PresetBrowserController& controller)
{
    controller.timerCallback(0);
    controller.WaitForBackgroundPass();
    controller.timerCallback(0);
}

TEST(SchemaRepair, AFileAnotherProcessWritesIsRepairedOnceItLetsGoAndNothingIsLost)
{
    ZephTest::ScratchFolder folder;
    const fs::path root = folder.Path();
    auto expected = PresetRootTest::GenerateRoot(root, 16);
    const fs::path db = root / "db.db3";
    const fs::path user = PresetRootTest::PresetPath(root, PresetRootTest::MakeIdentity(1));
    {
        auto controller = MakeRepairController(root);
        controller->populateDatabase(true);
        ASSERT_TRUE(controller->SetFavorite(KeyInDb(db, user), true));
        controller->SetFavorites({KeyInDb(db, user)}, true);
    }
    Sqlite3Cli(db, "DROP TABLE Tags;");

    OtherProcess other(db);
    ASSERT_TRUE(other.Held());
    ZephTest::LogCapture log({"database"});
    auto controller = MakeRepairController(root);
    EXPECT_TRUE(controller->GetModel().IsRepairPending());
    EXPECT_EQ(log.LevelOf("is being written by another program"), "error");
    // Nothing was thrown away while the other process writes: the rows are there and listed.
    EXPECT_EQ(Count(db, "Preset_Id"), expected.mPresets);
    EXPECT_EQ(Query(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'Tags'"), "0");
    controller->InitFilters(true);
    EXPECT_EQ(controller->GetTimerPeriod(0), 5000);
    controller->filterPresetList({});
    EXPECT_EQ(controller->GetModel().mResults.size(), expected.mPresets);
    // A preset saved meanwhile: its file is written, its row cannot be.
    PresetData saved;
    saved.mId = PresetRootTest::MakeIdentity(16);
    PresetRootTest::WritePreset(PresetRootTest::PresetPath(root, saved.mId), saved);
    const auto before = Contents(root);
    // Still held: the watch's try leaves the file as it is and tries again later.
    Tick(*controller);
    EXPECT_TRUE(controller->GetModel().IsRepairPending());
    EXPECT_EQ(controller->GetTimerPeriod(0), 5000);
    EXPECT_EQ(Count(db, "Preset_Id"), expected.mPresets);

    ASSERT_TRUE(other.Release());
    Tick(*controller);
    EXPECT_FALSE(controller->GetModel().IsRepairPending());
    EXPECT_EQ(controller->GetTimerPeriod(0), 5000);
    EXPECT_EQ(Count(db, "sqlite_master WHERE type = 'table'"), PresetDatabaseTables().size());
    EXPECT_EQ(Count(db, "Preset_Id"), expected.mPresets + 1);
    EXPECT_EQ(controller->GetModel().mResults.size(), expected.mPresets + 1);
    EXPECT_GE(Count(db, "Tags"), expected.mTags.size());
    EXPECT_EQ(FavoriteOf(db, user), "1");
    EXPECT_FALSE(KeyInDb(db, PresetRootTest::PresetPath(root, saved.mId)).empty());
    EXPECT_EQ(Query(db, "SELECT COUNT(*) FROM Instruments"), "2");
    EXPECT_EQ(Query(db, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(Contents(root), before);
    // The other process's connection, open all along, sees the repaired file: the file it has
    // open was repaired in place, not replaced under it.
    EXPECT_EQ(other.Ask("SELECT COUNT(*) FROM Preset_Id"), std::to_string(expected.mPresets + 1));
    EXPECT_EQ(other.Ask("SELECT COUNT(*) FROM sqlite_master WHERE name = 'Tags'"), "1");
}

TEST(SchemaRepair, AMissingColumnRebuildsTheFileAndACompleteFileIsKept)
{
    ZephTest::ScratchFolder folder;
    const fs::path root = folder.Path();
    PresetRootTest::GenerateRoot(root, 8);
    const fs::path db = root / "db.db3";
    MakeRepairController(root)->populateDatabase(true);
    // A complete file keeps its rows and keys.
    const fs::path preset = PresetRootTest::PresetPath(root, PresetRootTest::MakeIdentity(3));
    const std::string key = KeyInDb(db, preset);
    MakeRepairController(root);
    EXPECT_EQ(KeyInDb(db, preset), key);
    EXPECT_EQ(Count(db, "Preset_Id"), 8u);

    Sqlite3Cli(db, "ALTER TABLE Preset_Id DROP COLUMN sample_duration;");
    ASSERT_EQ(Sqlite3Cli(db, "PRAGMA table_info(Preset_Id);").find("sample_duration"), std::string::npos);
    MakeRepairController(root)->populateDatabase(true);
    EXPECT_NE(Sqlite3Cli(db, "PRAGMA table_info(Preset_Id);").find("sample_duration"), std::string::npos);
    EXPECT_EQ(Count(db, "Preset_Id"), 8u);
}

TEST(FactoryFolder, IsIndexedBesideTheRootAndACopyListsEachPresetOnce)
{
    ZephTest::ScratchFolder folder;
    const fs::path root = folder.Path() / "user";
    const fs::path bundleA = folder.Path() / "a" / "preset";
    const fs::path bundleB = folder.Path() / "b" / "preset";
    fs::create_directories(root);
    const auto expected = PresetRootTest::GenerateRoot(bundleA, 12);
    const fs::path db = root / "db.db3";
    const PresetDataId first = PresetRootTest::MakeIdentity(0); // a factory preset
    ASSERT_TRUE(first.mIsFactory);
    {
        auto controller = MakeRepairController(root, bundleA);
        controller->populateDatabase(true);
        EXPECT_EQ(Count(db, "Preset_Id"), expected.mPresets);
        // The factory preset's mark goes under the user's root, not into the bundle.
        RegisterFactoryPresetFolder(NormalizePresetPath(bundleA.string()), root.string());
        ASSERT_TRUE(controller->SetFavorite(KeyInDb(db, PresetRootTest::PresetPath(bundleA, first)), true));
    }
    EXPECT_FALSE(fs::exists(bundleA.parent_path() / "FactoryEdit"));
    EXPECT_FALSE(fs::exists(bundleA / "FactoryEdit"));
    EXPECT_TRUE(fs::exists(root / "FactoryEdit" / "Zeph V" / "Factory" / first.mPackName / (first.mName + ".info")));
    const std::string key = KeyInDb(db, PresetRootTest::PresetPath(bundleA, first));

    // The bundle copied elsewhere, the original left in place: each preset once, at the copy.
    fs::create_directories(bundleB.parent_path());
    fs::copy(bundleA, bundleB, fs::copy_options::recursive);
    {
        auto controller = MakeRepairController(root, bundleB);
        controller->populateDatabase(true);
    }
    EXPECT_EQ(Count(db, "Preset_Id"), expected.mPresets);
    const std::string underB = NormalizePresetPath(bundleB.string()) + "/%";
    EXPECT_EQ(Query(db, "SELECT COUNT(*) FROM Preset_Id WHERE file_path LIKE ?", &underB),
              std::to_string(expected.mPresets));
    // The row followed the copy: its key, and so everything linked to it, stayed.
    EXPECT_EQ(KeyInDb(db, PresetRootTest::PresetPath(bundleB, first)), key);

    // A preset the user's root holds at the same place takes the factory one's place.
    PresetRootTest::WritePreset(PresetRootTest::PresetPath(root, first), PresetData{});
    {
        auto controller = MakeRepairController(root, bundleB);
        controller->populateDatabase(true);
    }
    EXPECT_EQ(Count(db, "Preset_Id"), expected.mPresets);
    EXPECT_FALSE(KeyInDb(db, PresetRootTest::PresetPath(root, first)).empty());
    EXPECT_TRUE(KeyInDb(db, PresetRootTest::PresetPath(bundleB, first)).empty());
}

} // namespace
