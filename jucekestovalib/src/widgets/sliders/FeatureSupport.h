#pragma once

// What the slider features share: the attribute reader (element, then its style), the run-time
// attribute entries of integer members, and the MIDI-learn tint of the painted parameter.

#include "jucekestovalib/src/DeclarativeUI/AttributeTable.h"
#include "jucekestovalib/src/widgets/sliders/ISlider.h"
#include "jucekestovalib/src/widgets/sliders/SliderReaders.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

class FeatureReader : public ViewAttributeReader
{
public:
    using ViewAttributeReader::ViewAttributeReader;
    // A non-negative whole number; the expression's value truncated toward zero.
    std::uint64_t Unsigned(std::string_view name, std::uint64_t absent) const
    {
        const float value = Number(name, std::nanf(""));
        if (std::isnan(value))
            return absent;
        return value <= 0.0f ? 0u : static_cast<std::uint64_t>(value);
    }
};

template <typename Holder, typename Integer>
AttributeEntry IntMemberEntry(Integer Holder::*member, Integer defaultValue)
{
    const bool isUnsigned = std::is_unsigned_v<Integer>;
    return AttributeEntry{
        isUnsigned ? AttributeKind::UInt64 : AttributeKind::Int,
        AttributeValue(defaultValue),
        [member](const AttributesHolder& holder) { return AttributeValue(HolderAs<Holder>(holder).*member); },
        [member](AttributesHolder& holder, const AttributeValue& value) {
            if constexpr (std::is_unsigned_v<Integer>)
                HolderAs<Holder>(holder).*member = static_cast<Integer>(value.ToUInt64());
            else
                HolderAs<Holder>(holder).*member = static_cast<Integer>(value.ToInt32());
        },
        {},
        0,
    };
}

// The tint of the painted parameter's binding while MIDI learn is shown (transparent otherwise).
inline juce::Colour PaintedLearnColour(const ISlider& slider)
{
    const auto& entries = slider.GetEntries();
    if (entries.empty())
        return UnsetColour();
    const std::size_t index = slider.mPaintedIndex < entries.size() ? static_cast<std::size_t>(slider.mPaintedIndex) : 0;
    return entries[index].mAssignable->GetOverlayColour();
}

// MIDI learn over the painted parameter's binding: frames the slider when it is the learn (or
// macro) target and answers the tint the caller fills with, with the graphics' colour set to it;
// transparent outside MIDI learn, with nothing drawn.
inline juce::Colour PaintedLearnOverlay(const ISlider& slider, juce::Graphics& g)
{
    const auto& entries = slider.GetEntries();
    if (entries.empty())
        return UnsetColour();
    const std::size_t index = slider.mPaintedIndex < entries.size() ? static_cast<std::size_t>(slider.mPaintedIndex) : 0;
    const MidiAssignable& assignable = *entries[index].mAssignable;
    return assignable.PaintOverlay(g) ? assignable.GetOverlayColour() : UnsetColour();
}

// Reads a parameter's 8-byte-aligned float block, or its value as one float.
inline std::vector<float> FloatsOf(const std::vector<std::uint8_t>& bytes)
{
    std::vector<float> values(bytes.size() / sizeof(float));
    if (!values.empty())
        std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
    return values;
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
