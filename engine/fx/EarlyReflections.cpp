#include "engine/fx/EarlyReflections.h"

#include "engine/fx/ReverbElements.h"

namespace Kestova::dsp {

namespace {

// Delays in samples at 29761 Hz, per line, and the gains both lines share.
constexpr std::array<std::array<float, EarlyReflections::kTaps>, 2> kTableDelays{
    {{0.0f, 592.0f, 652.0f, 1054.0f, 1158.0f, 1232.0f, 2059.0f, 2649.0f},
     {0.0f, 295.0f, 327.0f, 542.0f, 562.0f, 634.0f, 1283.0f, 2053.0f}}};
constexpr std::array<float, EarlyReflections::kTaps> kTableGains{1.0f, 0.6f, 0.5f, 0.4f, 0.3f, 0.3f, 0.1f, 0.1f};
constexpr std::array<float, 2> kLineBases{2649.0f, 2053.0f};

} // namespace

void EarlyReflections::Resize(float scale)
{
    for (std::uint32_t j = 0; j < 2; ++j)
        mLines[j].Resize(5 * (static_cast<std::int32_t>(kLineBases[j] * scale) + 2));
}

void EarlyReflections::Clear()
{
    for (DelayLine& line : mLines)
        line.Clear();
}

void EarlyReflections::SetSize(float size, float scale)
{
    for (std::uint32_t j = 0; j < 2; ++j)
        for (std::uint32_t k = 0; k < kTaps; ++k) {
            const auto delay = static_cast<std::int32_t>(kTableDelays[j][k] * size * scale);
            mDelays[j][k] = delay == 0 ? 1 : delay;
        }
}

void EarlyReflections::SetInverted(bool inverted)
{
    for (std::uint32_t j = 0; j < 2; ++j)
        for (std::uint32_t k = 0; k < kTaps; ++k)
            mGains[j][k] = kTableGains[inverted ? kTaps - 1 - k : k];
}

void EarlyReflections::Process(const float* left, const float* right, float* earlyLeft, float* earlyRight,
                               std::uint32_t n)
{
    float* outputs[2] = {earlyLeft, earlyRight};
    for (std::uint32_t i = 0; i < n; ++i) {
        for (std::uint32_t j = 0; j < 2; ++j) {
            float sum = 0.0f;
            for (std::uint32_t k = 0; k < kTaps; ++k)
                sum += mLines[j].At(mDelays[j][k]) * mGains[j][k];
            outputs[j][i] = sum;
        }
        mLines[0].Write(reverb::FlushTiny(0.5f * left[i] + 0.3f * right[i]));
        mLines[1].Write(reverb::FlushTiny(0.5f * right[i] + 0.3f * left[i]));
    }
}

} // namespace Kestova::dsp
