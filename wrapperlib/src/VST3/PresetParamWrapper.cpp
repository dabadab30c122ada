/*
 * Carries parameter values between the live controller and a preset record, where numbers lie in
 * mValues and raw bytes in mStringValues, both keyed by a name that includes the slot. A Select
 * call comes first: it sets the mask that GetParamIds filters by and the origin that
 * ApplyParamValue sends along, and both last until the next Select call. FindSlotAndName links a
 * parameter id to its key for applying, storing and converting alike. ConvertFromSavedVersion
 * rewrites values inside the record, so for older presets it has to run before they are applied.
 */
#include "wrapperlib/src/VST3/PresetParamWrapper.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/PresetSlotView.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace Kestova::WrapperLib {

using JuceKestovaLib::PresetData;

namespace {

constexpr std::uint32_t kMaskState = kSavedInState;
constexpr std::uint32_t kMaskPreset = kSavedInPreset;
constexpr std::uint32_t kMaskMidiAssignable = kMidiAssignable;

// The kind of a parameter is read off its default value: a default that holds data means bytes,
// any other a number.
bool IsFloatParam(const ParamDescriptor& d)
{
    return !d.mDefaultValue.HoldsData();
}

// Compares major, then minor, then patch, and counts equal versions as "at most": 1.9.5 is at most
// 1.10.0 because 9 is below 10, whatever the patch says.
bool VersionAtMost(const Version& entry, const Version& saved)
{
    if (entry.major != saved.major)
        return entry.major < saved.major;
    if (entry.minor != saved.minor)
        return entry.minor < saved.minor;
    return entry.patch <= saved.patch;
}

const std::vector<std::string>& EntryNames(const VersionedEntry& entry)
{
    // Static because the function returns a reference, which must stay valid for an entry without
    // an item list.
    static const std::vector<std::string> none;
    return entry.itemList != nullptr ? entry.itemList->texts : none;
}

} // namespace

// The base converter changes nothing and reports false.
bool VersionnedPresetConverter::Convert(PresetSlotView&)
{
    return false;
}

VersionnedPresetConverter& VersionnedPresetConverter::Get()
{
    // A static object, not a heap one: the plug-in module is unloaded by its host, and a heap
    // instance would outlive (and leak past) the module's own memory.
    static VersionnedPresetConverter instance;
    return instance;
}

PresetParamWrapper::PresetParamWrapper(IPresetManager& manager, BaseController& controller)
    : IPresetParamWrapper(manager), mController(controller)
{
}

// An empty mask makes GetParamIds return no ids. The origin keeps its last value.
std::uint32_t PresetParamWrapper::SelectNoParams()
{
    mMask = 0;
    return 0;
}

void PresetParamWrapper::SelectStateParams()
{
    mMask = kMaskState;
    mOrigin = kOriginStateRestore;
}

void PresetParamWrapper::SelectParamsForLoad()
{
    mMask = kMaskPreset;
    mOrigin = kOriginPresetLoad;
}

void PresetParamWrapper::SelectParamsForSave()
{
    mMask = kMaskPreset;
    mOrigin = kOriginPresetLoad;
}

// Uses the same mask as a preset load; only the origin differs, which lets the receiver of a value
// tell a part from a whole preset.
void PresetParamWrapper::SelectParamsForPart()
{
    mMask = kMaskPreset;
    mOrigin = kOriginPartLoad;
}

void PresetParamWrapper::SelectMidiAssignableParams()
{
    mMask = kMaskMidiAssignable;
    mOrigin = kOriginPartLoad;
}

// Appends to ids without clearing it. Slot 0 asks for all slots, any other number for that slot
// alone. Within a slot the internal parameters come before the VST ones.
void PresetParamWrapper::GetParamIds(std::vector<std::uint32_t>& ids, std::int32_t slot) const
{
    // Needed because the test below, (flags & mask) == mask, holds for any parameter when the mask
    // is 0.
    if (mMask == 0)
        return;
    const InstrumentParamDescProxy& registry = mController.GetParamDescProxy();
    std::vector<std::int32_t> slots;
    if (slot != 0)
        slots.push_back(slot);
    else
    {
        for (std::int32_t s = 0; s < kSlotCount; ++s)
            slots.push_back(s);
    }
    for (const std::int32_t s : slots)
    {
        if (registry.GetInstrumentIndexForSlot(s) < 0)
            continue;
        const ParamDescriptor& fallback = registry.GetDefaultDescriptor();
        auto scan = [&](std::size_t count, std::uint32_t bit) {
            for (std::uint32_t i = 0; i < count; ++i)
            {
                const ParamDescriptor& d = registry.GetDescriptor(s, i | bit);
                // The registry's default descriptor stands for an index without a parameter and is
                // recognised by its address. All bits of the mask must be set, not just one.
                if (&d != &fallback && (d.mStorageFlags & mMask) == mMask)
                    ids.push_back(MakeParamId(s, i | bit));
            }
        };
        scan(registry.GetInternalParamCount(s), kInternalParamBit);
        scan(registry.GetVstParamCount(s), 0);
    }
}

// Gives the slot and the record key of a parameter id, or false for an id outside the slots, in an
// empty slot or past the slot's parameters. The slot may have been written even when the result is
// false.
bool PresetParamWrapper::FindSlotAndName(std::uint32_t paramId, std::int32_t& slot, std::string& name) const
{
    const InstrumentParamDescProxy& registry = mController.GetParamDescProxy();
    if (!registry.GetSlotIdFromParamId(paramId, slot) || registry.GetInstrumentIndexForSlot(slot) < 0)
        return false;
    // Removes the internal bit and the slot's share of the id: 2 * kParamIdsPerSlot + 5 gives
    // index 5. Internal and VST parameters are counted apart, so the range check also needs to
    // know which kind it is.
    const std::uint32_t index = (paramId & ~kInternalParamBit) % kParamIdsPerSlot;
    if (registry.IsIndexOutOfRange(slot, index, (paramId & kInternalParamBit) == 0))
        return false;
    name = InstrumentParamDescProxy::MakeSlotParamName(slot, registry.GetDescriptor(paramId).mName);
    return true;
}

// Sends one parameter's value from the record to the controller. A parameter the record lacks gets
// its default, which StoreParamValue relies on when it leaves default values out.
void PresetParamWrapper::ApplyParamValue(const PresetData& preset, std::uint32_t paramId)
{
    std::int32_t slot = 0;
    std::string name;
    if (!FindSlotAndName(paramId, slot, name))
        return;
    const ParamDescriptor& d = mController.GetParamDescProxy().GetDescriptor(paramId);
    const bool optimizeLoad = d.HasStorageFlag(kOptimizeLoad);

    if (IsFloatParam(d))
    {
        const auto found = preset.mValues.find(name);
        float value = d.mDefaultValue.GetFloat();
        if (found != preset.mValues.end())
        {
            // The finite check has to come before the clamp, since std::clamp passes a NaN
            // through. A NaN or an infinity takes the default; a stored 1.2 becomes 1.0 and is
            // logged.
            if (d.HasStorageFlag(kResetOnLoad))
                value = d.mResetValue;
            else if (std::isfinite(found->second))
            {
                // Stored values are normalized: one outside 0…1 is damage, taken at the nearest end.
                value = std::clamp(found->second, 0.0f, 1.0f);
                if (value != found->second)
                    LogError("preset", "Preset [" + preset.mId.mName + "] holds " + std::to_string(found->second) +
                                           " for parameter " + name + ", outside 0…1: " + std::to_string(value) +
                                           " is used\n");
            }
            else
                LogError("preset", "Preset [" + preset.mId.mName + "] holds no number for parameter " + name
                                       + ": its default is used\n");
        }
        // With this flag a value the controller already holds is not sent again.
        if (optimizeLoad && mController.GetParamFloat(paramId) == value)
            return;
        mController.SetParamValue(mOrigin, paramId, ParamValue(value));
        return;
    }

    const std::uint64_t expected = d.mDefaultValue.GetByteCount();
    ParamValue value;
    const auto found = preset.mStringValues.find(name);
    // A missing entry and an empty one differ: the first sends the default, the second a value of
    // the expected size with no source bytes.
    if (found == preset.mStringValues.end())
        value = d.mDefaultValue;
    else if (found->second.empty())
        value.SetData(nullptr, expected);
    else
    {
        const std::string& text = found->second;
        // Data of the wrong size is fitted instead of refused: with 8 bytes expected, 10 are cut
        // to 8 and 5 get three zero bytes. Variable-size parameters pass at their own length.
        if (text.size() != expected && !d.HasStorageFlag(kVariableSize))
        {
            const std::string what = text.size() > expected ? "Data size too big for parameter "
                                                             : "Unexpected data size for parameter ";
            LogError("preset", what + name + " in preset: " + preset.mId.mName + ", in bank: " + preset.mId.mPackName
                                   + ", expected:" + std::to_string(expected) + ", received: "
                                   + std::to_string(text.size()) + "\n");
            std::string fitted = text;
            fitted.resize(static_cast<std::size_t>(expected), '\0');
            value.SetData(fitted.data(), fitted.size());
        }
        else
            value.SetData(text.data(), text.size());
    }
    mController.SetParamValue(mOrigin, paramId, value);
}

// The counterpart of ApplyParamValue. Where a value is not to be saved its entry is erased, not
// just skipped, so a record that is filled again keeps no stale value.
void PresetParamWrapper::StoreParamValue(PresetData& preset, std::uint32_t paramId)
{
    std::int32_t slot = 0;
    std::string name;
    if (!FindSlotAndName(paramId, slot, name))
        return;
    const ParamDescriptor& d = mController.GetParamDescProxy().GetDescriptor(paramId);
    std::uint64_t byteCount = 0;
    const std::uint8_t* bytes = nullptr;
    mController.GetParamValueBytes(paramId, byteCount, bytes);
    if (bytes == nullptr)
        return; // no parameter object behind the descriptor
    // Such parameters are stored only once the user has changed the macro.
    const bool macroGated = d.HasStorageFlag(kSavedInPresetIfUserChangeMacro) && !IsMacroUserChanged();
    const bool internal = (paramId & kInternalParamBit) != 0;

    if (!internal || IsFloatParam(d))
    {
        const float value = mController.GetParamFloat(paramId);
        // The comparison applies only where the default is a number; a data default has no float
        // to compare with.
        const bool atDefault = IsFloatParam(d) && value == d.mDefaultValue.GetFloat();
        if ((d.HasStorageFlag(kOptimizeSave) && atDefault) || d.HasStorageFlag(kResetOnLoad) || macroGated)
            preset.mValues.erase(name);
        else
            preset.mValues[name] = value;
        return;
    }

    // Sizes are compared first, so memcmp does not run past the shorter of the two.
    const bool atDefault = byteCount == d.mDefaultValue.GetByteCount()
                           && std::memcmp(bytes, d.mDefaultValue.GetDataBytes(), static_cast<std::size_t>(byteCount)) == 0;
    if ((d.HasStorageFlag(kOptimizeSave) && atDefault) || macroGated)
        preset.mStringValues.erase(name);
    else
        preset.mStringValues[name].assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(byteCount));
}

// Rewrites one number in the record from the meaning it had in the saved version to the current
// one. Data parameters, parameters without versioned entries and values missing from the record
// stay as they are.
void PresetParamWrapper::ConvertFromSavedVersion(PresetData& preset, std::uint32_t paramId)
{
    std::int32_t slot = 0;
    std::string name;
    if (!FindSlotAndName(paramId, slot, name))
        return;
    const ParamDescriptor& d = mController.GetParamDescProxy().GetDescriptor(paramId);
    if (!IsFloatParam(d) || d.mVersionedEntries.empty())
        return;
    const auto found = preset.mValues.find(name);
    if (found == preset.mValues.end())
        return;
    float& value = found->second;
    if (d.HasStorageFlag(kResetOnLoad))
        value = d.mResetValue;

    std::string versionText = preset.mId.mInstrumentVersion;
    // Slot n belongs to mParts[n - 1], which has a version of its own. Slot 0 and slots without a
    // part entry use the version of the preset itself.
    if (slot >= 1 && static_cast<std::size_t>(slot) <= preset.mParts.size())
        versionText = preset.mParts[static_cast<std::size_t>(slot - 1)].mInstrumentVersion;
    if (versionText.empty())
        versionText = "0.0.0";
    const Version saved = ParseVersion(versionText);

    const VersionedEntry* match = nullptr;
    // Takes the last entry that is not newer than the saved version, which relies on the entries
    // being in ascending order: with 1.0.0, 1.2.0 and 2.0.0, a preset saved at 1.5.0 gets 1.2.0.
    // The last entry serves as the current one.
    for (const VersionedEntry& entry : d.mVersionedEntries)
    {
        if (VersionAtMost(entry.version, saved))
            match = &entry;
    }
    const VersionedEntry& current = d.mVersionedEntries.back();

    // Discrete values are carried over by name, since an item may have moved in the list: old
    // value to old index, to name, to new index, to new value.
    if (d.mDiscrete != 0)
    {
        std::string valueName;
        bool converted = false;
        if (match != nullptr && !EntryNames(*match).empty())
        {
            const std::vector<std::string>& names = EntryNames(*match);
            // clamp(trunc(count x value), 0, count - 1), a NaN as 0.
            const double count = static_cast<double>(names.size());
            // With four names, 0.5 gives index 2, and 1.0 gives 4, which the clamp brings back to
            // 3.
            const double scaled = std::isnan(value) ? 0.0 : std::trunc(count * static_cast<double>(value));
            const double index = std::clamp(scaled, 0.0, count - 1.0);
            valueName = names[static_cast<std::size_t>(index)];
            const std::vector<std::string>& now = EntryNames(current);
            const auto at = std::find(now.begin(), now.end(), valueName);
            if (at != now.end())
            {
                const std::size_t n = now.size();
                const auto k = static_cast<std::size_t>(at - now.begin());
                // Index 3 of five names becomes 3 / 4 = 0.75, and reading that back gives trunc(5
                // x 0.75) = 3 again. A list of one name would divide by zero, so it yields 0.
                value = n > 1 ? static_cast<float>(k) / static_cast<float>(n - 1) : 0.0f;
                converted = true;
            }
        }
        // Reached when no entry is old enough, the old entry has no names, or the name is gone
        // from the current list. In the first two cases the logged name is empty.
        if (!converted)
        {
            LogError("preset", "This preset [" + preset.mId.mName + "] Had value [" + valueName + "] for parameter ["
                                   + name + "] which does not exist anymore.\n");
            value = d.mDefaultValue.GetFloat();
        }
        return;
    }

    // Unlike a discrete value, which falls back to its default, a continuous one without a
    // matching entry stays as it was stored.
    if (match == nullptr)
    {
        LogError("preset", "Preset [" + preset.mId.mName + "] was saved with version '" + versionText
                               + "', which is not found in versionned descriptor for param " + name + "\n");
        return;
    }
    // Goes through the plain value so that the setting stays the same when the range changes: with
    // linear ranges of 0 to 100 before and 0 to 200 now, 0.5 means 50 and becomes 0.25.
    const float plain = match->valueMapping.NormalizedToValue(value);
    value = current.valueMapping.ValueToNormalized(plain);
}

bool PresetParamWrapper::RunVersionedConverter(PresetData& preset, std::int32_t slot)
{
    // Refused before the cast below, which would turn a negative slot into a huge unsigned one.
    if (slot < 0)
        return false;
    try
    {
        PresetSlotView view(mController.GetParamDescProxy(), static_cast<unsigned>(slot), preset);
        return VersionnedPresetConverter::Get().Convert(view);
    }
    catch (const std::out_of_range&)
    {
        return false; // an empty slot or a part the record does not hold
    }
}

std::string PresetParamWrapper::GetParamDisplayName(std::uint32_t paramId) const
{
    return mController.GetParamDescProxy().GetDescriptor(paramId).mDisplayName;
}

std::string PresetParamWrapper::GetParamName(std::uint32_t paramId) const
{
    return mController.GetParamDescProxy().GetDescriptor(paramId).mName;
}

std::int32_t PresetParamWrapper::GetParamPart(std::uint32_t paramId) const
{
    return mController.GetParamDescProxy().GetDescriptor(paramId).mPart;
}

// The plug-in's own index is answered first, with the plug-in's version text. A negative index is
// refused before the cast to size_t, and an instrument without a descriptor set gives an empty
// text, which ConvertFromSavedVersion reads as 0.0.0 when it meets it in a record.
std::string PresetParamWrapper::GetInstrumentVersion(std::int32_t instrument) const
{
    if (instrument == BaseController::kProductInstrumentIndex)
        return kPluginVersionText;
    if (instrument < 0)
        return std::string();
    const InstrumentParamDesc* set =
        InstrumentParamDescArray::GetInstance()->GetInstrumentParamDesc(static_cast<std::size_t>(instrument));
    return set != nullptr ? set->GetGeneratedVersion() : std::string();
}

} // namespace Kestova::WrapperLib
