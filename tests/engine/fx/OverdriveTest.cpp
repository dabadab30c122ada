// The overdrive circuit model: exact dry path, distortion that grows with the input gain while
// the gain is divided out again, the tone control, the clip indicator and the mono mode.
#include "EffectProbe.h"

#include "engine/fx/Overdrive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <vector>

namespace {

using Kestova::dsp::Overdrive;
using ZephTest::Fx::AmplitudeAt;
using ZephTest::Fx::RunEffect;
using ZephTest::Fx::Sine;
using ZephTest::Sound::Signal;

struct OverdriveSetting
{
    float dryWet = 1.0f;
    float drive = 1.0f;
    float tone = 0.5f;
    float level = 1.0f;
    float inGainDb = 16.0f;
    bool stereo = true;
};

std::unique_ptr<Overdrive> MakeOverdrive(const OverdriveSetting& s, float rate = 48000.0f)
{
    auto fx = std::make_unique<Overdrive>();
    fx->SetParameter(Overdrive::kDryWet, s.dryWet);
    fx->SetParameter(Overdrive::kDrive, s.drive);
    fx->SetParameter(Overdrive::kTone, s.tone);
    fx->SetParameter(Overdrive::kLevel, s.level);
    fx->SetParameter(Overdrive::kStereo, s.stereo ? 1.0f : 0.0f);
    fx->SetPlainParameter(Overdrive::kInGainCompensated, s.inGainDb);
    fx->SetSampleRate(rate); // the reset starts the smoothers at these values
    return fx;
}

// Harmonics 2..10 over the fundamental, as an amplitude ratio, and the fundamental.
struct Distortion
{
    double fundamental = 0.0;
    double thd = 0.0;
};

Distortion MeasureDistortion(const Signal& y, double hz, float rate)
{
    const std::size_t n = static_cast<std::size_t>(rate); // one second, whole periods
    const std::size_t offset = y.size() - n;
    Distortion d;
    d.fundamental = AmplitudeAt(y, offset, n, hz, rate);
    double harmonics = 0.0;
    for (int h = 2; h <= 10; ++h) {
        const double a = AmplitudeAt(y, offset, n, h * hz, rate);
        harmonics += a * a;
    }
    d.thd = std::sqrt(harmonics) / d.fundamental;
    return d;
}

TEST(FxOverdrive, DryWetZeroIsTheInputExactly)
{
    auto fx = MakeOverdrive({.dryWet = 0.0f, .inGainDb = 40.0f});
    const Signal left = ZephTest::Fx::Noise(0.9, 20000, 1);
    const Signal right = Sine(300.0, 0.7, 48000.0f, 20000);
    const auto out = RunEffect(*fx, 48000.0f, left, right);
    for (std::size_t i = 0; i < left.size(); ++i) {
        ASSERT_EQ(out[0][i], left[i]) << "left frame " << i;
        ASSERT_EQ(out[1][i], right[i]) << "right frame " << i;
    }
}

// Raising the drive (the feedback resistance) clips harder; the diodes hold the clipped part's
// level, so the fundamental moves by little more than a dB or two.
TEST(FxOverdrive, DistortionRisesWithDriveWhileTheFundamentalHolds)
{
    constexpr float kRate = 48000.0f;
    const Signal x = Sine(1000.0, 0.05, kRate, 2 * 48000);
    struct Row { float drive; Distortion d; };
    std::vector<Row> rows;
    for (const float drive : {0.0f, 0.25f, 0.5f, 1.0f}) {
        auto fx = MakeOverdrive({.drive = drive, .inGainDb = 0.0f}, kRate);
        rows.push_back({drive, MeasureDistortion(RunEffect(*fx, kRate, x)[0], 1000.0, kRate)});
    }
    for (std::size_t k = 1; k < rows.size(); ++k) {
        EXPECT_GT(rows[k].d.thd, rows[k - 1].d.thd) << "drive " << rows[k].drive << " against " << rows[k - 1].drive;
        EXPECT_LT(std::fabs(ZephTest::Sound::Db(rows[k].d.fundamental / rows[0].d.fundamental)), 3.0)
            << "fundamental at drive " << rows[k].drive;
    }
    EXPECT_GT(rows.back().d.thd, 2.0 * rows.front().d.thd) << "drive 1 against drive 0";
}

// In the circuit's linear range the input gain cancels: the same output level whatever
// "InGainCompensated" is, and nearly no distortion.
TEST(FxOverdrive, InputGainIsDividedOutAgain)
{
    constexpr float kRate = 44100.0f;
    const Signal x = Sine(1000.0, 1e-3, kRate, 2 * 44100);
    double reference = 0.0;
    for (const float gainDb : {0.0f, 6.0f, 12.0f}) {
        auto fx = MakeOverdrive({.drive = 0.0f, .inGainDb = gainDb}, kRate);
        const Distortion d = MeasureDistortion(RunEffect(*fx, kRate, x)[0], 1000.0, kRate);
        if (reference == 0.0)
            reference = d.fundamental;
        EXPECT_NEAR(ZephTest::Sound::Db(d.fundamental / reference), 0.0, 0.1) << "input gain " << gainDb << " dB";
        EXPECT_LT(d.thd, 0.005) << "input gain " << gainDb << " dB";
    }
}

// Level (dB) of the band above 3 kHz for quiet noise through the circuit's linear range.
double TrebleDb(float tone)
{
    constexpr float kRate = 48000.0f;
    auto fx = MakeOverdrive({.drive = 0.0f, .tone = tone, .inGainDb = 0.0f}, kRate);
    const Signal y = RunEffect(*fx, kRate, ZephTest::Fx::Noise(1e-3, 4 * 48000, 3))[0];
    const auto density = ZephTest::Sound::WelchDensity(y, kRate, 4096);
    return 10.0 * std::log10(ZephTest::Sound::MeanDensity(density, 3000.0, 12000.0));
}

// The tone network's treble rises with the control; most of the travel's effect is near the
// bright end (the network's own taper).
TEST(FxOverdrive, ToneBrightens)
{
    double previous = -1e9;
    double first = 0.0;
    for (const float tone : {0.0f, 0.5f, 0.9f, 1.0f}) {
        const double treble = TrebleDb(tone);
        if (tone == 0.0f)
            first = treble;
        EXPECT_GT(treble, previous + 0.5) << "tone " << tone;
        previous = treble;
    }
    EXPECT_GT(previous - first, 10.0) << "tone 1 against tone 0";
}

TEST(FxOverdrive, ClipIndicatorFollowsDriveTimesTheLeftEnvelope)
{
    constexpr float kRate = 44100.0f;
    struct Case { const char* name; float drive; double amplitude; double expected; double tolerance; };
    const Case cases[] = {
        // 3.1565657 x mean|x| - 0.010101011 with mean|x| = 0.5 x 2 / pi.
        {"0.5 peak at drive 1", 1.0f, 0.5, 3.1565657 * 0.5 * 2.0 / std::numbers::pi - 0.010101011, 0.005},
        {"below the threshold", 0.1f, 0.01, 0.0, 0.0},
        {"drive 0", 0.0f, 0.9, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        auto fx = MakeOverdrive({.drive = c.drive}, kRate);
        RunEffect(*fx, kRate, Sine(1000.0, c.amplitude, kRate, 2 * 44100), Signal(2 * 44100, 0.9f));
        const double led = fx->GetParameter(Overdrive::kClippingLED);
        if (c.tolerance == 0.0)
            EXPECT_EQ(led, 0.0) << c.name;
        else
            EXPECT_NEAR(led, c.expected, c.tolerance) << c.name;
    }
}

TEST(FxOverdrive, MonoModeCopiesTheLeftResultToTheRight)
{
    constexpr float kRate = 44100.0f;
    auto fx = MakeOverdrive({.stereo = false}, kRate);
    const auto out = RunEffect(*fx, kRate, Sine(500.0, 0.3, kRate, 8820), Sine(700.0, 0.6, kRate, 8820));
    for (std::size_t i = 0; i < out[0].size(); ++i)
        ASSERT_EQ(out[1][i], out[0][i]) << "frame " << i;
    EXPECT_GT(ZephTest::Sound::Rms(out[0]), 0.05);
}

} // namespace

namespace {

// A loud saw swelling in from silence into the overdrive at full drive: the clipper rectifies
// it, so the circuit's own output carries an offset that comes with the note. The output
// coupling takes it away: the mean of every 250 ms window (Hann taper) stays 50 dB under the
// take's RMS (measured -58 dB; without the coupling -14 dB). The circuit's own low band (its
// stages already cut 40 Hz to -15.6 dB of 1 kHz, 30 Hz to -16.9 dB at 44.1 kHz) loses at most
// 0.3 dB more to the coupling (measured 0.09 and 0.26 dB), while 2 Hz falls from -49 to under
// -75 dB.
TEST(FxOverdrive, TheOutputCouplingTakesTheRectifiedOffsetAndKeepsTheLowBand)
{
    for (const float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
        SCOPED_TRACE(rate);
        auto fx = MakeOverdrive({.drive = 1.0f, .tone = 0.6f, .inGainDb = 16.0f}, rate);
        const auto n = static_cast<std::size_t>(2.0 * rate);
        Signal x(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double phase = std::fmod(110.0 * static_cast<double>(i) / rate, 1.0);
            // A swell over the first 100 ms, as an amplitude envelope's attack gives it.
            const double swell = std::min(1.0, static_cast<double>(i) / (0.1 * rate));
            x[i] = static_cast<float>(0.5 * swell * (2.0 * phase - 1.0));
        }
        const Signal y = RunEffect(*fx, rate, x)[0];
        const double rms = ZephTest::Sound::Rms(y, 0, n);
        const auto window = static_cast<std::size_t>(0.25 * rate);
        double worst = 0.0;
        for (std::size_t at = 0; at + window <= n; at += window / 2)
            worst = std::max(worst, std::fabs(ZephTest::Sound::DcOffset(y, at, window)));
        EXPECT_LT(ZephTest::Sound::Db(worst / rms), -50.0) << "rms " << rms;

        const auto gainAt = [&](double hz) {
            auto linear = MakeOverdrive({.drive = 0.0f, .inGainDb = 0.0f}, rate);
            const auto length = static_cast<std::size_t>(3.0 * rate);
            const Signal out = RunEffect(*linear, rate, Sine(hz, 1e-3, rate, length))[0];
            const auto tail = static_cast<std::size_t>(rate); // the last second, whole periods
            return AmplitudeAt(out, length - tail, tail, hz, rate);
        };
        const double reference = gainAt(1000.0);
        std::printf("  %.0f Hz: worst window %.1f dB under the RMS; 40 Hz %.2f dB, 30 Hz %.2f dB, 2 Hz %.1f dB\n", rate,
                    ZephTest::Sound::Db(worst / rms), ZephTest::Sound::Db(gainAt(40.0) / reference),
                    ZephTest::Sound::Db(gainAt(30.0) / reference), ZephTest::Sound::Db(gainAt(2.0) / reference));
        EXPECT_GT(ZephTest::Sound::Db(gainAt(40.0) / reference), -15.9);
        EXPECT_GT(ZephTest::Sound::Db(gainAt(30.0) / reference), -17.2);
        EXPECT_LT(ZephTest::Sound::Db(gainAt(2.0) / reference), -75.0);
    }
}

} // namespace
