// The same notes and parameter changes render the same samples every time: a patch that draws on
// every random source of the engine (per-voice spread, a sample-and-hold LFO on the filter, the
// arpeggiator's random order) with automation half-way, bounced twice in the host's real-time
// processing and twice in its offline processing. All four files are byte for byte the same.
// A song bounced with processing started up to an engine block before it renders the same
// samples, aligned to the song, at the usual rates; notes start where their engine block does.

#include "HostRunner.h"
#include "HostTestHelpers.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace {

using namespace ZephTest::Host;

TEST(RepeatableRender, TheSameInputGivesTheSameFileInRealTimeAndOfflineProcessing)
{
    ZephTest::ScratchFolder work;
    const std::string patch = " --param 'Stereo Spread=On' --param 'LFO Shape=Sample & Hold' --param-norm 'LFO Rate=0.8'"
                              " --param-norm 'LFO to Filter=0.6' --param 'Arpeggiator=On' --param 'Arp Mode=Random'"
                              " --param-norm 'Filter Cutoff=0.3@0.6' --param 'Arpeggiator=Off@0.9'"
                              " --note 60:100:0:1.2 --note 64:90:0:1.2 --note 67:110:0:1.2 --note 48:127:0.9:1.3";
    std::string first;
    for (const char* mode : {"", " --offline", "", " --offline"}) {
        const std::string wav = work / "take.wav";
        const HostRun run = RunHost(work.Path(), "render " + Quote(ZEPH_VST3_BUNDLE) + " " + Quote(wav)
                                                     + " 44100 256 1.6" + patch + mode);
        ASSERT_EQ(run.status, 0) << run.output;
        const std::string bytes = ZephTest::ReadFile(wav);
        ASSERT_GT(bytes.size(), 44u * 1000u) << run.output;
        if (first.empty())
            first = bytes;
        else
            EXPECT_TRUE(bytes == first) << "the render" << mode << " differs from the first";
    }
}

// The engine block at `rate` (the engine's rule) and the song frame its block starts at.
std::int64_t EngineBlock(int rate)
{
    return std::max<std::int64_t>(4, 4 * std::llround(rate * 0.0002494331));
}

std::string NoteAt(int note, std::int64_t frame, int rate)
{
    char text[64];
    std::snprintf(text, sizeof(text), " --note %d:100:%.9f:0.7", note, (static_cast<double>(frame) + 0.25) / rate);
    return text;
}

// First frame of the left channel above -120 dBFS.
std::size_t Onset(const StereoTake& take)
{
    for (std::size_t i = 0; i < take.left.size(); ++i)
        if (std::fabs(take.left[i]) > 1e-6f)
            return i;
    return take.left.size();
}

// Processing started 0 to 47 frames before the song (the host's transport rolling from that
// negative project sample): every take, from the song's start on, is the same to the bit, at
// 44.1, 48 and 96 kHz. Without the alignment to the song they differ from one pre-roll to the
// next. Notes at frames 24,000 and 24,047 start at the start of the engine block they fall in:
// as many frames apart as those block starts (0 at 48 and 96 kHz, 44 at 44.1 kHz).
TEST(RepeatableRender, ASongRendersTheSameWhereverProcessingStarted)
{
    ZephTest::ScratchFolder work;
    const int rates[] = {44100, 48000, 96000};
    struct Runs
    {
        HostRun preRolls;
        HostRun first;
        HostRun second;
    };
    std::vector<Runs> runs(3);
    std::vector<std::thread> hosts;
    for (std::size_t r = 0; r < 3; ++r) {
        const int rate = rates[r];
        const std::string base = "render " + Quote(ZEPH_VST3_BUNDLE) + " ";
        const std::string tail = " " + std::to_string(rate) + " 512 0.75 --offline";
        const ZephTest::ScratchFolder& folder = work;
        const std::string prefix = (folder.Path() / std::to_string(rate)).string();
        hosts.emplace_back([&, r, rate, base, tail, prefix] {
            runs[r].preRolls = RunHost(work.Path(), base + Quote(prefix + "-song.wav") + tail + NoteAt(60, 24000, rate) +
                                                        NoteAt(64, 24047, rate) + " --pre-roll 0-47");
        });
        hosts.emplace_back([&, r, rate, base, tail, prefix] {
            runs[r].first = RunHost(work.Path(), base + Quote(prefix + "-a.wav") + tail + NoteAt(60, 24000, rate));
        });
        hosts.emplace_back([&, r, rate, base, tail, prefix] {
            runs[r].second = RunHost(work.Path(), base + Quote(prefix + "-b.wav") + tail + NoteAt(60, 24047, rate));
        });
    }
    for (std::thread& host : hosts)
        host.join();

    for (std::size_t r = 0; r < 3; ++r) {
        const int rate = rates[r];
        SCOPED_TRACE(std::to_string(rate) + " Hz");
        const HostRun& song = runs[r].preRolls;
        ASSERT_EQ(song.status, 0) << song.output;
        const auto takes = song.All("take");
        ASSERT_EQ(takes.size(), 48u) << song.output;
        std::set<std::string> hashes;
        for (std::size_t k = 0; k < takes.size(); ++k) {
            ASSERT_EQ(takes[k].size(), 3u);
            EXPECT_EQ(takes[k][1], std::to_string(k));
            hashes.insert(takes[k][2]);
        }
        EXPECT_EQ(hashes.size(), 1u) << "takes differ with the pre-roll:\n" << song.output;
        for (const auto& peak : song.All("peak"))
            EXPECT_GT(std::atof(peak.at(1).c_str()), 0.01) << "a silent take";

        ASSERT_EQ(runs[r].first.status, 0) << runs[r].first.output;
        ASSERT_EQ(runs[r].second.status, 0) << runs[r].second.output;
        const StereoTake a = ReadWav((work.Path() / (std::to_string(rate) + "-a.wav")).string());
        const StereoTake b = ReadWav((work.Path() / (std::to_string(rate) + "-b.wav")).string());
        ASSERT_TRUE(a.ok && b.ok);
        const std::int64_t block = EngineBlock(rate);
        const auto onsetA = static_cast<std::int64_t>(Onset(a));
        const auto onsetB = static_cast<std::int64_t>(Onset(b));
        std::printf("  %d Hz: block %lld, onsets %lld and %lld\n", rate, static_cast<long long>(block),
                    static_cast<long long>(onsetA), static_cast<long long>(onsetB));
        // Each note sounds from its engine block's start, one block (the re-blocker's latency) on,
        // and within a few frames of its attack (measured 4 to 5).
        EXPECT_GE(onsetA, 24000 / block * block + block);
        EXPECT_LT(onsetA, 24000 / block * block + block + 8);
        EXPECT_EQ(onsetB - onsetA, 24047 / block * block - 24000 / block * block);
    }
}

// A song with program changes bounced offline: each change is heard from the host block after
// the one that carries it, however long its load takes on the clock. Two bounces are the same to
// the bit, and each note has its program's sound: the sound of the same song played with the host
// holding the render until each load has ended (--wait-loads), and programs 5 and 4 sound apart
// and apart from the sound before any change. (Before, the default sound played on, as long as
// the load took in wall-clock time.)
TEST(RepeatableRender, AnOfflineBounceHearsEachProgramChangeFromTheNextBlock)
{
    using ZephTest::HostChecks::MeasureNote;
    using ZephTest::HostChecks::WriteScore;
    ZephTest::ScratchFolder work;
    using Bytes = std::vector<std::uint8_t>;
    WriteScore(work / "song.mid", {{0.10, Bytes{0xC0, 0x05}},
                                   {1.00, Bytes{0x90, 57, 100}},
                                   {2.00, Bytes{0x80, 57, 0}},
                                   {3.00, Bytes{0xC0, 0x04}},
                                   {3.20, Bytes{0x90, 57, 100}},
                                   {4.20, Bytes{0x80, 57, 0}}});
    WriteScore(work / "plain.mid", {{1.00, Bytes{0x90, 57, 100}}, {2.00, Bytes{0x80, 57, 0}}});
    struct Take
    {
        const char* file;
        const char* score;
        const char* options;
        HostRun run;
    };
    std::vector<Take> takes = {{"a.wav", "song.mid", " --offline", {}},
                               {"b.wav", "song.mid", " --offline", {}},
                               {"held.wav", "song.mid", " --offline --wait-loads", {}},
                               {"plain.wav", "plain.mid", " --offline", {}}};
    // One after another: hosts started together on the fresh data folder would race to index its
    // presets, and a program number counts rows of that index.
    for (Take& take : takes)
        take.run = RunHost(work.Path(), "render " + Quote(ZEPH_VST3_BUNDLE) + " " + Quote(work / take.file)
                                            + " 48000 512 4.6 --midi " + Quote(work / take.score) + take.options);
    for (const Take& take : takes)
        ASSERT_EQ(take.run.status, 0) << take.file << "\n" << take.run.output;
    EXPECT_TRUE(ZephTest::ReadFile(work / "a.wav") == ZephTest::ReadFile(work / "b.wav")) << "two offline bounces differ";

    const StereoTake bounce = ReadWav(work / "a.wav");
    const StereoTake held = ReadWav(work / "held.wav");
    const StereoTake plain = ReadWav(work / "plain.wav");
    ASSERT_TRUE(bounce.ok && held.ok && plain.ok);
    const auto distance = [](const ZephTest::HostChecks::Measure& x, const ZephTest::HostChecks::Measure& y) {
        return std::fabs(x.rmsDb - y.rmsDb) + std::fabs(x.brightnessDb - y.brightnessDb);
    };
    const auto text = [](const ZephTest::HostChecks::Measure& m) {
        return std::to_string(m.rmsDb) + " dB, brightness " + std::to_string(m.brightnessDb) + " dB";
    };
    const auto five = MeasureNote(bounce.left, 1.2);
    const auto four = MeasureNote(bounce.left, 3.4);
    const auto before = MeasureNote(plain.left, 1.2);
    ASSERT_GT(before.rmsDb, -40.0);
    EXPECT_LT(distance(five, MeasureNote(held.left, 1.2)), 0.5) << text(five) << "; held " << text(MeasureNote(held.left, 1.2));
    EXPECT_LT(distance(four, MeasureNote(held.left, 3.4)), 0.5) << text(four) << "; held " << text(MeasureNote(held.left, 3.4));
    EXPECT_GT(distance(five, before), 3.0) << "program 5 " << text(five) << "; before any change " << text(before);
    EXPECT_GT(distance(five, four), 3.0) << "program 5 " << text(five) << "; program 4 " << text(four);
}

} // namespace
