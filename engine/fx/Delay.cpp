/*
 * Delays a stereo signal through two lines with a high-pass and a low-pass in the feedback path.
 * In width mode each channel feeds back into its own line, the right one with a delay stretched by
 * the width; otherwise the mono sum enters line A, whose filtered output feeds line B, which feeds
 * back into A. DoProcess cuts the block into slices, and ProcessSlice first writes the gliding
 * delay, width and gains into work buffers, then runs the frames. LayOut has to come first, since
 * it sizes the lines and buffers. Filter states and glide positions carry over between slices, and
 * CanRest and Rest rely on them.
 */
#include "engine/fx/Delay.h"

#include "basictools/math/mapping/PotardMapping.h"
#include "engine/fx/EffectInputs.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace Kestova::dsp {

namespace {

// Added to the longest delay of both lines, as room for the neighbouring samples the polynomial
// read takes around its position.
constexpr std::int32_t kLineMargin = 10;
constexpr double kWidthSnap = 1e-20;

// Moves `current` toward `target` by `share` of the distance per frame, landing on the target
// once a step falls below `snap`; writes every frame's value.
void Glide(double& current, double target, double share, double snap, double* out, std::uint32_t frames)
{
    // Already there: a constant fill gives what the loop would. Exact equality is also how
    // ProcessSlice and CanRest recognise a finished glide.
    if (current == target) {
        std::fill(out, out + frames, current);
        return;
    }
    for (std::uint32_t i = 0; i < frames; ++i) {
        // From 100 toward 200 with a share of 0.1 the frames get 110, 119, 127.1 and so on.
        // Without the snap this would approach the target ever more slowly and could stop just
        // short of it.
        const double step = (target - current) * share;
        current = std::fabs(step) < snap ? target : current + step;
        out[i] = current;
    }
}

using Pair = double __attribute__((vector_size(16)));
using PairBits = std::int64_t __attribute__((vector_size(16)));

// The left and the right channel's section of one kind side by side: BiquadState::Run's
// operations in its order, lane by lane (left in lane 0), so each lane's bits are the scalar's.
struct BiquadPair
{
    Pair b0, b1, b2, a1, a2; // the slice's coefficients, the same in both lanes
    Pair x1, x2, y1, y2;

    // Works on a copy of both channels' states, so Store must be called after the last frame or
    // the slice's filter history is lost.
    BiquadPair(const BiquadCoefficients& c, const std::array<BiquadState, 2>& s)
        : b0{c.b0, c.b0}, b1{c.b1, c.b1}, b2{c.b2, c.b2}, a1{c.a1, c.a1}, a2{c.a2, c.a2}, x1{s[0].x1, s[1].x1},
          x2{s[0].x2, s[1].x2}, y1{s[0].y1, s[1].y1}, y2{s[0].y2, s[1].y2}
    {
    }

    void Store(std::array<BiquadState, 2>& s) const
    {
        for (std::uint32_t c = 0; c < 2; ++c)
            s[c] = BiquadState{x1[c], x2[c], y1[c], y2[c]};
    }

    // Direct form I: the output depends on the last two inputs and the last two outputs.
    Pair Run(Pair x)
    {
        const Pair sum = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // FlushTiny: below 1e-30 in magnitude (NaN too) becomes +0.
        const Pair magnitude = reinterpret_cast<Pair>(reinterpret_cast<PairBits>(sum) & 0x7FFFFFFFFFFFFFFF);
        // The comparison yields all ones or all zeros per lane, so the mask keeps a lane's bits or
        // clears them to +0. As a NaN is cleared too, it does not settle in the output history,
        // and a single NaN input is gone once it has passed through x1 and x2.
        const Pair y = reinterpret_cast<Pair>(reinterpret_cast<PairBits>(sum) & (magnitude >= 1e-30));
        // Older values move first; the other order would put the new sample in both places.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// Gives 0, 1 or 2 by truncation: 1.5 becomes 1, anything from 2 up becomes 2, and zero, negative
// values and NaN become 0.
std::int32_t SyncedType(float plain)
{
    if (!(plain > 0.0f))
        return 0;
    return plain < 2.0f ? static_cast<std::int32_t>(plain) : 2;
}

} // namespace

// Inputs as ProcessSlice and its helpers read them: 0 left, 1 right, then modulation of 2 mix, 3
// delay time or synced index, 4 feedback, 5 high-pass, 6 low-pass, 7 width of the current mode, 8
// fine time and 9 vibrato.
Delay::Delay(std::string name)
    : UnitModule(std::move(name), 10, 2,
                 {"DelayTimeMs", "Feedback", "Wet", "HPFreq", "LPFreq", "StereoWidth", "StereoWidthPP", "StereoMode",
                  "MidiSync", "RateSyncedType", "DelayTimeSynced", "DelayFineMs", "VibratoMaxAmount"})
{
    InitParameter(kDelayTimeMs, MappingTools::kMappingLinear, 1.0f, 2000.0f, 0.0f, 0.5f, false);
    SetParameterDiscreteRange(kStereoMode, 2, 0.0f, 1.0f);
    SetParameterDiscreteRange(kRateSyncedType, 3, 0.0f, 1.0f);
    // The number of steps comes from the table itself, so the two stay in step when an entry is
    // added.
    SetParameterDiscreteRange(kDelayTimeSynced, static_cast<std::uint32_t>(kSyncedWholeNotes.size()), 0.0f, 1.0f);
    SetPlainParameter(kDelayFineMs, 0.0f);
    InitParameter(kVibratoMaxAmount, MappingTools::kMappingLinear, 0.0f, 100.0f, 0.0f, 0.5f, false);
    SetPlainParameter(kVibratoMaxAmount, 100.0f);
    // Usable before the first rate set-up, as a dry pass-through: the rings (megabytes at the
    // longest time) are taken at the set-up, which every host runs before playing.
    LayOut(mRate.mSampleRate, false);
}

// 240 / tempo is the length of a whole note made of four beats. At 120 that is 2 s, so an entry of
// 0.25 gives 0.5 s; type 1 makes it a third of a second and type 2 makes it 0.75 s.
double Delay::SyncedSeconds(float index, float tempo, std::int32_t type)
{
    // A zero, negative or NaN index keeps the first entry, and an index past the end takes the
    // last one.
    std::size_t entry = 0;
    if (index > 0.0f)
        entry = std::min(static_cast<std::size_t>(index), kSyncedWholeNotes.size() - 1);
    double seconds = tempo > 0.0f ? 240.0 / tempo * kSyncedWholeNotes[entry] : kLongestSyncedSeconds;
    // The limits apply before the type factor, so type 2 may exceed the longest time by half;
    // LimitDelay bounds the final delay in samples.
    seconds = std::clamp(seconds, kShortestSyncedSeconds, kLongestSyncedSeconds);
    if (type == 1)
        seconds *= 2.0 / 3.0;
    else if (type == 2)
        seconds *= 1.5;
    return seconds;
}

void Delay::OnSampleRateChanged(float sampleRate)
{
    LayOut(sampleRate, true);
}

void Delay::LayOut(float sampleRate, bool withLines)
{
    mRate.Set(sampleRate);
    const double fs = sampleRate;
    mSamplesPerMs = fs * 0.001;
    const double widest = std::max(Parameter(kStereoWidth).mUpperBound, 0.0f);
    // Line B needs more room because its delay is (1 + width) times that of line A. With 2 s at 48
    // kHz and a widest setting of 0.5, the limits are 96000 and 144000 samples.
    const double longestSeconds = std::max(Parameter(kDelayTimeMs).mUpperBound, kLongestTimeMs) * 0.001;
    const auto limitA = static_cast<std::int32_t>(longestSeconds * fs);
    const auto limitB = static_cast<std::int32_t>((1.0 + widest) * longestSeconds * fs);
    mLimitA = limitA;
    mLimitB = limitB;
    // At least one sample: the polynomial read looks one sample newer than the delay.
    mMinimum = std::max(1.0, std::trunc(fs * Parameter(kDelayTimeMs).mLowerBound * 0.001));
    if (withLines) {
        mLineA.Resize(limitA + kLineMargin);
        mLineB.Resize(limitB + kLineMargin);
    }

    // The factor 5 means a glide has covered 1 - exp(-5), about 99.3 %, of its distance after
    // kGlideSeconds.
    mGlide = 1.0 - std::exp(-5.0 / (fs * kGlideSeconds));
    for (SmootherLPF* smoother : {&mMixSmoother, &mImageSmoother}) {
        smoother->mSampleRate = fs;
        smoother->mStepCount = 1;
        smoother->UpdateCoefficients();
    }
    // The cutoff limiters step once per slice, so their step counts a whole block, while the two
    // smoothers above step per frame.
    const std::uint32_t block = mRate.mBlockSize;
    mLowSlew.mSampleRate = fs;
    mLowSlew.mStepCount = block;
    mLowSlew.SetRange(Parameter(kLPFreq).mUpperBound - Parameter(kLPFreq).mLowerBound);
    mHighSlew.mSampleRate = fs;
    mHighSlew.mStepCount = block;
    mHighSlew.SetRange(Parameter(kHPFreq).mUpperBound - Parameter(kHPFreq).mLowerBound);

    // The pointers lead into these vectors and must be taken again after each assign, which may
    // move the storage. Each part holds one block, so a slice must not be longer than that.
    mTimeWork.assign(2 * static_cast<std::size_t>(block), 0.0);
    mDelayBuffer = mTimeWork.data();
    mWidthBuffer = mDelayBuffer + block;
    mGainWork.assign(3 * static_cast<std::size_t>(block), 0.0f);
    mWetGain = mGainWork.data();
    mDryGain = mWetGain + block;
    mImage = mDryGain + block;

    // The coefficients depend on the sample rate, and UpdateFilters recomputes them only when a
    // cutoff moves, so a new rate has to do it here.
    mHighPass = BiquadCoefficients::HighPass(mHighCutoffUsed, fs);
    mLowPass = BiquadCoefficients::LowPass(mLowCutoffUsed, fs);
}

// The upper limit is raised to the minimum if it is smaller, so the result is never below
// mMinimum.
double Delay::LimitDelay(double samples) const
{
    if (!(samples > mMinimum)) // NaN included
        return mMinimum;
    return std::min(samples, std::max(mLimitA, mMinimum));
}

// Returns samples, not yet limited. A null context, as OnReset passes, means no modulation. Row 3
// shifts the table index while synced and the time in milliseconds otherwise; 500 ms at 48 kHz
// gives 24000.
double Delay::DelayFromParameters(const ProcessContext* context)
{
    const float* timeRow = context != nullptr ? ActiveModulation(*context, 3) : nullptr;
    if (mSync) {
        const float index = ModulatedPlain(Parameter(kDelayTimeSynced), timeRow);
        return SyncedSeconds(index, mTempo, mSyncedType) * mRate.mSampleRate;
    }
    return mSamplesPerMs * ModulatedPlain(Parameter(kDelayTimeMs), timeRow);
}

void Delay::OnReset(bool /*markAllChanged*/)
{
    mLineA.Clear();
    mLineB.Clear();
    // The sync switch and type are read before the delay is computed, because DelayFromParameters
    // chooses its branch by them.
    mSync = Parameter(kMidiSync).GetNormalized() > 0.5f;
    mSyncedType = SyncedType(GetPlain(kRateSyncedType));
    // Current value and target are set together, here and below, so the first slice does not glide
    // in from settings used before the reset.
    mDelayCurrent = mDelayTarget = LimitDelay(DelayFromParameters(nullptr));
    mWidthCurrent = mWidthTarget = GetPlain(kStereoWidth);
    mMixSmoother.SetTarget(2.0f * GetPlain(kWet));
    mMixSmoother.mCurrent = mMixSmoother.mTarget;
    mImageSmoother.SetTarget(GetPlain(kStereoWidthPP));
    mImageSmoother.mCurrent = mImageSmoother.mTarget;
    mLowSlew.mTarget = mLowSlew.mCurrent = GetPlain(kLPFreq);
    mHighSlew.mTarget = mHighSlew.mCurrent = GetPlain(kHPFreq);
    // Recording the cutoffs next to the coefficients built from them spares UpdateFilters a
    // recomputation until a cutoff really moves.
    mLowCutoffUsed = GetPlain(kLPFreq);
    mHighCutoffUsed = GetPlain(kHPFreq);
    mLowPass = BiquadCoefficients::LowPass(mLowCutoffUsed, mRate.mSampleRate);
    mHighPass = BiquadCoefficients::HighPass(mHighCutoffUsed, mRate.mSampleRate);
    for (BiquadState& state : mHighState)
        state.Clear();
    for (BiquadState& state : mLowState)
        state.Clear();
}

bool Delay::UpdateParameters(const ProcessContext& /*context*/)
{
    if (IsChanged(kStereoMode))
        mWidthMode = GetPlain(kStereoMode) < 0.5f;
    if (IsChanged(kMidiSync))
        mSync = GetPlain(kMidiSync) >= 0.5f;
    if (IsChanged(kRateSyncedType))
        mSyncedType = SyncedType(GetPlain(kRateSyncedType));
    if (IsChanged(kVibratoMaxAmount))
        mVibratoDepth = GetPlain(kVibratoMaxAmount);
    // Cutoff changes reach the coefficients through the slew limiters in DoProcess.
    return true;
}

// Steps both cutoff limiters once, so call it once per slice. Coefficients are rebuilt only for a
// cutoff that differs from the one in use, which saves the work while nothing moves.
void Delay::UpdateFilters(const ProcessContext& context)
{
    mHighSlew.SetTarget(ModulatedPlain(Parameter(kHPFreq), ActiveModulation(context, 5)));
    mLowSlew.SetTarget(ModulatedPlain(Parameter(kLPFreq), ActiveModulation(context, 6)));
    const float high = mHighSlew.Next();
    const float low = mLowSlew.Next();
    if (high != mHighCutoffUsed) {
        mHighCutoffUsed = high;
        mHighPass = BiquadCoefficients::HighPass(high, mRate.mSampleRate);
    }
    if (low != mLowCutoffUsed) {
        mLowCutoffUsed = low;
        mLowPass = BiquadCoefficients::LowPass(low, mRate.mSampleRate);
    }
}

bool Delay::DoProcess(const ProcessContext& context)
{
    // The lines may receive sound again, so the next Rest has to clear them.
    mSilenced = false;
    // The work buffers hold one block, so longer contexts are handled in slices of at most that
    // length.
    ForEachSlice(context, mRate.mBlockSize, 2, [this](const ProcessContext& slice) { ProcessSlice(slice); });
    return true;
}

void Delay::ProcessSlice(const ProcessContext& context)
{
    const std::uint32_t frames = context.mFrames;
    float* outLeft = AudioOutput(context, 0);
    float* outRight = AudioOutput(context, 1);
    const float* left = AudioInput(context, 0);
    const float* right = AudioInput(context, 1);
    // Returns before the lines, filters and glides are touched, so they keep their state.
    if (left == nullptr) { // nothing to delay
        SilenceStereoOutputs(context);
        return;
    }

    // A tempo that is infinite or NaN is ignored, and the last finite one stays in use for synced
    // times.
    if (std::isfinite(context.mTempo))
        mTempo = context.mTempo;
    double delay = DelayFromParameters(&context);
    delay += mSamplesPerMs * ModulatedPlain(Parameter(kDelayFineMs), ActiveModulation(context, 8));
    // Takes the row's first value for the whole slice; the glide smooths the steps between slices.
    // A value of 0.5 with a depth of 100 ms at 48 kHz adds 2400 samples.
    if (const float* vibrato = ActiveModulation(context, 9))
        delay += mSamplesPerMs * mVibratoDepth * vibrato[0];
    mDelayTarget = LimitDelay(delay);
    const float* widthRow = ActiveModulation(context, 7);
    // Compared before Glide runs, since Glide may land on the target within this slice whose
    // earlier frames still moved.
    const bool timeMoving = mDelayCurrent != mDelayTarget;
    Glide(mDelayCurrent, mDelayTarget, mGlide, std::max(std::fabs(mDelayTarget) * 1e-12, 1e-15), mDelayBuffer,
          frames);

    bool widthMoving = false;
    if (mWidthMode) {
        mWidthTarget = ModulatedPlain(Parameter(kStereoWidth), widthRow);
        widthMoving = mWidthCurrent != mWidthTarget;
        Glide(mWidthCurrent, mWidthTarget, mGlide, kWidthSnap, mWidthBuffer, frames);
    } else {
        // With a width of zero delayB equals delayA, so both lines have the same delay in this
        // mode.
        std::fill(mWidthBuffer, mWidthBuffer + frames, 0.0);
        mImageSmoother.SetTarget(ModulatedPlain(Parameter(kStereoWidthPP), widthRow));
        for (std::uint32_t i = 0; i < frames; ++i)
            mImage[i] = mImageSmoother.Next();
    }
    // A moving or modulated delay falls between samples and needs the polynomial read to sweep
    // smoothly. A settled one reads a single stored sample at the whole part of the delay, which
    // is cheaper.
    mInterpolated = ActiveModulation(context, 3) != nullptr || (mWidthMode && widthRow != nullptr) || timeMoving ||
                    widthMoving;

    // Doubling the mix lets one side stay at full gain while the other fades: 0.25 gives wet 0.5
    // and dry 1, 0.5 gives 1 for both, and 0.75 gives wet 1 and dry 0.5.
    mMixSmoother.SetTarget(2.0f * ModulatedPlain(Parameter(kWet), ActiveModulation(context, 2)));
    for (std::uint32_t i = 0; i < frames; ++i) {
        const float u = mMixSmoother.Next();
        mWetGain[i] = std::clamp(u, 0.0f, 1.0f);
        mDryGain[i] = std::clamp(2.0f - u, 0.0f, 1.0f);
    }
    const double feedback = ModulatedPlain(Parameter(kFeedback), ActiveModulation(context, 4));
    // Must come before the filter pairs are built, because they copy the coefficients.
    UpdateFilters(context);

    BiquadPair high(mHighPass, mHighState);
    BiquadPair low(mLowPass, mLowState);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const float xLeft = left[i];
        const float xRight = right != nullptr ? right[i] : 0.0f;
        const double delayA = mDelayBuffer[i];
        // A width of 0.5 turns a delay of 24000 samples into 36000 for line B.
        const double delayB = (1.0 + mWidthBuffer[i]) * delayA;
        double yA;
        double yB = 0.0;
        if (mInterpolated) {
            const double wholeA = std::trunc(delayA);
            yA = mLineA.Read(static_cast<std::int32_t>(wholeA), static_cast<float>(delayA - wholeA),
                             DelayLine::kReadPolynomial);
            if (right != nullptr) {
                const double wholeB = std::trunc(delayB);
                yB = mLineB.Read(static_cast<std::int32_t>(wholeB), static_cast<float>(delayB - wholeB),
                                 DelayLine::kReadPolynomial);
            }
        } else {
            yA = mLineA.At(static_cast<std::int64_t>(delayA));
            if (right != nullptr)
                yB = mLineB.At(static_cast<std::int64_t>(delayB));
        }
        // Both lines are read before either is written in this frame, so the feedback uses delayed
        // sound and not the current input.
        const Pair filtered = low.Run(high.Run(Pair{yA, yB}));
        const double filteredLeft = filtered[0];
        const double filteredRight = filtered[1];
        double wetLeft;
        double wetRight;
        if (mWidthMode) {
            // The feedback is taken after the filters, so each repeat passes through them again
            // and loses more of its lows and highs.
            mLineA.Write(FlushTiny(static_cast<float>(xLeft + feedback * filteredLeft)));
            mLineB.Write(FlushTiny(static_cast<float>(xRight + feedback * filteredRight)));
            wetLeft = filteredLeft;
            wetRight = filteredRight;
        } else {
            // The echoes alternate: sound entering line A appears on the left after one delay, on
            // the right after two through line B, and returns to A scaled by the feedback. The
            // filters act once per round trip, between A and B.
            mLineB.Write(FlushTiny(static_cast<float>(filteredLeft)));
            mLineA.Write(FlushTiny(static_cast<float>((xLeft + xRight) * 0.5 + feedback * yB)));
            const double image = mImage[i];
            // The image blends from both channels sharing the average (0) to full separation (1).
            // With an image of 0.5, line A at 1 and line B at 0, the centre is 0.25, so left gets
            // 0.75 and right 0.25.
            const double centre = (filteredLeft + yB) * 0.5 * (1.0 - image);
            wetLeft = image * filteredLeft + centre;
            wetRight = image * yB + centre;
        }
        if (outLeft != nullptr)
            outLeft[i] = static_cast<float>(xLeft * mDryGain[i] + wetLeft * mWetGain[i]);
        if (outRight != nullptr)
            outRight[i] = static_cast<float>(xRight * mDryGain[i] + wetRight * mWetGain[i]);
    }
    // Hands the filter history back to the members for the next slice and for CanRest.
    high.Store(mHighState);
    low.Store(mLowState);
    // A line rests once its whole length has been written inaudibly, whatever the input was.
    mLineA.NoteWrites(frames);
    mLineB.NoteWrites(frames);
}

bool Delay::CanRest() const
{
    auto still = [](const BiquadState& s) {
        return IsInaudible(s.x1) && IsInaudible(s.x2) && IsInaudible(s.y1) && IsInaudible(s.y2);
    };
    // Only the width control of the current mode is examined, since ProcessSlice does not advance
    // the other one.
    const bool widthSettled =
        mWidthMode ? mWidthCurrent == mWidthTarget : mImageSmoother.mCurrent == mImageSmoother.mTarget;
    // Besides the limiters being on target, the cutoffs in the coefficients must match them;
    // otherwise resting would skip a pending filter update. The casts are needed because the used
    // cutoffs are stored as float.
    return mLineA.IsInaudible() && mLineB.IsInaudible() && still(mHighState[0]) && still(mHighState[1]) &&
           still(mLowState[0]) && still(mLowState[1]) && mDelayCurrent == mDelayTarget && widthSettled &&
           mMixSmoother.mCurrent == mMixSmoother.mTarget && mHighSlew.mCurrent == mHighSlew.mTarget &&
           mLowSlew.mCurrent == mLowSlew.mTarget && static_cast<float>(mHighSlew.mCurrent) == mHighCutoffUsed &&
           static_cast<float>(mLowSlew.mCurrent) == mLowCutoffUsed;
}

void Delay::Rest(std::uint32_t /*frames*/)
{
    // The inaudible tail goes on the first resting block. Lines of zeros read zeros wherever
    // their write positions stand, so the blocks after it change nothing.
    if (mSilenced)
        return;
    // Lines and filter histories are cleared together, as a remainder in either would sound again
    // when processing resumes.
    mLineA.Silence();
    mLineB.Silence();
    for (BiquadState& state : mHighState)
        state.Clear();
    for (BiquadState& state : mLowState)
        state.Clear();
    mInterpolated = false;
    mSilenced = true;
}

} // namespace Kestova::dsp
