// The resting rack's and the switched-off rack's short blocks (a block after a resting or
// switched-off one, with nothing written since, repeats that block's work without the full pass)
// against the same rack taking every block through the full pass: through rests of every effect
// type, serial and parallel, writes, rows, tempo and transport changes, shorter blocks, a rate
// change, the switch off and on, and the sound that wakes it, every output bit and every
// parameter value (the effects' displays among them) is the same.
#include "FxRig.h"

#include "engine/fx/FXContainer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Kestova::Processor::FXContainer;
using Kestova::Processor::FXVariant;
using ZephTest::Fx::Channels;
namespace dsp = Kestova::dsp;

constexpr float kRate = 48000.0f;

// The slots' parameters follow one another in the rack's flat list, so local index 5 of slot 2 is
// 2 x kParameterCount + 5. The rack's own parameters, such as kEnableIndex, are used without this
// sum.
std::uint32_t Index(std::uint32_t slot, std::uint32_t local) { return slot * FXVariant::kParameterCount + local; }

// Two racks with one history: whatever is written goes to both through Both, and each block is
// given to both by Block. A write to one of them alone would make later differences meaningless.
struct ShortcutPair
{
    std::unique_ptr<FXContainer> fast = std::make_unique<FXContainer>();
    std::unique_ptr<FXContainer> full = std::make_unique<FXContainer>();
    std::uint32_t frames = dsp::GetBlockSizeForSampleRate(kRate);
    std::unique_ptr<Channels> a;
    std::unique_ptr<Channels> b;
    std::uint64_t blocks = 0;
    // Counts on through silence too, so sound that returns later continues the signal where it
    // would have been by then.
    std::uint64_t position = 0;
    float tempo = 120.0f;
    bool playing = false;
    float songPosition = 0.0f;

    // The short way is forbidden to the reference before its first block, so its count of short
    // blocks stays 0 for the whole run.
    ShortcutPair()
    {
        full->SetRestShortcutsAllowed(false);
        Both([](FXContainer& r) { r.SetSampleRate(kRate); });
        LayOut(frames);
    }

    // Replaces the buffers and leaves the racks alone, so their state carries over a change of
    // block length. The old contexts go with the buffers; take nothing from them across this call.
    void LayOut(std::uint32_t blockFrames)
    {
        frames = blockFrames;
        a = std::make_unique<Channels>(FXContainer::kInputCount, 2, frames);
        b = std::make_unique<Channels>(FXContainer::kInputCount, 2, frames);
    }

    // The function runs twice, first on the fast rack, so it must do the same both times and not
    // use up what it captured.
    template <typename F>
    void Both(F&& f)
    {
        f(*fast);
        f(*full);
    }

    // One block into both racks: the test signal, silence (told +0 or not), or silence with an
    // active row; answers whether every output bit and every parameter is the same.
    enum class Input { kSound, kSilenceKnown, kSilence, kRow };
    ::testing::AssertionResult Block(Input input)
    {
        for (Channels* channels : {a.get(), b.get()}) {
            for (std::uint32_t c = 0; c < 2; ++c)
                for (std::uint32_t i = 0; i < frames; ++i)
                    channels->inputs[c][i] = input == Input::kSound ? ZephTest::Fx::TestSample(c, position + i) : 0.0f;
            // Clears the row that an earlier kRow block may have left switched on; the buffers are
            // reused, so it would otherwise act in every block after it.
            for (std::uint32_t c = 2; c < FXContainer::kInputCount; ++c)
                channels->storage[c][0] = 0.0f;
            // The row's channel turns with the block count over 2 to 7: block count 100 gives 2 +
            // 100 % 6 = 6.
            if (input == Input::kRow)
                channels->SetModulation(2 + blocks % 6, 0.1f);
            // Old results left in place could match by chance. With poison there, an output that
            // one rack fails to write differs from the other's.
            channels->PoisonOutputs();
            channels->context.mFrames = frames;
            channels->context.mTempo = tempo;
            channels->context.mPlaying = playing;
            channels->context.mSongPosition = songPosition;
        }
        position += frames;
        // Moved on after the contexts were filled, so a block sees the position of its own start.
        // The unit is beats: at 120 and 48000 Hz one second of frames adds 48000 x 120 / (60 x
        // 48000) = 2.
        if (playing)
            songPosition += static_cast<float>(frames) * tempo / (60.0f * kRate);
        // Called before each block, so that effects chosen since the last one have their memory by
        // the time Process runs.
        fast->PrepareMemory();
        full->PrepareMemory();
        // The inputs hold +0 for kSilence as well, but the racks are not told; they have to find
        // that out for themselves. For a row block they are not told either.
        const bool known = input == Input::kSilenceKnown;
        fast->SetInputsPositiveZero(known);
        full->SetInputsPositiveZero(known);
        const bool fastRan = fast->Process(a->context);
        const bool fullRan = full->Process(b->context);
        ++blocks;
        // The reports are compared before the samples, since a rack that rests a block earlier
        // than the other can still write the same bits.
        if (fastRan != fullRan || fast->LastOutputs() != full->LastOutputs() || fast->IsResting() != full->IsResting())
            return ::testing::AssertionFailure() << "block " << blocks << ": the block's report differs";
        for (std::uint32_t c = 0; c < 2; ++c)
            for (std::uint32_t i = 0; i < frames; ++i)
                if (std::bit_cast<std::uint32_t>(a->out[c][i]) != std::bit_cast<std::uint32_t>(b->out[c][i]))
                    return ::testing::AssertionFailure() << "block " << blocks << " channel " << c << " frame " << i
                                                         << ": " << a->out[c][i] << " against " << b->out[c][i];
        // Parameters are compared as bits as well, which covers the values the effects write
        // themselves, such as a compressor's gain reduction.
        for (std::uint32_t p = 0; p < FXContainer::kParameterCount; ++p)
            if (std::bit_cast<std::uint32_t>(fast->GetParameter(p)) != std::bit_cast<std::uint32_t>(full->GetParameter(p)))
                return ::testing::AssertionFailure() << "block " << blocks << ": parameter " << p << " differs";
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult Run(Input input, std::uint32_t count)
    {
        for (std::uint32_t k = 0; k < count; ++k)
            if (auto result = Block(input); !result)
                return result;
        return ::testing::AssertionSuccess();
    }

    // Silence (told +0 in most blocks) until both rest, then `count` more blocks.
    ::testing::AssertionResult RestFor(std::uint32_t count)
    {
        // Waits on the fast rack alone, which is enough because Block fails as soon as the two
        // disagree about resting. The bound turns a tail that does not die into a failure in place
        // of an endless loop. If the rack rests already, this is skipped.
        for (std::uint32_t k = 0; k < 120 * 1000 && !fast->IsResting(); ++k)
            if (auto result = Block(k % 3 == 0 ? Input::kSilence : Input::kSilenceKnown); !result)
                return result;
        if (!fast->IsResting())
            return ::testing::AssertionFailure() << "never rested";
        // One block in five comes without the note, so told and untold silence alternate during
        // the rest too.
        for (std::uint32_t k = 0; k < count; ++k)
            if (auto result = Block(k % 5 == 0 ? Input::kSilence : Input::kSilenceKnown); !result)
                return result;
        return ::testing::AssertionSuccess();
    }
};

struct Rack
{
    const char* name;
    bool parallel;
    // Called once for each rack of the pair, after the settings common to all racks, which it may
    // therefore override.
    std::function<void(FXContainer&)> setUp;
};

TEST(FxRackRestShortcut, ShortBlocksChangeNoBitOfTheRacksOutputsOrParameters)
{
    // Together the racks use module types 1 to 9, in both routings. They favour what goes on
    // changing in a rest, such as running sweeps and long tails, since that is where a short block
    // could fall behind the full one.
    const std::vector<Rack> racks = {
        {"delay, plate reverb, empty", false,
         [](FXContainer& r) {
             r.SetPlainParameter(Index(0, FXVariant::kModuleTypeIndex), 2.0f);
             // SetParameter takes 0 to 1 and SetPlainParameter the parameter's own unit. The
             // reverb decay of 0.6 below is thus 0.6 x 0.925 = 0.555 in plain terms.
             r.SetParameter(Index(0, FXVariant::kDelayFirst + dsp::Delay::kDelayTimeMs), 0.3f);
             r.SetParameter(Index(0, FXVariant::kDelayFirst + dsp::Delay::kFeedback), 0.35f);
             r.SetPlainParameter(Index(1, FXVariant::kModuleTypeIndex), 1.0f);
             r.SetParameter(Index(1, FXVariant::kReverbFirst + dsp::ReverbTank::kDecay), 0.6f);
             r.SetParameter(Index(1, FXVariant::kReverbFirst + dsp::ReverbTank::kDamping), 0.5f);
         }},
        {"chorus, phaser, bit crusher", true,
         [](FXContainer& r) {
             r.SetPlainParameter(Index(0, FXVariant::kModuleTypeIndex), 3.0f);
             r.SetPlainParameter(Index(0, FXVariant::kChorusFirst + dsp::Chorus::kVoices), 3.0f);
             r.SetPlainParameter(Index(0, FXVariant::kChorusFirst + dsp::Chorus::kFreq), 1.3f);
             r.SetPlainParameter(Index(1, FXVariant::kModuleTypeIndex), 5.0f);
             r.SetPlainParameter(Index(1, FXVariant::kPhaserFirst + dsp::Phaser::kLFOAmount), 0.8f);
             // The sweep's parameters lie inside the phaser's block, so the LFO's local index is
             // added to the phaser's first one.
             r.SetPlainParameter(Index(1, FXVariant::kPhaserFirst + dsp::LFO::kRateUnSynced), 3.0f);
             r.SetPlainParameter(Index(2, FXVariant::kModuleTypeIndex), 8.0f);
             r.SetPlainParameter(Index(2, FXVariant::kBitCrusherFirst + dsp::BitCrusher::kDownsample), 7.0f);
         }},
        {"flanger, overdrive, compressor", false,
         [](FXContainer& r) {
             r.SetPlainParameter(Index(0, FXVariant::kModuleTypeIndex), 4.0f);
             r.SetPlainParameter(Index(0, FXVariant::kFlangerFirst + dsp::Flanger::kDepthFlanger), 3.0f);
             r.SetPlainParameter(Index(1, FXVariant::kModuleTypeIndex), 6.0f);
             r.SetParameter(Index(1, FXVariant::kOverdriveFirst + dsp::Overdrive::kDrive), 0.8f);
             r.SetPlainParameter(Index(2, FXVariant::kModuleTypeIndex), 7.0f);
             r.SetPlainParameter(Index(2, FXVariant::kCompressorFirst + dsp::Compressor::kThreshold), -30.0f);
         }},
        {"comb filter, bypassed chorus, reverb with early reflections", true,
         [](FXContainer& r) {
             r.SetPlainParameter(Index(0, FXVariant::kModuleTypeIndex), 9.0f);
             r.SetPlainParameter(Index(0, FXVariant::kFilterFirst + dsp::MultiModeFilter::kMode), 3.0f);
             r.SetPlainParameter(Index(1, FXVariant::kModuleTypeIndex), 3.0f);
             // The chorus is loaded but bypassed, so a bypassed slot goes through the rests as
             // well.
             r.SetPlainParameter(Index(1, FXVariant::kBypassIndex), 1.0f);
             r.SetPlainParameter(Index(2, FXVariant::kModuleTypeIndex), 1.0f);
             r.SetPlainParameter(Index(2, FXVariant::kReverbFirst + dsp::PlateReverb::kEarlyON), 1.0f);
             r.SetParameter(Index(2, FXVariant::kReverbFirst + dsp::ReverbTank::kDecay), 0.4f);
         }},
        {"synced phaser, filter, delay", false,
         [](FXContainer& r) {
             r.SetPlainParameter(Index(0, FXVariant::kModuleTypeIndex), 5.0f);
             // A synced sweep takes its speed from the tempo, so this is the rack on which a stale
             // tempo in the short blocks would show.
             r.SetPlainParameter(Index(0, FXVariant::kPhaserFirst + dsp::LFO::kMidiSync), 1.0f);
             r.SetPlainParameter(Index(1, FXVariant::kModuleTypeIndex), 9.0f);
             r.SetPlainParameter(Index(1, FXVariant::kFilterFirst + dsp::MultiModeFilter::kFreq), 800.0f);
             r.SetPlainParameter(Index(2, FXVariant::kModuleTypeIndex), 2.0f);
         }},
    };
    for (const Rack& rack : racks) {
        SCOPED_TRACE(rack.name);
        // A new pair for each rack, so the counts of short blocks start from 0.
        ShortcutPair pair;
        using Input = ShortcutPair::Input;
        pair.Both([&rack](FXContainer& r) {
            r.SetPlainParameter(FXContainer::kEnableIndex, 1.0f);
            r.SetPlainParameter(FXContainer::kRoutingIndex, rack.parallel ? 1.0f : 0.0f);
            // A slot's mix starts at 0; at 0.7 both the dry and the effect signal reach the output
            // and are compared.
            for (std::uint32_t s = 0; s < FXContainer::kSlotCount; ++s)
                r.SetParameter(Index(s, FXVariant::kDryWetIndex), 0.7f);
            rack.setUp(r);
        });
        ASSERT_TRUE(pair.Run(Input::kSound, 100));
        ASSERT_TRUE(pair.RestFor(2000));
        // Kept so that the last count can be judged on what came after this rest.
        const std::uint64_t firstRest = pair.fast->ShortcutBlocks();
        // At least 2000 resting blocks have gone by. The slack allows for those that take the full
        // pass; without this check a shortcut that never ran would go through all the comparisons.
        EXPECT_GT(firstRest, 1500u) << "resting blocks take the short way";
        // A row for one block, then silence again; a tempo change; the transport running and
        // stopping; shorter blocks.
        ASSERT_TRUE(pair.Run(Input::kRow, 1));
        ASSERT_TRUE(pair.RestFor(300));
        pair.tempo = 97.0f;
        ASSERT_TRUE(pair.RestFor(300));
        // The song position now differs in each block, so a resting rack cannot treat the context
        // as unchanged.
        pair.playing = true;
        ASSERT_TRUE(pair.RestFor(600));
        pair.playing = false;
        ASSERT_TRUE(pair.RestFor(300));
        // LayOut overwrites pair.frames, so the full length is kept here for the way back.
        const std::uint32_t frames = pair.frames;
        pair.LayOut(frames / 2 - 3);
        ASSERT_TRUE(pair.RestFor(500));
        pair.LayOut(frames);
        ASSERT_TRUE(pair.RestFor(300));
        // Writes while resting: the mix of each slot, then a routing switch.
        for (std::uint32_t s = 0; s < FXContainer::kSlotCount; ++s) {
            // The write falls between two resting blocks. The next block has to notice it, or the
            // fast rack's parameters and outputs would stay at the old mix.
            pair.Both([s](FXContainer& r) { r.SetParameter(Index(s, FXVariant::kDryWetIndex), 0.55f); });
            ASSERT_TRUE(pair.RestFor(200));
        }
        pair.Both([&rack](FXContainer& r) { r.SetPlainParameter(FXContainer::kRoutingIndex, rack.parallel ? 0.0f : 1.0f); });
        ASSERT_TRUE(pair.RestFor(200));
        // Woken by sound: where the sweeps and modulators stand shows.
        ASSERT_TRUE(pair.Run(Input::kSound, 200));
        // Sound has filled the tails again, so this goes through a whole new decay before the
        // switch goes off.
        ASSERT_TRUE(pair.RestFor(1000));
        // Switched off: silence told +0 and not, sound passed on, then on again.
        pair.Both([](FXContainer& r) { r.SetPlainParameter(FXContainer::kEnableIndex, 0.0f); });
        ASSERT_TRUE(pair.Run(Input::kSilenceKnown, 300));
        ASSERT_TRUE(pair.Run(Input::kSilence, 50));
        ASSERT_TRUE(pair.Run(Input::kSound, 50));
        ASSERT_TRUE(pair.Run(Input::kSilenceKnown, 50));
        ASSERT_TRUE(pair.Run(Input::kRow, 2));
        pair.Both([](FXContainer& r) { r.SetPlainParameter(FXContainer::kEnableIndex, 1.0f); });
        // The sound comes straight after switching on, so anything the short blocks failed to
        // carry along while the rack was off appears in the output.
        ASSERT_TRUE(pair.Run(Input::kSound, 100));
        ASSERT_TRUE(pair.RestFor(1000));
        // A rate change while resting, then sound.
        pair.Both([](FXContainer& r) { r.SetSampleRate(44100.0f); });
        // The block size depends on the rate, so the buffers must be laid out anew before the next
        // block. The transport is stopped here, so the song position, which is worked out with
        // kRate, stands still.
        pair.LayOut(dsp::GetBlockSizeForSampleRate(44100.0f));
        ASSERT_TRUE(pair.RestFor(1000));
        ASSERT_TRUE(pair.Run(Input::kSound, 300));
        // The rests since the first add up to 5500 blocks and 200 more per slot, so 4000 leaves
        // room for full passes after each change and still fails if the short way stops being
        // taken after one of them.
        EXPECT_GT(pair.fast->ShortcutBlocks(), firstRest + 4000u);
        // Shows that the reference did take the full pass throughout; otherwise the shortcut would
        // have been compared with itself.
        EXPECT_EQ(pair.full->ShortcutBlocks(), 0u);
    }
}

// Inputs said to hold +0 for a block that is then refused (too many channels) are not taken as
// +0 by the next block: its sound wakes the resting rack and comes out.
TEST(FxRackRestShortcut, ARefusedBlockTakesTheSilentInputsNoteWithIt)
{
    ShortcutPair pair;
    using Input = ShortcutPair::Input;
    pair.Both([](FXContainer& r) {
        r.SetPlainParameter(FXContainer::kEnableIndex, 1.0f);
        r.SetPlainParameter(Index(0, FXVariant::kModuleTypeIndex), 2.0f);
    });
    ASSERT_TRUE(pair.Run(Input::kSound, 50));
    ASSERT_TRUE(pair.RestFor(100));
    // The first pass meets a resting rack. The switch goes off at the end of it, so the second
    // meets a switched-off one.
    for (const bool switchedOff : {false, true}) {
        SCOPED_TRACE(switchedOff ? "switched off" : "resting");
        ASSERT_TRUE(pair.Run(Input::kSilenceKnown, 10));
        pair.Both([](FXContainer& r) {
            // The note is given to a block with one input channel too many, which Process refuses.
            // If the note outlived that refusal, the next block's sound would be taken for
            // silence.
            r.SetInputsPositiveZero(true);
            ZephTest::Fx::Channels wide(FXContainer::kInputCount + 1, 2, 16);
            EXPECT_FALSE(r.Process(wide.context));
        });
        // Block is not used for this one: it sets the silent-inputs note itself on every call and
        // would wipe out a leftover note, the very thing looked for here.
        for (Channels* channels : {pair.a.get(), pair.b.get()}) {
            channels->NextBlock();
            channels->context.mFrames = pair.frames;
        }
        pair.fast->Process(pair.a->context);
        pair.full->Process(pair.b->context);
        EXPECT_FALSE(pair.fast->IsResting());
        // Equal bits alone would not do, as both racks could have kept silent in the same way.
        EXPECT_NE(pair.a->out[0][pair.frames - 1], 0.0f) << "the block's sound comes out";
        EXPECT_EQ(std::bit_cast<std::uint32_t>(pair.a->out[0][pair.frames - 1]),
                  std::bit_cast<std::uint32_t>(pair.b->out[0][pair.frames - 1]));
        pair.Both([](FXContainer& r) { r.SetPlainParameter(FXContainer::kEnableIndex, 0.0f); });
        // Lets the rack settle into switched-off short blocks before the second pass gives it the
        // refused one.
        ASSERT_TRUE(pair.Run(Input::kSilenceKnown, 10));
    }
}

} // namespace
