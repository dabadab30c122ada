// The base module's own behaviour, for modules that are not leaf (unit) modules.
#include "engine/framework/Module.h"

#include <gtest/gtest.h>

namespace {

using Kestova::dsp::Module;
using Kestova::dsp::ProcessContext;

// Derives straight from the base module with limits of two inputs and two outputs, and counts the
// calls to its hooks, so the tests can tell whether the base class let a call through.
class BareModule : public Module
{
public:
    BareModule() : Module("Bare", 2, 2) {}

    bool SetParameter(std::uint32_t, float) override { return false; }
    float GetParameter(std::uint32_t) override { return 0.0f; }
    std::string GetParameterName(std::uint32_t) override { return {}; }

    int blocksRun = 0;
    int rateChanges = 0;
    int resets = 0;

protected:
    void OnSampleRateChanged(float) override { ++rateChanges; }
    void OnReset(bool) override { ++resets; }
    bool DoProcess(const ProcessContext&) override
    {
        ++blocksRun;
        return true;
    }
};

TEST(Module, ProcessRunsOnlyWithinTheChannelLimits)
{
    struct Case
    {
        const char* name;
        std::uint32_t inputs;
        std::uint32_t outputs;
        bool runs;
    };
    // The limits themselves are accepted, and so is a block with no channels. Only the channel
    // counts are set in the context, which is enough because DoProcess here reads nothing from it.
    const Case cases[] = {
        {"no channels", 0, 0, true},
        {"at the limits", 2, 2, true},
        {"one input too many", 3, 2, false},
        {"one output too many", 0, 3, false},
    };
    for (const Case& c : cases) {
        BareModule module;
        ProcessContext context;
        context.mInputsNb = c.inputs;
        context.mOutputsNb = c.outputs;
        EXPECT_EQ(module.Process(context), c.runs) << c.name;
        EXPECT_EQ(module.blocksRun, c.runs ? 1 : 0) << c.name;
        // A block that ran clears the pending update; a refused one leaves it set, so the update
        // is still due at the next accepted block.
        EXPECT_EQ(module.NeedsUpdate(), !c.runs) << c.name;
    }
}

TEST(Module, BaseDefaults)
{
    BareModule module;
    EXPECT_EQ(module.GetName(), "Bare");
    EXPECT_EQ(module.GetMaxSampleRate(), 192000.0f);
    EXPECT_TRUE(module.NeedsUpdate());
    module.SetSampleRate(192000.0f);
    // Half a hertz above the maximum, 7999 Hz and a rate near zero are refused without a rate
    // change or a reset, so the counts stay at 1 after four calls. The lower limit, 8000 Hz, is
    // accepted.
    module.SetSampleRate(192000.5f);
    module.SetSampleRate(7999.0f);
    module.SetSampleRate(1e-5f);
    EXPECT_EQ(module.rateChanges, 1);
    EXPECT_EQ(module.resets, 1);
    module.SetSampleRate(8000.0f);
    EXPECT_EQ(module.rateChanges, 2);
}

} // namespace
