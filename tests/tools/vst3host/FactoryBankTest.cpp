// The factory bank as the bundle ships it, played by the JUCE host.

#include "HostRunner.h"

#include "BankFile.h"
#include "BankLevel.h"

#include "support/SoundAnalysis.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif
#ifndef ZEPH_FACTORY_BANK
#error "ZEPH_FACTORY_BANK must name the factory bank's source file"
#endif

namespace {

namespace fs = std::filesystem;
using namespace ZephTest::Host;
using namespace ZephTest::Sound;
using namespace Zeph::FactoryBank;

const Bank& TheBank()
{
    static const Bank bank = [] {
        Bank read;
        std::string error;
        if (!ReadBank(ZEPH_FACTORY_BANK, read, error))
            ADD_FAILURE() << error;
        return read;
    }();
    return bank;
}

fs::path PackFolder()
{
    return fs::path(ZEPH_VST3_BUNDLE) / "Contents" / "preset" / "Zeph V" / "Factory" / TheBank().pack;
}

TEST(FactoryBank, TheBundleShipsEveryPresetOfTheBankAndNothingElse)
{
    std::set<std::string> expected;
    for (const BankPreset& preset : TheBank().presets)
        expected.insert(preset.name);
    EXPECT_GE(expected.size(), 35u);
    std::set<std::string> shipped;
    for (const auto& entry : fs::directory_iterator(PackFolder()))
        shipped.insert(entry.path().filename().string());
    EXPECT_EQ(shipped, expected);
}

// DC bounds of every take, and the window of the held stretches' measure.
constexpr double kDcCeilingDb = -60.0;
constexpr double kDcWindow = 0.25;

double DcOffsetOfAll(const Signal& x)
{
    double sum = 0.0;
    for (const float v : x)
        sum += v;
    return x.empty() ? 0.0 : sum / static_cast<double>(x.size());
}

// One run of the host per preset: the standard phrase, then (each after the release and the
// tail the bank gives the preset) an A4 held for 0.8 s and the phrase's chord struck hard.
struct PresetTake
{
    HostRun run;
    StereoTake take;
    double a4Start = 0.0;
    double hardStart = 0.0;
};

PresetTake PlayPreset(const BankPreset& preset, const fs::path& folder)
{
    PresetTake result;
    double seconds = 0.0;
    const std::string notes = CheckSequence(preset.tail, 1, result.a4Start, result.hardStart, seconds);
    const std::string wav = (folder / "take.wav").string();
    result.run = RunHost(folder, "render " + Quote(ZEPH_VST3_BUNDLE) + " " + Quote(wav) + " " + std::to_string(kRate) +
                                     " " + std::to_string(kBlock) + " " + std::to_string(seconds) + " --tempo " +
                                     std::to_string(kTempo) + " --load-preset " +
                                     Quote((PackFolder() / preset.name).string()) + notes);
    result.take = ReadWav(wav);
    return result;
}

// Every preset loads as the plug-in's state and plays the phrase at the bank's level (gated
// loudness within the window, peaks below full scale, no NaN; struck at full velocity the
// chord peaks under the ceiling), is silent once its tail has
// passed, and plays the A4 in tune: the strongest partial between 50 Hz and 1 kHz lies on a
// harmonic of A1 (A4 itself, an octave, or the fifth of a stacked oscillator), not on a
// detuned or foreign pitch. The hosts run side by side: most of a run is the host's start.
TEST(FactoryBank, EveryPresetPlaysInTuneAtTheBanksLevelAndDiesAway)
{
    const std::vector<BankPreset>& presets = TheBank().presets;
    ZephTest::ScratchFolder work;
    std::vector<PresetTake> takes(presets.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    const unsigned parallel = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
    for (unsigned w = 0; w < parallel; ++w)
        workers.emplace_back([&] {
            for (std::size_t i = next++; i < presets.size(); i = next++) {
                const fs::path folder = work.Path() / std::to_string(i);
                fs::create_directories(folder);
                takes[i] = PlayPreset(presets[i], folder);
            }
        });
    for (std::thread& worker : workers)
        worker.join();

    for (std::size_t i = 0; i < presets.size(); ++i) {
        const BankPreset& preset = presets[i];
        const PresetTake& t = takes[i];
        SCOPED_TRACE(preset.name);
        ASSERT_EQ(t.run.status, 0) << t.run.output;
        EXPECT_TRUE(t.run.All("error").empty()) << t.run.output;
        ASSERT_EQ(t.run.All("nonfinite").size(), 1u) << t.run.output;
        EXPECT_EQ(t.run.All("nonfinite")[0].at(1), "0") << "NaN or infinite samples";
        ASSERT_EQ(t.run.All("peak").size(), 1u) << t.run.output;
        EXPECT_LT(std::atof(t.run.All("peak")[0].at(1).c_str()), 1.0) << "peaks at or over full scale";
        ASSERT_TRUE(t.take.ok) << t.run.output;
        ASSERT_EQ(t.take.rate, kRate);

        EXPECT_NEAR(GatedLoudnessDb(t.take.left, t.take.right, kRate), kTargetDb, kWindowDb);
        // The chord struck at full velocity peaks under the ceiling.
        float hardPeak = 0.0f;
        for (const Signal* channel : {&t.take.left, &t.take.right})
            hardPeak = std::max(hardPeak, Peak(*channel, static_cast<std::size_t>(t.hardStart * kRate)));
        EXPECT_LT(Db(hardPeak), kPeakCeilingDb) << "the chord at velocity " << kPeakVelocity;

        // The last 0.2 s before the A4, once the release and the tail have passed: 60 dB under
        // the bank's level.
        const auto quietStart = static_cast<std::size_t>((t.a4Start - 0.2) * kRate);
        const auto quietLength = static_cast<std::size_t>(0.2 * kRate);
        for (const Signal* channel : {&t.take.left, &t.take.right}) {
            float tail = 0.0f;
            for (std::size_t n = quietStart; n < quietStart + quietLength; ++n)
                tail = std::max(tail, std::fabs((*channel)[n]));
            EXPECT_LT(Db(tail), kTargetDb - 60.0) << "still sounding " << preset.tail << " s after the release";
        }

        // No DC: over the whole take, and over every 250 ms window (hop 125 ms) inside a stretch
        // where keys are held (the phrase, the A4, the chord struck hard), each under -60 dBFS.
        const double dcWhole = std::max(std::fabs(DcOffsetOfAll(t.take.left)), std::fabs(DcOffsetOfAll(t.take.right)));
        double dcWindow = 0.0;
        double dcWindowAt = 0.0;
        for (const auto& [from, to] : {std::pair{0.0, kPhraseHeld}, {t.a4Start, t.a4Start + 0.8},
                                        {t.hardStart, t.hardStart + kPhraseHeld}}) {
            for (double at = from; at + kDcWindow <= to + 1e-9; at += kDcWindow / 2.0) {
                for (const Signal* channel : {&t.take.left, &t.take.right}) {
                    const double dc = std::fabs(DcOffset(*channel, static_cast<std::size_t>(at * kRate),
                                                         static_cast<std::size_t>(kDcWindow * kRate)));
                    if (dc > dcWindow) {
                        dcWindow = dc;
                        dcWindowAt = at;
                    }
                }
            }
        }
        std::printf("  DC %-24s whole %6.1f dBFS, worst 250 ms window %6.1f dBFS at %.3f s\n", preset.name.c_str(),
                    Db(dcWhole), Db(dcWindow), dcWindowAt);
        EXPECT_LT(Db(dcWhole), kDcCeilingDb) << "DC over the whole take";
        EXPECT_LT(Db(dcWindow), kDcCeilingDb) << "DC over the 250 ms window at " << dcWindowAt << " s";

        // The A4 past its attack transient: 0.08 .. 0.42 s after its start (plucks have decayed
        // by little; a slow pad has begun to sound).
        const auto start = static_cast<std::size_t>((t.a4Start + 0.08) * kRate);
        const std::size_t n = PowerOfTwoAtMost(static_cast<std::size_t>(0.35 * kRate));
        const double held = Rms(t.take.left, start, n);
        EXPECT_GT(Db(held), kTargetDb - 40.0) << "the A4 is silent";
        if (preset.pitched) {
            const double hz = EstimateFrequency(t.take.left, kRate, start, n, 50.0, 1000.0);
            const double harmonic = std::max(1.0, std::round(hz / 55.0)) * 55.0;
            EXPECT_NEAR(Cents(hz, harmonic), 0.0, 30.0) << "strongest partial " << hz << " Hz";
        }
    }
}

} // namespace
