// The step sequencer over real step sliders: the draw, line and erase tools driven by mouse events
// on the steps, the right button's erase, the active count and its veil, the trailing gradient's
// area, the current and accented steps' colours, linked steps reaching the next one, the tool
// slot, and the refusals of construction and child loading.

#include "jucekestovalib/src/widgets/Slider.h"
#include "jucekestovalib/src/widgets/instrument/StepSequencer.h"

#include "basictools/Exception.h"
#include "support/gui/GuiTestSupport.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace step_sequencer_test {

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;
using ActionTest::Model;
using ActionTest::Xml;
using ZephGuiTest::MouseEventBuilder;

constexpr std::uint32_t kActive = 0x90000000u, kCurrent = 0x90000001u, kLink0 = 0x90000100u,
                        kAccent0 = 0x90000200u, kStep0 = 0x90000300u;
constexpr int kStepW = 10;
constexpr int kHeight = 100;

class Sequencer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mModel.Add(kActive, {"Active", 0, 1.0f});
        mModel.Add(kCurrent, {"Current"});
        for (std::uint32_t i = 0; i < 16; ++i) {
            mModel.Add(kLink0 + i, {"Link" + std::to_string(i)});
            mModel.Add(kAccent0 + i, {"Accent" + std::to_string(i)});
            mModel.Add(kStep0 + i, {"Step" + std::to_string(i)});
        }
        mModel.Bind(mContext);
    }
    // N steps with link and accent parameters as asked; `children` sliders (N unless given).
    std::unique_ptr<StepSequencer> Make(int n, const std::string& attributes = "", bool link = true, bool accent = true,
                                        int children = -1, int linkCount = -1)
    {
        std::string xml = "<step-sequencer max-step=\"" + std::to_string(n) + "\" link=\"" + (link ? "1" : "0")
                          + "\" accent=\"" + (accent ? "1" : "0") + "\" " + attributes + ">";
        xml += "<multiple_params param=\"Active\"/><multiple_params param=\"Current\"/>";
        for (int i = 0; link && i < (linkCount < 0 ? n : linkCount); ++i)
            xml += "<multiple_params param=\"Link" + std::to_string(i) + "\"/>";
        for (int i = 0; accent && i < n; ++i)
            xml += "<multiple_params param=\"Accent" + std::to_string(i) + "\"/>";
        xml += "</step-sequencer>";
        Xml doc(xml);
        auto seq = StepSequencer::Create(doc.Root(), "Seq", mContext);
        seq->setBounds(0, 0, kStepW * n, kHeight);
        for (int i = 0; i < (children < 0 ? n : children); ++i) {
            SSliderAttribute record;
            record.mStyle = kVerticalBar;
            auto slider = std::make_unique<Slider>("Step " + std::to_string(i), record, &mModel,
                                                   kStep0 + static_cast<std::uint32_t>(i));
            slider->setBounds(i * kStepW, 0, kStepW - 1, kHeight);
            slider->SetForegroundColour(juce::Colour(0xFF808080u));
            Slider* raw = slider.get();
            seq->AddSmartChild(std::move(slider));
            seq->addAndMakeVisible(raw);
        }
        seq->UpdateAfterChildrenLoading();
        return seq;
    }
    float Step(int i) { return mModel[kStep0 + static_cast<std::uint32_t>(i)].value; }
    static float Y(float value) { return kHeight - value * kHeight; }

    Model mModel;
    BuilderContext mContext;
};

// The tools by mouse events on the steps.
TEST_F(Sequencer, ToolsWriteTheSteps)
{
    struct Case
    {
        const char* name;
        int tool;
        bool right;
        int fromStep;
        float fromValue;
        int toStep;
        float toValue;
        std::vector<float> expected; // steps 0..7 after the gesture, the rest at 0.9
    };
    const Case cases[] = {
        {"line up", 1, false, 2, 0.2f, 6, 0.6f, {0.9f, 0.9f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.9f}},
        {"line down, right to left", 1, false, 6, 0.6f, 2, 0.2f, {0.9f, 0.9f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.9f}},
        {"line on one step", 1, false, 3, 0.7f, 3, 0.25f, {0.9f, 0.9f, 0.9f, 0.25f, 0.9f, 0.9f, 0.9f, 0.9f}},
        {"draw", 0, false, 1, 0.3f, 4, 0.8f, {0.9f, 0.3f, 0.9f, 0.9f, 0.8f, 0.9f, 0.9f, 0.9f}},
        {"erase", 2, false, 5, 0.1f, 7, 0.1f, {0.9f, 0.9f, 0.9f, 0.9f, 0.9f, 0.5f, 0.9f, 0.5f}},
        {"right button on draw erases", 0, true, 0, 0.1f, 2, 0.7f, {0.5f, 0.9f, 0.5f, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f}},
        {"right button keeps the line", 1, true, 2, 0.2f, 6, 0.6f, {0.9f, 0.9f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.9f}},
    };
    for (const Case& c : cases) {
        auto seq = Make(8);
        for (int i = 0; i < 8; ++i)
            mModel[kStep0 + static_cast<std::uint32_t>(i)].value = 0.9f;
        seq->SelectCurrentTool(c.tool);
        auto* pressed = seq->GetStep(static_cast<std::size_t>(c.fromStep));
        MouseEventBuilder mouse(*pressed);
        if (c.right)
            mouse.Modifiers(juce::ModifierKeys::rightButtonModifier);
        const float x0 = 4.0f;
        mouse.Down(x0, Y(c.fromValue));
        if (c.right) {
            EXPECT_EQ(static_cast<int>(seq->GetTool()), c.tool == 0 ? 2 : c.tool) << c.name;
        }
        // The drag's place in the pressed step's coordinates.
        mouse.Drag(x0 + static_cast<float>((c.toStep - c.fromStep) * kStepW), Y(c.toValue));
        mouse.Up(x0 + static_cast<float>((c.toStep - c.fromStep) * kStepW), Y(c.toValue));
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(Step(i), c.expected[static_cast<std::size_t>(i)], 1e-5) << c.name << ": step " << i;
        EXPECT_EQ(static_cast<int>(seq->GetTool()), c.tool) << c.name << ": the release restores the tool";
    }
}

// The active count from its parameter (a x (N - min) + min, halves away from zero) and the veil;
// 5.5 goes to 6; the current step from its parameter; the gradient's area.
TEST_F(Sequencer, ActiveCountCurrentStepAndGradient)
{
    struct Case
    {
        float active;
        int min;
        std::int64_t count;
    };
    for (const Case& c : {Case{0.5f, 4, 10}, Case{1.0f, 4, 16}, Case{0.0f, 4, 4}, Case{0.25f, 2, 6}}) {
        mModel[kActive].value = c.active;
        auto seq = Make(16, "min-step=\"" + std::to_string(c.min) + "\"");
        EXPECT_EQ(seq->GetActiveCount(), c.count) << c.active << " with min " << c.min;
        const auto veil = seq->GetInactiveArea();
        if (c.count == 16) {
            EXPECT_TRUE(veil.isEmpty());
        } else {
            EXPECT_EQ(veil, juce::Rectangle<int>(static_cast<int>(c.count) * kStepW, 0,
                                                 (16 - static_cast<int>(c.count)) * kStepW - 1, kHeight));
        }
    }
    mModel[kActive].value = 1.0f;
    auto seq = Make(16);
    struct Step
    {
        float value;
        std::size_t step;
        int gradientX;
    };
    for (const Step& s : {Step{3.5f / 16, 3, 0}, Step{4.5f / 16, 4, 0}, Step{5.5f / 16, 5, 5 * kStepW + 9 - 45},
                          Step{15.5f / 16, 15, 15 * kStepW + 9 - 45}, Step{1.0f, 15, 15 * kStepW + 9 - 45}}) {
        mModel[kCurrent].value = s.value;
        mModel.Notify(kCurrent);
        EXPECT_EQ(seq->GetCurrentStep(), s.step) << s.value;
        EXPECT_EQ(seq->GetGradientArea().getX(), s.gradientX) << "step " << s.step;
        EXPECT_EQ(seq->GetGradientArea().getRight(), static_cast<int>(s.step) * kStepW + 9) << "step " << s.step;
    }
}

// The current step shows the current colour, an accented one the accent colour; a linked step
// reaches the next one and gets its width back when unlinked; the last link is never applied.
TEST_F(Sequencer, ColoursAndLinks)
{
    mModel[kCurrent].value = 2.5f / 8;
    mModel[kAccent0 + 4].value = 1.0f;
    auto seq = Make(8, "current-color=\"FF00FF00\" accent-color=\"FFFF0000\"");
    EXPECT_EQ(seq->GetStep(2)->GetForegroundColour(), juce::Colour(0xFF00FF00u));
    EXPECT_EQ(seq->GetStep(4)->GetForegroundColour(), juce::Colour(0xFFFF0000u));
    EXPECT_EQ(seq->GetStep(5)->GetForegroundColour(), juce::Colour(0xFF808080u));
    mModel[kLink0 + 1].value = 1.0f;
    mModel[kLink0 + 7].value = 1.0f;
    mModel.Notify(kLink0 + 1);
    EXPECT_EQ(seq->GetStep(1)->getWidth(), kStepW);
    EXPECT_EQ(seq->GetStep(7)->getWidth(), kStepW - 1);
    mModel[kLink0 + 1].value = 0.0f;
    mModel.Notify(kLink0 + 1);
    EXPECT_EQ(seq->GetStep(1)->getWidth(), kStepW - 1);
}

// The tool slot takes 0..2 only; the erase and randomise slots write every step.
TEST_F(Sequencer, ToolSlotAndWholeRowSlots)
{
    auto seq = Make(8);
    seq->SelectCurrentTool(1);
    for (const int tool : {3, -1, 99})
        seq->SelectCurrentTool(tool);
    EXPECT_EQ(seq->GetTool(), StepSequencer::Tool::Line);
    seq->EraseAll();
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(Step(i), 0.5f) << i;
    seq->Randomize();
    int moved = 0;
    for (int i = 0; i < 8; ++i) {
        EXPECT_GE(Step(i), 0.0f);
        EXPECT_LT(Step(i), 1.0f);
        moved += Step(i) != 0.5f ? 1 : 0;
    }
    EXPECT_GE(moved, 7);
}

// Each refusal gives its text.
TEST_F(Sequencer, RefusalsNameTheProblem)
{
    struct Case
    {
        const char* name;
        int n;
        bool link;
        bool accent;
        int children;
        int linkCount;
        const char* message;
    };
    const Case cases[] = {
        {"one step", 1, false, false, -1, -1, "Invalid number of steps, must be at least 2"},
        {"no steps", 0, false, false, -1, -1, "Invalid number of steps, must be at least 2"},
        {"links short", 8, true, false, -1, 7, "[StepSequencer] Not enough link parameters given"},
        {"accents short", 8, true, true, -1, 6, "[StepSequencer] Not enough accent parameters given"},
        {"children short", 8, true, true, 7, -1, "Incompatible number of steps and sliders in sequencer"},
        {"children over", 4, true, true, 5, -1, "Incompatible number of steps and sliders in sequencer"},
        // Without links the accent block still starts at N + 1: 8 steps need 17 parameters.
        {"accents only, N + 2 parameters", 8, false, true, -1, -1, "[StepSequencer] Not enough accent parameters given"},
    };
    for (const Case& c : cases) {
        try {
            Make(c.n, "", c.link, c.accent, c.children, c.linkCount);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const Kestova::CException& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

} // namespace step_sequencer_test
