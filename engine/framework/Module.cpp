#include "engine/framework/Module.h"

namespace Kestova::dsp {

Module::Module(std::string name, std::uint32_t maxInputs, std::uint32_t maxOutputs)
    : mName(std::move(name)), mMaxInputs(maxInputs), mMaxOutputs(maxOutputs)
{
}

Module::~Module() = default;

void Module::SetSampleRate(float sampleRate)
{
    if (!(sampleRate >= kMinSampleRate) || sampleRate > GetMaxSampleRate())
        return;
    OnSampleRateChanged(sampleRate);
    Reset(true);
}

void Module::Reset(bool markAllChanged)
{
    OnReset(markAllChanged);
    mNeedsUpdate = true;
}

bool Module::Process(const ProcessContext& context)
{
    if (!AcceptsChannels(context))
        return false;
    const bool processed = DoProcess(context);
    mNeedsUpdate = false;
    return processed;
}

} // namespace Kestova::dsp
