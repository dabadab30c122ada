#pragma once

// The decimator's cascade as a wavefront, one step at a time: at step s, section k filters
// sample s - k, taking as its input what section k - 1 gave out on the step before. Sections
// 0-3 sit in the "lo" vector, 4-7 in "hi". Each lane performs exactly the scalar section's
// operations in the scalar order, so the results match Decimate bit for bit. A run of `count`
// samples takes count + kDepth steps; sample s comes out at step s + kDepth, and the first and
// last kDepth steps are masked (StepMasks) so that the lanes without a sample of the run keep
// their state. DecimateBlock runs whole blocks this way; a caller with a serial loop of its own
// (the voice filter) steps waves inside it, where they overlap that loop's dependency chain.

#include "engine/dsp/Decimator.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>

namespace Kestova::dsp::DecimatorWave {

// Steps between a sample going in and its filtered value coming out.
inline constexpr std::uint32_t kDepth = DecimatorCoefficients::kSections - 1;

struct Row
{
    __m128 bLo, bHi, cLo, cHi, dLo, dHi;
    float g;

    explicit Row(const DecimatorCoefficients& c)
        : bLo(_mm_loadu_ps(c.b)), bHi(_mm_loadu_ps(c.b + 4)), cLo(_mm_loadu_ps(c.c)), cHi(_mm_loadu_ps(c.c + 4)),
          dLo(_mm_loadu_ps(c.d)), dHi(_mm_loadu_ps(c.d + 4)), g(c.g)
    {
    }
};

struct Wave
{
    DecimatorState* state;
    float* samples; // the run's samples, for callers that filter a buffer in place
    __m128 pLo = _mm_loadu_ps(state->p);
    __m128 pHi = _mm_loadu_ps(state->p + 4);
    __m128 qLo = _mm_loadu_ps(state->q);
    __m128 qHi = _mm_loadu_ps(state->q + 4);
    __m128 yLo = _mm_setzero_ps(); // each section's latest output
    __m128 yHi = _mm_setzero_ps();

    void Save()
    {
        _mm_storeu_ps(state->p, pLo);
        _mm_storeu_ps(state->p + 4, pHi);
        _mm_storeu_ps(state->q, qLo);
        _mm_storeu_ps(state->q + 4, qHi);
    }

    // The last section's output, for sample s - kDepth.
    float Output() const { return _mm_cvtss_f32(_mm_shuffle_ps(yHi, yHi, _MM_SHUFFLE(3, 3, 3, 3))); }
};

// The lanes that work at step s of a run of `count` samples: lane k iff s - count < k <= s.
struct StepMasks
{
    __m128 lo;
    __m128 hi;

    StepMasks(std::uint32_t s, std::uint32_t count)
    {
        const __m128 now = _mm_set1_ps(static_cast<float>(s));
        const __m128 done = _mm_set1_ps(static_cast<float>(s) - static_cast<float>(count));
        const __m128 lanesLo = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
        const __m128 lanesHi = _mm_setr_ps(4.0f, 5.0f, 6.0f, 7.0f);
        lo = _mm_and_ps(_mm_cmple_ps(lanesLo, now), _mm_cmpgt_ps(lanesLo, done));
        hi = _mm_and_ps(_mm_cmple_ps(lanesHi, now), _mm_cmpgt_ps(lanesHi, done));
    }
};

// Lanes one place up (lane 0 becomes 0).
[[gnu::always_inline]] inline __m128 ShiftUp(__m128 v)
{
    return _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v), 4));
}

[[gnu::always_inline]] inline __m128 Select(__m128 mask, __m128 whenSet, __m128 otherwise)
{
    return _mm_or_ps(_mm_and_ps(mask, whenSet), _mm_andnot_ps(mask, otherwise));
}

// One step; with kMasked only the masks' lanes keep their new state.
template <bool kMasked>
[[gnu::always_inline]] inline void Advance(const Row& row, Wave& w, float input, __m128 maskLo, __m128 maskHi)
{
    const __m128 xLo = _mm_move_ss(ShiftUp(w.yLo), _mm_set_ss(input * row.g));
    const __m128 xHi = _mm_move_ss(ShiftUp(w.yHi), _mm_shuffle_ps(w.yLo, w.yLo, _MM_SHUFFLE(3, 3, 3, 3)));
    const __m128 yLo = _mm_add_ps(xLo, w.pLo);
    const __m128 yHi = _mm_add_ps(xHi, w.pHi);
    const __m128 pLo = _mm_add_ps(_mm_add_ps(_mm_mul_ps(row.bLo, xLo), _mm_mul_ps(row.cLo, yLo)), w.qLo);
    const __m128 pHi = _mm_add_ps(_mm_add_ps(_mm_mul_ps(row.bHi, xHi), _mm_mul_ps(row.cHi, yHi)), w.qHi);
    const __m128 qLo = _mm_add_ps(xLo, _mm_mul_ps(row.dLo, yLo));
    const __m128 qHi = _mm_add_ps(xHi, _mm_mul_ps(row.dHi, yHi));
    if constexpr (kMasked) {
        w.pLo = Select(maskLo, pLo, w.pLo);
        w.pHi = Select(maskHi, pHi, w.pHi);
        w.qLo = Select(maskLo, qLo, w.qLo);
        w.qHi = Select(maskHi, qHi, w.qHi);
    } else {
        w.pLo = pLo;
        w.pHi = pHi;
        w.qLo = qLo;
        w.qHi = qHi;
    }
    w.yLo = yLo;
    w.yHi = yHi;
}

[[gnu::always_inline]] inline void Advance(const Row& row, Wave& w, float input)
{
    Advance<false>(row, w, input, _mm_setzero_ps(), _mm_setzero_ps());
}

[[gnu::always_inline]] inline void Advance(const Row& row, Wave& w, float input, const StepMasks& masks)
{
    Advance<true>(row, w, input, masks.lo, masks.hi);
}

} // namespace Kestova::dsp::DecimatorWave

#endif
