#pragma once

// Drives the plate reverb as the effect slot tunes it (the slot's reverb member, so ranges and
// curves are the product's), with a stereo source given per frame and a hook between blocks.

#include "../../support/SoundKit.h"

#include "../FxRig.h"

#include "engine/fx/FXVariant.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace ZephTest::Reverb {

using Kestova::dsp::PlateReverb;
using Kestova::dsp::ReverbTank;
using Sound::Signal;

using Source = std::function<std::pair<float, float>(std::uint64_t frame)>;

inline std::pair<float, float> Silence(std::uint64_t)
{
    return {0.0f, 0.0f};
}

inline std::pair<float, float> Impulse(std::uint64_t frame)
{
    return frame == 0 ? std::pair{1.0f, 1.0f} : std::pair{0.0f, 0.0f};
}

// Deterministic white noise (uniform, +-amplitude) on both channels, independent per channel,
// for the first `frames` frames.
struct Noise
{
    std::uint64_t frames;
    float amplitude = 0.5f;
    std::shared_ptr<std::mt19937> random = std::make_shared<std::mt19937>(20240611u);

    std::pair<float, float> operator()(std::uint64_t frame) const
    {
        if (frame >= frames)
            return {0.0f, 0.0f};
        std::uniform_real_distribution<float> unit(-amplitude, amplitude);
        const float left = unit(*random);
        return {left, unit(*random)};
    }
};

struct Rig
{
    float rate;
    std::unique_ptr<Kestova::Processor::FXVariant> slot = std::make_unique<Kestova::Processor::FXVariant>("FX1");
    PlateReverb& reverb = ZephTest::Fx::TakenOut(slot->GetMember<1>());

    // A neutral set-up: no pre-delay, Decay 0.7, size 1, published diffusion and damping, wide
    // band limits, wet only, no early reflections, image unchanged, 0 dB.
    explicit Rig(float sampleRate) : rate(sampleRate)
    {
        Plain(ReverbTank::kPredelay, 0.0f);
        Plain(ReverbTank::kDecay, 0.7f);
        Plain(ReverbTank::kE_Size, 1.0f);
        Plain(PlateReverb::kLPBandWith, 20000.0f);
        Plain(PlateReverb::kHPBandWith, 30.0f);
        reverb.SetParameter(PlateReverb::kWet, 1.0f);
        Plain(PlateReverb::kEarlyON, 0.0f);
        Plain(PlateReverb::kMSMix, 0.5f);
        Plain(PlateReverb::kOutputGain, 0.0f);
    }

    void Plain(std::uint32_t index, float value) { reverb.SetPlainParameter(index, value); }
    float PlainOf(std::uint32_t index) { return reverb.FindParameter(index)->GetPlain(); }

    // Rate change and full reset: every smoother starts at its parameter's value.
    Rig& Start()
    {
        reverb.SetSampleRate(rate);
        return *this;
    }

    // Renders `seconds` (whole blocks) of `source`; `between(block)` runs before each block.
    std::vector<Signal> Render(double seconds, const Source& source,
                               const std::function<void(std::uint32_t block)>& between = {})
    {
        Sound::Renderer renderer(reverb, rate, 2, 2);
        const std::uint32_t frames = renderer.FramesPerBlock();
        std::uint64_t position = 0;
        return renderer.Render(Sound::Renderer::BlocksFor(seconds, rate), [&](std::uint32_t block, std::vector<Signal>& in) {
            if (between)
                between(block);
            for (std::uint32_t i = 0; i < frames; ++i) {
                const auto [left, right] = source(position + i);
                in[0][i] = left;
                in[1][i] = right;
            }
            position += frames;
        });
    }
};

// Energy decay curve by backward integration of L^2 + R^2, in dB relative to the total.
inline std::vector<double> DecayCurveDb(const std::vector<Signal>& out)
{
    const std::size_t n = out[0].size();
    std::vector<double> curve(n);
    double sum = 0.0;
    for (std::size_t i = n; i-- > 0;) {
        sum += static_cast<double>(out[0][i]) * out[0][i] + static_cast<double>(out[1][i]) * out[1][i];
        curve[i] = sum;
    }
    const double total = curve[0];
    for (double& v : curve)
        v = v > 0.0 ? 10.0 * std::log10(v / total) : -400.0;
    return curve;
}

// RT60 in seconds from a least-squares line through the decay curve between -5 and -25 dB;
// 0 when the curve never reaches -25 dB.
inline double Rt60(const std::vector<Signal>& out, double rate)
{
    const std::vector<double> curve = DecayCurveDb(out);
    double st = 0, sy = 0, stt = 0, sty = 0, count = 0;
    bool reached = false;
    for (std::size_t i = 0; i < curve.size(); ++i) {
        if (curve[i] > -5.0)
            continue;
        if (curve[i] < -25.0) {
            reached = true;
            break;
        }
        const double t = static_cast<double>(i) / rate;
        st += t;
        sy += curve[i];
        stt += t * t;
        sty += t * curve[i];
        ++count;
    }
    if (!reached || count < 2)
        return 0.0;
    const double slope = (count * sty - st * sy) / (count * stt - st * st); // dB per second
    return -60.0 / slope;
}

inline double Energy(const std::vector<Signal>& out, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (const Signal& channel : out)
        for (std::size_t i = from; i < to && i < channel.size(); ++i)
            sum += static_cast<double>(channel[i]) * channel[i];
    return sum;
}

} // namespace ZephTest::Reverb
