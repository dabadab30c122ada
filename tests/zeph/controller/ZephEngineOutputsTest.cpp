// What the engine reports for the editor (where the spread puts the voices, how much a compressor
// reduces, the main LFO's value, the output levels, each function's output) reaches the product controller's parameters while the editor is
// shown, as the engine's own plain value, and stays where it was while the editor is hidden.

#include "support/MessageThreadCall.h"
#include "support/vst3/ProcessingRate.h"
#include "support/vst3/BundleController.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Kestova::WrapperLib;

using ZephTest::kRate;
using ZephTest::kBlock;

using ZephTest::OnMessageThread;

struct OutputCase
{
    const char* output;
    std::vector<std::pair<const char*, double>> settings; // normalized, sent by the host with the note
    double low;  // the plain value the editor receives lies in [low, high]
    double high;
};

void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.output; }

class ZephEngineOutputs : public ::testing::TestWithParam<OutputCase>
{
protected:
    void SetUp() override
    {
        controller = new ZephTest::BundleController();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        ProcessSetup setup{kRealtime, kSample32, kBlock, kRate};
        ASSERT_EQ(controller->setupProcessing(setup), kResultOk);
        ASSERT_EQ(controller->setActive(true), kResultOk);
        ASSERT_EQ(controller->setProcessing(true), kResultOk);
    }
    void TearDown() override
    {
        OnMessageThread([&] { controller->SetGUIVisible(false); });
        controller->setProcessing(false);
        controller->setActive(false);
        controller->terminate();
        controller->release();
    }

    std::uint32_t Id(const std::string& name)
    {
        std::uint32_t index = 0;
        EXPECT_TRUE(controller->GetParamDescProxy().GetParamIndexFromName(0, name, index)) << name;
        return MakeParamId(0, index);
    }

    // The parameter's plain value as the editor reads it.
    float Plain(std::uint32_t id)
    {
        float plain = 0.0f;
        OnMessageThread([&] {
            const Kestova::WrapperLib::ParamValue& value = controller->GetParam(id).GetValue();
            float normalized = value.HoldsData() ? 0.0f : value.GetFloat();
            if (value.HoldsData() && value.GetByteCount() == sizeof(float))
                std::memcpy(&normalized, value.GetDataBytes(), sizeof(float));
            plain = controller->GetParamDescProxy().GetDescriptor(id).mValueMapping.NormalizedToValue(normalized);
        });
        return plain;
    }

    // Holds A3 for 0.4 s with the case's settings in the first block, delivering the engine's
    // values to the controller after every block as its timer does.
    void Play(const OutputCase& c)
    {
        ZephTest::Vst3::ProcessDataBuilder data(kBlock);
        for (int block = 0; block < static_cast<int>(0.4 * kRate / kBlock); ++block) {
            data.inputEvents.Clear();
            data.inputChanges.Clear();
            if (block == 0) {
                for (const auto& [name, value] : c.settings)
                    data.inputChanges.Set(Id(name), 0, value);
                data.inputEvents.AddNoteOn(0, 57, 1.0f);
            }
            ProcessData& record = data.Block(kBlock, false, kRate);
            record.inputParameterChanges = &data.inputChanges;
            ASSERT_EQ(controller->process(record), kResultOk);
            OnMessageThread([&] { controller->DeliverEngineParamUpdates(); });
        }
    }

    ZephTest::Vst3::HostContext host;
    ZephTest::BundleController* controller = nullptr;
};

TEST_P(ZephEngineOutputs, ReachTheEditorWhileItIsShown)
{
    const OutputCase& c = GetParam();
    const std::uint32_t output = Id(c.output);
    const float before = Plain(output);
    OnMessageThread([&] { controller->SetGUIVisible(true); });
    Play(c);
    const float shown = Plain(output);
    EXPECT_GE(shown, c.low) << "before " << before;
    EXPECT_LE(shown, c.high) << "before " << before;
    EXPECT_GT(std::abs(shown - before), 0.01f) << "the value moved from " << before;
}

TEST_P(ZephEngineOutputs, StayWhileTheEditorIsHidden)
{
    const OutputCase& c = GetParam();
    const std::uint32_t output = Id(c.output);
    const float before = Plain(output);
    Play(c);
    EXPECT_EQ(Plain(output), before);
}

const OutputCase kOutputCases[] = {
    // The oscillators' spread (-0.25, the default) with the spread on at full amount.
    {"OutOscSpread", {{"Spread_Mode", 1.0}, {"Spread_Global_Amount", 1.0}}, -1.0, -0.01},
    {"OutFilterSpread", {{"Spread_Mode", 1.0}, {"Spread_Global_Amount", 1.0}}, -1.0, 1.0},
    // The LFO's stereo spread stands at its start (-1 at full spread): half the amount, half of it.
    {"OutLFOSpread", {{"Spread_Mode", 1.0}, {"Spread_Global_Amount", 0.5}}, -0.51, -0.49},
    // A compressor in each slot with its threshold at -80 dB: a loud note is reduced.
    {"FX1_Compressor_OutGainReduction", {{"FX1_ModuleType", 7.0 / 9.0}, {"FX1_Compressor_Threshold", 0.0}}, 0.05, 1.0},
    {"FX2_Compressor_OutGainReduction", {{"FX2_ModuleType", 7.0 / 9.0}, {"FX2_Compressor_Threshold", 0.0}}, 0.05, 1.0},
    {"FX3_Compressor_OutGainReduction", {{"FX3_ModuleType", 7.0 / 9.0}, {"FX3_Compressor_Threshold", 0.0}}, 0.05, 1.0},
    {"OutLFOValue", {}, -1.0, 1.0},
    // Each function on a rising ramp (two points, 0 to 1) restarted by the note: 0.4 s into a
    // one-second cycle, whichever function the panel shows.
    {"Func1_OutputValue", {{"Func1_Enable", 1.0}, {"Func1_LastActivePointIndex", 1.0 / 15.0}, {"Func1_PointX2", 1.0},
      {"Func1_PointY2", 1.0}, {"Func1_Tension1", 0.5}}, 0.2, 0.5},
    {"Func2_OutputValue", {{"Func2_Enable", 1.0}, {"Func2_LastActivePointIndex", 1.0 / 15.0}, {"Func2_PointX2", 1.0},
      {"Func2_PointY2", 1.0}, {"Func2_Tension1", 0.5}}, 0.2, 0.5},
    {"Func3_OutputValue", {{"Func3_Enable", 1.0}, {"Func3_LastActivePointIndex", 1.0 / 15.0}, {"Func3_PointX2", 1.0},
      {"Func3_PointY2", 1.0}, {"Func3_Tension1", 0.5}}, 0.2, 0.5},
    {"Func4_OutputValue", {{"Func4_Enable", 1.0}, {"Func4_LastActivePointIndex", 1.0 / 15.0}, {"Func4_PointX2", 1.0},
      {"Func4_PointY2", 1.0}, {"Func4_Tension1", 0.5}}, 0.2, 0.5},
    // The largest sample of each channel since the last delivery: the note sounds.
    {"OutLevelL", {}, 0.01, 1.0},
    {"OutLevelR", {}, 0.01, 1.0},
};

INSTANTIATE_TEST_SUITE_P(Outputs, ZephEngineOutputs, ::testing::ValuesIn(kOutputCases),
                         [](const ::testing::TestParamInfo<OutputCase>& info) { return std::string(info.param.output); });

} // namespace
