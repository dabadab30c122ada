#pragma once

// The two-line text a controller keyboard's display shows for a title and a value: 16 bytes a
// line at most. Lengths are counted in bytes, and a cut never splits a UTF-8 sequence. Pure;
// any thread (not the audio thread: it allocates).

#include <cstddef>
#include <string>
#include <string_view>

namespace Kestova::WrapperLib {

// Titles shorter than this get a ':' after them; longer ones are cut to kDisplayLineBytes.
constexpr std::size_t kDisplayTitleColonBelow = 15;
constexpr std::size_t kDisplayLineBytes = 16;
// The value line starts with a space, so the value keeps one byte less.
constexpr std::size_t kDisplayValueBytes = 15;

// First line: a title of fewer than 15 bytes followed by ':', otherwise the title cut to 16
// bytes. Then "\n " and the value cut to 15 bytes. Invalid UTF-8 is repaired (U+FFFD) first.
std::string FormatHardwareDisplayText(std::string_view title, std::string_view value);

// `text` cut to at most `maxBytes` bytes at a character boundary; invalid UTF-8 repaired first.
std::string CutToUtf8Bytes(std::string_view text, std::size_t maxBytes);

} // namespace Kestova::WrapperLib
