#pragma once

#include "engine/dsp/Decimator.h"
#include "engine/framework/ProcessContext.h"

#include <cstdint>

namespace Kestova::Processor {

class ZephOsc;

// Runs the blocks of many oscillators side by side: each oscillator's block is set up (its
// steps deferred), then the steps of oscillators with the same switches render together in
// vector lanes into one shared buffer (a channel per oscillator of each pair), all channels are
// decimated together in vector lanes, then every oscillator writes its outputs. Results equal
// each oscillator's Process bit for bit. Between Begin and Finish the grouped oscillators'
// output channels must not be read or shared with another oscillator's. Audio thread only;
// nothing allocates.
class OscGroup
{
public:
    static constexpr std::uint32_t kMaxOscillators = 32;
    static constexpr std::uint32_t kStride = 2 * kMaxOscillators; // floats per buffered step
    static constexpr std::uint32_t kMaxSteps = 256;

    void Begin() { mCount = 0; }
    // Process of `osc` for this group: its block is grouped when it can be (a decimating rate, a
    // block of one render pass, the decimator row and step count of the oscillators grouped
    // already, room left), else processed in full at once. Answers as Process.
    bool Add(ZephOsc& osc, const dsp::ProcessContext& context);
    // Renders and decimates every grouped channel and finishes the grouped blocks.
    void Finish();
    std::uint32_t GroupedCount() const { return mCount; }
    // Whether steps may render in lanes (on by default; off: each oscillator's own loop).
    void SetLanesAllowed(bool allowed) { mLanesAllowed = allowed; }
    // Oscillator blocks whose steps rendered in lanes since construction.
    std::uint64_t LaneRenderedBlocks() const { return mLaneRendered; }

private:
    static unsigned SwitchesOf(const ZephOsc& osc);
    // Oscillator i's two channels: all the oscs 1 side by side, then all the oscs 2, so that the
    // lanes of neighbouring oscillators store their steps with one vector write.
    float* Column1(std::uint32_t i) { return mBuffer + i; }
    float* Column2(std::uint32_t i) { return mBuffer + mCount + i; }
    // Every grouped oscillator's steps into its two columns, its phases kept.
    void RenderSteps();

    bool mLanesAllowed = true;
    std::uint64_t mLaneRendered = 0;
    std::uint32_t mCount = 0;
    std::uint32_t mSteps = 0;
    const dsp::DecimatorCoefficients* mRow = nullptr;
    ZephOsc* mOscillators[kMaxOscillators] = {};
    dsp::DecimatorState* mStates[kStride] = {};
    alignas(32) float mBuffer[kMaxSteps * kStride] = {};
};

} // namespace Kestova::Processor
