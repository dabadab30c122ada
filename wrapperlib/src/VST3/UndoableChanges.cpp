/*
 * Carries out the undoable steps that change a parameter or load a preset, and words the text
 * shown for them. In each of the two classes, undo and redo share one helper and differ only in
 * the stored value or preset they pass to it. Both steps finish within a single call, so they
 * answer true and need no retry. They keep references to the controller or preset manager, which
 * must outlive them, but own copies of the values and presets.
 */
#include "wrapperlib/src/VST3/UndoableChanges.h"

#include "basictools/log/Log.h"
#include "platform/Utf16.h"
#include "wrapperlib/src/Params/VstParam.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/PresetManager.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "wrapperlib/src/VST3/ParamChangeOrigins.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace Kestova::WrapperLib {

bool SameParamValue(const ParamValue& a, const ParamValue& b)
{
    if (a.HoldsData() != b.HoldsData())
        return false;
    // NaN compares unequal even to itself, so a change from NaN to NaN is not a no-op; 0.0 and
    // -0.0 count as equal.
    if (!a.HoldsData())
        return !(a.GetFloat() != b.GetFloat());
    // Lengths are compared first, so memcmp never reads past the shorter block.
    return a.GetByteCount() == b.GetByteCount()
           && std::memcmp(a.GetDataBytes(), b.GetDataBytes(), static_cast<std::size_t>(a.GetByteCount())) == 0;
}

// ---- One parameter edit -----------------------------------------------------------------------

ParameterUndoableChange::ParameterUndoableChange(BaseController& controller, std::uint32_t paramId,
                                                 const ParamValue& oldValue, const ParamValue& newValue)
    : mController(controller), mParamId(paramId), mOldValue(oldValue), mNewValue(newValue)
{
    // Needs the id and both values, so it runs after the member initialisers.
    BuildDescription();
}

bool ParameterUndoableChange::Apply(const ParamValue& value)
{
    const auto origin = static_cast<std::int32_t>(kChangeFromController);
    mController.BeginEdit(origin, mParamId);
    mController.SetParamValue(origin, mParamId, value);
    mController.EndEdit(origin, mParamId);
    // The whole preset becomes the edited target again.
    if (IPresetManager* presets = mController.GetPresetManager())
        presets->SetCurrentPart(0);
    return true;
}

bool ParameterUndoableChange::TryMerge(const UndoableChange& newer)
{
    // The cast gives null for another kind of step, which then stays separate.
    const auto* other = dynamic_cast<const ParameterUndoableChange*>(&newer);
    if (other == nullptr || other->mParamId != mParamId)
        return false;
    // The old value stays, so one undo goes back to before the first edit. Merging 0.5 to 0.2 into
    // 0.2 to 0.5 leaves 0.2 to 0.2, which IsNoOp then reports.
    mNewValue = other->mNewValue;
    BuildDescription();
    return true;
}

void ParameterUndoableChange::BuildDescription()
{
    const BaseParameter* param = mController.FindBaseParameter(mParamId);
    const std::string name = param != nullptr ? param->GetName() : std::to_string(mParamId);
    // Byte blocks have no readable text, and an unknown parameter is named by its id alone.
    if (mOldValue.HoldsData() || param == nullptr)
        mDescription = name + " modified";
    else
        mDescription = name + " : " + ValueText(mOldValue) + " --> " + ValueText(mNewValue);
}

std::string ParameterUndoableChange::ValueText(const ParamValue& value) const
{
    const BaseParameter* param = mController.FindBaseParameter(mParamId);
    if (value.HoldsData() || param == nullptr)
        return {};
    const float number = value.GetFloat();
    const std::size_t items = param->GetItemCount();
    if (items > 0) {
        // The item a normalised value falls in, kept inside the list (NaN counts as the first).
        const double scaled = std::isnan(number) ? 0.0 : std::floor(static_cast<double>(items) * number);
        // With 4 items, 0.5 gives index 2 and 1.0 gives 4, clamped to 3. Clamping comes before the
        // cast because converting a negative or oversized double to an unsigned integer is
        // undefined.
        const auto index = static_cast<std::size_t>(std::clamp(scaled, 0.0, static_cast<double>(items - 1)));
        return param->GetItemNames()[index];
    }
    if ((mParamId & kInternalParamBit) != 0) {
        // Six decimals cut to three (cut, not rounded).
        char text[64];
        // The buffer fits the largest float: a sign, 39 digits, the point and six decimals.
        // 0.129900 becomes 0.129.
        std::snprintf(text, sizeof(text), "%f", static_cast<double>(number));
        std::string cut(text);
        return cut.size() > 3 ? cut.substr(0, cut.size() - 3) : cut;
    }
    const auto* vst = dynamic_cast<const HostParam*>(param);
    if (vst == nullptr)
        return {};
    Steinberg::Vst::String128 shown{};
    vst->GetValueFormat().ToString(static_cast<double>(number), shown);
    std::u16string units16;
    // Stops at the terminator or at the end of the array, whichever comes first.
    for (std::size_t i = 0; i < 128 && shown[i] != 0; ++i)
        units16.push_back(static_cast<char16_t>(shown[i]));
    std::string text = Platform::FromUtf16(units16);
    std::u16string unit16;
    Steinberg::Vst::ParameterInfo info{};
    vst->FillHostInfo(info);
    const Steinberg::Vst::String128& unit = info.units;
    for (std::size_t i = 0; i < 128 && unit[i] != 0; ++i)
        unit16.push_back(static_cast<char16_t>(unit[i]));
    if (!unit16.empty())
        text += " " + Platform::FromUtf16(unit16);
    return text;
}

// ---- One preset load --------------------------------------------------------------------------

namespace {

std::string LoadDescription(const JuceKestovaLib::PresetData& next, std::int32_t part)
{
    if (part == 0)
        return "Preset Load : " + next.mId.mName;
    // Parts count from 1, so part 2 reads mParts[1]. A part outside the list gets an empty name
    // instead of an invalid access.
    const std::string name = part > 0 && static_cast<std::size_t>(part) <= next.mParts.size()
                                 ? next.mParts[static_cast<std::size_t>(part) - 1].mName
                                 : std::string();
    return "Preset Load (Part " + std::to_string(part) + ") : " + name;
}

} // namespace

// The base class is initialised first, so the description reads the next preset before it is moved
// into its member.
PresetUndoableChange::PresetUndoableChange(IPresetManager& presetManager, bool wasModified,
                                           JuceKestovaLib::PresetData previous, JuceKestovaLib::PresetData next,
                                           std::int32_t part, std::string previousKey, std::string nextKey)
    : UndoableChange(LoadDescription(next, part))
    , mPresetManager(presetManager)
    , mWasModified(wasModified)
    , mPrevious(std::move(previous))
    , mNext(std::move(next))
    , mPart(part)
    , mPreviousKey(std::move(previousKey))
    , mNextKey(std::move(nextKey))
{
}

void PresetUndoableChange::Load(const JuceKestovaLib::PresetData& preset, const std::string& key)
{
    // Part k of a multi preset lives in engine slot k; the whole preset in slot 0.
    const std::int32_t slot = mPart > 0 && mPart < kSlotCount ? mPart : 0;
    // A failed load is only logged; the playlist entry is still selected afterwards.
    if (!mPresetManager.Load(preset, slot))
        LogWarning("undo", "preset \"" + preset.mId.mName + "\" restored with no value applied\n");
    PluginBrowserController* browser = mPresetManager.GetBrowserController();
    if (browser == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    // The entry of the restored sound becomes current again, with nothing saved or loaded.
    if (PlaylistController* playlist = browser->FindPlaylistController())
        if (const std::int32_t item = playlist->FindItemByPath(key); item >= 0)
            playlist->SelectItem(item, true, true);
}

bool PresetUndoableChange::Redo()
{
    Load(mNext, mNextKey);
    return true;
}

bool PresetUndoableChange::Undo()
{
    Load(mPrevious, mPreviousKey);
    // Marked after the load and on the whole preset, even if the step loaded a single part. Redo
    // leaves this mark alone.
    if (mWasModified) {
        mPresetManager.SetCurrentPart(0);
        mPresetManager.SetModified(true);
    }
    return true;
}

} // namespace Kestova::WrapperLib
