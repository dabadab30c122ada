/*
 * Interpolates linearly in a caller-supplied table of final values and finds the position for a
 * value by binary search. The constructor checks the table before it appends a copy of the last
 * value, so the copy is exempt from the strict ordering. Map and MapBlock need that copy when they
 * read the right-hand neighbour at x = 1, while Unmap leaves it out of its search.
 */
#include "basictools/math/mapping/TablePotardMapping.h"

#include "basictools/math/mapping/ScalarMath.h"
#include "basictools/math/mapping/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Kestova::MappingTools {

TablePotardMapping::TablePotardMapping(std::vector<float>&& values) : mValues(std::move(values))
{
    if (mValues.empty())
        throw std::invalid_argument("TablePotardMapping: empty table.");
    for (std::size_t i = 0; i < mValues.size(); ++i) {
        if (!std::isfinite(mValues[i]))
            throw std::invalid_argument("TablePotardMapping: table value is not finite.");
        // Strict ordering is what lets Unmap bisect the table and divide by the gap between
        // neighbours.
        if (i > 0 && !(mValues[i] > mValues[i - 1]))
            throw std::invalid_argument("TablePotardMapping: table is not striclty increasing.");
    }
    // Taken before the copy is appended: three given values make two segments. A single value
    // makes zero segments, so Map returns it for every x.
    mSegmentCount = static_cast<float>(mValues.size() - 1);
    mValues.push_back(mValues.back());
}

float TablePotardMapping::Map(float x) const noexcept
{
    // With the table 10, 20, 40, x = 0.75 gives position 1.5, index 1 and 20 + 0.5 * 20 = 30.
    const float position = mSegmentCount * ClampUnit(x);
    const auto index = static_cast<std::size_t>(position);
    return mValues[index] + (position - static_cast<float>(index)) * (mValues[index + 1] - mValues[index]);
}

float TablePotardMapping::Unmap(float y) const noexcept
{
    const auto given = mValues.end() - 1;
    const auto found = std::lower_bound(mValues.begin(), given, y);
    if (found == mValues.begin() || std::isnan(y))
        return 0.0f;
    if (found == given)
        return 1.0f;
    // The early returns leave an index of at least 1. In the table 10, 20, 40, y = 30 finds index
    // 2 and fraction 0.5, hence 1.5 / 2 = 0.75.
    const auto index = static_cast<std::size_t>(found - mValues.begin());
    const float lower = mValues[index - 1];
    const float fraction = (y - lower) / (mValues[index] - lower);
    return (static_cast<float>(index - 1) + fraction) / mSegmentCount;
}

// Positions and the interpolation run 4 wide; the four table reads are scalar (SSE2 has no
// gather).
void TablePotardMapping::MapBlock(float* values, std::uint32_t count) const noexcept
{
    const Vec4::F zero = Vec4::Set(0.0f);
    const Vec4::F one = Vec4::Set(1.0f);
    const Vec4::F segments = Vec4::Set(mSegmentCount);
    const float* table = mValues.data();
    for (std::uint32_t i = 0; i + 4 <= count; i += 4) {
        const Vec4::F position = Vec4::Mul(segments, Vec4::Clamp(Vec4::Load(values + i), zero, one));
        // Truncation acts as floor here because the clamped position is never negative.
        const __m128i index = _mm_cvttps_epi32(position);
        alignas(16) std::int32_t lane[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lane), index);
        const Vec4::F left = _mm_setr_ps(table[lane[0]], table[lane[1]], table[lane[2]], table[lane[3]]);
        const Vec4::F right =
            _mm_setr_ps(table[lane[0] + 1], table[lane[1] + 1], table[lane[2] + 1], table[lane[3] + 1]);
        const Vec4::F fraction = Vec4::Sub(position, _mm_cvtepi32_ps(index));
        Vec4::Store(values + i, Vec4::Add(left, Vec4::Mul(fraction, Vec4::Sub(right, left))));
    }
}

} // namespace Kestova::MappingTools
