// The module's product-defined entry points; the others are the wrapper library's.
// VST 3 hosts call GetPluginFactory; VST 2 hosts look for VSTPluginMain, then "main" (older Linux
// hosts), and MAIN is the format's oldest name. All three make the same effect.
#include "wrapperlib/src/VST3/ModuleMain.h"
#include "zeph/src/controller/ZephFactory.h"
#include "zeph/src/controller/ZephVst2Effect.h"

extern "C" Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    return Kestova::Zeph::AcquirePluginFactory();
}

#define ZEPH_VST2_ENTRY extern "C" SMTG_EXPORT_SYMBOL Vst2::Effect*

ZEPH_VST2_ENTRY VSTPluginMain(Vst2::HostCallback host)
{
    return Kestova::Zeph::CreateVst2Effect(host);
}

// A C function cannot be called main, so the symbol gets its name from the assembler.
ZEPH_VST2_ENTRY Vst2LegacyMain(Vst2::HostCallback host) __asm__("main");
ZEPH_VST2_ENTRY Vst2LegacyMain(Vst2::HostCallback host)
{
    return Kestova::Zeph::CreateVst2Effect(host);
}

ZEPH_VST2_ENTRY MAIN(Vst2::HostCallback host)
{
    return Kestova::Zeph::CreateVst2Effect(host);
}
