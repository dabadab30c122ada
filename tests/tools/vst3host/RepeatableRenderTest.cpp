// The same notes and parameter changes render the same samples every time: a patch that draws on
// every random source of the engine (per-voice spread, a sample-and-hold LFO on the filter, the
// arpeggiator's random order) with automation half-way, bounced twice in the host's real-time
// processing and twice in its offline processing. All four files are byte for byte the same.

#include "HostRunner.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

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

} // namespace
