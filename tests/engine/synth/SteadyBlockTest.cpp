// Steady blocks: with no voice and no change since the last block's start (ChangeCount), the
// synthesizer reuses what that block worked out. Against a synthesizer that takes no shortcut,
// through still stretches broken by every kind of change, every output bit and every display
// is the same; a block right after a change is never steady.
#include "SynthRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

using ZephTest::SynthRig;

// 16 voices in spread mode with the spread LFO's movement on (it moves the spread displays at
// rest), the demo's rack and a running function.
void ApplySteadyPatch(SynthRig& rig)
{
    const std::pair<const char*, float> values[] = {
        {"Polyphony", 1.0f},          {"Spread_Mode", 1.0f},           {"Spread_Global_Amount", 0.5f},
        {"FX_Enable", 1.0f},          {"FX_Routing", 0.0f},            {"FX1_ModuleType", 2.0f / 9.0f},
        {"FX1_Dry_Wet", 1.0f},        {"FX1_Delay_DelayTimeMs", 0.3f}, {"FX1_Delay_Feedback", 0.35f},
        {"FX1_Delay_Wet", 0.25f},     {"FX2_ModuleType", 1.0f / 9.0f}, {"FX2_Dry_Wet", 1.0f},
        {"FX2_Dattorro_Decay", 0.6f}, {"FX2_Dattorro_Wet", 0.3f},      {"Func3_Enable", 1.0f},
        {"Func3_Loop", 1.0f},         {"Osc_Spread_Global_Amount", 0.4f}, {"Filter_Spread_Global_Amount", 0.6f},
        {"Movement_Amount_Left", 0.8f}, {"LFOSpread_Amp", 1.0f},     {"LFOSpread_RateUnSynced", 0.5f},
    };
    rig.LoadValues(99, values);
}

struct Driver
{
    SynthRig fast{48000.0f};
    SynthRig full{48000.0f};
    std::uint32_t frames = 0;
    float tempo = 120.0f;
    float position = 0.0f;
    bool playing = false;
    std::uint32_t block = 0;

    Driver()
    {
        ApplySteadyPatch(fast);
        ApplySteadyPatch(full);
        full.synth->SetIdleShortcutsAllowed(false);
        frames = fast.frames;
    }

    template <typename F>
    void Both(F&& f)
    {
        f(fast);
        f(full);
    }

    ::testing::AssertionResult Run(std::uint32_t blocks)
    {
        using namespace Kestova::Processor::SynthParam;
        constexpr std::uint32_t kDisplays[] = {kOutLfoValue, kOutOscSpread, kOutFilterSpread, kOutLfoSpread,
                                               kSpreadWithModulation};
        for (; blocks > 0; --blocks, ++block) {
            const ZephTest::BlockTransport transport{frames, tempo, position, playing};
            fast.BlockAt(transport);
            full.BlockAt(transport);
            if (playing)
                position += static_cast<float>(frames) * tempo / (60.0f * 48000.0f);
            // The displays are read only every 5th block: they must hold their values without the
            // reads' effect on their records.
            const std::span<const std::uint32_t> read =
                block % 5 == 0 ? std::span<const std::uint32_t>(kDisplays) : std::span<const std::uint32_t>();
            if (auto same = ZephTest::SameBlockBits(fast, full, frames, read, block); !same)
                return same;
        }
        return ::testing::AssertionSuccess();
    }

    // A change, then one block: that block is not steady; then a still stretch that is.
    ::testing::AssertionResult AfterChange(std::uint32_t still)
    {
        const std::uint64_t before = fast.synth->SteadyBlocks();
        if (::testing::AssertionResult r = Run(1); !r)
            return r;
        if (fast.synth->SteadyBlocks() != before)
            return ::testing::AssertionFailure() << "block " << block << " right after a change was steady";
        return Run(still);
    }
};

TEST(SynthSteadyBlocks, SteadyBlocksChangeNoBitOfTheRenderOrTheDisplays)
{
    Driver d;
    ASSERT_TRUE(d.Run(4000)); // the load's tails end, the rack rests
    const std::uint64_t steadyAtRest = d.fast.synth->SteadyBlocks();
    EXPECT_GT(steadyAtRest, 3000u) << "blocks at rest are steady";

    const std::uint8_t chord[] = {48, 55, 60, 64};
    d.Both([&](SynthRig& r) { for (auto n : chord) r.NoteOn(n); });
    const std::uint64_t beforeNotes = d.fast.synth->SteadyBlocks();
    ASSERT_TRUE(d.Run(500));
    EXPECT_EQ(d.fast.synth->SteadyBlocks(), beforeNotes) << "no block with a voice is steady";
    d.Both([&](SynthRig& r) { for (auto n : chord) r.NoteOff(n); });
    ASSERT_TRUE(d.Run(3000));

    // Writes during rest, each followed by a still stretch: the spread amount (the spread and
    // its displays), the displays' amounts, the master volume, the sustain pedal and release,
    // the glide time, pan mode and back, the LFO into the output volume (the VCAs' inputs move
    // at rest) and out again, the LFO's rate.
    const std::pair<const char*, float> writes[] = {
        {"Spread_Global_Amount", 0.8f},      {"Osc_Spread_Global_Amount", 0.1f}, {"Filter_Spread_Global_Amount", 0.9f},
        {"Master_Volume", 0.6f},             {"VST3_CtrlSustainOnOff", 1.0f},    {"VST3_CtrlSustainOnOff", 0.0f},
        {"Portamento", 0.5f},                {"Spread_Mode", 0.0f},              {"Spread_Mode", 1.0f},
        {"LFO_VolumeMod", 1.0f},             {"LFO_RateUnSynced", 0.7f},         {"LFO_VolumeMod", 0.0f},
        {"Spread_Global_Amount", 0.0f},      {"Spread_Global_Amount", 0.5f},
    };
    for (const auto& [name, value] : writes) {
        SCOPED_TRACE(name);
        d.Both([&](SynthRig& r) { r.Set(name, value); });
        ASSERT_TRUE(d.AfterChange(400));
    }
    // A note wakes the rest, with the glide on.
    d.Both([](SynthRig& r) { r.NoteOn(67); });
    ASSERT_TRUE(d.AfterChange(200));
    d.Both([](SynthRig& r) { r.NoteOff(67); });
    ASSERT_TRUE(d.Run(3000));
    // The context: a tempo change, the transport running (the song position moves: no block is
    // steady) and stopping, shorter blocks and full ones again.
    d.tempo = 93.0f;
    ASSERT_TRUE(d.AfterChange(300));
    d.playing = true;
    const std::uint64_t beforePlaying = d.fast.synth->SteadyBlocks();
    ASSERT_TRUE(d.Run(300));
    EXPECT_EQ(d.fast.synth->SteadyBlocks(), beforePlaying) << "a moving song position is a change";
    d.playing = false;
    ASSERT_TRUE(d.AfterChange(300));
    d.frames = d.fast.frames / 2;
    ASSERT_TRUE(d.AfterChange(300));
    d.frames = d.fast.frames;
    ASSERT_TRUE(d.AfterChange(300));
    // A rate change and a reset at rest.
    d.Both([](SynthRig& r) { r.synth->SetSampleRate(44100.0f); });
    d.frames = d.fast.synth->GetBlockSize();
    ASSERT_TRUE(d.AfterChange(500));
    d.Both([](SynthRig& r) { r.synth->Reset(false); });
    ASSERT_TRUE(d.AfterChange(500));
    d.Both([&](SynthRig& r) { for (auto n : chord) r.NoteOn(static_cast<std::uint8_t>(n + 2)); });
    ASSERT_TRUE(d.Run(500));

    EXPECT_GT(d.fast.synth->SteadyBlocks(), steadyAtRest + 5000u);
    EXPECT_EQ(d.full.synth->SteadyBlocks(), 0u) << "no steady block with the shortcuts off";
}

// The count each block's contexts carry moves with every change from outside a block and stays
// over a still stretch but for the synthesizer's own periodic writes of the function displays.
TEST(SynthSteadyBlocks, TheChangeCountMovesWithWritesMidiAndContext)
{
    SynthRig rig(48000.0f);
    rig.Blocks(2000, false);
    const std::uint64_t still = rig.synth->ChangeCount();
    rig.Blocks(1, false);
    const std::uint64_t afterOne = rig.synth->ChangeCount();
    EXPECT_LE(afterOne - still, 1u);
    const auto grows = [&](auto&& change) {
        const std::uint64_t before = rig.synth->ChangeCount();
        change();
        return rig.synth->ChangeCount() > before;
    };
    EXPECT_TRUE(grows([&] { rig.Set("Spread_Global_Amount", 0.3f); }));
    EXPECT_TRUE(grows([&] {
        rig.NoteOn(60);
        rig.Block(false);
    }));
    EXPECT_TRUE(grows([&] {
        rig.NoteOff(60);
        rig.Block(false);
    }));
    EXPECT_TRUE(grows([&] { rig.synth->Reset(false); }));
    EXPECT_TRUE(grows([&] { rig.synth->SetLoopParameter(0, 1.0f); }));
    EXPECT_NE(rig.synth->ChangeCount(), 0u);
}

} // namespace
