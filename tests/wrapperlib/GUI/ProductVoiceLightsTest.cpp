// The product screen's voice lights (the committed GUI XML in the built bundle, on the product
// controller with its engine): a chord lights one light per voice it starts, a frame shows each
// of them, and they go dark 300 ms after the engine's last report for them.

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
    // The engine's reports reach the editor on the controller's timer, late on a loaded machine.
    // A light counts once lit, also after it went dark again (a frame showed it), so the count
    // only grows: it is polled until it holds the chord, whenever this thread gets to run.
    const auto lightsUsed = [&] {
        int used = 0;
        OnMessageThread([&] {
            for (int k = 0; k < 8; ++k)
                used += lights->IsLit(k) || lights->WasShownLit(k) ? 1 : 0;
        });
        return used;
    };
    const auto usedBound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (lightsUsed() < 4 && std::chrono::steady_clock::now() < usedBound)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(lightsUsed(), 4) << "one light per voice of the chord";
    // No more reports: each light is shown in a frame and goes dark 300 ms later, the chord still
    // held. A loaded machine may paint and time late: the bound is generous.
    const auto shownAndDark = [&] {
        bool done = false;
        OnMessageThread([&] {
            int shown = 0;
            int lit = 0;
            for (int k = 0; k < 8; ++k) {
                shown += lights->WasShownLit(k) ? 1 : 0;
                lit += lights->IsLit(k) ? 1 : 0;
            }
            done = shown == 4 && lit == 0;
        });
        return done;
    };
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!shownAndDark() && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(shownAndDark()) << "each light shown in a frame, then dark after the last report";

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
