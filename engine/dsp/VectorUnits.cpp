#include "engine/dsp/VectorUnits.h"

#include <atomic>

namespace Kestova::dsp {

namespace {

std::atomic<bool> gAvxAllowed{true};
std::atomic<bool> gAvx512Allowed{true};

// The processor's AVX bit and the system's XSAVE support of the wide registers both count.
// Read once when the module loads, so no kernel call ever waits on a first-use guard.
bool DetectAvx()
{
    __builtin_cpu_init(); // needed when this runs among the static initialisers
    return __builtin_cpu_supports("avx") != 0;
}

const bool gProcessorHasAvx = DetectAvx();

// The library's check includes the system's support of the 512-bit registers.
bool DetectAvx512()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0;
}

const bool gProcessorHasAvx512 = DetectAvx512();

} // namespace

bool UseAvx()
{
    return gAvxAllowed.load(std::memory_order_relaxed) && gProcessorHasAvx;
}

void AllowAvx(bool allowed)
{
    gAvxAllowed.store(allowed, std::memory_order_relaxed);
}

bool UseAvx512()
{
    return UseAvx() && gAvx512Allowed.load(std::memory_order_relaxed) && gProcessorHasAvx512;
}

void AllowAvx512(bool allowed)
{
    gAvx512Allowed.store(allowed, std::memory_order_relaxed);
}

} // namespace Kestova::dsp
