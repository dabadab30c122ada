#include "engine/voice/filter/TwoPoleRestingPoints.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace Kestova::Processor::FilterCircuit {

namespace {

// Coarse pass: at a low step rate the slow network's 0.75 s time constant is a few hundred
// steps, so 14 time constants cost about ten thousand steps. A small cutoff control keeps the
// integrators' loop well damped at that rate.
constexpr double kCoarseRate = 1000.0;
constexpr float kCoarseControl = 0.005f;
constexpr long kCoarseSteps = 10500;
// Fine pass at the real rate: a high cutoff control settles the integrators within a few
// hundred steps; the slow state then walks (one rounding step per step at most) until it stops.
// The control is lowered at low step rates so that the loop stays damped there too.
constexpr float kFineControl = 1.0f;
constexpr double kFineControlPerStepRate = 1.0 / 66666.0;
constexpr long kFineMaxSteps = 80000;
constexpr long kStillSteps = 2000;

TwoPoleControl RestControl(double stepRate, float r, float control)
{
    const auto rate = static_cast<float>(stepRate);
    const float k = 1.0f / (3333.3333f * control + rate);
    return {rate * k, -3.3333332e9f * control * k, r, 614.3072f * r + 61.338154f};
}

bool IsFinite(const TwoPoleState& s)
{
    for (float v : {s.va, s.vb, s.sA, s.sB, s.sC, s.u1, s.u2, s.o})
        if (!std::isfinite(v))
            return false;
    return true;
}

template <int Level>
TwoPoleState SettleAtLevel(float r, double stepRate)
{
    const TwoPoleConstants coarse = TwoPoleConstants::ForRate(kCoarseRate);
    const TwoPoleConstants fine = TwoPoleConstants::ForRate(stepRate);
    TwoPoleState s = TwoPoleRestingPoints::Nominal(coarse, r);
    const TwoPoleControl coarseControl = RestControl(kCoarseRate, r, kCoarseControl);
    for (long i = 0; i < kCoarseSteps; ++i)
        TwoPoleStep<Level>(coarse, coarseControl, s, 0.0f);

    // The reactive states are the network's voltages times a rate constant: carry the voltages.
    s.sA = s.sA / coarse.g5 * fine.g5;
    s.sB = s.sB / coarse.g3 * fine.g3;
    s.sC = s.sC / coarse.g1 * fine.g1;
    const auto control = static_cast<float>(std::min<double>(kFineControl, stepRate * kFineControlPerStepRate));
    const TwoPoleControl fineControl = RestControl(stepRate, r, control);
    long still = 0;
    for (long i = 0; i < kFineMaxSteps && still < kStillSteps; ++i) {
        const float sC = s.sC;
        const float vb = s.vb;
        TwoPoleStep<Level>(fine, fineControl, s, 0.0f);
        still = (s.sC == sC && s.vb == vb) ? still + 1 : 0;
    }
    s.o = 0.0f;
    return IsFinite(s) ? s : TwoPoleRestingPoints::Nominal(fine, r);
}

float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

} // namespace

TwoPoleState TwoPoleRestingPoints::Nominal(const TwoPoleConstants& k, float r)
{
    TwoPoleState s{};
    s.u1 = s.u2 = -63.0f;
    s.va = 6.9f;
    s.sA = -0.5214753f * k.g5;
    s.sB = -0.56884724f * k.g3;
    s.sC = -6.5525703f * k.g1;
    s.vb = 614.3072f * r + 5.838155f;
    s.o = 0.0f;
    return s;
}

TwoPoleState TwoPoleRestingPoints::Settle(int level, float r, double stepRate)
{
    switch (level) {
    case 0: return SettleAtLevel<0>(r, stepRate);
    case 1: return SettleAtLevel<1>(r, stepRate);
    default: return SettleAtLevel<2>(r, stepRate);
    }
}

TwoPoleRestingPoints::Table TwoPoleRestingPoints::Compute(double stepRate)
{
    // r falls as the resonance rises: row 0 is full resonance, the last row none.
    Table table{};
    table.lowestR = TwoPoleResistance(1.0f);
    table.rowSpacing = (TwoPoleResistance(0.0f) - table.lowestR) / static_cast<float>(kRows - 1);
    for (int level = 0; level < kLevels; ++level)
        for (int row = 0; row < kRows; ++row)
            table.rows[level][row] = Settle(level, table.lowestR + table.rowSpacing * static_cast<float>(row), stepRate);
    return table;
}

const TwoPoleRestingPoints& TwoPoleRestingPoints::ForStepRate(double stepRate)
{
    struct Entry
    {
        double stepRate;
        std::unique_ptr<TwoPoleRestingPoints> table;
    };
    if (const TwoPoleRestingPoints* stored = FindStored(stepRate))
        return *stored;
    // A process meets only a handful of rates; tables are never freed, so references stay valid.
    static std::mutex mutex;
    static std::vector<Entry> tables;
    std::lock_guard<std::mutex> lock(mutex);
    for (const Entry& entry : tables)
        if (entry.stepRate == stepRate)
            return *entry.table;
    tables.push_back({stepRate, std::unique_ptr<TwoPoleRestingPoints>(new TwoPoleRestingPoints(Compute(stepRate)))});
    return *tables.back().table;
}

TwoPoleState TwoPoleRestingPoints::At(int level, float res, const TwoPoleConstants&) const
{
    const float w = res == res ? std::clamp(res, 0.0f, 1.0f) : 0.0f;
    const float position =
        std::clamp((TwoPoleResistance(w) - mTable.lowestR) / mTable.rowSpacing, 0.0f, static_cast<float>(kRows - 1));
    const int row = std::min(static_cast<int>(position), kRows - 2);
    const float t = position - static_cast<float>(row);
    const TwoPoleState& a = mTable.rows[std::clamp(level, 0, kLevels - 1)][row];
    const TwoPoleState& b = mTable.rows[std::clamp(level, 0, kLevels - 1)][row + 1];
    TwoPoleState s{};
    s.va = Lerp(a.va, b.va, t);
    s.vb = Lerp(a.vb, b.vb, t);
    s.sA = Lerp(a.sA, b.sA, t);
    s.sB = Lerp(a.sB, b.sB, t);
    s.sC = Lerp(a.sC, b.sC, t);
    s.u1 = Lerp(a.u1, b.u1, t);
    s.u2 = Lerp(a.u2, b.u2, t);
    s.o = 0.0f;
    return s;
}

} // namespace Kestova::Processor::FilterCircuit
