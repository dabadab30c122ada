// The controller's message queue in-process, on the built bundle's data and engine: calls from
// other threads reach the message thread in order, the handlers of every kind, and exceptions
// that stay inside the queue.

#include "basictools/resources/Resources.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "wrapperlib/src/VST3/PresetManager.h"
#include "zeph/src/controller/ZephController.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <algorithm>
#include <atomic>
#include <vector>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built bundle"
#endif

namespace {

using namespace Steinberg;
using namespace Kestova::WrapperLib;

// The product controller reading the bundle's description and loading the bundle's engine, as
// the module itself does from inside the bundle.
class WarningController : public Kestova::Zeph::ZephController
{
public:
    WarningController()
    {
        Kestova::Resources::GetInstance()->AddNewResourcesPath(std::string(ZEPH_VST3_BUNDLE) + "/Contents/resources/");
        InitDataFilePaths("zeph_vst3");
        GetProcessing()->SetEngineFolder(std::string(ZEPH_VST3_BUNDLE) + "/Contents/x86_64-linux");
    }

    void ShowSampleRateWarning() override
    {
        ++warnings;
        onMessageThread = IsOnMessageThread();
        if (throwFromWarning)
            throw std::runtime_error("warning panel failed");
    }
    void LoadMonoStereoDefaultPreset(float variation) override { loadedVariation = variation; }
    bool CollectRecord(Kestova::JuceKestovaLib::PresetData& record) { return CollectStateRecord(record); }

    std::atomic<int> warnings{0};
    std::atomic<bool> onMessageThread{false};
    bool throwFromWarning = false;
    std::atomic<float> loadedVariation{-1.0f};
};

// Counts notifications of one parameter, with the origin of the last one.
class Counter : public IParamListener
{
public:
    void OnParamChanged(std::uint32_t, const ParamValue&, std::int32_t origin) override
    {
        ++count;
        lastOrigin = origin;
    }
    std::atomic<int> count{0};
    std::atomic<int> lastOrigin{-1};
};

// Waits until everything posted to the message thread so far has been handled.
void Drain()
{
    JuceMessageThread::CallOnMessageThread([] {});
}

class ControllerMessages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller = new WarningController();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        Drain();
    }
    void TearDown() override
    {
        controller->terminate();
        controller->release();
    }

    // A slot-0 internal parameter by name.
    std::uint32_t Id(const std::string& name)
    {
        std::uint32_t index = 0;
        EXPECT_TRUE(controller->GetParamDescProxy().GetParamIndexFromName(0, name, index)) << name;
        return MakeParamId(0, index);
    }
    float Value(std::uint32_t id)
    {
        float value = -2.0f;
        JuceMessageThread::CallOnMessageThread([&] { value = controller->GetParamFloat(id); });
        return value;
    }

    ZephTest::Vst3::HostContext host;
    WarningController* controller = nullptr;
};

TEST_F(ControllerMessages, ASetterOffTheMessageThreadIsPostedAndAppliedInOrder)
{
    const std::uint32_t id = Id("GUI Size");
    // A known start (the build's bundle keeps this parameter in its preferences file).
    JuceMessageThread::CallOnMessageThread([&] { controller->SetParamValue(kOriginAction, id, ParamValue(1.0f)); });
    const float before = Value(id);
    // This test's thread is not JUCE's: the call returns at once and the caller's value stays.
    ParamValue asked(0.5f);
    // Hold the message thread, so that nothing posted is handled before the checks below.
    std::atomic<bool> entered{false};
    std::atomic<bool> done{false};
    std::thread blocker([&] {
        JuceMessageThread::CallOnMessageThread([&] {
            entered.store(true);
            while (!done.load())
                std::this_thread::yield();
        });
    });
    while (!entered.load())
        std::this_thread::yield();
    EXPECT_TRUE(controller->SetParamValueInOut(kOriginAction, id, asked));
    EXPECT_TRUE(controller->SetParamValue(kOriginAction, id, ParamValue(0.0f)));
    EXPECT_EQ(asked.GetFloat(), 0.5f) << "a posted call does not update the caller's value";
    // The message thread is parked in the blocker: reading here races with nothing.
    EXPECT_EQ(controller->GetParamFloat(id), before) << "nothing is applied while the message thread is busy";
    done.store(true);
    blocker.join();
    Drain();
    EXPECT_EQ(before, 1.0f);
    EXPECT_EQ(Value(id), 0.0f) << "the later call wins: messages are handled in posting order";
    JuceMessageThread::CallOnMessageThread([&] { controller->SetParamValue(kOriginAction, id, ParamValue(1.0f)); });
}

TEST_F(ControllerMessages, SlotRefreshNotifiesTheDirtySlotsOnce)
{
    const std::uint32_t id = Id("GUI Size");
    Counter counter;
    JuceMessageThread::CallOnMessageThread([&] { controller->GetParam(id).AddListener(&counter); });
    controller->PostSlotRefresh(3, 0);
    Drain();
    EXPECT_EQ(counter.count.load(), 1);
    EXPECT_EQ(counter.lastOrigin.load(), 3) << "the reason is the notification's origin";
    EXPECT_FALSE(controller->GetSlot(0).mParamsDirty.load());
    // A refresh of an empty part slot whose flag is clear does nothing.
    controller->GetSlot(2).mParamsDirty.store(false);
    JuceMessageThread::CallOnMessageThread([&] { controller->HandleControllerMessage(BaseController::eRefreshSlotParams, 3, 2, {}); });
    EXPECT_EQ(counter.count.load(), 1);
    JuceMessageThread::CallOnMessageThread([&] { controller->GetParam(id).RemoveListener(&counter); });
}

TEST_F(ControllerMessages, KindsThreeAndFourReachTheirHandlersAndBadValuesAreRefused)
{
    ZephTest::LogCapture log{"preset", "message"};
    controller->PostControllerMessage(BaseController::eShowSampleRateWarning, 0, 0.0f);
    Drain();
    EXPECT_EQ(controller->warnings.load(), 1);
    EXPECT_TRUE(controller->onMessageThread.load());

    struct Case { float value; float loaded; bool refused; };
    const Case cases[] = {{1.0f, 1.0f, false}, {0.5f, 0.5f, false}, {0.75f, -1.0f, true}};
    for (const auto& c : cases)
    {
        controller->loadedVariation.store(-1.0f);
        controller->PostControllerMessage(BaseController::eLoadMonoStereoDefaultPreset, 0, c.value);
        Drain();
        EXPECT_EQ(controller->loadedVariation.load(), c.loaded) << c.value;
    }
    EXPECT_NE(log.All().find("Unknown value sent to message eLoadMonoStereoDefaultPreset in BaseController, will not "
                             "load a default preset."),
              std::string::npos)
        << log.All();
}

// An exception inside a handler is logged on the message thread; JUCE's loop and the host never
// see it, and the queue goes on working.
TEST_F(ControllerMessages, AnExceptionInAHandlerStaysInsideTheQueue)
{
    ZephTest::LogCapture log{"message"};
    controller->throwFromWarning = true;
    controller->PostControllerMessage(BaseController::eShowSampleRateWarning, 0, 0.0f);
    Drain();
    EXPECT_EQ(controller->warnings.load(), 1);
    EXPECT_NE(log.All().find("warning panel failed"), std::string::npos) << log.All();
    controller->throwFromWarning = false;
    controller->PostControllerMessage(BaseController::eShowSampleRateWarning, 0, 0.0f);
    Drain();
    EXPECT_EQ(controller->warnings.load(), 2) << "the queue still works";
}

TEST_F(ControllerMessages, MessagesAfterTerminateAreDropped)
{
    const std::uint32_t id = Id("GUI Size");
    ASSERT_EQ(controller->terminate(), kResultOk);
    controller->PostControllerMessage(BaseController::eShowSampleRateWarning, 0, 0.0f);
    EXPECT_TRUE(controller->SetParamValue(kOriginAction, id, ParamValue(0.0f)));
    Drain();
    EXPECT_EQ(controller->warnings.load(), 0);
    ASSERT_EQ(controller->initialize(&host), kResultOk) << "and the controller initialises again";
}

} // namespace

namespace {

// The preset manager's load: values by parameter name into the slot, parameters not saved in
// presets left alone, the slot bound and enabled again, and the load ended by the slot refresh.
TEST_F(ControllerMessages, ThePresetManagerLoadsValuesByName)
{
    const std::uint32_t volume = Id("Master_Volume");
    const std::uint32_t mode = Id("PresetMode"); // not saved in presets
    const float modeBefore = Value(mode);
    Kestova::JuceKestovaLib::PresetData preset;
    preset.mId.mName = "Init";
    preset.mId.mPackName = "User";
    preset.mValues["Master_Volume"] = 0.25f;
    preset.mValues["PresetMode"] = 1.0f;
    preset.mValues["No Such Parameter"] = 0.5f;
    bool loaded = false;
    bool loadingAfter = true;
    JuceMessageThread::CallOnMessageThread([&] {
        loaded = controller->GetPresetManager()->Load(preset, 0);
        loadingAfter = controller->GetPresetManager()->IsPresetLoading();
    });
    EXPECT_TRUE(loaded);
    EXPECT_FALSE(loadingAfter) << "the slot refresh ends the load";
    EXPECT_FLOAT_EQ(Value(volume), 0.25f);
    EXPECT_EQ(Value(mode), modeBefore);
    EXPECT_NE(modeBefore, 1.0f);
    EXPECT_EQ(controller->GetProcessing()->GetHoldState(0), ControllerProcessing::kHoldIdle);
    bool bad = true;
    JuceMessageThread::CallOnMessageThread([&] { bad = controller->GetPresetManager()->Load(preset, 3); });
    EXPECT_FALSE(bad) << "a slot out of range";
}

} // namespace

namespace {

// Around a load the slot is held until the audio thread has played 50 ms more, then disabled,
// loaded, bound and enabled again; a host that stops calling process does not block the load.
TEST_F(ControllerMessages, APresetLoadWaitsForTheAudioThreadToReleaseTheSlot)
{
    auto* processor = static_cast<Vst::IAudioProcessor*>(controller);
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 512, 48000.0};
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    ASSERT_EQ(controller->setActive(true), kResultOk);
    ASSERT_EQ(processor->setProcessing(true), kResultOk);

    std::atomic<bool> stop{false};
    std::atomic<bool> sawRelease{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        ZephTest::Vst3::ProcessDataBuilder data(512);
        while (!stop.load())
        {
            processor->process(data.Block(512, false, 48000.0));
            ++blocks;
            if (controller->GetProcessing()->GetHoldState(0) == ControllerProcessing::kHoldReleased)
                sawRelease.store(true);
            std::this_thread::yield();
        }
    });
    while (blocks.load() < 4)
        std::this_thread::yield();

    Kestova::JuceKestovaLib::PresetData preset;
    preset.mId.mName = "Init";
    preset.mId.mPackName = "User";
    preset.mValues["Master_Volume"] = 0.5f;
    bool loaded = false;
    JuceMessageThread::CallOnMessageThread([&] { loaded = controller->GetPresetManager()->Load(preset, 0); });
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(sawRelease.load()) << "the audio thread released the held slot";
    EXPECT_EQ(controller->GetProcessing()->GetHoldState(0), ControllerProcessing::kHoldIdle);
    EXPECT_FLOAT_EQ(Value(Id("Master_Volume")), 0.5f);

    // Audio stops: the next load gives up waiting and still applies its values.
    stop.store(true);
    audio.join();
    preset.mValues["Master_Volume"] = 0.75f;
    JuceMessageThread::CallOnMessageThread([&] { loaded = controller->GetPresetManager()->Load(preset, 0); });
    EXPECT_TRUE(loaded);
    EXPECT_FLOAT_EQ(Value(Id("Master_Volume")), 0.75f);
    ASSERT_EQ(processor->setProcessing(false), kResultOk);
    ASSERT_EQ(controller->setActive(false), kResultOk);
}

// An audio thread running far behind real time (8 frames a millisecond or slower: the 50 ms of
// audio that release the hold take more than 300 ms) still releases the slot before the load
// goes on: the load waits while audio is processed, so the voices it silences have faded first.
TEST_F(ControllerMessages, APresetLoadWaitsForALateAudioThreadThatKeepsProcessing)
{
    auto* processor = static_cast<Vst::IAudioProcessor*>(controller);
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, 512, 48000.0};
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    ASSERT_EQ(controller->setActive(true), kResultOk);
    ASSERT_EQ(processor->setProcessing(true), kResultOk);

    std::atomic<bool> stop{false};
    std::atomic<bool> loading{false};
    std::atomic<bool> releasedWhileLoading{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        ZephTest::Vst3::ProcessDataBuilder data(512);
        while (!stop.load())
        {
            processor->process(data.Block(8, false, 48000.0));
            ++blocks;
            if (loading.load() && controller->GetProcessing()->GetHoldState(0) == ControllerProcessing::kHoldReleased)
                releasedWhileLoading.store(true);
            // The late audio thread: a block takes at least a millisecond.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    while (blocks.load() < 4)
        std::this_thread::yield();

    Kestova::JuceKestovaLib::PresetData preset;
    preset.mId.mName = "Init";
    preset.mId.mPackName = "User";
    preset.mValues["Master_Volume"] = 0.5f;
    bool loaded = false;
    loading.store(true);
    JuceMessageThread::CallOnMessageThread([&] { loaded = controller->GetPresetManager()->Load(preset, 0); });
    loading.store(false);
    stop.store(true);
    audio.join();
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(releasedWhileLoading.load()) << "the load waited for the late audio thread to release the slot";
    EXPECT_EQ(controller->GetProcessing()->GetHoldState(0), ControllerProcessing::kHoldIdle);
    EXPECT_FLOAT_EQ(Value(Id("Master_Volume")), 0.5f);
    ASSERT_EQ(processor->setProcessing(false), kResultOk);
    ASSERT_EQ(controller->setActive(false), kResultOk);
}

} // namespace

namespace {

// An X display that refuses every client and counts them: a client's connection attempt fails
// at once instead of waiting for a server.
class RefusingDisplay
{
public:
    RefusingDisplay()
    {
        mSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (mSocket < 0 || ::bind(mSocket, reinterpret_cast<sockaddr*>(&address), length) != 0
            || ::listen(mSocket, 8) != 0 || ::getsockname(mSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        mPort = ntohs(address.sin_port);
        mThread = std::thread([this] {
            while (!mStop.load()) {
                pollfd waiting{mSocket, POLLIN, 0};
                if (::poll(&waiting, 1, 20) <= 0)
                    continue;
                const int client = ::accept(mSocket, nullptr, nullptr);
                if (client >= 0) {
                    mClients.fetch_add(1);
                    ::close(client);
                }
            }
        });
    }
    ~RefusingDisplay()
    {
        mStop.store(true);
        if (mThread.joinable())
            mThread.join();
        if (mSocket >= 0)
            ::close(mSocket);
    }
    bool IsListening() const { return mPort > 6000; }
    // Display n of a host is TCP port 6000 + n.
    std::string Name() const { return "127.0.0.1:" + std::to_string(mPort - 6000); }
    int Clients() const { return mClients.load(); }

private:
    int mSocket = -1;
    int mPort = 0;
    std::atomic<bool> mStop{false};
    std::atomic<int> mClients{0};
    std::thread mThread;
};

// A host that never opens an editor gets no GUI layer: initialize connects to no X display (nor
// starts the desktop-settings process that follows it). The first editor starts it, once.
TEST(ControllerGui, InitializeLeavesTheGuiLayerToTheFirstEditor)
{
    RefusingDisplay display;
    ASSERT_TRUE(display.IsListening());
    ZephTest::ScopedEnv useIt("DISPLAY", display.Name().c_str());
    ZephTest::Vst3::HostContext host;
    auto* controller = new WarningController();
    ASSERT_EQ(controller->initialize(&host), kResultOk);
    EXPECT_EQ(display.Clients(), 0) << "initialize reached for the X display";
    EXPECT_EQ(BaseController::GetGuiUserCount(), 0);

    JuceMessageThread::CallOnMessageThread([&] {
        controller->StartGuiServices();
        controller->StartGuiServices();
    });
    EXPECT_EQ(BaseController::GetGuiUserCount(), 1);
    EXPECT_GE(display.Clients(), 1) << "the editor's GUI layer asks for the display";
    controller->terminate();
    controller->release();
}

} // namespace

namespace {

// The voice pans are linked by "Link Voice Pans": while it is on, a host change of one pan inside
// process is also sent to the other seven in the same block; off, to none.
TEST_F(ControllerMessages, LinkedPansAreForwardedOnTheAudioPathWhileTheLinkIsOn)
{
    const std::uint32_t link = Id("Pan_Link");
    std::vector<std::uint32_t> pans;
    for (int voice = 1; voice <= 8; ++voice)
        pans.push_back(Id("Pan_Voice" + std::to_string(voice)));
    std::vector<std::int32_t> linked;
    linked.reserve(100);

    struct Case
    {
        const char* name;
        float link;
        std::uint32_t asked;
        std::size_t expected;
    };
    const Case cases[] = {
        {"link off", 0.0f, pans[0], 0},
        {"link on", 1.0f, pans[0], 7},
        {"link on, last voice", 1.0f, pans[7], 7},
        {"not a member", 1.0f, link, 0},
    };
    for (const Case& c : cases) {
        JuceMessageThread::CallOnMessageThread([&] { controller->SetParamValue(kOriginAction, link, ParamValue(c.link)); });
        controller->GetLinkedParameters(c.asked, linked);
        EXPECT_EQ(linked.size(), c.expected) << c.name << " (the switch reads " << controller->getParamNormalized(link) << ")";
        for (const std::int32_t id : linked) {
            EXPECT_NE(static_cast<std::uint32_t>(id), c.asked) << c.name;
            EXPECT_NE(std::find(pans.begin(), pans.end(), static_cast<std::uint32_t>(id)), pans.end()) << c.name;
        }
    }
}

} // namespace

namespace {

// Restarts as the host sees them, with the thread they came on.
class RestartRecorder : public ZephTest::Vst3::ComponentHandlerBase
{
public:
    tresult PLUGIN_API restartComponent(int32 flags) override
    {
        flagsSeen.fetch_or(flags);
        if (std::this_thread::get_id() != host)
            foreign.fetch_add(1);
        return kResultOk;
    }
    std::thread::id host = std::this_thread::get_id();
    std::atomic<int32> flagsSeen{0};
    std::atomic<int> foreign{0};
};

// A preset loaded by the plug-in itself (the browser, a program change) changes many values at
// once: the host is told to re-read them, on its own thread at its next call.
TEST_F(ControllerMessages, APresetLoadTellsTheHostToReadTheValuesAgain)
{
    RestartRecorder handler;
    ASSERT_EQ(controller->setComponentHandler(&handler), kResultOk);
    Kestova::JuceKestovaLib::PresetData record;
    JuceMessageThread::CallOnMessageThread([&] { ASSERT_TRUE(controller->CollectRecord(record)); });
    record.mId.mName = "Loaded";
    record.mId.mPackName = "Factory";
    record.mValues["Master_Volume"] = 0.875f;
    bool loaded = false;
    JuceMessageThread::CallOnMessageThread([&] { loaded = controller->GetPresetManager()->Load(record, 0); });
    ASSERT_TRUE(loaded);
    EXPECT_EQ(handler.flagsSeen.load(), 0) << "nothing reaches the host from the plug-in's own thread";
    EXPECT_NEAR(controller->getParamNormalized(0), 0.875, 1e-6);
    EXPECT_NE(handler.flagsSeen.load() & Vst::kParamValuesChanged, 0);
    EXPECT_EQ(handler.foreign.load(), 0);
    controller->setComponentHandler(nullptr);
}

} // namespace
