// The element names the declarative UI core makes itself: plain and grouping smart components,
// and the CPU meter (the about panel is the dialogs library's).

#include "basictools/Exception.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/SmallComponents.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/DeclarativeUI/WidgetFactory.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {

// Maps each element name to a function that builds its component. The creators capture nothing and
// take what they need from the request, so they do not depend on this call's locals.
void RegisterSmallComponentCreators(WidgetFactory& factory)
{
    // Shared by three names: "smartcomponent", "label" and "tuto_title" all yield the same class,
    // so the creator adds no difference between them.
    const WidgetCreator plain = [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return std::make_unique<SmartComponent>(r.componentName);
    };
    factory.Register("smartcomponent", plain);
    factory.Register("label", plain);
    factory.Register("tuto_title", plain);
    factory.Register("smartcomponentover", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return std::make_unique<SmartComponentOver>(r.componentName);
    });
    factory.Register("smartcomponentmousegroup", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return std::make_unique<SmartComponentMouseGroup>(r.componentName);
    });
    factory.Register("dropcomponentmousegroup", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return std::make_unique<DropComponentMouseGroup>(r.componentName);
    });
    factory.Register("cpumeter", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        // The meter needs its parameter id at construction, so the element's attributes are read
        // first. The builder is passed by address as the meter's controller generator, while the
        // id comes from the record.
        const ParametersAttributes record = GetParametersAttributes(r.element, r.componentName, r.context, "param");
        return std::make_unique<CpuMeter>(r.componentName, &r.builder, record.mId);
    });
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
