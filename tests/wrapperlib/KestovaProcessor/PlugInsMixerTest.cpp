// The mixer around the fake engine (identity, one 44-frame engine block of latency): block
// limits, the CPU report and listener polls in frames of audio, how slot 0 receives the
// secondary slots, and the slot-2 worker.

#include "wrapperlib/KestovaProcessor/SlotBlockSupport.h"
#include "wrapperlib/src/KestovaProcessor/PlugInsMixer.h"
#include "engine/support/CountingAllocator.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace SlotBlockTest {
namespace {

class Mixer : public SlotBlock
{
protected:
    void SetUp() override
    {
        SlotBlock::SetUp();
        if (HasFatalFailure())
            return;
        mixer = std::make_unique<PlugInsMixer>(pdm.get(), manager.get());
    }
    void TearDown() override
    {
        mixer.reset();
        SlotBlock::TearDown();
    }
    // A block of `frames` whose input bus carries a distinct ramp per block.
    Steinberg::Vst::ProcessData& Block(std::int32_t frames)
    {
        Steinberg::Vst::ProcessData& data = host.Block(frames, false);
        if (data.numInputs > 0) {
            for (std::int32_t c = 0; c < data.inputs[0].numChannels; ++c)
                for (std::int32_t i = 0; i < frames; ++i)
                    data.inputs[0].channelBuffers32[c][i] =
                        std::sin(0.01f * static_cast<float>(mFrame + i) * static_cast<float>(c + 1));
        }
        mFrame += frames;
        return data;
    }
    std::vector<ParameterPacket> CpuPackets()
    {
        std::vector<ParameterPacket> found;
        for (const ParameterPacket& p : OutputParameters())
            if (p.mIndex == kCpuId)
                found.push_back(p);
        return found;
    }

    static constexpr std::uint32_t kCpuId = 4242;
    std::unique_ptr<PlugInsMixer> mixer;

private:
    std::int64_t mFrame = 0;
};

// Three engine slots: slots 1 and 2 run the same fake module as slot 0 and read the host's
// stereo input.
class MixerThreeSlots : public Mixer
{
protected:
    std::string Processors() const override
    {
        return SlotBlock::Processors() + EngineSlotsTest::ProcessorElement("Layer", ZEPH_FAKE_ENGINE_MODULE, false);
    }
    void SetUp() override
    {
        settings->inputs = EngineInputs();
        Mixer::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(manager->GetSlotCount(), 3);
        for (std::int32_t slot = 1; slot <= 2; ++slot)
            ASSERT_TRUE(manager->InitSlot(0, slot, 0)) << log.All();
        ASSERT_TRUE(mixer->SetUpProcessing(44100.0f)) << log.All();
    }
    // Every slot's engine declares this many inputs.
    virtual std::int32_t EngineInputs() const { return 4; }
    ZephTest::Vst3::ProcessDataBuilder stereoIn{4096, {2}, {2}};

    // Renders `blocks` blocks of 256 frames; returns the host's left and right output and slot
    // 2's intermediate left channel, one after the other.
    std::vector<float> Render(bool parallel, int blocks)
    {
        std::vector<float> out;
        for (int b = 0; b < blocks; ++b) {
            Steinberg::Vst::ProcessData& data = stereoIn.Block(256, false);
            for (std::int32_t c = 0; c < 2; ++c)
                for (std::int32_t i = 0; i < 256; ++i)
                    data.inputs[0].channelBuffers32[c][i] = std::sin(0.003f * static_cast<float>(b * 256 + i) * (c + 1));
            EXPECT_TRUE(mixer->Process(data, parallel)) << log.All();
            for (std::size_t c = 0; c < 2; ++c)
                for (std::size_t i = 0; i < 256; ++i)
                    out.push_back(stereoIn.OutputSample(0, c, i));
            const float* slot2 = mixer->GetIntermediateBuffer(2, 0);
            out.insert(out.end(), slot2, slot2 + 256);
        }
        return out;
    }
};

TEST_F(Mixer, ABlockOf4096FramesIsProcessedAndOneOf4097IsRefused)
{
    ASSERT_TRUE(mixer->SetUpProcessing(44100.0f));
    const std::int64_t callsBefore = Engine(0)->calls;
    EXPECT_TRUE(mixer->Process(host.Block(1024, false), false)) << log.All();
    ZephTest::Vst3::ProcessDataBuilder big{4097};
    EXPECT_TRUE(mixer->Process(big.Block(4096, false), false)) << log.All();
    const std::int64_t callsAfterGood = Engine(0)->calls;
    EXPECT_GT(callsAfterGood, callsBefore);

    big.FillOutputs(0.25f);
    EXPECT_FALSE(mixer->Process(big.Block(4097, false), false));
    EXPECT_TRUE(Logged("PlugInsMixer : the requested buffer period is too high : 4097")) << log.All();
    EXPECT_EQ(Engine(0)->calls, callsAfterGood) << "no slot runs";
    EXPECT_EQ(big.OutputSample(0, 0, 4096), 0.25f) << "the host's buffers are left as they are";
}

// The controller hears of each start of the host's transport once: a block that plays (or any
// offline block) after one that did not; a block without a process context changes nothing.
TEST_F(Mixer, EachStartOfTheTransportTellsTheControllerOnce)
{
    ASSERT_TRUE(mixer->SetUpProcessing(48000.0f));
    struct Case
    {
        const char* name;
        bool context;
        bool playing;
        bool offline;
        int starts; // counted so far
    };
    const Case cases[] = {
        {"no context", false, false, false, 0}, {"stopped", true, false, false, 0},
        {"starts", true, true, false, 1},       {"plays on", true, true, false, 1},
        {"stops", true, false, false, 1},       {"starts again", true, true, false, 2},
        {"no context while playing", false, false, false, 2}, {"plays on", true, true, false, 2},
        {"stops", true, false, false, 2},       {"offline render", true, false, true, 3},
        {"offline on", true, false, true, 3},   {"back to real time", true, false, false, 3},
        {"offline without a context", false, false, true, 3},
    };
    for (const Case& c : cases) {
        host.offline = c.offline;
        Steinberg::Vst::ProcessData& data = host.Block(256, c.context);
        host.context.state = c.playing ? Steinberg::Vst::ProcessContext::kPlaying : 0;
        ASSERT_TRUE(mixer->Process(data, false)) << c.name << log.All();
        EXPECT_EQ(pdmController.transportStarts, c.starts) << c.name;
    }
}

// The transport at offset 0 carries the same 16 bytes as the extended one: the offline flag and
// the rate too, in real-time and offline processing; the measure is named after the rate.
TEST_F(Mixer, TheTransportAtOffsetZeroMatchesTheExtendedOneAndTheMeasureNamesTheRate)
{
    ASSERT_TRUE(mixer->SetUpProcessing(48000.0f));
    if (PerfLogger::Measure* measure = mixer->GetMeasure()) {
        EXPECT_EQ(measure->GetName(0), "process@48000.000000");
    }
    struct Case
    {
        const char* name;
        bool offline;
        double rate;
    };
    for (const Case& c : {Case{"real time", false, 48000.0}, Case{"offline", true, 96000.0}}) {
        host.offline = c.offline;
        ASSERT_TRUE(mixer->Process(host.Block(256, true, c.rate), false)) << c.name << log.All();
        const KestovaProcessData& record = mixer->GetSlotProcessData(0);
        EXPECT_EQ(record.mLegacyTransport.mOffline, c.offline ? 1u : 0u) << c.name;
        EXPECT_EQ(record.mLegacyTransport.mSampleRate, static_cast<float>(c.rate)) << c.name;
        EXPECT_EQ(std::memcmp(&record.mLegacyTransport, &record.mTransportState, 16), 0) << c.name;
    }
    host.offline = false;
}

TEST_F(Mixer, TheCpuLoadIsReportedOnceHalfASecondOfAudioHasPassed)
{
    // 43 x 512 = 22016 frames stay below 22050 at 44.1 kHz; the 44th block reaches it.
    const struct
    {
        float rate;
        int firstReportBlock;
    } cases[] = {{44100.0f, 44}, {48000.0f, 47}};
    for (const auto& c : cases) {
        mixer = std::make_unique<PlugInsMixer>(pdm.get(), manager.get());
        mixer->SetCpuParamId(static_cast<std::int32_t>(kCpuId));
        ASSERT_TRUE(mixer->SetUpProcessing(c.rate));
        OutputParameters();
        for (int b = 1; b <= 2 * c.firstReportBlock; ++b) {
            ASSERT_TRUE(mixer->Process(host.Block(512, false), false));
            const auto packets = CpuPackets();
            const bool expected = b == c.firstReportBlock || b == 2 * c.firstReportBlock;
            ASSERT_EQ(packets.size(), expected ? 1u : 0u) << "rate " << c.rate << " block " << b;
            if (expected) {
                EXPECT_EQ(packets[0].mValue, mixer->GetCpuLoad());
                EXPECT_GT(packets[0].mValue, 0.0f);
                EXPECT_TRUE(std::isfinite(packets[0].mValue));
            }
        }
    }
}

TEST_F(Mixer, AZeroFrameBlockLeavesTheLoadUnchanged)
{
    ASSERT_TRUE(mixer->SetUpProcessing(44100.0f));
    for (int b = 0; b < 8; ++b)
        ASSERT_TRUE(mixer->Process(host.Block(256, false), false));
    const float load = mixer->GetCpuLoad();
    ASSERT_GT(load, 0.0f);
    EXPECT_TRUE(mixer->Process(host.Block(0, false), false)) << log.All();
    EXPECT_EQ(mixer->GetCpuLoad(), load);
}

TEST_F(Mixer, EngineListenersArePolledAbout30MsOfAudioApart)
{
    const struct
    {
        float rate;
        std::uint32_t period;
        std::vector<int> polledBlocks; // 512-frame blocks after which a poll ran
    } cases[] = {{44100.0f, 1323, {3, 6, 8, 11}}, {48000.0f, 1440, {3, 6, 9, 12}}};
    for (const auto& c : cases) {
        mixer = std::make_unique<PlugInsMixer>(pdm.get(), manager.get());
        ASSERT_TRUE(mixer->SetUpProcessing(c.rate));
        EXPECT_EQ(mixer->GetPollPeriod(), c.period);
        manager->TakeEngineListenerValues();
        std::vector<int> polled;
        for (int b = 1; b <= 12; ++b) {
            ASSERT_TRUE(mixer->Process(host.Block(512, false), false));
            if (manager->AreValuesReady())
                polled.push_back(b);
            manager->TakeEngineListenerValues();
        }
        EXPECT_EQ(polled, c.polledBlocks) << "rate " << c.rate;
    }
    // Offline rendering does not advance the timer.
    host.offline = true;
    for (int b = 0; b < 12; ++b) {
        ASSERT_TRUE(mixer->Process(host.Block(512, false), false));
        EXPECT_FALSE(manager->AreValuesReady()) << b;
    }
}

TEST_F(Mixer, WithOneSlotNoWorkerStartsAndSlotZeroReadsTheHostsInputs)
{
    ZephTest::Vst3::ProcessDataBuilder stereoIn{512, {2}, {2}};
    ASSERT_TRUE(mixer->SetUpProcessing(44100.0f));
    mixer->SetProcessing(true);
    EXPECT_FALSE(mixer->IsSlotThreadRunning(2));
    EXPECT_FALSE(mixer->IsSlotThreadRunning(1));
    Steinberg::Vst::ProcessData& data = stereoIn.Block(256, false);
    ASSERT_TRUE(mixer->Process(data, true)) << log.All();
    const KestovaProcessData& record = mixer->GetSlotProcessData(0);
    ASSERT_EQ(record.mInputsNb, 2u);
    EXPECT_EQ(record.mInputs[0], data.inputs[0].channelBuffers32[0]);
    EXPECT_EQ(record.mInputs[1], data.inputs[0].channelBuffers32[1]);
    mixer->SetProcessing(false);
}

// A host may stop processing from another thread while a block runs. The block keeps its slot
// until it ends: released early, the slot could be disabled under a running engine, and the
// next block's claim could be cleared so that the slot stayed marked as processing for good.
class MixerSlowBlocks : public Mixer
{
protected:
    void SetUp() override
    {
        // The engine takes its settings when it is made. Each block stays in the engine until the
        // test opens the gate.
        settings->blockProgress = &progress;
        settings->blockGate = &gate;
        Mixer::SetUp();
    }
    std::atomic<std::int32_t> progress{0};
    std::atomic<bool> gate{false};
};

TEST_F(MixerSlowBlocks, StoppingProcessingDuringABlockLeavesTheSlotToTheBlock)
{
    ZephTest::Vst3::ProcessDataBuilder stereoIn{512, {2}, {2}};
    ASSERT_TRUE(mixer->SetUpProcessing(44100.0f));
    for (int round = 0; round < 3; ++round) {
        mixer->SetProcessing(true);
        gate.store(false);
        Steinberg::Vst::ProcessData& data = stereoIn.Block(44, false);
        const std::int32_t start = progress.load();
        std::atomic<bool> returned{false};
        std::thread audio([&] {
            EXPECT_TRUE(mixer->Process(data, true)) << log.All();
            returned.store(true);
        });
        while (progress.load() == start && !returned.load())
            std::this_thread::yield();
        ASSERT_FALSE(returned.load()) << "round " << round << ": the block never reached the engine";
        mixer->SetProcessing(false);
        EXPECT_EQ(manager->GetSlotState(0), PlugInsManager::kSlotProcessing) << "round " << round;
        gate.store(true);
        audio.join();
        EXPECT_EQ(manager->GetSlotState(0), PlugInsManager::kSlotIdle) << "round " << round;
    }
    manager->SetSlotDisabled(true, 0);
    EXPECT_EQ(manager->GetSlotState(0), PlugInsManager::kSlotDisabled);
    EXPECT_EQ(log.Count("still marked as processing"), 0u) << log.All();
}

TEST_F(Mixer, WithoutSlotZerosEngineNothingRunsAndTheBlockFails)
{
    ASSERT_TRUE(mixer->SetUpProcessing(44100.0f));
    manager->SetSlotDisabled(true, 0);
    host.FillOutputs(0.5f);
    EXPECT_FALSE(mixer->Process(host.Block(256, false), false));
    EXPECT_EQ(host.OutputSample(0, 0, 10), 0.5f);
    manager->SetSlotDisabled(false, 0);
    EXPECT_TRUE(mixer->Process(host.Block(256, false), false)) << log.All();
}

TEST_F(MixerThreeSlots, SlotZeroReceivesFourInputsWhenOnlySlotOneRuns)
{
    manager->SetSlotDisabled(true, 2);
    const auto out = Render(false, 4);
    const KestovaProcessData& record = mixer->GetSlotProcessData(0);
    ASSERT_EQ(record.mInputsNb, 4u);
    for (std::int32_t c = 0; c < 4; ++c)
        EXPECT_EQ(record.mInputs[c], mixer->GetIntermediateBuffer(1 + c / 2, c % 2)) << c;
    for (std::int32_t c = 0; c < 2; ++c) {
        const float* unused = mixer->GetIntermediateBuffer(2, c);
        EXPECT_TRUE(std::all_of(unused, unused + 4096, [](float v) { return v == 0.0f; })) << c;
    }
    // Slot 1's output (the input, one engine block late) reaches the host through slot 0.
    double energy = 0.0;
    for (std::size_t i = 0; i < 256; ++i)
        energy += std::fabs(out[3 * 256 * 3 + i]);
    EXPECT_GT(energy, 1.0);
}

class MixerThreeStereoSlots : public MixerThreeSlots
{
protected:
    std::int32_t EngineInputs() const override { return 2; }
};

TEST_F(MixerThreeStereoSlots, SlotZeroTakesOnlyTheInputsItsEngineDeclares)
{
    const auto out = Render(false, 4);
    const KestovaProcessData& record = mixer->GetSlotProcessData(0);
    EXPECT_EQ(record.mInputsNb, 2u);
    EXPECT_EQ(record.mInputs[0], mixer->GetIntermediateBuffer(1, 0));
    double energy = 0.0;
    for (std::size_t i = 0; i < 256; ++i)
        energy += std::fabs(out[3 * 256 * 3 + i]);
    EXPECT_GT(energy, 1.0) << "the block is not refused";
}

TEST_F(MixerThreeSlots, ParallelAndSerialRendersAreBitIdentical)
{
    mixer->SetProcessing(true);
    ASSERT_TRUE(mixer->IsSlotThreadRunning(2));
    EXPECT_FALSE(mixer->IsSlotThreadRunning(1)) << "slot 1 always runs on the audio thread";
    const auto parallel = Render(true, 24);
    mixer->SetProcessing(false);
    EXPECT_FALSE(mixer->IsSlotThreadRunning(2)) << "switching processing off joins the worker";

    // Fresh engines and a mixer whose processing was never switched on: without a worker the
    // parallel flag falls back to the serial path instead of waiting for a thread that is not there.
    mixer.reset();
    for (std::int32_t slot = 0; slot <= 2; ++slot)
        ASSERT_TRUE(manager->InitSlot(0, slot, 0)) << log.All();
    mixer = std::make_unique<PlugInsMixer>(pdm.get(), manager.get());
    ASSERT_TRUE(mixer->SetUpProcessing(44100.0f));
    ASSERT_FALSE(mixer->IsSlotThreadRunning(2));
    const auto serial = Render(true, 24);

    ASSERT_EQ(parallel.size(), serial.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < serial.size(); ++i)
        differing += std::memcmp(&parallel[i], &serial[i], sizeof(float)) != 0 ? 1 : 0;
    EXPECT_EQ(differing, 0u);
    double slot2Energy = 0.0;
    for (std::size_t i = 512; i < 768; ++i)
        slot2Energy += std::fabs(serial[23 * 768 + i]);
    EXPECT_GT(slot2Energy, 1.0) << "slot 2 ran and wrote its buffer";
}

// A load holding part slot 2 fades that slot's output to silence over 10 ms of audio (441
// frames at 44.1 kHz), one gain step a frame, without allocating; slot 1 plays on untouched, and
// once the hold has ended slot 2 is at full level again.
TEST_F(MixerThreeSlots, AHeldPartSlotFadesOutOverTenMillisecondsAndTheOtherPlaysOn)
{
    // Slot 2's and slot 1's buffers over 8 blocks of 256 frames, the fade asked for from block 4.
    // The fixture's fake engine and log allocate on their own: the fade adds nothing to that.
    std::vector<std::size_t> allocations;
    const auto render = [&](bool fade, std::vector<float>& two, std::vector<float>& one) {
        allocations.clear();
        two.assign(8 * 256, 0.0f);
        one.assign(8 * 256, 0.0f);
        for (int b = 0; b < 8; ++b) {
            Steinberg::Vst::ProcessData& data = stereoIn.Block(256, false);
            for (std::int32_t c = 0; c < 2; ++c)
                for (std::int32_t i = 0; i < 256; ++i)
                    data.inputs[0].channelBuffers32[c][i] = std::sin(0.003f * static_cast<float>(b * 256 + i) * (c + 1));
            mixer->SetSlotFading(2, fade && b >= 4);
            {
                ZephTest::ScopedAllocationCounter counter;
                EXPECT_TRUE(mixer->Process(data, false)) << log.All();
                allocations.push_back(counter.Count());
            }
            std::copy_n(mixer->GetIntermediateBuffer(2, 0), 256, two.begin() + b * 256);
            std::copy_n(mixer->GetIntermediateBuffer(1, 0), 256, one.begin() + b * 256);
        }
    };
    std::vector<float> plainTwo, plainOne, fadedTwo, fadedOne;
    render(false, plainTwo, plainOne);
    const std::vector<std::size_t> plainAllocations = allocations;
    mixer.reset();
    for (std::int32_t slot = 0; slot <= 2; ++slot)
        ASSERT_TRUE(manager->InitSlot(0, slot, 0)) << log.All();
    mixer = std::make_unique<PlugInsMixer>(pdm.get(), manager.get());
    ASSERT_TRUE(mixer->SetUpProcessing(44100.0f));
    render(true, fadedTwo, fadedOne);
    EXPECT_EQ(allocations, plainAllocations) << "the fade allocates nothing";

    EXPECT_EQ(mixer->GetSlotGain(2), 0.0f);
    EXPECT_EQ(mixer->GetSlotGain(1), 1.0f);
    EXPECT_EQ(fadedOne, plainOne) << "slot 1 plays on untouched";
    for (std::size_t i = 0; i < 8 * 256; ++i) {
        const float frame = static_cast<float>(i) - 4.0f * 256.0f + 1.0f;
        const float gain = frame <= 0.0f ? 1.0f : std::max(1.0f - frame / 441.0f, 0.0f);
        ASSERT_NEAR(fadedTwo[i], plainTwo[i] * gain, 1e-5f) << i;
    }
    EXPECT_GT(std::fabs(plainTwo[4 * 256 + 300]), 0.05f) << "slot 2 sounds where it is faded";
    mixer->SetSlotFading(2, false);
    Steinberg::Vst::ProcessData& data = stereoIn.Block(256, false);
    EXPECT_TRUE(mixer->Process(data, false));
    EXPECT_EQ(mixer->GetSlotGain(2), 1.0f);
}

TEST_F(MixerThreeSlots, TheWorkerFollowsProcessingAndSlotTwosDisabling)
{
    mixer->SetProcessing(true);
    EXPECT_TRUE(mixer->IsSlotThreadRunning(2));
    mixer->SetSlotDisabled(true, 2);
    EXPECT_FALSE(mixer->IsSlotThreadRunning(2));
    // A disabled slot 2 is skipped; slots 1 and 0 still run.
    EXPECT_TRUE(mixer->Process(stereoIn.Block(256, false), true));
    mixer->SetSlotDisabled(false, 2);
    EXPECT_TRUE(mixer->IsSlotThreadRunning(2));
    for (int b = 0; b < 50; ++b)
        ASSERT_TRUE(mixer->Process(stereoIn.Block(128, false), true));
    mixer->SetProcessing(false);
    EXPECT_FALSE(mixer->IsSlotThreadRunning(2));
    mixer->SetProcessing(true);
    EXPECT_TRUE(mixer->IsSlotThreadRunning(2));
    // The destructor stops and joins it.
    mixer.reset();
}

} // namespace
} // namespace SlotBlockTest
