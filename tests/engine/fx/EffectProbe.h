#pragma once

// Driving one effect module with whole test signals at the engine's block size, plus the
// signals and single-frequency measurements the effect tests share.

#include "../support/SoundKit.h"

#include "engine/framework/Module.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace ZephTest::Fx {

using ZephTest::Sound::Signal;

// Runs `left` (and `right`, when not empty) through the module block by block; answers both
// outputs, cut to the input length. Without a right signal the context has one input.
inline std::vector<Signal> RunEffect(Kestova::dsp::Module& module, float rate, const Signal& left,
                                     const Signal& right = {})
{
    const std::uint32_t inputs = right.empty() ? 1 : 2;
    ZephTest::Sound::Renderer renderer(module, rate, inputs, 2);
    const std::uint32_t frames = renderer.FramesPerBlock();
    const auto blocks = static_cast<std::uint32_t>((left.size() + frames - 1) / frames);
    auto out = renderer.Render(blocks, [&](std::uint32_t block, std::vector<Signal>& in) {
        for (std::uint32_t c = 0; c < inputs; ++c) {
            const Signal& source = c == 0 ? left : right;
            for (std::uint32_t i = 0; i < frames; ++i) {
                const std::size_t n = static_cast<std::size_t>(block) * frames + i;
                in[c][i] = n < source.size() ? source[n] : 0.0f;
            }
        }
    });
    for (Signal& channel : out)
        channel.resize(left.size());
    return out;
}

inline Signal Sine(double hz, double amplitude, float rate, std::size_t frames)
{
    Signal x(frames);
    for (std::size_t i = 0; i < frames; ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
    return x;
}

inline Signal Constant(float value, std::size_t frames)
{
    return Signal(frames, value);
}

inline Signal Noise(double amplitude, std::size_t frames, unsigned seed = 7)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    Signal x(frames);
    for (float& v : x)
        v = static_cast<float>(amplitude * unit(random));
    return x;
}

inline Signal Impulse(std::size_t at, std::size_t frames, float value = 1.0f)
{
    Signal x(frames, 0.0f);
    x[at] = value;
    return x;
}

// |sum x[n] e^(-j w n)| over x[offset ..]: the magnitude response at `hz` when x is an impulse
// response that has died out.
inline double ResponseAt(const Signal& x, std::size_t offset, double hz, float rate)
{
    std::complex<double> sum = 0.0;
    const double w = 2.0 * std::numbers::pi * hz / rate;
    for (std::size_t n = offset; n < x.size(); ++n)
        sum += static_cast<double>(x[n]) * std::polar(1.0, -w * static_cast<double>(n - offset));
    return std::abs(sum);
}

// Amplitude of the component at `hz` in x[offset .. offset + n) by correlation (n whole periods).
inline double AmplitudeAt(const Signal& x, std::size_t offset, std::size_t n, double hz, float rate)
{
    std::complex<double> sum = 0.0;
    const double w = 2.0 * std::numbers::pi * hz / rate;
    for (std::size_t i = 0; i < n; ++i)
        sum += static_cast<double>(x[offset + i]) * std::polar(1.0, -w * static_cast<double>(i));
    return 2.0 * std::abs(sum) / static_cast<double>(n);
}

} // namespace ZephTest::Fx
