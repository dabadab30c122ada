#include "platform/LazyLibrary.h"

namespace Kestova::Platform {

void LazyLibrary::Open()
{
    const std::lock_guard<std::mutex> lock(mLock);
    if (!mLibrary.Open(mSoname))
        mError = mLibrary.LastError();
}

void* LazyLibrary::Symbol(const char* name)
{
    std::call_once(mOpened, [this] { Open(); });
    const std::lock_guard<std::mutex> lock(mLock);
    if (!mLibrary.IsOpen())
        return nullptr;
    void* address = mLibrary.Symbol(name);
    if (address == nullptr)
        mError = std::string(mSoname) + ": " + mLibrary.LastError();
    return address;
}

bool LazyLibrary::IsOpen() const
{
    const std::lock_guard<std::mutex> lock(mLock);
    return mLibrary.IsOpen();
}

bool LazyLibrary::ClaimOpenFailureReport()
{
    std::call_once(mOpened, [this] { Open(); });
    return !IsOpen() && !mOpenFailureReported.exchange(true);
}

std::string LazyLibrary::Error() const
{
    const std::lock_guard<std::mutex> lock(mLock);
    return mError;
}

} // namespace Kestova::Platform
