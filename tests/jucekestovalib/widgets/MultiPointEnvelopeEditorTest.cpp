// The multi-segment editor on a small parameter model: where the points stand for the model's
// values, the drawn path against the bend formula at a table of positions, drags kept between
// neighbours, the click that adds and the right click that removes (one undo step each), bend
// handles, snapping, the model changing under the editor, the point style and the refusals.

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/Preset/IUndoSystem.h"
#include "jucekestovalib/src/widgets/editors/BasicMultiPointEnvelopEditor.h"
#include "support/gui/GuiTestSupport.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ActionTest;
using Kestova::CException;
using Kestova::JuceKestovaLib::BasicMultiPointEnvelopEditor;
using Kestova::JuceKestovaLib::DraggablePoint;
using Kestova::JuceKestovaLib::IUndoSystem;

// Counts the transactions the editor opens and closes, with their names.
class FakeUndo : public IUndoSystem
{
public:
    void AddLambdaChange(StepFunction, StepFunction, const std::string&) override {}
    bool IsEnabled() const override { return true; }
    void SetEnabled(bool) override {}
    std::int32_t GetCurrentIndex() const override { return 0; }
    // Grows with each opened transaction and stays there after it closes, unlike the fixed answers
    // of most other overrides here.
    std::int32_t GetSize() const override { return static_cast<std::int32_t>(names.size()); }
    std::string GetTransactionText(std::int32_t) const override { return {}; }
    void Undo() override {}
    bool CanUndo() const override { return false; }
    void Redo() override {}
    bool CanRedo() const override { return false; }
    bool IsNavigating() const override { return false; }
    void Clear() override {}
    void GoTo(std::int32_t) override {}
    // The name is recorded at the opening and the close is counted apart in ended, so a test can
    // check both halves: adding one point must leave one name and ended at 1. The flag argument is
    // ignored.
    void BeginTransaction(const std::string& name, bool) override
    {
        names.push_back(name);
        open = true;
    }
    // Counts a close even when none is open, so an unmatched one shows up as ended running ahead
    // of names.size().
    void EndTransaction(bool) override
    {
        open = false;
        ++ended;
    }
    void SetPendingDescription(const std::string&) override {}
    void MarkInTransaction() override {}
    std::int64_t StampTime() override { return 0; }
    bool IsInTransaction() const override { return open; }
    bool HasRecentDescription() const override { return false; }
    bool ShouldMergeChange() const override { return false; }
    void SetLastChangeFlag(std::int32_t) override {}

    std::vector<std::string> names;
    int ended = 0;
    bool open = false;
};

// The ids rest on this number: five X/Y pairs fill 0..9 and four tensions 10..13, below the roles
// at 100 and up. The rig's XML spells out max-points="5" by itself, so the two must change
// together.
constexpr int kMultiPointMax = 5;
constexpr std::uint32_t kMultiPointCount = 100;
constexpr std::uint32_t kPhasePoint = 101;
constexpr std::uint32_t kPhaseFraction = 102;
constexpr std::uint32_t kSnap = 103;
constexpr int kMultiPointWidth = 400;
// 232 is 200 pixels of level range plus half a point, 16 pixels, at the top and at the bottom:
// level 1 is centred at y = 16 and level 0 at y = 216. The width has no such margin, so times 0
// and 1 fall on x = 0 and x = 400.
constexpr int kMultiPointHeight = 232; // 32-pixel points: y = 16 + (1 - Y) x 200

// Ids 0..9: X and Y of five points; 10..13 the four tensions; then the roles.
struct MultiPointRig
{
    Model model;
    BuilderContext context;
    FakeUndo undo;
    // Declared last so that it is destroyed first: it was created with the context and a pointer
    // to undo, and both must still exist while it goes away.
    std::unique_ptr<BasicMultiPointEnvelopEditor> editor;

    // Takes the active points in time order. The text in extra lands inside the opening tag, so it
    // must be written as attributes; curves lists the normalised tensions from segment 0 on and
    // may be shorter than the number of segments.
    explicit MultiPointRig(const std::vector<std::pair<float, float>>& points, std::string extra = "",
                    std::vector<float> curves = {})
    {
        // All five slots are registered even when fewer points are given, because the XML below
        // names all of them; the spare ones hold 0. Point 1, for example, owns ids 2 and 3.
        for (int i = 0; i < kMultiPointMax; ++i) {
            const float x = i < static_cast<int>(points.size()) ? points[i].first : 0.0f;
            const float y = i < static_cast<int>(points.size()) ? points[i].second : 0.0f;
            model.Add(2 * i, {"P" + std::to_string(i + 1) + "X", 0, x});
            model.Add(2 * i + 1, {"P" + std::to_string(i + 1) + "Y", 0, y});
        }
        // One tension fewer than points, since a tension belongs to the segment between two of
        // them. A missing one becomes 0.5, which is a bend of (2 x 0.5 - 1) x 10 = 0, a straight
        // line.
        for (int j = 0; j + 1 < kMultiPointMax; ++j)
            model.Add(10 + j, {"T" + std::to_string(j + 1), 0, j < static_cast<int>(curves.size()) ? curves[j] : 0.5f});
        // The parameter holds the index of the last active point over the highest possible index,
        // not the number of points: three points give (3 - 1) / 4 = 0.5 and five give 1.
        model.Add(kMultiPointCount, {"Count", kMultiPointMax, (static_cast<float>(points.size()) - 1.0f) / (kMultiPointMax - 1)});
        model.Add(kPhasePoint, {"Phase Point", kMultiPointMax});
        model.Add(kPhaseFraction, {"Phase Fraction"});
        model.Add(kSnap, {"Snap", 2});
        model.Bind(context);
        std::string xml = "<multisegment segment-color=\"FF3FD0C8\" max-points=\"5\" max-tension=\"10\" "
                          "widgets-scale=\"0.5\" grid-size=\"16\" " + extra + ">";
        for (int i = 1; i <= kMultiPointMax; ++i)
            xml += "<multiple_params param=\"P" + std::to_string(i) + "X\" title=\"P" + std::to_string(i) +
                   "X\"/><multiple_params param=\"P" + std::to_string(i) + "Y\" title=\"P" + std::to_string(i) +
                   "Y\"/>";
        for (int j = 1; j < kMultiPointMax; ++j)
            xml += "<multiple_params param=\"T" + std::to_string(j) + "\" title=\"T" + std::to_string(j) + "\"/>";
        // These four are bound under titles that differ from the parameter names. The title is
        // what gives a parameter its role: an element without the title
        // EnvelopLastActivePointIndex is refused, as a later test checks.
        xml += "<multiple_params param=\"Count\" title=\"EnvelopLastActivePointIndex\"/>"
               "<multiple_params param=\"Phase Point\" title=\"Current Phase Position\"/>"
               "<multiple_params param=\"Phase Fraction\" title=\"Feedback Current Phase\"/>"
               "<multiple_params param=\"Snap\" title=\"Snap To Grid\"/></multisegment>";
        Xml doc(xml);
        editor = BasicMultiPointEnvelopEditor::Create(doc.Root(), "Env", context, &undo);
        // Sized before the last set-up call, so that the pixel positions the tests read belong to
        // a 400 x 232 editor.
        editor->setBounds(0, 0, kMultiPointWidth, kMultiPointHeight);
        editor->UpdateAfterChildrenLoading();
    }
    float Value(std::uint32_t id) { return model[id].value; }
    // Plays a change that comes from outside the editor. The value is stored before the
    // notification, so a listener that reads the model when told finds the new one.
    void Set(std::uint32_t id, float value)
    {
        model[id].value = value;
        model.Notify(id);
    }
    // The index must be below GetPointCount(), as the result is dereferenced unchecked. Ask again
    // after adding or removing a point, because the indices behind it shift.
    DraggablePoint& Point(int i) { return *editor->GetPoint(i); }
};

using ZephGuiTest::MouseEventOn;

// Sends the whole gesture straight to the component, without hit testing: press, half way, full
// way, release. Positions are in the component's own coordinates, and a zero distance makes it a
// plain click.
void Drag(juce::Component& c, juce::Point<float> from, juce::Point<float> by,
          juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    c.mouseDown(MouseEventOn(c, from, from, mods));
    c.mouseDrag(MouseEventOn(c, from + by * 0.5f, from, mods));
    c.mouseDrag(MouseEventOn(c, from + by, from, mods));
    // The release carries no button, so code that acts on a right click at this moment must
    // remember the button from the press.
    c.mouseUp(MouseEventOn(c, from + by, from, {}));
}

void DragPoint(DraggablePoint& p, float dx, float dy, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    // Half the width serves for both coordinates because a point's component is square; a 32-pixel
    // point is gripped at (16, 16).
    const juce::Point<float> centre(static_cast<float>(p.getWidth() / 2), static_cast<float>(p.getWidth() / 2));
    Drag(p, centre, {dx, dy}, mods);
}

// The expected centre for a level, cut to a whole pixel: 1 gives 16, 0.5 gives 116, 0.25 gives 166
// and 0 gives 216.
int PixelY(float y) { return static_cast<int>(16.0f + (1.0f - y) * 200.0f); }

// The outer points sit at times 0 and 1, and the three levels differ, so points that were mixed up
// would show in the checks.
const std::vector<std::pair<float, float>> kThree = {{0.0f, 0.25f}, {0.5f, 1.0f}, {1.0f, 0.5f}};

TEST(MultiPointEditor, PointsStandWhereTheModelPutsThem)
{
    MultiPointRig e(kThree);
    ASSERT_EQ(e.editor->GetPointCount(), 3);
    EXPECT_EQ(e.editor->GetPointSize(), 32);
    const int expected[][2] = {{0, PixelY(0.25f)}, {200, PixelY(1.0f)}, {400, PixelY(0.5f)}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(e.editor->CentreX(i), expected[i][0]) << "point " << i;
        EXPECT_EQ(e.editor->CentreY(i), expected[i][1]) << "point " << i;
        EXPECT_EQ(e.Point(i).getName().toStdString(), "Point " + std::to_string(i));
    }
    EXPECT_EQ(e.editor->GetSegment(1)->getName().toStdString(), "Segment 1");
    EXPECT_TRUE(e.Point(0).GetRing()) << "the first point is selected";
}

// The path's vertices of a bent segment lie on y0 + (y1 - y0) expm1(b t) / expm1(b), sampled
// once per pixel column; straight and nearly straight segments have no vertex inside.
TEST(MultiPointEditor, ThePathSamplesTheBendFormula)
{
    struct Case
    {
        const char* name;
        float curve; // normalised, 0.5 straight
    };
    // With a maximum tension of 10 these curves become bends of 6, -7, 10 and 0.4. The negative
    // one moves quickly at first, and the last is small but still far above the limit for drawing
    // straight.
    const Case cases[] = {{"slow start", 0.8f}, {"fast start", 0.15f}, {"extreme", 1.0f}, {"slight", 0.52f}};
    for (const Case& c : cases) {
        // Only segment 0 takes the bend under test; segment 1 stays at 0.5 so the same path also
        // shows how a straight segment is drawn.
        MultiPointRig e(kThree, "", {c.curve, 0.5f});
        const double b = (2.0 * c.curve - 1.0) * 10.0;
        const double x0 = e.editor->CentreX(0), y0 = e.editor->CentreY(0);
        const double x1 = e.editor->CentreX(1), y1 = e.editor->CentreY(1);
        std::vector<juce::Point<float>> vertices;
        juce::Path::Iterator it(e.editor->GetEnvelopePath());
        while (it.next())
            vertices.emplace_back(it.x1, it.y1);
        // A table of positions through the segment: t = 1/8, 1/4, ... 7/8.
        for (int k = 1; k < 8; ++k) {
            const double t = k / 8.0;
            // Segment 0 is 200 pixels wide, so an eighth is 25 pixels and each position is a whole
            // number; t = 1/8 is sampled at x = 25 and found in the vertex at 26.
            const double x = x0 + t * (x1 - x0); // a whole column: the vertex at x + 1 samples x
            // The fraction is 0 at t = 0 and 1 at t = 1, so the curve meets both points whatever
            // the bend. For a bend of 6 at t = 0.5 it is expm1(3) / expm1(6), about 0.047, which
            // puts y near 158.9 on the way from 166 to 16.
            const double formula = y0 + (y1 - y0) * std::expm1(b * t) / std::expm1(b);
            const auto found = std::find_if(vertices.begin(), vertices.end(), [&](juce::Point<float> v) {
                return std::fabs(v.x - (x + 1.0)) < 1e-3;
            });
            // Stops the test here, since the next line reads through the iterator.
            ASSERT_NE(found, vertices.end()) << c.name << " t " << t;
            EXPECT_NEAR(found->y, formula, 1e-3) << c.name << " t " << t;
        }
        // The straight second segment: its end follows its start directly.
        const auto end1 = std::find_if(vertices.begin(), vertices.end(), [&](juce::Point<float> v) {
            return v.x == static_cast<float>(x1) && v.y == static_cast<float>(y1);
        });
        ASSERT_NE(end1, vertices.end());
        // The vertex right after x = 200 must already be at x = 400; a sampled segment would have
        // put its columns in between.
        EXPECT_EQ((end1 + 1)->x, static_cast<float>(e.editor->CentreX(2))) << c.name;
    }
    MultiPointRig nearlyStraight(kThree, "", {0.5f + 0.0000025f, 0.5f}); // bend 0.00005
    // Counts vertices strictly between the two ends of segment 0, so the end points themselves do
    // not count.
    int inside = 0;
    juce::Path::Iterator it(nearlyStraight.editor->GetEnvelopePath());
    while (it.next())
        inside += it.x1 > 0.0f && it.x1 < 200.0f;
    EXPECT_EQ(inside, 0) << "a bend below 0.0001 is drawn straight";
}

TEST(MultiPointEditor, ADragStaysBetweenTheNeighboursAndWritesTheModel)
{
    struct Case
    {
        const char* name;
        int point;
        float dx;
        float dy;
        float x;
        float y;
    };
    // The centres start at x = 0, 200, 300 and 400. The first row moves point 1 to 200 - 40 = 160,
    // a time of 0.4, and from y = 16 to 66, a level of 0.75. The neighbour rows end exactly on the
    // neighbour's time, so two points may share one.
    const Case cases[] = {
        {"inside", 1, -40.0f, 50.0f, 160.0f / kMultiPointWidth, 1.0f - (PixelY(1.0f) + 50 - 16) / 200.0f},
        {"past the right neighbour", 1, 500.0f, 0.0f, 300.0f / kMultiPointWidth, 1.0f},
        {"past the left neighbour", 1, -500.0f, 0.0f, 0.0f, 1.0f},
        {"above the top", 1, 0.0f, -500.0f, 0.5f, 1.0f},
        {"below the bottom", 1, 0.0f, 500.0f, 0.5f, 0.0f},
        {"the first point keeps its time", 0, 100.0f, 0.0f, 0.0f, 0.25f},
        {"the last point keeps its time", 3, -100.0f, 0.0f, 1.0f, 0.5f},
    };
    for (const Case& c : cases) {
        // A new rig for each row, so no drag starts from where the previous one ended.
        MultiPointRig e({{0.0f, 0.25f}, {0.5f, 1.0f}, {0.75f, 0.3f}, {1.0f, 0.5f}});
        DragPoint(e.Point(c.point), c.dx, c.dy);
        EXPECT_NEAR(e.Value(2 * c.point), c.x, 1e-6f) << c.name;
        EXPECT_NEAR(e.Value(2 * c.point + 1), c.y, 1e-6f) << c.name;
        EXPECT_NEAR(e.editor->GetX(c.point), c.x, 1e-6f) << c.name;
        EXPECT_EQ(e.editor->CentreX(c.point), static_cast<int>(kMultiPointWidth * c.x)) << c.name;
    }
}

// Points are stored by position, so adding or removing one in the middle moves the values of those
// after it to other ids. The checks read the parameters directly to see that the whole row moved,
// not just the picture.
TEST(MultiPointEditor, AClickAddsAPointAndARightClickRemovesItEachInOneUndoStep)
{
    MultiPointRig e(kThree);
    // A click at x = 100 (left of point 1), then a drag of the new point at once.
    Drag(*e.editor, {100.0f, static_cast<float>(PixelY(0.5f))}, {20.0f, 0.0f});
    ASSERT_EQ(e.editor->GetPointCount(), 4);
    // Press, drag and release together leave a single entry, so one undo takes back the new point
    // along with its first move.
    EXPECT_EQ(e.undo.names, (std::vector<std::string>{"Env : Adding Point"}));
    EXPECT_EQ(e.undo.ended, 1);
    // Four points make 3 the last active index, out of a highest index of 4.
    EXPECT_NEAR(e.Value(kMultiPointCount), 3.0f / 4.0f, 1e-6f);
    EXPECT_NEAR(e.Value(2), 120.0f / kMultiPointWidth, 1e-6f) << "the new point 1 followed the drag";
    EXPECT_NEAR(e.Value(3), 0.5f, 1e-6f);
    // Ids 4 and 5 are X and Y of point 2, which now hold the (0.5, 1.0) that was in ids 2 and 3.
    EXPECT_FLOAT_EQ(e.Value(4), 0.5f) << "the old point 1 is point 2";
    EXPECT_FLOAT_EQ(e.Value(5), 1.0f);
    EXPECT_FLOAT_EQ(e.Value(7), 0.5f) << "the last point is point 3";
    EXPECT_EQ(e.editor->GetSelectedPoint(), 1);

    // A right press on point 2 removes it when the button is released.
    DragPoint(e.Point(2), 0.0f, 0.0f, juce::ModifierKeys::rightButtonModifier);
    ASSERT_EQ(e.editor->GetPointCount(), 3);
    EXPECT_EQ(e.undo.names, (std::vector<std::string>{"Env : Adding Point", "Env : Removing Point"}));
    EXPECT_EQ(e.undo.ended, 2);
    EXPECT_NEAR(e.Value(kMultiPointCount), 2.0f / 4.0f, 1e-6f);
    EXPECT_FLOAT_EQ(e.Value(4), 1.0f) << "the last point moved down a slot";

    // Neither the first nor the held last point goes, nor a point below the minimum.
    DragPoint(e.Point(0), 0.0f, 0.0f, juce::ModifierKeys::rightButtonModifier);
    DragPoint(e.Point(2), 0.0f, 0.0f, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(e.editor->GetPointCount(), 3);
    // A refused removal must not open a transaction either, or the history would gain a step that
    // changes nothing.
    EXPECT_EQ(e.undo.names.size(), 2u);
}

TEST(MultiPointEditor, AFullEditorAddsNothing)
{
    MultiPointRig e({{0.0f, 0.0f}, {0.2f, 0.2f}, {0.4f, 0.4f}, {0.6f, 0.6f}, {1.0f, 1.0f}});
    // x = 300 lies between the points at 240 and 400, where a click would add a point if a slot
    // were free.
    Drag(*e.editor, {300.0f, 100.0f}, {0.0f, 0.0f});
    EXPECT_EQ(e.editor->GetPointCount(), 5);
    EXPECT_TRUE(e.undo.names.empty());
}

TEST(MultiPointEditor, AHandleDragBendsTheSegmentInTheLogDomain)
{
    MultiPointRig e(kThree); // segment 0 rises on screen: its left point is lower (larger y)
    auto& handle = *e.editor->GetSegment(0);
    const juce::Point<float> mid(handle.getWidth() / 2.0f, handle.getHeight() / 2.0f);
    // Left point below the right one on screen (yl > yr): dragging down by 50 raises the bend
    // by a factor e of b + 1.
    Drag(handle, mid, {0.0f, 50.0f});
    // The drag works on log(b + 1): a straight segment starts at 0, 50 pixels add 1, and expm1(1)
    // gives a bend of about 1.718. The curve parameter is then (1.718 + 10) / 20, about 0.586.
    const float b = static_cast<float>(std::expm1(1.0));
    EXPECT_NEAR(handle.GetBend(), b, 1e-4f);
    EXPECT_NEAR(e.Value(10), (b + 10.0f) / 20.0f, 1e-5f) << "the curve parameter";
    // Ctrl: ten times finer.
    Drag(handle, mid, {0.0f, -50.0f}, juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    // Fifty pixels back up with Ctrl take off 0.1 instead of 1, so the logarithm goes from 1 to
    // 0.9 and the bend to about 1.46.
    EXPECT_NEAR(handle.GetBend(), static_cast<float>(std::expm1(std::log1p(b) - 0.1)), 1e-4f);
    // A double click straightens it and writes the model.
    handle.mouseDoubleClick(MouseEventOn(handle, mid, mid, juce::ModifierKeys::leftButtonModifier));
    EXPECT_FLOAT_EQ(handle.GetBend(), 0.0f);
    EXPECT_FLOAT_EQ(e.Value(10), 0.5f);
}

TEST(MultiPointEditor, TheModelMovesTheEditor)
{
    MultiPointRig e(kThree);
    e.Set(3, 0.0f); // point 1's level
    EXPECT_EQ(e.editor->CentreY(1), PixelY(0.0f));
    e.Set(kMultiPointCount, 3.0f / 4.0f); // a fourth point
    EXPECT_EQ(e.editor->GetPointCount(), 4);
    e.Set(kMultiPointCount, 1.0f / 4.0f); // two points
    EXPECT_EQ(e.editor->GetPointCount(), 2);
    // Its X parameter was set up as 0.5, which would be x = 200; being the last active point
    // overrides that.
    EXPECT_EQ(e.editor->CentreX(1), kMultiPointWidth) << "the last point stays at the right edge";
    e.Set(10, 1.0f); // segment 0 fully bent
    EXPECT_FLOAT_EQ(e.editor->GetSegment(0)->GetBend(), 10.0f);
    // The phase marker: between points 0 and 1, at the position the engine reports.
    e.Set(kPhasePoint, 1.5f / kMultiPointMax);
    e.Set(kPhaseFraction, 0.5f);
    // The value sent was 1.5 / 5 = 0.3, the middle of the second of five equal steps, so rounding
    // cannot tip it into a neighbouring index.
    EXPECT_EQ(e.editor->GetPhasePoint(), 1);
    const juce::Rectangle<float> marker = e.editor->GetPhaseMarkerBounds();
    // Only two points are left, at x = 0 and x = 400, so half of the phase between them is 200.
    EXPECT_NEAR(marker.getCentreX(), 200.0f, 0.5f);
}

TEST(MultiPointEditor, SnappingKeepsTimesOnTheGridWithinTheMagnetism)
{
    MultiPointRig e({{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}});
    e.Set(kSnap, 1.0f);
    EXPECT_TRUE(e.editor->IsSnapping());
    // 16 columns of 25 pixels: u = 4.1 snaps to 4, u = 4.5 stays.
    DragPoint(e.Point(1), 102.5f - 200.0f, 0.0f);
    EXPECT_NEAR(e.Value(2), 4.0f / 16.0f, 1e-6f);
    DragPoint(e.Point(1), 112.5f - 100.0f, 0.0f);
    // x = 112.5 is half way between two lines, out of reach of both. The centre is cut to pixel
    // 112, a time of 0.28; the tolerance of 0.001 is 0.4 pixel, so the uncut 112.5 would not pass.
    EXPECT_NEAR(e.Value(2), 112.0f / kMultiPointWidth, 1e-3f);
}

TEST(MultiPointEditor, ADoubleClickResetsTheLevel)
{
    MultiPointRig e(kThree);
    e.Point(1).mouseDoubleClick(MouseEventOn(e.Point(1), {16.0f, 16.0f}, {16.0f, 16.0f}, juce::ModifierKeys::leftButtonModifier));
    EXPECT_FLOAT_EQ(e.Value(3), 0.0f) << "unipolar: the bottom";
    // Point 1 starts at level 1 in both rigs, so neither expected value can be met by a double
    // click that does nothing.
    MultiPointRig b(kThree, "bipolar=\"1\"");
    b.Point(1).mouseDoubleClick(MouseEventOn(b.Point(1), {16.0f, 16.0f}, {16.0f, 16.0f}, juce::ModifierKeys::leftButtonModifier));
    EXPECT_FLOAT_EQ(b.Value(3), 0.5f) << "bipolar: the middle";
}

TEST(MultiPointEditor, DrawsTheCurveOverItsFill)
{
    // A flat line at y = 116, probed at x = 100, well away from the points at both edges. The
    // pixel 40 above it is expected to be fully transparent, so the glow is switched off.
    MultiPointRig e({{0.0f, 0.5f}, {1.0f, 0.5f}}, "draw-glow=\"0\"");
    const juce::Image shot = ZephGuiTest::Snapshot(*e.editor);
    const int line = PixelY(0.5f);
    EXPECT_TRUE(ZephGuiTest::ProbePixels(shot, {{"on the curve", 100, line, juce::Colour(0xFF3FD0C8u), 40},
                                                {"above the curve", 100, line - 40, juce::Colour(0x00000000u), 2}}));
    const juce::Colour fill = shot.getPixelAt(100, line + 40);
    EXPECT_GT(fill.getAlpha(), 10) << "the area under the curve is filled";
    // The upper bound matters too: the fill must stay translucent, with an alpha clearly below
    // that of the line.
    EXPECT_LT(fill.getAlpha(), 60);
}

TEST(MultiPointEditor, RefusesElementsItCannotRead)
{
    struct Case
    {
        const char* name;
        const char* xml;
        const char* message;
    };
    // Several rows have more than one fault, so the table also fixes which is reported first: the
    // row without a colour has too few parameters as well. In the row without a count, A is bound
    // four times to satisfy the number of point parameters, leaving the count as the only thing
    // absent.
    const Case cases[] = {
        {"no colour", R"(<multisegment max-points="2"><multiple_params param="A" title="A"/></multisegment>)",
         "Attribute (segment-color) required not defined"},
        {"no size", R"(<multisegment segment-color="FFFFFFFF"><multiple_params param="A" title="A"/></multisegment>)",
         "Attribute (max-points) required not defined"},
        {"too few parameters",
         R"(<multisegment segment-color="FFFFFFFF" max-points="2" has-tension="0"><multiple_params param="A" title="A"/><multiple_params param="B" title="EnvelopLastActivePointIndex"/></multisegment>)",
         "4 point parameters needed"},
        {"no count",
         R"(<multisegment segment-color="FFFFFFFF" max-points="2" has-tension="0"><multiple_params param="A" title="A"/><multiple_params param="A" title="A"/><multiple_params param="A" title="A"/><multiple_params param="A" title="A"/></multisegment>)",
         "Missing required parameter EnvelopLastActivePointIndex"},
        {"untitled parameter", R"(<multisegment segment-color="FFFFFFFF" max-points="2"><multiple_params param="A"/></multisegment>)",
         "every bound parameter needs a title"},
        {"absurd size", R"(<multisegment segment-color="FFFFFFFF" max-points="100000"><multiple_params param="A" title="A"/></multisegment>)",
         "max-points"},
    };
    for (const Case& c : cases) {
        Model model;
        model.Add(1, {"A"});
        model.Add(2, {"B", 2});
        BuilderContext context;
        model.Bind(context);
        Xml doc(c.xml);
        try {
            BasicMultiPointEnvelopEditor::Create(doc.Root(), "Env", context, nullptr);
            // Reached only when Create returns. The failure is recorded without leaving the loop,
            // so the remaining rows still run.
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const CException& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.name << ": " << error.what();
        }
    }
    Model model;
    model.Add(1, {"A"});
    BuilderContext context;
    model.Bind(context);
    Xml doc(R"(<multisegment segment-color="FFFFFFFF" max-points="1"><multiple_params param="A" title="A"/></multisegment>)");
    // Kept out of the table because a single point is expected to raise std::logic_error, while
    // the loop above catches CException.
    EXPECT_THROW(BasicMultiPointEnvelopEditor::Create(doc.Root(), "Env", context, nullptr), std::logic_error);
}

// ---- The point ----------------------------------------------------------------------------------

struct Owner : DraggablePoint::Owner
{
    // The positions in the order they were reported. This owner only records them and leaves the
    // point where it is, which lets the test tell a report from a move.
    std::vector<juce::Point<int>> dragged;
    void PointDragged(DraggablePoint&, int, juce::Point<int> position, const juce::MouseEvent&) override
    {
        dragged.push_back(position);
    }
};

TEST(DraggablePoint, ReportsDragsClampedToItsOwnerAndNeverMovesItself)
{
    // The owner and the parent are declared before the point, so they outlive it; the point is
    // given the owner's address.
    Owner owner;
    juce::Component parent;
    parent.setSize(100, 80);
    DraggablePoint point("Point 0", &owner, 0, {50, 40});
    parent.addAndMakeVisible(point);
    // A new point is 26 pixels wide and centred on the given position: 50 - 13 = 37 and 40 - 13 =
    // 27.
    EXPECT_EQ(point.getBounds(), juce::Rectangle<int>(37, 27, 26, 26));
    DragPoint(point, 500.0f, -500.0f);
    ASSERT_FALSE(owner.dragged.empty());
    // The pointer went to (550, -460). The limit is the parent's full width of 100, not the last
    // pixel column at 99.
    EXPECT_EQ(owner.dragged.back(), juce::Point<int>(100, 0));
    EXPECT_EQ(point.GetCentre(), juce::Point<int>(50, 40)) << "the owner moves it";
    point.setEnabled(false);
    EXPECT_FALSE(point.hitTest(13, 13)) << "a disabled point lets clicks through";
}

TEST(DraggablePoint, GrowsInSixTicksAndShrinksBack)
{
    DraggablePoint point("Point 0", nullptr, 0, {13, 13});
    point.UpdateLayout();
    const juce::MouseEvent e = MouseEventOn(point, {13.0f, 13.0f}, {13.0f, 13.0f}, {});
    point.mouseEnter(e);
    int ticks = 0;
    // The timer is ticked by hand, so no message loop or real time is needed. The cap ends the
    // loop if the timer is not stopped, and the count check then fails.
    while (point.isTimerRunning() && ticks < 20) {
        point.timerCallback();
        ++ticks;
    }
    EXPECT_EQ(ticks, 6);
    // 15.6 is 0.6 of the 26-pixel component, and the resting 10.4 below is 0.4 of it, so the grown
    // circle still fits its bounds.
    EXPECT_FLOAT_EQ(point.GetDrawnDiameter(), 15.6f);
    point.mouseExit(e);
    // The counter goes on from the six ticks above, which leaves up to 34 for shrinking.
    while (point.isTimerRunning() && ticks < 40) {
        point.timerCallback();
        ++ticks;
    }
    EXPECT_FLOAT_EQ(point.GetDrawnDiameter(), 10.4f);
}

TEST(DraggablePoint, TheStyleReaderTakesTheElementThenItsStyle)
{
    struct Case
    {
        const char* name;
        const char* xml;
        DraggablePoint::PointShape shape;
        bool shadow;
        bool filled;
    };
    // A shape name that is not recognised falls back to the circle without an error. This differs
    // from the shadow flag, where the word "true" makes the reader throw at the end of this test.
    const Case cases[] = {
        {"nothing given", R"(<e/>)", DraggablePoint::Circle, false, false},
        {"square from the style", R"(<e predefined-style="sq"/>)", DraggablePoint::Square, false, false},
        {"case matters", R"(<e pt-shape="Square"/>)", DraggablePoint::Circle, false, false},
        {"shadow and fill", R"(<e display-pt-shadow="1" pt-fill="1"/>)", DraggablePoint::Circle, true, true},
    };
    for (const Case& c : cases) {
        BuilderContext context;
        Xml style(R"(<predefined-style title="sq" pt-shape="square"/>)");
        // Registered for each row, but only the row that names "sq" may be changed by it; the
        // others must still come out as circles.
        context.mStyles["sq"] = style.Root();
        Owner owner;
        Xml doc(c.xml);
        DraggablePoint::GetDraggablePointAttribute(owner, doc.Root(), context);
        EXPECT_EQ(owner.mPointStyle.mShape, c.shape) << c.name;
        EXPECT_EQ(owner.mPointStyle.mShadow, c.shadow) << c.name;
        EXPECT_EQ(owner.mPointStyle.mFilled, c.filled) << c.name;
        EXPECT_EQ(owner.mPointStyle.mColour, juce::Colour(0xFFFFFFFFu)) << c.name << ": an absent colour stays";
    }
    BuilderContext context;
    Owner owner;
    Xml bad(R"(<e display-pt-shadow="true"/>)");
    EXPECT_THROW(DraggablePoint::GetDraggablePointAttribute(owner, bad.Root(), context), CException);
}

} // namespace

namespace {

TEST(MultiPointEditor, TheSlotsSetTheStatusAndTheGrid)
{
    MultiPointRig e(kThree, "index=\"2\" hl-color=\"FFFF0000\" display-color=\"FF00FF00\"");
    // Builds the slot's signature from the arguments passed, so their exact types matter: two ints
    // ask for void(int, int) and two doubles for void(double, double). An ASSERT in here leaves
    // only the lambda, and the test goes on after the call.
    const auto call = [&](const std::string& name, auto... args) {
        using Signature = void(decltype(args)...);
        SignalSlotEntry entry;
        ASSERT_TRUE(e.editor->GetSlot(name, entry)) << name;
        // Compared before the cast below, because boost::any_cast throws when the held type is a
        // different one.
        ASSERT_EQ(entry.mType, kSignatureCode<Signature>) << name;
        boost::any_cast<std::function<Signature>>(entry.mHolder)(args...);
    };
    call("Status", 0, 1); // editor 1: not this one (index 2)
    EXPECT_EQ(e.editor->GetStatus(), 3);
    struct Case
    {
        int status;
        bool editable;
        juce::Colour colour;
    };
    // Status 1 shows display-color, 2 shows hl-color, 0 shows hl-color at alpha 0x33, about a
    // fifth, and 3 shows segment-color. Status 3 comes last, so the editor is editable again for
    // the steps that follow.
    const Case cases[] = {{1, false, juce::Colour(0xFF00FF00u)},
                          {0, false, juce::Colour(0x33FF0000u)},
                          {2, false, juce::Colour(0xFFFF0000u)},
                          {3, true, juce::Colour(0xFF3FD0C8u)}};
    for (const Case& c : cases) {
        // The first argument counts editors from 0, so 1 addresses the editor with index 2.
        call("Status", 1, c.status);
        EXPECT_EQ(e.editor->GetStatus(), c.status);
        EXPECT_EQ(e.editor->IsEditable(), c.editable) << c.status;
        EXPECT_EQ(e.editor->GetSegmentColour(), c.colour) << c.status;
        bool self = false;
        bool children = false;
        e.editor->getInterceptsMouseClicks(self, children);
        EXPECT_EQ(self, c.editable) << "only the editable status takes clicks";
    }
    // The x values are doubles on purpose: an int here would make the call above ask for another
    // signature.
    for (const auto& [x, columns] : {std::pair{0.0, 128}, std::pair{0.4, 64}, std::pair{1.0, 32}}) {
        call("SetGridSize", x, 0.0);
        EXPECT_EQ(e.editor->GetGridColumns(), columns) << x;
    }
    // "ShowRandom" rebuilds with one marker per point, which takes no clicks.
    call("ShowRandom", 1);
    ASSERT_EQ(e.editor->GetPointCount(), 3);
    int markers = 0;
    for (juce::Component* child : e.editor->getChildren()) {
        if (child->getName().startsWith("RandMarker ")) {
            ++markers;
            // Both flags start as true, so the check passes only if the marker really reports
            // false for itself and its children.
            bool self = true;
            bool children = true;
            child->getInterceptsMouseClicks(self, children);
            EXPECT_FALSE(self || children);
        }
    }
    EXPECT_EQ(markers, 3);
    ZephGuiTest::Snapshot(*e.editor); // paints the markers (no randomness: nothing) without fault
}

} // namespace
