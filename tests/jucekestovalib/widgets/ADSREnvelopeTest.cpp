// The ADSR envelope editor on a parameter model: where its points sit for the parameters' values
// (knob travel, linear time, rates), where a drag may take a point and what it writes, the
// status slot answering to the editor's index, the last point's position and the engine's phase
// marker.

#include "basictools/Exception.h"
#include "basictools/math/mapping/PotardMapping.h"
#include "jucekestovalib/src/DeclarativeUI/AttributeTable.h"
#include "jucekestovalib/src/widgets/editors/ADSREnvelope.h"
#include "support/gui/GuiTestSupport.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace ActionTest;
using Kestova::JuceKestovaLib::ADSREnvelope;
using Kestova::JuceKestovaLib::AttributesHolder;
using Kestova::JuceKestovaLib::DraggablePoint;

enum : std::uint32_t
{
    kA = 1,
    kD,
    kS,
    kR,
    kDelay,
    kPhase,
    kPosition,
    kAdsrEdited,
};

using ZephGuiTest::MouseEventOn;

// 300 x 200 with 64-pixel points: without delay three segments of L = 100 pixels; a level v
// sits at y = 200 - 168 v.
struct AdsrRig
{
    Model model;
    BuilderContext context;
    juce::Component parent;
    std::unique_ptr<ADSREnvelope> editor;

    explicit AdsrRig(const std::string& attributes = "", bool delay = false, bool feedback = false)
    {
        model.Add(kA, {"A", 0, 0.5f});
        model.Add(kD, {"D", 0, 0.25f});
        model.Add(kS, {"S", 0, 0.5f});
        model.Add(kR, {"R", 0, 1.0f});
        model.Add(kDelay, {"Delay", 0, 0.0f});
        model.Add(kPhase, {"Phase", 5, 0.0f});
        model.Add(kPosition, {"Position", 0, 0.0f});
        model.Add(kAdsrEdited, {"Edited", 4, 0.0f});
        model.Bind(context);
        std::string xml = "<adsrenvelope " + attributes + ">"
                          "<multiple_params param=\"A\" title=\"attack\"/><multiple_params param=\"D\" title=\"decay\"/>"
                          "<multiple_params param=\"S\" title=\"sustain\"/><multiple_params param=\"R\" title=\"release\"/>"
                          "<multiple_params param=\"Edited\" title=\"edited_point\"/>";
        if (delay)
            xml += "<multiple_params param=\"Delay\" title=\"delay\"/>";
        if (feedback)
            xml += "<multiple_params param=\"Phase\" title=\"feedback_current_phase\"/>"
                   "<multiple_params param=\"Position\" title=\"feedback_phase_position\"/>";
        xml += "</adsrenvelope>";
        Xml doc(xml);
        editor = ADSREnvelope::Create(doc.Root(), "Env", context);
        parent.setBounds(0, 0, 600, 200);
        parent.addAndMakeVisible(*editor);
        editor->setBounds(0, 0, 300, 200);
        editor->UpdateAfterChildrenLoading();
    }
    ~AdsrRig() { parent.removeChildComponent(editor.get()); }

    void Set(std::uint32_t id, float value)
    {
        model[id].value = value;
        model.Notify(id);
    }
    juce::Point<int> Centre(int i) const { return editor->Centre(i); }
    // Drags point i so that its wanted centre goes to `to` (the point clamps it to the editor).
    void DragTo(int i, juce::Point<int> to, juce::ModifierKeys mods = {})
    {
        DraggablePoint& point = editor->GetPoint(i);
        const juce::Point<float> down(32.0f, 32.0f);
        const juce::Point<int> from = Centre(i);
        const juce::Point<float> at = down + (to - from).toFloat();
        point.mouseDown(MouseEventOn(point, down, down, mods.withFlags(juce::ModifierKeys::leftButtonModifier)));
        point.mouseDrag(MouseEventOn(point, at, down, mods.withFlags(juce::ModifierKeys::leftButtonModifier)));
        point.mouseUp(MouseEventOn(point, at, down, mods));
    }
    template <typename... Args>
    void CallSlot(const std::string& name, Args... args)
    {
        using Signature = void(Args...);
        SignalSlotEntry entry;
        ASSERT_TRUE(editor->GetSlot(name, entry)) << name;
        ASSERT_EQ(entry.mType, kSignatureCode<Signature>) << name;
        boost::any_cast<std::function<Signature>>(entry.mHolder)(args...);
    }
    std::vector<double> LastPositions()
    {
        std::vector<double> sent;
        SignalSlotEntry entry;
        EXPECT_TRUE(editor->GetSignal("SendLastPtPosition", entry));
        auto* signal = boost::any_cast<Signal<void(double)>*>(entry.mHolder);
        const auto connection = signal->connect([&sent](double v) { sent.push_back(v); });
        CallSlot("LastPtPositionAsked");
        connection.disconnect();
        return sent;
    }
};

TEST(ADSREnvelope, PointsSitWhereTheParametersPutThem)
{
    AdsrRig e("linear-time=\"0\"");
    EXPECT_FLOAT_EQ(e.editor->SegmentLength(), 100.0f);
    EXPECT_EQ(e.Centre(1).x, 0) << "no delay: the attack starts at the left edge";
    EXPECT_EQ(e.Centre(2), juce::Point<int>(50, 32)) << "attack 0.5; no peak parameter: the top";
    EXPECT_EQ(e.Centre(3), juce::Point<int>(75, 116)) << "decay 0.25 after it, at the sustain level 0.5";
    EXPECT_EQ(e.Centre(4), juce::Point<int>(175, 200)) << "release 1: a whole segment, down to the bottom";
    EXPECT_FALSE(e.editor->GetPoint(0).isVisible());
    EXPECT_FALSE(e.editor->GetPoint(1).isVisible()) << "without delay its point is hidden";
    // A change from anyone moves the points that follow it.
    e.Set(kA, 0.2f);
    EXPECT_EQ(e.Centre(2).x, 20);
    EXPECT_EQ(e.Centre(3).x, 45);
    EXPECT_EQ(e.Centre(4).x, 145);
}

// With "handle-inset" the curve keeps a hovered handle's radius (22 pixels for 64-pixel points)
// from every edge: at the ends of their travel the handles draw whole, and a drag still writes
// exactly the fraction of a segment it moves.
TEST(ADSREnvelope, WithAnInsetTheHandlesStayWholeAtTheEndsOfTheirTravel)
{
    AdsrRig e("linear-time=\"0\" handle-inset=\"1\" sustain-style=\"line\" sustain-size=\"0.3\"");
    const float inset = e.editor->Inset();
    EXPECT_FLOAT_EQ(inset, 22.0f);
    const float radius = DraggablePoint::kHoverDiameter * 0.5f * 64.0f / DraggablePoint::kReferenceSize + 64.0f / 26.0f;
    ASSERT_LE(radius - 1.0f, inset) << "a hovered dot and its outline fit in the inset";
    EXPECT_NEAR(e.editor->GetSustainWidth(), (300.0f - 44.0f) * 0.3f / 3.0f, 1e-4f);
    EXPECT_NEAR(e.editor->SegmentLength(), (300.0f - 44.0f - e.editor->GetSustainWidth()) / 3.0f, 1e-4f);
    struct Case
    {
        const char* name;
        float attack, decay, sustain, release;
    };
    const Case cases[] = {{"the shortest times, no sustain", 0.0f, 0.0f, 0.0f, 0.0f},
                          {"the longest times, full sustain", 1.0f, 1.0f, 1.0f, 1.0f}};
    for (const Case& c : cases) {
        e.Set(kA, c.attack);
        e.Set(kD, c.decay);
        e.Set(kS, c.sustain);
        e.Set(kR, c.release);
        for (int i = 1; i <= 4; ++i) {
            const juce::Point<int> p = e.Centre(i);
            EXPECT_GE(p.x - radius, -1.0f) << c.name << ": point " << i << " inside the left edge";
            EXPECT_LE(p.x + radius, 301.0f) << c.name << ": point " << i << " inside the right edge";
            EXPECT_GE(p.y - radius, -1.0f) << c.name << ": point " << i << " under the top";
            EXPECT_LE(p.y + radius, 201.0f) << c.name << ": point " << i << " over the bottom";
        }
        EXPECT_EQ(e.Centre(1).x, 22) << c.name << ": the attack starts at the inset";
        EXPECT_EQ(e.Centre(3).y, c.sustain == 0.0f ? 178 : 22) << c.name;
    }
    // Each segment's length is truncated to whole pixels on its own.
    EXPECT_NEAR(e.Centre(4).x, 300 - 22, 2) << "the longest release ends at the inset";
    // Drags: the level's ends on the inset lines, the time the fraction of the segment moved.
    e.Set(kA, 0.2f);
    e.DragTo(3, {e.Centre(3).x, 300});
    EXPECT_FLOAT_EQ(e.model[kS].value, 0.0f);
    e.DragTo(3, {e.Centre(3).x, 22 + (178 - 22) / 4});
    EXPECT_NEAR(e.model[kS].value, 0.75f, 1e-6f);
    e.DragTo(2, {e.Centre(1).x + static_cast<int>(std::lround(0.5f * e.editor->SegmentLength())), 100});
    EXPECT_NEAR(e.model[kA].value, 0.5f, 0.5f / e.editor->SegmentLength());
    e.DragTo(4, {1000, 100});
    EXPECT_FLOAT_EQ(e.model[kR].value, 1.0f) << "the right inset is the longest release";
    e.DragTo(2, {-100, 100});
    EXPECT_FLOAT_EQ(e.model[kA].value, 0.0f) << "the left inset the shortest attack";
}

TEST(ADSREnvelope, TimeAxesByFlag)
{
    // A time parameter of 0.5 ... 10 s on an exponential travel: its value at half travel is
    // T(0.5), drawn at T(0.5) / T(1) of a segment with linear time.
    const Kestova::MappingTools::MappedRange range{0.5f, 10.0f,
                                                   Kestova::MappingTools::GetPotardMapping(Kestova::MappingTools::kMappingExponential, 3.0f),
                                                   false};
    const float half = range.NormalizedToValue(0.5f);
    struct Case
    {
        const char* name;
        const char* attributes;
        float attack;
        float length;
    };
    const Case cases[] = {
        {"knob travel", "linear-time=\"0\"", 0.5f, 50.0f},
        {"linear time", "", 0.5f, 100.0f * half / 10.0f},
        {"linear time, at the end", "", 1.0f, 100.0f},
        {"rates, value 1: no length", "linear-time=\"0\" using-rates=\"1\"", 1.0f, 0.0f},
        {"rates, value 0: a whole segment", "linear-time=\"0\" using-rates=\"1\"", 0.0f, 100.0f},
        {"linear rates", "using-rates=\"1\"", 0.5f, 100.0f * (10.0f - half) / 10.0f},
    };
    for (const Case& c : cases) {
        AdsrRig e(c.attributes);
        e.model[kA].range = range;
        e.Set(kA, c.attack);
        EXPECT_NEAR(e.Centre(2).x - e.Centre(1).x, c.length, 1.0) << c.name;
    }
}

TEST(ADSREnvelope, ADragStaysBetweenItsLimitsAndWritesItsParameters)
{
    AdsrRig e("linear-time=\"0\" shift-drag-enable=\"1\"");
    // Point 3 (decay, sustain level): far left stops at point 2, far right at the width.
    e.DragTo(3, {-500, 116});
    EXPECT_EQ(e.Centre(3).x, e.Centre(2).x);
    EXPECT_FLOAT_EQ(e.model[kD].value, 0.0f);
    e.DragTo(3, {2000, 116});
    EXPECT_FLOAT_EQ(e.model[kD].value, 1.0f) << "clamped to one segment";
    EXPECT_EQ(e.Centre(3).x, e.Centre(2).x + 100);
    // The level: the top writes 1, the bottom edge 0.
    e.DragTo(3, {e.Centre(3).x, -50});
    EXPECT_FLOAT_EQ(e.model[kS].value, 1.0f);
    e.DragTo(3, {e.Centre(3).x, 200});
    EXPECT_FLOAT_EQ(e.model[kS].value, 0.0f);
    // The attack handle: its time only (no peak parameter).
    const int sustainWrites = e.model[kS].writes;
    e.DragTo(2, {e.Centre(1).x + 30, 100});
    EXPECT_NEAR(e.model[kA].value, 0.3f, 0.011f);
    EXPECT_EQ(e.model[kS].writes, sustainWrites);
    EXPECT_NEAR(e.model[kAdsrEdited].value, 1.0f / 3.0f, 1e-6f) << "the pressed point is the edited one";
    // With Shift, point 3 moves only the boundary: it stays between points 2 and 4 and within
    // one segment of each, and the release takes what the decay gave up.
    const int left = e.Centre(2).x;
    const int right = e.Centre(4).x;
    ASSERT_GT(right - left, 100);
    e.DragTo(3, {right + 300, 100}, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ(e.Centre(3).x, left + 100);
    EXPECT_EQ(e.Centre(4).x, right) << "the release point stayed";
    EXPECT_FLOAT_EQ(e.model[kD].value, 1.0f);
    EXPECT_NEAR(e.model[kR].value, static_cast<float>(right - left - 100) / 100.0f, 1e-6f);
    e.DragTo(3, {left - 300, 100}, juce::ModifierKeys::shiftModifier);
    EXPECT_GE(e.Centre(3).x, left);
    EXPECT_LE(right - e.Centre(3).x, 100) << "within one segment of point 4";
}

TEST(ADSREnvelope, TheStatusSlotAnswersToTheIndex)
{
    AdsrRig first("index=\"1\"");
    AdsrRig second("index=\"2\"");
    first.CallSlot("adsrenvelope_status", 0, 2);
    second.CallSlot("adsrenvelope_status", 0, 2);
    EXPECT_EQ(first.editor->GetStatus(), 2);
    EXPECT_EQ(second.editor->GetStatus(), 3);
    EXPECT_FALSE(first.editor->GetPoint(2).isVisible()) << "only an editable editor shows its points";
    EXPECT_FALSE(first.editor->hitTest(50, 32)) << "and takes the mouse";
    EXPECT_TRUE(second.editor->hitTest(50, 32));
    // The index written by name, as the attribute table does.
    const auto& entry = AttributesHolder::GetAttributeAccessor(second.editor->GetAttributes(), "index");
    entry.setter(*second.editor, 5);
    EXPECT_EQ(entry.getter(*second.editor).ToInt32(), 5);
    second.CallSlot("adsrenvelope_status", 4, 1);
    EXPECT_EQ(second.editor->GetStatus(), 1);
    // A value beyond 32 bits is refused by the conversion and the index stays.
    EXPECT_THROW(entry.setter(*second.editor, std::int64_t{1} << 40), std::out_of_range);
    EXPECT_EQ(second.editor->GetIndex(), 5);
    second.editor->SetIndex(-3);
    EXPECT_EQ(second.editor->GetIndex(), -3);
    AdsrRig none;
    EXPECT_EQ(none.editor->GetIndex(), -1);
    none.CallSlot("adsrenvelope_status", 0, 0);
    EXPECT_EQ(none.editor->GetStatus(), 3);
}

TEST(ADSREnvelope, TheLastPointsPosition)
{
    AdsrRig e("linear-time=\"0\"");
    // Point 4 at x = 175: its right edge 175 + 32 in a 600-pixel parent.
    EXPECT_EQ(e.LastPositions(), std::vector<double>{(175.0 + 32.0) / 600.0});
    EXPECT_FLOAT_EQ(e.editor->GetZoomExtent(), (175.0f + 32.0f) / 600.0f);
    e.CallSlot("adsrenvelope_status", -2, 1);
    e.editor->SetStatus(1);
    EXPECT_TRUE(e.LastPositions().empty()) << "a faded editor says nothing";
    e.editor->SetStatus(3);
    e.Set(kA, 0.0f);
    e.Set(kD, 0.0f);
    e.Set(kR, 0.0f);
    EXPECT_EQ(e.LastPositions(), std::vector<double>{0.3}) << "point 4 at the left edge";
}

TEST(ADSREnvelope, ThePhaseMarkerCountsTheDelayPhase)
{
    AdsrRig e("linear-time=\"0\"", false, true);
    EXPECT_FALSE(e.editor->PhaseMarkerCentre().has_value()) << "idle: no marker";
    // The engine's phase 1 (attack) without a delay parameter is drawn as phase 2, half-way.
    e.Set(kPhase, 1.0f / 5.0f + 0.01f);
    e.Set(kPosition, 0.5f);
    EXPECT_FLOAT_EQ(e.editor->GetRoleOffset(ADSREnvelope::kFeedbackPhase), 2.0f);
    const auto marker = e.editor->PhaseMarkerCentre();
    ASSERT_TRUE(marker.has_value());
    EXPECT_FLOAT_EQ(marker->x, 25.0f);
    EXPECT_FLOAT_EQ(marker->y, (200.0f + 32.0f) / 2.0f) << "a straight attack: half-way up";
}

TEST(ADSREnvelope, CurvesOfAnAmount)
{
    // Amount 0 is straight; a positive amount starts flat and ends steep, a negative the opposite.
    for (const float c : {0.0f, 3.0f, -3.0f}) {
        juce::Path path;
        path.startNewSubPath(0.0f, 100.0f);
        ADSREnvelope::AddCurve(path, {100.0f, 0.0f}, c);
        // The path's height half-way across.
        const juce::Rectangle<float> left = path.getBounds();
        EXPECT_FLOAT_EQ(left.getWidth(), 100.0f);
        juce::Path::Iterator it(path);
        float middle = 0.0f;
        while (it.next())
            if (std::fabs(it.x1 - 50.0f) < 0.5f)
                middle = it.y1;
        const float expected = c == 0.0f ? 50.0f : 100.0f - 100.0f * (std::exp(c * 0.5f) - 1.0f) / (std::exp(c) - 1.0f);
        if (c != 0.0f) {
            EXPECT_NEAR(middle, expected, 0.01f) << c;
        }
        if (c > 0.0f) {
            EXPECT_GT(middle, 50.0f) << "flat first";
        }
        if (c < 0.0f) {
            EXPECT_LT(middle, 50.0f) << "steep first";
        }
    }
}

TEST(ADSREnvelope, RefusesAnUnknownRoleAndAMissingRequiredOne)
{
    Model model;
    BuilderContext context;
    model.Add(kA, {"A"});
    model.Add(kD, {"D"});
    model.Bind(context);
    Xml unknown("<adsrenvelope><multiple_params param=\"A\" title=\"attack\"/><multiple_params param=\"D\" "
                "title=\"hold\"/></adsrenvelope>");
    EXPECT_THROW(ADSREnvelope::Create(unknown.Root(), "Env", context), Kestova::CException);
    Xml missing("<adsrenvelope><multiple_params param=\"A\" title=\"attack\"/><multiple_params param=\"D\" "
                "title=\"decay\"/></adsrenvelope>");
    EXPECT_THROW(ADSREnvelope::Create(missing.Root(), "Env", context), Kestova::CException);
}

// The drawn envelope: the curve in the foreground colour over the background, the area below it
// faintly filled, nothing right of the release; faded in status 1.
TEST(ADSREnvelope, DrawsTheCurveWhereThePointsAre)
{
    const juce::Colour background(0xFF14171Bu);
    const juce::Colour curve(0xFF3FD0C8u);
    AdsrRig e("linear-time=\"0\" pretty-alpha=\"0\" draw-glow=\"0\"");
    e.editor->SetBackgroundColour(background);
    e.editor->SetForegroundColour(curve);
    // The attack runs straight from (0, 200) to point 2 at (50, 32): its middle is (25, 116).
    const juce::Colour filled = background.overlaidWith(curve.withAlpha(static_cast<std::uint8_t>(0x19)));
    for (auto& point : {&e.editor->GetPoint(2), &e.editor->GetPoint(3), &e.editor->GetPoint(4)})
        point->setVisible(false);
    EXPECT_TRUE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(*e.editor),
                                         {{"on the attack line", 25, 116, curve, 8},
                                          {"under the decay", 62, 180, filled, 3},
                                          {"right of the release", 260, 100, background, 0}},
                                         "editable"));
    e.editor->SetStatus(1);
    // The line at alpha 0x4C over the fill, which status 1 draws at 0x33.
    const juce::Colour faded = background.overlaidWith(curve.withAlpha(static_cast<std::uint8_t>(0x33)))
                                   .overlaidWith(curve.withAlpha(static_cast<std::uint8_t>(0x4C)));
    EXPECT_TRUE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(*e.editor), {{"faded attack line", 25, 116, faded, 8}},
                                         "faded"));
}

// Straight up or down, the decay point changes the sustain only: the decay keeps its exact
// value (a time re-read from whole pixels would move), and the message line names the sustain.
TEST(ADSREnvelope, AVerticalDragKeepsTheTimeAndNamesTheLevel)
{
    AdsrRig e("linear-time=\"0\"");
    e.Set(kD, 0.2537f);
    const int decayWrites = e.model[kD].writes;
    DraggablePoint& point = e.editor->GetPoint(3);
    const juce::Point<float> down(32.0f, 32.0f);
    point.mouseDown(MouseEventOn(point, down, down, juce::ModifierKeys::leftButtonModifier));
    point.mouseDrag(MouseEventOn(point, down + juce::Point<float>(0.0f, -40.0f), down, juce::ModifierKeys::leftButtonModifier));
    std::vector<TooltipRecord> lines;
    e.editor->GetTooltipTexts(lines);
    point.mouseUp(MouseEventOn(point, down + juce::Point<float>(0.0f, -40.0f), down, {}));
    EXPECT_EQ(e.model[kD].writes, decayWrites) << "the decay was not written";
    EXPECT_FLOAT_EQ(e.model[kD].value, 0.2537f);
    EXPECT_GT(e.model[kS].value, 0.5f) << "the sustain rose";
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].mParamId, static_cast<std::int32_t>(kS)) << "the message names the sustain";
    // Sideways, the time is what the message names.
    point.mouseDown(MouseEventOn(point, down, down, juce::ModifierKeys::leftButtonModifier));
    point.mouseDrag(MouseEventOn(point, down + juce::Point<float>(20.0f, 2.0f), down, juce::ModifierKeys::leftButtonModifier));
    e.editor->GetTooltipTexts(lines);
    point.mouseUp(MouseEventOn(point, down + juce::Point<float>(20.0f, 2.0f), down, {}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].mParamId, static_cast<std::int32_t>(kD));
    EXPECT_NEAR(e.model[kD].value, 0.2537f + 0.2f, 0.011f);
}

} // namespace
