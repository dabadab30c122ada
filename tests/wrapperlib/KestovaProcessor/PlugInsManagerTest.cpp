// Engine slots: slot counts, filling and emptying slots, library look-up, disabling a slot
// against a running block, engine-listener polling and the hand-over to the controller.
#include "wrapperlib/KestovaProcessor/EngineSlotsSupport.h"
#include "wrapperlib/KestovaProcessor/HostRig.h"

#include <dlfcn.h>

#include <filesystem>
#include <thread>
#include <vector>

namespace EngineSlotsTest {
namespace {

class Slots : public Fixture
{
protected:
    // One host block of `frames` through the slot's handler, as the audio thread runs it.
    bool RunBlock(std::int32_t slot, std::int32_t frames)
    {
        std::vector<std::vector<float>> buffers(4, std::vector<float>(static_cast<std::size_t>(frames), 0.0f));
        float* inputs[2] = {buffers[0].data(), buffers[1].data()};
        float* outputs[2] = {buffers[2].data(), buffers[3].data()};
        Kestova::Processor::KestovaProcessData data;
        data.mFrames = frames;
        data.mInputs = inputs;
        data.mInputsNb = 2;
        data.mOutputs = outputs;
        data.mOutputsNb = 2;
        data.mSampleRate = 44100.0f;
        if (!manager->TryBeginSlotProcessing(slot))
            return false;
        manager->GetHandler(slot)->Process(&data);
        manager->EndSlotProcessing(slot);
        return true;
    }

    std::string Module() const { return ProcessorElement("Synth", ZEPH_FAKE_ENGINE_MODULE, true); }

    // Engines hold these until the manager goes, after the test body.
    std::atomic<std::int32_t> terminations{0};
    std::atomic<std::int32_t> progress{0};
};

TEST_F(Slots, OneProcessorGivesOneSlotOtherCountsThree)
{
    const std::string second = ProcessorElement("Fx", ZEPH_FAKE_PRE_ENGINE_MODULE, false);
    struct Case
    {
        const char* name;
        std::string processors;
        std::int32_t slots;
    };
    const Case cases[] = {{"none", "", 3}, {"one", Module(), 1}, {"two", Module() + second, 3}};
    for (const Case& c : cases) {
        Reset();
        if (!c.processors.empty()) {
            ASSERT_TRUE(Load(Description(c.processors, "<param name=\"A\"/>"))) << c.name;
        }
        PlugInsManager slots;
        EXPECT_TRUE(slots.Init(&controller)) << c.name;
        EXPECT_EQ(slots.GetSlotCount(), c.slots) << c.name;
    }
}

TEST_F(Slots, LoadingFillsSlotZeroAndEmptyingTerminatesTheEngine)
{
    settings->terminations = &terminations;
    ASSERT_TRUE(Load(Description(Module(), "<param name=\"A\"/>")));
    ASSERT_TRUE(Start());
    ASSERT_NE(manager->GetHandler(0), nullptr);
    EXPECT_EQ(manager->GetHandler(0)->GetName(), "FakeEngine");
    EXPECT_EQ(manager->GetSlotProcessorId(0), 0);
    EXPECT_TRUE(manager->NeedsBinding(0));

    EXPECT_TRUE(manager->InitSlot(-1, 0, 0));
    EXPECT_EQ(manager->GetHandler(0), nullptr);
    EXPECT_EQ(manager->GetSlotProcessorId(0), -1);
    EXPECT_EQ(terminations.load(), 1);

    EXPECT_FALSE(manager->InitSlot(0, 3, 0));
    EXPECT_TRUE(Logged("invalid processor slot id:3"));
    // One processor counts one slot until a part slot takes an engine of it, and again once the
    // part is emptied.
    EXPECT_EQ(manager->GetSlotCount(), 1);
    EXPECT_TRUE(manager->InitSlot(0, 1, 0));
    EXPECT_NE(manager->GetHandler(1), nullptr);
    EXPECT_EQ(manager->GetSlotCount(), 3);
    EXPECT_EQ(manager->GetEngineCount(), 1);
    EXPECT_TRUE(manager->InitSlot(-1, 1, 0));
    EXPECT_EQ(manager->GetHandler(1), nullptr);
    EXPECT_EQ(manager->GetSlotCount(), 1);
    EXPECT_EQ(manager->GetEngineCount(), 0);
    EXPECT_EQ(manager->GetSlotState(1), PlugInsManager::kSlotIdle) << "the emptied slot is left as it was";
    EXPECT_EQ(terminations.load(), 2);
    EXPECT_FALSE(manager->InitSlot(5, 0, 0));
    EXPECT_TRUE(Logged("invalid processorid 5 for mPlugInFactories"));
    EXPECT_EQ(manager->GetSlotProcessorId(0), -1) << "a failed load names no other processor";

    EXPECT_TRUE(manager->InitSlot(0, 0, 51));
    EXPECT_NE(manager->GetHandler(0), nullptr);
    EXPECT_TRUE(manager->NeedsBinding(0));

    // An engine that fails to start leaves the slot as it was: still empty, and its binding's
    // processor is still none.
    settings->initFails = true;
    EXPECT_FALSE(manager->InitSlot(0, 1, 0));
    EXPECT_TRUE(Logged("could not init the engine"));
    EXPECT_EQ(manager->GetHandler(1), nullptr);
    EXPECT_EQ(manager->GetSlotProcessorId(1), -1);
    EXPECT_EQ(manager->GetSlotProcessorId(0), 0);
}

TEST_F(Slots, WithoutAControllerNoSlotIsFilled)
{
    ASSERT_TRUE(Load(Description(Module(), "<param name=\"A\"/>")));
    PlugInsManager slots;
    EXPECT_TRUE(slots.Init(nullptr));
    EXPECT_FALSE(slots.LoadPlugInsFactories());
    EXPECT_EQ(slots.GetHandler(0), nullptr);
}

TEST_F(Slots, ALeadingDotSlashIsDroppedWhenThePathIsNotFound)
{
    auto& table = *ProcessorDescriptors::GetInstance();
    ASSERT_TRUE(table.AddProcessor(std::string("./") + ZEPH_FAKE_ENGINE_MODULE, "Synth", true));
    ASSERT_TRUE(Start());
    EXPECT_NE(manager->GetHandler(0), nullptr);

    Reset();
    ASSERT_TRUE(ProcessorDescriptors::GetInstance()->AddProcessor("./no/such/engine.so", "Synth", true));
    manager = std::make_unique<PlugInsManager>(EngineFolder());
    ASSERT_TRUE(manager->Init(&controller));
    EXPECT_FALSE(manager->LoadPlugInsFactories());
    EXPECT_TRUE(Logged("unable to find lib: ./no/such/engine.so"));
    EXPECT_TRUE(Logged("could not load the engine "));
    EXPECT_EQ(manager->GetHandler(0), nullptr);
}

// The engine is looked for in the engine folder only: not in the folder the description names,
// not in the current folder.
TEST_F(Slots, TheEngineIsLoadedFromTheEngineFolderOnly)
{
    ZephTest::ScratchFolder named;   // the folder the description names
    ZephTest::ScratchFolder current; // the process's current folder
    ZephTest::ScratchFolder engines; // the engine folder
    for (const auto* folderPath : {&named, &current})
        std::filesystem::copy_file(ZEPH_FAKE_ENGINE_MODULE, folderPath->Path() / "libPlanted.so");
    ZephTest::ScopedCurrentFolder inCurrent(current.Path());
    const std::string description =
        Description(ProcessorElement("Synth", (named.Path() / "Planted.so").string(), true), "<param name=\"A\"/>");

    struct Case
    {
        const char* name;
        bool inEngineFolder;
        bool loaded;
    };
    for (const Case& c : {Case{"planted elsewhere only", false, false}, Case{"in the engine folder", true, true}}) {
        SCOPED_TRACE(c.name);
        Reset();
        log.Clear();
        if (c.inEngineFolder)
            std::filesystem::copy_file(ZEPH_FAKE_ENGINE_MODULE, engines.Path() / "Planted.so");
        ASSERT_TRUE(Load(description));
        manager = std::make_unique<PlugInsManager>(engines.Path().string());
        ASSERT_TRUE(manager->Init(&controller));
        EXPECT_EQ(manager->LoadPlugInsFactories(), c.loaded) << log.All();
        EXPECT_EQ(manager->GetHandler(0) != nullptr, c.loaded);
        EXPECT_EQ(Logged("Loading PlugIn " + (engines.Path() / "Planted.so").string()), c.loaded);
        EXPECT_EQ(Logged("unable to find lib: "), !c.loaded);
        for (const auto* planted : {&named, &current}) {
            const std::string path = (planted->Path() / "libPlanted.so").string();
            EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << path;
        }
        manager.reset();
    }
}

TEST_F(Slots, WithoutAnEngineFolderThePluginModulesOwnFolderIsUsed)
{
    EXPECT_EQ(PlugInsManager().GetEngineFolder(), PluginLibraryFolder());
    EXPECT_EQ(PlugInsManager("/opt/engines").GetEngineFolder(), "/opt/engines/");
}

TEST_F(Slots, ASecondLoadLoadsNothing)
{
    ASSERT_TRUE(Load(Description(Module(), "<param name=\"A\"/>")));
    ASSERT_TRUE(Start());
    PlugInHandler* first = manager->GetHandler(0);
    EXPECT_TRUE(manager->LoadPlugInsFactories());
    EXPECT_TRUE(Logged("Plugins already loaded, no need to reload"));
    EXPECT_EQ(manager->GetHandler(0), first);
}

TEST_F(Slots, DisablingWaitsForTheBlockInProgressAndNotForAnIdleSlot)
{
    settings->blockSleepMs = 50;
    settings->blockProgress = &progress;
    ASSERT_TRUE(Load(Description(Module(), "<param name=\"A\"/>")));
    ASSERT_TRUE(Start());

    std::thread audio([&] { RunBlock(0, 44); });
    while (progress.load() == 0)
        std::this_thread::yield();
    manager->SetSlotDisabled(true, 0);
    const std::int32_t seenOnReturn = progress.load();
    audio.join();
    EXPECT_EQ(seenOnReturn, progress.load()) << "returned while the engine was inside its block";
    EXPECT_EQ(seenOnReturn % 2, 0);
    EXPECT_EQ(manager->GetSlotState(0), PlugInsManager::kSlotDisabled);
    EXPECT_FALSE(RunBlock(0, 44)) << "a disabled slot is not processed";

    manager->SetSlotDisabled(false, 0);
    EXPECT_EQ(manager->GetSlotState(0), PlugInsManager::kSlotIdle);
    const std::int32_t before = progress.load();
    manager->SetSlotDisabled(true, 0); // idle: nothing to wait for
    EXPECT_EQ(manager->GetSlotState(0), PlugInsManager::kSlotDisabled);
    EXPECT_EQ(progress.load(), before);
    manager->SetSlotDisabled(true, 0); // already disabled: returns instead of waiting for idle
    EXPECT_EQ(manager->GetSlotState(0), PlugInsManager::kSlotDisabled);
    manager->SetSlotDisabled(false, 0);
    EXPECT_TRUE(RunBlock(0, 44));
    EXPECT_GT(progress.load(), before);
}

// Bind slot 0 over the same engine names the binding tests use.
const char* const kNames[] = {"PresetLoading", "VST3_CtrlAllSoundsOff", "Cutoff", "Mode", "Quiet", "Meter", "Blob", "Small"};
const std::int32_t kValuesNb[] = {0, 0, 0, 3, 0, 0, 0, 0};

class Listeners : public Slots
{
protected:
    void SetUp() override
    {
        Slots::SetUp();
        settings->names = kNames;
        settings->nameCount = 8;
        settings->valuesNb = kValuesNb;
        settings->parameterCount = 8;
        ASSERT_TRUE(Load(Description(Module(),
                                     "<param name=\"Quiet\" ignoreonload=\"1\" enginelistener=\"1\"/>",
                                     "<param name=\"Meter\" enginelistener=\"1\" savedinstate=\"0\" savedinpreset=\"0\"/>"
                                     "<param name=\"Blob\" datasize=\"32\" enginelistener=\"1\"/>"
                                     "<param name=\"Small\" datasize=\"8\" enginelistener=\"1\"/>")));
        ASSERT_TRUE(Start());
        ASSERT_TRUE(manager->BindParameters(0, 1));
    }

    const EngineListenerRecord& Record(const EngineListenerLists& lists, std::size_t list, const std::string& name)
    {
        const auto index = InstrumentParamDescArray::GetInstance()->At(0)->FindParamIndex(name);
        for (const EngineListenerRecord& record : lists[list]) {
            if (index && record.descriptorIndex == *index)
                return record;
        }
        ADD_FAILURE() << name << " not in list " << list;
        static const EngineListenerRecord none;
        return none;
    }
};

TEST_F(Listeners, PollingReadsListOneOnlyWhileTheEditorIsShown)
{
    ZephTest::FakeEngine* engine = Engine();
    engine->values[4] = 0.5f; // Quiet
    engine->values[5] = 0.75f; // Meter
    ASSERT_TRUE(manager->PollEngineListeners(0));
    const EngineListenerLists& audio = manager->GetAudioListeners(0);
    EXPECT_EQ(Record(audio, 0, "Quiet").value.GetFloat(), 0.5f);
    EXPECT_NE(Record(audio, 1, "Meter").value.GetFloat(), 0.75f);
    controller.guiVisible[0] = true;
    ASSERT_TRUE(manager->PollEngineListeners(0));
    EXPECT_EQ(Record(audio, 1, "Meter").value.GetFloat(), 0.75f);
    EXPECT_FALSE(manager->PollEngineListeners(1)) << "no such slot";
}

TEST_F(Listeners, APolledRecordNeverClaimsMoreBytesThanItHolds)
{
    struct Case
    {
        const char* name;
        std::uint32_t reported;
        std::uint32_t blobSize;  // 32 bytes on the heap
        std::uint32_t smallSize; // 8 bytes in place, room for 16
    };
    const Case cases[] = {
        {"larger than both", 64, 32, 8}, {"fits the heap record only", 24, 24, 8}, {"fits both", 12, 12, 12}};
    for (const Case& c : cases) {
        Engine()->reportedDataSize = c.reported;
        ASSERT_TRUE(manager->PollEngineListeners(0)) << c.name;
        const EngineListenerLists& audio = manager->GetAudioListeners(0);
        const EngineListenerRecord& blob = Record(audio, 0, "Blob");
        const EngineListenerRecord& small = Record(audio, 0, "Small");
        EXPECT_EQ(blob.size, c.blobSize) << c.name;
        EXPECT_LE(blob.size, blob.value.GetByteCount()) << c.name;
        EXPECT_EQ(small.size, c.smallSize) << c.name;
        EXPECT_LE(small.size, small.capacity) << c.name;
    }
}

TEST_F(Listeners, TheDeliverySwapHandsOverPolledValuesAndClearsValuesReady)
{
    EXPECT_FALSE(manager->AreValuesReady());
    EXPECT_FALSE(manager->TakeEngineListenerValues()) << "nothing polled yet";
    Engine()->values[4] = 0.125f;
    ASSERT_TRUE(manager->PollEngineListeners(0));
    EXPECT_TRUE(manager->AreValuesReady());
    EXPECT_TRUE(manager->TakeEngineListenerValues());
    EXPECT_FALSE(manager->AreValuesReady());
    EXPECT_EQ(Record(manager->GetDeliveryListeners(0), 0, "Quiet").value.GetFloat(), 0.125f);
}

// The audio thread polls inside its blocks while the controller rebinds, swaps and toggles the
// editor; run under ThreadSanitizer this checks the state word and the listener locks.
TEST_F(Listeners, PollingRacesRebindingAndDelivery)
{
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> polls{0};
    std::thread audio([&] {
        while (!stop.load()) {
            if (manager->TryBeginSlotProcessing(0)) {
                if (manager->PollEngineListeners(0))
                    polls.fetch_add(1);
                manager->EndSlotProcessing(0);
            }
            std::this_thread::yield();
        }
    });
    std::int64_t swaps = 0;
    for (int round = 0; round < 200; ++round) {
        if (round % 20 == 0) {
            manager->SetSlotDisabled(true, 0);
            EXPECT_TRUE(manager->InitSlot(0, 0, 51));
            manager->BindParameters(0, 1);
            manager->SetSlotDisabled(false, 0);
        }
        controller.guiVisible[0] = round % 2 == 0;
        if (manager->TakeEngineListenerValues()) {
            ++swaps;
            EXPECT_EQ(manager->GetDeliveryListeners(0)[0].size(), 3u);
        }
        std::this_thread::yield();
    }
    while (polls.load() == 0)
        std::this_thread::yield();
    stop = true;
    audio.join();
    EXPECT_GT(polls.load(), 0);
    EXPECT_GE(swaps, 0);
}

} // namespace
} // namespace EngineSlotsTest
