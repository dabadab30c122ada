// The phaser, measured: exact pass-through at "Gain" 0, the notch of the bilinear allpass pair,
// the notch count per stage count, the feedback compensation table, the stage reset on an
// "NPoles" change, the coefficient slew limit and the LFO sweep.
#include "ModFxKit.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>

namespace {

using Kestova::dsp::LFO;
using Kestova::dsp::Phaser;
using ZephTest::ModFx::Impulse;
using ZephTest::ModFx::Noise;
using ZephTest::ModFx::RenderStereo;
using ZephTest::Sound::Signal;
using ZephTest::ModFx::TunedSlot;

// A phaser whose corner stands still, with no feedback, so that its response can be computed by
// hand. Tests that want feedback or a sweep set them after this call, since it puts both back to
// 0.
void StaticPhaser(Phaser& phaser, float hz, float poles, float gain)
{
    phaser.SetPlainParameter(Phaser::kFreq, hz);
    phaser.SetPlainParameter(Phaser::kNPoles, poles);
    phaser.SetPlainParameter(Phaser::kGain, gain);
    phaser.SetPlainParameter(Phaser::kFeedback, 0.0f);
    phaser.SetPlainParameter(Phaser::kLFOAmount, 0.0f);
}

// Local minima of a magnitude response below `floorDb` between lowHz and highHz.
std::vector<double> Notches(const std::vector<double>& db, double binHz, double lowHz, double highHz, double floorDb)
{
    std::vector<double> found;
    // The test reads a bin on either side, so lowHz must lie at least one bin above 0 and highHz
    // below the last bin. With 44100 Hz over 131072 points a bin is 0.336 Hz wide, and a search
    // from 20 Hz starts at bin 59.
    for (auto k = static_cast<std::size_t>(lowHz / binHz); k < static_cast<std::size_t>(highHz / binHz); ++k)
        if (db[k] < floorDb && db[k] < db[k - 1] && db[k] <= db[k + 1])
            found.push_back(k * binHz);
    // Ascending frequencies of whole bins. The comparison is strict to the left and not to the
    // right, so a minimum spread over two equal bins is counted once, at the lower one.
    return found;
}

// Feedback and sweep are turned on so that the phased path has plenty to add; equality with the
// input then shows that gain 0 keeps all of it out. The two sides get different noise, so swapped
// or mixed channels would show too.
TEST(FxPhaser, GainZeroPassesTheInputExactly)
{
    constexpr float kRate = 48000.0f;
    TunedSlot tuned;
    Phaser& phaser = tuned.Phaser();
    StaticPhaser(phaser, 700.0f, 8.0f, 0.0f);
    phaser.SetPlainParameter(Phaser::kFeedback, 0.7f);
    phaser.SetPlainParameter(Phaser::kLFOAmount, 0.8f);
    phaser.SetPlainParameter(LFO::kRateUnSynced, 3.0f);
    phaser.SetSampleRate(kRate);
    const Signal left = Noise(20000, 0.5f, 1);
    const Signal right = Noise(20000, 0.5f, 2);
    const auto out = RenderStereo(phaser, kRate, left, right);
    for (std::size_t n = 0; n < left.size(); ++n) {
        ASSERT_EQ(out[0][n], left[n]) << "frame " << n;
        ASSERT_EQ(out[1][n], right[n]) << "frame " << n;
    }
}

// An impulse goes in, so the spectrum of the output is the frequency response. Two stages cancel
// the direct path where each turns the phase by 90 degrees, which is at the corner, and the
// bilinear transform moves that corner down, more so at low rates.
TEST(FxPhaser, TwoStagesNotchAtTheWarpedCorner)
{
    for (const float rate : {44100.0f, 22050.0f, 96000.0f}) {
        TunedSlot tuned;
        Phaser& phaser = tuned.Phaser();
        StaticPhaser(phaser, 1000.0f, 2.0f, 1.0f);
        phaser.SetSampleRate(rate);
        constexpr std::size_t kSize = 1u << 17;
        const auto out = RenderStereo(phaser, rate, Impulse(kSize), Impulse(kSize));
        const auto db = ZephTest::ModFx::MagnitudeDb(out[0], kSize);
        const double binHz = rate / static_cast<double>(kSize);
        // The corner is not pre-warped: tan(pi f / rate) = pi 1000 / rate. That gives about 998.3
        // Hz at 44100, 993.3 Hz at 22050 and 999.6 Hz at 96000.
        const double expected = rate / std::numbers::pi * std::atan(std::numbers::pi * 1000.0 / rate);
        const auto notches = Notches(db, binHz, 20.0, 0.45 * rate, -20.0);
        // notches[0] is read next, so an empty list must end the test here.
        ASSERT_EQ(notches.size(), 1u) << rate;
        // Two bins plus 0.5 Hz is about 1.2 Hz at 44100, tight enough to tell 998.3 Hz from an
        // unwarped 1000 Hz. At 96000 the two are too close for that, so the lower rates carry this
        // check.
        EXPECT_NEAR(notches[0], expected, 2.0 * binHz + 0.5) << rate << " Hz";
        // The notch has a finite depth because the compensation makes the paths unequal: (1.05925
        // - 1) / 2 = 0.0296, about -30.6 dB.
        EXPECT_LE(db[static_cast<std::size_t>(std::lround(notches[0] / binHz))], -25.0) << rate << " Hz: depth";
        // Far below the notch both paths add: (compensation + 1) / 2.
        EXPECT_NEAR(std::pow(10.0, db[static_cast<std::size_t>(std::lround(5.0 / binHz))] / 20.0), (1.05925 + 1.0) / 2.0,
                    2e-3);
    }
}

// Each pair of stages turns the phase by a full 360 degrees over the spectrum and so passes one
// point of cancellation. With 12 stages the six notches run from about 132 Hz to about 6960 Hz,
// all within the searched band.
TEST(FxPhaser, NStagesGiveHalfAsManyNotches)
{
    constexpr float kRate = 44100.0f;
    for (const float poles : {2.0f, 4.0f, 6.0f, 8.0f, 10.0f, 12.0f}) {
        TunedSlot tuned;
        Phaser& phaser = tuned.Phaser();
        StaticPhaser(phaser, 1000.0f, poles, 1.0f);
        phaser.SetSampleRate(kRate);
        constexpr std::size_t kSize = 1u << 17;
        const auto out = RenderStereo(phaser, kRate, Impulse(kSize), Impulse(kSize));
        EXPECT_EQ(phaser.GetStageCount(), static_cast<std::uint32_t>(poles));
        const auto notches = Notches(ZephTest::ModFx::MagnitudeDb(out[0], kSize), kRate / kSize, 20.0, 0.49 * kRate, -20.0);
        EXPECT_EQ(notches.size(), static_cast<std::size_t>(poles / 2)) << poles << " poles";
    }
}

TEST(FxPhaser, CompensationTable)
{
    // The index is the feedback in hundredths, the value a factor rounded to five decimals. Entry
    // 0 is +0.5 dB and entry 50 is -0.22 dB; entry 55 lies halfway from there to -11/15 dB, at
    // -0.47667 dB or about 0.9466. The limit of 1e-6 is finer than the rounding, so the rounding
    // itself is tested.
    const auto& table = Phaser::CompensationTable();
    struct Entry { int k; double value; };
    for (const Entry& e : {Entry{0, 1.05925}, Entry{50, 0.97499}, Entry{99, 0.2873}, Entry{100, 0.0},
                           Entry{25, std::round(std::pow(10.0, (1.0 / 3.0) / 20.0) * 1e5) / 1e5},
                           Entry{55, std::round(std::pow(10.0, (-0.22 + (-11.0 / 15.0 + 0.22) / 2.0) / 20.0) * 1e5) / 1e5},
                           Entry{83, std::round(std::pow(10.0, -2.76 / 20.0) * 1e5) / 1e5}})
        EXPECT_NEAR(table[static_cast<std::size_t>(e.k)], e.value, 1e-6) << "entry " << e.k;

    // Measured: a DC input at feedback 0.5 leaves (compensation 0.97499 x 1 + 1) / 2... with the
    // loop's own DC gain 1 / (1 - 0.5) on the phased path.
    constexpr float kRate = 44100.0f;
    TunedSlot tuned;
    Phaser& phaser = tuned.Phaser();
    StaticPhaser(phaser, 1000.0f, 2.0f, 1.0f);
    phaser.SetPlainParameter(Phaser::kFeedback, 0.5f);
    phaser.SetSampleRate(kRate);
    const auto out = RenderStereo(phaser, kRate, Signal(8000, 0.5f), Signal(8000, 0.5f));
    // The last frame is read because the loop needs time to settle: 0.5 x (0.97499 x 2 + 1) / 2 =
    // 0.7375.
    EXPECT_NEAR(out[0].back(), 0.5 * (0.97499 * 2.0 + 1.0) / 2.0, 1e-4);
}

// High feedback keeps the stages ringing after the noise, and silence then lets out just what they
// still hold. The pass without a change is the control: it shows that the state does survive from
// one render to the next, so the exact 0 of the other pass comes from the new stage count.
TEST(FxPhaser, ChangingTheStageCountClearsTheStages)
{
    constexpr float kRate = 44100.0f;
    for (const bool change : {true, false}) {
        TunedSlot tuned;
        Phaser& phaser = tuned.Phaser();
        StaticPhaser(phaser, 300.0f, 6.0f, 1.0f);
        phaser.SetPlainParameter(Phaser::kFeedback, 0.9f);
        phaser.SetSampleRate(kRate);
        RenderStereo(phaser, kRate, Noise(4410, 0.5f, 3), Noise(4410, 0.5f, 4));
        if (change)
            phaser.SetPlainParameter(Phaser::kNPoles, 8.0f);
        const auto out = RenderStereo(phaser, kRate, Signal(441), Signal(441));
        if (change)
            EXPECT_EQ(ZephTest::Sound::Peak(out[0]), 0.0f) << "no ringing from the old stages";
        else
            EXPECT_GT(ZephTest::Sound::Peak(out[0]), 1e-3f) << "the control rings on";
    }
}

TEST(FxPhaser, CoefficientMovesAtMostOneHundredthPerFrameTimesTheRate)
{
    for (const float rate : {44100.0f, 96000.0f}) {
        TunedSlot tuned;
        Phaser& phaser = tuned.Phaser();
        StaticPhaser(phaser, 30.0f, 4.0f, 1.0f);
        phaser.SetSampleRate(rate);
        ZephTest::Sound::Renderer renderer(phaser, rate, 2, 2);
        // One block first, so that the starting coefficient belongs to the 30 Hz corner before the
        // jump to 15000 Hz.
        renderer.Render(1);
        const float from = phaser.GetCoefficient(0);
        phaser.SetPlainParameter(Phaser::kFreq, 15000.0f);
        const float to = Phaser::CornerCoefficient(15000.0, rate);
        // The limit is 100 units per second, or 100 / rate per frame. A block of 32 frames at
        // 44100 Hz, for example, may move the coefficient by 0.0726.
        const double perBlock = renderer.FramesPerBlock() * 100.0 / rate;
        float previous = from;
        std::uint32_t blocks = 0;
        // The slew has to land on the target exactly for this to end; the block limit keeps a
        // coefficient that misses it from looping forever.
        while (phaser.GetCoefficient(0) != to && blocks < 10000) {
            renderer.Render(1);
            EXPECT_LE(std::fabs(phaser.GetCoefficient(0) - previous), perBlock + 1e-5) << rate << " Hz, block " << blocks; // float steps round
            previous = phaser.GetCoefficient(0);
            ++blocks;
        }
        const double seconds = blocks * renderer.FramesPerBlock() / static_cast<double>(rate);
        // The count is in whole blocks, so the measured time can run past the true one; the 2 ms
        // allow for that.
        EXPECT_NEAR(seconds, std::fabs(to - from) * 0.01, 0.002) << rate << " Hz: 0.01 s per unit of change";
    }
}

TEST(FxPhaser, TheLfoSweepsBothChannelsApart)
{
    constexpr float kRate = 44100.0f;
    TunedSlot tuned;
    Phaser& phaser = tuned.Phaser();
    StaticPhaser(phaser, 1000.0f, 4.0f, 1.0f);
    phaser.SetPlainParameter(Phaser::kLFOAmount, 1.0f);
    phaser.SetPlainParameter(Phaser::kStereo, 180.0f);
    phaser.SetPlainParameter(LFO::kRateUnSynced, 2.0f);
    phaser.SetSampleRate(kRate);
    ZephTest::Sound::Renderer renderer(phaser, kRate, 2, 2);
    // Coefficients lie between -1 and 1, so starting from the opposite ends lets the first block
    // replace both.
    float lowest = 1.0f;
    float highest = -1.0f;
    double spread = 0.0;
    for (int block = 0; block < 2000; ++block) {
        renderer.Render(1);
        lowest = std::min(lowest, phaser.GetCoefficient(0));
        highest = std::max(highest, phaser.GetCoefficient(0));
        // Both channels are read after the same block. Sweeps in step would leave a spread of 0
        // however far they went.
        spread = std::max(spread, static_cast<double>(std::fabs(phaser.GetCoefficient(0) - phaser.GetCoefficient(1))));
    }
    EXPECT_GT(highest - lowest, 0.5f) << "the corner sweeps";
    EXPECT_GT(spread, 0.3) << "the channels sit half a cycle apart";
}

// At 22050 Hz the 15000 Hz corner lies above half the rate. The bound of 50 is far from normal
// levels: a steady 0.5 would settle near 0.5 x (0.2873 x 100 + 1) / 2 = 7.4, so passing it means
// the loop is growing.
TEST(FxPhaser, HighCornersAndFullFeedbackStayStableAtLowRates)
{
    for (const float rate : {22050.0f, 32000.0f}) {
        TunedSlot tuned;
        Phaser& phaser = tuned.Phaser();
        StaticPhaser(phaser, 15000.0f, 12.0f, 1.0f);
        phaser.SetPlainParameter(Phaser::kFeedback, 0.99f);
        phaser.SetSampleRate(rate);
        const auto out = RenderStereo(phaser, rate, Noise(static_cast<std::size_t>(rate), 0.5f, 5), Signal(static_cast<std::size_t>(rate)));
        EXPECT_TRUE(ZephTest::Sound::Scan(out[0]).Clean()) << rate;
        EXPECT_LT(ZephTest::Sound::Peak(out[0]), 50.0f) << rate;
    }
}

// A resting phaser writes no corner, but its sweep and corner slews stand where a running
// phaser fed silence has them after every block: a smooth sweep the slews follow within a frame,
// and a square one they chase over many frames.
TEST(FxPhaser, ARestMovesTheSweepAndTheCornersAsSilenceDoes)
{
    constexpr float kRate = 48000.0f;
    for (const float waveform : {0.0f, 4.0f}) {
        SCOPED_TRACE(waveform);
        TunedSlot runningSlot;
        TunedSlot restingSlot;
        Phaser* phasers[2] = {&runningSlot.Phaser(), &restingSlot.Phaser()};
        for (Phaser* phaser : phasers) {
            StaticPhaser(*phaser, 700.0f, 6.0f, 1.0f);
            phaser->SetPlainParameter(Phaser::kLFOAmount, 0.9f);
            phaser->SetPlainParameter(Phaser::kStereo, 90.0f);
            phaser->SetPlainParameter(Phaser::kLFOWaveform, waveform);
            phaser->SetPlainParameter(LFO::kRateUnSynced, 3.0f);
            phaser->SetSampleRate(kRate);
        }
        ZephTest::Sound::Renderer running(*phasers[0], kRate, 2, 2);
        ZephTest::Sound::Renderer resting(*phasers[1], kRate, 2, 2);
        // Both run the same blocks first, so the comparison starts from equal states with the
        // slews already under way.
        running.Render(4);
        resting.Render(4);
        int moved = 0;
        for (int block = 0; block < 3000; ++block) {
            const float before = phasers[0]->GetCoefficient(0);
            running.Render(1);
            phasers[1]->Rest(resting.Context());
            moved += phasers[0]->GetCoefficient(0) != before ? 1 : 0;
            for (std::uint32_t c = 0; c < 2; ++c)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(phasers[1]->GetCoefficient(c)),
                          std::bit_cast<std::uint32_t>(phasers[0]->GetCoefficient(c)))
                    << "block " << block << ", channel " << c;
            // Compared apart from the corners, because a corner still being chased could hide a
            // sweep that stands elsewhere.
            ASSERT_EQ(phasers[1]->GetLfo().GetReferencePosition(), phasers[0]->GetLfo().GetReferencePosition());
        }
        // Two still phasers would agree trivially, so the corners must be seen to move: in most of
        // the 3000 blocks for the smooth sweep, and for the square one during the chase after its
        // jumps.
        EXPECT_GT(moved, waveform == 0.0f ? 2000 : 100) << "the corners sweep all along";
    }
}

} // namespace
