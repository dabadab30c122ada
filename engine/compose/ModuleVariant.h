#pragma once

#include "engine/compose/ModuleContainer.h"
#include "engine/framework/BlockSize.h"
#include "engine/framework/Smoother.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Kestova::dsp {

// A container of alternative modules of which only the selected one runs, with a bypass that
// silences the slot or passes its input through, optionally with a linear crossfade of 0.05 s.
//
// kSharedInputs leading inputs go to every member; then each member's own inputs follow in
// member order (a member's own input count is its maximum inputs minus kSharedInputs). The
// kOutputs outputs are shared by all members and are the channels the crossfade mixes.
// Own parameters: "ModuleType", "Bypass", "CopyOnBypass", "CrossfadeOnBypass", then the derived
// class's. Parameter writes reach every member, selected or not. Audio thread only; processing
// never allocates (the gain buffer is sized on rate changes).
template <std::uint32_t kSharedInputs, std::uint32_t kOutputs, typename... Members>
class ModuleVariant : public ModuleContainer<Members...>
{
    using Container = ModuleContainer<Members...>;

public:
    static constexpr std::uint32_t kModuleType = 0;
    static constexpr std::uint32_t kBypass = 1;
    static constexpr std::uint32_t kCopyOnBypass = 2;
    static constexpr std::uint32_t kCrossfadeOnBypass = 3;
    static constexpr float kCrossfadeSeconds = 0.05f;

    ModuleVariant(std::string name, const std::vector<std::string>& additionalParameterNames = {})
        : Container(std::move(name), 0, kOutputs, OwnNames(additionalParameterNames))
    {
        std::uint32_t offset = kSharedInputs;
        std::uint32_t widest = kSharedInputs;
        std::size_t k = 0;
        this->ForEachMember([&](auto& member) {
            const std::uint32_t own = member.GetMaxInputs() > kSharedInputs ? member.GetMaxInputs() - kSharedInputs : 0;
            mOwnInputOffset[k] = offset;
            mOwnInputCount[k] = own;
            offset += own;
            widest = std::max(widest, kSharedInputs + own);
            ++k;
        });
        mInputCount = offset;
        this->SetChannelLimits(mInputCount, kOutputs);
        mMemberInputs.assign(widest, nullptr);

        const std::uint32_t first = this->MemberParameterCount();
        this->SetParameterDiscreteRange(first + kModuleType, static_cast<std::uint32_t>(Container::kMemberCount), 0.0f, 1.0f);
        this->SetParameterDiscreteRange(first + kBypass, 2, 0.0f, 1.0f);
        this->SetParameterDiscreteRange(first + kCopyOnBypass, 2, 0.0f, 1.0f);
        this->SetParameterDiscreteRange(first + kCrossfadeOnBypass, 2, 0.0f, 1.0f);
        mGains.assign(GetBlockSizeForSampleRate(44100.0f), 0.0f);
    }

    // Only the selected member is reset, so a newly selected effect starts clean while the others
    // keep their state for a later switch back.
    void Reset(bool markAllChanged) override
    {
        this->VisitMemberAt(SelectedMember(), [&](auto& member) { member.Reset(markAllChanged); });
        this->ResetOwnPart(markAllChanged);
    }

    // The member position that "ModuleType" selects; kMemberCount or more selects nothing.
    std::size_t SelectedMember()
    {
        const float type = this->GetOwnPlain(kModuleType);
        return type >= 0.0f ? static_cast<std::size_t>(type) : Container::kMemberCount;
    }

    std::uint32_t GetInputCount() const { return mInputCount; }
    float GetCrossfadeGain() const { return static_cast<float>(mCrossfade.mCurrent); }
    bool IsCrossfading() const { return mCrossfade.mTarget != mCrossfade.mCurrent; }

protected:
    void OnSampleRateChanged(float sampleRate) override
    {
        mCrossfade.mStepCount = 1;
        mCrossfade.mSampleRate = sampleRate;
        mCrossfade.UpdateCoefficients();
        mCrossfade.mTarget = 0.0;
        mCrossfade.mCurrent = 0.0;
        mGains.assign(GetBlockSizeForSampleRate(sampleRate), 0.0f);
    }

    void OnReset(bool) override
    {
        const bool faded = this->GetOwnPlain(kCrossfadeOnBypass) > 0.5f && this->GetOwnPlain(kBypass) < 0.5f;
        mCrossfade.mTarget = mCrossfade.mCurrent = faded ? 1.0 : 0.0;
    }

    bool UpdateParameters(const ProcessContext&) override
    {
        const float bypass = this->GetOwnPlain(kBypass);
        const float crossfade = this->GetOwnPlain(kCrossfadeOnBypass);
        if (this->IsOwnChanged(kModuleType) || (this->IsOwnChanged(kBypass) && bypass < 0.5f))
            this->VisitMemberAt(SelectedMember(), [](auto& member) { member.Reset(false); });
        if (crossfade > 0.5f && this->IsOwnChanged(kBypass)) {
            mCrossfade.SetTarget(bypass <= 0.5f ? 1.0f : 0.0f);
        } else if (this->IsOwnChanged(kCrossfadeOnBypass) && crossfade < 0.5f) {
            mCrossfade.mTarget = 0.0;
            mCrossfade.mCurrent = 0.0;
        }
        return true;
    }

    bool DoProcess(const ProcessContext& context) override
    {
        if (context.mInputsNb != mInputCount || context.mOutputsNb != kOutputs || context.mOutputs == nullptr ||
            (mInputCount != 0 && context.mInputs == nullptr))
            return false;
        const bool bypassed = this->GetOwnPlain(kBypass) > 0.5f;
        const bool copyInput = this->GetOwnPlain(kCopyOnBypass) > 0.5f;
        const bool crossfadeOn = this->GetOwnPlain(kCrossfadeOnBypass) > 0.5f;
        const bool moving = IsCrossfading();

        if (!bypassed && !moving)
            return RunSelected(context);

        // The member's output counts only when it ran and answered; otherwise the channels hold
        // whatever the caller left there and are treated as silence.
        const bool memberWrote = crossfadeOn && moving && RunSelected(context);
        for (std::uint32_t start = 0; start < context.mFrames; start += static_cast<std::uint32_t>(mGains.size())) {
            const std::uint32_t frames = std::min<std::uint32_t>(context.mFrames - start, static_cast<std::uint32_t>(mGains.size()));
            FillGains(frames, moving);
            for (std::uint32_t channel = 0; channel < kOutputs; ++channel)
                MixChannel(context, channel, start, frames, copyInput, memberWrote);
        }
        return true;
    }

private:
    static std::vector<std::string> OwnNames(const std::vector<std::string>& additional)
    {
        std::vector<std::string> names{"ModuleType", "Bypass", "CopyOnBypass", "CrossfadeOnBypass"};
        names.insert(names.end(), additional.begin(), additional.end());
        return names;
    }

    // The selected member on the shared inputs and its own; side chains and feedbacks are not
    // passed on and the transport flag is cleared.
    bool RunSelected(const ProcessContext& context)
    {
        const std::size_t selected = SelectedMember();
        if (selected >= Container::kMemberCount)
            return false;
        const std::uint32_t own = mOwnInputCount[selected];
        for (std::uint32_t i = 0; i < kSharedInputs; ++i)
            mMemberInputs[i] = context.mInputs[i];
        for (std::uint32_t i = 0; i < own; ++i)
            mMemberInputs[kSharedInputs + i] = context.mInputs[mOwnInputOffset[selected] + i];
        ProcessContext sub = context;
        sub.mInputs = mMemberInputs.data();
        sub.mInputsNb = kSharedInputs + own;
        sub.mSideChainInputs = nullptr;
        sub.mSideChainInputsNb = 0;
        sub.mFeedbacks = nullptr;
        sub.mFeedbacksNb = 0;
        sub.mTransportFlag = 0;
        bool processed = false;
        this->VisitMemberAt(selected, [&](auto& member) { processed = member.Process(sub); });
        return processed;
    }

    void FillGains(std::uint32_t frames, bool moving)
    {
        if (moving) {
            for (std::uint32_t i = 0; i < frames; ++i)
                mGains[i] = mCrossfade.Next();
        } else {
            std::fill(mGains.begin(), mGains.begin() + frames, static_cast<float>(mCrossfade.mCurrent));
        }
    }

    // out = (1 - g) x in + g x member (copy on) or g x member (copy off); a member that did not
    // write contributes exact zeros, never stale samples scaled by 0.
    void MixChannel(const ProcessContext& context, std::uint32_t channel, std::uint32_t start, std::uint32_t frames,
                    bool copyInput, bool memberWrote)
    {
        float* out = context.mOutputs[channel] + start;
        const float* in = channel < context.mInputsNb && context.mInputs[channel] ? context.mInputs[channel] + start : nullptr;
        const float* gains = mGains.data();
        if (copyInput && in != nullptr) {
            if (memberWrote) {
                for (std::uint32_t i = 0; i < frames; ++i)
                    out[i] = (1.0f - gains[i]) * in[i] + gains[i] * out[i];
            } else {
                for (std::uint32_t i = 0; i < frames; ++i)
                    out[i] = (1.0f - gains[i]) * in[i];
            }
        } else if (memberWrote) {
            for (std::uint32_t i = 0; i < frames; ++i)
                out[i] = gains[i] * out[i];
        } else {
            std::fill(out, out + frames, 0.0f);
        }
    }

    std::array<std::uint32_t, Container::kMemberCount> mOwnInputOffset{};
    std::array<std::uint32_t, Container::kMemberCount> mOwnInputCount{};
    std::uint32_t mInputCount = kSharedInputs;
    std::vector<float*> mMemberInputs; // the selected member's input list, sized at construction
    SmootherSRL mCrossfade{kCrossfadeSeconds};
    std::vector<float> mGains; // one gain per frame of an engine block
};

} // namespace Kestova::dsp
