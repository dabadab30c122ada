/*
 * Puts a ProcessDataManager between a started fake engine and doubles that a test can inspect. The
 * fixture loads a description, binds its parameters for two slots and prepares the queues; its
 * push helpers then play the engine's side, while PdmController stores each value it is handed.
 * Ids are built from a slot and a parameter index, so one name gives a different id in each slot.
 * PdmController can be used from two threads, and its mutex covers the recorded values and counts.
 */
#pragma once

// The process-data manager over the fake engine: a controller double that records what comes
// back from the engine and answers the framework parameter table, a macro mapping double, and a
// fixture with a description holding keyboard notes, an item list, a data block and parameters
// that are not sent to the engine.

#include "wrapperlib/KestovaProcessor/EngineSlotsSupport.h"
#include "wrapperlib/src/KestovaProcessor/ProcessDataManager.h"

#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Kestova::WrapperLib {
// The double's mapping entry: the twin it maps to.
struct ParamMappingEntry
{
    std::uint32_t twin;
};
} // namespace Kestova::WrapperLib

namespace ProcessDataTest {

using namespace Kestova::WrapperLib;
using Kestova::Processor::DataMessage;
using Kestova::Processor::KestovaMIDIPacket;
using Kestova::Processor::KestovaProcessData;
using Kestova::Processor::ParameterPacket;

// Mapping double driven by the `tables` a test fills: one map per mapping page, from parameter id
// to its single twin. Base values and mapped targets are left as the caller passed them.
class FakeMapping : public IParamMappingMgr
{
public:
    std::int32_t GetCurrentMappingPage() const override { return page; }
    bool IsMappingPageOn(std::int32_t) const override { return true; }
    // `table` indexes the array unchecked, so it must lie in 0 to kMappingPageCount - 1. The
    // pointer leads into the map itself and holds until that entry is erased.
    const ParamMappingEntry* FindMappingEntry(std::int32_t table, std::uint32_t paramId) const override
    {
        const auto found = tables[static_cast<std::size_t>(table)].find(paramId);
        return found != tables[static_cast<std::size_t>(table)].end() ? &found->second : nullptr;
    }
    // An entry has one twin, so only mapping number 0 succeeds. `mappedId` is written even when
    // the result is false.
    bool GetMappedParamId(std::uint32_t, const ParamMappingEntry& entry, std::uint32_t& mappedId,
                          std::int32_t mappingNumber) const override
    {
        mappedId = entry.twin;
        return mappingNumber == 0;
    }
    void GetBaseValues(MappingBaseValueList&) const override {}
    void ComputeMappedTargets(std::uint32_t, const ParamValue&, const SlotValueCache*, MappedTargetList&,
                              const MappingBaseValueList&, MappedTargetList&) override
    {
    }

    std::int32_t page = 0;
    std::map<std::uint32_t, ParamMappingEntry> tables[kMappingPageCount];
};

// Controller double: parameter reads go through to the wrapped FakeController, while values set on
// it are recorded here instead of being passed on.
class PdmController : public IProcessDataController
{
public:
    struct Received
    {
        std::int32_t origin;
        std::uint32_t id;
        ParamValue value;
    };

    // Keeps a reference, so `base` must outlive this object.
    explicit PdmController(EngineSlotsTest::FakeController& base) : mBase(base) {}

    float GetParamFloat(std::uint32_t paramId, bool& changed) override { return mBase.GetParamFloat(paramId, changed); }
    void GetParamData(std::uint32_t paramId, std::uint32_t& size, const void*& data, bool& changed) override
    {
        mBase.GetParamData(paramId, size, data, changed);
    }
    bool IsSlotGuiVisible(std::int32_t slot) override { return mBase.IsSlotGuiVisible(slot); }
    // Keyed by the pair (slot, which); a pair the test did not enter gives kNoParamId.
    std::uint32_t GetMandatoryParamId(std::int32_t slot, std::int32_t which) override
    {
        const auto found = mandatory.find({slot, which});
        return found != mandatory.end() ? found->second : kNoParamId;
    }
    InstrumentParamDescProxy& GetParamDescProxy() override { return mBase.proxy; }

    bool SetParamValue(std::int32_t origin, std::uint32_t paramId, const ParamValue& value) override
    {
        // Throws before anything is stored, so a refused value shows up neither in `received` nor
        // in `totalReceived`.
        if (paramId == throwFor)
            throw std::runtime_error("refused by the controller");
        {
            std::lock_guard lock(mutex);
            received.push_back({origin, paramId, value});
            ++totalReceived;
        }
        // Called after the lock is released: the callback may call Taken(), which would deadlock
        // on this non-recursive mutex if it were still held.
        if (onSet)
            onSet();
        return true;
    }
    void DeliverEngineParamUpdates() override
    {
        std::lock_guard lock(mutex);
        // Stores the running total, not the tick's own count: 3 values in the first tick and 2 in
        // the second give 3 and 5.
        receivedAtTickEnd.push_back(totalReceived);
    }
    bool IsDeferredDelivery() const override { return deferred; }
    IParamMappingMgr* GetParamMappingMgr() override { return mapping; }

    // Moves the list out and leaves it empty, so each call returns only what came since the last
    // one. `totalReceived` keeps counting.
    std::vector<Received> Taken()
    {
        std::lock_guard lock(mutex);
        return std::exchange(received, {});
    }

    std::map<std::pair<std::int32_t, std::int32_t>, std::uint32_t> mandatory;
    // The settings from here to `onSet` are read without the mutex, so set them before another
    // thread uses the controller.
    bool deferred = false;
    IParamMappingMgr* mapping = nullptr;
    std::uint32_t throwFor = kNoParamId;
    // Runs after each stored value (the test acting as the audio thread meanwhile).
    std::function<void()> onSet;
    std::mutex mutex;
    std::vector<Received> received;
    std::size_t totalReceived = 0;
    // totalReceived at the end of each tick.
    std::vector<std::size_t> receivedAtTickEnd;

private:
    EngineSlotsTest::FakeController& mBase;
};

// Parallel to kEngineValuesNb: a name added here needs a value there and a new count in SetUp,
// where both counts are written as 5.
inline const char* const kEngineNames[] = {"PresetLoading", "VST3_CtrlAllSoundsOff", "Cutoff", "Blob", "Wide"};
inline const std::int32_t kEngineValuesNb[] = {0, 0, 0, 0, 0};

class Fixture : public EngineSlotsTest::Fixture
{
protected:
    void SetUp() override
    {
        EngineSlotsTest::Fixture::SetUp();
        settings->names = kEngineNames;
        settings->nameCount = 5;
        settings->valuesNb = kEngineValuesNb;
        settings->parameterCount = 5;
        std::string items;
        for (int i = 0; i < 16; ++i)
            items += "<item text=\"I" + std::to_string(i) + "\"/>";
        std::string keys;
        // Note names count from 1, so the last is KeyboardNote128; the item texts above run from
        // I0 to I15.
        for (int i = 1; i <= 128; ++i)
            keys += "<param name=\"KeyboardNote" + std::to_string(i) + "\" transmittedtoprocessor=\"0\"/>";
        // The parameters marked transmittedtoprocessor="0" are the ones in this text that
        // kEngineNames lacks. Cutoff starts at 0.25, Blob is an 8-byte data block, and Wide names
        // Cutoff as its mapping target.
        ASSERT_TRUE(Load(EngineSlotsTest::Description(
            EngineSlotsTest::ProcessorElement("Synth", ZEPH_FAKE_ENGINE_MODULE, true),
            "<param name=\"Cutoff\" defaultvalnorm=\"0.25\"/><param name=\"Items16\" transmittedtoprocessor=\"0\">" + items
                + "</param><param name=\"Plain\" transmittedtoprocessor=\"0\"/><param name=\"Wide\" mappable=\"1\" nb_mapping=\"1\" "
                  "mapping_param=\"Cutoff\"/>",
            "<param name=\"PresetLoading\"/><param name=\"Blob\" datasize=\"8\"/>"
            "<param name=\"Hidden\" transmittedtoprocessor=\"0\"/><param name=\"Mirror\" transmittedtoprocessor=\"0\"/>"
                + keys)))
            << log.All();
        // Slot 1 shares instrument 0 with slot 0. This comes before the loop below, which looks up
        // KeyboardNote1 in both slots.
        controller.proxy.SetInstrumentIndexForSlot(1, 0);
        ASSERT_TRUE(Start()) << log.All();
        ASSERT_TRUE(manager->BindParameters(0, 1)) << log.All();
        for (std::int32_t slot = 0; slot < 2; ++slot)
            pdmController.mandatory[{slot, 0}] = Id("KeyboardNote1", slot);
        pdm = std::make_unique<ProcessDataManager>();
        // The mixer would make a part slot's queues as the slot gets its engine: these slots
        // are driven without one.
        for (std::uint32_t slot = 0; slot < ProcessDataManager::kQueueSlots; ++slot)
            pdm->PrepareSlotQueues(slot);
    }
    void TearDown() override
    {
        // Released by hand because a member would otherwise live until the fixture's destructor,
        // after the base class has torn down what the manager works with.
        pdm.reset();
        EngineSlotsTest::Fixture::TearDown();
    }

    std::uint32_t Id(const std::string& name, std::int32_t slot = 0)
    {
        std::uint32_t index = 0;
        // An unknown name fails the test but does not stop it: the index stays 0 unless the
        // look-up changed it, and an id is still returned.
        EXPECT_TRUE(controller.proxy.GetParamIndexFromName(slot, name, index)) << name;
        return MakeParamId(slot, index);
    }
    const ParamDescriptor& Desc(const std::string& name) { return controller.proxy.GetDescriptor(Id(name)); }

    bool PushFloat(std::uint32_t id, float value)
    {
        return pdm->PushParamDataFromProcessorNotify(static_cast<std::int32_t>(id), &value, sizeof value, *manager);
    }
    // An empty vector is passed on as size 0, with a data pointer that may be null.
    bool PushData(std::uint32_t id, const std::vector<std::uint8_t>& bytes)
    {
        return pdm->PushParamDataFromProcessorNotify(static_cast<std::int32_t>(id), bytes.data(), bytes.size(),
                                                     *manager);
    }

    // What the audio thread does with an engine output message: a pooled payload of `size`
    // bytes, each byte `fill`.
    bool PushOutputMessage(std::uint32_t slot, std::uint32_t id, std::uint64_t size, std::uint8_t fill)
    {
        MessageOutputQueue& queue = pdm->GetSlotQueues(slot).mMessageOutputQueue;
        // Checked before Allocate, so that no block is taken for a message the ring cannot hold.
        // False therefore means either a full ring or no block for this size.
        if (queue.IsFull())
            return false;
        std::uint8_t* block = queue.Allocate(size);
        if (block == nullptr)
            return false;
        std::memset(block, fill, size);
        return queue.Push(OutputMessage{static_cast<std::int32_t>(id), true, size, block});
    }

    // T cannot be deduced from the argument, and Ring comes first, so callers have to name both
    // types. Popping stops at the first failure, which means empty only for that moment if another
    // thread is still pushing.
    template <typename Ring, typename T>
    static std::vector<T> Drain(Ring& ring)
    {
        std::vector<T> items;
        T item;
        while (ring.Pop(item))
            items.push_back(item);
        return items;
    }

    // `controller` belongs to the base fixture and so is built before this member and destroyed
    // after it.
    PdmController pdmController{controller};
    std::unique_ptr<ProcessDataManager> pdm;
};

} // namespace ProcessDataTest
