// The tint a parameter-bound widget shows in MIDI-learn and macro modes: violet when its parameter
// can be assigned, red when it is (or is the selected macro target), a black frame on the learn
// target, nothing on a disabled widget or without a MIDI configuration.

#include "SmartComponentTestSupport.h"

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/Midi/MidiConfigManager.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace Kestova::JuceKestovaLib::DeclarativeUI;
using Kestova::JuceKestovaLib::MidiConfigManager;
using SmartComponentTest::FakeParameterController;
using SmartComponentTest::FakeParameterTable;
using ZephGuiTest::ProbePixels;

// The tints have alpha 0x7F, about half, so the widget shows through. "Nothing" is transparent
// white, and since the colour comparison covers all four channels, transparent black would not be
// equal to it.
const juce::Colour kViolet(0x7F8A2BE2u);
const juce::Colour kHalfRed(0x7FFF0000u);
const juce::Colour kNone(0x00FFFFFFu);

// A widget that paints grey and then the overlay as the widgets do.
class OverlayWidget : public juce::Component
{
public:
    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colour(0xFF808080u));
        // PaintOverlay draws any frame itself, leaves the tint as the current colour and returns
        // true when there is one. The fillAll() without arguments then lays that tint over the
        // whole widget, frame included.
        if (mAssignable != nullptr && mAssignable->PaintOverlay(g))
            g.fillAll();
    }
    // Not owned, and null until the fixture connects it, so painting before then gives plain grey.
    MidiAssignable* mAssignable = nullptr;
};

// Wires one widget, its parent and a controller to an overlay. Member order matters: the table
// must exist before the controller built on it, and the overlay comes last so that it is destroyed
// before the objects it points to.
struct OverlayFixture
{
    OverlayFixture()
    {
        widget.setSize(40, 30);
        parent.addAndMakeVisible(widget);
        assignable.Init(&manager, &widget);
        assignable.SetController(&controller);
        widget.mAssignable = &assignable;
    }
    MidiConfigManager manager;
    FakeParameterTable table;
    FakeParameterController controller{table, 7, nullptr};
    juce::Component parent;
    OverlayWidget widget;
    MidiAssignable assignable;
};

TEST(MidiAssignableOverlay, TheTintFollowsModeAssignmentAndEnablement)
{
    struct Case
    {
        const char* name;
        bool learnMode;
        std::int32_t controller; // -1: not assigned
        bool widgetEnabled;
        bool parentEnabled;
        juce::Colour expected;
    };
    const Case cases[] = {
        {"learn mode, not assigned", true, -1, true, true, kViolet},
        {"learn mode, assigned", true, 74, true, true, kHalfRed},
        {"no mode shown", false, 74, true, true, kNone},
        {"disabled widget", true, -1, false, true, kNone},
        {"disabled parent", true, -1, true, false, kNone},
    };
    for (const Case& c : cases) {
        OverlayFixture f;
        f.assignable.mLearnModeShown = c.learnMode;
        // Both values are -1 for an unassigned parameter; an assigned case passes its controller
        // number with 0, for example 74 and 0.
        f.assignable.SetAssignment(c.controller, c.controller == -1 ? -1 : 0);
        f.widget.setEnabled(c.widgetEnabled);
        // A JUCE component reports itself enabled only if its parents are too, so this hides the
        // tint although the widget's own flag is still set.
        f.parent.setEnabled(c.parentEnabled);
        EXPECT_EQ(f.assignable.GetOverlayColour(), c.expected) << c.name;
        juce::Image image(juce::Image::ARGB, 40, 30, true);
        juce::Graphics g(image);
        // The return value must agree with the colour: true exactly when a tint is expected.
        EXPECT_EQ(f.assignable.PaintOverlay(g), c.expected != kNone) << c.name;
    }
}

// The steps build on each other, each leaving the earlier flags set. At the learn-mode step the
// macro selection is still on, yet the violet tint shows that only the assignment counts there.
TEST(MidiAssignableOverlay, MacroModesTintEligibleParametersAndTheLearnModeWins)
{
    class MacroController : public FakeParameterController
    {
    public:
        using FakeParameterController::FakeParameterController;
        bool IsSecondMacroAssignable() const override { return true; }
    };
    OverlayFixture f;
    MacroController macro(f.table, 8, nullptr);
    f.assignable.SetController(&macro);
    f.assignable.mMacroModeShown = true;
    EXPECT_EQ(f.assignable.GetOverlayColour(), kViolet) << "eligible";
    f.assignable.mMacroSelected = true;
    EXPECT_EQ(f.assignable.GetOverlayColour(), kHalfRed) << "selected";
    f.assignable.mLearnModeShown = true;
    EXPECT_EQ(f.assignable.GetOverlayColour(), kViolet) << "learn mode overrides: assignable, not assigned";
    f.assignable.SetController(&macro);
    EXPECT_FALSE(f.assignable.mMacroSelected) << "rebinding clears the selection";
}

TEST(MidiAssignableOverlay, TheLearnTargetGetsABlackFrameUnderItsTint)
{
    OverlayFixture f;
    f.assignable.mLearnModeShown = true;
    f.assignable.mSelectedForLearn = true;
    const juce::Image image = ZephGuiTest::Snapshot(f.widget);
    const juce::Colour tinted = juce::Colour(0xFF808080u).overlaidWith(kViolet);
    // The frame is painted first and the tint covers it, so the edge is not pure black. Blending
    // gives roughly (69, 21, 113) on the frame and (133, 86, 177) on the grey inside, far enough
    // apart for a tolerance of 3.
    const juce::Colour framed = juce::Colours::black.overlaidWith(kViolet);
    EXPECT_TRUE(ProbePixels(image, {{"frame", 20, 1, framed, 3}, {"inside", 20, 15, tinted, 3}}, "learn-target"));
}

TEST(MidiAssignableOverlay, WithoutAMidiConfigurationNothingIsDrawn)
{
    OverlayFixture f;
    MidiAssignable bare;
    bare.Init(nullptr, &f.widget);
    bare.SetController(&f.controller);
    // Both flags ask for drawing and the widget is enabled, so the null manager is the only reason
    // left for nothing to appear.
    bare.mLearnModeShown = true;
    bare.mSelectedForLearn = true;
    juce::Image image(juce::Image::ARGB, 40, 30, true);
    juce::Graphics g(image);
    EXPECT_FALSE(bare.PaintOverlay(g));
    // The probe sits where the learn frame would be, and zero tolerance means that not even a
    // faint tint is accepted.
    EXPECT_TRUE(ProbePixels(image, {{"untouched", 20, 1, juce::Colour(0x00000000u), 0}}, "bare"));
}

} // namespace
