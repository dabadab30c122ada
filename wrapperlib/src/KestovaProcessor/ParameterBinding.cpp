// Binding controller parameters to engine parameters by name, pushing values into a freshly
// bound engine, and converting values between the controller's and the engine's scales.

#include "basictools/log/LogForms.h"
#include "wrapperlib/src/KestovaProcessor/PlugInsManager.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace Kestova::WrapperLib {

namespace {

// Parameters the framework adds behind an instrument's own: the last 53 internal ones and the
// last 80 VST ones before the MIDI CC helpers.
constexpr std::int64_t kFrameworkInternalCount = 53;
constexpr std::int64_t kFrameworkVstCount = 80;

// trunc(count x value) clamped to 0..count-1; 0 for no count, NaN or a product beyond 32 bits.
std::int32_t scaledIndex(std::int64_t count, float value)
{
    if (count <= 0)
        return 0;
    // With a count of 5, a value of 0.5 gives 2.5 and so index 2, while 1.0 gives 5 and is clamped
    // to 4.
    const double product = static_cast<double>(count) * static_cast<double>(value);
    // The negated range test catches NaN as well, and it keeps the integer conversion below
    // defined.
    if (!(product >= -2147483648.0 && product < 2147483648.0))
        return 0;
    const auto index = static_cast<std::int64_t>(product);
    return static_cast<std::int32_t>(index < 0 ? 0 : index >= count ? count - 1 : index);
}

bool isFrameworkParameter(const InstrumentParamDesc& set, std::uint32_t paramIndex)
{
    // The flag bit is stripped to get a plain position. Signed 64-bit arithmetic matters in both
    // comparisons: with fewer parameters than the framework count the limit turns negative and
    // every index passes, where an unsigned difference would wrap. With 300 VST parameters and no
    // known MIDI CC helper index, positions from 220 on count as the framework's.
    const auto index = static_cast<std::int64_t>(paramIndex & ~kInternalParamBit);
    if ((paramIndex & kInternalParamBit) != 0)
        return index >= static_cast<std::int64_t>(set.GetInternalParamCount()) - kFrameworkInternalCount;
    const std::int64_t end = set.IsFirstMIDICCHelperVstIndexKnown()
                                 ? static_cast<std::int64_t>(set.GetFirstMIDICCHelperVstIndex())
                                 : static_cast<std::int64_t>(set.GetVstParamCount());
    return index >= end - kFrameworkVstCount;
}

float readFloat(const void* data)
{
    float value = 0.0f;
    // Copied bytewise because the pointer need not be aligned for a float. The caller has to make
    // sure that it is not null and that four bytes are there.
    std::memcpy(&value, data, sizeof(value));
    return value;
}

} // namespace

// --- value conversion -------------------------------------------------------------------------

bool PlugInHandler::CreateParameterPacket(const ParamDescriptor& desc, float value,
                                          Processor::ParameterPacket& packet) const
{
    // Index and offset are filled in even when the call fails; mValue is written only on success,
    // so a caller must not use the packet after false.
    packet.mIndex = static_cast<std::uint32_t>(desc.mEngineBinding);
    packet.mSampleOffset = 0;
    if (!mInitialised) {
        KLOG_WHEN_ENABLED("internal", LOG_ERROR, " The Pluginhandler is not initialized ", KLOG_LOCATION);
        return false;
    }
    const auto info = mTables->infos.find(desc.mEngineBinding);
    if (info == mTables->infos.end()) {
        KLOG_AT("internal", LOG_ERROR, "processor param id ", desc.mEngineBinding, " (", desc.mName,
                ") not found on audio engine");
        return false;
    }
    // A record can exist without a name, since the table's operator[] creates an empty one for an
    // index it lacks. Such a record is treated as unknown.
    if (info->second.mName[0] == '\0') {
        KLOG_AT("process", LOG_ERROR, "error paramid unknown");
        return false;
    }
    float engineValue = -1.0f;
    if (!ScaleParamValueToIProcessor(desc, value, info->second, engineValue)) {
        // Nothing is sent for a value that has no engine counterpart.
        KLOG_AT("parameters", LOG_ERROR, "couldnot map");
        return false;
    }
    packet.mValue = engineValue;
    return true;
}

bool PlugInHandler::ScaleParamValueToIProcessor(const ParamDescriptor& desc, float value,
                                                const ParamRecord& info, float& engineValue) const
{
    // Continuous parameters use the same scale on both sides. A discrete value goes from item
    // position to the engine's value number and then to that number's place in the engine's range.
    // With three items mapped to {0, 1, 4} and mValuesNb 5, 0.5 selects item 1, which maps to 1
    // and is sent as 1 / 4 = 0.25.
    if (desc.mDiscrete == 0) {
        engineValue = value;
        return true;
    }
    const auto itemCount = static_cast<std::int64_t>(desc.GetItemCount());
    const std::int32_t _tmp = scaledIndex(itemCount, value);
    const std::vector<std::int32_t>& values = desc.GetItemValues();
    const std::size_t processor_values_size = values.size();
    // The position comes from the item count but indexes the value list, so a list that is shorter
    // or empty has to be refused before the access below.
    if (static_cast<std::size_t>(_tmp) >= processor_values_size) {
        KLOG_WHEN_ENABLED("parameters", LOG_ERROR, "wrong value to map", KLOG_VAR(_tmp), KLOG_VAR(processor_values_size));
        return false;
    }
    // An engine that reports 0 values gives no range of its own, so the descriptor's item count
    // stands in for it.
    const std::int64_t count = info.mValuesNb != 0 ? info.mValuesNb : itemCount;
    const std::int32_t mapped = values[static_cast<std::size_t>(_tmp)];
    // The unsigned comparison also refuses negative mapped values, which turn into very large
    // numbers.
    if (static_cast<std::uint32_t>(mapped) >= static_cast<std::uint32_t>(count)) {
        KLOG_AT("parameters", LOG_ERROR, "wrong value to map", LogForms::MakeVariable("desc.mName", desc.mName),
                KLOG_VAR(processor_values_size), LogForms::MakeVariable("_desc_value_mapped", mapped),
                LogForms::MakeVariable("paraminfo.mValuesNb", info.mValuesNb));
        return false;
    }
    // With a single value the divisor would be 0, so the result is fixed at 0.
    engineValue = count - 1 != 0 ? static_cast<float>(mapped) / static_cast<float>(count - 1) : 0.0f;
    return true;
}

float PlugInHandler::ScaleIProcessorValueToParam(const ParamDescriptor& desc, float engineValue) const
{
    if (desc.mDiscrete == 0)
        return engineValue;
    const auto info = mTables->infos.find(desc.mEngineBinding);
    if (info == mTables->infos.end()) {
        KLOG_AT("internal", LOG_ERROR, "processor param id ", desc.mEngineBinding, " (", desc.mName,
                ") not found on audio engine");
        return 0.0f;
    }
    const auto itemCount = static_cast<std::int64_t>(desc.GetItemCount());
    const std::int64_t nb_processor_values = info->second.mValuesNb != 0 ? info->second.mValuesNb : itemCount;
    // The reverse of ScaleParamValueToIProcessor. Number k of n values was sent as k / (n - 1),
    // and multiplying by n gives k + k / (n - 1), which truncates back to k; the last one reaches
    // n and is clamped. With five values, 0.25 gives 1.25 and so 1, which is item 1 of {0, 1, 4}
    // and returns 1 / 2 = 0.5.
    const std::int32_t processor_int = scaledIndex(nb_processor_values, engineValue);
    const std::vector<std::int32_t>& values = desc.GetItemValues();
    // If several items map to the same engine value, the first one is returned, so such a value
    // may not come back as the item that sent it.
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] == processor_int)
            return itemCount - 1 != 0 ? static_cast<float>(i) / static_cast<float>(itemCount - 1) : 0.0f;
    }
    const std::size_t processor_values_size = values.size();
    KLOG_AT("parameters", LOG_ERROR, "wrong value to map", LogForms::MakeVariable("inDesc.mName", desc.mName),
            KLOG_VAR(processor_values_size), KLOG_VAR(processor_int),
            LogForms::MakeVariable("info.mValuesNb", info->second.mValuesNb), KLOG_VAR(nb_processor_values));
    return 0.0f;
}

// --- binding ----------------------------------------------------------------------------------

bool PlugInsManager::BindParameters(std::int32_t slot, std::int32_t flagBit)
{
    // A slot that is out of range or holds no plug-in has nothing to bind, which counts as
    // success.
    if (mPluginSlots.empty() || slot < 0 || slot >= GetSlotCount() || mPluginSlots[static_cast<std::size_t>(slot)] == nullptr)
        return true;
    const auto s = static_cast<std::size_t>(slot);
    PlugInHandler& handler = *mPluginSlots[s];
    InstrumentParamDesc* set = nullptr;
    try {
        set = &mController->GetParamDescProxy().GetInstrumentParamDesc(slot);
    } catch (const std::exception& e) {
        CLog::LogMessage("parameters", LOG_ERROR, "no parameter descriptors for slot ", slot, ": ", e.what());
        return false;
    }
    const auto& engineNames = handler.GetParamIndexByName();
    const auto engineIndexOf = [&](const std::string& name) -> std::int32_t {
        // -1 marks a name the engine does not have; the sends below test for it.
        const auto found = engineNames.find(name);
        return found != engineNames.end() ? found->second : -1;
    };

    // The engine is told that a whole set of values follows, and to silence what it plays.
    std::int32_t presetLoadingIndex = -1;
    const std::uint32_t presetLoadingId = mController->GetMandatoryParamId(slot, kMandatoryPresetLoading);
    if (presetLoadingId != kNoParamId) {
        // The mandatory id covers all slots, while descriptors are looked up by index within one
        // slot. The flag bit is taken off before the slot's base is subtracted and put back
        // afterwards: in slot 2, id 2 * kParamIdsPerSlot + 7 becomes index 7, with its flag
        // unchanged.
        const std::uint32_t index = ((presetLoadingId & ~kInternalParamBit) - s * kParamIdsPerSlot)
                                    | (presetLoadingId & kInternalParamBit);
        presetLoadingIndex = engineIndexOf(set->GetDescriptor(index).mEngineParamName);
        if (presetLoadingIndex >= 0)
            handler.SetParameter(presetLoadingIndex, 1.0f);
    }
    if (const auto allSoundsOff = set->FindParamIndex("VST3_CtrlAllSoundsOff")) {
        const std::int32_t engineIndex = engineIndexOf(set->GetDescriptor(*allSoundsOff).mEngineParamName);
        if (engineIndex >= 0) {
            // Sent as a pulse, so that the parameter is not left switched on for the notes that
            // follow.
            handler.SetParameter(engineIndex, 1.0f);
            handler.SetParameter(engineIndex, 0.0f);
        }
    }

    bool result = true;
    // Names are bound and listener lists rebuilt only when the slot is marked for it; other calls
    // just push values. The mark is cleared before the work, so a failed binding is not repeated
    // by the next call unless the slot is marked again.
    if (mNeedsBinding[s]) {
        mNeedsBinding[s] = false;
        // Held until both sets of lists are complete, since they are emptied first and then grow
        // record by record.
        LockAllListeners(1);
        for (auto& list : mAudioListeners[s])
            list.clear();
        for (auto& list : mDeliveryListeners[s])
            list.clear();
        const auto base = static_cast<std::uint32_t>(s * kParamIdsPerSlot);
        // The call stands before `&& result` on purpose: the other way round, the first failure
        // would short-circuit the rest and leave the remaining parameters unbound.
        for (std::uint32_t j = 0; j < set->GetInternalParamCount(); ++j)
            result = InitBindingParamId((base + j) | kInternalParamBit, slot, j | kInternalParamBit, *set) && result;
        for (std::uint32_t j = 0; j < set->GetVstParamCount(); ++j)
            result = InitBindingParamId(base + j, slot, j, *set) && result;
        // InitBindingParamId appends to the audio lists only; this copy gives the delivery lists
        // the same records and starting values.
        mDeliveryListeners[s] = mAudioListeners[s];
        UnlockAllListeners();
    }

    // The range test comes first because shifting by a negative amount, or by 32 and more, is
    // undefined. A flagBit of 3 gives the mask 8.
    const std::uint32_t pushedFlag = flagBit >= 0 && flagBit < 32 ? 1u << flagBit : 0u;
    const auto pushValue = [&](std::uint32_t paramIndex) {
        const ParamDescriptor& desc = set->GetDescriptor(paramIndex);
        // Only parameters bound to this slot's engine: an unbound one has no engine index to
        // send to, and another processor's index would address the wrong engine parameter.
        if (!desc.mSentToEngine || desc.HasStorageFlag(kIgnoreOnLoad) || !desc.HasStorageFlag(pushedFlag)
            || desc.mEngineBinding < 0 || desc.mProcessorIndex != mSlotIdToProcessorIdCache[s])
            return;
        const std::uint32_t paramId = MakeParamId(slot, paramIndex);
        // With this flag a float goes out only if the controller sets `changed`. Data blocks do
        // not take part in this and are sent whenever there is a pointer.
        const bool optimizeLoad = desc.HasStorageFlag(kOptimizeLoad);
        Processor::ParameterPacket packet;
        if ((paramIndex & kInternalParamBit) != 0) {
            std::uint32_t size = 0;
            const void* data = nullptr;
            bool changed = false;
            mController->GetParamData(paramId, size, data, changed);
            // Internal parameters arrive as raw bytes, so the type of the default value decides
            // how to read them. One that is meant to be a float is skipped unless exactly four
            // bytes came back.
            if (desc.mDefaultValue.HoldsData()) {
                if (data != nullptr)
                    handler.SetParameterData(desc.mEngineBinding, data, &size);
            } else if (data != nullptr && size == sizeof(float) && (!optimizeLoad || changed)
                       && handler.CreateParameterPacket(desc, readFloat(data), packet)) {
                handler.SetParameter(desc.mEngineBinding, packet.mValue);
            }
            return;
        }
        bool changed = false;
        const float value = mController->GetParamFloat(paramId, changed);
        if ((!optimizeLoad || changed) && handler.CreateParameterPacket(desc, value, packet))
            handler.SetParameter(desc.mEngineBinding, packet.mValue);
    };
    for (std::uint32_t j = 0; j < set->GetInternalParamCount(); ++j)
        pushValue(j | kInternalParamBit);
    for (std::uint32_t j = 0; j < set->GetVstParamCount(); ++j)
        pushValue(j);

    // Comes after the last pushed value, so that the whole set lies between the 1 sent at the
    // start and this 0.
    if (presetLoadingIndex >= 0)
        handler.SetParameter(presetLoadingIndex, 0.0f);
    handler.ClearPendingOutput();
    // The slot is not processed while it is bound: what the values selected (an effect's delay
    // memory) is made now and taken by the engine before its first block of the new values.
    PrepareMemory(slot, true);

    // Reflects the binding step alone: a value that could not be pushed does not change it, and a
    // call that only pushed values reports success.
    if (result)
        CLog::LogMessage("parameters", LOG_NOTICE, "[XML] Binding between vst3 and engine parameters OK");
    else
        CLog::LogMessage("parameters", LOG_NOTICE, "[XML] Binding between vst3 and engine parameters FAILED for slot ", slot);
    return result;
}

bool PlugInsManager::InitBindingParamId(std::uint32_t paramId, std::int32_t slot, std::uint32_t paramIndex,
                                        InstrumentParamDesc& descriptors)
{
    // True means bound or nothing to bind here; false is kept for real failures, which
    // BindParameters gathers into its result. The steps build on each other: find the engine index
    // by name, store it in the descriptor set, register the listener, then send the current value.
    if (slot < 0 || slot >= GetSlotCount()) {
        CLog::LogMessage("parameters", LOG_ERROR, "InitBindingParamId: slot id out of range: ", slot);
        return false;
    }
    const auto s = static_cast<std::size_t>(slot);
    if (mPluginSlots[s] == nullptr)
        return true;
    PlugInHandler& handler = *mPluginSlots[s];
    const ParamDescriptor& desc = descriptors.GetDescriptor(paramIndex);
    // Parameters of another processor are left alone, because their names would be looked up in
    // the wrong engine.
    if (desc.mProcessorIndex != mSlotIdToProcessorIdCache[s])
        return true;
    // Done before the mSentToEngine test, so that a stream parameter is recorded even if the
    // engine never receives it.
    if (desc.mStream)
        descriptors.GetStreamSet().insert(paramIndex);
    if (!desc.mSentToEngine)
        return true;
    if (desc.mEngineParamName.empty()) {
        CLog::LogMessage("parameters", LOG_ERROR, "the parameter ", desc.mName,
                         " did not provide processor_paramname informations and can't be connected");
        return true;
    }
    const auto found = handler.GetParamIndexByName().find(desc.mEngineParamName);
    if (found == handler.GetParamIndexByName().end()) {
        // An engine may lack the parameters the framework adds, so a missing one is accepted. A
        // missing parameter of the instrument itself is an error.
        if (isFrameworkParameter(descriptors, paramIndex)) {
            descriptors.SetShouldBeSentToEngine(paramIndex);
            return true;
        }
        CLog::LogMessage("parameters", LOG_ERROR, "param ", desc.mEngineParamName, " not found in the engine ",
                         handler.GetName(), ". Meaning VST not recognized");
        return false;
    }
    const std::int32_t engineIndex = found->second;
    // Has to precede CreateParameterPacket, which finds the engine's record through the
    // descriptor's mEngineBinding.
    if (!descriptors.SetDescriptorPlugInsBinding(paramIndex, engineIndex)) {
        CLog::LogMessage("internal", LOG_ERROR, "could not set bindinginfo of the descriptor ");
        return false;
    }

    const bool internal = (paramIndex & kInternalParamBit) != 0;
    // List 1 takes internal parameters that are saved in neither state, preset nor preference
    // file; all others go to list 0.
    const bool toGuiList = internal && !desc.HasStorageFlag(kSavedInState | kSavedInPreset | kSavedInPrefFile);
    EngineListenerList& listeners = mAudioListeners[s][toGuiList ? 1 : 0];
    const bool ignoreOnLoad = desc.HasStorageFlag(kIgnoreOnLoad);

    if (!desc.mDefaultValue.HoldsData()) {
        // The default is used only without a controller. With one, its current value replaces the
        // default, and an internal value that is missing or not four bytes long counts as 0.
        float value = desc.mDefaultValue.GetFloat();
        if (mController != nullptr) {
            bool changed = false;
            if (internal) {
                std::uint32_t size = 0;
                const void* data = nullptr;
                mController->GetParamData(paramId, size, data, changed);
                value = data != nullptr && size == sizeof(float) ? readFloat(data) : 0.0f;
            } else {
                value = mController->GetParamFloat(paramId, changed);
            }
        }
        // Registered before the kIgnoreOnLoad return, so that such a parameter still reports
        // engine changes although no value is sent to it. The record starts from the value just
        // read.
        if (desc.mEngineListener) {
            EngineListenerRecord record;
            record.descriptorIndex = paramIndex;
            record.engineIndex = engineIndex;
            record.value.SetFloat(value);
            listeners.push_back(std::move(record));
        }
        if (ignoreOnLoad)
            return true;
        Processor::ParameterPacket packet;
        if (handler.CreateParameterPacket(desc, value, packet) && handler.SetParameter(engineIndex, packet.mValue))
            return true;
        CLog::LogMessage("parameters", LOG_WARNING, "set parameter failed for param ", desc.mName, " param id ", paramId);
        return false;
    }

    // Size and pointer start out describing the default's bytes; GetParamData may replace both
    // when there is a controller.
    std::uint32_t size = static_cast<std::uint32_t>(desc.mDefaultValue.GetByteCount());
    const void* data = desc.mDefaultValue.GetDataBytes();
    if (mController != nullptr) {
        bool changed = false;
        mController->GetParamData(paramId, size, data, changed);
    }
    if (desc.mEngineListener) {
        EngineListenerRecord record;
        record.descriptorIndex = paramIndex;
        record.engineIndex = engineIndex;
        record.value.SetData(data, size);
        record.size = size;
        // The capacity is never below the bytes a ParamValue holds in place, so a small block has
        // room to grow up to that size.
        record.capacity = size > ParamValue::kInPlaceBytes ? size : static_cast<std::uint32_t>(ParamValue::kInPlaceBytes);
        listeners.push_back(std::move(record));
    }
    if (ignoreOnLoad)
        return true;
    // Missing data is a failure here, whereas the push in BindParameters passes over it silently.
    if (data != nullptr && handler.SetParameterData(engineIndex, data, &size))
        return true;
    CLog::LogMessage("parameters", LOG_WARNING, "set parameter data failed for param ", desc.mName, " param id ", paramId);
    return false;
}

} // namespace Kestova::WrapperLib
