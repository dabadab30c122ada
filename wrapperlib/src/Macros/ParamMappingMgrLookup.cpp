// The read side of the mapping model: sources resolved to targets, sources found by id, name
// and target, macro numbers, the predicates assignment mode asks, the names shown for sources
// and targets, and the checks of a loaded preset. Nothing here changes a mapping.

#include "wrapperlib/src/Macros/ParamMappingMgr.h"

#include "basictools/log/LogForms.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"

#include <algorithm>
#include <cstring>
#include <iostream>

namespace Kestova::WrapperLib {

namespace {

// SetEditedMacroIndex passes this as the origin of its write. The propagation code counts 10 and
// above as a change from outside.
constexpr std::int32_t kOriginEdit = 10;

// Clears the internal bit first, so an internal id and an ordinary one of the same slot give the
// same answer. An id of 2 * kParamIdsPerSlot + 5 gives 2. The result can lie past the last slot,
// so callers check it against kSlotCount before indexing.
std::int32_t SlotOfId(std::int32_t id)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(id) & ~kInternalParamBit) / kParamIdsPerSlot);
}

// Reads the leading four bytes in the machine's own byte order. A string that is too short gives
// -1, the same value that stands for an unassigned mapping, so callers need a single test for
// both.
std::int32_t FirstInt32(const std::string& bytes)
{
    if (bytes.size() < sizeof(std::int32_t))
        return -1;
    // memcpy is used because the string's bytes need not be aligned for an int32.
    std::int32_t v = -1;
    std::memcpy(&v, bytes.data(), sizeof(v));
    return v;
}

} // namespace

// The return value and target together tell three cases apart. True means target holds a full id.
// False with target set to -1 means the mapping exists but is unassigned. False with target
// untouched means no such mapping was found. SourceTargetsMacro and SourceTargetsPlainParam depend
// on that last difference, so keep the early returns from writing target.
bool ParamMappingMgr::GetMappingTarget(std::int32_t source, const MappableInfo& info, std::int32_t& target,
                                       std::int32_t mappingIndex) const
{
    if (mappingIndex < 0 || mappingIndex >= info.nbMapping || info.family == nullptr)
        return false;
    const std::int32_t s = EffectiveSlot(info);
    if (s < 0 || s >= static_cast<std::int32_t>(kSlotCount))
        return false;
    const auto& macros = mSlots[static_cast<std::size_t>(s)].macros;
    const auto entry = macros.find(info.family->name);
    if (entry == macros.end())
        return false;
    std::int32_t seen = 0;
    for (std::size_t j = 0; j < entry->second.sources.size() && j < entry->second.mappingParams.size(); ++j) {
        // mappingIndex counts only the entries that belong to this source, not positions in the
        // list. The short circuit keeps seen from advancing on other sources. With sources {7, 9,
        // 7}, source 7 and index 1, entry 0 raises seen to 1, entry 1 is passed over, and entry 2
        // is the match.
        if (entry->second.sources[j] != source || seen++ != mappingIndex)
            continue;
        std::int32_t v = ReadInt32(entry->second.mappingParams[j]);
        if (v == -1) {
            target = -1;
            return false;
        }
        // The stored id is relative to a destination slot unless the family uses kDestSlotAny,
        // where it is taken as it stands. A stored 12 with destination slot 2 becomes 12 + 2 *
        // kParamIdsPerSlot; kDestSlotCurrent uses the source's own slot. The sum is done unsigned
        // because signed overflow would be undefined.
        const std::int32_t d = info.family->destSlot == kDestSlotCurrent ? s : info.family->destSlot;
        if (d != kDestSlotAny)
            v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v) + static_cast<std::uint32_t>(d) * kParamIdsPerSlot);
        target = v;
        return true;
    }
    return false;
}

// Answers for single mappings only: a source with two or more has no one target, so it gives false
// and ends any chain being followed. The first slot that lists the id decides, and later slots are
// not tried even if its lookup fails.
bool ParamMappingMgr::GetMappingForParam(std::int32_t id, std::int32_t& target) const
{
    if (mCurrentSlot >= kSlotCount)
        return false;
    for (const SlotMappingData& data : mSlots) {
        const auto found = data.mappables.find(id);
        if (found == data.mappables.end())
            continue;
        if (found->second.nbMapping >= 2)
            return false;
        return GetMappingTarget(id, found->second, target, 0);
    }
    return false;
}

// The name is looked up among sources whose effective slot is 0, whatever slot is current. Unlike
// GetMappingForParam, it accepts a source with several mappings, and mappingIndex picks one of
// them.
bool ParamMappingMgr::GetMappingForParamName(const std::string& sourceName, std::int32_t& target,
                                             std::int32_t mappingIndex) const
{
    std::int32_t id = -1;
    if (!FindSourceByName(sourceName, id, 0) || mCurrentSlot >= kSlotCount)
        return false;
    const MappableInfo* info = FindSourceInAnySlot(id);
    return info != nullptr && GetMappingTarget(id, *info, target, mappingIndex);
}

// All slots' tables are walked, because the slot compared is the source's effective one, not the
// index of the table that holds it. The first match wins, and id keeps its old value when there is
// none.
bool ParamMappingMgr::FindSourceByName(const std::string& name, std::int32_t& id, std::int32_t slot) const
{
    for (const SlotMappingData& data : mSlots) {
        for (const auto& [sourceId, info] : data.mappables) {
            if (EffectiveSlot(info) == slot && info.name == name) {
                id = sourceId;
                return true;
            }
        }
    }
    return false;
}

// Scans the table of the slot that id belongs to, so a source listed only in another slot's table
// is not reported. A source appears once per mapping that reaches id, so the result can hold
// duplicates.
std::vector<std::int32_t> ParamMappingMgr::GetSourcesMappedTo(std::int32_t id) const
{
    std::vector<std::int32_t> sources;
    const std::int32_t s = SlotOfId(id);
    if (mCurrentSlot >= kSlotCount || s < 0 || s >= static_cast<std::int32_t>(kSlotCount))
        return sources;
    for (const auto& [source, own] : mSlots[static_cast<std::size_t>(s)].mappables) {
        // The loop bound comes from this slot's entry, while the target is resolved through the
        // entry FindSourceInAnySlot returns.
        const MappableInfo* info = FindSourceInAnySlot(source);
        for (std::int32_t k = 0; info != nullptr && k < own.nbMapping; ++k) {
            std::int32_t target = -1;
            if (GetMappingTarget(source, *info, target, k) && target == id)
                sources.push_back(source);
        }
    }
    return sources;
}

// Positions start at 1: the third id in macroParams gives 3. An id that is not itself a macro is
// replaced by its single target and tried again, so a control that drives a macro reports that
// macro's number. position is left alone on failure.
bool ParamMappingMgr::GetMacroPosition(std::int32_t id, std::int32_t& position) const
{
    // A chain of single mappings that closes on itself would loop for ever: it is cut.
    for (int step = 0; step <= MappingLimits::kMaxChainSteps; ++step) {
        // The slot is worked out again on each pass, since following a mapping can lead into
        // another slot.
        const std::int32_t s = SlotOfId(id);
        if (s >= 0 && s < static_cast<std::int32_t>(kSlotCount)) {
            const auto& macros = mSlots[static_cast<std::size_t>(s)].macroParams;
            const auto found = std::find(macros.begin(), macros.end(), id);
            if (found != macros.end()) {
                position = static_cast<std::int32_t>(found - macros.begin()) + 1;
                return true;
            }
        }
        std::int32_t next = -1;
        if (!GetMappingForParam(id, next))
            return false;
        id = next;
    }
    KLOG_AT("parameters", LOG_ERROR, "Mapping chain cut after ", MappingLimits::kMaxChainSteps,
            " single mappings: it may close on itself");
    return false;
}

// Judges the source by its first mapping alone. True means the target has more than one mapping of
// its own, the same test OnMacroValueChanged uses to treat a parameter as a macro.
bool ParamMappingMgr::SourceTargetsMacro(std::int32_t id) const
{
    if (FindSourceInOwnSlot(id) == nullptr)
        return false;
    std::int32_t target = 0;
    if (mCurrentSlot < kSlotCount) {
        const MappableInfo* info = FindSourceInAnySlot(id);
        // Starts at 0 rather than -1 so that a -1 afterwards can only have been put there by
        // GetMappingTarget, for a mapping that exists but is unassigned.
        std::int32_t resolved = 0;
        if (info != nullptr && GetMappingTarget(id, *info, resolved, 0))
            target = resolved;
        else if (resolved == -1)
            return false;
    }
    return Descriptor(target).mMappingCount > 1;
}

// The counterpart of SourceTargetsMacro: true when the first mapping ends at a parameter that
// cannot be mapped further. The two are not exact opposites, as a mappable target with a single
// mapping fails both.
bool ParamMappingMgr::SourceTargetsPlainParam(std::int32_t id) const
{
    if (FindSourceInOwnSlot(id) == nullptr)
        return false;
    std::int32_t target = 0;
    if (mCurrentSlot < kSlotCount) {
        const MappableInfo* info = FindSourceInAnySlot(id);
        std::int32_t resolved = 0;
        // An unassigned source counts as plain while slot 0 is selected, and as not plain in the
        // other slots.
        if (info != nullptr && GetMappingTarget(id, *info, resolved, 0))
            target = resolved;
        else if (resolved == -1)
            return mSelectedSlot == 0;
    }
    return !Descriptor(target).mMappable;
}

// Looks through all of the source's mappings, so one assigned target is enough even when the first
// mapping is empty.
bool ParamMappingMgr::SourceHasTargets(std::int32_t id) const
{
    const MappableInfo* info = FindSourceInAnySlot(id);
    for (std::int32_t k = 0; info != nullptr && mCurrentSlot < kSlotCount && k < info->nbMapping; ++k) {
        std::int32_t target = -1;
        if (GetMappingTarget(id, *info, target, k) && target != -1)
            return true;
    }
    return false;
}

// The name is replaced at each step of the chain, while the prefix is appended to and not cleared
// here, so callers should pass an empty one. The name is chosen in this order: a linked name
// parameter, an override whose condition holds, then the descriptor's display name. A macro with
// several mappings ends the chain and takes its own name instead.
void ParamMappingMgr::GetParamDisplayNameParts(std::int32_t id, std::string& name, std::string& prefix) const
{
    // Each step follows a single-mapping source to what it drives; a chain that closes on itself
    // is cut.
    for (int step = 0;; ++step) {
        const ParamDescriptor& d = Descriptor(id);
        name = d.mDisplayName;
        const auto current = static_cast<std::int32_t>(mCurrentSlot);
        const ParamMappingInstrumentData& data = mInstrumentData.at(static_cast<std::size_t>(mSlots.at(mCurrentSlot).instrument));
        const DisplayNameOverride* override = nullptr;
        for (const DisplayNameOverride& entry : data.displayOverrides) {
            std::int32_t resolved = -1;
            if (!ResolveName(current, entry.paramName, resolved) || resolved != id)
                continue;
            std::int32_t condition = -1;
            // An override without a condition applies at once. Otherwise the condition parameter
            // must resolve, have items, and stand at the required item; if not, the search goes
            // on, so several overrides for one parameter can be told apart by their conditions.
            if (!entry.condParam.empty()
                && (!ResolveName(current, entry.condParam, condition) || Descriptor(condition).GetItemCount() == 0
                    || ItemIndex(condition) != entry.condItemIndex))
                continue;
            override = &entry;
            break;
        }
        const NameParamLink* link = nullptr;
        for (const NameParamLink& entry : data.nameParamLinks) {
            std::int32_t resolved = -1;
            if (ResolveName(current, entry.paramName, resolved) && resolved == id) {
                link = &entry;
                break;
            }
        }
        std::int32_t nameParam = -1;
        // A link shuts out the override even when its name parameter cannot be found; the
        // descriptor's name then stays.
        if (link != nullptr) {
            if (ResolveName(current, link->nameParamName, nameParam)) {
                if (const ParamInterface* param = FindParam(nameParam)) {
                    const ParamValue& value = param->GetValue();
                    const auto* bytes = reinterpret_cast<const char*>(value.GetDataBytes());
                    // The text may fill its buffer without a terminating zero, so the length is
                    // capped at the byte count.
                    name.assign(bytes, strnlen(bytes, static_cast<std::size_t>(value.GetByteCount())));
                }
            }
        } else if (override != nullptr) {
            name = override->displayName;
        }
        if (!d.mMappable)
            return;
        const MappableInfo* own = FindSourceInOwnSlot(id);
        if (own != nullptr && own->nbMapping < 2) {
            if (mCurrentSlot >= kSlotCount)
                return;
            const MappableInfo* info = FindSourceInAnySlot(id);
            std::int32_t target = -1;
            if (info == nullptr || !GetMappingTarget(id, *info, target, 0)) {
                // An unassigned mapping yields an empty name, which GetParamDisplayName turns into
                // an empty result even if earlier steps added a prefix.
                name.clear();
                return;
            }
            if (step >= MappingLimits::kMaxChainSteps) {
                KLOG_AT("parameters", LOG_ERROR, "Mapping chain cut after ", MappingLimits::kMaxChainSteps,
                        " single mappings: it may close on itself");
                return;
            }
            // Only target slots 0 to 2 have a prefix in the family. Prefixes gather in chain
            // order: steps that add "A" and then "B" give "AB" before the final name.
            std::int32_t targetSlot = -1;
            if (mDescriptors->GetSlotIdFromParamId(static_cast<std::uint32_t>(target), targetSlot) && targetSlot >= 0
                && targetSlot < 3 && info->family != nullptr)
                prefix += info->family->slotPrefixes[targetSlot];
            id = target;
            continue;
        }
        // macroNames is indexed by the position found in macroParams, so the two lists must stay
        // in step. An empty macro name falls back to the descriptor's name, which also replaces a
        // link or override name chosen above.
        const auto& macros = mSlots[mCurrentSlot].macroParams;
        const auto found = std::find(macros.begin(), macros.end(), id);
        if (found != macros.end()) {
            const std::string& macroName = mSlots[mCurrentSlot].macroNames[static_cast<std::size_t>(found - macros.begin())];
            name = macroName.empty() ? d.mDisplayName : macroName;
        }
        return;
    }
}

std::string ParamMappingMgr::GetParamDisplayName(std::int32_t id, bool withPrefix) const
{
    if (id == -1)
        return std::string();
    std::string name;
    std::string prefix;
    GetParamDisplayNameParts(id, name, prefix);
    if (!withPrefix)
        return name;
    // An empty name stays empty, so a prefix is not shown on its own.
    return name.empty() ? std::string() : prefix + name;
}

// Prints to standard output and follows at most two mappings. Since it goes through
// GetMappingForParam, a source with several mappings prints just its first line, and a target with
// several prints NONE for the second step.
void ParamMappingMgr::DumpParam(std::int32_t id) const
{
    const ParamDescriptor& d = Descriptor(id);
    std::cout << "ParamName: " << d.mName << " mappable : " << (d.mMappable ? 1 : 0) << "\n";
    std::int32_t b = -1;
    if (GetMappingForParam(id, b) && b != -1) {
        const ParamDescriptor& bd = Descriptor(b);
        std::cout << "Mapped: " << bd.mName << "\n";
        std::cout << "Mapped - NbMapping: " << bd.mMappingCount << "\n";
        std::cout << "Mapped - Mappable:" << (bd.mMappable ? 1 : 0) << "\n";
        if (bd.mMappable) {
            std::int32_t c = -1;
            if (GetMappingForParam(b, c) && c != -1)
                std::cout << "MappedMapped: " << Descriptor(c).mName << "\n";
            else
                std::cout << "MappedMapped: " << "NONE" << "\n";
        }
    }
}

// A macro counts as used when its stored value is above zero, even with no mapping, or when one of
// its 32 mapping names holds something other than -1. A missing or too short entry counts as
// unassigned. Macro and mapping numbers both start at 1 in these names.
bool ParamMappingMgr::PresetHasMacroMappings(const JuceKestovaLib::PresetData& preset, std::size_t macroCount)
{
    for (std::size_t i = 1; i <= macroCount; ++i) {
        const auto value = preset.mValues.find("__Macro" + std::to_string(i));
        if (value != preset.mValues.end() && value->second > 0.0f)
            return true;
        for (int j = 1; j <= 32; ++j) {
            const auto data = preset.mStringValues.find("Macro" + std::to_string(i) + "_Mapped" + std::to_string(j));
            if (data != preset.mStringValues.end() && FirstInt32(data->second) != -1)
                return true;
        }
    }
    return false;
}

// The slot only decides whether to look at all: slots 1 and 2 read the same twenty names, numbered
// from 0.
bool ParamMappingMgr::PresetHasHardwareMappings(const JuceKestovaLib::PresetData& preset, std::int32_t slot)
{
    if (slot != 1 && slot != 2)
        return false;
    for (int i = 0; i < 20; ++i) {
        const auto data = preset.mStringValues.find("__HW_Mapped__" + std::to_string(i));
        if (data != preset.mStringValues.end() && FirstInt32(data->second) != -1)
            return true;
    }
    return false;
}

// The slot argument is ignored, because the macro names in a preset carry no slot. The count comes
// from slot 0: two macros there still check four names, eight check eight.
bool ParamMappingMgr::PresetHasMacroMappings(std::int32_t /*slot*/) const
{
    if (mPresetManager == nullptr)
        return false;
    // Every macro of the instrument, at least the first four.
    return PresetHasMacroMappings(mPresetManager->GetEditedPreset(), std::max<std::size_t>(4, mSlots[0].macroParams.size()));
}

bool ParamMappingMgr::PresetHasHardwareMappings(std::int32_t slot) const
{
    if (mPresetManager == nullptr)
        return false;
    return PresetHasHardwareMappings(mPresetManager->GetEditedPreset(), slot);
}

// Turns the selector's 0 to 1 value into an item index. -1 means there is no selector parameter,
// while 0 also covers a selector without items. With 8 items, 0.5 gives 4; 1.0 gives 8, which is
// brought down to 7.
std::int32_t ParamMappingMgr::GetEditedMacroIndex() const
{
    if (mFramework.macroEdited == kNone)
        return -1;
    const auto id = static_cast<std::int32_t>(mFramework.macroEdited);
    const auto n = static_cast<std::int32_t>(Descriptor(id).GetItemCount());
    if (n < 1)
        return 0;
    const float scaled = static_cast<float>(n) * FloatOr(id, 0.0f);
    // Written as a negation so that a NaN is caught along with negative values.
    if (!(scaled >= 0.0f))
        return 0;
    // The value is capped while still a float, since converting one too large for an int32 is
    // undefined.
    return std::min(static_cast<std::int32_t>(std::min(scaled, 1.0e6f)), n - 1);
}

// Divides by n - 1, while the getter multiplies by n and truncates, and the two still agree. With
// 8 items, index 3 is stored as 3/7, about 0.43, and read back as 3.43, so 3; index 7 is stored as
// 1.0 and capped to 7. The index is not clamped here.
void ParamMappingMgr::SetEditedMacroIndex(std::int32_t index)
{
    if (mFramework.macroEdited == kNone)
        return;
    const auto id = static_cast<std::int32_t>(mFramework.macroEdited);
    const auto n = static_cast<std::int32_t>(Descriptor(id).GetItemCount());
    const float value = n > 1 ? static_cast<float>(index) / static_cast<float>(n - 1) : 0.0f;
    WriteFloat(kOriginEdit, id, value);
}

} // namespace Kestova::WrapperLib
