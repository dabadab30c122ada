#pragma once

#include <cstddef>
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

// Every lane of v set to x: lane 0 of a zero vector set, then copied to every lane by a shuffle,
// which the compiler makes a broadcast at every optimisation level and width. Stores into single
// lanes are not the same to it: once -O3 has unrolled a loop over the lanes before vectorising,
// each stays an insertion of its own (with AVX-512 a masked move per lane, and for constants
// passed to an asm operand no folding); lanes written to memory and read back as a vector cost a
// failed store forwarding every time. Filled in place: a vector return value would change the
// calling convention between the kernels of different widths.
template <class V>
[[gnu::always_inline]] inline void Fill(V& v, float x)
{
    V first{};
    first[0] = x;
    v = __builtin_shuffle(first, typename BitsOf<V>::Signed{});
}

} // namespace Kestova::dsp::LaneVectors
