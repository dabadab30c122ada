#pragma once

// The engine's output messages on their way from the audio thread (producer) to the message
// thread (consumer): a ring of message records plus an arena for payloads of at most
// kMaxPooledBytes. The arena is handed out in FIFO order and released in the same order, so
// one read position and one write position describe it. Misuse on the consumer side (a message
// released twice, a message without payload, a pop before the previous message was released)
// is reported as a result, never thrown: callers log it and discard the rest of the queue.

#include "wrapperlib/src/KestovaProcessor/LockFreeRing.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace Kestova::WrapperLib {

struct OutputMessage
{
    std::int32_t mParamId = -1; // controller id
    bool mPooled = false;       // payload lives in the arena, else on the heap
    std::uint64_t mSize = 0;    // payload bytes
    std::uint8_t* mData = nullptr;
};

enum class ArenaResult
{
    Ok,
    Empty,        // Pop: nothing queued
    ForgotToFree, // Pop: the previous pooled message was not released
    DoubleFree,   // Release: the pooled payload is not the next one to release
    InvalidFree,  // Release: the message has no payload
};

// The log text of a result ("double free", "invalid free", "forgot to free"; "" for Ok).
const char* ArenaResultText(ArenaResult result) noexcept;

class MessageOutputQueue
{
public:
    static constexpr std::size_t kCapacity = 512;
    static constexpr std::uint64_t kWrapPosition = 32768; // a block may start at or before it
    static constexpr std::uint64_t kMaxPooledBytes = 3072;
    static constexpr std::uint64_t kArenaBytes = kWrapPosition + kMaxPooledBytes + 1;

    MessageOutputQueue();
    ~MessageOutputQueue();
    MessageOutputQueue(const MessageOutputQueue&) = delete;
    MessageOutputQueue& operator=(const MessageOutputQueue&) = delete;

    // Producer (audio thread). A block of `size` bytes of the arena, or null when the size is
    // above kMaxPooledBytes or the arena has no room; never allocates.
    std::uint8_t* Allocate(std::uint64_t size) noexcept;
    // Producer. False when kCapacity messages are queued; the caller still owns the payload.
    bool Push(const OutputMessage& message) noexcept;
    // Producer: ask before Allocate, since an arena block that cannot be pushed is never given back.
    bool IsFull() const noexcept { return mRing.IsFull(); }

    // Heap payloads (for sizes the arena does not take) are made and freed with these, so that
    // Release can free them; the producer side never calls them.
    static std::uint8_t* AllocateHeapPayload(std::uint64_t size);
    static void FreeHeapPayload(std::uint8_t* payload) noexcept;

    // Consumer (message thread). Ok with the next message, Empty, or ForgotToFree (the message
    // is still handed out in `out`; the caller discards it).
    ArenaResult Pop(OutputMessage& out) noexcept;
    // Consumer, in FIFO order: gives the payload back (arena or heap) and clears the record.
    // On DoubleFree or InvalidFree nothing is released and the record is left as it was.
    ArenaResult Release(OutputMessage& message) noexcept;
    // Consumer, after an error: frees the message without checks and moves the read position
    // to the end of its block, so the arena agrees with the ring again.
    void Discard(OutputMessage& message) noexcept;
    // Consumer: pops and releases every queued message. The first error is logged on
    // "message" and returned; that message and all after it are discarded.
    ArenaResult Clear() noexcept;

    std::uint64_t ReadPosition() const noexcept { return mRead.load(std::memory_order_acquire); }
    std::uint64_t WritePosition() const noexcept { return mWrite; } // producer's own view
    const std::uint8_t* Base() const noexcept { return mArena.data(); }

private:
    // Where the pooled block after a read position `read` must start.
    std::uint64_t NextStart(std::uint64_t read) const noexcept { return read <= kWrapPosition ? read : 0; }

    LockFreeRing<OutputMessage, kCapacity> mRing;
    // Inside the queue, so that a slot's resident queue block holds it too: no heap block of
    // its own to fault in, nor to outlive the part that made the slot's queues.
    std::array<std::uint8_t, kArenaBytes> mArena{};
    alignas(kCacheLineBytes) std::atomic<std::uint64_t> mRead{0}; // written by the consumer
    alignas(kCacheLineBytes) std::uint64_t mWrite = 0;            // producer only
};

} // namespace Kestova::WrapperLib
