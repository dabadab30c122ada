#pragma once

#include "engine/framework/PlainValueMemo.h"
#include "engine/framework/Smoother.h"
#include "engine/voice/lfo/LfoCommon.h"

#include <bit>
#include <cstdint>
#include <string>

namespace Kestova::Processor {

// The synth's main LFO: seven analogue-flavoured shapes (skewed sine, sine-triangle, sine-ramp,
// bent ramp, rounded square, sample and hold, smoothed random), output smoothing, a fade-in and
// an optional second channel 180..540 degrees behind. Inputs (first sample of the block): 0 rate
// modulation, 1 amplitude modulation, 2 stereo-spread modulation. Outputs 0 and 1. Starts in
// mode 1 (a gate retriggers, then it cycles).
class LFO : public dsp::LfoCommon
{
public:
    enum ParameterIndex : std::uint32_t {
        kWaveform = dsp::IGenerator::kParameterCount,
        kAmp,
        kSmooth, // seconds
        kFade, // seconds
        kStereo,
        kStereoSpread, // degrees 180..540
        kSnHRatio, // smoothed-random glide, in periods
        kParameterCount
    };

    enum Shape : std::int32_t {
        kSkewedSine = 0,
        kSineTriangle,
        kSineRamp,
        kLogRamp,
        kRoundedSquare,
        kSampleAndHold,
        kSmoothedRandom
    };

    static constexpr std::uint32_t kInputCount = 3;
    static constexpr std::uint32_t kOutputCount = 2;

    static const std::vector<std::string>& OwnParameterNames();

    explicit LFO(std::string name);

    // Rest blocks (see IGenerator::ArmRest): after a block, whether blocks in the same context may
    // rest, with the block's constants (amplitude, spread, the second channel's offset) kept from
    // this one's inputs; an owner that arms them must hand the same inputs. RestBlock is such a
    // block's step and render into two output channels (each B values).
    bool ArmRest(const dsp::ProcessContext& context);
    // Rest blocks that took the compact render (for tests).
    std::uint64_t RestRenders() const { return mRestRenders; }
    void RestBlock(bool wraps, float* const* outputs)
    {
        TakeRestStep(wraps);
        outputs[0][0] = 0.0f;
        outputs[1][0] = 0.0f;
        if (mRestPhaseShape && !FadeRunning())
            RestRender(outputs);
        else
            RenderChannels(mRestPlan, outputs, 1);
    }

protected:
    void OnSampleRateChanged(float sampleRate) override;
    void OnReset(bool markAllChanged) override;
    void ResetPhase() override;
    bool UpdateParameters(const dsp::ProcessContext& context) override;
    void UpdateSmootherSteps() override;
    void RenderOutput(const dsp::ProcessContext& stepContext) override;

private:
    bool IsRandomShape() const { return mShape == kSampleAndHold || mShape == kSmoothedRandom; }
    // Output smoothing applies to the continuous shapes and to smoothed random.
    bool IsSmoothedShape() const { return mShape <= kSineRamp || mShape == kSmoothedRandom; }
    void UpdateRandomSmootherTimes(float rateHz);
    float RandomChannel0(float trigger);
    float RandomChannel1(float trigger, float phase, float offset);

    // Each channel's last control-rate value of a phase-only shape and the wrapped phase it came
    // from: a phase that has not moved (a stopped LFO) gives it again without the shape call.
    struct ShapeMemo
    {
        std::int32_t shape = -1;
        std::uint32_t phaseBits = 0;
        float value = 0.0f;
    };
    // One channel's block: where it writes, what it reads, and how each value is finished.
    struct ChannelRun
    {
        float* out;
        const float* phase;
        std::uint32_t steps;
        float offset;
        float amp;
        bool smoothed; // output smoothing applies
        bool fading;
        std::uint32_t channel;
    };
    // What a block's render takes from its context and rate, the same for each step.
    struct BlockPlan
    {
        float amp = 1.0f;
        float spread = 0.0f; // normalized, with its modulation
        float offsets[2] = {0.0f, 0.0f}; // of each channel's phase
        bool smoothed = false; // output smoothing applies
        dsp::lfo::RoundedSquare square;
    };
    BlockPlan PlanBlock(const dsp::ProcessContext& stepContext);
    // The render of `steps` steps into outputs[0] and outputs[1] (null: not written), then the fade.
    void RenderChannels(const BlockPlan& plan, float* const* outputs, std::uint32_t steps);
    // Amplitude, output smoothing, fade and flush, in that order, for step j's shape value.
    float FinishValue(const ChannelRun& run, float v, std::uint32_t j);
    template <typename ShapeFunction>
    void RenderPhaseShape(const ChannelRun& run, bool memoised, ShapeFunction shape);
    void RenderRandom(const ChannelRun& run, const float* trigger);
    // The value at wrapped phase g of a memoised phase-only shape (the rest render's shapes).
    static float PhaseShapeValue(std::int32_t shape, float g)
    {
        switch (shape) {
        case kSineTriangle:
            return dsp::lfo::SineTriangle(g);
        case kSineRamp:
            return dsp::lfo::SineRamp(g);
        case kLogRamp:
            return dsp::lfo::LogRamp(g);
        default:
            return dsp::lfo::SkewedSine(g);
        }
    }
    // A rest block's render of a memoised phase-only shape with no fade running: RenderChannels'
    // single step, its values through the same operations in the same order, from the armed plan
    // and with nothing else to decide (no fade factor, no swap of random values).
    void RestRender(float* const* outputs)
    {
        ++mRestRenders;
        const float phase = PhaseBuffer()[0];
        for (std::uint32_t c = 0; c < mChannels; ++c) {
            const float g = dsp::lfo::Wrap01(phase + mRestPlan.offsets[c]);
            const std::uint32_t gBits = std::bit_cast<std::uint32_t>(g);
            ShapeMemo& memo = mShapeMemo[c];
            if (memo.shape != mShape || memo.phaseBits != gBits)
                memo = ShapeMemo{mShape, gBits, PhaseShapeValue(mShape, g)};
            float v = memo.value * mRestPlan.amp;
            if (mRestPlan.smoothed) {
                dsp::SmootherLPF& smoother = mOutputSmoothers[c];
                smoother.dsp::SmootherLPF::SetTarget(v);
                v = smoother.dsp::SmootherLPF::Next();
            }
            outputs[c][0] = dsp::lfo::FlushTiny(v);
        }
    }

    ShapeMemo mShapeMemo[2];
    BlockPlan mRestPlan;
    dsp::PlainValueMemo mSpreadMemo; // the second channel's offset in degrees, mapped once per value
    std::int32_t mShape = kSkewedSine;
    dsp::SmootherLPF mRandomSmoothers[2]{dsp::SmootherLPF(0.0f), dsp::SmootherLPF(0.0f)};
    float mLastRateHz = -1.0f; // what the random smoothers' times were computed from
    float mSnHRatio = 1.0f;
    float mLastSnHRatio = -1.0f;
    bool mRestPhaseShape = false; // the armed shape is one RestRender renders
    std::uint64_t mRestRenders = 0;
};

} // namespace Kestova::Processor
