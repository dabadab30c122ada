/*
 * Shows a component's tooltip text on the display it was given, and implements the bubble that can
 * be such a display. Showing and hiding test the display's type in the same order, a text line
 * first and then a bubble, before falling back to a general case. The bubble hides late: Hide sets
 * a deadline in mHideAt, the timer starts the fade once it has passed, and a new show or a press
 * clears it. A deadline of 0 means that no hide is waiting.
 */
#include "jucekestovalib/src/DeclarativeUI/TooltipManager.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {

void TextTooltipManager::ShowTooltip(SmartComponent* component)
{
    if (component == nullptr || mDisplay == nullptr)
        return;
    const std::string& text = component->GetTooltipText();
    if (auto* line = dynamic_cast<ITooltipLine*>(mDisplay)) {
        line->ShowTooltipText(text);
        return;
    }
    if (auto* bubble = dynamic_cast<TooltipBubble*>(mDisplay)) {
        bubble->ShowFor(*component, text);
        return;
    }
    if (auto* panel = dynamic_cast<SmartComponent*>(mDisplay)) {
        panel->SetText(text);
        panel->setVisible(true);
        panel->repaint();
    }
}

TextTooltipManager::~TextTooltipManager()
{
    // The display is used once more here, so it must still exist when the manager goes.
    if (mCurrent != nullptr)
        HideTooltip();
}

void TextTooltipManager::HideTooltip()
{
    if (auto* line = dynamic_cast<ITooltipLine*>(mDisplay)) {
        // Hidden until the pointer comes back: a click on the component ends its tip too.
        stopTimer();
        if (mCurrent != nullptr)
            line->HideTooltipText();
        mCurrent = nullptr;
        return;
    }
    if (auto* bubble = dynamic_cast<TooltipBubble*>(mDisplay)) {
        stopTimer();
        if (mCurrent != nullptr)
            bubble->Hide();
        mCurrent = nullptr;
        return;
    }
    TooltipManager::HideTooltip();
}

TooltipBubble::TooltipBubble()
{
    setAlwaysOnTop(true);
}

TooltipBubble::~TooltipBubble()
{
    stopTimer();
    // Stops a fade still running on the bubble; false leaves it where it is instead of jumping to
    // the end state.
    juce::Desktop::getInstance().getAnimator().cancelAnimation(this, false);
}

void TooltipBubble::ShowFor(juce::Component& component, const std::string& text)
{
    // A show takes back a hide still waiting (moving from one tipped component to the next).
    mHideAt = 0;
    const bool moved = text != mShownText || !isVisible();
    mShownText = text;
    juce::AttributedString attributed;
    attributed.setJustification(juce::Justification::centred);
    attributed.append(juce::String::fromUTF8(text.c_str()), juce::Font(14.0f));
    // Has to come before setPosition, which asks getContentSize for the size of this layout.
    mLayout.createLayout(attributed, static_cast<float>(kMaxTextWidth));
    if (!isOnDesktop())
        addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
    setPosition(&component);
    setVisible(true);
    // A fade ends at alpha 0, which would leave the next show invisible.
    setAlpha(1.0f);
    // The 50 ms refresh of an unchanged tip draws nothing again.
    if (moved)
        repaint();
}

void TooltipBubble::Hide()
{
    mHideAt = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(kHideDelayMs);
    // The 32-bit sum can wrap to exactly 0, which would read as no hide waiting.
    if (mHideAt == 0)
        mHideAt = 1;
    if (!isTimerRunning())
        startTimer(kCheckMs);
}

void TooltipBubble::getContentSize(int& width, int& height)
{
    // Adds 16 pixels in all to each dimension: a layout of 100 by 14 asks for 116 by 30.
    width = static_cast<int>(mLayout.getWidth() + 16.0f);
    height = static_cast<int>(mLayout.getHeight() + 16.0f);
}

void TooltipBubble::paintContent(juce::Graphics& g, int width, int height)
{
    g.setColour(findColour(juce::TooltipWindow::textColourId));
    mLayout.draw(g, juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)));
}

void TooltipBubble::mouseDown(const juce::MouseEvent&)
{
    // A press keeps the bubble: it stays until the next hide.
    mHideAt = 0;
    if (!isTimerRunning())
        startTimer(kCheckMs);
}

void TooltipBubble::timerCallback()
{
    // The timer keeps running while nothing waits, so a later Hide only has to set the deadline.
    if (mHideAt == 0)
        return;
    if (juce::Time::getMillisecondCounter() <= mHideAt)
        return;
    // Stopped before the fade, so one deadline starts one fade.
    stopTimer();
    mHideAt = 0;
    juce::Desktop::getInstance().getAnimator().fadeOut(this, kFadeMs);
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
