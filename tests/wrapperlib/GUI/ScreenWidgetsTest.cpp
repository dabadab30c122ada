// The product screen's curve pictures and markers: the LFO's shape drawn as the shape parameter
// says (every item, host changes included), the function curve zoomed and scrolled by its time
// ruler (and scrolled along while a point is dragged past the window's edge), the function's
// sustain point unmarked while RANGE is off, the velocity curve's scales, the modulation grid's
// rows of the shown source outlined, and the source strip under exactly the pages whose knobs a
// source reaches.

#include "ScreenTestSupport.h"
#include "jucekestovalib/src/widgets/editors/DraggablePoint.h"
#include "jucekestovalib/src/widgets/editors/GraduationComponent.h"
#include "jucekestovalib/src/widgets/editors/LoopableMultipointEnvelopEditor.h"
#include "jucekestovalib/src/widgets/editors/TimeRuler.h"
#include "jucekestovalib/src/widgets/editors/VelocityCurveEditor.h"
#include "jucekestovalib/src/widgets/editors/WaveformDisplay.h"
#include "support/gui/GuiTestSupport.h"
#include "support/vst3/BundleController.h"
#include "support/vst3/HostObjects.h"
#include "zeph/src/controller/ZephEditorScreen.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built bundle"
#endif

namespace {

using namespace Steinberg;
using Kestova::JuceKestovaLib::DraggablePoint;
using Kestova::JuceKestovaLib::GraduationComponent;
using Kestova::JuceKestovaLib::LoopableMultipointEnvelopEditor;
using Kestova::JuceKestovaLib::TimeRuler;
using Kestova::JuceKestovaLib::WaveformDisplay;
using Kestova::JuceKestovaLib::DeclarativeUI::SignalSlotEntry;
using Kestova::JuceKestovaLib::DeclarativeUI::SmartComponent;

using ScreenTest::BuildShownScreen;
using ScreenTest::CloseShownScreen;
using ScreenTest::OnMessageThread;

using ZephGuiTest::MouseEventOn;

void ClickWidget(SmartComponent& c)
{
    const juce::Point<float> p(static_cast<float>(c.getWidth()) / 2.0f, static_cast<float>(c.getHeight()) / 2.0f);
    c.SetForcedHighlight(true);
    c.mouseEnter(MouseEventOn(c, p, p, {}));
    c.mouseDown(MouseEventOn(c, p, p, juce::ModifierKeys::leftButtonModifier));
    c.mouseUp(MouseEventOn(c, p, p, {}));
    c.mouseExit(MouseEventOn(c, p, p, {}));
    c.SetForcedHighlight(false);
}

constexpr juce::uint32 kTealArgb = 0xFF3FD0C8u;
constexpr juce::uint32 kAmberArgb = 0xFFFF9F43u;

class ScreenWidgets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller = new ZephTest::BundleController();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        ASSERT_TRUE(BuildShownScreen(*controller, handler, screen));
    }
    void TearDown() override { CloseShownScreen(controller, screen); }

    SmartComponent& Find(const std::string& name)
    {
        SmartComponent* c = screen->GetBuilder()->FindComponent(name);
        EXPECT_NE(c, nullptr) << name;
        return *c;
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
    void SetItem(const std::string& name, std::size_t item)
    {
        OnMessageThread([&] {
            const std::uint32_t id = Id(name);
            const std::size_t n = controller->GetParam(id).GetItemCount();
            controller->SetParamValue(10, id, n > 1 ? static_cast<float>(item) / static_cast<float>(n - 1) : 0.0f);
        });
    }
    template <typename... Args>
    void CallSlot(SmartComponent& c, const std::string& name, Args... args)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(c.GetSlot(name, entry)) << name;
        boost::any_cast<std::function<void(Args...)>>(entry.mHolder)(args...);
    }

    ZephTest::Vst3::HostContext host;
    ZephTest::EchoingHandler handler;
    ZephTest::BundleController* controller = nullptr;
    std::unique_ptr<Kestova::Zeph::ZephEditorScreen> screen;
};

// Each of the LFO's seven shapes, in its list's order, is drawn: the line passes where the
// display's own samples put it, three sixteenths into the cycle (where every two shapes differ),
// and a rising saw rises on the screen.
TEST_F(ScreenWidgets, TheLfoShapeIsDrawnAsTheShapeParameterSays)
{
    const struct
    {
        const char* item;
        int waveform;
    } shapes[] = {{"Sine", WaveformDisplay::kSine},
                  {"Triangle", WaveformDisplay::kTriangle},
                  {"Saw Down", WaveformDisplay::kFallingSaw},
                  {"Saw Up", WaveformDisplay::kRisingSaw},
                  {"Square", WaveformDisplay::kSquare},
                  {"Sample & Hold", WaveformDisplay::kSampleAndHold},
                  {"Smooth Random", WaveformDisplay::kSmoothRandom}};
    for (std::size_t item = 0; item < std::size(shapes); ++item) {
        SetItem("LFO_Waveform", item);
        OnMessageThread([&] {
            ASSERT_EQ(controller->GetParamDescProxy().GetDescriptor(Id("LFO_Waveform")).GetItemTexts().at(item),
                      shapes[item].item);
            auto& display = dynamic_cast<WaveformDisplay&>(Find("LFO Wave Display"));
            EXPECT_EQ(display.GetWaveform(), shapes[item].waveform) << shapes[item].item;
            const int w = display.getWidth();
            const int h = display.getHeight();
            const std::vector<float> v = WaveformDisplay::Samples(shapes[item].waveform, 0.0f, true, w);
            ASSERT_EQ(v.size(), static_cast<std::size_t>(w));
            const int x = 3 * w / 16;
            // As the display maps a sample to its row (no shape passes 1), positive upwards.
            ASSERT_TRUE(display.IsUpward());
            const float half = (static_cast<float>(h) - 10.0f) * 0.5f;
            const int y = static_cast<int>(-v[static_cast<std::size_t>(x)] * half + half) + 5;
            if (shapes[item].waveform == WaveformDisplay::kRisingSaw) {
                EXPECT_LT(-v[static_cast<std::size_t>(w / 4)], -v[static_cast<std::size_t>(w / 8)])
                    << "Saw Up climbs towards the top";
            }
            EXPECT_TRUE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(display),
                                                 {{"on the line", x, y, juce::Colour(kTealArgb), 60}},
                                                 std::string("lfo-") + std::to_string(item)))
                << shapes[item].item;
        });
    }
}

// A zoom of the ruler widens the curve with it; a point dragged past the window's right edge
// scrolls both (the point goes on moving), and a reset fits the cycle back.
TEST_F(ScreenWidgets, TheFunctionRulerZoomsAndScrollsTheCurve)
{
    Set("Func1_LastActivePointIndex", 2.0f / 15.0f);
    const float xs[] = {0.0f, 0.1f, 1.0f};
    for (int p = 0; p < 3; ++p) {
        Set("Func1_PointX" + std::to_string(p + 1), xs[p]);
        Set("Func1_PointY" + std::to_string(p + 1), 0.5f);
    }
    OnMessageThread([&] {
        auto& ruler = dynamic_cast<TimeRuler&>(Find("Function Ruler"));
        auto& curve = dynamic_cast<LoopableMultipointEnvelopEditor&>(Find("Function Curve"));
        const int window = curve.getParentComponent()->getWidth();
        const int inset = curve.HandleInset();
        ASSERT_GT(window, 300);
        ASSERT_GT(inset, 0);
        EXPECT_EQ(curve.getWidth(), window) << "unzoomed: the curve fills its window";
        EXPECT_EQ(ruler.getWidth(), window - 2 * inset) << "the ruler spans the curve's time axis";
        // Time 0 and 1 of the curve stand over the ruler's ends.
        const juce::Component& rulerWindow = *ruler.getParentComponent();
        EXPECT_EQ(curve.CentreX(0), rulerWindow.getX());
        EXPECT_EQ(curve.CentreX(2), rulerWindow.getRight());
        CallSlot(ruler, "AutoZoom", 0.25);
        ASSERT_GT(ruler.GetZoom(), 3.0f);
        EXPECT_NEAR(curve.getWidth() - 2 * inset, ruler.getWidth(), 1) << "the curve widens with the ruler";
        EXPECT_EQ(curve.getX(), ruler.getX());
        DraggablePoint* point = curve.GetPoint(1);
        ASSERT_NE(point, nullptr);
        const float before = Value("Func1_PointX2");
        // Dragged 300 pixels right: past the window's right edge.
        const juce::Point<float> down(static_cast<float>(point->getWidth()) / 2.0f,
                                      static_cast<float>(point->getHeight()) / 2.0f);
        const juce::ModifierKeys left = juce::ModifierKeys::leftButtonModifier;
        point->mouseDown(MouseEventOn(*point, down, down, left));
        for (int step = 1; step <= 6; ++step)
            point->mouseDrag(MouseEventOn(*point, down + juce::Point<float>(50.0f * static_cast<float>(step), 0.0f), down, left));
        EXPECT_LT(ruler.getX(), 0) << "the ruler scrolled";
        EXPECT_EQ(curve.getX(), ruler.getX()) << "and the curve with it";
        point->mouseUp(MouseEventOn(*point, down + juce::Point<float>(300.0f, 0.0f), down, {}));
        const float after = controller->GetParamFloat(Id("Func1_PointX2"));
        EXPECT_GT(after, before + 300.0f / static_cast<float>(curve.getWidth() - 2 * inset) - 0.01f)
            << "the point went where dragged";
        const juce::Point<int> centre = point->getBounds().getCentre() + curve.getPosition();
        EXPECT_GE(centre.x, 0);
        EXPECT_LE(centre.x, window) << "and stays in the window";
        CallSlot(ruler, "ResetZoom");
        EXPECT_EQ(curve.getWidth(), window) << "a reset fits the cycle back";
        EXPECT_EQ(curve.getX(), 0);
    });
}

// A point dragged towards the edge of the zoomed function curve: its time axis ends the handle
// inset inside the window's edges, where the ruler's window ends, and the ruler scrolls only once
// the point leaves that part of the axis (its dot still whole in the inset), not before.
TEST_F(ScreenWidgets, TheFunctionCurveScrollsOnlyOnceAPointLeavesTheVisibleAxis)
{
    Set("Func1_LastActivePointIndex", 2.0f / 15.0f);
    const float xs[] = {0.0f, 0.05f, 1.0f};
    for (int p = 0; p < 3; ++p) {
        Set("Func1_PointX" + std::to_string(p + 1), xs[p]);
        Set("Func1_PointY" + std::to_string(p + 1), 0.5f);
    }
    OnMessageThread([&] {
        auto& ruler = dynamic_cast<TimeRuler&>(Find("Function Ruler"));
        auto& curve = dynamic_cast<LoopableMultipointEnvelopEditor&>(Find("Function Curve"));
        const juce::Component& rulerWindow = *ruler.getParentComponent();
        ASSERT_GT(curve.HandleInset(), 0);
        CallSlot(ruler, "AutoZoom", 0.25);
        ASSERT_GT(ruler.GetZoom(), 3.0f);
        ASSERT_EQ(ruler.getX(), 0);
        DraggablePoint* point = curve.GetPoint(1);
        ASSERT_NE(point, nullptr);
        // The point's centre in the curve's window, and a drag of the same gesture that puts it at x.
        const auto shownX = [&] { return curve.getX() + curve.CentreX(1); };
        const juce::Point<float> down(static_cast<float>(point->getWidth()) / 2.0f,
                                      static_cast<float>(point->getHeight()) / 2.0f);
        const juce::ModifierKeys left = juce::ModifierKeys::leftButtonModifier;
        const int start = shownX();
        point->mouseDown(MouseEventOn(*point, down, down, left));
        const auto dragTo = [&](int x) {
            point->mouseDrag(MouseEventOn(*point, down + juce::Point<float>(static_cast<float>(x - start), 0.0f), down, left));
        };
        const int axisEnd = rulerWindow.getRight();
        dragTo(axisEnd - 12);
        dragTo(axisEnd - 2);
        EXPECT_NEAR(shownX(), axisEnd - 2, 1) << "the point went where dragged";
        EXPECT_EQ(ruler.getX(), 0) << "inside the visible axis: no scroll";
        dragTo(axisEnd + 6);
        EXPECT_LT(ruler.getX(), 0) << "past the axis' end, in the inset: the ruler scrolls";
        EXPECT_EQ(curve.getX(), ruler.getX()) << "and the curve with it";
        EXPECT_LE(shownX(), axisEnd) << "the point back at the axis' end";
        point->mouseUp(MouseEventOn(*point, down + juce::Point<float>(static_cast<float>(axisEnd + 6 - start), 0.0f), down, {}));
        CallSlot(ruler, "ResetZoom");
    });
}

// The engine uses the loop end only with RANGE on: with it off no point is marked as the sustain
// point and a double click makes none; with it on the two markers stand on the loop.
TEST_F(ScreenWidgets, TheSustainPointIsUnmarkedWhileRangeIsOff)
{
    Set("Func1_LastActivePointIndex", 3.0f / 15.0f);
    Set("Func1_LoopEnd", 2.0f / 15.0f);
    Set("Func1_LoopRange", 0.0f);
    const float loopEnd = Value("Func1_LoopEnd");
    OnMessageThread([&] {
        auto& curve = dynamic_cast<LoopableMultipointEnvelopEditor&>(Find("Function Curve"));
        ASSERT_TRUE(curve.SustainNeedsLoop());
        EXPECT_FALSE(curve.IsLoopShown());
        for (int i = 0; i < 4; ++i) {
            if (DraggablePoint* point = curve.GetPoint(i)) {
                EXPECT_FALSE(point->GetDisplayImage()) << "point " << i << " is not marked";
            }
        }
        DraggablePoint* point = curve.GetPoint(1);
        ASSERT_NE(point, nullptr);
        const juce::Point<float> p(static_cast<float>(point->getWidth()) / 2.0f, static_cast<float>(point->getHeight()) / 2.0f);
        point->mouseDoubleClick(MouseEventOn(*point, p, p, juce::ModifierKeys::leftButtonModifier, 2));
        EXPECT_FALSE(curve.GetPin(0).isVisible());
    });
    EXPECT_FLOAT_EQ(Value("Func1_LoopEnd"), loopEnd) << "a double click sets no sustain point";
    Set("Func1_LoopRange", 1.0f);
    OnMessageThread([&] {
        auto& curve = dynamic_cast<LoopableMultipointEnvelopEditor&>(Find("Function Curve"));
        EXPECT_TRUE(curve.IsLoopShown());
        EXPECT_TRUE(curve.GetPin(0).isVisible() && curve.GetPin(1).isVisible()) << "RANGE on: the loop's markers";
    });
}

// The rows whose source is the shown one are outlined in the strip's amber; a row's source
// changed from outside (automation, a preset) moves the outline.
TEST_F(ScreenWidgets, TheGridOutlinesTheRowsOfTheShownSource)
{
    SetItem("ModMatrix_Source1", 5); // Velocity
    SetItem("ModMatrix_Source3", 6); // Key
    const auto marked = [&](int r) {
        bool shown = false;
        OnMessageThread([&] { shown = Find("Matrix Row " + std::to_string(r) + " Mark").isVisible(); });
        return shown;
    };
    for (int r = 1; r <= 8; ++r)
        EXPECT_FALSE(marked(r)) << "no source shown: row " << r;
    OnMessageThread([&] { ClickWidget(Find("Mod Source Key")); });
    EXPECT_NEAR(Value("ModSrc_Selected"), 6.0f / 10.0f, 1e-6f);
    for (int r = 1; r <= 8; ++r)
        EXPECT_EQ(marked(r), r == 3) << "key shown: row " << r;
    OnMessageThread([&] {
        SmartComponent& mark = Find("Matrix Row 3 Mark");
        SmartComponent& panel = Find("Modulation");
        const juce::Rectangle<int> at = mark.getBounds();
        EXPECT_TRUE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(panel),
                                             {{"the outline's top edge", at.getCentreX(), at.getY(), juce::Colour(kAmberArgb), 40}},
                                             "grid-outline"));
    });
    SetItem("ModMatrix_Source3", 5);
    SetItem("ModMatrix_Source5", 6);
    EXPECT_FALSE(marked(3)) << "row 3 is velocity's now";
    EXPECT_TRUE(marked(5)) << "row 5 took key";
    OnMessageThread([&] { ClickWidget(Find("Mod Source Velocity")); });
    for (int r = 1; r <= 8; ++r)
        EXPECT_EQ(marked(r), r == 1 || r == 3) << "velocity shown: row " << r;
    OnMessageThread([&] { ClickWidget(Find("Mod Source Velocity")); });
    EXPECT_FALSE(marked(1)) << "a second click shows no source: no outline";
}

// The velocity curve's corner points on the screen, drawn whole at 100 % and at a host's 200 %
// (a transform over the editor): the ring of each end point's dot shows on all four sides of its
// centre, inside the editor.
TEST_F(ScreenWidgets, TheVelocityCurvesCornerPointsDrawWhole)
{
    OnMessageThread([&] {
        auto& editor = dynamic_cast<Kestova::JuceKestovaLib::VelocityCurveEditor&>(Find("Velocity Curves Editor"));
        ASSERT_EQ(editor.GetPointCount(), 2);
        const juce::Colour ring = editor.mPointStyle.mColour;
        // A resting dot of 10.4 pixels at the 26-pixel reference, its outline 2 pixels thick, both
        // scaled with the point: the middle of the outline is 10 pixels from the centre here.
        const int reach = static_cast<int>(std::lround(
            (Kestova::JuceKestovaLib::DraggablePoint::kRestDiameter * 0.5f) * static_cast<float>(editor.GetPoint(0).getWidth()) /
            static_cast<float>(Kestova::JuceKestovaLib::DraggablePoint::kReferenceSize)));
        for (const float scale : {1.0f, 2.0f}) {
            const juce::Image shot = editor.createComponentSnapshot(editor.getLocalBounds(), true, scale);
            const auto at = [&](int point, int dx, int dy) {
                const juce::Point<int> c = editor.GetPointCentre(point);
                return juce::Point<int>(static_cast<int>(static_cast<float>(c.x + dx) * scale),
                                        static_cast<int>(static_cast<float>(c.y + dy) * scale));
            };
            const juce::Point<int> l0 = at(0, -reach, 0), b0 = at(0, 0, reach), r1 = at(1, reach, 0), t1 = at(1, 0, -reach);
            const std::string label = scale == 1.0f ? "velocity-corners-100" : "velocity-corners-200";
            EXPECT_TRUE(ZephGuiTest::ProbePixels(shot,
                                                 {{"soft end's left", l0.x, l0.y, ring, 48},
                                                  {"soft end's bottom", b0.x, b0.y, ring, 48},
                                                  {"hard end's right", r1.x, r1.y, ring, 48},
                                                  {"hard end's top", t1.x, t1.y, ring, 48}},
                                                 label))
                << label;
        }
    });
}

// The velocity curve's scales: 0 to 127 on both, their end marks level with the ends of the
// curve's axes (where its end points stand, the handles' inset inside the editor's edges), and
// numbers in between.
TEST_F(ScreenWidgets, TheVelocityScalesStandLevelWithTheCurvesEdges)
{
    OnMessageThread([&] {
        auto& editor = dynamic_cast<Kestova::JuceKestovaLib::VelocityCurveEditor&>(Find("Velocity Curves Editor"));
        SmartComponent& root = *screen->GetBuilder()->GetRootComponent();
        ASSERT_GT(editor.HandleInset(), 0);
        const juce::Rectangle<int> area =
            root.getLocalArea(&editor, editor.getLocalBounds()).reduced(editor.HandleInset());
        const struct
        {
            const char* name;
            bool vertical;
        } scales[] = {{"Velocity Level Scale", true}, {"Velocity Scale", false}};
        for (const auto& scale : scales) {
            auto& graduation = dynamic_cast<GraduationComponent&>(Find(scale.name));
            const std::vector<GraduationComponent::Mark>& marks = graduation.GetMarks();
            ASSERT_GE(marks.size(), 4u) << scale.name;
            const juce::Point<int> origin = root.getLocalPoint(&graduation, juce::Point<int>());
            const float first = marks.front().position + static_cast<float>(scale.vertical ? origin.y : origin.x);
            const float last = marks.back().position + static_cast<float>(scale.vertical ? origin.y : origin.x);
            EXPECT_FLOAT_EQ(marks.front().value, 0.0f) << scale.name;
            EXPECT_FLOAT_EQ(marks.back().value, 127.0f) << scale.name;
            if (scale.vertical) {
                EXPECT_NEAR(first, static_cast<float>(area.getBottom()), 1.0f) << "0 at the bottom edge";
                EXPECT_NEAR(last, static_cast<float>(area.getY()), 1.0f) << "127 at the top edge";
            } else {
                EXPECT_NEAR(first, static_cast<float>(area.getX()), 1.0f) << "0 at the left edge";
                EXPECT_NEAR(last, static_cast<float>(area.getRight()), 1.0f) << "127 at the right edge";
            }
        }
    });
}

// The strip stands under the oscillators, filter and modulation pages (each ends above it) and is
// hidden under the arpeggiator and effects pages, whose widgets there take the clicks.
TEST_F(ScreenWidgets, TheSourceStripStandsUnderThePagesWhoseKnobsItReaches)
{
    const struct
    {
        const char* page;
        bool strip;
    } pages[] = {{"Oscillators", true}, {"Filter", true}, {"Modulation", true}, {"Arpeggiator", false},
                 {"Effects", false}};
    for (const auto& page : pages) {
        OnMessageThread([&] {
            ClickWidget(Find(std::string("Page ") + page.page + " Tab"));
            SmartComponent& strip = Find("Modulation Sources");
            EXPECT_EQ(strip.isVisible(), page.strip) << page.page;
            SmartComponent& root = *screen->GetBuilder()->GetRootComponent();
            if (!page.strip) {
                if (std::string(page.page) != "Arpeggiator")
                    return;
                // The user scale's bars reach into the strip's place: a click there reaches them.
                SmartComponent& bar = Find("ArpSeq_UserScaleWeight1");
                SmartComponent& footer = Find("Mod Source Footer");
                const juce::Rectangle<int> bounds = root.getLocalArea(&bar, bar.getLocalBounds());
                const int y = root.getLocalArea(&footer, footer.getLocalBounds()).getY() + 4;
                ASSERT_LT(y, bounds.getBottom()) << "the bar reaches into the footer";
                const juce::Point<int> at(bounds.getCentreX(), y);
                EXPECT_EQ(footer.getComponentAt(footer.getLocalPoint(&root, at)), nullptr)
                    << "the footer takes no click there";
                SmartComponent& shown = Find("Page Arpeggiator");
                EXPECT_EQ(shown.getComponentAt(shown.getLocalPoint(&root, at)), &bar) << "the bar under it does";
                return;
            }
            const int top = root.getLocalArea(&strip, strip.getLocalBounds()).getY();
            SmartComponent& shown = Find(std::string("Page ") + page.page);
            for (int i = 0; i < shown.getNumChildComponents(); ++i) {
                juce::Component* panel = shown.getChildComponent(i);
                if (!panel->isVisible())
                    continue;
                const int bottom = root.getLocalArea(panel, panel->getLocalBounds()).getBottom();
                EXPECT_LE(bottom, top - 8) << page.page << ": " << panel->getName() << " ends above the strip";
            }
        });
    }
}

} // namespace
