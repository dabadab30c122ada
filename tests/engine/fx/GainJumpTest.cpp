// Every gain-like parameter of every effect jumps from its minimum to its maximum (and back) in
// one block: the output may move to its new level but never bursts far above the steady levels
// on either side of the jump.
#include "FxRig.h"

#include "engine/fx/FXVariant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using Kestova::Processor::FXVariant;
using ZephTest::Fx::Channels;
namespace dsp = Kestova::dsp;

struct Jump
{
    const char* name;
    std::uint32_t type;
    std::uint32_t index; // slot index of the parameter that jumps
};

const Jump kJumps[] = {
    {"reverb Wet", 1, FXVariant::kReverbFirst + dsp::PlateReverb::kWet},
    {"reverb OutputGain", 1, FXVariant::kReverbFirst + dsp::PlateReverb::kOutputGain},
    {"delay Wet", 2, FXVariant::kDelayFirst + dsp::Delay::kWet},
    {"chorus DryWet", 3, FXVariant::kChorusFirst + dsp::Chorus::kDryWet},
    {"flanger DryWet", 4, FXVariant::kFlangerFirst + dsp::Chorus::kDryWet},
    {"phaser Gain", 5, FXVariant::kPhaserFirst + dsp::Phaser::kGain},
    {"overdrive DryWet", 6, FXVariant::kOverdriveFirst + dsp::Overdrive::kDryWet},
    {"overdrive Drive", 6, FXVariant::kOverdriveFirst + dsp::Overdrive::kDrive},
    {"overdrive Level", 6, FXVariant::kOverdriveFirst + dsp::Overdrive::kLevel},
    {"overdrive InGainCompensated", 6, FXVariant::kOverdriveFirst + dsp::Overdrive::kInGainCompensated},
    {"compressor Wet", 7, FXVariant::kCompressorFirst + dsp::Compressor::kWet},
    {"compressor InGainCompensated", 7, FXVariant::kCompressorFirst + dsp::Compressor::kInGainCompensated},
    {"compressor InputGain", 7, FXVariant::kCompressorFirst + dsp::Compressor::kInputGain},
    {"compressor OutputGain", 7, FXVariant::kCompressorFirst + dsp::Compressor::kOutputGain},
    {"compressor Threshold", 7, FXVariant::kCompressorFirst + dsp::Compressor::kThreshold},
    {"compressor Ratio", 7, FXVariant::kCompressorFirst + dsp::Compressor::kRatio},
    {"bit crusher Wet", 8, FXVariant::kBitCrusherFirst + dsp::BitCrusher::kWet},
    {"bit crusher InGainCompensated", 8, FXVariant::kBitCrusherFirst + dsp::BitCrusher::kInGainCompensated},
    {"filter Wet", 9, FXVariant::kFilterFirst + dsp::MultiModeFilter::kWet},
};

struct Take
{
    float before = 0.0f;     // peak over the last quarter second before the jump
    float transition = 0.0f; // peak over the half second after it
    float after = 0.0f;      // peak over the last quarter second of the take
};

// One second at `from`, the jump, one second at `to`; a sine of amplitude 0.5 on both inputs.
Take Render(const Jump& jump, float rate, float from, float to)
{
    auto slot = std::make_unique<FXVariant>("FX1");
    const std::uint32_t frames = dsp::GetBlockSizeForSampleRate(rate);
    Channels channels(FXVariant::kInputCount, 2, frames);
    slot->SetSampleRate(rate);
    slot->SetParameter(FXVariant::kModuleTypeIndex, static_cast<float>(jump.type) / 9.0f);
    slot->SetParameter(FXVariant::kDryWetIndex, 1.0f);
    // The compressor at its hardest: make-up on, the highest ratio, threshold at 0 dB, unity gains.
    slot->SetParameter(FXVariant::kCompressorFirst + dsp::Compressor::kMakeup, 1.0f);
    slot->SetParameter(FXVariant::kCompressorFirst + dsp::Compressor::kRatio, 1.0f);
    slot->SetParameter(FXVariant::kCompressorFirst + dsp::Compressor::kThreshold, 1.0f);
    slot->SetPlainParameter(FXVariant::kCompressorFirst + dsp::Compressor::kInputGain, 0.0f);
    slot->SetPlainParameter(FXVariant::kCompressorFirst + dsp::Compressor::kOutputGain, 0.0f);
    slot->SetParameter(jump.index, from);
    const auto blocksPerSecond = static_cast<std::uint32_t>(std::ceil(rate / static_cast<float>(frames)));
    std::vector<float> left;
    for (std::uint32_t block = 0; block < 2 * blocksPerSecond; ++block) {
        if (block == blocksPerSecond)
            slot->SetParameter(jump.index, to);
        for (std::uint32_t c = 0; c < 2; ++c)
            for (std::uint32_t i = 0; i < frames; ++i) {
                const double t = static_cast<double>(channels.position + i) / rate;
                channels.inputs[c][i] = static_cast<float>(0.5 * std::sin(2.0 * 3.14159265358979 * 220.0 * t));
            }
        channels.position += frames;
        slot->Process(channels.context);
        for (std::uint32_t i = 0; i < frames; ++i)
            left.push_back(std::max(std::fabs(channels.out[0][i]), std::fabs(channels.out[1][i])));
    }
    const std::size_t second = static_cast<std::size_t>(blocksPerSecond) * frames;
    const std::size_t quarter = second / 4;
    Take take;
    take.before = *std::max_element(left.begin() + static_cast<std::ptrdiff_t>(second - quarter),
                                    left.begin() + static_cast<std::ptrdiff_t>(second));
    take.transition = *std::max_element(left.begin() + static_cast<std::ptrdiff_t>(second),
                                        left.begin() + static_cast<std::ptrdiff_t>(second + 2 * quarter));
    take.after = *std::max_element(left.end() - static_cast<std::ptrdiff_t>(quarter), left.end());
    return take;
}

TEST(FxGainJump, NoEffectBurstsAboveItsSteadyLevelsWhenAGainJumps)
{
    for (const float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f})
        for (const Jump& jump : kJumps)
            for (const bool up : {true, false}) {
                const Take take = Render(jump, rate, up ? 0.0f : 1.0f, up ? 1.0f : 0.0f);
                const float steady = std::max(take.before, take.after);
                const std::string name = std::string(jump.name) + (up ? " up" : " down") + " at " +
                                         std::to_string(static_cast<int>(rate)) + " Hz";
                EXPECT_TRUE(std::isfinite(take.transition)) << name;
                // 6 dB over the louder steady state, with a floor for effects that go silent.
                EXPECT_LE(take.transition, 2.0f * std::max(steady, 0.01f))
                    << name << ": before " << take.before << ", transition " << take.transition << ", after " << take.after;
            }
}

} // namespace
