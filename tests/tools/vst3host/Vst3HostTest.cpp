// JUCE's own VST 3 hosting (the zeph-vst3-host program) scans, creates, plays and renders the
// built bundle, and the per-user install puts it where hosts find it. Each run is a separate
// process, as a host's scanner is; without a display the program runs under xvfb-run.

#include "HostRunner.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>
#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace {

using namespace ZephTest::Host;

// A plug-in folder that holds only the built bundle (a link to it).
class JuceHost : public ::testing::Test
{
protected:
    ZephTest::ScratchFolder plugins;
    ZephTest::ScratchFolder work;

    void SetUp() override
    {
        std::filesystem::create_directory_symlink(ZEPH_VST3_BUNDLE, plugins.Path() / "zeph_vst3.vst3");
    }
};

TEST_F(JuceHost, ScanFindsOneInstrumentZephVFromAnyWorkingFolder)
{
    for (const std::filesystem::path& folder : {work.Path(), std::filesystem::path("/")})
    {
        const HostRun run = RunHost(folder, "scan " + Quote(plugins.Path().string()));
        ASSERT_EQ(run.status, 0) << run.output;
        const auto found = run.All("plugin");
        ASSERT_EQ(found.size(), 1u) << run.output;
        const Record& plugin = found[0];
        ASSERT_EQ(plugin.size(), 7u) << run.output;
        EXPECT_EQ(plugin[1], "Zeph V");
        EXPECT_EQ(plugin[2], "Instrument|Synth");
        EXPECT_EQ(plugin[3], "1") << "an instrument";
        EXPECT_FALSE(plugin[4].empty()) << "the maker's name comes from the factory";
        EXPECT_EQ(plugin[5], "1.1.1.1264");
        EXPECT_TRUE(std::filesystem::is_empty(work.Path())) << "nothing written into the working folder";
    }
}

TEST_F(JuceHost, CreatesPlaysAndDestroysTheInstrumentTwice)
{
    const HostRun run = RunHost(work.Path(), "cycle " + Quote(plugins.Path().string()) + " 2");
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(run.All("created").size(), 1u) << run.output;
    EXPECT_EQ(run.All("created")[0].at(1), "2");
    EXPECT_TRUE(run.All("error").empty()) << run.output;
}

// Twenty lives in a row as a validating host drives an instance: activation at 44.1 kHz with odd
// blocks (1, 7, 33 ...), deactivation, activations at 96, 192, 22.05 and 48 kHz with other block
// sizes, the editor opened and closed (also while active), the state saved, restored, restored
// from a truncated copy and from noise, and the instance released. Under the sanitizer build the
// same run checks the plug-in's memory use through all of it.
TEST_F(JuceHost, LivesTwentyTimesThroughActivationRatesEditorAndState)
{
    const HostRun run = RunHost(work.Path(), "life " + Quote(ZEPH_VST3_BUNDLE) + " 20",
                                "-screen 0 1920x1200x24 +extension GLX", XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.All("error").empty()) << run.output;
    ASSERT_EQ(run.All("lived").size(), 1u) << run.output;
    EXPECT_EQ(run.All("lived")[0].at(1), "20");
    EXPECT_EQ(run.All("life").size(), 20u) << run.output;
}

TEST_F(JuceHost, RendersMidiIntoAWavFileOfTheRequestedLengthAndRate)
{
    struct Case { const char* name; int rate; int block; double seconds; };
    const Case cases[] = {{"44.1 kHz, odd block", 44100, 333, 0.5}, {"96 kHz", 96000, 1024, 0.25}};
    for (const auto& c : cases)
    {
        const std::string wav = work / (std::string("render-") + std::to_string(c.rate) + ".wav");
        const HostRun run = RunHost(work.Path(), "render " + Quote(plugins.Path().string()) + " " + Quote(wav) + " " +
                                                 std::to_string(c.rate) + " " + std::to_string(c.block) + " " +
                                                 std::to_string(c.seconds));
        ASSERT_EQ(run.status, 0) << c.name << "\n" << run.output;
        SF_INFO info{};
        SNDFILE* file = sf_open(wav.c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << c.name << ": " << sf_strerror(nullptr);
        EXPECT_EQ(info.channels, 2) << c.name;
        EXPECT_EQ(info.samplerate, c.rate) << c.name;
        EXPECT_EQ(info.frames, static_cast<sf_count_t>(std::llround(c.seconds * c.rate))) << c.name;
        sf_close(file);
        // The held chord reaches the real engine: sound at a sensible level, every sample finite
        // (counted by the host: the 24-bit file cannot carry NaN).
        ASSERT_EQ(run.All("nonfinite").size(), 1u) << run.output;
        EXPECT_EQ(run.All("nonfinite")[0].at(1), "0") << c.name;
        ASSERT_EQ(run.All("peak").size(), 1u) << run.output;
        EXPECT_GT(std::stod(run.All("peak")[0].at(1)), 0.01) << c.name;
        EXPECT_LT(std::stod(run.All("peak")[0].at(1)), 1.0) << c.name;
    }
}

TEST_F(JuceHost, ParameterTitlesAreResolvedBeforeTheRenderAndUnknownOnesFail)
{
    const std::string wav = work / "params.wav";
    const HostRun good = RunHost(work.Path(), "render " + Quote(ZEPH_VST3_BUNDLE) + " " + Quote(wav)
                                                  + " 48000 512 0.2 --param 'filter cutoff=0.5@0.1' --param-norm "
                                                    "'Filter Cutoff=0.25'");
    ASSERT_EQ(good.status, 0) << good.output;
    const auto automated = good.All("automate");
    ASSERT_EQ(automated.size(), 2u) << good.output;
    // Resolved in time order; titles match whatever their case.
    EXPECT_EQ(automated[0].at(2), "Filter Cutoff");
    EXPECT_NEAR(std::stod(automated[0].at(3)), 0.25, 1e-6);
    EXPECT_EQ(automated[1].at(2), "filter cutoff");
    EXPECT_NEAR(std::stod(automated[1].at(1)), 0.1, 1e-9);
    // "0.5" in display units (percent): the plug-in's own conversion gives 0.005.
    EXPECT_NEAR(std::stod(automated[1].at(3)), 0.005, 1e-6);

    const HostRun bad = RunHost(work.Path(), "render " + Quote(ZEPH_VST3_BUNDLE) + " " + Quote(wav)
                                                 + " 48000 512 0.2 --param 'No Such Knob=1'");
    EXPECT_EQ(bad.status, 1) << bad.output;
    ASSERT_EQ(bad.All("error").size(), 1u) << bad.output;
    EXPECT_EQ(bad.All("error")[0].at(2), "No Such Knob");
}

TEST_F(JuceHost, RefusesMalformedNotesAndSettingsWithUsage)
{
    for (const char* options : {"--note 69:100:1:0.5", "--note 128:100:0:1", "--note 69:0:0:1", "--note 69:100:0",
                                "--param-norm 'Filter Cutoff=2'", "--param =3", "--tempo 0", "--frobnicate"}) {
        const HostRun run =
            RunHost(work.Path(), "render " + Quote(ZEPH_VST3_BUNDLE) + " " + Quote(work / "x.wav") + " 48000 512 0.1 "
                                     + options);
        EXPECT_EQ(run.status, 2) << options << "\n" << run.output;
        EXPECT_FALSE(std::filesystem::exists(work / "x.wav")) << options;
    }
}

// The README's demo path: the phrase written as a MIDI file and a parameter script, played
// through the bundle with the listening checks.
TEST_F(JuceHost, PlaysTheDemoPhraseFromAMidiFileThroughTheListeningChecks)
{
    // Twelve seconds hold the fourth bar, which the arpeggiator plays.
    const HostRun score = RunHost(work.Path(), "write-demo demo.mid demo.params 12");
    ASSERT_EQ(score.status, 0) << score.output;
    ASSERT_TRUE(std::filesystem::is_regular_file(work.Path() / "demo.mid"));
    const std::string script = ZephTest::ReadFile(work.Path() / "demo.params");
    EXPECT_NE(script.find("0\tFilter Cutoff\tnorm\t0.55\n"), std::string::npos) << script;
    EXPECT_NE(script.find("\tArpeggiator\tnorm\t1\n"), std::string::npos) << "the phrase's automation";

    const HostRun run = RunHost(work.Path(), "render " + Quote(plugins.Path().string())
                                                 + " demo.wav 44100 512 12 --plugin 'Zeph V' --midi demo.mid "
                                                   "--params demo.params --check");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(run.All("error").empty()) << run.output;
    ASSERT_EQ(run.All("check").size(), 1u) << run.output;
    EXPECT_EQ(run.All("check")[0].at(1), "passed") << run.output;
    const StereoTake take = ReadWav((work.Path() / "demo.wav").string());
    ASSERT_TRUE(take.ok);
    EXPECT_EQ(take.left.size(), 12u * 44100u);
}

// tools/install-plugin, as tools/setup runs it, with HOME pointed at a scratch folder.
class PluginInstall : public ::testing::Test
{
protected:
    ZephTest::ScratchFolder home;
    ZephTest::ScratchFolder work;

    int Install(const std::string& options)
    {
        const std::string command =
            "HOME=" + Quote(home.Path().string()) + " " + Quote(ZEPH_INSTALL_PLUGIN) + " " + options + " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::filesystem::path Installed() const { return home.Path() / ".vst3" / "zeph_vst3.vst3"; }
    std::filesystem::path Module() const { return Installed() / "Contents" / "x86_64-linux" / "zeph_vst3.so"; }
};

// The user's preferences and MIDI learn live in the installed bundle's Contents/tmp, the preset
// database and user presets in Contents/preset: a reinstall keeps them, and the files tests leave
// in the build's bundle are never installed. The factory presets are the new bundle's, whatever
// the old install held in their folder.
TEST_F(PluginInstall, AReinstallKeepsTheUsersFilesInstallsTheFactoryPresetsAndNoneOfTheBuilds)
{
    namespace fs = std::filesystem;
    // A copy of the build's bundle: the files a test leaves are planted there, never in the build's
    // own bundle, which other test programs read meanwhile.
    const fs::path build = work.Path() / "zeph_vst3.vst3";
    ZephTest::CopyBundle(ZEPH_VST3_BUNDLE, build);
    const fs::path buildPresets = build / "Contents" / "preset";
    const fs::path buildFactory = buildPresets / "Zeph V" / "Factory";
    ASSERT_TRUE(fs::is_directory(buildFactory));
    // A user preset a test left in the build's bundle.
    const fs::path buildsOwn = buildPresets / "Zeph V" / "User" / ("install-test-" + home.Path().filename().string());
    fs::create_directories(buildsOwn);
    ZephTest::WriteFile(buildsOwn / "Mine", "written by a test");
    auto factoryFiles = [](const fs::path& factory) {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(factory))
            if (entry.is_regular_file())
                files[fs::relative(entry.path(), factory).string()] = ZephTest::ReadFile(entry.path());
        return files;
    };
    const auto shipped = factoryFiles(buildFactory);
    EXPECT_GE(shipped.size(), 35u);
    // The factory section presets (effect settings, function shapes) are shipped the same way.
    const char* const sectionNames[] = {"Effects", "Function Shapes"};
    auto sectionFiles = [&](const fs::path& presets) {
        std::map<std::string, std::string> files;
        for (const char* section : sectionNames)
            for (const auto& [name, bytes] : factoryFiles(presets / "Local" / "Zeph V" / section / "Factory"))
                files[std::string(section) + "/" + name] = bytes;
        return files;
    };
    const auto shippedSections = sectionFiles(buildPresets);
    EXPECT_GE(shippedSections.size(), 10u);

    ASSERT_EQ(Install(Quote(build.string())), 0);
    fs::remove_all(buildsOwn);
    std::error_code notEmpty;
    fs::remove(buildsOwn.parent_path(), notEmpty); // the build's "User" folder, when it was this test's
    const fs::path installedPresets = Installed() / "Contents" / "preset";
    EXPECT_FALSE(fs::exists(Installed() / "Contents" / "tmp"));
    EXPECT_EQ(factoryFiles(installedPresets / "Zeph V" / "Factory"), shipped);
    EXPECT_EQ(sectionFiles(installedPresets), shippedSections);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::recursive_directory_iterator(installedPresets))
        ++entries;
    // Folders: the bank's three; Local, its instrument, and each section with its Factory.
    EXPECT_EQ(entries, shipped.size() + 3 + shippedSections.size() + 2 + 2 * std::size(sectionNames))
        << "the preset folder holds the factory presets and their folders only";

    fs::create_directories(Installed() / "Contents" / "tmp");
    ZephTest::WriteFile(Installed() / "Contents" / "tmp" / "plugin.prefmidi.xml", "<learned/>");
    ZephTest::WriteFile(installedPresets / "mine.txt", "user preset");
    ZephTest::WriteFile(installedPresets / "db.db3", "the user's database");
    fs::create_directories(installedPresets / "Zeph V" / "User" / "Pack");
    ZephTest::WriteFile(installedPresets / "Zeph V" / "User" / "Pack" / "Mine", "a user preset");
    // A preset an older version shipped, and a shipped one the user's copy holds changed.
    fs::create_directories(installedPresets / "Zeph V" / "Factory" / "Old Pack");
    ZephTest::WriteFile(installedPresets / "Zeph V" / "Factory" / "Old Pack" / "Gone", "old factory preset");
    const std::string changed = shipped.begin()->first;
    ZephTest::WriteFile(installedPresets / "Zeph V" / "Factory" / changed, "older version");
    // The same for the section presets, beside a section preset the user saved.
    const fs::path effects = installedPresets / "Local" / "Zeph V" / "Effects";
    fs::create_directories(effects / "User");
    ZephTest::WriteFile(effects / "User" / "Mine.xml", "a user section preset");
    ZephTest::WriteFile(effects / "Factory" / "Gone.xml", "old factory section preset");

    ASSERT_EQ(Install(Quote(build.string())), 0);
    EXPECT_EQ(ZephTest::ReadFile(Installed() / "Contents" / "tmp" / "plugin.prefmidi.xml"), "<learned/>");
    EXPECT_EQ(ZephTest::ReadFile(installedPresets / "mine.txt"), "user preset");
    EXPECT_EQ(ZephTest::ReadFile(installedPresets / "db.db3"), "the user's database");
    EXPECT_EQ(ZephTest::ReadFile(installedPresets / "Zeph V" / "User" / "Pack" / "Mine"), "a user preset");
    EXPECT_EQ(factoryFiles(installedPresets / "Zeph V" / "Factory"), shipped);
    EXPECT_EQ(sectionFiles(installedPresets), shippedSections);
    EXPECT_EQ(ZephTest::ReadFile(effects / "User" / "Mine.xml"), "a user section preset");
    EXPECT_FALSE(fs::exists(installedPresets / "Zeph V" / "User" / buildsOwn.filename()));
}

// VST 2 hosts look in ~/.vst: the install links the installed bundle's module there, replaces
// its own link at a reinstall and leaves a file of the user's own in its place alone.
TEST_F(PluginInstall, LinksTheInstalledModuleForVst2Hosts)
{
    namespace fs = std::filesystem;
    const fs::path link = home.Path() / ".vst" / "zeph_vst3.so";
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(Install(Quote(ZEPH_VST3_BUNDLE)), 0);
        ASSERT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), Module());
        EXPECT_EQ(fs::canonical(link), fs::canonical(Module()));
    }
    fs::remove(link);
    ZephTest::WriteFile(link, "the user's own");
    ASSERT_EQ(Install(Quote(ZEPH_VST3_BUNDLE)), 0);
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(ZephTest::ReadFile(link), "the user's own");
}

TEST_F(PluginInstall, CopiesIdempotentlyReplacesOlderInstallsAndHostsFindIt)
{
    // An older install with a file the new bundle does not have.
    std::filesystem::create_directories(Installed() / "Contents");
    ZephTest::WriteFile(Installed() / "Contents" / "stale.txt", "old");
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(Install(Quote(ZEPH_VST3_BUNDLE)), 0);
        EXPECT_FALSE(std::filesystem::is_symlink(Installed()));
        EXPECT_TRUE(std::filesystem::is_regular_file(Module()));
        EXPECT_LT(std::filesystem::file_size(Module()),
                  std::filesystem::file_size(std::filesystem::path(ZEPH_VST3_BUNDLE) / "Contents" / "x86_64-linux"
                                             / "zeph_vst3.so"))
            << "the installed module is stripped";
        EXPECT_FALSE(std::filesystem::exists(Installed() / "Contents" / "stale.txt"));
        EXPECT_TRUE(std::filesystem::is_regular_file(Installed() / "Contents" / "x86_64-linux" / "zephProcessor.so"));
        EXPECT_TRUE(std::filesystem::is_regular_file(Installed() / "Contents" / "resources" / "zeph_vst3.xml"));
    }
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(home.Path() / ".vst3"))
        ++entries;
    EXPECT_EQ(entries, 1u) << "nothing left over from staging";

    const HostRun run = RunHost(work.Path(), "scan " + Quote((home.Path() / ".vst3").string()));
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(run.All("plugin").size(), 1u) << run.output;
    EXPECT_EQ(run.All("plugin")[0].at(1), "Zeph V");
}

// A copy installs the modules without debug information, each naming its debug file kept beside
// the build's bundle; the lean bundle still plays and gives its state back.
TEST_F(PluginInstall, TheInstalledModulesAreStrippedAndStillPlayAndRestoreState)
{
    ASSERT_EQ(Install(Quote(ZEPH_VST3_BUNDLE)), 0);
    std::uintmax_t bundleBytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Installed()))
        if (entry.is_regular_file())
            bundleBytes += entry.file_size();
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // (A sanitizer's instrumentation makes the code itself several times larger.)
    EXPECT_LT(bundleBytes, 30u * 1024u * 1024u) << "installed bundle of " << bundleBytes << " bytes";
#endif
    for (const char* name : {"zeph_vst3.so", "zephProcessor.so"}) {
        const std::string bytes = ZephTest::ReadFile(Installed() / "Contents" / "x86_64-linux" / name);
        EXPECT_EQ(bytes.find(".debug_info"), std::string::npos) << name << " keeps its debug information";
        EXPECT_NE(bytes.find(".gnu_debuglink"), std::string::npos) << name << " does not name its debug file";
        const std::filesystem::path debug = std::string(ZEPH_VST3_BUNDLE) + ".debug/" + name + ".debug";
        ASSERT_TRUE(std::filesystem::is_regular_file(debug)) << debug;
        EXPECT_NE(ZephTest::ReadFile(debug).find(".debug_info"), std::string::npos) << debug;
    }

    const std::string bundle = Quote(Installed().string());
    const HostRun played = RunHost(work.Path(), "render " + bundle + " " + Quote((work.Path() / "take.wav").string())
                                                    + " 48000 512 1");
    ASSERT_EQ(played.status, 0) << played.output;
    ASSERT_EQ(played.All("rms").size(), 1u) << played.output;
    EXPECT_GT(std::atof(played.All("rms")[0].at(1).c_str()), 0.01) << "the stripped bundle plays";
    ASSERT_EQ(played.All("nonfinite").size(), 1u);
    EXPECT_EQ(played.All("nonfinite")[0].at(1), "0");
    const HostRun state = RunHost(work.Path(), "state " + bundle + " --seed 3");
    ASSERT_EQ(state.status, 0) << state.output;
    ASSERT_EQ(state.All("restored").size(), 1u) << state.output;
    EXPECT_EQ(state.All("restored")[0].at(2), "0") << state.output;
}

TEST_F(PluginInstall, ALinkAndACopyReplaceEachOtherWithoutTouchingTheBuild)
{
    ASSERT_EQ(Install("--link " + Quote(ZEPH_VST3_BUNDLE)), 0);
    ASSERT_TRUE(std::filesystem::is_symlink(Installed()));
    EXPECT_EQ(std::filesystem::canonical(Installed()), std::filesystem::canonical(ZEPH_VST3_BUNDLE));
    ASSERT_EQ(Install(Quote(ZEPH_VST3_BUNDLE)), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(Installed()));
    EXPECT_TRUE(std::filesystem::is_regular_file(Module()));
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(ZEPH_VST3_BUNDLE) / "Contents" / "x86_64-linux"
                                                 / "zeph_vst3.so"))
        << "replacing the link left the build's bundle alone";
    ASSERT_EQ(Install("--link " + Quote(ZEPH_VST3_BUNDLE)), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(Installed()));
}

TEST_F(PluginInstall, RefusesAFolderWithoutABuiltModule)
{
    EXPECT_EQ(Install(Quote(work.Path().string())), 1);
    EXPECT_FALSE(std::filesystem::exists(Installed()));
}

} // namespace
