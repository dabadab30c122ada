// The product screen's voice lights (the committed GUI XML in the built bundle, on the product
// controller with its engine): a chord lights one light per voice it starts, and the lights go
// dark 300 ms after the engine's last report for them.

#include "ScreenTestSupport.h"
#include "support/vst3/ProcessingRate.h"
#include "jucekestovalib/src/widgets/instrument/VoiceLights.h"
#include "support/vst3/BundleController.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "zeph/src/controller/ZephEditorScreen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace Steinberg;
using Kestova::JuceKestovaLib::VoiceModulator;
using ScreenTest::OnMessageThread;

using ZephTest::kRate;
using ZephTest::kBlock;

TEST(VoiceLightsThroughController, AChordLightsOneLightPerVoiceAndTheTimerDarkensThem)
{
    ZephTest::Vst3::HostContext host;
    auto* controller = new ZephTest::BundleController();
    ASSERT_EQ(controller->initialize(&host), kResultOk);
    std::unique_ptr<Kestova::Zeph::ZephEditorScreen> screen;
    VoiceModulator* lights = nullptr;
    bool built = false;
    OnMessageThread([&] {
        screen = std::make_unique<Kestova::Zeph::ZephEditorScreen>();
        built = screen->Build(*controller, [&](const std::string& name) { return controller->ResolveParamName(name); },
                              &controller->Presets(), controller->GetGuiPath(), 0);
        if (!built)
            return;
        lights = dynamic_cast<VoiceModulator*>(screen->GetBuilder()->FindComponent("Voice Lights"));
        screen->addToDesktop(0);
        screen->setVisible(true);
        controller->SetGUIVisible(true);
    });
    ASSERT_TRUE(built) << screen->GetError();
    ASSERT_NE(lights, nullptr);
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, kBlock, kRate};
    ASSERT_EQ(controller->setupProcessing(setup), kResultOk);
    ASSERT_EQ(controller->setActive(true), kResultOk);
    ASSERT_EQ(controller->setProcessing(true), kResultOk);

    ZephTest::Vst3::ProcessDataBuilder data(kBlock);
    for (int block = 0; block < 4; ++block) {
        data.inputEvents.Clear();
        if (block == 0)
            for (const int16 key : {60, 64, 67, 72})
                data.inputEvents.AddNoteOn(0, key, 0.8f);
        ASSERT_EQ(controller->process(data.Block(kBlock, false, kRate)), kResultOk);
        OnMessageThread([&] { controller->DeliverEngineParamUpdates(); });
    }
    // The engine's reports reach the editor on the controller's timer (every few tens of ms); the
    // lights are read from about 100 ms after the chord's start, and 700 ms after they came on.
    const auto litCount = [&] {
        int lit = 0;
        OnMessageThread([&] {
            for (int k = 0; k < 8; ++k)
                lit += lights->IsLit(k) ? 1 : 0;
        });
        return lit;
    };
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_until(start + std::chrono::milliseconds(100));
    // A loaded machine may run the timer late: the lights have 2 s to come on, and the dark check
    // is timed from when they were seen lit.
    while (litCount() < 4 && std::chrono::steady_clock::now() < start + std::chrono::seconds(2))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto lit = std::chrono::steady_clock::now();
    EXPECT_EQ(litCount(), 4) << "one light per voice of the chord";
    std::this_thread::sleep_until(lit + std::chrono::milliseconds(700));
    EXPECT_EQ(litCount(), 0) << "dark 300 ms after the last report, the chord still held";

    controller->setProcessing(false);
    controller->setActive(false);
    OnMessageThread([&] {
        controller->SetGUIVisible(false);
        screen.reset();
    });
    controller->terminate();
    controller->release();
}

} // namespace
