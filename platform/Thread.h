#pragma once

#include <cstdint>
#include <cstdio>

namespace Kestova::Platform {

// The kernel's numeric id of the calling thread (what `top -H` and debuggers show).
std::uint32_t CurrentThreadId();

// True when `stream` is attached to a terminal (colour escape codes are only written there).
bool IsTerminal(std::FILE* stream);

} // namespace Kestova::Platform
