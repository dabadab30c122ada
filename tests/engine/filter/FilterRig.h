#pragma once

#include "../support/SoundKit.h"

#include "engine/voice/filter/Filter.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

namespace ZephTest {

using Kestova::Processor::Filter;

// One filter module at a rate with normalized settings applied before the rate is set, so the
// reset that follows snaps both smoothers to them. Defaults: "Freq" 0.5, "Res" 0, two-pole,
// key tracking off, "OptimLevel" 0.
struct FilterRig
{
    using Setting = std::pair<Filter::Param, float>;

    std::unique_ptr<Filter> filter = std::make_unique<Filter>("Filter");
    float rate;

    explicit FilterRig(float sampleRate, std::initializer_list<Setting> settings = {}) : rate(sampleRate)
    {
        filter->SetParameter(Filter::kFreq, 0.5f);
        for (const auto& [param, value] : settings)
            filter->SetParameter(param, value);
        filter->SetSampleRate(sampleRate);
    }

    void SetKeyCV(float octaves) { filter->SetPlainParameter(Filter::kKeyCV, octaves); }

    // Renders at least `seconds`; `fill` writes the inputs before each block.
    Sound::Signal Render(double seconds, const Sound::Renderer::Fill& fill = {})
    {
        Sound::Renderer renderer(*filter, rate, Filter::kInputCount, Filter::kOutputCount);
        return renderer.Render(Sound::Renderer::BlocksFor(seconds, rate), fill)[0];
    }

    // Lets the operating point settle with silent inputs.
    void Settle(double seconds = 0.2) { Render(seconds); }

    // Response to an impulse of `amplitude` on input `channel` (osc 1 by default), `n` samples,
    // per unit of amplitude. The same render without the impulse is subtracted, so whatever
    // the operating point still drifts cancels out.
    Sound::Signal Impulse(std::size_t n, float amplitude = 1.0f, std::uint32_t channel = 0)
    {
        Sound::Renderer renderer(*filter, rate, Filter::kInputCount, Filter::kOutputCount);
        const std::uint32_t frames = renderer.FramesPerBlock();
        const auto blocks = static_cast<std::uint32_t>((n + frames - 1) / frames);
        const auto withImpulse = [&](std::uint32_t block, std::vector<Sound::Signal>& inputs) {
            std::fill(inputs[channel].begin(), inputs[channel].end(), 0.0f);
            if (block == 0)
                inputs[channel][0] = amplitude;
        };
        filter->SetSampleRate(rate);
        Settle();
        Sound::Signal out = renderer.Render(blocks, withImpulse)[0];
        filter->SetSampleRate(rate);
        Settle();
        const Sound::Signal quiet = renderer.Render(blocks)[0];
        out.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            out[i] = (out[i] - quiet[i]) / amplitude;
        return out;
    }
};

// Magnitude response of an impulse response in dB on a 1 Hz-ish grid: |FFT|.
struct Response
{
    double binHz = 0.0;
    std::vector<double> magnitude;

    double At(double hz) const
    {
        const double position = hz / binHz;
        const auto k = static_cast<std::size_t>(position);
        const double t = position - static_cast<double>(k);
        return magnitude[k] * (1.0 - t) + magnitude[k + 1] * t;
    }
    double DbAt(double hz) const { return 20.0 * std::log10(At(hz)); }
    // The peak over [lowHz, highHz]: frequency and magnitude.
    std::pair<double, double> Peak(double lowHz, double highHz) const
    {
        std::size_t best = static_cast<std::size_t>(lowHz / binHz);
        for (std::size_t k = best; k <= static_cast<std::size_t>(highHz / binHz) && k < magnitude.size(); ++k)
            if (magnitude[k] > magnitude[best])
                best = k;
        return {static_cast<double>(best) * binHz, magnitude[best]};
    }
    // The first frequency above `fromHz` where the magnitude falls below `level`.
    double FirstBelow(double level, double fromHz) const
    {
        for (std::size_t k = static_cast<std::size_t>(fromHz / binHz); k + 1 < magnitude.size(); ++k)
            if (magnitude[k + 1] < level && magnitude[k] >= level) {
                const double t = (magnitude[k] - level) / (magnitude[k] - magnitude[k + 1]);
                return (static_cast<double>(k) + t) * binHz;
            }
        return 0.0;
    }
};

inline Response ResponseOf(const Sound::Signal& impulse, double sampleRate)
{
    const std::size_t n = Sound::PowerOfTwoAtMost(impulse.size());
    std::vector<std::complex<double>> data(n);
    for (std::size_t i = 0; i < n; ++i)
        data[i] = impulse[i];
    Sound::Fft(data);
    Response response;
    response.binHz = sampleRate / static_cast<double>(n);
    response.magnitude.resize(n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; ++k)
        response.magnitude[k] = std::abs(data[k]);
    return response;
}

// Amplitude gain for a steady sine of `hz` on osc 1's input (after `settle` seconds).
inline double SineGain(FilterRig& rig, double hz, float amplitude, double seconds = 0.5)
{
    double phase = 0.0;
    const double step = 2.0 * std::numbers::pi * hz / rig.rate;
    const auto fill = [&](std::uint32_t, std::vector<Sound::Signal>& inputs) {
        for (float& v : inputs[0]) {
            v = amplitude * static_cast<float>(std::sin(phase));
            phase += step;
        }
    };
    const Sound::Signal out = rig.Render(seconds, fill);
    const std::size_t n = Sound::PowerOfTwoAtMost(out.size() / 2);
    const Sound::Spectrum spectrum = Sound::PowerSpectrum(out, rig.rate, out.size() - n, n);
    return std::sqrt(2.0 * spectrum.PowerAround(hz, 5)) / amplitude;
}

} // namespace ZephTest

namespace ZephTest {

// Gain in dB of a fresh filter with `settings` for a steady 2 V sine at `hz` (a typical
// oscillator level: the circuit's small-signal increments stay well above float resolution).
inline double GainDb(float rate, std::initializer_list<FilterRig::Setting> settings, double hz, float keyCV = -2.0f)
{
    FilterRig rig(rate, settings);
    rig.SetKeyCV(keyCV);
    rig.Settle(0.1);
    return 20.0 * std::log10(SineGain(rig, hz, 2.0f, 0.3));
}

// The -3 dB point against the passband gain `passbandDb`, by bisection on a log scale
// between 10 Hz and 0.45 of the rate (the gain falls monotonically there at low resonance).
inline double CutoffHz(float rate, std::initializer_list<FilterRig::Setting> settings, double passbandDb,
                       float keyCV = -2.0f)
{
    double low = std::log2(10.0);
    double high = std::log2(0.45 * rate);
    for (int i = 0; i < 14; ++i) {
        const double mid = 0.5 * (low + high);
        if (GainDb(rate, settings, std::exp2(mid), keyCV) > passbandDb - 3.0)
            low = mid;
        else
            high = mid;
    }
    return std::exp2(0.5 * (low + high));
}

} // namespace ZephTest
