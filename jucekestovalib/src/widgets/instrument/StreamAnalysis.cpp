// The output views' arithmetic.

#include "jucekestovalib/src/widgets/instrument/StreamAnalysis.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Kestova::JuceKestovaLib::StreamAnalysis {

// Turns raw sample streams into the numbers that the views draw. Feed fills a frame through a
// reader; once it holds N samples, AnalyseFrame windows a copy, runs ComplexFft on it and keeps
// the magnitudes, from which SpectrumColumns takes one dB value per screen column. Configure has
// to come first, since it sizes the buffers that Feed and BinDb index. The functions outside the
// analyser keep no state between calls: CommonPeriod chooses a time span, FindTrigger a start
// within the samples, and ResamplePeriod spreads one period over the columns.
float FourPoint(float ym1, float y0, float y1, float y2, float f) noexcept
{
    // The polynomial gives y0 at f = 0 and y1 at f = 1, with slopes (y1 - ym1) / 2 and (y2 - y0) /
    // 2 there, so neighbouring segments join without a step or a kink.
    return y0
           + f
                 * ((y1 - ym1) * 0.5f
                    + f
                          * ((ym1 + y1) * 0.5f - y0
                             + f
                                   * (4.5f * (y1 - y0) - 1.5f * (y2 - ym1)
                                      + f * (2.5f * (y2 - ym1) - 7.5f * (y1 - y0) + f * (3.0f * (y1 - y0) + ym1 - y2)))));
}

bool IsPowerOfTwo(std::uint64_t n) noexcept
{
    // n & (n - 1) clears the lowest set bit: 8 & 7 is 0, while 6 & 5 leaves 4. Zero would pass the
    // mask, hence its own test.
    return n != 0 && (n & (n - 1)) == 0;
}

void ComplexFft(float* data, std::uint64_t n) noexcept
{
    if (n < 2)
        return;
    // Bit-reversed order: j counts along with i, but its carry runs from the top bit down. For n =
    // 8, i = 1, 2, 3, 4 gives j = 4, 2, 6, 1.
    for (std::uint64_t i = 1, j = 0; i < n; ++i) {
        std::uint64_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        // Swaps a pair once: 1 and 4 trade places at i = 1, and a second swap at i = 4 would undo
        // it.
        if (i < j) {
            std::swap(data[2 * i], data[2 * j]);
            std::swap(data[2 * i + 1], data[2 * j + 1]);
        }
    }
    for (std::uint64_t length = 2; length <= n; length <<= 1) {
        const double angle = -2.0 * 3.14159265358979323846 / static_cast<double>(length);
        const double wr = std::cos(angle);
        const double wi = std::sin(angle);
        for (std::uint64_t start = 0; start < n; start += length) {
            double cr = 1.0;
            double ci = 0.0;
            for (std::uint64_t k = 0; k < length / 2; ++k) {
                float* a = data + 2 * (start + k);
                float* b = data + 2 * (start + k + length / 2);
                const double tr = b[0] * cr - b[1] * ci;
                const double ti = b[0] * ci + b[1] * cr;
                // b is written before a because both results need the old a.
                b[0] = static_cast<float>(a[0] - tr);
                b[1] = static_cast<float>(a[1] - ti);
                a[0] = static_cast<float>(a[0] + tr);
                a[1] = static_cast<float>(a[1] + ti);
                const double next = cr * wr - ci * wi;
                ci = cr * wi + ci * wr;
                cr = next;
            }
        }
    }
}

std::uint64_t SpectrumAnalyser::HopSamples(std::uint64_t windowSize, float hopMs) noexcept
{
    // The negated test sends NaN the same way as zero and negative hops.
    if (!(hopMs > 0.0f))
        return windowSize;
    const float samples = hopMs * 44.1f;
    if (!(samples < static_cast<float>(windowSize)))
        return windowSize;
    // At least one sample: a hop shorter than a sample would never move the frame on.
    return std::max<std::uint64_t>(static_cast<std::uint64_t>(samples), 1);
}

// Restarts the analyser, dropping buffered samples and the former spectrum. HopSamples answers 1
// to N, so mN - mHop cannot wrap below zero.
void SpectrumAnalyser::Configure(std::uint64_t windowSize, float hopMs)
{
    mN = std::max<std::uint64_t>(windowSize, 1);
    mHopMs = hopMs;
    mHop = HopSamples(mN, hopMs);
    mFill = 0;
    mFrame.assign(mN, 0.0f);
    mOverlap.assign(mN - mHop, 0.0f);
    mWork.assign(2 * mN, 0.0f);
    mMagnitudes.assign(mN, 0.0f);
    mWindow.resize(mN);
    // A window of one sample has no ends to taper: its divisor N - 1 would be 0.
    if (mN == 1) {
        mWindow[0] = 1.0f;
    } else {
        // The divisor N - 1 puts the zeros on the first and last sample: N = 4 gives 0, 0.75,
        // 0.75, 0.
        for (std::uint64_t i = 0; i < mN; ++i)
            mWindow[i] = 0.5f - 0.5f * std::cos(static_cast<float>(i) * 6.2831855f / static_cast<float>(mN - 1));
    }
    mHasSignal = false;
}

// Needs a full frame. The window is applied to the copy in mWork, so the samples kept for the next
// frame stay unwindowed. A silent frame leaves the earlier magnitudes in place; mHasSignal tells
// the two cases apart.
void SpectrumAnalyser::AnalyseFrame()
{
    if (mHop != mN)
        std::copy(mFrame.begin() + static_cast<std::ptrdiff_t>(mHop), mFrame.end(), mOverlap.begin());
    float loudest = 0.0f;
    for (std::uint64_t i = 0; i < mN; ++i) {
        const float x = mFrame[i] * mWindow[i];
        loudest = std::max(loudest, std::abs(x));
        mWork[2 * i] = x;
        mWork[2 * i + 1] = 0.0f;
    }
    mHasSignal = loudest >= kSilence;
    if (mHasSignal) {
        ComplexFft(mWork.data(), mN);
        for (std::uint64_t k = 0; k < mN; ++k)
            mMagnitudes[k] = std::sqrt(mWork[2 * k] * mWork[2 * k] + mWork[2 * k + 1] * mWork[2 * k + 1]);
    }
    // The newest N - H samples open the next frame: N = 1024 with H = 441 keeps 583, and reading
    // goes on behind them.
    std::copy(mOverlap.begin(), mOverlap.end(), mFrame.begin());
    mFill -= mHop;
}

// Samples short of a full frame wait in mFrame for the next call. One call may analyse several
// frames, each replacing the spectrum before it. The reader must not answer more than the room it
// is offered, or mFill would pass the end of the frame.
bool SpectrumAnalyser::Feed(const std::function<std::uint64_t(float*, std::uint64_t)>& read)
{
    if (mN == 0)
        return false;
    bool analysed = false;
    for (;;) {
        const std::uint64_t got = read(mFrame.data() + mFill, mN - mFill);
        mFill += got;
        if (mFill >= mN) {
            AnalyseFrame();
            analysed = true;
        }
        if (got == 0)
            return analysed;
    }
}

bool SpectrumAnalyser::Feed(std::span<const float> samples)
{
    std::size_t at = 0;
    return Feed([&](float* destination, std::uint64_t max) {
        const std::uint64_t n = std::min<std::uint64_t>(max, samples.size() - at);
        std::copy_n(samples.data() + at, n, destination);
        at += n;
        return n;
    });
}

float SpectrumAnalyser::BinDb(std::uint64_t bin) const noexcept
{
    // Bins past the end read the last one. A magnitude of N / 4 gives the ratio 0.25, about -12
    // dB.
    const float m = mMagnitudes[std::min(bin, mN - 1)] / static_cast<float>(mN);
    // Silence in a bin is the bottom of any range, never -inf or NaN.
    return m > 1e-15f ? 20.0f * std::log10(m) : -300.0f;
}

// With rate 2000 and 3 columns, e = -2 / -2 = 1 and k = 0.001, so the columns end at 0.01, 0.1 and
// 1 times half. A rate of 20 or less would make e zero or negative, so it gets the default axis.
LogAxis LogAxis::Make(float rate, std::uint64_t columns) noexcept
{
    LogAxis axis;
    axis.rate = rate;
    axis.columns = columns;
    if (columns < 2 || !(rate > 20.0f))
        return axis;
    axis.e = std::log10(20.0f / rate) / (1.0f - static_cast<float>(columns));
    axis.k = std::pow(10.0f, -axis.e * static_cast<float>(columns));
    return axis;
}

float LogAxis::X(float frequency) const noexcept
{
    if (e == 0.0f || !(frequency > 0.0f))
        return 0.0f;
    return std::log10(frequency / (k * rate * 0.5f)) / e;
}

float LogAxis::EdgeBin(std::uint64_t column, float half) const noexcept
{
    if (e == 0.0f)
        return half;
    return std::pow(10.0f, static_cast<float>(column + 1) * e) * k * half;
}

namespace {

// Clamping keeps the neighbours within bins 0 to N / 2. For x = 2.3 the bins are 1, 2, 3 and 4
// with f = 0.3; the curve runs through dB values, not magnitudes.
float InterpolateDb(const SpectrumAnalyser& a, float x, float half)
{
    const auto bin = [&](float at) { return a.BinDb(static_cast<std::uint64_t>(std::clamp(at, 0.0f, half))); };
    const float i = std::floor(x);
    return FourPoint(bin(x - 1.0f), bin(x), bin(x + 1.0f), bin(x + 2.0f), x - i);
}

// The end `to` is exclusive, and an empty range answers for bin `from`. Searching magnitudes means
// one logarithm per column.
float MaxDb(const SpectrumAnalyser& a, std::uint64_t from, std::uint64_t to)
{
    if (to <= from)
        return a.BinDb(from);
    float best = 0.0f;
    for (std::uint64_t b = from; b < to; ++b)
        best = std::max(best, a.GetMagnitudes()[b]);
    const float m = best / static_cast<float>(a.GetWindowSize());
    return m > 1e-15f ? 20.0f * std::log10(m) : -300.0f;
}

} // namespace

void SpectrumColumns(const SpectrumAnalyser& a, bool logarithmic, const LogAxis& axis, std::uint64_t columns,
                     std::vector<float>& out)
{
    out.assign(columns, -300.0f);
    const std::uint64_t n = a.GetWindowSize();
    if (columns == 0 || n < 2)
        return;
    const float half = static_cast<float>(n / 2);
    if (logarithmic) {
        float g = 0.0f;
        for (std::uint64_t c = 0; c < columns; ++c) {
            const float t = axis.EdgeBin(c, half);
            if (t - g >= 1.0f)
                out[c] = MaxDb(a, static_cast<std::uint64_t>(g), static_cast<std::uint64_t>(std::clamp(t, 0.0f, half)));
            else
                out[c] = InterpolateDb(a, g, half);
            g = t;
        }
        return;
    }
    // half + 1 counts both bin 0 and bin N / 2. With N = 8 and 5 columns g is 1, and the last
    // column, whose clamped range 4 to 4 is empty, still shows bin 4.
    const float g = (half + 1.0f) / static_cast<float>(columns);
    float t = 0.0f;
    std::uint64_t o = 0;
    for (std::uint64_t c = 0; c < columns; ++c) {
        const float u = t + g;
        const auto e = static_cast<std::uint64_t>(std::clamp(u, 0.0f, half));
        out[c] = g >= 1.0f ? MaxDb(a, o, e) : InterpolateDb(a, t, half);
        o = e;
        t = u;
    }
}

float CommonPeriod(std::span<const float> frequencies, float previous)
{
    std::vector<double> t;
    for (const float f : frequencies)
        if (f > 0.0f && std::isfinite(f))
            t.push_back(1.0 / static_cast<double>(f));
    if (t.empty())
        return previous;
    std::sort(t.begin(), t.end(), std::greater<>());
    // Distance from `whole` to the nearest multiple of x: both 10 and 11 are 1 away from a
    // multiple of 3.
    const auto misfit = [](double whole, double x) {
        const double m = std::fmod(whole, x);
        return m >= x * 0.5 ? x - m : m;
    };
    while (t.size() > 1) {
        // A period that goes exactly into a longer one, duplicates included, adds nothing. j runs
        // downwards so that an erase does not shift entries still to be tested.
        for (std::size_t i = 0; i < t.size(); ++i)
            for (std::size_t j = t.size(); j-- > i + 1;)
                if (std::fmod(t[i], t[j]) == 0.0)
                    t.erase(t.begin() + static_cast<std::ptrdiff_t>(j));
        if (t.size() < 2)
            break;
        const double first = t[0];
        std::stable_sort(t.begin() + 1, t.end(), [&](double x, double y) {
            const double mx = misfit(first, x);
            const double my = misfit(first, y);
            return mx != my ? mx > my : x > y;
        });
        const double a = t[0];
        const double b = t[1];
        const double m = misfit(a, b);
        // A misfit of up to 5 % of a is accepted: 100 Hz with 199 Hz stays at 10 ms. Beyond that a
        // grows by whole periods of b: 100 Hz with 150 Hz gives k = ceil(8.5) = 9, so 70 ms.
        const double k = std::max(0.0, std::ceil((m - 0.05 * a) * 20.0 / b));
        t[0] = a + k * b;
        t.erase(t.begin() + 1);
        // Far past the cap nothing further can change what is shown.
        if (t[0] > 1.0)
            break;
    }
    return static_cast<float>(std::min(t[0], 0.08));
}

float FindTrigger(std::span<const float> x, std::uint64_t start) noexcept
{
    const std::size_t s = x.size();
    if (s < 2)
        return 0.0f;
    const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
    float level = 0.0f;
    // Zero is the level for a signal that reaches both sides of it and for near silence. Otherwise
    // the middle of the range serves: samples from 0.2 to 0.6 trigger at 0.4.
    const bool crosses = *lo < -0.001f && *hi >= 0.001f;
    const bool silent = *lo >= -0.001f && *hi < 0.001f;
    if (!crosses && !silent)
        level = *lo + (*hi - *lo) * 0.5f;
    const auto isCrossing = [&](std::size_t i) {
        // The test is strict on the first sample, so one lying exactly on the level is not counted
        // twice, and x[i + 1] - x[i] cannot be 0 in the division at the end.
        return level >= 0.0f ? (x[i] < level && level <= x[i + 1]) : (x[i] > level && level >= x[i + 1]);
    };
    std::size_t i = static_cast<std::size_t>(start);
    for (; i + 1 < s; ++i)
        if (isCrossing(i))
            break;
    // None after the expected phase (a late or short read): the first crossing of the buffer, so
    // that the picture still starts on one.
    if (i + 1 >= s)
        for (i = 0; i + 1 < s && !isCrossing(i); ++i) {
        }
    if (i + 1 >= s)
        i = 0;
    if (!isCrossing(i))
        return 0.0f;
    // From -0.1 to 0.3 at level 0 the answer is i + 0.25.
    return static_cast<float>(i) + std::abs(level - x[i]) / std::abs(x[i + 1] - x[i]);
}

void ResamplePeriod(std::span<const float> x, float t, std::int32_t p, std::span<float> columns) noexcept
{
    const std::size_t w = columns.size();
    if (w < 1)
        return;
    const float end = static_cast<float>(p) + t;
    const auto at = [&](float i) {
        // FourPoint asks for neighbours from k - 1 to k + 2, so reads before the samples, past
        // them or past the end of the period answer 0.
        return i < 0.0f || i >= end || i >= static_cast<float>(x.size()) ? 0.0f : x[static_cast<std::size_t>(i)];
    };
    const float step = static_cast<float>(p) / static_cast<float>(w);
    float q = t;
    for (std::size_t j = 0; j < w; ++j) {
        const float k = std::floor(q);
        columns[j] = FourPoint(at(k - 1.0f), at(k), at(k + 1.0f), at(k + 2.0f), q - k);
        q += step;
    }
}

std::uint64_t SamplesPerColumn(float seconds, float rate, std::uint64_t width) noexcept
{
    if (width == 0 || !(seconds > 0.0f) || !(rate > 0.0f))
        return 0;
    // Fractions are dropped: 3 s at 44100 over 600 columns is 220.5, answered as 220. More columns
    // than samples gives 0.
    const auto span = static_cast<std::uint64_t>(seconds * rate);
    return static_cast<std::uint64_t>(static_cast<float>(span) / static_cast<float>(width));
}

std::uint64_t PullCount(std::uint64_t available, std::uint64_t perColumn) noexcept
{
    // 1000 available at 220 per column gives 880; the other 120 are not counted until they
    // complete a column.
    return perColumn == 0 ? 0 : available - available % perColumn;
}

} // namespace Kestova::JuceKestovaLib::StreamAnalysis
