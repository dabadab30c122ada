#pragma once

// The documented test patch. The synthesizer's construction values are silent or detuned (both
// oscillator levels 0, triangle waves, Freq1 two octaves down, MasterTune an octave down, full
// bend down, Master_Volume -60 dB); every sound test starts from this patch instead. Values are
// normalized, written by parameter name so that a layout change cannot silently move them.

#include "engine/synth/ZephProcessor.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace ZephTest {

// Engine index of a parameter name (the synthesizer's full path names); throws for a name the
// tree does not have. Builds the table once per synthesizer type (names do not depend on state).
inline std::uint32_t IndexOf(Kestova::Processor::ZephProcessor& synth, const std::string& name)
{
    static const std::unordered_map<std::string, std::uint32_t> table = [&] {
        std::unordered_map<std::string, std::uint32_t> names;
        for (std::uint32_t i = 0; i < Kestova::Processor::SynthParam::kEnd; ++i)
            names.emplace(synth.GetParameterName(i), i);
        return names;
    }();
    const auto found = table.find(name);
    if (found == table.end())
        throw std::runtime_error("no parameter named " + name);
    return found->second;
}

struct PatchValue
{
    const char* name;
    float normalized;
    const char* why;
};

// Applied in this order; "PresetLoading" 1 then 0 comes last (see ApplyTestPatch).
inline constexpr PatchValue kTestPatch[] = {
    {"VST3_PitchBend", 0.5f, "bend centred: built at full bend down"},
    {"MasterTune", 0.5f, "no master detune: built an octave down"},
    {"Osc_Freq1", 0.5f, "oscillator 1 at the key pitch: built two octaves down"},
    {"Osc_Saw1", 1.0f, "a saw: rich harmonics for pitch and level measurements; built as triangle"},
    {"Osc_Level1", 1.0f, "oscillator 1 audible: built at level 0"},
    {"Osc_Detune2", 0.5f, "oscillator 2 in tune (its level stays 0): built a semitone down"},
    {"Filter_Freq", 1.0f, "filter wide open"},
    {"Filter_KeyTrack", 1.0f, "cutoff follows the key: without it Freq 1 is only about 1.4 kHz"},
    {"Env1_Sustain", 1.0f, "filter/oscillator envelope holds full level while the key is down"},
    {"Env2_Sustain", 1.0f, "amplitude holds full level while the key is down: steady notes to measure"},
    {"Master_Volume", 1.0f, "0 dB master: built at -60 dB"},
    {"Polyphony", 7.0f / 9.0f, "plain 7: eight voices"},
    {"FX_Enable", 0.0f, "effect rack bypassed: the voice path alone reaches the outputs"},
    {"Spread_Mode", 0.0f, "one oscillator and one filter per voice: the spreaders are built running both copies "
                          "while their switches read off, until a load writes the switch"},
};

// Writes the patch inside a preset load: "PresetLoading" 1, one block (runBlock()), then 0 and
// one more block, so that the load's end resets the voices and reports to the host start.
template <typename RunBlock>
void ApplyTestPatch(Kestova::Processor::ZephProcessor& synth, RunBlock&& runBlock)
{
    synth.SetParameter(Kestova::Processor::SynthParam::kPresetLoading, 1.0f);
    runBlock();
    for (const PatchValue& value : kTestPatch)
        synth.SetParameter(IndexOf(synth, value.name), value.normalized);
    synth.SetParameter(Kestova::Processor::SynthParam::kPresetLoading, 0.0f);
    runBlock();
}

} // namespace ZephTest
