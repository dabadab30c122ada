// What the plug-in moves by itself reaches JUCE's host as a gesture: a controller the user's MIDI
// learn file assigns or the screen's MIDI learn learned, the macro that an "Assign" sets to where
// its new target stands, and a console `set` leave the host's own value of the parameter equal to
// the plug-in's (the `param` record's host value and controller value); what the host took replays
// the same into a fresh instance. A host that only scans the plug-in leaves a fresh per-user folder as it was,
// and the editor's size fitted to a small screen is not taken for the user's choice of size.

#include "HostRunner.h"
#include "HostTestHelpers.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif
#ifndef ZEPH_MODULEINFO
#error "ZEPH_MODULEINFO must name the built zeph-moduleinfo"
#endif

namespace {

using namespace ZephTest::Host;

using ZephTest::HostChecks::kFilterTabSpot;
using ZephTest::HostChecks::kScreen;

// The host's value and the controller's, from the `param` record of `title` after `stage`.
struct Values
{
    bool found = false;
    double host = -1.0;
    double plugin = -1.0;
};

Values ParamAfter(const HostRun& run, const std::string& stage, const std::string& title)
{
    Values values;
    for (const Record& record : run.All("param"))
        if (record.size() >= 6 && record[1] == stage && record[2] == title) {
            values.found = true;
            values.host = std::atof(record[3].c_str());
            values.plugin = std::atof(record[5].c_str());
        }
    return values;
}

// A wait until the plug-in's edit controller holds the value of controller value `cc` (of 127)
// for the parameter `title` (a `held` record and a settled frame).
std::string HeldStep(const std::string& title, int cc)
{
    return " --wait-held 10:'" + title + "=" + std::to_string(cc / 127.0) + "'";
}

// A controller moved `title` to 64 (held1) and then to 16 (held2): the plug-in's value followed
// and the host's is the plug-in's.
void ExpectTheHostFollowsTheController(const HostRun& run, const std::string& title)
{
    struct Case
    {
        const char* stage;
        double value;
    };
    for (const Case& c : {Case{"held1", 64.0 / 127.0}, Case{"held2", 16.0 / 127.0}}) {
        const Values values = ParamAfter(run, c.stage, title);
        ASSERT_TRUE(values.found) << run.output;
        EXPECT_NEAR(values.plugin, c.value, 0.001) << "the controller moved the plug-in's value: " << run.output;
        EXPECT_NEAR(values.host, values.plugin, 0.0005) << "the host's value after " << c.stage << ": " << run.output;
    }
}

// One line of a `--host-edits` script: the start of the block it reached, and the value.
struct HostEdit
{
    double seconds = 0.0;
    double value = 0.0;
};

std::vector<HostEdit> ReadHostEdits(const std::string& path, const std::string& title)
{
    std::vector<HostEdit> found;
    std::stringstream lines(ZephTest::ReadFile(path));
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        if (fields.size() == 4 && fields[1] == title && fields[2] == "norm")
            found.push_back({std::atof(fields[0].c_str()), std::atof(fields[3].c_str())});
    }
    return found;
}

// What the host took of `title` (a `--host-edits` file), replayed as its automation into a fresh
// instance: the first value taken is `first` (when given) and the last `last`, and after each block
// that took a value the fresh instance holds that value.
void ExpectReplayHoldsTheHostsValues(const std::filesystem::path& folder, const std::string& edits,
                                     const std::string& title, std::optional<double> first, double last)
{
    const std::vector<HostEdit> taken = ReadHostEdits(edits, title);
    ASSERT_GE(taken.size(), 2u) << "an edit per move: " << ZephTest::ReadFile(edits);
    if (first) {
        EXPECT_NEAR(taken.front().value, *first, 0.001) << ZephTest::ReadFile(edits);
    }
    EXPECT_NEAR(taken.back().value, last, 0.001) << ZephTest::ReadFile(edits);
    const HostRun replay = RunHost(folder, "render " + Quote(ZEPH_VST3_BUNDLE) + " replay.wav 48000 512 "
                                               + std::to_string(taken.back().seconds + 0.2) + " --params " + Quote(edits)
                                               + " --trace " + Quote(title));
    ASSERT_EQ(replay.status, 0) << replay.output;
    const auto heldAfter = [&](long long blocks) {
        for (const Record& record : replay.All("trace"))
            if (record.size() == 4 && record[2] == title && std::atoll(record[1].c_str()) == blocks * 512)
                return std::atof(record[3].c_str());
        return -1.0;
    };
    for (std::size_t k = 0; k < taken.size(); ++k) {
        const HostEdit& edit = taken[k];
        const long long block = std::llround(edit.seconds * 48000.0 / 512.0);
        // Of several values one block took, the last is the one it played.
        if (k + 1 < taken.size() && std::llround(taken[k + 1].seconds * 48000.0 / 512.0) == block)
            continue;
        // The engine takes the value in that block (or already with the controller's own helper
        // value the host also took, a few blocks before); the controller's copy that `trace`
        // prints follows once JUCE's host has handed it over on its message thread.
        bool reached = false;
        for (long long after = block + 1; after <= block + 3 && !reached; ++after)
            reached = std::abs(heldAfter(after) - edit.value) < 0.0005;
        EXPECT_TRUE(reached) << title << ": the replay's value after block " << block << ": " << heldAfter(block + 1)
                             << " " << heldAfter(block + 2) << " " << heldAfter(block + 3) << ", not " << edit.value;
    }
}

// A per-user folder of the test's own (the editor's welcome offer said made by RunHost).
class HostValues : public ::testing::Test
{
protected:
    std::filesystem::path UserFolder() const { return work.Path() / "data" / "Kestova" / "zeph_vst3" / "tmp"; }

    // The run folder the console's socket lives in, the user's alone.
    ZephTest::ScopedEnv ConsoleRunFolder() const
    {
        const std::filesystem::path run = work.Path() / "run";
        std::filesystem::create_directories(run);
        std::filesystem::permissions(run, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
        return ZephTest::ScopedEnv("XDG_RUNTIME_DIR", run.string().c_str());
    }

    ZephTest::ScratchFolder work;
    ZephTest::ScopedEnv own{"ZEPH_PROGRAMDATA", (work.Path() / "data").string().c_str()};
};

TEST_F(HostValues, ALearnedControllerLeavesTheHostOnThePluginsValue)
{
    std::filesystem::create_directories(UserFolder());
    ZephTest::WriteFile(UserFolder() / "plugin.prefmidi.xml",
                        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n<defaultmidiconfig name=\"Desk\"/>\n"
                        "<midiconfig name=\"Desk\">\n"
                        "<assignment controller=\"7\" channel=\"0\" param=\"Osc_Level1\" min=\"0\" max=\"1\"/>\n"
                        "</midiconfig>\n</rootnode>\n");
    const std::string edits = (work.Path() / "edits.txt").string();
    // After each controller value the host waits until the plug-in's edit controller holds it
    // (the value travels from the audio thread; the editor draws nothing that tells it).
    const HostRun run = RunHost(work.Path(),
                                "editor " + Quote(ZEPH_VST3_BUNDLE) + " --watch 'Osc 1 Level'"
                                    " --host-edits " + Quote(edits) + " --midi 0.3:B00740" + HeldStep("Osc 1 Level", 64)
                                    + " --midi 0.1:B00710" + HeldStep("Osc 1 Level", 16),
                                kScreen, XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;
    ExpectTheHostFollowsTheController(run, "Osc 1 Level");

    ExpectReplayHoldsTheHostsValues(work.Path(), edits, "Osc 1 Level", 64.0 / 127.0, 16.0 / 127.0);
}

// The same for a controller learned on the screen: the cutoff's menu, "MIDI Learn", CC 20 (learned
// and moved at once), "Stop MIDI Learn", CC 20 again.
TEST_F(HostValues, AControllerLearnedOnTheScreenLeavesTheHostOnThePluginsValue)
{
    const std::string menu = " --right-click 224,176";
    // After each controller value the host waits until the plug-in's edit controller holds it.
    const HostRun run = RunHost(work.Path(),
                                "editor " + Quote(ZEPH_VST3_BUNDLE) + " --watch 'Filter Cutoff' --click "
                                    + kFilterTabSpot + menu + " --click 214,247 --midi 0.3:B01440"
                                    + HeldStep("Filter Cutoff", 64) + menu + " --click 226,283 --midi 0.3:B01410"
                                    + HeldStep("Filter Cutoff", 16),
                                kScreen, XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;
    ExpectTheHostFollowsTheController(run, "Filter Cutoff");
}

// Macro 1's "Assign" on the cutoff (the macro takes the cutoff's value), then its curve's end point
// dragged down (the cutoff follows), then Macro 1's knob dragged up.
TEST_F(HostValues, AMacrosAssignmentAndItsCurveLeaveTheHostOnThePluginsValues)
{
    // The panel opens from the OSC page and a page tab closes it, unless an assignment waits: "Assign"
    // is chosen on OSC and the cutoff touched on FILTER.
    const std::string steps = " --click " + kFilterTabSpot + " --drag 224,175,0,80 --click " + Spot(Header::kOscTab)
                              + " --click 612,78 --click 514,175 --wait-window 10 --click 510,269 --click "
                              + kFilterTabSpot + " --click 224,175 --drag 958,243,0,30 --drag 514,120,0,-60";
    const std::string edits = (work.Path() / "edits.txt").string();
    const HostRun run = RunHost(work.Path(),
                                "editor " + Quote(ZEPH_VST3_BUNDLE)
                                    + " --watch 'Filter Cutoff' --watch 'Macro 1' --record "
                                    + Quote((work.Path() / "take.wav").string()) + " --host-edits " + Quote(edits) + steps,
                                kScreen, XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;
    // Stages: dragged the cutoff turned down, click5 "Assign" chosen, click7 the cutoff touched (the
    // assignment), dragged2 the curve bent, dragged3 Macro 1 moved.
    const Values cutoff = ParamAfter(run, "dragged", "Filter Cutoff");
    ASSERT_TRUE(cutoff.found) << run.output;
    ASSERT_LT(cutoff.plugin, 0.5) << "the cutoff knob turned down: " << run.output;
    const Values assigned = ParamAfter(run, "click7", "Macro 1");
    EXPECT_NEAR(assigned.plugin, cutoff.plugin, 0.01) << "the assignment set Macro 1 to the cutoff: " << run.output;
    EXPECT_NEAR(assigned.host, assigned.plugin, 0.0005) << "the host's Macro 1 after the assignment: " << run.output;
    // The macro's value coming back from the host moved nothing.
    const Values kept = ParamAfter(run, "click7", "Filter Cutoff");
    EXPECT_NEAR(kept.plugin, cutoff.plugin, 0.0005) << run.output;
    EXPECT_NEAR(kept.host, kept.plugin, 0.0005) << run.output;
    for (const char* stage : {"dragged2", "dragged3"})
        for (const char* title : {"Filter Cutoff", "Macro 1"}) {
            const Values values = ParamAfter(run, stage, title);
            ASSERT_TRUE(values.found) << run.output;
            EXPECT_NEAR(values.host, values.plugin, 0.0005) << title << " after " << stage << ": " << run.output;
        }
    EXPECT_LT(ParamAfter(run, "dragged2", "Filter Cutoff").plugin, kept.plugin - 0.05) << "the curve moved the cutoff";
    EXPECT_GT(ParamAfter(run, "dragged3", "Macro 1").plugin, assigned.plugin + 0.1) << run.output;
    // What the host took (the knob's drags, the assignment's macro value, the targets a restart
    // made it read again) replays the same into a fresh instance.
    ExpectReplayHoldsTheHostsValues(work.Path(), edits, "Macro 1", assigned.plugin, ParamAfter(run, "dragged3", "Macro 1").plugin);
    ExpectReplayHoldsTheHostsValues(work.Path(), edits, "Filter Cutoff", std::nullopt,
                                    ParamAfter(run, "dragged3", "Filter Cutoff").plugin);
}

// The console's `set`, spoken to as a stand-alone host's user speaks to it, reaches the host as one
// whole gesture: the host's value is the plug-in's, and the values it took replay the same.
TEST_F(HostValues, AConsoleSetLeavesTheHostOnThePluginsValue)
{
    const ZephTest::ScopedEnv runtime = ConsoleRunFolder();
    const std::string edits = (work.Path() / "edits.txt").string();
    // The live audio runs from the first step to the last (the recording), so that each value the
    // host took is timed by the block it reached: the pauses are holds, the first so that live
    // blocks run before the first value, the last so that blocks take the last one.
    const HostRun run = RunHost(work.Path(),
                                "editor " + Quote(ZEPH_VST3_BUNDLE) + " --watch 'Filter Cutoff'"
                                    " --record " + Quote((work.Path() / "take.wav").string()) + " --host-edits " + Quote(edits)
                                    + " --wait 0.3 --console " + Quote("set \"Filter Cutoff\" 0.25n") + " --console "
                                    + Quote("set \"Filter Cutoff\" 0.6n") + " --wait 0.3",
                                kScreen, XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;
    struct Case
    {
        const char* console;
        const char* after;
        double value;
    };
    for (const Case& c : {Case{"console1", "console1", 0.25}, Case{"console2", "console2", 0.6}}) {
        SCOPED_TRACE(c.console);
        bool answered = false;
        for (const Record& record : run.All("console"))
            answered = answered || (record.size() >= 3 && record[1] == c.console && record[2].rfind("Error", 0) != 0);
        EXPECT_TRUE(answered) << run.output;
        // One gesture around the value, as a knob's move makes.
        bool gesture = false;
        for (const Record& record : run.All("console-gesture"))
            if (record.size() == 6 && record[1] == c.console && record[2] == "Filter Cutoff") {
                gesture = true;
                EXPECT_EQ(record[3], "1") << "begins: " << run.output;
                EXPECT_EQ(record[5], "1") << "ends: " << run.output;
                EXPECT_GE(std::atoi(record[4].c_str()), 1) << "values: " << run.output;
            }
        EXPECT_TRUE(gesture) << "the host saw no gesture of the cutoff: " << run.output;
        const Values values = ParamAfter(run, c.after, "Filter Cutoff");
        ASSERT_TRUE(values.found) << run.output;
        EXPECT_NEAR(values.plugin, c.value, 0.0005) << run.output;
        EXPECT_NEAR(values.host, values.plugin, 0.0005) << run.output;
    }
    ExpectReplayHoldsTheHostsValues(work.Path(), edits, "Filter Cutoff", 0.25, 0.6);
}

// A preset the console loads moves many values at once: they reach the host as a restart (the
// host reads them all again), never as gestures, and the host's values are the plug-in's.
TEST_F(HostValues, AConsoleLoadReachesTheHostAsARestartWithoutGestures)
{
    const ZephTest::ScopedEnv runtime = ConsoleRunFolder();
    const HostRun run = RunHost(work.Path(),
                                "editor " + Quote(ZEPH_VST3_BUNDLE) + " --watch 'Filter Cutoff' --console "
                                    + Quote("load \"Supersaw Anthem\"") + " --wait-load 5 --console "
                                    + Quote("get \"Filter Cutoff\""),
                                kScreen, XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<Record> load = run.All("load");
    ASSERT_EQ(load.size(), 1u) << run.output;
    EXPECT_EQ(load.front().back(), "1") << "the host was told to read the values again: " << run.output;
    // What the load left for later (the macros' first pass) has reached the host by the time the
    // second command, run on the same thread, is answered.
    for (const Record& record : run.All("console-gesture")) {
        ASSERT_EQ(record.size(), 6u) << run.output;
        EXPECT_EQ(record[3] + "/" + record[5], "0/0") << record[2] << ": a gesture of a load";
    }
    const Values cutoff = ParamAfter(run, "wait-load1", "Filter Cutoff");
    ASSERT_TRUE(cutoff.found) << run.output;
    EXPECT_NE(ParamAfter(run, "open", "Filter Cutoff").plugin, cutoff.plugin) << "the preset has a cutoff of its own";
    EXPECT_NEAR(cutoff.host, cutoff.plugin, 0.0005) << run.output;
}

// Two scanners: JUCE's (which also makes and initialises each class's component to read its
// buses) and the factory's class query alone (zeph-moduleinfo, as the module-info check and hosts
// that read only the class list make it), each in a fresh per-user folder that stays empty.
TEST_F(HostValues, AScanInAFreshUserFolderLeavesItEmpty)
{
    const std::filesystem::path plugins = work.Path() / "plugins";
    std::filesystem::create_directories(plugins);
    ZephTest::CopyBundle(ZEPH_VST3_BUNDLE, plugins / "zeph_vst3.vst3");
    const std::filesystem::path module = plugins / "zeph_vst3.vst3" / "Contents" / "x86_64-linux" / "zeph_vst3.so";
    const std::filesystem::path classes = work.Path() / "moduleinfo.json";
    for (const bool classQueryOnly : {false, true}) {
        SCOPED_TRACE(classQueryOnly ? "the factory's class query" : "JUCE's scan");
        const std::filesystem::path fresh = work.Path() / (classQueryOnly ? "fresh-classes" : "fresh-scan");
        std::filesystem::create_directories(fresh);
        ZephTest::ScopedEnv empty("ZEPH_PROGRAMDATA", fresh.string().c_str());
        // (Nothing is written there before the run: no welcome-offer mark either.)
        if (classQueryOnly) {
            const std::string command = Quote(ZEPH_MODULEINFO) + " " + Quote(module.string()) + " "
                                        + Quote(classes.string()) + " 2>&1";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
            EXPECT_NE(ZephTest::ReadFile(classes).find("\"Classes\""), std::string::npos);
        } else {
            const HostRun run = RunHost(work.Path(), "scan " + Quote(plugins.string()), "", XServer::kShared, "", true);
            ASSERT_EQ(run.status, 0) << run.output;
            ASSERT_EQ(run.All("plugin").size(), 1u) << run.output;
        }
        std::vector<std::string> made;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(fresh))
            made.push_back(entry.path().lexically_relative(fresh).string());
        EXPECT_TRUE(made.empty()) << "the scan made " << made.size() << " entries, the first "
                                  << (made.empty() ? "" : made.front());
    }
}

// The editor's size at its first frame (the `size` record): width, height; 0, 0 without one.
std::pair<int, int> OpenedSize(const HostRun& run)
{
    for (const Record& record : run.All("size"))
        if (record.size() == 3)
            return {std::atoi(record[1].c_str()), std::atoi(record[2].c_str())};
    return {0, 0};
}

// Opened on a 1366 x 768 screen, then on a 1920 x 1200 one: without a size of the user's the large
// screen shows 100 % again; with 50 % chosen both show 50 %.
TEST_F(HostValues, AWindowSizeFittedToASmallScreenIsNotKept)
{
    struct Case
    {
        const char* name;
        const char* chosen; // the preference file's "GUI Size", or none
        std::pair<int, int> small;
        std::pair<int, int> large;
    };
    for (const Case& c : {Case{"no size chosen", nullptr, {0, 0}, {1320, 860}},
                          Case{"50 % chosen", "0.000000", {660, 430}, {660, 430}}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(work.Path() / "data");
        std::filesystem::create_directories(UserFolder());
        ZephTest::WriteFile(UserFolder() / "plugin.pref.xml",
                            std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n")
                                + (c.chosen != nullptr ? std::string("  <param name=\"GUI Size\" value=\"") + c.chosen + "\"/>\n" : "")
                                + "</rootnode>\n");
        const std::string open = "editor " + Quote(ZEPH_VST3_BUNDLE);
        const HostRun small = RunHost(work.Path(), open, "-screen 0 1366x768x24 +extension GLX", XServer::kPrivate);
        ASSERT_EQ(small.status, 0) << small.output;
        const auto [smallWidth, smallHeight] = OpenedSize(small);
        if (c.small.first != 0) {
            EXPECT_EQ(OpenedSize(small), c.small) << small.output;
        } else {
            // Some row below 100 % that fits the screen with a window frame.
            EXPECT_LT(smallWidth, 1320) << small.output;
            EXPECT_LT(smallHeight, 768 - 24) << small.output;
        }
        const HostRun large = RunHost(work.Path(), open, kScreen, XServer::kPrivate);
        ASSERT_EQ(large.status, 0) << large.output;
        EXPECT_EQ(OpenedSize(large), c.large) << large.output;
    }
}

// "GUI Size" set through the console (as the stand-alone host's user sets it) resizes the open
// editor at once: the window the host shows takes each row's size, and the last choice is kept
// in the preference file.
TEST_F(HostValues, AConsoleSetOfTheSizeResizesTheOpenEditor)
{
    const ZephTest::ScopedEnv runtime = ConsoleRunFolder();
    const HostRun run = RunHost(work.Path(),
                                "editor " + Quote(ZEPH_VST3_BUNDLE) + " --console " + Quote("set \"GUI Size\" 0")
                                    + " --shot " + Quote((work.Path() / "small.png").string()) + " --console "
                                    + Quote("set \"GUI Size\" 1") + " --shot " + Quote((work.Path() / "middle.png").string())
                                    + " --console " + Quote("set \"GUI Size\" 2") + " --shot "
                                    + Quote((work.Path() / "large.png").string()) + " --console "
                                    + Quote("set \"GUI Size\" 1") + " --shot " + Quote((work.Path() / "last.png").string()),
                                kScreen, XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(OpenedSize(run), std::make_pair(1320, 860)) << "100 % at first: " << run.output;
    struct Case
    {
        const char* stage;
        int width;
        int height;
    };
    for (const Case& c : {Case{"shot1", 660, 430}, Case{"shot2", 990, 645}, Case{"shot3", 1320, 860}, Case{"shot4", 990, 645}}) {
        SCOPED_TRACE(c.stage);
        bool resized = false;
        for (const Record& record : run.All("size"))
            if (record.size() == 4 && record[1] == c.stage) {
                resized = true;
                EXPECT_EQ(std::atoi(record[2].c_str()), c.width) << run.output;
                EXPECT_EQ(std::atoi(record[3].c_str()), c.height) << run.output;
            }
        EXPECT_TRUE(resized) << "the window kept its size: " << run.output;
    }
    const std::string preferences = ZephTest::ReadFile(UserFolder() / "plugin.pref.xml");
    EXPECT_NE(preferences.find("<param name=\"GUI Size\" value=\"0.500000\""), std::string::npos) << preferences;
}

} // namespace
