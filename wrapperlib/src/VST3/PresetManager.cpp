#include "wrapperlib/src/VST3/PresetManager.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/PresetBrowserController.h"
#include "wrapperlib/src/VST3/ReservedParamTables.h"

#include <chrono>
#include <exception>
#include <thread>

namespace Kestova::WrapperLib {

PresetManager::PresetManager(BaseController& controller) : mController(controller) {}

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
    mModified = true;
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

std::int32_t PresetManager::GetUsageCount(const std::string& category, const std::string& action) const
{
    const auto found = mUsage.find({category, action});
    return found != mUsage.end() ? found->second : 0;
}

void PresetManager::SetBrowserController(std::unique_ptr<PresetBrowserController> browser)
{
    mBrowser = std::move(browser);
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
    ControllerProcessing* processing = mController.GetProcessing();
    SetPresetLoading(slot, true);

    // Hold the slot: the audio thread releases it after 50 ms of processed audio, so a running
    // host has let the slot's voices fade before its values change under them.
    if (processing != nullptr && processing->WasProcessCalled())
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

    InstrumentParamDescProxy& registry = mController.GetParamDescProxy();
    const std::string prefix = slot == 0 ? std::string() : "_Slot" + std::to_string(slot) + "_";
    std::size_t applied = 0;
    auto apply = [&](const std::string& name, const ParamValue& value) {
        std::string plain = name;
        if (!prefix.empty())
        {
            if (name.compare(0, prefix.size(), prefix) != 0)
                return;
            plain = name.substr(prefix.size());
        }
        std::uint32_t index = 0;
        if (!registry.GetParamIndexFromName(slot, plain, index))
            return;
        const std::uint32_t id = MakeParamId(slot, index);
        const ParamDescriptor& descriptor = registry.GetDescriptor(id);
        if (descriptor.HasStorageFlag(kIgnoreOnLoad) || !descriptor.HasStorageFlag(kSavedInPreset) || descriptor.mStream)
            return;
        // Stored without notifying: the slot refresh after the load notifies once per parameter.
        if (mController.SetParamValue(kOriginHostDirectSilent, id, value))
            ++applied;
    };
    try
    {
        for (const auto& [name, value] : preset.mValues)
            apply(name, ParamValue(value));
        for (const auto& [name, bytes] : preset.mStringValues)
        {
            ParamValue value;
            value.SetData(bytes.data(), bytes.size());
            apply(name, value);
        }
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
    mModified = false;
    mCurrentPart = slot;
    if (slot == 0) {
        mCurrentIdentity.mId = preset.mId;
        mCurrentIdentity.mParts = preset.mParts;
        mCurrentIdentity.mPartChildren = preset.mPartChildren;
    } else {
        if (mCurrentIdentity.mParts.size() < static_cast<std::size_t>(slot))
            mCurrentIdentity.mParts.resize(static_cast<std::size_t>(slot));
        mCurrentIdentity.mParts[static_cast<std::size_t>(slot) - 1] = preset.mId;
    }
    // The refresh notifies the slot's parameters and then ends the load.
    mController.PostSlotRefresh(BaseController::kRefreshReasonPresetLoaded, slot);
    return applied > 0 || (preset.mValues.empty() && preset.mStringValues.empty());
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

JuceKestovaLib::PresetData PresetManager::GetCurrentPresetData() const
{
    // Slot 0 by plain name, the parts' slots under "_Slot<n>_" (the names Load reads back).
    JuceKestovaLib::PresetData data = mCurrentIdentity;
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
