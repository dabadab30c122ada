#include "wrapperlib/src/Params/ItemList.h"

namespace Kestova::WrapperLib {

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
