#include "engine/voice/osc/OscGroup.h"

#include "engine/voice/osc/ZephOsc.h"

namespace Kestova::Processor {

static_assert(OscGroup::kStride % dsp::kDecimatorLaneWidth == 0);

bool OscGroup::Add(ZephOsc& osc, const dsp::ProcessContext& context)
{
    const std::uint32_t steps = osc.GroupSteps(context.mFrames);
    const bool fits = steps != 0 && steps <= kMaxSteps && mCount < kMaxOscillators &&
                      (mCount == 0 || (steps == mSteps && osc.GetDecimatorRow() == mRow));
    if (!fits)
        return osc.Process(context);
    if (!osc.ProcessUndecimated(context))
        return false;
    mSteps = steps;
    mRow = osc.GetDecimatorRow();
    mStates[2 * mCount] = &osc.GetDecimatorState1();
    mStates[2 * mCount + 1] = &osc.GetDecimatorState2();
    mOscillators[mCount++] = &osc;
    return true;
}

void OscGroup::Finish()
{
    if (mCount == 0)
        return;
    for (std::uint32_t i = 0; i < mCount; ++i)
        mOscillators[i]->RenderGroupSteps(mBuffer + 2 * i, mBuffer + 2 * i + 1, kStride);
    dsp::DecimateLanes(*mRow, mStates, 2 * mCount, mBuffer, kStride, mSteps);
    for (std::uint32_t i = 0; i < mCount; ++i)
        mOscillators[i]->FinishGroup(mBuffer + 2 * i, mBuffer + 2 * i + 1, kStride);
    mCount = 0;
}

} // namespace Kestova::Processor
