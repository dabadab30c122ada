// The sound design manager's window.

#include "jucekestovalib/src/PresetBrowserViews/SoundDesignerWindow.h"


namespace Kestova::JuceKestovaLib::SoundDesignManager {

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
