#pragma once

#include "engine/framework/Smoother.h"
#include "engine/framework/UnitModule.h"
#include "engine/fx/DelayLine.h"
#include "engine/fx/ReverbElements.h"
#include "engine/fx/ReverbPhase.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Kestova::dsp {

// The figure-of-eight tank of the plate reverb: pre-delay, four input diffusers and two
// cross-coupled halves (modulated allpass, delay, damping, allpass, delay), seven output taps
// per side. Built and processed only by its PlateReverb, from inside that module's block.
// Inputs: 0 the mono tank input, 1-5 modulation of "Decay", "E_Size", "Predelay", "Damping" and
// a size offset; outputs 0 (left) and 1 (right). Lengths are given at 29761 Hz and scaled by
// fs / 29761 and by the size. Audio thread only; lines and buffers are sized on rate changes.
class ReverbTank : public UnitModule
{
public:
    enum Index : std::uint32_t {
        kPredelay, kE_Id1, kE_Id2, kDecay, kE_Dd1, kE_Dd2, kDamping, kE_Excursion, kE_MKFosc, kE_MDFosc, kE_Size,
        kSmoothTimeDelay, kFreeze, kInterpType, kParameterCount
    };

    explicit ReverbTank(std::string name = "");

    // Read-only views of the running state, for measurement.
    double GetModulatorPhase(std::uint32_t k) const { return mPhase[k]; }
    // The modulator's offsets (samples) of the last block; GetBlockSize() values.
    const float* GetModulatorSignal(std::uint32_t k) const { return mModulator[k]; }
    std::uint32_t GetBlockSize() const { return mBlockSize; }
    float GetDampingInUse() const { return mDampingInUse; }
    double GetCurrentSize() const { return mSize; }
    std::int32_t GetInterpolationType() const { return mInterpolation; }
    bool IsFrozen() const { return mFrozen; }

    // Rest: true when every line and the damping states hold only an inaudible tail (see
    // PositiveZero.h) and the pre-delay, decay and size sit on their targets (never while
    // frozen). Rest(frames) clears that tail to +0 and then stands for a block of +0 input: the
    // modulators' phases move as that block would move them (lines of zeros read zeros wherever
    // their write positions stand).
    bool CanRest() const;
    void Rest(std::uint32_t frames);
    // A resting block after the first one (Rest ran and nothing ran since): only the modulators'
    // phases move; everything else Rest writes already holds what it would write.
    void MoveRest(std::uint32_t frames)
    {
        for (std::uint32_t k = 0; k < 2; ++k)
            if (!reverb::RepeatRun(mPhase[k], mIncrement[k], frames, mPhaseRuns[k]))
                mPhase[k] = reverb::AdvancePhase(mPhase[k], mIncrement[k], frames, mPhaseRuns[k]);
    }

    // Every delay line, always in the same order (the slot that owns the effect provides their
    // rings by that order).
    template <typename F>
    void ForEachLine(F&& f)
    {
        f(mPredelayLine);
        for (reverb::TankAllpass& allpass : mAllpasses)
            f(allpass.line);
        for (DelayLine& line : mDelayLines)
            f(line);
    }

protected:
    void OnSampleRateChanged(float sampleRate) override;
    void OnReset(bool markAllChanged) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool DoProcess(const ProcessContext& context) override;

private:
    enum Allpass : std::uint32_t { kA1, kA2, kA3, kA4, kM1, kB1, kM2, kB2, kAllpassCount };
    enum Delay : std::uint32_t { kD1, kD2, kD3, kD4, kDelayCount };
    static constexpr std::uint32_t kTapsPerSide = 7;

    struct Tap
    {
        float sign;
        DelayLine* line;
        reverb::TankDelay position;
    };

    // The parameter's plain value, or, with its modulation row active, the mapped sum of the
    // normalized value and the row's first sample (limited to 0..1).
    float ModulatedPlain(const ProcessContext& context, std::uint32_t channel, std::uint32_t index);
    void ApplySize(float size);
    void RenderModulators(std::uint32_t n);
    // The modulators' phases n samples on, without their output.
    void AdvanceModulators(std::uint32_t n);
    void SettleLastModulation();
    // After a chunk: each line notes its newest writes toward rest.
    void NoteChunkWrites(std::uint32_t n);
    void RenderPredelay(const float* input, std::uint32_t n);
    // One frame of the tank; with Block true the input is diffused already and the output taps
    // are left to SumTapsAfter.
    template <bool Gliding, bool Block>
    void RenderFrame(std::uint32_t i, float* left, float* right);
    // The still-size chunk's frames (RenderFrame<false, true> n times) on raw ring pointers, when
    // each line's reads lie on one side of its ring's end and its writes reach the end at most
    // with the last; answers false, having done nothing, otherwise.
    bool RenderUnwrapped(std::uint32_t n);
    // One input diffuser over the chunk's pre-delayed input, in place, on the same terms.
    static bool DiffuseUnwrapped(reverb::TankAllpass& allpass, float* x, std::uint32_t n);
    template <bool Gliding>
    float ReadDelay(const reverb::TankDelay& delay, std::uint32_t line, std::int32_t shift);
    // Whether, with the size still, every tap's sample of each of the chunk's n frames is still
    // in its line after the chunk (a tap reads the same sample n - 1 - i writes later).
    bool TapsReadableAfter(std::uint32_t n) const;
    // The side's taps summed over the chunk just rendered, in tap order as a frame sums them.
    static void SumTapsAfter(const std::array<Tap, kTapsPerSide>& taps, float* out, std::uint32_t n);
    void ProcessChunk(const ProcessContext& context, std::uint32_t offset, std::uint32_t n);

    float mSampleRate = reverb::kReferenceRate;
    float mScale = 1.0f; // fs / 29761
    std::uint32_t mBlockSize = 4;
    float mExcursion = 0.0f; // modulation depth in samples
    float mSizeMin = 0.1f;
    float mSizeMax = 1.9f;

    DelayLine mPredelayLine;
    std::array<reverb::TankAllpass, kAllpassCount> mAllpasses;
    std::array<DelayLine, kDelayCount> mDelayLines;
    std::array<reverb::TankDelay, kDelayCount> mDelays;
    std::array<Tap, kTapsPerSide> mLeftTaps;
    std::array<Tap, kTapsPerSide> mRightTaps;

    std::array<double, 2> mPhase{0.0, 1.0}; // radian
    std::array<double, 2> mIncrement{0.0, 0.0}; // radian per sample
    std::array<reverb::PhaseRun, 2> mPhaseRuns{}; // the resting phases' steps, by modulator
    std::array<float, 2> mLastModulation{0.0f, 0.0f};
    // A rested block moved the phases: mLastModulation is sin(phase) x mPendingDepth, not yet
    // computed (SettleLastModulation).
    bool mModulationPending = false;
    double mPendingDepth = 0.0;
    float mDampingInUse = 0.0f;
    float mDamping1 = 0.0f; // h1
    float mDamping2 = 0.0f; // h2
    std::int32_t mInterpolation = 1;
    bool mFrozen = false;
    bool mSilenced = false; // rested since the last block that ran: the tail is +0
    double mSizeTarget = 1.0;
    double mSize = 1.0;
    float mSizeInUse = 1.0f; // the size the delays were computed for
    double mSizeGlide = 1.0; // fraction of the remaining distance per sample
    bool mPredelayMoving = false;

    SmootherLPF mPredelaySmoother{0.5f}; // samples
    SmootherLPF mDecaySmoother{0.05f};

    std::vector<float> mWork; // one allocation, cut into the block buffers below
    float* mModulator[2] = {nullptr, nullptr};
    float* mDecay = nullptr;
    float* mPredelay = nullptr;
    float* mInput = nullptr;
    float* mDelayed = nullptr;
    float* mModulatorWhole[2] = {nullptr, nullptr}; // floor of each modulator offset
    float* mModulatorFraction[2] = {nullptr, nullptr}; // and what lies above it
};

} // namespace Kestova::dsp
