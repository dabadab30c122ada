#pragma once

// Clip operations for shading a keyboard's keys by whether they lie inside a note range: each
// removes from a graphics context's clip region the keys of one side of the range among a short
// span of notes, except where black keys of the other side cover them. Black keys cover parts of
// their white neighbours, so the border between two fills follows the key shapes. The key-range
// selector paints its root marker in two colours with them. Message thread (any graphics context).

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <cstdint>

namespace Kestova::JuceKestovaLib::KeyRangeShading {

// One rectangle per MIDI note in the keyboard's coordinates; empty for notes not on the keyboard.
using KeyBounds = std::array<juce::Rectangle<int>, 128>;

struct Range
{
    std::uint8_t first = 0; // a note is inside when first <= note <= last
    std::uint8_t last = 127;
    bool Contains(int note) const { return first <= note && note <= last; }
};

bool IsBlackNote(int note);

// The area the operation would exclude: the keys of the span on the removed side less the black
// keys of the span on the other side. No note when first > last; notes above 127 are ignored.
juce::RectangleList<int> KeysOutsideRange(const KeyBounds& keys, std::uint8_t first, std::uint8_t last, Range range);
juce::RectangleList<int> KeysInsideRange(const KeyBounds& keys, std::uint8_t first, std::uint8_t last, Range range);

// Excludes that area from `g`'s clip region (nothing is touched when it is empty).
void ExcludeKeysOutsideRange(const KeyBounds& keys, juce::Graphics& g, std::uint8_t first, std::uint8_t last, Range range);
void ExcludeKeysInsideRange(const KeyBounds& keys, juce::Graphics& g, std::uint8_t first, std::uint8_t last, Range range);

} // namespace Kestova::JuceKestovaLib::KeyRangeShading
