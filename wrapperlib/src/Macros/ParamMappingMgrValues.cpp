// One mapping's helper parameters as a record, the contribution a mapping adds to its target,
// the writes of base and total values through the mappings of a target, the targets a selector
// offers, and the choice of a default target from the state of other parameters.

#include "wrapperlib/src/Macros/ParamMappingMgr.h"

#include "basictools/log/LogForms.h"
#include "basictools/strings/NumberFormat.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"
#include "wrapperlib/src/actions/SamplesManager/ISamplesManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace Kestova::WrapperLib {

namespace {

// Origin handed to WriteFloat by each write made in this file.
constexpr std::int32_t kOriginNoMacro = 8;

// Reads a list that runs parallel to others but may be shorter: a missing position gives -1, the
// same value that stands for "no parameter" elsewhere in the manager.
std::int32_t At(const std::vector<std::int32_t>& list, std::size_t j)
{
    return j < list.size() ? list[j] : -1;
}

} // namespace

// Finds the mapping number mappingIndex of a source, counted among that source's own rows in its
// family's entry of the current slot. Use mappingParam and info only when the result is true: one
// failing path has already written both.
bool ParamMappingMgr::GetMappingSlotInfo(std::int32_t source, std::int32_t mappingIndex, std::int32_t& mappingParam,
                                         MappingAmountInfo& info) const
{
    if (mCurrentSlot >= kSlotCount)
        return false;
    const MappableInfo* own = FindSourceInOwnSlot(source);
    if (own == nullptr || own->family == nullptr || mappingIndex < 0 || mappingIndex >= own->nbMapping)
        return false;
    const auto& macros = mSlots[mCurrentSlot].macros;
    const auto found = macros.find(own->family->name);
    if (found == macros.end())
        return false;
    const MacroEntry& entry = found->second;
    std::int32_t seen = 0;
    // The loop stops at the shorter of the two lists, so neither index below can run past its end.
    for (std::size_t j = 0; j < entry.sources.size() && j < entry.mappingParams.size(); ++j) {
        // The counter moves only on rows of this source, because || stops at the first true
        // operand. With sources {5, 9, 5}, source 5 and mappingIndex 1, row 0 raises seen to 1,
        // row 1 leaves it alone and row 2 is taken.
        if (entry.sources[j] != source || seen++ != mappingIndex)
            continue;
        mappingParam = entry.mappingParams[j];
        // Starting from a default record keeps ids of the caller's previous mapping from surviving
        // when the helper lists are short.
        info = MappingAmountInfo{};
        info.source = source;
        // The amount list decides whether the helper ids are filled at all. A row without an
        // amount keeps the defaults of the record, and the other four ids are not read even if
        // their lists reach this far.
        if (j < entry.amountParams.size()) {
            info.baseValueParam = At(entry.baseValueParams, j);
            info.totalValueParam = At(entry.totalValueParams, j);
            info.minValueParam = At(entry.minValueParams, j);
            info.maxValueParam = At(entry.maxValueParams, j);
            info.amountParam = entry.amountParams[j];
        }
        // An entry without curves is accepted and leaves the curve at its default. An entry that
        // has curves, but none for this row, is refused, and by then mappingParam and info have
        // changed.
        if (!entry.envelopes.empty()) {
            if (j >= entry.envelopes.size())
                return false;
            info.curve = entry.envelopes[j];
        }
        return true;
    }
    return false;
}

// Puts the helper parameters of one mapping back to their starting values: amount 1, base and
// total 0, range 0 to 1 and a straight curve from (0, 0) to (1, 1). The mapping's own target
// parameter is not touched.
void ParamMappingMgr::ResetMappingSlotParams(const MappingAmountInfo& info)
{
    // The amount id tells whether a mapping has helper parameters, a test that the contribution
    // and the two write methods below apply as well.
    if (info.amountParam == -1)
        return;
    WriteFloat(kOriginNoMacro, info.amountParam, 1.0f);
    WriteFloat(kOriginNoMacro, info.baseValueParam, 0.0f);
    WriteFloat(kOriginNoMacro, info.totalValueParam, 0.0f);
    WriteFloat(kOriginNoMacro, info.minValueParam, 0.0f);
    WriteFloat(kOriginNoMacro, info.maxValueParam, 1.0f);
    const MacroEnvelope& curve = info.curve;
    // The reset curve is the straight line between the first two points.
    if (curve.pointXParams.size() < 2 || curve.pointYParams.size() < 2) {
        KLOG_AT("parameters", LOG_ERROR, "Mapping curve with fewer than 2 points: its curve is not reset");
        return;
    }
    WriteFloat(kOriginNoMacro, curve.pointXParams[0], 0.0f);
    WriteFloat(kOriginNoMacro, curve.pointYParams[0], 0.0f);
    WriteFloat(kOriginNoMacro, curve.pointXParams[1], 1.0f);
    WriteFloat(kOriginNoMacro, curve.pointYParams[1], 1.0f);
    // The value is one over the number of x points, so a curve of 4 points gets 0.25. The check
    // above guarantees at least 2, which rules out a division by zero. Points after the second are
    // not written and keep their values.
    WriteFloat(kOriginNoMacro, curve.envParam, 1.0f / static_cast<float>(curve.pointXParams.size()));
}

// Collects a record for each mapping, in any slot, whose resolved target is the given parameter.
// Records are appended, so a caller that wants only this target's must pass an empty vector.
// sourceValue is not filled in here.
void ParamMappingMgr::GetAllMappablesAndAmountsForMapped(std::int32_t target,
                                                         std::vector<MappingAmountInfo>& records) const
{
    for (std::uint32_t i = 0; i < kSlotCount; ++i) {
        for (const auto& [name, entry] : mSlots[i].macros) {
            const MappingFamily* family = FindFamily(name);
            if (family == nullptr) {
                KLOG_WHEN_ENABLED("parameters", LOG_DEBUG,
                                  "Kestova::WrapperLib::ParamMappingMgr::GetAllMappablesAndAmountsForMapped ",
                                  "Can't find mapping family ", name);
                continue;
            }
            for (std::size_t j = 0; j < entry.mappingParams.size(); ++j) {
                std::int32_t v = ReadInt32(entry.mappingParams[j]);
                // An unset mapping holds -1 and must stay so; shifting it by a slot offset would
                // turn it into something that looks like a real id.
                if (v != -1) {
                    // Stored targets can be relative to a slot. A kDestSlotCurrent family uses the
                    // slot being scanned, so a stored 17 in slot 2 becomes 17 + 2 *
                    // kParamIdsPerSlot; a kDestSlotAny family stores the full id, which is
                    // compared as it is.
                    const std::int32_t d = family->destSlot == kDestSlotCurrent ? static_cast<std::int32_t>(i)
                                                                                : family->destSlot;
                    if (d != kDestSlotAny)
                        v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v)
                                                      + static_cast<std::uint32_t>(d) * kParamIdsPerSlot);
                }
                if (v != target)
                    continue;
                const std::int32_t source = At(entry.sources, j);
                // Mappings of a slot family count only when their source belongs to the selected
                // slot. The source is looked up among the mappables of slot 0 whatever slot is
                // scanned, and a negative slot there means the scanned one.
                if (family->type == kFamilySlot) {
                    const auto found = mSlots[0].mappables.find(source);
                    if (found == mSlots[0].mappables.end())
                        continue;
                    const std::int32_t slot = found->second.slot < 0 ? static_cast<std::int32_t>(i) : found->second.slot;
                    if (slot != static_cast<std::int32_t>(mSelectedSlot))
                        continue;
                }
                // The loop runs over mappingParams, so the other lists may be shorter; their
                // missing ids become -1 and a missing curve stays at its default.
                MappingAmountInfo record;
                record.source = source;
                record.baseValueParam = At(entry.baseValueParams, j);
                record.totalValueParam = At(entry.totalValueParams, j);
                record.minValueParam = At(entry.minValueParams, j);
                record.maxValueParam = At(entry.maxValueParams, j);
                record.amountParam = At(entry.amountParams, j);
                if (j < entry.envelopes.size())
                    record.curve = entry.envelopes[j];
                records.push_back(std::move(record));
            }
        }
    }
}

// Gathers the current values of one mapping's parameters and hands them to MappingContribution. A
// mapping without target, source or amount adds 0, so a caller can sum over records without
// filtering them first.
float ParamMappingMgr::GetMappingContribution(const MappingAmountInfo& info, std::int32_t target) const
{
    if (target == -1 || info.source == -1 || info.amountParam == -1)
        return 0.0f;
    // A sourceValue of -1 means that none was supplied and the source parameter is read now. Any
    // other number is used in place of the parameter's current value.
    const float s = info.sourceValue == -1.0f ? FloatOr(info.source, 0.0f) : info.sourceValue;
    const ParamInterface* targetParam = FindParam(target);
    // A target with exactly two items and a non-zero type is treated as a switch; an unknown
    // target counts as continuous.
    const bool stepped = targetParam != nullptr && targetParam->GetType() != 0 && targetParam->GetItemCount() == 2;

    const MacroEnvelope& curve = info.curve;
    // The count is capped at 32, the size of the two arrays below; changing one means changing the
    // others. With 40 x points and 35 y points, 32 of each are read, while the call at the end
    // still receives 40 as the full number of x points next to 32.
    const std::size_t count = std::min({curve.pointXParams.size(), curve.pointYParams.size(), std::size_t{32}});
    std::array<float, 32> x{};
    std::array<float, 32> y{};
    for (std::size_t p = 0; p < count; ++p) {
        x[p] = FloatOr(curve.pointXParams[p], 0.0f);
        y[p] = FloatOr(curve.pointYParams[p], 0.0f);
    }
    return MappingContribution(s, FloatOr(info.amountParam, 0.5f), x.data(), y.data(), curve.pointXParams.size(), count,
                               FloatOr(curve.envParam, 0.0f), stepped);
}

// Handles the mappings without an amount, where the source takes over the target's base value
// directly. SetMappingsBaseValues handles those with an amount, so each record with a source is
// treated by exactly one of the two.
void ParamMappingMgr::ApplyTargetValueToMappings(const std::vector<MappingAmountInfo>& records, std::int32_t target,
                                                 float base, float total)
{
    for (const MappingAmountInfo& record : records) {
        if (record.source == -1 || record.amountParam != -1)
            continue;
        WriteFloat(kOriginNoMacro, record.source, base);
        // The value is passed one level further, to what is itself mapped to this source. It is
        // not recursive: sources mapped to those are not visited.
        for (std::int32_t g : GetSourcesMappedTo(record.source)) {
            WriteFloat(kOriginNoMacro, g, base);
            // From here on only the total value is at stake. Each continue skips that write for
            // this one source, whose base value has already been written.
            if (mCurrentSlot >= kSlotCount)
                continue;
            const MappableInfo* info = FindSourceInAnySlot(g);
            if (info == nullptr || info->family == nullptr)
                continue;
            const std::int32_t slot = EffectiveSlot(*info);
            if (slot < 0 || slot >= static_cast<std::int32_t>(kSlotCount))
                continue;
            const auto& macros = mSlots[static_cast<std::size_t>(slot)].macros;
            const auto entry = macros.find(info->family->name);
            if (entry == macros.end())
                continue;
            const auto& sources = entry->second.sources;
            // Only the first row of the source is found, so when it has several mappings in the
            // entry, just the first one's total is written.
            const auto p = std::find(sources.begin(), sources.end(), g);
            if (p != sources.end())
                WriteFloat(kOriginNoMacro, At(entry->second.totalValueParams, static_cast<std::size_t>(p - sources.begin())),
                           total);
        }
        // Lets the selectors of this source at mapping index 0 show the target.
        RefreshSelectors(record.source, target, 0);
    }
    // Written once after the loop, even when no record qualified, so the target receives the total
    // in each case.
    WriteFloat(kOriginNoMacro, target, total);
}

// Writes base and total to the helper parameters of the mappings that have an amount. The target
// itself is written inside the loop, so with no such mapping it is left untouched, unlike in
// ApplyTargetValueToMappings.
void ParamMappingMgr::SetMappingsBaseValues(const std::vector<MappingAmountInfo>& records, std::int32_t target,
                                            float base, float total)
{
    for (const MappingAmountInfo& record : records) {
        if (record.source == -1 || record.amountParam == -1)
            continue;
        WriteFloat(kOriginNoMacro, record.baseValueParam, base);
        WriteFloat(kOriginNoMacro, record.totalValueParam, total);
        WriteFloat(kOriginNoMacro, target, total);
        // The range follows the base only when the mode parameter exists, can be read and is
        // exactly 0; in other modes the stored minimum and maximum are kept.
        float mode = -1.0f;
        if (mFramework.macroMinMaxMode != kNone && ReadFloat(static_cast<std::int32_t>(mFramework.macroMinMaxMode), mode)
            && mode == 0.0f) {
            WriteFloat(kOriginNoMacro, record.minValueParam, base);
            // The amount is centred on 0.5, which gives no offset and is also the fallback when it
            // can't be read. With base 0.2, an amount of 0.75 gives a maximum of 0.7, and an
            // amount of 0.25 gives -0.3, below the minimum; nothing is clamped here.
            WriteFloat(kOriginNoMacro, record.maxValueParam, base + (2.0f * FloatOr(record.amountParam, 0.5f) - 1.0f));
        }
    }
}

// Lists what a selector may offer for a source: first the targets on the family's current page,
// then the names stored in the entry of the current slot. An unknown source or a page out of range
// gives an empty list.
std::vector<ParamMappingMgr::SelectableTarget> ParamMappingMgr::GetSelectableTargets(std::int32_t source,
                                                                                     bool withPrefix) const
{
    std::vector<SelectableTarget> targets;
    if (mCurrentSlot >= kSlotCount)
        return targets;
    const MappableInfo* own = FindSourceInOwnSlot(source);
    if (own == nullptr || own->family == nullptr)
        return targets;
    const MappingFamily& family = *own->family;
    const std::uint32_t page = GetCurrentMappingPage(family.type);
    if (page >= family.pages.size())
        return targets;
    // Copied because the entry's names are appended, which must not change the family's page.
    std::vector<DefaultTarget> candidates = family.pages[page];
    const auto& macros = mSlots[mCurrentSlot].macros;
    const auto entry = macros.find(family.name);
    if (entry != macros.end()) {
        for (const std::string& name : entry->second.names) {
            // Apart from its name, an extra candidate keeps the default fields of DefaultTarget,
            // and it goes through the same filters as the page's own targets.
            DefaultTarget extra;
            extra.name = name;
            candidates.push_back(std::move(extra));
        }
    }
    // A fixed destination slot of the family wins; a negative one means that names are resolved in
    // the source's own slot.
    const std::int32_t h = family.destSlot >= 0 ? family.destSlot : EffectiveSlot(*own);
    for (const DefaultTarget& candidate : candidates) {
        if (!candidate.selectable || candidate.name == "-")
            continue;
        std::int32_t o = -1;
        if (!ResolveName(h, candidate.name, o))
            continue;
        // The range test on h protects the slotPrefixes lookup, which is used for slots 0 to 2
        // only.
        const std::string shown = (withPrefix && h >= 0 && h < 3 ? family.slotPrefixes[h] : std::string())
                                  + GetParamDisplayName(o, withPrefix);
        if (shown.empty())
            continue;
        const ParamDescriptor& d = Descriptor(o);
        // The first field is the slot the target maps into if it is mappable itself, and 0
        // otherwise.
        targets.push_back({d.mMappable ? d.mMappedSlot : 0, candidate.name, shown});
    }
    return targets;
}

// Tries the conditions in order and returns the parameter of the first that holds. A condition
// that fails but has an else parameter also ends the search, so later ones are reached only past
// failures without an else. If nothing decides, the target's own name and curve are returned.
std::pair<std::string, MappingCurveValues> ParamMappingMgr::ResolveDefaultTarget(const DefaultTarget& target,
                                                                                  std::int32_t slot) const
{
    std::pair<std::string, MappingCurveValues> result{target.name, target.curve};
    const auto missing = [&](const std::string& name) {
        KLOG_AT("parameters", LOG_ERROR, "ParamMappingMgr: Can't find parameter '", name, "' in slot ", slot);
    };
    const auto value = [&](std::int32_t id) { return FloatOr(id, 0.0f); };
    const auto item = [&](std::int32_t id) { return static_cast<float>(ItemIndex(id)); };
    for (const TargetCondition& c : target.conditions) {
        bool holds = true;
        // "1" is the condition that holds unconditionally. Its additional and-clauses are not
        // looked at, since they are evaluated inside this block.
        if (c.ifParam != "1") {
            std::int32_t p = -1;
            if (!ResolveName(slot, c.ifParam, p)) {
                missing(c.ifParam);
                // An unknown first parameter ends the whole search with the target's own name; the
                // remaining conditions are not tried.
                return result;
            }
            // One test is applied per condition, the first in this chain whose field is set. -1
            // marks a numeric field as unset, so a comparison with -1 can't be expressed. With no
            // field set the condition holds as soon as the parameter exists.
            if (c.sampleActive) {
                const ParamDescriptor& d = Descriptor(p);
                const ParamInterface* param = FindParam(p);
                bool loaded = false;
                // A parameter that stores no sample, or has no data, counts as not loaded and
                // makes the condition fail.
                if (d.HasStorageFlag(kIsAudioSampleObject | kIsAudioSamplePath) && param != nullptr
                    && param->GetValue().HoldsData()) {
                    const auto* bytes = reinterpret_cast<const char*>(param->GetValue().GetDataBytes());
                    const auto count = static_cast<std::size_t>(param->GetValue().GetByteCount());
                    // A sample object holds an archived record (never empty bytes, even with no
                    // sample): it holds a sample when the record names one. A path parameter
                    // holds the path text itself.
                    if (d.HasStorageFlag(kIsAudioSampleObject))
                        loaded = !JuceKestovaLib::ISamplesManager::AudioSample::Load(std::string_view(bytes, count)).PathText().empty();
                    else
                        loaded = strnlen(bytes, count) > 0;
                }
                holds = loaded;
            } else if (c.discreteValue != -1.0f) {
                holds = item(p) == c.discreteValue;
            } else if (c.notDiscreteValue != -1.0f) {
                holds = item(p) != c.notDiscreteValue;
            } else if (c.value != -1.0f) {
                holds = value(p) == c.value;
            } else if (c.greaterThan != -1.0f) {
                // Both bounds are inclusive despite the field names: a value of 0.5 satisfies
                // greaterThan 0.5 and lessThan 0.5 alike.
                holds = value(p) >= c.greaterThan;
            } else if (c.lessThan != -1.0f) {
                holds = value(p) <= c.lessThan;
            }
            if (!c.andIfParam.empty()) {
                std::int32_t q = -1;
                if (!ResolveName(slot, c.andIfParam, q)) {
                    // Unlike the first parameter, a missing second one is only logged, and the
                    // first test alone decides. The third clause is then skipped too, as it is
                    // nested under the second.
                    missing(c.andIfParam);
                } else {
                    bool second = true;
                    // Same rule of one test per clause, but the bounds come before the item tests
                    // here, which matters if a condition sets several fields.
                    if (c.andGreaterThan != -1.0f)
                        second = value(q) >= c.andGreaterThan;
                    else if (c.andLessThan != -1.0f)
                        second = value(q) <= c.andLessThan;
                    else if (c.andDiscreteValue != -1.0f)
                        second = item(q) == c.andDiscreteValue;
                    else if (c.andNotDiscreteValue != -1.0f)
                        second = item(q) != c.andNotDiscreteValue;
                    else if (c.andValue != -1.0f)
                        second = value(q) == c.andValue;
                    else if (c.andNotValue != -1.0f)
                        second = value(q) != c.andNotValue;
                    // Starts as true so that an empty, unknown or valueless third clause doesn't
                    // affect the result.
                    bool third = true;
                    if (!c.and2IfParam.empty()) {
                        std::int32_t r = -1;
                        if (!ResolveName(slot, c.and2IfParam, r)) {
                            missing(c.and2IfParam);
                        } else if (c.and2DiscreteValue != -1.0f) {
                            third = item(r) == c.and2DiscreteValue;
                        } else if (c.and2NotDiscreteValue != -1.0f) {
                            third = item(r) != c.and2NotDiscreteValue;
                        } else if (c.and2Value != -1.0f) {
                            third = value(r) == c.and2Value;
                        } else if (c.and2NotValue != -1.0f) {
                            third = value(r) != c.and2NotValue;
                        }
                    }
                    holds = holds && second && third;
                }
            }
        }
        if (holds)
            return {c.param, c.curve};
        if (!c.elseParam.empty())
            return {c.elseParam, c.curve};
    }
    return result;
}

} // namespace Kestova::WrapperLib
