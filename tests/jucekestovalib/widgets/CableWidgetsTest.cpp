// The patch cables: the rope's motion measured (sag, settling, sub-step limits, pinned ends,
// immovable points, the fade with the finger off), the path's rebuild threshold and the tube's
// shading; the jacks' counters and attributes; the cable manager driven by mouse events on its
// jacks (connections, one history step per drag, drops that connect nothing), its menus per jack
// state and slots, and the refusals of bad GUI XML.

#include "jucekestovalib/src/Preset/IUndoSystem.h"
#include "jucekestovalib/src/widgets/CableJacks.h"
#include "jucekestovalib/src/widgets/CableManager.h"
#include "jucekestovalib/src/widgets/CableRope.h"

#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;
using ZephGuiTest::MouseEventBuilder;

// Sag is measured against the straight line between the two ends, so a slanted rope gives the same
// figure as a level one. y grows downwards, so a hanging rope answers a positive number.
double MidSag(const CableRope& rope)
{
    const auto& p = rope.GetPoints();
    // With 40 points the middle index is 20 of 0..39, slightly past the true middle. The chord is
    // therefore taken at 20/39 of the span: for ends at y 100 and 300 that is 202.6, not 200.
    constexpr int mid = CableRope::kPoints / 2;
    const double chord = p.front().y + (p.back().y - p.front().y) * mid / (CableRope::kPoints - 1);
    return p[mid].y - chord;
}

// Runs the rope for `ms` in 25 ms ticks from `start`; answers the clock at the end.
std::int64_t RunRope(CableRope& rope, std::int64_t start, int ms)
{
    // The clock moves before each step, so the rope first sees start + 25. A duration that is no
    // multiple of 25 rounds up: 30 ms runs two ticks and answers start + 50. Callers pass the
    // answer back in as the next start, so that the rope's clock runs on without a jump.
    std::int64_t now = start;
    for (int t = 0; t < ms; t += 25) {
        now += 25;
        rope.Simulate(now);
    }
    return now;
}

// With the default physics every point of a rope at rest satisfies k (prev - 2p + next) = -m g: a
// parabola whose middle hangs (m g / k) (n - 1)^2 / 8 = 63.4 pixels below the chord, whatever the
// span (the springs have no rest length).
TEST(CableRopeMotion, RopesSettleToTheirSagAndKeepTheirLength)
{
    CablePhysics physics;
    physics.fingerX = -1e6; // far away: no push
    // (At point 20 of 0..39: (m g / k) 20 19 / 2 = 63.3.)
    const double expected = physics.mass * physics.gravity / physics.springStrength * 20.0 * 19.0 / 2.0;
    struct Case
    {
        const char* name;
        int x1, y1, x2, y2;
    };
    // Spans of different length and slope share one expected sag. Coincident ends give a chord of
    // length zero, where any division by the span would show up as a point that is not finite.
    const Case cases[] = {
        {"level span of 400", 100, 100, 500, 100},
        {"level span of 900", 50, 200, 950, 200},
        {"slanted span", 100, 100, 600, 300},
        {"coincident ends", 300, 300, 300, 300},
    };
    for (const Case& c : cases) {
        CableRope rope("Rope", c.x1, c.y1, c.x2, c.y2, &physics);
        std::int64_t now = rope.GetPoints().empty() ? 0 : 1000;
        rope.Simulate(now);
        EXPECT_EQ(rope.GetLastSubSteps(), 100) << c.name << ": the first step after creation runs 100";
        // 4000 ms is 160 ticks, the time given to the rope to settle. The sag and length are read
        // here and the length once more after another second, so a rope that still creeps or
        // stretches fails the second comparison.
        now = RunRope(rope, now, 4000);
        const double sag = MidSag(rope);
        const double length = rope.Length();
        now = RunRope(rope, now, 1000);
        // The assertion ends the whole test at the first point that is not finite, so the
        // remaining cases do not run after it.
        for (const CablePoint& p : rope.GetPoints())
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << c.name;
        RecordProperty(std::string(c.name) + " sag", std::to_string(sag));
        RecordProperty(std::string(c.name) + " length", std::to_string(length) + " then " + std::to_string(rope.Length()));
        EXPECT_NEAR(sag, expected, 1.0) << c.name << ": sag " << sag;
        EXPECT_NEAR(rope.Length(), length, length * 1e-3) << c.name << ": the settled rope keeps its length";
        EXPECT_TRUE(rope.IsAtRest()) << c.name << ": speed " << rope.GetLastMaxSpeed();
        // The comparison is exact: a pinned end keeps the integer coordinate it was given, with no
        // drift from the integration.
        EXPECT_EQ(rope.GetPoints().front().x, c.x1) << c.name << ": the ends stay pinned";
        EXPECT_EQ(rope.GetPoints().back().y, c.y2) << c.name;
    }
}

TEST(CableRopeMotion, SubStepsFollowTheClockWithinOneAndAHundred)
{
    CablePhysics physics;
    CableRope rope("Rope", 0, 0, 100, 0, &physics);
    // The first call only sets the rope's clock here; the cases below measure the time elapsed
    // since the call before them.
    rope.Simulate(10000);
    struct Case
    {
        int elapsed;
        int steps;
    };
    std::int64_t now = 10000;
    // One sub-step stands for 10 ms, rounded down and held within 1 and 100. So 19 ms gives 1, 25
    // ms gives 2, 999 ms gives 99, and a pause of a minute still costs 100 steps rather than 6000.
    for (const Case c : {Case{5, 1}, Case{19, 1}, Case{25, 2}, Case{250, 25}, Case{999, 99}, Case{1000, 100},
                         Case{60000, 100}}) {
        now += c.elapsed;
        rope.Simulate(now);
        EXPECT_EQ(rope.GetLastSubSteps(), c.steps) << c.elapsed << " ms";
    }
}

TEST(CableRopeMotion, AMassOfTenToTheMinus25NeverMovesAndTheFingerPushes)
{
    // A tiny, a zero and a negative mass must all leave the points exactly on the level line they
    // start on, which is why y is compared with 0.0 without a tolerance.
    for (const double mass : {1e-25, 0.0, -1.0}) {
        CablePhysics physics;
        physics.mass = mass;
        CableRope rope("Rope", 0, 0, 390, 0, &physics);
        RunRope(rope, 0, 2000);
        for (int i = 0; i < CableRope::kPoints; ++i)
            EXPECT_EQ(rope.GetPoints()[static_cast<std::size_t>(i)].y, 0.0) << "mass " << mass << " point " << i;
    }
    // A finger just above where the rope would hang holds the falling rope up, above itself.
    CablePhysics physics;
    // The free rope hangs undisturbed and serves as the reference for where the finger goes.
    physics.fingerX = -1e6;
    CableRope free("Rope", 0, 0, 390, 0, &physics);
    RunRope(free, 0, 4000);
    // The ropes keep a pointer to their physics, so the pushed rope gets its own copy; moving the
    // finger in the shared one would reach the free rope too.
    CablePhysics pushed = physics;
    pushed.fingerX = 195;
    // The points of a 390 pixel rope lie 10 apart, so x 195 falls between points 19 and 20. The
    // finger sits 10 pixels above the place where point 20 hangs when nothing pushes it.
    pushed.fingerY = free.GetPoints()[20].y - 10;
    CableRope rope("Rope", 0, 0, 390, 0, &pushed);
    RunRope(rope, 0, 4000);
    // Smaller y is higher. Point 20 must end more than 3 pixels above the finger, which is more
    // than 13 above its free position; a rope merely stopped at the finger would not pass.
    EXPECT_LT(rope.GetPoints()[20].y, pushed.fingerY - 3.0) << "free rope at " << free.GetPoints()[20].y;
}

// With the finger off a cable rests at 80 % opacity and fades to 20 % once the pointer stayed
// over its middle for 300 ms; near an end it never fades; with the finger on nothing fades.
TEST(CableRopeMotion, FadeRulesWithTheFingerOff)
{
    struct Case
    {
        const char* name;
        bool fingerActive;
        bool buttonDown;
        double fx, fy;
        float alpha;
    };
    // The settled rope hangs about 63 pixels down at its middle, so (195, 60) lies almost on it,
    // while (5, 5) and (385, 5) lie close to the pinned ends. The last two cases use the same
    // middle position to show that an active finger or a held button overrides the fade.
    const Case cases[] = {
        {"finger far away", false, false, 2000, 2000, 0.8f},
        {"finger over the middle", false, false, 195, 60, 0.2f},
        {"finger at the start", false, false, 5, 5, 0.8f},
        {"finger at the end", false, false, 385, 5, 0.8f},
        {"finger active", true, false, 195, 60, 1.0f},
        {"button held", false, true, 195, 60, 1.0f},
    };
    for (const Case& c : cases) {
        CablePhysics physics;
        physics.fingerActive = c.fingerActive;
        // The pointer starts far from the rope, so that the rope settles before the pointer comes
        // near and each case begins from the same state.
        physics.fingerX = 2000;
        physics.fingerY = 2000;
        CableRope rope("Rope", 0, 0, 390, 0, &physics);
        rope.SetButtonDown(c.buttonDown);
        std::int64_t now = RunRope(rope, 0, 4000);
        // The rope reads the physics through its pointer, so a change made after construction
        // takes effect at the next step. The physics must therefore outlive the rope.
        physics.fingerX = c.fx;
        physics.fingerY = c.fy;
        // Two seconds cover the 300 ms of hovering and leave time for the opacity to reach its
        // final value.
        RunRope(rope, now, 2000);
        EXPECT_NEAR(rope.GetView().getAlpha(), c.alpha, 0.01f) << c.name;
    }
}

TEST(CableRopeDrawing, ThePathIsRebuiltOnlyPastTheThreshold)
{
    // The walk adds the square root of each point's rounded move and stops past 10.
    struct Case
    {
        const char* name;
        int points;   // how many points moved
        double move;  // by how much, down
        int sum;
    };
    // A move of 4 adds 2, so five points give 10, which is not past the limit, and six give 12.
    // One point moved by 121 adds 11 and passes alone. Moves of 0.4 round to 0 before the root, so
    // even ten of them add nothing.
    const Case cases[] = {
        {"nothing moved", 0, 0.0, 0},   {"one point by 4", 1, 4.0, 2},      {"five points by 4", 5, 4.0, 10},
        {"six points by 4", 6, 4.0, 12}, {"one point by 121", 1, 121.0, 11}, {"ten points by 0.4", 10, 0.4, 0},
        {"eleven points by 1", 11, 1.0, 11},
    };
    for (const Case& c : cases) {
        // Both arrays start at zero, so the y set below is the whole distance between a point and
        // its drawn position.
        std::array<CablePoint, CableRope::kPoints> points{};
        CableStyle::Positions drawn{};
        for (int i = 0; i < c.points; ++i)
            points[static_cast<std::size_t>(i)].y = c.move;
        EXPECT_EQ(CableRope::MovementSum(points, drawn), c.sum) << c.name;
    }
    CablePhysics physics;
    physics.mass = 0.0; // no motion: only Reset and MoveEndTo move points
    CableRope rope("Rope", 100, 100, 490, 100, &physics);
    rope.UpdatePath();
    EXPECT_EQ(rope.GetView().GetRebuildCount(), 1) << "the first update compares with (0, 0)";
    // The bounds are the box around the points grown by 10 on each side: x runs from 90 to 500 and
    // y from 90 to 110. The margin also gives a level cable, whose own box has no height, an area
    // to be painted in.
    EXPECT_EQ(rope.GetView().getBounds(), juce::Rectangle<int>(90, 90, 410, 20));
    rope.UpdatePath();
    EXPECT_EQ(rope.GetView().GetRebuildCount(), 1) << "nothing moved";
    rope.MoveEndTo(490, 125);
    rope.UpdatePath();
    EXPECT_EQ(rope.GetView().GetRebuildCount(), 2);
    EXPECT_EQ(rope.GetView().GetDrawnPositions().back(), juce::Point<int>(490, 125));
    // The lowest point is now at y 125, so with the margin the box runs from 90 to 135, which is
    // 45 high.
    EXPECT_EQ(rope.GetView().getBounds(), juce::Rectangle<int>(90, 90, 410, 45)) << "the bounds follow the points";
}

TEST(CableRopeDrawing, TheTubeStrokesFromTheDarkOutlineToTheBrightCore)
{
    struct Case
    {
        int thickness;
        std::vector<int> entries;
        std::vector<float> widths;
    };
    // The strokes go from the widest and darkest to the narrowest and brightest, each one pixel
    // narrower than the one before. The order matters because a later stroke covers an earlier
    // one. A thickness of zero or less gives no strokes at all.
    const Case cases[] = {
        {5, {0, 170, 255}, {10.0f / 3.0f, 7.0f / 3.0f, 4.0f / 3.0f}},
        {2, {255}, {4.0f / 3.0f}},
        {0, {}, {}},
        {-3, {}, {}},
    };
    for (const Case& c : cases) {
        std::vector<int> entries;
        std::vector<float> widths;
        CableStyle::StrokePlan(c.thickness, entries, widths);
        EXPECT_EQ(entries, c.entries) << "thickness " << c.thickness;
        // This has to stop the test when the counts differ, because the loop below indexes the
        // expected widths by the size of the actual ones.
        ASSERT_EQ(widths.size(), c.widths.size()) << "thickness " << c.thickness;
        for (std::size_t i = 0; i < widths.size(); ++i)
            EXPECT_NEAR(widths[i], c.widths[i], 1e-5f) << "thickness " << c.thickness << " stroke " << i;
    }
    CableStyle style("Style");
    const juce::Colour teal(0xFF3FD0C8u);
    style.SetCableColour(teal);
    // The two ends of the shading are worked out here from the cable colour: half the brightness
    // for the outline, and double the brightness with half the saturation for the core. Entry 0
    // takes its alpha from the bright end.
    const juce::Colour dark = teal.withMultipliedBrightness(0.5f);
    const juce::Colour hi = teal.withMultipliedBrightness(2.0f).withMultipliedSaturation(0.5f);
    EXPECT_EQ(style.GetShading()[0].getARGB(), dark.withAlpha(hi.getAlpha()).getARGB());
    EXPECT_EQ(style.GetShading()[255].getARGB(), hi.getARGB());
    EXPECT_GT(style.GetShading()[170].getGreen(), style.GetShading()[0].getGreen());
    // The added 1 turns the comparison into "at most", since entry 170 may already be as green as
    // the last one.
    EXPECT_LT(style.GetShading()[170].getGreen(), style.GetShading()[255].getGreen() + 1);
}

TEST(CableJackWidgets, StackCountersAndAttributes)
{
    // With a stack limit of 1 the first Acquire answers 0 and fills the jack; Release has to open
    // it again. The input below behaves the same way without being given a limit.
    StackableCableOutput output("Out", "A", 1);
    EXPECT_TRUE(output.CanAccept());
    EXPECT_EQ(output.Acquire(), 0);
    EXPECT_FALSE(output.CanAccept());
    EXPECT_EQ(output.GetCount(), 1);
    output.Release();
    EXPECT_TRUE(output.CanAccept());
    StackableCableInput input("In", 1, -1, -1);
    EXPECT_EQ(input.GetCount(), 0);
    EXPECT_EQ(input.Acquire(), 0);
    EXPECT_FALSE(input.CanAccept());
    EXPECT_EQ(input.GetCount(), 1);
    input.Release();
    EXPECT_TRUE(input.CanAccept());

    ActionTest::Model model;
    model.Add(1, {"S1", 4});
    BuilderContext context;
    model.Bind(context);
    // The stack limit is evaluated as an expression, so "2*2" gives 4. A fraction is cut off
    // rather than rounded, so 2.9 gives 2, and a missing attribute gives 1.
    for (const auto& [text, max] : {std::pair<const char*, int>{"2*2", 4}, {"2.9", 2}, {nullptr, 1}}) {
        const std::string xml = std::string("<stackable_cableoutput out-target=\"A\"")
                                + (text != nullptr ? std::string(" stack-max=\"") + text + "\"" : "") + "/>";
        ActionTest::Xml doc(xml);
        EXPECT_EQ(StackableCableOutput::Create(doc.Root(), "Out", context)->GetStackMax(), max) << xml;
    }
    ActionTest::Xml in(R"(<cableinput param="S1" none-index="x" bypass-index="2"/>)");
    const auto jack = CableInput::Create(in.Root(), "In", context);
    EXPECT_EQ(jack->GetParamId(), 1u);
    EXPECT_EQ(jack->GetNoneIndex(), 0) << "a none index that is no number reads 0";
    EXPECT_EQ(jack->GetBypassIndex(), 2);
    // A missing none index reads -1, unlike the unreadable text above, which reads 0. The two must
    // stay apart because 0 is a real value of the parameter.
    ActionTest::Xml bare(R"(<cableinput param="S1"/>)");
    EXPECT_EQ(CableInput::Create(bare.Root(), "In", context)->GetNoneIndex(), -1);
    ActionTest::Xml colourless(R"(<cableoutput out-target="A"/>)");
    // Without a colour attribute the jack keeps the fully transparent ARGB value 0 instead of
    // failing.
    EXPECT_EQ(CableOutput::Create(colourless.Root(), "Out", context)->GetCableColour().getARGB(), 0u);
}

TEST(CableMenus, DisplayOrdersParse)
{
    struct Case
    {
        const char* text;
        std::vector<std::int32_t> values;
    };
    // Empty fields between, before or after underscores are skipped, so "0__2_" gives 0 and 2. A
    // minus sign is kept: the parser does not check ranges, and -1 is refused later when the
    // manager is created.
    for (const Case& c : {Case{"0__2_", {0, 2}}, Case{"0_1_4", {0, 1, 4}}, Case{"", {}}, Case{"___", {}},
                          Case{"_7", {7}}, Case{"-1_3", {-1, 3}}})
        EXPECT_EQ(CableManager::ParseDisplayOrder(c.text), c.values) << c.text;
}

// An edit history that counts its transactions.
class CountingUndo : public IUndoSystem
{
public:
    // Changes are dropped and never replayed. The tests check the parameter values directly and
    // use the history only for the counts of begun and ended transactions.
    void AddLambdaChange(StepFunction, StepFunction, const std::string&) override {}
    bool IsEnabled() const override { return true; }
    void SetEnabled(bool) override {}
    std::int32_t GetCurrentIndex() const override { return 0; }
    std::int32_t GetSize() const override { return 0; }
    std::string GetTransactionText(std::int32_t) const override { return {}; }
    void Undo() override {}
    bool CanUndo() const override { return false; }
    void Redo() override {}
    bool CanRedo() const override { return false; }
    bool IsNavigating() const override { return false; }
    void Clear() override {}
    void GoTo(std::int32_t) override {}
    void BeginTransaction(const std::string&, bool) override
    {
        ++begins;
        // The flag lets IsInTransaction answer truthfully between begin and end, so code that asks
        // whether a transaction is already open gets a real answer.
        open = true;
    }
    void EndTransaction(bool) override
    {
        ++ends;
        open = false;
    }
    void SetPendingDescription(const std::string&) override {}
    void MarkInTransaction() override {}
    std::int64_t StampTime() override { return 0; }
    bool IsInTransaction() const override { return open; }
    bool HasRecentDescription() const override { return false; }
    bool ShouldMergeChange() const override { return false; }
    void SetLastChangeFlag(std::int32_t) override {}

    int begins = 0;
    int ends = 0;
    bool open = false;
};

// A patch bay of two inputs (S1, S2: four values each, none index 0) and the outputs "S1 1" .. "S1 3"
// plus a hidden "S1 0": outputs down the left at x 20, inputs down the right at x 300.
class CableBay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Four values mean the normalized steps 0, 1/3, 2/3 and 1, which is why the tests write
        // 2.0f / 3.0f to select value 2.
        model.Add(1, {"S1", 4});
        model.Add(2, {"S2", 4});
        model.Add(3, {"PresetLoading", 2});
        model.Bind(context);
    }

    std::unique_ptr<CableManager> Make(const std::string& attributes = "", const std::string& children = "",
                                       std::int32_t jackNoneIndex = 0)
    {
        // There are two inputs but three parameters. The extra one is accepted because it is
        // titled PresetLoading and comes last; in another place or under another title it is
        // refused.
        ActionTest::Xml doc(R"(<cablemanager nb-inputs="2" nb-outputs="4" none-index="0" )" + attributes + ">"
                            + R"(<multiple_params param="S1"/><multiple_params param="S2"/>)"
                            + R"(<multiple_params param="PresetLoading" title="PresetLoading"/>)" + children
                            + "</cablemanager>");
        auto manager = CableManager::Create(doc.Root(), "Bay", context, &undo);
        manager->setBounds(0, 0, 400, 300);
        // Jack j carries the target "S1 (j - 1)", so the value v belongs to the jack named "Bay
        // Out v + 1", while GetOutputJack takes v itself. The jack names matter, because the
        // manager finds its jacks by them.
        for (int j = 1; j <= 4; ++j) {
            auto jack = std::make_unique<CableOutput>("Bay Out " + std::to_string(j), "S1 " + std::to_string(j - 1));
            jack->SetCableColour(juce::Colour(0xFF3FD0C8u));
            jack->setBounds(20, 40 * j, 20, 20);
            // The first jack stands for value 0, the none index, and stays hidden.
            jack->setVisible(j != 1);
            // The raw pointer goes to juce first and the ownership moves afterwards; the other way
            // round jack would already be null.
            manager->addChildComponent(jack.get());
            manager->AddSmartChild(std::move(jack));
        }
        for (int i = 1; i <= 2; ++i) {
            // Only input 2 has a bypass index, value 3; the -1 on input 1 means it has none.
            auto jack = std::make_unique<CableInput>("Bay In " + std::to_string(i), i, jackNoneIndex, i == 2 ? 3 : -1);
            jack->setBounds(300, 60 * i, 20, 20);
            manager->addAndMakeVisible(jack.get());
            manager->AddSmartChild(std::move(jack));
        }
        // This must come after the jacks have been added, since it looks them up by name and
        // throws when one is missing.
        manager->UpdateAfterChildrenLoading();
        manager->setVisible(true);
        return manager;
    }

    // Scales a normalized value back to 0..3, so it fits only the parameters with four values.
    // Rounding keeps a float just below 2 from reading as 1.
    static std::int32_t Value(ActionTest::Model& m, std::uint32_t id) { return static_cast<std::int32_t>(std::lround(m[id].value * 3.0f)); }

    // A left-button drag from the centre of `from` to manager pixel `to`, released there.
    static void Drag(CableManager& manager, juce::Component& from, juce::Point<int> to)
    {
        MouseEventBuilder mouse(from);
        mouse.Down(10, 10);
        // Mouse positions are relative to the jack that was pressed, even when the pointer is far
        // outside it. From output 2 at (20, 120) the target (310, 70) becomes (290, -50).
        const juce::Point<int> local = from.getLocalPoint(&manager, to);
        // Halfway between the press at (10, 10) and the target: for (290, -50) that is (150, -20).
        // The drag thus takes two steps, as a moving pointer would, before it is released.
        mouse.Drag(static_cast<float>(local.x) / 2.0f + 5.0f, static_cast<float>(local.y) / 2.0f + 5.0f);
        mouse.Drag(static_cast<float>(local.x), static_cast<float>(local.y));
        mouse.Up(static_cast<float>(local.x), static_cast<float>(local.y));
    }

    ActionTest::Model model;
    BuilderContext context;
    // The manager keeps using the model and this history after Make returns. Each test holds its
    // bay in a local variable, which is destroyed before these members.
    CountingUndo undo;
};

TEST_F(CableBay, DragsConnectMoveAndRemoveInOneHistoryStepEach)
{
    auto bay = Make();
    CableManager& m = *bay;
    EXPECT_FALSE(m.GetCable(0).GetView().isVisible()) << "value 0 is the none index";
    // From output 2 ("S1 2") to input 1: one write, no history step of its own.
    Drag(m, *m.GetOutputJack(2), {310, 70});
    EXPECT_EQ(Value(model, 1), 2);
    EXPECT_EQ(undo.begins, 1) << "a drag from an output is one transaction too";
    EXPECT_EQ(undo.ends, 1);
    EXPECT_TRUE(m.GetCable(0).GetView().isVisible());
    // After the release the manager must be idle again, with the temporary cable that followed the
    // pointer hidden.
    EXPECT_EQ(m.GetDragState(), CableManager::kNone);
    EXPECT_FALSE(m.GetDragCable().GetView().isVisible());
    // From the free input 2 to output 4 (value 3): one transaction.
    Drag(m, *m.GetInputJack(1), {30, 170});
    EXPECT_EQ(Value(model, 2), 3);
    EXPECT_EQ(undo.begins, 2);
    EXPECT_EQ(undo.ends, 2);
    // Picking up input 1's cable and dropping it on input 2 moves it there.
    Drag(m, *m.GetInputJack(0), {310, 130});
    EXPECT_EQ(Value(model, 1), 0);
    EXPECT_EQ(Value(model, 2), 2);
    EXPECT_EQ(undo.begins, 3);
    EXPECT_EQ(undo.ends, 3);
    // Picking up input 2's cable and dropping it on empty space removes it.
    Drag(m, *m.GetInputJack(1), {200, 250});
    EXPECT_EQ(Value(model, 2), 0);
    EXPECT_FALSE(m.GetCable(1).GetView().isVisible());
    // A drop outside any jack connects nothing; output to output and a right-button drag neither.
    const std::vector<std::string> before = {std::to_string(model[1].value), std::to_string(model[2].value)};
    Drag(m, *m.GetOutputJack(2), {200, 250});
    // (30, 130) is the centre of the dragged output itself, so this drop does hit a jack, but one
    // that is no input.
    Drag(m, *m.GetOutputJack(2), {30, 130});
    MouseEventBuilder right(*m.GetOutputJack(3));
    right.Modifiers(juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier));
    right.Drag(290, 60);
    // Checked without a release: the right button must not start a drag at all.
    EXPECT_EQ(m.GetDragState(), CableManager::kNone);
    EXPECT_EQ(std::to_string(model[1].value), before[0]);
    EXPECT_EQ(std::to_string(model[2].value), before[1]);
}

// Every drag step of a jack emits the manager's "ComponentDraggedY" with the pointer's y in the
// manager's coordinates; a cable picked up from an input writes the manager's none index, whatever
// the jack's own.
TEST_F(CableBay, DragStepsReportTheirHeightAndAPickedUpCableWritesTheManagersNoneIndex)
{
    // Set before the bay is made, so that input 1 is already connected when the mouse goes down on
    // it.
    model[1].value = 2.0f / 3.0f;
    // The jacks get none index 1 while the manager has 0, so the value written shows which of the
    // two was used.
    auto bay = Make("", "", 1);
    CableManager& m = *bay;
    std::vector<int> heights;
    SignalSlotEntry entry;
    ASSERT_TRUE(m.GetSignal("ComponentDraggedY", entry));
    // The signal is stored as a pointer inside a boost::any, and the cast throws unless the type
    // matches exactly, including the int argument.
    boost::any_cast<Signal<void(int)>*>(entry.mHolder)->connect([&](int y) { heights.push_back(y); });
    // Input 1's centre is (310, 70): the steps reach (255, 160), then (200, 250).
    MouseEventBuilder mouse(*m.GetInputJack(0));
    mouse.Down(10, 10);
    mouse.Drag(-45, 100);
    EXPECT_EQ(m.GetDragState(), CableManager::kFromConnectedInput);
    // The value is cleared as soon as the cable is picked up, before the button is released.
    EXPECT_EQ(Value(model, 1), 0) << "the manager's none index, not the jack's 1";
    mouse.Drag(-100, 190);
    mouse.Up(-100, 190);
    // Two drag steps give two heights; neither the press nor the release reports one.
    EXPECT_EQ(heights, (std::vector<int>{160, 250})) << "the pointer in the manager's coordinates";
}

TEST_F(CableBay, CablesFollowTheParametersAndRestWithoutRepainting)
{
    auto bay = Make();
    CableManager& m = *bay;
    // On the display: the timer simulates only cables that show.
    m.addToDesktop(0);
    m.setVisible(true);
    model[1].value = 2.0f / 3.0f;
    // Writing the model alone tells nobody; the notification is what makes the manager move the
    // cable.
    model.Notify(1);
    CableRope& cable = m.GetCable(0);
    ASSERT_TRUE(cable.GetView().isVisible());
    EXPECT_EQ(cable.GetPoints().front().x, 310.0) << "from the centre of input 1";
    EXPECT_EQ(cable.GetPoints().back().y, 130.0) << "to the centre of value 2's jack";
    // A value beyond the outputs table draws no cable (and says so in the log).
    model[2].items = 6;
    model[2].value = 1.0f;
    model.Notify(2);
    EXPECT_FALSE(m.GetCable(1).GetView().isVisible());
    EXPECT_EQ(m.GetOutOfRangeReports(), 1);
    model[2].items = 4;
    model[2].value = 0.0f;
    model.Notify(2);
    // The timer's work: simulated while the rope swings, then nothing once it rests.
    std::int64_t now = 1000;
    for (int t = 0; t < 200; ++t)
        m.Tick(now += 25, {-500, -500}, false);
    // Both counters are taken once the rope is at rest, so any increase during the next five
    // seconds would mean work on a cable that does not move.
    const std::int64_t simulated = m.GetSimulatedTicks();
    const std::int64_t rebuilds = cable.GetView().GetRebuildCount();
    EXPECT_TRUE(cable.IsAtRest());
    for (int t = 0; t < 200; ++t)
        m.Tick(now += 25, {-500, -500}, false);
    EXPECT_EQ(m.GetSimulatedTicks(), simulated) << "a resting bay simulates nothing";
    EXPECT_EQ(cable.GetView().GetRebuildCount(), rebuilds) << "and repaints nothing";
    EXPECT_NEAR(MidSag(cable), 63.4, 1.5);
    // The pointer moving across the cable swings it again.
    m.Tick(now += 25, {165, static_cast<int>(cable.GetPoints()[20].y) - 8}, false);
    m.Tick(now += 25, {165, static_cast<int>(cable.GetPoints()[20].y) - 8}, false);
    EXPECT_GT(m.GetSimulatedTicks(), simulated);
    // Hiding output 2 while the bay shows unplugs input 1, except while a preset loads; a bay
    // that does not show keeps its connections whatever hides.
    ASSERT_TRUE(m.isShowing());
    {
        model[3].value = 1.0f;
        m.onSmartComponentShowingChanged(m.GetOutputJack(2), false);
        EXPECT_EQ(Value(model, 1), 2) << "a preset loading keeps the connections";
        model[3].value = 0.0f;
        // The same call as before, with only the loading flag cleared, so the flag alone explains
        // why the connection is now removed.
        m.onSmartComponentShowingChanged(m.GetOutputJack(2), false);
        EXPECT_EQ(Value(model, 1), 0);
    }
    // Off the desktop the bay no longer counts as showing. The value is set again below because
    // the step above had removed the connection.
    m.removeFromDesktop();
    model[1].value = 2.0f / 3.0f;
    m.onSmartComponentShowingChanged(m.GetOutputJack(2), false);
    EXPECT_EQ(Value(model, 1), 2) << "a bay that is not on the screen keeps its connections";
}

TEST_F(CableBay, MenusPerJackStateAndTheirSlots)
{
    auto bay = Make("", R"(<output-submenu title="Low" display-order="1_2"/><output-submenu title="High" display-order="3"/>)"
                        R"(<input-submenu title="Rows" display-order="0_1"/>)");
    CableManager& m = *bay;
    // Writes a menu as one line so that it can be compared at once: [header], | for a separator,
    // #id after an item, - for disabled, * for ticked and braces around the children of a submenu.
    const auto describe = [](const std::vector<CableMenuEntry>& menu) {
        std::string text;
        for (const CableMenuEntry& e : menu) {
            switch (e.kind) {
            case CableMenuEntry::Kind::kHeader: text += "[" + e.text + "]"; break;
            case CableMenuEntry::Kind::kSeparator: text += "|"; break;
            case CableMenuEntry::Kind::kItem: text += e.text + "#" + std::to_string(e.id) + (e.enabled ? "" : "-") + (e.ticked ? "*" : ""); break;
            case CableMenuEntry::Kind::kSubMenu:
                text += e.text + (e.enabled ? "" : "-") + (e.ticked ? "*" : "") + "{";
                for (const CableMenuEntry& c : e.children)
                    text += c.text + "#" + std::to_string(c.id) + (c.enabled ? "" : "-") + (c.ticked ? "*" : "") + ",";
                text += "}";
                break;
            }
            text += " ";
        }
        return text;
    };
    // Choices are numbered from 10. In an input's menu the id is 10 plus the output value, so 12
    // selects value 2; in an output's menu it is 10 plus the index of the input, so 11 is the
    // second input. 1 stands for bypass, 2 for removal and 0 for a dismissed menu.
    EXPECT_EQ(describe(m.BuildInputMenu(0)), "[S1] Low{S1 1#11,S1 2#12,} High{S1 3#13,} | ");
    EXPECT_EQ(describe(m.BuildInputMenu(1)), "[S2] Low{S2 1#11,S2 2#12,} High{S2 3#13,} | Bypass Default Connection#1 ")
        << "input 2 has a bypass index";
    m.ApplyInputMenuResult(0, 12);
    EXPECT_EQ(Value(model, 1), 2);
    // A ticked item also ticks the submenu around it, so the current connection can be seen
    // without opening it. The removal entry shows up only once there is a connection.
    EXPECT_EQ(describe(m.BuildInputMenu(0)), "[S1] Low*{S1 1#11,S1 2#12*,} High{S1 3#13,} | Remove Connection#2 ");
    EXPECT_EQ(describe(m.BuildOutputMenu(2)), "[S1 2] Rows{S1#10,S2#11,} | Remove Connections#2 ");
    EXPECT_EQ(describe(m.BuildOutputMenu(3)), "[S1 3] Rows{S1#10,S2#11,} ");
    m.ApplyOutputMenuResult(3, 11);
    EXPECT_EQ(Value(model, 2), 3);
    m.ApplyInputMenuResult(1, 0);
    EXPECT_EQ(Value(model, 2), 3) << "a dismissed menu changes nothing";
    // Only the cables on output 2 are removed, which here is the one of input 1; input 2 stays on
    // value 3.
    m.ApplyOutputMenuResult(2, 2);
    EXPECT_EQ(Value(model, 1), 0);
    m.ApplyInputMenuResult(1, 1);
    EXPECT_EQ(Value(model, 2), 3) << "bypass writes the bypass index";
    m.ApplyInputMenuResult(1, 2);
    EXPECT_EQ(Value(model, 2), 0);
    // Slots: item 2 of the run over all output submenus is High's first; index 2 of the submenus is none.
    m.SetOutputMenuItemEnabled(2, 0);
    m.SetOutputSubMenuEnabled(0, 0);
    m.SetOutputSubMenuEnabled(2, 0);
    // A negative or too large index is ignored. The menus described below show only the changes
    // made with valid indices.
    m.SetOutputMenuItemEnabled(-1, 0);
    m.SetInputMenuItemEnabled(1, 0);
    m.SetInputSubMenuEnabled(5, 0);
    // Disabling a submenu marks the submenu alone; its items keep their own state, so Low is
    // disabled while its two children are not.
    EXPECT_EQ(describe(m.BuildInputMenu(0)), "[S1] Low-{S1 1#11,S1 2#12,} High{S1 3#13-,} | ");
    EXPECT_EQ(describe(m.BuildOutputMenu(1)), "[S1 1] Rows{S1#10,S2#11-,} ");
    // A right click opens the jack's menu and applies the choice.
    m.mShowMenu = [](const std::vector<CableMenuEntry>&, juce::Component&) { return 13; };
    // (juce gives mouseUp the buttons as they were before the release: the right one.)
    MouseEventBuilder right(*m.GetInputJack(0));
    right.Modifiers(juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier)).At(5, 5);
    m.onSmartComponentClicked(m.GetInputJack(0), right.Build());
    EXPECT_EQ(Value(model, 1), 3);
    // The results applied directly above opened no transaction, so this single one comes from the
    // click.
    EXPECT_EQ(undo.begins, 1) << "a menu's choice is one transaction";
    EXPECT_EQ(undo.ends, 1);
    MouseEventBuilder left(*m.GetInputJack(0));
    left.Modifiers(juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier)).At(5, 5);
    // This menu would answer 2 and remove the connection, so the value staying at 3 shows that it
    // was not opened.
    m.mShowMenu = [](const std::vector<CableMenuEntry>&, juce::Component&) { return 2; };
    m.onSmartComponentClicked(m.GetInputJack(0), left.Build());
    EXPECT_EQ(Value(model, 1), 3) << "a left click opens no menu";
}

// Bad GUI XML: each refusal gives its text.
TEST_F(CableBay, RefusalsOfBadElements)
{
    struct Case
    {
        const char* name;
        std::string attributes;
        std::string children;
        const char* text;
    };
    const std::string two = R"(<multiple_params param="S1"/><multiple_params param="S2"/>)";
    // An empty expected text is found in every message, so those cases check only that something
    // was thrown. "stof" and "stoi" come from the standard conversion functions, whose errors name
    // them in the common library implementations.
    const std::vector<Case> cases = {
        {"no input count", R"(nb-outputs="4" none-index="0")", two, "Attribute (nb-inputs) required not defined"},
        {"no output count", R"(nb-inputs="2" none-index="0")", two, "Attribute (nb-outputs) required not defined"},
        {"no none index", R"(nb-inputs="2" nb-outputs="4")", two, "Attribute (none-index) required not defined"},
        {"one parameter more, not PresetLoading", R"(nb-inputs="1" nb-outputs="4" none-index="0")", two,
         "If you define an additional parameter, it must be at the end"},
        {"two parameters more", R"(nb-inputs="0" nb-outputs="4" none-index="0")", two,
         "The number of cable inputs does not match the number of parameters"},
        {"a continuous input", R"(nb-inputs="1" nb-outputs="4" none-index="0")", R"(<multiple_params param="C"/>)", ""},
        {"gravity that is no number", R"(nb-inputs="2" nb-outputs="4" none-index="0" gravity="heavy")", two, "stof"},
        {"finger_active that is not 0 or 1", R"(nb-inputs="2" nb-outputs="4" none-index="0" finger_active="2")", two, ""},
        {"an output order not well formed", R"(nb-inputs="2" nb-outputs="4" none-index="0")",
         two + R"(<output-submenu title="T" display-order="1_2_3"/>)", "not well formed (idxVstX_idxVstY_...)"},
        {"an output order past the values", R"(nb-inputs="2" nb-outputs="4" none-index="0")",
         two + R"(<output-submenu title="T" display-order="4"/>)", "out of order for indexParam 4"},
        {"an input order past the inputs", R"(nb-inputs="2" nb-outputs="4" none-index="0")",
         two + R"(<input-submenu title="T" display-order="0_2"/>)", "out of order for indexParam 2"},
        {"a negative input order", R"(nb-inputs="2" nb-outputs="4" none-index="0")",
         two + R"(<input-submenu title="T" display-order="-1"/>)", "out of order for indexParam -1"},
        {"an order that is no number", R"(nb-inputs="2" nb-outputs="4" none-index="0")",
         two + R"(<input-submenu title="T" display-order="a_b"/>)", "stoi"},
    };
    // Zero items make this parameter continuous, which the "continuous input" case needs, as a
    // jack can only select among discrete values.
    model.Add(9, {"C", 0});
    for (const Case& c : cases) {
        ActionTest::Xml doc("<cablemanager " + c.attributes + ">" + c.children + "</cablemanager>");
        // Stays "none" when nothing is thrown, so a refusal that did not happen is reported as
        // such and not only as a wrong text.
        std::string error = "none";
        try {
            CableManager::Create(doc.Root(), "Bay", context, nullptr);
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_NE(error, "none") << c.name;
        EXPECT_NE(error.find(c.text), std::string::npos) << c.name << ": " << error;
    }
    // Missing jacks and out-targets not in the list stop the loading.
    struct Loading
    {
        const char* name;
        const char* target;
        bool input;
        const char* text;
    };
    // The first case adds only one of the two inputs. The second adds both, so that the loading
    // gets past the inputs and fails on the output's target instead.
    for (const Loading& l : {Loading{"missing input", "S1 1", false, "Cable input not found: Bay In 2"},
                             Loading{"unknown target", "nope", true, "Target : nope, for cable ouput: Bay Out 1 not found"}}) {
        ActionTest::Xml doc(R"(<cablemanager nb-inputs="2" nb-outputs="1" none-index="0">)" + two + "</cablemanager>");
        auto m = CableManager::Create(doc.Root(), "Bay", context, nullptr);
        auto out = std::make_unique<CableOutput>("Bay Out 1", l.target);
        m->addChildComponent(out.get());
        m->AddSmartChild(std::move(out));
        for (int i = 1; i <= (l.input ? 2 : 1); ++i) {
            auto in = std::make_unique<CableInput>("Bay In " + std::to_string(i), i, 0, -1);
            m->addChildComponent(in.get());
            m->AddSmartChild(std::move(in));
        }
        std::string error = "none";
        try {
            m->UpdateAfterChildrenLoading();
        } catch (const std::exception& e) {
            error = e.what();
        }
        // If nothing was thrown the text is still "none", which does not contain the expected
        // message, so that fails here too.
        EXPECT_NE(error.find(l.text), std::string::npos) << l.name << ": " << error;
    }
    ActionTest::Xml output(R"(<cableoutput cable-color="FF000000"/>)");
    EXPECT_THROW(CableOutput::Create(output.Root(), "Out", context), std::exception) << "an output without a target";
}

} // namespace
