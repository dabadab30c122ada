#include "basictools/memory/ThreadHeap.h"

#include <array>
#include <cstdlib>

namespace Kestova {

namespace {

// Below the allocator's smallest mapping threshold (128 KiB), so each piece comes from the
// arena's heap and not from a mapping of its own.
constexpr std::size_t kPieceBytes = std::size_t(120) << 10;
constexpr std::size_t kMaxPieces = 64;

} // namespace

void PrepareThreadHeap(std::size_t bytes) noexcept
{
    std::array<void*, kMaxPieces> pieces{};
    std::size_t count = 0;
    for (std::size_t made = 0; made < bytes && count < kMaxPieces; made += kPieceBytes) {
        void* piece = std::malloc(kPieceBytes);
        if (piece == nullptr)
            break;
        // Kept from the optimiser, which may drop an allocation that is only freed.
        asm volatile("" : : "r"(piece) : "memory");
        pieces[count++] = piece;
    }
    // In the order made: the pieces join one free run, which joins the heap's top with the last
    // one, so the room goes back in one step.
    for (std::size_t i = 0; i < count; ++i)
        std::free(pieces[i]);
}

} // namespace Kestova
