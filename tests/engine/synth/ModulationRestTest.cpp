// The modulation section's rest blocks inside the synthesizer: a synthesizer that takes them
// against one with no idle shortcut, every output bit and every display the same, block for
// block, through rest broken by writes to the LFOs and the section, matrix routes from the
// functions, notes that wake it (the main LFO retriggered by the key), the transport, tempo,
// song-position jumps and shorter blocks.
#include "SynthRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>

namespace {

using ZephTest::BlockTransport;
using ZephTest::SameBlockBits;
using ZephTest::SynthRig;

// 16 voices in spread mode (the main LFO in stereo), the demo's rack, a looping function routed
// into the filter cutoff and a one-shot one, the main LFO retriggered by every note with a fade.
void ApplyModulationRestPatch(SynthRig& rig)
{
    const std::pair<const char*, float> values[] = {
        {"Polyphony", 1.0f},          {"Spread_Mode", 1.0f},           {"Spread_Global_Amount", 0.5f},
        {"FX_Enable", 1.0f},          {"FX_Routing", 0.0f},            {"FX1_ModuleType", 2.0f / 9.0f},
        {"FX1_Dry_Wet", 1.0f},        {"FX1_Delay_DelayTimeMs", 0.3f}, {"FX1_Delay_Feedback", 0.35f},
        {"FX1_Delay_Wet", 0.25f},     {"FX2_ModuleType", 1.0f / 9.0f}, {"FX2_Dry_Wet", 1.0f},
        {"FX2_Dattorro_Decay", 0.6f}, {"FX2_Dattorro_Wet", 0.3f},      {"Func1_Enable", 1.0f},
        {"Func1_Loop", 1.0f},         {"Func1_RateUnSynced", 0.5f},    {"Func2_Enable", 1.0f},
        {"Func2_RateUnSynced", 0.7f}, {"Modulations_Dst9_Src1_Amount", 0.7f},
        {"Modulations_Dst4_Src9_Amount", 0.6f}, {"LFO_KeyRetrig", 1.0f}, {"LFO_Fade", 0.2f},
        {"Osc1_FreqMod", 1.0f},   {"Vibrato_Osc2", 1.0f},
    };
    rig.LoadValues(8128, values);
}

TEST(SynthIdleRest, ModulationRestBlocksChangeNoBitOfTheRender)
{
    using namespace Kestova::Processor::SynthParam;
    constexpr std::uint32_t kDisplays[] = {kOutLfoValue, kOutOscSpread, kOutFilterSpread, kOutLfoSpread};
    SynthRig fast(48000.0f);
    SynthRig full(48000.0f);
    ApplyModulationRestPatch(fast);
    ApplyModulationRestPatch(full);
    full.synth->SetIdleShortcutsAllowed(false);
    full.synth->VoiceFunctions().SetSectionPassAllowed(false);
    const std::uint64_t fullRest = full.synth->Modulation().RestBlocks(); // the patch's blocks may rest

    BlockTransport transport{fast.frames};
    std::uint32_t& frames = transport.frames;
    bool& playing = transport.playing;
    float& tempo = transport.tempo;
    float& songPosition = transport.songPosition;
    std::uint32_t block = 0;
    auto run = [&](std::uint32_t blocks) -> ::testing::AssertionResult {
        for (; blocks > 0; --blocks, ++block) {
            fast.BlockAt(transport);
            full.BlockAt(transport);
            if (playing)
                songPosition += tempo / 60.0f * static_cast<float>(frames) / 48000.0f;
            if (auto same = SameBlockBits(fast, full, frames, kDisplays, block); !same)
                return same;
        }
        return ::testing::AssertionSuccess();
    };
    auto rests = [&] { return fast.synth->Modulation().RestBlocks(); };
    auto both = [&](const std::function<void(SynthRig&)>& f) {
        f(fast);
        f(full);
    };
    auto note = [&](std::uint8_t key) -> ::testing::AssertionResult {
        both([&](SynthRig& r) { r.NoteOn(key); });
        if (::testing::AssertionResult same = run(300); !same)
            return same;
        both([&](SynthRig& r) { r.NoteOff(key); });
        return run(4000);
    };

    // The chord's tail, then rest.
    const std::uint8_t chord[] = {48, 55, 60, 64};
    both([&](SynthRig& r) { for (auto n : chord) r.NoteOn(n); });
    ASSERT_TRUE(run(1000));
    both([&](SynthRig& r) { for (auto n : chord) r.NoteOff(n); });
    ASSERT_TRUE(run(8000));
    const std::uint64_t firstRest = rests();
    EXPECT_GT(firstRest, 2000u) << "the section rests after the release";

    // Writes at rest, each followed by a still stretch; a note after some of them.
    const struct {
        const char* name;
        float value;
        bool thenNote;
    } writes[] = {
        {"LFO_RateUnSynced", 0.45f, false},      {"LFO_Waveform", 3.0f / 6.0f, true},
        {"LFO_Fade", 0.0f, false},               {"LFO_Stereo", 0.0f, true},
        {"LFO_Stereo", 1.0f, false},             {"LFO_StereoSpread", 0.7f, false},
        {"LFO_VolumeMod", 1.0f, true},           {"LFO_Modulation_Depth", 0.8f, false},
        {"Frequency_Depth", 0.2f, false},        {"Vibrato_Wave", 1.0f, true},
        {"Movement_Amount_Left", 0.7f, false},   {"LFOSpread_RateUnSynced", 0.3f, true},
        {"Modulations_Dst9_Src1_Amount", 0.5f, false}, {"Modulations_Dst1_Src8_Amount", 0.8f, true},
        {"LFO_Waveform", 0.0f, false},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.name);
        const std::uint64_t before = rests();
        both([&](SynthRig& r) { r.Set(w.name, w.value); });
        ASSERT_TRUE(run(1500));
        if (w.thenNote) {
            ASSERT_TRUE(note(67));
        }
        EXPECT_GT(rests(), before + 500u);
    }

    // The transport: no rest while it runs; rest again once stopped; a jump while stopped.
    playing = true;
    std::uint64_t before = rests();
    ASSERT_TRUE(run(1000));
    EXPECT_EQ(rests(), before) << "no rest while the transport runs";
    ASSERT_TRUE(note(62));
    playing = false;
    ASSERT_TRUE(run(1000));
    songPosition = 12.0f;
    ASSERT_TRUE(run(1000));
    EXPECT_GT(rests(), before + 1500u);
    // Tempo, shorter blocks and back, each woken by a note.
    for (const auto& change : {std::function<void()>([&] { tempo = 87.0f; }),
                               std::function<void()>([&] { frames = fast.frames / 2; }),
                               std::function<void()>([&] { frames = fast.frames; })}) {
        before = rests();
        change();
        ASSERT_TRUE(run(1500));
        ASSERT_TRUE(note(72));
        EXPECT_GT(rests(), before + 3000u);
    }
    EXPECT_EQ(full.synth->Modulation().RestBlocks(), fullRest) << "no rest with the shortcuts off";
}

} // namespace
