#include "wrapperlib/src/KestovaProcessor/ContentLoader.h"
#include "wrapperlib/src/KestovaProcessor/IProcessDataController.h"
#include "wrapperlib/src/KestovaProcessor/OutputTaps.h"
#include "wrapperlib/src/KestovaProcessor/PlugInHandler.h"
#include "wrapperlib/src/KestovaProcessor/PlugInsManager.h"
#include "wrapperlib/src/KestovaProcessor/PlugInsMixer.h"
#include "wrapperlib/src/KestovaProcessor/ProcessDataManager.h"
#include "wrapperlib/src/KestovaProcessor/ProcessorDescriptors.h"
#include "wrapperlib/src/Params/InstrumentParamDescProxy.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <benchmark/benchmark.h>

#include <pluginterfaces/vst/ivstevents.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// A whole host block through the mixer with the real engine (zephProcessor.so, its own default
// patch, eight held notes per slot), as real-time factors: one slot, and three slots with slot 2
// on the audio thread (serial) or on the worker (parallel). The reference is the same engine
// driven directly through its plug-in handler for the same host block; the mixer's overhead over
// it is measured on one engine at 32, 64, 256 and 1024 frames.

namespace {

using namespace Kestova::WrapperLib;
using Kestova::Processor::KestovaMIDIPacket;
using Kestova::Processor::KestovaProcessData;

constexpr float kRate = 44100.0f;
constexpr std::int16_t kChord[] = {48, 52, 55, 59, 60, 64, 67, 71};

class Controller : public IProcessDataController
{
public:
    float GetParamFloat(std::uint32_t id, bool& changed) override
    {
        changed = false;
        return proxy.GetDescriptor(id).mDefaultValue.GetFloat();
    }
    void GetParamData(std::uint32_t id, std::uint32_t& size, const void*& data, bool& changed) override
    {
        changed = false;
        const ParamValue& value = proxy.GetDescriptor(id).mDefaultValue;
        size = static_cast<std::uint32_t>(value.GetByteCount());
        data = value.GetDataBytes();
    }
    bool IsSlotGuiVisible(std::int32_t) override { return false; }
    std::uint32_t GetMandatoryParamId(std::int32_t, std::int32_t) override { return kNoParamId; }
    InstrumentParamDescProxy& GetParamDescProxy() override { return proxy; }
    bool SetParamValue(std::int32_t, std::uint32_t, const ParamValue&) override { return true; }
    void DeliverEngineParamUpdates() override {}
    bool IsDeferredDelivery() const override { return true; }
    IParamMappingMgr* GetParamMappingMgr() override { return nullptr; }

    InstrumentParamDescProxy proxy;
};

class NoteList : public Steinberg::Vst::IEventList
{
public:
    Steinberg::int32 PLUGIN_API getEventCount() override { return static_cast<Steinberg::int32>(events.size()); }
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override
    {
        e = events[static_cast<std::size_t>(index)];
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event&) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void**) override { return Steinberg::kNoInterface; }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    std::vector<Steinberg::Vst::Event> events;
};

// The engine module in one or three slots, with the mixer and a host block of `frames`.
class Rig
{
public:
    Rig(int slots, std::int32_t frames) : mFrames(frames)
    {
        // The product's description with its engine folder pointed at the built module; a second
        // processor element makes three slots.
        std::ifstream in(std::string(ZEPH_PRODUCT_DATA_DIR) + "/zeph_vst3.xml");
        std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string folder = std::filesystem::path(ZEPH_ENGINE_MODULE).parent_path().string();
        const std::string from = "libpath64=\"x86_64-linux\"/>";
        const auto at = xml.find(from);
        if (at != std::string::npos) {
            std::string to = "libpath64=\"" + folder + "\" is_main=\"1\"/>";
            if (slots > 1)
                to += "<processor instance=\"Layer\" libname=\"zephProcessor\" libpath=\"p\" libpath64=\"" + folder
                      + "\" is_main=\"0\"/>";
            xml.replace(at, from.size(), to);
        }
        mPath = std::filesystem::temp_directory_path() / ("zeph-mixer-bench-" + std::to_string(getpid()) + "-"
                                                         + std::to_string(++sRigs) + ".xml");
        std::ofstream(mPath) << xml;
        ContentLoader loader(0, {}, false);
        ok = loader.Load(mPath.string(), nullptr) != 2;
        for (std::int32_t s = 0; s < 3; ++s)
            controller.proxy.SetInstrumentIndexForSlot(s, 0);
        manager = std::make_unique<PlugInsManager>(folder);
        ok = ok && manager->Init(&controller) && manager->LoadPlugInsFactories() && manager->GetHandler(0) != nullptr;
        for (std::int32_t s = 1; ok && s < slots; ++s)
            ok = manager->InitSlot(0, s, 0);
        for (std::int32_t s = 0; ok && s < slots; ++s)
            manager->BindParameters(s, 0);
        pdm = std::make_unique<ProcessDataManager>();
        pdm->SetUp(&controller);
        for (std::uint32_t s = 0; ok && s < static_cast<std::uint32_t>(slots); ++s)
            pdm->InitParamCache(s);
        mixer = std::make_unique<PlugInsMixer>(pdm.get(), manager.get());
        ok = ok && mixer->SetUpProcessing(kRate);
        mixer->SetProcessing(true);

        for (auto& channel : mChannels)
            channel.assign(static_cast<std::size_t>(frames), 0.0f);
        mPointers = {mChannels[0].data(), mChannels[1].data()};
        mBus.numChannels = 2;
        mBus.channelBuffers32 = mPointers.data();
        mHost.numSamples = frames;
        mHost.numOutputs = 1;
        mHost.outputs = &mBus;
        mHost.symbolicSampleSize = Steinberg::Vst::kSample32;
        mHost.processMode = Steinberg::Vst::kRealtime;
        for (std::int16_t key : kChord) {
            Steinberg::Vst::Event e{};
            e.type = Steinberg::Vst::Event::kNoteOnEvent;
            e.noteOn.pitch = key;
            e.noteOn.velocity = 1.0f;
            e.noteOn.noteId = -1;
            mNotes.events.push_back(e);
        }
    }
    ~Rig()
    {
        mixer.reset();
        pdm.reset();
        manager.reset();
        InstrumentParamDescArray::DestroyInstance();
        ProcessorDescriptors::DestroyInstance();
        std::filesystem::remove(mPath);
    }
    // Starts the chord and lets the voices settle.
    void Warm(bool parallel)
    {
        mHost.inputEvents = &mNotes;
        mixer->Process(mHost, parallel);
        mHost.inputEvents = nullptr;
        for (int i = 0; i < 200; ++i)
            mixer->Process(mHost, parallel);
    }
    bool Block(bool parallel) { return mixer->Process(mHost, parallel); }
    // The block's mixed output, as the output taps read it.
    const float* const* Outputs() const { return mPointers.data(); }

    // The reference: slot 0's handler called directly for the same block and chord.
    void WarmDirect()
    {
        std::vector<KestovaMIDIPacket> notes;
        for (std::int16_t key : kChord)
            notes.push_back(KestovaMIDIPacket{0x90, static_cast<std::uint8_t>(key), 127, 0, 0, 3});
        mDirect.mMidiEvents = notes.data();
        mDirect.mMidiEventsNb = static_cast<std::uint32_t>(notes.size());
        Direct();
        mDirect.mMidiEvents = nullptr;
        mDirect.mMidiEventsNb = 0;
        for (int i = 0; i < 200; ++i)
            Direct();
    }
    bool Direct()
    {
        mDirect.mFrames = mFrames;
        mDirect.mOutputs = mPointers.data();
        mDirect.mOutputsNb = 2;
        mDirect.mSampleRate = kRate;
        mDirect.mTempo = 120.0f;
        manager->TryBeginSlotProcessing(0);
        const bool result = manager->GetHandler(0)->Process(&mDirect);
        manager->EndSlotProcessing(0);
        return result;
    }

    bool ok = false;
    Controller controller;
    // The loader keeps what it read per file name for the process: every rig has its own file.
    static inline int sRigs = 0;
    std::unique_ptr<PlugInsManager> manager;
    std::unique_ptr<ProcessDataManager> pdm;
    std::unique_ptr<PlugInsMixer> mixer;

private:
    std::int32_t mFrames;
    std::filesystem::path mPath;
    std::array<std::vector<float>, 2> mChannels;
    std::array<float*, 2> mPointers{};
    Steinberg::Vst::AudioBusBuffers mBus{};
    Steinberg::Vst::ProcessData mHost{};
    NoteList mNotes;
    KestovaProcessData mDirect;
};

void SetRealTimeFactor(benchmark::State& state, std::int32_t frames)
{
    state.counters["rtf"] =
        benchmark::Counter(static_cast<double>(frames) / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

// args: slots, parallel (0/1); host blocks of 256 frames.
void BM_MixerBlock(benchmark::State& state)
{
    const auto slots = static_cast<int>(state.range(0));
    const bool parallel = state.range(1) != 0;
    Rig rig(slots, 256);
    if (!rig.ok) {
        state.SkipWithError("the engine module did not start");
        return;
    }
    rig.Warm(parallel);
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.Block(parallel));
    SetRealTimeFactor(state, 256);
}
BENCHMARK(BM_MixerBlock)->ArgNames({"slots", "parallel"})->Args({1, 0})->Args({3, 0})->Args({3, 1})->UseRealTime();

// Reference: the engine through its handler, no mixer, no process-data manager.
void BM_DirectEngine(benchmark::State& state)
{
    const auto frames = static_cast<std::int32_t>(state.range(0));
    Rig rig(1, frames);
    if (!rig.ok) {
        state.SkipWithError("the engine module did not start");
        return;
    }
    rig.WarmDirect();
    for (auto _ : state)
        benchmark::DoNotOptimize(rig.Direct());
    SetRealTimeFactor(state, frames);
}
BENCHMARK(BM_DirectEngine)->ArgName("frames")->Arg(32)->Arg(64)->Arg(256)->Arg(1024);

// The mixer's overhead over the direct call, on one engine: blocks alternate between the two
// paths, so both see the same voices; the counter is the mixer's extra time in percent of the
// direct call's. The iteration time is the mixer's block.
void BM_MixerOverhead(benchmark::State& state)
{
    const auto frames = static_cast<std::int32_t>(state.range(0));
    Rig rig(1, frames);
    if (!rig.ok) {
        state.SkipWithError("the engine module did not start");
        return;
    }
    rig.Warm(false);
    double mixerSeconds = 0.0;
    double directSeconds = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(rig.Block(false));
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(rig.Direct());
        const auto t2 = std::chrono::steady_clock::now();
        const double mixer = std::chrono::duration<double>(t1 - t0).count();
        mixerSeconds += mixer;
        directSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(mixer);
    }
    state.counters["overhead_pct"] = directSeconds > 0.0 ? 100.0 * (mixerSeconds - directSeconds) / directSeconds : 0.0;
    SetRealTimeFactor(state, frames);
}
BENCHMARK(BM_MixerOverhead)->ArgName("frames")->Arg(32)->Arg(64)->Arg(256)->Arg(1024)->UseManualTime();

// The output views' taps in the plug-in's block at 256 frames: blocks without and with the taps'
// writes alternate (both see the same voices, and which of the two goes first alternates too);
// the counter "taps_pct" is the median over the pairs of the block with the taps against the one
// without, in per cent above 100 (the taps should stay within 2). The iteration time is the
// block with the taps. The rings are drained as the editor does, outside the timed parts.
void BM_MixerBlockWithTaps(benchmark::State& state)
{
    constexpr std::int32_t kFrames = 256;
    Rig rig(1, kFrames);
    if (!rig.ok) {
        state.SkipWithError("the engine module did not start");
        return;
    }
    rig.Warm(false);
    OutputTaps taps;
    taps.SetSampleRate(kRate);
    std::vector<float> drain(8192);
    std::vector<double> ratios;
    ratios.reserve(1u << 20);
    std::int32_t written = 0;
    bool withFirst = false;
    for (auto _ : state) {
        const auto plain = [&] { benchmark::DoNotOptimize(rig.Block(false)); };
        const auto tapped = [&] {
            benchmark::DoNotOptimize(rig.Block(false));
            taps.Write(rig.Outputs(), 2, kFrames);
            benchmark::ClobberMemory();
        };
        const auto t0 = std::chrono::steady_clock::now();
        withFirst ? tapped() : plain();
        const auto t1 = std::chrono::steady_clock::now();
        withFirst ? plain() : tapped();
        const auto t2 = std::chrono::steady_clock::now();
        const double first = std::chrono::duration<double>(t1 - t0).count();
        const double second = std::chrono::duration<double>(t2 - t1).count();
        const double with = withFirst ? first : second;
        const double without = withFirst ? second : first;
        if (without > 0.0 && ratios.size() < ratios.capacity())
            ratios.push_back(with / without);
        withFirst = !withFirst;
        state.SetIterationTime(with);
        written += kFrames;
        if (written + kFrames > 8000) {
            for (std::uint32_t k = 0; k < OutputTaps::kStreamCount; ++k)
                taps.GetStream(k).GetBuffer()->Read(drain.data(), drain.size());
            written = 0;
        }
    }
    if (!ratios.empty()) {
        const auto middle = ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2);
        std::nth_element(ratios.begin(), middle, ratios.end());
        state.counters["taps_pct"] = 100.0 * (*middle - 1.0);
    }
    SetRealTimeFactor(state, kFrames);
}
BENCHMARK(BM_MixerBlockWithTaps)->UseManualTime();

} // namespace
