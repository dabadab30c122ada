#pragma once

#include "engine/compose/ModuleContainer.h"
#include "engine/framework/Smoother.h"
#include "engine/voice/func/FunctionGenerator.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kestova::Processor {

// One of a voice's four function generators, "Func1".."Func4": the curve generator's 103
// parameters (0..102) and four own switches and amounts (103..106). Key trigger and loop pick
// the generator's mode; the scaled output is the curve times a smoothed amount, 0 while the
// function is disabled. Inputs (first sample of the block): 0 rate modulation, 1 amount
// modulation. Outputs: 0 the unscaled curve, 1 the scaled value (first value of the block).
class ZephFunction : public dsp::ModuleContainer<dsp::FunctionGenerator<16>>
{
public:
    using Generator = dsp::FunctionGenerator<16>;

    enum ParameterIndex : std::uint32_t {
        kKeyTrig = Generator::kParameterCount, // on at 0.5 and above
        kLoop, // on above 0.5
        kEnable, // on at 0.5 and above
        kRealAmount, // -1..1
        kParameterCount
    };

    static constexpr std::uint32_t kInputCount = 2;
    static constexpr std::uint32_t kOutputCount = 2;
    static constexpr float kAmountSmoothingSeconds = 0.01f;

    // number: 1..4, the "Func" suffix.
    explicit ZephFunction(std::uint32_t number);

    Generator& GetGenerator() { return GetMember<0>(); }
    bool IsKeyTriggered() { return OwnParameter(kKeyTrig - kOwnFirst).GetNormalized() > 0.5f; }
    // Writes "GateIn" 0 then 1 (normalized) when the key trigger is on, so that the generator
    // sees a rising gate at its next block. Answers whether it did.
    bool Retrigger();
    // The block of a finished one-shot that holds its end value (FunctionGenerator::RunHeldBlock)
    // with no switch changed: what Process would do, without the module machinery. Inputs and
    // outputs as DoProcess reads them (each may be null). Answers false, touching nothing, when
    // the block must run in full.
    bool RunHeldBlock(const dsp::ProcessContext& context, const float* amountInput, float* unscaled, float* scaled);
    // Whether the last block was a held block that every further held block repeats exactly:
    // disabled, or with the amount settled. Its scaled output is then HeldScaled().
    bool IsSteadyHeld() const { return mSteadyHeld; }
    float HeldScaled() const { return mHeldScaled; }
    // The smoothed amount the last enabled block used.
    float GetCurrentAmount() const { return static_cast<float>(mAmount.mCurrent); }
    // Coasting (see FunctionGenerator::CanCoast): a disabled function's scaled output is 0
    // whatever its curve does. Whether the next block, with the same inputs and context as the
    // last one, may coast: disabled, the amount settled on its input, the generator able to.
    bool CanCoast(const dsp::ProcessContext& context);
    // Such a block, for a function that CanCoast accepted and whose generator CoastsNext; the
    // scaled output of such a block is 0.
    void CoastBlock(std::uint32_t frames) { GetGenerator().CoastBlock(frames); }
    // Becomes a copy of `other`'s running state (a function of the same number and set-up).
    void CopyStateFrom(const ZephFunction& other);

protected:
    void OnSampleRateChanged(float sampleRate) override;
    void OnReset(bool markAllChanged) override;
    bool UpdateParameters(const dsp::ProcessContext& context) override;
    bool DoProcess(const dsp::ProcessContext& context) override;

private:
    static constexpr std::uint32_t kOwnFirst = Generator::kParameterCount;

    float OwnNormalized(std::uint32_t index) { return OwnParameter(index - kOwnFirst).GetNormalized(); }

    // The amount's plain value with `modulation` added to its normalized value, mapped again
    // only when the modulation or the parameter changes.
    float AmountFor(float modulation);

    dsp::SmootherLPF mAmount{kAmountSmoothingSeconds};
    std::uint32_t mAmountModulationBits = 0;
    float mAmountPlain = 0.0f;
    bool mAmountKnown = false;
    bool mSteadyHeld = false;
    float mHeldScaled = 0.0f;
    std::vector<float> mUnscaledFallback; // output 0 when the caller gives none
};

} // namespace Kestova::Processor
