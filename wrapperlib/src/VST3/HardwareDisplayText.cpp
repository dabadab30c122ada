#include "wrapperlib/src/VST3/HardwareDisplayText.h"

#include <utf8.h>

#include <iterator>

namespace Kestova::WrapperLib {

namespace {

// Broken sequences become U+FFFD, so the display gets valid text and the cut below can walk
// whole characters.
std::string Repaired(std::string_view text)
{
    if (utf8::is_valid(text.begin(), text.end()))
        return std::string(text);
    std::string repaired;
    repaired.reserve(text.size() + 4);
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(repaired));
    return repaired;
}

// Keeps the characters that end within `maxBytes`; `text` is valid UTF-8.
std::string CutValid(std::string text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    auto it = text.begin();
    auto kept = it;
    while (it != text.end()) {
        utf8::unchecked::next(it);
        if (static_cast<std::size_t>(it - text.begin()) > maxBytes)
            break;
        kept = it;
    }
    text.erase(kept, text.end());
    return text;
}

} // namespace

std::string CutToUtf8Bytes(std::string_view text, std::size_t maxBytes)
{
    return CutValid(Repaired(text), maxBytes);
}

std::string FormatHardwareDisplayText(std::string_view title, std::string_view value)
{
    std::string first = Repaired(title);
    if (first.size() < kDisplayTitleColonBelow)
        first += ':';
    else
        first = CutValid(std::move(first), kDisplayLineBytes);
    return first + "\n " + CutValid(Repaired(value), kDisplayValueBytes);
}

} // namespace Kestova::WrapperLib
