// The layered parts of the plug-in's own sound: a preset loaded into part slot 1 or 2 (the slot
// takes the preset's instrument first), a preset loaded into slot 0 that keeps the parts, and a
// slot's current values as a preset of its own.

#include "basictools/log/Log.h"
#include "jucekestovalib/src/Preset/InstrumentTable.h"
#include "jucekestovalib/src/PresetBrowser/PresetBrowserController.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"
#include "wrapperlib/src/VST3/BaseController.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "wrapperlib/src/VST3/PresetManager.h"

#include <exception>
#include <optional>
#include <string>

namespace Kestova::WrapperLib {

using JuceKestovaLib::PresetData;
using JuceKestovaLib::PresetDataId;

namespace {

const std::string& SlotPrefix(std::int32_t slot)
{
    static const std::string prefixes[] = {"", "_Slot1_", "_Slot2_"};
    return prefixes[slot >= 0 && slot < kSlotCount ? slot : 0];
}

bool IsPrefixedForPart(const std::string& name)
{
    return name.rfind("_Slot1_", 0) == 0 || name.rfind("_Slot2_", 0) == 0;
}

} // namespace

bool PresetManager::LoadPresetOnPartSlot(const PresetData& preset, std::int32_t slot)
{
    if (slot != 1 && slot != 2)
    {
        LogError("preset", "a part preset goes into slot 1 or 2, not " + std::to_string(slot) + "\n");
        return false;
    }
    if (preset.mId.mName.empty() || preset.mId.mPackName.empty())
    {
        LogError("preset", "can not load a preset that has no bank nor preset name : " + preset.mId.ToString() + "\n");
        return false;
    }
    // The part's values under the part's names; values of the preset's own parts are not the
    // part's and stay out.
    PresetData part;
    part.mId = preset.mId;
    part.mId.mMode = 1;
    part.mParts.assign(kSlotCount - 1, PresetDataId());
    part.mPartChildren.assign(kSlotCount - 1, {});
    part.mParts[static_cast<std::size_t>(slot - 1)] = preset.mId;
    for (const auto& [name, value] : preset.mValues)
        if (!IsPrefixedForPart(name))
            part.mValues[SlotPrefix(slot) + name] = value;
    for (const auto& [name, bytes] : preset.mStringValues)
        if (!IsPrefixedForPart(name))
            part.mStringValues[SlotPrefix(slot) + name] = bytes;
    // The edited sound keeps its own identity and takes the part beside it.
    PresetData& edited = mState.mPreset;
    if (edited.mParts.size() < static_cast<std::size_t>(slot))
        edited.mParts.resize(static_cast<std::size_t>(slot));
    edited.mPartChildren.resize(edited.mParts.size());

    mController.PreloadEngine(slot, preset.mId.mInstrumentId);
    if (mController.GetSlot(slot).mInstrumentIndex == 0)
    {
        LogError("preset", "part " + std::to_string(slot) + " cannot hold the instrument of " + preset.mId.ToString() + "\n");
        return false;
    }
    return Load(part, slot);
}

bool PresetManager::EmptyPartSlot(std::int32_t slot)
{
    if ((slot != 1 && slot != 2) || mController.GetSlot(slot).mInstrumentIndex == 0)
        return false;
    mController.PreloadEngine(slot, 0);
    std::vector<PresetDataId>& parts = mState.mPreset.mParts;
    if (static_cast<std::size_t>(slot) <= parts.size())
        parts[static_cast<std::size_t>(slot - 1)] = PresetDataId();
    if (static_cast<std::size_t>(slot) <= mState.mPreset.mPartChildren.size())
        mState.mPreset.mPartChildren[static_cast<std::size_t>(slot - 1)].clear();
    while (!parts.empty() && parts.back().mInstrumentId == 0 && parts.back().mName.empty())
        parts.pop_back();
    mState.mPreset.mPartChildren.resize(parts.size());
    if (mEditedPart == slot)
        mEditedPart = 0;
    SetModified(true);
    NotifyCurrentPresetChanged();
    return true;
}

bool PresetManager::ChangePartSlotAsStep(std::int32_t slot, const std::optional<PresetData>& next,
                                         const std::string& name)
{
    if (slot != 1 && slot != 2)
    {
        LogError("preset", "a part step changes slot 1 or 2, not " + std::to_string(slot) + "\n");
        return false;
    }
    // The part as it is now: its instrument's values under its identity, or nothing.
    std::optional<PresetData> previous;
    if (PresetData held; GetSlotPresetData(slot, held))
    {
        held.mId.mInstrumentId = mController.GetSlot(slot).mInstrumentIndex;
        // A part without a name (from an older state) still comes back: LoadPresetOnPartSlot
        // refuses a nameless record.
        if (held.mId.mName.empty() || held.mId.mPackName.empty())
            held.mId.mName = held.mId.mPackName = "STATE";
        previous = std::move(held);
    }
    const bool wasModified = IsModified();

    // The load's own bracket would record a load of the whole sound into the part's slot, whose
    // undo keeps the part's engine: this step takes its place. The bracket is opened here, before
    // the engine changes, with the history off, so that its end (at once on the message thread,
    // or later from the queue) records nothing.
    IUndoSystem* undo = GetUndoSystem();
    bool bracket = false;
    const bool enabled = undo != nullptr && undo->IsEnabled();
    if (undo != nullptr && !undo->IsNavigating() && !mController.IsPresetUndoStepOpen())
    {
        undo->SetEnabled(false);
        try
        {
            BeginPresetUndoStep(slot);
            bracket = mController.IsPresetUndoStepOpen();
        }
        catch (const std::exception& error)
        {
            LogError("preset", "part " + std::to_string(slot) + " change not undoable: " + error.what() + "\n");
        }
        if (!bracket)
            undo->SetEnabled(enabled);
    }
    const auto closeBracket = [&] {
        if (!bracket)
            return;
        CancelPresetUndoStep();
        undo->SetEnabled(enabled);
    };
    const auto apply = [this, slot](const std::optional<PresetData>& part) {
        return part ? LoadPresetOnPartSlot(*part, slot) : EmptyPartSlot(slot);
    };
    bool changed = false;
    try
    {
        changed = apply(next);
        // A preset whose instrument no part can play has freed the part's engine on its way:
        // the part it replaced comes back, nothing is half done.
        if (!changed && previous && mController.GetSlot(slot).mInstrumentIndex == 0)
        {
            LogError("preset", "part " + std::to_string(slot) + " keeps " + previous->mId.ToString() + "\n");
            if (!apply(previous))
                LogError("preset", "part " + std::to_string(slot) + " could not be given back\n");
        }
    }
    catch (...)
    {
        closeBracket();
        throw;
    }
    closeBracket();
    // A history that was off records nothing.
    if (!changed || !bracket || !enabled)
        return changed;

    // A replay that cannot restore the part says so and goes on: asking again would not help.
    const auto replay = [this, slot, apply](const std::optional<PresetData>& part) {
        const bool empty = !part && mController.GetSlot(slot).mInstrumentIndex == 0;
        if (!empty && !apply(part))
            LogError("undo", "part " + std::to_string(slot) + " could not be restored to "
                                 + (part ? part->mId.ToString() : std::string("empty")) + "\n");
        return true;
    };
    const bool own = !undo->IsInTransaction();
    if (own)
        undo->BeginTransaction(name, true);
    undo->AddLambdaChange([replay, next] { return replay(next); },
                          [this, replay, previous, wasModified] {
                              replay(previous);
                              SetModified(wasModified);
                              PostMessageToListeners(kMessageCurrentPresetIdChanged);
                              return true;
                          },
                          name);
    if (own)
        undo->EndTransaction(false);
    return true;
}

bool PresetManager::LoadPresetKeepingParts(const PresetData& preset)
{
    PresetData whole = preset;
    whole.mParts = mState.mPreset.mParts;
    whole.mPartChildren = mState.mPreset.mPartChildren;
    for (auto it = whole.mValues.begin(); it != whole.mValues.end();)
        it = IsPrefixedForPart(it->first) ? whole.mValues.erase(it) : std::next(it);
    for (auto it = whole.mStringValues.begin(); it != whole.mStringValues.end();)
        it = IsPrefixedForPart(it->first) ? whole.mStringValues.erase(it) : std::next(it);
    PresetData current;
    GetCurrentPresetData(current);
    for (const auto& [name, value] : current.mValues)
        if (IsPrefixedForPart(name))
            whole.mValues[name] = value;
    for (const auto& [name, bytes] : current.mStringValues)
        if (IsPrefixedForPart(name))
            whole.mStringValues[name] = bytes;
    return Load(whole, 0);
}

bool PresetManager::GetSlotPresetData(std::int32_t slot, PresetData& preset)
{
    if (slot < 0 || slot >= kSlotCount || (slot > 0 && mController.GetSlot(slot).mInstrumentIndex == 0))
        return false;
    PresetData current;
    GetCurrentPresetData(current);
    PresetData single;
    single.mId = slot == 0 ? current.mId
                           : (static_cast<std::size_t>(slot) <= current.mParts.size()
                                  ? current.mParts[static_cast<std::size_t>(slot - 1)]
                                  : PresetDataId());
    single.mId.mMode = 0;
    const std::string& prefix = SlotPrefix(slot);
    for (const auto& [name, value] : current.mValues)
        if (slot == 0 ? !IsPrefixedForPart(name) : name.rfind(prefix, 0) == 0)
            single.mValues[name.substr(prefix.size())] = value;
    for (const auto& [name, bytes] : current.mStringValues)
        if (slot == 0 ? !IsPrefixedForPart(name) : name.rfind(prefix, 0) == 0)
            single.mStringValues[name.substr(prefix.size())] = bytes;
    preset = std::move(single);
    return true;
}

std::vector<PresetDataId> PresetManager::LayeredParts() const
{
    if (JuceKestovaLib::IsHostInstrument(mState.mPreset.mId.mInstrumentId))
        return {};
    std::vector<PresetDataId> parts(kSlotCount - 1);
    bool any = false;
    for (std::int32_t slot = 1; slot < kSlotCount; ++slot)
    {
        const std::int32_t kind = mController.GetSlot(slot).mInstrumentIndex;
        PresetDataId& part = parts[static_cast<std::size_t>(slot - 1)];
        if (static_cast<std::size_t>(slot) <= mState.mPreset.mParts.size())
            part = mState.mPreset.mParts[static_cast<std::size_t>(slot - 1)];
        // A part of an instrument that cannot play here is still the sound's: it stays listed.
        if (kind != 0)
            part.mInstrumentId = kind;
        any = any || part.mInstrumentId != 0;
    }
    if (!any)
        return {};
    while (!parts.empty() && parts.back().mInstrumentId == 0)
        parts.pop_back();
    return parts;
}

bool PresetManager::ReadStoredPreset(const PresetDataId& identity, PresetData& preset) const
{
    const std::string path = Browser() ? Browser()->FindPresetFilePath(identity, true) : std::string();
    if (path.empty() || !PresetData::ReadPresetFile(path, preset, true, true))
    {
        LogError("preset", "the preset could not be read " + identity.ToString() + "\n");
        return false;
    }
    return true;
}

} // namespace Kestova::WrapperLib
