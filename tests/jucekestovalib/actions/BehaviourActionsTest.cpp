// The function generator's curves tick by tick, its speed parameter and its refusals; the
// click-and-drag selector painting a toggle state over buttons and its build errors.

#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "support/ExceptionText.h"
#include "jucekestovalib/src/actions/layout/ClickAndDragSelector.h"
#include "jucekestovalib/src/actions/layout/FunctionGenerator.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/ButtonControlled.h"
#include "tests/jucekestovalib/actions/RecordingModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ActionTest;
using Kestova::JuceKestovaLib::Button;
using Kestova::JuceKestovaLib::ButtonControlled;
using Kestova::JuceKestovaLib::Actions::ClickAndDragSelector;
using Kestova::JuceKestovaLib::Actions::FunctionGenerator;

using ZephTest::MessageOf;

// The written parameter (id 1) and the speed parameter (id 2); the generator is ticked by hand.
struct Generator
{
    // The generator and context use this model, so it is declared first and destroyed last.
    Model model;
    BuilderContext context;
    std::unique_ptr<FunctionGenerator> generator;

    // With `speed` set, the Speed parameter is both named in the XML and passed as a second id;
    // its value is in the model before the generator is constructed.
    explicit Generator(const std::string& attributes, bool speed = false, float speedValue = 0.0f)
    {
        model.Add(1, {"Target", 0, 0.0f});
        model.Add(2, {"Speed", 0, speedValue});
        model.Bind(context);
        Xml doc("<function-generator param=\"Target\" " + attributes +
                (speed ? R"(><multiple_params param="Speed"/></function-generator>)" : "/>"));
        std::vector<std::uint32_t> ids{1};
        if (speed)
            ids.push_back(2);
        // The XML document lives only as long as this constructor; the generator works from the
        // attributes parsed out of it.
        generator = std::make_unique<FunctionGenerator>(
            "Gen", FunctionGenerator::GetFunctionGeneratorAttribute(doc.Root()), &model, ids, false);
    }
    // Collects the target parameter's value after each tick. A later call goes on from where the
    // curve stands and does not start a new period.
    std::vector<float> Ticks(int count)
    {
        std::vector<float> values;
        for (int i = 0; i < count; ++i) {
            generator->timerCallback();
            values.push_back(model[1].value);
        }
        return values;
    }
};

TEST(FunctionGenerator, SineRunsOnePeriodOfStepsPlusTheStartTick)
{
    Generator g(R"(function-type="sine" function-time="1000" increment-time="100")");
    EXPECT_EQ(g.generator->GetSteps(), 10);
    // Index 0 is t = 0 and index 10 is t = 10, so a full cycle takes 11 ticks and index 11 opens
    // the next one.
    const std::vector<float> v = g.Ticks(13);
    EXPECT_NEAR(v[0], 0.5f, 1e-6f);
    // At t = 2 the sine is at a fifth of its period: 0.5 + 0.5 * sin(0.4 pi) = 0.976.
    EXPECT_NEAR(v[2], 0.976f, 1e-3f);
    EXPECT_NEAR(v[5], 0.5f, 1e-5f);
    EXPECT_NEAR(v[10], 0.5f, 1e-5f);
    EXPECT_NEAR(v[11], 0.5f, 1e-6f) << "the start value";
    EXPECT_NEAR(v[12], v[1], 1e-6f) << "then t = 1 again";
}

// One period of each remaining curve (N = 10 ticks, bounds 0.2 and 0.6) against its formula at
// t = 0 ... 10, then the start value and t = 1 again.
TEST(FunctionGenerator, ExponentialCosineAndPureCosineFollowTheirFormulas)
{
    // `start` is kept apart from `at` because they can differ: pure-cosine gives 0.4 at t = 0 by
    // its formula, but a new period opens with the low bound, 0.2. For the other three curves the
    // two agree.
    struct CurveCase
    {
        const char* name;
        const char* attributes;
        std::function<float(float)> at; // the value at x = t / N
        float start;                    // the value a new period starts with
    };
    constexpr float lo = 0.2f;
    constexpr float hi = 0.6f;
    constexpr float twoPi = 6.2831855f;
    const std::vector<CurveCase> cases = {
        {"exponential", "function-type=\"exponential\"",
         [](float x) { return lo + (1.0f - std::exp(-5.0f * x)) * (hi - lo); }, lo},
        {"exponential reversed", "function-type=\"exponential\" reverse=\"1\"",
         [](float x) { return lo + std::exp(-5.0f * x) * (hi - lo); }, hi},
        {"cosine", "function-type=\"cosine\"",
         [](float x) { return (std::cos(twoPi * x) * (hi - lo) + (hi + lo)) * 0.5f; }, hi},
        {"pure-cosine", "function-type=\"pure-cosine\"", [](float x) { return std::cos(twoPi * x) * (hi - lo); }, lo},
    };
    for (const CurveCase& c : cases) {
        Generator g(std::string(c.attributes) + R"( function-time="1000" increment-time="100" min-val="0.2" max-val="0.6")");
        // Thirteen ticks are the first period, t = 0 to 10, then the start value and the first
        // step of the second period.
        const std::vector<float> v = g.Ticks(13);
        for (int t = 0; t <= 10; ++t)
            EXPECT_NEAR(v[static_cast<std::size_t>(t)], c.at(static_cast<float>(t) / 10.0f), 1e-5f) << c.name << " t " << t;
        EXPECT_NEAR(v[11], c.start, 1e-6f) << c.name << ": the start value";
        EXPECT_NEAR(v[12], v[1], 1e-6f) << c.name << ": then t = 1 again";
    }
    // The exponential curve rises fast and flattens: most of the way after a fifth of the period.
    Generator rise(R"(function-type="exponential" function-time="1000" increment-time="100")");
    const std::vector<float> r = rise.Ticks(3);
    // At t = 2 the exponent is -5 * 0.2 = -1, so the value is 1 - 0.368 = 0.632; a straight line
    // would be at only 0.2.
    EXPECT_GT(r[2], 0.6f) << "1 - exp(-1) of the way at t = 2";
}

// The random curve draws every tick inside [lo, hi), never the same value twice in a row for
// long, spread over the range; each new period starts at the low bound.
TEST(FunctionGenerator, RandomDrawsSpreadInsideTheBounds)
{
    Generator g(R"(function-type="random" function-time="1000" increment-time="100" min-val="0.2" max-val="0.6")");
    // A hundred periods of 11 ticks. The 99 later starts are left out of the statistics, so 1001
    // draws remain, tick 0 among them.
    const std::vector<float> v = g.Ticks(1100);
    double sum = 0.0;
    int draws = 0;
    int repeats = 0;
    int low = 0;
    int high = 0;
    for (std::size_t k = 0; k < v.size(); ++k) {
        // Tick 0 is excluded because the first period opens with a draw; the later ones, at 11, 22
        // and so on, open with the low bound.
        if (k % 11 == 0 && k > 0) {
            EXPECT_FLOAT_EQ(v[k], 0.2f) << "tick " << k << " starts a period";
            continue;
        }
        EXPECT_GE(v[k], 0.2f) << k;
        EXPECT_LT(v[k], 0.6f) << k;
        sum += v[k];
        ++draws;
        repeats += k > 0 && v[k] == v[k - 1] ? 1 : 0;
        low += v[k] < 0.3f ? 1 : 0;
        high += v[k] >= 0.5f ? 1 : 0;
    }
    const double mean = sum / draws;
    // The mean of 1001 uniform draws over a width of 0.4 varies by about 0.004, so 0.03 leaves
    // ample room for chance.
    EXPECT_NEAR(mean, 0.4, 0.03) << "uniform draws average the middle";
    EXPECT_LT(repeats, 5);
    // Each outer quarter expects about 250 of the draws; 150 is low enough that an unlucky
    // sequence does not fail the test.
    EXPECT_GT(low, 150) << "the lowest quarter is reached";
    EXPECT_GT(high, 150) << "the highest quarter is reached";
}

TEST(FunctionGenerator, CurvesBetweenTheBounds)
{
    Generator ramp(R"(function-type="linear" function-time="1000" increment-time="100" reverse="1")");
    const std::vector<float> down = ramp.Ticks(12);
    EXPECT_FLOAT_EQ(down[0], 1.0f);
    EXPECT_NEAR(down[10], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(down[11], 1.0f) << "jumps back to the high value";

    Generator square(R"(function-type="square" function-time="5000" increment-time="100")");
    // The square curve ignores the length of the period: 5000 / 100 would be 50 steps, yet the
    // value flips on each tick.
    EXPECT_EQ(square.Ticks(4), (std::vector<float>{1.0f, 0.0f, 1.0f, 0.0f})) << "alternates every increment";

    Generator pure(R"(function-type="pure-sine" function-time="1000" increment-time="100" min-val="0.2" max-val="0.6")");
    // The pure curves swing around zero by the width of the range, 0.6 - 0.2 = 0.4, so they go
    // negative and leave the bounds given.
    for (const float v : pure.Ticks(11)) {
        EXPECT_GE(v, -0.4f - 1e-6f);
        EXPECT_LE(v, 0.4f + 1e-6f);
    }

    // Both bounds lie outside the parameter's range, so -0.5 becomes 0 and 2 becomes 1 before the
    // ramp is computed.
    Generator wide(R"(function-type="linear" function-time="1000" increment-time="100" min-val="-0.5" max-val="2")");
    const std::vector<float> full = wide.Ticks(11);
    EXPECT_FLOAT_EQ(full[0], 0.0f);
    EXPECT_NEAR(full[10], 1.0f, 1e-6f) << "the range is clamped to 0 .. 1";
}

TEST(FunctionGenerator, TheSpeedParameterChoosesThePeriod)
{
    // The speed parameter overrides function-time. Full speed gives the shortest period, a single
    // increment of 100 ms; speed 0 gives max-time, 2000 / 100 = 20 steps. With only one step a
    // sine has no shape left, so the type changes to square.
    Generator fast(R"(function-type="sine" function-time="1000" increment-time="100" max-time="2000")", true, 1.0f);
    EXPECT_EQ(fast.generator->GetFunctionTime(), 100);
    fast.Ticks(1);
    EXPECT_EQ(fast.generator->GetSteps(), 1);
    EXPECT_EQ(fast.generator->GetCurrentType(), FunctionGenerator::kSquare) << "one step: a square";
    Generator slow(R"(function-type="sine" function-time="1000" increment-time="100" max-time="2000")", true, 0.0f);
    slow.Ticks(1);
    EXPECT_EQ(slow.generator->GetFunctionTime(), 2000);
    EXPECT_EQ(slow.generator->GetSteps(), 20);
}

TEST(FunctionGenerator, Refusals)
{
    // The parser is called on its own, without a model or generator, so these refusals come from
    // the attributes alone.
    const struct
    {
        const char* attributes;
        const char* error;
    } cases[] = {
        {R"(function-type="sine" function-time="1000" increment-time="500")", "Invalid increment time for this action"},
        {R"(function-type="wobble" function-time="1000" increment-time="100")", "Invalid function type : wobble"},
        {R"(function-type="sine" function-time="1000" increment-time="100" min-val="0.8" max-val="0.2")",
         "Invalid range : min is higher than max"},
        {R"(function-type="sine" function-time="1000" increment-time="100" min-val="0.2")",
         "Attribute (max-val) required not defined"},
        {R"(function-type="sine" increment-time="100")", "Attribute (function-time) required not defined"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        Xml doc(std::string("<function-generator ") + c.attributes + "/>");
        try {
            FunctionGenerator::GetFunctionGeneratorAttribute(doc.Root());
            ADD_FAILURE() << "accepted";
        } catch (const std::exception& error) {
            // Looks for the text anywhere in the message, so wording added around it does not
            // matter.
            EXPECT_NE(MessageOf(error).find(c.error), std::string::npos) << error.what();
        }
    }
    // The increment must be less than half the function time: 500 of 1000 is refused in the first
    // case above, and 499 is accepted.
    Xml ok(R"(<function-generator function-type="sine" function-time="1000" increment-time="499"/>)");
    EXPECT_EQ(FunctionGenerator::GetFunctionGeneratorAttribute(ok.Root()).mIncrementTime, 499);
    Model model;
    model.Add(1, {"A"});
    model.Add(2, {"B"});
    model.Add(3, {"C"});
    try {
        // The limit on parameters is checked by the constructor, since the parsed attributes do
        // not include the ids: one for the target and one for the speed.
        FunctionGenerator("G", FunctionGenerator::GetFunctionGeneratorAttribute(ok.Root()), &model, {1, 2, 3}, false);
        ADD_FAILURE() << "three parameters accepted";
    } catch (const std::exception& error) {
        EXPECT_EQ(MessageOf(error), "Too many parameters attached to this function, only 2 parameters can be used");
    }
}

// Positions are relative to `c`, which is both the component receiving the event and the one it
// came from. The dragged flag is false even for drag events, so a handler has only the positions
// to go by.
juce::MouseEvent EventAt(juce::Component& c, juce::Point<float> p, juce::Point<float> down)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p,
                            juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                            juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(), 1, false);
}

// Four step buttons in a row (each bound to a parameter, ids 1..4) in a parent "Steps".
struct StepRow
{
    // Declared before the parent, because the buttons write to this model and must be destroyed
    // before it. The selector comes last in the struct and so goes first.
    Model model;
    BuilderContext context;
    std::unique_ptr<SmartComponent> parent = std::make_unique<SmartComponent>("Steps");
    std::vector<ButtonControlled*> buttons;
    std::unique_ptr<ClickAndDragSelector> selector;

    explicit StepRow(bool trigger = true)
    {
        parent->setBounds(0, 0, 200, 40);
        parent->setVisible(true);
        for (std::uint32_t id = 1; id <= 4; ++id) {
            model.Add(id, {"Step" + std::to_string(id), 2});
            auto button = std::make_unique<ButtonControlled>("B" + std::to_string(id), true, &model, id);
            // Buttons are 48 wide at intervals of 50, so x = 24 is the middle of the first, and 74
            // is the middle of the second.
            button->setBounds(static_cast<int>(id - 1) * 50, 0, 48, 40);
            button->SetClickOnMouseDown(trigger);
            // A button without a face is not hit.
            button->SetBackgroundColour(juce::Colours::grey);
            // The raw pointer is taken before the move below hands the button over to the parent,
            // which owns it from then on.
            buttons.push_back(button.get());
            parent->AddSmartChild(std::move(button));
            parent->addAndMakeVisible(*buttons.back());
        }
        model.Bind(context);
        // The selector looks its parent up by name in the context, so the parent has to be entered
        // here before Build.
        context.mComponents["Steps"] = parent.get();
    }
    std::unique_ptr<ClickAndDragSelector> Build(const std::string& body)
    {
        Xml doc(R"(<click_and_drag_selector parent-name="Steps">)" + body + "</click_and_drag_selector>");
        return ClickAndDragSelector::Create(doc.Root(), context, "Painter");
    }
    // A press on button `from`, then a drag over the middle of each of `over`.
    void Paint(int from, const std::vector<int>& over)
    {
        // The indexes count from 0 while parameter ids count from 1: index 0 is button B1 with id
        // 1.
        ButtonControlled& pressed = *buttons[static_cast<std::size_t>(from)];
        const juce::Point<float> down(24.0f, 20.0f);
        selector->onSmartComponentClicked(&pressed, EventAt(pressed, down, down));
        for (const int i : over) {
            // As in a real drag, events keep going to the pressed button, so the positions are in
            // its coordinates: from 0 to 3 is x = 174, and from 3 to 2 is x = -26.
            const juce::Point<float> p(static_cast<float>((i - from) * 50 + 24), 20.0f);
            selector->onSmartComponentMouseDrag(&pressed, EventAt(pressed, p, down));
        }
        selector->onSmartComponentMouseUp(&pressed, EventAt(pressed, down, down));
    }
};

TEST(ClickAndDragSelector, APressedButtonsStateIsPaintedOntoTheButtonsCrossed)
{
    StepRow row;
    row.selector = row.Build(R"(<children component="B1"/><children component="B2"/><children component="B3"/>
        <children component="B4"/>)");
    EXPECT_EQ(row.selector->GetChildCount(), 4u);
    row.buttons[0]->SetToggleState(true);
    row.buttons[0]->PushValueToParam();
    row.Paint(0, {1, 2, 3});
    for (std::uint32_t id = 1; id <= 4; ++id)
        EXPECT_FLOAT_EQ(row.model[id].value, 1.0f) << "step " << id << " is on and written";
    for (auto* b : row.buttons)
        EXPECT_TRUE(b->GetToggleState());
    // The value alone could not show a needless write of the same 1, so the number of writes is
    // compared.
    const int writes = row.model[3].writes;
    row.Paint(0, {2, 1});
    EXPECT_EQ(row.model[3].writes, writes) << "crossing buttons already on changes nothing";
    // Both 0 and 1 are states that can be painted, so -1 stands for no drag in progress.
    EXPECT_FLOAT_EQ(row.selector->GetSelectionValue(), -1.0f) << "idle after the release";

    row.buttons[3]->SetToggleState(false);
    // The drag now runs leftwards, with negative positions. The check that follows covers the
    // pressed button's own parameter too.
    row.Paint(3, {2, 1, 0});
    for (std::uint32_t id = 1; id <= 4; ++id)
        EXPECT_FLOAT_EQ(row.model[id].value, 0.0f) << "a press on an off button switches off every button crossed";
}

TEST(ClickAndDragSelector, BuildErrors)
{
    StepRow row;
    // Returns "built" when nothing is thrown, so an unexpected success shows up as a readable
    // mismatch. A selector that does get built is discarded at once.
    const auto error = [&](const std::string& xml) {
        try {
            Xml doc(xml);
            ClickAndDragSelector::Create(doc.Root(), row.context, "Painter");
        } catch (const std::exception& e) {
            return MessageOf(e);
        }
        return std::string("built");
    };
    EXPECT_EQ(error("<click_and_drag_selector/>"), "Attribute (parent-name) required not defined");
    EXPECT_EQ(error(R"(<click_and_drag_selector parent-name="Nowhere"/>)"),
              "Parentcomponent Nowhere not found for ClickAndDragSelector Painter");
    EXPECT_EQ(error(R"(<click_and_drag_selector parent-name="Steps"><children/></click_and_drag_selector>)"),
              "Attribute (component) required not defined");
    EXPECT_EQ(error(R"(<click_and_drag_selector parent-name="Steps"><children component="B9"/></click_and_drag_selector>)"),
              "Child component B9 not found for ClickAndDragSelector Painter");
    // Done last because it changes the shared row for good; B2 is an existing child, so only its
    // click mode can cause the refusal.
    row.buttons[1]->SetClickOnMouseDown(false);
    EXPECT_EQ(error(R"(<click_and_drag_selector parent-name="Steps"><children component="B2"/></click_and_drag_selector>)"),
              "Button B2 should be trigonmousedown to be used on ClickAndDragSelector");
}

TEST(ClickAndDragSelector, AfterAChildIsDeletedNothingIsTouched)
{
    StepRow row;
    row.selector = row.Build(R"(<children component="B1"/><children component="B2"/>)");
    // ReleaseChild hands back ownership and the reset deletes the button, so buttons[1] must not
    // be used from here on. Losing one child empties the selector's whole list, although B1 still
    // exists.
    row.parent->ReleaseChild("B2").reset();
    EXPECT_EQ(row.selector->GetChildCount(), 0u);
    row.buttons[0]->SetToggleState(true);
    row.Paint(0, {2});
    EXPECT_FALSE(row.buttons[2]->GetToggleState()) << "no parent any more: no painting";
    // The selector goes before the widgets it listened to, the reverse of the case above; both
    // orders of destruction have to work.
    row.selector.reset();
    row.parent.reset(); // the children left do not call the selector that is gone
}

} // namespace
