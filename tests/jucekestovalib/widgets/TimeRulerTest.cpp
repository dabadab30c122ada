// The time rulers: the zoom and pan of a drag in the tick band (the dead zone, one per cent per
// pixel, the limits), the zoom slots, the tick steps and labels, and the synced rulers' step
// labels and levels at every musical resolution, fixed or chosen by a parameter.

#include "basictools/Exception.h"
#include "jucekestovalib/src/widgets/editors/SyncedTimeRuler.h"
#include "jucekestovalib/src/widgets/editors/TimeRuler.h"
#include "support/gui/GuiTestSupport.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ActionTest;
using Kestova::JuceKestovaLib::SyncableTimeRuler;
using Kestova::JuceKestovaLib::SyncedTimeRuler;
using Kestova::JuceKestovaLib::SyncedTimeRulerControlled;
using Kestova::JuceKestovaLib::TimeRuler;

using ZephGuiTest::MouseEventOn;

// A ruler 400 x 40 with a 20-pixel band in a 400-pixel window; every "ZoomChanged" is recorded.
struct Ruler
{
    BuilderContext context;
    juce::Component window;
    std::unique_ptr<TimeRuler> ruler;
    std::vector<std::pair<double, double>> zooms;

    explicit Ruler(const std::string& attributes = "max_time=\"10\" ruler_height=\"20\"")
    {
        Xml doc("<timeruler " + attributes + "/>");
        ruler = TimeRuler::Create(doc.Root(), "Ruler", context);
        Attach();
    }
    explicit Ruler(std::unique_ptr<TimeRuler> made) : ruler(std::move(made)) { Attach(); }
    void Attach()
    {
        window.setBounds(0, 0, 400, 40);
        window.addAndMakeVisible(*ruler);
        ruler->setBounds(0, 0, 400, 40);
        ruler->UpdateAfterChildrenLoading();
        SignalSlotEntry entry;
        EXPECT_TRUE(ruler->GetSignal("ZoomChanged", entry));
        boost::any_cast<Signal<void(double, double)>*>(entry.mHolder)->connect([this](double a, double b) {
            zooms.emplace_back(a, b);
        });
    }
    ~Ruler() { window.removeChildComponent(ruler.get()); }

    // A press at (x, y) and drag steps through `path` (positions in the ruler at the press).
    void Drag(juce::Point<float> down, const std::vector<juce::Point<float>>& path)
    {
        ruler->mouseDown(MouseEventOn(*ruler, down, down));
        for (const juce::Point<float> at : path)
            ruler->mouseDrag(MouseEventOn(*ruler, at, down));
        ruler->mouseUp(MouseEventOn(*ruler, path.empty() ? down : path.back(), down));
    }
    template <typename... Args>
    void CallSlot(const std::string& name, Args... args)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(ruler->GetSlot(name, entry)) << name;
        boost::any_cast<std::function<void(Args...)>>(entry.mHolder)(args...);
    }
};

TEST(TimeRuler, AVerticalDragZoomsOnePerCentAPixelAfterTheDeadZone)
{
    Ruler r;
    // A press below the band does nothing.
    r.Drag({100.0f, 30.0f}, {{100.0f, 60.0f}, {100.0f, 90.0f}});
    EXPECT_FLOAT_EQ(r.ruler->GetZoom(), 1.0f);
    EXPECT_TRUE(r.zooms.empty());
    // Steps of less than half a band from the press: no zoom, but each is told.
    r.Drag({100.0f, 5.0f}, {{100.0f, 9.0f}, {100.0f, 13.0f}});
    EXPECT_FLOAT_EQ(r.ruler->GetZoom(), 1.0f);
    EXPECT_EQ(r.zooms.size(), 2u);
    // Out of the dead zone (no change), then 10 pixels down: x 1.10; then 20 up: x 0.80.
    r.zooms.clear();
    r.Drag({100.0f, 5.0f}, {{100.0f, 16.0f}, {100.0f, 26.0f}, {100.0f, 6.0f}});
    EXPECT_NEAR(r.ruler->GetZoom(), 1.0f, 1e-6f) << "1.10 x 0.80 is below 1: the zoom stays at 1";
    r.Drag({100.0f, 5.0f}, {{100.0f, 16.0f}, {100.0f, 26.0f}, {100.0f, 36.0f}});
    EXPECT_NEAR(r.ruler->GetZoom(), 1.1f * 1.1f, 1e-5f);
    EXPECT_EQ(r.ruler->getWidth(), static_cast<int>(400.0f * r.ruler->GetZoom()));
    ASSERT_FALSE(r.zooms.empty());
    EXPECT_NEAR(r.zooms.back().first, 1.0 / (1.1 * 1.1), 1e-5);
}

TEST(TimeRuler, PansNeverExposeBeyondEitherEnd)
{
    Ruler r;
    r.CallSlot("NewZoom", 0.5, 0.25);
    EXPECT_FLOAT_EQ(r.ruler->GetZoom(), 2.0f);
    EXPECT_EQ(r.ruler->getX(), -200);
    r.Drag({300.0f, 5.0f}, {{250.0f, 6.0f}, {-500.0f, 7.0f}});
    EXPECT_EQ(r.ruler->getRight(), 400) << "the right end stays at the window's right edge";
    r.Drag({300.0f, 5.0f}, {{900.0f, 6.0f}, {1900.0f, 7.0f}});
    EXPECT_EQ(r.ruler->getX(), 0) << "the left end stays at the left edge";
    ASSERT_FALSE(r.zooms.empty());
    EXPECT_DOUBLE_EQ(r.zooms.back().second, 0.0);
}

TEST(TimeRuler, ZoomLimitsAndSlots)
{
    Ruler r("max_time=\"10\" ruler_height=\"20\" min-time-interval=\"0.5\" default_zoom=\"2\"");
    EXPECT_EQ(r.ruler->GetMaxZoomFactor(), 20);
    EXPECT_FLOAT_EQ(r.ruler->GetZoom(), 2.0f) << "the default zoom at loading";
    r.ruler->ApplyZoomFactor(100.0f);
    EXPECT_FLOAT_EQ(r.ruler->GetZoom(), 20.0f);
    r.CallSlot("SetMaxValue", 2.0);
    EXPECT_EQ(r.ruler->GetMaxZoomFactor(), 4);
    EXPECT_FLOAT_EQ(r.ruler->GetZoom(), 4.0f) << "clamped to the new limit";
    r.CallSlot("AutoZoom", 0.5);
    EXPECT_NEAR(r.ruler->GetZoom(), 1.0f / 0.525f, 1e-5f);
    EXPECT_EQ(r.ruler->getX(), 0) << "the view starts at time 0";
    r.CallSlot("AutoZoom", 0.0);
    EXPECT_FLOAT_EQ(r.ruler->GetZoom(), 2.0f) << "AutoZoom 0 goes back to the default zoom";
    r.CallSlot("ResetZoom");
    EXPECT_FLOAT_EQ(r.ruler->GetZoom(), 2.0f);
}

TEST(TimeRuler, TickStepsAndLabels)
{
    // 400 pixels for 10 units with 60-pixel labels: every unit ticked, labels every 5.
    const TimeRuler::Steps steps = TimeRuler::ChooseSteps(60.0f, 40.0f);
    EXPECT_FLOAT_EQ(steps.mStep, 1.0f);
    EXPECT_FLOAT_EQ(steps.mPeriod, 5.0f);
    EXPECT_TRUE(steps.mSparse);
    // 30-pixel labels: a tick every half unit, still too close for a label on each.
    const TimeRuler::Steps half = TimeRuler::ChooseSteps(30.0f, 40.0f);
    EXPECT_FLOAT_EQ(half.mStep, 0.5f);
    EXPECT_FLOAT_EQ(half.mPeriod, 1.0f);
    EXPECT_TRUE(half.mSparse);
    // Labels that fit between the finest ticks: every tick labelled.
    const TimeRuler::Steps dense = TimeRuler::ChooseSteps(4.0f, 40.0f);
    EXPECT_FLOAT_EQ(dense.mStep, 0.125f);
    EXPECT_FALSE(dense.mSparse);
    EXPECT_EQ(TimeRuler::FormatTimeLabel(2.5f), "2.50");
    EXPECT_EQ(TimeRuler::FormatTimeLabel(0.125f), "0.125");
    EXPECT_EQ(TimeRuler::FormatTimeLabel(3.0f), "3");
}

TEST(TimeRuler, RefusesMissingAndExclusiveAttributes)
{
    BuilderContext context;
    const auto message = [&](const std::string& xml) {
        Xml doc(xml);
        try {
            TimeRuler::Create(doc.Root(), "R", context);
        } catch (const Kestova::CException& error) {
            return std::string(error.what());
        }
        return std::string();
    };
    EXPECT_NE(message("<timeruler ruler_height=\"20\"/>").find("Time Ruler - undefined max time value"), std::string::npos);
    EXPECT_NE(message("<timeruler max_time=\"4\"/>").find("Time Ruler - undefined ruler height"), std::string::npos);
    EXPECT_NE(message("<timeruler max_time=\"4\" ruler_height=\"20\" max-zoom-factor=\"4\" min-time-interval=\"1\"/>")
                  .find("TimeRuler 'R': max-zoom-factor and min-time-interval are mutually exclusive."),
              std::string::npos);
}

TEST(SyncedTimeRuler, StepLabelsAndLevelsAtEveryResolution)
{
    struct Case
    {
        int resolution;
        int step;
        const char* label;
        int level;
    };
    const Case cases[] = {
        {4, 0, "1", 0},       {4, 1, "1.2", 1},     {4, 5, "2.2", 1},      {6, 1, "", 1},
        {6, 6, "2", 0},       {8, 1, "", 2},        {8, 2, "1.2", 1},      {8, 8, "2", 0},
        {12, 1, "1.1.2", 3},  {12, 3, "1.2", 1},    {16, 7, "1.2.4", 3},   {16, 16, "2", 0},
        {24, 1, "", 4},       {24, 2, "1.1.2", 3},  {24, 6, "1.2", 1},     {32, 9, "", 4},
        {32, 10, "1.2.2", 3}, {32, 40, "2.2", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SyncedTimeRuler::StepLabel(c.step, c.resolution), c.label) << c.step << " at " << c.resolution;
        EXPECT_EQ(SyncedTimeRuler::StepLevel(c.step, c.resolution), c.level) << c.step << " at " << c.resolution;
    }
    for (int step = 0; step <= 8; ++step) {
        static const char* const kEighths[] = {"1", "", "1.2", "", "1.3", "", "1.4", "", "2"};
        EXPECT_EQ(SyncedTimeRuler::StepLabel(step, 8), kEighths[step]) << step;
    }
}

TEST(SyncedTimeRuler, WhichLevelsFitTheWidth)
{
    // Sixteenths over four bars in 800 pixels, 30-pixel labels: bars labelled, beats not; beat
    // ticks, no sixteenth ticks.
    const auto labels = SyncedTimeRuler::LabelFlags(16, 64.0f, 800, 30.0f, 40.0f);
    EXPECT_TRUE(labels[0]);
    EXPECT_FALSE(labels[1]);
    const auto ticks = SyncedTimeRuler::TickFlags(16, 64.0f, 800);
    EXPECT_TRUE(ticks[0]);
    EXPECT_TRUE(ticks[1]);
    EXPECT_FALSE(ticks[3]);
}

// The controlled ruler's parameter chooses the resolution (a tempo-synced step); its length
// counts thirty-second notes.
TEST(SyncedTimeRuler, TheResolutionParameterSetsTheStepsAndTheirLabels)
{
    Model model;
    BuilderContext context;
    model.Add(1, {"Rate", 7, 0.0f});
    model.Bind(context);
    Xml doc("<syncedtimeruler param=\"Rate\" ruler_height=\"20\" length=\"64\" max-synced-zoom=\"8\"/>");
    Ruler r(SyncedTimeRuler::Create(doc.Root(), "Synced", context));
    auto* ruler = dynamic_cast<SyncedTimeRulerControlled*>(r.ruler.get());
    ASSERT_NE(ruler, nullptr);
    struct Case
    {
        int item;
        int resolution;
        float steps;
        const char* second;   // the label of step 1
        const char* barTwo;   // the label of the first step of bar 2
        const char* halfway;  // the label of the step half-way through the first bar
    };
    const Case cases[] = {
        {0, 32, 64.0f, "", "2", "1.3"},      {1, 24, 48.0f, "", "2", "1.3"},     {2, 16, 32.0f, "1.1.2", "2", "1.3"},
        {3, 12, 24.0f, "1.1.2", "2", "1.3"}, {4, 8, 16.0f, "", "2", "1.3"},      {5, 6, 12.0f, "", "2", ""},
        {6, 4, 8.0f, "1.2", "2", "1.3"},
    };
    for (const Case& c : cases) {
        model[1].value = (static_cast<float>(c.item) + 0.5f) / 7.0f;
        model.Notify(1);
        EXPECT_EQ(ruler->GetResolution(), c.resolution) << "item " << c.item;
        EXPECT_FLOAT_EQ(ruler->GetMaxTime(), c.steps) << "item " << c.item;
        EXPECT_EQ(ruler->GetMaxZoomFactor(), 32) << "the zoom limit after every change";
        EXPECT_EQ(SyncedTimeRuler::StepLabel(1, c.resolution), c.second) << "item " << c.item;
        EXPECT_EQ(SyncedTimeRuler::StepLabel(c.resolution, c.resolution), c.barTwo) << "item " << c.item;
        EXPECT_EQ(SyncedTimeRuler::StepLabel(c.resolution / 2, c.resolution), c.halfway) << "item " << c.item;
    }
}

TEST(SyncedTimeRuler, ASyncableRulerFollowsOnlyItsFirstParameter)
{
    Model model;
    BuilderContext context;
    model.Add(1, {"Sync", 2, 0.0f});
    model.Add(2, {"Other", 2, 0.0f});
    model.Bind(context);
    Xml doc("<syncedtimeruler ruler_height=\"20\" length=\"16\" resolution=\"16\"><multiple_params param=\"Sync\"/>"
            "<multiple_params param=\"Other\"/></syncedtimeruler>");
    Ruler r(SyncedTimeRuler::Create(doc.Root(), "Syncable", context));
    auto* ruler = dynamic_cast<SyncableTimeRuler*>(r.ruler.get());
    ASSERT_NE(ruler, nullptr);
    EXPECT_FALSE(ruler->IsSynced());
    model[2].value = 1.0f;
    model.Notify(2);
    EXPECT_FALSE(ruler->IsSynced()) << "the second parameter is not its switch";
    model[1].value = 1.0f;
    model.Notify(1);
    EXPECT_TRUE(ruler->IsSynced());
}

TEST(SyncedTimeRuler, AFixedRulerNeedsItsResolution)
{
    BuilderContext context;
    Xml doc("<syncedtimeruler ruler_height=\"20\" length=\"16\"/>");
    try {
        SyncedTimeRuler::Create(doc.Root(), "S", context);
        FAIL() << "built without a resolution";
    } catch (const Kestova::CException& error) {
        EXPECT_NE(std::string(error.what()).find("Synced Time Ruler - undefined resolution"), std::string::npos);
    }
    Xml fixed("<syncedtimeruler ruler_height=\"20\" length=\"64\" resolution=\"16\"/>");
    const auto ruler = SyncedTimeRuler::Create(fixed.Root(), "S", context);
    EXPECT_FLOAT_EQ(ruler->GetMaxTime(), 64.0f);
    EXPECT_EQ(ruler->GetMaxZoomFactor(), 64);
}

// Outside numbers leave the rulers drawable: a huge or missing timeline, a zoom to nothing, a
// start that is not a number.
TEST(TimeRuler, OutlandishNumbersDrawAndZoomSafely)
{
    for (const char* attributes : {"max_time=\"1e9\" ruler_height=\"20\"", "max_time=\"nan\" ruler_height=\"20\"",
                                   "max_time=\"0\" ruler_height=\"20\" max-zoom-factor=\"0\""}) {
        Ruler r(attributes);
        r.CallSlot("NewZoom", 0.0, std::nan(""));
        r.CallSlot("SetMaxValue", std::nan(""));
        r.CallSlot("AutoZoom", std::nan(""));
        EXPECT_GE(r.ruler->GetZoom(), 1.0f) << attributes;
        EXPECT_LE(r.ruler->getX(), 0) << attributes;
        const juce::Image image = ZephGuiTest::Snapshot(*r.ruler);
        EXPECT_TRUE(image.isValid()) << attributes;
    }
    BuilderContext context;
    Xml doc("<syncedtimeruler ruler_height=\"20\" length=\"1000000000000\" resolution=\"16\"/>");
    Ruler synced(SyncedTimeRuler::Create(doc.Root(), "S", context));
    EXPECT_TRUE(ZephGuiTest::Snapshot(*synced.ruler).isValid());
}

} // namespace
