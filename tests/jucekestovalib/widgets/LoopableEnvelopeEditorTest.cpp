// The loopable multi-segment editor on a parameter model: its pins drag from point to point and
// write the loop start and end, never past each other nor onto the last point; points added or
// removed before the loop move it; with the loop hidden a double click picks the sustain point.

#include "basictools/Exception.h"
#include "jucekestovalib/src/widgets/editors/LoopableMultipointEnvelopEditor.h"
#include "support/gui/GuiTestSupport.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ActionTest;
using Kestova::JuceKestovaLib::LoopableMultipointEnvelopEditor;

// The same limit stands as max-points="6" in the XML below. It also fixes how an index is scaled
// to a parameter value, so the two must change together.
constexpr int kLoopableMax = 6;
// These ids must stay clear of the point ids 0 to 11 and the tension ids 20 to 24 that the fixture
// hands out.
constexpr std::uint32_t kLoopableCount = 100;
constexpr std::uint32_t kLoopStart = 104;
constexpr std::uint32_t kSustain = 105;
constexpr std::uint32_t kDisplay = 106;

// A point index as the 0 to 1 value its parameter holds: with six points, index 4 is 4 / 5 = 0.8.
float Item(int k) { return static_cast<float>(k) / (kLoopableMax - 1); }

// Five points at x = 0, 100, ... 400 of a 400 x 300 editor, the loop on points 1..3.
struct Loopable
{
    // Members are destroyed in reverse order, so the editor goes before the context and the model
    // it was built on.
    Model model;
    BuilderContext context;
    std::unique_ptr<LoopableMultipointEnvelopEditor> editor;

    // `shown` sets the display parameter that decides between loop pins and sustain point. `extra`
    // is pasted into the opening tag, so it has to be attribute text.
    explicit Loopable(bool shown, const std::string& extra = "")
    {
        // Point i has its X on id 2i and its Y on id 2i + 1. Point 5 would reach 1.25 and is
        // capped at 1; it is a spare slot until a test adds a point.
        for (int i = 0; i < kLoopableMax; ++i) {
            model.Add(2 * i, {"P" + std::to_string(i) + "X", 0, std::min(i * 0.25f, 1.0f)});
            model.Add(2 * i + 1, {"P" + std::to_string(i) + "Y", 0, 0.5f});
        }
        // One tension for each segment, so one fewer than the points.
        for (int j = 0; j + 1 < kLoopableMax; ++j)
            model.Add(20 + j, {"T" + std::to_string(j), 0, 0.5f});
        // Holds the index of the last active point, not the number of points: index 4 means five
        // points.
        model.Add(kLoopableCount, {"Count", kLoopableMax, Item(4)});
        model.Add(kLoopStart, {"Start", kLoopableMax, Item(1)});
        // In this editor the sustain parameter doubles as the loop end.
        model.Add(kSustain, {"Sustain", kLoopableMax, Item(3)});
        model.Add(kDisplay, {"Display", 2, shown ? 1.0f : 0.0f});
        // Binding comes before Create, which gets the context as its link to the model.
        model.Bind(context);
        std::string xml = "<loopablemultisegment segment-color=\"FF3FD0C8\" max-points=\"6\" pin-size=\"0.1\" "
                          "pin-color=\"FFFFFFFF\" loop-color=\"40FFFFFF\" " + extra + ">";
        for (int i = 0; i < kLoopableMax; ++i)
            xml += "<multiple_params param=\"P" + std::to_string(i) + "X\" title=\"x\"/><multiple_params param=\"P" +
                   std::to_string(i) + "Y\" title=\"y\"/>";
        for (int j = 0; j + 1 < kLoopableMax; ++j)
            xml += "<multiple_params param=\"T" + std::to_string(j) + "\" title=\"t\"/>";
        // These titles tell the editor each parameter's role; without "Loop Start" creation
        // throws, as the last test shows.
        xml += "<multiple_params param=\"Count\" title=\"EnvelopLastActivePointIndex\"/>"
               "<multiple_params param=\"Start\" title=\"Loop Start\"/>"
               "<multiple_params param=\"Sustain\" title=\"Sustain Point\"/>"
               "<multiple_params param=\"Display\" title=\"Display Sust Point\"/></loopablemultisegment>";
        Xml doc(xml);
        editor = LoopableMultipointEnvelopEditor::Create(doc.Root(), "Env", context, nullptr);
        editor->setBounds(0, 0, 400, 300);
        editor->UpdateAfterChildrenLoading();
    }
    // Turns a parameter value back into an index. Adding 0.5 rounds to the nearest, so a float
    // slightly under 0.6 still gives 3 and not 2.
    int Discrete(std::uint32_t id) { return static_cast<int>(model[id].value * (kLoopableMax - 1) + 0.5f); }
};

using ZephGuiTest::MouseEventOn;

// Presses, moves once by dx and releases. The pin gets the whole distance in a single jump, so its
// limits must hold without it passing through the points between.
void DragPin(juce::Component& pin, float dx)
{
    const juce::Point<float> p(2.0f, 2.0f);
    pin.mouseDown(MouseEventOn(pin, p, p, juce::ModifierKeys::leftButtonModifier));
    pin.mouseDrag(MouseEventOn(pin, p + juce::Point<float>(dx, 0.0f), p, juce::ModifierKeys::leftButtonModifier));
    pin.mouseUp(MouseEventOn(pin, p + juce::Point<float>(dx, 0.0f), p, {}));
}

TEST(LoopableEditor, PinsStandOnTheLoopPointsInsideTheLoop)
{
    Loopable e(true);
    ASSERT_EQ(e.editor->GetPointCount(), 5);
    EXPECT_EQ(e.editor->GetLoopStart(), 1);
    EXPECT_EQ(e.editor->GetLoopEnd(), 3);
    auto& start = e.editor->GetPin(0);
    auto& end = e.editor->GetPin(1);
    EXPECT_EQ(start.getWidth(), 30) << "pin-size 0.1 of 300 pixels";
    EXPECT_EQ(start.getX(), e.editor->CentreX(1)) << "the start pin's left edge on point 1";
    EXPECT_EQ(end.getRight(), e.editor->CentreX(3)) << "the end pin's right edge on point 3";
    EXPECT_TRUE(start.isVisible() && start.isEnabled());
}

TEST(LoopableEditor, PinDragsStopBeforeEachOtherAndBeforeTheLastPoint)
{
    struct Case
    {
        const char* name;
        // Adds support-empty-loop, which lets the loop start and end share a point.
        bool emptyLoop;
        int pin;
        float dx;
        int start;
        int end;
    };
    // The pins start from points 1 and 3, 100 pixels per point. Moving the start by 300 aims at
    // point 4 but stops at 2, one before the end, or at 3 when empty loops are allowed. The end
    // may not reach the last point, so a move by 100 leaves it at 3, whereas the start may go down
    // to point 0.
    const Case cases[] = {
        {"start towards point 4", false, 0, 300.0f, 2, 3},
        {"start towards point 4, empty loops", true, 0, 300.0f, 3, 3},
        {"end to point 4", false, 1, 100.0f, 1, 3},
        {"end towards point 0", false, 1, -300.0f, 1, 2},
        {"start to point 0", false, 0, -100.0f, 0, 3},
    };
    // A new editor for each case, so that every drag begins with the loop on 1..3.
    for (const Case& c : cases) {
        Loopable e(true, c.emptyLoop ? "support-empty-loop=\"1\"" : "");
        DragPin(e.editor->GetPin(c.pin), c.dx);
        EXPECT_EQ(e.editor->GetLoopStart(), c.start) << c.name;
        EXPECT_EQ(e.editor->GetLoopEnd(), c.end) << c.name;
        // The parameters are checked as well as the editor, since a pin that moved without writing
        // them would pass the two checks above.
        EXPECT_EQ(e.Discrete(kLoopStart), c.start) << c.name << ": the loop start parameter";
        EXPECT_EQ(e.Discrete(kSustain), c.end) << c.name << ": the loop end parameter";
    }
}

TEST(LoopableEditor, APointAddedOrRemovedBeforeTheLoopMovesIt)
{
    Loopable e(true);
    // y 150 is the level 0.5 shared by all the points, so the click lands on the line. The old
    // points 1 and 3 become 2 and 4.
    const juce::Point<float> at(50.0f, 150.0f); // between points 0 and 1: the new point 1
    e.editor->mouseDown(MouseEventOn(*e.editor, at, at, juce::ModifierKeys::leftButtonModifier));
    e.editor->mouseUp(MouseEventOn(*e.editor, at, at, {}));
    ASSERT_EQ(e.editor->GetPointCount(), 6);
    EXPECT_EQ(e.editor->GetLoopStart(), 2);
    EXPECT_EQ(e.editor->GetLoopEnd(), 4);
    EXPECT_EQ(e.Discrete(kLoopStart), 2);
    EXPECT_EQ(e.Discrete(kSustain), 4);
    e.editor->RemovePoint(1, true);
    EXPECT_EQ(e.editor->GetLoopStart(), 1);
    EXPECT_EQ(e.editor->GetLoopEnd(), 3);
    EXPECT_EQ(e.Discrete(kLoopStart), 1);
    EXPECT_EQ(e.Discrete(kSustain), 3);
}

TEST(LoopableEditor, WithTheLoopHiddenADoubleClickPicksTheSustainPoint)
{
    Loopable e(false);
    EXPECT_FALSE(e.editor->GetPin(0).isVisible());
    EXPECT_FALSE(e.editor->GetPin(1).isEnabled());
    EXPECT_TRUE(e.editor->GetPoint(3)->GetDisplayImage()) << "the sustain point is marked";
    // The position is in the point's own coordinates. The point is fetched anew for each click, so
    // no reference is kept across changes to the envelope.
    const auto doubleClick = [&](int i) {
        auto& p = *e.editor->GetPoint(i);
        p.mouseDoubleClick(MouseEventOn(p, {16.0f, 16.0f}, {16.0f, 16.0f}, juce::ModifierKeys::leftButtonModifier));
    };
    doubleClick(0);
    doubleClick(4);
    EXPECT_EQ(e.editor->GetLoopEnd(), 3) << "neither end point becomes the sustain point";
    // The loop start stays on 1 because that is still before 2; the click on point 1 further down
    // leaves it no room and pushes it to 0.
    doubleClick(2);
    EXPECT_EQ(e.editor->GetLoopEnd(), 2);
    EXPECT_EQ(e.Discrete(kSustain), 2);
    EXPECT_EQ(e.editor->GetLoopStart(), 1);
    EXPECT_TRUE(e.editor->GetPoint(2)->GetDisplayImage());
    EXPECT_FALSE(e.editor->GetPoint(3)->GetDisplayImage());
    doubleClick(1);
    EXPECT_EQ(e.editor->GetLoopStart(), 0) << "the loop start moves before the new sustain point";
    // Id 3 is the Y of point 1, the point just clicked.
    EXPECT_FLOAT_EQ(e.model[3].value, 0.5f) << "a double click here never resets a level";

    // Showing the loop shows the pins.
    e.model[kDisplay].value = 1.0f;
    // The value was assigned directly in the model, so the editor has to be told of the change.
    e.model.Notify(kDisplay);
    EXPECT_TRUE(e.editor->GetPin(0).isVisible());
    // The loop end is still 1 from the last click made while the loop was hidden.
    doubleClick(3);
    EXPECT_EQ(e.editor->GetLoopEnd(), 1) << "with the loop shown a double click changes nothing";
}

TEST(LoopableEditor, ALoopEndOnTheLastPointIsMovedBack)
{
    Loopable e(true);
    // Point 4 is the last of the five, where a loop end may not stand.
    e.model[kSustain].value = Item(4);
    e.model.Notify(kSustain);
    EXPECT_EQ(e.editor->GetLoopEnd(), 3);
    EXPECT_EQ(e.Discrete(kSustain), 3) << "written back";
    // A loop end of 0 while the start is 1: the loop stays valid.
    e.model[kSustain].value = 0.0f;
    e.model.Notify(kSustain);
    // The exact points are left open and just the rule 0 <= start < end is checked. It already
    // excludes the requested end of 0.
    EXPECT_GE(e.editor->GetLoopStart(), 0);
    EXPECT_GT(e.editor->GetLoopEnd(), e.editor->GetLoopStart());
}

TEST(LoopableEditor, RefusesAListWithoutTheLoopParameters)
{
    Model model;
    model.Add(1, {"A"});
    model.Add(2, {"N", 2});
    BuilderContext context;
    model.Bind(context);
    Xml doc(R"(<loopablemultisegment segment-color="FFFFFFFF" max-points="2" has-tension="0">
        <multiple_params param="A" title="x"/><multiple_params param="A" title="y"/>
        <multiple_params param="A" title="x"/><multiple_params param="A" title="y"/>
        <multiple_params param="N" title="EnvelopLastActivePointIndex"/></loopablemultisegment>)");
    // Caught by hand rather than with EXPECT_THROW so that the message can be checked too.
    // ADD_FAILURE is reached only if Create returns.
    try {
        LoopableMultipointEnvelopEditor::Create(doc.Root(), "Env", context, nullptr);
        ADD_FAILURE() << "accepted";
    } catch (const Kestova::CException& error) {
        EXPECT_NE(std::string(error.what()).find("Missing required parameter Loop Start"), std::string::npos)
            << error.what();
    }
}

} // namespace
