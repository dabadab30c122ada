// The arpeggiator's lanes: scale building and quantising of the pitch lane, the lane values
// the played notes read, and the random deviations with their folding into the base values.

#include "engine/voice/arp/ArpSeqCore.h"

#include <algorithm>
#include <cmath>

namespace Kestova::dsp {

namespace {

// Turns changed parameters into the lane values that LaneForNote hands out. Weights and scale are
// settled first because the pitch lane is quantised against them; drawing and folding of
// deviations follow, and the lane values come last. The pitch lane adds its scaled deviation to a
// position in the scale, the other five add theirs to a normalized value. mWeightsChanged and
// mEngineWrotePitch pass news between these steps until UpdateLaneValues clears them.
constexpr double kTwoPow32 = 4294967296.0;

} // namespace

void ArpSeqCore::UpdateLaneParameters(const ProcessContext& context)
{
    for (std::uint32_t k = 0; k < ArpScale::kNoteCount; ++k) {
        if (!Changed(kUserScaleWeight1 + k))
            continue;
        // Off gives weight 1 and on gives weight 2, so a weight is never 0.
        mUserWeights[k] = PlainInt(kUserScaleWeight1 + k, 0, 1) + 1;
        mWeightsChanged = true;
    }
    if (Changed(kPitchScale) || Changed(kUserScale)) {
        RebuildScale();
    } else if (mWeightsChanged) {
        mScale.ApplyUserWeights(mUserWeights);
        mPitchPosition = mScale.PositionOf(mScale.QuantiseClamped(mPitchValue));
    }
    if (Changed(kRandomize) && Plain(kRandomize) >= 0.5f)
        Randomise();
    if (Changed(kApply) && Plain(kApply) >= 0.5f)
        ApplyDeviations();
    UpdateLaneValues(context, false);
}

void ArpSeqCore::RebuildScale()
{
    const std::int32_t scale = PlainInt(kPitchScale, 0, ArpScale::kUserScale);
    const auto userMask = static_cast<std::uint32_t>(PlainInt(kUserScale, 0, 4095));
    mScale.Build(ArpScale::MaskOf(scale, userMask));
    if (scale == ArpScale::kUserScale)
        mScale.ApplyUserWeights(mUserWeights);
    else
        mScale.ApplyBuiltInWeights();
    // A pitch set in the same block as the scale must be taken before quantising, or the write
    // below would overwrite it with the old one.
    if (Changed(kPitch1))
        mPitchValue = Plain(kPitch1);
    const std::int32_t q = mScale.QuantiseClamped(mPitchValue);
    WritePlain(kPitch1, static_cast<float>(q));
    mPitchPosition = mScale.PositionOf(q);
    // Tells UpdateLaneValues that this pitch is already quantised and not a new setting to read
    // back.
    mEngineWrotePitch = true;
    WriteNormalized(kUpdateGui1, 1.0f);
}

float ArpSeqCore::DeviatedPosition()
{
    // Not clamped here: position 0.5, deviation -0.4 and amount 0.5 give 0.3.
    return BoundedPlain(kPitchDev1) * Normalized(kRandom1Amount) + mPitchPosition;
}

float ArpSeqCore::TransposeValue(const ProcessContext& context)
{
    const float* input = context.mInputs != nullptr && context.mInputsNb > 1 ? context.mInputs[1] : nullptr;
    if (input == nullptr)
        return BoundedPlain(kPitchScaleTranspose);
    ModuleParameter& transpose = Own(kPitchScaleTranspose);
    // The modulation is added in the normalized range and read once per block, from the first
    // sample.
    return transpose.ToPlain(SanitizeNormalized(transpose.GetNormalized() + input[0]));
}

void ArpSeqCore::UpdateLaneValues(const ProcessContext& context, bool all)
{
    const bool inputConnected = context.mInputs != nullptr && context.mInputsNb > 1 && context.mInputs[1] != nullptr;
    if (all || inputConnected || mWeightsChanged || Changed(kPitchScale) || Changed(kPitch1) ||
        Changed(kPitchDev1) || Changed(kRandom1Amount) || Changed(kPitchScaleTranspose)) {
        if (!all && Changed(kPitch1) && !mEngineWrotePitch) {
            const float v = Plain(kPitch1);
            mPitchValue = v;
            const std::int32_t q = mScale.QuantiseClamped(v);
            // Writing back only on a difference spares a pitch already in the scale the write and
            // the display update.
            if (static_cast<float>(q) != v) {
                mPitchValue = static_cast<float>(q);
                WritePlain(kPitch1, static_cast<float>(q));
                WriteNormalized(kUpdateGui1, 1.0f);
            }
            mPitchPosition = mScale.PositionOf(q);
        }
        const float t = TransposeValue(context);
        const std::int32_t p = mScale.PitchClassAt(DeviatedPosition());
        // Quantising again after transposing brings the sum back onto the scale: p = 11 with t = 3
        // hands 14 to Quantise.
        mLaneValues[kLanePitch] = static_cast<float>(
            t != 0.0f ? mScale.Quantise(static_cast<float>(p) + t) : mScale.QuantiseClamped(static_cast<float>(p)));
    }
    for (std::uint32_t lane = 1; lane < kLaneCount; ++lane) {
        const std::uint32_t valueIndex = LaneValueIndex(lane);
        const std::uint32_t deviationIndex = LaneDeviationIndex(lane);
        if (!(all || Changed(valueIndex) || Changed(deviationIndex) || Changed(kRandom1Amount + lane)))
            continue;
        ModuleParameter& value = Own(valueIndex);
        // A normalized value of 0.6 with deviation -0.5 and amount 0.4 gives 0.4 before conversion
        // to plain.
        const float deviated = value.GetNormalized() + BoundedPlain(deviationIndex) * Normalized(kRandom1Amount + lane);
        mLaneValues[lane] = value.ToPlain(SanitizeNormalized(deviated));
    }
    mWeightsChanged = false;
    mEngineWrotePitch = false;
}

void ArpSeqCore::Randomise()
{
    for (std::uint32_t lane = 0; lane < kLaneCount; ++lane) {
        // A lane with zero amount keeps its deviation and uses up no random numbers, so the
        // amounts decide which draws the later lanes get.
        if (Normalized(kRandom1Amount + lane) == 0.0f)
            continue;
        if (lane == kLanePitch) {
            // Triangular on [-m, 1 - m] with its mode at 0: the pitch stays near its value.
            const double u = NextRandom() / kTwoPow32;
            const double m = std::clamp(static_cast<double>(mPitchPosition), 0.0, 1.0);
            // Inverse of the triangular distribution; the clamp on m keeps both roots real. With m
            // = 0.25, u = 0.0625 gives -0.125 and u = 0.73 gives 0.3.
            const double deviation = u < m ? -m + std::sqrt(u * m) : (1.0 - m) - std::sqrt((1.0 - u) * (1.0 - m));
            WritePlain(kPitchDev1, static_cast<float>(deviation));
        } else {
            // Two separate statements fix the order of the draws, so a seed repeats the same
            // deviations.
            const double a = NextRandom() / kTwoPow32;
            const double b = NextRandom() / kTwoPow32;
            // The product of two even draws favours small deviations of either sign: a = 0.75 and
            // b = 0.1 give -0.4.
            WritePlain(LaneDeviationIndex(lane), static_cast<float>((2.0 * a - 1.0) * (2.0 * b - 1.0)));
        }
        WriteNormalized(kUpdateGui1 + lane, 1.0f);
    }
}

void ArpSeqCore::ApplyDeviations()
{
    if (!(Normalized(kColumnLocked1) > 0.5f)) {
        // Computed afresh because mLaneValues[kLanePitch] includes the transposition, which would
        // otherwise be folded into the base pitch and then applied again.
        const std::int32_t pitch = mScale.QuantiseClamped(static_cast<float>(mScale.PitchClassAt(DeviatedPosition())));
        WritePlain(kPitch1, static_cast<float>(pitch));
        for (std::uint32_t lane = 1; lane < kLaneCount; ++lane)
            WritePlain(LaneValueIndex(lane), mLaneValues[lane]);
    }
    for (std::uint32_t lane = 0; lane < kLaneCount; ++lane) {
        // Cleared only after the folding, since DeviatedPosition reads the pitch deviation; a
        // locked column loses its deviations too, but keeps its base values.
        WritePlain(LaneDeviationIndex(lane), 0.0f);
        WriteNormalized(kUpdateGui1 + lane, 1.0f);
    }
}

float ArpSeqCore::LaneForNote(std::uint32_t lane)
{
    // Locking bypasses the deviations and, for the pitch lane, the transposition as well.
    if (Normalized(kColumnLocked1) > 0.5f)
        return BoundedPlain(LaneValueIndex(lane));
    return mLaneValues[lane];
}

} // namespace Kestova::dsp
