#pragma once

#include "engine/framework/UnitModule.h"
#include "engine/fx/DelayLine.h"
#include "engine/fx/PassThrough.h"

#include <array>
#include <cstdint>
#include <string>

namespace Kestova::dsp {

// Stereo feedback delay, free or tempo-synced, with width and ping-pong modes. Inputs: 0 left,
// 1 right, 2 mix, 3 time, 4 feedback, 5 high-pass, 6 low-pass, 7 width, 8 fine-time modulation,
// 9 vibrato. The two lines are sized for the longest time on each rate change; until the echoes
// are in, audio passes through unchanged.
class Delay : public UnitModule
{
public:
    enum Index : std::uint32_t {
        kDelayTimeMs, kFeedback, kWet, kHPFreq, kLPFreq, kStereoWidth, kStereoWidthPP, kStereoMode, kMidiSync,
        kRateSyncedType, kDelayTimeSynced, kDelayFineMs, kVibratoMaxAmount, kParameterCount
    };
    // Synced delay times in whole notes, by "DelayTimeSynced" index.
    static constexpr std::array<float, 9> kSyncedWholeNotes{1.0f / 32.0f, 1.0f / 16.0f, 1.0f / 8.0f, 1.0f / 4.0f,
                                                            1.0f / 2.0f,  1.0f,         2.0f,        4.0f,
                                                            8.0f};
    static constexpr float kLongestTimeMs = 4000.0f;

    explicit Delay(std::string name = "Delay");

    const DelayLine& GetLine(std::uint32_t index) const { return index == 0 ? mLineA : mLineB; }

protected:
    void OnSampleRateChanged(float sampleRate) override;
    void OnReset(bool) override;
    bool UpdateParameters(const ProcessContext&) override { return true; }
    bool DoProcess(const ProcessContext& context) override;

private:
    EffectRate mRate;
    DelayLine mLineA; // left, and the first line of a ping-pong cycle
    DelayLine mLineB; // right, runs up to (1 + largest width) times longer
};

} // namespace Kestova::dsp
