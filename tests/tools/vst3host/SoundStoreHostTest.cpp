// The sound store as a user meets it in a host: the built bundle in JUCE's test host, the user's
// store settings naming a catalogue server on the loopback address. A free pack is got through
// the store: its catalogue and archive come over a socket, it is installed into the user's
// library, and its preset then loads by a program change from the browser's list and plays as
// that preset plays when an instance starts with it alone.

#include "HostRunner.h"
#include "HostTestHelpers.h"

#include "jucekestovalib/src/Preset/PresetData.h"
#include "support/LoopbackHttpServer.h"
#include "support/SoundAnalysis.h"
#include "support/SoundStoreSupport.h"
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
using ZephTest::HostChecks::kNote;
using ZephTest::HostChecks::kStorePack;
using ZephTest::HostChecks::kStorePreset;

using ZephTest::HostChecks::WriteScore;

// A host's saved state (one preset archive) made a preset file of the pack.
void MakeStorePreset(const fs::path& state, std::string& bytes)
{
    // JUCE's host keeps the component's state, base64-encoded, in its own XML.
    juce::MemoryBlock saved;
    ASSERT_TRUE(juce::File(state.string()).loadFileAsData(saved));
    ASSERT_GT(saved.getSize(), 8u);
    const auto xml = juce::parseXML(juce::String::fromUTF8(static_cast<const char*>(saved.getData()) + 8,
                                                           static_cast<int>(saved.getSize() - 8)));
    ASSERT_NE(xml, nullptr);
    const juce::XmlElement* component = xml->getChildByName("IComponent");
    ASSERT_NE(component, nullptr);
    juce::MemoryBlock block;
    ASSERT_TRUE(block.fromBase64Encoding(component->getAllSubText()));
    Kestova::JuceKestovaLib::PresetData record;
    std::istringstream in(std::string(static_cast<const char*>(block.getData()), block.getSize()));
    std::string error;
    ASSERT_TRUE(Kestova::JuceKestovaLib::PresetData::TryLoadFromStream(in, record, error)) << error;
    record.mId.mName = kStorePreset;
    record.mId.mPackName = kStorePack;
    record.mId.mInstrumentId = 51;
    record.mId.mType = "Pad";
    record.mId.mSoundDesigner = "Store";
    record.mId.mIsFactory = false;
    record.mStringValues.erase("__STATE__RESERVED__MODIFIED");
    std::ostringstream out;
    record.SaveToStream(out);
    bytes = out.str();
}

using ZephTest::HostChecks::Measure;
using ZephTest::HostChecks::MeasureNote;

TEST(SoundStoreHost, AFreePackComesOverTheSocketInstallsAndItsPresetLoadsAndPlays)
{
    ZephTest::ScratchFolder work;
    // The pack's one preset: the plug-in's defaults made dark and quiet, saved by a host.
    std::string preset;
    {
        const fs::path empty = work.Path() / "empty";
        fs::create_directories(empty / "Kestova" / "Presets");
        ZephTest::ScopedEnv noPresets("ZEPH_PROGRAMDATA", empty.c_str());
        const fs::path state = work.Path() / "dark.state";
        const HostRun made = RunHost(work.Path(), "render " + Quote(ZEPH_VST3_BUNDLE) + " " +
                                                      Quote((work.Path() / "x.wav").string()) +
                                                      " 48000 512 0.05 --param-norm 'Filter Cutoff=0.05'"
                                                      " --param-norm 'Master Volume=0.3' --save-state " +
                                                      Quote(state.string()));
        ASSERT_EQ(made.status, 0) << made.output;
        ASSERT_NO_FATAL_FAILURE(MakeStorePreset(state, preset));
    }
    // The preset alone: an instance whose library holds only it starts with it.
    Measure alone;
    {
        const fs::path own = work.Path() / "alone";
        SoundStoreTest::WriteFile(own / "Kestova" / "Presets" / "Zeph V" / "Factory" / "Factory" / kStorePreset, preset);
        ZephTest::ScopedEnv onlyThisPreset("ZEPH_PROGRAMDATA", own.c_str());
        const fs::path wav = work.Path() / "alone.wav";
        const HostRun run = RunHost(work.Path(), "render " + Quote(ZEPH_VST3_BUNDLE) + " " + Quote(wav.string()) +
                                                     " 48000 512 1.0 --note 57:100:0.2:0.8");
        ASSERT_EQ(run.status, 0) << run.output;
        const StereoTake take = ReadWav(wav.string());
        ASSERT_TRUE(take.ok) << run.output;
        alone = MeasureNote(take.left, 0.3);
    }

    // The served catalogue: the free pack (its marker, the preset, its description) and a paid one.
    const fs::path served = work.Path() / "served";
    const std::string archive = SoundStoreTest::WriteZip({{std::string("Presets/") + kStorePack + ".json", "{}"},
                                                          {std::string("Presets/Zeph V/User/") + kStorePack + "/" + kStorePreset, preset},
                                                          {std::string("Shared/") + kStorePack + "/about.txt", "a pack"}});
    SoundStoreTest::WriteFile(served / "packs" / "loopback.zip", archive);
    SoundStoreTest::WriteFile(served / "catalogue.json",
                        "{\"packs\": [" +
                            SoundStoreTest::CataloguePackJson(4242, kStorePack, true, "packs/loopback.zip", archive.size(),
                                                              SoundStoreTest::Sha256(archive)) +
                            ", " +
                            SoundStoreTest::CataloguePackJson(4243, "Paid Bank", false, "packs/paid.zip", 10,
                                                              std::string(64, 'c')) +
                            "]}");
    ZephTest::LoopbackHttpServer server(served);

    // A new user with the store's settings; a bundle without the factory bank, so that the
    // browser's list is the user's library alone.
    const fs::path data = work.Path() / "user";
    SoundStoreTest::WriteFile(data / "Kestova" / "zeph_vst3" / "tmp" / "SoundStore.json",
                        "{\"catalogue_url\": \"" + server.Url("catalogue.json") + "\"}");
    const fs::path copy = work.Path() / "zeph_vst3.vst3";
    ZephTest::CopyBundle(ZEPH_VST3_BUNDLE, copy);
    fs::remove_all(copy / "Contents" / "preset" / "Zeph V" / "Factory");
    using Bytes = std::vector<std::uint8_t>;
    // The plug-in's own sound first, then program 0 (the list's first row) and the same note.
    WriteScore(work.Path() / "store.mid", {{0.20, Bytes{0x90, kNote, 0x64}},
                                           {0.80, Bytes{0x80, kNote, 0x40}},
                                           {1.50, Bytes{0xC0, 0x00}},
                                           {1.70, Bytes{0x90, kNote, 0x64}},
                                           {2.30, Bytes{0x80, kNote, 0x40}}});
    const fs::path wav = work.Path() / "store.wav";
    ZephTest::ScopedEnv user("ZEPH_PROGRAMDATA", data.c_str());
    const HostRun run = RunHost(work.Path(), "render " + Quote(copy.string()) + " " + Quote(wav.string()) +
                                                 " 48000 512 2.6 --store-get " + Quote(kStorePack) +
                                                 " --midi store.mid --wait-loads");
    ASSERT_EQ(run.status, 0) << run.output;

    // Listed from the served catalogue, got, fetched once, installed.
    const auto listed = run.All("store");
    ASSERT_FALSE(listed.empty()) << run.output;
    EXPECT_EQ(listed.front().at(1), "listed") << run.output;
    EXPECT_EQ(listed.front().at(3), "1") << "a free pack's tile offers it:\n" << run.output;
    EXPECT_EQ(listed.back().at(1), "installed") << run.output;
    EXPECT_EQ(server.RequestCount("catalogue.json"), 1);
    EXPECT_EQ(server.RequestCount("packs/loopback.zip"), 1);
    EXPECT_EQ(server.RequestCount("packs/paid.zip"), 0);
    const fs::path library = data / "Kestova" / "Presets";
    EXPECT_TRUE(fs::is_regular_file(library / (std::string(kStorePack) + ".json")));
    EXPECT_EQ(SoundStoreTest::ReadFile(library / "Zeph V" / "User" / kStorePack / kStorePreset), preset);
    EXPECT_EQ(SoundStoreTest::ReadFile(data / "Kestova" / "Shared" / kStorePack / "about.txt"), "a pack");

    // The program change loaded the installed preset, and the note after it sounds as the preset does.
    ASSERT_EQ(run.All("load").size(), 1u) << run.output;
    EXPECT_EQ(run.All("load").front().at(1), "settled") << run.output;
    const StereoTake take = ReadWav(wav.string());
    ASSERT_TRUE(take.ok) << run.output;
    const Measure before = MeasureNote(take.left, 0.3);
    const Measure after = MeasureNote(take.left, 1.8);
    EXPECT_NEAR(after.rmsDb, alone.rmsDb, 0.5);
    EXPECT_NEAR(after.brightnessDb, alone.brightnessDb, 0.5);
    EXPECT_GT(std::hypot(before.rmsDb - alone.rmsDb, before.brightnessDb - alone.brightnessDb), 6.0)
        << "the plug-in's own sound is not the pack's: level " << before.rmsDb << " / " << alone.rmsDb
        << " dB, brightness " << before.brightnessDb << " / " << alone.brightnessDb << " dB";
    std::printf("[store] installed in %s ms; level and brightness: the preset alone %.2f / %.2f dB, loaded after the "
                "install %.2f / %.2f dB, the plug-in's own sound %.2f / %.2f dB\n",
                listed.back().size() > 3 ? listed.back()[3].c_str() : "?", alone.rmsDb, alone.brightnessDb, after.rmsDb,
                after.brightnessDb, before.rmsDb, before.brightnessDb);
}

} // namespace
