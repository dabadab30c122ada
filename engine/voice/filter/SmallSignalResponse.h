#pragma once

// The voice filter's small-signal magnitude response, taken from the circuit itself: a fresh
// Filter at the given settings, oversampled as the engine runs it, plays a periodic multi-sine (one
// sine on every bin of its period, Schroeder phases, about half a volt RMS) until its transients
// have gone, and the last period's output over its input gives the response bin by bin. What a
// display of the filter draws, so that the curve is the one the voice plays (the circuit is close
// to linear at oscillator levels; far louder inputs compress it).
//
// Any thread but the audio thread: it builds a module and allocates. About 2 ms at 48 kHz.

#include <cstddef>

namespace Kestova::Processor::SmallSignalResponse {

struct Settings
{
    float freq = 0.6f; // normalized "Freq", 0..1 (no key offset, no modulation)
    float res = 0.0f; // normalized "Res"
    bool fourPole = false;
    int optimLevel = 0; // "OptimLevel" 0..2
};

// The multi-sine's period in samples (bins of 5.9 Hz at 48 kHz), and the periods played before
// the one measured (half a second at 48 kHz: the output coupling's 2 Hz corner has settled).
inline constexpr std::size_t kPeriod = 8192;
inline constexpr int kSettlingPeriods = 3;

// dB of the response at each of `count` frequencies (Hz) into `db`, relative to the topology's
// passband (the gain far below the cutoff with no resonance, the same at every setting), at
// `sampleRate`. Frequencies at or above half the rate, and non-finite ones, give NaN; so does
// a non-finite setting (its curve is not drawn).
void Magnitudes(const Settings& settings, double sampleRate, const float* frequencies, std::size_t count, float* db);

// The passband gain in dB that Magnitudes takes as 0 dB for a topology at a rate.
double PassbandDb(bool fourPole, int optimLevel, double sampleRate);

} // namespace Kestova::Processor::SmallSignalResponse
