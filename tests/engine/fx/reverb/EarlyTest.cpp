// Early reflections: the switch, the tap delays and gains (normal and reversed), the cross-feed
// of the two lines and the input band limits, against a model built from the published tables.
#include "ReverbRig.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

namespace {

using namespace ZephTest::Reverb;

// Measures the early reflections of a plate reverb and compares them with a model computed here in
// double precision. Each test sets parameters on a Rig, calls Start, then renders a stereo input
// given frame by frame. The model treats a reflection line as eight delayed, scaled copies of one
// band-limited impulse, with delays from the first table and gains from the second. The other
// tests compare renders or tap settings with each other, to show what the switch and the reversal
// leave unchanged.
constexpr std::array<std::array<double, 8>, 2> kTapTable{{{0, 592, 652, 1054, 1158, 1232, 2059, 2649},
                                                          {0, 295, 327, 542, 562, 634, 1283, 2053}}};
// Shared by both lines and indexed by tap; reversed, tap 0 gets the last entry, 0.1, instead of
// 1.0.
constexpr std::array<double, 8> kGainTable{1.0, 0.6, 0.5, 0.4, 0.3, 0.3, 0.1, 0.1};

// Impulse response of the input band limits (bilinear low-pass, then the high-pass).
std::vector<double> BandLimitedImpulse(double rate, double lowPass, double highPass, std::size_t n)
{
    const double k = 1.0 / std::tan(std::numbers::pi * lowPass / rate);
    const double lb = 1.0 / (k + 1.0), la = (1.0 - k) / (k + 1.0);
    // Unlike the low-pass, this uses 1/x in place of 1/tan(x), with x = pi x cutoff / rate. At 100
    // Hz and 44.1 kHz x is about 0.0071, where the two nearly agree.
    const double kh = rate / (std::numbers::pi * highPass);
    const double hb = kh / (kh + 1.0), ha = (1.0 - kh) / (kh + 1.0);
    std::vector<double> y(n);
    double lz = 0, hz = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = i == 0 ? 1.0 : 0.0;
        const double l = lb * x + lz;
        // Each filter keeps one state value, built from the output just computed, so the output
        // line has to come first. The low-pass has unit gain at 0 Hz, the high-pass at half the
        // sample rate.
        lz = lb * x - la * l;
        const double h = hb * l + hz;
        hz = -hb * l - ha * h;
        y[i] = h;
    }
    return y;
}

TEST(ReverbEarly, TapsMatchTheTablesScaledBySizeAndRate)
{
    struct Case { const char* name; float rate; float earlySize; bool inverted; };
    const Case cases[] = {{"44.1 kHz, full size", 44100.0f, 1.0f, false},
                          {"44.1 kHz, full size, reversed gains", 44100.0f, 1.0f, true},
                          {"96 kHz, half size", 96000.0f, 0.5f, false},
                          {"192 kHz, small, reversed", 192000.0f, 0.3f, true},
                          {"22.05 kHz, tiny: taps collapse onto one sample", 22050.0f, 0.05f, false}};
    for (const Case& c : cases) {
        Rig rig(c.rate);
        rig.Plain(PlateReverb::kEarlyON, 1.0f);
        // The model contains the reflections alone, so the mix is set fully to them; anything else
        // in the output would count as deviation.
        rig.Plain(PlateReverb::kEarlyMix, 1.0f);
        rig.Plain(PlateReverb::kEarlySize, c.earlySize);
        rig.Plain(PlateReverb::kInvertEarly, c.inverted ? 1.0f : 0.0f);
        rig.Plain(PlateReverb::kLPBandWith, 8000.0f);
        rig.Plain(PlateReverb::kHPBandWith, 100.0f);
        rig.Start();
        // The early size in use is "EarlySize" x 0.01: the tables are in hundredths.
        const float size = c.earlySize * 0.01f;
        const float scale = c.rate * 3.360102e-5f;

        // A left impulse: line 0 gets 0.5 of it, line 1 0.3.
        const auto out = rig.Render(0.1, [](std::uint64_t frame) {
            return frame == 0 ? std::pair{1.0f, 0.0f} : std::pair{0.0f, 0.0f};
        });
        // The cutoffs are read back from the reverb, since a value that passes through a parameter
        // need not return exactly as written.
        const std::vector<double> band = BandLimitedImpulse(c.rate, rig.PlainOf(PlateReverb::kLPBandWith),
                                                            rig.PlainOf(PlateReverb::kHPBandWith), out[0].size());
        const double feeds[2] = {0.5, 0.3};
        for (std::size_t line = 0; line < 2; ++line) {
            std::vector<double> expected(out[line].size(), 0.0);
            for (std::size_t tap = 0; tap < 8; ++tap) {
                // Computed in float and cut to a whole frame, because the delays are compared
                // exactly. At 44.1 kHz and full size the scale is about 1.4818, so table entry 592
                // gives 592 x 0.01 x 1.4818 = 8.77, which is 8 frames.
                auto delay = static_cast<std::size_t>(static_cast<float>(kTapTable[line][tap]) * size * scale);
                // One frame is the shortest delay. In the 22.05 kHz case even the longest entry,
                // 2649, comes to about 0.98 and is cut to 0, so all eight taps sit on frame 1.
                delay = delay == 0 ? 1 : delay;
                EXPECT_EQ(rig.reverb.GetTapDelays()[line][tap], static_cast<std::int32_t>(delay))
                    << c.name << ", line " << line << ", tap " << tap;
                const double gain = kGainTable[c.inverted ? 7 - tap : tap];
                // Taps are added, not stored, since several can share a delay: when all eight
                // collapse their gains sum to 3.3.
                for (std::size_t i = delay; i < expected.size(); ++i)
                    expected[i] += gain * feeds[line] * band[i - delay];
            }
            double worst = 0.0, peak = 0.0;
            for (std::size_t i = 0; i < expected.size(); ++i) {
                // Dividing by the wet scale brings the output back to the level of the model.
                const double measured = out[line][i] / PlateReverb::kWetScale;
                worst = std::max(worst, std::fabs(measured - expected[i]));
                peak = std::max(peak, std::fabs(expected[i]));
            }
            // The limit is relative to the model's own peak, which differs widely between spread
            // and collapsed taps.
            EXPECT_LT(worst, 1e-4 * peak) << c.name << ", line " << line << ": largest deviation from the model";
        }
    }
}

TEST(ReverbEarly, SwitchedOffTheMixDoesNothing)
{
    // Each call builds a new Rig with the same noise, so two renders with equal settings can be
    // compared bit for bit.
    auto render = [](float on, float mix) {
        Rig rig(44100.0f);
        rig.Plain(PlateReverb::kEarlyON, on);
        rig.Plain(PlateReverb::kEarlyMix, mix);
        rig.Start();
        auto out = rig.Render(0.3, Noise{4410});
        EXPECT_EQ(rig.reverb.GetEarlyMixInUse(), on >= 0.5f ? mix : 0.0f) << "EarlyON " << on << ", EarlyMix " << mix;
        return out;
    };
    const auto offFull = render(0.0f, 1.0f);
    const auto offNone = render(0.0f, 0.0f);
    const auto onFull = render(1.0f, 1.0f);
    // Just under the switching point of 0.5, so it must match the fully off render.
    const auto justBelow = render(0.49f, 1.0f);
    std::size_t differences = 0, onDifferences = 0;
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < offFull[c].size(); ++i) {
            differences += offFull[c][i] != offNone[c][i];
            differences += justBelow[c][i] != offNone[c][i];
            onDifferences += onFull[c][i] != offNone[c][i];
        }
    EXPECT_EQ(differences, 0u) << "EarlyON below 0.5: the early mix in use is 0 whatever EarlyMix says";
    // 0.3 s at 44.1 kHz is 13230 frames, or 26460 samples over both channels; more than 10000 of
    // them must differ.
    EXPECT_GT(onDifferences, 10000u) << "switched on, the reflections are heard";
}

TEST(ReverbEarly, InvertingReversesTheGainsOnly)
{
    Rig rig(44100.0f);
    rig.Plain(PlateReverb::kEarlyON, 1.0f);
    rig.Plain(PlateReverb::kInvertEarly, 0.0f);
    rig.Start();
    rig.Render(0.01, Silence);
    // Both settings are copied, so they still hold the normal order after the switch changes.
    const auto delays = rig.reverb.GetTapDelays();
    const auto gains = rig.reverb.GetTapGains();
    rig.Plain(PlateReverb::kInvertEarly, 0.51f);
    // The short silent render lets the reverb take up the new switch value before its taps are
    // read again.
    rig.Render(0.01, Silence);
    EXPECT_EQ(rig.reverb.GetTapDelays(), delays);
    for (std::size_t line = 0; line < 2; ++line)
        for (std::size_t tap = 0; tap < 8; ++tap) {
            // The table is in double, so it is narrowed first: 0.6 as a double is not equal to 0.6
            // as a float.
            EXPECT_EQ(gains[line][tap], static_cast<float>(kGainTable[tap]));
            EXPECT_EQ(rig.reverb.GetTapGains()[line][tap], gains[line][7 - tap]) << "line " << line << ", tap " << tap;
        }
}

} // namespace
