#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Kestova {

// 64-bit FNV-1a over the bytes of a text: the hash of the name tables.
constexpr std::uint64_t Fnv1a64(std::string_view text) noexcept
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// Hash functor for unordered containers keyed by text.
struct Fnv1aHash
{
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return static_cast<std::size_t>(Fnv1a64(text)); }
    std::size_t operator()(const std::string& text) const noexcept { return (*this)(std::string_view(text)); }
};

} // namespace Kestova
