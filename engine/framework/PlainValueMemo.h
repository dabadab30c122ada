#pragma once

// The last plain value a mapping gave, reused while the normalised input and everything the
// mapping reads (curve, kind, range, inversion) are the same bits: a mapping curve can cost an
// exp or a pow per call, and the curves are shared and never change, so the same key always gives
// the same value, whichever parameter asks. Discrete parameters are mapped
// directly (a table look-up) and leave the memo as it is.

#include "engine/framework/ModuleParameter.h"

#include <bit>
#include <cstdint>

namespace Kestova::dsp {

class PlainValueMemo
{
public:
    float ToPlain(const ModuleParameter& parameter, float normalized)
    {
        if (parameter.mMappingKind == ModuleParameter::kKindDiscrete)
            return parameter.ToPlain(normalized);
        const Key key{std::bit_cast<std::uint32_t>(normalized),
                      parameter.mMapping,
                      parameter.mMappingKind,
                      std::bit_cast<std::uint32_t>(parameter.mRangeMin),
                      std::bit_cast<std::uint32_t>(parameter.mRangeMax),
                      parameter.mInverted};
        if (!mValid || !(key == mKey)) {
            mKey = key;
            mValid = true;
            mPlain = parameter.ToPlain(normalized);
        }
        return mPlain;
    }

private:
    struct Key
    {
        std::uint32_t normalizedBits = 0;
        const MappingTools::IPotardMapping* mapping = nullptr;
        std::int32_t kind = 0;
        std::uint32_t minBits = 0;
        std::uint32_t maxBits = 0;
        bool inverted = false;

        bool operator==(const Key&) const = default;
    };

    Key mKey;
    bool mValid = false;
    float mPlain = 0.0f;
};

} // namespace Kestova::dsp
