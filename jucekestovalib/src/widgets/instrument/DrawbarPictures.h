#pragma once

// The drawbar wave drawer's pictures, drawn in code: drawbar k (1.png .. 9.png) is a long shaft
// with a rounded tab at its lower end, the tabs coloured as an organ's drawbars are (brown for the
// sub-octaves, white for the octaves, black for the other harmonics). The key-images tool writes
// them at build time; the tests write them into their own folders.

#include <juce_graphics/juce_graphics.h>

namespace Kestova::JuceKestovaLib::DrawbarPictures {

inline constexpr int kCount = 9;
inline constexpr int kWidth = 36;   // at scale 1
inline constexpr int kHeight = 160; // at scale 1

// The tab's colour of drawbar k (1 .. 9).
juce::Colour TabColour(int k);
juce::Image Draw(int k, float scale);
// Writes 1.png .. 9.png at `scale` into `folder` (created when missing), each through a temporary
// name and a rename; false with `error` set on a failure.
bool WriteAll(const juce::File& folder, float scale, juce::String& error);

} // namespace Kestova::JuceKestovaLib::DrawbarPictures
