/*
 * Carries message records through a ring and small payloads through a circular arena. The producer
 * calls Allocate, fills the block and then calls Push; the consumer calls Pop, reads the payload
 * and calls Release before the next Pop. The blocks have no headers: both ends find the next start
 * by the same wrap rule, so blocks must be pushed and released in the order they were allocated.
 * Clear drains the queue and falls back to Discard at the first mismatch.
 */
#include "wrapperlib/src/KestovaProcessor/MessageOutputQueue.h"

#include "basictools/log/Log.h"

namespace Kestova::WrapperLib {

const char* ArenaResultText(ArenaResult result) noexcept
{
    switch (result) {
    case ArenaResult::Ok: return "";
    case ArenaResult::Empty: return "empty";
    case ArenaResult::ForgotToFree: return "forgot to free";
    case ArenaResult::DoubleFree: return "double free";
    case ArenaResult::InvalidFree: return "invalid free";
    }
    return "";
}

MessageOutputQueue::MessageOutputQueue() = default;

MessageOutputQueue::~MessageOutputQueue()
{
    // Heap payloads still queued would leak otherwise.
    Clear();
}

std::uint8_t* MessageOutputQueue::Allocate(std::uint64_t size) noexcept
{
    if (size > kMaxPooledBytes)
        return nullptr;
    // Pairs with the consumer's release store, so it has finished reading these bytes before they
    // are handed out again.
    const std::uint64_t read = mRead.load(std::memory_order_acquire);
    const std::uint64_t write = mWrite;
    std::uint64_t start = 0;
    // Equal positions mean an empty arena, so a wrapped writer must not reach the reader: with
    // write 100 and read 400, 299 bytes fit and 300 are refused.
    if (write < read) {
        // One lap ahead of the reader: stay strictly below it.
        if (write > kWrapPosition || write + size >= read)
            return nullptr;
        start = write;
    } else if (write <= kWrapPosition) {
        // The overhang past kWrapPosition holds any block that starts at or before it.
        start = write;
    } else {
        // Must agree with NextStart: from 33000 both ends continue at 0. With read at 500, at most
        // 499 bytes fit there.
        if (size >= read)
            return nullptr;
        start = 0;
    }
    mWrite = start + size;
    return mArena.data() + start;
}

bool MessageOutputQueue::Push(const OutputMessage& message) noexcept
{
    return mRing.Push(message);
}

std::uint8_t* MessageOutputQueue::AllocateHeapPayload(std::uint64_t size)
{
    return static_cast<std::uint8_t*>(::operator new(size != 0 ? size : 1));
}

void MessageOutputQueue::FreeHeapPayload(std::uint8_t* payload) noexcept
{
    ::operator delete(payload);
}

ArenaResult MessageOutputQueue::Pop(OutputMessage& out) noexcept
{
    if (!mRing.Pop(out))
        return ArenaResult::Empty;
    // If mRead is still 0 while this block starts at 100, the block before it was not released.
    // Heap messages skip the test.
    if (out.mPooled && out.mData != mArena.data() + NextStart(mRead.load(std::memory_order_relaxed)))
        return ArenaResult::ForgotToFree;
    return ArenaResult::Ok;
}

ArenaResult MessageOutputQueue::Release(OutputMessage& message) noexcept
{
    if (message.mData == nullptr)
        return ArenaResult::InvalidFree;
    if (message.mPooled) {
        const std::uint64_t start = NextStart(mRead.load(std::memory_order_relaxed));
        // Releasing the same record again ends as InvalidFree above, because it was cleared; a
        // stale copy still points at its old block and is caught here.
        if (message.mData != mArena.data() + start)
            return ArenaResult::DoubleFree;
        mRead.store(start + message.mSize, std::memory_order_release);
    } else {
        FreeHeapPayload(message.mData);
    }
    message = OutputMessage{};
    return ArenaResult::Ok;
}

void MessageOutputQueue::Discard(OutputMessage& message) noexcept
{
    if (message.mData != nullptr) {
        if (message.mPooled) {
            const std::uint8_t* base = mArena.data();
            // Only a block that can have come from the arena says where the reader stands.
            if (message.mData >= base && message.mData <= base + kWrapPosition
                && message.mSize <= kMaxPooledBytes) {
                const auto start = static_cast<std::uint64_t>(message.mData - base);
                mRead.store(start + message.mSize, std::memory_order_release);
            }
        } else {
            FreeHeapPayload(message.mData);
        }
    }
    message = OutputMessage{};
}

ArenaResult MessageOutputQueue::Clear() noexcept
{
    OutputMessage message;
    ArenaResult result = ArenaResult::Empty;
    // Either failure leaves the offending record in message, to be logged and discarded below.
    while ((result = Pop(message)) == ArenaResult::Ok) {
        result = Release(message);
        if (result != ArenaResult::Ok)
            break;
    }
    if (result == ArenaResult::Empty)
        return ArenaResult::Ok;

    const std::int32_t paramId = message.mParamId;
    Discard(message);
    std::uint64_t discarded = 1;
    // Bypasses Pop's position test, so the remaining records are freed wherever their blocks
    // start.
    while (mRing.Pop(message)) {
        Discard(message);
        ++discarded;
    }
    try {
        CLog::LogMessage("message", LOG_ERROR, "output message arena: ", ArenaResultText(result), " (param ", paramId,
                         "); ", discarded, " message(s) discarded");
    } catch (...) {
        // Logging is best effort here: this runs in destructors.
    }
    return result;
}

} // namespace Kestova::WrapperLib
