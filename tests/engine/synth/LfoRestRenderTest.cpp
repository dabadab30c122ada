// The modulation LFOs' compact render at rest against a synthesizer that takes no idle
// shortcut: for every main LFO shape, mono and stereo, smoothed or not, with a fade that runs
// out at rest, and for the vibrato's and spread LFO's shapes, every output bit and every display
// is the same; the compact render ran in the shortcut synthesizer and never in the other.
#include "SynthRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

namespace {

using ZephTest::SynthRig;

::testing::AssertionResult RunAlike(SynthRig& fast, SynthRig& full, std::uint32_t blocks)
{
    using namespace Kestova::Processor::SynthParam;
    constexpr std::uint32_t kDisplays[] = {kOutLfoValue, kOutOscSpread, kOutFilterSpread, kOutLfoSpread};
    for (std::uint32_t b = 0; b < blocks; ++b) {
        for (SynthRig* r : {&fast, &full}) {
            std::fill(r->left.begin(), r->left.end(), -1.0f);
            std::fill(r->right.begin(), r->right.end(), -1.0f);
            r->Block(false);
        }
        for (std::size_t f = 0; f < fast.left.size(); ++f)
            if (std::bit_cast<std::uint32_t>(fast.left[f]) != std::bit_cast<std::uint32_t>(full.left[f]) ||
                std::bit_cast<std::uint32_t>(fast.right[f]) != std::bit_cast<std::uint32_t>(full.right[f]))
                return ::testing::AssertionFailure() << "block " << b << " frame " << f << " differs";
        for (const std::uint32_t display : kDisplays)
            if (std::bit_cast<std::uint32_t>(fast.synth->GetParameter(display)) !=
                std::bit_cast<std::uint32_t>(full.synth->GetParameter(display)))
                return ::testing::AssertionFailure() << "block " << b << " display " << display << " differs";
    }
    return ::testing::AssertionSuccess();
}

TEST(LfoRestRender, EveryShapeRendersAtRestAsInFull)
{
    SynthRig fast(48000.0f);
    SynthRig full(48000.0f);
    full.synth->SetIdleShortcutsAllowed(false);
    auto both = [&](const char* name, float value) {
        fast.Set(name, value);
        full.Set(name, value);
    };
    both("LFO_RateUnSynced", 0.45f);
    both("LFOSpread_RateUnSynced", 0.5f);
    ASSERT_TRUE(RunAlike(fast, full, 3000));
    // Main LFO: each of the seven shapes, mono and stereo, with and without smoothing.
    for (std::uint32_t shape = 0; shape < 7; ++shape) {
        for (const float stereo : {0.0f, 1.0f}) {
            for (const float smooth : {0.0f, 0.3f}) {
                SCOPED_TRACE(::testing::Message() << "shape " << shape << " stereo " << stereo << " smooth " << smooth);
                both("LFO_Waveform", static_cast<float>(shape) / 6.0f);
                both("LFO_Stereo", stereo);
                both("LFO_StereoSpread", 0.3f);
                both("LFO_Smooth", smooth);
                ASSERT_TRUE(RunAlike(fast, full, 400));
            }
        }
    }
    // A fade restarted by a note runs on and ends while nothing sounds.
    both("LFO_Waveform", 0.0f);
    both("LFO_Fade", 0.2f);
    fast.NoteOn(60);
    full.NoteOn(60);
    ASSERT_TRUE(RunAlike(fast, full, 50));
    fast.NoteOff(60);
    full.NoteOff(60);
    ASSERT_TRUE(RunAlike(fast, full, 4000));
    both("LFO_Fade", 0.0f);
    // The vibrato's and the spread LFO's shapes and the spread LFO's second channel.
    for (const float wave : {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f}) {
        SCOPED_TRACE(::testing::Message() << "vibrato wave " << wave);
        both("Vibrato_Wave", wave);
        ASSERT_TRUE(RunAlike(fast, full, 300));
    }
    for (const float stereo : {1.0f, 0.0f}) {
        both("LFOSpread_Stereo", stereo);
        both("LFOSpread_Amp", 0.7f);
        ASSERT_TRUE(RunAlike(fast, full, 300));
    }
    auto& fm = fast.synth->Modulation();
    auto& um = full.synth->Modulation();
    EXPECT_GT(fm.MainLfo().RestRenders(), 5000u);
    EXPECT_GT(fm.VibratoLfo().RestRenders() + fm.SpreadLfo().RestRenders(), 5000u);
    EXPECT_EQ(um.MainLfo().RestRenders() + um.VibratoLfo().RestRenders() + um.SpreadLfo().RestRenders(), 0u);
}

} // namespace
