#include "basictools/strings/MappingEntryMatch.h"

#include <limits>

namespace Kestova {

namespace {

struct NumberedName
{
    std::string_view prefix;
    std::int32_t number = 0;
};

// The prefix runs up to and including the last non-digit; the trailing digits are the number
// (0 when there are none, saturated at the int32 maximum so long digit runs cannot overflow).
NumberedName SplitNumberedName(std::string_view name)
{
    std::size_t digitsStart = name.size();
    while (digitsStart > 0 && name[digitsStart - 1] >= '0' && name[digitsStart - 1] <= '9')
        --digitsStart;
    NumberedName result{name.substr(0, digitsStart), 0};
    std::int64_t number = 0;
    for (std::size_t i = digitsStart; i < name.size(); ++i) {
        number = number * 10 + (name[i] - '0');
        if (number > std::numeric_limits<std::int32_t>::max()) {
            number = std::numeric_limits<std::int32_t>::max();
            break;
        }
    }
    result.number = static_cast<std::int32_t>(number);
    return result;
}

} // namespace

bool MatchesMappingEntry(const MappingEntryKey& entry, std::string_view parameterName, std::int32_t slot,
                         std::int32_t currentSlot)
{
    const std::int32_t entrySlot = entry.slot < 0 ? currentSlot : entry.slot;
    if (entrySlot != slot)
        return false;
    if (entry.name == parameterName)
        return true;
    if (entry.count < 2)
        return false;

    const NumberedName entryName = SplitNumberedName(entry.name);
    const NumberedName parameter = SplitNumberedName(parameterName);
    if (entryName.prefix != parameter.prefix)
        return false;
    // Both numbers are non-negative, so the difference cannot overflow.
    return entryName.number <= parameter.number && parameter.number - entryName.number < entry.count;
}

} // namespace Kestova
