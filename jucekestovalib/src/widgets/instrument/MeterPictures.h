#pragma once

// The pictures of the image-drawn meters, drawn in the skin's colours at any pixel density: the
// compressor's gain-reduction bar as a strip of frames, frame k lit over (k - 1) / (frames - 1) of
// its length from the left (frame 1 dark, the last one full). The build writes them beside the
// playing widgets' pictures (1x and 2x); tests draw them into a scratch folder of their own.

#include <juce_graphics/juce_graphics.h>

namespace Kestova::JuceKestovaLib::MeterPictures {

// Logical size of the bar, in pixels at 100 %, and its frame count.
inline constexpr int kReductionWidth = 1036;
inline constexpr int kReductionHeight = 6;
inline constexpr int kReductionFrames = 64;
// The strip's name: its frames are "reduction1.png" .. "reduction64.png".
inline const char* const kReductionFile = "reduction.png";

// Frame 1 .. kReductionFrames of the bar; a frame outside them is drawn as the nearest one.
juce::Image DrawReductionFrame(int frame, float scale);

// Writes every frame at `scale` into `folder` (created when missing), each through a temporary
// name and a rename; false with `error` on a write failure.
bool WriteAll(const juce::File& folder, float scale, juce::String& error);

} // namespace Kestova::JuceKestovaLib::MeterPictures
