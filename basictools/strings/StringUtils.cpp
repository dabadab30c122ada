#include "basictools/strings/StringUtils.h"

#include <utf8.h>

#include <iterator>
#include <stdexcept>

namespace Kestova {

bool ReplaceAllInPlace(std::string& text, std::string_view from, std::string_view to)
{
    if (from.empty())
        return false;
    bool replaced = false;
    std::size_t position = 0;
    while ((position = text.find(from, position)) != std::string::npos) {
        text.replace(position, from.size(), to);
        position += to.size();
        replaced = true;
    }
    return replaced;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to)
{
    ReplaceAllInPlace(text, from, to);
    return text;
}

std::string SubstituteVariables(const std::string& text, const std::map<std::string, std::string>& variables)
{
    if (const auto exact = variables.find(text); exact != variables.end())
        return exact->second;

    std::string result = text;
    bool replaced = false;
    for (const auto& [name, value] : variables) {
        if (ReplaceAllInPlace(result, name, value))
            replaced = true;
    }
    if (replaced) {
        if (const auto exact = variables.find(result); exact != variables.end())
            return exact->second;
    }
    return result;
}

void SplitString(std::string_view text, std::string_view separator, bool exact, std::size_t maximum,
                 std::vector<std::string>& pieces)
{
    std::size_t added = 0;
    if (exact) {
        if (separator.empty()) {
            if (maximum > 0)
                pieces.emplace_back(text);
            return;
        }
        std::size_t start = text.starts_with(separator) ? separator.size() : 0;
        while (added < maximum) {
            const std::size_t end = text.find(separator, start);
            if (end == std::string_view::npos) {
                pieces.emplace_back(text.substr(start));
                return;
            }
            pieces.emplace_back(text.substr(start, end - start));
            ++added;
            start = end + separator.size();
        }
        return;
    }

    std::size_t start = text.find_first_not_of(separator);
    while (start != std::string_view::npos && added < maximum) {
        const std::size_t end = text.find_first_of(separator, start);
        pieces.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        ++added;
        if (end == std::string_view::npos)
            return;
        start = text.find_first_not_of(separator, end);
    }
}

std::u16string UTF8ToWString(std::string_view text)
{
    std::u16string result;
    result.reserve(text.size());
    try {
        utf8::utf8to16(text.begin(), text.end(), std::back_inserter(result));
    } catch (const utf8::exception&) {
        throw std::range_error("bad conversion");
    }
    return result;
}

std::string WStringToUTF8(std::u16string_view text)
{
    std::string result;
    result.reserve(text.size());
    try {
        utf8::utf16to8(text.begin(), text.end(), std::back_inserter(result));
    } catch (const utf8::exception&) {
        throw std::range_error("bad conversion");
    }
    return result;
}

} // namespace Kestova
