#pragma once

// The factory bank's source file (tools/factorybank/bank.txt): per preset its metadata, how it
// ends and its parameter settings by host title. Read by the bank generator and by the tests of
// the shipped bank.

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Zeph::FactoryBank {

struct BankPreset
{
    std::string name;
    std::string type, subtype, comment;
    std::vector<std::string> characteristics, genres, styles, tags;
    double tail = 2.0;   // seconds after the release by which it has died away
    bool pitched = true; // false: no clear pitch to check
    std::vector<std::pair<std::string, std::string>> parameters; // host title, display text
};

struct Bank
{
    std::string pack;
    std::string designer;
    std::uint64_t saved = 0; // the save time written into every preset
    std::vector<BankPreset> presets;
};

inline std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

inline std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> items;
    std::string::size_type start = 0;
    while (start <= text.size()) {
        const auto comma = text.find(',', start);
        const std::string item = Trimmed(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (!item.empty())
            items.push_back(item);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return items;
}

// Reads the bank; false with `error` naming the line for anything it does not understand.
inline bool ReadBank(const std::string& path, Bank& bank, std::string& error)
{
    std::ifstream file(path);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    int number = 0;
    BankPreset* current = nullptr;
    while (std::getline(file, line)) {
        ++number;
        const std::string text = Trimmed(line);
        if (text.empty() || text[0] == '#')
            continue;
        if (text.front() == '[' && text.back() == ']') {
            bank.presets.push_back({});
            current = &bank.presets.back();
            current->name = Trimmed(text.substr(1, text.size() - 2));
            continue;
        }
        const auto equals = text.find('=');
        if (equals == std::string::npos) {
            error = path + ":" + std::to_string(number) + ": expected \"key = value\"";
            return false;
        }
        const std::string key = Trimmed(text.substr(0, equals));
        const std::string value = Trimmed(text.substr(equals + 1));
        if (current == nullptr) {
            if (key == "pack")
                bank.pack = value;
            else if (key == "designer")
                bank.designer = value;
            else if (key == "saved")
                bank.saved = std::stoull(value);
            else {
                error = path + ":" + std::to_string(number) + ": unknown bank setting " + key;
                return false;
            }
            continue;
        }
        if (key == "type")
            current->type = value;
        else if (key == "subtype")
            current->subtype = value;
        else if (key == "comment")
            current->comment = value;
        else if (key == "characteristics")
            current->characteristics = SplitList(value);
        else if (key == "genres")
            current->genres = SplitList(value);
        else if (key == "styles")
            current->styles = SplitList(value);
        else if (key == "tags")
            current->tags = SplitList(value);
        else if (key == "tail")
            current->tail = std::stod(value);
        else if (key == "pitched")
            current->pitched = value != "no";
        else
            current->parameters.emplace_back(key, value);
    }
    if (bank.pack.empty() || bank.presets.empty()) {
        error = path + ": no pack or no preset";
        return false;
    }
    return true;
}

} // namespace Zeph::FactoryBank
