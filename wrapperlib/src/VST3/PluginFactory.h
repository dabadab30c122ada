#pragma once

// The module's VST 3 class factory (IPluginFactory3). JUCE's copy of the SDK lacks the SDK's
// factory class; this one keeps its behaviour: a class table grown ten entries at a time, each
// class with its create function and context, and a process-wide pointer to the live factory
// that is cleared when the last reference goes.
//
// Threads: any. The reference count is atomic; Acquire() and the last release meet under one
// lock so a dying factory is never handed out again.

#include <pluginterfaces/base/ipluginbase.h>

#include <atomic>
#include <cstddef>
#include <vector>

namespace Kestova::WrapperLib {

class PluginFactory : public Steinberg::IPluginFactory3
{
public:
    using CreateFunction = Steinberg::FUnknown* (*)(void* context);

    // The live factory with one more reference, or null when none lives.
    static PluginFactory* AcquireLive();
    // Makes a new factory (reference count 1) and publishes it as the live one.
    static PluginFactory* CreateLive(const Steinberg::PFactoryInfo& info);

    bool registerClass(const Steinberg::PClassInfo2& info, CreateFunction create, void* context = nullptr);
    std::size_t classCapacity() const { return mClasses.capacity(); }
    Steinberg::uint32 referenceCount() const { return mRefCount.load(); }

    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    // IPluginFactory
    Steinberg::tresult PLUGIN_API getFactoryInfo(Steinberg::PFactoryInfo* info) override;
    Steinberg::int32 PLUGIN_API countClasses() override;
    Steinberg::tresult PLUGIN_API getClassInfo(Steinberg::int32 index, Steinberg::PClassInfo* info) override;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::FIDString cid, Steinberg::FIDString iid,
                                                 void** obj) override;
    // IPluginFactory2
    Steinberg::tresult PLUGIN_API getClassInfo2(Steinberg::int32 index, Steinberg::PClassInfo2* info) override;
    // IPluginFactory3
    Steinberg::tresult PLUGIN_API getClassInfoUnicode(Steinberg::int32 index, Steinberg::PClassInfoW* info) override;
    Steinberg::tresult PLUGIN_API setHostContext(Steinberg::FUnknown* context) override;

private:
    struct ClassEntry
    {
        Steinberg::PClassInfo2 info;
        CreateFunction create;
        void* context;
    };

    explicit PluginFactory(const Steinberg::PFactoryInfo& info);
    virtual ~PluginFactory();
    PluginFactory(const PluginFactory&) = delete;
    PluginFactory& operator=(const PluginFactory&) = delete;

    Steinberg::PFactoryInfo mFactoryInfo;
    // The class record at `index`, or null when there is none.
    const Steinberg::PClassInfo2* ClassInfoAt(Steinberg::int32 index) const;

    std::vector<ClassEntry> mClasses;
    std::atomic<Steinberg::uint32> mRefCount{1};
};

// Copies `text` into a fixed-width field of `width` bytes: cut so a terminator fits, zero-filled.
void CopyFixedText(char* field, std::size_t width, const char* text);

} // namespace Kestova::WrapperLib
