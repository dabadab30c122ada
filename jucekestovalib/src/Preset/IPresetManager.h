#pragma once

// The preset manager as the controller, its audio side, the browser and the playlists use it;
// PresetManager is its one implementation.
//
// Listeners hear of the current preset on the message thread: a notification posted from
// another thread arrives there later, one made on the message thread reaches every listener
// before the call returns.
//
// Threads: message thread, except the hold-state wait of Load, which sleeps on the caller's
// thread while the audio thread releases the slot.

#include "jucekestovalib/src/Preset/IUndoSystem.h"
#include "jucekestovalib/src/Preset/PresetMultiLoader.h"
#include "jucekestovalib/src/Preset/IPresetParamWrapper.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Kestova::JuceKestovaLib {
class PresetData;
class PresetDataId;
struct SPresetState;
struct FileToImport;
} // namespace Kestova::JuceKestovaLib

namespace Kestova::WrapperLib {

class IPresetParamWrapper;
class PluginBrowserController;
class IPresetManagerMessageListener;

class IPresetManager
{
public:
    // What the preset manager tells the views, the loader widgets and the controller.
    class IListener
    {
    public:
        virtual ~IListener() = default;
        // The manager itself changed (its lists must be built again).
        virtual void OnPresetManagerChanged() {}
        // The edited preset changed: loaded, saved as the current one, converted or edited.
        virtual void OnCurrentPresetChanged() {}
        // A load ended: every value of the loaded slot is in place.
        virtual void OnPresetRefresh() {}
        // The identity shown changed: the whole preset (part 0, variation -1), one of its parts,
        // or a child (variation) of a part.
        virtual void OnCurrentPresetIdChanged(const JuceKestovaLib::PresetDataId& /*identity*/, std::int32_t /*part*/,
                                              std::int32_t /*variation*/)
        {
        }
    };

    // The ids PostMessageToListeners takes; any other id reaches nobody.
    enum ListenerMessage : std::int32_t
    {
        kMessageCurrentPresetIdChanged = 0,
        kMessageCurrentPresetChanged = 1,
        kMessagePresetManagerChanged = 2,
    };

    IPresetManager();
    virtual ~IPresetManager();
    IPresetManager(const IPresetManager&) = delete;
    IPresetManager& operator=(const IPresetManager&) = delete;

    // A listener is called once per notification however often it was added; it must be
    // removed before it is destroyed.
    void AddListener(IListener* listener);
    void RemoveListener(IListener* listener);
    bool HasListeners() const { return !mListeners.empty(); }
    // On the message thread every listener hears it before this returns; from another thread
    // it is posted and heard later there. Message 0 carries the current identity, part and
    // variation as they are when it is delivered.
    void PostMessageToListeners(std::int32_t id);
    // Every listener's OnCurrentPresetChanged, at once on the calling thread.
    virtual void NotifyCurrentPresetChanged();
    // Every listener's OnPresetRefresh, at once on the calling thread.
    void NotifyPresetRefresh();
    // The message's delivery (message thread).
    void DeliverListenerMessage(std::int32_t id);

    // Applies the record's values through the parameter wrapper (the state selection while a
    // host state is restored, else the preset-load selection), then binds the slot's engine
    // parameters and enables the slot. False for a record without name or pack, or a bad slot.
    virtual bool Load(const JuceKestovaLib::PresetData& preset, std::int32_t slot) = 0;
    // True while the controller applies a host state.
    virtual bool IsRestoringState() const = 0;

    // The wrapper between records and parameters; owned by the manager, never null.
    virtual IPresetParamWrapper* GetPresetParamWrapper() const = 0;

    // The current sound: the edited preset with the values selected for saving stored over it.
    virtual void GetCurrentPresetData(JuceKestovaLib::PresetData& preset) = 0;
    // The macros of part `mode` (0: the preset's own) take their default names; false without
    // a controller to ask.
    virtual bool ResetMacroNames(std::int32_t /*mode*/) { return false; }

    // Parameter names and id lists through the wrapper; empty without one.
    std::string GetParamDisplayName(std::uint32_t paramId) const
    {
        const IPresetParamWrapper* wrapper = GetPresetParamWrapper();
        return wrapper != nullptr ? wrapper->GetParamDisplayName(paramId) : std::string();
    }
    std::string GetParamName(std::uint32_t paramId) const
    {
        const IPresetParamWrapper* wrapper = GetPresetParamWrapper();
        return wrapper != nullptr ? wrapper->GetParamName(paramId) : std::string();
    }
    // The wrapper's ids of `slot` under its current selection.
    void GetPresetParamIds(std::vector<std::uint32_t>& ids, std::int32_t slot) const
    {
        if (const IPresetParamWrapper* wrapper = GetPresetParamWrapper())
            wrapper->GetParamIds(ids, slot);
    }
    // Switches the wrapper to the MIDI-assignable selection first.
    void GetMidiAssignableParamIds(std::vector<std::uint32_t>& ids, std::int32_t slot) const
    {
        if (IPresetParamWrapper* wrapper = GetPresetParamWrapper())
        {
            wrapper->SelectMidiAssignableParams();
            wrapper->GetParamIds(ids, slot);
        }
    }

    // The edited preset (the sound being edited, with its identity, parts and part children)
    // and its modified flag, as the host's saved state stores them.
    virtual JuceKestovaLib::SPresetState& GetPresetState() = 0;
    virtual const JuceKestovaLib::PresetData& GetEditedPreset() const = 0;
    virtual JuceKestovaLib::PresetData& GetEditedPreset() = 0;
    virtual const JuceKestovaLib::PresetDataId& GetEditedPresetId() const = 0;
    virtual void SetEditedPresetId(const JuceKestovaLib::PresetDataId& identity) = 0;
    // Part n of a multi preset is element n - 1; the children of part n are element n - 1.
    virtual const std::vector<JuceKestovaLib::PresetDataId>& GetEditedParts() const = 0;
    virtual void SetEditedParts(const std::vector<JuceKestovaLib::PresetDataId>& parts) = 0;
    virtual const std::vector<std::vector<JuceKestovaLib::PresetDataId>>& GetEditedPartChildren() const = 0;
    virtual void SetEditedPartChildren(const std::vector<std::vector<JuceKestovaLib::PresetDataId>>& children) = 0;
    // The identity listeners show: the whole preset, one of its parts or a child of a part.
    virtual const JuceKestovaLib::PresetDataId& GetCurrentPresetId() const = 0;
    virtual void SetCurrentPresetIdentity(const JuceKestovaLib::PresetDataId& identity) = 0;
    // Which child of the current part the current identity is; -1 none.
    virtual std::int32_t GetCurrentVariation() const = 0;
    // The instrument slot being edited: 0 the plug-in itself, 1 and 2 parts of a host preset.
    virtual std::int32_t GetEditedSlot() const = 0;
    virtual void SetEditedSlot(std::int32_t slot) = 0;
    // The part of the sound the editor shows: 0 the whole sound, 1 and 2 the parts in part slots
    // 1 and 2 (the plug-in's manager then has the controller build that part's view).
    virtual std::int32_t GetEditedPart() const { return 0; }
    virtual void SetEditedPart(std::int32_t /*part*/) {}

    virtual bool IsPresetLoading() const = 0;
    virtual bool IsSlotPresetLoading(std::int32_t slot) const = 0;
    virtual void SetPresetLoading(std::int32_t slot, bool loading) = 0;

    virtual bool IsModified() const = 0;
    virtual void SetModified(bool modified) = 0;
    // A parameter edit changed the current preset (part = slot, variation index of the parameter).
    virtual void CurrentPresetChanged(std::int32_t part, std::int32_t variationIndex) = 0;
    virtual void SetCurrentPart(std::int32_t part) = 0;
    // An edit reached part `part` (0 the whole preset) through its variation `variation` (-1 none):
    // the sound is modified and the preset views show that part. A manager without views only
    // keeps the part.
    virtual void SetCurrentPart(std::int32_t part, std::int32_t variation)
    {
        static_cast<void>(variation);
        SetCurrentPart(part);
    }
    virtual std::int32_t GetCurrentPart() const = 0;

    virtual void SetSessionValue(const std::string& section, const std::string& key, const std::string& value) = 0;
    virtual std::string GetSessionValue(const std::string& section, const std::string& key) const = 0;
    virtual void AddSessionEvent(const std::string& text) = 0;
    virtual void CountUsage(const std::string& category, const std::string& action) = 0;

    // The editor's preferences (kept with the plug-in's preference file); false when the name
    // has no value yet.
    virtual bool GetPreferenceValue(const std::string& /*name*/, float& /*value*/) const { return false; }
    virtual void SetPreferenceValue(const std::string& /*name*/, float /*value*/, bool /*notify*/) {}
    // Text preferences, kept in the same file; with `save` false the value is written with the
    // next save of the preferences.
    virtual bool GetStringPreference(const std::string& /*name*/, std::string& /*value*/) const { return false; }
    virtual void SetStringPreference(const std::string& /*name*/, const std::string& /*value*/, bool /*save*/) {}

    // While set, the tutorial player makes no first-start offer. Nothing in this product sets it:
    // it is the place for a host or a build that must not interrupt its first editor.
    bool mWithholdFirstStartOffer = false;

    // The files a preset needs beside it (its samples): (file on disk, path stored in archives).
    // The preset's references may be pointed at those stored paths: the caller packs the preset
    // as it is afterwards. None by default.
    virtual void CollectAdditionalFiles(JuceKestovaLib::PresetData& /*preset*/,
                                        std::vector<std::pair<std::string, std::string>>& /*files*/, int /*flag*/) const
    {
    }
    // Gives each unpacked file the absolute place it is to be written to and points the preset's
    // references there. By default the files keep their stored paths, which are relative and
    // therefore written nowhere.
    virtual void PlaceImportedAdditionalFiles(JuceKestovaLib::PresetData& /*preset*/,
                                              std::vector<JuceKestovaLib::FileToImport>& /*files*/, int /*flag*/)
    {
    }

    virtual const std::string& GetPresetRootFolder() const = 0;
    virtual void SetPresetRootFolder(const std::string& folder) = 0;
    // Null until a browser controller was handed over.
    virtual PluginBrowserController* GetBrowserController() const = 0;
    virtual void SetHardwareFilterDisplay(std::int32_t item) = 0;
    // The keyboard display's filter mode (0 while the tree is browsed, 1 for presets) and its text.
    virtual void SetHardwareFilterMode(float /*mode*/) {}
    virtual void SendHardwareDisplayText(const std::string& /*text*/) {}

    // ---- What the preset toolbar and its popups ask (defaults: nothing to offer) ---------------
    // "*" while the current sound differs from its file.
    virtual std::string GetModifiedMark() const { return IsModified() ? "*" : ""; }
    virtual bool IsSoundDesignMode() const { return false; }
    // Whether the sound design switch may be offered at all (its marker file exists).
    virtual bool IsSoundDesignModeAvailable() const { return false; }
    virtual void SetSoundDesignMode(bool /*on*/) {}
    // The editor shows no browser (and no save popup).
    virtual bool IsCompactView() const { return false; }
    // Instruments the store never shows an icon of: two are excluded outright, one is hidden.
    virtual bool IsExcludedInstrumentId(std::int32_t id) const { return id == 172 || id == 431; }
    virtual bool IsHiddenInstrumentId(std::int32_t id) const { return id == 155; }
    // The browser's mode: 1 filter mode (the library's lists), 0 playlist mode. The browser view
    // sets filter mode once it is built.
    virtual void SetBrowserModeParameter(float value) { mBrowserMode = value; }
    float GetBrowserModeParameter() const { return mBrowserMode; }
    virtual bool IsMidiAssignMode() const { return false; }
    // Whether another synthesizer's bank files (".syx") can be converted into presets here.
    virtual bool HasSysexConverter() const { return false; }
    // Converts such a bank file into presets of pack "<bankName>_Sysex" stored in the user
    // library; `presets` receives them. Answers how many were stored (none without a converter).
    virtual std::size_t ImportPresets(const std::string& /*bankFile*/, std::vector<JuceKestovaLib::PresetData>& presets,
                                      const std::string& /*bankName*/)
    {
        presets.clear();
        return 0;
    }
    // Writes the current sound (part 0) as a preset file named after the current preset into the
    // "tmp" folder of the browser's preset root (or of the preset root) and answers whether it was
    // written; `path` receives the file's path (empty when it cannot be named). None by default.
    virtual bool SaveCurrentPresetToFile(std::string& path)
    {
        path.clear();
        return false;
    }
    // Saves the current sound of `slot` under `identity`; false, with nothing changed, when the
    // file was not written.
    virtual bool SaveCurrentPresetAs(const JuceKestovaLib::PresetDataId& /*identity*/, std::int32_t /*slot*/,
                                     bool /*select*/)
    {
        return false;
    }
    // Whether a file lies where the identity's preset would be stored.
    virtual bool PresetFileExists(const JuceKestovaLib::PresetDataId& /*identity*/) const { return false; }
    // Writes the presets into one export archive (through a temporary file); false when it was
    // not written.
    virtual bool ExportPresets(const std::string& /*file*/, std::vector<JuceKestovaLib::PresetData>& /*presets*/)
    {
        return false;
    }
    // Reads an export archive whole. False, with `presets` empty and `error` set, when the file is
    // not a sound archive or any of its entries was refused: nothing of it is to be stored then.
    virtual bool ReadExportArchive(const std::string& /*file*/, std::vector<JuceKestovaLib::PresetData>& /*presets*/,
                                   std::string& error)
    {
        error = "presets cannot be imported here";
        return false;
    }
    // Stores imported presets in the user library; answers how many were stored.
    virtual std::size_t StoreImportedPresets(std::vector<JuceKestovaLib::PresetData>& /*presets*/) { return 0; }
    virtual void ConvertCurrentEditedPresetFromSingleToMulti(bool /*copyValues*/) {}
    virtual void ConvertCurrentEditedPresetFromMultiToSingle() {}
    // Part slot `slot` (1 or 2) is about to hold another instrument (or none): its engine is gone,
    // its view and parameters still those of the instrument leaving. Nothing by default.
    virtual void OnSlotInstrumentChanging(std::int32_t /*slot*/) {}

    // ---- Projects -------------------------------------------------------------------------------
    // What imports a project (concert) archive; the controller provides one or none.
    class IProjectImporter
    {
    public:
        virtual ~IProjectImporter() = default;
        // True when the archive was imported.
        virtual bool ImportProject(const std::string& file) = 0;
    };
    // Null while no project importer is provided.
    virtual IProjectImporter* GetProjectImporter() const { return nullptr; }

    // ---- Parts of a multi preset (the multi preset loader's voices) ------------------------------
    // Loads child `sourceChild` (0 for -1) of the stored preset `identity` into part `part` of the
    // edited slot, as one undo step; false, nothing changed, when it cannot be read.
    virtual bool LoadPresetOnPart(const JuceKestovaLib::PresetDataId& /*identity*/, std::int32_t /*sourceChild*/,
                                  std::int32_t /*part*/)
    {
        return false;
    }
    // Copies the values of one part of the edited slot onto another.
    virtual bool CopyPart(std::int32_t /*sourcePart*/, std::int32_t /*targetPart*/) { return false; }
    // Copies the settings of numbered child `sourceChild` of the edited preset onto child
    // `targetChild` and applies them; false, nothing changed, for an instrument without numbered
    // children or when source and target are the same.
    virtual bool CopyChildToChild(std::int32_t /*sourceChild*/, std::int32_t /*targetChild*/) { return false; }
    // Renames child `child` of part `part` (0: the edited preset's parts) and marks the sound modified.
    virtual void SetChildName(const std::string& /*name*/, std::int32_t /*part*/, std::int32_t /*child*/) {}
    // The children of the edited slot's part in a host preset, else the edited preset's parts.
    virtual std::vector<JuceKestovaLib::PresetDataId>& GetEditedChildren() = 0;
    // The preset side a multi preset loader widget of `voices` voices uses in the view of `slot`;
    // none (the default) lets the widget use the part operations above.
    virtual std::unique_ptr<JuceKestovaLib::IMultiLoaderHost> CreateMultiLoaderHost(std::int32_t /*slot*/,
                                                                                   std::int32_t /*voices*/)
    {
        return nullptr;
    }
    // Writes `preset` into the library and registers its row; false when the file was not written.
    virtual bool SavePresetFileAndUpdatePresetList(const JuceKestovaLib::PresetData& /*preset*/, std::int32_t /*slot*/,
                                                   bool /*keepVersions*/, bool /*select*/)
    {
        return false;
    }

    // ---- Undo of preset loads ---------------------------------------------------------------
    // The controller's edit history; null while the manager has no controller.
    using IUndoSystem = JuceKestovaLib::IUndoSystem;
    virtual IUndoSystem* GetUndoSystem() const = 0;
    // The bracket around a load that makes it one undo step (part 0 = the whole preset); Cancel
    // drops an open bracket without recording it.
    virtual void BeginPresetUndoStep(std::int32_t part) = 0;
    virtual void EndPresetUndoStep() = 0;
    virtual void CancelPresetUndoStep() = 0;
    // Every preset value as the parameters hold it now (defaults included), with the edited
    // preset's identity and parts: what an undo of a load goes back to.
    virtual JuceKestovaLib::PresetData GetUndoSnapshot() const = 0;

private:
    void TellListeners(const std::function<void(IListener&)>& tell);

    // Ordered, so a listener added twice is called once; called in address order.
    std::set<IListener*> mListeners;
    // Made on the first posted message.
    std::unique_ptr<IPresetManagerMessageListener> mRelay;
    // Threads other than the message thread may post at once: the relay is made once.
    std::mutex mRelayMutex;
    float mBrowserMode = 0.0f;
};

} // namespace Kestova::WrapperLib
