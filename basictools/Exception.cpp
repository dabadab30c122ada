#include "basictools/Exception.h"

namespace Kestova {

CException::CException(const std::string& message, const std::string& location, std::int32_t line)
    : mText(message + "(" + location + ":" + std::to_string(line) + ")")
{
}

} // namespace Kestova
