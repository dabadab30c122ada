// The match marker: its components show exactly while the two parameters stand on the same item
// that is not an excepted one (None by default), follow every change of either, and the build
// refuses a wrong parameter list or an unknown component.

#include "BuiltGui.h"

#include "jucekestovalib/src/actions/ParamMatchShow.h"

#include <string>

namespace {

using namespace ActionsTest;
using Kestova::JuceKestovaLib::Actions::ParamMatchShow;

// Both marks start hidden, so a visible mark can only be the work of the action under test.
std::string Gui(const std::string& action)
{
    return R"(<components x="0" y="0" w="400" h="300">
  <smartcomponent title="Row" x="0" y="0" w="200" h="20"/>
  <smartcomponent title="Mark" x="0" y="0" w="200" h="20" hide="1"/>
  <smartcomponent title="Cell Mark" x="0" y="20" w="20" h="20" hide="1"/>
</components>
<actions>)" + action + "</actions>";
}

struct Marker
{
    BuiltGui gui;
    ParamMatchShow* action = nullptr;

    explicit Marker(const std::string& attributes = "")
    {
        gui.parameters.Add(5, {"Row Source", {"None", "Velocity", "Key", "Wheel"}, 0.0f, 0.0f});
        gui.parameters.Add(6, {"Shown Source", {"None", "Velocity", "Key", "Wheel"}, 0.0f, 0.0f});
        // The attributes are pasted into the opening tag, which lets a test add an except list
        // while the components and the two parameters stay the same.
        const bool built = gui.Build(Gui("<param_match_show title=\"Match\" components=\"Mark;Cell Mark\" " + attributes +
                                         "><multiple_params param=\"Row Source\"/><multiple_params param=\"Shown Source\"/>"
                                         "</param_match_show>"));
        // A failed expectation in a constructor does not stop the test, so each test asserts that
        // the action is not null before using it.
        EXPECT_TRUE(built) << gui.error;
        action = gui.Action<ParamMatchShow>("Match");
    }
    void Set(std::uint32_t id, int item)
    {
        // Four items are spread over 0 to 1 in steps of a third: item 1 is 0.333, item 2 is 0.667
        // and item 3 is 1.
        gui.SetParameter(id, static_cast<float>(item) / 3.0f);
        // The action is told by hand which parameter changed, right after the value is stored, so
        // it reads the new value.
        action->UpdateViewFromModel(static_cast<std::int32_t>(id));
    }
    bool Shown() const { return gui.Component("Mark")->isVisible() && gui.Component("Cell Mark")->isVisible(); }
    // This is not the negation of Shown: with one mark visible and the other hidden both return
    // false, so a half-updated view fails whichever state is expected.
    bool Hidden() const { return !gui.Component("Mark")->isVisible() && !gui.Component("Cell Mark")->isVisible(); }
};

TEST(ParamMatchShow, ShowsItsComponentsWhileBothParametersStandOnTheSameItem)
{
    Marker m;
    ASSERT_NE(m.action, nullptr);
    EXPECT_TRUE(m.Hidden()) << "both on None: no match";
    struct Step
    {
        const char* name;
        std::uint32_t id;
        int item;
        bool shown;
    };
    // The steps build on each other and are not independent cases. After the third one, for
    // example, the row stands on 2 and the shown source still on 1, so the marks must go away
    // until the fourth moves the shown source to 2 as well.
    const Step steps[] = {
        {"the row gets velocity, none shown", 5, 1, false},
        {"velocity shown", 6, 1, true},
        {"the row changes to key", 5, 2, false},
        {"key shown", 6, 2, true},
        {"none shown again", 6, 0, false},
        {"the row back to none too: None never matches", 5, 0, false},
    };
    for (const Step& step : steps) {
        m.Set(step.id, step.item);
        EXPECT_EQ(step.shown ? m.Shown() : m.Hidden(), true) << step.name;
    }
}

TEST(ParamMatchShow, ExceptedItemsAndTheFirstState)
{
    // An explicit list replaces the default exception instead of adding to it, which is why both
    // parameters on item 0 now count as a match.
    Marker m("except=\"3\"");
    ASSERT_NE(m.action, nullptr);
    m.Set(5, 0);
    m.Set(6, 0);
    EXPECT_TRUE(m.Shown()) << "only item 3 is excepted now";
    m.Set(5, 3);
    // Both now stand on item 3, value 1.0: equal, but excepted.
    m.Set(6, 3);
    EXPECT_TRUE(m.Hidden());
}

TEST(ParamMatchShow, RefusesAWrongListAndAnUnknownComponent)
{
    // No case adds parameters of its own, so Three, Page and Level must come from BuiltGui. The
    // unknown component stands second in its list, after a valid one, so every name has to be
    // looked up and not just the first.
    const struct
    {
        const char* name;
        const char* action;
        const char* message;
    } cases[] = {
        {"one parameter", R"(<param_match_show title="M" components="Mark"><multiple_params param="Three"/></param_match_show>)",
         "needs two parameters, not 1."},
        {"an unknown component",
         R"(<param_match_show title="M" components="Mark;Nothing"><multiple_params param="Three"/><multiple_params param="Page"/></param_match_show>)",
         "component Nothing does not exist."},
        {"a parameter without items",
         R"(<param_match_show title="M" components="Mark"><multiple_params param="Three"/><multiple_params param="Level"/></param_match_show>)",
         "its parameters must have items."},
        {"no components", R"(<param_match_show title="M"><multiple_params param="Three"/><multiple_params param="Page"/></param_match_show>)",
         "Attribute (components) required not defined"},
    };
    for (const auto& c : cases) {
        // A fresh GUI for each case keeps the error text of one from satisfying the next.
        BuiltGui gui;
        EXPECT_FALSE(gui.Build(Gui(c.action))) << c.name;
        // The message is searched for anywhere in the error, so text around it does not matter.
        EXPECT_NE(gui.error.find(c.message), std::string::npos) << c.name << ": " << gui.error;
    }
}

} // namespace
