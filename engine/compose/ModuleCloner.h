#pragma once

#include "engine/compose/MemberAccess.h"
#include "engine/framework/Module.h"
#include "engine/framework/ModuleParameter.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Kestova::engine {

// The parameter count a copy type exposes through its cloner: T::kClonedParameterCount when the
// type declares one (a composite may expose fewer than it holds), else all of copy 0's.
template <typename T>
std::uint32_t ClonedParameterCount(T& copy)
{
    if constexpr (requires { T::kClonedParameterCount; })
        return std::min<std::uint32_t>(T::kClonedParameterCount, copy.GetParameterCount());
    else
        return copy.GetParameterCount();
}

// The polyphonic section of the synthesizer: kVoices copies of one voice module, copy i serving
// voice i, behind one shared parameter table. A write goes with the same value to every copy,
// sounding or not; voices differ only by their slice of the channel lists and their running
// state. Channel lists are voice-major: copy i reads inputs [i x in, (i+1) x in) and writes
// outputs [i x out, (i+1) x out) of the section's lists. Audio thread only; no processing call
// allocates.
template <typename T, std::uint32_t kVoices = 16>
class ModuleCloner : public dsp::Module
{
public:
    static constexpr std::uint32_t kVoiceCount = kVoices;

    explicit ModuleCloner(std::string name = {}) : Module(std::move(name), 0, 0)
    {
        T& first = mCopies[0];
        mCopyInputs = first.GetMaxInputs();
        mCopyOutputs = first.GetMaxOutputs();
        SetChannelLimits(kVoices * mCopyInputs, kVoices * mCopyOutputs);
        const std::uint32_t count = ClonedParameterCount(first);
        mOwn.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i)
            mOwn.push_back(*dsp::detail::ParameterRecord(first, i));
        mChanged.assign(count, 0);
    }

    void SetSampleRate(float sampleRate) override
    {
        for (T& copy : mCopies)
            copy.SetSampleRate(sampleRate);
        Module::SetSampleRate(sampleRate);
    }

    void Clear() override
    {
        for (T& copy : mCopies)
            copy.Clear();
    }

    void Reset(bool markAllChanged) override
    {
        for (T& copy : mCopies)
            copy.Reset(markAllChanged);
        Module::Reset(markAllChanged);
        if (markAllChanged) {
            std::fill(mChanged.begin(), mChanged.end(), 1);
            mAnyChanged = true;
        }
    }

    // An index at or past the exposed count answers false and changes nothing.
    bool SetParameter(std::uint32_t index, float normalized) override
    {
        if (index >= GetParameterCount())
            return false;
        const float value = dsp::SanitizeNormalized(normalized);
        for (std::uint32_t voice = 0; voice < kVoices; ++voice)
            if (!IsStandIn(voice))
                mCopies[voice].SetParameter(index, value);
        dsp::detail::StoreNormalized(mOwn[index], mChanged[index], value);
        mAnyChanged = mAnyChanged || mChanged[index] != 0;
        return true;
    }

    // The last value written through the cloner; what a copy changed inside itself (a one-block
    // spread modulation) does not show here. 0 past the exposed count.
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
        if (!GetName().empty()) {
            out += GetName();
            out += '_';
        }
        if (index < GetParameterCount())
            mCopies[0].AppendParameterName(index, out);
    }

    bool Process(const dsp::ProcessContext& context) override
    {
        if (!UpdateParameters(context))
            return false;
        bool processed = false;
        if (AcceptsChannels(context)) {
            processed = DoProcess(context);
            SetNeedsUpdate(false);
        }
        ClearChangedFlags();
        return processed;
    }

    // Runs only the listed copies, in list order; the others keep their state and changed flags
    // and their outputs are not written. A voice index outside the section makes the answer false
    // and is skipped.
    bool ProcessVoices(const dsp::ProcessContext& context, std::span<const std::uint32_t> voices)
    {
        if (!UpdateParameters(context))
            return false;
        if (!HasExactChannels(context))
            return false;
        bool allProcessed = true;
        for (const std::uint32_t voice : voices) {
            if (voice >= kVoices) {
                allProcessed = false;
                continue;
            }
            allProcessed = mCopies[voice].Process(SliceFor(context, voice)) && allProcessed;
        }
        ClearChangedFlags();
        return allProcessed;
    }

    // Index past the exposed count: false. Each copy's plain write, then the own entry.
    bool SetPlainParameter(std::uint32_t index, float plain)
    {
        if (index >= GetParameterCount())
            return false;
        const float value = dsp::detail::SanitizePlainValue(mOwn[index], plain);
        for (std::uint32_t voice = 0; voice < kVoices; ++voice)
            if (!IsStandIn(voice))
                mCopies[voice].SetPlainParameter(index, value);
        dsp::detail::StorePlain(mOwn[index], mChanged[index], value);
        mAnyChanged = mAnyChanged || mChanged[index] != 0;
        return true;
    }

    // Ignored past the exposed count.
    void InitParameter(std::uint32_t index, std::int32_t kind, float min, float max, float argument1,
                       float argument2, bool inverted)
    {
        if (index >= GetParameterCount())
            return;
        for (std::uint32_t voice = 0; voice < kVoices; ++voice)
            if (!IsStandIn(voice))
                mCopies[voice].InitParameter(index, kind, min, max, argument1, argument2, inverted);
        mOwn[index].SetMapping(kind, min, max, argument1, argument2, inverted);
        mChanged[index] = 1;
        mAnyChanged = true;
    }

    void SetParameterDiscreteRange(std::uint32_t index, std::uint32_t count, float start, float step)
    {
        if (index >= GetParameterCount())
            return;
        for (std::uint32_t voice = 0; voice < kVoices; ++voice)
            if (!IsStandIn(voice))
                mCopies[voice].SetParameterDiscreteRange(index, count, start, step);
        mOwn[index].SetDiscreteRange(count, start, step);
        mChanged[index] = 1;
        mAnyChanged = true;
    }

    std::uint32_t GetParameterCount() const { return static_cast<std::uint32_t>(mOwn.size()); }
    dsp::ModuleParameter* FindParameter(std::uint32_t index)
    {
        return index < GetParameterCount() ? &mOwn[index] : nullptr;
    }
    bool IsChanged(std::uint32_t index) const { return mChanged[index] != 0; }
    // Direct access for the per-voice writes that bypass the shared table (key pitch, voice index).
    T& GetCopy(std::uint32_t voice) { return mCopies[voice]; }
    // The section's record of parameter `index` takes what copy `voice` holds there (a value the
    // copy reports, such as where its envelope runs), for readers of the section only: no copy
    // is written and nothing is marked changed, so no voice runs for it.
    void ShowCopyValue(std::uint32_t voice, std::uint32_t index)
    {
        if (voice >= kVoices || index >= GetParameterCount())
            return;
        dsp::ModuleParameter& own = mOwn[index];
        own.mNormalized = mCopies[voice].GetParameter(index);
        own.mSyncState = dsp::ModuleParameter::kNormalizedNewer;
    }
    // Whether a write since the last block left a changed mark: a block that lists no voice does
    // nothing but clear the marks, so without one it may be passed by.
    bool AnyChangedMark() const { return mAnyChanged; }
    std::uint32_t GetCopyInputs() const { return mCopyInputs; }
    std::uint32_t GetCopyOutputs() const { return mCopyOutputs; }

protected:
    void OnSampleRateChanged(float) override {}
    void OnReset(bool) override {}
    virtual bool UpdateParameters(const dsp::ProcessContext&) { return true; }
    // Only a block after a change walks the flags: an idle section's block clears nothing.
    void ClearChangedFlags()
    {
        if (!mAnyChanged)
            return;
        std::fill(mChanged.begin(), mChanged.end(), 0);
        mAnyChanged = false;
    }

    // Copies whose state another copy carries for the time being (their owner brings them up to
    // date before anything reads or runs them): the parameter writes above pass them by, since
    // the carrying copy takes the write for them. Sample-rate changes, resets and clears are for
    // the owner to handle (it brings them up to date first).
    void SetStandIns(std::uint32_t mask) { mStandIns = mask; }
    std::uint32_t GetStandIns() const { return mStandIns; }
    bool IsStandIn(std::uint32_t voice) const { return ((mStandIns >> voice) & 1u) != 0; }

    // All copies run even after one answered false; the answer is true only if all did.
    bool DoProcess(const dsp::ProcessContext& context) override
    {
        if (!HasExactChannels(context))
            return false;
        bool allProcessed = true;
        for (std::uint32_t voice = 0; voice < kVoices; ++voice)
            allProcessed = mCopies[voice].Process(SliceFor(context, voice)) && allProcessed;
        return allProcessed;
    }

private:
    // The section's lists hold exactly one slice per voice; anything else is a wiring fault.
    bool HasExactChannels(const dsp::ProcessContext& context) const
    {
        if (context.mInputsNb != kVoices * mCopyInputs || context.mOutputsNb != kVoices * mCopyOutputs)
            return false;
        return (mCopyInputs == 0 || context.mInputs != nullptr) && (mCopyOutputs == 0 || context.mOutputs != nullptr);
    }

    dsp::ProcessContext SliceFor(const dsp::ProcessContext& context, std::uint32_t voice) const
    {
        dsp::ProcessContext slice = context;
        slice.mInputs = mCopyInputs != 0 ? context.mInputs + voice * mCopyInputs : context.mInputs;
        slice.mInputsNb = mCopyInputs;
        slice.mOutputs = mCopyOutputs != 0 ? context.mOutputs + voice * mCopyOutputs : context.mOutputs;
        slice.mOutputsNb = mCopyOutputs;
        return slice;
    }

    std::array<T, kVoices> mCopies;
    std::uint32_t mCopyInputs = 0;
    std::uint32_t mCopyOutputs = 0;
    std::vector<dsp::ModuleParameter> mOwn; // what was last written through the cloner
    std::vector<std::uint8_t> mChanged;
    bool mAnyChanged = false; // some entry of mChanged is set (every setter of mChanged sets it)
    std::uint32_t mStandIns = 0; // bit v: copy v is a stand-in (see SetStandIns)
    static_assert(kVoices <= 32, "one bit per copy");
};

} // namespace Kestova::engine
