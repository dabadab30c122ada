// Several voice filters processed side by side, one per vector lane (SSE2, or AVX or AVX-512
// where the processor has it). The circuit step is one long serial chain per filter, so a
// single filter cannot use the vector units across time; across filters it can. Every lane repeats the
// scalar path's operations in the scalar order (FilterLanes.h), so each filter's output and
// state equal what Process gives, bit for bit.
#include "engine/voice/filter/Filter.h"
#include "engine/voice/filter/FilterLanes.h"
#include "engine/dsp/VectorUnits.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace Kestova::Processor {

namespace {

using FilterLanes::Pack;
using FilterLanes::Vec4;
using FilterLanes::Vec8;
using FilterLanes::Vec16;

// Output samples per pass of the three stages (and per pointing of the inputs): the chunk's
// steps and controls stay within the first-level cache.
constexpr std::uint32_t kChunk = 16;

// One value per lane, from each lane's own object (`lane[l]` for every lane of the pack).
template <class V, int W, typename Object, typename Read>
[[gnu::always_inline]] inline Pack<V, W> Gather(Object* const* lane, const Read& read)
{
    alignas(32) float values[Pack<V, W>::kLanes];
    for (int l = 0; l < Pack<V, W>::kLanes; ++l)
        values[l] = read(*lane[l]);
    return Pack<V, W>::Load(values);
}

template <class V, int W, typename Object, typename Write>
[[gnu::always_inline]] inline void Scatter(const Pack<V, W>& pack, Object* const* lane, int count, const Write& write)
{
    alignas(32) float values[Pack<V, W>::kLanes];
    pack.Store(values);
    for (int l = 0; l < count; ++l)
        write(*lane[l], values[l]);
}

// The decimator cascade of every lane (all lanes share the factor, hence the row).
template <class V, int W>
struct DecimatorLanes
{
    static constexpr int kSections = dsp::DecimatorCoefficients::kSections;
    Pack<V, W> p[kSections];
    Pack<V, W> q[kSections];

    template <typename Object, typename State>
    [[gnu::always_inline]] void Load(Object* const* lane, const State& state)
    {
        for (int k = 0; k < kSections; ++k) {
            p[k] = Gather<V, W>(lane, [&](Object& o) { return state(o).p[k]; });
            q[k] = Gather<V, W>(lane, [&](Object& o) { return state(o).q[k]; });
        }
    }

    template <typename Object, typename State>
    [[gnu::always_inline]] void Save(Object* const* lane, int count, const State& state) const
    {
        for (int k = 0; k < kSections; ++k) {
            Scatter(p[k], lane, count, [&](Object& o, float v) { state(o).p[k] = v; });
            Scatter(q[k], lane, count, [&](Object& o, float v) { state(o).q[k] = v; });
        }
    }

    // dsp::Decimate per lane over `count` steps in place, step by step (the sections of one
    // step overlap with those of the next; section by section they would wait on each other).
    [[gnu::always_inline]] void RunBlock(const dsp::DecimatorCoefficients& c, Pack<V, W>* steps, std::uint32_t count)
    {
        for (std::uint32_t s = 0; s < count; ++s) {
            Pack<V, W> x = steps[s] * c.g;
#pragma GCC unroll 8
            for (int k = 0; k < kSections; ++k) {
                const Pack<V, W> y = x + p[k];
                p[k] = c.b[k] * x + c.c[k] * y + q[k];
                q[k] = x + c.d[k] * y;
                x = y;
            }
            steps[s] = x;
        }
    }
};

// FilterCircuit::TwoPoleStep per lane.
template <int Level, class V, int W>
struct TwoPoleLanes
{
    using P = Pack<V, W>;
    // Rate constants per lane (lanes may differ in rate at the same factor).
    P g1, g2, g3, g4, g5, g7, g8, g9, g10, g11, g12, g13, g14, g15, g16, g17, g18, g19, g20, g21, g22, g23;
    P h4, h5;
    P va, vb, sA, sB, sC, u1, u2, o;

    struct Controls
    {
        P c0, c1, r, p;
    };

    [[gnu::always_inline]] P Step(const Controls& c, const P& x)
    {
        const P& c0 = c.c0;
        const P& c1 = c.c1;
        const P& r = c.r;
        const P& pc = c.p;
        using FilterLanes::Greater;
        using FilterLanes::Less;
        using FilterLanes::Omega;
        using FilterLanes::Saturate;
        using FilterLanes::Select;
        const P zero = FilterLanes::Zero<V, W>();

        const P hc = g7 * sC;
        const P p = ((g8 * sB + hc) * g2 + sC) * g11;
        const P q = g15 * va + p + g12;
        P m = ((g4 * p + sB) * g5 + sA) * g16 + g17 * va + g19;
        const P d = g20 * m + g4 * q + sB + g21;
        const P sigma =
            Select(Greater(d, zero), P::Splat(1.0f), Select(Less(d, zero), P::Splat(-1.0f), zero));
        // 21.952932 sigma d is 21.952932 |d| to the bit (see FilterCircuit::TwoPoleStep), and
        // without the wait for sigma.
        const P diode = (Omega<Level>(21.952932f * FilterLanes::Abs(d) + g23) * g22 - 2.52e-9f) * sigma;
        m = m + g18 * diode;
        const P n = m + 0.65f;
        const P t = (g14 * n + g13 * diode + q) * g4 + g3 * n + sB;
        sA = (m - (t + 0.44032258f)) * g5;
        sB = (t - n) * g3;
        const P g = (g9 * va + g8 * (t + 0.44032258f) + hc + g10) * g2 + g1 * va + sC;
        sC = (g - va) * g1;
        const P e = g + 0.07185929f;

        const P y1 = Saturate<Level>(
            (1.0989011e-5f * vb + x - 0.01610018f * e * r + 2.2222223e-6f * e - 6.5087304e-5f) * 15151.516f +
            0.09242424f);
        const P i1 = 7.4999996e-5f - 6e-5f * y1 + 1e-5f * n - 1.3e-5f;
        u1 = c0 * u1 + c1 * i1;
        va = 6.0f * Saturate<Level>(u1 / 6.0f + 10.400001f) + 7.5f;
        const P i2 = 1e-5f * va - 6.5e-6f;
        u2 = c0 * u2 + c1 * i2;
        const P vbBefore = vb;
        vb = 6.0f * Saturate<Level>((u2 + pc) / 6.0f) + 7.5f;

        const P out = h4 * o + h5 * (vb - vbBefore); // FilterCircuit::TwoPoleStep's coupling
        o = out;
        return out;
    }
};

// FilterCircuit::FourPoleStep per lane.
template <int Level, class V, int W>
struct FourPoleLanes
{
    using P = Pack<V, W>;
    P h0, h1, h2;
    P s[4], z[4], o1, o2, fb, yLast;

    struct Controls
    {
        P q, pA, pB, pI, pC, j;
        P bias[4];
    };

    [[gnu::always_inline]] P Step(const Controls& c, const P& x)
    {
        const P& q = c.q;
        const P& pA = c.pA;
        const P& pB = c.pB;
        const P& pI = c.pI;
        const P& pC = c.pC;
        const P& j = c.j;
        const P(&bias)[4] = c.bias;
        using FilterLanes::Saturate;
        P drive = (x - fb) * 100000.0f;
        P y = FilterLanes::Zero<V, W>();
#pragma GCC unroll 4
        for (int stage = 0; stage < 4; ++stage) {
            const P a = pB * z[stage] + pA * s[stage];
            y = 6.0f * Saturate<Level>((j * a + pC * drive + bias[stage]) / 6.0f) + 7.5f;
            z[stage] = y + drive;
            s[stage] = pI * z[stage] + a;
            drive = 1.098901f * y - 7.60453f;
        }
        const P dy = y - yLast; // FilterCircuit::FourPoleStep's output network
        yLast = y;
        const P out = h2 * dy + o1;
        o1 = h0 * out + h1 * dy + o2;
        o2 = h1 * out;
        fb = q * out;
        return out;
    }
};

// One chunk of `n` output samples per lane in three passes over its oversampled steps: the
// up-sampling decimator (with the smoothing and controls, in `prepare`), the core, the
// down-sampling decimator (no decimators at factor 1). The core's serial chain is the long
// one; apart from the decimators' 32 states per lane, far fewer of its values go through the
// stack every step. Per lane the operations and their order are Filter::Run's, so the results
// are the same bit for bit.
template <typename Core, class V, int W>
struct ChunkPasses
{
    using P = Pack<V, W>;
    static constexpr std::uint32_t kMaxFactor = 8;
    P steps[kChunk * kMaxFactor];
    typename Core::Controls controls[kChunk];

    // prepare(i) answers sample i's coupled input and sets controls[i]; write(out, i) takes
    // sample i's output.
    template <typename Prepare, typename Write>
    [[gnu::always_inline]] void Run(Core& core, DecimatorLanes<V, W>& up, DecimatorLanes<V, W>& down,
                                    const dsp::DecimatorCoefficients* row, std::uint32_t factor, std::uint32_t n,
                                    const Prepare& prepare, const Write& write)
    {
        const std::uint32_t count = n * factor;
        const float gain = static_cast<float>(factor);
        for (std::uint32_t i = 0; i < n; ++i) {
            const P x = prepare(i);
            P* step = steps + i * factor;
            if (row == nullptr) {
                step[0] = x;
                continue;
            }
            step[0] = gain * x;
            for (std::uint32_t run = 1; run < factor; ++run)
                step[run] = FilterLanes::Zero<V, W>();
        }
        if (row != nullptr)
            up.RunBlock(*row, steps, count);
        for (std::uint32_t i = 0; i < n; ++i) {
            const typename Core::Controls& c = controls[i];
            P* step = steps + i * factor;
            for (std::uint32_t run = 0; run < factor; ++run)
                step[run] = core.Step(c, step[run]);
        }
        if (row != nullptr)
            down.RunBlock(*row, steps, count);
        // Each output sample is the last step of its run.
        for (std::uint32_t i = 0; i < n; ++i)
            write(steps[i * factor + factor - 1], i);
    }
};

} // namespace

template <class V, bool FourPole, int Level, int W>
[[gnu::always_inline]] inline void Filter::RunLanes(Filter* const* filters, const BlockValues* blocks,
                                                    const dsp::ProcessContext* const* contexts, int count)
{
    using P = Pack<V, W>;
    constexpr int kLanes = P::kLanes;
    // Spare lanes repeat the last filter; their results are dropped.
    Filter* lane[kLanes];
    for (int l = 0; l < kLanes; ++l)
        lane[l] = filters[std::min(l, count - 1)];
    const std::uint32_t frames = contexts[0]->mFrames;
    const dsp::DecimatorCoefficients* row = lane[0]->mDecimator;
    const std::uint32_t factor = lane[0]->mFactor;

    DecimatorLanes<V, W> up;
    DecimatorLanes<V, W> down;
    if (row != nullptr) {
        up.Load(lane, [](Filter& f) -> dsp::DecimatorState& { return f.mUp; });
        down.Load(lane, [](Filter& f) -> dsp::DecimatorState& { return f.mDown; });
    }

    float* output[kLanes];
    for (int l = 0; l < kLanes; ++l)
        output[l] = contexts[std::min(l, count - 1)]->mOutputs[0];
    // A chunk's outputs, sample by sample, handed to the lanes' channels after the chunk: the
    // vector stores and the scalar reads of them never meet in flight.
    alignas(32) float outputs[kChunk][kLanes];
    const auto write = [&](const P& out, std::uint32_t i) __attribute__((always_inline)) { out.Store(outputs[i]); };
    const auto flush = [&](std::uint32_t start, std::uint32_t n) __attribute__((always_inline)) {
        int l = 0;
#if defined(__SSE2__)
        // Four lanes by four samples a transposition; the rest one by one.
        const std::uint32_t whole = n & ~3u;
        for (; l + 4 <= count; l += 4) {
            for (std::uint32_t i = 0; i < whole; i += 4) {
                __m128 r0 = _mm_load_ps(&outputs[i][l]);
                __m128 r1 = _mm_load_ps(&outputs[i + 1][l]);
                __m128 r2 = _mm_load_ps(&outputs[i + 2][l]);
                __m128 r3 = _mm_load_ps(&outputs[i + 3][l]);
                _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
                _mm_storeu_ps(output[l] + start + i, r0);
                _mm_storeu_ps(output[l + 1] + start + i, r1);
                _mm_storeu_ps(output[l + 2] + start + i, r2);
                _mm_storeu_ps(output[l + 3] + start + i, r3);
            }
            for (int k = l; k < l + 4; ++k)
                for (std::uint32_t i = whole; i < n; ++i)
                    output[k][start + i] = outputs[i][k];
        }
#endif
        for (; l < count; ++l)
            for (std::uint32_t i = 0; i < n; ++i)
                output[l][start + i] = outputs[i][l];
    };

    // The smoothing, the coupling capacitors and the control values run lane by lane too, in
    // the per-sample loop (Filter::PrepareChunk's operations in its order): no pass per filter
    // and no transposition of its results.
    const auto block = [&](float BlockValues::*value) __attribute__((always_inline)) {
        alignas(32) float v[kLanes];
        for (int l = 0; l < kLanes; ++l)
            v[l] = blocks[std::min(l, count - 1)].*value;
        return P::Load(v);
    };
    const P freqTarget = block(&BlockValues::freqTarget);
    const P resTarget = block(&BlockValues::resTarget);
    const P resOffset = block(&BlockValues::resOffset);
    const P key = block(&BlockValues::key);
    const P freqCoefficient = Gather<V, W>(lane, [](Filter& f) { return f.mFreqCoefficient; });
    const P resCoefficient = Gather<V, W>(lane, [](Filter& f) { return f.mResCoefficient; });
    const P couplingB = Gather<V, W>(lane, [](Filter& f) { return f.mCouplingB; });
    const P couplingC = Gather<V, W>(lane, [](Filter& f) { return f.mCouplingC; });
    const P cap = Gather<V, W>(lane, [](Filter& f) { return f.GetControlCap(FourPole); });
    P freq = Gather<V, W>(lane, [](Filter& f) { return f.mFreq; });
    P res = Gather<V, W>(lane, [](Filter& f) { return f.mRes; });
    P coupling2 = Gather<V, W>(lane, [](Filter& f) { return f.mCoupling2; });
    P coupling4 = Gather<V, W>(lane, [](Filter& f) { return f.mCoupling4; });

    // The inputs of a chunk of samples, lane by lane; a missing channel reads zeros.
    static constexpr float kSilence[kChunk] = {};
    enum { kOsc1, kOsc2, kNoise, kExpMod, kSources };
    // Copied in per chunk, lane by lane, before the sample loop reads them as vectors.
    alignas(32) float inputs[kSources][kChunk][kLanes];
    // Each lane's channels, read once per block; a missing one is null.
    const float* channels[kSources][kLanes];
    for (int l = 0; l < kLanes; ++l) {
        const ChunkSources sources(*contexts[std::min(l, count - 1)]);
        channels[kOsc1][l] = sources.osc1;
        channels[kOsc2][l] = sources.osc2;
        channels[kNoise][l] = sources.noise;
        channels[kExpMod][l] = sources.expMod;
    }
    // Lane by lane within each sample, so that the stores are consecutive; a whole chunk of a
    // 16-lane vector as one transpose of sixteen channels' sixteen samples.
    const auto pointSources = [&](std::uint32_t start, std::uint32_t n) __attribute__((always_inline)) {
        for (int k = 0; k < kSources; ++k) {
            const float* samples[kLanes];
            for (int l = 0; l < kLanes; ++l)
                samples[l] = channels[k][l] != nullptr ? channels[k][l] + start : kSilence;
            if constexpr (P::kLanesPerVector == 16) {
                if (n == kChunk) {
                    for (int w = 0; w < W; ++w) {
                        Vec16 rows[16];
                        for (int r = 0; r < 16; ++r)
                            std::memcpy(&rows[r], samples[16 * w + r], sizeof(Vec16));
                        FilterLanes::Transpose16(rows);
                        for (std::uint32_t i = 0; i < kChunk; ++i)
                            std::memcpy(&inputs[k][i][16 * w], &rows[i], sizeof(Vec16));
                    }
                    continue;
                }
            }
            for (std::uint32_t i = 0; i < n; ++i)
                for (int l = 0; l < kLanes; ++l)
                    inputs[k][i][l] = samples[l][i];
        }
    };
    const auto source = [&](int k, std::uint32_t i) __attribute__((always_inline)) { return P::Load(inputs[k][i]); };
    // SanitizeAudio: 0 for NaN, clamped to +-1000.
    const auto sanitize = [](const P& x) __attribute__((always_inline)) {
        using FilterLanes::Max;
        using FilterLanes::Min;
        const P kept = FilterLanes::Select(FilterLanes::Equal(x, x), x, FilterLanes::Zero<V, W>());
        return Max(P::Splat(-1000.0f), Min(kept, P::Splat(1000.0f)));
    };
    // One sample: advances the smoothers and couplings; answers the coupled input of the
    // topology and sets the smoothed cutoff, the resonance input and the modulation.
    P smoothedFreq, resInput, expMod;
    const auto smooth = [&](std::uint32_t i) __attribute__((always_inline)) {
        freq = (freq - freqTarget) * freqCoefficient + freqTarget;
        res = (res - resTarget) * resCoefficient + resTarget;
        smoothedFreq = freq;
        resInput = FilterLanes::Max(FilterLanes::Zero<V, W>(), FilterLanes::Min(res + resOffset, P::Splat(1.0f)));
        const P e = source(kExpMod, i);
        expMod = FilterLanes::Select(FilterLanes::Equal(e, e), e, FilterLanes::Zero<V, W>());
        return FilterLanes::CoupleInputs<FourPole>(sanitize(source(kOsc1, i)), sanitize(source(kOsc2, i)),
                                                   sanitize(source(kNoise, i)), couplingB, couplingC, coupling2,
                                                   coupling4);
    };

    if constexpr (FourPole) {
        FourPoleLanes<Level, V, W> core;
        core.h0 = Gather<V, W>(lane, [](Filter& f) { return f.mFourPoleConstants.h0; });
        core.h1 = Gather<V, W>(lane, [](Filter& f) { return f.mFourPoleConstants.h1; });
        core.h2 = Gather<V, W>(lane, [](Filter& f) { return f.mFourPoleConstants.h2; });
        for (int k = 0; k < 4; ++k) {
            core.s[k] = Gather<V, W>(lane, [k](Filter& f) { return f.mFourPole4.s[k]; });
            core.z[k] = Gather<V, W>(lane, [k](Filter& f) { return f.mFourPole4.z[k]; });
        }
        core.o1 = Gather<V, W>(lane, [](Filter& f) { return f.mFourPole4.o1; });
        core.o2 = Gather<V, W>(lane, [](Filter& f) { return f.mFourPole4.o2; });
        core.fb = Gather<V, W>(lane, [](Filter& f) { return f.mFourPole4.fb; });
        core.yLast = Gather<V, W>(lane, [](Filter& f) { return f.mFourPole4.y; });

        const P capacitor = Gather<V, W>(lane, [](Filter& f) { return f.mFourPoleConstants.capacitor; });
        using Core = FourPoleLanes<Level, V, W>;
        ChunkPasses<Core, V, W> passes;
        for (std::uint32_t start = 0; start < frames; start += kChunk) {
            const std::uint32_t n = std::min(kChunk, frames - start);
            pointSources(start, n);
            const auto prepare = [&](std::uint32_t i) __attribute__((always_inline)) {
                const P x = smooth(i);
                const FilterLanes::FourPoleControls<V, W> c(key, smoothedFreq, expMod, resInput, cap, capacitor);
                const P& j = c.j;
                passes.controls[i] = typename Core::Controls{
                    c.q,
                    c.pA,
                    c.pB,
                    c.pI,
                    c.pC,
                    j,
                    {76.45f * j - 7.5f, 76.41717f * j - 7.5f, 76.45325f * j - 7.5f, 76.4136f * j - 7.5f}};
                return x;
            };
            passes.Run(core, up, down, row, factor, n, prepare, write);
            flush(start, n);
        }

        for (int k = 0; k < 4; ++k) {
            Scatter(core.s[k], lane, count, [k](Filter& f, float v) { f.mFourPole4.s[k] = v; });
            Scatter(core.z[k], lane, count, [k](Filter& f, float v) { f.mFourPole4.z[k] = v; });
        }
        Scatter(core.o1, lane, count, [](Filter& f, float v) { f.mFourPole4.o1 = v; });
        Scatter(core.o2, lane, count, [](Filter& f, float v) { f.mFourPole4.o2 = v; });
        Scatter(core.fb, lane, count, [](Filter& f, float v) { f.mFourPole4.fb = v; });
        Scatter(core.yLast, lane, count, [](Filter& f, float v) { f.mFourPole4.y = v; });
    } else {
        TwoPoleLanes<Level, V, W> core;
#define ZEPH_GATHER_CONSTANT(name) core.name = Gather<V, W>(lane, [](Filter& f) { return f.mTwoPoleConstants.name; })
        ZEPH_GATHER_CONSTANT(g1);
        ZEPH_GATHER_CONSTANT(g2);
        ZEPH_GATHER_CONSTANT(g3);
        ZEPH_GATHER_CONSTANT(g4);
        ZEPH_GATHER_CONSTANT(g5);
        ZEPH_GATHER_CONSTANT(g7);
        ZEPH_GATHER_CONSTANT(g8);
        ZEPH_GATHER_CONSTANT(g9);
        ZEPH_GATHER_CONSTANT(g10);
        ZEPH_GATHER_CONSTANT(g11);
        ZEPH_GATHER_CONSTANT(g12);
        ZEPH_GATHER_CONSTANT(g13);
        ZEPH_GATHER_CONSTANT(g14);
        ZEPH_GATHER_CONSTANT(g15);
        ZEPH_GATHER_CONSTANT(g16);
        ZEPH_GATHER_CONSTANT(g17);
        ZEPH_GATHER_CONSTANT(g18);
        ZEPH_GATHER_CONSTANT(g19);
        ZEPH_GATHER_CONSTANT(g20);
        ZEPH_GATHER_CONSTANT(g21);
        ZEPH_GATHER_CONSTANT(g22);
        ZEPH_GATHER_CONSTANT(g23);
        ZEPH_GATHER_CONSTANT(h4);
        ZEPH_GATHER_CONSTANT(h5);
#undef ZEPH_GATHER_CONSTANT
#define ZEPH_STATE(name)                                                                                               \
    do {                                                                                                               \
        if (load)                                                                                                      \
            core.name = Gather<V, W>(lane, [](Filter& f) { return f.mTwoPole.name; });                                    \
        else                                                                                                           \
            Scatter(core.name, lane, count, [](Filter& f, float v) { f.mTwoPole.name = v; });                          \
    } while (false)
        const auto states = [&](bool load) __attribute__((always_inline)) {
            ZEPH_STATE(va);
            ZEPH_STATE(vb);
            ZEPH_STATE(sA);
            ZEPH_STATE(sB);
            ZEPH_STATE(sC);
            ZEPH_STATE(u1);
            ZEPH_STATE(u2);
            ZEPH_STATE(o);
        };
#undef ZEPH_STATE
        states(true);

        const P stepRate = Gather<V, W>(lane, [](Filter& f) { return f.mStepRate; });
        using Core = TwoPoleLanes<Level, V, W>;
        ChunkPasses<Core, V, W> passes;
        for (std::uint32_t start = 0; start < frames; start += kChunk) {
            const std::uint32_t n = std::min(kChunk, frames - start);
            pointSources(start, n);
            const auto prepare = [&](std::uint32_t i) __attribute__((always_inline)) {
                const P x = smooth(i);
                const FilterLanes::TwoPoleControls<V, W> c(key, smoothedFreq, expMod, resInput, cap, stepRate);
                passes.controls[i] = typename Core::Controls{c.c0, c.c1, c.r, c.p};
                return x;
            };
            // The two-pole circuit's output stage has half the gain of the four-pole's.
            passes.Run(core, up, down, row, factor, n, prepare,
                       [&](const P& out, std::uint32_t i) __attribute__((always_inline)) { write(2.0f * out, i); });
            flush(start, n);
        }
        states(false);
    }

    Scatter(freq, lane, count, [](Filter& f, float v) { f.mFreq = v; });
    Scatter(res, lane, count, [](Filter& f, float v) { f.mRes = v; });
    Scatter(coupling2, lane, count, [](Filter& f, float v) { f.mCoupling2 = v; });
    Scatter(coupling4, lane, count, [](Filter& f, float v) { f.mCoupling4 = v; });
    if (row != nullptr) {
        up.Save(lane, count, [](Filter& f) -> dsp::DecimatorState& { return f.mUp; });
        down.Save(lane, count, [](Filter& f) -> dsp::DecimatorState& { return f.mDown; });
    }
}

template <bool FourPole, int Level, int W>
void Filter::RunLanesSse2(Filter* const* filters, const BlockValues* blocks, const dsp::ProcessContext* const* contexts,
                          int count)
{
    RunLanes<Vec4, FourPole, Level, W>(filters, blocks, contexts, count);
}

// The same code on eight lanes per vector: every lane's arithmetic is unchanged, only twice as
// many filters share an instruction.
template <bool FourPole, int Level, int W>
void Filter::RunLanesAvx(Filter* const* filters, const BlockValues* blocks, const dsp::ProcessContext* const* contexts,
                         int count)
{
    RunLanes<Vec8, FourPole, Level, W>(filters, blocks, contexts, count);
}

// The same code on sixteen lanes per vector, with 32 vector registers: two vectors (32 filters)
// stay in registers where two AVX vectors of eight could not be four.
template <bool FourPole, int Level, int W>
void Filter::RunLanesAvx512(Filter* const* filters, const BlockValues* blocks,
                            const dsp::ProcessContext* const* contexts, int count)
{
    RunLanes<Vec16, FourPole, Level, W>(filters, blocks, contexts, count);
}

Filter::Units Filter::ChosenUnits()
{
    return dsp::UseAvx512() ? Units::kAvx512 : (dsp::UseAvx() ? Units::kAvx : Units::kSse2);
}

int Filter::MaxLanesOf(Units units)
{
    return units == Units::kAvx512 ? kMaxLanes : (units == Units::kAvx ? kMaxLanes / 2 : kMaxLanes / 4);
}

void Filter::RunPass(Units units, int kind, Filter* const* filters, const BlockValues* blocks,
                     const dsp::ProcessContext* const* contexts, int count)
{
    using Kernel = void (*)(Filter* const*, const BlockValues*, const dsp::ProcessContext* const*, int);
    // [kind][vectors - 1]. Two vectors per step hide part of the core's latency chain; four do
    // not stay in registers (the compiler keeps packs that large in memory) and run far slower
    // than two passes of two.
#define ZEPH_KERNELS(Run, fourPole, level) {&Run<fourPole, level, 1>, &Run<fourPole, level, 2>}
#define ZEPH_KINDS(Run)                                                                                                \
    {ZEPH_KERNELS(Run, false, 0), ZEPH_KERNELS(Run, false, 1), ZEPH_KERNELS(Run, false, 2),                            \
     ZEPH_KERNELS(Run, true, 0),  ZEPH_KERNELS(Run, true, 1),  ZEPH_KERNELS(Run, true, 2)}
    static constexpr Kernel kSse2[6][2] = ZEPH_KINDS(RunLanesSse2);
    static constexpr Kernel kAvx[6][2] = ZEPH_KINDS(RunLanesAvx);
    static constexpr Kernel kAvx512[6][2] = ZEPH_KINDS(RunLanesAvx512);
#undef ZEPH_KINDS
#undef ZEPH_KERNELS
    const int lanesPerVector = MaxLanesOf(units) / 2;
    const int vectors = count <= lanesPerVector ? 0 : 1;
    const auto& kernels = units == Units::kAvx512 ? kAvx512 : (units == Units::kAvx ? kAvx : kSse2);
    kernels[kind][vectors](filters, blocks, contexts, count);
}

void Filter::ProcessGroup(Filter* const* filters, int count, const dsp::ProcessContext* const* contexts)
{
    // Buckets of filters that can share a kernel pass; everything else runs alone. A window of
    // filters at a time keeps the bookkeeping on the stack.
    constexpr int kWindow = 32;
    const Units units = ChosenUnits();
    const int maxLanes = MaxLanesOf(units);
    for (int first = 0; first < count; first += kWindow) {
        const int size = std::min(kWindow, count - first);
        Filter* runnable[kWindow];
        const dsp::ProcessContext* runnableContexts[kWindow];
        BlockValues blocks[kWindow];
        bool done[kWindow] = {};
        int runnableCount = 0;

        for (int i = 0; i < size; ++i) {
            Filter& f = *filters[first + i];
            const dsp::ProcessContext& context = *contexts[first + i];
            // Process, step by step: the parameters first, the block below, the flags after.
            if (!f.UpdateParameters(context))
                continue;
            if (!f.AcceptsChannels(context)) {
                f.ClearChangedFlags();
                continue;
            }
            if (context.mOutputsNb == 0 || context.mOutputs == nullptr || context.mOutputs[0] == nullptr) {
                f.SetNeedsUpdate(false);
                f.ClearChangedFlags();
                continue;
            }
            blocks[runnableCount] = f.MakeBlockValues(context);
            runnableContexts[runnableCount] = &context;
            runnable[runnableCount++] = &f;
        }

        for (int i = 0; i < runnableCount; ++i) {
            if (done[i])
                continue;
            Filter& lead = *runnable[i];
            const auto sameKind = [&](int other) {
                const Filter& f = *runnable[other];
                return f.mFourPole == lead.mFourPole && f.mLevel == lead.mLevel && f.mFactor == lead.mFactor &&
                       runnableContexts[other]->mFrames == runnableContexts[i]->mFrames;
            };
            int members[kWindow];
            int memberCount = 0;
            for (int other = i; other < runnableCount; ++other)
                if (!done[other] && sameKind(other))
                    members[memberCount++] = other;

            for (int start = 0; start < memberCount; start += maxLanes) {
                const int lanes = std::min(maxLanes, memberCount - start);
                Filter* group[kMaxLanes];
                const dsp::ProcessContext* groupContexts[kMaxLanes];
                BlockValues groupBlocks[kMaxLanes];
                for (int l = 0; l < lanes; ++l) {
                    const int index = members[start + l];
                    group[l] = runnable[index];
                    groupContexts[l] = runnableContexts[index];
                    groupBlocks[l] = blocks[index];
                    done[index] = true;
                }
                if (lanes == 1) {
                    for (int l = 0; l < lanes; ++l)
                        group[l]->DoProcess(*groupContexts[l]);
                    continue;
                }
                const int kind = (lead.mFourPole ? 3 : 0) + lead.mLevel;
                RunPass(units, kind, group, groupBlocks, groupContexts, lanes);
                for (int l = 0; l < lanes; ++l)
                    group[l]->FlushTinyStates();
            }
        }

        for (int i = 0; i < runnableCount; ++i) {
            runnable[i]->SetNeedsUpdate(false);
            runnable[i]->ClearChangedFlags();
        }
    }
}

} // namespace Kestova::Processor
