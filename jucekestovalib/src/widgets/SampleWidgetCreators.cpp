// The sample widgets' entries in the widget factory, and the multi-sample memory's in the shared
// components.

#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/DeclarativeUI/WidgetFactory.h"
#include "jucekestovalib/src/widgets/MultiSampleMemory.h"
#include "jucekestovalib/src/widgets/SampleLoader.h"
#include "jucekestovalib/src/widgets/SampleMarker.h"
#include "jucekestovalib/src/widgets/SampleViewer.h"
#include "jucekestovalib/src/widgets/SampleWaveformViewer.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {

// Ties the type words of the sample widgets to the code that builds them. Each lambda captures
// nothing and passes the request's element and context to a static Create, which hands ownership
// back as a unique_ptr. The four visible widgets go through Register, which also supplies the
// component name, and come back as SmartComponent. The words are lookup keys, so changing one cuts
// off the layouts that use it.
void RegisterSampleWidgetCreators(WidgetFactory& factory)
{
    factory.Register("samplewaveformviewer", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return SampleWaveformViewer::Create(r.element, r.componentName, r.context);
    });
    factory.Register("samplemarker", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return SampleMarker::Create(r.element, r.componentName, r.context);
    });
    factory.Register("sampleviewer", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return SampleViewer::Create(r.element, r.componentName, r.context);
    });
    factory.Register("sampleloader", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return SampleLoader::Create(r.element, r.componentName, r.context);
    });
    // The memory is a shared component: it gets the builder's root component in place of a name
    // and comes back as IViewControlled.
    factory.RegisterShared("multi_sample_memory", [](WidgetRequest& r) -> std::unique_ptr<IViewControlled> {
        return MultiSampleMemory::Create(r.element, r.context, r.builder.GetRootComponent());
    });
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
