/*
 * Produces repeatable filter renders from a fixed table, so that two ways of running the filter
 * can be compared sample by sample. Each table entry gives settings, a rate, a key and a function
 * that writes the input signals of one block. A lane builds a filter from an entry and owns the
 * buffers its context points to. For every block, in ascending order, Prepare comes first, then
 * the filter runs on the context, then Collect stores the output; RenderAlone does this for one
 * lane, while a group caller does the same steps through the lane's accessors.
 */
#pragma once

// A table of filter set-ups (both topologies, every "OptimLevel", resonance, key tracking, the
// modulation inputs, topology and level switches, bad input samples, five rates) and a lane
// that renders one of them block by block, either alone or side by side with others. Used by
// the bit-exact render regression and by the group-processing tests.
#include "../support/RecordedRenders.h"
#include "../support/SoundKit.h"

#include "engine/framework/BlockSize.h"
#include "engine/voice/filter/Filter.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ZephTest {

using Kestova::Processor::Filter;

constexpr std::uint32_t kFramesPerRender = 4096;

struct RenderCase
{
    using Setting = std::pair<Filter::Param, float>;
    using Fill = std::function<void(Filter& filter, std::uint32_t block, std::vector<Sound::Signal>& inputs)>;

    const char* name;
    float rate;
    std::vector<Setting> settings; // normalized, applied before the rate is set
    float keyCV; // octaves
    // May be empty: Prepare then skips it and the inputs keep what they hold, which is silence at
    // the start.
    Fill fill;
};

// Oscillator-like sources: a saw on osc 1, a square on osc 2, noise from a fixed LCG, at
// +-`amplitude` volts, continuing across blocks.
inline void Sources(std::uint32_t block, std::vector<Sound::Signal>& inputs, float rate, float hz, float amplitude,
                    float noise)
{
    const auto frames = static_cast<std::uint32_t>(inputs[0].size());
    // The noise is seeded anew from the block number, so a block's samples do not depend on the
    // blocks made before it. Unsigned arithmetic wraps, which the generator relies on.
    std::uint32_t seed = 0x9E3779B9u * (block + 1);
    for (std::uint32_t i = 0; i < frames; ++i) {
        // Time comes from the absolute frame number, which keeps the phase continuous across
        // blocks as long as all blocks have the same length.
        const double t = static_cast<double>(block * frames + i) / rate;
        const double phase = t * hz - std::floor(t * hz);
        inputs[0][i] = amplitude * static_cast<float>(2.0 * phase - 1.0);
        // The square runs at 1.503 times the saw's pitch, for example 165.33 Hz against 110 Hz.
        const double phase2 = t * hz * 1.503 - std::floor(t * hz * 1.503);
        inputs[1][i] = phase2 < 0.5 ? amplitude : -amplitude;
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly; dividing by 2^23 and subtracting 1 maps them to
        // -1 up to just below 1.
        inputs[5][i] = noise * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
}

// perSample is in radians per frame. Passing i = 0 and frames = 1 turns it into radians per block,
// so the sine's speed then follows the block count.
inline float SlowSine(std::uint32_t block, std::uint32_t i, std::uint32_t frames, double perSample)
{
    return static_cast<float>(std::sin(perSample * static_cast<double>(block * frames + i)));
}

inline const std::vector<RenderCase>& RenderCases()
{
    using F = Filter;
    // Built once and kept until the program ends, which lets a lane hold a reference to an entry.
    static const std::vector<RenderCase> cases = {
        {"2-pole level 0, resonance, key tracking at 44100", 44100.0f,
         {{F::kFreq, 0.45f}, {F::kRes, 0.8f}, {F::kKeyTrack, 1.0f}},
         3.0f,
         [](F&, std::uint32_t block, std::vector<Sound::Signal>& in) { Sources(block, in, 44100.0f, 110.0f, 3.0f, 0.5f); }},
        {"2-pole level 1, cutoff and exponential modulation at 48000", 48000.0f,
         {{F::kFreq, 0.4f}, {F::kRes, 0.95f}, {F::kOptimLevel, 0.5f}},
         -2.0f,
         [](F&, std::uint32_t block, std::vector<Sound::Signal>& in) {
             Sources(block, in, 48000.0f, 220.0f, 2.0f, 0.0f);
             const auto frames = static_cast<std::uint32_t>(in[0].size());
             // One value fills the whole block here, while input 4 below moves with every sample.
             std::fill(in[2].begin(), in[2].end(), 0.4f * SlowSine(block, 0, frames, 0.0007));
             for (std::uint32_t i = 0; i < frames; ++i)
                 in[4][i] = 0.6f * SlowSine(block, i, frames, 0.0011);
         }},
        {"2-pole level 2, resonance modulation at 22050", 22050.0f,
         {{F::kFreq, 0.6f}, {F::kRes, 0.5f}, {F::kOptimLevel, 1.0f}},
         -2.0f,
         [](F&, std::uint32_t block, std::vector<Sound::Signal>& in) {
             Sources(block, in, 22050.0f, 82.0f, 4.0f, 1.0f);
             // At 0.05 radians per block a full cycle takes about 126 blocks, whatever their
             // length.
             std::fill(in[3].begin(), in[3].end(), 0.5f * SlowSine(block, 0, 1, 0.05));
         }},
        {"2-pole level 0, full resonance at 192000", 192000.0f,
         {{F::kFreq, 0.7f}, {F::kRes, 1.0f}},
         -2.0f,
         [](F&, std::uint32_t block, std::vector<Sound::Signal>& in) { Sources(block, in, 192000.0f, 440.0f, 2.5f, 0.2f); }},
        {"2-pole level 0, loud inputs at 96000", 96000.0f,
         {{F::kFreq, 0.3f}, {F::kRes, 0.3f}, {F::kKeyTrack, 1.0f}},
         6.0f,
         [](F&, std::uint32_t block, std::vector<Sound::Signal>& in) { Sources(block, in, 96000.0f, 55.0f, 10.0f, 10.0f); }},
        {"4-pole level 0, key tracking at 96000", 96000.0f,
         {{F::kFreq, 0.5f}, {F::kRes, 0.5f}, {F::k4PoleMode, 1.0f}, {F::kKeyTrack, 1.0f}},
         2.0f,
         [](F&, std::uint32_t block, std::vector<Sound::Signal>& in) { Sources(block, in, 96000.0f, 130.0f, 3.0f, 0.3f); }},
        {"4-pole level 1, exponential modulation at 192000", 192000.0f,
         {{F::kFreq, 0.55f}, {F::kRes, 0.7f}, {F::k4PoleMode, 1.0f}, {F::kOptimLevel, 0.5f}},
         -2.0f,
         [](F&, std::uint32_t block, std::vector<Sound::Signal>& in) {
             Sources(block, in, 192000.0f, 300.0f, 2.0f, 0.0f);
             const auto frames = static_cast<std::uint32_t>(in[0].size());
             // 4096 frames at 0.0003 radians reach only 1.23 radians, so this modulation rises
             // steadily from 0 to about 0.75.
             for (std::uint32_t i = 0; i < frames; ++i)
                 in[4][i] = 0.8f * SlowSine(block, i, frames, 0.0003);
         }},
        {"4-pole level 2, full resonance, loud at 44100", 44100.0f,
         {{F::kFreq, 0.65f}, {F::kRes, 1.0f}, {F::k4PoleMode, 1.0f}, {F::kOptimLevel, 1.0f}},
         -2.0f,
         [](F&, std::uint32_t block, std::vector<Sound::Signal>& in) { Sources(block, in, 44100.0f, 70.0f, 10.0f, 5.0f); }},
        {"4-pole level 0, cutoff and resonance modulation at 22050", 22050.0f,
         {{F::kFreq, 0.6f}, {F::kRes, 0.4f}, {F::k4PoleMode, 1.0f}},
         -2.0f,
         [](F&, std::uint32_t block, std::vector<Sound::Signal>& in) {
             Sources(block, in, 22050.0f, 150.0f, 2.0f, 0.5f);
             // Swings between -0.4 and 0.2, at a different speed from the resonance row below, so
             // the two drift against each other.
             std::fill(in[2].begin(), in[2].end(), -0.1f + 0.3f * SlowSine(block, 0, 1, 0.03));
             std::fill(in[3].begin(), in[3].end(), 0.4f * SlowSine(block, 0, 1, 0.07));
         }},
        {"topology, level and cutoff switched while playing at 48000", 48000.0f,
         {{F::kFreq, 0.5f}, {F::kRes, 0.6f}},
         -2.0f,
         [](F& filter, std::uint32_t block, std::vector<Sound::Signal>& in) {
             Sources(block, in, 48000.0f, 100.0f, 3.0f, 0.2f);
             // The changes are made on the filter just before it runs the block, and they stay in
             // force, so blocks must be prepared once each and in order.
             switch (block) {
             case 20: filter.SetParameter(F::k4PoleMode, 1.0f); break;
             case 35: filter.SetParameter(F::kOptimLevel, 0.5f); break;
             // This value does not pass through Variant::Shift, so from here on all variants share
             // the cutoff setting 0.8.
             case 50: filter.SetParameter(F::kFreq, 0.8f); break;
             case 60: filter.SetParameter(F::k4PoleMode, 0.0f); break;
             case 70: filter.SetParameter(F::kOptimLevel, 1.0f); break;
             case 80: filter.SetParameter(F::k4PoleMode, 0.7f); break;
             default: break;
             }
         }},
        {"bad samples on every input at 44100", 44100.0f,
         {{F::kFreq, 0.5f}, {F::kRes, 0.7f}, {F::k4PoleMode, 1.0f}},
         -2.0f,
         [](F&, std::uint32_t block, std::vector<Sound::Signal>& in) {
             Sources(block, in, 44100.0f, 200.0f, 2.0f, 0.5f);
             // Hits blocks 3, 10, 17 and so on. Inputs 0, 1 and 5 are rewritten by Sources in the
             // next block and recover.
             if (block % 7 == 3) {
                 in[0][5] = std::numeric_limits<float>::quiet_NaN();
                 in[1][6] = std::numeric_limits<float>::infinity();
                 in[5][7] = -std::numeric_limits<float>::infinity();
                 // Sources does not touch inputs 2 to 4, so these three bad values stay in their
                 // rows for every block from block 3 on.
                 in[4][9] = std::numeric_limits<float>::quiet_NaN();
                 in[2][0] = std::numeric_limits<float>::infinity();
                 in[3][0] = std::numeric_limits<float>::quiet_NaN();
             }
         }},
    };
    return cases;
}

// A variant of a set-up for another lane of a group: its own cutoff, resonance, key and input
// level (variant 0 is the set-up itself).
struct Variant
{
    int index = 0;

    float Shift(float normalized, float by) const
    {
        const float v = normalized + by * static_cast<float>(index);
        // Wraps instead of clamping, so variants keep distinct settings: 0.95 shifted by 0.29
        // gives 0.24, while exactly 1 stays 1. One subtraction is enough only while by * index is
        // at most 1, which for a step of 0.29 means an index up to 3.
        return v > 1.0f ? v - 1.0f : v;
    }
};

// One filter rendering one set-up (or a variant of it), a block at a time.
class RenderLane
{
public:
    RenderLane(const RenderCase& c, Variant variant = {}) : mCase(c), mVariant(variant)
    {
        mFrames = Kestova::dsp::GetBlockSizeForSampleRate(c.rate);
        // A starting value for a set-up that names no cutoff; the loop below overrides it
        // otherwise.
        mFilter->SetParameter(Filter::kFreq, 0.5f);
        for (const auto& [param, value] : c.settings) {
            float v = value;
            if (param == Filter::kFreq)
                v = variant.Shift(value, 0.13f);
            if (param == Filter::kRes)
                v = variant.Shift(value, 0.29f);
            mFilter->SetParameter(param, v);
        }
        // Comes after the set-up's own settings so that odd variants track the key even where the
        // set-up does not.
        if (variant.index % 2 == 1)
            mFilter->SetParameter(Filter::kKeyTrack, 1.0f);
        mFilter->SetSampleRate(c.rate);
        // Each variant sits 0.7 octaves above the one before: a key of 3.0 becomes 4.4 for variant
        // 2.
        mFilter->SetPlainParameter(Filter::kKeyCV, c.keyCV + 0.7f * static_cast<float>(variant.index));
        mFilter->Reset(true);
        mInputs.assign(Filter::kInputCount, Sound::Signal(mFrames, 0.0f));
        mOutput.assign(mFrames, 0.0f);
        // The buffers must not be resized after this point, or the context would point at freed
        // memory; fills only write elements in place.
        for (std::uint32_t i = 0; i < Filter::kInputCount; ++i)
            mInputPointers[i] = mInputs[i].data();
        mOutputPointer = mOutput.data();
        // The context points into this object itself, so a lane must stay where it was
        // constructed.
        mContext.mInputs = mInputPointers;
        mContext.mOutputs = &mOutputPointer;
        mContext.mInputsNb = Filter::kInputCount;
        mContext.mOutputsNb = 1;
        mContext.mFrames = mFrames;
    }

    // Rounds up so that the blocks cover at least 4096 frames: blocks of 100 frames would give 41
    // of them, and Result drops the 4 extra frames.
    std::uint32_t Blocks() const { return (kFramesPerRender + mFrames - 1) / mFrames; }
    std::uint32_t Frames() const { return mFrames; }
    Filter& GetFilter() { return *mFilter; }
    const Kestova::dsp::ProcessContext& Context() const { return mContext; }

    // Fills the inputs of `block` (and applies the set-up's parameter changes).
    void Prepare(std::uint32_t block)
    {
        if (mCase.fill)
            mCase.fill(*mFilter, block, mInputs);
        if (mVariant.index != 0) {
            // Variant 1 plays at 0.8 of the level and variant 3 at 0.4. Only the audio inputs are
            // scaled, not the modulation rows. The gain does not build up because the table's
            // fills rewrite these three channels for every block.
            const float gain = 1.0f - 0.2f * static_cast<float>(mVariant.index);
            for (std::uint32_t channel : {0u, 1u, 5u})
                for (float& v : mInputs[channel])
                    v *= gain;
        }
    }

    void Collect() { mRender.insert(mRender.end(), mOutput.begin(), mOutput.end()); }

    // Call it only after all Blocks() have been collected, since it copies 4096 frames without
    // checking how many there are.
    std::vector<float> Result() const
    {
        return std::vector<float>(mRender.begin(), mRender.begin() + kFramesPerRender);
    }

    // Renders the whole set-up alone through Process.
    std::vector<float> RenderAlone()
    {
        // Meant for a fresh lane: output is appended, so a second call would still return the
        // frames of the first.
        for (std::uint32_t block = 0; block < Blocks(); ++block) {
            Prepare(block);
            mFilter->Process(mContext);
            Collect();
        }
        return Result();
    }

private:
    // Held by reference, so the set-up must outlive the lane; a temporary would not do.
    const RenderCase& mCase;
    Variant mVariant;
    std::unique_ptr<Filter> mFilter = std::make_unique<Filter>("Filter");
    std::uint32_t mFrames = 0;
    std::vector<Sound::Signal> mInputs;
    Sound::Signal mOutput;
    float* mInputPointers[Filter::kInputCount] = {};
    float* mOutputPointer = nullptr;
    Kestova::dsp::ProcessContext mContext;
    std::vector<float> mRender;
};

} // namespace ZephTest
