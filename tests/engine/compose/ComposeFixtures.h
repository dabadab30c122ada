#pragma once

#include "engine/compose/ModuleContainer.h"
#include "engine/framework/UnitModule.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ZephTest {

using Kestova::dsp::ProcessContext;

// A leaf module with N plain parameters "P0".."P<N-1>" that counts what the framework asks of
// it. Its block writes (1 + P0) x the first input (or 1 without inputs) into every output
// channel, so a test can tell which module wrote a channel and with which value.
template <std::uint32_t N>
class CountedUnit : public Kestova::dsp::UnitModule
{
public:
    explicit CountedUnit(std::string name = {}, std::uint32_t maxInputs = 1, std::uint32_t maxOutputs = 2)
        : UnitModule(std::move(name), maxInputs, maxOutputs, Names())
    {
    }

    int sampleRateChanges = 0;
    int resets = 0;
    int updates = 0;
    int blocks = 0;
    bool runBlocks = true;
    std::uint32_t lastInputsNb = 0;
    std::array<float*, 40> lastInputs{}; // fixed: blocks must not allocate

protected:
    void OnSampleRateChanged(float) override { ++sampleRateChanges; }
    void OnReset(bool) override { ++resets; }
    bool UpdateParameters(const ProcessContext&) override
    {
        ++updates;
        return runBlocks;
    }
    bool DoProcess(const ProcessContext& context) override
    {
        ++blocks;
        lastInputsNb = context.mInputsNb;
        for (std::uint32_t i = 0; i < context.mInputsNb && i < lastInputs.size(); ++i)
            lastInputs[i] = context.mInputs[i];
        const float gain = 1.0f + (N > 0 ? GetPlain(0) : 0.0f);
        for (std::uint32_t frame = 0; frame < context.mFrames; ++frame) {
            const float in = context.mInputsNb > 0 && context.mInputs[0] ? context.mInputs[0][frame] : 1.0f;
            for (std::uint32_t channel = 0; channel < context.mOutputsNb; ++channel)
                context.mOutputs[channel][frame] = gain * in;
        }
        return true;
    }

private:
    static std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (std::uint32_t i = 0; i < N; ++i)
            names.push_back("P" + std::to_string(i));
        return names;
    }
};

// A concrete container that runs every member on its own context, in order.
template <typename... Members>
class TestContainer : public Kestova::dsp::ModuleContainer<Members...>
{
public:
    template <typename... MemberArguments>
    TestContainer(std::string name, const std::vector<std::string>& own, MemberArguments&&... memberArguments)
        : Kestova::dsp::ModuleContainer<Members...>(std::move(name), 8, 8, own,
                                                    std::forward<MemberArguments>(memberArguments)...)
    {
    }

    int sampleRateChanges = 0;
    int resets = 0;
    int updates = 0;
    int blocks = 0;
    bool runBlocks = true;
    std::array<bool, 8> changedAtUpdate{};

protected:
    void OnSampleRateChanged(float) override { ++sampleRateChanges; }
    void OnReset(bool) override { ++resets; }
    bool UpdateParameters(const ProcessContext&) override
    {
        ++updates;
        for (std::uint32_t j = 0; j < this->OwnParameterCount() && j < changedAtUpdate.size(); ++j)
            changedAtUpdate[j] = this->IsOwnChanged(j);
        return runBlocks;
    }
    bool DoProcess(const ProcessContext& context) override
    {
        ++blocks;
        this->ForEachMember([&](auto& member) { member.Process(context); });
        return true;
    }
};

} // namespace ZephTest
