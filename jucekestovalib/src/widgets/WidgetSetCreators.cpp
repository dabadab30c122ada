// The element names the widget set makes: buttons, knobs and faders, labels, decorators,
// comboboxes, text boxes, meters, lists and the undo history views.

#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/DeclarativeUI/WidgetFactory.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "jucekestovalib/src/widgets/BlurableComponent.h"
#include "jucekestovalib/src/widgets/DynaList.h"
#include "jucekestovalib/src/widgets/WebBrowser.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/CableJacks.h"
#include "jucekestovalib/src/widgets/CableManager.h"
#include "jucekestovalib/src/widgets/ButtonControlled.h"
#include "jucekestovalib/src/widgets/Combobox.h"
#include "jucekestovalib/src/widgets/ComboboxCustom.h"
#include "jucekestovalib/src/widgets/ConfirmationButton.h"
#include "jucekestovalib/src/widgets/CustomShapedComponent.h"
#include "jucekestovalib/src/widgets/Decorators.h"
#include "jucekestovalib/src/widgets/FileDropTarget.h"
#include "jucekestovalib/src/widgets/FileNavigator.h"
#include "jucekestovalib/src/widgets/HighlightContainer.h"
#include "jucekestovalib/src/widgets/HighlightMenu.h"
#include "jucekestovalib/src/widgets/HighlightOverlay.h"
#include "jucekestovalib/src/widgets/MessageManager.h"
#include "jucekestovalib/src/widgets/ModulableButton.h"
#include "jucekestovalib/src/widgets/ModuleManager.h"
#include "jucekestovalib/src/widgets/EffectPedals.h"
#include "jucekestovalib/src/widgets/ParamLabel.h"
#include "jucekestovalib/src/widgets/SCList.h"
#include "jucekestovalib/src/widgets/Slider.h"
#include "jucekestovalib/src/widgets/StatusBar.h"
#include "jucekestovalib/src/widgets/Stomps.h"
#include "jucekestovalib/src/widgets/TextBox.h"
#include "jucekestovalib/src/widgets/UndoSystemDisplay.h"
#include "jucekestovalib/src/widgets/UndoSystemDisplayList.h"
#include "jucekestovalib/src/widgets/VuMeter.h"
#include "jucekestovalib/src/widgets/ResizableCornerComponent.h"
#include "jucekestovalib/src/widgets/WindowResizerButton.h"
#include "jucekestovalib/src/widgets/ZoomableComponent.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {

// Declared by hand, so the definition must keep this exact signature and namespace; otherwise the
// program no longer links.
void RegisterSampleWidgetCreators(WidgetFactory& factory); // SampleWidgetCreators.cpp

// Fills the factory with one creator per element name. The creators capture nothing, so they may
// outlive this call; whatever they need (element, component name, context, builder) comes in with
// the request. Each returns a unique_ptr, which hands the new widget over to the caller. A new
// element type needs its header above and a Register call here.
void RegisterWidgetSetCreators(WidgetFactory& factory)
{
    // The message line has its own slot in the factory, not an element name, because it yields
    // several linked objects instead of a single widget.
    factory.SetMessageLineCreator([](XmlNode* element, const std::string& name, BuilderContext& context) {
        MessageLine line;
        std::unique_ptr<MessageManager> manager = MessageManager::Create(element, name, context);
        // Both raw pointers must be taken before the move below, which leaves manager null.
        // Afterwards line.panel is the owner, while line.manager and the tooltip manager only
        // refer to the same object, so the panel has to outlive their use of it.
        line.manager = manager.get();
        line.parameterTooltips = std::make_unique<ParamTooltipManager>(manager.get());
        line.panel = std::move(manager);
        return line;
    });
    // Adds further names to the same factory, so a caller of this function gets the sample widgets
    // as well without a second call.
    RegisterSampleWidgetCreators(factory);
    factory.Register("cableinput", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return CableInput::Create(r.element, r.componentName, r.context);
    });
    factory.Register("cableoutput", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return CableOutput::Create(r.element, r.componentName, r.context);
    });
    // The names mix underscores and hyphens from one widget to the next. They are the words used
    // in the GUI description, so tidying the spelling here would cut existing elements off from
    // their creator.
    factory.Register("stackable_cableinput", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return StackableCableInput::Create(r.element, r.componentName, r.context);
    });
    factory.Register("stackable_cableoutput", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return StackableCableOutput::Create(r.element, r.componentName, r.context);
    });
    factory.Register("modulemanager", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return ModuleManager::Create(r.element, r.componentName, r.context);
    });
    factory.Register("effect-pedals", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return EffectPedals::Create(r.element, r.componentName, r.context);
    });
    factory.Register("stomps", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return Stomps::Create(r.element, r.componentName, r.context);
    });
    // This Create takes no builder context, unlike its neighbours, so a stomp cable cannot look
    // anything up there while it is being made.
    factory.Register("stomp-cable", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return StompCable::Create(r.element, r.componentName);
    });
    factory.Register("cablemanager", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        // The preset manager is asked for when an element is built, not at registration, so it may
        // be set on the builder after this function has run. Without one the cable manager is
        // still made and receives a null undo system.
        WrapperLib::IPresetManager* presets = r.builder.GetPresetManager();
        return CableManager::Create(r.element, r.componentName, r.context,
                                    presets != nullptr ? presets->GetUndoSystem() : nullptr);
    });
    // Kept in a variable because two element names share it. Both give a plain Button, so any
    // difference between button and icon-button has to come from the element's contents, not from
    // the class.
    const WidgetCreator button = [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return Button::Create(r.element, r.componentName, r.context);
    };
    factory.Register("button", button);
    factory.Register("icon-button", button);
    // CreateFromXml is called on purpose by its full name: the class derives from Button, so a
    // bare Create could compile and yield a plain Button instead.
    const WidgetCreator buttonControlled = [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return ButtonControlled::CreateFromXml(r.element, r.componentName, r.context);
    };
    factory.Register("buttoncontrolled", buttonControlled);
    factory.Register("icon-buttoncontrolled", buttonControlled);
    factory.Register("confirmationbutton", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return ConfirmationButton::CreateFromXml(r.element, r.componentName, r.context);
    });
    // The sound design tips: the overlay comes before the containers, which find it by name.
    factory.Register("highlight_overlay", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return HighlightOverlay::Create(r.element, r.componentName, r.context);
    });
    // Since this container looks the overlay up by name, an overlay element has to be built ahead
    // of it; the order of these Register calls does not arrange that, the order in the GUI
    // description does.
    factory.Register("highlightcontainer", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return HighlightContainer::Create(r.element, r.componentName, r.context);
    });
    factory.Register("highlightmenu", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return HighlightMenu::Create(r.element, r.componentName, r.context);
    });
    // Made through CreateFromXml like the controlled and confirmation buttons, not through Create
    // as the plain button is.
    factory.Register("modbutton", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return ModulableButton::CreateFromXml(r.element, r.componentName, r.context);
    });
    factory.Register("circularbutton", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return CircularButton::CreateFromXml(r.element, r.componentName, r.context);
    });
    // Knob and fader are one class. The creator does not pass on which name was matched, so
    // Slider::Create can tell them apart only by what the request's element, name and context
    // hold. A change to Slider therefore affects both.
    const WidgetCreator slider = [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return Slider::Create(r.element, r.componentName, r.context);
    };
    factory.Register("knob", slider);
    factory.Register("fader", slider);
    factory.Register("hoverable_knob", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return HoverableSlider::Create(r.element, r.componentName, r.context);
    });
    // The same sharing for the two-valued pair: double_knob and double_fader both end in
    // DoubleSlider::Create with identical arguments.
    const WidgetCreator doubleSlider = [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return DoubleSlider::Create(r.element, r.componentName, r.context);
    };
    factory.Register("double_knob", doubleSlider);
    factory.Register("double_fader", doubleSlider);
    factory.Register("param-label", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return ParamLabel::Create(r.element, r.componentName, r.context);
    });
    factory.Register("spinner", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return Spinner::Create(r.element, r.componentName, r.context);
    });
    factory.Register("shadower", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return Shadower::Create(r.element, r.componentName, r.context);
    });
    factory.Register("glower", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return Glower::Create(r.element, r.componentName, r.context);
    });
    factory.Register("custom-shaped-component", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return CustomShapedComponent::Create(r.element, r.componentName, r.context);
    });
    // Only the component name is handed over. The element is not read here, so attributes written
    // on it must be applied by whoever receives the widget. The declared return type turns the
    // derived pointer into a SmartComponent one.
    factory.Register("blurable-component", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return std::make_unique<BlurableComponent>(r.componentName);
    });
    factory.Register("windowresizerbutton", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return WindowResizerButton::Create(r.element, r.componentName, r.context);
    });
    factory.Register("windowresizerbuttoncontrolled", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return WindowResizerButtonControlled::Create(r.element, r.componentName, r.context);
    });
    factory.Register("combobox", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return Combobox::Create(r.element, r.componentName, r.context);
    });
    factory.Register("combobox-custom", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return ComboboxCustom::Create(r.element, r.componentName, r.context);
    });
    // The element name and the class name differ here, so a search for the class in the GUI
    // description finds nothing; look for paramtext.
    factory.Register("paramtext", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return ParamTextDisplay::Create(r.element, r.componentName, r.context);
    });
    factory.Register("vumeter", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return VuMeter::Create(r.element, r.componentName, r.context);
    });
    factory.Register("led", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return Led::Create(r.element, r.componentName, r.context);
    });
    factory.Register("sclist", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return SCList::Create(r.element, r.componentName, r.context);
    });
    factory.Register("resizablecornercomponent", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return ResizableCornerComponent::Create(r.element, r.componentName, r.context);
    });
    factory.Register("zoomablecomponent", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return ZoomableComponent::Create(r.element, r.componentName, r.context);
    });
    // Gets the whole preset manager, where the cable manager above gets just the undo system. The
    // pointer is passed on as the builder returns it, so Create sees null when the builder has no
    // preset manager.
    factory.Register("undosystemdisplay", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return UndoSystemDisplay::Create(r.element, r.componentName, r.context, r.builder.GetPresetManager());
    });
    // Takes the preset manager in the same way as the single display, so the two views work from
    // the same source when built by one builder.
    factory.Register("undosystemdisplaylist", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return UndoSystemDisplayList::Create(r.element, r.componentName, r.context, r.builder.GetPresetManager());
    });
    // The status bar comes from a free function and not from a static Create, which leaves the
    // concrete class out of this table.
    factory.Register("statusbar", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return CreateStatusBar(r.element, r.componentName, r.context);
    });
    // The constructor takes nothing but the name, so the page address has to arrive later through
    // SetLink, and no page view is needed to build the widget.
    factory.Register("webbrowser", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return std::make_unique<WebBrowser>(r.componentName);
    });
    factory.Register("dynalist", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return DynaList::Create(r.element, r.componentName, r.context);
    });
    factory.Register("progressbar", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return ProgressBar::Create(r.element, r.componentName, r.context);
    });
    factory.Register("circularstatusbar", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return CircularStatusBar::Create(r.element, r.componentName, r.context);
    });
    // Works in two steps: the drop target's settings are first read from the element and context
    // into a value, then given to the constructor, which never sees the XML itself.
    factory.Register("filedroptarget", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return std::make_unique<FileDropTarget>(r.componentName,
                                                FileDropTarget::GetFileDropTargetAttribute(r.element, r.context));
    });
    factory.Register("file_navigator", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return FileNavigator::Create(r.element, r.componentName, r.context);
    });
    // Shared by the textbox element and by the alias below, so both names make the same widget
    // from the same arguments.
    const WidgetCreator textBox = [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return TextBox::Create(r.element, r.componentName, r.context);
    };
    factory.Register("textbox", textBox);
    // The second name is registered by its hash, as its text is not at hand here; the string is
    // only a description. The constant must come from the same hash function the factory applies
    // to element names, or the lookup would miss it.
    factory.RegisterHash(kTextBoxAliasHash, textBox, "the text box's second name");
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
