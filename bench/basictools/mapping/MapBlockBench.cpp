// MapBlock against a plain loop over Map, per curve, on engine-sized blocks. The scalar loop is
// the reference: read the items_per_second of the two rows of a curve as a ratio.

#include "basictools/math/mapping/PotardMapping.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace Kestova::MappingTools;

namespace {

constexpr std::uint32_t kBlockSize = 256;

// One table row: the name becomes the prefix of two benchmark names, and the other fields go to
// GetPotardMapping in this order.
struct BenchCurve
{
    const char* name;
    std::int32_t kind;
    float argument1;
    float argument2;
};

// What the arguments mean depends on the kind: the Polynomial row's 3.0 is the p3 of its name,
// while Inverse uses both, 0.05 and 200. A new entry is enough to get both benchmarks for a curve.
const BenchCurve kCurves[] = {
    {"Reverse", kMappingReverse, 1.0f, 0.5f},
    {"Polynomial_p3", kMappingPolynomial, 3.0f, 0.5f},
    {"InvPolynomial_p2.5", kMappingInvPolynomial, 2.5f, 0.5f},
    {"Exponential_k4.5", kMappingExponential, 4.5f, 0.5f},
    {"BipolarExp_k-4.5", kMappingBipolarExp, -4.5f, 0.5f},
    {"BipolarPolynomial_p2.5", kMappingBipolarPolynomial, 2.5f, 0.5f},
    {"BipolarVariableCenterInvPow_p3_c0.25", kMappingBipolarVariableCenterInvPow, 3.0f, 0.25f},
    {"PotA", kMappingPotA, 1.0f, 0.5f},
    {"EnveloppeTime", kMappingEnveloppeTime, 1.0f, 0.5f},
    {"MixerTime", kMappingMixerTime, 1.0f, 0.5f},
    {"Harmonic_h8", kMappingHarmonic, 8.0f, 0.5f},
    {"PiecewiseLinear_p0.3", kMappingPiecewiseLinear, 0.3f, 0.5f},
    {"Inverse_0.05_200", kMappingInverse, 0.05f, 200.0f},
    {"SemiToneToFreq_440_25", kMappingSemiToneToFreq, 440.0f, 25.0f},
};

// Dividing by 255 rather than 256 makes the ramp reach both ends: item 0 is 0, item 51 is 0.2 and
// item 255 is exactly 1.
std::vector<float> Ramp()
{
    std::vector<float> ramp(kBlockSize);
    for (std::uint32_t i = 0; i < kBlockSize; ++i)
        ramp[i] = static_cast<float>(i) / static_cast<float>(kBlockSize - 1);
    return ramp;
}

void ScalarMapLoop(benchmark::State& state, const IPotardMapping* curve)
{
    const std::vector<float> input = Ramp();
    // Both functions align the block alike, so alignment does not tilt the ratio.
    alignas(16) float block[kBlockSize];
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < kBlockSize; ++i)
            block[i] = curve->Map(input[i]);
        benchmark::DoNotOptimize(block);
        benchmark::ClobberMemory();
    }
    // One pass counts as 256 items, so the rate is in mapped values, not in blocks.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBlockSize);
}

// Copies the input in first so every pass maps the same values; the copy is timed in both rows.
void BlockMap(benchmark::State& state, const IPotardMapping* curve)
{
    const std::vector<float> input = Ramp();
    alignas(16) float block[kBlockSize];
    for (auto _ : state) {
        for (std::uint32_t i = 0; i < kBlockSize; ++i)
            block[i] = input[i];
        // Works in place: without the refill above, the second pass would map values that were
        // already mapped.
        curve->MapBlock(block, kBlockSize);
        benchmark::DoNotOptimize(block);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBlockSize);
}

// The initialiser runs during static initialisation, so the rows are registered before main starts
// the benchmarks. The returned true only gives the constant a value.
const bool kRegistered = [] {
    for (const BenchCurve& c : kCurves) {
        // The pointer is stored with the registration and used much later, when the row runs, so
        // the curve must stay alive until then; nothing here releases it.
        const IPotardMapping* curve = GetPotardMapping(c.kind, c.argument1, c.argument2);
        benchmark::RegisterBenchmark((std::string(c.name) + "/ScalarMapLoop").c_str(), ScalarMapLoop, curve);
        benchmark::RegisterBenchmark((std::string(c.name) + "/MapBlock").c_str(), BlockMap, curve);
    }
    return true;
}();

} // namespace
