/*
 * Indexes preset files from a scratch folder into the SQLite file beside them and checks that the
 * database mirrors the folder. Each test writes its files first, then runs a pass in the
 * foreground, in the background or in two processes at once, and reads the result with its own SQL
 * instead of asking the controller. The counters in the controller's PresetIndexState show how
 * many files a pass opened and how far it got. A later pass on the same root has to keep the keys
 * of rows that remain, since other tables link to them.
 */
#include "jucekestovalib/PresetBrowser/DatabaseTestSupport.h"
#include "jucekestovalib/PresetBrowser/PresetRootGenerator.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

using namespace Kestova::JuceKestovaLib;
using DatabaseTest::Count;
using DatabaseTest::Query;
namespace fs = std::filesystem;

const std::vector<std::string> kIndexingInstruments{"Zeph V", "Poly Synth V"};

// Controllers made for the same root work on the same database file, which the test with two
// processes relies on. The caller owns the controller.
std::unique_ptr<PresetBrowserController> MakeIndexingController(const fs::path& root)
{
    return std::make_unique<PresetBrowserController>((root / "db.db3").string(), kIndexingInstruments, kInstrumentZeph, "");
}

// Finds a preset's key by its normalised path, the form the rows store. The path is bound as a
// parameter because some tests use file names with quotes. The result is empty when there is no
// such row.
std::string KeyInRoot(const fs::path& root, const fs::path& preset)
{
    const std::string path = NormalizePresetPath(preset.string());
    return Query(root / "db.db3", "SELECT key_id FROM Preset_Id WHERE file_path = ?", &path);
}

// Compares the whole database with the generator's tally. Filter tables must hold one row per
// distinct value, hence the sizes of the collections, while link tables are compared by their
// total number of rows.
void ExpectCounts(const fs::path& root, const PresetRootTest::ExpectedCounts& expected)
{
    const fs::path db = root / "db.db3";
    EXPECT_EQ(Count(db, "Preset_Id"), expected.mPresets);
    EXPECT_EQ(Count(db, "Packs"), expected.mPacks.size());
    EXPECT_EQ(Count(db, "Types_V2"), expected.mTypes.size());
    EXPECT_EQ(Count(db, "Subtypes_V2"), expected.mSubtypes.size());
    EXPECT_EQ(Count(db, "Sound_Designers"), expected.mDesigners.size());
    EXPECT_EQ(Count(db, "Tags"), expected.mTags.size());
    EXPECT_EQ(Count(db, "Characteristics"), expected.mCharacteristics.size());
    EXPECT_EQ(Count(db, "Preset_Tags"), expected.mTagLinks);
    EXPECT_EQ(Count(db, "Preset_Characteristics"), expected.mCharacteristicLinks);
    EXPECT_EQ(Count(db, "Preset_Metadata"), expected.mMetadataRows);
    // Every row found its filter values.
    EXPECT_EQ(Query(db, "SELECT COUNT(*) FROM Preset_Id WHERE pack = 0 OR type_v2 = 0 OR sound_designer = 0"), "0");
    // Every fourth generated preset belongs to instrument 22, so 2000 presets give 500. The
    // division is exact for roots whose size is a multiple of 4.
    EXPECT_EQ(Query(db, "SELECT COUNT(*) FROM Preset_Id WHERE instrument_key = 22"),
              std::to_string(expected.mPresets / 4));
}

// Moves the modification time forward from the file's present one. A rewrite within the same
// second could otherwise leave the time in seconds unchanged, and the pass would have no sign of a
// change.
void Touch(const fs::path& file, long secondsLater)
{
    struct stat status{};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    const struct timeval times[2] = {{status.st_atime, 0}, {status.st_mtime + secondsLater, 0}};
    ASSERT_EQ(::utimes(file.c_str(), times), 0);
}

TEST(PresetIndexing, GeneratedRootOf2000PresetsIsMirroredAndASecondPassOpensNoFile)
{
    ZephTest::ScratchFolder folder;
    const fs::path root = folder.Path();
    const auto expected = PresetRootTest::GenerateRoot(root, 2000);
    auto controller = MakeIndexingController(root);
    // Belongs to the controller and is read after each pass. The number of files read keeps
    // growing from pass to pass, so 2000 means nothing new was opened and 2001 means one file was.
    PresetIndexState& state = controller->GetState();

    controller->populateDatabase(true);
    ExpectCounts(root, expected);
    EXPECT_EQ(state.mPresetFilesRead.load(), 2000u);
    // Each preset counts once read and once written.
    EXPECT_EQ(state.mProgressCount.load(), 4000u);
    EXPECT_EQ(state.mProgressTotal.load(), 4000u);
    EXPECT_EQ(Query(root / "db.db3", "SELECT value FROM Status WHERE name = 'DBUpdate'"), "0");
    // Moved by the pass, and left there for the other instances to see.
    EXPECT_GT(std::stoi(Query(root / "db.db3", "SELECT value FROM Status WHERE name = 'UpdateCounter'")), 0);
    EXPECT_EQ(Query(root / "db.db3", "PRAGMA integrity_check"), "ok");

    // Unchanged files are not opened.
    controller->populateDatabase(true);
    EXPECT_EQ(state.mPresetFilesRead.load(), 2000u);
    ExpectCounts(root, expected);

    // A changed file is read again and keeps its key.
    PresetData changed;
    // Name and pack stay as generated, so the file keeps its path and must keep its key. The tags
    // shrink to one, which shows that old links are removed and not merely added to.
    changed.mId = PresetRootTest::MakeIdentity(10);
    changed.mId.mComment = "rewritten";
    changed.mId.mTags = {"Tag 1"};
    const fs::path changedPath = PresetRootTest::PresetPath(root, changed.mId);
    const std::string key = KeyInRoot(root, changedPath);
    ASSERT_FALSE(key.empty());
    PresetRootTest::WritePreset(changedPath, changed);
    Touch(changedPath, 5);
    controller->populateDatabase(true);
    EXPECT_EQ(state.mPresetFilesRead.load(), 2001u);
    EXPECT_EQ(KeyInRoot(root, changedPath), key);
    EXPECT_EQ(Query(root / "db.db3", "SELECT comment FROM Preset_Id WHERE key_id = " + key), "rewritten");
    EXPECT_EQ(Query(root / "db.db3", "SELECT group_concat(t.name) FROM Preset_Tags pt JOIN Tags t ON t.key_id = "
                                     "pt.tag_key WHERE pt.preset_key = " + key),
              "Tag 1");

    // A deleted file loses its rows and its links.
    const fs::path deleted = PresetRootTest::PresetPath(root, PresetRootTest::MakeIdentity(11));
    // Fetched before the file goes, because the row that gives the key is gone after the next
    // pass, and the link tables can be searched only by that key.
    const std::string deletedKey = KeyInRoot(root, deleted);
    ASSERT_FALSE(deletedKey.empty());
    fs::remove(deleted);
    controller->populateDatabase(true);
    EXPECT_EQ(KeyInRoot(root, deleted), "");
    EXPECT_EQ(Count(root / "db.db3", "Preset_Id"), 1999u);
    for (const char* table : {"Preset_Characteristics", "Preset_Tags", "Preset_Metadata"})
        EXPECT_EQ(Query(root / "db.db3", std::string("SELECT COUNT(*) FROM ") + table + " WHERE preset_key = " + deletedKey),
                  "0")
            << table;
}

TEST(PresetIndexing, HiddenFilesAreSkippedAndAOneCharacterNameIsIndexed)
{
    ZephTest::ScratchFolder folder;
    const fs::path root = folder.Path();
    PresetData preset;
    preset.mId = PresetRootTest::MakeIdentity(0);
    const fs::path pack = PresetRootTest::PresetPath(root, preset.mId).parent_path();
    // Both files hold the same identity, named "Preset 0", yet the row is expected to be called
    // "a": the name comes from the file. Since group_concat joins all rows, a second entry would
    // show up in the result.
    PresetRootTest::WritePreset(pack / "a", preset);
    PresetRootTest::WritePreset(pack / ".hidden", preset);
    auto controller = MakeIndexingController(root);
    controller->populateDatabase(true);
    EXPECT_EQ(Query(root / "db.db3", "SELECT group_concat(name) FROM Preset_Id"), "a");
    // Without a sound designer a new preset takes its file name as one.
    EXPECT_EQ(Query(root / "db.db3", "SELECT s.name FROM Preset_Id p JOIN Sound_Designers s ON s.key_id = p.sound_designer"),
              preset.mId.mSoundDesigner);
}

// Names, comments, tags and metadata that would break or change concatenated SQL.
TEST(PresetIndexing, HostileTextsRoundTripThroughEveryWritePath)
{
    // Each text is also used as a file name, so none of them may contain a slash.
    const std::vector<std::string> texts{"O'Brien's", "100% _x_", "x'); DROP TABLE Preset_Id; --",
                                         "Ünïcødé 日本語 🎹", "\"q\" `g` ?"};
    ZephTest::ScratchFolder folder;
    const fs::path root = folder.Path();
    const fs::path db = root / "db.db3";
    std::vector<fs::path> paths;
    // Shifting the index puts every text into every field once across the five presets. Preset 3,
    // for instance, takes text 3 as name, 4 as pack, 0 as designer, 1 as comment, and 3 and 2 as
    // tags.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        PresetData preset;
        preset.mId = PresetRootTest::MakeIdentity(i);
        preset.mId.mName = texts[i];
        preset.mId.mPackName = texts[(i + 1) % texts.size()];
        preset.mId.mSoundDesigner = texts[(i + 2) % texts.size()];
        preset.mId.mComment = texts[(i + 3) % texts.size()];
        preset.mId.mTags = {texts[i], texts[(i + 4) % texts.size()]};
        preset.mId.mMetadata["Note " + texts[i]] = texts[i];
        paths.push_back(PresetRootTest::PresetPath(root, preset.mId));
        PresetRootTest::WritePreset(paths.back(), preset);
    }
    auto controller = MakeIndexingController(root);
    controller->populateDatabase(true);
    ASSERT_EQ(Count(db, "Preset_Id"), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        const std::string path = NormalizePresetPath(paths[i].string());
        // Reads one value of the preset through joins to its pack and designer. If either link
        // were broken there would be no row, and the comparison would fail on an empty text.
        auto column = [&](const std::string& select) {
            return Query(db, "SELECT " + select + " FROM Preset_Id p JOIN Packs k ON k.key_id = p.pack JOIN "
                             "Sound_Designers s ON s.key_id = p.sound_designer WHERE p.file_path = ?", &path);
        };
        EXPECT_EQ(column("p.name"), texts[i]);
        EXPECT_EQ(column("k.name"), texts[(i + 1) % texts.size()]);
        EXPECT_EQ(column("s.name"), texts[(i + 2) % texts.size()]);
        EXPECT_EQ(column("p.comment"), texts[(i + 3) % texts.size()]);
        EXPECT_EQ(column("(SELECT COUNT(*) FROM Preset_Tags t WHERE t.preset_key = p.key_id)"), "2");
        const std::string note = "Note " + texts[i];
        EXPECT_EQ(Query(db, "SELECT value FROM Preset_Metadata WHERE name = ?", &note), texts[i]);
        // Two presets carry each text as a tag, number i and the one after it, but the tag itself
        // must be stored once.
        EXPECT_EQ(Query(db, "SELECT COUNT(*) FROM Tags WHERE name = ?", &texts[i]), "1");
    }

    // The save path writes the same texts for an updated identity, keeping the key.
    const std::string key = KeyInRoot(root, paths[0]);
    // Same path as the first preset but with another comment and designer, so the call has to find
    // the existing row and return its key instead of adding a second one.
    PresetDataId identity = PresetRootTest::MakeIdentity(0);
    identity.mName = texts[0];
    identity.mPackName = texts[1];
    identity.mComment = texts[2] + texts[3];
    identity.mSoundDesigner = texts[4];
    EXPECT_EQ(std::to_string(controller->AddOrUpdatePreset(identity, paths[0].string(), 0, true)), key);
    EXPECT_EQ(Query(db, "SELECT comment FROM Preset_Id WHERE key_id = " + key), texts[2] + texts[3]);
    EXPECT_EQ(Query(db, "PRAGMA integrity_check"), "ok");
}

TEST(PresetIndexing, AStopRequestEndsABackgroundPassEarlyAndReleasesTheStatusRows)
{
    ZephTest::ScratchFolder folder;
    const fs::path root = folder.Path();
    PresetRootTest::GenerateRoot(root, 600);
    auto controller = MakeIndexingController(root);
    PresetIndexState& state = controller->GetState();
    ASSERT_TRUE(controller->StartBackgroundPass());
    EXPECT_FALSE(controller->StartBackgroundPass()); // one pass at a time
    // Waits until the pass has really begun its work. The second condition ends the loop if the
    // pass finishes before the count is reached.
    while (state.mProgressCount.load() < 50 && controller->IsBackgroundPassRunning())
        std::this_thread::yield();
    controller->RequestStop();
    // Must come before the checks: the request merely asks the pass to stop, and the counters and
    // rows are settled once it has ended.
    controller->WaitForBackgroundPass();
    EXPECT_FALSE(controller->IsBackgroundPassRunning());
    // Stopped before all 600 were read and written.
    EXPECT_LT(state.mProgressCount.load(), state.mProgressTotal.load());
    // Reading counts one step per file and writing another, so the total lies between 600, with
    // nothing yet to write, and 1200.
    EXPECT_GE(state.mProgressTotal.load(), 600u);
    EXPECT_LE(state.mProgressTotal.load(), 1200u);
    // An interrupted pass must also give up its claim in the Status table, or other instances
    // would go on seeing an update in progress.
    EXPECT_FALSE(state.mWaitingForUpdate.load());
    EXPECT_EQ(Query(root / "db.db3", "SELECT value FROM Status WHERE name = 'DBUpdate'"), "0");
    EXPECT_LT(Count(root / "db.db3", "Preset_Id"), 600u);

    // A later pass completes the mirror.
    ASSERT_TRUE(controller->StartBackgroundPass());
    controller->WaitForBackgroundPass();
    EXPECT_EQ(Count(root / "db.db3", "Preset_Id"), 600u);
}

TEST(PresetIndexing, TwoProcessesIndexingOneRootAtOnceLeaveAnIntactCompleteFile)
{
    ZephTest::ScratchFolder folder;
    const fs::path root = folder.Path();
    const auto expected = PresetRootTest::GenerateRoot(root, 400);
    { MakeIndexingController(root); } // the schema exists before both start

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Stays 1 unless the whole pass completes, so an exception in the child reaches the parent
        // as a failed exit code.
        int code = 1;
        try {
            auto controller = MakeIndexingController(root);
            controller->populateDatabase(true);
            code = 0;
        } catch (...) {
        }
        // Ends the child at once, without the test framework's exit handlers or the destructors of
        // this function's locals, such as the scratch folder the parent is still using.
        _exit(code);
    }
    auto controller = MakeIndexingController(root);
    controller->populateDatabase(true);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit code has a meaning only if the child ended normally and was not killed by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Query(root / "db.db3", "PRAGMA integrity_check"), "ok");
    // Both processes met the same 400 files, so the counts also show that no preset, filter value
    // or link was entered twice.
    ExpectCounts(root, expected);
}

} // namespace
