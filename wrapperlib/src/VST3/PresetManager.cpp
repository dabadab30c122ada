#include "wrapperlib/src/VST3/PresetManager.h"

#include "basictools/log/Log.h"
#include "basictools/log/LogForms.h"
#include "basictools/log/Timing.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/ParamChangeOrigins.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "wrapperlib/src/VST3/ReservedParamTables.h"
#include "wrapperlib/src/VST3/SoundDesignMode.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <exception>
#include <filesystem>
#include <thread>

namespace Kestova::WrapperLib {

namespace {

using JuceKestovaLib::PresetData;
using JuceKestovaLib::PresetDataId;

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
    mWrapper->SetMacroUserChangeQuery([&controller] { return controller.IsMacroUserChanged(); });
    mSoundDesignMarker = GetSoundDesignMarkerPath();
    const std::uint32_t flags = WrapperLib::IsSoundDesignMode(mSoundDesignMarker);
    mSoundDesignFilePresent = IsSoundDesignMarkerPresent(flags);
    mSoundDesignMode = IsSoundDesignMarkerOn(flags);
}

void PresetManager::SetSoundDesignMode(bool on)
{
    mSoundDesignMode = on;
    if (mBrowser)
        mBrowser->SetSoundDesignMode(on);
    if (!WriteSoundDesignMode(mSoundDesignMarker, on))
        LogWarning("preset", "the sound design switch could not be written to " + mSoundDesignMarker + "\n");
}

void PresetManager::GetCurrentPresetData(PresetData& preset)
{
    mWrapper->SelectParamsForSave();
    mWrapper->CollectPresetData(preset, 0);
}

bool PresetManager::ResetMacroNames(std::int32_t mode)
{
    return mController.ResetMacroNames(mode);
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
    // The engine hears of the load through its "PresetLoading" parameter, which the slot's
    // binding sets (ParameterBinding); the log tells when.
    if (slot == 0 && !IsRestoringState() && mController.GetMandatoryParamId(0, kMandatoryPresetLoading) != kNoParamId)
        LogNotice("audio_engine", std::string("[Controller] set param PresetLoading to ") + (loading ? "1" : "0") + "\n");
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
    if (!loading)
        NotifyPresetRefresh();
}

void PresetManager::CurrentPresetChanged(std::int32_t part, std::int32_t)
{
    const bool wasModified = mState.mIsModified;
    mState.mIsModified = true;
    mCurrentPart = part;
    // The first edit after a load puts the modified mark on: the views show it. Later edits
    // change nothing they show, so a knob's movement does not flood them.
    if (!wasModified && HasListeners()) {
        if (part == 0) {
            mCurrentId = mState.mPreset.mId;
            mCurrentVariation = -1;
        }
        PostMessageToListeners(kMessageCurrentPresetIdChanged);
    }
}

void PresetManager::OnCurrentPresetRenamed(const PresetDataId& identity)
{
    mState.mPreset.mId = identity;
    mCurrentId = identity;
    mCurrentVariation = -1;
    PostMessageToListeners(kMessageCurrentPresetChanged);
}

void PresetManager::OnPartPrepared(std::int32_t part)
{
    mState.mIsModified = true;
    if (!HasListeners())
        return;
    mCurrentId = mState.mPreset.mId;
    mCurrentPart = part;
    mCurrentVariation = -1;
    PostMessageToListeners(kMessageCurrentPresetIdChanged);
}

void PresetManager::MarkRestoredModified()
{
    mState.mIsModified = true;
    if (!HasListeners())
        return;
    mCurrentId = mState.mPreset.mId;
    mCurrentPart = 0;
    mCurrentVariation = -1;
    PostMessageToListeners(kMessageCurrentPresetIdChanged);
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
    IncrementUsageCounter(category, action);
}

void PresetManager::IncrementUsageCounter(const std::string& section, const std::string& property)
{
    std::string& value = mUsage[section][property];
    std::int64_t count = 0;
    // A value set by SetUsageValue that is not a number counts from 0.
    std::from_chars(value.data(), value.data() + value.size(), count);
    value = std::to_string(count + 1);
    KLOG_PROPERTY("stats", section, property, value);
}

void PresetManager::SetUsageValue(const std::string& section, const std::string& property, const std::string& value)
{
    mUsage[section][property] = value;
    KLOG_PROPERTY("stats", section, property, value);
}

std::string PresetManager::GetUsageValue(const std::string& section, const std::string& property) const
{
    const auto found = mUsage.find(section);
    if (found == mUsage.end())
        return {};
    const auto value = found->second.find(property);
    return value != found->second.end() ? value->second : std::string();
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

bool PresetManager::GetStringPreference(const std::string& name, std::string& value) const
{
    const auto& texts = mController.GetSlot(0).mPreferences.GetGuiStringPrefs();
    const auto found = texts.find(name);
    if (found == texts.end())
        return false;
    value = found->second;
    return true;
}

void PresetManager::SetStringPreference(const std::string& name, const std::string& value, bool save)
{
    Preferences& preferences = mController.GetSlot(0).mPreferences;
    preferences.SetGuiStringPref(name, value);
    if (save && !preferences.GetFilePath().empty())
        preferences.Save();
}

std::int32_t PresetManager::GetUsageCount(const std::string& category, const std::string& action) const
{
    const std::string value = GetUsageValue(category, action);
    std::int32_t count = 0;
    std::from_chars(value.data(), value.data() + value.size(), count);
    return count;
}

// ---- Controller settings the editor reads through the manager ----------------------------------

namespace {

// A parameter's value as a float; a data value counts when it holds 4 bytes, else `otherwise`.
float FloatOrData(const BaseParameter& param, float otherwise)
{
    const ParamValue& value = param.GetValue();
    if (!value.HoldsData())
        return value.GetFloat();
    if (value.GetByteCount() != 4)
        return otherwise;
    float read = 0.0f;
    std::memcpy(&read, value.GetDataBytes(), 4);
    return read;
}

} // namespace

void PresetManager::SetMapControllerTab(float value)
{
    const std::uint32_t id = mController.GetMandatoryParamId(0, kMandatoryMapControllerTab);
    if (id != kNoParamId && mController.FindBaseParameter(id) != nullptr)
        mController.SetParamValue(static_cast<std::int32_t>(kChangeFromController), id, ParamValue(value));
}

float PresetManager::GetMapControllerTab() const
{
    const std::uint32_t id = mController.GetMandatoryParamId(0, kMandatoryMapControllerTab);
    const BaseParameter* param = id != kNoParamId ? mController.FindBaseParameter(id) : nullptr;
    return param != nullptr ? FloatOrData(*param, -1.0f) : 0.0f;
}

bool PresetManager::IsMidiAssignModeOn() const
{
    const std::uint32_t id = mController.GetReservedInternalParamId(0, kReservedInternalMidiAssign);
    const BaseParameter* param = id != kNoParamId ? mController.FindBaseParameter(id) : nullptr;
    return param != nullptr && FloatOrData(*param, 0.0f) > 0.0f;
}

bool PresetManager::IsMinimalisticView() const
{
    const std::uint32_t id = mController.GetReservedInternalParamId(0, kReservedInternalMinimalisticView);
    const BaseParameter* param = id != kNoParamId ? mController.FindBaseParameter(id) : nullptr;
    return param != nullptr && FloatOrData(*param, 0.0f) > 0.0f;
}

std::int32_t PresetManager::GetMinimalisticViewLevel() const
{
    const std::uint32_t id = mController.GetReservedInternalParamId(0, kReservedInternalMinimalisticView);
    const BaseParameter* param = id != kNoParamId ? mController.FindBaseParameter(id) : nullptr;
    if (param == nullptr)
        return 0;
    return std::clamp(static_cast<std::int32_t>(FloatOrData(*param, 0.0f) * 4.0f), 0, 3);
}

std::string PresetManager::FindParamNameByDisplayName(const std::string& displayName) const
{
    InstrumentParamDescProxy& registry = mController.GetParamDescProxy();
    const auto count = static_cast<std::uint32_t>(registry.GetVstParamCount(0));
    for (std::uint32_t index = 0; index < count; ++index) {
        const ParamDescriptor& descriptor = registry.GetDescriptor(MakeParamId(0, index));
        if (descriptor.mDisplayName == displayName)
            return descriptor.mName;
    }
    return {};
}

void PresetManager::SetEditedSlot(std::int32_t slot)
{
    mEditedSlot = slot;
    if (slot != 0)
        mController.BuildSlotGUI(slot);
    ParamMappingMgr* macros = mController.GetMacroManager();
    if (macros == nullptr || slot < 0)
        return;
    macros->SetCurrentSlot(static_cast<std::uint32_t>(slot));
    // Editing the whole preset ends an assignment begun on a part's macros.
    constexpr std::int32_t kMandatoryMapAssignModeOn = 13;
    const std::uint32_t assign = mController.GetMandatoryParamId(0, kMandatoryMapAssignModeOn);
    if (slot == 0 && macros->GetSelectedSlot() != 0 && assign != kNoParamId)
        mController.SetParamValue(static_cast<std::int32_t>(kChangeFromController), assign, ParamValue(0.0f));
}

void PresetManager::SetEditedPart(std::int32_t part)
{
    mEditedPart = part == 1 || part == 2 ? part : 0;
    if (mEditedPart != 0)
        mController.BuildSlotGUI(mEditedPart);
}

void PresetManager::RemoveEditedSlot(std::int32_t slot)
{
    const PresetDataId& edited = mState.mPreset.mId;
    if (!edited.mName.empty() && !edited.mPackName.empty() && slot > 0)
        mState.mPreset.RemoveSlot(static_cast<unsigned>(slot));
}

PresetData PresetManager::GetPresetDataForState()
{
    PresetData preset;
    GetCurrentPresetData(preset);
    return preset;
}

void PresetManager::SetBrowserController(std::unique_ptr<PluginBrowserController> browser)
{
    if (!mMakingBrowser)
        mBrowserMaker = nullptr;
    // The browser imports concerts; an importer set from outside stays until it is cleared.
    const bool importerWasBrowser = mProjectImporter == nullptr ||
                                    (mBrowser && mProjectImporter == static_cast<IProjectImporter*>(mBrowser.get()));
    if (importerWasBrowser)
        mProjectImporter = nullptr;
    mBrowser = std::move(browser);
    if (mBrowser && importerWasBrowser)
        mProjectImporter = mBrowser.get();
    if (mBrowser) {
        mBrowser->SetPresetLoader(&mLoader);
        // The browser's edits, bank lists and menus follow the sound-design switch.
        mBrowser->SetSoundDesignMode(mSoundDesignMode);
    }
}

void PresetManager::SetBrowserMaker(std::function<void()> maker)
{
    mBrowserMaker = std::move(maker);
}

PluginBrowserController* PresetManager::Browser() const
{
    if (mBrowser == nullptr && mBrowserMaker && !mMakingBrowser) {
        const std::function<void()> maker = std::move(mBrowserMaker);
        mBrowserMaker = nullptr;
        mMakingBrowser = true;
        try {
            maker();
        } catch (...) {
            mMakingBrowser = false;
            throw;
        }
        mMakingBrowser = false;
    }
    return mBrowser.get();
}

void PresetManager::RecordPresetOpened(const std::string& path)
{
    if (Browser())
        Browser()->SetPresetOpened(path);
}

int PresetManager::LoadPresetFromFile(const std::string& path)
{
    if (Browser()) {
        if (!Browser()->LoadPresetFile(0, path, true))
            return JuceKestovaLib::PresetLoader::kNotFound;
        return Browser()->GetLastLoadResult();
    }
    const std::string full =
        std::filesystem::path(path).is_absolute() ? path : (std::filesystem::path(mRootFolder) / path).string();
    const int result = mLoader.InitPresetToLoad(0, full, static_cast<std::uint32_t>(BaseController::kProductInstrumentIndex),
                                                true, false);
    if (result == JuceKestovaLib::PresetLoader::kPrepared)
        mLoader.LoadInitializedPreset();
    return result;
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

void PresetManager::SetHardwareFilterMode(float mode)
{
    const std::uint32_t id = mController.GetReservedInternalParamId(0, kReservedInternalHardwareFilterMode);
    if (id != kNoParamId && mController.FindBaseParameter(id) != nullptr)
        mController.SetParamValue(static_cast<std::int32_t>(kChangeFromController), id, ParamValue(mode));
}

void PresetManager::SendHardwareDisplayText(const std::string& text)
{
    mController.SetHardwareDisplayText(text);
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
        LogError("preset", "can not load a preset that has no bank nor preset name : " + preset.mId.ToString() + "\n");
        return false;
    }
    std::string timerText = "IPresetManager: Load Preset " + preset.mId.ToString();
    for (const PresetDataId& part : preset.mParts)
        timerText += "\n Single - " + part.ToString();
    const CTiming timing(std::move(timerText), 2, CTiming::Milliseconds);
    const bool restoring = IsRestoringState();
    if (restoring)
        mWrapper->SelectStateParams();
    else
        mWrapper->SelectParamsForLoad();

    ControllerProcessing* processing = mController.GetProcessing();
    // A single preset of the multi-instrument host addresses its values without part prefixes.
    const bool hostSingle = JuceKestovaLib::IsHostInstrument(preset.mId.mInstrumentId) && preset.mId.mMode == 0;
    const std::int32_t applySlot = hostSingle ? 0 : slot;
    // The host's parameters are slot 0's: the edits still queued for the host are older than
    // this sound, which replaces their values.
    if (applySlot == 0)
        mController.DiscardQueuedEdits();
    SetPresetLoading(slot, true);

    // Hold the slot: the audio thread releases it after 50 ms of processed audio, so a running
    // host has let the slot's voices fade before its values change under them. A state restore
    // claims nothing: the audio side answers silence for its whole length.
    if (processing != nullptr && processing->HoldsSlotsForLoads() && !restoring)
    {
        processing->SetHoldState(slot, ControllerProcessing::kHoldWaiting);
        // The bound counts only the time in which no audio was processed: an audio thread that
        // runs late (a busy machine) still plays the fade before the slot is disabled, and one
        // that stopped leaves no voice sounding to cut. The held frames only grow until the
        // release, so the wait ends either way.
        std::uint32_t heard = processing->GetHeldFrames(slot);
        for (int idle = 0; idle < kHoldWaitSteps; ++idle)
        {
            if (processing->GetHoldState(slot) != ControllerProcessing::kHoldWaiting)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const std::uint32_t now = processing->GetHeldFrames(slot);
            if (now != heard)
            {
                heard = now;
                idle = -1;
            }
        }
        if (processing->GetHoldState(slot) == ControllerProcessing::kHoldWaiting)
            LogError("preset", "slot " + std::to_string(slot) + " loads without its fade: no audio was processed for "
                                   + std::to_string(kHoldWaitSteps) + " ms of its hold\n");
    }
    if (processing != nullptr)
        processing->SetSlotDisabled(true, slot);
    // A whole sound brings its parts: each part slot takes the instrument the record names
    // (none: the part's engine goes) before the values, the parts' among them, are applied.
    if (slot == 0)
        PreloadParts(preset);

    // The record is converted and stamped on its way in; the caller's copy stays as it was.
    PresetData working = preset;
    bool applied = false;
    mApplying = true;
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
    mApplying = false;
    // A stored switch of an older sound does not say otherwise than the parts now loaded.
    if (slot == 0)
        for (std::int32_t part = 1; part < kSlotCount; ++part)
            mController.SetSlotActive(part, mController.GetSlot(part).mInstrumentIndex);

    if (processing != nullptr)
    {
        processing->BindSlotParameters(slot);
        processing->SetSlotDisabled(false, slot);
        processing->SetHoldState(slot, ControllerProcessing::kHoldIdle);
    }
    // The current identity is in place before LoadPresetIntoSlot tells the listeners.
    mCurrentPart = slot;
    if (applied) {
        if (slot == 0) {
            mCurrentId = working.mId;
            mCurrentVariation = -1;
        }
        LoadPresetIntoSlot(working, slot);
    }
    // The refresh notifies the slot's parameters and then ends the load. A host's state holds
    // parameters a preset does not (the editor's own, the velocity curve): their views are told
    // too.
    mController.PostSlotRefresh(restoring ? BaseController::kRefreshReasonState : BaseController::kRefreshReasonPresetLoaded,
                                slot);
    // A connected keyboard shows what was loaded (or, while it browses, where it is).
    if (applied && !restoring && Browser())
        SendHardwareDisplayText(Browser()->IsHardwareBrowsing() ? Browser()->GetHardwareBrowsingInfo().GetHardwareDisplayText()
                                                               : Browser()->GetHardwareDisplayTitle({}) + ":\n*" + mState.mPreset.mId.mName);
    return applied;
}

void PresetManager::PreloadParts(const JuceKestovaLib::PresetData& preset)
{
    for (std::int32_t part = 1; part < kSlotCount; ++part)
    {
        const auto index = static_cast<std::size_t>(part - 1);
        const std::int32_t kind = index < preset.mParts.size() ? std::max(preset.mParts[index].mInstrumentId, 0) : 0;
        mController.PreloadEngine(part, kind);
    }
}

void PresetManager::OnSlotInstrumentChanging(std::int32_t slot)
{
    if (slot != 1 && slot != 2)
        return;
    PresetData& edited = mState.mPreset;
    // A single of the multi-instrument host is its one part, addressed without part prefixes: no
    // multi preset. The plug-in's own sound is one while it lists parts.
    const bool multi = JuceKestovaLib::IsHostInstrument(edited.mId.mInstrumentId) ? edited.mId.mMode == 1
                                                                                : !edited.mParts.empty();
    const auto part = static_cast<std::size_t>(slot - 1);
    if (!multi || part >= edited.mParts.size())
        return;
    // The part's entry describes the instrument leaving: the sound stops listing it, so that a
    // save or a later read never pairs it with the instrument that comes. The load that follows
    // (if any) merges the new part in.
    LogNotice("preset", "part " + std::to_string(slot) + " leaves " + mController.GetSlot(slot).mInstrumentName
                            + ": the current preset no longer lists " + edited.mParts[part].ToString() + "\n");
    RemovePartValues(edited, slot);
    edited.mParts[part] = PresetDataId();
    if (part < edited.mPartChildren.size())
        edited.mPartChildren[part].clear();
    if (slot == 1)
    {
        edited.mId.mInstrumentPart1 = 0;
        edited.mId.mInstrumentPart1VariationIdx = -1;
    }
    else
    {
        edited.mId.mInstrumentPart2 = 0;
        edited.mId.mInstrumentPart2VariationIdx = -1;
    }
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
        // The edited single becomes part `slot` of a host preset.
        if (edited.mParts.empty())
            edited.ConvertPresetToOrvaneSlot(static_cast<unsigned>(slot), preset.mId.mMode);
        if (edited.mParts.size() <= part)
            edited.mParts.resize(part + 1);
        edited.mPartChildren.resize(edited.mParts.size());
        if (!edited.RemoveSlot(static_cast<unsigned>(slot)))
            RemovePartValues(edited, slot); // an edited preset that is not the host's: its part's values still go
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
    UpdatePresetModeParam(slot);
    // A whole host preset that is a single addresses its one part through slot 1.
    if (slot == 0 && JuceKestovaLib::IsHostInstrument(edited.mId.mInstrumentId) && edited.mId.mMode == 0)
        UpdatePresetModeParam(1);
    PostMessageToListeners(kMessageCurrentPresetChanged);
}

// ---- The current identity: parts and children ---------------------------------------------------

void PresetManager::SetCurrentPresetId(const PresetDataId& identity, std::int32_t instrument)
{
    PresetDataId& edited = mState.mPreset.mId;
    edited = identity;
    if (!JuceKestovaLib::IsHostInstrument(instrument))
        return;
    if (!JuceKestovaLib::IsHostInstrument(edited.mInstrumentId))
        edited.mMode = 0;
    edited.mInstrumentId = instrument;
    if (edited.mMode == 0) {
        std::vector<PresetDataId>& parts = mState.mPreset.mParts;
        parts.assign(2, PresetDataId());
        parts[0] = identity;
    }
}

void PresetManager::SetCurrentPart(std::int32_t part, std::int32_t child)
{
    mState.mIsModified = true;
    if (!HasListeners())
        return;
    const PresetData& edited = mState.mPreset;
    const auto index = static_cast<std::size_t>(std::max(child, 0));
    if (part == 0) {
        if (edited.mId.mMode == 1 && child >= 0 && index < edited.mParts.size()) {
            mCurrentId = edited.mParts[index];
            mCurrentVariation = child;
        } else {
            mCurrentId = edited.mId;
            mCurrentVariation = -1;
        }
        mCurrentPart = 0;
    } else if (part >= 1 && static_cast<std::size_t>(part) <= edited.mParts.size()) {
        const auto p = static_cast<std::size_t>(part - 1);
        const bool hasChild = p < edited.mPartChildren.size() && child >= 0 && index < edited.mPartChildren[p].size();
        if (edited.mParts[p].mMode == 1 && hasChild) {
            mCurrentId = edited.mPartChildren[p][index];
            mCurrentVariation = child;
        } else {
            mCurrentId = edited.mParts[p];
            mCurrentVariation = -1;
        }
        mCurrentPart = part;
    } else {
        return; // no such part: nothing for the views
    }
    PostMessageToListeners(kMessageCurrentPresetIdChanged);
}

void PresetManager::SetChildName(const std::string& name, std::int32_t part, std::int32_t child)
{
    PresetData& edited = mState.mPreset;
    if (child < 0)
        return;
    const auto index = static_cast<std::size_t>(child);
    PresetDataId* renamed = nullptr;
    if (part == 0 && index < edited.mParts.size())
        renamed = &edited.mParts[index];
    else if (part >= 1 && static_cast<std::size_t>(part) <= edited.mPartChildren.size() &&
             index < edited.mPartChildren[static_cast<std::size_t>(part - 1)].size())
        renamed = &edited.mPartChildren[static_cast<std::size_t>(part - 1)][index];
    if (renamed == nullptr)
        return;
    renamed->mName = name;
    mState.mIsModified = true;
    if (!HasListeners())
        return;
    mCurrentId = *renamed;
    mCurrentPart = part;
    mCurrentVariation = child;
    PostMessageToListeners(kMessageCurrentPresetIdChanged);
}

std::vector<PresetDataId>& PresetManager::GetEditedChildren()
{
    PresetData& edited = mState.mPreset;
    const auto slot = static_cast<std::size_t>(std::max(mEditedSlot, 0));
    if (JuceKestovaLib::IsHostInstrument(edited.mId.mInstrumentId) && slot >= 1 && slot <= edited.mParts.size()) {
        edited.mPartChildren.resize(edited.mParts.size());
        return edited.mPartChildren[slot - 1];
    }
    return edited.mParts;
}

PluginBrowserController& PresetManager::GetPresetBrowserController() const
{
    if (!Browser())
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    return *Browser();
}

void PresetManager::UpdatePresetModeParam(std::int32_t slot)
{
    if (slot < 0 || slot >= kSlotCount)
        return;
    const PresetData& edited = mState.mPreset;
    std::int32_t mode = 0;
    if (slot == 0)
        mode = edited.mId.mMode;
    else if (static_cast<std::size_t>(slot) <= edited.mParts.size())
        mode = edited.mParts[static_cast<std::size_t>(slot - 1)].mMode;
    const std::uint32_t id = mController.GetMandatoryParamId(slot, kMandatoryPresetMode);
    if (id == kNoParamId || mController.FindBaseParameter(id) == nullptr)
        return;
    mController.SetParamValue(static_cast<std::int32_t>(kChangeFromController), id, ParamValue(mode == 1 ? 1.0f : 0.0f));
}

bool PresetManager::IsMultiContentUsed()
{
    const PresetData& edited = mState.mPreset;
    if (edited.mParts.size() == 2 && edited.mParts[1].mInstrumentId != 0)
        return true;
    static constexpr std::array<const char*, 6> kMasterSection{
        "FX1_SELECTOR", "FX2_SELECTOR", "Master_ParamEq_LFShelvGain", "Master_ParamEq_PeakGain1",
        "Master_ParamEq_HFShelvGain", "MASTER"};
    InstrumentParamDescProxy& registry = mController.GetParamDescProxy();
    for (const char* name : kMasterSection) {
        const std::optional<std::uint32_t> index = registry.FindParamIndex(0, name);
        BaseParameter* param = index ? mController.FindBaseParameter(MakeParamId(0, *index)) : nullptr;
        if (param == nullptr) {
            LogError("parameters", std::string("Unknown parameter ") + name + "\n");
            continue;
        }
        const ParamValue& value = param->GetValue();
        if (!value.HoldsData() && value.GetFloat() != registry.GetDescriptor(MakeParamId(0, *index)).mResetValue)
            return true;
    }
    return false;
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
