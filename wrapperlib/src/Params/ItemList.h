#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {

// The items of a discrete parameter: the texts shown and the integers sent to the engine, one
// each per item, in order. Owned by the instrument's descriptor set; descriptors point to it and
// one list may serve many parameters.
struct ItemList
{
    std::vector<std::string> texts;
    std::vector<std::int32_t> values;
    // True while every value is its item's position (no item gave a value of its own).
    bool automaticValues = true;

    std::size_t GetCount() const { return texts.size(); }
    // Appends another list of automatic values, renumbering its values after this list's.
    // Throws when either list has values of its own.
    void Append(const ItemList& other);
};

// What readers use for a descriptor without items.
const std::vector<std::string>& EmptyItemTexts();
const std::vector<std::int32_t>& EmptyItemValues();

} // namespace Kestova::WrapperLib
