// A state given to the built plug-in leaves it sounding exactly as a fresh instance given that
// state after the same host history: however often it is given, whatever was loaded or played
// before, between host blocks that do not line up with the engine's blocks, and with the host's
// processing switched off around it. Compared sample for sample on a chord that follows.

#include "BundleInstance.h"
#include "support/vst3/ProcessingRate.h"
#include "BundleTestSupport.h"
#include "support/TestSupport.h"
#include "support/vst3/HostObjects.h"
#include "support/vst3/PluginModule.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using ZephTest::BundleCopy;
using ZephTest::Scramble;
using ZephTest::Vst3::HostContext;
using ZephTest::Vst3::PluginModule;
using ZephTest::Vst3::ProcessDataBuilder;

using ZephTest::kRate;
using ZephTest::kBlock;

// The moves of a host before the chord.
struct Step
{
    enum Kind
    {
        kLoad,       // the state `value` (0 the one under test, 1 another, 2 a fresh instance's)
        kSilence,    // `value` blocks without events
        kNotes,      // `value` blocks of the loaded patch: two keys struck, released after 3 blocks
        kProcessing, // the host's processing off (0) or on (1)
        kHold,       // `value` blocks with two keys struck and still held at the end
    };
    Kind kind;
    int value;
};

struct ReloadInstance : ZephTest::BundleInstance
{
    ReloadInstance(PluginModule& module, HostContext& host) : BundleInstance(module, host, kBlock, kRate) {}

    void Run(const std::vector<Step>& steps, const std::vector<std::string>& states)
    {
        ProcessDataBuilder data(kBlock);
        for (const Step& step : steps)
        {
            switch (step.kind)
            {
            case Step::kLoad:
                ASSERT_EQ(LoadState(states[static_cast<std::size_t>(step.value)]), kResultOk);
                break;
            case Step::kProcessing:
                ASSERT_EQ(processor->setProcessing(step.value != 0), kResultOk);
                break;
            case Step::kSilence:
            case Step::kNotes:
            case Step::kHold:
                for (int block = 0; block < step.value; ++block)
                {
                    data.inputEvents.Clear();
                    for (int16 pitch : {48, 67})
                    {
                        if (step.kind != Step::kSilence && block == 0)
                            data.inputEvents.AddNoteOn(0, pitch, 1.0f);
                        if (step.kind == Step::kNotes && block == 3)
                            data.inputEvents.AddNoteOff(0, pitch);
                    }
                    processor->process(data.Block(kBlock, true, kRate));
                }
                break;
            }
        }
    }

    // A chord of a quarter second and its release, both channels interleaved.
    std::vector<float> Chord()
    {
        ProcessDataBuilder data(kBlock);
        std::vector<float> samples;
        for (int block = 0; block < 48; ++block)
        {
            data.inputEvents.Clear();
            for (int16 pitch : {57, 64, 69})
            {
                if (block == 0)
                    data.inputEvents.AddNoteOn(0, pitch, 0.8f);
                if (block == 24)
                    data.inputEvents.AddNoteOff(0, pitch);
            }
            processor->process(data.Block(kBlock, true, kRate));
            for (int32 i = 0; i < kBlock; ++i)
                for (std::size_t channel = 0; channel < 2; ++channel)
                    samples.push_back(data.OutputSample(0, channel, static_cast<std::size_t>(i)));
        }
        return samples;
    }
};

struct ReloadCase
{
    const char* name;
    std::vector<Step> heard;
    std::vector<Step> reference; // played by a fresh instance
    bool anyPatch = true;        // false: for the default state only
};

using S = Step;

const std::vector<ReloadCase> kReloadCases = {
    {"given twice", {{S::kLoad, 0}, {S::kLoad, 0}}, {{S::kLoad, 0}}},
    {"given three times", {{S::kLoad, 0}, {S::kLoad, 0}, {S::kLoad, 0}}, {{S::kLoad, 0}}},
    {"another state first", {{S::kLoad, 1}, {S::kLoad, 0}}, {{S::kLoad, 0}}},
    {"given again after silence",
     {{S::kLoad, 0}, {S::kSilence, 7}, {S::kLoad, 0}, {S::kSilence, 5}},
     {{S::kSilence, 7}, {S::kLoad, 0}, {S::kSilence, 5}}},
    {"given while another patch's notes ring",
     {{S::kLoad, 1}, {S::kNotes, 11}, {S::kLoad, 0}, {S::kSilence, 3}},
     {{S::kSilence, 11}, {S::kLoad, 0}, {S::kSilence, 3}}},
    // With the vibrato routed to oscillator 1, notes the patch played before it is given again
    // still change the chord after it: this row holds for the default patch (vibrato off) only.
    {"given after its own notes", {{S::kLoad, 0}, {S::kNotes, 9}, {S::kLoad, 0}}, {{S::kSilence, 9}, {S::kLoad, 0}}, false},
    // A key still down when a state arrives: the load stops it (its release comes later and
    // finds nothing), and what is played next sounds.
    {"given while a key is held",
     {{S::kLoad, 0}, {S::kHold, 6}, {S::kLoad, 0}, {S::kSilence, 3}},
     {{S::kSilence, 6}, {S::kLoad, 0}, {S::kSilence, 3}}},
    {"given with the host's processing off",
     {{S::kLoad, 1}, {S::kSilence, 5}, {S::kProcessing, 0}, {S::kLoad, 0}, {S::kProcessing, 1}, {S::kSilence, 4}},
     {{S::kSilence, 5}, {S::kLoad, 0}, {S::kSilence, 4}}},
};

void ExpectSame(const std::vector<float>& heard, const std::vector<float>& expected, const std::string& label)
{
    ASSERT_EQ(heard.size(), expected.size()) << label;
    double energy = 0.0;
    std::size_t differing = 0;
    std::size_t first = heard.size();
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        ASSERT_TRUE(std::isfinite(heard[i])) << label << ", sample " << i;
        energy += static_cast<double>(expected[i]) * expected[i];
        if (heard[i] != expected[i])
        {
            ++differing;
            first = std::min(first, i);
        }
    }
    EXPECT_GT(std::sqrt(energy / static_cast<double>(expected.size())), 1e-4) << label << ": the chord is heard";
    EXPECT_EQ(differing, 0u) << label << ": samples that differ from the fresh instance's, the first at " << first / 2;
}

class ZephReloadSound : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(module.IsLoaded()) << module.Error();
        ReloadInstance fresh(module, host);
        ASSERT_TRUE(fresh.ready);
        initial = fresh.SaveState();
        ReloadInstance other(module, host);
        Scramble(*other.controller, 5);
        another = other.SaveState();
        // A seed whose scrambled patch sounds (many random patches are all but silent).
        ReloadInstance scrambled(module, host);
        Scramble(*scrambled.controller, 3);
        moved = scrambled.SaveState();
    }

    void RunCases(const std::string& state)
    {
        const std::vector<std::string> states = {state, another, initial};
        for (const ReloadCase& c : kReloadCases)
        {
            if (!c.anyPatch && state != initial)
                continue;
            ReloadInstance heard(module, host);
            ReloadInstance reference(module, host);
            ASSERT_TRUE(heard.ready && reference.ready) << c.name;
            heard.Run(c.heard, states);
            reference.Run(c.reference, states);
            ExpectSame(heard.Chord(), reference.Chord(), c.name);
        }
    }

    BundleCopy bundle;
    PluginModule module{bundle.Module().string()};
    HostContext host;
    std::string initial;
    std::string another;
    std::string moved;
};

TEST_F(ZephReloadSound, TheDefaultStateSoundsAsInAFreshInstance) { RunCases(initial); }

TEST_F(ZephReloadSound, AMovedStateSoundsAsInAFreshInstance) { RunCases(moved); }

TEST_F(ZephReloadSound, GivingTheStateAnInstanceAlreadyHasChangesNothing)
{
    // An instance plays its own state from the start: given it again between silent blocks, it
    // plays on as if nothing had been given. Seven blocks end inside an engine block: the load
    // does not move the engine's blocks against the host's.
    ReloadInstance heard(module, host);
    ReloadInstance untouched(module, host);
    ASSERT_TRUE(heard.ready && untouched.ready);
    heard.Run({{S::kSilence, 7}, {S::kLoad, 0}, {S::kSilence, 6}}, {initial});
    untouched.Run({{S::kSilence, 13}}, {initial});
    ExpectSame(heard.Chord(), untouched.Chord(), "the instance's own state");
}

} // namespace
