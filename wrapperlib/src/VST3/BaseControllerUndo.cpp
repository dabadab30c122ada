#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/log/Log.h"
#include "wrapperlib/src/VST3/ParamChangeOrigins.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/src/VST3/PresetManager.h"

#include <exception>
#include <stdexcept>

// The controller's side of the edit history: which edits are undoable, recording them against
// the baseline (the current preset as the history knows it), and the bracket that turns a preset
// load into one undo step. Message thread only.

namespace Kestova::WrapperLib {

namespace {

const ParamDescriptor* FindDescriptor(const InstrumentParamDescProxy& registry, std::uint32_t paramId)
{
    try {
        return &registry.GetDescriptor(paramId);
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::string PlaylistKey(IPresetManager& presets)
{
    PluginBrowserController* browser = presets.GetBrowserController();
    if (browser == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    const PlaylistController* playlist = browser->FindPlaylistController();
    return playlist != nullptr ? playlist->GetCurrentKey() : std::string();
}

} // namespace

bool BaseController::IsApplyingUndoRedo() const
{
    return mUndoSystem->IsNavigating();
}

bool BaseController::IsParamChangeUndoable(std::int32_t origin, std::uint32_t paramId)
{
    if (mUndoSystem->IsNavigating() || !mUndoSystem->IsEnabled() || mEngineOff || IsStateRestoring())
        return false;
    const ParamDescriptor* d = FindDescriptor(mParamDescProxy, paramId);
    // Stream parameters carry buffer addresses of this session: never part of the history.
    if (d == nullptr || d->mStream || d->HasStorageFlag(kIsFileIndexer))
        return false;
    if (!d->HasStorageFlag(kSavedInPreset) && !d->HasStorageFlag(kIsAudioSamplePath))
        return false;
    if (origin == static_cast<std::int32_t>(kChangeFromEngine))
        return !d->HasStorageFlag(kHistoryIgnoreFromProcessor);
    return static_cast<std::uint32_t>(origin) >= kFirstListenerOrigin && !d->HasStorageFlag(kHistoryIgnoreFromUI);
}

bool BaseController::GetBaselineValue(std::uint32_t paramId, ParamValue& value) const
{
    const ParamDescriptor* d = FindDescriptor(mParamDescProxy, paramId);
    if (d == nullptr)
        return false;
    if (const auto found = mUndoBaseline.mValues.find(d->mName); found != mUndoBaseline.mValues.end()) {
        value = ParamValue(found->second);
        return true;
    }
    if (const auto found = mUndoBaseline.mStringValues.find(d->mName); found != mUndoBaseline.mStringValues.end()) {
        value.SetData(found->second.data(), found->second.size());
        return true;
    }
    return false;
}

bool BaseController::GetMacroFollower(std::uint32_t paramId, std::uint32_t& follower)
{
    follower = kNoParamId;
    if (!mParamMappingMgr || !mParamMappingMgr->IsMappedParam(paramId))
        return false;
    // A mapped parameter that is itself a source of one mapping moves that mapping's target next,
    // through the macro engine: that edit belongs to this one.
    std::int32_t target = -1;
    if (mParamMappingMgr->GetMappingForParam(static_cast<std::int32_t>(paramId), target) && target >= 0)
        follower = static_cast<std::uint32_t>(target);
    return true;
}

void BaseController::RecordUndoableParamChange(std::int32_t origin, std::uint32_t paramId, const ParamValue& value,
                                               bool force)
{
    if (IsTerminating())
        return;
    const ParamDescriptor* d = FindDescriptor(mParamDescProxy, paramId);
    if (d == nullptr || d->mName.empty())
        return;

    // A host edit of a macro-mapped parameter moves a follower next: that edit is part of this one.
    std::uint32_t follower = kNoParamId;
    if (origin == static_cast<std::int32_t>(kChangeFromHost) && GetMacroFollower(paramId, follower)) {
        if (follower != kNoParamId)
            mMacroFollowUps.insert(follower);
    } else if (mMacroFollowUps.erase(paramId) != 0) {
        return;
    }

    const BaseParameter* param = FindBaseParameter(paramId);
    if (param == nullptr)
        return;
    ParamValue oldValue = param->GetValue();
    if (d->HasStorageFlag(kSavedInPreset)) {
        GetBaselineValue(paramId, oldValue);
        if (value.HoldsData())
            mUndoBaseline.mStringValues[d->mName].assign(reinterpret_cast<const char*>(value.GetDataBytes()),
                                                         static_cast<std::size_t>(value.GetByteCount()));
        else
            mUndoBaseline.mValues[d->mName] = value.GetFloat();
    }

    if (!force && !IsParamChangeUndoable(origin, paramId))
        return;
    // A click that changes nothing, or a drag back to its start, is no step.
    if (SameParamValue(oldValue, value))
        return;
    mUndoSystem->AddChange(std::make_unique<ParameterUndoableChange>(*this, paramId, oldValue, value));
    OnUndoableParamChangeRecorded(origin, paramId, value);
}

// ---- Preset loads as undo steps -----------------------------------------------------------------

void BaseController::BeginPresetUndoStep(std::int32_t part)
{
    if (mPresetUndoStepOpen || mUndoSystem->IsNavigating() || mEngineOff || IsStateRestoring()
        || !IsControllerInitialised() || !mPresetManager)
        return;
    // The load's parameter writes are one step, not one each.
    mUndoEnabledBeforeLoad = mUndoSystem->IsEnabled();
    mUndoSystem->SetEnabled(false);
    mPresetUndoPart = part;
    mPresetBeforeLoad = mPresetManager->GetUndoSnapshot();
    mPresetModifiedBeforeLoad = mPresetManager->IsModified();
    mPresetUndoStepOpen = true;
    try {
        mPlaylistKeyBeforeLoad = PlaylistKey(*mPresetManager);
    } catch (...) {
        // Nothing half-open: the load goes on without an undo step.
        CancelPresetUndoStep();
        throw;
    }
}

void BaseController::EndPresetUndoStep()
{
    if (mEngineOff || IsStateRestoring() || !IsControllerInitialised() || !mPresetManager) {
        // A state or a load before the controller runs starts a new history.
        mUndoSystem->Clear();
        return;
    }
    if (!mPresetUndoStepOpen || mUndoSystem->IsNavigating())
        return;
    mUndoBaseline = mPresetManager->GetUndoSnapshot();
    std::string keyAfterLoad;
    try {
        keyAfterLoad = PlaylistKey(*mPresetManager);
    } catch (...) {
        CancelPresetUndoStep();
        throw;
    }
    mUndoSystem->SetEnabled(mUndoEnabledBeforeLoad);
    mUndoSystem->AddChange(std::make_unique<PresetUndoableChange>(
        *mPresetManager, mPresetModifiedBeforeLoad, std::move(mPresetBeforeLoad), mUndoBaseline, mPresetUndoPart,
        std::move(mPlaylistKeyBeforeLoad), std::move(keyAfterLoad)));
    mPresetBeforeLoad = {};
    mPlaylistKeyBeforeLoad.clear();
    mPresetUndoPart = 0;
    mPresetUndoStepOpen = false;
}

void BaseController::CancelPresetUndoStep()
{
    if (!mPresetUndoStepOpen)
        return;
    mUndoSystem->SetEnabled(mUndoEnabledBeforeLoad);
    mPresetBeforeLoad = {};
    mPlaylistKeyBeforeLoad.clear();
    mPresetUndoPart = 0;
    mPresetUndoStepOpen = false;
}

} // namespace Kestova::WrapperLib
