#pragma once

#include "engine/compose/ModuleSpreader.h"
#include "engine/voice/filter/Filter.h"

#include <cstdint>

namespace Kestova::Processor {

// One voice's filters: two Filter side by side, "Freq" spread symmetrically around its common
// value. 13 inputs (A's 6; B's own osc 1, osc 2 and cutoff modulation at 6-8; the global-amount
// modulation 9; the amount modulation 10; two unread), 2 outputs (A's, B's). Parameters:
// Filter's 6, then SpreadAmount1, SpreadGlobalAmount, Spread_Activated.
//
// Both filters of a voice, and those of several voices, can run in one Filter::ProcessGroup
// call (FilterSection): AddToGroup and FinishGroup split the block around that call with the
// same result as Process.
class FilterSpreaded : public ModuleSpreader<Filter, 3, 1, 1>
{
public:
    static constexpr std::uint32_t kSpreadAmount1 = Filter::kParamCount; // 6
    static constexpr std::uint32_t kSpreadGlobalAmount = kSpreadAmount1 + 1;
    static constexpr std::uint32_t kSpreadActivated = kSpreadAmount1 + 2;
    static constexpr std::uint32_t kParameterCount = kSpreadAmount1 + 3; // 9
    static constexpr std::uint32_t kInputCount = 13;
    static constexpr std::uint32_t kOutputCount = 2;
    // Filters one voice adds to a group at most.
    static constexpr std::uint32_t kMaxGroupFilters = 2;

    FilterSpreaded();

    // The first half of Process: checks the channels, prepares the block and appends the filters
    // that would run (A, then B when spreading is on) with their contexts to the caller's lists,
    // which must have room for kMaxGroupFilters more. The contexts are stored in this object and
    // stay valid until FinishGroup. Answers how many filters were appended; 0 means the block
    // does not run (channels refused) and FinishGroup must not be called.
    std::uint32_t AddToGroup(const dsp::ProcessContext& context, Filter** filters,
                             const dsp::ProcessContext** contexts);
    // The second half, after the filters ran.
    void FinishGroup();

private:
    dsp::ProcessContext mForA;
    dsp::ProcessContext mForB;
    bool mGroupActive = false;
};

} // namespace Kestova::Processor
