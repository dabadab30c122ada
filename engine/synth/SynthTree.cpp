/*
 * Assembles the synthesizer's module tree and connects its members by filling tables of channel
 * pointers. Construction names and configures the synth-level parameters and points each section's
 * table at pointer arrays held inside the tree; the entries of those arrays stay null until the
 * first sample-rate change. That change allocates the signal slices and then writes the slice,
 * matrix and modulation-output addresses into the arrays. Audio therefore passes between members
 * through shared memory: one member's output entry and another's input entry hold the same
 * address.
 */
#include "engine/synth/SynthTree.h"

#include "engine/synth/AlignedBuffer.h"
#include "engine/synth/ParameterLayout.h"

#include "basictools/Exception.h"

#include <cmath>

namespace Kestova::Processor {

namespace {

// Mapping kind handed to SetMapping for straight ranges, in the argument where the curved kinds
// pass their MappingTools constants.
constexpr std::int32_t kKindLinear = 1;
// The host's stereo block: what the synthesizer's own context carries at most.
constexpr std::uint32_t kHostChannels = 2;

// Runs while the base class is still being constructed, so it is a free function that touches no
// tree state. Names go base first, then product; the constructor applies the specs in the same
// order, and a mismatch would give a parameter another one's range.
std::vector<std::string> OwnNames(const std::vector<SynthParameterSpec>& productParameters)
{
    std::vector<std::string> names;
    names.reserve(BaseSynthParameters().size() + productParameters.size());
    for (const SynthParameterSpec& spec : BaseSynthParameters())
        names.push_back(spec.name);
    for (const SynthParameterSpec& spec : productParameters)
        names.push_back(spec.name);
    return names;
}

void ApplySpec(dsp::ModuleParameter& parameter, const SynthParameterSpec& spec)
{
    using Kind = SynthParameterSpec::Kind;
    // There is no default case: a Kind added to the enum but not here would silently keep the
    // mapping the record was constructed with, as kPlain does on purpose.
    switch (spec.kind) {
    case Kind::kPlain:
        break;
    case Kind::kDiscrete:
        // Passes the count and the first value, not spec.max: PitchBendRange gives 9 values from
        // 0, hence 0..8.
        parameter.SetDiscreteRange(spec.count, spec.min, 1.0f);
        break;
    case Kind::kLinear:
        parameter.SetMapping(kKindLinear, spec.min, spec.max, 1.0f, 0.5f, false);
        break;
    case Kind::kExponential:
        parameter.SetMapping(MappingTools::kMappingExponential, spec.min, spec.max, spec.argument, 0.5f, false);
        break;
    case Kind::kBipolarExponential:
        parameter.SetMapping(MappingTools::kMappingBipolarExp, spec.min, spec.max, spec.argument, 0.5f, false);
        break;
    }
    // NaN compares unequal even to itself, so the "no starting value" marker needs isnan. For a
    // real value the plain side is written directly and flagged as the newer one, so that the
    // normalized side is the stale one: VST3_PitchBend starts at plain 0, the middle of -1..1.
    if (!std::isnan(spec.built)) {
        parameter.mPlain = spec.built;
        parameter.mSyncState = dsp::ModuleParameter::kPlainNewer;
    }
}

const std::vector<std::uint32_t> kNoLinks;

} // namespace

SynthTree::SynthTree(const std::vector<SynthParameterSpec>& productParameters, const VoiceList* voices)
    : SynthTreeContainer(std::string(), kHostChannels, kHostChannels,
                         OwnNames(productParameters), std::string(), std::string(), std::string(), std::string(),
                         std::string(), std::string("VCA_Left"), std::string("VCA_Right"),
                         details::DefaultBuilt<dsp::ArpSeq<1>>{}, voices, details::DefaultBuilt<FXContainer>{})
{
    // Synth-level indices are fixed numbers in the SynthParam enum. If the members' total differed
    // from the layout, each of those constants would address the wrong parameter, so construction
    // stops here.
    if (MemberParameterCount() != ParameterLayout::kSynthFirst)
        KESTOVA_THROW("SynthTree: the members do not fill the engine parameter ranges");
    const std::vector<SynthParameterSpec>& base = BaseSynthParameters();
    for (std::uint32_t j = 0; j < base.size(); ++j)
        ApplySpec(OwnParameter(j), base[j]);
    // Product entries follow the base ones: product entry 0 becomes own parameter 60, engine index
    // 3131.
    for (std::uint32_t j = 0; j < productParameters.size(); ++j)
        ApplySpec(OwnParameter(static_cast<std::uint32_t>(base.size()) + j), productParameters[j]);

    // The tables store the addresses of arrays inside this object, so they are set once; rewiring
    // replaces only the entries of the arrays, never the arrays themselves.
    mTables[kOscSection] = {mOscIn.data(), static_cast<std::uint32_t>(mOscIn.size()), mOscOut.data(),
                            static_cast<std::uint32_t>(mOscOut.size())};
    mTables[kFilterSection] = {mFilterIn.data(), static_cast<std::uint32_t>(mFilterIn.size()), mFilterOut.data(),
                               static_cast<std::uint32_t>(mFilterOut.size())};
    mTables[kEnvelopeSection] = {mEnvelopeIn.data(), static_cast<std::uint32_t>(mEnvelopeIn.size()),
                                 mEnvelopeOut.data(), static_cast<std::uint32_t>(mEnvelopeOut.size())};
    mTables[kFunctionSection] = {mFunctionIn.data(), static_cast<std::uint32_t>(mFunctionIn.size()),
                                 mFunctionOut.data(), static_cast<std::uint32_t>(mFunctionOut.size())};
    mTables[kVoiceKillerSection] = {mKillerIn.data(), static_cast<std::uint32_t>(mKillerIn.size()), mKillerOut.data(),
                                    static_cast<std::uint32_t>(mKillerOut.size())};
    mTables[kVcaLeftSection] = {mVcaLeftIn.data(), 2, mVcaLeftOut.data(), 1};
    mTables[kVcaRightSection] = {mVcaRightIn.data(), 2, mVcaRightOut.data(), 1};
    mTables[kArpSection] = {mArpIn.data(), static_cast<std::uint32_t>(mArpIn.size()), nullptr, 0};
    // The rack's outputs belong to the caller, so the pointer is null here; MakeContext replaces
    // both pointer and count for this section.
    mTables[kEffectsSection] = {mEffectsIn.data(), static_cast<std::uint32_t>(mEffectsIn.size()), nullptr,
                                FXContainer::kOutputCount};
}

void SynthTree::LinkParameter(std::uint32_t engineIndex, std::vector<std::uint32_t> linkedIndices)
{
    if (engineIndex < MemberParameterCount() || engineIndex >= GetParameterCount())
        KESTOVA_THROW("LinkParameter: not a synth-level parameter index");
    // The container numbers its own parameters from 0, so engine index 3073 becomes own index 2.
    SetParameterLinks(engineIndex - MemberParameterCount(), std::move(linkedIndices));
}

const std::vector<std::uint32_t>& SynthTree::LinkedIndices(std::uint32_t engineIndex) const
{
    // Uses the same range test as LinkParameter but answers with a shared empty list instead of
    // throwing. The list has static lifetime because the result is a reference.
    if (engineIndex < MemberParameterCount() || engineIndex >= GetParameterCount())
        return kNoLinks;
    return GetParameterLinks(engineIndex - MemberParameterCount());
}

// Steps by one float per k, whereas T steps by a whole block slice: R(32 + v) is the address of a
// single output value.
float* SynthTree::R(std::uint32_t k)
{
    // The manager's outputs are written by the manager and only read through these tables.
    return const_cast<float*>(Modulation().OutputValues().data()) + k;
}

void SynthTree::OnSampleRateChanged(float sampleRate)
{
    // The order matters: the slice length comes first, then the slices, then the wiring, which
    // copies slice addresses. Resizing may move the buffer, so every table must be rewritten after
    // it. The hook runs last and finds all tables complete.
    mBlockSize = dsp::GetBlockSizeForSampleRate(sampleRate);
    LayOutSignals();
    for (std::uint32_t v = 0; v < kVoices; ++v)
        WireOscillators(v);
    for (std::uint32_t v = 0; v < kVoices; ++v)
        WireFilters(v);
    for (std::uint32_t v = 0; v < kVoices; ++v)
        WireEnvelopes(v);
    for (std::uint32_t v = 0; v < kVoices; ++v)
        WireVoiceKillers(v);
    for (std::uint32_t v = 0; v < kVoices; ++v)
        WireFunctions(v);
    WireGlobals();
    OnSynthSampleRateChanged(sampleRate);
}

void SynthTree::LayOutSignals()
{
    float* start = nullptr;
    dsp::ResizeAlignedBuffer(static_cast<std::size_t>(kSignalCount) * mBlockSize, mWork, start);
    // Slot k starts k block lengths into the buffer: with blocks of 64 samples, slot 16 starts at
    // float 1024. Widening to size_t before multiplying keeps the product out of 32-bit
    // arithmetic.
    for (std::uint32_t k = 0; k < kSignalCount; ++k)
        mSignals[k] = start + static_cast<std::size_t>(k) * mBlockSize;
}

void SynthTree::WireOscillators(std::uint32_t v)
{
    Modulations& matrix = Modulation().Matrix();
    // Tables are voice-major: all inputs of voice 0, then all of voice 1, so a voice's entries
    // start at v times the input count.
    float** in = mOscIn.data() + v * ZephOscSpreaded::kInputCount;
    in[0] = R(v);
    in[1] = R(32 + v);
    in[2] = R(64 + v);
    in[3] = R(96 + v);
    // The slice that the envelope section writes as its output 0.
    in[4] = T(96 + v);
    in[5] = matrix.GlobalDestinationValue(1);
    in[6] = matrix.VoiceDestinationValue(v, 2);
    in[7] = matrix.VoiceDestinationValue(v, 5);
    in[8] = matrix.VoiceDestinationValue(v, 11);
    in[9] = matrix.VoiceDestinationValue(v, 12);
    in[10] = matrix.VoiceDestinationValue(v, 13);
    in[11] = matrix.GlobalDestinationValue(30);
    in[12] = R(16 + v);
    in[13] = R(48 + v);
    in[14] = R(80 + v);
    in[15] = R(112 + v);
    in[16] = matrix.VoiceDestinationValue(v, 32);
    in[17] = Modulation().MovementLeft();
    in[18] = Modulation().MovementRight();
    in[19] = nullptr;
    in[20] = nullptr;
    float** out = mOscOut.data() + v * ZephOscSpreaded::kOutputCount;
    // The order of outputs differs from the order of slots: voice 3 writes outputs 0 to 4 to slots
    // 3, 35, 67, 19 and 51. WireFilters reads the same slots, so both must change together.
    out[0] = T(v);
    out[1] = T(32 + v);
    out[2] = T(64 + v);
    out[3] = T(16 + v);
    out[4] = T(48 + v);
}

void SynthTree::WireFilters(std::uint32_t v)
{
    Modulations& matrix = Modulation().Matrix();
    float** in = mFilterIn.data() + v * FilterSpreaded::kInputCount;
    in[0] = T(v);
    in[1] = T(32 + v);
    in[2] = R(128 + v);
    in[3] = matrix.VoiceDestinationValue(v, 9);
    in[4] = T(96 + v);
    in[5] = T(64 + v);
    in[6] = T(16 + v);
    in[7] = T(48 + v);
    in[8] = R(144 + v);
    in[9] = matrix.VoiceDestinationValue(v, 33);
    in[10] = nullptr;
    in[11] = nullptr;
    in[12] = nullptr;
    float** out = mFilterOut.data() + v * FilterSpreaded::kOutputCount;
    out[0] = T(112 + v);
    out[1] = T(128 + v);
}

void SynthTree::WireEnvelopes(std::uint32_t v)
{
    Modulations& matrix = Modulation().Matrix();
    float** in = mEnvelopeIn.data() + v * Processor::Envelopes::kInputCount;
    in[0] = matrix.VoiceDestinationValue(v, 14);
    in[1] = matrix.VoiceDestinationValue(v, 10);
    // Inputs 2..5 take destinations 19..22 and inputs 6..9 take 15..18; the higher group comes
    // first.
    for (std::uint32_t k = 0; k < 4; ++k) {
        in[2 + k] = matrix.VoiceDestinationValue(v, 19 + k);
        in[6 + k] = matrix.VoiceDestinationValue(v, 15 + k);
    }
    float** out = mEnvelopeOut.data() + v * Processor::Envelopes::kOutputCount;
    out[0] = T(96 + v);
    out[1] = T(80 + v);
    // The third output goes straight into a matrix source slot, so it becomes a modulation source
    // without a slice of its own.
    out[2] = matrix.VoiceSourceSlot(v, 9);
}

void SynthTree::WireVoiceKillers(std::uint32_t v)
{
    float** in = mKillerIn.data() + v * VoiceKiller::kChannelCount;
    float** out = mKillerOut.data() + v * VoiceKiller::kChannelCount;
    // Input and output share one address, so the killer works in place on the filter's two output
    // slices, and whatever reads them later gets the processed signal.
    in[0] = out[0] = T(112 + v);
    in[1] = out[1] = T(128 + v);
}

void SynthTree::WireFunctions(std::uint32_t v)
{
    Modulations& matrix = Modulation().Matrix();
    float** in = mFunctionIn.data() + v * Processor::Functions::kInputCount;
    float** out = mFunctionOut.data() + v * Processor::Functions::kOutputCount;
    for (std::uint32_t k = 0; k < Processor::Functions::kFunctionCount; ++k) {
        // Inputs 0..3 read destinations 39..42 and inputs 4..7 read 35..38, while the results feed
        // matrix source slots starting at 0.
        in[k] = matrix.VoiceDestinationValue(v, 39 + k);
        in[4 + k] = matrix.VoiceDestinationValue(v, 35 + k);
        out[k] = matrix.VoiceSourceSlot(v, k);
    }
}

void SynthTree::WireGlobals()
{
    Modulations& matrix = Modulation().Matrix();
    // Each side runs from its voice sum through its VCA into the effect rack, with the volume as
    // the VCA's second input. Assigning the braced list overwrites elements in place, so the
    // pointers in mTables stay valid.
    mVcaLeftIn = {BusBuffer(kLeftSum), R(ModulationManager::kLeftVolume)};
    mVcaLeftOut = {BusBuffer(kVcaLeftOutput)};
    mVcaRightIn = {BusBuffer(kRightSum), R(ModulationManager::kRightVolume)};
    mVcaRightOut = {BusBuffer(kVcaRightOutput)};
    mEffectsIn[0] = BusBuffer(kVcaLeftOutput);
    mEffectsIn[1] = BusBuffer(kVcaRightOutput);
    // Rack inputs 2..7 read global destinations 43..48, behind the two audio channels.
    for (std::uint32_t k = 0; k < 6; ++k)
        mEffectsIn[2 + k] = matrix.GlobalDestinationValue(43 + k);
    mArpIn = {matrix.GlobalDestinationValue(24), nullptr};
}

} // namespace Kestova::Processor
