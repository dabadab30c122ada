#include "jucekestovalib/src/Preset/IPresetParamWrapper.h"

#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"

#include <type_traits>

namespace Kestova::WrapperLib {

using JuceKestovaLib::PresetData;
using JuceKestovaLib::PresetDataId;

std::string IPresetParamWrapper::GetInstrumentVersion(std::int32_t instrument) const
{
    // Rows from 62 on are unknown to the instrument table.
    if (instrument < 0 || instrument >= static_cast<std::int32_t>(JuceKestovaLib::kInstrumentCount))
        return "0";
    return std::to_string(JuceKestovaLib::GetInstrumentMajorVersion(static_cast<unsigned>(instrument)));
}

void IPresetParamWrapper::CollectPresetData(PresetData& preset, std::int32_t slot)
{
    PresetData result = mManager.GetEditedPreset();
    std::vector<std::uint32_t> ids;
    GetParamIds(ids, slot);
    for (const std::uint32_t id : ids)
        StoreParamValue(result, id);
    preset = std::move(result);
}

void IPresetParamWrapper::CollectPartData(PresetData& preset, std::int32_t part, std::int32_t slot)
{
    PresetData result;
    for (const std::uint32_t id : GetPartParamIds(part, slot))
        StoreParamValue(result, id);
    preset = std::move(result);
}

std::vector<std::uint32_t> IPresetParamWrapper::GetPartParamIds(std::int32_t part, std::int32_t slot) const
{
    std::vector<std::uint32_t> ids;
    GetParamIds(ids, slot);
    std::vector<std::uint32_t> partIds;
    for (const std::uint32_t id : ids)
    {
        if (GetParamPart(id) == part)
            partIds.push_back(id);
    }
    return partIds;
}

bool IPresetParamWrapper::ApplyValues(const std::vector<std::uint32_t>& ids, PresetData& preset, std::int32_t slot)
{
    // A part without a pack was never saved as a preset of its own: nothing to convert or stamp.
    const bool unsavedPart = slot >= 1 && static_cast<std::size_t>(slot) <= preset.mParts.size()
                             && (preset.mParts[static_cast<std::size_t>(slot - 1)].mName.empty()
                                 || preset.mParts[static_cast<std::size_t>(slot - 1)].mPackName.empty());
    if (!unsavedPart)
    {
        for (const std::uint32_t id : ids)
            ConvertFromSavedVersion(preset, id);
        RunVersionedConverter(preset, slot);
        StampVersions(preset);
    }
    for (const std::uint32_t id : ids)
        ApplyParamValue(preset, id);
    return true;
}

bool IPresetParamWrapper::CopyPartValues(std::int32_t sourcePart, std::int32_t targetPart, std::int32_t slot)
{
    PresetData preset;
    CollectPartData(preset, sourcePart, slot);
    const std::string prefix = slot >= 1 ? "_Slot" + std::to_string(slot) + "_" : std::string();
    if (slot >= 1)
    {
        // The part's values as a single preset of this product, without the slot's prefix.
        preset.mId.mInstrumentId = JuceKestovaLib::kInstrumentZeph;
        preset.mParts.clear();
        preset.mPartChildren.clear();
        auto strip = [&](auto& map) {
            std::remove_reference_t<decltype(map)> stripped;
            for (auto& [name, value] : map)
            {
                if (name.compare(0, prefix.size(), prefix) == 0)
                    stripped.emplace(name.substr(prefix.size()), std::move(value));
            }
            map = std::move(stripped);
        };
        strip(preset.mValues);
        strip(preset.mStringValues);
    }
    const PresetData& edited = mManager.GetEditedPreset();
    const std::int32_t editedSlot = mManager.GetEditedSlot();
    preset.mId = edited.mId;
    if (JuceKestovaLib::IsHostInstrument(edited.mId.mInstrumentId) && editedSlot >= 1
        && static_cast<std::size_t>(editedSlot) <= edited.mParts.size())
        preset.mId = edited.mParts[static_cast<std::size_t>(editedSlot - 1)];
    // This product's parameters carry no child prefixes: the values keep their names from one
    // part to the other, and only the slot's prefix comes back.
    if (slot >= 1)
    {
        auto prefixed = [&](auto& map) {
            std::remove_reference_t<decltype(map)> renamed;
            for (auto& [name, value] : map)
                renamed.emplace(prefix + name, std::move(value));
            map = std::move(renamed);
        };
        prefixed(preset.mValues);
        prefixed(preset.mStringValues);
    }
    return ApplyValues(GetPartParamIds(targetPart, slot), preset, slot);
}

void IPresetParamWrapper::StampVersions(PresetData& preset) const
{
    preset.mId.mInstrumentVersion = GetInstrumentVersion(preset.mId.mInstrumentId);
    for (PresetDataId& part : preset.mParts)
        part.mInstrumentVersion = GetInstrumentVersion(part.mInstrumentId);
    for (std::vector<PresetDataId>& children : preset.mPartChildren)
    {
        for (PresetDataId& child : children)
            child.mInstrumentVersion = GetInstrumentVersion(child.mInstrumentId);
    }
}

} // namespace Kestova::WrapperLib
