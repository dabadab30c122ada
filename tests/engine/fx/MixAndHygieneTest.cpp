// What the overdrive, compressor, bit crusher and multimode filter share: a mix of 0 passes the
// input exactly, a live modulation row moves the mix, silence after loud input ends in clean
// numbers (no NaN, no subnormals), and processing with parameter changes never allocates.
#include "../support/CountingAllocator.h"
#include "EffectProbe.h"
#include "FxRig.h"

#include "engine/fx/BitCrusher.h"
#include "engine/fx/Compressor.h"
#include "engine/fx/MultiModeFilter.h"
#include "engine/fx/Overdrive.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using namespace Kestova::dsp;
using ZephTest::Fx::RunEffect;
using ZephTest::Sound::Signal;

// Recipe for one effect under test. It holds a factory instead of an instance, so each test starts
// from a fresh effect with no tails or smoothed values left by another test.
struct Subject
{
    std::string name;
    // Input count for tests that build Channels themselves: two audio inputs, then modulation
    // rows. Tests going through RunEffect pass two inputs regardless of this number.
    std::uint32_t inputs;
    std::uint32_t mixIndex;
    // Returns the effect before any sample rate is set, so the caller must call SetSampleRate. The
    // base-class pointer lets unrelated effect types share one list.
    std::function<std::unique_ptr<UnitModule>()> make; // a loud, working setting with mix 1
};

std::vector<Subject> Subjects()
{
    std::vector<Subject> subjects;
    subjects.push_back({"overdrive", 6, Overdrive::kDryWet, [] {
                            auto fx = std::make_unique<Overdrive>();
                            fx->SetParameter(Overdrive::kDryWet, 1.0f);
                            fx->SetParameter(Overdrive::kDrive, 1.0f);
                            fx->SetParameter(Overdrive::kTone, 0.7f);
                            fx->SetParameter(Overdrive::kLevel, 1.0f);
                            fx->SetPlainParameter(Overdrive::kInGainCompensated, 30.0f);
                            return fx;
                        }});
    subjects.push_back({"compressor", 6, Compressor::kWet, [] {
                            auto fx = std::make_unique<Compressor>();
                            fx->SetPlainParameter(Compressor::kWet, 1.0f);
                            fx->SetPlainParameter(Compressor::kInputGain, 6.0f);
                            fx->SetPlainParameter(Compressor::kThreshold, -30.0f);
                            fx->SetPlainParameter(Compressor::kRatio, 8.0f);
                            fx->SetPlainParameter(Compressor::kAttack, 1.0f);
                            fx->SetPlainParameter(Compressor::kRelease, 100.0f);
                            fx->SetParameter(Compressor::kLevelMeasureSmoothAR, 1.0f);
                            fx->SetParameter(Compressor::kRMS, 1.0f);
                            return fx;
                        }});
    subjects.push_back({"bit crusher", 5, BitCrusher::kWet, [] {
                            auto fx = std::make_unique<BitCrusher>();
                            fx->SetPlainParameter(BitCrusher::kWet, 1.0f);
                            fx->SetPlainParameter(BitCrusher::kBitdepth, 6.0f);
                            fx->SetPlainParameter(BitCrusher::kDownsample, 3.3f);
                            fx->SetPlainParameter(BitCrusher::kInGainCompensated, 12.0f);
                            return fx;
                        }});
    // One subject per filter mode, so each mode goes through every test. The cutoff and comb
    // frequencies are both set whatever the mode, which lets one recipe serve all five.
    for (const auto mode : {MultiModeFilter::kLowPass, MultiModeFilter::kHighPass, MultiModeFilter::kBandPass,
                            MultiModeFilter::kFeedbackComb, MultiModeFilter::kFeedForwardComb})
        subjects.push_back({"multimode filter mode " + std::to_string(mode), 5, MultiModeFilter::kWet, [mode] {
                                // The mode is captured by value because the factory runs long
                                // after this loop variable is gone.
                                auto fx = std::make_unique<MultiModeFilter>();
                                fx->SetPlainParameter(MultiModeFilter::kWet, 1.0f);
                                fx->SetPlainParameter(MultiModeFilter::kMode, static_cast<float>(mode));
                                fx->SetPlainParameter(MultiModeFilter::kFreq, 700.0f);
                                fx->SetPlainParameter(MultiModeFilter::kQ, 12.0f);
                                fx->SetPlainParameter(MultiModeFilter::kSlope, 36.0f);
                                fx->SetPlainParameter(MultiModeFilter::kCombFreq, 150.0f);
                                return fx;
                            }});
    return subjects;
}

TEST(FxMixAndHygiene, MixZeroIsTheInputExactly)
{
    const Signal left = ZephTest::Fx::Noise(0.9, 9600, 21);
    // The right signal differs from the left, so swapped or summed channels would fail the
    // comparison.
    const Signal right = ZephTest::Fx::Sine(200.0, 0.8, 48000.0f, 9600);
    for (const Subject& s : Subjects()) {
        auto fx = s.make();
        // Overrides the mix of 1 from the factory before the first block, so no sample is rendered
        // with the effect mixed in.
        fx->SetPlainParameter(s.mixIndex, 0.0f);
        fx->SetSampleRate(48000.0f);
        const auto out = RunEffect(*fx, 48000.0f, left, right);
        for (std::size_t i = 0; i < left.size(); ++i) {
            // Equality is exact, without tolerance: even a rounding error in the dry path fails.
            // ASSERT ends the whole test at the first mismatch, so later subjects are not run.
            ASSERT_EQ(out[0][i], left[i]) << s.name << ", left frame " << i;
            ASSERT_EQ(out[1][i], right[i]) << s.name << ", right frame " << i;
        }
    }
}

TEST(FxMixAndHygiene, ALiveModulationRowMovesTheMix)
{
    for (const Subject& s : Subjects()) {
        auto fx = s.make();
        fx->SetPlainParameter(s.mixIndex, 0.0f);
        fx->SetSampleRate(44100.0f);
        ZephTest::Fx::Channels channels(s.inputs, 2, 44);
        // Set once before the loop: NextBlock rewrites only inputs 0 and 1, so the row keeps its
        // value and activity float for all 400 blocks.
        channels.SetModulation(2, 1.0f); // input 2 moves the mix of all four
        double difference = 0.0;
        for (int block = 0; block < 400; ++block) {
            channels.NextBlock();
            fx->Process(channels.context);
            for (std::uint32_t i = 0; i < 44; ++i)
                difference += std::fabs(channels.out[0][i] - channels.inputs[0][i]);
        }
        // The sum covers 400 * 44 = 17600 left samples, about 0.4 s, so this asks only for some
        // movement, not a given depth. An output sample left at NaN makes the sum NaN, and the
        // comparison then fails too.
        EXPECT_GT(difference, 1e-3) << s.name;
        // The same row with its activity float at 0 is ignored.
        auto still = s.make();
        // A new instance is used because the first one has already been moved by the active row.
        still->SetPlainParameter(s.mixIndex, 0.0f);
        still->SetSampleRate(44100.0f);
        // Only the flag is cleared; the row still holds 1.0, so an effect that reads the values
        // without checking the flag would differ from its input.
        channels.storage[2][0] = 0.0f;
        // Also refills the outputs with NaN, so samples from the previous effect cannot pass for
        // this one's.
        channels.NextBlock();
        still->Process(channels.context);
        for (std::uint32_t i = 0; i < 44; ++i)
            ASSERT_EQ(channels.out[0][i], channels.inputs[0][i]) << s.name << " with an idle row, frame " << i;
    }
}

TEST(FxMixAndHygiene, SilenceAfterLoudInputEndsInCleanNumbers)
{
    for (const float rate : {22050.0f, 44100.0f, 192000.0f})
        for (const Subject& s : Subjects()) {
            auto fx = s.make();
            fx->SetSampleRate(rate);
            const auto n = static_cast<std::size_t>(rate);
            Signal x = ZephTest::Fx::Noise(0.9, n / 2, 4);
            // Growing the signal appends zeros after the half second of noise. At 22050 Hz that is
            // 11025 loud frames in a total of 441000.
            x.resize(n * 20, 0.0f); // 19.5 s of silence
            const auto out = RunEffect(*fx, rate, x, x);
            for (std::uint32_t c = 0; c < 2; ++c) {
                // Scans the full output, the loud part as well as the decay.
                const auto scan = ZephTest::Sound::Scan(out[c]);
                EXPECT_TRUE(scan.Clean()) << s.name << " at " << rate << " Hz, channel " << c << ": " << scan.nans
                                          << " NaN, " << scan.infinities << " inf, " << scan.subnormals << " subnormal";
            }
        }
}

TEST(FxMixAndHygiene, ProcessingAndParameterChangesNeverAllocate)
{
    for (const Subject& s : Subjects()) {
        auto fx = s.make();
        fx->SetSampleRate(44100.0f);
        ZephTest::Fx::Channels channels(s.inputs, 2, 44);
        channels.SetModulation(3, 0.2f);
        // Counting starts after construction, rate set-up and the channel buffers, which may
        // allocate. NextBlock only writes into existing storage, so it adds nothing to the count.
        ZephTest::ScopedAllocationCounter counter;
        for (std::uint32_t block = 0; block < 200; ++block) {
            for (std::uint32_t p = 0; p < fx->GetParameterCount(); ++p)
                if (block % 20 == p % 20)
                    fx->SetParameter(p, static_cast<float>((block * 7 + p * 3) % 11) / 10.0f);
            channels.NextBlock();
            fx->Process(channels.context);
        }
        // Still inside the counted scope, so neither the reset nor the first block after it may
        // allocate.
        fx->Reset(true);
        channels.NextBlock();
        fx->Process(channels.context);
        EXPECT_EQ(counter.Count(), 0u) << s.name;
    }
}

} // namespace
