// The built bundle played by the JUCE host as a user's host plays it: a held A4 at several rates
// and host block sizes, measured for pitch, level, NaN and silence after the release; and a
// filter parameter automated through the host, measured in the spectrum.

#include "HostRunner.h"
#include "HostTestHelpers.h"

#include "support/SoundAnalysis.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace {

using namespace ZephTest::Host;
using namespace ZephTest::Sound;

// Mean square of the part of x[offset .. offset + n) above `hz` (n a power of two).
double PowerAbove(const Signal& x, double rate, std::size_t offset, std::size_t n, double hz)
{
    const Spectrum spectrum = PowerSpectrum(x, rate, offset, n, Window::Hann);
    double above = 0.0;
    for (std::size_t k = spectrum.BinOf(hz) + 1; k < spectrum.power.size(); ++k)
        above += spectrum.power[k];
    return above;
}

using ZephTest::HostChecks::kA4;

constexpr double kHeld = 1.3; // seconds the note is held
constexpr double kRender = 2.0; // seconds rendered

struct HeldCase
{
    int rate;
    int block;
};

void PrintTo(const HeldCase& c, std::ostream* out)
{
    *out << c.rate << " Hz, blocks of " << c.block;
}

std::string Name(const ::testing::TestParamInfo<HeldCase>& info)
{
    return std::to_string(info.param.rate) + "Hz_block" + std::to_string(info.param.block);
}

class HeldA4 : public ::testing::TestWithParam<HeldCase>
{
protected:
    ZephTest::ScratchFolder work;
};

TEST_P(HeldA4, InTuneAtASensibleLevelWithoutNaNAndSilentAfterRelease)
{
    const HeldCase& c = GetParam();
    const std::string wav = work / "held.wav";
    const HostRun run =
        RunHost(work.Path(), "render " + Quote(ZEPH_VST3_BUNDLE) + " " + Quote(wav) + " " + std::to_string(c.rate) + " "
                                 + std::to_string(c.block) + " " + std::to_string(kRender) + " --note 69:100:0:"
                                 + std::to_string(kHeld));
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(run.All("nonfinite").size(), 1u) << run.output;
    EXPECT_EQ(run.All("nonfinite")[0].at(1), "0") << "NaN or infinite samples";
    const StereoTake take = ReadWav(wav);
    ASSERT_TRUE(take.ok) << run.output;
    ASSERT_EQ(take.rate, c.rate);
    ASSERT_EQ(take.left.size(), static_cast<std::size_t>(std::llround(kRender * c.rate)));

    // The held part after the attack and decay have settled: 0.4 .. 1.2 s (350 periods).
    const auto steadyStart = static_cast<std::size_t>(0.4 * c.rate);
    const auto steadyLength = static_cast<std::size_t>(0.8 * c.rate);
    for (const Signal* channel : {&take.left, &take.right}) {
        const double rms = Rms(*channel, steadyStart, steadyLength);
        // One default voice: well above the noise floor, well below full scale.
        EXPECT_GT(Db(rms), -40.0) << "too quiet";
        EXPECT_LT(Db(rms), -6.0) << "too loud";
        EXPECT_LT(Peak(*channel), 1.0) << "clipping";

        const double hz = EstimateFrequency(*channel, c.rate, steadyStart, PowerOfTwoAtMost(steadyLength), kA4 * 0.95, kA4 * 1.05);
        EXPECT_NEAR(Cents(hz, kA4), 0.0, 1.2) << "measured " << hz << " Hz";

        // The release has ended 0.5 s after the note-off: the last 0.2 s lie 80 dB under the
        // held level (below 24-bit quantisation noise for a quiet note).
        const auto tail = static_cast<std::size_t>(0.2 * c.rate);
        EXPECT_LT(Db(Peak(*channel, channel->size() - tail) / rms), -80.0) << "not silent after release";
    }
}

std::vector<HeldCase> HeldCases()
{
    std::vector<HeldCase> cases;
    for (int rate : {44100, 48000, 96000})
        for (int block : {1, 64, 512, 1000, 4096})
            cases.push_back({rate, block});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(RatesAndBlocks, HeldA4, ::testing::ValuesIn(HeldCases()), Name);

// A4 played eight times in a row, so successive notes take successive voices: every voice of the
// default patch is in tune, not only the first (a per-voice detune spreads them by cents).
TEST(EveryVoice, PlaysA4InTune)
{
    ZephTest::ScratchFolder work;
    constexpr int kRate = 48000;
    constexpr double kNote = 0.5; // seconds from one note-on to the next
    std::string notes;
    for (int i = 0; i < 8; ++i)
        notes += " --note 69:100:" + std::to_string(i * kNote) + ":" + std::to_string(i * kNote + 0.45);
    const std::string wav = work / "voices.wav";
    const HostRun run = RunHost(work.Path(), "render " + Quote(ZEPH_VST3_BUNDLE) + " " + Quote(wav) + " "
                                                 + std::to_string(kRate) + " 512 4.2" + notes);
    ASSERT_EQ(run.status, 0) << run.output;
    const StereoTake take = ReadWav(wav);
    ASSERT_TRUE(take.ok) << run.output;
    for (int i = 0; i < 8; ++i) {
        // 0.15 .. 0.40 s into each note: past the attack, before the note-off (110 periods).
        const auto start = static_cast<std::size_t>((i * kNote + 0.15) * kRate);
        const double hz = EstimateFrequency(take.left, kRate, start, PowerOfTwoAtMost(static_cast<std::size_t>(0.25 * kRate)),
                                            kA4 * 0.95, kA4 * 1.05);
        EXPECT_NEAR(Cents(hz, kA4), 0.0, 1.2) << "note " << i << ": " << hz << " Hz";
    }
}

// A held A2 (rich in partials up to the cutoff); "Filter Cutoff" is set through the host before
// the note and, in the automated cases, changed half-way through it. The power above 2 kHz (the
// partials from the 18th up, whose beating averages out over the window) is compared before and
// after the change.
struct FilterCase
{
    const char* name;
    std::string arguments; // the host's parameter options
    double minimumDropDb; // how much the power above 2 kHz must fall
    double maximumDropDb;
};

void PrintTo(const FilterCase& c, std::ostream* out)
{
    *out << c.name;
}

class FilterAutomation : public ::testing::TestWithParam<FilterCase>
{
protected:
    ZephTest::ScratchFolder work;
};

TEST_P(FilterAutomation, ChangesTheSpectrum)
{
    const FilterCase& c = GetParam();
    constexpr int kRate = 48000;
    const std::string wav = work / "filter.wav";
    const HostRun run = RunHost(work.Path(), "render " + Quote(ZEPH_VST3_BUNDLE) + " " + Quote(wav) + " "
                                                 + std::to_string(kRate) + " 256 2.6 --note 45:100:0:2.5 " + c.arguments);
    ASSERT_EQ(run.status, 0) << run.output;
    const StereoTake take = ReadWav(wav);
    ASSERT_TRUE(take.ok) << run.output;
    // Windows of 2^15 frames (0.68 s) before (0.7 ..) and after (1.75 ..) the change at 1.5 s.
    const std::size_t n = 32768;
    const double before = PowerAbove(take.left, kRate, static_cast<std::size_t>(0.7 * kRate), n, 2000.0);
    const double after = PowerAbove(take.left, kRate, static_cast<std::size_t>(1.75 * kRate), n, 2000.0);
    // Before the change the partials above 2 kHz carry real power (over -50 dBFS).
    ASSERT_GT(10.0 * std::log10(before), -50.0) << run.output;
    const double dropDb = 10.0 * std::log10(before / std::max(after, 1e-30));
    EXPECT_GE(dropDb, c.minimumDropDb) << "power above 2 kHz: before " << before << ", after " << after;
    EXPECT_LE(dropDb, c.maximumDropDb) << "power above 2 kHz: before " << before << ", after " << after;
}

INSTANTIATE_TEST_SUITE_P(
    Host, FilterAutomation,
    ::testing::Values(
        // Held cutoff: the spectrum stays where it is (the envelopes have settled).
        FilterCase{"Steady", "--param 'Filter Cutoff=100'", -1.5, 1.5},
        // Display text through the plug-in's own conversion: fully open, then 20 %.
        FilterCase{"ClosedByText", "--param 'Filter Cutoff=100' --param 'Filter Cutoff=20@1.5'", 20.0, 1000.0},
        // A normalized value as hosts automate: 0.9, then 0.3.
        FilterCase{"ClosedByValue", "--param-norm 'Filter Cutoff=0.9' --param-norm 'Filter Cutoff=0.3@1.5'", 15.0,
                   1000.0}),
    [](const ::testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

} // namespace
