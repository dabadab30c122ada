// The plug-in's state through JUCE's own hosting (getStateInformation / setStateInformation):
// every automatable parameter comes back after the parameters were moved elsewhere, a state read
// back once is taken again byte for byte, and a state file saved after one render gives a later render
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
        EXPECT_EQ(same[0][1], "1") << "a state read back once is a fixed point";
    }
}

// A render saves its state after playing; later renders that load a state sound like each other
// when the states agree and differ when they do not (a low master volume against the defaults).
TEST_F(JuceHostState, AStateFileCarriesTheSoundToALaterRender)
{
    const auto path = [&](const char* name) { return Quote((work.Path() / name).string()); };
    const std::string render = "render " + Bundle() + " " + path("take.wav") + " 48000 512 2 ";
    const HostRun closing = RunHost(work.Path(), render + "--param-norm 'Master Volume=0.3' --save-state " + path("closed1"));
    ASSERT_EQ(closing.status, 0) << closing.output;
    const HostRun defaults = RunHost(work.Path(), render + "--save-state " + path("defaults"));
    ASSERT_EQ(defaults.status, 0) << defaults.output;

    const HostRun closed = RunHost(work.Path(), render + "--load-state " + path("closed1") + " --save-state " + path("closed2"));
    ASSERT_EQ(closed.status, 0) << closed.output;
    ASSERT_EQ(closed.All("state-loaded").size(), 1u) << closed.output;
    const HostRun closedAgain = RunHost(work.Path(), render + "--load-state " + path("closed2"));
    ASSERT_EQ(closedAgain.status, 0) << closedAgain.output;
    const HostRun open = RunHost(work.Path(), render + "--load-state " + path("defaults"));
    ASSERT_EQ(open.status, 0) << open.output;

    const double closedRms = Rms(closed);
    const double openRms = Rms(open);
    ASSERT_GT(openRms, 1e-3);
    EXPECT_NEAR(Rms(closedAgain), closedRms, 0.05 * closedRms + 1e-6) << "the state saved after a load is the same";
    EXPECT_LT(closedRms, 0.5 * openRms) << "the low volume came back with its state";
}

// A host that loads a state (a project, a preset) reads the values back at once: what JUCE's host
// shows right after setStateInformation equals the plug-in's own values, with no message
// dispatched in between.
TEST_F(JuceHostState, TheHostShowsTheLoadedValuesAsSoonAsTheLoadReturns)
{
    const auto path = [&](const char* name) { return Quote((work.Path() / name).string()); };
    const std::string render = "render " + Bundle() + " " + path("take.wav") + " 48000 512 0.2 ";
    const HostRun saving = RunHost(work.Path(), render + "--param-norm 'Master Volume=0.3' --param-norm 'Filter Cutoff=0.2' "
                                                    "--param-norm 'Filter Resonance=0.7' --save-state " + path("moved"));
    ASSERT_EQ(saving.status, 0) << saving.output;
    const HostRun loading = RunHost(work.Path(), render + "--load-state " + path("moved") + " --compare-display");
    ASSERT_EQ(loading.status, 0) << loading.output;
    const auto compared = loading.All("display");
    ASSERT_FALSE(compared.empty()) << loading.output;
    const auto& summary = compared.back();
    ASSERT_EQ(summary.size(), 5u) << loading.output;
    EXPECT_EQ(summary[1], "compared");
    EXPECT_GT(std::atoi(summary[2].c_str()), 100) << "parameters compared";
    EXPECT_EQ(summary[4], "0") << "the host shows stale values:\n" << loading.output;
}

// The plug-in's own preset archive (its component state) written after one render and given to
// another: the moved values come back (the host shows them), the archive is the plug-in's text
// archive, and a file that is no archive changes nothing and plays the defaults.
TEST_F(JuceHostState, APresetFileCarriesItsValuesThroughTheComponentState)
{
    const auto path = [&](const char* name) { return Quote((work.Path() / name).string()); };
    const std::string render = "render " + Bundle() + " " + path("take.wav") + " 48000 512 0.5 ";
    const HostRun saving = RunHost(work.Path(), render + "--param-norm 'Master Volume=0.3' --param-norm 'Filter Cutoff=0.2' "
                                                    "--save-preset " + path("moved"));
    ASSERT_EQ(saving.status, 0) << saving.output;
    ASSERT_EQ(saving.All("preset-saved").size(), 1u) << saving.output;
    const std::string archive = ZephTest::ReadFile(work.Path() / "moved");
    EXPECT_EQ(archive.rfind("22 serialization::archive ", 0), 0u) << "not the plug-in's preset archive";

    const HostRun loading = RunHost(work.Path(), render + "--load-preset " + path("moved") + " --compare-display");
    ASSERT_EQ(loading.status, 0) << loading.output;
    ASSERT_EQ(loading.All("preset-loaded").size(), 1u) << loading.output;
    EXPECT_EQ(loading.All("display").back().at(4), "0") << loading.output;
    const HostRun defaults = RunHost(work.Path(), render);
    ASSERT_EQ(defaults.status, 0) << defaults.output;
    EXPECT_LT(Rms(loading), 0.5 * Rms(defaults)) << "the low volume came back with the preset";

    ZephTest::WriteFile(work.Path() / "garbage", "not a preset");
    const HostRun garbage = RunHost(work.Path(), render + "--load-preset " + path("garbage"));
    ASSERT_EQ(garbage.status, 0) << garbage.output;
    EXPECT_NEAR(Rms(garbage), Rms(defaults), 1e-6) << "a damaged preset changed the sound";
}

TEST_F(JuceHostState, AMissingStateFileIsAnError)
{
    const HostRun run = RunHost(work.Path(), "render " + Bundle() + " " + Quote((work.Path() / "x.wav").string()) +
                                                 " 48000 512 1 --load-state " + Quote((work.Path() / "none").string()));
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_FALSE(run.All("error").empty()) << run.output;
}

} // namespace
