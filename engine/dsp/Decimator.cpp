/*
 * Filters float samples in place through a gain and eight cascaded second-order sections, with one
 * coefficient row for each factor from 2 to 8; each input sample yields one output sample, and
 * none is dropped here. A caller fetches a row and passes it with one state per channel, for one
 * or two contiguous channels or for interleaved ones. With SSE2, contiguous blocks are vectorised
 * across the sections; interleaved blocks are vectorised across the channels, except small ones of
 * one or two channels, which are copied out to take the contiguous route. The states carry the
 * filter memory from block to block.
 */
#include "engine/dsp/Decimator.h"

#include "engine/dsp/DecimatorWave.h"

#include "engine/dsp/LaneVectors.h"
#include "engine/dsp/VectorUnits.h"

#include <cstddef>
#include <cstring>


namespace Kestova::dsp {

namespace {

// Rows for factors 2 to 8: g, then b1..b8, c1..c8, d1..d8.
constexpr DecimatorCoefficients kRows[7] = {
    {0.00307338731f,
     {1.97312403f, 1.77597117f, 1.45883465f, 1.11680937f, 0.815464914f, 0.584598243f, 0.431968629f, 0.356651157f},
     {-0.342684656f, -0.306615621f, -0.240392521f, -0.154098943f, -0.0594948605f, 0.0320069641f, 0.110192642f,
      0.165606588f},
     {-0.0348262973f, -0.0715059787f, -0.14177981f, -0.240824193f, -0.36413756f, -0.50960201f, -0.679309487f,
      -0.881581485f}},
    {0.000333509961f,
     {1.91309297f, 1.3478533f, 0.642543435f, 0.0721597597f, -0.320275247f, -0.570408702f, -0.716673672f,
      -0.784004688f},
     {0.250418603f, 0.312424093f, 0.423335671f, 0.563398957f, 0.713938117f, 0.861899614f, 1.00068116f, 1.12906468f},
     {-0.0212998092f, -0.0723206997f, -0.165262967f, -0.28670764f, -0.424738914f, -0.572601795f, -0.729938149f,
      -0.903199613f}},
    {0.000114154296f,
     {1.83074474f, 0.882824659f, -0.0217080303f, -0.59691143f, -0.932780206f, -1.12605822f, -1.23244929f,
      -1.27989256f},
     {0.580394804f, 0.650699854f, 0.773032725f, 0.921844304f, 1.0758214f, 1.22271407f, 1.35859883f, 1.48547029f},
     {-0.0890851244f, -0.146421582f, -0.247332379f, -0.372779578f, -0.507376313f, -0.64327389f, -0.779927492f,
      -0.922858238f}},
    {6.05617752e-05f,
     {1.7295258f, 0.444857836f, -0.506023586f, -1.00940657f, -1.27413261f, -1.41786122f, -1.4944737f, -1.52808535f},
     {0.799416423f, 0.871369123f, 0.993833005f, 1.13845527f, 1.28364539f, 1.41870475f, 1.54159844f, 1.65568841f},
     {-0.16387032f, -0.223402485f, -0.325562745f, -0.448138356f, -0.574554801f, -0.697274864f, -0.816223085f,
      -0.936539233f}},
    {3.98157463e-05f,
     {1.61274683f, 0.0616859123f, -0.850338697f, -1.27143586f, -1.47827697f, -1.5866859f, -1.64339828f,
      -1.66804874f},
     {0.957618296f, 1.02843809f, 1.14687192f, 1.28352416f, 1.41754448f, 1.53979599f, 1.6495353f, 1.75072026f},
     {-0.232713923f, -0.292307884f, -0.392608196f, -0.509792864f, -0.627212763f, -0.738060355f, -0.842781246f,
      -0.946278512f}},
    {2.95520567e-05f,
     {1.48378372f, -0.260600984f, -1.09651077f, -1.44499707f, -1.60846114f, -1.6922127f, -1.73551321f,
      -1.75422573f},
     {1.07798707f, 1.14648938f, 1.25942957f, 1.38735211f, 1.5105269f, 1.62117958f, 1.71944189f, 1.80950105f},
     {-0.293444365f, -0.351990849f, -0.449022621f, -0.560064137f, -0.668909311f, -0.769541919f, -0.86283654f,
      -0.953492761f}},
    {2.36545475e-05f,
     {1.34594738f, -0.526432693f, -1.27553201f, -1.56467533f, -1.69600117f, -1.76226139f, -1.79625094f,
      -1.81088376f},
     {1.17294097f, 1.23866248f, 1.34575713f, 1.46524668f, 1.57861674f, 1.67922854f, 1.76780713f, 1.84858406f},
     {-0.34645474f, -0.403390437f, -0.496578842f, -0.601466775f, -0.702515662f, -0.79444313f, -0.878445923f,
      -0.959028363f}},
};

// Index of the last section, and so also the number of steps between a sample entering the wave
// and its result leaving it.
constexpr int kLast = DecimatorCoefficients::kSections - 1;

#if defined(__SSE2__)

using DecimatorWave::Advance;
using DecimatorWave::Row;
using DecimatorWave::StepMasks;
using DecimatorWave::Wave;

// Each step advances all sections at once, section k working on sample s - k, so a sample read at
// step s is finished at step s + 7. Ten samples therefore take 17 steps: 7 masked lead-in steps, 3
// full ones (7 to 9) and 7 masked run-out steps. With 7 samples or fewer the full loop does
// nothing and every step is masked.
template <std::size_t kChannels>
void RunWaves(const DecimatorCoefficients& coefficients, Wave (&waves)[kChannels], std::uint32_t count)
{
    // The lead-in loop does not look at count, so an empty block would still run its seven steps.
    if (count == 0)
        return;
    const Row row(coefficients);
    const std::uint32_t steps = count + kLast;
    // Steps where some section has no sample of this block.
    const auto maskedStep = [&](std::uint32_t s) {
        const StepMasks masks(s, count);
        const __m128 maskLo = masks.lo;
        const __m128 maskHi = masks.hi;
        for (Wave& w : waves) {
            // Past the end of the block s no longer indexes the samples, so a zero goes in
            // instead.
            Advance<true>(row, w, s < count ? w.samples[s] : 0.0f, maskLo, maskHi);
            // Before step 7 nothing has left the last section, and s - kLast would wrap to a huge
            // unsigned index.
            if (s >= static_cast<std::uint32_t>(kLast))
                w.samples[s - kLast] = w.Output();
        }
    };
    std::uint32_t s = 0;
    for (; s < static_cast<std::uint32_t>(kLast); ++s)
        maskedStep(s);
    // The full steps work on copies the compiler can keep in registers.
    const __m128 unused = _mm_setzero_ps();
    if constexpr (kChannels == 1) {
        Wave a = waves[0];
        for (; s < count; ++s) {
            Advance<false>(row, a, a.samples[s], unused, unused);
            // The write lands seven places behind the read, so working in place never overwrites
            // input that is still to come.
            a.samples[s - kLast] = a.Output();
        }
        // The run-out steps continue on waves, so the copy has to go back first or they would
        // start from the values before the full steps.
        waves[0] = a;
    } else {
        static_assert(kChannels == 2);
        Wave a = waves[0];
        Wave b = waves[1];
        for (; s < count; ++s) {
            Advance<false>(row, a, a.samples[s], unused, unused);
            Advance<false>(row, b, b.samples[s], unused, unused);
            a.samples[s - kLast] = a.Output();
            b.samples[s - kLast] = b.Output();
        }
        waves[0] = a;
        waves[1] = b;
    }
    for (; s < steps; ++s)
        maskedStep(s);
    // Only after the run-out has the last section seen the final sample; saving earlier would
    // leave the later sections behind the first one.
    for (Wave& w : waves)
        w.Save();
}

#endif

// One channel per lane, the scalar cascade's operations in the scalar order on every lane. The
// vectors are the compiler's generic ones, so the same code is SSE2 here and AVX in the
// function marked target("avx") below; the helpers are forced inline to take on either.
using LaneVectors::Vec4;
using LaneVectors::Vec8;

using LaneVectors::Fill;

// Channels [first, first + used) of the lane group; lanes past `used` filter scratch zeros.
template <class V>
[[gnu::always_inline]] inline void RunLaneGroup(const DecimatorCoefficients& coefficients,
                                                DecimatorState* const* states, std::uint32_t used, float* samples,
                                                std::uint32_t stride, std::uint32_t count)
{
    constexpr std::uint32_t kWidth = sizeof(V) / sizeof(float);
    constexpr int kSections = DecimatorCoefficients::kSections;
    V p[kSections];
    V q[kSections];
    // Zeros go in first because only the used lanes have a state to load; idle lanes have no entry
    // in states.
    for (int k = 0; k < kSections; ++k) {
        Fill(p[k], 0.0f);
        Fill(q[k], 0.0f);
        for (std::uint32_t l = 0; l < used; ++l) {
            p[k][l] = states[l]->p[k];
            q[k][l] = states[l]->q[k];
        }
    }
    // Whole vectors are loaded and stored, so a partly used group also owns the idle columns of
    // each row. The stride must leave room for them: 5 channels touch 8 floats per row, and a
    // smaller stride would zero samples of the next row. Whatever the caller kept in those columns
    // is lost.
    if (used < kWidth) {
        for (std::uint32_t s = 0; s < count; ++s)
            for (std::uint32_t l = used; l < kWidth; ++l)
                samples[s * stride + l] = 0.0f;
    }
    V g;
    // The gain is applied once, ahead of the cascade. In the row for factor 2 the sections' gains
    // for a constant input, (2 + b) / (1 - c - d), multiply to about 325, and g is about 1 / 325,
    // so a constant level passes unchanged.
    Fill(g, coefficients.g);
    V b[kSections];
    V c[kSections];
    V d[kSections];
    for (int k = 0; k < kSections; ++k) {
        Fill(b[k], coefficients.b[k]);
        Fill(c[k], coefficients.c[k]);
        Fill(d[k], coefficients.d[k]);
    }
    // Fully unrolled, so that the sixteen state vectors stay in registers.
    float* row = samples;
    for (std::uint32_t s = 0; s < count; ++s, row += stride) {
        V input;
        // memcpy lets the row start at any address; a plain vector load would demand alignment.
        std::memcpy(&input, row, sizeof(V));
        V x = input * g;
#pragma GCC unroll 8
        for (int k = 0; k < kSections; ++k) {
            // Written out, y[n] = x[n] + b x[n-1] + x[n-2] + c y[n-1] + d y[n-2], with the
            // feedback terms added, not subtracted. p holds what the next sample needs and q what
            // the one after needs, so p must take the old q before q is replaced.
            const V y = x + p[k];
            p[k] = b[k] * x + c[k] * y + q[k];
            q[k] = x + d[k] * y;
            x = y;
        }
        std::memcpy(row, &x, sizeof(V));
    }
    // Idle lanes are dropped here; only real channels get their memory back.
    for (std::uint32_t l = 0; l < used; ++l) {
        for (int k = 0; k < kSections; ++k) {
            states[l]->p[k] = p[k][l];
            states[l]->q[k] = q[k][l];
        }
    }
}

template <class V>
[[gnu::always_inline]] inline void RunLanes(const DecimatorCoefficients& coefficients, DecimatorState* const* states,
                                            std::uint32_t channels, float* samples, std::uint32_t stride,
                                            std::uint32_t count)
{
    constexpr std::uint32_t kWidth = sizeof(V) / sizeof(float);
    // Nine channels make groups of 8 and 1 with eight lanes, or 4, 4 and 1 with four.
    for (std::uint32_t first = 0; first < channels; first += kWidth) {
        const std::uint32_t used = channels - first < kWidth ? channels - first : kWidth;
        RunLaneGroup<V>(coefficients, states + first, used, samples + first, stride, count);
    }
}

void RunLanesSse2(const DecimatorCoefficients& coefficients, DecimatorState* const* states, std::uint32_t channels,
                  float* samples, std::uint32_t stride, std::uint32_t count)
{
    RunLanes<Vec4>(coefficients, states, channels, samples, stride, count);
}

#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx")]] void RunLanesAvx(const DecimatorCoefficients& coefficients, DecimatorState* const* states,
                                        std::uint32_t channels, float* samples, std::uint32_t stride,
                                        std::uint32_t count)
{
    RunLanes<Vec8>(coefficients, states, channels, samples, stride, count);
}
#endif

} // namespace

// Sample s of channel c is samples[s * stride + c], and states[c] is that channel's memory. The
// routes below use the same states, so channel by channel a signal may change route when the block
// size changes.
void DecimateLanes(const DecimatorCoefficients& coefficients, DecimatorState* const* states, std::uint32_t channels,
                   float* samples, std::uint32_t stride, std::uint32_t count)
{
    // Bounds the two stack arrays below; longer blocks of one or two channels go to the four-lane
    // kernel.
    constexpr std::uint32_t kMaxSmallCount = 256;
    if (channels == 0 || count == 0)
        return;
    if (channels <= 2 && count <= kMaxSmallCount) {
        // Too few channels to fill a vector: the two-channel cascade on contiguous copies.
        float first[kMaxSmallCount];
        float second[kMaxSmallCount];
        for (std::uint32_t s = 0; s < count; ++s) {
            first[s] = samples[s * stride];
            second[s] = channels == 2 ? samples[s * stride + 1] : 0.0f;
        }
        DecimatorState scratch;
        // states[1] is touched only when there are two channels; a single channel is paired with
        // zeros and a scratch state that is discarded.
        DecimateBlock(coefficients, *states[0], first, channels == 2 ? *states[1] : scratch, second, count);
        for (std::uint32_t s = 0; s < count; ++s) {
            samples[s * stride] = first[s];
            if (channels == 2)
                samples[s * stride + 1] = second[s];
        }
        return;
    }
#if defined(__x86_64__) || defined(__i386__)
    // Half a wide vector or less: the narrow kernel wastes fewer lanes.
    if (UseAvx() && channels > 4) {
        // The UseAvx() test must come first, because a processor without AVX cannot execute this
        // function.
        RunLanesAvx(coefficients, states, channels, samples, stride, count);
        return;
    }
#endif
    RunLanesSse2(coefficients, states, channels, samples, stride, count);
}

void DecimateBlock(const DecimatorCoefficients& coefficients, DecimatorState& state, float* samples,
                   std::uint32_t count)
{
#if defined(__SSE2__)
    Wave waves[1] = {{&state, samples}};
    RunWaves(coefficients, waves, count);
#else
    for (std::uint32_t i = 0; i < count; ++i)
        samples[i] = Decimate(coefficients, state, samples[i]);
#endif
}

void DecimateBlock(const DecimatorCoefficients& coefficients, DecimatorState& state1, float* samples1,
                   DecimatorState& state2, float* samples2, std::uint32_t count)
{
#if defined(__SSE2__)
    Wave waves[2] = {{&state1, samples1}, {&state2, samples2}};
    RunWaves(coefficients, waves, count);
#else
    DecimateBlock(coefficients, state1, samples1, count);
    DecimateBlock(coefficients, state2, samples2, count);
#endif
}

// Factor 2 maps to row 0 and factor 8 to row 6. Others, including 0 and 1, whose subtraction would
// wrap, give null, which a caller must check before dereferencing. The row is static, so the
// pointer stays valid and is not to be freed.
const DecimatorCoefficients* GetDecimatorCoefficients(std::uint32_t factor)
{
    if (factor < 2 || factor > 8)
        return nullptr;
    return &kRows[factor - 2];
}

} // namespace Kestova::dsp
