// Sliders built from GUI XML through the builder's widget factory: what each view draws for its
// value (probed on snapshots), how drags, fine drags, the wheel and double clicks write the
// parameter (each inside one begin/write/end run), the factory's refusals and the attribute
// errors of the views.

#include "../../DeclarativeUI/BuilderTestSupport.h"

#include "jucekestovalib/src/widgets/sliders/SliderViews.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace BuilderTest;
using Kestova::JuceKestovaLib::AttributeValue;
using Kestova::JuceKestovaLib::DeclarativeUI::ISlider;
using Kestova::JuceKestovaLib::DeclarativeUI::ImageSlider;
using Kestova::JuceKestovaLib::DeclarativeUI::TextSlider;

// Every gesture call and write that reaches a parameter, in order: "b", "s<value>", "e".
struct EditLog
{
    // A write is logged as the bare letter "s" and its number goes into writes, so the n-th "s" in
    // calls belongs to writes[n]. Gesture calls leave writes alone.
    std::vector<std::string> calls;
    std::vector<float> writes;
    std::string Order() const
    {
        // Joins the first letters of the calls: "b", "s", "s", "e" gives "bsse". Tests compare
        // this string to see how an edit was framed, whatever values were written.
        std::string order;
        for (const std::string& call : calls)
            order += call.substr(0, 1);
        return order;
    }
    void Clear()
    {
        // Both lists are emptied together, since a leftover in one would break the pairing of "s"
        // calls with their values.
        calls.clear();
        writes.clear();
    }
};

// Decorates the controller the builder would have handed out: it owns the inner one, forwards to
// it and notes writes and gestures on the way. The log is held by reference and must outlive the
// controller.
class RecordingController : public IParameterController
{
public:
    RecordingController(std::unique_ptr<IParameterController> inner, EditLog& log)
        : mInner(std::move(inner)), mLog(log)
    {
    }
    std::uint32_t GetParamId() const override { return mInner->GetParamId(); }
    float GetValue() const override { return mInner->GetValue(); }
    float GetDefaultValue() const override { return mInner->GetDefaultValue(); }
    void SetValue(float value, bool notify) override
    {
        // Logged before forwarding, so the log shows what the widget asked for, even if the inner
        // controller were to treat the value differently.
        mLog.calls.push_back("s");
        mLog.writes.push_back(value);
        mInner->SetValue(value, notify);
    }
    bool SelectForMidiAssignment(bool unselect, bool notify) override
    {
        return mInner->SelectForMidiAssignment(unselect, notify);
    }
    bool BeginGesture() override
    {
        // The attempt is logged whatever the inner controller answers; the answer itself goes back
        // to the widget unchanged.
        mLog.calls.push_back("b");
        return mInner->BeginGesture();
    }
    bool EndGesture() override
    {
        mLog.calls.push_back("e");
        return mInner->EndGesture();
    }
    bool IsValid() const override { return mInner->IsValid(); }
    // Every fixture parameter accepts MIDI learn (its marks show only while learn is shown).
    bool IsMidiAssignable() const override { return true; }
    std::int32_t GetNbValues() const override { return mInner->GetNbValues(); }
    const std::string& GetName() const override { return mInner->GetName(); }
    void GetValueText(std::string& text) const override { mInner->GetValueText(text); }
    std::vector<std::string> GetTextArray() const override { return mInner->GetTextArray(); }

private:
    std::unique_ptr<IParameterController> mInner;
    EditLog& mLog;
};

// Hooks the recording in at the point where a binding gets its controller, so the sliders under
// test need no knowledge of it. Controllers made by one builder share one log, and calls from
// several sliders end up in a single sequence.
class RecordingBuilder : public TestBuilder
{
public:
    RecordingBuilder(ParameterTable& table, SmartComponent* root, EditLog& log) : TestBuilder(table, root), mLog(log)
    {
    }
    std::unique_ptr<IParameterController> CreateParameterController(std::uint32_t id, SmartComponent* component,
                                                                    IViewControlled* binding) override
    {
        return std::make_unique<RecordingController>(TestBuilder::CreateParameterController(id, component, binding),
                                                     mLog);
    }

private:
    EditLog& mLog;
};

// These must stay equal to the bg-color, fg-color and panel colour in the XML of the tests; the
// pixel probes compare against them.
const juce::Colour kTrack(0xFF23272Cu);
const juce::Colour kFill(0xFF3FB6F2u);
const juce::Colour kPanel(0xFF101214u);

// Members are built in declaration order and destroyed in reverse. The table, the log and the root
// therefore exist before the builder takes hold of them, and are still there when it goes. Keep
// the builder last.
class Sliders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The two numbers are the current value and the default: Cutoff starts at 0.25 and a reset
        // brings 0.5. The texts make a parameter discrete: three give the values 0, 0.5 and 1,
        // eleven give steps of 0.1.
        parameters.Add(1, {"Cutoff", {}, 0.25f, 0.5f});
        parameters.Add(2, {"Steps", {"1", "2", "4"}, 0.0f, 0.0f});
        parameters.Add(3, {"Wave", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}, 0.0f, 0.0f});
        // A strip of four frames, each its own colour.
        for (int frame = 1; frame <= 4; ++frame) {
            juce::Image image(juce::Image::ARGB, 20, 20, true);
            image.clear(image.getBounds(), FrameColour(frame));
            // The files are strip_41.png to strip_44.png, while the XML asks for "strip_4.png":
            // the 4 is the frame count and the frame number follows it. A failed write ends SetUp,
            // and GoogleTest then skips the test body.
            ASSERT_TRUE(ZephGuiTest::WritePng(image, files.Path() / ("strip_4" + std::to_string(frame) + ".png")));
        }
    }

    // Hues 0.2, 0.4, 0.6 and 0.8, far enough apart that a probe cannot take one frame for its
    // neighbour.
    static juce::Colour FrameColour(int frame) { return juce::Colour::fromHSV(0.2f * frame, 0.8f, 0.9f, 1.0f); }

    // Builds a 400 x 200 panel holding `body`; answers false with the error kept.
    bool Build(const std::string& body)
    {
        // The panel lies at 0,0 of the root, so the x and y of a widget in the body are also its
        // position in a snapshot.
        const std::string path = files.Write("sliders.xml", R"(<rootnode><components x="0" y="0" w="400" h="200"
            bg-color="FF101214">)" + body + "</components></rootnode>");
        return builder.BuildUI(path, "", false);
    }
    // A component that is no ISlider comes back as null through the cast. Tests that go on to use
    // the pointer at length check it first.
    ISlider* Slider(const std::string& name) { return dynamic_cast<ISlider*>(builder.FindComponent(name)); }
    // Reads the table directly and not through a controller, so it adds nothing to the log. The id
    // must be one that SetUp added, as the result of Find is used unchecked.
    float Value(std::uint32_t id) { return parameters.Find(id)->mValue; }

    ParameterTable parameters;
    GuiFiles files;
    EditLog log;
    SmartComponent root{"View Component"};
    RecordingBuilder builder{parameters, &root, log};
};

// Kept as a bare element so that a test can append further sliders to it. Its place at 0,0 and its
// size of 100 are what RingPoint counts on.
constexpr const char* kKnob = R"(<softknob title="Knob" param="1" x="0" y="0" w="100" h="100"
    bg-color="FF23272C" fg-color="FF3FB6F2" unbounded-drag="0"/>)";

// The point at `angle` radians (clockwise from 12 o'clock) in the middle of a 100-pixel knob's ring.
juce::Point<int> RingPoint(float angle)
{
    // Radius 40 around the centre 50,50. Screen y grows downwards, hence the minus before the
    // cosine: angle 0 gives (50, 10), a quarter turn clockwise gives (90, 50).
    return {juce::roundToInt(50.0f + 40.0f * std::sin(angle)), juce::roundToInt(50.0f - 40.0f * std::cos(angle))};
}

TEST_F(Sliders, TheKnobsArcFollowsItsValue)
{
    ASSERT_TRUE(Build(kKnob)) << builder.GetLastError();
    ISlider* knob = Slider("Knob");
    ASSERT_NE(knob, nullptr);
    const auto probe = [&](float value, juce::Colour before, juce::Colour after, const char* label) {
        // The model is changed behind the widget's back, so the view must be told to read it again
        // before the snapshot.
        parameters.Find(1)->mValue = value;
        knob->UpdateViewFromModel(1);
        // The sweep is 2 x 153 degrees: just before and after the value's angle, inside the ring.
        const float angle = (2.0f * value - 1.0f) * 2.6703539f;
        // The clamps keep both probes on the arc, which ends at 2.67 either way. At value 0 the
        // angle is -2.67 and the first probe moves from -2.97 to -2.5, past the value, so it
        // expects track. At value 1 the second probe stops at 2.5, short of the value, so it
        // expects fill.
        const juce::Point<int> a = RingPoint(std::max(angle - 0.3f, -2.5f));
        const juce::Point<int> b = RingPoint(std::min(angle + 0.3f, 2.5f));
        return ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(root),
                                        {{"before the value", a.x, a.y, before, 8}, {"after it", b.x, b.y, after, 8}},
                                        label);
    };
    EXPECT_TRUE(probe(0.0f, kTrack, kTrack, "value0"));
    EXPECT_TRUE(probe(0.5f, kFill, kTrack, "value05"));
    EXPECT_TRUE(probe(1.0f, kFill, kFill, "value1"));
    // Below the knob, outside the sweep, the panel shows.
    EXPECT_TRUE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(root), {{"gap", 50, 92, kPanel, 2}}, "gap"));
}

TEST_F(Sliders, ABipolarKnobDrawsFromTwelveOClock)
{
    ASSERT_TRUE(Build(R"(<softknob title="Knob" param="1" x="0" y="0" w="100" h="100" bipolar="1"
        bg-color="FF23272C" fg-color="FF3FB6F2"/>)"))
        << builder.GetLastError();
    // The value 0.25 sits at (0.5 - 1) x 2.67 = -1.34 radians. A point at -0.8 is filled only if
    // the arc starts at the top; an arc starting at the left end would stop at -1.34 and leave it
    // as track.
    const juce::Point<int> left = RingPoint(-0.8f);
    const juce::Point<int> right = RingPoint(0.3f);
    // 0.25 lies left of the top: the arc runs from 12 o'clock to the left only.
    EXPECT_TRUE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(root),
                                         {{"left of top", left.x, left.y, kFill, 8},
                                          {"right of top", right.x, right.y, kTrack, 8}},
                                         "bipolar"));
}

TEST_F(Sliders, ABarFillsInProportionToItsValue)
{
    // The edge of the plain fill is at y = 75, and the probes at 77 and 73 lie two pixels to
    // either side of it. For the bipolar bar, 60 is inside the filled stretch from 50 to 75, while
    // 45 and 77 are just beyond its two ends.
    ASSERT_TRUE(Build(R"(<softbar title="Bar" param="1" x="200" y="0" w="20" h="100" bg-color="FF23272C"
        fg-color="FF3FB6F2"/><softbar title="Centred" param="1" x="240" y="0" w="20" h="100" bipolar="1"
        bg-color="FF23272C" fg-color="FF3FB6F2"/>)"))
        << builder.GetLastError();
    // 0.25 of 100 pixels from the bottom; the bipolar bar fills from the middle down to 75.
    EXPECT_TRUE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(root),
                                         {{"filled", 210, 77, kFill, 2},
                                          {"above the fill", 210, 73, kTrack, 2},
                                          {"bipolar filled", 250, 60, kFill, 2},
                                          {"bipolar below the value", 250, 77, kTrack, 2},
                                          {"bipolar above the middle", 250, 45, kTrack, 2}},
                                         "bars"));
}

TEST_F(Sliders, AnImageSliderShowsTheFrameOfItsValue)
{
    ASSERT_TRUE(Build(R"(<imageslider title="Strip" param="1" x="300" y="0" image="strip_4.png"/>)"))
        << builder.GetLastError();
    auto* strip = dynamic_cast<ImageSlider*>(Slider("Strip"));
    ASSERT_NE(strip, nullptr);
    // The frame count comes from the name, the size from the first frame.
    EXPECT_EQ(strip->mImageNb, 4);
    // The element gives no w or h, so 20 can only come from the image.
    EXPECT_EQ(strip->getWidth(), 20);
    const struct
    {
        // The values cover both ends and the inside of the range: 0.74 must still show frame 3,
        // and 1.0 must land on the last frame and not one past it.
        float value;
        int frame;
    } cases[] = {{0.0f, 1}, {0.25f, 2}, {0.74f, 3}, {1.0f, 4}};
    for (const auto& c : cases) {
        parameters.Find(1)->mValue = c.value;
        strip->UpdateViewFromModel(1);
        EXPECT_EQ(strip->GetFrameIndex(), c.frame) << c.value;
        // The strip covers x from 300 to 320, so 310,10 is the middle of the frame. This checks
        // the pixels apart from the index, which could be right while the wrong picture is drawn.
        EXPECT_TRUE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(root), {{"frame", 310, 10, FrameColour(c.frame), 3}},
                                             "frame" + std::to_string(c.frame)));
    }
}

TEST_F(Sliders, ATextSliderShowsItsValueAndItsTexts)
{
    ASSERT_TRUE(Build(R"(<textslider title="Text" param="1" x="0" y="150" w="60" h="20" display-mapping="0"/>
        <textslider title="Named" param="1" x="80" y="150" w="60" h="20" text-for-value="1/4;Quarter"/>
        <textslider title="Items" param="2" x="160" y="150" w="60" h="20"/>)"))
        << builder.GetLastError();
    EXPECT_EQ(Slider("Text")->GetText(), "0.250");
    // The key before the semicolon may be written as a fraction: 1/4 matches the stored 0.25.
    EXPECT_EQ(Slider("Named")->GetText(), "Quarter");
    // With a parameter that has texts, the slider shows the text of the current value: 0 is the
    // first of "1", "2", "4".
    EXPECT_EQ(Slider("Items")->GetText(), "1");
    // 0.5 has no entry in text-for-value, so the name of the earlier value must not linger.
    parameters.Find(1)->mValue = 0.5f;
    Slider("Named")->UpdateViewFromModel(1);
    EXPECT_NE(Slider("Named")->GetText(), "Quarter");
}

TEST_F(Sliders, ATypedNumberPicksTheNearestNameOfAnAscendingList)
{
    ASSERT_TRUE(Build(R"(<textslider title="Items" param="2" x="160" y="150" w="60" h="20"/>)"))
        << builder.GetLastError();
    auto* text = dynamic_cast<TextSlider*>(Slider("Items"));
    ASSERT_NE(text, nullptr);
    // 1 stands for the ascending names "1", "2", "4"; the typed number is looked up by that order.
    EXPECT_EQ(text->mNamesOrder, 1);
    ZephGuiTest::MouseEventBuilder mouse(*text);
    // A press and release without travel arms the slider for typing. The keys sent below depend on
    // this state.
    mouse.Down(10, 10);
    mouse.Up(10, 10);
    ASSERT_TRUE(text->IsArmed());
    // A letter disarms and is not consumed.
    EXPECT_FALSE(text->keyPressed(juce::KeyPress('x', {}, 'x')));
    EXPECT_FALSE(text->IsArmed());
    // The letter has disarmed the slider, so it takes a second click before a digit can open the
    // editor.
    mouse.Down(10, 10);
    mouse.Up(10, 10);
    text->keyPressed(juce::KeyPress('3', {}, '3'));
    // The editor tells its listeners of a change through the message loop.
    for (int i = 0; i < 2000 && !text->IsEditing(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    // The loop above also ends after 2000 rounds of 5 ms. This check tells a timeout from an open
    // editor before Commit is called.
    ASSERT_TRUE(text->IsEditing());
    text->Commit();
    EXPECT_FALSE(text->IsEditing());
    EXPECT_FLOAT_EQ(Value(2), 1.0f); // "4": the first name not below 3
}

// ---- Input --------------------------------------------------------------------------------------

TEST_F(Sliders, DragsWriteTheStepsOfTheirParameterInsideOneGesture)
{
    ASSERT_TRUE(Build(std::string(kKnob) + R"(<softknob title="Steps" param="2" x="100" y="0" w="100" h="100"
        unbounded-drag="0"/><softknob title="Wave" param="3" x="200" y="0" w="100" h="100" unbounded-drag="0"/>)"))
        << builder.GetLastError();
    const struct
    {
        const char* name;
        std::uint32_t id;
        // Upward travel in pixels: the loop below subtracts it from the y of the press, and moving
        // up raises the value.
        float pixels;
        juce::ModifierKeys mods;
        // The Steps cases pin how travel becomes a step. 30 pixels make 0.3 and must still give 0,
        // although 0.5 would be the nearest value; 40 pixels make 0.4 and reach the second value,
        // 0.5.
        float expected;
    } cases[] = {
        {"Knob", 1, 50.0f, {}, 0.25f + 0.2f},                                     // 0.004 per pixel
        {"Knob", 1, 100.0f, juce::ModifierKeys::ctrlModifier, 0.25f + 0.025f},      // fine: 0.00025
        {"Steps", 2, 30.0f, {}, 0.0f},                                            // 3 values: 0.01 per pixel
        {"Steps", 2, 40.0f, {}, 0.5f},
        {"Wave", 3, 25.0f, {}, 0.1f},                                             // 11 values: 0.004
    };
    for (const auto& c : cases) {
        // All three parameters go back to their start, so no case depends on where an earlier one
        // left off.
        parameters.Find(1)->mValue = 0.25f;
        parameters.Find(2)->mValue = 0.0f;
        parameters.Find(3)->mValue = 0.0f;
        ISlider* slider = Slider(c.name);
        slider->UpdateViewFromModel(static_cast<std::int32_t>(c.id));
        // Drops the calls of the earlier cases, so that the order below is that of this drag
        // alone.
        log.Clear();
        ZephGuiTest::MouseEventBuilder mouse(*slider);
        mouse.Modifiers(c.mods);
        // The press is at y = 60 and the way is cut into five equal moves, 10 pixels each for a
        // travel of 50. The 100-pixel case ends at y = -40, above the widget, and its full travel
        // must still count.
        mouse.Down(50, 60);
        for (int step = 1; step <= 5; ++step)
            mouse.Drag(50, 60 - c.pixels * static_cast<float>(step) / 5.0f);
        mouse.Up(50, 60 - c.pixels);
        EXPECT_NEAR(Value(c.id), c.expected, 1e-4) << c.name << " " << c.pixels;
        const std::string order = log.Order();
        // Guards front() and back(), which must not be called on an empty string.
        ASSERT_GE(order.size(), 2u);
        EXPECT_EQ(order.front(), 'b') << c.name;
        EXPECT_EQ(order.back(), 'e') << c.name;
        // One begin for five moves. The writes are not counted, because a stepped parameter may
        // stay on its value: the 30-pixel Steps case ends where it began.
        EXPECT_EQ(std::count(order.begin(), order.end(), 'b'), 1) << order;
    }
}

TEST_F(Sliders, PressingTheFineModifierMidDragDoesNotJump)
{
    ASSERT_TRUE(Build(kKnob)) << builder.GetLastError();
    ISlider* knob = Slider("Knob");
    ZephGuiTest::MouseEventBuilder mouse(*knob);
    mouse.Down(50, 50);
    // 25 pixels at 0.004 each: 0.25 becomes 0.35.
    mouse.Drag(50, 25); // +0.1
    EXPECT_NEAR(Value(1), 0.35f, 1e-4);
    mouse.Modifiers(juce::ModifierKeys::ctrlModifier);
    mouse.Drag(50, 24); // the step changes: from here each pixel since the last change adds 0.00025
    mouse.Drag(50, 20);
    // Five fine pixels, from y = 25 to 20, add 0.00125. Had the fine step been applied to the
    // whole drag of 30 pixels, the value would have fallen back to 0.2575. The tolerance is below
    // one fine pixel, so an error of a single pixel shows too.
    EXPECT_NEAR(Value(1), 0.35f + 0.00025f * 5.0f, 1e-4);
    mouse.Up(50, 20);
}

TEST_F(Sliders, TheWheelAndADoubleClickAreEditsOfTheirOwn)
{
    ASSERT_TRUE(Build(R"(<softknob title="Knob" param="1" x="0" y="0" w="100" h="100" use-wheel="1"
        unbounded-drag="0"/><softknob title="Steps" param="2" x="100" y="0" w="100" h="100" use-wheel="1"
        discrete-wheel="1"/>)"))
        << builder.GetLastError();
    ISlider* knob = Slider("Knob");
    ZephGuiTest::MouseEventBuilder mouse(*knob);
    knob->mouseEnter(mouse.At(50, 50).Build());
    mouse.Wheel(50, 50, 0.5f); // 10 pixels of travel: the first turn only anchors
    mouse.Wheel(50, 50, 0.5f);
    // Two turns but one write: the first sets the starting point, the second adds 10 x 0.004 and
    // gives 0.29. The log holds a single complete edit.
    EXPECT_NEAR(Value(1), 0.25f + 10 * 0.004f, 1e-4);
    EXPECT_EQ(log.Order(), "bse");

    log.Clear();
    // The handler is called directly, without the two presses that would come before it, so the
    // log shows the edit of the double click alone. It writes the default, 0.5.
    knob->mouseDoubleClick(mouse.At(50, 50).Clicks(2).Build());
    EXPECT_FLOAT_EQ(Value(1), 0.5f);
    EXPECT_EQ(log.Order(), "bse");

    ISlider* steps = Slider("Steps");
    ZephGuiTest::MouseEventBuilder stepMouse(*steps);
    log.Clear();
    // With discrete-wheel a turn moves by one value, here from 0 to 0.5, and the first turn
    // already counts. Each of the two turns is a full edit of its own, hence "bsebse".
    stepMouse.Wheel(50, 50, 0.2f);
    EXPECT_FLOAT_EQ(Value(2), 0.5f);
    stepMouse.Wheel(50, 50, -0.2f);
    EXPECT_FLOAT_EQ(Value(2), 0.0f);
    EXPECT_EQ(log.Order(), "bsebse");
}

TEST_F(Sliders, ValueWrapAndTheEndsOfTheRange)
{
    ASSERT_TRUE(Build(R"(<softbar title="Wrap" param="1" x="0" y="0" w="20" h="100" value-wrap="1"
        unbounded-drag="0"/><softbar title="Stop" param="1" x="40" y="0" w="20" h="100" unbounded-drag="0"/>)"))
        << builder.GetLastError();
    {
        ZephGuiTest::MouseEventBuilder mouse(*Slider("Stop"));
        mouse.Down(10, 90);
        // 200 pixels up at 0.004 make 0.8, and 0.25 + 0.8 = 1.05 passes the end of the range.
        mouse.Drag(10, -110); // +0.8 from 0.25: stops at 1
        EXPECT_FLOAT_EQ(Value(1), 1.0f);
        mouse.Up(10, -110);
    }
    // Both bars are bound to parameter 1, which the first drag left at 1, so the start value is
    // put back for the second.
    parameters.Find(1)->mValue = 0.25f;
    {
        ZephGuiTest::MouseEventBuilder mouse(*Slider("Wrap"));
        mouse.Down(10, 90);
        mouse.Drag(10, -110);
        // The same travel with value-wrap: 1.05 passes the top and comes in again from the bottom
        // at 0.05.
        EXPECT_NEAR(Value(1), 0.05f, 1e-4);
        mouse.Up(10, -110);
    }
}

// ---- Factory and attribute errors ----------------------------------------------------------------

TEST_F(Sliders, TheFactoryPicksTheViewAndRefusesUnknownNames)
{
    ASSERT_TRUE(Build(R"(<slider title="Plain" param="1" view="softknob" x="0" y="0" w="40" h="40"/>
        <softknob title="Named" param="1" view="softbar" type="slider" x="50" y="0" w="40" h="40"/>)"))
        << builder.GetLastError();
    // A plain slider element takes its view from the view attribute. On an element already named
    // after a view, that name wins: softknob with view="softbar" is still a SoftKnob.
    EXPECT_NE(dynamic_cast<Kestova::JuceKestovaLib::DeclarativeUI::SoftKnob*>(Slider("Plain")), nullptr);
    EXPECT_NE(dynamic_cast<Kestova::JuceKestovaLib::DeclarativeUI::SoftKnob*>(Slider("Named")), nullptr);
    // The attribute set is named after the view that was built, not after the element in the XML.
    EXPECT_EQ(Slider("Plain")->GetAttributes().GetName(), "softknob");
    EXPECT_EQ(Slider("Plain")->GetAttributes().Find("type")->getter(*Slider("Plain")).ToStringRef(), "");

    const struct
    {
        const char* element;
        // Part of the expected message; an empty text means that the build must succeed. The
        // bipolar softknob is such a case, and shows that the refusal for slidingknob belongs to
        // that view and not to the attribute.
        const char* error;
    } cases[] = {
        {R"(<slider title="S" param="1" view="knob"/>)", "ISlider: view unknown:'knob'"},
        {R"(<softknob title="S" param="1" type="Fader"/>)", "ISlider: slider unknown. view:'softknob', type='Fader'"},
        {R"(<softknob title="S" param="1" bipolar="1" x="0" y="0" w="40" h="40"/>)", ""},
        {R"(<slidingknob title="S" param="1" bipolar="1"/>)", "S: SlidingKnob can't be bipolar."},
        {R"(<slidingknob title="S" param="1" thumb-position="Left"/>)", "S: thumb-position unknown: 'Left'."},
        {R"(<softbar title="S" param="1" inner-width="4" margin-width="2"/>)",
         "Can't have both inner-width and margin-width for slider S"},
        {R"(<softbar title="S" param="1" feature-bar-margin="2"/>)",
         "Can't have feature-bar-margin if feature-bar-thickness is zero (no feature bar) for slider S"},
        {R"(<imageslider title="S" param="1" image="strip.png"/>)", "S: Attribute (image-nb) required not defined"},
        {R"(<softknob title="S" param="1" mapping-max="2"/>)", "Attribute (mapping-min) required not defined"},
        {R"(<softknob title="S" param="1" drag-release-pos="Middle"/>)", "unknown drag-release-pos : 'Middle'"},
        {R"(<textslider title="S" param="1" text-for-value="0.5"/>)",
         "text-for-value attribute malformed in S. Should be 'value_in_float;text'."},
    };
    for (const auto& c : cases) {
        // A new root and builder for each case, so that no widget or error text from an earlier
        // build can affect the result.
        SmartComponent freshRoot("View Component");
        RecordingBuilder fresh(parameters, &freshRoot, log);
        const std::string path = files.Write("one.xml", std::string(R"(<rootnode><components x="0" y="0" w="400"
            h="200">)") + c.element + "</components></rootnode>");
        const bool built = fresh.BuildUI(path, "", false);
        if (std::string(c.error).empty()) {
            EXPECT_TRUE(built) << fresh.GetLastError();
        } else {
            EXPECT_FALSE(built) << c.element;
            // Searched for as a part, so the builder may put text of its own around the message.
            EXPECT_NE(fresh.GetLastError().find(c.error), std::string::npos) << fresh.GetLastError();
        }
    }
}

TEST_F(Sliders, TheSlidersOwnMappingRoundsWhatItWrites)
{
    ASSERT_TRUE(Build(R"(<softknob title="Knob" param="1" x="0" y="0" w="100" h="100" mapping-min="0"
        mapping-max="1" mapping-precision="2" unbounded-drag="0" show-standard-tooltip="Cut @ Hz"/>)"))
        << builder.GetLastError();
    ISlider* knob = Slider("Knob");
    parameters.Find(1)->mValue = 0.4567f;
    ZephGuiTest::MouseEventBuilder mouse(*knob);
    // Ctrl and a double click snap the shown value to the mapping's two decimals.
    knob->mouseDoubleClick(mouse.At(50, 50).Modifiers(juce::ModifierKeys::ctrlModifier).Clicks(2).Build());
    // The modifier matters: a double click without it would write the default, 0.5. The tolerance
    // of 1e-6 also rules out the unrounded 0.4567.
    EXPECT_NEAR(Value(1), 0.46f, 1e-6);
    EXPECT_EQ(knob->GetValueText(1), "0.46");
    std::vector<TooltipRecord> records;
    knob->GetTooltipTexts(records);
    ASSERT_FALSE(records.empty());
    // The template's "@" takes the parameter's value text.
    EXPECT_EQ(records.back().mText.rfind("Cut ", 0), 0u) << records.back().mText;
    EXPECT_NE(records.back().mText.find(" Hz"), std::string::npos) << records.back().mText;
    EXPECT_EQ(records.back().mText.find('@'), std::string::npos) << records.back().mText;
    // Run-time attributes edit the slider's own record in place.
    const auto* wheel = knob->GetAttributes().Find("use-wheel");
    ASSERT_NE(wheel, nullptr);
    wheel->setter(*knob, AttributeValue(true));
    EXPECT_TRUE(knob->mUseWheel);
}

TEST_F(Sliders, HoverFadesInOverSevenTicksAndTheKnobGrows)
{
    ASSERT_TRUE(Build(R"(<softknob title="Knob" param="1" x="0" y="0" w="100" h="100" hover-animation="1"
        radius="0.8" hover-radius="1"/>)"))
        << builder.GetLastError();
    auto* knob = dynamic_cast<Kestova::JuceKestovaLib::DeclarativeUI::SoftKnob*>(Slider("Knob"));
    ASSERT_NE(knob, nullptr);
    // Half the widget's 100 pixels times the radius of 0.8; hover-radius 1 brings it to the full
    // 50 at the end.
    EXPECT_FLOAT_EQ(knob->Radius(), 40.0f);
    knob->mouseEnter(ZephGuiTest::MouseEventBuilder(*knob).At(50, 50).Build());
    int ticks = 0;
    // The callback is called by hand, with no message loop running, so the count does not depend
    // on the clock. The limit of 20 ends the loop if the timer never stops itself.
    while (knob->mHoverTimer.isTimerRunning() && ticks < 20) {
        knob->mHoverTimer.timerCallback();
        ++ticks;
    }
    EXPECT_EQ(ticks, 7);
    EXPECT_FLOAT_EQ(knob->mHoverAmount, 1.0f);
    EXPECT_FLOAT_EQ(knob->Radius(), 50.0f);
}

TEST_F(Sliders, TheReleaseAnimationEndsExactlyOnTheDefault)
{
    ASSERT_TRUE(Build(R"(<softknob title="Knob" param="1" x="0" y="0" w="100" h="100" automatic-reset-ms="100"
        unbounded-drag="0"/>)"))
        << builder.GetLastError();
    ISlider* knob = Slider("Knob");
    ZephGuiTest::MouseEventBuilder mouse(*knob);
    mouse.Down(50, 50);
    mouse.Drag(50, 0);
    // Cleared after the drag and before the release: the begin and the drag's own writes are gone,
    // and the log holds what the release sets off. The drag has brought the value to 0.25 + 50 x
    // 0.004 = 0.45.
    log.Clear();
    mouse.Up(50, 0);
    // (Up to 10 s for the reset's timer on a loaded machine.)
    for (int i = 0; i < 2000 && (log.writes.size() < 10 || knob->mResetTimer.isTimerRunning()); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    EXPECT_EQ(log.writes.size(), 10u);
    // Compared as an exact float result: the last write has to be the default itself and not a
    // rounded step close to it.
    EXPECT_FLOAT_EQ(Value(1), 0.5f);
    // The drag's edit stays open until the way back has been written.
    EXPECT_EQ(log.Order(), std::string(10, 's') + "e");
}

} // namespace

// ---- Sliders of a MIDI assignment's bounds -----------------------------------------------------

#include "jucekestovalib/src/Midi/MidiConfigManager.h"
#include "jucekestovalib/src/widgets/sliders/UncontrolledSliders.h"

namespace {

using Kestova::JuceKestovaLib::MidiConfigManager;
using Kestova::JuceKestovaLib::DeclarativeUI::MidiMinMaxSlider;

// Asks the manager rather than the slider, to show that a bound has really been stored. Controller
// 7 and channel 0 are fixed here and must match the assignment made in the test.
float AssignedBound(const MidiConfigManager& manager, bool upper)
{
    std::int32_t id = -1;
    float min = 0.0f;
    float max = 0.0f;
    bool relative = false;
    std::int32_t takeover = 0;
    manager.GetAssignmentInfo(7, 0, id, min, max, relative, takeover, false);
    return upper ? max : min;
}

TEST(MidiBoundSliders, DraggingDownLowersTheBoundAndStopsAtTheEnds)
{
    MidiConfigManager manager;
    ASSERT_TRUE(manager.SetMIDICCAssigned(1, 7, 0));
    manager.SetAssignmentRange(0.5f, 1.0f, 7, 0);
    // The last argument picks the bound that the slider edits: 0 is the lower one, 1 the upper
    // one; the next test shows that 2 is neither.
    MidiMinMaxSlider lower("Param_1_Min_Slider", &manager, nullptr, 7, 0, 0);
    lower.setBounds(0, 0, 60, 16);
    // The manager keeps bounds as bytes of 127ths.
    EXPECT_NEAR(lower.GetValue(), 0.5f, 1.0f / 127);
    ZephGuiTest::MouseEventBuilder mouse(lower);
    mouse.Down(10, 8);
    mouse.Drag(10, 38); // 30 pixels down
    // Travel counts 0.01 per pixel here: 30 pixels down take 0.5 to 0.2. The manager has the new
    // bound already during the drag, before the button is released.
    EXPECT_NEAR(lower.GetValue(), 0.2f, 1.0f / 127);
    EXPECT_NEAR(AssignedBound(manager, false), 0.2f, 1.0f / 127);
    // 130 pixels below the press would make -0.8; the bound stops at 0, which a byte holds
    // exactly.
    mouse.Drag(10, 138);
    EXPECT_FLOAT_EQ(lower.GetValue(), 0.0f);
    mouse.Up(10, 138);
}

// Counts the range writes and passes them on, so the manager behaves as usual while a test can
// tell that a slider wrote nothing.
class CountingManager : public MidiConfigManager
{
public:
    void SetAssignmentRange(float min, float max, std::int32_t controller, std::int32_t channel) override
    {
        ++writes;
        MidiConfigManager::SetAssignmentRange(min, max, controller, channel);
    }
    int writes = 0;
};

TEST(MidiBoundSliders, AnUnassignedControllerShowsTheFullRange)
{
    CountingManager manager;
    EXPECT_FLOAT_EQ(MidiMinMaxSlider("a", &manager, nullptr, 9, 0, 0).GetValue(), 0.0f);
    EXPECT_FLOAT_EQ(MidiMinMaxSlider("b", &manager, nullptr, 9, 0, 1).GetValue(), 1.0f);
    // A slider for neither bound reads 0 and must drop what is set on it: the write count stays at
    // 0.
    MidiMinMaxSlider neither("c", &manager, nullptr, 9, 0, 2);
    EXPECT_FLOAT_EQ(neither.GetValue(), 0.0f);
    neither.SetValue(0.7f);
    EXPECT_EQ(manager.writes, 0);
    MidiMinMaxSlider upper("d", &manager, nullptr, 9, 0, 1);
    // An upper slider does write, even though controller 9 has never been assigned, and does so
    // exactly once.
    upper.SetValue(0.7f);
    EXPECT_EQ(manager.writes, 1);
}

} // namespace

// The image knob's centre and the sliding knob as the builder makes them: the centre image takes
// the MIDI-learn tint and carries the value pointer; its rectangle is a run-time attribute
// completed from the image at load. The sliding knob draws its track and thumb only, at the plain
// thickness, without background image, border or disabled overlay, and takes the learn tint
// over its ring.
TEST_F(Sliders, TheImageKnobsCentreAndTheSlidingKnobInMidiLearn)
{
    juce::Image white(juce::Image::ARGB, 20, 20, true);
    white.clear(white.getBounds(), juce::Colours::white);
    ASSERT_TRUE(ZephGuiTest::WritePng(white, files.Path() / "centre.png"));
    // The centre image spans 40 to 60 both ways, so the probe at 50,50 hits its middle and the one
    // at 50,30 lies above it, on the pointer.
    ASSERT_TRUE(Build(R"(<softimageknob title="Image" param="1" x="0" y="0" w="100" h="100" center-image="centre.png"
        center-image-x="40" center-image-y="40" center-value-color="FFFF8000" bg-color="FF23272C" fg-color="FF3FB6F2"/>
        <slidingknob title="Sliding" param="1" x="200" y="0" w="100" h="100" bg-color="FF23272C" fg-color="FF3FB6F2"
        ring-thickness="0.2" hover-ring-thickness="0.4" border="1" border-color="FFFF0000"
        disable-color="C0FF0000"/>)"))
        << builder.GetLastError();
    ISlider* image = Slider("Image");
    ISlider* sliding = Slider("Sliding");
    ASSERT_NE(image, nullptr);
    ASSERT_NE(sliding, nullptr);
    // Half the range puts the pointer of the image knob at 12 o'clock, where the probe looks for
    // it.
    parameters.Find(1)->mValue = 0.5f;
    image->UpdateViewFromModel(1);
    sliding->UpdateViewFromModel(1);
    // Width and height -1 became the image's own at load; x and y are entries of their own.
    for (const auto& [name, expected] : {std::pair{"center-image-x", 40}, {"center-image-y", 40},
                                         {"center-image-w", 20}, {"center-image-h", 20}}) {
        const auto* entry = image->GetAttributes().Find(name);
        // A missing entry is reported and skipped, so the remaining names are still checked and no
        // null pointer is used.
        if (entry == nullptr) {
            ADD_FAILURE() << "no run-time entry " << name;
            continue;
        }
        EXPECT_EQ(entry->getter(*image).ToInt32(), expected) << name;
    }
    // Disabled on purpose: with disable-color set, an overlay would show in the ring probe below.
    sliding->setEnabled(false);
    // The pointer at 12 o'clock above the centre image; the sliding knob's ring (0.2 of the radius:
    // 40 to 50 pixels out) left of its thumb, not darkened while disabled, and the panel inside that
    // ring.
    const juce::Point<int> ring = juce::Point<int>{250, 50} + juce::Point<int>{juce::roundToInt(-45.0f * std::sin(1.5f)),
                                                                             juce::roundToInt(-45.0f * std::cos(1.5f))};
    // The ring point is about (205, 47), 45 pixels from the centre and so in the middle of the
    // band. The probe 35 pixels out must show the panel: at the hover thickness of 0.4 the ring
    // would reach in to 30 and cover it. This picture is also the baseline for the learn mode
    // below.
    const juce::Image plain = ZephGuiTest::Snapshot(root);
    EXPECT_TRUE(ZephGuiTest::ProbePixels(plain,
                                         {{"centre image", 50, 50, juce::Colours::white, 2},
                                          {"pointer", 50, 30, juce::Colour(0xFFFF8000u), 8},
                                          {"sliding ring", ring.x, ring.y, kTrack, 8},
                                          {"inside the ring", 250, 50 - 35, kPanel, 2}},
                                         "image-sliding-plain"));
    // The learn marks show over enabled widgets only.
    sliding->setEnabled(true);
    for (ISlider* slider : {image, sliding})
        for (const auto& entry : slider->GetEntries()) {
            // Holds because RecordingController reports its parameters as assignable; without
            // that, the flag set next would have no meaning.
            ASSERT_TRUE(entry.mAssignable->IsAssignable());
            entry.mAssignable->mLearnModeShown = true;
        }
    const juce::Image learning = ZephGuiTest::Snapshot(root);
    const juce::Colour centre = learning.getPixelAt(50, 50);
    const juce::Colour ringLearning = learning.getPixelAt(ring.x, ring.y);
    // Plain white has brightness 1 and saturation 0, which makes the sum 0. A tint darkens or
    // colours it, and the sum rises.
    EXPECT_GT(std::abs(centre.getBrightness() - 1.0f) + std::abs(centre.getSaturation()), 0.3f)
        << "the centre image takes the learn tint: " << centre.toDisplayString(true);
    EXPECT_GT(std::abs(ringLearning.getHue() - kTrack.getHue()) + std::abs(ringLearning.getSaturation() - kTrack.getSaturation()), 0.2f)
        << "the sliding knob's ring takes the learn tint: " << ringLearning.toDisplayString(true);
    // The corner at 204,4 is within the widget's square but about 65 pixels from its centre,
    // beyond the ring's outer radius of 50. It must be the same in both pictures.
    EXPECT_EQ(learning.getPixelAt(204, 4), plain.getPixelAt(204, 4)) << "outside the ring nothing is tinted";
    const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS");
    // The picture is kept when a check has failed or when the variable's text begins with "1". A
    // failed ASSERT leaves the test earlier, so nothing is written in that case.
    if (::testing::Test::HasFailure() || (keep != nullptr && *keep == '1'))
        ZephGuiTest::WritePng(learning, ZephGuiTest::ArtifactFolder() / "image-sliding-learn.png");
}
