#pragma once

#include "BlockRig.h"

#include "engine/framework/BlockSize.h"
#include "engine/voice/env/LoudnessEnvelope.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace ZephTest {

// Drives one LoudnessEnvelope block by block and records its output, its raw first value and
// "OutState" after every block. Volume 1 unless the test changes it, so output = envelope.
class EnvelopeRun
{
public:
    using Env = Kestova::dsp::LoudnessEnvelope;

    // frames 0: the engine block size for the rate.
    explicit EnvelopeRun(float rate, std::uint32_t frames = 0)
        : rig(Env::kInputCount, Env::kOutputCount,
              frames != 0 ? frames : Kestova::dsp::GetBlockSizeForSampleRate(rate)),
          sampleRate(rate)
    {
        env.SetParameter(Env::kVolume, 1.0f); // before the reset, which starts the volume there
        env.SetSampleRate(rate);
    }

    // Lets the sustain and volume glides that follow a parameter change settle (0.1 s idle),
    // then forgets what was recorded.
    void Settle()
    {
        Blocks(static_cast<long>(sampleRate * 0.1f / Frames()) + 1);
        output.clear();
        raw.clear();
        states.clear();
    }

    std::uint32_t Frames() const { return rig.context.mFrames; }
    void NoteOn() { env.SetParameter(Env::kMidiNoteOn, 1.0f); }
    void NoteOff() { env.SetParameter(Env::kMidiNoteOn, 0.0f); }
    int State() { return static_cast<int>(env.GetPlain(Env::kOutState)); }

    void Block()
    {
        rig.FillOutputs(-7.0f);
        env.Process(rig.context);
        const std::vector<float>& out = rig.Output(0);
        output.insert(output.end(), out.begin(), out.end());
        raw.push_back(rig.Output(1)[0]);
        states.push_back(State());
    }
    void Blocks(long count)
    {
        for (long i = 0; i < count; ++i)
            Block();
    }
    // Runs blocks while "OutState" is `state`; answers how many ran in that state (the block
    // that left it included), or -1 after `limit` blocks.
    long BlocksWhileState(int state, long limit)
    {
        for (long count = 1; count <= limit; ++count) {
            Block();
            if (State() != state)
                return count;
        }
        return -1;
    }

    Env env{"Env"};
    BlockRig rig;
    float sampleRate;
    std::vector<float> output;
    std::vector<float> raw;
    std::vector<int> states;
};

// Plain time of an exponential knob curve: min + (max - min) (e^(a x) - 1) / (e^a - 1).
inline double ExpCurveSeconds(double min, double max, double curve, double x)
{
    return min + (max - min) * std::expm1(curve * x) / std::expm1(curve);
}

// The segment shape in double precision: (2^(k p) - 1) / (2^k - 1).
inline double ExactShape(double k, double phase)
{
    return (std::exp2(k * phase) - 1.0) / (std::exp2(k) - 1.0);
}

} // namespace ZephTest
