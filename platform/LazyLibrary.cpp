/*
 * Opens a library on first use, through a call_once that fills the function table before any
 * caller reads it. Table reads then need no lock, while mLock covers the library object and the
 * error text. A failed open is not tried again; the table keeps the values it was given.
 */
#include "platform/LazyLibrary.h"
#include "platform/UnavailableLibraries.h"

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
    // Takes one name per round: "a.so,b.so" compares "a.so", then "b.so". With no separator left,
    // end is npos, substr takes the rest and the loop ends. Names must match whole.
    while (!names.empty()) {
        const std::size_t end = names.find_first_of(" ,:");
        if (names.substr(0, end) == soname)
            return true;
        names.remove_prefix(end == std::string_view::npos ? names.size() : end + 1);
    }
    return false;
}
} // namespace

bool IsListedAsUnavailable(std::string_view soname) { return ListedAsUnavailable(soname); }

void LazyLibrary::Open()
{
    // call_once does not hold back IsOpen() and Error(), which may run on another thread
    // meanwhile, hence the lock.
    const std::lock_guard<std::mutex> lock(mLock);
    if (ListedAsUnavailable(mSoname))
        mError = std::string(mSoname) + ": not opened, " + kUnavailable + " lists it";
    else if (!mLibrary.Open(mSoname))
        mError = mLibrary.LastError();
    if (!mLibrary.IsOpen())
        return;
    // The whole table now, under the open lock: no later call asks the loader for anything.
    for (std::size_t i = 0; i < mFunctions.size(); ++i) {
        mFunctions[i] = mLibrary.Symbol(mFunctionNames[i]);
        // Each missing function overwrites the text, so the last one missing is the one reported.
        if (mFunctions[i] == nullptr)
            mError = std::string(mSoname) + ": " + mLibrary.LastError();
    }
}

void* LazyLibrary::Function(std::size_t index)
{
    EnsureOpen();
    return index < mFunctions.size() ? mFunctions[index] : nullptr;
}

void* LazyLibrary::Symbol(const char* name)
{
    EnsureOpen();
    for (std::size_t i = 0; i < mFunctions.size(); ++i)
        if (std::string_view(mFunctionNames[i]) == name)
            return mFunctions[i];
    // Names outside the table go to the loader here, under the lock because a lookup may write the
    // library's error text.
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
    EnsureOpen();
    // The flag is touched after the open has failed, and exchange() returns its old value, so one
    // thread alone sees false.
    return !IsOpen() && !mOpenFailureReported.exchange(true);
}

bool LazyLibrary::ClaimTableReport()
{
    EnsureOpen();
    return !mTableReported.exchange(true);
}

std::string LazyLibrary::Error() const
{
    const std::lock_guard<std::mutex> lock(mLock);
    return mError;
}

} // namespace Kestova::Platform
