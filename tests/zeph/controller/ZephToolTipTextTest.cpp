// The message line's engine text through the whole plug-in: an editor's controller of the
// filter cutoff names the engine parameter it drives, a write of that index into the request
// parameter reaches the engine with the next block, and the engine's display text comes back
// into the reply parameter at the next delivery (the cutoff in Hz, by the engine's 12 and
// 24 dB laws; an empty text for a parameter without a text of its own).

#include "support/MessageThreadCall.h"
#include "support/vst3/BundleController.h"
#include "support/vst3/HostObjects.h"
#include "support/vst3/ProcessingRate.h"
#include "wrapperlib/src/GUI/JucedGuiParamController.h"
#include "wrapperlib/src/KestovaProcessor/ProcessDataManager.h"
#include "wrapperlib/src/VST3/ControllerProcessing.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace Kestova::WrapperLib;

using ZephTest::OnMessageThread;

// The engine's text rule for the filter's "Freq" (x normalised).
std::string CutoffText(bool fourPole, double x)
{
    const double hz = fourPole ? std::min(0.9 * std::exp(3.65 * x - 4.9615383), 3.0) * 5835.681
                               : std::exp(3.8550234 * x + 3.3703325);
    char text[64];
    std::snprintf(text, sizeof text, "%.1f Hz", hz);
    return text;
}

class ZephToolTipText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller = new ZephTest::BundleController();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        ProcessSetup setup{kRealtime, kSample32, ZephTest::kBlock, ZephTest::kRate};
        ASSERT_EQ(controller->setupProcessing(setup), kResultOk);
        ASSERT_EQ(controller->setActive(true), kResultOk);
        ASSERT_EQ(controller->setProcessing(true), kResultOk);
    }
    void TearDown() override
    {
        controller->setProcessing(false);
        controller->setActive(false);
        controller->terminate();
        controller->release();
    }

    std::uint32_t Id(const std::string& name)
    {
        std::uint32_t index = 0;
        EXPECT_TRUE(controller->GetParamDescProxy().GetParamIndexFromName(0, name, index)) << name;
        return MakeParamId(0, index);
    }

    // One block with the host's changes, then the deliveries the controller's timers make (the
    // engine's messages come back with the process data's own tick).
    void Block(const std::vector<std::pair<std::uint32_t, double>>& changes = {})
    {
        data.inputEvents.Clear();
        data.inputChanges.Clear();
        for (const auto& [id, value] : changes)
            data.inputChanges.Set(id, 0, value);
        ProcessData& record = data.Block(ZephTest::kBlock, false, ZephTest::kRate);
        record.inputParameterChanges = &data.inputChanges;
        ASSERT_EQ(controller->process(record), kResultOk);
        OnMessageThread([&] { controller->GetProcessing()->GetProcessDataManager()->timerCallback(); });
    }

    // The reply parameter's text after asking for `engineIndex` as the editor does.
    std::string Ask(std::int32_t engineIndex)
    {
        OnMessageThread([&] {
            JucedGuiParamController request(*controller, Id("TOOLTIP_UPDATE"), nullptr, nullptr);
            request.SetValue(static_cast<float>(engineIndex), false);
        });
        Block();
        std::string text = "(no reply)";
        OnMessageThread([&] {
            JucedGuiParamController reply(*controller, Id("TOOLTIP_TEXT"), nullptr, nullptr);
            if (!reply.IsData())
                return;
            const std::vector<std::uint8_t> bytes = reply.GetData();
            text.assign(bytes.begin(), std::find(bytes.begin(), bytes.end(), std::uint8_t{0}));
        });
        return text;
    }

    std::int32_t EngineBindingOf(const std::string& name)
    {
        std::int32_t binding = -2;
        OnMessageThread([&] {
            JucedGuiParamController widget(*controller, Id(name), nullptr, nullptr);
            binding = widget.GetEngineBinding();
        });
        return binding;
    }

    ZephTest::Vst3::HostContext host;
    ZephTest::BundleController* controller = nullptr;
    ZephTest::Vst3::ProcessDataBuilder data{ZephTest::kBlock};
};

TEST_F(ZephToolTipText, TheCutoffAnswersItsFrequencyInHzAndFollowsItsValueAndSlope)
{
    ASSERT_EQ(EngineBindingOf("Filter_Freq"), 25);
    const std::uint32_t cutoff = Id("Filter_Freq");
    const std::uint32_t slope = Id("Filter_4PoleMode");
    Block({{cutoff, 0.6}, {slope, 0.0}});
    EXPECT_EQ(Ask(25), CutoffText(false, 0.6));
    Block({{cutoff, 0.3}});
    EXPECT_EQ(Ask(25), CutoffText(false, 0.3));
    Block({{slope, 1.0}});
    EXPECT_EQ(Ask(25), CutoffText(true, 0.3));
}

TEST_F(ZephToolTipText, AParameterWithoutATextOfItsOwnAnswersAnEmptyText)
{
    const std::int32_t slope = EngineBindingOf("Filter_4PoleMode");
    ASSERT_GE(slope, 0);
    ASSERT_NE(slope, 25);
    ASSERT_NE(Ask(25), "");
    EXPECT_EQ(Ask(slope), "") << "the reply is the new request's, not the cutoff's";
    // The editor's own parameters drive no engine parameter: nothing to ask.
    EXPECT_EQ(EngineBindingOf("Editor Page"), -1);
}

} // namespace
