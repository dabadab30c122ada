// The product screen shows the four functions in one panel: its tabs move the panel's widgets to
// the chosen function, so a knob dragged after choosing "FUNCTION 2" edits function 2 only; COPY
// and PASTE copy one function onto another as one undo step, and the copy sounds as the same
// settings made by hand (function 3 drives the filter cutoff through the modulation matrix).

#include "jucekestovalib/src/widgets/ButtonControlled.h"
#include "jucekestovalib/src/widgets/sliders/ISlider.h"
#include "support/SoundAnalysis.h"
#include "support/vst3/BundleController.h"
#include "support/vst3/HostObjects.h"
#include "wrapperlib/src/VST3/JuceMessageThread.h"
#include "zeph/src/controller/ZephEditorScreen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built bundle"
#endif

namespace {

using namespace Steinberg;
using namespace Kestova::WrapperLib;
using Kestova::JuceKestovaLib::DeclarativeUI::SmartComponent;

void OnMessageThread(const std::function<void()>& call)
{
    ASSERT_TRUE(JuceMessageThread::CallOnMessageThread(call));
}

juce::MouseEvent At(juce::Component& c, float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const juce::Point<float> p(static_cast<float>(c.getWidth()) / 2.0f, y);
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &c, &c, juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false);
}

void Click(juce::Component& c)
{
    const float y = static_cast<float>(c.getHeight()) / 2.0f;
    c.mouseEnter(At(c, y, {}));
    c.mouseDown(At(c, y));
    c.mouseUp(At(c, y, {}));
    c.mouseExit(At(c, y, {}));
}

constexpr double kRate = 48000.0;
constexpr int32 kBlock = 512;

class SectionPanel : public ::testing::Test
{
protected:
    void SetUp() override { Open(); }
    void TearDown() override { Close(); }

    void Open()
    {
        controller = new ZephTest::BundleController();
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        bool built = false;
        OnMessageThread([&] {
            controller->setComponentHandler(&handler);
            screen = std::make_unique<Kestova::Zeph::ZephEditorScreen>();
            built = screen->Build(*controller,
                                  [&](const std::string& name) { return controller->ResolveParamName(name); },
                                  &controller->Presets(), controller->GetGuiPath(), 0);
        });
        ASSERT_TRUE(built) << screen->GetError();
    }
    void Close()
    {
        if (controller == nullptr)
            return;
        OnMessageThread([&] { screen.reset(); });
        controller->setProcessing(false);
        controller->setActive(false);
        controller->terminate();
        controller->release();
        controller = nullptr;
    }
    SmartComponent& Find(const std::string& name)
    {
        SmartComponent* c = screen->GetBuilder()->FindComponent(name);
        EXPECT_NE(c, nullptr) << name;
        return *c;
    }
    std::uint32_t Id(const std::string& name) { return controller->ResolveParamName(name); }
    float Value(const std::string& name)
    {
        float v = 0.0f;
        OnMessageThread([&] { v = controller->GetParamFloat(Id(name)); });
        return v;
    }
    void SetItem(const std::string& name, std::size_t item)
    {
        OnMessageThread([&] {
            const std::uint32_t id = Id(name);
            const std::size_t n = controller->GetParam(id).GetItemCount();
            controller->SetParamValue(10, id, n > 1 ? static_cast<float>(item) / static_cast<float>(n - 1) : 0.0f);
        });
    }
    void Set(const std::string& name, float value)
    {
        OnMessageThread([&] { controller->SetParamValue(10, Id(name), value); });
    }
    // Plays A2 for 1.5 s with the pending edits first; answers the left channel.
    std::vector<float> Play()
    {
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, kBlock, kRate};
        EXPECT_EQ(controller->setupProcessing(setup), kResultOk);
        EXPECT_EQ(controller->setActive(true), kResultOk);
        EXPECT_EQ(controller->setProcessing(true), kResultOk);
        ZephTest::Vst3::ProcessDataBuilder data(kBlock);
        std::vector<float> out;
        const int blocks = static_cast<int>(1.5 * kRate / kBlock);
        for (int block = 0; block < blocks; ++block) {
            data.inputEvents.Clear();
            data.inputChanges.Clear();
            if (block == 0) {
                for (const auto& [id, value] : handler.Take())
                    data.inputChanges.Set(id, 0, value);
                data.inputEvents.AddNoteOn(0, 45, 0.9f);
            }
            Vst::ProcessData& record = data.Block(kBlock, false, kRate);
            record.inputParameterChanges = &data.inputChanges;
            EXPECT_EQ(controller->process(record), kResultOk);
            for (int32 frame = 0; frame < kBlock; ++frame)
                out.push_back(data.OutputSample(0, 0, static_cast<std::size_t>(frame)));
        }
        return out;
    }

    ZephTest::Vst3::HostContext host;
    ZephTest::EchoingHandler handler;
    ZephTest::BundleController* controller = nullptr;
    std::unique_ptr<Kestova::Zeph::ZephEditorScreen> screen;
};

TEST_F(SectionPanel, ChoosingFunctionTwoMovesThePanelsKnobToFunctionTwo)
{
    const float before1 = Value("Func1_RateUnSynced");
    const float before2 = Value("Func2_RateUnSynced");
    OnMessageThread([&] {
        Click(Find("Function Tab 2"));
        auto& knob = Find("Function Rate");
        knob.mouseDown(At(knob, 20));
        knob.mouseDrag(At(knob, 0));
        knob.mouseDrag(At(knob, -60));
        knob.mouseUp(At(knob, -60));
    });
    EXPECT_NEAR(Value("Func_Selected"), 1.0f / 3.0f, 1e-6f);
    EXPECT_GT(Value("Func2_RateUnSynced"), before2 + 0.05f) << "the drag reached function 2";
    EXPECT_FLOAT_EQ(Value("Func1_RateUnSynced"), before1) << "function 1 is left alone";
    bool lit = false;
    OnMessageThread([&] { lit = Find("Function Tab 2").getToggleState(); });
    EXPECT_TRUE(lit);

    // Back on function 1, the knob edits function 1 again.
    OnMessageThread([&] {
        Click(Find("Function Tab 1"));
        auto& knob = Find("Function Rate");
        knob.mouseDown(At(knob, 20));
        knob.mouseDrag(At(knob, 60));
        knob.mouseUp(At(knob, 60));
    });
    EXPECT_LT(Value("Func1_RateUnSynced"), before1);
}

// Function 3 at a slow rate, full amount, driving the cutoff: what the paste and the hand write.
const std::vector<std::pair<const char*, float>> kShape = {
    {"Func_X_Enable", 1.0f}, {"Func_X_RateUnSynced", 0.8f}, {"Func_X_Amount", 1.0f}, {"Func_X_Smooth", 0.3f},
    {"Func_X_Swing", 0.2f},  {"Func_X_PointY1", 1.0f},      {"Func_X_PointX2", 0.5f}, {"Func_X_PointY2", 0.0f},
};

std::string Named(const char* pattern, int k)
{
    std::string s = pattern;
    s.replace(s.find("_X_"), 3, std::to_string(k) + "_");
    return s;
}

TEST_F(SectionPanel, PasteIsOneUndoStepAndSoundsAsTheSameSettingsByHand)
{
    const auto route = [&] {
        SetItem("ModMatrix_Source1", 3);      // Function 3
        SetItem("ModMatrix_Destination1", 9); // Filter Cutoff
        Set("ModMatrix_Amount1_1", 1.0f);
        Set("Filter_Freq", 0.4f);
    };
    route();
    for (const auto& [pattern, value] : kShape)
        Set(Named(pattern, 1), value);
    std::int32_t stepsBefore = 0;
    std::int32_t stepsAfter = 0;
    OnMessageThread([&] {
        Click(Find("Function Tab 1"));
        Click(Find("Function Copy"));
        Click(Find("Function Tab 3"));
        stepsBefore = controller->Presets().GetUndoSystem()->GetSize();
        Click(Find("Function Paste"));
        stepsAfter = controller->Presets().GetUndoSystem()->GetSize();
    });
    EXPECT_EQ(stepsAfter, stepsBefore + 1) << "the paste is one step of the history";
    for (const auto& [pattern, value] : kShape)
        EXPECT_NEAR(Value(Named(pattern, 3)), Value(Named(pattern, 1)), 1e-6f) << Named(pattern, 3);
    std::string text;
    OnMessageThread([&] { text = controller->Presets().GetUndoSystem()->GetTransactionText(stepsAfter); });
    EXPECT_EQ(text, "Paste Function 3");
    const std::vector<float> pasted = Play();

    // The same settings by hand, in a fresh instance.
    Close();
    Open();
    route();
    for (const auto& [pattern, value] : kShape)
        Set(Named(pattern, 1), value);
    for (const auto& [pattern, value] : kShape)
        Set(Named(pattern, 3), Value(Named(pattern, 1)));
    const std::vector<float> byHand = Play();
    ASSERT_EQ(pasted.size(), byHand.size());
    double energy = 0.0;
    double difference = 0.0;
    for (std::size_t i = 0; i < pasted.size(); ++i) {
        energy += double(pasted[i]) * pasted[i];
        difference += double(pasted[i] - byHand[i]) * (pasted[i] - byHand[i]);
    }
    ASSERT_GT(energy, 1e-6) << "the note sounds";
    EXPECT_LT(10.0 * std::log10((difference + 1e-30) / energy), -60.0) << "the paste sounds as the hand-made settings";

    // Undoing the paste gives function 3 its own settings back: one step.
    Close();
    Open();
    for (const auto& [pattern, value] : kShape)
        Set(Named(pattern, 1), value);
    const float own = Value("Func3_RateUnSynced");
    OnMessageThread([&] {
        Click(Find("Function Tab 1"));
        Click(Find("Function Copy"));
        Click(Find("Function Tab 3"));
        Click(Find("Function Paste"));
        controller->Presets().GetUndoSystem()->Undo();
    });
    EXPECT_FLOAT_EQ(Value("Func3_RateUnSynced"), own);
    EXPECT_FLOAT_EQ(Value("Func3_Enable"), 0.0f);
}

} // namespace
