// The header's output meters and the voices panel's lights while the built bundle plays in JUCE's
// VST 3 hosting (zeph-vst3-host editor, real MIDI into the plug-in on the host's audio thread),
// read back as window pixels: a quiet note lights the left bar's base zone only; a loud chord at
// full volume reaches full scale, where the bar and its clip light turn red, and the clip light
// clears 1.5 s after the peak fell (the default reset mode); a four-note chord lights exactly four
// voice lights, which go dark 300 ms after the engine's last report for them. The recorded output
// says how loud each part was.

#include "HostRunner.h"
#include "HostTestHelpers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace {

using namespace ZephTest::Host;

using ZephTest::HostChecks::kScreen;

// The left meter (tools/make-gui.py): x 152..158; its bar from y 12 to 46 (34 rows), its clip
// light from y 6 to 10. A level's row is 12 + 34 x (1 - position).
constexpr int kMeterX = 154;
const std::pair<int, int> kBaseZone{kMeterX, 41};  // position 0.15 (about -43 dBFS)
const std::pair<int, int> kLowZone{kMeterX, 24};   // position 0.65 (about -15 dBFS), in the -18 dB zone
const std::pair<int, int> kClipLight{kMeterX, 8};
// The voice lights: 10 wide at a pitch of 14 from x 216, y 530..538.
std::pair<int, int> VoiceLight(int k)
{
    return {220 + 14 * k, 534};
}
using ZephTest::HostChecks::kTrack;

const std::string kBase = "25807B";
const std::string kLow = "3FD0C8";
const std::string kClip = "FF3B3B";
const std::string kLitSegment = "3FD0C8";

// Frames recorded up to the end of `stage`.
std::size_t FramesAt(const HostRun& run, const std::string& stage)
{
    for (const Record& record : run.All("recorded"))
        if (record.size() >= 3 && record[1] == stage)
            return static_cast<std::size_t>(std::atoll(record[2].c_str()));
    return 0;
}

// Frames recorded when the frame that `stage`'s probes read was captured (the end of the stage
// where the host gives no such field).
std::size_t FramesAtCapture(const HostRun& run, const std::string& stage)
{
    for (const Record& record : run.All("captured"))
        if (record.size() >= 3 && record[1] == stage)
            return static_cast<std::size_t>(std::atoll(record[2].c_str()));
    return FramesAt(run, stage);
}

// Within `tolerance` on each channel of the colour `expected` ("RRGGBB"): edges are smoothed.
bool PixelNear(const std::string& pixel, const std::string& expected, int tolerance = 40)
{
    if (pixel.size() != 6 || expected.size() != 6)
        return false;
    for (int c = 0; c < 3; ++c) {
        const int a = std::stoi(pixel.substr(static_cast<std::size_t>(2 * c), 2), nullptr, 16);
        const int b = std::stoi(expected.substr(static_cast<std::size_t>(2 * c), 2), nullptr, 16);
        if (std::abs(a - b) > tolerance)
            return false;
    }
    return true;
}

// The header's volume knob at the default level (stage `before`) and at full volume (`after`):
// the value arc (the accent) at 9 o'clock only, then at 3 o'clock too; its corner shows the
// header's own colour.
void ExpectVolumeKnob(const HostRun& run, const std::string& before, const std::string& after,
                      std::pair<int, int> left, std::pair<int, int> right, std::pair<int, int> corner)
{
    const std::string teal = "3FD0C8";
    EXPECT_TRUE(PixelNear(PixelAt(run, before, left), teal)) << PixelAt(run, before, left);
    EXPECT_FALSE(PixelNear(PixelAt(run, before, right), teal)) << PixelAt(run, before, right);
    EXPECT_TRUE(PixelNear(PixelAt(run, after, right), teal)) << PixelAt(run, after, right);
    EXPECT_EQ(PixelAt(run, before, corner), "181B20") << "the header behind the knob";
}

TEST(HostedMeters, QuietLoudAndChordLightTheirZonesTheClipLightAndOneVoiceLightPerNote)
{
    ZephTest::ScratchFolder work;
    const std::filesystem::path wav = work.Path() / "meters.wav";
    const std::filesystem::path quietShot = ArtifactFolder() / "meters-quiet.png";
    const std::filesystem::path loudShot = ArtifactFolder() / "meters-loud.png";
    std::string probes = Probe(kBaseZone) + Probe(kLowZone) + Probe(kClipLight);
    for (int k = 0; k < 8; ++k)
        probes += Probe(VoiceLight(k));
    // The chord's four notes (and their releases) reach one block together.
    const std::string chord = " --midi 0:903C7F+90407F+90437F+90487F";
    const std::string release = " --midi 0:803C00+804000+804300+804800";
    // Stages: midi1 quiet C4; shot1 after 0.4 s; midi2 its release; the chord at the default volume
    // (midi3), probed at once (wait3), 0.2 s on (wait4) and 0.7 s on (wait5); its release
    // (midi4); the loud chord (midi5, shot2); its release (midi6), then 0.6 s (wait8) and 1.6 s
    // more (wait9). The pauses are holds: the lights and bars are read at those times into notes
    // and releases the recording measures.
    const HostRun run = RunHost(
        work.Path(),
        "editor " + Quote(ZEPH_VST3_BUNDLE) + " --change-timeout 0.02 --record " + Quote(wav.string()) + probes +
            " --midi 0:903C20 --wait 0.4 --shot " + Quote(quietShot.string()) + " --midi 0:803C00 --wait 0.6" + chord +
            " --wait 0.02 --wait 0.2 --wait 0.5" + release + " --wait 0.6 --automate 'Master Volume=1.0'" + chord +
            " --wait 0.4 --shot " + Quote(loudShot.string()) + release + " --wait 0.6 --wait 1.6",
        kScreen, XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;

    // The quiet note: the base zone lit, the -18 dB zone and the clip light dark.
    EXPECT_EQ(PixelAt(run, "shot1", kBaseZone), kBase) << "screenshot: " << quietShot;
    EXPECT_EQ(PixelAt(run, "shot1", kLowZone), kTrack) << "screenshot: " << quietShot;
    EXPECT_EQ(PixelAt(run, "shot1", kClipLight), kTrack) << "screenshot: " << quietShot;

    // The chord: exactly four lights at once (the voices the engine took, after the quiet note's
    // own), none 0.7 s later although the notes are held.
    int lit = 0;
    for (int k = 0; k < 8; ++k) {
        const std::string pixel = PixelAt(run, "wait3", VoiceLight(k));
        EXPECT_TRUE(pixel == kLitSegment || pixel == kTrack) << "voice light " << k + 1 << ": " << pixel;
        lit += pixel == kLitSegment ? 1 : 0;
        EXPECT_EQ(PixelAt(run, "wait5", VoiceLight(k)), kTrack) << "voice light " << k + 1;
    }
    EXPECT_EQ(lit, 4) << run.output;
    // The held chord reaches the -18 dB zone: at once, or 0.2 s on when a busy machine brings the
    // meter's first steps late.
    EXPECT_TRUE(PixelAt(run, "wait3", kLowZone) == kLow || PixelAt(run, "wait4", kLowZone) == kLow)
        << "the chord reaches the -18 dB zone: " << PixelAt(run, "wait3", kLowZone) << " then "
        << PixelAt(run, "wait4", kLowZone);
    EXPECT_EQ(PixelAt(run, "wait3", kClipLight), kTrack);

    // Full volume: full scale turns the bar and its clip light red; the light stays while the
    // peak is falling and clears 1.5 s after.
    EXPECT_EQ(PixelAt(run, "shot2", kClipLight), kClip) << "screenshot: " << loudShot;
    EXPECT_EQ(PixelAt(run, "shot2", kBaseZone), kClip) << "screenshot: " << loudShot;
    EXPECT_EQ(PixelAt(run, "wait8", kClipLight), kClip);
    EXPECT_EQ(PixelAt(run, "wait9", kClipLight), kTrack);

    // What the host heard: the quiet note stayed under -18 dBFS, the loud chord reached full scale.
    SF_INFO info{};
    SNDFILE* file = sf_open(wav.string().c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << wav;
    std::vector<float> samples(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    const auto peakOf = [&](std::size_t from, std::size_t to) {
        float peak = 0.0f;
        for (std::size_t f = from; f < std::min(to, static_cast<std::size_t>(info.frames)); ++f)
            for (int c = 0; c < info.channels; ++c)
                peak = std::max(peak, std::abs(samples[f * static_cast<std::size_t>(info.channels) + c]));
        return 20.0 * std::log10(std::max(peak, 1e-9f));
    };
    const double quiet = peakOf(0, FramesAt(run, "midi2"));
    const double loud = peakOf(FramesAt(run, "automated"), FramesAt(run, "midi6"));
    EXPECT_LT(quiet, -18.0) << "the quiet note";
    EXPECT_GT(quiet, -45.0) << "the quiet note";
    EXPECT_GE(loud, -0.01) << "the loud chord";
}

// The meters' scale (the "ppm" mapping): a position 0..1 for an amplitude.
double PpmPosition(double x)
{
    const double c = std::log10(std::max(x, 1e-12));
    if (x > 0.1)
        return 0.5 * c + 1.0;
    if (x > 0.031622775)
        return 0.4 * c + 0.9;
    if (x > 0.01)
        return 0.3 * c + 0.75;
    if (x > 0.0031622776)
        return 0.15 * c + 0.45;
    if (x > 0.001)
        return 0.05 * c + 0.2;
    if (x > 0.00031622776)
        return 0.1 * c + 0.35;
    return 0.0;
}

// A held note's level on the left meter: the topmost lit row of the bar (its peak mark, held for
// 0.4 s) sits where the scale puts the recorded peak, between the peak of the last 0.1 s before the
// probed frame was captured and the loudest of the take until then (a row's give either way for the
// bar's integer rows). The audio is cut where the host captured that frame, not where the step's
// records were printed (later, by as long as the machine kept the host waiting): the bar shows the
// peak held 0.4 s of the levels that had reached the editor, which trail the audio thread's blocks
// by the controller's and the editor's timers, and a loaded machine runs all three late.
TEST(HostedMeters, TheLeftBarsLitHeightIsWhereTheScalePutsTheRecordedPeak)
{
    ZephTest::ScratchFolder work;
    const std::filesystem::path wav = work.Path() / "height.wav";
    std::string probes;
    for (int y = 12; y < 46; ++y)
        probes += Probe({kMeterX, y});
    // Stages: midi1 the note; wait1 0.8 s on, wait2 0.5 s more.
    const HostRun run = RunHost(work.Path(),
                                "editor " + Quote(ZEPH_VST3_BUNDLE) + " --change-timeout 0.02 --record "
                                    + Quote(wav.string()) + probes + " --midi 0:903C60 --wait 0.8 --wait 0.5",
                                kScreen, XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;
    const StereoTake take = ReadWav(wav.string());
    ASSERT_TRUE(take.ok) << wav;
    for (const std::string stage : {"wait1", "wait2"}) {
        SCOPED_TRACE(stage);
        int top = -1;
        for (int y = 12; y < 46 && top < 0; ++y)
            if (PixelAt(run, stage, {kMeterX, y}) != kTrack)
                top = y;
        ASSERT_GE(top, 0) << "the bar is lit";
        const std::size_t to = std::min(FramesAtCapture(run, stage), take.left.size());
        const auto peakOver = [&](double seconds) {
            const std::size_t from = to - std::min(to, static_cast<std::size_t>(seconds * take.rate));
            float peak = 0.0f;
            for (std::size_t n = from; n < to; ++n)
                peak = std::max(peak, std::abs(take.left[n]));
            return static_cast<double>(peak);
        };
        // A level's row is 12 + 34 x (1 - position). The peak mark's hold and the level's path are
        // counted by timers, which a loaded machine runs late: the bar may still show any level of
        // the note so far, never one louder than the loudest recorded.
        const double lowest = 12.0 + 34.0 * (1.0 - PpmPosition(peakOver(0.1)));
        const double highest = 12.0 + 34.0 * (1.0 - PpmPosition(peakOver(static_cast<double>(to) / take.rate)));
        EXPECT_GE(top, std::floor(highest) - 1) << "loudest " << 20.0 * std::log10(peakOver(static_cast<double>(to) / take.rate)) << " dBFS";
        EXPECT_LE(top, std::ceil(lowest) + 1) << "peak " << 20.0 * std::log10(peakOver(0.1)) << " dBFS";
        RecordProperty(stage + "_top_row", top);
        RecordProperty(stage + "_rows_the_peaks_give", std::to_string(highest) + " " + std::to_string(lowest));
    }
}

// What the editor's widget showed at a "text" step (the host's --text): its text with line breaks
// and tabs unescaped; "missing" when the step printed none.
std::string TextAt(const HostRun& run, const std::string& stage)
{
    for (const Record& record : run.All("text"))
        if (record.size() >= 3 && record[1] == stage) {
            const std::string escaped = record.size() >= 4 ? record[3] : "";
            std::string text;
            for (std::size_t i = 0; i < escaped.size(); ++i) {
                if (escaped[i] == '\\' && i + 1 < escaped.size()) {
                    const char next = escaped[++i];
                    text += next == 'n' ? '\n' : next == 't' ? '\t' : next;
                } else {
                    text += escaped[i];
                }
            }
            return text;
        }
    return "missing";
}

// The header's peak readout ("Output Peak") read back as the hosted editor shows it, through the
// plug-in's text query, while a chord of three octaves (A3, A4, A5, the second oscillator silent:
// one steady periodic wave) is held: the text is the level in dB with one decimal and " dB" and a
// line break, and its number is the peak the recording holds within 0.06 dB. The readout shows
// the louder channel's peak of the engine's last report when its reset time (1.5 s) ran out, so
// it is compared with the peaks of every stretch of 10 ms or more the recording holds in the
// 1.9 s before the read (the reset time, a tick and the report's own interval): a held chord's
// stretches agree within a few hundredths of a dB, which the test asserts too, so the check pins
// the number; and with the same chord rendered offline by the host (held from 1.5 s). Before the
// chord it reads "-inf"; 3 s after the release, when the last reports were silence, "-inf" again.
TEST(HostedMeters, ThePeakReadoutShowsTheRecordedPeakOfAHeldChord)
{
    ZephTest::ScratchFolder work;
    const std::filesystem::path wav = work.Path() / "peak.wav";
    const std::filesystem::path shot = ArtifactFolder() / "meters-peak-readout.png";
    const std::string chord = " --midi 0:903964+904564+905164";
    const std::string release = " --midi 0:803900+804500+805100";
    // Stages: automated (the second oscillator off), text1 before the chord, text2 a caption;
    // midi1 the chord; wait1 3.5 s on, text3; wait2 1.6 s more, text4 (shot1); midi2 the release;
    // wait3 3 s on, text5. The pauses are holds: the readout is read that long into the chord and
    // its release.
    const HostRun run = RunHost(work.Path(),
                                "editor " + Quote(ZEPH_VST3_BUNDLE) + " --change-timeout 0.02 --record "
                                    + Quote(wav.string()) + " --automate 'Osc 2 Level=0' --text 'Output Peak'"
                                    + " --text 'Functions Caption'" + chord
                                    + " --wait 3.5 --text 'Output Peak' --wait 1.6 --text 'Output Peak' --shot "
                                    + Quote(shot.string()) + release + " --wait 3 --text 'Output Peak'",
                                kScreen, XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;
    const StereoTake take = ReadWav(wav.string());
    ASSERT_TRUE(take.ok) << wav;
    // The same notes rendered offline by the same host, at the editor's rate (48 kHz).
    const std::filesystem::path offlineWav = work.Path() / "peak-offline.wav";
    const HostRun offline = RunHost(work.Path(), "render " + Quote(ZEPH_VST3_BUNDLE) + " " + Quote(offlineWav.string())
                                                     + " 48000 512 3.5 --note 57:100:0:3.5 --note 69:100:0:3.5"
                                                       " --note 81:100:0:3.5 --param-norm 'Osc 2 Level=0' --offline");
    ASSERT_EQ(offline.status, 0) << offline.output;
    const StereoTake rendered = ReadWav(offlineWav.string());
    ASSERT_TRUE(rendered.ok && rendered.rate == take.rate) << offlineWav;
    EXPECT_EQ(TextAt(run, "text1"), "-inf") << run.output;
    // A widget of a page not shown answers too (the MOD page's caption, by its title).
    EXPECT_EQ(TextAt(run, "text2"), "FUNCTIONS") << run.output;

    // Peaks of a take's 5 ms chunks (the louder channel), in dBFS.
    const std::size_t chunk = static_cast<std::size_t>(take.rate / 200);
    const auto chunkPeaksOf = [chunk](const StereoTake& t) {
        std::vector<double> peaks;
        for (std::size_t from = 0; from + chunk <= t.left.size(); from += chunk) {
            float peak = 0.0f;
            for (std::size_t n = from; n < from + chunk; ++n)
                peak = std::max({peak, std::abs(t.left[n]), std::abs(t.right[n])});
            peaks.push_back(20.0 * std::log10(std::max(peak, 1e-9f)));
        }
        return peaks;
    };
    const std::vector<double> chunkPeaks = chunkPeaksOf(take);
    // The offline chord held from 1.5 s to its end.
    const std::vector<double> offlinePeaks = chunkPeaksOf(rendered);
    ASSERT_GT(offlinePeaks.size(), 680u);
    const double offlineLowest = *std::min_element(offlinePeaks.begin() + 300, offlinePeaks.begin() + 680);
    const double offlineHighest = *std::max_element(offlinePeaks.begin() + 300, offlinePeaks.begin() + 680);
    RecordProperty("offline_peaks_dbfs", std::to_string(offlineLowest) + " " + std::to_string(offlineHighest));
    for (const std::string stage : {"text3", "text4"}) {
        SCOPED_TRACE(stage);
        const std::string text = TextAt(run, stage);
        // "-12.3 dB" and a line break: a sign, digits, one decimal, the unit.
        ASSERT_GE(text.size(), 6u) << text;
        EXPECT_EQ(text.substr(text.size() - 4), " dB\n") << text;
        const std::string number = text.substr(0, text.size() - 4);
        const std::size_t point = number.find('.');
        ASSERT_NE(point, std::string::npos) << text;
        EXPECT_EQ(number.size() - point, 2u) << "one decimal: " << text;
        const double shown = std::atof(number.c_str());
        // Over the 1.9 s before the read: a stretch of 10 ms or more holds a whole chunk, so its
        // peak lies between the lowest chunk's and the highest chunk's.
        const std::size_t end = std::min(FramesAt(run, stage) / chunk, chunkPeaks.size());
        const std::size_t span = static_cast<std::size_t>(1.9 * 200);
        ASSERT_GT(end, span) << run.output;
        double lowest = 0.0, highest = -200.0;
        for (std::size_t c = end - span; c < end; ++c) {
            lowest = std::min(lowest, chunkPeaks[c]);
            highest = std::max(highest, chunkPeaks[c]);
        }
        EXPECT_GE(shown, lowest - 0.06) << text << "; the recorded peaks " << lowest << " to " << highest << " dBFS";
        EXPECT_LE(shown, highest + 0.06) << text << "; the recorded peaks " << lowest << " to " << highest << " dBFS";
        EXPECT_LT(highest - lowest, 0.1) << "a steady chord: its stretches' peaks agree";
        // And the same notes rendered offline.
        EXPECT_GE(shown, offlineLowest - 0.06) << text << "; offline " << offlineLowest << " to " << offlineHighest;
        EXPECT_LE(shown, offlineHighest + 0.06) << text << "; offline " << offlineLowest << " to " << offlineHighest;
        RecordProperty(stage + "_readout", text.substr(0, text.size() - 1));
        RecordProperty(stage + "_recorded_peaks_dbfs", std::to_string(lowest) + " " + std::to_string(highest));
    }
    EXPECT_EQ(TextAt(run, "text5"), "-inf") << "after the release; screenshot: " << shot;
}

// The header's clip light in the other reset modes, each chosen from the main menu ("Meter Peak
// Reset" under the settings button): in 3 s it is still lit 2.2 s after a full-scale chord's
// release (the default 1.5 s mode has cleared it by then) and dark 4 s after; in Hold it is still
// lit 4 s after the release and a click on it clears it.
TEST(HostedMeters, TheClipLightClearsThreeSecondsAfterThePeakOrStaysUntilClickedInHold)
{
    ZephTest::ScratchFolder work;
    const std::filesystem::path shot = ArtifactFolder() / "meters-menu.png";
    const std::string chord = " --midi 0:903C7F+90407F+90437F+90487F";
    const std::string release = " --midi 0:803C00+804000+804300+804800";
    // The settings button, the menu's "Meter Peak Reset" row and its sub-menu's "Hold" and "3 s"
    // rows (window pixels: the menus open there on the test host's screen).
    const std::string menu = " --click 984,28 --wait-window 10 --click 1041,226 --wait 0.5";
    // Stages: the menu (click1, click2, wait1); 3 s chosen (click3); wait2 before the chord; the
    // chord (midi1), wait3 0.4 s on; its release (midi2), wait4 2.2 s on, wait5 1.8 s more; the
    // menu again (click4, click5, wait6), Hold chosen (click6); the chord (midi3), wait7; its
    // release (midi4), wait8 4 s on; click7 on the light, wait9. The pauses are holds: the light's
    // hold times (3 s, Hold) are measured against them.
    const HostRun run = RunHost(
        work.Path(),
        "editor " + Quote(ZEPH_VST3_BUNDLE) + " --change-timeout 0.02" + Probe(kClipLight) + menu
            + " --click 1146,280 --automate 'Master Volume=1.0' --wait 0.3" + chord + " --wait 0.4" + release
            + " --wait 2.2 --wait 1.8" + menu + " --screen-shot " + Quote(shot.string()) + " --click 1150,244"
            + chord + " --wait 0.4" + release + " --wait 4 --click 154,8 --wait 0.3",
        kScreen, XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(PixelAt(run, "wait2", kClipLight), kTrack) << "before the chord";
    EXPECT_EQ(PixelAt(run, "wait3", kClipLight), kClip) << "the chord reaches full scale";
    EXPECT_EQ(PixelAt(run, "wait4", kClipLight), kClip) << "3 s: still lit 2.2 s after the release";
    EXPECT_EQ(PixelAt(run, "wait5", kClipLight), kTrack) << "3 s: dark 4 s after the release";
    EXPECT_EQ(PixelAt(run, "wait6", kClipLight), kTrack) << "the menu open again";
    EXPECT_EQ(PixelAt(run, "wait7", kClipLight), kClip) << "the chord again; menu: " << shot;
    EXPECT_EQ(PixelAt(run, "wait8", kClipLight), kClip) << "Hold: still lit 4 s after the release";
    EXPECT_EQ(PixelAt(run, "wait9", kClipLight), kTrack) << "Hold: a click clears it";
}

// The EFFECTS page (slot 1 a compressor driven far over its threshold): the gain-reduction bar
// lights while a chord plays and is back at rest a second after its release. The MOD page: the
// first function's clock stays put while nothing moves it, turns while a note plays with the
// function on. The header's OpenGL knobs: the volume arc over the backdrop of the header, growing
// when the volume is turned up.
TEST(HostedMeters, TheCompressorBarTheFunctionClockAndTheMasterKnobsFollowWhatPlays)
{
    ZephTest::ScratchFolder work;
    const std::filesystem::path effectsShot = ArtifactFolder() / "meters-compressor.png";
    const std::filesystem::path clockShot = ArtifactFolder() / "meters-clock.png";
    // The compressor's bar on its page's caption row (tools/make-gui.py, EFFECTS page): x 160..1196,
    // y 266..272.
    const std::pair<int, int> barStart{168, 269}, barMiddle{600, 269};
    // The volume knob (x 1072..1104, y 4..36): the arc's 9 o'clock and 3 o'clock points, a corner.
    const std::pair<int, int> volumeLeft{1077, 21}, volumeRight{1098, 21}, volumeCorner{1073, 5};
    // The first function's clock (MOD page): centre 883,109, radius 9; probes on a ring of 7.
    std::vector<std::pair<int, int>> ring;
    for (int k = 0; k < 8; ++k) {
        const double a = k * 3.14159265358979 / 4.0;
        ring.push_back({static_cast<int>(std::lround(883 + 7 * std::sin(a))),
                        static_cast<int>(std::lround(109 - 7 * std::cos(a)))});
    }
    std::string probes = Probe(barStart) + Probe(barMiddle) + Probe(volumeLeft) + Probe(volumeRight) + Probe(volumeCorner);
    for (const auto& point : ring)
        probes += Probe(point);
    const std::string chord = " --midi 0:903C7F --midi 0:90407F --midi 0:90437F --midi 0:90487F";
    const std::string release = " --midi 0:803C00 --midi 0:804000 --midi 0:804300 --midi 0:804800";
    // The first function's curve: a triangle over a cycle of 1 s (its default rate), up to full
    // level at half the cycle, its two segments straight. (The default curve, every point at time
    // 0, holds one level: its reports stay put but for rounding, and the clock then moved only
    // with a blip, since a value that falls at all reads as a wrap.)
    const std::string curve = " --automate 'Function 1 Point 2 Time=0.5' --automate 'Function 1 Point 2 Level=1'"
                              " --automate 'Function 1 Point 3 Time=1' --automate 'Function 1 Segment 1 Tension=0.5'"
                              " --automate 'Function 1 Segment 2 Tension=0.5'";
    // The bar lights once the chord's blocks have played, and goes back to rest once its release
    // has: on a loaded machine either comes later than a fixed time, so each is waited for.
    const std::string amber = "FF9F43";
    const auto barShows = [&](const std::string& colour) {
        std::string steps;
        for (const auto& point : {barStart, barMiddle})
            steps += " --wait-pixel " + Spot(point) + "," + colour + ",0,10";
        return steps;
    };
    const std::string lit = barShows(amber), atRest = barShows(kTrack);
    // Stages: click1 EFFECTS; the compressor set up; wait1; the chord (midi1..4), the bar lit, wait2
    // 0.6 s on (shot1); its release (midi5..8), the bar at rest, wait3 1.2 s on; click2 MOD; wait4 and wait5 (the default
    // curve, the function off); the curve, the function on and midi9 the note (restarting it),
    // wait6 0.5 s on, wait7 2 s on, wait8 2.5 s on (shot2); midi10 its release; the function off
    // and the volume up ("automated"); wait9 2.5 s on; the idle measure. The pauses are holds:
    // the bar and the function's clock are read at those times into the notes.
    const HostRun run = RunHost(
        work.Path(),
        "editor " + Quote(ZEPH_VST3_BUNDLE) + " --change-timeout 0.02" + probes +
            " --click " + Spot(Header::kEffectsTab) + " --automate 'FX 1 Type=0.7778' --automate 'FX 1 Comp Input=1'"
            " --automate 'FX 1 Comp Threshold=0' --wait 0.3" + chord + lit + " --wait 0.6 --shot " +
            Quote(effectsShot.string()) + release + atRest + " --wait 1.2 --click " + Spot(Header::kModTab) +
            " --wait 0.3 --wait 0.3" + curve +
            " --automate 'Function 1=1' --automate 'Function 1 Amount=1' --midi 0:903C60 --wait 0.5 --wait 1.5"
            " --wait 0.5 --shot " + Quote(clockShot.string()) +
            " --midi 0:803C00 --automate 'Function 1=0' --automate 'Master Volume=1' --wait 2.5 --idle-step 1",
        kScreen, XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;

    // The compressor: at rest before the chord, lit while it plays, at rest after it.
    for (const auto& point : {barStart, barMiddle}) {
        EXPECT_EQ(PixelAt(run, "wait1", point), kTrack) << "before the chord";
        EXPECT_EQ(PixelAt(run, "wait2", point), amber) << "screenshot: " << effectsShot;
        EXPECT_EQ(PixelAt(run, "wait3", point), kTrack) << "after the chord";
    }

    // The clock: what the ring shows at a stage.
    const auto ringAt = [&](const std::string& stage) {
        std::string seen;
        for (const auto& point : ring)
            seen += PixelAt(run, stage, point) + " ";
        return seen;
    };
    EXPECT_EQ(ringAt("wait4"), ringAt("wait5")) << "nothing moves the function: the clock stays put";
    EXPECT_EQ(ringAt("wait4").find("missing"), std::string::npos) << run.output;
    // (The engine reports a function's output every 31st of its blocks, a few dozen milliseconds.)
    EXPECT_NE(ringAt("wait6"), ringAt("wait5")) << "the clock moves within 0.5 s of the note; screenshot: " << clockShot;
    EXPECT_NE(ringAt("wait8"), ringAt("wait7")) << "the clock turns on while the note plays; screenshot: " << clockShot;

    // What the window drew in the second after the function went off and the note ended is
    // recorded, not asserted: the engine goes on reporting a function that ran once.
    const std::vector<Record> idle = run.All("idle-step");
    ASSERT_EQ(idle.size(), 1u) << run.output;
    ASSERT_GE(idle[0].size(), 5u) << run.output;
    RecordProperty("idle_damage_reports_after_the_note", idle[0][4]);

    // The volume knob, painted in software here: the default level's arc reaches 9 o'clock, not
    // 3 o'clock; full volume reaches both.
    ExpectVolumeKnob(run, "wait1", "wait9", volumeLeft, volumeRight, volumeCorner);
}

// The drive's clip light on the EFFECTS page (slot 2 a drive after a compressor that lifts the
// chord by 36 dB, the drive's mix at 0, so what the host records is the drive's own input): dark
// before the chord, glowing as bright as the clipping level the drive reports while it plays, at
// full drive and at half drive, and dark again after the release. The level is worked out from the
// recording as the effect works it out (its input's envelope over 0.2 s, the drive, the light's
// slope and offset), over the quarter second before each probe (the editor shows the report of a
// block already played).
TEST(HostedMeters, TheDriveClipLightGlowsAsTheDriveReportsItsClipping)
{
    ZephTest::ScratchFolder work;
    const std::filesystem::path wav = work.Path() / "drive.wav";
    const std::filesystem::path shot = ArtifactFolder() / "meters-drive.png";
    // The light (tools/make-gui.py, EFFECTS page, a drive page): x 1252..1264, y 264..276. The
    // EFFECT 2 tab: x 116..204, y 142..164.
    const Point light{1258, 270};
    const std::string chord = " --midi 0:903C7F+90407F+90437F+90487F";
    const std::string release = " --midi 0:803C00+804000+804300+804800";
    // Stages: click1 EFFECTS; the slots set up; click2 EFFECT 2; wait1 (before the chord);
    // midi1 the chord, wait2 1.2 s on (full drive, shot1); half drive, wait3 1 s on; midi2 its
    // release, wait4 1.5 s on.
    const HostRun run = RunHost(
        work.Path(),
        "editor " + Quote(ZEPH_VST3_BUNDLE) + " --change-timeout 0.02 --record " + Quote(wav.string()) + Probe(light)
            + " --click " + Spot(Header::kEffectsTab) + " --automate 'Master Volume=0' --automate 'FX 1 Type=0.7778'"
              " --automate 'FX 1 Comp Threshold=1' --automate 'FX 1 Comp Output=1' --automate 'FX 2 Type=0.6667'"
              " --automate 'FX 2 Drive=1' --automate 'FX 2 Drive Mix=0' --click 160,153 --wait 0.5"
            + chord + " --wait 1.2 --shot " + Quote(shot.string()) + " --automate 'FX 2 Drive=0.5' --wait 1.0 --idle-step 1"
            + release + " --wait 1.5",
        kScreen, XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;
    const StereoTake take = ReadWav(wav.string());
    ASSERT_TRUE(take.ok) << wav;

    // The drive's input: the recording without the master gain (238.86 at -60 dB).
    const double gain = 238.86 * 0.001;
    const double coefficient = 1.0 - std::exp(-5.0 / take.rate);
    std::vector<double> envelope(take.left.size());
    double e = 0.0;
    for (std::size_t n = 0; n < take.left.size(); ++n) {
        e += (std::abs(take.left[n] / gain) - e) * coefficient;
        envelope[n] = e;
    }
    // The light's level as the drive reports it over the quarter second before `stage`: its
    // lowest and highest.
    const auto reported = [&](const std::string& stage, double drive) {
        const std::size_t to = std::min(FramesAt(run, stage), envelope.size());
        const std::size_t from = to - std::min(to, static_cast<std::size_t>(take.rate / 4));
        std::pair<double, double> range{1.0, 0.0};
        for (std::size_t n = from; n < to; ++n) {
            const double level = std::clamp(drive * envelope[n] * 3.1565657 - 0.010101011, 0.0, 1.0);
            range = {std::min(range.first, level), std::max(range.second, level)};
        }
        return range;
    };
    // The level the light shows: the lit red over the dark track, as opaque as the level.
    const auto shown = [&](const std::string& stage) {
        const std::string pixel = PixelAt(run, stage, light);
        if (pixel.size() != 6)
            return -1.0;
        return (std::stoi(pixel.substr(0, 2), nullptr, 16) - 0x2E) / double(0xFF - 0x2E);
    };

    EXPECT_EQ(PixelAt(run, "wait1", light), kTrack) << "before the chord";
    const auto full = reported("wait2", 1.0);
    const auto half = reported("wait3", 0.5);
    EXPECT_GT(full.first, 0.3) << "the chord clips the drive well over its light's offset";
    EXPECT_GE(shown("wait2"), full.first - 0.06) << PixelAt(run, "wait2", light) << "; screenshot: " << shot;
    EXPECT_LE(shown("wait2"), full.second + 0.06) << PixelAt(run, "wait2", light) << "; screenshot: " << shot;
    EXPECT_GE(shown("wait3"), half.first - 0.06) << PixelAt(run, "wait3", light);
    EXPECT_LE(shown("wait3"), half.second + 0.06) << PixelAt(run, "wait3", light);
    EXPECT_LT(shown("wait3"), shown("wait2") - 0.1) << "half the drive, a dimmer light";
    RecordProperty("drive_light_full", PixelAt(run, "wait2", light));
    RecordProperty("drive_light_half", PixelAt(run, "wait3", light));
    EXPECT_EQ(PixelAt(run, "wait4", light), kTrack) << "after the release";
    // What a second of the held chord costs, the meters and the light animating (the process's
    // CPU, the plug-in's audio included) and the drawings that reached the window: recorded, not
    // asserted (a CPU share over a wall-clock second depends on the machine's load).
    const std::vector<Record> animating = run.All("idle-step");
    ASSERT_EQ(animating.size(), 1u) << run.output;
    ASSERT_GE(animating[0].size(), 5u) << run.output;
    RecordProperty("animating_cpu_percent", animating[0][3]);
    RecordProperty("animating_damage_reports", animating[0][4]);
    std::printf("meters animating: cpu %s %%, %s drawings in a second\n", animating[0][3].c_str(), animating[0][4].c_str());
}

// The same knobs drawn through OpenGL (the display offers it; no library counts as missing).
TEST(HostedMeters, TheMasterKnobsDrawnThroughOpenGLShowTheirArcsOverTheHeader)
{
    // At the editor's own size, and at a host's content scale of 200 %, where the frame draws the
    // knob too, at two pixels a unit (the base under the scaled root had filled the place the root
    // leaves to the frame black). At 200 % each probe is the four pixels of the editor's one, any
    // of which may carry the arc's full colour.
    for (const int scale : {1, 2}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        ZephTest::ScratchFolder work;
        const auto pixels = [scale](std::pair<int, int> p) {
            std::vector<std::pair<int, int>> all;
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx)
                    all.emplace_back(p.first * scale + dx, p.second * scale + dy);
            return all;
        };
        const std::pair<int, int> volumeLeft{1077, 21}, volumeRight{1098, 21}, volumeCorner{1073, 5};
        std::string probes;
        for (const auto& p : {volumeLeft, volumeRight, volumeCorner})
            for (const auto& q : pixels(p))
                probes += Probe(q);
        // The probes are read once the window shows each state (an OpenGL frame may come a while
        // after the first one): the header behind the knob and the arc at the default level, then
        // the arc at full volume. A wait that runs out leaves the probes to tell what the window
        // showed instead.
        const auto waitFor = [scale](std::pair<int, int> p, const char* colour, int tolerance) {
            return " --wait-pixel " + std::to_string(p.first * scale) + "," + std::to_string(p.second * scale) + ","
                   + colour + "," + std::to_string(tolerance) + ",30";
        };
        const HostRun run = RunHost(work.Path(),
                                    "editor " + Quote(ZEPH_VST3_BUNDLE) + " --scale " + std::to_string(scale)
                                        + " --change-timeout 0.05" + probes + waitFor(volumeCorner, "181B20", 2)
                                        + waitFor(volumeLeft, "3FD0C8", 40) + " --automate 'Master Volume=1'"
                                        + waitFor(volumeRight, "3FD0C8", 40),
                                    "-screen 0 2800x2000x24 +extension GLX", XServer::kPrivate, "env ZEPH_UNAVAILABLE_LIBRARIES= ");
        ASSERT_EQ(run.status, 0) << run.output;
        const std::vector<Record> drawing = run.All("drawing");
        ASSERT_FALSE(drawing.empty()) << run.output;
        if (drawing[0].size() < 2 || drawing[0][1] != "1")
            GTEST_SKIP() << "no OpenGL on this display: " << run.output;
        const auto teal = [&](const std::string& stage, std::pair<int, int> p) {
            std::string seen;
            for (const auto& q : pixels(p)) {
                seen += PixelAt(run, stage, q) + " ";
                if (PixelNear(PixelAt(run, stage, q), "3FD0C8"))
                    return testing::AssertionSuccess() << seen;
            }
            return testing::AssertionFailure() << seen;
        };
        EXPECT_TRUE(teal("wait-pixel2", volumeLeft)) << "the arc at the default level\n" << run.output;
        EXPECT_FALSE(teal("wait-pixel2", volumeRight)) << "no arc past the default level";
        EXPECT_TRUE(teal("wait-pixel3", volumeRight)) << "the arc at full volume\n" << run.output;
        for (const auto& q : pixels(volumeCorner))
            EXPECT_EQ(PixelAt(run, "wait-pixel2", q), "181B20") << "the header behind the knob";
    }
}

} // namespace
