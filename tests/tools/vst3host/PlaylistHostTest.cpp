// The songs panel of the preset browser in the hosted editor, with real X pointer and key events
// through the test host on the built bundle: NEW makes a song whose name is typed in place, three
// result rows dragged onto its header become its entries in the list's order (copies in the song's
// folder), an entry dragged one item down moves, a second song is deleted after its question
// (only its folder goes), and in a second run on the same data the songs are back, a click on an
// entry plays its preset as the preset loaded from the result list plays, and the stage view
// (LIVE) lights the preset clicked there and follows a program change; an entry's menu at the
// pointer, the copy keys, a drop on the result list, the notes field and a state reload. The layout is
// tools/make-gui.py's at 100 %: the browser at (12, 60), the songs' rows 24 pixels high from
// y 162 (a 10-pixel gap above every header but the first), the result rows 24 pixels high from
// y 192.

#include "HostRunner.h"
#include "SongFolderModule.h"
#include "jucekestovalib/PresetBrowser/DatabaseTestSupport.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/Project/ProjectManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace playlist_host_test {

using namespace ZephTest::Host;
namespace fs = std::filesystem;

const char* const kScreen = "-screen 0 1920x1200x24 +extension GLX";

const Point kPresetsTab = Header::kPresets;
const Point kSongsButton{1120, 108};
const Point kNewSong{224, 143};
const Point kPopupOk{788, 450};
const Point kWarningOk{788, 486};
// The songs panel's LIVE button. The stage view over the browser: the song buttons (44 pixels
// high) stacked from (24, 100), the shown song's preset buttons (64 pixels high) from (454, 100);
// probes lie at a column's right end, clear of the names.
const Point kLiveButton{186, 143};
Point LiveSong(int i)
{
    return {410, 122 + 44 * i};
}
Point LiveEntry(int i)
{
    return {1270, 132 + 64 * i};
}
const Point kLiveSecond = LiveEntry(1);
const Point kLiveThird = LiveEntry(2);
const Point kConcertButton{798, 78};
const Point kLiveNextPreset{1168, 78};
// The columns' own face where no button lies.
const char* const kColumnFace = "20252B";
const char* const kUnlitFace = "252A31";
const char* const kLit = "3FD0C8";
// The face of a question's button, its pointer away.
const char* const kQuestionButton = "2B2F36";
// The chosen song's notes field under the songs' list, and how far below the pointer an entry
// menu's Save As Preset lies (four entries and the separator).
const Point kNotesField{174, 797};
const int kSaveAsPresetOffset = 8 + 4 * 18 + 9;

// The result list's row r and the songs view's item i (items of the first song only, plus the
// header after it).
Point Row(int r)
{
    return {436, 204 + 24 * r};
}
Point Item(int i)
{
    return {100, 174 + 24 * i};
}

std::string At(Point point)
{
    return std::to_string(point.first) + "," + std::to_string(point.second);
}

// The face of a selected row, in the result list and in the songs view.
const char* const kSelected = "1F4A4A";

// The result list's row r clicked (with Ctrl held, added to the selection). The list takes a click
// as a single one only once its double-click window has passed: the next step waits until the row
// shows selected (its top edge, clear of the text).
std::string Pick(int r)
{
    return " --click " + At(Row(r)) + " --wait-pixel " + At({Row(r).first, 194 + 24 * r}) + "," + kSelected + ",6,10";
}

// The PRESETS page, then its songs panel.
const std::string kOpenSongs = " --click " + At(kPresetsTab) + " --click " + At(kSongsButton);
// Songs start closed, their entries hidden: the first song's arrow, at its header's left edge,
// opens it (a song that presets were dropped onto opens by itself).
const std::string kOpenFirstSong = " --click 34,174";
// A hold: the name popup's field takes the keys half a second after the popup opens.
const std::string kNameFieldHold = " --wait 0.9";

double Field(const HostRun& run, const std::string& stage, std::size_t field)
{
    for (const Record& record : run.All("level"))
        if (record.size() > field && record[1] == stage)
            return std::atof(record[field].c_str());
    return std::nan("");
}

// The songs of the playlist file: "Song: entry, entry".
std::vector<std::string> Songs(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    std::vector<std::string> songs;
    const std::regex tag("<(playlist|preset) name=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), tag); it != std::sregex_iterator(); ++it) {
        if ((*it)[1] == "playlist")
            songs.push_back((*it)[2].str() + ":");
        else if (!songs.empty())
            songs.back() += " " + (*it)[2].str();
    }
    return songs;
}

class PlaylistHost : public ::testing::Test
{
protected:
    ZephTest::ScratchFolder work;

    HostRun Editor(const std::string& options)
    {
        const std::string data = (work.Path() / "data").string();
        ZephTest::ScopedEnv own("ZEPH_PROGRAMDATA", data.c_str());
        return RunHost(work.Path(), "editor " + Quote(ZEPH_VST3_BUNDLE) + " --change-timeout 1 " + options, kScreen,
                       XServer::kPrivate);
    }
    fs::path Playlists() const { return work.Path() / "data" / "Kestova" / "zeph_vst3" / "User" / "Playlist"; }
};

TEST_F(PlaylistHost, SongsAreFilledByDraggingRowsReorderedDeletedAndPlayTheirPresets)
{
    const std::string open = kOpenSongs;
    // The result rows 0, 1, 2 are Acid Line, Bell Tone and Bright Pluck (the list sorts by name).
    const std::string select = " --key Control_L:down" + Pick(0) + Pick(1) + Pick(2) + " --key Control_L:up";
    // Pressed on a selected row, carried left onto the lower half of the song's header.
    const std::string dragRows = " --press " + At(Row(0)) + " --move 436,190 --move 300,182 --move 120,180 --lift 100,180";
    // The first entry pressed and carried onto the lower half of the second.
    const std::string dragEntry = " --press " + At(Item(1)) + " --move 100,206 --move 100,216 --lift 100,228";
    // The second song's header lies below the first song's header and three entries, and a gap.
    const Point secondHeader{100, 162 + 4 * 24 + 10 + 12};
    const HostRun edits =
        Editor(open + " --click " + At(kNewSong) + " --type Verse --key Return" + select + dragRows + " --click "
               + At(kWarningOk) + dragEntry + " --click " + At(kNewSong) + " --type Encore --key Return --click "
               + At(secondHeader) + " --key Delete --click " + At(kPopupOk));
    const std::vector<Record> picks = edits.All("wait-pixel");
    ASSERT_EQ(picks.size(), 3u) << edits.output;
    for (const Record& pick : picks)
        EXPECT_TRUE(pick.size() > 3 && pick[3] == "1") << pick[1] << ": the row did not show selected\n" << edits.output;
    ASSERT_EQ(edits.status, 0) << edits.output;
    EXPECT_EQ(Songs(Playlists() / "plugin.concert.xml"),
              (std::vector<std::string>{"Verse: Bell Tone Acid Line Bright Pluck"}))
        << edits.output;
    EXPECT_TRUE(fs::is_directory(Playlists() / "Verse"));
    EXPECT_FALSE(fs::exists(Playlists() / "Encore")) << "the deleted song's folder goes";
    std::size_t copies = 0;
    for (const auto& entry : fs::recursive_directory_iterator(Playlists() / "Verse"))
        copies += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(copies, 3u) << "one copy per entry in the song's folder";
    for (const auto& entry : fs::directory_iterator(Playlists()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();

    // A second run on the same data: the song is back; its third entry (Bright Pluck) plays as
    // the preset loaded from the result list does (Round Sub, the list's row 26, played between them).
    // (No automation of the second oscillator here: the host would send it once, and a preset
    // load in between sets it back without the host knowing.)
    const std::string quiet = " --level 100";
    const Point entry3 = Item(3);
    // Bright Pluck from the result list, then Round Sub (its click scrolls the list), then the entry.
    // Then LIVE: a click on the stage view's Bright Pluck lights it, and a program change 1 moves
    // the light to the song's second preset (Acid Line).
    // Between them the Up key in the songs view: the entry before (Acid Line) is chosen and plays.
    // The light is waited for where it goes (wait-pixel1, wait-pixel2).
    const std::string live = " --click " + At(kLiveButton) + " --click " + At(kLiveThird) + " --wait-pixel "
                             + At(kLiveThird) + "," + kLit + ",0,10 --midi 0:C001 --wait-pixel " + At(kLiveSecond) + ","
                             + kLit + ",0,10";
    // Each sound is measured once its load has ended (the plug-in asks the host to read its values
    // again; the frame it brings settled).
    const std::string loaded = " --wait-load 5";
    const HostRun play = Editor(" --probe " + At({290, entry3.second}) + " --probe " + At(kLiveSecond) + " --probe "
                                + At(kLiveThird) + open + kOpenFirstSong + " --click " + At(Row(2)) + loaded + quiet
                                + " --click " + At(Row(26)) + loaded + quiet + " --click " + At(entry3)
                                + loaded + quiet + " --key Up" + loaded + quiet + live);
    ASSERT_EQ(play.status, 0) << play.output;
    const std::vector<Record> loads = play.All("load");
    ASSERT_EQ(loads.size(), 4u) << play.output;
    for (const Record& load : loads)
        EXPECT_TRUE(load.size() > 3 && load[3] == "1") << "each click and the Up key load a preset\n" << play.output;
    EXPECT_EQ(PixelAt(play, "level3", {290, entry3.second}), kSelected) << "the clicked entry is selected";
    const double rowLevel = Field(play, "level1", 3), subLevel = Field(play, "level2", 3),
                 entryLevel = Field(play, "level3", 3);
    const double rowCentroid = Field(play, "level1", 4), subCentroid = Field(play, "level2", 4),
                 entryCentroid = Field(play, "level3", 4);
    ::testing::Test::RecordProperty("entry_minus_row_db", std::to_string(entryLevel - rowLevel));
    ASSERT_FALSE(std::isnan(entryLevel) || std::isnan(rowLevel)) << play.output;
    EXPECT_NEAR(entryLevel, rowLevel, 0.5) << play.output;
    EXPECT_NEAR(entryCentroid, rowCentroid, 0.15 * rowCentroid) << play.output;
    // Up made the entry before (Acid Line, a dark bass) the one that plays; the clicked entry
    // stays selected for editing.
    const double upCentroid = Field(play, "level4", 4);
    std::printf("[playlist keys] centroid %.0f Hz on Bright Pluck, %.0f Hz after Up\n", entryCentroid, upCentroid);
    EXPECT_LT(upCentroid, 0.5 * entryCentroid) << "Up plays the entry before\n" << play.output;
    EXPECT_EQ(PixelAt(play, "level4", {290, entry3.second}), kSelected) << play.output;
    EXPECT_EQ(PixelAt(play, "wait-pixel1", kLiveThird), kLit) << play.output;
    EXPECT_NE(PixelAt(play, "wait-pixel1", kLiveSecond), kLit) << play.output;
    EXPECT_EQ(PixelAt(play, "wait-pixel2", kLiveSecond), kLit) << "the program change moved the light";
    EXPECT_NE(PixelAt(play, "wait-pixel2", kLiveThird), kLit) << play.output;
    EXPECT_GT(std::abs(subCentroid - rowCentroid), 0.5 * rowCentroid)
        << "the measure tells the presets apart: " << subLevel << " dB\n"
        << play.output;
}

// Saves a concert of the test's own into the product folder as the plug-in saves one: its songs,
// each entry a copy of a factory preset, in a playlist folder archived under the concert's name.
void SaveConcert(const fs::path& product, const fs::path& scratch, const std::string& name,
                 const std::vector<std::pair<std::string, std::vector<std::string>>>& songs)
{
    const fs::path bank = fs::path(ZEPH_VST3_BUNDLE) / "Contents" / "preset" / "Zeph V" / "Factory" / "Essentials";
    const fs::path folder = scratch / name / "Playlist";
    std::string playlist = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n";
    int copy = 0;
    for (const auto& [song, presets] : songs) {
        playlist += "  <playlist name=\"" + song + "\" notes=\"\">\n";
        for (const std::string& preset : presets) {
            char id[16];
            std::snprintf(id, sizeof id, "a1b%07d", ++copy);
            const std::string path = std::string(id) + "/User/Essentials/" + preset;
            playlist += "    <preset name=\"" + preset + "\" path=\"" + path + "\"/>\n";
            fs::create_directories((folder / song / path).parent_path());
            fs::copy_file(bank / preset, folder / song / path);
        }
        playlist += "  </playlist>\n";
    }
    std::ofstream(folder / "plugin.concert.xml") << playlist << "</rootnode>\n";
    Kestova::JuceKestovaLib::ProjectManager projects("Playlist", product);
    projects.AddModule(std::make_unique<SongFolderModule>(folder));
    projects.Init();
    projects.SaveProjectAs(name);
}

// The stage view driven through the screen: CONCERT opens the saved concerts' menu and the keys
// choose the first (Alpha), whose songs fill the song column; a click on the second song's button
// shows its presets and plays the first; a click on its third preset lights it; PRESET > steps
// back to nothing new at the end, and Up steps to the preset before; the title shows the song
// and preset playing at every step.
TEST_F(PlaylistHost, TheStageViewChoosesAConcertShowsASongAndStepsThroughItsPresets)
{
    const fs::path product = work.Path() / "data" / "Kestova" / "zeph_vst3";
    SaveConcert(product, work.Path() / "staging", "Alpha",
                {{"Opener", {"Acid Line", "Bell Tone"}}, {"Encore", {"Round Sub", "Bright Pluck", "Glass Air"}}});
    SaveConcert(product, work.Path() / "staging", "Beta", {{"Warmup", {"Soft Mallet"}}});
    ASSERT_TRUE(fs::exists(product / "projects" / "Alpha.kplst"));
    const std::string open = kOpenSongs + " --click " + At(kLiveButton);
    const fs::path opened = ArtifactFolder() / "live-opened.png";
    const fs::path menu = ArtifactFolder() / "live-concerts.png";
    const fs::path chosen = ArtifactFolder() / "live-concert-chosen.png";
    const fs::path song = ArtifactFolder() / "live-song.png";
    const fs::path stepped = ArtifactFolder() / "live-stepped.png";
    std::string probes;
    for (int i = 0; i < 3; ++i)
        probes += " --probe " + At(LiveSong(i)) + " --probe " + At(LiveEntry(i));
    const std::string title = " --text 'Playlist Live Title'";
    // The concert chosen in the menu loads once the menu has closed: its second song's button is
    // waited for (wait-pixel1); the third preset clicked, its light (wait-pixel2).
    const HostRun run = Editor(
        probes + open + " --shot " + Quote(opened.string()) + title + " --click " + At(kConcertButton)
        + " --wait-window 10 --screen-shot " + Quote(menu.string()) + " --key Down --key Return --wait-pixel "
        + At(LiveSong(1)) + "," + kUnlitFace + ",0,10 --shot " + Quote(chosen.string()) + title + " --click "
        + At(LiveSong(1)) + " --wait-load 5 --shot " + Quote(song.string()) + title + " --click " + At(LiveEntry(2))
        + " --wait-load 5 --wait-pixel " + At(LiveEntry(2)) + "," + kLit + ",0,10" + title + " --click "
        + At(kLiveNextPreset) + title + " --key Up --wait-load 5 --shot " + Quote(stepped.string()) + title);
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::string> titles;
    for (const Record& record : run.All("text"))
        titles.push_back(record.size() > 3 ? record[3] : "");
    // Alpha chosen: its first song shown, nothing of it playing yet; then Encore's first preset,
    // its third, the same at the end, and Up the one before.
    EXPECT_EQ(titles, (std::vector<std::string>{"Warmup : ", "Opener : ", "Encore : Round Sub", "Encore : Glass Air",
                                                "Encore : Glass Air", "Encore : Bright Pluck"}))
        << run.output;
    for (const Record& load : run.All("load"))
        EXPECT_TRUE(load.size() > 3 && load[3] == "1") << "each click and key loads a preset\n" << run.output;
    for (const Record& wait : run.All("wait-pixel"))
        EXPECT_TRUE(wait.size() > 3 && wait[3] == "1") << wait[1] << " did not come within 10 s\n" << run.output;
    // At the start the current concert's (Beta's) one song is shown with its one preset, unlit.
    EXPECT_EQ(PixelAt(run, "click3", LiveSong(0)), kLit) << run.output;
    EXPECT_EQ(PixelAt(run, "click3", LiveEntry(0)), kUnlitFace) << run.output;
    EXPECT_EQ(PixelAt(run, "click3", LiveEntry(1)), kColumnFace) << run.output;
    // The song column: Opener lit once Alpha is loaded, Encore once clicked; no third song.
    const std::string shown = "wait-pixel1", clicked = "shot3", third = "wait-pixel2", next = "click7", up = "shot4";
    EXPECT_EQ(PixelAt(run, shown, LiveSong(0)), kLit) << run.output;
    EXPECT_NE(PixelAt(run, shown, LiveSong(1)), kLit) << run.output;
    EXPECT_EQ(PixelAt(run, shown, LiveSong(2)), kColumnFace) << "no third song";
    EXPECT_EQ(PixelAt(run, clicked, LiveSong(1)), kLit) << run.output;
    EXPECT_NE(PixelAt(run, clicked, LiveSong(0)), kLit) << run.output;
    // The entry column: the playing preset lit, the others not.
    for (const auto& [stage, lit] : {std::pair<std::string, int>{clicked, 0}, {third, 2}, {next, 2}, {up, 1}})
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(PixelAt(run, stage, LiveEntry(i)) == kLit, i == lit) << stage << " entry " << i << "\n" << run.output;
}

// The concerts beside the songs: NEW in the CONCERTS panel names a concert in the name popup
// (typed, Return), a new song marks it changed (its SAVE shows), SAVE keeps it; a second concert
// is named, and a click on the first one's row loads its songs back into the songs view and marks
// its row. The CONCERTS panel lies over the information column: at (1026, 128), 270 wide, its
// current concert at y 160, its rows 80 pixels high from y 220.
TEST_F(PlaylistHost, ConcertsAreNamedSavedAndAClickOnOneLoadsItsSongs)
{
    const Point newConcert{1262, 143};
    const Point saveButton{1223, 176};
    const Point firstRow{1157, 260};
    const Point secondRow{1157, 340};
    const fs::path modified = work.Path() / "concert-modified.png";
    const fs::path opened = work.Path() / "concert-opened.png";
    const std::string probes = " --probe " + At(saveButton) + " --probe " + At(firstRow) + " --probe " + At(secondRow);
    const HostRun run = Editor(
        probes + kOpenSongs + " --click " + At(newConcert) + kNameFieldHold + " --type Alpha --key Return --click "
        + At(kNewSong) + " --type Verse --key Return --shot " + Quote(modified.string()) + " --click " + At(saveButton)
        + " --click " + At(newConcert) + kNameFieldHold + " --type Beta --key Return --click " + At(firstRow)
        + " --shot " + Quote(opened.string()));
    ASSERT_EQ(run.status, 0) << run.output;
    const fs::path projects = work.Path() / "data" / "Kestova" / "zeph_vst3" / "projects";
    EXPECT_TRUE(fs::exists(projects / "Alpha.kplst")) << run.output;
    EXPECT_TRUE(fs::exists(projects / "Beta.kplst")) << run.output;
    // Alpha's songs are back in the songs view after the click on its row.
    EXPECT_EQ(Songs(Playlists() / "plugin.concert.xml"), (std::vector<std::string>{"Untitled Song:", "Verse:"}))
        << run.output;
    // key1: Alpha is current and saved, no SAVE; key2: after the new song, SAVE shows; click5:
    // saved, it is gone again (the panel's own colour).
    EXPECT_EQ(PixelAt(run, "key1", saveButton), "1A1E23") << run.output;
    EXPECT_EQ(PixelAt(run, "key1", firstRow), kSelected) << "the current concert's row";
    EXPECT_NE(PixelAt(run, "key2", saveButton), "1A1E23") << run.output;
    EXPECT_EQ(PixelAt(run, "click5", saveButton), "1A1E23") << run.output;
    // key3: Beta is current; click7: the click made Alpha current, its row on the active colour.
    EXPECT_EQ(PixelAt(run, "key3", secondRow), kSelected) << run.output;
    EXPECT_NE(PixelAt(run, "key3", firstRow), kSelected) << run.output;
    EXPECT_EQ(PixelAt(run, "click7", firstRow), kSelected) << run.output;
    EXPECT_NE(PixelAt(run, "click7", secondRow), kSelected) << run.output;
}

// A concert's row menu, opened by a real right click on the row: it hangs at the pointer with
// Export and Delete; Delete asks its question and the question's Delete removes the concert's
// file (the other concert stays); Export opens the file chooser, and the path typed into its file
// box (Return goes to the folder, Return again saves) receives the concert.
TEST_F(PlaylistHost, AConcertsRowMenuDeletesItAfterItsQuestionAndExportsItToTheChosenFile)
{
    const Point newConcert{1262, 143};
    const Point firstRow{1157, 260};
    // The menu opens right under the pointer, one 18-pixel item under the other.
    const Point exportItem{firstRow.first + 50, firstRow.second + 8};
    const Point deleteItem{firstRow.first + 50, firstRow.second + 26};
    const Point questionDelete{788, 480};
    // The chooser lies in the middle of the screen, its file box near its foot (the editor's
    // window at the screen's (20, 20)).
    const Point fileBox{964, 768};
    const fs::path out = work.Path() / "out";
    fs::create_directories(out);
    const fs::path exported = out / "BetaNight.kplst";
    const std::string concerts = " --click " + At(newConcert) + kNameFieldHold + " --type Alpha --key Return --click "
                                 + At(newConcert) + kNameFieldHold + " --type Beta --key Return";
    // Alpha's row is the first; after its deletion Beta's is. The question opens once the menu's
    // modal loop has returned, which can be frames after the menu's window went: its Delete
    // button's face is waited for (wait-pixel1), then the columns' face where it lay, the question
    // gone with the concert (wait-pixel2).
    const std::string remove = " --right-click " + At(firstRow) + " --wait-window 10 --screen-shot "
                               + Quote((work.Path() / "row-menu.png").string()) + " --click " + At(deleteItem)
                               + " --wait-pixel " + At(questionDelete) + "," + kQuestionButton + ",6,10 --click "
                               + At(questionDelete) + " --wait-pixel " + At(questionDelete) + "," + kColumnFace
                               + ",6,10";
    // The export is written as the chooser's modal loop returns, before the steps end.
    const std::string exportTo = " --right-click " + At(firstRow) + " --wait-window 10 --click " + At(exportItem)
                                 + " --wait-window 10 --click " + At(fileBox) + " --type " + Quote(exported.string())
                                 + " --key Return --key Return";
    const HostRun run = Editor(" --probe " + At(questionDelete) + kOpenSongs + concerts + remove + exportTo);
    ASSERT_EQ(run.status, 0) << run.output;
    const fs::path projects = work.Path() / "data" / "Kestova" / "zeph_vst3" / "projects";
    EXPECT_FALSE(fs::exists(projects / "Alpha.kplst")) << run.output;
    EXPECT_TRUE(fs::exists(projects / "Beta.kplst")) << run.output;
    // The menu's Delete shows the question, its Delete button where the rows lay; its Delete
    // closes it.
    const std::vector<Record> question = run.All("wait-pixel");
    ASSERT_EQ(question.size(), 2u) << run.output;
    for (const Record& wait : question) {
        ASSERT_GE(wait.size(), 5u) << run.output;
        EXPECT_EQ(wait[3], "1") << wait[1] << " did not come within 10 s: " << wait[4] << "\n" << run.output;
    }
    EXPECT_NE(PixelAt(run, "wait-pixel1", questionDelete), PixelAt(run, "right-click1", questionDelete)) << run.output;
    ASSERT_TRUE(fs::exists(exported)) << run.output;
    EXPECT_GT(fs::file_size(exported), 0u);
}

// An entry's menu, opened by a real right click, hangs at the pointer: Duplicate puts a copy
// before the entry and Save As Preset opens the save form on it, whose Return keeps a new user
// preset; an entry dragged onto the result list goes after the delete question; Ctrl+C and Ctrl+V
// copy an entry after another and Ctrl+D duplicates; the one song chosen shows its notes field
// under the list, and Return keeps what was typed. A second run restores the first one's saved
// state and reopens the editor: the songs and their notes are still there.
TEST_F(PlaylistHost, AnEntrysMenuKeysAndADropOnTheResultListEditTheSongAndItsNotesAreKept)
{
    const std::string open = kOpenSongs;
    const std::string select = " --key Control_L:down" + Pick(0) + Pick(1) + Pick(2) + " --key Control_L:up";
    const std::string dragRows = " --press " + At(Row(0)) + " --move 436,190 --move 300,182 --move 120,180 --lift 100,180";
    const std::string fill = open + " --click " + At(kNewSong) + " --type Verse --key Return" + select + dragRows
                             + " --click " + At(kWarningOk);
    // The menu hangs right under the pointer, 18 pixels an entry: Copy, Paste, Delete, Duplicate,
    // a separator, Save As Preset.
    const Point duplicateItem{Item(1).first + 50, Item(1).second + 8 + 3 * 18};
    const Point saveItem{Item(3).first + 50, Item(3).second + kSaveAsPresetOffset};
    const std::string duplicate = " --right-click " + At(Item(1)) + " --wait-window 10 --screen-shot "
                                  + Quote((work.Path() / "entry-menu.png").string()) + " --click " + At(duplicateItem);
    // The second entry carried onto the result list, and the question's Ok.
    const std::string dropOnList = " --press " + At(Item(2)) + " --move 100,240 --move 300,260 --move 436,300 --lift 436,300"
                                   + " --click " + At(kPopupOk);
    // Bright Pluck copied after Acid Line; then Acid Line duplicated (the pause a hold: the second
    // click on that entry would be read as a double click, which renames it).
    const std::string keys = " --click " + At(Item(3)) + " --key Control_L+c --click " + At(Item(1))
                             + " --key Control_L+v --wait 0.5 --click " + At(Item(1)) + " --key Control_L+d";
    const std::string notes = " --click " + At(Item(0)) + " --click " + At(kNotesField) + " --type " + Quote("Slow intro")
                              + " --key Return";
    // A hold: the form's name field takes the keys half a second after the form opens.
    const std::string save = " --right-click " + At(Item(3)) + " --wait-window 10 --screen-shot "
                             + Quote((work.Path() / "save-menu.png").string()) + " --click " + At(saveItem)
                             + " --wait 1 --key Control_L+a --type " + Quote("Stage Pluck") + " --key Return";
    const fs::path state = work.Path() / "songs.state";
    const HostRun edits = Editor(fill + duplicate + dropOnList + keys + notes + save + " --save-state "
                                 + Quote(state.string()));
    ASSERT_EQ(edits.status, 0) << edits.output;
    const fs::path file = Playlists() / "plugin.concert.xml";
    EXPECT_EQ(Songs(file),
              (std::vector<std::string>{"Verse: Acid Line Acid Line Bright Pluck Bell Tone Bright Pluck"}))
        << edits.output;
    EXPECT_NE(ZephTest::ReadFile(file).find("Slow intro"), std::string::npos) << ZephTest::ReadFile(file);
    std::vector<fs::path> saved;
    for (const auto& entry : fs::recursive_directory_iterator(work.Path() / "data"))
        if (entry.path().stem() == "Stage Pluck")
            saved.push_back(entry.path());
    ASSERT_EQ(saved.size(), 1u) << "the entry saved as a preset of its own\n" << edits.output;
    EXPECT_EQ(saved[0].string().find(Playlists().string()), std::string::npos) << saved[0];
    for (const auto& entry : fs::directory_iterator(Playlists()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();

    // The state given back and the editor reopened: the song and its notes are there, and the
    // song chosen shows its notes field (the field's own face where the panel's lay).
    const HostRun back = Editor(" --load-state " + Quote(state.string()) + " --reopen 1 --probe " + At(kNotesField)
                                + open + " --click " + At(Item(0)));
    ASSERT_EQ(back.status, 0) << back.output;
    EXPECT_EQ(Songs(file), (std::vector<std::string>{"Verse: Acid Line Acid Line Bright Pluck Bell Tone Bright Pluck"}))
        << back.output;
    EXPECT_NE(ZephTest::ReadFile(file).find("Slow intro"), std::string::npos);
    EXPECT_NE(PixelAt(back, "click3", kNotesField), PixelAt(back, "click2", kNotesField)) << back.output;
}

// "Update Preset" from the concert's menu: a result row dragged into the concert's song becomes
// its entry (a copy of the plug-in's own), SAVE keeps the concert; the entry clicked plays, the sound is changed
// on the synth page (OSC 1's level dragged), and the menu's last item writes it into the entry's
// copy; the concert's name then carries its "*", and a click on the other concert's row asks
// whether to save it before closing it. The concert's menu button lies at the right end of its
// panel's top row; the concerts' rows, 80 pixels high from y 220, list Beta before Alpha.
TEST_F(PlaylistHost, UpdatePresetMarksTheConcertChangedAndClosingItAsksToSave)
{
    const fs::path product = work.Path() / "data" / "Kestova" / "zeph_vst3";
    SaveConcert(product, work.Path() / "staging", "Beta", {{"Warmup", {"Soft Mallet"}}});
    SaveConcert(product, work.Path() / "staging", "Alpha", {{"Opener", {"Bell Tone"}}});
    const Point menuButton{1272, 176};
    const Point saveButton{1223, 176};
    const Point betaRow{1157, 260};
    // The song's first entry: the row dropped on its header goes in front of Bell Tone.
    const Point kAddedEntry = Item(1);
    const std::string open = kOpenSongs;
    const std::string name = " --text 'Current Concert Name Display'";
    // Acid Line carried onto the lower half of Opener's header, and the warning's Ok.
    const std::string dragRow = " --press " + At(Row(0)) + " --move 436,190 --move 300,182 --move 120,180 --lift 100,180";
    const fs::path filled = ArtifactFolder() / "concert-entry-added.png";
    const fs::path changed = ArtifactFolder() / "concert-update-preset.png";
    const fs::path asked = ArtifactFolder() / "concert-close-question.png";
    // The menu's choice is applied once the menu has closed: the name's "*" is waited for; so is
    // the question the click on the other concert asks.
    const std::string question = "Do you want to save changes on Playlist Alpha before closing it ?";
    const HostRun run = Editor(
        open + name + dragRow + " --click " + At(kWarningOk) + " --shot " + Quote(filled.string()) + " --click "
        + At(saveButton) + name + " --click " + At(kAddedEntry) + " --wait-load 5 --click 1263,107 --drag 388,187,0,-40"
        + open + name + " --click " + At(menuButton) + " --wait-window 10 --key Up --key Return --wait-text "
        + Quote("10:Current Concert Name Display=Alpha*") + " --shot " + Quote(changed.string()) + name + " --click "
        + At(betaRow) + " --wait-text " + Quote("10:MessagePopup Message=" + question) + " --shot "
        + Quote(asked.string()) + " --text 'MessagePopup Message'");
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::string> texts;
    for (const Record& record : run.All("text"))
        texts.push_back(record.size() > 3 ? record[3] : "");
    ASSERT_EQ(texts.size(), 5u) << run.output;
    EXPECT_EQ(texts[0], "Alpha") << "the concert saved last is current, unchanged";
    EXPECT_EQ(texts[1], "Alpha") << "saved with its new entry: " << filled << "\n" << run.output;
    EXPECT_EQ(texts[2], "Alpha") << "a changed sound alone is no change of the concert\n" << run.output;
    EXPECT_EQ(texts[3], "Alpha*") << "Update Preset wrote the entry's copy: " << changed << "\n" << run.output;
    EXPECT_EQ(texts[4], question) << asked;
    const std::vector<std::string> songs = Songs(Playlists() / "plugin.concert.xml");
    EXPECT_EQ(songs, (std::vector<std::string>{"Opener: Acid Line Bell Tone"})) << run.output;
}

// The information panel beside the result list on a song's copy: the copy's entry clicked (it
// loads), DONE closes the songs and shows the panel on what plays; the comment typed into its
// COMMENT field and Return write it into the copy's file and its row (the factory preset the copy
// came from keeps its own). A second run on the same data shows the comment again; DELETE asks
// its question, whose Ok removes the copy: its file, its entry in the song and its rows go, the
// factory preset stays. The panel lies at (1026, 128), 270 wide: DELETE in its top row, the
// comment field from y 386 to 458.
TEST_F(PlaylistHost, ASongCopysCommentIsEditedInTheInfoPanelAndItsDeleteRemovesTheCopy)
{
    using Kestova::JuceKestovaLib::PresetData;
    using Kestova::JuceKestovaLib::PresetDataId;
    const Point songsDone{290, 143};
    const Point commentField{1160, 420};
    const Point infoDelete{1160, 141};
    // The entry's row and an empty row of the songs view, right of the names.
    const Point entryRow{290, Item(1).second};
    const Point emptyRow{290, Item(4).second};
    const std::string comment = "Opening sound";
    const std::string question = "Are you sure you want to delete 1 preset ?";
    const std::string shown = " --wait-text " + Quote("10:Preset Name Editor=Acid Line");
    const std::string dragRow = " --press " + At(Row(0)) + " --move 436,190 --move 300,182 --move 120,180 --lift 100,180";
    const fs::path edited = ArtifactFolder() / "info-comment-edited.png";
    const HostRun edit = Editor(kOpenSongs + " --click " + At(kNewSong) + " --type Verse --key Return" + Pick(0) + dragRow
                                + " --click " + At(kWarningOk) + " --click " + At(Item(1)) + " --wait-load 5 --click "
                                + At(songsDone) + shown + " --click " + At(commentField) + " --type " + Quote(comment)
                                + " --key Return --text 'Preset Comments Editor' --shot " + Quote(edited.string()));
    ASSERT_EQ(edit.status, 0) << edit.output;
    const std::vector<Record> loads = edit.All("load");
    ASSERT_EQ(loads.size(), 1u) << edit.output;
    EXPECT_TRUE(loads[0].size() > 3 && loads[0][3] == "1") << "the entry's click loads its copy\n" << edit.output;
    ASSERT_EQ(Songs(Playlists() / "plugin.concert.xml"), (std::vector<std::string>{"Verse: Acid Line"})) << edit.output;
    std::vector<fs::path> copies;
    for (const auto& entry : fs::recursive_directory_iterator(Playlists() / "Verse"))
        if (entry.is_regular_file())
            copies.push_back(entry.path());
    ASSERT_EQ(copies.size(), 1u) << edit.output;
    const fs::path copy = copies[0];
    const std::string copyPath = copy.string();
    // The copy's own folder in the song's (song / id / User / bank / name).
    const fs::path copyFolder = Playlists() / "Verse" / *copy.lexically_relative(Playlists() / "Verse").begin();
    PresetDataId copied;
    ASSERT_TRUE(PresetData::ReadPresetId(copy, copied)) << copy;
    EXPECT_EQ(copied.mComment, comment) << "the comment is written into the copy's file: " << edited << "\n"
                                        << edit.output;
    const fs::path factoryFile =
        fs::path(ZEPH_VST3_BUNDLE) / "Contents" / "preset" / "Zeph V" / "Factory" / "Essentials" / "Acid Line";
    PresetDataId factory;
    ASSERT_TRUE(PresetData::ReadPresetId(factoryFile, factory)) << factoryFile;
    EXPECT_NE(factory.mComment, comment) << "the factory preset keeps its comment";
    const fs::path database = work.Path() / "data" / "Kestova" / "Presets" / "db.db3";
    const std::string name = "Acid Line";
    const std::string key = DatabaseTest::Query(database, "SELECT key_id FROM Preset_Id WHERE file_path = ?", &copyPath);
    ASSERT_FALSE(key.empty()) << "no row for " << copyPath;
    EXPECT_EQ(DatabaseTest::Query(database, "SELECT comment FROM Preset_Id WHERE file_path = ?", &copyPath), comment);
    ASSERT_EQ(DatabaseTest::Query(database, "SELECT COUNT(*) FROM Preset_Id WHERE name = ?", &name), "2")
        << "the factory preset's row and the copy's";

    // The second run: the copy shows its comment again (only the copy has it); DELETE's question
    // is waited for, and its Ok's effect: the question gone from the list it lay over.
    const fs::path asked = ArtifactFolder() / "info-delete-question.png";
    const fs::path after = ArtifactFolder() / "info-delete-songs.png";
    const HostRun remove = Editor(
        " --probe " + At(entryRow) + " --probe " + At(emptyRow) + kOpenSongs + kOpenFirstSong + " --click " + At(Item(1))
        + " --wait-load 5 --click " + At(songsDone) + shown + " --wait-text "
        + Quote("10:Preset Comments Editor=" + comment) + " --click " + At(infoDelete) + " --wait-text "
        + Quote("10:MessagePopup Message=" + question) + " --shot " + Quote(asked.string()) + " --click "
        + At(kPopupOk) + " --wait-pixel " + At(kPopupOk) + "," + kColumnFace + ",6,10 --click " + At(kSongsButton)
        + " --shot " + Quote(after.string()));
    ASSERT_EQ(remove.status, 0) << remove.output;
    const std::vector<Record> waits = remove.All("wait-text");
    ASSERT_EQ(waits.size(), 3u) << remove.output;
    for (const Record& wait : waits)
        EXPECT_TRUE(wait.size() > 3 && wait[3] == "1") << wait[1] << " did not come: " << (wait.size() > 4 ? wait[4] : "")
                                                       << "\n" << remove.output;
    const std::vector<Record> gone = remove.All("wait-pixel");
    ASSERT_EQ(gone.size(), 1u) << remove.output;
    EXPECT_TRUE(gone[0].size() > 3 && gone[0][3] == "1") << "the question stayed after its Ok: " << asked << "\n"
                                                         << remove.output;
    EXPECT_FALSE(fs::exists(copy)) << remove.output;
    EXPECT_FALSE(fs::exists(copyFolder)) << "the copy's folder goes";
    EXPECT_EQ(Songs(Playlists() / "plugin.concert.xml"), (std::vector<std::string>{"Verse:"})) << remove.output;
    EXPECT_EQ(DatabaseTest::Query(database, "SELECT COUNT(*) FROM Preset_Id WHERE file_path = ?", &copyPath), "0");
    EXPECT_EQ(DatabaseTest::Query(database, "SELECT COUNT(*) FROM Preset_Id WHERE key_id = ?", &key), "0");
    EXPECT_EQ(DatabaseTest::Query(database, "SELECT COUNT(*) FROM Preset_Playlists WHERE preset_key = ?", &key), "0");
    EXPECT_EQ(DatabaseTest::Query(database, "SELECT COUNT(*) FROM Preset_Id WHERE name = ?", &name), "1")
        << "the factory preset's row stays";
    EXPECT_TRUE(fs::exists(factoryFile));
    // The songs view: the entry current before (its row on the chosen face), no entry after.
    EXPECT_EQ(PixelAt(remove, "click4", entryRow), kSelected) << remove.output;
    EXPECT_EQ(PixelAt(remove, "shot2", entryRow), PixelAt(remove, "shot2", emptyRow)) << after << "\n" << remove.output;
}
// A song's entry plays; then a preset chosen in the toolbar's preset menu (the second preset of
// its first type, Bass, under "All Types": the menu also filters the browser by that type) is no
// longer a playlist entry: the toolbar's NEXT loads the browser's next row of that type, not the
// song's next entry.
TEST_F(PlaylistHost, APresetFromTheToolbarsMenuEndsTheSongsEntryAndNextStepsTheBrowser)
{
    const fs::path product = work.Path() / "data" / "Kestova" / "zeph_vst3";
    SaveConcert(product, work.Path() / "staging", "Alpha", {{"Opener", {"Acid Line", "Bell Tone"}}});
    const Point concertRow{1157, 260};
    const std::string name = " --text Toolbar_Preset_Preset";
    const HostRun run = Editor(kOpenSongs + " --click " + At(concertRow) + kOpenFirstSong + " --click " + At(Item(1)) + " --wait-load 5"
                               + name + " --click " + At(Header::kName) + " --wait-window 10 --screen-shot "
                               + Quote((ArtifactFolder() / "toolbar-list-menu.png").string())
                               + " --key Down --key Down --key Right --key Down --key Return --wait-load 5" + name + " --click "
                               + At(Header::kNext) + " --wait-load 5" + name + " --shot "
                               + Quote((ArtifactFolder() / "toolbar-next-after-menu.png").string()));
    ASSERT_EQ(run.status, 0) << run.output;
    std::vector<std::string> names;
    for (const Record& record : run.All("text"))
        names.push_back(record.size() > 3 ? record[3] : "");
    ASSERT_EQ(names.size(), 3u) << run.output;
    for (const Record& load : run.All("load"))
        EXPECT_TRUE(load.size() > 3 && load[3] == "1") << load[1] << ": no load\n" << run.output;
    EXPECT_EQ(names[0], "Acid Line") << "the song's first entry plays";
    // The browser's rows of the chosen preset's type, by name.
    const fs::path bank = fs::path(ZEPH_VST3_BUNDLE) / "Contents" / "preset" / "Zeph V" / "Factory" / "Essentials";
    std::string type;
    std::vector<std::string> ofType;
    for (const auto& entry : fs::directory_iterator(bank)) {
        Kestova::JuceKestovaLib::PresetDataId id;
        if (entry.is_regular_file() && Kestova::JuceKestovaLib::PresetData::ReadPresetId(entry.path(), id) && id.mName == names[1])
            type = id.mType;
    }
    ASSERT_FALSE(type.empty()) << names[1] << " is a factory preset\n" << run.output;
    for (const auto& entry : fs::directory_iterator(bank)) {
        Kestova::JuceKestovaLib::PresetDataId id;
        if (entry.is_regular_file() && Kestova::JuceKestovaLib::PresetData::ReadPresetId(entry.path(), id) && id.mType == type)
            ofType.push_back(id.mName);
    }
    const auto lower = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    std::sort(ofType.begin(), ofType.end(), [&](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
    const auto at = std::find(ofType.begin(), ofType.end(), names[1]);
    ASSERT_NE(at, ofType.end());
    ASSERT_NE(at + 1, ofType.end()) << "the type " << type << " has a row after " << names[1];
    EXPECT_EQ(names[2], *(at + 1)) << "NEXT steps the browser's rows (" << type << "), not the song\n" << run.output;
    EXPECT_NE(names[2], "Bell Tone") << "the song's next entry";
}

// A song's entry carried over the result list marks the row under the pointer (where a drop
// would land), whichever row that is; carried back and let go over its song, nothing changes.
TEST_F(PlaylistHost, AnEntryCarriedOverTheResultListMarksTheRowUnderThePointer)
{
    const fs::path product = work.Path() / "data" / "Kestova" / "zeph_vst3";
    SaveConcert(product, work.Path() / "staging", "Alpha", {{"Opener", {"Acid Line", "Bell Tone"}}});
    const Point concertRow{1157, 260};
    // The rows' right ends, clear of their texts: rows 4 and 6.
    const Point fourth{990, 204 + 24 * 4}, sixth{990, 204 + 24 * 6};
    const HostRun run = Editor(" --probe " + At(fourth) + " --probe " + At(sixth) + kOpenSongs + " --click "
                               + At(concertRow) + kOpenFirstSong + " --press " + At(Item(1)) + " --move 100,240 --move 300,"
                               + std::to_string(fourth.second) + " --move 600," + std::to_string(fourth.second)
                               + " --move 600," + std::to_string(sixth.second) + " --move 300,240 --move 100,"
                               + std::to_string(Item(2).second) + " --lift 100," + std::to_string(Item(2).second));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(PixelAt(run, "click3", fourth), PixelAt(run, "click3", sixth)) << "no row marked before\n" << run.output;
    EXPECT_NE(PixelAt(run, "move3", fourth), PixelAt(run, "move3", sixth)) << "the row under the pointer\n" << run.output;
    EXPECT_EQ(PixelAt(run, "move4", sixth), PixelAt(run, "move3", fourth)) << "the mark follows the pointer";
    EXPECT_NE(PixelAt(run, "move4", fourth), PixelAt(run, "move4", sixth));
}


// A song's header carries the closed arrow at its left edge, its name right of it, and its
// entries hidden. A click on the arrow opens the song: its entries show and the next song's header
// moves down under them; the song stays open when the list is rebuilt (an entry duplicated with
// Ctrl+D), and a second click closes it again. Where the second song's arrow lies tells the layout:
// under a closed first song at y 196, under it open with two entries at y 244, with three at 268.
TEST_F(PlaylistHost, ASongsArrowOpensItAndKeepsItOpenThroughARebuild)
{
    const fs::path product = work.Path() / "data" / "Kestova" / "zeph_vst3";
    SaveConcert(product, work.Path() / "staging", "Alpha",
                {{"Opener", {"Acid Line", "Bell Tone"}}, {"Encore", {"Round Sub"}}});
    const Point concertRow{1157, 260};
    // The closed arrow's left edge, a point between it and the name, and the header's face beyond.
    const Point arrow{32, 172}, gap{40, 172}, face{300, 172};
    const Point nextClosed{32, 206}, nextOpen{32, 254}, nextOpenThree{32, 278};
    const Point arrowButton{34, 174};
    // The arrow's colour: the header's hover text colour.
    const char* const kArrow = "B9C2CC";
    const std::string probes = " --probe " + At(arrow) + " --probe " + At(gap) + " --probe " + At(face) + " --probe "
                               + At(nextClosed) + " --probe " + At(nextOpen) + " --probe " + At(nextOpenThree);
    const HostRun run = Editor(probes + kOpenSongs + " --click " + At(concertRow) + " --shot "
                               + Shot("song-header-closed.png") + " --click " + At(arrowButton) + " --shot "
                               + Shot("song-header-open.png") + " --click " + At(Item(1)) + " --wait-load 5"
                               + " --key Control_L+d --wait-pixel " + At(nextOpenThree) + "," + kArrow
                               + ",0,10 --shot " + Shot("song-header-rebuilt.png") + " --click "
                               + At(arrowButton) + " --shot " + Shot("song-header-closed-again.png"));
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string arrowColour = PixelAt(run, "shot1", arrow);
    EXPECT_EQ(arrowColour, kArrow) << run.output;
    EXPECT_NE(arrowColour, PixelAt(run, "shot1", face)) << "the arrow is drawn\n" << run.output;
    EXPECT_EQ(PixelAt(run, "shot1", gap), PixelAt(run, "shot1", face)) << "the name starts right of the arrow";
    EXPECT_EQ(PixelAt(run, "shot1", nextClosed), arrowColour) << "closed: the entries are hidden\n" << run.output;
    EXPECT_NE(PixelAt(run, "shot1", nextOpen), arrowColour);
    EXPECT_EQ(PixelAt(run, "shot2", nextOpen), arrowColour) << "open: the entries show\n" << run.output;
    EXPECT_NE(PixelAt(run, "shot2", nextClosed), arrowColour);
    EXPECT_EQ(PixelAt(run, "shot3", nextOpenThree), arrowColour) << "still open after the rebuild\n" << run.output;
    EXPECT_EQ(PixelAt(run, "shot4", nextClosed), arrowColour) << "closed again\n" << run.output;
    EXPECT_NE(PixelAt(run, "shot4", nextOpenThree), arrowColour);
}

} // namespace playlist_host_test
