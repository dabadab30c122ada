// Slider features on the product controller's own parameters, initialised on the bundle's
// description and engine as a host runs it: the fader's jump to the pointer, a value held between
// two other parameters, the custom reset and the switch at the end of the travel each reach the
// host as edits and the controller keeps their values; a value the engine hands back to the
// controller moves the feedback marker, and the main LFO's output, rendered by the engine with a
// note held, drives a marker and a history range through the engine's feedback stream.

#include "ScreenTestSupport.h"
#include "support/vst3/BundleController.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/widgets/sliders/FeatureCompositions.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/GUI/JucedGuiParamController.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built bundle"
#endif

namespace {

using namespace Steinberg;
using namespace Kestova::WrapperLib;
using Kestova::JuceKestovaLib::DeclarativeUI::BuilderContext;
using Kestova::JuceKestovaLib::DeclarativeUI::ISlider;
using Kestova::JuceKestovaLib::DeclarativeUI::WithFeedback;

// The host's view of the edits: per parameter, the order of begin, perform and end, and the values.
class FeatureEditRecorder : public ZephTest::Vst3::ComponentHandlerBase
{
public:
    tresult PLUGIN_API beginEdit(Vst::ParamID id) override { return Record(id, 'b', 0.0); }
    tresult PLUGIN_API performEdit(Vst::ParamID id, Vst::ParamValue value) override { return Record(id, 'p', value); }
    tresult PLUGIN_API endEdit(Vst::ParamID id) override { return Record(id, 'e', 0.0); }
    std::string Order(Vst::ParamID id)
    {
        std::lock_guard lock(mutex);
        return order[id];
    }
    void Clear()
    {
        std::lock_guard lock(mutex);
        order.clear();
    }

private:
    tresult Record(Vst::ParamID id, char what, double)
    {
        std::lock_guard lock(mutex);
        order[id].push_back(what);
        return kResultOk;
    }
    std::mutex mutex;
    std::map<Vst::ParamID, std::string> order;
};

using ScreenTest::OnMessageThread;

juce::MouseEvent EventAtX20(juce::Component& c, float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                    int clicks = 1)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {20.0f, y}, mods, 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), {20.0f, y}, juce::Time::getCurrentTime(),
                            clicks, false);
}

class FeaturesThroughController : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller = new ZephTest::BundleController();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        OnMessageThread([&] {
            controller->setComponentHandler(&handler);
            generator = std::make_unique<JucedGuiParamControllerFactory>(*controller);
            context.mGenerator = generator.get();
            context.mParamIdLookup = [this](const std::string&, const std::string& name, bool&) { return Id(name); };
        });
    }
    void TearDown() override
    {
        OnMessageThread([&] {
            sliders.clear();
            documents.clear();
            generator.reset();
            controller->setComponentHandler(nullptr);
        });
        controller->terminate();
        controller->release();
    }
    std::uint32_t Id(const std::string& name)
    {
        std::uint32_t index = 0;
        EXPECT_TRUE(controller->GetParamDescProxy().GetParamIndexFromName(0, name, index)) << name;
        return MakeParamId(0, index);
    }
    // Builds one slider from `xml` on the message thread, 40 x 200.
    ISlider* Make(const std::string& xml)
    {
        ISlider* made = nullptr;
        OnMessageThread([&] {
            texts.push_back(std::make_unique<std::string>(xml));
            documents.push_back(std::make_unique<rapidxml::xml_document<char>>());
            documents.back()->parse<0>(texts.back()->data());
            rapidxml::xml_node<char>* node = documents.back()->first_node();
            sliders.push_back(ISlider::Create(node, std::string(node->first_attribute("title")->value()), nullptr,
                                              context));
            sliders.back()->setBounds(0, 0, 40, 200);
            made = sliders.back().get();
        });
        return made;
    }
    void Set(const std::string& name, float value)
    {
        controller->setParamNormalized(Id(name), value);
        controller->getParamNormalized(Id(name));
    }
    float Stored(const std::string& name)
    {
        float stored = 0.0f;
        OnMessageThread([&] { stored = controller->GetParamFloat(Id(name)); });
        return stored;
    }

    ZephTest::Vst3::HostContext host;
    FeatureEditRecorder handler;
    ZephTest::BundleController* controller = nullptr;
    std::unique_ptr<JucedGuiParamControllerFactory> generator;
    BuilderContext context;
    std::vector<std::unique_ptr<std::string>> texts;
    std::vector<std::unique_ptr<rapidxml::xml_document<char>>> documents;
    std::vector<std::unique_ptr<ISlider>> sliders;
};

TEST_F(FeaturesThroughController, TheFaderJumpsToThePressAndDragsOnFromThere)
{
    ISlider* fader = Make(R"(<slider view="softbar" type="fader" title="Cutoff Fader" param="Filter_Freq"
        fader-size="20" fader-color="FFE0A020" unbounded-drag="0"/>)");
    Set("Filter_Freq", 0.25f);
    handler.Clear();
    OnMessageThread([&] {
        fader->mouseDown(EventAtX20(*fader, 50));
        fader->mouseDrag(EventAtX20(*fader, 40));
        fader->mouseUp(EventAtX20(*fader, 40));
    });
    controller->getParamNormalized(Id("Filter_Freq"));
    EXPECT_NEAR(Stored("Filter_Freq"), 0.75f + 0.04f, 1e-4);
    // The jump is an edit of its own, then the drag.
    EXPECT_EQ(handler.Order(Id("Filter_Freq")), "bpebpe");
}

TEST_F(FeaturesThroughController, TheValueIsHeldBetweenTwoParameters)
{
    ISlider* slider = Make(R"(<slider view="softbar" type="constrained" title="Held" unbounded-drag="0" param="Filter_Freq">
        <multiple_params param="Filter_Res" title="constrain-upper"/><multiple_params param="Filter_FreqMod" title="constrain-lower"/></slider>)");
    Set("Filter_Freq", 0.5f);
    // The bounds change elsewhere (the host); the slider follows them.
    Set("Filter_Res", 0.7f);
    Set("Filter_FreqMod", 0.3f);
    const struct
    {
        float pixels;
        float expected;
    } cases[] = {{100.0f, 0.7f}, {-100.0f, 0.3f}};
    for (const auto& c : cases) {
        Set("Filter_Freq", 0.5f);
        OnMessageThread([&] {
            slider->mouseDown(EventAtX20(*slider, 100));
            slider->mouseDrag(EventAtX20(*slider, 100 - c.pixels));
            slider->mouseUp(EventAtX20(*slider, 100 - c.pixels));
        });
        EXPECT_NEAR(Stored("Filter_Freq"), c.expected, 1e-4) << c.pixels;
    }
}

TEST_F(FeaturesThroughController, TheCustomResetAndTheSwitchAreHostEdits)
{
    ISlider* reset = Make(R"(<slider view="softbar" type="customreset" title="Reset" param="Filter_Freq"
        custom-reset-value="0.75"/>)");
    Set("Filter_Freq", 0.1f);
    handler.Clear();
    OnMessageThread([&] { reset->mouseDoubleClick(EventAtX20(*reset, 100, juce::ModifierKeys::leftButtonModifier, 2)); });
    controller->getParamNormalized(Id("Filter_Freq"));
    EXPECT_NEAR(Stored("Filter_Freq"), 0.75f, 1e-6);
    EXPECT_EQ(handler.Order(Id("Filter_Freq")), "bpe");

    ISlider* sw = Make(R"(<slider view="softbar" type="switch" title="Switch" unbounded-drag="0" param="Filter_Res">
        <multiple_params param="Func1_Enable" title="Switch"/>
        </slider>)");
    Set("Filter_Res", 0.0f);
    Set("Func1_Enable", 0.0f);
    handler.Clear();
    OnMessageThread([&] {
        sw->mouseDown(EventAtX20(*sw, 100));
        sw->mouseDrag(EventAtX20(*sw, 120)); // 0.08 beyond the end
        sw->mouseDrag(EventAtX20(*sw, 140)); // 0.16: on
        sw->mouseUp(EventAtX20(*sw, 140));
    });
    controller->getParamNormalized(Id("Func1_Enable"));
    EXPECT_FLOAT_EQ(Stored("Func1_Enable"), 1.0f);
    EXPECT_EQ(sw->mDisplayMode, 1);
    EXPECT_EQ(handler.Order(Id("Func1_Enable")), "bpe");
}

TEST_F(FeaturesThroughController, AValueTheEngineSendsBackMovesTheFeedbackMarker)
{
    // The function generator's position is written by the engine; the controller takes it as an
    // engine value and tells the widgets bound to it.
    ISlider* slider = Make(R"(<slider view="softbar" type="feedback" title="Position" param="Filter_Freq">
        <multiple_params param="Func1_FeedbackPositionInSegment" title="feedback"/></slider>)");
    auto* feedback = dynamic_cast<WithFeedback*>(slider);
    ASSERT_NE(feedback, nullptr);
    const std::uint32_t position = Id("Func1_FeedbackPositionInSegment");
    for (const float value : {0.2f, 0.65f, 0.4f}) {
        OnMessageThread([&] { controller->SetParamValue(kOriginEngine, position, ParamValue(value)); });
        float shown = -1.0f;
        OnMessageThread([&] { shown = feedback->GetRange()[2]; });
        EXPECT_FLOAT_EQ(shown, value);
    }
}

// The controller renders blocks as a host runs it, with its editor shown (the engine's values for
// the editor are delivered only then).
class LfoFeedbackThroughController : public FeaturesThroughController
{
protected:
    static constexpr double kRate = 48000.0;
    static constexpr int32 kBlock = 512;

    void SetUp() override
    {
        FeaturesThroughController::SetUp();
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, kBlock, kRate};
        ASSERT_EQ(controller->setupProcessing(setup), kResultOk);
        ASSERT_EQ(controller->setActive(true), kResultOk);
        ASSERT_EQ(controller->setProcessing(true), kResultOk);
        OnMessageThread([&] { controller->SetGUIVisible(true); });
    }
    void TearDown() override
    {
        OnMessageThread([&] { controller->SetGUIVisible(false); });
        controller->setProcessing(false);
        controller->setActive(false);
        FeaturesThroughController::TearDown();
    }
    float Normalized(const std::string& name, float plain)
    {
        std::uint32_t index = 0;
        EXPECT_TRUE(controller->GetParamDescProxy().GetParamIndexFromName(0, name, index)) << name;
        return controller->GetParamDescProxy().GetDescriptor(0, index).mValueMapping.ValueToNormalized(plain);
    }
};

TEST_F(LfoFeedbackThroughController, TheMarkerAndTheHistoryFollowTheMainLfoTheEngineRenders)
{
    constexpr double kLfoHz = 1.0;
    constexpr std::size_t kHistory = 48; // deliveries, one every 30 ms or so: more than a period
    ISlider* markerSlider = Make(R"(<slider view="softbar" type="feedback" title="LFO" param="Filter_Freq">
        <multiple_params param="OutLFOValue" title="feedback"/></slider>)");
    // The history reads a window of the parameter's bytes: here the one float.
    ISlider* historySlider = Make(R"(<slider view="softbar" type="feedback" title="LFO History" param="Filter_Freq"
        feedback-history-size="48" feedback-data-size="4"><multiple_params param="OutLFOValue" title="feedback"/></slider>)");
    auto* marker = dynamic_cast<WithFeedback*>(markerSlider);
    auto* history = dynamic_cast<WithFeedback*>(historySlider);
    ASSERT_NE(marker, nullptr);
    ASSERT_NE(history, nullptr);
    const float rate = Normalized("LFO_RateUnSynced", static_cast<float>(kLfoHz));

    // The marker's value after each delivery that moved it, with the time of the block it
    // followed (the engine writes the value its modulations used at the block's start).
    std::vector<std::pair<double, float>> shown;
    ZephTest::Vst3::ProcessDataBuilder data(kBlock);
    const int blocks = static_cast<int>(3.3 * kRate / kBlock);
    for (int block = 0; block < blocks; ++block) {
        data.inputEvents.Clear();
        data.inputChanges.Clear();
        if (block == 0) {
            // The key restarts the LFO: its phase is known from the note on.
            data.inputChanges.Set(Id("LFO_RateUnSynced"), 0, rate);
            data.inputChanges.Set(Id("LFO_KeyRetrig"), 0, 1.0);
            data.inputEvents.AddNoteOn(0, 57, 0.9f);
        }
        Vst::ProcessData& record = data.Block(kBlock, false, kRate);
        record.inputParameterChanges = &data.inputChanges;
        ASSERT_EQ(controller->process(record), kResultOk);
        float value = -1.0f;
        OnMessageThread([&] {
            controller->DeliverEngineParamUpdates();
            value = marker->GetRange()[2];
        });
        if (shown.empty() || shown.back().second != value)
            shown.emplace_back(block * kBlock / kRate, value);
    }
    ASSERT_GT(shown.size(), 60u) << "the marker moves with every delivery";

    // Upward passes through the centre, placed between the two deliveries around them (the first
    // value shown is the parameter's own before the engine's first).
    std::vector<double> ups;
    for (std::size_t k = 2; k < shown.size(); ++k) {
        const auto [t0, v0] = shown[k - 1];
        const auto [t1, v1] = shown[k];
        EXPECT_GE(v1, 0.0f);
        EXPECT_LE(v1, 1.0f);
        if (v0 < 0.5f && v1 >= 0.5f)
            ups.push_back(t0 + (t1 - t0) * (0.5 - v0) / (v1 - v0));
    }
    // Restarted by the key, the LFO rises through the centre at the note on and once a period
    // after it; a delivery comes every 30 ms or so.
    ASSERT_EQ(ups.size(), 3u);
    for (std::size_t k = 0; k < ups.size(); ++k)
        EXPECT_NEAR(ups[k], static_cast<double>(k + 1) / kLfoHz, 0.035) << "pass " << k;

    // The history holds the newest deliveries: its range is their lowest and highest value and
    // spans the LFO's swing.
    float lowest = 1.0f, highest = 0.0f;
    for (std::size_t k = shown.size() - kHistory; k < shown.size(); ++k) {
        lowest = std::min(lowest, shown[k].second);
        highest = std::max(highest, shown[k].second);
    }
    Kestova::JuceKestovaLib::DeclarativeUI::FeedbackRange range{};
    OnMessageThread([&] { range = history->GetRange(); });
    EXPECT_FLOAT_EQ(range[0], lowest);
    EXPECT_FLOAT_EQ(range[1], highest);
    EXPECT_LT(range[0], 0.05f);
    EXPECT_GT(range[1], 0.95f);
}

} // namespace
