// The modulation section with its LFOs' steady blocks against the same section without them:
// through random writes to every LFO and own parameter and to matrix cells that route the vibrato
// into the LFOs' rate and spread inputs, tempo and transport changes, with and without voices,
// every value the section hands on is the same bit for bit.
#include "engine/modulation/ModulationManager.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using Kestova::Processor::ModulationManager;
using Kestova::Processor::VoiceList;

constexpr std::uint32_t kMainFirst = 2000; // 20 main LFO parameters, then the vibrato's 22,
constexpr std::uint32_t kOwnFirst = 2064;  // the spread LFO's 22 and the 17 own ones
constexpr std::uint32_t kVibratoToMainRate = 25 * 10 + 8;
constexpr std::uint32_t kVibratoToVibratoRate = 28 * 10 + 8;
constexpr std::uint32_t kVibratoToMainSpread = 34 * 10 + 8;

bool SameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

::testing::AssertionResult SameSection(ModulationManager& a, ModulationManager& b)
{
    for (std::size_t i = 0; i < a.OutputValues().size(); ++i)
        if (!SameBits(a.OutputValues()[i], b.OutputValues()[i]))
            return ::testing::AssertionFailure() << "output value " << i;
    for (std::uint32_t c = 0; c < 2; ++c)
        for (std::uint32_t f = 0; f < a.GetBlockSize(); ++f)
            if (!SameBits(a.MainLfoOutput(c)[f], b.MainLfoOutput(c)[f]))
                return ::testing::AssertionFailure() << "main LFO channel " << c << " entry " << f;
    if (!SameBits(*a.MovementLeft(), *b.MovementLeft()) || !SameBits(*a.MovementRight(), *b.MovementRight()))
        return ::testing::AssertionFailure() << "the spread LFO's movement";
    if (!SameBits(a.PitchDepth(), b.PitchDepth()) || !SameBits(a.LfoDepth(), b.LfoDepth()))
        return ::testing::AssertionFailure() << "the depths";
    if (!SameBits(a.Matrix().GlobalSourceSlot(8)[0], b.Matrix().GlobalSourceSlot(8)[0]))
        return ::testing::AssertionFailure() << "the vibrato's source slot";
    return ::testing::AssertionSuccess();
}

TEST(ModulationManagerSteady, SteadyBlocksChangeNoValueTheSectionHandsOn)
{
    for (const bool withVoices : {false, true}) {
        SCOPED_TRACE(withVoices ? "two voices" : "no voice");
        VoiceList voices;
        if (withVoices) {
            voices.Add(0);
            voices.Add(9);
        }
        ModulationManager fast(&voices);
        ModulationManager full(&voices);
        full.SetIdleShortcutsAllowed(false);
        std::vector<ModulationManager*> both = {&fast, &full};
        for (ModulationManager* m : both) {
            m->SetSampleRate(48000.0f);
            for (const std::uint8_t v : voices)
                m->Matrix().SetVoiceActive(v, true);
        }
        std::vector<std::uint32_t> targets;
        for (std::uint32_t p = kMainFirst; p < kOwnFirst + ModulationManager::kOwnParameterCount; ++p)
            targets.push_back(p);
        for (const std::uint32_t cell : {kVibratoToMainRate, kVibratoToVibratoRate, kVibratoToMainSpread})
            targets.push_back(cell);

        std::mt19937 random(20261230);
        Kestova::dsp::ProcessContext context;
        context.mFrames = fast.GetBlockSize();
        context.mTempo = 120.0f;
        for (std::uint32_t block = 0; block < 60000; ++block) {
            if (block % 400 == 0) {
                const std::uint32_t p = targets[random() % targets.size()];
                // Matrix amounts sit at 0.5 (no route) half the time, so that routes come and go.
                const float value = p < kMainFirst && random() % 2 == 0 ? 0.5f
                                                                        : static_cast<float>(random() % 1001) / 1000.0f;
                for (ModulationManager* m : both)
                    m->SetParameter(p, value);
            }
            if (block % 9000 == 4500)
                context.mPlaying = !context.mPlaying;
            if (block % 13000 == 6000)
                context.mTempo = context.mTempo == 120.0f ? 87.5f : 120.0f;
            for (ModulationManager* m : both)
                ASSERT_TRUE(m->Process(context));
            if (context.mPlaying)
                context.mSongPosition += context.mTempo / 60.0f * static_cast<float>(context.mFrames) / 48000.0f;
            ASSERT_TRUE(SameSection(fast, full)) << "block " << block;
        }
        EXPECT_GT(fast.MainLfo().SteadyBlocks() + fast.VibratoLfo().SteadyBlocks() + fast.SpreadLfo().SteadyBlocks(),
                  20000u);
        EXPECT_EQ(full.MainLfo().SteadyBlocks() + full.VibratoLfo().SteadyBlocks() + full.SpreadLfo().SteadyBlocks(),
                  0u);
    }
}

} // namespace
