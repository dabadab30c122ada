// Step clock, realign, lane dividers, start and clock gates, and the velocity of played notes.

#include "ArpRig.h"

#include <gtest/gtest.h>

namespace ZephTest {
namespace {

TEST(ArpClock, SixteenthStepsAt120BpmAre125MillisecondsApart)
{
    ArpRig rig;
    rig.ArpOn(2, kSixteenthStep);
    rig.NoteOn(C);
    rig.NoteOn(E);
    rig.Run(125 * 10 + 10);
    const std::vector<std::uint32_t> blocks = rig.NoteOnBlocks();
    ASSERT_GE(blocks.size(), 10u);
    const double blockSeconds = rig.frames / ArpRig::kSampleRate;
    for (std::size_t i = 1; i < blocks.size(); ++i) {
        const double interval = (blocks[i] - blocks[i - 1]) * blockSeconds;
        EXPECT_NEAR(interval, 0.125, blockSeconds) << "step " << i;
    }
}

TEST(ArpClock, TempoScalesTheSyncedStep)
{
    ArpRig rig;
    rig.context.mTempo = 60.0f;
    rig.ArpOn(2, kSixteenthStep);
    rig.NoteOn(C);
    rig.Run(250 * 4 + 10);
    const std::vector<std::uint32_t> blocks = rig.NoteOnBlocks();
    ASSERT_GE(blocks.size(), 4u);
    EXPECT_NEAR(static_cast<double>(blocks[3] - blocks[0]) / 3.0, 250.0, 1.0);
}

TEST(ArpClock, RealignFourRestartsThePatternEveryFourTicksAndRaisesGateStartOut)
{
    ArpRig rig;
    rig.ArpOn(2);
    rig.Set(Arp::kRealign, 4.0f); // 4 ticks
    rig.NoteOn(C);
    rig.NoteOn(E);
    rig.NoteOn(G);
    std::vector<std::uint32_t> startBlocks;
    for (int b = 0; b < 32 * 11; ++b) { // 12 ticks
        rig.Run(1);
        if (rig.Plain(Arp::kGateStartOut) >= 1.0f)
            startBlocks.push_back(rig.block - 1);
    }
    EXPECT_EQ(Join(Head(rig.NoteOns(), 12)), Join({C, E, G, C, C, E, G, C, C, E, G, C}));
    const std::vector<std::uint32_t> onBlocks = rig.NoteOnBlocks();
    ASSERT_GE(onBlocks.size(), 9u);
    ASSERT_EQ(startBlocks.size(), 3u);
    EXPECT_EQ(startBlocks[0], onBlocks[0]);
    EXPECT_EQ(startBlocks[1], onBlocks[4]);
    EXPECT_EQ(startBlocks[2], onBlocks[8]);
}

TEST(ArpClock, RealignHalfStepDoesNothing)
{
    ArpRig rig;
    rig.ArpOn(2);
    rig.Set(Arp::kRealign, 1.0f); // 0.5 truncates to 0 ticks
    rig.NoteOn(C);
    rig.NoteOn(E);
    rig.NoteOn(G);
    rig.Run(32 * 8);
    EXPECT_EQ(Join(Head(rig.NoteOns(), 8)), Join({C, E, G, C, E, G, C, E}));
}

TEST(ArpClock, StartPulseOnlyAtTheFirstStepWithoutRealign)
{
    ArpRig rig;
    rig.ArpOn(2);
    rig.NoteOn(C);
    int pulses = 0;
    for (int b = 0; b < 32 * 6; ++b) {
        rig.Run(1);
        pulses += rig.Plain(Arp::kGateStartOut) >= 1.0f ? 1 : 0;
    }
    EXPECT_EQ(pulses, 1);
}

TEST(ArpClock, GateClockOutIsHighForTheFirstHalfOfEachStep)
{
    ArpRig rig;
    rig.ArpOn(2, kSixteenthStep);
    rig.NoteOn(C);
    int high = 0;
    const int blocks = 125 * 4;
    for (int b = 0; b < blocks; ++b) {
        rig.Run(1);
        high += rig.Plain(Arp::kGateClockOut) >= 1.0f ? 1 : 0;
    }
    EXPECT_NEAR(static_cast<double>(high) / blocks, 0.5, 0.02);
}

TEST(ArpClock, ClockDividerAboveOneOnTheTriggerLaneStopsEveryNote)
{
    for (const float divider : {1.0f, 2.0f, 16.0f}) {
        ArpRig rig;
        rig.ArpOn(2);
        rig.Set(Arp::kClockDivider1 + Arp::kLaneTrigger, divider);
        rig.NoteOn(C);
        rig.NoteOn(E);
        rig.Run(32 * 8);
        if (divider == 1.0f)
            EXPECT_GE(rig.NoteOns().size(), 8u);
        else
            EXPECT_TRUE(rig.NoteOns().empty()) << "divider " << divider;
    }
}

TEST(ArpClock, ClockDividerOnOtherLanesKeepsTriggering)
{
    ArpRig rig;
    rig.ArpOn(2);
    rig.Set(Arp::kClockDivider1 + Arp::kLaneOctave, 4.0f);
    rig.Set(Arp::kClockDivider1 + Arp::kLaneGate, 3.0f);
    rig.NoteOn(C);
    rig.Run(32 * 8);
    EXPECT_GE(rig.NoteOns().size(), 8u);
}

TEST(ArpClock, TriggerProbabilityZeroSilencesAndHalfPlaysAboutHalf)
{
    struct Case
    {
        const char* name;
        float probability;
        double expectedShare;
        double tolerance;
    };
    const Case cases[] = {{"never", 0.0f, 0.0, 0.0}, {"half", 0.5f, 0.5, 0.08}, {"always", 1.0f, 1.0, 0.0}};
    for (const Case& c : cases) {
        ArpRig rig;
        rig.ArpOn(2);
        rig.Set(Arp::kTrigProba1, c.probability);
        rig.NoteOn(C);
        const int steps = 400;
        rig.Run(static_cast<std::uint32_t>(31.25 * steps));
        const double share = static_cast<double>(rig.NoteOns().size()) / steps;
        EXPECT_NEAR(share, c.expectedShare, c.tolerance + 0.005) << c.name;
    }
}

TEST(ArpClock, VelocityBlendsTheKeyAndTheLaneValue)
{
    struct Case
    {
        const char* name;
        std::uint8_t key;
        float lane;
        float amount;
        int expected; // trunc((key - lane) x amount + lane)
    };
    const Case cases[] = {
        {"half", 100, 40, 0.5f, 70},      {"key only", 100, 40, 1.0f, 100}, {"lane only", 100, 40, 0.0f, 40},
        {"quarter", 20, 99, 0.25f, 79},   {"loud lane", 1, 127, 0.5f, 64},
    };
    for (const Case& c : cases) {
        ArpRig rig;
        rig.ArpOn(2);
        rig.Set(Arp::kVelocity1, c.lane);
        rig.Set(Arp::kVelocityAmount, c.amount);
        rig.NoteOn(C, c.key);
        rig.Run(2);
        ASSERT_FALSE(rig.log.empty()) << c.name;
        EXPECT_EQ(rig.log[0].velocity, c.expected) << c.name;
    }
}

TEST(ArpClock, OctaveLaneShiftsWholeOctaves)
{
    struct Case
    {
        const char* name;
        float octave;
        int shift;
    };
    const Case cases[] = {{"-1", -1.0f, -24}, {"-0.6", -0.6f, -12}, {"-0.4", -0.4f, 0},
                          {"0.5", 0.5f, 12},  {"0.99", 0.99f, 12},  {"1", 1.0f, 24}};
    for (const Case& c : cases) {
        ArpRig rig;
        rig.ArpOn(2);
        rig.Set(Arp::kOctave1, c.octave);
        rig.NoteOn(C);
        rig.Run(2);
        ASSERT_FALSE(rig.log.empty()) << c.name;
        EXPECT_EQ(rig.log[0].note, C + c.shift) << c.name;
    }
}

TEST(ArpClock, ColumnLockReadsTheValueParameterWithoutDeviation)
{
    for (const float locked : {0.0f, 1.0f}) {
        ArpRig rig;
        rig.ArpOn(2);
        rig.Set(Arp::kOctave1, 0.0f);
        rig.Set(Arp::kOctaveDev1, 0.3f); // normalized 0.5 + 0.3 = 0.8: plain 0.6, one octave up
        rig.Set(Arp::kRandom1Amount + Arp::kLaneOctave, 1.0f);
        rig.Set(Arp::kColumnLocked1, locked);
        rig.NoteOn(C);
        rig.Run(2);
        ASSERT_FALSE(rig.log.empty());
        EXPECT_EQ(rig.log[0].note, locked > 0.5f ? C : C + 12) << "locked " << locked;
    }
}

TEST(ArpClock, IdleModuleWritesItsFeedbackAsZero)
{
    ArpRig rig;
    rig.ArpOn(2);
    rig.Set(Arp::kRealign, 4.0f);
    rig.NoteOn(C);
    rig.Run(40);
    rig.NoteOff(C);
    rig.Run(40);
    EXPECT_EQ(rig.Plain(Arp::kGateClockOut), 0.0f);
    EXPECT_EQ(rig.Plain(Arp::kGateStartOut), 0.0f);
    EXPECT_EQ(rig.Plain(Arp::kRealignFeedback), 0.0f);
}

} // namespace
} // namespace ZephTest
