#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace Kestova::dsp {

// The breakpoint table and curve arithmetic of a function generator: up to N points whose
// positions never decrease, the last active one pinned at position 1, joined by segments that
// are straight (tension near 0) or exponential (tension up to +-1000).
//
// Owner is the generator that holds the parameters (CRTP); First is the index of the first
// parameter of the table, right after the generator base's. The owner provides GetPlain and
// IsChanged. Audio thread only; nothing here allocates.
template <std::uint32_t N, typename Owner, std::uint32_t First>
class FunctionHelper
{
public:
    static_assert(N >= 2, "a curve needs at least two points");

    enum ParameterIndex : std::uint32_t {
        kLastActivePointIndex = First,
        kRandomAmount,
        kBipolar,
        kFeedbackNextPoint, // written by the generator
        kFeedbackPositionInSegment, // written by the generator
        kPointX, // N positions 0..1
        kPointY = kPointX + N, // N levels 0..1
        kTension = kPointY + N, // N - 1 segment tensions -1000..1000
        kRandomX = kTension + N - 1,
        kRandomY = kRandomX + N,
        kCntrlSrc = kRandomY + N,
        kOutputValue, // written by the generator, -1..1
        kSmooth, // slew, in units of 0.3 s
        kDestination,
        kAmount,
        kGateOut, // written by the generator
        kEnd // one past the table's last parameter
    };

    static constexpr std::uint32_t kPointCount = N;
    static constexpr std::uint32_t kOwnParameterCount = kEnd - First;
    // Below this magnitude a segment is straight: expm1(t u) / expm1(t) is 0/0-prone there.
    static constexpr float kStraightTension = 1e-4f;
    static constexpr float kMaxTension = 1000.0f;

    // The curve value at one position and where the position falls on the curve.
    struct CurvePoint
    {
        float value = 0.0f; // the level, 0..1 before the bipolar option
        std::uint32_t nextPoint = 0; // the point the segment runs to
        float positionInSegment = 0.0f; // 0..1
    };

    static const std::vector<std::string>& OwnParameterNames()
    {
        static const std::vector<std::string> names = [] {
            std::vector<std::string> list{"LastActivePointIndex", "RandomAmount", "Bipolar", "FeedbackNextPoint",
                                          "FeedbackPositionInSegment"};
            for (std::uint32_t k = 1; k <= N; ++k)
                list.push_back("PointX" + std::to_string(k));
            for (std::uint32_t k = 1; k <= N; ++k)
                list.push_back("PointY" + std::to_string(k));
            for (std::uint32_t k = 1; k < N; ++k)
                list.push_back("Tension" + std::to_string(k));
            for (std::uint32_t k = 1; k <= N; ++k)
                list.push_back("RandomX" + std::to_string(k));
            for (std::uint32_t k = 1; k <= N; ++k)
                list.push_back("RandomY" + std::to_string(k));
            list.insert(list.end(), {"CntrlSrc", "OutputValue", "Smooth", "Destination", "Amount", "GateOut"});
            return list;
        }();
        return names;
    }

    // Whether a parameter the table is built from changed since the last block.
    bool IsTableChanged() const
    {
        const Owner& owner = static_cast<const Owner&>(*this);
        return owner.IsChanged(kLastActivePointIndex) || owner.IsAnyChanged(kPointX, kTension + N - 1);
    }

    // The last active point, 0..N-1.
    std::uint64_t GetLastActivePoint() const { return mCount; }
    float PositionOf(std::uint32_t point) const { return mX[point]; }
    float LevelOf(std::uint32_t point) const { return mY[point]; }

    // Rebuilds positions, levels and tensions from the parameters; the inverse lengths and
    // slopes only for segments whose parameter differences changed.
    void UpdatePointTable()
    {
        Owner& owner = static_cast<Owner&>(*this);
        const float lastPlain = owner.GetPlain(kLastActivePointIndex);
        // Clamped before the conversion: a wild plain value cannot overflow it; NaN gives 0.
        const std::uint32_t count =
            lastPlain > 0.0f ? static_cast<std::uint32_t>(std::min(lastPlain, static_cast<float>(N - 1))) : 0;
        mCount = count;
        for (std::uint32_t i = 0; i < count; ++i) {
            const float pointX = Unit(owner.GetPlain(kPointX + i));
            mX[i] = i == 0 ? 0.0f : std::max(pointX, mX[i - 1]);
            mY[i] = Unit(owner.GetPlain(kPointY + i));
            const float tension = std::clamp(owner.GetPlain(kTension + i), -kMaxTension, kMaxTension);
            if (std::bit_cast<std::uint32_t>(tension) != std::bit_cast<std::uint32_t>(mT[i])) {
                mT[i] = tension;
                mCurveScale[i] = std::expm1(tension); // the curved segment's denominator
            }
            const float dX = Unit(owner.GetPlain(kPointX + i + 1)) - pointX;
            const float dY = Unit(owner.GetPlain(kPointY + i + 1)) - mY[i];
            if (dX != mDX[i] || dY != mDY[i]) {
                mDX[i] = dX;
                mDY[i] = dY;
                mInverseLength[i] = dX != 0.0f ? 1.0f / dX : 0.0f;
                mSlope[i] = dY * mInverseLength[i];
            }
        }
        mX[count] = mLastPointAtEnd != 0 || count == 0 ? 1.0f
                                                       : std::max(Unit(owner.GetPlain(kPointX + count)), mX[count - 1]);
        mY[count] = Unit(owner.GetPlain(kPointY + count));
    }

    // The curve at position x (clamped into the curve); reads only the table.
    CurvePoint CurveAt(float x) const
    {
        const std::uint32_t count = static_cast<std::uint32_t>(mCount);
        const float end = mX[count];
        x = x > 0.0f ? std::min(x, end) : 0.0f; // NaN as 0
        std::uint32_t i = 1;
        while (i <= count && !(x < mX[i]))
            ++i;
        if (i > count)
            return {mY[count], count, 1.0f};

        const std::uint32_t s = i - 1;
        const float length = mX[i] - mX[s]; // > 0: x lies in [X[s], X[i])
        const float offset = x - mX[s];
        const float u = length > 0.0f ? offset / length : 1.0f;
        const float start = mY[s];
        const float target = mY[i];
        float value;
        if (std::fabs(mT[s]) < kStraightTension) {
            // The slope comes from the parameter differences, which may describe a shorter
            // segment than the placed one (the last point is moved to 1). Kept inside the
            // segment's levels, so that a segment whose parameters run backwards or nearly
            // vertical cannot throw the value far outside 0..1.
            value = start + offset * mSlope[s];
            value = std::clamp(value, std::min(start, target), std::max(start, target));
        } else {
            value = start + (target - start) * (std::expm1(mT[s] * u) / mCurveScale[s]);
            if (std::isnan(value)) // both exponentials overflowed
                value = mT[s] > 0.0f ? start : target;
        }
        const std::uint32_t next = std::min(std::max(i, 1u), count);
        return {FlushTiny(value), next, length > 0.0f ? FlushTiny(std::clamp(u, 0.0f, 1.0f)) : 1.0f};
    }

    // Level made bipolar (2 v - 1) when "Bipolar" is 1; in general v + b (v - 1).
    float Polarized(float value)
    {
        const float bipolar = Unit(static_cast<Owner&>(*this).GetPlain(kBipolar));
        return FlushTiny(value + bipolar * (value - 1.0f));
    }

    static float FlushTiny(float v) { return std::fabs(v) >= 1e-30f ? v : 0.0f; }

    // A plain value written out of its 0..1 range (plain writes are not range-checked) or too
    // small to compute with, brought back into 0..1; NaN as 0.
    static float Unit(float v) { return v > 1e-30f ? std::min(v, 1.0f) : 0.0f; }

private:
    std::uint8_t mLastPointAtEnd = 1; // the last active point sits at position 1
    float mX[N] = {};
    float mY[N] = {};
    float mT[N] = {};
    float mCurveScale[N] = {}; // expm1(T), set with T (both start at 0)
    float mDX[N - 1] = {};
    float mDY[N - 1] = {};
    float mInverseLength[N - 1] = {};
    float mSlope[N - 1] = {};
    std::uint64_t mCount = 0;
};

} // namespace Kestova::dsp
