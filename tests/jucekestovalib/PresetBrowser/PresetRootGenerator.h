#pragma once

// Writes a preset root for the database tests and benchmarks: presets of two instruments
// ("Zeph V" and "Poly Synth V"), factory and user packs, types and subtypes, tags and
// characteristics, and the counts the database should hold for it.

#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/Preset/PresetTaxonomy.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace PresetRootTest {

using Kestova::JuceKestovaLib::PresetData;
using Kestova::JuceKestovaLib::PresetDataId;

struct ExpectedCounts
{
    std::size_t mPresets = 0;
    std::set<std::pair<std::string, bool>> mPacks;
    std::set<std::string> mTypes;
    std::set<std::pair<std::string, std::string>> mSubtypes;
    std::set<std::string> mDesigners;
    std::set<std::string> mTags;
    std::set<std::string> mCharacteristics;
    std::size_t mTagLinks = 0;
    std::size_t mCharacteristicLinks = 0;
    std::size_t mMetadataRows = 0;
};

inline std::filesystem::path PresetPath(const std::filesystem::path& root, const PresetDataId& id)
{
    return root / Kestova::JuceKestovaLib::GetInstrumentFullName(static_cast<unsigned>(id.mInstrumentId)) /
           (id.mIsFactory ? "Factory" : "User") / id.mPackName / id.mName;
}

inline void WritePreset(const std::filesystem::path& path, PresetData preset)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    preset.SaveToStream(file);
}

// The identity of generated preset `i`: deterministic, spread over packs, types and values.
inline PresetDataId MakeIdentity(std::size_t i)
{
    using namespace Kestova::JuceKestovaLib;
    static const std::vector<std::string> types = TypeDisplayOrder();
    static const std::vector<std::pair<std::string, std::vector<std::string>>> categories(
        CharacteristicCategories().begin(), CharacteristicCategories().end());
    PresetDataId id;
    id.mInstrumentId = i % 4 == 3 ? 22 : kInstrumentZeph;
    id.mIsFactory = i % 2 == 0;
    id.mPackName = "Pack " + std::to_string(i % 12);
    id.mName = "Preset " + std::to_string(i);
    id.mSoundDesigner = "Designer " + std::to_string(i % 7);
    id.mType = types[i % types.size()];
    const auto& subtypes = TypesToSubtypes().at(id.mType);
    id.mSubtype = subtypes.empty() ? std::string() : subtypes[(i / types.size()) % subtypes.size()];
    id.mComment = "comment " + std::to_string(i);
    id.mVariationIndex = 0;
    id.mTags = {"Tag " + std::to_string(i % 9)};
    if (i % 3 == 0)
        id.mTags.push_back("Tag extra " + std::to_string(i % 5));
    const auto& [category, names] = categories[i % categories.size()];
    id.mCharacteristics[category] = {names[i % names.size()]};
    if (i % 5 == 0) {
        const auto& [otherCategory, otherNames] = categories[(i + 1) % categories.size()];
        id.mCharacteristics[otherCategory] = {otherNames[(i / 5) % otherNames.size()]};
    }
    return id;
}

inline void Account(ExpectedCounts& counts, const PresetDataId& id, const PresetDataId& stored)
{
    ++counts.mPresets;
    counts.mPacks.emplace(id.mPackName, id.mIsFactory);
    counts.mTypes.insert(id.mType);
    counts.mSubtypes.emplace(id.mSubtype, id.mType);
    counts.mDesigners.insert(id.mSoundDesigner);
    counts.mTags.insert(id.mTags.begin(), id.mTags.end());
    counts.mTagLinks += id.mTags.size();
    for (const auto& [category, names] : id.mCharacteristics) {
        counts.mCharacteristics.insert(names.begin(), names.end());
        counts.mCharacteristicLinks += names.size();
    }
    counts.mMetadataRows += stored.mMetadata.size();
}

// Writes `count` presets under `root` and answers what the database should hold.
inline ExpectedCounts GenerateRoot(const std::filesystem::path& root, std::size_t count)
{
    ExpectedCounts counts;
    for (std::size_t i = 0; i < count; ++i) {
        PresetData preset;
        preset.mId = MakeIdentity(i);
        preset.mValues = {{"Cutoff", 0.25f + 0.0001f * static_cast<float>(i)}, {"Resonance", 0.5f}};
        const std::filesystem::path path = PresetPath(root, preset.mId);
        WritePreset(path, preset);
        // The metadata as the file gives it back.
        std::ifstream file(path, std::ios::binary);
        PresetData stored;
        stored.LoadFromStream(file);
        Account(counts, preset.mId, stored.mId);
    }
    return counts;
}

} // namespace PresetRootTest
