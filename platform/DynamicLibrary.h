#pragma once

#include <string>

namespace Kestova::Platform {

// A shared library loaded with its symbols resolved now and kept local to it.
// Owns the handle: the library is unloaded when the object goes (or on Close()).
class DynamicLibrary
{
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Loads `path`; on failure returns false and LastError() holds the loader's message.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return mHandle != nullptr; }

    // Address of an exported symbol, or null (LastError() then says why).
    void* Symbol(const char* name);

    template <typename Function>
    Function SymbolAs(const char* name)
    {
        return reinterpret_cast<Function>(Symbol(name));
    }

    const std::string& LastError() const { return mLastError; }

    // The resource layer's names for Open() and LastError().
    bool LoadLib(const std::string& path) { return Open(path); }
    const std::string& GetErrorText() const { return mLastError; }

private:
    void* mHandle = nullptr;
    std::string mLastError;
};

} // namespace Kestova::Platform
