/*
 * Renders one voice block by block: two band-limited oscillators and coloured noise, each scaled
 * by its level. RenderBlock turns parameters and block inputs into an OscPair and FrameValues,
 * SmoothFrames fills the per-frame widths, gains and pitch factors, and a RenderOscillators
 * variant chosen by the switches produces the oversampled steps, which are decimated and written
 * by WriteFrames. In grouped use the same set-up stops before the steps: ProcessUndecimated,
 * RenderGroupSteps (or the group's own rendering) and FinishGroup must then follow in that order
 * for each block. Phases, sync values, glides and filter states live in members between blocks,
 * while the noise words may be shared with other oscillators, so the order in which they draw
 * matters.
 */
#include "engine/voice/osc/ZephOsc.h"

#include "engine/dsp/FastExp2.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace Kestova::Processor {

namespace {

constexpr float kKeyBaseHz = 32.703197f; // C1, MIDI note 24: "KeyCV" 0
constexpr float kMaxPitchHz = 20000.0f;
constexpr float kXmodOctaves = 4.6826153f;
// A normalized pulse width of 0 to 1 maps to a centre of 0.5 to just under 0.9; SmoothFrames adds
// the input afterwards and limits the sum to 0.99.
constexpr float kPWSpan = 0.39999998f; // the float just below 0.4
constexpr float kNoiseGainPerRootHz = 1.1087174e-11f; // peak 5 at 44100 Hz, constant power per Hz
constexpr float kSnapDistance = 1e-12f;

// NaN fails both comparisons and comes back unchanged, so block inputs go through FirstSample
// before they reach a clamp.
float Clamp(float value, float low, float high)
{
    return value < low ? low : (value > high ? high : value);
}

// Sample 0 of input channel `index`, or 0 when the channel is missing or not a finite value.
float FirstSample(const dsp::ProcessContext& context, std::uint32_t index)
{
    if (index >= context.mInputsNb || context.mInputs == nullptr || context.mInputs[index] == nullptr)
        return 0.0f;
    const float value = context.mInputs[index][0];
    return std::isfinite(value) ? value : 0.0f;
}

// Null stands for an output that is missing or not connected; callers pass it on, and the writers
// skip the store while state still advances.
float* OutputChannel(const dsp::ProcessContext& context, std::uint32_t index)
{
    if (index >= context.mOutputsNb || context.mOutputs == nullptr)
        return nullptr;
    return context.mOutputs[index];
}

// One-pole glide toward `target`, stepped per output sample.
float Glide(float current, float target, float coefficient)
{
    // A coefficient nearer 1 glides more slowly. With current equal to target the difference is 0
    // and the result is exactly target, which the settled shortcut in SmoothFrames relies on.
    return (current - target) * coefficient + target;
}

// Ends a glide that has come closer than anything audible, before it decays into subnormals.
void SnapGlide(float& current, float target)
{
    // The exact equality set here is also what SmoothFrames and RenderNoise test for to take their
    // cheap paths; without it a glide could hover near its target and keep the full loop running.
    if (std::fabs(current - target) < kSnapDistance)
        current = target;
}

// Output level with its gentle curve: 1 stays 1, 0.5 becomes 0.4.
float LevelGain(float level)
{
    return level * (0.4f * level + 0.6f);
}

} // namespace

// The names are listed in the order of the Param enum, because parameters are looked up by that
// index; a new one has to go into both at the same position.
ZephOsc::ZephOsc(std::string name)
    : UnitModule(std::move(name), kInputCount, kOutputCount,
                 {"KeyCV1", "KeyCV2", "Freq1", "Freq2", "PW", "Saw1", "Square1", "Saw2", "Square2", "Level1",
                  "Level2", "NoiseLevel", "Sync", "Fenv", "Xmod", "MasterTune", "Detune2", "Unison", "UnisonSpread",
                  "UnisonNb", "VoiceIndex"})
{
    for (Param onOff : {kSaw1, kSquare1, kSaw2, kSquare2, kSync})
        Parameter(onOff).SetDiscreteRange(2, 0.0f, 1.0f);
    Parameter(kUnisonNb).SetDiscreteRange(8, 1.0f, 1.0f);
    Parameter(kVoiceIndex).SetDiscreteRange(8, 0.0f, 1.0f);
}

void ZephOsc::OnSampleRateChanged(float sampleRate)
{
    // The step rate is brought to at least 88200 Hz where a factor of 8 suffices: 44100 gives 2,
    // 48000 gives ceil(1.8375) = 2, 96000 gives 1, and 8000 would need 12 but stops at 8.
    const float factor = std::ceil(88200.0f / sampleRate);
    mFactor = static_cast<std::uint32_t>(Clamp(factor, 1.0f, 8.0f));
    mDecimator = dsp::GetDecimatorCoefficients(mFactor);
    const float stepRate = static_cast<float>(mFactor) * sampleRate;
    // Increments count cycles per oversampled step, so they use the step rate: at 44100 Hz and
    // factor 2 the limit below is 20000 / 88200, about 0.227 cycles. The glides and noise advance
    // once per output frame and use the plain sample rate.
    mBaseIncrementFactor = kKeyBaseHz / stepRate;
    mMaxIncrement = kMaxPitchHz / stepRate;
    // White noise spreads its power over a band proportional to the rate, so the amplitude grows
    // with the square root: four times the rate needs twice the gain.
    mNoiseGain = std::sqrt(sampleRate) * kNoiseGainPerRootHz;
    // Time constants of about 10 ms for the pulse width and 30 ms for the levels, whatever the
    // rate: at 48000 Hz the coefficients are 480 / 481 and 1440 / 1441.
    mPWCoefficient = 0.01f * sampleRate / (0.01f * sampleRate + 1.0f);
    mLevelCoefficient = 0.03f * sampleRate / (0.03f * sampleRate + 1.0f);
    mNoiseFilter.SetSampleRate(sampleRate);
}

void ZephOsc::OnReset(bool)
{
    // The smoothed values start on their targets, so a new note does not glide in from the
    // previous one's settings.
    mPW = Normalized(kPW);
    mLevel1 = Normalized(kLevel1);
    mLevel2 = Normalized(kLevel2);
    mNoiseLevel = Normalized(kNoiseLevel);
    // Both draws advance the words that other oscillators may share, so the order of resets, and
    // of these two lines, is part of a reproducible sequence.
    mPhase1 = mNoise->NextPhase();
    mPhase2 = mNoise->NextPhase();
    mLastJump = 0.0f;
    mPending = 0.0f;
    mNoiseFilter.Clear();
    mDecimator1.Clear();
    mDecimator2.Clear();
}

// Overrides the phases drawn in OnReset, and a later reset replaces them again. Wrapping keeps the
// fraction: 2.25 becomes 0.25 and -0.25 becomes 0.75.
void ZephOsc::SetStartPhases(float phase1, float phase2)
{
    const auto wrap = [](float phase) {
        if (!std::isfinite(phase))
            return 0.0f;
        phase -= std::floor(phase);
        return phase < 1.0f ? phase : 0.0f; // floor can leave exactly 1 for tiny negatives
    };
    mPhase1 = wrap(phase1);
    mPhase2 = wrap(phase2);
}

bool ZephOsc::UpdateParameters(const dsp::ProcessContext&)
{
    // Maps 0, 0.5 and 1 to depths of -1, 0 and 1. The depth is cached and refreshed only while the
    // change flag is set, so this has to run before the flags are cleared.
    if (IsChanged(kFenv))
        mFenvDepth = (Normalized(kFenv) - 0.5f) * 2.0f;
    return true;
}

namespace {

// Each frame keeps the last of its `factor` steps (decimated): out[n] = gain[n] x that step.
void WriteFrames(const float* steps, std::uint32_t stride, std::uint32_t factor, const float* gains,
                 std::uint32_t gainMask, std::uint32_t count, float* out)
{
    if (out == nullptr)
        return;
    // With factor 2 and stride 1, the frames sit at steps 1, 3, 5 and so on; with stride 4 they
    // sit at elements 4, 12, 20, because each step is then 4 elements apart.
    const float* last = steps + (factor - 1) * stride;
    const std::uint32_t frameStride = factor * stride;
    std::uint32_t n = 0;
#if defined(__SSE2__)
    // Four frames a multiply: the same products, gathered from their steps.
    if (gainMask == 0u || gainMask == ~0u) {
        const __m128 held = _mm_set1_ps(gains[0]);
        for (; n + 4 <= count; n += 4) {
            const float* step = last + n * frameStride;
            const __m128 x = _mm_setr_ps(step[0], step[frameStride], step[2 * frameStride], step[3 * frameStride]);
            const __m128 gain = gainMask != 0u ? _mm_loadu_ps(gains + n) : held;
            _mm_storeu_ps(out + n, _mm_mul_ps(gain, x));
        }
    }
#endif
    // Takes the one to three frames left over from the groups of four, or the whole block where
    // SSE2 is not available.
    for (; n < count; ++n)
        out[n] = gains[n & gainMask] * last[n * frameStride];
}

} // namespace

bool ZephOsc::DoProcess(const dsp::ProcessContext& context)
{
    RenderBlock(context, false);
    return true;
}

bool ZephOsc::ProcessUndecimated(const dsp::ProcessContext& context)
{
    // Process, step for step, with the oscillators' steps left for later.
    if (!UpdateParameters(context))
        return false;
    bool processed = false;
    if (AcceptsChannels(context)) {
        RenderBlock(context, true);
        processed = true;
        SetNeedsUpdate(false);
    }
    // Runs even when the channels were refused, since UpdateParameters has already taken in the
    // changes.
    ClearChangedFlags();
    return processed;
}

// The pass advances mGroupPair in place, so it runs once per block: a second call would continue
// from the end phases instead of repeating the block.
void ZephOsc::RenderGroupSteps(float* steps1, float* steps2, std::uint32_t stride)
{
    (this->*PassFor(mGroupPair))(mGroupPair, mGroupValues, mGroupFrames, steps1, steps2, stride);
    KeepGroupPair();
}

// RenderBlock builds the next block's pair from these members, so this has to happen before that
// block is set up.
void ZephOsc::KeepGroupPair()
{
    mPhase1 = mGroupPair.phase1;
    mPhase2 = mGroupPair.phase2;
    mLastJump = mGroupPair.lastJump;
    mPending = mGroupPair.pending;
}

void ZephOsc::FinishGroup(const float* steps1, const float* steps2, std::uint32_t stride)
{
    const FrameValues& frames = mGroupValues;
    WriteFrames(steps1, stride, mFactor, frames.gain1, frames.smoothedIndexMask, mGroupFrames, mGroupOut1);
    WriteFrames(steps2, stride, mFactor, frames.gain2, frames.smoothedIndexMask, mGroupFrames, mGroupOut2);
    // RenderBlock leaves this out for a grouped block, because the decimators have not yet run at
    // that point.
    mDecimator1.FlushTiny();
    mDecimator2.FlushTiny();
}

void ZephOsc::RenderBlock(const dsp::ProcessContext& context, bool grouped)
{
    // Block set-up: pitches, switches and modulation depths.
    const float f1 = Normalized(kFreq1) + 0.25f * Clamp(FirstSample(context, 0), -1.0f, 1.0f);
    const float f2 = Normalized(kFreq2) + 0.2f * Clamp(FirstSample(context, 1), -1.0f, 1.0f);
    const float spread = Clamp(FirstSample(context, 11) + GetPlain(kUnisonSpread), 0.0f, 1.0f);
    float unison = 0.0f;
    if (Switch(kUnison)) {
        // The step between neighbouring voices is spread / 7 semitones whatever the voice count.
        const float span = Parameter(kUnisonNb).mUpperBound - 1.0f;
        // The offset is centred on the voices in use: with 4 voices, indices 0 to 3 give -1.5,
        // -0.5, 0.5 and 1.5 times spread / 7.
        if (span > 0.0f)
            unison = (GetPlain(kVoiceIndex) - (GetPlain(kUnisonNb) - 1.0f) * 0.5f) * spread / span;
    }
    const float tune = Clamp(Normalized(kMasterTune) + FirstSample(context, 5), 0.0f, 1.0f);
    // Pitches are in octaves from here on. The tune covers one octave either way, and at full
    // spread the outer two of eight voices have unison at -0.5 and 0.5, which is 1/12 octave, or
    // one semitone, down and up.
    const float common = unison / 6.0f + (tune - 0.5f) + (tune - 0.5f);
    // The input scales cancel the knob ranges: 0.25 x 4 here and 0.2 x 5 for osc 2 both make a
    // full input one octave.
    const float pitch1 = 4.0f * (f1 - 0.5f) + GetPlain(kKeyCV1) + common;
    const float detune = Clamp(Normalized(kDetune2) + FirstSample(context, 7), 0.0f, 1.0f);
    // The added 2.5 makes osc 2's range start at the key pitch: f2 from 0 to 1 gives 0 to 5
    // octaves above it, while f1 is centred on it at 0.5. Detune reaches one semitone either way.
    const float pitch2 = 5.0f * (f2 - 0.5f) + GetPlain(kKeyCV2) + common + (detune - 0.5f) / 6.0f + 2.5f;

    OscPair pair;
    pair.base1 = dsp::FastExp2(pitch1) * mBaseIncrementFactor;
    pair.base2 = dsp::FastExp2(pitch2) * mBaseIncrementFactor;
    pair.maxIncrement = mMaxIncrement;
    pair.xmodDepth = Clamp(Normalized(kXmod) + FirstSample(context, 6), 0.0f, 1.0f) * kXmodOctaves;
    pair.sync = Switch(kSync);
    pair.shapes1 = {Switch(kSaw1), Switch(kSquare1)};
    pair.shapes2 = {Switch(kSaw2), Switch(kSquare2)};
    // Cleared before the pair copies it below, so that a jump phase from an earlier synced block
    // is not picked up when sync is switched on again.
    if (!pair.sync)
        mLastJump = 0.0f;
    pair.phase1 = mPhase1;
    pair.phase2 = mPhase2;
    pair.lastJump = mLastJump;
    pair.pending = mPending;

    FrameValues local;
    // A grouped block's values must outlive this call, since RenderGroupSteps and FinishGroup read
    // them; otherwise the stack copy is enough.
    FrameValues& frames = grouped ? mGroupValues : local;
    frames.pwTarget = Normalized(kPW);
    // The inputs are added after the glide, so a jump in them takes effect at once at the block
    // boundary; only the parameter part is smoothed.
    frames.widthInput1 = 0.5f * FirstSample(context, 2);
    frames.widthInput2 = 0.5f * FirstSample(context, 3);
    frames.level1Target = Normalized(kLevel1);
    frames.level2Target = Normalized(kLevel2);
    frames.level1Input = FirstSample(context, 8);
    frames.level2Input = FirstSample(context, 9);
    const float* pitchModulation = (context.mInputsNb > 4 && context.mInputs != nullptr) ? context.mInputs[4] : nullptr;
    // Without depth the factor is exactly 1 whatever the input holds (even NaN or infinite).
    frames.pitchModulation = mFenvDepth != 0.0f ? pitchModulation : nullptr;

    float* out1 = OutputChannel(context, 0);
    float* out2 = OutputChannel(context, 1);
    if (grouped) {
        // One pass (GroupSteps); the steps, their decimation and the outputs come later.
        SmoothFrames(frames, 0, context.mFrames);
        mGroupFrames = context.mFrames;
        mGroupPair = pair;
        // Only the pointers are kept, so the output buffers have to stay valid until FinishGroup
        // has written them. The pitch input is already consumed by SmoothFrames above.
        mGroupOut1 = out1;
        mGroupOut2 = out2;
    } else {
        const OscillatorPass renderOscillators = PassFor(pair);
        // A pass holds whole frames only. With factor 2 that is 128 frames, so a block of 300 runs
        // as 128, 128 and 44.
        const std::uint32_t framesPerPass = FrameValues::kSteps / mFactor;
        alignas(16) float steps1[FrameValues::kSteps];
        alignas(16) float steps2[FrameValues::kSteps];
        for (std::uint32_t first = 0; first < context.mFrames; first += framesPerPass) {
            const std::uint32_t count = std::min(framesPerPass, context.mFrames - first);
            SmoothFrames(frames, first, count);
            (this->*renderOscillators)(pair, frames, count, steps1, steps2, 1);
            // Without a decimator WriteFrames picks the last step of each frame directly, which at
            // factor 1 is the step itself. Gains are applied after decimation, once per output
            // frame.
            if (mDecimator != nullptr)
                dsp::DecimateBlock(*mDecimator, mDecimator1, steps1, mDecimator2, steps2, count * mFactor);
            WriteFrames(steps1, 1, mFactor, frames.gain1, frames.smoothedIndexMask, count,
                        out1 != nullptr ? out1 + first : nullptr);
            WriteFrames(steps2, 1, mFactor, frames.gain2, frames.smoothedIndexMask, count,
                        out2 != nullptr ? out2 + first : nullptr);
        }
        mPhase1 = pair.phase1;
        mPhase2 = pair.phase2;
        mLastJump = pair.lastJump;
        mPending = pair.pending;
    }

    const float noiseTarget = Normalized(kNoiseLevel);
    RenderNoise(context.mFrames, noiseTarget, FirstSample(context, 10), OutputChannel(context, 2));

    // Snapping waits until the block is done, so a glide that gets close enough takes the settled
    // path from the next block on.
    SnapGlide(mPW, frames.pwTarget);
    SnapGlide(mLevel1, frames.level1Target);
    SnapGlide(mLevel2, frames.level2Target);
    SnapGlide(mNoiseLevel, noiseTarget);
    mNoiseFilter.FlushTiny();
    if (!grouped) {
        mDecimator1.FlushTiny();
        mDecimator2.FlushTiny();
    }
}

// Fills the frame arrays from index 0 for frames first to first + count - 1. The glides continue
// from the members and are stored back, so passes have to run in order and once each.
void ZephOsc::SmoothFrames(FrameValues& frames, std::uint32_t first, std::uint32_t count)
{
    float pw = mPW;
    float level1 = mLevel1;
    float level2 = mLevel2;
    std::uint32_t gliding = count;
    if (pw == frames.pwTarget && level1 == frames.level1Target && level2 == frames.level2Target) {
        // Settled: a glide at its target stays there exactly, so every frame is the same.
        const float centre = pw * kPWSpan + 0.5f;
        // The width stays within 0.5 to 0.99: a parameter of 0.5 gives a centre of 0.7, and an
        // input of 0.4 adds 0.2 to make 0.9, while a strongly negative input stops at 0.5.
        frames.width1[0] = Clamp(centre + frames.widthInput1, 0.5f, 0.99f);
        frames.width2[0] = Clamp(centre + frames.widthInput2, 0.5f, 0.99f);
        frames.gain1[0] = LevelGain(Clamp(level1 + frames.level1Input, 0.0f, 1.0f));
        frames.gain2[0] = LevelGain(Clamp(level2 + frames.level2Input, 0.0f, 1.0f));
        gliding = 0;
    }
    // n & ~0 is n and n & 0 is 0, so readers use one expression for both the filled arrays and the
    // single settled element.
    frames.smoothedIndexMask = gliding != 0 ? ~0u : 0u;
    for (std::uint32_t n = 0; n < gliding; ++n) {
        pw = Glide(pw, frames.pwTarget, mPWCoefficient);
        const float centre = pw * kPWSpan + 0.5f;
        frames.width1[n] = Clamp(centre + frames.widthInput1, 0.5f, 0.99f);
        frames.width2[n] = Clamp(centre + frames.widthInput2, 0.5f, 0.99f);
        level1 = Glide(level1, frames.level1Target, mLevelCoefficient);
        level2 = Glide(level2, frames.level2Target, mLevelCoefficient);
        frames.gain1[n] = LevelGain(Clamp(level1 + frames.level1Input, 0.0f, 1.0f));
        frames.gain2[n] = LevelGain(Clamp(level2 + frames.level2Input, 0.0f, 1.0f));
    }
    mPW = pw;
    mLevel1 = level1;
    mLevel2 = level2;

    if (frames.pitchModulation == nullptr) {
        frames.modulation[0] = 1.0f;
        frames.modulationIndexMask = 0u;
        return;
    }
    frames.modulationIndexMask = ~0u;
    // The input is indexed by block but the arrays by pass, hence the offset by first.
    const float* input = frames.pitchModulation + first;
    for (std::uint32_t n = 0; n < count; ++n) {
        // An input of 1 at a depth of 0.5 raises the pitch by half an octave, a factor of about
        // 1.414; a negative depth lowers it.
        const float octaves = input[n] * mFenvDepth;
        frames.modulation[n] = dsp::FastExp2(octaves == octaves ? octaves : 0.0f); // NaN: no modulation
    }
}

template <std::size_t... kSwitches>
constexpr std::array<ZephOsc::OscillatorPass, sizeof...(kSwitches)> ZephOsc::Passes(std::index_sequence<kSwitches...>)
{
    // Entry i is the variant compiled for switch bits i, which is what lets PassFor index the
    // table directly.
    return {&ZephOsc::RenderOscillators<kSwitches>...};
}

ZephOsc::OscillatorPass ZephOsc::PassFor(const OscPair& pair)
{
    static constexpr auto kPasses = Passes(std::make_index_sequence<32>());
    // The bits must match those RenderOscillators tests: saw 1, pulse 2 and sync give 1 + 8 + 16 =
    // 25. Switches hold for a whole block, so the choice is made once and the step loop carries no
    // branches on them.
    const unsigned switches = (pair.shapes1.saw ? 1u : 0u) | (pair.shapes1.pulse ? 2u : 0u) |
                              (pair.shapes2.saw ? 4u : 0u) | (pair.shapes2.pulse ? 8u : 0u) | (pair.sync ? 16u : 0u);
    return kPasses[switches];
}

template <unsigned kSwitches>
void ZephOsc::RenderOscillators(OscPair& pair, const FrameValues& frames, std::uint32_t count, float* steps1,
                                float* steps2, std::uint32_t stride)
{
    const std::uint32_t factor = mFactor;
    OscPair local = pair; // a local copy lives in registers across the loop
    std::uint32_t at = 0;
    for (std::uint32_t n = 0; n < count; ++n) {
        // Widths and modulation are indexed by frame, so they hold still for all factor steps of
        // it; only the oscillator state moves between steps.
        for (std::uint32_t run = 0; run < factor; ++run, at += stride) {
            const OscPair::Values values =
                local.Step<(kSwitches & 1) != 0, (kSwitches & 2) != 0, (kSwitches & 4) != 0, (kSwitches & 8) != 0,
                           (kSwitches & 16) != 0>(frames.modulation[n & frames.modulationIndexMask],
                                                  frames.width1[n & frames.smoothedIndexMask],
                                                  frames.width2[n & frames.smoothedIndexMask]);
            steps1[at] = values.osc1;
            steps2[at] = values.osc2;
        }
    }
    pair = local;
}

void ZephOsc::RenderNoise(std::uint32_t frames, float target, float input, float* out)
{
    // The noise is drawn even when its output is not connected or silent, so that every
    // oscillator sharing the generator sees the same sequence whatever the routing and levels.
    dsp::NoiseWords words = *mNoise;
    NoiseColourFilter filter = mNoiseFilter;
    // All conditions are needed: a level still gliding or a filter still ringing would give sound
    // although the target is 0.
    const bool silent = mNoiseLevel == target && Clamp(target + input, 0.0f, 1.0f) == 0.0f && filter.IsAtRest();
    if (silent) {
        // A settled level of 0 into a filter at rest: every output sample is 0.
        for (std::uint32_t n = 0; n < frames; ++n)
            words.Next();
        if (out != nullptr)
            std::fill(out, out + frames, 0.0f);
    } else {
        // The filter's h1 is multiplied into the scale once instead of for every sample.
        const float noiseScale = mNoiseGain * filter.h1;
        float level = mNoiseLevel;
        for (std::uint32_t n = 0; n < frames; ++n) {
            level = Glide(level, target, mLevelCoefficient);
            const float noiseLevel = Clamp(level + input, 0.0f, 1.0f);
            const float white = static_cast<float>(words.Next()) * noiseLevel * noiseScale;
            const float coloured = filter.Process(white);
            if (out != nullptr)
                out[n] = coloured;
        }
        mNoiseLevel = level;
    }
    *mNoise = words;
    mNoiseFilter = filter;
}

} // namespace Kestova::Processor
