#pragma once

// The pictures of the playing widgets, drawn in the skin's colours at any pixel density: the four
// keys of the image-drawn keyboard, the joystick's grid of stick positions and the ribbon's thumb.
// The build writes them into the bundle's image folders (1x and 2x); tests draw them into a
// scratch folder of their own.

#include <juce_graphics/juce_graphics.h>

#include <string>

namespace Kestova::JuceKestovaLib::KeyPictures {

// Logical sizes, in pixels at 100 %.
inline constexpr int kWhiteWidth = 24;
inline constexpr int kWhiteHeight = 120;
inline constexpr int kBlackWidth = 14;
inline constexpr int kBlackHeight = 74;
inline constexpr int kStickSize = 96;
inline constexpr int kStickGrid = 5; // 5 x 5 positions: "stick_25.png"
inline constexpr int kThumbWidth = 12;
inline constexpr int kThumbHeight = 36;

enum class Key { kWhiteUp, kWhiteDown, kBlackUp, kBlackDown };

juce::Image DrawKey(Key key, float scale);
// Frame 1 .. 25 of the stick grid: column (frame - 1) % 5 from the left, row (frame - 1) / 5 from the top.
juce::Image DrawStick(int frame, float scale);
juce::Image DrawRibbonThumb(float scale);

// File names inside the picture folder.
inline const char* const kWhiteUpFile = "soft_white_up.png";
inline const char* const kWhiteDownFile = "soft_white_down.png";
inline const char* const kBlackUpFile = "soft_black_up.png";
inline const char* const kBlackDownFile = "soft_black_down.png";
inline const char* const kStickFile = "stick_25.png"; // frames stick_251.png .. stick_2525.png
inline const char* const kThumbFile = "ribbon_thumb.png";

// Writes one PNG through a temporary name in the file's folder and a rename.
bool WriteImage(const juce::Image& image, const juce::File& file, juce::String& error);

// Writes every picture at `scale` into `folder` (created when missing), each through a temporary
// name in the folder and a rename; false (and nothing half-written left) on a write failure.
bool WriteAll(const juce::File& folder, float scale, juce::String& error);

} // namespace Kestova::JuceKestovaLib::KeyPictures
