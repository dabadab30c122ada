// The modulation manager: names, LFO routings and switches, the vibrato cells, the stereo
// choice, the vibrato waveform codes, the depth smoothers, destination 33, the key source, and
// no allocation while processing.
#include "engine/modulation/ModulationManager.h"

#include "../support/CountingAllocator.h"
#include "../support/CountingAllocatorHooks.inl"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

using Kestova::Processor::ModulationManager;
using Kestova::Processor::Modulations;
using Kestova::Processor::VoiceList;
using Manager = ModulationManager;

constexpr float kRate = 44100.0f;
constexpr std::uint32_t kOwn = 2064; // first own parameter (local index)
// Parameters 0 to 1999 belong to the matrix cells: four fields of 500 cells, one cell for each
// pair of 50 destinations and 10 sources. The three LFOs follow, and the tests add a parameter's
// offset to these bases: 2000 + 2 is the main LFO's unsynced rate, 2000 + 17 its stereo switch.
constexpr std::uint32_t kMainLfo = 2000;
constexpr std::uint32_t kVibrato = 2020;
constexpr std::uint32_t kSpread = 2042;

// A manager at 44.1 kHz with two active voices, plus the context that each block is processed
// with. The voices are 0 and 5, not neighbours, so a value indexed by position in the list instead
// of by voice number would show.
struct Rig
{
    Rig()
    {
        voices.Add(0);
        voices.Add(5);
        manager = std::make_unique<Manager>(&voices);
        manager->SetSampleRate(kRate);
        // The matrix keeps its own record of active voices, so the rig switches them on here as
        // well as adding them to the list.
        for (const std::uint32_t v : voices)
            manager->Matrix().SetVoiceActive(v, true);
        // One block is exactly the manager's own block size. A test that wants another length
        // writes mFrames before it calls Block.
        context.mFrames = manager->GetBlockSize();
        context.mTempo = 120.0f;
    }

    // The fatal assertion leaves only this helper, which is why it returns void; the calling test
    // goes on with its next statement.
    void Block(std::uint32_t count = 1)
    {
        for (std::uint32_t i = 0; i < count; ++i)
            ASSERT_TRUE(manager->Process(context));
    }
    // Takes an index relative to the manager's own parameters and a normalized value; plain values
    // go through SetPlainParameter instead.
    void SetOwn(Manager::OwnIndex p, float normalized) { manager->SetParameter(kOwn + p, normalized); }
    float R(Manager::OutputGroup g, std::uint32_t v) const { return manager->OutputValue(g, v); }
    // Only the first value of the first channel: the routing tests expect a whole block's
    // modulation to follow this one number.
    float E() const { return manager->MainLfoOutput(0)[0]; }

    // Must stay declared before the manager, which holds a pointer to it: members are destroyed in
    // reverse order, so the list outlives its user.
    VoiceList voices;
    std::unique_ptr<Manager> manager;
    Kestova::dsp::ProcessContext context;
};

// Pins the layout of the local indices. In the matrix part an index is field * 500 + destination *
// 10 + source, while the names count from one: 1037 = 2 * 500 + 3 * 10 + 7 is the third field of
// Dst4 and Src8.
TEST(ModulationManager, ParameterNames)
{
    Rig rig;
    const struct {
        std::uint32_t local;
        const char* name;
    } cases[] = {{0, "Modulations_Dst1_Src1_Amount"},
                 {1037, "Modulations_Dst4_Src8_SideChain"},
                 {1999, "Modulations_Dst50_Src10_SideChainAmount"},
                 {2002, "LFO_RateUnSynced"},
                 {2017, "LFO_Stereo"},
                 {2033, "Vibrato_Waveform"},
                 {2042 + 18, "LFOSpread_Stereo"},
                 {2064, "Frequency_Depth"},
                 {2072, "Vibrato_Wave"},
                 {2080, "Global_Spread_Amount_Internal"},
                 {2081, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(rig.manager->GetParameterName(c.local), c.name) << "local " << c.local;
    // The last own parameter is 2080, so 2081 in the table above is the first index out of range.
    EXPECT_EQ(rig.manager->GetParameterCount(), 2081u);
}

TEST(ModulationManager, AllSwitchesOffGiveZeroOutputs)
{
    Rig rig;
    // Both depths are fully up and the LFO runs fast, so a zero output can come only from the
    // switches and not from a depth of zero or a resting LFO.
    rig.SetOwn(Manager::kFrequencyDepth, 1.0f);
    rig.SetOwn(Manager::kLfoModulationDepth, 1.0f);
    rig.manager->SetParameter(kMainLfo + 2, 0.8f); // a fast main LFO
    for (int block = 0; block < 40; ++block) {
        rig.Block();
        for (const std::uint32_t v : rig.voices)
            for (std::uint32_t g = 0; g < Manager::kGroupCount; ++g)
                ASSERT_EQ(rig.R(static_cast<Manager::OutputGroup>(g), v), 0.0f) << "block " << block << " group " << g;
        // The two volumes are single values for all voices, so they are read from the output array
        // directly and not per voice.
        ASSERT_EQ(rig.manager->OutputValues()[Manager::kLeftVolume], 0.0f);
        ASSERT_EQ(rig.manager->OutputValues()[Manager::kRightVolume], 0.0f);
    }
    EXPECT_EQ(rig.manager->Matrix().GetAmount(Manager::kVibratoCell1), 0.0f) << "vibrato off overrides the built 1.0";
}

// Switches on one target at a time and expects the LFO value times a depth in both of its groups
// and exact zero in the others. Pitch and filter cutoff are scaled by the frequency depth, pulse
// width by the LFO modulation depth; mixing the two up shows because they are set to different
// values.
TEST(ModulationManager, EachSwitchRoutesTheMainLfo)
{
    const struct {
        const char* name;
        Manager::OwnIndex sw;
        Manager::OutputGroup first;
        Manager::OutputGroup second;
        bool pitchDepth;
    } cases[] = {{"Osc1_FreqMod", Manager::kOsc1FreqMod, Manager::kOsc1PitchFirst, Manager::kOsc1PitchSecond, true},
                 {"Osc2_FreqMod", Manager::kOsc2FreqMod, Manager::kOsc2PitchFirst, Manager::kOsc2PitchSecond, true},
                 {"Osc1_PWMod", Manager::kOsc1PWMod, Manager::kOsc1PulseWidthFirst, Manager::kOsc1PulseWidthSecond, false},
                 {"Osc2_PWMod", Manager::kOsc2PWMod, Manager::kOsc2PulseWidthFirst, Manager::kOsc2PulseWidthSecond, false},
                 {"Filter_FreqMod", Manager::kFilterFreqMod, Manager::kFilterCutoffFirst, Manager::kFilterCutoffSecond, true}};
    for (const auto& c : cases) {
        Rig rig;
        rig.SetOwn(Manager::kFrequencyDepth, 0.9f);
        rig.SetOwn(Manager::kLfoModulationDepth, 0.6f);
        rig.manager->Reset(true);
        rig.manager->SetParameter(kMainLfo + 2, 0.8f);
        // Exactly half must already count as on.
        rig.SetOwn(c.sw, 0.5f);
        float peak = 0.0f;
        for (int block = 0; block < 60; ++block) {
            rig.Block();
            const float depth = c.pitchDepth ? rig.manager->PitchDepth() : rig.manager->LfoDepth();
            for (const std::uint32_t v : rig.voices) {
                ASSERT_FLOAT_EQ(rig.R(c.first, v), rig.E() * depth) << c.name << " block " << block;
                ASSERT_FLOAT_EQ(rig.R(c.second, v), rig.E() * depth) << c.name << " (mono LFO) block " << block;
            }
            // Exact comparison: a target whose switch is off gets no contribution at all, not
            // merely a small one.
            for (std::uint32_t g = 0; g < Manager::kGroupCount; ++g)
                if (g != c.first && g != c.second) {
                    ASSERT_EQ(rig.R(static_cast<Manager::OutputGroup>(g), 0), 0.0f) << c.name << " group " << g;
                }
            peak = std::max(peak, std::fabs(rig.E()));
        }
        // Without this check an LFO stuck at zero would pass all the comparisons above, since 0
        // equals 0 times any depth.
        EXPECT_GT(peak, 0.5f) << c.name << ": the LFO moves";
    }
}

TEST(ModulationManager, VolumeModulationIsClamped)
{
    Rig rig;
    rig.SetOwn(Manager::kLfoVolumeMod, 1.0f);
    rig.SetOwn(Manager::kLfoModulationDepth, 1.0f);
    rig.manager->Reset(true);
    rig.manager->SetParameter(kMainLfo + 2, 0.8f);
    Modulations& m = rig.manager->Matrix();
    // A cell's index is destination * 10 + source, both counted from zero, so this is destination
    // 0 fed by source 7.
    m.SetAmount(0 * 10 + 7, 1.0f); // mod wheel -> volume
    *m.GlobalSourceSlot(7) = 0.9f;
    // Writing through the slot pointer tells the matrix nothing. The source's bit has to be set by
    // hand so that the destinations depending on it are computed again; here the value then holds
    // at 0.9 for all the blocks.
    m.MarkSourcesChanged(1u << 7);
    bool clipped = false;
    for (int block = 0; block < 60; ++block) {
        rig.Block();
        // The limit applies to the sum, not to each part: an LFO share of 0.3 plus 0.9 gives 1.2
        // and comes out as 1, while -0.3 plus 0.9 passes as 0.6.
        const float expected = std::clamp(rig.E() * rig.manager->LfoDepth() + 0.9f, -1.0f, 1.0f);
        ASSERT_FLOAT_EQ(rig.manager->OutputValues()[Manager::kLeftVolume], expected) << "block " << block;
        clipped = clipped || expected == 1.0f;
    }
    EXPECT_TRUE(clipped) << "LFO plus matrix value beyond +1 is clipped";
}

// The switch owns its matrix cell: processing a block replaces whatever the host wrote there with
// 0.25 when on and 0 when off. The 1.0 written first makes sure that the off cases really see a
// write and not a cell that was zero anyway.
TEST(ModulationManager, VibratoOsc1Threshold)
{
    const struct {
        const char* name;
        float normalized;
        float cell;
    } cases[] = {{"0.5 on", 0.5f, 0.25f}, {"1.0 on", 1.0f, 0.25f}, {"0.49 off", 0.49f, 0.0f}, {"NaN off", std::nanf(""), 0.0f}};
    for (const auto& c : cases) {
        Rig rig;
        rig.manager->SetParameter(Manager::kVibratoCell1, 1.0f); // the host writes the cell itself
        rig.SetOwn(Manager::kVibratoOsc1, c.normalized);
        rig.Block();
        EXPECT_EQ(rig.manager->Matrix().GetAmount(Manager::kVibratoCell1), c.cell) << c.name;
        EXPECT_EQ(rig.manager->Matrix().GetAmount(Manager::kVibratoCell2), 0.0f) << c.name << ": osc 2 stays off";
    }
}

// Source 8 is written after the matrix ran, so each block's osc pitch carries the previous
// block's vibrato value at a quarter of full scale.
TEST(ModulationManager, VibratoReachesBothPitchesOneBlockLater)
{
    Rig rig;
    rig.SetOwn(Manager::kVibratoOsc1, 1.0f);
    rig.SetOwn(Manager::kVibratoOsc2, 1.0f);
    rig.manager->SetParameter(kVibrato + 2, 1.0f); // fastest vibrato
    Modulations& m = rig.manager->Matrix();
    // Zero for the first block, which runs before the vibrato has written its source for the first
    // time.
    float previous = 0.0f;
    float peak = 0.0f;
    for (int block = 0; block < 100; ++block) {
        rig.Block();
        for (const std::uint32_t v : rig.voices) {
            ASSERT_FLOAT_EQ(rig.R(Manager::kOsc1PitchFirst, v), 0.25f * previous) << "block " << block;
            ASSERT_FLOAT_EQ(rig.R(Manager::kOsc2PitchSecond, v), 0.25f * previous) << "block " << block;
        }
        // Has to come after the comparisons: by now the slot holds this block's vibrato value,
        // which the pitches take up only in the next block.
        previous = *m.GlobalSourceSlot(8);
        peak = std::max(peak, std::fabs(previous));
    }
    EXPECT_GT(peak, 0.5f) << "the vibrato moves";
}

// The second channel is used only above one half; 0.5 itself stays mono. In mono both pitch groups
// and both volumes must be identical, in stereo each side must follow its own LFO output.
TEST(ModulationManager, StereoExactlyHalfKeepsOneLfoChannel)
{
    const struct {
        const char* name;
        float stereo;
        bool split;
    } cases[] = {{"0.5", 0.5f, false}, {"0.0", 0.0f, false}, {"0.51", 0.51f, true}, {"1.0", 1.0f, true}};
    for (const auto& c : cases) {
        Rig rig;
        rig.SetOwn(Manager::kFrequencyDepth, 1.0f);
        rig.SetOwn(Manager::kLfoModulationDepth, 1.0f);
        rig.SetOwn(Manager::kOsc1FreqMod, 1.0f);
        rig.SetOwn(Manager::kLfoVolumeMod, 1.0f);
        rig.manager->Reset(true);
        rig.manager->SetParameter(kMainLfo + 2, 0.8f);
        rig.manager->SetParameter(kMainLfo + 17, c.stereo);
        float largestGap = 0.0f;
        float largestVolumeGap = 0.0f;
        for (int block = 0; block < 60; ++block) {
            rig.Block();
            const float gap = std::fabs(rig.R(Manager::kOsc1PitchSecond, 0) - rig.R(Manager::kOsc1PitchFirst, 0));
            largestGap = std::max(largestGap, gap);
            const auto& out = rig.manager->OutputValues();
            if (c.split) {
                // No depth factor is needed here: the frequency depth is at 1, where its curve
                // also gives 1, so the second pitch is the raw second output.
                ASSERT_FLOAT_EQ(rig.R(Manager::kOsc1PitchSecond, 0), rig.manager->MainLfoOutput(1)[0]) << c.name;
                // The right VCA follows the second LFO output, the left the first.
                const float depth = rig.manager->LfoDepth();
                ASSERT_FLOAT_EQ(out[Manager::kRightVolume],
                                std::clamp(rig.manager->MainLfoOutput(1)[0] * depth, -1.0f, 1.0f)) << c.name;
                ASSERT_FLOAT_EQ(out[Manager::kLeftVolume], std::clamp(rig.E() * depth, -1.0f, 1.0f)) << c.name;
                largestVolumeGap = std::max(largestVolumeGap, std::fabs(out[Manager::kRightVolume] - out[Manager::kLeftVolume]));
            } else {
                ASSERT_EQ(out[Manager::kLeftVolume], out[Manager::kRightVolume]) << c.name;
            }
        }
        if (c.split) {
            // The per-side checks alone would also hold if both LFO channels carried the same
            // signal, so the gap proves that they differ.
            EXPECT_GT(largestGap, 0.1f) << c.name;
            EXPECT_GT(largestVolumeGap, 0.1f) << c.name << ": the two volume values differ";
        } else {
            EXPECT_EQ(largestGap, 0.0f) << c.name;
        }
    }
}

// The parameter's values 0, 1 and 2 are not the LFO's own waveform codes but are translated to 2,
// 0 and 4.
TEST(ModulationManager, VibratoWaveCodes)
{
    const struct {
        const char* name;
        float plain;
        float code;
    } cases[] = {{"0", 0.0f, 2.0f}, {"1", 1.0f, 0.0f}, {"2", 2.0f, 4.0f}, {"NaN reads as 0", std::nanf(""), 2.0f}};
    for (const auto& c : cases) {
        Rig rig;
        // Starts from a known wave with code 0. The cases that expect 2 or 4 can then pass only if
        // the second write took effect, and NaN must lead to the code for 0 instead of leaving the
        // earlier wave in place.
        rig.manager->SetPlainParameter(kOwn + Manager::kVibratoWave, 1.0f);
        rig.Block();
        rig.manager->SetPlainParameter(kOwn + Manager::kVibratoWave, c.plain);
        rig.manager->Reset(true); // marks everything changed, even an unchanged value
        rig.Block();
        EXPECT_EQ(rig.manager->VibratoLfo().GetPlain(Kestova::dsp::LFO::kWaveform), c.code) << c.name;
    }
}

TEST(ModulationManager, DepthSmoothersJumpOnResetAndGlideFiveMilliseconds)
{
    Rig rig;
    Manager& manager = *rig.manager;
    rig.SetOwn(Manager::kFrequencyDepth, 0.7f);
    rig.SetOwn(Manager::kLfoModulationDepth, 0.3f);
    manager.Reset(true);
    const float pitchAt07 = manager.OwnParameterAt(kOwn + Manager::kFrequencyDepth).ToPlain(0.7f);
    const float lfoAt03 = manager.OwnParameterAt(kOwn + Manager::kLfoModulationDepth).ToPlain(0.3f);
    EXPECT_EQ(manager.PitchDepth(), pitchAt07) << "exactly the parameter after a reset";
    EXPECT_EQ(manager.LfoDepth(), lfoAt03);
    // With 0.7 the curve gives (e^4.55 - 1) / (e^6.5 - 1), about 93.6 / 664.1 = 0.141.
    EXPECT_NEAR(pitchAt07, (std::exp(6.5 * 0.7) - 1.0) / (std::exp(6.5) - 1.0), 1e-6) << "exponential curve 6.5";

    rig.SetOwn(Manager::kFrequencyDepth, 0.2f);
    const double target = manager.OwnParameterAt(kOwn + Manager::kFrequencyDepth).ToPlain(0.2f);
    // The share of the distance to the target left after one block. The glide of 5 ms spans five
    // time constants: with 44 frames the exponent is -5 * 44 / 220.5, about -1, so roughly 0.37
    // remains per block and 0.0025 after six.
    const double perBlock = std::exp(-5.0 * manager.GetBlockSize() / (kRate * 0.005));
    double distance = pitchAt07 - target;
    for (int block = 1; block <= 6; ++block) { // 6 blocks = 6 ms at 44.1 kHz
        rig.Block();
        distance *= perBlock;
        EXPECT_NEAR(manager.PitchDepth() - target, distance, 1e-6) << "block " << block;
    }
    EXPECT_LT(std::fabs(manager.PitchDepth() - target), 0.01 * (pitchAt07 - target)) << "within 1% after 6 ms";
    EXPECT_EQ(manager.LfoDepth(), lfoAt03) << "the other depth did not move";

    // Destination 26 adds to the normalized depth before the curve.
    Modulations& m = manager.Matrix();
    // Cell 267 is destination 26 fed by source 7. With the source at 1 it adds 0.5 to the
    // normalized 0.2, so the target is the curve at 0.7, not the curve at 0.2 plus 0.5.
    m.SetAmount(26 * 10 + 7, 0.5f);
    *m.GlobalSourceSlot(7) = 1.0f;
    m.MarkSourcesChanged(1u << 7);
    rig.Block();
    // The target is compared, not PitchDepth(), because the smoother is still gliding towards it
    // after a single block.
    EXPECT_FLOAT_EQ(static_cast<float>(manager.PitchDepthSmoother().mTarget),
                    manager.OwnParameterAt(kOwn + Manager::kFrequencyDepth).ToPlain(0.7f));
}

// The mapped depth is reused while its input and curve hold: each block's targets must still be
// exactly the curve at the clamped sum, through parameter writes, matrix changes and a new curve.
TEST(ModulationManager, DepthTargetsFollowTheCurveThroughEveryChange)
{
    Rig rig;
    Manager& manager = *rig.manager;
    Modulations& m = manager.Matrix();
    // The two cells have opposite signs and different sizes, so one source value moves the two
    // depths in different directions.
    m.SetAmount(Kestova::Processor::kDestinationFrequencyDepth * 10 + 7, 0.5f);
    m.SetAmount(Kestova::Processor::kDestinationLfoModulationDepth * 10 + 7, -0.25f);
    struct Step
    {
        float pitch;
        float lfo;
        float source;
        float curve; // the exponential curve's argument; 0 leaves the mapping alone
        int blocks;
    };
    // The second to fourth steps each change one thing: parameter, source, curve. The fifth
    // changes nothing, so the held value must still be right. Later steps reach the clamp: 0.9 +
    // 0.5 * 1.0 = 1.4 maps as 1, and 0.0 + 0.5 * -1.0 = -0.5 maps as 0.
    const Step script[] = {{0.7f, 0.3f, 0.0f, 0.0f, 4},  {0.2f, 0.3f, 0.0f, 0.0f, 3}, {0.2f, 0.3f, 0.4f, 0.0f, 3},
                           {0.2f, 0.3f, 0.4f, 3.0f, 3},  {0.2f, 0.3f, 0.4f, 0.0f, 2}, {0.9f, 0.8f, 1.0f, 0.0f, 3},
                           {0.9f, 0.8f, 1.0f, 9.0f, 2},  {0.0f, 0.0f, -1.0f, 0.0f, 3}, {0.2f, 0.3f, 0.4f, 6.5f, 3}};
    int block = 0;
    for (const Step& step : script) {
        // A new curve first, then the normalised values again: the same input on another curve.
        if (step.curve != 0.0f)
            for (const Manager::OwnIndex p : {Manager::kFrequencyDepth, Manager::kLfoModulationDepth})
                manager.OwnParameterAt(kOwn + p).SetMapping(4, 0.0f, 1.0f, step.curve, 0.5f, false);
        rig.SetOwn(Manager::kFrequencyDepth, step.pitch);
        rig.SetOwn(Manager::kLfoModulationDepth, step.lfo);
        *m.GlobalSourceSlot(7) = step.source;
        m.MarkSourcesChanged(1u << 7);
        for (int b = 0; b < step.blocks; ++b, ++block) {
            rig.Block();
            const struct
            {
                Manager::OwnIndex own;
                std::uint32_t destination;
                const Kestova::dsp::SmootherLPF& smoother;
            } depths[] = {{Manager::kFrequencyDepth, Kestova::Processor::kDestinationFrequencyDepth,
                           manager.PitchDepthSmoother()},
                          {Manager::kLfoModulationDepth, Kestova::Processor::kDestinationLfoModulationDepth,
                           manager.LfoDepthSmoother()}};
            for (const auto& d : depths) {
                Kestova::dsp::ModuleParameter& parameter = manager.OwnParameterAt(kOwn + d.own);
                // Rebuilt from the live parameter and the matrix result of the block just run, so
                // the expectation does not depend on how the manager stores its inputs.
                const float y = std::clamp(parameter.GetNormalized() + *m.GlobalDestinationValue(d.destination),
                                           0.0f, 1.0f);
                // Exact equality is intended: a tolerance could hide a mapping kept from a nearly
                // equal input.
                ASSERT_EQ(static_cast<float>(d.smoother.mTarget), parameter.ToPlain(y))
                    << "block " << block << ", depth " << d.own;
            }
        }
    }
}

// Destination 33 combines the spread LFO's movement with the matrix value and must not build up
// from block to block. The matrix share counts in a block where its source was marked; in the
// later blocks only the movement share is left.
TEST(ModulationManager, FilterSpreadDestinationIsRebuiltEachBlock)
{
    Rig rig;
    Manager& manager = *rig.manager;
    rig.SetOwn(Manager::kGlobalSpreadAmountInternal, 0.8f);
    rig.SetOwn(Manager::kMovementAmountFilter, 0.5f);
    rig.SetOwn(Manager::kMovementAmountLeft, 1.0f);
    manager.SetParameter(kSpread + 2, 0.9f); // a moving spread LFO
    Modulations& m = manager.Matrix();
    m.SetAmount(33 * 10 + 4, 1.0f); // velocity -> filter spread
    *m.VoiceSourceSlot(0, 4) = 0.75f;
    m.MarkSourcesChanged(1u << 4);
    rig.Block(3);
    *m.VoiceSourceSlot(0, 4) = 0.5f;
    // Marked again so that the velocity share is present in the very next block. If the movement
    // were 0, voice 0 would get (0 + 0.5) * 0.8 = 0.4 there.
    m.MarkSourcesChanged(1u << 4);
    rig.Block();
    const float sL = *manager.MovementLeft(); // "Movement_Amount_Left" 1: the raw spread value
    EXPECT_FLOAT_EQ(*m.VoiceDestinationValue(0, 33), (0.5f * sL + 0.5f) * 0.8f) << "velocity block";
    float peak = 0.0f;
    for (int block = 0; block < 30; ++block) {
        rig.Block();
        const float left = *manager.MovementLeft();
        ASSERT_FLOAT_EQ(*m.VoiceDestinationValue(0, 33), (0.5f * left) * 0.8f) << "block " << block << ": route gone";
        // Voice 5 was given no velocity, yet gets the same movement share as voice 0.
        ASSERT_FLOAT_EQ(*m.VoiceDestinationValue(5, 33), (0.5f * left) * 0.8f) << "block " << block;
        peak = std::max(peak, std::fabs(left));
    }
    EXPECT_GT(peak, 0.05f) << "the spread LFO moves";
}

// The pitch is rounded to a whole key and scaled so that key 60 lies near 0 and key 120 near 1,
// for example (69 - 60) / 60 = 0.15. Key 0 and below as well as NaN give -1, keys above 120 give
// 1. A tolerance of zero in the table demands the exact end value.
TEST(ModulationManager, KeySourceValues)
{
    using Kestova::Processor::KeySourceValue;
    const struct {
        const char* name;
        float pitch;
        float expected;
        float tolerance;
    } cases[] = {{"note 0", 0.0f, -1.0f, 0.0f},          {"below 0", -12.0f, -1.0f, 0.0f},
                 {"note 60", 60.0f, -4.8e-7f, 1e-6f},    {"note 69", 69.0f, 0.14998f, 1e-5f},
                 {"69.4 rounds to 69", 69.4f, 0.14998f, 1e-5f}, {"note 120", 120.0f, 0.9999999f, 1e-6f},
                 {"note 121", 121.0f, 1.0f, 0.0f},       {"note 127", 127.0f, 1.0f, 0.0f},
                 {"far above", 1e9f, 1.0f, 0.0f},        {"NaN", std::nanf(""), -1.0f, 0.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(KeySourceValue(c.pitch), c.expected, c.tolerance) << c.name << ": " << KeySourceValue(c.pitch);
    // The tolerance in the table would accept 0 and 1 themselves, so the side on which the
    // approximation falls is checked separately.
    EXPECT_LT(KeySourceValue(60.0f), 0.0f) << "the approximation lands just below 0";
    EXPECT_LT(KeySourceValue(120.0f), 1.0f) << "and just below +1";

    Rig rig;
    Modulations& m = rig.manager->Matrix();
    rig.Block();
    EXPECT_TRUE(Kestova::Processor::WriteKeySource(m, 5, 69.0f));
    // Bit 5 stands for source 5, the key source. That the voice is also number 5 is a coincidence.
    EXPECT_EQ(m.GetChangedSources() & 0x20u, 0x20u);
    // Processing clears the changed bits; without this block the bit from the first write would
    // still be set in the check below.
    rig.Block();
    EXPECT_FALSE(Kestova::Processor::WriteKeySource(m, 5, 69.2f)) << "same key: no write";
    EXPECT_EQ(m.GetChangedSources() & 0x20u, 0u);
    // Voices are numbered 0 to 15, so 16 is refused and nothing is written.
    EXPECT_FALSE(Kestova::Processor::WriteKeySource(m, 16, 60.0f)) << "not a voice";
}

// A manager without a sample rate, or with no voice list, must still report success from Process;
// in the first case its outputs also stay at zero.
TEST(ModulationManager, ProcessingBeforeASampleRateDoesNothing)
{
    VoiceList voices;
    voices.Add(1);
    Manager manager(&voices);
    Kestova::dsp::ProcessContext context;
    context.mFrames = 44;
    EXPECT_TRUE(manager.Process(context));
    for (const float value : manager.OutputValues())
        EXPECT_EQ(value, 0.0f);
    Manager withoutVoices(nullptr);
    withoutVoices.SetSampleRate(kRate);
    EXPECT_TRUE(withoutVoices.Process(context));
}

// A host may switch the vibrato and spread LFOs out of control-rate mode: they then render a
// whole block, which must not land in the single-value source slot or movement values.
TEST(ModulationManager, PerSampleLfosStayInsideTheirBuffers)
{
    Rig rig;
    rig.manager->SetParameter(kVibrato + 10, 0.0f);
    rig.manager->SetParameter(kSpread + 10, 0.0f);
    rig.manager->SetParameter(kVibrato + 2, 1.0f);
    rig.SetOwn(Manager::kVibratoOsc1, 1.0f);
    Modulations& m = rig.manager->Matrix();
    *m.GlobalSourceSlot(9) = 0.125f;
    // The 0.125 in the next slot serves as a marker: a block of samples written from slot 8
    // onwards would overwrite it.
    rig.Block(20);
    EXPECT_EQ(*m.GlobalSourceSlot(9), 0.125f) << "the slot after the vibrato's is untouched";
    EXPECT_TRUE(std::isfinite(*m.GlobalSourceSlot(8)));
}

TEST(ModulationManager, ProcessingDoesNotAllocate)
{
    Rig rig;
    Manager& manager = *rig.manager;
    Modulations& m = manager.Matrix();
    // Runs before counting starts, so that only allocations made in steady operation are counted,
    // as construction and the first blocks lie outside.
    rig.Block(2);
    ZephTest::ScopedAllocationCounter counter;
    for (std::uint32_t block = 0; block < 400; ++block) {
        // The indices and values shift at different periods, so parameter writes, voices going on
        // and off, focus changes and key changes meet in many combinations. The first loop value
        // covers matrix amounts, the next line the side-chain sources, with plain values up to 12
        // although there are only ten sources.
        manager.SetParameter(block % 2000, static_cast<float>(block % 7) / 6.0f);
        manager.SetPlainParameter(1000 + block % 500, static_cast<float>(block % 13));
        manager.SetParameter(kOwn + block % 17, static_cast<float>(block % 3) / 2.0f);
        m.SetVoiceActive(block % 16, block % 3 != 0);
        // Runs from -1 to 15, so the value below the first voice is covered too.
        m.SetFocusVoice(static_cast<std::int32_t>(block % 17) - 1);
        Kestova::Processor::WriteKeySource(m, block % 16, static_cast<float>(block % 128));
        // Now and then a block of 40 frames is processed, so that a change of length is also
        // covered by the count.
        rig.context.mFrames = block % 50 == 0 ? 40 : manager.GetBlockSize();
        rig.Block();
    }
    EXPECT_EQ(counter.Count(), 0u);
}

} // namespace
