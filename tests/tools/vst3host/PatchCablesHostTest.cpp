// The MOD page's patch view in the test host with the built bundle, driven by real X pointer and
// key events (XTEST): a drag from the "Function 2" jack to matrix row 3's jack sets row 3's source
// to Function 2 (read back from the host's parameters) and the render follows; the cable hangs
// between the two jacks (pixels along the rope); the row jack's menu removes the connection; one
// undo brings it back; an idle patch view repaints nothing.

#include "HostRunner.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace {

using namespace ZephTest::Host;

const char* const kScreen = "-screen 0 1920x1200x24 +extension GLX";
// Window pixels at 100 %: the MOD tab, the PATCH switch, the centres of the "Function 2" jack
// and of row 3's jack, and the editor's UNDO button.
const std::pair<int, int> kModTab{362, 28};
const std::pair<int, int> kPatch{1269, 348};
const std::pair<int, int> kFunction2{223, 446};
const std::pair<int, int> kRow3{1097, 492};
const std::pair<int, int> kUndo{1158, 28};
// Halfway along the rope: the chord's middle and, 63 pixels lower, where the settled rope hangs.
const std::pair<int, int> kChordMiddle{660, 469};
const std::pair<int, int> kSagMiddle{660, 532};

std::string At(std::pair<int, int> p)
{
    return std::to_string(p.first) + "," + std::to_string(p.second);
}

std::filesystem::path ArtifactFolder()
{
    const char* folder = std::getenv("ZEPH_TEST_ARTIFACTS");
    std::filesystem::path path = folder != nullptr && *folder != 0 ? folder : ZEPH_TEST_ARTIFACTS_DEFAULT;
    std::filesystem::create_directories(path);
    return path;
}

std::string Shot(const std::string& name)
{
    return Quote((ArtifactFolder() / name).string());
}

// The text of the watched parameter after `stage` ("missing" when not printed).
std::string ParamText(const HostRun& run, const std::string& stage, const std::string& title)
{
    for (const Record& record : run.All("param"))
        if (record.size() >= 5 && record[1] == stage && record[2] == title)
            return record[4];
    return "missing";
}

std::string PixelAt(const HostRun& run, const std::string& stage, std::pair<int, int> point)
{
    for (const Record& record : run.All("pixel"))
        if (record.size() == 5 && record[1] == stage && record[2] == std::to_string(point.first)
            && record[3] == std::to_string(point.second))
            return record[4];
    return "missing";
}

// The green channel of a probe: the function cables are teal, the panel behind them is grey-black.
int Green(const HostRun& run, const std::string& stage, std::pair<int, int> point)
{
    const std::string pixel = PixelAt(run, stage, point);
    return pixel.size() == 6 ? static_cast<int>(std::strtol(pixel.substr(2, 2).c_str(), nullptr, 16)) : -1;
}

double Field(const HostRun& run, const std::string& key, const std::string& stage, std::size_t field)
{
    for (const Record& record : run.All(key))
        if (record.size() > field && record[1] == stage)
            return std::atof(record[field].c_str());
    return std::nan("");
}

class HostedPatchCables : public ::testing::Test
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
};

TEST_F(HostedPatchCables, ADragFromFunction2ToRow3RoutesItTheMenuRemovesItAndUndoBringsItBack)
{
    const std::string probes = " --probe " + At(kChordMiddle) + " --probe " + At(kSagMiddle);
    // Row 3 sends its source to column 1's destination at full negative amount; the second
    // oscillator is silenced so that the level compares notes, not the free saws' phases.
    const std::string setup = " --watch-param 'Mod Source 3' --automate 'Osc 2 Level=0'"
                              " --automate 'Mod Amount 3-1=0' --click " + At(kModTab) + " --click " + At(kPatch);
    const std::string drag = " --drag " + At(kFunction2) + "," + std::to_string(kRow3.first - kFunction2.first) + ","
                             + std::to_string(kRow3.second - kFunction2.second);
    const HostRun run = Editor(probes + setup + " --level 100" + drag + " --wait 2 --shot " + Shot("patch-cable.png")
                               + " --level 100 --idle-step 2 --right-click " + At(kRow3)
                               + " --wait-window 3 --screen-shot " + Shot("patch-cable-menu.png")
                               + " --key Up --key Return --wait 1 --shot " + Shot("patch-cable-removed.png")
                               + " --click " + At(kUndo) + " --wait 2 --shot " + Shot("patch-cable-undone.png"));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ParamText(run, "open", "Mod Source 3"), "None") << run.output;
    EXPECT_EQ(ParamText(run, "dragged", "Mod Source 3"), "Function 2") << run.output;
    // The cable hangs: teal well below the chord's middle once it settled, none on the chord.
    EXPECT_GT(Green(run, "shot1", kSagMiddle), 120) << PixelAt(run, "shot1", kSagMiddle);
    EXPECT_LT(Green(run, "click2", kSagMiddle), 60) << "no cable before the drag: " << PixelAt(run, "click2", kSagMiddle);
    EXPECT_LT(Green(run, "shot1", kChordMiddle), 60) << "a straight cable would cross here";
    // Function 2 now moves column 1's destination: the note's level changes.
    const double before = Field(run, "level", "level1", 4);
    const double after = Field(run, "level", "level2", 4);
    ASSERT_GT(before, 0.0) << run.output;
    EXPECT_GT(std::abs(20.0 * std::log10(after / before)), 1.0) << before << " -> " << after;
    // At rest the patch view repaints nothing.
    for (const Record& record : run.All("idle-step")) {
        ASSERT_GE(record.size(), 5u);
        EXPECT_EQ(record[4], "0") << "damage reports while idle: " << run.output;
    }
    // "Remove Connection", the menu's last item, clears the row; the editor's UNDO puts it back.
    EXPECT_EQ(ParamText(run, "shot2", "Mod Source 3"), "None") << run.output;
    EXPECT_LT(Green(run, "shot2", kSagMiddle), 60) << PixelAt(run, "shot2", kSagMiddle);
    EXPECT_EQ(ParamText(run, "shot3", "Mod Source 3"), "Function 2") << run.output;
    EXPECT_GT(Green(run, "shot3", kSagMiddle), 120) << PixelAt(run, "shot3", kSagMiddle);
}

} // namespace
