#pragma once

// A function section with a voice slot's channels for every voice, driven block by block as the
// synthesizer drives it: in every voice four one-shots at different rates, functions 1 and 3
// enabled.

#include "engine/framework/BlockSize.h"
#include "engine/synth/VoiceSections.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace ZephTest {

struct FunctionSectionRig
{
    using FunctionSection = Kestova::Processor::FunctionSection;
    using Functions = Kestova::Processor::Functions;
    using ZephFunction = Kestova::Processor::ZephFunction;
    static constexpr std::uint32_t kSlots = Kestova::Processor::kSynthVoices;

    explicit FunctionSectionRig(float rate = 48000.0f) : frames(Kestova::dsp::GetBlockSizeForSampleRate(rate))
    {
        section->SetSampleRate(rate);
        for (auto& channel : inputs) {
            channel.assign(frames, 0.0f);
            in.push_back(channel.data());
        }
        for (auto& channel : outputs) {
            channel.assign(frames, 0.0f);
            out.push_back(channel.data());
        }
        context.mInputs = in.data();
        context.mInputsNb = static_cast<std::uint32_t>(in.size());
        context.mOutputs = out.data();
        context.mOutputsNb = static_cast<std::uint32_t>(out.size());
        context.mFrames = frames;
        context.mTempo = 120.0f;
        for (std::uint32_t k = 0; k < 4; ++k) {
            const std::uint32_t base = Functions::kParametersPerFunction * k;
            section->SetPlainParameter(base + ZephFunction::Generator::kRateUnSynced,
                                       5.0f + 7.0f * static_cast<float>(k));
            section->SetPlainParameter(base + ZephFunction::Generator::kPointY + 1, 0.2f * static_cast<float>(k + 1));
            section->SetParameter(base + ZephFunction::kEnable, k % 2 == 0 ? 1.0f : 0.0f);
            section->SetParameter(base + ZephFunction::kRealAmount, 0.8f);
        }
    }

    // Function k's amount input of a voice, for the whole block.
    void Amount(std::uint32_t voice, std::uint32_t k, float value)
    {
        auto& channel = inputs[voice * Functions::kInputCount + 4 + k];
        std::fill(channel.begin(), channel.end(), value);
        inputsTouched = true;
    }

    // One block of `voices`, telling the section whether the owner kept its records (no input
    // written since the last block).
    bool Block(std::span<const std::uint32_t> voices)
    {
        section->SetVoiceRecordsKept(!inputsTouched);
        inputsTouched = false;
        return section->ProcessVoices(context, voices);
    }

    std::unique_ptr<FunctionSection> section = std::make_unique<FunctionSection>();
    std::uint32_t frames;
    std::vector<std::vector<float>> inputs{kSlots * Functions::kInputCount};
    std::vector<std::vector<float>> outputs{kSlots * Functions::kOutputCount};
    std::vector<float*> in;
    std::vector<float*> out;
    Kestova::dsp::ProcessContext context;
    bool inputsTouched = false; // since the last block: the owner does not keep the records
};

} // namespace ZephTest
