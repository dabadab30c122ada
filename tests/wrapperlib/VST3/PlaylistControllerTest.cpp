// The songs of the browser's playlist controller over a preset database and a playlist folder of
// the test's own: copies of the presets and their rows, the playlist file (its exact text, a
// restore after the database is lost, backups of a damaged file), the older file taken over
// once, archives out and in (with hostile member paths), selection and program changes, the
// folder copy and the live panel's model.

#include "ControllerParamsSupport.h"

#include "basictools/Exception.h"
#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PlaylistController.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PlaylistLivePanelModel.h"

#include <juce_core/juce_core.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <filesystem>
#include <fstream>
#include "support/LogCapture.h"
#include "support/Regex.h"

namespace {

using namespace ControllerParamsTest;
using Kestova::JuceKestovaLib::PresetData;
namespace fs = std::filesystem;

class Playlists : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        controller->Start(true);
        if (!CreatedAtSetUp())
            return;
        OnMessageThread([&] { Browser().CreatePlaylistController(); });
        ASSERT_NE(Browser().FindPlaylistController(), nullptr);
    }
    virtual bool CreatedAtSetUp() const { return true; }

    PluginBrowserController& Browser() { return *controller->mPresetManager->GetBrowserController(); }
    PlaylistController& P() { return *Browser().GetPlaylistController(); }
    fs::path Root() const { return controller->mBrowserFolder.Path(); }
    fs::path PlaylistFolder() const { return Root() / "User" / "Playlist"; }

    // A preset file of the library: <root>/Zeph V/<folder>/<pack>/<name>.
    std::string Preset(const std::string& pack, const std::string& name, float cutoff, bool factory = false,
                       std::int32_t instrument = 51)
    {
        PresetData preset;
        preset.mId.mName = name;
        preset.mId.mPackName = pack;
        preset.mId.mInstrumentId = instrument;
        preset.mId.mIsFactory = factory;
        preset.mId.mComment = "a comment";
        preset.mValues["Cutoff"] = cutoff;
        const fs::path path = Root() / "Zeph V" / (factory ? "Factory" : "User") / pack / name;
        fs::create_directories(path.parent_path());
        EXPECT_TRUE(PresetData::WritePresetFile(path, preset));
        return path.string();
    }

    template <typename Call>
    void Run(Call&& call)
    {
        OnMessageThread(std::forward<Call>(call));
    }

    // Song names with their entry names, as the controller lists them.
    std::vector<std::string> Listing(PlaylistController& playlists)
    {
        std::vector<std::string> lines;
        for (const auto& song : playlists.GetPlaylists()) {
            std::string line = song.mName + ":";
            for (const auto& entry : song.mEntries)
                line += " " + entry.mName;
            lines.push_back(line);
        }
        return lines;
    }

    std::string Query(const std::string& sql)
    {
        std::string value;
        Browser().GetModel().GetDatabase().execute(sql, value);
        return value;
    }

    std::string Count(const std::string& table)
    {
        std::string count;
        Browser().GetModel().GetDatabase().execute("SELECT COUNT(*) FROM " + table, count);
        return count;
    }

    // Two songs: Verse (Bass, Pad) and Chorus (Lead).
    void TwoSongs()
    {
        const std::string bass = Preset("Mine", "Bass", 0.1f), pad = Preset("Mine", "Pad", 0.5f),
                          lead = Preset("Factory", "Lead", 0.9f, true);
        Run([&] {
            ASSERT_TRUE(P().CreatePlaylist("Verse", -1, false));
            ASSERT_TRUE(P().CreatePlaylist("Chorus", -1, false));
            ASSERT_TRUE(P().SetPlaylistNotes(0, "two\nlines \xc3\xa9 & <more>"));
            P().DropInConcert({bass, pad}, 0, -1);
            P().DropInConcert({lead}, 1, -1);
        });
        ASSERT_EQ(Listing(P()), (std::vector<std::string>{"Verse: Bass Pad", "Chorus: Lead"}));
    }
};

// A drop into a song is counted under the preset's display name (its name, type and instrument).
TEST_F(Playlists, ADropIsCountedUnderThePresetsDisplayName)
{
    TwoSongs();
    const std::string pad = P().GetPlaylists()[0].mEntries[1].mFilePath;
    Kestova::JuceKestovaLib::PresetData preset;
    ASSERT_TRUE(Kestova::JuceKestovaLib::PresetData::ReadPresetFile(fs::u8path(pad), preset, true, true));
    EXPECT_EQ(controller->mPresetManager->GetUsageCount("Preset", "[DropInConcert] " + preset.mId.GetDisplayName()), 1);
    EXPECT_EQ(controller->mPresetManager->GetUsageCount("Preset", "[DropInConcert] Pad"), 0);
}

// The copy's folder below its song: ten hexadecimal digits.
std::string CopyFolder(const std::string& path, const fs::path& song)
{
    return (*fs::path(path).lexically_relative(song).begin()).string();
}

TEST_F(Playlists, EntriesAreCopiesInTheirSongsFolderAndTheFileHasItsExactText)
{
    TwoSongs();
    const auto& verse = P().GetPlaylists()[0];
    const auto& chorus = P().GetPlaylists()[1];
    const std::string bassFolder = CopyFolder(verse.mEntries[0].mFilePath, PlaylistFolder() / "Verse");
    const std::string padFolder = CopyFolder(verse.mEntries[1].mFilePath, PlaylistFolder() / "Verse");
    const std::string leadFolder = CopyFolder(chorus.mEntries[0].mFilePath, PlaylistFolder() / "Chorus");
    for (const std::string& folder : {bassFolder, padFolder, leadFolder})
        EXPECT_TRUE(std::regex_match(folder, std::regex("[0-9a-f]{10}"))) << folder;
    EXPECT_EQ(fs::path(verse.mEntries[0].mFilePath), fs::weakly_canonical(PlaylistFolder() / "Verse" / bassFolder / "User" / "Mine" / "Bass"));

    const std::string expected = std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n") + "<rootnode>\n"
                                 + "\t<playlist name=\"Verse\" notes=\"two&#10;lines &#xe9; &amp; &lt;more&gt;\">\n"
                                 + "\t\t<preset name=\"Bass\" path=\"" + bassFolder + "/User/Mine/Bass\"/>\n"
                                 + "\t\t<preset name=\"Pad\" path=\"" + padFolder + "/User/Mine/Pad\"/>\n"
                                 + "\t</playlist>\n"
                                 + "\t<playlist name=\"Chorus\" notes=\"\">\n"
                                 + "\t\t<preset name=\"Lead\" path=\"" + leadFolder + "/User/User/Lead\"/>\n"
                                 + "\t</playlist>\n"
                                 + "</rootnode>\n\n"; // the shared writer ends a document with an empty line
    EXPECT_EQ(ZephTest::ReadFile(PlaylistFolder() / "plugin.concert.xml"), expected);

    // The factory preset's copy lies in pack "User" and remembers where it came from; copies are
    // hidden from the browser and carry no comment. The library is untouched.
    PresetData lead;
    ASSERT_TRUE(PresetData::ReadPresetFile(chorus.mEntries[0].mFilePath, lead, false, false));
    EXPECT_EQ(lead.mId.mPackName, "User");
    EXPECT_FALSE(lead.mId.mIsFactory);
    EXPECT_EQ(lead.mId.mOriginalPackName, "Factory");
    EXPECT_EQ(lead.mId.mOriginalPresetName, "Lead");
    EXPECT_EQ(lead.mId.mPlaylistPreset, 1);
    EXPECT_EQ(lead.mId.mComment, "");
    EXPECT_NEAR(lead.mValues.at("Cutoff"), 0.9f, 1e-6f);
    std::string hidden;
    Browser().GetModel().GetDatabase().execute(
        "SELECT COUNT(*) FROM Preset_Id WHERE hide_in_browser = 1 AND file_path LIKE '%/User/Playlist/%'", hidden);
    EXPECT_EQ(hidden, "3");
    EXPECT_TRUE(fs::is_regular_file(Root() / "Zeph V" / "Factory" / "Factory" / "Lead"));
}

TEST_F(Playlists, EverySongComesBackFromTheFileWhenTheDatabaseIsLost)
{
    TwoSongs();
    // A second plug-in over a new, empty database and the same playlist folder.
    ZephTest::ScratchFolder other;
    PresetManager manager(*controller);
    auto browser = std::make_unique<PluginBrowserController>((other.Path() / "db.db3").string(), manager,
                                                             std::vector<std::string>{});
    Run([&] { browser->CreatePlaylistController(PlaylistFolder().string()); });
    PlaylistController& restored = *browser->GetPlaylistController();
    EXPECT_EQ(Listing(restored), (std::vector<std::string>{"Verse: Bass Pad", "Chorus: Lead"}));
    EXPECT_EQ(restored.GetPlaylists()[0].mNotes, "two\nlines \xc3\xa9 & <more>");
    for (std::size_t song = 0; song < 2; ++song)
        for (std::size_t i = 0; i < restored.GetPlaylists()[song].mEntries.size(); ++i)
            EXPECT_EQ(restored.GetPlaylists()[song].mEntries[i].mFilePath, P().GetPlaylists()[song].mEntries[i].mFilePath);
    std::string rows;
    browser->GetModel().GetDatabase().execute("SELECT COUNT(*) FROM Preset_Playlists", rows);
    EXPECT_EQ(rows, "3");
    EXPECT_EQ(ZephTest::ReadFile(PlaylistFolder() / "plugin.concert.xml").find("Verse") != std::string::npos, true);
    Run([&] { browser.reset(); });
}

TEST_F(Playlists, ADamagedFileIsBackedUpAndTheDatabaseKeepsItsSongs)
{
    TwoSongs();
    const fs::path file = PlaylistFolder() / "plugin.concert.xml";
    const std::string good = ZephTest::ReadFile(file);
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"not XML", "<rootnode><playlist name=\"A\""},
        {"a song without a name", "<rootnode><playlist notes=\"x\"/></rootnode>"},
        {"an entry without a path", "<rootnode><playlist name=\"A\"><preset name=\"B\"/></playlist></rootnode>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(PlaylistFolder()))
            if (entry.path().filename().string().rfind("plugin.concert.xml.bck_", 0) == 0)
                fs::remove(entry.path());
        ZephTest::WriteFile(file, c.text);
        const std::string playlists = Count("Playlists"), links = Count("Preset_Playlists"), rows = Count("Preset_Id");
        Run([&] { Browser().CreatePlaylistController(); });
        std::vector<fs::path> backups;
        for (const auto& entry : fs::directory_iterator(PlaylistFolder()))
            if (entry.path().filename().string().rfind("plugin.concert.xml.bck_", 0) == 0)
                backups.push_back(entry.path());
        ASSERT_EQ(backups.size(), 1u);
        EXPECT_TRUE(std::regex_match(backups[0].filename().string(),
                                     std::regex(R"(plugin\.concert\.xml\.bck_\d{4}_\d{2}_\d{2}-\d{2}h\d{2}_\d{2})")));
        EXPECT_EQ(ZephTest::ReadFile(backups[0]), c.text);
        EXPECT_EQ(Count("Playlists"), playlists);
        EXPECT_EQ(Count("Preset_Playlists"), links);
        EXPECT_EQ(Count("Preset_Id"), rows);
        EXPECT_EQ(ZephTest::ReadFile(file), c.text) << "nothing was loaded, nothing rewritten";
    }
    // The next change writes the songs the database holds.
    Run([&] {
        P().QueryPlaylists();
        P().SetPlaylistNotes(1, "");
    });
    EXPECT_EQ(ZephTest::ReadFile(file), good);
}

TEST_F(Playlists, AnEntryWhoseCopyIsGoneIsDroppedAndTheFileBackedUp)
{
    TwoSongs();
    const std::string lost = P().GetPlaylists()[0].mEntries[0].mFilePath;
    ZephTest::ScratchFolder other;
    fs::remove(lost);
    PresetManager manager(*controller);
    auto browser = std::make_unique<PluginBrowserController>((other.Path() / "db.db3").string(), manager,
                                                             std::vector<std::string>{});
    Run([&] { browser->CreatePlaylistController(PlaylistFolder().string()); });
    EXPECT_EQ(Listing(*browser->GetPlaylistController()), (std::vector<std::string>{"Verse: Pad", "Chorus: Lead"}));
    std::vector<fs::path> backups;
    for (const auto& entry : fs::directory_iterator(PlaylistFolder()))
        if (entry.path().filename().string().rfind("plugin.concert.xml.bck_", 0) == 0)
            backups.push_back(entry.path());
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_NE(ZephTest::ReadFile(backups[0]).find("name=\"Bass\""), std::string::npos);
    EXPECT_EQ(ZephTest::ReadFile(PlaylistFolder() / "plugin.concert.xml").find("name=\"Bass\""), std::string::npos);
    Run([&] { browser.reset(); });
}

// A song's copy reached through the browser's own operations: with the preset root elsewhere
// (as in the plug-in, where the songs' folder lies beside the user's folder, not in the root) an
// edit of its type, designer and comment reaches its file and its row in place, and deleting it
// takes it out of its song, the database and its song's folder. A row that only claims to be
// in a song (its file outside the songs' folder) is neither edited nor deleted.
TEST_F(Playlists, ASongsCopyIsEditedInPlaceAndDeletedOutOfItsSongThroughTheBrowser)
{
    TwoSongs();
    ZephTest::ScratchFolder elsewhere;
    Browser().SetPresetRoot(elsewhere.Path().string());
    const std::string bass = P().GetPlaylists()[0].mEntries[0].mFilePath;
    const std::string key = Query("SELECT key_id FROM Preset_Id WHERE file_path = '" + bass + "'");
    ASSERT_FALSE(key.empty());

    Kestova::JuceKestovaLib::PresetInfoEdit edit;
    edit.mComment = "edited on stage";
    edit.mSoundDesigner = "Someone Else";
    edit.mTypeName = "Keys";
    edit.mSubtypeName = "Electric Piano";
    edit.mPackName = "Elsewhere";
    bool edited = false;
    Run([&] { edited = Browser().updatePreset(edit, key, true, false, false); });
    ASSERT_TRUE(edited);
    PresetData copy;
    ASSERT_TRUE(PresetData::ReadPresetFile(bass, copy, false, false)) << "the copy stays where its song has it";
    EXPECT_EQ(copy.mId.mComment, "edited on stage");
    EXPECT_EQ(copy.mId.mSoundDesigner, "Someone Else");
    EXPECT_EQ(copy.mId.mType, "Keys");
    EXPECT_EQ(copy.mId.mSubtype, "Electric Piano");
    EXPECT_EQ(copy.mId.mPackName, "Elsewhere");
    EXPECT_EQ(Query("SELECT comment FROM Preset_Id WHERE key_id = " + key), "edited on stage");
    EXPECT_EQ(Query("SELECT file_path FROM Preset_Id WHERE key_id = " + key), bass);
    EXPECT_FALSE(fs::exists(elsewhere.Path() / "Zeph V")) << "nothing moved into the root";

    // A row of the song whose file lies outside the songs' folder (and the root): refused, the
    // file untouched.
    ZephTest::ScratchFolder outside;
    const fs::path stray = outside.Path() / "Stray";
    PresetData strayPreset = copy;
    ASSERT_TRUE(PresetData::WritePresetFile(stray, strayPreset));
    const std::string pad = P().GetPlaylists()[0].mEntries[1].mFilePath;
    const std::string padKey = Query("SELECT key_id FROM Preset_Id WHERE file_path = '" + pad + "'");
    Browser().GetModel().GetDatabase().execute("UPDATE Preset_Id SET file_path = ? WHERE key_id = ?",
                                               {stray.string(), std::stoll(padKey)});
    bool strayEdited = true, strayDeleted = true;
    Run([&] {
        strayEdited = Browser().updatePreset(edit, padKey, true, false, false);
        strayDeleted = Browser().DeletePreset(padKey, stray.string());
    });
    EXPECT_FALSE(strayEdited);
    EXPECT_FALSE(strayDeleted);
    EXPECT_TRUE(fs::is_regular_file(stray));
    EXPECT_EQ(Query("SELECT COUNT(*) FROM Preset_Id WHERE key_id = " + padKey), "1");
    Browser().GetModel().GetDatabase().execute("UPDATE Preset_Id SET file_path = ? WHERE key_id = ?",
                                               {pad, std::stoll(padKey)});

    // Deleted as the browser deletes a preset: by key and stored path.
    const fs::path copyFolder = PlaylistFolder() / "Verse" / CopyFolder(bass, PlaylistFolder() / "Verse");
    bool deleted = false;
    Run([&] { deleted = Browser().DeletePreset(key, Browser().GetPresetFilePath(key)); });
    EXPECT_TRUE(deleted);
    EXPECT_EQ(Listing(P()), (std::vector<std::string>{"Verse: Pad", "Chorus: Lead"}));
    EXPECT_EQ(Query("SELECT COUNT(*) FROM Preset_Id WHERE key_id = " + key), "0");
    EXPECT_EQ(Query("SELECT COUNT(*) FROM Preset_Playlists WHERE preset_key = " + key), "0");
    EXPECT_FALSE(fs::exists(copyFolder));
    EXPECT_EQ(ZephTest::ReadFile(PlaylistFolder() / "plugin.concert.xml").find("name=\"Bass\""), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(Root() / "Zeph V" / "User" / "Mine" / "Bass")) << "the library's preset stays";
}

// Deleting a bank takes the bank's presets as the browser lists them: the songs' copies of its
// presets (hidden rows of the same bank) stay in their songs.
TEST_F(Playlists, DeletingABankLeavesTheSongsCopiesOfItsPresets)
{
    TwoSongs();
    Run([&] { Browser().InitFilters(1, false, 0); }); // the library's files get their rows
    ASSERT_NE(Count("Preset_Id WHERE hide_in_browser = 0"), "0");
    Run([&] { Browser().DeletePack("Mine", 51); });
    EXPECT_FALSE(fs::exists(Root() / "Zeph V" / "User" / "Mine" / "Bass")) << "the bank's own presets go";
    EXPECT_EQ(Listing(P()), (std::vector<std::string>{"Verse: Bass Pad", "Chorus: Lead"}));
    for (const auto& entry : P().GetPlaylists()[0].mEntries)
        EXPECT_TRUE(fs::is_regular_file(entry.mFilePath)) << entry.mFilePath;
    EXPECT_EQ(Count("Preset_Playlists"), "3");
}

// The plug-in's first start, before it ever made its playlists.
class FirstStart : public Playlists
{
protected:
    bool CreatedAtSetUp() const override { return false; }
};

// Before the playlist controller exists, asking for it is an error said in the log; the
// lookup for callers that can do without one answers none.
TEST_F(FirstStart, AskingForThePlaylistsBeforeTheyExistIsAnErrorOnInit)
{
    ZephTest::LogCapture log({"init"});
    EXPECT_EQ(Browser().FindPlaylistController(), nullptr);
    try {
        Browser().GetPlaylistController();
        ADD_FAILURE() << "no exception";
    } catch (const Kestova::CException& error) {
        EXPECT_NE(std::string(error.what()).find("The playlist controller is notinitialized yet."), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(log.LevelOf("PresetBrowserController : PlaylistController not initialized yet !"), "error");
    Run([&] { Browser().CreatePlaylistController(); });
    EXPECT_EQ(Browser().GetPlaylistController(), Browser().FindPlaylistController());
    EXPECT_NE(Browser().GetPlaylistController(), nullptr);
}

TEST_F(FirstStart, TheOlderFileIsTakenOverOnce)
{
    Preset("Mine", "Bass", 0.1f);
    Preset("Mine", "Pad", 0.5f);
    const fs::path legacy = Root() / "User" / "plugin.playlist.xml";
    const std::string text = "<rootnode>"
                             "<playlist idx=\"0\" name=\"Live\"><item idx=\"0\" path=\"/Zeph V/User/Mine/Pad\"/>"
                             "<item idx=\"1\" path=\"/Zeph V/User/Mine/Bass\"/><item idx=\"2\" path=\"/../../etc/passwd\"/></playlist>"
                             "<playlist idx=\"1\" name=\"Live\"><item idx=\"0\" path=\"/Zeph V/User/Mine/Bass\"/></playlist>"
                             "</rootnode>";
    fs::create_directories(legacy.parent_path());
    ZephTest::WriteFile(legacy, text);
    Run([&] { Browser().CreatePlaylistController(); });
    // Taken over into a concert of their own, whose first (untitled) song moves below them.
    const std::vector<std::string> imported{"Live: Pad Bass", "Live (1): Bass", "Untitled Song:"};
    EXPECT_EQ(Listing(P()), imported);
    EXPECT_FALSE(fs::exists(legacy));
    float done = 0.0f;
    EXPECT_TRUE(controller->mPresetManager->GetPreferenceValue("LegacyPlaylistAlreadyLoaded", done));
    EXPECT_EQ(done, 1.0f);
    // The songs-into-concerts take-over is marked done too: there is a concert already.
    done = 0.0f;
    EXPECT_TRUE(controller->mPresetManager->GetPreferenceValue("LegacyPlaylistQw7AlreadyLoaded", done));
    EXPECT_EQ(done, 1.0f);
    Kestova::JuceKestovaLib::ProjectManager& projects = Browser().GetProjectManager();
    EXPECT_EQ(projects.GetCurrentProjectName(), "Orvane 3 Playlists");
    EXPECT_FALSE(projects.IsModified()) << "saved as taken over";
    EXPECT_EQ(projects.GetProjectList(), (std::vector<std::string>{"Orvane 3 Playlists"}))
        << "no concert per song besides it";
    // The saved concert holds the songs: loaded again, they come back.
    Run([&] { ASSERT_TRUE(P().CreatePlaylist("Later", -1, false)); });
    Run([&] { ASSERT_TRUE(projects.ReloadCurrentProject()); });
    EXPECT_EQ(Listing(P()), imported);

    // Once only: a file that shows up again is left alone.
    ZephTest::WriteFile(legacy, text);
    Run([&] { Browser().CreatePlaylistController(); });
    EXPECT_EQ(Listing(P()), imported);
    EXPECT_TRUE(fs::exists(legacy));
}

TEST_F(Playlists, AnArchiveComesBackUnderAFreeNameAndHostileMembersWriteNothing)
{
    TwoSongs();
    const fs::path archive = Root() / "Set.ovplaylist";
    bool exported = false;
    Run([&] { exported = P().ExportPlaylists({0}, archive.string()); });
    ASSERT_TRUE(exported);
    bool imported = false;
    Run([&] { imported = P().ImportPlaylists(archive.string()); });
    EXPECT_TRUE(imported);
    EXPECT_EQ(Listing(P()), (std::vector<std::string>{"Verse: Bass Pad", "Chorus: Lead", "Verse (1): Bass Pad"}));
    EXPECT_EQ(P().GetPlaylists()[2].mNotes, "");
    // Copies of their own, in the new song's folder.
    EXPECT_EQ(P().GetPlaylists()[2].mEntries[0].mFilePath.find((fs::weakly_canonical(PlaylistFolder()) / "Verse (1)").string()), 0u);

    // An archive made elsewhere: one good song, members that climb out or are absolute, and a
    // preset of another instrument.
    PresetData good;
    good.mId = {"User", "Keys", "", ""};
    good.mId.mInstrumentId = 51;
    PresetData foreign = good;
    foreign.mId.mName = "Alien";
    foreign.mId.mInstrumentId = 28;
    auto bytes = [](PresetData preset) {
        std::ostringstream out;
        preset.SaveToStream(out);
        return out.str();
    };
    const fs::path outside = Root() / "outside";
    const fs::path hostile = Root() / "Chorus.ovplaylist";
    {
        juce::ZipFile::Builder builder;
        auto add = [&](const std::string& name, const std::string& content) {
            builder.addEntry(new juce::MemoryInputStream(content.data(), content.size(), true), 9,
                             juce::String::fromUTF8(name.c_str()), juce::Time::getCurrentTime());
        };
        add("Chorus.ovplaylist/plugin.concert.xml",
            "<rootnode><playlist name=\"Chorus\"><preset name=\"Keys\" path=\"abcdef0123/User/User/Keys\"/>"
            "<preset name=\"Alien\" path=\"abcdef0124/User/User/Alien\"/></playlist></rootnode>");
        add("Chorus.ovplaylist/Chorus/abcdef0123/User/User/Keys", bytes(good));
        add("Chorus.ovplaylist/Chorus/abcdef0124/User/User/Alien", bytes(foreign));
        add("../x", "escaped");
        add("Chorus.ovplaylist/../../../outside", "escaped");
        add(outside.string(), "escaped");
        juce::FileOutputStream out(juce::File(hostile.string()));
        ASSERT_TRUE(builder.writeToStream(out, nullptr));
    }
    ZephTest::LogCapture errors{"playlist", "internal"};
    Run([&] { imported = P().ImportPlaylists(hostile.string()); });
    EXPECT_FALSE(imported) << "members were refused and one preset belongs to another instrument";
    EXPECT_EQ(Listing(P()).back(), "Chorus (1): Keys");
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_FALSE(fs::exists(Root() / "x"));
    EXPECT_FALSE(fs::exists(Root() / "User" / "x"));
    EXPECT_FALSE(fs::exists(PlaylistFolder() / "x"));
    EXPECT_EQ(errors.Count("refused"), 3u);
    // Nothing of the unpacking stays behind.
    for (const auto& entry : fs::directory_iterator(Root() / "User"))
        EXPECT_EQ(entry.path().filename().string().rfind("playlist-import-", 0), std::string::npos) << entry.path();

    // A file that is not there changes nothing.
    Run([&] { imported = P().ImportPlaylists((Root() / "none.ovplaylist").string()); });
    EXPECT_FALSE(imported);
}

// A preset manager whose presets named "Bass" need a sample (and one whose stored path climbs
// out), placed below a folder of the test's own on import.
class SamplesPresetManager : public PresetManager
{
public:
    using PresetManager::PresetManager;
    void CollectAdditionalFiles(PresetData& preset, std::vector<std::pair<std::string, std::string>>& files,
                                int) const override
    {
        if (preset.mId.mName == "Bass") {
            files.emplace_back(sample.string(), "Samples/kick.wav");
            files.emplace_back(sample.string(), "../../evil.wav");
            files.emplace_back((sample.parent_path() / "missing.wav").string(), "Samples/missing.wav");
        }
    }
    void PlaceImportedAdditionalFiles(PresetData&, std::vector<Kestova::JuceKestovaLib::FileToImport>& files, int) override
    {
        for (auto& file : files)
            file.mPath = placed / file.mPath;
    }
    fs::path sample;
    fs::path placed;
};

TEST_F(Playlists, AdditionalFilesTravelInTheArchiveAndLandOnlyWhereTheyArePlaced)
{
    TwoSongs();
    ZephTest::ScratchFolder other;
    ZephTest::WriteFile(other.Path() / "kick.wav", std::string("RIFF\0\x01kick", 10));
    SamplesPresetManager manager(*controller);
    manager.sample = other.Path() / "kick.wav";
    manager.placed = other.Path() / "placed" / "deep";
    auto browser = std::make_unique<PluginBrowserController>((other.Path() / "db.db3").string(), manager,
                                                             std::vector<std::string>{});
    Run([&] { browser->CreatePlaylistController(PlaylistFolder().string()); });
    PlaylistController& playlists = *browser->GetPlaylistController();
    const fs::path archive = other.Path() / "Verse.ovplaylist";
    ZephTest::LogCapture errors{"preset"};
    bool done = false;
    Run([&] { done = playlists.ExportPlaylists({0}, archive.string()); });
    ASSERT_TRUE(done);
    EXPECT_EQ(errors.Count("Couldn't find file to export: " + (other.Path() / "missing.wav").string()), 1u);
    {
        juce::ZipFile zip{juce::File(archive.string())};
        EXPECT_GE(zip.getIndexOfFileName("Verse.ovplaylist/Verse/"
                                         + juce::String(fs::path(P().GetPlaylists()[0].mEntries[0].mFilePath)
                                                            .lexically_relative(fs::weakly_canonical(PlaylistFolder() / "Verse"))
                                                            .generic_string())
                                         + ".SampleExport"),
                  0);
    }
    Run([&] { done = playlists.ImportPlaylists(archive.string()); });
    EXPECT_TRUE(done);
    EXPECT_EQ(Listing(playlists).back(), "Verse (1): Bass Pad");
    EXPECT_EQ(ZephTest::ReadFile(other.Path() / "placed" / "deep" / "Samples" / "kick.wav"), std::string("RIFF\0\x01kick", 10));
    EXPECT_FALSE(fs::exists(other.Path() / "evil.wav"));
    EXPECT_FALSE(fs::exists(other.Path() / "placed" / "evil.wav"));
    EXPECT_EQ(errors.Count("Couldn't import additional file: "), 1u);
    // The copies of the new song carry no pack and no mark.
    for (const auto& entry : playlists.GetPlaylists().back().mEntries)
        EXPECT_FALSE(fs::exists(entry.mFilePath + ".SampleExport"));
    EXPECT_EQ(ZephTest::ReadFile(PlaylistFolder() / "plugin.concert.xml").find("samples"), std::string::npos);
    Run([&] { browser.reset(); });
}

TEST_F(Playlists, TheArrowKeysStepThePlaylistOnlyWhileAnEntryIsCurrent)
{
    TwoSongs();
    struct Press
    {
        int key;
        bool answer;
        const char* current; // the current entry's name afterwards
    };
    const Press presses[] = {{juce::KeyPress::downKey, true, "Pad"},  {juce::KeyPress::downKey, true, "Lead"},
                             {juce::KeyPress::upKey, true, "Pad"},    {juce::KeyPress::leftKey, false, "Pad"},
                             {juce::KeyPress::returnKey, false, "Pad"}};
    Run([&] {
        ASSERT_LT(P().GetCurrentItemIndex(), 0);
        // Without a current entry the keys belong to the list, not the playlist.
        EXPECT_FALSE(Browser().HandleKeyPress(juce::KeyPress::downKey));
        EXPECT_LT(P().GetCurrentItemIndex(), 0);
        ASSERT_TRUE(P().SelectItemByProgramChange(0));
        for (const Press& press : presses) {
            EXPECT_EQ(Browser().HandleKeyPress(press.key), press.answer) << press.current;
            EXPECT_EQ(P().GetCurrentItem().mName, press.current);
        }
    });
}

// The playlist steps in place of the list only while an entry is current and the browser's
// playlist view is shown; a view that goes counts as none.
TEST_F(Playlists, ThePlaylistIsActiveOnlyWithACurrentEntryAndItsViewShown)
{
    TwoSongs();
    Run([&] {
        bool shown = true;
        EXPECT_FALSE(Browser().HasPlaylistView());
        EXPECT_FALSE(Browser().IsPlaylistActive()) << "no view, no entry";
        Browser().SetPlaylistView([&shown] { return shown; });
        EXPECT_TRUE(Browser().HasPlaylistView());
        EXPECT_FALSE(Browser().IsPlaylistActive()) << "no current entry";
        ASSERT_TRUE(P().SelectItemByProgramChange(0));
        EXPECT_TRUE(Browser().IsPlaylistActive());
        shown = false;
        EXPECT_FALSE(Browser().IsPlaylistActive()) << "the view hidden";
        EXPECT_TRUE(Browser().HandleKeyPress(juce::KeyPress::downKey)) << "the keys a playlist view passes on";
        shown = true;
        EXPECT_TRUE(Browser().IsPlaylistActive());
        P().SelectItem(-1, true, true);
        EXPECT_FALSE(Browser().IsPlaylistActive()) << "the entry no longer current";
        Browser().SetPlaylistView({});
        EXPECT_FALSE(Browser().HasPlaylistView());
    });
}

// While the playlist is active the keyboard's browsing goes through it: the preset encoder cues
// the next or previous entry over the song headers without loading it, validating plays the cued
// one; the filter encoder steps song by song, each loaded at its first entry; the display shows
// the current entry under its song. With the playlist view hidden the same encoder browses the
// filter tree again.
TEST_F(Playlists, TheKeyboardBrowsesTheActivePlaylistEntryBySongAndCuesBeforeLoading)
{
    TwoSongs();
    Run([&] {
        bool shown = true;
        Browser().SetPlaylistView([&shown] { return shown; });
        ASSERT_TRUE(P().SelectItemByProgramChange(0));
        ASSERT_EQ(P().GetCurrentItem().mName, "Bass");
        PresetDisplayInfo info = Browser().GetCurrentFilterEntry();
        EXPECT_EQ(info.mHeading, "Verse");
        EXPECT_NE(info.mName.find(" - Bass"), std::string::npos) << info.mName;

        struct Step
        {
            int browse;      // the preset encoder's step, 0 for none
            bool validate;   // then the validate button
            const char* cued;
            const char* current;
        };
        const Step steps[] = {{1, false, "Pad", "Bass"}, {1, false, "Lead", "Bass"}, {1, false, "Lead", "Bass"},
                              {-1, false, "Pad", "Bass"}, {0, true, "Pad", "Pad"}, {-1, true, "Bass", "Bass"}};
        for (const Step& step : steps) {
            if (step.browse != 0) {
                const PresetIdentity cued = Browser().BrowsePresets(step.browse);
                EXPECT_NE(cued.mName.find(std::string(" - ") + step.cued), std::string::npos) << cued.mName;
                EXPECT_FALSE(cued.mBank.empty()) << "the cued entry's song";
            }
            if (step.validate)
                Browser().LoadSelectedPreset();
            EXPECT_EQ(P().GetCurrentItem().mName, step.current) << step.cued;
            EXPECT_EQ(controller->mPresetManager->GetEditedPreset().mId.mName, step.current) << "the sound follows";
        }

        info = Browser().BrowseFilters(1);
        EXPECT_EQ(P().GetCurrentItem().mName, "Lead") << "the next song at its first entry";
        EXPECT_EQ(info.mHeading, "Chorus");
        EXPECT_NE(info.mName.find(" - Lead"), std::string::npos) << info.mName;
        Browser().BrowseFilters(1);
        EXPECT_EQ(P().GetCurrentItem().mName, "Lead") << "no song after the last";
        info = Browser().BrowseFilters(-1);
        EXPECT_EQ(P().GetCurrentItem().mName, "Bass");
        EXPECT_EQ(info.mHeading, "Verse");
        EXPECT_EQ(Browser().ValidateFilter(true).mHeading, "Verse");
        EXPECT_EQ(Browser().ActivateFilterCategory().mHeading, "Verse") << "no filter tree in the playlist";
        EXPECT_EQ(Browser().ActivateFilterPreset(), (std::pair<std::string, std::string>{"Verse", "Bass"}));

        shown = false;
        EXPECT_EQ(Browser().BrowseFilters(1).mHeading, "Types") << "the view hidden: the filter tree";
        EXPECT_EQ(P().GetCurrentItem().mName, "Bass");
        Browser().SetPlaylistView({});
    });
}

TEST_F(Playlists, TheKeyboardsButtonsStepEntriesAndWhileItBrowsesSongBySong)
{
    TwoSongs();
    const std::string bells = Preset("Mine", "Bells", 0.3f);
    Run([&] {
        ASSERT_TRUE(P().CreatePlaylist("Empty Bridge", -1, false));
        ASSERT_TRUE(P().CreatePlaylist("Outro", -1, false));
        P().DropInConcert({bells}, 3, -1);
    });
    ASSERT_EQ(Listing(P()), (std::vector<std::string>{"Verse: Bass Pad", "Chorus: Lead", "Empty Bridge:", "Outro: Bells"}));
    Run([&] {
        Browser().SetPlaylistView([] { return true; });
        ASSERT_TRUE(P().SelectItemByProgramChange(0));
        // Not browsing: entry by entry.
        EXPECT_EQ(Browser().SelectNextPreset(true), -1);
        EXPECT_EQ(P().GetCurrentItem().mName, "Pad");
        // Browsing (the back button): song by song at each song's first entry, over the empty song,
        // wrapping once at either end.
        Browser().ActivateFilterCategory();
        ASSERT_TRUE(Browser().IsHardwareBrowsing());
        const struct
        {
            bool next;
            const char* current;
        } steps[] = {{true, "Lead"}, {true, "Bells"}, {true, "Bass"}, {false, "Bells"}, {false, "Lead"},
                     {false, "Bass"}, {false, "Bells"}};
        for (const auto& step : steps) {
            if (step.next)
                Browser().SelectNextPreset(true);
            else
                Browser().SelectPreviousPreset(true);
            EXPECT_EQ(P().GetCurrentItem().mName, step.current) << (step.next ? "next" : "previous");
            EXPECT_EQ(controller->mPresetManager->GetEditedPreset().mId.mName, step.current) << "the sound follows";
        }
        // Leaving the browsing: entry by entry again.
        Browser().ActivateFilterPreset();
        EXPECT_FALSE(Browser().IsHardwareBrowsing());
        Browser().SelectPreviousPreset(true);
        EXPECT_EQ(P().GetCurrentItem().mName, "Lead");
        Browser().SetPlaylistView({});
    });
}

TEST_F(Playlists, ProgramChangesAndStepsWalkTheEntriesOverTheSongHeaders)
{
    TwoSongs();
    struct Step
    {
        std::function<bool(PlaylistController&)> call;
        bool answer;
        std::string current; // the current entry's name
    };
    auto name = [&](PlaylistController& p) { return p.GetCurrentItem().mName; };
    const Step steps[] = {
        {[](PlaylistController& p) { return p.SelectItemByProgramChange(0); }, true, "Bass"},
        {[](PlaylistController& p) { return p.SelectItemByProgramChange(2); }, true, "Lead"},
        {[](PlaylistController& p) { return p.SelectItemByProgramChange(1); }, true, "Pad"},
        {[](PlaylistController& p) { return p.SelectItemByProgramChange(3); }, false, "Pad"},
        {[](PlaylistController& p) { return p.SelectNextItem(); }, true, "Lead"},
        {[](PlaylistController& p) { return p.SelectNextItem(); }, false, "Lead"},
        {[](PlaylistController& p) { return p.SelectPreviousItem(); }, true, "Pad"},
        {[](PlaylistController& p) { return p.SelectItem(3, false, false); }, true, "Pad"},  // a header
        {[](PlaylistController& p) { return p.SelectItem(5, false, false); }, false, "Pad"}, // past the end
        {[](PlaylistController& p) { return p.SelectItemInSong(0, 0); }, true, "Bass"},
    };
    for (const Step& step : steps) {
        bool answer = false;
        std::string current;
        Run([&] {
            answer = step.call(P());
            current = name(P());
        });
        EXPECT_EQ(answer, step.answer) << step.current;
        EXPECT_EQ(current, step.current);
    }
    // The names shown and the browse cursor, which marks without loading.
    Run([&] {
        EXPECT_EQ(P().GetCurrentItemNames(), (std::pair<std::string, std::string>{"Verse", "Bass"}));
        P().CueItem(1);
        EXPECT_EQ(P().GetCuedItemLabel(), "0 - Bass");
        P().CueNextSong();
        EXPECT_EQ(P().GetCuedItemIndex(), 4);
        EXPECT_EQ(P().GetCuedSongName(), "Chorus");
        P().CuePreviousSong();
        EXPECT_EQ(P().GetCuedItemIndex(), 1);
        P().CuePreviousSong();
        EXPECT_EQ(P().GetCuedItemIndex(), -1) << "in the first song the cursor is cleared";
        P().CueItem(5);
        EXPECT_EQ(P().GetCuedItemIndex(), -1) << "past the end changes nothing";
        P().CueItem(4);
        P().LoadCuedItem();
        EXPECT_EQ(P().GetCurrentItem().mName, "Lead");
    });
    // A bank select moves the song the program changes count from.
    Run([&] {
        P().SetCurrentBank(1);
        EXPECT_TRUE(P().SelectItemByProgramChange(0));
        EXPECT_EQ(P().GetCurrentItem().mName, "Lead");
        EXPECT_FALSE(P().SelectItemByProgramChange(1));
    });
}

// Leaving a modified entry saves its sound into the entry's copy only when the preference asks
// for it (missing: never; 1: changes are dropped), and only while the edited preset is that entry.
TEST_F(Playlists, AModifiedEntryIsSavedOnLeavingItAsThePreferenceSays)
{
    TwoSongs();
    struct Case
    {
        const char* name;
        float preference; // < 0: not set
        bool sameEntry;   // the edited preset is the current entry's
        bool saved;
    };
    const Case cases[] = {
        {"no preference", -1.0f, true, false},
        {"changes kept", 0.0f, true, true},
        {"changes dropped", 1.0f, true, false},
        {"a library preset loaded meanwhile", 0.0f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bass = P().GetPlaylists()[0].mEntries[0].mFilePath;
        PresetData before;
        ASSERT_TRUE(PresetData::ReadPresetFile(bass, before, false, false));
        Run([&] {
            Browser().GetProjectManager().SetModified(false);
            if (c.preference >= 0.0f)
                controller->mPresetManager->SetPreferenceValue(PlaylistController::kBypassAutosavePreference, c.preference, false);
            ASSERT_TRUE(P().SelectItem(1, true, true));
            auto id = before.mId;
            if (!c.sameEntry)
                id.mPlaylistPreset = 0;
            controller->mPresetManager->SetEditedPresetId(id);
            controller->mPresetManager->SetModified(true);
            ASSERT_TRUE(P().SelectItem(2, false, true));
        });
        PresetData after;
        ASSERT_TRUE(PresetData::ReadPresetFile(bass, after, false, false));
        EXPECT_EQ(after.mValues != before.mValues, c.saved);
        EXPECT_EQ(controller->mPresetManager->IsModified(), !c.saved);
        // The saved copy is a change of the concert it belongs to.
        EXPECT_EQ(Browser().GetProjectManager().IsModified(), c.saved);
        if (c.saved) {
            // Back to the copy's own values for the next case.
            EXPECT_TRUE(PresetData::WritePresetFile(bass, before));
        }
    }
}

TEST_F(Playlists, SongsKeepTheirIndexesAndNamesThroughMovesRenamesAndDeletes)
{
    const std::string a = Preset("Mine", "A", 0.1f);
    Run([&] {
        for (const char* song : {"S0", "S1", "S2", "S3", "S4"})
            ASSERT_TRUE(P().CreatePlaylist(song, -1, false));
        std::vector<std::string> five;
        for (int i = 0; i < 5; ++i)
            five.push_back(a);
        P().DropInConcert(five, 0, -1);
        for (int i = 0; i < 5; ++i)
            P().RenamePresetInPlaylist(0, i, "E" + std::to_string(i));
    });
    EXPECT_EQ(Listing(P())[0], "S0: E0 E1 E2 E3 E4");
    struct Case
    {
        const char* name;
        std::function<void(PlaylistController&)> change;
        std::vector<std::string> listing;
    };
    const Case cases[] = {
        {"entry 1 to 3", [](PlaylistController& p) { p.MoveEntry(0, 1, 0, 3); },
         {"S0: E0 E2 E3 E1 E4", "S1:", "S2:", "S3:", "S4:"}},
        {"entry 3 back to 1", [](PlaylistController& p) { p.MoveEntry(0, 3, 0, 1); },
         {"S0: E0 E1 E2 E3 E4", "S1:", "S2:", "S3:", "S4:"}},
        {"entry 0 to the end of S1", [](PlaylistController& p) { p.MoveEntry(0, 0, 1, -1); },
         {"S0: E1 E2 E3 E4", "S1: E0", "S2:", "S3:", "S4:"}},
        {"song 0 to place 2", [](PlaylistController& p) { p.MovePlaylist(0, 2); },
         {"S1: E0", "S2:", "S0: E1 E2 E3 E4", "S3:", "S4:"}},
        {"rename S0 to Intro", [](PlaylistController& p) { EXPECT_TRUE(p.RenamePlaylist(2, "Intro")); },
         {"S1: E0", "S2:", "Intro: E1 E2 E3 E4", "S3:", "S4:"}},
        {"rename in other letter case refused", [](PlaylistController& p) { EXPECT_FALSE(p.RenamePlaylist(2, "intro")); },
         {"S1: E0", "S2:", "Intro: E1 E2 E3 E4", "S3:", "S4:"}},
        {"a name that climbs out refused", [](PlaylistController& p) { EXPECT_FALSE(p.RenamePlaylist(2, "../x")); },
         {"S1: E0", "S2:", "Intro: E1 E2 E3 E4", "S3:", "S4:"}},
        {"delete 1 and 3", [](PlaylistController& p) {
             std::vector<std::int32_t> gone{3, 1};
             p.DeletePlaylists(gone);
         },
         {"S1: E0", "Intro: E1 E2 E3 E4", "S4:"}},
        {"song and song (1)", [](PlaylistController& p) {
             EXPECT_FALSE(p.CreatePlaylist("s1", -1, false));
             EXPECT_TRUE(p.CreatePlaylist("S1 (4)", 0, true));
         },
         {"S1 (1):", "S1: E0", "Intro: E1 E2 E3 E4", "S4:"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run([&] { c.change(P()); });
        EXPECT_EQ(Listing(P()), c.listing);
        // Indexes without gaps, in the database as in memory, and every copy where its row says.
        std::string gaps;
        Browser().GetModel().GetDatabase().execute(
            "SELECT COUNT(*) FROM Playlists p WHERE p.idx >= (SELECT COUNT(*) FROM Playlists)", gaps);
        EXPECT_EQ(gaps, "0");
        for (const auto& song : P().GetPlaylists())
            for (std::size_t i = 0; i < song.mEntries.size(); ++i) {
                EXPECT_EQ(song.mEntries[i].mPosition, static_cast<std::int32_t>(i));
                EXPECT_TRUE(fs::is_regular_file(song.mEntries[i].mFilePath)) << song.mEntries[i].mFilePath;
                EXPECT_EQ(fs::path(song.mEntries[i].mFilePath).parent_path().parent_path().parent_path().parent_path(),
                          fs::weakly_canonical(PlaylistFolder() / song.mName));
            }
    }
    EXPECT_FALSE(fs::exists(PlaylistFolder() / "S0"));
    EXPECT_FALSE(fs::exists(PlaylistFolder() / "S2"));
    EXPECT_FALSE(fs::exists(PlaylistFolder() / "S3"));
    EXPECT_TRUE(fs::exists(PlaylistFolder() / "Intro"));
    EXPECT_EQ(Count("Preset_Playlists"), "5");
}

TEST_F(Playlists, AddingPastTheLimitAddsNothing)
{
    const std::string a = Preset("Mine", "A", 0.1f);
    ZephTest::LogCapture errors{"internal"};
    Run([&] {
        ASSERT_TRUE(P().CreatePlaylist("Full", -1, false));
        std::vector<PresetData> many(127);
        PresetData one;
        ASSERT_TRUE(PresetData::ReadPresetFile(a, one, true, false));
        for (auto& preset : many)
            preset = one;
        P().AddPresetsToPlaylist(many, 0, -1);
        EXPECT_EQ(P().GetPlaylists()[0].mEntries.size(), 127u);
        P().AddPresetsToPlaylist({one, one}, 0, -1);
        EXPECT_EQ(P().GetPlaylists()[0].mEntries.size(), 127u);
        P().AddPresetsToPlaylist({one}, 0, 0);
        EXPECT_EQ(P().GetPlaylists()[0].mEntries.size(), 128u);
        P().AddPresetsToPlaylist({one}, 5, -1);
        // A full song still takes a replacement; a position past its end takes nothing.
        PresetData other = one;
        other.mId.mName = "Other";
        const std::string replaced = P().GetPlaylists()[0].mEntries[3].mFilePath;
        EXPECT_TRUE(P().ReplacePresetInPlaylist(0, 3, other));
        EXPECT_EQ(P().GetPlaylists()[0].mEntries.size(), 128u);
        EXPECT_EQ(P().GetPlaylists()[0].mEntries[3].mName, "Other");
        EXPECT_FALSE(fs::exists(replaced));
        EXPECT_FALSE(P().ReplacePresetInPlaylist(0, 128, other));
    });
    EXPECT_EQ(errors.Count("because it would exceed the maximum number of presets inside a playlist"), 1u);
    EXPECT_EQ(errors.Count("Could not find playlist with index 5 in database."), 1u);
}

// Presets added before the current entry, in its song or an earlier one, leave the same entry
// current (its item index moves with it); presets added after it change nothing.
TEST_F(Playlists, AddingPresetsKeepsTheCurrentEntryCurrent)
{
    TwoSongs();
    const std::string extra = Preset("Mine", "Extra", 0.3f);
    struct Case
    {
        const char* current;  // the entry made current first
        std::int32_t song;    // where the preset goes
        std::int32_t position;
    };
    const Case cases[] = {
        {"Lead", 0, -1}, // an earlier song
        {"Pad", 0, 0},   // its own song, before it
        {"Pad", 0, 1},   // its own song, at its place
        {"Bass", 1, -1}, // a later song
        {"Lead", 1, 0},  // its own song, at its place (position 0)
    };
    for (const Case& c : cases) {
        Run([&] {
            std::int32_t item = -1;
            for (std::size_t i = 0; i < P().GetItems().size(); ++i)
                if (!P().GetItems()[i].mIsSongHeader && P().GetItems()[i].mEntry.mName == c.current)
                    item = static_cast<std::int32_t>(i);
            ASSERT_GE(item, 0);
            const std::string path = P().GetItems()[static_cast<std::size_t>(item)].mEntry.mFilePath;
            ASSERT_TRUE(P().SelectItem(item, true, true));
            P().DropInConcert({extra}, c.song, c.position);
            EXPECT_EQ(P().GetCurrentItem().mName, c.current) << c.current << " song " << c.song << " at " << c.position;
            EXPECT_EQ(P().GetCurrentItemIndex(), P().FindItemByPath(path)) << c.current;
        });
    }
}

TEST(PlaylistFolders, CopyDirectoryCopiesTreesAndRefusesAnExistingDestination)
{
    ZephTest::ScratchFolder scratch;
    const fs::path source = scratch.Path() / "src";
    fs::create_directories(source / "a" / "b");
    ZephTest::WriteFile(source / "a" / "b" / "file", "x");
    fs::create_directories(source / "empty");
    Kestova::WrapperLib::CopyDirectory(source, scratch.Path() / "dst");
    EXPECT_EQ(ZephTest::ReadFile(scratch.Path() / "dst" / "a" / "b" / "file"), "x");
    EXPECT_TRUE(fs::is_directory(scratch.Path() / "dst" / "empty"));
    fs::create_directories(scratch.Path() / "there");
    try {
        Kestova::WrapperLib::CopyDirectory(source, scratch.Path() / "there");
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Destination directory " + (scratch.Path() / "there").string() + " already exists or is not empty");
    }
    EXPECT_THROW(Kestova::WrapperLib::CopyDirectory(scratch.Path() / "none", scratch.Path() / "d2"), std::runtime_error);
    const std::string id = Kestova::WrapperLib::GenerateRandomHexId("%%%%%%%%%%");
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{10}")));
    EXPECT_EQ(Kestova::WrapperLib::GenerateRandomHexId("ab-c"), "ab-c");
    EXPECT_EQ(Kestova::WrapperLib::GenerateRandomHexId(""), "");
}

TEST_F(Playlists, TheLivePanelFollowsTheCurrentEntryAndPublishesItsTexts)
{
    TwoSongs();
    std::vector<std::function<void()>> posted;
    std::vector<std::string> texts;
    std::unique_ptr<PlaylistLivePanelModel> panel;
    Run([&] {
        panel = std::make_unique<PlaylistLivePanelModel>(*controller->mPresetManager,
                                                         [&](std::function<void()> work) { posted.push_back(work); });
        panel->mSongPresetNameChanged.connect([&](const std::string& text) { texts.push_back(text); });
        panel->OnPlaylistsChanged();
    });
    auto drain = [&] {
        Run([&] {
            for (std::size_t i = 0; i < posted.size(); ++i)
                posted[i]();
            posted.clear();
        });
    };
    // The GUI XML finds the texts and the steps by name.
    Kestova::JuceKestovaLib::DeclarativeUI::SignalSlotEntry entry;
    for (const char* name : {"song-name-changed", "song-notes-changed", "preset-name-changed", "preset-comments-changed",
                             "song-preset-name-changed"})
        EXPECT_TRUE(panel->GetSignal(name, entry)) << name;
    for (const char* name : {"previous-preset", "next-preset", "previous-song", "next-song"})
        EXPECT_TRUE(panel->GetSlot(name, entry)) << name;
    EXPECT_EQ(panel->GetSongButtons().size(), 2u);
    EXPECT_TRUE(panel->GetSongButtons()[0].mLit);
    ASSERT_EQ(panel->GetEntryButtons().size(), 2u);
    EXPECT_EQ(texts.back(), "Verse : ");

    // Program change 2 loads Chorus's entry: the panel switches to Chorus and lights it.
    Run([&] { P().SelectItemByProgramChange(2); });
    drain();
    EXPECT_EQ(panel->GetDisplayedSong(), 1);
    ASSERT_EQ(panel->GetEntryButtons().size(), 1u);
    EXPECT_TRUE(panel->GetEntryButtons()[0].mLit);
    EXPECT_EQ(texts.back(), "Chorus : Lead");
    EXPECT_EQ(panel->GetSongScrollTarget(), 1);
    EXPECT_EQ(panel->GetEntryScrollTarget(), -1) << "the first entry is not scrolled";

    // "next-song" at the last song does nothing; "previous-song" loads the first entry of Verse.
    Run([&] { panel->NextSong(); });
    EXPECT_EQ(panel->GetDisplayedSong(), 1);
    Run([&] { panel->PreviousSong(); });
    drain();
    EXPECT_EQ(panel->GetDisplayedSong(), 0);
    EXPECT_EQ(P().GetCurrentItem().mName, "Bass");
    EXPECT_EQ(texts.back(), "Verse : Bass");

    // Down steps to the next entry; a cued entry that is not lit is marked with the hover colour.
    bool used = false;
    Run([&] { used = panel->KeyPressed(PlaylistLivePanelModel::Key::Down, false, false, false); });
    drain();
    EXPECT_TRUE(used);
    EXPECT_EQ(P().GetCurrentItem().mName, "Pad");
    Run([&] { used = panel->KeyPressed(PlaylistLivePanelModel::Key::Down, true, false, false); });
    EXPECT_FALSE(used);
    Run([&] { P().CueItem(1); });
    EXPECT_EQ(panel->GetEntryButtons()[0].mBackground, PlaylistLivePanelModel::Background::CuedUnlit);
    EXPECT_EQ(panel->GetEntryButtons()[1].mBackground, PlaylistLivePanelModel::Background::Lit);

    // Clicking Verse's button (the current song) only shows it; clicking an entry loads it.
    Run([&] { panel->ClickEntry(0); });
    EXPECT_EQ(P().GetCurrentItem().mName, "Bass");
    Run([&] { panel->ClickSong(0); });
    drain();
    EXPECT_EQ(panel->GetDisplayedSong(), 0);
    EXPECT_EQ(P().GetCurrentItem().mName, "Bass");
    Run([&] { panel->ClickSong(1); });
    drain();
    EXPECT_EQ(panel->GetDisplayedSong(), 1);
    EXPECT_EQ(P().GetCurrentItem().mName, "Lead");

    // Without songs the panel shows nothing and says nothing.
    Run([&] {
        std::vector<std::int32_t> all{0, 1};
        P().DeletePlaylists(all);
    });
    drain();
    EXPECT_FALSE(panel->IsSongColumnVisible());
    EXPECT_FALSE(panel->IsEntryColumnVisible());
    EXPECT_EQ(texts.back(), " : ");
    Run([&] { panel.reset(); });
}

} // namespace

namespace {

// The browser keeps the songs as concerts: once, every song becomes a concert of its own while the
// songs on screen stay; every change of the songs marks the current concert modified, and the
// toolbar's concert import reaches the browser's manager.
TEST_F(Playlists, SongsBecomeConcertsOnceAndChangesMarkTheCurrentConcert)
{
    TwoSongs();
    Run([&] { Browser().CreatePlaylistController(); });
    Kestova::JuceKestovaLib::ProjectManager& projects = Browser().GetProjectManager();
    EXPECT_EQ(projects.GetProjectsFolder(), Root() / "projects") << "beside User/Playlist";
    EXPECT_EQ(projects.GetProjectList(), (std::vector<std::string>{"Verse", "Chorus"}));
    EXPECT_EQ(projects.GetCurrentProjectName(), "");
    EXPECT_EQ(Listing(P()), (std::vector<std::string>{"Verse: Bass Pad", "Chorus: Lead"})) << "nothing on screen changed";
    EXPECT_EQ(controller->mPresetManager->GetProjectImporter(),
              static_cast<Kestova::WrapperLib::IPresetManager::IProjectImporter*>(&Browser()));

    // Made again (the next start): no second round of concerts.
    Run([&] { Browser().CreatePlaylistController(); });
    EXPECT_EQ(Browser().GetProjectManager().GetProjectList(), (std::vector<std::string>{"Verse", "Chorus"}));

    Kestova::JuceKestovaLib::ProjectManager& again = Browser().GetProjectManager();
    Run([&] { ASSERT_TRUE(again.LoadProject("Verse", false, true, true)); });
    EXPECT_EQ(Listing(P()), (std::vector<std::string>{"Verse: Bass Pad"}));
    EXPECT_FALSE(again.IsModified());
    Run([&] { ASSERT_TRUE(P().CreateNewPlaylist()); });
    EXPECT_TRUE(again.IsModified()) << "a new song is a change of the concert";
    Run([&] { ASSERT_TRUE(again.SaveProject()); });
    EXPECT_FALSE(again.IsModified());
    Run([&] { ASSERT_TRUE(again.LoadProject("Chorus", false, true, true)); });
    EXPECT_EQ(Listing(P()), (std::vector<std::string>{"Chorus: Lead"}));
    EXPECT_FALSE(again.IsModified()) << "reading the concert's playlist file is no change";
    Run([&] { ASSERT_TRUE(again.LoadProject("Verse", false, true, true)); });
    EXPECT_EQ(Listing(P()), (std::vector<std::string>{"Verse: Bass Pad", "Untitled Song:"}));

    // The playlist file lost: the current concert's archive gives the songs back (without the
    // song added since its last save).
    Run([&] { ASSERT_TRUE(P().CreatePlaylist("Unsaved", -1, false)); });
    fs::remove(PlaylistFolder() / "plugin.concert.xml");
    Run([&] { Browser().CreatePlaylistController(); });
    EXPECT_EQ(Listing(P()), (std::vector<std::string>{"Verse: Bass Pad", "Untitled Song:"}));
}

} // namespace
