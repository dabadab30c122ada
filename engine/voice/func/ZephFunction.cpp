#include "engine/voice/func/ZephFunction.h"

#include "engine/framework/BlockSize.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace Kestova::Processor {

namespace {

constexpr std::int32_t kKindLinear = 1;

const std::vector<std::string>& OwnNames()
{
    static const std::vector<std::string> names{"KeyTrig", "Loop", "Enable", "RealAmount"};
    return names;
}

float* ChannelOrNull(float* const* channels, std::uint32_t count, std::uint32_t index)
{
    return channels != nullptr && index < count ? channels[index] : nullptr;
}

} // namespace

ZephFunction::ZephFunction(std::uint32_t number)
    : ModuleContainer("Func" + std::to_string(number), kInputCount, kOutputCount, OwnNames()),
      mUnscaledFallback(dsp::GetBlockSizeForSampleRate(0.0f), 0.0f)
{
    InitParameter(kRealAmount, kKindLinear, -1.0f, 1.0f, 1.0f, 0.5f, false);
    ResetOwnPart(true);
}

void ZephFunction::OnSampleRateChanged(float sampleRate)
{
    const std::uint32_t block = dsp::GetBlockSizeForSampleRate(sampleRate);
    mUnscaledFallback.assign(block, 0.0f);
    mAmount.mStepCount = block;
    mAmount.mSampleRate = sampleRate;
    mAmount.UpdateCoefficients();
}

void ZephFunction::OnReset(bool /*markAllChanged*/)
{
    // Plain writes are not range-checked: the amount is -1..1 whatever was stored.
    const float amount = std::clamp(GetOwnPlain(kRealAmount - kOwnFirst), -1.0f, 1.0f);
    mAmount.mTarget = mAmount.mCurrent = amount;
    mAmountKnown = false;
    mSteadyHeld = false;
}

bool ZephFunction::Retrigger()
{
    if (!IsKeyTriggered())
        return false;
    Generator& generator = GetGenerator();
    generator.SetParameter(Generator::kGateIn, 0.0f);
    generator.SetParameter(Generator::kGateIn, 1.0f);
    return true;
}

bool ZephFunction::UpdateParameters(const dsp::ProcessContext& /*context*/)
{
    Generator& generator = GetGenerator();
    bool triggerSwitchedOn = false;
    if (IsOwnChanged(kKeyTrig - kOwnFirst)) {
        if (OwnNormalized(kKeyTrig) >= 0.5f) {
            generator.SetParameter(Generator::kSppHardFollow, 0.0f);
            triggerSwitchedOn = true;
        } else {
            generator.SetParameter(Generator::kSppHardFollow, 1.0f);
            generator.SetPlainParameter(Generator::kMode, 2.0f);
        }
    }
    // Also while the key trigger is off: after a reset both switches count as changed and the
    // mode then follows "Loop".
    if (IsOwnChanged(kLoop - kOwnFirst) || triggerSwitchedOn)
        generator.SetPlainParameter(Generator::kMode, OwnNormalized(kLoop) > 0.5f ? 1.0f : 0.0f);
    return true;
}

bool ZephFunction::RunHeldBlock(const dsp::ProcessContext& context, const float* amountInput, float* unscaled,
                                float* scaled)
{
    const std::uint32_t frames = context.mFrames;
    // Only a finished one-shot holds (the generator's own test, taken first: it is the one that
    // fails while the cycle runs).
    if (!GetGenerator().IsOneShotDone() || frames == 0 || NeedsUpdate() ||
        (unscaled == nullptr && frames > mUnscaledFallback.size()))
        return false;
    for (std::uint32_t j = 0; j < kParameterCount - kOwnFirst; ++j)
        if (IsOwnChanged(j))
            return false;
    // The generator's block first: it refuses before anything moves.
    dsp::ProcessContext generatorContext = context;
    generatorContext.mInputs = nullptr;
    generatorContext.mInputsNb = 0;
    generatorContext.mOutputs = nullptr;
    generatorContext.mOutputsNb = 0;
    if (!GetGenerator().RunHeldBlock(generatorContext, unscaled != nullptr ? unscaled : mUnscaledFallback.data()))
        return false;
    const float amount = AmountFor(amountInput != nullptr ? amountInput[0] : 0.0f);
    if (static_cast<double>(amount) != mAmount.mTarget)
        mAmount.SetTarget(amount);
    const float held = GetGenerator().GetCurrentOutput();
    const bool enabled = OwnNormalized(kEnable) >= 0.5f;
    mHeldScaled = 0.0f;
    if (scaled != nullptr && enabled) {
        const float product = mAmount.Next() * held;
        mHeldScaled = std::fabs(product) >= 1e-30f ? product : 0.0f;
    }
    if (scaled != nullptr)
        scaled[0] = mHeldScaled;
    mSteadyHeld = scaled != nullptr && (!enabled || mAmount.mCurrent == mAmount.mTarget);
    return true;
}

bool ZephFunction::CanCoast(const dsp::ProcessContext& context)
{
    // The amount's mapping answers from its memo for the same input, and the target already
    // holds it: a disabled block then leaves the smoother as it is.
    return OwnNormalized(kEnable) < 0.5f && mAmountKnown && static_cast<double>(mAmountPlain) == mAmount.mTarget &&
           !NeedsUpdate() && GetGenerator().CanCoast(context);
}

void ZephFunction::CopyStateFrom(const ZephFunction& other)
{
    CopyContainerState(other);
    mAmount = other.mAmount;
    mAmountModulationBits = other.mAmountModulationBits;
    mAmountPlain = other.mAmountPlain;
    mAmountKnown = other.mAmountKnown;
    mSteadyHeld = other.mSteadyHeld;
    mHeldScaled = other.mHeldScaled;
    std::copy_n(other.mUnscaledFallback.begin(), std::min(mUnscaledFallback.size(), other.mUnscaledFallback.size()),
                mUnscaledFallback.begin());
}

float ZephFunction::AmountFor(float modulation)
{
    // The normalized amount changes only by a write, which marks it changed until the block's
    // end; a write or a new range therefore maps again, as does a new modulation value.
    const auto modulationBits = std::bit_cast<std::uint32_t>(modulation);
    if (mAmountKnown && modulationBits == mAmountModulationBits && !IsOwnChanged(kRealAmount - kOwnFirst))
        return mAmountPlain;
    dsp::ModuleParameter& amountParameter = OwnParameter(kRealAmount - kOwnFirst);
    mAmountPlain = amountParameter.ToPlain(dsp::SanitizeNormalized(amountParameter.GetNormalized() + modulation));
    mAmountModulationBits = modulationBits;
    mAmountKnown = true;
    return mAmountPlain;
}

bool ZephFunction::DoProcess(const dsp::ProcessContext& context)
{
    const std::uint32_t frames = context.mFrames;
    float* rateInput = ChannelOrNull(context.mInputs, context.mInputsNb, 0);
    const float* amountInput = ChannelOrNull(context.mInputs, context.mInputsNb, 1);
    float* unscaled = ChannelOrNull(context.mOutputs, context.mOutputsNb, 0);
    float* scaled = ChannelOrNull(context.mOutputs, context.mOutputsNb, 1);
    if (unscaled == nullptr) {
        if (frames > mUnscaledFallback.size()) { // longer than the set-up block: refused
            if (scaled != nullptr)
                std::fill(scaled, scaled + frames, 0.0f);
            return false;
        }
        unscaled = mUnscaledFallback.data();
    }

    float* generatorInputs[1] = {rateInput};
    float* generatorOutputs[1] = {unscaled};
    dsp::ProcessContext generatorContext = context;
    generatorContext.mInputs = generatorInputs;
    generatorContext.mInputsNb = 1;
    generatorContext.mOutputs = generatorOutputs;
    generatorContext.mOutputsNb = 1;

    const float modulation = amountInput != nullptr && frames > 0 ? amountInput[0] : 0.0f;
    const float amount = AmountFor(modulation);
    if (static_cast<double>(amount) != mAmount.mTarget)
        mAmount.SetTarget(amount);

    mSteadyHeld = false;
    // A finished one-shot holding its end value needs only its reference position moved.
    Generator& generator = GetGenerator();
    const bool ran = generator.RunHeldBlock(generatorContext, unscaled) || generator.Process(generatorContext);

    if (scaled != nullptr && frames > 0) {
        if (OwnNormalized(kEnable) >= 0.5f) {
            const float product = mAmount.Next() * unscaled[0];
            scaled[0] = std::fabs(product) >= 1e-30f ? product : 0.0f;
        } else {
            scaled[0] = 0.0f;
        }
    }
    return ran;
}

} // namespace Kestova::Processor
