/*
 * Checks how parameter ids, names, engine indices and MIDI controllers are resolved across the
 * slots of an instrument rack. A slot is bound to an instrument index, the index leads to a shared
 * set of descriptors, and an id combines the slot with the position in that set. The fixture binds
 * slots 0 and 2 and leaves slot 1 empty, so every kind of lookup can be tried on a bound, an empty
 * and an out of range slot. Lookups by id fall back to a default descriptor, while asking for the
 * set itself throws.
 */
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"

#include "DescriptorTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Kestova::WrapperLib;
using ParamsTest::Fill;
using ParamsTest::Named;

namespace {

// Slot 0: 5 VST and 3 internal parameters; instrument 1 (in slot 2): 6 VST and 6 internal.
class Registry : public ParamsTest::FreshDescriptorSets
{
protected:
    void SetUp() override
    {
        // Runs first because the sets are shared by the whole process; sets left by an earlier
        // test would otherwise add to the counts filled in below.
        FreshDescriptorSets::SetUp();
        registry = std::make_unique<InstrumentParamDescProxy>();
        Fill(registry->GetInstrumentParamDesc(0), 5, 3);
        Fill(InstrumentParamDescArray::GetInstance()->GetOrCreate(1), 6, 6, "Part");
        registry->SetInstrumentIndexForSlot(2, 1);
    }
    std::unique_ptr<InstrumentParamDescProxy> registry;
};

} // namespace

TEST_F(Registry, ParameterIdsNameASlotAndAnIndex)
{
    ZephTest::LogCapture log({"parameters", "internal"});
    // Slots 1 and 2 now share instrument 1, so one descriptor is reachable under two ids: PartV0
    // is 60000 in slot 1 and 120000 in slot 2.
    registry->SetInstrumentIndexForSlot(1, 1);
    struct Case
    {
        const char* name;
        std::uint32_t id;
        std::int32_t slot;
        bool slotValid;
        const char* descriptor; // empty: the default descriptor
    };
    // Bit 31 selects the internal array; the remaining bits divided by 60000 give the slot, and
    // the remainder gives the index. So 119999 is slot 1, index 59999, a valid slot without such a
    // parameter, while 180000 is slot 3, which does not exist.
    const Case cases[] = {
        {"slot 0 VST", 4, 0, true, "V4"},
        {"slot 0 internal", kInternalParamBit | 2, 0, true, "I2"},
        {"slot 1 VST 0", 60000, 1, true, "PartV0"},
        {"slot 1 last index", 60000 + 59999, 1, true, ""},
        {"slot 2 internal 5", kInternalParamBit | (2 * 60000 + 5), 2, true, "PartI5"},
        {"just past slot 0's VST array", 5, 0, true, ""},
        {"slot 3", 3 * 60000, 3, false, ""},
        {"bit 31 only", kInternalParamBit, 0, true, "I0"},
    };
    for (const Case& c : cases) {
        // A value that no case expects, so a slot that was not written cannot pass by chance.
        std::int32_t slot = -9;
        EXPECT_EQ(registry->GetSlotIdFromParamId(c.id, slot), c.slotValid) << c.name;
        EXPECT_EQ(slot, c.slot) << c.name << ": the slot is written either way";
        // Cleared here so that any message found below comes from this GetDescriptor call.
        log.Clear();
        const ParamDescriptor& d = registry->GetDescriptor(c.id);
        EXPECT_EQ(d.mName, c.descriptor) << c.name;
        if (std::string(c.descriptor).empty()) {
            EXPECT_EQ(d.mDefaultValue.GetFloat(), 0.5f) << c.name;
            EXPECT_FALSE(log.Messages().empty()) << c.name << ": a miss is logged";
        }
    }
    log.Clear();
    EXPECT_EQ(registry->GetDescriptor(5).mName, "");
    EXPECT_EQ(log.Count("InstrumentParamDescProxy: out of range vst param index "), 1u) << log.All();
    EXPECT_EQ(log.Messages().size(), 1u) << "logged once: " << log.All();
}

TEST_F(Registry, EmptyAndOutOfRangeSlots)
{
    ZephTest::LogCapture log({"parameters", "internal"});
    EXPECT_EQ(registry->GetVstParamCount(1), 0u);
    EXPECT_EQ(registry->GetInternalParamCount(1), 0u);
    // Both count queries log the empty slot, one message each, and answer 0 instead of throwing.
    EXPECT_EQ(log.Count("slot 1 is not mapped to an InstrumentParamDesc"), 2u) << log.All();
    std::uint32_t index = 0;
    EXPECT_FALSE(registry->GetParamIndexFromName(1, "PartV0", index));
    EXPECT_EQ(registry->GetVstParamCount(3), 0u);
    EXPECT_EQ(registry->GetVstParamCount(-1), 0u);
    EXPECT_EQ(registry->GetVstParamCount(2), 6u);

    // A reference has no way to say "nothing", so this call throws, and the text tells an empty
    // slot from one that does not exist.
    try {
        registry->GetInstrumentParamDesc(1);
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "empty slot");
    }
    try {
        registry->GetInstrumentParamDesc(3);
        FAIL();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "out of range slot id");
    }
    log.Clear();
    EXPECT_FALSE(registry->SetInstrumentIndexForSlot(3, 1));
    EXPECT_EQ(log.Count("out of range slot id "), 1u) << log.All();
    EXPECT_EQ(log.Count("[LOG] ## inSlotId = 3"), 1u) << log.All();

    // A slot bound to an instrument that does not exist is as empty as an unbound one.
    EXPECT_TRUE(registry->SetInstrumentIndexForSlot(1, 7));
    EXPECT_EQ(registry->GetVstParamCount(1), 0u);
    // The addresses are compared: the fallback is the one shared default object, not a copy of it.
    EXPECT_EQ(&registry->GetDescriptor(60000), &registry->GetDefaultDescriptor());
}

TEST_F(Registry, SlotParameterNamesAndTheirNearMisses)
{
    registry->SetInstrumentIndexForSlot(1, 1);
    // Names that look like slot names but are not live in slot 0 under their whole text.
    InstrumentParamDesc& slot0 = registry->GetInstrumentParamDesc(0);
    // The fixture gave slot 0 the names V0 to V4, so these get the indices 5 to 9.
    for (const char* name : {"_Slot_PartV1", "_Slot2PartV1", "_Slot2", "_Slot-1_X", "_Slot 2x"})
        slot0.AddDescriptor(Named(name), false);

    struct Case
    {
        std::string text;
        bool found;
        std::uint32_t id;
    };
    // A name splits only when it has the form _Slot, a number, an underscore and a name; then
    // "_Slot2_PartV4" is 120000 + 4. Anything else is looked up whole in slot 0, which is how
    // "_Slot2PartV1" gives 6. The number 4294967297 is 2^32 + 1 and would become 1 if cut to 32
    // bits, wrongly finding PartV0 in slot 1.
    const Case cases[] = {
        {"V3", true, 3},
        {"I1", true, kInternalParamBit | 1},
        {"_Slot2_PartV4", true, 2 * 60000 + 4},
        {"_Slot2_PartI5", true, kInternalParamBit | (2 * 60000 + 5)},
        {"_Slot1_PartV0", true, 60000},
        {"_Slot0_V2", true, 2},
        {"_Slot_PartV1", true, 5},
        {"_Slot2PartV1", true, 6},
        {"_Slot2", true, 7},
        {"_Slot-1_X", true, 8},
        {"_Slot3_PartV0", false, 0},
        {"_Slot4294967297_PartV0", false, 0},
        {"_Slot99999999999999999999999_PartV0", false, 0},
        {"_Slot2_Missing", false, 0},
        {"PartV0", false, 0},
    };
    for (const Case& c : cases) {
        std::uint32_t id = 0xDEAD;
        EXPECT_EQ(GetParamIdFromSlotParamName(*registry, c.text, id), c.found) << c.text;
        if (c.found) {
            EXPECT_EQ(id, c.id) << c.text;
        }
    }

    // A round trip: the name built for a slot must lead back to the id built for it. Slot 0 names
    // get no prefix.
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot) {
        const std::string name = slot == 0 ? "V1" : "PartV1";
        std::uint32_t id = 0;
        ASSERT_TRUE(GetParamIdFromSlotParamName(*registry, InstrumentParamDescProxy::MakeSlotParamName(slot, name), id));
        EXPECT_EQ(id, MakeParamId(slot, 1));
    }
    EXPECT_EQ(InstrumentParamDescProxy::MakeSlotParamName(0, "Cutoff"), "Cutoff");
    EXPECT_EQ(InstrumentParamDescProxy::MakeSlotParamName(2, "Cutoff"), "_Slot2_Cutoff");
}

TEST_F(Registry, EngineIndicesTranslateToIds)
{
    InstrumentParamDesc& part = registry->GetInstrumentParamDesc(2);
    // Binds engine index 100 to VST parameter 3 and 101 to internal parameter 4. Engine indices
    // are a single range over both arrays, so the id found must carry bit 31 for the second.
    part.SetDescriptorPlugInsBinding(3, 100);
    part.SetDescriptorPlugInsBinding(kInternalParamBit | 4, 101);
    std::uint32_t id = 0;
    EXPECT_TRUE(registry->GetParamIdFromEngineIndex(2, 100, id));
    EXPECT_EQ(id, 2u * 60000 + 3);
    EXPECT_TRUE(registry->GetParamIdFromEngineIndex(2, 101, id));
    EXPECT_EQ(id, kInternalParamBit | (2u * 60000 + 4));
    EXPECT_FALSE(registry->GetParamIdFromEngineIndex(2, 102, id));
    EXPECT_FALSE(registry->GetParamIdFromEngineIndex(1, 100, id)) << "an empty slot";
}

TEST_F(Registry, MidiHelpersAreAddressedByChannelAndController)
{
    InstrumentParamDesc& slot0 = registry->GetInstrumentParamDesc(0);
    constexpr std::uint32_t first = 90;
    slot0.SetFirstMIDICCHelperVstIndex(first);
    EXPECT_EQ(registry->GetFirstMIDICCHelperVstIndex(), 90);

    struct Case
    {
        std::uint32_t channel, controller, index;
    };
    // Each of the 16 channels takes 130 consecutive indices: channel 15, controller 129 is 15 *
    // 130 + 129 = 2079 past the first. The block is thus 2080 long, and first + 2080 is already
    // outside it.
    for (const Case& c : std::vector<Case>{{0, 0, first}, {0, 129, first + 129}, {1, 0, first + 130},
                                           {15, 129, first + 2079}, {15, 128, first + 2078}}) {
        EXPECT_EQ(MidiCCHelperVstIndex(first, c.channel, c.controller), c.index);
        EXPECT_TRUE(InstrumentParamDescProxy::IsMIDICCHelperIndex(first, c.index));
    }
    EXPECT_FALSE(InstrumentParamDescProxy::IsMIDICCHelperIndex(first, first + 2080));
    EXPECT_FALSE(InstrumentParamDescProxy::IsMIDICCHelperIndex(first, first - 1));
}

TEST_F(Registry, HostMidiQuestionsConsultSlotZero)
{
    ZephTest::LogCapture log({"midi"});
    InstrumentParamDesc& slot0 = registry->GetInstrumentParamDesc(0);
    slot0.BindVst3Controller("V2", 129);
    slot0.AddMidiMapping("V3", 4, 74);
    // Bound in slot 2 only, so that the lookup of controller 1 fails unless slots other than 0 are
    // searched.
    registry->GetInstrumentParamDesc(2).BindVst3Controller("PartV1", 1);

    std::uint32_t index = 0;
    // These two lookups return 0 for found and 1 for not found, the reverse of the bool lookups
    // above.
    EXPECT_EQ(registry->GetVstIdForMidiMapping(129, index), 0);
    EXPECT_EQ(index, 2u);
    EXPECT_EQ(registry->GetVstIdForMidiMapping(1, index), 1) << "other slots are not consulted";
    EXPECT_EQ(log.Count("VST reserved not defined in parameter for steinberg id1"), 1u) << log.All();
    EXPECT_EQ(registry->FindMidiAssignment(4, 74, index), 0);
    EXPECT_EQ(index, 3u);
    // Both numbers of a mapping must match; sharing the 74 is not enough.
    EXPECT_EQ(registry->FindMidiAssignment(5, 74, index), 1);

    // An index of -1 leaves slot 0 empty. The host's questions must then get their "not found"
    // answers, as an exception from the empty slot would reach the caller.
    registry->SetInstrumentIndexForSlot(0, -1);
    EXPECT_EQ(registry->GetFirstMIDICCHelperVstIndex(), -1);
    EXPECT_EQ(registry->GetVstIdForMidiMapping(129, index), 1);
    EXPECT_EQ(registry->FindMidiAssignment(4, 74, index), 1);
}
