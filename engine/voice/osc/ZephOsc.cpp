#include "engine/voice/osc/ZephOsc.h"

#include "engine/dsp/FastExp2.h"
#include "engine/voice/osc/OscResiduals.h"

#include <cmath>

namespace Kestova::Processor {

namespace {

using OscResiduals::Near;
using OscResiduals::Ramp;
using OscResiduals::Step;

constexpr float kKeyBaseHz = 32.703197f; // C1, MIDI note 24: "KeyCV" 0
constexpr float kMaxPitchHz = 20000.0f;
constexpr float kXmodOctaves = 4.6826153f;
constexpr float kPWSpan = 0.39999998f; // the float just below 0.4
constexpr float kNoiseGainPerRootHz = 1.1087174e-11f; // peak 5 at 44100 Hz, constant power per Hz
constexpr float kNeverHz = 1e30f; // "steps since/until a wrap" of a stopped oscillator
constexpr float kSnapDistance = 1e-12f;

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

float* OutputChannel(const dsp::ProcessContext& context, std::uint32_t index)
{
    if (index >= context.mOutputsNb || context.mOutputs == nullptr)
        return nullptr;
    return context.mOutputs[index];
}

// One-pole glide toward `target`, stepped per output sample.
float Glide(float current, float target, float coefficient)
{
    return (current - target) * coefficient + target;
}

// Ends a glide that has come closer than anything audible, before it decays into subnormals.
void SnapGlide(float& current, float target)
{
    if (std::fabs(current - target) < kSnapDistance)
        current = target;
}

// Output level with its gentle curve: 1 stays 1, 0.5 becomes 0.4.
float LevelGain(float level)
{
    return level * (0.4f * level + 0.6f);
}

} // namespace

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
    const float factor = std::ceil(88200.0f / sampleRate);
    mFactor = static_cast<std::uint32_t>(Clamp(factor, 1.0f, 8.0f));
    mDecimator = dsp::GetDecimatorCoefficients(mFactor);
    const float stepRate = static_cast<float>(mFactor) * sampleRate;
    mBaseIncrementFactor = kKeyBaseHz / stepRate;
    mMaxIncrement = kMaxPitchHz / stepRate;
    mNoiseGain = std::sqrt(sampleRate) * kNoiseGainPerRootHz;
    mPWCoefficient = 0.01f * sampleRate / (0.01f * sampleRate + 1.0f);
    mLevelCoefficient = 0.03f * sampleRate / (0.03f * sampleRate + 1.0f);
    mNoiseFilter.SetSampleRate(sampleRate);
}

void ZephOsc::OnReset(bool)
{
    mPW = Normalized(kPW);
    mLevel1 = Normalized(kLevel1);
    mLevel2 = Normalized(kLevel2);
    mNoiseLevel = Normalized(kNoiseLevel);
    mPhase1 = mNoise->NextPhase();
    mPhase2 = mNoise->NextPhase();
    mLastJump = 0.0f;
    mPending = 0.0f;
    mNoiseFilter.Clear();
    mDecimator1.Clear();
    mDecimator2.Clear();
}

bool ZephOsc::UpdateParameters(const dsp::ProcessContext&)
{
    if (IsChanged(kFenv))
        mFenvDepth = (Normalized(kFenv) - 0.5f) * 2.0f;
    return true;
}

bool ZephOsc::DoProcess(const dsp::ProcessContext& context)
{
    // Block set-up: pitches, switches and modulation depths.
    const float f1 = Normalized(kFreq1) + 0.25f * Clamp(FirstSample(context, 0), -1.0f, 1.0f);
    const float f2 = Normalized(kFreq2) + 0.2f * Clamp(FirstSample(context, 1), -1.0f, 1.0f);
    const float spread = Clamp(FirstSample(context, 11) + GetPlain(kUnisonSpread), 0.0f, 1.0f);
    float unison = 0.0f;
    if (Switch(kUnison)) {
        // The step between neighbouring voices is spread / 7 semitones whatever the voice count.
        const float span = Parameter(kUnisonNb).mUpperBound - 1.0f;
        if (span > 0.0f)
            unison = (GetPlain(kVoiceIndex) - (GetPlain(kUnisonNb) - 1.0f) * 0.5f) * spread / span;
    }
    const float tune = Clamp(Normalized(kMasterTune) + FirstSample(context, 5), 0.0f, 1.0f);
    const float common = unison / 6.0f + (tune - 0.5f) + (tune - 0.5f);
    const float pitch1 = 4.0f * (f1 - 0.5f) + GetPlain(kKeyCV1) + common;
    mBase1 = dsp::FastExp2(pitch1) * mBaseIncrementFactor;
    const float detune = Clamp(Normalized(kDetune2) + FirstSample(context, 7), 0.0f, 1.0f);
    const float pitch2 = 5.0f * (f2 - 0.5f) + GetPlain(kKeyCV2) + common + (detune - 0.5f) / 6.0f + 2.5f;
    mBase2 = dsp::FastExp2(pitch2) * mBaseIncrementFactor;
    mSync = Switch(kSync);
    mShapes1 = {Switch(kSaw1), Switch(kSquare1)};
    mShapes2 = {Switch(kSaw2), Switch(kSquare2)};
    if (!mSync)
        mLastJump = 0.0f;
    mXmodDepth = Clamp(Normalized(kXmod) + FirstSample(context, 6), 0.0f, 1.0f) * kXmodOctaves;

    const float pwTarget = Normalized(kPW);
    const float widthInput1 = 0.5f * FirstSample(context, 2);
    const float widthInput2 = 0.5f * FirstSample(context, 3);
    const float level1Target = Normalized(kLevel1);
    const float level2Target = Normalized(kLevel2);
    const float noiseTarget = Normalized(kNoiseLevel);
    const float level1Input = FirstSample(context, 8);
    const float level2Input = FirstSample(context, 9);
    const float noiseInput = FirstSample(context, 10);
    const float* pitchModulation =
        (context.mInputsNb > 4 && context.mInputs != nullptr) ? context.mInputs[4] : nullptr;
    float* out1 = OutputChannel(context, 0);
    float* out2 = OutputChannel(context, 1);
    float* outNoise = OutputChannel(context, 2);
    const float noiseScale = mNoiseGain * mNoiseFilter.h1;

    for (std::uint32_t n = 0; n < context.mFrames; ++n) {
        mPW = Glide(mPW, pwTarget, mPWCoefficient);
        const float centre = mPW * kPWSpan + 0.5f;
        const float width1 = Clamp(centre + widthInput1, 0.5f, 0.99f);
        const float width2 = Clamp(centre + widthInput2, 0.5f, 0.99f);
        mLevel1 = Glide(mLevel1, level1Target, mLevelCoefficient);
        mLevel2 = Glide(mLevel2, level2Target, mLevelCoefficient);
        mNoiseLevel = Glide(mNoiseLevel, noiseTarget, mLevelCoefficient);
        const float gain1 = LevelGain(Clamp(mLevel1 + level1Input, 0.0f, 1.0f));
        const float gain2 = LevelGain(Clamp(mLevel2 + level2Input, 0.0f, 1.0f));
        const float noiseLevel = Clamp(mNoiseLevel + noiseInput, 0.0f, 1.0f);

        float m = 1.0f;
        if (pitchModulation != nullptr) {
            const float octaves = pitchModulation[n] * mFenvDepth;
            m = dsp::FastExp2(octaves == octaves ? octaves : 0.0f); // NaN: no modulation
        }

        Values values = RunStep(m, width1, width2);
        if (mDecimator != nullptr) {
            float osc1 = dsp::Decimate(*mDecimator, mDecimator1, values.osc1);
            float osc2 = dsp::Decimate(*mDecimator, mDecimator2, values.osc2);
            for (std::uint32_t run = 1; run < mFactor; ++run) {
                values = RunStep(m, width1, width2);
                osc1 = dsp::Decimate(*mDecimator, mDecimator1, values.osc1);
                osc2 = dsp::Decimate(*mDecimator, mDecimator2, values.osc2);
            }
            values = {osc1, osc2};
        }
        if (out1 != nullptr)
            out1[n] = gain1 * values.osc1;
        if (out2 != nullptr)
            out2[n] = gain2 * values.osc2;

        // The noise is drawn even when its output is not connected, so that every oscillator
        // sharing the generator sees the same sequence whatever the routing.
        const float white = static_cast<float>(mNoise->Next()) * noiseLevel * noiseScale;
        const float coloured = mNoiseFilter.Process(white);
        if (outNoise != nullptr)
            outNoise[n] = coloured;
    }

    SnapGlide(mPW, pwTarget);
    SnapGlide(mLevel1, level1Target);
    SnapGlide(mLevel2, level2Target);
    SnapGlide(mNoiseLevel, noiseTarget);
    mNoiseFilter.FlushTiny();
    mDecimator1.FlushTiny();
    mDecimator2.FlushTiny();
    return true;
}

ZephOsc::Values ZephOsc::RunStep(float m, float width1, float width2)
{
    // Increments in cycles per step, never above 20 kHz worth; osc 1 is cross-modulated by
    // osc 2's phase before this step.
    float increment1 = m * mBase1 * dsp::FastExp2((mPhase2 - 0.5f) * mXmodDepth);
    increment1 = increment1 < mMaxIncrement ? increment1 : mMaxIncrement;
    float increment2 = m * mBase2;
    increment2 = increment2 < mMaxIncrement ? increment2 : mMaxIncrement;

    mPhase1 += increment1;
    bool wrapped = false;
    while (mPhase1 >= 1.0f) {
        mPhase1 -= 1.0f;
        wrapped = true;
    }
    float since = kNeverHz; // steps since osc 1 wrapped
    float ahead = kNeverHz; // steps until it wraps again
    if (increment1 > 0.0f) {
        const float inverse = 1.0f / increment1;
        since = mPhase1 * inverse;
        ahead = (1.0f - mPhase1) * inverse;
    }
    if (mSync && wrapped) {
        // Osc 2 restarts at the fractional time of osc 1's wrap.
        mPhase2 = since * increment2;
        mLastJump = mPending;
    } else {
        mPhase2 += increment2;
        while (mPhase2 >= 1.0f)
            mPhase2 -= 1.0f;
    }
    return {Osc1Value(increment1, width1), Osc2Value(increment2, width2, ahead, since)};
}

float ZephOsc::Osc1Value(float increment, float width) const
{
    const Near near{increment, increment > 0.0f ? 1.0f / increment : 0.0f};
    const float phase = mPhase1;
    float value = 0.0f;
    if (mShapes1.saw) {
        const float saw = 2.0f * phase - 1.0f - near.StepAt(phase) + near.StepAt(1.0f - phase);
        value = 5.0f * saw;
    }
    if (mShapes1.pulse) {
        const bool high = phase >= width;
        float pulse = high ? 1.0f : -1.0f;
        const float sinceRise = high ? phase - width : phase + (1.0f - width);
        pulse += near.StepAt(1.0f - phase) - near.StepAt(1.0f - sinceRise) - near.StepAt(phase) + near.StepAt(sinceRise);
        value += 4.0f * pulse;
    }
    if (!mShapes1.saw && !mShapes1.pulse) {
        const bool falling = phase >= 0.5f;
        const float triangle = falling ? 2.0f * (1.0f - phase) - 0.5f : 2.0f * phase - 0.5f;
        const float sinceTop = falling ? phase - 0.5f : phase + 0.5f;
        const float ramps = near.RampAt(sinceTop) - near.RampAt(phase) - near.RampAt(1.0f - phase) +
                            near.RampAt(1.0f - sinceTop);
        value = 8.0f * (triangle - ramps * increment);
    }
    return value;
}

float ZephOsc::Osc2Value(float increment, float width, float ahead, float since)
{
    const Near near{increment, increment > 0.0f ? 1.0f / increment : 0.0f};
    const float phase = mPhase2;
    const float lastJump = mLastJump;

    // Upcoming reset by osc 1 within two steps: predict osc 2's phase at that moment.
    const bool upcomingSync = mSync && ahead < 2.0f;
    float advance = 0.0f; // osc 2's phase advance until the reset
    bool wrapsFirst = false;
    if (upcomingSync) {
        advance = ahead * increment;
        wrapsFirst = advance > 1.0f - phase;
        mPending = wrapsFirst ? advance - (1.0f - phase) : phase + advance;
    }
    const float pending = mPending;
    // A reset within the last two steps: j is the distance back to osc 2's last natural wrap.
    const bool pastSync = mSync && since < 2.0f;
    const float j = lastJump + phase;

    float value = 0.0f;
    if (mShapes2.saw) {
        float saw = 2.0f * phase - 1.0f;
        if (upcomingSync) {
            if (wrapsFirst)
                saw += near.StepAt(1.0f - phase);
            saw += near.StepAt(advance + 1.0f) + pending * Step(ahead);
        } else {
            saw += near.StepAt(1.0f - phase);
        }
        if (pastSync)
            saw -= near.StepAt(j) + lastJump * Step(since);
        else
            saw -= near.StepAt(phase);
        value = 5.0f * saw;
    }
    if (mShapes2.pulse) {
        const bool high = phase >= width;
        float pulse = high ? 1.0f : -1.0f;
        const float sinceRise = high ? phase - width : phase + (1.0f - width);
        if (upcomingSync) {
            if (wrapsFirst)
                pulse += near.StepAt(1.0f - phase);
            if (1.0f - sinceRise < advance)
                pulse -= near.StepAt(1.0f - sinceRise);
            pulse -= near.StepAt(width + advance);
            if (width < pending)
                pulse += Step(ahead);
        } else {
            pulse += near.StepAt(1.0f - phase) - near.StepAt(1.0f - sinceRise);
        }
        if (pastSync) {
            const float sinceVirtualRise = width <= lastJump ? j - width : j + (1.0f - width);
            pulse += near.StepAt(sinceVirtualRise) - near.StepAt(j);
            if (sinceRise <= 1.0f - width)
                pulse += near.StepAt(sinceRise);
            if (width < lastJump)
                pulse -= Step(since);
        } else {
            pulse += near.StepAt(sinceRise) - near.StepAt(phase);
        }
        value += 4.0f * pulse;
    }
    if (!mShapes2.saw && !mShapes2.pulse) {
        const bool falling = phase >= 0.5f;
        const float triangle = falling ? 2.0f * (1.0f - phase) - 0.5f : 2.0f * phase - 0.5f;
        const float sinceTop = falling ? phase - 0.5f : phase + 0.5f;
        float ramps = 0.0f; // slope changes, scaled by the increment
        float jumps = 0.0f; // value jumps at resets
        if (upcomingSync) {
            if (wrapsFirst)
                ramps -= near.RampAt(1.0f - phase);
            ramps -= near.RampAt(advance + 1.0f);
            if (1.0f - sinceTop < advance)
                ramps += near.RampAt(1.0f - sinceTop);
            ramps += near.RampAt(advance + 0.5f);
            float jump = -2.0f * pending;
            if (pending > 0.5f) {
                jump = 2.0f * pending - 2.0f;
                ramps -= Ramp(ahead);
            }
            jumps += jump * Step(ahead);
        } else {
            ramps += near.RampAt(1.0f - sinceTop) - near.RampAt(1.0f - phase);
        }
        if (pastSync) {
            float virtualWrap = j;
            if (phase <= 0.0f) {
                virtualWrap += 1.0f;
                ramps -= near.RampAt(phase);
            }
            ramps -= near.RampAt(virtualWrap);
            ramps += near.RampAt(lastJump >= 0.5f ? virtualWrap - 0.5f : virtualWrap + 0.5f);
            if (sinceTop <= 0.5f)
                ramps += near.RampAt(sinceTop);
            float jump = 2.0f * lastJump;
            if (lastJump > 0.5f) {
                jump = 2.0f - 2.0f * lastJump;
                ramps -= Ramp(since);
            }
            jumps += jump * Step(since);
        } else {
            ramps += near.RampAt(sinceTop) - near.RampAt(phase);
        }
        value = 8.0f * (triangle - (ramps * increment + 0.5f * jumps));
    }
    return value;
}

} // namespace Kestova::Processor
