#pragma once

#include "engine/framework/Module.h"
#include "engine/interface/KestovaProcessorInterface.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Kestova::Processor {

// PLACEHOLDER: stands in for the product synthesizer (ZephProcessor) inside zephProcessor.so
// until that synthesizer is wired in through EngineSynthesizer.h. It owns the synthesizer's whole
// engine index range (0-3192) as stored normalized values, answers the filter "Freq" tooltip and
// renders silence, so the module's entry, interface records and host protocol are complete and
// testable. Remove it once ZephProcessor takes its place.
class PlaceholderSynthesizer : public dsp::Module
{
public:
    static constexpr std::uint32_t kParameterCount = 3193;
    static constexpr std::uint32_t kFilterFreqIndex = 25;
    static constexpr std::uint32_t kFilter4PoleModeIndex = 27;

    PlaceholderSynthesizer();

    std::uint32_t GetParameterCount() const { return kParameterCount; }
    // Stores the value clamped to 0..1 (NaN as 0); false past the range.
    bool SetParameter(std::uint32_t index, float normalized) override;
    float GetParameter(std::uint32_t index) override;
    // "Placeholder_<index>"; empty past the range.
    std::string GetParameterName(std::uint32_t index) override;

    bool SetParameterData(std::uint32_t index, const void* data, std::uint64_t size);
    std::uint64_t GetParameterData(std::uint32_t index, const void** data);
    void GetParameterDisplayText(std::uint32_t index, std::size_t size, char* text);
    bool HandleImmediateMidi(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    ParameterPacket* TakeOutputParameters(std::int32_t& count);
    DataMessage* TakeOutputMessages(std::int32_t& count);
    std::int32_t GetAdditionalLatency() const { return 0; }

protected:
    void OnSampleRateChanged(float sampleRate) override;
    void OnReset(bool markAllChanged) override;
    bool DoProcess(const dsp::ProcessContext& context) override;

private:
    std::vector<float> mValues;
};

} // namespace Kestova::Processor
