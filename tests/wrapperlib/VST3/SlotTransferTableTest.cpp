/*
 * Checks how a change of a slot 0 parameter is forwarded to the instruments in slots 1 and 2.
 * BuildSlotTransfer lays out entries from slot 0's names and sets the targets of one slot, using
 * that slot's controller table and its own "Panic" parameter. GetTransferTargets then lists the
 * targets of an id's active entries whose gate, if there is one, reads non-zero. The fixture keeps
 * names and gate values in maps, so a test resolves controllers, binds a slot and compares the
 * list. One test reads on several threads while slot 1 is rebuilt.
 */
#include "wrapperlib/src/VST3/SlotTransferTable.h"

#include "wrapperlib/src/KestovaProcessor/IParametersModifier.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace Kestova::WrapperLib;

namespace {

constexpr std::uint32_t kSlot1 = kParamIdsPerSlot;
constexpr std::uint32_t kSlot2 = 2 * kParamIdsPerSlot;

// Parameter names of the three slots' descriptor sets.
class Names
{
public:
    // Returns the object so that calls can be chained. Adding a name again replaces its index,
    // which the full-table test uses.
    Names& Add(std::int32_t slot, const std::string& name, std::uint32_t index)
    {
        mIndexes[{slot, name}] = index;
        return *this;
    }
    void Remove(std::int32_t slot, const std::string& name) { mIndexes.erase({slot, name}); }

    // The returned function refers to this object instead of copying the map. It sees names added
    // or removed later, and it must not outlive the Names it came from.
    SlotParamIndexLookup Lookup() const
    {
        return [this](std::int32_t slot, const std::string& name) -> std::optional<std::uint32_t> {
            const auto found = mIndexes.find({slot, name});
            return found == mIndexes.end() ? std::nullopt : std::optional<std::uint32_t>(found->second);
        };
    }

private:
    std::map<std::pair<std::int32_t, std::string>, std::uint32_t> mIndexes;
};

// The values the gates read. Host-visible gates answer floats; internal ones answer bytes.
class GateValues : public IParametersModifier
{
public:
    // An id without a value answers -1, which is non-zero, so a gate nobody has set counts as
    // open.
    float GetParamFloat(std::uint32_t paramId, bool& changed) override
    {
        changed = false;
        const auto found = floats.find(paramId);
        return found == floats.end() ? -1.0f : found->second.load(std::memory_order_relaxed);
    }
    // The pointer refers to the stored vector and stays usable until that id's bytes are replaced
    // or the map is cleared. A missing id gives size 0 and a null pointer.
    void GetParamData(std::uint32_t paramId, std::uint32_t& size, const void*& data, bool& changed) override
    {
        changed = false;
        const auto found = bytes.find(paramId);
        if (found == bytes.end()) {
            size = 0;
            data = nullptr;
            return;
        }
        size = static_cast<std::uint32_t>(found->second.size());
        data = found->second.data();
    }
    bool IsSlotGuiVisible(std::int32_t) override { return false; }
    std::uint32_t GetMandatoryParamId(std::int32_t, std::int32_t) override { return kNoParamId; }
    InstrumentParamDescProxy& GetParamDescProxy() override { return proxy; }

    // An atomic cannot be copied or moved into the map, so the element is created in place by the
    // subscript and then stored to.
    void SetFloat(std::uint32_t id, float value) { floats[id].store(value, std::memory_order_relaxed); }
    void SetBytes(std::uint32_t id, std::vector<std::uint8_t> value) { bytes[id] = std::move(value); }

    std::unordered_map<std::uint32_t, std::atomic<float>> floats;
    std::map<std::uint32_t, std::vector<std::uint8_t>> bytes;
    InstrumentParamDescProxy proxy;
};

// Gives the float's in-memory bytes, the form in which an internal gate is read.
std::vector<std::uint8_t> FloatBytes(float value)
{
    std::vector<std::uint8_t> out(sizeof value);
    std::memcpy(out.data(), &value, sizeof value);
    return out;
}

// Positions in the controller name table, used both to fill a slot's table and as the controller
// field of an entry.
constexpr std::size_t kModWheel = 6;
constexpr std::size_t kPitchBend = 0;

class SlotTransfer : public ::testing::Test
{
protected:
    SlotTransferTable table;
    Names names;
    GateValues values;

    std::vector<std::uint32_t> Targets(std::uint32_t id)
    {
        // The list starts with a filler value, so a lookup that failed to clear its output would
        // fail the comparison in any test that uses this helper.
        std::vector<std::uint32_t> out{0xDEAD};
        table.GetTransferTargets(id, out, values);
        return out;
    }
    void Resolve(std::int32_t slot, std::size_t controller, std::uint32_t paramId)
    {
        // Writes just the slot's controller table. A Bind has to follow before the new target
        // shows up in the entries.
        table.GetPerformanceControllerTable(slot)[controller] = {paramId, true};
    }
    // Passing false for hasInstrument stands for an empty slot: the table may still be laid out,
    // but the slot's entries are inactive.
    void Bind(std::int32_t slot, bool hasInstrument = true)
    {
        table.BuildSlotTransfer(slot, hasInstrument, names.Lookup());
    }
};

} // namespace

TEST_F(SlotTransfer, EntriesAreLaidOutFromSlotZerosNamesInTableOrder)
{
    // The prefixes decide the entries. A plain name feeds both slots, "OnlySlotN_" feeds slot N
    // alone, and "SlotTransferN_" makes no entry of its own but becomes the gate of that
    // controller's entries for slot N.
    names.Add(0, "Panic", 3)
        .Add(0, "VST3_PitchBend", 10)
        .Add(0, "OnlySlot2_VST3_PitchBend", 11)
        .Add(0, "VST3_CtrlModWheel", 12)
        .Add(0, "OnlySlot1_VST3_CtrlModWheel", 13)
        .Add(0, "SlotTransfer1_VST3_CtrlModWheel", 14)
        .Add(0, "SlotTransfer2_VST3_PitchBend", kInternalParamBit | 2)
        .Add(1, "VST3_PitchBend", 99); // only slot 0's names lay the table out
    Bind(1, false);

    const std::vector<SlotTransferTable::Entry> entries = table.GetEntries();
    struct Expected
    {
        std::uint32_t key;
        std::int32_t slot;
        std::int32_t controller;
        bool tableDriven;
        bool hasCondition;
        std::uint32_t condition;
    };
    // Panic comes first, then the controllers in table order, and within a controller slot 1
    // before slot 2 with the plain name ahead of the slot's own. Hence 12, 13, 12 for the mod
    // wheel. Gate 14 covers both slot 1 entries, 12 and 13, and none of slot 2. The Panic rows
    // have controller 0 but are not table-driven, so that 0 does not mean pitch bend.
    const Expected expected[] = {
        {3, 1, 0, false, false, 0},
        {3, 2, 0, false, false, 0},
        {10, 1, 0, true, false, 0},
        {10, 2, 0, true, true, kInternalParamBit | 2},
        {11, 2, 0, true, true, kInternalParamBit | 2},
        {12, 1, static_cast<std::int32_t>(kModWheel), true, true, 14},
        {13, 1, static_cast<std::int32_t>(kModWheel), true, true, 14},
        {12, 2, static_cast<std::int32_t>(kModWheel), true, false, 0},
    };
    // An assertion and not an expectation, because the loop indexes expected by the number of
    // entries.
    ASSERT_EQ(entries.size(), std::size(expected));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].key, expected[i].key) << i;
        EXPECT_EQ(entries[i].destinationSlot, expected[i].slot) << i;
        EXPECT_EQ(entries[i].controller, expected[i].controller) << i;
        EXPECT_EQ(entries[i].tableDriven, expected[i].tableDriven) << i;
        EXPECT_EQ(entries[i].hasCondition, expected[i].hasCondition) << i;
        EXPECT_EQ(entries[i].condition, expected[i].condition) << i;
        EXPECT_FALSE(entries[i].active) << i << ": every entry starts inactive";
    }

    // Laid out once: names added later change nothing.
    names.Add(0, "VST3_CtrlBreath", 20);
    Bind(2, false);
    EXPECT_EQ(table.GetEntries().size(), std::size(expected));
}

TEST_F(SlotTransfer, AnEmptyTableIsLaidOutAgainOnceSlotZeroHasTheNames)
{
    // A layout that yields nothing does not count as final; otherwise an instrument bound before
    // slot 0 has its names would block forwarding for good.
    Bind(1); // slot 0 has no names yet
    EXPECT_TRUE(table.GetEntries().empty());

    names.Add(0, "VST3_CtrlModWheel", 12);
    Resolve(1, kModWheel, kSlot1 + 7);
    Bind(1);
    // The plain name gives one entry for each slot. Slot 2 was never bound, so its entry is
    // inactive and a single target comes out.
    EXPECT_EQ(table.GetEntries().size(), 2u);
    EXPECT_EQ(Targets(12), std::vector<std::uint32_t>{kSlot1 + 7});
}

TEST_F(SlotTransfer, NothingIsForwardedBeforeTheTableIsBuiltOrIntoEmptySlots)
{
    names.Add(0, "VST3_CtrlModWheel", 12).Add(0, "Panic", 3);
    EXPECT_TRUE(Targets(12).empty()) << "no table yet";
    EXPECT_FALSE(table.IsBuilt());

    Bind(0);
    Bind(3);
    EXPECT_FALSE(table.IsBuilt()) << "slots 0 and 3 do not build the table";

    // Both controllers are resolved to real ids, so the missing instrument is the one reason left
    // for the empty lists below.
    Resolve(1, kModWheel, kSlot1 + 5);
    Resolve(2, kModWheel, kSlot2 + 5);
    Bind(1, false);
    Bind(2, false);
    EXPECT_TRUE(table.IsBuilt());
    EXPECT_TRUE(Targets(12).empty()) << "slots 1 and 2 are empty";
    EXPECT_TRUE(Targets(3).empty());
    EXPECT_TRUE(Targets(99).empty()) << "an id without entries";
}

TEST_F(SlotTransfer, AControllerGoesToTheSlotsParameterWhileItsGateIsOpen)
{
    // The gate's name is for slot 1 alone. Its value is read at each lookup, so opening or closing
    // it needs no new Bind.
    names.Add(0, "VST3_CtrlModWheel", 12).Add(0, "SlotTransfer1_VST3_CtrlModWheel", 14);
    Resolve(1, kModWheel, kSlot1 + 7);
    Bind(1);
    Bind(2, false);

    values.SetFloat(14, 1.0f);
    EXPECT_EQ(Targets(12), std::vector<std::uint32_t>{kSlot1 + 7});
    values.SetFloat(14, 0.0f);
    EXPECT_TRUE(Targets(12).empty()) << "the gate is closed";
    values.SetFloat(14, 0.25f);
    EXPECT_EQ(Targets(12), std::vector<std::uint32_t>{kSlot1 + 7}) << "any non-zero value opens";

    // Slot 2 has no gate: it gets the controller as soon as it has an instrument.
    Resolve(2, kModWheel, kSlot2 + 9);
    Bind(2);
    // Slot 1's gate is closed here, and slot 2 must still receive the controller: a gate works on
    // its own slot's entries and not on the source parameter as a whole.
    values.SetFloat(14, 0.0f);
    EXPECT_EQ(Targets(12), std::vector<std::uint32_t>{kSlot2 + 9});
    values.SetFloat(14, 1.0f);
    EXPECT_EQ(Targets(12), (std::vector<std::uint32_t>{kSlot1 + 7, kSlot2 + 9})) << "slot 1 first";
}

TEST_F(SlotTransfer, InternalGatesReadTheirBytes)
{
    // kInternalParamBit in the id marks a parameter whose value is read as raw bytes through
    // GetParamData.
    const std::uint32_t gate = kInternalParamBit | 4;
    names.Add(0, "VST3_CtrlModWheel", 12).Add(0, "SlotTransfer1_VST3_CtrlModWheel", gate);
    Resolve(1, kModWheel, kSlot1 + 7);
    Bind(1);

    const struct
    {
        bool present;
        std::vector<std::uint8_t> bytes;
        bool forwarded;
        const char* why;
    } cases[] = {
        {false, {}, true, "a missing value counts as non-zero"},
        {true, {}, true, "an empty value counts as non-zero"},
        {true, {0, 0, 0, 0, 0, 0, 0, 0}, true, "8 bytes count as non-zero, even zeros"},
        {true, {0, 0}, true, "2 bytes count as non-zero"},
        {true, FloatBytes(0.0f), false, "a float 0 closes"},
        {true, FloatBytes(-0.0f), false, "a float -0 closes"},
        {true, FloatBytes(1.0f), true, "a float 1 opens"},
    };
    for (const auto& c : cases) {
        values.bytes.clear();
        if (c.present)
            values.SetBytes(gate, c.bytes);
        EXPECT_EQ(Targets(12).size(), c.forwarded ? 1u : 0u) << c.why;
    }
    // The internal gate is never read as a float (that read would answer -1, "open").
    values.SetBytes(gate, FloatBytes(0.0f));
    // The two sources now disagree: the bytes say 0 and the float says 1. The empty result shows
    // which of them was used.
    values.SetFloat(gate, 1.0f);
    EXPECT_TRUE(Targets(12).empty());
}

TEST_F(SlotTransfer, OnlySlotNamesForwardToTheirOwnSlot)
{
    // The three names belong to one controller, so they share a slot's target: 10 and 15 both
    // reach kSlot1 + 1, and 10 and 11 both reach kSlot2 + 2.
    names.Add(0, "VST3_PitchBend", 10).Add(0, "OnlySlot2_VST3_PitchBend", 11).Add(0, "OnlySlot1_VST3_PitchBend", 15);
    Resolve(1, kPitchBend, kSlot1 + 1);
    Resolve(2, kPitchBend, kSlot2 + 2);
    Bind(1);
    Bind(2);

    EXPECT_EQ(Targets(11), std::vector<std::uint32_t>{kSlot2 + 2});
    EXPECT_EQ(Targets(15), std::vector<std::uint32_t>{kSlot1 + 1});
    EXPECT_EQ(Targets(10), (std::vector<std::uint32_t>{kSlot1 + 1, kSlot2 + 2}));
}

TEST_F(SlotTransfer, PanicFollowsEachSlotsOwnPanic)
{
    // Panic needs no Resolve. Its target is the index of "Panic" in the slot's own names, so 40 in
    // slot 1 becomes kSlot1 + 40.
    names.Add(0, "Panic", 3).Add(1, "Panic", 40).Add(2, "Panic", 41);
    Bind(1);
    Bind(2);
    EXPECT_EQ(Targets(3), (std::vector<std::uint32_t>{kSlot1 + 40, kSlot2 + 41}));

    // A new instrument in slot 2 without "Panic": its entry goes inactive.
    names.Remove(2, "Panic");
    // The slot is bound again with a lookup that no longer finds the name. Slot 1 is not rebuilt
    // and keeps its target.
    Bind(2);
    EXPECT_EQ(Targets(3), std::vector<std::uint32_t>{kSlot1 + 40});
}

TEST_F(SlotTransfer, RemovingAnInstrumentDeactivatesAllItsEntries)
{
    names.Add(0, "Panic", 3).Add(0, "VST3_CtrlModWheel", 12).Add(0, "VST3_PitchBend", 10);
    names.Add(0, "OnlySlot2_VST3_PitchBend", 11).Add(1, "Panic", 40).Add(2, "Panic", 41);
    for (std::int32_t slot = 1; slot <= 2; ++slot) {
        // Slot 1 gets indexes 6 and 1 above kSlot1 and slot 2 the same above kSlot2, so a target
        // in the results also tells its slot.
        Resolve(slot, kModWheel, static_cast<std::uint32_t>(slot) * kParamIdsPerSlot + 6);
        Resolve(slot, kPitchBend, static_cast<std::uint32_t>(slot) * kParamIdsPerSlot + 1);
        Bind(slot);
    }
    EXPECT_EQ(Targets(11), std::vector<std::uint32_t>{kSlot2 + 1});

    // Emptying slot 2 must switch off its plain, "OnlySlot2_" and Panic entries alike and leave
    // those of slot 1 running.
    Bind(2, false);
    for (const SlotTransferTable::Entry& entry : table.GetEntries())
        EXPECT_EQ(entry.active, entry.destinationSlot == 1) << entry.key << " -> slot " << entry.destinationSlot;
    EXPECT_EQ(Targets(3), std::vector<std::uint32_t>{kSlot1 + 40}) << "slot 2's Panic entry too";
    EXPECT_EQ(Targets(12), std::vector<std::uint32_t>{kSlot1 + 6});
    EXPECT_TRUE(Targets(11).empty());

    // Loading it again brings them back.
    Bind(2);
    EXPECT_EQ(Targets(12), (std::vector<std::uint32_t>{kSlot1 + 6, kSlot2 + 6}));
}

TEST_F(SlotTransfer, AnUnresolvedControllerIsNeverForwarded)
{
    names.Add(0, "VST3_CtrlModWheel", 12).Add(0, "VST3_PitchBend", 10).Add(0, "VST3_CtrlBreath", 16);
    // Mod wheel: never resolved (the table's first state, valid but naming nothing).
    // Pitch bend: resolved but not valid. Breath: resolved and valid.
    table.GetPerformanceControllerTable(1)[kPitchBend] = {kSlot1 + 1, false};
    // Entry 7 is the breath controller, the one of the three here with both a real id and a valid
    // flag.
    Resolve(1, 7, kSlot1 + 8);
    Bind(1);

    // The entry's flag says valid, so the flag alone is not enough: the id must also differ from
    // kNoParamId.
    EXPECT_TRUE(Targets(12).empty()) << "never forward to the unknown id";
    EXPECT_TRUE(Targets(10).empty()) << "a target that is not valid";
    EXPECT_EQ(Targets(16), std::vector<std::uint32_t>{kSlot1 + 8});
    for (const SlotTransferTable::Entry& entry : table.GetEntries()) {
        if (entry.active) {
            EXPECT_NE(entry.target, kNoParamId);
        }
    }
    // Slot 2's table was never written and shows the starting state. Slot 3 has no table, and
    // asking for it throws instead of returning a neighbour's.
    EXPECT_EQ(table.GetPerformanceControllerTable(2)[0], (PerformanceControllerEntry{kNoParamId, true}));
    EXPECT_THROW(table.GetPerformanceControllerTable(3), std::out_of_range);
}

// Every key of a full table (58 entries) finds exactly its own entries.
TEST_F(SlotTransfer, AFullTableFindsEveryKeysEntries)
{
    std::uint32_t index = 1000;
    names.Add(0, "Panic", 7).Add(1, "Panic", 1).Add(2, "Panic", 2);
    for (std::size_t c = 0; c < kPerformanceControllerCount; ++c) {
        const std::string name = kPerformanceControllerNames[c];
        // Three names per controller make four entries, because the plain name serves both slots.
        // With 14 controllers that is 56, and the two Panic entries bring it to 58.
        names.Add(0, name, index).Add(0, "OnlySlot1_" + name, index + 1).Add(0, "OnlySlot2_" + name, index + 2);
        index += 3;
        // Indexes spread over both parameter arrays, so keys differ in every byte.
        index += static_cast<std::uint32_t>(c * 977);
        // The targets encode slot and controller, so an entry found under the wrong key would show
        // a wrong number.
        Resolve(1, c, kSlot1 + 100 + static_cast<std::uint32_t>(c));
        Resolve(2, c, kSlot2 + 200 + static_cast<std::uint32_t>(c));
    }
    // Replaces the index given in the loop, so one key has the internal bit set. The controller is
    // the last one, number 13, so its slot 2 target is 200 + 13.
    names.Add(0, "OnlySlot2_VST3_CtrlPolyModeOn", kInternalParamBit | 77);
    Bind(1);
    Bind(2);

    const std::vector<SlotTransferTable::Entry> entries = table.GetEntries();
    ASSERT_EQ(entries.size(), SlotTransferTable::kMaxEntries);
    // Targets are grouped by key in entry order, because a lookup must return them in that order
    // as well as completely.
    std::map<std::uint32_t, std::vector<std::uint32_t>> expected;
    for (const SlotTransferTable::Entry& entry : entries) {
        ASSERT_TRUE(entry.active);
        expected[entry.key].push_back(entry.target);
    }
    for (const auto& [key, targets] : expected)
        EXPECT_EQ(Targets(key), targets) << key;
    EXPECT_EQ(Targets(kInternalParamBit | 77), std::vector<std::uint32_t>{kSlot2 + 213});
    // Probes ids that have no entry, many of them close to real keys. An inexact match in the
    // search would return targets here.
    for (std::uint32_t id = 0; id < 20000; ++id) {
        if (expected.count(id) == 0) {
            ASSERT_TRUE(Targets(id).empty()) << id;
        }
    }
}

// Readers on other threads (as the audio thread reads) while the message thread re-targets
// slot 1 again and again: a reader sees a whole entry, never a half-written one, and never the
// unknown id. Written for ThreadSanitizer too: no lock, and every shared word is atomic.
TEST_F(SlotTransfer, ReadersRaceWithRetargetingSafely)
{
    names.Add(0, "VST3_CtrlModWheel", 12).Add(0, "Panic", 3).Add(1, "Panic", 40);
    // Slot 2 is bound once, before the readers start, and not touched again. This lays out the
    // table, and its target must therefore be the last one in each read of id 12.
    Resolve(2, kModWheel, kSlot2 + 9);
    Bind(2);
    std::atomic<bool> stop{false};
    std::atomic<bool> bad{false};
    std::atomic<long> reads{0};
    auto reader = [&] {
        SlotTransferTable::Targets out;
        while (!stop.load(std::memory_order_relaxed)) {
            table.GetTransferTargets(12, out, values);
            // Two results are allowed: slot 2 alone while slot 1 is unresolved or empty, or slot 1
            // followed by slot 2.
            const bool withSlot1 = out.size() == 2;
            if (out.size() < 1 || out.size() > 2 || out[out.size() - 1] != kSlot2 + 9)
                bad.store(true);
            // Slot 1's target alternates between +5 and +6. Another number would mean a torn entry
            // or a forwarded kNoParamId.
            if (withSlot1 && out[0] != kSlot1 + 5 && out[0] != kSlot1 + 6)
                bad.store(true);
            // An empty list is accepted for Panic, since slot 1 has no instrument in one of the
            // four steps; whatever is listed has to be slot 1's Panic.
            table.GetTransferTargets(3, out, values);
            for (std::uint32_t id : out) {
                if (id != kSlot1 + 40)
                    bad.store(true);
            }
            reads.fetch_add(1, std::memory_order_relaxed);
        }
    };
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
        readers.emplace_back(reader);

    // Runs at least 4000 rounds and goes on until the readers have done 2000 reads, so
    // slow-starting threads still overlap with the writes. The limit inside the loop ends it after
    // a million rounds if the reads never get that far.
    for (int round = 0; round < 4000 || reads.load() < 2000; ++round) {
        // Resolved, unresolved, the other target, empty slot: in turn.
        switch (round % 4) {
        case 0:
            Resolve(1, kModWheel, kSlot1 + 5);
            Bind(1);
            break;
        case 1:
            // Marked valid but without an id, so slot 1's entry has to go inactive although the
            // slot still has an instrument.
            table.GetPerformanceControllerTable(1)[kModWheel] = {kNoParamId, true};
            Bind(1);
            break;
        case 2:
            Resolve(1, kModWheel, kSlot1 + 6);
            Bind(1);
            break;
        default:
            Bind(1, false);
            break;
        }
        if (round > 1000000)
            break;
    }
    // The readers use this function's locals by reference, so they are stopped and joined before
    // the results are checked and the locals go away.
    stop.store(true);
    for (std::thread& t : readers)
        t.join();
    EXPECT_FALSE(bad.load());
    // If no read had happened, the bad flag would be false without proving anything.
    EXPECT_GT(reads.load(), 0);
}

TEST_F(SlotTransfer, TheListFormClearsWhatItWasGiven)
{
    names.Add(0, "VST3_CtrlModWheel", 12);
    Resolve(1, kModWheel, kSlot1 + 7);
    Bind(1);
    std::vector<std::uint32_t> out{1, 2, 3};
    // No entry has key 13. The old contents must go even when nothing is found, or a caller that
    // reuses its list would forward stale ids.
    table.GetTransferTargets(13, out, values);
    EXPECT_TRUE(out.empty());
    table.GetTransferTargets(12, out, values);
    EXPECT_EQ(out, std::vector<std::uint32_t>{kSlot1 + 7});
}
