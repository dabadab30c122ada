#pragma once

#include "engine/voice/filter/FilterCircuit.h"

namespace Kestova::Processor::FilterCircuit {

// Where the two-pole circuit comes to rest with no input, for each "OptimLevel", over its
// resonance range, at one oversampled step rate.
//
// A voice filter is reset at every note start. The circuit's nominal reset values are a
// linearised operating point: started there, its op-amp outputs move by some 10-70 mV within a
// millisecond and its slow resonance-network state (time constant about 0.75 s) creeps for
// seconds, and the output coupling passes all of it as a DC offset at the start of every note.
// Starting from the resting point instead, nothing moves and the output starts and stays at 0.
//
// The resting point does not depend on the cutoff (the integrators settle where their input
// current is zero). It depends on the resonance almost linearly through the resistance ratio
// r, so rows are spaced evenly in r and interpolated in r. At high step rates the float state of
// the slow network stops where its per-step change rounds away, which is a property of the
// exact arithmetic at that rate: each row is therefore settled by the real step at that rate.
class TwoPoleRestingPoints
{
public:
    static constexpr int kLevels = 3;
    static constexpr int kRows = 9;

    // r at row 0 (resonance 1), the spacing between rows and the rows per level.
    struct Table
    {
        float lowestR;
        float rowSpacing;
        TwoPoleState rows[kLevels][kRows];
    };

    // The table for `stepRate` (> 0). The step rates of the usual sample rates (176400 and
    // 192000 Hz) are tabulated at build time by the same code; any other is computed on first
    // use (tens of milliseconds) and kept for the life of the process. Thread-safe; not for
    // the audio thread.
    static const TwoPoleRestingPoints& ForStepRate(double stepRate);

    // Settles every row for `stepRate`: what ForStepRate stores. Exposed for the build-time
    // tables and their test.
    static Table Compute(double stepRate);
    const Table& GetTable() const { return mTable; }

    // The resting state at `level` (clamped to 0..2) and normalized resonance `res` (clamped to
    // 0..1), with the output coupling set so that the first output is 0. Audio-thread safe.
    TwoPoleState At(int level, float res, const TwoPoleConstants& constants) const;

    // The nominal reset values (a linearised operating point) for resistance ratio `r`.
    static TwoPoleState Nominal(const TwoPoleConstants& constants, float r);

    // Settles one state from the nominal reset values; exposed for tests.
    static TwoPoleState Settle(int level, float r, double stepRate);

private:
    constexpr explicit TwoPoleRestingPoints(const Table& table) : mTable(table) {}

    // The build-time table for exactly `stepRate`, or nullptr (defined in the generated source).
    static const TwoPoleRestingPoints* FindStored(double stepRate);

    Table mTable;
};

} // namespace Kestova::Processor::FilterCircuit
