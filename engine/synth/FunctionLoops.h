#pragma once

#include "engine/framework/ModuleParameter.h"

#include <array>
#include <cstdint>
#include <string>

namespace Kestova::Processor {

// The loop ranges of the four function generators, as the processor adapter's parameters after
// the output levels: for function k (1..4) "Func<k>_LoopStart" and "Func<k>_LoopEnd" (point
// indices 0..15, discrete) and "Func<k>_LoopRange" (off, on). Parameter i belongs to function
// i / 3. A new engine starts with every range off, from point 0 to point 1. Audio thread only.
class FunctionLoops
{
public:
    static constexpr std::uint32_t kFunctionCount = 4;
    static constexpr std::uint32_t kPointCount = 16;
    enum Field : std::uint32_t { kLoopStart = 0, kLoopEnd, kLoopRange, kFieldCount };
    static constexpr std::uint32_t kParameterCount = kFunctionCount * kFieldCount;

    struct Range
    {
        bool on = false;
        std::uint32_t start = 0;
        std::uint32_t end = 1;
    };

    FunctionLoops();

    // Empty past the table.
    std::string GetName(std::uint32_t index) const;
    dsp::ModuleParameter* Find(std::uint32_t index) { return index < kParameterCount ? &mRecords[index] : nullptr; }
    // Stores a normalized value (out of range and NaN brought into 0..1); false past the table.
    bool Set(std::uint32_t index, float normalized);
    // 0 past the table.
    float Get(std::uint32_t index);
    // Function `function`'s (0..3) range as the records hold it.
    Range RangeOf(std::uint32_t function);

private:
    std::array<dsp::ModuleParameter, kParameterCount> mRecords;
};

} // namespace Kestova::Processor
