#pragma once

// Minimum level per log category, looked up by every log call site on any thread (the audio
// thread included). Lookups and insertions are lock-free: an entry, once published, is never
// changed or freed until Clear(), which runs only while no other thread uses the table.

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Kestova {

class CategoryTable
{
public:
    // Far more than the twenty-odd categories the module uses; when full, new categories are
    // answered with their default level without being stored.
    static constexpr std::size_t kCapacity = 1024;

    CategoryTable() = default;
    ~CategoryTable();
    CategoryTable(const CategoryTable&) = delete;
    CategoryTable& operator=(const CategoryTable&) = delete;

    // The level of `category`, storing `levelIfNew` first when it has none. Allocates once per
    // new category.
    std::int32_t FindOrAdd(std::string_view category, std::int32_t levelIfNew) noexcept;

    std::optional<std::int32_t> Find(std::string_view category) const noexcept;

    // Sets the level of `category` (stored first when new); safe while other threads look
    // categories up.
    void SetLevel(std::string_view category, std::int32_t level) noexcept;

    // Not thread-safe: configuration time only.
    void Clear() noexcept;

private:
    struct Entry
    {
        std::string name;
        std::atomic<std::int32_t> level;
    };

    static std::size_t slotOf(std::string_view category) noexcept;

    std::array<std::atomic<Entry*>, kCapacity> mSlots{};
};

} // namespace Kestova
