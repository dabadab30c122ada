#include "engine/voice/filter/Filter.h"

#include "engine/dsp/DecimatorWave.h"
#include "engine/voice/filter/FilterLanes.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace Kestova::Processor {

namespace {

using FilterCircuit::FourPoleControl;
using FilterCircuit::TwoPoleControl;
using FilterNonlinearities::Max;
using FilterNonlinearities::Min;

constexpr std::uint32_t kChunk = 96; // Filter::ChunkControls::kChunk
// Audio inputs are voltage-like (about +-5); anything beyond this is an error, held here so
// the coupling capacitors never meet an infinity.
constexpr float kInputLimit = 1000.0f;
constexpr float kTiny = 1e-20f;
constexpr float kCutoffLimitOfRate = 0.49f;

float Clamp(float value, float low, float high)
{
    return Max(low, Min(value, high));
}

// 0 for NaN, the limit for infinities. Two selects and a clamp: vectorises.
float SanitizeAudio(float value)
{
    return Clamp(value == value ? value : 0.0f, -kInputLimit, kInputLimit);
}

float FirstSample(const dsp::ProcessContext& context, std::uint32_t index)
{
    if (index >= context.mInputsNb || context.mInputs == nullptr || context.mInputs[index] == nullptr)
        return 0.0f;
    const float value = context.mInputs[index][0];
    return std::isfinite(value) ? value : 0.0f;
}

const float* InputChannel(const dsp::ProcessContext& context, std::uint32_t index)
{
    if (index >= context.mInputsNb || context.mInputs == nullptr)
        return nullptr;
    return context.mInputs[index];
}

} // namespace

Filter::ChunkSources::ChunkSources(const dsp::ProcessContext& context)
    : osc1(InputChannel(context, 0)), osc2(InputChannel(context, 1)), expMod(InputChannel(context, 4)),
      noise(InputChannel(context, 5))
{
}

namespace {

float ReadInput(const float* channel, std::uint32_t n)
{
    return channel != nullptr ? SanitizeAudio(channel[n]) : 0.0f;
}

void FlushTiny(float& value)
{
    value = (value < kTiny && value > -kTiny) ? 0.0f : value;
}

// Per-sample inputs of one chunk, filled by the serial smoothing pass.
struct ChunkInputs
{
    float freq[kChunk]; // smoothed cutoff, clamped to 0..2
    float res[kChunk]; // resonance with its offset, clamped to 0..1
    float expMod[kChunk]; // exponential cutoff modulation
};

} // namespace

Filter::Filter(std::string name)
    : UnitModule(std::move(name), kInputCount, kOutputCount, {"Freq", "Res", "4PoleMode", "KeyTrack", "KeyCV", "OptimLevel"})
{
    SetParameterDiscreteRange(kKeyTrack, 2, 0.0f, 1.0f);
    InitParameter(kKeyCV, 1, -2.0f, 9.0f, 1.0f, 0.5f, false); // linear; value at the lower bound
    SetParameterDiscreteRange(kOptimLevel, 3, 0.0f, 1.0f);
}

void Filter::OnSampleRateChanged(float sampleRate)
{
    const float factor = std::ceil(176400.0f / sampleRate);
    mFactor = static_cast<std::uint32_t>(Clamp(factor, 1.0f, 8.0f));
    mDecimator = dsp::GetDecimatorCoefficients(mFactor);
    const double rate = sampleRate;
    const double stepRate = static_cast<double>(mFactor) * rate;
    mStepRate = static_cast<float>(stepRate);
    mFreqCoefficient = static_cast<float>(0.002 * rate / (0.002 * rate + 1.0));
    mResCoefficient = static_cast<float>(0.005 * rate / (0.005 * rate + 1.0));
    const double b = rate / (rate + 0.15707964);
    mCouplingB = static_cast<float>(b);
    mCouplingC = static_cast<float>(2.0 * b - 1.0);
    mTwoPoleConstants = FilterCircuit::TwoPoleConstants::ForRate(stepRate);
    mFourPoleConstants = FilterCircuit::FourPoleConstants::ForRate(stepRate);
    mRestingPoints = &FilterCircuit::TwoPoleRestingPoints::ForStepRate(stepRate);
    // A cutoff at or above half the output rate has nothing left to filter and, at low rates,
    // leaves the semi-implicit integrator pair with too large a step: cap the control there.
    const float cutoffLimit = kCutoffLimitOfRate * sampleRate;
    mTwoPoleCap = Min(kControlLimit, cutoffLimit / kTwoPoleHzPerControl);
    mFourPoleCap = Min(kControlLimit, cutoffLimit / kFourPoleHzPerControl);
}

void Filter::OnReset(bool)
{
    mFreq = Normalized(kFreq);
    mRes = Normalized(kRes);
    mCoupling2 = 0.0f;
    mCoupling4 = 0.0f;
    mFourPole = FourPoleSelected();
    if (mFourPole) {
        auto& s = mFourPole4;
        for (int stage = 0; stage < 4; ++stage) {
            s.s[stage] = -69.5f;
            s.z[stage] = 6.95f;
        }
        s.o1 = 0.0f;
        s.o2 = 0.0f;
        s.fb = 0.0f;
        s.y = 6.9135985f; // the last stage's output at rest
    } else {
        // At rest, so that a note start adds no offset; the nominal values before any rate. The
        // level is the one the next update will use.
        const auto& k = mTwoPoleConstants;
        mTwoPole = mRestingPoints != nullptr
                       ? mRestingPoints->At(LevelParameter(), mRes, k)
                       : FilterCircuit::TwoPoleRestingPoints::Nominal(k, FilterCircuit::TwoPoleResistance(mRes));
    }
    if (mDecimator != nullptr) {
        mUp.Clear();
        mDown.Clear();
    }
}

int Filter::LevelParameter()
{
    return static_cast<int>(Clamp(std::round(GetPlain(kOptimLevel)), 0.0f, 2.0f));
}

bool Filter::UpdateParameters(const dsp::ProcessContext&)
{
    // Only a change of topology resets: "4PoleMode" is continuous and may move within a side.
    if (IsChanged(k4PoleMode) && FourPoleSelected() != mFourPole)
        OnReset(false);
    if (IsChanged(kOptimLevel))
        mLevel = LevelParameter();
    return true;
}

Filter::BlockValues Filter::MakeBlockValues(const dsp::ProcessContext& context)
{
    BlockValues block;
    block.freqTarget = Clamp(Normalized(kFreq) + Clamp(FirstSample(context, 2), -1.0f, 1.0f), 0.0f, 2.0f);
    block.resTarget = Normalized(kRes);
    block.resOffset = FirstSample(context, 3);
    block.key = GetPlain(kKeyTrack) > 0.5f ? (GetPlain(kKeyCV) - 0.322f) * 1.0000001f : 0.0f;
    return block;
}

bool Filter::DoProcess(const dsp::ProcessContext& context)
{
    if (context.mOutputsNb == 0 || context.mOutputs == nullptr || context.mOutputs[0] == nullptr)
        return true;
    const BlockValues block = MakeBlockValues(context);

    const bool fused = UsesFusedSteps();
    switch ((mFourPole ? 3 : 0) + mLevel) {
    case 0: fused ? RunFused<false, 0>(block, context) : RunPlain<false, 0>(block, context); break;
    case 1: fused ? RunFused<false, 1>(block, context) : RunPlain<false, 1>(block, context); break;
    case 2: fused ? RunFused<false, 2>(block, context) : RunPlain<false, 2>(block, context); break;
    case 3: fused ? RunFused<true, 0>(block, context) : RunPlain<true, 0>(block, context); break;
    case 4: fused ? RunFused<true, 1>(block, context) : RunPlain<true, 1>(block, context); break;
    default: fused ? RunFused<true, 2>(block, context) : RunPlain<true, 2>(block, context); break;
    }
    FlushTinyStates();
    return true;
}

#if defined(__SSE2__)
namespace {

// The up-sampling decimator over one chunk's zero-stuffed input, stepped sample by sample as
// the chunk preparation makes each input sample: its wave's serial chain then overlaps the
// preparation's smoothing and coupling chains instead of following them as a pass of its own.
// Step s gives sample s - kDepth into steps[s - kDepth], exactly as dsp::DecimateBlock over
// the stuffed run would; count (the chunk's steps) >= kDepth.
class UpSamplingWave
{
public:
    UpSamplingWave(const dsp::DecimatorCoefficients& coefficients, dsp::DecimatorState& state, float* steps,
                   std::uint32_t count, std::uint32_t factor)
        : mRow(coefficients), mWave{&state, steps}, mCount(count), mFactor(factor), mGain(static_cast<float>(factor))
    {
    }

    // One input sample: its `factor` steps, the sample times the factor, then zeros.
    [[gnu::always_inline]] void Push(float audio)
    {
        Step(mGain * audio);
        for (std::uint32_t run = 1; run < mFactor; ++run)
            Step(0.0f);
    }

    // The last kDepth steps, which drain the cascade, and the state saved.
    void Finish()
    {
        using namespace dsp::DecimatorWave;
        for (; mStep < mCount + kDepth; ++mStep) {
            Advance(mRow, mWave, 0.0f, StepMasks(mStep, mCount));
            mWave.samples[mStep - kDepth] = mWave.Output();
        }
        mWave.Save();
    }

private:
    [[gnu::always_inline]] void Step(float input)
    {
        using namespace dsp::DecimatorWave;
        if (mStep < kDepth) [[unlikely]] {
            Advance(mRow, mWave, input, StepMasks(mStep, mCount));
        } else {
            Advance(mRow, mWave, input);
            mWave.samples[mStep - kDepth] = mWave.Output();
        }
        ++mStep;
    }

    const dsp::DecimatorWave::Row mRow;
    dsp::DecimatorWave::Wave mWave;
    const std::uint32_t mCount;
    const std::uint32_t mFactor;
    const float mGain;
    std::uint32_t mStep = 0;
};

} // namespace
#endif

template <bool FourPole, class EachSample>
[[gnu::always_inline]] inline void Filter::PrepareChunk(const BlockValues& block, const ChunkSources& sources,
                                                        std::uint32_t start, std::uint32_t count, ChunkControls& out,
                                                        const EachSample& eachSample)
{
    static_assert(ChunkControls::kChunk == kChunk);
    ChunkInputs in;

    // Serial pass: smoothing and both coupling capacitors.
    float freq = mFreq;
    float res = mRes;
    float coupling2 = mCoupling2;
    float coupling4 = mCoupling4;
    const float freqCoefficient = mFreqCoefficient;
    const float resCoefficient = mResCoefficient;
    const float couplingB = mCouplingB;
    const float couplingC = mCouplingC;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t n = start + i;
        freq = (freq - block.freqTarget) * freqCoefficient + block.freqTarget;
        res = (res - block.resTarget) * resCoefficient + block.resTarget;
        in.freq[i] = freq;
        in.res[i] = Clamp(res + block.resOffset, 0.0f, 1.0f);
        const float e = sources.expMod != nullptr ? sources.expMod[n] : 0.0f;
        in.expMod[i] = e == e ? e : 0.0f;
        out.audio[i] = FilterLanes::CoupleInputs<FourPole>(ReadInput(sources.osc1, n), ReadInput(sources.osc2, n),
                                                          ReadInput(sources.noise, n), couplingB, couplingC,
                                                          coupling2, coupling4);
        eachSample(out.audio[i]);
    }
    mFreq = freq;
    mRes = res;
    mCoupling2 = coupling2;
    mCoupling4 = coupling4;

    // The control values, four samples at a time. The inputs past `count` are padded so that
    // the last group computes on defined values; its extra results are never read.
    using Lanes = FilterLanes::Pack<FilterLanes::Vec4, 1>;
    constexpr std::uint32_t kGroup = Lanes::kLanes;
    const std::uint32_t padded = (count + kGroup - 1) / kGroup * kGroup;
    for (std::uint32_t i = count; i < padded; ++i)
        in.freq[i] = in.res[i] = in.expMod[i] = 0.0f;
    const Lanes key = Lanes::Splat(block.key);
    const Lanes cap = Lanes::Splat(GetControlCap(FourPole));
    for (std::uint32_t i = 0; i < padded; i += kGroup) {
        const Lanes freq = Lanes::Load(in.freq + i);
        const Lanes expMod = Lanes::Load(in.expMod + i);
        const Lanes res = Lanes::Load(in.res + i);
        if constexpr (FourPole) {
            const FilterLanes::FourPoleControls<FilterLanes::Vec4, 1> c(
                key, freq, expMod, res, cap, Lanes::Splat(mFourPoleConstants.capacitor));
            c.q.Store(out.q + i);
            c.pA.Store(out.pA + i);
            c.pB.Store(out.pB + i);
            c.pI.Store(out.pI + i);
            c.pC.Store(out.pC + i);
            c.j.Store(out.j + i);
        } else {
            const FilterLanes::TwoPoleControls<FilterLanes::Vec4, 1> c(key, freq, expMod, res, cap,
                                                                        Lanes::Splat(mStepRate));
            c.c0.Store(out.c0 + i);
            c.c1.Store(out.c1 + i);
            c.r.Store(out.r + i);
            c.p.Store(out.p + i);
        }
    }
}

#if defined(__SSE2__)
void Filter::PrepareTwoPoleChunk(const BlockValues& block, const ChunkSources& sources, std::uint32_t start,
                                 std::uint32_t count, ChunkControls& out, dsp::DecimatorState& up, float* steps)
{
    UpSamplingWave wave(*mDecimator, up, steps, count * mFactor, mFactor);
    PrepareChunk<false>(block, sources, start, count, out, [&](float audio) { wave.Push(audio); });
    wave.Finish();
}
#endif

namespace {

std::atomic<bool> gWavesInCoreLoop{true};

} // namespace

void Filter::AllowWavesInCoreLoop(bool allowed)
{
    gWavesInCoreLoop.store(allowed, std::memory_order_relaxed);
}

namespace {

// The processor has FMA, and the system saves the registers its encoding uses (the library's
// AVX check). Read once when the module loads, so no block ever waits on a first-use guard.
bool DetectFma()
{
    __builtin_cpu_init(); // needed when this runs among the static initialisers
    return __builtin_cpu_supports("avx") != 0 && __builtin_cpu_supports("fma") != 0;
}

const bool gProcessorHasFma = DetectFma();
std::atomic<bool> gFusedStepsAllowed{true};

} // namespace

void Filter::AllowFusedSteps(bool allowed)
{
    gFusedStepsAllowed.store(allowed, std::memory_order_relaxed);
}

bool Filter::UsesFusedSteps()
{
    return gProcessorHasFma && gFusedStepsAllowed.load(std::memory_order_relaxed);
}

#if defined(__SSE2__)
namespace {

// Where the up-sampling decimator's steps run: inside the core's loop, kDepth steps ahead of
// the core (the four-pole circuit), or before it, in the chunk preparation (UpSamplingWave; the
// two-pole circuit, whose loop is slower with the wave inside).
enum class UpSampling { kInLoop, kDone };

// The oversampled steps of one chunk in one loop: the up-sampling decimator's wave runs
// kDepth steps ahead of the core (or has run before), the down-sampling one takes each core
// output kLag steps after it. Neither wave depends on the core's serial chain, so their work
// fills the time that chain leaves the vector units idle; every value is the one the
// three-pass order gives. `steps` holds the zero-stuffed input (kInLoop) or the up-sampled one
// (kDone) and receives the down-sampled steps; count >= 2 x kDepth.

template <UpSampling Up, class Step>
[[gnu::always_inline]] inline void RunWaves(const dsp::DecimatorCoefficients& coefficients, dsp::DecimatorState& up,
                                            dsp::DecimatorState& down, float* steps, std::uint32_t count,
                                            std::uint32_t factor, const Step& step)
{
    using namespace dsp::DecimatorWave;
    const Row row(coefficients);
    Wave upWave{&up, steps};
    Wave downWave{&down, steps};
    if constexpr (Up == UpSampling::kInLoop) {
        for (std::uint32_t s = 0; s < kDepth; ++s)
            Advance(row, upWave, steps[s], StepMasks(s, count));
    }
    // Step j of the down-sampling wave, with core output y.
    const auto downStep = [&](std::uint32_t j, float y) __attribute__((always_inline)) {
        if (j < kDepth) {
            Advance(row, downWave, y, StepMasks(j, count));
        } else {
            Advance(row, downWave, y);
            steps[j - kDepth] = downWave.Output();
        }
    };
    // The down-sampling wave takes each core output kLag steps after the core gives it. Its
    // instructions then find their input ready and leave the scheduler at once; fed the newest
    // output they would wait there for the end of the core's chain, and the steps ahead could
    // not enter behind them.
    constexpr std::uint32_t kLag = 2;
    float newest = 0.0f;
    float older = 0.0f;
    std::uint32_t sample = 0;
    std::uint32_t run = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
        float x = steps[k];
        if constexpr (Up == UpSampling::kInLoop) {
            const std::uint32_t ahead = k + kDepth;
            if (ahead < count)
                Advance(row, upWave, steps[ahead]);
            else
                Advance(row, upWave, 0.0f, StepMasks(ahead, count));
            x = upWave.Output();
        }
        const float y = step(sample, x);
        if (k >= kLag)
            downStep(k - kLag, older);
        older = newest;
        newest = y;
        if (++run == factor) {
            run = 0;
            ++sample;
        }
    }
    downStep(count - 2, older);
    downStep(count - 1, newest);
    for (std::uint32_t k = count; k < count + kDepth; ++k) {
        Advance(row, downWave, 0.0f, StepMasks(k, count));
        steps[k - kDepth] = downWave.Output();
    }
    if constexpr (Up == UpSampling::kInLoop)
        upWave.Save();
    downWave.Save();
}

} // namespace
#endif

template <bool FourPole, int Level>
void Filter::RunFused(const BlockValues& block, const dsp::ProcessContext& context)
{
    Run<FourPole, Level, true>(block, context);
}

template <bool FourPole, int Level>
void Filter::RunPlain(const BlockValues& block, const dsp::ProcessContext& context)
{
    Run<FourPole, Level, false>(block, context);
}

template <bool FourPole, int Level, bool Fused>
inline void Filter::Run(const BlockValues& block, const dsp::ProcessContext& context)
{
    const ChunkSources sources(context);
    float* output = context.mOutputs[0];
    // The running states live in locals for the block: the output stores cannot alias them.
    dsp::DecimatorState up = mUp;
    dsp::DecimatorState down = mDown;
    const dsp::DecimatorCoefficients* row = mDecimator;
    const std::uint32_t factor = mFactor;
    const float gain = static_cast<float>(mFactor);
    [[maybe_unused]] const bool waves = gWavesInCoreLoop.load(std::memory_order_relaxed);
    // A chunk's oversampled steps go through the up-sampling decimator, the core and the
    // down-sampling decimator (none at factor 1). The core is one serial chain that leaves the
    // vector units mostly idle, so the down-sampling wave (and with the four-pole core the
    // up-sampling one too) steps inside the core's loop; the two-pole core's loop keeps more of
    // its own steps in flight without the up-sampling wave, which runs inside the chunk
    // preparation's loop instead (PrepareTwoPoleChunk). Chunks too short for the waves run three
    // block passes. Every value is the one the step-by-step order gives.
    float steps[kChunk * 8];
    // Whether a chunk of `count` samples runs its decimators as waves.
    [[maybe_unused]] const auto inWaves = [&](std::uint32_t count) {
        return row != nullptr && count * factor >= 2 * dsp::DecimatorWave::kDepth && waves;
    };
    // upSampled: the two-pole chunk preparation has already up-sampled the chunk into steps.
    const auto oversample = [&](std::uint32_t start, std::uint32_t count, const ChunkControls& in,
                                const auto& step, const auto& finish, [[maybe_unused]] bool upSampled) {
        const std::uint32_t stepCount = count * factor;
        if (row == nullptr) {
            for (std::uint32_t i = 0; i < count; ++i)
                output[start + i] = finish(step(i, in.audio[i]));
            return;
        }
#if defined(__SSE2__)
        if (upSampled) {
            RunWaves<UpSampling::kDone>(*row, up, down, steps, stepCount, factor, step);
            for (std::uint32_t i = 0; i < count; ++i)
                output[start + i] = finish(steps[i * factor + factor - 1]);
            return;
        }
#endif
        for (std::uint32_t i = 0; i < count; ++i) {
            steps[i * factor] = gain * in.audio[i];
            for (std::uint32_t run = 1; run < factor; ++run)
                steps[i * factor + run] = 0.0f;
        }
#if defined(__SSE2__)
        if constexpr (FourPole) {
            if (inWaves(count)) {
                RunWaves<UpSampling::kInLoop>(*row, up, down, steps, stepCount, factor, step);
                for (std::uint32_t i = 0; i < count; ++i)
                    output[start + i] = finish(steps[i * factor + factor - 1]);
                return;
            }
        }
#endif
        dsp::DecimateBlock(*row, up, steps, stepCount);
        for (std::uint32_t i = 0; i < count; ++i)
            for (std::uint32_t run = 0; run < factor; ++run)
                steps[i * factor + run] = step(i, steps[i * factor + run]);
        dsp::DecimateBlock(*row, down, steps, stepCount);
        // Each output sample is the last step of its run.
        for (std::uint32_t i = 0; i < count; ++i)
            output[start + i] = finish(steps[i * factor + factor - 1]);
    };

    ChunkControls in;
    if constexpr (FourPole) {
        const FilterCircuit::FourPoleConstants constants = mFourPoleConstants;
        FilterCircuit::FourPoleState state = mFourPole4;
        for (std::uint32_t start = 0; start < context.mFrames; start += kChunk) {
            const std::uint32_t count = std::min(kChunk, context.mFrames - start);
            PrepareChunk<true>(block, sources, start, count, in, [](float) {});
            oversample(
                start, count, in,
                [&](std::uint32_t i, float x) __attribute__((always_inline)) {
                    const float jj = in.j[i];
                    const FourPoleControl control{in.q[i],
                                                  in.pA[i],
                                                  in.pB[i],
                                                  in.pI[i],
                                                  in.pC[i],
                                                  jj,
                                                  {76.45f * jj - 7.5f, 76.41717f * jj - 7.5f, 76.45325f * jj - 7.5f,
                                                   76.4136f * jj - 7.5f}};
                    return FilterCircuit::FourPoleStep<Level, Fused>(control, constants, state, x);
                },
                [](float y) { return y; }, false);
        }
        mFourPole4 = state;
    } else {
        const FilterCircuit::TwoPoleConstants constants = mTwoPoleConstants;
        FilterCircuit::TwoPoleState state = mTwoPole;
        for (std::uint32_t start = 0; start < context.mFrames; start += kChunk) {
            const std::uint32_t count = std::min(kChunk, context.mFrames - start);
            bool upSampled = false;
#if defined(__SSE2__)
            if (inWaves(count)) {
                PrepareTwoPoleChunk(block, sources, start, count, in, up, steps);
                upSampled = true;
            }
#endif
            if (!upSampled)
                PrepareChunk<false>(block, sources, start, count, in, [](float) {});
            // The two-pole circuit's output stage has half the gain of the four-pole's.
            oversample(
                start, count, in,
                [&](std::uint32_t i, float x) __attribute__((always_inline)) {
                    const TwoPoleControl control{in.c0[i], in.c1[i], in.r[i], in.p[i]};
                    return FilterCircuit::TwoPoleStep<Level, Fused>(constants, control, state, x);
                },
                [](float y) { return 2.0f * y; }, upSampled);
        }
        mTwoPole = state;
    }
    mUp = up;
    mDown = down;
}

void Filter::FlushTinyStates()
{
    FlushTiny(mCoupling2);
    FlushTiny(mCoupling4);
    FlushTiny(mTwoPole.o);
    FlushTiny(mFourPole4.o1);
    FlushTiny(mFourPole4.o2);
    FlushTiny(mFourPole4.fb);
    mUp.FlushTiny();
    mDown.FlushTiny();
}

} // namespace Kestova::Processor
