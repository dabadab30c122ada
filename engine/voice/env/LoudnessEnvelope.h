#pragma once

#include "engine/framework/Smoother.h"
#include "engine/framework/UnitModule.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Kestova::dsp {

// ADSR envelope generator with fixed exponential segment shapes, knob-curve segment times, a
// smoothed sustain level and a smoothed output volume. Inputs (first sample of the block, used
// when connected): 0 volume (x 0.5), 1 attack, 2 decay, 3 sustain, 4 release, each added to the
// normalized parameter. Outputs: 0 envelope x volume per step; 1 the raw envelope value of the
// block's first step (one float). Audio thread only; no allocation after set-up.
class LoudnessEnvelope : public UnitModule
{
public:
    enum ParameterIndex : std::uint32_t {
        kVolume = 0,
        kAttack,
        kDecay,
        kSustain,
        kRelease,
        kControlRate,
        kOutState,
        kOutStatePhase,
        kMidiNoteOn,
        kParameterCount
    };

    enum Segment : std::int32_t { kIdle = 0, kAttackSegment, kDecaySegment, kSustainSegment, kReleaseSegment };

    static constexpr std::uint32_t kInputCount = 5;
    static constexpr std::uint32_t kOutputCount = 2;
    static constexpr float kVolumeGlideSeconds = 0.005f;
    static constexpr float kSustainGlideSeconds = 0.01f;

    explicit LoudnessEnvelope(std::string name);

    // Applies the parameter set-up of the table (volume 0.5, times at their minimum, sustain 0,
    // per-sample mode) and marks every parameter changed.
    void InitParameters();

    Segment GetSegment() const { return static_cast<Segment>(mSegment); }
    float GetPhase() const { return static_cast<float>(mPhase); }
    // The level a release would start from.
    float GetLevel() const { return mLevel; }

protected:
    void OnSampleRateChanged(float sampleRate) override;
    void OnReset(bool markAllChanged) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool DoProcess(const ProcessContext& context) override;

private:
    // What one step reads besides the envelope state.
    struct StepInputs
    {
        double attackIncrement = 0.0; // phase per step
        double decayIncrement = 0.0;
        double releaseIncrement = 0.0;
        float plainSustain = 0.0f;
        float sustainValue = 0.0f; // the smoothed (and modulated) sustain level of this step
        float sustainModulation = 0.0f;
        bool sustainModulated = false;
    };

    // Phase per sample for a segment time in seconds.
    double IncrementFor(float plainTime) const;
    // The modulated increment when `input` is connected, else `stored`.
    double SegmentIncrement(const ProcessContext& context, std::uint32_t input, std::uint32_t index, double stored);
    // Sustain smoother values for `count` frames toward its target.
    void FillSustain(float* out, std::uint32_t count);
    // One envelope step: the raw value, before clamping and volume; advances the phase.
    float Step(const StepInputs& in);
    void PublishState();

    std::int32_t mSegment = kIdle;
    // Within the current segment, [0, 1). Accumulated in double: a float sum of increments of
    // 1e-7 (the longest segments at high rates) drifts by percents.
    double mPhase = 0.0;
    float mDecayProgress = 0.0f; // G: the decay shape's last value, kept into sustain and release
    float mLevel = 0.0f; // L: where a release starts
    float mSampleRate = 0.0f;
    float mVolume = 1.0f;
    double mAttackIncrement = 0.0; // phase per sample
    double mDecayIncrement = 0.0;
    double mReleaseIncrement = 0.0;
    bool mControlRate = false;
    SmootherLPF mVolumeSmoother{kVolumeGlideSeconds};
    SmootherLPF mSustainSmoother{kSustainGlideSeconds};
    std::vector<float> mSustainBuffer; // one engine block, laid out at the rate change
};

} // namespace Kestova::dsp
