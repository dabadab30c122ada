/*
 * Loads a plug-in binary in the constructor, stopping at the first step that fails with the reason
 * in mError, and unloads it in the destructor. Both find the module's exports through Symbol, so
 * mHandle must be set first.
 */
#include "support/vst3/PluginModule.h"

#include <dlfcn.h>

namespace ZephTest::Vst3 {

using namespace Steinberg;

namespace {
using EntryFunction = bool (*)(void*);
using ExitFunction = bool (*)();
using FactoryFunction = IPluginFactory* (PLUGIN_API*)();
} // namespace

PluginModule::PluginModule(const std::string& path)
{
    // RTLD_NOW makes unresolved functions fail here instead of at their first call.
    mHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (mHandle == nullptr)
    {
        mError = std::string("dlopen: ") + dlerror();
        return;
    }
    auto entry = reinterpret_cast<EntryFunction>(Symbol("ModuleEntry"));
    if (entry == nullptr || !entry(mHandle))
    {
        mError = "ModuleEntry missing or failed";
        return;
    }
    // owned() adopts the returned reference without adding one.
    if (auto* factory = CallGetPluginFactory())
        mFactory = owned(factory);
    else
        mError = "GetPluginFactory missing or answered null";
}

PluginModule::~PluginModule()
{
    // Releasing runs the module's code, so it must come before dlclose.
    mFactory = nullptr;
    if (mHandle == nullptr)
        return;
    if (auto exitModule = reinterpret_cast<ExitFunction>(Symbol("ModuleExit")))
        exitModule();
    dlclose(mHandle);
}

IPluginFactory* PluginModule::CallGetPluginFactory() const
{
    auto getFactory = reinterpret_cast<FactoryFunction>(Symbol("GetPluginFactory"));
    return getFactory != nullptr ? getFactory() : nullptr;
}

void* PluginModule::Symbol(const char* name) const
{
    // glibc's dlsym takes a null handle as RTLD_DEFAULT and would search the whole program.
    return mHandle != nullptr ? dlsym(mHandle, name) : nullptr;
}

} // namespace ZephTest::Vst3
