/*
 * Builds the two ordered tables that define the synth-level parameters, each entry giving a name,
 * a mapping kind, a range and a starting value. Small factory helpers fill the specs, and the two
 * accessors at the end build each table once and hand out the same object on every call. An
 * entry's position is its identity: the SynthParam enum numbers the entries by counting, so
 * inserting, removing or reordering one shifts the engine index of all that follow it.
 */
#include "engine/synth/SynthParameters.h"

namespace Kestova::Processor {

namespace {

using Kind = SynthParameterSpec::Kind;

SynthParameterSpec Plain(std::string name) { return {std::move(name)}; }

// The upper bound follows from the count at step 1: UnisonNb with count 8 and start 1 gets 1 + 8 -
// 1 = 8, so it covers 1..8. The mapping itself is later set from count and min, so count must be
// stored as well as max.
SynthParameterSpec Discrete(std::string name, std::uint32_t count, float start)
{
    SynthParameterSpec spec{std::move(name), Kind::kDiscrete, start, start + static_cast<float>(count) - 1.0f};
    spec.count = count;
    return spec;
}

// Leaving out `built` passes NaN, which means "start at min" and not "start at zero". A range such
// as -1..1 that has to start centred must pass 0.0f explicitly, as the pitch bends do.
SynthParameterSpec Linear(std::string name, float min, float max, float built = SynthParameterSpec::kAtLowerBound)
{
    SynthParameterSpec spec{std::move(name), Kind::kLinear, min, max};
    spec.built = built;
    return spec;
}

// Takes no starting value, so a curved parameter begins at its lower bound.
SynthParameterSpec Curve(std::string name, Kind kind, float min, float max, float argument)
{
    return {std::move(name), kind, min, max, argument};
}

std::vector<SynthParameterSpec> BuildBase()
{
    // The host's pitch bend starts centred: a fresh engine must play in tune before the host
    // has sent any bend.
    std::vector<SynthParameterSpec> specs{Linear("VST3_PitchBend", -1.0f, 1.0f, 0.0f),
                                          Plain("VST3_CtrlModWheel"),
                                          Plain("VST3_CtrlSustainOnOff"),
                                          Plain("VST3_CtrlAllNotesOff"),
                                          Plain("VST3_AfterTouch"),
                                          Discrete("Panic", 2, 0.0f),
                                          Discrete("PresetLoading", 2, 0.0f),
                                          Plain("GUI Visible"),
                                          Discrete("MPE_Enabled", 2, 0.0f),
                                          Linear("MPE_PitchRange", 2.0f, 96.0f),
                                          Discrete("MPE_SlideMode", 3, 0.0f),
                                          Plain("MPE_GlobalBrightness")};
    // One loop per quantity keeps the 16 channels of each contiguous, so an index is first +
    // channel: channel 5 has its bend at 3083 + 5 = 3088, its aftertouch at 3104 and its
    // brightness at 3120. A single merged loop would interleave them and break that arithmetic.
    for (int channel = 0; channel < 16; ++channel)
        specs.push_back(Linear("MPE_PitchBend_" + std::to_string(channel), -1.0f, 1.0f, 0.0f));
    for (int channel = 0; channel < 16; ++channel)
        specs.push_back(Plain("MPE_Aftertouch_" + std::to_string(channel)));
    for (int channel = 0; channel < 16; ++channel)
        specs.push_back(Plain("MPE_Brightness_" + std::to_string(channel)));
    // 12 fixed entries plus 3 x 16 make 60, which puts the product's first entry at 3071 + 60 =
    // 3131.
    return specs;
}

std::vector<SynthParameterSpec> BuildProduct()
{
    std::vector<SynthParameterSpec> specs{Linear("Master_Volume", -60.0f, 0.0f),
                                          Plain("Chord"),
                                          Plain("MasterTune"),
                                          Discrete("PitchBendRange", 9, 0.0f),
                                          Discrete("UnisonNb", 8, 1.0f),
                                          Discrete("Polyphony", 10, 0.0f),
                                          Discrete("ArpSeq_ArpModeInternal", 6, 0.0f),
                                          Curve("Portamento", Kind::kExponential, 0.0f, 3.8f, 2.8f),
                                          Discrete("Portamento_Quantized", 2, 0.0f),
                                          Plain("Osc2_Detune"),
                                          Plain("LFO_TriWave"),
                                          Plain("LFO_SquareWave"),
                                          Plain("LFO_SawWave"),
                                          Plain("UnisonOn"),
                                          Discrete("Aftertouch Type", 2, 0.0f),
                                          Discrete("Spread_Mode", 2, 0.0f),
                                          Plain("Spread_Global_Amount"),
                                          Plain("Spread_Global_Amount_WithModulation"),
                                          Curve("Osc_Spread_Global_Amount", Kind::kBipolarExponential, -0.25f, 0.25f, 1.0f),
                                          Curve("Filter_Spread_Global_Amount", Kind::kBipolarExponential, -0.25f, 0.25f, 1.0f),
                                          Discrete("ArpSeq_On", 2, 0.0f)};
    // Names count from 1 but indices from kFunc1Poly, so Func3_Poly is 3152 + 2 = 3154.
    for (int k = 1; k <= 4; ++k)
        specs.push_back(Discrete("Func" + std::to_string(k) + "_Poly", 2, 0.0f));
    specs.push_back(Discrete("Legato_Modulations_Mode", 2, 0.0f));
    specs.push_back(Discrete("BendOsc2Only", 2, 0.0f));
    specs.push_back(Curve("Modulation_Depth", Kind::kExponential, 0.0f, 1.0f, 6.5f));
    specs.push_back(Discrete("VolumeMod", 2, 0.0f));
    specs.push_back(Discrete("SelectedFunc", 4, 0.0f));
    for (int k = 1; k <= 13; ++k)
        specs.push_back(Discrete("Chord_Key" + std::to_string(k), 2, 0.0f));
    // Exactly eight pans precede the eight VoicePlaying flags. A zero-based voice number of 8
    // added to kPanVoice1 would give 3182, which is already VoicePlaying1, so callers must stay
    // within 0..7.
    for (int k = 1; k <= 8; ++k)
        specs.push_back(Linear("Pan_Voice" + std::to_string(k), -1.0f, 1.0f));
    for (int k = 1; k <= 8; ++k)
        specs.push_back(Discrete("VoicePlaying" + std::to_string(k), 2, 0.0f));
    specs.push_back(Linear("OutOscSpread", -1.0f, 1.0f));
    specs.push_back(Linear("OutFilterSpread", -1.0f, 1.0f));
    specs.push_back(Linear("OutLFOSpread", -1.0f, 1.0f));
    specs.push_back(Linear("OutLFOValue", -1.0f, 1.0f));
    // 63 entries in all, the last at 3193, matching kEnd at 3194.
    return specs;
}

} // namespace

const std::vector<SynthParameterSpec>& BaseSynthParameters()
{
    // Built on the first call, once even if threads race for it, so the table is ready whenever
    // another static object asks for it. The reference stays valid until program exit.
    static const std::vector<SynthParameterSpec> specs = BuildBase();
    return specs;
}

const std::vector<SynthParameterSpec>& ProductSynthParameters()
{
    static const std::vector<SynthParameterSpec> specs = BuildProduct();
    return specs;
}

} // namespace Kestova::Processor
