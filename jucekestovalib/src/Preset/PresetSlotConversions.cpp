/*
 * Turns a preset into one part of a two-part host preset and back, empties a part, moves a child's
 * values to another child's keys, and erases macro data. A part's values sit in the same two maps
 * as the host's own, told apart by a key prefix such as "_Slot1_", so moving a preset into or out
 * of a slot must change the identity, the part lists and the keys together. Slots count from 1 and
 * sit at index slot - 1. The conversions and RemoveSlot test their arguments first, so when they
 * return false the preset is unchanged.
 */
#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/Preset/PresetRootFolder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Kestova::JuceKestovaLib {

namespace {

constexpr char kHardwareMapped[] = "__HW_Mapped__";
// Part 2 of a host preset counts its hardware mappings from here.
constexpr std::int32_t kPart2MappingOffset = 20;

std::string PartPrefix(unsigned slot)
{
    // The closing underscore keeps "_Slot1_" from also matching keys of "_Slot10_". MakePartName
    // spells its "_Slot" prefixes the same way, and the two must stay alike because ResetMacros
    // builds its keys from that one.
    return "_Slot" + std::to_string(slot) + "_";
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// A refusal line that names where it was refused: "file:line [ class::operation ] text".
void LogLocated(std::int32_t level, int line, const char* operation, const std::string& text)
{
    CLog::LogMessage("preset", level, "PresetSlotConversions.cpp:", line, " [ Kestova::JuceKestovaLib::PresetData::",
                     operation, " ] ", text);
}

// Moves a hardware mapping (a little-endian 32-bit integer, -1 for none) by `delta`; a value
// of other than 4 bytes is damaged and stays as it is.
void ShiftHardwareMapping(const std::string& key, std::string& bytes, std::int32_t delta)
{
    if (!StartsWith(key, kHardwareMapped) || bytes.size() != 4)
        return;
    std::uint32_t raw = 0;
    // Built from the highest byte down, so the result does not depend on the machine's byte order.
    // With a delta of 20, bytes 05 00 00 00 read as 5 and are written back as 19 00 00 00, which
    // is 25.
    for (int i = 3; i >= 0; --i)
        raw = (raw << 8) | static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]);
    const auto value = static_cast<std::int32_t>(raw);
    if (value == -1)
        return;
    const auto shifted = static_cast<std::uint32_t>(value + delta);
    for (std::size_t i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((shifted >> (8 * i)) & 0xFFu);
}

// Re-inserts the entries of `map` that `keep` accepts, under the key `rename` gives them.
template <typename Map, typename Keep, typename Rename>
void RekeyMap(Map& map, Keep keep, Rename rename)
{
    // The entries are moved out first, so the loop does not meet keys it has just inserted.
    // Refused entries vanish with the local map, and if two keys were renamed alike, emplace would
    // keep the first.
    Map taken;
    taken.swap(map);
    for (auto& [key, value] : taken) {
        if (keep(key))
            map.emplace(rename(key), std::move(value));
    }
}

std::string ChildPrefix(std::int32_t child, std::int32_t instrument)
{
    return MakePartName(child, static_cast<unsigned>(instrument)).first;
}

} // namespace

bool PresetData::ConvertPresetToOrvaneSlot(unsigned slot, std::int32_t multiMode)
{
    if (slot == 0) {
        CLog::LogMessage("preset", LOG_INFO, "Cannot load a preset on slot 0 ", mId.ToString());
        return false;
    }
    if (slot > 2) {
        LogLocated(LOG_ERROR, __LINE__, "ConvertPresetToOrvaneSlot",
                   "Cannot convert on slot bigger than 2 (orvane slots nb)" + mId.ToString());
        return false;
    }
    // Both copies are taken before mParts is reset and mId becomes the host's identity; the fields
    // of mId not set below carry over to the host.
    const PresetDataId part = mId;
    std::vector<PresetDataId> children = mParts;
    mParts.assign(2, PresetDataId());
    mPartChildren.assign(2, {});
    mParts[slot - 1] = part;
    mPartChildren[slot - 1] = std::move(children);
    if (slot == 1) {
        mId.mInstrumentPart1 = part.mInstrumentId;
        mId.mInstrumentPart1VariationIdx = part.mVariationIndex;
    } else {
        mId.mInstrumentPart2 = part.mInstrumentId;
        mId.mInstrumentPart2VariationIdx = part.mVariationIndex;
    }
    mId.mInstrumentId = kInstrumentHostV5;
    // Mode 0 matters later: ConvertOrvaneSlotToPluginSingle then gives back slot 1 only.
    mId.mMode = multiMode;

    const std::string prefix = PartPrefix(slot);
    const auto all = [](const std::string&) { return true; };
    const auto prefixed = [&](const std::string& key) { return prefix + key; };
    // Keys that already carry a child prefix are wrapped once more: on slot 2, "Patch0_Cutoff"
    // becomes "_Slot2_Patch0_Cutoff".
    RekeyMap(mValues, all, prefixed);
    RekeyMap(mStringValues, all, prefixed);
    if (slot == 2) {
        for (auto& [key, bytes] : mStringValues)
            ShiftHardwareMapping(key.substr(prefix.size()), bytes, kPart2MappingOffset);
    }
    return true;
}

bool PresetData::ConvertOrvaneSlotToPluginSingle(unsigned slot)
{
    if (slot == 0) {
        CLog::LogMessage("preset", LOG_INFO, "Cannot convert slot 0 (Not supported) - ", mId.ToString());
        return false;
    }
    if (!IsHostInstrument(mId.mInstrumentId)) {
        LogLocated(LOG_ERROR, __LINE__, "ConvertOrvaneSlotToPluginSingle", "Can convert ONLY orvane - " + mId.ToString());
        return false;
    }
    if (mId.mMode == 0 && slot != 1) {
        LogLocated(LOG_ERROR, __LINE__, "ConvertOrvaneSlotToPluginSingle",
                   "Cannot convert slot " + std::to_string(slot) + " as the current slot is a Single - " + mId.ToString());
        return false;
    }
    if (mParts.size() < slot) {
        LogLocated(LOG_ERROR, __LINE__, "ConvertOrvaneSlotToPluginSingle",
                   "Trying to extract slot " + std::to_string(slot) + " to single when preset only has " +
                       std::to_string(mParts.size()) + " children - " + mId.ToString());
        return false;
    }
    // A file may carry fewer children lists than parts: such a part simply had no parts of its own.
    std::vector<PresetDataId> children =
        slot <= mPartChildren.size() ? mPartChildren[slot - 1] : std::vector<PresetDataId>();
    // The part's identity is read before mParts is overwritten, since the assignment on the next
    // line destroys it.
    mId = mParts[slot - 1];
    mParts = std::move(children);
    mPartChildren.resize(mParts.size());

    const std::string prefix = PartPrefix(slot);
    // Host values and the other part's values fail this test and are dropped, leaving just the
    // extracted part.
    const auto ours = [&](const std::string& key) { return StartsWith(key, prefix); };
    const auto unprefixed = [&](const std::string& key) { return key.substr(prefix.size()); };
    RekeyMap(mValues, ours, unprefixed);
    RekeyMap(mStringValues, ours, unprefixed);
    if (slot == 2) {
        // The prefix is already gone here, so the key is passed as it is; the shift undoes the one
        // made on the way in, 25 becoming 5.
        for (auto& [key, bytes] : mStringValues)
            ShiftHardwareMapping(key, bytes, -kPart2MappingOffset);
    }
    return true;
}

bool PresetData::RemoveSlot(unsigned slot)
{
    if (slot == 0) {
        LogLocated(LOG_ERROR, __LINE__, "RemoveSlot", "This preset is a Single - cannot remove slot - " + mId.ToString());
        return false;
    }
    if (!IsHostInstrument(mId.mInstrumentId)) {
        LogLocated(LOG_ERROR, __LINE__, "RemoveSlot", "Can remove slot ONLY on orvane - " + mId.ToString());
        return false;
    }
    if (mParts.size() < slot) {
        LogLocated(LOG_ERROR, __LINE__, "RemoveSlot",
                   "Trying to remove slot " + std::to_string(slot) + " when preset only has " +
                       std::to_string(mParts.size()) + " children - " + mId.ToString());
        return false;
    }
    if (slot == 1) {
        mId.mInstrumentPart1 = 0;
        mId.mInstrumentPart1VariationIdx = -1;
    } else {
        mId.mInstrumentPart2 = 0;
        mId.mInstrumentPart2VariationIdx = -1;
    }
    // The part is emptied, not erased, so the other part keeps its index and therefore its key
    // prefix. Afterwards mParts.size() still counts the empty place.
    mParts[slot - 1] = PresetDataId();
    if (slot <= mPartChildren.size())
        mPartChildren[slot - 1].clear();
    const std::string prefix = PartPrefix(slot);
    const auto others = [&](const std::string& key) { return !StartsWith(key, prefix); };
    const auto same = [](const std::string& key) { return key; };
    RekeyMap(mValues, others, same);
    RekeyMap(mStringValues, others, same);
    return true;
}

// Only the keys of the source child survive, renamed to the target's prefix; the other values,
// including any the target already had, are dropped. Identity and part lists do not change.
bool PresetData::ConvertPresetChildXToChildY(std::int32_t fromChild, std::int32_t toChild)
{
    if (fromChild == toChild) {
        CLog::LogMessage("preset", LOG_INFO, "Do not convert when src and dest are identical");
        return false;
    }
    // Host presets name their parts from 1 with an empty child 0: they are not numbered children.
    if (ChildPrefix(0, mId.mInstrumentId).empty()) {
        // An instrument that MakePartName does not know also ends here, as its prefix is empty.
        LogLocated(LOG_ERROR, __LINE__, "ConvertPresetChildXToChildY",
                   "Cannot convert slot when no instrument specified - " + mId.ToString());
        return false;
    }
    const std::string source = ChildPrefix(fromChild + 1, mId.mInstrumentId);
    const std::string target = ChildPrefix(toChild + 1, mId.mInstrumentId);
    const auto ours = [&](const std::string& key) { return StartsWith(key, source); };
    const auto moved = [&](const std::string& key) { return target + key.substr(source.size()); };
    RekeyMap(mValues, ours, moved);
    RekeyMap(mStringValues, ours, moved);
    return true;
}

// Erases by building each possible key, not by scanning the maps, so an absent key costs a lookup
// and does no harm. The result tells whether anything was erased. A new kind of macro key has to
// be added here too, or it survives the reset.
bool PresetData::ResetMacros(std::int32_t part)
{
    const std::string p = part == 0 ? std::string() : ChildPrefix(part, mId.mInstrumentId);
    bool removed = false;
    const auto eraseFloat = [&](const std::string& key) { removed |= mValues.erase(key) > 0; };
    const auto eraseString = [&](const std::string& key) { removed |= mStringValues.erase(key) > 0; };
    static constexpr std::array<const char*, 5> kMappingValues{"_Amount", "_MinValue", "_MaxValue", "_BaseValue",
                                                               "_TotalValue"};
    for (int n = 1; n <= 4; ++n) {
        const std::string macro = p + "Macro" + std::to_string(n);
        eraseFloat(p + "__Macro" + std::to_string(n));
        eraseString(p + "__Macro" + std::to_string(n) + "_Name");
        for (int i = 1; i <= 36; ++i) {
            const std::string index = std::to_string(i);
            eraseString(macro + "_Mapped" + index);
            for (const char* value : kMappingValues)
                eraseFloat(macro + value + index);
            // For macro 2, envelope 3, point 5 of host part 1 the full key is
            // "_Slot1_Macro2_Env3_PointX5".
            const std::string envelope = macro + "_Env" + index;
            eraseFloat(envelope + "_LastActivePointIndex");
            for (int j = 1; j <= 32; ++j) {
                eraseFloat(envelope + "_PointX" + std::to_string(j));
                eraseFloat(envelope + "_PointY" + std::to_string(j));
            }
        }
    }
    for (int k = 0; k < 20; ++k) {
        eraseString(p + kHardwareMapped + std::to_string(k));
        eraseString(p + "__Mapped__" + std::to_string(k));
    }
    return removed;
}

// Part 0 is the preset itself and parts from 1 map to mParts[part - 1]. The lower bound is tested
// before the cast because a negative number would become a huge unsigned one. Out of range gives 0
// and a log line.
std::int32_t PresetData::GetPartInstrument(std::int32_t part) const
{
    if (part == 0)
        return mId.mInstrumentId;
    if (part >= 1 && static_cast<std::size_t>(part) <= mParts.size())
        return mParts[static_cast<std::size_t>(part - 1)].mInstrumentId;
    CLog::LogMessage("preset", LOG_INFO, "Cannot get instrument on slot ", part, " - only ", mParts.size(),
                     " slots availables");
    return 0;
}

std::int32_t PresetData::GetPartVariation(std::int32_t part) const
{
    if (part == 0)
        return mId.mVariationIndex;
    // A part's negative variation is raised to 0, so for parts -1 means there is no such part;
    // part 0 returns its value unclamped.
    if (part >= 1 && static_cast<std::size_t>(part) <= mParts.size())
        return std::max(mParts[static_cast<std::size_t>(part - 1)].mVariationIndex, 0);
    CLog::LogMessage("preset", LOG_INFO, "Cannot get instrument on slot ", part, " - only ", mParts.size(),
                     " slots availables");
    return -1;
}

} // namespace Kestova::JuceKestovaLib
