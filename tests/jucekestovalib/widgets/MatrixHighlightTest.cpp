// A switch matrix: rows of on/off cells bound to bit-field parameters inside a highlight that
// draws the grid and follows the cell under the mouse.

#include "../DeclarativeUI/BuilderTestSupport.h"

#include "jucekestovalib/src/widgets/instrument/MatrixHighlight.h"
#include "support/LogCapture.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace BuilderTest;
using Kestova::JuceKestovaLib::MatrixHighlight;
using Kestova::JuceKestovaLib::MatrixLine;

const juce::Colour kOnColour(0xFFE04040u);
const juce::Colour kOff(0xFF4040E0u);

// Writes the cell images and a GUI description to files, then builds real widgets from them under
// `root`.
class SwitchMatrix : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // 5 is binary 101, so row 1 starts with cells 0 and 2 on; row 2 starts with all cells off.
        parameters.Add(1, {"Row1", {}, 5.0f, 0.0f});
        parameters.Add(2, {"Row2", {}, 0.0f, 0.0f});
        // The matrix names its images just as "cell"; the On and Off endings are added by the
        // widget, so these file names must keep them.
        for (const auto& [name, colour] : {std::pair{"cellOn.png", kOnColour}, std::pair{"cellOff.png", kOff}}) {
            juce::Image image(juce::Image::ARGB, 20, 20, true);
            image.clear(image.getBounds(), colour);
            // A fatal failure in SetUp keeps the test body from running without its images.
            ASSERT_TRUE(ZephGuiTest::WritePng(image, files.Path() / name));
        }
    }
    // The wrapper sits at 0, 0, so positions in `body` are also positions in a snapshot of the
    // root.
    bool Build(const std::string& body)
    {
        const std::string path = files.Write("matrix.xml", R"(<rootnode><components x="0" y="0" w="400" h="200">)" +
                                                               body + "</components></rootnode>");
        return builder.BuildUI(path, "", false);
    }

    // The builder refers to the parameters and the root, so it is declared after them and
    // destroyed before them.
    ParameterTable parameters;
    GuiFiles files;
    SmartComponent root{"View Component"};
    TestBuilder builder{parameters, &root};
};

// A mask bit decides whether its cell exists: 0x7FF covers all ten columns, 0x2 leaves cell 1
// alone.
constexpr const char* kMatrix = R"(<matrixhighlight title="H" columns="10" color="FF808080" hl-color="FFFFFFFF"
    x="0" y="0" w="220" h="60">
      <matrixline title="L1" param="Row1" nb-column="10" mask="0x7FF" img-path="cell" x="0" y="0" w="220" h="20"/>
      <matrixline title="L2" param="Row2" nb-column="10" mask="0x2" img-path="cell" x="0" y="30" w="220" h="20"/>
    </matrixhighlight>)";

TEST_F(SwitchMatrix, CellsShowTheBitsAndAPressTogglesTheCellUnderIt)
{
    ASSERT_TRUE(Build(kMatrix)) << builder.GetLastError();
    auto* line = dynamic_cast<MatrixLine*>(builder.FindComponent("L1"));
    ASSERT_NE(line, nullptr);
    // Ten cells 20 wide at a pitch of (220 - 20) / 9: bits 0 and 2 of 5 are on.
    EXPECT_NEAR(line->GetPitch(), 200.0f / 9.0f, 1e-4);
    // Cell k begins at k * 22.2 and is 20 wide: cell 1 covers about 22 to 42, cell 2 about 44 to
    // 64 and cell 9 200 to 220. Row 2 starts at y 30, so y 40 is its middle.
    EXPECT_TRUE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(root),
                                         {{"cell 0 on", 8, 10, kOnColour}, {"cell 1 off", 30, 10, kOff},
                                          {"cell 2 on", 52, 10, kOnColour}, {"cell 9 off", 210, 10, kOff},
                                          {"row 2: only cell 1", 30, 40, kOff}},
                                         "matrix"));
    // The probe has to fail here: a masked cell is not drawn, not even in the off colour.
    EXPECT_FALSE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(root), {{"row 2, cell 0 masked", 8, 40, kOff}},
                                          "matrix-masked"));
    // A press at x 20: (20 / 4 + 20) / 22.2 is cell 1: 5 with bit 1 becomes 7.
    ZephGuiTest::MouseEventBuilder(*line).Click(20, 10);
    EXPECT_EQ(line->GetLastBits(), 7u);
    // By the same sum, (20 / 4 + 60) / 22.2 is 2.9, cut to 2.
    EXPECT_EQ(line->ColumnAt(60), 2);
    // Row 2 has cell 1 only: a press on cell 0 writes nothing.
    auto* second = dynamic_cast<MatrixLine*>(builder.FindComponent("L2"));
    ZephGuiTest::MouseEventBuilder(*second).Click(4, 10);
    EXPECT_EQ(second->GetLastBits(), 0u);
}

// A mask that reads as no cell at all is logged as a warning of the GUI description.
TEST_F(SwitchMatrix, AnUnknownMaskIsAWarning)
{
    // Must exist before Build, because the warning is logged while the matrix is built.
    ZephTest::LogCapture log({"description"});
    std::string matrix = kMatrix;
    // 10 is the length of mask="0x2". Row 1's mask does not match the search, so row 2 is the one
    // changed.
    matrix.replace(matrix.find("mask=\"0x2\""), 10, "mask=\"odd\"");
    ASSERT_TRUE(Build(matrix)) << builder.GetLastError();
    EXPECT_EQ(log.LevelOf("unknown mask :odd"), "warning") << log.All();
}

TEST_F(SwitchMatrix, TheHighlightFollowsTheCellUnderTheMouse)
{
    ASSERT_TRUE(Build(kMatrix)) << builder.GetLastError();
    auto* highlight = dynamic_cast<MatrixHighlight*>(builder.FindComponent("H"));
    auto* line = dynamic_cast<MatrixLine*>(builder.FindComponent("L2"));
    ASSERT_NE(highlight, nullptr);
    ASSERT_EQ(highlight->GetColumnXs().size(), 10u);
    EXPECT_EQ(highlight->GetColumnXs()[0], 10);
    // Column positions are cell centres, cut to whole pixels: 10 + 66 = 76 for column 3.
    EXPECT_EQ(highlight->GetColumnXs()[3], 10 + static_cast<int>(3 * 200.0f / 9.0f));
    ZephGuiTest::MouseEventBuilder mouse(*line);
    mouse.Move(77, 10);
    EXPECT_EQ(highlight->GetHoveredColumn(), 3);
    // The mouse position is relative to the line, but the row is reported at the line's y inside
    // the highlight.
    EXPECT_EQ(highlight->GetHoveredRowY(), 30);
    // 21 is 11 pixels from both column 0 at 10 and column 1 at 32. That is within half a pitch,
    // 11.1, and the lower column wins the tie.
    mouse.Move(21, 10);
    EXPECT_EQ(highlight->GetHoveredColumn(), 0) << "half a pitch from a column still counts";
    // The last column is at 210, so 235 is 25 pixels away, more than half a pitch.
    mouse.Move(235, 10);
    EXPECT_EQ(highlight->GetHoveredColumn(), -1) << "past the last column";

    // A root and builder of their own keep the failed build apart from the matrix above.
    SmartComponent freshRoot("View Component");
    TestBuilder fresh(parameters, &freshRoot);
    const std::string path = files.Write("bad.xml", R"(<rootnode><components x="0" y="0" w="400" h="200">
        <matrixline title="B" param="Row1" img-on="missing.png"/></components></rootnode>)");
    // Unlike an unknown mask, which is just logged, a missing image makes the build fail.
    EXPECT_FALSE(fresh.BuildUI(path, "", false));
    EXPECT_NE(fresh.GetLastError().find("Can't find image missing.png for matrixline B"), std::string::npos)
        << fresh.GetLastError();
}

} // namespace
