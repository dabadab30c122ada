// "VST3_CtrlAllNotesOff" as the engine gets it from the MIDI controller (a 1.0 then a 0.0): the
// rising edge lets every key go as its note-off would, the pedal still holds what it holds, and
// the value itself is only stored.

#include "SynthRig.h"

#include "engine/support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace Kestova::Processor;
using ZephTest::SynthRig;

// Looks at every voice slot, not just the active ones. A closed gate does not mean silence, since
// a release may still be sounding, so the first test checks ActiveVoices() separately.
std::uint32_t GatesOn(ZephProcessor& synth)
{
    std::uint32_t count = 0;
    for (std::uint32_t v = 0; v < ZephProcessor::kVoices; ++v)
        count += synth.IsGateOn(v) ? 1u : 0u;
    return count;
}

// No block is rendered between the two writes, so by the next block the value is already back at
// 0. The rising edge must still take effect, even though a comparison of values at block
// boundaries would not show it.
void Pulse(SynthRig& rig)
{
    rig.Set(SynthParam::kAllNotesOff, 1.0f);
    rig.Set(SynthParam::kAllNotesOff, 0.0f);
}

// Each case is played twice, once with the message and once with the keys' own note-offs in
// the same block: the two takes are the same, sample for sample.
TEST(AllNotesOff, TheRisingEdgeReleasesEveryKeyAsItsNoteOffWouldAndThePedalStillHolds)
{
    struct Case
    {
        const char* what;
        bool arpeggiator;
        bool chord;
        bool pedal;
    };
    const Case cases[] = {
        {"held notes", false, false, false},
        {"chord memory", false, true, false},
        {"arpeggiated notes", true, false, false},
        {"pedal-held notes", false, false, true},
        {"pedal-held arpeggiated notes", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A failed ASSERT inside this lambda leaves only the lambda; the test body then carries on
        // with the other take and the comparison.
        const auto play = [&](bool message, SynthRig& rig) {
            if (c.arpeggiator)
                rig.Set(SynthParam::kArpSeqOn, 1.0f);
            if (c.chord) {
                rig.Set(SynthParam::kChord, 1.0f);
                rig.Set(SynthParam::kChordKey1 + 7, 1.0f); // a fifth above each key
            }
            if (c.pedal)
                rig.Set(SynthParam::kSustain, 1.0f);
            rig.Block();
            rig.NoteOn(60);
            rig.NoteOn(64);
            rig.Blocks(rig.BlocksFor(0.3));
            ASSERT_GT(rig.synth->ActiveVoices().size(), 0u);
            // Neither branch renders a block, so both takes act at the same sample position and
            // end with equal lengths.
            if (message) {
                Pulse(rig);
            } else {
                rig.NoteOff(60);
                rig.NoteOff(64);
            }
            rig.Blocks(rig.BlocksFor(1.0));
            // This holds with the pedal down too: the pedal keeps gates on, not keys in the
            // arrivals list.
            EXPECT_TRUE(rig.synth->Arpeggiator().Arrivals().Empty()) << "no key is down any more";
            if (c.pedal) {
                EXPECT_GT(GatesOn(*rig.synth), 0u) << "the pedal holds the notes";
                rig.Set(SynthParam::kSustain, 0.0f);
                rig.Blocks(rig.BlocksFor(1.0));
            }
            // Arpeggiated cases skip these checks; they rest on the empty arrivals above and on
            // the comparison of the two takes.
            if (!c.arpeggiator) {
                EXPECT_EQ(GatesOn(*rig.synth), 0u);
                EXPECT_TRUE(rig.synth->ActiveVoices().empty()) << "the releases have played out";
                EXPECT_EQ(rig.synth->HeldNotes().count, 0u);
            }
        };
        SynthRig withMessage;
        play(true, withMessage);
        SynthRig withNoteOffs;
        play(false, withNoteOffs);
        ASSERT_EQ(withMessage.recordedLeft.size(), withNoteOffs.recordedLeft.size());
        // Two silent takes would also compare equal, so the level floor keeps the exact comparison
        // below meaningful.
        EXPECT_GT(ZephTest::Sound::Rms(withMessage.recordedLeft), 1e-4);
        EXPECT_TRUE(withMessage.recordedLeft == withNoteOffs.recordedLeft);
        EXPECT_TRUE(withMessage.recordedRight == withNoteOffs.recordedRight);
    }
}

// The control for the test above: 1.3 s is its 0.3 s plus 1.0 s, so notes still gated here show
// that they do not end by themselves in that time.
TEST(AllNotesOff, WithoutTheMessageTheNotesGoOn)
{
    for (const bool arpeggiator : {false, true}) {
        SCOPED_TRACE(arpeggiator);
        SynthRig rig;
        if (arpeggiator)
            rig.Set(SynthParam::kArpSeqOn, 1.0f);
        rig.Block(false);
        rig.NoteOn(60);
        rig.NoteOn(64);
        rig.Blocks(rig.BlocksFor(1.3), false);
        EXPECT_GT(GatesOn(*rig.synth), 0u);
        EXPECT_EQ(rig.synth->Arpeggiator().Arrivals().Count(), 2u);
    }
}

// The value runs 0, 1, 1, 0, then 1 and 0 again: only the two steps from 0 to 1 may release keys.
TEST(AllNotesOff, OnlyTheRisingEdgeActsAndTheValueStaysStored)
{
    SynthRig rig;
    rig.NoteOn(60);
    rig.Blocks(4, false);
    rig.Set(SynthParam::kAllNotesOff, 1.0f);
    rig.Block(false);
    EXPECT_EQ(GatesOn(*rig.synth), 0u);
    EXPECT_EQ(rig.synth->GetParameter(SynthParam::kAllNotesOff), 1.0f);

    // Held high, it releases nothing played afterwards; written high again, neither.
    rig.NoteOn(62);
    rig.Blocks(4, false);
    rig.Set(SynthParam::kAllNotesOff, 1.0f);
    rig.Blocks(4, false);
    // The one gate is note 62, as 60 went with the first edge.
    EXPECT_EQ(GatesOn(*rig.synth), 1u);
    rig.Set(SynthParam::kAllNotesOff, 0.0f);
    rig.Blocks(4, false);
    EXPECT_EQ(GatesOn(*rig.synth), 1u);
    Pulse(rig);
    rig.Block(false);
    EXPECT_EQ(GatesOn(*rig.synth), 0u);
}

TEST(AllNotesOff, AKeyPressedInTheBlockAfterTheMessagePlays)
{
    SynthRig rig;
    rig.NoteOn(60);
    rig.Blocks(4, false);
    std::size_t allocations = 0;
    {
        // The count covers the message, the new key and the block together, including anything the
        // rig itself allocates on this thread.
        ZephTest::ScopedAllocationCounter counter;
        Pulse(rig);
        rig.NoteOn(67);
        rig.Block(false);
        // Read before the scope closes, because the counter's destructor restores the outer tally.
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0u);
    // Note 60 is released and 67 stays, though both events precede the same block: the message
    // must not reach keys pressed after it.
    EXPECT_EQ(GatesOn(*rig.synth), 1u);
    EXPECT_EQ(rig.synth->HeldNotes().count, 1u);
    EXPECT_EQ(rig.synth->HeldNotes().entries[0].note, 67);
}

} // namespace
