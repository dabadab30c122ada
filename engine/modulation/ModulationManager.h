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
#include <cassert>
#include <cmath>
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
class ModulationManager final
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
    // The synthesizer's switch of its idle shortcuts: the LFOs' steady blocks and the section's
    // rest blocks (every value as the full block's; the main LFO's values are read every block by
    // the editor's display).
    void SetIdleShortcutsAllowed(bool allowed)
    {
        mIdleShortcuts = allowed;
        mRest.armed = false;
        MainLfo().SetSteadyBlocksAllowed(allowed);
        VibratoLfo().SetSteadyBlocksAllowed(allowed);
        SpreadLfo().SetSteadyBlocksAllowed(allowed);
    }

    // A block at rest, with no voice, no write and the context of the last block, is a rest
    // block: only the LFOs' steps and renders and the values they move (see RestBlock); any
    // other block runs the whole section.
    bool Process(const dsp::ProcessContext& context) override
    {
        if (mRest.armed && RestHolds(context) && RestBlock(context))
            return true;
        mRest.armed = false;
        return Container::Process(context);
    }
    // Blocks that took the rest block (for tests).
    std::uint64_t RestBlocks() const { return mRestBlocks; }

    // Every write through the section, and every set-up call that marks an own parameter,
    // ends the rest blocks: the next block runs in full. (Writes straight to a member leave
    // its own marks, which the rest test reads.)
    bool SetParameter(std::uint32_t index, float normalized) override
    {
        mRest.armed = false;
        return Container::SetParameter(index, normalized);
    }
    bool SetPlainParameter(std::uint32_t index, float plain) override
    {
        mRest.armed = false;
        return Container::SetPlainParameter(index, plain);
    }
    void InitParameter(std::uint32_t index, std::int32_t kind, float min, float max, float argument1, float argument2,
                       bool inverted)
    {
        mRest.armed = false;
        Container::InitParameter(index, kind, min, max, argument1, argument2, inverted);
    }
    void SetParameterDiscreteRange(std::uint32_t index, std::uint32_t count, float start, float step)
    {
        mRest.armed = false;
        Container::SetParameterDiscreteRange(index, count, start, step);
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

    // What a rest block takes as known, kept by the last block that ran in full.
    struct RestPlan
    {
        bool armed = false;
        bool matrixPass = false; // the continuous sources drive destinations none of the below reads
        std::uint32_t frames = 0;
        float tempo = 0.0f;
        float songPosition = 0.0f;
        std::int32_t focusVoice = -1;
        Modulations::VoiceMask activeVoices = 0;
        float movementLeft = 0.0f; // the own amounts
        float movementRight = 0.0f;
        float volumeSwitch = 0.0f;
        float lfoDepth = 0.0f; // the settled depth smoother's value
        float volume = 0.0f; // the matrix's volume value
        bool stereo = false; // the main LFO's second channel feeds the second values
        const float* vibratoValue = nullptr; // the vibrato output that stands for its source
    };
    // After a block that ran in full in `block`, with the members' contexts it gave them.
    void ArmRest(const dsp::ProcessContext& block, const dsp::ProcessContext& vibrato,
                 const dsp::ProcessContext& main, const dsp::ProcessContext& spread);
    // Nothing has reached the section since the last block, and `context` is that block's.
    bool RestHolds(const dsp::ProcessContext& context)
    {
        const RestPlan& r = mRest;
        if (context.mFrames != r.frames || context.mPlaying || !AcceptsChannels(context) ||
            !dsp::IGenerator::KeepsTempo(context.mTempo, r.tempo) ||
            !dsp::IGenerator::KeepsSongPosition(context.mSongPosition, r.songPosition))
            return false;
        if (NeedsUpdate() || (mVoices != nullptr && mVoices->count != 0))
            return false;
        // No own parameter is marked: every path that marks one disarms (see SetParameter).
        assert(!AnyOwnChanged());
        const Modulations& matrix = Matrix();
        return matrix.PassAsLast(context.mFrames) && matrix.GetActiveVoices() == r.activeVoices &&
               matrix.GetFocusVoice() == r.focusVoice && MainLfo().KeepsRestState() &&
               VibratoLfo().KeepsRestState() && SpreadLfo().KeepsRestState();
    }
    // The rest block; false, touching nothing, when it must run in full (a one-shot's last step).
    bool RestBlock(const dsp::ProcessContext& context);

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
    RestPlan mRest;
    std::uint64_t mRestBlocks = 0;
};

} // namespace Kestova::Processor
