// Hostile input (extreme and non-finite parameters and modulation) keeps every output finite
// and free of subnormals; processing never allocates; oversized blocks are refused silently.
#include "FuncRig.h"

#include "../support/CountingAllocator.h"
#include "../support/CountingAllocatorHooks.inl"
#include "../support/SoundKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using ZephTest::FuncRig;
using ZephTest::Generator;
using ZephTest::ZephFunction;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(FunctionRobustness, HostileInputStaysFiniteWithoutSubnormals)
{
    // 1e-40f is itself subnormal, since the smallest normal float is about 1.2e-38. The values 2
    // and -3 are finite but lie outside the normalized range, and 0, 0.5 and 1 are ordinary values
    // mixed in.
    const float wild[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, 1e-40f, -1e-40f, 0.0f, 1.0f, 0.5f, 2.0f, -3.0f};
    // The fixed seed makes a failure repeatable from run to run.
    std::mt19937 random(1234);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(wild) - 1);
    // Both bounds of the distribution are inclusive, hence the minus one.
    std::uniform_int_distribution<std::uint32_t> parameter(0, ZephFunction::kParameterCount - 1);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    FuncRig rig;
    std::vector<float> everything;
    const auto traces = rig.Render(20000, [&](std::uint32_t block, FuncRig& r) {
        for (std::uint32_t k = 0; k < 4; ++k) {
            // Eight writes for each of four functions make 32 per block, about half of them wild,
            // so parameters also change in combination and not just one by one.
            for (int n = 0; n < 8; ++n) {
                const std::uint32_t index = parameter(random);
                const float value = unit(random) < 0.5f ? wild[pick(random)] : unit(random);
                if (unit(random) < 0.5f)
                    r.SetPlain(k, index, value);
                else
                    r.SetNormalized(k, index, value);
            }
        }
        for (std::uint32_t i = 0; i < 8; ++i)
            r.SetInput(i, wild[pick(random)]);
        // 97 leaves a remainder of 1 when divided by 6, so successive retriggers step through -1,
        // 0, 1, 2, 3, 4 and round again. That covers the four functions and an index on either
        // side of them.
        if (block % 97 == 0)
            r.functions->RetriggerFunction(static_cast<std::int32_t>(block % 6) - 1);
        // The first wild tempo comes at block 999 and stays until the next draw 1000 blocks later.
        if (block % 1000 == 999)
            r.context.mTempo = wild[pick(random)];
    });
    for (std::uint32_t k = 0; k < 4; ++k) {
        // The feedback parameters are left out: the test itself writes wild values into them.
        for (const auto* signal : {&traces[k].unscaled, &traces[k].scaled, &traces[k].outputValue, &traces[k].gate}) {
            const auto scan = ZephTest::Sound::Scan(*signal);
            EXPECT_TRUE(scan.Clean()) << "function " << k + 1 << ": " << scan.nans << " NaN, " << scan.infinities
                                      << " inf, " << scan.subnormals << " subnormal";
        }
        // A NaN fails here too, because any comparison with it is false.
        for (float v : traces[k].unscaled)
            ASSERT_LE(std::fabs(v), 1.0f) << "function " << k + 1;
    }
}

TEST(FunctionRobustness, TinyLevelsAndSteepTensionsGiveNoSubnormals)
{
    FuncRig rig;
    for (std::uint32_t k = 0; k < 4; ++k) {
        // The end level 1e-6 is still a normal float; it is the tension, 90, 390, 690 and 990 for
        // the four functions, that can press values near the zero start far below it.
        rig.SetCurve(k, {{0.0f, 0.0f}, {1.0f, 1e-6f}}, 90.0f + 300.0f * static_cast<float>(k));
        rig.SetRunning(k, 1.0f, true, false);
        rig.SetPlain(k, ZephFunction::kRealAmount, 1e-7f);
    }
    const auto traces = rig.Render(1000);
    for (std::uint32_t k = 0; k < 4; ++k) {
        EXPECT_TRUE(ZephTest::Sound::Scan(traces[k].unscaled).Clean()) << "function " << k + 1;
        EXPECT_TRUE(ZephTest::Sound::Scan(traces[k].scaled).Clean()) << "function " << k + 1;
    }
}

TEST(FunctionRobustness, OversizedBlockIsRefusedSilently)
{
    FuncRig rig;
    // With a single point the curve is a constant 0.5, so the check after the refusal doesn't
    // depend on the phase.
    rig.SetCurve(0, {{0.0f, 0.5f}});
    rig.SetPlain(0, Generator::kLastActivePointIndex, 0.0f);
    rig.SetRunning(0, 1.0f, true, false);
    rig.SetNormalized(0, ZephFunction::kRealAmount, 1.0f);
    // Filled with 7 so that any sample the refused call leaves unwritten shows up. The refusal has
    // to clear the whole oversized length, not just one normal block.
    std::vector<float> big(4 * rig.Frames(), 7.0f);
    float* outputs[4] = {big.data(), nullptr, nullptr, nullptr};
    // The frame count is changed on a copy, which leaves the rig's own context fit for the normal
    // render below.
    Kestova::dsp::ProcessContext context = rig.context;
    context.mOutputs = outputs;
    context.mFrames = 4 * rig.Frames();
    EXPECT_FALSE(rig.functions->Process(context));
    for (float v : big)
        ASSERT_EQ(v, 0.0f);
    // A normal block runs afterwards.
    EXPECT_NEAR(rig.Render(100)[0].scaled[99], 0.5f, 1e-6);
}

TEST(FunctionRobustness, ProcessingNeverAllocates)
{
    FuncRig rig;
    for (std::uint32_t k = 0; k < 4; ++k) {
        rig.SetCurve(k, {{0.0f, 0.1f}, {0.3f, 0.9f}, {0.7f, 0.4f}, {1.0f, 0.0f}}, 4.0f);
        rig.SetRunning(k, 7.0f, k % 2 == 0, true);
        rig.SetPlain(k, Generator::kSmooth, 0.1f);
    }
    for (std::uint32_t i = 0; i < 8; ++i)
        rig.SetInput(i, 0.1f);
    // Ten blocks run before counting starts, so one-time work in the first blocks is not counted.
    rig.Render(10);
    ZephTest::ScopedAllocationCounter counter;
    for (std::uint32_t block = 0; block < 5000; ++block) {
        if (block % 100 == 0) {
            // The argument cycles through -1, 0, 1, 2, 3, one step every 100 blocks.
            rig.functions->RetriggerFunction(static_cast<std::int32_t>(block / 100 % 5) - 1);
            rig.SetNormalized(block / 100 % 4, Generator::kMidiSync, block % 200 == 0 ? 1.0f : 0.0f);
            // Takes sixteen values from 0 to 0.9375, so the number of active points changes while
            // the function runs.
            rig.SetNormalized(1, Generator::kLastActivePointIndex, static_cast<float>(block % 1600) / 1600.0f);
            rig.SetNormalized(2, ZephFunction::kLoop, block % 300 == 0 ? 1.0f : 0.0f);
            rig.SetNormalized(3, Generator::kTension + 1, static_cast<float>(block % 700) / 700.0f);
            rig.context.mPlaying = !rig.context.mPlaying;
        }
        // Process is called directly, since Render collects traces in vectors and would add
        // allocations of its own.
        rig.functions->Process(rig.context);
    }
    EXPECT_EQ(counter.Count(), 0u);
}

// A voice's functions taking another voice's running state (as a voice slot that stood in for
// another is brought up to date) allocate nothing, and from then on render what the other renders.
TEST(FunctionRobustness, TakingAnotherVoicesStateAllocatesNothingAndRendersAlike)
{
    FuncRig source;
    FuncRig copy;
    for (FuncRig* rig : {&source, &copy})
        for (std::uint32_t k = 0; k < 4; ++k) {
            rig->SetCurve(k, {{0.0f, 0.1f}, {0.3f, 0.9f}, {0.7f, 0.4f}, {1.0f, 0.0f}}, 4.0f);
            rig->SetRunning(k, 3.0f + static_cast<float>(k), k % 2 == 0, true);
            rig->SetPlain(k, Generator::kSmooth, 0.2f);
        }
    source.SetInput(5, 0.3f);
    // The 700 blocks move the source away from its starting state. Without them two rigs set up
    // alike would render the same even if nothing were copied.
    source.Render(700); // the copy stays where it was built
    copy.SetInput(5, 0.3f);
    {
        // The inner scope limits the counter to the copy itself, before the renders below build
        // their traces.
        ZephTest::ScopedAllocationCounter counter;
        copy.functions->CopyStateFrom(*source.functions);
        EXPECT_EQ(counter.Count(), 0u);
    }
    const auto a = source.Render(1500);
    const auto b = copy.Render(1500);
    for (std::uint32_t k = 0; k < 4; ++k) {
        // Exact equality, with no tolerance: a small piece of state left behind would show as a
        // difference somewhere in the 1500 blocks.
        EXPECT_EQ(a[k].unscaled, b[k].unscaled) << "function " << k;
        EXPECT_EQ(a[k].scaled, b[k].scaled) << "function " << k;
        EXPECT_EQ(a[k].position, b[k].position) << "function " << k;
    }
}

} // namespace
