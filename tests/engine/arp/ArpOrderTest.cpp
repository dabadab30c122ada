// Arpeggio orders as note streams: which held key each step plays.

#include "ArpRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace ZephTest {
namespace {

struct OrderCase
{
    const char* name;
    float mode;
    std::vector<int> pressed; // in arrival order, all in one block
    std::vector<int> expected; // the first notes played
};

// The expected streams are longer than one cycle, so they also show how the pattern turns and
// repeats. Mode 4 on C, E, G cycles through four steps, C E G E, while mode 5 plays both ends
// twice and needs six.
TEST(ArpOrder, EachModePlaysItsOrderFromTheFirstNote)
{
    const OrderCase cases[] = {
        {"0 as played", 0, {G, C, E}, {G, C, E, G, C, E, G}},
        {"1 reversed", 1, {G, C, E}, {E, C, G, E, C, G, E}},
        {"2 up", 2, {G, C, E}, {C, E, G, C, E, G, C}},
        {"3 down", 3, {C, G, E}, {G, E, C, G, E, C, G}},
        {"4 up and down", 4, {C, E, G}, {C, E, G, E, C, E, G, E, C}},
        {"5 up and down repeating the ends", 5, {C, E, G}, {C, E, G, G, E, C, C, E, G}},
        {"4 with two keys", 4, {C, E}, {C, E, C, E}},
        {"4 with one key", 4, {C}, {C, C, C}},
        {"5 with one key", 5, {C}, {C, C, C}},
        {"2 equal notes keep their order", 2, {E, C, E}, {C, E, E, C, E, E}},
    };
    for (const OrderCase& c : cases) {
        ArpRig rig;
        rig.ArpOn(c.mode);
        for (const int note : c.pressed)
            rig.NoteOn(static_cast<std::uint8_t>(note));
        // 32 blocks per note is slightly more than the 31.25 of a step, so the run always covers
        // the wanted number of notes. Nine notes take 288 blocks, in which a tenth starts at
        // 281.25; Head() cuts it off.
        rig.Run(static_cast<std::uint32_t>(32 * c.expected.size()));
        EXPECT_EQ(Join(Head(rig.NoteOns(), c.expected.size())), Join(c.expected)) << c.name;
    }
}

// Ten idle blocks come first, so a step clock that kept its own grid would start the note at the
// next step rather than in block 10, where the key arrives.
TEST(ArpOrder, FirstNoteStartsInTheBlockOfTheKey)
{
    ArpRig rig;
    rig.ArpOn(2);
    rig.Run(10);
    rig.NoteOn(C);
    rig.Run(1);
    ASSERT_EQ(rig.NoteOns().size(), 1u);
    EXPECT_EQ(rig.log.back().block, 10u);
}

TEST(ArpOrder, RandomModePlaysOnlyHeldKeysWithTheEndsAtHalfTheMiddleShare)
{
    ArpRig rig;
    rig.ArpOn(6);
    rig.NoteOn(C);
    rig.NoteOn(E);
    rig.NoteOn(G);
    // 19200 blocks at 31.25 per step give about 615 notes. The rig seeds the module's random
    // generator with a fixed number, so the shares do not vary from run to run.
    rig.Run(32 * 600);
    const std::vector<int> notes = rig.NoteOns();
    ASSERT_GT(notes.size(), 550u);
    std::map<int, int> count;
    for (const int n : notes)
        ++count[n];
    // Must come before the lookups below, because `operator[]` on a map inserts a missing key and
    // would change the size.
    EXPECT_EQ(count.size(), 3u) << "notes outside the held keys";
    // Entry r x (n - 1) rounded: the two ends get a quarter each, the middle half.
    const double total = static_cast<double>(notes.size());
    // For three keys the entry is r x 2 rounded: r below 0.25 gives C, from 0.25 to 0.75 gives E,
    // and above that gives G.
    EXPECT_NEAR(count[C] / total, 0.25, 0.06);
    EXPECT_NEAR(count[E] / total, 0.50, 0.06);
    EXPECT_NEAR(count[G] / total, 0.25, 0.06);
}

TEST(ArpOrder, OctaveRepeatTwoAlternatesTheKeyAndTheOctaveAbove)
{
    ArpRig rig;
    rig.ArpOn(2);
    rig.Set(Arp::kOctaveRepeat, 2.0f);
    rig.NoteOn(C);
    rig.Run(32 * 6);
    EXPECT_EQ(Join(Head(rig.NoteOns(), 6)), Join({C, C + 12, C, C + 12, C, C + 12}));
}

TEST(ArpOrder, OctaveRepeatCopiesFollowTheKeysInHeldOrder)
{
    ArpRig rig;
    rig.ArpOn(0);
    rig.Set(Arp::kOctaveRepeat, 3.0f);
    rig.NoteOn(E);
    rig.NoteOn(C);
    rig.Run(32 * 6);
    // The whole chord is played once per octave, not each key through its octaves: two keys by
    // three octaves make the six expanded entries.
    EXPECT_EQ(Join(Head(rig.NoteOns(), 6)), Join({E, C, E + 12, C + 12, E + 24, C + 24}));
    EXPECT_EQ(rig.arp->Expanded().Count(), 6u);
}

// The copy of 120 would be 132, which is no MIDI note; wrapped to seven bits it would sound as 4.
// The size check at the end is needed because the loop passes on an empty list.
TEST(ArpOrder, OctaveCopiesAbove127AreSkippedNotWrapped)
{
    ArpRig rig;
    rig.ArpOn(0);
    rig.Set(Arp::kOctaveRepeat, 2.0f);
    rig.NoteOn(120);
    rig.Run(32 * 6);
    for (const int n : rig.NoteOns())
        EXPECT_EQ(n, 120);
    EXPECT_GE(rig.NoteOns().size(), 2u);
}

// The order table holds 2 x 128 entries: modes 4 and 5 with a full held list walk all of it.
TEST(ArpOrder, FullHeldListInUpDownModesWalksTheWholePattern)
{
    for (const float mode : {4.0f, 5.0f}) {
        ArpRig rig;
        rig.ArpOn(mode);
        rig.Set(Kestova::dsp::IGenerator::kMidiSync, 0.0f);
        rig.Set(Kestova::dsp::IGenerator::kRateUnSynced, 50.0f); // 20 blocks per step
        rig.Set(Arp::kOctaveRepeat, 6.0f); // the expanded list stays capped at 128
        // Pressed from the top down, so the rising start of the expected pattern can come from
        // sorting alone and not from arrival order.
        for (int n = 127; n >= 0; --n)
            rig.NoteOn(static_cast<std::uint8_t>(n));
        // 300 steps, enough for a full cycle and the first note of the next: 128 + 126 + 1 = 255
        // in mode 4 and 128 + 128 + 1 = 257 in mode 5.
        rig.Run(20 * 300);
        ASSERT_EQ(rig.arp->Held().Count(), 128u);
        ASSERT_EQ(rig.arp->Expanded().Count(), 128u);
        std::vector<int> expected;
        for (int n = 0; n < 128; ++n)
            expected.push_back(n);
        // The way down leaves out both ends in mode 4, running from 126 to 1, and repeats them in
        // mode 5, running from 127 to 0.
        for (int n = mode == 4.0f ? 126 : 127; n >= (mode == 4.0f ? 1 : 0); --n)
            expected.push_back(n);
        expected.push_back(0);
        const std::vector<int> played = rig.NoteOns();
        ASSERT_GE(played.size(), expected.size()) << "mode " << mode;
        EXPECT_EQ(Join(Head(played, expected.size())), Join(expected)) << "mode " << mode;
    }
}

} // namespace
} // namespace ZephTest
