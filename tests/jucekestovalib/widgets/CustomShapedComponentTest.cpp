// A polygon-shaped component: built from "point" children, scaled with its size, corners rounded
// by its corner size, its border inside the edge, and its mouse area still the whole rectangle.

#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/widgets/CustomShapedComponent.h"
#include "support/gui/GuiTestSupport.h"

#include "basictools/Exception.h"
#include "basictools/xml/XmlTextDocument.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Kestova::JuceKestovaLib::CustomShapedComponent;
using Kestova::JuceKestovaLib::DeclarativeUI::BuilderContext;
using ZephGuiTest::ProbePixels;

const juce::Colour kFill(0xFF2F6FB8u);
const juce::Colour kEdge(0xFFF0C040u);
const juce::Colour kNone(0x00000000u);

std::unique_ptr<CustomShapedComponent> Build(const std::string& xml, std::string* error = nullptr)
{
    Kestova::XmlTextDocument document(xml, false);
    BuilderContext context;
    context.mConstants = {{"HALF", 50.0}};
    try {
        return CustomShapedComponent::Create(document.Root(), "Shape", context);
    } catch (const Kestova::CException& e) {
        if (error != nullptr)
            *error = e.what();
        return nullptr;
    }
}

// Declared at 100 x 100, built, then shown at `width` x `height`.
std::unique_ptr<CustomShapedComponent> Triangle(int width, int height)
{
    auto shape = Build("<custom-shaped-component><point x='0' y='0'/><point x='100' y='0'/>"
                       "<point x='HALF' y='100'/><other/></custom-shaped-component>");
    shape->setSize(100, 100);
    shape->SetBackgroundColour(kFill);
    shape->UpdateAfterChildrenLoading();
    shape->setSize(width, height);
    return shape;
}

TEST(CustomShapedComponent, TheTriangleFollowsTheComponentsSize)
{
    auto shape = Triangle(200, 150);
    const juce::Rectangle<float> bounds = shape->GetDrawnShape().getBounds();
    EXPECT_EQ(bounds, juce::Rectangle<float>(0, 0, 200, 150)) << "corners (0,0), (200,0), (100,150)";
    const juce::Image image = ZephGuiTest::Snapshot(*shape);
    EXPECT_TRUE(ProbePixels(image,
                            {{"inside near the top", 100, 10, kFill},
                             {"inside near the tip", 100, 140, kFill},
                             {"outside left of the tip", 20, 140, kNone},
                             {"outside right of the tip", 180, 140, kNone}},
                            "triangle"));
    EXPECT_TRUE(shape->hitTest(20, 140)) << "the mouse still covers the rectangle";
}

TEST(CustomShapedComponent, CreationNeedsThreePointsWithBothCoordinates)
{
    struct Case
    {
        const char* name;
        const char* xml;
        const char* message;
    };
    const Case cases[] = {
        {"two points", "<c><point x='0' y='0'/><point x='1' y='1'/></c>",
         "CustomShapedComponent Shape needs at least 3 points to be drawn"},
        {"no y", "<c><point x='0'/><point x='1' y='1'/><point x='2' y='2'/></c>", "Attribute (y) required not defined"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(Build(c.xml, &error), nullptr) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
}

TEST(CustomShapedComponent, CornersRoundWithTheCornerSizeAndTheBorderLiesInside)
{
    // The border flag is a drawable attribute: set here the way the attribute table does.
    struct Square : CustomShapedComponent
    {
        Square() : CustomShapedComponent("Square", {{0, 0}, {100, 0}, {100, 100}, {0, 100}}) {}
        void SetBorder(bool on) { mBorder = on; }
    };
    auto sharp = std::make_unique<Square>();
    sharp->setSize(100, 100);
    sharp->SetBackgroundColour(kFill);
    sharp->UpdateAfterChildrenLoading();
    EXPECT_TRUE(ProbePixels(ZephGuiTest::Snapshot(*sharp), {{"sharp corner", 1, 1, kFill}}, "sharp"));

    sharp->SetCornerSize(20.0f);
    sharp->UpdateLayout();
    EXPECT_TRUE(ProbePixels(ZephGuiTest::Snapshot(*sharp), {{"rounded corner", 1, 1, kNone}, {"centre", 50, 50, kFill}},
                            "rounded"));

    sharp->SetCornerSize(0.0f);
    sharp->UpdateLayout();
    sharp->SetBorder(true);
    sharp->SetBorderColour(kEdge);
    sharp->SetBorderThickness(2.0f);
    const juce::Image image = ZephGuiTest::Snapshot(*sharp);
    EXPECT_TRUE(ProbePixels(image,
                            {{"border, first pixel inside", 50, 0, kEdge},
                             {"border, second pixel inside", 50, 1, kEdge},
                             {"fill beyond it", 50, 3, kFill}},
                            "border"));
}

} // namespace
