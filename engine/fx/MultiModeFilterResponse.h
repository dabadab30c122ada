#pragma once

// The effect slot's multimode filter as a frequency response: the level-compensation table the
// filter applies and the exact magnitude of what it plays (its zero-delay-feedback stages are the
// bilinear transform of the analogue state-variable stage, prewarped at the cutoff; the combs
// are a whole number of samples long). Shared by the filter and by the screens that draw it, so
// that a drawn curve is the sound's. Header only, no state.

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>

namespace Kestova::dsp::FilterResponse {

inline constexpr std::array<float, 6> kCompensationQ{0.5f, 1.25f, 2.5f, 5.0f, 10.0f, 15.0f};
// dB at the breakpoints above: low/high-pass 1-3 stages, band-pass 1-3 stages, feedback comb.
inline constexpr std::array<std::array<float, 6>, 7> kCompensationDb{{
    {0.0f, -1.0f, -2.0f, -3.0f, -5.0f, -6.0f},
    {0.0f, -1.5f, -3.0f, -11.0f, -22.0f, -28.0f},
    {0.0f, -3.0f, -10.0f, -22.0f, -36.0f, -48.0f},
    {6.0f, 4.0f, 2.0f, -2.0f, -6.0f, -8.0f},
    {12.0f, 6.0f, 0.0f, -12.0f, -22.0f, -24.0f},
    {20.0f, 10.0f, -3.0f, -18.0f, -36.0f, -48.0f},
    {0.0f, -1.0f, -2.0f, -4.0f, -7.0f, -14.0f},
}};

// The filter's modes, in the order of its "Mode" parameter.
enum Mode : std::uint32_t { kLowPass, kHighPass, kBandPass, kFeedbackComb, kFeedForwardComb, kModeCount };
inline constexpr std::uint32_t kMaxStages = 3;
inline constexpr float kCombFeedbackScale = 0.99f;

// Q within the range the compensation table covers (NaN as its lower end).
inline float ClampQ(float q)
{
    return q >= 0.5f ? std::min(q, 15.0f) : 0.5f;
}

// Level compensation in dB for a mode, its stage count and Q; linear in Q between breakpoints.
inline float CompensationDb(std::uint32_t mode, std::uint32_t stages, float q)
{
    if (mode == kFeedForwardComb)
        return 0.0f;
    const std::uint32_t s = std::clamp(stages, 1u, kMaxStages) - 1;
    const std::size_t row = mode == kFeedbackComb ? 6 : (mode == kBandPass ? 3 + s : s);
    const auto& values = kCompensationDb[row];
    if (!(q > kCompensationQ.front()))
        return values.front();
    for (std::size_t k = 1; k < kCompensationQ.size(); ++k)
        if (q <= kCompensationQ[k]) {
            const float t = (q - kCompensationQ[k - 1]) / (kCompensationQ[k] - kCompensationQ[k - 1]);
            return values[k - 1] + t * (values[k] - values[k - 1]);
        }
    return values.back();
}

// Output gain of the feedback comb for a feedback f.
inline float FeedbackCombCompensation(float f)
{
    return 1.00086f + f * (-0.5438554f + f * (1.296221f + f * -1.560468f));
}

// One stage's transfer at the analogue frequency w (relative to the cutoff): low-pass 1,
// high-pass -w^2, band-pass jw, anything else the notch 1 - w^2, over 1 - w^2 + jw/Q.
inline std::complex<double> StageResponse(std::uint32_t mode, double w, double q)
{
    const std::complex<double> denominator(1.0 - w * w, w / q);
    switch (mode) {
    case kLowPass:
        return 1.0 / denominator;
    case kHighPass:
        return -w * w / denominator;
    case kBandPass:
        return std::complex<double>(0.0, w) / denominator;
    default:
        return (1.0 - w * w) / denominator;
    }
}

// The filter's output over its input at f Hz (low-pass, high-pass, band-pass), at the sample
// rate fs, for a cutoff (Hz, as the filter limits it), Q, stage count and wet share.
inline std::complex<double> FilterTransfer(std::uint32_t mode, std::uint32_t stages, double cutoff, double q,
                                           double wet, double f, double fs)
{
    const double highest = 0.49 * fs;
    const double fc = cutoff > 1.0 ? std::min(cutoff, highest) : 1.0;
    const double qc = ClampQ(static_cast<float>(q));
    const double g = std::tan(std::numbers::pi * fc / fs);
    const double phase = std::numbers::pi * std::clamp(f, 0.0, 0.5 * fs) / fs;
    // tan of the half-angle reaches infinity at Nyquist; just below it is enough for a drawing.
    const double w = std::tan(std::min(phase, 0.4999 * std::numbers::pi)) / g;
    const std::uint32_t n = std::clamp(stages, 1u, kMaxStages);
    std::complex<double> h = 1.0;
    for (std::uint32_t s = 0; s < n; ++s)
        h *= StageResponse(mode, w, qc);
    const double gain = std::pow(10.0, CompensationDb(mode, n, static_cast<float>(qc)) / 20.0);
    return wet * gain * h + (1.0 - wet);
}

// The combs' transfer at f Hz: a delay of int(fs / combHz) samples, feedback or feed-forward
// amount `feedback` (the normalised Q times kCombFeedbackScale).
inline std::complex<double> CombTransfer(bool feedbackComb, double combHz, double feedback, double wet, double f,
                                         double fs)
{
    const double samples = combHz > 0.0 ? fs / combHz : 1.0;
    const double delay = std::max(1.0, std::floor(samples >= 1.0 ? samples : 1.0));
    const std::complex<double> z = std::polar(1.0, -2.0 * std::numbers::pi * f / fs * delay);
    if (feedbackComb) {
        const double gain = FeedbackCombCompensation(static_cast<float>(feedback));
        return wet * gain / (1.0 - feedback * z) + (1.0 - wet);
    }
    return wet * (1.0 + feedback * z) + (1.0 - wet);
}

inline double ToDb(std::complex<double> h)
{
    return 20.0 * std::log10(std::abs(h));
}

} // namespace Kestova::dsp::FilterResponse
