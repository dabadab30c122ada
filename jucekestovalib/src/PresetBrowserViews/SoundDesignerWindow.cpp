// The sound design manager's window.

#include "jucekestovalib/src/PresetBrowserViews/SoundDesignerWindow.h"

#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"

namespace Kestova::JuceKestovaLib::SoundDesignManager {

ContentWindow::ContentWindow(WrapperLib::IPresetManager& manager, int width, int height)
    : mManager(manager), mDisplayWidth(width), mDisplayHeight(height)
{
    setOpaque(true);
}

void ContentWindow::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xFFF0F0F0u));
    g.setColour(juce::Colour(0xFF202020u));
    g.setFont(juce::Font(16.0f, juce::Font::bold));
    const juce::Rectangle<int> area = getLocalBounds().reduced(16);
    g.drawText("Sound Design Manager", area.withHeight(24), juce::Justification::centredLeft, true);
    g.setFont(juce::Font(13.0f));
    const std::string preset = mManager.GetEditedPresetId().mName;
    g.drawText(juce::String::fromUTF8(("Edited preset: " + (preset.empty() ? std::string("-") : preset)).c_str()),
               area.withTrimmedTop(32).withHeight(20), juce::Justification::centredLeft, true);
}

SoundDesignerWindow::SoundDesignerWindow(const std::string& title, juce::Colour background, int buttons,
                                         ContentWindow* content)
    : juce::DocumentWindow(juce::String::fromUTF8(title.c_str()), background, buttons), mContent(content)
{
    setContentOwned(content, false);
}

SoundDesignerWindow::~SoundDesignerWindow() { clearContentComponent(); }

void SoundDesignerWindow::closeButtonPressed()
{
    if (mOnClose) {
        // The callback may delete this window: nothing of it is touched afterwards.
        const std::function<void()> onClose = mOnClose;
        onClose();
        return;
    }
    setVisible(false);
}

} // namespace Kestova::JuceKestovaLib::SoundDesignManager
