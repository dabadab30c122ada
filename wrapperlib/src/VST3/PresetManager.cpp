#include "wrapperlib/src/VST3/PresetManager.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/PresetBrowserController.h"
#include "wrapperlib/src/VST3/ReservedParamTables.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <thread>

namespace Kestova::WrapperLib {

namespace {

using JuceKestovaLib::PresetData;
using JuceKestovaLib::PresetDataId;

// The identity as log lines show it.
std::string IdentityText(const PresetDataId& id)
{
    const std::string mode = id.mMode == 1 ? "Multi" : "Single";
    std::string text = mode + "p : " + id.mName + " sd : " + id.mSoundDesigner + " pk : " + id.mPackName + " i : "
                       + JuceKestovaLib::GetInstrumentName(static_cast<unsigned>(id.mInstrumentId)) + " "
                       + std::to_string(id.mVariationIndex) + " t : " + id.mType + " st : " + id.mSubtype
                       + " m : " + mode + " c : [";
    for (const auto& [category, values] : id.mCharacteristics)
    {
        std::string joined;
        for (const std::string& value : values)
            joined += (joined.empty() ? "" : ", ") + value;
        text += " [" + category + ", " + joined + "] ";
    }
    return text + "] (" + (id.mIsFactory ? "Factory" : "User") + ")";
}

constexpr char kDefaultSoundDesigner[] = "User";

// Drops every value whose name carries part `slot`'s prefix.
void RemovePartValues(PresetData& preset, std::int32_t slot)
{
    const std::string prefix = InstrumentParamDescProxy::MakeSlotParamName(slot, "");
    auto erase = [&](auto& map) {
        for (auto it = map.begin(); it != map.end();)
            it = it->first.compare(0, prefix.size(), prefix) == 0 ? map.erase(it) : std::next(it);
    };
    erase(preset.mValues);
    erase(preset.mStringValues);
}

} // namespace

PresetManager::PresetManager(BaseController& controller)
    : mController(controller), mWrapper(std::make_unique<PresetParamWrapper>(*this, controller))
{
    mState.mPreset.mId.mInstrumentId = BaseController::kProductInstrumentIndex;
}

void PresetManager::GetCurrentPresetData(PresetData& preset)
{
    mWrapper->SelectParamsForSave();
    mWrapper->CollectPresetData(preset, 0);
}

bool PresetManager::IsRestoringState() const
{
    return mController.IsStateRestoring();
}

PresetManager::~PresetManager() = default;

bool PresetManager::IsPresetLoading() const
{
    for (const auto& loading : mLoading)
    {
        if (loading.load(std::memory_order_acquire))
            return true;
    }
    return false;
}

bool PresetManager::IsSlotPresetLoading(std::int32_t slot) const
{
    return slot >= 0 && slot < 3 && mLoading[static_cast<std::size_t>(slot)].load(std::memory_order_acquire);
}

void PresetManager::SetPresetLoading(std::int32_t slot, bool loading)
{
    if (slot >= 0 && slot < 3)
        mLoading[static_cast<std::size_t>(slot)].store(loading, std::memory_order_release);
    // A load is one undo step: opened when it starts, recorded when it ended. Without a browser
    // the load goes on without a step.
    try {
        if (loading)
            BeginPresetUndoStep(slot);
        else
            EndPresetUndoStep();
    } catch (const std::exception& error) {
        LogError("preset", std::string("preset load not undoable: ") + error.what() + "\n");
    }
}

void PresetManager::CurrentPresetChanged(std::int32_t part, std::int32_t)
{
    mState.mIsModified = true;
    mCurrentPart = part;
}

void PresetManager::SetSessionValue(const std::string& section, const std::string& key, const std::string& value)
{
    mSession[{section, key}] = value;
}

std::string PresetManager::GetSessionValue(const std::string& section, const std::string& key) const
{
    const auto found = mSession.find({section, key});
    return found != mSession.end() ? found->second : std::string();
}

void PresetManager::CountUsage(const std::string& category, const std::string& action)
{
    ++mUsage[{category, action}];
}

bool PresetManager::GetPreferenceValue(const std::string& name, float& value) const
{
    const auto& values = mController.GetSlot(0).mPreferences.GetGuiPrefs();
    const auto found = values.find(name);
    if (found == values.end())
        return false;
    value = found->second;
    return true;
}

void PresetManager::SetPreferenceValue(const std::string& name, float value, bool)
{
    Preferences& preferences = mController.GetSlot(0).mPreferences;
    preferences.SetGuiPref(name, value);
    // Before initialize the file is not known yet; the value is written with the next save.
    if (!preferences.GetFilePath().empty())
        preferences.Save();
}

std::int32_t PresetManager::GetUsageCount(const std::string& category, const std::string& action) const
{
    const auto found = mUsage.find({category, action});
    return found != mUsage.end() ? found->second : 0;
}

void PresetManager::SetBrowserController(std::unique_ptr<PresetBrowserController> browser)
{
    mBrowser = std::move(browser);
    if (mBrowser)
        mBrowser->SetPresetLoader(&mLoader);
}

void PresetManager::RecordPresetOpened(const std::string& path)
{
    if (mBrowser)
        mBrowser->SetPresetOpened(path);
}

int PresetManager::LoadPresetFromFile(const std::string& path)
{
    if (mBrowser) {
        if (!mBrowser->LoadPresetFile(0, path, true))
            return JuceKestovaLib::PresetLoader::kNotFound;
        return mBrowser->GetLastLoadResult();
    }
    const std::string full =
        std::filesystem::path(path).is_absolute() ? path : (std::filesystem::path(mRootFolder) / path).string();
    const int result = mLoader.InitPresetToLoad(0, full, static_cast<std::uint32_t>(BaseController::kProductInstrumentIndex),
                                                true, false);
    if (result == JuceKestovaLib::PresetLoader::kPrepared)
        mLoader.LoadInitializedPreset();
    return result;
}

std::string PresetManager::GetPresetFilePath(const PresetDataId& identity) const
{
    return (std::filesystem::path(mRootFolder) / JuceKestovaLib::GetInstrumentFullName(static_cast<unsigned>(identity.mInstrumentId)) /
            (identity.mIsFactory ? "Factory" : "User") / identity.mPackName / identity.mName)
        .string();
}

bool PresetManager::SaveCurrentPresetAs(const PresetDataId& identity, std::int32_t slot, bool select)
{
    if (slot < 0 || slot >= kSlotCount)
        return false;
    PresetData saved;
    mWrapper->SelectParamsForSave();
    mWrapper->CollectPresetData(saved, slot);
    saved.mId = identity;
    saved.mParts = identity.mMode != 0 ? mState.mPreset.mParts : std::vector<PresetDataId>();
    saved.mPartChildren = identity.mMode != 0 ? mState.mPreset.mPartChildren : std::vector<std::vector<PresetDataId>>();
    saved.mId.mIsFactory = mSoundDesignMode;
    if (saved.mId.mInstrumentId == 0)
        saved.mId.mInstrumentId = BaseController::kProductInstrumentIndex;
    // The browser lists a preset under its type and its sound designer: a save that names
    // neither keeps those of the sound it was made from.
    const PresetDataId& source = mState.mPreset.mId;
    if (saved.mId.mType.empty()) {
        saved.mId.mType = source.mType.empty() ? saved.mId.mFallbackType : source.mType;
        if (saved.mId.mSubtype.empty())
            saved.mId.mSubtype = source.mType.empty() ? std::string() : source.mSubtype;
    }
    if (saved.mId.mSoundDesigner.empty())
        saved.mId.mSoundDesigner = source.mSoundDesigner.empty() ? std::string(kDefaultSoundDesigner) : source.mSoundDesigner;
    saved.UpdateVariationFromParameters();
    mWrapper->StampVersions(saved);
    saved.mId.mTimeLastSave = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());

    const std::string library = (std::filesystem::path(mRootFolder) /
                                 JuceKestovaLib::GetInstrumentFullName(static_cast<unsigned>(saved.mId.mInstrumentId)))
                                    .string();
    if (!saved.SaveToFile(library)) {
        LogError("preset", "could not save to file " + IdentityText(saved.mId) + "\n");
        return false;
    }
    const std::string path = GetPresetFilePath(saved.mId);
    if (mBrowser) {
        // The variation's row may not be written yet when the first database pass still runs.
        mBrowser->GetVariationKey(saved.mId.mVariationIndex, saved.mId.mInstrumentId, true);
        mBrowser->AddOrUpdatePreset(saved.mId, path, 0, true);
        mBrowser->UpdateSmartFilledControllers(false);
        mBrowser->RefreshResults(true, select);
    }
    if (select) {
        const PresetDataId& edited = mState.mPreset.mId;
        const bool other = edited.mName != saved.mId.mName || edited.mPackName != saved.mId.mPackName ||
                           edited.mInstrumentId != saved.mId.mInstrumentId;
        if (other)
            BeginPresetUndoStep(0);
        LoadPresetIntoSlot(saved, slot);
        mCurrentId = saved.mId;
        if (mBrowser) {
            JuceKestovaLib::PresetBrowserModel& model = mBrowser->GetModel();
            model.SetCurrentPreset(saved.mId, JuceKestovaLib::NormalizePresetPath(path), -1);
            model.mSelectedRow = mBrowser->FindCurrentPresetRow(model, -1);
        }
        if (other)
            EndPresetUndoStep();
    }
    return true;
}

void PresetManager::SetHardwareFilterDisplay(std::int32_t item)
{
    // The display parameter is an item list: item 0 is the value 0.
    const std::uint32_t id = mController.GetReservedInternalParamId(0, kReservedInternalHardwareFilterDisplay);
    if (id == kNoParamId)
        return;
    BaseParameter* param = mController.FindBaseParameter(id);
    if (param == nullptr)
        return;
    const std::size_t count = param->GetItemCount();
    const float value = count > 1 ? static_cast<float>(item) / static_cast<float>(count - 1) : 0.0f;
    mController.SetParamValue(kOriginAction, id, ParamValue(value));
}

bool PresetManager::Load(const JuceKestovaLib::PresetData& preset, std::int32_t slot)
{
    if (slot < 0 || slot >= kSlotCount)
    {
        LogError("preset", "preset load into a slot out of range\n");
        return false;
    }
    if (preset.mId.mName.empty() || preset.mId.mPackName.empty())
    {
        LogError("preset", "can not load a preset that has no bank nor preset name : " + IdentityText(preset.mId) + "\n");
        return false;
    }
    const bool restoring = IsRestoringState();
    if (restoring)
        mWrapper->SelectStateParams();
    else
        mWrapper->SelectParamsForLoad();

    ControllerProcessing* processing = mController.GetProcessing();
    SetPresetLoading(slot, true);

    // Hold the slot: the audio thread releases it after 50 ms of processed audio, so a running
    // host has let the slot's voices fade before its values change under them. A state restore
    // claims nothing: the audio side answers silence for its whole length.
    if (processing != nullptr && processing->WasProcessCalled() && !restoring)
    {
        processing->SetHoldState(slot, ControllerProcessing::kHoldWaiting);
        for (int step = 0; step < kHoldWaitSteps; ++step)
        {
            if (processing->GetHoldState(slot) == ControllerProcessing::kHoldReleased)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    if (processing != nullptr)
        processing->SetSlotDisabled(true, slot);

    // A single preset of the multi-instrument host addresses its values without part prefixes.
    const bool hostSingle = JuceKestovaLib::IsHostInstrument(preset.mId.mInstrumentId) && preset.mId.mMode == 0;
    const std::int32_t applySlot = hostSingle ? 0 : slot;
    // The record is converted and stamped on its way in; the caller's copy stays as it was.
    PresetData working = preset;
    bool applied = false;
    try
    {
        std::vector<std::uint32_t> ids;
        mWrapper->GetParamIds(ids, applySlot);
        applied = mWrapper->ApplyValues(ids, working, slot);
    }
    catch (const std::exception& error)
    {
        LogError("preset", std::string("preset load failed: ") + error.what() + "\n");
    }

    if (processing != nullptr)
    {
        processing->BindSlotParameters(slot);
        processing->SetSlotDisabled(false, slot);
        processing->SetHoldState(slot, ControllerProcessing::kHoldIdle);
    }
    if (applied) {
        LoadPresetIntoSlot(working, slot);
        if (slot == 0)
            mCurrentId = working.mId;
    }
    mCurrentPart = slot;
    // The refresh notifies the slot's parameters and then ends the load.
    mController.PostSlotRefresh(BaseController::kRefreshReasonPresetLoaded, slot);
    return applied;
}

void PresetManager::LoadPresetIntoSlot(const JuceKestovaLib::PresetData& preset, std::int32_t slot)
{
    PresetData& edited = mState.mPreset;
    if (slot == 0 || preset.mId.mMode == 0)
    {
        edited = preset;
        edited.mPartChildren.resize(edited.mParts.size());
        mState.mIsModified = false;
    }
    else
    {
        const auto part = static_cast<std::size_t>(slot - 1);
        if (edited.mParts.empty())
        {
            // The edited single becomes part `slot` of a host preset.
            PresetDataId single = edited.mId;
            PresetData converted;
            converted.mId = single;
            converted.mParts.resize(2);
            converted.mPartChildren.resize(2);
            converted.mParts[part] = single;
            converted.mId.mInstrumentId = JuceKestovaLib::kInstrumentHostV5;
            converted.mId.mMode = preset.mId.mMode;
            const std::string prefix = InstrumentParamDescProxy::MakeSlotParamName(slot, "");
            for (const auto& [name, value] : edited.mValues)
                converted.mValues[prefix + name] = value;
            for (const auto& [name, bytes] : edited.mStringValues)
                converted.mStringValues[prefix + name] = bytes;
            edited = std::move(converted);
        }
        if (edited.mParts.size() <= part)
            edited.mParts.resize(part + 1);
        edited.mPartChildren.resize(edited.mParts.size());
        RemovePartValues(edited, slot);
        edited.mParts[part] = part < preset.mParts.size() ? preset.mParts[part] : PresetDataId();
        edited.mPartChildren[part] =
            part < preset.mPartChildren.size() ? preset.mPartChildren[part] : std::vector<PresetDataId>();
        const PresetDataId& incoming = edited.mParts[part];
        if (slot == 1)
        {
            edited.mId.mInstrumentPart1 = incoming.mInstrumentId;
            edited.mId.mInstrumentPart1VariationIdx = incoming.mVariationIndex;
        }
        else
        {
            edited.mId.mInstrumentPart2 = incoming.mInstrumentId;
            edited.mId.mInstrumentPart2VariationIdx = incoming.mVariationIndex;
        }
        for (const auto& [name, value] : preset.mValues)
            edited.mValues[name] = value;
        for (const auto& [name, bytes] : preset.mStringValues)
            edited.mStringValues[name] = bytes;
    }
    edited.mId.mInstrumentVersion = mWrapper->GetInstrumentVersion(edited.mId.mInstrumentId);
    for (PresetDataId& part : edited.mParts)
        part.mInstrumentVersion = mWrapper->GetInstrumentVersion(part.mInstrumentId);
}

// ---- Undo of preset loads ------------------------------------------------------------------------

IPresetManager::IUndoSystem* PresetManager::GetUndoSystem() const
{
    return &mController.GetUndoSystem();
}

void PresetManager::BeginPresetUndoStep(std::int32_t part)
{
    mController.BeginPresetUndoStep(part);
}

void PresetManager::EndPresetUndoStep()
{
    mController.EndPresetUndoStep();
}

void PresetManager::CancelPresetUndoStep()
{
    mController.CancelPresetUndoStep();
}

JuceKestovaLib::PresetData PresetManager::GetUndoSnapshot() const
{
    // Slot 0 by plain name, the parts' slots under "_Slot<n>_" (the names Load reads back).
    JuceKestovaLib::PresetData data = mState.mPreset;
    // Load refuses a nameless record, so a start without any preset still undoes back to itself.
    if (data.mId.mName.empty() || data.mId.mPackName.empty())
        data.mId.mName = data.mId.mPackName = "STATE";
    data.mValues.clear();
    data.mStringValues.clear();
    InstrumentParamDescProxy& registry = mController.GetParamDescProxy();
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot) {
        if (!SlotHasDescriptorSet(registry, slot))
            continue;
        const std::string prefix = slot == 0 ? std::string() : "_Slot" + std::to_string(slot) + "_";
        auto capture = [&](std::uint32_t index) {
            const std::uint32_t id = MakeParamId(slot, index);
            const ParamDescriptor& descriptor = registry.GetDescriptor(id);
            if (!descriptor.HasStorageFlag(kSavedInPreset) || descriptor.mStream || descriptor.mName.empty())
                return;
            BaseParameter* param = mController.FindBaseParameter(id);
            if (param == nullptr)
                return;
            const ParamValue& value = param->GetValue();
            if (value.HoldsData())
                data.mStringValues[prefix + descriptor.mName].assign(
                    reinterpret_cast<const char*>(value.GetDataBytes()), static_cast<std::size_t>(value.GetByteCount()));
            else
                data.mValues[prefix + descriptor.mName] = value.GetFloat();
        };
        const auto vstCount = static_cast<std::uint32_t>(registry.GetVstParamCount(slot));
        for (std::uint32_t index = 0; index < vstCount; ++index)
            capture(index);
        const auto internalCount = static_cast<std::uint32_t>(registry.GetInternalParamCount(slot));
        for (std::uint32_t index = 0; index < internalCount; ++index)
            capture(index | kInternalParamBit);
    }
    return data;
}

} // namespace Kestova::WrapperLib
