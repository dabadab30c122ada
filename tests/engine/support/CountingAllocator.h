#pragma once

// Counts heap allocations made by the current thread inside a scope, to prove that engine
// processing paths never allocate. The counting operator new lives in
// CountingAllocatorHooks.inl, which exactly one .cpp of each test program must include.

#include <cstddef>

namespace ZephTest {

struct AllocationTally
{
    bool counting = false;
    std::size_t allocations = 0;
};

inline thread_local AllocationTally tAllocationTally;

// Allocations on this thread between construction and Count().
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter()
    {
        mOuter = tAllocationTally;
        tAllocationTally = {true, 0};
    }
    ~ScopedAllocationCounter() { tAllocationTally = mOuter; }
    ScopedAllocationCounter(const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator=(const ScopedAllocationCounter&) = delete;

    std::size_t Count() const { return tAllocationTally.allocations; }

private:
    AllocationTally mOuter;
};

inline void CountAllocation()
{
    if (tAllocationTally.counting)
        ++tAllocationTally.allocations;
}

} // namespace ZephTest
