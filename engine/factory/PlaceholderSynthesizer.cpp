/*
 * Keeps one normalized float per parameter index and renders no sound. SetParameter is the only
 * writer of the values once the constructor has zeroed them; GetParameter and the filter text read
 * back what it stored. Data blocks are refused, and the output queues answer null with a zero
 * count.
 */
#include "engine/factory/PlaceholderSynthesizer.h"

#include "engine/factory/FilterFrequencyText.h"

#include <algorithm>
#include <cmath>

namespace Kestova::Processor {

namespace {
constexpr std::uint32_t kMaxOutputs = 2;
}

PlaceholderSynthesizer::PlaceholderSynthesizer() : dsp::Module("", 0, kMaxOutputs), mValues(kParameterCount, 0.0f) {}

bool PlaceholderSynthesizer::SetParameter(std::uint32_t index, float normalized)
{
    if (index >= kParameterCount)
        return false;
    // NaN is tested first because std::clamp would let it through: its comparisons with NaN are
    // both false.
    mValues[index] = std::isnan(normalized) ? 0.0f : std::clamp(normalized, 0.0f, 1.0f);
    return true;
}

float PlaceholderSynthesizer::GetParameter(std::uint32_t index)
{
    return index < kParameterCount ? mValues[index] : 0.0f;
}

std::string PlaceholderSynthesizer::GetParameterName(std::uint32_t index)
{
    return index < kParameterCount ? "Placeholder_" + std::to_string(index) : std::string();
}

bool PlaceholderSynthesizer::SetParameterData(std::uint32_t, const void*, std::uint64_t)
{
    return false;
}

std::uint64_t PlaceholderSynthesizer::GetParameterData(std::uint32_t, const void** data)
{
    if (data != nullptr)
        *data = nullptr;
    return 0;
}

void PlaceholderSynthesizer::GetParameterDisplayText(std::uint32_t index, std::size_t size, char* text)
{
    if (size == 0 || text == nullptr)
        return;
    if (index == kFilterFreqIndex) {
        // The text depends on two stored values, so a change of the four-pole mode alters it even
        // when the frequency value stays put.
        FormatFilterFrequencyText(mValues[kFilterFreqIndex], mValues[kFilter4PoleModeIndex], size, text);
        return;
    }
    // Indices past the range also end here and get an empty string.
    text[0] = '\0';
}

bool PlaceholderSynthesizer::HandleImmediateMidi(std::uint8_t, std::uint8_t, std::uint8_t)
{
    return true;
}

ParameterPacket* PlaceholderSynthesizer::TakeOutputParameters(std::int32_t& count)
{
    count = 0;
    return nullptr;
}

DataMessage* PlaceholderSynthesizer::TakeOutputMessages(std::int32_t& count)
{
    count = 0;
    return nullptr;
}

void PlaceholderSynthesizer::OnSampleRateChanged(float) {}

// Stored values survive a reset, and markAllChanged has no effect.
void PlaceholderSynthesizer::OnReset(bool) {}

// Silence: the adapter has zeroed the outputs already.
bool PlaceholderSynthesizer::DoProcess(const dsp::ProcessContext&)
{
    return true;
}

} // namespace Kestova::Processor
