// The built plug-in against a hostile host and file system: stored values outside 0…1, streams
// that give a few bytes per read, featured-preset items that climb out of the preset folder,
// FIFOs in place of data files, bus arrangements the plug-in does not have and output layouts
// the engine does not write, stops from another thread while blocks run, and event and
// parameter lists whose counts lie.

#include "BundleInstance.h"
#include "zeph/controller/PresetRecords.h"
#include "support/vst3/ProcessingRate.h"
#include "LyingHostLists.h"
#include "BundleTestSupport.h"
#include "support/TestSupport.h"
#include "support/vst3/HostObjects.h"
#include "support/vst3/PluginModule.h"

#include "jucekestovalib/src/Preset/PresetData.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/vstspeaker.h>
#include <public.sdk/source/common/memorystream.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <future>
#include <limits>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
namespace fs = std::filesystem;
using Kestova::JuceKestovaLib::PresetData;
using ZephTest::BundleCopy;
using ZephTest::Vst3::HostContext;
using ZephTest::Vst3::PluginModule;
using ZephTest::Vst3::ProcessDataBuilder;
using ZephTest::Vst3::Query;

using ZephTest::kClassId;
using ZephTest::kRate;

constexpr int32 kBlock256 = 256;
constexpr float kUntouched = 9.0f;

using ZephTest::ShortReadStream;

struct HostileInstance : ZephTest::BundleInstance
{
    HostileInstance(PluginModule& module, HostContext& host) : BundleInstance(module, host, 4096, kRate) {}
};

using ZephTest::ParsePreset;

std::string Write(const PresetData& record)
{
    std::ostringstream out;
    PresetData copy = record;
    copy.SaveToStream(out);
    return out.str();
}

class ZephHostile : public ::testing::Test
{
protected:
    BundleCopy bundle;
    PluginModule module{bundle.Module().string()};
    HostContext host;
};

TEST_F(ZephHostile, StoredValuesOutsideZeroToOneReachNoParameter)
{
    ASSERT_TRUE(module.IsLoaded()) << module.Error();
    HostileInstance a(module, host);
    ASSERT_TRUE(a.ready);
    PresetData record = ParsePreset(a.SaveState());
    ASSERT_TRUE(record.mValues.count("Master_Volume"));
    record.mValues["Master_Volume"] = 2.51f;
    // Every other stored value pushed out of range too, half above and half below.
    bool up = true;
    for (auto& [name, value] : record.mValues)
    {
        if (name != "Master_Volume")
            value = up ? 1.0f + 1e3f : -7.5f;
        up = !up;
    }
    ASSERT_EQ(a.LoadState(Write(record)), kResultOk);
    EXPECT_EQ(a.controller->getParamNormalized(0), 1.0);
    std::size_t outside = 0;
    for (int32 index = 0; index < a.controller->getParameterCount(); ++index)
    {
        ParameterInfo info{};
        ASSERT_EQ(a.controller->getParameterInfo(index, info), kResultOk);
        const ParamValue value = a.controller->getParamNormalized(info.id);
        outside += value >= 0.0 && value <= 1.0 ? 0 : 1;
    }
    EXPECT_EQ(outside, 0u);
    for (const auto& [name, value] : ParsePreset(a.SaveState()).mValues)
        EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << name << " saved as " << value;
}

TEST_F(ZephHostile, AStateReadAFewBytesAtATimeIsTakenWhole)
{
    ASSERT_TRUE(module.IsLoaded()) << module.Error();
    HostileInstance a(module, host);
    ASSERT_TRUE(a.ready);
    PresetData record = ParsePreset(a.SaveState());
    record.mValues["Master_Volume"] = 0.3125f;
    std::string bytes = Write(record);
    for (const int32 piece : {1, 7, 4096})
    {
        a.controller->setParamNormalized(0, 0.9);
        ShortReadStream stream(bytes, piece);
        EXPECT_EQ(a.Load(stream), kResultOk) << piece << " bytes per read";
        EXPECT_NEAR(a.controller->getParamNormalized(0), 0.3125, 1e-6) << piece << " bytes per read";
    }
}

// Presets made from the default state with another master volume.
class ZephHostileFiles : public ZephHostile
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(module.IsLoaded()) << module.Error();
        HostileInstance fresh(module, host);
        ASSERT_TRUE(fresh.ready);
        defaults = fresh.SaveState();
    }
    void WritePreset(const fs::path& path, const std::string& name, float volume)
    {
        PresetData record = ParsePreset(defaults);
        record.mId.mName = name;
        record.mId.mPackName = "Factory";
        record.mValues["Master_Volume"] = volume;
        record.mStringValues.erase("__STATE__RESERVED__MODIFIED");
        fs::create_directories(path.parent_path());
        ZephTest::WriteFile(path, Write(record));
    }

    ZephTest::ScratchFolder programData;
    ZephTest::ScopedEnv useIt{"ZEPH_PROGRAMDATA", programData.Path().c_str()};
    fs::path product = programData.Path() / "Kestova" / "Presets" / "Zeph V";
    std::string defaults;
};

TEST_F(ZephHostileFiles, AFeaturedItemOutsideThePresetFolderIsNeverApplied)
{
    WritePreset(product / "Factory" / "Factory" / "A First.kpreset", "A First", 0.125f);
    WritePreset(programData.Path() / "outside" / "x.kpreset", "Outside", 0.75f);
    WritePreset(programData.Path() / "Kestova" / "x.kpreset", "Beside", 0.625f);
    fs::create_directories(programData.Path() / "Kestova" / "Presets" / "Other");
    fs::create_symlink(programData.Path() / "outside", product / "Factory" / "Linked");
    for (const char* item : {"Zeph V/../../../outside/x.kpreset", "Zeph V/../../x.kpreset",
                             "Zeph V/Factory/Linked/x.kpreset", "Zeph V/../Other/../../../outside/x.kpreset"})
    {
        ZephTest::WriteFile(product / "presets.featured.xml",
                            std::string("<rootnode><item path=\"") + item + "\"/></rootnode>");
        HostileInstance a(module, host);
        ASSERT_TRUE(a.ready);
        EXPECT_NEAR(a.controller->getParamNormalized(0), 0.125, 1e-6) << item;
        EXPECT_EQ(ParsePreset(a.SaveState()).mId.mName, "A First") << item;
    }
}

// Runs `initialize` on another thread; when it has not returned after a long wait, opens each
// FIFO for writing and closes it (the plug-in's open and read then end) so the test can finish.
bool InitializeReturns(PluginModule& module, HostContext& host, const std::vector<fs::path>& fifos)
{
    IPtr<IComponent> component = module.Create<IComponent>(kClassId);
    if (!component)
        return false;
    auto done = std::async(std::launch::async, [&] { return component->initialize(&host); });
    const bool returned = done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
    {
        for (const fs::path& fifo : fifos)
        {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
    }
    EXPECT_EQ(done.get(), kResultOk);
    component->terminate();
    return returned;
}

TEST_F(ZephHostileFiles, AFifoInPlaceOfADataFileNeverHoldsInitialize)
{
    WritePreset(product / "Factory" / "Factory" / "A First.kpreset", "A First", 0.125f);
    const fs::path featuredFifo = product / "Factory" / "Factory" / "B Fifo.kpreset";
    ASSERT_EQ(::mkfifo(featuredFifo.c_str(), 0600), 0);
    ZephTest::WriteFile(product / "presets.featured.xml",
                        "<rootnode><item path=\"Zeph V/Factory/Factory/B Fifo.kpreset\"/></rootnode>");
    // The user's files are in the per-user product folder of the data folder set here.
    const fs::path userFolder = programData.Path() / "Kestova" / "zeph_vst3" / "tmp";
    fs::create_directories(userFolder);
    const fs::path midiFifo = userFolder / "plugin.prefmidi.xml";
    fs::remove(midiFifo); // the instance of SetUp saved one at terminate
    ASSERT_EQ(::mkfifo(midiFifo.c_str(), 0600), 0);
    EXPECT_TRUE(InitializeReturns(module, host, {featuredFifo, midiFifo}));
}

TEST_F(ZephHostile, BusArrangementsOtherThanThePluginsOwnAreRefused)
{
    ASSERT_TRUE(module.IsLoaded()) << module.Error();
    HostileInstance a(module, host);
    ASSERT_TRUE(a.ready);
    ASSERT_EQ(a.processor->setProcessing(false), kResultOk);
    ASSERT_EQ(a.component->setActive(false), kResultOk);
    std::vector<SpeakerArrangement> ins, outs;
    for (int32 i = 0; i < a.component->getBusCount(kAudio, kInput); ++i)
    {
        ins.push_back(0);
        ASSERT_EQ(a.processor->getBusArrangement(kInput, i, ins.back()), kResultOk);
    }
    for (int32 i = 0; i < a.component->getBusCount(kAudio, kOutput); ++i)
    {
        outs.push_back(0);
        ASSERT_EQ(a.processor->getBusArrangement(kOutput, i, outs.back()), kResultOk);
    }
    ASSERT_EQ(outs.size(), 1u);
    EXPECT_EQ(a.processor->setBusArrangements(ins.data(), static_cast<int32>(ins.size()), outs.data(), 1), kResultTrue);

    SpeakerArrangement stereo[64];
    std::fill(std::begin(stereo), std::end(stereo), SpeakerArr::kStereo);
    struct Case
    {
        int32 inputs, outputs;
    };
    for (const Case c : {Case{1, 2}, Case{1, 64}, Case{1, 0}, Case{0, 0}, Case{2, 1},
                         Case{static_cast<int32>(ins.size()) + 1, 1}})
    {
        if (c.inputs == static_cast<int32>(ins.size()) && c.outputs == 1)
            continue;
        EXPECT_NE(a.processor->setBusArrangements(stereo, c.inputs, stereo, c.outputs), kResultTrue)
            << c.inputs << " inputs, " << c.outputs << " outputs";
    }
}

// How many samples of the given channels still hold what the host put there.
std::size_t Untouched(const ProcessDataBuilder& data, const std::vector<int32>& buses, int32 skipChannel, int32 frames)
{
    std::size_t count = 0;
    for (std::size_t bus = 0; bus < buses.size(); ++bus)
        for (int32 channel = 0; channel < buses[bus]; ++channel)
        {
            if (bus == 0 && channel == skipChannel)
                continue;
            for (int32 i = 0; i < frames; ++i)
                count += data.OutputSample(bus, static_cast<std::size_t>(channel), static_cast<std::size_t>(i)) ==
                                 kUntouched
                             ? 1
                             : 0;
        }
    return count;
}

TEST_F(ZephHostile, EveryProcessCallWritesEveryOutputChannelItWasGiven)
{
    ASSERT_TRUE(module.IsLoaded()) << module.Error();
    HostileInstance a(module, host);
    ASSERT_TRUE(a.ready);
    struct Case
    {
        const char* name;
        std::vector<int32> buses;
        int32 nullChannel;
    };
    const Case cases[] = {
        {"stereo", {2}, -1},
        {"three channels", {3}, -1},
        {"right channel without a buffer", {2}, 1},
        {"left channel without a buffer", {2}, 0},
    };
    for (const Case& c : cases)
    {
        ProcessDataBuilder data(kBlock256, c.buses);
        for (int block = 0; block < 8; ++block)
        {
            data.inputEvents.Clear();
            if (block == 0)
                data.inputEvents.AddNoteOn(0, 60, 0.8f);
            data.FillOutputs(kUntouched);
            ProcessData& block_ = data.Block(kBlock256, true, kRate);
            if (c.nullChannel >= 0)
                block_.outputs[0].channelBuffers32[c.nullChannel] = nullptr;
            EXPECT_EQ(a.processor->process(block_), kResultOk) << c.name;
            EXPECT_EQ(Untouched(data, c.buses, c.nullChannel, kBlock256), 0u) << c.name << ", block " << block;
        }
    }
}

// setActive from another thread while the audio thread runs (outside VST 3's rules, but hosts do
// it): no block comes back with samples left as the host gave them.
TEST_F(ZephHostile, SetActiveFromAnotherThreadNeverLeavesABlockUnwritten)
{
    ASSERT_TRUE(module.IsLoaded()) << module.Error();
    HostileInstance a(module, host);
    ASSERT_TRUE(a.ready);
    std::atomic<bool> stop{false};
    std::atomic<int> toggles{0};
    std::thread toggler([&] {
        while (!stop.load())
        {
            a.component->setActive(false);
            a.component->setActive(true);
            ++toggles;
        }
    });
    ProcessDataBuilder data(64);
    std::size_t unwritten = 0;
    int blocks = 0;
    for (; blocks < 20000 && (blocks < 2000 || toggles.load() < 200); ++blocks)
    {
        data.inputEvents.Clear();
        if (blocks % 200 == 0)
            data.inputEvents.AddNoteOn(0, 60, 0.8f);
        data.FillOutputs(kUntouched);
        a.processor->process(data.Block(64, true, kRate));
        unwritten += Untouched(data, {2}, -1, 64) > 0 ? 1 : 0;
    }
    stop.store(true);
    toggler.join();
    EXPECT_EQ(unwritten, 0u) << "of " << blocks << " blocks, " << toggles.load() << " toggles";
}

// A host's counts are claims the plug-in cannot trust: whatever an event or parameter list
// reports, one block reads a bounded number of entries (the getters' calls are counted: a loop
// to INT32_MAX would make about two thousand million and hold the audio thread for seconds) and
// every output sample is written.
TEST_F(ZephHostile, ListsWhoseCountsLieAreReadWithinABlock)
{
    using ZephTest::LyingEventList;
    using ZephTest::LyingParameterChanges;
    ASSERT_TRUE(module.IsLoaded()) << module.Error();
    HostileInstance a(module, host);
    ASSERT_TRUE(a.ready);
    // Far more than the packet lists of one block hold (1,024 MIDI packets, 16,384 parameter
    // packets per slot), far less than a loop to the host's count.
    constexpr std::int64_t kMostCalls = 1 << 20;
    struct Case
    {
        const char* name;
        int32 count;
        bool fails;
    };
    const Case counts[] = {{"0", 0, false},
                           {"1", 1, false},
                           {"2048", 2048, false},
                           {"INT32_MAX", INT32_MAX, false},
                           {"-1", -1, false},
                           {"INT32_MIN", INT32_MIN, false},
                           {"INT32_MAX, failing getters", INT32_MAX, true},
                           {"2048, failing getters", 2048, true}};
    ProcessDataBuilder data(kBlock256);
    // Blocks of an honest host between the cases.
    const auto play = [&](const std::string& name) {
        data.inputEvents.Clear();
        for (int block = 0; block < 3; ++block)
        {
            data.FillOutputs(kUntouched);
            EXPECT_EQ(a.processor->process(data.Block(kBlock256, true, kRate)), kResultOk) << name;
            EXPECT_EQ(Untouched(data, {2}, -1, kBlock256), 0u) << name << ", block " << block;
        }
    };
    for (const Case& c : counts)
    {
        LyingEventList events(c.count, c.fails);
        data.FillOutputs(kUntouched);
        ProcessData& block = data.Block(kBlock256, true, kRate);
        block.inputEvents = &events;
        EXPECT_EQ(a.processor->process(block), kResultOk) << "events " << c.name;
        EXPECT_EQ(Untouched(data, {2}, -1, kBlock256), 0u) << "events " << c.name;
        EXPECT_LE(events.calls, kMostCalls) << "events " << c.name;
        // Queues of the master volume, and queues that each claim the count as their points.
        for (const int32 points : {1, c.count})
        {
            LyingParameterChanges changes(c.count, points, c.fails, 0);
            data.FillOutputs(kUntouched);
            ProcessData& withChanges = data.Block(kBlock256, true, kRate);
            withChanges.inputParameterChanges = &changes;
            EXPECT_EQ(a.processor->process(withChanges), kResultOk) << "queues " << c.name << ", points " << points;
            EXPECT_EQ(Untouched(data, {2}, -1, kBlock256), 0u) << "queues " << c.name << ", points " << points;
            EXPECT_LE(changes.calls, kMostCalls) << "queues " << c.name << ", points " << points;
        }
        play(c.name);
    }
}

// Project positions at the ends of the host's sample counter, rolls that run past them and jumps
// between them: every output sample of every block is written (the outputs hold NaN before each
// call), and nothing in the plug-in's arithmetic on the position overflows (the sanitizer tree
// reports any that did).
TEST_F(ZephHostile, ProjectPositionsAtTheEndsOfTheSampleCounterLeaveNoSampleUnwritten)
{
    ASSERT_TRUE(module.IsLoaded()) << module.Error();
    HostileInstance a(module, host);
    ASSERT_TRUE(a.ready);
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr int32 kLongBlock = 2 * 4096 + 100;
    struct Case
    {
        const char* name;
        std::int64_t start;
        int blocks; // rolled from `start` (-1: the position stands still)
        int32 frames;
    };
    const Case cases[] = {
        {"INT64_MAX standing", kMax, -1, kBlock256},
        {"a roll past INT64_MAX", kMax - 3 * 100, 6, 100},
        {"INT64_MIN standing", kMin, -1, 64},
        {"a roll up from INT64_MIN", kMin, 4, kBlock256},
        {"-1 standing", -1, -1, kBlock256},
        {"a roll through 0 from -1", -1, 4, 77},
        {"back to INT64_MAX", kMax, 3, 1},
        {"to INT64_MIN", kMin, 3, 1},
        {"to -1", -1, 1, kBlock256},
        // Longer than the mixer's pieces: each piece's position is the host's plus its start.
        {"a long block standing at INT64_MAX", kMax, -1, kLongBlock},
        {"long blocks rolling past INT64_MAX", kMax - kLongBlock - 5, 3, kLongBlock},
        {"a long block standing at -1", -1, -1, kLongBlock},
    };
    ProcessDataBuilder data(kLongBlock);
    // The host's other counters stand at their ends too when it says they are valid.
    for (const int32 state : {0, static_cast<int32>(ProcessContext::kTempoValid | ProcessContext::kProjectTimeMusicValid),
                              static_cast<int32>(ProcessContext::kTempoValid | ProcessContext::kProjectTimeMusicValid
                                                 | ProcessContext::kSystemTimeValid | ProcessContext::kContTimeValid)})
        for (const Case& c : cases)
        {
            const int blocks = c.blocks < 0 ? 4 : c.blocks;
            std::uint64_t position = static_cast<std::uint64_t>(c.start);
            for (int block = 0; block < blocks; ++block)
            {
                data.inputEvents.Clear();
                if (block == 0)
                    data.inputEvents.AddNoteOn(0, 60, 0.8f);
                data.FillOutputs(std::numeric_limits<float>::quiet_NaN());
                ProcessData& call = data.Block(c.frames, true, kRate);
                // The host's counter wraps as a two's-complement counter would.
                data.context.projectTimeSamples = static_cast<std::int64_t>(position);
                data.context.continousTimeSamples = data.context.projectTimeSamples;
                data.context.systemTime = kMax - block;
                data.context.tempo = 120.0;
                data.context.projectTimeMusic = static_cast<double>(data.context.projectTimeSamples) * 2.0 / kRate;
                data.context.state |= state;
                EXPECT_EQ(a.processor->process(call), kResultOk) << c.name;
                std::size_t unwritten = 0;
                for (std::size_t channel = 0; channel < 2; ++channel)
                    for (int32 i = 0; i < c.frames; ++i)
                        unwritten += std::isnan(data.OutputSample(0, channel, static_cast<std::size_t>(i))) ? 1 : 0;
                EXPECT_EQ(unwritten, 0u) << c.name << ", block " << block << ", state " << state;
                if (c.blocks >= 0)
                    position += static_cast<std::uint64_t>(c.frames);
            }
        }
}

} // namespace
