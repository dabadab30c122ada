#pragma once

// A VST 3 module loaded the way a Linux host loads it: dlopen, ModuleEntry, GetPluginFactory;
// and, when the object goes, the factory released, ModuleExit and dlclose.

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/smartpointer.h>

#include <string>

namespace ZephTest::Vst3 {

class PluginModule
{
public:
    explicit PluginModule(const std::string& path);
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    bool IsLoaded() const { return mHandle != nullptr && mFactory; }
    const std::string& Error() const { return mError; }

    // The factory fetched at load (its one reference is this object's).
    Steinberg::IPluginFactory* Factory() const { return mFactory.get(); }
    // A further GetPluginFactory call: the caller owns the reference it returns.
    Steinberg::IPluginFactory* CallGetPluginFactory() const;
    void* Symbol(const char* name) const;

    // Creates the first class's object and answers it as `Interface` (null when refused).
    template <typename Interface>
    Steinberg::IPtr<Interface> Create(const Steinberg::TUID classId) const
    {
        void* object = nullptr;
        if (mFactory->createInstance(classId, Interface::iid, &object) != Steinberg::kResultOk || object == nullptr)
            return nullptr;
        return Steinberg::owned(static_cast<Interface*>(object));
    }

    // Drops the factory reference early (to test what happens after the last release).
    void ReleaseFactory() { mFactory = nullptr; }

private:
    void* mHandle = nullptr;
    Steinberg::IPtr<Steinberg::IPluginFactory> mFactory;
    std::string mError;
};

// Answers `object`'s interface `Interface` (with its own reference) or null.
template <typename Interface>
Steinberg::IPtr<Interface> Query(Steinberg::FUnknown* object)
{
    void* result = nullptr;
    if (object == nullptr || object->queryInterface(Interface::iid, &result) != Steinberg::kResultOk || result == nullptr)
        return nullptr;
    return Steinberg::owned(static_cast<Interface*>(result));
}

} // namespace ZephTest::Vst3
