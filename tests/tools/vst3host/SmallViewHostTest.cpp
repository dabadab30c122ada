// The small views as a user meets them: the built bundle in the test host, real X pointer events
// (XTEST), pixels read back. "Minimalistic View" set from outside (the command console, the one
// way in for a GUI-only setting the host does not list) builds nothing: the open editor stays the
// full view, and so does one reopened; a new instance opens the small view of the setting's
// variant (3 at 1, 2 at 0.5); its FULL VIEW button builds the full editor again into the open
// window, which then shows what the first one showed, and MINI VIEW builds variant 3. The sound
// stays the same throughout: the state each run leaves renders the same samples.

#include "HostRunner.h"
#include "HostTestHelpers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace {

using namespace ZephTest::Host;
using ZephTest::HostChecks::kScreen;

// The full editor's size at 100 % and the small views' (tools/makegui/miniview.py: 760 wide,
// a 44-pixel header and 118-pixel rows with 8 between, 12 under the last).
constexpr int kFullW = 1320, kFullH = 860;
constexpr int kMiniW = 760;
constexpr int MiniH(int variant) { return 44 + 8 + variant * (118 + 8) + 12 - 8; }

// MINI VIEW in the oscillators panel's caption row; FULL VIEW at the small view's top right.
const Point kMiniViewButton{448, 78};
const Point kFullViewButton{kMiniW - 12 - 48, 22};
// A point of the small view's third row (the filter envelope's ground) and of its header.
const Point kThirdRowGround{20, 52 + 2 * 126 + 100};
const Point kMiniHeader{300, 40};
const char* const kSubGround = "20252B";
const char* const kHeadGround = "181B20";

// Points across the full editor: header, tabs, the oscillators page's panels and the footer.
std::vector<Point> FullViewGrid()
{
    std::vector<Point> grid;
    for (int y = 20; y < kFullH; y += 120)
        for (int x = 30; x < kFullW; x += 180)
            grid.push_back({x, y});
    return grid;
}

std::string ProbesOf(const std::vector<Point>& points)
{
    std::string text;
    for (const Point& p : points)
        text += Probe(p);
    return text;
}

// The window's size after the stage (the last `size` record at or before it), or the opening one.
std::pair<int, int> SizeAt(const HostRun& run, const std::string& stage)
{
    std::pair<int, int> size{-1, -1};
    for (const Record& record : run.records) {
        if (record.size() == 3 && record[0] == "size")
            size = {std::stoi(record[1]), std::stoi(record[2])};
        if (record.size() == 4 && record[0] == "size")
            size = {std::stoi(record[2]), std::stoi(record[3])};
        if (record.size() >= 2 && record[0] == "pixel" && record[1] == stage)
            break;
    }
    return size;
}

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class HostedSmallView : public ::testing::Test
{
protected:
    ZephTest::ScratchFolder work;

    // One host run on the test's own per-user folder (where the setting is kept between runs).
    HostRun Editor(const std::string& options)
    {
        const std::string data = (work.Path() / "data").string();
        ZephTest::ScopedEnv own("ZEPH_PROGRAMDATA", data.c_str());
        return RunHost(work.Path(), "editor " + Quote(ZEPH_VST3_BUNDLE) + " --change-timeout 2 " + options, kScreen,
                       XServer::kPrivate);
    }
    HostRun Render(const std::string& wav, const std::string& options)
    {
        const std::string data = (work.Path() / "data").string();
        ZephTest::ScopedEnv own("ZEPH_PROGRAMDATA", data.c_str());
        return RunHost(work.Path(), "render " + Quote(ZEPH_VST3_BUNDLE) + " " + Quote(wav)
                                        + " 48000 512 1.5 --note 57:100:0.1:1.0 --offline " + options);
    }
    std::string StatePath(const char* name) const { return (work.Path() / name).string(); }
};

void ExpectConsoleAnswered(const HostRun& run, const std::string& stage)
{
    bool answered = false;
    for (const Record& record : run.All("console"))
        answered = answered || (record.size() >= 3 && record[1] == stage && record[2].rfind("Error", 0) != 0);
    EXPECT_TRUE(answered) << stage << "\n" << run.output;
}

void ExpectWaitMet(const HostRun& run, const std::string& stage)
{
    for (const Record& wait : run.All("wait-pixel"))
        if (wait.size() >= 5 && wait[1] == stage) {
            EXPECT_EQ(wait[3], "1") << stage << " did not show its colour: " << wait[4] << "\n" << run.output;
            return;
        }
    ADD_FAILURE() << "no " << stage << "\n" << run.output;
}

TEST_F(HostedSmallView, TheSettingBuildsNothingUntilARebuildAndTheViewsFollowItsVariant)
{
    const std::vector<Point> grid = FullViewGrid();
    const std::string probes = ProbesOf(grid) + Probe(kMiniViewButton) + Probe(kFullViewButton) + Probe(kThirdRowGround)
                               + Probe(kMiniHeader);
    const std::string first = StatePath("first.state");
    const std::string last = StatePath("last.state");

    // Run 1: the full view; the setting written (console1) changes nothing on the screen, nor does
    // a reopened editor (reopened1): the tree is the one built.
    const HostRun one = Editor(probes + " --shot " + Shot("small-view-full.png") + " --console "
                               + Quote("set \"Minimalistic View\" 1n") + " --wait-still 5 --reopen-editor 10"
                               + " --save-state " + Quote(first));
    ASSERT_EQ(one.status, 0) << one.output;
    ExpectConsoleAnswered(one, "console1");
    EXPECT_EQ(SizeAt(one, "open"), std::make_pair(kFullW, kFullH)) << one.output;
    EXPECT_EQ(SizeAt(one, "reopened1"), std::make_pair(kFullW, kFullH)) << "the write rebuilt the editor";
    for (const Point& p : grid) {
        EXPECT_TRUE(Same(Colour(one, "open", p), Colour(one, "shot1", p))) << Spot(p);
        EXPECT_TRUE(Same(Colour(one, "open", p), Colour(one, "reopened1", p))) << Spot(p);
    }

    // Run 2, a new instance: the small view of variant 3 (its third row); the setting set to 0.5.
    const HostRun two = Editor(probes + " --shot " + Shot("small-view-3.png") + " --console "
                               + Quote("set \"Minimalistic View\" 0.5n") + " --wait-still 5");
    ASSERT_EQ(two.status, 0) << two.output;
    ExpectConsoleAnswered(two, "console1");
    EXPECT_EQ(SizeAt(two, "open"), std::make_pair(kMiniW, MiniH(3))) << two.output;
    EXPECT_EQ(PixelAt(two, "open", kThirdRowGround), kSubGround) << "variant 3 shows its third row";
    EXPECT_EQ(PixelAt(two, "open", kMiniHeader), kHeadGround);
    EXPECT_EQ(SizeAt(two, "still1"), std::make_pair(kMiniW, MiniH(3))) << "the write rebuilt the editor";

    // Run 3: variant 2 (two rows); FULL VIEW builds the full editor into the open window
    // (wait-pixel1: its MINI VIEW button drawn), the same as run 1's; MINI VIEW builds variant 3
    // (wait-pixel2: its third row).
    const std::string buttonFace = PixelAt(one, "open", kMiniViewButton);
    ASSERT_EQ(buttonFace.size(), 6u) << one.output;
    const HostRun three = Editor(probes + " --shot " + Shot("small-view-2.png") + " --click " + Spot(kFullViewButton)
                                 + " --wait-pixel " + Spot(kMiniViewButton) + "," + buttonFace + ",6,10,"
                                 + Shot("small-view-full-again.png") + " --wait-still 5 --click "
                                 + Spot(kMiniViewButton) + " --wait-pixel " + Spot(kThirdRowGround) + "," + kSubGround
                                 + ",4,10," + Shot("small-view-3-again.png") + " --save-state " + Quote(last));
    ASSERT_EQ(three.status, 0) << three.output;
    EXPECT_EQ(SizeAt(three, "open"), std::make_pair(kMiniW, MiniH(2))) << three.output;
    EXPECT_NE(PixelAt(three, "open", kThirdRowGround), kSubGround) << "variant 2 has two rows";
    ExpectWaitMet(three, "wait-pixel1");
    EXPECT_EQ(SizeAt(three, "still1"), std::make_pair(kFullW, kFullH));
    int differing = 0;
    for (const Point& p : grid)
        differing += Same(Colour(one, "open", p), Colour(three, "still1", p)) ? 0 : 1;
    EXPECT_EQ(differing, 0) << "the rebuilt full view differs from the first one at " << differing << " points";
    ExpectWaitMet(three, "wait-pixel2");
    EXPECT_EQ(SizeAt(three, "wait-pixel2"), std::make_pair(kMiniW, MiniH(3)));

    // The sound: the states the runs left render the samples a fresh instance renders.
    const std::string plain = (work.Path() / "plain.wav").string();
    const std::string afterFirst = (work.Path() / "first.wav").string();
    const std::string afterLast = (work.Path() / "last.wav").string();
    ASSERT_EQ(Render(plain, "").status, 0);
    ASSERT_EQ(Render(afterFirst, "--load-state " + Quote(first)).status, 0);
    ASSERT_EQ(Render(afterLast, "--load-state " + Quote(last)).status, 0);
    const std::string reference = Bytes(plain);
    ASSERT_GT(reference.size(), 1000u);
    EXPECT_TRUE(Bytes(afterFirst) == reference) << "the state after the write renders other samples";
    EXPECT_TRUE(Bytes(afterLast) == reference) << "the state after the rebuilds renders other samples";
}

} // namespace
