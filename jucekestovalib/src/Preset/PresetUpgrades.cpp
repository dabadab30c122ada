// Upgrades of presets saved by earlier versions of this plug-in and by the multi-instrument
// host. Version texts compare byte-wise, as plain strings; an empty text sorts first.

#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/Preset/PresetData.h"

#include "basictools/log/Log.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Kestova::JuceKestovaLib {

namespace {

// Stored values are normalised; anything else (NaN included) is taken as the nearest end so
// that the formulas below cannot produce a NaN.
float NormalisedOrClamped(std::map<std::string, float>& values, const std::string& key)
{
    float& value = values[key]; // a missing value starts at 0
    if (!(value >= 0.0f && value <= 1.0f)) {
        CLog::LogMessage("preset", LOG_WARNING, "value ", value, " of ", key, " is outside 0..1 before its upgrade");
        value = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    }
    return value;
}

void UpgradeCompressorGains(std::map<std::string, float>& values, const std::string& prefix)
{
    for (const char* name : {"FX1_Compressor_InputGain", "FX2_Compressor_InputGain", "FX3_Compressor_InputGain"}) {
        const std::string key = prefix + name;
        const float v = NormalisedOrClamped(values, key);
        values[key] = std::clamp(2.0f * v - 0.5f, 0.0f, 1.0f);
    }
}

void UpgradeVibratoDepth(std::map<std::string, float>& values, const std::string& prefix)
{
    const std::string key = prefix + "Vibrato_Depth";
    const float v = NormalisedOrClamped(values, key);
    const float g = v > 0.5f ? (std::exp((2.0f * v - 1.0f) * -3.5f) - 1.0f) * 342.41077f
                             : (std::exp((1.0f - 2.0f * v) * -3.5f) - 1.0f) * -342.41077f;
    values[key] = std::log(332.07083f - g + 1.0f) * 0.15384616f;
}

// The main LFO's synced rate listed 9 rates up to version 1.1.1.1263 (8 bars, 4 bars, 2 bars, 1 bar,
// 1/2, 1/4, 1/8, 1/16, 1/32) and lists 12 since (4 bars to 1/32 with the triplets 1/3, 1/6, 1/12 and
// 1/24). A stored index of the old list is moved to the same rate in the new one; 8 bars, which
// the new list lacks, becomes 4 bars, the nearest. A missing value is left missing (its default).
void UpgradeMainLfoSyncedRate(PresetData& preset, const std::string& prefix)
{
    const auto found = preset.mValues.find(prefix + "LFO_RateSynced");
    if (found == preset.mValues.end())
        return;
    constexpr int kOldLast = 8;
    constexpr int kNewLast = 11;
    constexpr int kNewIndexOfOld[kOldLast + 1] = {0, 0, 1, 2, 3, 5, 7, 9, 11};
    const float v = NormalisedOrClamped(preset.mValues, found->first);
    const int old = static_cast<int>(std::lround(v * static_cast<float>(kOldLast)));
    if (old == 0)
        CLog::LogMessage("preset", LOG_NOTICE, "preset \"", preset.mId.mName, "\": ", found->first,
                         " was 8 bars, which is no longer offered; it is now 4 bars");
    found->second = static_cast<float>(kNewIndexOfOld[old]) / static_cast<float>(kNewLast);
}

void MoveMacrosOfHost(PresetData& preset)
{
    for (int n = 1; n <= 4; ++n) {
        const std::string macro = "Macro" + std::to_string(n);
        if (const auto found = preset.mValues.find(macro); found != preset.mValues.end()) {
            const float value = found->second;
            preset.mValues.erase(found);
            preset.mValues["__" + macro] = value;
        }
        const std::string name = macro + "_Name";
        if (const auto found = preset.mStringValues.find(name); found != preset.mStringValues.end()) {
            std::string text = std::move(found->second);
            preset.mStringValues.erase(found);
            preset.mStringValues["__" + name] = std::move(text);
        }
    }
}

// A part's key zone ("<slot>_LowNote" .. "<slot>_HighNote", normalised notes) whose low note lies
// above its high note plays nothing and cannot be shown: the two ends are swapped, so the notes
// the zone was saved with stay its ends. A value that is no normalised number is taken as the
// nearest end first (NaN: the zone's outer end).
void RepairKeyZones(PresetData& preset)
{
    static const std::string kLow = "_LowNote";
    for (auto& [key, low] : preset.mValues) {
        if (key.size() <= kLow.size() || key.compare(key.size() - kLow.size(), kLow.size(), kLow) != 0)
            continue;
        const auto high = preset.mValues.find(key.substr(0, key.size() - kLow.size()) + "_HighNote");
        if (high == preset.mValues.end())
            continue;
        for (auto [value, outer] : {std::pair{&low, 0.0f}, std::pair{&high->second, 1.0f}})
            if (!(*value >= 0.0f && *value <= 1.0f)) {
                CLog::LogMessage("preset", LOG_ERROR, "preset \"", preset.mId.mName, "\": key zone value ", *value,
                                 " is outside 0..1; taken as ", std::isnan(*value) ? outer : std::clamp(*value, 0.0f, 1.0f));
                *value = std::isnan(*value) ? outer : std::clamp(*value, 0.0f, 1.0f);
            }
        if (low > high->second) {
            CLog::LogMessage("preset", LOG_ERROR, "preset \"", preset.mId.mName, "\": ", key, " (", low,
                             ") is above ", high->first, " (", high->second, "); the two are swapped");
            std::swap(low, high->second);
        }
    }
}

} // namespace

bool PresetData::UpgradeLegacyParameters(unsigned part)
{
    if (part > mParts.size()) {
        CLog::LogMessage("preset", LOG_WARNING, "preset \"", mId.mName, "\" has no part ", part, " to upgrade");
        return true;
    }
    const PresetDataId& identity = part == 0 ? mId : mParts[part - 1];
    if (identity.mInstrumentId == kInstrumentZeph) {
        // A part of a host preset keeps its values behind the part's prefix and its own version.
        const std::string prefix =
            MakeSlotParamName(static_cast<std::int32_t>(part), "");
        const std::string& version = identity.mInstrumentVersion;
        if (version <= std::string("0.90.1.B"))
            UpgradeCompressorGains(mValues, prefix);
        if (version <= std::string("0.90.5.B"))
            UpgradeVibratoDepth(mValues, prefix);
        if (version < std::string("1.1.1.1264"))
            UpgradeMainLfoSyncedRate(*this, prefix);
    }
    if ((mId.mInstrumentId == kInstrumentHostV5 || mId.mInstrumentId == kInstrumentHostV4) &&
        mId.mInstrumentVersion < std::string("4.90.0"))
        MoveMacrosOfHost(*this);
    return true;
}

bool PresetData::ApplyCompatibilityUpgrades()
{
    // The taxonomy upgrade is the one that can refuse an identity: run it on copies first so a
    // refused preset stays exactly as it was read.
    PresetDataId id = mId;
    std::vector<PresetDataId> parts = mParts;
    bool upgraded = id.UpgradeTypeAndCharacteristics();
    for (PresetDataId& part : parts)
        upgraded = upgraded && part.UpgradeTypeAndCharacteristics();
    if (!upgraded) {
        CLog::LogMessage("preset", LOG_ERROR, "preset \"", mId.mName, "\" in bank \"", mId.mPackName,
                         "\" cannot be upgraded; it is left as read");
        return false;
    }
    mId = std::move(id);
    mParts = std::move(parts);
    for (unsigned part = 0; part <= mParts.size(); ++part)
        UpgradeLegacyParameters(part);
    RepairKeyZones(*this);
    return true;
}

} // namespace Kestova::JuceKestovaLib
