/*
 * Keeps the loop settings in one flat array of parameter records, three consecutive ones per
 * function, so division and remainder by three turn an index into function and field. The
 * constructor names and ranges the records, Set writes them normalized, and RangeOf reads them
 * back as plain values.
 */
#include "engine/synth/FunctionLoops.h"

#include "engine/compose/MemberAccess.h"

namespace Kestova::Processor {

namespace {

constexpr const char* kFieldNames[FunctionLoops::kFieldCount] = {"LoopStart", "LoopEnd", "LoopRange"};

} // namespace

FunctionLoops::FunctionLoops()
{
    for (std::uint32_t i = 0; i < kParameterCount; ++i) {
        dsp::ModuleParameter& record = mRecords[i];
        record.SetName(GetName(i));
        const std::uint32_t field = i % kFieldCount;
        record.SetDiscreteRange(field == kLoopRange ? 2u : kPointCount, 0.0f, 1.0f);
        record.mPlain = field == kLoopEnd ? 1.0f : 0.0f;
        // Marking the plain value as the newer side comes before GetNormalized, which is called
        // only to bring the normalized side up to date.
        record.mSyncState = dsp::ModuleParameter::kPlainNewer;
        record.GetNormalized();
    }
}

std::string FunctionLoops::GetName(std::uint32_t index) const
{
    if (index >= kParameterCount)
        return {};
    // Index 4 gives 4 / 3 + 1 = 2 and 4 % 3 = 1, hence "Func2_LoopEnd".
    return "Func" + std::to_string(index / kFieldCount + 1) + "_" + kFieldNames[index % kFieldCount];
}

bool FunctionLoops::Set(std::uint32_t index, float normalized)
{
    if (index >= kParameterCount)
        return false;
    // The change mask is dropped here; readers see a new value at their next RangeOf.
    std::uint8_t changed = 0;
    dsp::detail::StoreNormalized(mRecords[index], changed, dsp::SanitizeNormalized(normalized));
    return true;
}

float FunctionLoops::Get(std::uint32_t index)
{
    return index < kParameterCount ? mRecords[index].GetNormalized() : 0.0f;
}

FunctionLoops::Range FunctionLoops::RangeOf(std::uint32_t function)
{
    Range range;
    if (function >= kFunctionCount)
        return range;
    const auto index = [this, function](Field field) -> dsp::ModuleParameter& {
        return mRecords[function * kFieldCount + field];
    };
    // Discrete plain values are whole numbers within the range.
    range.start = static_cast<std::uint32_t>(index(kLoopStart).GetPlain());
    range.end = static_cast<std::uint32_t>(index(kLoopEnd).GetPlain());
    range.on = index(kLoopRange).GetPlain() >= 0.5f;
    return range;
}

} // namespace Kestova::Processor
