// Edits of stored presets through the browser controller: renames and moves keep the row's key,
// an edit that would land on another preset is refused whole, a favourite on a factory preset
// writes only its side file, deleting a pack removes only its own files under the root, and
// stepping walks the filtered list through the preset loader.

#include "jucekestovalib/PresetBrowser/DatabaseTestSupport.h"
#include "jucekestovalib/PresetBrowser/PresetRootGenerator.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"
#include "jucekestovalib/src/PresetBrowser/PresetLoader.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace Kestova::JuceKestovaLib;
using DatabaseTest::Query;
namespace fs = std::filesystem;

// Reads a whole file unchanged, in binary mode, so that two states can be compared byte for byte.
// A file that cannot be opened gives an empty text, the same as an empty file, so existence has to
// be checked separately where it matters.
std::string Bytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Records what the loader asks of the preset manager.
struct EditsLoadTarget : IPresetLoadTarget
{
    void BeginPresetUndoStep(std::int32_t) override { ++begun; }
    void CancelPresetUndoStep() override { ++cancelled; }
    // Reports success each time, so a requested load counts as done. The names are kept in the
    // order of the calls, which is what the stepping test compares.
    bool Load(const PresetData& preset, std::int32_t) override
    {
        loaded.push_back(preset.mId.mName);
        return true;
    }
    void SetModified(bool) override {}
    void NotifyCurrentPresetChanged() override {}
    int begun = 0;
    int cancelled = 0;
    std::vector<std::string> loaded;
};

// Gives each test a root of its own with a fresh database, a controller on it and a loader that
// ends in a recording target instead of a real preset manager.
class PresetEdits : public testing::Test
{
protected:
    void SetUp() override
    {
        // 26 presets: "Preset i" in "Pack i%12", user when i is odd, instrument 22 when i%4 == 3.
        PresetRootTest::GenerateRoot(mRoot, 26);
        // A preset of another instrument in "Pack 1", which holds only this product's presets.
        PresetData other;
        // Number 1 supplies the pack and the user bank; instrument and name are then changed, so
        // the file shares "Pack 1" with presets 1, 13 and 25 but not their instrument. The pack
        // deletion test relies on it.
        other.mId = PresetRootTest::MakeIdentity(1);
        other.mId.mInstrumentId = 22;
        other.mId.mName = "Other Instrument";
        PresetRootTest::WritePreset(PresetRootTest::PresetPath(mRoot, other.mId), other);
        // The files must exist by now: the tests look up keys right after SetUp, with no further
        // call that would index the root.
        mController.InitFilters(false);
        mController.SetPresetLoader(&mLoader);
    }

    // Worked out from the generator's numbering, not from the database, so after a rename or move
    // it still gives the place where the preset used to be.
    fs::path PathOf(std::size_t i) const { return PresetRootTest::PresetPath(mRoot, PresetRootTest::MakeIdentity(i)); }
    // Rows store the normalised path, so the lookup has to normalise as well or it would miss
    // them. Without a matching row the key is empty, which is why tests assert on it before
    // building on it.
    std::string KeyOf(const fs::path& path)
    {
        return Query(mDb, "SELECT key_id FROM Preset_Id WHERE file_path = '" + NormalizePresetPath(path.string()) + "'");
    }

    // The root lies in a folder of its own: a bank's shared files live beside it.
    static fs::path MadeRoot(const fs::path& folder)
    {
        // Runs while the members are being initialised, before the controller opens its database:
        // SQLite creates a missing file but not the folder it lies in.
        fs::create_directories(folder / "Presets");
        return folder / "Presets";
    }

    // The order of these members matters, since they are initialised from top to bottom: the root
    // needs the folder, the database path needs the root, the controller needs that path, and the
    // loader takes a reference to the target.
    ZephTest::ScratchFolder mFolder;
    fs::path mRoot = MadeRoot(mFolder.Path());
    fs::path mDb = mRoot / "db.db3";
    PresetBrowserController mController{mDb.string(), {"Zeph V", "Poly Synth V"}, kInstrumentZeph, ""};
    EditsLoadTarget mTarget;
    PresetLoader mLoader{mTarget};
};

// Makes two edits in a row on one key. After each, the file's place, the database row and the
// content read back from the file must agree, and the key must lead to the new path.
TEST_F(PresetEdits, RenameAndMoveKeepTheKey)
{
    const fs::path old = PathOf(1);
    const std::string key = KeyOf(old);
    ASSERT_FALSE(key.empty());

    // Only the name is filled in. The fields left empty change nothing, as the second edit shows:
    // it sets just the pack, and the preset keeps the name "Renamed".
    PresetInfoEdit rename;
    rename.mName = "Renamed";
    ASSERT_TRUE(mController.updatePreset(rename, key, false, false, false));
    const fs::path renamed = old.parent_path() / "Renamed";
    EXPECT_FALSE(fs::exists(old));
    ASSERT_TRUE(fs::exists(renamed));
    EXPECT_EQ(KeyOf(renamed), key);
    EXPECT_EQ(Query(mDb, "SELECT name FROM Preset_Id WHERE key_id = " + key), "Renamed");
    PresetData read;
    ASSERT_TRUE(PresetData::ReadPresetFile(renamed, read, false, false));
    EXPECT_EQ(read.mId.mName, "Renamed");

    PresetInfoEdit move;
    move.mPackName = "Moved Pack";
    ASSERT_TRUE(mController.updatePreset(move, key, false, false, false));
    // Spelled out by hand because no generated identity has this pack: root, instrument, bank,
    // pack, then the preset's name as file name.
    const fs::path moved = mRoot / "Zeph V" / "User" / "Moved Pack" / "Renamed";
    EXPECT_FALSE(fs::exists(renamed));
    ASSERT_TRUE(fs::exists(moved));
    EXPECT_EQ(KeyOf(moved), key);
    // The row holds the pack as a key into Packs, so its name takes a join.
    EXPECT_EQ(Query(mDb, "SELECT p.name FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack WHERE pi.key_id = " + key),
              "Moved Pack");
    ASSERT_TRUE(PresetData::ReadPresetFile(moved, read, false, false));
    EXPECT_EQ(read.mId.mPackName, "Moved Pack");
}

TEST_F(PresetEdits, AnEditOntoAnotherPresetIsRefusedWhole)
{
    const fs::path source = PathOf(1);
    const std::string key = KeyOf(source);
    struct Case
    {
        const char* what;
        PresetInfoEdit edit;
        fs::path occupied;
    };
    // 13 % 12 is 1, so "Preset 13" lies beside the source in "Pack 1", and the rename alone would
    // collide. The second edit needs a new pack as well to reach "Preset 5".
    PresetInfoEdit sameFolder;
    sameFolder.mName = "Preset 13"; // also in "Pack 1"
    PresetInfoEdit otherPack;
    otherPack.mName = "Preset 5";
    otherPack.mPackName = "Pack 5";
    PresetInfoEdit badName;
    // Seen from the folder "Pack 1", this name would put the file directly under "User", which is
    // the place watched in the list of cases.
    badName.mName = "../Escaped";
    const Case cases[] = {{"rename onto a preset of the same bank", sameFolder, PathOf(13)},
                          {"move onto a preset of another bank", otherPack, PathOf(5)},
                          {"a name that is not a file name", badName, mRoot / "Zeph V" / "User" / "Escaped"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The state is recorded anew for every case, so one failing case does not distort the
        // next. A target that does not exist is recorded as an empty text and must still give one
        // afterwards, which means no file with content has appeared there.
        const std::string sourceBytes = Bytes(source);
        const std::string occupiedBytes = fs::exists(c.occupied) ? Bytes(c.occupied) : "";
        // Joins name, path and pack key into one text, so a change to any of them shows in a
        // single comparison.
        const std::string rowBefore = Query(mDb, "SELECT name || '|' || file_path || '|' || pack FROM Preset_Id WHERE key_id = " + key);
        EXPECT_FALSE(mController.updatePreset(c.edit, key, true, false, false));
        EXPECT_EQ(Bytes(source), sourceBytes);
        EXPECT_EQ(fs::exists(c.occupied) ? Bytes(c.occupied) : "", occupiedBytes);
        EXPECT_EQ(Query(mDb, "SELECT name || '|' || file_path || '|' || pack FROM Preset_Id WHERE key_id = " + key), rowBefore);
    }
}

TEST_F(PresetEdits, AFavouriteOnAFactoryPresetWritesOnlyItsSideFile)
{
    // Even numbers are factory presets and odd ones user presets, so 0 and 1 cover both ways of
    // storing the mark.
    const fs::path factory = PathOf(0);
    const fs::path user = PathOf(1);
    const std::string factoryBytes = Bytes(factory);
    const std::string userBytes = Bytes(user);

    ASSERT_TRUE(mController.SetFavorite(KeyOf(factory), true));
    EXPECT_EQ(Bytes(factory), factoryBytes) << "the factory file is never rewritten";
    const fs::path side = GetPresetInfoFilePath(factory);
    ASSERT_TRUE(fs::exists(side));
    // Three folders lie between "FactoryEdit" and the side file, so the fourth parent is the one
    // to compare.
    EXPECT_EQ(side.parent_path().parent_path().parent_path().parent_path(), mRoot / "FactoryEdit");
    PresetDataId marked;
    // Takes the path of the factory preset, not that of the side file, and finds the side file
    // from it.
    ASSERT_TRUE(ReadPresetInfoFile(factory, marked));
    EXPECT_TRUE(marked.mIsFavorite);

    // A user preset carries the mark in its own file: its bytes change and no side file appears.
    ASSERT_TRUE(mController.SetFavorite(KeyOf(user), true));
    EXPECT_NE(Bytes(user), userBytes);
    EXPECT_FALSE(fs::exists(GetPresetInfoFilePath(user)));
    PresetData read;
    ASSERT_TRUE(PresetData::ReadPresetFile(user, read, false, false));
    EXPECT_TRUE(read.mId.mIsFavorite);
}

// Several marks at once: the rows in one statement, then each preset's own mark in list order.
// A preset whose file cannot be read keeps its row as it was, and the answer says so.
TEST_F(PresetEdits, FavouritesOfSeveralKeysMarkTheRowsAndEachPresetsFile)
{
    const fs::path factory = PathOf(0);
    const fs::path user = PathOf(1);
    const fs::path gone = PathOf(5);
    const std::vector<std::string> keys = {KeyOf(user), KeyOf(factory)};
    const std::string goneKey = KeyOf(gone);
    const auto favourite = [&](const std::string& key) {
        return Query(mDb, "SELECT favorite FROM Preset_Id WHERE key_id = " + key);
    };

    // Having nothing to do counts as success. The row count below confirms that neither call
    // marked anything.
    EXPECT_TRUE(mController.SetFavorites({}, true));
    EXPECT_TRUE(mController.SetFavorites({"", "x1"}, true)) << "texts that are no keys are passed over";
    EXPECT_EQ(Query(mDb, "SELECT COUNT(*) FROM Preset_Id WHERE favorite = 1"), "0");

    ASSERT_TRUE(mController.SetFavorites({keys[0], keys[1], goneKey}, true));
    for (const std::string& key : {keys[0], keys[1], goneKey})
        EXPECT_EQ(favourite(key), "1") << key;
    PresetData read;
    ASSERT_TRUE(PresetData::ReadPresetFile(user, read, false, false));
    EXPECT_TRUE(read.mId.mIsFavorite);
    PresetDataId marked;
    ASSERT_TRUE(ReadPresetInfoFile(factory, marked));
    EXPECT_TRUE(marked.mIsFavorite) << "the factory preset's side file holds the mark";

    // The row stays behind when its file goes, so the next call has a valid key but nothing to
    // read.
    fs::remove(gone);
    ZephTest::LogCapture log({"preset"});
    // The missing file comes first in the list on purpose: the readable preset after it must still
    // lose its mark, in the row and in the file, although the call as a whole reports failure.
    EXPECT_FALSE(mController.SetFavorites({goneKey, keys[0]}, false));
    EXPECT_EQ(favourite(goneKey), "1") << "the row of a file that could not be written keeps its mark";
    EXPECT_EQ(favourite(keys[0]), "0");
    // The factory preset was not in the list, so its mark stays.
    EXPECT_EQ(favourite(keys[1]), "1");
    ASSERT_TRUE(PresetData::ReadPresetFile(user, read, false, false));
    EXPECT_FALSE(read.mId.mIsFavorite);
    EXPECT_EQ(log.LevelOf("Cannot read preset"), "error");
    EXPECT_FALSE(mController.SetFavorites({goneKey}, false));
    EXPECT_EQ(favourite(goneKey), "1");
}

// A failure in a timer's tick is logged and ends that tick only: the deferred row load too.
TEST_F(PresetEdits, AFailingDeferredLoadIsLoggedAndTheTimerStops)
{
    // Stands in for any failure during the deferred load. It strikes before the target is reached,
    // since no name is recorded below.
    mController.SetLoadResultHandler([](int) { throw std::runtime_error("the load was refused"); });
    // Peeking only highlights a row; LoadHighlightedPreset then starts timer 1 instead of loading
    // at once. The tick is called by hand, so the test does not wait for a real timer.
    mController.PeekPreset(1);
    mController.LoadHighlightedPreset();
    ASSERT_EQ(mController.GetTimerPeriod(1), 10);
    ZephTest::LogCapture log({"database"});
    EXPECT_NO_THROW(mController.timerCallback(1));
    EXPECT_EQ(log.LevelOf("Exception catched in PresetBrowserController::timerCallback: the load was refused"), "error");
    // A period of 0 means the timer has stopped. Were it left running, the same failure would come
    // back with each tick.
    EXPECT_EQ(mController.GetTimerPeriod(1), 0);
    EXPECT_TRUE(mTarget.loaded.empty());

    // Without the handler the same highlighted row loads, with no second peek: the failed tick has
    // not used up the highlight.
    mController.SetLoadResultHandler({});
    mController.LoadHighlightedPreset();
    mController.timerCallback(1);
    EXPECT_EQ(mTarget.loaded.size(), 1u);
}

TEST_F(PresetEdits, DeletingAPackRemovesOnlyItsOwnFilesUnderTheRoot)
{
    // A row of the pack whose file lies outside the root, and an unrelated file in the pack's folder.
    ZephTest::ScratchFolder outside;
    const fs::path stray = outside.Path() / "Stray";
    PresetData strayPreset;
    strayPreset.mId = PresetRootTest::MakeIdentity(1);
    strayPreset.mId.mName = "Stray";
    PresetRootTest::WritePreset(stray, strayPreset);
    // Puts a row for the outside file into "Pack 1", so the deletion meets a path it must leave
    // alone.
    mController.AddOrUpdatePreset(strayPreset.mId, stray.string(), 1, true);
    // Rebuilds the identity that SetUp wrote, to arrive at the same path.
    PresetDataId otherId = PresetRootTest::MakeIdentity(1);
    otherId.mInstrumentId = 22;
    otherId.mName = "Other Instrument";
    const fs::path other = PresetRootTest::PresetPath(mRoot, otherId);
    ASSERT_TRUE(fs::exists(other));
    // The bank's shared files beside the root, and another bank's.
    const fs::path shared = mRoot.parent_path() / "Shared";
    // Shared files lie beside the preset root, in one folder per bank. The second bank's folder
    // shows that the deletion goes by bank name and does not clear "Shared" as a whole.
    fs::create_directories(shared / "Pack 1" / "images");
    ZephTest::WriteFile(shared / "Pack 1" / "images" / "cover.png", "png");
    fs::create_directories(shared / "Pack 2");

    mController.DeletePack("Pack 1", kInstrumentZeph);

    EXPECT_FALSE(fs::exists(shared / "Pack 1")) << "the bank's shared folder goes with its content";
    EXPECT_TRUE(fs::exists(shared / "Pack 2"));

    // These are the numbers below 26 that leave 1 when divided by 12, so they are all the
    // generated presets of "Pack 1".
    for (std::size_t i : {1u, 13u, 25u})
        EXPECT_FALSE(fs::exists(PathOf(i))) << i;
    EXPECT_TRUE(fs::exists(other)) << "another instrument's preset of the pack stays";
    EXPECT_TRUE(fs::exists(stray)) << "nothing outside the root is removed";
    EXPECT_TRUE(fs::exists(PathOf(2)));
    // Leaves the outside file's row out of the count, so the test says nothing about what becomes
    // of that row.
    EXPECT_EQ(Query(mDb, "SELECT COUNT(*) FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack WHERE p.name = 'Pack 1' "
                         "AND pi.instrument_key = 51 AND pi.file_path NOT LIKE '" + outside.Path().string() + "%'"),
              "0");
}

TEST_F(PresetEdits, SteppingWalksTheFilteredListAndWraps)
{
    // Choosing packs sets the filter; the rows are in place once RefreshResults has run.
    mController.SelectPacks({"Pack 2"});
    mController.RefreshResults(true, true);
    const auto& rows = mController.GetModel().mResults;
    ASSERT_EQ(rows.size(), 2u); // Preset 14 and Preset 2, by name
    // Nothing has been loaded yet, so the first step lands on row 0 rather than row 1.
    EXPECT_EQ(mController.SelectNextPreset(true), 0);
    EXPECT_EQ(mController.SelectNextPreset(true), 1);
    EXPECT_EQ(mController.SelectNextPreset(true), 0) << "wraps to the first row";
    EXPECT_EQ(mController.SelectNextPreset(false), 1);
    // The refused step loads nothing and leaves the current row at 1, which is why the previous
    // step afterwards gives 0. Seven steps thus make six loads.
    EXPECT_EQ(mController.SelectNextPreset(false), -1) << "no wrap at the end";
    EXPECT_EQ(mController.SelectPreviousPreset(true), 0);
    EXPECT_EQ(mController.SelectPreviousPreset(true), 1) << "wraps to the last row";
    const std::vector<std::string> expected{rows[0].mIdentity.mName, rows[1].mIdentity.mName, rows[0].mIdentity.mName,
                                            rows[1].mIdentity.mName, rows[0].mIdentity.mName, rows[1].mIdentity.mName};
    EXPECT_EQ(mTarget.loaded, expected);
    EXPECT_EQ(mTarget.cancelled, 0);
    EXPECT_EQ(mController.GetModel().mCurrentPreset.mName, rows[1].mIdentity.mName);

    // A preset loaded from outside the list: previous steps to the list's first row, not its last.
    PresetDataId outside = rows[1].mIdentity;
    outside.mName = "Not Listed";
    mController.GetModel().SetCurrentPreset(outside, "elsewhere/Not Listed", -1);
    EXPECT_EQ(mController.SelectPreviousPreset(true), 0);
    EXPECT_EQ(mTarget.loaded.back(), rows[0].mIdentity.mName);
}

TEST_F(PresetEdits, PeekingHighlightsWithoutLoadingWrapsAndPassesOverRowsWithoutInstrument)
{
    mController.SelectPacks({"Pack 0"});
    mController.RefreshResults(true, true);
    PresetBrowserModel& model = mController.GetModel();
    ASSERT_EQ(model.mResults.size(), 3u); // Preset 0, Preset 12 and Preset 24
    const auto name = [&](std::size_t row) { return model.mResults[row].mIdentity.mName; };
    using Names = std::pair<std::string, std::string>;
    const std::string zeph = GetInstrumentName(kInstrumentZeph);

    // Peeking counts from the highlighted row, or from the current preset's row while nothing is
    // highlighted. Starting at row 1, the steps 0, 1, 1 and -1 give rows 1, 2, 0 and 2.
    model.SetCurrentPreset(model.mResults[1].mIdentity, model.mResults[1].mFilePath, 1);
    EXPECT_EQ(mController.PeekPreset(0), (Names{zeph, name(1)})) << "0 shows the current preset";
    EXPECT_EQ(mController.PeekPreset(1), (Names{zeph, name(2)}));
    EXPECT_EQ(mController.PeekPreset(1), (Names{zeph, name(0)})) << "wraps to the first row";
    EXPECT_EQ(mController.PeekPreset(-1), (Names{zeph, name(2)})) << "wraps back to the last row";
    EXPECT_EQ(model.mHighlightedRow, 2);
    EXPECT_EQ(model.mCurrentPreset.mName, name(1)) << "the current preset stays";
    EXPECT_TRUE(mTarget.loaded.empty()) << "nothing is loaded";

    // A row without instrument (a playlist's song header, say) is passed over.
    model.mResults[0].mIdentity.mInstrumentId = 0;
    // One step on from row 2 wraps to row 0, which now has no instrument, so the highlight moves
    // on to row 1.
    EXPECT_EQ(mController.PeekPreset(1), (Names{zeph, name(1)}));
    EXPECT_EQ(model.mHighlightedRow, 1);

    // New rows drop the highlight: peeking starts again from the current preset's row.
    mController.RefreshResults(true, false);
    EXPECT_EQ(model.mHighlightedRow, -1);
    model.ClearResults();
    // An empty list gives a pair of empty texts.
    EXPECT_EQ(mController.PeekPreset(1), (Names{}));
}

TEST_F(PresetEdits, ListModesKeepOnlyTheirRows)
{
    const std::string favouriteKey = KeyOf(PathOf(3));
    // Marks one preset and opens another, so each list mode should show exactly one row, and a
    // different one.
    mController.SetFavorites({favouriteKey}, true);
    mController.SetPresetOpened(PathOf(4).string());
    mController.ShowLikedSounds();
    ASSERT_EQ(mController.GetModel().mResults.size(), 1u);
    EXPECT_EQ(mController.GetModel().mResults[0].mIdentity.mName, "Preset 3");
    mController.ShowRecentlyPlayed();
    // The modes replace each other. Had the favourites filter stayed on, the recently opened
    // "Preset 4" would be filtered out, as it has no mark.
    EXPECT_FALSE(mController.GetFilterRequest().mFavoritesOnly);
    ASSERT_EQ(mController.GetModel().mResults.size(), 1u);
    EXPECT_EQ(mController.GetModel().mResults[0].mIdentity.mName, "Preset 4");
    mController.ShowMyPresets();
    for (const PresetResultRow& row : mController.GetModel().mResults)
        EXPECT_FALSE(row.mIdentity.mIsFactory) << row.mIdentity.mName;
    mController.ClearListModes(true);
    // The root holds 14 user presets, the 13 odd numbers and "Other Instrument", so more than 20
    // rows can only appear once the factory presets are back.
    EXPECT_GT(mController.GetModel().mResults.size(), 20u);
}

// While the information panel applies an edit (and the results refresh), no preset is loaded: a
// load asked meanwhile is refused with a warning and leaves the sound as it is.
TEST_F(PresetEdits, NoPresetIsLoadedWhileTheInformationPanelAppliesAnEdit)
{
    ZephTest::LogCapture log({"preset"});
    mController.SetInfoEditing(true);
    EXPECT_FALSE(mController.LoadPresetFile(0, PathOf(2).string(), true));
    EXPECT_TRUE(mTarget.loaded.empty());
    EXPECT_EQ(log.LevelOf("Do not load the preset when we changed its info through the info panel"), "warning");

    // The same call now succeeds, so the refusal above came from the editing flag and not from the
    // file.
    mController.SetInfoEditing(false);
    EXPECT_TRUE(mController.LoadPresetFile(0, PathOf(2).string(), true));
    EXPECT_EQ(mTarget.loaded, std::vector<std::string>{"Preset 2"});
}

} // namespace
