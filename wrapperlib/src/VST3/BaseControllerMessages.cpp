#include "basictools/log/Log.h"
#include "wrapperlib/src/Params/VstParam.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "wrapperlib/src/VST3/PresetManager.h"

#include <exception>

namespace Kestova::WrapperLib {

void BaseControllerMessageListener::Post(std::int32_t kind, std::int32_t first, std::int32_t second,
                                         const ParamValue& value)
{
    if (!BaseController::IsOnMessageThread())
    {
        // JUCE owns the message once posted and frees it after delivery.
        postMessage(new PostMessageToMessageQueue(kind, first, second, value));
        return;
    }
    const PostMessageToMessageQueue message(kind, first, second, value);
    Handle(message);
}

void BaseControllerMessageListener::handleMessage(const juce::Message& message)
{
    const auto* posted = dynamic_cast<const PostMessageToMessageQueue*>(&message);
    if (posted != nullptr)
        Handle(*posted);
}

void BaseControllerMessageListener::Handle(const PostMessageToMessageQueue& message)
{
    BaseController* controller = GetController();
    if (controller == nullptr)
        return;
    // Nothing may escape into JUCE's loop: it runs inside the host's own event loop.
    try
    {
        controller->HandleControllerMessage(message.mKind, message.mFirst, message.mSecond, message.mValue);
    }
    catch (const std::exception& error)
    {
        LogError("message", std::string("controller message ") + std::to_string(message.mKind) +
                                " failed with exception : " + error.what() + "\n");
    }
    catch (...)
    {
        LogError("message", "controller message " + std::to_string(message.mKind) + " failed\n");
    }
}

bool BaseController::IsOnMessageThread()
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager == nullptr || manager->isThisTheMessageThread();
}

bool BaseController::PostForLater(std::int32_t kind)
{
    if (!mMessageListener || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return false;
    mMessageListener->postMessage(new BaseControllerMessageListener::PostMessageToMessageQueue(kind, 0, 0, ParamValue()));
    return true;
}

void BaseController::PostControllerMessage(std::int32_t kind, std::int32_t argument, float value)
{
    if (kind == eRefreshSlotParams)
    {
        PostSlotRefresh(argument, 0);
        return;
    }
    if (mMessageListener)
        mMessageListener->Post(kind, argument, -1, ParamValue(value));
}

void BaseController::PostSlotRefresh(std::int32_t reason, std::int32_t slot)
{
    if (slot == 0)
    {
        for (SlotData& data : mSlots)
            data.mParamsDirty.store(true, std::memory_order_release);
    }
    else if (slot > 0 && slot < kSlotCount)
    {
        mSlots[static_cast<std::size_t>(slot)].mParamsDirty.store(true, std::memory_order_release);
    }
    if (mMessageListener)
        mMessageListener->Post(eRefreshSlotParams, reason, slot, ParamValue());
}

void BaseController::HandleControllerMessage(std::int32_t kind, std::int32_t first, std::int32_t second,
                                             const ParamValue& value)
{
    switch (kind)
    {
    case eSetParamValue:
        SetParamValue(first, static_cast<std::uint32_t>(second), value);
        break;
    case eApplyStoredState:
        ApplyStoredState();
        break;
    case eDeliverHostGestures:
        DeliverHostGestures();
        break;
    case eStartMidiDeviceSearch:
        StartMidiDeviceSearch();
        break;
    case eMidiHelperChange:
        HandleMidiHelperChange(static_cast<std::uint32_t>(first), value.GetFloat(), second);
        break;
    case eRefreshSlotParams:
    {
        const std::int32_t reason = first;
        const std::int32_t slot = second;
        if (slot == 0 || slot == -1)
        {
            for (std::int32_t each = 0; each < kSlotCount; ++each)
            {
                SlotData& data = mSlots[static_cast<std::size_t>(each)];
                if (data.mParamsDirty.load(std::memory_order_acquire) && (each == 0 || data.mInstrumentIndex > 0))
                    NotifySlotParams(each, reason);
            }
        }
        else if (slot > 0 && slot < kSlotCount && mSlots[static_cast<std::size_t>(slot)].mParamsDirty.load())
        {
            NotifySlotParams(slot, reason);
        }
        // A preset's load or a host state's ends here.
        if (reason == kRefreshReasonPresetLoaded || reason == kRefreshReasonState)
        {
            const std::int32_t loaded = slot < 0 ? 0 : slot;
            // The load ends even when the reaction to it fails (it throws without a browser):
            // a load left open would keep every later edit from marking the sound modified.
            const auto endLoad = [&] {
                if (mPresetManager)
                    mPresetManager->SetPresetLoading(loaded, false);
                // Many values changed at once (a preset, a program change): the host reads them again.
                if (!mApplyingState)
                    NotifyHostRestart(Steinberg::Vst::kParamValuesChanged);
            };
            try
            {
                OnSlotPresetLoaded(loaded);
            }
            catch (...)
            {
                endLoad();
                throw;
            }
            endLoad();
        }
        break;
    }
    case eShowSampleRateWarning:
        ShowSampleRateWarning();
        break;
    case eProgramChange:
        SelectProgram(first);
        break;
    case eLoadMonoStereoDefaultPreset:
        if (value.HoldsData() || (value.GetFloat() != 1.0f && value.GetFloat() != 0.5f))
        {
            LogWarning("preset", "Unknown value sent to message eLoadMonoStereoDefaultPreset in BaseController, will "
                                 "not load a default preset.\n");
            break;
        }
        LoadMonoStereoDefaultPreset(value.GetFloat());
        break;
    default:
        break;
    }
}

void BaseController::NotifySlotParams(std::int32_t slot, std::int32_t reason)
{
    if (slot < 0 || slot >= kSlotCount)
        return;
    SlotData& data = mSlots[static_cast<std::size_t>(slot)];
    data.mParamsDirty.store(false, std::memory_order_release);
    if (slot != 0 && data.mInstrumentIndex <= 0)
        return;
    // Stored values announced again are no edit: what their listeners derive from them (resets,
    // the matrix's engine amounts) marks nothing modified, as an editor opening changes no sound.
    struct MarkingPaused
    {
        bool& flag;
        const bool before = flag;
        explicit MarkingPaused(bool& f) : flag(f) { flag = true; }
        ~MarkingPaused() { flag = before; }
    } paused(mDontMarkModified);

    auto skip = [&](std::uint32_t id) {
        const ParamDescriptor* descriptor = nullptr;
        try
        {
            descriptor = &mParamDescProxy.GetDescriptor(id);
        }
        catch (const std::exception&)
        {
            return true;
        }
        if (descriptor->HasStorageFlag(kIgnoreOnLoad))
            return true;
        if (reason == kRefreshReasonPresetLoaded && !descriptor->HasStorageFlag(kSavedInPreset))
            return true;
        // A host state announces only what it holds: the values it did not bring (the preference
        // file's window size and drawing settings, the MIDI-CC helpers) did not change, and their
        // listeners would apply them again as if the state had set them.
        if (reason == kRefreshReasonState && !descriptor->HasStorageFlag(kSavedInState))
            return true;
        return false;
    };

    for (const auto& param : data.mInternalParameters)
    {
        if (param == nullptr)
            continue;
        if ((param->GetId() & kInternalParamBit) == 0)
        {
            LogError("internal", "This id is Not a Internal ParamId\n");
            continue;
        }
        if (!skip(param->GetId()))
            param->NotifyListeners(reason);
    }

    auto notifyVst = [&](BaseParameter& param) {
        const std::uint32_t id = param.GetId();
        if (skip(id))
            return;
        // Load-optimised parameters are re-announced after a load only when they changed.
        if (reason == kRefreshReasonPresetLoaded || reason == kRefreshReasonState)
        {
            const ParamDescriptor& descriptor = mParamDescProxy.GetDescriptor(id);
            if (descriptor.HasStorageFlag(kOptimizeLoad) && !param.IsChanged())
                return;
        }
        param.NotifyListeners(reason);
    };
    if (slot == 0)
    {
        const Steinberg::int32 count = getParameterCount();
        for (Steinberg::int32 index = 0; index < count; ++index)
        {
            if (HostParam* vst = HostParameterAt(index))
                notifyVst(*vst);
        }
    }
    else
    {
        for (HostParam* param : data.mHostParameters)
        {
            if (param)
                notifyVst(*param);
        }
    }
}

} // namespace Kestova::WrapperLib
