#include "engine/dsp/VectorUnits.h"

#include <atomic>

namespace Kestova::dsp {

namespace {

std::atomic<bool> gAvxAllowed{true};

// The processor's AVX bit and the system's XSAVE support of the wide registers both count.
// Read once when the module loads, so no kernel call ever waits on a first-use guard.
bool DetectAvx()
{
    __builtin_cpu_init(); // needed when this runs among the static initialisers
    return __builtin_cpu_supports("avx") != 0;
}

const bool gProcessorHasAvx = DetectAvx();

} // namespace

bool UseAvx()
{
    return gAvxAllowed.load(std::memory_order_relaxed) && gProcessorHasAvx;
}

void AllowAvx(bool allowed)
{
    gAvxAllowed.store(allowed, std::memory_order_relaxed);
}

} // namespace Kestova::dsp
