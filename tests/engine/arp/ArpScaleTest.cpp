// Scales, quantising and weights, the pitch write-back, randomising and applying deviations.

#include "ArpRig.h"
#include "engine/voice/arp/ArpScale.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ZephTest {
namespace {

using Kestova::dsp::ArpScale;

std::string MapText(const ArpScale& scale)
{
    std::vector<int> map;
    for (int k = 0; k < 12; ++k)
        map.push_back(scale.Map(k));
    return Join(map);
}

std::string ListText(const ArpScale& scale)
{
    std::vector<int> list;
    for (int j = 0; j < scale.Count(); ++j)
        list.push_back(scale.Listed(j));
    return Join(list);
}

TEST(ArpScale, EveryBuiltInScaleListsItsPitchClasses)
{
    const char* expected[] = {"0 1 2 3 4 5 6 7 8 9 10 11", "0 2 4 5 7 9 11", "0 2 3 5 7 8 10", "0 2 3 5 7 8 11",
                              "0 2 3 5 7 9 11",            "0 2 4 6 7 9 11", "0 2 4 5 7 9 10", "0 2 3 5 7 9 10",
                              "0 1 3 5 7 8 10",            "0 1 3 5 6 8 10", "0 2 4 7 9",      "0 3 5 7 10",
                              "0 3 5 6 7 10",              "0 7"};
    for (int s = 0; s < 14; ++s) {
        ArpScale scale;
        scale.Build(ArpScale::MaskOf(s, 0));
        EXPECT_EQ(ListText(scale), expected[s]) << "scale " << s;
    }
}

TEST(ArpScale, MapsQuantiseToTheNearestNoteWithTiesGoingDown)
{
    struct Case
    {
        const char* name;
        std::uint32_t mask;
        const char* map;
        float lowest, highest;
    };
    const Case cases[] = {
        {"fifths (scale 13)", 129, "0 0 0 0 7 7 7 7 7 7 12 12", 0, 7},
        {"major", 2741, "0 0 2 2 4 5 5 7 7 9 9 11", 0, 11},
        {"pentatonic", 661, "0 0 2 2 4 4 7 7 7 9 9 12", 0, 9},
        // With the root alone no entry falls below its left neighbour, so none is lifted above
        // the octave: every pitch class quantises to the root of its own octave.
        {"root alone (mask 0)", 0, "0 0 0 0 0 0 0 0 0 0 0 0", 0, 0},
        {"root alone (mask 5000)", 5000, "0 0 0 0 0 0 0 0 0 0 0 0", 0, 0},
        {"root is always in", 2, "0 1 1 1 1 1 1 12 12 12 12 12", 0, 1},
    };
    for (const Case& c : cases) {
        ArpScale scale;
        scale.Build(c.mask);
        EXPECT_EQ(MapText(scale), c.map) << c.name;
        EXPECT_EQ(scale.Lowest(), c.lowest) << c.name;
        EXPECT_EQ(scale.Highest(), c.highest) << c.name;
    }
}

TEST(ArpScale, QuantiseWorksInEveryOctaveAndClampingKeepsTheOctave)
{
    ArpScale major;
    major.Build(2741);
    ArpScale fifths;
    fifths.Build(129);
    struct Case
    {
        const char* name;
        const ArpScale& scale;
        float x;
        int quantised;
        int clamped;
    };
    const Case cases[] = {
        {"6 in major", major, 6.0f, 5, 5},         {"18 in major", major, 18.0f, 17, 11},
        {"-1 in major", major, -1.0f, -1, 0},      {"-6 in major", major, -6.0f, -7, 0},
        {"-12 in major", major, -12.0f, -12, 0},   {"-13.5 in major", major, -13.5f, -13, 0},
        {"11 in fifths", fifths, 11.0f, 12, 7},    {"3 in fifths", fifths, 3.0f, 0, 0},
        {"NaN", major, std::nanf(""), 0, 0},       {"huge (limited to 1e6)", major, 1e30f, 1000000, 11},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.scale.Quantise(c.x), c.quantised) << c.name;
        EXPECT_EQ(c.scale.QuantiseClamped(c.x), c.clamped) << c.name;
    }
}

TEST(ArpScale, BuiltInWeightsSetTheBandsOfEachDegree)
{
    ArpScale major;
    major.Build(2741);
    major.ApplyBuiltInWeights(); // 3 1 2 1 2 1 1 of 11
    EXPECT_NEAR(major.Cumulative(0), 3.0f / 11, 1e-6f);
    EXPECT_NEAR(major.Cumulative(6), 1.0f, 1e-6f);
    EXPECT_NEAR(major.PositionOf(0), 1.5f / 11, 1e-6f);
    EXPECT_NEAR(major.PositionOf(2), 3.5f / 11, 1e-6f);
    EXPECT_EQ(major.PitchClassAt(0.0f), 0);
    EXPECT_EQ(major.PitchClassAt(3.0f / 11), 0);
    EXPECT_EQ(major.PitchClassAt(3.5f / 11), 2);
    EXPECT_EQ(major.PitchClassAt(2.0f), 11) << "beyond the last band: the last note";
    EXPECT_EQ(major.PitchClassAt(std::nanf("")), 11);
    for (int j = 0; j < major.Count(); ++j)
        EXPECT_EQ(major.PitchClassAt(major.PositionOf(major.Listed(j))), major.Listed(j)) << j;

    ArpScale user;
    user.Build(0b10010001); // 0 4 7
    std::array<std::int32_t, 12> weights{};
    weights.fill(1);
    weights[4] = 2;
    user.ApplyUserWeights(weights);
    EXPECT_NEAR(user.Cumulative(0), 0.25f, 1e-6f);
    EXPECT_NEAR(user.Cumulative(1), 0.75f, 1e-6f);
}

TEST(ArpScaleModule, PitchWriteBackAfterAScaleChangeAndAfterAPitchChange)
{
    {
        ArpRig rig;
        rig.Run(1);
        rig.arp->SetParameter(Arp::kUpdateGui1, 0.0f);
        rig.Set(Arp::kPitchScale, 1.0f);
        rig.Set(Arp::kPitch1, 6.0f);
        rig.Run(1);
        EXPECT_EQ(rig.Plain(Arp::kPitch1), 5.0f) << "scale and pitch in one block";
        EXPECT_EQ(rig.Normalized(Arp::kUpdateGui1), 1.0f);
    }
    {
        ArpRig rig;
        rig.Set(Arp::kPitchScale, 1.0f);
        rig.Run(1);
        rig.arp->SetParameter(Arp::kUpdateGui1, 0.0f);
        rig.Set(Arp::kPitch1, 6.0f);
        rig.Run(1);
        EXPECT_EQ(rig.Plain(Arp::kPitch1), 5.0f) << "pitch alone";
        EXPECT_EQ(rig.Normalized(Arp::kUpdateGui1), 1.0f);
        EXPECT_EQ(rig.arp->GetLaneValue(Arp::kLanePitch), 5.0f);
        rig.arp->SetParameter(Arp::kUpdateGui1, 0.0f);
        rig.Set(Arp::kPitch1, 7.0f);
        rig.Run(1);
        EXPECT_EQ(rig.Plain(Arp::kPitch1), 7.0f) << "an in-scale pitch is kept";
        EXPECT_EQ(rig.Normalized(Arp::kUpdateGui1), 0.0f) << "nothing to report";
    }
    {
        ArpRig rig;
        rig.Set(Arp::kPitchScale, 13.0f);
        rig.Set(Arp::kPitch1, 11.0f);
        rig.Run(1);
        EXPECT_EQ(MapText(rig.arp->Scale()), "0 0 0 0 7 7 7 7 7 7 12 12");
        EXPECT_EQ(rig.Plain(Arp::kPitch1), 7.0f) << "clamped into the octave";
    }
}

TEST(ArpScaleModule, UserScaleUsesTheMaskAndTheUserWeights)
{
    ArpRig rig;
    rig.Set(Arp::kPitchScale, 14.0f);
    rig.Set(Arp::kUserScale, 0b10010001); // 0 4 7
    rig.Set(Arp::kUserScaleWeight1 + 4, 1.0f); // pitch class 4 weighs 2
    rig.Run(1);
    EXPECT_EQ(ListText(rig.arp->Scale()), "0 4 7");
    EXPECT_NEAR(rig.arp->Scale().Cumulative(1), 0.75f, 1e-6f);
}

TEST(ArpScaleModule, TransposeInputShiftsThePitchLaneUnclamped)
{
    ArpRig rig;
    rig.Set(Arp::kPitchScale, 1.0f);
    rig.Set(Arp::kPitch1, 11.0f);
    rig.Set(Arp::kPitchScaleTranspose, 1.0f); // plain 1 semitone
    rig.Run(1);
    EXPECT_EQ(rig.arp->GetLaneValue(Arp::kLanePitch), 12.0f) << "11 + 1 is quantised above the octave, not clamped";
    std::vector<float> transpose(rig.frames, -1.0f);
    float* inputs[2] = {nullptr, transpose.data()};
    rig.context.mInputs = inputs;
    rig.context.mInputsNb = 2;
    rig.Run(1);
    EXPECT_EQ(rig.arp->GetLaneValue(Arp::kLanePitch), 11.0f) << "the input pulls the transpose to 0";
    rig.context.mInputs = nullptr;
    rig.context.mInputsNb = 0;
}

std::uint32_t CountDeviationChanges(float rate, float amount, std::uint32_t* ticks)
{
    ArpRig rig;
    rig.ArpOn(2);
    rig.Set(Arp::kRandomizeRate, rate);
    rig.Set(Arp::kRandom1Amount + Arp::kLaneOctave, amount);
    rig.NoteOn(60);
    rig.Run(1);
    std::uint32_t changes = 0;
    float last = rig.Plain(Arp::kOctaveDev1);
    for (int b = 0; b < 32 * 20; ++b) {
        rig.Run(1);
        const float now = rig.Plain(Arp::kOctaveDev1);
        changes += now != last ? 1u : 0u;
        last = now;
    }
    *ticks = static_cast<std::uint32_t>(rig.NoteOns().size());
    return changes;
}

TEST(ArpScaleModule, RandomizeRateFiveDrawsEveryTickAndOneToFourNever)
{
    struct Case
    {
        const char* name;
        float rate;
        float amount;
        int perTicks; // 0: never
    };
    const Case cases[] = {{"rate 5", 5, 1.0f, 1}, {"rate 6", 6, 1.0f, 2}, {"rate 8", 8, 1.0f, 8},
                          {"rate 1", 1, 1.0f, 0}, {"rate 4", 4, 1.0f, 0}, {"rate 5 amount 0", 5, 0.0f, 0}};
    for (const Case& c : cases) {
        std::uint32_t ticks = 0;
        const std::uint32_t changes = CountDeviationChanges(c.rate, c.amount, &ticks);
        ASSERT_GE(ticks, 20u) << c.name;
        if (c.perTicks == 0)
            EXPECT_EQ(changes, 0u) << c.name;
        else
            EXPECT_NEAR(static_cast<double>(changes), static_cast<double>(ticks) / c.perTicks, 1.5) << c.name;
    }
}

TEST(ArpScaleModule, RandomizeDrawsDeviationsOnlyForLanesWithAnAmount)
{
    ArpRig rig;
    rig.Set(Arp::kPitchScale, 1.0f);
    rig.Set(Arp::kRandom1Amount + Arp::kLaneVelocity, 1.0f);
    rig.Set(Arp::kRandom1Amount + Arp::kLanePitch, 1.0f);
    rig.Run(1);
    const float gateDeviation = rig.Plain(Arp::kGateLengthDev1);
    for (int i = 0; i < 50; ++i) {
        for (std::uint32_t lane = 0; lane < 6; ++lane)
            rig.arp->SetParameter(Arp::kUpdateGui1 + lane, 0.0f);
        rig.Set(Arp::kRandomize, 1.0f);
        rig.Run(1);
        rig.Set(Arp::kRandomize, 0.0f);
        rig.Run(1);
        const float velocityDeviation = rig.Plain(Arp::kVelocityDev1);
        const float pitchDeviation = rig.Plain(Arp::kPitchDev1);
        const float m = rig.arp->GetPitchPosition();
        EXPECT_GE(velocityDeviation, -1.0f);
        EXPECT_LE(velocityDeviation, 1.0f);
        EXPECT_GE(pitchDeviation, -m - 1e-6f) << "the pitch draw stays on [-m, 1 - m]";
        EXPECT_LE(pitchDeviation, 1.0f - m + 1e-6f);
        EXPECT_EQ(rig.Normalized(Arp::kUpdateGui1 + Arp::kLaneVelocity), 1.0f);
        EXPECT_EQ(rig.Normalized(Arp::kUpdateGui1 + Arp::kLaneGate), 0.0f);
        EXPECT_EQ(rig.Plain(Arp::kGateLengthDev1), gateDeviation);
        const float velocity = rig.arp->GetLaneValue(Arp::kLaneVelocity);
        EXPECT_GE(velocity, 1.0f);
        EXPECT_LE(velocity, 127.0f);
    }
}

TEST(ArpScaleModule, ApplyFoldsDeviationsUnlessTheColumnIsLocked)
{
    for (const float locked : {0.0f, 1.0f}) {
        ArpRig rig;
        rig.Set(Arp::kOctave1, 0.0f);
        rig.Set(Arp::kOctaveDev1, 0.5f);
        rig.Set(Arp::kRandom1Amount + Arp::kLaneOctave, 1.0f);
        rig.Set(Arp::kVelocity1, 50.0f);
        rig.Set(Arp::kColumnLocked1, locked);
        rig.Run(1);
        EXPECT_NEAR(rig.arp->GetLaneValue(Arp::kLaneOctave), 1.0f, 1e-6f);
        rig.Set(Arp::kApply, 1.0f);
        rig.Run(1);
        const bool unlocked = locked < 0.5f;
        EXPECT_NEAR(rig.Plain(Arp::kOctave1), unlocked ? 1.0f : 0.0f, 1e-6f) << "locked " << locked;
        EXPECT_EQ(rig.Plain(Arp::kVelocity1), 50.0f);
        for (std::uint32_t lane = 0; lane < 6; ++lane) {
            EXPECT_EQ(rig.Plain(Arp::LaneDeviationIndex(lane)), 0.0f) << "lane " << lane << " locked " << locked;
            EXPECT_EQ(rig.Normalized(Arp::kUpdateGui1 + lane), 1.0f) << "lane " << lane;
        }
        EXPECT_NEAR(rig.arp->GetLaneValue(Arp::kLaneOctave), unlocked ? 1.0f : 0.0f, 1e-6f);
    }
}

TEST(ArpScaleModule, ParameterNamesAndCount)
{
    ArpRig rig;
    EXPECT_EQ(rig.arp->GetParameterCount(), 87u);
    struct Case
    {
        std::uint32_t index;
        const char* name;
    };
    const Case cases[] = {{0, "ArpSeq_Mode"},          {12, "ArpSeq_Swing"},          {13, "ArpSeq_ArpSeqMode"},
                          {15, "ArpSeq_RetriggerMode"}, {16, "ArpSeq_RepeatedKeys"},               {17, "ArpSeq_GateClockOut"},
                          {23, "ArpSeq_UserScaleWeight1"}, {34, "ArpSeq_UserScaleWeight12"},
                          {54, "ArpSeq_Random1_Amount"}, {61, "ArpSeq_ClockDivider1"}, {73, "ArpSeq_Pitch1"},
                          {81, "ArpSeq_GateLength1"},  {85, "ArpSeq_OctaveRepeat"},   {86, "ArpSeq_ColumnLocked1"}};
    for (const Case& c : cases)
        EXPECT_EQ(rig.arp->GetParameterName(c.index), c.name) << c.index;
    EXPECT_EQ(rig.Plain(Arp::kRetriggerMode), 2.0f);
    EXPECT_EQ(rig.Plain(Arp::kRepeatedKeys), 1.0f);
    EXPECT_EQ(rig.Plain(Arp::kPitchDev1), -1.0f);
    EXPECT_EQ(rig.Plain(Kestova::dsp::IGenerator::kMode), 1.0f);
    EXPECT_EQ(rig.Plain(Kestova::dsp::IGenerator::kSppHardFollow), 1.0f);
}

} // namespace
} // namespace ZephTest
