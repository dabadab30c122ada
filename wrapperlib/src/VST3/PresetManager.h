#pragma once

// The plug-in's preset manager: it keeps the edited preset and the current identity, applies a
// preset record to one slot through its parameter wrapper (around the audio side's hold state),
// loads preset files through its loader (read and checked whole before anything changes), saves
// the current sound as a preset file with its database row (PresetManagerSaving.cpp: Save As,
// imports, single/multi conversions, part loads), keeps the session values, the modified flag,
// the current part and child, the usage statistics and the sound design switch, and owns the
// wrapper, the loader and the browser controller.
//
// Threads: message thread; Load waits on the caller's thread for the audio thread's release.

#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/PresetBrowser/PresetLoader.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "wrapperlib/src/VST3/PresetParamWrapper.h"

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Kestova::WrapperLib {

class BaseController;

class PresetManager : public IPresetManager, public JuceKestovaLib::IPresetLoadTarget
{
public:
    explicit PresetManager(BaseController& controller);
    ~PresetManager() override;

    bool Load(const JuceKestovaLib::PresetData& preset, std::int32_t slot) override;
    bool IsRestoringState() const override;

    IPresetParamWrapper* GetPresetParamWrapper() const override { return mWrapper.get(); }
    void GetCurrentPresetData(JuceKestovaLib::PresetData& preset) override;
    bool ResetMacroNames(std::int32_t mode) override;
    PresetParamWrapper& GetParamWrapper() const { return *mWrapper; }

    JuceKestovaLib::SPresetState& GetPresetState() override { return mState; }
    const JuceKestovaLib::PresetData& GetEditedPreset() const override { return mState.mPreset; }
    JuceKestovaLib::PresetData& GetEditedPreset() override { return mState.mPreset; }
    const JuceKestovaLib::PresetDataId& GetEditedPresetId() const override { return mState.mPreset.mId; }
    void SetEditedPresetId(const JuceKestovaLib::PresetDataId& identity) override { mState.mPreset.mId = identity; }
    const std::vector<JuceKestovaLib::PresetDataId>& GetEditedParts() const override { return mState.mPreset.mParts; }
    void SetEditedParts(const std::vector<JuceKestovaLib::PresetDataId>& parts) override
    {
        mState.mPreset.mParts = parts;
    }
    const std::vector<std::vector<JuceKestovaLib::PresetDataId>>& GetEditedPartChildren() const override
    {
        return mState.mPreset.mPartChildren;
    }
    void SetEditedPartChildren(const std::vector<std::vector<JuceKestovaLib::PresetDataId>>& children) override
    {
        mState.mPreset.mPartChildren = children;
    }
    const JuceKestovaLib::PresetDataId& GetCurrentPresetId() const override { return mCurrentId; }
    void SetCurrentPresetIdentity(const JuceKestovaLib::PresetDataId& identity) override { mCurrentId = identity; }
    std::int32_t GetCurrentVariation() const override { return mCurrentVariation; }
    std::int32_t GetEditedSlot() const override { return mEditedSlot; }
    // A slot other than 0 gets its editor view built.
    void SetEditedSlot(std::int32_t slot) override;
    std::int32_t GetEditedPart() const override { return mEditedPart; }
    // Part 1 or 2 gets its view built (BaseController::BuildSlotGUI, which throws while there is
    // no browser controller); any other value shows the whole sound.
    void SetEditedPart(std::int32_t part) override;

    BaseController& GetController() const { return mController; }

    bool IsPresetLoading() const override;
    bool IsSlotPresetLoading(std::int32_t slot) const override;
    void SetPresetLoading(std::int32_t slot, bool loading) override;

    // ---- Preset files ---------------------------------------------------------------------------
    // Loads a preset file into the main slot (a relative path is taken under the preset root);
    // the answer of the loader (PresetLoader::Result).
    int LoadPresetFromFile(const std::string& path);
    JuceKestovaLib::PresetLoader& GetPresetLoader() { return mLoader; }
    // Saves the current sound of `slot` under `identity` at <root>/<instrument>/User/<pack>/<name>
    // (Factory in sound-design mode) and registers its row. With `select` the saved preset
    // becomes the current one. False, with nothing changed, when the file was not written.
    bool SaveCurrentPresetAs(const JuceKestovaLib::PresetDataId& identity, std::int32_t slot, bool select) override;
    // Scratch copies in "<preset root>/tmp/<name>" (replaced when there): the current sound of
    // slot 0 with the wrapper's current selection, named after the edited preset; or one part of
    // a multi-instrument preset file, taken out of the host's naming and named after that part.
    // `path` receives the file's path; false, with nothing written, when the name is no file name
    // or the file cannot be written (or the source cannot be read or holds no such part).
    bool SaveCurrentPresetToFile(std::string& path) override;
    bool SavePartOfPresetFileAsPreset(std::string& path, std::int32_t part, const std::string& sourceFile);
    // The current values of part `part` (1 or 2) as a single preset of the part's instrument
    // named after the part: a layered part slot of the plug-in's own sound, or a part of a host
    // preset taken out of the host's naming. False, nothing written, for part 0, a part beyond
    // the sound's parts or an empty part slot.
    bool SavePartAsPreset(std::string& path, std::int32_t part);
    // Bank import through the reader the controller supplies for `bankFile` (none in this
    // product): each patch becomes a preset of pack `<bankName>_Sysex` ("01 <name>" ... when the
    // bank holds more than one), stored as AddPresetsToDataBase stores imports; `presets`
    // receives them. Answers how many were stored (0 without a reader or for a file the reader
    // refuses, logged).
    bool CanImportBank(const std::string& bankFile) const;
    std::size_t ImportPresets(const std::string& bankFile, std::vector<JuceKestovaLib::PresetData>& presets,
                              const std::string& bankName) override;
    // The toolbar offers ".syx" files when the controller reads them.
    bool HasSysexConverter() const override { return CanImportBank("bank.syx"); }
    // Where SaveCurrentPresetAs puts a preset of this identity.
    std::string GetPresetFilePath(const JuceKestovaLib::PresetDataId& identity) const;
    bool IsSoundDesignModeEnabled() const { return mSoundDesignMode; }
    bool IsSoundDesignMode() const override { return mSoundDesignMode; }
    bool IsSoundDesignModeAvailable() const override { return mSoundDesignFilePresent; }
    bool IsCompactView() const override { return IsMinimalisticView(); }
    bool IsMidiAssignMode() const override { return IsMidiAssignModeOn(); }
    // Export archives (PresetManagerArchives.cpp): the presets with their additional files.
    bool ExportPresets(const std::string& file, std::vector<JuceKestovaLib::PresetData>& presets) override;
    bool ReadExportArchive(const std::string& file, std::vector<JuceKestovaLib::PresetData>& presets,
                           std::string& error) override;
    // The sample hooks every archive goes through (this export, the playlist's): the preset's
    // sample references pointed at their places inside the archive with the files to pack
    // (`flag` non-zero: an in-app export), and the unpacked files given their places under the
    // samples folders with the references pointed there.
    void CollectAdditionalFiles(JuceKestovaLib::PresetData& preset, std::vector<std::pair<std::string, std::string>>& files,
                                int flag) const override;
    void PlaceImportedAdditionalFiles(JuceKestovaLib::PresetData& preset, std::vector<JuceKestovaLib::FileToImport>& files,
                                      int flag) override;
    // AddPresetsToDataBase, counting the presets whose file was written.
    std::size_t StoreImportedPresets(std::vector<JuceKestovaLib::PresetData>& presets) override;
    bool IsSoundDesignModeFilePresent() const { return mSoundDesignFilePresent; }
    // Stores the switch and writes it into the marker file (read once at construction).
    void SetSoundDesignMode(bool on) override;
    // Where the switch is kept; tests point it into their own folder.
    void SetSoundDesignMarkerPath(std::string path) { mSoundDesignMarker = std::move(path); }
    void NotifyCurrentPresetChanged() override { IPresetManager::NotifyCurrentPresetChanged(); }
    void RecordPresetOpened(const std::string& path) override;
    // The edited and the current identity become the renamed one; the listeners hear of it.
    void OnCurrentPresetRenamed(const JuceKestovaLib::PresetDataId& identity) override;
    const JuceKestovaLib::PresetData* GetCurrentPreset() const override { return &mState.mPreset; }
    void OnPartPrepared(std::int32_t part) override;

    // Writes `preset` (its slot taken out of the host's naming, its versions stamped unless
    // `keepVersions`) into the library, or over the playlist entry it belongs to, and registers
    // its row. False, with the database untouched, when the file was not written.
    bool SavePresetFileAndUpdatePresetList(const JuceKestovaLib::PresetData& preset, std::int32_t slot,
                                           bool keepVersions, bool select) override;
    // Stores imported presets in the user library: one pack (made unique when any of them is
    // known already), each name made unique. A preset whose pack or name is not a file name is
    // refused with an error line; the others are still stored.
    // Answers how many were stored.
    std::size_t AddPresetsToDataBase(std::vector<JuceKestovaLib::PresetData>& presets, bool keepVersions);
    // `pack` / `name` without a numeric "_<n>" suffix when that is free, else `pack` + "_1",
    // "_2" ... (the first free one); without a browser the first candidate.
    std::string MakeUniquePackName(const std::string& pack) const;
    std::string MakeUniquePresetName(const std::string& name) const;
    // Whether a file lies where the identity's preset would be stored.
    bool PresetFileExists(const JuceKestovaLib::PresetDataId& identity) const override;
    // Marks the edited preset multi (refused during a preset load), and back to single by
    // dropping a part; the listeners hear of it.
    bool ConvertSingleOnSlot1ToMulti();
    bool TurnMultiToSingle(std::int32_t removedSlot);
    // The edited sound (or the edited part) becomes a multi preset whose children are copies of
    // it, with the part values copied when asked; one undo step. And back.
    void ConvertCurrentEditedPresetFromSingleToMulti(bool copyValues) override;
    void ConvertCurrentEditedPresetFromMultiToSingle() override;
    // While a multi preset is current (a host's multi, or the plug-in's sound with parts), the
    // part that changes instrument is taken out of the edited preset: its identity, children,
    // instrument fields and values.
    void OnSlotInstrumentChanging(std::int32_t slot) override;
    // Loads the stored preset of `identity` (its child `sourceChild`, 0 for -1) into part `part`
    // of the edited slot, as one undo step. False, with nothing changed, when the preset cannot
    // be found or read.
    bool LoadPresetOnPart(const JuceKestovaLib::PresetDataId& identity, std::int32_t sourceChild,
                          std::int32_t part) override;
    // Copies the values of one part of the edited slot onto another; the wrapper's answer.
    bool CopyPart(std::int32_t sourcePart, std::int32_t targetPart) override;
    bool CopyChildToChild(std::int32_t sourceChild, std::int32_t targetChild) override;

    // ---- Layered parts of the plug-in's own sound (PresetManagerParts.cpp) ---------------------
    // Loads `preset` (a single of any instrument a part can hold) into part slot 1 or 2: the slot
    // takes the preset's instrument, then its values; the edited sound keeps its identity and
    // lists the preset as that part. False, nothing applied, for another slot, a preset without
    // name or pack, or an instrument no part can play.
    bool LoadPresetOnPartSlot(const JuceKestovaLib::PresetData& preset, std::int32_t slot);
    // Empties part slot 1 or 2: its engine and view go and the edited sound lists the part no
    // more. False for another slot or a part that holds nothing.
    bool EmptyPartSlot(std::int32_t slot);
    // LoadPresetOnPartSlot (`next` set) or EmptyPartSlot (none) as one undo step named `name`:
    // its undo gives the part back as it was (its values under its identity, or empty with its
    // engine freed), its redo loads or empties it again. Inside an open transaction the step
    // joins it; while the history replays, or inside another load's bracket, nothing is recorded
    // here. The change's answer.
    bool ChangePartSlotAsStep(std::int32_t slot, const std::optional<JuceKestovaLib::PresetData>& next,
                              const std::string& name);
    // Loads `preset` into slot 0 and keeps the parts as they are (instruments and current values).
    bool LoadPresetKeepingParts(const JuceKestovaLib::PresetData& preset);
    // The current values of one slot as a single preset of its instrument (its part identity for
    // a part); false for an empty part or a slot out of range.
    bool GetSlotPresetData(std::int32_t slot, JuceKestovaLib::PresetData& preset);
    // The parts a save of the plug-in's own sound lists: one per part slot up to the last that
    // holds an instrument (empty when none does, or for a host's preset).
    std::vector<JuceKestovaLib::PresetDataId> LayeredParts() const;
    // The stored preset of `identity` through the browser; false (logged) when it cannot be read.
    bool ReadStoredPreset(const JuceKestovaLib::PresetDataId& identity, JuceKestovaLib::PresetData& preset) const;

    // ---- The current identity: parts and children ---------------------------------------------
    // The edited identity becomes `identity`; for a host `instrument` it is made that host's
    // preset (a single with the identity as its part 1).
    void SetCurrentPresetId(const JuceKestovaLib::PresetDataId& identity, std::int32_t instrument);
    // Marks the sound modified and, for the views, makes part `part` (0 the whole preset) and its
    // child `child` current.
    void SetCurrentPart(std::int32_t part, std::int32_t child) override;
    void SetChildName(const std::string& name, std::int32_t part, std::int32_t child) override;
    // The children of the edited slot's part in a host preset, else the edited preset's parts.
    std::vector<JuceKestovaLib::PresetDataId>& GetEditedChildren() override;
    // The project importer the controller provides (not owned; null: none).
    IProjectImporter* GetProjectImporter() const override { return mProjectImporter; }
    void SetProjectImporter(IProjectImporter* importer) { mProjectImporter = importer; }
    // "*" while the sound differs from its file.
    std::string GetModifiedMark() const override { return mState.mIsModified ? "*" : ""; }
    // Throws std::runtime_error while no browser controller is attached.
    PluginBrowserController& GetPresetBrowserController() const;
    // True while Load writes values into the parameters.
    bool IsApplyingValues() const { return mApplying; }
    // Sets "PresetMode" of slot 0, 1 or 2 from the mode of the edited preset (slot 0) or its part.
    void UpdatePresetModeParam(std::int32_t slot);
    // Whether the edited preset uses more than one part, or the master section differs from its
    // reset values (so turning it into another kind of preset would lose something).
    bool IsMultiContentUsed();

    bool IsModified() const override { return mState.mIsModified; }
    void SetModified(bool modified) override { mState.mIsModified = modified; }
    // A restored state that was modified when it was saved: marks the current preset modified
    // and, with views listening, makes the whole preset the edited one and tells them, so that
    // an open editor shows the mark.
    void MarkRestoredModified();
    void CurrentPresetChanged(std::int32_t part, std::int32_t variationIndex) override;
    void SetCurrentPart(std::int32_t part) override { mCurrentPart = part; }
    std::int32_t GetCurrentPart() const override { return mCurrentPart; }

    void SetSessionValue(const std::string& section, const std::string& key, const std::string& value) override;
    std::string GetSessionValue(const std::string& section, const std::string& key) const override;
    void AddSessionEvent(const std::string&) override {}
    void CountUsage(const std::string& category, const std::string& action) override;
    // The usage statistics: in memory only, one text per section and property (a count is the
    // decimal of the number of times); each change is logged in category "stats".
    void IncrementUsageCounter(const std::string& section, const std::string& property);
    void SetUsageValue(const std::string& section, const std::string& property, const std::string& value);
    std::string GetUsageValue(const std::string& section, const std::string& property) const;
    std::int32_t GetUsageCount(const std::string& category, const std::string& action) const;

    // ---- Controller settings the editor reads through the manager ---------------------------------
    // Slot 0's "MapControllerTab" (a data value answers its float when it holds 4 bytes, else -1).
    void SetMapControllerTab(float value);
    float GetMapControllerTab() const;
    bool IsMidiAssignModeOn() const;
    bool IsMinimalisticView() const;
    // "Minimalistic View" x 4, within 0..3.
    std::int32_t GetMinimalisticViewLevel() const;
    // The name of the first slot-0 host parameter shown as `displayName`; empty when none.
    std::string FindParamNameByDisplayName(const std::string& displayName) const;
    // Takes a part out of the edited preset (when it has a name and a pack).
    void RemoveEditedSlot(std::int32_t slot);
    // The controller's answer (false in this product).
    bool IsAlternateHostActive() const;
    // The current sound as the host's state stores it.
    JuceKestovaLib::PresetData GetPresetDataForState();

    bool GetPreferenceValue(const std::string& name, float& value) const override;
    void SetPreferenceValue(const std::string& name, float value, bool notify) override;
    bool GetStringPreference(const std::string& name, std::string& value) const override;
    void SetStringPreference(const std::string& name, const std::string& value, bool save) override;

    const std::string& GetPresetRootFolder() const override { return mRootFolder; }
    // A new root forgets the factory folder: it is given again for the root it goes with.
    void SetPresetRootFolder(const std::string& folder) override
    {
        mRootFolder = folder;
        mFactoryFolder.clear();
    }
    // The bundle's read-only factory presets, scanned beside the root; empty for none.
    const std::string& GetFactoryPresetFolder() const { return mFactoryFolder; }
    void SetFactoryPresetFolder(const std::string& folder) { mFactoryFolder = folder; }
    // Makes the browser first when only its maker is set.
    PluginBrowserController* GetBrowserController() const override { return Browser(); }
    // Takes ownership; the earlier browser is deleted, and a maker still pending is dropped.
    void SetBrowserController(std::unique_ptr<PluginBrowserController> browser);
    // The browser (its database, the songs read back into it and the folders' background pass)
    // costs more than the rest of a plug-in's start: it is made by `maker`, which hands it to
    // SetBrowserController, when something first asks for it.
    void SetBrowserMaker(std::function<void()> maker);
    // Whether the browser exists, without making it.
    bool HasBrowser() const { return mBrowser != nullptr; }
    void SetHardwareFilterDisplay(std::int32_t item) override;
    void SetHardwareFilterMode(float mode) override;
    void SendHardwareDisplayText(const std::string& text) override;

    // ---- Undo of preset loads: the controller's history and bracket -------------------------
    IUndoSystem* GetUndoSystem() const override;
    void BeginPresetUndoStep(std::int32_t part) override;
    void EndPresetUndoStep() override;
    void CancelPresetUndoStep() override;
    JuceKestovaLib::PresetData GetUndoSnapshot() const override;

    // How long Load waits for the audio thread to release a held slot while no audio is
    // processed: 100 x 1 ms.
    static constexpr int kHoldWaitSteps = 100;

private:
    // Part slots 1 and 2 take the instruments of the record's parts 1 and 2 (none: emptied).
    void PreloadParts(const JuceKestovaLib::PresetData& preset);
    // The browser, made first by the pending maker; null when there is none.
    PluginBrowserController* Browser() const;
    // The edited preset after values were applied to `slot`: a whole copy for slot 0 or a single
    // preset, else the incoming part merged into the edited multi preset; versions stamped.
    void LoadPresetIntoSlot(const JuceKestovaLib::PresetData& preset, std::int32_t slot);

    BaseController& mController;
    std::unique_ptr<PresetParamWrapper> mWrapper;
    JuceKestovaLib::SPresetState mState;
    JuceKestovaLib::PresetDataId mCurrentId;
    std::unique_ptr<PluginBrowserController> mBrowser;
    mutable std::function<void()> mBrowserMaker;
    mutable bool mMakingBrowser = false; // the maker asks for the browser it is making
    std::map<std::pair<std::string, std::string>, std::string> mSession;
    std::map<std::string, std::map<std::string, std::string>> mUsage;
    std::array<std::atomic<bool>, 3> mLoading{};
    std::string mRootFolder;
    std::string mFactoryFolder;
    std::int32_t mCurrentPart = 0;
    std::int32_t mCurrentVariation = -1;
    std::int32_t mEditedSlot = 0;
    std::int32_t mEditedPart = 0;
    IProjectImporter* mProjectImporter = nullptr;
    bool mSoundDesignMode = false;
    bool mSoundDesignFilePresent = false;
    std::string mSoundDesignMarker;
    bool mApplying = false;
    JuceKestovaLib::PresetLoader mLoader{*this};
};

} // namespace Kestova::WrapperLib
