// The rack told that its outputs already hold +0 (buffers its caller zeroed): a block that writes
// +0 leaves them unwritten, any other block writes them as always, and the note is taken by one
// block only. Against a rack never told, given the same blocks, every output bit is the same.
#include "FxRig.h"

#include "engine/fx/FXContainer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>

namespace {

using Kestova::Processor::FXContainer;
using Kestova::Processor::FXVariant;
using ZephTest::Fx::Channels;
namespace dsp = Kestova::dsp;

constexpr float kRate = 48000.0f;

struct KnownPair
{
    std::unique_ptr<FXContainer> told = std::make_unique<FXContainer>();
    std::unique_ptr<FXContainer> plain = std::make_unique<FXContainer>();
    std::uint32_t frames = dsp::GetBlockSizeForSampleRate(kRate);
    Channels a{FXContainer::kInputCount, 2, frames};
    Channels b{FXContainer::kInputCount, 2, frames};
    std::uint64_t position = 0;

    KnownPair()
    {
        for (FXContainer* r : {told.get(), plain.get()}) {
            r->SetSampleRate(kRate);
            r->SetPlainParameter(FXContainer::kEnableIndex, 1.0f);
            for (std::uint32_t s = 0; s < FXContainer::kSlotCount; ++s)
                r->SetParameter(s * FXVariant::kParameterCount + FXVariant::kDryWetIndex, 0.7f);
            r->SetPlainParameter(FXVariant::kModuleTypeIndex, 1.0f); // a plate reverb in slot 1
            r->SetPlainParameter(FXVariant::kParameterCount + FXVariant::kModuleTypeIndex, 3.0f); // a chorus
            r->PrepareMemory();
        }
    }

    // One block: sound or +0 in; the told rack's outputs zeroed and the note given when `tell`,
    // else both racks' outputs poisoned. Answers whether both wrote the same bits.
    ::testing::AssertionResult Block(bool sound, bool tell)
    {
        for (Channels* channels : {&a, &b}) {
            for (std::uint32_t c = 0; c < 2; ++c)
                for (std::uint32_t i = 0; i < frames; ++i)
                    channels->inputs[c][i] = sound ? ZephTest::Fx::TestSample(c, position + i) : 0.0f;
            channels->PoisonOutputs();
        }
        position += frames;
        if (tell) {
            for (auto& channel : a.out)
                std::fill(channel.begin(), channel.end(), 0.0f);
            told->SetOutputsPositiveZero(true);
        }
        told->SetInputsPositiveZero(!sound);
        plain->SetInputsPositiveZero(!sound);
        told->Process(a.context);
        plain->Process(b.context);
        if (told->LastOutputs() != plain->LastOutputs() || told->IsResting() != plain->IsResting())
            return ::testing::AssertionFailure() << "the block's report differs";
        for (std::uint32_t c = 0; c < 2; ++c)
            for (std::uint32_t i = 0; i < frames; ++i)
                if (std::bit_cast<std::uint32_t>(a.out[c][i]) != std::bit_cast<std::uint32_t>(b.out[c][i]))
                    return ::testing::AssertionFailure()
                           << "channel " << c << " frame " << i << ": " << a.out[c][i] << " against " << b.out[c][i];
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult RestUntil()
    {
        for (std::uint32_t k = 0; k < 120 * 1000 && !told->IsResting(); ++k)
            if (auto result = Block(false, k % 2 == 0); !result)
                return result;
        return told->IsResting() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "never rested";
    }
};

TEST(FxRackKnownOutputs, ZeroedOutputsStayAsTheRackThatClearsThemWrites)
{
    KnownPair pair;
    ASSERT_TRUE(pair.Block(true, true)) << "a block that runs writes its outputs though told +0";
    ASSERT_TRUE(pair.RestUntil());
    for (std::uint32_t k = 0; k < 40; ++k) {
        SCOPED_TRACE(k);
        // Told and not told in turn: a block not told after a told one clears the poisoned outputs.
        ASSERT_TRUE(pair.Block(false, k % 3 != 0));
    }
    EXPECT_TRUE(pair.told->IsResting());
    EXPECT_GT(pair.told->ShortcutBlocks(), 20u);
    ASSERT_TRUE(pair.Block(true, true)) << "the sound that wakes it comes out";
    EXPECT_FALSE(pair.told->IsResting());

    // Switched off with +0 buses: the copy's +0 stands in the zeroed outputs too.
    for (FXContainer* r : {pair.told.get(), pair.plain.get()})
        r->SetPlainParameter(FXContainer::kEnableIndex, 0.0f);
    for (std::uint32_t k = 0; k < 10; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(pair.Block(false, k % 2 == 0));
    }
    ASSERT_TRUE(pair.Block(true, true)) << "the switched-off rack passes its sound on";
}

TEST(FxRackKnownOutputs, TheNoteIsTakenByOneBlockAlsoARefusedOne)
{
    KnownPair pair;
    ASSERT_TRUE(pair.RestUntil());
    // A refused block takes the note with it: the next resting block, not told, writes +0 over
    // the poison.
    pair.told->SetOutputsPositiveZero(true);
    Channels wide(FXContainer::kInputCount + 1, 2, 16);
    EXPECT_FALSE(pair.told->Process(wide.context));
    ASSERT_TRUE(pair.Block(false, false));
    for (std::uint32_t c = 0; c < 2; ++c)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(pair.a.out[c][pair.frames - 1]), 0u);
}

} // namespace
