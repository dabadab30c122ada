/*
 * Turns the configuration text into a settings struct, one line at a time. A line reader with a
 * length limit feeds a filter that drops blank lines, comments and `PERF_` settings, and what
 * remains must be exactly two blank-separated words. Four fixed keys fill the settings, and any
 * other key is taken as a category name. Bad lines are reported to the echo stream and skipped, so
 * reading goes on to the end of the input.
 */
#include "basictools/log/LogConf.h"

#include "basictools/log/LogLine.h"

#include <cstdlib>
#include <string_view>

namespace Kestova {

namespace {

enum class LineRead
{
    Line,
    Overlong,
    End,
};

// Reads up to the next "\n", dropping every "\r". Keeps at most kLogConfMaxLineLength
// characters; the rest of an overlong line is consumed and discarded, so a file without any
// line break costs no more memory than one line.
LineRead readLine(std::istream& in, std::string& line)
{
    line.clear();
    bool overlong = false;
    bool readAnything = false;
    for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
        readAnything = true;
        if (c == '\n')
            return overlong ? LineRead::Overlong : LineRead::Line;
        if (c == '\r')
            continue;
        // A line of exactly 255 characters passes; the 256th sets the flag, and the first 255
        // remain for the warning.
        if (line.size() < kLogConfMaxLineLength)
            line.push_back(static_cast<char>(c));
        else
            overlong = true;
    }
    // Tells a last line without a line break, which still counts, from a true end of input.
    if (!readAnything)
        return LineRead::End;
    return overlong ? LineRead::Overlong : LineRead::Line;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::vector<std::string_view> splitWords(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && isBlank(line[pos]))
            ++pos;
        const std::size_t start = pos;
        while (pos < line.size() && !isBlank(line[pos]))
            ++pos;
        if (pos > start)
            words.push_back(line.substr(start, pos - start));
    }
    return words;
}

// Blank lines count as comments too. The markers are recognised only at the very start, not after
// leading blanks.
bool isComment(std::string_view line)
{
    if (line.find_first_not_of(" \t") == std::string_view::npos)
        return true;
    return line.starts_with("//") || line.starts_with('#');
}

// atoi: leading blanks, optional sign, digits; anything else gives 0.
long integerValue(const std::string& text)
{
    return std::strtol(text.c_str(), nullptr, 10);
}

void warnNotWellFormed(std::ostream& echo, std::string_view line)
{
    echo << "## WARNING : this line is ignored as not well-formed " << line << '\n';
}

} // namespace

LogConf ReadLogConf(std::istream& in, std::ostream& echo)
{
    LogConf conf;
    long debugAllFlag = 0;
    std::string line;

    for (LineRead read = readLine(in, line); read != LineRead::End; read = readLine(in, line)) {
        if (read == LineRead::Overlong) {
            warnNotWellFormed(echo, line);
            continue;
        }
        if (isComment(line))
            continue;
        // Holds at least one word, because isComment() has already taken out lines of blanks
        // alone, so front() is valid.
        const std::vector<std::string_view> words = splitWords(line);
        if (words.front().starts_with("PERF_"))
            continue; // the performance logger's settings
        if (words.size() != 2) {
            warnNotWellFormed(echo, line);
            continue;
        }

        const std::string key(words[0]);
        const std::string value(words[1]);
        if (key == "OutputFile") {
            conf.outputFile = value;
            echo << "## OutputFile : " << value << '\n';
        } else if (key == "ExtendedFilename") {
            // "1" gives true; "0", a negative number or a word such as "yes" gives false.
            conf.extendedFilename = integerValue(value) > 0;
            echo << "## ExtendedFilename : " << value << '\n';
        } else if (key == "LogInRelease") {
            conf.logInRelease = integerValue(value) > 0;
            echo << "## LogInRelease : " << value << '\n';
        } else if (key == "DebugAllFlag") {
            debugAllFlag = integerValue(value);
            echo << "## DebugAllFlag : " << value << '\n';
        } else {
            bool known = false;
            for (const auto& entry : conf.categoryLevels)
                known = known || entry.first == key;
            if (known)
                continue; // the first line for a category wins
            std::int32_t level = 0;
            // The flag acts only on categories below it in the file. After `DebugAllFlag 1`, `gui
            // error` is stored with level 0 and its level name is not even checked; without the
            // flag, an unknown name is reported and gives level 4.
            if (debugAllFlag < 1) {
                const auto parsed = LogText::ParseLevelName(value);
                if (!parsed)
                    echo << "Log level " << value << " not existing." << '\n';
                level = parsed.value_or(4);
            }
            conf.categoryLevels.emplace_back(key, level);
        }
    }
    return conf;
}

} // namespace Kestova
