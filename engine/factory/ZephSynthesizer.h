#pragma once

#include "engine/synth/ZephProcessor.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Kestova::Processor {

// The product synthesizer as the processor adapter calls it: the few adapter-facing forms the
// synthesizer spells differently, forwarded without behaviour of their own.
class ZephSynthesizer final : public ZephProcessor
{
public:
    using ZephProcessor::GetParameterData;
    using ZephProcessor::GetParameterDisplayText;

    std::uint64_t GetParameterData(std::uint32_t index, const void** block)
    {
        const void* data = nullptr;
        std::uint64_t size = 0;
        GetParameterData(index, data, size);
        if (block != nullptr)
            *block = data;
        return size;
    }

    void GetParameterDisplayText(std::uint32_t index, std::size_t bufferSize, char* text)
    {
        GetParameterDisplayText(index, static_cast<std::uint32_t>(bufferSize), text);
    }

    // Every name comes from the module tree's construction: the adapter may build them once.
    static constexpr bool kFixedParameterNames = true;

    // The parameters the adapter numbers after its own (the functions' loop ranges).
    static constexpr std::uint32_t kExtraParameterCount = kLoopParameterCount;
    std::string GetExtraParameterName(std::uint32_t index) const { return GetLoopParameterName(index); }
    bool SetExtraParameter(std::uint32_t index, float normalized) { return SetLoopParameter(index, normalized); }
    float GetExtraParameter(std::uint32_t index) { return GetLoopParameter(index); }
    dsp::ModuleParameter* FindExtraParameter(std::uint32_t index) { return FindLoopParameter(index); }

    bool HandleImmediateMidi(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
    {
        return HandleMidiEvent(status, data1, data2);
    }
};

} // namespace Kestova::Processor
