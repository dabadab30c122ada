// Both LFOs at control rate reuse a shape value while the wrapped phase is unchanged: their
// output must stay bit for bit the shape formula of the step's phase through stops, starts,
// shape switches and spread changes made while the phase stands still.
#include "LfoRig.h"

#include "engine/voice/lfo/LFO.h"
#include "engine/voice/lfo/LfoParts.h"
#include "engine/voice/lfo/MainLFO.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace {

using Kestova::dsp::IGenerator;
using ZephTest::GenRig;
using ZephTest::SetFreeRateHz;
using PlainLfo = Kestova::dsp::LFO;
using MainLfo = Kestova::Processor::LFO;
namespace lfo = Kestova::dsp::lfo;

using ZephTest::kRate;
float MainShape(std::int32_t shape, float g)
{
    switch (shape) {
    case MainLfo::kSineTriangle:
        return lfo::SineTriangle(g);
    case MainLfo::kSineRamp:
        return lfo::SineRamp(g);
    case MainLfo::kLogRamp:
        return lfo::LogRamp(g);
    default:
        return lfo::SkewedSine(g);
    }
}

// One scripted step: the shape, rate (Hz), stereo spread (normalised) and block count.
struct Step
{
    std::int32_t shape;
    float hz;
    float spread;
    std::uint32_t blocks;
};

// Runs the script and checks each block's two values against the formula at the step's phase.
template <typename Lfo, typename ShapeOf>
void ExpectFormulaThroughScript(Lfo& lfo, const std::vector<Step>& script, ShapeOf shapeOf, const char* name)
{
    lfo.SetParameter(IGenerator::kControlRate, 1.0f);
    lfo.SetParameter(Lfo::kStereo, 1.0f);
    lfo.SetSampleRate(kRate);
    GenRig rig(lfo, kRate, Lfo::kInputCount, Lfo::kOutputCount);
    std::uint32_t block = 0;
    std::uint32_t stoppedRepeats = 0;
    for (const Step& step : script) {
        lfo.SetPlainParameter(Lfo::kWaveform, static_cast<float>(step.shape));
        SetFreeRateHz(lfo, step.hz);
        lfo.SetParameter(Lfo::kStereoSpread, step.spread);
        for (std::uint32_t b = 0; b < step.blocks; ++b, ++block) {
            const std::vector<ZephTest::Signal> out = rig.Render(1);
            const float amp = lfo.Parameter(Lfo::kAmp).GetNormalized();
            const float phase = lfo.PhaseBuffer()[0];
            for (std::uint32_t c = 0; c < 2; ++c) {
                const float offset = c == 0 ? 0.0f : lfo.GetPlain(Lfo::kStereoSpread) / 360.0f;
                const float expected = lfo::FlushTiny(shapeOf(step.shape, lfo::Wrap01(phase + offset)) * amp);
                ASSERT_EQ(std::bit_cast<std::uint32_t>(out[c][0]), std::bit_cast<std::uint32_t>(expected))
                    << name << ", block " << block << ", channel " << c << ": " << out[c][0] << " against "
                    << expected;
            }
            stoppedRepeats += step.hz == 0.0f && b > 0 ? 1 : 0;
        }
    }
    EXPECT_GT(stoppedRepeats, 10u) << name << ": the script must hold the phase still";
}

TEST(StoppedPhase, PlainLfoFollowsTheFormulaThroughStopsAndSwitches)
{
    using S = PlainLfo;
    const std::vector<Step> script{
        {S::kSine, 3.0f, 0.25f, 7},      {S::kSine, 0.0f, 0.25f, 5},  {S::kTriangle, 0.0f, 0.25f, 3},
        {S::kRampDown, 0.0f, 0.25f, 2},  {S::kRampUp, 0.0f, 0.7f, 3}, {S::kSquare, 0.0f, 0.7f, 2},
        {S::kSine, 0.0f, 0.7f, 2},       {S::kSine, 0.5f, 0.7f, 4},   {S::kSine, 0.0f, 0.0f, 3},
        {S::kTriangle, 20.0f, 0.1f, 40}, {S::kTriangle, 0.0f, 0.1f, 3}};
    PlainLfo plain("LFO");
    ExpectFormulaThroughScript(plain, script, PlainLfo::ShapeValue, "plain LFO");
}

TEST(StoppedPhase, MainLfoFollowsTheFormulaThroughStopsAndSwitches)
{
    using S = MainLfo;
    const std::vector<Step> script{
        {S::kSkewedSine, 3.0f, 0.25f, 7},    {S::kSkewedSine, 0.0f, 0.25f, 5}, {S::kSineTriangle, 0.0f, 0.25f, 3},
        {S::kSineRamp, 0.0f, 0.25f, 2},      {S::kLogRamp, 0.0f, 0.7f, 3},     {S::kSkewedSine, 0.0f, 0.7f, 2},
        {S::kSkewedSine, 0.5f, 0.7f, 4},     {S::kSkewedSine, 0.0f, 0.0f, 3},  {S::kSineTriangle, 20.0f, 0.1f, 40},
        {S::kSineTriangle, 0.0f, 0.1f, 3}};
    MainLfo main("LFO");
    main.SetParameter(MainLfo::kSmooth, 0.0f);
    ExpectFormulaThroughScript(main, script, MainShape, "main LFO");
}

} // namespace
