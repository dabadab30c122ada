// The sample browser's entries in the widget factory.

#include "jucekestovalib/src/DeclarativeUI/WidgetFactory.h"
#include "jucekestovalib/src/SampleBrowser/SampleBrowser.h"
#include "jucekestovalib/src/SampleBrowser/SampleLists.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {

// Maps three element names to captureless creators, each handing the request's element, component
// name and context to a static Create and returning the new widget as an owning pointer.
void RegisterSampleBrowserCreators(WidgetFactory& factory)
{
    factory.Register("samplebrowser", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return SampleBrowser::Create(r.element, r.componentName, r.context);
    });
    // The browser holds its bank lists only as plain pointers, null until set.
    factory.Register("samplebanklist", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return SampleBankList::Create(r.element, r.componentName, r.context);
    });
    // Without a sample list, the browser's folder and multiple imports accept only ".wav".
    factory.Register("samplelist", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return SampleList::Create(r.element, r.componentName, r.context);
    });
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
