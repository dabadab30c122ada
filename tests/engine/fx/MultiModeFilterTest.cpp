// The multimode filter's responses: low/high-pass slopes per stage count, band-pass peaks, the
// level-compensation table, both combs' impulse responses and stability at low rates.
#include "EffectProbe.h"

#include "engine/fx/MultiModeFilter.h"
#include "engine/fx/MultiModeFilterResponse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using Kestova::dsp::MultiModeFilter;
using ZephTest::Fx::ResponseAt;
using ZephTest::Fx::RunEffect;
using ZephTest::Sound::Db;
using ZephTest::Sound::Signal;

// The defaults describe a one-stage low-pass at 1 kHz, so a test names only the fields it changes
// with designated initializers.
struct FilterSetting
{
    MultiModeFilter::Mode mode = MultiModeFilter::kLowPass;
    float freq = 1000.0f;
    float q = 0.5f;
    float slope = 12.0f;
    float combFreq = 441.0f;
    float combQNormalized = -1.0f; // when set, "Q" is written as this normalized value
    float wet = 1.0f;
};

std::unique_ptr<MultiModeFilter> MakeFilter(const FilterSetting& s, float rate = 48000.0f)
{
    auto fx = std::make_unique<MultiModeFilter>();
    fx->SetPlainParameter(MultiModeFilter::kWet, s.wet);
    fx->SetPlainParameter(MultiModeFilter::kMode, static_cast<float>(s.mode));
    fx->SetPlainParameter(MultiModeFilter::kFreq, s.freq);
    // Negative means not set, since 0 is itself a valid normalized value. The comb tests use this
    // path because their feedback is a fraction of normalized Q.
    if (s.combQNormalized >= 0.0f)
        fx->SetParameter(MultiModeFilter::kQ, s.combQNormalized);
    else
        fx->SetPlainParameter(MultiModeFilter::kQ, s.q);
    fx->SetPlainParameter(MultiModeFilter::kSlope, s.slope);
    fx->SetPlainParameter(MultiModeFilter::kCombFreq, s.combFreq);
    fx->SetSampleRate(rate);
    return fx;
}

// Magnitude response in dB from the impulse response.
struct Response
{
    Signal h;
    float rate;
    double At(double hz) const { return Db(ResponseAt(h, 0, hz, rate)); }
};

// Valid because the filter is linear while its settings stand still. The impulse sits at frame 0
// and the response must fade within the 16384 frames, about 0.34 s at 48 kHz, or the cut tail
// would distort low frequencies and sharp peaks.
Response Measure(const FilterSetting& s, float rate = 48000.0f)
{
    auto fx = MakeFilter(s, rate);
    return {RunEffect(*fx, rate, ZephTest::Fx::Impulse(0, 16384))[0], rate};
}

TEST(FxMultiModeFilter, LowAndHighPassSlopesAtQHalf)
{
    // One stage at Q 0.5 is |H(fc)| = 0.5 and -24.6 dB two octaves away (1 / 17); the stages
    // multiply. The bilinear transform bends the high side a little at 48 kHz.
    for (const float slope : {12.0f, 24.0f, 36.0f}) {
        // Slope 36 is three stages: -18.06 dB at the cutoff and about -73.8 dB two octaves away.
        const double stages = slope / 12.0f;
        const Response low = Measure({.mode = MultiModeFilter::kLowPass, .slope = slope});
        EXPECT_NEAR(low.At(1000.0), stages * Db(0.5), 0.05) << "low-pass at fc, " << slope;
        // 4 kHz is nearer to Nyquist, so the frequency warping costs more here than at fc / 4
        // below; the error adds up per stage, and so does the tolerance.
        EXPECT_NEAR(low.At(4000.0), stages * Db(1.0 / 17.0), 0.6 * stages) << "low-pass at 4 fc, " << slope;
        EXPECT_NEAR(low.At(20.0), 0.0, 0.02) << "low-pass passband, " << slope;
        const Response high = Measure({.mode = MultiModeFilter::kHighPass, .slope = slope});
        EXPECT_NEAR(high.At(1000.0), stages * Db(0.5), 0.05) << "high-pass at fc, " << slope;
        EXPECT_NEAR(high.At(250.0), stages * Db(1.0 / 17.0), 0.3 * stages) << "high-pass at fc / 4, " << slope;
        EXPECT_NEAR(high.At(16000.0), 0.0, 0.3) << "high-pass passband, " << slope;
    }
}

TEST(FxMultiModeFilter, BandPassPeaksAtTheCutoff)
{
    struct Case { float q; float slope; };
    for (const Case c : {Case{0.5f, 12.0f}, Case{2.5f, 12.0f}, Case{5.0f, 24.0f}, Case{10.0f, 36.0f}}) {
        const Response r = Measure({.mode = MultiModeFilter::kBandPass, .freq = 2000.0f, .q = c.q, .slope = c.slope});
        const double peak = r.At(2000.0);
        for (const double ratio : {0.8, 0.95, 1.05, 1.25})
            EXPECT_LT(r.At(2000.0 * ratio), peak) << "Q " << c.q << ", slope " << c.slope << ", at " << ratio << " fc";
        // Each stage has gain Q at fc, then the compensation.
        const double stages = c.slope / 12.0f;
        // Q 0.5 with one stage gives Db(0.5) = -6.02 dB plus 6 dB from the table, so that peak
        // lands near 0 dB.
        const double expected = stages * Db(c.q) + MultiModeFilter::CompensationDb(MultiModeFilter::kBandPass,
                                                                                   static_cast<std::uint32_t>(stages), c.q);
        EXPECT_NEAR(peak, expected, 0.1) << "Q " << c.q << ", slope " << c.slope;
    }
}

TEST(FxMultiModeFilter, CompensationTable)
{
    using F = MultiModeFilter;
    struct Case { const char* name; std::uint32_t mode; std::uint32_t stages; float q; float db; };
    // The rows cover breakpoints, values halfway between two, and values outside the table.
    // Halfway is the mean of its neighbours in dB: -11 dB at Q 5 and -16.5 dB at Q 7.5 put Q 10 at
    // -22 dB. Outside the table the nearest end holds instead of being extrapolated.
    const Case cases[] = {
        {"LP 2 at Q 5", F::kLowPass, 2, 5.0f, -11.0f},
        {"HP 3 at Q 15", F::kHighPass, 3, 15.0f, -48.0f},
        {"LP 1 between 1.25 and 2.5", F::kLowPass, 1, 1.875f, -1.5f},
        {"LP 2 between 5 and 10", F::kLowPass, 2, 7.5f, -16.5f},
        {"BP 1 at Q 0.5", F::kBandPass, 1, 0.5f, 6.0f},
        {"BP 3 at Q 2.5", F::kBandPass, 3, 2.5f, -3.0f},
        {"BP 2 at Q 12.5", F::kBandPass, 2, 12.5f, -23.0f},
        {"feedback comb at Q 10", F::kFeedbackComb, 1, 10.0f, -7.0f},
        {"feed-forward comb", F::kFeedForwardComb, 1, 10.0f, 0.0f},
        {"below the first breakpoint", F::kLowPass, 3, 0.2f, 0.0f},
        {"above the last breakpoint", F::kLowPass, 3, 40.0f, -48.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(F::CompensationDb(c.mode, c.stages, c.q), c.db, 1e-5) << c.name;
    // Heard: two low-pass stages at Q 5 pass low frequencies at -11 dB.
    const Response r = Measure({.mode = F::kLowPass, .freq = 5000.0f, .q = 5.0f, .slope = 24.0f});
    // 50 Hz is a hundredth of the cutoff, where the stages themselves pass 0 dB, so only the
    // compensation is left in the reading.
    EXPECT_NEAR(r.At(50.0), -11.0, 0.02);
}

TEST(FxMultiModeFilter, FeedForwardCombImpulseResponse)
{
    // 441 Hz at 44.1 kHz: 100 samples; normalized Q 1 gives the feedback 0.99.
    auto fx = MakeFilter({.mode = MultiModeFilter::kFeedForwardComb, .combQNormalized = 1.0f}, 44100.0f);
    const Signal y = RunEffect(*fx, 44100.0f, ZephTest::Fx::Impulse(0, 400))[0];
    // Two taps and nothing else: the dry pulse, then one copy 44100 / 441 = 100 samples later. The
    // zeros around them show that the delay is a whole number of samples and that nothing
    // recirculates; a feedback path would add a tap at 200.
    for (std::size_t i = 0; i < y.size(); ++i) {
        const float expected = i == 0 ? 1.0f : (i == 100 ? 0.99f : 0.0f);
        ASSERT_FLOAT_EQ(y[i], expected) << "frame " << i;
    }
}

TEST(FxMultiModeFilter, FeedbackCombImpulseResponse)
{
    constexpr float kRate = 44100.0f;
    for (const float qNormalized : {1.0f, 0.5f}) {
        auto fx = MakeFilter({.mode = MultiModeFilter::kFeedbackComb, .combQNormalized = qNormalized}, kRate);
        const double f = 0.99 * qNormalized;
        // Taken from the filter's own function, so the taps below check that the audio uses it;
        // the literal 0.2187 pins the function itself at full feedback.
        const double compensation = MultiModeFilter::FeedbackCombCompensation(static_cast<float>(f));
        if (qNormalized == 1.0f) {
            EXPECT_NEAR(compensation, 0.2187, 5e-4);
        }
        // Let the compensation settle from its reset value (the table row), then an impulse.
        const std::size_t start = 44100 / 2;
        const Signal y = RunEffect(*fx, kRate, ZephTest::Fx::Impulse(start, start + 1000))[0];
        // Ten taps, 100 samples apart, each f times the one before. At f = 0.99 the tap at 200 is
        // about 0.2187 x 0.9801 = 0.214; the frames between taps have to stay within 1e-5 of zero.
        for (std::size_t i = start; i < y.size(); ++i) {
            const std::size_t k = i - start;
            const double expected = k % 100 == 0 ? compensation * std::pow(f, static_cast<double>(k / 100)) : 0.0;
            ASSERT_NEAR(y[i], expected, 1e-5) << "f " << f << ", tap at " << k;
        }
    }
}

TEST(FxMultiModeFilter, StableAtLowRatesWithTheHighestCutoff)
{
    for (const float rate : {22050.0f, 32000.0f})
        for (const auto mode : {MultiModeFilter::kLowPass, MultiModeFilter::kHighPass, MultiModeFilter::kBandPass}) {
            // 20 kHz lies above Nyquist at both rates (11025 and 16000 Hz), so the filter has to
            // limit the cutoff: at 22050 Hz to at most 10804.5 Hz. The high Q over three stages
            // makes a runaway response most likely.
            auto fx = MakeFilter({.mode = mode, .freq = 20000.0f, .q = 15.0f, .slope = 36.0f}, rate);
            const Signal x = ZephTest::Fx::Noise(0.5, static_cast<std::size_t>(rate), 5);
            const auto out = RunEffect(*fx, rate, x, x);
            EXPECT_TRUE(ZephTest::Sound::Scan(out[0]).Clean()) << rate << " Hz, mode " << mode;
            EXPECT_LT(ZephTest::Sound::Peak(out[0]), 4.0f) << rate << " Hz, mode " << mode;
            EXPECT_LE(fx->GetCutoff(), 0.49f * rate) << rate << " Hz";
        }
}

TEST(FxMultiModeFilter, MonoContextCopiesTheLeftResult)
{
    auto fx = MakeFilter({.mode = MultiModeFilter::kBandPass});
    // Only one signal is given, yet both outputs are compared. Equality is exact, so the right
    // channel has to be the left result itself and not a leftover or a slightly different
    // calculation.
    const auto out = RunEffect(*fx, 48000.0f, ZephTest::Fx::Noise(0.5, 4800, 9));
    for (std::size_t i = 0; i < out[0].size(); ++i)
        ASSERT_EQ(out[1][i], out[0][i]) << "frame " << i;
}


// The closed-form response the screens draw (MultiModeFilterResponse.h) is the filter's: for
// every mode, slope, a spread of cutoffs, Qs and mixes, the measured magnitude at frequencies
// across the band agrees with it to 0.1 dB wherever the level is above -60 dB.
TEST(FxMultiModeFilter, TheClosedFormResponseIsTheMeasuredOne)
{
    namespace R = Kestova::dsp::FilterResponse;
    constexpr float kRate = 48000.0f;
    struct Case { MultiModeFilter::Mode mode; float slope; float freq; float q; float wet; };
    // The last two cases mix dry with filtered signal. There the level depends on the phase
    // between the two, so agreement checks phase as well as magnitude.
    const Case cases[] = {
        {MultiModeFilter::kLowPass, 12.0f, 1000.0f, 0.7f, 1.0f},   {MultiModeFilter::kLowPass, 24.0f, 1000.0f, 0.7f, 1.0f},
        {MultiModeFilter::kLowPass, 36.0f, 300.0f, 4.0f, 1.0f},    {MultiModeFilter::kLowPass, 24.0f, 8000.0f, 12.0f, 1.0f},
        {MultiModeFilter::kHighPass, 12.0f, 2000.0f, 2.0f, 1.0f},  {MultiModeFilter::kHighPass, 36.0f, 150.0f, 0.5f, 1.0f},
        {MultiModeFilter::kBandPass, 12.0f, 1000.0f, 0.7f, 1.0f},  {MultiModeFilter::kBandPass, 24.0f, 3000.0f, 8.0f, 1.0f},
        {MultiModeFilter::kLowPass, 24.0f, 1000.0f, 0.7f, 0.5f},   {MultiModeFilter::kBandPass, 12.0f, 500.0f, 3.0f, 0.3f},
    };
    const double probes[] = {40.0, 120.0, 250.0, 700.0, 1000.0, 2500.0, 4000.0, 9000.0, 15000.0};
    for (const Case& c : cases) {
        const Response measured = Measure({.mode = c.mode, .freq = c.freq, .q = c.q, .slope = c.slope, .wet = c.wet}, kRate);
        const auto stages = static_cast<std::uint32_t>(c.slope / 12.0f);
        for (const double f : probes) {
            const double drawn = R::ToDb(R::FilterTransfer(c.mode, stages, c.freq, c.q, c.wet, f, kRate));
            // Far down the slope the measurement is mostly float rounding: three low-pass stages
            // at 300 Hz leave 15 kHz more than 200 dB down. Such probes are skipped.
            if (drawn < -60.0)
                continue;
            EXPECT_NEAR(measured.At(f), drawn, 0.1) << "mode " << c.mode << ", " << c.slope << " dB, fc " << c.freq
                                                    << ", Q " << c.q << ", wet " << c.wet << ", at " << f << " Hz";
        }
    }
    // The combs: a whole number of samples; peaks (feedback) and notches (feed-forward) at the
    // multiples of the rate over that length.
    for (const auto mode : {MultiModeFilter::kFeedbackComb, MultiModeFilter::kFeedForwardComb})
        for (const float qNormalized : {0.5f, 0.9f}) {
            // 48000 / 300 = 160 samples per round trip. At normalized Q 0.9 the feedback is 0.99 x
            // 0.9 = 0.891, and the roughly 102 trips in 16384 frames bring the tail below 1e-5 of
            // the pulse, so cutting it there does not disturb the response.
            auto fx = MakeFilter({.mode = mode, .combFreq = 300.0f, .combQNormalized = qNormalized}, kRate);
            // Half a second of silence lets the feedback comb's compensation settle first; the
            // response is then read from this frame, not from 0.
            const std::size_t start = static_cast<std::size_t>(kRate) / 2;
            const Signal h = RunEffect(*fx, kRate, ZephTest::Fx::Impulse(start, start + 16384))[0];
            const double feedback = R::kCombFeedbackScale * qNormalized;
            // 300, 600 and 3000 Hz are multiples of the comb frequency, 150 and 450 Hz lie halfway
            // between multiples, and 1234 Hz is neither, so extremes and flanks are both checked.
            for (const double f : {150.0, 300.0, 450.0, 600.0, 1234.0, 3000.0}) {
                const double drawn = R::ToDb(R::CombTransfer(mode == MultiModeFilter::kFeedbackComb, 300.0, feedback, 1.0, f, kRate));
                if (drawn < -60.0)
                    continue;
                EXPECT_NEAR(Db(ResponseAt(h, start, f, kRate)), drawn, 0.15) << "comb mode " << mode << ", Q "
                                                                              << qNormalized << ", at " << f << " Hz";
            }
        }
}

} // namespace
