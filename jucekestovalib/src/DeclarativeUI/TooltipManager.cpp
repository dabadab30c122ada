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
        bubble->ShowText(text, component->getScreenBounds().getBottomLeft());
        return;
    }
    if (auto* panel = dynamic_cast<SmartComponent*>(mDisplay)) {
        panel->SetText(text);
        panel->setVisible(true);
        panel->repaint();
    }
}

void TextTooltipManager::HideTooltip()
{
    if (auto* line = dynamic_cast<ITooltipLine*>(mDisplay)) {
        line->HideTooltipText();
        return;
    }
    TooltipManager::HideTooltip();
}

TooltipBubble::TooltipBubble() : SmartComponent("Tooltip")
{
    setAlwaysOnTop(true);
    setInterceptsMouseClicks(false, false);
}

void TooltipBubble::ShowText(const std::string& text, juce::Point<int> screenPosition)
{
    if (text == mShownText && isVisible())
        return;
    mShownText = text;
    const juce::Font font(14.0f);
    const int width = font.getStringWidth(juce::String::fromUTF8(text.c_str())) + 12;
    setBounds(screenPosition.x, screenPosition.y + 4, width, 22);
    if (getParentComponent() == nullptr && !isOnDesktop())
        addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks);
    setVisible(true);
    repaint();
}

void TooltipBubble::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xEE202020u));
    g.setColour(juce::Colours::white);
    g.setFont(14.0f);
    g.drawText(juce::String::fromUTF8(mShownText.c_str()), getLocalBounds().reduced(6, 0),
               juce::Justification::centredLeft, true);
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
