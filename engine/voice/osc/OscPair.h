#pragma once

#include "engine/dsp/FastExp2.h"
#include "engine/voice/osc/OscResiduals.h"

#include <cmath>
#include <limits>

namespace Kestova::Processor {

// The two oscillators of one voice while a block renders: the block's constants and the
// phase and sync state, all in one local object so that the per-step code works on registers
// (the owning module copies the state in before and out after the block). One call of Step is
// one oversampled step of both oscillators.
struct OscPair
{
    struct Shapes
    {
        bool saw;
        bool pulse;
    };
    struct Values
    {
        float osc1;
        float osc2;
    };

    static constexpr float kNeverSteps = 1e30f; // "steps since/until a wrap" of a stopped oscillator

    // Block constants. Increments are in cycles per step.
    float base1 = 0.0f;
    float base2 = 0.0f;
    float maxIncrement = 0.0f; // 20 kHz worth of phase per step
    float xmodDepth = 0.0f; // octaves per unit of osc 2's phase
    bool sync = false;
    Shapes shapes1{};
    Shapes shapes2{};

    // State carried from block to block.
    float phase1 = 0.0f;
    float phase2 = 0.0f;
    float lastJump = 0.0f; // osc 2's phase when osc 1 last reset it
    float pending = 0.0f; // osc 2's phase predicted at the coming reset

    // Steps without pitch or cross-modulation repeat the same increments: their reciprocals
    // are worked out once (NaN never compares equal, so the first step computes them).
    float seenIncrement1 = std::numeric_limits<float>::quiet_NaN();
    float inverse1 = 0.0f;
    float seenIncrement2 = std::numeric_limits<float>::quiet_NaN();
    float inverse2 = 0.0f;

    // m is the pitch modulation factor of the output sample. The switches of the block (shapes
    // of both oscillators, sync) are template arguments, so that each combination compiles to
    // a loop without the shapes it does not play; they must equal the switches above.
    template <bool kSaw1, bool kPulse1, bool kSaw2, bool kPulse2, bool kSync>
    Values Step(float m, float width1, float width2)
    {
        // Osc 1 is cross-modulated by osc 2's phase before this step. Without depth the
        // exponential is exactly 1 and is skipped.
        float increment1 = m * base1;
        if (xmodDepth != 0.0f)
            increment1 = increment1 * dsp::FastExp2((phase2 - 0.5f) * xmodDepth);
        increment1 = increment1 < maxIncrement ? increment1 : maxIncrement;
        float increment2 = m * base2;
        increment2 = increment2 < maxIncrement ? increment2 : maxIncrement;
        if (increment1 != seenIncrement1) {
            seenIncrement1 = increment1;
            inverse1 = increment1 > 0.0f ? 1.0f / increment1 : 0.0f;
        }
        if (increment2 != seenIncrement2) {
            seenIncrement2 = increment2;
            inverse2 = increment2 > 0.0f ? 1.0f / increment2 : 0.0f;
        }

        phase1 += increment1;
        bool wrapped = false;
        if (phase1 >= 1.0f) {
            // Subtracting whole cycles from a float at least 1 is exact: same result as one
            // subtraction per cycle, in bounded time however large the increment.
            phase1 -= std::floor(phase1);
            wrapped = true;
        }
        float since = kNeverSteps; // steps since osc 1 wrapped
        float ahead = kNeverSteps; // steps until it wraps again
        if (increment1 > 0.0f) {
            since = phase1 * inverse1;
            ahead = (1.0f - phase1) * inverse1;
        }
        if (kSync && wrapped) {
            // Osc 2 restarts at the fractional time of osc 1's wrap.
            phase2 = since * increment2;
            lastJump = pending;
        } else {
            phase2 += increment2;
            if (phase2 >= 1.0f)
                phase2 -= std::floor(phase2);
        }
        return {Osc1Value<kSaw1, kPulse1>({increment1, inverse1}, width1),
                Osc2Value<kSaw2, kPulse2, kSync>({increment2, inverse2}, width2, ahead, since)};
    }

    template <bool kSaw, bool kPulse>
    float Osc1Value(OscResiduals::Near near, float width) const
    {
        const float phase = phase1;
        float value = 0.0f;
        if constexpr (kSaw) {
            const float saw = 2.0f * phase - 1.0f - near.StepAt(phase) + near.StepAt(1.0f - phase);
            value = 5.0f * saw;
        }
        if constexpr (kPulse) {
            const bool high = phase >= width;
            float pulse = high ? 1.0f : -1.0f;
            const float sinceRise = high ? phase - width : phase + (1.0f - width);
            pulse += near.StepAt(1.0f - phase) - near.StepAt(1.0f - sinceRise) - near.StepAt(phase) +
                     near.StepAt(sinceRise);
            pulse += 2.0f * width - 1.0f; // low for `width` of a cycle, high for the rest: a mean of 0 at every width
            value += 4.0f * pulse;
        }
        if constexpr (!kSaw && !kPulse) {
            const bool falling = phase >= 0.5f;
            const float triangle = falling ? 2.0f * (1.0f - phase) - 0.5f : 2.0f * phase - 0.5f;
            const float sinceTop = falling ? phase - 0.5f : phase + 0.5f;
            const float ramps = near.RampAt(sinceTop) - near.RampAt(phase) - near.RampAt(1.0f - phase) +
                                near.RampAt(1.0f - sinceTop);
            value = 8.0f * (triangle - ramps * near.increment);
        }
        return value;
    }

    template <bool kSaw, bool kPulse, bool kSync>
    float Osc2Value(OscResiduals::Near near, float width, float ahead, float since)
    {
        using OscResiduals::Ramp;
        using OscResiduals::Step;
        const float increment = near.increment;
        const float phase = phase2;

        // Upcoming reset by osc 1 within two steps: predict osc 2's phase at that moment.
        const bool upcomingSync = kSync && ahead < 2.0f;
        float advance = 0.0f; // osc 2's phase advance until the reset
        bool wrapsFirst = false;
        if (upcomingSync) {
            advance = ahead * increment;
            wrapsFirst = advance > 1.0f - phase;
            pending = wrapsFirst ? advance - (1.0f - phase) : phase + advance;
        }
        // A reset within the last two steps: j is the distance back to osc 2's last natural wrap.
        const bool pastSync = kSync && since < 2.0f;
        const float j = lastJump + phase;

        float value = 0.0f;
        if constexpr (kSaw) {
            float saw = 2.0f * phase - 1.0f;
            if (upcomingSync) {
                if (wrapsFirst)
                    saw += near.StepAt(1.0f - phase);
                saw += near.StepAt(advance + 1.0f) + pending * Step(ahead);
            } else {
                saw += near.StepAt(1.0f - phase);
            }
            if (pastSync)
                saw -= near.StepAt(j) + lastJump * Step(since);
            else
                saw -= near.StepAt(phase);
            value = 5.0f * saw;
        }
        if constexpr (kPulse) {
            const bool high = phase >= width;
            float pulse = high ? 1.0f : -1.0f;
            const float sinceRise = high ? phase - width : phase + (1.0f - width);
            if (upcomingSync) {
                if (wrapsFirst)
                    pulse += near.StepAt(1.0f - phase);
                if (1.0f - sinceRise < advance)
                    pulse -= near.StepAt(1.0f - sinceRise);
                pulse -= near.StepAt(width + advance);
                if (width < pending)
                    pulse += Step(ahead);
            } else {
                pulse += near.StepAt(1.0f - phase) - near.StepAt(1.0f - sinceRise);
            }
            if (pastSync) {
                const float sinceVirtualRise = width <= lastJump ? j - width : j + (1.0f - width);
                pulse += near.StepAt(sinceVirtualRise) - near.StepAt(j);
                if (sinceRise <= 1.0f - width)
                    pulse += near.StepAt(sinceRise);
                if (width < lastJump)
                    pulse -= Step(since);
            } else {
                pulse += near.StepAt(sinceRise) - near.StepAt(phase);
            }
            pulse += 2.0f * width - 1.0f; // low for `width` of a cycle, high for the rest: a mean of 0 at every width
            value += 4.0f * pulse;
        }
        if constexpr (!kSaw && !kPulse) {
            const bool falling = phase >= 0.5f;
            const float triangle = falling ? 2.0f * (1.0f - phase) - 0.5f : 2.0f * phase - 0.5f;
            const float sinceTop = falling ? phase - 0.5f : phase + 0.5f;
            float ramps = 0.0f; // slope changes, scaled by the increment
            float jumps = 0.0f; // value jumps at resets
            if (upcomingSync) {
                if (wrapsFirst)
                    ramps -= near.RampAt(1.0f - phase);
                ramps -= near.RampAt(advance + 1.0f);
                if (1.0f - sinceTop < advance)
                    ramps += near.RampAt(1.0f - sinceTop);
                ramps += near.RampAt(advance + 0.5f);
                float jump = -2.0f * pending;
                if (pending > 0.5f) {
                    jump = 2.0f * pending - 2.0f;
                    ramps -= Ramp(ahead);
                }
                jumps += jump * Step(ahead);
            } else {
                ramps += near.RampAt(1.0f - sinceTop) - near.RampAt(1.0f - phase);
            }
            if (pastSync) {
                float virtualWrap = j;
                if (phase <= 0.0f) {
                    virtualWrap += 1.0f;
                    ramps -= near.RampAt(phase);
                }
                ramps -= near.RampAt(virtualWrap);
                ramps += near.RampAt(lastJump >= 0.5f ? virtualWrap - 0.5f : virtualWrap + 0.5f);
                if (sinceTop <= 0.5f)
                    ramps += near.RampAt(sinceTop);
                float jump = 2.0f * lastJump;
                if (lastJump > 0.5f) {
                    jump = 2.0f - 2.0f * lastJump;
                    ramps -= Ramp(since);
                }
                jumps += jump * Step(since);
            } else {
                ramps += near.RampAt(sinceTop) - near.RampAt(phase);
            }
            value = 8.0f * (triangle - (ramps * increment + 0.5f * jumps));
        }
        return value;
    }
};

} // namespace Kestova::Processor
