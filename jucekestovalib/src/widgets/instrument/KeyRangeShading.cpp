/*
 * Gathers the keys on one side of a range, cuts the other side's black keys out of them, and
 * returns the area or excludes it from a clip region. The inside and outside variants share one
 * pass and differ in a single flag, so a change there affects both.
 */
#include "jucekestovalib/src/widgets/instrument/KeyRangeShading.h"

namespace Kestova::JuceKestovaLib::KeyRangeShading {

namespace {

// `removeInside`: the keys inside the range go, black keys outside stay; else the mirror.
juce::RectangleList<int> Removal(const KeyBounds& keys, std::uint8_t first, std::uint8_t last, Range range,
                                 bool removeInside)
{
    juce::RectangleList<int> removal;
    juce::RectangleList<int> keep;
    // The int counter can pass 255, so the loop ends even when last is 255.
    for (int note = first; note <= last && note < static_cast<int>(keys.size()); ++note) {
        const juce::Rectangle<int>& key = keys[static_cast<std::size_t>(note)];
        const bool removed = range.Contains(note) == removeInside;
        if (removed)
            removal.add(key);
        else if (IsBlackNote(note))
            keep.add(key);
    }
    // Subtraction waits until the whole span is collected, because a black key may come after the
    // white key it covers: 61 follows 60.
    for (int i = keep.getNumRectangles() - 1; i >= 0 && !removal.isEmpty(); --i)
        removal.subtract(keep.getRectangle(i));
    return removal;
}

void Exclude(juce::Graphics& g, const juce::RectangleList<int>& area)
{
    for (const juce::Rectangle<int>& r : area)
        g.excludeClipRegion(r);
}

} // namespace

bool IsBlackNote(int note)
{
    // The second modulo keeps negative notes in 0 .. 11: -1 gives 11.
    const int pitchClass = ((note % 12) + 12) % 12;
    return pitchClass == 1 || pitchClass == 3 || pitchClass == 6 || pitchClass == 8 || pitchClass == 10;
}

juce::RectangleList<int> KeysOutsideRange(const KeyBounds& keys, std::uint8_t first, std::uint8_t last, Range range)
{
    return Removal(keys, first, last, range, false);
}

juce::RectangleList<int> KeysInsideRange(const KeyBounds& keys, std::uint8_t first, std::uint8_t last, Range range)
{
    return Removal(keys, first, last, range, true);
}

void ExcludeKeysOutsideRange(const KeyBounds& keys, juce::Graphics& g, std::uint8_t first, std::uint8_t last, Range range)
{
    Exclude(g, KeysOutsideRange(keys, first, last, range));
}

void ExcludeKeysInsideRange(const KeyBounds& keys, juce::Graphics& g, std::uint8_t first, std::uint8_t last, Range range)
{
    Exclude(g, KeysInsideRange(keys, first, last, range));
}

} // namespace Kestova::JuceKestovaLib::KeyRangeShading
