#pragma once

#include "engine/synth/ZephProcessor.h"
#include "tests/engine/support/SoundKit.h"
#include "tests/engine/support/TestPatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace ZephTest {

// The host's side of a block: its frames and transport.
struct BlockTransport
{
    std::uint32_t frames = 0;
    float tempo = 120.0f;
    float songPosition = 0.0f;
    bool playing = false;
};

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
    // One block of `transport`, not recorded. The outputs are set to -1 first, so that a sample
    // the block leaves unwritten shows.
    void BlockAt(const BlockTransport& transport)
    {
        std::fill(left.begin(), left.end(), -1.0f);
        std::fill(right.begin(), right.end(), -1.0f);
        float* outs[2] = {left.data(), right.data()};
        Kestova::dsp::ProcessContext context;
        context.mOutputs = outs;
        context.mOutputsNb = 2;
        context.mFrames = transport.frames;
        context.mTempo = transport.tempo;
        context.mSongPosition = transport.songPosition;
        context.mPlaying = transport.playing;
        context.mMidiInput = &midi;
        synth->Process(context);
        midi.Clear();
    }
    // Writes `values` by name inside a preset load (one block on each side), after seeding the
    // voices' random values with `seed`.
    void LoadValues(std::uint32_t seed, std::span<const std::pair<const char*, float>> values)
    {
        synth->SeedRandom(seed);
        Set("PresetLoading", 1.0f);
        Block(false);
        for (const auto& [name, value] : values)
            Set(name, value);
        Set("PresetLoading", 0.0f);
        Block(false);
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

// Whether two rigs' last blocks of `frames` left the same output bits, and the synthesizers hold
// the same bits in `parameters` (displays, records); `block` numbers the failure.
inline ::testing::AssertionResult SameBlockBits(const SynthRig& a, const SynthRig& b, std::uint32_t frames,
                                                std::span<const std::uint32_t> parameters, std::uint32_t block)
{
    for (std::uint32_t f = 0; f < frames; ++f)
        if (std::bit_cast<std::uint32_t>(a.left[f]) != std::bit_cast<std::uint32_t>(b.left[f]) ||
            std::bit_cast<std::uint32_t>(a.right[f]) != std::bit_cast<std::uint32_t>(b.right[f]))
            return ::testing::AssertionFailure() << "block " << block << " frame " << f << " differs";
    for (const std::uint32_t index : parameters)
        if (std::bit_cast<std::uint32_t>(a.synth->GetParameter(index)) !=
            std::bit_cast<std::uint32_t>(b.synth->GetParameter(index)))
            return ::testing::AssertionFailure() << "block " << block << " display " << index << " differs";
    return ::testing::AssertionSuccess();
}

} // namespace ZephTest
