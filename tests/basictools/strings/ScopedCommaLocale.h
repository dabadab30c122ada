#pragma once

// Switches the process to a locale whose decimal separator is a comma (C and C++ global
// locales) for the life of the object, so tests can prove number text does not follow it.
// Uses an installed locale when there is one, else compiles de_DE.UTF-8 with localedef into a
// scratch folder. Active() is false when neither works; the caller then skips.

#include "support/TestSupport.h"

#include <clocale>
#include <cstdlib>
#include <locale>
#include <memory>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace ZephTest {

// glibc keeps (and never frees) its copy of LOCPATH once setlocale has used it: not ours to
// report.
class IgnoreLocaleLeaks
{
public:
#if defined(__SANITIZE_ADDRESS__)
    IgnoreLocaleLeaks() { __lsan_disable(); }
    ~IgnoreLocaleLeaks() { __lsan_enable(); }
#endif
};

class ScopedCommaLocale
{
public:
    ScopedCommaLocale()
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
            if (TrySet(name))
                return;
        }
        mFolder = std::make_unique<ScratchFolder>();
        const std::string target = *mFolder / "de_DE.UTF-8";
        const std::string command = "localedef -i de_DE -f UTF-8 '" + target + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return;
        mLocPath = std::make_unique<ScopedEnv>("LOCPATH", mFolder->Path().c_str());
        TrySet("de_DE.UTF-8");
    }

    ~ScopedCommaLocale()
    {
        [[maybe_unused]] const IgnoreLocaleLeaks ignore;
        std::setlocale(LC_ALL, "C");
        std::locale::global(std::locale::classic());
    }

    ScopedCommaLocale(const ScopedCommaLocale&) = delete;
    ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

    bool Active() const { return !mName.empty(); }
    const std::string& Name() const { return mName; }

private:
    bool TrySet(const char* name)
    {
        [[maybe_unused]] const IgnoreLocaleLeaks ignore;
        if (std::setlocale(LC_ALL, name) == nullptr)
            return false;
        if (std::string(std::localeconv()->decimal_point) != ",") {
            std::setlocale(LC_ALL, "C");
            return false;
        }
        try {
            std::locale::global(std::locale(name));
        } catch (const std::exception&) {
            std::setlocale(LC_ALL, "C");
            return false;
        }
        mName = name;
        return true;
    }

    std::unique_ptr<ScratchFolder> mFolder;
    std::unique_ptr<ScopedEnv> mLocPath;
    std::string mName;
};

} // namespace ZephTest
