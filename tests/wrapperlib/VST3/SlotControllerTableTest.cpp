/*
 * Checks how the table of performance controllers for slot 1 or 2 is filled: which parameter of
 * the slot's instrument each controller drives. The fixture replaces the parameter lookups with
 * maps and puts MIDI-learn files in a scratch folder, and ReadSlotControllerTable then combines
 * the two. A name the slot has itself is taken first; failing that, slot 0's controller number is
 * looked up in the file's assignments. The later tests pass the table on to SlotTransferTable and
 * replace the maps with the real descriptor registry.
 */
#include "wrapperlib/src/VST3/SlotControllerTable.h"

#include "support/TestSupport.h"
#include "wrapperlib/src/KestovaProcessor/IParametersModifier.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

using namespace Kestova::WrapperLib;

namespace {

// Positions in kPerformanceControllerNames, which are also the positions in a
// PerformanceControllerTable. They are not MIDI controller numbers: the mod wheel is entry 6 here
// but controller 1 in the files.
constexpr std::size_t kPitchBend = 0;
constexpr std::size_t kSustain = 2;
constexpr std::size_t kModWheel = 6;
// Ids are slot times kParamIdsPerSlot plus the index within the slot, so index 21 of slot 1 is
// kSlot1 + 21.
constexpr std::uint32_t kSlot1 = kParamIdsPerSlot;
constexpr std::uint32_t kSlot2 = 2 * kParamIdsPerSlot;

// A MIDI-learn file whose current configuration assigns each (controller, channel) to a
// parameter of the slot by name.
std::string MidiFile(const std::vector<std::tuple<int, int, std::string>>& assignments)
{
    // defaultmidiconfig and the one midiconfig carry the same name, "Live", and that makes the
    // assignments below the current ones.
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n<defaultmidiconfig name=\"Live\"/>\n"
                       "<midiconfig name=\"Live\">\n";
    // Parameter names go into the attribute as they are, so they must not contain characters that
    // XML would need escaped. Channels count from 0: 3 in the file is MIDI channel 4.
    for (const auto& [controller, channel, param] : assignments)
        text += "<assignment controller=\"" + std::to_string(controller) + "\" channel=\"" + std::to_string(channel) +
                "\" param=\"" + param + "\"/>\n";
    return text + "</midiconfig>\n</rootnode>\n";
}

// Holds the sources and the maps behind them. The lookups capture the fixture and read the maps at
// call time, so a test can add or change names after construction and before it reads the table.
class SlotControllers : public ::testing::Test
{
protected:
    SlotControllers()
    {
        // The trailing slash matters because the file paths are formed by appending to this
        // string, as the "/r/" candidates show.
        sources.resourcesFolder = scratch.Path().string() + "/";
        sources.hostInstrumentFullName = "Orvane Host";
        sources.findParamIndex = [this](std::int32_t slot, const std::string& name) -> std::optional<std::uint32_t> {
            const auto found = indexes.find({slot, name});
            return found == indexes.end() ? std::nullopt : std::optional<std::uint32_t>(found->second);
        };
        // Slot 0's MIDI map: the host's controller numbers of its performance parameters.
        sources.slot0ControllerNumber = [this](std::uint32_t index) -> std::optional<std::int32_t> {
            const auto found = slot0Controllers.find(index);
            return found == slot0Controllers.end() ? std::nullopt : std::optional<std::int32_t>(found->second);
        };
        // Indexes 0 to 49 count as existing parameters, in whatever slot is asked.
        sources.isParamIndexInRange = [](std::int32_t, std::uint32_t index) { return index < 50; };

        indexes[{0, "VST3_PitchBend"}] = 10;
        indexes[{0, "VST3_CtrlModWheel"}] = 12;
        indexes[{0, "VST3_CtrlSustainOnOff"}] = 13;
        // Keys are slot 0 parameter indexes, values are controller numbers: index 12, the mod
        // wheel, is controller 1, and index 13, sustain, is controller 64. This map is the link
        // between a name in slot 0 and an assignment in a file.
        slot0Controllers = {{10, 129}, {12, 1}, {13, 64}};
        // The slot's instrument: its own pitch bend, and two parameters MIDI learn can drive.
        indexes[{1, "VST3_PitchBend"}] = 3;
        indexes[{1, "Vibrato"}] = 21;
        indexes[{1, "Hold"}] = 22;
        // The name is found, but index 60 is beyond the limit of 50, which gives the tests a
        // parameter that resolves and is still refused.
        indexes[{1, "Far"}] = 60;
    }

    // The candidate files lie several folders deep, so the parent folders are made first.
    void Write(const std::string& relative, const std::string& text)
    {
        std::filesystem::create_directories((scratch.Path() / relative).parent_path());
        ZephTest::WriteFile(scratch.Path() / relative, text);
    }

    ZephTest::ScratchFolder scratch;
    SlotControllerSources sources;
    std::map<std::pair<std::int32_t, std::string>, std::uint32_t> indexes;
    std::map<std::uint32_t, std::int32_t> slot0Controllers;
    PerformanceControllerTable table{};
};

} // namespace

TEST_F(SlotControllers, TheSlotsOwnNamesComeFirstThenItsMidiConfiguration)
{
    // Traced for the mod wheel: slot 1 has no "VST3_CtrlModWheel", slot 0 has it at index 12 with
    // controller 1, the file assigns controller 1 to "Vibrato", and that is index 21 in slot 1.
    // Sustain goes the same way through 64 to "Hold" at 22, although its assignment is for another
    // channel.
    Write("Keys/resources/plugin.prefmidi.xml", MidiFile({{1, 0, "Vibrato"}, {129, 0, "Hold"}, {64, 3, "Hold"}}));
    ReadSlotControllerTable(1, "Keys", sources, table);

    EXPECT_EQ(table[kPitchBend], (PerformanceControllerEntry{kSlot1 + 3, true}))
        << "the slot's own name wins over the configuration's assignment of controller 129";
    EXPECT_EQ(table[kModWheel], (PerformanceControllerEntry{kSlot1 + 21, true})) << "CC 1 drives Vibrato";
    EXPECT_EQ(table[kSustain], (PerformanceControllerEntry{kSlot1 + 22, true})) << "CC 64 on channel 4";
    // Controllers that have neither a name in the slot nor a number in slot 0 must come out
    // invalid.
    for (std::size_t c = 0; c < kPerformanceControllerCount; ++c) {
        if (c != kPitchBend && c != kModWheel && c != kSustain) {
            EXPECT_FALSE(table[c].valid) << kPerformanceControllerNames[c];
        }
    }
}

TEST_F(SlotControllers, TheFirstFileThatOpensIsTheOneRead)
{
    // The first file in each case assigns "Vibrato" (21) and later ones "Hold" (22), so the
    // resulting id tells which file was read.
    const struct
    {
        std::vector<std::string> files; // each assigns CC 1 to "Vibrato" for the first, "Hold" after
        std::uint32_t expected;
        const char* why;
    } cases[] = {
        {{"Keys/tmp/plugin.prefmidi.xml", "Keys/resources/plugin.prefmidi.xml"}, kSlot1 + 21, "the user's file first"},
        {{"Keys/resources/plugin.prefmidi.xml", "Orvane Host/resources/Keys/resources/plugin.prefmidi.xml"},
         kSlot1 + 21, "then the instrument's factory file"},
        {{"Orvane Host/resources/Keys/resources/plugin.prefmidi.xml"}, kSlot1 + 21, "then the host's copy"},
    };
    for (const auto& c : cases) {
        // Files left from the previous case could come earlier in the search order and win, so
        // both trees are removed before new ones are written.
        std::filesystem::remove_all(scratch.Path() / "Keys");
        std::filesystem::remove_all(scratch.Path() / "Orvane Host");
        for (std::size_t i = 0; i < c.files.size(); ++i)
            Write(c.files[i], MidiFile({{1, 0, i == 0 ? "Vibrato" : "Hold"}}));
        // Entries are reset so that a result from the previous case cannot pass for one of this
        // case.
        table = {};
        ReadSlotControllerTable(1, "Keys", sources, table);
        EXPECT_EQ(table[kModWheel], (PerformanceControllerEntry{c.expected, true})) << c.why;
    }

    // A user file that opens but is damaged stops the search: nothing from the factory file.
    std::filesystem::remove_all(scratch.Path() / "Orvane Host");
    // The text ends inside a tag, so the file opens but does not parse. The factory file written
    // next would give "Hold" if the search went on to it.
    Write("Keys/tmp/plugin.prefmidi.xml", "<rootnode><midiconfig");
    Write("Keys/resources/plugin.prefmidi.xml", MidiFile({{1, 0, "Hold"}}));
    table = {};
    ReadSlotControllerTable(1, "Keys", sources, table);
    EXPECT_FALSE(table[kModWheel].valid);
    // Pitch bend comes from the slot's own names and needs no file, so the damaged one does not
    // affect it.
    EXPECT_EQ(table[kPitchBend], (PerformanceControllerEntry{kSlot1 + 3, true})) << "own names still resolve";

    EXPECT_EQ(SlotControllerConfigCandidates("/r/", "", "Keys"),
              (std::vector<std::string>{"/r/Keys/tmp/plugin.prefmidi.xml", "/r/Keys/resources/plugin.prefmidi.xml"}))
        << "without a host instrument name its place is not searched";
}

TEST_F(SlotControllers, UnresolvedEntriesAreMarkedNotValidAndKeepTheirIds)
{
    // The entries start valid with ids of their own, 30 to 32. That separates clearing the flag
    // while keeping the id, which is expected, from resetting the whole entry.
    table[kModWheel] = {kSlot1 + 30, true};
    table[kSustain] = {kSlot1 + 31, true};
    table[7] = {kSlot1 + 32, true};
    // Two ways to fail after the assignment is found: "Far" resolves to index 60, beyond the
    // range, and "Nothing" is not a name in slot 1.
    Write("Keys/resources/plugin.prefmidi.xml", MidiFile({{64, 0, "Far"}, {1, 0, "Nothing"}}));
    indexes[{0, "VST3_CtrlBreath"}] = 14; // in slot 0 but without a controller number
    ReadSlotControllerTable(1, "Keys", sources, table);

    EXPECT_EQ(table[kModWheel], (PerformanceControllerEntry{kSlot1 + 30, false})) << "no such parameter in the slot";
    EXPECT_EQ(table[kSustain], (PerformanceControllerEntry{kSlot1 + 31, false})) << "an index out of range";
    EXPECT_EQ(table[7], (PerformanceControllerEntry{kSlot1 + 32, false})) << "slot 0 binds no controller to it";

    // No file at all: only the slot's own names.
    std::filesystem::remove_all(scratch.Path() / "Keys");
    table = {};
    ReadSlotControllerTable(2, "Keys", sources, table);
    EXPECT_EQ(table[kPitchBend], (PerformanceControllerEntry{kNoParamId, false})) << "slot 2 has no such name";
}

TEST_F(SlotControllers, OnlySlotsOneAndTwoAreRead)
{
    // Slot 2 gets a name that would resolve, for the positive check after the loop. No file is
    // written in this test, so that result rests on the name alone: kSlot2 + 5.
    indexes[{2, "VST3_CtrlModWheel"}] = 5;
    for (std::int32_t slot : {-1, 0, 3}) {
        PerformanceControllerTable untouched{};
        ReadSlotControllerTable(slot, "Keys", sources, untouched);
        // The whole table is compared, so a refused slot may not even clear the valid flags.
        EXPECT_EQ(untouched, PerformanceControllerTable{}) << slot;
    }
    ReadSlotControllerTable(2, "Keys", sources, table);
    EXPECT_EQ(table[kModWheel], (PerformanceControllerEntry{kSlot2 + 5, true}));
}

// The way the controller uses both pieces when it preloads an instrument into slot 1.
TEST_F(SlotControllers, AForwardedControllerReachesTheParameterTheConfigurationNames)
{
    // Stands in for the parameter values that GetTransferTargets may consult for gates. The names
    // of this fixture contain no "SlotTransfer" gate in slot 0, so the values returned here do not
    // decide the outcome.
    class NoValues : public IParametersModifier
    {
    public:
        // The comma expression sets the output flag first and then yields 1.0f as the return
        // value.
        float GetParamFloat(std::uint32_t, bool& changed) override { return changed = false, 1.0f; }
        void GetParamData(std::uint32_t, std::uint32_t& size, const void*& data, bool& changed) override
        {
            size = 0, data = nullptr, changed = false;
        }
        bool IsSlotGuiVisible(std::int32_t) override { return false; }
        std::uint32_t GetMandatoryParamId(std::int32_t, std::int32_t) override { return kNoParamId; }
        InstrumentParamDescProxy& GetParamDescProxy() override { return proxy; }
        InstrumentParamDescProxy proxy;
    } values;

    Write("Keys/resources/plugin.prefmidi.xml", MidiFile({{1, 0, "Vibrato"}}));
    SlotTransferTable transfer;
    // The transfer object's own table is filled in place. This comes before BuildSlotTransfer,
    // which takes the targets of its entries from that table.
    ReadSlotControllerTable(1, "Keys", sources, transfer.GetPerformanceControllerTable(1));
    transfer.BuildSlotTransfer(1, true, sources.findParamIndex);
    transfer.BuildSlotTransfer(2, false, sources.findParamIndex);

    std::vector<std::uint32_t> out;
    // The ids passed in are slot 0 indexes. 12 is the mod wheel, which follows controller 1 to
    // "Vibrato" at 21. 10 is pitch bend, which slot 1 names itself at 3. 13 is sustain, whose
    // controller 64 has no assignment in this file.
    transfer.GetTransferTargets(12, out, values);
    EXPECT_EQ(out, std::vector<std::uint32_t>{kSlot1 + 21});
    transfer.GetTransferTargets(10, out, values);
    EXPECT_EQ(out, std::vector<std::uint32_t>{kSlot1 + 3});
    transfer.GetTransferTargets(13, out, values);
    EXPECT_TRUE(out.empty()) << "sustain resolves to nothing in slot 1";
}

// The same through the controller's registry of descriptor sets.
TEST(SlotControllerSourcesFromRegistry, ReadTheDescriptorSetsOfTheSlots)
{
    // The descriptor array is one instance shared by the process, so sets left by other tests are
    // dropped first. The inner scope ends before the second DestroyInstance, so the proxy is gone
    // by the time the array is.
    InstrumentParamDescArray::DestroyInstance();
    {
        InstrumentParamDescProxy proxy;
        InstrumentParamDesc& slot0 = InstrumentParamDescArray::GetInstance()->GetOrCreate(0);
        InstrumentParamDesc& keys = InstrumentParamDescArray::GetInstance()->GetOrCreate(7);
        // Ordinary and internal parameters are numbered separately from 0, internal ones with
        // kInternalParamBit set. In slot 0, Cutoff, mod wheel and sustain become 0, 1 and 2, and
        // expression becomes internal 0. In the other set, pitch bend and "Vibrato" are 0 and 1,
        // and "Hold" is internal 0.
        const auto add = [](InstrumentParamDesc& set, const std::string& name, bool internal) {
            ParamDescriptor descriptor;
            descriptor.mName = name;
            return set.AddDescriptor(descriptor, internal);
        };
        add(slot0, "Cutoff", false);
        add(slot0, "VST3_CtrlModWheel", false);
        add(slot0, "VST3_CtrlSustainOnOff", false);
        add(slot0, "VST3_CtrlExpression", true);
        // Sustain is left without a binding on purpose, and expression is bound although it is
        // internal; the checks below expect neither of them to have a controller number.
        slot0.BindVst3Controller("VST3_CtrlModWheel", 1);
        slot0.BindVst3Controller("VST3_CtrlExpression", 11);
        add(keys, "VST3_PitchBend", false);
        add(keys, "Vibrato", false);
        add(keys, "Hold", true);
        // Slot 1 now reads descriptor set 7, so lookups for slot 1 find the names added to keys.
        ASSERT_TRUE(proxy.SetInstrumentIndexForSlot(1, 7));

        ZephTest::ScratchFolder scratch;
        std::filesystem::create_directories(scratch.Path() / "Keys/tmp");
        ZephTest::WriteFile(scratch.Path() / "Keys/tmp/plugin.prefmidi.xml",
                            MidiFile({{1, 0, "Vibrato"}, {64, 0, "Hold"}, {11, 0, "Hold"}}));
        const SlotControllerSources sources =
            MakeSlotControllerSources(proxy, scratch.Path().string() + "/", "Orvane Host");
        EXPECT_EQ(sources.findParamIndex(1, "Vibrato"), std::optional<std::uint32_t>(1));
        EXPECT_EQ(sources.slot0ControllerNumber(1), std::optional<std::int32_t>(1));
        EXPECT_EQ(sources.slot0ControllerNumber(2), std::nullopt) << "sustain has no controller number";
        EXPECT_EQ(sources.slot0ControllerNumber(kInternalParamBit | 0), std::nullopt);
        // The set has two ordinary parameters and one internal one, so the last valid indexes are
        // 1 and kInternalParamBit | 0; the next index of either kind is refused.
        EXPECT_TRUE(sources.isParamIndexInRange(1, 1));
        EXPECT_FALSE(sources.isParamIndexInRange(1, 2));
        EXPECT_TRUE(sources.isParamIndexInRange(1, kInternalParamBit | 0));
        EXPECT_FALSE(sources.isParamIndexInRange(1, kInternalParamBit | 1));

        PerformanceControllerTable table{};
        ReadSlotControllerTable(1, "Keys", sources, table);
        EXPECT_EQ(table[kPitchBend], (PerformanceControllerEntry{kSlot1 + 0, true}));
        EXPECT_EQ(table[kModWheel], (PerformanceControllerEntry{kSlot1 + 1, true}));
        // The file does assign controller 64 to "Hold", but that assignment is reached through
        // slot 0's number, and sustain has none.
        EXPECT_FALSE(table[kSustain].valid) << "slot 0's sustain has no controller number";
        EXPECT_FALSE(table[5].valid) << "an internal slot-0 parameter is not driven by the host";
    }
    InstrumentParamDescArray::DestroyInstance();
}
