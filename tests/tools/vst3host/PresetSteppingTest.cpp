// Preset stepping through JUCE's own hosting: the controller keyboard's next and previous buttons
// (controllers the user's MIDI learn file assigns to them) and a MIDI program change load presets
// of the preset folder in the order of the browser's list. Each note played after a load sounds
// like the same note played by an instance given that preset alone, and the host shows the
// loaded values once the render's messages were dispatched.

#include "HostRunner.h"
#include "HostTestHelpers.h"

#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/Project/ProjectManager.h"
#include "SongFolderModule.h"
#include "support/SoundAnalysis.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace {

using namespace ZephTest::Host;
using namespace ZephTest::Sound;
namespace fs = std::filesystem;

using ZephTest::HostChecks::kRate;

constexpr std::uint8_t kNextCc = 20;
constexpr std::uint8_t kPreviousCc = 21;
using ZephTest::HostChecks::kNote;

using ZephTest::HostChecks::WriteScore;

// A host's saved state (one preset archive) made a preset of the user's library: its own name and
// bank, a type and a sound designer, as the browser lists it.
void MakePreset(const fs::path& state, const fs::path& preset, const std::string& name)
{
    // JUCE's host keeps the component's state, base64-encoded, in its own XML.
    juce::MemoryBlock saved;
    ASSERT_TRUE(juce::File(state.string()).loadFileAsData(saved));
    // copyXmlToBinary's layout: a 32-bit magic number and a 32-bit length, then the XML text.
    ASSERT_GT(saved.getSize(), 8u);
    const auto xml = juce::parseXML(juce::String::fromUTF8(static_cast<const char*>(saved.getData()) + 8,
                                                           static_cast<int>(saved.getSize() - 8)));
    ASSERT_NE(xml, nullptr);
    const juce::XmlElement* component = xml->getChildByName("IComponent");
    ASSERT_NE(component, nullptr);
    juce::MemoryBlock bytes;
    ASSERT_TRUE(bytes.fromBase64Encoding(component->getAllSubText()));
    Kestova::JuceKestovaLib::PresetData record;
    std::istringstream in(std::string(static_cast<const char*>(bytes.getData()), bytes.getSize()));
    std::string error;
    ASSERT_TRUE(Kestova::JuceKestovaLib::PresetData::TryLoadFromStream(in, record, error)) << error;
    record.mId.mName = name;
    record.mId.mPackName = preset.parent_path().filename().string();
    record.mId.mInstrumentId = 51;
    record.mId.mType = "Lead";
    record.mId.mSoundDesigner = "Tester";
    record.mId.mIsFactory = false;
    record.mStringValues.erase("__STATE__RESERVED__MODIFIED");
    fs::create_directories(preset.parent_path());
    std::ofstream out(preset, std::ios::binary);
    record.SaveToStream(out);
}

// The user's MIDI learn file: two controllers of channel 1 on the keyboard's preset buttons.
std::string SteppingLearnFile()
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n<defaultmidiconfig name=\"Desk\"/>\n"
           "<midiconfig name=\"Desk\">\n"
           "<assignment controller=\"" + std::to_string(kNextCc) + "\" channel=\"0\" param=\"Next Preset\" min=\"0\" max=\"1\"/>\n"
           "<assignment controller=\"" + std::to_string(kPreviousCc) + "\" channel=\"0\" param=\"Previous Preset\" min=\"0\" max=\"1\"/>\n"
           "</midiconfig>\n</rootnode>\n";
}

using ZephTest::HostChecks::Measure;
using ZephTest::HostChecks::MeasureNote;

std::string PresetAt(const fs::path& path)
{
    return Quote(path.string());
}

const std::vector<std::pair<std::string, std::string>> kPresets = {
    {"A Bright", "--param-norm 'Filter Cutoff=0.95'"},
    {"B Dark", "--param-norm 'Filter Cutoff=0.05'"},
    {"C Soft", "--param-norm 'Master Volume=0.3'"},
};

// The presets (the sound of the plug-in's defaults with one change each, saved by a host) in a
// library of their own, and the note each plays alone, made once for the tests of this file.
class PresetStepping : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        shared = new Shared();
        const fs::path empty = shared->work.Path() / "empty";
        shared->programData = shared->work.Path() / "programdata";
        shared->steps = shared->programData / "Kestova" / "Presets" / "Zeph V" / "User" / "Steps";
        // A preset folder of its own with nothing in it: the instances that make the presets
        // keep their database there, not in the build's bundle.
        fs::create_directories(empty / "Kestova" / "Presets");
        fs::create_directories(shared->steps);
        {
            ZephTest::ScopedEnv noPresets("ZEPH_PROGRAMDATA", empty.c_str());
            for (const auto& [name, change] : kPresets) {
                const fs::path state = shared->work.Path() / (name + ".state");
                const HostRun made = RunHost(shared->work.Path(), "render " + Quote(ZEPH_VST3_BUNDLE) + " " +
                                                                      PresetAt(shared->work.Path() / "x.wav") + " 48000 512 0.05 " +
                                                                      change + " --save-state " + PresetAt(state));
                ASSERT_EQ(made.status, 0) << made.output;
                ASSERT_NO_FATAL_FAILURE(MakePreset(state, shared->steps / name, name));
            }
        }
        // Each preset alone: an instance whose library holds this preset alone starts with it and
        // plays the note from 0.2 s. A load leaves the engine as a fresh instance given that
        // preset, so the notes played after loads are measured against this one.
        for (const auto& [name, change] : kPresets) {
            const fs::path wav = shared->work.Path() / (name + ".wav");
            const fs::path own = shared->work.Path() / ("alone " + name);
            const fs::path factory = own / "Kestova" / "Presets" / "Zeph V" / "Factory" / "Factory";
            fs::create_directories(factory);
            fs::copy_file(shared->steps / name, factory / name);
            ZephTest::ScopedEnv onlyThisPreset("ZEPH_PROGRAMDATA", own.c_str());
            const HostRun run = RunHost(shared->work.Path(), "render " + Quote(ZEPH_VST3_BUNDLE) + " " + PresetAt(wav) +
                                                                 " 48000 512 1.0 --note 57:100:0.2:0.8");
            ASSERT_EQ(run.status, 0) << run.output;
            const StereoTake take = ReadWav(wav.string());
            ASSERT_TRUE(take.ok) << run.output;
            shared->alone.push_back(MeasureNote(take.left, 0.3));
        }
    }
    static void TearDownTestSuite()
    {
        delete shared;
        shared = nullptr;
    }
    void SetUp() override
    {
        ASSERT_EQ(shared->alone.size(), kPresets.size()) << "the presets were made";
        ASSERT_GT(shared->alone[0].brightnessDb, shared->alone[1].brightnessDb + 8.0) << "the presets differ in the measure";
        ASSERT_GT(shared->alone[0].rmsDb, shared->alone[2].rmsDb + 6.0);
    }

    std::string Bundle() const { return Quote(ZEPH_VST3_BUNDLE); }

    // Each note (played at the given times + 0.1 s) is nearest to the expected preset's own note
    // and sounds as it does (the presets lie 9 dB (brightness) and 20 dB (level) apart):
    // whatever played before the load is gone.
    static void ExpectNotes(const Signal& left, const std::vector<double>& noteAt, const std::vector<std::size_t>& expected)
    {
        for (std::size_t i = 0; i < noteAt.size(); ++i) {
            SCOPED_TRACE("note " + std::to_string(i) + " should sound like " + kPresets[expected[i]].first);
            const Measure stepped = MeasureNote(left, noteAt[i] + 0.1);
            std::size_t nearest = 0;
            double best = 1e9;
            for (std::size_t p = 0; p < kPresets.size(); ++p) {
                const Measure& reference = shared->alone[p];
                const double distance =
                    std::hypot(stepped.brightnessDb - reference.brightnessDb, stepped.rmsDb - reference.rmsDb);
                if (distance < best) {
                    best = distance;
                    nearest = p;
                }
            }
            EXPECT_EQ(nearest, expected[i]);
            const Measure& reference = shared->alone[expected[i]];
            EXPECT_NEAR(stepped.brightnessDb, reference.brightnessDb, 0.5);
            EXPECT_NEAR(stepped.rmsDb, reference.rmsDb, 0.5);
        }
    }

    // Two songs as a previous session left them: "Set 1" plays Dark then Bright, "Set 2" Soft.
    // The browser's list (by name) would give Bright, Dark, Soft. Answers the playlist file.
    static std::string WriteTwoSongs(const fs::path& playlists)
    {
        fs::remove_all(playlists); // what earlier runs on the same data folder left
        const struct
        {
            const char* song;
            const char* folder;
            std::size_t preset;
        } entries[] = {{"Set 1", "0123456789", 1}, {"Set 1", "abcdefabcd", 0}, {"Set 2", "0a1b2c3d4e", 2}};
        std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n";
        std::string song;
        for (const auto& entry : entries) {
            const std::string name = kPresets[entry.preset].first;
            if (song != entry.song) {
                xml += (song.empty() ? "" : "\t</playlist>\n") + std::string("\t<playlist name=\"") + entry.song + "\" notes=\"\">\n";
                song = entry.song;
            }
            const fs::path copy = playlists / entry.song / entry.folder / "User" / "Steps" / name;
            fs::create_directories(copy.parent_path());
            fs::copy_file(shared->steps / name, copy);
            xml += "\t\t<preset name=\"" + name + "\" path=\"" + entry.folder + "/User/Steps/" + name + "\"/>\n";
        }
        xml += "\t</playlist>\n</rootnode>\n";
        ZephTest::WriteFile(playlists / "plugin.concert.xml", xml);
        return xml;
    }

    struct Shared
    {
        ZephTest::ScratchFolder work;
        fs::path programData;
        fs::path steps;
        std::vector<Measure> alone;
    };
    static Shared* shared;
    ZephTest::ScratchFolder work;
};

PresetStepping::Shared* PresetStepping::shared = nullptr;

TEST_F(PresetStepping, NextPreviousAndProgramChangeLoadPresetsOfTheList)
{
    const fs::path programData = shared->programData;
    // Stepping: next (the list's first preset), next, previous, then program 2 (the third).
    const fs::path bundle = work.Path() / "zeph_vst3.vst3";
    ZephTest::CopyBundle(ZEPH_VST3_BUNDLE, bundle);
    // The bundle's factory presets are listed beside the user's: a copy without them leaves the
    // list to the library of this test.
    fs::remove_all(bundle / "Contents" / "preset" / "Zeph V" / "Factory");
    fs::create_directories(bundle / "Contents" / "tmp");
    ZephTest::WriteFile(bundle / "Contents" / "tmp" / "plugin.prefmidi.xml", SteppingLearnFile());
    using Bytes = std::vector<std::uint8_t>;
    // A first note with the plug-in's own sound, so that every measured note follows another one.
    const double noteAt[] = {1.7, 3.2, 4.7, 6.2};
    WriteScore(work.Path() / "steps.mid",
               {{0.20, Bytes{0x90, kNote, 0x64}},       {0.80, Bytes{0x80, kNote, 0x40}},
                {1.50, Bytes{0xB0, kNextCc, 0x7F}},     {1.55, Bytes{0xB0, kNextCc, 0x00}},
                {1.70, Bytes{0x90, kNote, 0x64}},       {2.30, Bytes{0x80, kNote, 0x40}},
                {3.00, Bytes{0xB0, kNextCc, 0x7F}},     {3.05, Bytes{0xB0, kNextCc, 0x00}},
                {3.20, Bytes{0x90, kNote, 0x64}},       {3.80, Bytes{0x80, kNote, 0x40}},
                {4.50, Bytes{0xB0, kPreviousCc, 0x7F}}, {4.55, Bytes{0xB0, kPreviousCc, 0x00}},
                {4.70, Bytes{0x90, kNote, 0x64}},       {5.30, Bytes{0x80, kNote, 0x40}},
                {6.00, Bytes{0xC0, 0x02}},
                {6.20, Bytes{0x90, kNote, 0x64}},       {6.80, Bytes{0x80, kNote, 0x40}}});
    const fs::path wav = work.Path() / "steps.wav";
    ZephTest::ScopedEnv withPresets("ZEPH_PROGRAMDATA", programData.c_str());
    const HostRun run = RunHost(work.Path(), "render " + PresetAt(bundle) + " " + PresetAt(wav) +
                                                 " 48000 512 7.2 --midi steps.mid --wait-loads --compare-display-after");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.All("load").size(), 4u) << run.output;
    for (const Record& load : run.All("load"))
        EXPECT_EQ(load.at(1), "settled") << "the host was told of each load:\n" << run.output;
    const auto display = run.All("display");
    ASSERT_FALSE(display.empty()) << run.output;
    ASSERT_EQ(display.back().size(), 5u) << run.output;
    EXPECT_GT(std::atoi(display.back()[2].c_str()), 100) << "parameters compared";
    EXPECT_EQ(display.back()[4], "0") << "the host shows the loaded values:\n" << run.output;

    const StereoTake take = ReadWav(wav.string());
    ASSERT_TRUE(take.ok) << run.output;
    ExpectNotes(take.left, {noteAt[0], noteAt[1], noteAt[2], noteAt[3]}, {0, 1, 0, 2});
}

// With songs, program changes walk the songs' entries instead of the browser's list: program n is
// the n-th entry counted over the songs, song headers left out, and each loads its entry's copy.
TEST_F(PresetStepping, ProgramChangesWalkTheSongsAndLoadEachEntrysSound)
{
    const fs::path bundle = work.Path() / "zeph_vst3.vst3";
    ZephTest::CopyBundle(ZEPH_VST3_BUNDLE, bundle);
    // The songs' folder is the user's, beside the preferences in the per-user product folder.
    const fs::path playlists = shared->programData / "Kestova" / "zeph_vst3" / "User" / "Playlist";
    const std::string xml = WriteTwoSongs(playlists);

    using Bytes = std::vector<std::uint8_t>;
    const std::vector<double> noteAt = {1.7, 3.2, 4.7, 6.2};
    WriteScore(work.Path() / "songs.mid",
               {{0.20, Bytes{0x90, kNote, 0x64}}, {0.80, Bytes{0x80, kNote, 0x40}},
                {1.50, Bytes{0xC0, 0x00}},
                {1.70, Bytes{0x90, kNote, 0x64}}, {2.30, Bytes{0x80, kNote, 0x40}},
                {3.00, Bytes{0xC0, 0x01}},
                {3.20, Bytes{0x90, kNote, 0x64}}, {3.80, Bytes{0x80, kNote, 0x40}},
                {4.50, Bytes{0xC0, 0x02}},
                {4.70, Bytes{0x90, kNote, 0x64}}, {5.30, Bytes{0x80, kNote, 0x40}},
                {6.00, Bytes{0xC0, 0x00}},
                {6.20, Bytes{0x90, kNote, 0x64}}, {6.80, Bytes{0x80, kNote, 0x40}}});
    const fs::path wav = work.Path() / "songs.wav";
    ZephTest::ScopedEnv withPresets("ZEPH_PROGRAMDATA", shared->programData.c_str());
    const HostRun run = RunHost(work.Path(), "render " + PresetAt(bundle) + " " + PresetAt(wav) +
                                                 " 48000 512 7.2 --midi songs.mid --wait-loads --compare-display-after");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.All("load").size(), 4u) << run.output;
    const auto display = run.All("display");
    ASSERT_FALSE(display.empty()) << run.output;
    ASSERT_EQ(display.back().size(), 5u) << run.output;
    EXPECT_EQ(display.back()[4], "0") << "the host shows the loaded values:\n" << run.output;
    const StereoTake take = ReadWav(wav.string());
    ASSERT_TRUE(take.ok) << run.output;
    ExpectNotes(take.left, noteAt, {1, 0, 2, 1});
    // The songs were taken into the database and the file written back as it was read.
    EXPECT_EQ(ZephTest::ReadFile(playlists / "plugin.concert.xml"), xml + "\n");
}

// Bounced offline, a bank select, a program change and a note at one frame: the note plays the
// entry of the song the bank selects, from its own frame; then bank 0's entries the same way.
TEST_F(PresetStepping, AnOfflineBankSelectAndProgramChangeAtANotesFramePlayThatSongsEntry)
{
    const fs::path bundle = work.Path() / "zeph_vst3.vst3";
    ZephTest::CopyBundle(ZEPH_VST3_BUNDLE, bundle);
    const fs::path playlists = shared->programData / "Kestova" / "zeph_vst3" / "User" / "Playlist";
    WriteTwoSongs(playlists);

    using Bytes = std::vector<std::uint8_t>;
    const std::vector<double> noteAt = {0.0, 1.0, 2.0};
    WriteScore(work.Path() / "banks.mid",
               {{0.0, Bytes{0xB0, 0x00, 0x01}}, {0.0, Bytes{0xC0, 0x00}}, {0.0, Bytes{0x90, kNote, 0x64}},
                {0.6, Bytes{0x80, kNote, 0x40}},
                {1.0, Bytes{0xB0, 0x00, 0x00}}, {1.0, Bytes{0xC0, 0x01}}, {1.0, Bytes{0x90, kNote, 0x64}},
                {1.6, Bytes{0x80, kNote, 0x40}},
                {2.0, Bytes{0xC0, 0x00}}, {2.0, Bytes{0x90, kNote, 0x64}}, {2.6, Bytes{0x80, kNote, 0x40}}});
    const fs::path wav = work.Path() / "banks.wav";
    ZephTest::ScopedEnv withPresets("ZEPH_PROGRAMDATA", shared->programData.c_str());
    const HostRun run = RunHost(work.Path(), "render " + PresetAt(bundle) + " " + PresetAt(wav) +
                                                 " 48000 512 2.8 --midi banks.mid --offline");
    ASSERT_EQ(run.status, 0) << run.output;
    const StereoTake take = ReadWav(wav.string());
    ASSERT_TRUE(take.ok) << run.output;
    // "Set 2" holds Soft; "Set 1" Dark, then Bright.
    ExpectNotes(take.left, noteAt, {2, 0, 1});
}

// Bounced offline, the keyboard's next button (a controller the user's MIDI learn file assigns
// to it) pressed at a note's frame, then 10 ms before the next note: each note plays the preset
// the press loads, from its own frame, at 64, 512 and 4096-frame blocks, and two bounces are alike.
TEST_F(PresetStepping, AnOfflineMappedNextPresetAtANotesFramePlaysTheLoadedPreset)
{
    const fs::path bundle = work.Path() / "zeph_vst3.vst3";
    ZephTest::CopyBundle(ZEPH_VST3_BUNDLE, bundle);
    fs::remove_all(bundle / "Contents" / "preset" / "Zeph V" / "Factory");
    fs::create_directories(bundle / "Contents" / "tmp");
    ZephTest::WriteFile(bundle / "Contents" / "tmp" / "plugin.prefmidi.xml", SteppingLearnFile());
    using Bytes = std::vector<std::uint8_t>;
    // JUCE's host hands the plug-in one value of a mapped controller per block: each release
    // comes more than a 4096-frame block after its press.
    const std::vector<double> noteAt = {0.0, 1.0};
    WriteScore(work.Path() / "mapped.mid",
               {{0.00, Bytes{0xB0, kNextCc, 0x7F}}, {0.00, Bytes{0x90, kNote, 0x64}},
                {0.20, Bytes{0xB0, kNextCc, 0x00}}, {0.60, Bytes{0x80, kNote, 0x40}},
                {0.99, Bytes{0xB0, kNextCc, 0x7F}}, {1.00, Bytes{0x90, kNote, 0x64}},
                {1.20, Bytes{0xB0, kNextCc, 0x00}}, {1.60, Bytes{0x80, kNote, 0x40}}});
    ZephTest::ScopedEnv withPresets("ZEPH_PROGRAMDATA", shared->programData.c_str());
    std::string firstTake;
    for (const char* block : {"512", "64", "4096", "512"}) {
        SCOPED_TRACE(std::string("blocks of ") + block);
        const fs::path wav = work.Path() / "mapped.wav";
        const HostRun run = RunHost(work.Path(), "render " + PresetAt(bundle) + " " + PresetAt(wav) + " 48000 " + block +
                                                     " 1.8 --midi mapped.mid --offline");
        ASSERT_EQ(run.status, 0) << run.output;
        const StereoTake take = ReadWav(wav.string());
        ASSERT_TRUE(take.ok) << run.output;
        // The list's first preset, then its second.
        ExpectNotes(take.left, noteAt, {0, 1});
        ASSERT_FALSE(run.All("take").empty()) << run.output;
        const std::string hash = run.All("take").back().at(2);
        if (std::string(block) != "512")
            continue;
        if (firstTake.empty())
            firstTake = hash;
        else
            EXPECT_EQ(hash, firstTake) << "two bounces alike";
    }
}

using ZephTest::Host::SongFolderModule;

// A concert exported from one data folder and imported into a fresh one, whose playlist folder is
// then lost: the plug-in takes the songs back from the imported concert's archive (its copies of
// the presets included: the fresh library has none), and program changes 0, 1, 2 play them.
TEST_F(PresetStepping, AnImportedConcertGivesItsSongsBackAndProgramChangesPlayThem)
{
    using Kestova::JuceKestovaLib::ProjectManager;
    const fs::path exported = work.Path() / "Live Set.ovconcert";
    {
        const fs::path songs = work.Path() / "first" / "User" / "Playlist";
        WriteTwoSongs(songs);
        ProjectManager first("Playlist", work.Path() / "first");
        first.AddModule(std::make_unique<SongFolderModule>(songs));
        first.Init();
        first.SaveProjectAs("Live Set");
        ASSERT_TRUE(first.ExportProject("Live Set", exported.string()));
    }
    const fs::path fresh = work.Path() / "fresh";
    const fs::path freshProduct = fresh / "Kestova" / "zeph_vst3";
    fs::create_directories(fresh / "Kestova" / "Presets");
    {
        const fs::path songs = freshProduct / "User" / "Playlist";
        fs::create_directories(songs);
        ProjectManager second("Playlist", freshProduct);
        second.AddModule(std::make_unique<SongFolderModule>(songs));
        second.Init();
        ASSERT_TRUE(second.ImportProject(exported));
        ASSERT_TRUE(second.LoadProject("Live Set", true, true, false));
        ASSERT_TRUE(fs::exists(songs / "Set 2" / "0a1b2c3d4e" / "User" / "Steps" / kPresets[2].first));
        fs::remove_all(songs);
    }
    const fs::path bundle = work.Path() / "zeph_vst3.vst3";
    ZephTest::CopyBundle(ZEPH_VST3_BUNDLE, bundle);
    using Bytes = std::vector<std::uint8_t>;
    const std::vector<double> noteAt = {1.7, 3.2, 4.7};
    WriteScore(work.Path() / "concert.mid",
               {{0.20, Bytes{0x90, kNote, 0x64}}, {0.80, Bytes{0x80, kNote, 0x40}},
                {1.50, Bytes{0xC0, 0x00}},
                {1.70, Bytes{0x90, kNote, 0x64}}, {2.30, Bytes{0x80, kNote, 0x40}},
                {3.00, Bytes{0xC0, 0x01}},
                {3.20, Bytes{0x90, kNote, 0x64}}, {3.80, Bytes{0x80, kNote, 0x40}},
                {4.50, Bytes{0xC0, 0x02}},
                {4.70, Bytes{0x90, kNote, 0x64}}, {5.30, Bytes{0x80, kNote, 0x40}}});
    const fs::path wav = work.Path() / "concert.wav";
    ZephTest::ScopedEnv withFreshData("ZEPH_PROGRAMDATA", fresh.c_str());
    const HostRun run = RunHost(work.Path(), "render " + PresetAt(bundle) + " " + PresetAt(wav) +
                                                 " 48000 512 5.7 --midi concert.mid --wait-loads");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.All("load").size(), 3u) << run.output;
    const StereoTake take = ReadWav(wav.string());
    ASSERT_TRUE(take.ok) << run.output;
    ExpectNotes(take.left, noteAt, {1, 0, 2});
    EXPECT_TRUE(fs::exists(freshProduct / "User" / "Playlist" / "Set 1" / "abcdefabcd" / "User" / "Steps" / kPresets[0].first));
}

} // namespace
