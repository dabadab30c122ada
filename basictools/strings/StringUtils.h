#pragma once

// Text helpers on UTF-8 byte strings used across the plug-in module. None keeps state.

#include <cstddef>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Kestova {

// Replaces every occurrence of `from`, scanning on after each inserted `to` (so a `to` that
// contains `from` cannot loop). Answers whether anything was replaced. An empty `from`
// replaces nothing.
bool ReplaceAllInPlace(std::string& text, std::string_view from, std::string_view to);
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to);

// A text that is exactly a variable name becomes its value; otherwise every name is replaced in
// map order and a result that is exactly a name becomes that name's value. Empty names are
// ignored.
std::string SubstituteVariables(const std::string& text, const std::map<std::string, std::string>& variables);

// exact: `separator` is a whole string and empty pieces count (one leading separator is
// skipped, a trailing one gives a final empty piece). Not exact: `separator` is a set of
// characters and only the non-empty runs between them are pieces. At most `maximum` pieces are
// appended to `pieces`.
void SplitString(std::string_view text, std::string_view separator, bool exact, std::size_t maximum,
                 std::vector<std::string>& pieces);
inline void SplitString(std::string_view text, std::string_view separator, bool exact,
                        std::vector<std::string>& pieces)
{
    SplitString(text, separator, exact, std::numeric_limits<std::size_t>::max(), pieces);
}

// The first key, in map order, that contains `text` or is contained in it.
template <typename Map>
bool FindFirstContainedKey(std::string_view text, const Map& map, std::string& key)
{
    key.clear();
    for (const auto& entry : map) {
        const std::string_view candidate = entry.first;
        if (candidate.find(text) != std::string_view::npos || text.find(candidate) != std::string_view::npos) {
            key = entry.first;
            return true;
        }
    }
    return false;
}

// UTF-8 <-> UTF-16 code units (the plug-in interface's string form). Invalid input throws
// std::range_error("bad conversion").
std::u16string UTF8ToWString(std::string_view text);
std::string WStringToUTF8(std::u16string_view text);

} // namespace Kestova
