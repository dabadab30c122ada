#pragma once

#include "engine/compose/ModuleContainer.h"
#include "engine/framework/PlainValueMemo.h"
#include "engine/framework/Smoother.h"
#include "engine/modulation/AlignedFloats.h"
#include "engine/modulation/ModulationSources.h"
#include "engine/modulation/VoiceList.h"
#include "engine/voice/lfo/LFO.h"
#include "engine/voice/lfo/MainLFO.h"

#include <array>
#include <cstdint>

namespace Kestova::Processor {

// The synthesizer's modulation section: the matrix, the main LFO, the vibrato LFO and the
// spread LFO, plus 17 own parameters that switch and scale the fixed LFO routings. Once per
// block it evaluates the matrix, runs the LFOs at control rate and turns the LFO outputs, two
// smoothed depths and the matrix destinations into the per-voice values that the oscillators,
// filters and output VCAs read (OutputValues()).
//
// The LFO modulation inputs are matrix records. Each block an input is handed to its LFO only
// when the matrix flags its destination as modulated, and as null otherwise, which the LFOs
// read as "not connected".
//
// Engine calling thread only; nothing allocates outside OnSampleRateChanged.
class ModulationManager
    : public dsp::ModuleContainer<Modulations, Processor::LFO, dsp::LFO, dsp::LFO>
{
    using Container = dsp::ModuleContainer<Modulations, Processor::LFO, dsp::LFO, dsp::LFO>;

public:
    // Own parameters, counted in the own table (container index = 2064 + value).
    enum OwnIndex : std::uint32_t {
        kFrequencyDepth = 0,
        kLfoModulationDepth,
        kOsc1FreqMod,
        kOsc2FreqMod,
        kFilterFreqMod,
        kOsc1PWMod,
        kOsc2PWMod,
        kLfoVolumeMod,
        kVibratoWave,
        kVibratoOsc1,
        kVibratoOsc2,
        kLfoKeyRetrig,
        kLfoQuantize,
        kMovementAmountLeft,
        kMovementAmountRight,
        kMovementAmountFilter,
        kGlobalSpreadAmountInternal,
        kOwnParameterCount
    };

    // Output groups: value of group g for voice v at g * 16 + v; then the two volume values.
    enum OutputGroup : std::uint32_t {
        kOsc1PitchFirst = 0,
        kOsc1PitchSecond,
        kOsc2PitchFirst,
        kOsc2PitchSecond,
        kOsc1PulseWidthFirst,
        kOsc1PulseWidthSecond,
        kOsc2PulseWidthFirst,
        kOsc2PulseWidthSecond,
        kFilterCutoffFirst,
        kFilterCutoffSecond,
        kGroupCount
    };
    static constexpr std::uint32_t kVoices = Modulations::kVoiceCount;
    static constexpr std::uint32_t kLeftVolume = kGroupCount * kVoices; // 160
    static constexpr std::uint32_t kRightVolume = kLeftVolume + 1;
    static constexpr std::uint32_t kOutputCount = kRightVolume + 1;
    static constexpr std::uint32_t kVibratoCell1 = kDestinationOsc1Pitch * 10 + kSourceVibrato; // 38
    static constexpr std::uint32_t kVibratoCell2 = kDestinationOsc2Pitch * 10 + kSourceVibrato; // 48
    static constexpr float kVibratoAmount = 0.25f;
    static constexpr float kDepthSmoothingSeconds = 0.005f;

    static const std::vector<std::string>& OwnParameterNames();

    // voices: the synthesizer's sounding voices, not owned; null means none.
    explicit ModulationManager(const VoiceList* voices);

    Modulations& Matrix() { return GetMember<0>(); }
    Processor::LFO& MainLfo() { return GetMember<1>(); }
    dsp::LFO& VibratoLfo() { return GetMember<2>(); }
    dsp::LFO& SpreadLfo() { return GetMember<3>(); }

    const std::array<float, kOutputCount>& OutputValues() const { return mOutputs; }
    float OutputValue(OutputGroup g, std::uint32_t v) const { return mOutputs[g * kVoices + v]; }
    // Read by every voice's oscillator spreader (its inputs 17 and 18).
    float* MovementLeft() { return &mMovementLeft; }
    float* MovementRight() { return &mMovementRight; }
    // Smoothed depths of the last block: N on pitch and cutoff, O on pulse width and volume.
    float PitchDepth() const { return static_cast<float>(mPitchDepth.mCurrent); }
    float LfoDepth() const { return static_cast<float>(mLfoDepth.mCurrent); }
    const dsp::SmootherLPF& PitchDepthSmoother() const { return mPitchDepth; }
    const dsp::SmootherLPF& LfoDepthSmoother() const { return mLfoDepth; }
    std::uint32_t GetBlockSize() const { return mBlockSize; }
    // The main LFO's two output halves (B values each).
    const float* MainLfoOutput(std::uint32_t channel) const { return mLfoOutputs[channel]; }
    // The synthesizer's switch of its idle shortcuts: the LFOs' steady blocks (every value as
    // the full block's; the main LFO's values are read every block by the editor's display).
    void SetIdleShortcutsAllowed(bool allowed)
    {
        mIdleShortcuts = allowed;
        MainLfo().SetSteadyBlocksAllowed(allowed);
        VibratoLfo().SetSteadyBlocksAllowed(allowed);
        SpreadLfo().SetSteadyBlocksAllowed(allowed);
    }

protected:
    void OnSampleRateChanged(float sampleRate) override;
    void OnReset(bool markAllChanged) override;
    bool DoProcess(const dsp::ProcessContext& context) override;
    bool UpdateParameters(const dsp::ProcessContext& context) override;

private:
    float OwnNormalized(OwnIndex p) { return OwnParameter(p).GetNormalized(); }
    bool OwnSwitch(OwnIndex p) { return OwnNormalized(p) >= 0.5f; }
    // The matrix value of global destination d when the matrix flags it, else null.
    const float* ConnectedGlobal(std::uint32_t d)
    {
        Modulations& matrix = Matrix();
        // The matrix member is a Modulations itself: its own test, called directly.
        return matrix.Modulations::IsDestinationModulated(d) ? matrix.GlobalDestinationValue(d) : nullptr;
    }
    void UpdateDepthTarget(dsp::SmootherLPF& smoother, dsp::PlainValueMemo& memo, OwnIndex depth, std::uint32_t destination);
    void SetUpMembers();

    const VoiceList* mVoices;
    // Wired at each rate change; the LFOs receive them per block through ConnectedGlobal.
    std::array<float*, 2> mLfoOutputs{};
    std::array<float*, 2> mVibratoOutputs{};
    std::array<float*, 2> mSpreadOutputs{};
    float mMovementLeft = 0.0f;
    float mMovementRight = 0.0f;
    dsp::AlignedFloats mLfoBuffer;
    dsp::SmootherLPF mLfoDepth{kDepthSmoothingSeconds};
    dsp::SmootherLPF mPitchDepth{kDepthSmoothingSeconds};
    // The last mapped depths: each mapping costs an exp.
    dsp::PlainValueMemo mLfoDepthMemo;
    dsp::PlainValueMemo mPitchDepthMemo;
    std::array<float, kOutputCount> mOutputs{};
    std::uint32_t mBlockSize = 0;
    bool mIdleShortcuts = true;
};

} // namespace Kestova::Processor
