// Slider features on the product controller's own parameters, initialised on the bundle's
// description and engine as a host runs it: the fader's jump to the pointer, a value held between
// two other parameters, the custom reset and the switch at the end of the travel each reach the
// host as edits and the controller keeps their values; a value the engine hands back to the
// controller moves the feedback marker.

#include "support/vst3/BundleController.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/widgets/sliders/FeatureCompositions.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/GUI/JucedGuiParamController.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"

#include <gtest/gtest.h>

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
class EditRecorder : public ZephTest::Vst3::ComponentHandlerBase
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

void OnMessageThread(const std::function<void()>& call)
{
    ASSERT_TRUE(JuceMessageThread::CallOnMessageThread(call));
}

juce::MouseEvent At(juce::Component& c, float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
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
    EditRecorder handler;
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
        fader->mouseDown(At(*fader, 50));
        fader->mouseDrag(At(*fader, 40));
        fader->mouseUp(At(*fader, 40));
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
            slider->mouseDown(At(*slider, 100));
            slider->mouseDrag(At(*slider, 100 - c.pixels));
            slider->mouseUp(At(*slider, 100 - c.pixels));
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
    OnMessageThread([&] { reset->mouseDoubleClick(At(*reset, 100, juce::ModifierKeys::leftButtonModifier, 2)); });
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
        sw->mouseDown(At(*sw, 100));
        sw->mouseDrag(At(*sw, 120)); // 0.08 beyond the end
        sw->mouseDrag(At(*sw, 140)); // 0.16: on
        sw->mouseUp(At(*sw, 140));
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

} // namespace
