#pragma once

// The process-wide diagnostic log. A call site asks IsEnabled(category, level) first and only
// then builds its message; LogMessage() does both.

#include "basictools/Singleton.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

namespace Kestova {

enum LogLevel : std::int32_t
{
    LOG_DEBUG = 0,
    LOG_INFO = 1,
    LOG_NOTICE = 2,
    LOG_WARNING = 3,
    LOG_ERROR = 4,
    LOG_EXCEPT = 5,
    LOG_ASSERT = 6,
};

class CLog : public CSingleton<CLog>
{
public:
    // Receives every written line (with its final newline). Set and cleared by its owner.
    class Output
    {
    public:
        virtual void Write(const std::string& line) = 0;
        virtual ~Output() = default;
    };

    CLog();
    ~CLog() override;

    // Reads `log.conf` at `confPath`; `outputFileOverride`, when not empty, replaces its
    // "OutputFile". Logging stays off when the file is missing.
    void Init(const std::string& confPath, const std::string& outputFileOverride);

    bool IsEnabled(std::string_view category, std::int32_t level);

    // Formats and writes one line. Call only after IsEnabled() answered true.
    void Log(std::string_view category, std::int32_t level, const std::string& message);

    // Streams every part into one message and logs it, when the category is enabled at `level`.
    template <typename... Parts>
    static void LogMessage(std::string_view category, std::int32_t level, const Parts&... parts)
    {
        CLog* log = GetInstance();
        if (!log->IsEnabled(category, level))
            return;
        std::ostringstream message;
        (message << ... << parts);
        log->Log(category, level, message.str());
    }

    void SetOutput(Output* output);
};

inline void LogNotice(std::string_view category, const std::string& message)
{
    CLog::LogMessage(category, LOG_NOTICE, message);
}
inline void LogWarning(std::string_view category, const std::string& message)
{
    CLog::LogMessage(category, LOG_WARNING, message);
}
inline void LogError(std::string_view category, const std::string& message)
{
    CLog::LogMessage(category, LOG_ERROR, message);
}

} // namespace Kestova
