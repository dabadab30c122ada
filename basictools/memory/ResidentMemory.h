#pragma once

// Zeroed memory whose every page is resident when the call returns, for buffers that set-up
// makes and the audio thread later writes (delay rings, queue storage). Clearing a fresh block
// element by element takes one page fault per page, which on virtual machines costs as much as
// the clearing itself; a large block here is mapped already populated in one system call, so the
// kernel hands over zeroed pages without a fault each. Small blocks come from the heap, cleared.
//
// Never call these on the audio thread: they allocate.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Kestova {

// Blocks of at least this many bytes (four pages) are mapped; smaller ones come from the heap.
inline constexpr std::size_t kResidentMappingThreshold = std::size_t(16) << 10;
// Blocks of at least this many bytes (one huge page) are mapped on 2 MiB pages where the system
// offers them.
inline constexpr std::size_t kResidentHugePageBytes = std::size_t(2) << 20;

// `bytes` zeroed bytes, resident, aligned for any type; nullptr for 0 bytes. Throws
// std::bad_alloc when the memory cannot be had. Release with ReleaseResident and the same size.
void* AllocateResident(std::size_t bytes);
void ReleaseResident(void* block, std::size_t bytes) noexcept;
// Blocks this thread has taken with AllocateResident so far (tests prove with it that a
// processing path takes none).
std::uint64_t ResidentBlocksTakenOnThisThread() noexcept;

// An array of `count` zeroed floats, resident, released with the pointer.
class ResidentFloatsDeleter
{
public:
    ResidentFloatsDeleter() = default;
    explicit ResidentFloatsDeleter(std::size_t count) : mCount(count) {}
    void operator()(float* block) const noexcept { ReleaseResident(block, mCount * sizeof(float)); }

private:
    std::size_t mCount = 0;
};
using ResidentFloats = std::unique_ptr<float[], ResidentFloatsDeleter>;
ResidentFloats MakeResidentFloats(std::size_t count);

// For containers sized once at set-up: every element's storage resident from the start.
template <typename T>
struct ResidentAllocator
{
    using value_type = T;
    ResidentAllocator() = default;
    template <typename U>
    ResidentAllocator(const ResidentAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t count) { return static_cast<T*>(AllocateResident(count * sizeof(T))); }
    void deallocate(T* block, std::size_t count) noexcept { ReleaseResident(block, count * sizeof(T)); }
    template <typename U>
    bool operator==(const ResidentAllocator<U>&) const noexcept
    {
        return true;
    }
};
template <typename T>
using ResidentVector = std::vector<T, ResidentAllocator<T>>;

} // namespace Kestova
