// The resizable corner built from GUI XML by the real builder: the constraint arithmetic (the
// uniform shape of 800 x 600, the screen's limit on the heights at a GUI scale of 1.5), drags
// through the corner's mouse handlers in each mode, the corner following its parent, the
// expression error; and a panel of output views grown to twice its size with the corner: the
// views grow with it, their grid labels where the axes put them at the new size.

#include "../DeclarativeUI/BuilderTestSupport.h"

#include "jucekestovalib/src/widgets/ResizableCornerComponent.h"
#include "jucekestovalib/src/widgets/instrument/Spectrum.h"
#include "support/gui/GuiTestSupport.h"
#include "wrapperlib/src/KestovaProcessor/FeedbackStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using namespace BuilderTest;
using namespace Kestova::JuceKestovaLib;
using Corner = ResizableCornerComponent;

// With no minimum, no maximum and a screen of 100000 pixels, nothing but the shape decides the
// result. The ratio comes from the parent's start rectangle, not from a constructor argument, so
// it belongs to one drag.
TEST(ResizableCornerArithmetic, AUniformCornerKeepsTheShapeOfItsParent)
{
    Corner corner("C", "", true, false, false, 0, 0, Corner::kUnlimited);
    const juce::Rectangle<int> start{0, 0, 800, 600};
    const Corner::SizeConstraint c = corner.MakeConstraint(start, 100000, 1.0f);
    EXPECT_NEAR(c.aspectRatio, 800.0 / 600.0, 1e-12);
    struct Row
    {
        juce::Rectangle<int> wanted;
        juce::Rectangle<int> expected;
    };
    // 1000 x 600 is wider than 4:3 (1.67 against 1.33), so the height becomes 1000 / 1.333 = 750.
    // The odd sizes pin down the truncation: 901 / 1.333 = 675.75 gives 675 and 800 x 1.333 =
    // 1066.67 gives 1066, where rounding would give 676 and 1067.
    for (const Row& row : {
             // Wider than 4:3: the dragged width stays, the height follows (truncated).
             Row{{0, 0, 1000, 600}, {0, 0, 1000, 750}},
             Row{{0, 0, 901, 650}, {0, 0, 901, 675}},
             // Taller: the dragged height stays, the width follows.
             Row{{0, 0, 800, 800}, {0, 0, 1066, 800}},
             Row{{0, 0, 700, 700}, {0, 0, 933, 700}},
             // Exactly 4:3.
             Row{{0, 0, 1600, 1200}, {0, 0, 1600, 1200}},
         }) {
        EXPECT_EQ(Corner::CheckBounds(row.wanted, start, c), row.expected) << row.wanted.toString();
    }
    // A free corner takes what is asked, within its minimum; a minimum above the maximum wins.
    Corner::SizeConstraint free;
    // No ratio is set here, so the two sides are clamped on their own: the wanted width of 100
    // rises to 480 while the height of 900 passes unchanged.
    free.minWidth = 480;
    free.minHeight = 300;
    EXPECT_EQ(Corner::CheckBounds({0, 0, 100, 900}, start, free), juce::Rectangle<int>(0, 0, 480, 900));
    // The maximum of 200 now lies below the minimum of 300. Applying the minimum first and the
    // maximum last would end at 200; the expected 300 fixes the order.
    free.maxHeight = 200;
    EXPECT_EQ(Corner::CheckBounds({0, 0, 500, 100}, start, free).getHeight(), 300);
}

// The configured sizes are multiplied by the GUI scale first, and the screen's height then caps
// both heights. In the last row 300 x 2 = 600 fits, while 800 x 2 = 1600 is cut to the 1200 pixels
// of screen.
TEST(ResizableCornerArithmetic, TheScreenBelowTheParentLimitsBothHeightsAtTheGuiScale)
{
    struct Row
    {
        std::int32_t minWidth, minHeight, maxHeight;
        float scale;
        std::int32_t screen;
        // The minimum width is scaled but not capped, since the screen value is a height: 480 x
        // 1.5 stays 720 although only 500 pixels of screen are given.
        std::int32_t expectMinWidth, expectMinHeight, expectMaxHeight;
    };
    for (const Row& row : {
             // 400 x 1.5 = 600, but only 500 pixels of screen: 500; a larger maximum too.
             Row{480, 400, 2000, 1.5f, 500, 720, 500, 500},
             // Without a maximum only the screen limits the height.
             Row{0, 0, Corner::kUnlimited, 1.0f, 900, 0, 0, 900},
             Row{480, 300, 800, 1.0f, 1200, 480, 300, 800},
             Row{480, 300, 800, 2.0f, 1200, 960, 600, 1200},
         }) {
        Corner corner("C", "", false, false, false, row.minWidth, row.minHeight, row.maxHeight);
        // The parent's 640 x 420 leaves no trace in the result: for a corner that is not uniform
        // the ratio stays 0.0, which stands for a free shape.
        const Corner::SizeConstraint c = corner.MakeConstraint({0, 0, 640, 420}, row.screen, row.scale);
        EXPECT_EQ(c.minWidth, row.expectMinWidth);
        EXPECT_EQ(c.minHeight, row.expectMinHeight);
        EXPECT_EQ(c.maxHeight, row.expectMaxHeight);
        EXPECT_EQ(c.maxWidth, Corner::kUnlimited) << "no width limit";
        EXPECT_EQ(c.aspectRatio, 0.0);
    }
}

class CornerOnScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        stream.SetSampleRate(44100.0f);
        // The parameter carries the stream as the raw bytes of a pointer. The conversion to the
        // interface pointer has to come before the copy, because a base class pointer may differ
        // from the object's own address, and the bytes only make sense when read back as the type
        // they were stored as.
        Kestova::JuceKestovaLib::ISampleStream* address = &stream;
        std::vector<std::uint8_t> bytes(8);
        std::memcpy(bytes.data(), &address, sizeof(address));
        parameters.Add(1, {"Scope", {}, 0.0f, 0.0f, 8, bytes});
        root.setSize(1400, 1000);
    }
    // Wraps the body in a root of the same 1400 x 1000 as the root component. A false result
    // leaves its reason in the builder's GetLastError().
    bool Build(const std::string& body)
    {
        const std::string path = files.Write("corner.xml", R"(<rootnode><components x="0" y="0" w="1400" h="1000">)"
                                                               + body + "</components></rootnode>");
        return builder.BuildUI(path, "", false);
    }
    // The cast gives null both for an unknown title and for a component of another type, so tests
    // dereference the result only after they have asserted that the build succeeded.
    Corner* FindCorner() { return dynamic_cast<Corner*>(builder.FindComponent("C")); }
    SmartComponent* FindPanel() { return dynamic_cast<SmartComponent*>(builder.FindComponent("P")); }
    // One press on the corner, a drag by (dx, dy) and the release, as the mouse delivers them.
    static void Drag(Corner& corner, int dx, int dy)
    {
        // (8, 8) is the middle of the 16 x 16 corner. One drag event carries the whole distance,
        // so the offset from the press is exactly (dx, dy).
        const juce::Point<float> down{8.0f, 8.0f};
        const juce::Point<float> to = down + juce::Point<float>(static_cast<float>(dx), static_cast<float>(dy));
        corner.mouseDown(ZephGuiTest::MouseEventOn(corner, down, down));
        corner.mouseDrag(ZephGuiTest::MouseEventOn(corner, to, down));
        corner.mouseUp(ZephGuiTest::MouseEventOn(corner, to, down, juce::ModifierKeys()));
    }
    // The corner's place, 784 = 800 - 16 and 584 = 600 - 16, puts it flush into the panel's lower
    // right corner. The expected positions after a resize depend on that.
    std::string Panel(const std::string& mode, const std::string& extra = "", const std::string& children = "")
    {
        return R"(<smartcomponent title="P" x="10" y="10" w="800" h="600">)" + children
               + R"(<resizablecornercomponent title="C" x="784" y="584" w="16" h="16" mode=")" + mode + "\" "
               + extra + "/></smartcomponent>";
    }

    Kestova::WrapperLib::FeedbackStream stream;
    ParameterTable parameters;
    GuiFiles files;
    SmartComponent root{"View Component"};
    // Declared last, so it is destroyed first, while the parameters and the root it was given
    // still exist.
    TestBuilder builder{parameters, &root};
};

TEST_F(CornerOnScreen, EachModeResizesItsParentAndTheCornerFollowsTheParentsCorner)
{
    struct Row
    {
        const char* mode;
        int dx, dy;
        int width, height;
    };
    // The single-axis modes drop the other part of the drag: vertical ignores the 150 and gives
    // 800 x 640. With an empty mode, -500 in both directions asks for 300 x 100 and stops at the
    // minimum of 480 x 300. "Uniform" with a capital is not the uniform mode: 900 x 630 is a free
    // resize, where 4:3 would give 900 x 675.
    for (const Row& row : {Row{"uniform", 200, 0, 1000, 750}, Row{"uniform", 0, 200, 1066, 800},
                           Row{"vertical", 150, 40, 800, 640}, Row{"horizontal", 150, 40, 950, 600},
                           Row{"", -500, -500, 480, 300}, Row{"Uniform", 100, 30, 900, 630}}) {
        SCOPED_TRACE(row.mode);
        // Each row gets its own root and builder, so the lookups of "C" and "P" cannot find
        // components of the row before. The root is declared before the builder and so outlives
        // it.
        SmartComponent scratch{"View Component"};
        scratch.setSize(1400, 1000);
        TestBuilder local{parameters, &scratch};
        const std::string path = files.Write("corner.xml", std::string(R"(<rootnode><components x="0" y="0" w="1400" h="1000">)")
                                                               + Panel(row.mode, R"(min-width="480" min-height="300")")
                                                               + "</components></rootnode>");
        ASSERT_TRUE(local.BuildUI(path, "", false)) << local.GetLastError();
        auto* corner = dynamic_cast<Corner*>(local.FindComponent("C"));
        auto* panel = dynamic_cast<SmartComponent*>(local.FindComponent("P"));
        ASSERT_NE(corner, nullptr);
        ASSERT_NE(panel, nullptr);
        Drag(*corner, row.dx, row.dy);
        EXPECT_EQ(panel->getBounds(), juce::Rectangle<int>(10, 10, row.width, row.height));
        EXPECT_EQ(corner->getBounds(), juce::Rectangle<int>(row.width - 16, row.height - 16, 16, 16));
    }
    // Resized by other means, the parent takes its corner along too.
    ASSERT_TRUE(Build(Panel("")));
    // No mouse event is involved here: the corner has to react to the parent's own size change,
    // 700 - 16 = 684 and 500 - 16 = 484.
    FindPanel()->setSize(700, 500);
    EXPECT_EQ(FindCorner()->getBounds(), juce::Rectangle<int>(684, 484, 16, 16));
    EXPECT_FALSE(FindCorner()->IsUniform());
}

TEST_F(CornerOnScreen, AnExpressionWithTextLeftOverIsRefusedAndExpressionsAreEvaluated)
{
    // The number at the start is not enough: the trailing letter fails the whole build, and the
    // message quotes the full expression.
    EXPECT_FALSE(Build(Panel("", R"(min-width="3x")")));
    EXPECT_NE(builder.GetLastError().find("Unknown character in expression 3x"), std::string::npos)
        << builder.GetLastError();
    SmartComponent scratch{"View Component"};
    TestBuilder local{parameters, &scratch};
    const std::string path = files.Write("corner2.xml", std::string(R"(<rootnode><components x="0" y="0" w="1400" h="1000">)")
                                                            + Panel("", R"(min-width="240*2" max-height="100+200" attached_comp="P")")
                                                            + "</components></rootnode>");
    ASSERT_TRUE(local.BuildUI(path, "", false)) << local.GetLastError();
    auto* corner = dynamic_cast<Corner*>(local.FindComponent("C"));
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->GetAttachedComponent(), "P");
    // The drag asks for 200 x 900. The evaluated limits, 240*2 = 480 and 100+200 = 300, turn that
    // into 480 x 300; reading just the first number of each would give 240 x 100.
    Drag(*corner, -600, 300);
    EXPECT_EQ(dynamic_cast<SmartComponent*>(local.FindComponent("P"))->getBounds().getWidth(), 480);
    EXPECT_EQ(dynamic_cast<SmartComponent*>(local.FindComponent("P"))->getBounds().getHeight(), 300);
}

TEST_F(CornerOnScreen, APanelOfViewsGrownToTwiceItsSizeKeepsItsLabelsWhereTheAxesPutThem)
{
    const std::string spectrum = R"(<spectrum title="S" param="Scope" x="12" y="28" w="300" h="200" is-resizing="1"
        window-size-samples="4096" min-db="-100" max-db="0" frequency-axis="log" font="DejaVu Sans" fontsize="10"
        bg-color="FF101418" spectrum-color="FF3FD0C8"/>)";
    ASSERT_TRUE(Build(R"(<smartcomponent title="P" x="10" y="10" w="640" h="420" bg-color="FF1B1F24">)" + spectrum
                      + R"(<resizablecornercomponent title="C" x="624" y="404" w="16" h="16" min-width="480"
                      min-height="300"/></smartcomponent>)"))
        << builder.GetLastError();
    auto* view = dynamic_cast<Spectrum*>(builder.FindComponent("S"));
    ASSERT_NE(view, nullptr);
    // The labels are asked for anew on every call, so the same lambda measures the view before and
    // after the drag. A text without a label gives (-1, -1), a point outside the view.
    const auto centreOf = [&](const std::string& text) {
        for (const Spectrum::Label& label : view->Labels(10.0f))
            if (label.text == text)
                return label.box.getCentre();
        return juce::Point<int>(-1, -1);
    };
    EXPECT_NEAR(centreOf("1kHz").x, view->ColumnOf(1000.0f), 1.0f);
    // Has to be read before the drag, as it is the reference for the height at the doubled size.
    const int dbRow = centreOf("-48dB").y;
    // The distance equals the panel's own size, so both sides grow by exactly two and the view's
    // place and size can be checked by plain doubling.
    Drag(*FindCorner(), 640, 420);
    EXPECT_EQ(FindPanel()->getBounds(), juce::Rectangle<int>(10, 10, 1280, 840));
    EXPECT_EQ(view->getBounds(), juce::Rectangle<int>(24, 56, 600, 400)) << "twice its place and size";
    // The frequency labels stand over their frequencies' columns at the new width, the level
    // labels at twice their height.
    for (const auto& [text, frequency] : {std::pair<std::string, float>{"100Hz", 100.0f}, {"1kHz", 1000.0f},
                                         {"10kHz", 10000.0f}})
        EXPECT_NEAR(centreOf(text).x, view->ColumnOf(frequency), 1.0f) << text;
    // An error of one pixel in the old row counts twice after the doubling, hence the tolerance of
    // 2.
    EXPECT_NEAR(centreOf("-48dB").y, 2 * dbRow, 2) << "-48 dB";
    // The picture at the new size: a sine's peak drawn at its column.
    const double pi = 3.14159265358979323846;
    // 4096 samples fill the window-size-samples of the view in one write. The sine is computed for
    // the 44100 Hz that SetUp gave the stream; with another rate the peak would move to a
    // different column.
    std::vector<float> wave(4096);
    for (std::size_t i = 0; i < wave.size(); ++i)
        wave[i] = static_cast<float>(0.5 * std::sin(2.0 * pi * 1000.0 * static_cast<double>(i) / 44100.0));
    stream.GetBuffer()->Write(wave.data(), wave.size());
    // The analysis has to run before the curve is read, otherwise the peak would not come from
    // this wave.
    ASSERT_TRUE(view->AnalyseStream());
    const juce::Image shot = FindPanel()->createComponentSnapshot(FindPanel()->getLocalBounds(), true, 1.0f);
    // The image is written for a person to look at and is compared with nothing; the checks below
    // use the curve's points.
    ZephGuiTest::WritePng(shot, ZephGuiTest::ArtifactFolder() / "corner-twice.png");
    const auto points = view->CurvePoints();
    // One point for each pixel column of the view's new width.
    ASSERT_EQ(points.size(), 600u);
    // y grows downwards, so the smallest y is the highest peak. The half added to the column below
    // points at the middle of that pixel.
    const auto top = std::min_element(points.begin(), points.end(), [](auto a, auto b) { return a.y < b.y; });
    EXPECT_NEAR(top->x, view->ColumnOf(1000.0f) + 0.5f, 1.0f);
}

} // namespace
