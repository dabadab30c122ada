#pragma once

// The tutorial editor's window that the preset toolbar opens when the tutorial-editor marker file
// exists: a document window with its title-bar buttons owning the editor's controller (made for
// the preset manager, the builder and the builder's root component; it hears the components'
// events) and its content on that controller. The editor's tools themselves are not part of this
// editor yet: the content shows the last component the controller heard of. Its close button runs
// the on-close callback the opener sets (which may delete the window); without one it hides.
// Message thread only.

#include "jucekestovalib/src/DeclarativeUI/ISmartComponentListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>

namespace Kestova::WrapperLib {
class IPresetManager;
}

namespace Kestova::JuceKestovaLib {
namespace DeclarativeUI {
class SmartComponent;
class UIBuilder;
} // namespace DeclarativeUI
} // namespace Kestova::JuceKestovaLib

namespace Kestova::JuceKestovaLib::TutoEditor {

class TutoEditorController : public DeclarativeUI::ISmartComponentListener
{
public:
    // Every pointer but the manager may be null.
    TutoEditorController(WrapperLib::IPresetManager& manager, DeclarativeUI::UIBuilder* builder,
                         DeclarativeUI::SmartComponent* root);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    // The name of the component clicked last, empty before the first.
    const std::string& GetLastComponentName() const { return mLastComponent; }
    WrapperLib::IPresetManager& GetPresetManager() const { return mManager; }
    DeclarativeUI::UIBuilder* GetBuilder() const { return mBuilder; }
    DeclarativeUI::SmartComponent* GetRoot() const { return mRoot; }
    // Called after each component event the controller hears.
    std::function<void()> mOnChange;

private:
    WrapperLib::IPresetManager& mManager;
    DeclarativeUI::UIBuilder* mBuilder;
    DeclarativeUI::SmartComponent* mRoot;
    std::string mLastComponent;
};

class ContentWindow : public juce::Component
{
public:
    explicit ContentWindow(TutoEditorController& controller);
    ~ContentWindow() override;
    void paint(juce::Graphics& g) override;

private:
    TutoEditorController& mController;
};

class TutoEditorWindow : public juce::DocumentWindow
{
public:
    TutoEditorWindow(const std::string& title, juce::Colour background, int buttons,
                     WrapperLib::IPresetManager& manager, DeclarativeUI::UIBuilder* builder,
                     DeclarativeUI::SmartComponent* root);
    ~TutoEditorWindow() override;

    void SetOnClose(std::function<void()> onClose) { mOnClose = std::move(onClose); }
    TutoEditorController& GetController() { return *mController; }
    void closeButtonPressed() override;

private:
    std::unique_ptr<TutoEditorController> mController;
    std::function<void()> mOnClose;
};

} // namespace Kestova::JuceKestovaLib::TutoEditor
