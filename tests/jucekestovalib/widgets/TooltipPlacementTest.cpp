// The parameter tooltip's bubble beside its widget: to the right of the widget with its arrow on
// its left, or, where that would pass the parent's right edge, flipped to the widget's left with
// its arrow on its right; a flipped bubble stays flipped while its text grows, and a new target
// places it afresh. Positions and drawn pixels are read back.

#include "jucekestovalib/src/widgets/Tooltip.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Kestova::JuceKestovaLib::TooltipComponent;
using Kestova::JuceKestovaLib::DeclarativeUI::TooltipRecord;

const juce::Colour kBubble(0xFF3060C0u);

std::vector<TooltipRecord> Line(const std::string& text)
{
    TooltipRecord record;
    record.mText = text;
    record.mFlag = true;
    return {record};
}

struct Placement
{
    const char* name;
    juce::Rectangle<int> target;
    bool flipped;
};

TEST(TooltipPlacement, TheBubbleFlipsToTheLeftAtTheParentsRightEdge)
{
    const std::vector<Placement> cases = {
        {"in the middle", {100, 40, 50, 20}, false},
        {"at the left edge", {0, 40, 50, 20}, false},
        {"at the right edge", {340, 40, 50, 20}, true},
    };
    for (const Placement& c : cases) {
        juce::Component parent;
        parent.setSize(400, 100);
        TooltipComponent bubble("Tooltip");
        bubble.SetBackgroundColour(kBubble);
        bubble.setSize(10, 24);
        parent.addAndMakeVisible(bubble);
        bubble.SetTarget(c.target, {TooltipComponent::kUnsetOffset, TooltipComponent::kUnsetOffset});
        bubble.ShowLines(Line("Cutoff: 1200 Hz"));
        const juce::Rectangle<int> at = bubble.getBounds();
        EXPECT_EQ(bubble.IsFlipped(), c.flipped) << c.name;
        EXPECT_EQ(at.getCentreY(), c.target.getCentreY()) << c.name;
        if (c.flipped) {
            EXPECT_EQ(at.getRight(), c.target.getX() - 5) << c.name;
        } else {
            EXPECT_EQ(at.getX(), c.target.getRight() + 5) << c.name;
        }
        EXPECT_LE(at.getRight(), parent.getWidth()) << c.name << ": inside the parent";
        // The arrow (two pixels in from its tip) is on the side facing the widget, with nothing
        // above it; the far side's middle is the bubble's body.
        const juce::Image image = ZephGuiTest::Snapshot(bubble);
        const int w = image.getWidth();
        const int mid = image.getHeight() / 2;
        const int tipX = c.flipped ? w - 3 : 2;
        const int farX = c.flipped ? 1 : w - 2;
        EXPECT_GT(image.getPixelAt(tipX, mid).getAlpha(), 0x80) << c.name << ": the arrow's tip";
        EXPECT_LT(image.getPixelAt(tipX, 1).getAlpha(), 0x20) << c.name << ": no body beside the arrow";
        EXPECT_GT(image.getPixelAt(farX, mid).getAlpha(), 0x80) << c.name << ": the body";
    }
}

TEST(TooltipPlacement, AFlippedBubbleStaysFlippedUntilANewTarget)
{
    juce::Component parent;
    parent.setSize(400, 100);
    TooltipComponent bubble("Tooltip");
    bubble.setSize(10, 24);
    parent.addAndMakeVisible(bubble);
    bubble.SetTarget({300, 40, 50, 20}, {TooltipComponent::kUnsetOffset, TooltipComponent::kUnsetOffset});
    bubble.ShowLines(Line("A long text that passes the right edge"));
    ASSERT_TRUE(bubble.IsFlipped());
    bubble.ShowLines(Line("Short"));
    EXPECT_TRUE(bubble.IsFlipped()) << "a shorter text that would fit keeps the side";
    EXPECT_EQ(bubble.getRight(), 295);
    bubble.SetTarget({20, 40, 50, 20}, {TooltipComponent::kUnsetOffset, TooltipComponent::kUnsetOffset});
    bubble.ShowLines(Line("A long text that passes the right edge"));
    EXPECT_FALSE(bubble.IsFlipped()) << "a new widget with room on its right";
    EXPECT_EQ(bubble.getX(), 75);
}

// The editor shows its bubble before anything gave it a height: the bubble takes the height its
// font gives it, and its text, the unit at its end, is drawn whole beside the arrow (a bubble
// sized with no height had room for "64.0" and drew "64.0 %" so).
TEST(TooltipPlacement, ABubbleShownBeforeItHasAHeightDrawsItsWholeTextWithTheUnit)
{
    juce::Component parent;
    parent.setSize(400, 100);
    TooltipComponent bubble("Tooltip");
    bubble.SetBackgroundColour(kBubble);
    bubble.SetDefaultTextColour(juce::Colours::white);
    juce::Font font(13.8f);
    bubble.SetFont(font);
    parent.addAndMakeVisible(bubble);
    bubble.SetTarget({100, 40, 50, 20}, {TooltipComponent::kUnsetOffset, TooltipComponent::kUnsetOffset});
    bubble.ShowLines(Line("64.0 %"));
    const float h = static_cast<float>(bubble.getHeight());
    ASSERT_GE(h, 13.8f) << "the font's height and more";
    const float textWidth = font.getStringWidthFloat("64.0 %");
    EXPECT_GE(static_cast<float>(bubble.getWidth()) - h / 3.0f, textWidth) << "room for the text beside the arrow";
    // The last glyph is drawn: white pixels right of where "64.0" ends in the centred line.
    const juce::Image image = ZephGuiTest::Snapshot(bubble);
    const float area = static_cast<float>(image.getWidth()) - h / 3.0f;
    const float start = h / 3.0f + (area - textWidth) / 2.0f;
    const int numberEnd = static_cast<int>(std::ceil(start + font.getStringWidthFloat("64.0 ")));
    int lastWhite = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt(x, y).getBrightness() > 0.8f)
                lastWhite = x;
    EXPECT_GT(lastWhite, numberEnd) << "the unit's glyph after the number";
}

} // namespace
