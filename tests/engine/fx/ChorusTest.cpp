// The chorus and the flanger built on it, measured: the voice delay, the equal-power mix, the
// voices' spacing and LFO start phases, mono mode, feedback polarity, the flanger's comb and
// the guards for zero and over-Nyquist cutoffs and for voice counts beyond three.
#include "ModFxKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

using Kestova::dsp::Chorus;
using Kestova::dsp::Flanger;
using ZephTest::ModFx::Impulse;
using ZephTest::ModFx::Noise;
using ZephTest::ModFx::PeakIndex;
using ZephTest::ModFx::RenderStereo;
using ZephTest::Sound::Signal;
using ZephTest::ModFx::TunedSlot;

// One voice, no sweep, filters off, stereo: a plain delay line when fully wet.
void PlainVoice(Chorus& chorus, float delayMs, float dryWet)
{
    chorus.SetPlainParameter(Chorus::kDelay, delayMs);
    // With no depth the read position stands still, so a delay that is a whole number of samples
    // needs no interpolation. Callers that want a sweep, more voices or feedback set them after
    // this helper, since it overwrites the delay, depth, voices, mix, filter switches and stereo
    // mode.
    chorus.SetPlainParameter(Chorus::kDepth, 0.0f);
    chorus.SetPlainParameter(Chorus::kVoices, 1.0f);
    chorus.SetPlainParameter(Chorus::kDryWet, dryWet);
    // The switches take normalized values, 0 for off and 1 for on, while the parameters above take
    // milliseconds, a voice count and a mix.
    chorus.SetParameter(Chorus::kLPFOn, 0.0f);
    chorus.SetParameter(Chorus::kHPFOn, 0.0f);
    chorus.SetParameter(Chorus::kStereoMode, 1.0f);
}

TEST(FxChorus, OneVoiceWithoutDepthIsTheInputDelayedByTheDelayTime)
{
    // samples is rate x delayMs / 1000, and the cases are picked so that it comes out whole: 22050
    // Hz x 20 ms gives 441, 96000 Hz x 5 ms gives 480. A fractional result would bring
    // interpolation in and break the sample-by-sample comparison.
    struct Case { float rate; float delayMs; std::size_t samples; };
    for (const Case& c : {Case{44100.0f, 10.0f, 441}, Case{48000.0f, 10.0f, 480}, Case{96000.0f, 5.0f, 480},
                          Case{32000.0f, 20.0f, 640}, Case{22050.0f, 20.0f, 441}}) {
        TunedSlot tuned;
        Chorus& chorus = tuned.Chorus();
        PlainVoice(chorus, c.delayMs, 1.0f);
        chorus.SetSampleRate(c.rate);
        // Each channel gets its own noise, so swapped or mixed channels would show up as a
        // deviation.
        const Signal left = Noise(20000, 0.5f, 1);
        const Signal right = Noise(20000, 0.5f, 2);
        const auto out = RenderStereo(chorus, c.rate, left, right);
        double worst = 0.0;
        for (std::size_t n = 0; n < left.size(); ++n) {
            // Until the delay has passed, the line holds nothing but its empty start, so silence
            // is expected. The test on n also keeps the unsigned index from wrapping below zero.
            const float expectedLeft = n >= c.samples ? left[n - c.samples] : 0.0f;
            const float expectedRight = n >= c.samples ? right[n - c.samples] : 0.0f;
            worst = std::max({worst, std::fabs(static_cast<double>(out[0][n]) - expectedLeft),
                              std::fabs(static_cast<double>(out[1][n]) - expectedRight)});
        }
        EXPECT_LE(worst, 1e-6) << c.rate << " Hz, " << c.delayMs << " ms: largest deviation from the delayed input";
    }
}

TEST(FxChorus, EqualPowerMix)
{
    constexpr float kRate = 44100.0f;
    const Signal left = Noise(8000, 0.5f, 3);
    const Signal right = Noise(8000, 0.5f, 4);
    {
        TunedSlot tuned;
        Chorus& chorus = tuned.Chorus();
        PlainVoice(chorus, 12.0f, 0.0f);
        // Voices, sweep and feedback are all turned on here so that a leak of the wet path at mix
        // 0 would have something to show.
        chorus.SetPlainParameter(Chorus::kVoices, 3.0f);
        chorus.SetPlainParameter(Chorus::kDepth, 4.0f);
        chorus.SetPlainParameter(Chorus::kFeedback, 0.5f);
        chorus.SetSampleRate(kRate);
        const auto out = RenderStereo(chorus, kRate, left, right);
        for (std::size_t n = 0; n < left.size(); ++n) {
            // The comparison is exact, not within a tolerance: at mix 0 the dry gain has to be
            // exactly 1 and the wet gain exactly 0.
            ASSERT_EQ(out[0][n], left[n]) << "DryWet 0, left frame " << n;
            ASSERT_EQ(out[1][n], right[n]) << "DryWet 0, right frame " << n;
        }
    }
    TunedSlot tuned;
    Chorus& chorus = tuned.Chorus();
    PlainVoice(chorus, 10.0f, 0.5f);
    chorus.SetSampleRate(kRate);
    const auto out = RenderStereo(chorus, kRate, left, right);
    // Equal power means that the squares of the two gains add up to 1. At the halfway mix both are
    // 0.7071, and 0.5 + 0.5 = 1; a linear mix would give 0.5 each and fail.
    const double gain = std::cos(std::numbers::pi / 4.0);
    double worst = 0.0;
    // The loop starts at 441 samples, which is 10 ms at 44.1 kHz, so that n - 441 stays a valid
    // index.
    for (std::size_t n = 441; n < left.size(); ++n)
        worst = std::max(worst, std::fabs(out[0][n] - gain * (left[n] + left[n - 441])));
    EXPECT_LE(worst, 1e-6) << "DryWet 0.5: dry and wet both at cos(pi/4)";
}

// The read delay of voice v at frame n: base + spacing + depth x sin(2 pi (v / 3 + rate n / fs)).
double VoiceDelay(int voice, double n, double rate)
{
    // The 0.1 is the LFO rate in Hz. The caller asserts that the chorus really runs at that rate,
    // since this model does not read it.
    const double phase = voice / 3.0 + 0.1 * n / rate;
    // The lengths are samples at 44.1 kHz: 441 is 10 ms, 221 is the 5 ms spacing (220.5) as a
    // whole sample, and 88.2 is the 2 ms depth. They do not scale with the rate argument, so the
    // model holds for 44100 Hz only.
    return 441.0 + 221.0 * voice + 88.2 * std::sin(2.0 * std::numbers::pi * phase);
}

TEST(FxChorus, ThreeVoicesAreSpacedScaledAndStartAThirdOfACycleApart)
{
    constexpr float kRate = 44100.0f;
    {
        TunedSlot tuned;
        Chorus& chorus = tuned.Chorus();
        PlainVoice(chorus, 10.0f, 1.0f);
        chorus.SetPlainParameter(Chorus::kVoices, 3.0f);
        chorus.SetSampleRate(kRate);
        const auto out = RenderStereo(chorus, kRate, Impulse(2000), Impulse(2000));
        // The voices are scaled by 1/sqrt(3), about 0.577, so three uncorrelated voices together
        // carry the power of one.
        const double scale = 1.0 / std::sqrt(3.0);
        for (const std::size_t at : {441u, 662u, 883u}) // 10 ms, plus 0, 5 and 10 ms (221 samples a step)
            EXPECT_NEAR(out[0][at], scale, 1e-6) << "voice arriving at " << at;
        // The largest output away from the three arrivals shows whether interpolation smears the
        // impulse or an extra voice sounds.
        double rest = 0.0;
        for (std::size_t n = 0; n < out[0].size(); ++n)
            if (n != 441 && n != 662 && n != 883)
                rest = std::max(rest, static_cast<double>(std::fabs(out[0][n])));
        EXPECT_LE(rest, 1e-7) << "nothing outside the three arrivals";
    }
    // With a 2 ms sweep at 0.1 Hz each voice's arrival shows its LFO phase.
    TunedSlot tuned;
    Chorus& chorus = tuned.Chorus();
    PlainVoice(chorus, 10.0f, 1.0f);
    chorus.SetPlainParameter(Chorus::kVoices, 3.0f);
    chorus.SetPlainParameter(Chorus::kDepth, 2.0f);
    chorus.SetSampleRate(kRate);
    // VoiceDelay has this rate built in, so a different default must stop the test here and not
    // show up later as wrong arrival times.
    ASSERT_NEAR(chorus.GetPlain(Chorus::kFreq), 0.1f, 1e-6f);
    const auto out = RenderStereo(chorus, kRate, Impulse(2000), Impulse(2000));
    for (int voice = 0; voice < 3; ++voice) {
        // The impulse enters at frame 0 and is heard when the moving read position reaches it,
        // which is where n - delay(n) turns from negative to non-negative. This gives frames 442,
        // 738 and 807 for the three voices; with equal start phases they would lie near 442, 663
        // and 884.
        double expected = 0.0; // the frame n at which n = delay(n)
        for (int n = 300; n < 1200; ++n)
            if (n - VoiceDelay(voice, n, kRate) >= 0.0 && n - 1 - VoiceDelay(voice, n - 1, kRate) < 0.0)
                expected = n;
        // The window reaches 30 samples to either side of the expected frame. The two closest
        // arrivals, 738 and 807, are 69 apart, so a window holds a single voice's expected
        // arrival.
        const double from = VoiceDelay(voice, expected, kRate) - 30.0;
        const std::size_t peak = PeakIndex(out[0], static_cast<std::size_t>(from), static_cast<std::size_t>(from + 60));
        // A fractional read spreads the impulse over neighbouring samples, so the peak may lie
        // slightly off the computed frame.
        EXPECT_NEAR(static_cast<double>(peak), expected, 2.0) << "voice " << voice << " arrival";
    }
}

TEST(FxChorus, MonoModeGivesBothOutputsTheMonoSum)
{
    constexpr float kRate = 48000.0f;
    TunedSlot tuned;
    Chorus& chorus = tuned.Chorus();
    PlainVoice(chorus, 8.0f, 0.0f);
    chorus.SetParameter(Chorus::kStereoMode, 0.5f); // at most 0.5: mono
    chorus.SetSampleRate(kRate);
    const Signal left = Noise(6000, 0.5f, 5);
    const Signal right = Noise(6000, 0.5f, 6);
    auto out = RenderStereo(chorus, kRate, left, right);
    for (std::size_t n = 0; n < left.size(); ++n) {
        ASSERT_EQ(out[0][n], out[1][n]) << "frame " << n;
        // At mix 0 this shows the dry path alone: both outputs carry the average of the inputs,
        // not the left input copied or a sum at double level.
        ASSERT_EQ(out[0][n], (left[n] + right[n]) * 0.5f) << "dry mono sum, frame " << n;
    }
    // The same chorus goes on with the first render still in its history. That does no harm, as
    // the second pass compares the two outputs with each other and not with a fixed reference.
    chorus.SetPlainParameter(Chorus::kDryWet, 0.7f);
    chorus.SetPlainParameter(Chorus::kVoices, 3.0f);
    chorus.SetPlainParameter(Chorus::kDepth, 3.0f);
    out = RenderStereo(chorus, kRate, left, right);
    for (std::size_t n = 0; n < left.size(); ++n)
        ASSERT_EQ(out[0][n], out[1][n]) << "wet, frame " << n;
}

TEST(FxChorus, FeedbackPolaritySetsTheSignOfTheRecirculation)
{
    constexpr float kRate = 44100.0f;
    struct Case { const char* name; float polarity; float secondEcho; };
    // The first echo returns at +1 whatever the polarity. The second has been through the feedback
    // once and takes its sign, -0.5 or +0.5; the third has been through twice, and 0.25 is
    // positive either way.
    for (const Case& c : {Case{"polarity 0: input - fb y", 0.0f, -0.5f}, Case{"polarity 1: input + fb y", 1.0f, 0.5f}}) {
        TunedSlot tuned;
        Chorus& chorus = tuned.Chorus();
        PlainVoice(chorus, 10.0f, 1.0f);
        chorus.SetPlainParameter(Chorus::kFeedback, 0.5f);
        chorus.SetParameter(Chorus::kFBPolarity, c.polarity);
        chorus.SetSampleRate(kRate);
        const auto out = RenderStereo(chorus, kRate, Impulse(1500), Impulse(1500));
        EXPECT_NEAR(out[0][441], 1.0f, 1e-6f) << c.name;
        // Each trip through the loop adds another 441 samples, so the echoes fall at 441, 882 and
        // 1323, all inside the 1500 frames rendered.
        EXPECT_NEAR(out[0][882], c.secondEcho, 1e-6f) << c.name;
        EXPECT_NEAR(out[0][1323], 0.25f, 1e-6f) << c.name;
    }
}

TEST(FxChorus, ZeroHighPassCutoffSwitchesTheHighPassOff)
{
    constexpr float kRate = 44100.0f;
    const Signal left = Noise(10000, 0.5f, 7);
    std::vector<Signal> results;
    // The two runs differ only in the high-pass switch. At a cutoff of zero the filter has to drop
    // out completely, so the results must be equal bit by bit and not merely close.
    for (const float on : {1.0f, 0.0f}) {
        TunedSlot tuned;
        Chorus& chorus = tuned.Chorus();
        PlainVoice(chorus, 10.0f, 1.0f);
        // Strong feedback keeps sending the signal round, so even a slight effect of the filter
        // would return again and again.
        chorus.SetPlainParameter(Chorus::kFeedback, 0.8f);
        chorus.SetPlainParameter(Chorus::kHPFfc, 0.0f); // the slot leaves it at 0-1 Hz
        chorus.SetParameter(Chorus::kHPFOn, on);
        chorus.SetSampleRate(kRate);
        results.push_back(RenderStereo(chorus, kRate, left, left)[0]);
    }
    EXPECT_TRUE(ZephTest::Sound::Scan(results[0]).Clean());
    for (std::size_t n = 0; n < left.size(); ++n)
        ASSERT_EQ(results[0][n], results[1][n]) << "frame " << n;
}

TEST(FxChorus, CutoffsAboveNyquistStayStableAtLowRates)
{
    // Half of these rates is 11025 and 16000 Hz, both below the 20 kHz cutoff set further down.
    // Feedback of 0.9 makes an unstable filter grow over the second of noise rendered.
    for (const float rate : {22050.0f, 32000.0f}) {
        TunedSlot tuned;
        Chorus& chorus = tuned.Chorus();
        PlainVoice(chorus, 10.0f, 1.0f);
        chorus.SetPlainParameter(Chorus::kFeedback, 0.9f);
        chorus.SetPlainParameter(Chorus::kLPFfc, 20000.0f);
        chorus.SetParameter(Chorus::kLPFOn, 1.0f);
        chorus.SetSampleRate(rate);
        const auto out = RenderStereo(chorus, rate, Noise(static_cast<std::size_t>(rate), 0.5f, 8), Signal(static_cast<std::size_t>(rate)));
        EXPECT_TRUE(ZephTest::Sound::Scan(out[0]).Clean()) << rate;
        EXPECT_LT(ZephTest::Sound::Peak(out[0]), 5.0f) << rate << " Hz: low-pass at 20 kHz";
        // The upper bound alone would also pass for a muted output, so a minimum level is required
        // as well.
        EXPECT_GT(ZephTest::Sound::Rms(out[0]), 0.05) << rate << " Hz: the wet signal still sounds";
    }
}

// With dry and wet at the same level, a 1 ms delay is half a cycle at 500 Hz and one and a half at
// 1500 Hz, where the two cancel. At 1000 Hz it is a full cycle and they add, which makes that
// frequency the reference peak.
TEST(FxFlanger, CombNotchesAtOddMultiplesOfHalfTheInverseDelay)
{
    constexpr float kRate = 44100.0f;
    TunedSlot tuned;
    Flanger& flanger = tuned.Flanger();
    Chorus& chorus = flanger.GetChorus();
    // The cutoffs are moved far out, to 20 kHz and 30 Hz, so that the filters hardly colour the
    // band from 500 to 1500 Hz where the comb is measured.
    chorus.SetPlainParameter(Chorus::kLPFfc, 20000.0f);
    chorus.SetPlainParameter(Chorus::kHPFfc, 30.0f);
    chorus.SetPlainParameter(Chorus::kDryWet, 0.5f);
    chorus.SetParameter(Chorus::kStereoMode, 1.0f);
    flanger.SetPlainParameter(Flanger::kMinDelay, 1.0f);
    flanger.SetPlainParameter(Flanger::kDepthFlanger, 0.0f);
    flanger.SetSampleRate(kRate);
    flanger.Reset(true); // the sweep applied, the chorus snapped to it
    const auto out = RenderStereo(flanger, kRate, Impulse(16384), Impulse(16384));
    const auto db = ZephTest::ModFx::MagnitudeDb(out[0], 16384);
    // One bin is about 2.7 Hz wide, so a notch rarely falls on a bin centre. The loop below
    // therefore looks for the lowest bin within 60 Hz and allows it to be 15 Hz off.
    const double binHz = kRate / 16384.0;
    const double peak = db[static_cast<std::size_t>(std::lround(1000.0 / binHz))];
    for (const double notch : {500.0, 1500.0}) {
        std::size_t deepest = static_cast<std::size_t>((notch - 60.0) / binHz);
        for (std::size_t k = deepest; k <= static_cast<std::size_t>((notch + 60.0) / binHz); ++k)
            if (db[k] < db[deepest])
                deepest = k;
        EXPECT_NEAR(deepest * binHz, notch, 15.0) << "notch near " << notch << " Hz";
        EXPECT_LE(db[deepest] - peak, -20.0) << "notch depth near " << notch << " Hz";
    }
}

TEST(FxFlanger, SweepSetsTheChorusDelayAndDepth)
{
    TunedSlot tuned;
    Flanger& flanger = tuned.Flanger();
    flanger.SetPlainParameter(Flanger::kMinDelay, 1.0f);
    flanger.SetPlainParameter(Flanger::kDepthFlanger, 2.0f);
    flanger.SetSampleRate(44100.0f);
    // The chorus swings around its delay, so the flanger sets the centre to minimum plus depth: 1
    // + 2 = 3 ms. The sweep then runs from 1 to 5 ms and its shortest read is the minimum delay.
    EXPECT_FLOAT_EQ(flanger.GetChorus().GetPlain(Chorus::kDelay), 3.0f);
    EXPECT_FLOAT_EQ(flanger.GetChorus().GetPlain(Chorus::kDepth), 2.0f);
    // 0.001 ms with a 10 ms depth: the depth target keeps the shortest read 2 samples long.
    flanger.SetPlainParameter(Flanger::kMinDelay, 0.001f);
    // At 44.1 kHz the centre is 10.001 ms, about 441.04 samples, and the full depth is 441, which
    // would leave a read of only 0.04 samples. The depth target is therefore held at about 439.04.
    flanger.SetPlainParameter(Flanger::kDepthFlanger, 10.0f);
    // The targets are worked out while rendering, so 10 ms of silence runs before they are read.
    RenderStereo(flanger, 44100.0f, Signal(441), Signal(441));
    EXPECT_NEAR(flanger.GetChorus().GetDepthTarget(), flanger.GetChorus().GetDelayTarget() - 2.0, 1e-3);
}

TEST(FxFlanger, HostVoiceCountsBeyondThreeUseTheThreeVoices)
{
    for (const float normalized : {1.0f, 0.8f, 0.5f, 0.0f}) {
        TunedSlot tuned;
        Flanger& flanger = tuned.Flanger();
        // The voice count goes in through the flanger under the chorus's own index and is read
        // back from the inner chorus, so the test also covers the hand-over between them.
        flanger.SetParameter(Chorus::kVoices, normalized);
        flanger.SetPlainParameter(Flanger::kDepthFlanger, 3.0f);
        flanger.SetSampleRate(44100.0f);
        const auto out = RenderStereo(flanger, 44100.0f, Noise(4410, 0.5f, 9), Noise(4410, 0.5f, 10));
        const float declared = flanger.GetChorus().GetPlain(Chorus::kVoices);
        // The expected count drops the fraction of the declared value and then stops at 3: a
        // declared 2.9 would give 2, and a declared 5 would give 3.
        EXPECT_EQ(flanger.GetChorus().GetActiveVoices(), std::min(3u, static_cast<std::uint32_t>(declared)))
            << "declared " << declared;
        EXPECT_TRUE(ZephTest::Sound::Scan(out[0]).Clean());
    }
}

} // namespace
