// The patch the plug-in opens on, as the description's defaults set it in the real engine: a
// single note sounds at a useful level and an 8-note chord at full velocity keeps below -1 dBFS.
#include "ProductDataSupport.h"

#include "engine/support/SoundKit.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace ProductDataTest {
namespace {

using Kestova::Processor::KestovaMIDIPacket;
using Kestova::Processor::KestovaProcessData;

struct Level
{
    float peakDb = -200.0f;
    float rmsDb = -200.0f;
    double pitchHz = 0.0; // strongest partial between 100 and 400 Hz, from 0.25 s on
    ZephTest::Sound::Signal left;
    ZephTest::Sound::Signal right;
};

float ToDb(double value)
{
    return value > 0.0 ? static_cast<float>(20.0 * std::log10(value)) : -200.0f;
}

class DefaultPatch : public Fixture
{
protected:
    static constexpr float kRate = 44100.0f;
    static constexpr std::int32_t kBlock = 512;

    // Holds `keys` at `velocity` for `seconds` through the slot's handler, as the audio thread
    // drives it, and measures both channels; with `releaseAfter` the keys go up after that many
    // seconds and the rest of the time is the release.
    Level Play(const std::vector<std::uint8_t>& keys, std::uint8_t velocity, double seconds, double releaseAfter = -1.0)
    {
        // The engine takes no audio input.
        std::vector<std::vector<float>> channels(2, std::vector<float>(kBlock, 0.0f));
        float* outputs[2] = {channels[0].data(), channels[1].data()};
        std::vector<KestovaMIDIPacket> noteOns;
        std::vector<KestovaMIDIPacket> noteOffs;
        for (std::uint8_t key : keys) {
            KestovaMIDIPacket packet;
            packet.mStatus = 0x90;
            packet.mData1 = key;
            packet.mData2 = velocity;
            noteOns.push_back(packet);
            packet.mStatus = 0x80;
            packet.mData2 = 0;
            noteOffs.push_back(packet);
        }
        const int releaseBlock = releaseAfter < 0.0 ? -1 : static_cast<int>(releaseAfter * kRate / kBlock);
        ZephTest::Sound::Signal left;
        ZephTest::Sound::Signal right;
        double peak = 0.0;
        double sumSquares = 0.0;
        std::size_t frames = 0;
        const auto blocks = static_cast<int>(seconds * kRate / kBlock);
        for (int b = 0; b < blocks; ++b) {
            KestovaProcessData data;
            data.mFrames = kBlock;
            data.mOutputs = outputs;
            data.mOutputsNb = 2;
            data.mSampleRate = kRate;
            data.mTempo = 120.0f;
            if (b == 0) {
                data.mMidiEvents = noteOns.data();
                data.mMidiEventsNb = static_cast<std::uint32_t>(noteOns.size());
            } else if (b == releaseBlock) {
                data.mMidiEvents = noteOffs.data();
                data.mMidiEventsNb = static_cast<std::uint32_t>(noteOffs.size());
            }
            EXPECT_TRUE(manager->TryBeginSlotProcessing(0));
            EXPECT_TRUE(manager->GetHandler(0)->Process(&data));
            manager->EndSlotProcessing(0);
            left.insert(left.end(), channels[0].begin(), channels[0].end());
            right.insert(right.end(), channels[1].begin(), channels[1].end());
            for (const auto& channel : channels) {
                for (float sample : channel) {
                    EXPECT_TRUE(std::isfinite(sample));
                    peak = std::max(peak, static_cast<double>(std::fabs(sample)));
                    sumSquares += static_cast<double>(sample) * sample;
                }
            }
            frames += 2 * kBlock;
        }
        const std::size_t settled = static_cast<std::size_t>(0.25 * kRate);
        const double pitch = left.size() > settled + 16384
                                 ? ZephTest::Sound::EstimateFrequency(left, kRate, settled, 16384, 100.0, 400.0)
                                 : 0.0;
        return {ToDb(peak), ToDb(std::sqrt(sumSquares / static_cast<double>(frames))), pitch, std::move(left),
                std::move(right)};
    }
};

TEST_F(DefaultPatch, ASingleNoteSoundsAtAUsefulLevel)
{
    ASSERT_EQ(loadResult, 1) << log.All();
    ASSERT_TRUE(StartEngine(kRate));
    const Level level = Play({60}, 127, 1.5);
    std::printf("  default patch, one note (C4, velocity 127): peak %.1f dBFS, RMS %.1f dBFS, %.2f Hz\n", level.peakDb,
                level.rmsDb, level.pitchHz);
    EXPECT_GT(level.peakDb, -24.0f);
    EXPECT_LT(level.peakDb, -6.0f);
    // In tune: both oscillators at C4 (261.63 Hz), the second 8 cents sharp.
    EXPECT_NEAR(1200.0 * std::log2(level.pitchHz / 261.6256), 0.0, 10.0) << level.pitchHz << " Hz";
}

TEST_F(DefaultPatch, AnEightNoteChordAtFullVelocityStaysBelowMinusOneDbfs)
{
    ASSERT_EQ(loadResult, 1) << log.All();
    ASSERT_TRUE(StartEngine(kRate));
    // Two octaves of a major ninth stack: eight voices, the default polyphony.
    const Level level = Play({48, 52, 55, 59, 60, 64, 67, 71}, 127, 2.0);
    std::printf("  default patch, 8-note chord (velocity 127): peak %.1f dBFS, RMS %.1f dBFS\n", level.peakDb, level.rmsDb);
    EXPECT_LT(level.peakDb, -1.0f);
    EXPECT_GT(level.peakDb, -20.0f) << "the chord sounds";
}

// The default patch answers velocity: a harder key plays louder, by a few decibels at each step.
// Each velocity plays on a fresh engine: the oscillators start every note at new phases, and two
// saws at one pitch sum to a level that depends on them.
TEST_F(DefaultPatch, VelocitiesOneSixtyFourAndOneTwentySevenPlayThreeLevels)
{
    ASSERT_EQ(loadResult, 1) << log.All();
    std::vector<double> levels;
    for (std::uint8_t velocity : {1, 64, 127}) {
        ASSERT_TRUE(StartEngine(kRate));
        const Level level = Play({60}, velocity, 1.5, 1.0);
        // The sustained part of the note, after attack and decay have settled.
        levels.push_back(ZephTest::Sound::Db(ZephTest::Sound::Rms(level.left, static_cast<std::size_t>(0.7 * kRate),
                                                                 static_cast<std::size_t>(0.25 * kRate))));
        std::printf("  velocity %d: sustain RMS %.2f dBFS\n", velocity, levels.back());
    }
    EXPECT_GT(levels[1], levels[0] + 1.5);
    EXPECT_GT(levels[2], levels[1] + 1.5);
    EXPECT_LT(levels[2] - levels[0], 12.0) << "a soft key still sounds";
}

// What lies below 10 Hz in the output: four one-pole low-passes at 5 Hz in a row (80 dB down at
// 50 Hz, so the partials of the lowest key played here leave nothing), its largest magnitude past
// the first 0.1 s (the filters' own settling).
double LowFrequencyPeakDb(const ZephTest::Sound::Signal& x, float rate)
{
    const double a = 1.0 - std::exp(-2.0 * std::numbers::pi * 5.0 / rate);
    double state[4] = {0.0, 0.0, 0.0, 0.0};
    double peak = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        double y = x[i];
        for (double& s : state) {
            s += a * (y - s);
            y = s;
        }
        if (static_cast<double>(i) > 0.1 * rate)
            peak = std::max(peak, std::fabs(y));
    }
    return ZephTest::Sound::Db(peak);
}

// Playing leaves no offset: one note and an eight-note chord at full velocity, held and released,
// keep what lies below 10 Hz under -60 dBFS on both channels.
TEST_F(DefaultPatch, NotesLeaveNoOffsetBelowTenHertz)
{
    ASSERT_EQ(loadResult, 1) << log.All();
    for (const std::vector<std::uint8_t>& keys :
         {std::vector<std::uint8_t>{60}, std::vector<std::uint8_t>{48, 52, 55, 59, 60, 64, 67, 71}}) {
        ASSERT_TRUE(StartEngine(kRate));
        const Level level = Play(keys, 127, 2.5, 1.5);
        const double left = LowFrequencyPeakDb(level.left, kRate);
        const double right = LowFrequencyPeakDb(level.right, kRate);
        std::printf("  %zu key(s): below 10 Hz at most %.1f / %.1f dBFS\n", keys.size(), left, right);
        EXPECT_LT(left, -60.0) << keys.size() << " key(s)";
        EXPECT_LT(right, -60.0) << keys.size() << " key(s)";
    }
}

// Each C from C1 to C7, one after the other on one engine, so that the notes land on different
// voices: every voice plays the key's own pitch (no voice is detuned while unison is off), with
// "Unison Detune" at its default and at 100 %.
class DefaultPatchTuning : public DefaultPatch, public ::testing::WithParamInterface<float>
{
};

TEST_P(DefaultPatchTuning, EveryVoicePlaysInTuneFromC1ToC7WithUnisonOff)
{
    ASSERT_EQ(loadResult, 1) << log.All();
    if (GetParam() >= 0.0f) {
        const auto detune = Set().FindParamIndex("Osc_UnisonSpread");
        ASSERT_TRUE(detune);
        controller.values[MakeParamId(0, *detune)] = ParamValue(GetParam());
    }
    ASSERT_TRUE(StartEngine(kRate));
    for (std::uint8_t key = 24; key <= 96; key += 12) {
        const Level level = Play({key}, 100, 1.5, 1.0);
        const double expected = 440.0 * std::pow(2.0, (key - 69) / 12.0);
        const std::size_t settled = static_cast<std::size_t>(0.2 * kRate);
        const double hz = ZephTest::Sound::EstimateFrequency(level.left, kRate, settled, 32768, expected * 0.97,
                                                             expected * 1.03);
        std::printf("  key %d: %.4f Hz, %+.3f cents\n", key, hz, ZephTest::Sound::Cents(hz, expected));
        EXPECT_NEAR(ZephTest::Sound::Cents(hz, expected), 0.0, 1.0) << "key " << int(key);
    }
}

INSTANTIATE_TEST_SUITE_P(UnisonDetune, DefaultPatchTuning, ::testing::Values(-1.0f, 1.0f));

} // namespace
} // namespace ProductDataTest



