// The listening checks on synthetic takes with a known fault each.

#include "render/ListenChecks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

// The takes are synthesised at this rate and the checks are told the same one. The two must agree,
// because the click bound is computed from peak and rate.
constexpr double kRate = 44100.0;

// A sawtooth band-limited to `top` Hz (additive), faded in and out over `ramp` seconds.
std::vector<float> BandLimitedSaw(double f0, double top, double amplitude, double seconds, double ramp)
{
    // Half a second gives 22050 frames, the length of the silent take as well.
    const auto frames = static_cast<std::size_t>(seconds * kRate);
    std::vector<float> out(frames);
    for (std::size_t n = 0; n < frames; ++n) {
        const double t = static_cast<double>(n) / kRate;
        double x = 0.0;
        // The limit is inclusive: 40 Hz under 6000 Hz sums 150 harmonics, the last exactly at
        // 6000, while 110 Hz stops at the 54th, 5940 Hz.
        for (int k = 1; k * f0 <= top; ++k)
            x += 2.0 / (std::numbers::pi * k) * std::sin(2.0 * std::numbers::pi * k * f0 * t);
        double gain = 1.0;
        // The smallest of the three wins, so the gain is 0 at the first frame, climbs to 1 over
        // `ramp` and falls again towards the end. A ramp of 0 skips this, which also avoids
        // dividing by zero.
        if (ramp > 0.0)
            gain = std::min({1.0, t / ramp, (seconds - t) / ramp});
        out[n] = static_cast<float>(amplitude * gain * x);
    }
    return out;
}

// One take with its expected verdict. `failure` is matched as a substring of the joined messages,
// so it can omit measured figures.
struct CheckCase
{
    const char* name;
    std::vector<float> left;
    std::vector<float> right;
    bool silent;
    const char* failure; // empty: passes
};

std::vector<CheckCase> Cases()
{
    // Whole numbers of periods, so the takes carry no DC of their own.
    const std::vector<float> clean = BandLimitedSaw(110.0, 6000.0, 0.4, 0.5, 0.005);
    const std::vector<float> lowNote = BandLimitedSaw(40.0, 6000.0, 0.4, 0.5, 0.005);
    // No ramp here: a fade-in would hide the abrupt start this take exists to have.
    std::vector<float> hardStart = BandLimitedSaw(220.0, 3000.0, 0.5, 0.5, 0.0);
    // Starts just after the wave's peak: the note jumps from rest to nearly its full level.
    hardStart.erase(hardStart.begin(), hardStart.begin() + 4);
    // Only the right channel of its case gets this copy, so the message must name the correct
    // side.
    std::vector<float> dc = clean;
    for (float& x : dc)
        x += 0.01f;
    // A nominal level of 0.4 times 3 is 1.2, above full scale.
    std::vector<float> loud = clean;
    for (float& x : loud)
        x *= 3.0f;
    // One NaN and one infinity, both on the left, make the expected count of 2.
    std::vector<float> broken = clean;
    broken[100] = std::numeric_limits<float>::quiet_NaN();
    broken[200] = std::numeric_limits<float>::infinity();
    const std::vector<float> silence(22050, 0.0f);
    return {
        {"CleanSaw", clean, clean, false, ""},
        {"CleanLowSaw", lowNote, clean, false, ""},
        {"Silence", silence, silence, true, ""},
        {"HardNoteStart", hardStart, hardStart, false, "click: step"},
        {"DcOffset", clean, dc, false, "DC offset on the right channel"},
        {"Clipping", loud, loud, false, "clipping: peak"},
        {"NonFinite", broken, clean, false, "2 samples are NaN or infinite"},
    };
}

TEST(ListenChecks, EachFaultIsCaughtAndCleanTakesPass)
{
    for (const CheckCase& c : Cases()) {
        const Zeph::Demo::TakeMeasures measures = Zeph::Demo::Measure(c.left, c.right);
        const Zeph::Demo::CheckResult result = Zeph::Demo::RunListenChecks(measures, kRate);
        EXPECT_EQ(result.silent, c.silent) << c.name << ": peak " << measures.peak;
        std::string all;
        for (const std::string& failure : result.failures)
            all += failure + "\n";
        // A passing take must give no message at all, whereas a faulty one may give others beside
        // the expected one.
        if (std::string(c.failure).empty()) {
            EXPECT_TRUE(result.failures.empty()) << c.name << ": step " << measures.largestStep << " bound "
                                                 << Zeph::Demo::ClickBound(measures.peak, kRate) << "\n" << all;
        } else {
            EXPECT_NE(all.find(c.failure), std::string::npos) << c.name << ": got\n" << all;
        }
    }
}

TEST(ListenChecks, MeasuresLevelsOfAKnownSine)
{
    // One second holds 1000 whole periods, so the mean comes out near 0 and the RMS near 0.354.
    std::vector<float> sine(44100);
    for (std::size_t n = 0; n < sine.size(); ++n)
        sine[n] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(n) / kRate));
    const Zeph::Demo::TakeMeasures measures = Zeph::Demo::Measure(sine, sine);
    EXPECT_NEAR(measures.peak, 0.5, 1e-3);
    EXPECT_NEAR(measures.rms, 0.5 / std::sqrt(2.0), 1e-3);
    EXPECT_NEAR(measures.mean[0], 0.0, 1e-4);
    // A sine's largest step is 2 A sin(pi f / fs).
    EXPECT_NEAR(measures.largestStep, 2.0 * 0.5 * std::sin(std::numbers::pi * 1000.0 / kRate), 1e-3);
}

} // namespace
