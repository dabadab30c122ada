// Loading the mappings a slot's parameters hold: every stored target is checked, defaults are
// given when asked (hardware controls, general mappings, the instrument's default macros with
// their curves and ranges), the manager listens to every target, and the targets are computed
// again from their loaded values.

#include "wrapperlib/src/Macros/ParamMappingMgr.h"

#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/log/LogForms.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"

#include <algorithm>
#include <set>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Kestova::WrapperLib {

namespace {

// These codes go in as the first argument of the writes below: kOriginSystem for cleared mapping
// ids and macro names, kOriginNoMacro for macro values, curve points and ranges, kOriginForward
// for the hardware sources at the end of a load.
constexpr std::int32_t kOriginSystem = 2;
constexpr std::int32_t kOriginNoMacro = 8;
constexpr std::int32_t kOriginForward = 9;
constexpr const char* kLoadLocation = "Kestova::WrapperLib::ParamMappingMgr::LoadCurrentSlot ";

} // namespace

// Turns a formula from the default tables into a number. An empty formula gives the fallback, but
// a broken one gives -1, whatever the fallback is. The result depends on mFormulaConstants: while
// it is filled the text is an expression over those names, otherwise it must be a plain number.
float ParamMappingMgr::EvaluateFormula(const std::string& formula, float fallback) const
{
    if (formula.empty())
        return fallback;
    try {
        double value = 0.0;
        if (!mFormulaConstants.empty()) {
            value = ArithmeticExpression::evaluate(formula, mFormulaConstants);
        } else {
            char* end = nullptr;
            value = std::strtod(formula.c_str(), &end);
            // The whole text must be a number: "0.5" passes, while "0.5x" stops at the x and is
            // refused. The throw lands in the handler below, so no exception of this kind leaves
            // the method.
            if (end == formula.c_str() || *end != '\0')
                throw std::invalid_argument(formula);
        }
        // strtod also accepts texts such as "inf" and "nan", so the value itself has to be checked
        // before it can reach a parameter.
        if (!std::isfinite(value))
            throw std::invalid_argument(formula);
        return static_cast<float>(value);
    } catch (const std::exception&) {
        KLOG_AT("parameters", LOG_ERROR, "Invalid formula ", formula);
        return -1.0f;
    }
}

// Adds a point to a curve that holds a single segment, by moving its end from index 1 to index 2
// and writing the new point at index 1. Returns false, with nothing written, when the curve has
// too few point parameters or already passes through the point. The curve is read back from its
// parameters, so its envelope value and end points must be written before the call.
bool ParamMappingMgr::InsertEnvelopePoint(const MacroEnvelope& curve, float x, float y)
{
    const std::size_t count = curve.pointXParams.size();
    if (count < 2 || curve.pointYParams.size() < count)
        return false;
    // The envelope parameter holds the number of segments divided by the number of points: with 8
    // points, 0.125 means one segment and 0.25 means two.
    const float scaled = static_cast<float>(count) * FloatOr(curve.envParam, 0.0f);
    // Negative or non-finite values count as no segments, and the cap at 1.0e6 keeps the float to
    // integer conversion in range. The limit of count - 1 keeps index i + 1 in the loop inside the
    // list.
    const std::size_t n = std::min<std::size_t>(
        scaled >= 0.0f && std::isfinite(scaled) ? static_cast<std::size_t>(std::min(scaled, 1.0e6f)) : 0u, count - 1);
    for (std::size_t i = 0; i < n; ++i) {
        const float x0 = FloatOr(curve.pointXParams[i], 0.0f);
        const float x1 = FloatOr(curve.pointXParams[i + 1], 0.0f);
        const float y0 = FloatOr(curve.pointYParams[i], 0.0f);
        const float y1 = FloatOr(curve.pointYParams[i + 1], 0.0f);
        // Written as a negated range test so that a NaN in any of the three values skips the
        // segment too.
        if (!(x0 <= x && x <= x1))
            continue;
        // The point adds nothing if it already lies on this segment. On a segment from (0, 0) to
        // (1, 1), the point (0.5, 0.5) gives 0 + 1 * 0.5 / 1 = 0.5, equal to x, so the curve is
        // left alone. The flat case is tested apart because the division needs y1 != y0.
        if ((y0 == y && y1 == y) || (y1 != y0 && x == x0 + (x1 - x0) * (y - y0) / (y1 - y0)))
            return false;
    }
    // The old end must be copied to index 2 before index 1 is overwritten below, or it would be
    // lost. When x equals the end's own x there is no new segment, and only the end's value is
    // replaced.
    if (n == 1 && x != FloatOr(curve.pointXParams[1], 0.0f) && count >= 3) {
        WriteFloat(kOriginNoMacro, curve.envParam, 2.0f / static_cast<float>(count));
        WriteFloat(kOriginNoMacro, curve.pointXParams[2], FloatOr(curve.pointXParams[1], 0.0f));
        WriteFloat(kOriginNoMacro, curve.pointYParams[2], FloatOr(curve.pointYParams[1], 0.0f));
    }
    WriteFloat(kOriginNoMacro, curve.pointXParams[1], x);
    WriteFloat(kOriginNoMacro, curve.pointYParams[1], y);
    return true;
}


// Tells whether a macro may drive this parameter. The set holds the targets already accepted in
// the current load, so the answer depends on the order in which mappings are walked.
bool ParamMappingMgr::IsAcceptableMacroTarget(std::int32_t source, std::int32_t target,
                                              const std::set<std::int32_t>& taken) const
{
    if (target == source || (static_cast<std::uint32_t>(target) & kInternalParamBit) != 0 || taken.count(target) != 0)
        return false;
    const ParamDescriptor& d = Descriptor(target);
    return d.mMapAssignable && !(d.mMappable && d.mMappingCount > 1) && !d.mIsMappingParam && !d.mIsMappingAmount;
}

// Works in two passes. The first settles the target of each mapping, from the stored id or from
// the defaults, and collects the results; the second recomputes and refreshes once the targets are
// in place. applyDefaults governs the hardware and general mappings, applyMacroDefaults the
// remaining entries; with both false the stored targets are kept if they pass the checks. The
// origin is handed on only to OnTargetChanged.
void ParamMappingMgr::LoadCurrentSlot(std::int32_t origin, bool applyDefaults, bool applyMacroDefaults)
{
    const std::uint32_t S = mCurrentSlot;
    if (S >= kSlotCount)
        return;
    // Lives until the function returns, so the writes of both passes happen within it.
    PublishScope scope(*this);
    ResetSlotSelectors(S);
    // One settled mapping, kept for the second pass. A target of -1 stands for an empty mapping,
    // which still needs its selectors refreshed.
    struct Pending
    {
        std::int32_t source;
        std::int32_t target;
        std::int32_t position;
    };
    std::vector<Pending> pending;
    // The targets the macros of this load drive so far: a parameter belongs to one at most.
    std::set<std::int32_t> macroTargets;
    const auto s = static_cast<std::int32_t>(S);
    // The writes below may reach this slot's entries: the keys are walked on a copy.
    std::vector<std::string> keys;
    for (const auto& [key, entry] : mSlots[S].macros)
        keys.push_back(key);
    for (const std::string& key : keys) {
        // This is a copy, so writes that reach the slot's entries cannot disturb the loop. Changes
        // meant to last have to go through mSlots, as the insertion into names does.
        const MacroEntry E = mSlots[S].macros.at(key);
        const MappingFamily* F = FindFamily(key);
        if (F == nullptr) {
            KLOG_AT("parameters", LOG_NOTICE, kLoadLocation, "Can't find mapping family ", key);
            continue;
        }
        // Families bound to the current slot take its index; the others keep their fixed
        // destination, which may be kDestSlotAny.
        const std::int32_t dest = F->destSlot == kDestSlotCurrent ? s : F->destSlot;
        const std::uint32_t page = GetCurrentMappingPage(F->type);
        if (page >= F->pages.size()) {
            std::string where;
            if (F->type == kFamilyInstrument)
                where = " in instrument " + std::to_string(page);
            else if (F->type == kFamilySlot)
                where = " in slot " + std::to_string(page);
            KLOG_AT("parameters", LOG_ERROR, kLoadLocation, "No mapping for param ", key, where);
            continue;
        }
        const DefaultTargetPage& list = F->pages[page];
        std::int32_t position = 0;
        for (std::size_t i = 0; i < E.mappingParams.size(); ++i) {
            const std::int32_t m = E.mappingParams[i];
            const std::int32_t src = i < E.sources.size() ? E.sources[i] : -1;
            // The position counts mappings in a row that share a source and restarts when the
            // source changes. Sources 5, 5, 7 give positions 0, 1, 0; an entry without a source
            // gets 0.
            if (src == -1 || i == 0 || src != E.sources[i - 1])
                position = 0;
            else
                ++position;
            std::int32_t current = ReadInt32(m);
            // Ids are stored relative to their destination slot, so the slot's offset is added
            // back: a stored 5 with dest 2 becomes 5 + 2 * kParamIdsPerSlot. The value -1 means no
            // target and must not be shifted. The sum is unsigned because an odd stored id could
            // otherwise overflow a signed integer, which is undefined behaviour.
            if (current != -1 && dest != kDestSlotAny)
                current = static_cast<std::int32_t>(static_cast<std::uint32_t>(current)
                                                    + static_cast<std::uint32_t>(dest) * kParamIdsPerSlot);
            std::int32_t target = current;
            const auto missing = [&](const std::string& name) {
                KLOG_AT("parameters", LOG_ERROR, "ParamMappingMgr: Can't find parameter '", name, "' in slot ", S);
            };
            if (key == "__HW_Mapped__") {
                if (!applyDefaults) {
                    StoreMappingTarget(m, dest, current);
                } else {
                    // The page's general name is the starting point, and a layout whose name
                    // matches the selected controller's item text replaces it. Without a
                    // controller parameter, or with no matching layout, the general name stays.
                    std::string name = i < list.size() ? list[i].name : std::string();
                    if (i < list.size() && mFramework.midiController != kNone) {
                        const auto controller = static_cast<std::int32_t>(mFramework.midiController);
                        const std::vector<std::string>& items = Descriptor(controller).GetItemTexts();
                        const std::int32_t item = ItemIndex(controller);
                        for (const LayoutAlternative& layout : list[i].layouts) {
                            // The item index is checked on both sides because it may be negative
                            // or beyond the list of texts.
                            if (item >= 0 && static_cast<std::size_t>(item) < items.size()
                                && layout.name == items[static_cast<std::size_t>(item)])
                                name = layout.param;
                        }
                    }
                    std::int32_t found = -1;
                    if (ResolveName(dest, name, found)) {
                        target = found;
                        StoreMappingTarget(m, dest, target);
                    } else if (!name.empty()) {
                        missing(name);
                    }
                }
            } else if (key == "__Mapped__") {
                if (!applyDefaults) {
                    if (current != -1) {
                        const std::string& name = Descriptor(current).mName;
                        const bool offered =
                            std::any_of(list.begin(), list.end(), [&](const DefaultTarget& t) { return t.name == name; });
                        // A loaded target that the page's default list does not offer is
                        // remembered by name in the slot's own entry.
                        if (!offered)
                            mSlots[S].macros.at(key).names.insert(name);
                    }
                } else {
                    // The stored target is dropped here, so only a default that resolves can set
                    // one again.
                    target = -1;
                    if (!F->defaultMapping || i >= list.size()) {
                        // No default for this position: its selectors say so instead of staying blank.
                        for (const SlotMappingData& data : mSlots)
                            if (const auto views = data.selectors.find(src); src != -1 && views != data.selectors.end())
                                for (IMappingSelectorView* view : views->second)
                                    view->ShowMapping("-", false);
                        // Leaves before a pending record is made, so the second pass does not
                        // refresh this position over the "-" just shown.
                        continue;
                    }
                    const std::string name = ResolveDefaultTarget(list[i], dest).first;
                    std::int32_t found = -1;
                    if (name.empty()) {
                        WriteInt32(kOriginSystem, m, -1);
                    } else if (ResolveName(dest, name, found)) {
                        target = found;
                        StoreMappingTarget(m, dest, target);
                    } else {
                        missing(name);
                    }
                }
            } else if (applyMacroDefaults) {
                const std::int32_t instrument =
                    mPresetManager != nullptr ? mPresetManager->GetEditedPreset().GetPartInstrument(s) : mSlots[S].instrument;
                // The preset's instrument picks the table only when it is above 0 and below the
                // count; otherwise the slot's own instrument is used. With 0 in the preset and 3
                // in the slot, table 3 is taken.
                const std::int32_t table = instrument > 0 && instrument < kMappingInstrumentCount ? instrument
                                                                                                  : mSlots[S].instrument;
                const std::vector<DefaultMacro>* macros =
                    table >= 0 && table < kMappingInstrumentCount ? &mDefaultMacros.at(static_cast<std::size_t>(table))
                                                                  : nullptr;
                // Stays null when there is no table or the family's index lies outside it, so each
                // use of D below has to test it first.
                const DefaultMacro* D = macros != nullptr && F->index >= 0
                                                && static_cast<std::size_t>(F->index) < macros->size()
                                            ? &(*macros)[static_cast<std::size_t>(F->index)]
                                            : nullptr;
                // The first part is the target's name, the second its curve and range formulas.
                // The name stays empty when the macro has no default for this mapping.
                std::pair<std::string, MappingCurveValues> R;
                if (D != nullptr && i < D->targets.size())
                    R = ResolveDefaultTarget(D->targets[i], s);
                std::int32_t found = -1;
                if (!R.first.empty() && ResolveName(s, R.first, found)) {
                    target = found;
                    const std::int32_t count = MacroItemCount();
                    for (std::int32_t n = 1; n <= count; ++n) {
                        const std::string other = MacroEntryName(static_cast<std::size_t>(n - 1));
                        const MacroEntry* entry = FindEntry(S, other);
                        if (entry == nullptr)
                            continue;
                        for (std::size_t j = 0; j < entry->mappingParams.size(); ++j) {
                            if ((other == key && j == i) || ReadInt32(entry->mappingParams[j]) != target)
                                continue;
                            KLOG_AT("macro", LOG_ERROR,
                                    "Safety handling of parameters shared between multiple macros - should never happened");
                            if (j < entry->sources.size())
                                SetMapping(entry->sources[j], -1, static_cast<std::int32_t>(i));
                        }
                    }
                    StoreMappingTarget(m, dest, target);
                } else if (!R.first.empty()) {
                    missing(R.first);
                } else {
                    target = -1;
                    WriteInt32(kOriginSystem, m, -1);
                    // Only the first mapping resets the macro's value to 0, so this happens once
                    // per macro rather than for each of its empty mappings.
                    if (i == 0 && F->index >= 0 && static_cast<std::size_t>(F->index) < mSlots[S].macroParams.size())
                        WriteFloat(kOriginNoMacro, mSlots[S].macroParams[static_cast<std::size_t>(F->index)], 0.0f);
                }
                if (F->index >= 0 && static_cast<std::size_t>(F->index) < mSlots[S].macroNameParams.size()) {
                    std::string name = D != nullptr ? D->name : std::string();
                    std::int32_t display = -1;
                    // The text held by the display parameter, when there is one with data, takes
                    // the place of the table's name.
                    if (D != nullptr && !D->displayParamName.empty() && ResolveName(s, D->displayParamName, display)) {
                        if (const ParamInterface* param = FindParam(display); param != nullptr && param->GetValue().HoldsData()) {
                            const auto* bytes = reinterpret_cast<const char*>(param->GetValue().GetDataBytes());
                            // The length is bounded by the byte count, since the data need not end
                            // in a zero byte.
                            name.assign(bytes, strnlen(bytes, static_cast<std::size_t>(param->GetValue().GetByteCount())));
                        }
                    }
                    WriteText(kOriginSystem, mSlots[S].macroNameParams[static_cast<std::size_t>(F->index)], name);
                }
                if (target != -1 && i < E.envelopes.size()) {
                    const float c = FloatOr(target, 0.0f);
                    // Gives -1 where a list is shorter than the mappings, instead of reading past
                    // its end.
                    const auto at = [](const std::vector<std::int32_t>& l, std::size_t k) { return k < l.size() ? l[k] : -1; };
                    WriteFloat(kOriginNoMacro, at(E.totalValueParams, i), c);
                    // From here until the clear below, formulas are evaluated as expressions in
                    // which _CUR_ is the target's present value. Without the clear, later formulas
                    // would still see this target's value.
                    mFormulaConstants = {{"_CUR_", c}};
                    const MacroEnvelope& curve = E.envelopes[i];
                    const MappingCurveValues& v = R.second;
                    if (curve.pointXParams.size() >= 2 && curve.pointYParams.size() >= 2) {
                        // Starts with one straight segment from x 0 to x 1. These writes must come
                        // before InsertEnvelopePoint, which reads the segment count and the end
                        // back from the parameters.
                        WriteFloat(kOriginNoMacro, curve.envParam, 1.0f / static_cast<float>(curve.pointXParams.size()));
                        WriteFloat(kOriginNoMacro, curve.pointXParams[0], 0.0f);
                        WriteFloat(kOriginNoMacro, curve.pointYParams[0], EvaluateFormula(v.envYMin, 0.0f));
                        WriteFloat(kOriginNoMacro, curve.pointXParams[1], 1.0f);
                        WriteFloat(kOriginNoMacro, curve.pointYParams[1], EvaluateFormula(v.envYMax, 1.0f));
                        if (!v.envYMid.empty()) {
                            // With 8 points, an empty envXMid and envYMid "0.8", the end moves to
                            // index 2, index 1 becomes (0.5, 0.8) and the envelope value goes from
                            // 0.125 to 0.25. A middle value takes precedence over steps.
                            InsertEnvelopePoint(curve, EvaluateFormula(v.envXMid, 0.5f), EvaluateFormula(v.envYMid, 0.5f));
                        } else if (!v.envSteps.empty()) {
                            std::vector<std::string> steps = v.envSteps;
                            const std::size_t k = steps.size();
                            // k steps need k + 1 points, so the last value is repeated to hold the
                            // curve to its end. Four steps give x 0, 0.25, 0.5, 0.75 and 1, the
                            // last two with the same y. The list is not empty here, so k is at
                            // least 1 and the divisions are valid.
                            steps.push_back(steps.back());
                            for (std::size_t j = 0; j <= k && j < curve.pointXParams.size(); ++j) {
                                WriteFloat(kOriginNoMacro, curve.pointXParams[j], static_cast<float>(j) / static_cast<float>(k));
                                WriteFloat(kOriginNoMacro, curve.pointYParams[j], EvaluateFormula(steps[j], 0.0f));
                            }
                            WriteFloat(kOriginNoMacro, curve.envParam,
                                       static_cast<float>(k) / static_cast<float>(curve.pointXParams.size()));
                        }
                    }
                    const float lo = EvaluateFormula(v.min, 0.0f);
                    const float hi = EvaluateFormula(v.max, 1.0f);
                    // The range is widened so that it contains the present value, in either
                    // direction. With lo 0.2, hi 0.6 and c 0.8 it becomes 0.2 to 0.8. An inverted
                    // range keeps its direction: lo 0.9, hi 0.3 and c 0.1 give 0.9 to 0.1.
                    const float minimum = lo >= hi ? std::max(lo, c) : std::min(lo, c);
                    const float maximum = lo >= hi ? std::min(hi, c) : std::max(hi, c);
                    WriteFloat(kOriginNoMacro, at(E.minValueParams, i), minimum);
                    WriteFloat(kOriginNoMacro, at(E.maxValueParams, i), maximum);
                    // Called after both ends are written, so the handler finds the new range
                    // complete.
                    OnRangeChanged(kOriginSystem, F->index, static_cast<std::int32_t>(i));
                    mFormulaConstants.clear();
                }
            }
            if (target == -1) {
                pending.push_back({src, -1, position});
                continue;
            }
            if (FindParam(target) == nullptr) {
                KLOG_AT("common", LOG_ERROR, "Mapped Param Id not found ", target);
                // The unknown id is cleared in the mapping parameter itself, and no pending record
                // is made for it.
                WriteInt32(kOriginSystem, m, -1);
                continue;
            }
            // A macro's stored target (from a state or a preset) must be one a user could have
            // given it: a plain parameter, not the macro's own helpers, another macro or a
            // parameter another mapping of a macro already drives. Anything else is dropped alone.
            if (IsMacro(src) && !IsAcceptableMacroTarget(src, target, macroTargets)) {
                KLOG_AT("macro", LOG_ERROR, "Mapping ", Descriptor(m).mName, " names a parameter no macro may drive (",
                        target, "): dropped");
                WriteInt32(kOriginSystem, m, -1);
                pending.push_back({src, -1, position});
                continue;
            }
            // A target is added only once accepted, so when two macro mappings name the same
            // parameter, the one walked first keeps it and the later one is dropped.
            if (IsMacro(src))
                macroTargets.insert(target);
            // insert reports whether the target is new to the slot's set, so two mappings on one
            // parameter register the listener once.
            if (mSlots[S].listenedTargets.insert(target).second && mParamManager != nullptr)
                mParamManager->RegisterParamListener(static_cast<std::uint32_t>(target), this);
            pending.push_back({src, target, position});
        }
    }
    // Runs after the first pass has finished, so recomputing one target already sees the other
    // mappings of the slot.
    for (const Pending& record : pending) {
        if (record.source == -1)
            continue;
        // The target's own loaded value is passed on. Empty mappings skip this step but still get
        // their selectors and title refreshed.
        if (record.target != -1)
            OnTargetChanged(origin, record.target, FloatOr(record.target, 0.0f));
        RefreshSelectors(record.source, record.target, record.position);
        UpdateSourceTitle(record.source);
        std::int32_t mappingParam = -1;
        MappingAmountInfo info;
        // An empty mapping that has an amount parameter gets its slot parameters reset, so no
        // amount or range is left over from an earlier target. mappingParam is read only after the
        // lookup has succeeded and filled it.
        if (GetMappingSlotInfo(record.source, record.position, mappingParam, info) && info.amountParam != -1
            && ReadInt32(mappingParam) == -1)
            ResetMappingSlotParams(info);
    }
    // The macro name handler runs only when slot 0 is loaded, on a copy of the list so that the
    // handler may change the original.
    if (S == 0) {
        const std::vector<std::int32_t> names = mSlots[0].macroNameParams;
        for (std::int32_t name : names)
            OnMacroNameChanged(name);
    }
    if (const MacroEntry* hardware = FindEntry(S, "__HW_Mapped__")) {
        // Copied because the pointer leads into the slot's entries, which the writes below may
        // reach.
        const std::vector<std::int32_t> sources = hardware->sources;
        for (std::int32_t source : sources) {
            // Each source is written with the value it already has: the value does not change, but
            // the write goes out under kOriginForward.
            if (source != -1)
                WriteFloat(kOriginForward, source, FloatOr(source, 0.0f));
        }
    }
    // Comes last, when targets, ranges and names have settled.
    RefreshSelectorStates();
}

} // namespace Kestova::WrapperLib
