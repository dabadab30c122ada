#pragma once

#include "basictools/math/mapping/PotardMapping.h"

#include <cstdint>
#include <string>

namespace Kestova::dsp {

// Normalized values cross the engine border as 0..1. Anything else (out of range, infinite,
// NaN) is clamped here before it can reach a float-to-integer conversion; NaN becomes 0.
inline float SanitizeNormalized(float value)
{
    // Written as two selects (maxss/minss) so that block loops vectorise.
    const float atLeastZero = value > 0.0f ? value : 0.0f; // NaN fails the compare
    return atLeastZero < 1.0f ? atLeastZero : 1.0f;
}

// One engine parameter: its value mapping and its value, kept both normalized (as the host
// sees it) and plain (in the DSP unit), converted lazily in whichever direction is stale.
// A plain record read and written inline by its owning module on the audio thread.
struct ModuleParameter
{
    static constexpr std::int32_t kKindPlain = 0; // plain = normalized
    static constexpr std::int32_t kKindDiscrete = 17; // evenly spaced discrete values
    // Kinds 1..16 are the curves of MappingTools::GetPotardMapping.

    enum SyncState : std::int32_t {
        kInSync = 0,
        kNormalizedNewer = 1, // the plain value is stale
        kPlainNewer = 2, // the normalized value is stale
    };

    ModuleParameter();

    // Default state, then the name, a curve of `kind` with (argument, 0.5) over min..max (0..1
    // for kind 0) and the value at min. Throws CException for a kind the curve factory lacks.
    void Init(std::string name, std::int32_t kind, float min, float max, float argument);
    void SetName(std::string name) { mName = std::move(name); }
    // Kind 17 with `count` values from `start`, `step` apart (step may be negative); value at
    // the lower bound.
    void SetDiscreteRange(std::uint32_t count, float start, float step);
    // Mapping, bounds and value as InitParameter sets them; the name, value count and step stay.
    // Throws CException (and changes nothing) for a kind the curve factory lacks.
    void SetMapping(std::int32_t kind, float min, float max, float argument1, float argument2, bool inverted);

    // The normalized value, recomputed from the plain value when that is newer.
    float GetNormalized()
    {
        if (mSyncState != kPlainNewer)
            return mNormalized;
        return SyncNormalized();
    }
    // The plain value, recomputed from the normalized value when that is newer.
    float GetPlain()
    {
        if (mSyncState == kNormalizedNewer) {
            mPlain = ToPlain(mNormalized);
            mSyncState = kInSync;
        }
        return mPlain;
    }

    float ToPlain(float normalized) const;
    float ToNormalized(float plain) const;
    // Converts count rounded down to a multiple of 4 values; `out` is 16-byte aligned for the
    // curves' 4-wide block forms.
    void ToPlainBlock(float* out, const float* in, std::uint32_t count) const;

    float mRangeMin = 0.0f;
    float mRangeMax = 1.0f;
    const MappingTools::IPotardMapping* mMapping; // shared, owned by the curve cache
    bool mInverted = false;
    std::string mName;
    std::int32_t mMappingKind = kKindPlain;
    float mValueCount = 2.0f; // kind 17
    float mStep = 1.0f; // kind 17, may be negative
    float mLowerBound = 0.0f;
    float mUpperBound = 1.0f;
    float mNormalized = 0.0f;
    float mPlain = 0.0f;
    std::int32_t mSyncState = kInSync;

private:
    // Recomputes the stale normalized value from the plain one (out of line: rarely taken).
    float SyncNormalized();
    float DiscreteToPlain(float normalized) const;
    float DiscreteToNormalized(float plain) const;
};

} // namespace Kestova::dsp
