// A function's loop range: on a rising straight curve (the value is the position on the curve)
// a looping function runs from its start to the range's end point and from then on between the
// range's two points, each return to the start point ending a cycle. Off, of no length, or in a
// one-shot, the range changes nothing.
#include "FuncRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace ZephTest;

// Five points on the diagonal: the curve's value at position x is x.
const std::vector<std::array<float, 2>> kDiagonal = {
    {0.0f, 0.0f}, {0.25f, 0.25f}, {0.5f, 0.5f}, {0.75f, 0.75f}, {1.0f, 1.0f}};

// 1 Hz (a cycle of the whole curve per second), looping, restarted by the key.
FuncRig LoopingRig(float phaseDegrees = 0.0f)
{
    FuncRig rig;
    rig.SetCurve(0, kDiagonal);
    rig.SetRunning(0, 1.0f, true, true);
    rig.SetPlain(0, Generator::kPhaseInit, phaseDegrees);
    rig.functions->RetriggerFunction(0);
    return rig;
}

// Where the looped position should be after `seconds` from a start at `from`: up to the range's
// end, then round and round between its ends.
double Expected(double seconds, double from, double a, double b)
{
    const double unrolled = from + seconds;
    return unrolled < b ? unrolled : a + std::fmod(unrolled - b, b - a);
}

bool SameBits(const std::vector<float>& x, const std::vector<float>& y)
{
    return x.size() == y.size() &&
           std::equal(x.begin(), x.end(), y.begin(), [](float p, float q) { return std::bit_cast<std::uint32_t>(p) == std::bit_cast<std::uint32_t>(q); });
}

TEST(LoopRange, TheOutputLoopsBetweenTheRangesPoints)
{
    struct Case
    {
        const char* name;
        float phaseDegrees;
        std::uint32_t start;
        std::uint32_t end;
        double a; // the points' positions
        double b;
    };
    const Case cases[] = {
        {"points 2 to 4", 0.0f, 1, 3, 0.25, 0.75},
        {"points 1 to 3", 0.0f, 0, 2, 0.0, 0.5},
        {"points 3 to 5 (the last)", 0.0f, 2, 4, 0.5, 1.0},
        {"an end past the last point: the last", 0.0f, 1, 9, 0.25, 1.0},
        {"a start half a cycle in, inside the range", 180.0f, 1, 3, 0.25, 0.75},
        {"a start past the range's end", 324.0f, 1, 2, 0.25, 0.5},
    };
    for (const Case& c : cases) {
        FuncRig rig = LoopingRig(c.phaseDegrees);
        rig.Gen(0).SetLoopRange(true, c.start, c.end);
        const std::uint32_t blocks = 3000; // 3 s
        const auto traces = rig.Render(blocks);
        const std::vector<float>& out = traces[0].unscaled;
        const double from = c.phaseDegrees / 360.0;
        int off = 0;
        for (std::uint32_t b = 0; b < blocks; ++b) {
            // Block b's value is the position b ms after the restart.
            const double expected = Expected(b / kBlocksPerSecond, from, c.a, c.b);
            // Near a turn either side of it is right (the phase grid against the exact time).
            const bool nearTurn = std::fabs(expected - c.a) < 2e-3 || std::fabs(expected - c.b) < 2e-3;
            if (!nearTurn && std::fabs(out[b] - expected) > 2e-4 && off++ < 5)
                ADD_FAILURE() << c.name << ": block " << b << " gives " << out[b] << ", expected " << expected;
        }
        EXPECT_EQ(off, 0) << c.name;
        // Once in the range it never leaves it, and it covers it.
        const std::uint32_t settled = static_cast<std::uint32_t>((c.b - std::min(from, c.b) + 0.01) * kBlocksPerSecond);
        const auto [low, high] = std::minmax_element(out.begin() + settled, out.end());
        EXPECT_GE(*low, c.a - 1e-6) << c.name;
        EXPECT_LE(*high, c.b + 1e-6) << c.name;
        EXPECT_LT(*low, c.a + 0.01) << c.name;
        EXPECT_GT(*high, c.b - 0.01) << c.name;
        // The engine reports the looped value as the function's output.
        EXPECT_FLOAT_EQ(traces[0].outputValue.back(), out.back()) << c.name;
    }
}

TEST(LoopRange, EachReturnToTheStartPointEndsACycle)
{
    FuncRig rig = LoopingRig();
    rig.Gen(0).SetLoopRange(true, 1, 3);
    const auto traces = rig.Render(2000);
    // The range's end is reached after 0.75 s, then every 0.5 s.
    const std::vector<std::size_t> drops = GateDrops(traces[0].gate);
    ASSERT_EQ(drops.size(), 3u);
    const double expected[] = {750.0, 1250.0, 1750.0};
    for (std::size_t i = 0; i < drops.size(); ++i)
        EXPECT_NEAR(static_cast<double>(drops[i]), expected[i], 1.0) << "drop " << i;
    // The position the editor follows: in the range's segments only, after the first pass.
    for (std::size_t b = 760; b < traces[0].nextPoint.size(); ++b) {
        EXPECT_GE(traces[0].nextPoint[b], 2.0f) << "block " << b;
        EXPECT_LE(traces[0].nextPoint[b], 3.0f) << "block " << b;
    }
}

TEST(LoopRange, OffOfNoLengthOrInAOneShotTheRangeChangesNothing)
{
    const auto plain = [](bool loop) {
        FuncRig rig = LoopingRig();
        rig.SetNormalized(0, ZephFunction::kLoop, loop ? 1.0f : 0.0f);
        return rig.Render(2500)[0];
    };
    struct Case
    {
        const char* name;
        bool loop;
        bool on;
        std::uint32_t start;
        std::uint32_t end;
    };
    const Case cases[] = {
        {"off", true, false, 1, 3},
        {"start at the end", true, true, 3, 3},
        {"start after the end", true, true, 3, 1},
        {"both points at one position", true, true, 1, 2}, // point 3 moved onto point 2 below
        {"a one-shot", false, true, 1, 3},
    };
    for (const Case& c : cases) {
        FuncRig rig = LoopingRig();
        rig.SetNormalized(0, ZephFunction::kLoop, c.loop ? 1.0f : 0.0f);
        if (std::string(c.name) == "both points at one position")
            rig.SetPlain(0, Generator::kPointX + 2, 0.25f);
        rig.Gen(0).SetLoopRange(c.on, c.start, c.end);
        const FunctionTrace looped = rig.Render(2500)[0];
        FunctionTrace reference;
        if (std::string(c.name) == "both points at one position") {
            FuncRig same = LoopingRig();
            same.SetPlain(0, Generator::kPointX + 2, 0.25f);
            reference = same.Render(2500)[0];
        } else {
            reference = plain(c.loop);
        }
        EXPECT_TRUE(SameBits(looped.unscaled, reference.unscaled)) << c.name;
        EXPECT_TRUE(SameBits(looped.gate, reference.gate)) << c.name;
    }
}

TEST(LoopRange, ARangeSetWhileRunningTakesOverAtOnceAndLeavesAgainWhenOff)
{
    FuncRig rig = LoopingRig();
    const auto traces = rig.Render(3000, [](std::uint32_t block, FuncRig& r) {
        if (block == 1100) // 0.1 s into the second cycle: past the range's end already
            r.Gen(0).SetLoopRange(true, 1, 2);
        if (block == 2000)
            r.Gen(0).SetLoopRange(false, 1, 2);
    });
    const std::vector<float>& out = traces[0].unscaled;
    for (std::uint32_t b = 1100; b < 2000; ++b) {
        EXPECT_GE(out[b], 0.25f - 1e-6f) << "block " << b;
        EXPECT_LE(out[b], 0.5f + 1e-6f) << "block " << b;
    }
    // Off again: the whole curve, where the plain phase is.
    EXPECT_NEAR(out[2500], 0.5f, 2e-4f);
}

} // namespace

namespace {

// Tempo-synced (one bar per cycle, 2 s at 120 bpm) and free-running with the key trigger off:
// the range holds as it does at a free rate.
TEST(LoopRange, SyncedAndFreeRunningFunctionsLoopInTheRangeToo)
{
    struct Case
    {
        const char* name;
        bool synced;
        bool keyTrig;
        std::uint32_t blocks;
        std::uint32_t settled;
    };
    const Case cases[] = {
        {"synced, one bar", true, true, 5000, 1600},
        {"free-running (mode 2)", false, false, 3000, 800},
    };
    for (const Case& c : cases) {
        ZephTest::FuncRig rig;
        rig.SetCurve(0, kDiagonal);
        rig.SetRunning(0, 1.0f, true, true);
        if (c.synced) {
            rig.SetPlain(0, Generator::kMidiSync, 1.0f);
            rig.SetPlain(0, Generator::kRateSynced, 2.0f); // 1 bar
        }
        rig.functions->RetriggerFunction(0);
        rig.Gen(0).SetLoopRange(true, 1, 3);
        // The key trigger switched off alone leaves the function running free with the transport.
        const auto traces = rig.Render(c.blocks, [&c](std::uint32_t block, ZephTest::FuncRig& r) {
            if (block == 1 && !c.keyTrig)
                r.SetNormalized(0, ZephFunction::kKeyTrig, 0.0f);
        });
        EXPECT_EQ(rig.Gen(0).GetMode(), c.keyTrig ? 1 : 2) << c.name;
        const std::vector<float>& out = traces[0].unscaled;
        const auto [low, high] = std::minmax_element(out.begin() + c.settled, out.end());
        EXPECT_GE(*low, 0.25f - 1e-6f) << c.name;
        EXPECT_LE(*high, 0.75f + 1e-6f) << c.name;
        EXPECT_LT(*low, 0.26f) << c.name;
        EXPECT_GT(*high, 0.74f) << c.name;
        EXPECT_GE(ZephTest::GateDrops(traces[0].gate).size(), 3u) << c.name << ": each return ends a cycle";
    }
}

} // namespace
