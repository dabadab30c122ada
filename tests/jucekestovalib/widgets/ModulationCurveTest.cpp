// The modulation curve on a parameter model: which point a press takes, where the point goes
// (under the pointer, inside 0..1, the ends only up and down), what is written and drawn.

#include "jucekestovalib/src/widgets/editors/ModulationCurve.h"
#include "support/gui/GuiTestSupport.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using namespace ActionTest;
using Kestova::JuceKestovaLib::ModulationCurve;

using ZephGuiTest::MouseEventOn;

// 111 x 121 pixels: model x = px / 111 x 1.1 - 0.055 and y = 1.1 - py / 121 x 1.2.
struct Curve
{
    Model model;
    BuilderContext context;
    std::unique_ptr<ModulationCurve> widget;

    Curve(float left, float mx, float my, float right)
    {
        model.Add(0, {"Left", 0, left});
        model.Add(1, {"MidX", 0, mx});
        model.Add(2, {"MidY", 0, my});
        model.Add(3, {"Right", 0, right});
        model.Bind(context);
        Xml doc(R"(<modulation-curve line-color="FFFF0000" arrow-color="FF00FF00" background-color="FF000000">
            <multiple_params param="Left"/><multiple_params param="MidX"/><multiple_params param="MidY"/>
            <multiple_params param="Right"/></modulation-curve>)");
        widget = ModulationCurve::Create(doc.Root(), "Mod Curve", context);
        widget->setBounds(0, 0, 111, 121);
    }
    // The mouse position of a model point.
    juce::Point<float> At(float x, float y) const
    {
        return {(x - ModulationCurve::kViewXMin) / ModulationCurve::kViewXSpan * 111.0f,
                (ModulationCurve::kViewYMax - y) / ModulationCurve::kViewYSpan * 121.0f};
    }
    void Drag(juce::Point<float> from, juce::Point<float> to)
    {
        widget->mouseDown(MouseEventOn(*widget, from, from));
        widget->mouseDrag(MouseEventOn(*widget, to, from));
        widget->mouseUp(MouseEventOn(*widget, to, from));
    }
};

TEST(ModulationCurve, APressNearTheMiddlePointPutsItUnderThePointer)
{
    Curve c(0.2f, 0.5f, 0.5f, 0.8f);
    EXPECT_FLOAT_EQ(c.widget->GetMiddleX(), 0.5f) << "read at construction";
    const juce::Point<float> press = c.At(0.55f, 0.45f); // 0.005 away: within sqrt(0.02)
    c.widget->mouseDown(MouseEventOn(*c.widget, press, press));
    EXPECT_EQ(c.widget->GetSelectedPoint(), 2);
    EXPECT_NEAR(c.model[1].value, 0.55f, 1e-5f);
    EXPECT_NEAR(c.model[2].value, 0.45f, 1e-5f);
    // The drag carries it with the pointer and keeps it inside 0..1.
    c.widget->mouseDrag(MouseEventOn(*c.widget, c.At(2.0f, 0.7f), press));
    EXPECT_FLOAT_EQ(c.model[1].value, 1.0f);
    EXPECT_NEAR(c.model[2].value, 0.7f, 1e-5f);
    c.widget->mouseUp(MouseEventOn(*c.widget, c.At(2.0f, 0.7f), press));
    EXPECT_EQ(c.widget->GetSelectedPoint(), -1);
}

TEST(ModulationCurve, TheEndPointsMoveOnlyUpAndDown)
{
    Curve c(0.2f, 0.5f, 0.5f, 0.8f);
    c.Drag(c.At(0.0f, 0.2f), c.At(0.3f, 0.6f));
    EXPECT_NEAR(c.model[0].value, 0.6f, 1e-5f);
    EXPECT_FLOAT_EQ(c.model[1].value, 0.5f) << "the middle point stays";
    c.Drag(c.At(1.0f, 0.8f), c.At(0.9f, -3.0f));
    EXPECT_FLOAT_EQ(c.model[3].value, 0.0f);
}

TEST(ModulationCurve, APressAwayFromEveryPointWritesNothing)
{
    Curve c(0.2f, 0.5f, 0.5f, 0.8f);
    c.Drag(c.At(0.25f, 0.9f), c.At(0.5f, 0.5f));
    EXPECT_EQ(c.model[0].writes + c.model[1].writes + c.model[2].writes + c.model[3].writes, 0);
}

TEST(ModulationCurve, AMiddlePointOnTheLineGivesAStraightCurveAndParametersMoveIt)
{
    Curve c(0.0f, 0.5f, 0.5f, 1.0f);
    juce::Image image(juce::Image::ARGB, 111, 121, true);
    {
        juce::Graphics g(image);
        c.widget->PaintContent(g);
    }
    // The curve at x = 0.25 runs through the diagonal (y = 0.25) in the line colour, and not
    // through y = 0.4 (where a bent curve would pass).
    const auto reddest = [&](float x, float y) {
        int most = 0;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                most = std::max<int>(most, image.getPixelAt(c.widget->PixelX(x) + dx, c.widget->PixelY(y) + dy).getRed());
        return most;
    };
    EXPECT_GT(reddest(0.25f, 0.25f), 100) << "the line is there";
    EXPECT_EQ(reddest(0.25f, 0.4f), 0) << "and only there";
    c.model[2].value = 1.0f;
    c.model.Notify(2);
    EXPECT_FLOAT_EQ(c.widget->GetMiddleY(), 1.0f);
}

} // namespace
