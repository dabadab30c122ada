#pragma once

// The full-strength colours that drawing tests paint with and probe for.

#include <juce_graphics/juce_graphics.h>

namespace ZephTest {

inline const juce::Colour kRed(0xFFFF0000u);
inline const juce::Colour kGreen(0xFF00FF00u);
inline const juce::Colour kBlue(0xFF0000FFu);
inline const juce::Colour kClear(0x00000000u);

} // namespace ZephTest
