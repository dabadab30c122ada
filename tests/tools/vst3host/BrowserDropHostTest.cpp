// Files dropped on the preset browser as a file manager drops them: the built bundle's editor in
// the JUCE test host, on an X server of the run's own, is sent three export archives through the
// X drag-and-drop protocol by the host's own drag source (enter, positions, drop, the file list
// handed over as "text/uri-list"). While the drag is over the result list the list is tinted; the
// drop imports the three archives once each into the user's preset root, and the result list
// then shows their bank: the three presets alone.

#include "HostRunner.h"
#include "HostTestHelpers.h"

#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/Preset/ZipFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace browser_drop_host_test {

namespace fs = std::filesystem;
using namespace ZephTest::Host;
using ZephTest::HostChecks::Field;
using Kestova::JuceKestovaLib::PresetData;
using Kestova::zip::ZipFile;

const char* const kScreen = "-screen 0 1920x1200x24 +extension GLX";
// The result list's rows (the browser beside the pages), and a place of the list below them.
// The result list's row separators (rows 24 pixels apart) under the first, third and fourth rows,
// and a place of the list below them.
const std::pair<int, int> kLine1{700, 215};
const std::pair<int, int> kLine3{700, 263};
const std::pair<int, int> kLine4{700, 287};
const std::pair<int, int> kListBelow{700, 500};
// The colour of a row separator (within 12 on a channel).
const std::string kRowSeparator = "2A2E34";
// The OK button of the import's message.
const std::string kMessageOk = "788,450";

// An export archive of one preset: a factory sound renamed, in the user bank "Dropped".
void WriteArchive(const fs::path& file, const std::string& name)
{
    const fs::path factory = fs::path(ZEPH_VST3_BUNDLE) / "Contents/preset/Zeph V/Factory/Essentials/Acid Line";
    std::ifstream in(factory, std::ios::binary);
    PresetData preset;
    std::string error;
    ASSERT_TRUE(PresetData::TryLoadFromStream(in, preset, error)) << error;
    preset.mId.mName = name;
    preset.mId.mPackName = "Dropped";
    preset.mId.mIsFactory = false;
    std::stringstream stream;
    preset.SaveToStream(stream);
    ZipFile zip;
    ASSERT_TRUE(zip.AddFile("51\\User\\Dropped\\" + name, stream));
    std::ofstream out(file, std::ios::binary);
    zip.Write(out);
}

TEST(HostedBrowserDrop, ThreeArchivesDroppedOnTheResultListAreImportedOnceEachAndListed)
{
    ZephTest::ScratchFolder work;
    const fs::path presets = work.Path() / "data" / "Kestova" / "Presets";
    const fs::path shipped = fs::path(ZEPH_VST3_BUNDLE) / "Contents" / "preset";
    fs::create_directories(presets);
    for (const char* folder : {"Zeph V", "Local"})
        if (fs::exists(shipped / folder))
            fs::copy(shipped / folder, presets / folder, fs::copy_options::recursive);
    // The names carry a space and a "+": the file list escapes them.
    const fs::path outside = work.Path() / "Downloads here";
    fs::create_directories(outside);
    std::vector<std::string> files;
    for (const char* name : {"Dropped One", "Dropped Two", "Dropped Three"}) {
        const fs::path file = outside / (std::string(name) + "+.zephpreset");
        WriteArchive(file, name);
        files.push_back(file.string());
    }
    std::string list;
    for (const std::string& file : files)
        list += (list.empty() ? "" : ";") + file;

    const std::string data = (work.Path() / "data").string();
    ZephTest::ScopedEnv own("ZEPH_PROGRAMDATA", data.c_str());
    const std::string probes = Probe(kLine1) + Probe(kLine3) + Probe(kLine4) + Probe(kListBelow);
    // PRESETS opens the browser; the first start indexes the shipped presets on a thread of its
    // own, which the editor's settled frame does not wait for: the host waits until the list shows
    // a fourth row (its separator). Then the drop; the import's message closed, the list shows the
    // bank the presets came in. Every step changes the window (the drag's hover too: the tint),
    // and the host waits for each change however late a loaded machine draws it.
    const HostRun run = RunHost(work.Path(),
                                "editor " + Quote(ZEPH_VST3_BUNDLE) + probes + " --click " + Spot(Header::kPresets)
                                    + " --wait-pixel " + std::to_string(kLine4.first) + "," + std::to_string(kLine4.second)
                                    + "," + kRowSeparator + ",12,30 --shot " + Shot("browser-before-drop.png") + " --drop " +
                                    Quote("700,300," + list) + " --shot " + Shot("browser-dropped.png") + " --click " +
                                    kMessageOk + " --shot " + Shot("browser-drop-listed.png"),
                                kScreen, XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<Record> drops = run.All("drop");
    ASSERT_EQ(drops.size(), 1u) << run.output;
    ASSERT_EQ(drops[0].size(), 6u) << run.output;
    EXPECT_EQ(drops[0][2], "target") << "no window under the list takes drops";
    EXPECT_EQ(drops[0][3], "1") << "the list refused the three archives";
    EXPECT_GE(std::atoi(drops[0][4].c_str()), 1) << "the editor never asked for the file list";
    EXPECT_EQ(drops[0][5], "1") << "the editor never finished the drop";

    // Over the list the drag tints it; once the import's message is closed the tint is gone.
    const std::string idle = PixelAt(run, "click1", kListBelow);
    EXPECT_NE(PixelAt(run, "drop-hover1", kListBelow), idle) << run.output;
    EXPECT_EQ(PixelAt(run, "click2", kListBelow), idle) << "screenshot browser-drop-listed.png";

    // Each archive once: three presets in the bank, each named as its archive says.
    std::vector<std::string> imported;
    std::string everywhere;
    for (const auto& entry : fs::recursive_directory_iterator(work.Path())) {
        if (entry.path().filename().string().find("Dropped") != std::string::npos)
            everywhere += entry.path().string() + "\n";
        if (entry.is_regular_file() && entry.path().parent_path().filename() == "Dropped")
            imported.push_back(entry.path().filename().string());
    }
    std::sort(imported.begin(), imported.end());
    EXPECT_EQ(imported, (std::vector<std::string>{"Dropped One", "Dropped Three", "Dropped Two"})) << everywhere;

    // Before, the library filled the list; after, it lists the three presets of their bank alone.
    EXPECT_EQ(Field(run, "wait-pixel", "wait-pixel1", 3), 1.0) << "the list never showed a fourth row: " << run.output;
    EXPECT_NE(PixelAt(run, "wait-pixel1", kLine4), idle) << "the list had a fourth row before the drop: " << run.output;
    EXPECT_NE(PixelAt(run, "click2", kLine1), idle) << "screenshot browser-drop-listed.png";
    EXPECT_NE(PixelAt(run, "click2", kLine3), idle) << "screenshot browser-drop-listed.png";
    EXPECT_EQ(PixelAt(run, "click2", kLine4), idle) << "screenshot browser-drop-listed.png";
}

// One preset archive dropped on the list: the import tells its success in the message popup, on
// screen over the browser (its OK button where the browser showed rows), until OK closes it. A
// second one dropped beside the rows, on the filter column, is imported and told the same way (the
// window takes any drop: one that reached no target would be lost without a word).
TEST(HostedBrowserDrop, ADroppedPresetIsImportedAndTheSuccessIsShown)
{
    ZephTest::ScratchFolder work;
    const fs::path presets = work.Path() / "data" / "Kestova" / "Presets";
    fs::create_directories(presets);
    const fs::path file = work.Path() / "Dropped Alone.zephpreset";
    WriteArchive(file, "Dropped Alone");
    const fs::path beside = work.Path() / "Dropped Beside.zephpreset";
    WriteArchive(beside, "Dropped Beside");
    const std::string data = (work.Path() / "data").string();
    ZephTest::ScopedEnv own("ZEPH_PROGRAMDATA", data.c_str());
    const std::pair<int, int> ok{788, 450};
    const HostRun run = RunHost(work.Path(),
                                // The pause a hold for the first start's index, which runs on
                                // a thread of its own; the import is the drop's own handling, so
                                // the drop's settled frame shows its message.
                                "editor " + Quote(ZEPH_VST3_BUNDLE) + Probe(ok) + " --wait 3 --click " +
                                    Spot(Header::kPresets) + " --shot " + Shot("browser-before-one-drop.png") +
                                    " --drop " + Quote("700,300," + file.string()) + " --text " +
                                    Quote("MessagePopup Message") + " --shot " + Shot("browser-one-dropped.png") +
                                    " --click " + kMessageOk + " --shot " + Shot("browser-one-drop-closed.png") +
                                    " --drop " + Quote("150,500," + beside.string()) + " --text " +
                                    Quote("MessagePopup Message") + " --shot " + Shot("browser-drop-beside.png"),
                                kScreen, XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;
    for (const char* stage : {"text1", "text2"}) {
        std::string message = "(none)";
        for (const Record& record : run.All("text"))
            if (record.size() >= 4 && record[1] == stage)
                message = record[3];
        EXPECT_EQ(message, "Presets imported successfully.") << stage << "\n" << run.output;
    }
    EXPECT_NE(PixelAt(run, "shot4", ok), PixelAt(run, "shot1", ok)) << "browser-drop-beside.png: no message shown";
    EXPECT_NE(PixelAt(run, "shot2", ok), PixelAt(run, "shot1", ok)) << "browser-one-dropped.png: no message shown";
    EXPECT_EQ(PixelAt(run, "shot3", ok), PixelAt(run, "shot1", ok)) << "browser-one-drop-closed.png";
    int stored = 0;
    for (const auto& entry : fs::recursive_directory_iterator(presets))
        stored += entry.is_regular_file() && entry.path().parent_path().filename() == "Dropped" &&
                  (entry.path().filename() == "Dropped Alone" || entry.path().filename() == "Dropped Beside");
    EXPECT_EQ(stored, 2) << "the two presets were not both stored";
}

} // namespace browser_drop_host_test
