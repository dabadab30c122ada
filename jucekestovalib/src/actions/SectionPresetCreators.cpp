// The element names of the section-preset widgets, made with the local presets' actions.

#include "jucekestovalib/src/DeclarativeUI/WidgetFactory.h"
#include "jucekestovalib/src/actions/ActionFactory.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {

void RegisterSectionPresetCreators(WidgetFactory& factory)
{
    // The combo browsers read their child elements themselves; the envelope preset browser's
    // children are built as usual.
    const WidgetCreator sectionPreset = [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        r.buildChildren = r.elementName == "msegpresetbrowser";
        return Actions::CreateSectionPresetWidget(r.element, r.elementName, r.componentName, r.builder);
    };
    factory.Register("localpresetcombobrowser", sectionPreset);
    factory.Register("localpresetcombobrowser_controlled", sectionPreset);
    factory.Register("msegpresetbrowser", sectionPreset);
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
