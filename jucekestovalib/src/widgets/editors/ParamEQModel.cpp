/*
 * Turns normalised knob values into the numbers an EQ display needs: band frequencies in Hz,
 * biquad coefficients, linear response magnitudes and pixel positions. Model keeps the normalised
 * values in its bands, and ComputeCoefficients runs them through the table laws and stores five
 * coefficients per band. The magnitude methods read those stored coefficients, so
 * ComputeCoefficients has to run again after a change to a band's frequency, gain, Q or range, or
 * to the inverted-Q flag. The pixel mappings work both ways, letting a dragged position become a
 * parameter value again.
 */
#include "jucekestovalib/src/widgets/editors/ParamEQModel.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>

namespace Kestova::JuceKestovaLib::EQ {

namespace {
constexpr double kTanScale = 0.00007123792734561627;  // pi / 44100
constexpr double kOmegaScale = 0.00014247585730565955; // 2 pi / 44100
constexpr int kLeft = kMarginLeft, kRight = kMarginRight, kTop = kMarginTop, kBottom = kMarginBottom;
} // namespace

float TableLookup(const float* table, int segments, float x)
{
    if (x >= 1.0f)
        return table[segments];
    // Written as a negated comparison so that NaN also lands on the first entry instead of
    // reaching the integer cast below.
    if (!(x >= 0.0f))
        return table[0];
    // For the frequency table, x = 0.25 gives 2.5, so k = 2 and t = 0.5: halfway between 319.81
    // and 661.677, about 490.7 Hz.
    const float scaled = x * static_cast<float>(segments);
    const int k = static_cast<int>(scaled);
    const float t = scaled - static_cast<float>(k);
    return (1.0f - t) * table[k] + t * table[k + 1];
}

float NormToFrequency(float x)
{
    return TableLookup(kFrequencyTable, x);
}

// Interpolates the linear factor first and takes the logarithm afterwards, so the knob is not
// linear in dB: 0.5 hits the factor 1 (0 dB), 0.75 the factor 5.5 (about 14.8 dB).
float GainDb(float x)
{
    return 20.0f * std::log10(TableLookup(kGainTable, x));
}

double PeakQ(float x, bool inverted)
{
    const double q = TableLookup(kQTable, inverted ? 1.0f - x : x);
    return q * std::pow(2.0, 1.0 - std::log10(static_cast<double>(kAxisSpan)) / std::log10(1000.0));
}

std::string FormatEQAxisValue(double v)
{
    // The suffix is chosen before the value is floored, so 999.96 reads "999.9" and not "1K".
    const bool kilo = v >= 1000.0;
    double s = (kilo ? v * 0.001 : v) * 10.0;
    s = std::floor(s) * 0.1;
    char text[64];
    if (s != std::floor(s))
        std::snprintf(text, sizeof text, "%.1f", s);
    else
        std::snprintf(text, sizeof text, "%g", s);
    return std::string(text) + (kilo ? "K" : "");
}

std::vector<float> SmoothCurvePoints(const std::vector<float>& v)
{
    const int n = static_cast<int>(v.size());
    std::vector<float> out(v.size());
    for (int i = 0; i < n; ++i) {
        // The half-width is limited by the nearer end: {0, 0, 10, 0, 0} becomes {0, 3.33, 2, 3.33,
        // 0}. Sums read the input, not the output, so smoothed values do not feed into their
        // neighbours.
        const int a = std::min({i, n - 1 - i, 2});
        double sum = 0.0;
        for (int k = i - a; k <= i + a; ++k)
            sum += v[static_cast<std::size_t>(k)];
        out[static_cast<std::size_t>(i)] = static_cast<float>(sum / (2 * a + 1));
    }
    return out;
}

Model::Model()
{
    mBands[0].rangeMin = 20.0f;
    mBands[0].rangeMax = 20000.0f;
    ComputeCoefficients();
}

float Model::BandFrequency(int band, float x) const
{
    const float f = NormToFrequency(x);
    if (band < 0 || band >= kBands || !mBands[static_cast<std::size_t>(band)].HasRange())
        return f;
    const Band& b = mBands[static_cast<std::size_t>(band)];
    // The table frequency's linear place within 20..20000 Hz is stretched over the band's own
    // range: with a range of 100..1100 Hz, 10010 Hz gives h = 0.5 and so 600 Hz.
    const float h = std::clamp((f - 20.0f) / (20000.0f - 20.0f), 0.0f, 1.0f);
    return (1.0f - h) * b.rangeMin + h * b.rangeMax;
}

void Model::ComputeCoefficients()
{
    for (int i = 0; i < kBands; ++i) {
        Band& band = mBands[static_cast<std::size_t>(i)];
        const double fc = BandFrequency(i, band.frequency);
        const double g = GainDb(band.gain);
        const double K = std::tan(fc * kTanScale);
        // V comes from the absolute gain and is at least 1; the sign matters further down, where a
        // cut swaps numerator and denominator and so mirrors the equal boost. At 0 dB V is 1, both
        // polynomials match and the band is flat.
        const double V = std::pow(10.0, std::abs(g) / 20.0);
        const double K2 = K * K;
        std::array<double, 3> n{};
        std::array<double, 3> d{};
        const double r2 = std::sqrt(2.0);
        const double r2v = std::sqrt(2.0 * V);
        if (i == 0) {
            n = {1.0 + r2v * K + V * K2, 2.0 * (V * K2 - 1.0), 1.0 - r2v * K + V * K2};
            d = {1.0 + r2 * K + K2, 2.0 * (K2 - 1.0), 1.0 - r2 * K + K2};
        } else if (i == kBands - 1) {
            n = {V + r2v * K + K2, 2.0 * (K2 - V), V - r2v * K + K2};
            d = {1.0 + r2 * K + K2, 2.0 * (K2 - 1.0), 1.0 - r2 * K + K2};
        } else {
            const double q = PeakQ(band.q, mInvertedQ);
            n = {1.0 + V * K / q + K2, 2.0 * (K2 - 1.0), 1.0 - V * K / q + K2};
            d = {1.0 + K / q + K2, 2.0 * (K2 - 1.0), 1.0 - K / q + K2};
        }
        // A boost is N / D, a cut D / N; normalised so that a0 = 1.
        const auto& num = g > 0.0 ? n : d;
        const auto& den = g > 0.0 ? d : n;
        band.coefficients = {num[0] / den[0], num[1] / den[0], num[2] / den[0], den[1] / den[0], den[2] / den[0]};
    }
}

// Evaluates the transfer function on the unit circle at hz and returns a linear factor. It ignores
// the band's on flag, and band must be a valid index.
double Model::BandMagnitude(int band, double hz) const
{
    const auto& c = mBands[static_cast<std::size_t>(band)].coefficients;
    const double w = hz * kOmegaScale;
    const std::complex<double> z1 = std::polar(1.0, -w);
    const std::complex<double> z2 = std::polar(1.0, -2.0 * w);
    return std::abs(c[0] + c[1] * z1 + c[2] * z2) / std::abs(1.0 + c[3] * z1 + c[4] * z2);
}

double Model::TotalMagnitude(double hz) const
{
    // The bands act in series, so their factors multiply; with no band on the result stays 1,
    // which is 0 dB. LevelToY expects dB, so a caller has to convert.
    double m = 1.0;
    for (int i = 0; i < kBands; ++i)
        if (mBands[static_cast<std::size_t>(i)].on != 0)
            m *= BandMagnitude(i, hz);
    return m;
}

double Model::FrequencyToX(double hz, int width)
{
    // 12 Hz falls on the left margin and 12 * 1666 = 19992 Hz on the last column. Nothing is
    // clamped, so lower frequencies come out negative, and hz must be above 0.
    return std::floor(kLeft + (width - kLeft - kRight) * std::log(hz / kAxisMin) / std::log(static_cast<double>(kAxisSpan)));
}

double Model::BandFrequencyToX(float x, int band, int width) const
{
    return FrequencyToX(BandFrequency(band < kBands ? band : -1, x), width);
}

double Model::XToNormFrequency(int px, int band, int width) const
{
    float f = static_cast<float>(kAxisMin * std::pow(10.0, std::log10(static_cast<double>(kAxisSpan)) * (px - kLeft) /
                                                            (width - kLeft - kRight)));
    // Undoes the stretch in BandFrequency before the table is searched; a position outside the
    // band's range is held at its nearer limit.
    if (band >= 0 && band < kBands && mBands[static_cast<std::size_t>(band)].HasRange()) {
        const Band& b = mBands[static_cast<std::size_t>(band)];
        const float l = std::clamp((f - b.rangeMin) / (b.rangeMax - b.rangeMin), 0.0f, 1.0f);
        f = (1.0f - l) * 20.0f + l * 20000.0f;
    }
    int k = -1;
    for (int i = 0; i < static_cast<int>(kFrequencyTable.size()); ++i)
        if (kFrequencyTable[static_cast<std::size_t>(i)] <= f)
            k = i;
    if (k < 0)
        return 0.0;
    // At the last entry there is no k + 1 to interpolate towards.
    if (k == 10)
        return 1.0;
    const double lo = kFrequencyTable[static_cast<std::size_t>(k)];
    const double hi = kFrequencyTable[static_cast<std::size_t>(k + 1)];
    return (k + (f - lo) / (hi - lo)) / 10.0;
}

float Model::LevelToY(double db, int height)
{
    // +30 dB lies on the top margin and -30 dB on the bottom: at height 201, 0 dB gives 201 - 30 *
    // 200 / 60 = 101. The clamp needs a height of at least 1.
    const double y = (height - kBottom) - (30.0 + db) * (height - kBottom - kTop) / 60.0;
    return std::clamp(static_cast<float>(y), static_cast<float>(kTop), static_cast<float>(height - kBottom));
}

} // namespace Kestova::JuceKestovaLib::EQ
