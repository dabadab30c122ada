#pragma once

// A matrix of the synthesizer's shape that records what each block recomputed, plus a
// brute-force model of its bookkeeping and cell sums.

#include "engine/modulation/ModulationSources.h"

#include <bit>
#include <cstdint>
#include <vector>

namespace ZephTest {

using Kestova::Processor::Modulations;

inline Kestova::MappingTools::MappedRange BipolarRange()
{
    Kestova::MappingTools::MappedRange range;
    range.minimum = -1.0f;
    range.maximum = 1.0f;
    return range;
}

class CountingMatrix : public Modulations
{
public:
    CountingMatrix()
        : Modulations(Kestova::Processor::kContinuousSources, BipolarRange(), Kestova::Processor::kMonoSources,
                      Kestova::Processor::kMonoDestinations, "Modulations")
    {
    }

    // Runs one block of `frames` frames and answers the destinations it recomputed.
    DestinationMask Block(std::uint32_t frames = 44)
    {
        Kestova::dsp::ProcessContext context;
        context.mFrames = frames;
        Process(context);
        return lastMask;
    }

    DestinationMask lastMask = 0;
    // Values computed in the last block: per-voice destinations of each active voice plus the
    // mono destinations.
    std::uint32_t evaluations = 0;

protected:
    void EvaluateDestinations(DestinationMask mask, std::uint32_t frames) override
    {
        lastMask = mask;
        evaluations = 0;
        Modulations::EvaluateDestinations(mask, frames);
    }
    void EvaluateVoice(const float* const* table, float* records, DestinationMask mask, std::uint32_t length) override
    {
        evaluations += static_cast<std::uint32_t>(std::popcount(mask));
        Modulations::EvaluateVoice(table, records, mask, length);
    }
};

// Recomputes the side-chain counts and dependency masks from the cell data alone.
struct BruteForceBookkeeping
{
    explicit BruteForceBookkeeping(const Modulations& m)
    {
        constexpr std::uint32_t S = Modulations::kSourceCount;
        for (std::uint32_t d = 0; d < Modulations::kDestinationCount; ++d) {
            for (std::uint32_t s = 0; s < S; ++s) {
                const std::uint32_t c = d * S + s;
                const float effective = m.IsActivated(c) ? m.GetAmount(c) : 0.0f;
                const std::int32_t k = m.GetSideChainSource(c);
                if (effective != 0.0f && k != Modulations::kNoSideChain && m.GetSideChainAmount(c) != 0.0f)
                    ++counts[d * S + static_cast<std::uint32_t>(k)];
            }
            for (std::uint32_t s = 0; s < S; ++s) {
                const std::uint32_t c = d * S + s;
                const float effective = m.IsActivated(c) ? m.GetAmount(c) : 0.0f;
                if (effective != 0.0f || counts[c] > 0)
                    dependencies[s] |= std::uint64_t{1} << d;
            }
        }
    }

    std::vector<std::int32_t> counts = std::vector<std::int32_t>(Modulations::kCellCount, 0);
    std::uint64_t dependencies[Modulations::kSourceCount] = {};
};

// The value of destination d from the cell data and the given source values.
inline float ModelCellSum(const Modulations& m, std::uint32_t d, const float* sources)
{
    constexpr std::uint32_t S = Modulations::kSourceCount;
    float sum = 0.0f;
    for (std::uint32_t s = 0; s < S; ++s) {
        const std::uint32_t c = d * S + s;
        float t = sources[s] * m.GetEffectiveAmount(c);
        const float a = m.GetSideChainAmount(c);
        const std::int32_t k = m.GetSideChainSource(c);
        if (a != 0.0f && k != Modulations::kNoSideChain) {
            const float x = sources[k];
            t *= a > 0.0f ? 1.0f - a + a * x : 1.0f + a * x;
        }
        sum += t;
    }
    return sum;
}

} // namespace ZephTest
