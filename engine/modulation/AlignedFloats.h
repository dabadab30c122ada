#pragma once

#include <cstddef>
#include <new>
#include <vector>

namespace Kestova::dsp {

// Allocator of 16-byte-aligned storage, so that 4-wide loads of a buffer's start are aligned.
template <typename T>
struct Aligned16Allocator
{
    using value_type = T;
    static constexpr std::align_val_t kAlignment{16};

    Aligned16Allocator() = default;
    template <typename U>
    Aligned16Allocator(const Aligned16Allocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t count) { return static_cast<T*>(::operator new(count * sizeof(T), kAlignment)); }
    void deallocate(T* pointer, std::size_t) noexcept { ::operator delete(pointer, kAlignment); }

    template <typename U>
    bool operator==(const Aligned16Allocator<U>&) const noexcept
    {
        return true;
    }
};

using AlignedFloats = std::vector<float, Aligned16Allocator<float>>;

// Empties `buffer`, resizes it to `count` zeros and releases surplus capacity (all of it for 0).
inline void ResizeZeroed(AlignedFloats& buffer, std::size_t count)
{
    buffer.clear();
    buffer.resize(count, 0.0f);
    buffer.shrink_to_fit();
}

} // namespace Kestova::dsp
