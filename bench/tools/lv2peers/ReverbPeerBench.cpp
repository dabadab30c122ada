// The plate reverb and the sounding effect rack against open LV2 reverbs, hosted through JUCE's LV2
// hosting in the same program: the same white noise, 48 kHz, 48-frame blocks (the engine's block
// at that rate), stereo in and out. Each comparison alternates runs of eight blocks of ours and
// eight of the peer's so both see the same machine state; read its `ratio` (ours over the peer's):
//   BM_ReverbAgainstCalf       the plate reverb alone against calf's Reverb (target at most 1)
//   BM_ReverbAgainstDragonfly  the plate reverb alone against dragonfly's Plate (target 1.2)
//   BM_RackAgainstCalf         the rack sounding (below) against calf's Reverb (target 1.2)
// Before timing, every case checks that both sides sound: each one's peak over 200 blocks of
// noise above kSoundingFloor, and our plate alone holding its delay rings (its slot hands them
// over as a rack's does; a plate without them passes only its dry signal, which that peak
// does not tell apart).
//
// Settings, as close as the parameter sets come:
//   ours: "Decay" 0.8 (about 11 s to -60 dB in the undamped tank), "E_Size" 1, "Predelay" 0,
//         "Damping" at its default, band limits 100 Hz - 20 kHz ("HPBandWith", "LPBandWith" at
//         their defaults), "Wet" 0.5, early reflections off, output gain 0 dB.
//   calf: "Decay time" 11 s, "Room size" Large (2), "Diffusion" 0.5, "High Frq Damp" 20000 Hz,
//         "Pre Delay" 0 ms, "Bass Cut" 100 Hz, "Treble Cut" 20000 Hz, "Wet Amount" 0.5,
//         "Dry Amount" 1, input and output gain 1.
//   dragonfly Plate: "Decay" 10 s (its longest), "Algorithm" at its default (Nested), "Dry
//         Level" 100 %, "Wet Level" 50 %, "Width" 100 %, "Predelay" 0, "Low Cut" 100 Hz,
//         "High Cut" 16 kHz and "Dampen" 16 kHz (both their highest).
//   the rack (serial, the engine's rest benchmarks' tail rack): slot 1 a delay ("DelayTimeMs"
//         0.3, "Feedback" 0.4, "Wet" 0.25, dry/wet 1), slot 2 the plate reverb ("Decay" plain
//         0.8, "Damping" 0.4, "Wet" 0.3, dry/wet 1), slot 3 a three-voice chorus ("DryWet" 0.5,
//         "Voices" 1, dry/wet 1); all normalized values but the reverb's decay.
// Neither reverb's cost depends on these values beyond the choice of paths (ours: size still,
// early reflections off, the resting-size path; calf: a fixed network per room size).
//
// Without calf-plugins or dragonfly-reverb-lv2 installed (or without the plug-in) a comparison is
// skipped with the reason and the plug-ins JUCE found are printed. JUCE's message layer starts:
// run it under `xvfb-run -a` when there is no display.

#include "engine/framework/BlockSize.h"
#include "engine/fx/FXContainer.h"
#include "engine/fx/FXVariant.h"

#include <benchmark/benchmark.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Kestova::dsp::PlateReverb;
using Kestova::dsp::ReverbTank;
using Kestova::Processor::FXContainer;
using Kestova::Processor::FXVariant;

constexpr double kRate = 48000.0;
// Noise blocks cycled through: long enough that neither reverb sees a short loop.
constexpr std::uint32_t kNoiseBlocks = 200;
constexpr float kSoundingFloor = 1e-3f; // -60 dBFS: a peak below it is no reverb at work
using Settings = std::vector<std::pair<const char*, const char*>>;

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

float Peak(const float* samples, std::uint32_t frames, float peak)
{
    for (std::uint32_t i = 0; i < frames; ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

// The noise, made once for the program.
class Common
{
public:
    static Common& Get()
    {
        static Common common;
        return common;
    }

    std::uint32_t Frames() const { return mFrames; }
    const float* Noise(std::size_t channel, std::uint32_t& block) const
    {
        block = (block + 1) % kNoiseBlocks;
        return mNoise[channel].data() + block * mFrames;
    }

private:
    Common() { mNoise = MakeNoise(mFrames * kNoiseBlocks); }

    std::uint32_t mFrames = Kestova::dsp::GetBlockSizeForSampleRate(static_cast<float>(kRate));
    std::array<std::vector<float>, 2> mNoise;
};

// Our side: the plate reverb alone (an effect slot's member) or the whole rack.
class Ours
{
public:
    explicit Ours(bool rack)
    {
        for (auto& channel : mOut)
            channel.assign(Common::Get().Frames(), 0.0f);
        mOutputs = {mOut[0].data(), mOut[1].data()};
        mContext.mInputs = mInputs.data();
        mContext.mInputsNb = rack ? FXContainer::kInputCount : 2;
        mContext.mOutputs = mOutputs.data();
        mContext.mOutputsNb = 2;
        mContext.mFrames = Common::Get().Frames();
        mZero.assign(Common::Get().Frames(), 0.0f);
        for (float*& input : mInputs)
            input = mZero.data();
        if (rack)
            MakeRack();
        else
            MakePlate();
        // Into the steady state: the tank full of noise.
        for (std::uint32_t i = 0; i < 4 * kNoiseBlocks; ++i)
            Block();
        for (std::uint32_t i = 0; i < kNoiseBlocks; ++i) {
            Block();
            mPeak = Peak(mOut[0].data(), Common::Get().Frames(), Peak(mOut[1].data(), Common::Get().Frames(), mPeak));
        }
    }

    void Block()
    {
        for (std::size_t c = 0; c < 2; ++c)
            mInputs[c] = const_cast<float*>(Common::Get().Noise(c, mBlock));
        if (mRack != nullptr)
            mRack->Process(mContext);
        else
            mReverb->Process(mContext);
    }

    float Out() const { return mOut[0][Common::Get().Frames() - 1]; }
    float PeakLevel() const { return mPeak; }
    // Whether the plate alone holds its delay rings (the rack's slots take theirs themselves).
    bool Ready() const { return mReady; }

private:
    void MakePlate()
    {
        // The slot selects the plate and hands it its delay rings, as a rack's slot does: without
        // them its lines are empty and only the dry signal would sound.
        mSlot = std::make_unique<FXVariant>("FX1");
        const float plate = 1.0f / (FXVariant::kTypeCount - 1);
        mSlot->SetParameter(FXVariant::kModuleTypeIndex, plate);
        mSlot->SetSampleRate(static_cast<float>(kRate));
        mSlot->PrepareMemory();
        mSlot->SetParameter(FXVariant::kModuleTypeIndex, plate); // the write that takes them
        mReady = mSlot->IsSelectedReady() && mSlot->GetRingBytes(1) > 0;
        mReverb = &mSlot->GetMember<1>();
        mReverb->SetPlainParameter(ReverbTank::kDecay, 0.8f);
        mReverb->SetPlainParameter(ReverbTank::kE_Size, 1.0f);
        mReverb->SetPlainParameter(ReverbTank::kPredelay, 0.0f);
        mReverb->SetPlainParameter(PlateReverb::kEarlyON, 0.0f);
        mReverb->SetParameter(PlateReverb::kWet, 0.5f);
        mReverb->SetSampleRate(static_cast<float>(kRate));
    }

    void MakeRack()
    {
        mRack = std::make_unique<FXContainer>();
        mRack->SetSampleRate(static_cast<float>(kRate));
        auto normalized = [this](std::uint32_t slot, std::uint32_t local, float value) {
            mRack->SetParameter(slot * FXVariant::kParameterCount + local, value);
        };
        constexpr float kTypes = FXVariant::kTypeCount - 1;
        mRack->SetPlainParameter(FXContainer::kEnableIndex, 1.0f);
        const float types[] = {2.0f, 1.0f, 3.0f}; // delay, plate reverb, chorus
        for (std::uint32_t slot = 0; slot < 3; ++slot) {
            normalized(slot, FXVariant::kModuleTypeIndex, types[slot] / kTypes);
            normalized(slot, FXVariant::kBypassIndex, 0.0f);
            normalized(slot, FXVariant::kDryWetIndex, 1.0f);
        }
        normalized(0, FXVariant::kDelayFirst + Kestova::dsp::Delay::kDelayTimeMs, 0.3f);
        normalized(0, FXVariant::kDelayFirst + Kestova::dsp::Delay::kFeedback, 0.4f);
        normalized(0, FXVariant::kDelayFirst + Kestova::dsp::Delay::kWet, 0.25f);
        mRack->SetPlainParameter(FXVariant::kParameterCount + FXVariant::kReverbFirst + ReverbTank::kDecay, 0.8f);
        normalized(1, FXVariant::kReverbFirst + ReverbTank::kDamping, 0.4f);
        normalized(1, FXVariant::kReverbFirst + PlateReverb::kWet, 0.3f);
        normalized(2, FXVariant::kChorusFirst + Kestova::dsp::Chorus::kDryWet, 0.5f);
        normalized(2, FXVariant::kChorusFirst + Kestova::dsp::Chorus::kVoices, 1.0f);
        mRack->PrepareMemory();
    }

    std::unique_ptr<FXVariant> mSlot;
    PlateReverb* mReverb = nullptr;
    std::unique_ptr<FXContainer> mRack;
    std::array<std::vector<float>, 2> mOut;
    std::vector<float> mZero;
    std::array<float*, FXContainer::kInputCount> mInputs{};
    std::array<float*, 2> mOutputs{};
    Kestova::dsp::ProcessContext mContext;
    std::uint32_t mBlock = 0;
    float mPeak = 0.0f;
    bool mReady = true;
};

// An open LV2 reverb, stereo in and out, with the settings given by parameter name and text.
class Peer
{
public:
    Peer(const char* uri, const char* name, const Settings& settings)
    {
        const int frames = static_cast<int>(Common::Get().Frames());
        juce::LV2PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile(found, uri);
        if (found.isEmpty()) {
            mError = std::string("no LV2 plug-in ") + uri + " (is its Debian package installed?)";
            std::fprintf(stderr, "LV2 plug-ins JUCE found:\n");
            for (const juce::String& other : format.searchPathsForPlugins(format.getDefaultLocationsToSearch(), true))
                std::fprintf(stderr, "  %s\n", other.toRawUTF8());
            return;
        }
        juce::String error;
        mPlugin = format.createInstanceFromDescription(*found[0], kRate, frames, error);
        if (mPlugin == nullptr) {
            mError = std::string(name) + " was not created: " + error.toStdString();
            return;
        }
        mPlugin->enableAllBuses();
        mPlugin->setNonRealtime(false);
        mPlugin->setRateAndBufferSizeDetails(kRate, frames);
        for (const auto& [parameterName, text] : settings) {
            juce::AudioProcessorParameter* parameter = Find(parameterName);
            if (parameter == nullptr) {
                mError = std::string(name) + " has no parameter \"" + parameterName + "\"";
                return;
            }
            parameter->setValue(parameter->getValueForText(text));
            std::fprintf(stderr, "%s %s = %s\n", name, parameterName, parameter->getCurrentValueAsText().toRawUTF8());
        }
        mPlugin->prepareToPlay(kRate, frames);
        if (mPlugin->getTotalNumInputChannels() < 2 || mPlugin->getTotalNumOutputChannels() < 2) {
            mError = std::string(name) + " is not stereo in and out";
            return;
        }
        mBuffer.setSize(std::max(2, mPlugin->getTotalNumOutputChannels()), frames);
        for (std::uint32_t i = 0; i < 4 * kNoiseBlocks; ++i)
            Block();
        for (std::uint32_t i = 0; i < kNoiseBlocks; ++i) {
            Block();
            mPeak = std::max({mPeak, mBuffer.getMagnitude(0, 0, frames), mBuffer.getMagnitude(1, 0, frames)});
        }
    }

    bool Ok() const { return mError.empty(); }
    const std::string& Error() const { return mError; }

    void Block()
    {
        const int frames = static_cast<int>(Common::Get().Frames());
        for (int c = 0; c < 2; ++c)
            mBuffer.copyFrom(c, 0, Common::Get().Noise(static_cast<std::size_t>(c), mBlock), frames);
        mPlugin->processBlock(mBuffer, mMidi);
    }

    float Out() const { return mBuffer.getSample(0, static_cast<int>(Common::Get().Frames()) - 1); }
    float PeakLevel() const { return mPeak; }

private:
    juce::AudioProcessorParameter* Find(const char* name) const
    {
        for (juce::AudioProcessorParameter* parameter : mPlugin->getParameters())
            if (parameter->getName(256) == name)
                return parameter;
        return nullptr;
    }

    juce::ScopedJuceInitialiser_GUI mJuce; // first made, last gone
    std::unique_ptr<juce::AudioPluginInstance> mPlugin;
    juce::AudioBuffer<float> mBuffer;
    juce::MidiBuffer mMidi;
    std::uint32_t mBlock = 0;
    float mPeak = 0.0f;
    std::string mError;
};

Ours& OurPlate()
{
    static Ours ours(false);
    return ours;
}

Ours& OurRack()
{
    static Ours ours(true);
    return ours;
}

Peer& Calf()
{
    static Peer peer("http://calf.sourceforge.net/plugins/Reverb", "calf's Reverb",
                     {{"Decay time", "11"}, {"Room size", "Large"}, {"Diffusion", "0.5"}, {"High Frq Damp", "20000"},
                      {"Pre Delay", "0"}, {"Bass Cut", "100"}, {"Treble Cut", "20000"}, {"Wet Amount", "0.5"},
                      {"Dry Amount", "1"}, {"Input Gain", "1"}, {"Output Gain", "1"}, {"Active", "1"}});
    return peer;
}

Peer& Dragonfly()
{
    static Peer peer("urn:dragonfly:plate", "dragonfly's Plate",
                     {{"Dry Level", "100"}, {"Wet Level", "50"}, {"Width", "100"}, {"Predelay", "0"}, {"Decay", "10"},
                      {"Low Cut", "100"}, {"High Cut", "16000"}, {"Dampen", "16000"}});
    return peer;
}

void SetFrames(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * Common::Get().Frames()); // items = stereo frames
}

void BM_OurPlateReverb(benchmark::State& state)
{
    Ours& ours = OurPlate();
    for (auto _ : state) {
        ours.Block();
        benchmark::DoNotOptimize(ours.Out());
    }
    SetFrames(state);
}
BENCHMARK(BM_OurPlateReverb);

void BM_CalfReverb(benchmark::State& state)
{
    Peer& peer = Calf();
    if (!peer.Ok()) {
        state.SkipWithError(peer.Error().c_str());
        return;
    }
    for (auto _ : state) {
        peer.Block();
        benchmark::DoNotOptimize(peer.Out());
    }
    SetFrames(state);
}
BENCHMARK(BM_CalfReverb);

// Eight blocks of ours, then eight of the peer's, per iteration; the iteration time is ours, the
// counters give both per block and `ratio` = ours / the peer's.
void RaceEffect(benchmark::State& state, Ours& ours, Peer& peer)
{
    if (!peer.Ok()) {
        state.SkipWithError(peer.Error().c_str());
        return;
    }
    if (!ours.Ready()) {
        state.SkipWithError("our plate reverb has no delay rings");
        return;
    }
    if (!(ours.PeakLevel() > kSoundingFloor) || !(peer.PeakLevel() > kSoundingFloor)) {
        std::fprintf(stderr, "peaks: ours %g, the peer's %g\n", static_cast<double>(ours.PeakLevel()),
                     static_cast<double>(peer.PeakLevel()));
        state.SkipWithError("the two do not both sound");
        return;
    }
    constexpr int kRun = 8;
    using Clock = std::chrono::steady_clock;
    double oursSeconds = 0.0;
    double peerSeconds = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int i = 0; i < kRun; ++i)
            ours.Block();
        const auto middle = Clock::now();
        for (int i = 0; i < kRun; ++i)
            peer.Block();
        const auto end = Clock::now();
        benchmark::DoNotOptimize(ours.Out());
        benchmark::DoNotOptimize(peer.Out());
        const double oursTime = std::chrono::duration<double>(middle - start).count();
        oursSeconds += oursTime;
        peerSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(oursTime);
    }
    const double blocks = static_cast<double>(state.iterations()) * kRun;
    state.counters["ours_us"] = 1e6 * oursSeconds / blocks;
    state.counters["peer_us"] = 1e6 * peerSeconds / blocks;
    state.counters["ratio"] = peerSeconds > 0.0 ? oursSeconds / peerSeconds : 0.0;
}

void BM_ReverbAgainstCalf(benchmark::State& state) { RaceEffect(state, OurPlate(), Calf()); }
void BM_ReverbAgainstDragonfly(benchmark::State& state) { RaceEffect(state, OurPlate(), Dragonfly()); }
void BM_RackAgainstCalf(benchmark::State& state) { RaceEffect(state, OurRack(), Calf()); }
BENCHMARK(BM_ReverbAgainstCalf)->UseManualTime()->MinTime(2.0)->Repetitions(3);
BENCHMARK(BM_ReverbAgainstDragonfly)->UseManualTime()->MinTime(2.0)->Repetitions(3);
BENCHMARK(BM_RackAgainstCalf)->UseManualTime()->MinTime(2.0)->Repetitions(3);

} // namespace
