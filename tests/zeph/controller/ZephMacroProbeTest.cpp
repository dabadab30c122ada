// The built bundle, loaded as a host loads it, given a state whose Macro 1 drives a closed
// filter cutoff: the host's automation of Macro 1 opens the filter in the very block that
// carries it, with no help from the message thread.

#include "BundleInstance.h"
#include "BundleTestSupport.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace ZephMacroProbe {

using namespace Steinberg;
using namespace Steinberg::Vst;
using Kestova::JuceKestovaLib::PresetData;
using ZephTest::BundleCopy;
using ZephTest::BundleInstance;

ParamID FindByTitle(IEditController& controller, const std::string& title)
{
    for (int32 index = 0; index < controller.getParameterCount(); ++index) {
        ParameterInfo info{};
        if (controller.getParameterInfo(index, info) == kResultOk && ZephTest::HostText(info.title) == title)
            return info.id;
    }
    return Steinberg::Vst::kNoParamId;
}

// Energy of the signal's first difference over its energy, in dB: it rises as the filter opens.
double EdgeDb(const std::vector<float>& x)
{
    double edge = 0.0;
    double all = 0.0;
    for (std::size_t n = 1; n < x.size(); ++n) {
        const double d = static_cast<double>(x[n]) - x[n - 1];
        edge += d * d;
        all += static_cast<double>(x[n]) * x[n];
    }
    return 10.0 * std::log10((edge + 1e-30) / (all + 1e-30));
}

TEST(ZephMacroProbe, HostAutomationOfMacro1OpensTheFilterInTheSameBlock)
{
    constexpr double kRate = 48000.0;
    constexpr int32 kBlock = 512;
    BundleCopy bundle;
    ZephTest::Vst3::PluginModule module(bundle.Module().string());
    ASSERT_TRUE(module.IsLoaded()) << module.Error();
    ZephTest::Vst3::HostContext host;
    BundleInstance instance(module, host, kBlock, kRate);
    ASSERT_TRUE(instance.ready);
    const ParamID cutoff = FindByTitle(*instance.controller, "Filter Cutoff");
    const ParamID macro = FindByTitle(*instance.controller, "Macro 1");
    ASSERT_NE(cutoff, Steinberg::Vst::kNoParamId);
    ASSERT_NE(macro, Steinberg::Vst::kNoParamId);

    // The state the plug-in gives, with Macro 1 (at 0) mapped to a nearly closed cutoff.
    PresetData preset;
    {
        std::istringstream in(instance.SaveState());
        std::string error;
        ASSERT_TRUE(PresetData::TryLoadFromStream(in, preset, error)) << error;
    }
    const auto target = static_cast<std::int32_t>(cutoff);
    preset.mStringValues["Macro1_Mapped1"].assign(reinterpret_cast<const char*>(&target), sizeof(target));
    preset.mValues["Filter_Freq"] = 0.05f;
    preset.mValues["__Macro1"] = 0.0f;
    std::ostringstream out;
    preset.SaveToStream(out);
    ASSERT_EQ(instance.LoadState(out.str()), kResultOk);
    ASSERT_NEAR(instance.controller->getParamNormalized(cutoff), 0.05, 1e-4);

    // A held A2; Macro 1 goes to 1 at the start of block 60 in one run and stays in the other.
    const auto play = [&](bool automate) {
        ZephTest::Vst3::ProcessDataBuilder data(kBlock);
        std::vector<std::vector<float>> blocks;
        for (int block = 0; block < 64; ++block) {
            data.inputEvents.Clear();
            data.inputChanges.Clear();
            if (block == 0)
                data.inputEvents.AddNoteOn(0, 45, 0.9f);
            if (automate && block == 60)
                data.inputChanges.Set(macro, 0, 1.0);
            ProcessData& record = data.Block(kBlock, false, kRate);
            record.inputParameterChanges = &data.inputChanges;
            EXPECT_EQ(instance.processor->process(record), kResultOk);
            std::vector<float> samples;
            for (int32 frame = 0; frame < kBlock; ++frame)
                samples.push_back(data.OutputSample(0, 0, static_cast<std::size_t>(frame)));
            blocks.push_back(samples);
        }
        return blocks;
    };
    const auto still = play(false);
    const auto moved = play(true);
    const double before = EdgeDb(moved[59]);
    const double same = EdgeDb(moved[60]);
    std::printf("edge energy: block 59 %.1f dB, block 60 %.1f dB (still %.1f dB)\n", before, same, EdgeDb(still[60]));
    EXPECT_GT(same, before + 6.0) << "the filter opens inside the block that carries the automation";
    EXPECT_NEAR(EdgeDb(still[60]), EdgeDb(still[59]), 2.0) << "without it the sound stays";
    EXPECT_NEAR(instance.controller->getParamNormalized(cutoff), 0.05, 1e-4) << "the message thread was not asked";
}

} // namespace ZephMacroProbe
