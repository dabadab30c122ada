/*
 * Turns a plug-in path into a shared object file and holds that file open between Load and Unload.
 * Load opens it, insists on a factory export and then runs the optional entry call; Unload takes
 * the same steps back in reverse. The handle and the entered flag record how far loading got, so
 * one Unload serves failed loads, reloads and destruction.
 */
#include "hostbridge/src/vst3/Vst3Module.h"

#include <dlfcn.h>
#include <sys/stat.h>

namespace Kestova::HostBridge {

namespace {

using ModuleEntryProc = bool (*)(void*);
using ModuleExitProc = bool (*)();
using GetFactoryProc = Steinberg::IPluginFactory* (*)();

bool IsDirectory(const std::string& path)
{
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::string ResolveVst3ModuleFile(const std::string& path)
{
    if (!IsDirectory(path))
        return path;
    std::string bundle = path;
    // With "/p/Foo.vst3/" the text after the last slash would be empty, so trailing slashes go
    // first; a lone "/" stays.
    while (bundle.size() > 1 && bundle.back() == '/')
        bundle.pop_back();
    const std::size_t slash = bundle.rfind('/');
    std::string name = slash == std::string::npos ? bundle : bundle.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // "/p/Foo.vst3" yields "Foo", hence "/p/Foo.vst3/Contents/x86_64-linux/Foo.so".
    if (dot != std::string::npos)
        name.resize(dot);
    const std::string file = bundle + "/Contents/x86_64-linux/" + name + ".so";
    struct stat info{};
    return ::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? file : std::string();
}

Vst3Module::~Vst3Module()
{
    Unload();
}

bool Vst3Module::Load(const std::string& path)
{
    Unload();
    mError.clear();
    // Only an absolute path is loaded: a bare name would be searched for by the loader.
    if (path.empty() || path[0] != '/') {
        mError = "not an absolute path: \"" + path + "\"";
        return false;
    }
    // RTLD_NOW makes unresolved functions fail here instead of at a later call; RTLD_LOCAL keeps
    // the module's symbols from serving modules loaded afterwards.
    mHandle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (mHandle == nullptr) {
        const char* error = ::dlerror();
        mError = error != nullptr ? error : "dlopen failed";
        return false;
    }
    if (::dlsym(mHandle, "GetPluginFactory") == nullptr) {
        mError = "no GetPluginFactory in " + path;
        Unload();
        return false;
    }
    if (auto entry = reinterpret_cast<ModuleEntryProc>(::dlsym(mHandle, "ModuleEntry"))) {
        if (!entry(mHandle)) {
            mError = "ModuleEntry refused " + path;
            Unload();
            return false;
        }
        // Set only after an accepted entry, so Unload skips ModuleExit for a module that refused.
        mEntered = true;
    }
    return true;
}

void Vst3Module::Unload()
{
    if (mHandle == nullptr)
        return;
    // ModuleExit is code inside the module, so it has to run before dlclose.
    if (mEntered)
        if (auto exit = reinterpret_cast<ModuleExitProc>(::dlsym(mHandle, "ModuleExit")))
            exit();
    mEntered = false;
    ::dlclose(mHandle);
    mHandle = nullptr;
}

Steinberg::IPluginFactory* Vst3Module::GetFactory()
{
    if (mHandle == nullptr)
        return nullptr;
    auto get = reinterpret_cast<GetFactoryProc>(::dlsym(mHandle, "GetPluginFactory"));
    return get != nullptr ? get() : nullptr;
}

} // namespace Kestova::HostBridge
