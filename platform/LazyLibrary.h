#pragma once

#include <mutex>
#include <string>

namespace Kestova::Platform {

// A system library opened the first time one of its functions is wanted instead of when the
// module that calls it is loaded. Hosts load and scan a plug-in many times without ever opening
// its editor or its browser, and every library a module names costs each of those loads its
// mapping, relocation and constructors.
//
// The library is opened once (whichever thread asks first; the others wait) and never closed:
// objects made through it may outlive whoever made them, up to the process's exit, and opening an
// already loaded library again only counts up the loader's reference.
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

private:
    void Open();

    const char* const mSoname;
    std::once_flag mOpened;
    mutable std::mutex mErrorLock;
    void* mHandle = nullptr;
    std::string mError;
};

} // namespace Kestova::Platform
