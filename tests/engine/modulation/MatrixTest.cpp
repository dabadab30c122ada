// The modulation matrix: parameter names and conversions, the dependency bookkeeping against a
// brute-force model, the modulated flag, which destinations a block recomputes, voices, mono
// sources and destinations, side-chains, and hostile input.
#include "MatrixRig.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace {

using ZephTest::CountingMatrix;
using Kestova::Processor::Modulations;
using Mask = Modulations::DestinationMask;

// Ten sources, as the name table shows: parameter 9 is the last cell of destination 1. Sources and
// destinations count from 0 in the code and from 1 in the names.
constexpr std::uint32_t S = Modulations::kSourceCount;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Cells are laid out destination by destination, so Cell(12, 4) is 12 * 10 + 4 = 124. The same
// number addresses the cell's amount directly; adding 500, 1000 or 1500 reaches its activation,
// side-chain source and side-chain amount.
constexpr std::uint32_t Cell(std::uint32_t d, std::uint32_t s) { return d * S + s; }
// The 1 is built as a Mask so that the shift happens in that type; a plain 32-bit int could not be
// shifted as far as destination 49.
constexpr Mask Bit(std::uint32_t d) { return Mask{1} << d; }

// An index splits into p / 500 for the kind, (p % 500) / 10 for the destination and p % 10 for the
// source. Parameter 1037 is kind 2, cell 37, destination 3, source 7, hence Dst4_Src8_SideChain.
// Indices from 2000 up give an empty name.
TEST(ModulationMatrix, ParameterNames)
{
    CountingMatrix m;
    const struct {
        std::uint32_t p;
        const char* name;
    } cases[] = {{0, "Modulations_Dst1_Src1_Amount"},
                 {9, "Modulations_Dst1_Src10_Amount"},
                 {89, "Modulations_Dst9_Src10_Amount"},
                 {521, "Modulations_Dst3_Src2_Activated"},
                 {1037, "Modulations_Dst4_Src8_SideChain"},
                 {1999, "Modulations_Dst50_Src10_SideChainAmount"},
                 {2000, ""},
                 {4000000000u, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(m.GetParameterName(c.p), c.name) << "parameter " << c.p;
}

TEST(ModulationMatrix, DefaultsAndConversions)
{
    CountingMatrix m;
    // Amounts convert as plain = 2 * normalized - 1, so a default plain amount of 0 reads back as
    // 0.5.
    EXPECT_FLOAT_EQ(m.GetParameter(0), 0.5f) << "amount 0 is the middle of -1..+1";
    EXPECT_EQ(m.GetParameter(500), 1.0f) << "cells start activated";
    EXPECT_EQ(m.GetParameter(1000), 0.0f) << "no side-chain";
    EXPECT_FLOAT_EQ(m.GetParameter(1500), 0.5f);
    EXPECT_EQ(m.GetParameter(2000), 0.0f);
    // An index past the last parameter still returns true, so the result does not tell a caller
    // that the index was out of range.
    EXPECT_TRUE(m.SetParameter(2000, 0.3f));

    m.SetParameter(7, 0.75f);
    EXPECT_FLOAT_EQ(m.GetAmount(7), 0.5f);
    EXPECT_FLOAT_EQ(m.GetParameter(7), 0.75f);
    m.SetParameter(1507, 0.0f);
    EXPECT_FLOAT_EQ(m.GetSideChainAmount(7), -1.0f);
    // Parameter 507 is the activation of cell 7. Switching a cell off leaves its stored amount
    // alone and only takes the effective amount to 0, so switching it on again below brings back
    // the same 0.5.
    m.SetParameter(507, 0.5f);
    EXPECT_FALSE(m.IsActivated(7)) << "activated needs more than 0.5";
    EXPECT_EQ(m.GetEffectiveAmount(7), 0.0f);
    m.SetParameter(507, 0.51f);
    EXPECT_EQ(m.GetEffectiveAmount(7), 0.5f);
}

TEST(ModulationMatrix, SideChainCodes)
{
    const struct {
        const char* name;
        float normalized;
        std::int32_t source;
        float readBack;
    } cases[] = {{"zero", 0.0f, 10, 0.0f},         {"below 1/11", 0.09f, 10, 0.0f}, {"0.1 is source 0", 0.1f, 0, 0.1f},
                 {"0.5 is source 4", 0.5f, 4, 0.5f}, {"0.95", 0.95f, 9, 1.0f},      {"1.0 clamps to source 9", 1.0f, 9, 1.0f},
                 {"above 1", 7.0f, 9, 1.0f},        {"negative", -3.0f, 10, 0.0f},   {"NaN", kNaN, 10, 0.0f},
                 {"+inf", kInf, 9, 1.0f}};
    for (const auto& c : cases) {
        CountingMatrix m;
        m.SetParameter(1000 + 37, c.normalized);
        // Having no side-chain is reported as source 10, one past the last real source, and not as
        // a negative number.
        EXPECT_EQ(m.GetSideChainSource(37), c.source) << c.name;
        EXPECT_FLOAT_EQ(m.GetParameter(1000 + 37), c.readBack) << c.name;
    }
}

// Plain codes (0 none, 1..10 source code - 1) come unchecked from callers: they must land in
// 0..10 so that the side-chain counts are never indexed outside their array.
TEST(ModulationMatrix, PlainSideChainCodesAreClamped)
{
    const struct {
        const char* name;
        float plain;
        std::int32_t source;
    } cases[] = {{"0 none", 0.0f, 10},      {"1 source 0", 1.0f, 0},  {"1.9 truncates", 1.9f, 0},
                 {"10 source 9", 10.0f, 9}, {"11 clamps", 11.0f, 9},  {"1e9 clamps", 1e9f, 9},
                 {"-7 none", -7.0f, 10},    {"NaN none", kNaN, 10},   {"-inf none", -kInf, 10}};
    for (const auto& c : cases) {
        CountingMatrix m;
        // Cell 499 is the last one, so a side-chain source let through unclamped would be counted
        // past the end of the row and of the whole table. The cell needs an amount and a
        // side-chain amount other than 0, or no side-chain would be counted.
        m.SetPlainParameter(Cell(49, 9), 1.0f); // last cell live
        m.SetPlainParameter(1500 + Cell(49, 9), 0.5f);
        m.SetPlainParameter(1000 + Cell(49, 9), c.plain);
        EXPECT_EQ(m.GetSideChainSource(Cell(49, 9)), c.source) << c.name;
        const ZephTest::BruteForceBookkeeping model(m);
        // The whole row is compared, so a count charged to the wrong source shows up as well as a
        // missing one.
        for (std::uint32_t k = 0; k < S; ++k)
            EXPECT_EQ(m.GetSideChainCount(49, k), model.counts[Cell(49, k)]) << c.name << " source " << k;
    }
    CountingMatrix m;
    // This setter takes a source index and not a code, so the value is not shifted by one: 99 is
    // held at 10, which means none.
    m.SetSideChainSource(3, 99);
    EXPECT_EQ(m.GetSideChainSource(3), 10) << "direct setter clamps too";
    // A negative index lands on source 0, whereas a negative plain code means no side-chain. The
    // two ways in must not be swapped for one another.
    m.SetSideChainSource(3, -4);
    EXPECT_EQ(m.GetSideChainSource(3), 0);
    m.SetAmount(Modulations::kCellCount, 1.0f); // beyond the cells: ignored
    EXPECT_TRUE(m.SetPlainParameter(2000, 1.0f));
}

// The zero is taken in the domain of the call. A normalized NaN becomes normalized 0, which is the
// plain amount -1 and a live cell, while a plain NaN becomes the plain amount 0 and a dead one.
// Infinity is clamped when normalized but becomes 0 when plain.
TEST(ModulationMatrix, NonFiniteValuesReadAsZero)
{
    const struct {
        const char* name;
        bool plain;
        float value;
        float amount;
    } cases[] = {{"normalized NaN", false, kNaN, -1.0f}, {"normalized +inf", false, kInf, 1.0f},
                 {"plain NaN", true, kNaN, 0.0f},        {"plain +inf", true, kInf, 0.0f},
                 {"plain -inf", true, -kInf, 0.0f}};
    for (const auto& c : cases) {
        CountingMatrix m;
        // The amount starts at 0.3 so that a write which was merely dropped would leave 0.3 behind
        // and fail.
        m.SetAmount(12, 0.3f);
        if (c.plain)
            m.SetPlainParameter(12, c.value);
        else
            m.SetParameter(12, c.value);
        EXPECT_EQ(m.GetAmount(12), c.amount) << c.name;
        const bool live = c.amount != 0.0f;
        // Cell 12 is destination 1, source 2, so its liveness shows as bit 1 in the mask of source
        // 2.
        EXPECT_EQ((m.GetDependencyMask(2) & Bit(1)) != 0, live) << c.name;
    }
}

// Random edit sequences through every setter, checked against a recomputation from the cell
// data after each step; the evaluated values are checked against a model cell sum each block.
TEST(ModulationMatrix, DependencyInvariantHoldsAfterRandomEdits)
{
    // The fixed seed repeats the same edits on every run with a given standard library, so the
    // step number in a failure message can be reached again.
    std::mt19937 random(1234);
    CountingMatrix m;
    m.SetVoiceActive(0, true);
    m.SetVoiceActive(7, true);
    // Edits concentrate on a few destinations so that cells interact.
    std::uniform_int_distribution<std::uint32_t> dPick(0, 5), sPick(0, S - 1), op(0, 7), kPick(0, 13);
    // Zero stands in the list twice, so a third of the picks kill a cell and edits keep crossing
    // between live and dead.
    const float amounts[] = {0.0f, 0.0f, 1.0f, -1.0f, 0.5f, -0.25f};
    std::uniform_int_distribution<std::size_t> aPick(0, 5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int step = 0; step < 20000; ++step) {
        // The factor 7 spreads the six picks over destinations 0, 7, 14, 21, 28 and 35, which
        // covers mono and per-voice destinations alike.
        const std::uint32_t c = Cell(dPick(random) * 7, sPick(random));
        switch (op(random)) {
        case 0: m.SetAmount(c, amounts[aPick(random)]); break;
        case 1: m.SetActivated(c, unit(random) < 0.6f); break;
        // The picks run from -1 to 12, so they take in the ten sources, 10 for none, and values on
        // both sides that must be clamped.
        case 2: m.SetSideChainSource(c, static_cast<std::int32_t>(kPick(random)) - 1); break;
        case 3: m.SetSideChainAmount(c, amounts[aPick(random)]); break;
        // step % 4 moves through the four kinds of parameter. About one write in ten is NaN, which
        // must leave the bookkeeping as consistent as any other value.
        case 4: m.SetParameter(c + 500 * (step % 4), unit(random) < 0.1f ? kNaN : unit(random)); break;
        // The plain codes run from -1.5 to 11.5 in whole steps, so they are fractional as well as
        // out of range at both ends.
        case 5: m.SetPlainParameter(c + 1000, static_cast<float>(kPick(random)) - 1.5f); break;
        case 6: m.SetPlainParameter(c + 500 * (step % 4), amounts[aPick(random)]); break;
        default: {
            // Sources change and report it; continuous ones need not.
            const std::uint32_t s = sPick(random);
            *m.VoiceSourceSlot(0, s) = unit(random) * 2.0f - 1.0f;
            *m.VoiceSourceSlot(7, s) = unit(random);
            *m.GlobalSourceSlot(s) = unit(random);
            // Event sources are picked up through this mark. Without it a destination fed only by
            // such a source could keep its old value and differ from the model at the next checked
            // block.
            m.MarkSourcesChanged(1u << s);
            break;
        }
        }
        // The model is built anew from the cells after every edit, so a failure names the very
        // step at which the incremental bookkeeping went wrong.
        const ZephTest::BruteForceBookkeeping model(m);
        // A source's mask must hold the destinations that read it through a live cell and also
        // those that need it as a side-chain.
        for (std::uint32_t s = 0; s < S; ++s)
            ASSERT_EQ(m.GetDependencyMask(s), model.dependencies[s]) << "step " << step << " source " << s;
        // The counts are gathered destination by destination, the order Cell uses, so the two
        // lists line up entry for entry.
        ASSERT_EQ(std::vector<std::int32_t>(model.counts), [&] {
            std::vector<std::int32_t> counts;
            for (std::uint32_t d = 0; d < Modulations::kDestinationCount; ++d)
                for (std::uint32_t k = 0; k < S; ++k)
                    counts.push_back(m.GetSideChainCount(d, k));
            return counts;
        }()) << "step " << step;

        // Running a block only every fiftieth step lets edits pile up, so the block has to settle
        // many overlapping changes at once.
        if (step % 50 != 0)
            continue;
        m.Block();
        for (const std::uint32_t v : {0u, 7u}) {
            float sources[S];
            // The sources are read through the table and not from the voice's own slots, because a
            // mono source resolves to the global slot there.
            for (std::uint32_t s = 0; s < S; ++s)
                sources[s] = *m.VoiceSourceTableEntry(v, s);
            for (std::uint32_t d = 0; d < Modulations::kDestinationCount; ++d) {
                // Mono destinations are evaluated once into the global record, so there is no
                // per-voice result to compare with the model.
                if (m.IsDestinationMono(d))
                    continue;
                const float expected = ZephTest::ModelCellSum(m, d, sources);
                ASSERT_FLOAT_EQ(*m.VoiceDestinationValue(v, d), expected) << "step " << step << " voice " << v << " dst " << d;
                // Consumers that ignore the flag get the same result: no flag, value 0.
                if (!m.IsDestinationModulated(d)) {
                    ASSERT_EQ(*m.VoiceDestinationValue(v, d), 0.0f) << "step " << step << " dst " << d;
                }
            }
        }
    }
}

// An edit changes the dependency masks at once, but the modulated flag and the value move only
// with a block. Readers therefore see the two change together.
TEST(ModulationMatrix, FlagSetAndClearedAtTheNextBlock)
{
    CountingMatrix m;
    m.SetVoiceActive(2, true);
    *m.VoiceSourceSlot(2, 4) = 0.5f;
    m.Block();
    EXPECT_FALSE(m.IsDestinationModulated(12));

    m.SetAmount(Cell(12, 4), 0.5f);
    EXPECT_FALSE(m.IsDestinationModulated(12)) << "the flag waits for the block";
    m.Block();
    EXPECT_TRUE(m.IsDestinationModulated(12));
    // A destination record is two floats, the flag and then the value, and the value pointer
    // points at the second, so [-1] is the flag. It holds 1.23456f when modulated and 0 when not.
    EXPECT_EQ(m.GlobalDestinationValue(12)[-1], 1.23456f);
    EXPECT_EQ(m.VoiceDestinationValue(2, 12)[-1], 1.23456f) << "voice records carry the flag too";
    EXPECT_EQ(m.VoiceDestinationValue(15, 12)[-1], 1.23456f) << "also for silent voices";
    // The source value 0.5 times the amount 0.5 gives 0.25.
    EXPECT_FLOAT_EQ(*m.VoiceDestinationValue(2, 12), 0.25f);

    m.SetParameter(Cell(12, 4), 0.5f); // plain 0: the cell dies
    // The mask has already lost the destination here while the flag below still stands. Code
    // between an edit and the next block must not take one for the other.
    EXPECT_EQ(m.GetDependencyMask(4) & Bit(12), 0u);
    EXPECT_TRUE(m.IsDestinationModulated(12));
    m.Block();
    EXPECT_FALSE(m.IsDestinationModulated(12));
    EXPECT_EQ(m.VoiceDestinationValue(2, 12)[-1], 0.0f);
    EXPECT_EQ(*m.VoiceDestinationValue(2, 12), 0.0f) << "recomputed in the same block";
}

TEST(ModulationMatrix, OnlyDirtyOrContinuousDestinationsAreRecomputed)
{
    CountingMatrix m;
    m.SetVoiceActive(0, true);
    m.SetVoiceActive(1, true);
    // A frame count other than the last block's recomputes every destination, even with nothing
    // routed.
    EXPECT_EQ(m.Block(), Modulations::kAllDestinations) << "first block: frame count 0 -> 44";
    // The 50 destinations split into 32 per voice and 18 mono ones, so two active voices give 2 *
    // 32 + 18 = 82 evaluations. The counter stands for one block, not for the whole test.
    EXPECT_EQ(m.evaluations, 2u * 32u + 18u) << "two voices x 32 per-voice destinations, 18 mono ones";
    EXPECT_EQ(m.Block(), 0u) << "nothing routed";

    m.SetAmount(Cell(10, 9), 1.0f); // continuous source (envelope)
    m.SetAmount(Cell(20, 4), 1.0f); // event source (velocity)
    m.SetAmount(Cell(32, 4), 1.0f);
    // This makes destination 32 depend on source 0 as well as on source 4. It is then recomputed
    // in every block, though its main source changes only by events.
    m.SetSideChainSource(Cell(32, 4), 0); // side-chained by function 1, continuous
    m.SetSideChainAmount(Cell(32, 4), 0.5f);
    m.SetAmount(Cell(23, 7), 1.0f); // mono destination from the mod wheel

    // The blocks run in order on one matrix, so each row relies on the ones before it having used
    // up the dirty marks, the source marks and the new frame count. In the first row destinations
    // 10, 20 and 32 cost two evaluations each and mono destination 23 costs one: 7.
    const struct {
        const char* name;
        std::uint32_t sourcesChanged;
        std::uint32_t frames;
        Mask expected;
        std::uint32_t evaluations;
    } blocks[] = {
        {"edited cells", 0, 44, Bit(10) | Bit(20) | Bit(32) | Bit(23), 2 * 3 + 1},
        {"continuous only", 0, 44, Bit(10) | Bit(32), 2 * 2},
        {"velocity changed", 1u << 4, 44, Bit(10) | Bit(20) | Bit(32), 2 * 3},
        {"mod wheel changed", 1u << 7, 44, Bit(10) | Bit(32) | Bit(23), 2 * 2 + 1},
        {"frame count changed", 0, 48, Modulations::kAllDestinations, 2 * 32 + 18},
        {"steady again", 0, 48, Bit(10) | Bit(32), 2 * 2},
    };
    for (const auto& b : blocks) {
        m.MarkSourcesChanged(b.sourcesChanged);
        const Mask mask = m.Block(b.frames);
        EXPECT_EQ(mask, b.expected) << b.name << ": recomputed " << std::popcount(mask) << " destinations";
        EXPECT_EQ(m.evaluations, b.evaluations) << b.name;
    }

    m.SetAmount(Cell(10, 9), 1.0f); // same value: not dirty
    m.SetActivated(Cell(10, 9), true);
    m.SetSideChainSource(Cell(32, 4), 0);
    EXPECT_EQ(m.GetDirtyDestinations(), 0u) << "rewriting a value changes nothing";
    // Source 3 has amount 0 into destination 40, so the result cannot change. The destination
    // turns dirty because a stored value changed, not because its contribution did.
    m.SetActivated(Cell(40, 3), false); // dead cell switched off: dirty all the same
    EXPECT_EQ(m.GetDirtyDestinations(), Bit(40));
}

TEST(ModulationMatrix, DeactivatingAVoiceZeroesItsSlotsAndValues)
{
    CountingMatrix m;
    m.SetVoiceActive(3, true);
    m.SetVoiceActive(4, true);
    m.SetAmount(Cell(10, 9), 1.0f);
    m.SetAmount(Cell(0, 4), 1.0f); // mono destination
    m.SetFocusVoice(3);
    for (const std::uint32_t v : {3u, 4u}) {
        *m.VoiceSourceSlot(v, 9) = 0.7f;
        *m.VoiceSourceSlot(v, 4) = 0.4f;
    }
    *m.GlobalSourceSlot(7) = 0.9f;
    // Source 4 changes by events and is marked; source 9 is continuous and needs no mark.
    m.MarkSourcesChanged(1u << 4);
    m.Block();
    ASSERT_FLOAT_EQ(*m.VoiceDestinationValue(3, 10), 0.7f);
    ASSERT_FLOAT_EQ(*m.GlobalDestinationValue(0), 0.4f) << "mono destination reads the focus voice";

    // Stopping a voice clears its record at once, without a block, so a reader cannot pick up the
    // stopped voice's last values.
    m.SetVoiceActive(3, false);
    for (std::uint32_t s = 0; s < S; ++s)
        if (!m.IsSourceMono(s)) {
            EXPECT_EQ(*m.VoiceSourceSlot(3, s), 0.0f) << "slot of source " << s;
        }
    EXPECT_EQ(*m.GlobalSourceSlot(7), 0.9f) << "shared sources stay";
    for (std::uint32_t d = 0; d < Modulations::kDestinationCount; ++d)
        if (!m.IsDestinationMono(d)) {
            EXPECT_EQ(*m.VoiceDestinationValue(3, d), 0.0f) << "value of destination " << d;
        }
    // The flag tells about the route and not about the voice, so it outlives the voice with a
    // value of 0 behind it.
    EXPECT_EQ(m.VoiceDestinationValue(3, 10)[-1], 1.23456f) << "flags stay";
    EXPECT_FLOAT_EQ(*m.VoiceDestinationValue(4, 10), 0.7f) << "other voices untouched";

    m.Block();
    EXPECT_EQ(*m.VoiceDestinationValue(3, 10), 0.0f) << "inactive voices are not evaluated";
    *m.VoiceSourceSlot(3, 9) = 0.2f;
    // Starting a voice evaluates it on the spot and keeps what its slots hold. The slots have to
    // be written before this call for the first values to be right.
    m.SetVoiceActive(3, true);
    EXPECT_FLOAT_EQ(*m.VoiceDestinationValue(3, 10), 0.2f) << "recomputed at once on activation";
}

TEST(ModulationMatrix, MonoSourcesReadTheGlobalSlot)
{
    CountingMatrix m;
    m.SetVoiceActive(0, true);
    m.SetVoiceActive(5, true);
    m.SetAmount(Cell(2, 7), 1.0f); // mod wheel: mono from the start
    m.SetAmount(Cell(5, 0), 1.0f); // function 1: per voice until made mono
    *m.GlobalSourceSlot(7) = 0.6f;
    *m.VoiceSourceSlot(0, 7) = 0.9f; // not read while source 7 is mono
    *m.VoiceSourceSlot(0, 0) = 0.1f;
    *m.VoiceSourceSlot(5, 0) = 0.2f;
    m.MarkSourcesChanged(1u << 7);
    m.Block();
    for (const std::uint32_t v : {0u, 5u})
        EXPECT_FLOAT_EQ(*m.VoiceDestinationValue(v, 2), 0.6f) << "voice " << v;
    EXPECT_FLOAT_EQ(*m.VoiceDestinationValue(0, 5), 0.1f);
    EXPECT_FLOAT_EQ(*m.VoiceDestinationValue(5, 5), 0.2f);

    // Turning mono marks the source as changed and clears its global slot, so the shared value has
    // to be written before the next block.
    m.SetSourceMono(0, true);
    EXPECT_EQ(m.GetChangedSources() & 1u, 1u);
    EXPECT_EQ(*m.GlobalSourceSlot(0), 0.0f) << "the global slot starts from 0";
    *m.GlobalSourceSlot(0) = 0.3f; // voice 0's value, copied by the synthesizer each block
    m.Block();
    for (const std::uint32_t v : {0u, 5u}) {
        // The switch redirects the table entry of each voice to one shared slot. The voices' own
        // slots keep their contents, which is why 0.2 comes back once the source is per voice
        // again.
        EXPECT_EQ(m.VoiceSourceTableEntry(v, 0), m.GlobalSourceSlot(0)) << "voice " << v;
        EXPECT_FLOAT_EQ(*m.VoiceDestinationValue(v, 5), 0.3f) << "voice " << v;
    }
    m.SetSourceMono(0, false);
    m.Block();
    EXPECT_FLOAT_EQ(*m.VoiceDestinationValue(5, 5), 0.2f) << "back to the voice's own slot";
}

TEST(ModulationMatrix, MonoDestinationsFollowTheFocusVoice)
{
    CountingMatrix m;
    m.SetAmount(Cell(1, 4), 1.0f);
    *m.VoiceSourceSlot(2, 4) = 0.8f;
    *m.GlobalSourceSlot(4) = 0.1f;
    m.Block();
    EXPECT_FLOAT_EQ(*m.GlobalDestinationValue(1), 0.1f) << "no focus voice: global slot";
    // Moving the focus evaluates the mono destinations without a block. Voice 2 was never
    // activated here: the focus alone decides whose slots are read.
    m.SetFocusVoice(2);
    EXPECT_FLOAT_EQ(*m.GlobalDestinationValue(1), 0.8f) << "re-evaluated at once";
    m.SetFocusVoice(99); // not a voice: no focus
    EXPECT_EQ(m.GetFocusVoice(), -1);
    EXPECT_FLOAT_EQ(*m.GlobalDestinationValue(1), 0.1f);
}

// With side-chain value k and amount a, the cell is scaled by 1 - a * (1 - k) for positive a and
// by 1 + a * k for negative a. For k = 0.8, +0.5 gives 0.5 * 0.9 = 0.45 and -0.5 gives 0.5 * 0.6 =
// 0.3. The source may serve as its own side-chain.
TEST(ModulationMatrix, SideChainShapesTheCell)
{
    const struct {
        const char* name;
        float amount;
        std::int32_t sideChain;
        float sideChainAmount;
        float expected; // source 3 = 0.5, source 6 = 0.8
    } cases[] = {{"no side-chain", 1.0f, 10, 1.0f, 0.5f},
                 {"+1 proportional", 1.0f, 6, 1.0f, 0.4f},
                 {"-1 fades out", 1.0f, 6, -1.0f, 0.1f},
                 {"+0.5 half way", 1.0f, 6, 0.5f, 0.45f},
                 {"-0.5", 1.0f, 6, -0.5f, 0.3f},
                 {"zero amount ignored", 1.0f, 6, 0.0f, 0.5f},
                 {"own source, +1", 1.0f, 3, 1.0f, 0.25f},
                 {"negative cell", -0.5f, 6, 1.0f, -0.2f}};
    for (const auto& c : cases) {
        CountingMatrix m;
        m.SetVoiceActive(1, true);
        *m.VoiceSourceSlot(1, 3) = 0.5f;
        *m.VoiceSourceSlot(1, 6) = 0.8f;
        m.SetAmount(Cell(9, 3), c.amount);
        m.SetSideChainSource(Cell(9, 3), c.sideChain);
        m.SetSideChainAmount(Cell(9, 3), c.sideChainAmount);
        m.Block();
        EXPECT_FLOAT_EQ(*m.VoiceDestinationValue(1, 9), c.expected) << c.name;
        // A side-chain counts only with both a source and an amount other than 0; otherwise its
        // source would cause needless recomputation.
        const bool counted = c.sideChain != 10 && c.sideChainAmount != 0.0f;
        // Source 10 means none and is no valid index, so that case looks at source 0, whose count
        // must also be 0.
        EXPECT_EQ(m.GetSideChainCount(9, static_cast<std::uint32_t>(c.sideChain == 10 ? 0 : c.sideChain)),
                  counted ? 1 : 0)
            << c.name;
    }
}

TEST(ModulationMatrix, SwitchingOffALiveCellReleasesItsSideChain)
{
    CountingMatrix m;
    m.SetAmount(Cell(9, 3), 1.0f);
    m.SetSideChainSource(Cell(9, 3), 6);
    m.SetSideChainAmount(Cell(9, 3), 0.5f);
    EXPECT_NE(m.GetDependencyMask(6) & Bit(9), 0u);
    // A dead cell must give back both its own source and its side-chain source. A count left
    // behind would keep destination 9 tied to source 6.
    m.SetActivated(Cell(9, 3), false);
    EXPECT_EQ(m.GetSideChainCount(9, 6), 0);
    EXPECT_EQ(m.GetDependencyMask(6) & Bit(9), 0u);
    EXPECT_EQ(m.GetDependencyMask(3) & Bit(9), 0u);
}

// Infinity times 0 is NaN, so a sum that multiplied dead cells too would spoil every destination
// as soon as one source went infinite. Only destination 10 has a live cell from source 9, and only
// it may fall to 0.
TEST(ModulationMatrix, NonFiniteSourcesStayInTheirRoutes)
{
    CountingMatrix m;
    m.SetVoiceActive(0, true);
    m.SetAmount(Cell(10, 9), 1.0f);
    m.SetAmount(Cell(11, 2), 1.0f);
    *m.VoiceSourceSlot(0, 2) = 0.5f;
    *m.VoiceSourceSlot(0, 9) = kInf;
    m.Block();
    EXPECT_EQ(*m.VoiceDestinationValue(0, 10), 0.0f) << "a non-finite sum becomes 0";
    EXPECT_FLOAT_EQ(*m.VoiceDestinationValue(0, 11), 0.5f) << "dead cells of an infinite source add nothing";
    *m.VoiceSourceSlot(0, 9) = kNaN;
    m.Block();
    EXPECT_EQ(*m.VoiceDestinationValue(0, 10), 0.0f);
    EXPECT_FLOAT_EQ(*m.VoiceDestinationValue(0, 11), 0.5f);
}

TEST(ModulationMatrix, SampleRateSetUpKeepsBlockLengthOneAndReevaluates)
{
    CountingMatrix m;
    EXPECT_EQ(m.GetBlockLength(), 1u);
    // The sizes follow from 10 sources, 50 destinations of two floats each and 16 voices: 10, 50 *
    // 2, 16 * 10 and 16 * 50 * 2.
    EXPECT_EQ(m.GlobalSourceBuffer().size(), 10u);
    EXPECT_EQ(m.GlobalDestinationBuffer().size(), 100u);
    EXPECT_EQ(m.VoiceSourceBuffer().size(), 160u);
    EXPECT_EQ(m.VoiceDestinationBuffer().size(), 1600u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(m.VoiceDestinationBuffer().data()) % 16, 0u);
    m.SetVoiceActive(6, true);
    m.SetAmount(Cell(15, 5), -1.0f);
    *m.VoiceSourceSlot(6, 5) = 0.25f;
    // No block follows, so the flag and the value -1 * 0.25 checked below come from the set-up
    // itself.
    m.SetSampleRate(96000.0f);
    EXPECT_TRUE(m.IsDestinationModulated(15)) << "set-up re-marks every destination";
    EXPECT_FLOAT_EQ(*m.VoiceDestinationValue(6, 15), -0.25f) << "and re-evaluates the active voices";
    EXPECT_EQ(m.GetMaxSampleRate(), 192000.0f);
}

// The count of voice-record changes: random edits, source changes, blocks, voices starting and
// stopping and rate changes; whenever an event leaves the count where it was, every voice's
// source slots and destination values keep their bits (the section reading them may then take
// them as they stood).
TEST(ModulationMatrix, VoiceRecordsKeepTheirBitsWhileTheirCountStandsStill)
{
    std::mt19937 random(77);
    CountingMatrix m;
    m.SetSampleRate(48000.0f);
    constexpr std::uint32_t D = Modulations::kDestinationCount;
    std::uniform_int_distribution<std::uint32_t> op(0, 9), vPick(0, 15), dPick(0, D - 1), sPick(0, S - 1);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    // Values are taken as bit patterns, so a NaN equals itself and 0 differs from -0. The
    // destinations' flags are left out of the snapshot.
    auto values = [&] {
        std::vector<std::uint32_t> bits;
        for (const float x : m.VoiceSourceBuffer())
            bits.push_back(std::bit_cast<std::uint32_t>(x));
        for (std::uint32_t v = 0; v < 16; ++v)
            for (std::uint32_t d = 0; d < D; ++d)
                bits.push_back(std::bit_cast<std::uint32_t>(*m.VoiceDestinationValue(v, d)));
        return bits;
    };
    std::uint32_t still = 0;
    std::uint32_t moved = 0;
    for (int step = 0; step < 4000; ++step) {
        const std::vector<std::uint32_t> before = values();
        const std::uint64_t count = m.VoiceRecordChanges();
        switch (op(random)) {
        case 0: m.SetAmount(Cell(dPick(random), sPick(random)), unit(random)); break;
        case 1: m.SetActivated(Cell(dPick(random), sPick(random)), unit(random) < 0.5f); break;
        case 2: {
            const std::uint32_t s = sPick(random);
            *m.GlobalSourceSlot(s) = unit(random);
            m.MarkSourcesChanged(1u << s);
            break;
        }
        // About half of these picks stop the voice, while the next case always starts one, so
        // voices keep coming and going without all falling silent for long.
        case 3: m.SetVoiceActive(vPick(random), unit(random) < 0.0f); break;
        case 4: m.SetVoiceActive(vPick(random), true); break;
        case 5: m.SetFocusVoice(static_cast<std::int32_t>(vPick(random)) - 1); break;
        case 6:
            // Only 80 of the 4000 steps pass this test, which keeps rate changes rare; each of
            // them re-evaluates everything.
            if (step % 50 == 0)
                m.SetSampleRate(step % 100 == 0 ? 44100.0f : 96000.0f);
            break;
        default: m.Block(); break;
        }
        // The promise runs one way: a count that stood still means equal bits, but a count that
        // moved may still leave the bits as they were.
        if (m.VoiceRecordChanges() == count) {
            ++still;
            ASSERT_EQ(values(), before) << "step " << step;
        } else {
            ++moved;
        }
    }
    // Both totals guard against an empty pass. A count that moved at every event would never reach
    // the comparison above.
    EXPECT_GT(still, 1000u);
    EXPECT_GT(moved, 500u);
}

} // namespace
