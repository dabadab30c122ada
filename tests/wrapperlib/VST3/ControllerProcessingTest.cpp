// The controller's audio side over the fake engine module: the buses it declares, the host's
// set-up and blocks (silence, refused blocks, the hold state, the exception path), the latency,
// the stream parameters and the hand-over of engine output values.
#include "wrapperlib/KestovaProcessor/EngineSlotsSupport.h"
#include "wrapperlib/VST3/ProcessingOwner.h"

#include "basictools/Exception.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/KestovaProcessor/PlugInHandler.h"
#include "wrapperlib/src/KestovaProcessor/PlugInsMixer.h"
#include "wrapperlib/src/KestovaProcessor/ProcessDataManager.h"
#include "wrapperlib/src/VST3/SingleComponentEffect.h"

#include <base/source/fobject.h>
#include <dlfcn.h>
#include <pluginterfaces/base/ustring.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ProcessingTest {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using EngineSlotsTest::Description;
using EngineSlotsTest::ProcessorElement;

// The marker values 0.5 and 1.0 differ from each other and from silence at 0.0, and all three are
// exact in a float. The tests can therefore compare with == and tell passed input, stale host
// samples and written silence apart.
constexpr float kInput = 0.5f;
constexpr float kUntouched = 1.0f;

// A copy of the bus fields the tests compare, with the name already turned into a std::string. The
// member order matters, because the expected buses are written as positional initialisers such as
// {"Sidechain", 1, kAux, def}.
struct BusView
{
    std::string name;
    int32 channels = 0;
    int32 busType = 0;
    uint32 flags = 0;
};

// Keeps the low byte of each UTF-16 unit, so only plain ASCII names survive the conversion. The
// scan stops at the terminating zero or after 128 units, which keeps it inside a String128 that
// has no terminator.
std::string Utf8(const String128 text)
{
    std::string out;
    for (int i = 0; i < 128 && text[i] != 0; ++i)
        out.push_back(static_cast<char>(text[i]));
    return out;
}

// Drives one ControllerProcessing the way a host would. Start loads the engine and declares the
// buses, SetUp gives the rate and activates processing, and Block prepares buffers whose contents
// the counting helpers judge after Process. Engine settings have to be written before Start, and
// SlotEngine has something to return only after it.
class Processing : public EngineSlotsTest::Fixture
{
protected:
    void TearDown() override
    {
        // The controller goes before the base fixture cleans up. Left to the member destructors it
        // would still be alive during Fixture::TearDown, because members are destroyed only after
        // TearDown has returned.
        processing.reset();
        Fixture::TearDown();
    }

    std::string Module() const { return ProcessorElement("Synth", ZEPH_FAKE_ENGINE_MODULE, true); }

    // Reads `vst`/`internal` as slot 0's description and sets the audio side up on it.
    bool Start(const std::string& vst = "<param name=\"Param0\"/>", const std::string& internal = "")
    {
        // The description must be read before the audio side is created on it. A false here leaves
        // `processing` as it was, so callers wrap Start in ASSERT_TRUE and do not go on to use it.
        if (!Load(Description(Module(), vst, internal)))
            return false;
        processing = std::make_unique<ControllerProcessing>(owner);
        // The folder is set before InitProcessing because that call loads the engines from it; an
        // engine outside the folder makes the initialisation fail.
        processing->SetEngineFolder(EngineSlotsTest::EngineFolder());
        const bool init = processing->InitProcessing(*effect);
        // Binding runs only after a successful initialisation, since && stops at a false `init`.
        // The result therefore covers both steps.
        return init && processing->BindSlotParameters(0);
    }

    // This takes arguments, so it does not override the parameterless SetUp of the test framework,
    // which still runs by itself before each test. Tests call this one explicitly after Start, as
    // a host calls its set-up after the initialisation.
    void SetUp(double rate, int32 sampleSize = kSample32)
    {
        ProcessSetup setup{kRealtime, sampleSize, 4096, rate};
        // The second argument stands for the answer of the effect's own set-up: true for 32-bit
        // samples, false for 64-bit ones. The refusal is thus simulated here and does not come
        // from the effect object.
        processing->SetupProcessing(setup, sampleSize == kSample32);
        processing->SetActive(true);
    }

    std::vector<BusView> Buses(MediaType type, BusDirection direction)
    {
        std::vector<BusView> buses;
        for (int32 i = 0; i < effect->getBusCount(type, direction); ++i) {
            BusInfo info{};
            // EXPECT is used because the ASSERT macros return without a value and so do not
            // compile in a function that returns a vector. A failing bus is reported and still
            // added with the zeroed info.
            EXPECT_EQ(effect->getBusInfo(type, direction, i, info), kResultOk);
            buses.push_back({Utf8(info.name), info.channelCount, info.busType, info.flags});
        }
        return buses;
    }

    // A block of `frames` with a steady input on the host's input bus.
    ProcessData& Block(int32 frames, bool withContext = true, double contextRate = 48000.0)
    {
        // The outputs are refilled for each block, so a sample that still holds 1.0 after Process
        // was not written in that block. Without the refill, the result of an earlier block could
        // pass for the current one.
        host.FillOutputs(kUntouched);
        ProcessData& data = host.Block(frames, withContext, contextRate);
        // The input is filled up to the builder's maximum and not just `frames`, so a test may
        // change numSamples afterwards and still have defined input.
        for (int32 c = 0; c < 2; ++c)
            std::fill_n(data.inputs[0].channelBuffers32[c], host.MaxFrames(), kInput);
        return data;
    }

    // How many samples of the block's outputs hold `value`, over all channels.
    std::size_t CountOutputs(int32 frames, float value) const
    {
        // Counts over both channels of output bus 0, so a full match on 64 frames gives 128. The
        // comparison is exact, and a sample of -0.0 counts as silence because it compares equal to
        // 0.0.
        std::size_t count = 0;
        for (std::size_t c = 0; c < 2; ++c) {
            for (std::size_t i = 0; i < static_cast<std::size_t>(frames); ++i)
                count += host.OutputSample(0, c, i) == value ? 1 : 0;
        }
        return count;
    }
    // Each sample has to be exactly zero, so a fade that has not quite ended does not pass as
    // silence.
    bool Silent(int32 frames) const { return CountOutputs(frames, 0.0f) == 2 * static_cast<std::size_t>(frames); }
    bool Untouched(int32 frames) const
    {
        return CountOutputs(frames, kUntouched) == 2 * static_cast<std::size_t>(frames);
    }
    // One sample equal to the input is enough. The engine's latency delays the start of the
    // signal, so asking for a full block of 0.5 would fail on the first block after set-up.
    bool Played(int32 frames) const { return CountOutputs(frames, kInput) > 0; }

    // Gives null for a slot without a handler, but expects the manager to exist, so it is for use
    // after InitProcessing and before Release. The cast relies on the module loaded by Start being
    // the fake engine module.
    ZephTest::FakeEngine* SlotEngine() const
    {
        PlugInHandler* handler = processing->GetPlugInsManager()->GetHandler(0);
        return handler != nullptr ? static_cast<ZephTest::FakeEngine*>(handler->GetProcessor()) : nullptr;
    }

    // The controller is constructed with a reference to this owner. Declaring the owner first
    // means it is destroyed last, after `processing`, even when TearDown did not reset the
    // pointer.
    ProcessingOwner owner{controller};
    // The false tells IPtr not to add a reference. A new object already carries one, so the
    // pointer takes that over; with a second reference the effect would never be deleted.
    IPtr<SingleComponentEffect> effect{new SingleComponentEffect(), false};
    std::unique_ptr<ControllerProcessing> processing;
    // Room for 10000 frames, with one stereo output bus and one stereo input bus. The channel
    // lists are given outputs first, then inputs.
    ZephTest::Vst3::ProcessDataBuilder host{10000, {2}, {2}};
};

TEST_F(Processing, DeclaresTheFixedBusesAndTheOptionalOnesTheEngineAndHostAskFor)
{
    // Each row holds the engine settings and host kind first, then the buses expected from them.
    // `audioInputs` lists the buses in the order the effect must declare them, since the check
    // below compares index by index.
    struct Case
    {
        const char* name;
        std::int32_t inputs, sideChains;
        std::uint8_t midiOutFlag;
        bool bridge, vst2Wrapper, standalone;
        std::vector<BusView> audioInputs;
        std::size_t eventOutputs;
    };
    const uint32 def = BusInfo::kDefaultActive;
    const Case cases[] = {
        {"instrument only", 0, 0, 0, false, false, false, {}, 0},
        {"audio input", 2, 0, 0, false, false, false, {{"Stereo In", 2, kMain, def}}, 0},
        {"side-chain in a plain host", 2, 2, 0, false, false, false,
         {{"Stereo In", 2, kMain, def}, {"Sidechain", 2, kAux, def}}, 0},
        {"side-chain for the bridge is mono", 2, 2, 0, true, false, false,
         {{"Stereo In", 2, kMain, def}, {"Sidechain", 1, kAux, def}}, 0},
        {"side-chain in the VST 2 wrapper is main", 2, 2, 0, false, true, false,
         {{"Stereo In", 2, kMain, def}, {"Sidechain", 2, kMain, def}}, 0},
        {"stand-alone without audio input: main side-chain", 0, 2, 0, false, false, true,
         {{"Sidechain", 2, kMain, def}}, 0},
        {"stand-alone with audio input: auxiliary side-chain", 2, 2, 0, false, false, true,
         {{"Stereo In", 2, kMain, def}, {"Sidechain", 2, kAux, def}}, 0},
        {"MIDI output flag", 0, 0, 1, false, false, false, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old controller is dropped before Reset puts the fixture back, and the effect is
        // replaced, so no bus or engine from the previous row can satisfy the checks of the next
        // one.
        processing.reset();
        Reset();
        effect = IPtr<SingleComponentEffect>(new SingleComponentEffect(), false);
        settings->inputs = c.inputs;
        settings->sideChains = c.sideChains;
        // The value works the opposite way to what the setting's name suggests: 1 makes the
        // plug-in declare a "Midi Out" event bus, and 0 leaves it out.
        settings->noOutputMidi = c.midiOutFlag;
        owner.bridge = c.bridge;
        owner.vst2Wrapper = c.vst2Wrapper;
        owner.standalone = c.standalone;
        ASSERT_TRUE(Start()) << log.All();

        const auto outputs = Buses(kAudio, kOutput);
        ASSERT_EQ(outputs.size(), 1u);
        EXPECT_EQ(outputs[0].name, "Stereo Out");
        EXPECT_EQ(outputs[0].channels, 2);
        EXPECT_EQ(outputs[0].busType, kMain);
        EXPECT_EQ(outputs[0].flags, def);
        const auto events = Buses(kEvent, kInput);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].name, "Midi In");
        EXPECT_EQ(events[0].channels, 0);

        const auto inputs = Buses(kAudio, kInput);
        // The size check has to be fatal, because the loop below indexes the expected list with
        // the number of declared buses.
        ASSERT_EQ(inputs.size(), c.audioInputs.size());
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            EXPECT_EQ(inputs[i].name, c.audioInputs[i].name) << i;
            EXPECT_EQ(inputs[i].channels, c.audioInputs[i].channels) << i;
            EXPECT_EQ(inputs[i].busType, c.audioInputs[i].busType) << i;
            EXPECT_EQ(inputs[i].flags, c.audioInputs[i].flags) << i;
        }
        const auto midiOut = Buses(kEvent, kOutput);
        ASSERT_EQ(midiOut.size(), c.eventOutputs);
        if (!midiOut.empty()) {
            EXPECT_EQ(midiOut[0].name, "Midi Out");
            EXPECT_EQ(midiOut[0].channels, 0);
        }
    }
}

TEST_F(Processing, InitialisingAgainReplacesBusesAndObjects)
{
    ASSERT_TRUE(Start()) << log.All();
    PlugInsMixer* first = processing->GetMixer();
    ASSERT_NE(first, nullptr);
    // The second initialisation runs on the same effect without a Release in between. If it only
    // added buses, the counts below would be 2; one of each shows that the earlier ones were
    // removed first.
    ASSERT_TRUE(processing->InitProcessing(*effect)) << log.All();
    EXPECT_EQ(Buses(kAudio, kOutput).size(), 1u);
    EXPECT_EQ(Buses(kEvent, kInput).size(), 1u);
    EXPECT_NE(processing->GetPlugInsManager()->GetHandler(0), nullptr);
    // After Release the accessors answer null and the latency reads 0, so callers that may run
    // later than a release have to test these pointers.
    processing->Release();
    EXPECT_EQ(processing->GetMixer(), nullptr);
    EXPECT_EQ(processing->GetPlugInsManager(), nullptr);
    EXPECT_EQ(processing->GetProcessDataManager(), nullptr);
    EXPECT_EQ(processing->GetLatencySamples(), 0u);
}

TEST_F(Processing, AnEngineOutsideTheEngineFolderFailsInitialisation)
{
    ASSERT_TRUE(Load(Description(Module(), "<param name=\"Param0\"/>")));
    ZephTest::ScratchFolder empty;
    processing = std::make_unique<ControllerProcessing>(owner);
    // An existing but empty folder: the description names a valid engine module, so the failure
    // comes from the folder check alone.
    processing->SetEngineFolder(empty.Path().string());
    EXPECT_FALSE(processing->InitProcessing(*effect));
    EXPECT_EQ(log.Count("mPlugInsManager->LoadPlugInsFactories() failed: "), 1u) << log.All();
    EXPECT_NE(processing->GetMixer(), nullptr) << "the objects stay created";
    // A failed load still leaves the effect with its output bus, and Process answers kResultOk
    // with silence. The host can keep running the plug-in without an engine.
    EXPECT_EQ(Buses(kAudio, kOutput).size(), 1u);
    ProcessData& data = Block(64);
    EXPECT_EQ(processing->Process(data), kResultOk);
    EXPECT_TRUE(Silent(64));
}

// The engines may start loading on a worker before InitProcessing (the controller does so once the
// description is read): InitProcessing takes that load, with its failures logged as its own; a
// release before (a terminate of a controller whose initialisation stopped early) waits for the
// load and deletes what it made, and a later InitProcessing loads again.
TEST_F(Processing, AnEngineLoadStartedEarlyIsTakenOrDiscarded)
{
    ASSERT_TRUE(Load(Description(Module(), "<param name=\"Param0\"/>")));
    processing = std::make_unique<ControllerProcessing>(owner);
    processing->SetEngineFolder(EngineSlotsTest::EngineFolder());
    processing->StartEngineLoad();
    // Release follows the start at once, so the load may still be running on its worker. The null
    // manager afterwards shows that nothing from that load is published later.
    processing->Release();
    EXPECT_EQ(processing->GetPlugInsManager(), nullptr);
    processing->StartEngineLoad();
    ASSERT_TRUE(processing->InitProcessing(*effect)) << log.All();
    ASSERT_NE(processing->GetPlugInsManager(), nullptr);
    EXPECT_NE(processing->GetPlugInsManager()->GetHandler(0), nullptr);
    // The fake engine's stereo input appears as a bus only if the engine was known when the buses
    // were declared. One input bus therefore proves that InitProcessing waited for the early load
    // before shaping them.
    EXPECT_EQ(Buses(kAudio, kInput).size(), 1u) << "slot 0's engine shaped the buses";
    ASSERT_TRUE(processing->BindSlotParameters(0)) << log.All();
    SetUp(48000.0);
    ProcessData& data = Block(64);
    EXPECT_EQ(processing->Process(data), kResultOk);
    EXPECT_EQ(CountOutputs(64, kUntouched), 0u);

    // Started and never taken: the controller goes with the load still running.
    processing->StartEngineLoad();
    processing.reset();

    ZephTest::ScratchFolder empty;
    processing = std::make_unique<ControllerProcessing>(owner);
    processing->SetEngineFolder(empty.Path().string());
    processing->StartEngineLoad();
    EXPECT_FALSE(processing->InitProcessing(*effect));
    // The loads earlier in this test succeeded and logged no failure, so the count of 1 belongs to
    // this one. A failure on the worker is logged once, and not again when InitProcessing takes
    // the load over.
    EXPECT_EQ(log.Count("mPlugInsManager->LoadPlugInsFactories() failed: "), 1u) << log.All();
    EXPECT_NE(processing->GetMixer(), nullptr) << "the objects stay created";
}

// The fake engine takes a stereo input: the plug-in has one stereo input and one stereo output
// bus, and takes arrangements for exactly those.
TEST_F(Processing, BusArrangementsAreTakenOnlyForTheDeclaredBuses)
{
    ASSERT_TRUE(Start());
    struct Case
    {
        const char* name;
        std::vector<SpeakerArrangement> inputs, outputs;
        tresult expected;
    };
    // A count far above the declared buses, with valid stereo entries throughout, so the row is
    // refused for its number of buses and not for a wrong arrangement.
    const std::vector<SpeakerArrangement> many(64, SpeakerArr::kStereo);
    // What counts is the number of buses and the number of speakers in each, not which speakers
    // they are: kStereoSurround and kStereoSide are different pairs and are both taken. An empty
    // list passes a count of 0, for which the pointer may be null.
    const Case cases[] = {
        {"stereo in and out", {SpeakerArr::kStereo}, {SpeakerArr::kStereo}, kResultTrue},
        {"another two-speaker pair", {SpeakerArr::kStereoSurround}, {SpeakerArr::kStereoSide}, kResultTrue},
        {"no buses", {}, {}, kResultFalse},
        {"no input bus", {}, {SpeakerArr::kStereo}, kResultFalse},
        {"mono out", {SpeakerArr::kStereo}, {SpeakerArr::kMono}, kResultFalse},
        {"empty out", {SpeakerArr::kStereo}, {SpeakerArr::kEmpty}, kResultFalse},
        {"5.1 out", {SpeakerArr::kStereo}, {SpeakerArr::k51}, kResultFalse},
        {"mono in", {SpeakerArr::kMono}, {SpeakerArr::kStereo}, kResultFalse},
        {"one input, no output", {SpeakerArr::kStereo}, {}, kResultFalse},
        {"one input, two outputs", {SpeakerArr::kStereo}, {SpeakerArr::kStereo, SpeakerArr::kStereo}, kResultFalse},
        {"one input, 64 outputs", {SpeakerArr::kStereo}, many, kResultFalse},
        {"two inputs", {SpeakerArr::kStereo, SpeakerArr::kStereo}, {SpeakerArr::kStereo}, kResultFalse},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(processing->SetBusArrangements(c.inputs.data(), static_cast<int32>(c.inputs.size()),
                                                 c.outputs.data(), static_cast<int32>(c.outputs.size())),
                  c.expected)
            << c.name;
    }
    EXPECT_EQ(Buses(kAudio, kOutput).size(), 1u) << "declared buses unchanged";
}

// Output layouts the engine does not write (three channels, a missing channel buffer, a second
// bus) still leave no host sample as it was: what the engine does not write is silence.
TEST_F(Processing, EveryOutputChannelTheHostGaveIsWritten)
{
    ASSERT_TRUE(Start());
    SetUp(48000.0);
    struct Case
    {
        const char* name;
        std::vector<int32> buses;
        int32 nullChannel; // channel of bus 0 given without a buffer, -1 for none
    };
    const Case cases[] = {
        {"three channels", {3}, -1},
        {"second channel without a buffer", {2}, 1},
        {"first channel without a buffer", {2}, 0},
        {"a second output bus", {2, 2}, -1},
    };
    for (const Case& c : cases) {
        // Each layout gets its own buffers, while the controller and its engine carry on from the
        // previous row. A row thus also checks the change from one layout to another without a new
        // set-up.
        ZephTest::Vst3::ProcessDataBuilder builder(256, c.buses, {2});
        // Four blocks cover the start, where latency still delays the signal, and the running
        // state after it. 256 is no multiple of the engine's 44 frames (5 x 44 = 220, 36 left), so
        // later blocks do not begin on an engine block.
        for (int block = 0; block < 4; ++block) {
            builder.FillOutputs(kUntouched);
            ProcessData& data = builder.Block(256, true, 48000.0);
            if (c.nullChannel >= 0)
                data.outputs[0].channelBuffers32[c.nullChannel] = nullptr;
            EXPECT_EQ(processing->Process(data), kResultOk) << c.name;
            std::size_t untouched = 0;
            for (std::size_t bus = 0; bus < c.buses.size(); ++bus)
                for (int32 channel = 0; channel < c.buses[bus]; ++channel) {
                    // Process was given no pointer to this channel, so the builder's own buffer
                    // for it keeps the fill value. Counting it would report 256 untouched samples
                    // that no one could have written.
                    if (bus == 0 && channel == c.nullChannel)
                        continue;
                    for (std::size_t i = 0; i < 256; ++i)
                        untouched += builder.OutputSample(bus, static_cast<std::size_t>(channel), i) == kUntouched ? 1 : 0;
                }
            EXPECT_EQ(untouched, 0u) << c.name << ", block " << block;
        }
    }
}

// The rebufferer refuses a block with more output channels than the engine declared: the engine
// answers false and the host hears silence, not its own stale buffers.
TEST_F(Processing, AnEngineThatAnswersFalseYieldsSilence)
{
    // The engine declares one output channel while the host's bus has two, which is the mismatch
    // that triggers the refusal. Process still answers kResultOk, so the refusal reaches the host
    // only as silence.
    settings->outputs = 1;
    ASSERT_TRUE(Start());
    SetUp(48000.0);
    ProcessData& data = Block(256);
    EXPECT_EQ(processing->Process(data), kResultOk);
    EXPECT_TRUE(Silent(256)) << CountOutputs(256, kUntouched) << " samples left as the host gave them";
}

// A host that stops processing from another thread while a block runs (outside the rules, but
// hosts do it) must not shorten the running block: every frame of it is written.
TEST_F(Processing, StoppingFromAnotherThreadNeverShortensTheRunningBlock)
{
    std::atomic<std::int32_t> progress{0};
    // The engine sleeps in each block so that the stop has 20 ms to land while the block is still
    // running. Without the delay the block could be over before the other thread gets to
    // SetActive.
    settings->blockSleepMs = 20;
    settings->blockProgress = &progress;
    ASSERT_TRUE(Start());
    SetUp(48000.0);
    // Two engine blocks of 44 frames per host block of 88: the stop lands in the first one.
    ProcessData& data = Block(88);
    // Waits until the engine has reported progress, so the stop cannot come before the block has
    // begun. The loop ends only when an engine block runs; if Process never reached the engine,
    // the join below would not return.
    std::thread stopper([&] {
        while (progress.load() == 0)
            std::this_thread::yield();
        processing->SetActive(false);
    });
    EXPECT_EQ(processing->Process(data), kResultOk);
    stopper.join();
    // Looks only for samples left at 1.0 and does not ask for played input: latency may put
    // silence at the start, but no frame may keep what the host left there.
    EXPECT_EQ(CountOutputs(88, kUntouched), 0u);
}

TEST_F(Processing, SetUpWithDoubleSamplesIsRefusedButTheRateStillReachesEveryone)
{
    settings->feedbacks = 2;
    ASSERT_TRUE(Start()) << log.All();
    // The reference is kept across both set-ups below, so the test also relies on a new rate being
    // written into the existing streams and not into a fresh list.
    auto& streams = processing->GetProcessDataManager()->GetFeedbackStreams(0);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0]->GetSampleRate(), 0.0f) << "no rate before the host's set-up";

    SetUp(96000.0, kSample64);
    EXPECT_EQ(log.Count("AudioEffect::setupProcessing failed "), 1u) << log.All();
    EXPECT_EQ(SlotEngine()->setUpRate, 96000.0f);
    // The period follows the rate: 96000 x 0.030 = 2880 frames, and 44100 x 0.030 = 1323 after the
    // second set-up. It is updated even though the first set-up was refused for its sample size.
    EXPECT_EQ(processing->GetMixer()->GetPollPeriod(), 2880u) << "30 ms of audio";
    for (const auto& stream : streams)
        EXPECT_EQ(stream->GetSampleRate(), 96000.0f);

    SetUp(44100.0);
    // The count is still 1 because the 32-bit set-up was accepted and added no failure of its own.
    EXPECT_EQ(log.Count("AudioEffect::setupProcessing failed "), 1u);
    EXPECT_EQ(SlotEngine()->setUpRate, 44100.0f);
    EXPECT_EQ(processing->GetMixer()->GetPollPeriod(), 1323u);
}

// No description is loaded and InitProcessing is never called, so the controller has no mixer or
// manager. Each public call below has to cope with that and return normally.
TEST_F(Processing, SetUpBeforeInitialisationOnlyLogs)
{
    processing = std::make_unique<ControllerProcessing>(owner);
    ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
    processing->SetupProcessing(setup, true);
    EXPECT_EQ(log.Count("No plugin mixer at this stage "), 1u) << log.All();
    ProcessData& data = Block(32);
    EXPECT_EQ(processing->Process(data), kResultOk);
    EXPECT_TRUE(Silent(32)) << "nothing to process with: silence, not the host's stale buffers";
    EXPECT_EQ(processing->GetLatencySamples(), 0u);
    // Without a manager there is nothing to bind, and that counts as success, in the same way as
    // an empty slot does.
    EXPECT_TRUE(processing->BindSlotParameters(0));
    processing->SetSlotDisabled(true, 0);
    processing->PumpEngineOutputs();
}

TEST_F(Processing, AnEmptyBlockLeavesTheBuffersUntouched)
{
    ASSERT_TRUE(Start());
    SetUp(48000.0);
    EXPECT_FALSE(processing->WasProcessCalled());
    // Block fills the outputs even for zero frames, so the 256 samples checked below all start at
    // 1.0 and a single write among them would be noticed.
    ProcessData& data = Block(0);
    data.numSamples = 0;
    EXPECT_EQ(processing->Process(data), kResultOk);
    // The flag records that the host has called Process at all. An empty block sets it too,
    // although no engine block has run.
    EXPECT_TRUE(processing->WasProcessCalled());
    EXPECT_TRUE(Untouched(256));
    EXPECT_TRUE(SlotEngine()->blocks.empty());
    // A negative length is treated like an empty block. Used as an unsigned count it would turn
    // into a huge number of frames.
    data.numSamples = -5;
    EXPECT_EQ(processing->Process(data), kResultOk);
    EXPECT_TRUE(Untouched(256));

    // A block without output buses (a host flushing parameters) runs without writing anywhere.
    ProcessData& flush = Block(64);
    flush.numOutputs = 0;
    flush.outputs = nullptr;
    EXPECT_EQ(processing->Process(flush), kResultOk);
    // The same block again on the path that silences the outputs. That path must also accept a
    // null bus list, because it would otherwise write through it.
    owner.initialised = false;
    EXPECT_EQ(processing->Process(flush), kResultOk);
}

// An offline bounce's long block runs as consecutive pieces of at most 4096 frames: every frame
// is written, the engine blocks run on across the pieces, and each event lands on its own frame.
TEST_F(Processing, ABlockOverTheLimitRunsInPiecesAndItsEventsLandOnTheirFrames)
{
    ASSERT_TRUE(Start());
    SetUp(48000.0);
    constexpr int32 kFrames = 10000;
    // The later event is added first, yet the expected list is in time order. With pieces of 4096
    // frames, 4100 is frame 4 of the second piece and 9000 is frame 808 of the third (9000 -
    // 8192).
    host.inputEvents.AddNoteOn(9000, 60, 0.5f);
    host.inputEvents.AddNoteOff(4100, 60);
    ProcessData& tooLong = Block(kFrames);
    EXPECT_EQ(processing->Process(tooLong), kResultOk);
    EXPECT_EQ(CountOutputs(kFrames, kUntouched), 0u);
    // Allows 100 frames of delay on each channel, so at least 19800 of the 20000 samples must
    // equal the input. A piece lost or silenced in the middle would fall well below that.
    EXPECT_GE(CountOutputs(kFrames, kInput), 2u * (kFrames - 100)) << "the input passes after the engine's latency";
    EXPECT_EQ(log.Count("the requested buffer period is too high"), 0u) << log.All();

    const auto& blocks = SlotEngine()->blocks;
    // 227 whole engine blocks cover 9988 frames, and the last 12 frames do not fill another block.
    // Restarting at each piece would give 93 + 93 + 41 = 227 as well, so the event frames below
    // are what proves that the blocks run on.
    ASSERT_EQ(blocks.size(), static_cast<std::size_t>(kFrames / 44));
    std::vector<std::int64_t> eventFrames;
    for (std::size_t b = 0; b < blocks.size(); ++b)
        for (const auto& midi : blocks[b].midi)
            eventFrames.push_back(static_cast<std::int64_t>(b) * 44 + midi.mSampleOffset);
    EXPECT_EQ(eventFrames, (std::vector<std::int64_t>{4100, 9000}));
}

TEST_F(Processing, SilenceWhileTheControllerIsNotInitialisedOrAStateIsRestored)
{
    ASSERT_TRUE(Start());
    SetUp(48000.0);
    owner.initialised = false;
    ProcessData& first = Block(512);
    EXPECT_EQ(processing->Process(first), kResultOk);
    EXPECT_TRUE(Silent(512));
    // 512 frames hold 11 whole engine blocks of 44, so at least 10 shows that the engine kept
    // running while its output was replaced by silence.
    EXPECT_GE(SlotEngine()->blocks.size(), 10u) << "the engine ran all the same";

    owner.initialised = true;
    owner.restoring = true;
    // The count is taken just before the restoring block, because here, unlike above, the engine
    // must not be called at all.
    const std::size_t before = SlotEngine()->blocks.size();
    ProcessData& second = Block(512);
    EXPECT_EQ(processing->Process(second), kResultOk);
    EXPECT_TRUE(Silent(512));
    EXPECT_EQ(SlotEngine()->blocks.size(), before) << "the engine does not run while a state is restored";

    owner.restoring = false;
    ProcessData& third = Block(512);
    EXPECT_EQ(processing->Process(third), kResultOk);
    EXPECT_TRUE(Played(512));
}

TEST_F(Processing, WithoutAProcessContextBlocksPlayAndTheHoldStateUsesTheSetUpRate)
{
    ASSERT_TRUE(Start());
    SetUp(48000.0);
    processing->SetHoldState(0, ControllerProcessing::kHoldWaiting);
    EXPECT_EQ(processing->GetHoldState(0), ControllerProcessing::kHoldWaiting);
    // 50 ms at 48 kHz is 2400 frames; the context, when there is one, claims another rate.
    struct Step
    {
        int32 frames;
        bool context;
        std::int32_t state;
    };
    // The frames add up to 1001 + 999 + 399 = 2399, one short of 2400, and the single frame after
    // them changes the state from 1 to 2. Had the count used the context's 8000 Hz, 50 ms would be
    // 400 frames and the first block would already have changed it.
    const Step steps[] = {{1001, false, 1}, {999, true, 1}, {399, false, 1}, {1, false, 2}, {333, true, 2}};
    for (const Step& step : steps) {
        ProcessData& data = Block(step.frames, step.context, 8000.0);
        ASSERT_EQ(processing->Process(data), kResultOk);
        EXPECT_EQ(processing->GetHoldState(0), step.state) << step.frames;
    }
    // While the slot is held for a load, the output has faded out (in 10 ms); once the load has
    // ended (idle again) the blocks play at full level.
    EXPECT_TRUE(Silent(333));

    // Idle and released slots are left alone; a reset to idle restarts the count.
    processing->SetHoldState(0, ControllerProcessing::kHoldIdle);
    // 3000 frames are more than the 2400 a waiting slot needs, so an idle slot that was counted by
    // mistake would have changed state by the end of this block.
    ProcessData& idle = Block(3000, false);
    ASSERT_EQ(processing->Process(idle), kResultOk);
    EXPECT_EQ(processing->GetHoldState(0), ControllerProcessing::kHoldIdle);
    EXPECT_TRUE(Played(3000));
    processing->SetHoldState(0, ControllerProcessing::kHoldWaiting);
    // One frame less than the full wait. Frames carried over from the earlier steps would complete
    // it within this block, so the state staying at waiting shows that the count began again at
    // zero.
    ProcessData& short1 = Block(2399, false);
    ASSERT_EQ(processing->Process(short1), kResultOk);
    EXPECT_EQ(processing->GetHoldState(0), ControllerProcessing::kHoldWaiting);
}

TEST_F(Processing, TheHoldStateOnlyCountsProcessedBlocks)
{
    ASSERT_TRUE(Start());
    SetUp(48000.0);
    processing->SetHoldState(0, ControllerProcessing::kHoldWaiting);
    owner.restoring = true;
    // 4096 frames would be enough to end the wait of 2400, but a block skipped during a restore
    // does not move the count. The hold then still gets its full time of processed audio
    // afterwards.
    ProcessData& data = Block(4096);
    ASSERT_EQ(processing->Process(data), kResultOk);
    EXPECT_EQ(processing->GetHoldState(0), ControllerProcessing::kHoldWaiting);
}

TEST_F(Processing, AnExceptionInsideTheBlockZeroesEveryOutputAndAnswersFalse)
{
    ASSERT_TRUE(Start());
    SetUp(48000.0);
    // Runs a normal block first, so the silence checked later cannot come from an engine that had
    // not yet produced any sound.
    ProcessData& warm = Block(256);
    ASSERT_EQ(processing->Process(warm), kResultOk);
    ASSERT_TRUE(Played(256));

    // The owner throws when Process asks whether the controller is initialised, so the exception
    // arises inside the block and not in the engine. It must be caught there, since it may not
    // travel into the host.
    owner.throwWhenAskedInitialised = true;
    ProcessData& data = Block(256);
    EXPECT_EQ(processing->Process(data), kResultFalse);
    EXPECT_TRUE(Silent(256)) << "no engine output and no stale host buffer reaches the host";
    EXPECT_EQ(log.Count("Unknown error in BaseProcessr process"), 1u) << log.All();

    owner.throwWhenAskedInitialised = false;
    // The exception leaves no lasting state behind: the next block plays without a new set-up.
    ProcessData& after = Block(256);
    EXPECT_EQ(processing->Process(after), kResultOk);
    EXPECT_TRUE(Played(256));
}

TEST_F(Processing, LatencyComesFromTheEngine)
{
    struct Case
    {
        std::int32_t version;
        std::int32_t blockSize;
        std::uint32_t expected;
    };
    // The expected latency equals the engine's block size for each of the three engine versions.
    // The sizes differ from row to row, so a value kept from the previous engine would show up.
    for (const Case& c : {Case{5, 64, 64u}, Case{4, 32, 32u}, Case{3, 128, 128u}}) {
        processing.reset();
        Reset();
        settings->version = c.version;
        settings->blockSize = c.blockSize;
        ASSERT_TRUE(Start()) << log.All();
        SetUp(48000.0);
        EXPECT_EQ(processing->GetLatencySamples(), c.expected) << "version " << c.version;
    }
}

TEST_F(Processing, BindingSkipsEmptySlotsAndSlotsBeyondTheLast)
{
    ASSERT_TRUE(Start());
    // Start has already bound slot 0, which accounts for the one message. The later checks expect
    // the count to stay at 1, since slots without an engine or outside the range answer true
    // without binding anything.
    EXPECT_EQ(log.Count("[XML] Binding between vst3 and engine parameters OK"), 1u);
    EXPECT_TRUE(processing->BindSlotParameters(1)) << "empty slot";
    EXPECT_TRUE(processing->BindSlotParameters(3));
    EXPECT_TRUE(processing->BindSlotParameters(-1));
    EXPECT_EQ(log.Count("[XML] Binding between vst3 and engine parameters OK"), 1u);
    // The engine is still loaded, but the owner now reports kind 0 for the slot. That alone makes
    // the binding skip it, so the owner's kind is what decides.
    owner.kinds[0] = 0;
    EXPECT_TRUE(processing->BindSlotParameters(0));
    EXPECT_EQ(log.Count("[XML] Binding between vst3 and engine parameters OK"), 1u);
}

TEST_F(Processing, DisablingSlotZeroSilencesItAndReEnablingPlaysAgain)
{
    ASSERT_TRUE(Start("<param name=\"Param0\"/><param name=\"MultiCore\" processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\"/>"));
    SetUp(48000.0);
    std::uint32_t index = 0;
    ASSERT_TRUE(controller.proxy.GetParamIndexFromName(0, "MultiCore", index));
    // The index depends on the order in which parameters are declared, so it is looked up by name
    // and combined with slot 0 into the id that the owner is asked for.
    owner.multiCoreId = MakeParamId(0, index);
    controller.values[owner.multiCoreId] = Kestova::WrapperLib::ParamValue(1.0f);
    processing->SetSlotDisabled(true, 0);
    EXPECT_EQ(processing->GetPlugInsManager()->GetSlotState(0), PlugInsManager::kSlotDisabled);
    ProcessData& disabled = Block(256);
    ASSERT_EQ(processing->Process(disabled), kResultOk);
    // The very first block after disabling must be exactly zero over all 256 frames.
    EXPECT_TRUE(Silent(256)) << "a disabled slot 0 does not play";
    processing->SetSlotDisabled(false, 0);
    EXPECT_EQ(processing->GetPlugInsManager()->GetSlotState(0), PlugInsManager::kSlotIdle);
    ProcessData& enabled = Block(256);
    ASSERT_EQ(processing->Process(enabled), kResultOk);
    EXPECT_TRUE(Played(256));
}

// Stream parameters hold addresses of this process's buffers: the set-up hands them over, and
// they are never saved, loaded or recorded for undo.
TEST_F(Processing, StreamParametersGetTheirBufferAddressAndAreNeverSaved)
{
    settings->feedbacks = 2;
    // ScopeB is declared before ScopeA but asks for stream 1, so matching by order of declaration
    // would swap the two addresses. ScopeB also asks to be saved, which the stream attribute has
    // to override.
    ASSERT_TRUE(Start("<param name=\"Param0\"/>",
                      "<param name=\"ScopeB\" datasize=\"8\" stream=\"1\" savedinstate=\"1\" savedinpreset=\"1\" "
                      "processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\"/>"
                      "<param name=\"ScopeA\" datasize=\"8\" stream=\"0\" processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\"/>"))
        << log.All();
    SetUp(48000.0);
    auto& streams = processing->GetProcessDataManager()->GetFeedbackStreams(0);
    ASSERT_EQ(streams.size(), 2u);
    for (const auto& [name, stream] : {std::pair{"ScopeA", 0}, std::pair{"ScopeB", 1}}) {
        SCOPED_TRACE(name);
        std::uint32_t index = 0;
        ASSERT_TRUE(controller.proxy.GetParamIndexFromName(0, name, index));
        const auto sent = owner.SentTo(MakeParamId(0, index));
        // One value per parameter: the address is sent once, and its origin is the engine and not
        // the user.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].origin, kOriginEngine);
        ASSERT_EQ(sent[0].value.GetByteCount(), 8u);
        const void* address = nullptr;
        // The address travels as 8 raw bytes, the size of a pointer on a 64-bit platform. It is
        // copied out with memcpy because the byte buffer need not be aligned for a pointer.
        std::memcpy(&address, sent[0].value.GetDataBytes(), sizeof(address));
        EXPECT_EQ(address, streams[static_cast<std::size_t>(stream)].get());

        const ParamDescriptor& desc = controller.proxy.GetDescriptor(0, index);
        // The flags are tested one at a time, so a failure names the storage path that is still
        // open. The second list holds those that must be set, so that loading and undo leave the
        // address alone.
        for (const std::uint32_t flag : {kSavedInState, kSavedInPreset, kSavedInPrefFile, kSavedInPresetIfUserChangeMacro})
            EXPECT_FALSE(desc.HasStorageFlag(flag)) << flag;
        for (const std::uint32_t flag : {kIgnoreOnLoad, kHistoryIgnoreFromUI, kHistoryIgnoreFromProcessor})
            EXPECT_TRUE(desc.HasStorageFlag(flag)) << flag;
    }
    std::uint32_t plain = 0;
    ASSERT_TRUE(controller.proxy.GetParamIndexFromName(0, "Param0", plain));
    EXPECT_TRUE(controller.proxy.GetDescriptor(0, plain).HasStorageFlag(kSavedInPreset)) << "other parameters keep theirs";
}

TEST_F(Processing, TwoParametersOnOneStreamAreRefused)
{
    settings->feedbacks = 1;
    ASSERT_TRUE(Start("<param name=\"Param0\"/>",
                      "<param name=\"ScopeA\" datasize=\"8\" stream=\"0\" processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\"/>"
                      "<param name=\"ScopeB\" datasize=\"8\" stream=\"0\" processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\"/>"))
        << log.All();
    // Called directly, the check throws on the duplicate stream id. The same problem found during
    // SetUp is only logged, because a host's set-up call must not end in an exception.
    EXPECT_THROW(processing->ConnectParameterStreams(0), Kestova::CException);
    SetUp(48000.0);
    EXPECT_GE(log.Count("Multiple streams define the same id for their \"stream\" attribute."), 1u) << log.All();
}

TEST_F(Processing, EngineOutputsReachParametersOnlyWhenTheyChangeAndNotDuringAPresetLoad)
{
    ASSERT_TRUE(Start("<param name=\"Param0\" enginelistener=\"1\"/><param name=\"Param3\" enginelistener=\"1\"/>"))
        << log.All();
    SetUp(48000.0);
    std::uint32_t index = 0;
    ASSERT_TRUE(controller.proxy.GetParamIndexFromName(0, "Param3", index));
    const std::uint32_t id = MakeParamId(0, index);
    PlugInHandler& handler = *processing->GetPlugInsManager()->GetHandler(0);
    SlotEngine()->values[3] = 0.75f;
    // The engine's 0.75 is in its own scale, so the expected value goes through the handler's
    // conversion. The next check makes sure the result differs from the default, as only a change
    // is passed on.
    const float expected = handler.ScaleIProcessorValueToParam(controller.proxy.GetDescriptor(0, index), 0.75f);
    ASSERT_NE(expected, controller.proxy.GetDescriptor(0, index).mDefaultValue.GetFloat());

    owner.presetLoading = true;
    // Polls by hand in place of the audio side, so the test decides exactly when a set of engine
    // values becomes ready for the pump.
    ASSERT_TRUE(processing->GetPlugInsManager()->PollEngineListeners(0));
    processing->PumpEngineOutputs();
    EXPECT_TRUE(owner.SentTo(id).empty());
    EXPECT_TRUE(processing->GetPlugInsManager()->AreValuesReady()) << "nothing swapped during the load";

    owner.presetLoading = false;
    // No new poll is needed: the values that stayed ready during the load are delivered by the
    // first pump after it, so the change is delayed and not lost.
    processing->PumpEngineOutputs();
    const auto sent = owner.SentTo(id);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].origin, kOriginEngine);
    EXPECT_FLOAT_EQ(sent[0].value.GetFloat(), expected);

    ASSERT_TRUE(processing->GetPlugInsManager()->PollEngineListeners(0));
    processing->PumpEngineOutputs();
    // SentTo collects over the whole test, so a size still at 1 means that the second poll and
    // pump sent nothing.
    EXPECT_EQ(owner.SentTo(id).size(), 1u) << "an unchanged value is not applied again";
}

// Display-only outputs (internal, not saved) reach their parameters only while the slot's editor is shown;
// data outputs go over as they are.
TEST_F(Processing, DisplayOnlyOutputsNeedTheEditorAndDataOutputsPassUnchanged)
{
    settings->dataReportSize = 8;
    ASSERT_TRUE(Start("<param name=\"Param0\"/>",
                      "<param name=\"Param3\" enginelistener=\"1\" savedinstate=\"0\" savedinpreset=\"0\"/>"
                      "<param name=\"Param1\" datasize=\"8\" enginelistener=\"1\"/>"))
        << log.All();
    SetUp(48000.0);
    std::uint32_t meter = 0;
    std::uint32_t blob = 0;
    ASSERT_TRUE(controller.proxy.GetParamIndexFromName(0, "Param3", meter));
    ASSERT_TRUE(controller.proxy.GetParamIndexFromName(0, "Param1", blob));
    SlotEngine()->values[3] = 0.75f;
    PlugInsManager& engines = *processing->GetPlugInsManager();

    // Two separate switches are involved. This one lets the poll collect display-only values,
    // while SetSlotGuiVisible below lets the pump hand them on; with only this one set, the meter
    // value is read but not delivered.
    controller.guiVisible[0] = true; // the poll reads the display-only list
    ASSERT_TRUE(engines.PollEngineListeners(0));
    processing->PumpEngineOutputs();
    EXPECT_TRUE(owner.SentTo(MakeParamId(0, meter)).empty()) << "editor hidden";
    const auto data = owner.SentTo(MakeParamId(0, blob));
    ASSERT_EQ(data.size(), 1u);
    ASSERT_EQ(data[0].value.GetByteCount(), 8u);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(data[0].value.GetDataBytes()[i], 0x5A) << i;

    processing->SetSlotGuiVisible(0, true);
    EXPECT_TRUE(processing->IsSlotGuiVisible(0));
    ASSERT_TRUE(engines.PollEngineListeners(0));
    processing->PumpEngineOutputs();
    // The engine value has been 0.75 since before the first poll, and it still arrives now. A
    // value held back while the editor was hidden must therefore not count as already sent.
    EXPECT_EQ(owner.SentTo(MakeParamId(0, meter)).size(), 1u) << "editor shown";
    EXPECT_FALSE(processing->IsSlotGuiVisible(3));
}

} // namespace
} // namespace ProcessingTest

namespace ProcessingTest {
namespace {

// What the audio thread only counts is logged by the message thread's pump: an engine block that
// threw is reported once, with the count of what is new since the last report.
TEST_F(Processing, ThePumpLogsEngineExceptionsTheAudioThreadCounted)
{
    // The engine module's settings, before the slot loads the same module and makes its engine.
    void* engine = dlopen(ZEPH_FAKE_ENGINE_MODULE, RTLD_NOW);
    ASSERT_NE(engine, nullptr) << dlerror();
    using Accessor = ZephTest::FakeEngineSettings* (*)();
    // This local accessor hides the fixture's `settings` member, hence the call syntax below.
    // Opening a module that is already loaded gives the same instance, so the settings changed
    // here are the ones the slot's engine reads.
    auto settings = reinterpret_cast<Accessor>(dlsym(engine, "zeph_fake_engine_settings"));
    ASSERT_NE(settings, nullptr);
    settings()->throwInProcess = true;
    ASSERT_TRUE(Start());
    SetUp(48000.0);
    // Three blocks of 256 frames span many engine blocks of 44, yet the pump must gather the
    // failures into one message and not write a line for each.
    for (int block = 0; block < 3; ++block)
        processing->Process(Block(256));
    processing->PumpEngineOutputs();
    EXPECT_EQ(log.Count("exceptions while processing"), 1u) << log.All();
    processing->PumpEngineOutputs();
    EXPECT_EQ(log.Count("exceptions while processing"), 1u) << "only what is new is reported:\n" << log.All();
    // The settings belong to the module and not to one engine, so the flag is cleared before it
    // can affect another user of the same module. The controller and its engine go before the test
    // gives up its handle on the module.
    settings()->throwInProcess = false;
    processing.reset();
    dlclose(engine);
}

// The functions' traces: each tick that brings the engine's values adds the reported output of
// "Func<k>_OutputValue" to the function's window and writes the whole window, the last
// kTraceWindow values oldest first, into "Func<k>_OutputTrace", while the slot's editor shows.
// A window starts full of the first value; hidden and shown again it starts over.
TEST_F(Processing, EachTickTracesTheFunctionsReportedOutputWhileTheEditorShows)
{
    // Func1_OutputValue takes its value from the engine's Param3, so writing values[3] below feeds
    // the trace. The trace's 604 bytes are room for 151 floats of 4 bytes.
    ASSERT_TRUE(Start("<param name=\"Param0\"/>",
                      "<param name=\"Func1_OutputValue\" processor_paramname=\"Param3\" enginelistener=\"1\" "
                      "savedinstate=\"0\" savedinpreset=\"0\"/>"
                      "<param name=\"Func1_OutputTrace\" datasize=\"604\" processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\" "
                      "savedinstate=\"0\" savedinpreset=\"0\"/>"))
        << log.All();
    SetUp(48000.0);
    std::uint32_t source = 0;
    std::uint32_t trace = 0;
    ASSERT_TRUE(controller.proxy.GetParamIndexFromName(0, "Func1_OutputValue", source));
    ASSERT_TRUE(controller.proxy.GetParamIndexFromName(0, "Func1_OutputTrace", trace));
    const std::uint32_t sourceId = MakeParamId(0, source);
    const std::uint32_t traceId = MakeParamId(0, trace);
    PlugInsManager& engines = *processing->GetPlugInsManager();
    constexpr std::size_t kWindow = ControllerProcessing::kTraceWindow;
    static_assert(kWindow == ControllerProcessing::kTraceHistory + 1);
    const auto samplesOf = [](const Kestova::WrapperLib::ParamValue& value) {
        std::vector<float> samples(value.GetByteCount() / sizeof(float));
        std::memcpy(samples.data(), value.GetDataBytes(), samples.size() * sizeof(float));
        return samples;
    };

    // Editor hidden: no trace.
    ASSERT_TRUE(engines.PollEngineListeners(0));
    processing->PumpEngineOutputs();
    EXPECT_TRUE(owner.SentTo(traceId).empty());

    controller.guiVisible[0] = true;
    processing->SetSlotGuiVisible(0, true);
    // A known shape: a triangle with a flat top over 40 ticks, repeated for more ticks than the
    // window holds, as the engine reports it.
    std::vector<float> reported;
    for (int tick = 0; tick < 200; ++tick) {
        const int t = tick % 40;
        // Rises from 0 at tick 0 to 1 at tick 15, stays there up to tick 25 (15 / 15) and falls to
        // 1/15 at tick 39. The flat part checks that unchanged values still add samples to the
        // trace.
        const float shape = t < 15 ? static_cast<float>(t) / 15.0f : (t < 25 ? 1.0f : static_cast<float>(40 - t) / 15.0f);
        SlotEngine()->values[3] = shape;
        ASSERT_TRUE(engines.PollEngineListeners(0));
        processing->PumpEngineOutputs();
        const auto sent = owner.SentTo(sourceId);
        ASSERT_FALSE(sent.empty());
        // The source parameter is sent only when its value changes, so on the flat top nothing new
        // arrives. The last value sent is then still the current one, which keeps `reported` at
        // one entry per tick.
        reported.push_back(sent.back().value.GetFloat());
    }
    const auto traced = owner.SentTo(traceId);
    ASSERT_EQ(traced.size(), reported.size()) << "one block a tick, the flat top too";
    for (std::size_t i = 0; i < traced.size(); ++i) {
        ASSERT_EQ(traced[i].value.GetByteCount(), kWindow * sizeof(float)) << "tick " << i;
        EXPECT_EQ(traced[i].origin, kOriginEngine);
        // The window ending at tick i: the values reported up to it, the first one standing in
        // for the ticks before the editor showed.
        const std::vector<float> samples = samplesOf(traced[i].value);
        for (std::size_t j = 0; j < kWindow; ++j) {
            // The newest sample, j = kWindow - 1, gives at = i, and each step back in j is one
            // tick earlier. At tick 0 no index exceeds 0, so the whole window equals the first
            // value. The arithmetic is signed because early ticks go below zero, which size_t
            // would wrap to a huge index.
            const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(i + j + 1) - static_cast<std::ptrdiff_t>(kWindow);
            ASSERT_FLOAT_EQ(samples[j], reported[static_cast<std::size_t>(std::max<std::ptrdiff_t>(at, 0))])
                << "tick " << i << ", sample " << j;
        }
    }
    // Guards against a trace that matches only because the reported values never moved: tick 14 is
    // near the top of the ramp and tick 0 at its bottom.
    EXPECT_GT(reported[14], reported[0]);
    // A tick that brought nothing new adds no sample.
    processing->PumpEngineOutputs();
    EXPECT_EQ(owner.SentTo(traceId).size(), reported.size());
    // Hidden and shown again: the window starts over, full of the value of its first tick.
    processing->SetSlotGuiVisible(0, false);
    ASSERT_TRUE(engines.PollEngineListeners(0));
    processing->PumpEngineOutputs();
    processing->SetSlotGuiVisible(0, true);
    // A value away from the end of the triangle, so samples left over from the old window would
    // differ from it and fail the comparison below.
    SlotEngine()->values[3] = 0.25f;
    ASSERT_TRUE(engines.PollEngineListeners(0));
    processing->PumpEngineOutputs();
    ASSERT_EQ(owner.SentTo(traceId).size(), reported.size() + 1);
    const float restarted = owner.SentTo(sourceId).back().value.GetFloat();
    const std::vector<float> samples = samplesOf(owner.SentTo(traceId).back().value);
    ASSERT_EQ(samples.size(), kWindow);
    for (const float sample : samples)
        EXPECT_FLOAT_EQ(sample, restarted);
}

} // namespace
} // namespace ProcessingTest
