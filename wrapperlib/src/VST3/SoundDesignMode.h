#pragma once

// The sound designers' switch: a marker file beside the shared preset folder. While it reads
// anything but "0" (an empty file counts as on), presets are saved as factory presets.
// Message thread.

#include <cstdint>
#include <string>

namespace Kestova::WrapperLib {

// <program data>/Kestova/sounddesignmode.txt.
std::string GetSoundDesignMarkerPath();

// Whether the marker exists (low byte) and whether it says on (next byte).
std::uint32_t IsSoundDesignMode(const std::string& markerPath);
inline bool IsSoundDesignMarkerPresent(std::uint32_t flags) { return (flags & 0xFFu) != 0; }
inline bool IsSoundDesignMarkerOn(std::uint32_t flags) { return ((flags >> 8) & 0xFFu) != 0; }

// Writes "1" or "0" (through a temporary file); false, with the marker as it was, when the file
// cannot be written.
bool WriteSoundDesignMode(const std::string& markerPath, bool on);

} // namespace Kestova::WrapperLib
