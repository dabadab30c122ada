#pragma once

#include "engine/voice/osc/OscPair.h"

#include <cstdint>

namespace Kestova::Processor {

// One oscillator pair's deferred block for the lane render: its pair (block constants, and the
// state the steps start from and end on), its per-frame values and the columns its steps go to.
struct LaneSource
{
    OscPair* pair;
    const float* modulation;
    std::uint32_t modulationMask; // frame index mask: 0 when only element 0 is filled
    const float* width1;
    const float* width2;
    std::uint32_t widthMask;
    float* steps1; // step s at [s x stride]
    float* steps2;
};

// Whether RenderLanes renders pairs with these switches (OscPair's order: 1 saw 1, 2 pulse 1,
// 4 saw 2, 8 pulse 2, 16 sync): every combination.
inline bool LanesRender(unsigned switches)
{
    return switches < 32u;
}

// Renders the steps of `count` pairs that share the switches, the frame count and the
// oversampling factor, several pairs side by side in vector lanes (eight with AVX, see
// dsp::UseAvx, else four). Every lane performs OscPair::Step's operations in its order, so the
// steps and the final phases equal OscPair::Step's bit for bit.
void RenderLanes(const LaneSource* sources, std::uint32_t count, unsigned switches, std::uint32_t frames,
                 std::uint32_t factor, std::uint32_t stride);

} // namespace Kestova::Processor
