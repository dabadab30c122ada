// Idle shortcuts of the modulation and pitch paths against a synthesizer that takes none, bit for
// bit: the main LFO keeps rendering its values while no voice or volume row hears them, since the
// editor's LFO display shows them (a skip once left that display at 0 for the shapes without
// output smoothing), through notes that start hearing it, the volume switch, output smoothing, the
// random shapes, a fade that runs on, stereo and rate changes; the glide update is skipped while
// every glide sits on its target, through glides started, interrupted and retimed.
#include "SynthRig.h"

#include "engine/modulation/ModulationManager.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using Kestova::Processor::ModulationManager;
using ZephTest::SynthRig;

std::uint32_t Bits(float x) { return std::bit_cast<std::uint32_t>(x); }

TEST(MainLfoUnheard, SkippingChangesNoBit)
{
    SynthRig fast(48000.0f);
    SynthRig full(48000.0f);
    full.synth->SetIdleShortcutsAllowed(false);
    auto both = [&](const std::function<void(SynthRig&)>& f) {
        f(fast);
        f(full);
    };
    both([](SynthRig& r) {
        r.synth->SeedRandom(99);
        r.synth->Modulation().MainLfo().SeedRandom(1234); // otherwise seeded from the clock
        r.Set("LFO_RateUnSynced", 0.75f); // a few hertz: the phase moves every block
        r.Set("LFO_Fade", 0.3f);
        r.Set("LFO_KeyRetrig", 1.0f);
        r.Set("Frequency_Depth", 0.5f); // the LFO on oscillator 1's pitch while a note plays
        r.Set("LFO_Modulation_Depth", 0.8f); // and on the volume rows when switched there
        r.Set("Osc1_FreqMod", 1.0f);
    });

    std::uint32_t block = 0;
    std::uint32_t skipped = 0;
    auto run = [&](std::uint32_t blocks) -> ::testing::AssertionResult {
        for (; blocks > 0; --blocks, ++block) {
            fast.Block(false);
            full.Block(false);
            skipped += fast.synth->ActiveVoices().empty() && fast.synth->Modulation().MainLfoOutput(0)[0] == 0.0f &&
                               full.synth->Modulation().MainLfoOutput(0)[0] != 0.0f
                           ? 1
                           : 0;
            for (std::uint32_t f = 0; f < fast.frames; ++f)
                if (Bits(fast.left[f]) != Bits(full.left[f]) || Bits(fast.right[f]) != Bits(full.right[f]))
                    return ::testing::AssertionFailure() << "block " << block << " frame " << f << " differs";
            if (Bits(fast.synth->GetParameter(Kestova::Processor::SynthParam::kOutLfoValue)) !=
                Bits(full.synth->GetParameter(Kestova::Processor::SynthParam::kOutLfoValue)))
                return ::testing::AssertionFailure() << "block " << block << " the LFO display differs";
            for (const std::uint32_t row : {ModulationManager::kLeftVolume, ModulationManager::kRightVolume})
                if (Bits(fast.synth->Modulation().OutputValues()[row]) != Bits(full.synth->Modulation().OutputValues()[row]))
                    return ::testing::AssertionFailure() << "block " << block << " volume row " << row << " differs";
        }
        return ::testing::AssertionSuccess();
    };

    struct Stage
    {
        const char* what;
        std::function<void(SynthRig&)> change;
    };
    const std::vector<Stage> stages = {
        {"idle", [](SynthRig&) {}},
        {"a note hears the LFO mid-fade", [](SynthRig& r) { r.NoteOn(60); }},
        {"released", [](SynthRig& r) { r.NoteOff(60); }},
        {"volume switch on", [](SynthRig& r) { r.Set("LFO_VolumeMod", 1.0f); }},
        {"volume switch off", [](SynthRig& r) { r.Set("LFO_VolumeMod", 0.0f); }},
        // Without the key restart, whatever the smoother gathered while unheard reaches the note.
        {"output smoothing", [](SynthRig& r) { r.Set("LFO_Smooth", 0.4f); r.Set("LFO_KeyRetrig", 0.0f); }},
        {"note with smoothing", [](SynthRig& r) { r.NoteOn(64); }},
        {"released with smoothing", [](SynthRig& r) { r.NoteOff(64); }},
        {"no smoothing, stereo", [](SynthRig& r) { r.Set("LFO_Smooth", 0.0f); r.Set("LFO_Stereo", 1.0f); }},
        {"sample and hold", [](SynthRig& r) { r.Set("LFO_Waveform", 5.0f / 6.0f); }},
        {"note on sample and hold", [](SynthRig& r) { r.NoteOn(55); }},
        {"released sample and hold", [](SynthRig& r) { r.NoteOff(55); }},
        {"smoothed random", [](SynthRig& r) { r.Set("LFO_Waveform", 1.0f); }},
        {"rounded square", [](SynthRig& r) { r.Set("LFO_Waveform", 4.0f / 6.0f); r.Set("LFO_RateUnSynced", 0.9f); }},
        {"note on the square", [](SynthRig& r) { r.NoteOn(48); }},
        {"volume on while playing", [](SynthRig& r) { r.Set("LFO_VolumeMod", 1.0f); }},
        {"released, volume on", [](SynthRig& r) { r.NoteOff(48); }},
        {"volume off, sine ramp", [](SynthRig& r) { r.Set("LFO_VolumeMod", 0.0f); r.Set("LFO_Waveform", 2.0f / 6.0f); }},
        {"note after a long unheard run", [](SynthRig& r) { r.NoteOn(67); }},
    };
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.what);
        both(stage.change);
        ASSERT_TRUE(run(fast.BlocksFor(1.3)));
    }
    EXPECT_EQ(skipped, 0u) << "the idle stretches render the LFO's values the display shows";
}

TEST(GlideSettled, SkippingChangesNoBit)
{
    SynthRig fast(48000.0f);
    SynthRig full(48000.0f);
    full.synth->SetIdleShortcutsAllowed(false);
    auto both = [&](const std::function<void(SynthRig&)>& f) {
        f(fast);
        f(full);
    };
    both([](SynthRig& r) {
        r.synth->SeedRandom(5);
        r.Set("Portamento", 0.55f);
    });
    std::uint32_t block = 0;
    auto run = [&](double seconds) -> ::testing::AssertionResult {
        for (std::uint32_t b = fast.BlocksFor(seconds); b > 0; --b, ++block) {
            fast.Block(false);
            full.Block(false);
            for (std::uint32_t f = 0; f < fast.frames; ++f)
                if (Bits(fast.left[f]) != Bits(full.left[f]) || Bits(fast.right[f]) != Bits(full.right[f]))
                    return ::testing::AssertionFailure() << "block " << block << " frame " << f << " differs";
            for (std::uint32_t v = 0; v < 8; ++v)
                if (Bits(fast.synth->GlidePitch(v)) != Bits(full.synth->GlidePitch(v)))
                    return ::testing::AssertionFailure() << "block " << block << " voice " << v << " glide differs";
        }
        return ::testing::AssertionSuccess();
    };
    both([](SynthRig& r) { r.NoteOn(48); });
    ASSERT_TRUE(run(0.5));
    both([](SynthRig& r) { r.NoteOn(60); }); // glides from 48
    ASSERT_TRUE(run(2.0));
    both([](SynthRig& r) { r.NoteOff(48); r.NoteOff(60); });
    ASSERT_TRUE(run(3.0)); // settled and silent
    both([](SynthRig& r) { r.NoteOn(72); });
    ASSERT_TRUE(run(0.05)); // interrupted mid-glide
    both([](SynthRig& r) { r.NoteOn(41); r.Set("Portamento", 0.3f); });
    ASSERT_TRUE(run(0.4));
    both([](SynthRig& r) { r.Set("Portamento", 0.7f); });
    ASSERT_TRUE(run(4.0));
    both([](SynthRig& r) { r.NoteOff(72); r.NoteOff(41); r.NoteOn(65); });
    ASSERT_TRUE(run(3.0));
}

} // namespace
