#pragma once

// The 64-bit hash by which the widget and action factories recognise element names: h = 5381,
// then h = h * 33 + each byte read as a signed 8-bit value, wrapping modulo 2^64. The factories
// keep only these numbers, computed at compile time from their name tables.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

constexpr std::uint64_t ElementNameHash(std::string_view name)
{
    std::uint64_t h = 5381u;
    for (const char c : name)
        h = h * 33u + static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(c)));
    return h;
}

// The sorted hashes of a name table; a collision between two names of one table is a build error.
template <std::size_t N>
constexpr std::array<std::uint64_t, N> SortedHashes(const std::array<std::string_view, N>& names)
{
    std::array<std::uint64_t, N> hashes{};
    for (std::size_t i = 0; i < N; ++i)
        hashes[i] = ElementNameHash(names[i]);
    std::sort(hashes.begin(), hashes.end());
    return hashes;
}

template <std::size_t N>
constexpr bool AllDistinct(const std::array<std::uint64_t, N>& sorted)
{
    for (std::size_t i = 1; i < N; ++i) {
        if (sorted[i] == sorted[i - 1])
            return false;
    }
    return true;
}

template <std::size_t N>
constexpr bool ContainsHash(const std::array<std::uint64_t, N>& sorted, std::uint64_t hash)
{
    return std::binary_search(sorted.begin(), sorted.end(), hash);
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
