#pragma once

// The sound design manager's window that the preset toolbar opens in sound-designer mode: a
// document window with its title-bar buttons owning its content, which is made for the preset
// manager and the main display's size. The manager's tools themselves are not part of this editor
// yet: the content shows the window's purpose and the edited preset. Its close button runs the
// on-close callback the opener sets (which may delete the window); without one it hides.
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>

namespace Kestova::WrapperLib {
class IPresetManager;
}

namespace Kestova::JuceKestovaLib::SoundDesignManager {

class ContentWindow : public juce::Component
{
public:
    // `width` and `height`: the main display's, which the manager's tools lay themselves out in.
    ContentWindow(WrapperLib::IPresetManager& manager, int width, int height);

    int GetDisplayWidth() const { return mDisplayWidth; }
    int GetDisplayHeight() const { return mDisplayHeight; }
    void paint(juce::Graphics& g) override;

private:
    WrapperLib::IPresetManager& mManager;
    int mDisplayWidth;
    int mDisplayHeight;
};

class SoundDesignerWindow : public juce::DocumentWindow
{
public:
    // Owns `content`.
    SoundDesignerWindow(const std::string& title, juce::Colour background, int buttons, ContentWindow* content);
    ~SoundDesignerWindow() override;

    void SetOnClose(std::function<void()> onClose) { mOnClose = std::move(onClose); }
    ContentWindow* GetContent() const { return mContent; }
    void closeButtonPressed() override;

private:
    ContentWindow* mContent;
    std::function<void()> mOnClose;
};

} // namespace Kestova::JuceKestovaLib::SoundDesignManager
