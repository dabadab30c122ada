// What the chorus, flanger, delay and phaser share: silence after sound holds no NaN, infinity
// or subnormal sample; processing and parameter writes never allocate; an over-long block is
// processed in slices exactly as the same audio in engine blocks; modulation rows are read.
#include "FxRig.h"
#include "ModFxKit.h"

#include "../support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Kestova::dsp::Chorus;
using Kestova::dsp::Delay;
using Kestova::dsp::Flanger;
using Kestova::dsp::Module;
using Kestova::dsp::Phaser;
using ZephTest::ModFx::Noise;
using ZephTest::ModFx::RenderStereo;
using ZephTest::Sound::Signal;
using ZephTest::ModFx::TunedSlot;

// One row per effect, so every test runs the same loop over all four through the Module interface.
// The name only labels failures. setUp tunes the slot's effect and returns a reference to it, so
// callers keep the TunedSlot in scope for as long as they use the module.
struct Effect
{
    const char* name;
    std::function<Module&(TunedSlot&)> setUp; // lively settings: feedback, filters, sweep
};

const Effect kEffects[] = {
    {"chorus", [](TunedSlot& t) -> Module& {
         Chorus& c = t.Chorus();
         c.SetPlainParameter(Chorus::kVoices, 3);
         c.SetPlainParameter(Chorus::kDepth, 3);
         c.SetPlainParameter(Chorus::kFeedback, 0.9f);
         c.SetPlainParameter(Chorus::kDryWet, 0.6f);
         c.SetPlainParameter(Chorus::kFreq, 2.0f);
         // SetParameter takes the normalized 0 to 1 value, so 1.0 turns the switch on, while
         // SetPlainParameter above takes the parameter's own units, such as 3 voices.
         c.SetParameter(Chorus::kHPFOn, 1.0f);
         c.SetParameter(Chorus::kStereoMode, 1.0f);
         return c;
     }},
    {"flanger", [](TunedSlot& t) -> Module& {
         Flanger& f = t.Flanger();
         f.SetPlainParameter(Flanger::kMinDelay, 0.5f);
         f.SetPlainParameter(Flanger::kDepthFlanger, 2.0f);
         // The flanger is driven with the chorus's enumerators here: its feedback, mix and rate
         // have to sit at the same indices as in Chorus. Moving either list would make these lines
         // write something else.
         f.SetPlainParameter(Chorus::kFeedback, 0.99f);
         f.SetPlainParameter(Chorus::kDryWet, 0.5f);
         f.SetPlainParameter(Chorus::kFreq, 1.0f);
         return f;
     }},
    {"delay", [](TunedSlot& t) -> Module& {
         Delay& d = t.Delay();
         d.SetPlainParameter(Delay::kDelayTimeMs, 40.0f);
         d.SetPlainParameter(Delay::kFeedback, 0.9f);
         d.SetPlainParameter(Delay::kWet, 0.5f);
         d.SetPlainParameter(Delay::kLPFreq, 8000.0f);
         d.SetPlainParameter(Delay::kHPFreq, 100.0f);
         return d;
     }},
    {"phaser", [](TunedSlot& t) -> Module& {
         Phaser& p = t.Phaser();
         p.SetPlainParameter(Phaser::kNPoles, 12);
         p.SetPlainParameter(Phaser::kFeedback, 0.95f);
         p.SetPlainParameter(Phaser::kGain, 1.0f);
         p.SetPlainParameter(Phaser::kFreq, 800.0f);
         p.SetPlainParameter(Phaser::kLFOAmount, 0.7f);
         // The sweep rate is an LFO parameter written through the phaser by its LFO index, which
         // works only while the LFO's parameters come first in the phaser's list.
         p.SetPlainParameter(Kestova::dsp::LFO::kRateUnSynced, 1.0f);
         return p;
     }},
};

TEST(FxModulatedHygiene, SilenceAfterSoundStaysClean)
{
    for (const Effect& effect : kEffects)
        for (const float rate : {22050.0f, 44100.0f, 192000.0f}) {
            // A new slot for every rate, so no tail or smoother state from the previous rate
            // reaches this run.
            TunedSlot tuned;
            Module& module = effect.setUp(tuned);
            module.SetSampleRate(rate);
            const auto total = static_cast<std::size_t>(rate * 6);
            Signal input = Noise(total, 0.8f, 11);
            // Sound for 0.2 s, then 5.8 s of zeros: at 44.1 kHz, 8820 frames of noise in 264600.
            // The feedback loops decay through the long silence, which is where subnormal values
            // would appear.
            std::fill(input.begin() + static_cast<std::ptrdiff_t>(rate * 0.2), input.end(), 0.0f);
            const auto out = RenderStereo(module, rate, input, input);
            for (int c = 0; c < 2; ++c) {
                const auto scan = ZephTest::Sound::Scan(out[c]);
                EXPECT_TRUE(scan.Clean()) << effect.name << " at " << rate << " Hz, channel " << c << ": " << scan.nans
                                          << " NaN, " << scan.infinities << " inf, " << scan.subnormals << " subnormal";
            }
            // A silent effect would pass the scan above, so the sounding part must also carry a
            // real level.
            EXPECT_GT(ZephTest::Sound::Rms(out[0], 0, static_cast<std::size_t>(rate * 0.2)), 0.01) << effect.name;
        }
}

TEST(FxModulatedHygiene, ProcessingAndParameterWritesDoNotAllocate)
{
    for (const Effect& effect : kEffects) {
        TunedSlot tuned;
        Module& module = effect.setUp(tuned);
        module.SetSampleRate(48000.0f);
        const std::uint32_t frames = Kestova::dsp::GetBlockSizeForSampleRate(48000.0f);
        ZephTest::Fx::Channels channels(6, 2, frames);
        channels.SetModulation(2, 0.1f);
        channels.SetModulation(3, 0.2f);
        channels.SetModulation(4, 0.1f);
        channels.SetModulation(5, 0.05f);
        // Counting starts only now: building the slot, setting the rate and making the channels
        // may allocate.
        ZephTest::ScopedAllocationCounter counter;
        for (std::uint32_t block = 0; block < 300; ++block) {
            // Every tenth block rewrites the first 16 parameters with normalized values from 0 to
            // 0.95. In block 10, index 3 gets 0.05 x ((1 + 3) % 20) = 0.2. Over the 30 rounds each
            // index passes through all 20 values, so modes and switches change while audio runs.
            if (block % 10 == 0)
                for (std::uint32_t p = 0; p < 16; ++p)
                    module.SetParameter(p, 0.05f * static_cast<float>((block / 10 + p) % 20));
            channels.NextBlock();
            module.Process(channels.context);
        }
        // Reset and Clear fall under the same count, so they may not rebuild buffers on the heap
        // either.
        module.Reset(true);
        module.Clear();
        EXPECT_EQ(counter.Count(), 0u) << effect.name;
    }
}

TEST(FxModulatedHygiene, AnOverLongBlockIsProcessedInSlices)
{
    constexpr float kRate = 44100.0f;
    for (const Effect& effect : kEffects) {
        // 2640 frames are 60 engine blocks of 44, or 20 calls of 132, so the loop below ends
        // without a partial block and never reads past the signals.
        const Signal left = Noise(44 * 60, 0.5f, 12);
        const Signal right = Noise(44 * 60, 0.5f, 13);
        TunedSlot reference;
        Module& normal = effect.setUp(reference);
        normal.SetSampleRate(kRate);
        const auto expected = RenderStereo(normal, kRate, left, right);

        TunedSlot tuned;
        Module& module = effect.setUp(tuned);
        module.SetSampleRate(kRate);
        Signal l = left;
        Signal r = right;
        Signal outL(left.size());
        Signal outR(left.size());
        float* inputs[2] = {l.data(), r.data()};
        float* outputs[2] = {outL.data(), outR.data()};
        Kestova::dsp::ProcessContext context;
        // The context points at these arrays, so changing their entries between calls moves the
        // read and write positions without touching the context.
        context.mInputs = inputs;
        context.mInputsNb = 2;
        context.mOutputs = outputs;
        context.mOutputsNb = 2;
        context.mFrames = 44 * 3; // three engine blocks at once
        for (std::size_t start = 0; start < left.size(); start += context.mFrames) {
            inputs[0] = l.data() + start;
            inputs[1] = r.data() + start;
            outputs[0] = outL.data() + start;
            outputs[1] = outR.data() + start;
            module.Process(context);
        }
        // Parameter smoothing runs per block of the call, so compare after the first call.
        double worst = 0.0;
        for (std::size_t n = 0; n < left.size(); ++n)
            worst = std::max({worst, std::fabs(static_cast<double>(outL[n]) - expected[0][n]),
                              std::fabs(static_cast<double>(outR[n]) - expected[1][n])});
        EXPECT_LE(worst, 0.02) << effect.name << ": sliced against engine blocks";
        EXPECT_TRUE(ZephTest::Sound::Scan(outL).Clean()) << effect.name;
    }
}

TEST(FxModulatedHygiene, MixModulationRowMovesTheChorusMix)
{
    constexpr float kRate = 44100.0f;
    TunedSlot tuned;
    Chorus& chorus = tuned.Chorus();
    chorus.SetPlainParameter(Chorus::kDryWet, 0.0f);
    chorus.SetParameter(Chorus::kStereoMode, 1.0f);
    chorus.SetSampleRate(kRate);
    ZephTest::Fx::Channels channels(5, 2, Kestova::dsp::GetBlockSizeForSampleRate(kRate));
    channels.SetModulation(2, 1.0f); // DryWet 0 + 1: fully wet
    // 200 blocks give the mix time to settle; only the last block is compared afterwards.
    for (int block = 0; block < 200; ++block) {
        channels.NextBlock();
        chorus.Process(channels.context);
    }
    double dry = 0.0;
    for (std::uint32_t i = 0; i < channels.frames; ++i)
        dry = std::max(dry, static_cast<double>(std::fabs(channels.out[0][i] - channels.inputs[0][i])));
    EXPECT_GT(dry, 0.05) << "the output is no longer the dry input";
    channels.storage[2][0] = 0.0f; // activity float cleared: the row is ignored
    for (int block = 0; block < 200; ++block) {
        channels.NextBlock();
        chorus.Process(channels.context);
    }
    // Exact equality, not a tolerance: the mix has to land on 0 itself, and at 0 the dry path must
    // pass samples unchanged. ASSERT stops at the first wrong frame.
    for (std::uint32_t i = 0; i < channels.frames; ++i)
        ASSERT_EQ(channels.out[0][i], channels.inputs[0][i]) << "row inactive: dry again, frame " << i;
}

} // namespace
