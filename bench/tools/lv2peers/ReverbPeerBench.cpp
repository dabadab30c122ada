// The plate reverb alone against calf's Reverb (Debian's calf-plugins, LV2), hosted through
// JUCE's LV2 hosting in the same program: the same white noise, 48 kHz, 48-frame blocks (the
// engine's block at that rate), stereo in and out. Read BM_ReverbAgainstCalf's `ratio` (ours
// over calf's; the target is at most 1): the two alternate in runs of eight blocks so both see
// the same machine state.
//
// Settings, as close as the two parameter sets come:
//   ours: "Decay" 0.8 (about 11 s to -60 dB in the undamped tank), "E_Size" 1, "Predelay" 0,
//         "Damping" at its default, band limits 100 Hz - 20 kHz ("HPBandWith", "LPBandWith" at
//         their defaults), "Wet" 0.5, early reflections off, output gain 0 dB.
//   calf: "Decay time" 11 s, "Room size" Large (2), "Diffusion" 0.5, "High Frq Damp" 20000 Hz,
//         "Pre Delay" 0 ms, "Bass Cut" 100 Hz, "Treble Cut" 20000 Hz, "Wet Amount" 0.5,
//         "Dry Amount" 1, input and output gain 1.
// Neither reverb's cost depends on these values beyond the choice of paths (ours: size still,
// early reflections off, the resting-size path; calf: a fixed network per room size).
//
// Without calf-plugins installed (or without its Reverb) the comparisons are skipped with the
// reason and the plug-ins JUCE found are printed. JUCE's message layer starts: run it under
// `xvfb-run -a` when there is no display.

#include "engine/framework/BlockSize.h"
#include "engine/fx/FXVariant.h"

#include <benchmark/benchmark.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Kestova::dsp::PlateReverb;
using Kestova::dsp::ReverbTank;

constexpr double kRate = 48000.0;
constexpr char kCalfReverb[] = "http://calf.sourceforge.net/plugins/Reverb";
// Noise blocks cycled through: long enough that neither reverb sees a short loop.
constexpr std::uint32_t kNoiseBlocks = 200;

// Uniform white noise in [-0.5, 0.5) from a fixed 32-bit LCG, one row per channel.
std::array<std::vector<float>, 2> MakeNoise(std::uint32_t frames)
{
    std::array<std::vector<float>, 2> noise;
    std::uint32_t seed = 0x2545F491u;
    for (auto& channel : noise) {
        channel.resize(frames);
        for (float& sample : channel) {
            seed = seed * 1664525u + 1013904223u;
            sample = static_cast<float>(seed >> 8) * (1.0f / 16777216.0f) - 0.5f;
        }
    }
    return noise;
}

// JUCE's message layer, calf's Reverb and our plate reverb, made once for the program.
class Rig
{
public:
    static Rig& Get()
    {
        static Rig rig;
        return rig;
    }

    bool Ok() const { return mError.empty(); }
    const std::string& Error() const { return mError; }
    int Frames() const { return static_cast<int>(mFrames); }

    void OursBlock()
    {
        const std::uint32_t offset = NextOffset(mOursBlock);
        mInputs = {mNoise[0].data() + offset, mNoise[1].data() + offset};
        mReverb->Process(mContext);
    }

    void CalfBlock()
    {
        const std::uint32_t offset = NextOffset(mCalfBlock);
        for (int c = 0; c < 2; ++c)
            mBuffer.copyFrom(c, 0, mNoise[static_cast<std::size_t>(c)].data() + offset, Frames());
        mPlugin->processBlock(mBuffer, mMidi);
    }

    float OursOut() const { return mOut[0][mFrames - 1]; }
    float CalfOut() const { return mBuffer.getSample(0, Frames() - 1); }

private:
    Rig()
    {
        mNoise = MakeNoise(mFrames * kNoiseBlocks);
        MakeOurs();
        MakeCalf();
    }

    std::uint32_t NextOffset(std::uint32_t& block) const
    {
        block = (block + 1) % kNoiseBlocks;
        return block * mFrames;
    }

    void MakeOurs()
    {
        mSlot = std::make_unique<Kestova::Processor::FXVariant>("FX1");
        mReverb = &mSlot->GetMember<1>();
        mReverb->SetPlainParameter(ReverbTank::kDecay, 0.8f);
        mReverb->SetPlainParameter(ReverbTank::kE_Size, 1.0f);
        mReverb->SetPlainParameter(ReverbTank::kPredelay, 0.0f);
        mReverb->SetPlainParameter(PlateReverb::kEarlyON, 0.0f);
        mReverb->SetParameter(PlateReverb::kWet, 0.5f);
        mReverb->SetSampleRate(static_cast<float>(kRate));
        for (auto& channel : mOut)
            channel.assign(mFrames, 0.0f);
        mInputs = {mNoise[0].data(), mNoise[1].data()};
        mOutputs = {mOut[0].data(), mOut[1].data()};
        mContext.mInputs = mInputs.data();
        mContext.mInputsNb = 2;
        mContext.mOutputs = mOutputs.data();
        mContext.mOutputsNb = 2;
        mContext.mFrames = mFrames;
        // Into the steady state: the tank full of noise.
        for (std::uint32_t i = 0; i < 4 * kNoiseBlocks; ++i)
            OursBlock();
    }

    void MakeCalf()
    {
        juce::LV2PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile(found, kCalfReverb);
        if (found.isEmpty()) {
            mError = std::string("no LV2 plug-in ") + kCalfReverb + " (is calf-plugins installed?)";
            std::fprintf(stderr, "LV2 plug-ins JUCE found:\n");
            for (const juce::String& uri : format.searchPathsForPlugins(format.getDefaultLocationsToSearch(), true))
                std::fprintf(stderr, "  %s\n", uri.toRawUTF8());
            return;
        }
        juce::String error;
        mPlugin = format.createInstanceFromDescription(*found[0], kRate, Frames(), error);
        if (mPlugin == nullptr) {
            mError = "calf's Reverb was not created: " + error.toStdString();
            return;
        }
        mPlugin->enableAllBuses();
        mPlugin->setNonRealtime(false);
        mPlugin->setRateAndBufferSizeDetails(kRate, Frames());
        const std::pair<const char*, const char*> settings[] = {
            {"Decay time", "11"},     {"Room size", "Large"}, {"Diffusion", "0.5"},   {"High Frq Damp", "20000"},
            {"Pre Delay", "0"},       {"Bass Cut", "100"},    {"Treble Cut", "20000"}, {"Wet Amount", "0.5"},
            {"Dry Amount", "1"},      {"Input Gain", "1"},    {"Output Gain", "1"},   {"Active", "1"}};
        for (const auto& [name, text] : settings) {
            juce::AudioProcessorParameter* parameter = Find(name);
            if (parameter == nullptr) {
                mError = std::string("calf's Reverb has no parameter \"") + name + "\"";
                return;
            }
            parameter->setValue(parameter->getValueForText(text));
            std::fprintf(stderr, "calf %s = %s\n", name, parameter->getCurrentValueAsText().toRawUTF8());
        }
        mPlugin->prepareToPlay(kRate, Frames());
        if (mPlugin->getTotalNumInputChannels() < 2 || mPlugin->getTotalNumOutputChannels() < 2) {
            mError = "calf's Reverb is not stereo in and out";
            return;
        }
        mBuffer.setSize(std::max(2, mPlugin->getTotalNumOutputChannels()), Frames());
        for (std::uint32_t i = 0; i < 4 * kNoiseBlocks; ++i)
            CalfBlock();
        // A reverb that passes nothing through is not the one measured.
        float peak = 0.0f;
        for (std::uint32_t i = 0; i < kNoiseBlocks; ++i) {
            CalfBlock();
            peak = std::max(peak, mBuffer.getMagnitude(0, 0, Frames()));
        }
        if (!(peak > 0.0f))
            mError = "calf's Reverb gives silence";
    }

    juce::AudioProcessorParameter* Find(const char* name) const
    {
        for (juce::AudioProcessorParameter* parameter : mPlugin->getParameters())
            if (parameter->getName(256) == name)
                return parameter;
        return nullptr;
    }

    juce::ScopedJuceInitialiser_GUI mJuce; // first made, last gone
    std::uint32_t mFrames = Kestova::dsp::GetBlockSizeForSampleRate(static_cast<float>(kRate));
    std::array<std::vector<float>, 2> mNoise;
    std::unique_ptr<Kestova::Processor::FXVariant> mSlot;
    PlateReverb* mReverb = nullptr;
    std::array<std::vector<float>, 2> mOut;
    std::array<float*, 2> mInputs{};
    std::array<float*, 2> mOutputs{};
    Kestova::dsp::ProcessContext mContext;
    std::uint32_t mOursBlock = 0;
    std::uint32_t mCalfBlock = 0;
    std::unique_ptr<juce::AudioPluginInstance> mPlugin;
    juce::AudioBuffer<float> mBuffer;
    juce::MidiBuffer mMidi;
    std::string mError;
};

void SetFrames(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * Rig::Get().Frames()); // items = stereo frames
}

void BM_OurPlateReverb(benchmark::State& state)
{
    Rig& rig = Rig::Get();
    for (auto _ : state) {
        rig.OursBlock();
        benchmark::DoNotOptimize(rig.OursOut());
    }
    SetFrames(state);
}
BENCHMARK(BM_OurPlateReverb);

void BM_CalfReverb(benchmark::State& state)
{
    Rig& rig = Rig::Get();
    if (!rig.Ok()) {
        state.SkipWithError(rig.Error().c_str());
        return;
    }
    for (auto _ : state) {
        rig.CalfBlock();
        benchmark::DoNotOptimize(rig.CalfOut());
    }
    SetFrames(state);
}
BENCHMARK(BM_CalfReverb);

// Eight blocks of ours, then eight of calf's, per iteration; the iteration time is ours, the
// counters give both per block and `ratio` = ours / calf's.
void BM_ReverbAgainstCalf(benchmark::State& state)
{
    Rig& rig = Rig::Get();
    if (!rig.Ok()) {
        state.SkipWithError(rig.Error().c_str());
        return;
    }
    constexpr int kRun = 8;
    using Clock = std::chrono::steady_clock;
    double oursSeconds = 0.0;
    double calfSeconds = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < kRun; ++i)
            rig.OursBlock();
        const auto middle = Clock::now();
        for (int i = 0; i < kRun; ++i)
            rig.CalfBlock();
        const auto end = Clock::now();
        benchmark::DoNotOptimize(rig.OursOut());
        benchmark::DoNotOptimize(rig.CalfOut());
        const double ours = std::chrono::duration<double>(middle - start).count();
        oursSeconds += ours;
        calfSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(ours);
    }
    const double blocks = static_cast<double>(state.iterations()) * kRun;
    state.counters["ours_us"] = 1e6 * oursSeconds / blocks;
    state.counters["calf_us"] = 1e6 * calfSeconds / blocks;
    state.counters["ratio"] = calfSeconds > 0.0 ? oursSeconds / calfSeconds : 0.0;
}
BENCHMARK(BM_ReverbAgainstCalf)->UseManualTime()->MinTime(2.0)->Repetitions(3);

} // namespace
