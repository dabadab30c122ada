#pragma once

#include "engine/dsp/VectorUnits.h"

namespace ZephTest {

// Allows or forbids the engine's wider vector kernels for one scope and allows them all again
// however the scope ends; the SSE2 kernels run on every processor.
class VectorUnitsScope
{
public:
    explicit VectorUnitsScope(bool avx, bool avx512 = true)
    {
        Kestova::dsp::AllowAvx(avx);
        Kestova::dsp::AllowAvx512(avx512);
    }
    ~VectorUnitsScope()
    {
        Kestova::dsp::AllowAvx(true);
        Kestova::dsp::AllowAvx512(true);
    }
    VectorUnitsScope(const VectorUnitsScope&) = delete;
    VectorUnitsScope& operator=(const VectorUnitsScope&) = delete;
};

} // namespace ZephTest
