// The older curve editors: points by their top-left corners inside the area that keeps them
// whole, a press that adds a point without dragging it, the curve loaded and read back as
// fractions, and the point count that stacks new points at the bottom-right corner.

#include "../DeclarativeUI/BuilderTestSupport.h"
#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/widgets/editors/VelocityCurveEditor.h"
#include "jucekestovalib/src/widgets/editors/DeprecatedCurveEditors.h"
#include "support/gui/GuiTestSupport.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace ActionTest;
using Kestova::JuceKestovaLib::DeprecatedBasicCurveEditor;
using Kestova::JuceKestovaLib::DeprecatedVelocityCurveEditor;

// Ids 0 to 127 are the keys, so the count takes the next one and the pairs follow from 129, X on
// odd ids and Y on even: pair 1 is 131 and 132.
constexpr std::uint32_t kDeprecatedCount = 128;
// The most points the parameters can hold. The count parameter holds points / 4, so two points
// read 0.5 and three 0.75.
constexpr int kDeprecatedPairs = 4;

using ZephGuiTest::MouseEventOn;

// 240 x 140 pixels with 40-pixel points: top-left corners in 200 x 100.
struct Older
{
    // Declared before the editor: members go in reverse order, so the editor is destroyed while
    // the context and model it was created with still exist.
    Model model;
    BuilderContext context;
    std::unique_ptr<DeprecatedVelocityCurveEditor> editor;

    // Adds the parameters, binds them to the context, creates the editor from XML that names them,
    // then sizes and finishes it. Each step uses what the one before it set up.
    Older()
    {
        for (std::uint32_t n = 0; n < 128; ++n)
            model.Add(n, {"Key" + std::to_string(n)});
        // Five steps for 0 to 4 points, starting at 2 / 4 = 0.5, so the editor opens with two
        // points.
        model.Add(kDeprecatedCount, {"Count", kDeprecatedPairs + 1, 2.0f / kDeprecatedPairs});
        // Pair 0 starts at (0, 0) and the others at (1, 1), which makes the two pairs in use at
        // first the ends of the diagonal.
        for (int p = 0; p < kDeprecatedPairs; ++p) {
            model.Add(129 + 2 * p, {"X" + std::to_string(p), 0, p == 0 ? 0.0f : 1.0f});
            model.Add(130 + 2 * p, {"Y" + std::to_string(p), 0, p == 0 ? 0.0f : 1.0f});
        }
        model.Bind(context);
        // The children come in the order of the ids: the keys, the count, then X and Y of each
        // pair in turn.
        std::string xml = "<velocitycurveeditor>";
        for (int n = 0; n < 128; ++n)
            xml += "<multiple_params param=\"Key" + std::to_string(n) + "\"/>";
        xml += "<multiple_params param=\"Count\"/>";
        for (int p = 0; p < kDeprecatedPairs; ++p)
            xml += "<multiple_params param=\"X" + std::to_string(p) + "\"/><multiple_params param=\"Y" + std::to_string(p) + "\"/>";
        xml += "</velocitycurveeditor>";
        Xml doc(xml);
        editor = DeprecatedVelocityCurveEditor::Create(doc.Root(), "Older", context);
        // The size is set before the points are placed, because their pixel positions come from
        // it: 240 - 40 leaves 200 columns and 140 - 40 leaves 100 rows.
        editor->setBounds(0, 0, 240, 140);
        editor->UpdateAfterChildrenLoading();
    }
};

TEST(DeprecatedCurveEditors, LoadsAsTheDiagonalAndKeepsDraggedPointsWhole)
{
    // Made directly, with no parameters or XML, so this covers the point handling of the base
    // editor alone.
    auto basic = std::make_unique<DeprecatedBasicCurveEditor>("Basic", false, false, false, 0);
    basic->setBounds(0, 0, 240, 140);
    basic->UpdateAfterChildrenLoading();
    // Rows grow downwards, so the curve's start at value 0 has its corner at row 100 and its end
    // at value 1 at row 0.
    ASSERT_EQ(basic->GetPointCount(), 2);
    EXPECT_EQ(basic->TopLeft(0), juce::Point<int>(0, 100));
    EXPECT_EQ(basic->TopLeft(1), juce::Point<int>(200, 0));
    // Far past the bottom-right: the point stops one diameter inside.
    auto& last = basic->GetPoint(1);
    // The middle of a 40-pixel point in its own coordinates. Unlimited, the drag by 500 would take
    // the corner from (200, 0) to (700, 500).
    const juce::Point<float> c(20.0f, 20.0f);
    last.mouseDown(MouseEventOn(last, c, c));
    last.mouseDrag(MouseEventOn(last, c + juce::Point<float>(500.0f, 500.0f), c));
    last.mouseUp(MouseEventOn(last, c, c));
    EXPECT_EQ(basic->TopLeft(1), juce::Point<int>(200, 100));
}

TEST(DeprecatedCurveEditors, APressAddsAPointThatTheSameGestureDoesNotDrag)
{
    Older o;
    // The middle of the editor. The new point is centred on the press, so its corner is (120 - 20,
    // 70 - 20) = (100, 50).
    const juce::Point<float> at(120.0f, 70.0f);
    o.editor->mouseDown(MouseEventOn(*o.editor, at, at));
    ASSERT_EQ(o.editor->GetPointCount(), 3);
    // Points are kept in order of x: the new one takes index 1 and the old end point moves to
    // index 2.
    EXPECT_EQ(o.editor->TopLeft(1), juce::Point<int>(100, 50));
    o.editor->mouseDrag(MouseEventOn(*o.editor, at + juce::Point<float>(40.0f, 0.0f), at));
    EXPECT_EQ(o.editor->TopLeft(1), juce::Point<int>(100, 50)) << "the new point waits for its own press";
    EXPECT_FLOAT_EQ(o.model[kDeprecatedCount].value, 3.0f / kDeprecatedPairs);
    // Pair 1 as fractions: 100 / 200 across, and 1 - 50 / 100 upwards.
    EXPECT_FLOAT_EQ(o.model[131].value, 0.5f) << "written unrounded";
    EXPECT_FLOAT_EQ(o.model[132].value, 0.5f);
}

TEST(DeprecatedCurveEditors, CurvePointsRoundTripAndTooManyAreRefused)
{
    Older o;
    // Only the second y is out of range, which shows that it is limited on its own while its x is
    // kept.
    o.editor->SetCurvePoints({{0.0f, 0.0f}, {0.25f, 1.5f}, {1.0f, 1.0f}});
    const auto points = o.editor->GetCurvePoints();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_FLOAT_EQ(points[1].first, 0.25f);
    EXPECT_FLOAT_EQ(points[1].second, 1.0f) << "1.5 limited to the top";
    // Five points, one more than there are pairs of parameters to write them to.
    EXPECT_THROW(o.editor->SetCurvePoints(std::vector<std::pair<float, float>>(kDeprecatedPairs + 1, {0.5f, 0.5f})),
                 Kestova::CException);
    EXPECT_EQ(o.editor->GetPointCount(), 3) << "the refused load changed nothing";
}

TEST(DeprecatedCurveEditors, ACountOfFourStacksTwoPointsAtTheBottomRight)
{
    Older o;
    // Setting the value only changes the model; Notify is what brings the new count to the editor.
    o.model[kDeprecatedCount].value = 1.0f; // 4 of 4
    o.model.Notify(kDeprecatedCount);
    ASSERT_EQ(o.editor->GetPointCount(), 4);
    // Added after the end point (equal x goes after): they wait there for their parameters.
    EXPECT_EQ(o.editor->TopLeft(2), juce::Point<int>(200, 100));
    // The start and end points keep indexes 0 and 1, so the two added ones are 2 and 3, both at
    // the corner for x = 1, y = 0.
    EXPECT_EQ(o.editor->TopLeft(3), juce::Point<int>(200, 100));
}

// "velocitycurveeditor" makes the current editor; with the builder's flag for the maker's other
// product it makes the older one.
TEST(DeprecatedCurveEditors, TheBuildersVariantFlagPicksTheOlderVelocityEditor)
{
    // Both passes build the same XML and differ only in the flag, so the flag alone decides the
    // type. The files, table and root are made anew in each pass.
    for (const bool older : {false, true}) {
        BuilderTest::GuiFiles files;
        ParameterTable table;
        std::string children;
        for (int n = 0; n < 128; ++n) {
            table.Add(static_cast<std::uint32_t>(n + 1), {"Key" + std::to_string(n), {}, 0.0f, 0.0f});
            children += "<multiple_params param=\"Key" + std::to_string(n) + "\"/>";
        }
        // With five items 0.5 is item 2, so the editor starts with two points.
        table.Add(200, {"Count", {"0", "1", "2", "3", "4"}, 0.5f, 0.5f});
        children += "<multiple_params param=\"Count\"/>";
        for (int p = 0; p < kDeprecatedPairs; ++p) {
            table.Add(static_cast<std::uint32_t>(201 + 2 * p), {"X" + std::to_string(p), {}, p == 0 ? 0.0f : 1.0f, 0.0f});
            table.Add(static_cast<std::uint32_t>(202 + 2 * p), {"Y" + std::to_string(p), {}, p == 0 ? 0.0f : 1.0f, 0.0f});
            children += "<multiple_params param=\"X" + std::to_string(p) + "\"/><multiple_params param=\"Y" + std::to_string(p) + "\"/>";
        }
        const std::string path = files.Write("velocity.xml", R"(<rootnode><components x="0" y="0" w="300" h="200">)"
                                                                 R"(<velocitycurveeditor title="Curve" x="0" y="0" w="240" h="140">)"
                                                                 + children + "</velocitycurveeditor></components></rootnode>");
        SmartComponent root("root");
        BuilderTest::TestBuilder builder{table, &root};
        // The flag has to be set before BuildUI, which is where the tag is turned into a
        // component.
        if (older)
            builder.SetBuildFlags(Kestova::JuceKestovaLib::DeclarativeUI::UIBuilder::kFlagOlderVelocityEditor);
        ASSERT_TRUE(builder.BuildUI(path, "", false)) << builder.GetLastError();
        SmartComponent* made = builder.FindComponent("Curve");
        ASSERT_NE(made, nullptr);
        // Each pass checks both types, so a component of neither kind fails as well.
        EXPECT_EQ(dynamic_cast<DeprecatedVelocityCurveEditor*>(made) != nullptr, older);
        EXPECT_EQ(dynamic_cast<Kestova::JuceKestovaLib::VelocityCurveEditor*>(made) != nullptr, !older);
    }
}

} // namespace
