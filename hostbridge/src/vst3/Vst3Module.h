#pragma once

// A VST 3 module loaded by path as Linux hosts load one: a ".vst3" bundle directory resolves to
// Contents/x86_64-linux/<bundle name>.so; the module's ModuleEntry is called with its handle after
// loading (a module that refuses is closed again) and ModuleExit before unloading.

#include <pluginterfaces/base/ipluginbase.h>

#include <string>

namespace Kestova::HostBridge {

// The module file of a bundle directory, or the path itself when it is not a directory. Empty
// when a bundle lacks its module file.
std::string ResolveVst3ModuleFile(const std::string& path);

class Vst3Module
{
public:
    Vst3Module() = default;
    ~Vst3Module();
    Vst3Module(const Vst3Module&) = delete;
    Vst3Module& operator=(const Vst3Module&) = delete;

    // False with Error() set when the file does not load, lacks GetPluginFactory or refuses
    // ModuleEntry.
    bool Load(const std::string& path);
    void Unload();
    bool IsLoaded() const { return mHandle != nullptr; }
    // A new reference to the module's factory, or null.
    Steinberg::IPluginFactory* GetFactory();
    const std::string& Error() const { return mError; }

private:
    void* mHandle = nullptr;
    bool mEntered = false;
    std::string mError;
};

} // namespace Kestova::HostBridge
