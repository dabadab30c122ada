// The generator base measured on rendered LFO output: free and synced rates, start phase,
// trigger modes, song-position following, key tracking, swing and control rate.
#include "LfoRig.h"

#include "basictools/Exception.h"
#include "engine/voice/gen/Observable.h"
#include "engine/voice/lfo/LFO.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using Kestova::dsp::IGenerator;
using Kestova::dsp::LFO;
using ZephTest::Gaps;
using ZephTest::GenRig;
using ZephTest::RampCycleStarts;
using ZephTest::SetFreeRateHz;

using ZephTest::kRate;
// A dsp::LFO drawing a rising ramp (output = 2 phase - 1), so phases and cycle starts can be
// read from its output.
std::unique_ptr<LFO> RampLfo(std::int32_t mode, float freeHz = 1.0f)
{
    // The LFO is returned before it has a sample rate. Callers finish setting parameters, then
    // call SetSampleRate, then build a GenRig around it. The rig keeps a reference, so the
    // returned pointer must outlive the rig.
    auto lfo = std::make_unique<LFO>("LFO");
    lfo->SeedRandom(7);
    lfo->SetPlainParameter(LFO::kWaveform, LFO::kRampUp);
    lfo->SetPlainParameter(IGenerator::kMode, static_cast<float>(mode));
    // This also redefines the free rate's range as 0 to 1000 Hz before storing the value, so a
    // plain rate written later is read against that range.
    SetFreeRateHz(*lfo, freeHz);
    return lfo;
}

TEST(Generator, FreeOneHertzHasAPeriodOf48000Samples)
{
    auto lfo = RampLfo(2, 1.0f);
    lfo->SetSampleRate(kRate);
    GenRig rig(*lfo, kRate, LFO::kInputCount, LFO::kOutputCount);
    // RampCycleStarts finds drops, and the start at sample 0 has no drop before it. In 4.5 s a 1
    // Hz ramp drops at about 1, 2, 3 and 4 s, which gives the four starts required below.
    const auto starts = RampCycleStarts(rig.Render(rig.BlocksFor(4.5))[0]);
    ASSERT_GE(starts.size(), 4u);
    for (double gap : Gaps(starts))
        EXPECT_NEAR(gap, 48000.0, rig.Frames()) << "period in samples";
}

TEST(Generator, SyncedRatesFollowTheNoteTableAndType)
{
    struct Case
    {
        const char* name;
        float rateIndex; // default table: 8, 4, 2, 1, 1/2, 1/4, ...
        float type; // 0 straight, 1 triplet, 2 dotted
        float tempo;
        double expectedHz;
    };
    // A bar has four beats, so at 120 BPM it lasts 2 s, or 0.5 Hz. A triplet shortens the period
    // to two thirds (0.75 Hz) and a dotted note stretches it by 1.5 (0.333 Hz). Two bars at 90 BPM
    // give 90 / 240 / 2 = 0.1875 Hz. Index 8 is 1/32 of a bar, 2 s / 32, or 16 Hz.
    const Case cases[] = {
        {"1 bar at 120 BPM", 3, 0, 120, 0.5},          {"1 bar triplet", 3, 1, 120, 0.5 / 0.6666667},
        {"1 bar dotted", 3, 2, 120, 0.5 / 1.5},        {"quarter note at 120 BPM", 5, 0, 120, 2.0},
        {"2 bars at 90 BPM", 2, 0, 90, 90.0 / 240 / 2}, {"1/32 at 120 BPM", 8, 0, 120, 16.0},
    };
    for (const Case& c : cases) {
        auto lfo = RampLfo(1);
        lfo->SetPlainParameter(IGenerator::kMidiSync, 1.0f);
        lfo->SetPlainParameter(IGenerator::kRateSynced, c.rateIndex);
        lfo->SetPlainParameter(IGenerator::kRateSyncedType, c.type);
        lfo->SetSampleRate(kRate);
        GenRig rig(*lfo, kRate, LFO::kInputCount, LFO::kOutputCount);
        // The rig starts at 120 BPM, so the tempo has to be replaced before the first block is
        // rendered.
        rig.context.mTempo = c.tempo;
        const double period = kRate / c.expectedHz;
        // The render length scales with the period, so slow and fast cases both show three drops
        // within 3.5 cycles. At 0.5 Hz the period is 96000 samples and the render lasts 7 s.
        const auto starts = RampCycleStarts(rig.Render(rig.BlocksFor(3.5 * period / kRate))[0]);
        ASSERT_GE(starts.size(), 3u) << c.name;
        for (double gap : Gaps(starts))
            EXPECT_NEAR(gap, period, 2.0) << c.name;
        // The reported rate is checked apart from the audio, with a tolerance relative to the rate
        // so that 0.1875 Hz and 16 Hz are held to the same precision.
        EXPECT_NEAR(lfo->GetCurrentRateHz(), c.expectedHz, 1e-4 * c.expectedHz) << c.name;
    }
}

TEST(Generator, PhaseInitStartsEachCycleAtItsPhase)
{
    struct Case
    {
        const char* name;
        bool synced;
        float degrees;
        float startPhase;
    };
    // The start phase is degrees / 360, so 90 gives 0.25 and 270 gives 0.75. Free cases run at 10
    // Hz and the synced one at 4 Hz.
    const Case cases[] = {{"free 90", false, 90, 0.25f}, {"synced 90", true, 90, 0.25f},
                          {"free 0", false, 0, 0.0f},    {"free 270", false, 270, 0.75f}};
    for (const Case& c : cases) {
        auto lfo = RampLfo(1, 10.0f);
        lfo->SetPlainParameter(IGenerator::kPhaseInit, c.degrees);
        lfo->SetPlainParameter(IGenerator::kMidiSync, c.synced ? 1.0f : 0.0f);
        lfo->SetPlainParameter(IGenerator::kRateSynced, 6); // 1/8 bar: 4 Hz at 120 BPM
        lfo->SetSampleRate(kRate);
        GenRig rig(*lfo, kRate, LFO::kInputCount, LFO::kOutputCount);
        const auto out = rig.Render(rig.BlocksFor(1.0))[0];
        // The ramp is 2 x phase - 1, so (out + 1) / 2 gives the phase back. The first sample must
        // already sit at the start phase, with no step added.
        EXPECT_NEAR((out[0] + 1.0f) / 2.0f, c.startPhase, 1e-5f) << c.name << ": first sample";
        // Every later cycle starts where the phase crosses the start phase: right after the
        // drop when the start is 0, else where the ramp passes 2 x start - 1.
        const float level = 2.0f * c.startPhase - 1.0f;
        // Only upward crossings count, so the drop from 1 to -1 is not taken for one. At 10 Hz the
        // ramp climbs about 0.0004 per sample, so the first sample at or above the level lies well
        // within the 2e-3 allowed.
        int crossings = 0;
        for (std::size_t n = 1; n < out.size(); ++n)
            if (c.startPhase > 0.0f && out[n - 1] < level && out[n] >= level) {
                EXPECT_NEAR(out[n], level, 2e-3f) << c.name << " at " << n;
                ++crossings;
            }
        if (c.startPhase > 0.0f) {
            // At 4 Hz the level is passed again after 0.25, 0.5 and 0.75 s, hence at least three.
            // With a start of 0 the level is -1, which the ramp does not rise through, so the
            // first sample alone is tested.
            EXPECT_GE(crossings, 3) << c.name;
        }
    }
}

TEST(Generator, PhaseInitChangedWhileRunningShiftsThePhase)
{
    auto lfo = RampLfo(1, 1.0f);
    lfo->SetSampleRate(kRate);
    GenRig rig(*lfo, kRate, LFO::kInputCount, LFO::kOutputCount);
    const auto before = rig.Render(100)[0];
    // Taken just before the parameter changes, so a cycle start caused by the shift would raise
    // it.
    const float counter = lfo->GetCycleCounter();
    lfo->SetPlainParameter(IGenerator::kPhaseInit, 90.0f);
    const auto after = rig.Render(1)[0];
    // The next sample must hold the last phase plus 90 / 360 plus one normal step of 1 / 48000.
    // The phase is still near 0.1 after 100 blocks, so it moves to about 0.35 and no ordinary wrap
    // can alter the counter.
    const float expected = std::fmod((before.back() + 1.0f) / 2.0f + 0.25f + 1.0f / kRate, 1.0f);
    EXPECT_NEAR((after[0] + 1.0f) / 2.0f, expected, 1e-4f);
    EXPECT_EQ(lfo->GetCycleCounter(), counter) << "no cycle starts from the shift";
}

TEST(Generator, TriggerModes)
{
    // 10 Hz, one second, with a gate (0 then 1) at block 510 (0.51 s, a tenth into a cycle).
    struct Case
    {
        const char* name;
        std::int32_t mode;
        std::size_t startsBeforeGate; // cycle starts seen in the first 0.5 s
        bool gateRestarts;
    };
    // At 10 Hz the ramp drops at 0.1, 0.2, 0.3, 0.4 and 0.5 s, so a repeating mode shows five
    // starts before the gate at 0.51 s. The one-shot holds at the end of its cycle without
    // dropping, hence 0.
    const Case cases[] = {{"mode 0 one-shot", 0, 0, true}, {"mode 1 retrigger", 1, 5, true},
                          {"mode 2 free", 2, 5, false}};
    for (const Case& c : cases) {
        auto lfo = RampLfo(c.mode, 10.0f);
        lfo->SetSampleRate(kRate);
        GenRig rig(*lfo, kRate, LFO::kInputCount, LFO::kOutputCount);
        const std::uint32_t gateBlock = 510;
        const auto out = rig.Render(1000, [&](std::uint32_t block, GenRig&) {
            // The gate is lowered one block earlier so that the write of 1 is a rising edge,
            // whatever value the gate input held before.
            if (block == gateBlock - 1)
                lfo->SetParameter(IGenerator::kGateIn, 0.0f);
            if (block == gateBlock)
                lfo->SetParameter(IGenerator::kGateIn, 1.0f);
        })[0];
        const std::size_t gateSample = gateBlock * rig.Frames();
        std::size_t before = 0;
        // The comparison is strict because a restart makes the ramp drop exactly at gateSample,
        // and that drop belongs to the gate and not to the free run.
        for (std::size_t s : RampCycleStarts(out))
            before += s < gateSample ? 1 : 0;
        EXPECT_EQ(before, c.startsBeforeGate) << c.name;
        // Block 510 starts at sample 24480, where an undisturbed 10 Hz ramp has run 5.1 cycles.
        // Mode 2 must therefore read 0.1 here, while the other two read 0.
        const float atGate = (out[gateSample] + 1.0f) / 2.0f;
        if (c.gateRestarts)
            EXPECT_NEAR(atGate, 0.0f, 1e-6f) << c.name << ": the gate restarts the cycle";
        else
            EXPECT_NEAR(atGate, std::fmod(gateSample * 10.0 / kRate, 1.0), 1e-3) << c.name << ": the gate is ignored";
        if (c.mode == 0) {
            // After one full cycle the phase holds just below the start phase.
            EXPECT_NEAR(out[gateSample - 1], 1.0f, 1e-5f) << c.name;
            // Both samples lie long after the single cycle ended at 0.1 s. Exact equality shows
            // that the held phase does not creep.
            EXPECT_EQ(out[gateSample - 1], out[gateSample - 1000]) << c.name << ": held";
            // The retriggered cycle runs from 0.51 to 0.61 s, so the last sample at 1 s is again
            // in the hold.
            EXPECT_NEAR(out.back(), 1.0f, 1e-5f) << c.name << ": holds again after the retriggered cycle";
        }
    }
}

TEST(Generator, ModeTwoRestartsWithTheTransportAndModeOneShiftsInstead)
{
    for (std::int32_t mode : {1, 2}) {
        auto lfo = RampLfo(mode);
        lfo->SetPlainParameter(IGenerator::kMidiSync, 1.0f);
        lfo->SetPlainParameter(IGenerator::kRateSynced, 5); // 1/4 bar: 2 Hz
        lfo->SetSampleRate(kRate);
        GenRig rig(*lfo, kRate, LFO::kInputCount, LFO::kOutputCount);
        rig.context.mPlaying = true;
        rig.Render(rig.BlocksFor(0.3));
        rig.context.mPlaying = false;
        // The transport is stopped for 0.1 s while rendering goes on. The last sample of this
        // stretch is what mode 1 is compared with.
        const auto stopped = rig.Render(rig.BlocksFor(0.1))[0];
        rig.context.mPlaying = true;
        // For mode 1 the song position stays where it stopped, because the rig advances it only
        // while playing. For mode 2 it goes back to the start together with the transport.
        if (mode == 2)
            rig.SetSongPosition(0.0); // played again from the start
        const auto restarted = rig.Render(1)[0];
        const float phase = (restarted[0] + 1.0f) / 2.0f;
        if (mode == 2) {
            EXPECT_NEAR(phase, 0.0f, 1e-6f) << "mode 2: starting the transport restarts the phase";
        } else {
            // One step at 2 Hz is 2 / 48000 of a cycle, so the first sample after the restart must
            // lie exactly one step past the last stopped one. fmod covers a wrap between the two.
            const float continued = std::fmod((stopped.back() + 1.0f) / 2.0f + 2.0f / kRate, 1.0f);
            EXPECT_NEAR(phase, continued, 1e-4f) << "mode 1: the phase carries on";
        }
    }
}

TEST(Generator, BackwardSongPositionJumpKeepsSyncedPhaseContinuous)
{
    struct Case
    {
        const char* name;
        std::int32_t mode;
        double jumpBeats;
    };
    // A negative jumpBeats marks a jump to position 0; the other values are distances to go back.
    const Case cases[] = {{"mode 1, back 7.3 beats", 1, 7.3}, {"mode 1, back to 0", 1, -1.0},
                          {"mode 0, back 3 beats", 0, 3.0}};
    for (const Case& c : cases) {
        auto lfo = RampLfo(c.mode);
        lfo->SetPlainParameter(IGenerator::kMidiSync, 1.0f);
        lfo->SetPlainParameter(IGenerator::kRateSynced, 4); // 1/2 bar: 1 Hz at 120 BPM
        lfo->SetSampleRate(kRate);
        GenRig rig(*lfo, kRate, LFO::kInputCount, LFO::kOutputCount);
        rig.context.mPlaying = true;
        // Starting at beat 16 leaves room to go back. The jump comes after 301 blocks, near beat
        // 16.6, so 7.3 beats back still lands at about 9.3.
        rig.SetSongPosition(16.0);
        rig.Render(1);
        const std::uint32_t jumpBlock = 300;
        const auto out = rig.Render(600, [&](std::uint32_t block, GenRig& r) {
            // The rig runs this callback before it copies the song position into the context, so
            // block 300 is the first to see the new position.
            if (block == jumpBlock)
                r.SetSongPosition(c.jumpBeats < 0 ? 0.0 : r.SongPosition() - c.jumpBeats);
        })[0];
        // A phase taken straight from the song position would break here: 7.3 beats are 3.65
        // cycles at 1 Hz, a shift of 0.65 cycle or 1.3 in the output. The test allows 1e-4 around
        // the normal step.
        const double step = 2.0 / kRate; // 1 Hz ramp from -1 to 1
        // The window covers two blocks on either side of the jump. The one-shot case is still
        // inside its first 1 s cycle there, so its phase is moving and not held.
        const std::size_t from = (jumpBlock - 2) * rig.Frames();
        const std::size_t to = (jumpBlock + 2) * rig.Frames();
        for (std::size_t n = from; n < to; ++n) {
            double d = out[n] - out[n - 1];
            if (d < -1.0)
                d += 2.0; // a regular wrap
            ASSERT_NEAR(d, step, 1e-4) << c.name << " at sample " << n;
        }
    }
}

// A generator that binds the key-tracking-amount input (input 1) and writes its phase on output
// 0 and its triggers on output 1.
class TrackingProbe : public IGenerator
{
public:
    TrackingProbe() : IGenerator("Probe", 2, 2, {})
    {
        // Key tracking works only for a generator that makes this binding, which the plain LFO
        // does not do. The range set next makes the amount a percentage from 0 to 100.
        SetKbTrackingAmountInput(true, 1);
        InitParameter(kKbTrackingAmount, 1, 0.0f, 100.0f, 1.0f, 0.5f, false);
    }

protected:
    // Copies the base's phase and trigger buffers to the outputs unshaped, so tests can time
    // triggers directly instead of finding them in a waveform. The output count is checked first,
    // so the probe also runs with fewer than two outputs.
    void RenderOutput(const Kestova::dsp::ProcessContext& context) override
    {
        for (std::uint32_t j = 0; j < context.mFrames; ++j) {
            if (context.mOutputsNb > 0)
                context.mOutputs[0][j] = PhaseBuffer()[j];
            if (context.mOutputsNb > 1)
                context.mOutputs[1][j] = TriggerBuffer()[j];
        }
    }
};

// Averages the distance between triggers and turns it into a rate: gaps of 6000 samples give 48000
// / 6000 = 8 Hz. With fewer than two triggers there is no gap, and the result is 0 instead of a
// division by zero.
double MeasuredHz(const ZephTest::Signal& triggers)
{
    std::vector<std::size_t> starts;
    for (std::size_t n = 0; n < triggers.size(); ++n)
        if (triggers[n] > 0.5f)
            starts.push_back(n);
    const auto gaps = Gaps(starts);
    if (gaps.empty())
        return 0.0;
    double sum = 0.0;
    for (double g : gaps)
        sum += g;
    return kRate / (sum / gaps.size());
}

TEST(Generator, KeyTrackingScalesTheRateWithTheKey)
{
    struct Case
    {
        const char* name;
        bool tracking;
        float amount; // percent
        float keyHz;
        bool synced;
        double factor;
    };
    // The expected factor is 2 to the power of octaves above middle C times the amount. 523.25 Hz
    // is one octave up, so 100 % gives 2 and 50 % gives the square root of 2. Synced rates round
    // the octaves to a whole number first, so the result stays on a power of two: 1.4 becomes 1
    // (x2) and 1.6 becomes 2 (x4).
    const Case cases[] = {
        {"off", false, 100, 523.2511f, false, 1.0},
        {"octave up doubles", true, 100, 523.2511f, false, 2.0},
        {"middle C keeps the rate", true, 100, 261.6256f, false, 1.0},
        {"octave down halves", true, 100, 130.8128f, false, 0.5},
        {"half amount: half an octave", true, 50, 523.2511f, false, std::sqrt(2.0)},
        {"synced: 1.4 octaves rounds to 1", true, 100, 261.6256f * 2.6390158f, true, 2.0},
        {"synced: 1.6 octaves rounds to 2", true, 100, 261.6256f * 3.0314331f, true, 4.0},
    };
    for (const Case& c : cases) {
        TrackingProbe probe;
        // The free rate and the synced rate below are both 4 Hz, so one division by 4 gives the
        // factor in either case.
        SetFreeRateHz(probe, 4.0f);
        probe.SetPlainParameter(IGenerator::kMode, 1);
        probe.SetPlainParameter(IGenerator::kMidiSync, c.synced ? 1.0f : 0.0f);
        probe.SetPlainParameter(IGenerator::kRateSynced, 6); // 1/8 bar: 4 Hz at 120 BPM
        probe.SetParameter(IGenerator::kKbTracking, c.tracking ? 1.0f : 0.0f);
        probe.SetPlainParameter(IGenerator::kKbTrackingAmount, c.amount);
        probe.SetPlainParameter(IGenerator::kKbTrackingFreq, c.keyHz);
        probe.SetSampleRate(kRate);
        GenRig rig(probe, kRate, 2, 2);
        // Input 1 is the one bound to the tracking amount. With no signal there, the amount comes
        // from the parameter set above.
        rig.Disconnect(1);
        const double hz = MeasuredHz(rig.Render(rig.BlocksFor(3.0))[1]);
        EXPECT_NEAR(hz / 4.0, c.factor, 2e-3 * c.factor) << c.name;
    }
}

TEST(Generator, KeyTrackingHasNoEffectWithoutTheAmountBinding)
{
    auto lfo = RampLfo(1, 4.0f);
    lfo->SetParameter(IGenerator::kKbTracking, 1.0f);
    lfo->SetParameter(IGenerator::kKbTrackingAmount, 1.0f);
    // This key is two octaves above middle C. Tracking would raise 4 Hz to 16 Hz and shorten the
    // period to 3000 samples; the expected 12000 is the untracked 4 Hz.
    lfo->SetPlainParameter(IGenerator::kKbTrackingFreq, 1046.5f);
    lfo->SetSampleRate(kRate);
    GenRig rig(*lfo, kRate, LFO::kInputCount, LFO::kOutputCount);
    for (double gap : Gaps(RampCycleStarts(rig.Render(rig.BlocksFor(2.0))[0])))
        EXPECT_NEAR(gap, 12000.0, 1.0);
}

TEST(Generator, SwingParameterReachesTheWholeRange)
{
    struct Case
    {
        float normalized;
        bool on;
        float amount;
    };
    // Zero turns swing off. Anything above it is on, with the amount held between 0.01 and 0.99:
    // 0.005 is raised to 0.01 and 1.0 is lowered to 0.99, so neither cycle of a pair shrinks to
    // nothing.
    const Case cases[] = {{0.0f, false, 0.01f}, {0.005f, true, 0.01f}, {0.6f, true, 0.6f}, {1.0f, true, 0.99f}};
    for (const Case& c : cases) {
        auto lfo = RampLfo(1);
        lfo->SetParameter(IGenerator::kSwing, c.normalized);
        lfo->SetSampleRate(kRate);
        GenRig rig(*lfo, kRate, LFO::kInputCount, LFO::kOutputCount);
        // The swing state is read after one block has been processed with the new value.
        rig.Render(1);
        EXPECT_EQ(lfo->IsSwingOn(), c.on) << c.normalized;
        if (c.on) {
            EXPECT_NEAR(lfo->GetSwingAmount(), c.amount, 1e-6f) << c.normalized;
        }
        // The stored parameter is not limited the way the amount is: 0.005 still reads back as 0.5
        // percent although the amount in use is 0.01.
        EXPECT_NEAR(lfo->GetPlain(IGenerator::kSwing), 100.0f * c.normalized, 1e-3f) << "plain is percent";
    }
}

// Cycle lengths with swing 0.6: the first cycle of each pair takes 60 % of the pair, so long
// over short is 0.6 / 0.4 = 1.5, free and synced.
TEST(Generator, SwingSixtyPercentMakesLongAndShortCycles)
{
    for (bool synced : {false, true}) {
        auto lfo = std::make_unique<LFO>("LFO");
        lfo->SeedRandom(11);
        // A held random value changes at each cycle start, so the distance between changes is the
        // cycle length. The fixed seed makes the sequence of values the same on each run.
        lfo->SetPlainParameter(LFO::kWaveform, LFO::kSampleAndHold);
        lfo->SetPlainParameter(IGenerator::kMode, 1);
        SetFreeRateHz(*lfo, 4.0f);
        lfo->SetPlainParameter(IGenerator::kMidiSync, synced ? 1.0f : 0.0f);
        lfo->SetPlainParameter(IGenerator::kRateSynced, 6); // 4 Hz at 120 BPM
        lfo->SetParameter(IGenerator::kSwing, 0.6f);
        lfo->SetSampleRate(kRate);
        GenRig rig(*lfo, kRate, LFO::kInputCount, LFO::kOutputCount);
        const auto starts = ZephTest::ChangeIndices(rig.Render(rig.BlocksFor(3.0))[0]);
        const auto gaps = Gaps(starts);
        ASSERT_GE(gaps.size(), 6u) << (synced ? "synced" : "free");
        // Two cycles at 4 Hz last 24000 samples. Swing of 0.6 splits them into 14400 and 9600.
        const double pair = 2.0 * kRate / 4.0;
        for (std::size_t i = 0; i + 1 < gaps.size(); i += 2) {
            // The start at sample 0 is not a change, so the first gap found is the second, short
            // cycle. Taking the larger and smaller of two neighbours makes the check independent
            // of which one comes first.
            const double longGap = std::max(gaps[i], gaps[i + 1]);
            const double shortGap = std::min(gaps[i], gaps[i + 1]);
            EXPECT_NEAR(longGap / shortGap, 1.5, 0.01) << (synced ? "synced" : "free") << " pair " << i / 2;
            EXPECT_NEAR(longGap + shortGap, pair, 4.0) << (synced ? "synced" : "free") << " pair " << i / 2;
        }
    }
}

TEST(Generator, ControlRateWritesOneStepPerBlock)
{
    auto lfo = RampLfo(1, 2.0f);
    lfo->SetParameter(IGenerator::kControlRate, 1.0f);
    lfo->SetSampleRate(kRate);
    GenRig rig(*lfo, kRate, LFO::kInputCount, LFO::kOutputCount);
    const auto out = rig.Render(rig.BlocksFor(2.0))[0];
    const std::uint32_t frames = rig.Frames();
    // The rig zeroes its output buffers once and does not clear them between blocks, so a non-zero
    // value written past the first sample of a block would show here.
    for (std::size_t n = 0; n < out.size(); ++n) {
        if (n % frames != 0) {
            ASSERT_EQ(out[n], 0.0f) << "sample " << n;
        }
    }
    // The block values still follow a 2 Hz ramp: one block of phase per block.
    const float first = (out[frames] + 1.0f) / 2.0f;
    const float second = (out[2 * frames] + 1.0f) / 2.0f;
    // At 2 Hz one block of 48 samples advances the phase by 2 x 48 / 48000 = 0.002, so the single
    // step per block has to cover the whole block's time.
    EXPECT_NEAR(second - first, 2.0f * frames / kRate, 1e-5f);
}

TEST(Generator, SyncedRateTableCanBeReplaced)
{
    auto lfo = RampLfo(1);
    lfo->SetSyncedRates({4.0f, 2.0f, 1.0f});
    // The parameter is an index into the table, so three rates give an upper bound of 2.
    EXPECT_FLOAT_EQ(lfo->Parameter(IGenerator::kRateSynced).mUpperBound, 2.0f);
    try {
        lfo->SetSyncedRates({1.0f, 0.0f});
        FAIL() << "a zero rate must be refused";
    } catch (const Kestova::CException& e) {
        // rfind with position 0 tests for a prefix, so the message may go on after this sentence.
        EXPECT_EQ(std::string(e.what()).rfind("Synced rate table must hold finite rates above 0.", 0), 0u) << e.what();
    }
    EXPECT_EQ(lfo->GetSyncedRates().size(), 3u) << "the table in use is kept";
}

TEST(Generator, ObserversHearEveryWriteAndAreDetachedWithTheGenerator)
{
    // Records how often it was called and with what, so the test can tell a missed call from one
    // with a wrong index or value.
    struct Counter : Kestova::dsp::GeneratorObserver<LFO>
    {
        int calls = 0;
        std::uint32_t lastIndex = 0;
        float lastValue = -1.0f;
        void OnParameterWritten(std::uint32_t index, float normalized) override
        {
            ++calls;
            lastIndex = index;
            lastValue = normalized;
        }
    };
    Counter first;
    Counter second;
    {
        // The inner scope destroys the generator before its observers, so their links can be
        // checked after it is gone.
        Kestova::dsp::Observable<LFO> observed("LFO");
        observed.AddObserver(first);
        observed.AddObserver(second);
        observed.SetParameter(LFO::kAmp, 0.25f);
        observed.SetPlainParameter(IGenerator::kPhaseInit, 180.0f);
        EXPECT_EQ(first.calls, 2);
        EXPECT_EQ(second.calls, 2);
        EXPECT_EQ(second.lastIndex, IGenerator::kPhaseInit);
        // 180 of 360 degrees is 0.5, the normalized form observers receive whichever setter was
        // used.
        EXPECT_NEAR(second.lastValue, 0.5f, 1e-6f) << "plain writes pass the normalized value";
        observed.RemoveObserver(first);
        observed.SetParameter(LFO::kAmp, 0.5f);
        EXPECT_EQ(first.calls, 2);
        EXPECT_EQ(second.calls, 3);
        EXPECT_EQ(second.GetObserved(), &observed);
    }
    // The generator's end must clear the observer's pointer, or it would keep naming a destroyed
    // object.
    EXPECT_EQ(second.GetObserved(), nullptr);
}

TEST(Generator, AnObserverThatDiesFirstLeavesTheList)
{
    struct Counter : Kestova::dsp::GeneratorObserver<LFO>
    {
        int calls = 0;
        void OnParameterWritten(std::uint32_t, float) override { ++calls; }
    };
    Kestova::dsp::Observable<LFO> observed("LFO");
    Counter kept;
    {
        Counter shortLived;
        // The observer that dies is added first and the survivor after it, so removing the first
        // must leave the second attached.
        observed.AddObserver(shortLived);
        observed.AddObserver(kept);
    }
    // Under ASan a dangling link would be a use after free here and at the generator's end.
    observed.SetParameter(LFO::kAmp, 0.25f);
    EXPECT_EQ(kept.calls, 1);
    EXPECT_EQ(kept.GetObserved(), &observed);
}

} // namespace

namespace {

// The trigger buffer through control-rate switches and shorter blocks: after each block every
// entry between the steps it ran and its frame count is +0 (as a full clear leaves it), cycle
// starts show at per-sample positions, and the entries past a shorter block are untouched.
TEST(Generator, TriggerBufferIsClearPastTheStepsOfEveryBlock)
{
    auto lfo = RampLfo(1, 700.0f); // a cycle start every 68.6 samples
    lfo->SetSampleRate(kRate);
    GenRig rig(*lfo, kRate, LFO::kInputCount, LFO::kOutputCount);
    const std::uint32_t length = rig.Frames();
    std::uint32_t perSampleStarts = 0;
    for (std::uint32_t block = 0; block < 600; ++block) {
        // Seven control-rate blocks are followed by fourteen per-sample ones, and each fifth block
        // is half as long. The two patterns drift against each other, so mode switches fall on
        // both long and short blocks.
        const bool controlRate = (block / 7) % 3 == 0;
        const std::uint32_t frames = block % 5 == 4 ? length / 2 : length;
        lfo->SetPlainParameter(IGenerator::kControlRate, controlRate ? 1.0f : 0.0f);
        rig.context.mFrames = frames;
        const float* trigger = lfo->TriggerBuffer();
        // Copied before rendering, over the full buffer length, so the entries past a short block
        // can be compared with what an earlier block left there.
        const std::vector<float> before(trigger, trigger + length);
        rig.Render(1);
        const std::uint32_t steps = lfo->IsControlRate() ? 1 : frames;
        for (std::uint32_t i = steps; i < frames; ++i)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(trigger[i]), 0u) << "block " << block << " entry " << i;
        for (std::uint32_t i = frames; i < length; ++i)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(trigger[i]), std::bit_cast<std::uint32_t>(before[i]))
                << "block " << block << " entry " << i << " lies past the block";
        // Entry 0 is left out because a control-rate block can put a trigger there too; a start at
        // a later entry needs per-sample steps.
        for (std::uint32_t i = 1; i < steps; ++i)
            perSampleStarts += trigger[i] == 1.0f ? 1u : 0u;
    }
    // About 400 per-sample blocks averaging 43 frames, with a start every 68.6 samples, give
    // around 250 starts, so 100 leaves a wide margin.
    EXPECT_GT(perSampleStarts, 100u) << "per-sample blocks start cycles inside the block";
}

} // namespace
