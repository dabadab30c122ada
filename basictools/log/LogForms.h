#pragma once

// The message forms call sites build their log lines with: entry and exit traces, located
// messages, assertions, variable dumps and configuration properties. Each macro asks IsEnabled
// first, so a disabled line costs one lookup and builds nothing.
//
//   KLOG_IN("init");                              "In : Controller.cpp:42 [ ns::Controller::Init ] "
//   KLOG_AT("preset", LOG_ERROR, "bad slot", KLOG_VAR(slot));
//                                                 "Preset.cpp:7 [ ns::Load ] bad slot\n[LOG] ## slot = 3"
//   KLOG_ASSERT(index < size, "index too big");   "assert fail  => index < size\nat file : F.cpp +9\nindex too big"
//   KLOG_PROPERTY("init", "Audio", "Rate", 48000); "[Section] Audio [Property] Rate : 48000"

#include "basictools/log/Log.h"

#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

namespace Kestova::LogForms {

// The file name of a compile-time path: what follows its last '/' or '\\'.
constexpr const char* SourceFileName(const char* path)
{
    const char* name = path;
    for (const char* c = path; *c != '\0'; ++c) {
        if (*c == '/' || *c == '\\')
            name = c + 1;
    }
    return name;
}

// "ns::Class::Method" out of the compiler's decorated name of a function (its return type,
// parameters, qualifiers and template arguments removed). Falls back to the whole text when it
// does not look like a plain function signature (lambdas).
std::string QualifiedFunctionName(std::string_view prettyFunction);

// file ":" line " [ " function " ] "
struct Location
{
    const char* file;
    int line;
    const char* function;
};
std::ostream& operator<<(std::ostream& out, const Location& location);

// "\n[LOG] ## " name " = " value
template <typename T>
struct Variable
{
    const char* name;
    const T& value;
};
template <typename T>
std::ostream& operator<<(std::ostream& out, const Variable<T>& variable)
{
    return out << "\n[LOG] ## " << variable.name << " = " << variable.value;
}
template <typename T>
Variable<T> MakeVariable(const char* name, const T& value)
{
    return Variable<T>{name, value};
}

// Builds the message and writes it; the caller has checked IsEnabled.
template <typename... Parts>
void Write(std::string_view category, std::int32_t level, const Parts&... parts)
{
    std::ostringstream message;
    (message << ... << parts);
    CLog::GetInstance()->Log(category, level, message.str());
}

} // namespace Kestova::LogForms

#define KLOG_LOCATION                                                                               \
    ::Kestova::LogForms::Location { ::Kestova::LogForms::SourceFileName(__FILE__), __LINE__,          \
                                    __PRETTY_FUNCTION__ }

#define KLOG_WHEN_ENABLED(category, level, ...)                                                     \
    do {                                                                                            \
        if (::Kestova::CLog::GetInstance()->IsEnabled((category), (level)))                         \
            ::Kestova::LogForms::Write((category), (level), __VA_ARGS__);                           \
    } while (false)

// Entry and exit traces, level debug, with optional details.
#define KLOG_IN(category, ...)                                                                      \
    KLOG_WHEN_ENABLED(category, ::Kestova::LOG_DEBUG, "In : ", KLOG_LOCATION __VA_OPT__(, ) __VA_ARGS__)
#define KLOG_OUT(category, ...)                                                                     \
    KLOG_WHEN_ENABLED(category, ::Kestova::LOG_DEBUG, "Out : ", KLOG_LOCATION __VA_OPT__(, ) __VA_ARGS__)

// A message prefixed with where it comes from.
#define KLOG_AT(category, level, ...) KLOG_WHEN_ENABLED(category, level, KLOG_LOCATION, __VA_ARGS__)

// One "name = value" dump, appended to a message.
#define KLOG_VAR(variable) ::Kestova::LogForms::MakeVariable(#variable, (variable))

// Logs under "internal" at level error when `condition` is false; the program goes on.
#define KLOG_ASSERT(condition, ...)                                                                 \
    do {                                                                                            \
        if (!(condition))                                                                           \
            KLOG_WHEN_ENABLED("internal", ::Kestova::LOG_ERROR, "assert fail  => ", #condition,     \
                              "\nat file : ", ::Kestova::LogForms::SourceFileName(__FILE__), " +",  \
                              __LINE__, "\n" __VA_OPT__(, ) __VA_ARGS__);                           \
    } while (false)

// A configuration value, level info.
#define KLOG_PROPERTY(category, section, property, value)                                          \
    KLOG_WHEN_ENABLED(category, ::Kestova::LOG_INFO, "[Section] ", section, " [Property] ",         \
                      property, " : ", value)
