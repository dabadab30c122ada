#pragma once

// The arithmetic of the output views, apart from their components so that it runs on fed samples:
// the shared four-point interpolation, a real FFT, the spectrum analyser's framing (Hann window,
// hop, overlap), the spectrum's logarithmic axis, the oscilloscope's common period, trigger and
// resampling, and the stream tracer's column arithmetic. No JUCE, no locks.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace Kestova::JuceKestovaLib::StreamAnalysis {

// y0 + f((y1 - y_1)/2 + f(...)) for samples y_1, y0, y1, y2 around f in [0, 1).
float FourPoint(float ym1, float y0, float y1, float y2, float f) noexcept;

bool IsPowerOfTwo(std::uint64_t n) noexcept;

// In-place radix-2 transform of n complex values (re, im interleaved), n a power of two.
void ComplexFft(float* data, std::uint64_t n) noexcept;

// Frames a stream of samples into windows of N with hop H and keeps the magnitude spectrum
// |X[k]|, k < N, of the newest frame.
class SpectrumAnalyser
{
public:
    // H = min(N, hop ms x 44.1) for a positive hop, else N (44.1 samples per ms whatever the rate).
    static std::uint64_t HopSamples(std::uint64_t windowSize, float hopMs) noexcept;

    // N must be a power of two (the caller refuses the others); N = 1 gives a window of one 1.
    void Configure(std::uint64_t windowSize, float hopMs);
    // Takes samples from `read` (buffer, max -> count; 0: nothing more) until it runs dry;
    // answers whether at least one frame was analysed.
    bool Feed(const std::function<std::uint64_t(float*, std::uint64_t)>& read);
    // The same from a block in memory.
    bool Feed(std::span<const float> samples);

    std::uint64_t GetWindowSize() const noexcept { return mN; }
    std::uint64_t GetHop() const noexcept { return mHop; }
    std::uint64_t GetFill() const noexcept { return mFill; }
    bool HasSignal() const noexcept { return mHasSignal; }
    std::span<const float> GetMagnitudes() const noexcept { return {mMagnitudes.data(), mN}; }
    float GetWindow(std::uint64_t i) const noexcept { return mWindow[i]; }
    // dB of bin b: 20 log10(|X[b]| / N).
    float BinDb(std::uint64_t bin) const noexcept;

    // A frame whose largest windowed sample is below this counts as silence (no curve). A peak, not
    // the windowed sum: a loud tone's windowed samples may sum to zero, and rounding noise to not.
    static constexpr float kSilence = 1e-5f;

private:
    void AnalyseFrame();

    std::uint64_t mN = 0;
    std::uint64_t mHop = 0;
    float mHopMs = -1.0f;
    std::uint64_t mFill = 0;
    std::vector<float> mFrame;      // N samples
    std::vector<float> mOverlap;    // N - H samples
    std::vector<float> mWindow;     // N
    std::vector<float> mWork;       // 2N (complex)
    std::vector<float> mMagnitudes; // N
    bool mHasSignal = false;
};

// The spectrum's logarithmic frequency axis over n columns at rate r: E = log10(20 / r) / (1 - n),
// K = 10^(-E n); x(f) = log10(f / (K r/2)) / E, so x(10 Hz) = 1 and x(r/2) = n. One column (n = 1)
// has no axis: E = 0, and x() answers 0 for every frequency.
struct LogAxis
{
    float e = 0.0f;
    float k = 1.0f;
    float rate = 0.0f;
    std::uint64_t columns = 0;

    static LogAxis Make(float rate, std::uint64_t columns) noexcept;
    float X(float frequency) const noexcept;
    // The bin (fraction) at the right edge of column c, for `half` = N/2 bins.
    float EdgeBin(std::uint64_t column, float half) const noexcept;
};

// One dB value per column (the largest bin of the column, or the interpolation between bins when
// a column is narrower than a bin) on a logarithmic or linear axis.
void SpectrumColumns(const SpectrumAnalyser& analyser, bool logarithmic, const LogAxis& axis,
                     std::uint64_t columns, std::vector<float>& out);

// The oscilloscope's common period (seconds) of the frequencies (entries <= 0 ignored), capped at
// 80 ms; `previous` when no frequency is positive.
float CommonPeriod(std::span<const float> frequencies, float previous);

// The trigger position (fractional index) in `samples` from `start`: a rising crossing of the
// level (falling for a negative level); the buffer's first one when none follows `start`; 0 when
// there is none at all.
float FindTrigger(std::span<const float> samples, std::uint64_t start) noexcept;

// One value per column: the period of p samples from position t resampled over `columns`.
void ResamplePeriod(std::span<const float> samples, float t, std::int32_t p, std::span<float> columns) noexcept;

// The stream tracer's samples per column: (u64)(((u64)(seconds x rate)) / width), 0 when not known.
std::uint64_t SamplesPerColumn(float seconds, float rate, std::uint64_t width) noexcept;
// The samples to pull from `available` (the smallest of the streams): whole columns only.
std::uint64_t PullCount(std::uint64_t available, std::uint64_t perColumn) noexcept;

} // namespace Kestova::JuceKestovaLib::StreamAnalysis
