/*
 * Plays notes on a fresh rig, changes one expression control and reads the engine's inner state
 * instead of its audio: the oscillator copies' pitch values and the modulation matrix's source
 * slots. Polyphonic aftertouch goes in as raw MIDI bytes and acts at once, while bends and channel
 * aftertouch are parameter writes that are checked after a further block. Voice numbers follow the
 * order of the notes on a new rig, so the first note sits on voice 0. Pitches are in octaves, note
 * / 12 - 2, which puts note 60 at 3.0.
 */
#include "SynthRig.h"

#include "engine/modulation/ModulationSources.h"
#include "engine/synth/ParameterLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

using namespace Kestova::Processor;
using ZephTest::SynthRig;

float ExpressionKeyCV(ZephProcessor& synth, std::uint32_t v, std::uint32_t which)
{
    return synth.Oscillators().GetCopy(v).FindParameter(which)->GetPlain();
}

float VoiceAftertouch(ZephProcessor& synth, std::uint32_t v)
{
    return synth.Modulation().Matrix().VoiceSourceSlot(v, kSourceAftertouch)[0];
}

float ExpressionPlainOf(ZephProcessor& synth, std::uint32_t index) { return synth.FindParameter(index)->GetPlain(); }

// The notes are started alike, yet a message with status 0xA3 reaches note 64 and one with 0xA0
// reaches note 60, so the key number picks the voice and the status byte's channel does not.
TEST(Expression, PolyAftertouchReachesOnlyTheMatchingVoice)
{
    SynthRig rig;
    rig.NoteOn(60);
    rig.NoteOn(64);
    rig.NoteOn(67);
    rig.Block(false);
    ASSERT_EQ(rig.synth->Voice(1).note, 64);
    // The type has to start at 0, or the later check for 1 would not show that the message
    // switched it.
    ASSERT_EQ(ExpressionPlainOf(*rig.synth, SynthParam::kAftertouchType), 0.0f);
    rig.synth->HandleMidiEvent(0xA3, 64, 100);
    // The 7-bit pressure is scaled to 0..1 and cubed: 100 / 127 = 0.787, which gives about 0.488.
    const float expected = std::pow(100.0f / 127.0f, 3.0f);
    EXPECT_EQ(ExpressionPlainOf(*rig.synth, SynthParam::kAftertouchType), 1.0f) << "switched to polyphonic";
    EXPECT_TRUE(!rig.synth->Modulation().Matrix().IsSourceMono(kSourceAftertouch));
    EXPECT_NEAR(VoiceAftertouch(*rig.synth, 1), expected, 1e-6);
    EXPECT_EQ(VoiceAftertouch(*rig.synth, 0), 0.0f);
    EXPECT_EQ(VoiceAftertouch(*rig.synth, 2), 0.0f);
    // The block that applies the type change keeps the message's value.
    rig.Blocks(2, false);
    EXPECT_NEAR(VoiceAftertouch(*rig.synth, 1), expected, 1e-6) << "lost at the next block";
    EXPECT_EQ(VoiceAftertouch(*rig.synth, 0), 0.0f);
    rig.synth->HandleMidiEvent(0xA0, 60, 127);
    EXPECT_NEAR(VoiceAftertouch(*rig.synth, 0), 1.0f, 1e-6);
    EXPECT_NEAR(VoiceAftertouch(*rig.synth, 1), expected, 1e-6) << "another voice's message moved voice 1";
    rig.synth->HandleMidiEvent(0xA0, 72, 50); // no voice plays 72
    // Voices 0 and 1 still hold their own pressure, so the search for a stray value starts at
    // voice 2.
    for (std::uint32_t v = 2; v < ZephProcessor::kVoices; ++v)
        EXPECT_EQ(VoiceAftertouch(*rig.synth, v), 0.0f) << "voice " << v;
}

TEST(Expression, ChannelAftertouchIsCubedAndSharedAgain)
{
    const float values[] = {0.25f, 0.5f, 0.8f, 1.0f, 0.0f}; // each differs from the last
    SynthRig rig;
    rig.NoteOn(60);
    rig.Block(false);
    // This puts the source in polyphonic mode first, so the first channel value below has to bring
    // it back to shared.
    rig.synth->HandleMidiEvent(0xA0, 60, 90);
    rig.Block(false);
    for (const float v : values) {
        rig.Set(SynthParam::kAfterTouch, v);
        rig.Blocks(2, false);
        Modulations& matrix = rig.synth->Modulation().Matrix();
        EXPECT_EQ(ExpressionPlainOf(*rig.synth, SynthParam::kAftertouchType), 0.0f) << "aftertouch " << v;
        EXPECT_TRUE(matrix.IsSourceMono(kSourceAftertouch)) << "aftertouch " << v;
        // Shared pressure is read from the global slot, with the same cube as a polyphonic
        // message: 0.5 gives 0.125.
        EXPECT_NEAR(matrix.GlobalSourceSlot(kSourceAftertouch)[0], v * v * v, 1e-6) << "aftertouch " << v;
    }
}

struct BendCase
{
    const char* name;
    // A step number, not semitones: the cases expect a full bend of 1 semitone at step 0, 7 at
    // step 5, 11 at step 6, 12 at step 7 and 24 at step 8.
    float range; // plain "PitchBendRange"
    float bend; // plain "VST3_PitchBend"
    bool osc2Only;
    // In octaves, as KeyCV is: half a bend at step 5 is 3.5 semitones, or 3.5 / 12 = 0.292.
    float shift1; // expected KeyCV1 change
    float shift2; // expected KeyCV2 change
};

TEST(Expression, PitchBendTableAndSecondOscillatorOnly)
{
    const BendCase cases[] = {
        {"range 8, full up", 8.0f, 1.0f, false, 2.0f, 2.0f},
        {"range 8, full up, osc 2 only", 8.0f, 1.0f, true, 0.0f, 2.0f},
        {"range 0, full down", 0.0f, -1.0f, false, -1.0f / 12.0f, -1.0f / 12.0f},
        {"range 5, half up", 5.0f, 0.5f, false, 3.5f / 12.0f, 3.5f / 12.0f},
        {"range 6, full up, osc 2 only", 6.0f, 1.0f, true, 0.0f, 11.0f / 12.0f},
        {"range 7, full down", 7.0f, -1.0f, false, -1.0f, -1.0f},
        {"range 1, centred", 1.0f, 0.0f, false, 0.0f, 0.0f},
    };
    for (const BendCase& c : cases) {
        SynthRig rig;
        rig.NoteOn(60);
        rig.Blocks(2, false);
        // Taken before the bend, since the table lists changes and not absolute pitches.
        const float base1 = ExpressionKeyCV(*rig.synth, 0, ZephOsc::kKeyCV1);
        const float base2 = ExpressionKeyCV(*rig.synth, 0, ZephOsc::kKeyCV2);
        ASSERT_NEAR(base1, 60.0f / 12.0f - 2.0f, 1e-5) << c.name;
        rig.synth->SetPlainParameter(SynthParam::kBendOsc2Only, c.osc2Only ? 1.0f : 0.0f);
        rig.synth->SetPlainParameter(SynthParam::kPitchBendRange, c.range);
        rig.synth->SetPlainParameter(SynthParam::kPitchBend, c.bend);
        // The note is already held, so this block shows that a bend moves a sounding voice without
        // a new note-on.
        rig.Block(false);
        EXPECT_NEAR(ExpressionKeyCV(*rig.synth, 0, ZephOsc::kKeyCV1) - base1, c.shift1, 1e-5) << c.name << " KeyCV1";
        EXPECT_NEAR(ExpressionKeyCV(*rig.synth, 0, ZephOsc::kKeyCV2) - base2, c.shift2, 1e-5) << c.name << " KeyCV2";
    }
}

} // namespace

namespace {

struct MpeCase
{
    const char* name;
    bool enabled;
    // Unlike the step number of "PitchBendRange", this is the semitones of a full bend.
    float range; // plain "MPE_PitchRange"
    float bend; // plain "MPE_PitchBend_1"
};

TEST(Expression, MpeBendsMoveOnlyTheirChannelsVoices)
{
    const MpeCase cases[] = {
        {"range 48, half up", true, 48.0f, 0.5f},
        {"range 2, full down", true, 2.0f, -1.0f},
        {"range 96, full up", true, 96.0f, 1.0f},
        {"MPE off", false, 48.0f, 0.5f},
    };
    for (const MpeCase& c : cases) {
        SynthRig rig;
        rig.Set(SynthParam::kMpeEnabled, c.enabled ? 1.0f : 0.0f);
        rig.synth->SetPlainParameter(SynthParam::kMpePitchRange, c.range);
        rig.Block(false);
        rig.NoteOn(48, 100, 1);
        // Voice 1 on channel 2 is the control: it must stay put while voices 0 and 2 on channel 1
        // move.
        rig.NoteOn(52, 100, 2);
        rig.NoteOn(55, 100, 1);
        rig.Blocks(2, false);
        float base[3];
        for (std::uint32_t v = 0; v < 3; ++v)
            base[v] = ExpressionKeyCV(*rig.synth, v, ZephOsc::kKeyCV2);
        // The bend parameters lie in channel order, so adding the channel number to the first one
        // selects the channel.
        rig.synth->SetPlainParameter(SynthParam::kMpePitchBend0 + 1, c.bend);
        rig.Block(false);
        const float moved = c.enabled ? c.range * c.bend / 12.0f : 0.0f;
        // KeyCV stops at 9 octaves. With range 96 a full bend is 8 octaves, but voice 0 starts at
        // 48 / 12 - 2 = 2 and can rise by 7 at most; downward bends are not touched by this limit.
        const float expected[3] = {std::min(moved, 9.0f - base[0]), 0.0f, std::min(moved, 9.0f - base[2])};
        for (std::uint32_t v = 0; v < 3; ++v) {
            EXPECT_NEAR(ExpressionKeyCV(*rig.synth, v, ZephOsc::kKeyCV2) - base[v], expected[v], 1e-5)
                << c.name << " voice " << v << " (channel " << int(rig.synth->Voice(v).channel) << ")";
            EXPECT_NEAR(ExpressionKeyCV(*rig.synth, v, ZephOsc::kKeyCV1) - base[v], expected[v], 1e-5)
                << c.name << " voice " << v << " KeyCV1";
        }
        // A new note on the bent channel starts at the bent pitch.
        rig.NoteOn(60, 100, 1);
        rig.Block(false);
        EXPECT_NEAR(ExpressionKeyCV(*rig.synth, 3, ZephOsc::kKeyCV2), std::min(60.0f / 12.0f - 2.0f + moved, 9.0f), 1e-5)
            << c.name << " new note";
    }
}

// With a single voice the second note must take over voice 0, which has to move from channel 3's
// list to channel 5's; otherwise a bend on the old channel would detune the new note.
TEST(Expression, StolenVoiceLeavesItsOldChannelsList)
{
    SynthRig rig;
    rig.Set(SynthParam::kMpeEnabled, 1.0f);
    rig.synth->SetPlainParameter(SynthParam::kPolyphony, 0.0f); // one voice
    rig.Block(false);
    rig.NoteOn(48, 100, 3);
    rig.Blocks(2, false);
    ASSERT_TRUE(rig.synth->ChannelVoices(3).Contains(0));
    rig.NoteOn(50, 100, 5);
    // The takeover may need some blocks, so this waits for the new note, with a bound of 20 so
    // that a failed steal ends in the assertion below.
    for (std::uint32_t b = 0; b < 20 && rig.synth->Voice(0).note != 50; ++b)
        rig.Block(false);
    ASSERT_EQ(rig.synth->Voice(0).note, 50);
    EXPECT_FALSE(rig.synth->ChannelVoices(3).Contains(0));
    EXPECT_TRUE(rig.synth->ChannelVoices(5).Contains(0));
    const float before = ExpressionKeyCV(*rig.synth, 0, ZephOsc::kKeyCV2);
    rig.synth->SetPlainParameter(SynthParam::kMpePitchBend0 + 3, 1.0f);
    rig.Block(false);
    EXPECT_EQ(ExpressionKeyCV(*rig.synth, 0, ZephOsc::kKeyCV2), before) << "channel 3's bend moved a channel 5 note";
    rig.NoteOff(50, 5);
    // The voice leaves the list once its release has ended, hence a second of blocks after the
    // note-off.
    rig.Blocks(rig.BlocksFor(1.0), false);
    EXPECT_EQ(rig.synth->ChannelVoices(5).count, 0u) << "a freed voice stays listed";
}

} // namespace

namespace {

TEST(Expression, KeySourceFollowsNoteAndBend)
{
    struct Case
    {
        const char* name;
        std::uint8_t note;
        float bend; // plain, range 2 semitones
        float key; // the sounding key in semitones
    } const cases[] = {
        {"middle C", 60, 0.0f, 60.0f},
        {"A4 bent up a tone", 69, 1.0f, 71.0f},
        {"C2 bent down a semitone", 36, -0.5f, 35.0f},
        {"G9 bent up past the top", 127, 1.0f, 120.0f}, // the key source saturates at 120
    };
    for (const Case& c : cases) {
        SynthRig rig;
        // Step 1 is the 2 semitones the table's bends are scaled by: -0.5 lowers note 36 to 35.
        rig.synth->SetPlainParameter(SynthParam::kPitchBendRange, 1.0f);
        rig.synth->SetPlainParameter(SynthParam::kPitchBend, c.bend);
        rig.NoteOn(c.note);
        rig.Blocks(2, false);
        const float value = rig.synth->Modulation().Matrix().VoiceSourceSlot(0, kSourceKey)[0];
        // Keys 0..120 map to -1..1, so 60 gives 0 and 71 gives 0.183. The tolerance of 2e-3 is
        // about 0.12 semitone.
        EXPECT_NEAR(value, 2.0f * c.key / 120.0f - 1.0f, 2e-3f) << c.name;
    }
}

} // namespace
