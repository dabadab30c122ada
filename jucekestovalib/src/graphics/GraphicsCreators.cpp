// The element names the graphics library makes: the log view and the OpenGL-rendered component.

#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/WidgetFactory.h"
#include "jucekestovalib/src/graphics/LoggerOutputView.h"
#include "jucekestovalib/src/graphics/OpenGLRenderedSmartComponent.h"

namespace Kestova::JuceKestovaLib::DeclarativeUI {

void RegisterGraphicsCreators(WidgetFactory& factory)
{
    factory.Register("logger_output", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        // The log is handed a bare pointer while the unique_ptr goes to the caller, so the pointer
        // has to be taken before the return moves the ownership away. Building another
        // logger_output element repeats the call with the newer view.
        auto view = std::make_unique<LoggerOutputView>(r.componentName);
        CLog::GetInstance()->SetOutput(view.get());
        return view;
    });
    factory.Register("opengl-smartcomponent", [](WidgetRequest& r) -> std::unique_ptr<SmartComponent> {
        return std::make_unique<OpenGLRenderedSmartComponent>(r.componentName);
    });
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
