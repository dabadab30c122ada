#pragma once

#include "engine/dsp/Decimator.h"
#include "engine/framework/UnitModule.h"
#include "engine/voice/filter/FilterCircuit.h"
#include "engine/voice/filter/TwoPoleRestingPoints.h"

#include <cstdint>
#include <string>

namespace Kestova::Processor {

// The voice filter: a component-level model of an analogue low-pass with two topologies, a
// resonant two-pole state-variable circuit (diode-limited resonance, op-amp integrators) and a
// four-pole transconductance cascade with global feedback. The oscillator and noise outputs
// are mixed with per-topology weights through a 0.05 Hz coupling capacitor, the circuit runs
// oversampled to at least 176400 Hz and one output channel is written.
//
// Inputs: 0 osc 1, 1 osc 2, 5 noise (audio, per sample); 2 cutoff modulation (sample 0,
// clamped to +-1, onto the normalized "Freq"); 3 resonance modulation (sample 0, onto the
// smoothed "Res"); 4 exponential cutoff modulation (per sample). Missing or non-finite input
// samples read as 0. Output 0: the filtered signal.
class Filter : public dsp::UnitModule
{
public:
    enum Param : std::uint32_t { kFreq, kRes, k4PoleMode, kKeyTrack, kKeyCV, kOptimLevel, kParamCount };
    static constexpr std::uint32_t kInputCount = 6;
    static constexpr std::uint32_t kOutputCount = 1;
    // The cutoff control (0.9 x 2^E, proportional to the cutoff) is never above this.
    static constexpr float kControlLimit = 3.0f;

    explicit Filter(std::string name);

    std::uint32_t GetOversamplingFactor() const { return mFactor; }
    bool IsFourPole() const { return mFourPole; }
    int GetOptimLevel() const { return mLevel; }
    // The control limit at the current rate: kControlLimit, lowered where the cutoff it gives
    // would reach 0.49 of the sample rate.
    float GetControlCap(bool fourPole) const { return fourPole ? mFourPoleCap : mTwoPoleCap; }
    const FilterCircuit::TwoPoleState& GetTwoPoleState() const { return mTwoPole; }
    const FilterCircuit::FourPoleState& GetFourPoleState() const { return mFourPole4; }

    // Processes one block for each of `count` filters, filters[i] with contexts[i], exactly as
    // filters[i]->Process(*contexts[i]) would, output for output, bit for bit. Filters with the
    // same topology, "OptimLevel", oversampling factor and block length run side by side in the
    // lanes of one vector kernel (up to kMaxLanes at once with AVX-512, half as many with AVX,
    // a quarter with SSE2; see dsp::UseAvx); any other filter runs alone. Meant for the voice cloner: pass the
    // sounding voices' filters of one block in one call (a voice with a unison partner brings
    // two). The filters must be distinct. Audio thread only; no allocation.
    static void ProcessGroup(Filter* const* filters, int count, const dsp::ProcessContext* const* contexts);
    // The most filters one kernel pass runs side by side (with AVX-512; 16 with AVX, 8 with SSE2).
    static constexpr int kMaxLanes = 32;

    // Whether a filter alone steps the decimators' wavefronts inside the loops of its core and
    // its chunk preparation (the default) or runs its chunks in three block passes, as it did
    // before. Both orders give the
    // same bits; tests and benchmarks compare them. Any thread; takes effect from the next block.
    static void AllowWavesInCoreLoop(bool allowed);
    // Whether a filter alone takes its steps with fused multiply-adds for the op-amp stages'
    // divisions (FilterNonlinearities::Sixth) where the processor has FMA (the default), or
    // divides. Both give the same bits; tests and benchmarks compare them. Any thread; takes
    // effect from the next block.
    static void AllowFusedSteps(bool allowed);
    static bool UsesFusedSteps();

    // Cutoff in Hz per unit of control, measured on the linearised circuits; used for the cap.
    static constexpr float kTwoPoleHzPerControl = 5300.0f;
    static constexpr float kFourPoleHzPerControl = 3300.0f;

protected:
    void OnSampleRateChanged(float sampleRate) override;
    void OnReset(bool markAllChanged) override;
    bool UpdateParameters(const dsp::ProcessContext& context) override;
    bool DoProcess(const dsp::ProcessContext& context) override;

private:
    // Per-block targets and offsets read from the parameters and the modulation inputs.
    struct BlockValues
    {
        float freqTarget; // clamped to 0..2
        float resTarget;
        float resOffset;
        float key;
    };
    // The audio and exponential modulation inputs of a block (nullptr where missing).
    struct ChunkSources
    {
        explicit ChunkSources(const dsp::ProcessContext& context);
        const float* osc1;
        const float* osc2;
        const float* expMod;
        const float* noise;
    };
    // Per-sample values of one chunk of output samples: the coupled input and the selected
    // topology's control values (the other topology's arrays are left unwritten).
    struct ChunkControls
    {
        // Samples per pass: the control values of a chunk are computed in one vectorisable
        // loop before the serial circuit loop runs over it. An engine block up to 96 kHz is one
        // chunk, so the decimators' wavefronts fill and drain once per block.
        static constexpr std::uint32_t kChunk = 96;
        float audio[kChunk];
        float c0[kChunk], c1[kChunk], r[kChunk], p[kChunk]; // two-pole
        float q[kChunk], pA[kChunk], pB[kChunk], pI[kChunk], pC[kChunk], j[kChunk]; // four-pole
    };

    float Normalized(Param index) { return Parameter(index).GetNormalized(); }
    bool FourPoleSelected() { return Normalized(k4PoleMode) > 0.5f; }
    int LevelParameter(); // "OptimLevel" as 0..2

    BlockValues MakeBlockValues(const dsp::ProcessContext& context);
    // Advances the smoothers and coupling capacitors over samples [start, start + count) of the
    // block and fills the chunk's control values.
    // eachSample(audio) is called with each coupled input sample as it is made.
    template <bool FourPole, class EachSample>
    void PrepareChunk(const BlockValues& block, const ChunkSources& sources, std::uint32_t start,
                      std::uint32_t count, ChunkControls& out, const EachSample& eachSample);
    // PrepareChunk for the two-pole circuit that also runs the up-sampling decimator over the
    // chunk (state `up`), sample by sample as the input is made: steps receives the chunk's
    // count x factor up-sampled steps (for chunks of at least 2 x 7 steps, with SSE2).
    void PrepareTwoPoleChunk(const BlockValues& block, const ChunkSources& sources, std::uint32_t start,
                             std::uint32_t count, ChunkControls& out, dsp::DecimatorState& up, float* steps);
    // One block of the core at the oversampled rate per output sample: up-sampling decimator,
    // factor steps, down-sampling decimator. Fused: the op-amp stages' divisions by 6 as fused
    // multiply-adds (FilterNonlinearities::Sixth), the same bits.
    template <bool FourPole, int Level, bool Fused>
    [[gnu::always_inline]] inline void Run(const BlockValues& block, const dsp::ProcessContext& context);
    // Run with the fused multiply-adds (call only where the processor has FMA), and without.
    template <bool FourPole, int Level>
    void RunFused(const BlockValues& block, const dsp::ProcessContext& context);
    template <bool FourPole, int Level>
    void RunPlain(const BlockValues& block, const dsp::ProcessContext& context);
    // The same for `count` (1..lanes) filters of one topology, level, factor and block length,
    // one per vector lane; W vectors of V per value (FilterGroup.cpp).
    template <class V, bool FourPole, int Level, int W>
    static void RunLanes(Filter* const* filters, const BlockValues* blocks, const dsp::ProcessContext* const* contexts,
                         int count);
    // RunLanes as functions of their own: with SSE2 (W vectors of 4 lanes) and with AVX (W
    // vectors of 8 lanes; call only where the processor has AVX).
    template <bool FourPole, int Level, int W>
    static void RunLanesSse2(Filter* const* filters, const BlockValues* blocks,
                             const dsp::ProcessContext* const* contexts, int count);
    template <bool FourPole, int Level, int W>
    [[gnu::target("avx")]] static void RunLanesAvx(Filter* const* filters, const BlockValues* blocks,
                                                   const dsp::ProcessContext* const* contexts, int count);
    // And with AVX-512 (W vectors of 16 lanes; call only where the processor has AVX-512 F).
    template <bool FourPole, int Level, int W>
    [[gnu::target("avx512f")]] static void RunLanesAvx512(Filter* const* filters, const BlockValues* blocks,
                                                          const dsp::ProcessContext* const* contexts, int count);
    // The vector units a pass uses, and the most filters one pass of each runs side by side.
    enum class Units { kSse2, kAvx, kAvx512 };
    static Units ChosenUnits();
    static int MaxLanesOf(Units units);
    // One kernel pass over `count` (2..MaxLanesOf(units)) filters of kind 3 x four-pole + level.
    static void RunPass(Units units, int kind, Filter* const* filters, const BlockValues* blocks,
                        const dsp::ProcessContext* const* contexts, int count);
    void FlushTinyStates();

    // Rate set-up.
    std::uint32_t mFactor = 1;
    const dsp::DecimatorCoefficients* mDecimator = nullptr;
    float mStepRate = 0.0f; // F = factor x rate
    float mFreqCoefficient = 0.0f;
    float mResCoefficient = 0.0f;
    float mCouplingB = 0.0f;
    float mCouplingC = 0.0f;
    float mTwoPoleCap = kControlLimit;
    float mFourPoleCap = kControlLimit;
    FilterCircuit::TwoPoleConstants mTwoPoleConstants{};
    FilterCircuit::FourPoleConstants mFourPoleConstants{};
    // Where a reset starts the two-pole circuit (shared, per step rate; null before a rate).
    const FilterCircuit::TwoPoleRestingPoints* mRestingPoints = nullptr;

    // Running state.
    bool mFourPole = false;
    int mLevel = 0;
    float mFreq = 0.0f; // smoothed, normalized
    float mRes = 0.0f; // smoothed, normalized
    float mCoupling2 = 0.0f;
    float mCoupling4 = 0.0f;
    dsp::DecimatorState mUp;
    dsp::DecimatorState mDown;
    FilterCircuit::TwoPoleState mTwoPole{};
    FilterCircuit::FourPoleState mFourPole4{};
};

} // namespace Kestova::Processor
