#pragma once

// The text forms of the pack exports: YAML double-quoted scalars, RFC 4180 CSV records, and the
// replacement of a text file through a temporary name in its folder.

#include <filesystem>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib::SoundDesignManager {

// A YAML double-quoted scalar: '"' and '\' escaped, control characters as escapes, bytes that
// are not UTF-8 replaced by U+FFFD; other text kept as it is.
std::string YamlScalar(const std::string& text);

// One CSV field: quoted, with '"' doubled, when it holds a comma, a quote, CR or LF or begins or
// ends with a blank.
std::string CsvField(const std::string& text);
// The fields joined by ',' and ended by CRLF.
std::string CsvLine(const std::vector<std::string>& fields);

// Writes `text` to a temporary name beside `path` (making the folders) and renames it over
// `path`; false, with `error` set and any older file untouched, when that fails.
bool WriteTextFile(const std::filesystem::path& path, const std::string& text, std::string& error);

} // namespace Kestova::JuceKestovaLib::SoundDesignManager
