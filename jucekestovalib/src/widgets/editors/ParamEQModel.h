#pragma once

// The numbers behind a five-band parametric EQ display: a low shelf, three peaks and a high
// shelf whose normalised parameter values go through fixed knob laws (frequency 20 Hz..20 kHz
// through an 11-point table, gain -20..+20 dB through 19 linear factors, Q 1..20 through six
// points), into biquad coefficients at 44100 Hz, and into the response the display draws over a
// logarithmic axis from 12 Hz (span 1666) and levels of +-30 dB. Also the axis label text and
// the five-point curve smoothing the EQ displays share. Pure computation, no drawing.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib::EQ {

inline constexpr int kBands = 5;
inline constexpr std::array<float, 11> kFrequencyTable{20.0f,     130.105f,  319.81f,   661.677f,  1204.197f, 2018.0f,
                                                       3242.058f, 5129.896f, 8095.801f, 12761.026f, 20000.0f};
inline constexpr std::array<float, 19> kGainTable{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f,
                                                  2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f};
inline constexpr std::array<float, 6> kQTable{1.0f, 2.0f, 4.0f, 8.0f, 16.0f, 20.0f};
inline constexpr double kDisplayRate = 44100.0;
inline constexpr double kAxisMin = 12.0;
inline constexpr int kAxisSpan = 20000 / 12; // 1666
// The view's margins in pixels (left, right, top, bottom).
inline constexpr int kMarginLeft = 0, kMarginRight = 1, kMarginTop = 1, kMarginBottom = 0;

// The knob law of a table: below 0 the first entry, from 1 the last, linear between entries.
float TableLookup(const float* table, int segments, float x);
template <std::size_t N>
float TableLookup(const std::array<float, N>& table, float x)
{
    return TableLookup(table.data(), static_cast<int>(N) - 1, x);
}
float NormToFrequency(float x);
float GainDb(float x);
// The filter's Q for a normalised Q (inverted: 1 - x): the table's q times 2^(1 - log10(1666) / 3).
double PeakQ(float x, bool inverted);
// Axis label: tenths floored, "K" from 1000 (12 -> "12", 489.9 -> "489.8", 1500 -> "1.5K").
std::string FormatEQAxisValue(double value);
// Centred moving average over up to five values, shrinking at the ends (which stay as they are).
std::vector<float> SmoothCurvePoints(const std::vector<float>& values);

struct Band
{
    float frequency = 0.5f; // normalised
    float gain = 0.5f;
    float q = 0.5f;
    int on = 1;
    float rangeMin = 0.0f, rangeMax = 0.0f; // Hz; valid when 0 <= min < max
    std::array<double, 5> coefficients{1.0, 0.0, 0.0, 0.0, 0.0}; // b0 b1 b2 a1 a2
    bool HasRange() const { return rangeMin >= 0.0f && rangeMin < rangeMax; }
};

class Model
{
public:
    Model();
    std::array<Band, kBands>& Bands() { return mBands; }
    const std::array<Band, kBands>& Bands() const { return mBands; }
    void SetInvertedQ(bool inverted) { mInvertedQ = inverted; }

    float BandFrequency(int band, float x) const;
    void ComputeCoefficients();
    double BandMagnitude(int band, double hz) const;
    double TotalMagnitude(double hz) const;

    // Pixel mappings of a view w x h (margins: left 0, right 1, top 1, bottom 0).
    static double FrequencyToX(double hz, int width);
    double BandFrequencyToX(float x, int band, int width) const;
    double XToNormFrequency(int px, int band, int width) const;
    static float LevelToY(double db, int height);

private:
    std::array<Band, kBands> mBands;
    bool mInvertedQ = false;
};

} // namespace Kestova::JuceKestovaLib::EQ
