#include "platform/ModulePath.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace Kestova::Platform {

namespace {
std::string canonical(const char* path)
{
    if (path == nullptr || *path == '\0')
        return {};
    std::unique_ptr<char, decltype(&free)> resolved(realpath(path, nullptr), &free);
    return resolved ? std::string(resolved.get()) : std::string(path);
}

// An anchor that lives in whichever module this static library was linked into.
void moduleAnchor() {}
} // namespace

std::string ModulePathOf(const void* address)
{
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr)
        return {};
    // The main program reports its name as given on the command line; resolve it properly.
    const std::string resolved = canonical(info.dli_fname);
    return resolved.empty() ? ExecutablePath() : resolved;
}

std::string CurrentModulePath()
{
    return ModulePathOf(reinterpret_cast<const void*>(&moduleAnchor));
}

std::string ExecutablePath()
{
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        if (static_cast<size_t>(n) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace Kestova::Platform
