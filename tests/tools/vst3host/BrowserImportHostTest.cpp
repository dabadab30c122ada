// The PRESETS page's IMPORT chooser and its progress bar, through the built bundle's editor in
// the JUCE test host on an X server of the run's own. The chooser is answered from a file
// (ZEPH_CHOOSER_SCRIPT), which also records the folder every chooser opened in: an export
// archive chosen through IMPORT is imported and the result list shows its presets; the next
// chooser opens in that archive's folder, also after the editor is closed and opened again and
// after a new host run is given the first run's saved state; an archive that holds no preset is
// told as a failure. A first start over 2,000 presets shows "Indexing presets: NN%" under the
// search, never falling, and the bar hides itself a second after the pass ends.

#include "HostRunner.h"

#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/Preset/ZipFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace browser_import_host_test {

namespace fs = std::filesystem;
using namespace ZephTest::Host;
using Kestova::JuceKestovaLib::PresetData;
using Kestova::zip::ZipFile;

const char* const kScreen = "-screen 0 1920x1200x24 +extension GLX";
// The header's PRESETS button and the browser's IMPORT button (the browser lies at (12, 60)).
const std::string kPresetsTab = Spot(Header::kPresets);
const std::string kImportButton = "708,108";
// The import's message's OK.
const std::string kMessageOk = "788,450";
// The result list's row separators under the second and third rows.
const Point kLine2{700, 239};
const Point kLine3{700, 263};
const Point kListBelow{700, 500};
// Inside the progress bar beside the search, near its right end (clear of the preset count
// under it), and the panel just right of the bar.
const Point kBar{660, 100};
const Point kBeside{668, 100};
// The bar's face there once it is full (the pass at its end).
const std::string kBarFull = "1F4A4A";

PresetData FactoryPreset()
{
    const fs::path factory = fs::path(ZEPH_VST3_BUNDLE) / "Contents/preset/Zeph V/Factory/Essentials/Acid Line";
    std::ifstream in(factory, std::ios::binary);
    PresetData preset;
    std::string error;
    EXPECT_TRUE(PresetData::TryLoadFromStream(in, preset, error)) << error;
    return preset;
}

// An export archive of the factory sound under each name, in the user bank `bank`.
void WriteArchive(const fs::path& file, const std::string& bank, const std::vector<std::string>& names)
{
    ZipFile zip;
    for (const std::string& name : names) {
        PresetData preset = FactoryPreset();
        preset.mId.mName = name;
        preset.mId.mPackName = bank;
        preset.mId.mIsFactory = false;
        std::stringstream stream;
        preset.SaveToStream(stream);
        ASSERT_TRUE(zip.AddFile("51\\User\\" + bank + "\\" + name, stream));
    }
    std::ofstream out(file, std::ios::binary);
    zip.Write(out);
}

// The preset root of a first start: the shipped presets copied in.
fs::path MakePresetRoot(const fs::path& work)
{
    const fs::path presets = work / "data" / "Kestova" / "Presets";
    const fs::path shipped = fs::path(ZEPH_VST3_BUNDLE) / "Contents" / "preset";
    fs::create_directories(presets);
    for (const char* folder : {"Zeph V", "Local"})
        if (fs::exists(shipped / folder))
            fs::copy(shipped / folder, presets / folder, fs::copy_options::recursive);
    return presets;
}

// The chooser requests recorded: each line split at its tabs (mode, start folder, title).
std::vector<std::vector<std::string>> AskedChoosers(const fs::path& script)
{
    std::vector<std::vector<std::string>> asked;
    std::ifstream in(script.string() + ".asked");
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        while (true) {
            const std::size_t tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        asked.push_back(fields);
    }
    return asked;
}

std::string TextAt(const HostRun& run, const std::string& stage)
{
    for (const Record& record : run.All("text"))
        if (record.size() >= 4 && record[1] == stage)
            return record[3];
    return "(no " + stage + ")";
}

std::vector<fs::path> FilesNamed(const fs::path& root, const std::string& part)
{
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && entry.path().filename().string().find(part) != std::string::npos)
            found.push_back(entry.path());
    return found;
}

TEST(HostedBrowserImport, TheImportChooserImportsAnArchiveAndReopensInItsFolderAfterAReopenAndAStateReload)
{
    ZephTest::ScratchFolder work;
    MakePresetRoot(work.Path());
    const fs::path archives = work.Path() / "Archives here";
    fs::create_directories(archives);
    const fs::path archive = archives / "Chosen.zephpreset";
    WriteArchive(archive, "Chosen", {"Chosen One", "Chosen Two"});
    const fs::path empty = archives / "Empty.zephpreset";
    WriteArchive(empty, "Nothing", {});
    // Answers: the archive, then cancels, then the empty archive.
    const fs::path script = work.Path() / "chooser.txt";
    {
        std::ofstream out(script);
        out << archive.string() << "\n\n\n\n" << empty.string() << "\n";
    }
    const std::string data = (work.Path() / "data").string();
    ZephTest::ScopedEnv own("ZEPH_PROGRAMDATA", data.c_str());
    ZephTest::ScopedEnv chooser("ZEPH_CHOOSER_SCRIPT", script.string().c_str());
    const fs::path state = work.Path() / "import.state";

    // First run: IMPORT takes the archive; its message closed, IMPORT again (cancelled); the
    // editor closed and opened again, PRESETS and IMPORT once more (cancelled); the state saved.
    // The first pause is a hold for the first start's index of the library, which runs on a thread
    // of its own and draws nothing meanwhile; every click is followed by its settled frame.
    const std::string probes = Probe(kLine2) + Probe(kLine3) + Probe(kListBelow);
    const HostRun first = RunHost(work.Path(),
                                  "editor " + Quote(ZEPH_VST3_BUNDLE) + probes + " --wait 3 --click " + kPresetsTab +
                                      " --click " + kImportButton + " --text " + Quote("MessagePopup Message") +
                                      " --click " + kMessageOk + " --shot " + Shot("import-chosen-listed.png") +
                                      " --click " + kImportButton + " --reopen-editor 20 --click " + kPresetsTab +
                                      " --click " + kImportButton + " --save-state " + Quote(state.string()),
                                  kScreen, XServer::kPrivate);
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_EQ(TextAt(first, "text1"), "Presets imported successfully.") << first.output;
    // The archive's two presets, once each, in the user's preset root.
    std::vector<std::string> imported;
    for (const fs::path& file : FilesNamed(work.Path() / "data", "Chosen "))
        imported.push_back(file.parent_path().filename().string() + "/" + file.filename().string());
    std::sort(imported.begin(), imported.end());
    EXPECT_EQ(imported, (std::vector<std::string>{"Chosen/Chosen One", "Chosen/Chosen Two"}));
    // Once the message is closed the list shows the archive's bank: its two rows alone.
    // click1: the browser open before the import; click3: the message closed after it.
    const std::string idle = PixelAt(first, "click1", kListBelow);
    EXPECT_NE(PixelAt(first, "click1", kLine3), idle) << "the library filled the list before: " << first.output;
    EXPECT_NE(PixelAt(first, "click3", kLine2), idle) << "screenshot import-chosen-listed.png";
    EXPECT_EQ(PixelAt(first, "click3", kLine3), idle) << "screenshot import-chosen-listed.png";

    // Second run, a new host given the saved state: IMPORT (cancelled), then IMPORT on the empty
    // archive (the first pause again a hold for the start's pass over the library).
    const HostRun second = RunHost(work.Path(),
                                   "editor " + Quote(ZEPH_VST3_BUNDLE) + " --load-state " + Quote(state.string()) +
                                       " --wait 3 --click " + kPresetsTab + " --click " + kImportButton + " --click " +
                                       kImportButton + " --text " + Quote("MessagePopup Message") + " --text " +
                                       Quote("Browser Progress") + " --shot " + Shot("import-empty-refused.png"),
                                   kScreen, XServer::kPrivate);
    ASSERT_EQ(second.status, 0) << second.output;

    const std::vector<std::vector<std::string>> asked = AskedChoosers(script);
    ASSERT_EQ(asked.size(), 5u) << first.output << second.output;
    const std::string folder = archives.string();
    for (const auto& request : asked) {
        ASSERT_EQ(request.size(), 3u);
        EXPECT_EQ(request[0], "file");
        EXPECT_EQ(request[2], "Import presets");
    }
    EXPECT_NE(asked[0][1], folder) << "the first chooser cannot know the archive's folder";
    EXPECT_EQ(asked[1][1], folder) << "the next chooser, same editor";
    EXPECT_EQ(asked[2][1], folder) << "after the editor was closed and opened again";
    EXPECT_EQ(asked[3][1], folder) << "in a new host run given the saved state";
    EXPECT_EQ(asked[4][1], folder);

    // The empty archive: a failure, never a success; nothing of it stored.
    const std::string message = TextAt(second, "text1");
    EXPECT_EQ(message.rfind("An error occured while importing", 0), 0u) << message;
    EXPECT_EQ(message.find("successfully"), std::string::npos) << message;
    EXPECT_EQ(TextAt(second, "text2"), "Nothing imported");
    EXPECT_TRUE(FilesNamed(work.Path() / "data", "Nothing").empty());
}

TEST(HostedBrowserImport, IndexingTwoThousandPresetsShowsARisingPercentageAndTheBarHidesAfterTheEnd)
{
    ZephTest::ScratchFolder work;
    const fs::path presets = MakePresetRoot(work.Path());
    // 2,000 user presets in ten banks.
    PresetData preset = FactoryPreset();
    preset.mId.mIsFactory = false;
    for (int k = 0; k < 2000; ++k) {
        const std::string bank = "Generated " + std::to_string(k / 200);
        char name[32];
        std::snprintf(name, sizeof(name), "Gen %04d", k);
        preset.mId.mName = name;
        preset.mId.mPackName = bank;
        const fs::path folder = presets / "Zeph V" / "User" / bank;
        fs::create_directories(folder);
        std::ofstream out(folder / name, std::ios::binary);
        preset.SaveToStream(out);
    }
    const std::string data = (work.Path() / "data").string();
    ZephTest::ScopedEnv own("ZEPH_PROGRAMDATA", data.c_str());
    // Each preset file the pass reads takes at least 3 ms: its reading half lasts over 6 s on any
    // machine, longer than the editor's opening and the first samples even on a loaded one.
    ZephTest::ScopedEnv pace("ZEPH_INDEX_PACE_MS", "3");
    // PRESETS at once, then the bar's text and its pixels every 0.15 s while the pass runs; then a
    // wait for the state of the end (the bar full), and samples every 0.1 s across the end. Each
    // pause is a hold: the samples are spread over the pass's time, and the last one holds for
    // the bar's hide delay.
    std::string samples;
    constexpr int kRunning = 12;
    constexpr int kAcrossEnd = 20;
    constexpr int kSamples = kRunning + kAcrossEnd;
    for (int k = 0; k < kRunning; ++k) {
        samples += " --text " + Quote("Browser Progress") + " --wait 0.15";
        if (k == 3)
            samples += " --shot " + Shot("indexing-100.png");
    }
    samples += " --wait-pixel " + Spot(kBar) + "," + kBarFull + ",12,60";
    for (int k = 0; k < kAcrossEnd; ++k)
        samples += " --text " + Quote("Browser Progress") + " --wait 0.1";
    const HostRun run = RunHost(work.Path(),
                                "editor " + Quote(ZEPH_VST3_BUNDLE) + " --change-timeout 0.3" + Probe(kBar) +
                                    Probe(kBeside) + " --click " + kPresetsTab + samples + " --wait 2",
                                kScreen, XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<Record> full = run.All("wait-pixel");
    ASSERT_EQ(full.size(), 1u) << run.output;
    ASSERT_GE(full[0].size(), 5u);
    EXPECT_EQ(full[0][3], "1") << "the bar never filled: " << run.output;

    std::vector<int> percents;
    int endSample = -1;
    const std::string prefix = "Indexing presets: ";
    for (int k = 1; k <= kSamples; ++k) {
        const std::string text = TextAt(run, "text" + std::to_string(k));
        if (text.rfind(prefix, 0) == 0 && text.back() == '%') {
            ASSERT_EQ(endSample, -1) << "indexing again after the end: " << text;
            percents.push_back(std::atoi(text.c_str() + prefix.size()));
            // While it runs the bar shows (its face, not the panel).
            EXPECT_NE(PixelAt(run, "wait" + std::to_string(k), kBar), PixelAt(run, "wait" + std::to_string(k), kBeside))
                << "sample " << k << " " << text;
        } else if (text == "Presets indexed" && endSample == -1) {
            endSample = k;
        }
    }
    ASSERT_GE(percents.size(), 2u) << "the pass was not seen running: " << run.output;
    for (std::size_t i = 1; i < percents.size(); ++i)
        EXPECT_GE(percents[i], percents[i - 1]) << "sample " << i << " fell";
    EXPECT_GT(percents.back(), percents.front()) << "the percentage never rose";
    EXPECT_LT(percents.back(), 100);
    ASSERT_NE(endSample, -1) << "the pass never ended: " << run.output;
    // At the end the bar still shows; two seconds after the last sample it is gone.
    const std::string at = "wait" + std::to_string(endSample);
    EXPECT_NE(PixelAt(run, at, kBar), PixelAt(run, at, kBeside)) << "hidden at once at the end";
    const std::string last = "wait" + std::to_string(kSamples + 1);
    EXPECT_EQ(PixelAt(run, last, kBar), PixelAt(run, last, kBeside)) << "still shown two seconds after the end";
}

} // namespace browser_import_host_test
