/*
 * Wraps one set of four functions together with the buffers and the process context they need, so
 * that a test only sets parameters and reads traces. Setters write straight into the functions,
 * and Render runs the blocks and collects one value per block from each function's buffers and
 * feedback parameters. All state stays in the rig between calls, so a second Render continues
 * where the first one stopped. Inputs stay unconnected until they are given a value.
 */
#pragma once

// Drives a voice's four function generators block by block at 48 kHz (48-frame blocks, so one
// control value per millisecond) and records, per block, what each function produced.

#include "engine/framework/BlockSize.h"
#include "engine/voice/func/Functions.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ZephTest {

using Kestova::Processor::Functions;
using Kestova::Processor::ZephFunction;
using Generator = ZephFunction::Generator;

constexpr float kFuncRate = 48000.0f;
constexpr double kBlocksPerSecond = 1000.0; // 48000 Hz / 48 frames

// One entry per rendered block in each vector, counted from the start of that Render call and not
// from the construction of the rig.
struct FunctionTrace
{
    // First sample of the curve output before enable and amount are applied; the scaled value is
    // the one after both.
    std::vector<float> unscaled;
    std::vector<float> scaled;
    std::vector<float> gate; // "GateOut"
    std::vector<float> nextPoint; // "FeedbackNextPoint"
    std::vector<float> position; // "FeedbackPositionInSegment"
    std::vector<float> outputValue; // "OutputValue"
};

class FuncRig
{
public:
    using BeforeBlock = std::function<void(std::uint32_t block, FuncRig& rig)>;

    // The context points into the rig's own arrays, so a rig has to stay where it was built. The
    // sample rate and the block size come from the same constant and have to match.
    FuncRig() : functions(std::make_unique<Functions>())
    {
        functions->SetSampleRate(kFuncRate);
        mFrames = Kestova::dsp::GetBlockSizeForSampleRate(kFuncRate);
        for (auto& buffer : mInputs)
            buffer.assign(mFrames, 0.0f);
        for (auto& buffer : mOutputs)
            buffer.assign(mFrames, 0.0f);
        // Pointers are taken after the buffers have their size, since assign may move their
        // storage.
        for (std::size_t i = 0; i < mOutputs.size(); ++i)
            mOutputPointers[i] = mOutputs[i].data();
        context.mInputs = mInputPointers.data();
        context.mInputsNb = Functions::kInputCount;
        context.mOutputs = mOutputPointers.data();
        context.mOutputsNb = Functions::kOutputCount;
        context.mFrames = mFrames;
        context.mTempo = 120.0f;
    }

    // Plain value of local parameter `index` (0..106) of function `k` (0..3).
    void SetPlain(std::uint32_t k, std::uint32_t index, float plain)
    {
        // Functions lie one after another in the parameter list, 107 apart: index 0 of function 1
        // is parameter 107.
        functions->SetPlainParameter(Functions::kParametersPerFunction * k + index, plain);
    }
    void SetNormalized(std::uint32_t k, std::uint32_t index, float normalized)
    {
        functions->SetParameter(Functions::kParametersPerFunction * k + index, normalized);
    }
    Generator& Gen(std::uint32_t k) { return functions->GetFunction(k).GetGenerator(); }

    // A curve of `points.size()` points with straight segments (tension 0).
    void SetCurve(std::uint32_t k, const std::vector<std::array<float, 2>>& points, float tension = 0.0f)
    {
        // Needs 1 to 16 points. With none, the size minus 1 would wrap around, and a 17th would
        // write past the 16 x slots.
        SetPlain(k, Generator::kLastActivePointIndex, static_cast<float>(points.size() - 1));
        for (std::uint32_t i = 0; i < points.size(); ++i) {
            SetPlain(k, Generator::kPointX + i, points[i][0]);
            SetPlain(k, Generator::kPointY + i, points[i][1]);
        }
        // Sixteen points have 15 segments between them. All of them are written, because a new
        // generator starts with tension -1000, which would turn straight segments into jumps.
        for (std::uint32_t i = 0; i + 1 < 16; ++i)
            SetPlain(k, Generator::kTension + i, tension);
    }

    // Free rate in Hz, loop on or off, key trigger on or off, enabled.
    void SetRunning(std::uint32_t k, float hz, bool loop, bool keyTrig)
    {
        // This also enables the function, so a test that wants it disabled has to switch it off
        // after this call.
        SetPlain(k, Generator::kRateUnSynced, hz);
        SetNormalized(k, ZephFunction::kLoop, loop ? 1.0f : 0.0f);
        SetNormalized(k, ZephFunction::kKeyTrig, keyTrig ? 1.0f : 0.0f);
        SetNormalized(k, ZephFunction::kEnable, 1.0f);
    }

    void SetInput(std::uint32_t input, float value)
    {
        // Connects the input on first use. The value is held for all later blocks until it is set
        // again.
        mInputPointers[input] = mInputs[input].data();
        for (float& sample : mInputs[input])
            sample = value;
    }

    std::uint32_t Frames() const { return mFrames; }

    std::array<FunctionTrace, 4> Render(std::uint32_t blocks, const BeforeBlock& before = {})
    {
        std::array<FunctionTrace, 4> traces;
        for (std::uint32_t block = 0; block < blocks; ++block) {
            // An empty hook is skipped. A given one runs before Process, so what it writes already
            // applies to the block whose number it gets.
            if (before)
                before(block, *this);
            functions->Process(context);
            for (std::uint32_t k = 0; k < 4; ++k) {
                Generator& generator = Gen(k);
                traces[k].unscaled.push_back(functions->GetUnscaled(k)[0]);
                traces[k].scaled.push_back(mOutputs[k][0]);
                // Feedback parameters are read after Process, so they belong to the block just
                // rendered.
                traces[k].gate.push_back(generator.GetPlain(Generator::kGateOut));
                traces[k].nextPoint.push_back(generator.GetPlain(Generator::kFeedbackNextPoint));
                traces[k].position.push_back(generator.GetPlain(Generator::kFeedbackPositionInSegment));
                traces[k].outputValue.push_back(generator.GetPlain(Generator::kOutputValue));
            }
        }
        return traces;
    }

    std::unique_ptr<Functions> functions;
    Kestova::dsp::ProcessContext context;

private:
    std::uint32_t mFrames = 0;
    std::array<std::vector<float>, Functions::kInputCount> mInputs;
    std::array<std::vector<float>, Functions::kOutputCount> mOutputs;
    // Null until SetInput connects the buffer.
    std::array<float*, Functions::kInputCount> mInputPointers{};
    std::array<float*, Functions::kOutputCount> mOutputPointers{};
};

// Blocks where "GateOut" is 0.
inline std::vector<std::size_t> GateDrops(const std::vector<float>& gate)
{
    // Indices come out in ascending order, so differences between neighbours are positive and the
    // last minus the first spans the whole run.
    std::vector<std::size_t> drops;
    for (std::size_t b = 0; b < gate.size(); ++b)
        if (gate[b] == 0.0f)
            drops.push_back(b);
    return drops;
}

} // namespace ZephTest
