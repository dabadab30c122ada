#pragma once

// Measurements of a rendered stereo take and the listening checks built on them.

#include <cstddef>
#include <string>
#include <vector>

namespace Zeph::Demo {

struct TakeMeasures
{
    float peak = 0.0f; // largest |sample| over both channels
    double rms = 0.0; // over both channels
    double mean[2] = {}; // per channel: the DC offset
    float largestStep = 0.0f; // largest |x[n] - x[n-1]| over both channels
    std::size_t largestStepFrame = 0;
    std::size_t nonFinite = 0; // NaN and infinite samples
};

// `left` and `right` hold the same number of frames.
TakeMeasures Measure(const std::vector<float>& left, const std::vector<float>& right);

// Below this peak the take counts as silent (-120 dBFS, under 24-bit quantisation).
inline constexpr float kSilencePeak = 1.0e-6f;

// The highest partial the patch can carry with any real weight: the low-pass sits well below
// this even with key tracking and the filter envelope fully open, and the oscillators' partials
// above the cutoff fall at 12 dB per octave or more.
inline constexpr double kHighestPartialHz = 6000.0;

// Largest sample-to-sample step a click-free take may show. A sawtooth of peak A band-limited to
// f_top has partials (2A/(pi k)) sin(2 pi k f0 t) for k f0 <= f_top; one partial's largest
// step is 2 a_k sin(pi k f0 / fs) <= 2 a_k pi k f0 / fs, and the sum over the K = f_top / f0
// partials is at most 4 A f_top / fs, whatever f0 is. Chords, detuning and effects add signals
// of the same bandwidth whose sum stays within the measured peak, so the bound is
// 4 * peak * f_top / fs (0.54 * peak at 44.1 kHz). A note that starts or stops as a step jumps
// by up to its whole level, which is what this catches.
double ClickBound(float peak, double sampleRate);

// Largest |mean| per channel: -50 dBFS. DC has no sound of its own; it is heard where it makes a
// step, when playback starts or stops, and there an offset under this is a step of about 1 % of
// the click bound, far below hearing. Larger offsets (a note start that jumps to a new
// operating point, a rectifying stage) are faults and fail here.
inline constexpr double kDcBound = 3.2e-3;

struct CheckResult
{
    bool silent = false;
    std::vector<std::string> failures; // one line per failed check, with the measured value
};

CheckResult RunListenChecks(const TakeMeasures& measures, double sampleRate);

} // namespace Zeph::Demo
