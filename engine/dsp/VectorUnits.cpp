#include "engine/dsp/VectorUnits.h"

#include <atomic>

namespace Kestova::dsp {

namespace {

std::atomic<bool> gAvxAllowed{true};

bool ProcessorHasAvx()
{
    // The processor's AVX bit and the system's XSAVE support of the wide registers both count.
    static const bool hasAvx = __builtin_cpu_supports("avx") != 0;
    return hasAvx;
}

} // namespace

bool UseAvx()
{
    return gAvxAllowed.load(std::memory_order_relaxed) && ProcessorHasAvx();
}

void AllowAvx(bool allowed)
{
    gAvxAllowed.store(allowed, std::memory_order_relaxed);
}

} // namespace Kestova::dsp
