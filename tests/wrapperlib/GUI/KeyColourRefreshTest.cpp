// The one-shot key-colour refresh of the product controller initialised on the built bundle: in a
// host that takes the vendor callbacks, a new view starts a timer that, once JUCE's message loop
// fires it, stops itself and announces slot 0's values again with the view's refresh origin (so
// the host keyboard hears the key colours again); any other host gets no timer.

#include "support/MessageThreadCall.h"
#include "support/vst3/BundleController.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/Params/ParamValue.h"
#include "wrapperlib/src/VST3/NKSColorUpdaterTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <cstdint>
#include <thread>
#include <vector>

namespace key_colour_refresh_test {

using namespace Steinberg;
using namespace Kestova::WrapperLib;
using ZephTest::OnMessageThread;

// The refresh's timer, as the controller holds it.
class TimedController : public ZephTest::BundleController
{
public:
    juce::Timer* ColourTimer() const { return mNKSColorUpdaterTimer.get(); }
};

// The host keyboard of a VST 2 host, with or without the vendor callbacks.
class HostKeys : public BaseController::IHostKeyNotifier
{
public:
    explicit HostKeys(bool vendor) : mVendor(vendor) {}
    void SendKeyColour(std::int32_t, std::int32_t) override { ++colours; }
    void SendKeyState(std::int32_t, bool) override {}
    bool TakesVendorCallbacks() const override { return mVendor; }
    int colours = 0; // message thread

private:
    bool mVendor;
};

// What one parameter's listeners hear (message thread).
class Heard : public IParamListener
{
public:
    void OnParamChanged(std::uint32_t, const ParamValue& value, std::int32_t origin) override
    {
        calls.push_back({value.GetFloat(), origin});
    }
    struct Call
    {
        float value;
        std::int32_t origin;
    };
    std::vector<Call> calls;
};

class KeyColourRefresh : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        controller = new TimedController();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        std::uint32_t index = 0;
        ASSERT_TRUE(controller->GetParamDescProxy().GetParamIndexFromName(0, "Split Point", index));
        split = MakeParamId(0, index);
        OnMessageThread([&] {
            controller->setComponentHandler(&handler);
            controller->SetHostKeyNotifier(&keys);
            ASSERT_TRUE(controller->SetParamValue(2, split, ParamValue(0.25f)));
            controller->AddParamListener(split, &heard);
        });
    }
    void TearDown() override
    {
        if (view != nullptr)
            view->release();
        OnMessageThread([&] {
            controller->RemoveParamListener(split, &heard);
            controller->SetHostKeyNotifier(nullptr);
            controller->setComponentHandler(nullptr);
        });
        controller->terminate();
        controller->release();
    }
    // Calls `read` on the message thread until it answers true; false when 20 s went by first
    // (JUCE's timers run on its message loop, which a busy machine may delay).
    bool WaitUntil(const std::function<bool()>& read)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            bool done = false;
            OnMessageThread([&] { done = read(); });
            if (done)
                return true;
            if (std::chrono::steady_clock::now() > giveUp)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    ZephTest::Vst3::HostContext host;
    ZephTest::EchoingHandler handler;
    TimedController* controller = nullptr;
    HostKeys keys{GetParam()};
    Heard heard;
    IPlugView* view = nullptr;
    std::uint32_t split = 0;
};

TEST_P(KeyColourRefresh, OnlyAVendorCallbackHostGetsOneRefreshOfSlotZerosValues)
{
    const bool vendor = GetParam();
    view = controller->createView("editor");
    ASSERT_NE(view, nullptr);
    // Before the timer fired (a busy machine may fire it before this runs): the key colours the
    // view's own refresh left.
    int coloursBeforeTimer = -1;
    OnMessageThread([&] {
        ASSERT_FALSE(heard.calls.empty());
        EXPECT_EQ(heard.calls[0].origin, 2) << "the new view's own refresh";
        if (!vendor) {
            EXPECT_EQ(heard.calls.size(), 1u);
            EXPECT_EQ(controller->ColourTimer(), nullptr);
            return;
        }
        ASSERT_NE(controller->ColourTimer(), nullptr);
        EXPECT_EQ(controller->ColourTimer()->getTimerInterval(), 500);
        if (controller->ColourTimer()->isTimerRunning()) {
            EXPECT_EQ(heard.calls.size(), 1u);
            coloursBeforeTimer = keys.colours;
        }
    });
    if (!vendor)
        return;

    ASSERT_TRUE(WaitUntil([&] { return heard.calls.size() >= 2; })) << "the timer never fired";
    OnMessageThread([&] {
        EXPECT_EQ(heard.calls.size(), 2u);
        EXPECT_EQ(heard.calls[1].origin, 2) << "the view's refresh origin";
        EXPECT_FLOAT_EQ(heard.calls[1].value, 0.25f) << "the current value";
        ASSERT_NE(controller->ColourTimer(), nullptr);
        EXPECT_FALSE(controller->ColourTimer()->isTimerRunning()) << "it fires once";
        if (coloursBeforeTimer >= 0) {
            EXPECT_GT(keys.colours, coloursBeforeTimer) << "the host keyboard hears the key colours again";
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Hosts, KeyColourRefresh, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "VendorCallbacks" : "Plain";
                         });

} // namespace key_colour_refresh_test
