// The effect slots' small screens and the XY widgets: the drive table and the clipper's curve
// (bottom left to top right, painted in the foreground colour), the reverb room's boxes and fill,
// the refusal of a reverb screen with one parameter; the pad's circle (points pulled onto it,
// values kept in [0, 1]), its "initcurrentxy" slot; the pin's place, its clamped drag and its
// glide ("time-ms"; none when negative, a conversion error when not a number).

#include "jucekestovalib/src/widgets/instrument/EffectScreens.h"
#include "jucekestovalib/src/widgets/instrument/XYControls.h"
#include "jucekestovalib/DeclarativeUI/BuilderTestSupport.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;

namespace {

// Drives the slot screens and XY widgets without a window: parameter values live in a map keyed by
// id, and small controllers handed to the widgets read and write it directly. A test sets a value
// and lets the widget paint or place itself, or it sends mouse events and reads back what was
// written. The map notifies nobody, so after a direct change the pin has to be told through
// UpdateViewFromModel. The map must outlive the widgets, because their controllers hold references
// into it. The tests that build from XML use the builder's parameter table instead.
struct Value
{
    float value = 0.0f;
    // Logs each SetValue in order, so a test can tell "not written" from "written again with the
    // same value".
    std::vector<float> writes;
};

class ValueController : public IParameterController
{
public:
    ValueController(Value& v, std::uint32_t id) : mV(v), mId(id) {}
    std::uint32_t GetParamId() const override { return mId; }
    float GetValue() const override { return mV.value; }
    // ResetToDefault ends up at this zero, so the reset test starts its parameters at other
    // values.
    float GetDefaultValue() const override { return 0.0f; }
    void SetValue(float value, bool) override
    {
        // Stored as it comes, without clamping, so a value outside [0, 1] from a widget would show
        // up in the checks.
        mV.value = value;
        mV.writes.push_back(value);
    }
    bool SelectForMidiAssignment(bool, bool) override { return false; }

private:
    // Points into the map of Values. Map entries keep their address when others are inserted, so
    // controllers made earlier stay valid while later ids are added.
    Value& mV;
    std::uint32_t mId;
};

class Values : public IParameterControllerGenerator
{
public:
    std::map<std::uint32_t, Value> values;
    std::unique_ptr<IParameterController> CreateParameterController(std::uint32_t id, SmartComponent*,
                                                                    IViewControlled*) override
    {
        // An id seen for the first time gets an entry at 0 here. The tests rely on it: id 4 of the
        // inner pad is never set up by hand.
        return std::make_unique<ValueController>(values[id], id);
    }
    // Does nothing, so a controller stays on the id it was created with.
    void ChangeControllerParam(IParameterController&, std::uint32_t) override {}
};

TEST(DistortionScreen, DriveTableAndCurve)
{
    struct Case { float value; float drive; };
    // Inputs outside [0, 1] take the end values, and NaN takes the low end. The inner rows show
    // that the table is bent: a straight line from 1 to 6 would give 3.5 at 0.5, not 2.6.
    for (const Case c : {Case{-0.5f, 1.0f}, Case{0.0f, 1.0f}, Case{0.5f, 2.6f}, Case{0.95f, 5.725f}, Case{1.0f, 6.0f},
                         Case{3.0f, 6.0f}, Case{std::nanf(""), 1.0f}})
        EXPECT_NEAR(DistortionScreen::Drive(c.value), c.drive, 1e-5f) << c.value;
    // 100 x 60 at thickness 3 (y grows down): the middle at the centre, the left end low, the
    // right end high.
    const float k = 2.6f;
    // 28.5 is half of the height less the thickness, (60 - 3) / 2, and 3 is the thickness again as
    // an offset. The centre is thus at 31.5, and the left end, with tanh(2.6) about 0.989, at
    // about 59.7.
    EXPECT_NEAR(DistortionScreen::CurveY(50.0f, 100.0f, 60.0f, k, 3.0f), 28.5f + 3.0f, 1e-4f) << "the centre";
    EXPECT_NEAR(DistortionScreen::CurveY(0.0f, 100.0f, 60.0f, k, 3.0f), (std::tanh(k) + 1.0f) * 28.5f + 3.0f, 1e-4f);
    EXPECT_GT(DistortionScreen::CurveY(0.0f, 100.0f, 60.0f, k, 3.0f), DistortionScreen::CurveY(99.0f, 100.0f, 60.0f, k, 3.0f))
        << "the left end lies below the right one";
    // Painted: the curve's pixels in the foreground colour, the quadrants in the background one.
    Values values;
    // 0.5 makes the drive 2.6, the factor handed to CurveY below. The two must change together, or
    // the probe looks for the curve in the wrong row.
    values.values[1].value = 0.5f;
    DistortionScreen screen("Drive", &values, 1);
    screen.setSize(100, 60);
    screen.SetForegroundColour(juce::Colour(0xFFFF9F43u));
    screen.SetBackgroundColour(juce::Colour(0xFF14171Bu));
    juce::Image image(juce::Image::ARGB, 100, 60, true);
    juce::Graphics g(image);
    screen.PaintContent(g);
    // The row comes from the same function the first checks cover, cut to a whole pixel. The
    // centre probe uses 31 for the same reason, from 31.5.
    const int y = static_cast<int>(DistortionScreen::CurveY(20.0f, 100.0f, 60.0f, 2.6f, 3.0f));
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image, {{"curve", 20, y, juce::Colour(0xFFFF9F43u)}, {"quadrant", 10, 5, juce::Colour(0xFF14171Bu)}, {"centre", 50, 31, juce::Colour(0xFFFF9F43u)}},
                                         "drive-curve"));
    // Nothing wide: no curve, no failure.
    DistortionScreen none("None", &values, 1);
    // The check is only that PaintContent returns with a width of 0; the image is not inspected.
    none.setSize(0, 60);
    juce::Image empty(juce::Image::ARGB, 4, 60, true);
    juce::Graphics ge(empty);
    none.PaintContent(ge);
}

TEST(ReverbScreen, BoxGeometryAndFill)
{
    // u = -1: nothing; u = 1: the whole component; u = 0: half, the front face a tenth in.
    const ReverbScreen::Box none = ReverbScreen::Geometry(-1.0f, 100, 80);
    // Rectangles compare by position as well as size, so the empty box must also sit at the
    // centre, (50, 40).
    EXPECT_EQ(none.back, juce::Rectangle<int>(50, 40, 0, 0));
    const ReverbScreen::Box full = ReverbScreen::Geometry(1.0f, 100, 80);
    EXPECT_EQ(full.back, juce::Rectangle<int>(0, 8, 90, 72));
    EXPECT_EQ(full.front, juce::Rectangle<int>(19, 0, 81, 64));
    const ReverbScreen::Box half = ReverbScreen::Geometry(0.0f, 100, 80);
    // Half of 100 x 80 is a 50 x 40 box starting at (25, 20). The back face takes nine tenths of
    // it, 45 x 36, at the bottom left, hence y = 20 + 4. The front face takes nine tenths again,
    // 40.5 x 32.4, at the top right; the fractions are dropped, which gives 40 x 32 at x = 34.
    EXPECT_EQ(half.back, juce::Rectangle<int>(25, 24, 45, 36));
    EXPECT_EQ(half.front, juce::Rectangle<int>(34, 20, 40, 32));
    EXPECT_EQ(ReverbScreen::FillAlpha(0.0f), 0);
    EXPECT_EQ(ReverbScreen::FillAlpha(1.0f), 127);
    // 0.5 x 127 is 63.5, and the fraction is cut, not rounded.
    EXPECT_EQ(ReverbScreen::FillAlpha(0.5f), 63);
    EXPECT_EQ(ReverbScreen::FillAlpha(std::nanf("")), 0);
}

TEST(ReverbScreen, RefusesOneParameter)
{
    BuilderTest::GuiFiles files;
    ParameterTable table;
    BuilderTest::FillParameters(table);
    SmartComponent root("root");
    root.setSize(200, 100);
    const auto one = files.Write("one.xml", R"(<rootnode><components x="0" y="0" w="200" h="100">
        <reverb-screen title="Room" x="0" y="0" w="60" h="60"><multiple_params param="Cutoff" title="Size"/></reverb-screen>
        </components></rootnode>)");
    BuilderTest::TestBuilder builder(table, &root);
    EXPECT_FALSE(builder.BuildUI(one, "zeph", false));
    // The message names the element and its title, so someone editing the XML can find the faulty
    // screen.
    EXPECT_NE(builder.GetLastError().find("reverb-screen Room needs a size and a fill parameter"), std::string::npos)
        << builder.GetLastError();
    // A root and builder of its own, so nothing the refused build left behind can affect the
    // second one.
    SmartComponent root2("root");
    root2.setSize(200, 100);
    const auto two = files.Write("two.xml", R"(<rootnode><components x="0" y="0" w="200" h="100">
        <reverb-screen title="Room" x="0" y="0" w="60" h="60" color="FF00FF00"><multiple_params param="Cutoff" title="Size"/>
        <multiple_params param="Size" title="Wet"/></reverb-screen></components></rootnode>)");
    BuilderTest::TestBuilder builder2(table, &root2);
    ASSERT_TRUE(builder2.BuildUI(two, "zeph", false)) << builder2.GetLastError();
    auto* room = dynamic_cast<ReverbScreen*>(builder2.FindComponent("Room"));
    // The cast gives null both for a missing component and for one of another type; the test must
    // stop here before it uses the pointer.
    ASSERT_NE(room, nullptr);
    // The colour text is read with alpha first, so FF00FF00 is opaque green.
    EXPECT_EQ(room->GetColour(), juce::Colour(0xFF00FF00u));
    // Neither 0.25 nor 1 is in the XML: both rest on what FillParameters put in the table.
    EXPECT_FLOAT_EQ(room->GetSize(), 0.25f);
    EXPECT_FLOAT_EQ(room->GetFill(), 1.0f);
}

TEST(VocalFilterPad, DragsStayOnTheCircleAndInRange)
{
    // px and py are the pointer in pad pixels, a and b the expected values of ids 1 and 2. The
    // second value grows upwards. In the first row the pointer is 100 from the centre and the
    // radius is 70.71, so x becomes 170.71 / 200 = 0.8536. In the last row y becomes 50 - 70.71 =
    // -20.71, which would read as 1.207 and is held at 1.
    struct Case { int w, h; float px, py; float a, b; };
    const Case cases[] = {
        {200, 100, 200.0f, 50.0f, 0.8536f, 0.5f}, // pulled onto the circle of radius sqrt(100 x 50)
        {100, 100, 50.0f, 50.0f, 0.5f, 0.5f},     // the centre
        {100, 100, 100.0f, 0.0f, 0.8536f, 0.8536f},
        {200, 100, 100.0f, -200.0f, 0.5f, 1.0f},  // the circle reaches past the top: clamped
    };
    for (const Case& c : cases) {
        Values values;
        VocalFilterComponentXY pad("Pad", {1, 2}, &values);
        SmartComponent parent("parent");
        parent.setSize(400, 400);
        parent.addAndMakeVisible(pad);
        pad.setBounds(0, 0, c.w, c.h);
        ZephGuiTest::MouseEventBuilder mouse(pad);
        // The press is at the centre, so the pull towards the circle has to come from the drag.
        mouse.Down(static_cast<float>(c.w) / 2.0f, static_cast<float>(c.h) / 2.0f);
        mouse.Drag(c.px, c.py);
        // Checked before the release, since the values must already be written during the drag.
        EXPECT_NEAR(values.values[1].value, c.a, 1e-4f) << c.w << "x" << c.h << " to " << c.px << "," << c.py;
        EXPECT_NEAR(values.values[2].value, c.b, 1e-4f) << c.w << "x" << c.h << " to " << c.px << "," << c.py;
        mouse.Up(c.px, c.py);
    }
}

// A child keeps its share of the pad's size when the pad is laid out again, and a reset of the pad
// resets its parameter-bound children too.
TEST(VocalFilterPad, ChildrenKeepTheirShareAndResetWithThePad)
{
    Values values;
    values.values[1].value = 0.3f;
    values.values[3].value = 0.7f;
    VocalFilterComponentXY pad("Pad", {1, 2}, &values);
    pad.setBounds(0, 0, 200, 100);
    auto child = std::make_unique<VocalFilterComponentXY>("Inner", std::vector<std::uint32_t>{3, 4}, &values);
    // Set while the pad is 200 x 100, which makes the child a quarter of it both ways. At 400 x
    // 300 a quarter is 100 x 75.
    child->setBounds(20, 10, 50, 25);
    // Taken before the move below, which leaves child empty. The pad then owns the component, and
    // this pointer is good as long as the pad lives.
    VocalFilterComponentXY* inner = child.get();
    pad.addAndMakeVisible(*child);
    pad.AddSmartChild(std::move(child));
    pad.setSize(400, 300);
    pad.UpdateLayout();
    EXPECT_EQ(inner->getWidth(), 100);
    EXPECT_EQ(inner->getHeight(), 75);
    EXPECT_EQ(inner->getX(), 20) << "the place is kept";
    pad.ResetToDefault(false);
    EXPECT_EQ(values.values[1].value, 0.0f);
    EXPECT_EQ(values.values[3].value, 0.0f) << "the child's parameter too";
}

TEST(VocalFilterPad, InitCurrentXYMovesOnlyAnUntouchedPad)
{
    Values values;
    VocalFilterComponentXY pad("Pad", {1, 2}, &values);
    pad.InitCurrentXY();
    // Both values start at 0, and the slot puts them 0.1 away from the middle.
    EXPECT_FLOAT_EQ(values.values[1].value, 0.6f);
    EXPECT_FLOAT_EQ(values.values[2].value, 0.4f) << "right and down";
    // Emptied so that only the second call can fill it. Comparing values alone would miss a
    // rewrite of the same 0.6.
    values.values[1].writes.clear();
    pad.InitCurrentXY();
    EXPECT_TRUE(values.values[1].writes.empty()) << "once moved, it does nothing";
}

TEST(XYParameterPin, PlacesDragsAndGlides)
{
    // The pin's travel is the parent's size less its own, 190 x 90 here, so it never sticks out. y
    // is turned over: value 0 is at the bottom, 90, and value 1 at the top, 0.
    EXPECT_EQ(XYParameterPin::Target(0.0f, 0.0f, 200, 100, 10, 10), juce::Point<int>(0, 90));
    EXPECT_EQ(XYParameterPin::Target(1.0f, 1.0f, 200, 100, 10, 10), juce::Point<int>(190, 0));
    EXPECT_EQ(XYParameterPin::Target(0.5f, 0.5f, 200, 100, 10, 10), juce::Point<int>(95, 45));
    Values values;
    values.values[1].value = 0.5f;
    values.values[2].value = 0.5f;
    SmartComponent parent("parent");
    parent.setSize(200, 100);
    XYParameterPin pin("Pin", {1, 2}, &values);
    parent.addAndMakeVisible(pin);
    pin.setSize(10, 10);
    // Comes after the parent and the pin have their sizes, since the place is worked out from
    // both.
    pin.UpdatePosition(false);
    EXPECT_EQ(pin.getPosition(), juce::Point<int>(95, 45));
    // Dragged past the right and top edges: both values at 1, the pin at the corner.
    ZephGuiTest::MouseEventBuilder mouse(pin);
    mouse.Down(5, 5);
    // Mouse positions are relative to the pin, so this is a move of 500 right and 500 up. From
    // (95, 45) that would be (595, -455), which is held to (190, 0).
    mouse.Drag(505, -495);
    EXPECT_FLOAT_EQ(values.values[1].value, 1.0f);
    EXPECT_FLOAT_EQ(values.values[2].value, 1.0f);
    EXPECT_EQ(pin.getPosition(), juce::Point<int>(190, 0));
    mouse.Up(505, -495);
    // Without "time-ms" a change jumps; with 200 ms it glides in steps and lands at the end.
    values.values[1].value = 0.0f;
    values.values[2].value = 0.0f;
    // Only id 1 is announced, yet the pin moves in both directions: an update for one parameter
    // reads both values.
    pin.UpdateViewFromModel(1);
    EXPECT_EQ(pin.getPosition(), juce::Point<int>(0, 90));
    pin.SetGlideTime(200);
    values.values[1].value = 1.0f;
    pin.UpdateViewFromModel(1);
    EXPECT_TRUE(pin.IsGliding());
    EXPECT_EQ(pin.getPosition(), juce::Point<int>(0, 90)) << "not moved before the first step";
    // The test calls the steps itself with chosen times, so it waits on no clock. 100 of 200 ms is
    // half of the 190 pixels, 95.
    pin.GlideStep(100);
    EXPECT_EQ(pin.getPosition(), juce::Point<int>(95, 90)) << "half way at half the time";
    pin.GlideStep(200);
    EXPECT_EQ(pin.getPosition(), juce::Point<int>(190, 90));
    EXPECT_FALSE(pin.IsGliding());
    // A negative time is no glide.
    pin.SetGlideTime(-50);
    values.values[1].value = 0.0f;
    pin.UpdateViewFromModel(1);
    EXPECT_FALSE(pin.IsGliding());
    EXPECT_EQ(pin.getPosition(), juce::Point<int>(0, 90));
}

TEST(XYParameterPin, TimeMustBeANumber)
{
    BuilderTest::GuiFiles files;
    ParameterTable table;
    BuilderTest::FillParameters(table);
    SmartComponent root("root");
    root.setSize(200, 100);
    const auto path = files.Write("pin.xml", R"(<rootnode><components x="0" y="0" w="200" h="100">
        <smartcomponent title="Area" x="0" y="0" w="200" h="100"><xyparameterpin title="Pin" x="0" y="0" w="10" h="10" time-ms="soon">
        <multiple_params param="Cutoff" title="X"/><multiple_params param="Size" title="Y"/></xyparameterpin></smartcomponent>
        </components></rootnode>)");
    BuilderTest::TestBuilder builder(table, &root);
    bool built = false;
    std::string error;
    // The failure may arrive as an exception or as a false return with a stored message. Either is
    // accepted, and built stays false in both cases.
    try {
        built = builder.BuildUI(path, "zeph", false);
        error = builder.GetLastError();
    } catch (const std::exception& e) {
        error = e.what();
    }
    EXPECT_FALSE(built);
    // Looks for the name of the standard conversion function in the message, so another way of
    // parsing the number would need another text here.
    EXPECT_NE(error.find("stoi"), std::string::npos) << error;
}

} // namespace
