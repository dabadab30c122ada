#pragma once

// The engine slots: the loaded engine libraries and their factories, up to three slots each
// holding one handler, the per-slot state word that keeps the audio thread and the controller's
// thread apart, and the per-slot lists of parameters whose values are read back from the engine.
//
// Threads: everything runs on the controller's thread except PollEngineListeners,
// TryBeginSlotProcessing and EndSlotProcessing (audio thread), which neither lock nor allocate.
// A handler is replaced, set up or deleted only while its slot is disabled or nothing processes.

#include "basictools/resources/DynamicLibrary.h"
#include "wrapperlib/src/KestovaProcessor/EngineLibrary.h"
#include "wrapperlib/src/KestovaProcessor/IParametersModifier.h"
#include "wrapperlib/src/KestovaProcessor/PlugInHandler.h"
#include "wrapperlib/src/Params/ParamValue.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {

class InstrumentParamDesc;
struct ParamDescriptor;

// One parameter whose engine value is read back. For data values `value` holds `capacity`
// usable bytes of which the first `size` are valid.
struct EngineListenerRecord
{
    std::uint32_t descriptorIndex = 0; // bit 31 for an internal parameter
    std::int32_t engineIndex = -1;
    ParamValue value;
    std::uint32_t size = sizeof(float);
    std::uint32_t capacity = sizeof(float);
};

using EngineListenerList = std::vector<EngineListenerRecord>;
// List 0: always delivered; list 1: delivered only while the slot's editor is shown.
using EngineListenerLists = std::array<EngineListenerList, 2>;

class PlugInsManager
{
public:
    static constexpr std::int32_t kMaxSlots = 3;
    enum SlotState : std::int32_t
    {
        kSlotIdle = 0,
        kSlotProcessing = 1,
        kSlotDisabled = 2,
    };
    // Instrument ids with a fixed meaning at slot initialisation.
    static constexpr std::int32_t kLegacyInfoInstrument = 16;
    static constexpr std::int32_t kMainInstrument = 51;

    // Engine libraries are loaded from `engineFolder` (absolute) only; empty: the folder of the
    // plug-in module this code is linked into.
    explicit PlugInsManager(std::string engineFolder = {});
    ~PlugInsManager();
    PlugInsManager(const PlugInsManager&) = delete;
    PlugInsManager& operator=(const PlugInsManager&) = delete;

    bool Init(IParametersModifier* controller);
    bool LoadPlugInsFactories();
    bool LoadPlugInFactory(std::int32_t processorId);
    // Processor -1 deletes the slot's engine. Another processor's engine is made and set up
    // first, then replaces the slot's engine while the slot is disabled (a disabled slot stays
    // disabled; an enabled one is enabled again): the audio thread never meets a half-made or a
    // deleted engine, and nothing is made or freed on it.
    bool InitSlot(std::int32_t processorId, std::int32_t slot, std::int32_t instrumentId);
    // The first loaded processor whose engine's product name contains `name`; -1 when none.
    std::int32_t FindProcessorByFullName(const std::string& name) const;
    // Slots that hold an engine.
    std::int32_t GetEngineCount() const;
    bool SetUpProcessing(const float* sampleRate);

    // Binds the slot's descriptors to its engine's parameters (when the slot was re-initialised)
    // and pushes the current values of the parameters that carry storage flag bit `flagBit`.
    bool BindParameters(std::int32_t slot, std::int32_t flagBit);
    bool InitBindingParamId(std::uint32_t paramId, std::int32_t slot, std::uint32_t paramIndex,
                            InstrumentParamDesc& descriptors);

    // Controller's thread, also while the slots are processed: each engine makes the memory its
    // processing asked for (an effect newly selected by automation) and releases what it gave up.
    // With `wait` false a slot whose engine is being replaced or polled is left for the next call;
    // true waits for it. Answers how many pieces the engines handed over.
    std::int32_t PrepareMemory(std::int32_t slot, bool wait);
    std::int32_t PrepareMemory();
    // Controller's thread: before a value of `desc` goes to the slot's engine through the host or
    // a queue, what the value needs is made (PlugInHandler::PrepareForParameter).
    std::int32_t PrepareForParameter(std::int32_t slot, const ParamDescriptor& desc, float value);
    // Controller's thread, while no slot is processed: every engine's re-blockers (also of
    // engines made later) tell `hook` when a block's changes want memory; null: nobody.
    void SetMemoryHook(Rebufferizer::MemoryHook* hook);
    // Called by InitSlot with the slot before the slot's new engine is handed over (the mixer
    // makes the slot's queues there). Controller's thread, while no slot is being made.
    void SetSlotPreparer(std::function<void(std::int32_t)> preparer) { mSlotPreparer = std::move(preparer); }

    // Audio thread: reads the engine values of the slot's listener records; false when skipped.
    bool PollEngineListeners(std::int32_t slot);
    // Controller thread: when the audio side has new values, swaps them to the delivery side and
    // clears values-ready. True when it swapped.
    bool TakeEngineListenerValues();
    const EngineListenerLists& GetDeliveryListeners(std::int32_t slot) const;
    const EngineListenerLists& GetAudioListeners(std::int32_t slot) const;
    bool AreValuesReady() const { return mValuesReady.load() == 1; }

    // Disabling waits for a block in progress; afterwards the audio thread leaves the slot alone.
    void SetSlotDisabled(bool disable, std::int32_t slot);
    // Audio thread, around one block of the slot: false when the slot is disabled, busy or
    // asked to stop.
    bool TryBeginSlotProcessing(std::int32_t slot);
    void EndSlotProcessing(std::int32_t slot);

    // The slots in use: 3, or 1 for a single processor while no part slot holds an engine.
    std::int32_t GetSlotCount() const { return mSlotCount.load(); }
    PlugInHandler* GetHandler(std::int32_t slot) const;
    std::int32_t GetSlotState(std::int32_t slot) const;
    std::int32_t GetSlotProcessorId(std::int32_t slot) const;
    bool NeedsBinding(std::int32_t slot) const;
    float GetSampleRate() const { return mSampleRate; }
    // The absolute folder engine libraries are loaded from, with a trailing '/'.
    std::string GetEngineFolder() const;

private:
    // Takes every slot's listener lock with `owner`, yielding while one is held.
    void LockAllListeners(std::uint32_t owner);
    void UnlockAllListeners();
    void DisableSlot(std::int32_t slot);
    // Puts `next` in the slot under the slot's listener lock and answers the engine it held.
    std::unique_ptr<PlugInHandler> ReplaceHandler(std::size_t slot, std::unique_ptr<PlugInHandler> next);
    void UpdateSlotCount();

    IParametersModifier* mController = nullptr;
    Rebufferizer::MemoryHook* mMemoryHook = nullptr;
    std::function<void(std::int32_t)> mSlotPreparer;
    std::string mEngineFolder;
    // Until the host gives its rate. The commonest host rate: an engine set up here first and
    // then at the host's rate (the same, or lower) keeps its rate-sized buffers.
    float mSampleRate = 48000.0f;
    std::vector<std::int32_t> mSlotIdToProcessorIdCache;
    bool mFactoriesLoaded = false;
    std::map<std::int32_t, EngineFactories> mPlugInFactories;
    std::vector<std::unique_ptr<DynamicLibrary>> mLibraries;
    std::vector<std::unique_ptr<PlugInHandler>> mPluginSlots;
    bool mSingleProcessor = false;
    std::atomic<std::int32_t> mSlotCount{0};
    std::array<bool, kMaxSlots> mNeedsBinding{};
    // 0 free, 1 held by the binding or the audio thread's poll, 2 held by the delivery swap.
    std::array<std::atomic<std::uint32_t>, kMaxSlots> mListenerLock{};
    std::atomic<std::uint32_t> mValuesReady{0};
    std::vector<EngineListenerLists> mAudioListeners;
    std::vector<EngineListenerLists> mDeliveryListeners;
    std::array<std::atomic<std::int32_t>, kMaxSlots> mSlotState{};
    std::array<std::atomic<std::uint8_t>, kMaxSlots> mStopRequest{};
};

} // namespace Kestova::WrapperLib
