#include "basictools/Exception.h"
#include "basictools/math/mapping/ExponentialMappings.h"
#include "basictools/math/mapping/LinearMappings.h"
#include "basictools/math/mapping/PotardMapping.h"
#include "basictools/math/mapping/PowerMappings.h"
#include "basictools/math/mapping/RatioMappings.h"
#include "basictools/math/mapping/TimeTableMappings.h"
#include "basictools/math/mapping/VuMeterMapping.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace Kestova::MappingTools {

namespace {

// Floats compared by value, except that every NaN is one key (so a NaN argument still finds its
// curve and keeps the map's equality an equivalence) and -0 is +0.
std::uint32_t KeyBits(float v) noexcept
{
    if (std::isnan(v))
        return 0x7fc00000u;
    if (v == 0.0f)
        return 0u;
    return std::bit_cast<std::uint32_t>(v);
}

struct CurveKey
{
    std::int32_t kind;
    std::uint32_t argument1;
    std::uint32_t argument2;

    bool operator==(const CurveKey&) const = default;
};

struct CurveKeyHash
{
    std::size_t operator()(const CurveKey& key) const noexcept
    {
        std::uint64_t h = static_cast<std::uint32_t>(key.kind);
        h = h * 0x9E3779B97F4A7C15ull ^ key.argument1;
        h = h * 0x9E3779B97F4A7C15ull ^ key.argument2;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

std::unique_ptr<IPotardMapping> CreateCurve(std::int32_t kind, float argument1, float argument2)
{
    switch (kind) {
    case kMappingLinearZero:
    case kMappingLinear: return std::make_unique<LinearPotardMapping>();
    case kMappingPolynomial: return std::make_unique<PolynomialPotardMapping>(argument1);
    case kMappingInvPolynomial: return std::make_unique<InvPolynomialPotardMapping>(argument1);
    case kMappingExponential: return std::make_unique<ExponentialPotardMapping>(argument1);
    case kMappingBipolarExp: return std::make_unique<BipolarExpPotardMapping>(argument1);
    case kMappingBipolarPolynomial: return std::make_unique<BipolarPolynomialPotardMapping>(argument1);
    case kMappingBipolarVariableCenterInvPow:
        return std::make_unique<BipolarVariableCenterInvPowPotardMapping>(argument1, argument2);
    case kMappingPotA: return std::make_unique<ExponentialPotardMapping>(kPotACurvature, kPotAScale);
    case kMappingEnveloppeTime: return std::make_unique<EnveloppeTimeMapping>();
    case kMappingMixerTime: return std::make_unique<MixerTimeMapping>();
    case kMappingVuMeter: return std::make_unique<VuMeterMapping>();
    case kMappingHarmonic: return std::make_unique<HarmonicMapping>(argument1);
    case kMappingReverse: return std::make_unique<ReversePotardMapping>();
    case kMappingPiecewiseLinear: return std::make_unique<PiecewiseLinearPotardMapping>(argument1);
    case kMappingInverse: return std::make_unique<InversePotardMapping>(argument1, argument2);
    case kMappingSemiToneToFreq: return std::make_unique<SemiToneToFreqMapping>(argument1, argument2);
    default: KESTOVA_THROW("Potard Mapping not found.");
    }
}

} // namespace

IPotardMapping* GetPotardMapping(std::int32_t kind, float argument1, float argument2)
{
    // Module-wide and never emptied while loaded: callers keep the raw pointers. Hosts create
    // plug-in instances on several threads, hence the lock; the audio thread never comes here.
    static std::mutex lock;
    static std::unordered_map<CurveKey, std::unique_ptr<IPotardMapping>, CurveKeyHash> cache;

    const CurveKey key{kind, KeyBits(argument1), KeyBits(argument2)};
    const std::lock_guard<std::mutex> guard(lock);
    if (const auto found = cache.find(key); found != cache.end())
        return found->second.get();
    if (static_cast<std::uint32_t>(kind) > static_cast<std::uint32_t>(kMappingLastKind))
        KESTOVA_THROW("Potard Mapping not found.");
    std::unique_ptr<IPotardMapping> curve = CreateCurve(kind, argument1, argument2);
    IPotardMapping* const shared = curve.get();
    cache.emplace(key, std::move(curve));
    return shared;
}

} // namespace Kestova::MappingTools
