// Where the layout, the positioner and the relative positioner put widgets: a table of layout
// cases (flexible, fixed and hidden items, rounding carry, wrapping), the positioner's layouts per
// parameter value and after its parent grows, and relative placement with its conditions.

#include "BuiltGui.h"

#include "jucekestovalib/src/actions/layout/Layout.h"
#include "jucekestovalib/src/actions/layout/Positionner.h"

#include <boost/any.hpp>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace ActionsTest;
using Kestova::JuceKestovaLib::Layout;
using Kestova::JuceKestovaLib::MultiComponentListener;
using Kestova::JuceKestovaLib::Positionner;
using Kestova::JuceKestovaLib::RelativePositionner;

// One widget of a case: its length along the layout's axis, and extra XML attributes for its entry
// in the layout. Across the axis each item measures 100.
struct Item
{
    int length;
    const char* attributes;
};

// Both result vectors need one entry per item, because the test indexes them by item number
// without a check.
struct LayoutCase
{
    // Also becomes the test's name once its other characters are replaced, so two cases must still
    // differ after that.
    const char* name;
    bool horizontal;
    const char* layoutAttributes;
    std::vector<Item> items;
    std::function<void(BuiltGui&)> change; // what happens after the build
    int boxLength;                         // the layout component's length along the axis afterwards
    std::vector<int> positions;            // each item's place along the axis (-1: hidden, not checked)
    std::vector<int> lengths;
};

// The cases address items by these titles as literals, such as "I1", so the scheme cannot change
// here alone.
std::string ItemName(std::size_t i)
{
    return "I" + std::to_string(i);
}

// Changes the box along the layout's axis only and keeps its other dimension.
void ResizeBox(BuiltGui& gui, bool horizontal, int length)
{
    SmartComponent* box = gui.Component("Box");
    if (horizontal)
        box->setSize(length, box->getHeight());
    else
        box->setSize(box->getWidth(), length);
}

// With fixed-height or fixed-width the box keeps its size and the items share it; without them the
// box takes the sum of its visible items. Thirds of 100: 33.33 gives 33, the rest makes the next
// 33.67 and gives 34, the last gives 33. With the fixed 10, the other 90 splits 20 to 30 into 36
// and 54. Squeezed to 40, each item would get 20; the first holds 30 and the second gets 10.
const LayoutCase kLayoutCases[] = {
    {"flexible items share a taller box in proportion", false, "fixed-height=\"1\"", {{10, ""}, {20, ""}, {30, ""}},
     [](BuiltGui& gui) { ResizeBox(gui, false, 120); }, 120, {0, 20, 60}, {20, 40, 60}},
    {"the carry keeps thirds summing to the box", false, "fixed-height=\"1\"", {{10, ""}, {10, ""}, {10, ""}},
     [](BuiltGui& gui) { ResizeBox(gui, false, 100); }, 100, {0, 33, 67}, {33, 34, 33}},
    {"a fixed item keeps its declared length", false, "fixed-height=\"1\"",
     {{10, "fixed-length=\"1\""}, {20, ""}, {30, ""}}, [](BuiltGui& gui) { ResizeBox(gui, false, 100); }, 100,
     {0, 10, 46}, {10, 36, 54}},
    {"a minimum holds a squeezed item", true, "fixed-width=\"1\"", {{40, "min-length=\"30\""}, {40, ""}},
     [](BuiltGui& gui) { ResizeBox(gui, true, 40); }, 40, {0, 30}, {30, 10}},
    // The carry hands what the clamped item could not take to the next one.
    {"a maximum caps a stretched item", true, "fixed-width=\"1\"", {{40, "max-length=\"50\""}, {40, ""}},
     [](BuiltGui& gui) { ResizeBox(gui, true, 200); }, 200, {0, 50}, {50, 150}},
    {"a hidden item gives its room to the others", false, "fixed-height=\"1\"", {{20, ""}, {20, ""}, {20, ""}},
     [](BuiltGui& gui) { gui.Component("I1")->setVisible(false); }, 60, {0, -1, 30}, {30, -1, 30}},
    {"showing it again restores the proportions", false, "fixed-height=\"1\"", {{20, ""}, {20, ""}, {20, ""}},
     [](BuiltGui& gui) {
         // While I1 is hidden the other two grow to 30. Getting 20 each afterwards shows that the
         // shares come from the declared lengths; sharing by the current 30, 20, 30 would not lead
         // back there.
         gui.Component("I1")->setVisible(false);
         gui.Component("I1")->setVisible(true);
     },
     60, {0, 20, 40}, {20, 20, 20}},
    {"a row wraps its box around its items", true, "", {{30, ""}, {40, ""}}, [](BuiltGui&) {}, 70, {0, 30},
     {30, 40}},
    {"a hidden item leaves the wrapped row", true, "", {{30, ""}, {40, ""}, {25, ""}},
     [](BuiltGui& gui) { gui.Component("I1")->setVisible(false); }, 55, {0, -1, 30}, {30, -1, 25}},
    {"an item that grows in a wrapped column pushes the next", false, "", {{30, ""}, {40, ""}},
     [](BuiltGui& gui) { gui.Component("I0")->setSize(100, 50); }, 90, {0, 50}, {50, 40}},
};

// Adds nothing to the base; it only ties the case type to the test.
class LayoutArithmetic : public ::testing::TestWithParam<LayoutCase>
{
};

// Builds a small GUI from the case, applies the change, then compares the box and each visible
// item along the axis. The change runs after the build has succeeded because it looks widgets up
// by title.
TEST_P(LayoutArithmetic, ItemsLandWhereTheLayoutPutsThem)
{
    const LayoutCase& c = GetParam();
    std::string items;
    std::string children;
    // Each item is written twice: as a widget inside Box with its size, and as a layout entry that
    // refers to it by title and carries the attributes under test. The titles must match in both.
    for (std::size_t i = 0; i < c.items.size(); ++i) {
        const std::string length = std::to_string(c.items[i].length);
        children += "<smartcomponent title=\"" + ItemName(i) + "\" x=\"0\" y=\"0\" w=\"" +
                    (c.horizontal ? length : std::string("100")) + "\" h=\"" +
                    (c.horizontal ? std::string("100") : length) + "\"/>";
        items += "<smartcomponent title=\"" + ItemName(i) + "\" " + c.items[i].attributes + "/>";
    }
    BuiltGui gui;
    // The starting length matters where the change does not resize the box: the cases that hide an
    // item in a box of fixed height expect it to stay at 60. The wrapped row starts at 80 and must
    // come down to 70 by itself.
    const std::string box = c.horizontal ? "w=\"80\" h=\"100\"" : "w=\"100\" h=\"60\"";
    ASSERT_TRUE(gui.Build("<components x=\"0\" y=\"0\" w=\"400\" h=\"300\"><smartcomponent title=\"Box\" x=\"0\" "
                          "y=\"0\" " + box + ">" + children + "</smartcomponent></components><actions><layout "
                          "title=\"Lay\" component=\"Box\" horizontal=\"" + (c.horizontal ? "1" : "0") + "\" " +
                          c.layoutAttributes + ">" + items + "</layout></actions>"))
        << gui.error;
    c.change(gui);
    SmartComponent* boxComponent = gui.Component("Box");
    // For a fixed box this confirms the size that was set; for a wrapped one it is a result, such
    // as 30 + 25 = 55 once the 40 is hidden.
    EXPECT_EQ(c.horizontal ? boxComponent->getWidth() : boxComponent->getHeight(), c.boxLength);
    for (std::size_t i = 0; i < c.items.size(); ++i) {
        // A hidden item's bounds are left open, so its length is not checked either.
        if (c.positions[i] < 0)
            continue;
        const SmartComponent* item = gui.Component(ItemName(i));
        EXPECT_EQ(c.horizontal ? item->getX() : item->getY(), c.positions[i]) << ItemName(i);
        EXPECT_EQ(c.horizontal ? item->getWidth() : item->getHeight(), c.lengths[i]) << ItemName(i);
    }
}

// GoogleTest accepts only letters, digits and underscores in these names. The cast is needed
// because isalnum is undefined for a negative char.
INSTANTIATE_TEST_SUITE_P(Table, LayoutArithmetic, ::testing::ValuesIn(kLayoutCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    }
    return name;
});

// With no items the preferred size is 1 along the row and 0 across it, and does not fall back on
// Box's own 50 by 50.
TEST(LayoutTest, PreferredSizesOfAnEmptyRow)
{
    BuiltGui gui;
    ASSERT_TRUE(gui.Build("<components x=\"0\" y=\"0\" w=\"400\" h=\"300\"><smartcomponent title=\"Box\" x=\"0\" "
                          "y=\"0\" w=\"50\" h=\"50\"/></components><actions><layout title=\"Lay\" component=\"Box\" "
                          "horizontal=\"1\"/></actions>"))
        << gui.error;
    auto* layout = gui.Action<Layout>("Lay");
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->GetPreferredWidth(), 1);
    EXPECT_EQ(layout->GetPreferredHeight(), 0);
}

// The builder lists the layouts of the actions section in order; a nested "actions" element
// starts the list again, so a layout declared before it is no longer listed.
TEST(LayoutTest, TheBuilderListsTheLayoutsSinceTheLastActionsSectionBegan)
{
    const std::string components = "<components x=\"0\" y=\"0\" w=\"400\" h=\"300\"><smartcomponent title=\"Box\" "
                                   "x=\"0\" y=\"0\" w=\"50\" h=\"50\"/></components>";
    const std::string one = "<layout title=\"L1\" component=\"Box\" horizontal=\"1\"/>";
    const std::string two = "<layout title=\"L2\" component=\"Box\" horizontal=\"0\"/>";
    BuiltGui gui;
    ASSERT_TRUE(gui.Build(components + "<actions>" + one + two + "</actions>")) << gui.error;
    // Fatal on purpose: the lines after it index the list and would read past its end if it were
    // shorter.
    ASSERT_EQ(gui.builder->GetLayoutList().size(), 2u);
    EXPECT_EQ(gui.builder->GetLayoutList()[0], gui.Action<Layout>("L1"));
    EXPECT_EQ(gui.builder->GetLayoutList()[1], gui.Action<Layout>("L2"));

    BuiltGui nested;
    ASSERT_TRUE(nested.Build(components + "<actions>" + one + "<actions>" + two + "</actions></actions>")) << nested.error;
    ASSERT_EQ(nested.builder->GetLayoutList().size(), 1u);
    EXPECT_EQ(nested.builder->GetLayoutList()[0], nested.Action<Layout>("L2"));
}

// ---- Positioner ----------------------------------------------------------------------------------

// "Three" (a, b, c) picks a layout: a and c share "wide"; "tall" hides B.
constexpr const char* kPositioner = R"(
<constants><double name="HALF" value="200"/></constants>
<components x="0" y="0" w="400" h="300">
  <smartcomponent title="Panel" x="0" y="0" w="400" h="200">
    <smartcomponent title="A" x="0" y="0" w="20" h="20"/>
    <smartcomponent title="B" x="0" y="0" w="20" h="20"/>
    <smartcomponent title="Only" x="5" y="5" w="20" h="20"/>
  </smartcomponent>
</components>
<actions>
  <positionner title="Pos" parent="Panel" param="Three">
    <layout name="wide"><component name="A" x="HALF" y="50"/><component name="B" x="HALF / 2" y="100" hide="0"/></layout>
    <layout name="tall"><component name="A" x="10" y="HALF / 2"/><component name="B" x="0" y="0" hide="1"/>
      <component name="Only" x="300" y="150"/></layout>
    <layouts><item name="wide"/><item name="tall"/><item name="wide"/></layouts>
  </positionner>
</actions>)";

// Drives the three values in turn on one GUI, so each step starts from what the previous one left
// behind. That is how the test sees a widget that the new layout does not mention.
TEST(PositionnerTest, EachValueAppliesItsLayoutAndPositionsScaleWithTheParent)
{
    BuiltGui gui;
    ASSERT_TRUE(gui.Build(kPositioner)) << gui.error;
    auto* positioner = gui.Action<Positionner>("Pos");
    ASSERT_NE(positioner, nullptr);
    SmartComponent* a = gui.Component("A");
    SmartComponent* b = gui.Component("B");
    SmartComponent* only = gui.Component("Only");
    struct Step
    {
        float value;
        juce::Point<int> a;
        juce::Point<int> b;
        bool bVisible;
        juce::Point<int> only;
    };
    // HALF is 200, so "wide" puts A at (200, 50) and B at (100, 100), and "tall" puts A at (10,
    // 100). The value 0.9 falls on the third entry, which names "wide" again. The B position in
    // the hidden row is a filler and is not compared.
    const Step steps[] = {
        {0.0f, {200, 50}, {100, 100}, true, {5, 5}},
        {0.5f, {10, 100}, {0, 0}, false, {300, 150}},
        // "wide" again: Only was listed in "tall" alone and stays where it went.
        {0.9f, {200, 50}, {100, 100}, true, {300, 150}},
    };
    for (const Step& step : steps) {
        // The value is stored first, because the update is given only the parameter's id and has
        // to read the value that selects the layout.
        gui.SetParameter(3, step.value);
        positioner->UpdateViewFromModel(3);
        EXPECT_EQ(a->getPosition(), step.a) << step.value;
        EXPECT_EQ(b->isVisible(), step.bVisible) << step.value;
        if (step.bVisible) {
            EXPECT_EQ(b->getPosition(), step.b) << step.value;
        }
        EXPECT_EQ(only->getPosition(), step.only) << step.value;
        // A layout entry gives a place but no size, so the width stays as declared.
        EXPECT_EQ(a->getWidth(), 20);
    }
    // x 200 of 400 is half the parent's width: at 1000 wide the next application puts A at 500.
    gui.Component("Panel")->setSize(1000, 400);
    // No update is requested here, so the parent's new size alone moves A. "wide" is still the
    // current layout, and y scales like x: 50 of 200 is a quarter, which is 100 at a height of
    // 400.
    EXPECT_EQ(a->getPosition(), juce::Point<int>(500, 100));
}

// ---- Relative positioner -----------------------------------------------------------------------

constexpr const char* kRelative = R"(
<components x="0" y="0" w="400" h="300">
  <smartcomponent title="Ref" x="100" y="100" w="60" h="30"/>
  <smartcomponent title="Other" x="200" y="200" w="50" h="20"/>
  <smartcomponent title="Cond" x="0" y="0" w="5" h="5" hide="1"/>
  <smartcomponent title="Left" x="0" y="0" w="40" h="10"/>
  <smartcomponent title="Top" x="0" y="0" w="30" h="10"/>
  <smartcomponent title="Switching" x="0" y="0" w="30" h="10"/>
</components>
<actions>
  <relative-positionner title="RL" comp="Left" reference_comp="Ref" direction="left" offset="0.5" adapt_size="1"/>
  <relative-positionner title="RT" comp="Top" reference_comp="Ref" direction="top" offset="-0.25"/>
  <relative-positionner title="RS" comp="Switching">
    <condition if_comp="Cond" reference_comp="Ref" direction="right"/>
    <condition reference_comp="Other" direction="bottom" adapt_visibility="0"/>
  </relative-positionner>
</actions>)";

// After the build nothing is asked of the positioners directly: showing, hiding or moving the
// widgets they refer to is enough to place the glued ones again.
TEST(RelativePositionnerTest, SidesOffsetsAndConditionsPlaceTheWidget)
{
    BuiltGui gui;
    ASSERT_TRUE(gui.Build(kRelative)) << gui.error;
    // Left of the reference, half its own width over it, taking the reference's height and y.
    EXPECT_EQ(gui.Component("Left")->getBounds(), juce::Rectangle<int>(80, 100, 40, 30));
    // Above it: R(10 x -0.25) = R(-2.5) = -2, so y = 100 - 2 - 10.
    EXPECT_EQ(gui.Component("Top")->getBounds(), juce::Rectangle<int>(0, 88, 30, 10));
    // The condition widget is hidden: the second entry puts the widget under Other.
    EXPECT_EQ(gui.Component("Switching")->getPosition(), juce::Point<int>(0, 220));
    // Now both entries could apply, since the second has no if_comp, and the first one wins. Right
    // of Ref is x = 100 + 60 = 160; y stays at the 220 left by the previous placement, because
    // without adapt_size this direction sets only x.
    gui.Component("Cond")->setVisible(true);
    EXPECT_EQ(gui.Component("Switching")->getPosition(), juce::Point<int>(160, 220));

    // The reference hidden: the glued widget hides with it and keeps its bounds; shown again, it
    // follows the reference's new place.
    gui.Component("Ref")->setVisible(false);
    EXPECT_FALSE(gui.Component("Top")->isVisible());
    // Moved while hidden, so the next check can tell that Top does not follow an invisible
    // reference.
    gui.Component("Ref")->setTopLeftPosition(150, 150);
    EXPECT_EQ(gui.Component("Top")->getPosition(), juce::Point<int>(0, 88));
    gui.Component("Ref")->setVisible(true);
    EXPECT_TRUE(gui.Component("Top")->isVisible());
    // The same sum from the new place: 150 - 2 - 10 = 138. Nothing sets x for this direction, so
    // it stays 0.
    EXPECT_EQ(gui.Component("Top")->getPosition(), juce::Point<int>(0, 138));
}

// Indexes follow the order of the listener's entries, not the order of showing. W3 alone reports
// 2; W2 comes earlier in the list and takes over with 1; hiding it gives 2 again.
TEST(MultiComponentListenerTest, ReportsThePlaceOfTheFirstVisibleWidget)
{
    BuiltGui gui;
    ASSERT_TRUE(gui.Build(R"(<components x="0" y="0" w="400" h="300">
        <smartcomponent title="W1" x="0" y="0" w="5" h="5" hide="1"/>
        <smartcomponent title="W2" x="0" y="0" w="5" h="5" hide="1"/>
        <smartcomponent title="W3" x="0" y="0" w="5" h="5" hide="1"/></components>
        <actions><multicomponentlistener title="M"><smartcomponent title="W1"/><smartcomponent title="W2"/>
        <smartcomponent title="W3"/></multicomponentlistener></actions>)"))
        << gui.error;
    auto* listener = gui.Action<MultiComponentListener>("M");
    ASSERT_NE(listener, nullptr);
    std::vector<int> reported;
    SignalSlotEntry entry;
    ASSERT_TRUE(listener->GetSignal("sendfirstvisible", entry));
    // The holder contains a pointer to the signal, and the cast must name its exact type. The
    // connection is made after the build, so only the three visibility changes below are recorded.
    boost::any_cast<Signal<void(int)>*>(entry.mHolder)->connect([&](int index) { reported.push_back(index); });
    gui.Component("W3")->setVisible(true);
    gui.Component("W2")->setVisible(true);
    gui.Component("W2")->setVisible(false);
    EXPECT_EQ(reported, (std::vector<int>{2, 1, 2}));
}

} // namespace
