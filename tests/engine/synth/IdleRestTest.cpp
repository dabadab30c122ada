// The synthesizer at rest: after the last release the effect rack rests once its tail has
// decayed under the inaudible level and finished one-shot functions hold, and the whole render
// (the tail, the rest, the chord that wakes it, parameter writes in between) is the render of the
// same synthesizer whose rack never rests, but for the cleared tails (under -160 dBFS).
#include "SynthRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using ZephTest::BlockTransport;
using ZephTest::SameBlockBits;
using ZephTest::SynthRig;

// The demo's rack (a delay into a plate reverb), 16 voices in spread mode, and functions in
// each mode: key-triggered, free one-shot (finishes and holds), looping, off.
void ApplyRestPatch(SynthRig& rig)
{
    const std::pair<const char*, float> values[] = {
        {"Polyphony", 1.0f},          {"Spread_Mode", 1.0f},           {"Spread_Global_Amount", 0.5f},
        {"FX_Enable", 1.0f},          {"FX_Routing", 0.0f},            {"FX1_ModuleType", 2.0f / 9.0f},
        {"FX1_Dry_Wet", 1.0f},        {"FX1_Delay_DelayTimeMs", 0.3f}, {"FX1_Delay_Feedback", 0.35f},
        {"FX1_Delay_Wet", 0.25f},     {"FX2_ModuleType", 1.0f / 9.0f}, {"FX2_Dry_Wet", 1.0f},
        {"FX2_Dattorro_Decay", 0.6f}, {"FX2_Dattorro_Damping", 0.4f},  {"FX2_Dattorro_Wet", 0.3f},
        {"Func1_Enable", 1.0f},       {"Func1_KeyTrig", 1.0f},         {"Func1_Poly", 1.0f},
        {"Func1_RateUnSynced", 0.6f}, {"Func2_Enable", 1.0f},          {"Func2_RateUnSynced", 0.8f},
        {"Func2_RealAmount", 0.3f},   {"Func3_Enable", 1.0f},          {"Func3_Loop", 1.0f},
        {"Modulations_Dst8_Src1_Amount", 0.6f}, {"Modulations_Dst3_Src2_Amount", 0.55f},
        {"Modulations_Dst12_Src3_Amount", 0.53f},
    };
    rig.LoadValues(4711, values);
}

TEST(SynthIdleRest, RestingChangesOnlyTheInaudibleTail)
{
    SynthRig resting(48000.0f);
    SynthRig reference(48000.0f);
    ApplyRestPatch(resting);
    ApplyRestPatch(reference);
    reference.synth->Effects().SetRestAllowed(false);

    std::uint32_t restedBlocks = 0;
    std::uint32_t block = 0;
    auto run = [&](double seconds) -> ::testing::AssertionResult {
        for (std::uint32_t b = resting.BlocksFor(seconds); b > 0; --b, ++block) {
            resting.Block(false);
            reference.Block(false);
            restedBlocks += resting.synth->Effects().IsResting() ? 1 : 0;
            constexpr float kTailBound = 1e-8f;
            for (std::uint32_t f = 0; f < resting.frames; ++f)
                if (!(std::fabs(resting.left[f] - reference.left[f]) <= kTailBound) ||
                    !(std::fabs(resting.right[f] - reference.right[f]) <= kTailBound))
                    return ::testing::AssertionFailure() << "block " << block << " frame " << f << " differs by "
                                                         << resting.left[f] - reference.left[f];
        }
        return ::testing::AssertionSuccess();
    };
    auto both = [&](auto&& f) {
        f(resting);
        f(reference);
    };

    const std::uint8_t chord[] = {48, 55, 60, 64};
    both([&](SynthRig& r) { for (auto n : chord) r.NoteOn(n); });
    ASSERT_TRUE(run(1.5));
    both([&](SynthRig& r) { for (auto n : chord) r.NoteOff(n); });
    ASSERT_TRUE(run(30.0));
    EXPECT_TRUE(resting.synth->Effects().IsResting()) << "30 s after the release the rack rests";
    const std::uint32_t firstRest = restedBlocks;
    EXPECT_GT(firstRest, 0u);

    // A write while resting, then a single note wakes it.
    both([](SynthRig& r) { r.Set("FX1_Delay_Wet", 0.4f); });
    ASSERT_TRUE(run(1.0));
    both([](SynthRig& r) { r.NoteOn(67); });
    ASSERT_TRUE(run(0.3));
    EXPECT_FALSE(resting.synth->Effects().IsResting());
    both([](SynthRig& r) { r.NoteOff(67); });
    ASSERT_TRUE(run(30.0));
    EXPECT_GT(restedBlocks, firstRest) << "rests again after the second tail";
    both([&](SynthRig& r) { for (auto n : chord) r.NoteOn(static_cast<std::uint8_t>(n + 2)); });
    ASSERT_TRUE(run(2.0));
}

// The idle shortcuts (voice sums left +0 instead of cleared, the function section's pass, the
// parameter pass with nothing changed, display writes that change nothing, VCA buses kept) against a synthesizer
// that takes none: through chords, single notes waking silence, shorter blocks, a sample-rate
// change and writes, every output bit and every display is the same.
TEST(SynthIdleRest, IdleShortcutsChangeNoBitOfTheRender)
{
    using namespace Kestova::Processor::SynthParam;
    constexpr std::uint32_t kDisplays[] = {kOutLfoValue, kOutOscSpread, kOutFilterSpread, kOutLfoSpread};
    // With the running functions the voices never park; with only the key-triggered one-shot
    // they do.
    for (const bool looping : {true, false}) {
        SCOPED_TRACE(looping ? "running functions" : "a one-shot only");
        SynthRig fast(48000.0f);
        SynthRig full(48000.0f);
        ApplyRestPatch(fast);
        ApplyRestPatch(full);
        full.synth->SetIdleShortcutsAllowed(false);
        full.synth->VoiceFunctions().SetSectionPassAllowed(false);
        const std::uint64_t fullQuiet = full.synth->QuietMixBlocks(); // the patch's blocks may keep the buses
        const std::uint64_t fullPassed = full.synth->PassedVoiceSectionBlocks(); // and pass the sections by
        const std::uint64_t fullArpQuiet = full.synth->Arpeggiator().QuietBlocks();
        const std::uint64_t fullDcPassed = full.synth->PassedDcBlocks();
        const std::uint64_t fullSteady = full.synth->Modulation().MainLfo().SteadyBlocks() +
                                         full.synth->Modulation().VibratoLfo().SteadyBlocks();
        if (!looping) {
            for (SynthRig* r : {&fast, &full}) {
                // A shape without output smoothing: the LFO display still moves at rest.
                r->Set("LFO_Waveform", 4.0f / 6.0f);
                r->Set("Func2_Enable", 0.0f);
                r->Set("Func3_Enable", 0.0f);
                r->Set("Func3_Loop", 0.0f);
                for (const char* rate : {"Func2_RateUnSynced", "Func3_RateUnSynced", "Func4_RateUnSynced"})
                    r->Set(rate, 0.9f);
            }
        }

        BlockTransport transport{fast.frames};
        std::uint32_t& frames = transport.frames;
        bool& playing = transport.playing;
        float& tempo = transport.tempo;
        std::uint32_t block = 0;
        auto run = [&](std::uint32_t blocks) -> ::testing::AssertionResult {
            for (; blocks > 0; --blocks, ++block) {
                fast.BlockAt(transport);
                full.BlockAt(transport);
                // The outputs and what the editor is shown.
                if (auto same = SameBlockBits(fast, full, frames, kDisplays, block); !same)
                    return same;
            }
            return ::testing::AssertionSuccess();
        };
        auto both = [&](auto&& f) {
            f(fast);
            f(full);
        };
        // 20 s with no note: the functions' load-time one-shots end and the voices park.
        ASSERT_TRUE(run(20000));
        const std::uint8_t chord[] = {48, 55, 60, 64};
        both([&](SynthRig& r) { for (auto n : chord) r.NoteOn(n); });
        ASSERT_TRUE(run(1000));
        both([&](SynthRig& r) { for (auto n : chord) r.NoteOff(n); });
        ASSERT_TRUE(run(6000));
        // Shorter blocks, then full ones again: the sums past the short block were never cleared.
        frames = fast.frames / 2;
        ASSERT_TRUE(run(300));
        frames = fast.frames;
        ASSERT_TRUE(run(300));
        both([](SynthRig& r) { r.NoteOn(72); });
        ASSERT_TRUE(run(200));
        both([](SynthRig& r) { r.NoteOff(72); });
        ASSERT_TRUE(run(3000));
        both([](SynthRig& r) { r.Set("Filter_Freq", 0.3f); });
        ASSERT_TRUE(run(500));
        // Writes while nothing sounds: the spread amount, an arpeggiator lane and scale weight.
        both([](SynthRig& r) { r.Set("Spread_Global_Amount", 0.8f); });
        ASSERT_TRUE(run(300));
        both([](SynthRig& r) {
            r.Set("ArpSeq_Pitch1", 0.7f);
            r.Set("ArpSeq_UserScaleWeight1", 1.0f);
        });
        ASSERT_TRUE(run(300));
        both([](SynthRig& r) { r.NoteOn(64); });
        ASSERT_TRUE(run(200));
        both([](SynthRig& r) { r.NoteOff(64); });
        ASSERT_TRUE(run(3000));
        // Writes that reach the output VCAs or their modulation while nothing sounds: the depth,
        // the LFO's volume row switched on and off again, the width, pan mode and back.
        const std::uint64_t quietBefore = fast.synth->QuietMixBlocks();
        EXPECT_GT(quietBefore, 1000u) << "silent blocks keep the VCA buses they hold";
        both([](SynthRig& r) {
            r.Set("VCA_Left_Depth", 0.7f);
            r.Set("VCA_Left_LFOModBypass", 1.0f);
        });
        ASSERT_TRUE(run(300));
        both([](SynthRig& r) { r.Set("LFO_VolumeMod", 1.0f); });
        ASSERT_TRUE(run(300));
        both([](SynthRig& r) { r.Set("LFO_VolumeMod", 0.0f); });
        ASSERT_TRUE(run(300));
        both([](SynthRig& r) { r.Set("Spread_Global_Amount", 0.2f); });
        ASSERT_TRUE(run(300));
        both([](SynthRig& r) { r.Set("Spread_Mode", 0.0f); });
        ASSERT_TRUE(run(600));
        both([](SynthRig& r) { r.NoteOn(62); });
        ASSERT_TRUE(run(200));
        both([](SynthRig& r) { r.NoteOff(62); });
        ASSERT_TRUE(run(3000));
        both([](SynthRig& r) { r.Set("Spread_Mode", 1.0f); });
        ASSERT_TRUE(run(600));
        EXPECT_GT(fast.synth->QuietMixBlocks(), quietBefore + 1000u) << "in pan mode too";
        EXPECT_EQ(full.synth->QuietMixBlocks(), fullQuiet);
        // A rate change lays the signals out anew.
        both([](SynthRig& r) { r.synth->SetSampleRate(44100.0f); });
        frames = fast.synth->GetBlockSize();
        ASSERT_TRUE(run(500));
        both([](SynthRig& r) { r.NoteOn(60); });
        ASSERT_TRUE(run(300));
        both([](SynthRig& r) { r.NoteOff(60); });
        ASSERT_TRUE(run(3000));
        both([](SynthRig& r) { r.synth->SetSampleRate(48000.0f); });
        frames = fast.synth->GetBlockSize();
        ASSERT_TRUE(run(500));
        // Writes to every voice section while no voice runs, each woken by a note; then the
        // transport starting and stopping at rest.
        const std::uint64_t passedBefore = fast.synth->PassedVoiceSectionBlocks();
        EXPECT_GT(passedBefore, 1000u) << "blocks with no voice pass the voice sections by";
        const std::pair<const char*, float> writes[] = {
            {"Osc_Detune2", 0.35f}, {"Filter_4PoleMode", 1.0f}, {"Env2_Attack", 0.35f}, {"Env2_Release", 0.3f}};
        for (const auto& [name, value] : writes) {
            SCOPED_TRACE(name);
            both([&](SynthRig& r) { r.Set(name, value); });
            ASSERT_TRUE(run(50));
            both([](SynthRig& r) { r.NoteOn(65); });
            ASSERT_TRUE(run(200));
            both([](SynthRig& r) { r.NoteOff(65); });
            ASSERT_TRUE(run(3000));
        }
        EXPECT_GT(fast.synth->PassedVoiceSectionBlocks(), passedBefore + 1000u);
        EXPECT_EQ(full.synth->PassedVoiceSectionBlocks(), fullPassed);
        // Writes to the LFOs while nothing sounds, each followed by a still stretch: the main
        // LFO's rate, shape and fade, the vibrato's shape and the spread amount into the spread
        // LFO's readers; then a tempo change.
        const std::pair<const char*, float> lfoWrites[] = {
            {"LFO_RateUnSynced", 0.4f}, {"LFO_Waveform", 2.0f / 6.0f}, {"LFO_Fade", 0.3f},
            {"Vibrato_Wave", 0.5f},     {"LFO_Waveform", 0.0f},        {"LFO_Fade", 0.0f}};
        for (const auto& [name, value] : lfoWrites) {
            SCOPED_TRACE(name);
            both([&](SynthRig& r) { r.Set(name, value); });
            ASSERT_TRUE(run(400));
        }
        tempo = 93.0f;
        ASSERT_TRUE(run(300));
        both([](SynthRig& r) { r.NoteOn(69); });
        ASSERT_TRUE(run(200));
        both([](SynthRig& r) { r.NoteOff(69); });
        ASSERT_TRUE(run(1000));
        tempo = 120.0f;
        // The modulation section's LFOs took their steady blocks at rest (and only there).
        for (const auto* lfo : {static_cast<const Kestova::dsp::IGenerator*>(&fast.synth->Modulation().MainLfo()),
                                static_cast<const Kestova::dsp::IGenerator*>(&fast.synth->Modulation().VibratoLfo()),
                                static_cast<const Kestova::dsp::IGenerator*>(&fast.synth->Modulation().SpreadLfo())})
            EXPECT_GT(lfo->SteadyBlocks(), 20000u);
        EXPECT_EQ(full.synth->Modulation().MainLfo().SteadyBlocks() + full.synth->Modulation().VibratoLfo().SteadyBlocks(),
                  fullSteady);
        playing = true;
        ASSERT_TRUE(run(300));
        both([](SynthRig& r) { r.NoteOn(57); });
        ASSERT_TRUE(run(200));
        both([](SynthRig& r) { r.NoteOff(57); });
        ASSERT_TRUE(run(3000));
        playing = false;
        ASSERT_TRUE(run(300));
        both([&](SynthRig& r) { for (auto n : chord) r.NoteOn(static_cast<std::uint8_t>(n + 5)); });
        ASSERT_TRUE(run(500));
        if (!looping) {
            EXPECT_GT(fast.synth->VoiceFunctions().SectionPassBlocks(), 1000u);
            // Most passes found the voice records as the last one left them.
            EXPECT_GT(fast.synth->VoiceFunctions().KeptRecordPasses(), 1000u);
        }
        EXPECT_EQ(full.synth->VoiceFunctions().KeptRecordPasses(), 0u);
        EXPECT_GT(fast.synth->Arpeggiator().QuietBlocks(), 1000u) << "the idle arpeggiator returns at once";
        EXPECT_GT(fast.synth->PassedDcBlocks(), 1000u) << "silent blocks pass the DC blockers by";
        EXPECT_EQ(full.synth->PassedDcBlocks(), fullDcPassed);
        EXPECT_EQ(full.synth->Arpeggiator().QuietBlocks(), fullArpQuiet);
    }
}

// The function section's rest steps (blocks that only count the reference positions'
// additions) against a synthesizer that takes none, through stretches of every length around
// the bound of waiting additions, each ended by a write, a repeated write, a note, the tempo or
// the transport: every output bit, every display (the functions' ones too) and, at the end,
// every function's reference position are the same.
TEST(SynthIdleRest, FunctionRestStepsChangeNoBitOfTheRender)
{
    using namespace Kestova::Processor::SynthParam;
    using Kestova::Processor::FunctionSection;
    SynthRig fast(48000.0f);
    SynthRig full(48000.0f);
    for (SynthRig* r : {&fast, &full}) {
        ApplyRestPatch(*r);
        // Only the key-triggered one-shot and the switched-off functions: the voices park.
        r->Set("Func2_Enable", 0.0f);
        r->Set("Func3_Enable", 0.0f);
        r->Set("Func3_Loop", 0.0f);
        // No route into a voice's destinations: the focus voice, which stays active in the
        // matrix after its release, would have its destinations evaluated every block.
        for (const char* route :
             {"Modulations_Dst8_Src1_Amount", "Modulations_Dst3_Src2_Amount", "Modulations_Dst12_Src3_Amount"})
            r->Set(route, 0.5f);
        // Each one-shot ends within a second: a note's voices park again soon.
        for (const char* rate : {"Func1_RateUnSynced", "Func2_RateUnSynced", "Func3_RateUnSynced", "Func4_RateUnSynced"})
            r->Set(rate, 0.02f);
    }
    full.synth->SetIdleShortcutsAllowed(false);
    full.synth->VoiceFunctions().SetSectionPassAllowed(false);
    std::vector<std::uint32_t> displays = {kOutLfoValue, kOutOscSpread, kOutFilterSpread, kOutLfoSpread};
    for (std::uint32_t i = 0; i < kEnd; ++i) {
        const std::string name = fast.synth->GetParameterName(i);
        if (name.rfind("Func", 0) == 0 && (name.find("Feedback") != std::string::npos ||
                                           name.find("OutputValue") != std::string::npos ||
                                           name.find("GateOut") != std::string::npos))
            displays.push_back(i);
    }
    ASSERT_GT(displays.size(), 8u) << "the functions' displays are found";

    BlockTransport transport{fast.frames};
    float& tempo = transport.tempo;
    bool& playing = transport.playing;
    std::uint32_t block = 0;
    auto run = [&](std::uint32_t blocks) -> ::testing::AssertionResult {
        for (; blocks > 0; --blocks, ++block) {
            fast.BlockAt(transport);
            full.BlockAt(transport);
            if (auto same = SameBlockBits(fast, full, transport.frames, displays, block); !same)
                return same;
        }
        return ::testing::AssertionSuccess();
    };
    auto both = [&](auto&& f) {
        f(fast);
        f(full);
    };
    ASSERT_TRUE(run(4000)); // the load-time one-shots end (in under a second), the voices park
    const std::uint64_t restSteps = fast.synth->VoiceFunctions().RestSteps();
    EXPECT_GT(restSteps, 3000u) << "a still synthesizer's function blocks are rest steps";
    const std::uint32_t bound = FunctionSection::kMaxPendingSteps;
    const std::function<void(SynthRig&)> wakes[] = {
        [](SynthRig& r) { r.NoteOn(60); },
        [](SynthRig& r) { r.NoteOff(60); },
        [](SynthRig& r) { r.Set("Func1_RateUnSynced", 0.05f); },
        [](SynthRig& r) { r.Set("Func2_RateUnSynced", 0.02f); }, // as it stands: changes nothing
        [](SynthRig& r) { r.Set("Func4_Enable", 1.0f); },
        [](SynthRig& r) { r.Set("Func4_Enable", 0.0f); },
        [](SynthRig& r) { r.Set("Filter_Freq", 0.4f); },
        [](SynthRig& r) { r.NoteOn(67); },
        [](SynthRig& r) { r.NoteOff(67); },
    };
    for (const std::uint32_t still : {bound - 1, bound, bound + 1, 2 * bound + 5, 31u, 1u}) {
        SCOPED_TRACE("still for " + std::to_string(still));
        for (const auto& wake : wakes) {
            both(wake);
            ASSERT_TRUE(run(still));
        }
        tempo = 97.0f;
        ASSERT_TRUE(run(still));
        tempo = 120.0f;
        ASSERT_TRUE(run(still));
        playing = true;
        ASSERT_TRUE(run(still));
        playing = false;
        ASSERT_TRUE(run(still + 3000)); // the notes' tails end
    }
    EXPECT_GT(fast.synth->VoiceFunctions().RestSteps(), restSteps + 10000u);
    EXPECT_EQ(full.synth->VoiceFunctions().RestSteps(), 0u);
    // The positions the rest steps leave waiting, as the blocks that ran in full moved them.
    for (SynthRig* r : {&fast, &full})
        r->synth->VoiceFunctions().WriteBackReferences();
    for (std::uint32_t v = 0; v < Kestova::Processor::kSynthVoices; ++v)
        for (std::uint32_t k = 0; k < Kestova::Processor::Functions::kFunctionCount; ++k) {
            auto position = [v, k](SynthRig& r) {
                auto& cloner = static_cast<FunctionSection::ModuleCloner&>(r.synth->VoiceFunctions());
                return std::bit_cast<std::uint64_t>(cloner.GetCopy(v).GetFunction(k).GetGenerator().GetReferencePosition());
            };
            EXPECT_EQ(position(fast), position(full)) << "voice " << v << " function " << k;
        }
}

} // namespace
