// The effect rack: rack off is an exact copy, serial and parallel routing, the average of the
// parallel mode, the reset when the rack is switched off, and contexts longer than a block.
#include "FxRig.h"

#include "engine/fx/FXContainer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Kestova::Processor::FXContainer;
using Kestova::Processor::FXVariant;
using ZephTest::Fx::Channels;

// Runs a rack of three effect slots over blocks of test input and compares its output with values
// worked out from that same input. Each test writes parameters first and then runs a block, since
// a write is checked only through the blocks that follow it. A slot that outputs zeros is the main
// probe: in series it mutes the whole rack, in parallel it takes away one third. The rack starts
// disabled, so every test that needs the slots to act enables it first.
constexpr std::uint32_t kEnable = FXContainer::kEnableIndex;
constexpr std::uint32_t kRouting = FXContainer::kRoutingIndex;

// Slots lie one after another in the parameter list, so local index 3 of slot 2 is 2 * 140 + 3 =
// 283. The literal must stay equal to the slot's parameter count, or writes land in a neighbouring
// slot.
std::uint32_t RackSlotIndex(std::uint32_t slot, std::uint32_t local) { return slot * 140 + local; }

struct RackRig
{
    std::unique_ptr<FXContainer> rack = std::make_unique<FXContainer>();
    // Must stay declared before `channels`: members are initialised in declaration order, and
    // `channels` is built from this value.
    std::uint32_t frames;
    Channels channels;

    // A `frameCount` of 0 selects the block size for the rate; any other value is taken as given
    // and may exceed one block.
    explicit RackRig(float rate = 44100.0f, std::uint32_t frameCount = 0)
        : frames(frameCount ? frameCount : Kestova::dsp::GetBlockSizeForSampleRate(rate)),
          channels(FXContainer::kInputCount, 2, frames)
    {
        rack->SetSampleRate(rate);
    }

    void Plain(std::uint32_t index, float plain) { rack->SetPlainParameter(index, plain); }
    // The host makes what the slots asked for between blocks.
    bool Block()
    {
        channels.NextBlock();
        rack->PrepareMemory();
        return rack->Process(channels.context);
    }
    float In(std::uint32_t c, std::uint32_t i) const { return channels.inputs[c][i]; }
    float Out(std::uint32_t c, std::uint32_t i) const { return channels.out[c][i]; }
};

// Silences a slot: bypassed without copy.
void Silence(RackRig& rig, std::uint32_t slot, float type)
{
    // Leaves the crossfade flag alone, so on a fresh rack the slot gives zeros from the first
    // block instead of fading down to them.
    rig.Plain(RackSlotIndex(slot, FXVariant::kModuleTypeIndex), type);
    rig.Plain(RackSlotIndex(slot, FXVariant::kCopyOnBypassIndex), 0);
    rig.Plain(RackSlotIndex(slot, FXVariant::kBypassIndex), 1);
}

TEST(FxRack, RackOffIsAnExactCopyWhateverTheSlotsHold)
{
    RackRig rig;
    // Types 2, 5 and 8, each set to output zeros: if a single slot still ran in series, the copy
    // would fail.
    for (std::uint32_t s = 0; s < 3; ++s)
        Silence(rig, s, static_cast<float>(2 + 3 * s));
    rig.channels.SetModulation(2, 0.9f);
    rig.channels.SetModulation(5, -0.4f);
    EXPECT_EQ(rig.rack->GetParameter(kEnable), 0.0f) << "the rack starts off";
    for (int block = 0; block < 4; ++block) {
        ASSERT_TRUE(rig.Block());
        for (std::uint32_t c = 0; c < 2; ++c)
            for (std::uint32_t i = 0; i < rig.frames; ++i)
                ASSERT_EQ(rig.Out(c, i), rig.In(c, i)) << "channel " << c << " frame " << i;
    }
}

TEST(FxRack, EmptySlotsAreIdentityInBothRoutings)
{
    for (const float routing : {0.0f, 1.0f}) {
        RackRig rig(48000.0f);
        rig.Plain(kEnable, 1);
        rig.Plain(kRouting, routing);
        for (int block = 0; block < 4; ++block) {
            ASSERT_TRUE(rig.Block());
            EXPECT_EQ(rig.rack->GetRouting(), static_cast<int>(routing));
            for (std::uint32_t c = 0; c < 2; ++c)
                for (std::uint32_t i = 0; i < rig.frames; ++i)
                    ASSERT_EQ(rig.Out(c, i), rig.In(c, i)) << "routing " << routing << " channel " << c << " frame " << i;
        }
    }
}

TEST(FxRack, ParallelAveragesTheThreeSlots)
{
    // One slot silent (its effect output is 0), then one slot mid-crossfade (output g x in).
    for (std::uint32_t silent = 0; silent < 3; ++silent) {
        RackRig rig;
        rig.Plain(kEnable, 1);
        rig.Plain(kRouting, 1);
        Silence(rig, silent, 5);
        for (int block = 0; block < 3; ++block) {
            ASSERT_TRUE(rig.Block());
            for (std::uint32_t c = 0; c < 2; ++c)
                for (std::uint32_t i = 0; i < rig.frames; ++i) {
                    const float fx = 0.0f;
                    // An input of 0.3 gives (0 + 0.3 + 0.3) / 3 = 0.2: the divisor stays 3 even
                    // when a slot contributes nothing.
                    const float expected = (fx + rig.In(c, i) + rig.In(c, i)) / 3.0f;
                    ASSERT_FLOAT_EQ(rig.Out(c, i), expected) << "silent slot " << silent << " frame " << i;
                }
        }
    }

    RackRig rig;
    rig.Plain(kEnable, 1);
    rig.Plain(kRouting, 1);
    rig.Plain(RackSlotIndex(1, FXVariant::kModuleTypeIndex), 2);
    rig.Plain(RackSlotIndex(1, FXVariant::kCopyOnBypassIndex), 0);
    rig.Block(); // the first block after a reset sees every parameter as changed
    // The fade is enabled a block ahead of the bypass write, so the bypass arrives as a separate
    // change with fading already on.
    rig.Plain(RackSlotIndex(1, FXVariant::kCrossfadeOnBypassIndex), 1);
    rig.Block();
    rig.Plain(RackSlotIndex(1, FXVariant::kBypassIndex), 1);
    rig.Block();
    // The fade lasts 0.05 s, or 2205 frames at 44100 Hz. The gain steps before it is applied, so
    // frame 0 already has 1 - 1/2205. The line has no floor at 0 and therefore holds only for
    // blocks of up to 2205 frames.
    const double step = 1.0 / (44100.0 * 0.05);
    for (std::uint32_t i = 0; i < rig.frames; ++i) {
        const double g = 1.0 - (i + 1) * step;
        const double expected = (g * rig.In(0, i) + 2.0 * rig.In(0, i)) / 3.0;
        ASSERT_NEAR(rig.Out(0, i), expected, 1e-6) << "frame " << i;
    }
}

TEST(FxRack, SerialChainsTheSlotsInOrder)
{
    // Routing is never written here, so the test relies on serial being the starting mode. A
    // silent first slot shows that later slots read the chain and not the rack's input.
    for (std::uint32_t silent = 0; silent < 3; ++silent) {
        RackRig rig;
        rig.Plain(kEnable, 1);
        Silence(rig, silent, 1);
        ASSERT_TRUE(rig.Block());
        for (std::uint32_t i = 0; i < rig.frames; ++i)
            ASSERT_EQ(rig.Out(0, i), 0.0f) << "silent slot " << silent << " frame " << i;
    }
    // The last slot's crossfade scales what the first two passed on.
    RackRig rig;
    rig.Plain(kEnable, 1);
    rig.Plain(RackSlotIndex(2, FXVariant::kModuleTypeIndex), 9);
    rig.Plain(RackSlotIndex(2, FXVariant::kCopyOnBypassIndex), 0);
    rig.Block();
    rig.Plain(RackSlotIndex(2, FXVariant::kCrossfadeOnBypassIndex), 1);
    rig.Block();
    rig.Plain(RackSlotIndex(2, FXVariant::kBypassIndex), 1);
    rig.Block();
    // Frame 10 has taken 11 steps, so its gain is 1 - 11/2205, about 0.99501. The empty slots 0
    // and 1 pass the input through unchanged, which lets the ratio isolate the fade.
    EXPECT_NEAR(rig.Out(1, 10) / rig.In(1, 10), 1.0 - 11.0 / 2205.0, 1e-5);
}

TEST(FxRack, SwitchingTheRackOffResetsTheSlots)
{
    RackRig rig;
    rig.Plain(kEnable, 1);
    rig.Plain(RackSlotIndex(0, FXVariant::kModuleTypeIndex), 2);
    rig.Block();
    rig.Plain(RackSlotIndex(0, FXVariant::kCrossfadeOnBypassIndex), 1);
    rig.Block();
    rig.Plain(RackSlotIndex(0, FXVariant::kBypassIndex), 1);
    rig.Block();
    // Guards the checks below: had the fade already ended within one block, they would pass
    // without any reset.
    ASSERT_TRUE(rig.rack->GetSlot(0).IsCrossfading());
    rig.Plain(kEnable, 0);
    rig.Block();
    EXPECT_FALSE(rig.rack->GetSlot(0).IsCrossfading()) << "the reset settles the slot";
    EXPECT_EQ(rig.rack->GetSlot(0).GetCrossfadeGain(), 0.0f) << "bypassed: resting gain 0";
}

TEST(FxRack, RoutingChangesAtTheNextBlock)
{
    RackRig rig;
    rig.Plain(kEnable, 1);
    Silence(rig, 0, 3);
    rig.Block();
    EXPECT_EQ(rig.Out(0, 5), 0.0f) << "serial: the silent first slot silences the chain";
    rig.Plain(kRouting, 1);
    rig.Block();
    // The first block after the write must already be the full average, with no block left in the
    // old routing.
    EXPECT_FLOAT_EQ(rig.Out(0, 5), 2.0f * rig.In(0, 5) / 3.0f);
}

TEST(FxRack, ContextsLongerThanABlockAreTakenABlockAtATime)
{
    for (const float routing : {0.0f, 1.0f}) {
        // Three whole blocks plus 8 frames, so the last piece is shorter than a block and must be
        // processed too.
        RackRig rig(22050.0f, 3 * Kestova::dsp::GetBlockSizeForSampleRate(22050.0f) + 8);
        rig.Plain(kEnable, 1);
        rig.Plain(kRouting, routing);
        Silence(rig, 1, 8);
        ASSERT_TRUE(rig.Block());
        for (std::uint32_t i = 0; i < rig.frames; ++i) {
            const float expected = routing == 0.0f ? 0.0f : 2.0f * rig.In(1, i) / 3.0f;
            ASSERT_FLOAT_EQ(rig.Out(1, i), expected) << "routing " << routing << " frame " << i;
        }
    }
}

TEST(FxRack, MissingAudioChannelsAreRefused)
{
    RackRig rig;
    rig.Plain(kEnable, 1);
    rig.channels.NextBlock();
    // A copy, so the input count can be altered without touching the rig's context; `Process` is
    // called directly because `Block` would pass the rig's own.
    Kestova::dsp::ProcessContext context = rig.channels.context;
    context.mInputsNb = 1;
    EXPECT_FALSE(rig.rack->Process(context));
    // Starts again from the valid context, so that the second refusal can come only from the count
    // of 9, one above the limit.
    context = rig.channels.context;
    context.mInputsNb = 9;
    EXPECT_FALSE(rig.rack->Process(context)) << "more than 8 inputs";
}

} // namespace
