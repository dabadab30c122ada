#pragma once

// The floating-point mode every call into an engine runs under: denormal inputs read as zero and
// denormal results flush to zero (MXCSR DAZ and FTZ). The host thread's whole control and status
// word is saved first and put back when the scope ends, on the normal path and when an engine
// call throws, so a host that already runs with FTZ keeps it and one that preserves denormals
// gets them back. Scopes nest.

#include <xmmintrin.h>

namespace Kestova::WrapperLib {

inline constexpr unsigned kMxcsrFlushToZero = 0x8000u;
inline constexpr unsigned kMxcsrDenormalsAreZero = 0x0040u;
inline constexpr unsigned kMxcsrEngineMode = kMxcsrFlushToZero | kMxcsrDenormalsAreZero;

class ScopedEngineFloatMode
{
public:
    ScopedEngineFloatMode() noexcept : mSaved(_mm_getcsr()) { _mm_setcsr(mSaved | kMxcsrEngineMode); }
    ~ScopedEngineFloatMode() { _mm_setcsr(mSaved); }
    ScopedEngineFloatMode(const ScopedEngineFloatMode&) = delete;
    ScopedEngineFloatMode& operator=(const ScopedEngineFloatMode&) = delete;

private:
    unsigned mSaved;
};

} // namespace Kestova::WrapperLib
