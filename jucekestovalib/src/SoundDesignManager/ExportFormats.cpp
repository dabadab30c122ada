/*
 * Builds the text of exported files and puts it on disk. Values pass one at a time through the
 * YAML or CSV quoting; the CSV line builder quotes its fields itself, so it takes them raw. The
 * finished text then goes to the file writer, which adds no escaping of its own. The functions
 * share no state, and a failed write comes back as false with a message.
 */
#include "jucekestovalib/src/SoundDesignManager/ExportFormats.h"

#include <cstdio>
#include <fstream>

#include <unistd.h>

namespace Kestova::JuceKestovaLib::SoundDesignManager {

namespace fs = std::filesystem;

namespace {

// Length of the UTF-8 sequence at `at`, 0 when it is not a well-formed one.
std::size_t Utf8Length(const std::string& text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned min = 0;
    unsigned code = 0;
    // Leads 0xC0 and 0xC1 could begin only overlong forms, and those above 0xF4 lie past U+10FFFF,
    // so none is accepted. C3 A9 starts with code 3 and ends as 3 << 6 | 0x29 = 0xE9.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        min = 0x80;
        code = lead & 0x1fu;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        min = 0x800;
        code = lead & 0x0fu;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        min = 0x10000;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0u) != 0x80u)
            return 0;
        code = (code << 6) | (byte(at + i) & 0x3fu);
    }
    // `min` catches overlong forms: E0 80 AF decodes to 0x2F, below 0x800.
    if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    return length;
}

} // namespace

std::string YamlScalar(const std::string& text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t length = Utf8Length(text, i);
            // A bad byte costs one position, so the text right after it is still read: C3 41 gives
            // U+FFFD, then 'A'.
            out += length == 0 ? std::string("\xef\xbf\xbd") : text.substr(i, length);
            i += length == 0 ? 1 : length;
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
                out += escaped;
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
        ++i;
    }
    return out + "\"";
}

std::string CsvField(const std::string& text)
{
    const bool quote = text.find_first_of(",\"\r\n") != std::string::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote)
        return text;
    std::string out = "\"";
    for (const char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

std::string CsvLine(const std::vector<std::string>& fields)
{
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += (i == 0 ? "" : ",") + CsvField(fields[i]);
    return line + "\r\n";
}

bool WriteTextFile(const fs::path& path, const std::string& text, std::string& error)
{
    std::error_code code;
    if (!path.parent_path().empty())
        fs::create_directories(path.parent_path(), code);
    // The same folder keeps the rename on one file system; the process id keeps the temporary
    // names of two processes apart.
    const fs::path temporary =
        path.parent_path() / ("." + path.filename().string() + ".tmp" + std::to_string(::getpid()));
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text;
        // Closing flushes the buffer, so a full disk shows in the stream state tested next.
        file.close();
        if (!file) {
            error = "cannot write " + temporary.string();
            fs::remove(temporary, code);
            return false;
        }
    }
    fs::rename(temporary, path, code);
    if (code) {
        // The message is built before `remove` reuses `code`.
        error = "cannot put " + path.string() + " in place: " + code.message();
        fs::remove(temporary, code);
        return false;
    }
    return true;
}

} // namespace Kestova::JuceKestovaLib::SoundDesignManager
