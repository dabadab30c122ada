// The tutorial widgets the builder's widget factory makes, and the tutorial player action.

#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/DeclarativeUI/WidgetFactory.h"
#include "jucekestovalib/src/PresetBrowserViews/BrowserToolWindows.h"
#include "jucekestovalib/src/Tutorials/TutoFocusComponent.h"
#include "jucekestovalib/src/Tutorials/TutoListComponent.h"
#include "jucekestovalib/src/Tutorials/TutoTextDisplay.h"
#include "jucekestovalib/src/Tutorials/TutoZoneSelection.h"
#include "jucekestovalib/src/Tutorials/TutorialAction.h"
#include "jucekestovalib/src/Tutorials/editor/TutoEditorController.h"
#include "jucekestovalib/src/Tutorials/editor/TutoEditorWindow.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {

// Fills the hooks and the factory that later build the tutorial parts on demand; no widget or
// window is made here. None of the lambdas captures anything, so they stay valid after this call
// returns. Element names must match the XML exactly: "tuto-list" has a hyphen where the other
// names have underscores.
void RegisterTutorialCreators(WidgetFactory& factory)
{
    // The preset toolbar's menu opens the tutorial editor.
    TutorialEditorWindows().make = [](WrapperLib::IPresetManager* presets, UIBuilder* builder,
                                      std::function<void()> onClose) -> std::unique_ptr<juce::DocumentWindow> {
        // The close callback is set before the window is handed out, and ownership then passes to
        // the caller as a plain juce::DocumentWindow.
        std::unique_ptr<TutoEditor::TutoEditorWindow> window = TutoEditor::MakeTutoEditorWindow(presets, builder);
        window->SetOnClose(std::move(onClose));
        return window;
    };
    // Hands out the address of an object the relay function returns by reference, so the caller
    // must not delete it.
    TutorialEditorWindows().clickRelay = []() -> ISmartComponentListener* { return &TutoEditor::EditorClickRelay(); };
    factory.RegisterActions([](XmlNode* element, const std::string& elementName, const std::string& actionName,
                               UIBuilder& builder) -> std::unique_ptr<ISmartComponentListener> {
        // This creator receives the element name itself, so it answers nullptr for any element but
        // its own.
        if (elementName != "tuto_action")
            return nullptr;
        return TutorialAction::Create(element, actionName, builder);
    });
    factory.Register("tuto_focus_component", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return TutoFocusComponent::Create(r.componentName, r.element, r.builder);
    });
    factory.Register("tuto-list", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        // The request is passed by reference, so the caller sees this flag once the widget is
        // returned.
        r.buildChildren = false; // its children are the text styles
        return std::make_unique<TutoListComponent>(r.componentName, r.element, r.builder);
    });
    factory.Register("tuto_text_display", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        // The widget still receives the whole element and can read the children itself.
        r.buildChildren = false;
        return std::make_unique<TutoTextDisplay>(r.componentName, r.element, r.context);
    });
    factory.Register("tuto_zones_selection", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return TutoZoneSelection::Create(r.componentName, r.element, r.builder);
    });
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
