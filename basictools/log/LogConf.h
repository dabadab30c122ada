#pragma once

// Reader of the log configuration file "log.conf": settings of two words ("OutputFile log.txt")
// and one minimum level per category ("gui info").

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace Kestova {

struct LogConf
{
    std::string outputFile;
    bool extendedFilename = true;
    bool logInRelease = false;
    // One entry per category, from the first line that names it, in file order.
    std::vector<std::pair<std::string, std::int32_t>> categoryLevels;
};

// The longest line the reader accepts, in characters without the line break. Longer lines are
// reported as not well-formed and skipped whole (the reader never holds more than this).
inline constexpr std::size_t kLogConfMaxLineLength = 255;

// Reads the whole stream. Echoes of the settings and the warnings about bad lines go to `echo`.
LogConf ReadLogConf(std::istream& in, std::ostream& echo);

} // namespace Kestova
