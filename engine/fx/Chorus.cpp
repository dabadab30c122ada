/*
 * Thickens a signal with up to three delayed voices per channel, each read from its own ring at a
 * point swept by an LFO. LayOut sizes rings and work rows from the rate and the parameters'
 * bounds, UpdateParameters moves targets and filter coefficients once per block, and DoProcess
 * cuts the block into slices that fit the rows. ProcessSlice fills the control and LFO rows first,
 * has RunLine work through one line at a time, then mixes. Voice v of channel c has index c x
 * kMaxVoices + v in lines, LFO rows and filter states alike.
 */
#include "engine/fx/Chorus.h"

#include "basictools/math/mapping/PotardMapping.h"
#include "engine/dsp/StereoBlock.h"
#include "engine/fx/EffectInputs.h"
#include "engine/fx/ReadDelays.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Kestova::dsp {

namespace {

// The largest of the voice depth factors (0, 0.112, -0.095): the lines leave room for it.
constexpr double kLargestVoiceFactor = 0.112;
// Samples added beyond the longest computed delay; the interpolation in RunLine also reads one
// sample past the whole delay.
constexpr std::uint32_t kLineMargin = 10;
// A loop gain of 1 lets a constant input grow without bound; the product's ranges stop at 0.99,
// the bare module's at 1.
constexpr float kMaxFeedback = 0.999f;

// Puts a smoother on its value without a glide. The current value is copied from the stored
// target, not from the argument, so both compare equal even after rounding to float; FillFrom and
// CanRest test exactly that equality.
void Snap(SmootherLPF& smoother, double value)
{
    smoother.SetTarget(static_cast<float>(value));
    smoother.mCurrent = smoother.mTarget;
}

void Snap(SmootherSRL& smoother, float value)
{
    smoother.mTarget = value;
    smoother.mCurrent = value;
}

// Writes one smoothed value per frame. A smoother resting on its target is not stepped at all,
// which makes the row a plain fill.
void FillFrom(SmootherLPF& smoother, float* out, std::uint32_t frames)
{
    if (smoother.mCurrent == smoother.mTarget) {
        FillBlock(out, frames, static_cast<float>(smoother.mCurrent));
        return;
    }
    for (std::uint32_t i = 0; i < frames; ++i)
        out[i] = smoother.Next();
}

// d[i] = lfo[i] x depth[i] + delay[i] + offset, four at a time where the target has them.
void ReadDelayRow(const float* lfo, const float* depth, const float* delay, float offset, float* d,
                  std::uint32_t frames)
{
    std::uint32_t i = 0;
#if defined(__SSE2__)
    const __m128 voiceOffset = _mm_set1_ps(offset);
    for (; i + 4 <= frames; i += 4) {
        const __m128 swept = _mm_mul_ps(_mm_loadu_ps(lfo + i), _mm_loadu_ps(depth + i));
        _mm_storeu_ps(d + i, _mm_add_ps(_mm_add_ps(swept, _mm_loadu_ps(delay + i)), voiceOffset));
    }
#endif
    // Takes the frames left over after the groups of four, or the whole row without SSE2: of 10
    // frames, the vector loop does 0 to 7 and this one 8 and 9.
    for (; i < frames; ++i)
        d[i] = lfo[i] * depth[i] + delay[i] + offset;
}

// The interpolating allpass's coefficient (1 - f) / (1 + f) of each fraction f.
void BlendRow(const float* fraction, float* blend, std::uint32_t frames)
{
    // Fractions from 0 up to 1 give coefficients from 1 down to 0, for example 1/3 at 0.5, and the
    // divisor stays at 1 or more.
    std::uint32_t i = 0;
#if defined(__SSE2__)
    const __m128 one = _mm_set1_ps(1.0f);
    for (; i + 4 <= frames; i += 4) {
        const __m128 f = _mm_loadu_ps(fraction + i);
        _mm_storeu_ps(blend + i, _mm_div_ps(_mm_sub_ps(one, f), _mm_add_ps(one, f)));
    }
#endif
    for (; i < frames; ++i)
        blend[i] = (1.0f - fraction[i]) / (1.0f + fraction[i]);
}

} // namespace

Chorus::Chorus(std::string name)
    : UnitModule(std::move(name), 5, 2,
                 {"DryWet", "Delay", "Depth", "Freq", "Feedback", "FBPolarity", "StereoMode", "Voices", "LFOShape",
                  "MidiSync", "RateSyncedType", "RateSynced", "LPFfc", "HPFfc", "LPFOn", "HPFOn"})
{
    // Start and step set the plain values: the voices are 1, 2 or 3, the switches 0 or 1.
    SetParameterDiscreteRange(kFBPolarity, 2, 0.0f, 1.0f);
    SetParameterDiscreteRange(kVoices, 3, 1.0f, 1.0f);
    SetParameterDiscreteRange(kLFOShape, 2, 0.0f, 1.0f);
    SetParameterDiscreteRange(kRateSyncedType, 3, 0.0f, 1.0f);
    SetParameterDiscreteRange(kRateSynced, kSyncedRateCount, 0.0f, 1.0f);
    for (LFO& lfo : mLfos) {
        lfo.SetParameter(LFO::kGateIn, 1.0f);
        lfo.SetParameter(LFO::kStereo, 0.0f);
    }
    // Usable before the first rate set-up, as a dry pass-through: the rings are taken at the
    // set-up, which every host runs before playing (a slot's chorus takes them from its slot).
    LayOut(mRate.mSampleRate, false);
}

std::uint32_t Chorus::GetVoiceCount()
{
    // The negated comparison also sends NaN to one voice. Fractions are cut off, so 2.7 gives 2.
    const float voices = GetPlain(kVoices);
    if (!(voices >= 1.0f))
        return 1;
    return voices >= static_cast<float>(kMaxVoices) ? kMaxVoices : static_cast<std::uint32_t>(voices);
}

void Chorus::OnSampleRateChanged(float sampleRate)
{
    LayOut(sampleRate, true);
}

// Derives everything that depends on the sample rate or on parameter bounds. The bounds are read
// here and the rings sized from them, so ranges have to be set before the rate set-up; a wider
// delay or depth range set later would not lengthen the rings. Without lines, only the ring
// allocation is left out.
void Chorus::LayOut(float sampleRate, bool withLines)
{
    mRate.Set(sampleRate);
    mSamplesPerMs = static_cast<double>(sampleRate) * 0.001;
    mDelayMax = Parameter(kDelay).mUpperBound;
    mDepthMax = Parameter(kDepth).mUpperBound;
    mFreqMin = Parameter(kFreq).mLowerBound;
    mFreqMax = Parameter(kFreq).mUpperBound;

    for (LFO& lfo : mLfos) {
        lfo.SetSampleRate(sampleRate);
        lfo.InitParameter(LFO::kRateUnSynced, MappingTools::kMappingExponential, mFreqMin, mFreqMax, 1.0f, 0.5f,
                          false);
    }

    // Longest sweep of the first voice in samples. With bounds of 20 ms delay and 5 ms depth at 48
    // kHz this is (1.112 x 5 + 20) x 48 = 1226.88, so the first line gets 1227 + 10 = 1237
    // samples. The limit at 0 keeps a negative result out of the unsigned conversion.
    const double longest = ((1.0 + kLargestVoiceFactor) * mDepthMax + mDelayMax) * mSamplesPerMs;
    const auto firstLength = static_cast<std::uint32_t>(std::ceil(std::max(longest, 0.0))) + kLineMargin;
    const auto step = static_cast<std::uint32_t>(std::ceil(kVoiceSpacingMs * mSamplesPerMs));
    for (std::uint32_t v = 0; v < kMaxVoices; ++v) {
        // Each further voice reads one step later than the voice before it, and its line is longer
        // by that same amount.
        mVoiceOffset[v] = v * step;
        if (withLines) {
            mLines[v].Resize(static_cast<std::int32_t>(firstLength + v * step));
            mLines[kMaxVoices + v].Resize(static_cast<std::int32_t>(firstLength + v * step));
        }
    }

    const std::uint32_t block = mRate.mBlockSize;
    // One allocation holds seventeen rows of a block each: the LFO outputs and the eleven buffers
    // named below. Assigning may move the storage, so every row pointer is set again afterwards,
    // and a new row needs a higher count here.
    mWork.assign(17 * static_cast<std::size_t>(block), 0.0f);
    float* next = mWork.data();
    for (float*& out : mLfoOut) {
        out = next;
        next += block;
    }
    for (float** buffer : {&mMix, &mDelayBuffer, &mDepthBuffer, &mFeedbackBuffer, &mDryGain, &mWetGain, &mWetSum[0],
                           &mWetSum[1], &mReadWhole, &mReadFraction, &mReadBlend}) {
        *buffer = next;
        next += block;
    }

    // These four are stepped once per frame, by FillFrom, hence a step count of 1. The cutoff
    // slews below are stepped once per UpdateParameters call and so count a whole block per step.
    for (SmootherLPF* smoother : {&mMixSmoother, &mDelaySmoother, &mDepthSmoother, &mFeedbackSmoother}) {
        smoother->mSampleRate = sampleRate;
        smoother->mStepCount = 1;
        smoother->UpdateCoefficients();
    }
    mLowCutoffSlew.mSampleRate = sampleRate;
    mLowCutoffSlew.mStepCount = block;
    mLowCutoffSlew.SetRange(Parameter(kLPFfc).mUpperBound - Parameter(kLPFfc).mLowerBound);
    mHighCutoffSlew.mSampleRate = sampleRate;
    mHighCutoffSlew.mStepCount = block;
    mHighCutoffSlew.SetRange(Parameter(kHPFfc).mUpperBound - Parameter(kHPFfc).mLowerBound);
}

// Clears the signal state and puts each smoother on its parameter's value, so the first block
// after a reset neither replays an old tail nor glides in from old settings.
void Chorus::OnReset(bool /*markAllChanged*/)
{
    for (DelayLine& line : mLines)
        line.Clear();
    mAllpassState.fill(0.0f);
    mLowState.fill(0.0f);
    mHighState.fill(0.0f);
    for (LFO& lfo : mLfos)
        lfo.Reset(false);

    mFeedbackSign = Parameter(kFBPolarity).GetNormalized() >= 0.5f ? -1.0f : 1.0f;
    Snap(mMixSmoother, GetPlain(kDryWet));
    // The delay stays at 2 samples or more, and the depth at least 2 samples below it, so a sweep
    // down to -1 still reads 2 samples back. A 1 ms delay at 48 kHz is 48 samples, which cuts a 2
    // ms depth from 96 to 46.
    const double delay = std::max(2.0, mSamplesPerMs * GetPlain(kDelay));
    Snap(mDelaySmoother, delay);
    Snap(mDepthSmoother, std::min(std::max(0.0, mSamplesPerMs * GetPlain(kDepth)), delay - 2.0));
    Snap(mFeedbackSmoother, mFeedbackSign * std::clamp(GetPlain(kFeedback), -kMaxFeedback, kMaxFeedback));
    Snap(mLowCutoffSlew, GetPlain(kLPFfc));
    Snap(mHighCutoffSlew, GetPlain(kHPFfc));
    SetLowPass(GetPlain(kLPFfc));
    SetHighPass(GetPlain(kHPFfc));
}

// Bilinear one-pole low-pass with unity gain at 0 Hz. At a quarter of the sample rate k is 1, so
// b0 and b1 are 0.5 and a is 0: the mean of two neighbouring samples. The cutoff asked for is
// remembered before any limit, because UpdateParameters compares it with the slew to see whether
// new coefficients are due.
void Chorus::SetLowPass(float cutoff)
{
    mLowCutoffUsed = cutoff;
    mLowPassUsable = cutoff > 0.0f; // 0 Hz (or NaN) has no valid coefficients: the filter is off
    if (!mLowPassUsable)
        return;
    const double fs = mRate.mSampleRate;
    const double fc = std::min(static_cast<double>(cutoff), kMaxCutoffRatio * fs);
    const double k = 1.0 / std::tan(std::numbers::pi * fc / fs);
    mLowPass.b0 = static_cast<float>(1.0 / (1.0 + k));
    mLowPass.b1 = mLowPass.b0;
    mLowPass.a = static_cast<float>((1.0 - k) / (1.0 + k));
}

// One-pole high-pass whose b1 cancels b0, so a constant input gives 0. It uses pi x fh / fs
// directly where the low-pass takes the tangent; the two agree at low cutoffs, while high ones
// land somewhat below the requested frequency. At 48 kHz and 480 Hz, b is about 31.8, b0 about
// 0.970 and a about -0.939.
void Chorus::SetHighPass(float cutoff)
{
    mHighCutoffUsed = cutoff;
    mHighPassUsable = cutoff > 0.0f;
    if (!mHighPassUsable)
        return;
    const double fs = mRate.mSampleRate;
    const double fh = std::min(static_cast<double>(cutoff), kMaxCutoffRatio * fs);
    const double b = fs / (std::numbers::pi * fh);
    mHighPass.b0 = static_cast<float>(b / (1.0 + b));
    mHighPass.b1 = -mHighPass.b0;
    mHighPass.a = static_cast<float>((1.0 - b) / (1.0 + b));
}

void Chorus::ApplyDelayAndDepthTargets(bool delayChanged, bool depthChanged)
{
    const double delay = std::max(2.0, mSamplesPerMs * GetPlain(kDelay));
    const double depth = std::max(0.0, mSamplesPerMs * GetPlain(kDepth));
    const double depthLimit = delay - 2.0;
    if (delayChanged)
        mDelaySmoother.SetTarget(static_cast<float>(delay));
    // A shorter delay can cut a depth that did not change itself: with a delay of 96 samples, a
    // depth of 144 is brought down to 94.
    if (depthChanged || depth > depthLimit)
        mDepthSmoother.SetTarget(static_cast<float>(std::min(depth, depthLimit)));
}

void Chorus::ConfigureVoiceLfos()
{
    // The bounds are sorted first because std::clamp needs its lower limit not to exceed the upper
    // one.
    const float rate = std::clamp(mRateHz, std::min(mFreqMin, mFreqMax), std::max(mFreqMin, mFreqMax));
    for (std::uint32_t v = 0; v < mVoices; ++v) {
        LFO& lfo = mLfos[v];
        lfo.SetPlainParameter(LFO::kRateUnSynced, rate);
        // Spreads the voices evenly over the cycle: three start at 0, 120 and 240 degrees, two at
        // 0 and 180.
        lfo.SetPlainParameter(LFO::kPhaseInit, 360.0f * static_cast<float>(v) / static_cast<float>(mVoices));
        lfo.SetPlainParameter(LFO::kStereoSpread, 90.0f);
        lfo.SetPlainParameter(LFO::kWaveform, static_cast<float>(mShape));
    }
}

// Applies changed parameters, then advances the cutoff slews of the filters that are switched on.
// The order matters: rate and voice count are taken over before ConfigureVoiceLfos uses them.
bool Chorus::UpdateParameters(const ProcessContext& /*context*/)
{
    const bool delayChanged = IsChanged(kDelay);
    const bool depthChanged = IsChanged(kDepth);
    if (delayChanged || depthChanged)
        ApplyDelayAndDepthTargets(delayChanged, depthChanged);
    if (IsChanged(kFreq))
        mRateHz = GetPlain(kFreq);
    if (IsChanged(kVoices)) {
        mVoices = GetVoiceCount();
        // Keeps the power of the summed voices about level when they are uncorrelated: three
        // voices are scaled by about 0.577.
        mWetScale = std::sqrt(1.0f / static_cast<float>(mVoices));
        // Restarting the voices in use together lets the start phases set below hold relative to
        // each other.
        for (std::uint32_t v = 0; v < mVoices; ++v)
            mLfos[v].Reset(false);
    }
    if (delayChanged || depthChanged || IsChanged(kFreq) || IsChanged(kVoices))
        ConfigureVoiceLfos();
    if (IsChanged(kDryWet))
        mMixSmoother.SetTarget(GetPlain(kDryWet));
    // Only the sign is stored here. ProcessSlice multiplies it into the feedback target, so a flip
    // of polarity glides through 0 instead of jumping.
    if (IsChanged(kFBPolarity))
        mFeedbackSign = Parameter(kFBPolarity).GetNormalized() >= 0.5f ? -1.0f : 1.0f;
    if (IsChanged(kStereoMode)) {
        const float normalized = Parameter(kStereoMode).GetNormalized();
        mStereo = normalized > 0.5f;
        mChannels = mStereo ? 2 : 1;
        for (LFO& lfo : mLfos)
            lfo.SetParameter(LFO::kStereo, normalized);
    }
    if (IsChanged(kLFOShape)) {
        const float shape = GetPlain(kLFOShape);
        // Any other value keeps the previous shape.
        if (shape == 0.0f || shape == 1.0f)
            mShape = static_cast<std::int32_t>(shape);
        for (LFO& lfo : mLfos)
            lfo.SetPlainParameter(LFO::kWaveform, static_cast<float>(mShape));
    }
    if (IsChanged(kLPFOn))
        mLowPassOn = Parameter(kLPFOn).GetNormalized() > 0.5f;
    if (IsChanged(kHPFOn))
        mHighPassOn = Parameter(kHPFOn).GetNormalized() > 0.5f;
    if (IsChanged(kLPFfc))
        mLowCutoffSlew.SetTarget(GetPlain(kLPFfc));
    if (IsChanged(kHPFfc))
        mHighCutoffSlew.SetTarget(GetPlain(kHPFfc));
    for (LFO& lfo : mLfos) {
        if (IsChanged(kMidiSync))
            lfo.SetParameter(LFO::kMidiSync, Parameter(kMidiSync).GetNormalized());
        if (IsChanged(kRateSynced))
            lfo.SetPlainParameter(LFO::kRateSynced, GetPlain(kRateSynced));
        if (IsChanged(kRateSyncedType))
            lfo.SetParameter(LFO::kRateSyncedType, Parameter(kRateSyncedType).GetNormalized());
    }
    // The slew moves only while its filter is on, and the coefficients are worked out again only
    // when the slewed cutoff differs from the one in use.
    if (mLowPassOn) {
        const float cutoff = mLowCutoffSlew.Next();
        if (cutoff != mLowCutoffUsed)
            SetLowPass(cutoff);
    }
    if (mHighPassOn) {
        const float cutoff = mHighCutoffSlew.Next();
        if (cutoff != mHighCutoffUsed)
            SetHighPass(cutoff);
    }
    return true;
}

bool Chorus::DoProcess(const ProcessContext& context)
{
    // A running block writes to the lines again, so the next Rest has to clear them anew.
    mSilenced = false;
    // A slice never exceeds the block size the work rows were made for.
    ForEachSlice(context, mRate.mBlockSize, 2, [this](const ProcessContext& slice) { ProcessSlice(slice); });
    return true;
}

void Chorus::RunVoiceLfos(const ProcessContext& context, std::uint32_t frames)
{
    // The rate modulation becomes the LFO's own first input; with none connected, the LFO gets no
    // inputs.
    float* rateRow[1] = {const_cast<float*>(ActiveModulation(context, 3))};
    for (std::uint32_t v = 0; v < mVoices; ++v) {
        float* outputs[2] = {mLfoOut[v], mLfoOut[kMaxVoices + v]};
        ProcessContext lfoContext;
        lfoContext.mInputs = rateRow;
        lfoContext.mInputsNb = rateRow[0] != nullptr ? 1 : 0;
        lfoContext.mOutputs = outputs;
        lfoContext.mOutputsNb = 2;
        lfoContext.mFrames = frames;
        lfoContext.mTempo = context.mTempo;
        lfoContext.mSongPosition = context.mSongPosition;
        lfoContext.mPlaying = context.mPlaying;
        lfoContext.mTransportFlag = context.mTransportFlag;
        mLfos[v].Process(lfoContext);
    }
}

// Runs one delay line over a slice: reads the swept delay, filters it, adds it to the channel's
// wet row and writes the input less the feedback back into the ring. The filter switches are
// template arguments, so the frame loop holds no test for them. Coefficients and states are worked
// on as local copies; the states are stored back at the end and carry into the next slice.
template <bool kLowPass, bool kHighPass>
void Chorus::RunLine(std::uint32_t line, std::uint32_t voice, const float* input, float* wet, bool first,
                     std::uint32_t frames)
{
    DelayLine& ring = mLines[line];
    const float* lfo = mLfoOut[line];
    const float* depths = mDepthBuffer;
    const float* feedbacks = mFeedbackBuffer;
    const float offset = static_cast<float>(mVoiceOffset[voice]);
    const OnePole lowPass = mLowPass;
    const OnePole highPass = mHighPass;
    float allpass = mAllpassState[line];
    float low = mLowState[line];
    float high = mHighState[line];
    // The read delays first, split into whole samples, fraction and allpass coefficient; when
    // every one of them is at least a sample and their reads and the writes stay on one side of
    // the ring's end, the loop indexes the ring directly.
    float* whole = mReadWhole;
    float* fractions = mReadFraction;
    float* blends = mReadBlend;
    // The blend row first serves as scratch for the unsplit delays. They must be split before
    // BlendRow overwrites them with coefficients.
    ReadDelayRow(lfo, depths, mDelayBuffer, offset, blends, frames);
    SplitDelays(blends, whole, fractions, frames);
    BlendRow(fractions, blends, frames);
    float nearest = 0.0f;
    float farthest = 0.0f;
    std::int64_t shift = 0;
    // The extra 1 covers the older neighbour that a fractional delay also reads.
    const bool direct = RowWithin(whole, frames, 1.0f, 0x1p30f, nearest, farthest) && ring.WritesFit(frames) &&
             ring.ReadsFit(static_cast<std::int64_t>(nearest), static_cast<std::int64_t>(farthest) + 1, frames, shift);
    // One loop body serves both ways of reaching the ring, which differ only in how a sample is
    // read and written.
    auto run = [&](auto read, auto write) {
        for (std::uint32_t i = 0; i < frames; ++i) {
            const float s = input[i];
            float y;
            // A delay below one sample would point at the sample this frame has yet to write, so
            // the input itself is used.
            if (whole[i] < 1.0f) {
                y = s;
            } else {
                const auto k = static_cast<std::int64_t>(whole[i]);
                const float newer = read(i, k);
                // A whole delay reads its sample: the all-pass form at coefficient 1 has its pole
                // on the unit circle: the step into it would ring at half the sample rate for good.
                if (fractions[i] == 0.0f) {
                    y = newer;
                } else {
                    const float e = blends[i];
                    // First-order all-pass interpolation. A delay of 7.5 has coefficient 1/3 and
                    // gives a third of the sample 7 back, plus the one 8 back, less a third of the
                    // previous output; a constant 1 stays 1.
                    y = e * newer + read(i, k + 1) - e * allpass;
                }
                y = FlushTiny(y);
                // Also stored for whole delays, so the next fractional frame continues from the
                // output just heard.
                allpass = y;
            }
            if constexpr (kLowPass) {
                const float x = y;
                y = lowPass.b0 * x + low;
                low = FlushTiny(lowPass.b1 * x - lowPass.a * y);
            }
            if constexpr (kHighPass) {
                const float x = y;
                y = highPass.b0 * x + high;
                high = FlushTiny(highPass.b1 * x - highPass.a * y);
            }
            y = FlushTiny(y);
            // The first voice overwrites the row, which spares clearing it; later voices add to
            // it.
            wet[i] = (first ? 0.0f : wet[i]) + y;
            // The feedback is taken after the filters, so each trip round the loop is filtered
            // again.
            write(i, FlushTiny(s - feedbacks[i] * y));
        }
    };
    if (direct) {
        float* data = ring.WritePointer();
        const float* shifted = data + shift;
        run([shifted](std::uint32_t i, std::int64_t k) { return shifted[i - k]; },
            [data](std::uint32_t i, float x) { data[i] = x; });
        // The direct loop stores through a pointer, so the ring's write position is moved here in
        // one go.
        ring.Advance(frames);
    } else {
        run([&ring](std::uint32_t, std::int64_t k) { return ring.At(k); },
            [&ring](std::uint32_t, float x) { ring.Write(x); });
    }
    mAllpassState[line] = allpass;
    mLowState[line] = low;
    mHighState[line] = high;
}

void Chorus::ProcessSlice(const ProcessContext& context)
{
    const std::uint32_t frames = context.mFrames;
    float* outLeft = AudioOutput(context, 0);
    float* outRight = AudioOutput(context, 1);
    const float* left = AudioInput(context, 0);
    const float* right = AudioInput(context, 1);
    if (left == nullptr) { // nothing to chorus
        SilenceStereoOutputs(context);
        return;
    }

    mMixSmoother.SetTarget(ModulatedPlain(Parameter(kDryWet), ActiveModulation(context, 2)));
    // Has to be asked before the row is filled: a smoother that arrives during the slice would
    // look settled although its row still holds a ramp.
    const bool mixResting = mMixSmoother.mCurrent == mMixSmoother.mTarget;
    FillFrom(mMixSmoother, mMix, frames);
    // The limit is applied after the modulation, so a modulated feedback cannot reach a loop gain
    // of 1 either.
    const float feedback = ModulatedPlain(Parameter(kFeedback), ActiveModulation(context, 4));
    mFeedbackSmoother.SetTarget(mFeedbackSign * std::clamp(feedback, -kMaxFeedback, kMaxFeedback));
    FillFrom(mFeedbackSmoother, mFeedbackBuffer, frames);
    FillFrom(mDelaySmoother, mDelayBuffer, frames);
    FillFrom(mDepthSmoother, mDepthBuffer, frames);
    RunVoiceLfos(context, frames);
    constexpr float kQuarterTurn = std::numbers::pi_v<float> * 0.5f;
    const std::uint32_t gainFrames = mixResting ? 1 : frames; // a resting mix: one pair of gains
    for (std::uint32_t i = 0; i < gainFrames; ++i) {
        // Equal-power crossfade: a mix of 0 is all dry, and 0.5 gives both sides about 0.707
        // before the voice scaling.
        mDryGain[i] = std::cos(mMix[i] * kQuarterTurn);
        mWetGain[i] = std::sin(mMix[i] * kQuarterTurn) * mWetScale;
    }
    FillBlock(mDryGain + gainFrames, frames - gainFrames, mDryGain[0]);
    FillBlock(mWetGain + gainFrames, frames - gainFrames, mWetGain[0]);

    const bool lowPass = mLowPassOn && mLowPassUsable;
    const bool highPass = mHighPassOn && mHighPassUsable;
    const std::uint32_t voices = mVoices;
    const std::uint32_t channels = mChannels;
    // Each channel's input; the mix row is free once the gains are made.
    const float* inputs[2] = {left, right != nullptr ? right : left};
    // Mono runs on the mean of both inputs; without a right input, the left one serves alone.
    if (!mStereo && right != nullptr) {
        for (std::uint32_t i = 0; i < frames; ++i)
            mMix[i] = (left[i] + right[i]) * 0.5f;
        inputs[0] = mMix;
    }
    // Delay and depth glide separately, so the depth can pass the delay on the way even though
    // their targets keep apart. With a delay of 40 and a depth of 60, the depth becomes 39, and a
    // sweep at -1 still reads one sample back.
    for (std::uint32_t i = 0; i < frames; ++i)
        if (mDepthBuffer[i] >= mDelayBuffer[i])
            mDepthBuffer[i] = mDelayBuffer[i] - 1.0f;
    // Line by line: a line reads only what it wrote at least a frame before, so each runs its
    // whole slice alone with its state in registers; the voices' sum keeps its order.
    for (std::uint32_t c = 0; c < channels; ++c) {
        // With no voice, nothing would overwrite the row, and the mix would read old samples.
        if (voices == 0)
            FillBlock(mWetSum[c], frames, 0.0f);
        for (std::uint32_t v = 0; v < voices; ++v) {
            const std::uint32_t line = c * kMaxVoices + v;
            if (lowPass && highPass)
                RunLine<true, true>(line, v, inputs[c], mWetSum[c], v == 0, frames);
            else if (lowPass)
                RunLine<true, false>(line, v, inputs[c], mWetSum[c], v == 0, frames);
            else if (highPass)
                RunLine<false, true>(line, v, inputs[c], mWetSum[c], v == 0, frames);
            else
                RunLine<false, false>(line, v, inputs[c], mWetSum[c], v == 0, frames);
        }
    }
    // Each frame's dry and wet sum, four frames at a time where the target has them (a frame's
    // outputs depend on that frame's inputs alone, so in-place blocks read before they write).
    std::uint32_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= frames; i += 4) {
        const __m128 dry = _mm_loadu_ps(mDryGain + i);
        const __m128 wet = _mm_loadu_ps(mWetGain + i);
        const __m128 first = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(inputs[0] + i), dry),
                                        _mm_mul_ps(_mm_loadu_ps(mWetSum[0] + i), wet));
        // In mono the right output repeats the left result.
        const __m128 second = channels == 2 ? _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(inputs[1] + i), dry),
                                                         _mm_mul_ps(_mm_loadu_ps(mWetSum[1] + i), wet))
                                            : first;
        if (outLeft != nullptr)
            _mm_storeu_ps(outLeft + i, first);
        if (outRight != nullptr)
            _mm_storeu_ps(outRight + i, second);
    }
#endif
    for (; i < frames; ++i) {
        const float first = inputs[0][i] * mDryGain[i] + mWetSum[0][i] * mWetGain[i];
        const float second = channels == 2 ? inputs[1][i] * mDryGain[i] + mWetSum[1][i] * mWetGain[i] : first;
        if (outLeft != nullptr)
            outLeft[i] = first;
        if (outRight != nullptr)
            outRight[i] = second;
    }
    // Only lines that ran are told; in mono those of the second channel are left out.
    for (std::uint32_t c = 0; c < channels; ++c)
        for (std::uint32_t v = 0; v < voices; ++v)
            mLines[c * kMaxVoices + v].NoteWrites(frames);
}

// True when silence in can be handled by Rest. All lines count, also those of voices now switched
// off, because their contents would sound again once the voice count rises.
bool Chorus::CanRest() const
{
    for (const DelayLine& line : mLines)
        if (!line.IsInaudible())
            return false;
    for (std::uint32_t line = 0; line < 2 * kMaxVoices; ++line)
        if (!IsInaudible(static_cast<double>(mAllpassState[line])) || !IsInaudible(static_cast<double>(mLowState[line])) ||
            !IsInaudible(static_cast<double>(mHighState[line])))
            return false;
    // A value still gliding forbids resting, because Rest does not step the smoothers.
    auto settled = [](const SmootherLPF& smoother) { return smoother.mCurrent == smoother.mTarget; };
    // The cutoff slews move once per block while their filter is switched on.
    const bool lowSettled = !mLowPassOn || (mLowCutoffSlew.mCurrent == mLowCutoffSlew.mTarget &&
                                            static_cast<float>(mLowCutoffSlew.mCurrent) == mLowCutoffUsed);
    const bool highSettled = !mHighPassOn || (mHighCutoffSlew.mCurrent == mHighCutoffSlew.mTarget &&
                                              static_cast<float>(mHighCutoffSlew.mCurrent) == mHighCutoffUsed);
    return settled(mMixSmoother) && settled(mDelaySmoother) && settled(mDepthSmoother) &&
           settled(mFeedbackSmoother) && lowSettled && highSettled;
}

void Chorus::Rest(const ProcessContext& block)
{
    // Lines of zeros read zeros wherever their write positions stand: after the first resting
    // block has cleared the tail, only the sweep moves.
    if (!mSilenced) {
        for (DelayLine& line : mLines)
            line.Silence();
        mAllpassState.fill(0.0f);
        mLowState.fill(0.0f);
        mHighState.fill(0.0f);
        mSilenced = true;
    }
    // The voice LFOs run on, in the slices a running block takes, so that the first sound after
    // the rest meets the sweep where a chorus that never rested has it.
    ForEachSlice(block, mRate.mBlockSize, 0, [this](const ProcessContext& slice) {
        // The shortcut is taken for all voices or none: a single LFO that needs its full run sends
        // the slice through RunVoiceLfos.
        bool plain = true;
        for (std::uint32_t v = 0; v < mVoices; ++v)
            plain = plain && mLfos[v].CanSkipOutput();
        if (!plain) {
            RunVoiceLfos(slice, slice.mFrames);
            return;
        }
        // Nothing reads the sweep's values while resting: only the generators move.
        float* outputs[2] = {mLfoOut[0], mLfoOut[kMaxVoices]};
        // Tempo, position and play state are passed as in RunVoiceLfos. One pair of rows can serve
        // all voices, since their contents go unread.
        ProcessContext lfoContext;
        lfoContext.mOutputs = outputs;
        lfoContext.mOutputsNb = 2;
        lfoContext.mFrames = slice.mFrames;
        lfoContext.mTempo = slice.mTempo;
        lfoContext.mSongPosition = slice.mSongPosition;
        lfoContext.mPlaying = slice.mPlaying;
        lfoContext.mTransportFlag = slice.mTransportFlag;
        for (std::uint32_t v = 0; v < mVoices; ++v)
            mLfos[v].ProcessWithoutOutput(lfoContext);
    });
}

} // namespace Kestova::dsp
