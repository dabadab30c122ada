// The module's exported entry points. Registration wraps the host's collection so that the
// module learns the effects and the create functions it describes, calls the module's one
// description function, and answers class factories from what it learned. No exception leaves an
// entry point.

#include "hostbridge/src/aax/AAX_ACF.h"
#include "hostbridge/src/aax/AAX_CEffectParameters.h"
#include "hostbridge/src/aax/AAX_Description.h"

#include "basictools/log/Log.h"

#include <cstring>
#include <memory>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

// Supplied by the plug-in: describes its effects into the host's collection.
AAX_Result GetEffectDescriptions(AAX_ICollection* collection);

namespace {

struct RegisteredEffect
{
    std::string id;
    void* createParameters = nullptr;
    void* createGUI = nullptr;
};

// Made once and never destroyed: a host may call ACFShutdown from its own exit handlers, after
// this module's static objects are gone.
struct Registry
{
    std::mutex lock;
    std::vector<RegisteredEffect> effects;
};

Registry& TheRegistry()
{
    static Registry* registry = new Registry();
    return *registry;
}

// Forwards to the host's descriptor and keeps the create functions.
class RecordingEffectDescriptor final : public AAX_IEffectDescriptor
{
public:
    explicit RecordingEffectDescriptor(AAX_IEffectDescriptor* host) : mHost(host) {}
    AAX_IComponentDescriptor* NewComponentDescriptor() override { return mHost->NewComponentDescriptor(); }
    AAX_Result AddComponent(AAX_IComponentDescriptor* component) override { return mHost->AddComponent(component); }
    AAX_Result AddName(const char* name) override { return mHost->AddName(name); }
    AAX_Result AddCategory(std::uint32_t category) override { return mHost->AddCategory(category); }
    AAX_Result AddProcPtr(void* proc, AAX_EProcPtrID id) override
    {
        if (id == kAAX_ProcPtrID_Create_EffectParameters)
            mEffect.createParameters = proc;
        else if (id == kAAX_ProcPtrID_Create_EffectGUI)
            mEffect.createGUI = proc;
        return mHost->AddProcPtr(proc, id);
    }
    AAX_IEffectDescriptor* Host() const { return mHost; }
    RegisteredEffect mEffect;

private:
    AAX_IEffectDescriptor* mHost;
};

class RecordingCollection final : public AAX_ICollection
{
public:
    explicit RecordingCollection(AAX_ICollection* host) : mHost(host) {}
    AAX_IEffectDescriptor* NewDescriptor() override
    {
        AAX_IEffectDescriptor* host = mHost->NewDescriptor();
        if (host == nullptr)
            return nullptr;
        mDescriptors.push_back(std::make_unique<RecordingEffectDescriptor>(host));
        return mDescriptors.back().get();
    }
    AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* effect) override
    {
        for (auto& descriptor : mDescriptors) {
            if (descriptor.get() != effect)
                continue;
            const AAX_Result result = mHost->AddEffect(effectID, descriptor->Host());
            if (result == AAX_SUCCESS && effectID != nullptr) {
                descriptor->mEffect.id = effectID;
                mAdded.push_back(descriptor->mEffect);
            }
            return result;
        }
        return mHost->AddEffect(effectID, effect);
    }
    AAX_Result SetManufacturerName(const char* name) override { return mHost->SetManufacturerName(name); }
    AAX_Result AddPackageName(const char* name) override { return mHost->AddPackageName(name); }
    AAX_Result SetPackageVersion(std::uint32_t version) override { return mHost->SetPackageVersion(version); }
    std::vector<RegisteredEffect> mAdded;

private:
    AAX_ICollection* mHost;
    std::vector<std::unique_ptr<RecordingEffectDescriptor>> mDescriptors;
};

void LogEntryFailure(const char* entry, const char* what)
{
    try {
        Kestova::CLog::LogMessage("init", Kestova::LOG_ERROR, entry, " failed: ", what);
    } catch (...) {
    }
}

} // namespace

#define ACF_EXPORT extern "C" __attribute__((visibility("default")))

ACF_EXPORT AAX_Result ACFStartup(IACFUnknown*)
{
    return AAX_SUCCESS;
}

ACF_EXPORT AAX_Result ACFShutdown(IACFUnknown*)
{
    try {
        std::lock_guard lock(TheRegistry().lock);
        TheRegistry().effects.clear();
    } catch (...) {
    }
    return AAX_SUCCESS;
}

ACF_EXPORT AAX_Result ACFRegisterPlugin(IACFUnknown* host, std::int32_t* effectCount)
{
    try {
        if (host == nullptr)
            return AAX_ERROR_NULL_OBJECT;
        void* object = nullptr;
        if (host->QueryInterface(kACF_IID_Collection, &object) != AAX_SUCCESS || object == nullptr)
            return AAX_ERROR_NULL_OBJECT;
        RecordingCollection collection(static_cast<AAX_ICollection*>(object));
        const AAX_Result result = GetEffectDescriptions(&collection);
        std::lock_guard lock(TheRegistry().lock);
        TheRegistry().effects = collection.mAdded;
        if (effectCount != nullptr)
            *effectCount = static_cast<std::int32_t>(TheRegistry().effects.size());
        return result;
    } catch (const std::exception& error) {
        LogEntryFailure("ACFRegisterPlugin", error.what());
    } catch (...) {
        LogEntryFailure("ACFRegisterPlugin", "unknown exception");
    }
    return AAX_ERROR_UNEXPECTED;
}

ACF_EXPORT AAX_Result ACFRegisterComponent(IACFUnknown*, std::uint32_t index, char* effectID, std::int32_t capacity)
{
    try {
        std::lock_guard lock(TheRegistry().lock);
        if (index >= TheRegistry().effects.size())
            return AAX_ERROR_INVALID_ARGUMENT;
        return AAX_CopyText(TheRegistry().effects[index].id, effectID, capacity) ? AAX_SUCCESS : AAX_ERROR_INVALID_ARGUMENT;
    } catch (...) {
        LogEntryFailure("ACFRegisterComponent", "exception");
    }
    return AAX_ERROR_UNEXPECTED;
}

ACF_EXPORT AAX_Result ACFGetClassFactory(IACFUnknown*, const char* effectID, const char* classID, void** factory)
{
    try {
        if (factory == nullptr || effectID == nullptr || classID == nullptr)
            return AAX_ERROR_NULL_OBJECT;
        *factory = nullptr;
        std::lock_guard lock(TheRegistry().lock);
        for (const RegisteredEffect& effect : TheRegistry().effects) {
            if (effect.id != effectID)
                continue;
            if (std::strcmp(classID, kACF_CLSID_EffectParameters) == 0)
                *factory = effect.createParameters;
            else if (std::strcmp(classID, kACF_CLSID_EffectGUI) == 0)
                *factory = effect.createGUI;
            return *factory != nullptr ? AAX_SUCCESS : AAX_ERROR_NOT_SUPPORTED;
        }
        return AAX_ERROR_INVALID_ARGUMENT;
    } catch (...) {
        LogEntryFailure("ACFGetClassFactory", "exception");
    }
    return AAX_ERROR_UNEXPECTED;
}

ACF_EXPORT AAX_Result ACFCanUnloadNow(IACFUnknown*)
{
    return AAX_CEffectParameters::LiveInstanceCount() == 0 ? AAX_SUCCESS : AAX_ERROR_NOT_SUPPORTED;
}

ACF_EXPORT AAX_Result ACFGetSDKVersion(std::uint64_t* version)
{
    if (version == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *version = kACF_SDKVersion;
    return AAX_SUCCESS;
}
