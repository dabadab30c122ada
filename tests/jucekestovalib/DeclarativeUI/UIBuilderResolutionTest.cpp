// The fixture shown at each of its declared sizes: the root and every widget scale exactly with
// the resolution's number against the reference (last) row, the size parameter follows the
// choice (and chooses it), and text is drawn at the target size, not enlarged from a bitmap.

#include "BuilderTestSupport.h"

#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace BuilderTest;

class Resolutions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FillParameters(parameters);
        files.Write("gui_xml/sub.xml", kFixtureSub);
        ASSERT_TRUE(builder.BuildUI(files.Write("main_gui.xml", kFixtureMain), "", false)) << builder.GetLastError();
    }

    // Brightest pixel, and the number of pixels brighter than half, inside `area` of the image.
    static std::pair<int, int> Ink(const juce::Image& image, juce::Rectangle<int> area)
    {
        int brightest = 0;
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y) {
            for (int x = area.getX(); x < area.getRight(); ++x) {
                const int level = image.getPixelAt(x, y).getBrightness() * 255.0f + 0.5f;
                brightest = std::max(brightest, level);
                count += level > 128 ? 1 : 0;
            }
        }
        return {brightest, count};
    }

    ParameterTable parameters;
    GuiFiles files;
    SmartComponent root{"View Component"};
    TestBuilder builder{parameters, &root};
};

struct ScaleSizeCase
{
    const char* name;
    double scale;
    float sizeValue;
};

class ResolutionSizes : public Resolutions, public ::testing::WithParamInterface<ScaleSizeCase>
{
};

TEST_P(ResolutionSizes, EveryWidgetScalesExactlyAndTheSizeParameterFollows)
{
    const ScaleSizeCase& c = GetParam();
    builder.SetResolution(c.name);
    EXPECT_FLOAT_EQ(builder.GetScale(), static_cast<float>(c.scale));
    EXPECT_EQ(root.getBounds(), juce::Rectangle<int>(0, 0, static_cast<int>(800 * c.scale), static_cast<int>(480 * c.scale)));
    for (const ExpectedBounds& e : kFixtureBounds) {
        const juce::Rectangle<int> expected(static_cast<int>(std::lround(e.x * c.scale)),
                                            static_cast<int>(std::lround(e.y * c.scale)),
                                            static_cast<int>(std::lround(e.w * c.scale)),
                                            static_cast<int>(std::lround(e.h * c.scale)));
        EXPECT_EQ(builder.FindComponent(e.name)->getBounds(), expected) << e.name << " at " << c.name;
    }
    EXPECT_FLOAT_EQ(parameters.Find(2)->mValue, c.sizeValue);
}

INSTANTIATE_TEST_SUITE_P(Table, ResolutionSizes,
                         ::testing::Values(ScaleSizeCase{"100%", 0.5, 0.0f}, ScaleSizeCase{"150%", 0.75, 0.5f},
                                           ScaleSizeCase{"200%", 1.0, 1.0f}),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param.scale * 200)); });

TEST_F(Resolutions, TextIsDrawnSharpAtEverySize)
{
    // The title's strokes reach full white at every size (an enlarged bitmap would smear them to
    // grey), and its ink grows with the square of the scale as the font follows the widget.
    std::map<std::string, int> inkCount;
    for (const char* name : {"100%", "150%", "200%"}) {
        builder.SetResolution(name);
        const juce::Image image = ZephGuiTest::Snapshot(root);
        const juce::Rectangle<int> title = builder.FindComponent("Title")->getBounds();
        const auto [brightest, count] = Ink(image, title);
        EXPECT_GE(brightest, 250) << "title strokes at " << name;
        inkCount[name] = count;
        // Outside the title the background stays the root's own colour.
        EXPECT_TRUE(ZephGuiTest::ProbePixels(image, {{"below the title", title.getX() + 2, title.getBottom() + 2,
                                                      juce::Colour(0xFF101010u), 2}},
                                             std::string("resolution-") + name));
    }
    const double ratio = static_cast<double>(inkCount["200%"]) / inkCount["100%"];
    EXPECT_GT(ratio, 3.0) << "ink 100%: " << inkCount["100%"] << ", 200%: " << inkCount["200%"];
    EXPECT_LT(ratio, 5.0) << "ink 100%: " << inkCount["100%"] << ", 200%: " << inkCount["200%"];
}

TEST_F(Resolutions, ZoomStepsThroughTheTableAndStopsAtItsEnds)
{
    builder.SetResolution("100%");
    EXPECT_FALSE(builder.ZoomOut());
    EXPECT_TRUE(builder.ZoomIn());
    EXPECT_EQ(builder.GetCurrentResolution(), "150%");
    EXPECT_TRUE(builder.ZoomIn());
    EXPECT_FALSE(builder.ZoomIn());
    EXPECT_EQ(builder.GetCurrentResolution(), "200%");
    EXPECT_EQ(root.getWidth(), 800);
}

TEST_F(Resolutions, TheSizeParameterChoosesTheStartingSize)
{
    parameters.Find(2)->mValue = 0.5f; // "150%"
    builder.SelectResolutionFromSizeParameter();
    EXPECT_EQ(builder.GetCurrentResolution(), "150%");
    EXPECT_EQ(root.getWidth(), 600);
    // A screen too small for it: the largest row that fits.
    builder.SelectResolutionForScreen(500, 300, 1.0f);
    EXPECT_EQ(builder.GetCurrentResolution(), "100%");
}

// Fitting a small screen is no choice of the user's: the size parameter keeps the row it named,
// so a larger screen later shows that row again; a row the user picks is stored as before.
TEST_F(Resolutions, AScreenFitIsShownButNotStored)
{
    parameters.Find(2)->mValue = 0.5f; // "150%"
    builder.SelectResolutionForScreen(500, 300, 1.0f);
    EXPECT_EQ(builder.GetCurrentResolution(), "100%");
    EXPECT_EQ(root.getWidth(), 400);
    EXPECT_FLOAT_EQ(parameters.Find(2)->mValue, 0.5f) << "the fit was stored as the user's size";
    builder.SelectResolutionForScreen(1920, 1200, 1.0f);
    EXPECT_EQ(builder.GetCurrentResolution(), "150%");
    EXPECT_EQ(root.getWidth(), 600);
    builder.SetResolution("200%");
    EXPECT_FLOAT_EQ(parameters.Find(2)->mValue, 1.0f);
}

// While a fit stands in for the user's size, the host naming the row shown makes that row the
// user's choice: the host naming the earlier size next shows it, as any other change would.
TEST_F(Resolutions, TheHostNamingTheFittedRowEndsTheFit)
{
    builder.FollowSizeParameter();
    parameters.Find(2)->mValue = 0.5f; // "150%"
    builder.SelectResolutionForScreen(500, 300, 1.0f);
    ASSERT_EQ(builder.GetCurrentResolution(), "100%");
    ASSERT_TRUE(parameters.SetFromOutside(2, 0.0f)); // "100%", the row shown
    EXPECT_EQ(builder.GetCurrentResolution(), "100%");
    ASSERT_TRUE(parameters.SetFromOutside(2, 0.5f)); // "150%" again
    EXPECT_EQ(builder.GetCurrentResolution(), "150%");
    EXPECT_EQ(root.getWidth(), 600);
}

TEST_F(Resolutions, AnUnknownNameKeepsTheScaleAndTakesTheReferenceSize)
{
    ZephGuiTest::LogCapture log;
    builder.SetResolution("100%");
    builder.SetResolution("90%");
    EXPECT_TRUE(log.Contains("Resolution 90% not found in UIBuilder"));
    EXPECT_FLOAT_EQ(builder.GetScale(), 0.5f);
    EXPECT_EQ(root.getWidth(), 800);
}

TEST(ResolutionNames, ANameWithoutANumberIsLoggedAndChangesNothing)
{
    ParameterTable parameters;
    GuiFiles files;
    SmartComponent root("View Component");
    TestBuilder builder(parameters, &root);
    const std::string path = files.Write("names.xml", R"(<rootnode><resolutions><r name="big" w="300" h="200"/>
        <r name="100%" w="400" h="300"/></resolutions><components x="0" y="0" w="400" h="300"/></rootnode>)");
    ASSERT_TRUE(builder.BuildUI(path, "", false)) << builder.GetLastError();
    ZephGuiTest::LogCapture log;
    builder.SetResolution("big");
    EXPECT_TRUE(log.Contains("Resolution big Invalid name, should be of type 90% "));
    EXPECT_EQ(root.getWidth(), 400);
    EXPECT_FLOAT_EQ(builder.GetScale(), 1.0f);
}

} // namespace
