#pragma once

namespace Kestova::dsp {

// Whether the kernels that have an AVX form (the voice filter groups) use it: the processor
// has AVX, the system saves its registers, and it has not been turned off. The AVX forms
// perform the same operations as the SSE2 ones, lane by lane, so results are equal bit for bit
// either way; tests and benchmarks turn AVX off to reach the SSE2 forms. Any thread; takes
// effect from the next kernel call.
bool UseAvx();
void AllowAvx(bool allowed);

// The same for the 512-bit forms (AVX-512 F): 16 lanes per vector and 32 registers, so more
// filters share a pass without their states leaving the registers. Off whenever AVX is off.
bool UseAvx512();
void AllowAvx512(bool allowed);

} // namespace Kestova::dsp
