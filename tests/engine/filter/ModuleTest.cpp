// The filter as a module: names and ranges, oversampling per rate, the cutoff cap at low
// rates, topology switching, output gains, the nonlinearity levels, bounded output for
// extreme inputs, denormal-free silence and no allocation while processing.
#include "../support/CountingAllocatorHooks.inl"

#include "FilterRig.h"

#include "engine/dsp/FastExp2.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace {

using namespace ZephTest;
using namespace Kestova::Processor;

Sound::Renderer::Fill Square(float amplitude, std::uint32_t halfPeriod, std::initializer_list<std::uint32_t> list)
{
    const std::vector<std::uint32_t> channels(list);
    return [=](std::uint32_t block, std::vector<Sound::Signal>& inputs) {
        for (std::uint32_t channel : channels)
            for (std::size_t i = 0; i < inputs[channel].size(); ++i)
                inputs[channel][i] = ((block * inputs[channel].size() + i) / halfPeriod) % 2 != 0 ? amplitude : -amplitude;
    };
}

TEST(FilterModule, ParameterNamesAndRanges)
{
    Filter filter("Filter");
    const char* names[] = {"Freq", "Res", "4PoleMode", "KeyTrack", "KeyCV", "OptimLevel"};
    ASSERT_EQ(filter.GetParameterCount(), 6u);
    for (std::uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(filter.GetParameterName(i), std::string("Filter_") + names[i]) << i;
    EXPECT_EQ(filter.GetMaxInputs(), 6u);
    EXPECT_EQ(filter.GetMaxOutputs(), 1u);
    EXPECT_FLOAT_EQ(filter.GetPlain(Filter::kKeyCV), -2.0f);
    EXPECT_FLOAT_EQ(filter.Parameter(Filter::kKeyCV).ToPlain(1.0f), 9.0f);
    EXPECT_FLOAT_EQ(filter.Parameter(Filter::kOptimLevel).ToPlain(1.0f), 2.0f);
    EXPECT_FLOAT_EQ(filter.Parameter(Filter::kOptimLevel).ToPlain(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(filter.Parameter(Filter::kKeyTrack).ToPlain(0.6f), 1.0f);
}

// ceil(176400 / rate), 1 to 8.
TEST(FilterModule, OversamplingFactorPerRate)
{
    struct Row
    {
        float rate;
        std::uint32_t factor;
    };
    const Row rows[] = {{8000.0f, 8},  {22050.0f, 8}, {32000.0f, 6},  {44100.0f, 4},
                        {48000.0f, 4}, {88200.0f, 2}, {96000.0f, 2}, {176400.0f, 1}, {192000.0f, 1}};
    for (const Row& row : rows) {
        Filter filter("F");
        filter.SetSampleRate(row.rate);
        EXPECT_EQ(filter.GetOversamplingFactor(), row.factor) << row.rate << " Hz";
    }
}

// The oversampled core keeps the response the same at every rate: the -3 dB point at
// "Freq" 0.8 agrees within 3 % from 44.1 to 192 kHz.
TEST(FilterModule, ResponseAgreesAcrossRates)
{
    for (float mode : {0.0f, 1.0f}) {
        double reference = 0.0;
        for (float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
            const double passband = GainDb(rate, {{Filter::kFreq, 1.0f}, {Filter::k4PoleMode, mode}}, 40.0);
            const double fc = CutoffHz(rate, {{Filter::kFreq, 0.8f}, {Filter::k4PoleMode, mode}}, passband);
            if (reference == 0.0)
                reference = fc;
            EXPECT_NEAR(fc / reference, 1.0, 0.03) << "mode " << mode << " at " << rate << " Hz: " << fc;
        }
    }
}

// The cutoff control is capped where the cutoff would reach 0.49 of the rate, so the highest
// cutoff (full "Freq", cutoff and exponential modulation, top key) stays stable and its
// resonant peak below the rate's Nyquist frequency at low rates.
TEST(FilterModule, CutoffCappedBelowNyquistAtLowRates)
{
    struct Row
    {
        float rate;
        float twoPoleCap;
    };
    const Row rows[] = {{8000.0f, 0.49f * 8000.0f / Filter::kTwoPoleHzPerControl},
                        {22050.0f, 0.49f * 22050.0f / Filter::kTwoPoleHzPerControl},
                        {32000.0f, 0.49f * 32000.0f / Filter::kTwoPoleHzPerControl},
                        {44100.0f, 3.0f},
                        {192000.0f, 3.0f}};
    for (const Row& row : rows) {
        for (float mode : {0.0f, 1.0f}) {
            FilterRig rig(row.rate, {{Filter::kFreq, 1.0f}, {Filter::kRes, 0.9f}, {Filter::k4PoleMode, mode},
                                     {Filter::kKeyTrack, 1.0f}});
            rig.SetKeyCV(9.0f);
            EXPECT_FLOAT_EQ(rig.filter->GetControlCap(false), row.twoPoleCap) << row.rate;
            EXPECT_LE(rig.filter->GetControlCap(true) * Filter::kFourPoleHzPerControl, 0.49f * row.rate + 1.0f);
            std::mt19937 random(5);
            std::uniform_real_distribution<float> noise(-5.0f, 5.0f);
            const Sound::Signal out = rig.Render(1.0, [&](std::uint32_t, std::vector<Sound::Signal>& inputs) {
                for (float& v : inputs[0])
                    v = noise(random);
                std::fill(inputs[2].begin(), inputs[2].end(), 1.0f);
                std::fill(inputs[4].begin(), inputs[4].end(), 5.0f);
            });
            const Sound::FloatScan scan = Sound::Scan(out);
            EXPECT_TRUE(scan.Clean()) << row.rate << " mode " << mode;
            EXPECT_LT(Sound::Peak(out, out.size() / 2), 5.0f) << row.rate << " mode " << mode;
            // The noise shows the response: its resonant peak lies under 0.49 of the rate.
            const Sound::Spectrum density = Sound::WelchDensity(out, row.rate, 1024);
            std::size_t peak = 1;
            for (std::size_t k = 1; k < density.power.size(); ++k)
                peak = density.power[k] > density.power[peak] ? k : peak;
            EXPECT_LT(static_cast<double>(peak) * density.binHz, 0.49 * row.rate) << row.rate << " mode " << mode;
        }
    }
}

// The two-pole circuit's result is doubled at the output, the four-pole's is not: at 192 kHz
// (no decimators) the module's output equals the core run by hand with the same controls.
TEST(FilterModule, OutputGainPerTopology)
{
    constexpr float kRate = 192000.0f;
    for (float mode : {0.0f, 1.0f}) {
        FilterRig rig(kRate, {{Filter::kFreq, 0.7f}, {Filter::kRes, 0.3f}, {Filter::k4PoleMode, mode}});
        const Sound::Signal out = rig.Render(0.05, Square(3.0f, 200, {0}));

        const auto two = FilterCircuit::TwoPoleConstants::ForRate(kRate);
        const auto four = FilterCircuit::FourPoleConstants::ForRate(kRate);
        // A reset starts the two-pole circuit at its resting point.
        const float r = FilterCircuit::TwoPoleResistance(0.3f);
        FilterCircuit::TwoPoleState twoState = FilterCircuit::TwoPoleRestingPoints::ForStepRate(kRate).At(0, 0.3f, two);
        FilterCircuit::FourPoleState fourState{};
        for (int k = 0; k < 4; ++k) {
            fourState.s[k] = -69.5f;
            fourState.z[k] = 6.95f;
        }
        fourState.y = 6.9135985f;
        const double b = kRate / (kRate + 0.15707964);
        const auto couplingB = static_cast<float>(b);
        const auto couplingC = static_cast<float>(2.0 * b - 1.0);
        float coupling = 0.0f;
        double worst = 0.0;
        for (std::size_t n = 0; n < out.size(); ++n) {
            const float in = (n / 200) % 2 != 0 ? 3.0f : -3.0f;
            const float m = (mode > 0.5f ? 4.8e-6f : 2.1e-6f) * in * couplingB;
            const float x = m + coupling;
            coupling = couplingC * x - m;
            float core;
            if (mode > 0.5f) {
                const float g = std::min(0.9f * Kestova::dsp::FastExp2(5.265837f * 0.7f - 7.1579866f), 3.0f);
                const float h = -3333.3333f * g;
                const float inv = 1.0f / (four.capacitor - h);
                const float pI = 10.0f * h * inv;
                const float j = 1.0f / (1.0f - pI);
                const float w = 0.3f;
                const float q = ((5.5811824e-8f * w + 2.7905912e-8f) * w + 5.0230637e-9f) /
                                ((2.4666668e-5f * w + 1.2333334e-5f) * w + 0.00012624275f);
                const FilterCircuit::FourPoleControl control{
                    q, (0.31f * h + four.capacitor) * inv, 0.31f * pI, pI, pI * j, j,
                    {76.45f * j - 7.5f, 76.41717f * j - 7.5f, 76.45325f * j - 7.5f, 76.4136f * j - 7.5f}};
                core = FilterCircuit::FourPoleStep<0>(control, four, fourState, x);
            } else {
                const float g = std::min(0.9f * Kestova::dsp::FastExp2(5.548827f * 0.7f - 7.324452f), 3.0f);
                const float k = 1.0f / (3333.3333f * g + kRate);
                const FilterCircuit::TwoPoleControl control{kRate * k, -3.3333332e9f * g * k, r, 614.3072f * r + 61.338154f};
                core = FilterCircuit::TwoPoleStep<0>(two, control, twoState, x);
            }
            const double expected = (mode > 0.5f ? 1.0 : 2.0) * core;
            worst = std::max(worst, std::fabs(out[n] - expected));
        }
        EXPECT_LT(worst, 1e-4) << "mode " << mode << " (output level about 0.07)";
        EXPECT_GT(Sound::Peak(out, 1000), 0.02f) << "mode " << mode;
    }
}

// Crossing 0.5 on "4PoleMode" resets: smoothers, both coupling capacitors and the chosen
// topology's operating point start again, so the output equals that of a fresh filter. The
// other topology keeps its state. Moving within one side does not reset.
TEST(FilterModule, TopologySwitchResetsOperatingPoint)
{
    constexpr float kRate = 44100.0f;
    const auto drive = Square(4.0f, 80, {0, 1});
    FilterRig fresh(kRate, {{Filter::kFreq, 0.6f}, {Filter::kRes, 0.5f}, {Filter::k4PoleMode, 1.0f}});
    const Sound::Signal expected = fresh.Render(0.1, drive);

    FilterRig switched(kRate, {{Filter::kFreq, 0.6f}, {Filter::kRes, 0.5f}, {Filter::k4PoleMode, 0.0f}});
    switched.Render(0.3, drive);
    const auto twoPoleBefore = switched.filter->GetTwoPoleState();
    EXPECT_NE(twoPoleBefore.u1, -63.0f);
    switched.filter->SetParameter(Filter::k4PoleMode, 1.0f);
    const Sound::Signal after = switched.Render(0.1, drive);
    EXPECT_TRUE(switched.filter->IsFourPole());
    EXPECT_EQ(after, expected);
    EXPECT_EQ(switched.filter->GetTwoPoleState().u1, twoPoleBefore.u1);

    // 1.0 -> 0.7: still four-pole, no reset, the same samples as a filter left alone.
    FilterRig moved(kRate, {{Filter::kFreq, 0.6f}, {Filter::k4PoleMode, 1.0f}});
    FilterRig still(kRate, {{Filter::kFreq, 0.6f}, {Filter::k4PoleMode, 1.0f}});
    moved.Render(0.1, drive);
    still.Render(0.1, drive);
    moved.filter->SetParameter(Filter::k4PoleMode, 0.7f);
    EXPECT_EQ(moved.Render(0.1, drive), still.Render(0.1, drive));
}

// Every level gives a finite output with about the same passband and cutoff; the levels
// differ in the saturation of large signals only.
TEST(FilterModule, OptimLevelsAgreeInTheLinearRange)
{
    for (float mode : {0.0f, 1.0f}) {
        const double reference = GainDb(48000.0f, {{Filter::kFreq, 0.7f}, {Filter::k4PoleMode, mode}}, 300.0);
        for (float level : {0.5f, 1.0f}) {
            FilterRig rig(48000.0f, {{Filter::kFreq, 0.7f}, {Filter::k4PoleMode, mode}, {Filter::kOptimLevel, level}});
            rig.Render(0.01);
            EXPECT_EQ(rig.filter->GetOptimLevel(), level > 0.75f ? 2 : 1);
            const double gain = GainDb(48000.0f, {{Filter::kFreq, 0.7f}, {Filter::k4PoleMode, mode}, {Filter::kOptimLevel, level}}, 300.0);
            EXPECT_NEAR(gain, reference, 1.5) << "mode " << mode << " level " << level;
        }
    }
}

// +-10 V on every audio input at every resonance and level: finite and bounded.
TEST(FilterModule, OutputBoundedForLargeInputs)
{
    for (float mode : {0.0f, 1.0f})
        for (float level : {0.0f, 0.5f, 1.0f})
            for (float res : {0.0f, 0.5f, 0.9f, 1.0f})
                for (float freq : {0.2f, 0.7f, 1.0f}) {
                    FilterRig rig(44100.0f, {{Filter::kFreq, freq}, {Filter::kRes, res}, {Filter::k4PoleMode, mode},
                                             {Filter::kOptimLevel, level}});
                    const Sound::Signal out = rig.Render(0.3, Square(10.0f, 150, {0, 1, 5}));
                    const float peak = Sound::Peak(out);
                    EXPECT_TRUE(Sound::Scan(out).Clean()) << mode << "/" << level << "/" << res << "/" << freq;
                    EXPECT_LT(peak, 4.0f) << "mode " << mode << " level " << level << " Res " << res << " Freq " << freq;
                }
}

// Ten seconds of silence after a loud passage: no subnormal sample and no subnormal state.
TEST(FilterModule, SilenceLeavesNoDenormals)
{
    for (float mode : {0.0f, 1.0f})
        for (float level : {0.0f, 1.0f}) {
            FilterRig rig(48000.0f, {{Filter::kFreq, 0.4f}, {Filter::k4PoleMode, mode}, {Filter::kOptimLevel, level}});
            rig.Render(0.2, Square(5.0f, 100, {0}));
            const Sound::Signal out = rig.Render(10.0);
            EXPECT_TRUE(Sound::Scan(out).Clean()) << "mode " << mode;
            const auto& two = rig.filter->GetTwoPoleState();
            const auto& four = rig.filter->GetFourPoleState();
            for (float v : {two.va, two.vb, two.sA, two.sB, two.sC, two.u1, two.u2, two.o, four.o1, four.o2, four.fb,
                            four.s[0], four.z[3]})
                EXPECT_NE(std::fpclassify(v), FP_SUBNORMAL) << "mode " << mode;
        }
}

// Random parameter values (NaN and infinities among them) and inputs (NaN, infinities, huge
// values): the output stays finite, and the filter plays normally afterwards.
TEST(FilterModule, RandomExtremesStayFinite)
{
    std::mt19937 random(11);
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 1e30f, -1e30f, 0.0f, 1.0f, -1.0f};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(specials) - 1);
    std::uniform_real_distribution<float> uniform(-20.0f, 20.0f);
    for (float rate : {22050.0f, 44100.0f, 192000.0f}) {
        FilterRig rig(rate);
        const Sound::Signal wild = rig.Render(1.0, [&](std::uint32_t block, std::vector<Sound::Signal>& inputs) {
            for (std::uint32_t p = 0; p < Filter::kParamCount; ++p) {
                if (block % 3 == 0)
                    rig.filter->SetParameter(p, random() % 2 != 0 ? specials[pick(random)] : uniform(random) / 20.0f);
                else
                    rig.filter->SetPlainParameter(p, random() % 2 != 0 ? specials[pick(random)] : uniform(random));
            }
            for (auto& channel : inputs)
                for (float& v : channel)
                    v = random() % 8 == 0 ? specials[pick(random)] : uniform(random);
        });
        EXPECT_TRUE(Sound::Scan(wild).Clean()) << rate;
        for (std::uint32_t p = 0; p < Filter::kParamCount; ++p)
            rig.filter->SetParameter(p, 0.0f);
        rig.filter->SetParameter(Filter::kFreq, 0.8f);
        const Sound::Signal calm = rig.Render(1.0, Square(3.0f, 100, {0}));
        EXPECT_TRUE(Sound::Scan(calm).Clean()) << rate;
        EXPECT_GT(Sound::Rms(calm, calm.size() / 2), 0.01) << rate;
    }
}

TEST(FilterModule, NoAllocationWhileProcessing)
{
    for (float mode : {0.0f, 1.0f}) {
        FilterRig rig(44100.0f, {{Filter::k4PoleMode, mode}});
        Sound::Renderer renderer(*rig.filter, 44100.0f, Filter::kInputCount, Filter::kOutputCount);
        for (auto& channel : renderer.Inputs())
            std::fill(channel.begin(), channel.end(), 1.0f);
        ScopedAllocationCounter counter;
        for (int block = 0; block < 200; ++block) {
            rig.filter->SetParameter(Filter::kFreq, static_cast<float>(block % 10) / 10.0f);
            rig.filter->SetParameter(Filter::k4PoleMode, block % 50 == 0 ? 1.0f - mode : mode);
            rig.filter->SetParameter(Filter::kOptimLevel, static_cast<float>(block % 3) / 2.0f);
            rig.filter->Process(renderer.Context());
        }
        EXPECT_EQ(counter.Count(), 0u) << "mode " << mode;
    }
}

// Missing input channels read as silence; a context without an output channel is accepted.
TEST(FilterModule, MissingChannels)
{
    Filter filter("F");
    filter.SetSampleRate(44100.0f);
    std::vector<float> out(44, 1.0f);
    float* outputs[] = {out.data()};
    Kestova::dsp::ProcessContext context;
    context.mOutputs = outputs;
    context.mOutputsNb = 1;
    context.mFrames = 44;
    EXPECT_TRUE(filter.Process(context));
    for (float v : out)
        EXPECT_TRUE(std::isfinite(v));
    context.mOutputsNb = 0;
    EXPECT_TRUE(filter.Process(context));
}

} // namespace
