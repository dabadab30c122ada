#include "SynthRig.h"

#include "engine/synth/ParameterLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace Kestova::Processor;
using ZephTest::SynthRig;

// The voice that plays `note` with a key down, or -1.
int AllocationVoicePlaying(ZephProcessor& synth, std::uint8_t note)
{
    for (std::uint32_t v = 0; v < ZephProcessor::kVoices; ++v)
        if (synth.Voice(v).state == VoiceRecord::kPlaying && synth.Voice(v).note == note && synth.IsGateOn(v))
            return static_cast<int>(v);
    return -1;
}

int VoiceBeingStolen(ZephProcessor& synth)
{
    for (std::uint32_t v = 0; v < ZephProcessor::kVoices; ++v)
        if (synth.Voice(v).state == VoiceRecord::kBeingStolen)
            return static_cast<int>(v);
    return -1;
}

float AllocationKeyCV(ZephProcessor& synth, std::uint32_t v, std::uint32_t which)
{
    return synth.Oscillators().GetCopy(v).FindParameter(which)->GetPlain();
}

// Notes 48.. on voices 0..7: four in one block, four in the next.
void FillEightVoices(SynthRig& rig)
{
    for (std::uint8_t k = 0; k < 4; ++k)
        rig.NoteOn(static_cast<std::uint8_t>(48 + k));
    rig.Block(false);
    for (std::uint8_t k = 4; k < 8; ++k)
        rig.NoteOn(static_cast<std::uint8_t>(48 + k));
    rig.Block(false);
    for (std::uint8_t k = 0; k < 8; ++k)
        ASSERT_EQ(AllocationVoicePlaying(*rig.synth, static_cast<std::uint8_t>(48 + k)), k) << "note " << 48 + k;
}

TEST(VoiceAllocation, RoundRobinStartsConsecutiveVoices)
{
    SynthRig rig;
    ASSERT_EQ(rig.synth->VoiceCount(), 8u);
    rig.NoteOn(60);
    rig.NoteOn(62);
    rig.Block(false);
    EXPECT_EQ(AllocationVoicePlaying(*rig.synth, 60), 0);
    EXPECT_EQ(AllocationVoicePlaying(*rig.synth, 62), 1);
    rig.NoteOff(60);
    rig.NoteOff(62);
    rig.Blocks(rig.BlocksFor(1.0), false);
    ASSERT_TRUE(rig.synth->ActiveVoices().empty());
    // All free again: the counter has moved on, so the next two notes take voices 2 and 3.
    rig.NoteOn(64);
    rig.NoteOn(65);
    rig.Block(false);
    EXPECT_EQ(AllocationVoicePlaying(*rig.synth, 64), 2);
    EXPECT_EQ(AllocationVoicePlaying(*rig.synth, 65), 3);
}

TEST(VoiceAllocation, NinthNoteStealsTheQuietestReleasedVoice)
{
    SynthRig rig;
    rig.Set("Env2_Release", 0.6f); // a release long enough to still sound a few blocks later
    FillEightVoices(rig);
    // Voice 5 is released first, voice 2 later: voice 5 has decayed further.
    rig.NoteOff(53);
    rig.Blocks(3, false);
    rig.NoteOff(50);
    rig.Blocks(2, false);
    ASSERT_FALSE(rig.synth->IsGateOn(2));
    ASSERT_FALSE(rig.synth->IsGateOn(5));
    ASSERT_GT(rig.synth->EnvelopeLevel(2), rig.synth->EnvelopeLevel(5));
    ASSERT_GT(rig.synth->EnvelopeLevel(5), 0.0f) << "voice 5 must still be releasing";
    rig.NoteOn(90);
    rig.Block(false);
    EXPECT_EQ(VoiceBeingStolen(*rig.synth), 5) << "level 2: " << rig.synth->EnvelopeLevel(2);
}

TEST(VoiceAllocation, AllHeldStealsTheOldestAndTiesGoToTheLowestVoice)
{
    SynthRig rig;
    FillEightVoices(rig);
    // Free voices 0 and 1, then restart them: voices 2 and 3 are now the oldest (same block).
    rig.NoteOff(48);
    rig.NoteOff(49);
    for (std::uint32_t b = 0; b < 400 && rig.synth->ActiveVoices().size() > 6; ++b)
        rig.Block(false);
    ASSERT_EQ(rig.synth->ActiveVoices().size(), 6u);
    rig.NoteOn(70);
    rig.Block(false);
    rig.NoteOn(71);
    rig.Block(false);
    ASSERT_EQ(AllocationVoicePlaying(*rig.synth, 70), 0);
    ASSERT_EQ(AllocationVoicePlaying(*rig.synth, 71), 1);
    rig.NoteOn(90);
    rig.Block(false);
    EXPECT_EQ(VoiceBeingStolen(*rig.synth), 2);
}

TEST(VoiceAllocation, StolenNoteStartsOnlyAfterTheFade)
{
    SynthRig rig;
    FillEightVoices(rig);
    const float before = AllocationKeyCV(*rig.synth, 0, ZephOsc::kKeyCV2);
    rig.NoteOn(90);
    rig.Block(false);
    ASSERT_EQ(VoiceBeingStolen(*rig.synth), 0);
    EXPECT_EQ(rig.synth->Voice(0).note, 48) << "the old note plays on while it fades";
    EXPECT_EQ(AllocationKeyCV(*rig.synth, 0, ZephOsc::kKeyCV2), before) << "no pitch jump during the fade";
    const std::uint32_t fadeFrames = static_cast<std::uint32_t>(std::ceil(0.003 * rig.sampleRate));
    std::uint32_t elapsed = rig.frames; // the steal block ran the first part of the fade
    while (AllocationVoicePlaying(*rig.synth, 90) < 0 && elapsed < 10 * fadeFrames) {
        rig.Block(false);
        elapsed += rig.frames;
    }
    EXPECT_EQ(AllocationVoicePlaying(*rig.synth, 90), 0);
    EXPECT_GE(elapsed, fadeFrames) << "the new note started before 3 ms of fade";
    EXPECT_LE(elapsed, fadeFrames + 2 * rig.frames) << "the new note waited too long";
}

TEST(VoiceAllocation, StolenNoteHeardOnlyAfterTheFade)
{
    // One voice (plain "Polyphony" 0): the first note at 110 Hz, the second at 1760 Hz. While
    // the first fades, the output holds no 1760 Hz energy; afterwards it does.
    SynthRig rig;
    rig.synth->SetPlainParameter(SynthParam::kPolyphony, 0.0f);
    rig.Block(false);
    ASSERT_EQ(rig.synth->VoiceCount(), 1u);
    rig.NoteOn(45);
    rig.Blocks(rig.BlocksFor(0.2), false);
    rig.ClearRecordings();
    rig.NoteOn(93);
    const std::uint32_t fadeFrames = static_cast<std::uint32_t>(0.003 * rig.sampleRate);
    rig.Blocks(rig.BlocksFor(0.2));
    const ZephTest::Sound::Signal& x = rig.recordedLeft;
    // Count upward zero crossings: 110 Hz gives ~0.33 per 3 ms, 1760 Hz ~5.
    auto crossings = [&](std::size_t from, std::size_t to) {
        int n = 0;
        for (std::size_t i = from + 1; i < to; ++i)
            if (x[i - 1] < 0.0f && x[i] >= 0.0f)
                ++n;
        return n;
    };
    EXPECT_LE(crossings(0, fadeFrames), 1) << "the new pitch is heard inside the fade";
    const std::size_t later = 4800;
    EXPECT_GE(crossings(later, later + 480), 15) << "the new note does not sound after the fade";
}

TEST(VoiceAllocation, WaitingNoteZeroOnChannelFiveKeepsBoth)
{
    SynthRig rig;
    FillEightVoices(rig);
    rig.NoteOn(0, 90, 5);
    rig.Block(false);
    ASSERT_EQ(VoiceBeingStolen(*rig.synth), 0);
    const VoiceRecord& record = rig.synth->Voice(0);
    EXPECT_TRUE(record.hasPending);
    EXPECT_EQ(record.pendingNote, 0);
    EXPECT_EQ(record.pendingChannel, 5);
    EXPECT_EQ(record.pendingVelocity, 90);
    for (std::uint32_t b = 0; b < 40 && AllocationVoicePlaying(*rig.synth, 0) < 0; ++b)
        rig.Block(false);
    EXPECT_EQ(AllocationVoicePlaying(*rig.synth, 0), 0) << "note 0 was dropped";
    EXPECT_EQ(rig.synth->Voice(0).channel, 5);
    EXPECT_FALSE(rig.synth->Voice(0).hasPending);
}

struct GlideCase
{
    const char* name;
    float seconds;
    float from;
    float to;
};

TEST(VoiceAllocation, GlideMovesTwelveSemitonesPerPortamentoSeconds)
{
    const GlideCase cases[] = {
        {"up an octave in 0.5 s", 0.5f, 60.0f, 72.0f},
        {"down a fifth in 1 s", 1.0f, 67.0f, 60.0f},
        {"up two octaves in 0.25 s", 0.25f, 40.0f, 64.0f},
    };
    for (const GlideCase& c : cases) {
        SynthRig rig;
        rig.synth->SetPlainParameter(SynthParam::kPortamento, c.seconds);
        rig.NoteOn(static_cast<std::uint8_t>(c.from));
        rig.Block(false);
        rig.NoteOn(static_cast<std::uint8_t>(c.to));
        rig.Block(false); // one glide step at the end of the note's first block
        const int v = AllocationVoicePlaying(*rig.synth, static_cast<std::uint8_t>(c.to));
        ASSERT_EQ(v, 1) << c.name;
        const double perBlock = 12.0 * rig.frames / rig.sampleRate / c.seconds;
        const double sign = c.to > c.from ? 1.0 : -1.0;
        const std::uint32_t steps = static_cast<std::uint32_t>(std::abs(c.to - c.from) / perBlock);
        for (std::uint32_t k = 1; k < steps; k += std::max(1u, steps / 7)) {
            const double expected = c.from + sign * perBlock * k;
            EXPECT_NEAR(rig.synth->GlidePitch(1), expected, 1e-3 * k + 1e-4) << c.name << " after " << k << " blocks";
            EXPECT_NEAR(AllocationKeyCV(*rig.synth, 1, ZephOsc::kKeyCV2), rig.synth->GlidePitch(1) / 12.0 - 2.0, 1e-5)
                << c.name << " pitch written to the oscillator";
            const std::uint32_t next = std::min(steps, k + std::max(1u, steps / 7));
            rig.Blocks(next - k, false);
            if (next == steps)
                break;
        }
        rig.Blocks(3, false);
        EXPECT_EQ(rig.synth->GlidePitch(1), c.to) << c.name << ": the glide stops on the note";
        EXPECT_EQ(rig.synth->GlidePitch(0), c.from) << c.name << ": the held first voice does not move";
    }
}

} // namespace

namespace {

TEST(VoiceAllocation, PolyphonyValuesGiveTheirVoiceCounts)
{
    struct Case { float plain; std::uint32_t voices; };
    for (const Case& c : {Case{0, 1}, Case{3, 4}, Case{7, 8}, Case{8, 12}, Case{9, 16}}) {
        SynthRig rig;
        rig.synth->SetPlainParameter(SynthParam::kPolyphony, c.plain);
        rig.Block(false);
        EXPECT_EQ(rig.synth->VoiceCount(), c.voices) << "plain " << c.plain;
        EXPECT_EQ(rig.synth->VoicePool().size(), c.voices) << "plain " << c.plain;
        // As many held notes as voices: each gets its own voice, one more steals.
        for (std::uint32_t k = 0; k < c.voices; ++k)
            rig.NoteOn(static_cast<std::uint8_t>(40 + k));
        rig.Block(false);
        EXPECT_EQ(rig.synth->ActiveVoices().size(), c.voices) << "plain " << c.plain;
        EXPECT_EQ(VoiceBeingStolen(*rig.synth), -1) << "plain " << c.plain;
        for (std::uint32_t v : rig.synth->ActiveVoices())
            EXPECT_LT(v, c.voices) << "plain " << c.plain;
        rig.NoteOn(100);
        rig.Block(false);
        EXPECT_NE(VoiceBeingStolen(*rig.synth), -1) << "plain " << c.plain << ": one note more steals";
    }
}

// One voice: A is held, B steals A's voice; releasing B hands the voice over to A (legato,
// same voice). While the sustain pedal is down the host's release is latched, and a release
// that reaches the voices anyway (the note-off entry itself) is not handed over.
TEST(VoiceAllocation, HandOverIsRefusedWhileTheSustainPedalIsDown)
{
    for (const bool sustain : {false, true}) {
        SynthRig rig;
        rig.synth->SetPlainParameter(SynthParam::kPolyphony, 0.0f);
        rig.Block(false);
        rig.NoteOn(50);
        rig.Blocks(4, false);
        rig.NoteOn(62);
        for (int b = 0; b < 40 && AllocationVoicePlaying(*rig.synth, 62) != 0; ++b)
            rig.Block(false);
        ASSERT_EQ(AllocationVoicePlaying(*rig.synth, 62), 0) << "sustain " << sustain;
        if (!sustain) {
            rig.NoteOff(62);
            rig.Blocks(2, false);
            EXPECT_EQ(AllocationVoicePlaying(*rig.synth, 50), 0) << "the released voice goes to the held key";
            EXPECT_EQ(rig.synth->GlidePitch(0), 50.0f);
            continue;
        }
        rig.Set(SynthParam::kSustain, 1.0f);
        rig.Block(false);
        rig.NoteOff(62);
        rig.Blocks(2, false);
        EXPECT_EQ(AllocationVoicePlaying(*rig.synth, 62), 0) << "the pedal holds the released key";
        rig.synth->NoteOff(62, false, false);
        rig.Block(false);
        EXPECT_EQ(AllocationVoicePlaying(*rig.synth, 50), -1) << "the held key took the voice under the pedal";
        EXPECT_FALSE(rig.synth->IsGateOn(0));
    }
}

// Mono unison (U at least N): a key pressed while the stack still sounds in its release steals
// every voice and starts them all on the waiting note once the fade is over; a waiting note
// released during the fade frees the voices instead.
TEST(VoiceAllocation, MonoUnisonStealsAReleasingStackForTheWaitingNote)
{
    for (const bool releaseEarly : {false, true}) {
        SynthRig rig;
        rig.synth->SetPlainParameter(SynthParam::kPolyphony, 3.0f); // N = 4
        rig.synth->SetPlainParameter(SynthParam::kUnisonNb, 4.0f);
        rig.Set(SynthParam::kUnisonOn, 1.0f);
        rig.Block(false);
        rig.NoteOn(48);
        rig.Blocks(10, false);
        rig.NoteOff(48);
        rig.Block(false);
        ASSERT_GT(rig.synth->EnvelopeLevel(0), 0.0f) << "the stack still sounds in its release";
        rig.NoteOn(60);
        rig.Block(false);
        for (std::uint32_t v = 0; v < 4; ++v) {
            EXPECT_EQ(rig.synth->Voice(v).state, VoiceRecord::kBeingStolen) << "voice " << v;
            EXPECT_TRUE(rig.synth->Voice(v).hasPending) << "voice " << v;
            EXPECT_EQ(rig.synth->Voice(v).pendingNote, 60) << "voice " << v;
        }
        if (releaseEarly)
            rig.NoteOff(60);
        rig.Blocks(20, false);
        for (std::uint32_t v = 0; v < 4; ++v) {
            if (releaseEarly) {
                EXPECT_EQ(rig.synth->Voice(v).state, VoiceRecord::kFree) << "voice " << v;
            } else {
                EXPECT_EQ(rig.synth->Voice(v).state, VoiceRecord::kPlaying) << "voice " << v;
                EXPECT_EQ(rig.synth->Voice(v).note, 60) << "voice " << v;
                EXPECT_TRUE(rig.synth->IsGateOn(v)) << "voice " << v;
            }
        }
        EXPECT_EQ(rig.synth->ActiveVoices().size(), releaseEarly ? 0u : 4u);
    }
}

// "Portamento_Quantized": the oscillators hear the glide in whole semitones while it runs.
TEST(VoiceAllocation, QuantizedGlideMovesInWholeSemitones)
{
    SynthRig rig;
    rig.synth->SetPlainParameter(SynthParam::kPortamento, 0.25f);
    rig.Set(SynthParam::kPortamentoQuantized, 1.0f);
    rig.NoteOn(60);
    rig.Block(false);
    rig.NoteOn(72);
    bool between = false;
    for (int b = 0; b < 400; ++b) {
        rig.Block(false);
        const float glide = rig.synth->GlidePitch(1);
        const float heard = (AllocationKeyCV(*rig.synth, 1, ZephOsc::kKeyCV2) + 2.0f) * 12.0f;
        ASSERT_NEAR(heard, std::floor(glide), 1e-3) << "block " << b;
        between = between || glide != std::floor(glide);
    }
    EXPECT_TRUE(between) << "the glide itself runs between semitones";
    EXPECT_EQ(rig.synth->GlidePitch(1), 72.0f);
}

} // namespace

namespace {

// A modulated glide time (matrix destination 31) is "Portamento" at its normalized value plus
// the destination's: the mod wheel through the matrix slows a glide that "Portamento" 0 makes
// instant, and returning the wheel to 0 makes it instant again.
TEST(VoiceAllocation, GlideTimeFollowsItsModulation)
{
    SynthRig rig;
    rig.synth->SetPlainParameter(SynthParam::kPortamento, 0.0f);
    rig.synth->Modulation().Matrix().SetAmount(31 * 10 + 7, 1.0f); // mod wheel -> glide time
    rig.Set(SynthParam::kModWheel, 0.5f);
    rig.NoteOn(60);
    rig.Block(false);
    rig.NoteOn(72);
    rig.Block(false);
    const int v = AllocationVoicePlaying(*rig.synth, 72);
    ASSERT_GE(v, 0);
    const auto voice = static_cast<std::uint32_t>(v);
    const float before = rig.synth->GlidePitch(voice);
    rig.Blocks(10, false);
    const float moved = rig.synth->GlidePitch(voice) - before;
    const float destination = *rig.synth->Modulation().Matrix().GlobalDestinationValue(31);
    ASSERT_GT(destination, 0.0f);
    const float seconds =
        rig.synth->FindParameter(SynthParam::kPortamento)->ToPlain(std::clamp(destination, 0.0f, 1.0f));
    ASSERT_GT(seconds, 0.01f);
    const double perBlock = 12.0 * rig.frames / rig.sampleRate / seconds;
    EXPECT_NEAR(moved, 10.0 * perBlock, 1e-3 + 0.01 * 10.0 * perBlock) << seconds << " s per octave";
    rig.Set(SynthParam::kModWheel, 0.0f);
    rig.Blocks(3, false);
    EXPECT_EQ(rig.synth->GlidePitch(voice), 72.0f) << "without modulation the glide is instant again";
}

} // namespace
