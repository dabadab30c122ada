// The tank's impulse response against a plain model of the published structure: every length,
// tap, sign and coefficient counts, measured to the sample on the resting path (no size glide,
// no modulation excursion, no pre-delay).
#include "../../support/SoundKit.h"

#include "engine/fx/ReverbTank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using Kestova::dsp::ReverbTank;
using ZephTest::Sound::Signal;

// A ring where Read(k) is the sample written k writes ago (Read(1) the newest).
struct Line
{
    // Starts silent, so reading past what was written gives 0. Adding the ring size before
    // subtracting k keeps the unsigned index from wrapping. k must stay within 1..16384: Read(0)
    // would hit the slot written next, which holds the oldest sample.
    std::vector<float> ring = std::vector<float>(16384, 0.0f);
    std::size_t position = 0;
    float Read(std::int32_t k) const { return ring[(position + ring.size() - static_cast<std::size_t>(k)) % ring.size()]; }
    void Write(float x)
    {
        ring[position] = x;
        position = (position + 1) % ring.size();
    }
};

// Schroeder allpass: w = x - g z is stored, g w + z comes out (z read before the write).
float Allpass(Line& line, std::int32_t delay, float g, float x)
{
    // With g = 0.75 an impulse gives 0.75 at once; delay frames later z = 1, w = -0.75 and the
    // output is 0.4375. With g = 0 the line is a plain delay.
    const float z = line.Read(delay);
    const float w = x - g * z;
    line.Write(w);
    return g * w + z;
}

// element indexes the elements array in ModelResponse, so the two orders must agree. length is
// unscaled; taps on 4 and 5 read the w stored in the allpass line, not its output.
struct Tap
{
    float sign;
    int element; // 0..3 the delays D1..D4, 4 = B1, 5 = B2
    float length;
};

const Tap kLeft[] = {{1, 0, 266}, {1, 0, 2974}, {-1, 4, 1913}, {1, 1, 1996}, {-1, 2, 1990}, {-1, 5, 187}, {-1, 3, 1066}};
const Tap kRight[] = {{1, 2, 353}, {1, 2, 3627}, {-1, 5, 1228}, {1, 3, 2673}, {-1, 0, 2111}, {-1, 4, 335}, {-1, 1, 121}};

struct Setting
{
    float rate;
    float size;
    float id1, id2, dd1, dd2, decay, damping;
};

std::vector<Signal> ModelResponse(const Setting& c, std::size_t frames)
{
    // 48000 Hz at size 0.6 gives b of about 0.9677, so length 4217 becomes 4080 samples. Lengths
    // are truncated, not rounded, so even regrouping this float product could move an echo by one
    // sample.
    const float b = c.size * (c.rate * 3.360102e-5f);
    const auto whole = [&](float length) { return static_cast<std::int32_t>(length * b); };
    const auto allpassDelay = [&](float length) { return static_cast<std::int32_t>(std::max(length * b, 1.0f)); };
    const float s = c.rate * 3.360102e-5f;
    // Feedback of the one-pole low-pass, adjusted for the rate but not for size. Damping 0 gives p
    // = 0, which filters nothing; 0.3 with s = 1 gives p = 0.3.
    const float p = 1.0f - (1.0f - c.damping) / ((1.0f - c.damping) + c.damping * s);
    Line a[4], m1, m2, d[4], b1, b2;
    const std::int32_t aDelay[4] = {allpassDelay(142), allpassDelay(407), allpassDelay(379), allpassDelay(277)};
    const std::int32_t dDelay[4] = {whole(4217), whole(3163), whole(4453), whole(3720)};
    float h1 = 0.0f, h2 = 0.0f;
    std::vector<Signal> out(2, Signal(frames, 0.0f));
    for (std::size_t i = 0; i < frames; ++i) {
        float x = i == 0 ? 1.0f : 0.0f;
        for (int k = 0; k < 4; ++k)
            x = Allpass(a[k], aDelay[k], k < 2 ? c.id1 : c.id2, x);
        // The order of reads and writes is part of the path length. D4 is read here before its
        // write, so Read(D - 1) is D - 1 frames old. D2 is read below after its write, so the same
        // expression gives a value D - 2 frames old.
        float t = d[3].Read(dDelay[3] - 1) * c.decay + x;
        t = Allpass(m1, allpassDelay(908), -c.dd1, t);
        const float first = d[0].Read(dDelay[0]);
        d[0].Write(t);
        h1 = (1.0f - p) * first + p * h1;
        d[1].Write(Allpass(b1, allpassDelay(2656), c.dd2, h1));
        t = d[1].Read(dDelay[1] - 1) * c.decay + x;
        t = Allpass(m2, allpassDelay(672), -c.dd1, t);
        const float second = d[2].Read(dDelay[2]);
        d[2].Write(t);
        h2 = (1.0f - p) * second + p * h2;
        d[3].Write(Allpass(b2, allpassDelay(1800), c.dd2, h2));
        // All lines are written by now, so Read(k) is k - 1 frames old. At 48000 Hz and size 0.6
        // the input allpasses delay by 137 + 393 + 366 + 268 = 1164 frames and m1 by 878, so the
        // impulse enters D1 at frame 2042 and the first left tap, k = 257, shows it at frame 2298.
        const Line* elements[6] = {&d[0], &d[1], &d[2], &d[3], &b1, &b2};
        for (int side = 0; side < 2; ++side) {
            float sum = 0.0f;
            for (const Tap& tap : side == 0 ? kLeft : kRight)
                sum += tap.sign * elements[tap.element]->Read(whole(tap.length));
            out[static_cast<std::size_t>(side)][i] = sum;
        }
    }
    return out;
}

std::vector<Signal> TankResponse(const Setting& c, std::size_t frames)
{
    ReverbTank tank;
    tank.SetPlainParameter(ReverbTank::kPredelay, 0.0f);
    tank.SetPlainParameter(ReverbTank::kE_Id1, c.id1);
    tank.SetPlainParameter(ReverbTank::kE_Id2, c.id2);
    tank.SetPlainParameter(ReverbTank::kE_Dd1, c.dd1);
    tank.SetPlainParameter(ReverbTank::kE_Dd2, c.dd2);
    tank.SetPlainParameter(ReverbTank::kDecay, c.decay);
    tank.SetPlainParameter(ReverbTank::kDamping, c.damping);
    tank.SetPlainParameter(ReverbTank::kE_Excursion, 0.0f);
    tank.SetPlainParameter(ReverbTank::kE_Size, c.size);
    tank.SetSampleRate(c.rate);
    ZephTest::Sound::Renderer renderer(tank, c.rate, 1, 2);
    const std::uint32_t block = renderer.FramesPerBlock();
    // The extra block covers the remainder of the integer division; the surplus is cut off below
    // so that both responses have the same length.
    auto out = renderer.Render(static_cast<std::uint32_t>(frames / block + 1), [&](std::uint32_t b, std::vector<Signal>& in) {
        for (std::uint32_t i = 0; i < block; ++i)
            in[0][i] = b == 0 && i == 0 ? 1.0f : 0.0f;
    });
    for (Signal& channel : out)
        channel.resize(frames);
    return out;
}

TEST(ReverbTankResponse, MatchesThePublishedStructureToTheSample)
{
    const Setting cases[] = {
        // Pure delays: every tap shows as one signed unit impulse at its path length.
        {29761.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {48000.0f, 0.6f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        // The published coefficients with feedback and damping.
        {29761.0f, 1.0f, 0.75f, 0.625f, 0.7f, 0.5f, 0.7f, 0.3f},
        {44100.0f, 0.5f, 0.75f, 0.625f, 0.7f, 0.5f, 0.85f, 0.0005f},
    };
    for (const Setting& c : cases) {
        const std::size_t frames = static_cast<std::size_t>(0.6 * c.rate);
        const auto expected = ModelResponse(c, frames);
        const auto measured = TankResponse(c, frames);
        for (std::size_t side = 0; side < 2; ++side) {
            double peak = 0.0;
            for (float v : expected[side])
                peak = std::max(peak, static_cast<double>(std::fabs(v)));
            // The tolerance scales with the peak, so without this check a silent model would agree
            // with a silent tank.
            ASSERT_GT(peak, 0.05) << "rate " << c.rate;
            std::size_t wrong = 0;
            std::size_t first = frames;
            for (std::size_t i = 0; i < frames; ++i)
                if (std::fabs(measured[side][i] - expected[side][i]) > 1e-4 * peak) {
                    first = std::min(first, i);
                    ++wrong;
                }
            EXPECT_EQ(wrong, 0u) << "rate " << c.rate << " size " << c.size << " decay " << c.decay << " side "
                                 << side << ": first difference at frame " << first;
        }
    }
}

} // namespace
