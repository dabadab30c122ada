#pragma once

// What the tests of the product's screen over a bundle controller share: running work on JUCE's
// message thread, opening and closing the screen over a playing controller, and comparing two
// renders.

#include "support/vst3/BundleController.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "zeph/src/controller/ZephEditorScreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ScreenTest {

// Runs `call` on JUCE's message thread and waits for it.
inline void OnMessageThread(const std::function<void()>& call)
{
    ASSERT_TRUE(Kestova::WrapperLib::JuceMessageThread::CallOnMessageThread(call));
}

// Builds the product's screen over an initialised controller, as an open editor does, on the
// message thread; `found` runs there once it is built (to look up the widgets a test drives).
// False, with the builder's error in the test's output, when the screen does not build.
inline bool BuildShownScreen(ZephTest::BundleController& controller, Steinberg::Vst::IComponentHandler& handler,
                             std::unique_ptr<Kestova::Zeph::ZephEditorScreen>& screen,
                             const std::function<void()>& found = {})
{
    bool built = false;
    OnMessageThread([&] {
        controller.setComponentHandler(&handler);
        screen = std::make_unique<Kestova::Zeph::ZephEditorScreen>();
        built = screen->Build(controller, [&](const std::string& name) { return controller.ResolveParamName(name); },
                              &controller.Presets(), controller.GetGuiPath(), 0);
        controller.SetGUIVisible(true);
        if (built && found)
            found();
    });
    EXPECT_TRUE(built) << screen->GetError();
    return built;
}

// Sets the controller playing in real time at `rate`, in blocks of up to `block` frames.
inline void StartPlaying(ZephTest::BundleController& controller, double rate, Steinberg::int32 block)
{
    Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, block, rate};
    ASSERT_EQ(controller.setupProcessing(setup), Steinberg::kResultOk);
    ASSERT_EQ(controller.setActive(true), Steinberg::kResultOk);
    ASSERT_EQ(controller.setProcessing(true), Steinberg::kResultOk);
}

// Closes the screen and then the controller (stopped, terminated and released); nothing when
// there is no controller.
inline void CloseShownScreen(ZephTest::BundleController*& controller,
                             std::unique_ptr<Kestova::Zeph::ZephEditorScreen>& screen)
{
    if (controller == nullptr)
        return;
    OnMessageThread([&] {
        controller->SetGUIVisible(false);
        screen.reset();
    });
    controller->setProcessing(false);
    controller->setActive(false);
    controller->terminate();
    controller->release();
    controller = nullptr;
}

// The energy of the difference of two renders relative to the first's, in dB.
inline double DifferenceDb(const std::vector<float>& a, const std::vector<float>& b)
{
    EXPECT_EQ(a.size(), b.size());
    double energy = 0.0;
    double difference = 0.0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        energy += double(a[i]) * a[i];
        difference += double(a[i] - b[i]) * (a[i] - b[i]);
    }
    EXPECT_GT(energy, 1e-6) << "the note sounds";
    return 10.0 * std::log10((difference + 1e-30) / (energy + 1e-30));
}

} // namespace ScreenTest
