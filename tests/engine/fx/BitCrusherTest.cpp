// The bit crusher's quantiser levels and dead zone, fractional re-sampling, clamped held values,
// the DC blocker and the mono mode, measured on the output.
#include "EffectProbe.h"

#include "basictools/math/mapping/PotardMapping.h"
#include "engine/fx/BitCrusher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <utility>

namespace {

using Kestova::dsp::BitCrusher;
using ZephTest::Fx::RunEffect;
using ZephTest::Fx::Sine;
using ZephTest::Sound::Signal;
namespace MappingTools = Kestova::MappingTools;

// Starting values for one test crusher: 8 bits, a sample taken at full rate, no drive, fully wet,
// both channels processed. Tests use designated initialisers and name just the fields they change,
// so altering a default here shifts the tests that leave that field out.
struct CrusherSetting
{
    float bits = 8.0f;
    float downsample = 1.0f;
    float inGainDb = 0.0f;
    float wet = 1.0f;
    bool stereo = true;
};

// A crusher with the ranges its slot gives it.
std::unique_ptr<BitCrusher> MakeCrusher(const CrusherSetting& s, float rate = 44100.0f)
{
    auto fx = std::make_unique<BitCrusher>();
    fx->InitParameter(BitCrusher::kBitdepth, MappingTools::kMappingReverse, 1.5f, 16.0f, 0.0f, 0.5f, false);
    fx->InitParameter(BitCrusher::kDownsample, MappingTools::kMappingExponential, 1.0f, 80.0f, 3.0f, 0.5f, false);
    fx->SetPlainParameter(BitCrusher::kBitdepth, s.bits);
    fx->SetPlainParameter(BitCrusher::kDownsample, s.downsample);
    fx->SetPlainParameter(BitCrusher::kInGainCompensated, s.inGainDb);
    fx->SetPlainParameter(BitCrusher::kWet, s.wet);
    // The stereo switch is set as a normalized 1 or 0, unlike the values above, which are given in
    // bits, dB and so on.
    fx->SetParameter(BitCrusher::kStereoBC, s.stereo ? 1.0f : 0.0f);
    fx->SetSampleRate(rate);
    return fx;
}

// The 10 Hz DC blocker the crusher runs first, as a reference.
Signal DcBlocked(const Signal& x, float rate)
{
    // 31.415928 is pi times 10 Hz, the corner term of a one-pole high-pass made with the bilinear
    // transform. At 44100 Hz b0 is about 0.99929 and a1 about -0.99858.
    const float b0 = rate / (rate + 31.415928f);
    const float a1 = (31.415928f - rate) / (rate + 31.415928f);
    Signal y(x.size());
    float state = 0.0f;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const float h = b0 * x[i];
        y[i] = h + state;
        // The state carries both the previous input and the previous output, so y[i] = h[i] -
        // h[i-1] - a1 y[i-1]. A constant input cancels in the first two terms, and what is left
        // decays by about 0.14 % a frame at 44100 Hz.
        state = -(a1 * y[i] + h);
    }
    return y;
}

TEST(FxBitCrusher, EveryOutputIsOnTheQuantisersLevels)
{
    const Signal x = Sine(440.0, 0.95, 44100.0f, 8820);
    for (const float bits : {1.5f, 4.0f, 5.5f, 8.0f, 12.0f}) {
        // Levels are odd multiples of 1/g. At 4 bits g is 16 and they run 1/16, 3/16 and so on,
        // 2/16 apart; a fractional depth works the same way, with g about 45.25 at 5.5 bits.
        const double g = std::exp2(bits);
        auto fx = MakeCrusher({.bits = bits, .downsample = 3.0f});
        const auto out = RunEffect(*fx, 44100.0f, x, x);
        std::set<long> levels;
        for (std::size_t i = 0; i < out[0].size(); ++i) {
            const double v = out[0][i];
            // Zero (before the first take, or in the dead zone) and the clamp at 1 are legal
            // outputs that lie off the odd grid. At 1.5 bits g is 2.83, so the level 3/g would be
            // 1.06 and comes out as 1.
            if (v == 0.0 || std::fabs(v) == 1.0)
                continue;
            const double scaled = v * g; // an odd integer on a level
            const double nearest = std::round(scaled);
            ASSERT_NEAR(scaled, nearest, 1e-3 * g) << bits << " bits, frame " << i << ", value " << v;
            // fmod keeps the sign of its argument, so a negative odd level gives -1; fabs lets one
            // comparison cover both signs.
            ASSERT_EQ(std::fabs(std::fmod(nearest, 2.0)), 1.0) << bits << " bits, frame " << i << ", value " << v;
            levels.insert(std::lround(nearest));
        }
        if (bits == 4.0f) {
            EXPECT_EQ(levels.size(), 16u) << "+-1/16 .. +-15/16 at 4 bits, all used by a 0.95 sine";
        }
    }
}

TEST(FxBitCrusher, DeadZoneAroundZero)
{
    struct Case { const char* name; float bits; double amplitude; bool silent; };
    // The amplitudes sit on either side of the zone's edge: 2^-8 is 0.0039, between 0.0035 and
    // 0.0045, and 2^-16 is 1.53e-5, between 1.4e-5 and 1.8e-5. The 4-bit row shows that the zone
    // stops growing at 2^-8 instead of widening to 2^-4.
    const Case cases[] = {
        {"8 bits, under 2^-8", 8.0f, 0.0035, true},
        {"8 bits, over 2^-8", 8.0f, 0.0045, false},
        {"4 bits, 2^-8 still", 4.0f, 0.0035, true},
        {"12 bits, 2^-12", 12.0f, 0.0035, false},
        {"16 bits, under 2^-16", 16.0f, 1.4e-5, true},
        {"16 bits, over 2^-16", 16.0f, 1.8e-5, false},
    };
    for (const Case& c : cases) {
        auto fx = MakeCrusher({.bits = c.bits});
        const auto out = RunEffect(*fx, 44100.0f, Sine(1000.0, c.amplitude, 44100.0f, 4410));
        EXPECT_EQ(ZephTest::Sound::Peak(out[0]) == 0.0f, c.silent) << c.name << ", peak " << ZephTest::Sound::Peak(out[0]);
    }
    // 12 bits gives 2^-12, while 6 bits gives 2^-8 and not 2^-6, the same limit as in the 4-bit
    // case above.
    for (const auto& [bits, zone] : {std::pair{12.0f, 1.0f / 4096.0f}, std::pair{6.0f, 1.0f / 256.0f}}) {
        auto fx = MakeCrusher({.bits = bits});
        // One millisecond of silence makes the crusher process with this bit depth before its dead
        // zone is read.
        RunEffect(*fx, 44100.0f, Signal(44, 0.0f));
        EXPECT_FLOAT_EQ(fx->GetDeadZone(), zone) << bits << " bits";
    }
}

// The counter has to exceed the period, not just reach it. With a period of 1 it stands at 1 on
// frame 0 and takes nothing, reaches 2 on frame 1, takes a sample and falls back to 1, and so
// takes one on each later frame.
TEST(FxBitCrusher, DownsampleOneTakesEveryFrameFromTheSecond)
{
    const Signal x = ZephTest::Fx::Noise(0.5, 4410, 11);
    // The noise passes the DC blocker before it is sampled, so the output has to be compared with
    // the blocked noise and not with x.
    const Signal reference = DcBlocked(x, 44100.0f);
    auto fx = MakeCrusher({.bits = 16.0f, .downsample = 1.0f});
    const auto out = RunEffect(*fx, 44100.0f, x, x);
    EXPECT_EQ(out[0][0], 0.0f) << "nothing taken yet";
    // 16-bit levels are 2/65536 apart, so a value lies at most 1/65536 from the nearest one; the
    // extra 1 % leaves room for float rounding.
    for (std::size_t i = 1; i < x.size(); ++i)
        ASSERT_NEAR(out[0][i], reference[i], 1.01 / 65536.0) << "frame " << i;
}

// At 44100 Hz, "Downsample" 2.5 takes a sample whenever the counter passes 2.5: at frames 2, 5,
// 7, 10, 12, ... Between two takes the held value is a straight line, so its second difference
// is non-zero only where a new ramp starts.
TEST(FxBitCrusher, FractionalPeriodCarriesTheRemainder)
{
    const Signal x = Sine(1500.0, 0.5, 44100.0f, 4410);
    auto fx = MakeCrusher({.bits = 16.0f, .downsample = 2.5f});
    const Signal y = RunEffect(*fx, 44100.0f, x, x)[0];
    EXPECT_FLOAT_EQ(fx->GetPeriod(), 2.5f);
    std::vector<std::size_t> expected;
    double counter = 0.0;
    for (std::size_t i = 0; i < 60; ++i) {
        counter += 1.0;
        // The comparison is strict: at frame 4 the counter is exactly 2.5 and nothing is taken
        // until frame 5. Subtracting the period keeps the remainder; a reset to zero would take a
        // sample every 3 frames instead.
        if (counter > 2.5) {
            counter -= 2.5;
            expected.push_back(i);
        }
    }
    std::vector<std::size_t> starts;
    for (std::size_t i = 2; i < 60; ++i) {
        const double second = (y[i] - y[i - 1]) - (y[i - 1] - (i >= 2 ? y[i - 2] : 0.0f));
        // Rounding to 16 bits moves each value by up to 1.5e-5, which can add about 6e-5 to a
        // second difference. The threshold is well above that, so just the corners between ramps
        // count.
        if (std::fabs(second) > 1e-3)
            starts.push_back(i);
    }
    EXPECT_EQ(starts, expected);
    EXPECT_EQ(expected[1] - expected[0] + expected[2] - expected[1], 5u) << "alternating 3 and 2";
    auto doubleRate = MakeCrusher({.downsample = 2.5f}, 88200.0f);
    RunEffect(*doubleRate, 88200.0f, Signal(88, 0.0f));
    EXPECT_FLOAT_EQ(doubleRate->GetPeriod(), 5.0f) << "periods count 44.1 kHz samples";
}

TEST(FxBitCrusher, HeldValuesAreClampedBeforeQuantising)
{
    // +36 dB drives a 0.5 sine far past 1; the held value stops at 1, whose level (17/16) is
    // itself clamped to 1, and the gain is divided out again.
    auto fx = MakeCrusher({.bits = 4.0f, .inGainDb = 36.0f});
    const Signal y = RunEffect(*fx, 44100.0f, Sine(200.0, 0.5, 44100.0f, 8820))[0];
    // +36 dB is a gain of about 63.1, so full scale inside the crusher returns as about 0.0158.
    // Unclamped, the 0.5 sine would reach about 31.5 inside and come back near 0.5.
    const double ceiling = 1.0 / std::pow(10.0, 36.0 / 20.0);
    EXPECT_NEAR(ZephTest::Sound::MaxValue(y), ceiling, 1e-6);
    EXPECT_NEAR(ZephTest::Sound::MinValue(y), -ceiling, 1e-6);
    EXPECT_LE(std::fabs(fx->GetHeld(0)), 1.0f);
}

TEST(FxBitCrusher, DcBlockerCornerIsTenHertz)
{
    constexpr float kRate = 44100.0f;
    struct Case { double hz; double expectedDb; double tolerance; };
    // The expected values follow a first-order high-pass at 10 Hz: at 2 Hz the gain is 2 /
    // sqrt(2^2 + 10^2) = 0.196, or about -14.2 dB.
    for (const Case c : {Case{10.0, -3.01, 0.1}, Case{1000.0, 0.0, 0.02}, Case{2.0, -14.2, 0.3}}) {
        auto fx = MakeCrusher({.bits = 16.0f});
        const std::size_t n = 8 * 44100;
        const Signal y = RunEffect(*fx, kRate, Sine(c.hz, 0.5, kRate, n))[0];
        // The first 4 of the 8 seconds let the filter settle, and the last 4 hold a whole number
        // of cycles at each tested frequency, 8 of them at 2 Hz.
        const double amplitude = ZephTest::Fx::AmplitudeAt(y, n - 4 * 44100, 4 * 44100, c.hz, kRate);
        EXPECT_NEAR(ZephTest::Sound::Db(amplitude / 0.5), c.expectedDb, c.tolerance) << c.hz << " Hz";
    }
}

// The right input has another pitch and level, so the channels can match only if the right input
// is ignored. The final level check rules out a match between two silent outputs.
TEST(FxBitCrusher, SingleChannelModeCopiesTheLeftResult)
{
    auto fx = MakeCrusher({.bits = 4.0f, .stereo = false});
    const auto out = RunEffect(*fx, 44100.0f, Sine(300.0, 0.5, 44100.0f, 4410), Sine(800.0, 0.3, 44100.0f, 4410));
    for (std::size_t i = 0; i < out[0].size(); ++i)
        ASSERT_EQ(out[1][i], out[0][i]) << "frame " << i;
    EXPECT_GT(ZephTest::Sound::Rms(out[0]), 0.1);
}

} // namespace
