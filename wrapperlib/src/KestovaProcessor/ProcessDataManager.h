#pragma once

// Every queue between the plug-in controller (message thread) and the engine slots (audio
// thread), per slot: values and data blocks the controller sends outside the host's own
// parameter changes and the editor keyboard's notes, towards the engine; the engine's output
// parameters, output messages and feedback streams, back. A 20 ms timer on the message thread
// drains the return queues into the controller. The manager also keeps, per slot, the last
// value sent towards the engine for each parameter (the value cache).
//
// Threads: SetUp, PushParamDataFromProcessorNotify, InitParamCache, ClearSlotQueues and
// SetUpFeedbackStreams on the controller's thread (one at a time); timerCallback on the message
// thread; AddParameterPacketOnAudioEngineQueue, AddParameterPacketOnOutputQueue and
// GetMandatoryParamItemIndex on the audio thread, which neither locks nor allocates there.
// ClearSlotQueues touches both ends of a slot's rings: only while the slot is disabled in the
// engine host, or at destruction.

#include "basictools/memory/ResidentMemory.h"
#include "engine/interface/KestovaProcessorInterface.h"
#include "wrapperlib/src/KestovaProcessor/FeedbackStream.h"
#include "wrapperlib/src/KestovaProcessor/IParamMappingMgr.h"
#include "wrapperlib/src/KestovaProcessor/IProcessDataController.h"
#include "wrapperlib/src/KestovaProcessor/HostEchoFilter.h"
#include "wrapperlib/src/KestovaProcessor/LockFreeRing.h"
#include "wrapperlib/src/KestovaProcessor/MessageOutputQueue.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <juce_events/juce_events.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Kestova::WrapperLib {

class PlugInsManager;
class IMidiAssignmentSource;
struct MidiControllerAssignment;

// The value cache of one slot, controller scale (normalised), by VST and by internal index.
struct SlotValueCache
{
    std::vector<float> mVst;
    std::vector<float> mInternal;
};

// One point of a host parameter queue.
struct ParamPoint
{
    float mValue = 0.0f;
    std::int32_t mSampleOffset = 0;
};

// The queues of one slot. Arrays are reused block after block (their counts live in the block
// record, which points at them); rings carry one direction between two threads each.
struct SlotQueues
{
    static constexpr std::size_t kParamPacketCount = 16384;
    static constexpr std::size_t kDataMessageCount = 4096;
    static constexpr std::size_t kMidiPacketCount = 1024;
    static constexpr std::size_t kOutputMidiCount = 256;
    static constexpr std::size_t kMappedParamCount = 1792;
    static constexpr std::size_t kParamOutputCount = 512;

    SlotQueues();

    // The queue block (megabytes) comes resident in one go rather than a page fault per page
    // as the constructors clear it.
    // A block of its own on one 2 MiB page: one fault instead of one per 4 KiB page.
    static std::size_t BlockBytes(std::size_t bytes) { return std::max(bytes, kResidentHugePageBytes); }
    static void* operator new(std::size_t bytes) { return AllocateResident(BlockBytes(bytes)); }
    static void operator delete(void* block, std::size_t bytes) noexcept { ReleaseResident(block, BlockBytes(bytes)); }

    // Audio thread only; handed to the engine through the block record.
    std::array<Processor::ParameterPacket, kParamPacketCount> mParamPackets;
    std::array<Processor::DataMessage, kDataMessageCount> mDataMessages;
    std::array<Processor::KestovaMIDIPacket, kMidiPacketCount> mMidiPackets;
    // The engine's empty default output MIDI list.
    std::array<Processor::KestovaMIDIPacket, kOutputMidiCount> mOutputMidiPackets;

    // Controller thread -> audio thread.
    LockFreeRing<Processor::ParameterPacket, kParamPacketCount> mParamInputQueue;
    // Each message owns a copy of its data (MakeMessageData); it travels on through
    // mConsumedMessageQueue, and the timer frees it.
    LockFreeRing<Processor::DataMessage, kDataMessageCount> mMessageInputQueue;
    // Audio thread, block n -> block n + 1.
    LockFreeRing<Processor::ParameterPacket, kMappedParamCount> mMappedParamQueue;
    // Controller thread (editor keyboard) -> audio thread.
    LockFreeRing<Processor::KestovaMIDIPacket, kMidiPacketCount> mMidiInputQueue;
    // Audio thread -> message thread.
    MessageOutputQueue mMessageOutputQueue;
    LockFreeRing<Processor::ParameterPacket, kParamOutputCount> mParamOutputQueue;
    LockFreeRing<Processor::DataMessage, kDataMessageCount> mConsumedMessageQueue;

    // Written by the audio thread, read by editor widgets under each stream's lock; the list
    // changes only on the controller's thread while the slot is not processed.
    std::vector<std::unique_ptr<FeedbackStream>> mFeedbackStreams;
};

// JUCE's GUI layer for as long as the manager lives (JUCE counts its users process-wide: the
// first starts it, the last shuts it down). A base ahead of the timer, since JUCE's initialiser
// class is final: it is made first and goes last.
class JuceGuiInitialiser
{
    juce::ScopedJuceInitialiser_GUI mInitialiser;
};

class ProcessDataManager : private JuceGuiInitialiser, public juce::Timer
{
public:
    static constexpr std::int32_t kQueueSlots = 4;  // the queue block's slots, 0 to 3
    static constexpr std::int32_t kTimerSlots = 3;  // slots the timer serves
    static constexpr std::int32_t kCacheSlots = 3;  // slots with a value cache
    static constexpr int kTimerPeriodMs = 20;
    static constexpr std::int32_t kOutputMessagesPerTick = 512;  // budget: at most 514 delivered
    static constexpr std::int32_t kOutputParamsPerTick = 512;    // budget: at most 513 delivered
    static constexpr std::uint32_t kKeyboardNoteCount = 128;
    static constexpr std::uint8_t kNoNote = 255;

    // queueSlots: the slots that may get queues, from slot 0 (at least 1, at most kQueueSlots).
    // Each slot's block is about a megabyte made resident: slot 0's is made here, a part slot's
    // when the slot first gets an engine (PrepareSlotQueues), so that a sound without parts
    // allocates and clears none of theirs.
    explicit ProcessDataManager(std::uint32_t queueSlots = kQueueSlots);
    ~ProcessDataManager() override;
    ProcessDataManager(const ProcessDataManager&) = delete;
    ProcessDataManager& operator=(const ProcessDataManager&) = delete;

    // Binds the controller; set up when it is not null. A second call is logged and replaces it.
    void SetUp(IProcessDataController* controller);
    bool IsSetUp() const noexcept { return mSetUp.load(); }

    // One controller value or data block (`size` bytes at `data`) towards the engine of the
    // id's slot: at once while deferred delivery is off, else queued for the slot's next block.
    bool PushParamDataFromProcessorNotify(std::int32_t paramId, const void* data, std::uint64_t size,
                                          PlugInsManager& engineHost);

    // Audio thread: one host parameter point into the record's parameter list (or, `mapped`,
    // into the slot's mapped queue for its next block); the value cache takes the value.
    bool AddParameterPacketOnAudioEngineQueue(Processor::KestovaProcessData& record, PlugInsManager& engineHost,
                                              std::int32_t paramId, float value, std::int32_t sampleOffset,
                                              bool mapped);
    // Audio thread: an output parameter (controller id and scale) for the timer to deliver.
    bool AddParameterPacketOnOutputQueue(const Processor::ParameterPacket& packet, std::uint32_t slot);

    // Message thread, every 20 ms: drains slots 0 to 2's return queues into the controller.
    void timerCallback() override;

    // After the slot's parameters are bound to its engine: fills its value cache from the
    // controller's values and finds the all-sounds-off and all-notes-off indices of slot 0.
    void InitParamCache(std::uint32_t slot);

    // Audio thread: the item index of slot 0's mandatory parameter `number` from its current
    // value (centred: minus half the item count less one). `out` is unchanged when there is
    // no such parameter.
    virtual void GetMandatoryParamItemIndex(std::int32_t& out, std::uint32_t number, bool centred);

    // Audio thread, before the slot's engine runs in a host block: fills the slot's record with
    // the queued packets, the host's parameter changes (MIDI-controller helpers, linked
    // parameters, macro targets) and MIDI, and the channel pointers. False when a parameter
    // change could not be forwarded.
    bool SetUpKestovaProcessData(Steinberg::Vst::ProcessData& host, Processor::KestovaProcessData& record,
                                 std::uint32_t slot, PlugInsManager& engineHost);
    // Audio thread, after the engine ran: its output messages, parameters and feedback streams
    // into the return queues, consumed data to the timer, output notes to the host and the
    // keyboard display. False only for a slot above 3.
    bool TearDownKestovaProcessData(Processor::KestovaProcessData& record, Steinberg::Vst::ProcessData& host,
                                    std::uint32_t slot, PlugInsManager& engineHost);
    // Audio thread: appends the packet to the slot's MIDI list as the slot needs it (slot 0 as
    // it is; layered slots by their channel, key range and transposition). `fromQueue`: a note
    // from the editor's keyboard.
    void ProcessMidiEventInSlots(std::uint32_t slot, Processor::KestovaProcessData& record,
                                 Processor::KestovaMIDIPacket packet, bool fromQueue);

    // Empties every queue of the slot, freeing the data copies and output payloads.
    void ClearSlotQueues(std::uint32_t slot);

    // Makes the slot's stream list `count` long, then sets every stream's rate.
    void SetUpFeedbackStreams(std::uint32_t slot, std::uint32_t count, float sampleRate);

    // Data copies travelling through mMessageInputQueue and mConsumedMessageQueue.
    static void* MakeMessageData(const void* data, std::uint64_t size);
    static void FreeMessageData(const void* data) noexcept;

    // The slots the queue block holds (see the constructor); a slot past them has no queues.
    std::uint32_t GetQueueSlotCount() const { return mQueueSlots; }
    // Controller's thread, before the slot's engine is handed to the audio thread: makes the
    // slot's queues unless it has them. False for a slot past GetQueueSlotCount (or when the
    // memory cannot be had: logged).
    bool PrepareSlotQueues(std::uint32_t slot);
    bool HasSlotQueues(std::uint32_t slot) const noexcept { return QueuesOf(slot) != nullptr; }
    // Controller's thread: the slot's queues, made first when missing (slot below GetQueueSlotCount).
    SlotQueues& GetSlotQueues(std::uint32_t slot)
    {
        PrepareSlotQueues(slot);
        return *QueuesOf(slot);
    }
    // A slot without queues has no streams: an empty list.
    std::vector<std::unique_ptr<FeedbackStream>>& GetFeedbackStreams(std::uint32_t slot)
    {
        SlotQueues* queues = QueuesOf(slot);
        if (queues == nullptr) {
            mNoStreams.clear();
            return mNoStreams;
        }
        return queues->mFeedbackStreams;
    }
    bool IsParamOutputBlocked(std::uint32_t slot) const noexcept { return mParamOutputBlocked[slot].load(); }
    void SetParamOutputBlocked(std::uint32_t slot, bool blocked) noexcept { mParamOutputBlocked[slot].store(blocked); }
    const SlotValueCache& GetValueCache(std::uint32_t slot) const { return mValueCache[slot]; }
    std::int32_t GetAllSoundsOffIndex() const noexcept { return mAllSoundsOffIndex; }
    std::int32_t GetAllNotesOffIndex() const noexcept { return mAllNotesOffIndex; }
    IProcessDataController* GetController() const noexcept { return mController; }

    // A MIDI-controller helper point that arrived inside process and that only the message
    // thread can finish: RPN/NRPN assembly, bank select, or MIDI learn while it is armed.
    struct ControllerEventForMessageThread
    {
        std::uint32_t mHelperId = 0; // kProgramChangeEvent: a program change, the program in mValue
        float mValue = 0.0f;
        bool mDrivenOnAudio = false;
        std::int32_t mChannel = 0;
    };
    static constexpr std::uint32_t kProgramChangeEvent = 0xFFFFFFFFu;
    // Audio thread: queues the program changes among the host's events for the message thread.
    void QueueProgramChanges(Steinberg::Vst::IEventList& events);
    // Audio thread, offline: the caller cuts the host block at its program changes and queues
    // what loads a preset (program changes, bank select) itself, piece by piece, with
    // QueueLoadEvents; the block's own set-up then leaves them alone.
    void SetLoadEventsQueuedByCaller(bool byCaller) noexcept { mLoadEventsByCaller = byCaller; }
    // Audio thread: the frames (0 .. frames - 1, ascending, each once) at which the host's events
    // carry a program change, at most `capacity` of them; their count. An event before the block
    // counts at frame 0, one past it at its last frame.
    std::int32_t FindProgramChangeFrames(Steinberg::Vst::IEventList& events, Steinberg::int32 frames,
                                         Steinberg::int32* found, std::int32_t capacity) const;
    // Audio thread: adds to the `count` frames already in `found` (ascending, each once) the
    // frames of the host's points of every MIDI-controller helper whose controller the MIDI
    // configuration assigns to a preset-loading button (next, previous, validate); the new count.
    std::int32_t AddMappedLoadFrames(Steinberg::Vst::IParameterChanges& changes, Steinberg::int32 frames,
                                     Steinberg::int32* found, std::int32_t count, std::int32_t capacity) const;
    // Any thread, no lock: whether `paramId` is one of slot 0's preset-loading buttons.
    bool IsPresetLoadButton(std::int32_t paramId) const noexcept;
    // Audio thread: queues for the message thread, in the order of their frames (at one frame the
    // controllers before the program changes), the program changes and the bank-select and other
    // message-thread-only controller points of slot 0 (those assigned to a preset-loading button
    // too, unless MIDI learn is armed) whose frames lie in [from, to): `first`
    // takes those before the block too, `last` those past its end.
    void QueueLoadEvents(Steinberg::Vst::IEventList* events, Steinberg::Vst::IParameterChanges* changes,
                         Steinberg::int32 from, Steinberg::int32 to, bool first, bool last);
    static constexpr std::size_t kControllerEventCount = 1024;
    // Message thread (the timer calls it too): hands every queued controller event to the
    // controller in arrival order and logs the events dropped since the last call.
    void DeliverControllerEvents();
    std::uint64_t GetDroppedControllerEventCount() const noexcept { return mControllerEventsDropped.load(); }
    // The controller events the audio thread queued, and those the controller has finished (with
    // what each started: a program change's preset load returns before its event counts). A
    // host's offline render waits for the second to reach the first before its next block.
    std::uint64_t GetQueuedControllerEventCount() const noexcept
    {
        return mControllerEventsQueued.load(std::memory_order_acquire);
    }
    std::uint64_t GetHandledControllerEventCount() const noexcept
    {
        return mControllerEventsHandled.load(std::memory_order_acquire);
    }
    // Message thread: the host points that only echo what the audio thread drove (slot 0).
    HostEchoFilter& GetHostEchoFilter() noexcept { return mHostEchoes; }

protected:
    // Audio thread: the first `pointCount` points of one helper queue into mControllerEventsToMessageThread.
    void QueueControllerPoints(Steinberg::Vst::IParamValueQueue& queue, Steinberg::int32 pointCount,
                               std::uint32_t helperId, bool drivenOnAudio);
    // Controllers whose meaning needs the message thread's state (RPN/NRPN, bank select).
    static bool NeedsMessageThread(std::uint32_t controller) noexcept;
    // Audio thread, offline: whether the caller queues the points of helper `helperId` as load
    // events (message-thread-only controllers, or controllers assigned to a preset-loading button).
    bool IsLoadHelper(Steinberg::Vst::ParamID helperId, std::int32_t firstHelper) const noexcept;

    // Scratch lists of the audio thread's per-block work, reserved at construction.
    static constexpr std::size_t kParamPointReserve = 128;
    static constexpr std::size_t kMappingReserve = 100;

    // Stores `value` in the cache entry of `paramId`; an index beyond its array is not stored.
    void StoreInValueCache(std::uint32_t paramId, float value) noexcept;
    // The parameter's twin in the current macro mapping page, when it has one.
    bool FindMappingTwin(const ParamDescriptor& desc, std::uint32_t paramId, std::uint32_t& twinId) const;
    bool AddParameterPacket(Processor::KestovaProcessData& record, PlugInsManager& engineHost, std::uint32_t paramId,
                            float value, std::int32_t sampleOffset, bool mapped, bool followedLink);
    bool PushKeyboardNote(std::uint32_t paramId, std::int32_t slot, const void* data, std::uint64_t size);
    // Set-up pieces (audio thread).
    bool ForwardHostParameterChanges(Steinberg::Vst::IParameterChanges& changes, Processor::KestovaProcessData& record,
                                     std::uint32_t slot, PlugInsManager& engineHost, bool offline);
    // Queues the first `pointCount` points of slot-0 parameter `paramId` for each of
    // mTransferTargets in `slot`; `assignment` is set when the points come through a MIDI-CC helper.
    void ForwardTransferPoints(Steinberg::Vst::IParamValueQueue& queue, Steinberg::int32 pointCount,
                               Processor::KestovaProcessData& record,
                               PlugInsManager& engineHost, std::uint32_t slot, std::uint32_t paramId,
                               const MidiControllerAssignment* assignment, IMidiAssignmentSource* assignments);
    // The macro `paramId`'s packets for this slot's targets at every collected point.
    void WriteMacroTargetPackets(Processor::KestovaProcessData& record, PlugInsManager& engineHost,
                                 std::uint32_t slot, std::uint32_t paramId, const ParamDescriptor& desc,
                                 IParamMappingMgr& mapping);
    // mMappedTargets := the macro's targets for `value` that belong to `slot`.
    void ComputeSlotMacroTargets(IParamMappingMgr& mapping, std::uint32_t paramId, float value, std::uint32_t slot);
    float ReadValueCache(std::uint32_t paramId, float fallback) const noexcept;
    // The instrument's MIDI channel filter: 0 (all) or 1..16.
    std::int32_t SelectedMidiChannel() const;
    // Tear-down pieces (audio thread).
    void TakeOutputMessages(Processor::KestovaProcessData& record, std::uint32_t slot);
    void TakeOutputParameters(Processor::KestovaProcessData& record, std::uint32_t slot, PlugInsManager& engineHost);
    void WriteFeedbackStreams(const Processor::KestovaProcessData& record, std::uint32_t slot);
    void UpdateKeyboardDisplay(const Processor::KestovaProcessData& record, std::uint32_t slot);

    // One slot's part of a tick; false when an error ended it early.
    bool DrainSlot(std::uint32_t slot);
    // After an arena error: discards the message and the rest of the slot's output messages.
    void DiscardOutputMessages(std::uint32_t slot, OutputMessage& message, ArenaResult error);

    std::atomic<bool> mSetUp{false};
    IProcessDataController* mController = nullptr;
    // Any thread: the slot's queues, null while the slot has none.
    SlotQueues* QueuesOf(std::uint32_t slot) const noexcept
    {
        return slot < mQueueSlots ? mQueues[slot].load(std::memory_order_acquire) : nullptr;
    }

    std::uint32_t mQueueSlots = kQueueSlots;
    // Owned by mQueueBlocks; published through mQueues once made, and only then does the slot's
    // engine reach the audio thread. A block stays until the manager goes.
    std::array<std::unique_ptr<SlotQueues>, kQueueSlots> mQueueBlocks;
    std::array<std::atomic<SlotQueues*>, kQueueSlots> mQueues{};
    std::vector<std::unique_ptr<FeedbackStream>> mNoStreams;
    std::array<std::atomic<bool>, kQueueSlots> mParamOutputBlocked{};

    std::vector<ParamPoint> mParamPoints;
    MappingBaseValueList mMappingBaseValues;
    MappedTargetList mMappedTargets;
    MappedTargetList mMappingScratch;
    std::vector<std::int32_t> mLinkedParamIds;
    TransferTargets mTransferTargets; // fixed size: filled on the audio thread

    // Audio thread -> message thread: MIDI-controller helper points (learn, RPN/NRPN, bank).
    LockFreeRing<ControllerEventForMessageThread, kControllerEventCount> mControllerEventsToMessageThread;
    std::atomic<std::uint64_t> mControllerEventsDropped{0};
    std::atomic<std::uint64_t> mControllerEventsQueued{0};  // written by the audio thread
    bool mLoadEventsByCaller = false;                        // audio thread only
    bool mHostOffline = false;                               // audio thread: the block's process mode
    std::atomic<std::uint64_t> mControllerEventsHandled{0}; // written by the message thread
    std::uint64_t mControllerEventsDroppedLogged = 0; // message thread
    HostEchoFilter mHostEchoes;

    std::array<SlotValueCache, kCacheSlots> mValueCache;
    // Slot 0's parameter indices (bit 31 for internal ones); -1 when absent.
    std::int32_t mAllSoundsOffIndex = -1;
    std::int32_t mAllNotesOffIndex = -1;
    // Slot 0's buttons whose press loads a preset (validate, previous, next); -1 when absent.
    std::array<std::atomic<std::int32_t>, 3> mPresetLoadButtons{-1, -1, -1};

    // Editor keyboard display: one packet per key, and for each slot the note each key's
    // note-on was sent as (kNoNote for none).
    std::array<Processor::ParameterPacket, kKeyboardNoteCount> mKeyboardNotePackets;
    std::array<std::array<std::uint8_t, kKeyboardNoteCount>, kQueueSlots> mNoteMap;
};

} // namespace Kestova::WrapperLib
