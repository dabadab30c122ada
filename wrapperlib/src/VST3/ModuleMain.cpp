#include "wrapperlib/src/VST3/ModuleMain.h"

#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"

// None of these reads a file or makes an object: a scanning host may load and unload the module
// many times and only read the factory.

namespace {

// Run by the loader when the module is unloaded (or the process ends), before any of the module's
// static objects is destroyed. A careless host may do that with an instance it never released:
// the message thread is stopped first (its timers start indexing passes), then the passes, so that
// no thread runs on in objects being destroyed or in code being unmapped. With no instance left
// neither has anything to do.
__attribute__((destructor)) void StopThreadsBeforeTheModuleGoes()
{
    Kestova::WrapperLib::JuceMessageThread::StopForUnload();
    Kestova::JuceKestovaLib::PresetBrowserController::StopRunningPasses();
}

} // namespace

extern "C" {

bool ModuleEntry(void*)
{
    return true;
}

bool ModuleExit()
{
    return true;
}

bool InitDll()
{
    return true;
}

bool ExitDll()
{
    return true;
}

} // extern "C"
