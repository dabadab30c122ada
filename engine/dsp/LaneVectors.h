#pragma once

#include <cstdint>

// The compiler's generic vector types the lane kernels are written in: one float (or its bits)
// per lane, 4 lanes for SSE2, 8 for AVX, 16 for AVX-512. The same code compiles to whichever
// instruction set the function that inlines it is built for.
namespace Kestova::dsp::LaneVectors {

using Vec4 = float __attribute__((vector_size(16)));
using Vec8 = float __attribute__((vector_size(32)));
using Vec16 = float __attribute__((vector_size(64)));
using Bits4 = std::int32_t __attribute__((vector_size(16)));
using Bits8 = std::int32_t __attribute__((vector_size(32)));
using Bits16 = std::int32_t __attribute__((vector_size(64)));
using UBits4 = std::uint32_t __attribute__((vector_size(16)));
using UBits8 = std::uint32_t __attribute__((vector_size(32)));
using UBits16 = std::uint32_t __attribute__((vector_size(64)));

// The integer vectors of the same width as a float vector.
template <class V>
struct BitsOf;
template <>
struct BitsOf<Vec4>
{
    using Signed = Bits4;
    using Unsigned = UBits4;
};
template <>
struct BitsOf<Vec8>
{
    using Signed = Bits8;
    using Unsigned = UBits8;
};
template <>
struct BitsOf<Vec16>
{
    using Signed = Bits16;
    using Unsigned = UBits16;
};

} // namespace Kestova::dsp::LaneVectors
