#pragma once

#include "engine/compose/ModuleContainer.h"
#include "engine/fx/FXContainer.h"
#include "engine/modulation/AlignedFloats.h"
#include "engine/modulation/ModulationManager.h"
#include "engine/modulation/VoiceList.h"
#include "engine/synth/SynthParameters.h"
#include "engine/synth/VoiceSections.h"
#include "engine/voice/arp/ArpSeq.h"
#include "engine/voice/vca/VCA.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Kestova::Processor {

namespace details {

// Stands in for the constructor argument of a member that takes none, where the container
// takes one argument per member; the member is built in place from the returned value.
template <typename T>
struct DefaultBuilt
{
    operator T() const { return T(); }
};

} // namespace details

using SynthTreeContainer =
    dsp::ModuleContainer<Osc, FilterSection, EnvelopeSection, FunctionSection, VoiceKillerSection, dsp::VCA, dsp::VCA,
                         dsp::ArpSeq<1>, ModulationManager, FXContainer>;

// The synthesizer's module tree: the ten members whose parameter ranges make up engine indices
// 0..3070, the synth-level parameters from 3071 on (the 60 every synthesizer has, then the
// product's), and the signal wiring between the members. A container index is an engine index.
//
// At every sample-rate change the tree lays out one aligned work buffer of block-sized slices
// (one per voice signal and per bus, all zero afterwards) and rebuilds the channel tables of
// every member: the per-voice tables of the five voice sections (voice-major, ready for the
// cloners' slicing), the two output VCAs, the effect rack and the arpeggiator. The tables point
// into the work buffer, the modulation matrix's slots and records and the modulation manager's
// output values; none of these moves until the next rate change.
//
// The synthesizer processor derives from the tree and supplies parameter reactions, reset and
// block processing through the On/Synth hooks. Engine calling thread only; only construction
// and rate changes allocate.
class SynthTree : public SynthTreeContainer
{
public:
    static constexpr std::uint32_t kVoices = kSynthVoices;

    // Per-voice signals: slot g x 16 + v of the signal table.
    enum VoiceSignal : std::uint32_t {
        kOsc1First = 0, // oscillator spreader output 0
        kOsc1Second, // output 3
        kOsc2First, // output 1
        kOsc2Second, // output 4
        kNoise, // output 2
        kAmplitude, // "Env2": the voice's amplitude, applied when the voices are summed
        kEnvelope, // "Env1": the oscillators' and the filter's envelope input
        kFilterFirst, // filter spreader output 0, the voice's first audio channel
        kFilterSecond, // output 1, its second
        kVoiceSignalCount
    };
    // Single buses, after the per-voice signals.
    enum Bus : std::uint32_t {
        kLeftSum = 0,
        kRightSum,
        kVcaLeftOutput,
        kVcaRightOutput,
        kMixScratch0, // six work channels of the stereo voice mix
        kBusCount = kMixScratch0 + 6
    };
    static constexpr std::uint32_t kSignalCount = kVoiceSignalCount * kVoices + kBusCount; // 154

    // The members whose channel tables the tree keeps.
    enum Section : std::uint32_t {
        kOscSection,
        kFilterSection,
        kEnvelopeSection,
        kFunctionSection,
        kVoiceKillerSection,
        kVcaLeftSection,
        kVcaRightSection,
        kArpSection,
        kEffectsSection,
        kSectionCount
    };

    // productParameters: the product's own synth-level parameters, appended after the tree's 60.
    // voices: the synthesizer's sounding voices, read by the modulation manager; not owned.
    SynthTree(const std::vector<SynthParameterSpec>& productParameters, const VoiceList* voices);

    Osc& Oscillators() { return GetMember<0>(); }
    FilterSection& Filters() { return GetMember<1>(); }
    EnvelopeSection& VoiceEnvelopes() { return GetMember<2>(); }
    FunctionSection& VoiceFunctions() { return GetMember<3>(); }
    VoiceKillerSection& VoiceKillers() { return GetMember<4>(); }
    dsp::VCA& VcaLeft() { return GetMember<5>(); }
    dsp::VCA& VcaRight() { return GetMember<6>(); }
    dsp::ArpSeq<1>& Arpeggiator() { return GetMember<7>(); }
    ModulationManager& Modulation() { return GetMember<8>(); }
    FXContainer& Effects() { return GetMember<9>(); }
    // Off the audio thread, also while a block runs: the effect slots' delay memory (FXContainer).
    std::uint32_t PrepareMemory() { return Effects().PrepareMemory(); }
    bool IsMemoryWanted() { return Effects().IsMemoryWanted(); }
    // Off the audio thread, before `index` is written with `normalized` in a coming block.
    std::uint32_t PrepareForParameter(std::uint32_t index, float normalized)
    {
        constexpr std::size_t kEffects = 9;
        if (index < MemberBase(kEffects) || index >= MemberBase(kEffects + 1))
            return 0;
        return Effects().PrepareForParameter(index - MemberBase(kEffects), normalized);
    }

    // Replaces the link list of synth-level parameter `engineIndex` (3071 and up) with engine
    // indices. Throws CException for an index that is not synth-level or a cycle.
    void LinkParameter(std::uint32_t engineIndex, std::vector<std::uint32_t> linkedIndices);
    // The link list of a synth-level parameter; empty for any other index.
    const std::vector<std::uint32_t>& LinkedIndices(std::uint32_t engineIndex) const;

    // Block size of the current rate (0 before the first rate change).
    std::uint32_t GetBlockSize() const { return mBlockSize; }
    float* Signal(VoiceSignal g, std::uint32_t voice) { return mSignals[g * kVoices + voice]; }
    float* BusBuffer(Bus b) { return mSignals[kVoiceSignalCount * kVoices + b]; }
    // Slot k of the signal table (k < kSignalCount).
    float* SignalSlot(std::uint32_t k) { return mSignals[k]; }
    const dsp::AlignedFloats& WorkBuffer() const { return mWork; }

    // The section's channel tables in a copy of `block` (frames, tempo, transport, MIDI queues).
    // The effect rack's two outputs are the caller's: pass them in `effectOutputs` (two channels)
    // for kEffectsSection; they are null otherwise.
    // Inline: every block builds seven of them.
    dsp::ProcessContext MakeContext(Section section, const dsp::ProcessContext& block,
                                    float* const* effectOutputs = nullptr)
    {
        dsp::ProcessContext context = block;
        const Table& table = mTables[section];
        context.mInputs = table.inputs;
        context.mInputsNb = table.inputsNb;
        context.mOutputs = table.outputs;
        context.mOutputsNb = table.outputsNb;
        if (section == kEffectsSection) {
            // The context's channel lists are not const-qualified; the rack only reads the list.
            context.mOutputs = const_cast<float**>(effectOutputs);
            context.mOutputsNb = effectOutputs != nullptr ? FXContainer::kOutputCount : 0;
        }
        return context;
    }
    // The raw tables (voice-major for the voice sections).
    float* const* Inputs(Section section) const { return mTables[section].inputs; }
    float* const* Outputs(Section section) const { return mTables[section].outputs; }
    std::uint32_t InputCount(Section section) const { return mTables[section].inputsNb; }
    std::uint32_t OutputCount(Section section) const { return mTables[section].outputsNb; }

protected:
    // Lays out the work buffer and rewires every table, then OnSynthSampleRateChanged. The
    // members have already taken the new rate (the matrix has rebuilt its buffers).
    void OnSampleRateChanged(float sampleRate) final;
    void OnReset(bool markAllChanged) override { OnSynthReset(markAllChanged); }
    bool UpdateParameters(const dsp::ProcessContext& context) override { return UpdateSynthParameters(context); }
    // The tree alone renders nothing; the synthesizer processor overrides the block.
    bool DoProcess(const dsp::ProcessContext& context) override { return ProcessSynth(context); }

    virtual void OnSynthSampleRateChanged(float /*sampleRate*/) {}
    virtual void OnSynthReset(bool /*markAllChanged*/) {}
    virtual bool UpdateSynthParameters(const dsp::ProcessContext& /*context*/) { return true; }
    virtual bool ProcessSynth(const dsp::ProcessContext& /*context*/) { return false; }

private:
    struct Table
    {
        float** inputs = nullptr;
        std::uint32_t inputsNb = 0;
        float** outputs = nullptr;
        std::uint32_t outputsNb = 0;
    };

    void LayOutSignals();
    void WireOscillators(std::uint32_t v);
    void WireFilters(std::uint32_t v);
    void WireEnvelopes(std::uint32_t v);
    void WireVoiceKillers(std::uint32_t v);
    void WireFunctions(std::uint32_t v);
    void WireGlobals();
    float* T(std::uint32_t k) { return mSignals[k]; }
    float* R(std::uint32_t k);

    std::uint32_t mBlockSize = 0;
    dsp::AlignedFloats mWork;
    std::array<float*, kSignalCount> mSignals{};

    std::array<float*, kVoices * ZephOscSpreaded::kInputCount> mOscIn{};
    std::array<float*, kVoices * ZephOscSpreaded::kOutputCount> mOscOut{};
    std::array<float*, kVoices * FilterSpreaded::kInputCount> mFilterIn{};
    std::array<float*, kVoices * FilterSpreaded::kOutputCount> mFilterOut{};
    std::array<float*, kVoices * Processor::Envelopes::kInputCount> mEnvelopeIn{};
    std::array<float*, kVoices * Processor::Envelopes::kOutputCount> mEnvelopeOut{};
    std::array<float*, kVoices * Processor::Functions::kInputCount> mFunctionIn{};
    std::array<float*, kVoices * Processor::Functions::kOutputCount> mFunctionOut{};
    std::array<float*, kVoices * VoiceKiller::kChannelCount> mKillerIn{};
    std::array<float*, kVoices * VoiceKiller::kChannelCount> mKillerOut{};
    std::array<float*, dsp::VCA::kInputCount> mVcaLeftIn{};
    std::array<float*, dsp::VCA::kOutputCount> mVcaLeftOut{};
    std::array<float*, dsp::VCA::kInputCount> mVcaRightIn{};
    std::array<float*, dsp::VCA::kOutputCount> mVcaRightOut{};
    std::array<float*, dsp::ArpSeqCore::kInputCount> mArpIn{};
    std::array<float*, FXContainer::kInputCount> mEffectsIn{};
    std::array<Table, kSectionCount> mTables{};
};

} // namespace Kestova::Processor
