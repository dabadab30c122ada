#pragma once

#include "basictools/math/mapping/PotardMapping.h"

namespace Kestova::MappingTools {

// A curve applied to an owner's own [minimum, maximum] range (a parameter, a widget, a
// modulation amount). A plain record copied by value; the engine's parameter record starts with
// the same four fields. minimum may exceed maximum (a falling range).
struct MappedRange
{
    float minimum = 0.0f;
    float maximum = 1.0f;
    const IPotardMapping* mapping = GetPotardMapping(kMappingLinear, 1.0f);
    bool reversed = false;

    // Normalised position (clamped to [0, 1], NaN as 0) to the value the owner uses.
    float NormalizedToValue(float x) const noexcept;
    // Value back to a normalised position, always in [0, 1] (NaN as 0).
    float ValueToNormalized(float value) const noexcept;
};

} // namespace Kestova::MappingTools
