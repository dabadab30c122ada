#pragma once

#include "engine/framework/Module.h"
#include "engine/framework/ModuleParameter.h"

#include "basictools/math/mapping/MappedRange.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace Kestova::dsp {

// The cells of a modulation matrix of S sources by D destinations and the bookkeeping that
// decides which destinations a block recomputes. Cell c = d * S + s. Each cell has four
// parameters, stored in four blocks of S * D parameters: amount, activated, side-chain source
// (S = none) and side-chain amount. The subclass owns the value buffers and the evaluation.
//
// Invariant kept by the four cell setters: bit d of mDependencies[s] is set exactly when the
// effective amount of (d, s) is non-zero or mSideChainCounts[(d, s)] > 0, where the count of
// (d, k) is the number of live cells of d whose live side-chain is source k.
//
// Engine calling thread only; nothing allocates after construction.
template <std::uint32_t S, std::uint32_t D>
class ModulationsBase : public Module
{
    static_assert(S >= 1 && S <= 32, "source masks are 32 bits wide");
    static_assert(D >= 1 && D <= 64, "destination masks are 64 bits wide");

public:
    using SourceMask = std::uint32_t;
    using DestinationMask = std::uint64_t;

    static constexpr std::uint32_t kSourceCount = S;
    static constexpr std::uint32_t kDestinationCount = D;
    static constexpr std::uint32_t kCellCount = S * D;
    static constexpr std::uint32_t kParameterCount = 4 * kCellCount;
    static constexpr std::int32_t kNoSideChain = static_cast<std::int32_t>(S);
    static constexpr float kModulatedFlag = 1.23456f;
    static constexpr SourceMask kAllSources = S == 32 ? ~SourceMask{0} : (SourceMask{1} << S) - 1;
    static constexpr DestinationMask kAllDestinations =
        D == 64 ? ~DestinationMask{0} : (DestinationMask{1} << D) - 1;

    ModulationsBase(SourceMask continuousSources, const MappingTools::MappedRange& amountRange, std::string name)
        : Module(std::move(name), 0, 0), mChangedSources(continuousSources & kAllSources),
          mContinuousSources(continuousSources & kAllSources), mAmountRange(amountRange),
          mAmounts(kCellCount, 0.0f), mEffectiveAmounts(kCellCount, 0.0f),
          mSideChainSources(kCellCount, kNoSideChain), mSideChainAmounts(kCellCount, 0.0f),
          mSideChainCounts(kCellCount, 0)
    {
        mSideChainRange.minimum = -1.0f;
        mSideChainRange.maximum = 1.0f;
        for (DestinationMask& mask : mActivated)
            mask = kAllDestinations;
    }

    float GetMaxSampleRate() const override { return kMaxSampleRate; }
    void Clear() override {}

    // Normalized values: NaN reads as 0, everything is clamped by the conversions. Indices
    // beyond the matrix are ignored. Always true.
    bool SetParameter(std::uint32_t p, float normalized) override
    {
        const float x = SanitizeNormalized(normalized);
        if (p >= kParameterCount)
            return true;
        const std::uint32_t c = p % kCellCount;
        switch (p / kCellCount) {
        case 0:
            SetAmount(c, mAmountRange.NormalizedToValue(x));
            break;
        case 1:
            SetActivated(c, x > 0.5f);
            break;
        case 2: {
            // x is in 0..1 here, so the product truncates to 0..S + 1 before the clamp.
            const std::int32_t k = std::min(static_cast<std::int32_t>(x * static_cast<float>(S + 1)), kNoSideChain);
            SetSideChainSource(c, k == 0 ? kNoSideChain : k - 1);
            break;
        }
        default:
            SetSideChainAmount(c, mSideChainRange.NormalizedToValue(x));
            break;
        }
        return true;
    }

    // Plain values: amount and side-chain amount as given, activated above 0.5, side-chain
    // code 0 none or 1..S for source code - 1. A non-finite value reads as 0 and a code is
    // clamped to 0..S before any integer conversion. Indices beyond the matrix answer true.
    bool SetPlainParameter(std::uint32_t p, float plain)
    {
        const float v = std::isfinite(plain) ? plain : 0.0f;
        if (p >= kParameterCount)
            return true;
        const std::uint32_t c = p % kCellCount;
        switch (p / kCellCount) {
        case 0:
            SetAmount(c, v);
            break;
        case 1:
            SetActivated(c, v > 0.5f);
            break;
        case 2: {
            const std::int32_t code = v <= 0.0f ? 0 : v >= static_cast<float>(S) ? kNoSideChain : static_cast<std::int32_t>(v);
            SetSideChainSource(c, code == 0 ? kNoSideChain : code - 1);
            break;
        }
        default:
            SetSideChainAmount(c, v);
            break;
        }
        return true;
    }

    float GetParameter(std::uint32_t p) override
    {
        if (p >= kParameterCount)
            return 0.0f;
        const std::uint32_t c = p % kCellCount;
        switch (p / kCellCount) {
        case 0:
            return mAmountRange.ValueToNormalized(mAmounts[c]);
        case 1:
            return IsActivated(c) ? 1.0f : 0.0f;
        case 2:
            return mSideChainSources[c] == kNoSideChain ? 0.0f : static_cast<float>(mSideChainSources[c] + 1) * 0.1f;
        default:
            return mSideChainRange.ValueToNormalized(mSideChainAmounts[c]);
        }
    }

    std::string GetParameterName(std::uint32_t p) override
    {
        std::string name;
        AppendParameterName(p, name);
        return name;
    }
    void AppendParameterName(std::uint32_t p, std::string& out) override
    {
        static const char* const kSuffixes[4] = {"_Amount", "_Activated", "_SideChain", "_SideChainAmount"};
        if (p >= kParameterCount)
            return;
        const std::uint32_t c = p % kCellCount;
        out += GetName();
        out += "_Dst";
        AppendNumber(c / S + 1, out);
        out += "_Src";
        AppendNumber(c % S + 1, out);
        out += kSuffixes[p / kCellCount];
    }

    // The container interface of composite members. The matrix's conversions are fixed, so
    // set-up requests change nothing, and it has no parameter records to hand out.
    std::uint32_t GetParameterCount() const { return kParameterCount; }
    void InitParameter(std::uint32_t, std::int32_t, float, float, float, float, bool) {}
    void SetParameterDiscreteRange(std::uint32_t, std::uint32_t, float, float) {}
    ModuleParameter* FindParameter(std::uint32_t) { return nullptr; }

    virtual bool IsDestinationModulated(std::uint32_t d) const = 0;
    std::string GetSourceName(std::uint32_t s) const { return "Src" + std::to_string(s + 1); }
    std::string GetDestinationName(std::uint32_t d) const { return "Dst" + std::to_string(d + 1); }

    // Cell setters. A cell index beyond the matrix is ignored; a non-finite amount reads as 0;
    // a side-chain source outside 0..S is clamped into it (S = none).
    void SetAmount(std::uint32_t c, float amount)
    {
        if (c >= kCellCount)
            return;
        const float x = std::isfinite(amount) ? amount : 0.0f;
        if (x == mAmounts[c])
            return;
        mAmounts[c] = x;
        ApplyEffectiveAmount(c, IsActivated(c) ? x : 0.0f);
    }

    void SetActivated(std::uint32_t c, bool on)
    {
        if (c >= kCellCount || IsActivated(c) == on)
            return;
        const DestinationMask bit = DestinationMask{1} << (c / S);
        if (on)
            mActivated[c % S] |= bit;
        else
            mActivated[c % S] &= ~bit;
        ApplyEffectiveAmount(c, on ? mAmounts[c] : 0.0f);
    }

    void SetSideChainSource(std::uint32_t c, std::int32_t source)
    {
        if (c >= kCellCount)
            return;
        const std::int32_t k2 = source < 0 ? 0 : source > kNoSideChain ? kNoSideChain : source;
        const std::int32_t k = mSideChainSources[c];
        if (k2 == k)
            return;
        const bool liveCell = mEffectiveAmounts[c] != 0.0f && mSideChainAmounts[c] != 0.0f;
        mSideChainSources[c] = k2;
        const std::uint32_t d = c / S;
        mDirtyDestinations |= DestinationMask{1} << d;
        if (liveCell && k != kNoSideChain)
            CountSideChain(d, k, -1);
        if (liveCell && k2 != kNoSideChain)
            CountSideChain(d, k2, +1);
    }

    void SetSideChainAmount(std::uint32_t c, float amount)
    {
        if (c >= kCellCount)
            return;
        const float a = std::isfinite(amount) ? amount : 0.0f;
        const float old = mSideChainAmounts[c];
        if (a == old)
            return;
        mSideChainAmounts[c] = a;
        const std::uint32_t d = c / S;
        mDirtyDestinations |= DestinationMask{1} << d;
        const std::int32_t k = mSideChainSources[c];
        if ((old == 0.0f) != (a == 0.0f) && mEffectiveAmounts[c] != 0.0f && k != kNoSideChain)
            CountSideChain(d, k, a != 0.0f ? +1 : -1);
    }

    // Producers that write a source slot report it here; continuous sources need not.
    void MarkSourcesChanged(SourceMask mask) { mChangedSources |= mask & kAllSources; }

    float GetAmount(std::uint32_t c) const { return mAmounts[c]; }
    float GetEffectiveAmount(std::uint32_t c) const { return mEffectiveAmounts[c]; }
    bool IsActivated(std::uint32_t c) const { return ((mActivated[c % S] >> (c / S)) & 1u) != 0; }
    std::int32_t GetSideChainSource(std::uint32_t c) const { return mSideChainSources[c]; }
    float GetSideChainAmount(std::uint32_t c) const { return mSideChainAmounts[c]; }
    std::int32_t GetSideChainCount(std::uint32_t d, std::uint32_t k) const { return mSideChainCounts[d * S + k]; }
    DestinationMask GetDependencyMask(std::uint32_t s) const { return mDependencies[s]; }
    DestinationMask GetDirtyDestinations() const { return mDirtyDestinations; }
    SourceMask GetChangedSources() const { return mChangedSources; }
    SourceMask GetContinuousSources() const { return mContinuousSources; }
    std::uint32_t GetLastFrameCount() const { return mLastFrameCount; }
    const MappingTools::MappedRange& GetAmountRange() const { return mAmountRange; }

    // Whether the next pass starts from what the last one left: no cell edited, no source
    // reported changed beyond the continuous ones, the same frame count. Such a pass recomputes
    // ContinuousDestinations() and nothing else.
    bool PassAsLast(std::uint32_t frames) const
    {
        return mDirtyDestinations == 0 && mChangedSources == mContinuousSources && frames == mLastFrameCount;
    }
    DestinationMask ContinuousDestinations() const
    {
        DestinationMask any = 0;
        for (SourceMask s = mContinuousSources; s != 0; s &= s - 1)
            any |= mDependencies[std::countr_zero(s)];
        return any;
    }

    // The OR of every dependency mask: destinations some source drives.
    DestinationMask GetModulatedDestinations() const
    {
        DestinationMask any = 0;
        for (const DestinationMask mask : mDependencies)
            any |= mask;
        return any;
    }

protected:
    void OnReset(bool) override {}

    // Hook with the changed-sources mask, before each evaluation.
    virtual void OnSourcesChanged(SourceMask) {}
    virtual void EvaluateDestinations(DestinationMask mask, std::uint32_t frameCount) = 0;
    virtual void MarkModulatedDestinations(DestinationMask mask) = 0;

    // Once per block: re-flag the edited destinations, then recompute the edited ones, those
    // that depend on a changed or continuous source, and all of them when the frame count moved.
    bool DoProcess(const ProcessContext& context) override
    {
        if (mDirtyDestinations != 0)
            MarkModulatedDestinations(mDirtyDestinations);
        DestinationMask mask = mDirtyDestinations;
        for (SourceMask changed = mChangedSources; changed != 0; changed &= changed - 1)
            mask |= mDependencies[std::countr_zero(changed)];
        OnSourcesChanged(mChangedSources);
        mChangedSources = mContinuousSources;
        mDirtyDestinations = 0;
        if (context.mFrames != mLastFrameCount)
            mask = kAllDestinations;
        EvaluateDestinations(mask, context.mFrames);
        mLastFrameCount = context.mFrames;
        return true;
    }

    // Sum over the sources of destination d; table[s] addresses the value of source s. Dead
    // cells are skipped (they add exactly 0 for finite sources), so a source that went
    // non-finite cannot reach a destination it does not drive, and a non-finite sum becomes 0.
    float CellSum(std::uint32_t d, const float* const* table) const
    {
        const std::uint32_t first = d * S;
        float sum = 0.0f;
        for (std::uint32_t s = 0; s < S; ++s) {
            const std::uint32_t c = first + s;
            const float e = mEffectiveAmounts[c];
            if (e == 0.0f)
                continue;
            float t = table[s][0] * e;
            const float a = mSideChainAmounts[c];
            const std::int32_t k = mSideChainSources[c];
            if (a != 0.0f && k != kNoSideChain) {
                const float x = table[k][0];
                t *= a > 0.0f ? 1.0f - a + a * x : 1.0f + a * x;
            }
            sum += t;
        }
        return std::isfinite(sum) ? sum : 0.0f;
    }

    SourceMask mChangedSources;
    SourceMask mContinuousSources;
    DestinationMask mDirtyDestinations = 0;

private:
    // Decimal digits appended in place: the matrix has thousands of cell names to hand out.
    static void AppendNumber(std::uint32_t n, std::string& out)
    {
        char digits[12];
        const auto end = std::to_chars(digits, digits + sizeof(digits), n).ptr;
        out.append(digits, static_cast<std::size_t>(end - digits));
    }

    void UpdateDependency(std::uint32_t d, std::uint32_t s)
    {
        const std::uint32_t c = d * S + s;
        const DestinationMask bit = DestinationMask{1} << d;
        if (mEffectiveAmounts[c] != 0.0f || mSideChainCounts[c] > 0)
            mDependencies[s] |= bit;
        else
            mDependencies[s] &= ~bit;
    }

    void CountSideChain(std::uint32_t d, std::int32_t k, std::int32_t delta)
    {
        mSideChainCounts[d * S + static_cast<std::uint32_t>(k)] += delta;
        UpdateDependency(d, static_cast<std::uint32_t>(k));
    }

    // Stores the new effective amount of cell c, keeps the invariant and marks d dirty.
    void ApplyEffectiveAmount(std::uint32_t c, float effective)
    {
        const std::uint32_t d = c / S;
        const std::uint32_t s = c % S;
        const float e0 = mEffectiveAmounts[c];
        mEffectiveAmounts[c] = effective;
        UpdateDependency(d, s);
        mDirtyDestinations |= DestinationMask{1} << d;
        const std::int32_t k = mSideChainSources[c];
        if ((e0 == 0.0f) != (effective == 0.0f) && k != kNoSideChain && mSideChainAmounts[c] != 0.0f)
            CountSideChain(d, k, effective != 0.0f ? +1 : -1);
    }

    std::uint32_t mLastFrameCount = 0;
    DestinationMask mActivated[S];
    DestinationMask mDependencies[S] = {};
    MappingTools::MappedRange mAmountRange;
    MappingTools::MappedRange mSideChainRange;
    std::vector<float> mAmounts;
    std::vector<float> mEffectiveAmounts;
    std::vector<std::int32_t> mSideChainSources;
    std::vector<float> mSideChainAmounts;
    std::vector<std::int32_t> mSideChainCounts; // (d, k) at d * S + k, k a real source
};

} // namespace Kestova::dsp
