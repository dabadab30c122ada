/*
 * Prepares and finishes one slot's block through ProcessDataManager, with the test in the place of
 * the mixer, the host and the controller. A test puts points and notes into host, values into
 * controller.values, and assignments, links or a mapping into pdmController; SetUpBlock then fills
 * a SlotRecord, which the test reads as the engine would. For the way back the test writes outputs
 * into the same record, calls TearDownBlock and looks at the queues, the host's lists or the calls
 * pdmController recorded. The block helpers do not clear the host's input, so a second SetUpBlock
 * sees the same points and notes unless the test clears them.
 */
#pragma once

// One slot's block record around the fake engine: a description with MIDI-controller helpers,
// a macro source, the keyboard notes and the layered slot's settings; a controller double with
// MIDI-learn assignments, parameter links and a macro mapping; and the host's process data.

#include "support/vst3/HostObjects.h"
#include "wrapperlib/KestovaProcessor/EngineSlotsSupport.h"
#include "wrapperlib/KestovaProcessor/ProcessDataSupport.h"
#include "wrapperlib/src/KestovaProcessor/IMidiAssignmentSource.h"
#include "wrapperlib/src/KestovaProcessor/ProcessDataManager.h"
#include "wrapperlib/src/VST3/SlotTransferTable.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace SlotBlockTest {

using namespace Kestova::WrapperLib;
using Kestova::Processor::DataMessage;
using Kestova::Processor::KestovaMIDIPacket;
using Kestova::Processor::KestovaProcessData;
using Kestova::Processor::ParameterPacket;

// Answers from a table that the test fills before the block, and keeps the mode of each conversion
// in call order, so a test can see which modes the block asked for.
class Assignments : public IMidiAssignmentSource
{
public:
    void GetAssignmentInfo(std::int32_t controller, std::int32_t channel, std::int32_t& target, float& min, float& max,
                           bool& increment, std::int32_t& mode, bool) const noexcept override
    {
        // The key is the controller first and then the channel, the reverse of HelperId's
        // arguments: {7, 2} belongs to HelperId(2, 7). A missing key leaves the references
        // untouched, so the caller's starting values stand for "no assignment".
        const auto found = table.find({controller, channel});
        if (found == table.end())
            return;
        target = found->second.target;
        min = found->second.min;
        max = found->second.max;
        increment = found->second.increment;
        mode = found->second.mode;
    }
    bool ConvertMidiValue(std::int32_t, std::int32_t, std::int32_t, std::int32_t mode, float incoming,
                          float& current) noexcept override
    {
        // This can allocate on the path of a block, so a test that counts allocations has to
        // reserve the vector first.
        modes.push_back(mode);
        // The value passes through unscaled and is always accepted, so a packet's value depends on
        // the assigned range alone.
        current = incoming;
        return true;
    }

    struct Entry
    {
        std::int32_t target;
        float min, max;
        bool increment;
        std::int32_t mode;
    };
    std::map<std::pair<std::int32_t, std::int32_t>, Entry> table;
    std::vector<std::int32_t> modes;
};

// A macro that drives fixed targets with the macro's value times a factor.
class MacroMapping : public IParamMappingMgr
{
public:
    std::int32_t GetCurrentMappingPage() const override { return 0; }
    // The page is not range-checked: it has to lie from 0 to below kMappingPageCount.
    bool IsMappingPageOn(std::int32_t page) const override { return pagesOn[static_cast<std::size_t>(page)]; }
    const ParamMappingEntry* FindMappingEntry(std::int32_t, std::uint32_t) const override { return nullptr; }
    bool GetMappedParamId(std::uint32_t, const ParamMappingEntry&, std::uint32_t&, std::int32_t) const override
    {
        return false;
    }
    void GetBaseValues(MappingBaseValueList&) const override {}
    void ComputeMappedTargets(std::uint32_t, const ParamValue& value, const SlotValueCache*, MappedTargetList& out,
                              const MappingBaseValueList&, MappedTargetList&) override
    {
        // Appends in the order of the targets and leaves what the list already holds. With a
        // factor of 0.5, a macro at 0.4 adds its target at 0.2.
        for (const auto& [id, factor] : targets)
            out.push_back({static_cast<std::int32_t>(id), value.GetFloat() * factor});
    }

    std::array<bool, kMappingPageCount> pagesOn{};
    std::vector<std::pair<std::uint32_t, float>> targets;
};

// The process-data double plus what a block's set-up asks of the controller: parameter links
// and the MIDI-learn assignments.
class Controller : public ProcessDataTest::PdmController
{
public:
    explicit Controller(EngineSlotsTest::FakeController& base) : PdmController(base) { deferred = true; }

    void GetLinkedParameters(std::uint32_t id, std::vector<std::int32_t>& linked) override
    {
        // Cleared first, so an id without links gives an empty list and not what the caller's
        // vector held before.
        linked.clear();
        const auto found = links.find(id);
        if (found != links.end())
            linked = found->second;
    }
    IMidiAssignmentSource* GetMidiAssignmentSource() override { return &assignments; }
    bool GetTransferTargets(std::uint32_t id, TransferTargets& targets) override
    {
        targets.clear();
        // Without a table the list stays empty and the answer is false, as for a parameter that is
        // forwarded nowhere.
        if (transfer != nullptr)
            transfer->GetTransferTargets(id, targets, *this);
        return !targets.empty();
    }

    bool IsMidiLearnArmed() const noexcept override { return learnArmed; }
    void OnTransportStarted() noexcept override { ++transportStarts; }
    void HandleMidiHelperFromProcess(std::uint32_t id, float value, bool drivenOnAudio) override
    {
        // Program changes go into the same vector, so a test can check their order against bank
        // selects.
        handed.push_back({id, value, drivenOnAudio});
    }
    void HandleProgramChangeFromProcess(std::int32_t program, std::int32_t /*channel*/) override
    {
        handed.push_back({kProgramChange, static_cast<float>(program), false});
    }
    static constexpr std::uint32_t kProgramChange = 0xFFFFFFFFu; // a program change among `handed`
    struct Handed
    {
        std::uint32_t id;
        float value;
        bool drivenOnAudio;
    };

    std::map<std::uint32_t, std::vector<std::int32_t>> links;
    bool learnArmed = false;
    int transportStarts = 0;
    std::vector<Handed> handed; // message thread
    // Slot 0's forwarding into slots 1 and 2, its gates read from this double; null: none.
    const SlotTransferTable* transfer = nullptr;
    Assignments assignments;
};

// Parallel to kEngineValuesNb: a new name needs an entry there too, and the two counts of 8 in
// SetUp have to grow with it.
inline const char* const kEngineNames[] = {"PresetLoading", "VST3_CtrlAllSoundsOff", "VST3_CtrlAllNotesOff", "Cutoff",
                                           "Reso", "Gone", "Blob", "Lossy"};
inline const std::int32_t kEngineValuesNb[] = {0, 0, 0, 0, 0, 0, 0, 0};

// Item elements for a list parameter: Items(2) gives the items I0 and I1.
inline std::string Items(int count)
{
    std::string items;
    for (int i = 0; i < count; ++i)
        items += "<item text=\"I" + std::to_string(i) + "\"/>";
    return items;
}

// The record as the mixer hands it over, with its own pointer tables.
struct SlotRecord
{
    SlotRecord()
    {
        // The record points into this object's own arrays, so a copied SlotRecord would still use
        // the tables of the one it was copied from.
        record.mOutputs = outputs.data();
        record.mInputs = inputs.data();
        record.mSideChainInputs = sideChains.data();
    }
    std::vector<ParameterPacket> Parameters() const
    {
        // A copy, so the packets remain readable after a later set-up has refilled the list behind
        // the record.
        return {record.mParameterChanges, record.mParameterChanges + record.mParameterChangesNb};
    }
    std::vector<KestovaMIDIPacket> Midi() const
    {
        return {record.mMidiEvents, record.mMidiEvents + record.mMidiEventsNb};
    }

    std::array<float*, 2> outputs{};
    std::array<float*, 4> inputs{};
    std::array<float*, 2> sideChains{};
    KestovaProcessData record;
};

class SlotBlock : public EngineSlotsTest::Fixture
{
protected:
    void SetUp() override
    {
        EngineSlotsTest::Fixture::SetUp();
        settings->names = kEngineNames;
        settings->nameCount = 8;
        settings->valuesNb = kEngineValuesNb;
        settings->parameterCount = 8;
        std::string internal = "<param name=\"PresetLoading\"/><param name=\"Blob\" datasize=\"8\"/>"
                               "<param name=\"Lossy\" datasize=\"8\" can-lose-message-from-processor=\"1\"/>";
        // The numbering starts at 1 while keys start at 0, and tests rely on consecutive ids: key
        // 60 is the id of KeyboardNote1 plus 60.
        for (int i = 1; i <= 128; ++i)
            internal += "<param name=\"KeyboardNote" + std::to_string(i) + "\" transmittedtoprocessor=\"0\"/>";
        // Defaults: every key, every channel, no transposition.
        const std::tuple<const char*, int, const char*> layered[] = {
            {"Slot1_LowNote", 128, "0"},    {"Slot1_HighNote", 128, "1"},        {"Slot1_MidiChannel", 17, "0"},
            {"Slot1_Transpose", 25, "0.5"}, {"Slot1_TransposeOctave", 5, "0.5"}};
        for (const auto& [name, count, value] : layered)
            internal += std::string("<param name=\"") + name + "\" defaultvalnorm=\"" + value
                        + "\" transmittedtoprocessor=\"0\">" + Items(count) + "</param>";
        ASSERT_TRUE(Load(EngineSlotsTest::Description(
            Processors(),
            "<param name=\"Cutoff\" defaultvalnorm=\"0.25\"/><param name=\"Reso\"/><param name=\"Gone\"/>"
            "<param name=\"Macro1\" mappable=\"1\" mapping_param=\"Macro1\" map_assignable=\"1\" "
            "transmittedtoprocessor=\"0\"/>" + ExtraVst(),
            internal)))
            << log.All();
        // Slot 1 shares instrument 0's description, so the same names can be looked up for both
        // slots.
        controller.proxy.SetInstrumentIndexForSlot(1, 0);
        ASSERT_TRUE(Start()) << log.All();
        ASSERT_TRUE(manager->BindParameters(0, 1)) << log.All();
        for (std::int32_t slot = 0; slot < 2; ++slot)
            pdmController.mandatory[{slot, 0}] = Id("KeyboardNote1", slot);
        // The numbers 29 to 33 follow the order of the layered array, Slot1_LowNote first and
        // Slot1_TransposeOctave last; reordering the array would swap the ids.
        for (std::int32_t n = 0; n < 5; ++n)
            pdmController.mandatory[{0, 29 + n}] = Id(std::get<0>(layered[n]));
        pdm = std::make_unique<ProcessDataManager>();
        pdm->SetUp(&pdmController);
        // The mixer would make a part slot's queues as the slot gets its engine: these slots
        // are driven without one.
        for (std::uint32_t slot = 0; slot < ProcessDataManager::kQueueSlots; ++slot)
            pdm->PrepareSlotQueues(slot);
        // Gives the caches their starting values, such as Cutoff's default of 0.25, from which an
        // increment controller moves on.
        pdm->InitParamCache(0);
        pdm->InitParamCache(1);
    }
    // More host-visible parameters of slot 0, after the common ones.
    virtual std::string ExtraVst() const { return {}; }
    // One processor gives one engine slot; a second one gives three.
    virtual std::string Processors() const
    {
        return EngineSlotsTest::ProcessorElement("Synth", ZEPH_FAKE_ENGINE_MODULE, true);
    }
    void TearDown() override
    {
        // Goes first, while the controller and the engine slots it worked with are still there.
        pdm.reset();
        EngineSlotsTest::Fixture::TearDown();
    }

    std::uint32_t Id(const std::string& name, std::int32_t slot = 0)
    {
        // A failed lookup does not stop the test: the index stays 0, so the id returned is that of
        // the slot's first parameter.
        std::uint32_t index = 0;
        EXPECT_TRUE(controller.proxy.GetParamIndexFromName(slot, name, index)) << name;
        return MakeParamId(slot, index);
    }
    std::uint32_t EngineIndex(const std::string& name)
    {
        // An unconnected parameter has the binding -1, which the cast turns into 0xFFFFFFFF.
        return static_cast<std::uint32_t>(controller.proxy.GetDescriptor(Id(name)).mEngineBinding);
    }
    std::uint32_t HelperId(std::int32_t channel, std::int32_t controllerNumber)
    {
        return MidiCCHelperVstIndex(static_cast<std::uint32_t>(controller.proxy.GetFirstMIDICCHelperVstIndex()),
                                    static_cast<std::uint32_t>(channel), static_cast<std::uint32_t>(controllerNumber));
    }
    // An item parameter's value that selects `item` of `count`.
    void SetItem(const std::string& name, int item, int count)
    {
        // Aims at the middle of the item, away from the borders where rounding could pick a
        // neighbour: item 14 of 25 is 14.5 / 25 = 0.58. The count has to match the items in the
        // description.
        controller.values[Id(name)] = ParamValue((static_cast<float>(item) + 0.5f) / static_cast<float>(count));
    }

    bool SetUpBlock(SlotRecord& slot, std::uint32_t index = 0, std::int32_t frames = 64)
    {
        return pdm->SetUpKestovaProcessData(host.Block(frames, false), slot.record, index, *manager);
    }
    bool TearDownBlock(SlotRecord& slot, std::uint32_t index = 0)
    {
        // Takes the frame count from the record, so the block ends with the length its set-up gave
        // it.
        return pdm->TearDownKestovaProcessData(slot.record, host.Block(slot.record.mFrames, false), index, *manager);
    }
    std::vector<ParameterPacket> OutputParameters(std::uint32_t slot = 0)
    {
        // Empties the queue while reading, so a second call returns what was queued since the
        // first.
        std::vector<ParameterPacket> packets;
        ParameterPacket packet;
        while (pdm->GetSlotQueues(slot).mParamOutputQueue.Pop(packet))
            packets.push_back(packet);
        return packets;
    }

    ZephTest::Vst3::ProcessDataBuilder host{1024};
    // Declared before pdm, which holds a pointer to it: members are destroyed in reverse order, so
    // the manager goes first.
    Controller pdmController{controller};
    std::unique_ptr<ProcessDataManager> pdm;
};

} // namespace SlotBlockTest
