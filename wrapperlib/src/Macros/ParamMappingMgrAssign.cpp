// How mappings change: the one operation that sets or clears a mapping (its undo step, the rule
// that a parameter belongs to at most one macro mapping, the reset of the mapping's helper
// parameters), the gestures of assignment mode that lead to it, and the forwarding of a
// single-mapping source's value to its target.

#include "wrapperlib/src/Macros/ParamMappingMgr.h"

#include "basictools/log/LogForms.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "wrapperlib/src/actions/IParamAction.h"

#include <algorithm>

namespace Kestova::WrapperLib {

namespace {

// Origins tag writes and value changes. ApplySourceValue counts an origin as an edit when it is at
// or above kOriginEdit in an unsigned comparison, so a new constant above 10 would also record
// undo steps.
constexpr std::int32_t kOriginSystem = 2;
constexpr std::int32_t kOriginNoMacro = 8;
constexpr std::int32_t kOriginForward = 9;
constexpr std::int32_t kOriginEdit = 10;

std::int32_t SlotOfId(std::int32_t id)
{
    // The internal bit is cleared first, so an internal parameter lands in the same slot as a
    // plain one with the same remaining bits. The id -1 has no meaningful slot and must be
    // rejected before this call.
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(id) & ~kInternalParamBit) / kParamIdsPerSlot);
}

} // namespace

// ---- Small helpers shared by the behaviour ------------------------------------------------------

const MacroEntry* ParamMappingMgr::FindEntry(std::uint32_t slot, const std::string& key) const
{
    // An out-of-range slot gives null instead of indexing past mSlots. The pointer refers into the
    // slot's own map, so it must not be kept beyond the entry's removal.
    if (slot >= kSlotCount)
        return nullptr;
    const auto found = mSlots[slot].macros.find(key);
    return found != mSlots[slot].macros.end() ? &found->second : nullptr;
}

bool ParamMappingMgr::IsMacro(std::int32_t id) const
{
    // The id -1 stands for "no parameter" and is turned away before the descriptor lookup. A
    // mappable parameter with exactly one mapping is a plain forwarding source, not a macro.
    if (id == -1)
        return false;
    const ParamDescriptor& d = Descriptor(id);
    return d.mMappable && d.mMappingCount > 1;
}

std::int32_t ParamMappingMgr::MacroItemCount() const
{
    // Without a macroEdited parameter the count is zero, so the loop in SetMappingUnchecked that
    // clears a target from other macros has nothing to visit.
    if (mFramework.macroEdited == kNone)
        return 0;
    return static_cast<std::int32_t>(Descriptor(static_cast<std::int32_t>(mFramework.macroEdited)).GetItemCount());
}

// A macro mapping's stored value as an identifier: macro families store full identifiers, so
// the value is the target in every slot.
std::int32_t ParamMappingMgr::SlotOffsetTarget(std::int32_t value, std::uint32_t) const
{
    return value;
}

// ---- Setting a mapping -------------------------------------------------------------------------

void ParamMappingMgr::SetMapping(std::int32_t source, std::int32_t target, std::int32_t mappingIndex)
{
    // The scope spans the whole change, including the clears that SetMappingUnchecked makes by
    // calling itself. ApplySourceValue opens another one inside it, so scopes have to nest.
    PublishScope scope(*this);
    SetMappingUnchecked(source, target, mappingIndex);
}

// Points mapping i of source M at T, or clears it when T is -1. The order matters: the old target
// is read and the undo step recorded before the store, then the old target is released, the new
// one set up and the selectors and titles refreshed.
void ParamMappingMgr::SetMappingUnchecked(std::int32_t M, std::int32_t T, std::int32_t i)
{
    const MappableInfo* own = FindSourceInOwnSlot(M);
    if (own == nullptr || own->family == nullptr)
        return;
    // Index -1 means "the only mapping", so it is accepted just for a source that has exactly one.
    // For a macro it would be ambiguous and the call does nothing.
    if (i == -1) {
        if (own->nbMapping != 1)
            return;
        i = 0;
    }
    if (i < 0 || i >= own->nbMapping)
        return;
    const bool macro = own->nbMapping > 1;
    std::int32_t d = EffectiveSlot(*own);
    // A slot fixed by the family wins over the source's effective slot. The result d decides how
    // stored target values are read and written below.
    if (own->family->destSlot != kDestSlotCurrent)
        d = own->family->destSlot;
    std::int32_t P = -1;
    MappingAmountInfo R;
    // P receives the parameter that stores the target, R the helper parameters (amount, minimum,
    // maximum, total) of this one mapping.
    if (!GetMappingSlotInfo(M, i, P, R))
        return;
    mUserChangedMacros = true;
    std::int32_t old = ReadInt32(P);
    // Stored targets are relative to slot d unless the family accepts any slot. With d = 2, a
    // stored 5 becomes 2 * kParamIdsPerSlot + 5, a full identifier that can be compared with T.
    if (old != -1 && d != kDestSlotAny)
        old = static_cast<std::int32_t>(static_cast<std::uint32_t>(old) + static_cast<std::uint32_t>(d) * kParamIdsPerSlot);

    if (mPresetManager != nullptr && old != T) {
        // Undo and redo call SetMapping themselves, so recording while the undo system navigates
        // would add new steps during a replay. A clear made by the recursion below also passes
        // here and records its own step.
        if (JuceKestovaLib::IUndoSystem* undo = mPresetManager->GetUndoSystem(); undo != nullptr && !undo->IsNavigating()) {
            const std::string label =
                GetParamDisplayName(M, true) + " : " + GetParamDisplayName(old, true) + " --> " + GetParamDisplayName(T, true);
            // The steps capture plain identifiers and the resolved index, not own or R, because
            // those belong to this call. They also capture this, so the manager must outlive them.
            undo->AddLambdaChange(
                [this, M, T, i] {
                    SetMapping(M, T, i);
                    UpdateAssignTarget(M);
                    return true;
                },
                [this, M, old, i] {
                    SetMapping(M, old, i);
                    UpdateAssignTarget(M);
                    return true;
                },
                label);
        }
    }

    // The store comes before any value is applied, so the lookups made by ApplySourceValue and the
    // calls after it see the new mapping.
    StoreMappingTarget(P, d, T);

    if (old != -1) {
        const float v = FloatOr(old, 0.0f);
        if (!macro) {
            // The released target is handed on as a source in its own right. If it has no target
            // of its own, ApplySourceValue returns without forwarding anything.
            ApplySourceValue(kOriginSystem, old, GetOrAddBaseValue(old, v));
        } else {
            // The old target's value v was read before this reset, so OnTargetChanged receives the
            // value from before the helper parameters are cleared.
            ResetMappingSlotParams(R);
            OnTargetChanged(kOriginSystem, old, v);
        }
    }
    if (T != -1) {
        // The insertion reports true just for a target new to this slot's set, so mapping the same
        // target again does not register the listener twice.
        if (mCurrentSlot < kSlotCount && mSlots[mCurrentSlot].listenedTargets.insert(T).second && mParamManager != nullptr
            && FindParam(T) != nullptr)
            mParamManager->RegisterParamListener(static_cast<std::uint32_t>(T), this);
        if (!macro) {
            ApplySourceValue(kOriginSystem, T, GetOrAddBaseValue(T, FloatOr(T, 0.0f)));
        } else {
            // A parameter belongs to one macro mapping at most, in every slot.
            const std::int32_t macros = MacroItemCount();
            for (std::uint32_t s = 0; s < kSlotCount; ++s) {
                for (std::int32_t n = 1; n <= macros; ++n) {
                    const MacroEntry* entry = FindEntry(s, MacroEntryName(static_cast<std::size_t>(n - 1)));
                    if (entry == nullptr)
                        continue;
                    // Walking a copy keeps the loop's bounds and identifiers independent of
                    // whatever the recursive clear does to the stored entry.
                    const MacroEntry copy = *entry;
                    for (std::size_t j = 0; j < copy.mappingParams.size(); ++j) {
                        // P already holds T from the store above. Without this skip the mapping
                        // just made would be cleared again.
                        if (copy.mappingParams[j] == P)
                            continue;
                        const std::int32_t v = ReadInt32(copy.mappingParams[j]);
                        if (v == -1 || v != T || j >= copy.sources.size())
                            continue;
                        // The mapping index of position j within its source.
                        std::int32_t index = 0;
                        // Counts earlier positions with the same source. For sources A, A, B, A,
                        // position 3 gives index 2 and position 2 gives index 0.
                        for (std::size_t q = 0; q < j; ++q)
                            index += copy.sources[q] == copy.sources[j] ? 1 : 0;
                        // Passing -1 skips the branch for a new target, so this clear does not
                        // start another search for duplicates.
                        SetMappingUnchecked(copy.sources[j], -1, index);
                    }
                }
            }
            ResetMappingSlotParams(R);
            // The new mapping starts from the target's present value with full amount and the
            // range 0 to 1. OnRangeChanged follows the four writes so that it finds all of them in
            // place.
            WriteFloat(kOriginNoMacro, R.totalValueParam, FloatOr(T, 0.0f));
            WriteFloat(kOriginNoMacro, R.amountParam, 1.0f);
            WriteFloat(kOriginNoMacro, R.minValueParam, 0.0f);
            WriteFloat(kOriginNoMacro, R.maxValueParam, 1.0f);
            OnRangeChanged(kOriginSystem, -1, i);
        }
    }
    RefreshSelectors(M, T, i);
    UpdateSourceTitle(M);
    // M may itself be the target of another source, whose selector then shows something that
    // depends on M. The first such record is refreshed and the search stops.
    for (const MappingTargetRecord& record : CollectMappingTargets()) {
        if (record.target == M) {
            RefreshSelectors(record.source, M, i);
            break;
        }
    }
    if (mMacroPanel != nullptr)
        mMacroPanel->RefreshMacroPanel();
}

void ParamMappingMgr::StoreMappingTarget(std::int32_t m, std::int32_t d, std::int32_t t)
{
    // A cleared mapping must stay -1, so it bypasses the slot arithmetic. Slot 0 and "any slot"
    // also store the identifier unchanged.
    if (t != -1 && d != 0 && d != kDestSlotAny) {
        std::int32_t s = -1;
        // A target from a foreign slot is logged and refused before the write, which leaves the
        // stored value as it was.
        if (!mDescriptors->GetSlotIdFromParamId(static_cast<std::uint32_t>(t), s) || (s != d && s != 0)) {
            KLOG_AT("parameters", LOG_ERROR, "Can't set mapping: paramid ", t, " doesn't belong to slot ", d);
            return;
        }
        // Turns a full identifier into a slot-relative one: for slot 2, 2 * kParamIdsPerSlot + 5
        // is stored as 5.
        t = static_cast<std::int32_t>(static_cast<std::uint32_t>(t) - static_cast<std::uint32_t>(s) * kParamIdsPerSlot);
    }
    WriteInt32(kOriginSystem, m, t);
}

// ---- Assignment mode ---------------------------------------------------------------------------

void ParamMappingMgr::AssignParamToMacro(std::int32_t a)
{
    if (a == -1)
        return;
    PublishScope scope(*this);
    MacroEntry entry;
    if (!GetEditedMacroEntryOfSelectedSlot(entry))
        return;
    if (mSelectedSlot != 0 && SlotOfId(a) == 0) {
        KLOG_AT("macro", LOG_WARNING, "Cannot assign main parameter on a macro of a part.");
        return;
    }
    // A parameter this macro already drives is merely selected. No mapping changes, so no undo
    // step arises and the macro does not hold it twice.
    for (std::int32_t id : entry.mappingParams) {
        if (ReadInt32(id) == a) {
            SetAssignTargetParam(a);
            if (mMacroPanel != nullptr)
                mMacroPanel->RefreshMacroPanel();
            return;
        }
    }
    // The first mapping of the run of empty mappings at the end; a macro whose last mapping is
    // used is full.
    std::size_t b = entry.mappingParams.size();
    // With targets 10, -1, 20, -1, -1 the scan goes from 5 down to 3, the first empty mapping
    // after 20. The gap at index 1 is not filled.
    while (b > 0 && ReadInt32(entry.mappingParams[b - 1]) == -1)
        --b;
    if (b == entry.mappingParams.size() || entry.sources.empty())
        return;
    const std::int32_t c = entry.sources.front();
    mAssignTargetParamId = c;
    SetMapping(c, a, static_cast<std::int32_t>(b));
    SetAssignTargetParam(a);
    if (mMacroPanel != nullptr) {
        mMacroPanel->LeaveAssignMode();
        mMacroPanel->UpdateMacroSlidersEnabled();
    }
}

// Returns whether the target name resolved, not whether the mapping was accepted. An unknown
// target name still reaches SetMapping, with -1, and so clears the mapping.
bool ParamMappingMgr::SetMappingByName(const std::string& sourceName, const std::string& targetName, std::int32_t k,
                                       std::int32_t depth)
{
    PublishScope scope(*this);
    if (mFramework.mapAssignModeOn != kNone)
        WriteFloat(kOriginSystem, static_cast<std::int32_t>(mFramework.mapAssignModeOn), 0.0f);
    std::int32_t b = -1;
    if (!ResolveName(0, sourceName, b))
        return false;
    const MappableInfo* own = FindSourceInOwnSlot(b);
    if (own == nullptr || own->family == nullptr)
        return false;
    const std::int32_t f = own->family->destSlot >= 0 ? own->family->destSlot : EffectiveSlot(*own);
    std::int32_t g = -1;
    bool answer = false;
    if (ResolveName(f, targetName, g)) {
        answer = true;
        // Follows existing mappings from the named target, up to depth steps. If A maps to B and B
        // to C, naming A with depth 1 gives B and with depth 2 gives C. A link without a target
        // ends in -1, and the step limit stops circular mappings.
        for (int step = 0; depth > 0 && g != -1 && Descriptor(g).mMappable && step < MappingLimits::kMaxChainSteps; ++step) {
            std::int32_t next = -1;
            g = GetMappingForParam(g, next) ? next : -1;
            --depth;
        }
    } else {
        g = -1;
    }
    SetMapping(b, g, k);
    // A selector edits the preset as a whole.
    if (mPresetManager != nullptr)
        mPresetManager->SetCurrentPart(0, -1);
    return answer;
}

std::int32_t ParamMappingMgr::StartAssignFromSelector(const std::string& sourceName)
{
    std::int32_t source = -1;
    if (!ResolveName(0, sourceName, source))
        return -1;
    if (mFramework.mapAssignModeOn != kNone)
        WriteFloat(kOriginSystem, static_cast<std::int32_t>(mFramework.mapAssignModeOn), 1.0f);
    std::int32_t b = UpdateAssignTarget(source);
    if (SourceTargetsMacro(source)) {
        mAssignTargetParamId = -1;
        return -1;
    }
    if (SourceTargetsPlainParam(source) && mCurrentSlot < kSlotCount) {
        const MappableInfo* info = FindSourceInAnySlot(source);
        std::int32_t target = -1;
        // The source is stored as the assign target, while the parameter it drives is the one
        // selected and later written to the MIDI learn parameter.
        if (info != nullptr && GetMappingTarget(source, *info, target, 0)) {
            mAssignTargetParamId = source;
            b = target;
            SetAssignTargetParam(b);
        }
    }
    if (b != -1 && mFramework.midiLearnTarget != kNone)
        WriteFloat(kOriginSystem, static_cast<std::int32_t>(mFramework.midiLearnTarget), static_cast<float>(b));
    return -1;
}

void ParamMappingMgr::ServeSingleMappingSource(std::int32_t id)
{
    // A control that cannot be a target itself serves its own target...
    const auto targetOf = [this](std::int32_t source) {
        std::int32_t target = -1;
        const MappableInfo* info = FindSourceInAnySlot(source);
        return info != nullptr && GetMappingTarget(source, *info, target, 0) ? target : -1;
    };
    const bool slotKnown = mCurrentSlot < kSlotCount;
    if (slotKnown) {
        // An existing target is reused as it stands, so selecting an already mapped control
        // changes no mapping.
        if (const std::int32_t target = targetOf(id); target != -1) {
            mAssignTargetParamId = target;
            return;
        }
    }
    // ...or, without one, takes the first free assignable source of the selected slot.
    const auto slot = (static_cast<std::uint32_t>(id) & ~kInternalParamBit) / kParamIdsPerSlot;
    if (slot >= kSlotCount)
        return;
    std::vector<std::int32_t> candidates;
    for (const auto& [c, info] : mSlots[slot].mappables) {
        const ParamDescriptor& d = Descriptor(c);
        if (c != id && d.mMappable && d.mMapAssignable && d.mMappedSlot == static_cast<std::int32_t>(mSelectedSlot))
            candidates.push_back(c);
    }
    // Sorting makes "first free" independent of the container's iteration order. The unsigned
    // comparison places identifiers with the top bit set after the others.
    std::sort(candidates.begin(), candidates.end(),
              [](std::int32_t a, std::int32_t b) { return static_cast<std::uint32_t>(a) < static_cast<std::uint32_t>(b); });
    // The candidates were gathered beforehand, so SetMapping does not run while the mappables are
    // being iterated. If none is free, mAssignTargetParamId keeps its previous value.
    for (const std::int32_t c : candidates) {
        if (slotKnown && targetOf(c) != -1)
            continue;
        mAssignTargetParamId = c;
        SetMapping(id, c, 0);
        return;
    }
}

std::int32_t ParamMappingMgr::UpdateAssignTarget(std::int32_t id)
{
    const MappableInfo* own = FindSourceInOwnSlot(id == -1 ? 0 : id);
    // For -1 the lookup above used 0 as a placeholder, so own may be set. The test for -1
    // therefore comes first and also keeps Descriptor from being asked about it.
    if (id == -1 || own == nullptr || !Descriptor(id).mMappable) {
        mAssignTargetParamId = -1;
    } else if (own->nbMapping > 1) {
        mAssignTargetParamId = -1;
    } else if (Descriptor(id).mMapAssignable) {
        mAssignTargetParamId = id;
    } else {
        ServeSingleMappingSource(id);
    }
    if (mFramework.currentMapAssignTarget != kNone) {
        // The published value can differ from the returned one: for a single-mapping source it is
        // the parameter at the far end, or -1 if nothing is mapped there.
        std::int32_t shown = mAssignTargetParamId;
        if (shown != -1 && own != nullptr && own->nbMapping == 1 && mCurrentSlot < kSlotCount) {
            std::int32_t target = -1;
            const MappableInfo* info = FindSourceInAnySlot(shown);
            shown = info != nullptr && GetMappingTarget(shown, *info, target, 0) ? target : -1;
        }
        WriteFloat(kOriginSystem, static_cast<std::int32_t>(mFramework.currentMapAssignTarget), static_cast<float>(shown));
    }
    return mAssignTargetParamId;
}

// ---- Single-mapping sources --------------------------------------------------------------------

void ParamMappingMgr::ApplySourceValue(std::int32_t origin, std::int32_t X, float value)
{
    PublishScope scope(*this);
    static thread_local int depth = 0;
    // Forwarding calls itself along a chain of sources, so a loop such as A to B to A would not
    // end without this limit. A refused call returns before the guard and leaves the count alone.
    if (depth > MappingLimits::kMaxChainSteps)
        return;
    struct Depth
    {
        Depth() { ++depth; }
        ~Depth() { --depth; }
    } guard;
    // An empty list means that no other source drives X, so X heads its chain. This decides below
    // who opens the edit gesture and whether a base value is stored.
    const std::vector<std::int32_t> drivers = GetSourcesMappedTo(X);
    if (mCurrentSlot >= kSlotCount)
        return;
    const MappableInfo* info = FindSourceInAnySlot(X);
    std::int32_t T = -1;
    if (info == nullptr || !GetMappingTarget(X, *info, T, 0) || T == -1)
        return;
    auto* recorder = dynamic_cast<IParamActionController*>(mParamManager);
    // Origins 10 and up are edits and 9 is not. Being unsigned, the comparison also counts
    // negative origins as edits.
    const bool edit = static_cast<std::uint32_t>(origin) >= static_cast<std::uint32_t>(kOriginEdit);
    const ParamDescriptor& td = Descriptor(T);
    if (td.mMappable) {
        if (td.mMappingCount == 1) {
            if (edit && recorder != nullptr)
                recorder->RecordUndoableParamChange(origin, static_cast<std::uint32_t>(T), ParamValue(value), false);
            // The rest of the chain is served before T itself is written further down.
            ApplySourceValue(origin, T, value);
        } else {
            if (edit && recorder != nullptr)
                recorder->RecordUndoableParamChange(origin, static_cast<std::uint32_t>(X), ParamValue(value), true);
            OnMacroValueChanged(T, value);
        }
        if (origin == 5 || edit) {
            if (drivers.empty()) {
                mParamManager->BeginEdit(kOriginEdit, static_cast<std::uint32_t>(T));
                // The preset views follow the part the forwarded value lands in; a control moved on
                // within the part already shown tells them nothing again at every step.
                const auto part = static_cast<std::int32_t>((static_cast<std::uint32_t>(T) & 0x7fffffffu) / 60000u);
                // The part is the identifier without its top bit divided by 60000, so 120007 gives
                // part 2.
                if (mPresetManager != nullptr
                    && (mPresetManager->GetCurrentPart() != part || mPresetManager->GetCurrentVariation() != td.mSingleId))
                    mPresetManager->SetCurrentPart(part, td.mSingleId);
            }
            WriteFloat(kOriginForward, T, value);
            if (drivers.empty())
                mParamManager->EndEdit(kOriginEdit, static_cast<std::uint32_t>(T));
        }
        return;
    }
    std::int32_t propagation = kOriginNoMacro;
    if (drivers.empty()) {
        if (edit && recorder != nullptr)
            recorder->RecordUndoableParamChange(origin, static_cast<std::uint32_t>(T), ParamValue(value), false);
        // For an undriven source, origin 0 is passed on as kOriginSystem and any other origin as
        // kOriginEdit, so 2 becomes 10. A driven source keeps kOriginNoMacro and records its value
        // as a base value instead.
        propagation = origin == 0 ? kOriginSystem : kOriginEdit;
    } else {
        bool stored = false;
        for (auto& [id, base] : mTargetBaseValues) {
            if (id == X) {
                base = value;
                stored = true;
            }
        }
        if (!stored)
            mTargetBaseValues.emplace_back(X, value);
    }
    // The new value goes out before the follow-up rules run, so the conditions they test and the
    // values they write come after it.
    OnBaseValueChanged(propagation, T, value);
    ApplyFollowUpRules(T);
}

void ParamMappingMgr::ApplyFollowUpRules(std::int32_t id)
{
    if (mCurrentSlot >= kSlotCount)
        return;
    const std::int32_t instrument = mSlots[mCurrentSlot].instrument;
    if (instrument < 0 || instrument >= kMappingInstrumentCount)
        return;
    const auto slot = static_cast<std::int32_t>(mCurrentSlot);
    const auto holds = [&](std::int32_t dest, float condition) {
        // A condition of -1 holds regardless of the value. Otherwise the match is exact, and a
        // parameter without a value reads as -2, which fails a condition such as 0 or 1.
        return condition == -1.0f || FloatOr(dest, -2.0f) == condition;
    };
    for (const FollowUpRule& rule : mInstrumentData.at(static_cast<std::size_t>(instrument)).followUpRules) {
        std::int32_t source = -1;
        std::int32_t first = -1;
        if (!ResolveName(slot, rule.sourceName, source) || source != id || rule.dest1.empty()
            || !ResolveName(slot, rule.dest1, first))
            continue;
        if (!holds(first, rule.condition1))
            continue;
        WriteFloat(kOriginSystem, first, rule.value1);
        std::int32_t second = -1;
        // The second destination is considered only after the first condition held, and its own
        // condition is tested after the first write. Later rules likewise see what earlier ones
        // wrote.
        if (!rule.dest2.empty() && ResolveName(slot, rule.dest2, second) && holds(second, rule.condition2))
            WriteFloat(kOriginSystem, second, rule.value2);
    }
}


// Retitles a parameter and then walks upstream to the sources mapped to it, since their titles can
// depend on its name. The depth limit ends circular mappings.
void ParamMappingMgr::UpdateSourceTitle(std::int32_t id)
{
    static thread_local int depth = 0;
    if (id == -1 || mParamManager == nullptr || depth > MappingLimits::kMaxChainSteps)
        return;
    ++depth;
    // An empty name (the parameter drives nothing that names it) gives it back its own title.
    mParamManager->SetParamTitle(static_cast<std::uint32_t>(id), GetParamDisplayName(id, true));
    std::vector<MappingAmountInfo> records;
    GetAllMappablesAndAmountsForMapped(id, records);
    for (const MappingAmountInfo& record : records) {
        // Records with an amount parameter are not followed, so the walk continues just through
        // mappings that have none.
        if (record.source != -1 && record.amountParam == -1)
            UpdateSourceTitle(record.source);
    }
    --depth;
}

} // namespace Kestova::WrapperLib
