#pragma once

// Drives the arpeggiator block by block at 48 kHz (48-frame blocks, 1 ms each) with a stopped
// transport at 120 BPM, feeds it note events and records every output event with its block.

#include "engine/framework/BlockSize.h"
#include "engine/framework/EventQueue.h"
#include "engine/voice/arp/ArpSeq.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ZephTest {

// The note numbers of the chords the arpeggiator's tests hold.
inline constexpr int C = 60, D = 62, E = 64, G = 67;

using Arp = Kestova::dsp::ArpSeqCore;

struct ArpEvent
{
    std::uint32_t block = 0;
    std::uint8_t status = 0;
    std::uint8_t note = 0;
    std::uint8_t velocity = 0;

    bool IsOn() const { return (status & 0xF0) == 0x90 && velocity > 0; }
    bool IsOff() const { return (status & 0xF0) == 0x80 || ((status & 0xF0) == 0x90 && velocity == 0); }
};

// The 1/64 step of the module's own synced table: 31.25 blocks per step at 120 BPM.
inline constexpr float kFastStep = 5.0f;
inline constexpr float kSixteenthStep = 3.0f;

class ArpRig
{
public:
    static constexpr float kSampleRate = 48000.0f;

    ArpRig() : arp(std::make_unique<Kestova::dsp::ArpSeq<1>>())
    {
        arp->SeedRandom(12345);
        arp->SetSampleRate(kSampleRate);
        frames = Kestova::dsp::GetBlockSizeForSampleRate(kSampleRate);
        context.mFrames = frames;
        context.mTempo = 120.0f;
        context.mMidiInput = &input;
        context.mOutputEvents = &output;
    }

    void Set(std::uint32_t index, float plain) { arp->SetPlainParameter(index, plain); }
    float Plain(std::uint32_t index) { return arp->FindParameter(index)->GetPlain(); }
    float Normalized(std::uint32_t index) { return arp->GetParameter(index); }

    // Arpeggiator on, synced steps of `stepIndex`, the given order and a half-step gate.
    void ArpOn(float order, float stepIndex = kFastStep)
    {
        Set(Arp::kArpSeqMode, 1.0f);
        Set(Arp::kArpMode, order);
        Set(Kestova::dsp::IGenerator::kMidiSync, 1.0f);
        Set(Kestova::dsp::IGenerator::kRateSynced, stepIndex);
        Set(Arp::kGateLength1, 0.5f);
    }

    void NoteOn(std::uint8_t note, std::uint8_t velocity = 100, std::uint8_t channel = 0)
    {
        input.PushMidi(static_cast<std::uint8_t>(0x90 | channel), note, velocity);
    }
    void NoteOff(std::uint8_t note, std::uint8_t channel = 0)
    {
        input.PushMidi(static_cast<std::uint8_t>(0x80 | channel), note, 0);
    }

    // Runs `blocks` blocks; the pending input goes into the first one.
    void Run(std::uint32_t blocks)
    {
        for (std::uint32_t b = 0; b < blocks; ++b) {
            output.Clear();
            arp->Process(context);
            input.Clear();
            maxOutput = std::max(maxOutput, output.mCount);
            for (const auto& e : output)
                log.push_back({block, e.mStatus, e.mData1, e.mData2});
            ++block;
        }
    }

    std::vector<int> NoteOns(std::uint32_t fromBlock = 0) const
    {
        std::vector<int> notes;
        for (const ArpEvent& e : log)
            if (e.block >= fromBlock && e.IsOn())
                notes.push_back(e.note);
        return notes;
    }
    std::vector<std::uint32_t> NoteOnBlocks() const
    {
        std::vector<std::uint32_t> blocks;
        for (const ArpEvent& e : log)
            if (e.IsOn())
                blocks.push_back(e.block);
        return blocks;
    }
    // Notes sounding after the whole log, by (channel, note), and the most at once.
    std::pair<int, int> SoundingNow() const
    {
        std::map<int, int> sounding;
        int most = 0;
        for (const ArpEvent& e : log) {
            const int key = (e.status & 0x0F) * 256 + e.note;
            if (e.IsOn())
                ++sounding[key];
            else if (e.IsOff() && sounding[key] > 0)
                --sounding[key];
            int now = 0;
            for (const auto& [k, count] : sounding)
                now += count;
            most = std::max(most, now);
        }
        int now = 0;
        for (const auto& [k, count] : sounding)
            now += count;
        return {now, most};
    }

    std::unique_ptr<Kestova::dsp::ArpSeq<1>> arp;
    Kestova::dsp::EventQueue input;
    Kestova::dsp::EventQueue output;
    Kestova::dsp::ProcessContext context;
    std::vector<ArpEvent> log;
    std::uint32_t block = 0;
    std::uint32_t frames = 0;
    std::uint32_t maxOutput = 0;
};

inline std::string Join(const std::vector<int>& notes)
{
    std::string text;
    for (const int n : notes)
        text += (text.empty() ? "" : " ") + std::to_string(n);
    return text;
}

inline std::vector<int> Head(const std::vector<int>& notes, std::size_t count)
{
    return {notes.begin(), notes.begin() + static_cast<std::ptrdiff_t>(std::min(count, notes.size()))};
}

} // namespace ZephTest
