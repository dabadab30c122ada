#pragma once

#include "platform/DynamicLibrary.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <span>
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
// shows what a machine without it gets from the stand-ins. The system libraries' stand-ins keep
// theirs for the whole process: objects made through a library may outlive whoever made them, up to
// the process's exit.
//
// A library given the table of the functions its callers use looks every one of them up while it
// opens, under its open lock, and never asks the loader again: a call made later, from any thread,
// reads the table. A thread that asked the loader later could wait for it forever while the module
// is being unloaded, since the loader runs the module's end (which joins the module's threads)
// holding its own lock.
class LazyLibrary
{
public:
    // `soname` and the table's `names` must outlive the object (literals), as must `functions`,
    // the table itself (as long as `names`, in the caller's own storage, not on the heap: the
    // module that holds it may be unloaded with the library left open).
    explicit LazyLibrary(const char* soname, std::span<const char* const> names = {}, std::span<void*> functions = {})
        : mSoname(soname), mFunctionNames(names),
          mFunctions(functions.first(names.size() < functions.size() ? names.size() : functions.size()))
    {
    }
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // The table's function `index` (its place in the names given at construction), opening the
    // library and filling the whole table first when this is the first call; null when the
    // library or that function is missing. Looks nothing up itself.
    void* Function(std::size_t index);

    // Address of `name` in the library, opening it first when this is the first call; null when
    // the library or the symbol is missing (Error() then says which and why). A lookup of its own
    // for callers that keep what it answers; a library with a table answers its names from it.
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
    // True for one caller only, once the library was asked for (opening it when it was not): the
    // caller then reports a library that failed to open or each function the table lacks.
    bool ClaimTableReport();
    // The table's names (as given at construction).
    std::span<const char* const> FunctionNames() const { return mFunctionNames; }

private:
    void Open();
    void EnsureOpen() { std::call_once(mOpened, [this] { Open(); }); }

    const char* const mSoname;
    const std::span<const char* const> mFunctionNames;
    std::once_flag mOpened;
    // Filled once, while the library opens; read without the lock afterwards.
    const std::span<void*> mFunctions;
    // Guards the library's error text, which every lookup may write.
    mutable std::mutex mLock;
    DynamicLibrary mLibrary;
    std::string mError;
    std::atomic<bool> mOpenFailureReported{false};
    std::atomic<bool> mTableReported{false};
};

} // namespace Kestova::Platform
