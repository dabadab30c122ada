// The resting rack: after its input falls silent and every effect's tail has decayed under the
// inaudible level (about -180 dBFS), the rack clears those tails and stops running its effects;
// whatever wakes it (the first sample that is not +0, a parameter write, a modulation row, a
// tempo change) runs in that very block, and every output sample is that of the same rack with
// resting turned off, but for the cleared tails (a difference under -160 dBFS).
#include "FxRig.h"

#include "engine/fx/FXContainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Kestova::Processor::FXContainer;
using Kestova::Processor::FXVariant;
using ZephTest::Fx::Channels;
namespace dsp = Kestova::dsp;

std::uint32_t RestSlotIndex(std::uint32_t slot, std::uint32_t local) { return slot * FXVariant::kParameterCount + local; }

constexpr float kRate = 48000.0f;
// The most a cleared tail may change an output sample: -160 dBFS.
constexpr float kTailBound = 1e-8f;

// A delay and a plate reverb in series, tuned so that the tail reaches exact zeros within a few
// seconds: short echoes, little feedback, a short and well-damped tank.
void ApplyPatch(FXContainer& rack, bool parallel)
{
    auto plain = [&rack](std::uint32_t index, float value) { rack.SetPlainParameter(index, value); };
    plain(FXContainer::kEnableIndex, 1.0f);
    plain(FXContainer::kRoutingIndex, parallel ? 1.0f : 0.0f);
    plain(RestSlotIndex(0, FXVariant::kModuleTypeIndex), 2.0f); // delay
    plain(RestSlotIndex(0, FXVariant::kDelayFirst + dsp::Delay::kDelayTimeMs), 40.0f);
    plain(RestSlotIndex(0, FXVariant::kDelayFirst + dsp::Delay::kFeedback), 0.4f);
    plain(RestSlotIndex(0, FXVariant::kDelayFirst + dsp::Delay::kWet), 0.5f);
    rack.SetParameter(RestSlotIndex(0, FXVariant::kDryWetIndex), 0.6f);
    plain(RestSlotIndex(1, FXVariant::kModuleTypeIndex), 1.0f); // plate reverb
    rack.SetParameter(RestSlotIndex(1, FXVariant::kDryWetIndex), 0.6f);
    plain(RestSlotIndex(1, FXVariant::kReverbFirst + dsp::ReverbTank::kDecay), 0.3f);
    plain(RestSlotIndex(1, FXVariant::kReverbFirst + dsp::ReverbTank::kDamping), 0.7f);
    plain(RestSlotIndex(1, FXVariant::kReverbFirst + dsp::PlateReverb::kEarlyON), 1.0f);
    plain(RestSlotIndex(1, FXVariant::kReverbFirst + dsp::PlateReverb::kEarlyMix), 0.3f);
}

// Two racks on the same input: `resting` may rest, `reference` never does.
struct Pair
{
    std::unique_ptr<FXContainer> resting = std::make_unique<FXContainer>();
    std::unique_ptr<FXContainer> reference = std::make_unique<FXContainer>();
    std::uint32_t frames = dsp::GetBlockSizeForSampleRate(kRate);
    Channels a{FXContainer::kInputCount, 2, frames};
    Channels b{FXContainer::kInputCount, 2, frames};
    std::uint64_t blocks = 0;
    std::uint64_t restedBlocks = 0;
    float largestDifference = 0.0f;

    explicit Pair(bool parallel = false)
    {
        reference->SetRestAllowed(false);
        for (FXContainer* rack : {resting.get(), reference.get()}) {
            rack->SetSampleRate(kRate);
            ApplyPatch(*rack, parallel);
        }
    }

    template <typename F>
    void Both(F&& f)
    {
        f(*resting);
        f(*reference);
    }

    // One block of the given input (left and right alike) into both racks; answers whether the
    // outputs are bit for bit the same.
    ::testing::AssertionResult Block(const std::function<float(std::uint32_t)>& input)
    {
        for (Channels* channels : {&a, &b}) {
            for (std::uint32_t c = 0; c < 2; ++c)
                for (std::uint32_t i = 0; i < frames; ++i)
                    channels->inputs[c][i] = input(i);
            channels->PoisonOutputs();
        }
        resting->PrepareMemory(); // as the host does between blocks
        reference->PrepareMemory();
        resting->Process(a.context);
        reference->Process(b.context);
        ++blocks;
        restedBlocks += resting->IsResting() ? 1 : 0;
        for (std::uint32_t c = 0; c < 2; ++c)
            for (std::uint32_t i = 0; i < frames; ++i) {
                const float difference = std::fabs(a.out[c][i] - b.out[c][i]);
                largestDifference = std::max(largestDifference, difference);
                if (!(difference <= kTailBound))
                    return ::testing::AssertionFailure() << "block " << blocks << " channel " << c << " frame " << i
                                                         << " differs by " << difference;
            }
        if (resting->IsResting())
            for (std::uint32_t c = 0; c < 2; ++c)
                if (!dsp::IsPositiveZero(a.out[c].data(), frames))
                    return ::testing::AssertionFailure() << "block " << blocks << " rests but does not write +0";
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult Sound(std::uint32_t count)
    {
        for (std::uint32_t k = 0; k < count; ++k) {
            const std::uint64_t start = blocks * frames;
            auto result = Block([start](std::uint32_t i) { return ZephTest::Fx::TestSample(0, start + i); });
            if (!result)
                return result;
        }
        return ::testing::AssertionSuccess();
    }

    // Silence until the resting rack rests (at most `seconds`); every block compared.
    ::testing::AssertionResult SilenceUntilRest(double seconds)
    {
        const auto limit = static_cast<std::uint64_t>(seconds * kRate / frames);
        for (std::uint64_t k = 0; k < limit && !resting->IsResting(); ++k) {
            auto result = Block([](std::uint32_t) { return 0.0f; });
            if (!result)
                return result;
            if (resting->IsResting() && !ReferenceOutputIsInaudible())
                return ::testing::AssertionFailure() << "rests while the tail still sounds";
        }
        if (!resting->IsResting())
            return ::testing::AssertionFailure() << "never rested";
        return ::testing::AssertionSuccess();
    }

    bool ReferenceOutputIsInaudible() const
    {
        return dsp::IsInaudible(b.out[0].data(), frames) && dsp::IsInaudible(b.out[1].data(), frames);
    }
};

TEST(FxRackRest, RestsOnceTheTailIsInaudibleAndChangesOnlyThatTail)
{
    for (const bool parallel : {false, true}) {
        SCOPED_TRACE(parallel ? "parallel" : "serial");
        Pair pair(parallel);
        ASSERT_TRUE(pair.Sound(100));
        ASSERT_TRUE(pair.SilenceUntilRest(60.0));
        const std::uint64_t restStart = pair.blocks;
        // A long rest (not a whole number of modulator cycles): the lines' write positions and
        // the tank's modulators move on.
        for (int k = 0; k < 2777; ++k)
            ASSERT_TRUE(pair.Block([](std::uint32_t) { return 0.0f; }));
        EXPECT_TRUE(pair.resting->IsResting());
        EXPECT_GE(pair.restedBlocks, pair.blocks - restStart);
        ASSERT_TRUE(pair.Sound(400)) << "after the rest the tails ring as they would have";
    }
}

TEST(FxRackRest, WakesWithItsFirstInputSample)
{
    // The first sound after the rest at each position in the block, as an impulse and as -0
    // (which is not +0 and must wake the rack as any sample does).
    Pair pair;
    const std::uint32_t frames = pair.frames;
    for (const std::uint32_t at : {0u, 1u, frames / 2, frames - 1}) {
        for (const float value : {0.25f, -0.0f, 1e-38f}) {
            SCOPED_TRACE("sample " + std::to_string(at) + " value " + std::to_string(value));
            ASSERT_TRUE(pair.SilenceUntilRest(60.0));
            ASSERT_TRUE(pair.Block([at, value](std::uint32_t i) { return i == at ? value : 0.0f; }));
            EXPECT_FALSE(pair.resting->IsResting());
            if (value > 0.1f) { // the sample itself comes out in its own block and frame
                EXPECT_GT(std::fabs(pair.a.out[0][at]), 0.01f);
            }
            for (int k = 0; k < 200; ++k)
                ASSERT_TRUE(pair.Block([](std::uint32_t) { return 0.0f; }));
        }
    }
}

TEST(FxRackRest, WritesRowsAndTempoWakeIt)
{
    struct Case
    {
        const char* name;
        std::function<void(Pair&)> wake;
        std::function<void(Pair&)> undo;
    };
    const std::vector<Case> cases = {
        {"delay time write",
         [](Pair& p) {
             p.Both([](FXContainer& r) {
                 r.SetPlainParameter(RestSlotIndex(0, FXVariant::kDelayFirst + dsp::Delay::kDelayTimeMs), 90.0f);
             });
         },
         [](Pair&) {}},
        {"reverb wet write",
         [](Pair& p) {
             p.Both([](FXContainer& r) { r.SetParameter(RestSlotIndex(1, FXVariant::kReverbFirst + dsp::PlateReverb::kWet), 0.2f); });
         },
         [](Pair&) {}},
        {"reverb size modulation row",
         [](Pair& p) {
             p.a.SetModulation(6, 0.3f);
             p.b.SetModulation(6, 0.3f);
         },
         [](Pair& p) {
             p.a.storage[6][0] = 0.0f;
             p.b.storage[6][0] = 0.0f;
         }},
        {"tempo change",
         [](Pair& p) {
             p.a.context.mTempo = 97.0f;
             p.b.context.mTempo = 97.0f;
         },
         [](Pair&) {}},
        {"synced delay at a new tempo",
         [](Pair& p) {
             p.Both([](FXContainer& r) {
                 r.SetPlainParameter(RestSlotIndex(0, FXVariant::kDelayFirst + dsp::Delay::kMidiSync), 1.0f);
             });
             p.a.context.mTempo = 150.0f;
             p.b.context.mTempo = 150.0f;
         },
         [](Pair&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair pair;
        ASSERT_TRUE(pair.Sound(50));
        ASSERT_TRUE(pair.SilenceUntilRest(60.0));
        c.wake(pair);
        ASSERT_TRUE(pair.Block([](std::uint32_t) { return 0.0f; }));
        EXPECT_FALSE(pair.resting->IsResting()) << "the block after the change runs";
        for (int k = 0; k < 100; ++k)
            ASSERT_TRUE(pair.Block([](std::uint32_t) { return 0.0f; }));
        c.undo(pair);
        ASSERT_TRUE(pair.Sound(200));
        ASSERT_TRUE(pair.SilenceUntilRest(60.0)) << "rests again after the change";
        ASSERT_TRUE(pair.Sound(50));
    }
}

TEST(FxRackRest, AChorusRestsWithNothingPlayedAndOnceItsTailIsInaudible)
{
    Pair pair;
    pair.Both([](FXContainer& r) {
        r.SetPlainParameter(RestSlotIndex(2, FXVariant::kModuleTypeIndex), 3.0f);
        r.SetPlainParameter(RestSlotIndex(2, FXVariant::kChorusFirst + dsp::Chorus::kVoices), 3.0f);
        r.SetPlainParameter(RestSlotIndex(2, FXVariant::kChorusFirst + dsp::Chorus::kFeedback), 0.6f);
    });
    // The chorus's settings settle within a second; from then on a rack that never played rests.
    ASSERT_TRUE(pair.SilenceUntilRest(2.0));
    ASSERT_TRUE(pair.Sound(50));
    EXPECT_FALSE(pair.resting->IsResting());
    ASSERT_TRUE(pair.SilenceUntilRest(60.0));
    ASSERT_TRUE(pair.Sound(50)) << "the sweep holds its phase while resting; its lines were silent";
}

// Long tails: a delay with feedback 0.4 and half a second between echoes, a plate reverb with
// decay 0.8 and a three-voice chorus in series. The rack rests within 10 s of its output falling
// under -150 dBFS for good.
TEST(FxRackRest, RestsWithinTenSecondsOfTheTailFallingUnderMinus150dB)
{
    Pair pair;
    pair.Both([](FXContainer& r) {
        r.SetPlainParameter(RestSlotIndex(0, FXVariant::kDelayFirst + dsp::Delay::kDelayTimeMs), 500.0f);
        r.SetPlainParameter(RestSlotIndex(0, FXVariant::kDelayFirst + dsp::Delay::kFeedback), 0.4f);
        r.SetPlainParameter(RestSlotIndex(1, FXVariant::kReverbFirst + dsp::ReverbTank::kDecay), 0.8f);
        r.SetPlainParameter(RestSlotIndex(1, FXVariant::kReverbFirst + dsp::ReverbTank::kDamping), 0.2f);
        r.SetPlainParameter(RestSlotIndex(2, FXVariant::kModuleTypeIndex), 3.0f);
        r.SetPlainParameter(RestSlotIndex(2, FXVariant::kChorusFirst + dsp::Chorus::kVoices), 3.0f);
    });
    ASSERT_TRUE(pair.Sound(200));
    constexpr float kMinus150dB = 3.1622776e-8f;
    const auto limit = static_cast<std::uint64_t>(120.0 * kRate / pair.frames);
    std::uint64_t lastLoud = 0;
    std::uint64_t restStart = 0;
    for (std::uint64_t k = 0; k < limit && restStart == 0; ++k) {
        ASSERT_TRUE(pair.Block([](std::uint32_t) { return 0.0f; }));
        for (std::uint32_t c = 0; c < 2; ++c)
            for (std::uint32_t i = 0; i < pair.frames; ++i)
                if (std::fabs(pair.b.out[c][i]) >= kMinus150dB)
                    lastLoud = pair.blocks;
        if (pair.resting->IsResting())
            restStart = pair.blocks;
    }
    ASSERT_NE(restStart, 0u) << "never rested";
    const double seconds = static_cast<double>(restStart - lastLoud) * pair.frames / kRate;
    EXPECT_LE(seconds, 10.0) << "rests " << seconds << " s after the tail fell under -150 dBFS";
    EXPECT_GT(static_cast<double>(lastLoud) * pair.frames / kRate, 4.0) << "the tail was long";
    EXPECT_GT(pair.largestDifference, 0.0f) << "the rest came before the tail reached exact zeros";
}

} // namespace

// Every effect type alone in the first slot: after sound and silence it rests, and on waking with its first input sample, at any position in the block, every
// output sample is that of the same rack never allowed to rest. Types whose tails reach exact
// zeros before they rest are bit for bit the same throughout; the others differ by the cleared
// tail only, under -160 dBFS.
TEST(FxRackRest, EveryEffectTypeRestsAndWakesWithItsFirstInputSample)
{
    struct Case
    {
        const char* name;
        float type;
        bool bitExact; // the rest clears nothing but exact zeros
        std::function<void(FXContainer&)> setUp;
    };
    auto local = [](std::uint32_t first, std::uint32_t index) { return RestSlotIndex(0, first + index); };
    const std::vector<Case> cases = {
        {"off", 0.0f, true, [](FXContainer&) {}},
        {"plate reverb", 1.0f, false, [](FXContainer&) {}},
        {"delay", 2.0f, true, [](FXContainer&) {}},
        {"chorus", 3.0f, true,
         [&](FXContainer& r) {
             r.SetPlainParameter(local(FXVariant::kChorusFirst, dsp::Chorus::kVoices), 3.0f);
             r.SetPlainParameter(local(FXVariant::kChorusFirst, dsp::Chorus::kDepth), 4.0f);
             r.SetPlainParameter(local(FXVariant::kChorusFirst, dsp::Chorus::kFreq), 1.3f);
         }},
        {"flanger", 4.0f, false,
         [&](FXContainer& r) {
             r.SetPlainParameter(local(FXVariant::kFlangerFirst, dsp::Flanger::kDepthFlanger), 3.0f);
             r.SetPlainParameter(local(FXVariant::kFlangerFirst, dsp::Chorus::kFreq), 0.7f);
         }},
        {"phaser, sweeping", 5.0f, false,
         [&](FXContainer& r) {
             r.SetPlainParameter(local(FXVariant::kPhaserFirst, dsp::Phaser::kLFOAmount), 0.8f);
             r.SetPlainParameter(local(FXVariant::kPhaserFirst, dsp::Phaser::kFeedback), 0.7f);
             r.SetPlainParameter(local(FXVariant::kPhaserFirst, dsp::LFO::kRateUnSynced), 3.0f);
         }},
        {"overdrive", 6.0f, false,
         [&](FXContainer& r) { r.SetParameter(local(FXVariant::kOverdriveFirst, dsp::Overdrive::kDrive), 0.8f); }},
        {"compressor", 7.0f, true,
         [&](FXContainer& r) {
             r.SetPlainParameter(local(FXVariant::kCompressorFirst, dsp::Compressor::kThreshold), -30.0f);
             r.SetPlainParameter(local(FXVariant::kCompressorFirst, dsp::Compressor::kRatio), 8.0f);
         }},
        {"bit crusher", 8.0f, true,
         [&](FXContainer& r) {
             r.SetPlainParameter(local(FXVariant::kBitCrusherFirst, dsp::BitCrusher::kBitdepth), 6.0f);
             r.SetPlainParameter(local(FXVariant::kBitCrusherFirst, dsp::BitCrusher::kDownsample), 7.0f);
         }},
        {"multimode filter", 9.0f, false,
         [&](FXContainer& r) {
             r.SetPlainParameter(local(FXVariant::kFilterFirst, dsp::MultiModeFilter::kFreq), 800.0f);
             r.SetPlainParameter(local(FXVariant::kFilterFirst, dsp::MultiModeFilter::kQ), 6.0f);
         }},
        {"feedback comb", 9.0f, false,
         [&](FXContainer& r) {
             r.SetPlainParameter(local(FXVariant::kFilterFirst, dsp::MultiModeFilter::kMode), 3.0f);
             r.SetPlainParameter(local(FXVariant::kFilterFirst, dsp::MultiModeFilter::kCombFreq), 300.0f);
             r.SetParameter(local(FXVariant::kFilterFirst, dsp::MultiModeFilter::kQ), 0.7f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair pair;
        pair.Both([&c](FXContainer& r) {
            r.SetPlainParameter(RestSlotIndex(1, FXVariant::kModuleTypeIndex), 0.0f);
            r.SetPlainParameter(RestSlotIndex(0, FXVariant::kModuleTypeIndex), c.type);
            r.SetParameter(RestSlotIndex(0, FXVariant::kDryWetIndex), 0.7f);
            c.setUp(r);
        });
        ASSERT_TRUE(pair.Sound(100));
        const std::uint32_t frames = pair.frames;
        for (const std::uint32_t at : {0u, 1u, frames / 2, frames - 1}) {
            SCOPED_TRACE("first sample at " + std::to_string(at));
            ASSERT_TRUE(pair.SilenceUntilRest(60.0));
            ASSERT_TRUE(pair.Block([at](std::uint32_t i) { return i == at ? 0.25f : 0.0f; }));
            EXPECT_FALSE(pair.resting->IsResting());
            EXPECT_NE(pair.a.out[0][at], 0.0f) << "the first sample sounds in its own frame";
            ASSERT_TRUE(pair.Sound(20)) << "the blocks after the first one run as if it had never rested";
        }
        if (c.bitExact) {
            EXPECT_EQ(pair.largestDifference, 0.0f);
        } else {
            EXPECT_LE(pair.largestDifference, kTailBound);
        }
    }
}
