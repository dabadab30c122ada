// The sound design tips as a user meets them: the built bundle in the test host, real X pointer
// events (XTEST), pixels read back. TIPS opens the tips menu; "(Advanced) Edit Tips" shows the edit
// button of the container under the pointer; its click gives Cross Mod a tip; resting the pointer on
// TIPS previews the tips (the overlay darkens all but the tipped control); the state saved then
// and given to a second host shows the tip again, and Remove All (after its question) clears it.

#include "HostRunner.h"
#include "HostTestHelpers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace {

using namespace ZephTest::Host;

using ZephTest::HostChecks::kScreen;

// Window pixels at 100 %: TIPS in the header and the menu's entries under it; the Cross Mod
// container (a point of its ground beside the knob, its edit button at its top right), the Noise
// Level container below it, and the shape group's ground between them; the Remove Tips question's Ok.
const Point kTips = Header::kTips;
const Point kEditEntry{930, 97};
const Point kRemoveAllEntry{905, 125};
const Point kCrossMod{712, 190};
const Point kCrossModFace{723, 187};
// The edit button's plus, drawn in the icon font: a few points about its centre.
const Point kEditButton{776, 163};
const Point kEditPlus[] = {{776, 163}, {775, 163}, {777, 163}, {776, 162}, {776, 164}, {772, 163}, {776, 159}};
// Cross Mod's ring on the side of the tip's band (three pixels outside it) and the mirrored point on
// the other side, where no band is: while the tips are previewed the band glows into the ring.
const Point kCrossModRingByTip{682, 185};
const Point kCrossModRingMirror{739, 185};
const Point kNoiseFace{723, 371};
const Point kShapeGround{560, 290};
const Point kAway{400, 600};
const Point kPopupOk{788, 465};

// The overlay's black at alpha 0xB4 leaves less than a third of every channel.
bool DarkenedBelow40Percent(const Rgb& before, const Rgb& after)
{
    return before.ok() && after.ok() && before.Sum() > 30 && after.Sum() * 10 < before.Sum() * 4;
}

// The colours the steps wait for: a knob's face (Noise Level's, Cross Mod's) plain and under the
// preview's overlay; the question's Ok.
const char* const kFacePlain = "262B32";
const char* const kFaceDarkened = "0B0C0E";
const char* const kOkFace = "515760";

// A step that waits (at most 10 s) until the window pixel at `p` shows `colour`, keeping that
// window in the artifact `shot`: a preview drawn late (an OpenGL frame on a busy display, a
// question opened after the menu's loop returned) is waited for, not a time.
std::string WaitFor(const Point& p, const char* colour, const std::string& shot)
{
    return " --wait-pixel " + std::to_string(p.first) + "," + std::to_string(p.second) + "," + colour + ",4,10,"
           + Shot(shot);
}

// Every wait-pixel step of the run found its colour.
void ExpectEveryWaitMet(const HostRun& run, std::size_t count)
{
    const std::vector<Record> waits = run.All("wait-pixel");
    ASSERT_EQ(waits.size(), count) << run.output;
    for (const Record& wait : waits) {
        ASSERT_GE(wait.size(), 5u) << run.output;
        EXPECT_EQ(wait[3], "1") << wait[1] << " did not show its colour within 10 s: " << wait[4] << "\n" << run.output;
    }
}

// How much warmer (red over blue) a pixel is than another.
long Warmth(const Rgb& c) { return c.r - c.b; }

// How many points of the plus changed between two stages.
int PlusPointsChanged(const HostRun& run, const std::string& before, const std::string& after);

using ZephTest::HostChecks::Probes;

int PlusPointsChanged(const HostRun& run, const std::string& before, const std::string& after)
{
    int changed = 0;
    for (const Point& p : kEditPlus)
        changed += Same(Colour(run, before, p), Colour(run, after, p)) ? 0 : 1;
    return changed;
}

class HostedTips : public ::testing::Test
{
protected:
    ZephTest::ScratchFolder work;

    HostRun Editor(const std::string& options, bool openGL)
    {
        const std::string data = (work.Path() / "data").string();
        ZephTest::ScopedEnv own("ZEPH_PROGRAMDATA", data.c_str());
        return RunHost(work.Path(), "editor " + Quote(ZEPH_VST3_BUNDLE) + " " + options, kScreen,
                       XServer::kPrivate, openGL ? "env ZEPH_UNAVAILABLE_LIBRARIES= " : "", false);
    }
};

TEST_F(HostedTips, ATipMadeInEditModeIsPreviewedUndarkenedKeptWithTheStateAndRemovedByRemoveAll)
{
    std::string probes = Probes({kCrossModFace, kNoiseFace, kShapeGround, kCrossModRingByTip, kCrossModRingMirror});
    for (const Point& p : kEditPlus)
        probes += Probe(p);
    const std::string state = Quote((work.Path() / "tips.state").string());
    // shot1 plain; the menu; shot2 over Cross Mod in edit mode; shot3 its tip made; wait-pixel1
    // the preview; wait-pixel2 the pointer gone from TIPS.
    const HostRun first = Editor(probes + " --shot " + Shot("tips-plain.png") + " --click " + Spot(kTips)
                                     + " --wait-window 10 --screen-shot " + Shot("tips-menu.png") + " --click "
                                     + Spot(kEditEntry) + " --move " + Spot(kCrossMod) + " --shot "
                                     + Shot("tips-edit-hover.png") + " --click " + Spot(kEditButton) + " --move "
                                     + Spot(kAway) + " --shot " + Shot("tips-made.png") + " --move "
                                     + Spot(kTips) + WaitFor(kNoiseFace, kFaceDarkened, "tips-preview.png") + " --move "
                                     + Spot(kAway) + WaitFor(kNoiseFace, kFacePlain, "tips-after.png") + " --save-state "
                                     + state,
                                 true);
    ASSERT_EQ(first.status, 0) << first.output;
    const std::vector<Record> drawing = first.All("drawing");
    if (drawing.empty() || drawing[0].size() < 2 || drawing[0][1] != "1")
        std::cout << "note: no OpenGL on this display; the tips were checked in software\n";
    // Edit mode: the container under the pointer shows its edit button; the tip keeps it shown.
    EXPECT_GE(PlusPointsChanged(first, "shot1", "shot2"), 2)
        << "the edit button over Cross Mod: " << PixelAt(first, "shot2", kEditButton);
    EXPECT_GE(PlusPointsChanged(first, "shot1", "shot3"), 2)
        << "a tip keeps its edit button: " << PixelAt(first, "shot3", kEditButton);
    EXPECT_EQ(PlusPointsChanged(first, "shot1", "wait-pixel2"), PlusPointsChanged(first, "shot1", "shot3"))
        << "the button stays while the tip exists";
    // The preview: the tipped knob as it was, the untipped one and the group's ground darkened.
    ExpectEveryWaitMet(first, 2);
    EXPECT_TRUE(Same(Colour(first, "shot1", kCrossModFace), Colour(first, "wait-pixel1", kCrossModFace)))
        << PixelAt(first, "shot1", kCrossModFace) << " -> " << PixelAt(first, "wait-pixel1", kCrossModFace);
    EXPECT_TRUE(DarkenedBelow40Percent(Colour(first, "shot1", kNoiseFace), Colour(first, "wait-pixel1", kNoiseFace)))
        << PixelAt(first, "shot1", kNoiseFace) << " -> " << PixelAt(first, "wait-pixel1", kNoiseFace);
    EXPECT_TRUE(
        DarkenedBelow40Percent(Colour(first, "shot1", kShapeGround), Colour(first, "wait-pixel1", kShapeGround)))
        << PixelAt(first, "shot1", kShapeGround) << " -> " << PixelAt(first, "wait-pixel1", kShapeGround);
    EXPECT_TRUE(Same(Colour(first, "shot1", kNoiseFace), Colour(first, "wait-pixel2", kNoiseFace)))
        << "the overlay goes with the pointer: " << PixelAt(first, "wait-pixel2", kNoiseFace);
    // The previewed tip glows: half its colour's alpha in a soft line inside the ring, which warms the
    // ring beside the band and leaves the side without a band as it was; no glow without the preview.
    for (const char* stage : {"shot1", "wait-pixel2"})
        EXPECT_LE(std::abs(Warmth(Colour(first, stage, kCrossModRingByTip))
                           - Warmth(Colour(first, stage, kCrossModRingMirror))),
                  4)
            << stage << ": " << PixelAt(first, stage, kCrossModRingByTip) << " vs " << PixelAt(first, stage, kCrossModRingMirror);
    EXPECT_GE(Warmth(Colour(first, "wait-pixel1", kCrossModRingByTip)),
              Warmth(Colour(first, "wait-pixel1", kCrossModRingMirror)) + 12)
        << "the previewed tip's glow: " << PixelAt(first, "wait-pixel1", kCrossModRingByTip) << " vs "
        << PixelAt(first, "wait-pixel1", kCrossModRingMirror);
    ASSERT_EQ(first.All("state-saved").size(), 1u) << first.output;

    // A second host given that state: the preview shows the tip again; Remove All, after its
    // question, takes it away. shot1 the reloaded tip; wait-pixel1 its preview; wait-pixel2 the question; wait-pixel3 the
    // preview after Remove All.
    const HostRun second = Editor(probes + " --load-state " + state + " --shot " + Shot("tips-reloaded.png")
                                      + " --move " + Spot(kTips) + WaitFor(kNoiseFace, kFaceDarkened, "tips-reloaded-preview.png")
                                      + " --click " + Spot(kTips) + " --wait-window 10 --click " + Spot(kRemoveAllEntry)
                                      + WaitFor(kPopupOk, kOkFace, "tips-remove-question.png") + " --click "
                                      + Spot(kPopupOk) + " --move " + Spot(kAway) + " --move "
                                      + Spot(kTips) + WaitFor(kCrossModFace, kFaceDarkened, "tips-removed-preview.png"),
                                  false);
    ASSERT_EQ(second.status, 0) << second.output;
    ExpectEveryWaitMet(second, 3);
    EXPECT_TRUE(Same(Colour(second, "shot1", kCrossModFace), Colour(second, "wait-pixel1", kCrossModFace)))
        << "the reloaded tip is left clear: " << PixelAt(second, "shot1", kCrossModFace) << " -> "
        << PixelAt(second, "wait-pixel1", kCrossModFace);
    EXPECT_TRUE(DarkenedBelow40Percent(Colour(second, "shot1", kNoiseFace), Colour(second, "wait-pixel1", kNoiseFace)))
        << PixelAt(second, "shot1", kNoiseFace) << " -> " << PixelAt(second, "wait-pixel1", kNoiseFace);
    EXPECT_TRUE(
        DarkenedBelow40Percent(Colour(second, "shot1", kCrossModFace), Colour(second, "wait-pixel3", kCrossModFace)))
        << "after Remove All the knob is darkened with the rest: " << PixelAt(second, "wait-pixel3", kCrossModFace);
}

} // namespace
