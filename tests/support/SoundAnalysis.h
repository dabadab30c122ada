#pragma once

// Measuring audio: a radix-2 FFT with windows, power spectra, fundamental estimation to well below
// 0.1 cent, harmonic and non-harmonic energy, RMS, peak, an envelope follower and a scan for NaN,
// infinity and subnormal samples. Header-only, with no dependency on the engine: engine tests and
// plug-in tests measure with the same code.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace ZephTest::Sound {

using Signal = std::vector<float>;

// ---- FFT and windows -------------------------------------------------------------------------

// In-place iterative radix-2 FFT; the size must be a power of two.
inline void Fft(std::vector<std::complex<double>>& data)
{
    const std::size_t n = data.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(data[i], data[j]);
    }
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const double angle = -2.0 * std::numbers::pi / static_cast<double>(length);
        const std::complex<double> root(std::cos(angle), std::sin(angle));
        for (std::size_t start = 0; start < n; start += length) {
            std::complex<double> w(1.0, 0.0);
            for (std::size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> even = data[start + k];
                const std::complex<double> odd = data[start + k + length / 2] * w;
                data[start + k] = even + odd;
                data[start + k + length / 2] = even - odd;
                w *= root;
            }
        }
    }
}

inline std::size_t PowerOfTwoAtMost(std::size_t n)
{
    std::size_t p = 1;
    while (p * 2 <= n)
        p *= 2;
    return p;
}

enum class Window { Hann, BlackmanHarris };

// Sidelobes: Hann -31 dB, 4-term Blackman-Harris -92 dB (main lobe +-4 bins).
inline std::vector<double> MakeWindow(Window kind, std::size_t n)
{
    std::vector<double> w(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
        if (kind == Window::Hann)
            w[i] = 0.5 - 0.5 * std::cos(x);
        else
            w[i] = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
    }
    return w;
}

// One-sided power spectrum of x[offset .. offset + n) (n a power of two), scaled so that the
// bins sum to the signal's mean square: a sine of amplitude A contributes A^2 / 2 in total.
struct Spectrum
{
    double binHz = 0.0;
    std::vector<double> power; // bins 0 .. n/2

    std::size_t BinOf(double hz) const { return static_cast<std::size_t>(std::lround(hz / binHz)); }
    // Power in the bins within +-halfWidth of the bin of `hz`.
    double PowerAround(double hz, std::size_t halfWidth) const
    {
        const std::size_t centre = BinOf(hz);
        const std::size_t low = centre > halfWidth ? centre - halfWidth : 0;
        const std::size_t high = std::min(power.size() - 1, centre + halfWidth);
        double sum = 0.0;
        for (std::size_t k = low; k <= high; ++k)
            sum += power[k];
        return sum;
    }
};

inline Spectrum PowerSpectrum(const Signal& x, double sampleRate, std::size_t offset, std::size_t n,
                              Window window = Window::BlackmanHarris)
{
    // The radix-2 transform writes past a length that is not a power of two.
    if (n == 0 || (n & (n - 1)) != 0 || offset > x.size() || n > x.size() - offset)
        throw std::invalid_argument("PowerSpectrum: the span must be a power of two inside the signal");
    const std::vector<double> w = MakeWindow(window, n);
    double windowPower = 0.0;
    std::vector<std::complex<double>> data(n);
    for (std::size_t i = 0; i < n; ++i) {
        data[i] = x[offset + i] * w[i];
        windowPower += w[i] * w[i];
    }
    Fft(data);
    Spectrum spectrum;
    spectrum.binHz = sampleRate / static_cast<double>(n);
    spectrum.power.resize(n / 2 + 1);
    for (std::size_t k = 0; k <= n / 2; ++k) {
        const double scale = (k == 0 || k == n / 2) ? 1.0 : 2.0;
        spectrum.power[k] = scale * std::norm(data[k]) / (static_cast<double>(n) * windowPower);
    }
    return spectrum;
}

// Averaged power spectral density (units^2 per Hz) from half-overlapping Hann segments.
inline Spectrum WelchDensity(const Signal& x, double sampleRate, std::size_t segment)
{
    Spectrum average;
    std::size_t count = 0;
    for (std::size_t offset = 0; offset + segment <= x.size(); offset += segment / 2) {
        const Spectrum one = PowerSpectrum(x, sampleRate, offset, segment, Window::Hann);
        if (average.power.empty())
            average = one;
        else
            for (std::size_t k = 0; k < one.power.size(); ++k)
                average.power[k] += one.power[k];
        ++count;
    }
    // Hann spreads a bin's power over an equivalent noise bandwidth of 1.5 bins; the power
    // scaling above already accounts for it, so dividing by the bin width gives a density.
    for (double& p : average.power)
        p /= static_cast<double>(count) * average.binHz;
    return average;
}

// How bright a held note sounds: the share of its energy between 50 Hz and 12 kHz that lies
// above 1 kHz, in dB, and that band's whole energy (next to nothing when the note is silent).
struct Brightness
{
    double db = 0.0;
    double bandEnergy = 0.0;
};

inline Brightness MeasureBrightness(const Signal& held, double sampleRate)
{
    const Spectrum density = WelchDensity(held, sampleRate, 4096);
    double high = 0.0, all = 0.0;
    for (std::size_t k = density.BinOf(50.0); k <= density.BinOf(12000.0); ++k) {
        all += density.power[k];
        if (k >= density.BinOf(1000.0))
            high += density.power[k];
    }
    return {10.0 * std::log10((high + 1e-30) / (all + 1e-30)), all};
}

// Mean density over [lowHz, highHz].
inline double MeanDensity(const Spectrum& density, double lowHz, double highHz)
{
    double sum = 0.0;
    std::size_t count = 0;
    for (std::size_t k = density.BinOf(lowHz); k <= density.BinOf(highHz) && k < density.power.size(); ++k, ++count)
        sum += density.power[k];
    return count != 0 ? sum / static_cast<double>(count) : 0.0;
}

// ---- Pitch -----------------------------------------------------------------------------------

// |windowed DTFT| of x[offset .. offset + n) at `hz`.
inline double DtftMagnitude(const Signal& x, const std::vector<double>& window, std::size_t offset, double hz,
                            double sampleRate)
{
    const double angle = -2.0 * std::numbers::pi * hz / sampleRate;
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    std::complex<double> phasor(1.0, 0.0);
    std::complex<double> sum(0.0, 0.0);
    for (std::size_t i = 0; i < window.size(); ++i) {
        sum += x[offset + i] * window[i] * phasor;
        phasor *= step;
        if ((i & 1023) == 1023) // keep the recurrence on the unit circle
            phasor /= std::abs(phasor);
    }
    return std::abs(sum);
}

// Frequency of the strongest partial in [lowHz, highHz] over x[offset .. offset + n): the
// Blackman-Harris FFT peak, refined by a golden-section search for the maximum of the windowed
// DTFT within one bin either side. For a steady tone the error is far below 0.01 cent once n
// spans a few hundred periods.
inline double EstimateFrequency(const Signal& x, double sampleRate, std::size_t offset, std::size_t n, double lowHz,
                                double highHz)
{
    const Spectrum spectrum = PowerSpectrum(x, sampleRate, offset, n);
    std::size_t best = spectrum.BinOf(lowHz);
    for (std::size_t k = best; k <= spectrum.BinOf(highHz) && k < spectrum.power.size(); ++k)
        if (spectrum.power[k] > spectrum.power[best])
            best = k;
    const std::vector<double> window = MakeWindow(Window::BlackmanHarris, n);
    double a = (static_cast<double>(best) - 1.0) * spectrum.binHz;
    double b = (static_cast<double>(best) + 1.0) * spectrum.binHz;
    const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
    double c = b - ratio * (b - a);
    double d = a + ratio * (b - a);
    double fc = DtftMagnitude(x, window, offset, c, sampleRate);
    double fd = DtftMagnitude(x, window, offset, d, sampleRate);
    while (b - a > 1e-5 * spectrum.binHz) {
        if (fc > fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - ratio * (b - a);
            fc = DtftMagnitude(x, window, offset, c, sampleRate);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + ratio * (b - a);
            fd = DtftMagnitude(x, window, offset, d, sampleRate);
        }
    }
    return 0.5 * (a + b);
}

inline double Cents(double hz, double referenceHz)
{
    return 1200.0 * std::log2(hz / referenceHz);
}

// Phase (radians) of the component at `hz` over x[offset .. offset + n), Hann-windowed.
inline double PhaseAt(const Signal& x, double sampleRate, std::size_t offset, std::size_t n, double hz)
{
    const std::vector<double> window = MakeWindow(Window::Hann, n);
    std::complex<double> sum(0.0, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const double angle = -2.0 * std::numbers::pi * hz * static_cast<double>(i) / sampleRate;
        sum += x[offset + i] * window[i] * std::complex<double>(std::cos(angle), std::sin(angle));
    }
    return std::arg(sum);
}

// ---- Harmonic content ------------------------------------------------------------------------

struct HarmonicSplit
{
    double harmonic = 0.0; // power within +-halfWidth bins of every multiple of f0
    double nonHarmonic = 0.0; // all other power from minHz up to the Nyquist frequency
    double NonHarmonicDb() const { return 10.0 * std::log10(nonHarmonic / harmonic); }
};

inline HarmonicSplit SplitHarmonic(const Spectrum& spectrum, double f0, std::size_t halfWidth, double minHz)
{
    HarmonicSplit split;
    for (std::size_t k = spectrum.BinOf(minHz); k < spectrum.power.size(); ++k) {
        const double hz = static_cast<double>(k) * spectrum.binHz;
        const double nearest = std::max(1.0, std::round(hz / f0)) * f0;
        if (std::fabs(hz - nearest) <= static_cast<double>(halfWidth) * spectrum.binHz)
            split.harmonic += spectrum.power[k];
        else
            split.nonHarmonic += spectrum.power[k];
    }
    return split;
}

// Amplitudes of harmonics 1 .. count of f0 (each from the power in +-6 bins of the
// Blackman-Harris spectrum).
inline std::vector<double> HarmonicAmplitudes(const Spectrum& spectrum, double f0, int count)
{
    std::vector<double> amplitudes;
    for (int h = 1; h <= count; ++h)
        amplitudes.push_back(std::sqrt(2.0 * spectrum.PowerAround(h * f0, 6)));
    return amplitudes;
}

inline double Db(double ratio)
{
    return 20.0 * std::log10(ratio);
}

// ---- Level -----------------------------------------------------------------------------------

inline double Rms(const Signal& x, std::size_t offset = 0, std::size_t n = SIZE_MAX)
{
    n = std::min(n, x.size() - offset);
    double sum = 0.0;
    for (std::size_t i = offset; i < offset + n; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return n != 0 ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

// The DC offset of x[offset .. offset + n): its mean under a Hann taper (a plain mean over a
// window that holds no whole number of periods keeps up to A / (pi f T) of a tone at f; under the
// taper that residue falls with the cube of f T, while a steady offset comes through whole).
inline double DcOffset(const Signal& x, std::size_t offset, std::size_t n)
{
    n = std::min(n, x.size() - std::min(offset, x.size()));
    double sum = 0.0;
    double weights = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (static_cast<double>(i) + 0.5) / static_cast<double>(n));
        sum += w * x[offset + i];
        weights += w;
    }
    return weights > 0.0 ? sum / weights : 0.0;
}

inline float Peak(const Signal& x, std::size_t offset = 0)
{
    float peak = 0.0f;
    for (std::size_t i = offset; i < x.size(); ++i)
        peak = std::max(peak, std::fabs(x[i]));
    return peak;
}

inline float MaxValue(const Signal& x, std::size_t offset = 0)
{
    return *std::max_element(x.begin() + static_cast<std::ptrdiff_t>(offset), x.end());
}

inline float MinValue(const Signal& x, std::size_t offset = 0)
{
    return *std::min_element(x.begin() + static_cast<std::ptrdiff_t>(offset), x.end());
}

// Peak envelope: instant attack, exponential release with the given time constant.
inline Signal Envelope(const Signal& x, double sampleRate, double releaseSeconds)
{
    const double release = std::exp(-1.0 / (releaseSeconds * sampleRate));
    Signal envelope(x.size());
    double level = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double magnitude = std::fabs(x[i]);
        level = magnitude > level ? magnitude : level * release;
        envelope[i] = static_cast<float>(level);
    }
    return envelope;
}

// ---- Number hygiene --------------------------------------------------------------------------

struct FloatScan
{
    std::size_t nans = 0;
    std::size_t infinities = 0;
    std::size_t subnormals = 0;
    bool Clean() const { return nans == 0 && infinities == 0 && subnormals == 0; }
};

inline FloatScan Scan(const Signal& x)
{
    FloatScan scan;
    for (float v : x) {
        switch (std::fpclassify(v)) {
        case FP_NAN: ++scan.nans; break;
        case FP_INFINITE: ++scan.infinities; break;
        case FP_SUBNORMAL: ++scan.subnormals; break;
        default: break;
        }
    }
    return scan;
}

} // namespace ZephTest::Sound
