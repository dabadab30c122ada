#include "engine/synth/ZephTree.h"

#include "engine/synth/ParameterLayout.h"

namespace Kestova::Processor {

namespace {

constexpr std::int32_t kKindLinear = 1;
constexpr std::uint32_t kArp = ParameterLayout::kArpFirst;

// Engine indices the synth-level controls are linked to.
constexpr std::uint32_t kArpHold = kArp + dsp::ArpSeqCore::kHold; // 500
constexpr std::uint32_t kOscSpreadActivated = ParameterLayout::kOscFirst + ZephOscSpreaded::kSpreadActivated; // 24
constexpr std::uint32_t kFilterSpreadActivated =
    ParameterLayout::kFilterFirst + FilterSpreaded::kSpreadActivated; // 33
constexpr std::uint32_t kMainLfoStereo = ParameterLayout::kMainLfoFirst + 17; // 2585 LFO_Stereo
constexpr std::uint32_t kManagerOwn = ParameterLayout::kManagerOwnFirst;
constexpr std::uint32_t kLfoModulationDepth = kManagerOwn + ModulationManager::kLfoModulationDepth; // 2633
constexpr std::uint32_t kLfoVolumeMod = kManagerOwn + ModulationManager::kLfoVolumeMod; // 2639
constexpr std::uint32_t kGlobalSpreadInternal = kManagerOwn + ModulationManager::kGlobalSpreadAmountInternal; // 2648
constexpr std::uint32_t kVcaLeftDepth = ParameterLayout::kVcaLeftFirst; // 477
constexpr std::uint32_t kVcaLeftLfoModBypass = ParameterLayout::kVcaLeftFirst + 1;
constexpr std::uint32_t kVcaRightDepth = ParameterLayout::kVcaRightFirst; // 479
constexpr std::uint32_t kVcaRightLfoModBypass = ParameterLayout::kVcaRightFirst + 1;

static_assert(kArpHold == 500 && kOscSpreadActivated == 24 && kFilterSpreadActivated == 33);
static_assert(kLfoModulationDepth == 2633 && kLfoVolumeMod == 2639 && kGlobalSpreadInternal == 2648);

} // namespace

ZephTree::ZephTree(const VoiceList* voices) : SynthTree(ProductSynthParameters(), voices)
{
    InitParameter(SynthParam::kMasterVolume, kKindLinear, -60.0f, 0.0f, 1.0f, 0.5f, false);

    LinkParameter(SynthParam::kSustain, {kArpHold});
    LinkParameter(SynthParam::kSpreadMode, {kOscSpreadActivated, kFilterSpreadActivated, kMainLfoStereo});
    // Through the links the LFO depth and both amplifiers' "Depth" take the same curve.
    LinkParameter(SynthParam::kModulationDepth, {kLfoModulationDepth, kVcaLeftDepth, kVcaRightDepth});
    InitParameter(SynthParam::kModulationDepth, MappingTools::kMappingExponential, 0.0f, 1.0f, 6.5f, 0.5f, false);
    LinkParameter(SynthParam::kVolumeMod, {kLfoVolumeMod, kVcaLeftLfoModBypass, kVcaRightLfoModBypass});
    LinkParameter(SynthParam::kSpreadGlobalAmount, {kGlobalSpreadInternal});

    using Arp = dsp::ArpSeqCore;
    InitParameter(kArp + dsp::IGenerator::kRateUnSynced, MappingTools::kMappingPolynomial, 0.1f, 50.0f, 5.0f, 0.5f, false);
    SetParameterDiscreteRange(kArp + Arp::kArpSeqMode, 2, 0.0f, 1.0f);
    Arpeggiator().Clock().SetSyncedRates(ParameterLayout::ArpeggiatorClockRates());
    for (std::uint32_t lane = 0; lane < Arp::kLaneCount; ++lane) {
        SetPlainParameter(kArp + Arp::kSeqLength1 + lane, 1.0f);
        SetPlainParameter(kArp + Arp::kCurrentStep1 + lane, 0.0f);
    }
    SetPlainParameter(kArp + Arp::kTrigProba1, 1.0f);
    InitParameter(kArp + Arp::kGateLength1, kKindLinear, 0.06f, 1.0f, 1.0f, 0.5f, false);
    SetPlainParameter(kArp + Arp::kVelocity1, 99.0f);
    SetPlainParameter(kArp + Arp::kOctave1, 0.0f);
    SetParameter(kArp + Arp::kGateLength1, 0.9f);
    SetParameterDiscreteRange(kArp + Arp::kOctaveRepeat, 6, 1.0f, 1.0f);

    // The oscillators' unison switch follows "UnisonOn" (ZephProcessor), which starts off.
    SetParameter(ParameterLayout::kOscFirst + ZephOsc::kUnison, 0.0f);

    // Until the first unison or polyphony change, voices v and v + 8 share a unison index.
    for (std::uint32_t voice = 0; voice < kVoices; ++voice)
        Oscillators().GetCopy(voice).SetVoiceIndex(voice);
}

} // namespace Kestova::Processor
