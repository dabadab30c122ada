// The velocity response table: what the velocity source of a voice takes at its note-on, and
// which blocks the table accepts through the processor interface.
#include "SynthRig.h"

#include "engine/factory/DsplibProcessor.h"
#include "engine/factory/ZephSynthesizer.h"
#include "engine/modulation/ModulationSources.h"
#include "engine/synth/ParameterLayout.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

namespace {

using namespace Kestova::Processor;
using ZephTest::SynthRig;

// The 128 levels and the mark.
using Curve = std::array<float, ZephProcessor::kVelocityCurveBlockFloats>;

// Level i is i²/127², so velocity 64 gives 4096/16129, about 0.254, where the linear default gives
// about 0.504. The ends agree with the default in substance (0 and 1), so it is the velocities
// between them that tell the two tables apart.
Curve Squared()
{
    Curve curve{};
    for (std::size_t i = 0; i < ZephProcessor::kVelocityCurveSize; ++i)
        curve[i] = static_cast<float>(i * i) / (127.0f * 127.0f);
    curve[ZephProcessor::kVelocityCurveSize] = ZephProcessor::kVelocityCurveMark;
    return curve;
}

float VelocitySource(ZephProcessor& synth, std::uint32_t voice)
{
    return synth.Modulation().Matrix().VoiceSourceSlot(voice, kSourceVelocity)[0];
}

TEST(VelocityCurve, AFreshSynthesizerHoldsVelocityOver127)
{
    SynthRig rig;
    // The expected value repeats the product with the rounded factor, so exact equality holds only
    // for a table with those very floats. The check after the note-on divides by 127 instead,
    // which may round differently, hence its looser comparison.
    for (std::uint32_t v : {0u, 1u, 64u, 127u})
        EXPECT_EQ(rig.synth->VelocityCurve()[v], 0.007874016f * static_cast<float>(v));
    rig.NoteOn(60, 64);
    rig.Block(false);
    EXPECT_FLOAT_EQ(VelocitySource(*rig.synth, 0), 64.0f / 127.0f);
}

TEST(VelocityCurve, ANoteOnTakesItsVelocitysLevelFromTheTable)
{
    SynthRig rig;
    const Curve curve = Squared();
    ASSERT_TRUE(rig.synth->SetVelocityCurve(curve.data(), sizeof(curve)));
    const std::uint8_t velocities[] = {1, 32, 64, 100, 127};
    // The keys come out as 40, 48, 56, 65 and 71, all different, so each note gets a voice of its
    // own. The notes start in order on voices 0 to 4, which lets the loop below use one index for
    // both voice and velocity.
    for (std::uint8_t velocity : velocities)
        rig.NoteOn(static_cast<std::uint8_t>(40 + velocity / 4), velocity);
    rig.Block(false);
    for (std::uint32_t v = 0; v < 5; ++v)
        EXPECT_EQ(VelocitySource(*rig.synth, v), curve[velocities[v]]) << "velocity " << int(velocities[v]);
}

TEST(VelocityCurve, ADamagedBlockChangesNothing)
{
    SynthRig rig;
    const Curve squared = Squared();
    // A table unlike the default goes in first; otherwise a refused block and a reset to the
    // default would look the same at the end.
    ASSERT_TRUE(rig.synth->SetVelocityCurve(squared.data(), sizeof(squared)));
    Curve withNaN = squared;
    withNaN[70] = std::numeric_limits<float>::quiet_NaN();
    Curve withInfinity = squared;
    withInfinity[0] = std::numeric_limits<float>::infinity();
    const Curve flat{}; // all zero, the mark too: what a controller holds before its first write
    Curve unmarked = squared;
    unmarked[ZephProcessor::kVelocityCurveSize] = 0.5f;
    EXPECT_TRUE(rig.synth->SetVelocityCurve(flat.data(), sizeof(flat))) << "no table yet: accepted, nothing changes";
    EXPECT_FALSE(rig.synth->SetVelocityCurve(unmarked.data(), sizeof(unmarked)));
    EXPECT_FALSE(rig.synth->SetVelocityCurve(withNaN.data(), sizeof(withNaN)));
    EXPECT_FALSE(rig.synth->SetVelocityCurve(withInfinity.data(), sizeof(withInfinity)));
    // Four bytes short leaves 512, the levels without the mark. The same zeros passed at full size
    // above, so here the size alone causes the refusal.
    EXPECT_FALSE(rig.synth->SetVelocityCurve(flat.data(), sizeof(flat) - 4));
    EXPECT_FALSE(rig.synth->SetVelocityCurve(nullptr, sizeof(flat)));
    for (std::size_t i = 0; i < ZephProcessor::kVelocityCurveSize; ++i)
        ASSERT_EQ(rig.synth->VelocityCurve()[i], squared[i]) << i;
}

TEST(VelocityCurve, LevelsOutsideZeroToOneAreLimited)
{
    SynthRig rig;
    // Finite levels out of range do not get the block refused, unlike NaN or infinity: -0.5 is
    // stored as 0 and 3 as 1.
    Curve curve = Squared();
    curve[10] = -0.5f;
    curve[20] = 3.0f;
    ASSERT_TRUE(rig.synth->SetVelocityCurve(curve.data(), sizeof(curve)));
    EXPECT_EQ(rig.synth->VelocityCurve()[10], 0.0f);
    EXPECT_EQ(rig.synth->VelocityCurve()[20], 1.0f);
}

// The processor interface's last parameter carries the table: named, a 516-byte data block,
// written and read back as the plug-in does.
TEST(VelocityCurve, TheProcessorAdapterCarriesTheTableAsItsLastParameter)
{
    auto processor = std::make_unique<DsplibProcessor<ZephSynthesizer>>(44);
    ASSERT_EQ(processor->GetParameterCount(), static_cast<std::int32_t>(ParameterLayout::kParameterCount));
    const std::uint32_t index = ParameterLayout::kVelocityCurve;
    ParamInfo info{};
    // Set to 1 beforehand so that the 0 expected below has to come from the call.
    info.mIsValue = 1;
    ASSERT_TRUE(processor->GetParameterInfo(index, &info));
    EXPECT_STREQ(info.mName, "VelocityCurve");
    EXPECT_EQ(info.mIsValue, 0);
    // 129 floats of 4 bytes: 128 levels and the mark.
    EXPECT_EQ(info.mDataSize, 516u);

    const Curve curve = Squared();
    EXPECT_TRUE(processor->SetParameterData(index, curve.data(), sizeof(curve)));
    Curve back{};
    std::uint32_t size = sizeof(back);
    ASSERT_TRUE(processor->GetParameterData(index, back.data(), &size));
    EXPECT_EQ(size, 516u);
    // Compares the mark too, so a block read back can be written again as it is.
    EXPECT_EQ(back, curve);
    EXPECT_FALSE(processor->SetParameterData(index, curve.data(), 100));
    float value = 0.0f;
    // A data parameter has no single value, so both value calls must refuse it.
    EXPECT_FALSE(processor->SetParameter(index, 0.5f));
    EXPECT_FALSE(processor->GetParameter(index, &value));
}

} // namespace
