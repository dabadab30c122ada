// The element names the sliders make: "slider" and the slider views, each composed with the
// features its type names. Sliders read their child elements themselves.

#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/DeclarativeUI/WidgetFactory.h"
#include "jucekestovalib/src/widgets/sliders/ISlider.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {

void RegisterSliderCreators(WidgetFactory& factory)
{
    factory.RegisterFamily(
        [](const std::string& elementName) { return elementName == "slider" || ISlider::IsSliderView(elementName); },
        [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
            return ISlider::Create(r.element, r.componentName, r.builder.GetMidiAssignmentManager(), r.context);
        });
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
