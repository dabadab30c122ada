// Key handling: pass-through, latch, mode switches, retrigger modes, gates and list limits.

#include "ArpRig.h"

#include <gtest/gtest.h>

namespace ZephTest {
namespace {

// Renders the log from `fromBlock` on as one line such as "on60 off60", so that a single
// comparison covers both the events and their order. Block, channel and velocity are left out, and
// an event that fails IsOn() prints as "off", so a note-off and a note-on with velocity 0 look the
// same here.
std::string Stream(const ArpRig& rig, std::uint32_t fromBlock = 0)
{
    std::string text;
    for (const ArpEvent& e : rig.log) {
        if (e.block < fromBlock)
            continue;
        text += (text.empty() ? "" : " ") + std::string(e.IsOn() ? "on" : "off") + std::to_string(e.note);
    }
    return text;
}

// Mode 0 hands keys straight through. Run() puts pending input into its first block, so the key
// pressed after two empty blocks is logged in block 2, and the release after five more in block 7.
// Status 0x93 is a note-on, 0x90, with channel 3 in the low four bits.
TEST(ArpNotes, PassThroughSendsEachKeyInItsBlockWithChannelAndVelocity)
{
    ArpRig rig;
    rig.Set(Arp::kArpSeqMode, 0.0f);
    rig.Run(2);
    rig.NoteOn(C, 90, 3);
    rig.Run(5);
    rig.NoteOff(C, 3);
    rig.Run(1);
    ASSERT_EQ(rig.log.size(), 2u);
    EXPECT_EQ(rig.log[0].block, 2u);
    EXPECT_EQ(rig.log[0].status, 0x93);
    EXPECT_EQ(rig.log[0].note, C);
    EXPECT_EQ(rig.log[0].velocity, 90);
    EXPECT_EQ(rig.log[1].block, 7u);
    EXPECT_EQ(rig.log[1].status, 0x83);
    EXPECT_EQ(rig.log[1].velocity, 0);
}

// While Hold is on, a release produces no event and the key stays in the held list. The mode write
// is picked up by the next block, which is why one Run(1) after clearing Hold is enough to see
// both note-offs, in the order the keys were pressed.
TEST(ArpNotes, PassThroughWithHoldKeepsReleasedKeysUntilHoldTurnsOff)
{
    ArpRig rig;
    rig.Set(Arp::kArpSeqMode, 0.0f);
    rig.Set(Arp::kHold, 1.0f);
    rig.NoteOn(C);
    rig.NoteOn(E);
    rig.Run(3);
    rig.NoteOff(C);
    rig.NoteOff(E);
    rig.Run(50);
    EXPECT_EQ(Stream(rig), "on60 on64") << "a held key released while Hold is on sent a note-off";
    EXPECT_EQ(rig.arp->Held().Count(), 2u);
    rig.Set(Arp::kHold, 0.0f);
    rig.Run(1);
    EXPECT_EQ(Stream(rig), "on60 on64 off60 off64");
    EXPECT_EQ(rig.arp->Held().Count(), 0u);
}

// With the keys up, the latched chord must keep cycling; a key pressed after that starts a new
// chord instead of joining the old one.
TEST(ArpNotes, HoldLatchesTheChordAndANewKeyReplacesIt)
{
    ArpRig rig;
    rig.ArpOn(2);
    rig.Set(Arp::kHold, 1.0f);
    rig.NoteOn(C);
    rig.NoteOn(E);
    rig.NoteOn(G);
    rig.Run(40);
    rig.NoteOff(C);
    rig.NoteOff(E);
    rig.NoteOff(G);
    // Together with the 40 blocks before, this makes 232 blocks. At 31.25 blocks per step, steps
    // start at 0, 31.25 and so on up to 218.75, which is eight notes, enough for the seven
    // compared.
    rig.Run(32 * 6);
    EXPECT_EQ(Join(Head(rig.NoteOns(), 7)), Join({C, E, G, C, E, G, C})) << "the latched chord stopped";
    const std::uint32_t change = rig.block;
    rig.NoteOn(D);
    rig.Run(32 * 4);
    EXPECT_EQ(rig.arp->Held().Count(), 1u);
    // Counting starts one block after the key press, so a step that falls in the very block of the
    // change is not judged. The remaining 127 blocks hold about four steps, of which three are
    // demanded.
    const std::vector<int> after = rig.NoteOns(change + 1);
    ASSERT_GE(after.size(), 3u);
    for (const int n : after)
        EXPECT_EQ(n, D) << "a latched key still plays after the new key";
}

TEST(ArpNotes, SwitchingModesStopsDirectNotesAndResendsThemOnReturn)
{
    ArpRig rig;
    // The rate and gate are set by hand because ArpOn() would also switch the arpeggiator on, and
    // this test has to begin in pass-through.
    rig.Set(Arp::kArpSeqMode, 0.0f);
    rig.Set(Kestova::dsp::IGenerator::kMidiSync, 1.0f);
    rig.Set(Kestova::dsp::IGenerator::kRateSynced, kFastStep);
    rig.Set(Arp::kGateLength1, 0.5f);
    rig.NoteOn(C);
    rig.NoteOn(E);
    rig.Run(2);
    EXPECT_EQ(Stream(rig), "on60 on64");
    rig.Set(Arp::kArpSeqMode, 1.0f);
    // Read before running, because the block about to run is the one that notices the new mode;
    // its events carry this number.
    const std::uint32_t switchBlock = rig.block;
    rig.Run(1);
    // The direct notes stop first; the arpeggio's first step follows in the same block.
    EXPECT_EQ(Stream(rig, switchBlock), "off60 off64 on60");
    rig.Run(100);
    EXPECT_GE(rig.NoteOns(switchBlock).size(), 3u) << "the arpeggio did not start";
    rig.Set(Arp::kArpSeqMode, 0.0f);
    const std::uint32_t backBlock = rig.block;
    rig.Run(20);
    const std::string back = Stream(rig, backBlock);
    // A search rather than an equality: the arpeggio may still have a note sounding at the switch,
    // and its note-off can come before the two keys are sent again.
    EXPECT_NE(back.find("on60 on64"), std::string::npos) << back;
    EXPECT_EQ(rig.SoundingNow().first, 2) << "only the two held keys sound in pass-through";
}

// The half-step gate lasts about 16 blocks, so the 100 blocks after the release let the last note
// end. The next 100 must then be silent. Both the log and the module's own list of playing notes
// have to agree that nothing is left.
TEST(ArpNotes, ReleasingAllKeysStopsTheArpeggioAndEveryNote)
{
    ArpRig rig;
    rig.ArpOn(2);
    rig.NoteOn(C);
    rig.NoteOn(E);
    rig.Run(100);
    rig.NoteOff(C);
    rig.NoteOff(E);
    rig.Run(100);
    const std::uint32_t quiet = rig.block;
    rig.Run(100);
    EXPECT_EQ(rig.SoundingNow().first, 0);
    EXPECT_TRUE(rig.NoteOns(quiet).empty());
    EXPECT_EQ(rig.arp->Playing().Count(), 0u);
}

// One row of the retrigger table. The note-on count is a range because a step of 31.25 blocks does
// not fall on whole blocks, and `maxSounding` is compared with the peak over the run, not with
// what sounds at the end.
struct RetriggerCase
{
    const char* name;
    float mode;
    std::vector<int> keys;
    float gate; // steps
    std::size_t minNoteOns; // over 8 steps
    std::size_t maxNoteOns;
    int maxSounding;
};

TEST(ArpNotes, RetriggerModesAndLongGates)
{
    const RetriggerCase cases[] = {
        // One key, gate 1.5: mode 2 restarts the note each step, mode 1 only extends it.
        {"mode 2 one key", 2, {C}, 1.5f, 8, 9, 1},
        {"mode 1 one key", 1, {C}, 1.5f, 1, 1, 1},
        {"mode 0 one key", 0, {C}, 1.5f, 8, 9, 1},
        // Two keys, gate 1.5: mode 2 lets the previous note overlap, mode 0 never.
        {"mode 2 two keys overlap", 2, {C, E}, 1.5f, 8, 9, 2},
        {"mode 0 two keys one at a time", 0, {C, E}, 1.5f, 8, 9, 1},
        {"mode 2 short gate no overlap", 2, {C, E}, 0.5f, 8, 9, 1},
    };
    for (const RetriggerCase& c : cases) {
        ArpRig rig;
        rig.ArpOn(2);
        rig.Set(Arp::kGateLength1, c.gate);
        rig.Set(Arp::kRetriggerMode, c.mode);
        for (const int k : c.keys)
            rig.NoteOn(static_cast<std::uint8_t>(k));
        // 240 blocks end inside the eighth step, which starts at 218.75, so one note per step
        // gives 8 note-ons. A gate of 1.5 steps is about 47 blocks and reaches some 16 blocks into
        // the next step, which is where two keys can overlap.
        rig.Run(32 * 8 - 16);
        const std::size_t ons = rig.NoteOns().size();
        EXPECT_GE(ons, c.minNoteOns) << c.name;
        EXPECT_LE(ons, c.maxNoteOns) << c.name;
        EXPECT_EQ(rig.SoundingNow().second, c.maxSounding) << c.name;
    }
}

// Uses the longer sixteenth step so that whole-block event times are fine enough to measure a
// gate: 0.25 of 125 blocks is 31.25, logged as a whole number of blocks, and the tolerance allows
// 1.5 blocks.
TEST(ArpNotes, GateLengthSetsTheNoteLengthInSteps)
{
    for (const float gate : {0.25f, 0.5f, 0.75f}) {
        ArpRig rig;
        rig.ArpOn(2, kSixteenthStep); // 125 blocks per step
        rig.Set(Arp::kGateLength1, gate);
        rig.NoteOn(C);
        rig.Run(125 * 3);
        ASSERT_GE(rig.log.size(), 2u);
        // With a gate below one step the note must end before the next one starts, so the first
        // two events are the on and off of the same note.
        ASSERT_TRUE(rig.log[0].IsOn());
        ASSERT_TRUE(rig.log[1].IsOff());
        const double length = static_cast<double>(rig.log[1].block - rig.log[0].block) / 125.0;
        EXPECT_NEAR(length, gate, 1.5 / 125.0) << "gate " << gate;
    }
}

// All three presses arrive in one block. With the parameter on, C, E, C gives three entries; with
// it off, the second C updates the first entry, which keeps index 0 but takes velocity 110 and
// arrival number 3, as the third press.
TEST(ArpNotes, RepeatedKeysParameterChoosesBetweenTwoEntriesAndOne)
{
    for (const float repeated : {0.0f, 1.0f}) {
        ArpRig rig;
        rig.ArpOn(0);
        rig.Set(Arp::kRepeatedKeys, repeated);
        rig.NoteOn(C, 50);
        rig.NoteOn(E);
        rig.NoteOn(C, 110);
        rig.Run(1);
        EXPECT_EQ(rig.arp->Held().Count(), repeated > 0.5f ? 3u : 2u) << repeated;
        if (repeated < 0.5f) {
            EXPECT_EQ(rig.arp->Held()[0].velocity, 110) << "the new velocity is taken in place";
            EXPECT_EQ(rig.arp->Held()[0].arrival, 3);
        }
    }
}

// MIDI allows a note-on with velocity 0 to stand for a note-off, so the key must leave the held
// list as with a real release.
TEST(ArpNotes, NoteOnWithVelocityZeroIsARelease)
{
    ArpRig rig;
    rig.Set(Arp::kArpSeqMode, 0.0f);
    rig.NoteOn(C);
    rig.Run(1);
    rig.input.PushMidi(0x90, C, 0);
    rig.Run(1);
    EXPECT_EQ(Stream(rig), "on60 off60");
    EXPECT_EQ(rig.arp->Held().Count(), 0u);
}

TEST(ArpNotes, ListsHoldAtMost128KeysAndDropTheRest)
{
    ArpRig rig;
    rig.Set(Arp::kArpSeqMode, 0.0f);
    // Two channels of 100 notes make 200 different keys. Channel 0 fills 100 places and notes 0 to
    // 27 of channel 1 take the last 28, so the notes 50 to 99 released below on channel 1 were
    // never stored.
    for (int ch = 0; ch < 2; ++ch)
        for (int n = 0; n < 100; ++n)
            rig.NoteOn(static_cast<std::uint8_t>(n), 100, static_cast<std::uint8_t>(ch));
    rig.Run(1);
    EXPECT_EQ(rig.arp->Held().Count(), 128u);
    EXPECT_EQ(rig.arp->Arrivals().Count(), 128u);
    // Keys beyond the lists still pass through and are released without trace.
    for (int n = 50; n < 100; ++n)
        rig.NoteOff(static_cast<std::uint8_t>(n), 1);
    rig.Run(1);
    // Releasing keys that found no place must not remove another key with the same note on channel
    // 0.
    EXPECT_EQ(rig.arp->Held().Count(), 128u);
}

TEST(ArpNotes, OutputListNeverHoldsMoreThan254Events)
{
    ArpRig rig;
    rig.Set(Arp::kArpSeqMode, 0.0f);
    for (int n = 0; n < 128; ++n)
        rig.NoteOn(static_cast<std::uint8_t>(n));
    rig.Run(1);
    EXPECT_EQ(rig.output.mCount, 128u);
    // A reset with 128 held keys sends 128 note-offs; 254 more keys pass through on top.
    rig.arp->Reset(false);
    // 254 keys spread over channels 1 and 2, 128 on the first and 126 on the second, so none
    // repeats and none matches a held key on channel 0. With the 128 note-offs that makes 382
    // events wanted in one block, against a limit of 254.
    for (int i = 0; i < 254; ++i)
        rig.NoteOn(static_cast<std::uint8_t>(i % 128), 100, static_cast<std::uint8_t>(1 + i / 128));
    rig.Run(1);
    EXPECT_EQ(rig.output.mCount, 254u);
    // `maxOutput` is the largest count over all blocks so far, while `mCount` describes just the
    // last one.
    EXPECT_EQ(rig.maxOutput, 254u);
}

TEST(ArpNotes, ResetStopsEveryPlayingNoteAndEmptiesTheLists)
{
    ArpRig rig;
    rig.ArpOn(2);
    // A gate of three steps, about 94 blocks, keeps notes sounding well past their own step, so
    // the reset meets notes in progress.
    rig.Set(Arp::kGateLength1, 3.0f);
    rig.NoteOn(C);
    rig.NoteOn(E);
    rig.NoteOn(G);
    rig.Run(100);
    // Guards the checks below: if nothing were playing here, the zeros after the reset would prove
    // nothing.
    ASSERT_GT(rig.arp->Playing().Count(), 0u);
    rig.arp->Reset(false);
    // The note-offs of a reset leave with the next processed block, so the log is not complete
    // until this has run.
    rig.Run(1);
    EXPECT_EQ(rig.SoundingNow().first, 0);
    EXPECT_EQ(rig.arp->Held().Count(), 0u);
    EXPECT_EQ(rig.arp->Arrivals().Count(), 0u);
    EXPECT_EQ(rig.arp->Playing().Count(), 0u);
}

} // namespace
} // namespace ZephTest
