// What the manager hears and answers: the framework parameters' and the mapped targets' changes,
// the reload of the slots after a preset load, a state restore or the end of initialisation, the
// macro names and their defaults, and the small queries of the editor and the controller. Also
// the controller's hand-over of a stored change to the model by the changed parameter's flags.

#include "wrapperlib/src/Macros/ParamMappingMgr.h"

#include "basictools/log/LogForms.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"

#include <algorithm>
#include <cstring>

namespace Kestova::WrapperLib {

namespace {

// Sorts incoming parameter changes and brings the slots back in step after a load.
// RouteParamChange goes by the flags in the parameter's descriptor and OnParamChanged by the ids
// of the framework parameters; the origin number decides in both whether a change is acted on,
// which keeps the manager's own writes from circling. ReloadSlots walks the slots by moving
// mCurrentSlot, the slot that the helpers work on, and then returns to mSelectedSlot, the slot on
// show. Code that moves mCurrentSlot for a moment, as ResetMacroNames does, has to restore it.
constexpr std::int32_t kOriginSystem = 2;
// OnParamChanged and RouteParamChange both drop this origin, so ReloadSlots can set the tab and
// the range mode with it without setting off their handlers.
constexpr std::int32_t kOriginNoMacro = 8;
constexpr std::int32_t kOriginEdit = 10;

bool FromOutside(std::int32_t origin)
{
    // Origins 1 to 9 count as internal. The unsigned comparison puts negative origins outside as
    // well, since -1 becomes the largest unsigned value.
    return origin == 0 || static_cast<std::uint32_t>(origin) >= static_cast<std::uint32_t>(kOriginEdit);
}

} // namespace

// ---- The controller's set-value path ------------------------------------------------------------

bool ParamMappingMgr::RouteParamChange(std::int32_t origin, std::uint32_t paramId, const ParamValue& value)
{
    // Returns true when the change has been dealt with here and false when it is left to the
    // caller. Changes with these origins are never taken; 4 is the one ReloadSlots hands to
    // LoadCurrentSlot.
    switch (origin) {
    case 1:
    case 4:
    case 6:
    case 8:
    case 9:
        return false;
    default:
        break;
    }
    if (!mInitDone)
        return false;
    const auto id = static_cast<std::int32_t>(paramId);
    const ParamDescriptor& d = Descriptor(id);
    const bool isFloat = !value.HoldsData();
    // The flags are tested in a fixed order, so a mappable parameter is treated as a source
    // whatever other flags it has.
    if (d.mMappable && isFloat) {
        PublishScope scope(*this);
        // A source with exactly one mapping is applied with its origin; the others go through the
        // macro path, which is not told the origin.
        if (d.mMappingCount == 1)
            ApplySourceValue(origin, id, value.GetFloat());
        else
            OnMacroValueChanged(id, value.GetFloat());
        return true;
    }
    if ((d.mIsMappingAmount || d.mIsMappingAmountEnv) && isFloat) {
        OnAmountChanged(origin, id);
        return true;
    }
    // Both parameters stand for a target that is found through the source's name and the mapping
    // index. If the mapping has no target, the change still counts as handled.
    if ((d.mIsMappingBaseValue || d.mIsMappingTotalValue) && isFloat) {
        std::int32_t target = -1;
        if (!GetMappingForParamName(d.mMappableParam.str(), target, d.mMappingIndex) || target == -1)
            return true;
        if (d.mIsMappingBaseValue)
            OnBaseValueChanged(origin, target, value.GetFloat());
        else if (mParamManager != nullptr)
            mParamManager->SetParamValue(origin, static_cast<std::uint32_t>(target), value);
        return true;
    }
    if (d.mIsMappingMinValue || d.mIsMappingMaxValue) {
        OnRangeChanged(origin, -1, d.mMappingIndex);
        return true;
    }
    // No float is required here because the name arrives as data. The value is not passed on:
    // OnMacroNameChanged reads it from the parameter, which must already hold the new text.
    if (d.mIsMacroName) {
        OnMacroNameChanged(id);
        return true;
    }
    return false;
}

// True as soon as one target lacks the internal bit; a source whose targets are all internal
// answers false, as does one without mappings.
bool ParamMappingMgr::DrivesHostParameter(std::uint32_t paramId) const
{
    const auto id = static_cast<std::int32_t>(paramId);
    const MappableInfo* info = FindSourceInAnySlot(id);
    for (std::int32_t k = 0; info != nullptr && mCurrentSlot < kSlotCount && k < info->nbMapping; ++k) {
        std::int32_t target = -1;
        if (GetMappingTarget(id, *info, target, k) && target != -1
            && (static_cast<std::uint32_t>(target) & kInternalParamBit) == 0)
            return true;
    }
    return false;
}

// ---- Parameter events --------------------------------------------------------------------------

void ParamMappingMgr::OnParamChanged(std::uint32_t paramId, const ParamValue& value, std::int32_t origin)
{
    if (origin == 6 || origin == kOriginNoMacro)
        return;
    PublishScope scope(*this);
    const auto id = static_cast<std::int32_t>(paramId);
    const float v = value.HoldsData() ? 0.0f : value.GetFloat();
    // An id that the framework has not supplied is kNone; the first test keeps it from matching a
    // paramId of the same value.
    const auto is = [&](std::uint32_t framework) { return framework != kNone && paramId == framework; };
    if (is(mFramework.midiControllerName)) {
        if (origin != 4 && !mBuildingEditor) {
            // The flag marks the reload for as long as it runs; part 0 means no particular part.
            mReloadInProgress = true;
            ReloadSlots(0);
            mReloadInProgress = false;
        }
        return;
    }
    if (is(mFramework.mapAssignModeOn)) {
        // Macro assignment and MIDI assignment exclude each other. Each branch switches the other
        // mode off by writing 0, and as the MIDI branch reacts to values above 0 only, the write
        // does not come back and end this mode.
        if (v > 0.0f) {
            if (mFramework.midiAssign != kNone)
                WriteFloat(kOriginSystem, static_cast<std::int32_t>(mFramework.midiAssign), 0.0f);
            if (mFramework.midiLearnTarget != kNone)
                WriteFloat(kOriginSystem, static_cast<std::int32_t>(mFramework.midiLearnTarget), -1.0f);
            UpdateAssignTarget(-1);
        }
        // Set before the selectors are signalled, because the signal's value is taken from it.
        mMappingInProgress = v > 0.0f;
        // While it is on every selector of a mapped source says so; after it, what it shows.
        if (mSelectedSlot < kSlotCount) {
            const auto& selectors = mSlots[mSelectedSlot].selectors;
            for (const MappingTargetRecord& record : CollectMappingTargets()) {
                const auto views = selectors.find(record.source);
                if (views == selectors.end())
                    continue;
                for (IMappingSelectorView* view : views->second)
                    view->EmitSelectorSignal(SelectorSignal::kParamDefined,
                                             mMappingInProgress ? 1 : (view->HasTarget() ? 1 : 0));
            }
        }
        return;
    }
    // Leaving the range mode ends the range edit. There is no return after it, so a user's change
    // of the mode still reaches the mUserChangedMacros test further down.
    if (is(mFramework.macroMinMaxMode)) {
        if (mBuildingEditor)
            return;
        if (!value.HoldsData() && v == 0.0f)
            EndRangeEdit();
    }
    // Narrower than FromOutside: origin 0 does not pass here. This branch falls through to the
    // later tests as well.
    if (is(mFramework.macroEdited) && static_cast<std::uint32_t>(origin) > 9u) {
        if (mPresetManager != nullptr)
            mPresetManager->CountUsage("Macro", "Edit");
        if (mFramework.currentMapAssignTarget != kNone)
            WriteFloat(kOriginSystem, static_cast<std::int32_t>(mFramework.currentMapAssignTarget), -1.0f);
        if (mMacroPanel != nullptr)
            mMacroPanel->RefreshMacroPanel();
    }
    if (is(mFramework.midiAssign) && v > 0.0f) {
        if (mFramework.mapAssignModeOn != kNone)
            WriteFloat(kOriginSystem, static_cast<std::int32_t>(mFramework.mapAssignModeOn), 0.0f);
        if (mMacroPanel != nullptr)
            mMacroPanel->UpdateMacroSlidersEnabled();
        return;
    }
    if (is(mFramework.mapControllerTab)) {
        if (origin == 4 || mBuildingEditor || value.HoldsData())
            return;
        // The tab's 0..1 range covers three slots: 0.5 * 3 = 1.5 gives slot 1, while 1.0 gives 3
        // and is cut to 2. The inner clamp comes before the cast so that a huge value stays within
        // what the integer can hold.
        const auto slot =
            static_cast<std::uint32_t>(std::clamp(static_cast<std::int32_t>(std::clamp(v * 3.0f, -1.0f, 1.0e6f)), 0, 2));
        // A repeated value for the slot already on show must not reload it.
        if (slot == mSelectedSlot)
            return;
        // Both numbers change before LoadCurrentSlot, which takes no slot argument and so depends
        // on them.
        mSelectedSlot = slot;
        mCurrentSlot = slot;
        LoadCurrentSlot(kOriginSystem, false, false);
        if (mMacroPanel != nullptr)
            mMacroPanel->RefreshMacroPanel();
        if (mFramework.mapAssignModeOn != kNone)
            WriteFloat(kOriginSystem, static_cast<std::int32_t>(mFramework.mapAssignModeOn), 0.0f);
        return;
    }
    // The three select buttons have consecutive ids, and the distance from the first one is the
    // slot number.
    if (mFramework.controllerTabSelect != kNone && paramId >= mFramework.controllerTabSelect
        && paramId < mFramework.controllerTabSelect + 3 && mFramework.mapControllerTab != kNone && !value.HoldsData()) {
        const std::uint32_t b = paramId - mFramework.controllerTabSelect;
        // Button states are not followed during an assignment, so a press made then leaves no held
        // flag behind.
        if (mMappingInProgress) {
            KLOG_AT("gui", LOG_NOTICE, "Cannot process hw event to select slot : mapping in progress");
        } else if (v == 1.0f) {
            mSlots[b].selectButtonHeld = true;
            // Set once the buttons of slots 1 and 2 are down together. It stays set when one of
            // them is let go and clears when all three are up.
            if (mSlots[1].selectButtonHeld && mSlots[2].selectButtonHeld)
                mTwoSlotButtonsHeld = true;
        } else if (v == 0.0f && mSlots[b].selectButtonHeld) {
            mSlots[b].selectButtonHeld = false;
            if (mTwoSlotButtonsHeld && !mSlots[0].selectButtonHeld && !mSlots[1].selectButtonHeld
                && !mSlots[2].selectButtonHeld)
                mTwoSlotButtonsHeld = false;
        }
        const auto tab = static_cast<std::int32_t>(mFramework.mapControllerTab);
        // Writes the tab's own current value back, so the buttons do not change the selected slot
        // here.
        WriteFloat(kOriginSystem, tab, FloatOr(tab, 0.0f));
        return;
    }
    // A user's edit of the macros' own controls (the range mode, the edit flag, the MIDI
    // assignment) counts as a change of the macros: their data is then saved with the preset.
    if (FromOutside(origin) && (is(mFramework.macroMinMaxMode) || is(mFramework.macroEdited) || is(mFramework.midiAssign)))
        mUserChangedMacros = true;
    // A mapped target moved by the host, MIDI or the editor keeps the macros' share. The framework
    // parameters that reach this point map nothing: their change is no target's.
    const bool mapped = std::any_of(mSlots.begin(), mSlots.end(),
                                    [&](const SlotMappingData& data) { return data.listenedTargets.count(id) != 0; });
    // Internal origins are left out: a total that the manager wrote itself must not be taken for a
    // new position of the target.
    if (FromOutside(origin) && mapped && !value.HoldsData())
        OnTargetChanged(origin, id, v);
}

// ---- Reload ------------------------------------------------------------------------------------

void ParamMappingMgr::ReloadSlots(std::uint32_t p)
{
    // Does nothing before the manager is ready and initialised, or while reloads are suspended.
    if (!mReady || mReloadSuspended || !mInitDone)
        return;
    PublishScope scope(*this);
    // An unfinished range edit belongs to the mappings about to be replaced, so it is dropped
    // instead of being ended through EndRangeEdit.
    mRangeSnapshot.clear();
    mRangeEditMacro = -1;
    mRangeEditMapping = -1;
    const JuceKestovaLib::PresetData* edited = mPresetManager != nullptr ? &mPresetManager->GetEditedPreset() : nullptr;
    const JuceKestovaLib::PresetDataId* identity =
        mPresetManager != nullptr ? &mPresetManager->GetEditedPresetId() : nullptr;
    const bool multi = identity != nullptr && identity->mMode == 1;
    const std::size_t partCount = mPresetManager != nullptr ? mPresetManager->GetEditedParts().size() : 0;
    // Parts count from 1, and instrument 0 marks an empty one. p = 0 stands for the whole preset
    // and is never empty in this sense.
    const bool partEmpty = p >= 1 && partCount >= p && edited != nullptr && edited->GetPartInstrument(static_cast<std::int32_t>(p)) == 0;
    const std::int32_t host = mSlots[0].instrument;
    std::vector<std::uint32_t> slots;
    if (host == 1 || host == 60) {
        if (multi || p != 0) {
            slots = {0, 1, 2};
            // Loading an empty part selects the other part's slot: p = 2 empty selects 1, p = 1
            // empty selects 2. A multi loaded whole selects slot 0 only if both parts are filled;
            // otherwise the selection stays as it was.
            if (p == 2 && partEmpty)
                mSelectedSlot = 1;
            else if (p == 1 && partEmpty)
                mSelectedSlot = 2;
            else if (p == 2)
                mSelectedSlot = 2;
            else if (p == 1)
                mSelectedSlot = 1;
            else if (multi && identity->mInstrumentPart1 != 0 && identity->mInstrumentPart2 != 0)
                mSelectedSlot = 0;
        } else {
            slots = {0, 1};
            mSelectedSlot = 1;
        }
    } else {
        slots = {0};
        mSelectedSlot = 0;
    }
    const bool converted = multi && identity->mConvertedFromSingle;
    if (!converted)
        mMacroPickedSinceConversion = false;
    // Names are renewed for a single part that has an instrument, either outside a multi or in one
    // converted from a single in which no macro has been picked since.
    const bool resetNames = p != 0 && !partEmpty && (!multi || (converted && !mMacroPickedSinceConversion));
    bool any = false;
    for (std::uint32_t s : slots) {
        mCurrentSlot = s;
        const bool m = PresetHasMacroMappings(static_cast<std::int32_t>(s));
        const bool h = PresetHasHardwareMappings(static_cast<std::int32_t>(s));
        any = any || m;
        bool applyDefaults = false;
        bool applyMacroDefaults = false;
        // The hardware defaults mostly fill in where the preset brings no hardware mappings. The
        // exceptions get them regardless: slots 1 and 2 when one part of a multi is loaded, and
        // slot 0 outside a multi.
        if (multi && p != 0) {
            applyDefaults = s != 0 || !h;
            applyMacroDefaults = !m;
        } else if (multi) {
            applyDefaults = !h;
            applyMacroDefaults = !m;
        } else if (s == 0) {
            applyDefaults = true;
            applyMacroDefaults = !m;
        } else {
            applyDefaults = !h;
            applyMacroDefaults = !h && !m;
        }
        // A preset without macro mappings (one made before macros existed, the initial sound)
        // keeps its macros empty: the default macros come only when the user asks ("Automap").
        static_cast<void>(applyMacroDefaults);
        LoadCurrentSlot(4, applyDefaults, false);
    }
    // Has to wait for the loop, since it looks up the hardware targets of slots 1 and 2.
    if (resetNames)
        ResetMacroNames(multi ? static_cast<std::int32_t>(p) : 0);
    mCurrentSlot = mSelectedSlot;
    // The loop ends on the last slot of the list. With several slots the selected one is therefore
    // loaded once more, this time without defaults; a lone slot has just been loaded.
    if (slots.size() == 1) {
        mCurrentSlot = mSelectedSlot = slots.front();
    } else {
        LoadCurrentSlot(4, false, false);
    }
    // The inverse of the tab decoding in OnParamChanged: slot 2 is written as about 0.667, which
    // times 3 gives 2 again.
    if (mFramework.mapControllerTab != kNone)
        WriteFloat(kOriginNoMacro, static_cast<std::int32_t>(mFramework.mapControllerTab),
                   static_cast<float>(mSelectedSlot) * 0.33333334f);
    float mode = 0.0f;
    if (mFramework.macroMinMaxMode != kNone && ReadFloat(static_cast<std::int32_t>(mFramework.macroMinMaxMode), mode)
        && mode > 0.0f)
        WriteFloat(kOriginNoMacro, static_cast<std::int32_t>(mFramework.macroMinMaxMode), 0.0f);
    // Set after the names, as renaming a macro can raise the flag. What remains is whether a
    // reloaded slot has macro mappings of its own.
    mUserChangedMacros = any;
    if (mMacroPanel != nullptr)
        mMacroPanel->UpdateMacroSlidersEnabled();
}

// ---- Names -------------------------------------------------------------------------------------

void ParamMappingMgr::OnMacroNameChanged(std::int32_t n)
{
    // Names are skipped while the editor is being built; SetBuildingEditor goes through them once
    // it is done.
    if (mBuildingEditor || n == -1 || !Descriptor(n).mIsMacroName)
        return;
    std::int32_t s = -1;
    if (!mDescriptors->GetSlotIdFromParamId(static_cast<std::uint32_t>(n), s) || s < 0 || s >= 3)
        return;
    SlotMappingData& data = mSlots[static_cast<std::size_t>(s)];
    const auto found = std::find(data.macroNameParams.begin(), data.macroNameParams.end(), n);
    if (found == data.macroNameParams.end())
        return;
    // The position in macroNameParams is also the macro's index in macroNames and macroParams.
    // Those lists may be shorter, so each is checked on its own.
    const auto k = static_cast<std::size_t>(found - data.macroNameParams.begin());
    mUserChangedMacros = true;
    std::string name;
    if (const ParamInterface* param = FindParam(n)) {
        const ParamValue& value = param->GetValue();
        const auto* bytes = reinterpret_cast<const char*>(value.GetDataBytes());
        // The data need not end with a zero byte, so the search for one stops at the byte count.
        // Without data the name becomes empty.
        if (bytes != nullptr)
            name.assign(bytes, strnlen(bytes, static_cast<std::size_t>(value.GetByteCount())));
    }
    if (k < data.macroNames.size())
        data.macroNames[k] = name;
    if (k < data.macroParams.size()) {
        const std::int32_t m = data.macroParams[k];
        RefreshSelectors(m, -1, -1);
        UpdateSourceTitle(m);
        // The selectors of the sources that drive the macro (a hardware control) name it too.
        std::vector<MappingAmountInfo> records;
        GetAllMappablesAndAmountsForMapped(m, records);
        for (const MappingAmountInfo& record : records)
            if (record.source != -1)
                RefreshSelectors(record.source, m, -1);
    }
}

// Links the first four macros of slot 0 to what the hardware controls of the parts drive. Mode 1
// takes slot 1 and mode 2 takes slot 2, while mode 0 takes both; the fixed names are written in
// modes 0 and 1 but not in 2.
void ParamMappingMgr::ResetMacroNames(std::int32_t mode)
{
    PublishScope scope(*this);
    const std::uint32_t savedCurrent = mCurrentSlot;
    const std::uint32_t savedSelected = mSelectedSlot;
    mCurrentSlot = 0;
    mSelectedSlot = 0;
    static const char* const kNames[] = {"Brightness", "Timbre", "Time", "Movement"};
    static const std::uint32_t kHardware[] = {1, 3, 5, 7};
    for (std::size_t i = 0; i < 4 && i < mSlots[0].macroParams.size(); ++i) {
        if (FindEntry(0, MacroEntryName(i)) == nullptr)
            continue;
        SetEditedMacroIndex(static_cast<std::int32_t>(i));
        if (mode == 0 || mode == 1) {
            // GetHardwareTarget reads from mCurrentSlot, so the slot is switched for the lookup
            // and set back to 0 before the assignment, which is for a macro of slot 0.
            mCurrentSlot = 1;
            const std::int32_t t = GetHardwareTarget(kHardware[i]);
            mCurrentSlot = 0;
            AssignParamToMacro(t);
            if (i < mSlots[0].macroNameParams.size())
                WriteText(kOriginSystem, mSlots[0].macroNameParams[i], kNames[i]);
        }
        if (mode == 0 || mode == 2) {
            mCurrentSlot = 2;
            const std::int32_t t = GetHardwareTarget(kHardware[i]);
            mCurrentSlot = 0;
            AssignParamToMacro(t);
        }
    }
    mCurrentSlot = savedCurrent;
    mSelectedSlot = savedSelected;
}

// Follows two links: from the hardware control at position j to the parameter it drives, and from
// there to that parameter's own target. A break in either link gives -1.
std::int32_t ParamMappingMgr::GetHardwareTarget(std::uint32_t j)
{
    const MacroEntry* entry = FindEntry(mCurrentSlot, "__HW_Mapped__");
    if (entry == nullptr || j >= entry->sources.size() || entry->sources[j] == -1)
        return -1;
    std::int32_t t = -1;
    if (!GetMappingForParam(entry->sources[j], t) || t == -1)
        return -1;
    std::int32_t t2 = -1;
    return GetMappingForParam(t, t2) ? t2 : -1;
}

// ---- Queries -----------------------------------------------------------------------------------

std::vector<ParamMappingMgr::MappingTargetRecord> ParamMappingMgr::CollectMappingTargets() const
{
    std::vector<MappingTargetRecord> records;
    if (mCurrentSlot >= kSlotCount)
        return records;
    for (const auto& [key, entry] : mSlots[mCurrentSlot].macros) {
        if (key == "__Mapped__")
            continue;
        std::int32_t position = 0;
        for (std::size_t j = 0; j < entry.sources.size() && j < entry.mappingParams.size(); ++j) {
            // Hardware sources are followed one step further than macros, so their records hold
            // both the parameter driven and its target. A macro's record reads its target from the
            // mapping parameter and has -1 in third place.
            if (key == "__HW_Mapped__") {
                const std::int32_t s = entry.sources[j];
                std::int32_t t = -1;
                if (s == -1 || !GetMappingForParam(s, t))
                    t = -1;
                std::int32_t t2 = -1;
                if (t == -1 || !GetMappingForParam(t, t2))
                    t2 = -1;
                // Counts the mappings of one source, which must lie next to each other: sources 5,
                // 5, 7 get positions 0, 1, 0. An unset source has position 0.
                position = (s == -1 || j == 0 || s != entry.sources[j - 1]) ? 0 : position + 1;
                records.push_back({s, t, t2, position});
            } else {
                records.push_back({entry.sources[j], ReadInt32(entry.mappingParams[j]), -1, static_cast<std::int32_t>(j)});
            }
        }
    }
    return records;
}

// Copies the entry from slot 0, whichever slot is on show; the variant below looks in the selected
// slot. Without an edited macro, or without an entry for it, `out` is left untouched.
bool ParamMappingMgr::GetEditedMacroEntry(MacroEntry& out) const
{
    const std::int32_t k = GetEditedMacroIndex();
    const MacroEntry* entry = k >= 0 ? FindEntry(0, MacroEntryName(static_cast<std::size_t>(k))) : nullptr;
    if (entry == nullptr)
        return false;
    out = *entry;
    return true;
}

bool ParamMappingMgr::GetEditedMacroEntryOfSelectedSlot(MacroEntry& out) const
{
    if (mSelectedSlot >= kSlotCount)
        return false;
    const std::int32_t k = GetEditedMacroIndex();
    const MacroEntry* entry = k >= 0 ? FindEntry(mSelectedSlot, MacroEntryName(static_cast<std::size_t>(k))) : nullptr;
    if (entry == nullptr)
        return false;
    out = *entry;
    return true;
}

bool ParamMappingMgr::MacroHasTargets(std::uint32_t k) const
{
    return IsMacroMapped(static_cast<std::int32_t>(k));
}

// The id travels as a float parameter value; other code here writes -1 to the same parameter to
// clear it.
void ParamMappingMgr::SetAssignTargetParam(std::int32_t id)
{
    if (mFramework.currentMapAssignTarget != kNone)
        WriteFloat(kOriginSystem, static_cast<std::int32_t>(mFramework.currentMapAssignTarget), static_cast<float>(id));
}

void ParamMappingMgr::AnnounceAssignment(std::int32_t id, bool flag)
{
    if (mFramework.macroAssignedChanged == kNone || mParamManager == nullptr)
        return;
    // The data are two 32-bit words, the id and then 0 or 1. Whoever reads the parameter depends
    // on this order and size.
    const std::int32_t words[2] = {id, flag ? 1 : 0};
    ParamValue data;
    data.SetData(words, sizeof(words));
    mParamManager->SetParamValue(kOriginSystem, mFramework.macroAssignedChanged, data);
}

void ParamMappingMgr::SetBuildingEditor(bool building)
{
    // Set before the refresh because OnMacroNameChanged returns at once while it is true: the
    // names are brought up to date by the call with false, the selectors by both.
    mBuildingEditor = building;
    for (const MappingTargetRecord& record : CollectMappingTargets())
        RefreshSelectors(record.source, record.target, record.position);
    if (mSelectedSlot < kSlotCount) {
        // Loops over a copy, so the iteration does not depend on the slot's list staying unchanged
        // during the calls.
        const std::vector<std::int32_t> names = mSlots[mSelectedSlot].macroNameParams;
        for (std::int32_t n : names)
            OnMacroNameChanged(n);
    }
}

} // namespace Kestova::WrapperLib
