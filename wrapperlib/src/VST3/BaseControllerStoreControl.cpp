/*
 * Lets a caller holding the ISoundStoreControl interface read a store pack's state and trigger its
 * action by pack name. Both methods do their work inside OnMessageThread, look the store up afresh
 * on each call, and report through a result that starts as kResultFalse and turns kResultOk only
 * at the end.
 */
#include "basictools/log/Log.h"
#include "jucekestovalib/src/SoundStore/SoundStoreController.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/ISoundStoreControl.h"

#include <exception>

namespace Kestova::WrapperLib {

DEF_CLASS_IID(ISoundStoreControl)

using namespace Steinberg;

namespace {

// The store behind the plug-in's browser (made on this first use); null when the browser is no store.
SoundStore::SoundStoreController* Store(PresetManager* presets)
{
    return presets != nullptr ? dynamic_cast<SoundStore::SoundStoreController*>(presets->GetBrowserController())
                              : nullptr;
}

} // namespace

tresult PLUGIN_API BaseController::getStorePackState(const char* name, int32& state, double& progress)
{
    tresult result = kResultFalse;
    if (name == nullptr)
        return result;
    // The lambda writes to locals and to the caller's references, so it has to finish before
    // OnMessageThread returns.
    OnMessageThread([&] {
        try
        {
            if (!IsControllerInitialised() || IsTerminating())
                return;
            SoundStore::SoundStoreController* store = Store(mPresetManager.get());
            const std::int32_t id = store != nullptr ? store->GetPackProductId(name) : 0;
            // Zero covers both cases: no store, or a name the store has no product for.
            if (id == 0)
                return;
            state = store->GetPackState(id);
            progress = store->GetDownloadProgress(id);
            result = kResultOk;
        }
        catch (const std::exception& error)
        {
            // Exceptions end here as a log entry, so the caller sees only kResultFalse.
            LogError("store", std::string("reading a pack's state failed: ") + error.what() + "\n");
        }
    });
    return result;
}

tresult PLUGIN_API BaseController::pressStorePackAction(const char* name)
{
    tresult result = kResultFalse;
    if (name == nullptr)
        return result;
    OnMessageThread([&] {
        try
        {
            if (!IsControllerInitialised() || IsTerminating())
                return;
            SoundStore::SoundStoreController* store = Store(mPresetManager.get());
            if (store == nullptr || store->GetPackProductId(name) == 0)
                return;
            // The product id serves only as an existence check; the action itself goes by name.
            store->OnPackAction(name);
            result = kResultOk;
        }
        catch (const std::exception& error)
        {
            LogError("store", std::string("a pack's action failed: ") + error.what() + "\n");
        }
    });
    // Runs after the lambda, even when the action was refused or threw.
    FlushHostCalls();
    return result;
}

} // namespace Kestova::WrapperLib
