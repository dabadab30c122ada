#pragma once

// Room made ahead in the calling thread's heap, for a thread that is about to allocate a lot in
// many small pieces (an engine being made and set up on a worker).
//
// glibc gives each new thread its own arena, and an arena other than the process's first grows
// its heap only by what the request at hand lacks: one page-sized mprotect per page crossed.
// Each of those takes the process's memory-map lock for writing, so the thread that makes an
// engine of a megabyte holds up every other thread's mappings and page faults a few hundred
// times. Growing the heap here in a few large steps (and handing the room back at once) leaves
// the arena's writable part large enough for what follows: later allocations need no system
// call until they pass it. The pages themselves are not touched; they fault in on first use as
// before. Elsewhere this is a few allocations that are freed again.
//
// Never call this on the audio thread: it allocates.

#include <cstddef>

namespace Kestova {

void PrepareThreadHeap(std::size_t bytes) noexcept;

} // namespace Kestova
