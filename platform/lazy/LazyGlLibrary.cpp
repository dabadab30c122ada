/*
 * Picks the GL library's file name once, from the environment or the built-in default, and keeps
 * it beside the LazyLibrary made from it in one function-local static that both accessors read.
 */
#include "platform/lazy/LazyGlLibrary.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace Kestova::Platform::Lazy {

namespace {
constexpr char kSoname[] = "libGL.so.1";
constexpr char kVariable[] = "ZEPH_GL_LIBRARY";

std::string ChosenName()
{
    const char* named = std::getenv(kVariable);
    if (named == nullptr || *named == 0)
        return kSoname;
    const std::string_view name(named);
    if (name.find('/') != std::string_view::npos || name.find("..") != std::string_view::npos) {
        KLOG_WHEN_ENABLED("internal", ::Kestova::LOG_ERROR, kVariable, " must name a library file, not a path: \"",
                          name, "\" is ignored and ", kSoname, " is used");
        return kSoname;
    }
    return std::string(name);
}

struct Chosen
{
    Chosen() : name(ChosenName()), library(name.c_str()) {}
    // Declared before library so that it is initialised first: library's constructor takes its
    // c_str().
    const std::string name;
    LazyLibrary library;
};

Chosen& TheChosen()
{
    // A union doesn't destroy its members by itself, and the empty ~Holder() leaves chosen alone,
    // so name and library outlive static destruction.
    union Holder {
        Holder() : chosen() {}
        ~Holder() {}
        Chosen chosen;
    };
    static Holder holder;
    return holder.chosen;
}
} // namespace

LazyLibrary& GlLibrary()
{
    return TheChosen().library;
}

const char* GlLibraryName()
{
    return TheChosen().name.c_str();
}

} // namespace Kestova::Platform::Lazy
