/*
 * Joins item lists whose values are plain positions, and supplies shared empty lists for
 * descriptors without items.
 */
#include "wrapperlib/src/Params/ItemList.h"

#include "basictools/Exception.h"

namespace Kestova::WrapperLib {

// The check comes before any change, so a throw leaves both lists as they were.
void ItemList::Append(const ItemList& other)
{
    if (!automaticValues || !other.automaticValues)
        KESTOVA_THROW("Can't use item_list with processor_value attributes when it's not the only node.");
    // Copies first: `other` may be this list.
    const std::vector<std::string> otherTexts = other.texts;
    const std::vector<std::int32_t> otherValues = other.values;
    // Taken before the values grow: appending 0, 1 to 0, 1, 2 adds 3 and 4.
    const auto offset = static_cast<std::int32_t>(values.size());
    texts.insert(texts.end(), otherTexts.begin(), otherTexts.end());
    for (const std::int32_t value : otherValues)
        values.push_back(value + offset);
}

// Built on the first call and kept until the program ends, so the reference may be held.
const std::vector<std::string>& EmptyItemTexts()
{
    static const std::vector<std::string> empty;
    return empty;
}

const std::vector<std::int32_t>& EmptyItemValues()
{
    static const std::vector<std::int32_t> empty;
    return empty;
}

} // namespace Kestova::WrapperLib
