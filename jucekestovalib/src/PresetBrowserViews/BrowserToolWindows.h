#pragma once

// The preset toolbar's tutorial editor window comes from the tutorials library, which is built on
// the browser: that library says how to make the window when it registers its widgets, and the
// toolbar owns, places and closes the window. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace Kestova::WrapperLib {
class IPresetManager;
}

namespace Kestova::JuceKestovaLib::DeclarativeUI {
class ISmartComponentListener;
class UIBuilder;
} // namespace Kestova::JuceKestovaLib::DeclarativeUI

namespace Kestova::JuceKestovaLib {

struct TutorialEditorWindowMaker
{
    // The window, whose close button runs `onClose` (which may delete it).
    std::unique_ptr<juce::DocumentWindow> (*make)(WrapperLib::IPresetManager* presets, DeclarativeUI::UIBuilder* builder,
                                                  std::function<void()> onClose) = nullptr;
    // The listener that hands the running screen's clicks to the open editor.
    DeclarativeUI::ISmartComponentListener* (*clickRelay)() = nullptr;
};

// Empty until the tutorials library registers.
TutorialEditorWindowMaker& TutorialEditorWindows();

} // namespace Kestova::JuceKestovaLib
