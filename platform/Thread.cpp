#include "platform/Thread.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace Kestova::Platform {

std::uint32_t CurrentThreadId()
{
    thread_local const auto id = static_cast<std::uint32_t>(syscall(SYS_gettid));
    return id;
}

bool IsTerminal(std::FILE* stream)
{
    return stream != nullptr && isatty(fileno(stream)) == 1;
}

} // namespace Kestova::Platform
