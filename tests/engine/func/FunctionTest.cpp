// Function behaviour on rendered output: one-shot and loop modes with "GateOut", key trigger
// and retriggering, enable and amount, slew time, free and synced rates, parameter names,
// inert parameters and observers.
#include "FuncRig.h"

#include "engine/voice/gen/Observable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

using ZephTest::FuncRig;
using ZephTest::FunctionTrace;
using ZephTest::GateDrops;
using ZephTest::Generator;
using ZephTest::ZephFunction;

// Averages over the whole span instead of gap by gap: drops at 0, 100 and 201 give 201 / 2 =
// 100.5. Rounding to whole blocks thus affects only the two ends. Fewer than two drops have no gap
// and give 0, which also avoids a division by zero.
double MeanGap(const std::vector<std::size_t>& drops)
{
    if (drops.size() < 2)
        return 0.0;
    return static_cast<double>(drops.back() - drops.front()) / static_cast<double>(drops.size() - 1);
}

// The key trigger has to be on, since a retrigger passes over functions without it. The cycle
// takes blocks 0 to 100, the hold lasts until the retrigger at 600, and the second cycle ends near
// 700.
TEST(Function, OneShotHoldsTheLastLevelWithGateOutLowUntilRetriggered)
{
    FuncRig rig;
    rig.SetCurve(0, {{0.0f, 0.2f}, {1.0f, 0.9f}});
    rig.SetRunning(0, 10.0f, false, true); // 100 blocks per cycle
    const auto trace = rig.Render(800, [](std::uint32_t block, FuncRig& r) {
        if (block == 600)
            r.functions->RetriggerFunction(0);
    })[0];
    EXPECT_EQ(trace.gate[0], 0.0f) << "the first block starts a cycle";
    // Blocks right at the start and the end are left out, because the exact block of the change
    // may shift by rounding.
    for (std::size_t b = 2; b < 98; ++b)
        ASSERT_EQ(trace.gate[b], 1.0f) << "running, block " << b;
    // Half of the way from 0.2 to 0.9: 0.2 + 0.5 * 0.7 = 0.55.
    EXPECT_NEAR(trace.unscaled[50], 0.55f, 1e-3) << "half way up";
    for (std::size_t b = 101; b < 600; ++b) {
        ASSERT_EQ(trace.gate[b], 0.0f) << "ended, block " << b;
        ASSERT_FLOAT_EQ(trace.unscaled[b], 0.9f) << "held level, block " << b;
    }
    EXPECT_NEAR(trace.unscaled[600], 0.2f, 1e-3) << "restarted at the first level";
    EXPECT_NEAR(trace.unscaled[650], 0.55f, 1e-3) << "runs again";
    EXPECT_EQ(trace.gate[650], 1.0f);
    EXPECT_EQ(trace.gate[750], 0.0f) << "ended again";
}

// The 0.3 given for the last point does not count as its position, because the last point sits at
// 1. Point 2 is there as well, so the last segment has no length and its end level 0.8 is not
// reached.
TEST(Function, OneShotHoldsThePreviousPointWhenBothSitAtTheEnd)
{
    FuncRig rig;
    // "PointX2" 1: point 2 and the last point share position 1, the hold takes point 2's level.
    rig.SetCurve(0, {{0.0f, 0.1f}, {1.0f, 0.5f}, {0.3f, 0.8f}});
    rig.SetRunning(0, 10.0f, false, true);
    const auto trace = rig.Render(300)[0];
    // The cycle ends near block 100; ten blocks of margin keep the end itself out of the check.
    for (std::size_t b = 110; b < 300; ++b)
        ASSERT_FLOAT_EQ(trace.unscaled[b], 0.5f) << "block " << b;
}

// With 100 blocks per cycle, 1050 blocks hold ten full cycles and half of another, so a small
// timing shift cannot add or lose a wrap at the end.
TEST(Function, LoopDropsGateOutInEachWrapBlock)
{
    FuncRig rig;
    rig.SetCurve(0, {{0.0f, 0.2f}, {1.0f, 0.9f}});
    rig.SetRunning(0, 10.0f, true, true);
    const auto trace = rig.Render(1050)[0];
    const auto drops = GateDrops(trace.gate);
    ASSERT_EQ(drops.size(), 11u) << "the start and ten wraps";
    for (std::size_t i = 1; i < drops.size(); ++i) {
        EXPECT_NEAR(static_cast<double>(drops[i] - drops[i - 1]), 100.0, 1.0) << "gap " << i;
        // The curve climbs 0.007 per block, so 0.01 allows the wrap to fall anywhere within its
        // block.
        EXPECT_NEAR(trace.unscaled[drops[i]], 0.2f, 0.01f) << "the wrap block is at the start of the curve";
    }
}

// Both functions get the same setup and differ only in the enable switch, which acts on the scaled
// output and not on the curve. A function that is switched on again therefore continues at its
// running position.
TEST(Function, DisabledFunctionOutputsZeroWhileItsCurveRuns)
{
    FuncRig rig;
    for (std::uint32_t k = 0; k < 2; ++k) {
        rig.SetCurve(k, {{0.0f, 0.0f}, {1.0f, 1.0f}});
        rig.SetRunning(k, 5.0f, true, false);
        rig.SetPlain(k, ZephFunction::kRealAmount, 0.5f);
    }
    // Comes after SetRunning, which has just enabled the function. 0.49 lies just under one half
    // and counts as off.
    rig.SetNormalized(1, ZephFunction::kEnable, 0.49f);
    const auto traces = rig.Render(1000);
    const auto& running = traces[1].unscaled;
    EXPECT_GT(*std::max_element(running.begin(), running.end()) - *std::min_element(running.begin(), running.end()),
              0.9f)
        << "the disabled function's curve keeps running";
    for (std::size_t b = 0; b < 1000; ++b)
        ASSERT_EQ(traces[1].scaled[b], 0.0f) << "disabled, block " << b;
    // The first 100 blocks are skipped because the amount glides towards 0.5. With a time constant
    // of 2 blocks, what remains after 100 is about e^-50.
    for (std::size_t b = 100; b < 1000; ++b)
        ASSERT_NEAR(traces[0].scaled[b], 0.5f * traces[0].unscaled[b], 1e-6) << "enabled, block " << b;
}

// The curve is a constant 1, so the scaled output shows the amount itself. Normalized amount and
// input are added first, limited to 0..1 and then mapped to -1..1: 0.5 + 0.25 = 0.75 gives 2 *
// 0.75 - 1 = 0.5.
TEST(Function, AmountInputAddsToTheNormalizedAmountAndGlidesIn10ms)
{
    FuncRig rig;
    rig.SetCurve(0, {{0.0f, 1.0f}});
    rig.SetPlain(0, Generator::kLastActivePointIndex, 0.0f);
    rig.SetRunning(0, 1.0f, true, false);
    rig.SetNormalized(0, ZephFunction::kRealAmount, 0.5f); // plain 0
    // Lets the amount settle at 0 first, so that the step measured below starts from a known
    // value.
    rig.Render(100);
    EXPECT_NEAR(rig.functions->GetFunction(0).GetCurrentAmount(), 0.0f, 1e-6);
    rig.SetInput(4, 0.25f); // normalized 0.75: plain 0.5
    const auto trace = rig.Render(200)[0];
    // One-pole: all but e^-5 of the step after 10 ms (10 blocks), per block 1 - e^-0.5.
    EXPECT_NEAR(trace.scaled[0], 0.5f * (1.0f - std::exp(-0.5f)), 1e-4);
    // Tenth block: 0.5 * (1 - e^-5) is about 0.4966, so less than one percent of the step is left
    // after 10 ms.
    EXPECT_NEAR(trace.scaled[9], 0.5f * (1.0f - std::exp(-5.0f)), 1e-4);
    EXPECT_FLOAT_EQ(trace.scaled[199], 0.5f);
    // 0.5 + 5 is cut to 1, so the amount ends at plain 1 and not beyond it.
    rig.SetInput(4, 5.0f); // clamped to normalized 1
    EXPECT_FLOAT_EQ(rig.Render(200)[0].scaled[199], 1.0f);
}

// Index -1 addresses all functions, 0 to 3 a single one, and other values do nothing. A function
// without key trigger ignores both the single and the common retrigger.
TEST(Function, RetriggerRestartsOnlyKeyTriggeredFunctions)
{
    struct Case
    {
        const char* name;
        std::int32_t index;
        std::array<bool, 4> restarted;
    };
    // Function 3 (index 2) has its key trigger off.
    const Case cases[] = {
        {"all", -1, {true, true, false, true}}, {"first", 0, {true, false, false, false}},
        {"fourth", 3, {false, false, false, true}}, {"key trigger off", 2, {false, false, false, false}},
        {"index 4", 4, {false, false, false, false}}, {"index -2", -2, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        FuncRig rig;
        for (std::uint32_t k = 0; k < 4; ++k) {
            rig.SetCurve(k, {{0.0f, 0.0f}, {1.0f, 1.0f}});
            rig.SetRunning(k, 1.0f, true, k != 2);
        }
        const auto traces = rig.Render(500, [&](std::uint32_t block, FuncRig& r) {
            if (block == 400)
                r.functions->RetriggerFunction(c.index);
        });
        // At 1 Hz the rising line gains 0.001 per block. At block 450 a function that was not
        // restarted stands at 0.45, and one restarted at block 400 at 0.05.
        for (std::uint32_t k = 0; k < 4; ++k)
            EXPECT_NEAR(traces[k].unscaled[450], c.restarted[k] ? 0.05f : 0.45f, 2e-3)
                << c.name << ", function " << k + 1;
    }
}

// Loop gives mode 1 whatever the key trigger says. Without loop, key trigger on gives mode 0. With
// both off the mode depends on history: 0 after construction, 2 once the key trigger has been
// switched off, so the steps must run in this order on one rig.
TEST(Function, KeyTriggerAndLoopChooseTheGeneratorMode)
{
    struct Step
    {
        const char* name;
        float keyTrig;
        float loop;
        std::int32_t mode;
        // Follows the key trigger alone: 1 while it is off and 0 while it is on.
        float sppHardFollow;
    };
    // Applied in order on one function, one block each.
    const Step steps[] = {
        {"after construction both off: one-shot", 0.0f, 0.0f, 0, 1.0f},
        {"loop on", 0.0f, 1.0f, 1, 1.0f},
        {"key trigger on", 1.0f, 1.0f, 1, 0.0f},
        {"loop off", 1.0f, 0.0f, 0, 0.0f},
        {"key trigger off: free-running", 0.0f, 0.0f, 2, 1.0f},
        {"key trigger at 0.5 counts as on", 0.5f, 0.0f, 0, 0.0f},
        {"loop at 0.5 is still off", 0.5f, 0.5f, 0, 0.0f},
    };
    FuncRig rig;
    for (const Step& s : steps) {
        rig.SetNormalized(0, ZephFunction::kKeyTrig, s.keyTrig);
        rig.SetNormalized(0, ZephFunction::kLoop, s.loop);
        // One block is run so that the written switches are applied before the mode is read.
        rig.Render(1);
        EXPECT_EQ(rig.Gen(0).GetMode(), s.mode) << s.name;
        EXPECT_EQ(rig.Gen(0).GetPlain(Generator::kSppHardFollow), s.sppHardFollow) << s.name;
    }
}

// A constant curve whose level jumps from 0 to 1 leaves the slew as the only thing that moves the
// output. Smooth 0.5 means 0.15 s for the full scale, which is 150 blocks of 1 ms; the minimum is
// far shorter than a block and arrives within the first one.
TEST(Function, SlewTakesPointThreeTimesSmoothSeconds)
{
    struct Case
    {
        const char* name;
        float smooth;
        double expectedBlocks; // full-scale glide, 1 ms blocks
    };
    const Case cases[] = {{"minimum", 1e-5f, 1.0}, {"0.1", 0.1f, 30.0}, {"0.5", 0.5f, 150.0}, {"1", 1.0f, 300.0}};
    for (const Case& c : cases) {
        FuncRig rig;
        rig.SetCurve(0, {{0.0f, 0.0f}});
        rig.SetPlain(0, Generator::kLastActivePointIndex, 0.0f);
        rig.SetPlain(0, Generator::kSmooth, c.smooth);
        rig.SetRunning(0, 1.0f, true, false);
        // Settles the output at 0 before the level jumps.
        rig.Render(20);
        rig.SetPlain(0, Generator::kPointY, 1.0f);
        // 400 blocks leave room beyond the slowest glide, which takes 300.
        const auto out = rig.Render(400)[0].unscaled;
        const auto reached = std::find(out.begin(), out.end(), 1.0f);
        ASSERT_NE(reached, out.end()) << c.name;
        // The index counts from 0, so arriving at index 0 means one block was needed.
        const double blocks = static_cast<double>(reached - out.begin()) + 1.0;
        EXPECT_NEAR(blocks, c.expectedBlocks, 1.0) << c.name;
        EXPECT_NEAR(rig.Gen(0).GetSlewTime(), 0.3 * c.smooth, 0.3 * c.smooth * 1e-6) << c.name;
        if (c.expectedBlocks > 10.0) {
            // For 150 blocks this is index 74, the 75th block, where a straight ramp has covered
            // half of its way. The tolerance is two blocks of ramp, and an exponential glide would
            // miss it.
            const auto half = static_cast<std::size_t>(c.expectedBlocks / 2.0) - 1;
            EXPECT_NEAR(out[half], 0.5f, 2.0f / c.expectedBlocks) << c.name << ": a straight ramp";
        }
    }
}

TEST(Function, UnsyncedRateFollowsTheInverseCurve)
{
    struct Case
    {
        const char* name;
        float normalized;
        std::uint32_t cycles;
    };
    const Case cases[] = {{"0: 200 Hz", 0.0f, 40},  {"0.01", 0.01f, 8}, {"0.1", 0.1f, 3},
                          {"0.5: 0.099975 Hz", 0.5f, 1}, {"1: 0.05 Hz", 1.0f, 1}};
    for (const Case& c : cases) {
        const double hz = 1.0 / ((1.0 / 0.05 - 1.0 / 200.0) * c.normalized + 1.0 / 200.0);
        FuncRig rig;
        rig.SetCurve(0, {{0.0f, 0.0f}, {1.0f, 1.0f}});
        rig.SetRunning(0, 1.0f, true, false);
        // Written after SetRunning, which sets the same parameter to 1 Hz.
        rig.SetNormalized(0, Generator::kRateUnSynced, c.normalized);
        EXPECT_NEAR(rig.Gen(0).GetPlain(Generator::kRateUnSynced), hz, hz * 1e-5) << c.name;
        const auto blocksPerCycle = ZephTest::kBlocksPerSecond / hz;
        // Half a cycle extra puts the last expected wrap well inside the render. The two added
        // blocks matter for the fastest case, where a cycle is only 5 blocks long.
        const auto trace = rig.Render(static_cast<std::uint32_t>(blocksPerCycle * (c.cycles + 0.5)) + 2)[0];
        const auto drops = GateDrops(trace.gate);
        ASSERT_EQ(drops.size(), c.cycles + 1) << c.name;
        // Both ends are rounded to whole blocks, and that error is spread over the number of
        // cycles.
        EXPECT_NEAR(MeanGap(drops), blocksPerCycle, 1.0 / c.cycles + 1e-6) << c.name;
    }
}

// The block's rate is reused while the rate input and the curve stay the same: after each step
// of a history the rate must equal that of a function set up fresh in the step's state.
TEST(Function, BlockRateFollowsEveryChangeOfInputAndCurve)
{
    constexpr std::int32_t kKindInverse = 15;
    struct Step
    {
        const char* name;
        float normalized;
        float input; // rate modulation, first sample of the block
        float slowestHz; // the inverse curve's slow end (its argument; the range stays 0.05..200 Hz)
    };
    const Step steps[] = {
        {"start", 0.3f, 0.0f, 0.05f},          {"same again", 0.3f, 0.0f, 0.05f},
        {"input moves", 0.3f, 0.25f, 0.05f},   {"input back", 0.3f, 0.0f, 0.05f},
        {"curve changes", 0.3f, 0.0f, 1.0f},   {"curve back", 0.3f, 0.0f, 0.05f},
        {"value moves", 0.6f, 0.0f, 0.05f},    {"negative zero input", 0.6f, -0.0f, 0.05f},
        {"past the top", 0.6f, 0.7f, 0.05f},   {"input NaN", 0.6f, std::nanf(""), 0.05f},
    };
    // InitParameter resets the stored value, so the normalized value has to be written after it.
    const auto setUp = [](FuncRig& rig, const Step& step) {
        rig.Gen(0).InitParameter(Generator::kRateUnSynced, kKindInverse, Generator::kMinRateHz, Generator::kMaxRateHz,
                                 step.slowestHz, Generator::kMaxRateHz, false);
        rig.SetNormalized(0, Generator::kRateUnSynced, step.normalized);
        rig.SetInput(0, step.input);
    };
    // Lives through all steps, so a rate kept from an earlier step would show up here. The other
    // rig is built anew for each step and has nothing to keep.
    FuncRig history;
    history.SetCurve(0, {{0.0f, 0.0f}, {1.0f, 1.0f}});
    history.SetRunning(0, 1.0f, true, false);
    for (const Step& step : steps) {
        setUp(history, step);
        history.Render(1);
        FuncRig fresh;
        fresh.SetCurve(0, {{0.0f, 0.0f}, {1.0f, 1.0f}});
        fresh.SetRunning(0, 1.0f, true, false);
        setUp(fresh, step);
        fresh.Render(1);
        // Compared exactly, since both rigs must do the same calculation. NaN is not equal to
        // itself, so the NaN step also demands that the resulting rate is a number.
        EXPECT_EQ(history.Gen(0).RateBuffer()[0], fresh.Gen(0).RateBuffer()[0]) << step.name;
    }
}

// No setter is called before the checks, so they describe the state that other tests start from:
// three points, segments that jump to their end, and the slowest rate, which sits at normalized 1
// because the curve runs in seconds.
TEST(Function, ConstructionStartsAtTheSlowestFreeRate)
{
    FuncRig rig;
    EXPECT_FLOAT_EQ(rig.Gen(0).GetPlain(Generator::kRateUnSynced), 0.05f);
    EXPECT_FLOAT_EQ(rig.Gen(0).GetParameter(Generator::kRateUnSynced), 1.0f);
    EXPECT_EQ(rig.Gen(0).GetPlain(Generator::kLastActivePointIndex), 2.0f);
    EXPECT_EQ(rig.Gen(0).GetPlain(Generator::kTension), -1000.0f);
    EXPECT_EQ(rig.functions->GetFunction(0).GetParameter(ZephFunction::kRealAmount), 0.0f) << "amount -1";
}

// With sync on, the rate comes from a table of note lengths. Type 1 multiplies a length by 2/3 and
// type 2 by 3/2: a dotted quarter is 0.25 * 1.5 = 0.375 whole notes, or 750 blocks.
TEST(Function, SyncedRatesFollowTheFunctionTable)
{
    struct Case
    {
        const char* name;
        float index;
        float type;
        double wholeNotes;
    };
    const Case cases[] = {
        {"4", 0, 0, 4.0},          {"2", 1, 0, 2.0},          {"1", 2, 0, 1.0},         {"1/2", 3, 0, 0.5},
        {"1/3", 4, 0, 1.0 / 3},    {"1/4", 5, 0, 0.25},       {"1/6", 6, 0, 1.0 / 6},   {"1/8", 7, 0, 0.125},
        {"1/12", 8, 0, 1.0 / 12},  {"1/16", 9, 0, 1.0 / 16},  {"1/24", 10, 0, 1.0 / 24}, {"1/32", 11, 0, 1.0 / 32},
        {"1 triplet", 2, 1, 0.6666667}, {"1/4 dotted", 5, 2, 0.375},
    };
    // The table has as many entries as there are rows of type 0 above; a new entry needs its own
    // row.
    ASSERT_EQ(Generator::FunctionSyncedRates().size(), 12u);
    for (const Case& c : cases) {
        FuncRig rig;
        rig.SetCurve(0, {{0.0f, 0.0f}, {1.0f, 1.0f}});
        rig.SetRunning(0, 1.0f, true, false);
        rig.SetPlain(0, Generator::kMidiSync, 1.0f);
        rig.SetPlain(0, Generator::kRateSynced, c.index);
        rig.SetPlain(0, Generator::kRateSyncedType, c.type);
        // 120 BPM: a whole note lasts 2 s, 2000 blocks.
        const double blocksPerCycle = c.wholeNotes * 2000.0;
        // Cycles longer than 1000 blocks are measured over two wraps, the others over six, half a
        // cycle beyond the last one in both cases.
        const std::uint32_t cycles = blocksPerCycle > 1000.0 ? 2 : 6;
        const auto trace = rig.Render(static_cast<std::uint32_t>(blocksPerCycle * (cycles + 0.5)))[0];
        const auto drops = GateDrops(trace.gate);
        ASSERT_EQ(drops.size(), cycles + 1) << c.name;
        // Some lengths are no whole number of blocks, such as 62.5 for 1/32, so single gaps vary
        // and the mean is compared.
        EXPECT_NEAR(MeanGap(drops), blocksPerCycle, 1.0) << c.name;
    }
}

// Pins both the order within a function and the spacing between functions. The block starts at
// engine index 48 and each function takes 107 places, so function 2 begins at 155 and function 4
// at 48 + 3 * 107 = 369; 4 * 107 makes the 428 parameters.
TEST(Functions, ParameterNamesAndEngineLayout)
{
    struct Case
    {
        std::uint32_t engineIndex;
        const char* name;
    };
    const Case cases[] = {
        {48, "Func1_Mode"},           {50, "Func1_RateUnSynced"},     {61, "Func1_LastActivePointIndex"},
        {66, "Func1_PointX1"},        {82, "Func1_PointY1"},          {98, "Func1_Tension1"},
        {112, "Func1_Tension15"},     {113, "Func1_RandomX1"},        {145, "Func1_CntrlSrc"},
        {146, "Func1_OutputValue"},   {147, "Func1_Smooth"},          {150, "Func1_GateOut"},
        {151, "Func1_KeyTrig"},       {154, "Func1_RealAmount"},      {155, "Func2_Mode"},
        {173, "Func2_PointX1"},       {475, "Func4_RealAmount"},      {369, "Func4_Mode"},          {368, "Func3_RealAmount"},
    };
    // Counts its parameters from 0, so the engine offset of 48 is taken off for the lookup.
    Kestova::Processor::Functions functions;
    EXPECT_EQ(functions.GetParameterCount(), 428u);
    for (const Case& c : cases)
        EXPECT_EQ(functions.GetParameterName(c.engineIndex - 48), c.name) << "engine index " << c.engineIndex;
}

// Two rigs with the same setup render side by side, and only one of them gets writes to the listed
// parameters while it runs. Their outputs must match exactly, sample values and gates alike.
TEST(Functions, InertParametersChangeNothing)
{
    FuncRig reference;
    FuncRig poked;
    for (FuncRig* rig : {&reference, &poked}) {
        for (std::uint32_t k = 0; k < 4; ++k) {
            rig->SetCurve(k, {{0.0f, 0.1f}, {0.4f, 0.8f}, {1.0f, 0.3f}}, 3.0f);
            rig->SetRunning(k, 3.0f + static_cast<float>(k), true, true);
            rig->SetPlain(k, ZephFunction::kRealAmount, 0.7f);
        }
    }
    // For the two random groups the first and the last of 16 entries stand for the whole group.
    const std::uint32_t inert[] = {Generator::kRandomAmount, Generator::kRandomX,      Generator::kRandomX + 15,
                                   Generator::kRandomY,      Generator::kRandomY + 15, Generator::kCntrlSrc,
                                   Generator::kDestination,  Generator::kAmount};
    const auto poke = [&](std::uint32_t block, FuncRig& rig) {
        // Writes in every 50th block, block 0 included, so the values change in the middle of
        // cycles too. The remainder by 101 divided by 100 stays within 0..1 and varies with block,
        // parameter and function.
        if (block % 50 != 0)
            return;
        for (std::uint32_t k = 0; k < 4; ++k)
            for (std::uint32_t index : inert)
                rig.SetNormalized(k, index, static_cast<float>((block * 7 + index * 13 + k) % 101) / 100.0f);
    };
    const auto expected = reference.Render(1500);
    const auto got = poked.Render(1500, poke);
    for (std::uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(got[k].unscaled, expected[k].unscaled) << "function " << k + 1;
        EXPECT_EQ(got[k].scaled, expected[k].scaled) << "function " << k + 1;
        EXPECT_EQ(got[k].gate, expected[k].gate) << "function " << k + 1;
    }
    // Shows that the writes did arrive; without this, the equal outputs could also come from
    // writes that were refused.
    EXPECT_NE(poked.Gen(0).GetParameter(Generator::kCntrlSrc), 0.0f) << "stored and reported";
}

// Counts writes per generator parameter and keeps the latest normalized value. The index is local
// to the generator and must be below kParameterCount, as the arrays are not range-checked.
class WriteCounter : public Kestova::dsp::GeneratorObserver<Kestova::dsp::IGenerator>
{
public:
    void OnParameterWritten(std::uint32_t index, float normalized) override
    {
        ++writes[index];
        last[index] = normalized;
    }
    std::array<int, Generator::kParameterCount> writes{};
    std::array<float, Generator::kParameterCount> last{};
};

TEST(Function, ObserversSeeTheFeedbackWrites)
{
    WriteCounter counter; // outlives the generator, whose destructor unlinks it
    FuncRig rig;
    rig.SetCurve(0, {{0.0f, 0.0f}, {1.0f, 1.0f}});
    rig.SetRunning(0, 2.0f, true, false);
    rig.Render(1);
    // Added after the first block, so the counters cover exactly the 100 blocks that follow.
    rig.Gen(0).AddObserver(counter);
    rig.Render(100);
    EXPECT_EQ(counter.writes[Generator::kOutputValue], 100);
    // One write per block even when the value stays the same: at 2 Hz a cycle lasts 500 blocks, so
    // the gate does not drop in this stretch and is still reported 100 times.
    EXPECT_EQ(counter.writes[Generator::kGateOut], 100);
    EXPECT_EQ(counter.writes[Generator::kFeedbackNextPoint], 100);
    EXPECT_EQ(counter.writes[Generator::kFeedbackPositionInSegment], 100);
    // Observers get the value mapped from -1..1 to 0..1. After 101 blocks the curve is near 0.2,
    // which is reported as 0.5 * 1.2 = 0.6.
    EXPECT_NEAR(counter.last[Generator::kOutputValue], 0.5f * (rig.Gen(0).GetCurrentOutput() + 1.0f), 1e-6)
        << "normalized on the -1..1 range";
}

} // namespace
