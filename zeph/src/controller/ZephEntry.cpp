// The module's one product-defined entry point; the others are the wrapper library's.
#include "wrapperlib/src/VST3/ModuleMain.h"
#include "zeph/src/controller/ZephFactory.h"

extern "C" Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    return Kestova::Zeph::AcquirePluginFactory();
}
