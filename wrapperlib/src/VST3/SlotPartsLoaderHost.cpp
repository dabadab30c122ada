#include "wrapperlib/src/VST3/SlotPartsLoaderHost.h"

#include "basictools/log/Log.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"
#include "wrapperlib/src/VST3/PresetManager.h"

#include <algorithm>

namespace Kestova::WrapperLib {

using JuceKestovaLib::PresetData;
using JuceKestovaLib::PresetDataId;

bool SlotPartsLoaderHost::LoadIntoVoice(const PresetData& preset, std::int32_t voice)
{
    if (voice == 0)
        return mManager.LoadPresetKeepingParts(preset);
    // A part's load is a step of its own (inside the loader's group step): its undo empties the
    // part again and frees its engine, or gives back the part it replaced.
    return mManager.ChangePartSlotAsStep(voice, preset, "Part " + std::to_string(voice) + " Load : " + preset.mId.mName);
}

SlotPartsLoaderHost::SlotPartsLoaderHost(PresetManager& manager, std::int32_t voices)
    : mManager(manager), mVoices(std::clamp(voices, 1, kSlotCount))
{
}

PresetDataId SlotPartsLoaderHost::GetViewIdentity() const
{
    // Every slot plays a preset of its own: each voice is a group of its own unless its loader
    // groups it by name.
    PresetDataId view = mManager.GetEditedPresetId();
    view.mMode = 1;
    return view;
}

std::vector<PresetDataId> SlotPartsLoaderHost::GetViewChildren() const
{
    std::vector<PresetDataId> children{mManager.GetEditedPresetId()};
    const std::vector<PresetDataId>& parts = mManager.GetEditedParts();
    for (std::int32_t voice = 1; voice < mVoices; ++voice)
        children.push_back(static_cast<std::size_t>(voice) <= parts.size() ? parts[static_cast<std::size_t>(voice - 1)]
                                                                             : PresetDataId());
    return children;
}

std::vector<PresetDataId>& SlotPartsLoaderHost::GetEditedChildren()
{
    mChildren = GetViewChildren();
    return mChildren;
}

bool SlotPartsLoaderHost::LoadPresetOnPart(const PresetDataId& identity, std::int32_t /*child*/, std::int32_t voice)
{
    if (voice < 0 || voice >= mVoices)
        return false;
    PresetData preset;
    if (!mManager.ReadStoredPreset(identity, preset))
        return false;
    return LoadIntoVoice(preset, voice);
}

bool SlotPartsLoaderHost::CopyPart(std::int32_t from, std::int32_t to)
{
    if (from < 0 || from >= mVoices || to < 0 || to >= mVoices || from == to)
        return false;
    PresetData preset;
    if (!mManager.GetSlotPresetData(from, preset))
        return false;
    if (preset.mId.mName.empty() || preset.mId.mPackName.empty())
        return false;
    return LoadIntoVoice(preset, to);
}

void SlotPartsLoaderHost::SetChildName(const std::string& name, std::int32_t child)
{
    if (child == 0)
    {
        PresetDataId identity = mManager.GetEditedPresetId();
        identity.mName = name;
        mManager.SetEditedPresetId(identity);
        return;
    }
    std::vector<PresetDataId> parts = mManager.GetEditedParts();
    if (child > 0 && child < mVoices && static_cast<std::size_t>(child) <= parts.size())
    {
        parts[static_cast<std::size_t>(child - 1)].mName = name;
        mManager.SetEditedParts(parts);
    }
}

void SlotPartsLoaderHost::MarkModified()
{
    // The voices' identities are the edited sound's and its parts' (written by the loads).
    mManager.SetModified(true);
    mManager.PostMessageToListeners(IPresetManager::kMessageCurrentPresetIdChanged);
}

std::string SlotPartsLoaderHost::GetModifiedMark() const { return mManager.GetModifiedMark(); }

JuceKestovaLib::IUndoSystem* SlotPartsLoaderHost::GetUndoSystem() const { return mManager.GetUndoSystem(); }

void SlotPartsLoaderHost::ResetVoice(std::int32_t voice, const std::string& presetName)
{
    if (voice < 0 || voice >= mVoices)
        return;
    PresetData preset;
    preset.mId = voice == 0 ? mManager.GetEditedPresetId() : PresetDataId();
    preset.mId.mInstrumentId = 51;
    preset.mId.mName = presetName.empty() ? std::string("Default") : presetName;
    preset.mId.mPackName = "Factory";
    // A named factory preset, or no values at all: every parameter takes its default.
    if (!presetName.empty() && !mManager.ReadStoredPreset(preset.mId, preset))
        return;
    LoadIntoVoice(preset, voice);
}

} // namespace Kestova::WrapperLib
