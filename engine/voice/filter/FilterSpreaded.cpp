#include "engine/voice/filter/FilterSpreaded.h"

#include <array>

namespace Kestova::Processor {

namespace {

constexpr std::int32_t kKindLinear = 1;
constexpr std::int32_t kKindBipolarExponential = 5;

} // namespace

FilterSpreaded::FilterSpreaded()
    : ModuleSpreader("Filter", std::array<SpreadTarget, 1>{SpreadTarget{Filter::kFreq, 2}})
{
    static_assert(kParameterCount == 9);
    InitParameter(Filter::kKeyCV, kKindLinear, -2.0f, 9.0f, 1.0f, 0.5f, false);
    // The cutoff spread spans the whole normalized range; the amount starts at its top so that
    // the global amount alone sets the width.
    InitParameter(kSpreadAmount1, kKindBipolarExponential, -1.0f, 1.0f, 1.0f, 0.5f, false);
    InitParameter(kSpreadGlobalAmount, kKindBipolarExponential, -1.0f, 1.0f, 1.0f, 0.5f, false);
    SetParameter(kSpreadAmount1, 1.0f);
}

std::uint32_t FilterSpreaded::AddToGroup(const dsp::ProcessContext& context, Filter** filters,
                                         const dsp::ProcessContext** contexts)
{
    // Module::Process refuses the first, DoProcess the second (after which Process still counts
    // the block as run).
    if (!AcceptsChannels(context))
        return 0;
    SetNeedsUpdate(false);
    if (context.mInputsNb != GetMaxInputs() || context.mOutputsNb != GetMaxOutputs() || context.mInputs == nullptr ||
        context.mOutputs == nullptr)
        return 0;
    mForA = context;
    mForA.mInputsNb = Filter::kInputCount;
    mForA.mOutputsNb = Filter::kOutputCount;
    filters[0] = &GetCopyA();
    contexts[0] = &mForA;
    mGroupActive = IsActive();
    if (!mGroupActive)
        return 1;
    BeginActiveBlock(context, mForA, mForB);
    filters[1] = &GetCopyB();
    contexts[1] = &mForB;
    return 2;
}

void FilterSpreaded::FinishGroup()
{
    if (mGroupActive)
        EndActiveBlock();
    mGroupActive = false;
}

} // namespace Kestova::Processor
