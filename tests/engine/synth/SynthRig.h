#pragma once

#include "engine/synth/ZephProcessor.h"
#include "tests/engine/support/SoundKit.h"
#include "tests/engine/support/TestPatch.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ZephTest {

// A synthesizer at a sample rate with a stereo output block, driven block by block as the
// processor adapter drives it: MIDI queued for the next block, then Process.
struct SynthRig
{
    explicit SynthRig(float rate = 48000.0f, bool patch = true) : sampleRate(rate)
    {
        synth->SetSampleRate(rate);
        frames = synth->GetBlockSize();
        left.assign(frames, 0.0f);
        right.assign(frames, 0.0f);
        if (patch)
            ApplyTestPatch(*synth, [&] { Block(); });
    }

    void NoteOn(std::uint8_t note, std::uint8_t velocity = 100, std::uint8_t channel = 0)
    {
        midi.PushMidi(static_cast<std::uint8_t>(0x90 | channel), note, velocity);
    }
    void NoteOff(std::uint8_t note, std::uint8_t channel = 0)
    {
        midi.PushMidi(static_cast<std::uint8_t>(0x80 | channel), note, 0);
    }
    void Set(std::uint32_t index, float normalized) { synth->SetParameter(index, normalized); }
    void Set(const char* name, float normalized) { synth->SetParameter(IndexOf(*synth, name), normalized); }

    // One engine block; its output is appended to the recordings when `record`.
    void Block(bool record = true)
    {
        float* outs[2] = {left.data(), right.data()};
        Kestova::dsp::ProcessContext context;
        context.mOutputs = outs;
        context.mOutputsNb = 2;
        context.mFrames = frames;
        context.mTempo = 120.0f;
        context.mMidiInput = &midi;
        synth->Process(context);
        midi.Clear();
        if (record) {
            recordedLeft.insert(recordedLeft.end(), left.begin(), left.end());
            recordedRight.insert(recordedRight.end(), right.begin(), right.end());
        }
    }
    void Blocks(std::uint32_t count, bool record = true)
    {
        for (std::uint32_t b = 0; b < count; ++b)
            Block(record);
    }
    std::uint32_t BlocksFor(double seconds) const
    {
        return static_cast<std::uint32_t>(seconds * sampleRate / frames) + 1;
    }
    void ClearRecordings()
    {
        recordedLeft.clear();
        recordedRight.clear();
    }

    float sampleRate;
    std::uint32_t frames = 0;
    std::unique_ptr<Kestova::Processor::ZephProcessor> synth = std::make_unique<Kestova::Processor::ZephProcessor>();
    Kestova::dsp::EventQueue midi;
    std::vector<float> left;
    std::vector<float> right;
    Sound::Signal recordedLeft;
    Sound::Signal recordedRight;
};

} // namespace ZephTest
