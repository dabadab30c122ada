// How values flow through the mappings: a macro's move recomputes its targets, an amount or a
// curve recomputes its mapping's target, a base value sets its target to base + contributions,
// a target moved by something else stores a new base, and the range of one mapping is edited
// through its minimum and maximum. Every target's total is clamp(base + sum of contributions).

#include "wrapperlib/src/Macros/ParamMappingMgr.h"

#include "basictools/log/LogForms.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"

#include <algorithm>
#include <cmath>

namespace Kestova::WrapperLib {

namespace {

// Origins tell the functions below who caused a change. 2, 8 and 9 lie in the band that
// FromOutside rejects, while 0 and 10 upward pass it. Moving a value across that border changes
// which recomputations write their result straight to the target.
constexpr std::int32_t kOriginSystem = 2;
constexpr std::int32_t kOriginNoMacro = 8;
constexpr std::int32_t kOriginForward = 9;
constexpr std::int32_t kOriginEdit = 10;

bool FromOutside(std::int32_t origin)
{
    // The comparison is unsigned, so a negative origin becomes a very large number and counts as
    // outside.
    return origin == 0 || static_cast<std::uint32_t>(origin) >= static_cast<std::uint32_t>(kOriginEdit);
}

// True for slots 1 and up, false for the ids of slot 0. The internal bit is cleared first, as it
// would otherwise make an internal slot 0 id look like one of a later slot.
bool InPart(std::int32_t id)
{
    return (static_cast<std::uint32_t>(id) & ~kInternalParamBit) >= kParamIdsPerSlot;
}

} // namespace

// A linear search over pairs. A target has at most one pair, because GetOrAddBaseValue and
// StoreBase both search before they append. base is left alone when nothing is found.
bool ParamMappingMgr::FindBaseValue(std::int32_t target, float& base) const
{
    for (const auto& [id, value] : mTargetBaseValues) {
        if (id == target) {
            base = value;
            return true;
        }
    }
    return false;
}

// A target met for the first time takes its present value as its base. If it stands at 0.3 with no
// base stored, 0.3 is recorded, and later calls return that even after contributions have moved
// the target.
float ParamMappingMgr::GetOrAddBaseValue(std::int32_t target, float current)
{
    float base = 0.0f;
    if (FindBaseValue(target, base))
        return base;
    mTargetBaseValues.emplace_back(target, current);
    return current;
}

namespace {

// Replaces the base in place or appends it, keeping one pair per target.
void StoreBase(std::vector<std::pair<std::int32_t, float>>& bases, std::int32_t target, float base)
{
    for (auto& [id, value] : bases) {
        if (id == target) {
            value = base;
            return;
        }
    }
    bases.emplace_back(target, base);
}

} // namespace

// A parameter with one mapping or none is left alone here, and its value is not written either.
// For a macro the value is stored first, so that the targets are recomputed after the new position
// is in place.
void ParamMappingMgr::OnMacroValueChanged(std::int32_t macro, float value)
{
    PublishScope scope(*this);
    const ParamDescriptor& d = Descriptor(macro);
    if (d.mMappingCount <= 1)
        return;
    WriteFloat(kOriginNoMacro, macro, value);
    for (std::int32_t k = 0; k < d.mMappingCount && mCurrentSlot < kSlotCount; ++k) {
        // Looked up again on each pass, so no pointer into the mapping tables is held across the
        // writes OnBaseValueChanged makes.
        const MappableInfo* info = FindSourceInAnySlot(macro);
        std::int32_t target = -1;
        if (info != nullptr && GetMappingTarget(macro, *info, target, k))
            OnBaseValueChanged(kOriginSystem, target, GetOrAddBaseValue(target, FloatOr(target, 0.0f)));
    }
}

// Finds its way back from an amount or envelope parameter to the mapping it shapes. The descriptor
// gives the source's name and the mapping index, and the parameter's own id gives the slot to
// search. The caller's origin is passed on, so a change from outside also writes the target
// directly.
void ParamMappingMgr::OnAmountChanged(std::int32_t origin, std::int32_t param)
{
    PublishScope scope(*this);
    const ParamDescriptor& d = Descriptor(param);
    if (!d.mIsMappingAmount && !d.mIsMappingAmountEnv)
        return;
    std::int32_t source = -1;
    std::int32_t slot = 0;
    if (!mDescriptors->GetSlotIdFromParamId(static_cast<std::uint32_t>(param), slot)
        || !FindSourceByName(d.mMappableParam.str(), source, slot))
        return;
    if (mCurrentSlot >= kSlotCount)
        return;
    const MappableInfo* info = FindSourceInAnySlot(source);
    std::int32_t target = -1;
    if (info != nullptr && GetMappingTarget(source, *info, target, d.mMappingIndex))
        OnBaseValueChanged(origin, target, GetOrAddBaseValue(target, FloatOr(target, 0.0f)));
}

void ParamMappingMgr::OnBaseValueChanged(std::int32_t origin, std::int32_t target, float base)
{
    if (target == -1)
        return;
    PublishScope scope(*this);
    mUserChangedMacros = true;
    std::vector<MappingAmountInfo> records;
    GetAllMappablesAndAmountsForMapped(target, records);
    float sum = 0.0f;
    for (const MappingAmountInfo& record : records)
        sum += GetMappingContribution(record, target);
    const float total = std::clamp(base + sum, 0.0f, 1.0f);
    StoreBase(mTargetBaseValues, target, base);
    ApplyTargetValueToMappings(records, target, base, total);
    SetMappingsBaseValues(records, target, base, total);
    // Skipped for calls made with kOriginSystem, such as those from OnMacroValueChanged and the
    // recursion below.
    if (FromOutside(origin))
        WriteFloat(kOriginForward, target, total);
    // The target may itself be a macro outside slot 0. Its own targets depend on the value it has
    // just been given, so they are recomputed in turn from their stored bases, level by level.
    if (IsMacro(target) && InPart(target)) {
        const std::int32_t count = Descriptor(target).mMappingCount;
        for (std::int32_t k = 0; k < count && mCurrentSlot < kSlotCount; ++k) {
            const MappableInfo* info = FindSourceInAnySlot(target);
            std::int32_t next = -1;
            if (info != nullptr && GetMappingTarget(target, *info, next, k))
                OnBaseValueChanged(kOriginSystem, next, GetOrAddBaseValue(next, FloatOr(next, 0.0f)));
        }
    }
}

void ParamMappingMgr::OnTargetChanged(std::int32_t origin, std::int32_t target, float value)
{
    if (target == -1)
        return;
    PublishScope scope(*this);
    mUserChangedMacros = true;
    std::vector<MappingAmountInfo> records;
    GetAllMappablesAndAmountsForMapped(target, records);
    float sum = 0.0f;
    for (const MappingAmountInfo& record : records)
        sum += GetMappingContribution(record, target);
    const float raw = value - sum;
    const float clamped = std::clamp(raw, 0.0f, 1.0f);
    StoreBase(mTargetBaseValues, target, raw);
    ApplyTargetValueToMappings(records, target, clamped, value);
    SetMappingsBaseValues(records, target, raw, value);
    if (FromOutside(origin)) {
        for (const MappingAmountInfo& record : records) {
            // A source without an amount parameter is written directly with the clamped base, so
            // that it follows its target.
            if (record.source != -1 && record.amountParam == -1)
                WriteFloat(kOriginForward, record.source, clamped);
        }
    }
    // Narrower than FromOutside: origin 0 does not get in here.
    if (static_cast<std::uint32_t>(origin) >= static_cast<std::uint32_t>(kOriginEdit)) {
        for (const MappingAmountInfo& record : records) {
            if (record.source == -1 || record.amountParam == -1 || !InPart(record.source))
                continue;
            // Only targets with a list of items have their curve reset; continuous ones keep it.
            if (Descriptor(target).GetItemCount() == 0)
                continue;
            const MacroEnvelope& curve = record.curve;
            if (curve.pointXParams.size() < 2 || curve.pointYParams.size() < 2)
                continue;
            // Flattens the curve to its first two points, both at X 0 and Y 0. The envelope
            // parameter is set to one step out of the point count: with 8 points it is 0.125,
            // which lastActive in OnRangeChanged reads as 0.125 * 8 = 1, so the second point is
            // the last active one.
            WriteFloat(kOriginNoMacro, curve.pointXParams[0], 0.0f);
            WriteFloat(kOriginNoMacro, curve.pointXParams[1], 0.0f);
            WriteFloat(kOriginNoMacro, curve.pointYParams[0], 0.0f);
            WriteFloat(kOriginNoMacro, curve.pointYParams[1], 0.0f);
            WriteFloat(kOriginNoMacro, curve.envParam, 1.0f / static_cast<float>(curve.pointXParams.size()));
            // Written after the curve, so the value the caller gave is the last one this pass
            // writes to the target.
            WriteFloat(kOriginForward, target, value);
        }
    }
}

namespace {

bool IsSwitch(const ParamDescriptor& d)
{
    return d.GetItemCount() == 2;
}

} // namespace

// Here a is the macro's index and b the position of one of its mappings. The call starts or
// continues an edit in which the minimum or maximum of all the macro's assigned mappings is moved,
// not just that of b. a must not be negative; OnRangeChanged checks this before calling.
void ParamMappingMgr::StartRangeEdit(std::int32_t a, std::int32_t b, bool editMaximum)
{
    PublishScope scope(*this);
    const MacroEntry* entry = FindEntry(mCurrentSlot, MacroEntryName(static_cast<std::size_t>(a)));
    if (entry == nullptr || b < 0 || static_cast<std::size_t>(b) >= entry->mappingParams.size())
        return;
    const auto bi = static_cast<std::size_t>(b);
    const std::int32_t stored = ReadInt32(entry->mappingParams[bi]);
    if (stored == -1)
        return;
    const std::int32_t target = SlotOffsetTarget(stored, mCurrentSlot);
    mRangeEditMacro = a;
    mRangeEditMapping = b;
    // Gives -1 for a position past the end, as the parameter lists of an entry may differ in
    // length.
    const auto at = [](const std::vector<std::int32_t>& list, std::size_t i) { return i < list.size() ? list[i] : -1; };
    // A switch has no range to drag: it gets the full 0 to 1, and the edit ends here without a
    // snapshot, so EndRangeEdit has nothing to undo for it.
    if (IsSwitch(Descriptor(target))) {
        WriteFloat(kOriginNoMacro, at(entry->minValueParams, bi), 0.0f);
        WriteFloat(kOriginNoMacro, at(entry->maxValueParams, bi), 1.0f);
        return;
    }
    mRangeEditActive = true;
    // Taken once per edit, while the snapshot is empty. Later calls must compare with the values
    // held when the edit began, not with those this function has since written. Each pair holds
    // the base plus contribution, and whether the minimum lay above the maximum.
    if (mRangeSnapshot.empty()) {
        for (std::size_t i = 0; i < entry->totalValueParams.size(); ++i) {
            std::int32_t mappingParam = -1;
            MappingAmountInfo info;
            const std::int32_t source = at(entry->sources, i);
            const std::int32_t t = SlotOffsetTarget(ReadInt32(at(entry->mappingParams, i)), mCurrentSlot);
            if (source != -1 && GetMappingSlotInfo(source, static_cast<std::int32_t>(i), mappingParam, info))
                mRangeSnapshot.emplace_back(FloatOr(at(entry->baseValueParams, i), 0.0f) + GetMappingContribution(info, t),
                                            FloatOr(at(entry->minValueParams, i), 0.0f)
                                                > FloatOr(at(entry->maxValueParams, i), 1.0f));
            else
                mRangeSnapshot.emplace_back(0.5f, true);
        }
    }
    for (std::size_t i = 0; i < entry->mappingParams.size(); ++i) {
        const std::int32_t v = ReadInt32(entry->mappingParams[i]);
        if (v == -1 || i >= mRangeSnapshot.size())
            continue;
        const std::int32_t t = SlotOffsetTarget(v, mCurrentSlot);
        // 0.5 is what the amount formula in OnRangeChanged gives when minimum and maximum are
        // equal.
        WriteFloat(kOriginNoMacro, at(entry->amountParams, i), 0.5f);
        const auto [r, inverted] = mRangeSnapshot[i];
        float bound = 0.0f;
        if (editMaximum) {
            const float max = FloatOr(at(entry->maxValueParams, i), 1.0f);
            // The range can only be widened from the snapshot outwards. With a snapshot of 0.6, a
            // maximum of 0.4 becomes 0.6 and one of 0.8 stays. For an inverted range the
            // directions swap, so there 0.4 stays and 0.8 becomes 0.6.
            bound = inverted ? std::min(max, r) : std::max(max, r);
            WriteFloat(kOriginNoMacro, at(entry->maxValueParams, i), bound);
        } else {
            const float min = FloatOr(at(entry->minValueParams, i), 0.0f);
            bound = inverted ? std::max(min, r) : std::min(min, r);
            WriteFloat(kOriginNoMacro, at(entry->minValueParams, i), bound);
        }
        // An edit origin makes OnBaseValueChanged write the target too, so it moves to the bound
        // being set.
        OnBaseValueChanged(kOriginEdit, t, bound);
    }
}

// The order matters. The totals are put back from the snapshot first, because OnRangeChanged works
// out the macro position and curves from them. Then the ranges are applied, and last the bases are
// sent to the targets. Without a snapshot there is no edit to end.
void ParamMappingMgr::EndRangeEdit()
{
    PublishScope scope(*this);
    if (mRangeSnapshot.empty() || mRangeEditMacro < 0)
        return;
    const MacroEntry* entry = FindEntry(mCurrentSlot, MacroEntryName(static_cast<std::size_t>(mRangeEditMacro)));
    if (entry == nullptr)
        return;
    for (std::size_t i = 0; i < entry->totalValueParams.size() && i < mRangeSnapshot.size(); ++i)
        WriteFloat(kOriginNoMacro, entry->totalValueParams[i], mRangeSnapshot[i].first);
    mRangeSnapshot.clear();
    mRangeEditMacro = -1;
    mRangeEditMapping = -1;
    for (std::size_t j = 0; j < entry->mappingParams.size(); ++j)
        OnRangeChanged(kOriginSystem, -1, static_cast<std::int32_t>(j));
    mRangeEditActive = false;
    for (std::size_t j = 0; j < entry->baseValueParams.size() && j < entry->mappingParams.size(); ++j) {
        const std::int32_t v = ReadInt32(entry->mappingParams[j]);
        if (v != -1)
            OnBaseValueChanged(kOriginEdit, SlotOffsetTarget(v, mCurrentSlot), FloatOr(entry->baseValueParams[j], 0.0f));
    }
}

// Turns the minimum, maximum and total of one mapping into the amount, macro position and curve
// that produce them. An a of -1 stands for the macro now selected in the editor, and the call does
// nothing if that yields no macro or the mapping is unassigned.
void ParamMappingMgr::OnRangeChanged(std::int32_t origin, std::int32_t a, std::int32_t b)
{
    PublishScope scope(*this);
    if (a == -1)
        a = GetEditedMacroIndex();
    if (a < 0)
        return;
    const MacroEntry* found = FindEntry(mCurrentSlot, MacroEntryName(static_cast<std::size_t>(a)));
    if (found == nullptr || b < 0 || static_cast<std::size_t>(b) >= found->mappingParams.size())
        return;
    // The writes below may reach this entry again: a copy keeps the lists steady.
    const MacroEntry entry = *found;
    const auto bi = static_cast<std::size_t>(b);
    const std::int32_t stored = ReadInt32(entry.mappingParams[bi]);
    if (stored == -1)
        return;
    const std::int32_t target = SlotOffsetTarget(stored, mCurrentSlot);
    const auto at = [](const std::vector<std::int32_t>& list, std::size_t i) { return i < list.size() ? list[i] : -1; };
    float mode = 0.0f;
    if (mFramework.macroMinMaxMode != kNone && ReadFloat(static_cast<std::int32_t>(mFramework.macroMinMaxMode), mode)
        && mode > 0.0f) {
        // StartRangeEdit writes minimum and maximum with kOriginNoMacro, so if those writes come
        // back here they stop at this test and do not start the edit again.
        if (static_cast<std::uint32_t>(origin) < static_cast<std::uint32_t>(kOriginEdit))
            return;
        const auto modeId = static_cast<std::int32_t>(mFramework.macroMinMaxMode);
        const auto items = static_cast<float>(std::max<std::size_t>(1, Descriptor(modeId).GetItemCount()));
        // Item 1 selects the maximum. With 3 items, 0.5 scales to 1.5 and truncates to 1, so the
        // maximum is edited, while 0.7 scales to 2.1 and edits the minimum. A mode of exactly 1.0
        // would scale to 3, so it is tested on its own.
        StartRangeEdit(a, b, static_cast<std::int32_t>(mode * items) == 1 || mode == 1.0f);
        return;
    }
    const std::int32_t source = at(entry.sources, bi);
    const MacroEnvelope curve = bi < entry.envelopes.size() ? entry.envelopes[bi] : MacroEnvelope{};
    const std::size_t count = std::min(curve.pointXParams.size(), curve.pointYParams.size());
    // Index of the curve's last active point, which is also the number of active segments. With 8
    // points and 0.375 it is 3, so segments 0 to 2 count. Capping at n - 1 keeps the point at s +
    // 1 in bounds in the loops below. Negative, NaN and infinite values give 0.
    const auto lastActive = [&](const MacroEnvelope& c) -> std::size_t {
        const std::size_t n = std::min(c.pointXParams.size(), c.pointYParams.size());
        if (n == 0)
            return 0;
        const float scaled = FloatOr(c.envParam, 0.0f) * static_cast<float>(c.pointXParams.size());
        const std::size_t k = scaled >= 0.0f && std::isfinite(scaled) ? static_cast<std::size_t>(std::min(scaled, 1.0e6f)) : 0u;
        return std::min(k, n - 1);
    };
    bool allSwitches = true;
    bool anyTarget = false;
    for (std::int32_t id : entry.mappingParams) {
        const std::int32_t v = ReadInt32(id);
        if (v == -1)
            continue;
        anyTarget = true;
        allSwitches = allSwitches && IsSwitch(Descriptor(SlotOffsetTarget(v, mCurrentSlot)));
    }
    // When all assigned targets are switches, their states can be met by choosing a macro
    // position, so the curves are searched before any of them is changed. The amount of 1.0
    // matches the formula of the other branch for a range of 0 to 1.
    if (anyTarget && allSwitches) {
        WriteFloat(kOriginNoMacro, at(entry.minValueParams, bi), 0.0f);
        WriteFloat(kOriginNoMacro, at(entry.maxValueParams, bi), 1.0f);
        WriteFloat(kOriginNoMacro, at(entry.amountParams, bi), 1.0f);
        // The macro position that reproduces every switch: the sets of X intervals of each curve's
        // segments that start at its switch's value, intersected; the lowest point left wins.
        std::vector<std::pair<float, float>> left{{0.0f, 1.0f}};
        // Say two curves step from Y 0 to Y 1 at X 0.5 and X 0.7. If both switches are on, the
        // sets 0.5 to 1 and 0.7 to 1 leave 0.7 to 1, and the macro goes to 0.7. If the second is
        // off, 0 to 0.7 leaves 0.5 to 0.7, and it goes to 0.5.
        for (std::size_t i = 0; i < entry.mappingParams.size() && !left.empty(); ++i) {
            const std::int32_t v = ReadInt32(entry.mappingParams[i]);
            if (v == -1 || i >= entry.envelopes.size())
                continue;
            const MacroEnvelope& c = entry.envelopes[i];
            const float state = FloatOr(SlotOffsetTarget(v, mCurrentSlot), 0.0f);
            const std::size_t n = lastActive(c);
            std::vector<std::pair<float, float>> kept;
            for (const auto& [lo, hi] : left)
                for (std::size_t s = 0; s < n; ++s) {
                    if (FloatOr(c.pointYParams[s], 0.0f) != state)
                        continue;
                    const float x0 = std::max(lo, FloatOr(c.pointXParams[s], 0.0f));
                    const float x1 = std::min(hi, FloatOr(c.pointXParams[s + 1], 0.0f));
                    // Intervals that merely touch are kept as a single point, which is still a
                    // usable position.
                    if (x0 <= x1)
                        kept.emplace_back(x0, x1);
                }
            // Sorted so that the front holds the lowest start, which is the position written
            // below.
            std::sort(kept.begin(), kept.end());
            left = std::move(kept);
        }
        const bool some = !left.empty();
        if (some) {
            WriteFloat(kOriginNoMacro, source, left.front().first);
        } else {
            // No position satisfies all the switches. The macro goes to its top, and the curves up
            // to and including this mapping have their last active point set to the switch's
            // present state. Curves of later mappings are left as they are.
            WriteFloat(kOriginNoMacro, source, 1.0f);
            for (std::size_t i = 0; i <= bi && i < entry.envelopes.size(); ++i) {
                const std::int32_t v = ReadInt32(entry.mappingParams[i]);
                if (v == -1 || !IsSwitch(Descriptor(SlotOffsetTarget(v, mCurrentSlot))))
                    continue;
                const MacroEnvelope& c = entry.envelopes[i];
                if (!c.pointYParams.empty())
                    WriteFloat(kOriginNoMacro, c.pointYParams[lastActive(c)], FloatOr(SlotOffsetTarget(v, mCurrentSlot), 0.0f));
            }
        }
    } else {
        const float min = FloatOr(at(entry.minValueParams, bi), 0.0f);
        const float max = FloatOr(at(entry.maxValueParams, bi), 1.0f);
        const float total = FloatOr(at(entry.totalValueParams, bi), 0.0f);
        // Maps a range from -1 to 1 onto an amount from 0 to 1. A range of 0.2 to 0.8 gives 0.8,
        // the inverted 0.8 to 0.2 gives 0.2, and equal ends give 0.5.
        WriteFloat(kOriginNoMacro, at(entry.amountParams, bi), (max - min + 1.0f) * 0.5f);
        // The share of the range the total has covered: 0.5 between 0.2 and 0.8 gives 0.5. Equal
        // ends give 0, which avoids a division by zero.
        const float w = max != min ? (total - min) / (max - min) : 0.0f;
        bool earlier = false;
        for (std::size_t i = 0; i < bi; ++i)
            earlier = earlier || ReadInt32(entry.mappingParams[i]) != -1;
        // The macro's first assigned mapping may move the macro to suit its total. Later mappings
        // must not, as that would disturb the earlier ones, so they bend their own curve at the
        // present macro position instead.
        if (!earlier) {
            float x = -1.0f;
            const std::size_t n = count > 0 ? lastActive(curve) : 0;
            for (std::size_t s = 0; s < n && x == -1.0f; ++s) {
                const float x0 = FloatOr(curve.pointXParams[s], 0.0f);
                const float x1 = FloatOr(curve.pointXParams[s + 1], 0.0f);
                const float y0 = FloatOr(curve.pointYParams[s], 0.0f);
                const float y1 = FloatOr(curve.pointYParams[s + 1], 0.0f);
                // Flat segments are passed over, since the interpolation divides by y1 - y0. The
                // first segment whose Y span contains w is used.
                if (y0 == y1 || w < std::min(y0, y1) || w > std::max(y0, y1))
                    continue;
                // Solves the segment for X. From X 0.2 to 0.6 and Y 0 to 1, a w of 0.5 gives 0.2 +
                // 0.4 * 0.5 = 0.4.
                x = x0 + (x1 - x0) * (w - y0) / (y1 - y0);
            }
            WriteFloat(kOriginNoMacro, source, x);
        } else if (count >= 2) {
            const float macro = FloatOr(source, 0.0f);
            // Read before InsertEnvelopePoint, which works on the same curve and could change
            // these points.
            const bool flat = FloatOr(curve.pointYParams[0], 0.0f) == FloatOr(curve.pointYParams[1], 0.0f);
            if (InsertEnvelopePoint(curve, macro, w) && flat) {
                WriteFloat(kOriginNoMacro, curve.pointYParams[0], w);
                // Keeps the second point at 0.5 or beyond: a macro at 0.3 puts it at 0.5, one at
                // 0.7 at 0.7.
                WriteFloat(kOriginNoMacro, curve.pointXParams[1], std::max(macro, 0.5f));
            }
        }
    }
    // The minimum becomes the target's base, and the contribution computed from the new amount and
    // curve is added to it.
    OnBaseValueChanged(kOriginSystem, target, FloatOr(at(entry.minValueParams, bi), 0.0f));
}

} // namespace Kestova::WrapperLib
