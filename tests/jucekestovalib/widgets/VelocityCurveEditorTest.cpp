// The basic and the velocity curve editors on a parameter model: points kept between their
// neighbours and inside the editor, the parameters written in steps of 1/127 at every edit and
// followed at every change, and the fading lines of the velocities played.

#include "basictools/Exception.h"
#include "jucekestovalib/src/widgets/editors/BasicCurveEditor.h"
#include "jucekestovalib/src/widgets/editors/VelocityCurveEditor.h"
#include "support/gui/GuiTestSupport.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace ActionTest;
using Kestova::JuceKestovaLib::BasicCurveEditor;
using Kestova::JuceKestovaLib::DraggablePoint;
using Kestova::JuceKestovaLib::VelocityCurveEditor;

// Drives the two curve editors with hand-made mouse events and checks where the points land, in
// pixels. The basic editor is tested alone; the velocity editor is tested through a model whose
// ids are laid out as 128 keys, then the point count, then x and y pairs. A drag on a point must
// end up in the parameters, and a notified parameter must move the points, so the tests convert
// between pixels and steps of 1/127 in both directions. Timer ticks are called by hand, which
// keeps the fading lines independent of real time.
constexpr std::uint32_t kVelocityCount = 128;
constexpr std::uint32_t kFirstPair = 129;
constexpr int kVelocityPairs = 4;
constexpr int kVelocityWidth = 254;
constexpr int kVelocityHeight = 127;

// Uses the rounded constant for 1/127 rather than a division. The exact comparisons below, such as
// Step(127) for a full value, need the same float product and not a literal 1.
float Step(int steps) { return static_cast<float>(steps) * 0.007874016f; }

// Pairs are interleaved from id 129: point 1 has its x at 131 and its y at 132.
std::uint32_t XId(int point) { return kFirstPair + 2 * static_cast<std::uint32_t>(point); }
std::uint32_t YId(int point) { return XId(point) + 1; }

using ZephGuiTest::MouseEventOn;

// Presses at the middle of the point and moves in a single drag event, so dx and dy are the shift
// asked of the point's centre before any limit applies. The release carries no button.
void DragBy(DraggablePoint& p, float dx, float dy)
{
    const juce::Point<float> c(static_cast<float>(p.getWidth()) / 2.0f, static_cast<float>(p.getHeight()) / 2.0f);
    p.mouseDown(MouseEventOn(p, c, c));
    p.mouseDrag(MouseEventOn(p, c + juce::Point<float>(dx, dy), c));
    p.mouseUp(MouseEventOn(p, c + juce::Point<float>(dx, dy), c, {}));
}

// 254 x 127 pixels: a step of 1/127 is two pixels across and one down.
struct VelocityEditor
{
    // The editor is declared last and so destroyed first, while the model and the context it is
    // bound to still exist.
    Model model;
    BuilderContext context;
    std::unique_ptr<VelocityCurveEditor> editor;

    explicit VelocityEditor(int count = 2, const std::string& attributes = "")
    {
        // The ids 0 to 127 are the keys, so a test can set id 64 to play key 64.
        for (std::uint32_t n = 0; n < 128; ++n)
            model.Add(n, {"Key" + std::to_string(n)});
        // The count is held as a fraction of the four pairs: 2 points are 0.5 and 3 points are
        // 0.75.
        model.Add(kVelocityCount, {"Count", kVelocityPairs + 1, static_cast<float>(count) / kVelocityPairs});
        // The first point starts at (0, 0) and the others at (1, 1), including the pairs beyond
        // the count.
        for (int p = 0; p < kVelocityPairs; ++p) {
            model.Add(XId(p), {"X" + std::to_string(p), 0, p == 0 ? 0.0f : 1.0f});
            model.Add(YId(p), {"Y" + std::to_string(p), 0, p == 0 ? 0.0f : 1.0f});
        }
        model.Bind(context);
        std::string xml = "<velocitycurveeditor " + attributes + ">";
        // The order of these children gives them their meaning: the keys first, then the count,
        // then x before y for each point. It follows the order of the ids in the model.
        for (int n = 0; n < 128; ++n)
            xml += "<multiple_params param=\"Key" + std::to_string(n) + "\"/>";
        xml += "<multiple_params param=\"Count\"/>";
        for (int p = 0; p < kVelocityPairs; ++p)
            xml += "<multiple_params param=\"X" + std::to_string(p) + "\"/><multiple_params param=\"Y" +
                   std::to_string(p) + "\"/>";
        xml += "</velocitycurveeditor>";
        Xml doc(xml);
        editor = VelocityCurveEditor::Create(doc.Root(), "Velocity", context);
        // The size comes before the points are built, since their pixel places are worked out from
        // it.
        editor->setBounds(0, 0, kVelocityWidth, kVelocityHeight);
        editor->UpdateAfterChildrenLoading();
    }
    // Acts as a change from outside the editor: the value is stored directly and the editor hears
    // of it through Notify. Such a change does not go into the writes counter, which the tests use
    // for what the editor itself writes.
    void Set(std::uint32_t id, float value)
    {
        model[id].value = value;
        model.Notify(id);
    }
};

TEST(BasicCurveEditor, StartsWithTwoPointsOfFiftyPixelsAndKeepsTheEnds)
{
    auto editor = std::make_unique<BasicCurveEditor>("Curve", false, true, true, 0);
    editor->setBounds(0, 0, 200, 100);
    editor->UpdateAfterChildrenLoading();
    ASSERT_EQ(editor->GetPointCount(), 2);
    EXPECT_EQ(editor->GetPoint(0).getWidth(), 50) << "no bg-image: 50 pixels across";
    EXPECT_EQ(editor->GetPointCentre(0), juce::Point<int>(0, 1));
    EXPECT_EQ(editor->GetPointCentre(1), juce::Point<int>(200, 0)) << "the last point is held at the right edge";
    // Right presses on the end points keep them.
    for (int i : {0, 1}) {
        auto& point = editor->GetPoint(i);
        const juce::Point<float> c(25.0f, 25.0f);
        point.mouseDown(MouseEventOn(point, c, c, juce::ModifierKeys::rightButtonModifier));
        point.mouseUp(MouseEventOn(point, c, c, {}));
    }
    EXPECT_EQ(editor->GetPointCount(), 2);
    // Dragging the fixed ends sideways moves them only up and down.
    DragBy(editor->GetPoint(0), 80.0f, 40.0f);
    EXPECT_EQ(editor->GetPointCentre(0), juce::Point<int>(0, 41));
    // The wanted y of 500 is limited to the editor's height of 100.
    DragBy(editor->GetPoint(1), -80.0f, 500.0f);
    EXPECT_EQ(editor->GetPointCentre(1), juce::Point<int>(200, 100)) << "y stays inside the editor";
}

TEST(BasicCurveEditor, APressAddsAPointThatTheSameGestureDragsBetweenItsNeighbours)
{
    auto editor = std::make_unique<BasicCurveEditor>("Curve", false, true, true, 0);
    editor->setBounds(0, 0, 200, 100);
    editor->UpdateAfterChildrenLoading();
    const juce::Point<float> at(100.0f, 50.0f);
    // The press goes to the editor, not to a point. The drag and release that follow are sent to
    // the editor too, as JUCE keeps sending a gesture to the component that was pressed, so the
    // editor must pass them on to the new point.
    editor->mouseDown(MouseEventOn(*editor, at, at));
    ASSERT_EQ(editor->GetPointCount(), 3);
    EXPECT_EQ(editor->GetPointCentre(1), juce::Point<int>(100, 50));
    // Asks for x = 400 and y = 30; x stops at 200, where the last point stands, and y is free to
    // follow.
    editor->mouseDrag(MouseEventOn(*editor, at + juce::Point<float>(300.0f, -20.0f), at));
    editor->mouseUp(MouseEventOn(*editor, at + juce::Point<float>(300.0f, -20.0f), at, {}));
    EXPECT_EQ(editor->GetPointCentre(1), juce::Point<int>(200, 30)) << "stops at the next point's centre";
    // A right press removes a middle point.
    auto& middle = editor->GetPoint(1);
    const juce::Point<float> c(25.0f, 25.0f);
    // No release is sent afterwards: this press takes the point away, so the reference must not be
    // used again.
    middle.mouseDown(MouseEventOn(middle, c, c, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ(editor->GetPointCount(), 2);
}

TEST(BasicCurveEditor, NoPressAddsAPointPastTheMaximum)
{
    auto editor = std::make_unique<BasicCurveEditor>("Curve", false, false, false, 0);
    editor->setBounds(0, 0, 200, 100);
    editor->UpdateAfterChildrenLoading();
    // The limit includes the two end points, so only the first of the two presses below finds
    // room.
    editor->SetMaxPoints(3);
    for (float x : {50.0f, 120.0f}) {
        const juce::Point<float> at(x, 40.0f);
        editor->mouseDown(MouseEventOn(*editor, at, at));
        editor->mouseUp(MouseEventOn(*editor, at, at, {}));
    }
    EXPECT_EQ(editor->GetPointCount(), 3);
}

TEST(BasicCurveEditor, AResizeScalesThePointsAndKeepsTheirPlaces)
{
    auto editor = std::make_unique<BasicCurveEditor>("Curve", false, true, true, 0);
    editor->setBounds(0, 0, 200, 100);
    editor->UpdateAfterChildrenLoading();
    const juce::Point<float> at(100.0f, 50.0f);
    editor->mouseDown(MouseEventOn(*editor, at, at));
    editor->mouseUp(MouseEventOn(*editor, at, at, {}));
    editor->setBounds(0, 0, 400, 150);
    // Each axis scales by its own factor: x doubles from 100 to 200, while y grows by 1.5 from 50
    // to 75. The point's size grows by 1.5, and an even width puts its half on a whole pixel.
    editor->UpdateLayout();
    EXPECT_EQ(editor->GetPoint(1).getWidth(), 76) << "75 rounded up to even";
    EXPECT_EQ(editor->GetPointCentre(1), juce::Point<int>(200, 75));
}

TEST(VelocityCurveEditor, DraggingAPointWritesEveryPointInStepsOf127th)
{
    VelocityEditor e(3);
    // Point 1 from its parameters: (0.5, 0.5) is pixel (127, 63).
    e.Set(XId(1), 0.5f);
    // The y axis is turned over: 1 is the top. The 63.5 pixels that 0.5 gives are cut to 63.
    e.Set(YId(1), 0.5f);
    ASSERT_EQ(e.editor->GetPointCount(), 3);
    EXPECT_EQ(e.editor->GetPointCentre(1), juce::Point<int>(127, 63));
    // Moves from (127, 63) to (148, 93). One drag writes the whole curve, so the count and the
    // untouched neighbours are checked as well.
    DragBy(e.editor->GetPoint(1), 21.0f, 30.0f);
    EXPECT_EQ(e.editor->GetPointCentre(1), juce::Point<int>(148, 93));
    EXPECT_FLOAT_EQ(e.model[kVelocityCount].value, 3.0f / kVelocityPairs);
    EXPECT_FLOAT_EQ(e.model[XId(1)].value, 74.0f * 0.007874016f) << "148 / 254 x 127 = 74";
    EXPECT_FLOAT_EQ(e.model[YId(1)].value, 34.0f * 0.007874016f) << "(1 - 93 / 127) x 127 = 34";
    EXPECT_FLOAT_EQ(e.model[XId(0)].value, 0.0f);
    EXPECT_FLOAT_EQ(e.model[YId(0)].value, 0.0f);
    EXPECT_FLOAT_EQ(e.model[XId(2)].value, 127.0f * 0.007874016f);
    EXPECT_EQ(e.model[XId(3)].writes, 0) << "pairs past the count are not written";
}

TEST(VelocityCurveEditor, TheEndPointsSitOnTheEdgesWhateverTheirParametersSay)
{
    VelocityEditor e(2);
    // The stored x values are even in the wrong order, 0.4 before 0.3, and both are ignored. Only
    // y counts: 0.2 gives pixel 101 and 0.8 gives pixel 25.
    e.Set(XId(0), 0.4f);
    e.Set(YId(0), 0.2f);
    e.Set(XId(1), 0.3f);
    e.Set(YId(1), 0.8f);
    EXPECT_EQ(e.editor->GetPointCentre(0), juce::Point<int>(0, static_cast<int>(kVelocityHeight * 0.8f)));
    EXPECT_EQ(e.editor->GetPointCentre(1), juce::Point<int>(kVelocityWidth, static_cast<int>(kVelocityHeight * (1.0f - 0.8f))));
}

TEST(VelocityCurveEditor, APointCountChangeRebuildsThePointsAndABelowTwoCountIsIgnored)
{
    VelocityEditor e(2);
    // The third pair is set before the count, so its values are in place when the count change
    // builds a point from them.
    e.Set(XId(2), 1.0f);
    e.Set(kVelocityCount, 3.0f / kVelocityPairs);
    EXPECT_EQ(e.editor->GetPointCount(), 3);
    // A count of 1 would leave a curve without two ends, so the three points stay as they were.
    e.Set(kVelocityCount, 1.0f / kVelocityPairs);
    EXPECT_EQ(e.editor->GetPointCount(), 3);
}

TEST(VelocityCurveEditor, APressOnTheEmptyAreaAtTheMaximumWritesButAddsNothing)
{
    // Starts with four points, as many as there are parameter pairs. The counters are cleared so
    // that the check sees only this gesture: one write for the press and release together.
    VelocityEditor e(kVelocityPairs);
    for (int p = 0; p < kVelocityPairs; ++p)
        e.model[XId(p)].writes = 0;
    const juce::Point<float> at(60.0f, 60.0f);
    e.editor->mouseDown(MouseEventOn(*e.editor, at, at));
    e.editor->mouseUp(MouseEventOn(*e.editor, at, at, {}));
    EXPECT_EQ(e.editor->GetPointCount(), kVelocityPairs);
    EXPECT_EQ(e.model[XId(0)].writes, 1) << "the curve is written all the same";
}

TEST(VelocityCurveEditor, APlayedVelocityDrawsALineThatFadesAndARepeatRestartsIt)
{
    // Declared before the editor so that JUCE's message thread objects outlive the editor and its
    // timer.
    juce::ScopedJuceInitialiser_GUI gui;
    VelocityEditor e(2);
    e.Set(64, 1.0f);
    EXPECT_EQ(e.editor->GetVelocityAge(64), VelocityCurveEditor::kFadeSteps);
    EXPECT_TRUE(e.editor->isTimerRunning());
    EXPECT_EQ(e.editor->VelocityLineX(1.0f), kVelocityWidth - 25) << "half a point left of the right edge";
    // The age counts down by one per tick from 20, so five ticks leave 15.
    for (int tick = 0; tick < 5; ++tick)
        e.editor->timerCallback();
    EXPECT_EQ(e.editor->GetVelocityAge(64), 15);
    // The repeat comes while the line is still fading. It takes over the new value and puts the
    // age back to 20 instead of waiting for the old line to end.
    e.Set(64, 0.5f);
    EXPECT_EQ(e.editor->GetVelocityAge(64), 20);
    EXPECT_FLOAT_EQ(e.editor->GetVelocityValue(64), 0.5f);
    e.Set(65, 0.0f); // a key let go reports 0: no line
    EXPECT_EQ(e.editor->GetVelocityAge(65), 0);
    // Twenty ticks bring the only line to 0, and with nothing left to fade the timer stops itself.
    for (int tick = 0; tick < 20; ++tick)
        e.editor->timerCallback();
    EXPECT_FALSE(e.editor->isTimerRunning());
}

// With "handle-inset" the points keep a hovered dot's radius (17 pixels for the 50-pixel points)
// from every edge: the editor below is the one above with that margin round it, so a step of
// 1/127 is still two pixels across and one down inside it.
struct InsetVelocityEditor : VelocityEditor
{
    static constexpr int kInset = 17;
    // The base constructor has already sized and loaded the editor at 254 x 127. The body enlarges
    // it to 288 x 161 and loads it again, so that the points are placed with the margin left free
    // inside.
    InsetVelocityEditor() : VelocityEditor(2, "firstxaxisfixed=\"1\" lastxaxisfixed=\"1\" handle-inset=\"1\"")
    {
        editor->setBounds(0, 0, kVelocityWidth + 2 * kInset, kVelocityHeight + 2 * kInset);
        editor->UpdateAfterChildrenLoading();
    }
};

TEST(VelocityCurveEditor, WithAnInsetTheAxesRunInsideItAndADragStillReachesBothEnds)
{
    InsetVelocityEditor e;
    constexpr int kInset = InsetVelocityEditor::kInset;
    ASSERT_EQ(e.editor->HandleInset(), kInset);
    // Half the hovered dot's diameter, scaled to a 50-pixel point, plus about 1.9 pixels for the
    // half of the outline that lies outside the circle.
    const float radius = DraggablePoint::kHoverDiameter * 0.5f * 50.0f / DraggablePoint::kReferenceSize + 50.0f / 26.0f;
    EXPECT_LE(radius, static_cast<float>(kInset)) << "a hovered dot and its outline fit in the inset";
    // The parameters' corners are the inset's corners.
    e.Set(YId(1), 1.0f);
    EXPECT_EQ(e.editor->GetPointCentre(0), juce::Point<int>(kInset, kInset + kVelocityHeight));
    EXPECT_EQ(e.editor->GetPointCentre(1), juce::Point<int>(kInset + kVelocityWidth, kInset));
    // A middle point from its parameters: (0.5, 0.5) is pixel (127, 63) inside the inset.
    e.Set(XId(1), 1.0f);
    e.Set(XId(2), 1.0f);
    e.Set(YId(2), 1.0f);
    e.Set(XId(1), 0.5f);
    e.Set(YId(1), 0.5f);
    e.Set(kVelocityCount, 3.0f / kVelocityPairs);
    ASSERT_EQ(e.editor->GetPointCount(), 3);
    EXPECT_EQ(e.editor->GetPointCentre(1), juce::Point<int>(kInset + 127, kInset + 63));
    // A drag writes the place on the axes in steps of 1/127, and one past any edge stops on the
    // inset line: exactly 0 or 127.
    DragBy(e.editor->GetPoint(1), 20.0f, 30.0f);
    EXPECT_EQ(e.editor->GetPointCentre(1), juce::Point<int>(kInset + 147, kInset + 93));
    EXPECT_FLOAT_EQ(e.model[XId(1)].value, Step(74)) << "147 / 254 x 127 = 73.5, to 74";
    EXPECT_FLOAT_EQ(e.model[YId(1)].value, Step(34)) << "(1 - 93 / 127) x 127 = 34";
    DragBy(e.editor->GetPoint(1), 0.0f, 500.0f);
    EXPECT_EQ(e.editor->GetPointCentre(1).y, kInset + kVelocityHeight);
    EXPECT_EQ(e.model[YId(1)].value, 0.0f) << "the bottom inset line is 0";
    // The point already stands at the top, so it is first taken to the bottom; the second drag
    // then has to travel the full height.
    DragBy(e.editor->GetPoint(2), 0.0f, 500.0f);
    DragBy(e.editor->GetPoint(2), 0.0f, -500.0f);
    EXPECT_EQ(e.editor->GetPointCentre(2), juce::Point<int>(kInset + kVelocityWidth, kInset));
    EXPECT_EQ(e.model[YId(2)].value, Step(127)) << "the top inset line is 127";
    EXPECT_EQ(e.model[XId(2)].value, Step(127));
    // Only y follows here: the first point is already at the left inset line and is held there.
    DragBy(e.editor->GetPoint(0), -500.0f, -500.0f);
    EXPECT_EQ(e.editor->GetPointCentre(0), juce::Point<int>(kInset, kInset));
    EXPECT_EQ(e.model[XId(0)].value, 0.0f);
    EXPECT_EQ(e.model[YId(0)].value, Step(127));
    // A velocity's line stands where the axis has that velocity.
    EXPECT_EQ(e.editor->VelocityLineX(0.0f), kInset);
    EXPECT_EQ(e.editor->VelocityLineX(1.0f), kInset + kVelocityWidth);
    // The curve read back and stored again lands on the same pixels.
    const auto points = e.editor->GetCurvePoints();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_FLOAT_EQ(points[1].first, 147.0f / kVelocityWidth);
    e.editor->SetCurvePoints(points);
    EXPECT_EQ(e.editor->GetPointCentre(1), juce::Point<int>(kInset + 147, kInset + kVelocityHeight));
}

// The corner points drawn whole: at 100 % and at a host's 200 % (a transform over the editor),
// the outline of each end point's dot shows on all four sides of its centre.
TEST(VelocityCurveEditor, WithAnInsetTheCornerPointsDrawWholeAt100And200Percent)
{
    juce::ScopedJuceInitialiser_GUI gui;
    InsetVelocityEditor e;
    e.Set(YId(1), 1.0f); // corners: bottom left and top right
    const juce::Colour outline = e.editor->mPointStyle.mColour;
    for (const float scale : {1.0f, 2.0f}) {
        const juce::Image shot = e.editor->createComponentSnapshot(e.editor->getLocalBounds(), true, scale);
        // Pictures are written only when the variable names a folder; unset or empty, the test
        // leaves no files.
        if (const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS"); keep != nullptr && *keep != '\0')
            ZephGuiTest::WritePng(shot, std::filesystem::path(keep) / ("velocity-inset-" + std::to_string(static_cast<int>(scale * 100.0f)) + ".png"));
        // The outline of a resting dot 20 pixels across, 3.8 pixels thick: 10 pixels from the centre.
        const auto at = [&](int point, int dx, int dy) {
            // Turns a place in the editor into a place in the snapshot. The first point's centre
            // is (17, 144), so 10 pixels to its left is (7, 144) at 100 % and (14, 288) at 200 %.
            const juce::Point<int> c = e.editor->GetPointCentre(point);
            return juce::Point<int>(static_cast<int>(static_cast<float>(c.x + dx) * scale),
                                    static_cast<int>(static_cast<float>(c.y + dy) * scale));
        };
        const std::string label = scale == 1.0f ? "100" : "200";
        // These are the sides that face the editor's edges, where a dot without enough margin
        // would be cut off.
        const juce::Point<int> l0 = at(0, -10, 0), b0 = at(0, 0, 10), r1 = at(1, 10, 0), t1 = at(1, 0, -10);
        EXPECT_TRUE(ZephGuiTest::ProbePixels(shot,
                                             {{"first point's left", l0.x, l0.y, outline, 40},
                                              {"first point's bottom", b0.x, b0.y, outline, 40},
                                              {"last point's right", r1.x, r1.y, outline, 40},
                                              {"last point's top", t1.x, t1.y, outline, 40}},
                                             "velocity-inset-" + label))
            << "at " << label << " %";
    }
}

TEST(VelocityCurveEditor, AnOddNumberOfPointParametersIsRefused)
{
    Model model;
    BuilderContext context;
    // 128 keys and the count leave a single parameter over, which cannot form an x and y pair.
    for (std::uint32_t n = 0; n < 130; ++n)
        model.Add(n, {"P" + std::to_string(n)});
    model.Bind(context);
    std::string xml = "<velocitycurveeditor>";
    for (int n = 0; n < 130; ++n)
        xml += "<multiple_params param=\"P" + std::to_string(n) + "\"/>";
    xml += "</velocitycurveeditor>";
    Xml doc(xml);
    try {
        // The refusal comes from Create itself, before the editor has a size or any points.
        VelocityCurveEditor::Create(doc.Root(), "Velocity", context);
        FAIL() << "accepted";
    } catch (const Kestova::CException& e) {
        EXPECT_NE(std::string(e.what()).find("Velocity curve editor - Wrong number of curve parameters"), std::string::npos);
    }
}

} // namespace
