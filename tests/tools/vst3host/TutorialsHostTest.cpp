// The tutorials as a user meets them: the built bundle in the test host, driven by real X pointer
// events (XTEST), pixels read back; the first run's editor draws through OpenGL, the second in
// software. The first editor open in a fresh per-user folder offers the
// welcome tour; Yes opens the TUTORIALS list; its first tutorial darkens the editor but for the
// oscillators it points at, with the tutorial box beside; NEXT frames the next panel; CLOSE takes
// the overlay away. The next open makes no offer (the preference was saved), and the main menu's
// "Tutorials" opens the list again, whose routing help frames the output meters; the EFFECTS
// tour's click step moves on when EFFECT 2 is clicked.

#include "HostRunner.h"
#include "HostTestHelpers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <string>
#include <utility>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace {

using namespace ZephTest::Host;

using ZephTest::HostChecks::kScreen;

// Window pixels at 100 %: the welcome popup's Yes and a point of its ground; a point of the
// TUTORIALS panel's ground and its first and last tutorial buttons; the tutorial box's ground,
// NEXT and CLOSE; the main menu's button and its "Tutorials" entry.
const Point kYes{798, 491};
const Point kPopupGround{478, 400};
const Point kListGround{996, 476};
const Point kFirstTutorial{1060, 135};
const Point kRoutingHelp{1060, 295};
const Point kBoxGround{140, 832};
const Point kBoxNext{1256, 816};
const Point kBoxClose{1172, 816};
const Point kMenu = Header::kMenu;
const Point kTutorialsEntry{1030, 162};
// Points of the pages' grounds: in the first oscillator group, in the shape group, in the voices
// panel (never framed by the tour's first steps), and on the left output meter.
const Point kOsc1{30, 268};
const Point kShape{470, 450};
const Point kVoices{700, 770};
const Point kMeter{155, 30};
// The EFFECTS tour: the third tutorial of the list; on its page the first and second slot tabs and
// a point between the Type and BYPASS controls of the shown slot.
const Point kEffectsTutorial{1060, 208};
const Point kSlot1Tab{106, 158};
const Point kSlot2Tab{160, 153};
const Point kTypeRow{196, 204};

// A `--wait-pixel` until the point shows the voices panel's ground under the tutorial's overlay
// (within 6 on a channel, at most 10 s).
std::string Darkened(Point point)
{
    return std::to_string(point.first) + "," + std::to_string(point.second) + ",0D0F11,6,10";
}

// The overlay's black at alpha 125 leaves about half of every channel.
bool DarkenedBelow70Percent(const Rgb& before, const Rgb& after)
{
    return before.ok() && after.ok() && before.Sum() > 30 && after.Sum() * 10 < before.Sum() * 7;
}

using ZephTest::HostChecks::Probes;

class HostedTutorials : public ::testing::Test
{
protected:
    ZephTest::ScratchFolder work;

    // `openGL`: the editor draws through OpenGL (Mesa's, on the private server) instead of in software.
    HostRun Editor(const std::string& options, bool welcome, bool openGL)
    {
        const std::string data = (work.Path() / "data").string();
        ZephTest::ScopedEnv own("ZEPH_PROGRAMDATA", data.c_str());
        return RunHost(work.Path(), "editor " + Quote(ZEPH_VST3_BUNDLE) + " --change-timeout 1 " + options, kScreen,
                       XServer::kPrivate, openGL ? "env ZEPH_UNAVAILABLE_LIBRARIES= " : "", welcome);
    }
};

TEST_F(HostedTutorials, TheWelcomeOfferLeadsToTheTourWhoseStepsFrameTheirPanelsAndTheMenuOpensTheListAgain)
{
    const std::string probes =
        Probes({kPopupGround, kListGround, kBoxGround, kOsc1, kShape, kVoices, kMeter, kSlot1Tab, kTypeRow});
    // shot1 the offer; shot2 the list; shot3 the first step; shot4 the second; shot5 closed. (The
    // pauses are holds: the offer shows on a timer after the open, a tutorial's first step and a
    // step a page switch starts run their own timed actions, which draw nothing until they end.)
    const HostRun first = Editor(probes + " --wait 1 --shot " + Shot("tutorial-welcome.png") + " --click " + Spot(kYes)
                                     + " --shot " + Shot("tutorial-list.png") + " --click " + Spot(kFirstTutorial)
                                     + " --wait 1.5 --shot " + Shot("tutorial-step1.png") + " --click " + Spot(kBoxNext)
                                     + " --shot " + Shot("tutorial-step2.png") + " --click " + Spot(kBoxClose)
                                     + " --shot " + Shot("tutorial-closed.png"),
                                 true, true);
    ASSERT_EQ(first.status, 0) << first.output;
    // The first run's editor draws through OpenGL where the display offers it (the overlay then
    // darkens what the GL pass drew); without, the same checks hold in software.
    const std::vector<Record> drawing = first.All("drawing");
    ASSERT_EQ(drawing.size(), 1u) << first.output;
    if (drawing[0].size() < 2 || drawing[0][1] != "1")
        std::cout << "note: no OpenGL on this display; the overlay was checked in software\n";
    EXPECT_EQ(PixelAt(first, "shot1", kPopupGround), "1A1E23") << "the welcome popup's ground";
    EXPECT_TRUE(DarkenedBelow70Percent(Colour(first, "shot2", kVoices), Colour(first, "shot1", kVoices)))
        << "the popup darkens the editor behind it: " << PixelAt(first, "shot1", kVoices);
    EXPECT_NE(PixelAt(first, "shot2", kPopupGround), PixelAt(first, "shot1", kPopupGround)) << "Yes closed it";
    EXPECT_NE(PixelAt(first, "shot1", kListGround), PixelAt(first, "shot2", kListGround)) << "and opened the list";
    // The first step: the oscillators clear, the rest darkened, the box shown.
    EXPECT_TRUE(Same(Colour(first, "shot2", kOsc1), Colour(first, "shot3", kOsc1)))
        << PixelAt(first, "shot2", kOsc1) << " -> " << PixelAt(first, "shot3", kOsc1);
    EXPECT_TRUE(DarkenedBelow70Percent(Colour(first, "shot2", kVoices), Colour(first, "shot3", kVoices)))
        << PixelAt(first, "shot2", kVoices) << " -> " << PixelAt(first, "shot3", kVoices);
    EXPECT_TRUE(DarkenedBelow70Percent(Colour(first, "shot2", kShape), Colour(first, "shot3", kShape)))
        << PixelAt(first, "shot2", kShape) << " -> " << PixelAt(first, "shot3", kShape);
    EXPECT_EQ(PixelAt(first, "shot3", kBoxGround), "1A1E23") << "the tutorial box";
    // NEXT: the shape group is the one framed now.
    EXPECT_TRUE(Same(Colour(first, "shot2", kShape), Colour(first, "shot4", kShape)))
        << PixelAt(first, "shot2", kShape) << " -> " << PixelAt(first, "shot4", kShape);
    EXPECT_TRUE(DarkenedBelow70Percent(Colour(first, "shot2", kOsc1), Colour(first, "shot4", kOsc1)))
        << PixelAt(first, "shot2", kOsc1) << " -> " << PixelAt(first, "shot4", kOsc1);
    // CLOSE: nothing darkened, no box.
    EXPECT_TRUE(Same(Colour(first, "shot2", kVoices), Colour(first, "shot5", kVoices)))
        << PixelAt(first, "shot2", kVoices) << " -> " << PixelAt(first, "shot5", kVoices);
    EXPECT_NE(PixelAt(first, "shot5", kBoxGround), "1A1E23");

    // The second open makes no offer; the main menu's "Tutorials" opens the list, and the routing
    // help for this host frames the output meters: the host waits until its overlay darkens the
    // voices panel. (The other pauses are holds, as in the first open's: the offer's timer, and
    // the timed actions a tutorial's first step and a page switch start.)
    const HostRun second = Editor(probes + " --wait 1 --shot " + Shot("tutorial-no-welcome.png") + " --click " + Spot(kMenu)
                                      + " --wait-window 10 --screen-shot " + Shot("tutorial-menu.png") + " --click "
                                      + Spot(kTutorialsEntry) + " --shot " + Shot("tutorial-list-again.png")
                                      + " --click " + Spot(kRoutingHelp) + " --wait-pixel " + Darkened(kVoices) + " --shot "
                                      + Shot("tutorial-routing-help.png") + " --click " + Spot(kBoxClose) + " --click "
                                      + Spot(kMenu) + " --wait-window 10 --click " + Spot(kTutorialsEntry)
                                      + " --click " + Spot(kEffectsTutorial) + " --wait 1.5 --shot "
                                      + Shot("tutorial-effects1.png") + " --click " + Spot(kBoxNext) + " --shot "
                                      + Shot("tutorial-effects2.png") + " --click " + Spot(kSlot2Tab) + " --wait 1.2 --shot "
                                      + Shot("tutorial-effects3.png"),
                                  false, false);
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_TRUE(Same(Colour(second, "shot1", kVoices), Colour(first, "shot2", kVoices)))
        << "no second offer: " << PixelAt(second, "shot1", kVoices);
    EXPECT_EQ(PixelAt(second, "shot1", kPopupGround), PixelAt(first, "shot2", kPopupGround));
    EXPECT_EQ(PixelAt(second, "shot2", kListGround), PixelAt(first, "shot2", kListGround)) << "the list again";
    EXPECT_TRUE(Same(Colour(second, "shot2", kMeter), Colour(second, "shot3", kMeter)))
        << PixelAt(second, "shot2", kMeter) << " -> " << PixelAt(second, "shot3", kMeter);
    EXPECT_TRUE(DarkenedBelow70Percent(Colour(second, "shot2", kVoices), Colour(second, "shot3", kVoices)))
        << PixelAt(second, "shot2", kVoices) << " -> " << PixelAt(second, "shot3", kVoices);
    // The EFFECTS tour: its second step frames the slot tabs and waits for a click on EFFECT 2,
    // which moves it on to the slot's Type row.
    EXPECT_TRUE(DarkenedBelow70Percent(Colour(second, "shot5", kSlot1Tab), Colour(second, "shot4", kSlot1Tab)))
        << "the tabs darkened at the first step: " << PixelAt(second, "shot4", kSlot1Tab);
    EXPECT_TRUE(DarkenedBelow70Percent(Colour(second, "shot5", kSlot1Tab), Colour(second, "shot6", kSlot1Tab)))
        << "the click on EFFECT 2 moved on: " << PixelAt(second, "shot5", kSlot1Tab) << " -> "
        << PixelAt(second, "shot6", kSlot1Tab);
    EXPECT_TRUE(DarkenedBelow70Percent(Colour(second, "shot6", kTypeRow), Colour(second, "shot4", kTypeRow)))
        << "the Type row is framed now: " << PixelAt(second, "shot4", kTypeRow) << " / "
        << PixelAt(second, "shot6", kTypeRow);
}

} // namespace
