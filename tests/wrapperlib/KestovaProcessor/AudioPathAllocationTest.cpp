// The audio-thread paths of the engine host (handler process calls, the re-blocker, parameter
// operations) never touch the heap.
#include "engine/support/CountingAllocatorHooks.inl"
#include "wrapperlib/KestovaProcessor/EngineSlotsSupport.h"
#include "wrapperlib/KestovaProcessor/HostRig.h"
#include "wrapperlib/src/KestovaProcessor/OutputTaps.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace ZephTest;

TEST(AudioPath, ProcessingAllocatesNothing)
{
    FakeEngineSettings settings;
    settings.record = false;
    settings.feedbacks = 1;
    settings.outputMidiPerBlock = 3;
    HostRig rig(settings);
    ASSERT_TRUE(rig.setUp);

    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> anySize(0, 700);
    // Pulses (a value given and taken back at one offset) at the block's start and within it.
    std::vector<ParameterPacket> parameters{{0, 0, 0.1f},  {0, 30, 0.4f}, {1, 0, 1.0f},
                                            {1, 0, 0.0f},  {1, 25, 1.0f}, {1, 25, 0.0f},
                                            {3, 12, 0.8f}};
    std::vector<KestovaMIDIPacket> midi(1024, KestovaMIDIPacket{0x90, 60, 100, 0, 5, 3});
    midi.back().mSampleOffset = 5000;
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    DataMessage message;
    message.mIndex = 2;
    message.mSize = sizeof(bytes);
    message.mData = bytes;
    std::vector<std::int32_t> sizes{0, 1, 43, 44, 45, 4096};
    for (int i = 0; i < 200; ++i)
        sizes.push_back(anySize(random));

    std::size_t allocations = 0;
    {
        ScopedAllocationCounter counter;
        std::int64_t song = -17;
        for (std::int32_t frames : sizes) {
            KestovaProcessData data = rig.Block(frames, &parameters, &midi);
            // A rolling transport that jumps now and then: the realignments run too.
            data.mPlaying = 1;
            song = frames % 7 == 0 ? song - 1000 + frames % 13 : song + frames;
            rig.handler->SetSongPosition({true, song, static_cast<double>(song) / 22050.0});
            data.mDataMessages = &message;
            data.mDataMessagesNb = 1;
            data.mOutputMidi = rig.hostOutputMidi.data();
            ASSERT_TRUE(rig.handler->Process(&data));
            float value = 0.0f;
            rig.handler->SetParameter(1, 0.5f);
            rig.handler->GetParameter(1, &value);
        }
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_GT(rig.engine->v4Calls, 100);
}

const char* const kListenedNames[] = {"Level", "Mode", "Blob", "Small"};
const std::int32_t kListenedValuesNb[] = {0, 3, 0, 0};

class AudioPathSlots : public EngineSlotsTest::Fixture
{
};

TEST_F(AudioPathSlots, SlotAcquisitionPollingAndConversionsAllocateNothing)
{
    using namespace Kestova::WrapperLib;
    settings->record = false;
    settings->names = kListenedNames;
    settings->nameCount = 4;
    settings->valuesNb = kListenedValuesNb;
    settings->dataReportSize = 24;
    ASSERT_TRUE(Load(EngineSlotsTest::Description(
        EngineSlotsTest::ProcessorElement("Synth", ZEPH_FAKE_ENGINE_MODULE, true),
        "<param name=\"Level\" enginelistener=\"1\"/><param name=\"Mode\" enginelistener=\"1\">"
        "<item text=\"A\"/><item text=\"B\"/><item text=\"C\"/></param>",
        "<param name=\"Blob\" datasize=\"32\" enginelistener=\"1\"/>"
        "<param name=\"Small\" datasize=\"8\" enginelistener=\"1\" savedinstate=\"0\" savedinpreset=\"0\"/>")));
    ASSERT_TRUE(Start());
    ASSERT_TRUE(manager->BindParameters(0, 1));
    controller.guiVisible[0] = true;
    InstrumentParamDesc& set = *InstrumentParamDescArray::GetInstance()->At(0);
    const ParamDescriptor& mode = set.GetDescriptor(*set.FindParamIndex("Mode"));
    PlugInHandler& handler = *manager->GetHandler(0);

    std::size_t allocations = 0;
    std::int32_t polls = 0;
    float sum = 0.0f;
    {
        ScopedAllocationCounter counter;
        for (int i = 0; i < 100; ++i) {
            if (!manager->TryBeginSlotProcessing(0))
                continue;
            polls += manager->PollEngineListeners(0) ? 1 : 0;
            ParameterPacket packet;
            if (handler.CreateParameterPacket(mode, 0.5f, packet))
                sum += packet.mValue;
            sum += handler.ScaleIProcessorValueToParam(mode, 1.0f);
            manager->EndSlotProcessing(0);
        }
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(polls, 100);
    EXPECT_FLOAT_EQ(sum, 150.0f);
    EXPECT_EQ(manager->GetAudioListeners(0)[0].size() + manager->GetAudioListeners(0)[1].size(), 4u);
}

TEST(AudioPath, TheOutputTapsAllocateNothing)
{
    Kestova::WrapperLib::OutputTaps taps;
    taps.SetSampleRate(48000.0f);
    std::vector<float> left(4096, 0.25f);
    std::vector<float> right(4096, -0.5f);
    const float* channels[2] = {left.data(), right.data()};
    std::vector<float> drain(16384);
    std::size_t allocations = 0;
    {
        ScopedAllocationCounter counter;
        for (const std::int32_t frames : {0, 1, 63, 256, 512, 513, 4096, 4096, 4096}) {
            taps.Write(channels, 2, frames);
            taps.Write(channels, 1, frames);
        }
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_GT(taps.GetStream(3).GetBuffer()->Read(drain.data(), drain.size()), 0u);
}

} // namespace
