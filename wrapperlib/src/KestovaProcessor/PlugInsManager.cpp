/*
 * Loads the engine libraries, keeps their factories and runs up to kMaxSlots slots, each holding
 * one PlugInHandler. Init must come first, since it sizes the slot tables and stores the
 * controller; LoadPlugInsFactories then loads each library and puts a main engine into slot 0, and
 * InitSlot changes or empties slots later. Two mechanisms guard a slot: mSlotState with
 * mStopRequest keeps audio blocks out while its engine is exchanged, and mListenerLock protects
 * the handler pointer and the value lists. Polled engine values travel from mAudioListeners to
 * mDeliveryListeners by a swap.
 */
#include "wrapperlib/src/KestovaProcessor/PlugInsManager.h"

#include "basictools/log/Log.h"
#include "basictools/log/LogForms.h"
#include "wrapperlib/src/KestovaProcessor/ProcessorDescriptors.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <utility>
#include <thread>

namespace Kestova::WrapperLib {

PlugInsManager::PlugInsManager(std::string engineFolder) : mEngineFolder(std::move(engineFolder)) {}

// The configured folder is returned with exactly one slash added if its last character is not one,
// so a file name can be appended: "/a/engines" becomes "/a/engines/". An empty setting falls back
// to PluginLibraryFolder.
std::string PlugInsManager::GetEngineFolder() const
{
    if (mEngineFolder.empty())
        return PluginLibraryFolder();
    return mEngineFolder.back() == '/' ? mEngineFolder : mEngineFolder + '/';
}

PlugInsManager::~PlugInsManager()
{
    // Disabling waits for a running block to end, so no handler is deleted while the audio thread
    // is inside it.
    for (std::int32_t s = 0; s < kMaxSlots; ++s) {
        if (mSlotState[static_cast<std::size_t>(s)].load() != kSlotDisabled)
            DisableSlot(s);
    }
    // Handlers go first because deleting an engine runs code that lives in its library, which must
    // still be loaded.
    mPluginSlots.clear();
    // Factories before the libraries that made them.
    mPlugInFactories.clear();
    mLibraries.clear();
}

bool PlugInsManager::Init(IParametersModifier* controller)
{
    mController = controller;
    mFactoriesLoaded = false;

    ProcessorDescriptors& table = *ProcessorDescriptors::GetInstance();
    // One processor gives one slot (its engine reads the host's inputs) until a part slot takes
    // an engine of it (a layered second sound of the same instrument); the tables are made for
    // every slot, so a slot that comes into use moves nothing the audio thread reads.
    const std::size_t slots = kMaxSlots;
    // Only a single-processor table lets the slot count change later, in UpdateSlotCount; with
    // several processors it stays at kMaxSlots.
    mSingleProcessor = table.GetCount() == 1;
    mSlotCount.store(mSingleProcessor ? 1 : kMaxSlots);
    mPluginSlots.clear();
    mPluginSlots.resize(slots);
    // An id of -1 marks a slot without a processor.
    mSlotIdToProcessorIdCache.assign(slots, -1);
    mAudioListeners.assign(slots, {});
    mDeliveryListeners.assign(slots, {});
    for (std::size_t s = 0; s < kMaxSlots; ++s) {
        mSlotState[s].store(kSlotIdle);
        mListenerLock[s].store(0);
        mNeedsBinding[s] = false;
    }

    for (std::int32_t k = 0; k < table.GetCount(); ++k) {
        const ProcessorDescriptor& desc = table.GetProcessor(k);
        // A processor's id must equal its position in the table, because ids are used as indices
        // into the table and into mLibraries.
        if (desc.mProcessorInstanceName.empty() || desc.mProcessorId != k) {
            CLog::LogMessage("description", LOG_ERROR, "one of the processor is bad");
            return false;
        }
        if (mPlugInFactories.count(k) != 0) {
            CLog::LogMessage("description", LOG_ERROR, "twice the same ",
                             LogForms::MakeVariable("desc.mProcessorId", desc.mProcessorId),
                             LogForms::MakeVariable("desc.mProcessorInstanceName", desc.mProcessorInstanceName),
                             " ProcessorDescriptor state:\n ", table.Dump());
            return false;
        }
    }
    return true;
}

bool PlugInsManager::LoadPlugInsFactories()
{
    if (mFactoriesLoaded) {
        CLog::LogMessage("internal", LOG_ERROR, "Plugins already loaded, no need to reload");
        return true;
    }
    ProcessorDescriptors& table = *ProcessorDescriptors::GetInstance();
    mLibraries.resize(static_cast<std::size_t>(table.GetCount()));
    bool result = true;
    for (std::int32_t i = 0; i < table.GetCount(); ++i) {
        const ProcessorDescriptor& desc = table.GetProcessor(i);
        // One engine that fails does not stop the others from loading; the result just becomes
        // false.
        if (!LoadPlugInFactory(i)) {
            CLog::LogMessage("internal", LOG_ERROR, "could not load the engine ",
                             LogForms::MakeVariable("processor_name.c_str()", desc.mProcessorInstanceName));
            result = false;
        } else if (desc.mIsMain != 0 && !InitSlot(i, 0, kMainInstrument)) {
            result = false;
        }
    }
    // Set even when an engine failed, so a further call does not load anything again until Init
    // clears the flag.
    mFactoriesLoaded = true;
    return result;
}

bool PlugInsManager::LoadPlugInFactory(std::int32_t processorId)
{
    try {
        ProcessorDescriptors& table = *ProcessorDescriptors::GetInstance();
        if (processorId < 0 || processorId >= table.GetCount()) {
            CLog::LogMessage("process", LOG_ERROR, "invalid processor id");
            return false;
        }
        const std::string path = table.GetProcessor(processorId).mLibraryPath;
        if (path.empty())
            return false;
        // Only the named file inside the engine folder: never a search list, the current folder or
        // a folder the description names, so a planted library is never loaded.
        const std::string folder = GetEngineFolder();
        const std::string fullPath = EngineLibraryPath(folder, path);
        std::error_code error;
        if (fullPath.empty() || !std::filesystem::is_regular_file(fullPath, error)) {
            CLog::LogMessage("process", LOG_ERROR, "unable to find lib: ", path, " (engine folder ", folder, ")");
            return false;
        }
        const auto position = static_cast<std::size_t>(processorId);
        if (mLibraries.size() <= position)
            mLibraries.resize(position + 1);
        // The old factories go before the library that made them.
        mPlugInFactories.erase(processorId);
        // The new DynamicLibrary object replaces the old one here, which destroys the old one; the
        // factory entry is filled only after that.
        mLibraries[position] = std::make_unique<DynamicLibrary>();
        mPlugInFactories[processorId] = LoadEngineLibrary(*mLibraries[position], fullPath);
        // The entry stays in the map even when its processor factory is null, which is why
        // InitSlot tests for a missing entry and for a null factory separately.
        return mPlugInFactories[processorId].processor != nullptr;
    } catch (...) {
        CLog::LogMessage("process", LOG_ERROR, "ERROR : exception caught");
        return false;
    }
}

// Puts a new engine of the processor into the slot, or empties the slot for processorId -1. It can
// wait in DisableSlot and it creates and deletes engines, so it belongs on the controller's side
// and not inside an audio block.
bool PlugInsManager::InitSlot(std::int32_t processorId, std::int32_t slot, std::int32_t instrumentId)
{
    if (slot > 2 || slot < 0) {
        CLog::LogMessage("process", LOG_ERROR, "invalid processor slot id:", slot);
        return false;
    }
    // Without a controller Init has not run, or was given none, so no engine is made.
    if (mController == nullptr)
        return false;
    const auto s = static_cast<std::size_t>(slot);
    if (s >= mSlotIdToProcessorIdCache.size()) {
        CLog::LogMessage("process", LOG_ERROR, "invalid processor slot id:", slot,
                         " (mSlotIdToProcessorIdCache Size:", mSlotIdToProcessorIdCache.size(), ")");
        return false;
    }
    if (s >= mPluginSlots.size()) {
        CLog::LogMessage("process", LOG_ERROR, "invalid processor slot id:", slot, " (mPluginSlots Size:",
                         mPluginSlots.size(), ")");
        return false;
    }
    if (processorId == -1) {
        mSlotIdToProcessorIdCache[s] = processorId;
        if (mPluginSlots[s] != nullptr) {
            // Only a slot the audio thread has left is emptied: the engine is deleted here, on
            // the caller's thread, never inside a block.
            const bool wasDisabled = mSlotState[s].load() == kSlotDisabled;
            // A slot the caller had already disabled is not touched here and stays disabled at the
            // end; only a slot disabled by this call is set back to idle.
            if (!wasDisabled)
                DisableSlot(slot);
            std::unique_ptr<PlugInHandler> old = ReplaceHandler(s, nullptr);
            // An explicit Terminate reaches MultiPlugInHandler's override and so both engines; the
            // one in the base destructor would reach only the first.
            old->Terminate();
            old.reset();
            if (!wasDisabled)
                mSlotState[s].store(kSlotIdle);
        }
        mNeedsBinding[s] = false;
        UpdateSlotCount();
        return true;
    }
    const auto factories = mPlugInFactories.find(processorId);
    if (factories == mPlugInFactories.end()) {
        CLog::LogMessage("process", LOG_ERROR, "invalid processorid ", processorId, " for mPlugInFactories");
        return false;
    }
    if (factories->second.processor == nullptr) {
        CLog::LogMessage("process", LOG_ERROR, "invalid handler ", processorId, " for mPlugInFactories");
        return false;
    }
    const char* const nameField = factories->second.processor->mProductName;
    // The product name is a fixed-size field that may fill its array without a terminating zero,
    // so the length is limited to the size of the array.
    const std::string name(nameField, strnlen(nameField, sizeof(factories->second.processor->mProductName)));
    // The new engine is made and set up before the slot takes it; the old one goes while the
    // slot is disabled.
    std::unique_ptr<PlugInHandler> made;
    // The presence of a pre-processor factory alone decides that the slot gets a handler with two
    // engines.
    if (factories->second.preProcessor != nullptr)
        made = std::make_unique<MultiPlugInHandler>(name, factories->second.processor.get(),
                                                    factories->second.preProcessor.get());
    else
        made = std::make_unique<PlugInHandler>(name, factories->second.processor.get());

    // A failed engine leaves the slot as it was, the processor the cache names included: the
    // binding that follows selects descriptors by it.
    if (!made->Init(instrumentId == kLegacyInfoInstrument)) {
        CLog::LogMessage("internal", LOG_ERROR, "could not init the engine ", name);
        return false;
    }
    mSlotIdToProcessorIdCache[s] = processorId;
    // Unlike a failed Init, a failed set-up does not keep the new engine out of the slot; it only
    // shows in the returned value.
    const bool result = made->SetUpProcessing(&mSampleRate);
    // The hook must be set while the handler is not being processed, so this happens before the
    // slot takes it.
    made->SetMemoryHook(mMemoryHook);
    // At this moment the cache already names the new processor while the slot still holds the
    // former handler.
    if (mSlotPreparer)
        mSlotPreparer(slot);
    const bool wasDisabled = mSlotState[s].load() == kSlotDisabled;
    if (mPluginSlots[s] != nullptr && !wasDisabled)
        DisableSlot(slot);
    std::unique_ptr<PlugInHandler> old = ReplaceHandler(s, std::move(made));
    // The old handler is terminated and deleted while the slot is still disabled, and only
    // afterwards are blocks let in again.
    if (old != nullptr)
        old->Terminate();
    old.reset();
    if (!wasDisabled)
        mSlotState[s].store(kSlotIdle);
    mNeedsBinding[s] = true;
    UpdateSlotCount();
    return result;
}

// With a single processor, slots past the first count only while one of them holds an engine. The
// count then goes straight to kMaxSlots: with only slot 2 filled, a count of 2 would make
// GetHandler reject that slot.
void PlugInsManager::UpdateSlotCount()
{
    if (!mSingleProcessor)
        return;
    bool parts = false;
    for (std::size_t s = 1; s < mPluginSlots.size(); ++s)
        parts = parts || mPluginSlots[s] != nullptr;
    mSlotCount.store(parts ? kMaxSlots : 1);
}

// The caller must already have kept the audio thread's blocks out; the lock taken here only covers
// polling and memory work. The old handler is returned instead of deleted, so that its destruction
// does not happen while the lock is held.
std::unique_ptr<PlugInHandler> PlugInsManager::ReplaceHandler(std::size_t slot, std::unique_ptr<PlugInHandler> next)
{
    // The audio thread's poll of the slot's engine values holds this lock while it reads the
    // engine; an emptied slot's value lists go with its engine.
    std::uint32_t expected = 0;
    while (!mListenerLock[slot].compare_exchange_strong(expected, 2)) {
        // A failed compare_exchange writes the holder's value into expected. Without this reset
        // the next round would compare against that value and take the lock away from its holder.
        expected = 0;
        std::this_thread::yield();
    }
    std::unique_ptr<PlugInHandler> old = std::exchange(mPluginSlots[slot], std::move(next));
    if (mPluginSlots[slot] == nullptr && slot < mAudioListeners.size()) {
        mAudioListeners[slot] = {};
        mDeliveryListeners[slot] = {};
    }
    mListenerLock[slot].store(0);
    return old;
}

bool PlugInsManager::SetUpProcessing(const float* sampleRate)
{
    // The rate is remembered for engines InitSlot makes later. A null pointer repeats the set-up
    // with the last known rate.
    if (sampleRate != nullptr)
        mSampleRate = *sampleRate;
    bool failed = false;
    for (const auto& handler : mPluginSlots) {
        if (handler == nullptr)
            continue;
        // After the first failure the remaining handlers are not set up, but each is still named
        // in the log.
        if (!failed)
            failed = !handler->SetUpProcessing(&mSampleRate);
        if (failed)
            KLOG_WHEN_ENABLED("init", LOG_ERROR, "error when setting processor::setup on plug in handler ",
                              handler->GetName(), KLOG_LOCATION);
    }
    // Buffers are reset even after a failure, since what they hold belongs to the former set-up.
    for (const auto& handler : mPluginSlots) {
        if (handler != nullptr)
            handler->ResetBuffers();
    }
    return !failed;
}

// Runs on the audio side, so it tries the lock once and returns false if it is taken instead of
// waiting; the values then come with a later poll.
bool PlugInsManager::PollEngineListeners(std::int32_t slot)
{
    if (slot < 0 || slot >= GetSlotCount())
        return false;
    const auto s = static_cast<std::size_t>(slot);
    std::uint32_t expected = 0;
    if (!mListenerLock[s].compare_exchange_strong(expected, 1))
        return false;
    // Looked at under the lock: a part's engine is replaced under it.
    if (mPluginSlots[s] == nullptr) {
        mListenerLock[s].store(0);
        return false;
    }

    PlugInHandler& handler = *mPluginSlots[s];
    // The second list is read from the engine only while the slot's GUI is visible; the first is
    // read on each poll.
    const bool withGuiList = mController != nullptr && mController->IsSlotGuiVisible(slot);
    for (std::size_t list = 0; list < (withGuiList ? 2u : 1u); ++list) {
        for (EngineListenerRecord& record : mAudioListeners[s][list]) {
            if (!record.value.HoldsData()) {
                float value = 0.0f;
                // If the engine gives no value, the record keeps its former one.
                if (handler.GetParameter(record.engineIndex, &value)) {
                    record.value.SetFloat(value);
                    record.size = sizeof(float);
                }
                continue;
            }
            // The engine reports the size it needs even when it did not copy: a size beyond
            // the record's bytes is refused, so the record never claims bytes it does not hold.
            std::uint32_t size = record.capacity;
            if (handler.GetParameterData(record.engineIndex, record.value.GetDataBytes(), &size)
                && size <= record.capacity)
                record.size = size;
        }
    }
    // Set while the slot's lock is still held. TakeEngineListenerValues clears the flag while
    // holding all the locks, so it cannot wipe out the flag of values it has not swapped yet.
    mValuesReady.store(1);
    mListenerLock[s].store(0);
    return true;
}

// With wait false a slot whose lock is held is skipped and 0 returned. While this holds the lock,
// a poll of the slot returns without values and a replacement of its engine waits.
std::int32_t PlugInsManager::PrepareMemory(std::int32_t slot, bool wait)
{
    if (slot < 0 || slot >= kMaxSlots || static_cast<std::size_t>(slot) >= mPluginSlots.size())
        return 0;
    const auto s = static_cast<std::size_t>(slot);
    // Under the slot's listener lock, which a replacement of the slot's engine takes too: the
    // JUCE timer that calls this may run on another thread than the one that replaces engines.
    std::uint32_t expected = 0;
    while (!mListenerLock[s].compare_exchange_strong(expected, 3)) {
        if (!wait)
            return 0;
        expected = 0;
        std::this_thread::yield();
    }
    std::int32_t made = 0;
    // The lock is a plain atomic that nothing releases on unwinding, so an exception has to be
    // caught here or the slot would stay locked.
    try {
        if (mPluginSlots[s] != nullptr)
            made = mPluginSlots[s]->PrepareMemory();
    } catch (...) {
        LogError("engine", "slot " + std::to_string(slot) + " could not prepare its memory\n");
    }
    mListenerLock[s].store(0);
    return made;
}

std::int32_t PlugInsManager::PrepareForParameter(std::int32_t slot, const ParamDescriptor& desc, float value)
{
    if (slot < 0 || slot >= kMaxSlots || static_cast<std::size_t>(slot) >= mPluginSlots.size())
        return 0;
    const auto s = static_cast<std::size_t>(slot);
    std::uint32_t expected = 0;
    // Unlike the timer's sweep this always waits, because the preparation has to be done before
    // the value is sent on.
    while (!mListenerLock[s].compare_exchange_strong(expected, 3)) {
        expected = 0;
        std::this_thread::yield();
    }
    std::int32_t made = 0;
    try {
        PlugInHandler* handler = mPluginSlots[s].get();
        Processor::ParameterPacket packet;
        // The descriptor must belong to the processor the slot holds now; otherwise its engine
        // binding would address a parameter of a different engine. A failed conversion also leaves
        // the result at 0.
        if (handler != nullptr && desc.mProcessorIndex == mSlotIdToProcessorIdCache[s]
            && handler->CreateParameterPacket(desc, value, packet))
            made = handler->PrepareForParameter(desc.mEngineBinding, packet.mValue);
    } catch (...) {
        LogError("engine", "slot " + std::to_string(slot) + " could not prepare for a value\n");
    }
    mListenerLock[s].store(0);
    return made;
}

void PlugInsManager::SetMemoryHook(Rebufferizer::MemoryHook* hook)
{
    // Kept for the engines InitSlot makes later; the loop covers those already in slots.
    mMemoryHook = hook;
    for (const auto& handler : mPluginSlots)
        if (handler != nullptr)
            handler->SetMemoryHook(hook);
}

std::int32_t PlugInsManager::PrepareMemory()
{
    std::int32_t made = 0;
    // Passing false keeps this sweep from waiting on a busy slot; that slot is reached on a later
    // call.
    for (std::int32_t slot = 0; slot < kMaxSlots; ++slot)
        made += PrepareMemory(slot, false);
    return made;
}

bool PlugInsManager::TakeEngineListenerValues()
{
    if (mValuesReady.load() != 1)
        return false;
    // Swapping replaces the lists of all slots at once, so each slot's lock is needed, not just
    // that of the slot polled last. The swap hands the former delivery lists back to the polling
    // side without copying values.
    LockAllListeners(2);
    std::swap(mAudioListeners, mDeliveryListeners);
    mValuesReady.store(0);
    UnlockAllListeners();
    return true;
}

// The reference is good until the next TakeEngineListenerValues, which gives these lists to the
// polling side. A slot out of range makes at() throw, a negative one included, since the cast
// turns it into a huge index.
const EngineListenerLists& PlugInsManager::GetDeliveryListeners(std::int32_t slot) const
{
    return mDeliveryListeners.at(static_cast<std::size_t>(slot));
}

const EngineListenerLists& PlugInsManager::GetAudioListeners(std::int32_t slot) const
{
    return mAudioListeners.at(static_cast<std::size_t>(slot));
}

// Locks are taken in array order. The other functions here hold one slot's lock at a time, and two
// callers of this one go through the same order, so they cannot block each other in a circle.
void PlugInsManager::LockAllListeners(std::uint32_t owner)
{
    for (auto& lock : mListenerLock) {
        std::uint32_t expected = 0;
        while (!lock.compare_exchange_strong(expected, owner)) {
            expected = 0;
            std::this_thread::yield();
        }
    }
}

// Does not check who holds the locks, so only the caller that took them with LockAllListeners may
// call it.
void PlugInsManager::UnlockAllListeners()
{
    for (auto& lock : mListenerLock)
        lock.store(0);
}

// Disabling returns only after a running block has ended or the wait has timed out; enabling
// returns at once.
void PlugInsManager::SetSlotDisabled(bool disable, std::int32_t slot)
{
    if (slot < 0 || slot >= kMaxSlots)
        return;
    if (!disable) {
        mSlotState[static_cast<std::size_t>(slot)].exchange(kSlotIdle);
        return;
    }
    DisableSlot(slot);
}

void PlugInsManager::DisableSlot(std::int32_t slot)
{
    const auto s = static_cast<std::size_t>(slot);
    // Raised first so that TryBeginSlotProcessing refuses new blocks. Without it an audio thread
    // running block after block could keep taking the slot between two attempts of the loop.
    mStopRequest[s].store(1);
    // No audio block lasts seconds: a slot still marked as processing after that was left so by
    // a block that never ended, and waiting on would hang the host (at teardown, forever).
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::int32_t expected = kSlotIdle;
    // Succeeds only from idle. On failure expected holds the state found: disabled means there is
    // nothing left to do, processing means a block is still running.
    while (!mSlotState[s].compare_exchange_strong(expected, kSlotDisabled)) {
        if (expected == kSlotDisabled)
            break;
        if (std::chrono::steady_clock::now() > giveUp) {
            LogError("engine", "slot " + std::to_string(slot) + " still marked as processing after 5 s; disabled anyway\n");
            mSlotState[s].store(kSlotDisabled);
            break;
        }
        expected = kSlotIdle;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The request can go now, as the disabled state itself makes TryBeginSlotProcessing fail.
    mStopRequest[s].store(0);
}

// A true result must be paired with EndSlotProcessing, or the slot stays marked and DisableSlot
// runs into its time limit. It never waits: a slot that is disabled, already processing or asked
// to stop gives false.
bool PlugInsManager::TryBeginSlotProcessing(std::int32_t slot)
{
    const auto s = static_cast<std::size_t>(slot);
    if (slot < 0 || slot >= kMaxSlots || mStopRequest[s].load() != 0)
        return false;
    std::int32_t expected = kSlotIdle;
    return mSlotState[s].compare_exchange_strong(expected, kSlotProcessing);
}

void PlugInsManager::EndSlotProcessing(std::int32_t slot)
{
    // Only a slot still marked as processing goes back to idle. If DisableSlot gave up waiting and
    // forced the disabled state, a block that ends late does not enable the slot again.
    std::int32_t expected = kSlotProcessing;
    if (slot >= 0 && slot < kMaxSlots)
        mSlotState[static_cast<std::size_t>(slot)].compare_exchange_strong(expected, kSlotIdle);
}

// The manager keeps ownership; the pointer is valid until InitSlot replaces or empties the slot.
// Null means a slot outside the current count or one without an engine.
PlugInHandler* PlugInsManager::GetHandler(std::int32_t slot) const
{
    if (slot < 0 || slot >= GetSlotCount())
        return nullptr;
    return mPluginSlots[static_cast<std::size_t>(slot)].get();
}

std::int32_t PlugInsManager::GetSlotState(std::int32_t slot) const
{
    // A slot out of range reads as disabled, so a caller treats it as one that cannot be
    // processed.
    return slot >= 0 && slot < kMaxSlots ? mSlotState[static_cast<std::size_t>(slot)].load() : kSlotDisabled;
}

std::int32_t PlugInsManager::FindProcessorByFullName(const std::string& name) const
{
    if (name.empty())
        return -1;
    for (const auto& [processorId, factories] : mPlugInFactories) {
        if (factories.processor == nullptr)
            continue;
        const char* const field = factories.processor->mProductName;
        const std::string fullName(field, strnlen(field, sizeof(factories.processor->mProductName)));
        // Part of the product name is enough: "Delay" finds "Tape Delay". The first match in the
        // map's order wins. An empty name would match each product, so it is refused at the start.
        if (fullName.find(name) != std::string::npos)
            return processorId;
    }
    return -1;
}

// Counts handlers, so a MultiPlugInHandler with its two engines adds 1.
std::int32_t PlugInsManager::GetEngineCount() const
{
    std::int32_t count = 0;
    for (const auto& handler : mPluginSlots)
        count += handler != nullptr ? 1 : 0;
    return count;
}

std::int32_t PlugInsManager::GetSlotProcessorId(std::int32_t slot) const
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= mSlotIdToProcessorIdCache.size())
        return -1;
    return mSlotIdToProcessorIdCache[static_cast<std::size_t>(slot)];
}

// InitSlot sets the mark when a slot takes an engine and clears it when the slot is emptied.
bool PlugInsManager::NeedsBinding(std::int32_t slot) const
{
    return slot >= 0 && slot < kMaxSlots && mNeedsBinding[static_cast<std::size_t>(slot)];
}

} // namespace Kestova::WrapperLib
