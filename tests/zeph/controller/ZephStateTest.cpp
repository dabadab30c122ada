// The built plug-in's state through the prober: a state saved by one instance and loaded into a
// fresh one gives back the same record and the same sound, a .vstpreset file written and read
// with the SDK's preset file restores it too, and a damaged stream is refused while the sound
// stays as it was.

#include "BundleInstance.h"
#include "zeph/controller/PresetRecords.h"
#include "support/vst3/ProcessingRate.h"
#include "BundleTestSupport.h"
#include "support/TestSupport.h"
#include "support/vst3/HostObjects.h"
#include "support/vst3/PluginModule.h"

#include "jucekestovalib/src/Preset/PresetData.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <public.sdk/source/common/memorystream.h>
#include <public.sdk/source/vst/vstpresetfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <chrono>
#include <mutex>
#include <filesystem>
#include <thread>
#include <random>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built bundle"
#endif

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
namespace fs = std::filesystem;
using Kestova::JuceKestovaLib::PresetData;
using ZephTest::Vst3::HostContext;
using ZephTest::Vst3::PluginModule;
using ZephTest::Vst3::ProcessDataBuilder;
using ZephTest::Vst3::Query;

using ZephTest::kClassId;
using ZephTest::kRate;
using ZephTest::kBlock;

using ZephTest::BundleCopy;
using ZephTest::Scramble;

std::string Title(const ParameterInfo& info)
{
    return ZephTest::HostText(info.title);
}

// One initialised, processing instance.
struct StateInstance
{
    explicit StateInstance(PluginModule& module, HostContext& host)
    {
        component = module.Create<IComponent>(kClassId);
        if (!component || component->initialize(&host) != kResultOk)
            return;
        controller = Query<IEditController>(component);
        processor = Query<IAudioProcessor>(component);
        ProcessSetup setup{kRealtime, kSample32, kBlock, kRate};
        ready = controller && processor && processor->setupProcessing(setup) == kResultOk &&
                component->setActive(true) == kResultOk && processor->setProcessing(true) == kResultOk;
    }
    ~StateInstance()
    {
        if (processor)
            processor->setProcessing(false);
        if (component)
        {
            component->setActive(false);
            component->terminate();
        }
    }

    std::string SaveState()
    {
        MemoryStream stream;
        EXPECT_EQ(component->getState(&stream), kResultOk);
        return std::string(stream.getData(), static_cast<std::size_t>(stream.getSize()));
    }
    tresult LoadState(const std::string& bytes)
    {
        MemoryStream stream(const_cast<char*>(bytes.data()), static_cast<TSize>(bytes.size()));
        const tresult result = component->setState(&stream);
        // getState is served on the message thread after the state applied there.
        SaveState();
        return result;
    }

    // Sets the parameter with this title in the controller and in the audio processor (one
    // block of parameter changes), as a host's automation does.
    void SetEverywhere(const std::string& title, double value)
    {
        ParamID id = kNoParamId;
        for (int32 index = 0; index < controller->getParameterCount(); ++index)
        {
            ParameterInfo info{};
            if (controller->getParameterInfo(index, info) == kResultOk && Title(info) == title)
                id = info.id;
        }
        ASSERT_NE(id, kNoParamId) << title;
        controller->setParamNormalized(id, value);
        ProcessDataBuilder data(kBlock);
        data.inputChanges.Set(id, 0, value);
        ASSERT_EQ(processor->process(data.Block(kBlock, true, kRate)), kResultOk);
    }

    // A fresh engine starts from its own defaults; giving the instance its own state binds the
    // controller's values into it, so two instances compare on equal terms.
    void BindOwnState() { ASSERT_EQ(LoadState(SaveState()), kResultOk); }

    // The RMS of a held chord of one second (the first blocks left out), then released.
    double ChordRms()
    {
        ProcessDataBuilder data(kBlock);
        double sum = 0.0;
        std::size_t count = 0;
        const int held = static_cast<int>(kRate / kBlock);
        const int total = held + static_cast<int>(3 * kRate / kBlock);
        for (int block = 0; block < total; ++block)
        {
            data.inputEvents.Clear();
            for (int16 pitch : {57, 64, 69})
            {
                if (block == 0)
                    data.inputEvents.AddNoteOn(0, pitch, 0.8f);
                if (block == held)
                    data.inputEvents.AddNoteOff(0, pitch);
            }
            EXPECT_EQ(processor->process(data.Block(kBlock, true, kRate)), kResultOk);
            if (block < 4 || block >= held)
                continue;
            for (int32 frame = 0; frame < kBlock; ++frame)
            {
                for (std::size_t channel = 0; channel < 2; ++channel)
                {
                    const double sample = data.OutputSample(0, channel, static_cast<std::size_t>(frame));
                    if (!std::isfinite(sample))
                        return -1.0;
                    sum += sample * sample;
                    ++count;
                }
            }
        }
        return count > 0 ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
    }

    IPtr<IComponent> component;
    IPtr<IEditController> controller;
    IPtr<IAudioProcessor> processor;
    bool ready = false;
};

using ZephTest::ParsePreset;

// Every value of `expected` is in `actual`: floats within 1e-6, texts byte-equal; the values
// `playedOver` names are only required to be there.
void ExpectSameValues(const PresetData& expected, const PresetData& actual,
                      const std::set<std::string>& playedOver = {})
{
    ASSERT_GT(expected.mValues.size(), 100u);
    for (const auto& [name, value] : expected.mValues)
    {
        const auto found = actual.mValues.find(name);
        if (playedOver.count(name) != 0)
        {
            EXPECT_NE(found, actual.mValues.end()) << name;
            continue;
        }
        ASSERT_NE(found, actual.mValues.end()) << name;
        EXPECT_NEAR(found->second, value, 1e-6) << name;
    }
    for (const auto& [name, bytes] : expected.mStringValues)
    {
        const auto found = actual.mStringValues.find(name);
        ASSERT_NE(found, actual.mStringValues.end()) << name;
        EXPECT_EQ(found->second, bytes) << name;
    }
}

class ZephState : public ::testing::Test
{
protected:
    BundleCopy bundle;
    PluginModule module{bundle.Module().string()};
    HostContext host;
};

TEST_F(ZephState, AStateLoadedIntoAFreshInstanceGivesTheSameValues)
{
    ASSERT_TRUE(module.IsLoaded()) << module.Error();
    std::string state;
    {
        StateInstance a(module, host);
        ASSERT_TRUE(a.ready);
        Scramble(*a.controller, 7);
        state = a.SaveState();
    }
    const PresetData saved = ParsePreset(state);
    EXPECT_EQ(saved.mId.mName, "STATE");

    StateInstance b(module, host);
    ASSERT_TRUE(b.ready);
    ASSERT_EQ(b.LoadState(state), kResultOk);
    ExpectSameValues(saved, ParsePreset(b.SaveState()));
}

// The first chord of each instance: the one that made the state, the one that loaded it, and
// one with the defaults.
TEST_F(ZephState, AStateLoadedIntoAFreshInstanceGivesTheSameSound)
{
    ASSERT_TRUE(module.IsLoaded()) << module.Error();
    std::string state;
    double made = 0.0;
    {
        StateInstance a(module, host);
        ASSERT_TRUE(a.ready);
        ASSERT_NO_FATAL_FAILURE(a.SetEverywhere("Filter Cutoff", 0.1));
        ASSERT_NO_FATAL_FAILURE(a.BindOwnState());
        state = a.SaveState();
        made = a.ChordRms();
    }
    double loaded = 0.0;
    {
        StateInstance b(module, host);
        ASSERT_TRUE(b.ready);
        // Moved elsewhere first: the state sets it back.
        ASSERT_NO_FATAL_FAILURE(b.SetEverywhere("Filter Cutoff", 0.9));
        ASSERT_EQ(b.LoadState(state), kResultOk);
        loaded = b.ChordRms();
    }
    StateInstance c(module, host);
    ASSERT_TRUE(c.ready);
    ASSERT_NO_FATAL_FAILURE(c.SetEverywhere("Filter Cutoff", 0.9));
    ASSERT_NO_FATAL_FAILURE(c.BindOwnState());
    const double untouched = c.ChordRms();
    ASSERT_GT(made, 1e-3);
    // The same host history (one block, one load) gives the same engine: the same sound exactly.
    EXPECT_EQ(loaded, made);
    EXPECT_GT(std::fabs(untouched - made), 0.03 * made) << "the saved cutoff changes the sound to begin with";
}

TEST_F(ZephState, AVstPresetFileRoundTripRestoresTheState)
{
    ASSERT_TRUE(module.IsLoaded()) << module.Error();
    StateInstance a(module, host);
    ASSERT_TRUE(a.ready);
    Scramble(*a.controller, 11);
    const PresetData expected = ParsePreset(a.SaveState());
    const FUID classId = FUID::fromTUID(reinterpret_cast<const TUID&>(kClassId));
    MemoryStream file;
    ASSERT_TRUE(PresetFile::savePreset(&file, classId, a.component, a.controller));

    Scramble(*a.controller, 12);
    file.seek(0, IBStream::kIBSeekSet, nullptr);
    ASSERT_TRUE(PresetFile::loadPreset(&file, classId, a.component, a.controller));
    a.SaveState();
    ExpectSameValues(expected, ParsePreset(a.SaveState()));
}

// Damaged streams are refused; the instance then plays its first chord like an instance with
// the same settings that never saw them.
TEST_F(ZephState, ADamagedStreamIsRefusedAndTheSoundStays)
{
    ASSERT_TRUE(module.IsLoaded()) << module.Error();
    double reference = 0.0;
    {
        StateInstance b(module, host);
        ASSERT_TRUE(b.ready);
        ASSERT_NO_FATAL_FAILURE(b.SetEverywhere("Filter Cutoff", 0.1));
        ASSERT_NO_FATAL_FAILURE(b.BindOwnState());
        reference = b.ChordRms();
    }
    StateInstance a(module, host);
    ASSERT_TRUE(a.ready);
    ASSERT_NO_FATAL_FAILURE(a.SetEverywhere("Filter Cutoff", 0.1));
    ASSERT_NO_FATAL_FAILURE(a.BindOwnState());
    const std::string before = a.SaveState();
    std::string other;
    {
        StateInstance c(module, host);
        ASSERT_TRUE(c.ready);
        Scramble(*c.controller, 22);
        other = c.SaveState();
    }

    std::mt19937 random(99);
    for (int round = 0; round < 40; ++round)
    {
        std::string bytes = other;
        if (round % 2 == 0)
            bytes.resize(random() % (bytes.size() - 16));
        else
            bytes.insert(random() % (bytes.size() * 9 / 10), "\x01\xff 123456789012345 ");
        EXPECT_EQ(a.LoadState(bytes), kResultFalse) << "round " << round;
    }
    ExpectSameValues(ParsePreset(before), ParsePreset(a.SaveState()));
    const double after = a.ChordRms();
    ASSERT_GT(reference, 1e-3);
    EXPECT_NEAR(after, reference, 0.05 * reference);
}

// The bridge host gives each state twice, through the component and then the controller: only the
// second of each pair is read, so one pair restores the state once.
TEST_F(ZephState, TheBridgeHostsPairOfCallsRestoresOnce)
{
    ASSERT_TRUE(module.IsLoaded()) << module.Error();
    HostContext bridge("Kestova Host Bridge");
    StateInstance a(module, bridge);
    ASSERT_TRUE(a.ready);
    Scramble(*a.controller, 41);
    const std::string state = a.SaveState();
    Scramble(*a.controller, 42);
    const std::string moved = a.SaveState();

    MemoryStream first(const_cast<char*>(state.data()), static_cast<TSize>(state.size()));
    EXPECT_EQ(a.component->setState(&first), kResultOk);
    int64 position = -1;
    first.tell(&position);
    EXPECT_EQ(position, 0) << "the first call of a pair is not read";
    ExpectSameValues(ParsePreset(moved), ParsePreset(a.SaveState()));

    MemoryStream second(const_cast<char*>(state.data()), static_cast<TSize>(state.size()));
    EXPECT_EQ(a.controller->setState(&second), kResultOk);
    ExpectSameValues(ParsePreset(state), ParsePreset(a.SaveState()));
}

// A host that gives the state before initialize (against the rules) finds it applied once the
// instance runs.
TEST_F(ZephState, AStateGivenBeforeInitializeIsAppliedByIt)
{
    ASSERT_TRUE(module.IsLoaded()) << module.Error();
    std::string state;
    {
        StateInstance a(module, host);
        ASSERT_TRUE(a.ready);
        Scramble(*a.controller, 51);
        state = a.SaveState();
    }
    auto component = module.Create<IComponent>(kClassId);
    ASSERT_TRUE(component);
    MemoryStream stream(const_cast<char*>(state.data()), static_cast<TSize>(state.size()));
    EXPECT_EQ(component->setState(&stream), kResultOk);
    ASSERT_EQ(component->initialize(&host), kResultOk);
    MemoryStream taken;
    ASSERT_EQ(component->getState(&taken), kResultOk);
    ExpectSameValues(ParsePreset(state), ParsePreset(std::string(taken.getData(), static_cast<std::size_t>(taken.getSize()))));
    EXPECT_EQ(component->terminate(), kResultOk);
}

// With presets installed, initialize applies the default preset: the first visible factory file
// without a featured list, the list's item with one.
TEST_F(ZephState, InitializeAppliesTheDefaultPreset)
{
    ASSERT_TRUE(module.IsLoaded()) << module.Error();
    ZephTest::ScratchFolder programData;
    ZephTest::ScopedEnv useIt("ZEPH_PROGRAMDATA", programData.Path().c_str());
    const fs::path product = programData.Path() / "Kestova" / "Presets" / "Zeph V";
    std::string defaults;
    {
        StateInstance fresh(module, host);
        ASSERT_TRUE(fresh.ready);
        defaults = fresh.SaveState();
    }
    // Presets made from the default values with another master volume (parameter 0).
    const auto write = [&](const fs::path& path, const std::string& name, float volume) {
        PresetData record = ParsePreset(defaults);
        record.mId.mName = name;
        record.mId.mPackName = "Factory";
        record.mValues["Master_Volume"] = volume;
        record.mStringValues.erase("__STATE__RESERVED__MODIFIED");
        fs::create_directories(path.parent_path());
        std::ostringstream archive;
        record.SaveToStream(archive);
        ZephTest::WriteFile(path, archive.str());
    };
    write(product / "Factory" / "Factory" / "B Second.kpreset", "B Second", 0.25f);
    write(product / "Factory" / "Factory" / "A First.kpreset", "A First", 0.125f);
    ZephTest::WriteFile(product / "Factory" / "Factory" / ".A hidden", "not a preset");

    struct Case
    {
        const char* featured; // the list's text; null: no list
        const char* name;
        double volume;
    };
    const Case cases[] = {
        {nullptr, "A First", 0.125},
        {"<rootnode><item path=\"Zeph V/Factory/Factory/B Second.kpreset\"/></rootnode>", "B Second", 0.25},
    };
    for (const Case& c : cases)
    {
        if (c.featured != nullptr)
            ZephTest::WriteFile(product / "presets.featured.xml", c.featured);
        StateInstance a(module, host);
        ASSERT_TRUE(a.ready);
        EXPECT_NEAR(a.controller->getParamNormalized(0), c.volume, 1e-6) << c.name;
        const PresetData state = ParsePreset(a.SaveState());
        EXPECT_EQ(state.mId.mName, c.name);
        EXPECT_EQ(state.mStringValues.at("__STATE__RESERVED__MODIFIED"), "0");
    }
}

// The host's thread gives states while the audio thread keeps processing: every block answers,
// nothing is left non-finite, and the audio thread goes on after the last state.
TEST_F(ZephState, StatesGivenWhileAudioRunsNeverHoldTheAudioThread)
{
    ASSERT_TRUE(module.IsLoaded()) << module.Error();
    StateInstance a(module, host);
    ASSERT_TRUE(a.ready);
    std::vector<std::string> states;
    for (unsigned seed : {31u, 32u})
    {
        Scramble(*a.controller, seed);
        states.push_back(a.SaveState());
    }

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<int> failures{0};
    std::thread audio([&] {
        ProcessDataBuilder data(kBlock);
        data.inputEvents.AddNoteOn(0, 60, 0.8f);
        while (!stop.load())
        {
            if (a.processor->process(data.Block(kBlock, true, kRate)) != kResultOk)
                ++failures;
            for (std::size_t channel = 0; channel < 2; ++channel)
                if (!std::isfinite(data.OutputSample(0, channel, 0)))
                    ++failures;
            data.inputEvents.Clear();
            ++blocks;
        }
    });
    for (int round = 0; round < 12; ++round)
        EXPECT_EQ(a.LoadState(states[static_cast<std::size_t>(round) % 2]), kResultOk);
    const int afterLoads = blocks.load();
    while (blocks.load() < afterLoads + 20)
        std::this_thread::yield();
    stop.store(true);
    audio.join();
    EXPECT_EQ(failures.load(), 0);
    // The scrambled arpeggiator plays the held note: it draws its lanes' values and deviations
    // itself as it steps, and the controller keeps what it drew.
    const std::set<std::string> drawnByTheArpeggiator = {
        "ArpSeq_Pitch1", "ArpSeq_PitchDev1", "ArpSeq_Octave1", "ArpSeq_OctaveDev1",
        "ArpSeq_Velocity1", "ArpSeq_VelocityDev1", "ArpSeq_TrigProba1", "ArpSeq_TrigProbaDev1",
        "ArpSeq_GateLength1", "ArpSeq_GateLengthDev1", "ArpSeq_Slide1", "ArpSeq_SlideDev1"};
    ExpectSameValues(ParsePreset(states[1]), ParsePreset(a.SaveState()), drawnByTheArpeggiator);
}

} // namespace

namespace {

// The host's component handler that notes the thread of every call and the restart flags.
class ThreadRecordingHandler : public ZephTest::Vst3::ComponentHandlerBase
{
public:
    tresult PLUGIN_API beginEdit(ParamID) override { return Note(0); }
    tresult PLUGIN_API performEdit(ParamID, ParamValue) override { return Note(0); }
    tresult PLUGIN_API endEdit(ParamID) override { return Note(0); }
    tresult PLUGIN_API restartComponent(int32 flags) override { return Note(flags); }

    std::vector<std::thread::id> Threads()
    {
        std::lock_guard lock(mLock);
        return mThreads;
    }
    int32 RestartFlags()
    {
        std::lock_guard lock(mLock);
        return mFlags;
    }
    void Clear()
    {
        std::lock_guard lock(mLock);
        mThreads.clear();
        mFlags = 0;
    }

private:
    tresult Note(int32 flags)
    {
        std::lock_guard lock(mLock);
        mThreads.push_back(std::this_thread::get_id());
        mFlags |= flags;
        return kResultOk;
    }
    std::mutex mLock;
    std::vector<std::thread::id> mThreads;
    int32 mFlags = 0;
};

ParamID FindTitle(IEditController& controller, const std::string& title)
{
    for (int32 index = 0; index < controller.getParameterCount(); ++index)
    {
        ParameterInfo info{};
        if (controller.getParameterInfo(index, info) == kResultOk && Title(info) == title)
            return info.id;
    }
    return kNoParamId;
}

} // namespace

// A host without a run loop: A saves its state with the master volume at 1.0, B loads it and
// reads 1.0 the moment setState returns, already told to re-read its values; every call to
// either host handler came on the host's own thread.
TEST_F(ZephState, AStateIsAppliedBeforeSetStateReturnsAndTheHostIsCalledOnItsOwnThread)
{
    ASSERT_TRUE(module.IsLoaded()) << module.Error();
    ThreadRecordingHandler handlerA;
    ThreadRecordingHandler handlerB;
    StateInstance a(module, host);
    StateInstance b(module, host);
    ASSERT_TRUE(a.ready && b.ready);
    ASSERT_EQ(a.controller->setComponentHandler(&handlerA), kResultOk);
    ASSERT_EQ(b.controller->setComponentHandler(&handlerB), kResultOk);
    const ParamID volume = FindTitle(*a.controller, "Master Volume");
    ASSERT_NE(volume, kNoParamId);
    ASSERT_LT(b.controller->getParamNormalized(volume), 0.99) << "the default is not full volume";

    a.SetEverywhere("Master Volume", 1.0);
    const std::string state = a.SaveState();
    handlerB.Clear();
    MemoryStream stream(const_cast<char*>(state.data()), static_cast<TSize>(state.size()));
    ASSERT_EQ(b.component->setState(&stream), kResultOk);
    EXPECT_DOUBLE_EQ(b.controller->getParamNormalized(volume), 1.0) << "read at once after setState";
    EXPECT_NE(handlerB.RestartFlags() & kParamValuesChanged, 0) << "the host was told to re-read its values";

    // A second state while the audio thread plays, then a moment for anything late to arrive.
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        ProcessDataBuilder data(kBlock);
        while (!stop.load())
            b.processor->process(data.Block(kBlock, true, kRate));
    });
    MemoryStream again(const_cast<char*>(state.data()), static_cast<TSize>(state.size()));
    EXPECT_EQ(b.component->setState(&again), kResultOk);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    stop.store(true);
    audio.join();
    b.controller->getParamNormalized(volume);

    const std::thread::id self = std::this_thread::get_id();
    for (ThreadRecordingHandler* handler : {&handlerA, &handlerB})
    {
        const auto threads = handler->Threads();
        for (std::size_t call = 0; call < threads.size(); ++call)
            EXPECT_EQ(threads[call], self) << "call " << call << " came from a thread the host did not call from";
    }
    EXPECT_FALSE(handlerB.Threads().empty());
    a.controller->setComponentHandler(nullptr);
    b.controller->setComponentHandler(nullptr);
}

// A host state saved by the build whose main LFO offered 9 synced rates (its identity of the
// older version, or of none) restores with the rate it was saved with: its 1/4 (0.625) is the
// 1/4 of today's 12 rates. A state this build saves carries its version and restores unchanged.
TEST_F(ZephState, AStateOfTheOlderVersionRestoresItsSyncedRate)
{
    ASSERT_TRUE(module.IsLoaded()) << module.Error();
    StateInstance a(module, host);
    StateInstance b(module, host);
    ASSERT_TRUE(a.ready && b.ready);
    const ParamID rate = FindTitle(*b.controller, "LFO Synced Rate");
    ASSERT_NE(rate, kNoParamId);
    const PresetData own = ZephTest::ParsePreset(a.SaveState());
    EXPECT_EQ(own.mId.mInstrumentVersion, "1.1.1.1264");
    ASSERT_EQ(own.mValues.count("LFO_RateSynced"), 1u);

    struct Case
    {
        const char* version;
        float stored;
        double restored;
    };
    const Case cases[] = {{"1.1.1.1263", 0.625f, 5.0 / 11.0}, {"", 0.625f, 5.0 / 11.0},
                          {"1.1.1.1263", 0.0f, 0.0},          {"1.1.1.1264", 3.0f / 11.0f, 3.0 / 11.0}};
    for (const Case& c : cases)
    {
        PresetData old = own;
        old.mId.mInstrumentVersion = c.version;
        old.mValues["LFO_RateSynced"] = c.stored;
        std::ostringstream archive;
        old.SaveToStream(archive);
        ASSERT_EQ(b.LoadState(archive.str()), kResultOk) << c.version;
        EXPECT_NEAR(b.controller->getParamNormalized(rate), c.restored, 1e-6) << c.version << " " << c.stored;
        // Saved again, the state holds this version and the moved rate: restoring it again keeps it.
        const PresetData saved = ZephTest::ParsePreset(b.SaveState());
        EXPECT_EQ(saved.mId.mInstrumentVersion, "1.1.1.1264");
        ASSERT_EQ(a.LoadState(b.SaveState()), kResultOk);
        EXPECT_NEAR(a.controller->getParamNormalized(rate), c.restored, 1e-6) << "not upgraded twice";
    }
}
