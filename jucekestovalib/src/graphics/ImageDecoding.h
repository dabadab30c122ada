#pragma once

// Decoding of skin image files that survives malformed input. JUCE's PNG and JPEG loaders, as
// built against the system's libpng and libjpeg, return from the libraries' fatal-error
// callbacks, which those libraries do not allow: a truncated or garbage file then crashes the
// process; JUCE's GIF decoder reads before its buffer on every file. PNG, JPEG and GIF are
// therefore decoded here through libpng, libjpeg and giflib with their errors handled; no other
// bitmap format is a skin image.

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace Kestova::JuceKestovaLib::ImageDecoding {

// Images wider or taller than this are refused rather than allocated from a forged header.
inline constexpr unsigned kMaxSide = 8192;

bool IsPng(const void* data, std::size_t size);
bool IsJpeg(const void* data, std::size_t size);
bool IsGif(const void* data, std::size_t size);

// A null image for anything that is not a complete, decodable image.
juce::Image DecodeImage(const void* data, std::size_t size);
juce::Image DecodeImageFile(const juce::File& file);

} // namespace Kestova::JuceKestovaLib::ImageDecoding
