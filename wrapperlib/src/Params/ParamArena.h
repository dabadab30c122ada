#pragma once

// One block for the thousands of host parameter objects an instance makes at start. Each is
// about a kilobyte (the host's record holds three 128-character texts); made one by one they
// fault in a fresh page every few objects, and a page fault costs microseconds on virtual
// machines. While a Scope is open on a thread, objects that allocate through Allocate come from
// its block (resident, on huge pages where the system has them); the block goes with the last
// object made from it. Objects made with no scope open, or once the block is full, come from the
// heap. Allocate and Release may run on any thread; a scope belongs to the thread that opened it.

#include <atomic>
#include <cstddef>

namespace Kestova::WrapperLib {

class ParamArena
{
public:
    // What each object takes from a block on top of its own size.
    static constexpr std::size_t kHeaderBytes = 16;
    // Block room for `count` objects of `objectBytes` each.
    static constexpr std::size_t BytesFor(std::size_t count, std::size_t objectBytes)
    {
        return count * (((objectBytes + kHeaderBytes - 1) & ~(kHeaderBytes - 1)) + kHeaderBytes);
    }

    class Scope
    {
    public:
        // Room for objects of `bytes` in all (headers included); nothing is reserved for 0.
        explicit Scope(std::size_t bytes);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ParamArena* mArena = nullptr;
        ParamArena* mOuter = nullptr;
    };

    // Storage for one object of `bytes`, aligned for any type; throws std::bad_alloc.
    static void* Allocate(std::size_t bytes);
    // Gives back what Allocate answered (nullptr: nothing).
    static void Release(void* object) noexcept;

    // Whether the object's storage came from a block, and from the same one as the other's.
    static bool FromBlock(const void* object) noexcept;
    static bool SameBlock(const void* object, const void* other) noexcept;

private:
    explicit ParamArena(std::size_t bytes);
    ~ParamArena();
    void* Take(std::size_t bytes) noexcept;
    void Unref() noexcept;

    char* mBlock = nullptr;
    std::size_t mSize = 0;
    std::size_t mUsed = 0;
    // One for the open scope, one for each object still alive.
    std::atomic<std::size_t> mRefs{1};
};

} // namespace Kestova::WrapperLib
