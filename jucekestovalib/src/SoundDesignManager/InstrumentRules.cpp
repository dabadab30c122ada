// The instrument rule sets: sound-design guidelines per instrument, reported under code 9. Only
// this product's set and the host's macro rules are ours; the other instruments' sets belong to
// those instruments and are not part of this module.

#include "jucekestovalib/src/SoundDesignManager/PresetChecks.h"
#include "jucekestovalib/src/SoundDesignManager/ValidationReport.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"

#include <algorithm>
#include <cstring>

namespace Kestova::JuceKestovaLib::SoundDesignManager {

namespace {

std::string RuleText(const PresetData& preset, const std::string& separator, const std::string& message)
{
    return "[" + GetInstrumentName(static_cast<unsigned>(preset.mId.mInstrumentId)) + "] " + preset.mId.mName +
           separator + message + ".";
}

// How many of `steps` a normalised value selects: floor(value * steps) within 0..steps-1, plus 1.
int SelectedCount(float value, int steps)
{
    return std::clamp(static_cast<int>(value * static_cast<float>(steps)), 0, steps - 1) + 1;
}

constexpr int kZephModulationDestinations = 50;

} // namespace

void ValidationReport::AddRuleNote(const PresetData& preset, const std::string& message, std::int32_t index)
{
    const std::string text = RuleText(preset, " - ", message);
    CLog::LogMessage("common", LOG_WARNING, text);
    AddIssue(kCodeGuideline, text, preset, index);
}

void ValidationReport::AddRuleFailure(const PresetData& preset, const std::string& message, std::int32_t index)
{
    const std::string text = RuleText(preset, " (failed). ", message);
    CLog::LogMessage("common", LOG_WARNING, text);
    AddIssue(kCodeGuideline, text, preset, index);
}

void ValidationReport::RunInstrumentRules(ValidationReport& warnings, PresetData& preset, std::int32_t index)
{
    if (preset.mId.mInstrumentId == kInstrumentHostV5)
        CheckHostMacroRules(warnings, preset, index);
    CheckZephRules(warnings, preset, index);
}

void ValidationReport::CheckZephRules(ValidationReport& warnings, PresetData& preset, std::int32_t index)
{
    if (preset.mId.mInstrumentId != kInstrumentZeph || preset.mId.mName == "Default")
        return;
    // The product's matrix has fixed destinations: source 8 (the modulation wheel) is routed when
    // its amount on some destination leaves the bipolar rest 0.5.
    bool wheelRouted = false;
    for (int destination = 1; destination <= kZephModulationDestinations && !wheelRouted; ++destination)
        wheelRouted =
            GetPresetValue(preset, "Modulations_Dst" + std::to_string(destination) + "_Src8_Amount") != 0.5f;
    if (!wheelRouted)
        AddRuleFailure(preset, ": Modwheel is not assigned", index);

    // Type 0 is "Off"; the bypass switch is on above 0.5.
    for (int slot = 1; slot <= 2; ++slot) {
        const std::string fx = "FX" + std::to_string(slot);
        if (GetPresetValue(preset, fx + "_ModuleType") == 0.0f)
            AddRuleFailure(preset, ": No FX is selected on slot " + std::to_string(slot), index);
        if (GetPresetValue(preset, fx + "_Bypass") > 0.5f)
            AddRuleFailure(preset, ": FX " + std::to_string(slot) + " is bypassed", index);
    }

    // Polyphony's ten items (1 to 8, 12, 16) and the unison's eight (1 to 8), by position.
    const int poly = SelectedCount(GetPresetValue(preset, "Polyphony"), 10);
    const int unison = SelectedCount(GetPresetValue(preset, "UnisonNb"), 8);
    const bool unisonOn = GetPresetValue(preset, "UnisonOn") > 0.5f;
    if (poly >= 9)
        return;
    if (poly < unison)
        warnings.AddRuleNote(preset,
                             "Uni = " + std::to_string(unison) + " and poly = " + std::to_string(poly) +
                                 ". You should consider changing the poly to " + std::to_string(poly * unison),
                             index);
    if (!unisonOn && poly == 4 && unison == 4)
        warnings.AddRuleNote(preset, "Poly and unison are equal to 4. Maybe switch to 8/8 configuration", index);
}

void CheckHostMacroRules(ValidationReport& warnings, const PresetData& preset, std::int32_t index)
{
    for (int macro = 1; macro <= 4; ++macro) {
        const std::string m = std::to_string(macro);
        const std::string name = GetPresetText(preset, "__Macro" + m + "_Name");
        bool mapped = false;
        for (int k = 1; k <= 4 && !mapped; ++k) {
            const auto found = preset.mStringValues.find("Macro" + m + "_Mapped" + std::to_string(k));
            if (found == preset.mStringValues.end() || found->second.size() < 4)
                continue;
            std::uint32_t id = 0;
            for (int byte = 3; byte >= 0; --byte)
                id = (id << 8) | static_cast<unsigned char>(found->second[static_cast<std::size_t>(byte)]);
            mapped = id != 0xffffffffu;
        }
        if (name.empty() && mapped)
            warnings.AddRuleNote(preset, "Macro " + m + " has an empty name but has defined assigned paramaters", index);
        else if (!name.empty() && !mapped)
            warnings.AddRuleNote(preset, "Macro " + m + " has a defined name but no assigned paramaters", index);
    }
}

} // namespace Kestova::JuceKestovaLib::SoundDesignManager
