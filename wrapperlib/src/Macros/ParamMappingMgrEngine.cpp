// The audio thread's view of the macro model: an immutable snapshot of every mapping that the
// sources drive (target, amount, curve points), the base values and the values the sources and
// targets had when it was built. The message thread builds a new snapshot after a change and
// swaps it in with one atomic exchange; the audio thread counts itself in while it reads. A
// replaced snapshot is kept until the message thread sees no reader inside, then freed there.

#include "wrapperlib/src/Macros/ParamMappingMgr.h"

#include "basictools/log/LogForms.h"
#include "basictools/strings/NumberFormat.h"
#include "wrapperlib/src/KestovaProcessor/ProcessDataManager.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Kestova::WrapperLib {

namespace {

// The contribution of one mapping at source value `s`: the curve through the active points
// (0 .. lastPoint), a straight line per segment or a step for a switch, times the bipolar amount.
float CurveContribution(float s, float e, const float* x, const float* y, std::size_t lastPoint, bool stepped)
{
    // Stays the plain source value when no segment holds `s`, for example left of the first point
    // or when lastPoint is 0.
    float f = s;
    for (std::size_t i = 0; i < lastPoint; ++i) {
        // Segments include their left end and exclude their right one, so a shared point belongs
        // to the segment that starts there. With x 0, 0.5, 0.5, 1 and y 0, 0.2, 0.8, 1, the source
        // value 0.5 skips the zero-width segment and yields 0.8.
        if (x[i] == x[i + 1] || !(x[i] <= s && s < x[i + 1]))
            continue;
        f = stepped ? y[i] : ExpInterpolate(x[i], y[i], x[i + 1], y[i + 1], s, 0.0f);
    }
    // Full scale falls in no half-open segment that ends at 1, so the last active point answers
    // for it directly.
    if (s == 1.0f)
        return y[lastPoint] * e;
    return f * e;
}

// The active points of a curve: the curve's own parameter `selector` in 0..1 over `count` points.
std::size_t LastActivePoint(float selector, std::size_t xCount, std::size_t count)
{
    // Scaled by the curve's full number of x parameters, then cut to the points at hand. With 4
    // points, selector 0.5 gives index 2, so points 0 to 2 are active; selector 1 gives 4, which
    // is cut to 3. `count` must be at least 1, or count - 1 would wrap.
    const float scaled = selector * static_cast<float>(xCount);
    // Negative and non-finite values fall back to point 0, and the cap comes before the cast
    // because converting a float too large for the integer type is undefined.
    const std::size_t n = scaled >= 0.0f && std::isfinite(scaled) ? static_cast<std::size_t>(std::min(scaled, 1.0e6f)) : 0u;
    return std::min<std::size_t>(n, count - 1);
}

} // namespace

float MappingContribution(float sourceValue, float amount, const float* x, const float* y, std::size_t xCount,
                          std::size_t count, float selector, bool stepped)
{
    // The stored amount 0..1 becomes -1..1: 0.5 is no effect, 0.75 adds half the curve's value and
    // 0 subtracts all of it.
    const float e = 2.0f * amount - 1.0f;
    // A single NaN would spoil the target's whole sum, so such a mapping contributes nothing.
    if (!std::isfinite(e) || !std::isfinite(sourceValue))
        return 0.0f;
    if (count == 0)
        return sourceValue * e;
    return CurveContribution(sourceValue, e, x, y, LastActivePoint(selector, xCount, count), stepped);
}

// Gathers the links of all slots into flat arrays, so that the audio thread needs no parameter
// lookup. Runs on the message thread; the snapshot is filled completely before the exchange makes
// it visible and is not written afterwards.
void ParamMappingMgr::PublishEngineSnapshot()
{
    mEngineDirty = false;
    auto snapshot = std::make_unique<EngineSnapshot>();
    // Keeps one value per parameter id, as the last resort of SnapshotValue when the cache has no
    // answer.
    const auto remember = [&](std::int32_t id) {
        const auto known = std::find_if(snapshot->currentValues.begin(), snapshot->currentValues.end(),
                                        [&](const MappedTarget& v) { return v.mParamId == id; });
        if (known == snapshot->currentValues.end())
            snapshot->currentValues.push_back({id, FloatOr(id, 0.0f)});
    };
    std::vector<std::int32_t> done;
    std::vector<std::int32_t> targetsDone;
    std::vector<MappingAmountInfo> records;
    for (std::uint32_t s = 0; mCurrentSlot < kSlotCount && s < kSlotCount; ++s) {
        for (const auto& [source, unused] : mSlots[s].mappables) {
            // The same source can be listed by several slots; handling it twice would repeat its
            // links.
            if (std::find(done.begin(), done.end(), source) != done.end())
                continue;
            done.push_back(source);
            const MappableInfo* info = FindSourceInAnySlot(source);
            for (std::int32_t k = 0; info != nullptr && k < info->nbMapping; ++k) {
                std::int32_t target = -1;
                if (!GetMappingTarget(source, *info, target, k) || target == -1)
                    continue;
                // Recorded before the duplicate test: each source needs its own link to a shared
                // target, while the target's mappings below are gathered once with all their
                // sources. Gathering them again would count every contribution twice in
                // ComputeEngineTarget.
                snapshot->sourceTargets.push_back({source, target});
                if (std::find(targetsDone.begin(), targetsDone.end(), target) != targetsDone.end())
                    continue;
                targetsDone.push_back(target);
                remember(target);
                records.clear();
                GetAllMappablesAndAmountsForMapped(target, records);
                const ParamInterface* targetParam = FindParam(target);
                const bool stepped =
                    targetParam != nullptr && targetParam->GetType() != 0 && targetParam->GetItemCount() == 2;
                for (const MappingAmountInfo& record : records) {
                    if (record.source == -1)
                        continue;
                    remember(record.source);
                    EngineMapping mapping;
                    mapping.source = record.source;
                    mapping.target = target;
                    // A record without an amount parameter is a direct link: the source stands for
                    // the target's base value and is left out of the sum.
                    mapping.direct = record.amountParam == -1;
                    mapping.stepped = stepped;
                    mapping.amount = FloatOr(record.amountParam, 0.5f);
                    const std::size_t count = std::min({record.curve.pointXParams.size(),
                                                        record.curve.pointYParams.size(), EngineMapping::kMaxPoints});
                    mapping.pointCount = static_cast<std::uint32_t>(count);
                    mapping.xCount = static_cast<std::uint32_t>(record.curve.pointXParams.size());
                    mapping.selector = FloatOr(record.curve.envParam, 0.0f);
                    for (std::size_t p = 0; p < count; ++p) {
                        mapping.x[p] = FloatOr(record.curve.pointXParams[p], 0.0f);
                        mapping.y[p] = FloatOr(record.curve.pointYParams[p], 0.0f);
                    }
                    snapshot->mappings.push_back(mapping);
                }
            }
        }
    }
    snapshot->bases.reserve(mTargetBaseValues.size());
    for (const auto& [id, value] : mTargetBaseValues)
        snapshot->bases.push_back({static_cast<std::uint32_t>(id), value});
    // Ownership passes to the atomic pointer. The old snapshot is only put aside, since a reader
    // may have loaded it just before the exchange.
    EngineSnapshot* old = mEngineSnapshot.exchange(snapshot.release(), std::memory_order_seq_cst);
    if (old != nullptr)
        mRetiredSnapshots.push_back(old);
    CollectRetiredSnapshots();
}

void ParamMappingMgr::CollectRetiredSnapshots()
{
    // A reader that holds a replaced snapshot counted itself in before the exchange: none is
    // inside now, so none holds one.
    if (mRetiredSnapshots.empty() || mEngineReaders.load(std::memory_order_seq_cst) != 0)
        return;
    for (EngineSnapshot* retired : mRetiredSnapshots)
        delete retired;
    mRetiredSnapshots.clear();
}

// ---- Audio thread ------------------------------------------------------------------------------

namespace {

// Must be constructed before mEngineSnapshot is loaded. As both sides are sequentially consistent,
// either the message thread sees the count raised, or this reader loads the pointer after the
// exchange and gets the new snapshot. The release on leaving keeps the snapshot reads ahead of the
// decrement. A copy would count out twice, hence none is allowed.
class ReaderGuard
{
public:
    explicit ReaderGuard(std::atomic<std::int32_t>& readers) : mReaders(readers)
    {
        mReaders.fetch_add(1, std::memory_order_seq_cst);
    }
    ~ReaderGuard() { mReaders.fetch_sub(1, std::memory_order_release); }
    ReaderGuard(const ReaderGuard&) = delete;
    ReaderGuard& operator=(const ReaderGuard&) = delete;

private:
    std::atomic<std::int32_t>& mReaders;
};

// Splits an id into slot and index once the internal bit is removed: 2 * kParamIdsPerSlot + 5 is
// index 5 of slot 2. The bit then selects the list. `cache` must point to three slots; an id it
// does not cover returns false and leaves `value` alone.
bool ReadCache(const SlotValueCache* cache, std::int32_t id, float& value)
{
    if (cache == nullptr || id < 0)
        return false;
    const auto raw = static_cast<std::uint32_t>(id);
    const std::uint32_t withoutBit = raw & ~kInternalParamBit;
    const std::uint32_t slot = withoutBit / kParamIdsPerSlot;
    const std::uint32_t index = withoutBit % kParamIdsPerSlot;
    if (slot >= 3)
        return false;
    const std::vector<float>& values = (raw & kInternalParamBit) != 0 ? cache[slot].mInternal : cache[slot].mVst;
    if (index >= values.size())
        return false;
    value = values[index];
    return true;
}

void Append(MappedTargetList& list, std::int32_t id, float value)
{
    // Within the reserve only: the audio thread never grows a list.
    if (list.size() < list.capacity())
        list.push_back({id, value});
}

} // namespace

// Looks in order of freshness: the new value of the source being moved, the cache, the value from
// when the snapshot was built, and finally 0. Passing -1 as exceptSource excludes nothing for a
// real id.
float ParamMappingMgr::SnapshotValue(const EngineSnapshot& snapshot, const SlotValueCache* cache, std::int32_t id,
                                     std::int32_t exceptSource, float sourceValue)
{
    if (id == exceptSource)
        return sourceValue;
    float value = 0.0f;
    if (ReadCache(cache, id, value))
        return value;
    for (const MappedTarget& known : snapshot.currentValues) {
        if (known.mParamId == id)
            return known.mValue;
    }
    return 0.0f;
}

// Recomputes one target from all its sources, with `value` in place of the moving source's old
// value. Base 0.4, one source at 1 with amount 0.75 and one at 0.6 with amount 0.25, both without
// a curve, give 0.4 + 0.5 - 0.3 = 0.6.
void ParamMappingMgr::ComputeEngineTarget(const EngineSnapshot& snapshot, std::int32_t source, float value,
                                          const SlotValueCache* cache, std::int32_t target,
                                          MappedTargetList& targets, const MappingBaseValueList& baseValues,
                                          int depth) const
{
    const EngineMapping* own = nullptr;
    for (const EngineMapping& mapping : snapshot.mappings) {
        if (mapping.target == target && mapping.source == source) {
            own = &mapping;
            break;
        }
    }
    float base = 0.0f;
    // A direct source carries the base itself. Otherwise the caller's list comes before the
    // snapshot's bases, and a target found in neither uses its present value.
    if (own != nullptr && own->direct) {
        base = value;
    } else {
        bool found = false;
        for (const MappingBaseValue& known : baseValues) {
            if (static_cast<std::int32_t>(known.mParamId) == target) {
                base = known.mValue;
                found = true;
                break;
            }
        }
        for (std::size_t i = 0; !found && i < snapshot.bases.size(); ++i) {
            if (static_cast<std::int32_t>(snapshot.bases[i].mParamId) == target) {
                base = snapshot.bases[i].mValue;
                found = true;
            }
        }
        if (!found)
            base = SnapshotValue(snapshot, cache, target, -1, 0.0f);
    }
    float sum = 0.0f;
    for (const EngineMapping& mapping : snapshot.mappings) {
        if (mapping.target != target || mapping.direct)
            continue;
        const float s = SnapshotValue(snapshot, cache, mapping.source, source, value);
        sum += MappingContribution(s, mapping.amount, mapping.x.data(), mapping.y.data(), mapping.xCount,
                                   mapping.pointCount, mapping.selector, mapping.stepped);
    }
    const float total = std::clamp(base + sum, 0.0f, 1.0f);
    Append(targets, target, total);
    for (const EngineMapping& mapping : snapshot.mappings) {
        // Direct sources receive the base and not the total; feeding them the total would add the
        // macros' share again at the next change.
        if (mapping.target == target && mapping.direct)
            Append(targets, mapping.source, base);
    }
    // The target may itself drive others, so its total goes on as a source value. The step limit
    // also ends a loop such as A to B to A.
    if (depth < MappingLimits::kMaxChainSteps)
        CollectEngineMappings(snapshot, target, total, cache, targets, baseValues, depth + 1);
}

void ParamMappingMgr::CollectEngineMappings(const EngineSnapshot& snapshot, std::int32_t source, float value,
                                            const SlotValueCache* cache, MappedTargetList& targets,
                                            const MappingBaseValueList& baseValues, int depth) const
{
    for (const auto& [from, target] : snapshot.sourceTargets) {
        if (from == source)
            ComputeEngineTarget(snapshot, source, value, cache, target, targets, baseValues, depth);
    }
}

// Appends a copy of the base values up to the capacity the caller reserved; what does not fit is
// left out, because growing the list would allocate.
void ParamMappingMgr::GetBaseValues(MappingBaseValueList& baseValues) const
{
    ReaderGuard guard(mEngineReaders);
    const EngineSnapshot* snapshot = mEngineSnapshot.load(std::memory_order_seq_cst);
    if (snapshot == nullptr)
        return;
    for (const MappingBaseValue& base : snapshot->bases) {
        if (baseValues.size() >= baseValues.capacity())
            break;
        baseValues.push_back(base);
    }
}

void ParamMappingMgr::ComputeMappedTargets(std::uint32_t source, const ParamValue& value,
                                           const SlotValueCache* valueCache, MappedTargetList& targets,
                                           const MappingBaseValueList& baseValues, MappedTargetList&)
{
    // Held until the whole chain is computed, since the snapshot is passed by reference through
    // all of it.
    ReaderGuard guard(mEngineReaders);
    const EngineSnapshot* snapshot = mEngineSnapshot.load(std::memory_order_seq_cst);
    if (snapshot == nullptr || value.HoldsData())
        return;
    const float v = value.GetFloat();
    if (!std::isfinite(v))
        return;
    CollectEngineMappings(*snapshot, static_cast<std::int32_t>(source), std::clamp(v, 0.0f, 1.0f), valueCache, targets,
                          baseValues, 0);
}

} // namespace Kestova::WrapperLib
