#pragma once

#include "engine/framework/BlockSize.h"
#include "engine/framework/ProcessContext.h"

#include <cstdint>
#include <string>

namespace Kestova::dsp {

// A piece of the engine's signal path: a name (the prefix of its parameter names), channel
// limits, a parameter index space and block processing. Built with its processor and used
// only on the thread that calls that processor. Processing never locks or allocates: buffers
// are laid out in OnSampleRateChanged.
class Module
{
public:
    Module(std::string name, std::uint32_t maxInputs, std::uint32_t maxOutputs);
    virtual ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // Runs OnSampleRateChanged and a full reset for a rate in [kMinSampleRate, GetMaxSampleRate()];
    // any other rate (above the maximum, below the minimum, 0, negative, NaN) is ignored.
    virtual void SetSampleRate(float sampleRate);
    virtual float GetMaxSampleRate() const { return kMaxSampleRate; }
    // Clears running state (delay lines, voices).
    virtual void Clear() {}
    virtual void Reset(bool markAllChanged);
    virtual bool SetParameter(std::uint32_t index, float normalized) = 0;
    virtual float GetParameter(std::uint32_t index) = 0;
    virtual std::string GetParameterName(std::uint32_t index) = 0;
    // Appends GetParameterName(index) to `out`: a container builds a parameter's whole name in
    // one string instead of a temporary per level (a plug-in asks for thousands at its start).
    // A module that overrides this keeps it equal to its GetParameterName.
    virtual void AppendParameterName(std::uint32_t index, std::string& out) { out += GetParameterName(index); }
    // Renders one block when the context's channel counts are within this module's limits;
    // answers false without processing otherwise.
    virtual bool Process(const ProcessContext& context);

    const std::string& GetName() const { return mName; }
    std::uint32_t GetMaxInputs() const { return mMaxInputs; }
    std::uint32_t GetMaxOutputs() const { return mMaxOutputs; }
    bool NeedsUpdate() const { return mNeedsUpdate; }

protected:
    virtual void OnSampleRateChanged(float sampleRate) = 0;
    virtual void OnReset(bool markAllChanged) = 0;
    virtual bool DoProcess(const ProcessContext& context) = 0;

    bool AcceptsChannels(const ProcessContext& context) const
    {
        return context.mInputsNb <= mMaxInputs && context.mOutputsNb <= mMaxOutputs;
    }
    void SetNeedsUpdate(bool needsUpdate) { mNeedsUpdate = needsUpdate; }
    // The running state of a module of the same type and set-up (see the subclasses' state
    // copies): here the update flag; name and channel limits are set-up.
    void CopyModuleState(const Module& other) { mNeedsUpdate = other.mNeedsUpdate; }
    // For composites whose limits follow from members built after this base part.
    void SetChannelLimits(std::uint32_t maxInputs, std::uint32_t maxOutputs)
    {
        mMaxInputs = maxInputs;
        mMaxOutputs = maxOutputs;
    }

private:
    std::string mName;
    std::uint32_t mMaxInputs;
    std::uint32_t mMaxOutputs;
    bool mNeedsUpdate = true; // set by every reset, cleared after each block that ran
};

} // namespace Kestova::dsp
