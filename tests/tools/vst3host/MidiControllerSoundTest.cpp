// A MIDI controller sent by the JUCE host in its MIDI buffer reaches the parameter the user's MIDI
// learn file assigns it to: the host asks the plug-in's MIDI mapping, sends the controller as a
// helper-parameter change, and the filter closes. Measured in the spectrum of a copy of the bundle
// whose user folder holds the assignment.

#include "HostRunner.h"
#include "HostTestHelpers.h"

#include "support/SoundAnalysis.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace {

using namespace ZephTest::Host;
using namespace ZephTest::Sound;

using ZephTest::HostChecks::kRate;

// A format-0 MIDI file at 120 bpm (960 ticks a second): A2 held from 0 to 2.5 s on channel 1,
// controller `cc` at 127 from the start and at 0 from 1.5 s.
void WriteControllerScore(const std::string& path, std::uint8_t cc)
{
    const std::vector<std::uint8_t> events = {
        0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, // tempo: 500000 us a quarter
        0x00, 0xB0, cc,   0x7F,                   // controller at 127
        0x00, 0x90, 0x2D, 0x64,                   // A2 on
        0x8B, 0x20, 0xB0, cc,   0x00,             // 1440 ticks later: controller at 0
        0x87, 0x40, 0x80, 0x2D, 0x40,             // 960 ticks later: A2 off
        0x00, 0xFF, 0x2F, 0x00,                   // end of track
    };
    std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    const auto size = static_cast<std::uint32_t>(events.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(static_cast<std::uint8_t>(size >> shift));
    file.insert(file.end(), events.begin(), events.end());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

// The same note with controller 74 sent only while MIDI learn is armed on the cutoff: at 64 just
// after the note (the value that binds it), at 127 from 0.3 s and at 0 from 1.5 s.
void WriteLearnScore(const std::string& path)
{
    const std::vector<std::uint8_t> events = {
        0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, // tempo: 500000 us a quarter
        0x00, 0x90, 0x2D, 0x64,                   // A2 on
        0x30, 0xB0, 74,   0x40,                   // 0.05 s: controller 74 at 64 (learned)
        0x81, 0x70, 0xB0, 74,   0x7F,             // 0.3 s: at 127
        0x89, 0x00, 0xB0, 74,   0x00,             // 1.5 s: at 0
        0x87, 0x40, 0x80, 0x2D, 0x40,             // 2.5 s: A2 off
        0x00, 0xFF, 0x2F, 0x00,                   // end of track
    };
    std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    const auto size = static_cast<std::uint32_t>(events.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(static_cast<std::uint8_t>(size >> shift));
    file.insert(file.end(), events.begin(), events.end());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

// The user's MIDI learn file: controller 7 of channel 1 drives the filter cutoff.
std::string LearnFile(bool withAssignment)
{
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n<defaultmidiconfig name=\"Desk\"/>\n"
                       "<midiconfig name=\"Desk\">\n")
           + (withAssignment ? "<assignment controller=\"7\" channel=\"0\" param=\"Filter_Freq\" min=\"0\" max=\"1\"/>\n" : "")
           + "</midiconfig>\n</rootnode>\n";
}

// Mean square of the part of x[offset .. offset + n) above `hz` (n a power of two).
double PowerAboveFrom(const Signal& x, std::size_t offset, std::size_t n, double hz)
{
    const Spectrum spectrum = PowerSpectrum(x, kRate, offset, n, Window::Hann);
    double above = 0.0;
    for (std::size_t k = spectrum.BinOf(hz) + 1; k < spectrum.power.size(); ++k)
        above += spectrum.power[k];
    return above;
}

class MidiControllerThroughHost : public ::testing::Test
{
protected:
    // Renders the score with a copy of the bundle, the test's own user folder holding the learn
    // file, and answers the drop in dB of the power above 2 kHz from before to after the
    // controller moved.
    double RenderDrop(bool withAssignment, std::uint8_t cc)
    {
        const std::filesystem::path bundle = work.Path() / "zeph_vst3.vst3";
        ZephTest::CopyBundle(ZEPH_VST3_BUNDLE, bundle);
        std::filesystem::create_directories(home.UserFolder());
        ZephTest::WriteFile(home.UserFolder() / "plugin.prefmidi.xml", LearnFile(withAssignment));
        WriteControllerScore(work / "score.mid", cc);
        const std::string wav = work / "take.wav";
        const HostRun run = RunHost(work.Path(), "render " + Quote(bundle.string()) + " " + Quote(wav) + " "
                                                     + std::to_string(kRate) + " 256 2.6 --midi score.mid");
        EXPECT_EQ(run.status, 0) << run.output;
        const StereoTake take = ReadWav(wav);
        EXPECT_TRUE(take.ok) << run.output;
        if (!take.ok)
            return 0.0;
        EXPECT_EQ(run.All("nonfinite").size(), 1u) << run.output;
        if (!run.All("nonfinite").empty()) {
            EXPECT_EQ(run.All("nonfinite")[0].at(1), "0") << "NaN or infinite samples";
        }
        // Windows of 2^15 frames (0.68 s) before (0.7 ..) and after (1.75 ..) the move at 1.5 s.
        const std::size_t n = 32768;
        const double before = PowerAboveFrom(take.left, static_cast<std::size_t>(0.7 * kRate), n, 2000.0);
        const double after = PowerAboveFrom(take.left, static_cast<std::size_t>(1.75 * kRate), n, 2000.0);
        // The partials above 2 kHz carry real power: well over -50 dBFS with the controller's
        // filter wide open, over -60 dBFS at the patch's own cutoff.
        EXPECT_GT(10.0 * std::log10(before), withAssignment ? -50.0 : -60.0) << run.output;
        return 10.0 * std::log10(before / std::max(after, 1e-30));
    }

    ZephTest::ScratchFolder work;
    ZephTest::PluginDataHome home{ZEPH_VST3_BUNDLE};
};

TEST_F(MidiControllerThroughHost, AnAssignedControllerClosesTheFilter)
{
    const double drop = RenderDrop(true, 7);
    EXPECT_GE(drop, 20.0) << "the filter did not follow controller 7";
}

TEST_F(MidiControllerThroughHost, WithoutAnAssignmentTheControllerLeavesTheSoundAlone)
{
    const double drop = RenderDrop(false, 7);
    EXPECT_LT(std::abs(drop), 3.0);
}

// JUCE's host sends controllers inside process. With learn armed on the cutoff, the first
// controller 74 binds it, and the next values open and close the filter: measured in the spectrum.
TEST_F(MidiControllerThroughHost, AControllerInsideProcessIsLearnedAndThenDrivesTheCutoff)
{
    const std::filesystem::path bundle = work.Path() / "zeph_vst3.vst3";
    ZephTest::CopyBundle(ZEPH_VST3_BUNDLE, bundle);
    WriteLearnScore(work / "learn.mid");
    // In order: nothing learned yet; learn armed; a later session, with the learned assignment
    // in the user's MIDI-learn file.
    struct Case
    {
        const char* name;
        bool armed;
        bool drives;
    };
    for (const Case& c : {Case{"before learning", false, false}, Case{"learn armed", true, true},
                          Case{"a later session", false, true}}) {
        SCOPED_TRACE(c.name);
        const std::string wav = work / "learn.wav";
        const HostRun run = RunHost(work.Path(), "render " + Quote(bundle.string()) + " " + Quote(wav) + " "
                                                     + std::to_string(kRate) + " 256 2.6 --midi learn.mid"
                                                     + (c.armed ? " --learn 'Filter Cutoff'" : ""));
        ASSERT_EQ(run.status, 0) << run.output;
        const auto learn = run.All("learn");
        if (c.armed) {
            ASSERT_EQ(learn.size(), 2u) << run.output;
            ASSERT_EQ(learn[1].size(), 5u) << run.output;
            EXPECT_EQ(learn[1][1], "bound");
            EXPECT_EQ(learn[1][3], "74") << "the controller learned";
            EXPECT_EQ(learn[1][4], "0") << "on the first channel";
        } else {
            EXPECT_TRUE(learn.empty()) << run.output;
        }
        const StereoTake take = ReadWav(wav);
        ASSERT_TRUE(take.ok) << run.output;
        const std::size_t n = 32768;
        const double open = PowerAboveFrom(take.left, static_cast<std::size_t>(0.7 * kRate), n, 2000.0);
        const double closed = PowerAboveFrom(take.left, static_cast<std::size_t>(1.75 * kRate), n, 2000.0);
        const double drop = 10.0 * std::log10(open / std::max(closed, 1e-30));
        if (c.drives)
            EXPECT_GE(drop, 20.0) << "the learned controller did not move the cutoff";
        else
            EXPECT_LT(std::abs(drop), 3.0) << "an unlearned controller moved the sound";
    }
}

} // namespace
