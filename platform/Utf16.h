#pragma once

#include <string>
#include <string_view>

namespace Kestova::Platform {

// UTF-8 <-> UTF-16 for the 16-bit strings of plug-in interfaces. Invalid input is repaired
// (each bad sequence becomes U+FFFD) rather than thrown: these strings come from hosts and files.
std::u16string ToUtf16(std::string_view utf8);
std::string FromUtf16(std::u16string_view utf16);

} // namespace Kestova::Platform
