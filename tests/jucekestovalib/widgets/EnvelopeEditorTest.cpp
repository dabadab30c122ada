// The compact envelope editor on a parameter model: where its five points sit, which one a press
// takes, what a drag writes (fine precision, the locked last level, the alternative last time)
// and the clamping at the view's edges.

#include "basictools/Exception.h"
#include "jucekestovalib/src/widgets/editors/EnvelopeEditor.h"
#include "support/gui/GuiTestSupport.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace ActionTest;
using Kestova::JuceKestovaLib::EnvelopeEditor;

using ZephGuiTest::MouseEventOn;

// Slots 0 to 10 are ids 0 to 10: levels 0.2, 1, 0.6, 0.6, 0; times 0.1, 0.3, 0.5, 0.4, 0.8
// (the last the alternative one).
struct EnvelopeRig
{
    Model model;
    BuilderContext context;
    std::unique_ptr<EnvelopeEditor> editor;

    explicit EnvelopeRig(const std::string& attributes = "")
    {
        const float values[11] = {0.2f, 0.1f, 1.0f, 0.3f, 0.6f, 0.5f, 0.6f, 0.4f, 0.0f, 0.8f, 0.0f};
        for (std::uint32_t id = 0; id < 11; ++id)
            model.Add(id, {"S" + std::to_string(id), 0, values[id]});
        model.Bind(context);
        std::string xml = "<envelopeeditor line-color=\"FF3FD0C8\" " + attributes + ">";
        for (int id = 0; id < 11; ++id)
            xml += "<multiple_params param=\"S" + std::to_string(id) + "\"/>";
        xml += "</envelopeeditor>";
        Xml doc(xml);
        editor = EnvelopeEditor::Create(doc.Root(), "Env", context);
        editor->setBounds(0, 0, 430, 107);
    }
    // Presses at the model position `from` and drags the pointer to `to`.
    void Drag(juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        const juce::Point<float> down = Pixel(from);
        const juce::Point<float> at = Pixel(to);
        editor->mouseDown(MouseEventOn(*editor, down, down, mods));
        editor->mouseDrag(MouseEventOn(*editor, at, down, mods));
        editor->mouseUp(MouseEventOn(*editor, at, down, {}));
    }
    // The mouse position whose model position is `model` (the inverse of the editor's reading).
    juce::Point<float> Pixel(juce::Point<float> model) const
    {
        return {(model.x - EnvelopeEditor::kViewXMin) / 4.29f * 430.0f, (EnvelopeEditor::kViewYMax - model.y) / 1.06f * 107.0f};
    }
};

TEST(EnvelopeEditor, PointsSitAtTheirTimesAndLevels)
{
    EnvelopeRig e;
    const juce::Point<float> expected[5] = {{0.0f, 0.2f}, {0.1f, 1.0f}, {0.4f, 0.6f}, {0.9f, 0.6f}, {1.5f, 0.0f}};
    for (int i = 1; i <= 5; ++i) {
        EXPECT_NEAR(e.editor->GetModelPoint(i).x, expected[i - 1].x, 1e-6f) << "point " << i;
        EXPECT_NEAR(e.editor->GetModelPoint(i).y, expected[i - 1].y, 1e-6f) << "point " << i;
    }
    // The switch shows the alternative last time.
    e.model[10].value = 1.0f;
    e.model.Notify(10);
    EXPECT_NEAR(e.editor->GetModelPoint(5).x, 0.9f + 0.2f + 0.8f, 1e-6f);
    // All times at 1: the last point at 4.2, inside the view (4.24).
    for (const std::uint32_t id : {1u, 3u, 5u, 9u})
        e.model[id].value = 1.0f;
    e.model.Notify(1);
    EXPECT_NEAR(e.editor->GetModelPoint(5).x, 4.2f, 1e-5f);
    EXPECT_LT(e.editor->ModelToPixel(e.editor->GetModelPoint(5)).x, 430);
}

TEST(EnvelopeEditor, ADragWritesItsPointsTimeAndLevel)
{
    struct Case
    {
        const char* name;
        const char* attributes;
        juce::Point<float> from;
        juce::Point<float> to;
        juce::ModifierKeys mods;
        std::uint32_t timeSlot;
        float time;
        std::uint32_t levelSlot;
        float level;
    };
    const Case cases[] = {
        {"point 3 follows the pointer", "", {0.4f, 0.6f}, {0.5f, 0.4f}, juce::ModifierKeys::leftButtonModifier, 3, 0.4f, 4, 0.4f},
        {"Ctrl: five times finer", "", {0.4f, 0.6f}, {0.9f, 0.1f}, juce::ModifierKeys::ctrlModifier, 3, 0.4f, 4, 0.5f},
        {"the right button: finer too", "", {0.4f, 0.6f}, {0.9f, 0.1f}, juce::ModifierKeys::rightButtonModifier, 3, 0.4f, 4, 0.5f},
        {"past the view: clamped", "", {0.9f, 0.6f}, {9.0f, -3.0f}, juce::ModifierKeys::leftButtonModifier, 5, 1.0f, 6, 0.0f},
        {"point 1: its level only", "", {0.0f, 0.2f}, {0.3f, 0.5f}, juce::ModifierKeys::leftButtonModifier, 0, 0.5f, 0, 0.5f},
        {"the locked last level", "y5-locked=\"1\"", {1.5f, 0.0f}, {1.7f, 0.5f}, juce::ModifierKeys::leftButtonModifier, 7, 0.6f, 8, 0.0f},
    };
    for (const Case& c : cases) {
        EnvelopeRig e(c.attributes);
        e.Drag(c.from, c.to, c.mods);
        EXPECT_NEAR(e.model[c.timeSlot].value, c.time, 0.012f) << c.name;
        EXPECT_NEAR(e.model[c.levelSlot].value, c.level, 0.012f) << c.name;
        EXPECT_EQ(e.editor->GetSelectedPoint(), -1) << c.name << ": released";
    }
}

TEST(EnvelopeEditor, TheAlternativeTimeShowsWhileTheDragWritesTheMainOne)
{
    EnvelopeRig e;
    e.model[10].value = 1.0f;
    e.model.Notify(10);
    const float x = e.editor->GetModelPoint(5).x;
    e.Drag({x, 0.0f}, {x + 0.1f, 0.0f});
    // The drag starts from the time shown (the alternative 0.8) and writes the main one.
    EXPECT_NEAR(e.model[7].value, 0.9f, 0.012f) << "the main last time is written";
    EXPECT_FLOAT_EQ(e.model[9].value, 0.8f);
    EXPECT_FLOAT_EQ(e.editor->GetModelPoint(5).x, x) << "and the point shows the alternative one";
}

TEST(EnvelopeEditor, APressTakesTheNearestPointOrNone)
{
    EnvelopeRig e;
    // Two points 0.1 apart in level and time: half-way, the lower-numbered one.
    e.model[2].value = 0.2f;
    e.model[1].value = 0.0f;
    e.model.Notify(1);
    const juce::Point<float> between = e.Pixel({0.0f, 0.2f});
    e.editor->mouseDown(MouseEventOn(*e.editor, between, between, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ(e.editor->GetSelectedPoint(), 1);
    e.editor->mouseUp(MouseEventOn(*e.editor, between, between, {}));
    const juce::Point<float> empty = e.Pixel({3.0f, 0.9f});
    e.editor->mouseDown(MouseEventOn(*e.editor, empty, empty, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ(e.editor->GetSelectedPoint(), -1);
    e.editor->mouseUp(MouseEventOn(*e.editor, empty, empty, {}));
}

TEST(EnvelopeEditor, RefusesAShortBinding)
{
    Model model;
    BuilderContext context;
    model.Add(0, {"S0"});
    model.Bind(context);
    Xml doc("<envelopeeditor><multiple_params param=\"S0\"/></envelopeeditor>");
    EXPECT_THROW(EnvelopeEditor::Create(doc.Root(), "Env", context), Kestova::CException);
}

} // namespace
