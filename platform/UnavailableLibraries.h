#pragma once

#include <string_view>

namespace Kestova::Platform {

// True when ZEPH_UNAVAILABLE_LIBRARIES lists `soname` (the list LazyLibrary honours): for a library
// that a program of ours opens in a process of its own, checked before that program is started.
bool IsListedAsUnavailable(std::string_view soname);

} // namespace Kestova::Platform
