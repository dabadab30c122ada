#pragma once

// Scope timer: logs "text : N ms" (or "micros") under "timing" when it goes out of scope.

#include <chrono>
#include <cstdint>
#include <string>

namespace Kestova {

class CTiming
{
public:
    enum Unit
    {
        Milliseconds,
        Microseconds,
    };

    // `level` 1, 2 or 3 is the log level of the line; any other level disables the timer.
    CTiming(std::string text, std::int32_t level, Unit unit = Milliseconds);
    CTiming(const CTiming&) = delete;
    CTiming& operator=(const CTiming&) = delete;
    virtual ~CTiming();

    // Whole milliseconds or microseconds since construction.
    virtual std::int64_t GetElapsed() const;
    // "ms" or "micros".
    virtual const char* GetUnit() const;

private:
    std::string mText;
    std::int32_t mLevel;
    Unit mUnit;
    std::chrono::steady_clock::time_point mStart;
};

} // namespace Kestova
