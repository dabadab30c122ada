// How long a preset load takes from the message thread's call to the first audio block that
// carries the new sound, against one parameter edit (the filter cutoff) measured the same way in
// the same run. The product controller runs on the bundle's description and engine; an audio
// thread plays a note every 128 ms block after block (as fast as it can) and answers the time of
// the first sounding block whose high-frequency share fell below a tenth of what it was before the
// change (the presets and the edit close the filter; an open note never falls that far, and the
// silent blocks of a slot held for the load do not count). Read `load_ms` (target: under 50 ms)
// and the ratio of the two benchmarks; `call_ms` is the message thread's part (the load call
// itself); `audio_allocations` counts heap allocations inside the plug-in's process calls during
// the loads (it must stay 0; also while a layered preset's load makes and deletes a part's engine). A load that does not find its preset fails the benchmark rather
// than time the sound's own drift. The audio thread does not wait for real time, so the 50 ms of
// audio a load lets the slot play before it takes it pass in a few blocks here; in a host they
// are 50 ms of wall time. JUCE's message thread starts: without a display run it under
// `xvfb-run -a`.

#include "basictools/resources/Resources.h"
#include "engine/support/CountingAllocatorHooks.inl"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "wrapperlib/src/VST3/PresetManager.h"
#include "support/vst3/BundleController.h"

#include <benchmark/benchmark.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built bundle"
#endif

namespace {

using ZephTest::BundleController;

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Kestova::WrapperLib;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr double kRate = 48000.0;
constexpr int32 kBlock = 512;
// Quieter than this (-60 dBFS RMS) a block is taken as silence: its share says nothing.
constexpr double kSoundingRms = 0.001;

// The host's side: edits come back to the processor in the next block (a fixed ring: the audio
// thread takes them without allocating).
class EchoingHandler : public ZephTest::Vst3::ComponentHandlerBase
{
public:
    tresult PLUGIN_API performEdit(ParamID id, Steinberg::Vst::ParamValue value) override
    {
        std::lock_guard lock(mutex);
        if (count < ring.size())
            ring[count++] = {id, value};
        return kResultOk;
    }
    template <typename Use>
    void Take(Use&& use)
    {
        std::lock_guard lock(mutex);
        for (std::size_t i = 0; i < count; ++i)
            use(ring[i].first, ring[i].second);
        count = 0;
    }

private:
    std::mutex mutex;
    std::array<std::pair<ParamID, Steinberg::Vst::ParamValue>, 8192> ring{};
    std::size_t count = 0;
};

double BlockRms(const ZephTest::Vst3::ProcessDataBuilder& data)
{
    double energy = 0.0;
    for (int32 frame = 0; frame < kBlock; ++frame) {
        const double x = data.OutputSample(0, 0, static_cast<std::size_t>(frame));
        energy += x * x;
    }
    return std::sqrt(energy / kBlock);
}

// Share of a block's energy in its second differences (a steep high-pass): high for an open
// filter, low for a closed one.
double HighShare(const ZephTest::Vst3::ProcessDataBuilder& data)
{
    double energy = 1e-30, difference = 0.0;
    float x1 = data.OutputSample(0, 0, 1);
    float x2 = data.OutputSample(0, 0, 0);
    for (int32 frame = 2; frame < kBlock; ++frame) {
        const float x = data.OutputSample(0, 0, static_cast<std::size_t>(frame));
        const double d = static_cast<double>(x) - 2.0 * x1 + x2;
        energy += static_cast<double>(x) * x;
        difference += d * d;
        x2 = x1;
        x1 = x;
    }
    return difference / energy;
}

class Rig
{
public:
    static Rig& Get()
    {
        static Rig rig;
        return rig;
    }

    // Runs `change` on the message thread and answers the seconds until the first sounding block
    // whose high share fell below a tenth of the share before the change; `undo` runs after, off
    // the clock.
    double Measure(const std::function<void()>& change, const std::function<void()>& undo)
    {
        // Let the sound settle after the last change; the host takes the edits the undo queued
        // for it as it would while its display follows them.
        mSettledShare.store(0.0);
        while (mSettledShare.load() == 0.0) {
            mController->getParamNormalized(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const double before = mSettledShare.load();
        mThreshold.store(before * 0.1);
        mChangedAt.store(Clock::time_point{});
        const Clock::time_point start = Clock::now();
        mWatching.store(true);
        JuceMessageThread::CallOnMessageThread(change);
        mCallSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        // The host reads values as its display follows them; such a call delivers the edits the
        // plug-in queued for it, which the host then sends back with the next block.
        while (mChangedAt.load() == Clock::time_point{} && Clock::now() - start < std::chrono::seconds(2)) {
            mController->getParamNormalized(0);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        mWatching.store(false);
        const Clock::time_point changed = mChangedAt.load();
        JuceMessageThread::CallOnMessageThread(undo);
        return changed == Clock::time_point{} ? 2.0 : std::chrono::duration<double>(changed - start).count();
    }

    std::size_t AudioAllocations() const { return mAllocations.load(); }
    // Empty when the rig stands on its own preset root with both presets saved.
    const std::string& SetUpError() const { return mSetUpError; }
    BundleController& Controller() { return *mController; }
    std::uint32_t Cutoff() const { return mCutoff; }

private:
    Rig()
    {
        // The browser's database needs its folder: without it the browser stays on the bundle's
        // root, where the saved presets are not.
        fs::create_directories(mRoot);
        mController = new BundleController();
        mController->initialize(&mHost);
        JuceMessageThread::CallOnMessageThread([&] {
            mController->setComponentHandler(&mHandler);
            mController->Presets().SetPresetRootFolder(mRoot.string());
            mController->CreateBrowserController((mRoot / "db.db3").string(), {"Zeph V"}, false);
            const PluginBrowserController* browser = mController->Presets().GetBrowserController();
            if (browser == nullptr || fs::path(browser->GetPresetRoot()) != mRoot)
                mSetUpError = "the browser is not on the rig's preset root";
            std::uint32_t index = 0;
            mController->GetParamDescProxy().GetParamIndexFromName(0, "Filter_Freq", index);
            mCutoff = MakeParamId(0, index);
            const float open = mController->GetParamFloat(mCutoff);
            Kestova::JuceKestovaLib::PresetDataId id;
            id.mPackName = "Bench";
            id.mInstrumentId = 51;
            mController->SetParamValue(10, mCutoff, 0.02f);
            id.mName = "Closed";
            const bool closed = mController->Presets().SaveCurrentPresetAs(id, 0, false);
            mController->SetParamValue(10, mCutoff, open);
            id.mName = "Open";
            if (!closed || !mController->Presets().SaveCurrentPresetAs(id, 0, false))
                mSetUpError = "the presets were not saved";
            // The closed sound with a layered part of its own, closed as well: its load makes the
            // part's engine, and the open sound's load deletes it again.
            mController->PreloadEngine(1, 51);
            std::uint32_t partIndex = 0;
            mController->GetParamDescProxy().GetParamIndexFromName(1, "Filter_Freq", partIndex);
            mController->SetParamValue(10, MakeParamId(1, partIndex), 0.02f);
            mController->SetParamValue(10, mCutoff, 0.02f);
            id.mName = "Layered";
            if (!mController->Presets().SaveCurrentPresetAs(id, 0, false))
                mSetUpError = "the layered preset was not saved";
            mController->SetParamValue(10, mCutoff, open);
            mController->PreloadEngine(1, 0);
        });
        ProcessSetup setup{kRealtime, kSample32, kBlock, kRate};
        mController->setupProcessing(setup);
        mController->setActive(true);
        mController->setProcessing(true);
        mAudio = std::thread([this] { Play(); });
    }
    ~Rig()
    {
        mStop.store(true);
        mAudio.join();
        mController->setProcessing(false);
        mController->setActive(false);
        JuceMessageThread::CallOnMessageThread([&] { mController->setComponentHandler(nullptr); });
        mController->terminate();
        mController->release();
        std::error_code error;
        fs::remove_all(mRoot, error);
    }

    // The audio thread: a held note, the host's echo of the edits, and the watch for the change.
    void Play()
    {
        ZephTest::Vst3::ProcessDataBuilder data(kBlock);
        double smoothed = 0.0;
        for (long block = 0; !mStop.load(); ++block) {
            data.inputEvents.Clear();
            data.inputChanges.Clear();
            mHandler.Take([&](ParamID id, Steinberg::Vst::ParamValue value) { data.inputChanges.Set(id, 0, value); });
            // A fresh note every 12 blocks (128 ms): the patch's notes fade while held.
            const long cycle = block % 12;
            if (cycle == 0) {
                if (block > 0)
                    data.inputEvents.AddNoteOff(0, 57);
                data.inputEvents.AddNoteOn(0, 57, 0.9f);
            }
            ProcessData& record = data.Block(kBlock, false, kRate);
            record.inputParameterChanges = &data.inputChanges;
            {
                ZephTest::ScopedAllocationCounter counter;
                mController->process(record);
                if (mWatching.load())
                    mAllocations.fetch_add(counter.Count());
            }
            if (cycle < 3)
                continue; // the attack of each note is not compared
            const double share = HighShare(data);
            const bool sounding = BlockRms(data) > kSoundingRms;
            if (sounding)
                smoothed = block < 8 ? share : 0.8 * smoothed + 0.2 * share;
            if (mWatching.load() && mChangedAt.load() == Clock::time_point{} && sounding && share < mThreshold.load())
                mChangedAt.store(Clock::now());
            if (!mWatching.load() && block > 200 && block % 50 == 0 && mSettledShare.load() == 0.0)
                mSettledShare.store(smoothed);
        }
    }

    fs::path mRoot = fs::temp_directory_path() / ("zeph-preset-bench-" + std::to_string(::getpid()));
    ZephTest::Vst3::HostContext mHost;
    EchoingHandler mHandler;
    BundleController* mController = nullptr;
    std::uint32_t mCutoff = 0;
    std::thread mAudio;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mWatching{false};
    std::atomic<double> mThreshold{0.0};
    std::atomic<double> mSettledShare{0.0};
    std::atomic<Clock::time_point> mChangedAt{};
    std::atomic<std::size_t> mAllocations{0};
    std::string mSetUpError;

public:
    double mCallSeconds = 0.0;
};

// Reference: the editor closes the filter (one parameter edit).
void BM_CutoffEditToNewSound(benchmark::State& state)
{
    Rig& rig = Rig::Get();
    if (!rig.SetUpError().empty()) {
        state.SkipWithError(rig.SetUpError().c_str());
        return;
    }
    double total = 0.0;
    for (auto _ : state) {
        float open = 0.0f;
        const double seconds = rig.Measure(
            [&] {
                open = rig.Controller().GetParamFloat(rig.Cutoff());
                rig.Controller().SetParamValue(10, rig.Cutoff(), 0.02f);
            },
            [&] { rig.Controller().SetParamValue(10, rig.Cutoff(), open); });
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["edit_ms"] = 1000.0 * total / static_cast<double>(state.iterations());
}

// A preset file that closes the filter, loaded through the preset manager.
void BM_PresetLoadToNewSound(benchmark::State& state)
{
    Rig& rig = Rig::Get();
    if (!rig.SetUpError().empty()) {
        state.SkipWithError(rig.SetUpError().c_str());
        return;
    }
    double total = 0.0;
    const std::size_t allocationsBefore = rig.AudioAllocations();
    rig.mCallSeconds = 0.0;
    bool loaded = true;
    const auto load = [&](const char* path) {
        loaded = rig.Controller().Presets().LoadPresetFromFile(path) == Kestova::JuceKestovaLib::PresetLoader::kPrepared
                 && loaded;
    };
    for (auto _ : state) {
        const double seconds = rig.Measure([&] { load("Zeph V/User/Bench/Closed"); }, [&] { load("Zeph V/User/Bench/Open"); });
        if (!loaded) {
            state.SkipWithError("a bench preset did not load");
            return;
        }
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["load_ms"] = 1000.0 * total / static_cast<double>(state.iterations());
    state.counters["call_ms"] = 1000.0 * rig.mCallSeconds / static_cast<double>(state.iterations());
    state.counters["audio_allocations"] = static_cast<double>(rig.AudioAllocations() - allocationsBefore);
}

// The closed sound with a layered part (its engine made for the load, deleted by the open sound's
// load that follows): `audio_allocations` stays 0 while engines come and go.
void BM_LayeredPresetLoadToNewSound(benchmark::State& state)
{
    Rig& rig = Rig::Get();
    if (!rig.SetUpError().empty()) {
        state.SkipWithError(rig.SetUpError().c_str());
        return;
    }
    double total = 0.0;
    const std::size_t allocationsBefore = rig.AudioAllocations();
    rig.mCallSeconds = 0.0;
    bool loaded = true;
    const auto load = [&](const char* path) {
        loaded = rig.Controller().Presets().LoadPresetFromFile(path) == Kestova::JuceKestovaLib::PresetLoader::kPrepared
                 && loaded;
    };
    for (auto _ : state) {
        const double seconds =
            rig.Measure([&] { load("Zeph V/User/Bench/Layered"); }, [&] { load("Zeph V/User/Bench/Open"); });
        if (!loaded) {
            state.SkipWithError("a bench preset did not load");
            return;
        }
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["load_ms"] = 1000.0 * total / static_cast<double>(state.iterations());
    state.counters["call_ms"] = 1000.0 * rig.mCallSeconds / static_cast<double>(state.iterations());
    state.counters["audio_allocations"] = static_cast<double>(rig.AudioAllocations() - allocationsBefore);
}

BENCHMARK(BM_CutoffEditToNewSound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PresetLoadToNewSound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_LayeredPresetLoadToNewSound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

