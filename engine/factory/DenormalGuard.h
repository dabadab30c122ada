#pragma once

#include <xmmintrin.h>

namespace Kestova::Processor {

// Flushes denormal results to zero (FTZ) and treats denormal operands as zero (DAZ) for the
// lifetime of the guard, then restores the caller's MXCSR exactly (rounding mode, masks and the
// caller's own flush settings), also when an exception leaves the scope. A host that already
// flushes sees no change; a host that keeps denormals gets its mode back after every block.
// The x87 unit is not touched: the engine computes in SSE registers only.
class DenormalGuard
{
public:
    static constexpr unsigned kFlushToZero = 0x8000u; // MXCSR bit 15
    static constexpr unsigned kDenormalsAreZero = 0x0040u; // MXCSR bit 6

    // A mode that already flushes is not written again (writing the register costs more than
    // reading it).
    DenormalGuard() : mSaved(_mm_getcsr())
    {
        if ((mSaved & (kFlushToZero | kDenormalsAreZero)) != (kFlushToZero | kDenormalsAreZero))
            _mm_setcsr(mSaved | kFlushToZero | kDenormalsAreZero);
    }
    ~DenormalGuard() { _mm_setcsr(mSaved); }
    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;

private:
    unsigned mSaved;
};

} // namespace Kestova::Processor
