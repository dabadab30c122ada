/*
 * Plays notes into a whole synthesizer through SynthRig and checks which voices take them: unison
 * stacks, stealing, hand-over to held keys and chord memory, then the unison spread range and
 * oscillator start phases. Most tests write parameters, render a block so that they take effect,
 * queue notes, render again and read the voice records. Notes sent through the rig do nothing
 * until the next Block, so events queued between two blocks reach the synthesizer together.
 */
#include "SynthRig.h"

#include "engine/synth/ParameterLayout.h"
#include "tests/engine/support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <cstdint>

namespace {

using namespace Kestova::Processor;
using ZephTest::SynthRig;
namespace Sound = ZephTest::Sound;

// The first voice that plays `note` with its key down, or -1.
int UnisonVoicePlaying(ZephProcessor& synth, std::uint8_t note)
{
    // The state and the gate are both tested, so a voice that is fading out for a steal or
    // sounding its release does not count, even if it still carries the note.
    for (std::uint32_t v = 0; v < ZephProcessor::kVoices; ++v)
        if (synth.Voice(v).state == VoiceRecord::kPlaying && synth.Voice(v).note == note && synth.IsGateOn(v))
            return static_cast<int>(v);
    return -1;
}

void SetUnison(SynthRig& rig, float polyphony, float count)
{
    // The polyphony value is a step, not a voice count: in these tests 1 asks for two voices, 3
    // for four, 7 for eight and 9 for sixteen. The block at the end applies the settings before
    // the first note is queued.
    rig.synth->SetPlainParameter(SynthParam::kPolyphony, polyphony);
    rig.synth->SetPlainParameter(SynthParam::kUnisonOn, 1.0f);
    rig.synth->SetPlainParameter(SynthParam::kUnisonNb, count);
    rig.Block(false);
}

void ExpectStack(ZephProcessor& synth, std::uint32_t start, std::uint32_t size, std::uint8_t note, const char* what)
{
    // A stack is a run of neighbouring voices named by its first one, so start 3 and size 3 means
    // voices 3, 4 and 5.
    for (std::uint32_t v = start; v < start + size; ++v) {
        EXPECT_EQ(synth.Voice(v).state, VoiceRecord::kPlaying) << what << ": voice " << v;
        EXPECT_EQ(synth.Voice(v).note, note) << what << ": voice " << v;
        EXPECT_TRUE(synth.IsGateOn(v)) << what << ": voice " << v;
    }
}

TEST(Unison, ThreeVoiceStacksInSixteenAndTheSixthNoteStealsAStack)
{
    SynthRig rig;
    SetUnison(rig, 9.0f, 3.0f);
    ASSERT_EQ(rig.synth->VoiceCount(), 16u);
    // Stack 3 is started first and kept; stack 0 is freed and reused later.
    rig.NoteOn(40);
    rig.NoteOn(41);
    rig.Block(false);
    ExpectStack(*rig.synth, 0, 3, 40, "first stack");
    ExpectStack(*rig.synth, 3, 3, 41, "second stack");
    rig.NoteOff(40);
    // The released stack sounds on until its release ends, so this waits for voice 0 to become
    // free. The assertion after it tells a finished release from a wait that ran out.
    for (std::uint32_t b = 0; b < 400 && rig.synth->Voice(0).state != VoiceRecord::kFree; ++b)
        rig.Block(false);
    ASSERT_EQ(rig.synth->Voice(0).state, VoiceRecord::kFree);
    const std::uint8_t later[] = {50, 51, 52, 53};
    for (const std::uint8_t note : later)
        rig.NoteOn(note);
    rig.Block(false);
    // The lowest free start is taken first: 0 was just freed, 3 still holds key 41, and 6, 9 and
    // 12 are unused.
    const std::uint32_t starts[] = {0, 6, 9, 12};
    for (std::uint32_t i = 0; i < 4; ++i)
        ExpectStack(*rig.synth, starts[i], 3, later[i], "later stacks");
    // A stack from voice 15 would need voices 15 to 17, but the last voice is 15. Five stacks of
    // three leave 15 active voices.
    EXPECT_EQ(rig.synth->Voice(15).state, VoiceRecord::kFree) << "voice 15 starts no stack (M = 13)";
    EXPECT_EQ(rig.synth->ActiveVoices().size(), 15u);

    rig.NoteOn(70); // sixth note: the oldest stack (3) is stolen whole
    rig.Block(false);
    for (std::uint32_t v = 0; v < 16; ++v) {
        const bool stolen = v >= 3 && v < 6;
        EXPECT_EQ(rig.synth->Voice(v).state == VoiceRecord::kBeingStolen, stolen) << "voice " << v;
    }
    // The stolen voices fade out before they take the new note, so key 70 shows up some blocks
    // later.
    for (std::uint32_t b = 0; b < 20 && rig.synth->Voice(3).note != 70; ++b)
        rig.Block(false);
    ExpectStack(*rig.synth, 3, 3, 70, "the stolen stack plays the new note");
}

TEST(Unison, MonoUnisonGlidesLegatoAndReturnsToAHeldKey)
{
    SynthRig rig;
    rig.synth->SetPlainParameter(SynthParam::kPortamento, 0.2f);
    // With as many voices in the stack as there are in total, only one stack fits and the
    // synthesizer plays one key at a time.
    SetUnison(rig, 3.0f, 4.0f); // four voices, four in the stack
    ASSERT_EQ(rig.synth->VoiceCount(), 4u);
    rig.NoteOn(57);
    rig.Blocks(rig.BlocksFor(0.3), false);
    ExpectStack(*rig.synth, 0, 4, 57, "first key");
    rig.ClearRecordings();
    // This records the settled level of the first key, the reference for the dip check below.
    rig.Blocks(rig.BlocksFor(0.1));
    const double steady = Sound::Rms(rig.recordedLeft);
    rig.ClearRecordings();
    rig.NoteOn(64);
    rig.Block();
    rig.Blocks(2);
    ExpectStack(*rig.synth, 0, 4, 64, "second key");
    EXPECT_EQ(rig.synth->ActiveVoices().size(), 4u) << "no other voices start";
    // Three blocks after the key change the glide must be under way but unfinished, hence strictly
    // between the two keys.
    EXPECT_GT(rig.synth->GlidePitch(0), 57.0f) << "glides";
    EXPECT_LT(rig.synth->GlidePitch(0), 64.0f) << "glides, does not jump";
    // No retrigger: the level never dips while the stack moves to the new key.
    const std::size_t window = 96;
    // Short windows of 96 samples, 2 ms at 48 kHz, keep a brief dip from being averaged away. Each
    // must stay above 70 % of the steady level.
    for (std::size_t at = 0; at + window <= rig.recordedLeft.size(); at += window) {
        const Sound::Signal part(rig.recordedLeft.begin() + static_cast<std::ptrdiff_t>(at),
                                 rig.recordedLeft.begin() + static_cast<std::ptrdiff_t>(at + window));
        EXPECT_GT(Sound::Rms(part), 0.7 * steady) << "dip at sample " << at;
    }
    rig.Blocks(rig.BlocksFor(0.3), false);
    // An exact comparison: the glide has to land on the key, not just come close to it.
    EXPECT_EQ(rig.synth->GlidePitch(0), 64.0f);
    // Key 57 was never released, so letting go of 64 sends the stack back to it instead of closing
    // the gates.
    rig.NoteOff(64);
    rig.Block(false);
    ExpectStack(*rig.synth, 0, 4, 57, "back to the held key");
    rig.Blocks(rig.BlocksFor(0.3), false);
    EXPECT_EQ(rig.synth->GlidePitch(0), 57.0f);
    rig.NoteOff(57);
    rig.Block(false);
    for (std::uint32_t v = 0; v < 4; ++v)
        EXPECT_FALSE(rig.synth->IsGateOn(v)) << "voice " << v << " after the last key";
}

// Eight held keys 48..55 on voices 0..7; a ninth (90) steals voice 0 so that key 48, still held,
// has no voice once the fade is over.
void LoseKey48(SynthRig& rig)
{
    // The keys arrive in order within one block, so voice v plays key 48 + v. The tests that use
    // this helper rely on it: key 55 is on voice 7 and key 54 on voice 6.
    for (std::uint8_t k = 0; k < 8; ++k)
        rig.NoteOn(static_cast<std::uint8_t>(48 + k));
    rig.Block(false);
    rig.NoteOn(90);
    // Key 90 starts only when the fade of voice 0 is over, so the wait ends as soon as it is found
    // playing.
    for (std::uint32_t b = 0; b < 20 && UnisonVoicePlaying(*rig.synth, 90) < 0; ++b)
        rig.Block(false);
    ASSERT_EQ(UnisonVoicePlaying(*rig.synth, 90), 0);
    ASSERT_EQ(UnisonVoicePlaying(*rig.synth, 48), -1);
    ASSERT_TRUE(rig.synth->HeldNotes().Contains(48));
}

TEST(HandOver, ReleasedVoiceGoesToTheHeldKeyThatLostItsVoice)
{
    SynthRig rig;
    LoseKey48(rig);
    // Key 55 gives up voice 7 while key 48 is held without a voice, so the voice changes key
    // instead of being released.
    rig.NoteOff(55);
    rig.Block(false);
    EXPECT_EQ(UnisonVoicePlaying(*rig.synth, 48), 7) << "voice 7 takes the held key";
    EXPECT_EQ(UnisonVoicePlaying(*rig.synth, 55), -1);
    rig.NoteOff(54); // every held key has a voice now: a plain release
    rig.Block(false);
    EXPECT_FALSE(rig.synth->IsGateOn(6));
}

TEST(HandOver, RefusedWhenSustainIsSwitchedOffInTheSameBlock)
{
    SynthRig rig;
    LoseKey48(rig);
    rig.Set(SynthParam::kSustain, 1.0f);
    rig.Block(false);
    // The pedal change and the note-off reach the same block. Without the pedal this release would
    // hand voice 7 to key 48, as in the test above; here the voice must simply be released.
    rig.Set(SynthParam::kSustain, 0.0f);
    rig.NoteOff(55);
    rig.Block(false);
    EXPECT_EQ(UnisonVoicePlaying(*rig.synth, 48), -1) << "handed over while the pedal came up";
    EXPECT_FALSE(rig.synth->IsGateOn(7));
}

TEST(ChordMemory, IntervalsMakeChordsAndRemovingOneReleasesItNextBlock)
{
    SynthRig rig;
    rig.Set(SynthParam::kChord, 1.0f);
    // The offset from kChordKey1 is the interval in semitones, so key 60 also sounds 64 and 67,
    // and key 50 also sounds 54 and 57. The two chords share no note, which gives six voices.
    rig.Set(SynthParam::kChordKey1 + 4, 1.0f);
    rig.Set(SynthParam::kChordKey1 + 7, 1.0f);
    rig.Block(false);
    rig.NoteOn(60);
    rig.NoteOn(50);
    rig.Block(false);
    const std::uint8_t sounding[] = {60, 64, 67, 50, 54, 57};
    for (const std::uint8_t note : sounding)
        EXPECT_GE(UnisonVoicePlaying(*rig.synth, note), 0) << "note " << int(note);
    EXPECT_EQ(rig.synth->ActiveVoices().size(), 6u);
    // No note event follows, so the parameter change alone has to release the fifths of both held
    // chords.
    rig.Set(SynthParam::kChordKey1 + 7, 0.0f);
    rig.Block(false);
    EXPECT_EQ(UnisonVoicePlaying(*rig.synth, 67), -1) << "fifth of 60 still held";
    EXPECT_EQ(UnisonVoicePlaying(*rig.synth, 57), -1) << "fifth of 50 still held";
    for (const std::uint8_t note : {60, 64, 50, 54})
        EXPECT_GE(UnisonVoicePlaying(*rig.synth, static_cast<std::uint8_t>(note)), 0) << "note " << note;
    // A new chord uses the intervals as they are now: 70 + 4 = 74 sounds, 70 + 7 = 77 does not.
    rig.NoteOn(70);
    rig.Block(false);
    EXPECT_GE(UnisonVoicePlaying(*rig.synth, 74), 0);
    EXPECT_EQ(UnisonVoicePlaying(*rig.synth, 77), -1) << "removed interval still applied";
}

} // namespace

namespace {

TEST(Unison, TurningUnisonOffFadesAllButTheStackStarts)
{
    SynthRig rig;
    SetUnison(rig, 7.0f, 2.0f); // eight voices, stacks of two
    rig.NoteOn(60);
    rig.NoteOn(64);
    rig.Block(false);
    ExpectStack(*rig.synth, 0, 2, 60, "stack 0");
    ExpectStack(*rig.synth, 2, 2, 64, "stack 2");
    rig.synth->SetPlainParameter(SynthParam::kUnisonOn, 0.0f);
    rig.Block(false);
    for (std::uint32_t v : {0u, 2u})
        EXPECT_EQ(rig.synth->Voice(v).state, VoiceRecord::kPlaying) << "stack start " << v;
    // The second voice of each stack must be on its way out with no note waiting, or it would
    // start again after the fade.
    for (std::uint32_t v : {1u, 3u}) {
        EXPECT_NE(rig.synth->Voice(v).state, VoiceRecord::kPlaying) << "voice " << v;
        EXPECT_FALSE(rig.synth->Voice(v).hasPending) << "voice " << v;
    }
    // Five blocks are enough for the fades to end, which leaves one voice for each key.
    rig.Blocks(5, false);
    EXPECT_EQ(rig.synth->ActiveVoices().size(), 2u);
}

TEST(Unison, VoiceCountRisesToTheStackSize)
{
    SynthRig rig;
    SetUnison(rig, 7.0f, 6.0f);
    // Two voices could not hold a stack of six, so the stack size wins and the count becomes 6.
    rig.synth->SetPlainParameter(SynthParam::kPolyphony, 1.0f); // two voices asked for
    rig.Block(false);
    EXPECT_EQ(rig.synth->VoiceCount(), 6u);
    rig.NoteOn(60);
    rig.Block(false);
    ExpectStack(*rig.synth, 0, 6, 60, "one stack of six");
}

TEST(Unison, NotePathDoesNotAllocate)
{
    SynthRig rig;
    SetUnison(rig, 9.0f, 3.0f);
    rig.Set(SynthParam::kMpeEnabled, 1.0f);
    // The mode changes are worked off before counting starts, so only the loop is measured.
    rig.Blocks(2, false);
    ZephTest::ScopedAllocationCounter counter;
    // The periods 3, 7 and 11 share no factor, so note-ons, key pressure and aftertouch meet in
    // changing combinations; all three fall together at b = 0 and b = 231.
    for (int b = 0; b < 300; ++b) {
        const std::uint8_t note = static_cast<std::uint8_t>(40 + b % 30);
        if (b % 3 == 0)
            rig.NoteOn(note, 100, static_cast<std::uint8_t>(b % 16));
        if (b % 3 == 2)
            rig.NoteOff(static_cast<std::uint8_t>(note - 20), static_cast<std::uint8_t>((b - 60) % 16));
        if (b % 7 == 0)
            rig.synth->HandleMidiEvent(0xA0, note, static_cast<std::uint8_t>(b % 128));
        if (b % 11 == 0)
            rig.Set(SynthParam::kAfterTouch, static_cast<float>(b % 10) / 10.0f);
        rig.synth->SetPlainParameter(SynthParam::kMpePitchBend0 + b % 16, static_cast<float>(b % 5) / 5.0f);
        rig.Block(false);
    }
    EXPECT_EQ(counter.Count(), 0u);
}

} // namespace

namespace {

TEST(Unison, SpreadRangeFollowsUnisonOnAndKeepsTheKnob)
{
    SynthRig rig;
    const std::uint32_t index = ParameterLayout::kOscFirst + ZephOsc::kUnisonSpread;
    rig.Set(index, 0.5f);
    rig.synth->SetPlainParameter(SynthParam::kUnisonOn, 1.0f);
    rig.Block(false);
    // Reads the spread from a voice's own oscillator copy in plain units, while
    // GetParameter(index) gives the normalized knob position.
    auto plain = [&](std::uint32_t v) {
        return rig.synth->Oscillators().GetCopy(v).FindParameter(ZephOsc::kUnisonSpread)->GetPlain();
    };
    EXPECT_NEAR(plain(0), 0.5f, 1e-6f) << "unison on: 0..1";
    EXPECT_NEAR(rig.synth->GetParameter(index), 0.5f, 1e-6f);
    rig.synth->SetPlainParameter(SynthParam::kUnisonOn, 0.0f);
    rig.Block(false);
    // The same knob position is mapped to a smaller range: 0.5 * 0.16 = 0.08. Voices 0 and 15 are
    // both read to show that the change reaches the first and the last copy.
    EXPECT_NEAR(plain(0), 0.08f, 1e-6f) << "unison off: 0..0.16";
    EXPECT_NEAR(plain(15), 0.08f, 1e-6f) << "every voice";
    EXPECT_NEAR(rig.synth->GetParameter(index), 0.5f, 1e-6f) << "the knob stays";
}

} // namespace

namespace {

float WrappedGap(float from, float to)
{
    // Taking off the floor wraps a negative gap forward by one cycle: from 0.95 to 0.05 is -0.9,
    // its floor is -1, and the result is 0.1.
    float gap = to - from;
    return gap - std::floor(gap);
}

TEST(SpreadStart, SecondOscillatorStartsATenthOfACycleLaterInSpreadModeOne)
{
    struct Case
    {
        const char* name;
        float spreadMode;
        bool offset;
    };
    // The second case is the control: with the mode off, the phases must not happen to lie a tenth
    // apart.
    const Case cases[] = {{"spread mode 1", 1.0f, true}, {"spread mode 0", 0.0f, false}};
    for (const Case& c : cases) {
        SynthRig rig;
        rig.synth->SetPlainParameter(SynthParam::kSpreadMode, c.spreadMode);
        rig.Block(false);
        rig.synth->NoteOn(60, 100, 0); // starts the voice at once, before any block renders it
        const int v = UnisonVoicePlaying(*rig.synth, 60);
        // This must stop the test on -1, because v is cast to unsigned and used as a voice index
        // next.
        ASSERT_GE(v, 0) << c.name;
        auto& pair = rig.synth->Oscillators().GetCopy(static_cast<std::uint32_t>(v));
        const auto& first = pair.GetCopyA();
        const auto& second = pair.GetCopyB();
        for (const auto& [a, b] : {std::pair{first.GetPhase1(), second.GetPhase1()},
                                   std::pair{first.GetPhase2(), second.GetPhase2()}}) {
            // WrappedGap ignores whole cycles, so a phase of 1.05 after 0.95 would still give 0.1.
            // The range is therefore checked on its own.
            EXPECT_GE(b, 0.0f) << c.name;
            EXPECT_LT(b, 1.0f) << c.name;
            if (c.offset)
                EXPECT_NEAR(WrappedGap(a, b), 0.1f, 1e-6f) << c.name << ": phases " << a << " and " << b;
            else
                EXPECT_GT(std::fabs(WrappedGap(a, b) - 0.1f), 1e-4f) << c.name << ": drawn phases " << a << ", " << b;
        }
    }
}

} // namespace
