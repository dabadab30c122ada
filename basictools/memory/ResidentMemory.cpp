#include "basictools/memory/ResidentMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace Kestova {

namespace {

// Initial-exec: the plug-in's modules keep their few thread-locals in the static TLS block, so an
// access costs no lookup call and nothing is left behind in a thread's table when a host unloads
// the module.
[[gnu::tls_model("initial-exec")]] thread_local std::uint64_t tResidentBlocks = 0;

// A block of megabytes on 2 MiB pages where the system has them: one fault (and one clearing)
// per 2 MiB instead of one per 4 KiB, each costing microseconds on virtual machines. The mapping
// starts on a 2 MiB boundary (the slack around it is handed back at once), so all but its tail
// can be huge pages; without them the same block comes in 4 KiB pages. MAP_FAILED when the
// reservation fails.
void* MapOnHugePages(std::size_t bytes)
{
    const std::size_t reserved = bytes + kResidentHugePageBytes;
    void* base = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return MAP_FAILED;
    const auto first = reinterpret_cast<std::uintptr_t>(base);
    const std::uintptr_t start = (first + kResidentHugePageBytes - 1) & ~(std::uintptr_t(kResidentHugePageBytes) - 1);
    const std::size_t head = start - first;
    const std::size_t tail = reserved - head - bytes;
    if (head > 0)
        munmap(base, head);
    if (tail > 0)
        munmap(reinterpret_cast<void*>(start + bytes), tail);
    auto* block = reinterpret_cast<char*>(start);
    madvise(block, bytes, MADV_HUGEPAGE);
    // Resident now, as the populated mappings are; page by page where the call is not known.
    if (madvise(block, bytes, MADV_POPULATE_WRITE) != 0) {
        const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        for (std::size_t at = 0; at < bytes; at += page)
            static_cast<volatile char*>(block)[at] = 0;
    }
    return block;
}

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
    void* block = bytes >= kResidentHugePageBytes ? MapOnHugePages(bytes) : MAP_FAILED;
    if (block == MAP_FAILED)
        block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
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
