#pragma once

#include <cstdint>

namespace Kestova::MappingTools {

// A curve between a normalised control position x in [0, 1] and a value. Objects are immutable
// once built and shared by every thread: Map, Unmap and MapBlock take no lock and allocate
// nothing, so the audio thread may call them.
class IPotardMapping
{
public:
    virtual ~IPotardMapping() = default;

    // Normalised position to curve value; defined for x in [0, 1] (owners clamp).
    virtual float Map(float x) const noexcept = 0;
    // Curve value back to the normalised position; defined on the curve's value range.
    virtual float Unmap(float y) const noexcept = 0;
    // Map applied in place. The engine passes a multiple of 4 values in a 16-byte aligned
    // buffer; the curves with a 4-wide form leave values after the last full group of four
    // untouched, the others convert all `count` values.
    virtual void MapBlock(float* values, std::uint32_t count) const noexcept = 0;
    // True when Map yields the final value; false when it yields a fraction of [0, 1] that the
    // owner scales into its own [minimum, maximum].
    virtual bool IsAbsolute() const noexcept = 0;

protected:
    IPotardMapping() = default;
    IPotardMapping(const IPotardMapping&) = default;
    IPotardMapping& operator=(const IPotardMapping&) = default;
};

// Curve numbers as the engine's parameter records store them; argument 1 and argument 2 are the
// two float arguments of GetPotardMapping.
enum PotardMappingKind : std::int32_t {
    kMappingLinearZero = 0,              // same curve as kMappingLinear
    kMappingLinear = 1,
    kMappingPolynomial = 2,              // p = argument 1
    kMappingInvPolynomial = 3,           // p = argument 1
    kMappingExponential = 4,             // k = argument 1
    kMappingBipolarExp = 5,              // k = argument 1
    kMappingBipolarPolynomial = 6,       // p = argument 1
    kMappingBipolarVariableCenterInvPow = 7, // p = argument 1, c = argument 2
    kMappingPotA = 8,                    // fixed exponential law, about 0.098 at half travel
    kMappingEnveloppeTime = 9,
    kMappingMixerTime = 10,
    kMappingVuMeter = 11,
    kMappingHarmonic = 12,               // h = argument 1
    kMappingReverse = 13,
    kMappingPiecewiseLinear = 14,        // knee p = argument 1
    kMappingInverse = 15,                // a = argument 1, b = argument 2 (a < b, same sign)
    kMappingSemiToneToFreq = 16,         // f0 = argument 1, n = argument 2
    kMappingLastKind = kMappingSemiToneToFreq
};

// The one shared curve for (kind, argument1, argument2), created on first request. The pointer
// is owned by the module-wide cache and stays valid until the module is unloaded. Safe to call
// from several threads at once.
// Throws CException "Potard Mapping not found." for a kind outside 0..16, and the inverse
// curve's range messages for a bad (15, a, b); nothing is cached then.
IPotardMapping* GetPotardMapping(std::int32_t kind, float argument1, float argument2 = 0.5f);

} // namespace Kestova::MappingTools
