#include "engine/framework/ModuleParameter.h"

#include <algorithm>
#include <cmath>

namespace Kestova::dsp {

ModuleParameter::ModuleParameter()
    : mMapping(MappingTools::GetPotardMapping(MappingTools::kMappingLinear, 1.0f, 0.5f))
{
}

void ModuleParameter::Init(std::string name, std::int32_t kind, float min, float max, float argument)
{
    ModuleParameter fresh;
    fresh.SetMapping(kind, min, max, argument, 0.5f, false);
    fresh.mName = std::move(name);
    *this = std::move(fresh);
}

void ModuleParameter::SetMapping(std::int32_t kind, float min, float max, float argument1, float argument2,
                                 bool inverted)
{
    mMapping = MappingTools::GetPotardMapping(kind, argument1, argument2); // may throw: nothing changed yet
    mMappingKind = kind;
    mLowerBound = min;
    mUpperBound = max;
    mPlain = min;
    mNormalized = 0.0f;
    mSyncState = kInSync;
    mRangeMin = kind == kKindPlain ? 0.0f : min;
    mRangeMax = kind == kKindPlain ? 1.0f : max;
    mInverted = inverted;
}

void ModuleParameter::SetDiscreteRange(std::uint32_t count, float start, float step)
{
    mMappingKind = kKindDiscrete;
    mValueCount = static_cast<float>(count);
    mStep = step;
    const float end = start + (mValueCount - 1.0f) * step;
    mLowerBound = step >= 0.0f ? start : end;
    mUpperBound = step >= 0.0f ? end : start;
    mPlain = mLowerBound;
    mNormalized = 0.0f;
    mSyncState = kInSync;
}

float ModuleParameter::SyncNormalized()
{
    if (mMappingKind == kKindPlain)
        mNormalized = SanitizeNormalized(mPlain);
    else if (mMappingKind == kKindDiscrete)
        mNormalized = DiscreteToNormalized(mPlain);
    else
        mNormalized = ToNormalized(mPlain);
    mSyncState = kInSync;
    return mNormalized;
}

float ModuleParameter::ToPlain(float normalized) const
{
    if (mMappingKind == kKindPlain)
        return normalized;
    if (mMappingKind == kKindDiscrete)
        return DiscreteToPlain(normalized);
    const float position = SanitizeNormalized(mInverted ? 1.0f - normalized : normalized);
    const float mapped = mMapping->Map(position);
    if (mMapping->IsAbsolute())
        return mapped;
    return mapped * (mRangeMax - mRangeMin) + mRangeMin;
}

float ModuleParameter::ToNormalized(float plain) const
{
    float value = plain;
    if (!mMapping->IsAbsolute()) {
        const float low = std::min(mRangeMin, mRangeMax);
        const float high = std::max(mRangeMin, mRangeMax);
        if (!(value >= low)) // also NaN
            value = low;
        if (value > high)
            value = high;
        const float span = mRangeMax - mRangeMin;
        value = span != 0.0f ? (value - mRangeMin) / span : 0.0f;
    }
    float normalized = mMapping->Unmap(value);
    if (mInverted)
        normalized = 1.0f - normalized;
    return SanitizeNormalized(normalized);
}

void ModuleParameter::ToPlainBlock(float* out, const float* in, std::uint32_t count) const
{
    const std::uint32_t whole = count & ~3u;
    if (mMappingKind == kKindPlain) {
        std::copy(in, in + whole, out);
        return;
    }
    if (mMappingKind == kKindDiscrete) {
        for (std::uint32_t i = 0; i < whole; ++i)
            out[i] = DiscreteToPlain(in[i]);
        return;
    }
    if (mInverted) {
        for (std::uint32_t i = 0; i < whole; ++i)
            out[i] = SanitizeNormalized(1.0f - in[i]);
    } else {
        for (std::uint32_t i = 0; i < whole; ++i)
            out[i] = SanitizeNormalized(in[i]);
    }
    mMapping->MapBlock(out, whole);
    if (mMapping->IsAbsolute())
        return;
    const float span = mRangeMax - mRangeMin;
    const float base = mRangeMin; // a local: `out` could alias the members
    for (std::uint32_t i = 0; i < whole; ++i)
        out[i] = out[i] * span + base;
}

// Each of the value-count values owns an equal slice of 0..1; 1 itself gives the far end.
float ModuleParameter::DiscreteToPlain(float normalized) const
{
    const float position = SanitizeNormalized(normalized);
    const float slice = std::floor(position * mValueCount);
    const float offset = std::min(mUpperBound - mLowerBound, slice * std::fabs(mStep));
    return mStep >= 0.0f ? mLowerBound + offset : mUpperBound - offset;
}

float ModuleParameter::DiscreteToNormalized(float plain) const
{
    const float span = mUpperBound - mLowerBound;
    if (!(span > 0.0f))
        return 0.0f;
    const float fromStart = mStep >= 0.0f ? plain - mLowerBound : mUpperBound - plain;
    return SanitizeNormalized(fromStart / span);
}

} // namespace Kestova::dsp
