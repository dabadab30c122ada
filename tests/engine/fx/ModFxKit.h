#pragma once

// Shared set-up for the modulated effects' tests: effects tuned the way an effect slot tunes
// them (taken from a slot, driven on their own), test signals, and impulse responses.

#include "../support/SoundKit.h"

#include "FxRig.h"

#include "engine/fx/FXVariant.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace ZephTest::ModFx {

using Sound::Signal;

// A slot whose members carry the product's ranges; the tests run one member directly.
struct TunedSlot
{
    std::unique_ptr<Kestova::Processor::FXVariant> slot = std::make_unique<Kestova::Processor::FXVariant>("FX1");

    Kestova::dsp::Delay& Delay() { return Fx::TakenOut(slot->GetMember<2>()); }
    Kestova::dsp::Chorus& Chorus() { return Fx::TakenOut(slot->GetMember<3>()); }
    Kestova::dsp::Flanger& Flanger() { return Fx::TakenOut(slot->GetMember<4>()); }
    Kestova::dsp::Phaser& Phaser() { return slot->GetMember<5>(); }
};

inline Signal Noise(std::size_t n, float amplitude, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-amplitude, amplitude);
    Signal x(n);
    for (float& v : x)
        v = unit(random);
    return x;
}

inline Signal Impulse(std::size_t n, std::size_t at = 0)
{
    Signal x(n, 0.0f);
    x[at] = 1.0f;
    return x;
}

// Renders `left` and `right` (same length, a whole number of blocks is not needed) through
// `module` at `rate`, two inputs and two outputs.
inline std::vector<Signal> RenderStereo(Kestova::dsp::Module& module, float rate, const Signal& left,
                                        const Signal& right)
{
    Sound::Renderer renderer(module, rate, 2, 2);
    const std::uint32_t frames = renderer.FramesPerBlock();
    const auto blocks = static_cast<std::uint32_t>((left.size() + frames - 1) / frames);
    auto out = renderer.Render(blocks, [&](std::uint32_t block, std::vector<Signal>& inputs) {
        for (std::uint32_t i = 0; i < frames; ++i) {
            const std::size_t n = static_cast<std::size_t>(block) * frames + i;
            inputs[0][i] = n < left.size() ? left[n] : 0.0f;
            inputs[1][i] = n < right.size() ? right[n] : 0.0f;
        }
    });
    for (Signal& channel : out)
        channel.resize(left.size());
    return out;
}

// |H| in dB of an impulse response, zero-padded to a power of two, by bin.
inline std::vector<double> MagnitudeDb(const Signal& response, std::size_t size)
{
    std::vector<std::complex<double>> data(size);
    for (std::size_t i = 0; i < size && i < response.size(); ++i)
        data[i] = response[i];
    Sound::Fft(data);
    std::vector<double> db(size / 2 + 1);
    for (std::size_t k = 0; k < db.size(); ++k)
        db[k] = 20.0 * std::log10(std::abs(data[k]) + 1e-300);
    return db;
}

// Index of the largest |x| in [from, to).
inline std::size_t PeakIndex(const Signal& x, std::size_t from, std::size_t to)
{
    std::size_t best = from;
    for (std::size_t i = from; i < to && i < x.size(); ++i)
        if (std::fabs(x[i]) > std::fabs(x[best]))
            best = i;
    return best;
}

} // namespace ZephTest::ModFx
