// The store's page as a musician meets it: the built bundle in JUCE's test host, its editor in a
// window driven by real X pointer and key events, the user's store settings naming a catalogue
// server on the loopback address. PRESETS, then STORE, show the served packs' tiles with their
// names and prices; Add to Cart puts the paid pack in the cart and its cross takes it out; GET on
// the free pack shows the download's progress, then the pack installed;
// its page lists its preset, and a click on the row plays it; Escape closes the store. The layout
// is tools/make-gui.py's at 100 %.

#include "HostRunner.h"
#include "HostTestHelpers.h"

#include "jucekestovalib/src/Preset/PresetData.h"
#include "support/LoopbackHttpServer.h"
#include "support/SoundStoreSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace {

using namespace ZephTest::Host;
namespace fs = std::filesystem;

using ZephTest::HostChecks::kStorePack;
using ZephTest::HostChecks::kStorePreset;

// The header's PRESETS, the browser's STORE.
const Point kPresetsTab = Header::kPresets;
const Point kStore{1192, 108};
// The latest packs' second tile (the free pack: the paid one is newer and comes first).
const Point kTile{216, 148};
Point InTile(int x, int y)
{
    return {kTile.first + x, kTile.second + y};
}
// The tile's action button (its left edge, clear of the caption), the progress bar over its
// picture, the installed mark's left edge, a point of its name.
const Point kAction = InTile(104, 181);
const Point kProgress = InTile(30, 92);
const Point kInstalledMark = InTile(120, 15);
const Point kName = InTile(40, 110);
// The first row of the pack page's preset list; the top left corner inside the browser's STORE tab.
const Point kFirstRow{100, 403};
const Point kStoreEdge{1170, 104};
// The paid pack's action (the first tile's button, its top above the caption); a point of the
// cart's first tile's ground and its remove cross.
const Point kPaidAction{kTile.first - 192 + 116, kTile.second + 172};
const Point kCartTile{1108, 380};
const Point kCartRemove{1268, 232};
// The badge beside STORE that tells of packs not seen yet; the store's search bar.
const Point kBadge{1200, 95};
const Point kSearchBar{400, 108};
// The first tile's action while a search lists the free pack alone (it is installed by then).
const Point kFirstTileAction{kTile.first - 192 + 104, kTile.second + 181};
// The left edge of the strip under the pack page's preset list that shows a preset's comment.
const Point kComment{30, 800};
using ZephTest::HostChecks::Field;
using ZephTest::HostChecks::kTeal;

const std::string kButton = "252A31";

std::string Click(Point point, const std::string& shot = "")
{
    return " --click " + std::to_string(point.first) + "," + std::to_string(point.second) +
           (shot.empty() ? std::string() : "," + shot);
}

// A step that lasts until the window shows teal at `point` (at most `seconds`).
std::string WaitForTeal(Point point, int seconds)
{
    return " --wait-pixel " + Spot(point) + "," + kTeal + ",8," + std::to_string(seconds);
}

// The same for one of the dark greys, which lie a few steps apart.
std::string WaitForColour(Point point, const std::string& colour, int seconds)
{
    return " --wait-pixel " + Spot(point) + "," + colour + ",2," + std::to_string(seconds);
}

// The pack page's preset list as its page opened it (no state of its own to wait for): the
// window drawn and quiet.
const std::string kPackPageShown = " --wait-still 20";
// A row's click plays its preset: until the plug-in has told the host its values changed.
const std::string kRowLoaded = " --wait-load 30";

std::string Artifact(const std::string& name)
{
    const char* folder = std::getenv("ZEPH_TEST_ARTIFACTS");
    fs::path path = folder != nullptr && *folder != 0 ? folder : ZEPH_TEST_ARTIFACTS_DEFAULT;
    fs::create_directories(path);
    return Quote((path / name).string());
}

// The brightest pixel of a strip of a kept shot: text drawn there, or only the ground (-1: no shot).
float BrightestIn(const std::string& file, juce::Rectangle<int> strip)
{
    const char* folder = std::getenv("ZEPH_TEST_ARTIFACTS");
    const fs::path path = fs::path(folder != nullptr && *folder != 0 ? folder : ZEPH_TEST_ARTIFACTS_DEFAULT) / file;
    const juce::Image image = juce::ImageFileFormat::loadFrom(juce::File(path.string()));
    if (!image.isValid())
        return -1.0f;
    float best = 0.0f;
    for (int x = strip.getX(); x < strip.getRight(); ++x)
        for (int y = strip.getY(); y < strip.getBottom(); ++y)
            best = std::max(best, image.getPixelAt(x, y).getBrightness());
    return best;
}

// The captions of the store's home page: its offers' and its collection's (the latest packs' is
// above them).
const juce::Rectangle<int> kOffersCaption{24, 356, 90, 14}, kCollectionCaption{24, 584, 90, 14};

double LevelField(const HostRun& run, const std::string& stage, std::size_t field)
{
    for (const Record& record : run.All("level"))
        if (record.size() > field && record[1] == stage)
            return std::atof(record[field].c_str());
    return std::nan("");
}

// A host's saved state (the plug-in's defaults, quiet, the filter at `cutoff`) made a preset file
// of the store's pack.
void MakeSortedStorePreset(const fs::path& work, const std::string& name, const std::string& designer, double cutoff,
                     std::string& bytes, std::int32_t instrument = 51)
{
    const fs::path state = work / (name + ".state");
    const fs::path empty = work / "empty";
    fs::create_directories(empty / "Kestova" / "Presets");
    ZephTest::ScopedEnv noPresets("ZEPH_PROGRAMDATA", empty.c_str());
    const HostRun made = RunHost(work, "render " + Quote(ZEPH_VST3_BUNDLE) + " " + Quote((work / "x.wav").string()) +
                                           " 48000 512 0.05 --param-norm 'Filter Cutoff=" + std::to_string(cutoff) +
                                           "' --param-norm 'Master Volume=0.3' --save-state " +
                                           Quote(state.string()));
    ASSERT_EQ(made.status, 0) << made.output;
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
    record.mId.mName = name;
    record.mId.mPackName = kStorePack;
    record.mId.mInstrumentId = instrument;
    record.mId.mType = "Pad";
    record.mId.mSoundDesigner = designer;
    record.mId.mComment = "A dark pad for the store's shelf.";
    record.mId.mIsFactory = false;
    record.mStringValues.erase("__STATE__RESERVED__MODIFIED");
    std::ostringstream out;
    record.SaveToStream(out);
    bytes = out.str();
}

void MakeDarkPreset(const fs::path& work, std::string& bytes)
{
    MakeSortedStorePreset(work, kStorePreset, "Store", 0.05, bytes);
}

std::string TextAt(const HostRun& run, const std::string& stage)
{
    for (const Record& record : run.All("text"))
        if (record.size() >= 4 && record[1] == stage)
            return record[3];
    return "(no " + stage + ")";
}

// A served catalogue of one free pack (its archive as given, or one whose digest the catalogue
// gets wrong) and the user's store settings naming it, with the bundle copied without its factory
// presets.
struct ServedStore
{
    ServedStore(const fs::path& work, const std::string& archive, bool wrongDigest)
        : served(work / "served"), data(work / "user"), copy(work / "zeph_vst3.vst3")
    {
        SoundStoreTest::WriteFile(served / "packs" / "loopback.zip", archive);
        SoundStoreTest::WriteFile(served / "catalogue.json",
                                  "{\"packs\": [" +
                                      SoundStoreTest::CataloguePackJson(
                                          4242, kStorePack, true, "packs/loopback.zip", archive.size(),
                                          wrongDigest ? std::string(64, 'a') : SoundStoreTest::Sha256(archive)) +
                                      "]}");
        server = std::make_unique<ZephTest::LoopbackHttpServer>(served);
        Settings(server->Url("catalogue.json"));
        ZephTest::CopyBundle(ZEPH_VST3_BUNDLE, copy);
        fs::remove_all(copy / "Contents" / "preset" / "Zeph V" / "Factory");
    }
    void Settings(const std::string& url) const
    {
        SoundStoreTest::WriteFile(data / "Kestova" / "zeph_vst3" / "tmp" / "SoundStore.json",
                                  "{\"catalogue_url\": \"" + url + "\"}");
    }
    HostRun Run(const fs::path& work, const std::string& steps) const
    {
        ZephTest::ScopedEnv user("ZEPH_PROGRAMDATA", data.c_str());
        return RunHost(work, "editor " + Quote(copy.string()) + " --change-timeout 1" + steps,
                       "-screen 0 1920x1200x24 +extension GLX", XServer::kPrivate);
    }
    fs::path served, data, copy;
    std::unique_ptr<ZephTest::LoopbackHttpServer> server;
};

std::string PackArchive(const std::vector<std::pair<std::string, std::string>>& presets)
{
    std::vector<SoundStoreTest::ZipEntrySpec> entries{{std::string("Presets/") + kStorePack + ".json", "{}"}};
    for (const auto& [name, bytes] : presets)
        entries.push_back({std::string("Presets/Zeph V/User/") + kStorePack + "/" + name, bytes});
    return SoundStoreTest::WriteZip(entries);
}

// The served store of one dark preset (`dark`: its bytes), its archive's digest wrong or right.
ServedStore DarkStore(const fs::path& work, bool wrongDigest, std::string& dark)
{
    MakeDarkPreset(work, dark);
    return ServedStore(work, PackArchive({{kStorePreset, dark}}), wrongDigest);
}

// PRESETS, then STORE.
const std::string kOpened = Click(kPresetsTab) + Click(kStore);

TEST(HostedStorePage, GetOnAFreePackShowsProgressInstallsItAndItsPresetPlaysFromThePackPage)
{
    ZephTest::ScratchFolder work;
    std::string preset;
    ASSERT_NO_FATAL_FAILURE(MakeDarkPreset(work.Path(), preset));

    // The served catalogue: the free pack (paced: half its archive, then a pause) and a paid one.
    const fs::path served = work.Path() / "served";
    const std::string archive = SoundStoreTest::WriteZip(
        {{std::string("Presets/") + kStorePack + ".json", "{}"},
         {std::string("Presets/Zeph V/User/") + kStorePack + "/" + kStorePreset, preset},
         // Filler, so that half the archive is a visible share of it.
         {std::string("Shared/") + kStorePack + "/about.txt", std::string(64 * 1024, 'a')}});
    SoundStoreTest::WriteFile(served / "packs" / "loopback.zip", archive);
    SoundStoreTest::WriteFile(
        served / "catalogue.json",
        "{\"packs\": [" +
            SoundStoreTest::CataloguePackJson(4242, kStorePack, true, "packs/loopback.zip", archive.size(),
                                              SoundStoreTest::Sha256(archive)) +
            ", " +
            SoundStoreTest::CataloguePackJson(4243, "Paid Bank", false, "packs/paid.zip", 10, std::string(64, 'c')) +
            "]}");
    ZephTest::LoopbackHttpServer server(served);
    server.SetBehaviour("packs/loopback.zip", ZephTest::LoopbackHttpServer::Behaviour::Paced);

    const fs::path data = work.Path() / "user";
    SoundStoreTest::WriteFile(data / "Kestova" / "zeph_vst3" / "tmp" / "SoundStore.json",
                              "{\"catalogue_url\": \"" + server.Url("catalogue.json") + "\"}");
    const fs::path copy = work.Path() / "zeph_vst3.vst3";
    ZephTest::CopyBundle(ZEPH_VST3_BUNDLE, copy);
    fs::remove_all(copy / "Contents" / "preset" / "Zeph V" / "Factory");
    ZephTest::ScopedEnv user("ZEPH_PROGRAMDATA", data.c_str());
    // The user saw one pack of the catalogue last time: the second is new to them.
    SoundStoreTest::WriteFile(data / "Kestova" / "zeph_vst3" / "tmp" / "plugin.pref.xml",
                              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n"
                              "  <gui name=\"Pref_SoundStore_PacksViewedCount\" value=\"1.000000\"/>\n</rootnode>\n");

    const std::string probes = Probe(kAction) + Probe(kProgress) + Probe(kInstalledMark) + Probe(kName) +
                               Probe(kFirstRow) + Probe(kStoreEdge) +
                               Probe(kPaidAction) + Probe(kCartTile) + Probe(kBadge) + Probe(kFirstTileAction) + Probe(kComment);
    const std::string steps =
        " --level 100" + Click(kPresetsTab) + WaitForTeal(kBadge, 30) + " --shot " + Artifact("store-badge.png") +
        Click(kStore) + WaitForTeal(kAction, 30) + " --shot " + Artifact("store-page.png") + Click(kPaidAction) +
        WaitForColour(kCartTile, "20252B", 10) + " --shot " + Artifact("store-cart.png") + Click(kCartRemove) +
        WaitForColour(kCartTile, "181B20", 10) + " --shot " + Artifact("store-cart-emptied.png") + Click(kAction) +
        WaitForTeal(kProgress, 5) + " --shot " +
        Artifact("store-downloading.png") +
        WaitForTeal(kInstalledMark, ZephTest::LoopbackHttpServer::kPacedPauseMs / 1000 + 30) + " --shot " +
        Artifact("store-installed.png") + Click(kName) + kPackPageShown + " --shot " + Artifact("store-pack-page.png") +
        Click(kFirstRow) + kRowLoaded + WaitForColour(kComment, "20252B", 10) + " --level 100 --shot " +
        Artifact("store-comment.png") + Click(kSearchBar) + " --type Loopback" + WaitForColour(kFirstTileAction, kButton, 20) +
        " --shot " + Artifact("store-search.png") + " --key Escape --shot " + Artifact("store-closed.png");
    const HostRun run = RunHost(work.Path(), "editor " + Quote(copy.string()) + " --change-timeout 1" + probes + steps,
                                "-screen 0 1920x1200x24 +extension GLX", XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;

    // The store shows both served packs; the free one offers GET (an enabled, teal button).
    EXPECT_EQ(PixelAt(run, "shot2", kAction), kTeal) << "store-page.png\n" << run.output;
    EXPECT_NE(PixelAt(run, "shot2", kProgress), kTeal) << "no progress before GET";
    // The paid pack's Add to Cart puts it in the cart (its tile there, its action "In Cart"); the
    // cart tile's cross takes it out again.
    EXPECT_EQ(PixelAt(run, "shot2", kCartTile), "181B20") << "an empty cart";
    EXPECT_EQ(PixelAt(run, "shot3", kCartTile), "20252B") << "store-cart.png\n" << run.output;
    EXPECT_EQ(PixelAt(run, "shot3", kPaidAction), kButton) << "In Cart is disabled";
    EXPECT_EQ(PixelAt(run, "shot4", kCartTile), "181B20") << "store-cart-emptied.png";
    EXPECT_EQ(PixelAt(run, "shot4", kPaidAction), kTeal) << "Add to Cart again";
    // Half the archive is in: the progress bar shows.
    EXPECT_EQ(PixelAt(run, "shot5", kProgress), kTeal) << "store-downloading.png\n" << run.output;
    // Installed: the mark shows, the action is the disabled "Installed", the bar is gone.
    EXPECT_EQ(PixelAt(run, "shot6", kInstalledMark), kTeal) << "store-installed.png\n" << run.output;
    EXPECT_EQ(PixelAt(run, "shot6", kAction), kButton) << run.output;
    EXPECT_NE(PixelAt(run, "shot6", kProgress), kTeal);
    const fs::path library = data / "Kestova" / "Presets";
    EXPECT_EQ(SoundStoreTest::ReadFile(library / "Zeph V" / "User" / kStorePack / kStorePreset), preset);
    EXPECT_EQ(server.RequestCount("packs/loopback.zip"), 1);
    EXPECT_EQ(server.RequestCount("packs/paid.zip"), 0);

    // The row's click played the pack's preset: the dark filter pulls the note's brightness down.
    const double before = LevelField(run, "level1", 4);
    const double after = LevelField(run, "level2", 4);
    ASSERT_GT(before, 0.0) << run.output;
    EXPECT_LT(after, 0.6 * before) << "the centroid " << before << " Hz of the plug-in's own sound, " << after
                                   << " Hz after the store's row was clicked\n" << run.output;
    // Escape closed the store: the browser shows again where the store was (its STORE tab's edge).
    EXPECT_NE(PixelAt(run, "shot2", kStoreEdge), PixelAt(run, "click1", kStoreEdge)) << "the store covers the browser";
    EXPECT_EQ(PixelAt(run, "shot10", kStoreEdge), PixelAt(run, "click1", kStoreEdge)) << "store-closed.png";
    // The clicked row's comment shows in its strip under the list, which the pack page alone had not.
    EXPECT_NE(PixelAt(run, "shot7", kComment), "20252B") << "store-pack-page.png: no comment before a row";
    EXPECT_EQ(PixelAt(run, "shot8", kComment), "20252B") << "store-comment.png\n" << run.output;
    // The new pack's badge showed beside STORE until the store opened, and stays away after.
    EXPECT_EQ(PixelAt(run, "shot1", kBadge), kTeal) << "store-badge.png\n" << run.output;
    EXPECT_NE(PixelAt(run, "shot10", kBadge), kTeal) << "store-closed.png";
    // The search for the free pack lists it alone, in the first tile's place, installed.
    EXPECT_EQ(PixelAt(run, "shot9", kFirstTileAction), kButton) << "store-search.png\n" << run.output;
    EXPECT_NE(PixelAt(run, "shot9", kAction), kTeal) << "store-search.png: one tile only";
    EXPECT_NE(PixelAt(run, "shot9", kAction), kButton) << "store-search.png: one tile only";
    std::printf("[store page] centroid %.0f Hz before, %.0f Hz with the pack's preset\n", before, after);
}

// The pack page's preset list under its column titles: a click on "Designer" sorts the rows by
// designer (the first row, played, is then the other preset), a second click turns the order. Escape
// then closes the store though the store itself, not a text field, has the keyboard focus: the
// editor takes the key.
TEST(HostedStorePage, TheHeaderSortsThePresetListAndEscapeClosesTheStore)
{
    ZephTest::ScratchFolder work;
    std::string dark, bright;
    ASSERT_NO_FATAL_FAILURE(MakeSortedStorePreset(work.Path(), "Alpha Dark", "Zed", 0.05, dark));
    ASSERT_NO_FATAL_FAILURE(MakeSortedStorePreset(work.Path(), "Beta Bright", "Amy", 1.0, bright));
    const ServedStore store(work.Path(), PackArchive({{"Alpha Dark", dark}, {"Beta Bright", bright}}), false);
    // The only tile's action and name; the header's "Designer" title; the list's first row.
    // The middle of the tile's play symbol, over its picture; a point off every tile.
    const Point action{128, 329}, mark{144, 163}, name{64, 258}, designer{400, 377}, play{123, 204}, off{1000, 900};
    const std::string steps =
        Probe(kStoreEdge) + Probe(designer) + Probe(play) + Click(kPresetsTab) + Click(kStore) + WaitForTeal(action, 30) +
        " --move " + Spot(off) + " --wait-still 20 --shot " + Artifact("store-tile-unhovered.png") + " --move " +
        Spot(play) + " --wait-pixel " + Spot(play) + ",FFFFFF,2,10 --shot " + Artifact("store-tile-hovered.png") +
        " --move " + Spot(off) + " --wait-still 20 --shot " + Artifact("store-tile-left.png") + Click(action) + WaitForTeal(mark, 30) + Click(name) + kPackPageShown + Click(kFirstRow) + kRowLoaded + " --level 100" +
        Click(designer) + Click(kFirstRow) + kRowLoaded + " --level 100 --shot " + Artifact("store-sorted-by-designer.png") +
        Click(designer) + Click(kFirstRow) + kRowLoaded + " --level 100 --key Escape --shot " +
        Artifact("store-escape-closed.png");
    const HostRun run = store.Run(work.Path(), steps);
    ASSERT_EQ(run.status, 0) << run.output;
    const double byName = LevelField(run, "level1", 4);
    const double byDesigner = LevelField(run, "level2", 4);
    const double turned = LevelField(run, "level3", 4);
    ASSERT_GT(byName, 0.0) << run.output;
    // Sorted by name the dark preset is first; by designer ("Amy" before "Zed") the bright one;
    // the order turned, the dark one again.
    EXPECT_GT(byDesigner, 1.5 * byName) << "store-sorted-by-designer.png\n" << run.output;
    EXPECT_LT(turned, byDesigner / 1.5) << run.output;
    EXPECT_EQ(PixelAt(run, "shot5", kStoreEdge), PixelAt(run, "click1", kStoreEdge)) << "store-escape-closed.png";
    // The tile's play symbol: opaque white while the pointer is over the tile, gone when it leaves.
    const std::string before = PixelAt(run, "shot1", play);
    EXPECT_NE(before, "FFFFFF") << "store-tile-unhovered.png\n" << run.output;
    EXPECT_EQ(PixelAt(run, "shot2", play), "FFFFFF") << "store-tile-hovered.png\n" << run.output;
    EXPECT_EQ(PixelAt(run, "shot3", play), before) << "store-tile-left.png\n" << run.output;
    std::printf("[store header] centroid %.0f Hz by name, %.0f Hz by designer, %.0f Hz turned\n", byName, byDesigner,
                turned);
}

// A pack may hold presets of an instrument this plug-in does not load: their rows are listed, drawn
// dim, and a click on one plays nothing (the sound stays the one the allowed row loaded).
TEST(HostedStorePage, ARowOfAnotherInstrumentIsDimAndItsClickLoadsNothing)
{
    ZephTest::ScratchFolder work;
    std::string dark, foreign;
    ASSERT_NO_FATAL_FAILURE(MakeSortedStorePreset(work.Path(), "Alpha Dark", "Zed", 0.05, dark));
    // Instrument 13 is another of the maker's instruments: not one this plug-in plays.
    ASSERT_NO_FATAL_FAILURE(MakeSortedStorePreset(work.Path(), "Beta Bright", "Amy", 1.0, foreign, 13));
    const ServedStore store(work.Path(), PackArchive({{"Alpha Dark", dark}, {"Beta Bright", foreign}}), false);
    // The only tile's action and name; the list's second row (26 pixels under the first), and a
    // point of each row's name text.
    const Point action{128, 329}, mark{144, 163}, name{64, 258};
    const Point secondRow{kFirstRow.first, kFirstRow.second + 26};
    const std::string steps =
        Click(kPresetsTab) + Click(kStore) + WaitForTeal(action, 30) + Click(action) + WaitForTeal(mark, 30) +
        " --level 100" + Click(name) + kRowLoaded + " --level 100" + Click(kFirstRow) + kRowLoaded + " --level 100" +
        // A hold: the time in which a load the click asked for would have come.
        Click(secondRow) + " --wait 1 --level 100 --shot " + Artifact("store-foreign-row.png");
    const HostRun run = store.Run(work.Path(), steps);
    ASSERT_EQ(run.status, 0) << run.output;
    // The sound before the pack is chosen; choosing it plays its first preset (the dark one).
    const double initial = LevelField(run, "level1", 4);
    const double chosen = LevelField(run, "level2", 4);
    const double allowed = LevelField(run, "level3", 4);
    const double foreignClicked = LevelField(run, "level4", 4);
    EXPECT_LT(chosen, 0.6 * initial) << "the chosen pack's first preset plays\n" << run.output;
    ASSERT_GT(initial, 0.0) << run.output;
    EXPECT_LT(allowed, 0.6 * initial) << "the allowed row's dark preset plays\n" << run.output;
    // The bright preset, had it loaded, would bring the centroid back above the initial sound's.
    EXPECT_LT(foreignClicked, 0.6 * initial) << "the other instrument's bright preset was not loaded; "
                                             << "store-foreign-row.png\n" << run.output;
    // The rows' texts: the foreign one drawn in the dim colour at half alpha, darker than the other.
    const char* folder = std::getenv("ZEPH_TEST_ARTIFACTS");
    const fs::path shotPath = fs::path(folder != nullptr && *folder != 0 ? folder : ZEPH_TEST_ARTIFACTS_DEFAULT) / "store-foreign-row.png";
    const juce::Image shot = juce::ImageFileFormat::loadFrom(juce::File(shotPath.string()));
    ASSERT_TRUE(shot.isValid());
    const auto brightest = [&](Point row) {
        float best = 0.0f;
        for (int x = 20; x < 200; ++x)
            for (int dy = -6; dy <= 6; ++dy)
                best = std::max(best, shot.getPixelAt(x, row.second + dy).getBrightness());
        return best;
    };
    EXPECT_LT(brightest(secondRow), 0.8f * brightest(kFirstRow)) << "store-foreign-row.png";
}

// The store opened right after PRESETS showed the browser (whose search bar took the keys then),
// and opened again on its LIBRARY page: Escape closes it each time, the editor taking the key from
// whichever widget holds the keyboard focus.
TEST(HostedStorePage, EscapeClosesTheStoreWhicheverWidgetHasTheKeys)
{
    ZephTest::ScratchFolder work;
    const ServedStore store(work.Path(), PackArchive({}), false);
    fs::remove(store.data / "Kestova" / "zeph_vst3" / "tmp" / "SoundStore.json");
    // The store's LIBRARY tab, beside HOME; a point of the browser's filter column, which the store
    // covers (away from STORE, which the pointer leaves lit).
    const Point library{140, 108}, filters{170, 300};
    const HostRun run = store.Run(work.Path(), Probe(filters) + kOpened + " --key Escape" + Click(kStore) + Click(library) +
                                                   " --shot " + Artifact("store-library.png") + " --key Escape --shot " +
                                                   Artifact("store-escape-library.png"));
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string browser = PixelAt(run, "click1", filters);
    EXPECT_NE(PixelAt(run, "click2", filters), browser) << "the store covers the browser\n" << run.output;
    EXPECT_EQ(PixelAt(run, "key1", filters), browser) << "Escape with the browser's search bar focused";
    EXPECT_NE(PixelAt(run, "shot1", filters), browser) << "store-library.png: the store again, on its LIBRARY page";
    EXPECT_EQ(PixelAt(run, "key2", filters), browser) << "store-escape-library.png";
}

// The store says why it shows no packs: no catalogue server set up, a server that does not
// answer, and a pack whose download is refused (its line on the pack page, the reason with it).
TEST(HostedStorePage, TheStoreSaysWhyItHasNoPacksAndWhyAPackWasNotInstalled)
{
    ZephTest::ScratchFolder work;
    std::string dark;
    const ServedStore store = DarkStore(work.Path(), true, dark);
    ASSERT_FALSE(dark.empty());
    const Point name{64, 258}, pageAction{300, 325}, tileAction{128, 329};

    fs::remove(store.data / "Kestova" / "zeph_vst3" / "tmp" / "SoundStore.json");
    const std::string noServer =
        "No store server is set up on this computer, so the store has no catalogue of packs to show.";
    const HostRun none = store.Run(work.Path(), kOpened + " --wait-text " + Quote("20:Store Status Text=" + noServer) +
                                                    " --text " + Quote("Store Status Text") + " --shot " +
                                                    Artifact("store-no-catalogue.png"));
    ASSERT_EQ(none.status, 0) << none.output;
    EXPECT_EQ(TextAt(none, "text1"), noServer) << none.output;

    // Nothing listens on port 9 of the loopback address.
    store.Settings("http://127.0.0.1:9/catalogue.json");
    const std::string notReached = "The store's server could not be reached, so there are no packs to show. Check the "
                                   "internet connection; the store tries again each time it is opened.";
    const HostRun unreachable = store.Run(work.Path(), kOpened + " --wait-text " + Quote("20:Store Status Text=" + notReached) +
                                                           " --text " + Quote("Store Status Text") + " --shot " +
                                                           Artifact("store-unreachable.png"));
    ASSERT_EQ(unreachable.status, 0) << unreachable.output;
    EXPECT_EQ(TextAt(unreachable, "text1"), notReached) << unreachable.output;

    // The served archive is not the one the catalogue describes: GET on the pack page refuses it.
    store.Settings(store.server->Url("catalogue.json"));
    const std::string problem =
        "This pack could not be installed: the download is not the file the store offers (it may be damaged).";
    const HostRun refused =
        store.Run(work.Path(), kOpened + WaitForTeal(tileAction, 30) + Click(name) + WaitForTeal(pageAction, 30) +
                                   Click(pageAction) + " --wait-text " + Quote("30:Store Pack Problem=" + problem) +
                                   " --text " + Quote("Store Pack Problem") + " --shot " + Artifact("store-pack-refused.png"));
    ASSERT_EQ(refused.status, 0) << refused.output;
    EXPECT_EQ(TextAt(refused, "text1"), problem) << refused.output;
    // Fetched when its page opened (its presets are tried from the download) and again for GET.
    EXPECT_EQ(store.server->RequestCount("packs/loopback.zip"), 2) << refused.output;
    EXPECT_FALSE(fs::exists(store.data / "Kestova" / "Presets" / "Zeph V" / "User" / kStorePack / kStorePreset));
}

// A second start with the same user folder lists the free pack as free from the packs the
// database kept while the catalogue is still on its way (the server holds the second half of it
// until GET was pressed), says so, and GET pressed then waits for the catalogue and installs the
// pack (it does not go into the cart).
TEST(HostedStorePage, OnASecondStartAFreePackIsFreeAndGetInstallsIt)
{
    ZephTest::ScratchFolder work;
    std::string dark;
    const ServedStore store = DarkStore(work.Path(), false, dark);
    ASSERT_FALSE(dark.empty());
    const Point action{128, 329}, mark{144, 163};
    // The action button's ground while the pressed pack waits for the catalogue.
    const std::string kWaiting = "373C41";
    const std::string getShown = WaitForTeal(action, 30);
    const HostRun first =
        store.Run(work.Path(), Click(kPresetsTab) + Click(kStore) + getShown + " --shot " +
                                   Artifact("store-first-start.png"));
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_EQ(Field(first, "wait-pixel", "wait-pixel1", 3), 1.0) << "store-first-start.png: the pack\n" << first.output;
    // The catalogue's answer is held until the host has pressed GET: the window it keeps after the
    // press is the sign. Everything read before it is read while the catalogue is on its way.
    const fs::path pressed = work.Path() / "get-pressed.png";
    store.server->HoldUntil("catalogue.json", [pressed] { return fs::exists(pressed); });
    const HostRun second = store.Run(
        work.Path(), Probe(action) + Probe(mark) + Probe(kCartTile) + Click(kPresetsTab) + Click(kStore) +
                         getShown + " --text " + Quote("Store Status Text") + " --shot " +
                         Artifact("store-second-start.png") + Click(action) + " --wait-pixel " + Spot(action) + "," +
                         kWaiting + ",8,20," + Quote(pressed.string()) + WaitForTeal(mark, 30) + " --text " +
                         Quote("Store Status Text") + " --shot " + Artifact("store-second-start-got.png"));
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_EQ(TextAt(second, "text1"),
              "Fetching the store's catalogue: the packs of your last visit are shown until it arrives.")
        << second.output;
    EXPECT_NE(TextAt(second, "text2"), TextAt(second, "text1")) << "the catalogue came";
    EXPECT_EQ(PixelAt(second, "shot1", action), kTeal) << "store-second-start.png: GET enabled\n" << second.output;
    EXPECT_EQ(Field(second, "wait-pixel", "wait-pixel2", 3), 1.0) << "GET pressed: the pack waits\n" << second.output;
    EXPECT_EQ(PixelAt(second, "shot2", mark), kTeal) << "store-second-start-got.png: installed\n" << second.output;
    EXPECT_EQ(PixelAt(second, "shot2", kCartTile), "181B20") << "the cart stays empty";
    EXPECT_EQ(SoundStoreTest::ReadFile(store.data / "Kestova" / "Presets" / "Zeph V" / "User" / kStorePack / kStorePreset),
              dark);
}

// A paid pack the user owns but has not installed: its tile shows "Owned" (disabled) and, over its
// picture, a DOWNLOAD button; a click on that button fetches the pack and installs it: the button
// gives way to the installed mark and the preset is in the user's library.
TEST(HostedStorePage, AnOwnedPacksDownloadButtonOnItsTileInstallsIt)
{
    ZephTest::ScratchFolder work;
    std::string dark;
    ASSERT_NO_FATAL_FAILURE(MakeDarkPreset(work.Path(), dark));
    const std::string archive = PackArchive({{kStorePreset, dark}});
    ServedStore store(work.Path(), archive, false);
    SoundStoreTest::WriteFile(store.served / "catalogue.json",
                              "{\"packs\": [" +
                                  SoundStoreTest::CataloguePackJson(4242, kStorePack, false, "packs/loopback.zip",
                                                                    archive.size(), SoundStoreTest::Sha256(archive), true) +
                                  "]}");
    // The tile's action button, its download button's left edge (where the mark comes), the picture.
    const Point action{128, 329}, download{146, 163}, picture{146, 193};
    const HostRun run = store.Run(
        work.Path(), Probe(action) + Probe(download) + Probe(picture) + Click(kPresetsTab) + Click(kStore) +
                         " --wait-text " + Quote("10:Store Status Text=") + " --wait-still 5 --shot " +
                         Artifact("store-owned-tile.png") + Click(download) + WaitForTeal(download, 30) + " --shot " +
                         Artifact("store-owned-installed.png"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(PixelAt(run, "shot1", action), kButton) << "store-owned-tile.png: Owned, disabled\n" << run.output;
    const std::string button = PixelAt(run, "shot1", download);
    EXPECT_NE(button, kTeal) << "store-owned-tile.png: not yet installed\n" << run.output;
    EXPECT_NE(button, PixelAt(run, "shot1", picture))
        << "store-owned-tile.png: a button over the picture\n" << run.output;
    EXPECT_EQ(Field(run, "wait-pixel", "wait-pixel1", 3), 1.0) << "store-owned-installed.png: installed\n" << run.output;
    EXPECT_EQ(store.server->RequestCount("packs/loopback.zip"), 1) << run.output;
    EXPECT_EQ(SoundStoreTest::ReadFile(store.data / "Kestova" / "Presets" / "Zeph V" / "User" / kStorePack / kStorePreset),
              dark);
}

// The browser's search finds a pack of the store's shelf: a click on its result opens the store on
// that pack's page, and once its presets are in (fetched to be tried) the first one plays. Two paid
// packs in the cart show their sum with its currency. The free pack got, the next start shows it
// "Installed" (a disabled button, the mark), before the catalogue came and after: never "Get".
TEST(HostedStorePage, TheSearchOpensTheStoreOnAPackTheCartSumsItsPricesAndAnInstalledPackStaysInstalled)
{
    ZephTest::ScratchFolder work;
    std::string dark;
    ASSERT_NO_FATAL_FAILURE(MakeDarkPreset(work.Path(), dark));
    const std::string archive = PackArchive({{kStorePreset, dark}});
    ServedStore store(work.Path(), archive, false);
    // The free pack (the newest: the first tile) and two paid ones after it.
    SoundStoreTest::WriteFile(
        store.served / "catalogue.json",
        "{\"packs\": [" +
            SoundStoreTest::CataloguePackJson(4242, kStorePack, true, "packs/loopback.zip", archive.size(),
                                              SoundStoreTest::Sha256(archive)) +
            ", " + SoundStoreTest::CataloguePackJson(4241, "Paid Two", false, "packs/two.zip", 10, std::string(64, 'c')) +
            ", " + SoundStoreTest::CataloguePackJson(4240, "Paid One", false, "packs/one.zip", 10, std::string(64, 'd')) +
            "]}");
    // The browser's search bar; its popup's first result (the store's zone is the only one filled).
    const Point searchBar{184, 108}, storeResult{171, 159};
    // The first tile's action and installed mark; the second and third tiles' actions.
    const Point action{128, 329}, mark{144, 163}, secondAction{332, 320}, thirdAction{524, 320};
    const std::string result = "Store (Bank) " + std::string(kStorePack) + " Filter Result";
    const std::string first =
        Probe(kStoreEdge) + Probe(action) + Probe(mark) + " --level 100" + Click(kPresetsTab) +
        Click(searchBar) + " --type Loopback --wait-text " + Quote("10:" + result + "=" + kStorePack) + " --shot " +
        Artifact("store-search-popup.png") + Click(storeResult) + " --wait-load 30 --level 100 --shot " +
        Artifact("store-opened-from-search.png") + " --key Escape" + Click(kStore) + WaitForTeal(thirdAction, 30) +
        Click(secondAction) + Click(thirdAction) + " --wait-text " +
        Quote("10:Store Cart Nb Banks=2 banks") + " --text " + Quote("Store Cart Total") + " --shot " +
        Artifact("store-cart-of-two.png") + Click(action) + WaitForTeal(mark, 30) + " --shot " +
        Artifact("store-got.png");
    const HostRun run = store.Run(work.Path(), first);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Field(run, "wait-text", "wait-text1", 3), 1.0) << "store-search-popup.png: the store's result\n" << run.output;
    // The store covers the browser, on the pack's page: its first preset, fetched to be tried, plays.
    EXPECT_NE(PixelAt(run, "shot2", kStoreEdge), PixelAt(run, "click1", kStoreEdge)) << "store-opened-from-search.png";
    EXPECT_EQ(Field(run, "load", "wait-load1", 3), 1.0) << "the pack's first preset was loaded\n" << run.output;
    const double before = LevelField(run, "level1", 4);
    const double after = LevelField(run, "level2", 4);
    ASSERT_GT(before, 0.0) << run.output;
    EXPECT_LT(after, 0.6 * before) << "the centroid " << before << " Hz before, " << after << " Hz with the pack's first preset";
    EXPECT_EQ(store.server->RequestCount("packs/loopback.zip"), 1) << "fetched once, to be tried";
    // The cart of the two paid packs: their count and the sum of their prices.
    EXPECT_EQ(Field(run, "wait-text", "wait-text2", 3), 1.0) << "store-cart-of-two.png\n" << run.output;
    EXPECT_EQ(TextAt(run, "text1"), "19.98 \u20ac") << "store-cart-of-two.png\n" << run.output;
    EXPECT_EQ(PixelAt(run, "shot4", mark), kTeal) << "store-got.png: installed\n" << run.output;

    // The next start. The catalogue (whose server forgot the user got the free pack) is held until
    // the store has shown the pack; then it comes, and the pack stays as it was.
    const fs::path shown = work.Path() / "installed-before-catalogue.png";
    store.server->HoldUntil("catalogue.json", [shown] { return fs::exists(shown); });
    const HostRun next =
        store.Run(work.Path(), Probe(action) + Probe(mark) + Click(kPresetsTab) + Click(kStore) +
                                   " --wait-pixel " + Spot(mark) + "," + kTeal + ",8,30," + Quote(shown.string()) +
                                   " --wait-text " + Quote("10:Store Status Text=") + " --wait-still 5 --shot " +
                                   Artifact("store-installed-next-start.png"));
    ASSERT_EQ(next.status, 0) << next.output;
    EXPECT_EQ(Field(next, "wait-pixel", "wait-pixel1", 3), 1.0) << "the mark before the catalogue\n" << next.output;
    EXPECT_EQ(PixelAt(next, "wait-pixel1", action), kButton) << "before the catalogue: Installed, disabled\n" << next.output;
    EXPECT_EQ(PixelAt(next, "shot1", mark), kTeal) << "store-installed-next-start.png\n" << next.output;
    EXPECT_EQ(PixelAt(next, "shot1", action), kButton) << "store-installed-next-start.png: Installed, not Get";
    EXPECT_EQ(store.server->RequestCount("packs/loopback.zip"), 1) << "nothing fetched again";
    std::printf("[store search] centroid %.0f Hz before, %.0f Hz with the pack's first preset\n", before, after);
}

// A pack on a free offer (not free for good, free now): its tile offers GET, and GET fetches it
// once and installs it; it never goes into the cart.
TEST(HostedStorePage, GetOnAPackOnAFreeOfferFetchesItOnceAndInstallsIt)
{
    ZephTest::ScratchFolder work;
    std::string dark;
    ASSERT_NO_FATAL_FAILURE(MakeDarkPreset(work.Path(), dark));
    const std::string archive = PackArchive({{kStorePreset, dark}});
    ServedStore store(work.Path(), archive, false);
    std::string pack = SoundStoreTest::CataloguePackJson(4242, kStorePack, false, "packs/loopback.zip", archive.size(),
                                                         SoundStoreTest::Sha256(archive));
    const std::string paid = "\"is_free\": false";
    ASSERT_NE(pack.find(paid), std::string::npos);
    pack.replace(pack.find(paid), paid.size(), paid + ", \"is_currently_free\": true");
    SoundStoreTest::WriteFile(store.served / "catalogue.json", "{\"packs\": [" + pack + "]}");
    const Point action{128, 329}, mark{144, 163};
    const HostRun run = store.Run(work.Path(), Probe(action) + Probe(mark) + Probe(kCartTile) + kOpened +
                                                   WaitForTeal(action, 30) + " --shot " + Artifact("store-offer.png") +
                                                   Click(action) + WaitForTeal(mark, 30) + " --shot " +
                                                   Artifact("store-offer-got.png"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Field(run, "wait-pixel", "wait-pixel2", 3), 1.0) << "store-offer-got.png: installed\n" << run.output;
    EXPECT_EQ(PixelAt(run, "shot2", mark), kTeal) << "store-offer-got.png\n" << run.output;
    EXPECT_EQ(PixelAt(run, "shot2", action), kButton) << "store-offer-got.png: Installed, disabled";
    EXPECT_EQ(PixelAt(run, "shot2", kCartTile), "181B20") << "store-offer-got.png: the cart stays empty";
    EXPECT_GT(BrightestIn("store-offer.png", kOffersCaption), 0.5f) << "store-offer.png: the offer's row and caption";
    EXPECT_EQ(store.server->RequestCount("packs/loopback.zip"), 1) << run.output;
    EXPECT_EQ(SoundStoreTest::ReadFile(store.data / "Kestova" / "Presets" / "Zeph V" / "User" / kStorePack / kStorePreset),
              dark);
}

// With the store's pack page open the toolbar's next steps the pack's preset rows, and the row
// plays once the stepping has stopped for a second; closing the store brings back the sound the
// user had before it opened (their own, unsaved state), not the last auditioned preset.
TEST(HostedStorePage, NextStepsThePacksPresetsAndClosingTheStoreBringsBackTheSoundBefore)
{
    ZephTest::ScratchFolder work;
    std::string dark, bright, own;
    ASSERT_NO_FATAL_FAILURE(MakeSortedStorePreset(work.Path(), "Alpha Dark", "Zed", 0.05, dark));
    ASSERT_NO_FATAL_FAILURE(MakeSortedStorePreset(work.Path(), "Beta Bright", "Amy", 1.0, bright));
    // Its host state is the user's own sound, its filter half open.
    ASSERT_NO_FATAL_FAILURE(MakeSortedStorePreset(work.Path(), "Own Sound", "Me", 0.3, own));
    const ServedStore store(work.Path(), PackArchive({{"Alpha Dark", dark}, {"Beta Bright", bright}}), false);
    const Point action{128, 329}, mark{144, 163}, name{64, 258};
    const std::string steps =
        " --load-state " + Quote((work.Path() / "Own Sound.state").string()) + " --level 100" + kOpened +
        WaitForTeal(action, 30) + Click(action) + WaitForTeal(mark, 30) + Click(name) + kRowLoaded + " --level 100" +
        Click(Header::kNext) + kRowLoaded + " --level 100 --shot " + Artifact("store-stepped.png") + " --key Escape" +
        kRowLoaded + " --level 100 --shot " + Artifact("store-closed-own-sound.png");
    const HostRun run = store.Run(work.Path(), steps);
    ASSERT_EQ(run.status, 0) << run.output;
    const double before = LevelField(run, "level1", 4);
    const double first = LevelField(run, "level2", 4);
    const double stepped = LevelField(run, "level3", 4);
    const double after = LevelField(run, "level4", 4);
    ASSERT_GT(before, 0.0) << run.output;
    EXPECT_EQ(Field(run, "load", "wait-load2", 3), 1.0) << "the stepped row was played\n" << run.output;
    EXPECT_EQ(Field(run, "load", "wait-load3", 3), 1.0) << "closing reloaded a sound\n" << run.output;
    EXPECT_LT(first, 0.8 * before) << "the pack's first (dark) preset plays\n" << run.output;
    EXPECT_GT(stepped, 1.5 * first) << "store-stepped.png: next played the bright second row\n" << run.output;
    EXPECT_GT(std::abs(stepped - before), 0.15 * before) << "the bright preset is not the sound before";
    EXPECT_NEAR(after, before, 0.08 * before) << "store-closed-own-sound.png: the sound before the store\n" << run.output;
    std::printf("[store close] centroid %.0f Hz before, %.0f Hz first row, %.0f Hz next row, %.0f Hz closed\n", before,
                first, stepped, after);
}

// The browser's search lists the store's packs: "Paid" both paid packs, each once; "Two" the one
// pack once. The pack page of a pack of two presets lists each once.
TEST(HostedStorePage, TheBrowsersSearchListsEachStorePackOnceAndThePackPageEachPresetOnce)
{
    ZephTest::ScratchFolder work;
    std::string dark, bright;
    ASSERT_NO_FATAL_FAILURE(MakeSortedStorePreset(work.Path(), "Alpha Dark", "Zed", 0.05, dark));
    ASSERT_NO_FATAL_FAILURE(MakeSortedStorePreset(work.Path(), "Beta Bright", "Amy", 1.0, bright, 13));
    const std::string archive = PackArchive({{"Alpha Dark", dark}, {"Beta Bright", bright}});
    ServedStore store(work.Path(), archive, false);
    // "Paid Two" holds a preset whose name holds "Two": its result would name the same pack.
    std::string twoBells =
        SoundStoreTest::CataloguePackJson(4241, "Paid Two", false, "packs/two.zip", 10, std::string(64, 'c'));
    const std::string presets = "\"presets\": [\"Bright\"";
    ASSERT_NE(twoBells.find(presets), std::string::npos);
    twoBells.replace(twoBells.find(presets), presets.size(), "\"presets\": [\"Two Bells\"");
    SoundStoreTest::WriteFile(
        store.served / "catalogue.json",
        "{\"packs\": [" +
            SoundStoreTest::CataloguePackJson(4242, kStorePack, true, "packs/loopback.zip", archive.size(),
                                              SoundStoreTest::Sha256(archive)) +
            ", " + twoBells +
            ", " + SoundStoreTest::CataloguePackJson(4240, "Paid One", false, "packs/one.zip", 10, std::string(64, 'd')) +
            "]}");
    const Point searchBar{184, 108}, action{128, 329}, name{64, 258}, pageAction{300, 325};
    // The store zone's two places in the search's popup (a strip through each one's text).
    const juce::Rectangle<int> kStoreZoneFirst{60, 152, 220, 14}, kStoreZoneSecond{330, 152, 220, 14};
    const auto result = [](const std::string& pack) { return "Store (Bank) " + pack + " Filter Result"; };
    const std::string steps =
        Click(kPresetsTab) + Click(searchBar) + " --type Paid --wait-text " + Quote("10:" + result("Paid One") + "=Paid One") +
        " --wait-text " + Quote("10:" + result("Paid Two") + "=Paid Two") + " --wait-still 5 --shot " +
        Artifact("store-search-paid.png") +
        " --key BackSpace --key BackSpace --key BackSpace --key BackSpace --type Two --wait-text " +
        Quote("10:" + result("Paid Two") + "=Paid Two") + " --wait-still 5 --shot " + Artifact("store-search-two.png") +
        " --key Escape" + Click(kStore) + WaitForTeal(action, 30) + Click(name) + kRowLoaded + " --wait-still 5 --shot " +
        Artifact("store-pack-rows.png") + Click(pageAction) + WaitForColour(pageAction, kButton, 30) +
        " --wait-still 5 --shot " + Artifact("store-pack-rows-installed.png");
    const HostRun run = store.Run(work.Path(), steps);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Field(run, "wait-text", "wait-text1", 3), 1.0) << "store-search-paid.png: Paid One\n" << run.output;
    EXPECT_EQ(Field(run, "wait-text", "wait-text2", 3), 1.0) << "store-search-paid.png: Paid Two\n" << run.output;
    // "Paid": both packs; "Two": one result, in the store zone's first place, its second empty.
    EXPECT_GT(BrightestIn("store-search-paid.png", kStoreZoneSecond), 0.5f) << "store-search-paid.png: Paid One";
    EXPECT_GT(BrightestIn("store-search-two.png", kStoreZoneFirst), 0.5f) << "store-search-two.png: Paid Two";
    EXPECT_LT(BrightestIn("store-search-two.png", kStoreZoneSecond), 0.3f) << "store-search-two.png: the pack once";
    // The pack page, auditioned and then installed: its two presets, each once (no third row).
    const auto row = [](int index) { return juce::Rectangle<int>(20, kFirstRow.second - 8 + 26 * index, 180, 16); };
    for (const char* file : {"store-pack-rows.png", "store-pack-rows-installed.png"}) {
        EXPECT_GT(BrightestIn(file, row(0)), 0.5f) << file << ": the first preset";
        EXPECT_GT(BrightestIn(file, row(1)), 0.3f) << file << ": the other instrument's preset, dim";
        EXPECT_LT(BrightestIn(file, row(2)), 0.2f) << file << ": no third row";
    }
}

// Ctrl+F gives the keys to the search bar the user sees: on the editor's own page the browser
// opens with its search bar taking the typing; with the store open, the store's own search bar
// (the browser's, under the store, keeps what it had).
TEST(HostedStorePage, CtrlFTypesIntoTheSearchBarOnScreen)
{
    ZephTest::ScratchFolder work;
    std::string dark;
    const ServedStore store = DarkStore(work.Path(), false, dark);
    // The teal rule under the browser's PRESETS caption.
    const Point action{128, 329}, rule{38, 87};
    const HostRun run = store.Run(
        work.Path(), Probe(rule) + Click(Header::kOscTab) + " --key Control_L+f --type pad --text searchbar --shot " +
                         Artifact("ctrl-f-main-page.png") + Click(kStore) + WaitForTeal(action, 30) +
                         " --key Control_L+f --type Loopback --text " + Quote("SearchBar SoundStore") +
                         " --text searchbar --shot " + Artifact("ctrl-f-store.png"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(PixelAt(run, "click1", rule), kTeal) << "the editor's own page first";
    EXPECT_EQ(PixelAt(run, "shot1", rule), kTeal) << "ctrl-f-main-page.png: the browser opened";
    EXPECT_EQ(TextAt(run, "text1"), "pad") << "ctrl-f-main-page.png\n" << run.output;
    EXPECT_EQ(TextAt(run, "text2"), "Loopback") << "ctrl-f-store.png: the store's search\n" << run.output;
    EXPECT_EQ(TextAt(run, "text3"), "pad") << "ctrl-f-store.png: the browser's search unchanged";
    // One pack, not on offer: the home page has no empty "ON OFFER" or "COLLECTION" row.
    EXPECT_GE(BrightestIn("ctrl-f-store.png", kOffersCaption), 0.0f);
    EXPECT_LT(BrightestIn("ctrl-f-store.png", kOffersCaption), 0.3f) << "ctrl-f-store.png: no offers, no caption";
    EXPECT_LT(BrightestIn("ctrl-f-store.png", kCollectionCaption), 0.3f) << "ctrl-f-store.png: no collection caption";
}

} // namespace
