#include "wrapperlib/src/VST3/ModuleMain.h"

// None of these reads a file or makes an object: a scanning host may load and unload the module
// many times and only read the factory.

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
