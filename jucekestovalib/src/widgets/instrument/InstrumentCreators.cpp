// The element names the instrument widgets make: the modulation matrix's lines and highlight,
// the partial selector and the copy icon.

#include "jucekestovalib/src/DeclarativeUI/WidgetFactory.h"
#include "jucekestovalib/src/widgets/instrument/CopyIcon.h"
#include "jucekestovalib/src/widgets/instrument/MatrixHighlight.h"
#include "jucekestovalib/src/widgets/instrument/PartialSelector.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {

void RegisterInstrumentCreators(WidgetFactory& factory)
{
    factory.Register("matrixline", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return MatrixLine::Create(r.element, r.componentName, r.context);
    });
    factory.Register("matrixhighlight", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return MatrixHighlight::Create(r.element, r.componentName, r.context);
    });
    factory.Register("partialselector", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return PartialSelector::Create(r.element, r.componentName, r.context);
    });
    factory.Register("copyicon", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return CopyIcon::Create(r.element, r.componentName, r.context);
    });
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
