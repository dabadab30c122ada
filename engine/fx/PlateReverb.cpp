/*
 * Filters the stereo input, feeds its mono sum to a tank and, if enabled, the filtered pair to
 * early-reflection lines, then blends the two, sets the stereo width and crossfades with the dry
 * signal. UpdateParameters moves width, early mix and output gain one step per block, while
 * ProcessChunk moves wet level and early size per frame. OnSampleRateChanged allocates the block
 * buffers; until it has run, DoProcess passes the input through. Once CanRest finds the tails
 * inaudible and the smoothers settled, Rest clears the filter and early tails and hands the frames
 * to the tank.
 */
#include "engine/fx/PlateReverb.h"

#include "basictools/math/mapping/PotardMapping.h"
#include "engine/dsp/PositiveZero.h"
#include "engine/fx/PassThrough.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace Kestova::dsp {

namespace {

// Fills `out` with n steps of a moving smoother, or with its target at rest.
void FillFromSmoother(SmootherLPF& smoother, float* out, std::uint32_t n)
{
    if (smoother.mCurrent == smoother.mTarget) {
        std::fill(out, out + n, static_cast<float>(smoother.mTarget));
        return;
    }
    for (std::uint32_t i = 0; i < n; ++i)
        out[i] = smoother.Next();
}

// Sets both ends of the glide, so nothing is left to ramp.
void Jump(SmootherLPF& smoother, double value)
{
    smoother.mTarget = value;
    smoother.mCurrent = value;
}

// 0.05 x dB is dB / 20, an amplitude ratio: +20 dB gives 10, 0 dB gives 1 and -20 dB gives 0.1.
float DbToGain(double db)
{
    return static_cast<float>(std::pow(10.0, 0.05 * db));
}

} // namespace

PlateReverb::PlateReverb(std::string name)
    : ModuleContainer(std::move(name), 10, 2,
                      {"LPBandWith", "HPBandWith", "Wet", "EarlyON", "EarlySize", "EarlyMix", "InvertEarly",
                       "OutputGain", "MSMix", "SmoothTimeDelayCont"},
                      "")
{
    // Both ranges are set before the plain values below, since a plain value has meaning only
    // against the range in force.
    InitParameter(kMSMix, MappingTools::kMappingLinear, 0.0f, 0.5f, 0.0f, 0.5f, false);
    InitParameter(kOutputGain, MappingTools::kMappingLinear, -20.0f, 20.0f, 0.0f, 0.5f, false);
    SetPlainParameter(kEarlyON, 0.0f);
    SetPlainParameter(kOutputGain, 0.0f);
    SetPlainParameter(kSmoothTimeDelayCont, 0.4f);
    SetParameter(kLPBandWith, 0.9995f);
    SetParameter(kHPBandWith, 0.0005f);
    SetParameter(kWet, 0.5f);
    SetPlainParameter(kMSMix, 0.5f);
    SetPlainParameter(kEarlySize, 1.0f);
    SetPlainParameter(kEarlyMix, 0.0f);
    SetPlainParameter(kInvertEarly, 0.0f);
    mEarly.SetInverted(false);
}

void PlateReverb::OnSampleRateChanged(float sampleRate)
{
    mBlockSize = GetBlockSizeForSampleRate(sampleRate);
    // A rate of 0, below 0 or NaN fails the comparison and is replaced, so it never reaches the
    // scale or the smoothers.
    mSampleRate = sampleRate > 0.0f ? sampleRate : reverb::kReferenceRate;
    mScale = mSampleRate * reverb::kScalePerHertz;

    mEarly.SetSize(mEarlySizeInUse, mScale);
    mEarly.Resize(mScale);

    const std::uint32_t block = mBlockSize;
    // The count is the number of frames each Next call stands for: 1 for smoothers stepped in the
    // frame loops, a whole block for those stepped in UpdateParameters. Moving a Next call from
    // one place to the other without changing its count would stretch or shorten the glide by the
    // block length.
    const std::pair<SmootherLPF*, std::uint32_t> steps[] = {{&mWetSmoother, 1},      {&mGainSmoother, block},
                                                            {&mEarlyMixSmoother, block}, {&mEarlySizeSmoother, 1},
                                                            {&mWidthSmoother, block}};
    for (const auto& [smoother, count] : steps) {
        smoother->mSampleRate = mSampleRate;
        smoother->mStepCount = count;
        smoother->UpdateCoefficients();
    }

    // Eight block buffers: wet, tank input, tank left/right, early left/right, filtered left/right.
    mWork.assign(static_cast<std::size_t>(mBlockSize) * 8, 0.0f);
    // Assigning may have moved the storage, so all eight pointers are laid out again; their number
    // has to match the factor above.
    float* cursor = mWork.data();
    for (float** buffer : {&mWet, &mTankInput, &mTankOutput[0], &mTankOutput[1], &mEarlyOutput[0], &mEarlyOutput[1],
                           &mFiltered[0], &mFiltered[1]}) {
        *buffer = cursor;
        cursor += mBlockSize;
    }
}

void PlateReverb::OnReset(bool)
{
    // Both filter states are cleared (not only the high-pass ones), so a reset reverb starts
    // from silence whatever the low-pass held.
    mLowPassState = {};
    mHighPassState = {};
    mEarly.Clear();

    Jump(mWetSmoother, Plain(kWet));
    Jump(mGainSmoother, Plain(kOutputGain));
    Jump(mEarlyMixSmoother, Plain(kEarlyMix));
    // The parameter is a percentage and the lines take a fraction: 50 becomes 0.5.
    // UpdateParameters applies the same factor.
    Jump(mEarlySizeSmoother, Plain(kEarlySize) * 0.01f);
    Jump(mWidthSmoother, Plain(kMSMix));
    // The values derived from the smoothers have to be refreshed by hand from here on:
    // UpdateParameters recomputes width and gain only while their smoothers move, and after a jump
    // they stand still.
    mWidth = static_cast<float>(mWidthSmoother.mCurrent);
    mWidthComplement = 1.0f - mWidth;
    SetEarlySizeInUse(static_cast<float>(mEarlySizeSmoother.mCurrent));
    mGain = DbToGain(Plain(kOutputGain));
}

// The one place that hands a size to the lines after set-up. It records the value so that the
// frame loop in ProcessChunk can skip sizes already in use.
void PlateReverb::SetEarlySizeInUse(float size)
{
    mEarlySizeInUse = size;
    mEarly.SetSize(size, mScale);
}

bool PlateReverb::UpdateParameters(const ProcessContext&)
{
    if (Changed(kMSMix))
        mWidthSmoother.SetTarget(Plain(kMSMix));
    if (mWidthSmoother.mCurrent != mWidthSmoother.mTarget) {
        mWidth = mWidthSmoother.Next();
        mWidthComplement = 1.0f - mWidth;
    }

    if (Changed(kOutputGain))
        mGainSmoother.SetTarget(Plain(kOutputGain));

    // Mix, size and inversion are not followed while the reflections are off, so a change of the
    // switch reads all three again, whether or not they changed themselves.
    const bool earlyChanged = Changed(kEarlyON);
    if (earlyChanged)
        mEarlyOn = Plain(kEarlyON) >= 0.5f;
    if (mEarlyOn || earlyChanged) {
        if (Changed(kEarlyMix) || earlyChanged)
            mEarlyMixSmoother.SetTarget(Plain(kEarlyMix));
        if (Changed(kEarlySize) || earlyChanged)
            mEarlySizeSmoother.SetTarget(Plain(kEarlySize) * 0.01f);
        if (Changed(kInvertEarly) || earlyChanged) {
            mEarlyInverted = Plain(kInvertEarly) > 0.5f;
            mEarly.SetInverted(mEarlyInverted);
        }
        const float mix = mEarlyMixSmoother.Next();
        // On the block that switches the reflections off, the smoother still takes its new target
        // and one step, but the mix in use drops to 0 at once.
        mEarlyMixInUse = mEarlyOn ? mix : 0.0f;
    } else {
        mEarlyMixInUse = 0.0f;
    }

    if (Changed(kSmoothTimeDelayCont)) {
        // This parameter is the glide time of the early size. The smoother's coefficients depend
        // on it and have to be recomputed after it changes.
        mEarlySizeSmoother.mTime = std::max(static_cast<double>(Plain(kSmoothTimeDelayCont)), Smoother::kMinTime);
        mEarlySizeSmoother.UpdateCoefficients();
    }

    // The smoother runs in decibels and is converted after each step, so the power function is
    // evaluated only while the gain moves. The result holds for the whole block.
    if (mGainSmoother.mCurrent != mGainSmoother.mTarget)
        mGain = DbToGain(mGainSmoother.Next());
    return true;
}

// The early-size smoother has to be settled even with the reflections off, because ProcessChunk
// steps it either way.
bool PlateReverb::CanRest()
{
    auto settled = [](const SmootherLPF& smoother) { return smoother.mCurrent == smoother.mTarget; };
    for (std::uint32_t c = 0; c < 2; ++c)
        if (!IsInaudible(static_cast<double>(mLowPassState[c].z)) ||
            !IsInaudible(static_cast<double>(mHighPassState[c].z)))
            return false;
    // The early lines and their mix do not run while the reflections are off.
    return (!mEarlyOn || (mEarly.IsInaudible() && settled(mEarlyMixSmoother))) && settled(mWetSmoother) &&
           settled(mGainSmoother) && settled(mEarlySizeSmoother) && settled(mWidthSmoother) &&
           GetTank().CanRest();
}

void PlateReverb::Rest(std::uint32_t frames)
{
    // The tails are cleared once per stretch of rest; DoProcess drops the flag when audio runs
    // again. The tank stays outside this check, since it needs the frame count of every resting
    // block.
    if (!mSilenced) {
        for (std::uint32_t c = 0; c < 2; ++c) {
            mLowPassState[c].z = 0.0f;
            mHighPassState[c].z = 0.0f;
        }
        if (mEarlyOn)
            mEarly.Silence();
        mSilenced = true;
    }
    GetTank().Rest(frames);
}

// Adds the row's first sample to the normalized value before mapping it to plain units. The index
// is 0 whatever the chunk offset, so all pieces of a longer block get the same modulation.
float PlateReverb::ModulatedPlain(const ProcessContext& context, std::uint32_t channel, std::uint32_t index)
{
    if (!reverb::ModulationActive(context, channel))
        return Plain(index);
    ModuleParameter& parameter = OwnParameter(OwnOf(index));
    return parameter.ToPlain(SanitizeNormalized(parameter.GetNormalized() + context.mInputs[channel][0]));
}

bool PlateReverb::DoProcess(const ProcessContext& context)
{
    mSilenced = false;
    // Both outputs are required, because the mix writes them as a pair, and an empty work buffer
    // means no sample rate has been set up yet.
    const bool usable = context.mInputs != nullptr && context.mInputsNb > 0 && context.mInputs[0] != nullptr &&
                        context.mOutputs != nullptr && context.mOutputsNb >= 2 && context.mOutputs[0] != nullptr &&
                        context.mOutputs[1] != nullptr && !mWork.empty();
    if (!usable) {
        PassThrough(context);
        return true;
    }
    // The engine delivers blocks of exactly one block length; longer ones run in pieces so the
    // block buffers are never overrun.
    for (std::uint32_t offset = 0; offset < context.mFrames; offset += mBlockSize)
        ProcessChunk(context, offset, std::min(mBlockSize, context.mFrames - offset));
    return true;
}

void PlateReverb::ProcessChunk(const ProcessContext& context, std::uint32_t offset, std::uint32_t n)
{
    const float* in0 = context.mInputs[0] + offset;
    const float* in1 = context.mInputsNb > 1 && context.mInputs[1] != nullptr ? context.mInputs[1] + offset : in0;
    float* out0 = context.mOutputs[0] + offset;
    float* out1 = context.mOutputs[1] + offset;

    mWetSmoother.SetTarget(ModulatedPlain(context, 2, kWet));
    // Has to be read before the fill, which may bring the smoother to its target. The row would
    // then still hold a ramp while the smoother looked at rest, and the mix would wrongly use its
    // first value for every frame.
    const bool wetMoving = mWetSmoother.mCurrent != mWetSmoother.mTarget;
    FillFromSmoother(mWetSmoother, mWet, n);

    // The cutoffs are not smoothed: their coefficients are computed once per chunk and change in
    // steps at its boundaries.
    mLowPassCutoff = reverb::LimitLowPassCutoff(ModulatedPlain(context, 3, kLPBandWith), mSampleRate);
    mHighPassCutoff = ModulatedPlain(context, 4, kHPBandWith);
    mLowPass = reverb::LowPassCoefficients(mLowPassCutoff, mSampleRate);
    mHighPass = reverb::HighPassCoefficients(mHighPassCutoff, mSampleRate);

    // Both channels in one loop: their recursions are independent and overlap.
    {
        // Coefficients and states are held in locals, so the writes through float pointers in the
        // loop cannot force them to be reloaded. The states have to be stored back afterwards, or
        // the filters would restart from their old values in the next chunk.
        const reverb::OnePoleCoefficients low = mLowPass;
        const reverb::OnePoleCoefficients high = mHighPass;
        reverb::OnePoleState low0 = mLowPassState[0], low1 = mLowPassState[1];
        reverb::OnePoleState high0 = mHighPassState[0], high1 = mHighPassState[1];
        float* filtered0 = mFiltered[0];
        float* filtered1 = mFiltered[1];
        for (std::uint32_t i = 0; i < n; ++i) {
            // A non-finite sample would stay in the filter state; it enters as silence.
            const float x0 = std::isfinite(in0[i]) ? in0[i] : 0.0f;
            const float x1 = std::isfinite(in1[i]) ? in1[i] : 0.0f;
            const float y0 = high0.Process(high, low0.Process(low, x0));
            const float y1 = high1.Process(high, low1.Process(low, x1));
            filtered0[i] = y0;
            filtered1[i] = y1;
            // The tank gets the average of the channels: equal channels keep their level, and
            // opposite ones cancel. The early lines take the filtered pair instead and keep its
            // stereo content.
            mTankInput[i] = (y0 + y1) * 0.5f;
        }
        mLowPassState = {low0, low1};
        mHighPassState = {high0, high1};
    }
    if (mEarlyOn) {
        mEarly.Process(mFiltered[0], mFiltered[1], mEarlyOutput[0], mEarlyOutput[1], n);
        mEarly.NoteWrites(n);
    }

    // The tank's block runs inside ours; its modulation rows are passed as they are (only their
    // first sample counts), its audio from this piece of the block.
    mTankInputs[0] = mTankInput;
    // Tank rows 1 to 5 come from this module's inputs 5 to 9: k = 1 reads input 5 and needs at
    // least six inputs. Rows that are not supplied are passed as null.
    for (std::uint32_t k = 1; k < 6; ++k)
        mTankInputs[k] = context.mInputsNb > k + 4 ? context.mInputs[k + 4] : nullptr;
    mTankOutputs = {mTankOutput[0], mTankOutput[1]};
    ProcessContext tank;
    tank.mInputs = mTankInputs.data();
    tank.mInputsNb = 6;
    tank.mOutputs = mTankOutputs.data();
    tank.mOutputsNb = 2;
    tank.mFrames = n;
    tank.mTempo = context.mTempo;
    tank.mSongPosition = context.mSongPosition;
    tank.mPlaying = context.mPlaying;
    GetTank().Process(tank);

    // New tap delays take effect from the next block.
    if (mEarlySizeSmoother.mCurrent != mEarlySizeSmoother.mTarget)
        for (std::uint32_t i = 0; i < n; ++i) {
            const float size = mEarlySizeSmoother.Next();
            if (size != mEarlySizeInUse)
                SetEarlySizeInUse(size);
        }

    const float e = mEarlyMixInUse;
    const float g = mGain;
    const float m = mWidth;
    const float mc = mWidthComplement;
    constexpr float kQuarterTurn = 1.5707964f; // pi / 2
    // Equal-power crossfade: wet 0 gives sine 0 and cosine 1, and wet 0.5 gives about 0.707 for
    // both, so their squares always add up to 1. The first entry of the row serves the whole chunk
    // when the wet level is still.
    float wetSin = std::sin(mWet[0] * kQuarterTurn);
    float wetCos = std::cos(mWet[0] * kQuarterTurn);
    std::uint32_t i = 0;
#if defined(__SSE2__)
    // A still mix: four frames at a time, each lane with the loop's operations in its order
    // (a frame reads only its own inputs, so in-place blocks read before they write).
    if (!wetMoving) {
        const __m128 early = _mm_set1_ps(e);
        const __m128 tank = _mm_set1_ps(1.0f - e);
        const __m128 width = _mm_set1_ps(m);
        const __m128 centre = _mm_set1_ps(mc);
        const __m128 scale = _mm_set1_ps(kWetScale);
        const __m128 wet = _mm_set1_ps(wetSin);
        const __m128 dry = _mm_set1_ps(wetCos);
        const __m128 gain = _mm_set1_ps(g);
        for (; i + 4 <= n; i += 4) {
            __m128 left = _mm_loadu_ps(mTankOutput[0] + i);
            __m128 right = _mm_loadu_ps(mTankOutput[1] + i);
            if (mEarlyOn) {
                left = _mm_add_ps(_mm_mul_ps(tank, left), _mm_mul_ps(early, _mm_loadu_ps(mEarlyOutput[0] + i)));
                right = _mm_add_ps(_mm_mul_ps(early, _mm_loadu_ps(mEarlyOutput[1] + i)), _mm_mul_ps(tank, right));
            }
            const __m128 mid = _mm_mul_ps(_mm_add_ps(left, right), centre);
            const __m128 side = _mm_mul_ps(_mm_sub_ps(left, right), width);
            const __m128 dry0 = _mm_loadu_ps(in0 + i);
            const __m128 dry1 = _mm_loadu_ps(in1 + i);
            const __m128 wet0 = _mm_mul_ps(_mm_mul_ps(_mm_add_ps(side, mid), scale), wet);
            const __m128 wet1 = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(mid, side), scale), wet);
            _mm_storeu_ps(out0 + i, _mm_mul_ps(_mm_add_ps(wet0, _mm_mul_ps(dry, dry0)), gain));
            _mm_storeu_ps(out1 + i, _mm_mul_ps(_mm_add_ps(wet1, _mm_mul_ps(dry, dry1)), gain));
        }
    }
#endif
    // Takes the last one to three frames after the vector loop, or the whole chunk while the wet
    // level moves or without SSE2. A change to the mix has to be made in both loops.
    for (; i < n; ++i) {
        if (wetMoving) {
            wetSin = std::sin(mWet[i] * kQuarterTurn);
            wetCos = std::cos(mWet[i] * kQuarterTurn);
        }
        float left = mTankOutput[0][i];
        float right = mTankOutput[1][i];
        if (mEarlyOn) {
            left = (1.0f - e) * left + e * mEarlyOutput[0][i];
            right = e * mEarlyOutput[1][i] + (1.0f - e) * right;
        }
        // The weights add up to 1. At width 0.5 the sum and difference below return left and right
        // unchanged; at 0 both outputs become left + right. With left 1, right 0 and width 0.25,
        // mid is 0.75 and side 0.25, giving 1 and 0.5.
        const float mid = (left + right) * mc;
        const float side = (left - right) * m;
        // Both dry samples are read before either output is written. With a mono block processed
        // in place, in1 is the same buffer as out0.
        const float dry0 = in0[i];
        const float dry1 = in1[i];
        // The output gain scales the dry part as well as the wet one.
        out0[i] = ((side + mid) * kWetScale * wetSin + wetCos * dry0) * g;
        out1[i] = ((mid - side) * kWetScale * wetSin + wetCos * dry1) * g;
    }
}

} // namespace Kestova::dsp
