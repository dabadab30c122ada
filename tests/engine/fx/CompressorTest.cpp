// The compressor's static curve, time constants, make-up, stereo link, meter and detector, each
// measured on the rendered output.
#include "EffectProbe.h"

#include "basictools/math/mapping/PotardMapping.h"
#include "engine/fx/Compressor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace {

using Kestova::dsp::Compressor;
namespace MappingTools = Kestova::MappingTools;
using ZephTest::Fx::Constant;
using ZephTest::Fx::RunEffect;
using ZephTest::Sound::Signal;

struct CompressorSetting
{
    float threshold = -20.0f;
    float ratio = 4.0f;
    float attackMs = 0.01f;
    float releaseMs = 1.0f;
    float knee = 0.0f;
    bool makeup = false;
    bool linked = false;
    bool rms = false;
    bool smoothDetector = false;
    float wet = 1.0f;
};

// A compressor with the ranges its slot gives it, unity gains and the setting's values.
std::unique_ptr<Compressor> MakeCompressor(const CompressorSetting& s, float rate = 48000.0f)
{
    auto fx = std::make_unique<Compressor>();
    using MappingTools::kMappingExponential;
    fx->InitParameter(Compressor::kInputGain, MappingTools::kMappingLinear, -18.0f, 18.0f, 0.0f, 0.5f, false);
    fx->InitParameter(Compressor::kOutputGain, MappingTools::kMappingBipolarExp, -36.0f, 36.0f, 2.0f, 0.5f, false);
    fx->InitParameter(Compressor::kAttack, kMappingExponential, 0.01f, 1000.0f, 10.0f, 0.5f, false);
    fx->InitParameter(Compressor::kRelease, kMappingExponential, 1.0f, 2000.0f, 3.0f, 0.5f, false);
    fx->InitParameter(Compressor::kThreshold, MappingTools::kMappingLinear, -80.0f, 0.0f, 0.0f, 0.5f, false);
    fx->InitParameter(Compressor::kRatio, kMappingExponential, 1.0f, 100.0f, 9.0f, 0.5f, false);
    fx->SetPlainParameter(Compressor::kInputGain, 0.0f);
    fx->SetPlainParameter(Compressor::kOutputGain, 0.0f);
    fx->SetPlainParameter(Compressor::kInGainCompensated, 0.0f);
    fx->SetPlainParameter(Compressor::kWet, s.wet);
    fx->SetPlainParameter(Compressor::kThreshold, s.threshold);
    fx->SetPlainParameter(Compressor::kRatio, s.ratio);
    fx->SetPlainParameter(Compressor::kAttack, s.attackMs);
    fx->SetPlainParameter(Compressor::kRelease, s.releaseMs);
    fx->SetPlainParameter(Compressor::kKneeWidth, s.knee);
    fx->SetParameter(Compressor::kMakeup, s.makeup ? 1.0f : 0.0f);
    fx->SetParameter(Compressor::kStereoMode, s.linked ? 1.0f : 0.0f);
    fx->SetParameter(Compressor::kRMS, s.rms ? 1.0f : 0.0f);
    fx->SetParameter(Compressor::kLevelMeasureSmoothAR, s.smoothDetector ? 1.0f : 0.0f);
    fx->SetSampleRate(rate);
    return fx;
}

// Output over input at the end of a steady DC input, in dB.
double SteadyGainDb(const CompressorSetting& s, float level)
{
    auto fx = MakeCompressor(s);
    const auto out = RunEffect(*fx, 48000.0f, Constant(level, 9600), Constant(level, 9600));
    return ZephTest::Sound::Db(out[0].back() / level);
}

TEST(FxCompressor, DcAboveTheThresholdSettlesOnTheStaticCurve)
{
    auto fx = MakeCompressor({});
    const auto out = RunEffect(*fx, 48000.0f, Constant(0.5f, 9600), Constant(0.5f, 9600));
    // 0.5 is -6.02 dB, 13.98 dB over -20 dB; at 4:1 the gain is -10.48 dB.
    EXPECT_NEAR(out[0].back(), 0.14953, 2e-5);
    EXPECT_NEAR(out[1].back(), 0.14953, 2e-5);
    EXPECT_NEAR(fx->GetGainReductionDb(0), -10.4846, 2e-3);
    EXPECT_NEAR(fx->GetPlain(Compressor::kOutGainReduction), 0.3133, 3e-4);
}

TEST(FxCompressor, RatioOneNeverReduces)
{
    for (const float threshold : {-80.0f, -40.0f, -6.0f})
        for (const float level : {0.001f, 0.1f, 0.9f})
            EXPECT_NEAR(SteadyGainDb({.threshold = threshold, .ratio = 1.0f}, level), 0.0, 1e-4)
                << "threshold " << threshold << " dB, level " << level;
}

TEST(FxCompressor, HardAndSoftKnee)
{
    constexpr float kThreshold = -20.0f;
    constexpr float kRatio = 4.0f;
    constexpr float kKnee = 1.0f; // the full range of "KneeWidth", in dB
    struct Case { const char* name; float overDb; float knee; double expectedDb; };
    const double slope = 1.0 / kRatio - 1.0;
    auto quadratic = [&](double d) { return 0.5 / kKnee * (d + kKnee / 2) * (d + kKnee / 2) * slope; };
    const Case cases[] = {
        {"hard, below", -0.3f, 0.0f, 0.0},
        {"hard, above", 0.3f, 0.0f, slope * 0.3},
        {"soft, under the knee", -0.6f, kKnee, 0.0},
        {"soft, knee start", -0.5f, kKnee, 0.0},
        {"soft, in the knee below T", -0.25f, kKnee, quadratic(-0.25)},
        {"soft, at T", 0.0f, kKnee, quadratic(0.0)},
        {"soft, in the knee above T", 0.25f, kKnee, quadratic(0.25)},
        {"soft, knee end", 0.5f, kKnee, slope * 0.5},
        {"soft, over the knee", 3.0f, kKnee, slope * 3.0},
    };
    for (const Case& c : cases) {
        const auto level = static_cast<float>(std::pow(10.0, (kThreshold + c.overDb) / 20.0));
        EXPECT_NEAR(SteadyGainDb({.threshold = kThreshold, .ratio = kRatio, .knee = c.knee}, level), c.expectedDb, 2e-3)
            << c.name;
    }
    // The knee is continuous at both ends.
    EXPECT_NEAR(Compressor::ComputeGainDb(-20.5f, kThreshold, kRatio, kKnee), 0.0, 1e-6);
    EXPECT_NEAR(Compressor::ComputeGainDb(-19.5f, kThreshold, kRatio, kKnee), slope * 0.5, 1e-6);
}

TEST(FxCompressor, MakeupGain)
{
    // 0.70711 x 20 x (1 - 1/2) = 7.07 dB, heard on a signal below the threshold.
    EXPECT_NEAR(SteadyGainDb({.threshold = -20.0f, .ratio = 2.0f, .makeup = true}, 0.01f), 7.0711, 2e-3);
    EXPECT_NEAR(SteadyGainDb({.threshold = -40.0f, .ratio = 4.0f, .makeup = true}, 0.001f), 0.70711 * 40.0 * 0.75, 2e-3);
    EXPECT_NEAR(SteadyGainDb({.threshold = -20.0f, .ratio = 2.0f, .makeup = false}, 0.01f), 0.0, 1e-4);
}

TEST(FxCompressor, LinkedStereoUsesTheLouderChannelForBoth)
{
    const Signal loud = Constant(0.5f, 9600);
    const Signal quiet = Constant(0.05f, 9600); // -26 dB: under the threshold on its own
    {
        auto fx = MakeCompressor({.linked = true});
        const auto out = RunEffect(*fx, 48000.0f, loud, quiet);
        EXPECT_NEAR(out[0].back() / 0.5f, out[1].back() / 0.05f, 1e-5) << "the same gain on both channels";
        EXPECT_NEAR(ZephTest::Sound::Db(out[1].back() / 0.05f), -10.4846, 2e-3);
    }
    {
        auto fx = MakeCompressor({.linked = false});
        const auto out = RunEffect(*fx, 48000.0f, loud, quiet);
        EXPECT_NEAR(ZephTest::Sound::Db(out[0].back() / 0.5f), -10.4846, 2e-3);
        EXPECT_NEAR(out[1].back(), 0.05f, 1e-7) << "independent: the quiet channel is untouched";
    }
}

// A step up from below the threshold to 0.5 and back: the gain reduction (in dB) covers 63 %
// of its way after the attack time, and 63 % of the way back after the release time.
TEST(FxCompressor, AttackAndReleaseReach63PercentAfterTheirTimes)
{
    constexpr float kRate = 48000.0f;
    struct Case { float attackMs; float releaseMs; };
    for (const Case c : {Case{10.0f, 50.0f}, Case{1.0f, 200.0f}}) {
        auto fx = MakeCompressor({.attackMs = c.attackMs, .releaseMs = c.releaseMs}, kRate);
        const std::size_t up = 4800;
        const std::size_t down = up + 48000;
        Signal x(down + 48000, 0.01f);
        for (std::size_t i = up; i < down; ++i)
            x[i] = 0.5f;
        const Signal y = RunEffect(*fx, kRate, x, x)[0];
        const double full = -10.4846;
        auto reductionAt = [&](std::size_t i) { return ZephTest::Sound::Db(y[i] / x[i]); };
        const auto attackSamples = static_cast<std::size_t>(std::lround(c.attackMs * 0.001 * kRate));
        const auto releaseSamples = static_cast<std::size_t>(std::lround(c.releaseMs * 0.001 * kRate));
        EXPECT_NEAR(reductionAt(up + attackSamples - 1) / full, 1.0 - std::exp(-1.0), 0.01) << "attack " << c.attackMs;
        EXPECT_NEAR(reductionAt(down - 1) / full, 1.0, 1e-3) << "settled before the release";
        EXPECT_NEAR(reductionAt(down + releaseSamples - 1) / full, std::exp(-1.0), 0.01) << "release " << c.releaseMs;
    }
}

TEST(FxCompressor, LevelsBelowTheFloorCountAsMinus140Db)
{
    // Threshold -141 dB: a level of 9e-8 (-140.9 dB) is read as -140 dB, 1 dB over it.
    EXPECT_NEAR(SteadyGainDb({.threshold = -141.0f, .ratio = 4.0f}, 9e-8f), -0.75, 2e-3);
    EXPECT_NEAR(SteadyGainDb({.threshold = -141.0f, .ratio = 4.0f}, 2e-7f), 0.75 * (-141.0 - ZephTest::Sound::Db(2e-7)), 2e-3);
    // Silence: -140 dB, below a -80 dB threshold, finite output.
    auto fx = MakeCompressor({.threshold = -80.0f});
    const auto out = RunEffect(*fx, 48000.0f, Constant(0.0f, 4800), Constant(0.0f, 4800));
    EXPECT_TRUE(ZephTest::Sound::Scan(out[0]).Clean());
    EXPECT_EQ(fx->GetGainReductionDb(0), 0.0f);
}

TEST(FxCompressor, WithoutARightInputTheRightOutputCopiesTheLeft)
{
    for (const bool linked : {false, true}) {
        auto fx = MakeCompressor({.linked = linked});
        const auto out = RunEffect(*fx, 48000.0f, ZephTest::Fx::Sine(300.0, 0.8, 48000.0f, 9600));
        for (std::size_t i = 0; i < out[0].size(); ++i)
            ASSERT_EQ(out[1][i], out[0][i]) << (linked ? "linked" : "independent") << ", frame " << i;
    }
}

// With "LevelMeasureSmoothAR" the detector releases in 0.0333 x "Release" milliseconds (and
// says so in "LevelMeasureReMs"); the detector's 63 % point is measured on its level.
TEST(FxCompressor, SmoothedDetectorReleaseIsAShareOfTheReleaseTime)
{
    constexpr float kRate = 48000.0f;
    auto fx = MakeCompressor({.releaseMs = 300.0f, .smoothDetector = true}, kRate);
    RunEffect(*fx, kRate, Constant(0.5f, 4800), Constant(0.5f, 4800));
    const float detectorMs = Compressor::kDetectorReleaseShare * 300.0f;
    EXPECT_FLOAT_EQ(fx->GetPlain(Compressor::kLevelMeasureReMs), detectorMs);
    EXPECT_FLOAT_EQ(fx->GetDetectorReleaseCoefficient(), Compressor::TimeCoefficient(detectorMs, kRate));
    EXPECT_NEAR(fx->GetDetectorLevel(0), 0.5f, 1e-6f) << "attacks at once";
    // The detector after 10 ms of silence, read at a block boundary: exp(-t / 9.99 ms) of 0.5.
    const std::uint32_t block = Kestova::dsp::GetBlockSizeForSampleRate(kRate);
    const std::size_t frames = (480 / block) * block;
    RunEffect(*fx, kRate, Constant(0.0f, frames), Constant(0.0f, frames));
    const double elapsedMs = static_cast<double>(frames) / kRate * 1000.0;
    EXPECT_NEAR(fx->GetDetectorLevel(0), 0.5 * std::exp(-elapsedMs / detectorMs), 2e-3);
}

TEST(FxCompressor, MeanSquareDetectorKeepsTheStaticCurve)
{
    EXPECT_NEAR(SteadyGainDb({.rms = true}, 0.5f), -10.4846, 2e-3);
    EXPECT_NEAR(SteadyGainDb({.rms = true, .smoothDetector = true}, 0.5f), -10.4846, 2e-3);
    // Switching the detector converts the held level: power while on.
    auto fx = MakeCompressor({.smoothDetector = true});
    RunEffect(*fx, 48000.0f, Constant(0.5f, 4800), Constant(0.5f, 4800));
    fx->SetParameter(Compressor::kRMS, 1.0f);
    RunEffect(*fx, 48000.0f, Constant(0.5f, 48), Constant(0.5f, 48));
    EXPECT_NEAR(fx->GetDetectorLevel(0), 0.25f, 1e-6f);
}

} // namespace

namespace {

// A short note into the compressor at its most extreme: the input gain at its top (+18 dB), the
// lowest threshold, the highest ratio, the slowest attack and the automatic make-up (+56 dB).
// Without a bound the onset passes uncompressed with the whole make-up, about 63 dB over where
// the curve puts it (thousands of times full scale at the plug-in's output); the reduction may
// lag the curve by at most kMaxAttackLagDb, so the onset stays within 12 dB of the curve.
TEST(FxCompressor, AShortNoteAtTheHighestInputGainStaysWithin12DbOfTheCurve)
{
    for (const float rate : {44100.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        const CompressorSetting extreme{.threshold = -80.0f, .ratio = 100.0f, .attackMs = 1000.0f, .releaseMs = 150.0f,
                              .knee = 0.0f, .makeup = true};
        auto fx = MakeCompressor(extreme, rate);
        fx->SetPlainParameter(Compressor::kInputGain, 18.0f);
        fx->Reset(true); // the gain starts where it is set, as after a preset load
        constexpr double kAmplitude = 0.02; // one voice's level inside the engine
        const auto silence = static_cast<std::size_t>(0.01 * rate);
        const auto note = static_cast<std::size_t>(0.1 * rate);
        Signal x(silence, 0.0f);
        const Signal tone = ZephTest::Fx::Sine(220.0, kAmplitude, rate, note);
        x.insert(x.end(), tone.begin(), tone.end());
        x.resize(x.size() + note, 0.0f);
        const Signal y = RunEffect(*fx, rate, x, x)[0];

        double peak = 0.0;
        for (const float v : y) {
            ASSERT_TRUE(std::isfinite(v));
            peak = std::max(peak, static_cast<double>(std::fabs(v)));
        }
        const double levelDb = ZephTest::Sound::Db(kAmplitude) + 18.0;
        const double curveDb = levelDb + Compressor::ComputeGainDb(static_cast<float>(levelDb), -80.0f, 100.0f, 0.0f) +
                               Compressor::ComputeMakeupDb(-80.0f, 100.0f, 0.0f);
        EXPECT_LE(ZephTest::Sound::Db(peak), curveDb + 12.0 + 0.1);
        // The note is still compressed, not muted: it comes out near the curve's level at most.
        EXPECT_GT(ZephTest::Sound::Db(peak), curveDb - 1.0);
    }
}

} // namespace

namespace {

// The input gain swept over its whole range (-18 to +18 dB and back, a step every block) while a
// note plays into the compressor at its hardest (lowest threshold, highest ratio, make-up on), at
// every rate the plug-in runs at and with the attack and release at their extremes: the output
// never rises above the bound of the single note at the highest input gain, 12 dB over where the
// static curve puts the loudest input the sweep reaches.
TEST(FxCompressor, ASweptInputGainStaysWithin12DbOfTheCurveAtEveryRate)
{
    constexpr double kAmplitude = 0.02;
    constexpr float kTopGainDb = 18.0f;
    const double levelDb = ZephTest::Sound::Db(kAmplitude) + kTopGainDb;
    const double boundDb = levelDb + Compressor::ComputeGainDb(static_cast<float>(levelDb), -80.0f, 100.0f, 0.0f) +
                           Compressor::ComputeMakeupDb(-80.0f, 100.0f, 0.0f) + Compressor::kMaxAttackLagDb + 0.1;
    struct Times
    {
        float attackMs;
        float releaseMs;
    };
    for (const float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f})
        for (const Times times : {Times{0.01f, 1.0f}, Times{0.01f, 2000.0f}, Times{1000.0f, 1.0f}, Times{1000.0f, 2000.0f}})
            for (const bool smoothDetector : {false, true}) {
                const std::string name = std::to_string(static_cast<int>(rate)) + " Hz, attack " +
                                         std::to_string(times.attackMs) + " ms, release " +
                                         std::to_string(times.releaseMs) + " ms" +
                                         (smoothDetector ? ", smoothed detector" : "");
                const CompressorSetting extreme{.threshold = -80.0f, .ratio = 100.0f, .attackMs = times.attackMs,
                                      .releaseMs = times.releaseMs, .makeup = true, .smoothDetector = smoothDetector};
                auto fx = MakeCompressor(extreme, rate);
                fx->SetPlainParameter(Compressor::kInputGain, -kTopGainDb);
                fx->Reset(true);
                ZephTest::Sound::Renderer renderer(*fx, rate, 2, 2);
                const std::uint32_t frames = renderer.FramesPerBlock();
                const auto blocks = static_cast<std::uint32_t>(std::ceil(1.2 * rate / frames));
                const std::uint32_t half = blocks / 2;
                std::size_t n = 0;
                const auto out = renderer.Render(blocks, [&](std::uint32_t block, std::vector<Signal>& in) {
                    // Up over the first half, down over the second.
                    const float t = block < half ? static_cast<float>(block) / static_cast<float>(half)
                                                 : static_cast<float>(blocks - block) / static_cast<float>(blocks - half);
                    fx->SetPlainParameter(Compressor::kInputGain, -kTopGainDb + 2.0f * kTopGainDb * t);
                    for (std::uint32_t i = 0; i < frames; ++i, ++n) {
                        const auto v = static_cast<float>(
                            kAmplitude * std::sin(2.0 * 3.14159265358979 * 220.0 * static_cast<double>(n) / rate));
                        in[0][i] = v;
                        in[1][i] = v;
                    }
                });
                double peak = 0.0;
                for (const Signal& channel : out)
                    for (const float v : channel) {
                        ASSERT_TRUE(std::isfinite(v)) << name;
                        peak = std::max(peak, static_cast<double>(std::fabs(v)));
                    }
                EXPECT_LE(ZephTest::Sound::Db(peak), boundDb) << name << ": peak " << peak;
            }
}

} // namespace
