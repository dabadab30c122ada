#pragma once

// Measuring what the plug-in played: level, the frequency of the strongest partial in a band
// (windowed DTFT peak, refined to far below 0.1 cent over a few hundred periods) and the power
// above a frequency (Hann-windowed power spectrum).

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <vector>

namespace ZephTest::Sound {

using Signal = std::vector<double>;

inline double Rms(const Signal& x, std::size_t offset, std::size_t n)
{
    double sum = 0.0;
    for (std::size_t i = offset; i < offset + n && i < x.size(); ++i)
        sum += x[i] * x[i];
    return n == 0 ? 0.0 : std::sqrt(sum / static_cast<double>(n));
}

inline double Peak(const Signal& x, std::size_t offset, std::size_t n)
{
    double peak = 0.0;
    for (std::size_t i = offset; i < offset + n && i < x.size(); ++i)
        peak = std::max(peak, std::abs(x[i]));
    return peak;
}

inline double Db(double ratio)
{
    return 20.0 * std::log10(std::max(ratio, 1e-30));
}

inline double Cents(double hz, double referenceHz)
{
    return 1200.0 * std::log2(hz / referenceHz);
}

// 4-term Blackman-Harris: sidelobes at -92 dB, so neighbouring partials do not pull the peak.
inline std::vector<double> BlackmanHarris(std::size_t n)
{
    std::vector<double> w(n);
    const double step = 2.0 * std::numbers::pi / static_cast<double>(n - 1);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = step * static_cast<double>(i);
        w[i] = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2.0 * t) - 0.01168 * std::cos(3.0 * t);
    }
    return w;
}

// |windowed DTFT| of x[offset .. offset + n) at `hz`, by a rotating phasor (renormalised).
inline double DtftMagnitude(const Signal& x, const std::vector<double>& window, std::size_t offset, double hz,
                            double rate)
{
    const double omega = 2.0 * std::numbers::pi * hz / rate;
    const std::complex<double> step = std::polar(1.0, -omega);
    std::complex<double> phasor = 1.0;
    std::complex<double> sum = 0.0;
    for (std::size_t i = 0; i < window.size(); ++i) {
        sum += x[offset + i] * window[i] * phasor;
        phasor *= step;
        if ((i & 1023) == 1023)
            phasor /= std::abs(phasor);
    }
    return std::abs(sum);
}

// Frequency of the strongest partial in [lowHz, highHz] over x[offset .. offset + n): a grid of
// quarter bins, then a golden-section search for the maximum within a quarter bin either side.
inline double StrongestPartial(const Signal& x, double rate, std::size_t offset, std::size_t n, double lowHz,
                               double highHz)
{
    const std::vector<double> window = BlackmanHarris(n);
    const double quarterBin = rate / static_cast<double>(n) / 4.0;
    double best = lowHz;
    double bestMagnitude = -1.0;
    for (double hz = lowHz; hz <= highHz; hz += quarterBin) {
        const double magnitude = DtftMagnitude(x, window, offset, hz, rate);
        if (magnitude > bestMagnitude) {
            bestMagnitude = magnitude;
            best = hz;
        }
    }
    const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
    double a = best - quarterBin;
    double b = best + quarterBin;
    double c = b - ratio * (b - a);
    double d = a + ratio * (b - a);
    double fc = DtftMagnitude(x, window, offset, c, rate);
    double fd = DtftMagnitude(x, window, offset, d, rate);
    for (int iteration = 0; iteration < 40; ++iteration) {
        if (fc > fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - ratio * (b - a);
            fc = DtftMagnitude(x, window, offset, c, rate);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + ratio * (b - a);
            fd = DtftMagnitude(x, window, offset, d, rate);
        }
    }
    return 0.5 * (a + b);
}

// In-place iterative radix-2 FFT; the size is a power of two.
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
        const std::complex<double> root = std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(length));
        for (std::size_t start = 0; start < n; start += length) {
            std::complex<double> w = 1.0;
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

// Mean square of the part of x[offset .. offset + n) above `hz` (n a power of two, Hann window,
// power-corrected for it).
inline double PowerAbove(const Signal& x, double rate, std::size_t offset, std::size_t n, double hz)
{
    std::vector<std::complex<double>> data(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n));
        data[i] = x[offset + i] * w;
    }
    Fft(data);
    // Parseval with the Hann window's mean square (3/8); both halves of the spectrum.
    double above = 0.0;
    for (std::size_t k = 1; k < n / 2; ++k)
        if (static_cast<double>(k) * rate / static_cast<double>(n) > hz)
            above += 2.0 * std::norm(data[k]);
    const double size = static_cast<double>(n);
    return above / (size * size * 0.375);
}

inline std::size_t PowerOfTwoAtMost(std::size_t n)
{
    std::size_t p = 1;
    while (p * 2 <= n)
        p *= 2;
    return p;
}

} // namespace ZephTest::Sound
