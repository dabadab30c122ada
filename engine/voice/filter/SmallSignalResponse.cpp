#include "engine/voice/filter/SmallSignalResponse.h"

#include "engine/framework/BlockSize.h"
#include "engine/voice/filter/Filter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

namespace Kestova::Processor::SmallSignalResponse {

namespace {

// The multi-sine's RMS level in volts: the circuit's increments stay far above float resolution
// while it stays in its linear region (a 2 V sine passes within 0.1 dB of a 0.5 V one).
constexpr double kLevel = 1.0;
// Where the passband is read: far below the cutoff of "Freq" 1, far above the output coupling's
// 2 Hz corner.
constexpr double kPassbandHz = 40.0;

void Fft(std::vector<std::complex<double>>& data)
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
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t start = 0; start < n; start += length) {
            std::complex<double> turn = 1.0;
            for (std::size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> a = data[start + k];
                const std::complex<double> b = data[start + k + length / 2] * turn;
                data[start + k] = a + b;
                data[start + k + length / 2] = a - b;
                turn *= step;
            }
        }
    }
}

// A filter at `settings` and `rate`, reset to them (the settings go in before the rate, so the
// reset that follows the rate snaps its smoothers), with its block buffers.
class Rig
{
public:
    Rig(const Settings& settings, float rate)
        : mFilter("Filter"), mFrames(dsp::GetBlockSizeForSampleRate(rate)), mInputs(Filter::kInputCount),
          mOutput(mFrames, 0.0f)
    {
        mFilter.SetParameter(Filter::kFreq, settings.freq);
        mFilter.SetParameter(Filter::kRes, settings.res);
        mFilter.SetParameter(Filter::k4PoleMode, settings.fourPole ? 1.0f : 0.0f);
        mFilter.SetParameter(Filter::kKeyTrack, 0.0f);
        mFilter.SetParameter(Filter::kOptimLevel, static_cast<float>(std::clamp(settings.optimLevel, 0, 2)) / 2.0f);
        mFilter.SetSampleRate(rate);
        for (auto& channel : mInputs)
            channel.assign(mFrames, 0.0f);
        for (std::uint32_t i = 0; i < Filter::kInputCount; ++i)
            mInputPointers[i] = mInputs[i].data();
        mOutputPointer = mOutput.data();
        mContext.mInputs = mInputPointers;
        mContext.mInputsNb = Filter::kInputCount;
        mContext.mOutputs = &mOutputPointer;
        mContext.mOutputsNb = Filter::kOutputCount;
        mContext.mFrames = mFrames;
    }

    // Plays `input` (osc 1's input) from its start, `repeats` times over, and answers the output
    // of the last time through.
    std::vector<double> Play(const std::vector<double>& input, int repeats)
    {
        std::vector<double> last(input.size(), 0.0);
        const std::size_t total = input.size() * static_cast<std::size_t>(repeats);
        for (std::size_t at = 0; at < total; at += mFrames) {
            for (std::uint32_t i = 0; i < mFrames; ++i)
                mInputs[0][i] = static_cast<float>(input[(at + i) % input.size()]);
            mFilter.Process(mContext);
            for (std::uint32_t i = 0; i < mFrames && at + i < total; ++i) {
                const std::size_t n = at + i;
                if (n >= total - input.size())
                    last[n - (total - input.size())] = mOutput[i];
            }
        }
        return last;
    }

private:
    Filter mFilter;
    std::uint32_t mFrames;
    std::vector<std::vector<float>> mInputs;
    std::vector<float> mOutput;
    float* mInputPointers[Filter::kInputCount] = {};
    float* mOutputPointer = nullptr;
    dsp::ProcessContext mContext;
};

// The multi-sine of one period and its spectrum: every bin from 1 to kPeriod / 2 - 1 at one
// amplitude, Schroeder's phases (a crest factor near that of one sine), kLevel RMS.
struct MultiSine
{
    std::vector<double> samples;
    std::vector<std::complex<double>> spectrum;

    MultiSine() : samples(kPeriod), spectrum(kPeriod)
    {
        constexpr std::size_t n = kPeriod;
        constexpr double bins = static_cast<double>(n / 2 - 1);
        std::vector<std::complex<double>> data(n);
        for (std::size_t k = 1; k < n / 2; ++k) {
            const double kk = static_cast<double>(k);
            const double phase = -std::numbers::pi * kk * (kk - 1.0) / bins;
            data[k] = std::polar(1.0, phase);
            data[n - k] = std::conj(data[k]);
        }
        // The inverse transform through the forward one: conj(FFT(conj(X))) / n.
        for (auto& v : data)
            v = std::conj(v);
        Fft(data);
        double power = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            samples[i] = data[i].real() / static_cast<double>(n);
            power += samples[i] * samples[i];
        }
        const double scale = kLevel / std::sqrt(power / static_cast<double>(n));
        for (auto& v : samples)
            v *= scale;
        std::copy(samples.begin(), samples.end(), spectrum.begin());
        Fft(spectrum);
    }
};

const MultiSine& Excitation()
{
    static const MultiSine excitation;
    return excitation;
}

// 20 log10 |H| at each bin of the period (0 and kPeriod / 2 left at the neighbours' values).
std::vector<double> BinLevels(const Settings& settings, float rate)
{
    const MultiSine& x = Excitation();
    Rig rig(settings, rate);
    const std::vector<double> y = rig.Play(x.samples, kSettlingPeriods + 1);
    std::vector<std::complex<double>> out(y.begin(), y.end());
    Fft(out);
    std::vector<double> levels(kPeriod / 2 + 1);
    for (std::size_t k = 1; k < kPeriod / 2; ++k)
        levels[k] = 20.0 * std::log10(std::max(std::abs(out[k] / x.spectrum[k]), 1e-30));
    levels[0] = levels[1];
    levels[kPeriod / 2] = levels[kPeriod / 2 - 1];
    return levels;
}

// The levels at each frequency: where a 1/24 octave around it holds three bins or more, their mean
// power (far down a steep slope the bins scatter by some dB, with the circuit's own rounding and
// distortion); below that, linear in dB between the bins either side on a log axis.
void Interpolate(const std::vector<double>& levels, double rate, const float* frequencies, std::size_t count,
                 float* db, double offsetDb)
{
    const double binHz = rate / static_cast<double>(kPeriod);
    const double halfBand = std::exp2(1.0 / 48.0);
    constexpr std::size_t kTop = kPeriod / 2 - 1;
    for (std::size_t i = 0; i < count; ++i) {
        const double f = frequencies[i];
        if (!(f > 0.0 && f < 0.5 * rate)) {
            db[i] = std::numeric_limits<float>::quiet_NaN();
            continue;
        }
        const auto low = static_cast<std::size_t>(std::max(std::ceil(f / halfBand / binHz), 1.0));
        const auto high = std::min(static_cast<std::size_t>(f * halfBand / binHz), kTop);
        if (high >= low + 2) {
            double power = 0.0;
            for (std::size_t k = low; k <= high; ++k)
                power += std::pow(10.0, levels[k] / 10.0);
            db[i] = static_cast<float>(10.0 * std::log10(power / static_cast<double>(high - low + 1)) - offsetDb);
            continue;
        }
        const double position = std::max(f / binHz, 1.0);
        const auto k = std::min(static_cast<std::size_t>(position), kTop);
        const double t = std::log(position / static_cast<double>(k)) / std::log(static_cast<double>(k + 1) / static_cast<double>(k));
        db[i] = static_cast<float>((1.0 - t) * levels[k] + t * levels[k + 1] - offsetDb);
    }
}

bool Valid(const Settings& s)
{
    return std::isfinite(s.freq) && std::isfinite(s.res);
}

// The passband of each topology and level at the usual display rate, settled once.
double CachedPassbandDb(bool fourPole, int level, double rate)
{
    if (rate != 48000.0)
        return PassbandDb(fourPole, level, rate);
    static const std::array<double, 6> table = [] {
        std::array<double, 6> t{};
        for (int k = 0; k < 6; ++k)
            t[static_cast<std::size_t>(k)] = PassbandDb(k >= 3, k % 3, 48000.0);
        return t;
    }();
    return table[static_cast<std::size_t>((fourPole ? 3 : 0) + level)];
}

} // namespace

double PassbandDb(bool fourPole, int optimLevel, double sampleRate)
{
    Settings open;
    open.freq = 1.0f;
    open.res = 0.0f;
    open.fourPole = fourPole;
    open.optimLevel = optimLevel;
    const float f = static_cast<float>(kPassbandHz);
    float db = 0.0f;
    Interpolate(BinLevels(open, static_cast<float>(sampleRate)), sampleRate, &f, 1, &db, 0.0);
    return db;
}

void Magnitudes(const Settings& settings, double sampleRate, const float* frequencies, std::size_t count, float* db)
{
    if (count == 0)
        return;
    const bool rateOk = sampleRate >= dsp::kMinSampleRate && sampleRate <= dsp::kMaxSampleRate;
    if (!Valid(settings) || !rateOk) {
        std::fill(db, db + count, std::numeric_limits<float>::quiet_NaN());
        return;
    }
    Settings clamped = settings;
    clamped.freq = std::clamp(settings.freq, 0.0f, 1.0f);
    clamped.res = std::clamp(settings.res, 0.0f, 1.0f);
    clamped.optimLevel = std::clamp(settings.optimLevel, 0, 2);
    const double passband = CachedPassbandDb(clamped.fourPole, clamped.optimLevel, sampleRate);
    Interpolate(BinLevels(clamped, static_cast<float>(sampleRate)), sampleRate, frequencies, count, db, passband);
}

} // namespace Kestova::Processor::SmallSignalResponse
