/*
 * Renders a stereo reverb tail from a mono input, chunk by chunk. DoProcess cuts a block into
 * chunks no longer than the work buffers, and ProcessChunk fills those buffers with modulator,
 * decay and pre-delay values before any tank frame runs. While the size is still, diffusers, tank
 * and taps run as separate passes over the chunk; while it glides, RenderFrame does everything
 * frame by frame. Both routes share the same delay lines and damping states, so they must stay
 * interchangeable. OnSampleRateChanged has to run first, since it sizes the lines and buffers;
 * CanRest and Rest replace processing once the tail is inaudible.
 */
#include "engine/fx/ReverbTank.h"

#include "engine/dsp/PositiveZero.h"
#include "engine/dsp/VectorUnits.h"
#include "engine/fx/ReadDelays.h"
#include "engine/fx/ReverbPhase.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace Kestova::dsp {

namespace {

using reverb::FlushTiny;

// Lengths in samples at 29761 Hz.
constexpr std::array<float, 8> kAllpassLengths{142.0f, 407.0f, 379.0f, 277.0f, 908.0f, 2656.0f, 672.0f, 1800.0f};
constexpr std::array<float, 4> kDelayLengths{4217.0f, 3163.0f, 4453.0f, 3720.0f};
constexpr double kTwoPi = reverb::kPhaseWrap;

// Drops the fraction toward zero. The value must fit 32 bits, as the cast is undefined beyond
// that.
std::int32_t Truncate(double v)
{
    return static_cast<std::int32_t>(v);
}

// Splits a length into whole samples and the rest, so 2.75 becomes delay 2 and fraction 0.75.
// Truncation equals floor here only because lengths are not negative.
void SetPosition(reverb::TankDelay& position, float v)
{
    position.delay = static_cast<std::int32_t>(v);
    position.fraction = v - static_cast<float>(position.delay);
}

// Fills `out` with n steps of a moving smoother, or with its target at rest; answers whether it
// was moving.
bool FillFromSmoother(SmootherLPF& smoother, float* out, std::uint32_t n)
{
    // The comparison is exact: a smoother a hair away from its target still counts as moving and
    // is stepped once per sample.
    if (smoother.mCurrent == smoother.mTarget) {
        std::fill(out, out + n, static_cast<float>(smoother.mTarget));
        return false;
    }
    for (std::uint32_t i = 0; i < n; ++i)
        out[i] = smoother.Next();
    // A chunk that starts out moving is reported as moving to its end, even if the target is
    // reached halfway.
    return true;
}

// An allpass step as TankAllpass takes it, on a ring slot the caller indexes: w = x - g z goes
// to the slot, g w + z comes out.
float AllpassStep(float& slot, float z, float g, float x)
{
    // With z = 0.5, g = 0.5 and x = 1 the slot gets 0.75 and the result is 0.875. z arrives by
    // value, so writing the slot cannot disturb it even where both came from the same ring.
    const float w = FlushTiny(x - g * z);
    slot = w;
    return g * w + z;
}

// out[i] += sign * in[i], four at a time where the target has them (each sum as the scalar one).
void AddScaled(float* out, const float* in, float sign, std::uint32_t n)
{
    // Ring positions have no particular alignment, hence the unaligned loads. For n = 10 two
    // vector steps cover eight samples and the scalar loop the last two; without SSE2 the scalar
    // loop does them all.
    std::uint32_t i = 0;
#if defined(__SSE2__)
    const __m128 scale = _mm_set1_ps(sign);
    for (; i + 4 <= n; i += 4)
        _mm_storeu_ps(out + i, _mm_add_ps(_mm_loadu_ps(out + i), _mm_mul_ps(scale, _mm_loadu_ps(in + i))));
#endif
    for (; i < n; ++i)
        out[i] += sign * in[i];
}

} // namespace

// The parameter names must stay in the order of the Index enum, because the code addresses
// parameters by those numbers.
ReverbTank::ReverbTank(std::string name)
    : UnitModule(std::move(name), 6, 2,
                 {"Predelay", "E_Id1", "E_Id2", "Decay", "E_Dd1", "E_Dd2", "Damping", "E_Excursion", "E_MKFosc",
                  "E_MDFosc", "E_Size", "SmoothTimeDelay", "Freeze", "InterpType"})
{
    // The published tank's coefficients; the owner gives "Predelay", "Decay" and "E_Size" their
    // ranges afterwards, which puts those three at their lower bounds.
    SetPlainParameter(kE_Id1, 0.75f);
    SetPlainParameter(kE_Id2, 0.625f);
    SetPlainParameter(kE_Dd1, 0.7f);
    SetPlainParameter(kE_Dd2, 0.5f);
    SetPlainParameter(kE_Excursion, 0.8f);
    SetPlainParameter(kE_MKFosc, 1.0f);
    SetPlainParameter(kE_MDFosc, 0.02f);
    SetPlainParameter(kSmoothTimeDelay, 0.5f);
    SetParameter(kPredelay, 0.0001f);
    SetParameter(kDecay, 0.5f);
    SetParameter(kDamping, 0.0005f);
    SetPlainParameter(kE_Size, 1.0f);
    SetParameterDiscreteRange(kInterpType, 4, 0.0f, 1.0f);
    SetPlainParameter(kInterpType, 1.0f);

    // Both length tables follow their enums, so entry 4 of the allpass table, 908, belongs to kM1
    // and entry 6, 672, to kM2. Reordering an enum without its table would swap lengths silently.
    for (std::uint32_t k = 0; k < kAllpassCount; ++k)
        mAllpasses[k].length = kAllpassLengths[k];
    for (std::uint32_t k = 0; k < kDelayCount; ++k)
        mDelays[k].length = kDelayLengths[k];
    // A tap on an allpass reads that allpass's own line.
    DelayLine* d1 = &mDelayLines[kD1];
    DelayLine* d2 = &mDelayLines[kD2];
    DelayLine* d3 = &mDelayLines[kD3];
    DelayLine* d4 = &mDelayLines[kD4];
    DelayLine* b1 = &mAllpasses[kB1].line;
    DelayLine* b2 = &mAllpasses[kB2].line;
    // The right side mirrors the left with the two halves exchanged: three delay taps add, while
    // both allpass taps and the remaining two delay taps subtract. Each tap length lies below its
    // own line's length (3627 against 4453 on D3), and since both scale by the same factor this
    // holds at every size. The pointers lead into this object's own members, so a memberwise copy
    // would read the original's lines.
    mLeftTaps = {{{+1.0f, d1, {266.0f}}, {+1.0f, d1, {2974.0f}}, {-1.0f, b1, {1913.0f}}, {+1.0f, d2, {1996.0f}},
                  {-1.0f, d3, {1990.0f}}, {-1.0f, b2, {187.0f}}, {-1.0f, d4, {1066.0f}}}};
    mRightTaps = {{{+1.0f, d3, {353.0f}}, {+1.0f, d3, {3627.0f}}, {-1.0f, b2, {1228.0f}}, {+1.0f, d4, {2673.0f}},
                   {-1.0f, d1, {2111.0f}}, {-1.0f, b1, {335.0f}}, {-1.0f, d2, {121.0f}}}};
}

void ReverbTank::OnSampleRateChanged(float sampleRate)
{
    mBlockSize = GetBlockSizeForSampleRate(sampleRate);
    // A rate of zero or below falls back to the reference rate, as the rate later divides the
    // modulator increments and scales each length.
    mSampleRate = sampleRate > 0.0f ? sampleRate : reverb::kReferenceRate;
    mScale = mSampleRate * reverb::kScalePerHertz;
    const float fs = mSampleRate;
    mExcursion = fs * GetPlain(kE_Excursion) * 0.001f;

    const ModuleParameter& size = Parameter(kE_Size);
    // The bounds may be given in either order, so they are sorted here; ProcessChunk later clamps
    // the size between them.
    mSizeMin = std::min(size.mLowerBound, size.mUpperBound);
    mSizeMax = std::max(size.mLowerBound, size.mUpperBound);
    const double smax = mSizeMax;
    const double pmax = std::max(Parameter(kPredelay).mLowerBound, Parameter(kPredelay).mUpperBound);
    const double emax = std::max(Parameter(kE_Excursion).mLowerBound, Parameter(kE_Excursion).mUpperBound);

    mPredelayLine.Resize(Truncate(fs * pmax) + 10);
    // Room for the modulators, which shift the read point of the two modulated allpasses by up to
    // the excursion either way. At 48000 Hz with an excursion bound of 1 this is 2 * 48 = 96
    // samples.
    const std::int32_t swing = 2 * Truncate(fs * emax * 0.001);
    for (std::uint32_t k = 0; k < kAllpassCount; ++k) {
        const double scaled = Truncate(mAllpasses[k].length * mScale * smax);
        const bool modulated = k == kM1 || k == kM2;
        mAllpasses[k].line.Resize(Truncate(scaled * smax) + 10 + (modulated ? swing : 0));
    }
    for (std::uint32_t k = 0; k < kDelayCount; ++k)
        mDelayLines[k].Resize(Truncate(Truncate(mDelays[k].length * mScale) * smax) + 10);

    // FillFromSmoother calls Next() once for each sample, which is why the step count is 1. The
    // coefficients are updated after the rate and the step count are set.
    for (SmootherLPF* smoother : {&mPredelaySmoother, &mDecaySmoother}) {
        smoother->mSampleRate = fs;
        smoother->mStepCount = 1;
        smoother->UpdateCoefficients();
    }
    const double glideTime = std::max(static_cast<double>(GetPlain(kSmoothTimeDelay)), Smoother::kMinTime);
    // Per-sample share of the remaining size distance. With a time of 0.5 at 48000 Hz the divisor
    // is 4800 samples, so the share is about 0.00021 and roughly 63 percent of a jump is covered
    // after 4800 samples. UpdateParameters repeats this formula, so change both together.
    mSizeGlide = 1.0 - std::exp(-1.0 / (glideTime * fs * 0.2));

    // Ten block buffers: two modulators, decay, pre-delay, input, pre-delayed input and the
    // modulators' whole and fractional parts.
    mWork.assign(static_cast<std::size_t>(mBlockSize) * 10, 0.0f);
    // The assignment may move the storage, so all ten pointers are cut anew each time. Each buffer
    // holds mBlockSize floats, which is the limit on a chunk's length.
    float* cursor = mWork.data();
    for (float** buffer : {&mModulator[0], &mModulator[1], &mDecay, &mPredelay, &mInput, &mDelayed,
                           &mModulatorWhole[0], &mModulatorWhole[1], &mModulatorFraction[0], &mModulatorFraction[1]}) {
        *buffer = cursor;
        cursor += mBlockSize;
    }
}

// Empties the lines and puts each smoothed value directly on its target, so the first block after
// a reset starts without a glide. The second modulator starts one radian ahead of the first.
void ReverbTank::OnReset(bool)
{
    mPredelayLine.Clear();
    for (reverb::TankAllpass& allpass : mAllpasses)
        allpass.line.Clear();
    for (DelayLine& line : mDelayLines)
        line.Clear();
    mDamping1 = 0.0f;
    mDamping2 = 0.0f;

    const double predelay = static_cast<double>(mSampleRate) * GetPlain(kPredelay);
    mPredelaySmoother.mTarget = mPredelaySmoother.mCurrent = predelay;
    mDecaySmoother.mTarget = mDecaySmoother.mCurrent = GetPlain(kDecay);
    mPredelayMoving = false;
    mPhase = {0.0, 1.0};
    // Target and current size are set to the same double, because the still-size route and CanRest
    // both compare them for exact equality.
    mSizeTarget = mSize = GetPlain(kE_Size);
    mSizeInUse = static_cast<float>(mSize);
    ApplySize(mSizeInUse);
    // A reset may come before the buffers exist; the modulator pointers are null until then.
    if (!mWork.empty()) {
        std::fill(mModulator[0], mModulator[0] + mBlockSize, 0.0f);
        std::fill(mModulator[1], mModulator[1] + mBlockSize, 0.0f);
    }
    mLastModulation = {0.0f, 0.0f};
    // Clearing the flag keeps a later frozen block from replacing these zeros with a value
    // computed from a rest before the reset.
    mModulationPending = false;
}

// Derives values only from parameters that changed. Decay, damping and size are missing here
// because ProcessChunk reads them afresh for each chunk, together with their modulation.
bool ReverbTank::UpdateParameters(const ProcessContext&)
{
    const float fs = mSampleRate;
    if (IsChanged(kFreeze))
        mFrozen = Parameter(kFreeze).GetNormalized() > 0.5f;
    if (IsChanged(kPredelay))
        mPredelaySmoother.SetTarget(fs * GetPlain(kPredelay));
    // A request for the allpass read is stored as the uninterpolated read.
    if (IsChanged(kInterpType)) {
        const auto type = static_cast<std::int32_t>(GetPlain(kInterpType));
        mInterpolation = type == DelayLine::kReadAllpass ? DelayLine::kReadNone : type;
    }
    if (IsChanged(kE_Excursion))
        mExcursion = fs * GetPlain(kE_Excursion) * 0.001f;
    if (IsChanged(kE_MKFosc) || IsChanged(kE_MDFosc)) {
        mIncrement[0] = GetPlain(kE_MKFosc) * kTwoPi / fs;
        // The second modulator runs slightly slower than the first: with 1 and 0.02 they turn at 1
        // Hz and 0.98 Hz, so their relative phase comes round once in 50 seconds. It builds on
        // mIncrement[0], which therefore has to be computed first.
        mIncrement[1] = (1.0 - GetPlain(kE_MDFosc)) * mIncrement[0];
    }
    if (IsChanged(kE_Id1))
        mAllpasses[kA1].coefficient = mAllpasses[kA2].coefficient = GetPlain(kE_Id1);
    if (IsChanged(kE_Id2))
        mAllpasses[kA3].coefficient = mAllpasses[kA4].coefficient = GetPlain(kE_Id2);
    // The modulated pair takes the opposite sign to the other allpasses. With 0.7 the step becomes
    // w = x + 0.7 z and out = z - 0.7 w.
    if (IsChanged(kE_Dd1))
        mAllpasses[kM1].coefficient = mAllpasses[kM2].coefficient = -GetPlain(kE_Dd1);
    if (IsChanged(kE_Dd2))
        mAllpasses[kB1].coefficient = mAllpasses[kB2].coefficient = GetPlain(kE_Dd2);
    if (IsChanged(kSmoothTimeDelay)) {
        const double time = std::max(static_cast<double>(GetPlain(kSmoothTimeDelay)), Smoother::kMinTime);
        mPredelaySmoother.mTime = time;
        mPredelaySmoother.UpdateCoefficients();
        mSizeGlide = 1.0 - std::exp(-1.0 / (time * fs * 0.2));
    }
    return true;
}

// Returns true without touching the outputs when the main input, an output or the work buffers are
// missing. The empty-buffer test also covers a block size of zero, with which the loop below would
// not advance.
bool ReverbTank::DoProcess(const ProcessContext& context)
{
    // Cleared before anything else, since a running block may put sound into the lines again and
    // the next Rest must then silence them anew.
    mSilenced = false;
    if (context.mInputs == nullptr || context.mInputsNb == 0 || context.mInputs[0] == nullptr ||
        context.mOutputs == nullptr || context.mOutputsNb < 2 || context.mOutputs[0] == nullptr ||
        context.mOutputs[1] == nullptr || mWork.empty())
        return true;
    // The engine delivers blocks of exactly one block length; longer ones run in pieces so the
    // block buffers are never overrun.
    for (std::uint32_t offset = 0; offset < context.mFrames; offset += mBlockSize)
        ProcessChunk(context, offset, std::min(mBlockSize, context.mFrames - offset));
    return true;
}

float ReverbTank::ModulatedPlain(const ProcessContext& context, std::uint32_t channel, std::uint32_t index)
{
    if (!reverb::ModulationActive(context, channel))
        return GetPlain(index);
    // The sum is formed on the normalized scale, so the parameter's own mapping and bounds apply:
    // 0.9 plus 0.3 is limited to 1 and gives the upper end. Sample 0 is read whatever the chunk's
    // offset, so all chunks of one block see the same control value.
    ModuleParameter& parameter = Parameter(index);
    return parameter.ToPlain(SanitizeNormalized(parameter.GetNormalized() + context.mInputs[channel][0]));
}

// Turns the reference lengths into read positions for one size. At 48000 Hz and size 1 a length of
// 142 becomes about 229.02, so delay 229 and fraction 0.02.
void ReverbTank::ApplySize(float size)
{
    const float b = size * mScale;
    for (reverb::TankAllpass& allpass : mAllpasses) {
        // An allpass reads its line before writing, so its newest readable sample is one back; the
        // lower limit keeps the delay from reaching 0.
        const float v = std::max(allpass.length * b, 1.0f);
        allpass.delay = static_cast<std::int32_t>(v);
        allpass.fraction = v - static_cast<float>(allpass.delay);
    }
    for (reverb::TankDelay& delay : mDelays)
        SetPosition(delay, delay.length * b);
    for (Tap& tap : mLeftTaps)
        SetPosition(tap.position, tap.position.length * b);
    for (Tap& tap : mRightTaps)
        SetPosition(tap.position, tap.position.length * b);
}

void ReverbTank::RenderModulators(std::uint32_t n)
{
    if (mFrozen) {
        // The modulated allpasses stop on whole samples, so a frozen tail loses nothing to
        // interpolation.
        SettleLastModulation();
        // Rounding moves the read point by at most half a sample, once: later frozen blocks round
        // an already whole value. The phases stay where they are, so the modulators resume from
        // there after the freeze.
        for (std::uint32_t k = 0; k < 2; ++k) {
            mLastModulation[k] = std::round(mLastModulation[k]);
            std::fill(mModulator[k], mModulator[k] + n, mLastModulation[k]);
        }
        return;
    }
    const double depth = mExcursion;
    const bool avx = UseAvx();
    for (std::uint32_t k = 0; k < 2; ++k) {
        double phase = mPhase[k];
        const double increment = mIncrement[k];
        float* out = mModulator[k];
        // The phases' serial sums first, then their sines side by side.
        constexpr std::uint32_t kRun = 64;
        double phases[kRun];
        // Runs of at most 64 keep the phase array on the stack; 150 samples go as 64, 64 and 22.
        for (std::uint32_t start = 0; start < n; start += kRun) {
            const std::uint32_t count = std::min(kRun, n - start);
            for (std::uint32_t i = 0; i < count; ++i) {
                // The phase steps before its sine is taken, so mPhase ends on the phase of the
                // last output sample. SettleLastModulation depends on this when it recomputes that
                // sample from mPhase alone.
                phase = reverb::WrapPhase(phase + increment);
                phases[i] = phase;
            }
            if (avx)
                reverb::ModulatorOffsetsAvx(phases, depth, out + start, count);
            else
                reverb::ModulatorOffsets(phases, depth, out + start, count);
        }
        mPhase[k] = phase;
        // Needs n of at least 1, which DoProcess's loop condition guarantees.
        mLastModulation[k] = out[n - 1];
    }
    mModulationPending = false;
}

void ReverbTank::AdvanceModulators(std::uint32_t n)
{
    mPhase = {reverb::AdvancePhase(mPhase[0], mIncrement[0], n, mPhaseRuns[0]),
              reverb::AdvancePhase(mPhase[1], mIncrement[1], n, mPhaseRuns[1])};
    // The last modulation values are read only when a frozen block starts; they are computed
    // from these phases and this depth when one does.
    mPendingDepth = mExcursion;
    mModulationPending = true;
}

// Uses the depth stored with the resting phases rather than mExcursion, so an excursion changed
// between the rest and the freeze does not alter the held offset.
void ReverbTank::SettleLastModulation()
{
    if (!mModulationPending)
        return;
    for (std::uint32_t k = 0; k < 2; ++k)
        mLastModulation[k] = static_cast<float>(std::sin(mPhase[k]) * mPendingDepth);
    mModulationPending = false;
}

// One count serves all lines because a chunk writes exactly n samples to each, whichever route
// rendered it. Call it once per chunk, after the last write.
void ReverbTank::NoteChunkWrites(std::uint32_t n)
{
    mPredelayLine.NoteWrites(n);
    for (reverb::TankAllpass& allpass : mAllpasses)
        allpass.line.NoteWrites(n);
    for (DelayLine& line : mDelayLines)
        line.NoteWrites(n);
}

bool ReverbTank::CanRest() const
{
    if (mFrozen || !mPredelayLine.IsInaudible() || !IsInaudible(static_cast<double>(mDamping1)) ||
        !IsInaudible(static_cast<double>(mDamping2)))
        return false;
    for (const reverb::TankAllpass& allpass : mAllpasses)
        if (!allpass.line.IsInaudible())
            return false;
    for (const DelayLine& line : mDelayLines)
        if (!line.IsInaudible())
            return false;
    // Rest does not step the smoothers or the size. Resting in the middle of a glide would suspend
    // it and let it carry on when sound returns.
    return mPredelaySmoother.mCurrent == mPredelaySmoother.mTarget &&
           mDecaySmoother.mCurrent == mDecaySmoother.mTarget && mSize == mSizeTarget;
}

void ReverbTank::Rest(std::uint32_t frames)
{
    // The inaudible tail goes on the first resting block. Lines of zeros read zeros wherever
    // their write positions stand: from then on only the modulators move.
    if (!mSilenced) {
        mPredelayLine.Silence();
        for (reverb::TankAllpass& allpass : mAllpasses)
            allpass.line.Silence();
        for (DelayLine& line : mDelayLines)
            line.Silence();
        mDamping1 = 0.0f;
        mDamping2 = 0.0f;
        mSilenced = true;
    }
    AdvanceModulators(frames);
    mPredelayMoving = false;
}

// Delays the input by the smoothed pre-delay and writes it to mDelayed, which feeds the tank.
void ReverbTank::RenderPredelay(const float* input, std::uint32_t n)
{
    // A still pre-delay below one sample passes the input as it is: one copy for the chunk.
    if (!mPredelayMoving && n > 0 && static_cast<std::int32_t>(mPredelay[0]) < 1 && mPredelayLine.WritesFit(n)) {
        // The line is still filled although nothing is read from it, so that a pre-delay raised
        // later finds the recent input there.
        std::copy(input, input + n, mPredelayLine.WritePointer());
        std::copy(input, input + n, mDelayed);
        mPredelayLine.Advance(n);
        return;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        const float x = input[i];
        const float q = mPredelay[i];
        // The read precedes the write, so At(1) is the previous frame's sample and a whole part of
        // 0 can only mean x itself. A pre-delay of 48.6 at rest reads 48 samples back; the
        // fraction counts only while it moves, where whole steps would be heard as jumps.
        const auto k = static_cast<std::int32_t>(q);
        float y;
        if (k < 1)
            y = x;
        else if (mPredelayMoving)
            y = mPredelayLine.Read(k, q - static_cast<float>(k), DelayLine::kReadLinear);
        else
            y = mPredelayLine.At(k);
        mPredelayLine.Write(x);
        mDelayed[i] = y;
    }
}

template <bool Gliding>
float ReverbTank::ReadDelay(const reverb::TankDelay& delay, std::uint32_t line, std::int32_t shift)
{
    // With the size still the fraction is dropped and the read is a plain whole-sample one. The
    // shift moves either kind of read by whole samples.
    if constexpr (!Gliding)
        return mDelayLines[line].At(delay.delay + shift);
    else
        return mDelayLines[line].Read(delay.delay + shift, delay.fraction, mInterpolation);
}

// The farthest sample is the first frame's, which lies delay + n - 1 writes back once the chunk is
// done. With a ring of 1000, a delay of 960 and 64 frames that is 1023, already overwritten, so
// the chunk has to read its taps frame by frame.
bool ReverbTank::TapsReadableAfter(std::uint32_t n) const
{
    for (const auto* taps : {&mLeftTaps, &mRightTaps})
        for (const Tap& tap : *taps) {
            const std::int64_t delay = tap.position.delay;
            // A delay of 0 reads the oldest sample, a whole ring back: not the same after n writes.
            if (delay < 1 || delay + n - 1 > static_cast<std::int64_t>(tap.line->GetLength()))
                return false;
        }
    return true;
}

void ReverbTank::SumTapsAfter(const std::array<Tap, kTapsPerSide>& taps, float* out, std::uint32_t n)
{
    std::fill(out, out + n, 0.0f);
    for (const Tap& tap : taps) {
        // Frame i read y(delay) then, which is y(delay + n - 1 - i) now: n samples in write order
        // from the one delay + n - 1 writes back, wrapping at most once.
        const float* data = tap.line->GetData();
        const auto length = static_cast<std::int32_t>(tap.line->GetLength());
        // On a ring of 1000 with write position 10, delay 1 and 64 frames, start is -54 and
        // becomes 946: 54 samples come from there and the last 10 from the ring's beginning.
        // Adding the length once is enough because TapsReadableAfter has bounded delay + n - 1 by
        // it.
        std::int32_t start = tap.line->GetWritePosition() - tap.position.delay - static_cast<std::int32_t>(n) + 1;
        if (start < 0)
            start += length;
        const auto first = std::min(n, static_cast<std::uint32_t>(length - start));
        AddScaled(out, data + start, tap.sign, first);
        AddScaled(out + first, data, tap.sign, n - first);
    }
}

// Gives the same result as calling Process for each sample. Both fit tests come before the first
// write, so on false the caller can process the untouched samples one by one.
bool ReverbTank::DiffuseUnwrapped(reverb::TankAllpass& allpass, float* x, std::uint32_t n)
{
    std::int64_t shift = 0;
    if (!allpass.line.WritesFit(n) || !allpass.line.ReadsFit(allpass.delay, allpass.delay, n, shift))
        return false;
    float* ring = allpass.line.WritePointer();
    const float* read = ring + shift - allpass.delay;
    const float g = allpass.coefficient;
    // Must run in order: when the delay is shorter than the chunk, read[i] picks up values that
    // this same loop stored a few steps earlier.
    for (std::uint32_t i = 0; i < n; ++i)
        x[i] = AllpassStep(ring[i], read[i], g, x[i]);
    allpass.line.Advance(n);
    return true;
}

// Works in two stages: first it proves that all eight lines can be walked with plain pointers,
// then it renders. Nothing but the scratch rows of whole and fractional offsets is written before
// the last test, so RenderFrame can take over from unchanged lines.
bool ReverbTank::RenderUnwrapped(std::uint32_t n)
{
    reverb::TankAllpass& m1 = mAllpasses[kM1];
    reverb::TankAllpass& m2 = mAllpasses[kM2];
    reverb::TankAllpass& b1 = mAllpasses[kB1];
    reverb::TankAllpass& b2 = mAllpasses[kB2];
    DelayLine* const lines[8] = {&mDelayLines[kD1], &mDelayLines[kD2], &mDelayLines[kD3], &mDelayLines[kD4],
                                 &m1.line,          &m2.line,          &b1.line,          &b2.line};
    // The nearest and farthest y(k) each line's frame reads before its write (D2 is read after
    // its write, one sample less: y(delay - 1) then is y(delay - 2) before it). The modulated
    // allpasses read y(d) and y(d + 1), d = floor(offset) + delay, never below 1.
    std::int64_t nearest[8] = {mDelays[kD1].delay, mDelays[kD2].delay - 2, mDelays[kD3].delay,
                               mDelays[kD4].delay - 1, 0, 0, b1.delay, b2.delay};
    std::int64_t farthest[8];
    std::copy(nearest, nearest + 8, farthest);
    for (std::uint32_t m = 0; m < 2; ++m) {
        SplitDelays(mModulator[m], mModulatorWhole[m], mModulatorFraction[m], n);
        float low = 0.0f;
        float high = 0.0f;
        if (!RowWithin(mModulatorWhole[m], n, -0x1p30f, 0x1p30f, low, high))
            return false;
        // The range test above keeps the offsets within 2^30 either way, so the casts to 32 bits
        // are defined. The extra 1 in the farthest distance is the second sample of the linear
        // read.
        const std::int32_t delay = (m == 0 ? m1 : m2).delay;
        nearest[4 + m] = static_cast<std::int32_t>(low) + delay;
        farthest[4 + m] = static_cast<std::int32_t>(high) + delay + std::int64_t{1};
        if (nearest[4 + m] < 1)
            return false;
    }
    std::int64_t shift[8];
    for (std::uint32_t k = 0; k < 8; ++k)
        if (!lines[k]->WritesFit(n) || !lines[k]->ReadsFit(nearest[k], farthest[k], n, shift[k]))
            return false;

    float* ring1 = lines[0]->WritePointer();
    float* ring2 = lines[1]->WritePointer();
    float* ring3 = lines[2]->WritePointer();
    float* ring4 = lines[3]->WritePointer();
    float* ringM1 = lines[4]->WritePointer();
    float* ringM2 = lines[5]->WritePointer();
    float* ringB1 = lines[6]->WritePointer();
    float* ringB2 = lines[7]->WritePointer();
    // Fixed delays are folded into the read pointers, leaving only i to add per frame. The two
    // modulated lines get the shift alone, as their distance changes with each sample.
    const float* read1 = ring1 + shift[0] - nearest[0];
    const float* read2 = ring2 + shift[1] - nearest[1];
    const float* read3 = ring3 + shift[2] - nearest[2];
    const float* read4 = ring4 + shift[3] - nearest[3];
    const float* readM1 = ringM1 + shift[4];
    const float* readM2 = ringM2 + shift[5];
    const float* readB1 = ringB1 + shift[6] - nearest[6];
    const float* readB2 = ringB2 + shift[7] - nearest[7];
    const std::int32_t delayM1 = m1.delay;
    const std::int32_t delayM2 = m2.delay;
    const float gm1 = m1.coefficient;
    const float gm2 = m2.coefficient;
    const float gb1 = b1.coefficient;
    const float gb2 = b2.coefficient;
    const float damping = mDampingInUse;
    float damping1 = mDamping1;
    float damping2 = mDamping2;
    // The same operations in the same order as RenderFrame<false, true> (TankAllpass's Process
    // and the linear read written out).
    auto modulate = [](float* ring, const float* read, std::int64_t i, std::int32_t delay, float g, float x,
                       float whole, float fraction) {
        // With a delay of 108 and an offset of -12.3 the whole part is -13 and the fraction 0.7: d
        // is 95, and the mix of the samples 95 and 96 back lands on 95.7, which is 108 - 12.3.
        const std::int64_t d = static_cast<std::int32_t>(whole) + delay;
        const float b = read[i - d];
        return AllpassStep(ring[i], b + (read[i - d - 1] - b) * fraction, g, x);
    };
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(n); ++i) {
        const float x = mDelayed[i];
        const float decay = mDecay[i];

        float t = read4[i] * decay + x;
        t = modulate(ringM1, readM1, i, delayM1, gm1, t, mModulatorWhole[0][i], mModulatorFraction[0][i]);
        const float a = read1[i];
        ring1[i] = FlushTiny(t);
        // One-pole lowpass: with damping 0.25 and a steady input of 1 the state goes 0, 0.75,
        // 0.9375. Damping 0 passes the input unchanged.
        damping1 = FlushTiny((1.0f - damping) * a + damping * damping1);
        ring2[i] = FlushTiny(AllpassStep(ringB1[i], readB1[i], gb1, damping1));

        t = read2[i] * decay + x;
        t = modulate(ringM2, readM2, i, delayM2, gm2, t, mModulatorWhole[1][i], mModulatorFraction[1][i]);
        const float c = read3[i];
        ring3[i] = FlushTiny(t);
        damping2 = FlushTiny((1.0f - damping) * c + damping * damping2);
        ring4[i] = FlushTiny(AllpassStep(ringB2[i], readB2[i], gb2, damping2));
    }
    mDamping1 = damping1;
    mDamping2 = damping2;
    // The loop wrote through raw pointers, so the lines learn of their new write positions only
    // here.
    for (DelayLine* line : lines)
        line->Advance(n);
    return true;
}

// Any change to this arithmetic or its order has to be made in RenderUnwrapped too; otherwise the
// sound would depend on where a chunk happens to fall in the rings.
template <bool Gliding, bool Block>
void ReverbTank::RenderFrame(std::uint32_t i, float* left, float* right)
{
    const std::int32_t type = mInterpolation;
    auto diffuse = [&](Allpass k, float x) {
        reverb::TankAllpass& allpass = mAllpasses[k];
        return Gliding ? allpass.Process(x, allpass.fraction, type) : allpass.Process(x);
    };
    auto modulate = [&](Allpass k, float x, float offset) {
        // The modulated allpasses interpolate even while the size is still, because their offset
        // is fractional by nature. The allpass's own fraction joins in only during a glide.
        reverb::TankAllpass& allpass = mAllpasses[k];
        return Gliding ? allpass.Process(x, offset + allpass.fraction, type)
                       : allpass.Process(x, offset, DelayLine::kReadLinear);
    };

    float x = mDelayed[i];
    if constexpr (!Block)
        x = diffuse(kA4, diffuse(kA3, diffuse(kA2, diffuse(kA1, x))));
    const float decay = mDecay[i];
    const float damping = mDampingInUse;

    // First half, fed by the end of the second.
    float t = ReadDelay<Gliding>(mDelays[kD4], kD4, -1) * decay + x;
    t = modulate(kM1, t, mModulator[0][i]);
    const float a = ReadDelay<Gliding>(mDelays[kD1], kD1, 0);
    mDelayLines[kD1].Write(FlushTiny(t));
    mDamping1 = FlushTiny((1.0f - damping) * a + damping * mDamping1);
    mDelayLines[kD2].Write(FlushTiny(diffuse(kB1, mDamping1)));

    // Second half; D2 already holds this frame's sample, hence one sample less.
    t = ReadDelay<Gliding>(mDelays[kD2], kD2, -1) * decay + x;
    t = modulate(kM2, t, mModulator[1][i]);
    const float c = ReadDelay<Gliding>(mDelays[kD3], kD3, 0);
    mDelayLines[kD3].Write(FlushTiny(t));
    mDamping2 = FlushTiny((1.0f - damping) * c + damping * mDamping2);
    mDelayLines[kD4].Write(FlushTiny(diffuse(kB2, mDamping2)));

    if constexpr (Block)
        return;
    // Runs after all of the frame's writes, so a tap at delay 1 hears the sample just stored.
    // SumTapsAfter's index arithmetic assumes this same order.
    auto sum = [&](std::array<Tap, kTapsPerSide>& taps) {
        float total = 0.0f;
        for (Tap& tap : taps) {
            const float v = Gliding ? tap.line->Read(tap.position.delay, tap.position.fraction, type)
                                    : tap.line->At(tap.position.delay);
            total += tap.sign * v;
        }
        return total;
    };
    left[i] = sum(mLeftTaps);
    right[i] = sum(mRightTaps);
}

void ReverbTank::ProcessChunk(const ProcessContext& context, std::uint32_t offset, std::uint32_t n)
{
    RenderModulators(n);

    const float d = ModulatedPlain(context, 4, kDamping);
    // Adapts the damping to the sample rate: p / (1 - p) equals d / (1 - d) times mScale, so the
    // filter's memory grows in samples as the rate does. At scale 1 p is d; at scale 2 a d of 0.5
    // becomes about 0.667; 0 and 1 stay as they are.
    const float p = 1.0f - (1.0f - d) / ((1.0f - d) + d * mScale);
    const float* input = context.mInputs[0] + offset;
    if (mFrozen) {
        // Freezing shuts the input and the damping off at once, while the decay glides to 1
        // through its smoother. Input already inside the pre-delay line still flows into the tank.
        std::fill(mInput, mInput + n, 0.0f);
        mDampingInUse = 0.0f;
        mDecaySmoother.SetTarget(1.0f);
    } else {
        // A non-finite sample would stay in the loop for ever; it enters as silence instead.
        for (std::uint32_t i = 0; i < n; ++i)
            mInput[i] = std::isfinite(input[i]) ? input[i] : 0.0f;
        mDecaySmoother.SetTarget(ModulatedPlain(context, 1, kDecay));
        // A non-finite coefficient would enter the damping states and from there the loop, so it
        // counts as no damping.
        mDampingInUse = std::isfinite(p) ? p : 0.0f;
    }

    mPredelaySmoother.SetTarget(mSampleRate * ModulatedPlain(context, 3, kPredelay));
    mPredelayMoving = FillFromSmoother(mPredelaySmoother, mPredelay, n);
    FillFromSmoother(mDecaySmoother, mDecay, n);

    double sizeTarget = ModulatedPlain(context, 2, kE_Size);
    // This offset adds to the plain size, not the normalized one: an input of 0.5 enlarges the
    // target by 0.05.
    if (reverb::ModulationActive(context, 5))
        sizeTarget += 0.1 * context.mInputs[5][0];
    // The lines were sized for mSizeMax, so modulation must not push the target past it.
    mSizeTarget = std::clamp(sizeTarget, static_cast<double>(mSizeMin), static_cast<double>(mSizeMax));

    RenderPredelay(mInput, n);

    float* left = context.mOutputs[0] + offset;
    float* right = context.mOutputs[1] + offset;
    if (mSizeTarget == mSize && TapsReadableAfter(n)) {
        // The size stays still for the whole chunk: the input diffusers run in one pass each
        // before the loop (they only feed it) and the taps are read in one pass each after it.
        for (const Allpass k : {kA1, kA2, kA3, kA4}) {
            reverb::TankAllpass& allpass = mAllpasses[k];
            if (!DiffuseUnwrapped(allpass, mDelayed, n))
                for (std::uint32_t i = 0; i < n; ++i)
                    mDelayed[i] = allpass.Process(mDelayed[i]);
        }
        if (!RenderUnwrapped(n))
            for (std::uint32_t i = 0; i < n; ++i)
                RenderFrame<false, true>(i, left, right);
        SumTapsAfter(mLeftTaps, left, n);
        SumTapsAfter(mRightTaps, right, n);
        NoteChunkWrites(n);
        return;
    }
    // Also serves a still size when some tap's samples would not survive the chunk, and the frames
    // left after a glide arrives midway.
    for (std::uint32_t i = 0; i < n; ++i) {
        if (mSizeTarget == mSize) {
            RenderFrame<false, false>(i, left, right);
            continue;
        }
        const double delta = (mSizeTarget - mSize) * mSizeGlide;
        // Steps shrink with the distance and would not arrive by themselves, so a step below 1e-12
        // lands exactly on the target. That equality is what lets the faster route and CanRest
        // come back.
        mSize = std::fabs(delta) >= 1e-12 ? mSize + delta : mSizeTarget;
        const auto size = static_cast<float>(mSize);
        // The double moves in finer steps than a float can show, so the positions are recomputed
        // only when the rounded size really differs.
        if (size != mSizeInUse) {
            mSizeInUse = size;
            ApplySize(size);
        }
        RenderFrame<true, false>(i, left, right);
    }
    NoteChunkWrites(n);
}

} // namespace Kestova::dsp
