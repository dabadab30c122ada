// Envelope timing, segment shapes and the gate logic, measured on the output samples.
#include "EnvelopeRun.h"

#include "engine/voice/env/FastPow2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using Kestova::dsp::LoudnessEnvelope;
using ZephTest::EnvelopeRun;
using Env = LoudnessEnvelope;

constexpr double kShapeTolerance = 1e-4; // fast 2^p and float phase accumulation

// The shortest attack is 0.002 s, which gives 48000 * 0.002 = 96 steps. A sample is written before
// its phase step, so sample 0 lies at phase 0, sample 95 at 95/96, and sample 96 is the first to
// reach 1, already as part of the decay.
TEST(LoudnessEnvelope, ShortestAttackAt48kReachesOneAtSample96)
{
    EnvelopeRun run(48000.0f, 1); // one-frame blocks: "OutState" per sample
    // Sustain 1 makes the decay flat, so sample 96 can be compared with 1 directly and not with a
    // falling curve.
    run.env.SetParameter(Env::kSustain, 1.0f);
    run.NoteOn();
    run.Blocks(200);
    // With one frame per block, an index into states is also a sample number.
    const auto firstDecay = std::find(run.states.begin(), run.states.end(), int(Env::kDecaySegment));
    // The state is read after each step: sample 95's step ends the attack.
    EXPECT_EQ(firstDecay - run.states.begin(), 95);
    EXPECT_LT(run.output[95], 0.999f) << "the attack's last sample";
    EXPECT_NEAR(run.output[96], 1.0f, 1e-5f) << "the first sample after 96 attack steps";
    // The last pair compared is samples 94 and 95, so the strict rise is demanded inside the
    // attack and not across its end.
    for (int i = 0; i < 95; ++i)
        ASSERT_LT(run.output[i], run.output[i + 1]) << "attack not rising at sample " << i;
}

// The value in seconds is compared with a count of samples, so a row holds rate * 0.002, as in
// 44100 * 0.002 = 88.2.
struct AttackLengthCase
{
    const char* name;
    float rate;
    double seconds;
};

TEST(LoudnessEnvelope, ShortestAttackLastsRateTimesTwoMilliseconds)
{
    const AttackLengthCase cases[] = {
        {"44.1k", 44100.0f, 88.2}, {"48k", 48000.0f, 96.0}, {"96k", 96000.0f, 192.0}, {"192k", 192000.0f, 384.0}};
    for (const AttackLengthCase& c : cases) {
        EnvelopeRun run(c.rate, 4);
        run.NoteOn();
        const long blocks = run.BlocksWhileState(Env::kAttackSegment, 10000);
        const double samples = static_cast<double>(blocks) * run.Frames();
        // The length is known in whole blocks of four frames. An attack of 88.2 samples can show
        // as 88 or 92, and 92 is 3.8 away, just inside the tolerance of one block.
        EXPECT_NEAR(samples, c.seconds, 4.0) << c.name;
    }
}

TEST(FastPow2, FollowsExp2WithinFitError)
{
    double worst = 0.0;
    for (float p = -20.0f; p <= 20.0f; p += 0.001f) {
        const double exact = std::exp2(static_cast<double>(p));
        // The error is taken relative to the exact value because the results span 2^-20 to 2^20.
        // One absolute bound would be far too loose at the low end or too tight at the high end.
        worst = std::max(worst, std::fabs(Kestova::dsp::FastPow2(p) - exact) / exact);
    }
    EXPECT_LT(worst, 1e-4);
    EXPECT_NEAR(Kestova::dsp::FastPow2(-1.0f), 0.5f, 2e-5f);
    EXPECT_NEAR(Kestova::dsp::FastPow2(0.0f), 1.0f, 1e-5f);
    // 2^-126 is about 1.2e-38, below the bound of 1e-37, so the clamped result still passes as
    // zero. At the other end 2^127, about 1.7e38, fits in a float, while 2^128 would overflow to
    // infinity.
    EXPECT_NEAR(Kestova::dsp::FastPow2(-1000.0f), 0.0f, 1e-37f) << "clamped at -126";
    EXPECT_TRUE(std::isfinite(Kestova::dsp::FastPow2(1000.0f))) << "clamped at 127";
    // A NaN exponent has to give some finite number; which one is left open here.
    EXPECT_TRUE(std::isfinite(Kestova::dsp::FastPow2(std::nanf(""))));
}

struct ShapeCase
{
    const char* name;
    Kestova::dsp::EnvelopeShape shape;
};

TEST(EnvelopeShape, NormalisersMatchTheShapesAndRiseFromZeroToOne)
{
    const ShapeCase cases[] = {
        {"attack", Kestova::dsp::kAttackShape}, {"decay", Kestova::dsp::kDecayShape},
        {"release", Kestova::dsp::kReleaseShape}};
    for (const ShapeCase& c : cases) {
        // nk is kept beside k and must equal 1 / (2^k - 1), the factor that brings the shape to 1
        // at phase 1. A k changed without its nk fails here.
        EXPECT_NEAR(c.shape.nk, 1.0 / (std::exp2(c.shape.k) - 1.0), 2e-5) << c.name;
        EXPECT_NEAR(c.shape(0.0f), 0.0, kShapeTolerance) << c.name;
        EXPECT_NEAR(c.shape(1.0f), 1.0, kShapeTolerance) << c.name;
        // 1/64 is exact in binary, so the steps add up without rounding and the loop reaches p = 1
        // as its 65th point. With a step such as 0.01 the end could be missed.
        for (float p = 0.0f; p <= 1.0f; p += 1.0f / 64)
            EXPECT_NEAR(c.shape(p), ZephTest::ExactShape(c.shape.k, p), kShapeTolerance) << c.name << " at " << p;
    }
}

// Each segment's samples against the exact shape at the phase of that sample. The segment
// times are set to 0.01 s (480 samples at 48 kHz); sustain 0 so decay = 1 - shape and the
// release starts at 1 (note-off in the attack's last sample is avoided: sustain 1 for it).
TEST(LoudnessEnvelope, SegmentsFollowTheirShapes)
{
    const double seconds = 0.01;
    // This inverts the knob curve min + (max - min) * expm1(c * n) / expm1(c) to find the knob
    // position for a wanted time. For 0.01 s it gives a normalized value of about 0.00746.
    const float normalized = static_cast<float>(std::log1p((seconds - 0.002) / (10.7 - 0.002) * std::expm1(3.63)) / 3.63);
    EnvelopeRun run(48000.0f, 1);
    run.env.SetParameter(Env::kAttack, normalized);
    run.NoteOn();
    run.Blocks(20);
    // The phase step comes from the time the envelope reports, not from 0.01, so rounding in the
    // float knob value does not count as a shape error. It is close to 1/480.
    const double increment = 1.0 / (48000.0 * run.env.GetPlain(Env::kAttack));
    for (int i = 0; i < 20; ++i)
        EXPECT_NEAR(run.output[i], ZephTest::ExactShape(Kestova::dsp::kAttackShape.k, i * increment), kShapeTolerance)
            << "attack sample " << i;

    // Both cases fall from 1 to 0 and so share one formula, 1 - shape. The decay does so because
    // sustain is 0, the release because sustain 1 holds the level at 1 until note-off.
    struct Case
    {
        const char* name;
        float sustain;
        int segment;
        double k;
        bool falling;
    };
    const Case cases[] = {{"decay to 0", 0.0f, Env::kDecaySegment, Kestova::dsp::kDecayShape.k, true},
                          {"release from 1", 1.0f, Env::kReleaseSegment, Kestova::dsp::kReleaseShape.k, true}};
    for (const Case& c : cases) {
        EnvelopeRun seg(48000.0f, 1);
        seg.env.SetParameter(Env::kSustain, c.sustain);
        seg.NoteOn();
        seg.BlocksWhileState(Env::kAttackSegment, 100000);
        // The release case first passes through its flat decay, so note-off arrives while the
        // level rests at 1.
        if (c.segment == Env::kReleaseSegment) {
            seg.BlocksWhileState(Env::kDecaySegment, 100000);
            seg.NoteOff();
        }
        // Clearing the samples makes index 0 the first sample of the measured segment, at phase 0.
        // Without this, i / 96.0 would not be the phase of sample i.
        seg.output.clear();
        seg.Blocks(90);
        // Decay and release keep their 0.002 s here, 96 samples, hence the division by 96.
        // Stopping at 90 keeps the comparison inside the segment.
        for (int i = 0; i < 90; ++i)
            EXPECT_NEAR(seg.output[i], 1.0 - ZephTest::ExactShape(c.k, i / 96.0), kShapeTolerance)
                << c.name << " sample " << i;
    }
}

struct SustainCase
{
    const char* name;
    float sustain;
};

TEST(LoudnessEnvelope, DecayLandsOnSustain)
{
    const SustainCase cases[] = {{"0", 0.0f}, {"0.3", 0.3f}, {"0.7", 0.7f}, {"1 (flat decay)", 1.0f}};
    for (const SustainCase& c : cases) {
        EnvelopeRun run(48000.0f, 1);
        run.env.SetParameter(Env::kSustain, c.sustain);
        // Settling comes after the sustain change and before the note, so that the decay is
        // measured towards a level at rest.
        run.Settle();
        run.NoteOn();
        run.BlocksWhileState(Env::kAttackSegment, 1000);
        const std::size_t decayStart = run.output.size();
        // Even with sustain 1, where there is nothing to fall, the decay must last at least one
        // block; the envelope may not jump straight to sustain.
        ASSERT_GT(run.BlocksWhileState(Env::kDecaySegment, 1000), 0) << c.name;
        run.Blocks(100);
        // Writing the bound as i + 1 < size avoids size - 1, which would wrap around on an empty
        // vector. The 1e-6 lets rounding raise a flat stretch slightly.
        for (std::size_t i = decayStart; i + 1 < run.output.size(); ++i)
            ASSERT_LE(run.output[i + 1], run.output[i] + 1e-6f) << c.name << ": decay rises at " << i;
        if (c.sustain == 1.0f) {
            for (std::size_t i = decayStart; i < run.output.size(); ++i)
                ASSERT_NEAR(run.output[i], 1.0f, 1e-5f) << c.name << ": sample " << i;
        }
        EXPECT_FLOAT_EQ(run.output.back(), c.sustain) << c.name;
        EXPECT_EQ(run.State(), Env::kSustainSegment) << c.name;
        // GetLevel is the value a release would start from, so it has to agree with the last
        // sample written.
        EXPECT_FLOAT_EQ(run.env.GetLevel(), c.sustain) << c.name;
    }
}

struct ReleaseCase
{
    const char* name;
    long samplesBeforeNoteOff; // after note-on; attack and decay 0.002 s, sustain 0.4
};

TEST(LoudnessEnvelope, ReleaseStartsFromTheLastValueAndEndsIdle)
{
    // The counts are placed around the segment borders: the attack covers samples 0 to 95, the
    // decay 96 to 191, and sustain follows. 50 and 130 therefore interrupt a segment half way, and
    // 1000 is well into the sustain.
    const ReleaseCase cases[] = {{"during attack", 50}, {"during decay", 130}, {"during sustain", 1000}};
    for (const ReleaseCase& c : cases) {
        EnvelopeRun run(48000.0f, 1);
        run.env.SetParameter(Env::kSustain, 0.4f);
        run.Settle();
        run.NoteOn();
        run.Blocks(c.samplesBeforeNoteOff);
        const float last = run.output.back();
        EXPECT_FLOAT_EQ(run.env.GetLevel(), last) << c.name;
        run.NoteOff();
        const std::size_t start = run.output.size();
        const long releaseBlocks = run.BlocksWhileState(Env::kReleaseSegment, 1000);
        // The release takes its full 96 samples from whatever level it starts at; a lower start
        // makes it shallower, not shorter.
        EXPECT_NEAR(releaseBlocks, 96, 1) << c.name;
        EXPECT_NEAR(run.output[start], last, 1e-4f) << c.name << ": the release's first sample";
        for (std::size_t i = start; i + 1 < run.output.size(); ++i)
            ASSERT_LE(run.output[i + 1], run.output[i]) << c.name << ": release rises at " << i;
        // The bound scales with the starting level, since a release from a low value would pass a
        // fixed bound too easily.
        EXPECT_LT(run.output.back(), last * 0.01f) << c.name << ": the release's last sample";
        EXPECT_EQ(run.State(), Env::kIdle) << c.name;
        run.Blocks(10);
        EXPECT_EQ(*std::max_element(run.output.end() - 10, run.output.end()), 0.0f) << c.name << ": silent when idle";
    }
}

TEST(LoudnessEnvelope, NoteOffWhileIdleDoesNothing)
{
    EnvelopeRun run(48000.0f);
    run.env.SetParameter(Env::kMidiNoteOn, 0.3f); // a changed gate value at or below 0.5
    run.Blocks(5);
    EXPECT_EQ(run.State(), Env::kIdle);
    EXPECT_EQ(*std::max_element(run.output.begin(), run.output.end()), 0.0f);

    // The second part repeats the check after a complete note, when the envelope has come back to
    // idle through its release and not from construction.
    run.NoteOn();
    run.Blocks(3);
    run.NoteOff();
    run.BlocksWhileState(Env::kReleaseSegment, 1000);
    ASSERT_EQ(run.State(), Env::kIdle);
    run.env.SetParameter(Env::kMidiNoteOn, 0.1f);
    run.Blocks(2);
    EXPECT_EQ(run.State(), Env::kIdle) << "a second note-off after the release";
    EXPECT_EQ(run.output.back(), 0.0f);
}

// A new note begins at 0 even while the old one still sounds; the attack does not pick up the
// current level.
TEST(LoudnessEnvelope, NoteOnRestartsTheAttackFromZero)
{
    EnvelopeRun run(48000.0f, 1);
    run.env.SetParameter(Env::kSustain, 0.8f);
    run.NoteOn();
    run.Blocks(500);
    run.NoteOff();
    run.Blocks(20);
    // This is a precondition: 20 samples into a 96-sample release the level must still be clearly
    // above 0. Otherwise the near-zero sample after the new note would prove nothing.
    ASSERT_GT(run.output.back(), 0.1f);
    run.NoteOn();
    run.Block();
    EXPECT_NEAR(run.output.back(), 0.0f, 1e-4f);
    EXPECT_EQ(run.State(), Env::kAttackSegment);
}

TEST(LoudnessEnvelope, SustainChangeGlidesOverAboutTenMilliseconds)
{
    EnvelopeRun run(48000.0f, 4);
    run.env.SetParameter(Env::kSustain, 0.2f);
    run.NoteOn();
    // 200 blocks of four frames are 800 samples, past the 192 of attack and decay, so the change
    // below meets a resting sustain.
    run.Blocks(200);
    ASSERT_EQ(run.State(), Env::kSustainSegment);
    run.env.SetParameter(Env::kSustain, 0.8f);
    const std::size_t change = run.output.size();
    run.Blocks(400);
    // The first sample may cover at most 3 percent of the jump, 0.218 here. A one-pole step of 1 -
    // e^(-5/480) covers about 1 percent.
    EXPECT_LT(run.output[change], 0.2f + 0.6f * 0.03f) << "no jump at the change";
    // A one-pole glide covers all but e^-5 of the jump in its time: 480 samples at 48 kHz.
    const double settled = 0.8 - 0.6 * std::exp(-5.0);
    const long reached = ZephTest::FirstIndexWhere(run.output, change, [&](float v) { return v >= settled; });
    EXPECT_NEAR(reached - static_cast<long>(change), 480, 3);
    // 1600 samples are more than three glide times, which leaves about e^-16.7 of the jump, too
    // little to show in a float at 0.8.
    EXPECT_FLOAT_EQ(run.output.back(), 0.8f);
}

// min, max and curve describe the knob of the parameter, and normalized is its position. The
// segment names the state whose blocks are counted.
struct TimeCase
{
    const char* name;
    Env::ParameterIndex parameter;
    int segment;
    double min, max, curve;
    float normalized;
};

double ExpectedSeconds(const TimeCase& c)
{
    // For the attack at 0.4 this gives 0.002 + 10.698 * expm1(1.452) / expm1(3.63), about 0.955 s.
    return ZephTest::ExpCurveSeconds(c.min, c.max, c.curve, c.normalized);
}

// Segment lengths measured in engine blocks through "OutState", across each time's knob curve.
TEST(LoudnessEnvelope, SegmentTimesFollowTheirKnobCurvesWithinOneBlock)
{
    const TimeCase times[] = {
        {"attack 0", Env::kAttack, Env::kAttackSegment, 0.002, 10.7, 3.63, 0.0f},
        {"attack 0.4", Env::kAttack, Env::kAttackSegment, 0.002, 10.7, 3.63, 0.4f},
        {"attack 0.75", Env::kAttack, Env::kAttackSegment, 0.002, 10.7, 3.63, 0.75f},
        {"attack 1", Env::kAttack, Env::kAttackSegment, 0.002, 10.7, 3.63, 1.0f},
        {"decay 0.3", Env::kDecay, Env::kDecaySegment, 0.002, 17.5, 4.5, 0.3f},
        {"decay 0.6", Env::kDecay, Env::kDecaySegment, 0.002, 17.5, 4.5, 0.6f},
        {"decay 1", Env::kDecay, Env::kDecaySegment, 0.002, 17.5, 4.5, 1.0f},
        {"release 0.2", Env::kRelease, Env::kReleaseSegment, 0.002, 13.2, 4.5, 0.2f},
        {"release 0.5", Env::kRelease, Env::kReleaseSegment, 0.002, 13.2, 4.5, 0.5f},
        {"release 1", Env::kRelease, Env::kReleaseSegment, 0.002, 13.2, 4.5, 1.0f},
    };
    const float rates[] = {44100.0f, 48000.0f, 96000.0f, 192000.0f};
    for (const float rate : rates) {
        for (const TimeCase& c : times) {
            EnvelopeRun run(rate);
            run.env.SetParameter(c.parameter, c.normalized);
            // Sustain 0.5 leaves the decay and the release a real distance to travel.
            run.env.SetParameter(Env::kSustain, 0.5f);
            run.Block();
            run.NoteOn();
            if (c.segment != Env::kAttackSegment)
                run.BlocksWhileState(Env::kAttackSegment, 100);
            // The segments ahead of the measured one keep 0.002 s, at most 384 samples at 192 kHz.
            // 100 blocks cover that from four frames a block upwards.
            if (c.segment == Env::kReleaseSegment) {
                run.BlocksWhileState(Env::kDecaySegment, 100);
                run.NoteOff();
            }
            // The limit is the expected count plus ten blocks, so a segment that does not end
            // fails the comparison and does not hang the test.
            const long limit = static_cast<long>(ExpectedSeconds(c) * rate / run.Frames()) + 10;
            // The segment starts inside the block in which the state changed to it.
            const long blocks = run.BlocksWhileState(c.segment, limit);
            ASSERT_GT(blocks, 0) << c.name << " at " << rate;
            const double expected = ExpectedSeconds(c) * rate;
            // Counting whole blocks can be off by up to one block, and the extra 1 leaves a sample
            // for rounding.
            EXPECT_NEAR(static_cast<double>(blocks * run.Frames()), expected, run.Frames() + 1.0)
                << c.name << " at " << rate << " Hz: expected " << ExpectedSeconds(c) << " s";
        }
    }
}

TEST(LoudnessEnvelope, TimeModulationInputsMoveAlongTheKnobCurve)
{
    EnvelopeRun run(48000.0f);
    run.env.SetParameter(Env::kAttack, 0.25f);
    // The modulation is added to the knob position before the curve is applied: 0.25 + 0.25 = 0.5,
    // about 1.5 s. The knob alone would give about 0.43 s, so a lost input shows clearly.
    run.rig.SetInput(1, 0.25f); // attack at normalized 0.5
    run.NoteOn();
    const long blocks = run.BlocksWhileState(Env::kAttackSegment, 100000);
    const double expected = ZephTest::ExpCurveSeconds(0.002, 10.7, 3.63, 0.5) * 48000.0;
    EXPECT_NEAR(static_cast<double>(blocks * run.Frames()), expected, run.Frames() + 1.0);
    EXPECT_FLOAT_EQ(run.env.GetParameter(Env::kAttack), 0.25f) << "the modulation leaves the parameter alone";
}

TEST(LoudnessEnvelope, ControlRateModeWritesOneSamplePerBlock)
{
    EnvelopeRun run(48000.0f);
    run.env.SetParameter(Env::kControlRate, 1.0f);
    run.env.SetParameter(Env::kAttack, 0.3f);
    run.env.SetParameter(Env::kSustain, 1.0f);
    run.NoteOn();
    const long attackBlocks = run.BlocksWhileState(Env::kAttackSegment, 100000);
    for (long b = 0; b < attackBlocks; ++b) {
        // A sample still at -7 was not written by the envelope. The value lies outside the output
        // range of 0 to 1 and cannot be confused with a level.
        const std::size_t first = static_cast<std::size_t>(b) * run.Frames();
        EXPECT_NE(run.output[first], -7.0f) << "block " << b << " sample 0";
        for (std::size_t i = first + 1; i < first + run.Frames(); ++i)
            ASSERT_EQ(run.output[i], -7.0f) << "block " << b << " wrote sample " << i - first;
        EXPECT_EQ(run.output[first], run.raw[b]) << "block " << b;
    }
    // Writing one sample per block must not change the timing: the phase still has to advance by a
    // whole block of frames, giving about 0.576 s at knob position 0.3.
    const double expected = ZephTest::ExpCurveSeconds(0.002, 10.7, 3.63, 0.3) * 48000.0;
    EXPECT_NEAR(static_cast<double>(attackBlocks * run.Frames()), expected, run.Frames() + 1.0);
}

TEST(LoudnessEnvelope, OutStateWalksThroughTheSegmentsAndPhaseStaysBelowOne)
{
    EnvelopeRun run(48000.0f, 4);
    run.env.SetParameter(Env::kSustain, 0.5f);
    run.NoteOn();
    std::string seen;
    // 120 blocks of four frames leave room for the whole walk: attack and decay take 24 blocks
    // each, sustain holds until note-off at block 60, and the release ends about 24 blocks later.
    for (int b = 0; b < 120; ++b) {
        run.Block();
        const float phase = run.env.GetPlain(Env::kOutStatePhase);
        ASSERT_GE(phase, 0.0f);
        ASSERT_LT(phase, 1.0f);
        if (b == 60)
            run.NoteOff();
        // A digit is added when the state differs from the last one seen, so the string lists the
        // order of states and not their lengths.
        if (seen.empty() || seen.back() != char('0' + run.State()))
            seen += char('0' + run.State());
    }
    EXPECT_EQ(seen, "12340");
    EXPECT_FALSE(run.env.IsChanged(Env::kOutState)) << "state is published without marking it changed";
}

TEST(LoudnessEnvelope, VolumeScalesTheOutputButNotTheRawValue)
{
    EnvelopeRun run(48000.0f);
    run.env.SetParameter(Env::kSustain, 0.8f);
    run.env.SetParameter(Env::kVolume, 0.5f);
    run.NoteOn();
    run.Blocks(100);
    // The raw value stays at the sustain level 0.8, while the output is 0.8 * 0.5 = 0.4. With the
    // modulation below, volume becomes 0.75 and the output 0.8 * 0.75 = 0.6.
    EXPECT_NEAR(run.output.back(), 0.4f, 1e-6f);
    EXPECT_NEAR(run.raw.back(), 0.8f, 1e-6f);
    run.rig.SetInput(0, 0.5f); // + 0.25 normalized volume
    run.Blocks(100);
    EXPECT_NEAR(run.output.back(), 0.6f, 1e-6f);
}

TEST(LoudnessEnvelope, ResetReturnsToIdleAndClearsTheGate)
{
    EnvelopeRun run(48000.0f);
    run.NoteOn();
    run.Blocks(3);
    run.env.Reset(false);
    EXPECT_EQ(run.State(), Env::kIdle);
    // The gate acts on a changed value. If Reset left it at 1, the next note-on would write the
    // same value and start nothing.
    EXPECT_EQ(run.env.GetPlain(Env::kMidiNoteOn), 0.0f);
    run.Block();
    EXPECT_EQ(run.output.back(), 0.0f);
    run.NoteOn(); // 1 again differs from the cleared gate
    run.Block();
    EXPECT_EQ(run.State(), Env::kAttackSegment);
}

} // namespace
