#pragma once

// The behaviour of the multi preset loader: the voices of a multi preset (the parts of an
// instrument with parts, or the engine slots of a layered sound), each shown by a preset loader,
// grouped by the preset they play. One group is current; a preset chosen in any loader is loaded
// onto every voice of its group (one undo step); a voice moves to another group (taking the
// group's preset and values) or to a group of its own; voices are stepped through their loader's
// list, renamed, reset and saved. The editor widget owns one and hands it its voices' loaders and
// buttons; the preset side is reached through IMultiLoaderHost. No JUCE here.
//
// Threads: message thread only.

#include "jucekestovalib/src/Preset/IUndoSystem.h"
#include "jucekestovalib/src/Preset/PresetData.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

// One entry of a loader's preset list: a preset, and which part of it (-1: the whole preset).
struct MultiLoaderEntry
{
    PresetDataId identity;
    std::int32_t part = -1;
};

// What the multi loader needs of one voice's preset loader and of its optional controls.
class IMultiLoaderVoice
{
public:
    virtual ~IMultiLoaderVoice() = default;
    virtual std::string GetLoaderName() const = 0;
    virtual PresetDataId GetSelectedIdentity() const = 0;
    virtual void SetSelectedIdentity(const PresetDataId& identity) = 0;
    // Which part of the selected preset the loader chose; -1 the whole preset.
    virtual std::int32_t GetSelectedPart() const = 0;
    virtual void SetSelectedPart(std::int32_t part) = 0;
    // Shows `identity` (without telling the multi loader when `notify` is off).
    virtual void SetPreset(const PresetDataId& identity, bool notify) = 0;
    virtual bool DisplaysNames() const = 0;
    virtual std::string GetText() const = 0;
    virtual void SetText(const std::string& text) = 0;
    // The name with the modified mark when the sound differs from its file.
    virtual void UpdateDisplayedName() = 0;
    virtual bool IsLoaderEnabled() const = 0;
    virtual void SetLoaderEnabled(bool enabled) = 0;
    // The loader's list (filled on first use); single mode steps over a multi preset's parts.
    virtual std::vector<MultiLoaderEntry> GetEntries() = 0;
    virtual bool IsSingleMode() const = 0;
    virtual std::int32_t GetInstrumentFilter() const = 0;

    // The optional controls: present or not, shown while the view has voices.
    virtual bool HasSingleButton() const { return false; }
    virtual bool IsSingleOn() const { return true; }
    virtual bool HasGroupComponent() const { return false; }
    virtual void SetGroupText(const std::string& /*text*/) {}
    virtual void ShowControls(bool /*shown*/) {}
};

// The preset side of the multi loader (the preset manager for the view's slot).
class IMultiLoaderHost
{
public:
    virtual ~IMultiLoaderHost() = default;
    // The view's identity and its child list (one child per voice).
    virtual PresetDataId GetViewIdentity() const = 0;
    virtual std::vector<PresetDataId> GetViewChildren() const = 0;
    // The edited children the voices' identities are written back to.
    virtual std::vector<PresetDataId>& GetEditedChildren() = 0;
    // Part `child` of the stored `identity` (-1: the whole preset) onto voice `voice`.
    virtual bool LoadPresetOnPart(const PresetDataId& identity, std::int32_t child, std::int32_t voice) = 0;
    // Voice `from`'s values onto voice `to`.
    virtual bool CopyPart(std::int32_t from, std::int32_t to) = 0;
    virtual void SetChildName(const std::string& name, std::int32_t child) = 0;
    // Marks the sound modified and tells the views the edited identity is current again.
    virtual void MarkModified() = 0;
    virtual std::string GetModifiedMark() const = 0;
    // Null without a history.
    virtual IUndoSystem* GetUndoSystem() const = 0;
    // Voice `voice` back to its default values, or to the factory preset `presetName`.
    virtual void ResetVoice(std::int32_t voice, const std::string& presetName) = 0;
};

class PresetMultiLoader
{
public:
    // One voice as the multi loader keeps it.
    struct Voice
    {
        std::int32_t index = -1; // -1 in an empty record
        IMultiLoaderVoice* loader = nullptr;
        PresetDataId identity;
        std::int32_t group = -1;
        std::int32_t suffixLength = 0; // length of the group suffix appended to the name, 0 none
    };
    // What the multi loader tells the widgets around it.
    struct Signals
    {
        std::function<void(std::int32_t voice, std::int32_t state)> childrenStateChanged;
        std::function<void(const std::string&)> currentGroupPresetName;
        std::function<void(const std::string&)> currentGroupId;
        std::function<void(std::int32_t voice)> singleWasReset;
    };

    // `voices`: one loader per voice, in voice order, none null; not owned.
    PresetMultiLoader(IMultiLoaderHost& host, std::vector<IMultiLoaderVoice*> voices, Signals signals = {});

    // The manager's current preset changed: every voice shows its child, groups are made again.
    void OnCurrentPresetChanged();
    // Loads what the named loader selected onto every voice of its group.
    void LoadOntoGroup(const std::string& loaderName);
    // -1 previous, +1 next, 0 keep the current group when it is enabled.
    void EditGroup(std::int32_t direction);
    // Moves voice `voice` to group `group` (a dismissed menu gives -1: nothing).
    void AssignVoiceToGroup(std::int32_t voice, std::int32_t group);
    // Steps voice `voice`'s loader to the previous (-1) or next (+1) preset of its list.
    void StepVoice(std::int32_t voice, std::int32_t direction);
    void OnVoiceModified(std::int32_t voice);
    void SetSingleName(const std::string& name, std::int32_t voice);
    bool ResetVoice(std::int32_t voice, const std::string& presetName);

    // One entry per voice index: group g's entry describes the group by its first voice.
    std::vector<Voice> GetGroups() const;
    // The group menu of a voice: item j + 1 "G<j+1>: <name>" per group, and the free index for
    // "Create New group" (-1 when every index is taken).
    std::vector<std::pair<std::int32_t, std::string>> GetGroupMenuItems(std::int32_t& freeIndex) const;
    const std::vector<Voice>& GetVoices() const { return mVoices; }
    std::int32_t GetCurrentGroup() const { return mCurrentGroup; }
    PresetDataId GetVoiceIdentity(std::int32_t voice) const;

private:
    void RebuildGroups();
    void SendState();
    void SyncVoicesToManager();
    static bool IsEnabled(const Voice& entry);

    IMultiLoaderHost& mHost;
    std::vector<Voice> mVoices;
    Signals mSignals;
    std::int32_t mCurrentGroup = -1;
    // Held by the history's steps as a weak reference: a step of a loader that is gone does nothing.
    std::shared_ptr<char> mAlive;
};

} // namespace Kestova::JuceKestovaLib
