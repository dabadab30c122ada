// The synthesizer with the effect rack's short resting and switched-off blocks against the same
// synthesizer whose rack takes every block through its full pass: through the release tail, the
// rest, writes to the rack and elsewhere while it rests, tempo and transport changes, shorter
// blocks, the rack switched off and on, a rate change and the notes that wake it, every output
// bit, display and rack parameter is the same.
#include "SynthRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using ZephTest::BlockTransport;
using ZephTest::SameBlockBits;
using ZephTest::SynthRig;

struct RackPatch
{
    const char* name;
    std::vector<std::pair<const char*, float>> values;
};

TEST(SynthIdleRest, RackShortcutsChangeNoBitOfTheRender)
{
    using namespace Kestova::Processor::SynthParam;
    using Kestova::Processor::FXContainer;
    constexpr std::uint32_t kDisplays[] = {kOutLfoValue, kOutOscSpread, kOutFilterSpread, kOutLfoSpread};
    constexpr float kTypes = 9.0f;
    const std::vector<RackPatch> patches = {
        {"delay into plate reverb",
         {{"FX_Routing", 0.0f}, {"FX1_ModuleType", 2.0f / kTypes}, {"FX1_Dry_Wet", 1.0f},
          {"FX1_Delay_DelayTimeMs", 0.3f}, {"FX1_Delay_Feedback", 0.35f}, {"FX1_Delay_Wet", 0.25f},
          {"FX2_ModuleType", 1.0f / kTypes}, {"FX2_Dry_Wet", 1.0f}, {"FX2_Dattorro_Decay", 0.6f},
          {"FX2_Dattorro_Wet", 0.3f}}},
        {"chorus, phaser and bit crusher in parallel",
         {{"FX_Routing", 1.0f}, {"FX1_ModuleType", 3.0f / kTypes}, {"FX1_Dry_Wet", 0.8f},
          {"FX2_ModuleType", 5.0f / kTypes}, {"FX2_Dry_Wet", 0.8f}, {"FX3_ModuleType", 8.0f / kTypes},
          {"FX3_Dry_Wet", 0.8f}}},
    };
    for (const RackPatch& patch : patches) {
        SCOPED_TRACE(patch.name);
        SynthRig fast(48000.0f);
        SynthRig full(48000.0f);
        full.synth->Effects().SetRestShortcutsAllowed(false);
        std::vector<std::pair<const char*, float>> values = {
            {"Polyphony", 1.0f}, {"Spread_Mode", 1.0f}, {"Spread_Global_Amount", 0.5f}, {"FX_Enable", 1.0f}};
        values.insert(values.end(), patch.values.begin(), patch.values.end());
        for (SynthRig* r : {&fast, &full})
            r->LoadValues(4711, values);

        BlockTransport transport{fast.frames};
        std::uint32_t& frames = transport.frames;
        bool& playing = transport.playing;
        float& tempo = transport.tempo;
        std::uint32_t block = 0;
        auto run = [&](std::uint32_t blocks) -> ::testing::AssertionResult {
            for (; blocks > 0; --blocks, ++block) {
                fast.BlockAt(transport);
                full.BlockAt(transport);
                if (playing)
                    transport.songPosition += static_cast<float>(frames) * tempo / (60.0f * 48000.0f);
                if (auto same = SameBlockBits(fast, full, frames, kDisplays, block); !same)
                    return same;
                for (std::uint32_t p = 0; p < FXContainer::kParameterCount; ++p)
                    if (std::bit_cast<std::uint32_t>(fast.synth->Effects().GetParameter(p)) !=
                        std::bit_cast<std::uint32_t>(full.synth->Effects().GetParameter(p)))
                        return ::testing::AssertionFailure() << "block " << block << " rack parameter " << p << " differs";
                if (fast.synth->Effects().IsResting() != full.synth->Effects().IsResting())
                    return ::testing::AssertionFailure() << "block " << block << ": only one rack rests";
            }
            return ::testing::AssertionSuccess();
        };
        auto both = [&](auto&& f) {
            f(fast);
            f(full);
        };
        auto untilRest = [&]() -> ::testing::AssertionResult {
            for (std::uint32_t k = 0; k < 40000 && !fast.synth->Effects().IsResting(); ++k)
                if (auto result = run(1); !result)
                    return result;
            if (!fast.synth->Effects().IsResting())
                return ::testing::AssertionFailure() << "the rack never rests";
            return ::testing::AssertionSuccess();
        };

        const std::uint8_t chord[] = {48, 55, 60, 64};
        both([&](SynthRig& r) { for (auto n : chord) r.NoteOn(n); });
        ASSERT_TRUE(run(1000));
        both([&](SynthRig& r) { for (auto n : chord) r.NoteOff(n); });
        ASSERT_TRUE(untilRest());
        ASSERT_TRUE(run(2000));
        const std::uint64_t firstRest = fast.synth->Effects().ShortcutBlocks();
        EXPECT_GT(firstRest, 1500u) << "resting blocks take the short way";
        // Writes while resting: to the rack and elsewhere; then tempo, transport, shorter blocks.
        const std::pair<const char*, float> writes[] = {
            {"FX1_Dry_Wet", 0.7f}, {"FX2_Dry_Wet", 0.6f}, {"Filter_Freq", 0.3f}, {"LFO_RateUnSynced", 0.4f}};
        for (const auto& [name, value] : writes) {
            SCOPED_TRACE(name);
            both([&](SynthRig& r) { r.Set(name, value); });
            ASSERT_TRUE(run(300));
        }
        // A modulation routed onto a slot's dry/wet and one onto an effect row while resting wakes
        // the rack in the write's block; cleared again, it comes back to rest.
        for (const char* routing : {"Modulations_Dst44_Src1_Amount", "Modulations_Dst48_Src2_Amount"}) {
            SCOPED_TRACE(routing);
            ASSERT_TRUE(untilRest());
            ASSERT_TRUE(run(50));
            both([&](SynthRig& r) { r.Set(routing, 0.8f); });
            ASSERT_TRUE(run(1));
            EXPECT_FALSE(fast.synth->Effects().IsResting());
            ASSERT_TRUE(run(300));
            both([&](SynthRig& r) { r.Set(routing, 0.5f); });
            ASSERT_TRUE(run(300));
        }
        tempo = 93.0f;
        ASSERT_TRUE(run(300));
        playing = true;
        ASSERT_TRUE(run(600));
        playing = false;
        ASSERT_TRUE(run(300));
        frames = fast.frames / 2;
        ASSERT_TRUE(run(300));
        frames = fast.frames;
        ASSERT_TRUE(run(300));
        // A single note wakes it; after its tail it rests again.
        both([](SynthRig& r) { r.NoteOn(67); });
        ASSERT_TRUE(run(200));
        both([](SynthRig& r) { r.NoteOff(67); });
        ASSERT_TRUE(untilRest());
        ASSERT_TRUE(run(500));
        // Switched off while resting, a note through the switched-off rack, on again.
        both([](SynthRig& r) { r.Set("FX_Enable", 0.0f); });
        ASSERT_TRUE(run(500));
        both([](SynthRig& r) { r.NoteOn(60); });
        ASSERT_TRUE(run(200));
        both([](SynthRig& r) { r.NoteOff(60); });
        ASSERT_TRUE(run(3000));
        both([](SynthRig& r) { r.Set("FX_Enable", 1.0f); });
        ASSERT_TRUE(untilRest());
        ASSERT_TRUE(run(500));
        // A rate change while resting, then a chord.
        both([](SynthRig& r) { r.synth->SetSampleRate(44100.0f); });
        frames = fast.synth->GetBlockSize();
        ASSERT_TRUE(untilRest());
        ASSERT_TRUE(run(500));
        both([&](SynthRig& r) { for (auto n : chord) r.NoteOn(static_cast<std::uint8_t>(n + 5)); });
        ASSERT_TRUE(run(500));
        EXPECT_GT(fast.synth->Effects().ShortcutBlocks(), firstRest + 3000u);
        EXPECT_EQ(full.synth->Effects().ShortcutBlocks(), 0u);
    }
}

} // namespace
