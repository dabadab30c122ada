// The function panel's curve editor on the product screen, with the plug-in processing: a point
// dragged with the mouse writes the values the editor shows, the host passes them to the engine,
// and the function the engine then runs is the curve those values describe. The function is
// heard through the filter cutoff it drives: the dragged curve plays exactly as the same point
// values set by hand, and the engine's feedback reports where on the curve it is. A point stays
// between its neighbours, the editor follows the function tabs, and adding or removing a point
// is one undo step.

#include "ScreenTestSupport.h"
#include "support/vst3/ProcessingRate.h"
#include "jucekestovalib/src/widgets/editors/BasicMultiPointEnvelopEditor.h"
#include "jucekestovalib/src/widgets/editors/LoopableMultipointEnvelopEditor.h"
#include "support/gui/GuiTestSupport.h"
#include "support/vst3/BundleController.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "zeph/src/controller/ZephEditorScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built bundle"
#endif

namespace {

using namespace Steinberg;
using namespace Kestova::WrapperLib;
using Kestova::JuceKestovaLib::BasicMultiPointEnvelopEditor;
using Kestova::JuceKestovaLib::DraggablePoint;
using Kestova::JuceKestovaLib::LoopableMultipointEnvelopEditor;
using Kestova::JuceKestovaLib::DeclarativeUI::SmartComponent;

using ScreenTest::BuildShownScreen;
using ScreenTest::CloseShownScreen;
using ScreenTest::OnMessageThread;
using ScreenTest::StartPlaying;
using ScreenTest::DifferenceDb;

using ZephGuiTest::MouseEventOn;

// A press in the middle of the point, a drag by (dx, dy) in steps and the release there.
void DragCurvePoint(DraggablePoint& point, float dx, float dy, juce::ModifierKeys button = juce::ModifierKeys::leftButtonModifier)
{
    const juce::Point<float> down(static_cast<float>(point.getWidth()) / 2.0f, static_cast<float>(point.getHeight()) / 2.0f);
    point.mouseDown(MouseEventOn(point, down, down, button));
    for (int step = 1; step <= 4; ++step) {
        const juce::Point<float> at = down + juce::Point<float>(dx, dy) * (static_cast<float>(step) / 4.0f);
        point.mouseDrag(MouseEventOn(point, at, down, button));
    }
    const juce::Point<float> end = down + juce::Point<float>(dx, dy);
    point.mouseUp(MouseEventOn(point, end, down, {}));
}

void ClickCurveButton(SmartComponent& c)
{
    const juce::Point<float> p(static_cast<float>(c.getWidth()) / 2.0f, static_cast<float>(c.getHeight()) / 2.0f);
    c.SetForcedHighlight(true);
    c.mouseEnter(MouseEventOn(c, p, p, {}));
    c.mouseDown(MouseEventOn(c, p, p, juce::ModifierKeys::leftButtonModifier));
    c.mouseUp(MouseEventOn(c, p, p, {}));
    c.mouseExit(MouseEventOn(c, p, p, {}));
    c.SetForcedHighlight(false);
}

// A press on a loop marker, a drag by dx in steps and the release there.
void DragPin(SmartComponent& pin, float dx)
{
    const juce::Point<float> down(static_cast<float>(pin.getWidth()) / 2.0f, static_cast<float>(pin.getHeight()) / 2.0f);
    pin.mouseDown(MouseEventOn(pin, down, down, juce::ModifierKeys::leftButtonModifier));
    for (int step = 1; step <= 4; ++step)
        pin.mouseDrag(MouseEventOn(pin, down + juce::Point<float>(dx * static_cast<float>(step) / 4.0f, 0.0f), down,
                            juce::ModifierKeys::leftButtonModifier));
    pin.mouseUp(MouseEventOn(pin, down + juce::Point<float>(dx, 0.0f), down, {}));
}

using ZephTest::kRate;
using ZephTest::kBlock;

constexpr int kPoints = 16;

class FunctionCurveEditor : public ::testing::Test
{
protected:
    void SetUp() override { Open(); }
    void TearDown() override { Close(); }

    void Open()
    {
        noteOn = false;
        controller = new ZephTest::BundleController();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        ASSERT_TRUE(BuildShownScreen(*controller, handler, screen));
        OnMessageThread([&] { editor = dynamic_cast<BasicMultiPointEnvelopEditor*>(screen->GetBuilder()->FindComponent("Function Curve")); });
        ASSERT_NE(editor, nullptr) << "the function panel holds the curve editor";
        StartPlaying(*controller, kRate, kBlock);
    }
    void Close()
    {
        editor = nullptr;
        CloseShownScreen(controller, screen);
    }

    std::uint32_t Id(const std::string& name) { return controller->ResolveParamName(name); }
    float Value(const std::string& name)
    {
        float v = 0.0f;
        OnMessageThread([&] { v = controller->GetParamFloat(Id(name)); });
        return v;
    }
    void Set(const std::string& name, float value)
    {
        OnMessageThread([&] { controller->SetParamValue(10, Id(name), value); });
    }
    // The engine's plain value of a parameter it reports.
    float Plain(const std::string& name)
    {
        float plain = 0.0f;
        OnMessageThread([&] {
            const std::uint32_t id = Id(name);
            const ParamValue& value = controller->GetParam(id).GetValue();
            float normalized = value.HoldsData() ? 0.0f : value.GetFloat();
            if (value.HoldsData() && value.GetByteCount() == sizeof(float))
                std::memcpy(&normalized, value.GetDataBytes(), sizeof(float));
            plain = controller->GetParamDescProxy().GetDescriptor(id).mValueMapping.NormalizedToValue(normalized);
        });
        return plain;
    }

    // A three-point curve on function k: (0, 0.2), (0.5, 0.5), (1, 0.8), straight segments, the
    // function on, slow and unsmoothed.
    void ThreePointCurve(int k)
    {
        const std::string f = "Func" + std::to_string(k) + "_";
        Set(f + "Enable", 1.0f);
        Set(f + "LastActivePointIndex", 2.0f / 15.0f);
        const float xs[] = {0.0f, 0.5f, 1.0f};
        const float ys[] = {0.2f, 0.5f, 0.8f};
        for (int p = 0; p < 3; ++p) {
            Set(f + "PointX" + std::to_string(p + 1), xs[p]);
            Set(f + "PointY" + std::to_string(p + 1), ys[p]);
        }
        for (int p = 1; p < kPoints; ++p)
            Set(f + "Tension" + std::to_string(p), 0.5f);
        Set(f + "RateUnSynced", 0.2f);
        Set(f + "Amount", 1.0f);
    }

    // Processes `blocks` blocks, the host's pending edits in the first with a held note; after
    // each block the engine's reports reach the controller and `check` runs.
    void Process(int blocks, const std::function<void()>& check)
    {
        controller->getParamNormalized(0);
        ZephTest::Vst3::ProcessDataBuilder data(kBlock);
        for (int block = 0; block < blocks; ++block) {
            data.inputEvents.Clear();
            data.inputChanges.Clear();
            if (block == 0) {
                for (const auto& [id, value] : handler.Take())
                    data.inputChanges.Set(id, 0, value);
                if (!noteOn) {
                    data.inputEvents.AddNoteOn(0, 57, 0.9f);
                    noteOn = true;
                }
            }
            Vst::ProcessData& record = data.Block(kBlock, false, kRate);
            record.inputParameterChanges = &data.inputChanges;
            ASSERT_EQ(controller->process(record), kResultOk);
            OnMessageThread([&] { controller->DeliverEngineParamUpdates(); });
            check();
        }
    }

    // The engine runs function k: it reports the segment of the curve it is on (one of the
    // first two) and a position in it that moves.
    void ExpectEngineRuns(int k, int blocks)
    {
        const std::string f = "Func" + std::to_string(k) + "_";
        float first = -1.0f;
        float last = -1.0f;
        Process(blocks, [&] {
            const float u = Plain(f + "FeedbackPositionInSegment");
            if (u > 0.0f && first < 0.0f)
                first = u;
            last = u;
        });
        EXPECT_GT(first, 0.0f) << "the engine reports where function " << k << " is";
        EXPECT_NE(last, first) << "and it moves";
        const int next = static_cast<int>(std::lround(Value(f + "FeedbackNextPoint") * 15.0f));
        EXPECT_GE(next, 1);
        EXPECT_LE(next, 2);
    }

    // Function 1 drives the filter cutoff (matrix row 2, column 2) at full amount.
    void RouteFunctionToCutoff()
    {
        Set("ModMatrix_Source2", 1.0f / 10.0f);
        Set("ModMatrix_Destination2", 9.0f / 50.0f);
        Set("ModMatrix_Amount2_2", 1.0f);
        Set("Filter_Freq", 0.3f);
    }

    // Plays A2 for 1.2 s with the pending edits first; answers the left channel.
    std::vector<float> Play()
    {
        std::vector<float> out;
        controller->getParamNormalized(0);
        ZephTest::Vst3::ProcessDataBuilder data(kBlock);
        const int blocks = static_cast<int>(1.2 * kRate / kBlock);
        for (int block = 0; block < blocks; ++block) {
            data.inputEvents.Clear();
            data.inputChanges.Clear();
            if (block == 0) {
                for (const auto& [id, value] : handler.Take())
                    data.inputChanges.Set(id, 0, value);
                data.inputEvents.AddNoteOn(0, 45, 0.9f);
            }
            Vst::ProcessData& record = data.Block(kBlock, false, kRate);
            record.inputParameterChanges = &data.inputChanges;
            EXPECT_EQ(controller->process(record), kResultOk);
            for (int32 frame = 0; frame < kBlock; ++frame)
                out.push_back(data.OutputSample(0, 0, static_cast<std::size_t>(frame)));
        }
        return out;
    }

    ZephTest::Vst3::HostContext host;
    ZephTest::EchoingHandler handler;
    ZephTest::BundleController* controller = nullptr;
    std::unique_ptr<Kestova::Zeph::ZephEditorScreen> screen;
    BasicMultiPointEnvelopEditor* editor = nullptr;
    bool noteOn = false;
};

TEST_F(FunctionCurveEditor, ShowsTheFunctionsPointsWhereItsParametersPutThem)
{
    ThreePointCurve(1);
    OnMessageThread([&] {
        ASSERT_EQ(editor->GetPointCount(), 3);
        const int w = editor->getWidth();
        const int h = editor->getHeight();
        const int ps = editor->GetPointSize();
        // The time axis keeps the handles' inset from both edges, where the end points draw whole.
        const int inset = editor->HandleInset();
        EXPECT_GE(static_cast<float>(inset), static_cast<float>(ps) * 0.4f);
        EXPECT_EQ(editor->CentreX(0), inset);
        EXPECT_EQ(editor->CentreX(1), inset + (w - 2 * inset) / 2);
        EXPECT_EQ(editor->CentreY(1), static_cast<int>(ps / 2 + 0.5f * static_cast<float>(h - ps)));
        EXPECT_EQ(editor->CentreX(2), w - inset) << "the last point is held at the right end of the axis";
    });
}

TEST_F(FunctionCurveEditor, DraggingAPointChangesTheEnginesFunctionAsTheNewValuesSay)
{
    // Function 1 sweeps the filter; the drag moves its middle point up and to the left.
    RouteFunctionToCutoff();
    ThreePointCurve(1);
    float x = 0.0f;
    float y = 0.0f;
    OnMessageThread([&] {
        DragCurvePoint(*editor->GetPoint(1), -30.0f, -40.0f);
        x = editor->GetX(1);
        y = editor->GetY(1);
    });
    EXPECT_FLOAT_EQ(Value("Func1_PointX2"), x) << "the drag wrote the point's time";
    EXPECT_FLOAT_EQ(Value("Func1_PointY2"), y) << "and its level";
    EXPECT_LT(x, 0.45f);
    EXPECT_GT(y, 0.6f);
    const std::vector<float> dragged = Play();

    // The same point values set by hand, in a fresh instance: the engine plays the same sweep.
    Close();
    Open();
    RouteFunctionToCutoff();
    ThreePointCurve(1);
    Set("Func1_PointX2", x);
    Set("Func1_PointY2", y);
    const std::vector<float> byHand = Play();
    EXPECT_LT(DifferenceDb(dragged, byHand), -60.0) << "the dragged curve sounds as its values set by hand";

    // Without the drag the sweep is another one.
    Close();
    Open();
    RouteFunctionToCutoff();
    ThreePointCurve(1);
    const std::vector<float> undragged = Play();
    EXPECT_GT(DifferenceDb(dragged, undragged), -30.0) << "the drag changed what the function does";
    ExpectEngineRuns(1, 12);
}

TEST_F(FunctionCurveEditor, APointStaysBetweenItsNeighbours)
{
    ThreePointCurve(1);
    // Far past the right neighbour, then far past the left one; up and down past the edges.
    struct Case
    {
        const char* name;
        float dx;
        float dy;
        float x;
        float y;
    };
    const Case cases[] = {
        {"right, past the last point", 4000.0f, 0.0f, 1.0f, 0.5f},
        {"left, past the first point", -4000.0f, 0.0f, 0.0f, 0.5f},
        {"above the top", 0.0f, -4000.0f, 0.0f, 1.0f},
        {"below the bottom", 0.0f, 4000.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        OnMessageThread([&] { DragCurvePoint(*editor->GetPoint(1), c.dx, c.dy); });
        EXPECT_FLOAT_EQ(Value("Func1_PointX2"), c.x) << c.name;
        EXPECT_NEAR(Value("Func1_PointY2"), c.y, 1e-6f) << c.name;
        EXPECT_FLOAT_EQ(Value("Func1_PointX1"), 0.0f) << c.name << ": the first point stays";
    }
    // A point between two others stops at each of them.
    Set("Func1_LastActivePointIndex", 3.0f / 15.0f);
    Set("Func1_PointX2", 0.3f);
    Set("Func1_PointX3", 0.6f);
    Set("Func1_PointX4", 1.0f);
    float right = 0.0f;
    float left = 0.0f;
    OnMessageThread([&] {
        ASSERT_EQ(editor->GetPointCount(), 4);
        DragCurvePoint(*editor->GetPoint(1), 4000.0f, 0.0f);
        right = Value("Func1_PointX2");
        DragCurvePoint(*editor->GetPoint(2), -4000.0f, 0.0f);
        left = Value("Func1_PointX3");
    });
    EXPECT_NEAR(right, 0.6f, 1.0f / static_cast<float>(editor->getWidth())) << "stops at point 3";
    EXPECT_FLOAT_EQ(left, right) << "point 3 stops at point 2";
}

TEST_F(FunctionCurveEditor, AddingAndRemovingAPointAreOneUndoStepEach)
{
    ThreePointCurve(1);
    auto* undo = controller->Presets().GetUndoSystem();
    std::int32_t before = 0;
    std::int32_t afterAdd = 0;
    std::string addText;
    OnMessageThread([&] {
        before = undo->GetSize();
        // A click at a quarter of the time axis, low: a new point between points 1 and 2.
        const int inset = editor->HandleInset();
        const juce::Point<float> at(static_cast<float>(inset) + static_cast<float>(editor->getWidth() - 2 * inset) / 4.0f,
                                    static_cast<float>(editor->getHeight()) * 0.75f);
        editor->mouseDown(MouseEventOn(*editor, at, at, juce::ModifierKeys::leftButtonModifier));
        editor->mouseUp(MouseEventOn(*editor, at, at, {}));
        afterAdd = undo->GetSize();
        addText = undo->GetTransactionText(afterAdd);
    });
    EXPECT_EQ(afterAdd, before + 1) << "the insertion is one step";
    EXPECT_EQ(addText, "Function Curve : Adding Point");
    EXPECT_NEAR(Value("Func1_LastActivePointIndex"), 3.0f / 15.0f, 1e-6f);
    EXPECT_NEAR(Value("Func1_PointX2"), 0.25f, 0.01f) << "the new point is point 2";
    EXPECT_FLOAT_EQ(Value("Func1_PointX3"), 0.5f) << "the old point 2 moved up";
    EXPECT_FLOAT_EQ(Value("Func1_PointY4"), 0.8f) << "and the last point";

    // A right press on the new point removes it at the release: one more step.
    std::int32_t afterRemove = 0;
    std::string removeText;
    OnMessageThread([&] {
        DragCurvePoint(*editor->GetPoint(1), 0.0f, 0.0f, juce::ModifierKeys::rightButtonModifier);
        afterRemove = undo->GetSize();
        removeText = undo->GetTransactionText(afterRemove);
    });
    EXPECT_EQ(afterRemove, afterAdd + 1);
    EXPECT_EQ(removeText, "Function Curve : Removing Point");
    EXPECT_NEAR(Value("Func1_LastActivePointIndex"), 2.0f / 15.0f, 1e-6f);
    EXPECT_FLOAT_EQ(Value("Func1_PointX2"), 0.5f);

    // One undo brings the removed point back, one more takes the insertion away.
    OnMessageThread([&] { undo->Undo(); });
    EXPECT_NEAR(Value("Func1_LastActivePointIndex"), 3.0f / 15.0f, 1e-6f);
    EXPECT_NEAR(Value("Func1_PointX2"), 0.25f, 0.01f);
    OnMessageThread([&] { undo->Undo(); });
    EXPECT_NEAR(Value("Func1_LastActivePointIndex"), 2.0f / 15.0f, 1e-6f);
    EXPECT_FLOAT_EQ(Value("Func1_PointX2"), 0.5f);
    EXPECT_FLOAT_EQ(Value("Func1_PointY3"), 0.8f);
    OnMessageThread([&] { EXPECT_EQ(editor->GetPointCount(), 3) << "the editor follows the undo"; });
}

// A press on the curve that adds a point and drags it on before the release is one undo step,
// named as an insertion: its undo takes the point away, not back to where it was pressed.
TEST_F(FunctionCurveEditor, APressAndDragThatAddsAPointIsOneUndoStep)
{
    ThreePointCurve(1);
    auto* undo = controller->Presets().GetUndoSystem();
    std::int32_t before = 0;
    std::int32_t after = 0;
    std::string text;
    OnMessageThread([&] {
        before = undo->GetSize();
        const int inset = editor->HandleInset();
        const float w = static_cast<float>(editor->getWidth() - 2 * inset);
        const juce::Point<float> down(static_cast<float>(inset) + w / 4.0f, static_cast<float>(editor->getHeight()) * 0.75f);
        const juce::Point<float> moved(down.x + w / 8.0f, static_cast<float>(editor->getHeight()) * 0.4f);
        editor->mouseDown(MouseEventOn(*editor, down, down, juce::ModifierKeys::leftButtonModifier));
        editor->mouseDrag(MouseEventOn(*editor, moved, down, juce::ModifierKeys::leftButtonModifier));
        editor->mouseUp(MouseEventOn(*editor, moved, down, {}));
        after = undo->GetSize();
        text = undo->GetTransactionText(after);
    });
    EXPECT_EQ(after, before + 1) << "the insertion and its drag are one step";
    EXPECT_EQ(text, "Function Curve : Adding Point");
    EXPECT_NEAR(Value("Func1_LastActivePointIndex"), 3.0f / 15.0f, 1e-6f);
    EXPECT_NEAR(Value("Func1_PointX2"), 0.375f, 0.02f) << "the new point where the drag left it";
    OnMessageThread([&] { undo->Undo(); });
    EXPECT_NEAR(Value("Func1_LastActivePointIndex"), 2.0f / 15.0f, 1e-6f) << "one undo takes the point away";
    EXPECT_FLOAT_EQ(Value("Func1_PointX2"), 0.5f);
    OnMessageThread([&] { EXPECT_EQ(editor->GetPointCount(), 3); });
}

// The loop markers: with the function's loop range on, the two markers stand on its loop start
// and end points; dragged to other points they write the range, and the engine's function then
// loops between the points they stand on (the output it reports stays between those points'
// levels on a diagonal curve, whose level is its position).
TEST_F(FunctionCurveEditor, TheLoopMarkersSetTheEnginesLoopPoints)
{
    auto* loopable = dynamic_cast<LoopableMultipointEnvelopEditor*>(editor);
    ASSERT_NE(loopable, nullptr) << "the function's curve editor has loop markers";
    Set("Func1_Enable", 1.0f);
    Set("Func1_LastActivePointIndex", 4.0f / 15.0f);
    for (int p = 0; p < 5; ++p) {
        Set("Func1_PointX" + std::to_string(p + 1), 0.25f * static_cast<float>(p));
        Set("Func1_PointY" + std::to_string(p + 1), 0.25f * static_cast<float>(p));
    }
    for (int p = 1; p < kPoints; ++p)
        Set("Func1_Tension" + std::to_string(p), 0.5f);
    Set("Func1_RateUnSynced", 0.05f); // about a cycle of the whole curve per second
    Set("Func1_Amount", 1.0f);
    OnMessageThread([&] {
        EXPECT_FALSE(loopable->GetPin(1).isVisible()) << "no markers while the range is off";
    });
    Set("Func1_LoopRange", 1.0f);
    OnMessageThread([&] {
        ASSERT_TRUE(loopable->IsLoopShown());
        ASSERT_TRUE(loopable->GetPin(1).isVisible());
        ASSERT_EQ(loopable->GetLoopStart(), 0);
        ASSERT_EQ(loopable->GetLoopEnd(), 1);
        // The end marker's right edge stands on its point: to point 4 (index 3), then the start
        // marker's left edge from point 1 to point 2.
        const int w = loopable->GetPin(1).getWidth();
        DragPin(loopable->GetPin(1), static_cast<float>(loopable->CentreX(3) - (loopable->CentreX(1) - w)));
        DragPin(loopable->GetPin(0), static_cast<float>(loopable->CentreX(1) - loopable->CentreX(0)));
        EXPECT_EQ(loopable->GetLoopEnd(), 3);
        EXPECT_EQ(loopable->GetLoopStart(), 1);
        EXPECT_EQ(loopable->GetPin(1).getRight(), loopable->CentreX(3));
        EXPECT_EQ(loopable->GetPin(0).getX(), loopable->CentreX(1));
    });
    EXPECT_NEAR(Value("Func1_LoopEnd"), 3.0f / 15.0f, 1e-6f) << "the drag wrote the loop's end point";
    EXPECT_NEAR(Value("Func1_LoopStart"), 1.0f / 15.0f, 1e-6f) << "and its start point";

    // 2.5 s: to the end point (0.75) in 0.75 s, then between 0.25 and 0.75 every 0.5 s.
    std::vector<float> outputs;
    std::vector<int> segments;
    int block = 0;
    Process(static_cast<int>(2.5 * kRate / kBlock), [&] {
        if (++block * kBlock > static_cast<int>(1.0 * kRate)) {
            outputs.push_back(Plain("Func1_OutputValue"));
            segments.push_back(static_cast<int>(std::lround(Value("Func1_FeedbackNextPoint") * 15.0f)));
        }
    });
    ASSERT_FALSE(outputs.empty());
    const auto [low, high] = std::minmax_element(outputs.begin(), outputs.end());
    EXPECT_GE(*low, 0.25f - 1e-4f) << "the function stays between the markers' points";
    EXPECT_LE(*high, 0.75f + 1e-4f);
    EXPECT_LT(*low, 0.35f) << "and runs over the whole range";
    EXPECT_GT(*high, 0.65f);
    for (const int next : segments) {
        EXPECT_GE(next, 2) << "the position the editor follows is in the range's segments";
        EXPECT_LE(next, 3);
    }
}

// A function that is off runs on in the engine, which goes on reporting its position: the
// editor shows no marker for it and draws nothing for those reports.
TEST_F(FunctionCurveEditor, TheMarkerShowsOnlyWhileTheFunctionIsOn)
{
    ThreePointCurve(1);
    Set("Func1_Enable", 0.0f);
    bool shown = true;
    Process(80, [&] { OnMessageThread([&] { shown = shown && !editor->GetPhaseMarkerBounds().isEmpty(); }); });
    EXPECT_FALSE(shown);
    OnMessageThread([&] { EXPECT_GE(editor->GetPhasePoint(), 1) << "the engine did report a position"; });
    Set("Func1_Enable", 1.0f);
    OnMessageThread([&] { EXPECT_FALSE(editor->GetPhaseMarkerBounds().isEmpty()) << "on: the marker shows"; });
}

TEST_F(FunctionCurveEditor, FollowsTheFunctionTabs)
{
    ThreePointCurve(3);
    Set("Func3_PointY2", 0.9f);
    OnMessageThread([&] {
        ClickCurveButton(*screen->GetBuilder()->FindComponent("Function Partials_Item_3"));
        ASSERT_EQ(editor->GetPointCount(), 3);
        EXPECT_FLOAT_EQ(editor->GetY(1), 0.9f) << "the editor shows function 3";
        DragCurvePoint(*editor->GetPoint(1), 0.0f, 30.0f);
    });
    EXPECT_LT(Value("Func3_PointY2"), 0.9f) << "the drag edits function 3";
    EXPECT_FLOAT_EQ(Value("Func1_PointY2"), 0.0f) << "function 1 is left alone";
    // The engine reports the shown function's position: function 3's.
    ExpectEngineRuns(3, 40);
}

} // namespace
