/*
 * Pins down the numbers that takeover conversion must give, by feeding short sequences of
 * parameter and controller values to a manager and comparing the answer, the value and the stored
 * record. Conversion depends on the record left by the previous value for the same bank,
 * controller and channel, so sequences run in order and a fresh manager separates them. The later
 * tests cover the global mode, the encoder conversion of mode 3, and which events clear the
 * records.
 */
#include "MidiTestSupport.h"

#include <cmath>
#include <limits>

using namespace MidiTest;

namespace {

// One incoming value: the parameter value passed in, the controller value, what comes back.
struct Step
{
    float p;
    float w;
    bool answer;
    float out; // the out value (equals p when the answer is false)
    // The flag expected in the record after the step. Modes 0 and 4 apply the value and still
    // leave it at 0.
    int hooked;
};

struct Case
{
    const char* name;
    int mode;
    std::vector<Step> steps;
};

// Wide enough for expected values that are written with six decimals.
constexpr float kTolerance = 1e-6f;

} // namespace

TEST(MidiTakeoverTest, EveryModeGivesTheValuesOfTheTable)
{
    // Scale moves the parameter by a different amount than the controller. From 0.2 to 0.3 the
    // controller gains 0.1 and a parameter at 0.5 gains only 0.057143; from 0.6 to 0.7 the same
    // parameter gains 0.166667. Once the result would pass the controller, the controller value
    // itself is taken and the record is hooked.
    const Case cases[] = {
        {"none applies at once", 0, {{0.2f, 0.9f, true, 0.9f, 0}}},
        {"knob applies at once", 4, {{0.2f, 0.9f, true, 0.9f, 0}}},
        {"hook: no last value, same side, crossing, then follows",
         1,
         {{0.5f, 0.2f, false, 0.5f, 0},
          {0.5f, 0.3f, false, 0.5f, 0},
          {0.5f, 0.6f, true, 0.6f, 1},
          {0.6f, 0.65f, true, 0.65f, 1}}},
        {"hook: a parameter moved elsewhere restarts the pickup",
         1,
         {{0.5f, 0.2f, false, 0.5f, 0}, {0.5f, 0.6f, true, 0.6f, 1}, {0.1f, 0.66f, false, 0.1f, 0}}},
        {"hook within 1/128 hooks without a last value", 1, {{0.5f, 0.505f, true, 0.505f, 1}}},
        {"scale within 1/128 hooks without a last value", 2, {{0.5f, 0.505f, true, 0.505f, 1}}},
        {"scale: controller has more room", 2, {{0.5f, 0.2f, false, 0.5f, 0}, {0.5f, 0.3f, true, 0.557143f, 0}}},
        {"scale: parameter has more room", 2, {{0.5f, 0.6f, false, 0.5f, 0}, {0.5f, 0.7f, true, 0.666667f, 0}}},
        {"scale: downwards", 2, {{0.5f, 0.45f, false, 0.5f, 0}, {0.5f, 0.4f, true, 0.4375f, 0}}},
        {"scale: catch-up passes the controller and hooks",
         2,
         {{0.2f, 0.8f, false, 0.2f, 0}, {0.2f, 0.9f, true, 0.9f, 1}}},
        {"hook: the same value twice is refused", 1, {{0.5f, 0.2f, false, 0.5f, 0}, {0.5f, 0.2f, false, 0.5f, 0}}},
        {"scale: the same value twice is refused",
         2,
         {{0.5f, 0.2f, false, 0.5f, 0}, {0.5f, 0.3f, true, 0.557143f, 0}, {0.557143f, 0.3f, false, 0.557143f, 0}}},
        {"an unknown mode refuses", 7, {{0.5f, 0.9f, false, 0.5f, 0}}},
        {"NaN never reaches the parameter", 0, {{0.5f, std::numeric_limits<float>::quiet_NaN(), false, 0.5f, 0}}},
    };
    for (const Case& c : cases) {
        auto manager = std::make_unique<TestAssignmentManager>();
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            // The parameter value comes from the table, not from the step before. That is how a
            // row can show a parameter moved elsewhere: 0.6 came out, but 0.1 goes in next.
            float value = s.p;
            const bool answer = manager->ConvertMidiValue(1, 74, 0, c.mode, s.w, value);
            EXPECT_EQ(answer, s.answer) << c.name << ", step " << i;
            EXPECT_NEAR(value, s.out, kTolerance) << c.name << ", step " << i;
            EXPECT_EQ(manager->GetTakeoverRecord(1, 74, 0).hooked, s.hooked) << c.name << ", step " << i;
            // -1 marks a record that has seen no controller value. All conversions here use bank
            // 1, so bank 0 must keep it.
            EXPECT_EQ(manager->GetTakeoverRecord(0, 74, 0).lastControllerValue, -1.0f)
                << c.name << ": bank 0 is not touched";
        }
    }
}

TEST(MidiTakeoverTest, GlobalModeFollowsTheManagersMode)
{
    // Mode 5 with the global mode 1 behaves exactly as mode 1, on the same steps.
    const Step hookSteps[] = {{0.5f, 0.2f, false, 0.5f, 0}, {0.5f, 0.3f, false, 0.5f, 0}, {0.5f, 0.6f, true, 0.6f, 1}};
    for (int mode : {1, 5}) {
        auto manager = std::make_unique<TestAssignmentManager>();
        manager->SetGlobalTakeoverMode(1);
        for (const Step& s : hookSteps) {
            float value = s.p;
            EXPECT_EQ(manager->ConvertMidiValue(0, 3, 2, mode, s.w, value), s.answer) << "mode " << mode;
            EXPECT_NEAR(value, s.out, kTolerance) << "mode " << mode;
        }
    }
    auto manager = std::make_unique<TestAssignmentManager>();
    manager->SetGlobalTakeoverMode(9);
    EXPECT_EQ(manager->GetGlobalTakeoverMode(), 0) << "outside 0..2 reads as none";
    // The jump from 0.2 to 0.9 tells the modes apart: with no last value, hook and scale would
    // refuse it, and only a mode that applies at once returns 0.9.
    float value = 0.2f;
    EXPECT_TRUE(manager->ConvertMidiValue(0, 3, 2, 5, 0.9f, value));
    EXPECT_EQ(value, 0.9f);
}

// The expected values follow from n = w * 128, held within 0 to 127. Below 64 the result is (64 +
// n) / 127, so n = 1 gives 65 / 127 = 0.511811. From 64 up it is (128 - n) / 127, so n = 65 gives
// 63 / 127 = 0.496063. Negative input and NaN count as n = 0, and 1.0 as n = 127.
TEST(MidiTakeoverTest, LegacyRelativeTurnsEncoderStepsIntoCentredValues)
{
    struct Row
    {
        float w, expected;
    };
    const Row rows[] = {
        {0.0f, 0.503937f},         {1.0f / 128.0f, 0.511811f}, {0.25f, 0.755906f},
        {0.5f, 0.503937f},         {65.0f / 128.0f, 0.496063f}, {127.0f / 128.0f, 0.007874f},
        {1.0f, 0.007874f},         {63.0f / 128.0f, 1.0f},      {-3.0f, 0.503937f},
        {std::numeric_limits<float>::quiet_NaN(), 0.503937f},
    };
    auto manager = std::make_unique<TestAssignmentManager>();
    for (const Row& r : rows) {
        // The starting value appears in no expected result, since mode 3 does not build on the
        // parameter's current value.
        float value = 0.3f;
        EXPECT_TRUE(manager->ConvertMidiValue(1, 10, 0, 3, r.w, value)) << "w " << r.w;
        EXPECT_NEAR(value, r.expected, kTolerance) << "w " << r.w;
    }
    EXPECT_EQ(manager->GetTakeoverRecord(1, 10, 0).lastControllerValue, -1.0f) << "mode 3 keeps no record";
}

TEST(MidiTakeoverTest, ResetsReachBothBanksAndOnlyTheirKey)
{
    auto manager = std::make_unique<TestAssignmentManager>();
    for (int bank : {0, 1}) {
        for (int controller : {74, 75}) {
            float value = 0.5f;
            // Equal parameter and controller values hook on the first call, so all four records
            // are hooked before the resets are tried.
            ASSERT_TRUE(manager->ConvertMidiValue(bank, controller, 0, 1, 0.5f, value));
        }
    }
    // A new assignment clears the records of its own controller in both banks; controller 75 must
    // stay hooked.
    ASSERT_TRUE(manager->SetMIDICCAssigned(7, 74, 0));
    for (int bank : {0, 1}) {
        EXPECT_EQ(manager->GetTakeoverRecord(bank, 74, 0).hooked, 0) << "bank " << bank;
        EXPECT_EQ(manager->GetTakeoverRecord(bank, 75, 0).hooked, 1) << "bank " << bank;
    }
    manager->SetPlaybackActive(true);
    EXPECT_TRUE(manager->IsPlaybackActive());
    for (int bank : {0, 1})
        EXPECT_EQ(manager->GetTakeoverRecord(bank, 75, 0).hooked, 0) << "playback start resets bank " << bank;

    // Out-of-range numbers touch no record and change nothing.
    float value = 0.4f;
    // Mode 0 would otherwise apply any number at once, so a refusal here can only come from the
    // key. Controllers end at 129 and banks at 1.
    EXPECT_FALSE(manager->ConvertMidiValue(1, 130, 0, 0, 0.9f, value));
    EXPECT_EQ(value, 0.4f);
    EXPECT_FALSE(manager->ConvertMidiValue(2, 1, 0, 0, 0.9f, value));
    EXPECT_EQ(value, 0.4f);
}
