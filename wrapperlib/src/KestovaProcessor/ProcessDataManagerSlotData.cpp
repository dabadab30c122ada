// The process-data manager around one slot's engine call in one host block: the record's
// set-up before the engine runs and its tear-down after.

#include "basictools/log/Log.h"
#include "basictools/log/LogForms.h"
#include "wrapperlib/src/KestovaProcessor/IMidiAssignmentSource.h"
#include "wrapperlib/src/KestovaProcessor/MidiRouting.h"
#include "wrapperlib/src/KestovaProcessor/PlugInsManager.h"
#include "wrapperlib/src/KestovaProcessor/ProcessDataManager.h"
#include "wrapperlib/src/KestovaProcessor/SlotProcessData.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"
#include "wrapperlib/src/Params/ParamValue.h"

#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace Kestova::WrapperLib {

using Processor::KestovaProcessData;
using Processor::ParameterPacket;

namespace {

// Moves one slot's data across the border between the host's block and the engine's record. Set-up
// zeroes the record's counts, drains the slot's input queues into storage the record points at,
// then appends the host's parameter points and MIDI events behind them. Tear-down takes the
// engine's messages, parameters, feedback and notes out again and hands the consumed data messages
// on. Set-up has to come first, because tear-down reads the counts and pointers it left. Program
// changes and preset-loading controllers take a side path to the message thread, pushed on slot
// 0's pass or by QueueLoadEvents. Scratch lists held as members are refilled for each parameter,
// so their contents last only until the next one.
constexpr const char* kWrongThread = "This function be called from the audio thread, OR the audio thread ID is wrong "
                                     "which means another functions has been called from the wrong thread";
// Upper limit on the engine messages read from one record. With 300 reported, the first 256 are
// taken and the other 44 are lost, since the count is zeroed afterwards.
constexpr std::uint32_t kMaxOutputMessagesPerBlock = 256;
// One number serves three limits: the length of the record's parameter list, the host queues read
// per block, and the host points read per block over those queues.
constexpr std::uint32_t kParamPacketCapacity = SlotQueues::kParamPacketCount;

} // namespace

// ---------------------------------------------------------------------------------------------
// Set-up

bool ProcessDataManager::SetUpKestovaProcessData(Steinberg::Vst::ProcessData& host, KestovaProcessData& record,
                                                 std::uint32_t slot, PlugInsManager& engineHost)
{
    // This is only logged; the set-up goes on. The same flag is tested again before the MIDI
    // assignments are looked up, so until setup has run controllers are not resolved through them.
    if (!mSetUp.load())
        KLOG_AT("message", LOG_ERROR, "you need to call setup first");
    SlotQueues* const slotQueues = QueuesOf(slot);
    if (slotQueues == nullptr)
    {
        KLOG_AT("process", LOG_ERROR, kWrongThread);
        return false;
    }
    SlotQueues& queues = *slotQueues;

    // The counts double as write positions for the steps below, so they must be zero before the
    // first queue is drained. A count left from the last block would make the engine read stale
    // entries again.
    record.mMidiEventsNb = 0;
    record.mOutputMidiNb = 0;
    record.mParameterChangesNb = 0;
    record.mOutputParametersNb = 0;
    record.mOutputMessagesNb = 0;
    record.mDataMessagesNb = 0;

    SlotProcessData::SetUpChannels(host, record);

    // A negative feedback count from the engine becomes 0, which keeps the unsigned cast from
    // turning -1 into a huge count. With a count of 0 the buffer pointer is left as it was, so
    // readers must go by the count and not by the pointer.
    if (PlugInHandler* handler = engineHost.GetHandler(static_cast<std::int32_t>(slot)))
    {
        const Processor::ProcessorInfo* info = handler->GetInfo();
        record.mFeedbacksNb = info != nullptr ? static_cast<std::uint32_t>(std::max(info->mFeedbacksNb, 0)) : 0;
        if (record.mFeedbacksNb != 0)
            record.mFeedbacks = const_cast<float**>(handler->GetFeedbackBuffers());
    }
    else
    {
        KLOG_AT("process", LOG_ERROR, "invalid processor slot id");
        record.mFeedbacksNb = 0;
    }

    // Messages are popped straight into the slot's own storage. The capacity test stands before
    // Pop, so a full list stops the loop without taking a message out; what is left waits in the
    // queue for a later block.
    record.mDataMessages = queues.mDataMessages.data();
    while (record.mDataMessagesNb < SlotQueues::kDataMessageCount
           && queues.mMessageInputQueue.Pop(queues.mDataMessages[record.mDataMessagesNb]))
        ++record.mDataMessagesNb;

    // Direct changes go in first, then the mapped ones, and both share one capacity. If the first
    // queue fills the list, the mapped changes stay queued. The host's points of this block are
    // added later, behind both.
    record.mParameterChanges = queues.mParamPackets.data();
    while (record.mParameterChangesNb < kParamPacketCapacity
           && queues.mParamInputQueue.Pop(queues.mParamPackets[record.mParameterChangesNb]))
        ++record.mParameterChangesNb;
    while (record.mParameterChangesNb < kParamPacketCapacity
           && queues.mMappedParamQueue.Pop(queues.mParamPackets[record.mParameterChangesNb]))
        ++record.mParameterChangesNb;

    // The queued MIDI goes through the same slot routing as the host's, marked as coming from the
    // queue. It is drained until empty, and the list's storage has to be attached before the first
    // packet is appended.
    record.mMidiEvents = queues.mMidiPackets.data();
    record.mOutputMidi = queues.mOutputMidiPackets.data();
    Processor::KestovaMIDIPacket packet;
    while (queues.mMidiInputQueue.Pop(packet))
        ProcessMidiEventInSlots(slot, record, packet, true);

    bool result = true;
    // A host rendering ahead (prefetch) or a bounce (offline) plays the controllers' values as
    // they come: a pickup or scaled take-over would leave automation unheard until it crosses the
    // current value, and no hand is on the hardware then.
    const bool offline = host.processMode == Steinberg::Vst::kPrefetch || host.processMode == Steinberg::Vst::kOffline ||
                         record.mTransportState == 1;
    // Narrower than the local flag above: prefetch and the transport state do not set it.
    // ForwardHostParameterChanges reads it to decide whether a preset-loading controller is handed
    // over, so it has to be set before that call.
    mHostOffline = host.processMode == Steinberg::Vst::kOffline;
    if (host.inputParameterChanges != nullptr)
        result = ForwardHostParameterChanges(*host.inputParameterChanges, record, slot, engineHost, offline);

    // A block without events (the usual idle block) looks nothing up: the channel's parameter is
    // found by name.
    const bool events = host.inputEvents != nullptr && host.inputEvents->getEventCount() > 0;
    // Limited to slot 0's pass so that the same host events are not queued again for each further
    // slot. When the caller delivers the load events itself, queuing them here as well would load
    // a preset twice.
    if (events && slot == 0 && !mLoadEventsByCaller)
        QueueProgramChanges(*host.inputEvents);
    // Host events come after the queued packets in the record. A failed parameter forward does not
    // stop them: the result is only reported once the notes have been routed.
    if (events)
        MidiRouting::RouteHostMidiInput(*host.inputEvents, record, SelectedMidiChannel(),
                                        [&](const Processor::KestovaMIDIPacket& p) {
                                            ProcessMidiEventInSlots(slot, record, p, false);
                                        });
    return result;
}

// Turns the host's parameter queues into engine packets for one slot. Each queue's id is resolved
// first, from a controller helper to its assigned parameter where needed, then checked against
// this slot, and its points are played in order. Linked parameters and macro targets follow from
// the points collected on the way. An unknown or unconnected parameter makes the result false, but
// the remaining queues are still handled.
bool ProcessDataManager::ForwardHostParameterChanges(Steinberg::Vst::IParameterChanges& changes,
                                                     KestovaProcessData& record, std::uint32_t slot,
                                                     PlugInsManager& engineHost, bool offline)
{
    // A host's counts are read as claims: one block reads at most as many queues, and points
    // over all of them, as its packet list holds, so a count that lies costs a bounded time.
    const Steinberg::int32 hostQueueCount = changes.getParameterCount();
    if (mController == nullptr || hostQueueCount <= 0)
        return true;
    const Steinberg::int32 queueCount = std::min<Steinberg::int32>(hostQueueCount, kParamPacketCapacity);
    // The point budget is shared by the queues in host order. With 10 points left, a queue of 15
    // gets its first 10 and the queues after it get none.
    Steinberg::int32 pointsLeft = kParamPacketCapacity;
    if (hostQueueCount > queueCount)
        KLOG_AT("process", LOG_ERROR, "too many parameter queues in input, some are ignored");
    InstrumentParamDescProxy& registry = mController->GetParamDescProxy();
    const std::int32_t firstHelper = registry.GetFirstMIDICCHelperVstIndex();
    IParamMappingMgr* mapping = mController->GetParamMappingMgr();
    bool mappingActive = mapping != nullptr;
    // Mapping counts as active only while no mapping page is on; the loop ends at the first page
    // found on. The manager pointer itself stays usable, so the macro step at the end of the loop
    // does not depend on this flag.
    for (std::int32_t page = 0; mappingActive && page < IParamMappingMgr::kMappingPageCount; ++page)
        mappingActive = !mapping->IsMappingPageOn(page);
    IMidiAssignmentSource* assignments = mController->GetMidiAssignmentSource();
    const std::int32_t slotProcessor = engineHost.GetSlotProcessorId(static_cast<std::int32_t>(slot));
    // The echo list is consulted on slot 0's pass alone, so it is also opened there alone; doing
    // it for each slot would start the block's list more than once.
    if (slot == 0)
        mHostEchoes.BeginBlock();

    bool result = true;
    for (Steinberg::int32 q = 0; q < queueCount; ++q)
    {
        Steinberg::Vst::IParamValueQueue* queue = changes.getParameterData(q);
        if (queue == nullptr)
            continue;
        const Steinberg::Vst::ParamID hostId = queue->getParameterId();
        const Steinberg::int32 hostPointCount = queue->getPointCount();
        if (hostPointCount <= 0)
            continue;
        const Steinberg::int32 pointCount = std::min(hostPointCount, pointsLeft);
        if (pointCount < hostPointCount)
            KLOG_AT("process", LOG_ERROR, "too many parameter points in input, some are ignored");
        if (pointCount <= 0)
            continue;
        // The budget is charged before the parameter is identified, so points of a queue that is
        // skipped further down count as well. This keeps the reading bounded whatever the ids turn
        // out to be.
        pointsLeft -= pointCount;

        // The sign test must come first: a missing helper range is negative, and cast to unsigned
        // it would become a very large start index.
        const bool cc = firstHelper >= 0 && InstrumentParamDescProxy::IsMIDICCHelperIndex(
                                                static_cast<std::uint32_t>(firstHelper), hostId);
        MidiControllerAssignment assignment;
        if (cc)
        {
            // The offset counts from the first helper, and its remainder by
            // kMidiCCHelperControllers is the controller number. An offset of
            // kMidiCCHelperControllers + 7 therefore gives controller 7, while the full offset is
            // what the assignment lookup receives.
            const std::uint32_t helperOffset = hostId - static_cast<std::uint32_t>(firstHelper);
            if (mSetUp.load() && assignments != nullptr)
                assignment = SlotProcessData::LookUpMidiController(*assignments, helperOffset, offline);
            // Unassigned, a controller bound to a parameter hosts cannot see drives that one.
            std::uint32_t bound = 0;
            // The lookup reports success as 0. A binding without the internal bit is not taken
            // over, so the target stays -1 and the controller drives nothing through this path.
            if (assignment.target == -1 && slot == 0
                && registry.GetVstIdForMidiMapping(static_cast<std::int32_t>(helperOffset % kMidiCCHelperControllers), bound) == 0
                && (bound & kInternalParamBit) != 0)
                assignment.target = static_cast<std::int32_t>(bound);
            // RPN/NRPN and bank select are finished on the message thread only; while learn
            // is armed every controller also goes there (slot 0's pass hands each point once).
            const bool messageThreadOnly = NeedsMessageThread(helperOffset % kMidiCCHelperControllers);
            // The last argument tells the message thread whether this thread also plays the point.
            // It is true just for an assigned controller that is not reserved for the message
            // thread; otherwise the receiver would have no way to tell a played value from an
            // unplayed one.
            if (slot == 0 && (messageThreadOnly ? !mLoadEventsByCaller : mController->IsMidiLearnArmed()))
                QueueControllerPoints(*queue, pointCount, hostId, !messageThreadOnly && assignment.target != -1);
            // Offline, a controller assigned to a preset-loading button loads through this
            // thread (the controller leaves the host's copy of it alone): a block the caller
            // did not cut hands it over here, and the block's end finishes the load.
            else if (slot == 0 && mHostOffline && !messageThreadOnly && !mLoadEventsByCaller
                     && IsPresetLoadButton(assignment.target))
                QueueControllerPoints(*queue, pointCount, hostId, false);
            // Past this line a controller has a target, so the -1 marker is never cast into a
            // parameter id below. Reserved controllers end here even when they carry an
            // assignment.
            if (messageThreadOnly || assignment.target == -1)
                continue;
        }
        // From here on the work is keyed by the resolved parameter, whether a controller or the
        // host moved it. The host's own id is needed once more, for the echo test.
        const std::uint32_t paramId = cc ? static_cast<std::uint32_t>(assignment.target) : hostId;
        const ParamDescriptor& desc = registry.GetDescriptor(paramId);
        if (desc.mName.empty())
        {
            KLOG_AT("process", LOG_ERROR, "error paramid unknown");
            result = false;
            continue;
        }
        // Slot 0's performance controllers also drive their transfer targets in this slot's
        // engine, point for point (the gates are read now, on this thread).
        if (slot != 0 && (paramId & ~kInternalParamBit) < kParamIdsPerSlot
            && mController->GetTransferTargets(paramId, mTransferTargets))
            ForwardTransferPoints(*queue, pointCount, record, engineHost, slot, paramId, cc ? &assignment : nullptr, assignments);

        // A parameter bound for the engine passes three gates: its id must belong to this slot,
        // its processor must be the one loaded here, and it must have an engine binding. The first
        // two skip quietly, as another slot or instrument is meant; a missing binding is an error.
        // A parameter outside the engine with processor index -1 is left to slot 0's pass.
        if (desc.mSentToEngine)
        {
            // Its packet would land in another slot's list while this record counted it.
            if ((paramId & ~kInternalParamBit) / kParamIdsPerSlot != slot)
                continue;
            if (static_cast<std::int32_t>(slot) >= engineHost.GetSlotCount())
                KLOG_AT("process", LOG_ERROR, "invalid processor slot id");
            if (desc.mProcessorIndex != slotProcessor)
                continue;
            if (desc.mEngineBinding == -1)
            {
                KLOG_AT("process", LOG_ERROR, "can't forward parameter ", desc.mName,
                        " as it was not connected to a processor param");
                result = false;
                continue;
            }
        }
        else if (desc.mProcessorIndex == -1 && slot != 0)
            continue;

        // Both lists are members reused from queue to queue, so they are emptied here. Without
        // that, the points of the previous parameter would be replayed on this one's linked
        // parameters.
        mParamPoints.clear();
        mLinkedParamIds.clear();
        if (mappingActive)
            mController->GetLinkedParameters(paramId, mLinkedParamIds);
        // Points are kept only when a later step can use them: the macro targets need a mappable
        // parameter, the linked ones a non-empty list. The engine packets are written either way.
        const bool collect = mapping != nullptr && (desc.mMappable || !mLinkedParamIds.empty());
        const auto id = static_cast<std::int32_t>(paramId);

        for (Steinberg::int32 j = 0; j < pointCount; ++j)
        {
            Steinberg::int32 offset = 0;
            Steinberg::Vst::ParamValue x = 0.0;
            // A point that cannot be read or is not a number is dropped by itself; the later
            // points of the queue still play and the result stays true.
            if (queue->getPoint(j, offset, x) != Steinberg::kResultOk || std::isnan(x))
            {
                KLOG_AT("process", LOG_ERROR, "error when reading event");
                continue;
            }
            float v = static_cast<float>(x);
            // The host sending back a value a learned controller drove here: already played.
            if (!cc && slot == 0 && mHostEchoes.IsEcho(hostId, v))
                continue;
            // For a controller, v is worked out from the assignment and the parameter's current
            // value, which is read afresh for each point. A false return means the point has no
            // effect, for instance while a pickup has not yet caught the value.
            if (cc && !SlotProcessData::MidiControllerPointValue(assignment, *assignments, x,
                                                                 ReadValueCache(paramId, 0.0f), v))
                continue;
            // The engine sees these two switches as a pulse: 1.0, then 0.0 at the same offset.
            if (id == mAllNotesOffIndex || id == mAllSoundsOffIndex)
            {
                // The 1.0 half of the pulse is collected too, so linked parameters get both edges.
                // Setting v to 0.0 lets the common code below write the second half.
                if (collect)
                    mParamPoints.push_back({1.0f, offset});
                AddParameterPacketOnAudioEngineQueue(record, engineHost, id, 1.0f, offset, false);
                v = 0.0f;
            }
            if (collect)
                mParamPoints.push_back({v, offset});
            AddParameterPacketOnAudioEngineQueue(record, engineHost, id, v, offset, false);
        }

        if (mapping == nullptr)
            continue;
        // Linked packets are written after the source's own points, one linked parameter at a time
        // with its points in order. The true flag sets them apart from the direct writes above,
        // which pass false.
        if (mappingActive)
            for (const std::int32_t linked : mLinkedParamIds)
                for (const ParamPoint& point : mParamPoints)
                    AddParameterPacketOnAudioEngineQueue(record, engineHost, linked, point.mValue, point.mSampleOffset,
                                                         true);
        // The macro step reads the first collected point without a check of its own, so the list
        // must not be empty here. A host change needs an assignable parameter; a controller gets
        // through without that.
        if (desc.mMappable && (desc.mMapAssignable || cc) && !mParamPoints.empty())
            WriteMacroTargetPackets(record, engineHost, slot, paramId, desc, *mapping);
    }
    return result;
}

// Hands the program changes of a whole, uncut host block to the message thread. The masks bring
// the fields into MIDI range: a value of -1 becomes program 127 and a channel of 17 becomes 1.
void ProcessDataManager::QueueProgramChanges(Steinberg::Vst::IEventList& events)
{
    // The host's count may be anything: no more events are read than the MIDI routing reads.
    const Steinberg::int32 count = MidiRouting::ClampHostEventCount(events.getEventCount(), 0);
    for (Steinberg::int32 index = 0; index < count; ++index)
    {
        Steinberg::Vst::Event event{};
        if (events.getEvent(index, event) != Steinberg::kResultOk
            || event.type != Steinberg::Vst::Event::kLegacyMIDICCOutEvent
            || event.midiCCOut.controlNumber != Steinberg::Vst::kCtrlProgramChange)
            continue;
        const ControllerEventForMessageThread change{kProgramChangeEvent, static_cast<float>(event.midiCCOut.value & 0x7F),
                                                     false, event.midiCCOut.channel & 0x0F};
        // The push comes before the count is raised with release order, so a thread that reads the
        // count with acquire order also sees the event. If the push fails, the event is lost and
        // only the drop counter records it.
        if (mControllerEventsToMessageThread.Push(change))
            mControllerEventsQueued.fetch_add(1, std::memory_order_release);
        else
            mControllerEventsDropped.fetch_add(1, std::memory_order_relaxed);
    }
}

namespace {

// The type has to be tested first: the controller fields share a union with the other event kinds
// and mean nothing for a note.
bool IsProgramChange(const Steinberg::Vst::Event& event)
{
    return event.type == Steinberg::Vst::Event::kLegacyMIDICCOutEvent
           && event.midiCCOut.controlNumber == Steinberg::Vst::kCtrlProgramChange;
}

// The range is half open, so consecutive pieces of a block never share a frame: with 64 to 128,
// frame 64 is in and 128 belongs to the next piece. The first and last pieces also take offsets
// lying outside the block, such as -3 or one past the end, so that none is lost.
bool InFrames(Steinberg::int32 offset, Steinberg::int32 from, Steinberg::int32 to, bool first, bool last)
{
    return (offset >= from || first) && (offset < to || last);
}

// Adds `frame` to the ascending list `found` of `count` frames unless it is there; a full list
// keeps its earliest frames (the block's end still finishes what a later one would have cut).
std::int32_t InsertFrame(Steinberg::int32* found, std::int32_t count, std::int32_t capacity, Steinberg::int32 frame)
{
    std::int32_t at = 0;
    while (at < count && found[at] < frame)
        ++at;
    if (at < count && found[at] == frame)
        return count;
    // With 10, 20, 30 in a list of capacity 3, inserting 15 drops 30 and gives 10, 15, 20.
    // Inserting 40 changes nothing, since it would come after the last entry of a full list.
    if (count == capacity)
    {
        if (at == count)
            return count;
        --count;
    }
    // The shift runs from the back, so each entry is copied before its place is overwritten.
    for (std::int32_t k = count; k > at; --k)
        found[k] = found[k - 1];
    found[at] = frame;
    return count + 1;
}

} // namespace

// Lists the frames where a program change falls, so a caller can cut the block there. Nothing is
// queued; that is left to QueueLoadEvents. Offsets are pulled into the block: with 512 frames, 600
// becomes 511 and -4 becomes 0.
std::int32_t ProcessDataManager::FindProgramChangeFrames(Steinberg::Vst::IEventList& events, Steinberg::int32 frames,
                                                        Steinberg::int32* found, std::int32_t capacity) const
{
    // An empty block has to leave here, because std::clamp needs its lower bound not to exceed the
    // upper one, and frames - 1 would be -1.
    if (frames <= 0 || capacity <= 0)
        return 0;
    std::int32_t count = 0;
    const Steinberg::int32 total = MidiRouting::ClampHostEventCount(events.getEventCount(), 0);
    for (Steinberg::int32 index = 0; index < total; ++index)
    {
        Steinberg::Vst::Event event{};
        if (events.getEvent(index, event) != Steinberg::kResultOk || !IsProgramChange(event))
            continue;
        // Kept sorted and unique: a block carries a handful at most.
        count = InsertFrame(found, count, capacity, std::clamp(event.sampleOffset, Steinberg::int32{0}, frames - 1));
    }
    return count;
}

// Negative ids are refused before the comparison, so an unassigned controller's -1 cannot match a
// stored negative entry. Relaxed loads are enough, as each button id is used by itself and nothing
// else is read on the strength of it.
bool ProcessDataManager::IsPresetLoadButton(std::int32_t paramId) const noexcept
{
    if (paramId < 0)
        return false;
    for (const auto& button : mPresetLoadButtons)
        if (button.load(std::memory_order_relaxed) == paramId)
            return true;
    return false;
}

// Tells whether a controller helper can lead to a preset load. The reserved controllers qualify by
// their number alone, before any assignment is consulted; another one qualifies only if its
// assigned target is a preset-loading button. The lookup is made as offline, whatever mode the
// host is in.
bool ProcessDataManager::IsLoadHelper(Steinberg::Vst::ParamID helperId, std::int32_t firstHelper) const noexcept
{
    if (firstHelper < 0 || !InstrumentParamDescProxy::IsMIDICCHelperIndex(static_cast<std::uint32_t>(firstHelper), helperId))
        return false;
    const std::uint32_t offset = helperId - static_cast<std::uint32_t>(firstHelper);
    if (NeedsMessageThread(offset % kMidiCCHelperControllers))
        return true;
    // While learn is armed the block's own set-up hands every controller over already.
    IMidiAssignmentSource* assignments = mController != nullptr ? mController->GetMidiAssignmentSource() : nullptr;
    if (assignments == nullptr || !mSetUp.load() || mController->IsMidiLearnArmed())
        return false;
    return IsPresetLoadButton(SlotProcessData::LookUpMidiController(*assignments, offset, true).target);
}

// Extends the list FindProgramChangeFrames began: count is the number of frames already in it, and
// the new total is returned. Only controllers assigned to preset-loading buttons add frames.
// Reserved ones, such as bank select, are skipped because they do not ask for a cut of their own.
std::int32_t ProcessDataManager::AddMappedLoadFrames(Steinberg::Vst::IParameterChanges& changes, Steinberg::int32 frames,
                                                    Steinberg::int32* found, std::int32_t count,
                                                    std::int32_t capacity) const
{
    if (frames <= 0 || mController == nullptr)
        return count;
    const std::int32_t firstHelper = mController->GetParamDescProxy().GetFirstMIDICCHelperVstIndex();
    const Steinberg::int32 queueCount = std::min<Steinberg::int32>(changes.getParameterCount(), kParamPacketCapacity);
    for (Steinberg::int32 q = 0; q < queueCount; ++q)
    {
        Steinberg::Vst::IParamValueQueue* queue = changes.getParameterData(q);
        if (queue == nullptr)
            continue;
        const Steinberg::Vst::ParamID id = queue->getParameterId();
        if (firstHelper < 0 || !InstrumentParamDescProxy::IsMIDICCHelperIndex(static_cast<std::uint32_t>(firstHelper), id)
            || NeedsMessageThread((id - static_cast<std::uint32_t>(firstHelper)) % kMidiCCHelperControllers)
            || !IsLoadHelper(id, firstHelper))
            continue;
        const Steinberg::int32 points = std::min<Steinberg::int32>(queue->getPointCount(), kParamPacketCapacity);
        for (Steinberg::int32 j = 0; j < points; ++j)
        {
            Steinberg::int32 offset = 0;
            Steinberg::Vst::ParamValue x = 0.0;
            // The same value range is accepted as when the points are queued, so a block is not
            // cut for a point that would then be refused. Both comparisons are false for a NaN,
            // which drops it as well.
            if (queue->getPoint(j, offset, x) == Steinberg::kResultOk && x >= 0.0 && x <= 1.0)
                count = InsertFrame(found, count, capacity, std::clamp(offset, Steinberg::int32{0}, frames - 1));
        }
    }
    return count;
}

// Queues the load events of one piece of a host block for the message thread, in playing order.
// The queued events carry no frame, so the order of the pushes is the only thing that tells the
// receiver which came first.
void ProcessDataManager::QueueLoadEvents(Steinberg::Vst::IEventList* events, Steinberg::Vst::IParameterChanges* changes,
                                         Steinberg::int32 from, Steinberg::int32 to, bool first, bool last)
{
    // Controller points first, frame by frame: a bank select at the frame of a program change
    // chooses the bank that change counts in. The points and events of one host block come in
    // frame order within their own list; the two lists are merged by frame here.
    const Steinberg::int32 eventCount =
        events != nullptr ? MidiRouting::ClampHostEventCount(events->getEventCount(), 0) : 0;
    Steinberg::int32 nextEvent = 0;
    // The position in the event list outlives each call, so successive calls with rising limits
    // visit an event once. The first event beyond the limit stops the walk and is kept for the
    // next call, which relies on the list being in frame order. The limit is 64 bits wide so that
    // frame - 1 cannot overflow for the lowest 32-bit offset.
    const auto queueEventsBefore = [&](Steinberg::int64 limit) {
        for (; nextEvent < eventCount; ++nextEvent)
        {
            Steinberg::Vst::Event event{};
            if (events->getEvent(nextEvent, event) != Steinberg::kResultOk)
                continue;
            if (event.sampleOffset > limit)
                break;
            if (!IsProgramChange(event) || !InFrames(event.sampleOffset, from, to, first, last))
                continue;
            const ControllerEventForMessageThread change{kProgramChangeEvent,
                                                         static_cast<float>(event.midiCCOut.value & 0x7F), false,
                                                         event.midiCCOut.channel & 0x0F};
            if (mControllerEventsToMessageThread.Push(change))
                mControllerEventsQueued.fetch_add(1, std::memory_order_release);
            else
                mControllerEventsDropped.fetch_add(1, std::memory_order_relaxed);
        }
    };

    const std::int32_t firstHelper =
        mController != nullptr ? mController->GetParamDescProxy().GetFirstMIDICCHelperVstIndex() : -1;
    const Steinberg::int32 queueCount =
        changes != nullptr && firstHelper >= 0 ? std::min<Steinberg::int32>(changes->getParameterCount(), kParamPacketCapacity) : 0;
    // Calls visit(id, offset, value) for each point of the preset-loading controllers' queues.
    const auto forEachLoadPoint = [&](const auto& visit) {
        // The host's queues are walked anew on each call, twice for each frame found. That spares
        // a sorted copy on the audio thread, and the limits on queues and points bound each walk.
        for (Steinberg::int32 q = 0; q < queueCount; ++q)
        {
            Steinberg::Vst::IParamValueQueue* queue = changes->getParameterData(q);
            if (queue == nullptr)
                continue;
            const Steinberg::Vst::ParamID id = queue->getParameterId();
            if (!IsLoadHelper(id, firstHelper))
                continue;
            const Steinberg::int32 points = std::min<Steinberg::int32>(queue->getPointCount(), kParamPacketCapacity);
            for (Steinberg::int32 j = 0; j < points; ++j)
            {
                Steinberg::int32 offset = 0;
                Steinberg::Vst::ParamValue x = 0.0;
                if (queue->getPoint(j, offset, x) == Steinberg::kResultOk)
                    visit(id, offset, x);
            }
        }
    };
    // Each pass takes the earliest frame left among the message-thread controllers' points.
    Steinberg::int64 done = std::numeric_limits<Steinberg::int64>::min();
    // Take program changes at frames 50 and 100 and a bank select at 100. The pass for frame 100
    // first queues the change at 50, then the bank select; the final call after the loop queues
    // the change at 100, which so counts in the new bank.
    for (;;)
    {
        Steinberg::int64 frame = std::numeric_limits<Steinberg::int64>::max();
        forEachLoadPoint([&](Steinberg::Vst::ParamID, Steinberg::int32 offset, Steinberg::Vst::ParamValue) {
            // Values are not looked at here, so a point with an unusable value can still choose a
            // frame. The second walk refuses it and the frame is then marked as done, so it cannot
            // hold the loop up.
            if (offset > done && offset < frame && InFrames(offset, from, to, first, last))
                frame = offset;
        });
        // The 64-bit maximum cannot be a real offset, so finding it unchanged means no point is
        // left in this piece.
        if (frame == std::numeric_limits<Steinberg::int64>::max())
            break;
        queueEventsBefore(frame - 1);
        forEachLoadPoint([&](Steinberg::Vst::ParamID id, Steinberg::int32 offset, Steinberg::Vst::ParamValue x) {
            if (offset != frame || !(x >= 0.0 && x <= 1.0))
                return;
            if (mControllerEventsToMessageThread.Push({id, static_cast<float>(x), false}))
                mControllerEventsQueued.fetch_add(1, std::memory_order_release);
            else
                mControllerEventsDropped.fetch_add(1, std::memory_order_relaxed);
        });
        // Only later frames qualify in the next pass. Since this value rises each time, the loop
        // ends and no point is queued twice.
        done = frame;
    }
    queueEventsBefore(std::numeric_limits<Steinberg::int64>::max());
}

// Expects a bare controller number, so callers reduce the helper offset first. The block's set-up,
// the load test and the frame search share this one list; a controller added here is no longer
// played on the audio thread.
bool ProcessDataManager::NeedsMessageThread(std::uint32_t controller) noexcept
{
    switch (controller)
    {
    case 0:   // bank select MSB
    case 32:  // bank select LSB
    case 6:   // data entry MSB
    case 38:  // data entry LSB
    case 98:  // NRPN number LSB
    case 99:  // NRPN number MSB
    case 100: // RPN number LSB
    case 101: // RPN number MSB
        return true;
    default:
        return false;
    }
}

// Copies a queue's points to the message thread without using them up, so the caller can still
// play the same queue afterwards. The range test is written in the negative so that a NaN is
// refused too.
void ProcessDataManager::QueueControllerPoints(Steinberg::Vst::IParamValueQueue& queue, Steinberg::int32 pointCount,
                                               std::uint32_t helperId, bool drivenOnAudio)
{
    for (Steinberg::int32 j = 0; j < pointCount; ++j)
    {
        Steinberg::int32 offset = 0;
        Steinberg::Vst::ParamValue x = 0.0;
        if (queue.getPoint(j, offset, x) != Steinberg::kResultOk || !(x >= 0.0 && x <= 1.0))
            continue;
        if (mControllerEventsToMessageThread.Push({helperId, static_cast<float>(x), drivenOnAudio}))
            mControllerEventsQueued.fetch_add(1, std::memory_order_release);
        else
            mControllerEventsDropped.fetch_add(1, std::memory_order_relaxed);
    }
}

// Plays the points of a slot 0 parameter on its transfer targets in this slot. The target list
// must have been filled by GetTransferTargets just before the call. The points come through the
// source's assignment, so a take-over is judged against the source parameter's cached value and
// not the target's.
void ProcessDataManager::ForwardTransferPoints(Steinberg::Vst::IParamValueQueue& queue, Steinberg::int32 pointCount,
                                               KestovaProcessData& record, PlugInsManager& engineHost,
                                               std::uint32_t slot, std::uint32_t paramId,
                                               const MidiControllerAssignment* assignment,
                                               IMidiAssignmentSource* assignments)
{
    for (const std::uint32_t target : mTransferTargets)
    {
        // Only this record's slot: the other slot's targets are queued in its own pass.
        if ((target & ~kInternalParamBit) / kParamIdsPerSlot != slot)
            continue;
        for (Steinberg::int32 j = 0; j < pointCount; ++j)
        {
            Steinberg::int32 offset = 0;
            Steinberg::Vst::ParamValue x = 0.0;
            if (queue.getPoint(j, offset, x) != Steinberg::kResultOk || std::isnan(x))
                continue; // logged by slot 0's own pass
            float v = static_cast<float>(x);
            // Without an assignment the host moved the parameter itself and its value is used as
            // it is. With one, the value is recomputed, and a point is dropped when that yields
            // nothing.
            if (assignment != nullptr
                && (assignments == nullptr
                    || !SlotProcessData::MidiControllerPointValue(*assignment, *assignments, x,
                                                                  ReadValueCache(paramId, 0.0f), v)))
                continue;
            AddParameterPacketOnAudioEngineQueue(record, engineHost, static_cast<std::int32_t>(target), v, offset,
                                                 false);
        }
    }
}

// Leaves in mMappedTargets what one value of a macro means for this slot. The lists are scratch
// members, so each call replaces the previous result. The computation reads the value cache, and
// the cache is then updated before the list is narrowed, so targets in other slots are stored too
// although no packet is written for them here.
void ProcessDataManager::ComputeSlotMacroTargets(IParamMappingMgr& mapping, std::uint32_t paramId, float value,
                                                 std::uint32_t slot)
{
    InstrumentParamDescProxy& registry = mController->GetParamDescProxy();
    mMappingBaseValues.clear();
    mMappedTargets.clear();
    mMappingScratch.clear();
    mapping.GetBaseValues(mMappingBaseValues);
    mapping.ComputeMappedTargets(paramId, ParamValue(value), mValueCache.data(), mMappedTargets, mMappingBaseValues,
                                 mMappingScratch);
    for (const MappedTarget& target : mMappedTargets)
    {
        if (target.mParamId < 0)
            continue;
        const auto id = static_cast<std::uint32_t>(target.mParamId);
        const ParamDescriptor& d = registry.GetDescriptor(id);
        // Stored for targets outside slot 0 that are mappable and driven by more than one mapping.
        if (d.mMappingCount > 1 && d.mMappable && (id & ~kInternalParamBit) >= kParamIdsPerSlot)
            StoreInValueCache(id, target.mValue);
    }
    // An id is slot times kParamIdsPerSlot plus index, with the internal bit masked off, so 2 *
    // kParamIdsPerSlot + 5 belongs to slot 2 and is dropped on any other pass. A target the engine
    // does not receive stays if it has a master parameter, since the master may be sent in its
    // place.
    const auto elsewhere = [&](const MappedTarget& target) {
        if (target.mParamId < 0)
            return true;
        const auto id = static_cast<std::uint32_t>(target.mParamId);
        if ((id & ~kInternalParamBit) / kParamIdsPerSlot != slot)
            return true;
        const ParamDescriptor& d = registry.GetDescriptor(id);
        return !d.mSentToEngine && d.mMasterParamId == -1;
    };
    mMappedTargets.erase(std::remove_if(mMappedTargets.begin(), mMappedTargets.end(), elsewhere),
                         mMappedTargets.end());
}

// Writes packets for each macro target at each collected point. The first point is computed at
// once, because its target count is needed for the room check before anything is written.
void ProcessDataManager::WriteMacroTargetPackets(KestovaProcessData& record, PlugInsManager& engineHost,
                                                 std::uint32_t slot, std::uint32_t paramId,
                                                 const ParamDescriptor& desc, IParamMappingMgr& mapping)
{
    ComputeSlotMacroTargets(mapping, paramId, mParamPoints.front().mValue, slot);
    const auto targetCount = static_cast<std::uint32_t>(mMappedTargets.size());
    const auto pointCount = static_cast<std::uint32_t>(mParamPoints.size());
    // It is all or nothing: 3 targets at 4 points need 12 free places, and with 11 the macro is
    // skipped so that no target gets half a movement. The product is taken in 64 bits so that it
    // cannot wrap and pass the test.
    if (kParamPacketCapacity - record.mParameterChangesNb < static_cast<std::uint64_t>(targetCount) * pointCount)
    {
        KLOG_AT("process", LOG_ERROR, "too many param messages in input, overflow, mappable param ", desc.mName,
                " ignored");
        return;
    }
    InstrumentParamDescProxy& registry = mController->GetParamDescProxy();
    PlugInHandler* handler = engineHost.GetHandler(static_cast<std::int32_t>(slot));
    // Point 0 reuses the list computed above, so points must be asked for from 0 upward. The
    // returned reference is to the shared member and changes with the next point.
    const auto targetsOf = [&](std::uint32_t point) -> const MappedTargetList& {
        if (point > 0)
            ComputeSlotMacroTargets(mapping, paramId, mParamPoints[point].mValue, slot);
        return mMappedTargets;
    };
    const auto build = [&](const MappedTarget& target, std::uint32_t point, ParameterPacket& packet) {
        auto id = static_cast<std::uint32_t>(target.mParamId);
        float value = target.mValue;
        const ParamDescriptor* d = &registry.GetDescriptor(id);
        // A target that is not sent itself is redirected to its master with the value mirrored:
        // 0.25 becomes 0.75. The descriptor is exchanged as well, so the tests below judge the
        // master.
        if (!d->mSentToEngine && d->mMasterParamId != -1)
        {
            id = static_cast<std::uint32_t>(d->mMasterParamId);
            value = 1.0f - value;
            d = &registry.GetDescriptor(id);
        }
        // Only the last point reaches the cache, which should hold the state at the end of the
        // movement. The store comes before the packet test, so a target without a packet is still
        // recorded.
        if (point + 1 == pointCount)
            StoreInValueCache(id, value);
        if (handler == nullptr || !d->mSentToEngine || !handler->CreateParameterPacket(*d, value, packet))
            return false;
        // The offset is taken from the source's point, so the targets move at the same frame as
        // the macro that drives them.
        packet.mSampleOffset = mParamPoints[point].mSampleOffset;
        return true;
    };
    const std::uint32_t written = SlotProcessData::WriteMacroTargetPackets(
        QueuesOf(slot)->mParamPackets.data(), record.mParameterChangesNb, targetCount, pointCount, targetsOf, build);
    // Advanced by what was written, which can be less than planned because the builder refuses
    // targets that have no packet.
    record.mParameterChangesNb += written;
}

// Splits an id into slot and index; the internal bit chooses between the slot's two value lists.
// Both the slot and the index are checked, so an id beyond the cache yields the fallback instead
// of a read outside it.
float ProcessDataManager::ReadValueCache(std::uint32_t paramId, float fallback) const noexcept
{
    const std::uint32_t withoutBit = paramId & ~kInternalParamBit;
    const std::uint32_t slot = withoutBit / kParamIdsPerSlot;
    const std::uint32_t index = withoutBit % kParamIdsPerSlot;
    if (slot >= static_cast<std::uint32_t>(kCacheSlots))
        return fallback;
    const std::vector<float>& values =
        (paramId & kInternalParamBit) != 0 ? mValueCache[slot].mInternal : mValueCache[slot].mVst;
    return index < values.size() ? values[index] : fallback;
}

// The parameter is found by name on each call, which is why set-up asks only for blocks with
// events. Without a controller or such a parameter the result is 0.
std::int32_t ProcessDataManager::SelectedMidiChannel() const
{
    static const std::string kMidiChannelName = "MIDI Channel";
    if (mController == nullptr)
        return 0;
    std::uint32_t index = 0;
    if (!mController->GetParamDescProxy().GetParamIndexFromName(0, kMidiChannelName, index))
        return 0;
    // A host parameter: its value read whole, never through the bytes of its value object, which
    // the message thread refreshes.
    bool changed = false;
    const float value = mController->GetParamFloat(MakeParamId(0, index), changed);
    return MidiRouting::SelectedChannelFromValue(value);
}

// ---------------------------------------------------------------------------------------------
// Tear-down

bool ProcessDataManager::TearDownKestovaProcessData(KestovaProcessData& record, Steinberg::Vst::ProcessData& host,
                                                    std::uint32_t slot, PlugInsManager& engineHost)
{
    // The same test as in set-up: a slot that was refused there has no queues, and its record is
    // left untouched here.
    SlotQueues* const slotQueues = QueuesOf(slot);
    if (slotQueues == nullptr)
    {
        KLOG_AT("process", LOG_ERROR, kWrongThread);
        return false;
    }
    SlotQueues& queues = *slotQueues;
    // While the slot's parameter output is blocked, the engine's parameters are not read and the
    // next set-up zeroes their count. Messages, feedback and notes are still handled in such a
    // block.
    TakeOutputMessages(record, slot);
    if (!mParamOutputBlocked[slot].load())
        TakeOutputParameters(record, slot, engineHost);

    // The messages are handed on after the engine has run and before the next set-up overwrites
    // their storage. Clearing the count and pointer afterwards keeps a second tear-down from
    // handing them on again.
    for (std::uint32_t i = 0; record.mDataMessages != nullptr && i < record.mDataMessagesNb; ++i)
        queues.mConsumedMessageQueue.Push(record.mDataMessages[i]);
    record.mDataMessagesNb = 0;
    record.mDataMessages = nullptr;

    WriteFeedbackStreams(record, slot);

    if (host.outputEvents != nullptr)
        MidiRouting::SendOutputNotesToHost(record, *host.outputEvents);
    UpdateKeyboardDisplay(record, slot);
    return true;
}

// Translates the engine's own parameter index into a parameter id before queuing a message. An
// index the registry does not know skips that message alone. The count is zeroed at the end even
// when no controller was there to take them.
void ProcessDataManager::TakeOutputMessages(KestovaProcessData& record, std::uint32_t slot)
{
    std::uint32_t count = record.mOutputMessages != nullptr ? record.mOutputMessagesNb : 0;
    if (count > kMaxOutputMessagesPerBlock)
    {
        KLOG_AT("process", LOG_ERROR, "overflow too many output messages");
        count = kMaxOutputMessagesPerBlock;
    }
    for (std::uint32_t i = 0; i < count && mController != nullptr; ++i)
    {
        const Processor::DataMessage& message = record.mOutputMessages[i];
        std::uint32_t paramId = 0;
        if (!mController->GetParamDescProxy().GetParamIdFromEngineIndex(static_cast<std::int32_t>(slot),
                                                                        static_cast<std::int32_t>(message.mIndex),
                                                                        paramId))
        {
            KLOG_AT("parameters", LOG_ERROR, "Audio Engine parameter not found on processor (ProcessorParamId =",
                    message.mIndex, ")");
            continue;
        }
        // The descriptor says whether this parameter's messages may be lost, and the push receives
        // that along with the message.
        const bool mayLose = mController->GetParamDescProxy().GetDescriptor(paramId).mMayLoseEngineMessages;
        SlotProcessData::PushOutputMessage(QueuesOf(slot)->mMessageOutputQueue, static_cast<std::int32_t>(paramId),
                                           message, mayLose);
    }
    record.mOutputMessagesNb = 0;
}

// Brings the engine's parameter values back to the parameter's scale and queues them for output.
// Without a handler the raw value is passed on and the error logged.
void ProcessDataManager::TakeOutputParameters(KestovaProcessData& record, std::uint32_t slot,
                                              PlugInsManager& engineHost)
{
    const std::uint32_t count = record.mOutputParameters != nullptr ? record.mOutputParametersNb : 0;
    PlugInHandler* handler = engineHost.GetHandler(static_cast<std::int32_t>(slot));
    for (std::uint32_t i = 0; i < count && mController != nullptr; ++i)
    {
        const ParameterPacket& out = record.mOutputParameters[i];
        std::uint32_t paramId = 0;
        InstrumentParamDescProxy& registry = mController->GetParamDescProxy();
        if (!registry.GetParamIdFromEngineIndex(static_cast<std::int32_t>(slot), static_cast<std::int32_t>(out.mIndex),
                                                paramId))
        {
            KLOG_AT("parameters", LOG_ERROR, "Audio Engine parameter not found on processor (ProcessorParamId =",
                    out.mIndex, ")");
            continue;
        }
        float value = out.mValue;
        if (handler != nullptr)
            value = handler->ScaleIProcessorValueToParam(registry.GetDescriptor(paramId), value);
        else
            KLOG_AT("process", LOG_ERROR, "invalid processor slot id");
        // A refused packet ends the loop, and the packets behind it are dropped with the count.
        // The flag keeps the following tear-downs from trying again, and it belongs to this slot,
        // so the others keep reporting.
        if (!AddParameterPacketOnOutputQueue({paramId, out.mSampleOffset, value}, slot))
        {
            // Until the next tick has drained the queue.
            mParamOutputBlocked[slot].store(true);
            break;
        }
    }
    record.mOutputParametersNb = 0;
}

// Copies the engine's feedback buffers into the slot's streams. If the engine reports more
// feedbacks than there are streams, none is written, so the loop below can index the streams
// without a check.
void ProcessDataManager::WriteFeedbackStreams(const KestovaProcessData& record, std::uint32_t slot)
{
    auto& streams = QueuesOf(slot)->mFeedbackStreams;
    if (record.mFeedbacksNb > streams.size())
    {
        KLOG_AT("param", LOG_ERROR, "Too many feedback streams in the engine");
        return;
    }
    if (record.mFeedbacks == nullptr || record.mFrames <= 0)
        return;
    // The frame count is known to be positive here, so the cast to unsigned is exact. The limit is
    // the length of the handler's feedback buffers: a longer block writes only that many frames.
    const auto frames = static_cast<std::uint64_t>(std::min(record.mFrames, PlugInHandler::kFeedbackBufferFrames));
    for (std::uint32_t i = 0; i < record.mFeedbacksNb; ++i)
    {
        // A stream may be absent or have no buffer; it is passed over and the others are still
        // written.
        FeedbackStreamBuffer* buffer = streams[i] != nullptr ? streams[i]->GetBuffer() : nullptr;
        if (buffer != nullptr && record.mFeedbacks[i] != nullptr)
            buffer->Write(record.mFeedbacks[i], frames);
    }
}

} // namespace Kestova::WrapperLib
