#pragma once

// The sound design manager's window that the preset toolbar opens in sound-designer mode: a
// document window with its title-bar buttons owning its content, which is made for the preset
// manager and the main display's size (the manager's toolbar, pages and bottom bar). Its close
// button runs the on-close callback the opener sets (which may delete the window); without one it
// hides.
// Message thread only.

#include "jucekestovalib/src/SoundDesignManager/ManagerWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>

namespace Kestova::JuceKestovaLib::SoundDesignManager {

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
