// The tutorial widgets the builder's widget factory makes.

#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/DeclarativeUI/WidgetFactory.h"
#include "jucekestovalib/src/Tutorials/TutoFocusComponent.h"
#include "jucekestovalib/src/Tutorials/TutoListComponent.h"
#include "jucekestovalib/src/Tutorials/TutoTextDisplay.h"
#include "jucekestovalib/src/Tutorials/TutoZoneSelection.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {

void RegisterTutorialCreators(WidgetFactory& factory)
{
    factory.Register("tuto_focus_component", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return TutoFocusComponent::Create(r.componentName, r.element, r.builder);
    });
    factory.Register("tuto-list", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        r.buildChildren = false; // its children are the text styles
        return std::make_unique<TutoListComponent>(r.componentName, r.element, r.builder);
    });
    factory.Register("tuto_text_display", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        r.buildChildren = false;
        return std::make_unique<TutoTextDisplay>(r.componentName, r.element, r.context);
    });
    factory.Register("tuto_zones_selection", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return TutoZoneSelection::Create(r.componentName, r.element, r.builder);
    });
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
