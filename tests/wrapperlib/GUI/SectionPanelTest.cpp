// The product screen shows the four functions in one panel: its row of functions moves the
// panel's widgets to the chosen function, so a knob dragged after choosing "FUNCTION 2" edits
// function 2 only; a click on one copy icon and then on another copies the first function onto
// the second as one undo step. The effect slots' copy icons do the same for the effects, and the
// copy sounds as the same settings made by hand.

#include "ScreenTestSupport.h"
#include "support/vst3/ProcessingRate.h"
#include "jucekestovalib/src/widgets/ButtonControlled.h"
#include "jucekestovalib/src/widgets/instrument/CopyIcon.h"
#include "jucekestovalib/src/widgets/instrument/PartialSelector.h"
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

using ScreenTest::OnMessageThread;
using ScreenTest::DifferenceDb;

juce::MouseEvent PanelAt(juce::Component& c, float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const juce::Point<float> p(static_cast<float>(c.getWidth()) / 2.0f, y);
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &c, &c, juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 1, false);
}

// A left click in the middle of a button as JUCE delivers it: the pointer counts as over it (a
// button acts on a release only while the pointer is over it).
void ClickPanelButton(SmartComponent& c)
{
    const float y = static_cast<float>(c.getHeight()) / 2.0f;
    c.SetForcedHighlight(true);
    c.mouseEnter(PanelAt(c, y, {}));
    c.mouseDown(PanelAt(c, y));
    c.mouseUp(PanelAt(c, y, {}));
    c.mouseExit(PanelAt(c, y, {}));
    c.SetForcedHighlight(false);
}

using ZephTest::kRate;
using ZephTest::kBlock;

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
        Vst::ProcessSetup setup{Vst::kRealtime, Vst::kSample32, kBlock, kRate};
        ASSERT_EQ(controller->setupProcessing(setup), kResultOk);
        ASSERT_EQ(controller->setActive(true), kResultOk);
        ASSERT_EQ(controller->setProcessing(true), kResultOk);
        // The first note after activation does not follow the edits yet: it is not measured.
        Play();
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
    // Plays A2 for 1 s with the pending edits first and lets it fade for 0.5 s; answers the left
    // channel.
    std::vector<float> Play()
    {
        // The host's next call delivers the edits the plug-in's own thread made (this host offers
        // no run loop).
        controller->getParamNormalized(0);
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
            if (block == 2 * blocks / 3)
                data.inputEvents.AddNoteOff(0, 45);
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
        auto* undo = controller->Presets().GetUndoSystem();
        const std::int32_t steps = undo->GetSize();
        ClickPanelButton(Find("Function Partials_Item_2"));
        EXPECT_EQ(undo->GetSize(), steps) << "choosing the function shown is no edit of the sound";
        auto& knob = Find("Function Rate");
        knob.mouseDown(PanelAt(knob, 20));
        knob.mouseDrag(PanelAt(knob, 0));
        knob.mouseDrag(PanelAt(knob, -60));
        knob.mouseUp(PanelAt(knob, -60));
    });
    EXPECT_NEAR(Value("Func_Selected"), 1.0f / 3.0f, 1e-6f);
    EXPECT_GT(Value("Func2_RateUnSynced"), before2 + 0.05f) << "the drag reached function 2";
    EXPECT_FLOAT_EQ(Value("Func1_RateUnSynced"), before1) << "function 1 is left alone";
    EXPECT_NEAR(Value("Func_Edited"), 2.0f / 4.0f, 1e-6f) << "the row's own parameter: None, then the functions";
    EXPECT_FLOAT_EQ(Value("Func2_TabSelected"), 1.0f);
    EXPECT_FLOAT_EQ(Value("Func1_TabSelected"), 0.0f);
    OnMessageThread([&] {
        auto* row = dynamic_cast<Kestova::JuceKestovaLib::PartialSelector*>(&Find("Function Partials"));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->GetItemStatus(1), Kestova::JuceKestovaLib::PartialSelector::kActive) << "FUNCTION 2 lights";
        EXPECT_EQ(row->GetItemStatus(0), Kestova::JuceKestovaLib::PartialSelector::kDefault);
        // The copy icons follow the row: icon 2 takes the active look.
        auto* icon = dynamic_cast<Kestova::JuceKestovaLib::CopyIcon*>(&Find("Function Copy 2"));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->GetStatus(), Kestova::JuceKestovaLib::CopyIcon::kActive);
        EXPECT_EQ(dynamic_cast<Kestova::JuceKestovaLib::CopyIcon&>(Find("Function Copy 1")).GetStatus(),
                  Kestova::JuceKestovaLib::CopyIcon::kDefault);
    });

    // Back on function 1, the knob edits function 1 again.
    OnMessageThread([&] {
        ClickPanelButton(Find("Function Partials_Item_1"));
        auto& knob = Find("Function Rate");
        knob.mouseDown(PanelAt(knob, 20));
        knob.mouseDrag(PanelAt(knob, 60));
        knob.mouseUp(PanelAt(knob, 60));
    });
    EXPECT_LT(Value("Func1_RateUnSynced"), before1);
}

TEST_F(SectionPanel, PastingAFunctionCopiesItsSettingsShapeAndTimingInOneStep)
{
    const std::vector<std::pair<std::string, float>> settings = {
        {"Enable", 1.0f}, {"RateUnSynced", 0.7f}, {"Amount", 0.9f}, {"Swing", 0.3f},
        {"PointY5", 0.8f}, {"PointX9", 0.6f}, {"Tension3", 0.2f}, {"LastActivePointIndex", 0.4f},
    };
    for (const auto& [name, value] : settings)
        Set("Func1_" + name, value);
    Set("Func1_LoopRange", 1.0f);
    Set("Func1_LoopEnd", 3.0f / 15.0f);
    using Kestova::JuceKestovaLib::CopyIcon;
    const auto icon = [&](int k) -> CopyIcon& { return dynamic_cast<CopyIcon&>(Find("Function Copy " + std::to_string(k))); };
    std::int32_t before = 0;
    std::int32_t after = 0;
    std::string text;
    OnMessageThread([&] {
        auto* undo = controller->Presets().GetUndoSystem();
        before = undo->GetSize();
        EXPECT_EQ(icon(1).GetText(), "COPY");
        // The first click chooses function 1 as the source: its icon says so, the others offer
        // to paste; nothing is copied yet.
        ClickPanelButton(icon(1));
        EXPECT_EQ(icon(1).GetText(), "FROM");
        EXPECT_EQ(icon(4).GetText(), "PASTE");
        EXPECT_EQ(icon(4).GetCopyMode(), 1);
        EXPECT_TRUE(icon(1).IsAnimating()) << "the chosen icon flashes";
        EXPECT_EQ(undo->GetSize(), before);
        // The second click pastes onto function 4.
        ClickPanelButton(icon(4));
        after = undo->GetSize();
        text = undo->GetTransactionText(after);
        EXPECT_EQ(icon(4).GetText(), "COPY") << "back to copying after the paste";
        EXPECT_EQ(icon(1).GetCopyMode(), 0);
    });
    EXPECT_EQ(after, before + 1) << "the paste is one step of the history";
    EXPECT_EQ(text, "Paste Function 4");
    for (const auto& [name, value] : settings)
        EXPECT_NEAR(Value("Func4_" + name), value, 1e-6f) << name;
    EXPECT_FLOAT_EQ(Value("Func4_LoopRange"), 1.0f) << "the loop range comes along";
    EXPECT_NEAR(Value("Func4_LoopEnd"), 3.0f / 15.0f, 1e-6f);
    EXPECT_FLOAT_EQ(Value("Func3_Enable"), 0.0f) << "only the clicked function is pasted into";
    EXPECT_FLOAT_EQ(Value("Func_CopyIcon"), 0.0f) << "no icon is chosen after the paste";
    // One undo takes the whole paste back.
    OnMessageThread([&] { controller->Presets().GetUndoSystem()->Undo(); });
    EXPECT_FLOAT_EQ(Value("Func4_Enable"), 0.0f);
    EXPECT_FLOAT_EQ(Value("Func4_LoopRange"), 0.0f);
    EXPECT_NEAR(Value("Func1_Amount"), 0.9f, 1e-6f) << "the source keeps its settings";
}

// The copied function plays in the engine as the source does: function 1 copied onto function 2,
// and then function 2 alone on the cutoff sounds as function 1 alone did.
TEST_F(SectionPanel, ACopiedFunctionDrivesTheEngineAsItsSourceDoes)
{
    const auto route = [&](int k) {
        Set("ModMatrix_Source2", static_cast<float>(k) / 10.0f);
        Set("ModMatrix_Destination2", 9.0f / 50.0f);
        Set("ModMatrix_Amount2_2", 1.0f);
        Set("Filter_Freq", 0.3f);
    };
    const auto shape = [&] {
        Set("Func1_Enable", 1.0f);
        Set("Func1_Amount", 1.0f);
        Set("Func1_RateUnSynced", 0.05f);
        Set("Func1_LastActivePointIndex", 2.0f / 15.0f);
        Set("Func1_PointX2", 0.3f);
        Set("Func1_PointY2", 1.0f);
        Set("Func1_Tension1", 0.5f);
        Set("Func1_Tension2", 0.5f);
    };
    shape();
    route(1);
    const std::vector<float> source = Play();

    Close();
    Open();
    shape();
    route(2);
    OnMessageThread([&] {
        ClickPanelButton(Find("Function Copy 1"));
        ClickPanelButton(Find("Function Copy 2"));
    });
    Set("Func1_Enable", 0.0f);
    const std::vector<float> copied = Play();
    EXPECT_LT(DifferenceDb(copied, source), -60.0) << "function 2 now plays function 1's curve";

    Close();
    Open();
    shape();
    route(2);
    EXPECT_GT(DifferenceDb(Play(), source), -30.0) << "without the copy function 2 does not";
}

// Slot X: a deep, fed-back chorus at full mix. What the paste and the hand write.
const std::vector<std::pair<const char*, float>> kChorusSlotPatterns = {
    {"FX_X_ModuleType", 3.0f / 9.0f}, {"FX_X_Dry_Wet", 1.0f},        {"FX_X_Chorus_DryWet", 1.0f},
    {"FX_X_Chorus_Depth", 0.9f},      {"FX_X_Chorus_Freq", 0.6f},    {"FX_X_Chorus_Feedback", 0.7f},
    {"FX_X_Chorus_Delay", 0.4f},
    // Settings of the slot's later runs (host parameters added after the macros) travel too.
    {"FX_X_Phaser_LFO_MidiSync", 1.0f}, {"FX_X_MultiModeFilter_CombFreq", 0.7f},
};

std::string Named(const char* pattern, int k)
{
    std::string s = pattern;
    s.replace(s.find("_X_"), 3, std::to_string(k) + "_");
    return s;
}

TEST_F(SectionPanel, PasteIsOneUndoStepAndSoundsAsTheSameSettingsByHand)
{
    using Kestova::JuceKestovaLib::CopyIcon;
    Set("FX_Enable", 1.0f);
    for (const auto& [pattern, value] : kChorusSlotPatterns)
        Set(Named(pattern, 1), value);
    std::int32_t stepsBefore = 0;
    std::int32_t stepsAfter = 0;
    std::string text;
    OnMessageThread([&] {
        ClickPanelButton(Find("Page Effects Tab"));
        ClickPanelButton(Find("Effect Tab 2"));
        const auto icon = [&](int k) -> CopyIcon& { return dynamic_cast<CopyIcon&>(Find("Effect Copy " + std::to_string(k))); };
        EXPECT_EQ(icon(2).GetStatus(), CopyIcon::kActive) << "the shown slot's icon is lit";
        EXPECT_EQ(icon(1).GetStatus(), CopyIcon::kDefault);
        // The copy does not depend on the slot shown: the first icon clicked is the source.
        ClickPanelButton(icon(1));
        EXPECT_EQ(icon(1).GetText(), "FROM");
        EXPECT_EQ(icon(2).GetText(), "PASTE");
        stepsBefore = controller->Presets().GetUndoSystem()->GetSize();
        ClickPanelButton(icon(2));
        stepsAfter = controller->Presets().GetUndoSystem()->GetSize();
        text = controller->Presets().GetUndoSystem()->GetTransactionText(stepsAfter);
        EXPECT_EQ(icon(1).GetText(), "COPY") << "the icons are ready for the next copy";
    });
    EXPECT_EQ(stepsAfter, stepsBefore + 1) << "the paste is one step of the history";
    EXPECT_EQ(text, "Paste Effect 2");
    for (const auto& [pattern, value] : kChorusSlotPatterns)
        EXPECT_NEAR(Value(Named(pattern, 2)), Value(Named(pattern, 1)), 1e-6f) << Named(pattern, 2);
    // Slot 1 off: what sounds is slot 2's copy.
    SetItem("FX1_ModuleType", 0);
    const std::vector<float> pasted = Play();

    // The same settings by hand, in a fresh instance.
    Close();
    Open();
    Set("FX_Enable", 1.0f);
    for (const auto& [pattern, value] : kChorusSlotPatterns)
        Set(Named(pattern, 2), value);
    const std::vector<float> byHand = Play();
    EXPECT_LT(DifferenceDb(pasted, byHand), -60.0) << "the paste sounds as the hand-made settings";

    // Undoing the paste takes the chorus out of slot 2 again, in one step.
    Close();
    Open();
    Set("FX_Enable", 1.0f);
    for (const auto& [pattern, value] : kChorusSlotPatterns)
        Set(Named(pattern, 1), value);
    OnMessageThread([&] {
        ClickPanelButton(Find("Effect Copy 1"));
        ClickPanelButton(Find("Effect Copy 2"));
        controller->Presets().GetUndoSystem()->Undo();
    });
    EXPECT_FLOAT_EQ(Value("FX2_ModuleType"), 0.0f);
    SetItem("FX1_ModuleType", 0);
    EXPECT_GT(DifferenceDb(pasted, Play()), -20.0) << "without the chorus the note differs";
}

} // namespace
