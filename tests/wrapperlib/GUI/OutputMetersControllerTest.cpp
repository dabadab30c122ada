// The output meters of the product screen's header (the committed GUI XML in the built bundle, on
// the product controller with its engine): while a note plays, the engine's output levels reach
// the meters and their bars light over the track; in the silence after it they fall back to the
// bare track. Probed in snapshots of the header.

#include "jucekestovalib/src/widgets/VuMeter.h"
#include "support/gui/GuiTestSupport.h"
#include "support/vst3/BundleController.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "zeph/src/controller/ZephEditorScreen.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built bundle"
#endif

namespace {

using namespace Steinberg;
using namespace Kestova::WrapperLib;
using Kestova::JuceKestovaLib::VuMeter;
using Kestova::JuceKestovaLib::DeclarativeUI::SmartComponent;

constexpr double kRate = 48000.0;
constexpr int32 kBlock = 512;
const juce::Colour kTeal(0xFF3FD0C8u);  // the bars ("COL_TEAL")
const juce::Colour kTrack(0xFF2E343Cu); // their tracks ("COL_TRACK")

void OnMessageThread(const std::function<void()>& call)
{
    ASSERT_TRUE(JuceMessageThread::CallOnMessageThread(call));
}

TEST(OutputMetersThroughController, TheHeadersMetersLightWhileANotePlaysAndFallInTheSilence)
{
    ZephTest::Vst3::HostContext host;
    auto* controller = new ZephTest::BundleController();
    ASSERT_EQ(controller->initialize(&host), kResultOk);
    std::unique_ptr<Kestova::Zeph::ZephEditorScreen> screen;
    SmartComponent* header = nullptr;
    VuMeter* meters[2] = {};
    bool built = false;
    OnMessageThread([&] {
        screen = std::make_unique<Kestova::Zeph::ZephEditorScreen>();
        built = screen->Build(*controller, [&](const std::string& name) { return controller->ResolveParamName(name); },
                              &controller->Presets(), controller->GetGuiPath(), 0);
        if (!built)
            return;
        header = screen->GetBuilder()->FindComponent("Header");
        meters[0] = dynamic_cast<VuMeter*>(screen->GetBuilder()->FindComponent("Output L Meter"));
        meters[1] = dynamic_cast<VuMeter*>(screen->GetBuilder()->FindComponent("Output R Meter"));
        // The editor is shown: the engine's outputs for it are delivered.
        controller->SetGUIVisible(true);
    });
    ASSERT_TRUE(built) << screen->GetError();
    ASSERT_NE(header, nullptr);
    ASSERT_NE(meters[0], nullptr);
    ASSERT_NE(meters[1], nullptr);
    Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, kBlock, kRate};
    ASSERT_EQ(controller->setupProcessing(setup), kResultOk);
    ASSERT_EQ(controller->setActive(true), kResultOk);
    ASSERT_EQ(controller->setProcessing(true), kResultOk);

    // Renders `seconds` (A3 held from the first block when `note`), delivering the engine's values
    // after each block as the controller's timer does and running a meter tick for every 40 ms
    // rendered (the meters' own timer adds its ticks in real time).
    ZephTest::Vst3::ProcessDataBuilder data(kBlock);
    double rendered = 0.0;
    double nextTick = 0.0;
    const auto render = [&](double seconds, bool note) {
        for (int block = 0; block < static_cast<int>(seconds * kRate / kBlock); ++block) {
            data.inputEvents.Clear();
            if (note && block == 0)
                data.inputEvents.AddNoteOn(0, 57, 0.9f);
            if (!note && block == 0)
                data.inputEvents.AddNoteOff(0, 57);
            ASSERT_EQ(controller->process(data.Block(kBlock, false, kRate)), kResultOk);
            rendered += kBlock / kRate;
            OnMessageThread([&] {
                controller->DeliverEngineParamUpdates();
                for (; nextTick <= rendered; nextTick += VuMeter::kTickMs / 1000.0)
                    for (VuMeter* meter : meters)
                        meter->UpdateMeter();
            });
        }
    };
    // The first fifth of each bar, in the header's coordinates: lit from about -33 dBFS.
    const auto probes = [&](juce::Colour expected) {
        juce::Image image;
        juce::Point<int> at[2];
        OnMessageThread([&] {
            image = ZephGuiTest::Snapshot(*header);
            for (int m = 0; m < 2; ++m) {
                const juce::Rectangle<int> bar = header->getLocalArea(meters[m]->getParentComponent(),
                                                                      meters[m]->getBounds());
                at[m] = {bar.getX() + bar.getWidth() / 5, bar.getCentreY()};
            }
        });
        return ZephGuiTest::ProbePixels(image, {{"left bar", at[0].x, at[0].y, expected, 6},
                                                {"right bar", at[1].x, at[1].y, expected, 6}},
                                        expected == kTeal ? "playing" : "silent");
    };

    EXPECT_TRUE(probes(kTrack)) << "nothing plays yet";
    render(0.5, true);
    float levels[2] = {};
    OnMessageThread([&] {
        for (int m = 0; m < 2; ++m)
            levels[m] = meters[m]->GetLevel();
    });
    // The meters' scale gives 0.3 at -30 dBFS; the note peaks at about -21 dBFS.
    EXPECT_GT(levels[0], 0.3f);
    EXPECT_GT(levels[1], 0.3f);
    EXPECT_TRUE(probes(kTeal));

    render(2.5, false);
    OnMessageThread([&] {
        for (int m = 0; m < 2; ++m)
            levels[m] = meters[m]->GetLevel();
    });
    // (The fall's last step may leave a rounding residue, far under a pixel.)
    EXPECT_LT(levels[0], 1e-3f);
    EXPECT_LT(levels[1], 1e-3f);
    EXPECT_TRUE(probes(kTrack)) << "the bars and their peak marks have fallen";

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
