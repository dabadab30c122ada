#pragma once

// Number reading with the C library's rules for where a number starts and ends, but never
// the process locale's decimal separator: hosts may set LC_NUMERIC to a comma locale, while
// every file and host text here writes numbers with a dot.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Kestova {

// The leading decimal integer as std::stoi reads it (blanks and a sign first, the rest
// ignored). Throws std::invalid_argument "invalid stoi argument" without digits and
// std::out_of_range "stoi argument out of range" past 32 bits.
std::int32_t StoiLike(std::string_view text);

// The same as std::stoul reads it ("invalid stoul argument", "stoul argument out of range");
// a '-' sign negates modulo 2^64, as stoul does.
std::uint64_t StoulLike(std::string_view text);

// atoi: the leading integer, 0 when there is none; values past 32 bits are clamped.
std::int32_t LenientInt(std::string_view text);

// atof: the leading floating-point number, 0 when there is none.
double LenientDouble(std::string_view text);

// strtod at the start of `text` (blanks and a sign first): the number and the count of
// characters it took, or nothing when no number starts there.
struct ScannedNumber
{
    double value;
    std::size_t length;
};
std::optional<ScannedNumber> ScanDouble(std::string_view text);

// The leading signed 64-bit integer (blanks and one sign first), or nothing.
std::optional<std::int64_t> ScanInt64(std::string_view text);

} // namespace Kestova
