#pragma once

// Zeroed memory whose every page is resident when the call returns, for buffers that set-up
// makes and the audio thread later writes (delay rings, queue storage). Clearing a fresh block
// element by element takes one page fault per page, which on virtual machines costs as much as
// the clearing itself; a large block here is mapped already populated in one system call, so the
// kernel hands over zeroed pages without a fault each. Small blocks come from the heap, cleared.
//
// Never call these on the audio thread: they allocate.

#include <cstddef>
#include <memory>

namespace Kestova {

// Blocks of at least this many bytes (four pages) are mapped; smaller ones come from the heap.
inline constexpr std::size_t kResidentMappingThreshold = std::size_t(16) << 10;

// `bytes` zeroed bytes, resident, aligned for any type; nullptr for 0 bytes. Throws
// std::bad_alloc when the memory cannot be had. Release with ReleaseResident and the same size.
void* AllocateResident(std::size_t bytes);
void ReleaseResident(void* block, std::size_t bytes) noexcept;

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

} // namespace Kestova
