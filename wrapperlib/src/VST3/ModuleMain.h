#pragma once

// The module's exported entry points. A Linux VST 3 host calls ModuleEntry after dlopen and
// ModuleExit before dlclose; InitDll and ExitDll are kept for hosts and wrappers that look for
// the Windows names. The product defines GetPluginFactory.

#include <pluginterfaces/base/ipluginbase.h>

extern "C" {
SMTG_EXPORT_SYMBOL bool ModuleEntry(void* sharedLibraryHandle);
SMTG_EXPORT_SYMBOL bool ModuleExit();
SMTG_EXPORT_SYMBOL bool InitDll();
SMTG_EXPORT_SYMBOL bool ExitDll();
SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();
}
