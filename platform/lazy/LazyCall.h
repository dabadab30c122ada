#pragma once

#include "basictools/log/LogForms.h"
#include "platform/LazyLibrary.h"

#include <cstddef>
#include <iterator>
#include <string_view>

// Helpers of the stand-ins that take a system library's place in the plug-in module: each stand-in
// has the library's own name and declaration (from the library's header) and forwards to the real
// function. Each library's stand-ins share one table of its functions, filled when the first of
// them opens the library: no call after that asks the loader for anything, so that a thread of the
// module never waits for the loader while the module is being unloaded.

namespace Kestova::Platform::Lazy {

// A library that is never destroyed: JUCE and the preset database may release what they made
// through it from static destructors, after this file's own statics would have gone.
template <const char* Soname>
LazyLibrary& Library()
{
    union Holder {
        Holder() : library(Soname) {}
        ~Holder() {}
        LazyLibrary library;
    };
    static Holder holder;
    return holder.library;
}

// The real `name` in `library`, or null when the library or the symbol is missing (logged once for
// the library, once for each missing symbol): the caller then answers as the library does for a
// call that failed.
template <typename Function>
Function Resolve(LazyLibrary& library, const char* name)
{
    const auto function = library.SymbolAs<Function>(name);
    if (function == nullptr && (library.IsOpen() || library.ClaimOpenFailureReport()))
        KLOG_WHEN_ENABLED("internal", ::Kestova::LOG_ERROR, "the system library ", library.Soname(),
                          " could not give ", name, ": ", library.Error());
    return function;
}

// The library of a table of stand-ins: a type with the library's `kSoname` and the `kNames` of
// every function its stand-ins forward to. Never destroyed, as Library() above; the table lives in
// the module's own storage.
template <typename Table>
LazyLibrary& TableLibrary()
{
    static void* functions[std::size(Table::kNames)] = {};
    union Holder {
        Holder() : library(Table::kSoname, Table::kNames, functions) {}
        ~Holder() {}
        LazyLibrary library;
    };
    static Holder holder;
    return holder.library;
}

// The place of `name` in `names` (the size of `names` when it is not there).
template <std::size_t Size>
constexpr std::size_t IndexOf(const char* const (&names)[Size], std::string_view name)
{
    for (std::size_t i = 0; i < Size; ++i)
        if (std::string_view(names[i]) == name)
            return i;
    return Size;
}

// The real function `index` of `Table` or null when the library or the function is missing: the
// library's failure, or every function it lacks, is logged once, by the first call that finds null.
template <typename Function, typename Table>
Function TableFunction(std::size_t index)
{
    LazyLibrary& library = TableLibrary<Table>();
    const auto function = reinterpret_cast<Function>(library.Function(index));
    if (function == nullptr && library.ClaimTableReport()) {
        if (!library.IsOpen())
            KLOG_WHEN_ENABLED("internal", ::Kestova::LOG_ERROR, "the system library ", library.Soname(),
                              " could not be loaded: ", library.Error());
        for (std::size_t i = 0; library.IsOpen() && i < library.FunctionNames().size(); ++i)
            if (library.Function(i) == nullptr)
                KLOG_WHEN_ENABLED("internal", ::Kestova::LOG_ERROR, "the system library ", library.Soname(),
                                  " could not give ", library.FunctionNames()[i]);
    }
    return function;
}

} // namespace Kestova::Platform::Lazy

// Declares `real`, the library's own `name`, read from the table `Table` (filled when the library
// opens, with the first call of any of its stand-ins); `name` must be one of the table's names.
#define ZEPH_LAZY_REAL(Table, name)                                                                 \
    constexpr std::size_t kIndexOf_##name = ::Kestova::Platform::Lazy::IndexOf(Table::kNames, #name); \
    static_assert(kIndexOf_##name < std::size(Table::kNames), #name " is missing from its library's table"); \
    const auto real = ::Kestova::Platform::Lazy::TableFunction<decltype(&::name), Table>(kIndexOf_##name)
