// The stereo delay, measured: echo placement and decay, the mix law, the synced times and their
// limits, width and ping-pong placement, the glide of a time jump and the stability of the loop.
#include "FxRig.h"
#include "ModFxKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using Kestova::dsp::Delay;
using ZephTest::ModFx::Impulse;
using ZephTest::ModFx::Noise;
using ZephTest::ModFx::PeakIndex;
using ZephTest::ModFx::RenderStereo;
using ZephTest::Sound::Signal;
using ZephTest::ModFx::TunedSlot;

// Filters opened, fully wet, free time.
void OpenDelay(Delay& delay, float timeMs, float feedback)
{
    delay.SetPlainParameter(Delay::kDelayTimeMs, timeMs);
    // The loop filters go to 20 kHz and 20 Hz, and full wet removes the dry signal, so what a test
    // measures is the echo itself. Parameters not set here, such as width, stereo mode and sync,
    // are left to the test.
    delay.SetPlainParameter(Delay::kLPFreq, 20000.0f);
    delay.SetPlainParameter(Delay::kHPFreq, 20.0f);
    delay.SetPlainParameter(Delay::kWet, 1.0f);
    delay.SetPlainParameter(Delay::kFeedback, feedback);
}

// A Hann-windowed 1 kHz burst of 10 ms: inside the pass band of both loop filters.
Signal Burst(std::size_t n, float rate)
{
    Signal x(n, 0.0f);
    // At 44100 Hz this is 441 samples, ten whole cycles of the sine. The window is 0 at the first
    // sample and near 0 at the last, so the burst starts and ends without a click. `n` must be at
    // least this length, since the loop writes that many samples unchecked.
    const auto length = static_cast<std::size_t>(0.01 * rate);
    for (std::size_t i = 0; i < length; ++i) {
        const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / length);
        x[i] = static_cast<float>(window * std::sin(2.0 * std::numbers::pi * 1000.0 * i / rate));
    }
    return x;
}

TEST(FxDelay, FirstEchoArrivesAfterTheDelayTime)
{
    struct Case { float rate; float ms; std::size_t samples; };
    for (const Case& c : {Case{44100.0f, 100.0f, 4410}, Case{48000.0f, 100.0f, 4800}, Case{22050.0f, 100.0f, 2205},
                          Case{96000.0f, 250.0f, 24000}, Case{32000.0f, 30.0f, 960}}) {
        TunedSlot tuned;
        Delay& delay = tuned.Delay();
        OpenDelay(delay, c.ms, 0.0f);
        delay.SetSampleRate(c.rate);
        // The render lasts twice the delay time, which puts the single echo (feedback is 0) in the
        // middle of the search range.
        const auto out = RenderStereo(delay, c.rate, Impulse(c.samples * 2), Impulse(c.samples * 2));
        for (int channel = 0; channel < 2; ++channel) {
            const std::size_t peak = PeakIndex(out[channel], 0, out[channel].size());
            EXPECT_NEAR(static_cast<double>(peak), static_cast<double>(c.samples), 2.0)
                << c.rate << " Hz, " << c.ms << " ms, channel " << channel;
        }
        // The range stops 3 samples short of the echo, so its leading edge is not mistaken for dry
        // signal leaking through at frame 0.
        EXPECT_LE(ZephTest::Sound::Peak(Signal(out[0].begin(), out[0].begin() + c.samples - 3)), 1e-6f) << "no dry";
    }
}

// Direct form I biquad with the delay's coefficient formulas, in double precision.
struct ModelBiquad
{
    double b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    ModelBiquad(double hz, double rate, bool lowPass)
    {
        // There is no limit on `hz`, which must stay below half the rate. At 20 kHz and 32000 Hz,
        // w would be 1.25 pi, sin(w) and alpha negative and a2 = 1.5 / 0.5 = 3, an unstable
        // filter.
        const double w = 2.0 * std::numbers::pi * hz / rate;
        const double alpha = std::sin(w) * 0.70710355;
        const double n = 1.0 + alpha;
        const double c = std::cos(w);
        // Division by n makes the leading feedback coefficient 1, so it needs no member. The
        // low-pass has gain 1 at 0 Hz: the b terms sum to 2(1 - c)/n, as does 1 + a1 + a2. The
        // high-pass has gain 0 there and 1 at half the rate.
        b0 = b2 = (lowPass ? 1.0 - c : 1.0 + c) / 2.0 / n;
        b1 = (lowPass ? 1.0 - c : -(1.0 + c)) / n;
        a1 = -2.0 * c / n;
        a2 = (1.0 - alpha) / n;
    }

    double operator()(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // The older value moves first; setting x1 before x2 would lose the sample from two steps
        // ago.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

TEST(FxDelay, RestingReadsAreWholeSamplesExactlyTheDelayBack)
{
    // Settled and unmodulated, each line is read trunc(d) samples back: the output is the loop
    // filters' response to the input exactly that many samples late, echoes included.
    struct Case { float rate; float ms; float feedback; };
    for (const Case& c : {Case{48000.0f, 10.0f, 0.0f}, Case{48000.0f, 10.0f, 0.6f}, Case{44100.0f, 10.5f, 0.5f},
                          Case{96000.0f, 3.0f, 0.3f}}) {
        TunedSlot tuned;
        Delay& delay = tuned.Delay();
        OpenDelay(delay, c.ms, c.feedback);
        delay.SetSampleRate(c.rate);
        // The fraction is cut off, not rounded: 10.5 ms at 44100 Hz is 463.05 samples and gives
        // 463.
        const auto samples = static_cast<std::size_t>(c.rate * 0.001f * c.ms);
        const std::size_t n = samples * 4 + 100;
        const auto out = RenderStereo(delay, c.rate, Impulse(n), Signal(n));

        // A ring exactly one delay long needs no separate read position. Slot i % samples still
        // holds the value from the previous lap as long as it is read before it is overwritten
        // further down.
        std::vector<double> line(samples, 0.0);
        ModelBiquad high(20.0, c.rate, false), low(20000.0, c.rate, true);
        double peak = 0.0;
        std::size_t wrong = 0, first = n;
        for (std::size_t i = 0; i < n; ++i) {
            const double read = line[i % samples]; // written `samples` frames ago
            const double filtered = low(high(read));
            // The feedback is taken after the filters, so the second echo has passed through them
            // twice, the third three times. The input is an impulse, hence 1 at frame 0 only.
            line[i % samples] = (i == 0 ? 1.0 : 0.0) + c.feedback * filtered;
            peak = std::max(peak, std::fabs(filtered));
            if (std::fabs(out[0][i] - filtered) > 1e-4) {
                ++wrong;
                first = std::min(first, i);
            }
        }
        // Without this check the comparison could pass on two silent signals. It also gives the
        // 1e-4 tolerance its meaning, as the response is thousands of times larger.
        EXPECT_GT(peak, 0.5);
        EXPECT_EQ(wrong, 0u) << c.rate << " Hz, " << c.ms << " ms, feedback " << c.feedback
                             << ": first difference at frame " << first << " (delay " << samples << ")";
    }
}

TEST(FxDelay, SuccessiveEchoesScaleByTheFeedback)
{
    constexpr float kRate = 44100.0f;
    for (const float feedback : {0.5f, 0.25f, 0.8f}) {
        TunedSlot tuned;
        Delay& delay = tuned.Delay();
        OpenDelay(delay, 50.0f, feedback);
        delay.SetSampleRate(kRate);
        // One delay of 50 ms is 2205 samples, and the burst is 441 long, so each echo lies inside
        // its own 2205-sample window. A 1 kHz burst is used because the filters barely weaken it
        // on each pass, which leaves the feedback as the cause of the decay.
        const auto out = RenderStereo(delay, kRate, Burst(2205 * 5, kRate), Signal(2205 * 5));
        double previous = 0.0;
        for (int echo = 1; echo <= 4; ++echo) {
            const Signal part(out[0].begin() + 2205 * echo, out[0].begin() + 2205 * (echo + 1));
            const double level = ZephTest::Sound::Peak(part);
            // The first echo has no predecessor to compare with, and `previous` is still 0 at that
            // point.
            if (echo > 1) {
                EXPECT_NEAR(level / previous, feedback, 0.01 * feedback) << "feedback " << feedback << ", echo " << echo;
            }
            previous = level;
        }
    }
}

TEST(FxDelay, HalfWetGivesDryAndWetAtFullLevel)
{
    constexpr float kRate = 44100.0f;
    TunedSlot tuned;
    Delay& delay = tuned.Delay();
    OpenDelay(delay, 20.0f, 0.0f);
    delay.SetPlainParameter(Delay::kWet, 0.5f);
    delay.SetSampleRate(kRate);
    const auto out = RenderStereo(delay, kRate, Burst(3000, kRate), Signal(3000));
    const Signal burst = Burst(3000, kRate);
    // 20 ms is 882 samples, so up to here the output can hold only the dry burst. That burst ends
    // at 441, so everything from 882 on is the echo alone.
    for (std::size_t n = 0; n < 882; ++n)
        ASSERT_FLOAT_EQ(out[0][n], burst[n]) << "dry at gain 1, frame " << n;
    EXPECT_NEAR(ZephTest::Sound::Peak(Signal(out[0].begin() + 882, out[0].end())), ZephTest::Sound::Peak(burst), 0.01);
}

TEST(FxDelay, SyncedTimesAndTheirLimits)
{
    struct Case { const char* name; float index; float tempo; int type; double seconds; };
    // A whole note at 120 bpm is 4 beats of 0.5 s, so 2 s; type 1 multiplies by 2/3 and type 2 by
    // 1.5. The 4 s cap comes before that factor: 8 wholes are 16 s, cut to 4 s, and dotted they
    // give 6 s. Tempo 0 gives the cap as well.
    const Case cases[] = {
        {"whole note at 120", 5, 120, 0, 2.0},   {"8 wholes capped", 8, 120, 0, 4.0},
        {"dotted whole", 5, 120, 2, 3.0},        {"triplet whole", 5, 120, 1, 4.0 / 3.0},
        {"tempo 0", 5, 0, 0, 4.0},               {"1/32 at 120", 0, 120, 0, 0.0625},
        {"dotted 8 wholes", 8, 120, 2, 6.0},     {"index past the end", 40, 120, 0, 4.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Delay::SyncedSeconds(c.index, c.tempo, c.type), c.seconds, 1e-9) << c.name;

    constexpr float kRate = 44100.0f;
    struct Run { const char* name; float index; float type; double samples; };
    // The second run asks for 6 s, or 264600 samples, but the target stops at 176400, which is 4 s
    // at this rate.
    for (const Run& r : {Run{"2 s", 5, 0, 88200.0}, Run{"6 s cut to the line", 8, 2, 176400.0}}) {
        TunedSlot tuned;
        Delay& delay = tuned.Delay();
        delay.SetParameter(Delay::kMidiSync, 1.0f);
        delay.SetPlainParameter(Delay::kDelayTimeSynced, r.index);
        delay.SetPlainParameter(Delay::kRateSyncedType, r.type);
        delay.SetSampleRate(kRate);
        ZephTest::Fx::Channels channels(2, 2, Kestova::dsp::GetBlockSizeForSampleRate(kRate)); // 120 bpm
        channels.NextBlock();
        delay.Process(channels.context);
        EXPECT_DOUBLE_EQ(delay.GetDelayTarget(), r.samples) << r.name;
    }
    // The free time cannot go below the slot's 2 ms.
    TunedSlot tuned;
    Delay& delay = tuned.Delay();
    delay.SetPlainParameter(Delay::kDelayTimeMs, 0.5f);
    delay.SetSampleRate(kRate);
    // 2 ms is 88.2 samples, cut to 88; the 0.5 ms asked for would have been 22.
    EXPECT_DOUBLE_EQ(delay.GetDelayTarget(), 88.0);
}

TEST(FxDelay, WidthDelaysTheRightEcho)
{
    constexpr float kRate = 44100.0f;
    TunedSlot tuned;
    Delay& delay = tuned.Delay();
    OpenDelay(delay, 100.0f, 0.0f);
    delay.SetPlainParameter(Delay::kStereoWidth, 0.2f);
    delay.SetSampleRate(kRate);
    const auto out = RenderStereo(delay, kRate, Impulse(8000), Impulse(8000));
    EXPECT_NEAR(static_cast<double>(PeakIndex(out[0], 0, 8000)), 4410.0, 2.0);
    EXPECT_NEAR(static_cast<double>(PeakIndex(out[1], 0, 8000)), 5292.0, 2.0) << "1.2 x the left time";
}

TEST(FxDelay, PingPongAlternatesTheEchoes)
{
    constexpr float kRate = 44100.0f;
    {
        TunedSlot tuned;
        Delay& delay = tuned.Delay();
        OpenDelay(delay, 100.0f, 0.5f);
        delay.SetPlainParameter(Delay::kStereoMode, 1.0f);
        delay.SetPlainParameter(Delay::kStereoWidthPP, 1.0f);
        delay.SetSampleRate(kRate);
        // Only the left input gets the impulse, so an echo on the right must have crossed over.
        // The search ranges each isolate one echo, at 1, 2 and 3 times 4410 samples.
        const auto out = RenderStereo(delay, kRate, Impulse(16000), Signal(16000));
        EXPECT_NEAR(static_cast<double>(PeakIndex(out[0], 0, 6000)), 4410.0, 2.0) << "first echo on the left";
        EXPECT_NEAR(static_cast<double>(PeakIndex(out[1], 0, 11000)), 8820.0, 2.0) << "then on the right";
        EXPECT_NEAR(static_cast<double>(PeakIndex(out[0], 6000, 16000)), 13230.0, 2.0) << "then left again";
        EXPECT_LT(ZephTest::Sound::Peak(Signal(out[1].begin(), out[1].begin() + 8000)), 1e-3f) << "right silent first";
        // One feedback per full cycle through both lines, measured in the filters' pass band.
        delay.Reset(true);
        const auto burst = RenderStereo(delay, kRate, Burst(16000, kRate), Signal(16000));
        const double first = ZephTest::Sound::Peak(Signal(burst[0].begin(), burst[0].begin() + 6000));
        // The third echo starts at 13230 and has passed both lines since the first. A ratio of 0.5
        // shows the feedback applied once per cycle; applied in each line it would give 0.25.
        const double third = ZephTest::Sound::Peak(Signal(burst[0].begin() + 12000, burst[0].end()));
        EXPECT_NEAR(first, 0.5, 0.01) << "the input's mono sum";
        EXPECT_NEAR(third / first, 0.5, 0.01);
    }
    TunedSlot tuned;
    Delay& delay = tuned.Delay();
    OpenDelay(delay, 100.0f, 0.5f);
    delay.SetPlainParameter(Delay::kStereoMode, 1.0f);
    delay.SetPlainParameter(Delay::kStereoWidthPP, 0.0f);
    delay.SetSampleRate(kRate);
    // The two inputs differ, so equal outputs can only come from the mono sum and the zero width.
    // Full wet matters here, as dry signal would keep the channels apart.
    const auto out = RenderStereo(delay, kRate, Noise(16000, 0.5f, 1), Noise(16000, 0.5f, 2));
    for (std::size_t n = 0; n < out[0].size(); ++n)
        ASSERT_EQ(out[0][n], out[1][n]) << "centred image, frame " << n;
}

TEST(FxDelay, ATimeJumpGlidesWithoutAClick)
{
    constexpr float kRate = 44100.0f;
    constexpr double kHz = 97.0;
    TunedSlot tuned;
    Delay& delay = tuned.Delay();
    OpenDelay(delay, 100.0f, 0.0f);
    delay.SetSampleRate(kRate);
    const std::size_t total = 3 * 44100;
    Signal sine(total);
    for (std::size_t n = 0; n < total; ++n)
        sine[n] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * kHz * n / kRate));
    // Rendering goes block by block because the delay time has to change between two blocks.
    ZephTest::Sound::Renderer renderer(delay, kRate, 2, 2);
    const std::uint32_t frames = renderer.FramesPerBlock();
    Signal out;
    bool glided = false;
    for (std::uint32_t block = 0; block * frames < total; ++block) {
        // The comparison with 100 makes the jump happen once, at the first block that starts at or
        // after 0.5 s.
        if (block * frames >= 22050 && delay.GetPlain(Delay::kDelayTimeMs) == 100.0f)
            delay.SetPlainParameter(Delay::kDelayTimeMs, 130.0f);
        auto part = renderer.Render(1, [&](std::uint32_t, std::vector<Signal>& in) {
            for (std::uint32_t i = 0; i < frames; ++i)
                in[0][i] = in[1][i] = block * frames + i < total ? sine[block * frames + i] : 0.0f;
        });
        // Interpolation is polled after every block, since it is expected to be off again by the
        // end.
        glided = glided || delay.UsedInterpolation();
        out.insert(out.end(), part[0].begin(), part[0].end());
    }
    EXPECT_TRUE(glided) << "the jump used interpolated reads";
    EXPECT_FALSE(delay.UsedInterpolation()) << "at rest again";
    // This is the steepest step of the undisturbed sine, about 0.0069 per sample, which puts the
    // limit below near 0.028. A jump between two distant points of the sine could reach 1.
    const double slope = 0.5 * 2.0 * std::numbers::pi * kHz / kRate;
    double largest = 0.0;
    for (std::size_t n = 4411; n < total; ++n)
        largest = std::max(largest, static_cast<double>(std::fabs(out[n] - out[n - 1])));
    EXPECT_LE(largest, 4.0 * slope) << "no step larger than a 3.5x pitched sine gives";
    EXPECT_EQ(delay.GetDelayCurrent(), delay.GetDelayTarget()) << "settled within 2.5 s";
    EXPECT_NEAR(delay.GetDelayTarget(), 5733.0, 1e-6) << "130 ms";
    EXPECT_NEAR(ZephTest::Sound::Peak(Signal(out.end() - 2000, out.end())), 0.5, 0.01) << "the sine at full level";
}

TEST(FxDelay, FullFeedbackStaysBoundedAndLowRatesStayStable)
{
    // The 20 kHz low-pass setting lies above half of the two lower rates (11025 and 16000 Hz),
    // which is the case where a filter in the loop could become unstable.
    for (const float rate : {22050.0f, 32000.0f, 44100.0f}) {
        TunedSlot tuned;
        Delay& delay = tuned.Delay();
        OpenDelay(delay, 30.0f, 1.0f);
        delay.SetSampleRate(rate);
        const auto n = static_cast<std::size_t>(rate * 4);
        Signal noise = Noise(n, 0.5f, 3);
        // Noise fills just the first 30 ms, one delay length. After that the loop feeds on itself
        // at feedback 1 for about 130 passes, so any growth comes from the loop.
        std::fill(noise.begin() + static_cast<std::ptrdiff_t>(rate * 0.03), noise.end(), 0.0f);
        const auto out = RenderStereo(delay, rate, noise, noise);
        EXPECT_TRUE(ZephTest::Sound::Scan(out[0]).Clean()) << rate;
        EXPECT_LT(ZephTest::Sound::Peak(out[0]), 3.0f) << rate << " Hz";
        // The last 4410 frames must still sound, so a loop that stays bounded by dying out or
        // muting does not pass.
        EXPECT_GT(ZephTest::Sound::Rms(out[0], n - 4410, 4410), 0.01) << rate << " Hz: echoes still sound";
    }
}

} // namespace
