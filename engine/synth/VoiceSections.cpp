#include "engine/synth/VoiceSections.h"

#include <numeric>

namespace Kestova::Processor {

Osc::Osc(std::string name) : ModuleCloner(std::move(name))
{
    for (std::uint32_t voice = 0; voice < kSynthVoices; ++voice) {
        GetCopy(voice).GetCopyA().SetNoiseWords(&mNoise);
        GetCopy(voice).GetCopyB().SetNoiseWords(&mNoise);
    }
}

void FunctionSection::SetSampleRate(float sampleRate)
{
    ++mWrites;
    Cloner::SetSampleRate(sampleRate);
}

void FunctionSection::Clear()
{
    ++mWrites;
    Cloner::Clear();
}

void FunctionSection::Reset(bool markAllChanged)
{
    ++mWrites;
    Cloner::Reset(markAllChanged);
}

bool FunctionSection::SetParameter(std::uint32_t index, float normalized)
{
    ++mWrites;
    return Cloner::SetParameter(index, normalized);
}

bool FunctionSection::SetPlainParameter(std::uint32_t index, float plain)
{
    ++mWrites;
    return Cloner::SetPlainParameter(index, plain);
}

void FunctionSection::InitParameter(std::uint32_t index, std::int32_t kind, float min, float max, float argument1,
                                    float argument2, bool inverted)
{
    ++mWrites;
    Cloner::InitParameter(index, kind, min, max, argument1, argument2, inverted);
}

void FunctionSection::SetParameterDiscreteRange(std::uint32_t index, std::uint32_t count, float start, float step)
{
    ++mWrites;
    Cloner::SetParameterDiscreteRange(index, count, start, step);
}

Functions& FunctionSection::GetCopy(std::uint32_t voice)
{
    Functions& copy = Cloner::GetCopy(voice);
    copy.Unpark();
    return copy;
}

dsp::ProcessContext FunctionSection::SliceFor(const dsp::ProcessContext& context, std::uint32_t voice) const
{
    dsp::ProcessContext slice = context;
    slice.mInputs = context.mInputs + voice * Functions::kInputCount;
    slice.mInputsNb = Functions::kInputCount;
    slice.mOutputs = context.mOutputs + voice * Functions::kOutputCount;
    slice.mOutputsNb = Functions::kOutputCount;
    return slice;
}

bool FunctionSection::RunVoice(const dsp::ProcessContext& context, std::uint32_t voice)
{
    Functions& copy = Cloner::GetCopy(voice);
    const dsp::ProcessContext slice = SliceFor(context, voice);
    if (copy.TryParkedBlock(slice, mWrites))
        return true;
    const bool ran = copy.Process(slice);
    if (ran)
        copy.NoteBlockRan(slice, mWrites);
    else
        copy.Unpark();
    return ran;
}

bool FunctionSection::ProcessVoices(const dsp::ProcessContext& context, std::span<const std::uint32_t> voices)
{
    if (!UpdateParameters(context))
        return false;
    if (context.mInputsNb != kSynthVoices * Functions::kInputCount ||
        context.mOutputsNb != kSynthVoices * Functions::kOutputCount || context.mInputs == nullptr ||
        context.mOutputs == nullptr)
        return false;
    bool allProcessed = true;
    for (const std::uint32_t voice : voices) {
        if (voice >= kSynthVoices) {
            allProcessed = false;
            continue;
        }
        allProcessed = RunVoice(context, voice) && allProcessed;
    }
    ClearChangedFlags();
    return allProcessed;
}

bool FunctionSection::DoProcess(const dsp::ProcessContext& context)
{
    std::array<std::uint32_t, kSynthVoices> all{};
    std::iota(all.begin(), all.end(), 0u);
    return ProcessVoices(context, all);
}

bool FilterSection::ProcessVoices(const dsp::ProcessContext& context, std::span<const std::uint32_t> voices)
{
    if (!UpdateParameters(context))
        return false;
    const bool processed = ProcessGroup(context, voices);
    // The cloner's changed flags go whenever its parameter update let the block through.
    ClearChangedFlags();
    return processed;
}

bool FilterSection::DoProcess(const dsp::ProcessContext& context)
{
    std::array<std::uint32_t, kSynthVoices> all{};
    std::iota(all.begin(), all.end(), 0u);
    return ProcessGroup(context, all);
}

bool FilterSection::ProcessGroup(const dsp::ProcessContext& context, std::span<const std::uint32_t> voices)
{
    constexpr std::uint32_t in = FilterSpreaded::kInputCount;
    constexpr std::uint32_t out = FilterSpreaded::kOutputCount;
    if (context.mInputsNb != kSynthVoices * in || context.mOutputsNb != kSynthVoices * out ||
        context.mInputs == nullptr || context.mOutputs == nullptr)
        return false;

    bool allProcessed = true;
    std::uint32_t filterCount = 0;
    std::uint32_t gatheredCount = 0;
    std::uint32_t seen = 0;
    for (const std::uint32_t voice : voices) {
        if (voice >= kSynthVoices) {
            allProcessed = false;
            continue;
        }
        if ((seen >> voice) & 1u)
            continue;
        seen |= 1u << voice;
        dsp::ProcessContext& slice = mSlices[voice];
        slice = context;
        slice.mInputs = context.mInputs + voice * in;
        slice.mInputsNb = in;
        slice.mOutputs = context.mOutputs + voice * out;
        slice.mOutputsNb = out;
        const std::uint32_t added =
            GetCopy(voice).AddToGroup(slice, mFilters.data() + filterCount, mContexts.data() + filterCount);
        if (added == 0) {
            allProcessed = false;
            continue;
        }
        filterCount += added;
        mGathered[gatheredCount++] = voice;
    }
    Filter::ProcessGroup(mFilters.data(), static_cast<int>(filterCount), mContexts.data());
    for (std::uint32_t k = 0; k < gatheredCount; ++k)
        GetCopy(mGathered[k]).FinishGroup();
    return allProcessed;
}

} // namespace Kestova::Processor
