/*
 * Supplies the shared empty string that str() returns by reference while no text is held.
 */
#include "wrapperlib/src/Params/SparseText.h"

#include <ostream>

namespace Kestova::WrapperLib {

const std::string& SparseText::Empty()
{
    static const std::string empty;
    return empty;
}

std::ostream& operator<<(std::ostream& stream, const SparseText& text)
{
    return stream << text.str();
}

} // namespace Kestova::WrapperLib
