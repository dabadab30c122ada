#include "wrapperlib/src/KestovaProcessor/ProcessDataManager.h"

#include <algorithm>

#include "basictools/log/Log.h"
#include "basictools/log/LogForms.h"
#include "wrapperlib/src/KestovaProcessor/PlugInsManager.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"
#include "wrapperlib/src/Params/ParamValue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>

namespace Kestova::WrapperLib {

namespace {

constexpr Processor::ParameterPacket kNoPacket{0xFFFFFFFFu, 0, 0.0f};
constexpr std::uint32_t kMaxParamPacketsPerBlock = SlotQueues::kParamPacketCount;
constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kNoteOff = 0x80;

bool ReadFloat(const void* data, std::uint64_t size, float& value)
{
    if (data == nullptr || size < sizeof(float))
        return false;
    std::memcpy(&value, data, sizeof(float));
    return true;
}

const char* const kPushFunction = "Kestova::WrapperLib::ProcessDataManager::PushParamDataFromProcessorNotify";

} // namespace

SlotQueues::SlotQueues()
{
    mParamPackets.fill(kNoPacket);
    Processor::DataMessage noMessage;
    noMessage.mIndex = 0xFFFFFFFFu;
    mDataMessages.fill(noMessage);
}

ProcessDataManager::ProcessDataManager(std::uint32_t queueSlots)
    : mQueueSlots(std::clamp(queueSlots, 1u, static_cast<std::uint32_t>(kQueueSlots)))
{
    mQueueBlocks[0] = std::make_unique<SlotQueues>();
    mQueues[0].store(mQueueBlocks[0].get(), std::memory_order_release);
    mParamPoints.reserve(kParamPointReserve);
    mMappingBaseValues.reserve(kMappingReserve);
    mMappedTargets.reserve(kMappingReserve);
    mMappingScratch.reserve(kMappingReserve);
    mLinkedParamIds.reserve(kMappingReserve);
    mKeyboardNotePackets.fill(kNoPacket);
    for (auto& notes : mNoteMap)
        notes.fill(kNoNote);
    startTimer(kTimerPeriodMs);
}

ProcessDataManager::~ProcessDataManager()
{
    KLOG_IN("exit");
    stopTimer();
    for (std::uint32_t slot = 0; slot < mQueueSlots; ++slot)
        ClearSlotQueues(slot);
    KLOG_OUT("exit");
}

bool ProcessDataManager::PrepareSlotQueues(std::uint32_t slot)
{
    if (slot >= mQueueSlots)
        return false;
    if (mQueueBlocks[slot] != nullptr)
        return true;
    try {
        mQueueBlocks[slot] = std::make_unique<SlotQueues>();
    } catch (const std::bad_alloc&) {
        KLOG_AT("process", LOG_ERROR, "no memory for the queues of slot ", slot);
        return false;
    }
    mQueues[slot].store(mQueueBlocks[slot].get(), std::memory_order_release);
    return true;
}

void ProcessDataManager::SetUp(IProcessDataController* controller)
{
    if (mController != nullptr)
        KLOG_AT("internal", LOG_ERROR, "second call to this function processDataManager::SetUp should not happen");
    mController = controller;
    mSetUp.store(controller != nullptr);
}

void* ProcessDataManager::MakeMessageData(const void* data, std::uint64_t size)
{
    auto* copy = new std::uint8_t[size > 0 ? size : 1];
    if (data != nullptr && size > 0)
        std::memcpy(copy, data, size);
    return copy;
}

void ProcessDataManager::FreeMessageData(const void* data) noexcept
{
    delete[] static_cast<const std::uint8_t*>(data);
}

// ---------------------------------------------------------------------------------------------
// Towards the engine

bool ProcessDataManager::PushParamDataFromProcessorNotify(std::int32_t paramId, const void* data, std::uint64_t size,
                                                          PlugInsManager& engineHost)
{
    if (!mSetUp.load())
        KLOG_AT("message", LOG_ERROR, "you need to call setup first to use the base processor ptr");
    if (mController == nullptr) {
        KLOG_AT("message", LOG_ERROR, "no controller bound, param ", paramId, " not delivered");
        return false;
    }
    const auto id = static_cast<std::uint32_t>(paramId);
    InstrumentParamDescProxy& registry = mController->GetParamDescProxy();
    std::int32_t slot = 0;
    if (!registry.GetSlotIdFromParamId(id, slot)) {
        KLOG_AT("internal", LOG_ERROR, "out of range param id ", paramId, LogForms::MakeVariable("slot_id", slot));
        return false;
    }
    const ParamDescriptor& desc = registry.GetDescriptor(id);
    if (desc.mName.empty()) {
        KLOG_AT("internal", LOG_ERROR, "message could not be delivered because descriptor does not exist for param ",
                desc.mName);
        return false;
    }
    if (!desc.mSentToEngine) {
        if (PushKeyboardNote(id, slot, data, size))
            return true;
        KLOG_AT("internal", LOG_INFO, "this message is not handled yet for param ", desc.mName);
        return true;
    }
    const bool variableSize = desc.HasStorageFlag(kVariableSize);
    if (size > desc.mDefaultValue.GetByteCount() && !variableSize) {
        KLOG_AT("internal", LOG_ERROR, "message and data size are not coherent for param ", desc.mName);
        return false;
    }
    if (slot >= kQueueSlots) {
        KLOG_AT("process", LOG_ERROR, "Slot id not defined ", slot);
        return false;
    }
    // A slot without queues has no engine either: it is refused as an unbound one is.
    SlotQueues* const slotQueues = slot >= 0 ? QueuesOf(static_cast<std::uint32_t>(slot)) : nullptr;
    const bool queued = slotQueues != nullptr;
    PlugInHandler* handler = queued ? engineHost.GetHandler(slot) : nullptr;
    SlotQueues& queues = queued ? *slotQueues : *QueuesOf(0);

    if (!desc.mDefaultValue.HoldsData()) {
        float value = 0.0f;
        Processor::ParameterPacket packet = kNoPacket;
        if (!ReadFloat(data, size, value) || handler == nullptr
            || !handler->CreateParameterPacket(desc, value, packet)) {
            KLOG_AT("message", LOG_ERROR, kPushFunction, " CreateParamPacket failed for param ", desc.mName);
            return false;
        }
        KLOG_AT("parameters", LOG_INFO, "Controller::pushToProcessQueue (", desc.mName, ") ", packet.mValue);
        if (!mController->IsDeferredDelivery())
            return handler->SetParameter(desc.mEngineBinding, packet.mValue);
        KLOG_AT("message", LOG_DEBUG, " Push on param queue ", desc.mName, " = ", packet.mValue);
        // What the value needs (an effect's delay memory) is made before the audio thread has it.
        handler->PrepareForParameter(desc.mEngineBinding, packet.mValue);
        if (!queues.mParamInputQueue.Push(packet)) {
            KLOG_AT("message", LOG_ERROR, kPushFunction, " Push failed in mParamInputQueue for param ", desc.mName);
            return false;
        }
        return true;
    }

    KLOG_AT("parameters", LOG_INFO, "Controller::pushToProcessQueue Data (", desc.mName, ")");
    // The engine takes a 32-bit size; an unbound parameter has nowhere to go.
    if (handler == nullptr || desc.mEngineBinding < 0 || size > std::numeric_limits<std::uint32_t>::max()
        || (data == nullptr && size > 0)) {
        KLOG_AT("message", LOG_ERROR, kPushFunction, " no engine parameter for data of param ", desc.mName);
        return false;
    }
    if (!mController->IsDeferredDelivery()) {
        const auto size32 = static_cast<std::uint32_t>(size);
        return handler->SetParameterData(desc.mEngineBinding, data, &size32);
    }
    Processor::DataMessage message;
    message.mIndex = static_cast<std::uint32_t>(desc.mEngineBinding);
    message.mSize = size;
    message.mData = MakeMessageData(data, size);
    KLOG_AT("message", LOG_DEBUG, " Push on message queue ", desc.mName, " : data ");
    if (!queues.mMessageInputQueue.Push(message)) {
        KLOG_AT("message", LOG_ERROR, kPushFunction, " Push failed in mMessageInputQueue for param ", desc.mName);
        FreeMessageData(message.mData);
        return false;
    }
    return true;
}

bool ProcessDataManager::PushKeyboardNote(std::uint32_t paramId, std::int32_t slot, const void* data,
                                          std::uint64_t size)
{
    if (mController == nullptr || slot < 0 || slot >= kTimerSlots)
        return false;
    const std::uint32_t first = mController->GetMandatoryParamId(slot, kMandatoryKeyboardNote);
    if (first == kNoParamId || paramId < first || paramId - first >= kKeyboardNoteCount)
        return false;
    float value = 0.0f;
    if (!ReadFloat(data, size, value)) {
        KLOG_AT("internal", LOG_ERROR, "keyboard note without a float value, param ", paramId);
        return true;
    }
    // Velocity 0..127 by truncation; a negative or NaN value is a note-off and anything above
    // 1.0 plays at full velocity (wrapping it into 7 bits would give a random velocity).
    const float scaled = value * 127.0f;
    const std::int32_t velocity = !(scaled >= 1.0f) ? 0 : scaled >= 127.0f ? 127 : static_cast<std::int32_t>(scaled);
    Processor::KestovaMIDIPacket packet;
    packet.mStatus = velocity != 0 ? kNoteOn : kNoteOff;
    packet.mData1 = static_cast<std::uint8_t>((paramId - first) & 0x7F);
    packet.mData2 = static_cast<std::uint8_t>(velocity & 0x7F);
    packet.mSampleOffset = 0;
    packet.mLength = 3;
    // A slot without queues has no engine to play the note.
    if (slot == 0) {
        for (std::uint32_t target = 0; target < mQueueSlots; ++target) {
            if (SlotQueues* queues = QueuesOf(target))
                queues->mMidiInputQueue.Push(packet);
        }
    } else if (SlotQueues* queues = QueuesOf(static_cast<std::uint32_t>(slot))) {
        queues->mMidiInputQueue.Push(packet);
    }
    return true;
}

void ProcessDataManager::StoreInValueCache(std::uint32_t paramId, float value) noexcept
{
    const std::uint32_t withoutBit = paramId & ~kInternalParamBit;
    const std::uint32_t slot = withoutBit / kParamIdsPerSlot;
    const std::uint32_t index = withoutBit % kParamIdsPerSlot;
    if (slot >= static_cast<std::uint32_t>(kCacheSlots))
        return;
    std::vector<float>& values = (paramId & kInternalParamBit) != 0 ? mValueCache[slot].mInternal : mValueCache[slot].mVst;
    if (index < values.size())
        values[index] = value;
}

bool ProcessDataManager::FindMappingTwin(const ParamDescriptor& desc, std::uint32_t paramId,
                                         std::uint32_t& twinId) const
{
    IParamMappingMgr* mapping = mController != nullptr ? mController->GetParamMappingMgr() : nullptr;
    if (mapping == nullptr || !desc.mMappable || desc.mMappingCount != 1)
        return false;
    const std::int32_t page = mapping->GetCurrentMappingPage();
    if (page < 0 || page >= IParamMappingMgr::kMappingPageCount)
        return false;
    for (std::int32_t table = 0; table < IParamMappingMgr::kMappingPageCount; ++table) {
        const ParamMappingEntry* entry = mapping->FindMappingEntry(table, paramId);
        if (entry != nullptr)
            return mapping->GetMappedParamId(paramId, *entry, twinId, 0);
    }
    return false;
}

bool ProcessDataManager::AddParameterPacketOnAudioEngineQueue(Processor::KestovaProcessData& record,
                                                              PlugInsManager& engineHost, std::int32_t paramId,
                                                              float value, std::int32_t sampleOffset, bool mapped)
{
    return AddParameterPacket(record, engineHost, static_cast<std::uint32_t>(paramId), value, sampleOffset, mapped,
                              false);
}

bool ProcessDataManager::AddParameterPacket(Processor::KestovaProcessData& record, PlugInsManager& engineHost,
                                            std::uint32_t paramId, float value, std::int32_t sampleOffset, bool mapped,
                                            bool followedLink)
{
    if (mController == nullptr)
        return false;
    const ParamDescriptor& desc = mController->GetParamDescProxy().GetDescriptor(paramId);
    StoreInValueCache(paramId, value);
    std::uint32_t twinId = 0;
    if (FindMappingTwin(desc, paramId, twinId))
        StoreInValueCache(twinId, value);

    if (!desc.mSentToEngine) {
        if (desc.mMasterParamId == -1)
            return false;
        // A link leads to a transmitted parameter; a chain of links is a broken actions file.
        if (followedLink) {
            KLOG_AT("process", LOG_ERROR, "inverted link of param ", desc.mName, " leads to another link, ignored");
            return false;
        }
        AddParameterPacket(record, engineHost, static_cast<std::uint32_t>(desc.mMasterParamId), 1.0f - value,
                           sampleOffset, mapped, true);
        return true;
    }
    if (record.mParameterChangesNb >= kMaxParamPacketsPerBlock) {
        KLOG_AT("process", LOG_ERROR, "too many param messages in input, overflow, param ", desc.mName, " ignored");
        return false;
    }
    const std::uint32_t slot = (paramId & ~kInternalParamBit) / kParamIdsPerSlot;
    SlotQueues* const slotQueues = QueuesOf(slot);
    PlugInHandler* handler =
        slotQueues != nullptr ? engineHost.GetHandler(static_cast<std::int32_t>(slot)) : nullptr;
    Processor::ParameterPacket packet = kNoPacket;
    if (handler == nullptr || !handler->CreateParameterPacket(desc, value, packet)) {
        KLOG_AT("parameters", LOG_ERROR, "Failed to CreateParameterPacket for param : ", desc.mName);
        return false;
    }
    packet.mSampleOffset = sampleOffset;
    SlotQueues& queues = *slotQueues;
    if (mapped) {
        queues.mMappedParamQueue.Push(packet);
    } else {
        queues.mParamPackets[record.mParameterChangesNb] = packet;
        ++record.mParameterChangesNb;
    }
    return true;
}

bool ProcessDataManager::AddParameterPacketOnOutputQueue(const Processor::ParameterPacket& packet, std::uint32_t slot)
{
    SlotQueues* const queues = QueuesOf(slot);
    if (queues == nullptr || !queues->mParamOutputQueue.Push(packet)) {
        KLOG_AT("parameters", LOG_ERROR, "No more space available in the parameter output queue");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Back from the engine

void ProcessDataManager::timerCallback()
{
    if (!mSetUp.load())
        KLOG_AT("message", LOG_ERROR, "you need to call setup first");
    KLOG_AT("message", LOG_DEBUG, "run ProcessDataManager::timerCallback");
    if (mController == nullptr)
        return;
    for (std::uint32_t slot = 0; slot < std::min(static_cast<std::uint32_t>(kTimerSlots), mQueueSlots); ++slot) {
        if (QueuesOf(slot) == nullptr)
            continue;
        bool completed = false;
        try {
            completed = DrainSlot(slot);
        } catch (const std::exception& e) {
            KLOG_AT("message", LOG_ERROR, "ProcessDataManager::timerCallback working quit unexpectedly: ", e.what());
        } catch (...) {
            KLOG_AT("message", LOG_ERROR, "ProcessDataManager::timerCallback working quit unexpectedly");
        }
        if (completed)
            mParamOutputBlocked[slot].store(false);
    }
    if (!mSetUp.load())
        return;
    DeliverControllerEvents();
    // An exception here would leave through JUCE's timer thread dispatch into the host.
    try {
        mController->DeliverEngineParamUpdates();
    } catch (const std::exception& e) {
        KLOG_AT("message", LOG_ERROR, "DeliverEngineParamUpdates failed: ", e.what());
    } catch (...) {
        KLOG_AT("message", LOG_ERROR, "DeliverEngineParamUpdates failed");
    }
}

void ProcessDataManager::DeliverControllerEvents()
{
    if (mController == nullptr)
        return;
    ControllerEventForMessageThread event;
    while (mControllerEventsToMessageThread.Pop(event)) {
        try {
            if (event.mHelperId == kProgramChangeEvent)
                mController->HandleProgramChangeFromProcess(static_cast<std::int32_t>(event.mValue), event.mChannel);
            else
                mController->HandleMidiHelperFromProcess(event.mHelperId, event.mValue, event.mDrivenOnAudio);
        } catch (const std::exception& e) {
            KLOG_AT("midi", LOG_ERROR, "controller event from the audio thread failed: ", e.what());
        } catch (...) {
            KLOG_AT("midi", LOG_ERROR, "controller event from the audio thread failed");
        }
        mControllerEventsHandled.fetch_add(1, std::memory_order_release);
    }
    const std::uint64_t dropped = mControllerEventsDropped.load(std::memory_order_relaxed);
    if (dropped != mControllerEventsDroppedLogged) {
        KLOG_AT("midi", LOG_WARNING, dropped - mControllerEventsDroppedLogged,
                " MIDI controller events from the audio thread dropped (queue of ", kControllerEventCount, " full)");
        mControllerEventsDroppedLogged = dropped;
    }
}

void ProcessDataManager::DiscardOutputMessages(std::uint32_t slot, OutputMessage& message, ArenaResult error)
{
    MessageOutputQueue& queue = QueuesOf(slot)->mMessageOutputQueue;
    KLOG_AT("message", LOG_ERROR, "ProcessDataManager::timerCallback working quit unexpectedly: ",
            ArenaResultText(error), " (param ", message.mParamId, ")");
    queue.Discard(message);
    queue.Clear();
}

bool ProcessDataManager::DrainSlot(std::uint32_t slot)
{
    SlotQueues& queues = *QueuesOf(slot);

    Processor::DataMessage consumed;
    while (queues.mConsumedMessageQueue.Pop(consumed))
        FreeMessageData(consumed.mData);

    MessageOutputQueue& messages = queues.mMessageOutputQueue;
    std::int32_t nb_messages_max = kOutputMessagesPerTick;
    OutputMessage message;
    for (;;) {
        const ArenaResult popped = messages.Pop(message);
        if (popped == ArenaResult::Empty)
            break;
        if (popped != ArenaResult::Ok) {
            DiscardOutputMessages(slot, message, popped);
            return false;
        }
        if (!mSetUp.load()) {
            const ArenaResult released = messages.Release(message);
            if (released != ArenaResult::Ok) {
                DiscardOutputMessages(slot, message, released);
                return false;
            }
            break;
        }
        try {
            ParamValue value;
            value.SetData(message.mData, message.mSize);
            mController->SetParamValue(kOriginEngine, static_cast<std::uint32_t>(message.mParamId), value);
        } catch (...) {
            // The message goes back to the arena so that the next tick finds it in step.
            messages.Discard(message);
            throw;
        }
        const ArenaResult released = messages.Release(message);
        if (released != ArenaResult::Ok) {
            DiscardOutputMessages(slot, message, released);
            return false;
        }
        if (nb_messages_max-- < 0)
            break;
    }
    if (nb_messages_max < 0) {
        KLOG_WHEN_ENABLED("message", LOG_ERROR, "assert fail  => ", "nb_messages_max >= 0", "\nat file : ",
                          LogForms::SourceFileName(__FILE__), " +", __LINE__, "\n", KLOG_LOCATION,
                          "too many messages pushed on mMessageOutputQueue by audioengine");
    }

    std::int32_t nb_params_max = kOutputParamsPerTick;
    Processor::ParameterPacket packet;
    while (nb_params_max-- >= 0 && queues.mParamOutputQueue.Pop(packet)) {
        if (!mSetUp.load())
            break;
        mController->SetParamValue(kOriginEngine, packet.mIndex, ParamValue(packet.mValue));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Value cache, framework parameters, clearing

void ProcessDataManager::InitParamCache(std::uint32_t slot)
{
    if (mController == nullptr || slot >= static_cast<std::uint32_t>(kCacheSlots))
        return;
    InstrumentParamDescProxy& registry = mController->GetParamDescProxy();
    const auto s = static_cast<std::int32_t>(slot);
    if (registry.GetInstrumentIndexForSlot(s) < 0)
        return;
    SlotValueCache& cache = mValueCache[slot];
    cache.mVst.resize(registry.GetVstParamCount(s), 0.0f);
    cache.mInternal.resize(registry.GetInternalParamCount(s), 0.0f);
    bool changed = false;
    for (std::size_t i = 0; i < cache.mVst.size(); ++i)
        cache.mVst[i] = mController->GetParamFloat(MakeParamId(s, static_cast<std::uint32_t>(i)), changed);
    for (std::size_t i = 0; i < cache.mInternal.size(); ++i) {
        std::uint32_t size = 0;
        const void* data = nullptr;
        mController->GetParamData(MakeParamId(s, static_cast<std::uint32_t>(i) | kInternalParamBit), size, data,
                                  changed);
        float value = 0.0f;
        if (size == sizeof(float) && ReadFloat(data, size, value))
            cache.mInternal[i] = value;
    }
    std::uint32_t index = 0;
    mAllSoundsOffIndex =
        registry.GetParamIndexFromName(0, "VST3_CtrlAllSoundsOff", index) ? static_cast<std::int32_t>(index) : -1;
    mAllNotesOffIndex =
        registry.GetParamIndexFromName(0, "VST3_CtrlAllNotesOff", index) ? static_cast<std::int32_t>(index) : -1;
    const char* const loadButtons[] = {"Validate Preset", "Previous Preset", "Next Preset"};
    for (std::size_t i = 0; i < mPresetLoadButtons.size(); ++i)
        mPresetLoadButtons[i].store(registry.GetParamIndexFromName(0, loadButtons[i], index) ? static_cast<std::int32_t>(index)
                                                                                               : -1,
                                    std::memory_order_relaxed);
}

void ProcessDataManager::GetMandatoryParamItemIndex(std::int32_t& out, std::uint32_t number, bool centred)
{
    if (mController == nullptr || number >= static_cast<std::uint32_t>(kMandatoryParamCount))
        return;
    const std::uint32_t id = mController->GetMandatoryParamId(0, static_cast<std::int32_t>(number));
    if (id == kNoParamId)
        return;
    const ParamDescriptor& desc = mController->GetParamDescProxy().GetDescriptor(id);
    const auto n = static_cast<std::int64_t>(desc.GetItemCount());
    float value = -1.0f;
    bool changed = false;
    if ((id & kInternalParamBit) != 0) {
        std::uint32_t size = 0;
        const void* data = nullptr;
        mController->GetParamData(id, size, data, changed);
        if (size != sizeof(float) || !ReadFloat(data, size, value))
            value = -1.0f;
    } else {
        value = mController->GetParamFloat(id, changed);
    }
    std::int64_t e = 0;
    if (n >= 1) {
        const double product = std::trunc(static_cast<double>(n) * static_cast<double>(value));
        // A product outside the 32-bit range (or NaN) counts as the lowest integer.
        e = product >= -2147483648.0 && product <= 2147483647.0 ? static_cast<std::int64_t>(product)
                                                                : std::numeric_limits<std::int32_t>::min();
        e = std::min(e, n - 1);
        e = std::max<std::int64_t>(e, 0);
    }
    const bool mappedAmount = desc.mValueMapping.minimum != 0.0f || desc.mValueMapping.maximum != 1.0f;
    if (centred && n == 0 && mappedAmount) {
        // A centred amount without items (a transposition of -12 .. 12 semitones) is its mapped
        // value, to the nearest step; without this every such setting read 0.
        const float mapped = desc.mValueMapping.NormalizedToValue(value);
        out = std::isfinite(mapped) ? static_cast<std::int32_t>(std::lround(std::clamp(mapped, -128.0f, 128.0f))) : 0;
        return;
    }
    if (centred)
        e -= (n - 1) / 2;
    out = static_cast<std::int32_t>(e);
}

void ProcessDataManager::ClearSlotQueues(std::uint32_t slot)
{
    SlotQueues* const slotQueues = QueuesOf(slot);
    if (slotQueues == nullptr)
        return;
    SlotQueues& queues = *slotQueues;
    Processor::DataMessage message;
    while (queues.mMessageInputQueue.Pop(message))
        FreeMessageData(message.mData);
    while (queues.mConsumedMessageQueue.Pop(message))
        FreeMessageData(message.mData);
    Processor::ParameterPacket packet;
    while (queues.mParamInputQueue.Pop(packet)) {
    }
    while (queues.mMappedParamQueue.Pop(packet)) {
    }
    Processor::KestovaMIDIPacket midi;
    while (queues.mMidiInputQueue.Pop(midi)) {
    }
    // An arena error is logged there and the rest of the messages is discarded: nothing throws.
    queues.mMessageOutputQueue.Clear();
    while (queues.mParamOutputQueue.Pop(packet)) {
    }
}

void ProcessDataManager::SetUpFeedbackStreams(std::uint32_t slot, std::uint32_t count, float sampleRate)
{
    if (!PrepareSlotQueues(slot))
        return;
    auto& streams = QueuesOf(slot)->mFeedbackStreams;
    streams.resize(count);
    for (auto& stream : streams) {
        if (stream == nullptr)
            stream = std::make_unique<FeedbackStream>();
        stream->SetSampleRate(sampleRate);
    }
}

} // namespace Kestova::WrapperLib
