#pragma once

#include "platform/DynamicLibrary.h"

#include <atomic>
#include <mutex>
#include <string>

namespace Kestova::Platform {

// A system library opened the first time one of its functions is wanted instead of when the
// module that calls it is loaded. Hosts load and scan a plug-in many times without ever opening
// its editor or its browser, and every library a module names costs each of those loads its
// mapping, relocation and constructors.
//
// The library is opened once (whichever thread asks first; the others wait) and closed only with
// the object. A library whose name the environment variable ZEPH_UNAVAILABLE_LIBRARIES lists
// (names separated by spaces, commas or colons) is not opened, as if it were not installed: that
// shows what a machine without it gets from the stand-ins. The system libraries' stand-ins keep theirs for the whole process: objects made
// through a library may outlive whoever made them, up to the process's exit.
class LazyLibrary
{
public:
    // `soname` must outlive the object (a literal).
    explicit LazyLibrary(const char* soname) : mSoname(soname) {}
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // Address of `name` in the library, opening it first when this is the first call; null when
    // the library or the symbol is missing (Error() then says which and why).
    void* Symbol(const char* name);

    template <typename Function>
    Function SymbolAs(const char* name)
    {
        return reinterpret_cast<Function>(Symbol(name));
    }

    // True once the library is open; false before the first Symbol() and when it failed to open.
    bool IsOpen() const;
    const char* Soname() const { return mSoname; }
    // Why the library or the last symbol asked for could not be found; empty when nothing failed.
    std::string Error() const;
    // True for one caller only, once the library failed to open: a missing library is reported
    // once, however many of its functions are asked for.
    bool ClaimOpenFailureReport();

private:
    void Open();

    const char* const mSoname;
    std::once_flag mOpened;
    // Guards the library's error text, which every lookup may write.
    mutable std::mutex mLock;
    DynamicLibrary mLibrary;
    std::string mError;
    std::atomic<bool> mOpenFailureReported{false};
};

} // namespace Kestova::Platform
