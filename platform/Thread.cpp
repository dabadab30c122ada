#include "platform/Thread.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace Kestova::Platform {

std::uint32_t CurrentThreadId()
{
    // Initial-exec: the plug-in's modules keep their few thread-locals in the static TLS block, so an
    // access costs no lookup call and nothing is left behind in a thread's table when a host unloads
    // the module.
    [[gnu::tls_model("initial-exec")]] thread_local const auto id = static_cast<std::uint32_t>(syscall(SYS_gettid));
    return id;
}

bool IsTerminal(std::FILE* stream)
{
    return stream != nullptr && isatty(fileno(stream)) == 1;
}

} // namespace Kestova::Platform
