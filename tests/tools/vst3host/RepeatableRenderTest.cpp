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

// A song with program changes bounced offline: each change is heard from its own frame on (so in
// every host block after the one that carries it), however long its load takes on the clock. Two bounces are the same to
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

// The largest step between two neighbouring samples of the left channel in [from, to) seconds.
float LargestStepBetween(const StereoTake& take, double from, double to)
{
    const auto first = static_cast<std::size_t>(std::max(from, 0.0) * take.rate) + 1;
    const auto last = std::min(static_cast<std::size_t>(to * take.rate), take.left.size());
    float step = 0.0f;
    for (std::size_t i = first; i < last; ++i)
        step = std::max(step, std::fabs(take.left[i] - take.left[i - 1]));
    return step;
}

// A note at the frame of a program change, or 10 ms after it in the same host block, bounced
// offline at blocks of 64, 512 and 4096 frames, the change at the song's start or inside a host
// block: the note plays program 5 from its own frame,
// with the level and colour it has when the host holds the render until the load has ended
// (--wait-loads, the note well after the change), and two bounces are the same to the bit.
// (Before, the note's first frames played the old sound and the load then cut it.)
TEST(RepeatableRender, ANoteInTheBlockOfAProgramChangePlaysTheNewProgramFromItsFrame)
{
    using ZephTest::HostChecks::MeasureNote;
    using ZephTest::HostChecks::WriteScore;
    using Bytes = std::vector<std::uint8_t>;
    ZephTest::ScratchFolder work;
    WriteScore(work / "held.mid", {{0.0, Bytes{0xC0, 0x05}}, {0.5, Bytes{0x90, 57, 100}}, {1.3, Bytes{0x80, 57, 0}}});
    WriteScore(work / "plain.mid", {{0.0, Bytes{0x90, 57, 100}}, {0.8, Bytes{0x80, 57, 0}}});
    // The change at the song's start and inside a block (0.3 s: frame 64 of a 512-frame block,
    // 2112 of a 4096-frame one); the note at its frame and 10 ms later.
    const double changeAt[] = {0.0, 0.0, 0.3, 0.3};
    const double noteAt[] = {0.0, 0.01, 0.3, 0.31};
    for (std::size_t k = 0; k < std::size(noteAt); ++k)
        WriteScore(work / ("at" + std::to_string(k) + ".mid"), {{changeAt[k], Bytes{0xC0, 0x05}},
                                                                {noteAt[k], Bytes{0x90, 57, 100}},
                                                                {noteAt[k] + 0.8, Bytes{0x80, 57, 0}}});
    const auto render = [&](const std::string& wav, const std::string& score, int block, const std::string& options) {
        return RunHost(work.Path(), "render " + Quote(ZEPH_VST3_BUNDLE) + " " + Quote(work / wav) + " 48000 "
                                        + std::to_string(block) + " 1.4 --midi " + Quote(work / score) + " --offline"
                                        + options);
    };
    // The first run indexes the fresh data folder's presets (a program number counts their rows);
    // the others then run together.
    const HostRun held = render("held.wav", "held.mid", 512, " --wait-loads");
    ASSERT_EQ(held.status, 0) << held.output;
    struct Take
    {
        std::string file;
        std::string score;
        int block;
        double noteAt;
        HostRun run;
    };
    std::vector<Take> takes = {{"plain.wav", "plain.mid", 512, 0.0, {}}};
    for (const int block : {64, 512, 4096})
        for (std::size_t k = 0; k < std::size(noteAt); ++k)
            for (const char* copy : {"a", "b"})
                takes.push_back({std::to_string(block) + "-" + std::to_string(k) + copy + ".wav",
                                 "at" + std::to_string(k) + ".mid", block, noteAt[k], {}});
    std::vector<std::thread> hosts;
    for (std::size_t first = 0; first < takes.size(); first += 4) {
        for (std::size_t t = first; t < std::min(first + 4, takes.size()); ++t)
            hosts.emplace_back([&, t] { takes[t].run = render(takes[t].file, takes[t].score, takes[t].block, ""); });
        for (std::thread& host : hosts)
            host.join();
        hosts.clear();
    }

    const auto text = [](const ZephTest::HostChecks::Measure& m) {
        return std::to_string(m.rmsDb) + " dB, brightness " + std::to_string(m.brightnessDb) + " dB";
    };
    const auto distance = [](const ZephTest::HostChecks::Measure& x, const ZephTest::HostChecks::Measure& y) {
        return std::fabs(x.rmsDb - y.rmsDb) + std::fabs(x.brightnessDb - y.brightnessDb);
    };
    const StereoTake heldTake = ReadWav(work / "held.wav");
    ASSERT_TRUE(heldTake.ok);
    const auto five = MeasureNote(heldTake.left, 0.6);
    ASSERT_GT(five.rmsDb, -40.0) << text(five);
    for (const Take& take : takes)
        ASSERT_EQ(take.run.status, 0) << take.file << "\n" << take.run.output;
    const StereoTake plain = ReadWav(work / "plain.wav");
    ASSERT_TRUE(plain.ok);
    EXPECT_GT(distance(five, MeasureNote(plain.left, 0.1)), 3.0)
        << "program 5 " << text(five) << "; before any change " << text(MeasureNote(plain.left, 0.1));
    for (std::size_t t = 1; t < takes.size(); t += 2) {
        const Take& take = takes[t];
        SCOPED_TRACE(take.file);
        EXPECT_TRUE(ZephTest::ReadFile(work / take.file) == ZephTest::ReadFile(work / takes[t + 1].file))
            << "two offline bounces differ";
        const StereoTake bounce = ReadWav(work / take.file);
        ASSERT_TRUE(bounce.ok);
        const auto note = MeasureNote(bounce.left, take.noteAt + 0.1);
        EXPECT_LT(distance(note, five), 0.5) << text(note) << "; program 5 " << text(five);
    }
}

// A note held across a program change ends without a click, offline and in real time: no step
// between two samples from the change on is larger than the largest the note itself makes
// while it plays on before the change. (Before, the load cut it from full level to zero.) In
// real time the load comes when the message thread has made it, some blocks after the change:
// the render lasts long enough for it to come before the note's end (the note is silent then).
TEST(RepeatableRender, ANoteHeldAcrossAProgramChangeEndsWithoutAStep)
{
    using ZephTest::HostChecks::WriteScore;
    using Bytes = std::vector<std::uint8_t>;
    ZephTest::ScratchFolder work;
    WriteScore(work / "song.mid", {{0.0, Bytes{0x90, 45, 110}}, {0.6, Bytes{0xC0, 0x05}}, {1.4, Bytes{0x80, 45, 0}}});
    // The program already chosen, chosen again, reloads it: the note ends the same way.
    WriteScore(work / "same.mid", {{0.0, Bytes{0xC0, 0x05}}, {0.1, Bytes{0x90, 45, 110}}, {0.6, Bytes{0xC0, 0x05}},
                                   {1.4, Bytes{0x80, 45, 0}}});
    WriteScore(work / "long.mid", {{0.0, Bytes{0x90, 45, 110}}, {0.6, Bytes{0xC0, 0x05}}, {19.0, Bytes{0x80, 45, 0}}});
    struct Take
    {
        const char* file;
        const char* score;
        const char* options;
        double seconds;
        double noteOff;
        HostRun run;
    };
    std::vector<Take> takes = {{"offline.wav", "song.mid", " 1.6 --offline", 1.6, 1.4, {}},
                               {"same.wav", "same.mid", " 1.6 --offline", 1.6, 1.4, {}},
                               {"realtime.wav", "long.mid", " 20", 20.0, 19.0, {}}};
    for (Take& take : takes)
        take.run = RunHost(work.Path(), "render " + Quote(ZEPH_VST3_BUNDLE) + " " + Quote(work / take.file)
                                            + " 48000 512" + take.options + " --midi " + Quote(work / take.score));
    for (const Take& take : takes) {
        SCOPED_TRACE(take.file);
        ASSERT_EQ(take.run.status, 0) << take.run.output;
        const StereoTake sound = ReadWav(work / take.file);
        ASSERT_TRUE(sound.ok);
        const float own = LargestStepBetween(sound, 0.3, 0.6);
        ASSERT_GT(own, 1e-3f) << "the note is silent before the change";
        const float after = LargestStepBetween(sound, 0.6, take.seconds);
        std::printf("  %s: largest step %.5f while the note plays, %.5f from the change on\n", take.file,
                    static_cast<double>(own), static_cast<double>(after));
        EXPECT_LE(after, own);
        // Still held, the note no longer sounds: the load ended it.
        EXPECT_LT(PeakDb(sound, take.noteOff - 0.4, take.noteOff), -80.0) << "the load did not end the note";
    }
}

} // namespace
