#pragma once

#include "basictools/log/LogForms.h"
#include "platform/LazyLibrary.h"

// Helpers of the stand-ins that take a system library's place in the plug-in module: each stand-in
// has the library's own name and declaration (from the library's header) and forwards to the real
// function, found in the library the first time it is called.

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

} // namespace Kestova::Platform::Lazy

// Declares `real`, the library's own `name`, found once (the first call) in `library`.
#define ZEPH_LAZY_REAL(library, name)                                                               \
    static const auto real = ::Kestova::Platform::Lazy::Resolve<decltype(&::name)>(library, #name)
