#pragma once

#include "engine/voice/lfo/LfoCommon.h"

#include <bit>
#include <cstdint>
#include <string>

namespace Kestova::dsp {

// The general-purpose LFO: six plain shapes, a unipolar option, smoothing that may be measured
// in periods of the LFO, a fade-in and an optional second channel at a phase offset. Used by
// the modulation section ("Vibrato", "LFOSpread") and by effects. Inputs: 0 rate modulation,
// 1 amplitude modulation (first sample of the block). Outputs 0 and 1. Starts in mode 2.
class LFO : public LfoCommon
{
public:
    enum ParameterIndex : std::uint32_t {
        kWaveform = IGenerator::kParameterCount,
        kAmp,
        kSmooth, // seconds, or periods when rate-linked
        kSmoothRateLinked,
        kFade, // seconds
        kStereo,
        kStereoSpread, // degrees 0..360
        kSnHStereoMode, // 0 delayed copy, 1 inverted copy
        kUnipolar,
        kParameterCount
    };

    enum Shape : std::int32_t { kSine = 0, kTriangle, kRampDown, kRampUp, kSquare, kSampleAndHold };

    static constexpr std::uint32_t kInputCount = 2;
    static constexpr std::uint32_t kOutputCount = 2;

    static const std::vector<std::string>& OwnParameterNames();

    explicit LFO(std::string name);

    // For the shape formulas outside sample and hold: the bipolar value at phase g in [0, 1).
    static float ShapeValue(std::int32_t shape, float g)
    {
        switch (shape) {
        case kTriangle:
            return lfo::Triangle(g);
        case kRampDown:
            return lfo::FallingRamp(g);
        case kRampUp:
            return lfo::RisingRamp(g);
        case kSquare:
            return lfo::Square(g);
        default:
            return lfo::PlainSine(g);
        }
    }

    // For an owner that does not hear the output for a while (a resting effect) but must find
    // the LFO where it would be: whether the output carries no state of its own (no smoothing,
    // no fade under way, not sample and hold), and then a block that moves the generator exactly
    // as Process does (phase, cycles, reference position) and writes no output.
    bool CanSkipOutput() const { return !mSmoothing && mShape != kSampleAndHold && GetFadePosition() >= 1.0f; }
    void ProcessWithoutOutput(const ProcessContext& context)
    {
        // With nothing changed since the last block the parameter pass has nothing to do: the
        // generator's runs alone stand for the block.
        if (!NeedsUpdate() && !AnyChangedFlag() && CoastUnheard(context))
            return;
        mSkipOutput = true;
        SetOutputUnheard(true);
        Process(context);
        SetOutputUnheard(false);
        mSkipOutput = false;
    }

    // Rest blocks, as the main LFO's (Processor::LFO::ArmRest): the block's amplitude and the
    // second channel's offset kept from the arming block's inputs.
    bool ArmRest(const ProcessContext& context);
    // Rest blocks that took the compact render (for tests).
    std::uint64_t RestRenders() const { return mRestRenders; }
    // A stopped LFO (a zero increment) whose values carry no state of their own (no smoothing,
    // no fade, not sample and hold) writes the same values at every rest block after the first:
    // those blocks step the reference position alone, the outputs holding what the first wrote.
    void RestBlock(bool wraps, float* const* outputs)
    {
        if (mRestHeld) {
            TakeHeldRestStep();
            return;
        }
        const bool holds = RestStepHolds() && !mSmoothing && mShape != kSampleAndHold && !FadeRunning();
        TakeRestStep(wraps);
        outputs[0][0] = 0.0f;
        outputs[1][0] = 0.0f;
        if (mShape != kSampleAndHold && !FadeRunning())
            RestRender(outputs);
        else
            RenderChannels(mRestPlan, outputs, 1);
        mRestHeld = holds;
    }

protected:
    void OnReset(bool markAllChanged) override;
    void ResetPhase() override;
    bool UpdateParameters(const ProcessContext& context) override;
    void RenderOutput(const ProcessContext& stepContext) override;

private:
    // Each channel's last control-rate shape value and the wrapped phase it came from: a phase
    // that has not moved (a stopped LFO) gives the same value without the shape call.
    struct ShapeMemo
    {
        std::int32_t shape = -1;
        std::uint32_t phaseBits = 0;
        float value = 0.0f;
    };
    // What a block's render takes from its context, the same for each step.
    struct BlockPlan
    {
        float amp = 1.0f;
        float offsets[2] = {0.0f, 0.0f}; // of each channel's phase
    };
    BlockPlan PlanBlock(const ProcessContext& stepContext);
    // The render of `steps` steps into outputs[0] and outputs[1] (null: not written), then the fade.
    void RenderChannels(const BlockPlan& plan, float* const* outputs, std::uint32_t steps);
    float SampleAndHoldChannel0(float trigger);
    float SampleAndHoldChannel1(float trigger, float phase, float offset);
    void UpdateRateLinkedSmoothing();
    // Unipolar option, amplitude and output smoothing applied to one shape value.
    float Finish(float v, float amp, SmootherLPF& smoother)
    {
        if (mUnipolar)
            v = (v + 1.0f) * 0.5f;
        v *= amp;
        if (mSmoothing) {
            smoother.SmootherLPF::SetTarget(v);
            v = smoother.SmootherLPF::Next();
        }
        return v;
    }
    // A rest block's render of a plain shape with no fade running: RenderChannels' single step,
    // its values through the same operations in the same order, from the armed plan.
    void RestRender(float* const* outputs)
    {
        ++mRestRenders;
        const float phase = PhaseBuffer()[0];
        for (std::uint32_t c = 0; c < mChannels; ++c) {
            const float g = lfo::Wrap01(phase + mRestPlan.offsets[c]);
            const std::uint32_t bits = std::bit_cast<std::uint32_t>(g);
            ShapeMemo& memo = mShapeMemo[c];
            if (memo.shape != mShape || memo.phaseBits != bits)
                memo = ShapeMemo{mShape, bits, ShapeValue(mShape, g)};
            outputs[c][0] = lfo::FlushTiny(Finish(memo.value, mRestPlan.amp, mOutputSmoothers[c]));
        }
    }
    template <typename ShapeFunction>
    void RenderShape(float* out, const float* phase, std::uint32_t steps, float offset, float amp,
                     SmootherLPF& smoother, ShapeMemo& memo, ShapeFunction shape);

    ShapeMemo mShapeMemo[2];
    BlockPlan mRestPlan;
    std::int32_t mShape = kSine;
    bool mRateLinked = false;
    bool mInvertedCopy = false;
    bool mUnipolar = false;
    bool mSkipOutput = false; // ProcessWithoutOutput's block
    bool mRestHeld = false; // rest blocks hold the outputs (see RestBlock); cleared by ArmRest
    std::uint64_t mRestRenders = 0;
    double mLinkedTime = -1.0; // seconds last given to the smoothers in rate-linked mode
};

} // namespace Kestova::dsp
