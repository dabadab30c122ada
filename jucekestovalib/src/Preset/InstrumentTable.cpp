#include "jucekestovalib/src/Preset/InstrumentTable.h"

#include "jucekestovalib/src/Preset/PresetData.h"

#include "basictools/log/Log.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

namespace Kestova::JuceKestovaLib {

namespace {

// Rows other than 0, 1, 51 and 60 stand for the maker's other products; their names here are
// placeholders that keep each row's role (pianos 16/28, electric pianos 9/17, clavinet 23,
// organs 11/14/18/38, the superseding pairs and the multi-part kinds).
std::vector<InstrumentInfo> BuildTable()
{
    std::vector<InstrumentInfo> rows(kInstrumentCount);
    auto set = [&](int index, const char* name, int major, const char* id, int category, const char* suffix,
                   const char* page) { rows[static_cast<std::size_t>(index)] = {name, major, id, category, suffix, page}; };
    for (int i = 2; i < static_cast<int>(kInstrumentCount); ++i) {
        const std::string number = std::to_string(i);
        rows[static_cast<std::size_t>(i)] = {"Instrument " + number, 1, "instrument" + number, 1, " V",
                                             "instrument-" + number};
    }
    set(0, "", 0, "", 0, "", "");
    set(1, "Orvane", 4, "orvane", 4, " ", "orvane");
    set(4, "Patch Synth", 1, "patchsynth", 1, " V", "patch-synth");
    set(7, "Dual Synth", 1, "dualsynth", 1, " V", "dual-synth");
    set(9, "Electric Piano", 1, "electricpiano", 2, " V", "electric-piano");
    set(11, "Combo Organ", 1, "comboorgan", 3, " V", "combo-organ");
    set(13, "Twelve Voice", 1, "twelvevoice", 1, " V", "twelve-voice");
    set(14, "Transistor Organ", 1, "transistororgan", 3, " V", "transistor-organ");
    set(15, "Modular", 2, "modular", 1, " V", "modular");
    set(16, "Piano", 1, "piano", 2, " V", "piano");
    set(17, "Stage Piano", 1, "stagepiano", 2, " V", "stage-piano");
    set(18, "Tonewheel Organ", 1, "tonewheelorgan", 3, " V", "tonewheel-organ");
    set(22, "Poly Synth", 3, "polysynth", 1, " V", "poly-synth");
    set(23, "Clav Keys", 1, "clavkeys", 2, " V", "clav-keys");
    set(26, "Ten Voice", 1, "tenvoice", 1, " V", "ten-voice");
    set(28, "Piano", 2, "piano2", 2, " V", "piano");
    set(33, "Model Synth", 1, "modelsynth", 1, " V", "model-synth");
    set(38, "Tonewheel Organ", 2, "tonewheelorgan2", 3, " V", "tonewheel-organ");
    for (int i = 39; i <= 49; ++i) {
        const std::string number = std::to_string(i);
        rows[static_cast<std::size_t>(i)] = {"Effect " + number, 1, "effect" + number, 0, " ", "effect-" + number};
    }
    set(50, "Split Station", 1, "splitstation", 4, " ", "split-station");
    set(51, "Zeph", 1, "zeph", 1, " V", "zeph-v");
    for (int i = 52; i <= 54; ++i) {
        const std::string number = std::to_string(i);
        rows[static_cast<std::size_t>(i)] = {"Effect " + number, 1, "effect" + number, 0, " ", "effect-" + number};
    }
    set(55, "Test Instrument", 1, "testinstrument", 0, "", "");
    set(56, "Test Effect", 1, "testeffect", 0, "", "");
    set(57, "Plug-in Shell", 1, "pluginshell", 0, "", "");
    set(58, "Dual Synth", 2, "dualsynth2", 1, " V", "dual-synth");
    set(59, "Stage Piano", 2, "stagepiano2", 2, " V", "stage-piano");
    set(60, "Orvane", 5, "orvane5", 4, " V", "orvane");
    return rows;
}

std::map<std::int32_t, InstrumentVariation> BuildVariations()
{
    std::map<std::int32_t, InstrumentVariation> variations;
    variations[0] = {"", {"Undefined"}, false};
    variations[16] = {"Mic Setup Type", {"Piano Upright", "Piano Grand"}, true};
    variations[28] = {"Mic Setup Type", {"Piano Upright", "Piano Grand"}, true};
    variations[33] = {"Model", {"Model Synth A", "Model Synth B"}, true};
    variations[7] = {"Edit Mode", {"Single", "Split", "Layer"}, false};
    for (int i = 39; i <= 49; ++i)
        variations[i] = {"Variations", {"Stereo", "Mono"}, false};
    for (int i = 52; i <= 54; ++i)
        variations[i] = {"Variations", {"Stereo", "Mono"}, false};
    return variations;
}

const InstrumentInfo* Row(unsigned index)
{
    const auto& table = InstrumentTable();
    return index < table.size() ? &table[index] : nullptr;
}

// The set of an instrument list: the empty row plus every text parsed as a decimal integer.
std::optional<std::set<std::int32_t>> ParseInstrumentList(const std::vector<std::string>& list)
{
    std::set<std::int32_t> indexes{0};
    for (const std::string& text : list) {
        try {
            indexes.insert(std::stoi(text));
        } catch (const std::exception&) {
            CLog::LogMessage("preset", LOG_ERROR, "instrument list entry \"", text,
                             "\" is not an instrument index; the list is not used");
            return std::nullopt;
        }
    }
    return indexes;
}

std::size_t EntryCount(std::int32_t instrument)
{
    const InstrumentVariation* variation = FindInstrumentVariation(instrument);
    return variation != nullptr && variation->mListedSeparately ? variation->mNames.size() : 1;
}

} // namespace

const std::vector<InstrumentInfo>& InstrumentTable()
{
    static const std::vector<InstrumentInfo> table = BuildTable();
    return table;
}

const std::map<std::int32_t, InstrumentVariation>& InstrumentVariations()
{
    static const std::map<std::int32_t, InstrumentVariation> variations = BuildVariations();
    return variations;
}

const std::map<std::int32_t, std::int32_t>& InstrumentUpgrades()
{
    static const std::map<std::int32_t, std::int32_t> upgrades{{1, 60}, {7, 58}, {16, 28}, {17, 59}, {18, 38}};
    return upgrades;
}

std::string GetInstrumentName(unsigned index)
{
    const InstrumentInfo* row = Row(index);
    return row != nullptr ? row->mDisplayName : std::string();
}

std::string GetInstrumentSuffix(unsigned index)
{
    const InstrumentInfo* row = Row(index);
    return row != nullptr ? row->mVersionSuffix : std::string();
}

std::string GetInstrumentColumn4(unsigned index)
{
    const InstrumentInfo* row = Row(index);
    return row != nullptr ? row->mPageName : std::string();
}

std::int32_t GetInstrumentMajorVersion(unsigned index)
{
    const InstrumentInfo* row = Row(index);
    return row != nullptr ? row->mMajorVersion : 0;
}

std::int32_t GetInstrumentCategory(unsigned index)
{
    const InstrumentInfo* row = Row(index);
    return row != nullptr ? row->mCategory : 0;
}

std::string GetInstrumentFullName(unsigned index)
{
    const InstrumentInfo* row = Row(index);
    if (row == nullptr || index == 0)
        return {};
    std::string name = row->mDisplayName + row->mVersionSuffix;
    if (index != 15 && index != 22 && index != 60 && row->mMajorVersion >= 2)
        name += std::to_string(row->mMajorVersion);
    return name;
}

std::int32_t GetInstrumentIndexFromName(const std::string& name)
{
    const auto& table = InstrumentTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].mDisplayName == name)
            return static_cast<std::int32_t>(i);
    }
    return 0;
}

std::int32_t GetInstrumentIndexFromFullName(const std::string& fullName)
{
    if (fullName.empty())
        return 0;
    for (unsigned i = 0; i < kInstrumentCount; ++i) {
        if (GetInstrumentFullName(i) == fullName)
            return static_cast<std::int32_t>(i);
    }
    return 0;
}

std::int32_t GetInstrumentPartCount(unsigned index)
{
    switch (index) {
    case 1:
    case 7:
    case 50:
    case 60:
        return 2;
    case 13:
        return 12;
    case 26:
        return 10;
    default:
        return 0;
    }
}

bool IsHostInstrument(std::int32_t index)
{
    return index == kInstrumentHostV4 || index == kInstrumentTwoPart || index == kInstrumentHostV5;
}

const InstrumentVariation* FindInstrumentVariation(std::int32_t instrument)
{
    const auto& variations = InstrumentVariations();
    const auto found = variations.find(instrument);
    return found != variations.end() ? &found->second : nullptr;
}

const std::string* FindVariationName(std::int32_t instrument, std::int32_t variationIndex)
{
    const InstrumentVariation* variation = FindInstrumentVariation(instrument);
    if (variation == nullptr || variationIndex < 0 || static_cast<std::size_t>(variationIndex) >= variation->mNames.size())
        return nullptr;
    return &variation->mNames[static_cast<std::size_t>(variationIndex)];
}

std::optional<std::size_t> CountInstrumentEntries(const std::vector<std::string>& list)
{
    const auto indexes = ParseInstrumentList(list);
    if (!indexes)
        return std::nullopt;
    std::size_t count = 0;
    for (const std::int32_t instrument : *indexes)
        count += EntryCount(instrument);
    return count;
}

std::optional<std::pair<std::size_t, std::string>> LocateInstrumentEntry(const std::vector<std::string>& list,
                                                                         std::int32_t instrument)
{
    const auto indexes = ParseInstrumentList(list);
    if (!indexes)
        return std::nullopt;
    std::size_t offset = 0;
    for (const std::int32_t index : *indexes) {
        if (index == instrument) {
            std::string label = index >= 0 ? GetInstrumentName(static_cast<unsigned>(index)) : std::string();
            const InstrumentVariation* variation = FindInstrumentVariation(index);
            if (variation != nullptr && variation->mListedSeparately && !variation->mNames.empty())
                label = variation->mNames.front();
            return std::make_pair(offset, label);
        }
        offset += EntryCount(index);
    }
    return std::make_pair(std::size_t{0}, std::string());
}

bool PresetData::UpdateVariationFromParameters()
{
    mId.mVariationIndex = 0;
    if (const InstrumentVariation* variation = FindInstrumentVariation(mId.mInstrumentId)) {
        const auto value = mValues.find(variation->mParameterName);
        if (value == mValues.end())
            return false;
        const auto count = static_cast<std::int64_t>(variation->mNames.size());
        std::int64_t index = 0;
        // A NaN value selects the first variation.
        if (count > 0 && std::isfinite(value->second)) {
            const double scaled = std::trunc(static_cast<double>(count) * value->second);
            index = static_cast<std::int64_t>(std::clamp(scaled, 0.0, static_cast<double>(count - 1)));
        }
        mId.mVariationIndex = static_cast<std::int32_t>(index);
    }
    if (mId.mInstrumentId == 7)
        mId.mMode = mId.mVariationIndex != 0 ? 1 : 0;
    return true;
}

} // namespace Kestova::JuceKestovaLib
