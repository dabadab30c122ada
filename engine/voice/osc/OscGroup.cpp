/*
 * Collects oscillator blocks that share a step count and decimator row, then renders and decimates
 * them together. Add sets up each block and leaves its steps pending, or processes it alone when
 * it does not fit. Finish renders all pending steps into the shared buffer, decimates the columns
 * in one call and hands each oscillator its two columns back.
 */
#include "engine/voice/osc/OscGroup.h"

#include "engine/voice/osc/OscLanes.h"
#include "engine/voice/osc/ZephOsc.h"

namespace Kestova::Processor {

// A partly filled last lane then still ends within one buffered step.
static_assert(OscGroup::kStride % dsp::kDecimatorLaneWidth == 0);

bool OscGroup::Add(ZephOsc& osc, const dsp::ProcessContext& context)
{
    const std::uint32_t steps = osc.GroupSteps(context.mFrames);
    // The first oscillator sets the step count and row for the group; rows are compared by
    // address.
    const bool fits = steps != 0 && steps <= kMaxSteps && mCount < kMaxOscillators &&
                      (mCount == 0 || (steps == mSteps && osc.GetDecimatorRow() == mRow));
    if (!fits)
        return osc.Process(context);
    if (!osc.ProcessUndecimated(context))
        return false;
    // Set only after the setup succeeded, so a failed block leaves the group as it was.
    mSteps = steps;
    mRow = osc.GetDecimatorRow();
    mOscillators[mCount++] = &osc;
    return true;
}

unsigned OscGroup::SwitchesOf(const ZephOsc& osc)
{
    const OscPair& pair = osc.mGroupPair;
    // One bit per switch: a saw on the first oscillator plus sync gives 1 + 16 = 17.
    return (pair.shapes1.saw ? 1u : 0u) | (pair.shapes1.pulse ? 2u : 0u) | (pair.shapes2.saw ? 4u : 0u) |
           (pair.shapes2.pulse ? 8u : 0u) | (pair.sync ? 16u : 0u);
}

void OscGroup::RenderSteps()
{
    // Pairs sharing their switches render side by side in lanes where the lane form has them;
    // the others, and too few pairs with the same switches, one by one.
    constexpr std::uint32_t kMinLanePairs = 4;
    std::uint32_t done = 0; // bit i: oscillator i rendered
    LaneSource sources[kMaxOscillators];
    for (std::uint32_t i = 0; i < mCount; ++i) {
        if ((done >> i) & 1u)
            continue;
        const unsigned switches = SwitchesOf(*mOscillators[i]);
        std::uint32_t count = 0;
        if (mLanesAllowed && LanesRender(switches)) {
            for (std::uint32_t j = i; j < mCount; ++j) {
                ZephOsc& osc = *mOscillators[j];
                if (((done >> j) & 1u) || SwitchesOf(osc) != switches)
                    continue;
                const ZephOsc::FrameValues& values = osc.mGroupValues;
                sources[count++] = {&osc.mGroupPair,  values.modulation,   values.modulationIndexMask,
                                    values.width1,    values.width2,       values.smoothedIndexMask,
                                    Column1(j),      Column2(j)};
                done |= 1u << j;
            }
        }
        // Fewer pairs than a narrow vector holds render faster one by one.
        if (count < kMinLanePairs) {
            // steps1 is mBuffer + j, so the difference gives back j. Clearing the bits lets each
            // of these pairs have its own turn in the outer loop.
            for (std::uint32_t k = 0; k < count; ++k)
                done &= ~(1u << static_cast<std::uint32_t>(sources[k].steps1 - mBuffer));
            count = 0;
        }
        if (count == 0) {
            mOscillators[i]->RenderGroupSteps(Column1(i), Column2(i), kStride);
            done |= 1u << i;
            continue;
        }
        // Frames and factor come from oscillator i but serve every pair in the call, so a group
        // must agree on them.
        RenderLanes(sources, count, switches, mOscillators[i]->mGroupFrames, mOscillators[i]->mFactor, kStride);
        mLaneRendered += count;
    }
    for (std::uint32_t i = 0; i < mCount; ++i)
        mOscillators[i]->KeepGroupPair();
}

void OscGroup::Finish()
{
    if (mCount == 0)
        return;
    for (std::uint32_t i = 0; i < mCount; ++i) {
        // States follow the column order: with three oscillators, number 1 owns channels 1 and 4.
        mStates[i] = &mOscillators[i]->GetDecimatorState1();
        mStates[mCount + i] = &mOscillators[i]->GetDecimatorState2();
    }
    RenderSteps();
    dsp::DecimateLanes(*mRow, mStates, 2 * mCount, mBuffer, kStride, mSteps);
    for (std::uint32_t i = 0; i < mCount; ++i)
        mOscillators[i]->FinishGroup(Column1(i), Column2(i), kStride);
    // Cleared last, because Column2 depends on the count.
    mCount = 0;
}

} // namespace Kestova::Processor
