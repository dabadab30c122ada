// Steady blocks: a control-rate LFO whose owner allows them takes a short step for a block in the
// same context as the last one, and every output value, every step buffer and every position it
// leaves is bit for bit that of the same LFO processed in full. Both LFO types, each mode, every
// shape, stereo, fade, smoothing and key tracking, through still stretches broken by parameter
// writes, tempo and transport changes, song-position jumps, shorter blocks, a connected rate input,
// a retrigger and a sample-rate change.
#include "engine/framework/BlockSize.h"
#include "engine/voice/lfo/LFO.h"
#include "engine/voice/lfo/MainLFO.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using Kestova::dsp::IGenerator;
using Kestova::dsp::LfoCommon;
using Kestova::dsp::ProcessContext;
using MainLfo = Kestova::Processor::LFO;
using PlainLfo = Kestova::dsp::LFO;

// Stricter than ==: 0.0f and -0.0f count as different, while two NaNs with the same bits count as
// equal.
bool SameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// Two copies of one LFO driven by the same blocks: `steady` allowed steady blocks (run straight
// as the modulation section does on even blocks, through Process on odd ones), `full` not.
template <typename Lfo>
class Pair
{
public:
    // Apart from the steady-block permission, both copies must be set up identically. The shared
    // seed matters for the random shapes, which would otherwise draw different values in each
    // copy.
    Pair() : steady("LFO"), full("LFO")
    {
        steady.SetSteadyBlocksAllowed(true);
        for (Lfo* lfo : {&steady, &full}) {
            lfo->SeedRandom(99);
            lfo->InitParameter(IGenerator::kRateUnSynced, 1, 0.0f, 100.0f, 1.0f, 0.5f, false);
            lfo->SetParameter(IGenerator::kControlRate, 1.0f);
            lfo->SetParameter(IGenerator::kGateIn, 1.0f);
        }
        SetSampleRate(48000.0f);
    }

    // Recomputes the block size as well, so it discards a frame count that a script step has
    // changed.
    void SetSampleRate(float rate)
    {
        frames = Kestova::dsp::GetBlockSizeForSampleRate(rate);
        for (Lfo* lfo : {&steady, &full})
            lfo->SetSampleRate(rate);
    }
    // Parameter changes have to go through here: a write to only one copy would make the
    // comparison fail for a reason unrelated to steady blocks.
    void Both(const std::function<void(Lfo&)>& f)
    {
        f(steady);
        f(full);
    }

    // One block in both; answers why they differ, or success.
    ::testing::AssertionResult Block()
    {
        for (int k = 0; k < 2; ++k) {
            Lfo& lfo = k == 0 ? steady : full;
            float* outs[2] = {mOut[k][0], mOut[k][1]};
            // Refilled before each render, so an entry written by one copy and left alone by the
            // other shows up as a difference.
            for (float* out : outs)
                for (std::uint32_t f = 0; f < 512; ++f)
                    out[f] = -7.0f; // what the LFO leaves is compared, also past its steps
            // Only the first input is ever connected; a null pointer stands for an unconnected
            // one.
            const float* ins[3] = {rateInput ? mRateInput : nullptr, nullptr, nullptr};
            ProcessContext context;
            context.mInputs = const_cast<float**>(ins);
            context.mInputsNb = Lfo::kInputCount;
            context.mOutputs = outs;
            context.mOutputsNb = 2;
            context.mFrames = frames;
            context.mTempo = tempo;
            context.mSongPosition = songPosition;
            context.mPlaying = playing;
            // The order of the tests matters. The full copy and odd blocks go straight to Process
            // without ProcessSteady being called; on even blocks a false answer from ProcessSteady
            // falls back to Process. So the steady copy tries the short step directly in block 4
            // and goes through Process in block 5.
            if (k == 1 || (mBlock % 2 == 1) || !lfo.ProcessSteady(context))
                lfo.Process(context);
        }
        const std::uint32_t block = mBlock++;
        // Moved only after both copies have rendered, so they see the same position. At tempo 120
        // with 48 frames the step is 120 / 60 * 48 / 48000 = 0.002. The divisor can stay at 48000
        // because the script stops playback before it changes the sample rate.
        if (playing)
            songPosition += static_cast<float>(tempo / 60.0 * frames / 48000.0);
        for (std::uint32_t c = 0; c < 2; ++c)
            for (std::uint32_t f = 0; f < 512; ++f)
                if (!SameBits(mOut[0][c][f], mOut[1][c][f]))
                    return ::testing::AssertionFailure() << "block " << block << " output " << c << " entry " << f
                                                         << ": " << mOut[0][c][f] << " against " << mOut[1][c][f];
        for (std::uint32_t f = 0; f < steady.GetBlockLength(); ++f)
            if (!SameBits(steady.PhaseBuffer()[f], full.PhaseBuffer()[f]) ||
                !SameBits(steady.TriggerBuffer()[f], full.TriggerBuffer()[f]) ||
                !SameBits(steady.CycleBuffer()[f], full.CycleBuffer()[f]) ||
                !SameBits(steady.RateBuffer()[f], full.RateBuffer()[f]))
                return ::testing::AssertionFailure() << "block " << block << " step buffers differ at " << f;
        // Catches a drift in the running state that has not yet reached an output value and would
        // otherwise surface blocks later.
        if (!SameBits(steady.GetReferencePosition(), full.GetReferencePosition()) ||
            !SameBits(steady.GetPositionOffset(), full.GetPositionOffset()) ||
            !SameBits(steady.GetCycleCounter(), full.GetCycleCounter()) ||
            !SameBits(steady.GetFadePosition(), full.GetFadePosition()) ||
            steady.IsOneShotDone() != full.IsOneShotDone())
            return ::testing::AssertionFailure() << "block " << block << ": the running state differs";
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult Blocks(std::uint32_t n)
    {
        // Stops at the first differing block, since every later one would probably differ as a
        // consequence and hide where it began.
        for (; n > 0; --n)
            if (auto result = Block(); !result)
                return result;
        return ::testing::AssertionSuccess();
    }

    Lfo steady;
    Lfo full;
    // The transport and block fields from here on are shared by both copies and written directly
    // by script steps; Block reads them afresh for each render.
    std::uint32_t frames = 48;
    float tempo = 120.0f;
    float songPosition = 0.0f;
    bool playing = false;
    bool rateInput = false;

private:
    // Indexed by copy (0 steady, 1 full), channel, then frame.
    float mOut[2][2][512]{};
    // The initialiser sets entry 0 alone; the remaining 511 entries are zero.
    float mRateInput[512]{0.05f};
    // Runs on across script steps; its parity picks the path the steady copy takes.
    std::uint32_t mBlock = 0;
};

// The tables below fill this by position, so reordering or inserting a field silently shifts the
// values of every row.
struct Setting
{
    const char* name;
    // Mode 0 is the one-shot, for which CheckSettings expects far fewer steady blocks.
    float mode;
    float shape; // plain waveform index
    float hz;
    float stereo;
    float smooth; // seconds
    float fade; // seconds
    float phaseInit; // degrees
    float keyTracking;
};

// Each scripted change, then still blocks after it.
template <typename Lfo>
::testing::AssertionResult RunScript(Pair<Lfo>& pair)
{
    struct Step
    {
        const char* what;
        std::function<void(Pair<Lfo>&)> change;
    };
    // Order matters, because changes add up until a later step undoes them: "full blocks" reverses
    // "shorter blocks", "stopped" ends "playing", "control rate" follows "audio rate". The
    // setting's own rate lasts only through "start", since the next step overwrites it with 7.25.
    const std::vector<Step> script = {
        {"start", [](Pair<Lfo>&) {}},
        {"rate", [](Pair<Lfo>& p) { p.Both([](Lfo& l) { l.SetPlainParameter(IGenerator::kRateUnSynced, 7.25f); }); }},
        {"amplitude", [](Pair<Lfo>& p) { p.Both([](Lfo& l) { l.SetParameter(Lfo::kAmp, 0.3f); }); }},
        {"tempo", [](Pair<Lfo>& p) { p.tempo = 97.0f; }},
        {"song position", [](Pair<Lfo>& p) { p.songPosition = 12.5f; }},
        {"jump back", [](Pair<Lfo>& p) { p.songPosition = 3.0f; }},
        {"playing", [](Pair<Lfo>& p) { p.playing = true; }},
        {"stopped", [](Pair<Lfo>& p) { p.playing = false; }},
        {"shorter blocks", [](Pair<Lfo>& p) { p.frames /= 2; }},
        {"full blocks", [](Pair<Lfo>& p) { p.frames *= 2; }},
        {"rate input", [](Pair<Lfo>& p) { p.rateInput = true; }},
        {"no rate input", [](Pair<Lfo>& p) { p.rateInput = false; }},
        {"phase init", [](Pair<Lfo>& p) { p.Both([](Lfo& l) { l.SetPlainParameter(IGenerator::kPhaseInit, 200.0f); }); }},
        {"retrigger", [](Pair<Lfo>& p) {
             // The gate has to be low for one rendered block before it rises again, so that the
             // LFO processes a closed gate in between.
             p.Both([](Lfo& l) { l.SetParameter(IGenerator::kGateIn, 0.0f); });
             (void)p.Block();
             p.Both([](Lfo& l) { l.SetParameter(IGenerator::kGateIn, 1.0f); });
         }},
        {"audio rate", [](Pair<Lfo>& p) { p.Both([](Lfo& l) { l.SetParameter(IGenerator::kControlRate, 0.0f); }); }},
        {"control rate", [](Pair<Lfo>& p) { p.Both([](Lfo& l) { l.SetParameter(IGenerator::kControlRate, 1.0f); }); }},
        {"stopped rate", [](Pair<Lfo>& p) { p.Both([](Lfo& l) { l.SetPlainParameter(IGenerator::kRateUnSynced, 0.0f); }); }},
        {"slow rate", [](Pair<Lfo>& p) { p.Both([](Lfo& l) { l.SetPlainParameter(IGenerator::kRateUnSynced, 0.067f); }); }},
        {"sample rate", [](Pair<Lfo>& p) { p.SetSampleRate(96000.0f); }},
    };
    for (const Step& step : script) {
        step.change(pair);
        // With 19 steps of 700 blocks and the extra one in "retrigger", a passing setting renders
        // 13301 blocks, the figure to hold the thresholds in CheckSettings against.
        if (auto result = pair.Blocks(700); !result)
            return result << " (after " << step.what << ")";
    }
    return ::testing::AssertionSuccess();
}

template <typename Lfo>
void CheckSettings(const std::vector<Setting>& settings)
{
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.name);
        // A fresh pair for each setting, so neither running state nor the script's last changes,
        // such as the 96 kHz rate, carry over.
        Pair<Lfo> pair;
        pair.Both([&](Lfo& l) {
            l.SetPlainParameter(IGenerator::kMode, s.mode);
            l.SetPlainParameter(Lfo::kWaveform, s.shape);
            l.SetPlainParameter(IGenerator::kRateUnSynced, s.hz);
            l.SetParameter(Lfo::kStereo, s.stereo);
            // 270 of 360 degrees puts the second channel three quarters of a cycle from the first.
            l.SetPlainParameter(Lfo::kStereoSpread, 270.0f);
            l.SetPlainParameter(Lfo::kSmooth, s.smooth);
            l.SetPlainParameter(Lfo::kFade, s.fade);
            l.SetPlainParameter(IGenerator::kPhaseInit, s.phaseInit);
            l.SetParameter(IGenerator::kKbTracking, s.keyTracking);
            l.SetPlainParameter(IGenerator::kKbTrackingFreq, 523.25f);
        });
        EXPECT_TRUE(RunScript(pair));
        // Proves that the reference really took the full path; without this, two copies sharing
        // the same short step could agree and show nothing.
        EXPECT_EQ(pair.full.SteadyBlocks(), 0u);
        // Bit equality alone would also pass if the steady copy never took a short step, so the
        // counts are checked too. Key tracking is tested first because it rules steady blocks out
        // whatever the mode.
        if (s.keyTracking > 0.5f)
            EXPECT_EQ(pair.steady.SteadyBlocks(), 0u) << "key tracking takes the full step";
        else if (s.mode == 0.0f)
            EXPECT_GT(pair.steady.SteadyBlocks(), 100u) << "a one-shot steps steadily until it ends";
        else
            EXPECT_GT(pair.steady.SteadyBlocks(), 5000u) << "the still stretches take steady blocks";
    }
}

TEST(LfoSteadyBlocks, TheMainLfoRendersEveryBitAsInFullBlocks)
{
    using L = MainLfo;
    // After the name, a row reads mode, shape, Hz, stereo, smoothing, fade, initial phase, key
    // tracking. The fade row thus runs in mode 1 at 2 Hz in stereo, with 0.01 s of smoothing and a
    // 2.5 s fade. The shape constants fit the float field without a cast because their values are
    // known at compile time.
    CheckSettings<L>({
        {"skewed sine, smoothed, stereo", 1.0f, L::kSkewedSine, 0.5f, 1.0f, 0.0002f, 0.0f, 0.0f, 0.0f},
        {"skewed sine, free-running, mono", 2.0f, L::kSkewedSine, 3.0f, 0.0f, 0.0f, 0.0f, 90.0f, 0.0f},
        {"sine-triangle with a fade", 1.0f, L::kSineTriangle, 2.0f, 1.0f, 0.01f, 2.5f, 0.0f, 0.0f},
        {"sine-ramp", 1.0f, L::kSineRamp, 1.3f, 1.0f, 0.0f, 0.0f, 45.0f, 0.0f},
        {"bent ramp", 2.0f, L::kLogRamp, 0.7f, 1.0f, 0.05f, 0.0f, 0.0f, 0.0f},
        {"rounded square", 1.0f, L::kRoundedSquare, 4.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f},
        {"sample and hold", 1.0f, L::kSampleAndHold, 5.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"smoothed random", 2.0f, L::kSmoothedRandom, 3.0f, 1.0f, 0.001f, 0.5f, 0.0f, 0.0f},
        {"one-shot", 0.0f, L::kSkewedSine, 2.0f, 1.0f, 0.0002f, 0.0f, 0.0f, 0.0f},
        {"key tracking", 1.0f, L::kSkewedSine, 2.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
    });
}

TEST(LfoSteadyBlocks, ThePlainLfoRendersEveryBitAsInFullBlocks)
{
    using L = PlainLfo;
    // The last two rows reach the special counts in CheckSettings: mode 0 needs more than 100
    // steady blocks, and key tracking at 1 needs exactly none. The other rows must pass 5000.
    CheckSettings<L>({
        {"sine, stereo", 2.0f, L::kSine, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"falling ramp, smoothed", 1.0f, L::kRampDown, 2.0f, 0.0f, 0.02f, 0.0f, 30.0f, 0.0f},
        {"triangle with a fade", 2.0f, L::kTriangle, 1.0f, 1.0f, 0.0f, 3.0f, 0.0f, 0.0f},
        {"square", 1.0f, L::kSquare, 6.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"rising ramp", 2.0f, L::kRampUp, 0.1f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"sample and hold", 2.0f, L::kSampleAndHold, 4.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"one-shot", 0.0f, L::kSine, 3.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"key tracking", 2.0f, L::kSine, 2.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
    });
}

} // namespace
