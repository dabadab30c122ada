#pragma once

// The macro mapping manager: one per controller. It holds, for each of the three slots, which
// parameters are sources (macros and single-mapping controls), the entries of mapping and
// helper parameters of each family, the families and default targets read from the mapping
// configuration file, and answers the lookups and mapping values the controller, the engine host
// and the macro widgets ask for. Every mapping lives in ordinary parameters of the instrument,
// read and written through the controller's parameter access.
//
// Threads: everything here runs on the message thread. The engine host reads the manager on the
// audio thread through IParamMappingMgr only.

#include "wrapperlib/src/KestovaProcessor/IParamMappingMgr.h"
#include "wrapperlib/src/Macros/MacroViewLinks.h"
#include "wrapperlib/src/Macros/MappingModel.h"
#include "wrapperlib/src/Macros/ParamMappingInstrumentData.h"
#include "wrapperlib/src/Params/BaseParameter.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Kestova::JuceKestovaLib {
class IMidiAssignmentManager;
class PresetData;
} // namespace Kestova::JuceKestovaLib

namespace Kestova::WrapperLib {

class IParamManager;
class IPresetManager;
class InstrumentParamDescProxy;
class OutputMidiManager;
struct ParamDescriptor;

// The change one mapping adds to its target at `sourceValue`: the curve through the active points
// (the curve parameter `selector` over `xCount` X points, `count` of them read) times the
// bipolar amount 2 x amount - 1. A switch (`stepped`) takes each segment's start value.
float MappingContribution(float sourceValue, float amount, const float* x, const float* y, std::size_t xCount,
                          std::size_t count, float selector, bool stepped);

class ParamMappingMgr : public IParamMappingMgr, public IParamListener
{
public:
    static constexpr std::uint32_t kSlotCount = 3;

    ParamMappingMgr(IParamManager* paramManager, JuceKestovaLib::IMidiAssignmentManager* midiAssignments,
                    InstrumentParamDescProxy* descriptors, OutputMidiManager* midiOutput);
    ~ParamMappingMgr() override;
    ParamMappingMgr(const ParamMappingMgr&) = delete;
    ParamMappingMgr& operator=(const ParamMappingMgr&) = delete;

    // ---- Life cycle (ParamMappingMgr.cpp) --------------------------------------------------------
    // Once: slot 0's macro list, the configuration file, slot 0's source table, the framework
    // parameters' listeners. A configuration the loader refuses is logged; the manager then keeps
    // only the built-in macro families (no default targets) and answers false.
    bool Init(IPresetManager* presetManager, std::int32_t instrument);
    bool IsInitDone() const { return mInitDone; }
    void Terminate();
    // Builds a slot's macro entries from its internal parameters (slot 0's source table comes
    // from Init, the parts' from here). Throws CException when amounts and curves disagree.
    bool InitializeSlot(std::uint32_t slot, std::int32_t instrument);
    // Forgets a slot's model; mapping parameters that target the cleared slot are emptied.
    bool ClearSlot(std::uint32_t slot);

    bool BuildMacroList(std::uint32_t slot);
    void BuildSourceTable(std::uint32_t slot);
    bool MappingParamMatchesSource(const std::string& mappingParamName, std::int32_t slot,
                                   const MappableInfo& source) const;

    // ---- Configuration (ParamMappingMgrConfig.cpp) -----------------------------------------------
    // Reads "/mapping.pref.xml" of `resourcesFolder` (the resources folder when empty). True when
    // the file is absent (one info line) or loaded; throws otherwise. Nothing changes on a throw.
    bool LoadConfig(const std::string& resourcesFolder = std::string());
    std::uint32_t GetCurrentMappingPage(std::int32_t familyType) const;

    // ---- Lookup and naming (ParamMappingMgrLookup.cpp) -------------------------------------------
    bool GetMappingTarget(std::int32_t source, const MappableInfo& info, std::int32_t& target,
                          std::int32_t mappingIndex) const;
    bool GetMappingForParam(std::int32_t id, std::int32_t& target) const;
    bool GetMappingForParamName(const std::string& sourceName, std::int32_t& target, std::int32_t mappingIndex) const;
    bool FindSourceByName(const std::string& name, std::int32_t& id, std::int32_t slot) const;
    std::vector<std::int32_t> GetSourcesMappedTo(std::int32_t id) const;
    bool GetMacroPosition(std::int32_t id, std::int32_t& position) const;
    bool SourceTargetsMacro(std::int32_t id) const;
    bool SourceTargetsPlainParam(std::int32_t id) const;
    // A source (a "mappable" parameter) one of whose mappings names a target.
    bool SourceHasTargets(std::int32_t id) const;
    std::string GetParamDisplayName(std::int32_t id, bool withPrefix) const;
    void GetParamDisplayNameParts(std::int32_t id, std::string& name, std::string& prefix) const;
    void DumpParam(std::int32_t id) const;
    bool PresetHasMacroMappings(std::int32_t slot) const;
    bool PresetHasHardwareMappings(std::int32_t slot) const;
    static bool PresetHasMacroMappings(const JuceKestovaLib::PresetData& preset, std::size_t macroCount);
    static bool PresetHasHardwareMappings(const JuceKestovaLib::PresetData& preset, std::int32_t slot);
    std::int32_t GetEditedMacroIndex() const;
    void SetEditedMacroIndex(std::int32_t index);

    // ---- Mapping values (ParamMappingMgrValues.cpp) ----------------------------------------------
    bool GetMappingSlotInfo(std::int32_t source, std::int32_t mappingIndex, std::int32_t& mappingParam,
                            MappingAmountInfo& info) const;
    void ResetMappingSlotParams(const MappingAmountInfo& info);
    void GetAllMappablesAndAmountsForMapped(std::int32_t target, std::vector<MappingAmountInfo>& records) const;
    float GetMappingContribution(const MappingAmountInfo& info, std::int32_t target) const;
    void ApplyTargetValueToMappings(const std::vector<MappingAmountInfo>& records, std::int32_t target, float base,
                                    float total);
    void SetMappingsBaseValues(const std::vector<MappingAmountInfo>& records, std::int32_t target, float base,
                               float total);
    struct SelectableTarget
    {
        std::int32_t slot = 0;
        std::string name;
        std::string shown;
    };
    std::vector<SelectableTarget> GetSelectableTargets(std::int32_t source, bool withPrefix) const;
    std::pair<std::string, MappingCurveValues> ResolveDefaultTarget(const DefaultTarget& target,
                                                                    std::int32_t slot) const;

    // ---- State read by the controller and the tests ----------------------------------------------
    const std::vector<MappingFamily>& GetMappingFamilies() const { return mMappingFamilies; }
    const SlotMappingData& GetSlot(std::uint32_t slot) const { return mSlots.at(slot); }
    const std::vector<DefaultMacro>& GetDefaultMacros(std::int32_t instrument) const
    {
        return mDefaultMacros.at(static_cast<std::size_t>(instrument));
    }
    const ParamMappingInstrumentData& GetInstrumentData(std::int32_t instrument) const
    {
        return mInstrumentData.at(static_cast<std::size_t>(instrument));
    }
    std::uint32_t GetCurrentSlot() const { return mCurrentSlot; }
    void SetCurrentSlot(std::uint32_t slot) { mCurrentSlot = slot; }
    std::uint32_t GetSelectedSlot() const { return mSelectedSlot; }
    void SetSelectedSlot(std::uint32_t slot) { mSelectedSlot = slot; }
    bool IsUserChangedMacros() const { return mUserChangedMacros; }
    bool IsMappingInProgress() const { return mMappingInProgress; }

    // ---- Slot loading (ParamMappingMgrLoad.cpp) ---------------------------------------------------
    // Loads the mappings the current slot's parameters hold: checks every target, gives default
    // targets when asked, listens to the targets and recomputes them.
    void LoadCurrentSlot(std::int32_t origin, bool applyDefaults, bool applyMacroDefaults);
    // Writes target `target` (or -1) into mapping parameter `mappingParam` relative to `destSlot`.
    void StoreMappingTarget(std::int32_t mappingParam, std::int32_t destSlot, std::int32_t target);
    // Puts (x, y) on the curve as its second point; false when the point lies on it already.
    bool InsertEnvelopePoint(const MacroEnvelope& curve, float x, float y);
    float EvaluateFormula(const std::string& formula, float fallback) const;

    // ---- Value propagation (ParamMappingMgrPropagation.cpp) --------------------------------------
    void OnMacroValueChanged(std::int32_t macro, float value);
    void OnAmountChanged(std::int32_t origin, std::int32_t param);
    void OnBaseValueChanged(std::int32_t origin, std::int32_t target, float base);
    void OnTargetChanged(std::int32_t origin, std::int32_t target, float value);
    void OnRangeChanged(std::int32_t origin, std::int32_t macroPosition, std::int32_t mappingIndex);
    void StartRangeEdit(std::int32_t macroPosition, std::int32_t mappingIndex, bool editMaximum);
    void EndRangeEdit();
    float GetOrAddBaseValue(std::int32_t target, float current);
    // The base value kept for `target`; false when none is kept.
    bool FindBaseValue(std::int32_t target, float& base) const;

    // ---- Assignment (ParamMappingMgrAssign.cpp) --------------------------------------------------
    void SetMapping(std::int32_t source, std::int32_t target, std::int32_t mappingIndex);
    void AssignParamToMacro(std::int32_t paramId);
    bool SetMappingByName(const std::string& sourceName, const std::string& targetName, std::int32_t mappingIndex,
                          std::int32_t depth);
    std::int32_t StartAssignFromSelector(const std::string& sourceName);
    std::int32_t UpdateAssignTarget(std::int32_t source);
    void ApplySourceValue(std::int32_t origin, std::int32_t source, float value);
    void ApplyFollowUpRules(std::int32_t paramId);
    void RefreshSelectors(std::int32_t source, std::int32_t target, std::int32_t mappingIndex);
    void UpdateSourceTitle(std::int32_t id);
    std::int32_t GetAssignTargetParamId() const { return mAssignTargetParamId; }

    // ---- Events, reload, names (ParamMappingMgrEvents.cpp) ---------------------------------------
    void ReloadSlots(std::uint32_t part);
    void ResetMacroNames(std::int32_t mode);
    void OnMacroNameChanged(std::int32_t nameParam);
    void SetBuildingEditor(bool building);
    struct MappingTargetRecord
    {
        std::int32_t source = -1;
        std::int32_t target = -1;
        std::int32_t secondTarget = -1;
        std::int32_t position = 0;
    };
    std::vector<MappingTargetRecord> CollectMappingTargets() const;
    bool GetEditedMacroEntry(MacroEntry& entry) const;
    bool GetEditedMacroEntryOfSelectedSlot(MacroEntry& entry) const;
    bool MacroHasTargets(std::uint32_t position) const;
    void SetAssignTargetParam(std::int32_t id);
    void AnnounceAssignment(std::int32_t id, bool flag);
    std::int32_t GetHardwareTarget(std::uint32_t position);
    void RefreshSelectorStates();

    // ---- The editor's macro widgets (ParamMappingMgrViews.cpp) -----------------------------------
    // The open macro panel (null: none). A panel registers itself when it is made and withdraws
    // when it goes; the manager tells a panel and the selectors still registered when it goes first.
    void SetMacroPanel(IMacroPanelView* panel) { mMacroPanel = panel; }
    void ClearMacroPanel(IMacroPanelView* panel)
    {
        if (mMacroPanel == panel)
            mMacroPanel = nullptr;
    }
    IMacroPanelView* GetMacroPanel() const { return mMacroPanel; }
    // A selector of source `source` in slot 0; false (nothing kept) when slot 0 has no such source.
    bool RegisterSelector(std::int32_t source, IMappingSelectorView* selector);
    void UnregisterSelector(std::int32_t source, IMappingSelectorView* selector);
    std::size_t GetSelectorCount(std::int32_t source) const;
    void SetMacroPickedSinceConversion(bool picked) { mMacroPickedSinceConversion = picked; }
    IPresetManager* GetPresetManager() const { return mPresetManager; }
    IParamManager* GetParamManager() const { return mParamManager; }
    InstrumentParamDescProxy* GetDescriptors() const { return mDescriptors; }
    // The framework parameter's id by its fixed name, -1 when the instrument lacks it.
    std::int32_t GetMapAssignModeId() const { return IdOrMinus(mFramework.mapAssignModeOn); }
    std::int32_t GetCurrentMapAssignTargetId() const { return IdOrMinus(mFramework.currentMapAssignTarget); }
    std::int32_t GetMidiAssignId() const { return IdOrMinus(mFramework.midiAssign); }
    std::int32_t GetMacroEditedId() const { return IdOrMinus(mFramework.macroEdited); }
    std::int32_t GetMacroAssignedChangedId() const { return IdOrMinus(mFramework.macroAssignedChanged); }
    // Writes of the manager's own (origin 2), for the widgets.
    void WriteSystemFloat(std::int32_t id, float value) { WriteFloat(2, id, value); }
    float ReadFloatOr(std::int32_t id, float fallback) const { return FloatOr(id, fallback); }

    // ---- What the controller asks ----------------------------------------------------------------
    // Hands a stored change to the macro model by the changed parameter's descriptor flags.
    // Answers false when the change is none of the model's.
    bool RouteParamChange(std::int32_t origin, std::uint32_t paramId, const ParamValue& value);
    bool IsMappedParam(std::uint32_t paramId) const;
    // Whether source `paramId` drives a host parameter (one the host shows and must re-read).
    bool DrivesHostParameter(std::uint32_t paramId) const;
    void SetSuspended(std::int32_t slot, bool suspended);
    bool IsAnySuspended() const;
    void SetHardwareSelected(std::int32_t slot, bool selected);
    bool IsHardwareSelected(std::int32_t slot) const;
    void SetInitialised(bool ready) { mReady = ready; }
    bool IsInitialised() const { return mReady; }
    // Reloads every slot's mappings (the end of initialisation, a state restore).
    void ApplyAllMappings() { ReloadSlots(0); }
    // Whether macro `macro` (0-based) of the selected slot has a target.
    bool IsMacroMapped(std::int32_t macro) const;
    void DetachParamListeners() { Terminate(); }

    // IParamListener: the framework parameters' and the mapped targets' changes.
    void OnParamChanged(std::uint32_t paramId, const ParamValue& value, std::int32_t controllerId) override;

    // ---- Engine path (ParamMappingMgrEngine.cpp) -------------------------------------------------
    // The audio thread reads an immutable snapshot of the mappings, amounts, curves and base
    // values. The message thread builds a new one after each change of the model and swaps it
    // in; a replaced snapshot is freed on the message thread once no reader can hold it.
    void PublishEngineSnapshot();
    // Snapshots replaced but not freed yet (a reader was inside when they were replaced).
    std::size_t GetRetiredSnapshotCount() const { return mRetiredSnapshots.size(); }

    // Single-mapping sources keep their twin on the message thread: no page is in use.
    std::int32_t GetCurrentMappingPage() const override { return kMappingPageCount; }
    bool IsMappingPageOn(std::int32_t) const override { return false; }
    const ParamMappingEntry* FindMappingEntry(std::int32_t, std::uint32_t) const override { return nullptr; }
    bool GetMappedParamId(std::uint32_t, const ParamMappingEntry&, std::uint32_t&, std::int32_t) const override
    {
        return false;
    }
    // Audio thread: no lock, no allocation (the lists are filled within their reserve).
    void GetBaseValues(MappingBaseValueList& baseValues) const override;
    void ComputeMappedTargets(std::uint32_t source, const ParamValue& value, const SlotValueCache* valueCache,
                              MappedTargetList& targets, const MappingBaseValueList& baseValues,
                              MappedTargetList& scratch) override;

private:
    // Assignment mode with a single-mapping source that is no target itself: its resolved target,
    // else the first free assignable source of the selected slot, mapped to it.
    void ServeSingleMappingSource(std::int32_t source);
    friend class ParamMappingMgrConfigReader;

    // Framework parameters by their fixed names, resolved in slot 0 at Init; kNone when absent.
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    static std::int32_t IdOrMinus(std::uint32_t id) { return id == kNone ? -1 : static_cast<std::int32_t>(id); }
    struct FrameworkIds
    {
        std::uint32_t controllerTabSelect = kNone; // and the two ids after it
        std::uint32_t mapAssignModeOn = kNone;
        std::uint32_t mapControllerTab = kNone;
        std::uint32_t macroEdited = kNone;
        std::uint32_t macroMinMaxMode = kNone;
        std::uint32_t currentMapAssignTarget = kNone;
        std::uint32_t macroAssignedChanged = kNone;
        std::uint32_t midiAssign = kNone;
        std::uint32_t midiControllerName = kNone;
        std::uint32_t midiLearnTarget = kNone;
        std::uint32_t midiController = kNone;
    };
    void ResolveFrameworkIds();
    std::vector<std::uint32_t> ListenedFrameworkIds() const;

    // Parameter access through the controller; an id without a parameter reads as absent.
    const ParamInterface* FindParam(std::int32_t id) const;
    bool ReadFloat(std::int32_t id, float& value) const;
    float FloatOr(std::int32_t id, float fallback) const;
    std::int32_t ReadInt32(std::int32_t id) const;
    void WriteFloat(std::int32_t origin, std::int32_t id, float value);
    void WriteInt32(std::int32_t origin, std::int32_t id, std::int32_t value);
    // A text data parameter: the text's bytes, zero-padded to the parameter's size.
    void WriteText(std::int32_t origin, std::int32_t id, const std::string& text);
    const ParamDescriptor& Descriptor(std::int32_t id) const;
    bool ResolveName(std::int32_t slot, const std::string& name, std::int32_t& id) const;
    std::int32_t ItemIndex(std::int32_t id) const;

    std::int32_t EffectiveSlot(const MappableInfo& info) const;
    // The source's information at the first slot whose sources hold it.
    const MappableInfo* FindSourceInAnySlot(std::int32_t id) const;
    const MappableInfo* FindSourceInOwnSlot(std::int32_t id) const;
    const MappingFamily* FindFamily(const std::string& name) const;
    void AppendBuiltInMacroFamilies(std::vector<MappingFamily>& families) const;
    void RelinkSources();

    IParamManager* mParamManager;
    IPresetManager* mPresetManager = nullptr;
    JuceKestovaLib::IMidiAssignmentManager* mMidiAssignmentManager;
    InstrumentParamDescProxy* mDescriptors;
    OutputMidiManager* mMidiOutput;
    std::vector<MappingFamily> mMappingFamilies;
    IMacroPanelView* mMacroPanel = nullptr;
    bool mMappingInProgress = false;
    std::int32_t mAssignTargetParamId = -1;
    std::uint32_t mSelectedSlot = 0;
    std::uint32_t mCurrentSlot = 0;
    bool mReloadInProgress = false;
    bool mBuildingEditor = false;
    bool mReady = false;
    bool mReloadSuspended = false;
    bool mMacroPickedSinceConversion = false;
    std::vector<std::pair<std::int32_t, float>> mTargetBaseValues;
    std::array<SlotMappingData, kSlotCount> mSlots;
    ParamMappingInstrumentData::DefaultMacroLists mDefaultMacros;
    ParamMappingInstrumentData::Records mInstrumentData;
    std::vector<std::pair<float, bool>> mRangeSnapshot;
    std::int32_t mRangeEditMacro = -1;
    std::int32_t mRangeEditMapping = -1;
    bool mRangeEditActive = false;
    bool mUserChangedMacros = false;
    bool mTwoSlotButtonsHeld = false;

    // One mapping as the audio thread evaluates it.
    struct EngineMapping
    {
        static constexpr std::size_t kMaxPoints = 32;
        std::int32_t source = -1;
        std::int32_t target = -1;
        bool direct = false; // a single-mapping source: it sets the base, adds nothing
        bool stepped = false;
        float amount = 0.5f;
        std::uint32_t pointCount = 0;
        std::uint32_t xCount = 0;
        float selector = 0.0f; // the curve's own parameter
        std::array<float, kMaxPoints> x{};
        std::array<float, kMaxPoints> y{};
    };
    struct EngineSnapshot
    {
        std::vector<EngineMapping> mappings; // by source, then mapping index
        std::vector<MappingBaseValue> bases;
        std::vector<MappedTarget> currentValues; // sources' and targets' values when it was built
        std::vector<std::pair<std::int32_t, std::int32_t>> sourceTargets; // (source, target) by mapping index
    };
    // Every change of the model runs inside one: the outermost publishes the engine's snapshot.
    struct PublishScope
    {
        explicit PublishScope(ParamMappingMgr& manager) : mManager(manager)
        {
            ++mManager.mPublishDepth;
            mManager.mEngineDirty = true;
        }
        ~PublishScope()
        {
            if (--mManager.mPublishDepth == 0 && mManager.mEngineDirty)
                mManager.PublishEngineSnapshot();
        }
        PublishScope(const PublishScope&) = delete;
        PublishScope& operator=(const PublishScope&) = delete;
        ParamMappingMgr& mManager;
    };
    void MarkEngineDirty() { mEngineDirty = true; }
    void CollectRetiredSnapshots();
    static float SnapshotValue(const EngineSnapshot& snapshot, const SlotValueCache* cache, std::int32_t id,
                               std::int32_t exceptSource, float sourceValue);
    void ComputeEngineTarget(const EngineSnapshot& snapshot, std::int32_t source, float value,
                             const SlotValueCache* cache, std::int32_t target, MappedTargetList& targets,
                             const MappingBaseValueList& baseValues, int depth) const;
    void CollectEngineMappings(const EngineSnapshot& snapshot, std::int32_t source, float value,
                               const SlotValueCache* cache, MappedTargetList& targets,
                               const MappingBaseValueList& baseValues, int depth) const;

    void SetMappingUnchecked(std::int32_t source, std::int32_t target, std::int32_t mappingIndex);
    // Whether a macro `source` may drive `target`, the targets in `taken` being driven already.
    bool IsAcceptableMacroTarget(std::int32_t source, std::int32_t target, const std::set<std::int32_t>& taken) const;
    const MacroEntry* FindEntry(std::uint32_t slot, const std::string& key) const;
    bool IsMacro(std::int32_t id) const;
    std::int32_t MacroItemCount() const;
    std::int32_t SlotOffsetTarget(std::int32_t value, std::uint32_t slot) const;
    void ResetSlotSelectors(std::uint32_t slot);

    std::map<std::string, double> mFormulaConstants;
    bool mInitDone = false;
    FrameworkIds mFramework;
    std::atomic<EngineSnapshot*> mEngineSnapshot{nullptr};
    mutable std::atomic<std::int32_t> mEngineReaders{0};
    std::vector<EngineSnapshot*> mRetiredSnapshots;
    bool mEngineDirty = false;
    int mPublishDepth = 0;
    std::vector<std::uint32_t> mListening;
    std::array<std::atomic<bool>, kSlotCount> mSuspended{};
    std::array<bool, kSlotCount> mHardwareSelected{};
};

} // namespace Kestova::WrapperLib
