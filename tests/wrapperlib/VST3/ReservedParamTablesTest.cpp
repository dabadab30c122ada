/*
 * Pins down the fixed tables of reserved parameter names, how those names become parameter ids for
 * a slot, and the rules tied to change origins. The name tests register descriptors in a
 * process-wide array, map slots to descriptor sets through a proxy, and then resolve whole tables
 * at once. The origin tests need no such state and compare plain functions with literal tables.
 */
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"
#include "wrapperlib/src/VST3/ParamChangeOrigins.h"
#include "wrapperlib/src/VST3/ReservedParamTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

using namespace Kestova::WrapperLib;

// The descriptor array is a singleton, so it is destroyed both before and after each test. Without
// that, descriptors from one test would shift the indices, and so the ids, expected in another.
class ReservedTables : public ::testing::Test
{
protected:
    void SetUp() override { InstrumentParamDescArray::DestroyInstance(); }
    void TearDown() override { InstrumentParamDescArray::DestroyInstance(); }

    // Sets only the name, since the lookups tested here go by name; the other fields keep their
    // defaults.
    static ParamDescriptor Named(const std::string& name)
    {
        ParamDescriptor d;
        d.mName = name;
        return d;
    }
};

TEST_F(ReservedTables, HoldFortySixTwentyAndSixteenNamesWithTheirGaps)
{
    struct Case { const char* table; std::size_t count; std::size_t gaps; std::string at0; std::string last; };
    const Case cases[] = {
        {"mandatory", MandatoryParamNames().size(), 1, std::string(MandatoryParamNames()[0]),
         std::string(MandatoryParamNames()[45])},
        {"vst", ReservedVstParamNames().size(), 0, std::string(ReservedVstParamNames()[0]),
         std::string(ReservedVstParamNames()[19])},
        {"internal", ReservedInternalParamNames().size(), 1, std::string(ReservedInternalParamNames()[0]),
         std::string(ReservedInternalParamNames()[15])},
    };
    // Same order as cases, because the loop below pairs the arrays by index. A gap is an empty
    // name that still takes up a position, so it counts towards the table size.
    const std::size_t gaps[] = {
        static_cast<std::size_t>(std::count(MandatoryParamNames().begin(), MandatoryParamNames().end(), "")),
        static_cast<std::size_t>(std::count(ReservedVstParamNames().begin(), ReservedVstParamNames().end(), "")),
        static_cast<std::size_t>(
            std::count(ReservedInternalParamNames().begin(), ReservedInternalParamNames().end(), "")),
    };
    const std::size_t expectedCounts[] = {46, 20, 16};
    const char* expectedFirst[] = {"KeyboardNote1", "MPE_PitchBend_0", "__Mapped__0"};
    const char* expectedLast[] = {"Firmware Update", "MPE_GlobalBrightness", "PluginHostType"};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].table);
        EXPECT_EQ(cases[i].count, expectedCounts[i]);
        EXPECT_EQ(gaps[i], cases[i].gaps);
        EXPECT_EQ(cases[i].at0, expectedFirst[i]);
        EXPECT_EQ(cases[i].last, expectedLast[i]);
    }
    // Callers pick entries by position, so removing a gap would move each later name down by one.
    // These checks fix where the gaps sit and some of the indices that the next test relies on.
    EXPECT_EQ(MandatoryParamNames()[6], "");
    EXPECT_EQ(ReservedInternalParamNames()[10], "");
    EXPECT_EQ(ReservedVstParamNames()[3], "VST_ProgramChange_0");
    EXPECT_EQ(ReservedInternalParamNames()[5], "MIDI Channel");
    EXPECT_EQ(ReservedInternalParamNames()[6], "CPU");
}

TEST_F(ReservedTables, ResolveNamesToSlotIdsWithTheInternalBit)
{
    // The flag passed to AddDescriptor selects the internal list, which has its own numbering: CPU
    // is added fourth but becomes internal 0. The order of these calls therefore decides the
    // expected ids.
    InstrumentParamDesc& set0 = InstrumentParamDescArray::GetInstance()->GetOrCreate(0);
    set0.AddDescriptor(Named("Cutoff"), false);              // VST 0
    set0.AddDescriptor(Named("VST_ProgramChange_0"), false); // VST 1
    set0.AddDescriptor(Named("GUI Size"), false);            // VST 2
    set0.AddDescriptor(Named("CPU"), true);                  // internal 0
    set0.AddDescriptor(Named("MIDI Channel"), true);         // internal 1
    InstrumentParamDesc& set7 = InstrumentParamDescArray::GetInstance()->GetOrCreate(7);
    set7.AddDescriptor(Named("Other"), false);
    set7.AddDescriptor(Named("GUI Size"), false);
    set7.AddDescriptor(Named("CPU"), true);

    InstrumentParamDescProxy registry;
    // Slot and set numbers differ on purpose, to show that the names come from set 7 while the id
    // offset comes from slot 2. Slot 0 is not mapped here, yet it resolves against set 0.
    registry.SetInstrumentIndexForSlot(2, 7);
    struct Tables
    {
        std::array<std::uint32_t, kMandatoryNameCount> mandatory;
        std::array<std::uint32_t, kReservedVstNameCount> vst;
        std::array<std::uint32_t, kReservedInternalNameCount> internal;
        // Resolves the three tables for one slot. The results are stored ids, so Bind must run
        // again after the slot's instrument changes.
        void Bind(const InstrumentParamDescProxy& registry, std::int32_t slot)
        {
            ResolveReservedNames(mandatory, MandatoryParamNames(), registry, slot);
            ResolveReservedNames(vst, ReservedVstParamNames(), registry, slot);
            ResolveReservedNames(internal, ReservedInternalParamNames(), registry, slot);
        }
    };
    Tables slot0{};
    Tables slot1{};
    Tables slot2{};
    slot0.Bind(registry, 0);
    slot1.Bind(registry, 1);
    slot2.Bind(registry, 2);

    struct Case { const char* what; std::uint32_t got; std::uint32_t expected; };
    // An id is the slot offset plus the index in its list, with the top bit set for internal
    // parameters. In slot 2, GUI Size has index 1, giving 120000 + 1 = 120001, and CPU has
    // internal index 0, giving 120000 with the top bit. Names the set lacks give kNoParamId.
    const Case cases[] = {
        {"slot 0 GUI Size", slot0.mandatory[7], 2u},
        {"slot 0 program change", slot0.vst[3], 1u},
        {"slot 0 CPU", slot0.internal[6], 0x80000000u},
        {"slot 0 MIDI Channel", slot0.internal[5], 0x80000001u},
        {"slot 0 absent KeyboardNote1", slot0.mandatory[0], kNoParamId},
        {"slot 2 GUI Size", slot2.mandatory[7], 120001u},
        {"slot 2 CPU", slot2.internal[6], 0x80000000u | 120000u},
        {"slot 2 absent program change", slot2.vst[3], kNoParamId},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;

    // An empty slot leaves all 82 entries unset.
    std::set<std::uint32_t> emptyValues(slot1.mandatory.begin(), slot1.mandatory.end());
    // A set drops duplicates, so equality with a one-element set proves that each entry, gaps
    // included, holds kNoParamId.
    emptyValues.insert(slot1.vst.begin(), slot1.vst.end());
    emptyValues.insert(slot1.internal.begin(), slot1.internal.end());
    EXPECT_EQ(emptyValues, std::set<std::uint32_t>{kNoParamId});

    // Losing the instrument clears a bound slot.
    registry.SetInstrumentIndexForSlot(2, -1);
    // Before this call the table still holds the old ids, such as 120001 for GUI Size. Binding
    // again must overwrite them, not just skip names that no longer resolve.
    slot2.Bind(registry, 2);
    EXPECT_EQ(slot2.mandatory[7], kNoParamId);
    EXPECT_EQ(slot2.internal[6], kNoParamId);
}

// Each step adds 2, and a step past the 32-bit maximum re-enters at 11 or 12, so the low origins
// with fixed meanings are not handed out again. For example, 4294967295 + 2 is two past the
// maximum and gives 12.
TEST(ParamChangeOrigins, ListenerOriginsAreEvenFromTenAndWrapAboveTen)
{
    struct Case { std::uint32_t current; std::uint32_t next; };
    const Case cases[] = {
        {10u, 12u},
        {12u, 14u},
        {4294967292u, 4294967294u},
        {4294967294u, 11u}, // (4294967285 mod 4294967285) + 11
        {4294967295u, 12u},
        {11u, 13u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextListenerOrigin(c.current), c.next) << c.current;
}

TEST(ParamChangeOrigins, TableSaysWhatEachOriginDoes)
{
    // Lists origins 0 to 9 one by one, then 10 as the first listener origin and -2 as a negative
    // one; both of these have every rule on. Origin 6 is the only row not stored, and 1 and 4 are
    // stored with no other effect.
    struct Case { std::int32_t origin; bool stored, notified, marks, macros, forwarded; };
    const Case cases[] = {
        {0, true, true, true, true, false},     {1, true, false, false, false, false},
        {2, true, true, true, true, true},      {3, true, true, false, true, false},
        {4, true, false, false, false, false},  {5, true, true, true, true, false},
        {6, false, true, true, false, false},   {7, true, true, true, true, false},
        {8, true, true, false, false, false},   {9, true, true, true, false, true},
        {10, true, true, true, true, true},     {-2, true, true, true, true, true},
    };
    for (const Case& c : cases) {
        const OriginRules rules = RulesForOrigin(c.origin);
        SCOPED_TRACE(c.origin);
        EXPECT_EQ(rules.stored, c.stored);
        EXPECT_EQ(rules.notified, c.notified);
        EXPECT_EQ(rules.mayMarkModified, c.marks);
        EXPECT_EQ(rules.routedToMacros, c.macros);
        EXPECT_EQ(rules.forwarded, c.forwarded);
    }
}

} // namespace
