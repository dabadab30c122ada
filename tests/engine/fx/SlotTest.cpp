// The effect slot around its effects: type selection, bypass with and without copy, the 50 ms
// crossfade, the "Dry_Wet" fan-out, the input-count check and the resets it triggers.
#include "FxRig.h"

#include "engine/fx/FXVariant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using Kestova::Processor::FXVariant;
using ZephTest::Fx::Channels;

// Drives one effect slot block by block and compares its output with the input, sample by sample.
// The rig keeps the slot and its channel buffers together; tests write slot parameters between
// blocks, and those written after construction take effect through Block. With "Dry_Wet" left
// untouched the effects hand the input back, so output divided by input is the slot's own bypass
// and crossfade gain, which GainCurve collects. Some tests read parameters back instead, for the
// mix links, the compressor meter and the flanger's sweep.
struct SlotRig
{
    std::unique_ptr<FXVariant> slot = std::make_unique<FXVariant>("FX1");
    // Declared before channels on purpose: members are initialised in declaration order, and
    // channels is sized from frames.
    std::uint32_t frames;
    Channels channels;

    explicit SlotRig(float rate = 44100.0f, std::uint32_t inputs = FXVariant::kInputCount)
        : frames(Kestova::dsp::GetBlockSizeForSampleRate(rate)), channels(inputs, 2, frames)
    {
        slot->SetSampleRate(rate);
        // The chorus (type 3) and the flanger's chorus (type 4) in stereo: at "Dry_Wet" 0 they
        // then give the input exactly (their default mono mode gives both channels the mono sum).
        for (const std::uint32_t type : {3u, 4u})
            slot->SetParameter(FXVariant::kMemberFirst[type] + Kestova::dsp::Chorus::kStereoMode, 1.0f);
    }

    // The host makes what the slot asked for between blocks.
    bool Block()
    {
        channels.NextBlock();
        // Must come before Process: an effect with delay lines that was selected since the last
        // block has no rings yet, and until they arrive the slot passes the input through.
        slot->PrepareMemory();
        return slot->Process(channels.context);
    }
    float In(std::uint32_t c, std::uint32_t i) const { return channels.inputs[c][i]; }
    float Out(std::uint32_t c, std::uint32_t i) const { return channels.out[c][i]; }
};

TEST(FxSlot, ModuleTypeCoversTheTenTypesAndNoMore)
{
    // The plain cases pin the conversion: out of range clamps (15 gives 9, -3 gives 0), a fraction
    // is cut rather than rounded (4.7 gives 4), and NaN lands on type 0, so no write can select a
    // member that does not exist.
    struct Case { const char* name; bool plain; float value; std::size_t selected; };
    const Case cases[] = {
        {"normalized 1.0", false, 1.0f, 9}, {"normalized 0.0", false, 0.0f, 0}, {"normalized 0.35", false, 0.35f, 3},
        {"plain 9", true, 9.0f, 9},          {"plain 15", true, 15.0f, 9},      {"plain -3", true, -3.0f, 0},
        {"plain NaN", true, std::numeric_limits<float>::quiet_NaN(), 0},
        {"plain +inf", true, std::numeric_limits<float>::infinity(), 9},
        {"plain 4.7", true, 4.7f, 4},
    };
    for (const Case& c : cases) {
        SlotRig rig;
        if (c.plain)
            rig.slot->SetPlainParameter(FXVariant::kModuleTypeIndex, c.value);
        else
            rig.slot->SetParameter(FXVariant::kModuleTypeIndex, c.value);
        EXPECT_EQ(rig.slot->SelectedMember(), c.selected) << c.name;
        EXPECT_TRUE(rig.Block()) << c.name << ": the selected effect runs";
        // The exact comparison depends on the rig's stereo setting for types 3 and 4; in mono the
        // left output would be the mono sum.
        for (std::uint32_t i = 0; i < rig.frames; ++i)
            ASSERT_EQ(rig.Out(0, i), rig.In(0, i)) << c.name << " frame " << i;
    }
}

TEST(FxSlot, DryWetReachesEveryEffectsMix)
{
    FXVariant slot("FX1");
    slot.SetParameter(FXVariant::kDryWetIndex, 0.37f);
    for (const std::uint32_t linked : FXVariant::kDryWetLinks)
        EXPECT_FLOAT_EQ(slot.GetParameter(linked), 0.37f) << "slot index " << linked;
    // A plain write must reach the linked parameters just as a normalized one does; 0.8 reads back
    // as 0.8 in either form.
    slot.SetPlainParameter(FXVariant::kDryWetIndex, 0.8f);
    for (const std::uint32_t linked : FXVariant::kDryWetLinks)
        EXPECT_FLOAT_EQ(slot.GetParameter(linked), 0.8f) << "slot index " << linked << " (plain write)";
    EXPECT_EQ(slot.GetParameter(FXVariant::kDryWetIndex + 0), 0.8f);
    // Nine links for ten types: the empty type 0 has no mix to drive.
    EXPECT_EQ(slot.GetParameterLinks(FXVariant::kDryWetOwn).size(), 9u);
    // The neighbours of the mix parameters did not move.
    EXPECT_EQ(slot.GetParameter(18), 0.0f);
    EXPECT_EQ(slot.GetParameter(102), 0.0f);
}

TEST(FxSlot, OtherInputCountsAreRefusedAndOutputsLeftAlone)
{
    for (const std::uint32_t inputs : {2u, 33u, 35u}) {
        SlotRig rig(44100.0f, inputs);
        rig.channels.NextBlock();
        // Filled after NextBlock and right before Process; 7 is neither silence nor a copy of the
        // input, so a write by the refused call would show.
        for (auto& channel : rig.channels.out)
            std::fill(channel.begin(), channel.end(), 7.0f);
        EXPECT_FALSE(rig.slot->Process(rig.channels.context)) << inputs << " inputs";
        for (std::uint32_t i = 0; i < rig.frames; ++i)
            ASSERT_EQ(rig.Out(0, i), 7.0f) << inputs << " inputs, frame " << i;
    }
}

TEST(FxSlot, BypassCopiesOrSilences)
{
    struct Case { const char* name; float type; float copy; bool silent; };
    // The empty type is included because its running output equals its input: only the slot itself
    // can turn that into silence.
    const Case cases[] = {
        {"delay, copy", 2, 1, false},   {"compressor, copy", 7, 1, false}, {"empty, copy", 0, 1, false},
        {"delay, silence", 2, 0, true}, {"phaser, silence", 5, 0, true},   {"empty, silence", 0, 0, true},
    };
    for (const Case& c : cases) {
        SlotRig rig;
        rig.slot->SetPlainParameter(FXVariant::kModuleTypeIndex, c.type);
        rig.slot->SetPlainParameter(FXVariant::kCopyOnBypassIndex, c.copy);
        // The crossfade is left off, so the bypass has to hold from frame 0 of the first block.
        rig.slot->SetPlainParameter(FXVariant::kBypassIndex, 1.0f);
        for (int block = 0; block < 3; ++block) {
            ASSERT_TRUE(rig.Block()) << c.name;
            for (std::uint32_t ch = 0; ch < 2; ++ch)
                for (std::uint32_t i = 0; i < rig.frames; ++i) {
                    // Outputs started as NaN: silence must be written, not NaN scaled by 0.
                    const float expected = c.silent ? 0.0f : rig.In(ch, i);
                    ASSERT_EQ(rig.Out(ch, i), expected) << c.name << " channel " << ch << " frame " << i;
                }
        }
    }
}

// Runs blocks until `total` frames are rendered and returns left output / left input per frame.
std::vector<float> GainCurve(SlotRig& rig, std::uint32_t total)
{
    std::vector<float> gains;
    // Whole blocks are rendered, so the result can be longer than total, and a call with 1 still
    // runs a full block. The ratio is a gain only where the left input is not zero; a zero sample
    // would give NaN or infinity.
    while (gains.size() < total) {
        rig.Block();
        for (std::uint32_t i = 0; i < rig.frames; ++i)
            gains.push_back(rig.Out(0, i) / rig.In(0, i));
    }
    return gains;
}

TEST(FxSlot, CrossfadeToSilenceIsA50msLinearRamp)
{
    struct Case { float rate; std::uint32_t rampFrames; };
    // The ramp length is rate x 0.05: 44100 gives 2205 frames, and 22050 gives 1102.5, which takes
    // 1103 frames to reach zero.
    for (const Case& c : {Case{44100.0f, 2205}, Case{48000.0f, 2400}, Case{22050.0f, 1103}, Case{96000.0f, 4800}}) {
        SlotRig rig(c.rate);
        rig.slot->SetPlainParameter(FXVariant::kModuleTypeIndex, 3);
        rig.slot->SetPlainParameter(FXVariant::kCrossfadeOnBypassIndex, 1);
        rig.slot->SetPlainParameter(FXVariant::kCopyOnBypassIndex, 0);
        rig.slot->Reset(true); // crossfade on while active: the gain rests at 1
        GainCurve(rig, 1);
        EXPECT_EQ(rig.slot->GetCrossfadeGain(), 1.0f) << c.rate;
        rig.slot->SetPlainParameter(FXVariant::kBypassIndex, 1);
        // The 200 extra frames show that the gain stays at zero once the ramp is over.
        const auto gains = GainCurve(rig, c.rampFrames + 200);
        const double step = 1.0 / (c.rate * 0.05);
        std::uint32_t firstZero = 0;
        while (firstZero < gains.size() && gains[firstZero] != 0.0f)
            ++firstZero;
        // Ideally frame 2204 is the first zero at 44.1 kHz, as it has taken 2205 steps; rounding
        // in the running gain can move that by a frame, hence the tolerance of 1.
        EXPECT_NEAR(firstZero, c.rampFrames, 1) << "ramp length at " << c.rate;
        // Frame i has already taken i + 1 steps: at 44.1 kHz frame 0 is at 1 - 1/2205, about
        // 0.9995, and frame 97 at 1 - 98/2205, about 0.956.
        for (std::uint32_t i = 0; i + 1 < firstZero; i += 97)
            EXPECT_NEAR(gains[i], 1.0 - (i + 1) * step, 1e-4) << "frame " << i << " at " << c.rate;
        for (std::uint32_t i = firstZero; i < gains.size(); ++i)
            ASSERT_EQ(gains[i], 0.0f) << "after the ramp, frame " << i;
    }
}

TEST(FxSlot, CrossfadeBackToTheEffectWithCopyEndsOnTheEffect)
{
    SlotRig rig;
    rig.slot->SetPlainParameter(FXVariant::kModuleTypeIndex, 2);
    rig.slot->SetPlainParameter(FXVariant::kCrossfadeOnBypassIndex, 1);
    rig.slot->SetPlainParameter(FXVariant::kBypassIndex, 1);
    // Resetting while bypassed puts the gain at its resting value of 0 directly, so the fade
    // measured below starts from a known end.
    rig.slot->Reset(true);
    GainCurve(rig, 100);
    EXPECT_EQ(rig.slot->GetCrossfadeGain(), 0.0f);
    rig.slot->SetPlainParameter(FXVariant::kBypassIndex, 0);
    GainCurve(rig, 1);
    EXPECT_TRUE(rig.slot->IsCrossfading());
    EXPECT_GT(rig.slot->GetCrossfadeGain(), 0.0f);
    // The block before has already begun the ramp, so 2205 more frames are enough to finish it;
    // the gain must then be exactly 1, not just close.
    GainCurve(rig, 2205);
    EXPECT_EQ(rig.slot->GetCrossfadeGain(), 1.0f);
}

TEST(FxSlot, SwitchingCrossfadeOnWhileActiveMakesTheNextBypassFade)
{
    SlotRig rig;
    rig.slot->SetPlainParameter(FXVariant::kModuleTypeIndex, 2);
    rig.slot->SetPlainParameter(FXVariant::kCopyOnBypassIndex, 0);
    GainCurve(rig, 100); // crossfade off: the gain rests at 0
    EXPECT_EQ(rig.slot->GetCrossfadeGain(), 0.0f);
    rig.slot->SetPlainParameter(FXVariant::kCrossfadeOnBypassIndex, 1);
    // With the crossfade off the gain rests at 0 even though the effect is heard. Switching it on
    // must lift the gain to 1 at once, or the next bypass would start its fade from 0 and cut.
    GainCurve(rig, 1);
    EXPECT_EQ(rig.slot->GetCrossfadeGain(), 1.0f) << "switched on while active";
    rig.slot->SetPlainParameter(FXVariant::kBypassIndex, 1);
    const auto gains = GainCurve(rig, 1000);
    EXPECT_GT(gains[0], 0.99f) << "the bypass fades instead of cutting";
    // After 1000 of 2205 steps the gain is 1 - 1000/2205, about 0.55, so a fade much faster than
    // 50 ms fails here.
    EXPECT_GT(gains[999], 0.5f);

    // Switched off again: a bypassed slot is silent at once.
    rig.slot->SetPlainParameter(FXVariant::kCrossfadeOnBypassIndex, 0);
    // The fade is still under way here; clearing the flag must drop it rather than let it run out.
    const auto after = GainCurve(rig, 44);
    EXPECT_EQ(after[0], 0.0f);
}

TEST(FxSlot, SwitchingCrossfadeOnWhileBypassedKeepsSilence)
{
    SlotRig rig;
    rig.slot->SetPlainParameter(FXVariant::kCopyOnBypassIndex, 0);
    rig.slot->SetPlainParameter(FXVariant::kBypassIndex, 1);
    GainCurve(rig, 44);
    // The opposite of the active case: here the gain has to stay at 0. A jump to 1 would let the
    // input through for the length of a fade.
    rig.slot->SetPlainParameter(FXVariant::kCrossfadeOnBypassIndex, 1);
    const auto gains = GainCurve(rig, 88);
    for (std::uint32_t i = 0; i < gains.size(); ++i)
        ASSERT_EQ(gains[i], 0.0f) << "frame " << i;
}

TEST(FxSlot, BypassClearsTheCompressorMeter)
{
    SlotRig rig;
    rig.slot->SetPlainParameter(FXVariant::kModuleTypeIndex, 7);
    // A low threshold and a high ratio: the test signal (about -6 dB) is reduced by tens of dB.
    rig.slot->SetPlainParameter(FXVariant::kCompressorFirst + 6, -60.0f);
    rig.slot->SetPlainParameter(FXVariant::kCompressorFirst + 7, 20.0f);
    rig.slot->SetPlainParameter(FXVariant::kCompressorFirst + 2, 0.0f);
    // Enough blocks for the gain reduction to build up before the meter is read.
    for (int block = 0; block < 40; ++block)
        rig.Block();
    EXPECT_GT(rig.slot->GetParameter(120), 0.5f) << "the meter shows the reduction";
    rig.slot->SetPlainParameter(FXVariant::kBypassIndex, 1);
    rig.Block();
    // The meter is a parameter that holds its last value, so the slot has to zero it when the
    // compressor stops, within one block.
    EXPECT_EQ(rig.slot->GetParameter(120), 0.0f);
}

TEST(FxSlot, SelectingAnEffectResetsIt)
{
    // The flanger applies its sweep to its chorus on reset: selecting it must reset it.
    SlotRig rig;
    rig.Block();
    rig.slot->SetPlainParameter(FXVariant::kFlangerFirst + 16, 1.0f); // MinDelay, ms
    rig.slot->SetPlainParameter(FXVariant::kFlangerFirst + 17, 2.0f); // DepthFlanger, ms
    rig.Block(); // type 0 runs; the flanger is idle
    // The two sweep writes must not have reached the chorus parameters yet, otherwise the checks
    // after the selection would prove nothing about the reset.
    EXPECT_NEAR(rig.slot->FindParameter(FXVariant::kFlangerFirst + 1)->GetPlain(), 0.001f, 1e-6f);
    // The sweep is not written again, so only the reset on selection can carry it to the chorus.
    rig.slot->SetPlainParameter(FXVariant::kModuleTypeIndex, 4);
    rig.Block();
    // The chorus delay is MinDelay + DepthFlanger: 1 + 2 = 3 ms here, and 1 + 0.5 = 1.5 ms after
    // the later change.
    EXPECT_FLOAT_EQ(rig.slot->FindParameter(FXVariant::kFlangerFirst + 1)->GetPlain(), 3.0f) << "chorus Delay";
    EXPECT_FLOAT_EQ(rig.slot->FindParameter(FXVariant::kFlangerFirst + 2)->GetPlain(), 2.0f) << "chorus Depth";
    // While it runs, a sweep change applies at the next block.
    rig.slot->SetPlainParameter(FXVariant::kFlangerFirst + 17, 0.5f);
    rig.Block();
    EXPECT_FLOAT_EQ(rig.slot->FindParameter(FXVariant::kFlangerFirst + 1)->GetPlain(), 1.5f);
}

TEST(FxSlot, FlangerVoiceCountIsLimitedToTheChorusVoices)
{
    Kestova::dsp::Flanger flanger;
    struct Case { float normalized; std::uint32_t voices; };
    for (const Case& c : {Case{0.0f, 1}, Case{0.2f, 2}, Case{0.3f, 3}, Case{1.0f, 3}}) {
        // The chorus's index works on the flanger because the flanger's parameters begin with
        // those of its chorus. Both 0.3 and 1.0 give 3 voices, which shows the upper limit.
        flanger.SetParameter(Kestova::dsp::Chorus::kVoices, c.normalized);
        EXPECT_EQ(flanger.GetChorus().GetVoiceCount(), c.voices) << "normalized " << c.normalized;
    }
}

} // namespace
