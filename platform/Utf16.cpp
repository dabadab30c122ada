/*
 * Converts between UTF-8 and UTF-16, repairing bad input before or while it converts, so that the
 * unchecked utf8 functions, which do no validation, receive valid data.
 */
#include "platform/Utf16.h"

#include <utf8.h>

#include <algorithm>
#include <iterator>

namespace Kestova::Platform {

std::u16string ToUtf16(std::string_view utf8)
{
    // Most texts (parameter titles, units, names) are plain ASCII: each byte is its own unit.
    const bool ascii =
        std::all_of(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80u) == 0; });
    if (ascii)
        return std::u16string(utf8.begin(), utf8.end());
    std::string valid;
    valid.reserve(utf8.size());
    utf8::replace_invalid(utf8.begin(), utf8.end(), std::back_inserter(valid));
    std::u16string out;
    // A character never needs more UTF-16 units than it has UTF-8 bytes, so this reservation is
    // enough.
    out.reserve(valid.size());
    utf8::unchecked::utf8to16(valid.begin(), valid.end(), std::back_inserter(out));
    return out;
}

std::string FromUtf16(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    auto it = utf16.begin();
    while (it != utf16.end()) {
        std::uint32_t unit = *it++;
        std::uint32_t codePoint = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. When no low half
            // follows, the next unit is not consumed and is decoded by itself in the next round.
            if (it != utf16.end() && *it >= 0xDC00 && *it <= 0xDFFF)
                codePoint = 0x10000 + ((unit - 0xD800) << 10) + (static_cast<std::uint32_t>(*it++) - 0xDC00);
            else
                codePoint = 0xFFFD;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            codePoint = 0xFFFD;
        }
        utf8::unchecked::append(codePoint, std::back_inserter(out));
    }
    return out;
}

} // namespace Kestova::Platform
