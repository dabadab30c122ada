// The element names the dialogs library makes: top-level components, the about panel, windows,
// the message popup and the dialogs.

#include "jucekestovalib/src/DeclarativeUI/UIBuilder.h"
#include "jucekestovalib/src/DeclarativeUI/WidgetFactory.h"
#include "jucekestovalib/src/dialogs/AboutPanel.h"
#include "jucekestovalib/src/dialogs/KestovaDialog.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "jucekestovalib/src/dialogs/SampleMissingPopup.h"
#include "jucekestovalib/src/dialogs/TopLevelComponent.h"
#include "jucekestovalib/src/dialogs/Window.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {

void RegisterDialogCreators(WidgetFactory& factory)
{
    factory.Register("toplevel", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        auto top = std::make_unique<KTopLevelComponent>(r.componentName, KTopLevelComponent::kCenterOnOpening);
        top->ReadTopLevelAttributes(r.element, r.componentName, r.context);
        return top;
    });
    // Its style is fixed: the GUI XML gives no top-level attributes for it.
    factory.Register("aboutpanel", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return std::make_unique<AboutPanel>(r.componentName);
    });
    factory.Register("window", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return KWindow::Create(r.element, r.componentName, r.context);
    });
    factory.Register("message-popup", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        auto popup = std::make_unique<MessagePopup>(r.componentName);
        popup->ReadTopLevelAttributes(r.element, r.componentName, r.context);
        return popup;
    });
    factory.Register("sample-missing-popup", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return SampleMissingPopup::Create(r.element, r.componentName, r.context);
    });
    factory.Register("dialog", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return KestovaDialog::Create(r.element, r.componentName, r.context, r.builder.GetRootComponent());
    });
    factory.Register("okcanceldialog", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return OkCancelDialog::Create(r.element, r.componentName);
    });
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
