// The refusal texts of the layout, tabbed-group and positioning actions, each from a small GUI XML
// whose build must fail with exactly that message.

#include "BuiltGui.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

using namespace ActionsTest;

// Three pages P0..P2 with their buttons B0..B2, a label L and a box of two children.
#define GUI(actions)                                                                                               \
    "<components x=\"0\" y=\"0\" w=\"400\" h=\"300\">"                                                             \
    "<button title=\"B0\" x=\"0\" y=\"0\" w=\"40\" h=\"20\"/><button title=\"B1\" x=\"50\" y=\"0\" w=\"40\" "     \
    "h=\"20\"/><button title=\"B2\" x=\"100\" y=\"0\" w=\"40\" h=\"20\"/>"                                          \
    "<smartcomponent title=\"P0\" x=\"0\" y=\"30\" w=\"40\" h=\"40\"/><smartcomponent title=\"P1\" x=\"0\" "       \
    "y=\"30\" w=\"40\" h=\"40\"/><smartcomponent title=\"P2\" x=\"0\" y=\"30\" w=\"40\" h=\"40\"/>"               \
    "<label title=\"L\" x=\"0\" y=\"80\" w=\"40\" h=\"20\"/>"                                                     \
    "<smartcomponent title=\"Box\" x=\"100\" y=\"100\" w=\"200\" h=\"100\"><smartcomponent title=\"C1\" "          \
    "x=\"0\" y=\"0\" w=\"50\" h=\"50\"><smartcomponent title=\"Inner\" x=\"0\" y=\"0\" w=\"5\" h=\"5\"/>"         \
    "</smartcomponent><smartcomponent title=\"C2\" x=\"0\" y=\"50\" w=\"50\" h=\"50\"/></smartcomponent>"          \
    "</components><actions>" actions "</actions>"
// A string literal that the compiler joins with its neighbours, so it can stand anywhere inside
// GUI(...). Two pages are too few for the parameter "Page" with its 4 values, which gives "comp: 2
// param: 4".
#define TWO_PAGES "<controller control=\"B0\" component=\"P0\"/><controller control=\"B1\" component=\"P1\"/>"
// The valid page indices are 0 to 2 here, so a default of 5 lies outside and is named in the
// error.
#define THREE_PAGES TWO_PAGES "<controller control=\"B2\" component=\"P2\"/>"
// A positioner whose own attributes are in order, so that the inner text alone decides the error.
// Its parent "Box" has C1 and C2 to place, and its parameter has three values, hence the "expected
// 3 layouts children" when a body lists a single item.
#define POSITIONER(inner) "<positionner title=\"Pos\" parent=\"Box\" param=\"Three\">" inner "</positionner>"
// One item for each value of "Three". The items may share a name, since several values can use one
// layout, so a body needs to define just the layout "a" to go with it.
#define THREE_ITEMS "<layouts><item name=\"a\"/><item name=\"a\"/><item name=\"a\"/></layouts>"

// One refused GUI. The pointers refer to string literals, which live as long as the program, so
// the copies the test framework makes of a case stay valid.
struct ErrorCase
{
    // Becomes the end of the test's name, so it has to stay unique after the characters that are
    // not letters or digits have turned into underscores: "a b" and "a-b" would collide.
    const char* name;
    // The complete element text, widgets and actions together, as the GUI macro puts it out.
    // Actions find their widgets by title, so a new case can use only the titles in that macro, or
    // "none" for one that is missing.
    const char* body;
    // Compared character for character, including the two spaces in "Layout item  C1" and the
    // space that ends "Node (layouts) required not defined ". Tidying such a text makes its case
    // fail.
    const char* expected;
};

// Each body should break one rule, since a build reports one message and an earlier error would
// hide the intended one. Some results are less plain than the rest: a default without "idx" is
// reported as index -1; a single page counts as 2 elements, so it does not fit a parameter of 3
// values; and fixed-width is refused in a column even with the value 0, so being present is
// enough. A row added here runs without further changes, because the whole array is handed to the
// test.
const ErrorCase kCases[] = {
    // Tabbed groups.
    {"page index outside", GUI("<tabbed_group title=\"T\">" THREE_PAGES "<default idx=\"5\"/></tabbed_group>"),
     "Idx 5 not valid for tabbed button group T"},
    {"default without page", GUI("<tabbed_group title=\"T\">" TWO_PAGES "<default/></tabbed_group>"),
     "Idx -1 not valid for tabbed button group T"},
    {"single page with three items",
     GUI("<tabbed_group title=\"T\"><controller control=\"B0\" component=\"P0\"/><default param=\"Three\"/>"
         "</tabbed_group>"),
     "Parameter used for tabbed group 'T' with 2 elements should have 2 items instead of 3"},
    {"pages and items differ",
     GUI("<tabbed_group title=\"T\">" TWO_PAGES "<default param=\"Page\"/></tabbed_group>"),
     "There is not as many parameter id as buttons in the tabbed group 'T'. comp: 2 param: 4"},
    {"control not a button",
     GUI("<tabbed_group title=\"T\"><controller control=\"P1\" component=\"P0\"/></tabbed_group>"),
     "Controller (P1) on group T should be a toggle button"},
    {"page not found", GUI("<tabbed_group title=\"T\"><controller control=\"B0\" component=\"none\"/></tabbed_group>"),
     "Widget (none) not found on node T"},
    {"page after an off widget",
     GUI("<tabbed_group title=\"T\"><controller control=\"B0\" component=\"P0\" component_off=\"L\"/>"
         "<controller control=\"B1\" component=\"P1\"/></tabbed_group>"),
     "Cannot add another connection when using a tabbed group controlled by one toggle for component T"},
    // Positioner.
    {"positioner without parent", GUI("<positionner title=\"Pos\" param=\"Three\"/>"),
     "Attribute (parent) required not defined"},
    {"positioner parent unknown", GUI("<positionner title=\"Pos\" parent=\"none\" param=\"Three\"/>"),
     "Pos: Component none not found."},
    {"positioner layout twice", GUI(POSITIONER("<layout name=\"a\"/><layout name=\"a\"/>" THREE_ITEMS)),
     "[Positionner] Pos - layout a already found"},
    {"positioner component twice",
     GUI(POSITIONER("<layout name=\"a\"><component name=\"C1\" x=\"0\" y=\"0\"/><component name=\"C1\" x=\"0\" "
                    "y=\"0\"/></layout>" THREE_ITEMS)),
     "[Positionner] Pos - layout a - component C1 already found"},
    {"positioner component unknown",
     GUI(POSITIONER("<layout name=\"a\"><component name=\"none\" x=\"0\" y=\"0\"/></layout>" THREE_ITEMS)),
     "Component none not found for Positionner Pos"},
    {"positioner expression left over",
     GUI(POSITIONER("<layout name=\"a\"><component name=\"C1\" x=\"10 px\" y=\"0\"/></layout>" THREE_ITEMS)),
     "Unknown character in expression 10 px"},
    {"positioner hide not a bool",
     GUI(POSITIONER("<layout name=\"a\"><component name=\"C1\" x=\"0\" y=\"0\" hide=\"yes\"/></layout>" THREE_ITEMS)),
     "Invalid argument for attribute hide in node component: required 0 or 1 instead of : yes"},
    {"positioner without layouts", GUI(POSITIONER("<layout name=\"a\"/>")), "Node (layouts) required not defined "},
    {"positioner continuous parameter",
     GUI("<positionner title=\"Pos\" parent=\"Box\" param=\"Level\"><layouts/></positionner>"),
     "[Positionner] Pos : associated parameter should be discrete"},
    {"positioner counts the values",
     GUI(POSITIONER("<layout name=\"a\"/><layouts><item name=\"a\"/></layouts>")),
     "[Positionner] Pos : expected 3 layouts children"},
    {"positioner item names no layout",
     GUI(POSITIONER("<layout name=\"a\"/><layouts><item name=\"a\"/><item name=\"b\"/><item name=\"a\"/></layouts>")),
     "[Positionner] Pos - layout b not found"},
    // Relative positioner and multi-component listener.
    {"relative without comp", GUI("<relative-positionner title=\"R\" reference_comp=\"L\"/>"),
     "Attribute (comp) required not defined"},
    {"relative reference unknown", GUI("<relative-positionner title=\"R\" comp=\"L\" reference_comp=\"none\"/>"),
     "Component none not found for Positionner R"},
    {"relative direction unknown",
     GUI("<relative-positionner title=\"R\" comp=\"L\" reference_comp=\"P0\" direction=\"up\"/>"),
     "Direction up unknown for Positionner R"},
    {"relative placement without reference", GUI("<relative-positionner title=\"R\" comp=\"L\" offset=\"1\"/>"),
     "reference_comp is mandatory for repositionner R"},
    {"listener unknown node", GUI("<multicomponentlistener title=\"M\"><label title=\"L\"/></multicomponentlistener>"),
     "[MultiComponentListener] Unknown node label"},
    {"listener component unknown",
     GUI("<multicomponentlistener title=\"M\"><smartcomponent title=\"none\"/></multicomponentlistener>"),
     "The component none has not been found."},
    // Layout.
    {"layout component unknown", GUI("<layout title=\"Lay\" component=\"none\"/>"),
     "The layout component none has not been found."},
    {"layout tabbed group unknown", GUI("<layout title=\"Lay\" component=\"Box\" tabbed-group=\"none\"/>"),
     "The layout component none has not been found."},
    {"layout item without title", GUI("<layout title=\"Lay\" component=\"Box\"><smartcomponent/></layout>"),
     "Attribute (title) required not defined"},
    {"layout item not a direct child",
     GUI("<layout title=\"Lay\" component=\"Box\"><smartcomponent title=\"Inner\"/></layout>"),
     "The layout child component Inner has not been found. Must be a DIRECT child of layout component Box"},
    {"fixed width in a column",
     GUI("<layout title=\"Lay\" component=\"Box\"><smartcomponent title=\"C1\" fixed-width=\"0\"/></layout>"),
     "Can't have items with fixed-width in a vertical layout. Prefer to use fixed-length instead of fixed-width or "
     "fixed-height."},
    {"fixed height in a row",
     GUI("<layout title=\"Lay\" component=\"Box\" horizontal=\"1\"><smartcomponent title=\"C1\" fixed-height=\"1\"/>"
         "</layout>"),
     "Can't have items with fixed-height in an horizontal layout. Prefer to use fixed-length instead of fixed-width "
     "or fixed-height."},
    {"min width in a column",
     GUI("<layout title=\"Lay\" component=\"Box\"><smartcomponent title=\"C1\" min-width=\"4\"/></layout>"),
     "Can't have items with min-width in a vertical layout. Prefer to use min-length instead of min-width or "
     "min-height."},
    {"min height in a row",
     GUI("<layout title=\"Lay\" component=\"Box\" horizontal=\"1\"><smartcomponent title=\"C1\" min-height=\"4\"/>"
         "</layout>"),
     "Can't have items with min-height in an horizontal layout. Prefer to use min-length instead of min-width or "
     "min-height."},
    {"keep ratio and fixed",
     GUI("<layout title=\"Lay\" component=\"Box\"><smartcomponent title=\"C1\" keep-ratio=\"1\" fixed-length=\"1\"/>"
         "</layout>"),
     "Layout item  C1: can't have both \"keep-ratio\" and (\"fixed-length\" or \"min-length\")"},
    {"keep ratio and a minimum",
     GUI("<layout title=\"Lay\" component=\"Box\"><smartcomponent title=\"C1\" keep-ratio=\"1\" min-length=\"5\"/>"
         "</layout>"),
     "Layout item  C1: can't have both \"keep-ratio\" and (\"fixed-length\" or \"min-length\")"},
    {"layout unknown node", GUI("<layout title=\"Lay\" component=\"Box\"><item title=\"C1\"/></layout>"),
     "[LAYOUT] Unknown node item"},
};

// Needs no state of its own; it exists to give the test its parameter type.
class ActionErrors : public ::testing::TestWithParam<ErrorCase>
{
};

// Runs once for each row of the table. The GUI is built anew each time, so what a failed build
// leaves behind cannot reach the next case.
TEST_P(ActionErrors, TheBuildFailsWithTheActionsMessage)
{
    BuiltGui gui;
    // An EXPECT rather than an ASSERT, so if the build succeeds by mistake the message is still
    // compared and both failures are reported together.
    EXPECT_FALSE(gui.Build(GetParam().body));
    EXPECT_EQ(gui.error, GetParam().expected);
}

// Without this function the cases would be numbered. With it "page index outside" runs as
// page_index_outside, which can be picked by a filter and keeps its name when rows are added above
// it.
INSTANTIATE_TEST_SUITE_P(Table, ActionErrors, ::testing::ValuesIn(kCases), [](const auto& info) {
    // A copy, because the characters are replaced in place and the table is constant.
    std::string name = info.param.name;
    for (char& c : name) {
        // GoogleTest accepts only letters, digits and underscores in these names. The cast is
        // needed because isalnum is undefined for negative values, which a plain char can hold
        // where it is signed.
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
});

// Accepted where the refusals above are close: keep-ratio with a zero minimum, a layout asked to
// step aside while not hosted.
TEST(ActionErrorsOther, KeepRatioWithAZeroMinimumIsAccepted)
{
    // The counterpart of the row "keep ratio and a minimum": a min-length of 5 clashes with
    // keep-ratio, while 0 counts as no minimum. This differs from fixed-width, where a 0 is
    // refused as well.
    BuiltGui gui;
    EXPECT_TRUE(gui.Build(GUI("<layout title=\"Lay\" component=\"Box\"><smartcomponent title=\"C1\" keep-ratio=\"1\" "
                              "min-length=\"0\"/></layout>")))
        << gui.error;
}

} // namespace
