#pragma once

#include <xmmintrin.h>

namespace Kestova::Processor {

// Flushes denormal results to zero (FTZ) and treats denormal operands as zero (DAZ) for the
// lifetime of the guard, then restores the caller's control bits exactly (rounding mode, masks
// and the caller's own flush settings), also when an exception leaves the scope. A host that
// already flushes sees no change (the register is neither written nor restored, so the status
// flags the block raised stay, as they would with no guard); a host that keeps denormals gets
// its whole MXCSR back after every block.
// The x87 unit is not touched: the engine computes in SSE registers only.
class DenormalGuard
{
public:
    static constexpr unsigned kFlushToZero = 0x8000u; // MXCSR bit 15
    static constexpr unsigned kDenormalsAreZero = 0x0040u; // MXCSR bit 6

    // A mode that already flushes is not written, nor written back (writing the register costs
    // far more than reading it, and the plug-in's host layer sets the mode once per host block).
    DenormalGuard()
        : mSaved(_mm_getcsr()),
          mWritten((mSaved & (kFlushToZero | kDenormalsAreZero)) != (kFlushToZero | kDenormalsAreZero))
    {
        if (mWritten)
            _mm_setcsr(mSaved | kFlushToZero | kDenormalsAreZero);
    }
    ~DenormalGuard()
    {
        if (mWritten)
            _mm_setcsr(mSaved);
    }
    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;

private:
    unsigned mSaved;
    bool mWritten;
};

} // namespace Kestova::Processor
