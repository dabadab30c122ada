// The level meters, the clip light, the peak readout, the voice lights and the live clock, built
// from GUI XML by the real builder: the level mapping, the ballistics step by step, the rows the
// zoned bar fills (read back as pixels), the image strip's frames, the clip light in each reset
// mode, the readout's texts, the lights' timing and the clock's trail, and the refusals of bad
// elements and levels.

#include "../DeclarativeUI/BuilderTestSupport.h"

#include "jucekestovalib/src/DeclarativeUI/RootViewState.h"
#include "jucekestovalib/src/widgets/instrument/MeterPictures.h"
#include "jucekestovalib/src/widgets/instrument/OpenGLKnob.h"
#include "jucekestovalib/src/widgets/instrument/VoiceLights.h"
#include "jucekestovalib/src/widgets/instrument/VuMeterCompanions.h"
#include "jucekestovalib/src/widgets/instrument/VuMeterViews.h"
#include "support/gui/GuiTestSupport.h"

#include <juce_opengl/juce_opengl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>

namespace {

using namespace BuilderTest;
using Kestova::JuceKestovaLib::ImageVuMeter;
using Kestova::JuceKestovaLib::IVuMeter;
using Kestova::JuceKestovaLib::LiveClock;
using Kestova::JuceKestovaLib::SoftVuMeter;
using Kestova::JuceKestovaLib::VoiceModulator;
using Kestova::JuceKestovaLib::VuMeterClip;
using Kestova::JuceKestovaLib::VuMeterPeakDisplay;

// The top bit makes this identifier negative once it is cast to std::int32_t, the signed type in
// which a view reports and receives parameter ids. Cast before comparing with a value such as
// GetResetModeId().
constexpr std::uint32_t kReset = 0x80000003u;
// These colours repeat the attributes of the XML in the tests: kTrack and kBase are the zoned
// bar's bg-color and fg-color, kLow, kMid and kHigh its zones from -18, -6 and -1.2 dB, and kClip
// its clipping colour as well as the clip lights' active colour. Change a colour in both places,
// or the pixel probes fail.
const juce::Colour kTrack(0xFF101010u);
const juce::Colour kBase(0xFF20A0A0u);
const juce::Colour kLow(0xFF40C040u);
const juce::Colour kMid(0xFFE0C040u);
const juce::Colour kHigh(0xFFE08020u);
const juce::Colour kClip(0xFFE02020u);

// Turns decibels into the linear amplitude the level parameters carry: -20 dB gives 0.1, 0 dB
// gives 1.0 and 6 dB about 1.995.
float Db(double db)
{
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

// Holds a small parameter table and a real builder. A test builds its widgets with Build, picks
// one up with Find, and then drives it through its controllers with Set or behind their back with
// SetRaw.
class Meters : public ::testing::Test
{
protected:
    // Runs before the XML is built, because the elements refer to these parameters by name
    // (param="Level") while the tests drive them by number.
    void SetUp() override
    {
        parameters.Add(1, {"Level", {}, 0.0f, 0.0f});
        parameters.Add(2, {"Level R", {}, 0.0f, 0.0f});
        // An internal parameter (its identifier has the top bit set), as the product's is.
        parameters.Add(kReset, {"Reset", {"200 ms", "Hold", "1.5 s", "3 s"}, 2.0f / 3.0f, 2.0f / 3.0f});
        // Voice1 to Voice8 get the identifiers 10 to 17, so the light with zero-based index n
        // belongs to identifier 10 + n. Setting 11 therefore concerns Voice2, child 1 and the
        // component L2.
        for (int k = 0; k < 8; ++k)
            parameters.Add(static_cast<std::uint32_t>(10 + k), {"Voice" + std::to_string(k + 1), {"0", "1"}, 0.0f, 0.0f});
        // One continuous value from 0 to 1, used both by the voice lights that share a single
        // parameter and by the live clock.
        parameters.Add(20, {"Phase", {}, 0.0f, 0.0f});
    }
    // Wraps the elements in a 400 x 200 page, writes it to a file and has the builder read it. A
    // false return leaves the reason in builder.GetLastError(), which is why the callers stream
    // that text into their assertion.
    bool Build(const std::string& body)
    {
        const std::string path = files.Write("meters.xml", R"(<rootnode><components x="0" y="0" w="400" h="200">)" +
                                                               body + "</components></rootnode>");
        return builder.BuildUI(path, "", false);
    }
    // Gives null both when the lookup finds nothing and when the component is of another type, so
    // callers assert on the pointer before they use it.
    template <typename T>
    T* Find(const std::string& name)
    {
        return dynamic_cast<T*>(builder.FindComponent(name));
    }
    // Goes through the view's own controllers, the path a change of value takes in the interface.
    // The loop does not stop at the first match, so a view bound twice to one parameter gets the
    // value on both entries; an identifier the view is not bound to changes nothing and reports
    // nothing.
    void Set(Kestova::JuceKestovaLib::DeclarativeUI::IViewControlled& view, std::uint32_t id, float value)
    {
        for (auto& entry : view.GetEntries())
            if (entry.mParamId == id)
                entry.mController->SetValue(value, true);
    }
    // A value the parameter layer would refuse, handed to the view as the engine's side could.
    void SetRaw(Kestova::JuceKestovaLib::DeclarativeUI::IViewControlled& view, std::uint32_t id, float value)
    {
        // Writes straight into the table and then tells the view to read it, so NaN or an
        // out-of-range number arrives unfiltered. The identifier must be one added in SetUp, since
        // the result of Find is dereferenced at once.
        parameters.Find(id)->mValue = value;
        view.UpdateViewFromModel(static_cast<std::int32_t>(id));
    }

    // The builder holds on to the table and to the root, so both are declared before it; members
    // are destroyed in reverse order and the builder goes first.
    ParameterTable parameters;
    GuiFiles files;
    SmartComponent root{"View Component"};
    TestBuilder builder{parameters, &root};
};

// Thresholds are in decibels and are mapped to positions along the bar with the same line as the
// level. The 400 ms release and hold both come out as ten steps, which is one step per 40 ms, and
// the height of 100 makes a position of 0.55 fall on row 45.
constexpr const char* kZoned = R"(<softvumeter title="M" param="Level" x="0" y="0" w="10" h="100" bg-color="FF101010"
    fg-color="FF20A0A0" release-time="400" peak-hold-time="400" peak-cursor-size="2">
      <optionnalcolor color="FF40C040" threshold="-18"/>
      <optionnalcolor color="FFE0C040" threshold="-6"/>
      <optionnalcolor color="FFE08020" threshold="-1.2"/>
      <optionnalclippingcolor color="FFE02020" threshold="0"/>
    </softvumeter>)";

// The rows sit at the knees of a line made of straight pieces. From -20 dB upwards the slope is
// 0.025 per dB, so -12 dB gives 0.5 + 8 x 0.025 = 0.7, and the same slope goes on above full scale
// to 1.15 at 6 dB. At -70 dB and below the position is 0.
TEST(MeterMapping, PpmFollowsItsLineInDecibels)
{
    struct Row
    {
        double db;
        float position;
    };
    for (const Row& row : {Row{-80, 0.0f}, Row{-70, 0.0f}, Row{-60, 0.05f}, Row{-50, 0.075f}, Row{-40, 0.15f},
                           Row{-30, 0.3f}, Row{-20, 0.5f}, Row{-12, 0.7f}, Row{0, 1.0f}, Row{6, 1.15f}})
        EXPECT_NEAR(IVuMeter::PpmPosition(Db(row.db)), row.position, 2e-4) << row.db << " dB";
    // Zero, NaN and negative amplitudes have no usable logarithm. They must read as exactly 0,
    // because a NaN position would spread through the ballistics and into the drawn rows.
    EXPECT_EQ(IVuMeter::PpmPosition(0.0f), 0.0f);
    EXPECT_EQ(IVuMeter::PpmPosition(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(IVuMeter::PpmPosition(-0.5f), 0.0f);
}

// Checks the ballistics one step at a time: the update itself counts as the first step, and calls
// to Step stand in for the timer's ticks.
TEST_F(Meters, TheLevelRisesAtOnceFallsByOneReleaseStepAndThePeakHoldsThenFalls)
{
    ASSERT_TRUE(Build(kZoned)) << builder.GetLastError();
    auto* meter = Find<SoftVuMeter>("M");
    ASSERT_NE(meter, nullptr);
    ASSERT_EQ(meter->GetReleaseSteps(), 10);
    ASSERT_EQ(meter->GetHoldSteps(), 10);
    ASSERT_TRUE(meter->IsPeakEnabled());
    // The steps are taken by hand from here on, so the timer is stopped now and again after the
    // update that starts the fall.
    meter->stopTimer();
    Set(*meter, 1, 1.0f);
    EXPECT_FLOAT_EQ(meter->GetDisplayed(), 1.0f) << "instant rise";
    EXPECT_FLOAT_EQ(meter->GetPeak(), 1.0f);
    Set(*meter, 1, 0.1f); // -20 dB: position 0.5
    meter->stopTimer();
    // The step of the update itself and then the timer's: 1/R = 0.1 each, never below 0.5.
    const float levels[] = {0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.5f, 0.5f};
    // Entry 0 is the peak right after the update, entries 1 to 6 come from the loop over the
    // levels and 7 to 18 from the twelve further steps. The indices checked below count from that
    // update.
    std::vector<float> peaks;
    EXPECT_NEAR(meter->GetDisplayed(), levels[0], 1e-5);
    peaks.push_back(meter->GetPeak());
    for (std::size_t i = 1; i < std::size(levels); ++i) {
        meter->Step();
        EXPECT_NEAR(meter->GetDisplayed(), levels[i], 1e-5) << "step " << i;
        peaks.push_back(meter->GetPeak());
    }
    for (int i = 0; i < 12; ++i) {
        meter->Step();
        peaks.push_back(meter->GetPeak());
    }
    // Ten held steps at 1 (the counter runs from 10 down to 0), then a fall of 0.1 a step.
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ(peaks[i], 1.0f) << "held at step " << i;
    // The peak leaves 1.0 at index 10 and loses 0.1 a step, reaching 0.5 at index 14. Indices 15
    // and 16 show that it then stays on the target.
    EXPECT_NEAR(peaks[10], 0.9f, 1e-5);
    EXPECT_NEAR(peaks[11], 0.8f, 1e-5);
    EXPECT_NEAR(peaks[15], 0.5f, 1e-5) << "never below the target";
    EXPECT_NEAR(peaks[16], 0.5f, 1e-5);
    // A new peak at or above the held one restarts the hold.
    Set(*meter, 1, 1.0f);
    EXPECT_EQ(meter->GetHoldCounter(), 10);
    // At rest the meter wants no timer.
    Set(*meter, 1, 0.0f);
    // Forty steps are more than the ten of the hold and the ten that a full fall takes at 0.1 a
    // step, so both the level and the peak have come down to 0.
    for (int i = 0; i < 40; ++i)
        meter->Step();
    EXPECT_TRUE(meter->IsAtRest());
}

// Checks the bar twice over: as computed row ranges for rising levels, then as pixels of a
// snapshot for a settled level and for full scale.
TEST_F(Meters, TheZonedBarFillsItsZonesUpToTheLevelAndTurnsToTheClipColour)
{
    ASSERT_TRUE(Build(kZoned)) << builder.GetLastError();
    auto* meter = Find<SoftVuMeter>("M");
    ASSERT_NE(meter, nullptr);
    // The clipping colour is not counted as a zone; its threshold is read separately through
    // GetClipPosition.
    ASSERT_EQ(meter->GetZones().size(), 3u);
    // -18 dB lies 2 dB above the knee at -20 dB, so its position is 0.5 + 2 x 0.025 = 0.55. In the
    // same way -6 dB gives 0.85 and -1.2 dB gives 0.97.
    EXPECT_NEAR(meter->GetZones()[0].mPosition, 0.55f, 1e-4);
    EXPECT_NEAR(meter->GetZones()[1].mPosition, 0.85f, 1e-4);
    EXPECT_NEAR(meter->GetZones()[2].mPosition, 0.97f, 1e-4);
    EXPECT_NEAR(meter->GetClipPosition(), 1.0f, 1e-6);
    // The segments are listed from the base at the bottom of the bar upwards, while y counts
    // downwards from the top, so later segments have smaller rows.
    struct Row
    {
        double db;
        std::vector<std::pair<int, int>> rows; // [start, end) of each segment, top row first in y
        std::vector<juce::Colour> colours;
    };
    // Height 100, separation 1: a zone starts half a pixel above its line and ends half a pixel
    // below the next one.
    const Row table[] = {
        {-30, {{70, 100}}, {kBase}},
        {-12, {{45, 100}, {30, 44}}, {kBase, kLow}},
        {-3.5, {{45, 100}, {15, 44}, {9, 14}}, {kBase, kLow, kMid}},
        {-0.5, {{45, 100}, {15, 44}, {3, 14}, {1, 2}}, {kBase, kLow, kMid, kHigh}},
    };
    // The levels must stay in rising order: a rise shows at once, whereas a lower level would come
    // down by just one release step and give other rows. As an example, -12 dB is position 0.7, so
    // the fill ends at row 30; the zone line at 0.55 is row 45, which leaves the base 45 to 100,
    // the low zone 30 to 44 and row 44 as the gap.
    for (const Row& row : table) {
        Set(*meter, 1, Db(row.db));
        const auto segments = meter->Segments();
        // The sizes are asserted first because the loop below indexes the expected rows and
        // colours by segment.
        ASSERT_EQ(segments.size(), row.rows.size()) << row.db << " dB";
        for (std::size_t i = 0; i < segments.size(); ++i) {
            EXPECT_EQ(segments[i].mStart, row.rows[i].first) << row.db << " dB, segment " << i;
            EXPECT_EQ(segments[i].mEnd, row.rows[i].second) << row.db << " dB, segment " << i;
            EXPECT_EQ(segments[i].mColour, row.colours[i]) << row.db << " dB, segment " << i;
        }
    }
    // Back to -12 dB after the -0.5 dB peak: the level falls and the cursor stays in the top zone.
    Set(*meter, 1, Db(-12));
    // The level goes from 0.9875 to 0.7 in steps of at most 0.1, so it is there after three;
    // twenty leave the bar settled with its upper edge at row 30.
    for (int i = 0; i < 20; ++i)
        meter->Step();
    // Row 35 lies inside the low zone (30 to 44), row 44 is the one-pixel separation and row 20 is
    // above the level, so the last two must show the bare track.
    EXPECT_TRUE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(*meter),
                                         {{"base", 5, 80, kBase}, {"low zone", 5, 35, kLow},
                                          {"gap between zones", 5, 44, kTrack}, {"track above", 5, 20, kTrack}},
                                         "zoned"));
    // Full scale: every segment and the cursor's base in the clip colour.
    Set(*meter, 1, 1.0f);
    meter->Step();
    ASSERT_TRUE(meter->IsClipping());
    for (const auto& segment : meter->Segments())
        EXPECT_EQ(segment.mColour, kClip);
    // Row 80 was in the base colour a moment ago. Clipping recolours the whole bar, not just the
    // part above the last threshold.
    EXPECT_TRUE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(*meter),
                                         {{"clip low", 5, 80, kClip}, {"clip top", 5, 5, kClip}}, "clipping"));
}

// With image-nb="10" and fg-image="vu.png" the meter reads the numbered files vu1.png to vu10.png,
// so these have to exist before the build.
TEST_F(Meters, AnImageStripMeterChoosesItsFrameAndNamesItsPeakImageAfterTheLastFrame)
{
    for (int frame = 1; frame <= 10; ++frame) {
        juce::Image image(juce::Image::ARGB, 8, 40, true);
        image.clear(image.getBounds(), juce::Colour::greyLevel(static_cast<float>(frame) / 10.0f));
        ASSERT_TRUE(ZephGuiTest::WritePng(image, files.Path() / ("vu" + std::to_string(frame) + ".png")));
    }
    ASSERT_TRUE(Build(R"(<imagevumeter title="I" param="Level" x="0" y="0" w="8" h="40" image-nb="10" fg-image="vu.png"
        vu-mapping="param" release-time="0" peak-hold-time="400"/>)"))
        << builder.GetLastError();
    auto* meter = Find<ImageVuMeter>("I");
    ASSERT_NE(meter, nullptr);
    // The element names no peak-image, so the meter falls back on the file of its last frame.
    EXPECT_NE(meter->GetImageFileName("peak-image").find("vu10.png"), std::string::npos)
        << meter->GetImageFileName("peak-image");
    // Nothing has been set yet, so there is no peak to draw.
    EXPECT_TRUE(meter->GetPeakPieces().empty());
    struct Row
    {
        float value;
        std::int32_t levelFrame;
    };
    // The parameter value is used as the position as it stands (vu-mapping="param"). The frame is
    // the whole part of 10 x value plus one, held at 10: 0.55 gives 5 + 1 = 6, while 0.99 and 1.0
    // both give 10.
    for (const Row& row : {Row{0.0f, 1}, Row{0.05f, 1}, Row{0.1f, 2}, Row{0.55f, 6}, Row{0.99f, 10}, Row{1.0f, 10}}) {
        Set(*meter, 1, row.value);
        EXPECT_EQ(meter->GetLevelFrame(), row.levelFrame) << row.value;
    }
    EXPECT_EQ(meter->GetPeakFrame(), 8) << "frame index 9, stored less one";
    // 0.51 and 0.59 both fall in the tenth that starts at 0.5, so the picture would not change.
    // The next line crosses from that tenth into the one at 0.6 and must ask for a repaint.
    EXPECT_FALSE(meter->NeedsRepaint(0.51f, 0.59f, false)) << "the same frame";
    EXPECT_TRUE(meter->NeedsRepaint(0.59f, 0.61f, false));
}

// The compressor's strip as the bundle's picture tool writes it, on the product's bar: frame 1
// (the rest) dark, each level lit over its frame's share of the bar from the left, full scale lit
// to the end.
TEST_F(Meters, TheGainReductionStripLightsItsFramesShareOfTheBar)
{
    namespace Pictures = Kestova::JuceKestovaLib::MeterPictures;
    juce::String error;
    // The pictures have to be in the folder before the build, which looks for reduction.png there.
    ASSERT_TRUE(Pictures::WriteAll(juce::File(files.Path().string()), 1.0f, error)) << error;
    // (A screen as wide as the product's page.)
    const std::string path = files.Write("reduction.xml", R"(<rootnode><components x="0" y="0" w="1100" h="20">
        <imagevumeter title="R" param="Level" x="0" y="0" w="1036" h="6" horizontal="1" vu-mapping="param"
        release-time="0" peak-hold-time="0" image-nb="64" fg-image="reduction.png"/></components></rootnode>)");
    // Calls the builder directly, because the page that Build writes is 400 wide and this bar
    // needs 1036.
    ASSERT_TRUE(builder.BuildUI(path, "", false)) << builder.GetLastError();
    auto* meter = Find<ImageVuMeter>("R");
    ASSERT_NE(meter, nullptr);
    const juce::Colour track(0xFF2E343Cu), amber(0xFFFF9F43u);
    for (const float value : {0.0f, 0.01f, 0.25f, 0.5f, 0.999f, 1.0f}) {
        Set(*meter, 1, value);
        // Repeats the meter's choice of frame: 0.01 gives 0.64, truncated to 0, so frame 1; 0.5
        // gives 32, so frame 33; 0.999 gives 63, so frame 64. The clamp keeps 1.0, which would
        // give 64, in that last frame as well.
        const int frame = std::clamp(static_cast<int>(64.0f * value), 0, 63) + 1;
        // Frame 1 lights nothing and frame 64 the full 1036 pixels, so there are 63 equal shares
        // between them. Frame 33 lights 32 x 1036 / 63 = 526 pixels, rounded down.
        const int lit = (frame - 1) * 1036 / 63;
        ASSERT_EQ(meter->GetLevelFrame(), frame) << value;
        const juce::Image image = ZephGuiTest::Snapshot(*meter);
        const std::string stage = "reduction-" + std::to_string(value);
        // With nothing lit the last lit pixel would be at x = -1, outside the picture, so there is
        // nothing to probe.
        if (lit > 0) {
            EXPECT_TRUE(ZephGuiTest::ProbePixels(image, {{"lit end", lit - 1, 3, amber}}, stage)) << value;
        }
        // At full scale the first dark pixel would be at x = 1036, one past the right edge.
        if (lit < 1036) {
            EXPECT_TRUE(ZephGuiTest::ProbePixels(image, {{"dark start", lit, 3, track}}, stage)) << value;
        }
        // The last column tells the final frame from the others: at 0.5 it must still be dark, at
        // 0.999 it is already lit.
        EXPECT_TRUE(ZephGuiTest::ProbePixels(image, {{"far end", 1035, 3, frame == 64 ? amber : track}}, stage)) << value;
    }
}

// The light latches at full scale. What clears it depends on the chosen item of the Reset
// parameter: a timer after the item's time, or a click when the item is Hold.
TEST_F(Meters, TheClipLightLightsAtFullScaleAndClearsByItsResetMode)
{
    ASSERT_TRUE(Build(R"(<vumeterclip title="C" param="Level" x="0" y="0" w="10" h="10" bg-color="FF202020"
        bg-active-color="FFE02020"><multiple_params param="Level" title="Peak"/>
        <multiple_params param="Reset" title="Reset Mode"/></vumeterclip>)"))
        << builder.GetLastError();
    auto* clip = Find<VuMeterClip>("C");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetPeakId(), 1);
    EXPECT_EQ(clip->GetResetModeId(), static_cast<std::int32_t>(kReset));
    EXPECT_TRUE(clip->IsAutomaticReset()) << "the mode in force at build time (1.5 s) applies";
    EXPECT_EQ(clip->GetResetTime(), 1500);
    // The light comes on from 0.999 and not just at 1.0, so these two values stand on either side
    // of its threshold.
    Set(*clip, 1, 0.9989f);
    EXPECT_FALSE(clip->IsClipped());
    Set(*clip, 1, 0.999f);
    EXPECT_TRUE(clip->IsClipped());
    EXPECT_TRUE(clip->GetToggleState());
    EXPECT_TRUE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(*clip), {{"lit", 5, 5, kClip}}, "clip-lit"));
    struct Mode
    {
        // The value picks one of four items spread evenly over 0 to 1, so item n is at n / 3 and
        // 1/3 selects Hold. Hold has no time of its own, which shows as a reset time of 0.
        float value;
        std::int32_t resetTime;
        bool automatic;
    };
    // Items 200 ms, Hold, 1.5 s, 3 s.
    for (const Mode& mode : {Mode{0.0f, 200, true}, Mode{1.0f / 3.0f, 0, false}, Mode{2.0f / 3.0f, 1500, true},
                             Mode{1.0f, 3000, true}}) {
        Set(*clip, kReset, mode.value);
        EXPECT_EQ(clip->GetResetTime(), mode.resetTime) << mode.value;
        EXPECT_EQ(clip->IsAutomaticReset(), mode.automatic) << mode.value;
        // Drops a timer that may be left from before, so that the checks below see just what this
        // mode starts.
        clip->stopTimer();
        Set(*clip, 1, 1.0f);
        EXPECT_FALSE(clip->isTimerRunning()) << "held while at full scale";
        // The delay counts from the moment the level leaves full scale. If it started with the
        // clip itself, the light could go out while the signal was still clipping.
        Set(*clip, 1, 0.5f);
        EXPECT_EQ(clip->isTimerRunning(), mode.automatic) << "the reset starts once the peak falls";
        if (mode.automatic) {
            EXPECT_EQ(clip->getTimerInterval(), mode.resetTime);
            // Called directly, so the test does not have to wait up to three seconds for the real
            // timer.
            clip->timerCallback();
            EXPECT_FALSE(clip->IsClipped());
        } else {
            EXPECT_TRUE(clip->IsClipped()) << "hold: lit until pressed";
            // The click must clear the toggle state together with the latch. It also leaves the
            // light dark for the next mode in the loop.
            ZephGuiTest::MouseEventBuilder(*clip).Click(5, 5);
            EXPECT_FALSE(clip->IsClipped());
            EXPECT_FALSE(clip->GetToggleState());
        }
    }
    EXPECT_TRUE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(*clip), {{"dark", 5, 5, juce::Colour(0xFF202020u)}},
                                         "clip-dark"));
}

TEST_F(Meters, AClipLightThatFollowsItsLevelGlowsAsBrightAsItAndNeverLatches)
{
    ASSERT_TRUE(Build(R"(<vumeterclip title="L" param="Level" x="0" y="0" w="10" h="10" bg-color="FF202020"
        bg-active-color="FFE02020" follow-level="1"/>)"))
        << builder.GetLastError();
    auto* light = Find<VuMeterClip>("L");
    ASSERT_NE(light, nullptr);
    ASSERT_TRUE(light->IsFollowingLevel());
    const juce::Colour dark(0xFF202020u);
    struct Row
    {
        float value;
        float glow;
    };
    // Values outside 0 to 1 end at the nearest bound: 3.0 glows like 1.0 and -1.0 like 0. The low
    // value after the high one shows that the glow comes down at once, with no latch or release.
    for (const Row& row : {Row{0.0f, 0.0f}, Row{0.5f, 0.5f}, Row{1.0f, 1.0f}, Row{3.0f, 1.0f}, Row{0.25f, 0.25f},
                           Row{-1.0f, 0.0f}}) {
        Set(*light, 1, row.value);
        EXPECT_FLOAT_EQ(light->GetLevel(), row.glow) << row.value;
        EXPECT_FALSE(light->IsClipped()) << "a following light does not latch";
        // Half the level gives the colour halfway between dark and lit: red goes from 32 to 224,
        // so it is about 128 at 0.5. The probe allows a difference of 3 for rounding.
        const juce::Colour expected = dark.interpolatedWith(kClip, row.glow);
        EXPECT_TRUE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(*light), {{"glow", 5, 5, expected, 3}},
                                             "clip-follow"))
            << row.value;
    }
    // Moved to the next instance's parameter (as the effect slots' selector moves a slot's
    // widgets): the light follows that one and no longer the first.
    Set(*light, 1, 0.0f);
    // The function returns the amount to add to an identifier, so 1 + 1 = 2 and the light now
    // belongs to "Level R". The level was put to 0 just before, so the 0.5 seen afterwards must
    // have come from the new parameter.
    light->OffsetParamIds([](std::int32_t) { return 1; });
    EXPECT_EQ(light->GetPeakId(), 2);
    Set(*light, 2, 0.5f);
    EXPECT_FLOAT_EQ(light->GetLevel(), 0.5f) << "the moved light follows its new parameter";
    // Set would find no entry for identifier 1 any more and do nothing. SetRaw still sends the
    // view that identifier, so the light itself has to ignore it.
    SetRaw(*light, 1, 1.0f);
    EXPECT_FLOAT_EQ(light->GetLevel(), 0.5f) << "and no longer the first";
}

TEST_F(Meters, ThePeakReadoutWritesTheHeldPeakAndRefreshesAfterItsResetTime)
{
    // Numbers end with a line break, while "-inf" and "CLIP" do not, and the text is compared
    // whole. The unit flag drops " dB" but keeps the line break.
    struct Row
    {
        float value;
        bool unit;
        const char* text;
    };
    // Exactly 1.0 reads "CLIP", yet 2.0 is written as the number 6.0. The last row fixes how the
    // second decimal is dropped: -23.45 dB is shown as -23.4 and not -23.5.
    for (const Row& row : {Row{0.0f, true, "-inf"}, Row{std::numeric_limits<float>::quiet_NaN(), true, "-inf"},
                           Row{1.0f, true, "CLIP"}, Row{0.5f, true, "-6.0 dB\n"}, Row{0.5f, false, "-6.0\n"},
                           Row{2.0f, true, "6.0 dB\n"}, Row{Db(-23.45), true, "-23.4 dB\n"}})
        EXPECT_EQ(VuMeterPeakDisplay::PeakText(row.value, row.unit), row.text) << row.value;

    // The main parameter here is the reset mode, and the two levels come in as further parameters.
    // The readout compares their peaks and writes the larger.
    ASSERT_TRUE(Build(R"(<vumeterpeak title="P" param="Reset" x="0" y="0" w="60" h="14" reset-time="1500">
        <multiple_params param="Level"/><multiple_params param="Level R"/></vumeterpeak>)"))
        << builder.GetLastError();
    auto* peak = Find<VuMeterPeakDisplay>("P");
    ASSERT_NE(peak, nullptr);
    EXPECT_EQ(peak->GetText(), "-inf");
    // The last item, 3 s, replaces the 1500 ms of the reset-time attribute.
    Set(*peak, kReset, 1.0f); // 3 s
    EXPECT_TRUE(peak->IsAutomaticReset());
    EXPECT_EQ(peak->GetResetTime(), 3000);
    // New peaks are kept but not written until the timer fires, so that the number stays readable.
    // The callback is called by hand further down in place of the wait.
    Set(*peak, 1, 0.25f);
    Set(*peak, 2, 0.5f);
    EXPECT_EQ(peak->GetText(), "-inf") << "not before the reset time";
    EXPECT_EQ(peak->getTimerInterval(), 3000);
    peak->timerCallback();
    // 0.5 is -6.0 dB and 0.25 would be -12.0 dB, so the text also tells which of the two levels
    // was used.
    EXPECT_EQ(peak->GetText(), "-6.0 dB\n") << "the larger of the two";
    Set(*peak, 1, 1.0f);
    EXPECT_EQ(peak->GetText(), "CLIP") << "full scale shows at once";
    Set(*peak, kReset, 1.0f / 3.0f); // hold: no automatic refresh
    EXPECT_FALSE(peak->IsAutomaticReset());
    // Stops a timer that may still run from the earlier mode; one that runs after the next update
    // could then only have been started by that update.
    peak->stopTimer();
    Set(*peak, 1, 0.1f);
    EXPECT_FALSE(peak->isTimerRunning());
    // In hold mode the reader asks for the refresh. "Level R" still has its 0.5 from above and
    // beats the 0.1 just set, so the text leaves "CLIP" and returns to -6.0.
    peak->mouseDoubleClick(ZephGuiTest::MouseEventBuilder(*peak).Clicks(2).Build());
    EXPECT_EQ(peak->GetText(), "-6.0 dB\n") << "a double click reads the peaks";
}

TEST_F(Meters, VoiceLightsLightForTheirVoiceAndGoDarkAfterTheLastReport)
{
    // Eight lights of 10 pixels, 12 apart, all dark grey. That grey is the colour they must get
    // back when they go out.
    std::string lights;
    for (int k = 1; k <= 8; ++k)
        lights += "<smartcomponent title=\"L" + std::to_string(k) + "\" x=\"" + std::to_string(12 * (k - 1)) +
                  "\" y=\"0\" w=\"10\" h=\"10\" fg-color=\"FF303030\"/>";
    // The order of these elements ties a voice to a light: the first parameter drives the first
    // child, and so on.
    std::string params;
    for (int k = 1; k <= 8; ++k)
        params += "<multiple_params param=\"Voice" + std::to_string(k) + "\"/>";
    // Two ways of driving the lights. "V" has one parameter for each of its eight children,
    // whereas "S" has a single parameter whose value picks one of its four.
    ASSERT_TRUE(Build(R"(<voicemodulator title="V" x="0" y="0" w="100" h="10" active-color="FF40E0C0">)" + params +
                      lights + R"(</voicemodulator>
        <voicemodulator title="S" param="Phase" x="0" y="20" w="100" h="10" active-color="FF40E0C0">
          <smartcomponent title="S1" x="0" y="0" w="10" h="10"/><smartcomponent title="S2" x="12" y="0" w="10" h="10"/>
          <smartcomponent title="S3" x="24" y="0" w="10" h="10"/><smartcomponent title="S4" x="36" y="0" w="10" h="10"/>
        </voicemodulator>)"))
        << builder.GetLastError();
    auto* voices = Find<VoiceModulator>("V");
    auto* single = Find<VoiceModulator>("S");
    ASSERT_NE(voices, nullptr);
    ASSERT_NE(single, nullptr);
    // Hidden: nothing happens.
    Set(*voices, 11, 1.0f);
    EXPECT_FALSE(voices->IsLit(1));
    root.setBounds(0, 0, 400, 200);
    // The lights react only while they are showing, so the root has to be a visible window. The
    // value sent while hidden was not remembered as a lit light and is sent again below.
    root.addToDesktop(0);
    root.setVisible(true);
    Set(*voices, 11, 1.0f);
    // The latest report makes child 4 the current one. Child 1 stays lit beside it until its own
    // voice reports 0.
    Set(*voices, 14, 1.0f);
    EXPECT_TRUE(voices->IsLit(1));
    EXPECT_TRUE(voices->IsLit(4));
    EXPECT_EQ(voices->GetCurrentChild(), 4);
    EXPECT_EQ(builder.FindComponent("L5")->GetForegroundColour(), juce::Colour(0xFF40E0C0u));
    Set(*voices, 11, 0.0f);
    EXPECT_FALSE(voices->IsLit(1)) << "a lit child that is not current goes dark at once";
    EXPECT_EQ(builder.FindComponent("L2")->GetForegroundColour(), juce::Colour(0xFF303030u));
    EXPECT_EQ(voices->getTimerInterval(), VoiceModulator::kLightMs);
    // The timer fires before a picture has been painted. Going dark now would mean that the light
    // was never seen, so it stays lit and waits for a frame with its timer stopped.
    voices->timerCallback();
    EXPECT_TRUE(voices->IsLit(4)) << "no frame has shown it yet: a late frame does not swallow the light";
    EXPECT_FALSE(voices->WasShownLit(4));
    EXPECT_FALSE(voices->isTimerRunning()) << "the frame restarts the timer";
    // Paints the component by hand into an image. This is the frame that marks the light as shown
    // and starts its time running.
    juce::Image frame(juce::Image::ARGB, voices->getWidth(), voices->getHeight(), true);
    {
        juce::Graphics g(frame);
        voices->paintEntireComponent(g, false);
    }
    EXPECT_TRUE(voices->WasShownLit(4));
    EXPECT_EQ(voices->getTimerInterval(), VoiceModulator::kLightMs) << "timed from the frame that showed it";
    voices->timerCallback();
    EXPECT_FALSE(voices->IsLit(4)) << "300 ms after the last report";
    EXPECT_TRUE(voices->WasShownLit(4)) << "kept after it went dark";
    EXPECT_EQ(builder.FindComponent("L5")->GetForegroundColour(), juce::Colour(0xFF303030u));

    // The value is spread over the child indices 0 to 3, so 0.5 gives 0.5 x 3 = 1.5. The next
    // value, 1.0, gives index 3, and the earlier light must go out as it comes on.
    Set(*single, 20, 0.5f);
    EXPECT_TRUE(single->IsLit(2)) << "1.5 rounds to 2";
    Set(*single, 20, 1.0f);
    EXPECT_FALSE(single->IsLit(2));
    EXPECT_TRUE(single->IsLit(3));
    // Undoes addToDesktop, so the window is gone before the fixture takes the root apart.
    root.removeFromDesktop();
}

TEST_F(Meters, TheLiveClockKeepsSixteenAnglesAndShiftsTheTrailAcrossTwelve)
{
    ASSERT_TRUE(Build(R"(<liveclock title="K" param="Phase" x="0" y="0" w="40" h="40" bg-color="FF383838"
        fg-color="FF40E0C0"/>)"))
        << builder.GetLastError();
    auto* clock = Find<LiveClock>("K");
    ASSERT_NE(clock, nullptr);
    const juce::Colour mark(0xFF282828u); // 0x38 x 5/7, truncated
    // The centre is at (20, 20). The first probe is straight above it on the 12 o'clock mark, the
    // second to its right where a hand at 3 would lie, so with an empty history just the
    // background may show there.
    EXPECT_TRUE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(*clock),
                                         {{"12 o'clock mark", 20, 8, mark}, {"no hand at 3", 32, 20, juce::Colour(0xFF383838u)}},
                                         "clock-empty"));
    // The value is a share of a full turn, clockwise from 12, so 0.25 points to the right.
    Set(*clock, 20, 0.25f);
    EXPECT_TRUE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(*clock), {{"hand at 3", 30, 20, juce::Colour(0xFF40E0C0u)}},
                                         "clock-hand"));
    // The step from 0.9 to 0.1 passes 12 o'clock. The older angles then lose a full turn, so 0.9
    // becomes -0.1 of a turn and the trail runs on behind the hand instead of sweeping back round
    // the dial. The newest angle is at the front of the history.
    Set(*clock, 20, 0.9f);
    Set(*clock, 20, 0.1f);
    ASSERT_EQ(clock->GetHistory().size(), 3u);
    EXPECT_NEAR(clock->GetHistory()[0], 0.1f * 6.2831855f, 1e-5);
    EXPECT_NEAR(clock->GetHistory()[1], 0.9f * 6.2831855f - 6.2831855f, 1e-5) << "shifted behind the hand";
    EXPECT_NEAR(clock->GetHistory()[2], 0.25f * 6.2831855f - 6.2831855f, 1e-5);
    // With the three angles already there this makes twenty, more than the history keeps, so the
    // oldest must have been dropped.
    for (int i = 0; i < 17; ++i)
        Set(*clock, 20, 0.2f + 0.01f * static_cast<float>(i));
    EXPECT_EQ(clock->GetHistory().size(), LiveClock::kHistory);
    // Sent past the controller, since a NaN angle in the history would reach the drawing; it has
    // to be stored as 0.
    SetRaw(*clock, 20, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(clock->GetHistory().front(), 0.0f);
}

TEST_F(Meters, BadMeterElementsAreRefusedWithTheirTextAndBadLevelsNeverReachTheDrawing)
{
    struct Row
    {
        const char* element;
        const char* error;
    };
    // The texts are compared character for character, spacing included, but as a part of the
    // error, so the builder may put more around them.
    const Row table[] = {
        {R"(<softvumeter title="M" param="Level" w="10" h="100" vu-mapping="rms"/>)",
         "vu-mappingargument for component Mis not a valid vu-meter mapping."},
        {R"(<softvumeter title="M" param="Level" w="10" h="100"><optionnalcolor threshold="-6"/></softvumeter>)",
         "Attribute (color) required not defined"},
        {R"(<softvumeter title="M" param="Level" w="10" h="100"><optionnalclippingcolor threshold="0"/></softvumeter>)",
         "Attribute (color) required not defined"},
        {R"(<imagevumeter title="M" param="Level" w="10" h="100" fg-image="missing.png"/>)",
         "Can't find image missing.png for vumeter M"},
        {R"(<imagevumeter title="M" param="Level" w="10" h="100" image-nb="4" fg-image="missing.png"/>)",
         "Can't find image strip missing.png for vumeter M"},
        {R"(<softvumeter title="M" param="Level" w="10" h="100" release-time="x y"/>)", "Unknown character in expression x y"},
    };
    // A new root and builder for each element keep the remains of one refused build, and its error
    // text, out of the next.
    for (const Row& row : table) {
        SmartComponent freshRoot("View Component");
        TestBuilder fresh(parameters, &freshRoot);
        const std::string path = files.Write("bad.xml", std::string(R"(<rootnode><components x="0" y="0" w="400" h="200">)") +
                                                            row.element + "</components></rootnode>");
        EXPECT_FALSE(fresh.BuildUI(path, "", false)) << row.element;
        EXPECT_NE(fresh.GetLastError().find(row.error), std::string::npos) << fresh.GetLastError();
    }

    ASSERT_TRUE(Build(kZoned)) << builder.GetLastError();
    auto* meter = Find<SoftVuMeter>("M");
    ASSERT_NE(meter, nullptr);
    // 40.0 is finite but about 32 dB above full scale, which the mapping puts near 1.8. It tests
    // the limit at the end of the bar, where NaN and infinity test the arithmetic.
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -3.0f,
                            40.0f}) {
        SetRaw(*meter, 1, bad);
        // Several steps carry the value through the release and the hold as well, where a NaN
        // would otherwise stay for good.
        for (int i = 0; i < 3; ++i)
            meter->Step();
        EXPECT_TRUE(std::isfinite(meter->GetDisplayed())) << bad;
        EXPECT_TRUE(std::isfinite(meter->GetPeak())) << bad;
        for (const auto& segment : meter->Segments()) {
            EXPECT_GE(segment.mStart, 0) << bad;
            EXPECT_LE(segment.mEnd, 100) << bad;
        }
        const auto cursor = meter->PeakCursor();
        // The cursor is 2 rows high, so at either end of the bar it may stand out by one row; the
        // segments may not.
        EXPECT_GE(cursor.mStart, -1) << bad;
        EXPECT_LE(cursor.mEnd, 101) << bad;
    }
    SetRaw(*meter, 1, std::numeric_limits<float>::quiet_NaN());
    for (int i = 0; i < 40; ++i)
        meter->Step();
    EXPECT_EQ(meter->GetDisplayed(), 0.0f) << "NaN reads as silence";
}

} // namespace

namespace {

using Kestova::OpenGLSlider;

// The value arc's and the pointer's angle ranges (the pieces of 40 segments after the two rings,
// and the last piece of 2 segments), in a knob 64 wide.
struct ArcCase
{
    // Names the case in the failure messages, as the checks run in a loop.
    const char* name;
    float position;
    bool bipolar;
    // False where the arc would have no length: at position 0, or at the middle of a bipolar knob.
    bool arc;
    float arcStart, arcEnd;
    // Equal values, as in the two bipolar cases with 0 and 0, mean that the pointer's angles are
    // not checked for that case.
    float pointerStart, pointerEnd;
};

TEST(OpenGLKnob, TheValueArcAndThePointerCoverTheirRanges)
{
    constexpr float kPi = 3.14159265f;
    // The knob sweeps 5/3 pi from 2/3 pi to 7/3 pi, so position p lies at 2/3 pi + p x 5/3 pi; 0.5
    // gives 3/2 pi, the middle. A bipolar arc runs between that middle and the value: 0.8 gives 2
    // pi and 0.2 gives pi. The pointer is pi/25 wide and centred on the value, but at both ends it
    // is moved inwards to stay within the sweep.
    const ArcCase cases[] = {
        {"0", 0.0f, false, false, 0, 0, 2 * kPi / 3, 2 * kPi / 3 + kPi / 25},
        {"1", 1.0f, false, true, 2 * kPi / 3, 7 * kPi / 3, 7 * kPi / 3 - kPi / 25, 7 * kPi / 3},
        {"0.5", 0.5f, false, true, 2 * kPi / 3, 1.5f * kPi, 1.5f * kPi - kPi / 50, 1.5f * kPi + kPi / 50},
        {"bipolar 0.5", 0.5f, true, false, 0, 0, 1.5f * kPi - kPi / 50, 1.5f * kPi + kPi / 50},
        {"bipolar 0.8", 0.8f, true, true, 1.5f * kPi, 2 * kPi / 3 + 0.8f * 5 * kPi / 3, 0, 0},
        {"bipolar 0.2", 0.2f, true, true, 2 * kPi / 3 + 0.2f * 5 * kPi / 3, 1.5f * kPi, 0, 0},
        {"NaN reads as 0", std::numeric_limits<float>::quiet_NaN(), false, false, 0, 0, 2 * kPi / 3,
         2 * kPi / 3 + kPi / 25},
    };
    for (const ArcCase& c : cases) {
        // The pieces are computed from this plain copy of the knob's state, so the geometry can be
        // checked without a window or an OpenGL context.
        OpenGLSlider::Snapshot s;
        s.position = c.position;
        s.width = 64.0f;
        s.disc = juce::Colour(0xFF40E0C0u);
        s.bipolar = c.bipolar;
        const auto pieces = OpenGLSlider::Pieces(s);
        // Ring, gap, two end dots, [inner and outer value bands], [middle dot], pointer.
        const std::size_t expected = 4 + (c.arc ? 2 : 0) + (c.bipolar ? 1 : 0) + 1;
        // Asserted because the value bands are read by index below. A bipolar knob at 0.8 has 4 +
        // 2 + 1 + 1 = 8 pieces, a plain one at 0 just 5.
        ASSERT_EQ(pieces.size(), expected) << c.name;
        EXPECT_NEAR(pieces[0].radiusB, 0.3671875f * 64, 1e-4) << c.name;
        EXPECT_NEAR(pieces[1].start, kPi / 3, 1e-5) << c.name << ": the gap";
        if (c.arc) {
            EXPECT_NEAR(pieces[4].start, c.arcStart, 1e-5) << c.name;
            EXPECT_NEAR(pieces[4].end, c.arcEnd, 1e-5) << c.name;
            EXPECT_NEAR(pieces[5].end, c.arcEnd, 1e-5) << c.name;
            EXPECT_EQ(pieces[5].colourA, s.disc) << c.name;
        }
        if (c.pointerStart != c.pointerEnd) {
            EXPECT_NEAR(pieces.back().start, c.pointerStart, 1e-5) << c.name;
            EXPECT_NEAR(pieces.back().end, c.pointerEnd, 1e-5) << c.name;
        }
        EXPECT_EQ(pieces.back().segments, 2) << c.name;
        // An empty piece is not allowed, which is why an arc without length has to be left out
        // rather than added with equal angles.
        for (const auto& p : pieces) {
            EXPECT_TRUE(std::isfinite(p.start) && std::isfinite(p.end)) << c.name;
            EXPECT_LT(p.start, p.end) << c.name;
        }
    }
    // A MIDI-learn colour pulls the ring halfway toward it (its alpha forced opaque).
    OpenGLSlider::Snapshot learn;
    // The alpha of 0x80 must not weaken the tint: the expected colour is mixed from the opaque
    // red, half and half with the ring.
    learn.width = 64.0f;
    learn.highlight = juce::Colour(0x80FF0000u);
    const auto tinted = OpenGLSlider::Pieces(learn);
    EXPECT_EQ(tinted[0].colourA, juce::Colour(OpenGLSlider::kRing).interpolatedWith(juce::Colour(0xFFFF0000u), 0.5f));
}

TEST_F(Meters, TheOpenGLKnobReadsItsDiscAndBipolarAttributesAndRefusesABadExpression)
{
    // The bipolar attribute is an expression: "1 - 0" evaluates to 1 and switches the mode on. The
    // "1x" further down cannot be read and must refuse the whole build.
    ASSERT_TRUE(Build(R"(<opengl_knob title="G" param="Level" x="0" y="0" w="64" h="64" disc_color="FF40E0C0"
        bipolar="1 - 0"/>)"))
        << builder.GetLastError();
    auto* knob = dynamic_cast<OpenGLSlider*>(builder.FindComponent("G"));
    ASSERT_NE(knob, nullptr);
    EXPECT_TRUE(knob->IsOpenGLRendered());
    EXPECT_TRUE(knob->IsBipolar());
    EXPECT_EQ(knob->GetDiscColour(), juce::Colour(0xFF40E0C0u));
    for (auto& entry : knob->GetEntries())
        entry.mController->SetValue(0.75f, true);
    // Drawing reads this copy rather than the live value, so a change through the controller must
    // have reached it by the time SetValue returns.
    EXPECT_NEAR(knob->ReadSnapshot().position, 0.75f, 1e-6) << "the render thread's copy follows the value";
    SmartComponent freshRoot("View Component");
    TestBuilder fresh(parameters, &freshRoot);
    const std::string path = files.Write("bad.xml", R"(<rootnode><components x="0" y="0" w="400" h="200">
        <opengl_knob title="B" param="Level" w="64" h="64" bipolar="1x"/></components></rootnode>)");
    EXPECT_FALSE(fresh.BuildUI(path, "", false));
    EXPECT_NE(fresh.GetLastError().find("Unknown character in expression 1x"), std::string::npos) << fresh.GetLastError();
}

using Kestova::JuceKestovaLib::DeclarativeUI::RootViewState;

// A context whose frames are counted, on a small window of the test display.
struct CountedFrames : juce::OpenGLRenderer
{
    void newOpenGLContextCreated() override {}
    // Runs on the context's render thread while the test reads the count from the message thread,
    // hence the atomic counter.
    void renderOpenGL() override { ++frames; }
    void openGLContextClosing() override {}
    std::atomic<int> frames{0};
};

using ZephGuiTest::PumpUntil;

// The knob is drawn by the frame once a context is attached, but a frame draws its tree before
// the component layer paints: the paint that first sees the context comes after that frame left
// the knob's area empty. That paint must ask for the frame that draws the knob, or an editor
// whose opening frames all came in one stays without its knobs until something changes.
TEST_F(Meters, AKnobHandedFromTheComponentLayerToTheFrameAsksForTheFrameThatDrawsIt)
{
    ASSERT_TRUE(Build(R"(<opengl_knob title="G" param="Level" x="0" y="0" w="64" h="64"/>)")) << builder.GetLastError();
    auto* knob = dynamic_cast<OpenGLSlider*>(builder.FindComponent("G"));
    ASSERT_NE(knob, nullptr);
    // In a corner that other windows of the shared display leave alone (an exposure draws a frame).
    juce::Component window;
    window.setBounds(1700, 1060, 64, 64);
    window.addToDesktop(0);
    window.setVisible(true);
    CountedFrames counted;
    juce::OpenGLContext context;
    context.setRenderer(&counted);
    // The context paints no components and draws no frames of its own accord, so once things are
    // quiet a higher count means that somebody asked for a frame. The renderer and this setting
    // have to be in place before attachTo.
    context.setComponentPaintingEnabled(false);
    context.setContinuousRepainting(false);
    context.attachTo(window);
    // Settled: no frame for half a second (a loaded machine spaces the context's own first frames
    // far apart, so a shorter quiet span could end between two of them).
    const auto settle = [&counted] {
        // Starts at a value the counter cannot have, so the first look records the count and
        // starts the quiet span from there.
        int last = -1;
        auto since = std::chrono::steady_clock::now();
        return PumpUntil(
            [&] {
                const int now = counted.frames.load();
                if (now != last) {
                    last = now;
                    since = std::chrono::steady_clock::now();
                }
                // A count of 0 does not pass as quiet: a display that gives no frames must fail
                // here and not look settled.
                return now > 0 && std::chrono::steady_clock::now() - since > std::chrono::milliseconds(500);
            },
            30);
    };
    ASSERT_TRUE(settle()) << "the display gives no OpenGL frames";

    RootViewState state;
    // The state is a local variable and the knob outlives it, so the former pointer is kept and
    // put back at the end.
    RootViewState* const previous = knob->GetRootViewState();
    knob->SetRootViewState(&state);
    juce::Image image(juce::Image::ARGB, 64, 64, true);
    // Plays the part of the component layer: it paints the knob into an ordinary image, with no
    // OpenGL frame involved.
    const auto paint = [&] {
        juce::Graphics g(image);
        knob->paintEntireComponent(g, false);
    };
    paint(); // no context yet: the component layer paints the knob
    state.mOpenGLContext = &context;
    // Read before the paint, so a frame drawn while the paint is still running is counted too.
    const int before = counted.frames.load();
    paint(); // the frame draws it from now on
    ASSERT_TRUE(PumpUntil([&] { return counted.frames.load() > before; }, 10))
        << "the handing paint asked for no frame";
    // Waits until the requested frames are through; a late one would otherwise be blamed on the
    // next paint.
    ASSERT_TRUE(settle());
    const int drawn = counted.frames.load();
    paint(); // already the frame's: nothing more to draw
    // Gives a wrongly requested frame 200 ms to arrive before the count is compared.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    EXPECT_EQ(counted.frames.load(), drawn) << "a paint that hands nothing over asks for no frame";

    // Takes the knob off the local state before that goes away, then ends the rendering while the
    // window and the counter still exist.
    knob->SetRootViewState(previous);
    context.detach();
}

} // namespace
