// Both LFOs' rendered output against the shape formulas, sample and hold, stereo offset, fade
// and amplitude.
#include "LfoRig.h"

#include "engine/voice/lfo/LFO.h"
#include "engine/voice/lfo/MainLFO.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>

namespace {

using Kestova::dsp::IGenerator;
using ZephTest::GenRig;
using ZephTest::SetFreeRateHz;
using ZephTest::Signal;
using PlainLfo = Kestova::dsp::LFO;
using MainLfo = Kestova::Processor::LFO;
using Formula = std::function<double(double g)>;

using ZephTest::kRate;
constexpr double kPi = std::numbers::pi;
constexpr float kShapeHz = 100.0f; // 480 samples per cycle

// Starts at 0, peaks at 1 a quarter of the way in, returns through 0 at one half and reaches -1 at
// three quarters. For example, g = 0.6 gives 2 - 2.4 = -0.4. g must lie in [0, 1).
double Tri(double g)
{
    return g < 0.25 ? 4 * g : (g < 0.75 ? 2 - 4 * g : 4 * g - 4);
}

// The rounded square of the main LFO at rate f, written out from its definition.
double RoundedSquareAt(double g, double f)
{
    const double d = 33.333336 / f;
    const double e = std::exp(-d / 2);
    const double o = 0.9 - 0.009 * f;
    // The factor scales the curve so that it reaches exactly 1 at the end of the half cycle, where
    // exp(-g d) equals e and 0.001 g equals 0.0005. The edge at g = 0 is therefore above 1: at 2
    // Hz o is 0.882, t about 1.133, and the edge is at 1.133.
    const double t = 1 / (e * (1 - o) + o + 0.0005);
    if (g < 0.5)
        return (std::exp(-g * d) * (1 - o) + o + 0.001 * g) * t;
    // The second half is the first one negated, with its phase counted again from 0.
    return -(std::exp(-(g - 0.5) * d) * (1 - o) + o + 0.001 * (g - 0.5)) * t;
}

// Sets shape, rate and sample rate in that order, then renders on a new rig and returns one
// channel. Other parameters must be set by the caller beforehand. The rig is new but the LFO is
// not, so a second call on the same LFO would not start from a fresh state.
template <typename Lfo>
Signal RenderShape(Lfo& lfo, std::int32_t shape, float hz, double seconds, std::uint32_t channel = 0)
{
    lfo.SetPlainParameter(Lfo::kWaveform, static_cast<float>(shape));
    SetFreeRateHz(lfo, hz);
    lfo.SetSampleRate(kRate);
    GenRig rig(lfo, kRate, Lfo::kInputCount, Lfo::kOutputCount);
    return rig.Render(rig.BlocksFor(seconds))[channel];
}

// Compares out[n] with formula(n hz / rate mod 1), skipping samples next to a jump of the shape.
void ExpectFollows(const Signal& out, float hz, const Formula& formula, const char* name, double tolerance = 2e-4)
{
    // Both 0 and 1 are listed because a phase just below 1 is as close to the wrap as one just
    // above 0.
    const std::vector<double> jumps{0.0, 0.5, 1.0};
    int compared = 0;
    for (std::size_t n = 0; n < out.size(); ++n) {
        // The expected phase is counted from sample 0, so the LFO must start at phase 0 and keep
        // its rate throughout.
        const double g = std::fmod(n * static_cast<double>(hz) / kRate, 1.0);
        bool nearJump = false;
        for (double j : jumps)
            nearJump = nearJump || std::fabs(g - j) < 2.5 * hz / kRate;
        if (nearJump)
            continue;
        ASSERT_NEAR(out[n], formula(g), tolerance) << name << " at sample " << n << ", phase " << g;
        ++compared;
    }
    // Guards against a pass in which nearly everything was skipped or the render came out too
    // short.
    EXPECT_GT(compared, 400) << name;
}

TEST(PlainLfoShapes, FollowTheirFormulas)
{
    struct Case
    {
        const char* name;
        std::int32_t shape;
        Formula formula;
    };
    const Case cases[] = {
        {"sine", PlainLfo::kSine, [](double g) { return std::sin(2 * kPi * g); }},
        {"triangle", PlainLfo::kTriangle, Tri},
        {"falling ramp", PlainLfo::kRampDown, [](double g) { return 1 - 2 * g; }},
        {"rising ramp", PlainLfo::kRampUp, [](double g) { return 2 * g - 1; }},
        {"square", PlainLfo::kSquare, [](double g) { return g < 0.5 ? 1.0 : -1.0; }},
    };
    for (const Case& c : cases) {
        // A new LFO for each shape restarts the phase at 0, as the comparison requires.
        PlainLfo lfo("LFO");
        ExpectFollows(RenderShape(lfo, c.shape, kShapeHz, 0.1), kShapeHz, c.formula, c.name);
    }
    PlainLfo unipolar("LFO");
    // Unipolar maps -1..1 to 0..1, so the lowest point of the sine, at phase 0.75, becomes 0.
    unipolar.SetParameter(PlainLfo::kUnipolar, 1.0f);
    ExpectFollows(RenderShape(unipolar, PlainLfo::kSine, kShapeHz, 0.1), kShapeHz,
                  [](double g) { return (std::sin(2 * kPi * g) + 1) * 0.5; }, "unipolar sine");
}

TEST(MainLfoShapes, FollowTheirFormulas)
{
    struct Case
    {
        const char* name;
        std::int32_t shape;
        float hz;
        Formula formula;
    };
    // The weights keep the shapes near the range -1 to 1. The sine-triangle reaches 0.39 + 0.61 =
    // 1 at phase 0.25. The log ramp runs from -1 at phase 0 to (2 + 1) x 0.6667 - 1 = 1 at the
    // end, since ln(901) x 0.14698306 is about 1.
    const Case cases[] = {
        {"skewed sine", MainLfo::kSkewedSine, kShapeHz,
         [](double g) {
             const double th = 2 * kPi * g;
             return std::atan(0.15 * std::sin(th) / (1 - 0.15 * std::cos(th))) * 6.6666665;
         }},
        {"sine-triangle", MainLfo::kSineTriangle, kShapeHz,
         [](double g) { return 0.39 * std::sin(2 * kPi * g) + 0.61 * Tri(g); }},
        {"sine-ramp", MainLfo::kSineRamp, kShapeHz,
         [](double g) { return 0.17647061 * std::sin(2 * kPi * g) + (1 - 2 * g) * 1.0000001; }},
        {"log ramp", MainLfo::kLogRamp, kShapeHz,
         [](double g) { return (2 * g + std::log(900 * g + 1) * 0.14698306) * 0.6666667 - 1; }},
        {"rounded square at 2 Hz", MainLfo::kRoundedSquare, 2.0f, [](double g) { return RoundedSquareAt(g, 2.0); }},
        {"rounded square at 40 Hz", MainLfo::kRoundedSquare, 40.0f,
         [](double g) { return RoundedSquareAt(g, 40.0); }},
    };
    for (const Case& c : cases) {
        MainLfo lfo("LFO");
        // The main LFO smooths by default, which would bend the output away from the formulas
        // after each jump.
        lfo.SetParameter(MainLfo::kSmooth, 0.0f);
        // The length follows the rate, so a slow shape is also seen for a little over one whole
        // cycle. At 100 Hz that is about 576 samples, enough for the 400 comparisons required.
        ExpectFollows(RenderShape(lfo, c.shape, c.hz, 1.2 / c.hz), c.hz, c.formula, c.name, 5e-4);
    }
}

TEST(MainLfoShapes, RoundedSquareDroopsMoreAtHigherRates)
{
    // The level at the end of the first half relative to its edge.
    double previous = 2.0;
    // By the formula the ratio falls from about 0.89 at 1 Hz to 0.85 at 10 Hz and 0.84 at 40 Hz.
    // The start value of 2 lies above all of these, so the first rate passes and sets the mark for
    // the next.
    for (float hz : {1.0f, 10.0f, 40.0f}) {
        MainLfo lfo("LFO");
        lfo.SetParameter(MainLfo::kSmooth, 0.0f);
        const Signal out = RenderShape(lfo, MainLfo::kRoundedSquare, hz, 1.0 / hz);
        // Two samples before the middle of the cycle, clear of the switch to the negative half. At
        // 40 Hz the half cycle is 600 samples and this is index 598.
        const auto endOfHalf = static_cast<std::size_t>(kRate / hz / 2) - 2;
        const double droop = out[endOfHalf] / out[1];
        EXPECT_LT(droop, previous) << hz << " Hz";
        previous = droop;
    }
}

template <typename Lfo>
void ExpectHoldChangesOnlyAtCycleStarts(const char* name)
{
    Lfo lfo("LFO");
    lfo.SeedRandom(3);
    lfo.SetPlainParameter(IGenerator::kMode, 1);
    const float hz = 10.0f;
    const Signal out = RenderShape(lfo, Lfo::kSampleAndHold, hz, 2.0);
    const auto changes = ZephTest::ChangeIndices(out);
    // Two seconds at 10 Hz hold 20 cycles, and the value drawn at sample 0 has no predecessor to
    // differ from. The main LFO keeps its default smoothing here, so the count also shows that
    // held steps are not smeared over several samples.
    EXPECT_EQ(changes.size(), 19u) << name << ": one new value per cycle start after the first";
    for (std::size_t n : changes) {
        // Adding 1 before the remainder lets a change one sample early count as close: 4799, 4800
        // and 4801 give 0, 1 and 2, where 4799 alone would otherwise give 4799.
        const std::size_t intoCycle = (n + 1) % 4800; // a cycle start may round to the next sample
        EXPECT_LE(intoCycle, 2u) << name << ": a change away from a cycle start at " << n;
    }
    // The range is half open, so -1 may occur and 1 may not.
    for (float v : out)
        ASSERT_TRUE(v >= -1.0f && v < 1.0f) << name << ": " << v;
}

TEST(SampleAndHold, ChangesOnlyOnTriggers)
{
    ExpectHoldChangesOnlyAtCycleStarts<PlainLfo>("dsp::LFO");
    ExpectHoldChangesOnlyAtCycleStarts<MainLfo>("Processor::LFO");
}

TEST(SampleAndHold, PlainLfoInvertedCopyMirrorsChannelZero)
{
    PlainLfo lfo("LFO");
    lfo.SeedRandom(5);
    lfo.SetParameter(PlainLfo::kStereo, 1.0f);
    // Selects the mode in which channel 1 is the negated channel 0 rather than a signal of its
    // own. The comparison below is exact, as negating a float loses nothing.
    lfo.SetPlainParameter(PlainLfo::kSnHStereoMode, 1.0f);
    lfo.SetPlainParameter(PlainLfo::kWaveform, PlainLfo::kSampleAndHold);
    SetFreeRateHz(lfo, 10.0f);
    lfo.SetSampleRate(kRate);
    GenRig rig(lfo, kRate, PlainLfo::kInputCount, PlainLfo::kOutputCount);
    const auto out = rig.Render(rig.BlocksFor(1.0));
    for (std::size_t n = 0; n < out[0].size(); ++n)
        ASSERT_EQ(out[1][n], -out[0][n]) << n;
}

TEST(SmoothedRandom, GlidesBetweenHeldValues)
{
    MainLfo lfo("LFO");
    lfo.SeedRandom(9);
    // With the general smoothing off, any gliding seen below comes from the shape itself.
    lfo.SetParameter(MainLfo::kSmooth, 0.0f);
    // At 10 Hz a period is 4800 samples, so a glide takes about 960. An even glide across the full
    // range of 2 would move about 0.002 per sample, well under the 0.01 allowed.
    lfo.SetPlainParameter(MainLfo::kSnHRatio, 0.2f); // a fifth of a period
    const Signal out = RenderShape(lfo, MainLfo::kSmoothedRandom, 10.0f, 1.0);
    // No jumps: each step moves by a fraction of a held-value difference (at most 2).
    double largest = 0.0;
    for (std::size_t n = 1; n < out.size(); ++n)
        largest = std::max(largest, static_cast<double>(std::fabs(out[n] - out[n - 1])));
    EXPECT_LT(largest, 0.01);
    // Plain sample and hold would change about nine times in this second, so more than 1000
    // changes can only come from gliding.
    EXPECT_GT(ZephTest::ChangeIndices(out).size(), 1000u) << "it moves between triggers";
}

// Channel 1 runs half a period behind channel 0 at a spread of 180 degrees.
TEST(Stereo, OffsetOf180DegreesIsHalfAPeriod)
{
    struct Case
    {
        const char* name;
        bool main;
        float spreadDegrees;
    };
    // 540 degrees is one and a half periods, which must look the same as 180 because whole periods
    // drop out.
    const Case cases[] = {{"main LFO 180", true, 180.0f}, {"main LFO 540", true, 540.0f}, {"plain LFO 180", false, 180.0f}};
    const float hz = 50.0f; // 960 samples per cycle
    for (const Case& c : cases) {
        std::vector<Signal> out;
        if (c.main) {
            MainLfo lfo("LFO");
            lfo.SetParameter(MainLfo::kSmooth, 0.0f);
            lfo.SetParameter(MainLfo::kStereo, 1.0f);
            lfo.SetPlainParameter(MainLfo::kStereoSpread, c.spreadDegrees);
            SetFreeRateHz(lfo, hz);
            lfo.SetSampleRate(kRate);
            GenRig rig(lfo, kRate, MainLfo::kInputCount, MainLfo::kOutputCount);
            out = rig.Render(rig.BlocksFor(0.2));
        } else {
            PlainLfo lfo("LFO");
            lfo.SetParameter(PlainLfo::kStereo, 1.0f);
            lfo.SetPlainParameter(PlainLfo::kStereoSpread, c.spreadDegrees);
            SetFreeRateHz(lfo, hz);
            lfo.SetSampleRate(kRate);
            GenRig rig(lfo, kRate, PlainLfo::kInputCount, PlainLfo::kOutputCount);
            out = rig.Render(rig.BlocksFor(0.2));
        }
        const std::size_t half = 480;
        double worst = 0.0;
        // Channel 1 is compared with channel 0 half a period later; ahead or behind is the same
        // thing at exactly half. The last 480 samples of channel 1 have no partner and are left
        // out.
        for (std::size_t n = 0; n + half < out[0].size(); ++n)
            worst = std::max(worst, static_cast<double>(std::fabs(out[1][n] - out[0][n + half])));
        EXPECT_LT(worst, 1e-4) << c.name;
        // Two silent channels would also match perfectly, so channel 1 must be shown to carry a
        // signal.
        EXPECT_GT(ZephTest::Sound::Peak(out[1]), 0.9f) << c.name;
    }
}

TEST(Stereo, OffMeansOnlyOutputZeroIsWritten)
{
    PlainLfo lfo("LFO");
    SetFreeRateHz(lfo, 5.0f);
    lfo.SetSampleRate(kRate);
    GenRig rig(lfo, kRate, PlainLfo::kInputCount, PlainLfo::kOutputCount);
    const auto out = rig.Render(rig.BlocksFor(0.5));
    EXPECT_GT(ZephTest::Sound::Peak(out[0]), 0.9f);
    // The rig's buffers start at zero, so an exact 0 means nothing audible was written to the
    // second output.
    EXPECT_EQ(ZephTest::Sound::Peak(out[1]), 0.0f);
}

// A 1 s fade on a square at 0.1 Hz: the output is the fade curve (e^(10 p) - 1) / (e^10 - 1).
TEST(Fade, FollowsItsCurve)
{
    struct Case
    {
        double seconds;
        double expected;
    };
    const auto curve = [](double p) { return (std::exp(10 * p) - 1) / (std::exp(10.0) - 1); };
    // The curve is steep near its end: 0.0005 at a quarter, 0.0067 at half and 1 at the full
    // second. The point at 1.5 s checks that the level stays at 1 once the fade is over.
    const Case cases[] = {{0.25, curve(0.25)}, {0.5, 0.0066928}, {0.75, curve(0.75)}, {0.9, curve(0.9)}, {1.5, 1.0}};
    for (bool main : {false, true}) {
        Signal out;
        if (main) {
            MainLfo lfo("LFO");
            lfo.SetParameter(MainLfo::kSmooth, 0.0f);
            lfo.SetParameter(MainLfo::kFade, 1.0f);
            out = RenderShape(lfo, MainLfo::kSineTriangle, 0.1f, 2.0); // near 1 around phase 0.25
        } else {
            PlainLfo lfo("LFO");
            lfo.SetParameter(PlainLfo::kFade, 1.0f);
            // The first half of a 0.1 Hz square lasts 5 s, so it stays at 1 for the 2 s rendered
            // and the output is the fade itself.
            out = RenderShape(lfo, PlainLfo::kSquare, 0.1f, 2.0);
        }
        for (const Case& c : cases) {
            const auto n = static_cast<std::size_t>(c.seconds * kRate);
            double level = out[n];
            if (main) {
                const double g = n * 0.1 / kRate;
                // Dividing by the shape leaves the fade. The phase runs from 0.025 to 0.15 at the
                // checked times, where the shape is above 0, so the division is well defined.
                level /= 0.39 * std::sin(2 * kPi * g) + 0.61 * Tri(g);
            }
            // The expected levels span more than three decades, so the tolerance is mostly
            // relative. A fixed one loose enough for 1 would accept nearly anything at 0.0005.
            EXPECT_NEAR(level, c.expected, 2e-3 * c.expected + 1e-6)
                << (main ? "main" : "plain") << " at " << c.seconds << " s";
        }
    }
}

TEST(Amplitude, ZeroSilencesEveryShape)
{
    for (std::int32_t shape = 0; shape < 7; ++shape) {
        MainLfo lfo("LFO");
        lfo.SetParameter(MainLfo::kAmp, 0.0f);
        // Stereo is on so that the second channel is computed as well and its silence means
        // something.
        lfo.SetParameter(MainLfo::kStereo, 1.0f);
        lfo.SetPlainParameter(MainLfo::kWaveform, static_cast<float>(shape));
        SetFreeRateHz(lfo, 7.0f);
        lfo.SetSampleRate(kRate);
        GenRig rig(lfo, kRate, MainLfo::kInputCount, MainLfo::kOutputCount);
        const auto out = rig.Render(rig.BlocksFor(0.5));
        EXPECT_EQ(ZephTest::Sound::Peak(out[0]), 0.0f) << "main shape " << shape;
        EXPECT_EQ(ZephTest::Sound::Peak(out[1]), 0.0f) << "main shape " << shape;
    }
    for (std::int32_t shape = 0; shape < 6; ++shape) {
        PlainLfo lfo("LFO");
        lfo.SetParameter(PlainLfo::kAmp, 0.0f);
        // Unipolar adds an offset to the shape. Silence at amplitude 0 requires the amplitude to
        // scale the offset too; an offset added afterwards would leave a constant level.
        lfo.SetParameter(PlainLfo::kUnipolar, 1.0f);
        const Signal out = RenderShape(lfo, shape, 7.0f, 0.5);
        EXPECT_EQ(ZephTest::Sound::Peak(out), 0.0f) << "plain shape " << shape;
    }
}

TEST(Amplitude, InputIsAddedAndClamped)
{
    struct Case
    {
        const char* name;
        float amp;
        float input;
        float peak;
    };
    const Case cases[] = {{"0.5 + 0.25", 0.5f, 0.25f, 0.75f}, {"0.5 + 1 clamps to 1", 0.5f, 1.0f, 1.0f},
                          {"0.5 - 2 clamps to 0", 0.5f, -2.0f, 0.0f}};
    for (const Case& c : cases) {
        PlainLfo lfo("LFO");
        lfo.SetParameter(PlainLfo::kAmp, c.amp);
        // A square sits at full level throughout, so its peak equals the amplitude in use.
        lfo.SetPlainParameter(PlainLfo::kWaveform, PlainLfo::kSquare);
        SetFreeRateHz(lfo, 5.0f);
        lfo.SetSampleRate(kRate);
        GenRig rig(lfo, kRate, PlainLfo::kInputCount, PlainLfo::kOutputCount);
        // Input 1 is added to the amplitude parameter. SetInput both connects the input and fills
        // it with the constant; until then the rig leaves it unconnected.
        rig.SetInput(1, c.input);
        EXPECT_NEAR(ZephTest::Sound::Peak(rig.Render(rig.BlocksFor(0.5))[0]), c.peak, 1e-6f) << c.name;
    }
}

TEST(Smoothing, MainLfoDefaultSmoothsStepsOfTheContinuousShapes)
{
    // The sine-ramp jumps from -1 to 1 at each cycle start; the 0.2 ms default smoothing spreads
    // the jump over a few samples.
    MainLfo smoothed("LFO");
    const Signal out = RenderShape(smoothed, MainLfo::kSineRamp, 10.0f, 0.5);
    std::size_t jump = 0;
    // The first cycle ends at sample 4800, so the search starts 100 samples earlier and stops at
    // the first large rise. The ramp falls within a cycle, so a rise of this size can only be the
    // jump.
    for (std::size_t n = 4700; n < out.size() && jump == 0; ++n)
        if (out[n] > out[n - 1] + 0.3f)
            jump = n;
    ASSERT_GT(jump, 0u);
    // Without smoothing the first sample after the jump would already be close to 1.
    EXPECT_LT(out[jump], 0.5f) << "the jump is smoothed";
    EXPECT_GT(out[jump + 48], 0.95f) << "and lands within a millisecond";
}

// The phase wrap, bit for bit the floor formula g - floor(g) (1 mapped to 0) for every float of
// [0.25, 4) and the edge cases around it: both zeros, subnormals, negative phases, the ends of
// each binade, huge values, infinities and NaN.
TEST(PhaseWrap, IsTheFloorFormulaBitForBit)
{
    const auto reference = [](float g) {
        // For a tiny negative g such as -1e-9, floor gives -1 and the sum rounds to exactly 1,
        // which is outside [0, 1). The next line turns that into 0. It does the same for
        // infinities and NaN, because a comparison with NaN is false.
        const float w = g - std::floor(g);
        return w < 1.0f ? w : 0.0f;
    };
    const auto same = [](float a, float b) {
        // Comparing bits separates +0 from -0. Two NaNs count as equal whatever their payload.
        return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b) || (std::isnan(a) && std::isnan(b));
    };
    std::uint64_t mismatches = 0;
    // The bit patterns of positive floats rise in the same order as their values, so counting up
    // visits each float once. From 0.25 to 4 there are four binades of 2^23 values, about 33.5
    // million, which is why mismatches are counted and asserted once at the end.
    for (std::uint32_t bits = std::bit_cast<std::uint32_t>(0.25f); bits < std::bit_cast<std::uint32_t>(4.0f); ++bits) {
        const float g = std::bit_cast<float>(bits);
        mismatches += same(Kestova::dsp::lfo::Wrap01(g), reference(g)) ? 0 : 1;
    }
    EXPECT_EQ(mismatches, 0u);
    // Values the loop does not reach or that sit on a boundary. For example, -0.25 wraps to 0.75,
    // -1.5 to 0.5, and 1e30 to 0 because a float that large has no fraction.
    const float edges[] = {0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
                           1e-30f, -1e-30f, -1e-9f, -0.25f, -1.0f, -1.5f, std::nextafter(1.0f, 0.0f), 1.0f,
                           std::nextafter(1.0f, 2.0f), std::nextafter(2.0f, 0.0f), 2.0f, 1e30f, -1e30f,
                           std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
    for (const float g : edges)
        EXPECT_TRUE(same(Kestova::dsp::lfo::Wrap01(g), reference(g))) << g;
}

} // namespace
