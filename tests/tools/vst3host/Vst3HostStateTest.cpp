// The plug-in's state through JUCE's own hosting (getStateInformation / setStateInformation):
// every automatable parameter comes back after the parameters were moved elsewhere, the state
// taken again is the same bytes, and a state file saved after one render gives a later render
// the same sound.

#include "HostRunner.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace {

using namespace ZephTest::Host;

class JuceHostState : public ::testing::Test
{
protected:
    ZephTest::ScratchFolder work;

    std::string Bundle() const { return Quote(ZEPH_VST3_BUNDLE); }

    double Rms(const HostRun& run)
    {
        const auto found = run.All("rms");
        EXPECT_EQ(found.size(), 1u) << run.output;
        return found.empty() || found[0].size() < 2 ? -1.0 : std::atof(found[0][1].c_str());
    }
};

TEST_F(JuceHostState, EveryParameterComesBackAfterTheStateIsGivenBack)
{
    for (const char* seed : {"1", "2"})
    {
        const HostRun run = RunHost(work.Path(), "state " + Bundle() + " --seed " + seed);
        ASSERT_EQ(run.status, 0) << run.output;
        const auto restored = run.All("restored");
        ASSERT_EQ(restored.size(), 1u) << run.output;
        ASSERT_EQ(restored[0].size(), 3u);
        EXPECT_GT(std::atoi(restored[0][1].c_str()), 100) << "parameters compared";
        EXPECT_EQ(restored[0][2], "0") << run.output;
        EXPECT_TRUE(run.All("mismatch").empty()) << run.output;
        const auto same = run.All("same-state");
        ASSERT_EQ(same.size(), 1u);
        EXPECT_EQ(same[0][1], "1") << "the state taken after the restore is the same bytes";
    }
}

TEST_F(JuceHostState, AStateFileCarriesTheSoundToALaterRender)
{
    const std::string state = (work.Path() / "closed.state").string();
    const std::string wav = Quote((work.Path() / "take.wav").string());
    const HostRun closed =
        RunHost(work.Path(), "render " + Bundle() + " " + wav + " 48000 512 2 --param 'Filter Cutoff=20' --save-state " +
                                 Quote(state));
    ASSERT_EQ(closed.status, 0) << closed.output;
    ASSERT_TRUE(std::filesystem::exists(state));
    const HostRun restored = RunHost(work.Path(), "render " + Bundle() + " " + wav + " 48000 512 2 --load-state " + Quote(state));
    ASSERT_EQ(restored.status, 0) << restored.output;
    ASSERT_EQ(restored.All("state-loaded").size(), 1u) << restored.output;
    const HostRun plain = RunHost(work.Path(), "render " + Bundle() + " " + wav + " 48000 512 2");
    ASSERT_EQ(plain.status, 0) << plain.output;

    const double closedRms = Rms(closed);
    const double restoredRms = Rms(restored);
    const double plainRms = Rms(plain);
    ASSERT_GT(plainRms, 1e-3);
    EXPECT_NEAR(restoredRms, closedRms, 0.05 * closedRms + 1e-6) << "the restored render sounds like the saved one";
    EXPECT_GT(std::fabs(plainRms - closedRms), 0.1 * plainRms) << "the saved state changed the sound to begin with";
}

TEST_F(JuceHostState, AMissingStateFileIsAnError)
{
    const HostRun run = RunHost(work.Path(), "render " + Bundle() + " " + Quote((work.Path() / "x.wav").string()) +
                                                 " 48000 512 1 --load-state " + Quote((work.Path() / "none").string()));
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_FALSE(run.All("error").empty()) << run.output;
}

} // namespace
