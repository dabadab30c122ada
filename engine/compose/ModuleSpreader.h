#pragma once

#include "engine/compose/MemberAccess.h"
#include "engine/framework/Module.h"
#include "engine/framework/ModuleParameter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace Kestova::Processor {

// One spread target: a parameter of the copy type and the copy input that carries the part of
// its spread value above 1 (the excess) for one block.
struct SpreadTarget
{
    std::uint32_t parameter;
    std::uint32_t copyInput;
};

// Doubles a voice module inside one voice: copies A and B run side by side, and each spread
// target is written as (value - d) to A and (value + d) to B, d = global amount x the target's
// amount. With spreading off only A runs.
//
// kOwnInputsB: leading copy inputs that B reads from channels of its own; kTargets: number of
// spread targets; kOwnOutputsB: leading copy outputs that B writes to channels of its own.
// With vin/vout the copy's channel limits, the spreader's inputs are A's vin, B's own
// kOwnInputsB, the global-amount modulation, one amount modulation per target and two unread
// channels; its outputs are A's vout then B's own kOwnOutputsB (B's other outputs share A's).
//
// The own table holds the copy's n parameters, then SpreadAmount1..S, SpreadGlobalAmount and
// Spread_Activated. Audio thread only; no processing call allocates.
template <typename T, std::uint32_t kOwnInputsB, std::uint32_t kTargets, std::uint32_t kOwnOutputsB>
class ModuleSpreader : public dsp::Module
{
public:
    static constexpr float kNothingSaved = -2.0f;

    ModuleSpreader(std::string name, const std::array<SpreadTarget, kTargets>& targets)
        : Module(std::move(name), 0, 0), mA(std::string()), mB(std::string()), mTargets(targets)
    {
        mCopyParameters = mA.GetParameterCount();
        mCopyInputs = mA.GetMaxInputs();
        mCopyOutputs = mA.GetMaxOutputs();
        SetChannelLimits(mCopyInputs + kOwnInputsB + 1 + kTargets + 2, mCopyOutputs + kOwnOutputsB);
        mInputsB.assign(mCopyInputs, nullptr);
        mOutputsB.assign(mCopyOutputs, nullptr);

        mOwn.resize(mCopyParameters + kTargets + 2);
        for (std::uint32_t i = 0; i < mCopyParameters; ++i)
            mOwn[i].SetName(dsp::detail::ParameterRecord(mA, i)->mName);
        for (std::uint32_t k = 0; k < kTargets; ++k) {
            mOwn[AmountIndex(k)].SetName("SpreadAmount" + std::to_string(k + 1));
            mOwn[AmountIndex(k)].SetMapping(kBipolarExponential, -0.25f, 0.25f, 1.0f, 0.5f, false);
        }
        mOwn[GlobalIndex()].SetName("SpreadGlobalAmount");
        mOwn[GlobalIndex()].SetMapping(kBipolarExponential, -0.25f, 0.25f, 1.0f, 0.5f, false);
        mOwn[ActivationIndex()].SetName("Spread_Activated");
        mSaved.fill(kNothingSaved);
    }

    void SetSampleRate(float sampleRate) override
    {
        mA.SetSampleRate(sampleRate);
        mB.SetSampleRate(sampleRate);
        Module::SetSampleRate(sampleRate);
    }

    void Clear() override
    {
        mSpreadHolds = false;
        mA.Clear();
        mB.Clear();
    }

    void Reset(bool markAllChanged) override
    {
        mSpreadHolds = false;
        mA.Reset(markAllChanged);
        mB.Reset(markAllChanged);
        Module::Reset(markAllChanged);
    }

    bool SetParameter(std::uint32_t index, float normalized) override
    {
        if (index >= GetParameterCount())
            return false;
        mSpreadHolds = false;
        const float v = dsp::SanitizeNormalized(normalized);
        if (index == ActivationIndex()) {
            StoreOwn(index, v);
            mActive = v > 0.5f;
            for (std::uint32_t k = 0; k < kTargets; ++k) {
                const std::uint32_t t = mTargets[k].parameter;
                if (mActive)
                    WriteTarget(k, mOwn[t].GetNormalized());
                else
                    mA.SetParameter(t, mOwn[t].GetNormalized());
            }
            return true;
        }
        if (!mActive) {
            StoreOwn(index, v);
            if (index < mCopyParameters) {
                mA.SetParameter(index, v);
                mB.SetParameter(index, v);
            }
            return true;
        }
        if (index < mCopyParameters) {
            for (std::uint32_t k = 0; k < kTargets; ++k) {
                if (mTargets[k].parameter == index) {
                    WriteTarget(k, v);
                    return true;
                }
            }
            mA.SetParameter(index, v);
            mB.SetParameter(index, v);
            StoreOwn(index, v);
            return true;
        }
        if (index < GlobalIndex()) {
            const std::uint32_t k = index - mCopyParameters;
            StoreOwn(index, v);
            const float d = mOwn[index].ToPlain(v) * mOwn[GlobalIndex()].GetPlain();
            const float base = mOwn[mTargets[k].parameter].GetNormalized();
            WriteSpread(k, base - d, base + d);
            return true;
        }
        // The global amount: re-spreads every target and records what lies above 1.
        ModuleParameter& global = mOwn[GlobalIndex()];
        global.mNormalized = v;
        global.mPlain = global.ToPlain(v);
        global.mSyncState = dsp::ModuleParameter::kInSync;
        for (std::uint32_t k = 0; k < kTargets; ++k) {
            const float base = mOwn[mTargets[k].parameter].GetNormalized();
            const float e = global.mPlain * mOwn[AmountIndex(k)].GetPlain();
            const float low = base - e;
            const float high = base + e;
            WriteSpread(k, low, high);
            // A value that fits again drops an excess recorded earlier, so a stale excess is
            // never fed to a copy.
            mExcessA[k] = low > 1.0f ? low - 1.0f : 0.0f;
            mExcessB[k] = high > 1.0f ? high - 1.0f : 0.0f;
        }
        return true;
    }

    float GetParameter(std::uint32_t index) override
    {
        return index < GetParameterCount() ? mOwn[index].GetNormalized() : 0.0f;
    }

    std::string GetParameterName(std::uint32_t index) override
    {
        std::string name;
        AppendParameterName(index, name);
        return name;
    }
    void AppendParameterName(std::uint32_t index, std::string& out) override
    {
        if (index >= GetParameterCount())
            return;
        if (!GetName().empty()) {
            out += GetName();
            out += '_';
        }
        if (index < mCopyParameters)
            mA.AppendParameterName(index, out);
        else
            out += mOwn[index].mName;
    }

    // Targets get the spread applied in plain units (no excess is recorded); other copy
    // parameters go to both copies; amounts, global amount and activation only change the own
    // table and take effect at the next active block.
    bool SetPlainParameter(std::uint32_t index, float plain)
    {
        if (index >= GetParameterCount())
            return false;
        mSpreadHolds = false;
        ModuleParameter& own = mOwn[index];
        const float p = dsp::detail::SanitizePlainValue(own, plain);
        if (index < mCopyParameters) {
            const std::uint32_t k = TargetOf(index);
            if (k < kTargets) {
                ModuleParameter probe = own;
                probe.mPlain = p;
                probe.mSyncState = dsp::ModuleParameter::kPlainNewer;
                const float g = probe.GetNormalized();
                const float e = mOwn[GlobalIndex()].GetPlain() * mOwn[AmountIndex(k)].GetPlain();
                mA.SetPlainParameter(index, own.ToPlain(dsp::SanitizeNormalized(g - e)));
                mB.SetPlainParameter(index, own.ToPlain(dsp::SanitizeNormalized(g + e)));
            } else {
                mA.SetPlainParameter(index, p);
                mB.SetPlainParameter(index, p);
            }
        }
        own.mPlain = p;
        own.mSyncState = dsp::ModuleParameter::kPlainNewer;
        return true;
    }

    // Copy parameters are set up in A, B and the own table; ignored past the table.
    void InitParameter(std::uint32_t index, std::int32_t kind, float min, float max, float argument1,
                       float argument2, bool inverted)
    {
        if (index >= GetParameterCount())
            return;
        mSpreadHolds = false;
        if (index < mCopyParameters) {
            mA.InitParameter(index, kind, min, max, argument1, argument2, inverted);
            mB.InitParameter(index, kind, min, max, argument1, argument2, inverted);
        }
        mOwn[index].SetMapping(kind, min, max, argument1, argument2, inverted);
    }

    void SetParameterDiscreteRange(std::uint32_t index, std::uint32_t count, float start, float step)
    {
        if (index >= GetParameterCount())
            return;
        mSpreadHolds = false;
        if (index < mCopyParameters) {
            mA.SetParameterDiscreteRange(index, count, start, step);
            mB.SetParameterDiscreteRange(index, count, start, step);
        }
        mOwn[index].SetDiscreteRange(count, start, step);
    }

    std::uint32_t GetParameterCount() const { return static_cast<std::uint32_t>(mOwn.size()); }
    dsp::ModuleParameter* FindParameter(std::uint32_t index)
    {
        mSpreadHolds = false; // the caller may write the record
        return index < GetParameterCount() ? &mOwn[index] : nullptr;
    }
    std::uint32_t AmountIndex(std::uint32_t k) const { return mCopyParameters + k; }
    std::uint32_t GlobalIndex() const { return mCopyParameters + kTargets; }
    std::uint32_t ActivationIndex() const { return mCopyParameters + kTargets + 1; }
    bool IsActive() const { return mActive; }
    float GetExcessA(std::uint32_t k) const { return mExcessA[k]; }
    float GetExcessB(std::uint32_t k) const { return mExcessB[k]; }
    T& GetCopyA() { return mA; }
    T& GetCopyB() { return mB; }

    // The active block in two halves around the copies' processing, for owners that run the
    // copies of several voices in one batch. BeginActiveBlock applies the block's amount and
    // global-amount modulation, puts the excesses on the copies' inputs and fills B's
    // sub-context (forA is A's, as DoProcess builds it); the owner then runs A with forA and B
    // with forB, and EndActiveBlock takes the excesses off again and restores the unmodulated
    // amounts. Between the two calls the caller's input channels carry the excesses, so voices
    // batched together must not share input channels. Only for an active spreader and the
    // full channel layout.
    void BeginActiveBlock(const dsp::ProcessContext& context, const dsp::ProcessContext& forA,
                          dsp::ProcessContext& forB)
    {
        float** in = context.mInputs;
        const float globalModulation = FirstValue(in[mCopyInputs + kOwnInputsB]);
        bool modulated = globalModulation != 0.0f;
        for (std::uint32_t k = 0; k < kTargets; ++k)
            modulated = modulated || FirstValue(in[mCopyInputs + kOwnInputsB + 1 + k]) != 0.0f;
        // Unmodulated with nothing written since the last block's re-spread: this block's would
        // write the same values to the same records, and its end would again.
        mRespread = modulated || !mSpreadHolds;
        if (mRespread) {
            mBlockGlobal = mOwn[GlobalIndex()].GetNormalized();
            for (std::uint32_t k = 0; k < kTargets; ++k) {
                const float m = FirstValue(in[mCopyInputs + kOwnInputsB + 1 + k]);
                if (m != 0.0f) {
                    mSaved[k] = mOwn[AmountIndex(k)].GetNormalized();
                    SetParameter(AmountIndex(k), mSaved[k] + m);
                }
            }
            SetParameter(GlobalIndex(), mBlockGlobal + globalModulation);
        }

        for (std::uint32_t i = 0; i < mCopyInputs; ++i)
            mInputsB[i] = i < kOwnInputsB ? in[mCopyInputs + i] : in[i];
        for (std::uint32_t j = 0; j < mCopyOutputs; ++j)
            mOutputsB[j] = j < kOwnOutputsB ? context.mOutputs[mCopyOutputs + j] : context.mOutputs[j];

        // The excess rides on the first frame of each copy's own modulation input for this block;
        // the caller's values are put back exactly afterwards.
        mPatched = 0;
        for (std::uint32_t k = 0; k < kTargets; ++k) {
            const std::uint32_t input = mTargets[k].copyInput;
            if (input >= mCopyInputs)
                continue;
            mPatched = PatchFirstValue(mPatched, mInputsB[input], mExcessB[k]);
            mPatched = PatchFirstValue(mPatched, in[input], mExcessA[k]);
        }

        forB = forA;
        forB.mInputs = mInputsB.data();
        forB.mOutputs = mOutputsB.data();
    }

    void EndActiveBlock()
    {
        while (mPatched > 0) {
            --mPatched;
            *mPatches[mPatched].channel = mPatches[mPatched].original;
        }
        if (!mRespread)
            return;
        mExcessA.fill(0.0f);
        mExcessB.fill(0.0f);

        SetParameter(GlobalIndex(), mBlockGlobal);
        bool restored = false;
        for (std::uint32_t k = 0; k < kTargets; ++k) {
            if (mSaved[k] != kNothingSaved) {
                SetParameter(AmountIndex(k), mSaved[k]);
                mSaved[k] = kNothingSaved;
                restored = true;
            }
        }
        // A restored amount leaves the excesses of the modulated one: the next block re-spreads.
        mSpreadHolds = !restored;
    }

protected:
    using ModuleParameter = dsp::ModuleParameter;

    void OnSampleRateChanged(float) override {}
    void OnReset(bool) override {}

    // The channel lists are read at fixed positions, so only the full layout is accepted.
    bool DoProcess(const dsp::ProcessContext& context) override
    {
        if (context.mInputsNb != GetMaxInputs() || context.mOutputsNb != GetMaxOutputs() ||
            context.mInputs == nullptr || context.mOutputs == nullptr)
            return false;
        dsp::ProcessContext forA = context;
        forA.mInputsNb = mCopyInputs;
        forA.mOutputsNb = mCopyOutputs;
        if (!mActive)
            return mA.Process(forA);
        ProcessActive(context, forA);
        return true;
    }

private:
    static constexpr std::int32_t kBipolarExponential = 5;

    void ProcessActive(const dsp::ProcessContext& context, const dsp::ProcessContext& forA)
    {
        dsp::ProcessContext forB;
        BeginActiveBlock(context, forA, forB);
        mA.Process(forA);
        mB.Process(forB);
        EndActiveBlock();
    }

    // A missing channel or a value that is not a number counts as no modulation.
    static float FirstValue(const float* channel)
    {
        if (channel == nullptr || std::isnan(channel[0]))
            return 0.0f;
        return channel[0];
    }

    std::uint32_t PatchFirstValue(std::uint32_t patched, float* channel, float excess)
    {
        if (channel == nullptr || excess == 0.0f)
            return patched;
        mPatches[patched] = {channel, channel[0]};
        channel[0] += excess;
        return patched + 1;
    }

    void StoreOwn(std::uint32_t index, float v)
    {
        mOwn[index].mNormalized = v;
        mOwn[index].mSyncState = dsp::ModuleParameter::kNormalizedNewer;
    }

    std::uint32_t TargetOf(std::uint32_t parameter) const
    {
        for (std::uint32_t k = 0; k < kTargets; ++k)
            if (mTargets[k].parameter == parameter)
                return k;
        return kTargets;
    }

    // Target k gets (v - d) in A and (v + d) in B; the common value v is kept in the own table.
    void WriteTarget(std::uint32_t k, float v)
    {
        const float d = mOwn[GlobalIndex()].GetPlain() * mOwn[AmountIndex(k)].GetPlain();
        WriteSpread(k, v - d, v + d);
        StoreOwn(mTargets[k].parameter, v);
    }

    void WriteSpread(std::uint32_t k, float forA, float forB)
    {
        mA.SetParameter(mTargets[k].parameter, dsp::SanitizeNormalized(forA));
        mB.SetParameter(mTargets[k].parameter, dsp::SanitizeNormalized(forB));
    }

    struct Patch
    {
        float* channel;
        float original;
    };

    T mA;
    T mB;
    std::array<SpreadTarget, kTargets> mTargets;
    std::uint32_t mCopyParameters = 0;
    std::uint32_t mCopyInputs = 0;
    std::uint32_t mCopyOutputs = 0;
    std::vector<ModuleParameter> mOwn;
    bool mActive = true;
    std::array<float, kTargets> mSaved{};
    std::array<float, kTargets> mExcessA{};
    std::array<float, kTargets> mExcessB{};
    std::array<Patch, 2 * kTargets> mPatches{};
    std::uint32_t mPatched = 0; // patches in place between BeginActiveBlock and EndActiveBlock
    // The copies, excesses and global record are what a re-spread at the unmodulated global
    // amount gives, and nothing has been written since; cleared by every write from outside.
    bool mSpreadHolds = false;
    bool mRespread = true; // the running block re-spread at its start and does at its end
    float mBlockGlobal = 0.0f; // the unmodulated global amount of the running block
    std::vector<float*> mInputsB; // B's input list, rebuilt per block, sized at construction
    std::vector<float*> mOutputsB;
};

} // namespace Kestova::Processor
