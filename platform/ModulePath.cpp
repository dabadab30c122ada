#include "platform/ModulePath.h"

#include <dlfcn.h>
#include <link.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace Kestova::Platform {

namespace {
// Empty when the path cannot be resolved: a module path as given may be relative to a folder
// that is not the current one any more, and must never name a folder through it.
std::string canonical(const char* path)
{
    if (path == nullptr || *path == '\0')
        return {};
    std::unique_ptr<char, decltype(&free)> resolved(realpath(path, nullptr), &free);
    return resolved ? std::string(resolved.get()) : std::string();
}

// An anchor that lives in whichever module this static library was linked into.
void moduleAnchor() {}
} // namespace

std::string ModulePathOf(const void* address)
{
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0 || info.dli_fname == nullptr)
        return {};
    // The main program's entry has no name (dladdr reports argv[0], which may be relative to a
    // folder the process has left): it is the executable.
    if (map != nullptr && (map->l_name == nullptr || map->l_name[0] == '\0'))
        return ExecutablePath();
    return canonical(info.dli_fname);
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
