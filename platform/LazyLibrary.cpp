#include "platform/LazyLibrary.h"

#include <dlfcn.h>

namespace Kestova::Platform {

namespace {
std::string loaderError(const char* fallback)
{
    const char* message = dlerror();
    return message != nullptr ? std::string(message) : std::string(fallback);
}
} // namespace

void LazyLibrary::Open()
{
    dlerror();
    void* handle = dlopen(mSoname, RTLD_NOW | RTLD_LOCAL);
    const std::lock_guard<std::mutex> lock(mErrorLock);
    if (handle == nullptr)
        mError = loaderError("cannot load library");
    mHandle = handle;
}

void* LazyLibrary::Symbol(const char* name)
{
    std::call_once(mOpened, [this] { Open(); });
    // mHandle is written only inside call_once, which orders it before every return from it.
    if (mHandle == nullptr)
        return nullptr;
    const std::lock_guard<std::mutex> lock(mErrorLock);
    dlerror();
    void* address = dlsym(mHandle, name);
    if (address == nullptr)
        mError = std::string(mSoname) + ": " + loaderError("symbol not found");
    return address;
}

bool LazyLibrary::IsOpen() const
{
    const std::lock_guard<std::mutex> lock(mErrorLock);
    return mHandle != nullptr;
}

std::string LazyLibrary::Error() const
{
    const std::lock_guard<std::mutex> lock(mErrorLock);
    return mError;
}

} // namespace Kestova::Platform
