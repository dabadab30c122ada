#include "basictools/log/Timing.h"

#include "basictools/log/Log.h"

namespace Kestova {

CTiming::CTiming(std::string text, std::int32_t level, Unit unit)
    : mText(std::move(text))
    , mLevel(level)
    , mUnit(unit)
    , mStart(std::chrono::steady_clock::now())
{
}

CTiming::~CTiming()
{
    if (mLevel < LOG_INFO || mLevel > LOG_WARNING)
        return;
    try {
        CLog::LogMessage("timing", mLevel, mText, " : ", GetElapsed(), " ", GetUnit());
    } catch (...) {
        // A destructor must not throw; the line is lost.
    }
}

std::int64_t CTiming::GetElapsed() const
{
    const auto elapsed = std::chrono::steady_clock::now() - mStart;
    if (mUnit == Microseconds)
        return std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
    return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

const char* CTiming::GetUnit() const
{
    return mUnit == Microseconds ? "micros" : "ms";
}

} // namespace Kestova
