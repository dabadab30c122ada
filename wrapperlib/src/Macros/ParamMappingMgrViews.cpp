// The mapping manager's side of the editor's macro widgets: the selectors registered per source,
// what each shows after a mapping changed or a slot was loaded, and their indicators.

#include "wrapperlib/src/Macros/ParamMappingMgr.h"

#include "jucekestovalib/src/Midi/IMidiAssignmentManager.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"

#include <algorithm>

namespace Kestova::WrapperLib {

namespace {

// Slot part of a parameter id. The internal bit is cleared first, so an internal id gives the same
// slot as its plain counterpart: 2 * kParamIdsPerSlot + 5 yields 2 with or without the bit.
// Callers must rule out -1 beforehand, because it would be divided like a real id.
std::int32_t SlotOfSource(std::int32_t id)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(id) & ~kInternalParamBit) / kParamIdsPerSlot);
}

} // namespace

// Adds a selector to the list of a source, which must already exist in slot 0; no list is created
// here, and an unknown source gives false. Registering the same selector twice succeeds but stores
// it once. Only the pointer is kept and later called through, so the selector has to be
// unregistered before it is destroyed.
bool ParamMappingMgr::RegisterSelector(std::int32_t source, IMappingSelectorView* selector)
{
    if (selector == nullptr)
        return false;
    auto found = mSlots[0].selectors.find(source);
    if (found == mSlots[0].selectors.end())
        return false;
    if (std::find(found->second.begin(), found->second.end(), selector) == found->second.end())
        found->second.push_back(selector);
    return true;
}

// Looks in all slots, not just the one that RegisterSelector fills. A list that becomes empty
// stays in the map, since registering for that source again depends on finding it.
void ParamMappingMgr::UnregisterSelector(std::int32_t source, IMappingSelectorView* selector)
{
    for (SlotMappingData& data : mSlots) {
        auto found = data.selectors.find(source);
        if (found == data.selectors.end())
            continue;
        auto& views = found->second;
        views.erase(std::remove(views.begin(), views.end(), selector), views.end());
    }
}

std::size_t ParamMappingMgr::GetSelectorCount(std::int32_t source) const
{
    std::size_t count = 0;
    for (const SlotMappingData& data : mSlots) {
        const auto found = data.selectors.find(source);
        if (found != data.selectors.end())
            count += found->second.size();
    }
    return count;
}

// Clears what the selectors show; their registration and the mappings themselves stay as they are.
void ParamMappingMgr::ResetSlotSelectors(std::uint32_t slot)
{
    if (slot >= kSlotCount)
        return;
    for (auto& [id, views] : mSlots[slot].selectors) {
        for (IMappingSelectorView* view : views)
            view->ClearMapping();
    }
}

// Makes the selectors of source M show that its mapping number k now points to T, where T of -1
// means the mapping was removed. The lists come from the slot encoded in M, not from the current
// slot, and nothing happens unless that slot knows M both as a mappable and as a source with
// selectors.
void ParamMappingMgr::RefreshSelectors(std::int32_t M, std::int32_t T, std::int32_t k)
{
    if (M == -1)
        return;
    const std::int32_t slot = SlotOfSource(M);
    if (slot < 0 || slot >= static_cast<std::int32_t>(kSlotCount))
        return;
    SlotMappingData& data = mSlots[static_cast<std::size_t>(slot)];
    const auto source = data.mappables.find(M);
    const auto views = data.selectors.find(M);
    if (source == data.mappables.end() || views == data.selectors.end() || views->second.empty())
        return;
    const MappableInfo& info = source->second;
    std::string name;
    std::string prefix;
    // With no target both strings stay empty, which the loop below shows as an undefined mapping.
    if (T != -1) {
        const std::int32_t targetSlot = SlotOfSource(T);
        if (info.family != nullptr && targetSlot >= 0 && targetSlot < 3)
            prefix = info.family->slotPrefixes[targetSlot];
        std::string partsPrefix;
        GetParamDisplayNameParts(T, name, partsPrefix);
        prefix += partsPrefix;
    }
    const bool assignMode = mFramework.mapAssignModeOn != kNone
                            && FloatOr(static_cast<std::int32_t>(mFramework.mapAssignModeOn), 0.0f) > 0.0f;
    const bool macroSource = IsMacro(M);
    // The macro's own name, for the selectors that show the macro itself.
    std::string macroName;
    // Macro positions count from 1 while the names count from 0, so macro 3 takes macroNames[2].
    // An empty or missing name falls back to the descriptor's display name.
    if (std::int32_t number = -1; macroSource && GetMacroPosition(M, number) && number >= 1) {
        const auto p = static_cast<std::size_t>(number - 1);
        if (p < data.macroNames.size())
            macroName = data.macroNames[p];
    }
    if (macroSource && macroName.empty())
        macroName = Descriptor(M).mDisplayName;
    for (IMappingSelectorView* view : views->second) {
        const std::int32_t index = view->GetMappingIndex();
        // A selector without an index shows the macro itself when the source is one. Otherwise it
        // stands for the mapping only if the source has a single one; with several, it is left as
        // it is because it can't tell which one is meant.
        if (index == -1 && macroSource) {
            view->ShowMapping(macroName, !macroName.empty());
        } else if (index == k || (index == -1 && info.nbMapping == 1)) {
            const bool has = !name.empty();
            // The prefix is added only to a real name, otherwise a removed mapping would still
            // show its prefix.
            const std::string text = view->ShowsPrefix() ? (has ? prefix + name : std::string()) : name;
            view->ShowMapping(text, has);
            if (!assignMode)
                view->EmitSelectorSignal(SelectorSignal::kParamDefined, has ? 1 : 0);
        }
    }
    // The macro concerned is the target if there is one, else the source. When T is an ordinary
    // parameter, no signal goes out even if M is a macro.
    const std::int32_t macro = T != -1 ? T : M;
    if (IsMacro(macro)) {
        bool any = false;
        if (std::int32_t number = -1; GetMacroPosition(macro, number) && number >= 1) {
            const MacroEntry* entry = FindEntry(0, MacroEntryName(static_cast<std::size_t>(number - 1)));
            // One set mapping in the macro's slot 0 entry is enough for the macro to count as
            // defined; a missing entry counts as not defined.
            if (entry != nullptr)
                any = std::any_of(entry->mappingParams.begin(), entry->mappingParams.end(),
                                  [&](std::int32_t id) { return ReadInt32(id) != -1; });
        }
        for (IMappingSelectorView* view : views->second)
            view->EmitSelectorSignal(SelectorSignal::kAssociatedMacroDefined, any ? 1 : 0);
    }
}

// Recomputes the step and polarity indicators of the selectors in the current slot from the
// collected mapping targets and the keyboard configuration.
void ParamMappingMgr::RefreshSelectorStates()
{
    if (mCurrentSlot >= kSlotCount)
        return;
    const SlotMappingData& data = mSlots[mCurrentSlot];
    // The selected controller keyboard's configuration: a control it assigns shows what its
    // target's target takes (two steps for a switch, bipolar for a centred parameter) and may be
    // clicked.
    const JuceKestovaLib::MidiAssignmentConfig::ParamTable* keyboard =
        mMidiAssignmentManager != nullptr ? &mMidiAssignmentManager->GetCurrentConfig(true).GetParamTable() : nullptr;
    // Stays null for an instrument number out of range, in which case no selector is marked
    // bipolar.
    const ParamMappingInstrumentData* instrument =
        data.instrument >= 0 && data.instrument < kMappingInstrumentCount
            ? &mInstrumentData.at(static_cast<std::size_t>(data.instrument))
            : nullptr;
    for (const MappingTargetRecord& record : CollectMappingTargets()) {
        const auto views = data.selectors.find(record.source);
        if (views == data.selectors.end())
            continue;
        // Both indicators are reset before the tests below can skip the record, or a selector
        // would keep the look of an earlier target. If a source occurs in several records, the
        // last one decides.
        for (IMappingSelectorView* view : views->second) {
            view->EmitSelectorSignal(SelectorSignal::kNbDiscretizationSteps, 0);
            view->EmitSelectorSignal(SelectorSignal::kBipolar, 0);
        }
        if (keyboard == nullptr || record.secondTarget == -1)
            continue;
        const auto assigned = keyboard->find(record.source);
        // Only controls assigned as controllers by the keyboard go on; other kinds keep the reset
        // state.
        if (assigned == keyboard->end() || assigned->second.kind != JuceKestovaLib::kMidiAssignmentController)
            continue;
        const ParamDescriptor& d = Descriptor(record.secondTarget);
        // Bipolar parameters are listed by descriptor name, separately for each instrument.
        const bool bipolar = instrument != nullptr
                             && std::find(instrument->bipolarParams.begin(), instrument->bipolarParams.end(), d.mName)
                                    != instrument->bipolarParams.end();
        const bool twoSteps = d.GetItemTexts().size() == 2;
        for (IMappingSelectorView* view : views->second) {
            if (bipolar)
                view->EmitSelectorSignal(SelectorSignal::kBipolar, 1);
            if (twoSteps)
                view->EmitSelectorSignal(SelectorSignal::kNbDiscretizationSteps, 2);
            // Clicks are switched on only where the selector was built to take them.
            if (view->AcceptsClicks())
                view->EnableClicks();
        }
    }
}

} // namespace Kestova::WrapperLib
