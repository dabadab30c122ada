/*
 * Plays notes and parameter writes through a whole synthesizer, block by block, and then measures
 * the recorded channels or reads the engine's state. SynthRig carries the flow: NoteOn, NoteOff
 * and Set queue or apply input, Block and Blocks run the engine, and an argument of false runs it
 * without adding to the recordings. Audio tests therefore share an order: settle without
 * recording, clear the recordings, record, measure. Several tests first assert that there is sound
 * at all, since silence would satisfy a comparison of left with right. Each test builds its own
 * rig, so voices, smoothers and random state start afresh.
 */
#include "SynthRig.h"

#include "engine/synth/ParameterLayout.h"
#include "tests/engine/support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <numbers>
#include <random>
#include <xmmintrin.h>

namespace {

using namespace Kestova::Processor;
using ZephTest::SynthRig;
namespace Sound = ZephTest::Sound;

// The lookup result is dereferenced at once, so index must belong to a parameter that the synth
// has.
float ProcessorPlainOf(ZephProcessor& synth, std::uint32_t index) { return synth.FindParameter(index)->GetPlain(); }

// Checks the half-open range from..to and stops at the end of the signal if to lies beyond it. A
// NaN counts as not zero and gives false. An empty range gives true, so a caller has to be sure
// that something was recorded.
bool AllZero(const Sound::Signal& x, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to && i < x.size(); ++i)
        if (x[i] != 0.0f)
            return false;
    return true;
}

TEST(ZephProcessor, OneNoteSoundsAtItsKeyPitch)
{
    SynthRig rig;
    rig.ClearRecordings();
    rig.NoteOn(69);
    rig.Block(false); // a new note's first block is at the previous glide pitch
    rig.Blocks(rig.BlocksFor(1.0));
    // The early samples are left out so that the attack doesn't disturb the estimate. The limit of
    // 1.2 cents is about 0.3 Hz at 440 Hz.
    const double hz = Sound::EstimateFrequency(rig.recordedLeft, rig.sampleRate, 4800, 32768, 200.0, 800.0);
    EXPECT_NEAR(Sound::Cents(hz, 440.0), 0.0, 1.2) << "measured " << hz << " Hz";
    EXPECT_GT(Sound::Rms(rig.recordedLeft, 4800), 0.01) << "the note is audible";
    EXPECT_EQ(rig.synth->ActiveVoices().size(), 1u);
}

TEST(ZephProcessor, ReleaseEndsInDigitalSilenceAndFreesTheVoice)
{
    SynthRig rig;
    rig.NoteOn(60);
    rig.Blocks(rig.BlocksFor(0.3));
    ASSERT_EQ(rig.synth->ActiveVoices().size(), 1u);
    // The release time is read from the synth instead of being written here, so the allowed time
    // follows the patch.
    const double release = ProcessorPlainOf(*rig.synth, ZephTest::IndexOf(*rig.synth, "Env2_Release"));
    rig.ClearRecordings();
    rig.NoteOff(60);
    // Two blocks are added because the note-off and the end of the release need not fall on block
    // boundaries.
    const std::uint32_t allowed = rig.BlocksFor(release) + 2;
    std::uint32_t freedAfter = 0;
    // 0 stands for "not freed yet", which is why the count starts at 1. The loop runs 20 blocks
    // past the limit so that a voice freed late is reported with its block number, and only one
    // that hangs on longer fails as never freed.
    for (std::uint32_t b = 1; b <= allowed + 20 && freedAfter == 0; ++b) {
        rig.Block();
        if (rig.synth->ActiveVoices().empty())
            freedAfter = b;
    }
    ASSERT_NE(freedAfter, 0u) << "voice never freed; release " << release << " s";
    EXPECT_LE(freedAfter, allowed) << "release " << release << " s";
    // The output blocker lets what the voice left in it go for up to 1.5 s, then digital silence.
    rig.Blocks(rig.BlocksFor(1.5));
    // The recording holds everything since the note-off, so its present size marks where the
    // silence has to begin. The 50 blocks that follow must be exactly zero, not merely quiet.
    const std::size_t silentFrom = rig.recordedLeft.size();
    rig.Blocks(50);
    EXPECT_TRUE(AllZero(rig.recordedLeft, silentFrom, rig.recordedLeft.size()));
    EXPECT_TRUE(AllZero(rig.recordedRight, silentFrom, rig.recordedRight.size()));
    EXPECT_EQ(rig.synth->Voice(0).state, VoiceRecord::kFree);
}

TEST(ZephProcessor, BlocksDoNotAllocate)
{
    SynthRig rig;
    rig.NoteOn(60);
    rig.Blocks(4);
    // Counting starts after the rig is built and a first note has played, so allocations made
    // during set-up stay out of the count.
    ZephTest::ScopedAllocationCounter counter;
    for (int b = 0; b < 400; ++b) {
        // Each note is held for 10 blocks out of 20, and both conditions compute the same key: at
        // b = 40 key 42 goes down, at b = 50 it comes up. Over 400 blocks the keys run from 40 to
        // 59.
        if (b % 20 == 0)
            rig.NoteOn(static_cast<std::uint8_t>(40 + b / 20));
        if (b % 20 == 10)
            rig.NoteOff(static_cast<std::uint8_t>(40 + b / 20));
        // The spread change in the middle of the run takes in the switch between mono and stereo
        // as well as steady playing.
        if (b == 200)
            rig.Set(SynthParam::kSpreadMode, 1.0f);
        if (b == 210)
            rig.Set(SynthParam::kSpreadGlobalAmount, 0.7f);
        // A new value in every block keeps the volume smoother moving; it rises from 0.9 to about
        // 0.98 and stays inside the normalized range. The block isn't recorded, because a growing
        // recording would allocate and be counted.
        rig.Set(SynthParam::kMasterVolume, 0.9f + 0.0002f * static_cast<float>(b));
        rig.Block(false);
    }
    EXPECT_EQ(counter.Count(), 0u);
}

TEST(ZephProcessor, MasterVolumeStepAndRamp)
{
    SynthRig rig;
    rig.NoteOn(57);
    rig.Blocks(rig.BlocksFor(0.5), false);
    // The ramp calculation below measures from a gain of exactly 1, so that start is asserted
    // first.
    ASSERT_FLOAT_EQ(rig.synth->MasterGain(), 1.0f);
    rig.ClearRecordings();
    rig.Blocks(rig.BlocksFor(0.2));
    const double before = Sound::Rms(rig.recordedLeft);
    // The range runs from -60 to 0 dB, so normalized 0.9 is -60 + 0.9 * 60 = -6 dB.
    rig.Set(SynthParam::kMasterVolume, 54.0f / 60.0f); // -6 dB
    // The number of blocks is rounded up so that at least 8 ms pass: at 48000 Hz with blocks of 64
    // frames, 384 samples make 6 blocks.
    const std::uint32_t rampBlocks = static_cast<std::uint32_t>(std::ceil(0.008 * rig.sampleRate / rig.frames));
    rig.Blocks(rampBlocks, false);
    // A change of -6 dB is a gain of 10^(-6/20) = 10^-0.3, about 0.501.
    const double expected = std::pow(10.0, -0.3);
    // This is the part of the step already travelled, 0 at the old gain and 1 at the new one. A
    // gain of 0.5045 would give 0.4955 / 0.4988, about 0.993.
    const double covered = (1.0 - rig.synth->MasterGain()) / (1.0 - expected);
    EXPECT_GE(covered, 0.993) << "after " << rampBlocks << " blocks";
    // The rest of the ramp passes unrecorded, so the second level is measured at a steady gain
    // like the first.
    rig.Blocks(rig.BlocksFor(0.1), false);
    rig.ClearRecordings();
    rig.Blocks(rig.BlocksFor(0.2));
    const double ratio = Sound::Rms(rig.recordedLeft) / before;
    EXPECT_NEAR(ratio, 0.501, 0.501 * 0.005) << "amplitude ratio";
}

TEST(ZephProcessor, PanicSilencesInTheSameBlock)
{
    SynthRig rig;
    rig.NoteOn(60);
    rig.NoteOn(64);
    rig.Blocks(20);
    // Without sound before the panic, the silence checked below would prove nothing.
    ASSERT_GT(Sound::Peak(Sound::Signal(rig.left)), 0.0f);
    // Clearing before the write means that the first recorded sample belongs to the first block
    // after the panic, so a fade-out of any length would fail.
    rig.ClearRecordings();
    rig.Set(SynthParam::kPanic, 1.0f);
    EXPECT_TRUE(rig.synth->ActiveVoices().empty()) << "reset at the write";
    rig.Blocks(3);
    EXPECT_TRUE(AllZero(rig.recordedLeft, 0, rig.recordedLeft.size()));
    EXPECT_TRUE(AllZero(rig.recordedRight, 0, rig.recordedRight.size()));
}

TEST(ZephProcessor, PanModeWithoutSpreadSendsEveryVoiceToBothSides)
{
    SynthRig rig;
    // Neighbouring voices are panned hard to opposite sides, so if the pans still had an effect at
    // spread 0, the four notes would give different channels.
    for (std::uint32_t j = 0; j < 8; ++j)
        rig.Set(SynthParam::kPanVoice1 + j, j % 2 == 0 ? 0.0f : 1.0f);
    rig.Set(SynthParam::kSpreadGlobalAmount, 0.0f);
    for (std::uint8_t note : {48, 55, 60, 64})
        rig.NoteOn(note);
    rig.Blocks(rig.BlocksFor(0.3), false);
    rig.ClearRecordings();
    rig.Blocks(40);
    // Two silent channels would also be equal, so the level is asserted before the
    // sample-by-sample comparison.
    ASSERT_GT(Sound::Rms(rig.recordedLeft), 0.01);
    EXPECT_EQ(rig.recordedLeft, rig.recordedRight);
}

// The spreaders are built running both copies while their switches read off; the first write of
// "Spread_Mode" (a load writes every parameter) brings them in line, and the test patch does.
TEST(ZephProcessor, SpreadCopiesRunExactlyWhenSpreadModeSaysSo)
{
    const auto copiesRunning = [](SynthRig& rig, bool expected) {
        for (std::uint32_t v = 0; v < 16; ++v) {
            EXPECT_EQ(rig.synth->Oscillators().GetCopy(v).IsActive(), expected) << "voice " << v;
            EXPECT_EQ(rig.synth->Filters().GetCopy(v).IsActive(), expected) << "voice " << v;
        }
    };
    // The false leaves out the test patch, so no parameter has been written yet and the spreaders
    // are still as they were built.
    SynthRig built(48000.0f, false);
    copiesRunning(built, true);
    SynthRig patched;
    copiesRunning(patched, false);
    patched.Set(SynthParam::kSpreadMode, 1.0f);
    patched.Block();
    copiesRunning(patched, true);
    patched.Set(SynthParam::kSpreadMode, 0.0f);
    patched.Block();
    copiesRunning(patched, false);
}

TEST(ZephProcessor, SpreadModeCrossfadesMonoToStereo)
{
    SynthRig rig;
    // The mode is already stereo but the amount is 0, so the output stays mono until the amount
    // changes. The oscillators are spread in advance, so the stereo image is there as soon as it
    // is mixed in.
    rig.Set(SynthParam::kSpreadMode, 1.0f);
    rig.Set(SynthParam::kSpreadGlobalAmount, 0.0f);
    rig.Set("Osc_Level2", 1.0f);
    rig.Set(SynthParam::kOscSpreadGlobalAmount, 1.0f);
    for (std::uint8_t note : {48, 60})
        rig.NoteOn(note);
    rig.Blocks(rig.BlocksFor(0.2), false);
    rig.ClearRecordings();
    rig.Blocks(10);
    EXPECT_EQ(rig.recordedLeft, rig.recordedRight) << "mono before the change";
    rig.Set(SynthParam::kSpreadGlobalAmount, 0.5f);
    // Blocks are counted from 1 so that 0 can mean "not seen yet" in all three counters.
    std::uint32_t startBlock = 0;
    std::uint32_t endBlock = 0;
    std::uint32_t widthBlock = 0;
    for (std::uint32_t b = 1; b < rig.BlocksFor(0.5) && endBlock == 0; ++b) {
        rig.Block(false);
        if (startBlock == 0 && rig.synth->IsCrossfadeRunning())
            startBlock = b;
        // The start is looked for first, so a width that settles in the very block that starts the
        // crossfade is still noted. An amount of 0.5 settles at a width of exactly 0.25.
        if (widthBlock == 0 && startBlock != 0 && rig.synth->Width() == 0.25f)
            widthBlock = b;
        if (startBlock != 0 && !rig.synth->IsCrossfadeRunning())
            endBlock = b;
    }
    ASSERT_NE(startBlock, 0u) << "no crossfade started";
    ASSERT_NE(endBlock, 0u) << "crossfade never ended";
    // Both end blocks count, hence the + 1: with 64 frames at 48000 Hz, a start in block 2 and an
    // end in block 76 give 75 * 64 / 48000 = 0.1 s. The state is seen only between blocks, so the
    // tolerance is two blocks.
    const double seconds = (endBlock - startBlock + 1) * rig.frames / static_cast<double>(rig.sampleRate);
    EXPECT_NEAR(seconds, 0.1, 2.0 * rig.frames / rig.sampleRate) << "crossfade length";
    ASSERT_NE(widthBlock, 0u);
    EXPECT_LE((widthBlock - startBlock + 1) * rig.frames / static_cast<double>(rig.sampleRate), 0.01 + 1e-9);
    rig.ClearRecordings();
    rig.Blocks(20);
    EXPECT_NE(rig.recordedLeft, rig.recordedRight) << "stereo after the crossfade";
}

// Pan mode, full spread: a voice's pan P sends (1 - P) of it left and (1 + P) right, -1 being
// hard left. Voices v and v + 8 share a pan position.
TEST(ZephProcessor, PanPositionsPutEachVoiceOnItsSide)
{
    struct Case { const char* name; float pan; double leftOverRight; };
    // The ratio is (1 - P) / (1 + P): half left gives 1.5 / 0.5 = 3, and a quarter right gives
    // 0.75 / 1.25 = 0.6. Hard left divides by zero, hence the infinity.
    const Case cases[] = {{"hard left", -1.0f, INFINITY}, {"half left", -0.5f, 3.0}, {"centre", 0.0f, 1.0},
                          {"quarter right", 0.25f, 0.6}, {"hard right", 1.0f, 0.0}};
    for (const Case& c : cases) {
        SynthRig rig;
        rig.Set(SynthParam::kSpreadMode, 0.0f);
        rig.Set(SynthParam::kSpreadGlobalAmount, 1.0f);
        rig.synth->SetPlainParameter(SynthParam::kPanVoice1, c.pan);
        rig.synth->SetPlainParameter(SynthParam::kPanVoice1 + 1, -c.pan); // any other voice: mirrored
        rig.synth->Reset(false); // pan and spread smoothers start at their targets
        rig.NoteOn(60);
        rig.Blocks(rig.BlocksFor(0.3), false);
        rig.ClearRecordings();
        rig.Blocks(rig.BlocksFor(0.2));
        ASSERT_EQ(rig.synth->ActiveVoices().size(), 1u) << c.name;
        const double left = Sound::Rms(rig.recordedLeft);
        const double right = Sound::Rms(rig.recordedRight);
        ASSERT_GT(left + right, 0.01) << c.name;
        // At the hard positions one side should be silent, and a ratio would divide by next to
        // nothing or compare with zero. There the quiet side is held below a millionth of the loud
        // one.
        if (std::isinf(c.leftOverRight))
            EXPECT_LT(right, 1e-6 * left) << c.name;
        else if (c.leftOverRight == 0.0)
            EXPECT_LT(left, 1e-6 * right) << c.name;
        else
            EXPECT_NEAR(left / right, c.leftOverRight, 0.03 * c.leftOverRight) << c.name;
    }
}

// Spread mode 1 starts a voice's second instance a tenth of a cycle ahead of the first; with no
// detune between them, the right channel (the second instance) leads the left by that much.
TEST(ZephProcessor, TheSecondSpreadInstanceFeedsTheRightChannel)
{
    SynthRig rig;
    rig.Set(SynthParam::kSpreadMode, 1.0f);
    rig.Set(SynthParam::kSpreadGlobalAmount, 1.0f);
    // Plain writes are used because normalized 0 would be the bottom of these ranges, -0.25, and
    // not zero spread. With no detune and no filter difference, the starting phase is what sets
    // the two instances apart.
    rig.synth->SetPlainParameter(SynthParam::kOscSpreadGlobalAmount, 0.0f);
    rig.synth->SetPlainParameter(SynthParam::kFilterSpreadGlobalAmount, 0.0f);
    // The note comes after the crossfade, because during it the right channel still holds part of
    // the left mono signal, which would pull the measured lead towards 0.
    rig.Blocks(rig.BlocksFor(0.2), false); // the crossfade to stereo runs out
    ASSERT_FALSE(rig.synth->IsCrossfadeRunning());
    rig.NoteOn(57); // 220 Hz
    rig.Blocks(rig.BlocksFor(0.2), false);
    rig.ClearRecordings();
    rig.Blocks(rig.BlocksFor(0.2));
    const std::size_t n = 8192;
    const double hz = 220.0;
    const double left = Sound::PhaseAt(rig.recordedLeft, rig.sampleRate, 0, n, hz);
    const double right = Sound::PhaseAt(rig.recordedRight, rig.sampleRate, 0, n, hz);
    // The remainder folds the difference into half a turn either way before it becomes cycles.
    // With left at 3.0 and right at -2.655 rad the raw difference is -5.655; folded it is 0.628,
    // which is 0.1 cycle.
    const double lead = std::remainder(right - left, 2.0 * std::numbers::pi) / (2.0 * std::numbers::pi);
    EXPECT_NEAR(lead, 0.1, 0.01) << "cycles the right channel leads the left";
}

// Voice random values start at 1 and are drawn per voice start from a clock-seeded generator; a
// seed given before the notes repeats the draw.
TEST(ZephProcessor, VoiceRandomValuesStartAtOneAndRepeatWithTheSeed)
{
    // Each call builds its own rig, so only the seed can make two draws alike. The values are read
    // after a block has started the voices, in the order of the active list, and must lie in -1 up
    // to but not including 1.
    const auto draw = [](std::uint32_t seed) {
        SynthRig rig;
        for (std::uint32_t v = 0; v < 16; ++v)
            EXPECT_EQ(rig.synth->VoiceRandomValue(v), 1.0f) << "voice " << v;
        rig.synth->SeedRandom(seed);
        for (std::uint8_t note : {48, 52, 55, 60})
            rig.NoteOn(note);
        rig.Block(false);
        std::vector<float> values;
        for (const std::uint32_t v : rig.synth->ActiveVoices()) {
            values.push_back(rig.synth->VoiceRandomValue(v));
            EXPECT_GE(values.back(), -1.0f);
            EXPECT_LT(values.back(), 1.0f);
        }
        return values;
    };
    // The vectors are compared whole, so the number and order of the voices must repeat along with
    // the values.
    EXPECT_EQ(draw(99), draw(99));
    EXPECT_NE(draw(99), draw(100));
}

// The mod wheel is global source 7: its value reaches a destination through the matrix.
TEST(ZephProcessor, ModWheelIsAModulationSource)
{
    SynthRig rig;
    auto& matrix = rig.synth->Modulation().Matrix();
    // The amount's index is destination * 10 + source: destination 0 is the volume and source 7
    // the wheel.
    matrix.SetAmount(0 * 10 + 7, 0.5f); // mod wheel -> volume, half amount
    rig.NoteOn(60);
    // The wheel goes down to 0 between two other values, so a destination that kept its last value
    // would fail. With half amount, 0.7 on the wheel arrives as 0.35 on both volumes.
    for (const float wheel : {0.7f, 0.0f, 1.0f}) {
        rig.Set(SynthParam::kModWheel, wheel);
        rig.Block(false);
        EXPECT_EQ(matrix.GlobalSourceSlot(7)[0], wheel);
        EXPECT_FLOAT_EQ(rig.synth->Modulation().OutputValues()[ModulationManager::kLeftVolume], 0.5f * wheel);
        EXPECT_FLOAT_EQ(rig.synth->Modulation().OutputValues()[ModulationManager::kRightVolume], 0.5f * wheel);
    }
}

// With "Legato_Modulations_Mode" on, a key pressed while another is held leaves the focus (the
// voice whose sources the display and the shared destinations follow) where it was.
TEST(ZephProcessor, LegatoModulationModeKeepsTheFocusWhileKeysAreHeld)
{
    for (const bool legato : {false, true}) {
        SynthRig rig;
        rig.Set(SynthParam::kLegatoModulationsMode, legato ? 1.0f : 0.0f);
        rig.NoteOn(60);
        rig.Block(false);
        // The focus is read after a block, once the note has been taken up by a voice. -1 would
        // mean that no voice has the focus.
        const auto first = rig.synth->Modulation().Matrix().GetFocusVoice();
        rig.NoteOn(64);
        rig.Block(false);
        const auto second = rig.synth->Modulation().Matrix().GetFocusVoice();
        EXPECT_NE(first, -1);
        if (legato)
            EXPECT_EQ(second, first) << "the focus stays on the first key's voice";
        else
            EXPECT_NE(second, first) << "the focus follows the newest voice";
        // Alone again, a new key takes the focus in either mode.
        rig.NoteOff(60);
        // Both keys are up and a second passes before the next note, so legato mode no longer has
        // a held key to keep the focus on.
        rig.NoteOff(64);
        rig.Blocks(rig.BlocksFor(1.0), false);
        rig.NoteOn(67);
        rig.Block(false);
        EXPECT_NE(rig.synth->Modulation().Matrix().GetFocusVoice(), second) << "legato " << legato;
    }
}

// The spread displays, written in the stereo spread modes from this block's values.
TEST(ZephProcessor, SpreadDisplaysFollowTheirFormulas)
{
    SynthRig rig;
    rig.Set(SynthParam::kSpreadMode, 1.0f);
    rig.Set(SynthParam::kSpreadGlobalAmount, 0.8f);
    rig.synth->SetPlainParameter(SynthParam::kOscSpreadGlobalAmount, 0.1f);
    rig.synth->SetPlainParameter(SynthParam::kFilterSpreadGlobalAmount, -0.1f);
    rig.Set(ParameterLayout::kMainLfoFirst + LFO::kStereoSpread, 0.3f);
    rig.Set(ParameterLayout::kManagerOwnFirst + ModulationManager::kMovementAmountLeft, 1.0f);
    rig.NoteOn(60);
    rig.Blocks(3, false); // the spread change reaches the mix: stereo from here on
    for (int b = 0; b < 40; ++b) {
        rig.Block(false);
        // The inputs are read after the block, so they are the values that the displays were
        // computed from. Reading them before it would compare one block's displays with another
        // block's movement.
        const float g = ProcessorPlainOf(*rig.synth, SynthParam::kSpreadWithModulation);
        const float m = *rig.synth->Modulation().MovementLeft() + 0.5f;
        // The focus voice is signed and -1 when there is none, so the cast relies on the note held
        // since before the loop.
        const float focusRandom = rig.synth->VoiceRandomValue(
            static_cast<std::uint32_t>(rig.synth->Modulation().Matrix().GetFocusVoice()));
        EXPECT_FLOAT_EQ(ProcessorPlainOf(*rig.synth, SynthParam::kOutOscSpread), m * g * 0.1f * 6.8493f) << "block " << b;
        EXPECT_FLOAT_EQ(ProcessorPlainOf(*rig.synth, SynthParam::kOutOscSpread + 1), focusRandom * -0.1f * m * g * 6.4935f)
            << "block " << b;
        // With the LFO spread at 0.3 this display is (0.6 - 1) * g, so it runs at -0.4 of the
        // modulated spread.
        EXPECT_FLOAT_EQ(ProcessorPlainOf(*rig.synth, SynthParam::kOutOscSpread + 2), (2.0f * 0.3f - 1.0f) * g) << "block " << b;
    }
    // If the modulated spread stayed at 0, all three displays would be 0 and every formula above
    // would hold without testing anything.
    EXPECT_GT(ProcessorPlainOf(*rig.synth, SynthParam::kSpreadWithModulation), 0.5f);
}

// A shared function (its "Func_Poly" off) lives in voice 0 and restarts at every voice start;
// a per-voice one restarts only with its own voice. The matrix source follows: mono or per voice.
TEST(ZephProcessor, SharedFunctionsRestartWithEveryVoicePerVoiceOnesWithTheirOwn)
{
    // Two numberings are in use: this is a tree index, for writes through the rig, while kPosition
    // below counts from the start of the functions section, for reads from a voice's copy.
    constexpr std::uint32_t kFunction2 = ParameterLayout::kFunctionFirst + Functions::kParametersPerFunction;
    constexpr std::uint32_t kPosition = Functions::kParametersPerFunction + 17; // "FeedbackPositionInSegment"
    for (const bool perVoice : {true, false}) {
        SynthRig rig;
        rig.Set(kFunction2 + ZephFunction::kKeyTrig, 1.0f);
        rig.Set(SynthParam::kFunc1Poly + 1, perVoice ? 1.0f : 0.0f);
        rig.NoteOn(60);
        rig.Blocks(20, false);
        rig.NoteOn(64);
        rig.Blocks(5, false);
        ASSERT_EQ(rig.synth->ActiveVoices().size(), 2u);
        // The first note is expected on voice 0; the second entry of the active list gives the
        // voice of the later note.
        const std::uint32_t second = rig.synth->ActiveVoices()[1];
        const float first = rig.synth->VoiceFunctions().GetCopy(0).GetParameter(kPosition);
        const float later = rig.synth->VoiceFunctions().GetCopy(second).GetParameter(kPosition);
        ASSERT_GT(later, 0.0f) << "the function runs";
        // When the positions are read, the first note has run for 25 blocks and the second for 5.
        // A function per voice shows that difference; a shared one was restarted by the second
        // note and shows the same position for both.
        if (perVoice)
            EXPECT_GT(first, later) << "voice 0's own function started 20 blocks earlier";
        else
            EXPECT_EQ(first, later) << "the shared function restarted with the second voice";
        // Matrix sources count from 0, so source 1 is function 2.
        EXPECT_EQ(rig.synth->Modulation().Matrix().IsSourceMono(1), !perVoice);
    }
}

// Every 31 blocks the synthesizer copies the selected function's position ("FeedbackNextPoint",
// "FeedbackPositionInSegment") from the voice it follows (the focus voice when that function is
// per voice, voice 0 when shared) into its own parameters, where the host reads it.
TEST(ZephProcessor, SelectedFunctionPositionIsWrittenBackEvery31Blocks)
{
    for (const bool perVoice : {true, false}) {
        SynthRig rig;
        // The selection counts from 0 in plain values, so 1 selects function 2.
        rig.synth->SetPlainParameter(SynthParam::kSelectedFunc, 1.0f); // function 2
        rig.Set(SynthParam::kFunc1Poly + 1, perVoice ? 1.0f : 0.0f);
        const std::uint32_t index = 64 + 107; // "FeedbackNextPoint" of function 2
        const std::uint32_t local = index - ParameterLayout::kFunctionFirst;
        rig.NoteOn(60);
        rig.Blocks(10, false);
        rig.NoteOn(64); // the focus moves to this second voice
        // The position is read before the loop so that a write in the first block is noticed, and
        // the value already there isn't taken for one.
        float previous = rig.synth->GetParameter(index + 1);
        std::vector<int> writes; // blocks after which the host sees a new position
        for (int b = 0; b < 200; ++b) {
            rig.Block(false);
            // The voice to follow is looked up again after each block, because the second note
            // moves the focus in the per-voice case.
            const auto followed =
                perVoice ? static_cast<std::uint32_t>(rig.synth->Modulation().Matrix().GetFocusVoice()) : 0u;
            auto& functions = rig.synth->VoiceFunctions().GetCopy(followed);
            const float position = rig.synth->GetParameter(index + 1);
            // A write is recognised by a changed value, which works because the running function
            // has moved on between two copies. At that moment both copied parameters must match
            // the followed voice exactly.
            if (position != previous) {
                writes.push_back(b);
                EXPECT_EQ(position, functions.GetParameter(local + 1)) << "block " << b;
                EXPECT_EQ(rig.synth->GetParameter(index), functions.GetParameter(local)) << "block " << b;
            }
            previous = position;
        }
        // One write every 31 blocks gives at least 6 in 200: even if the first comes after block
        // 30, the others follow after 61, 92, 123, 154 and 185.
        ASSERT_GE(writes.size(), 6u) << "per voice " << perVoice;
        for (std::size_t k = 1; k < writes.size(); ++k)
            EXPECT_EQ(writes[k] - writes[k - 1], 31) << "per voice " << perVoice;
    }
}

// "LFO_KeyRetrig" restarts the main LFO (the "LFO_" family of the modulation manager) at each
// note start: what it draws after a note start is the same whatever came before.
TEST(ZephProcessor, KeyRetriggerRestartsTheMainLfo)
{
    const auto afterNotes = [](bool retrigger) {
        SynthRig rig;
        rig.Set(ParameterLayout::kManagerOwnFirst + ModulationManager::kLfoKeyRetrig, retrigger ? 1.0f : 0.0f);
        rig.Set(ParameterLayout::kMainLfoFirst + 2, 0.8f); // a few hertz
        std::vector<std::vector<float>> traces;
        // The uneven waits put a free-running LFO at a different point of its cycle for each note,
        // so equal traces can only come from the restart.
        for (const std::uint32_t wait : {3u, 41u, 17u}) {
            rig.Blocks(wait, false);
            rig.NoteOn(60);
            std::vector<float> trace;
            for (int b = 0; b < 30; ++b) {
                rig.Block(false);
                trace.push_back(rig.synth->Modulation().MainLfoOutput(0)[0]);
            }
            rig.NoteOff(60);
            traces.push_back(trace);
        }
        return traces;
    };
    // Takes the largest distance between two traces at the same block. It walks the length of a,
    // so b must be at least as long; all traces here have 30 values.
    const auto largestGap = [](const std::vector<float>& a, const std::vector<float>& b) {
        float gap = 0.0f;
        for (std::size_t i = 0; i < a.size(); ++i)
            gap = std::max(gap, std::fabs(a[i] - b[i]));
        return gap;
    };
    const auto restarted = afterNotes(true);
    EXPECT_LT(largestGap(restarted[0], restarted[1]), 1e-6f);
    EXPECT_LT(largestGap(restarted[0], restarted[2]), 1e-6f);
    const auto free = afterNotes(false);
    EXPECT_GT(largestGap(free[0], free[1]), 0.1f) << "without the switch the LFO runs on";
    // The limits start at the wrong ends, so the first value narrows both. An LFO standing still
    // would also give equal traces, and the range check rules that out.
    float lowest = 1.0f, highest = -1.0f;
    for (float v : restarted[0]) {
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    EXPECT_GT(highest - lowest, 0.2f) << "the LFO moves";
}

// During the crossfade both sides start from the left mono copy, whatever the right channel
// carries: their difference grows with the crossfade from nothing to the full stereo image.
TEST(ZephProcessor, CrossfadeStartsBothSidesFromTheMonoLeft)
{
    SynthRig rig;
    rig.Set(SynthParam::kSpreadMode, 1.0f);
    rig.Set(SynthParam::kSpreadGlobalAmount, 0.0f);
    rig.Set("Osc_Level2", 1.0f);
    rig.Set(SynthParam::kOscSpreadGlobalAmount, 1.0f);
    for (std::uint8_t note : {48, 60})
        rig.NoteOn(note);
    rig.Blocks(rig.BlocksFor(0.2), false);
    rig.Set(SynthParam::kSpreadGlobalAmount, 1.0f);
    std::size_t start = 0;
    for (std::uint32_t b = 0; b < rig.BlocksFor(0.4); ++b) {
        // The state is read before and after the block to find the one in which the crossfade
        // begins; start is then the position of that block's first sample in the recording.
        const bool before = rig.synth->IsCrossfadeRunning();
        rig.Block();
        if (start == 0 && !before && rig.synth->IsCrossfadeRunning())
            start = rig.recordedLeft.size() - rig.frames;
    }
    ASSERT_NE(start, 0u);
    // Measures the RMS of right minus left between two times in seconds from the start of the
    // crossfade. The recording covers 0.4 s after the spread change, so the latest window, up to
    // 0.35 s, fits only if the crossfade begins within the first 0.05 s.
    const auto differenceRms = [&](double from, double to) {
        const auto first = start + static_cast<std::size_t>(from * rig.sampleRate);
        const auto last = start + static_cast<std::size_t>(to * rig.sampleRate);
        double sum = 0.0;
        for (std::size_t i = first; i < last; ++i) {
            const double d = rig.recordedRight[i] - rig.recordedLeft[i];
            sum += d * d;
        }
        return std::sqrt(sum / static_cast<double>(last - first));
    };
    const double full = differenceRms(0.15, 0.35);
    ASSERT_GT(full, 0.01) << "stereo after the crossfade";
    EXPECT_LT(differenceRms(0.0, 0.002), 0.05 * full) << "the first samples are mono";
    // The crossfade is a straight 0.1 s ramp; the width has settled after 0.01 s.
    EXPECT_NEAR(differenceRms(0.02, 0.03) / full, 0.25, 0.08);
    EXPECT_NEAR(differenceRms(0.05, 0.06) / full, 0.55, 0.1);
}

// Copies the waiting reports out of the synth so that a test can keep them while more blocks run.
// The tests count on a call giving just the reports that came after the previous one; with none
// waiting the result is empty.
std::vector<ParameterPacket> Drain(ZephProcessor& synth)
{
    const ParameterPacket* packets = nullptr;
    std::int32_t count = 0;
    synth.GetOutputParameters(packets, count);
    return count > 0 ? std::vector<ParameterPacket>(packets, packets + count) : std::vector<ParameterPacket>{};
}

TEST(ZephProcessor, VoicePlayingReportsStartAfterTheFirstPresetLoad)
{
    SynthRig rig(48000.0f, false);
    // The patch is written value by value, without the loading switch around it, so these writes
    // don't count as a preset load.
    for (const ZephTest::PatchValue& value : ZephTest::kTestPatch)
        rig.Set(value.name, value.normalized);
    rig.NoteOn(60);
    rig.Blocks(10);
    rig.NoteOff(60);
    rig.Blocks(rig.BlocksFor(1.0));
    EXPECT_TRUE(Drain(*rig.synth).empty()) << "no reports before a preset load has ended";

    rig.Set(SynthParam::kPresetLoading, 1.0f);
    rig.Block();
    rig.Set(SynthParam::kPresetLoading, 0.0f);
    rig.Block();
    // The load itself may send reports, so they are drained here; what follows then holds the
    // note's reports alone.
    Drain(*rig.synth);
    rig.NoteOn(60);
    rig.Block();
    const std::vector<ParameterPacket> on = Drain(*rig.synth);
    ASSERT_EQ(rig.synth->ActiveVoices().size(), 1u);
    const std::uint32_t v = rig.synth->ActiveVoices()[0];
    ASSERT_EQ(on.size(), 1u);
    // Sixteen voices share eight lights, so voice 11 would report on the fourth, kVoicePlaying1 +
    // 3.
    EXPECT_EQ(on[0].mIndex, SynthParam::kVoicePlaying1 + v % 8);
    EXPECT_EQ(on[0].mValue, 1.0f);
    EXPECT_EQ(on[0].mSampleOffset, 0);
    rig.NoteOff(60);
    // Two seconds let the release run out, since the light goes off when the voice ends. The
    // single packet shows that nothing was sent in between.
    rig.Blocks(rig.BlocksFor(2.0));
    const std::vector<ParameterPacket> off = Drain(*rig.synth);
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0].mIndex, SynthParam::kVoicePlaying1 + v % 8);
    EXPECT_EQ(off[0].mValue, 0.0f);
}

// The first values a host's plug-in gives its engine come as one load whose start and end both
// fall before the first block: the reports start after it all the same.
TEST(ZephProcessor, VoicePlayingReportsStartAfterALoadBetweenTwoBlocks)
{
    SynthRig rig(48000.0f, false);
    // No block runs between the two writes of the loading switch, so the end of the load has to be
    // noticed without the engine ever seeing the switch on during a block.
    rig.Set(SynthParam::kPresetLoading, 1.0f);
    for (const ZephTest::PatchValue& value : ZephTest::kTestPatch)
        rig.Set(value.name, value.normalized);
    rig.Set(SynthParam::kPresetLoading, 0.0f);
    rig.NoteOn(60);
    rig.Block();
    const std::vector<ParameterPacket> on = Drain(*rig.synth);
    ASSERT_EQ(rig.synth->ActiveVoices().size(), 1u);
    const std::uint32_t voice = SynthParam::kVoicePlaying1 + rig.synth->ActiveVoices()[0] % 8;
    // The load's end clears every light first; the note's voice then reports itself.
    const auto lit = std::find_if(on.begin(), on.end(),
                                  [&](const ParameterPacket& p) { return p.mIndex == voice && p.mValue == 1.0f; });
    EXPECT_NE(lit, on.end()) << on.size() << " reports";
    // Reports with value 0 are allowed in any number, but a second 1 would mean a light for a
    // voice that isn't playing.
    EXPECT_EQ(std::count_if(on.begin(), on.end(), [](const ParameterPacket& p) { return p.mValue == 1.0f; }), 1);
}

TEST(ZephProcessor, ArpModeInternalSkipsModeOne)
{
    struct Row
    {
        float internal;
        float arpMode;
    };
    const Row rows[] = {{0, 0}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}};
    for (const Row& row : rows) {
        SynthRig rig;
        // The internal mode has six values, 0 to 5, so dividing by 5 gives the normalized form.
        // Internal 3 is written as 0.6 and must appear as arpeggiator mode 4; above 0 the result
        // is one higher than the input.
        rig.Set(SynthParam::kArpModeInternal, row.internal / 5.0f);
        rig.Block();
        EXPECT_EQ(ProcessorPlainOf(*rig.synth, ParameterLayout::kArpFirst + Kestova::dsp::ArpSeqCore::kArpMode), row.arpMode)
            << "internal " << row.internal;
    }
}

TEST(ZephProcessor, ChordMemoryExpandsOnlyTheIncomingNotes)
{
    SynthRig rig;
    rig.Set(SynthParam::kChord, 1.0f);
    rig.Set(SynthParam::kChordKey1 + 4, 1.0f); // interval 4
    rig.Set(SynthParam::kChordKey1 + 7, 1.0f); // interval 7
    // A block runs before the note so that the chord is in place when the key arrives: 60 then
    // sounds with 64 and 67.
    rig.Block();
    rig.NoteOn(60);
    rig.Block();
    EXPECT_EQ(rig.synth->ActiveVoices().size(), 3u) << "one key and two intervals, nothing expanded twice";
    EXPECT_EQ(rig.synth->HeldNotes().count, 3u);
    // Chord off and both keys off in one block: each interval is released once.
    rig.Set(SynthParam::kChord, 0.0f);
    rig.Set(SynthParam::kChordKey1 + 4, 0.0f);
    rig.Set(SynthParam::kChordKey1 + 7, 0.0f);
    // The chord switch and the two keys each give a reason to release 64 and 67, and this one
    // block sees all three changes. Key 60 is still down and remains as the one held note.
    rig.Block();
    EXPECT_EQ(rig.synth->HeldNotes().count, 1u) << "the fifth and third released";
    EXPECT_EQ(rig.synth->RemovedIntervals().count, 0u) << "emptied by the block";
}

TEST(IntervalList, KeepsEachIntervalOnceAndNeverOverflows)
{
    IntervalList list;
    // Each round offers 0 to 20, 63 calls in all. A count of 12 with 1 to 12 present means that 0,
    // the values above 12 and the repeats were all turned away.
    for (int round = 0; round < 3; ++round)
        for (std::uint8_t i = 0; i <= 20; ++i)
            list.Add(i);
    EXPECT_EQ(list.count, 12u);
    for (std::uint8_t i = 1; i <= 12; ++i)
        EXPECT_TRUE(list.Contains(i)) << int(i);
}

// Plays random notes and writes random parameters for the given time, then checks the output for
// NaN, infinite and subnormal samples. The seed fixes the sequence, so a failing run can be
// repeated.
void Fuzz(bool flushToZero, double seconds, std::uint32_t seed)
{
    // The SSE control register belongs to the thread and would stay changed for later tests, so it
    // is saved here and put back before the check. The mode is set before the rig is built, so
    // construction runs under it too.
    const unsigned saved = _mm_getcsr();
    _mm_setcsr(flushToZero ? (saved | 0x8040u) : (saved & ~0x8040u));
    SynthRig rig;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_int_distribution<std::uint32_t> anyIndex(0, SynthParam::kEnd - 1);
    std::uniform_int_distribution<int> note(0, 127);
    const std::uint32_t blocks = rig.BlocksFor(seconds);
    Sound::FloatScan total;
    for (std::uint32_t b = 0; b < blocks; ++b) {
        if (b % 8 == 0) {
            for (int k = 0; k < 4; ++k) {
                const std::uint32_t index = anyIndex(random);
                // Panic would cut the voices off and the loading switch would put the engine into
                // a load, so both are passed over. Such a draw still uses up one of the four
                // turns.
                if (index == SynthParam::kPanic || index == SynthParam::kPresetLoading)
                    continue;
                rig.Set(index, unit(random));
            }
        }
        if (b % 5 == 0)
            rig.NoteOn(static_cast<std::uint8_t>(note(random)), static_cast<std::uint8_t>(1 + note(random)));
        // The key is drawn at random, so many releases hit keys that aren't down, and keys can
        // stay held for long stretches or be struck again.
        if (b % 7 == 0)
            rig.NoteOff(static_cast<std::uint8_t>(note(random)));
        rig.Block(false);
        // The block's own buffers are scanned at once and only the counts are kept, so a minute of
        // audio needs no recording.
        const Sound::FloatScan scanL = Sound::Scan(rig.left);
        const Sound::FloatScan scanR = Sound::Scan(rig.right);
        total.nans += scanL.nans + scanR.nans;
        total.infinities += scanL.infinities + scanR.infinities;
        total.subnormals += scanL.subnormals + scanR.subnormals;
    }
    _mm_setcsr(saved);
    EXPECT_TRUE(total.Clean()) << (flushToZero ? "FTZ on" : "FTZ off") << ": " << total.nans << " NaN, "
                               << total.infinities << " inf, " << total.subnormals << " subnormal";
}

// The same fuzzing runs under both floating-point modes, because subnormals that the processor
// would flush to zero in this one have to be kept out of the output by the engine in the other.
TEST(ZephProcessor, FuzzWithFlushToZero) { Fuzz(true, 60.0, 11); }
TEST(ZephProcessor, FuzzWithoutFlushToZero) { Fuzz(false, 60.0, 12); }

} // namespace
