// The small curve view on a parameter model: its colour attribute, the curve drawn in its
// quantization, the remanence trails, the tracking ages and the parameter roles by title.

#include "basictools/Exception.h"
#include "jucekestovalib/src/widgets/editors/CurveSmallView.h"
#include "support/gui/GuiTestSupport.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ActionTest;
using Kestova::JuceKestovaLib::CurveSmallView;

constexpr std::uint32_t kInternalCurve = 0x80000001u; // an internal parameter: the top bit set
constexpr std::uint32_t kQuantization = 2;
constexpr std::uint32_t kRemanence = 3;
constexpr std::uint32_t kTracking = 4;
constexpr int kSmallViewSamples = 48;

template <typename T>
std::vector<std::uint8_t> BytesOf(const std::vector<T>& values)
{
    std::vector<std::uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// A rising ramp of 48 samples, -1 to +1; remanence of 2 columns (32 rows x 2 entries).
struct View
{
    Model model;
    BuilderContext context;
    std::unique_ptr<CurveSmallView> view;

    explicit View(const std::string& params)
    {
        std::vector<float> ramp(kSmallViewSamples);
        for (int k = 0; k < kSmallViewSamples; ++k)
            ramp[static_cast<std::size_t>(k)] = -1.0f + 2.0f * static_cast<float>(k) / (kSmallViewSamples - 1);
        model.Add(kInternalCurve, {"Shape", 0, 0.0f, 0.0f, true, BytesOf(ramp)});
        model.Add(kQuantization, {"Steps", 9, 0.0f});
        model.Add(kRemanence, {"Trail", 0, 0.0f, 0.0f, true, std::vector<std::uint8_t>(256, 0)});
        model.Add(kTracking, {"Play", 0, 0.0f});
        model.Bind(context);
        Xml doc("<curve-small-view color=\"FF3FD0C8\">" + params + "</curve-small-view>");
        view = CurveSmallView::Create(doc.Root(), "Preview", context);
        view->setBounds(0, 0, 96, 101);
        view->UpdateAfterChildrenLoading();
        view->UpdateViewFromModel(-1);
    }
    void SetIndex(std::uint32_t id, int index, int items)
    {
        model[id].value = static_cast<float>(index) / static_cast<float>(items - 1);
        model.Notify(id);
    }
};

const std::string kCurveParam = R"(<multiple_params param="Shape" title="Curve"/>)";

TEST(CurveSmallView, TheColourComesFromTheElementThenItsStyle)
{
    BuilderContext context;
    Xml style(R"(<predefined-style color="FF00FF00"/>)");
    context.mStyles["teal"] = style.Root();
    context.mStringConstants["STYLE"] = "teal";
    struct Case
    {
        const char* xml;
        const char* text;
        juce::uint32 argb;
    };
    const Case cases[] = {
        {"<curve-small-view/>", "", 0xFFFFFFFFu},
        {R"(<curve-small-view predefined-style="teal"/>)", "FF00FF00", 0xFF00FF00u},
        {R"(<curve-small-view predefined-style="teal" color="FF0000FF"/>)", "FF0000FF", 0xFF0000FFu},
    };
    for (const Case& c : cases) {
        Xml doc(c.xml);
        const auto attributes = CurveSmallView::GetCurveSmallViewAttribute(doc.Root(), context);
        EXPECT_EQ(attributes.mColourText, c.text) << c.xml;
        EXPECT_EQ(attributes.mColour.getARGB(), c.argb) << c.xml;
    }
    for (const char* refused : {R"(<curve-small-view predefined-style="STYLE"/>)", R"(<curve-small-view color=""/>)"}) {
        Xml doc(refused);
        EXPECT_THROW(CurveSmallView::GetCurveSmallViewAttribute(doc.Root(), context), std::exception) << refused;
    }
}

TEST(CurveSmallView, QuantizationShowsTheCurveInFewerSteps)
{
    View v(kCurveParam + R"(<multiple_params param="Steps" title="Quantization"/>)");
    struct Case
    {
        int index;
        int steps;
        int distinct;
    };
    for (const Case& c : {Case{0, 0, 48}, Case{4, 6, 6}, Case{7, 2, 2}, Case{1, 16, 16}, Case{8, 0, 48}}) {
        v.SetIndex(kQuantization, c.index, 9);
        EXPECT_EQ(v.view->GetQuantizationSteps(), c.steps) << "index " << c.index;
        std::vector<int> shown;
        for (int k = 0; k < kSmallViewSamples; ++k)
            if (shown.empty() || shown.back() != v.view->DisplayIndex(k))
                shown.push_back(v.view->DisplayIndex(k));
        EXPECT_EQ(static_cast<int>(shown.size()), c.distinct) << "index " << c.index;
    }
    v.SetIndex(kQuantization, 4, 9);
    EXPECT_EQ(v.view->DisplayIndex(15), 8) << "steps of 8 samples";
}

TEST(CurveSmallView, RemanenceRowsDrawDotsAndTrailsBackwardsOnly)
{
    View v(kCurveParam + R"(<multiple_params param="Trail" title="Remanence"/>)");
    ASSERT_EQ(v.view->GetRemanenceDepth(), 2);
    struct Case
    {
        const char* name;
        std::vector<std::int32_t> rows; // row 0: two entries
        bool dot;
        bool trail;
    };
    const Case cases[] = {
        {"idle row (0)", {0, 5}, false, false},
        {"idle row (-1)", {-1, 5}, false, false},
        {"moved back from 20 to 10", {20, 10}, true, true},
        {"moved forward (a wrap): no trail", {10, 20}, true, false},
    };
    for (const Case& c : cases) {
        std::vector<std::int32_t> entries(64, 0);
        entries[0] = c.rows[0];
        entries[1] = c.rows[1];
        v.model[kRemanence].bytes = BytesOf(entries);
        v.model.Notify(kRemanence);
        EXPECT_EQ(!v.view->GetRemanenceDots().isEmpty(), c.dot) << c.name;
        ASSERT_EQ(v.view->GetRemanenceTrails().size(), 2u) << c.name;
        const juce::Rectangle<float> box = v.view->GetRemanenceTrails()[1].getBounds();
        EXPECT_EQ(box.getWidth() > 0.0f, c.trail) << c.name;
        if (c.trail) {
            EXPECT_FLOAT_EQ(box.getX(), 20.0f) << "sample 10 at 2 pixels per sample";
            EXPECT_FLOAT_EQ(box.getRight(), 40.0f);
        }
    }
}

TEST(CurveSmallView, TrackingAgesFadeBehindThePlayPosition)
{
    View v(kCurveParam + R"(<multiple_params param="Play" title="Tracking"/>)");
    // 100.5: moving forward at 0.5 of the way, sample round(1.5 x 23.5) = 35.
    v.model[kTracking].value = 100.5f;
    v.model.Notify(kTracking);
    EXPECT_EQ(v.view->GetTrackingDirection(), 1);
    EXPECT_EQ(v.view->GetTrackingPosition(), 35);
    // The first update (stopped at 0) left it at sample 24: it went 24 .. 35.
    EXPECT_EQ(v.view->GetTrackingAge(30), 0) << "passed on the way";
    EXPECT_EQ(v.view->GetTrackingAge(35), 0);
    EXPECT_EQ(v.view->GetTrackingAge(10), 1) << "behind the start: one update old";
    EXPECT_EQ(v.view->GetTrackingAge(40), 1) << "not reached";
    v.model.Notify(kTracking);
    EXPECT_EQ(v.view->GetTrackingAge(30), 1) << "staying at 35 renews only 35";
    EXPECT_EQ(v.view->GetTrackingAge(35), 0);
    // 0.5 alone: stopped; every age back to 0, the curve fully opaque.
    v.model[kTracking].value = 0.5f;
    v.model.Notify(kTracking);
    EXPECT_EQ(v.view->GetTrackingDirection(), 0);
    for (int k = 0; k < kSmallViewSamples; ++k)
        ASSERT_EQ(v.view->GetTrackingAge(k), 0) << k;
    EXPECT_EQ(v.view->GetTrackingGradient().getColourAtPosition(0.3).getAlpha(), 255);
}

TEST(CurveSmallView, NeedsACurveAndIgnoresUnknownTitles)
{
    Model model;
    BuilderContext context;
    model.Add(9, {"Other"});
    model.Bind(context);
    Xml doc(R"(<curve-small-view><multiple_params param="Other" title="Wobble"/></curve-small-view>)");
    auto view = CurveSmallView::Create(doc.Root(), "Preview", context);
    try {
        view->UpdateAfterChildrenLoading();
        FAIL() << "accepted";
    } catch (const Kestova::CException& e) {
        EXPECT_NE(std::string(e.what()).find("Not curve param id for curve-small-view Preview"), std::string::npos);
    }
}

TEST(CurveSmallView, TheRampIsDrawnAcrossTheWidth)
{
    View v(kCurveParam);
    const juce::Rectangle<float> box = v.view->GetCurvePath().getBounds();
    EXPECT_FLOAT_EQ(box.getX(), 0.0f);
    EXPECT_NEAR(box.getRight(), 47.0f * 2.0f, 1e-3f) << "sample index x width / N";
    EXPECT_FLOAT_EQ(box.getY(), 0.0f) << "+1 at the top";
    EXPECT_FLOAT_EQ(box.getBottom(), 101.0f) << "-1 at the bottom";
}

TEST(CurveSmallView, PaintsTheRampInItsColour)
{
    View v(kCurveParam + R"(<multiple_params param="Trail" title="Remanence"/>)");
    std::vector<std::int32_t> entries(64, 0);
    entries[0] = 30;
    entries[1] = 12;
    v.model[kRemanence].bytes = BytesOf(entries);
    v.model.Notify(kRemanence);
    juce::Image image(juce::Image::ARGB, 96, 101, true);
    {
        juce::Graphics g(image);
        g.fillAll(juce::Colour(0xFF14171Bu));
        v.view->PaintContent(g);
    }
    // The ramp passes the middle row at sample 23.5 (pixel 47); the trail lies on the ramp too,
    // in the lighter colour, from sample 12 to 30.
    // Strongest channel value within three rows of (x, y).
    const auto strongest = [&](int x, int y, bool red) {
        int most = 0;
        for (int dy = -3; dy <= 3; ++dy) {
            const juce::Colour c = image.getPixelAt(x, y + dy);
            most = std::max(most, static_cast<int>(red ? c.getRed() : c.getGreen()));
        }
        return most;
    };
    // The teal ramp (green 208) through the middle row at sample 23.5, not at the left there, and
    // low at the left (sample 5, row 89).
    const bool drawn = strongest(47, 50, false) > 150 && strongest(10, 50, false) < 40 && strongest(10, 89, false) > 150;
    if (!drawn || std::getenv("ZEPH_KEEP_PNG") != nullptr) {
        const juce::File file(juce::String(::testing::TempDir()) + "curve-small-view.png");
        juce::FileOutputStream out(file);
        out.setPosition(0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream(image, out);
        std::printf("  kept %s\n", file.getFullPathName().toRawUTF8());
    }
    EXPECT_TRUE(drawn) << strongest(47, 50, false) << " " << strongest(10, 50, false) << " " << strongest(10, 89, false);
}

} // namespace
