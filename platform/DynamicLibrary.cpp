/*
 * Wraps one dlopen handle, where null means nothing is loaded. Loading, move assignment and
 * destruction all release the current handle through Close() first, and a failed load or lookup
 * leaves its reason in mLastError.
 */
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace Kestova::Platform {

namespace {
// dlerror() forgets its message once it has returned it, so it is read once and copied at once.
std::string takeLoaderError(const char* fallback)
{
    const char* message = dlerror();
    return message != nullptr ? std::string(message) : std::string(fallback);
}
} // namespace

DynamicLibrary::~DynamicLibrary()
{
    Close();
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : mHandle(std::exchange(other.mHandle, nullptr)), mLastError(std::move(other.mLastError))
{
}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept
{
    // Without this test a self-move would close the library and leave the object empty.
    if (this != &other) {
        Close();
        mHandle = std::exchange(other.mHandle, nullptr);
        mLastError = std::move(other.mLastError);
    }
    return *this;
}

bool DynamicLibrary::Open(const std::string& path)
{
    Close();
    dlerror();
    mHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (mHandle == nullptr) {
        mLastError = takeLoaderError("cannot load library");
        return false;
    }
    mLastError.clear();
    return true;
}

void DynamicLibrary::Close()
{
    if (mHandle != nullptr) {
        dlclose(mHandle);
        mHandle = nullptr;
    }
}

void* DynamicLibrary::Symbol(const char* name)
{
    if (mHandle == nullptr) {
        mLastError = "library not loaded";
        return nullptr;
    }
    // Drops a message left by an earlier loader call, so the text read after a null result belongs
    // to this lookup.
    dlerror();
    void* address = dlsym(mHandle, name);
    if (address == nullptr)
        mLastError = takeLoaderError("symbol not found");
    return address;
}

} // namespace Kestova::Platform
