// The circular bands viewer: band angles, the level and its ease, the shape's radii, the
// refusals of the factory entry, a press and a drag writing the band under the pointer, and the
// software painting's fill and curve probed on a snapshot as the levels change.

#include "jucekestovalib/src/widgets/instrument/CircularBandsViewer.h"

#include "basictools/Exception.h"
#include "support/gui/GuiTestSupport.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace circular_bands_viewer_test {

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;
using ActionTest::Model;
using ActionTest::Xml;
using ZephGuiTest::MouseEventBuilder;

constexpr std::uint32_t kBand0 = 0x80000010u;
constexpr double kPi = 3.14159265358979323846;

class CircularBands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (std::uint32_t i = 0; i < 12; ++i)
            mModel.Add(kBand0 + i, {"W" + std::to_string(i)});
        mModel.Bind(mContext);
    }
    // n bands bound to W0 .. W(n-1) under the titles Band0 ..
    std::string XmlFor(int n, const std::string& attributes = "", int bound = -1)
    {
        std::string xml = "<circular-bands-view nb-bands=\"" + std::to_string(n) + "\" " + attributes + ">";
        for (int i = 0; i < (bound < 0 ? n : bound); ++i)
            xml += "<multiple_params param=\"W" + std::to_string(i) + "\" title=\"Band" + std::to_string(i) + "\"/>";
        return xml + "</circular-bands-view>";
    }
    std::unique_ptr<CircularBandsViewer> Make(const std::string& xml, int size = 200)
    {
        Xml doc(xml);
        auto viewer = CircularBandsViewer::Create(doc.Root(), "Wheel", mContext);
        viewer->setBounds(0, 0, size, size);
        return viewer;
    }
    void SetAll(float v, int n)
    {
        for (int i = 0; i < n; ++i)
            mModel[kBand0 + static_cast<std::uint32_t>(i)].value = v;
    }
    Model mModel;
    BuilderContext mContext;
};

// Each band in the middle of its sector, measured from (0, -1) of the frame toward +x.
TEST_F(CircularBands, BandsSitInTheMiddleOfTheirSectors)
{
    struct Case
    {
        int n;
        std::vector<double> degrees;
    };
    const Case cases[] = {
        {4, {45.0, 135.0, 225.0, 315.0}},
        {12, {15.0, 45.0, 75.0, 105.0, 135.0, 165.0, 195.0, 225.0, 255.0, 285.0, 315.0, 345.0}},
        {5, {36.0, 108.0, 180.0, 252.0, 324.0}},
    };
    for (const Case& c : cases) {
        auto v = Make(XmlFor(c.n));
        ASSERT_EQ(v->GetBandCount(), static_cast<std::size_t>(c.n));
        for (std::size_t i = 0; i < c.degrees.size(); ++i)
            EXPECT_NEAR(v->GetAngles()[i] * 180.0 / kPi, c.degrees[i], 1e-4) << "n " << c.n << " band " << i;
    }
    Xml doc(XmlFor(4));
    EXPECT_FALSE(CircularBandsViewer::Create(doc.Root(), "Wheel", mContext)->IsDirty())
        << "construction leaves the shape clean";
}

// L = (mean - 1)^3 + 1, E its ease, alphas by (int)(x * 255.996) clamped.
TEST_F(CircularBands, LevelEaseAndAlphas)
{
    struct Case
    {
        const char* name;
        float mean;
        float level;
        float ease;
        int outline;
        int rim;
        int centre;
    };
    const Case cases[] = {
        {"silent", 0.0f, 0.0f, 0.0f, 0, 0, 0},
        {"full", 1.0f, 1.0f, 1.0f, 255, 204, 25},
        {"half", 0.5f, 0.875f, 0.9921875f, 223, 203, 25},
        {"quarter", 0.25f, 0.578125f, 0.6996613f, 147, 143, 17},
    };
    for (const Case& c : cases) {
        const float l = CircularBandsViewer::LevelOfMean(c.mean);
        const float e = CircularBandsViewer::Ease(l);
        EXPECT_FLOAT_EQ(l, c.level) << c.name;
        EXPECT_NEAR(e, c.ease, 1e-6) << c.name;
        EXPECT_EQ(CircularBandsViewer::Alpha(l), c.outline) << c.name;
        EXPECT_EQ(CircularBandsViewer::Alpha(0.8f * e), c.rim) << c.name;
        EXPECT_EQ(CircularBandsViewer::Alpha(0.1f * e), c.centre) << c.name;
    }
    EXPECT_EQ(CircularBandsViewer::Alpha(std::nanf("")), 0);
    EXPECT_EQ(CircularBandsViewer::Alpha(-3.0f), 0);
    EXPECT_EQ(CircularBandsViewer::Alpha(7.0f), 255);
}

// Equal values: a near circle of radius r0 + v * span around the centre; the level from the
// mean; 20 samples per segment and the closing point.
TEST_F(CircularBands, EqualValuesMakeANearCircle)
{
    for (const float v : {0.0f, 0.5f, 1.0f}) {
        SetAll(v, 8);
        auto viewer = Make(XmlFor(8), 200);
        viewer->UpdateViewFromModel(-1);
        const auto shape = viewer->CurrentShape();
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->segments.size(), 8u);
        EXPECT_EQ(shape->outline.size(), 8u * 20u + 1u);
        EXPECT_FLOAT_EQ(shape->level, CircularBandsViewer::LevelOfMean(v));
        const double radius = 0.035 * 200 + v * (0.46 - 0.035) * 200;
        double worst = 0.0;
        for (const auto& p : shape->outline)
            worst = std::max(worst, std::abs(std::hypot(p.x - 100.0, p.y - 100.0) - radius));
        EXPECT_LT(worst, 0.002 * radius + 1e-3) << "value " << v << ": the cubic arcs stray " << worst << " px";
        EXPECT_FALSE(shape->strip.empty());
    }
}

// One band up: its point moves out along its angle (frame y upward), the others stay at r0.
TEST_F(CircularBands, OneBandPushesItsPointOutAlongItsAngle)
{
    mModel[kBand0 + 1].value = 1.0f;
    auto viewer = Make(XmlFor(4), 100);
    const auto shape = viewer->CurrentShape();
    const auto& p1 = shape->segments[1].p0;
    const double r = 0.035 * 100 + 0.425 * 100;
    EXPECT_NEAR(p1.x, 50.0 + r * std::sin(3.0 * kPi / 4.0), 1e-3);
    EXPECT_NEAR(p1.y, 50.0 - r * std::cos(3.0 * kPi / 4.0), 1e-3);
    const auto& p0 = shape->segments[0].p0;
    EXPECT_NEAR(std::hypot(p0.x - 50.0, p0.y - 50.0), 3.5, 1e-3);
    EXPECT_EQ(shape->segments[0].p3.x, p1.x) << "segment 0 ends where band 1 sits";
}

// A parameter update and a resize both mark the shape dirty; the next use rebuilds it at the new size.
TEST_F(CircularBands, UpdatesAndResizesRebuildTheShape)
{
    auto viewer = Make(XmlFor(4), 100);
    EXPECT_EQ(viewer->CurrentShape()->width, 100.0f);
    mModel[kBand0].value = 0.5f;
    mModel.Notify(kBand0);
    EXPECT_TRUE(viewer->IsDirty());
    EXPECT_FLOAT_EQ(viewer->CurrentShape()->level, CircularBandsViewer::LevelOfMean(0.125f));
    EXPECT_FALSE(viewer->IsDirty());
    viewer->setBounds(0, 0, 300, 200);
    viewer->UpdateLayout();
    EXPECT_TRUE(viewer->IsDirty());
    const auto shape = viewer->CurrentShape();
    EXPECT_EQ(shape->width, 300.0f);
    EXPECT_EQ(shape->height, 200.0f);
}

// A press in a band's sector writes the value its distance gives; a drag keeps to the band
// pressed, clamps at the rim and the centre; a press at the centre writes nothing.
TEST_F(CircularBands, PressAndDragWriteTheBandUnderThePointer)
{
    auto viewer = Make(XmlFor(12), 200);
    const double r0 = 7.0;
    const double span = 85.0;
    // Band 3 at 105 degrees from straight down (frame y up), i.e. on the screen to the right and
    // a little above the middle.
    const auto screen = [&](double degrees, double radius) {
        const double a = degrees * kPi / 180.0;
        return juce::Point<float>(static_cast<float>(100.0 + radius * std::sin(a)),
                                  static_cast<float>(100.0 + radius * std::cos(a)));
    };
    EXPECT_EQ(viewer->BandAt(screen(105.0, 40.0)).first, 3);
    EXPECT_EQ(viewer->BandAt(screen(1.0, 40.0)).first, 0);
    EXPECT_EQ(viewer->BandAt(screen(359.0, 40.0)).first, 11);
    EXPECT_EQ(viewer->BandAt({100.0f, 100.0f}).first, -1);

    MouseEventBuilder mouse(*viewer);
    const auto at = screen(105.0, r0 + 0.6 * span);
    mouse.Down(at.x, at.y);
    EXPECT_NEAR(mModel[kBand0 + 3].value, 0.6f, 1e-3);
    // Drag across into band 4's sector and beyond the rim: band 3 still, clamped at 1.
    const auto out = screen(140.0, 120.0);
    mouse.Drag(out.x, out.y);
    EXPECT_FLOAT_EQ(mModel[kBand0 + 3].value, 1.0f);
    EXPECT_FLOAT_EQ(mModel[kBand0 + 4].value, 0.0f);
    const auto in = screen(105.0, 2.0);
    mouse.Drag(in.x, in.y);
    EXPECT_FLOAT_EQ(mModel[kBand0 + 3].value, 0.0f) << "inside r0 reads 0";
    mouse.Up(in.x, in.y);
    EXPECT_TRUE(viewer->IsDirty());
    const int writes = mModel[kBand0 + 3].writes;
    mouse.Down(100.0f, 100.0f);
    mouse.Up(100.0f, 100.0f);
    EXPECT_EQ(mModel[kBand0 + 3].writes, writes);
}

// Bands without a parameter read 0; the fill and curve drawn in software follow the level: all 0
// leaves the ground, all 1 shows the curve opaque at the band radius and a faint centre.
TEST_F(CircularBands, PaintingFollowsTheLevels)
{
    auto partial = Make(XmlFor(6, "", 3), 120);
    EXPECT_EQ(partial->GetBandValue(4), 0.0f);
    EXPECT_EQ(partial->GetBandValue(99), 0.0f);

    SetAll(0.0f, 4);
    auto viewer = Make(XmlFor(4, "curve-color=\"FF00FF00\""), 200);
    const juce::Image silent = ZephGuiTest::Snapshot(*viewer);
    EXPECT_EQ(silent.getPixelAt(100, 100).getAlpha(), 0) << "nothing drawn at level 0";
    SetAll(1.0f, 4);
    mModel.Notify(kBand0);
    const juce::Image full = ZephGuiTest::Snapshot(*viewer);
    // The curve passes 92 px from the centre at the bands (r0 7 + span 85); the centre shows the
    // green at alpha 25.
    const juce::Colour onCurve = full.getPixelAt(100 + 65, 100 + 65); // 45 degrees, ~92 px
    EXPECT_GT(onCurve.getGreen(), 200) << onCurve.toDisplayString(true).toStdString();
    EXPECT_GT(onCurve.getAlpha(), 200);
    const juce::Colour centre = full.getPixelAt(100, 100);
    EXPECT_NEAR(centre.getAlpha(), 25, 3);
    EXPECT_EQ(full.getPixelAt(2, 2).getAlpha(), 0) << "outside the curve: nothing";
    if (HasFailure())
        ZephGuiTest::WritePng(full, ZephGuiTest::ArtifactFolder() / "circular-bands-full.png");
}

// Each refusal names the component and what is wrong.
TEST_F(CircularBands, RefusalsNameTheProblem)
{
    struct Case
    {
        const char* name;
        std::string xml;
        const char* message;
    };
    const Case cases[] = {
        {"no count", "<circular-bands-view/>", "Wheel: You must have at least 4 bands"},
        {"three bands", XmlFor(3), "Wheel: You must have at least 4 bands"},
        {"negative", XmlFor(-2, "", 0), "Wheel: You must have at least 4 bands"},
        {"band past the count",
         "<circular-bands-view nb-bands=\"4\"><multiple_params param=\"W0\" title=\"Band4\"/></circular-bands-view>",
         "Wheel : unsupported parameter Band4"},
        {"foreign title",
         "<circular-bands-view nb-bands=\"4\"><multiple_params param=\"W0\" title=\"Level\"/></circular-bands-view>",
         "Wheel : unsupported parameter Level"},
        {"leading zero",
         "<circular-bands-view nb-bands=\"4\"><multiple_params param=\"W0\" title=\"Band01\"/></circular-bands-view>",
         "Wheel : unsupported parameter Band01"},
    };
    for (const Case& c : cases) {
        try {
            Make(c.xml);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const Kestova::CException& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
        }
    }
    // A fractional count counts its integer part.
    EXPECT_EQ(Make(XmlFor(4, "", 4).replace(XmlFor(4, "", 4).find("nb-bands=\"4\""), 12, "nb-bands=\"5.7\""))
                  ->GetBandCount(),
              5u);
}

} // namespace circular_bands_viewer_test
