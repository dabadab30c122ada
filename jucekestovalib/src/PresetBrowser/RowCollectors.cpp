#include "jucekestovalib/src/PresetBrowser/RowCollectors.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Kestova::JuceKestovaLib {

namespace {

std::string Text(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}

} // namespace

int CollectFirstText(void* target, int columns, char** texts, char**)
{
    if (columns >= 1)
        *static_cast<std::string*>(target) = Text(texts[0]);
    return 0;
}

int CollectAllTexts(void* target, int columns, char** texts, char**)
{
    auto* list = static_cast<TextList*>(target);
    for (int c = 0; c < columns; ++c)
        if (texts[c] != nullptr)
            list->emplace_back(texts[c]);
    return 0;
}

int CollectFirstUnsigned(void* target, int columns, char** texts, char**)
{
    if (columns != 1 || texts[0] == nullptr)
        return 1;
    const char* begin = texts[0];
    const char* end = begin + std::strlen(begin);
    std::uint32_t value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end || begin == end)
        return 1;
    *static_cast<unsigned*>(target) = value;
    return 0;
}

int CollectGroupedTexts(void* target, int columns, char** texts, char**)
{
    if (columns < 2 || texts[0] == nullptr || texts[1] == nullptr)
        return 0;
    (*static_cast<GroupedTexts*>(target))[texts[1]].emplace_back(texts[0]);
    return 0;
}

int CollectTextPairs(void* target, int columns, char** texts, char**)
{
    if (columns != 2)
        return 0;
    static_cast<std::vector<std::pair<std::string, std::string>>*>(target)->emplace_back(Text(texts[0]), Text(texts[1]));
    return 0;
}

int CollectTextSet(void* target, int columns, char** texts, char**)
{
    if (columns >= 1 && texts[0] != nullptr)
        static_cast<std::set<std::string>*>(target)->insert(texts[0]);
    return 0;
}

int CollectTextAndFlag(void* target, int columns, char** texts, char**)
{
    if (columns != 2)
        return 0;
    auto* pair = static_cast<std::pair<std::string, bool>*>(target);
    pair->first = Text(texts[0]);
    pair->second = Text(texts[1]) != "0";
    return 0;
}

int CollectTextMap(void* target, int columns, char** texts, char**)
{
    if (columns < 2 || texts[0] == nullptr || texts[1] == nullptr)
        return 0;
    static_cast<std::map<std::string, std::string>*>(target)->emplace(texts[0], texts[1]);
    return 0;
}

int CollectIntAndText(void* target, int columns, char** texts, char**)
{
    if (columns != 2)
        return 0;
    auto* pair = static_cast<std::pair<int, std::string>*>(target);
    pair->first = texts[0] != nullptr ? std::atoi(texts[0]) : 0;
    pair->second = Text(texts[1]);
    return 0;
}

int CollectSingleColumnList(void* target, int columns, char** texts, char**)
{
    if (columns != 1)
        return 1;
    static_cast<TextList*>(target)->push_back(Text(texts[0]));
    return 0;
}

int CollectTextList(void* target, int columns, char** texts, char**)
{
    if (columns >= 1 && texts[0] != nullptr)
        static_cast<TextList*>(target)->emplace_back(texts[0]);
    return 0;
}

namespace {

// The whole text as a signed 32-bit decimal.
bool ParseInt(const char* text, int& value)
{
    if (text == nullptr || *text == '\0')
        return false;
    const char* end = text + std::strlen(text);
    const auto [stop, error] = std::from_chars(text, end, value);
    return error == std::errc() && stop == end;
}

} // namespace

int CollectIntTriples(void* target, int columns, char** texts, char**)
{
    if (columns < 3)
        return 0;
    int values[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c)
        if (texts[c] != nullptr && *texts[c] != '\0' && !ParseInt(texts[c], values[c]))
            return 1;
    static_cast<std::set<std::tuple<int, int, int>>*>(target)->emplace(values[0], values[1], values[2]);
    return 0;
}

int CollectTextIntPairs(void* target, int columns, char** texts, char**)
{
    if (columns < 2)
        return 0;
    int value = 0;
    if (!ParseInt(texts[1], value))
        return 1;
    static_cast<std::vector<std::pair<std::string, int>>*>(target)->emplace_back(Text(texts[0]), value);
    return 0;
}

int CollectCountedNames(void* target, int columns, char** texts, char**)
{
    if (columns < 2 || texts[0] == nullptr || texts[1] == nullptr)
        return 0;
    static_cast<std::vector<std::pair<std::string, int>>*>(target)->emplace_back(texts[0], std::atoi(texts[1]));
    return 0;
}

int CollectTextListAndGroups(void* target, int columns, char** texts, char**)
{
    if (columns < 1 || texts[0] == nullptr)
        return 0;
    auto* lists = static_cast<TextListAndGroups*>(target);
    lists->mList.emplace_back(texts[0]);
    if (columns >= 2 && texts[1] != nullptr)
        lists->mGroups[texts[1]].emplace_back(texts[0]);
    return 0;
}

std::string JoinAssignments(const std::vector<std::pair<std::string, std::string>>& pairs, const std::string& separator)
{
    std::string text;
    for (const auto& [name, value] : pairs)
        text += (text.empty() ? "" : separator) + name + "=" + value;
    return text;
}

} // namespace Kestova::JuceKestovaLib
