#include "platform/LazyLibrary.h"

#include <cstdlib>
#include <string_view>

namespace Kestova::Platform {

namespace {
constexpr char kUnavailable[] = "ZEPH_UNAVAILABLE_LIBRARIES";

bool ListedAsUnavailable(std::string_view soname)
{
    const char* listed = std::getenv(kUnavailable);
    if (listed == nullptr)
        return false;
    std::string_view names(listed);
    while (!names.empty()) {
        const std::size_t end = names.find_first_of(" ,:");
        if (names.substr(0, end) == soname)
            return true;
        names.remove_prefix(end == std::string_view::npos ? names.size() : end + 1);
    }
    return false;
}
} // namespace

void LazyLibrary::Open()
{
    const std::lock_guard<std::mutex> lock(mLock);
    if (ListedAsUnavailable(mSoname))
        mError = std::string(mSoname) + ": not opened, " + kUnavailable + " lists it";
    else if (!mLibrary.Open(mSoname))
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
