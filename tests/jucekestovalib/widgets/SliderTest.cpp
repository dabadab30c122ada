// The older slider family built by the widget factory ("knob", "fader", "hoverable_knob",
// "double_knob"): the strip frame a value shows, drags and their steps, the reset and typed values
// of a reversed slider landing where they are drawn, the two-parameter slider and the hover strip.

#include "../DeclarativeUI/BuilderTestSupport.h"

#include "jucekestovalib/src/widgets/Slider.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace BuilderTest;
using Kestova::JuceKestovaLib::DoubleSlider;
using Kestova::JuceKestovaLib::HoverableSlider;
using Kestova::JuceKestovaLib::Slider;

// Hues go in steps of 0.1 from 0 for frame 1 to 0.9 for frame 10. They never reach 1.0, which
// would be the hue of frame 1 again, so a pixel's colour identifies its frame.
juce::Colour FrameColour(int frame) { return juce::Colour::fromHSV(0.1f * static_cast<float>(frame - 1), 0.9f, 0.9f, 1.0f); }

// Gives each test a fresh parameter table, a folder with two image strips and a builder. The
// builder is constructed from the table and the root, so it is declared last and destroyed first.
class LegacySliders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The two numbers are the current value and the default, in that order: Cutoff starts at
        // 0.25 and resets to 0.2. They differ so that a reset can be told from a value that never
        // moved.
        parameters.Add(1, {"Cutoff", {}, 0.25f, 0.2f});
        parameters.Add(2, {"Depth", {}, 0.5f, 0.7f});
        parameters.Add(3, {"Steps", {"1", "2", "3", "4", "5"}, 0.0f, 0.0f});
        // Ten frames of 20 x 20, each its own colour; the hover strip is twice as large.
        for (int frame = 1; frame <= 10; ++frame) {
            juce::Image image(juce::Image::ARGB, 20, 20, true);
            image.clear(image.getBounds(), FrameColour(frame));
            // The frame number is appended to the strip's name, giving dial_101.png to
            // dial_1010.png. The XML asks for dial_10.png, which is not itself a file here: the 10
            // in it is the number of frames.
            ASSERT_TRUE(ZephGuiTest::WritePng(image, files.Path() / ("dial_10" + std::to_string(frame) + ".png")));
            juce::Image big(juce::Image::ARGB, 40, 40, true);
            // Darkened so that a hovered frame can't be mistaken for the normal frame of the same
            // number.
            big.clear(big.getBounds(), FrameColour(frame).darker());
            ASSERT_TRUE(ZephGuiTest::WritePng(big, files.Path() / ("dialhover_10" + std::to_string(frame) + ".png")));
        }
    }
    // Wraps the elements in a 400 x 300 page and builds it, returning false when the builder
    // refuses it; the reason is then in GetLastError(). A test may call it several times on the
    // same builder.
    bool Build(const std::string& body)
    {
        const std::string path = files.Write("legacy.xml", R"(<rootnode><components x="0" y="0" w="400" h="300"
            bg-color="FF101214">)" + body + "</components></rootnode>");
        return builder.BuildUI(path, "", false);
    }
    // Answers nullptr both when no component has that title and when it is of another type, so
    // callers check the result before using it.
    template <typename T = Slider>
    T* Find(const std::string& name)
    {
        return dynamic_cast<T*>(builder.FindComponent(name));
    }
    // A reference into the model. Assigning through it does not go through a slider, so tests call
    // UpdateViewFromModel() afterwards to make the view follow.
    float& Value(std::uint32_t id) { return parameters.Find(id)->mValue; }

    ParameterTable parameters;
    GuiFiles files;
    SmartComponent root{"View Component"};
    TestBuilder builder{parameters, &root};
};

TEST_F(LegacySliders, TheKnobShowsTheFrameOfItsDrawnPosition)
{
    ASSERT_TRUE(Build(R"(<knob title="Knob" param="1" x="0" y="0" image="dial_10.png"/>
        <knob title="Reversed" param="1" x="50" y="0" image="dial_10.png" style-reverse="1"/>)"))
        << builder.GetLastError();
    Slider* knob = Find("Knob");
    Slider* reversed = Find("Reversed");
    ASSERT_TRUE(knob != nullptr && reversed != nullptr);
    EXPECT_EQ(knob->getWidth(), 20) << "the size comes from the first frame";
    // frame = clamp(int(10 x position), 0, 9) + 1; the reversed knob draws 1 - value.
    const struct
    {
        float value;
        int frame;
        int reversedFrame;
    } cases[] = {{0.0f, 1, 10}, {0.05f, 1, 10}, {0.1f, 2, 10}, {0.35f, 4, 7}, {0.5f, 6, 6},
                 {0.77f, 8, 3},  {0.99f, 10, 1}, {1.0f, 10, 1}};
    // At 0.35 the knob gets int(3.5) + 1 = 4, while the reversed one draws 0.65 and gets 7. At 1.0
    // the clamp matters: int(10) would otherwise ask for an eleventh frame.
    for (const auto& c : cases) {
        Value(1) = c.value;
        knob->UpdateViewFromModel(1);
        reversed->UpdateViewFromModel(1);
        EXPECT_EQ(knob->GetCurrentFrame(), c.frame) << c.value;
        EXPECT_EQ(reversed->GetCurrentFrame(), c.reversedFrame) << c.value;
        // The frame number alone would not prove that the right image is painted, so the centres
        // of both 20-pixel knobs, at x = 10 and x = 60, are probed as well.
        EXPECT_TRUE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(root),
                                             {{"knob", 10, 10, FrameColour(c.frame), 3},
                                              {"reversed", 60, 10, FrameColour(c.reversedFrame), 3}},
                                             "legacy-knob-" + std::to_string(c.frame)));
    }
}

TEST_F(LegacySliders, DragsCover250PixelsAndFineDrags4000)
{
    ASSERT_TRUE(Build(R"(<knob title="Knob" param="1" x="0" y="0" w="40" h="40" image="dial_10.png"
        unbounded-drag="0"/>)"))
        << builder.GetLastError();
    Slider* knob = Find("Knob");
    ZephGuiTest::MouseEventBuilder mouse(*knob);
    mouse.Down(20, 100);
    mouse.Drag(20, 50);
    mouse.Up(20, 50);
    // 50 pixels upward out of 250 add 0.2 to the starting 0.25.
    EXPECT_NEAR(Value(1), 0.45f, 1e-5);
    // With Ctrl held, 40 pixels out of 4000 add 0.01. This drag starts from the 0.45 the first one
    // left, hence 0.46.
    mouse.Modifiers(juce::ModifierKeys::ctrlModifier);
    mouse.Down(20, 100);
    mouse.Drag(20, 60);
    mouse.Up(20, 60);
    EXPECT_NEAR(Value(1), 0.46f, 1e-5);
}

TEST_F(LegacySliders, AReversedSlidersResetAndTypedValuesLandWhereTheyAreDrawn)
{
    ASSERT_TRUE(Build(R"(<knob title="Back" param="1" x="0" y="0" image="dial_10.png" style-reverse="1"
        automatic-reset-ms="50" unbounded-drag="0"/>
        <fader title="Typed" param="2" x="100" y="0" w="80" h="30" style="kDraggableText" style-reverse="1"
        mapping-min="0" mapping-max="10" mapping-precision="1" type-value="1"/>)"))
        << builder.GetLastError();
    // The release animation walks back to the default 0.2, drawn at 0.8, frame 9.
    Slider* back = Find("Back");
    ZephGuiTest::MouseEventBuilder mouse(*back);
    mouse.Down(10, 100);
    mouse.Drag(10, 50);
    mouse.Up(10, 50);
    // (Up to 10 s for the reset's timer on a loaded machine.)
    for (int i = 0; i < 2000 && back->IsResetRunning(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    // The model must hold the default itself, not its mirrored position 0.8; only the frame below
    // shows the reversal.
    EXPECT_NEAR(Value(1), 0.2f, 1e-6);
    EXPECT_EQ(back->GetCurrentFrame(), 9);
    // A double click lands on the default too.
    Value(1) = 0.9f;
    // The value was set behind the slider's back, so the view is brought up to date before the
    // double click.
    back->UpdateViewFromModel(1);
    back->mouseDoubleClick(mouse.Clicks(2).Build());
    EXPECT_NEAR(Value(1), 0.2f, 1e-6);

    // Typing 3 on a 0..10 slider writes 0.3, shown as 3.0.
    Slider* typed = Find("Typed");
    // With type-value set, a double click opens the text editor, where on the knob above it resets
    // the value.
    typed->mouseDoubleClick(ZephGuiTest::MouseEventBuilder(*typed).Clicks(2).Build());
    ASSERT_NE(typed->GetTextEditor(), nullptr);
    ASSERT_TRUE(typed->GetTextEditor()->isVisible());
    typed->GetTextEditor()->setText("3");
    // The Return handler is called directly, so the test needs neither keyboard focus nor a native
    // window.
    typed->textEditorReturnKeyPressed(*typed->GetTextEditor());
    // 3 out of 0..10 is 0.3. The slider is reversed, and the typed number must not be mirrored to
    // 0.7.
    EXPECT_NEAR(Value(2), 0.3f, 1e-5);
    EXPECT_EQ(typed->GetValueText(), "3.0");
    EXPECT_FALSE(typed->GetTextEditor()->isVisible());
}

TEST_F(LegacySliders, TheDoubleSliderEditsItsSecondParameterWithShift)
{
    ASSERT_TRUE(Build(R"(<double_knob title="Dual" x="0" y="0" w="40" h="40" image="dial_10.png"
        unbounded-drag="0" param="Cutoff"><multiple_params param="Cutoff"/><multiple_params param="Depth"/>
        </double_knob>)"))
        << builder.GetLastError();
    auto* dual = Find<DoubleSlider>("Dual");
    ASSERT_NE(dual, nullptr);
    ZephGuiTest::MouseEventBuilder mouse(*dual);
    mouse.Modifiers(juce::ModifierKeys::shiftModifier);
    mouse.Down(20, 100);
    mouse.Drag(20, 75);
    mouse.Up(20, 75);
    // Shift sends the drag to the second parameter: 25 pixels out of 250 add 0.1 to Depth's 0.5,
    // and Cutoff has to stay exactly where it was.
    EXPECT_NEAR(Value(2), 0.6f, 1e-5);
    EXPECT_FLOAT_EQ(Value(1), 0.25f);
    // Cutoff's 0.25 gives int(2.5) + 1 = 3; Depth's 0.6 would have given frame 7.
    EXPECT_EQ(dual->GetCurrentFrame(), 3) << "after the release it shows the first parameter again";
    // One double click resets both parameters, each to its own default, although the drag before
    // it moved only the second.
    dual->mouseDoubleClick(mouse.Clicks(2).Build());
    EXPECT_FLOAT_EQ(Value(1), 0.2f);
    EXPECT_FLOAT_EQ(Value(2), 0.7f);
}

TEST_F(LegacySliders, TheHoverableKnobSwapsStripsAndHitsACircle)
{
    ASSERT_TRUE(Build(R"(<hoverable_knob title="Hover" param="1" x="0" y="0" image="dial_10.png"
        hover-image="dialhover_10.png"/>)"))
        << builder.GetLastError();
    auto* hover = Find<HoverableSlider>("Hover");
    ASSERT_NE(hover, nullptr);
    EXPECT_EQ(hover->getWidth(), 40) << "sized by the wider strip";
    // The point (1, 1) lies inside the 40 x 40 bounds but about 27 pixels from the centre, beyond
    // a circle of radius 20, so the corners don't react to the mouse.
    EXPECT_FALSE(hover->hitTest(1, 1));
    EXPECT_TRUE(hover->hitTest(20, 20));
    // The normal frame at half size in the middle; hovered, the large frame fills the knob.
    EXPECT_TRUE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(root),
                                         {{"centre", 20, 20, FrameColour(3), 3}, {"corner", 2, 2, juce::Colour(0xFF101214u), 3}},
                                         "hover-normal"));
    // The handler is called directly, with no real pointer involved. The corner probed before as
    // background must now carry the large frame's colour.
    hover->mouseEnter(ZephGuiTest::MouseEventBuilder(*hover).Build());
    EXPECT_TRUE(ZephGuiTest::ProbePixels(ZephGuiTest::Snapshot(root), {{"corner", 2, 2, FrameColour(3).darker(), 3}},
                                         "hover-hovered"));
}

TEST_F(LegacySliders, CreationErrors)
{
    // Each element breaks one rule: a strip with no files, a name without a frame count and no
    // image-nb to supply it, a missing hover strip, a discrete-only attribute on Cutoff, which has
    // no list of values, and a mapping without its lower end.
    const struct
    {
        const char* element;
        const char* error;
    } cases[] = {
        {R"(<knob title="K" param="1" image="missing_8.png"/>)", "Can't find image strip missing_8.png for slider K"},
        {R"(<knob title="K" param="1" image="plain.png"/>)", "Attribute (image-nb) required not defined"},
        {R"(<hoverable_knob title="K" param="1" image="dial_10.png"/>)", "Attribute (hover-image) required not defined"},
        {R"(<knob title="K" param="1" image="dial_10.png" discrete-value-offset="1"/>)",
         "The slider attribute discrete-value-offset can be used only for discrete parameters."},
        {R"(<knob title="K" param="1" image="dial_10.png" mapping="linear"/>)",
         "Attribute (mapping-min) required not defined"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Build(c.element)) << c.element;
        // Looks for the message as a part of the error, so any text the builder puts around it
        // doesn't matter.
        EXPECT_NE(builder.GetLastError().find(c.error), std::string::npos) << builder.GetLastError();
    }
}

} // namespace

// ---- ParamLabel and Spinner -----------------------------------------------------------------------

#include "jucekestovalib/src/widgets/ParamLabel.h"

namespace {

using Kestova::JuceKestovaLib::ParamLabel;
using Kestova::JuceKestovaLib::Spinner;

TEST_F(LegacySliders, TheParamLabelTruncatesTowardZeroAndKeepsTheSpace)
{
    ASSERT_TRUE(Build(R"(<param-label title="Hz" param="1" x="0" y="0" w="80" h="20" min-val="20" max-val="20000"
        unit="Hz"/><param-label title="Pan" param="2" x="0" y="30" w="80" h="20" min-val="-12" max-val="12"/>)"))
        << builder.GetLastError();
    const struct
    {
        const char* label;
        std::uint32_t id;
        float value;
        const char* text;
    } cases[] = {{"Hz", 1, 0.5f, "10010 Hz"}, {"Hz", 1, 1.0f, "20000 Hz"}, {"Pan", 2, 0.51f, "0 "}, {"Pan", 2, 0.49f, "0 "}};
    // At 0.5 the first label shows 20 + 0.5 x 19980 = 10010. Pan at 0.49 is -12 + 0.49 x 24 =
    // -0.24, which must read 0; rounding down would show -1. Without a unit the text still ends in
    // the space that would separate it.
    for (const auto& c : cases) {
        Value(c.id) = c.value;
        auto* label = Find<ParamLabel>(c.label);
        ASSERT_NE(label, nullptr);
        label->UpdateViewFromModel(static_cast<std::int32_t>(c.id));
        EXPECT_EQ(label->GetText(), c.text) << c.label << " " << c.value;
    }
    // With min-val given, the missing max-val is reported; with neither given, as below, min-val
    // is the one named.
    EXPECT_FALSE(Build(R"(<param-label title="L" param="1" min-val="1"/>)"));
    EXPECT_NE(builder.GetLastError().find("Attribute (max-val) required not defined"), std::string::npos);
    EXPECT_FALSE(Build(R"(<param-label title="L" param="1"/>)"));
    EXPECT_NE(builder.GetLastError().find("Attribute (min-val) required not defined"), std::string::npos);
}

TEST_F(LegacySliders, TheSpinnerTurnsOncePerPeriodAndStopsAtZero)
{
    ASSERT_TRUE(Build(R"(<spinner title="Busy" x="0" y="0" w="20" h="20" period="2" text="x"/>
        <spinner title="Still" x="30" y="0" w="20" h="20" period="1" spinning="0"/>)"))
        << builder.GetLastError();
    auto* busy = Find<Spinner>("Busy");
    ASSERT_NE(busy, nullptr);
    // The attribute spinning="0" makes a spinner that stands still from the start.
    EXPECT_FALSE(Find<Spinner>("Still")->IsTurning());
    // Step() is called by hand and no message loop runs in between, so the angle depends on the
    // number of steps and not on the machine's speed.
    for (int tick = 0; tick < 50; ++tick)
        busy->Step();
    // 50 ticks of 20 ms are half of a 2-second turn.
    EXPECT_NEAR(busy->GetAngle(), juce::MathConstants<float>::pi, 1e-4);
    // Stopping also puts the angle back to zero, so the spinner doesn't stay at the half turn it
    // had reached.
    busy->SetSpinning(false);
    EXPECT_FLOAT_EQ(busy->GetAngle(), 0.0f);
    EXPECT_FALSE(busy->IsTurning());
    // The period has no default value: a spinner without one is refused.
    EXPECT_FALSE(Build(R"(<spinner title="S"/>)"));
    EXPECT_NE(builder.GetLastError().find("Attribute (period) required not defined"), std::string::npos);
}

} // namespace
