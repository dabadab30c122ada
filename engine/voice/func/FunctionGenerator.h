#pragma once

#include "engine/framework/Smoother.h"
#include "engine/voice/func/FunctionHelper.h"
#include "engine/voice/gen/IGenerator.h"
#include "engine/voice/gen/Observable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kestova::dsp {

// One breakpoint curve run by the generator base: the base's phase (0..1 over a cycle) is the
// position on the curve. One value per block (control rate); input 0 modulates the rate once per
// block, output 0 receives the curve after a slew limiter. Writes its feedback parameters
// ("FeedbackNextPoint", "FeedbackPositionInSegment", "OutputValue", "GateOut") through the
// observable write, so observers see them like any other parameter write.
template <std::uint32_t N>
class FunctionGenerator : public Observable<IGenerator>,
                          public FunctionHelper<N, FunctionGenerator<N>, IGenerator::kParameterCount>
{
public:
    using Helper = FunctionHelper<N, FunctionGenerator<N>, IGenerator::kParameterCount>;
    using Helper::kBipolar;
    using Helper::kFeedbackNextPoint;
    using Helper::kFeedbackPositionInSegment;
    using Helper::kGateOut;
    using Helper::kLastActivePointIndex;
    using Helper::kOutputValue;
    using Helper::kPointX;
    using Helper::kPointY;
    using Helper::kSmooth;
    using Helper::kTension;

    static constexpr std::uint32_t kParameterCount = Helper::kEnd;
    static constexpr std::uint32_t kInputCount = 1;
    static constexpr std::uint32_t kOutputCount = 1;
    static constexpr float kMinRateHz = 0.05f;
    static constexpr float kMaxRateHz = 200.0f;
    static constexpr float kSmoothSecondsPerUnit = 0.3f;
    static constexpr float kMinSmooth = 1e-5f;
    // A loop range shorter than this (in cycles) loops the whole curve instead.
    static constexpr float kMinLoopLength = 1e-6f;

    // Whole notes per cycle for "RateSynced".
    static const std::vector<float>& FunctionSyncedRates();

    FunctionGenerator();

    // Unscaled output (after the slew) of the last value rendered.
    float GetCurrentOutput() const { return mCurrentOutput; }
    // Seconds a full-scale slew takes: 0.3 x "Smooth".
    double GetSlewTime() const { return mSlew.mTime; }

    // The block of a finished one-shot holding its end value with the slew settled, without
    // running the generator: the state moves exactly as the block would move it and output 0
    // (`out`, may be null) gets the held value. "GateOut" and "OutputValue" keep the values the
    // block would write again, so observers hear of no write. Answers false, touching nothing,
    // when the block would do anything else (see IGenerator::AdvanceHeldOneShot).
    bool RunHeldBlock(const ProcessContext& context, float* out);

    // Coasting (see IGenerator::CanCoast): with no observer to tell of its writes and a slew
    // that reaches every value at once, a block's rendered value depends on its phase alone, so
    // the blocks that nothing reads need only their steps; the render of the last one is left
    // until something reads. Whether the next block in the same context may coast.
    bool CanCoast(const ProcessContext& context);
    // Whether such a block steps without finishing a one-shot or telling an observer.
    bool CoastsNext() const { return !HasObservers() && IGenerator::CoastsNext(); }
    // That block's steps, for a generator that CanCoast and CoastsNext accepted; output 0 and
    // the values the render writes wait for FinishCoasting.
    void CoastBlock(std::uint32_t frames)
    {
        CoastStep(frames);
        mCoastPending = true;
    }
    // The last coasted block's render: output 0 (`out`'s first value, may be null), the slew,
    // "FeedbackNextPoint", "FeedbackPositionInSegment", "GateOut" and "OutputValue", exactly as
    // that block would have left them. Nothing when no block coasted since the last render.
    void FinishCoasting(float* out);
    // A compact copy's coasted steps (see IGenerator::SetCoastState), their render pending.
    void TakeCoastState(const CoastState& state)
    {
        SetCoastState(state);
        mCoastPending = true;
    }

    // The loop range: while the curve loops (modes 1 and 2) and the range is on, the position
    // runs from the cycle's start to point `end` and from then on from point `start` to point
    // `end` again and again; each return to `start` ends a cycle ("GateOut" 0 for that block).
    // Point indices count from 0; an end past the last active point stands for the last one. A
    // range of no length (start at or after end, or both points at one position) loops the
    // whole curve, as the range off does.
    void SetLoopRange(bool on, std::uint32_t start, std::uint32_t end);
    // Whether the next render loops between the range's points.
    bool IsLoopRangeActive() const;

    // Becomes a copy of `other`'s running state (a generator of the same set-up): the base's
    // state, the point table, the slew and the block memory. Observers stay where they are.
    void CopyStateFrom(const FunctionGenerator& other);

protected:
    void OnSampleRateChanged(float sampleRate) override;
    void OnReset(bool markAllChanged) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool DoProcess(const ProcessContext& context) override;
    void ResetPhase() override;
    void RenderOutput(const ProcessContext& stepContext) override;

private:
    // The curve at `position`, made bipolar if asked, with the feedback parameters written.
    float Evaluate(float position);
    // The level a finished one-shot holds: the last active point's (or its predecessor's when
    // both sit at the end).
    float HeldEndValue();
    void SetSlewTime(float smooth);
    // The position on the curve of a step of a looping block with the loop range active (phase
    // and cycle from the base's buffers); `wrapped` set when it went back to the range's start
    // since the last step.
    float LoopedPosition(float phase, float cycle, bool& wrapped);

    float mCurrentOutput = 0.0f;
    std::uint32_t mLastValueCount = 0;
    std::uint32_t mSamplesPerValue = 1;
    std::uint32_t mBlockFrames = 0; // frames of the block being processed
    float mRate = 0.0f; // Hz
    SmootherSRL mSlew{1e-5f};
    // The held state was verified after the last block that ran in full; nothing but a full
    // block or a reset can change it while no parameter is marked changed.
    bool mHeldChecked = false;
    bool mCoastPending = false; // blocks coasted since the last render
    bool mLoopRangeOn = false;
    std::uint32_t mLoopStart = 0; // point indices
    std::uint32_t mLoopEnd = 1;
    // How many times the position went back to the range's start since the restart (-1: still
    // on the way to the range's end).
    std::int64_t mLoopTurns = -1;
};

extern template class FunctionGenerator<16>;

} // namespace Kestova::dsp
