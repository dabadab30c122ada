/*
 * Provides a small module for the framework tests together with a block of audio for it to fill.
 * The module counts and stores what the framework's hooks pass to it, so a test can look at its
 * public fields after a call. A gain change travels from the parameter through UpdateParameters
 * into the smoother's target, and DoProcess then writes the smoothed gain to the outputs, which
 * makes the timing of the glide visible in the samples.
 */
#pragma once

#include "engine/framework/Smoother.h"
#include "engine/framework/UnitModule.h"

#include <array>
#include <cstdint>
#include <string>

namespace ZephTest {

// A leaf module that records what the framework asks of it. Parameters:
// 0 "Freq"  exponential curve (k 4.5) over 20..20000 Hz
// 1 "Mode"  five discrete values 0..4
// 2 "Gain"  plain 0..1, smoothed per sample into every output channel
class ProbeModule : public Kestova::dsp::UnitModule
{
public:
    static constexpr std::uint32_t kFreq = 0;
    static constexpr std::uint32_t kMode = 1;
    static constexpr std::uint32_t kGain = 2;
    // 47.52 samples at 48 kHz: a full glide ends on the 48th sample.
    static constexpr float kGainGlideSeconds = 0.00099f;

    explicit ProbeModule(std::string name = "Filter", std::uint32_t maxInputs = 1, std::uint32_t maxOutputs = 2)
        : UnitModule(std::move(name), maxInputs, maxOutputs, {"Freq", "Mode", "Gain"})
    {
        InitParameter(kFreq, 4, 20.0f, 20000.0f, 4.5f, 0.5f, false);
        // A discrete parameter is set by count, start and step, so it does not go through
        // InitParameter like the other two.
        Parameter(kMode).SetDiscreteRange(5, 0.0f, 1.0f);
        InitParameter(kGain, 0, 0.0f, 1.0f, 0.0f, 0.5f, false);
    }

    int sampleRateChanges = 0;
    float lastSampleRate = 0.0f;
    int resets = 0;
    bool lastResetMarkedAll = false;
    int blocksRun = 0;
    int parameterUpdates = 0;
    // Returned from UpdateParameters, so a test can make that hook answer false.
    bool runBlocks = true;
    std::array<bool, 3> changedAtUpdate{};
    // Starts at -1, outside the mode's 0..4, so a test can tell that no update has happened yet.
    float modeAtUpdate = -1.0f;

protected:
    void OnSampleRateChanged(float sampleRate) override
    {
        ++sampleRateChanges;
        lastSampleRate = sampleRate;
        mGain.mSampleRate = sampleRate;
        // One step per call, because DoProcess calls Next once for every frame. UpdateCoefficients
        // comes last since it works from the rate and the step count set above.
        mGain.mStepCount = 1;
        mGain.UpdateCoefficients();
    }

    void OnReset(bool markAllChanged) override
    {
        ++resets;
        lastResetMarkedAll = markAllChanged;
    }

    bool UpdateParameters(const Kestova::dsp::ProcessContext&) override
    {
        ++parameterUpdates;
        // The flags are copied during the update, so a test can still read what this hook saw
        // after the block has finished.
        for (std::uint32_t i = 0; i < changedAtUpdate.size(); ++i)
            changedAtUpdate[i] = IsChanged(i);
        if (IsChanged(kGain))
            mGain.SetTarget(GetPlain(kGain));
        modeAtUpdate = GetPlain(kMode);
        return runBlocks;
    }

    bool DoProcess(const Kestova::dsp::ProcessContext& context) override
    {
        ++blocksRun;
        for (std::uint32_t frame = 0; frame < context.mFrames; ++frame) {
            // Taken once per frame, outside the channel loop. Inside it, two outputs would advance
            // the glide twice per frame and get different values.
            const float gain = mGain.Next();
            for (std::uint32_t channel = 0; channel < context.mOutputsNb; ++channel)
                context.mOutputs[channel][frame] = gain;
        }
        return true;
    }

private:
    Kestova::dsp::SmootherSRL mGain{kGainGlideSeconds};
};

// One block's worth of host-owned channels for a ProbeModule.
struct ProbeBlock
{
    // At 48 kHz this is one millisecond, just long enough for a full gain glide to end on the last
    // frame.
    static constexpr std::uint32_t kFrames = 48;
    std::array<float, kFrames> left{};
    std::array<float, kFrames> right{};
    // These pointers refer to the arrays of this same object, so a block has to be used where it
    // was constructed; a copy would still point at the arrays of its source.
    std::array<float*, 2> outputs{left.data(), right.data()};
    Kestova::dsp::ProcessContext context;

    ProbeBlock()
    {
        context.mOutputs = outputs.data();
        context.mOutputsNb = 2;
        context.mFrames = kFrames;
    }
};

} // namespace ZephTest
