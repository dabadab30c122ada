#include "basictools/memory/ResidentMemory.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace Kestova {

namespace {

thread_local std::uint64_t tResidentBlocks = 0;

} // namespace

std::uint64_t ResidentBlocksTakenOnThisThread() noexcept
{
    return tResidentBlocks;
}

void* AllocateResident(std::size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    ++tResidentBlocks;
    if (bytes < kResidentMappingThreshold) {
        // Cleared by hand: calloc may skip clearing memory fresh from the system, leaving its
        // pages to fault in later, where the audio thread writes.
        void* block = std::malloc(bytes);
        if (block == nullptr)
            throw std::bad_alloc();
        std::memset(block, 0, bytes);
        return block;
    }
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (block == MAP_FAILED)
        throw std::bad_alloc();
#if defined(__SANITIZE_ADDRESS__)
    // The leak checker scans the heap and the stacks, not private mappings: pointers that objects
    // kept here hold are roots too (a plug-in module left loaded at exit keeps its blocks).
    __lsan_register_root_region(block, bytes);
#endif
    return block;
}

void ReleaseResident(void* block, std::size_t bytes) noexcept
{
    if (block == nullptr)
        return;
    if (bytes < kResidentMappingThreshold)
        std::free(block);
    else {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_unregister_root_region(block, bytes);
#endif
        munmap(block, bytes);
    }
}

ResidentFloats MakeResidentFloats(std::size_t count)
{
    return ResidentFloats(static_cast<float*>(AllocateResident(count * sizeof(float))), ResidentFloatsDeleter(count));
}

} // namespace Kestova
