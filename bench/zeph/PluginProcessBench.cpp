// The whole plug-in's process cost per host block against the engine alone, in the same run:
// the built bundle hosted through JUCE's VST 3 hosting (16 held voices, 512-frame host blocks at
// 48 kHz), and the bundle's own engine module driven directly for the same 512 frames with the
// same voices and the same patch (the plug-in's parameter values copied by name). The overhead
// benchmark alternates the two block by block so both see the same machine state; read its
// `overhead_pct` (the target is under 5 %).
//
// JUCE's GUI layer starts: without a display run it under `xvfb-run -a`.

#include "enginehost/EngineHost.h"

#include "engine/factory/ModuleEntry.h"
#include "platform/DynamicLibrary.h"

#include <benchmark/benchmark.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kVoices = 16;

// Sixteen keys from C2 upwards in minor thirds: every voice sounds, none is stolen.
int Key(int voice)
{
    return 36 + 3 * voice;
}

// JUCE's message layer, the hosted plug-in and the engine module beside it, made once for the
// program (hosting and loading cost nothing inside the timed loops).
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

    // One host block through the plug-in.
    void PluginBlock()
    {
        mMidi.clear();
        mBuffer.clear();
        mPlugin->processBlock(mBuffer, mMidi);
    }

    // The same 512 frames through the engine alone, in the engine's own block size.
    void EngineBlock()
    {
        mOwed += kBlock;
        while (mOwed > 0) {
            mEngine->RunBlock();
            mOwed -= mEngine->Frames();
        }
    }

    float PluginOut() const { return mBuffer.getSample(0, kBlock - 1); }
    float EngineOut() const { return mEngine->Left()[mEngine->Frames() - 1]; }

    // Lets the plug-in's timers and run-loop handlers run, as a host's message thread does.
    void Pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil(1); }

private:
    Rig()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile(found, ZEPH_VST3_BUNDLE);
        if (found.isEmpty()) {
            mError = "no plug-in in " + std::string(ZEPH_VST3_BUNDLE);
            return;
        }
        juce::String error;
        mPlugin = format.createInstanceFromDescription(*found[0], kRate, kBlock, error);
        if (mPlugin == nullptr) {
            mError = "the plug-in was not created: " + error.toStdString();
            return;
        }
        mPlugin->enableAllBuses();
        mPlugin->setNonRealtime(false);
        mPlugin->setRateAndBufferSizeDetails(kRate, kBlock);
        mPlugin->prepareToPlay(kRate, kBlock);
        mBuffer.setSize(std::max(2, mPlugin->getTotalNumOutputChannels()), kBlock);

        const std::string module = std::string(ZEPH_VST3_BUNDLE) + "/Contents/x86_64-linux/zephProcessor.so";
        if (!mModule.Open(module)) {
            mError = "cannot load " + module + ": " + mModule.LastError();
            return;
        }
        const auto getFactory = mModule.SymbolAs<Kestova::Processor::GetProcessorFactoryFunction>(
            Kestova::Processor::kProcessorFactoryExportName);
        if (getFactory == nullptr) {
            mError = module + " exports no factory";
            return;
        }
        mEngine = std::make_unique<Zeph::Host::EngineHost>(
            std::unique_ptr<Kestova::Processor::IProcessorFactory>(getFactory()), static_cast<float>(kRate));

        SetPolyphony();
        CopyPatchToEngine();
        mMidi.clear();
        for (int voice = 0; voice < kVoices; ++voice) {
            mMidi.addEvent(juce::MidiMessage::noteOn(1, Key(voice), static_cast<juce::uint8>(100)), 0);
            mEngine->NoteOn(static_cast<std::uint8_t>(Key(voice)), 100);
        }
        mBuffer.clear();
        mPlugin->processBlock(mBuffer, mMidi);
        EngineBlock();
        // Past the attacks and decays: the voices hold their sustain.
        for (int i = 0; i < 200; ++i) {
            PluginBlock();
            EngineBlock();
            if (i % 16 == 0)
                Pump();
        }
    }

    // The largest polyphony step on the plug-in, through the host as a user would set it.
    void SetPolyphony()
    {
        for (auto* parameter : mPlugin->getParameters())
            if (parameter->getName(256) == "Polyphony")
                parameter->setValue(parameter->getValueForText("16"));
        PluginBlock(); // the change reaches the plug-in with a block
    }

    // The plug-in's normalized values are the engine's: each host-visible parameter is set on
    // the engine by its name, found through the title in the bundle's description.
    void CopyPatchToEngine()
    {
        const juce::File description(juce::String(ZEPH_VST3_BUNDLE) + "/Contents/resources/zeph_vst3.xml");
        const std::unique_ptr<juce::XmlElement> root = juce::XmlDocument::parse(description);
        if (root == nullptr) {
            mError = "cannot read " + description.getFullPathName().toStdString();
            return;
        }
        std::map<juce::String, juce::String> nameByTitle;
        for (auto* group : root->getChildIterator())
            for (auto* param : group->getChildWithTagNameIterator("param"))
                nameByTitle.emplace(param->getStringAttribute("display_name"), param->getStringAttribute("name"));
        for (auto* parameter : mPlugin->getParameters()) {
            const auto name = nameByTitle.find(parameter->getName(256));
            if (name != nameByTitle.end())
                mEngine->SetParameterByName(name->second.toStdString(), parameter->getValue());
        }
    }

    juce::ScopedJuceInitialiser_GUI mJuce; // first made, last gone
    std::unique_ptr<juce::AudioPluginInstance> mPlugin;
    Kestova::Platform::DynamicLibrary mModule; // outlives the engine below
    std::unique_ptr<Zeph::Host::EngineHost> mEngine;
    juce::AudioBuffer<float> mBuffer;
    juce::MidiBuffer mMidi;
    int mOwed = 0;
    std::string mError;
};

// Audio seconds rendered per second of the timed loop: how many times faster than real time.
void SetRealTimeFactor(benchmark::State& state)
{
    state.counters["x_realtime"] = benchmark::Counter(kBlock / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

// Reference: the engine module alone, 512 frames, 16 voices.
void BM_EngineAlone(benchmark::State& state)
{
    Rig& rig = Rig::Get();
    if (!rig.Ok()) {
        state.SkipWithError(rig.Error().c_str());
        return;
    }
    for (auto _ : state) {
        rig.EngineBlock();
        benchmark::DoNotOptimize(rig.EngineOut());
    }
    SetRealTimeFactor(state);
}
BENCHMARK(BM_EngineAlone);

// The whole plug-in through JUCE's hosting: one host block of 512 frames, 16 voices.
void BM_PluginProcess(benchmark::State& state)
{
    Rig& rig = Rig::Get();
    if (!rig.Ok()) {
        state.SkipWithError(rig.Error().c_str());
        return;
    }
    std::int64_t blocks = 0;
    for (auto _ : state) {
        rig.PluginBlock();
        benchmark::DoNotOptimize(rig.PluginOut());
        if (++blocks % 64 == 0) {
            state.PauseTiming();
            rig.Pump();
            state.ResumeTiming();
        }
    }
    SetRealTimeFactor(state);
}
BENCHMARK(BM_PluginProcess);

// The two alternating block by block; the iteration time is the plug-in's block, the counters
// give both and the plug-in's extra time in percent of the engine's.
void BM_PluginOverhead(benchmark::State& state)
{
    Rig& rig = Rig::Get();
    if (!rig.Ok()) {
        state.SkipWithError(rig.Error().c_str());
        return;
    }
    using Clock = std::chrono::steady_clock;
    double pluginSeconds = 0.0;
    double engineSeconds = 0.0;
    std::int64_t blocks = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        rig.PluginBlock();
        const auto middle = Clock::now();
        rig.EngineBlock();
        const auto end = Clock::now();
        benchmark::DoNotOptimize(rig.PluginOut());
        benchmark::DoNotOptimize(rig.EngineOut());
        const double plugin = std::chrono::duration<double>(middle - start).count();
        pluginSeconds += plugin;
        engineSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(plugin);
        if (++blocks % 64 == 0)
            rig.Pump();
    }
    const double count = static_cast<double>(blocks);
    state.counters["plugin_us"] = 1e6 * pluginSeconds / count;
    state.counters["engine_us"] = 1e6 * engineSeconds / count;
    state.counters["overhead_pct"] = engineSeconds > 0.0 ? 100.0 * (pluginSeconds - engineSeconds) / engineSeconds : 0.0;
    SetRealTimeFactor(state);
}
BENCHMARK(BM_PluginOverhead)->UseManualTime()->MinTime(2.0);

} // namespace
