// The modulation manager: a source button puts every destination slider into its modulation view
// bound to that source's amount (first + destination x sources + source), another source rebinds
// them, no source switches the views off; the declarations it refuses.

#include "jucekestovalib/src/actions/ModulationManager.h"
#include "jucekestovalib/src/widgets/ButtonControlled.h"
#include "jucekestovalib/src/widgets/ModulableButton.h"
#include "jucekestovalib/src/widgets/sliders/ISlider.h"
#include "jucekestovalib/src/widgets/sliders/ModulationFeature.h"
#include "jucekestovalib/src/widgets/sliders/ModulationManagerDest.h"
#include "support/gui/GuiTestSupport.h"
#include "tests/jucekestovalib/actions/BuiltGui.h"

#include <gtest/gtest.h>

namespace {

using namespace ActionsTest;
using Kestova::JuceKestovaLib::Actions::ModulationManager;

// Two sources, three destinations: amount(s, d) = 100 + 2 d + s; the middle destination has no
// widget on screen.
struct Routing : BuiltGui
{
    // Only registers the parameters, so a test can add more before it calls Build. Src has three
    // items, so its normalized values are 0.0 for None, 0.5 for A and 1.0 for B. The six amounts
    // lie destination by destination: 100 and 101 for the first, 102 and 103 for the middle one,
    // 104 and 105 for the last. Their value of 0.5 means no modulation.
    Routing()
    {
        parameters.Add(10, {"Src", {"None", "A", "B"}, 0.0f, 0.0f});
        for (std::uint32_t k = 0; k < 6; ++k)
            parameters.Add(100 + k, {"Amt" + std::to_string(k), {}, 0.5f, 0.5f});
        parameters.Add(20, {"Cut", {}, 0.3f, 0.3f});
        parameters.Add(21, {"Res", {}, 0.3f, 0.3f});
    }
    // Makes the layout, with room for another selector parameter, another third destination and
    // extra relay elements. Several tests look for pieces of this text and replace them, so a
    // change of wording here has to be carried over to them: a piece that is not found makes
    // std::string::replace throw.
    static std::string Gui(const std::string& sourceParam = "Src", const std::string& secondDest = "K2",
                           const std::string& relays = "")
    {
        // Both modulation knobs declare Amt1 as their amount; this is only a starting point, as
        // the manager binds them to other amounts once a source is chosen. The empty dest has no
        // widget but still takes index 1, which is why the amounts of K2 begin at 104 and not at
        // 102.
        return R"(<components x="0" y="0" w="400" h="300">
            <buttoncontrolled title="SA" param=")" + sourceParam + R"(" x="0" y="0" w="40" h="20"/>
            <buttoncontrolled title="SB" param=")" + sourceParam + R"(" x="50" y="0" w="40" h="20"/>
            <softknob type="modulation" title="K0" param="Cut" x="0" y="40" w="40" h="40">
              <multiple_params param="Amt1" title="mod-amount"/></softknob>
            <softknob type="modulation" title="K2" param="Res" x="50" y="40" w="40" h="40">
              <multiple_params param="Amt1" title="mod-amount"/></softknob>
            <softknob title="Plain" param="Res" x="100" y="40" w="40" h="40"/>
          </components>
          <actions><modulationmanager title="MM">
            <multiple_params param="Amt0" title="first-amount"/>
            <multiple_params param=")" + sourceParam + R"(" title="current-mod-src"/>
            <src title="SA" group="5"/><src title="SB" group="5"/>
            <dest title="K0"/><dest/><dest title=")" + secondDest + R"(" group="1"/>)" + relays + R"(
          </modulationmanager></actions>)";
    }
    Kestova::JuceKestovaLib::DeclarativeUI::ISlider* Knob(const std::string& name)
    {
        return dynamic_cast<Kestova::JuceKestovaLib::DeclarativeUI::ISlider*>(Component(name));
    }
    // Gives the modulation side of a widget. It works for sliders and modulable buttons alike, and
    // yields null for a component without that side.
    ModulationManagerDest* Dest(const std::string& name) { return dynamic_cast<ModulationManagerDest*>(Component(name)); }
    // Holds the forced highlight just for the length of the click. The point (20, 10) is the
    // centre of the 40 by 20 buttons the tests click, so a button of another size may need another
    // point.
    void Click(const std::string& name)
    {
        SmartComponent* button = Component(name);
        button->SetForcedHighlight(true);
        ZephGuiTest::MouseEventBuilder(*button).Click(20, 10);
        button->SetForcedHighlight(false);
        // The builder's parameter table tells every other binding of the selector, as the plug-in does.
    }
};

TEST(ModulationManager, ASourceRebindsEveryDestinationAndNoneSwitchesTheViewsOff)
{
    Routing r;
    ASSERT_TRUE(r.Build(Routing::Gui())) << r.error;
    auto* manager = r.Action<ModulationManager>("MM");
    ASSERT_NE(manager, nullptr);
    std::vector<int> focused;
    SignalSlotEntry entry;
    // Signals and slots are held differently: a signal's holder keeps a pointer to the manager's
    // own signal, a slot's holder a std::function. The any_cast has to name the matching form.
    ASSERT_TRUE(manager->GetSignal("FocusedSrc", entry));
    boost::any_cast<Signal<void(int)>*>(entry.mHolder)->connect([&](int v) { focused.push_back(v); });
    EXPECT_FALSE(r.Dest("K0")->IsModulationShown());

    // Choosing A moves Src to item 1 of 0 to 2, which is 0.5. The manager then binds index 1 of
    // each knob to 100 + 2 x destination + 0: 100 for K0 and 104 for K2. Index 0 stays the knob's
    // own value.
    r.Click("SA");
    EXPECT_FLOAT_EQ(r.Parameter(10), 0.5f) << "the first source's button writes item 1";
    EXPECT_TRUE(r.Dest("K0")->IsModulationShown());
    EXPECT_TRUE(r.Dest("K2")->IsModulationShown());
    EXPECT_EQ(r.Knob("K0")->GetParamIdFromIdx(1), 100);
    EXPECT_EQ(r.Knob("K2")->GetParamIdFromIdx(1), 104);
    EXPECT_EQ(r.Knob("K0")->GetParamIdFromIdx(0), 20) << "the value stays bound";

    r.Click("SB");
    EXPECT_EQ(r.Knob("K0")->GetParamIdFromIdx(1), 101);
    EXPECT_EQ(r.Knob("K2")->GetParamIdFromIdx(1), 105);
    // Both buttons share the selector parameter, so choosing B has to release A's button as well.
    EXPECT_FALSE(dynamic_cast<Kestova::JuceKestovaLib::ButtonControlled*>(r.Component("SA"))->GetToggleState());
    // A drag on the ring edits source B's amount for the cutoff.
    ZephGuiTest::MouseEventBuilder mouse(*r.Knob("K0"));
    // The press at (20, 2) is close to the top edge of the 40 by 40 knob, and the drag goes up by
    // 50 pixels. Amount 101 rises from 0.5 while the knob's own parameter stays at 0.3.
    mouse.Move(20, 2);
    mouse.Down(20, 2);
    mouse.Drag(20, -48);
    mouse.Up(20, -48);
    EXPECT_GT(r.Parameter(101), 0.6f);
    EXPECT_FLOAT_EQ(r.Parameter(20), 0.3f);

    Kestova::JuceKestovaLib::DeclarativeUI::SignalSlotEntry slot;
    // The slot writes item 0 to the selector, which is the same state as before the first click:
    // no source and all views off.
    ASSERT_TRUE(manager->GetSlot("UnselectModSrc", slot));
    boost::any_cast<std::function<void()>>(slot.mHolder)();
    EXPECT_FLOAT_EQ(r.Parameter(10), 0.0f);
    EXPECT_FALSE(r.Dest("K0")->IsModulationShown());
    EXPECT_FALSE(r.Dest("K2")->IsModulationShown());
    // The signal counts sources from 1 and uses 0 for none. Each of the three changes is reported
    // exactly once.
    EXPECT_EQ(focused, (std::vector<int>{1, 2, 0}));
    // The arguments are the first id, the source and the destination: 100 + 2 x 2 + 1 = 105. The
    // bounds are needed because the plain formula for source 2 of destination 0 would give 102, an
    // amount that belongs to the middle destination.
    EXPECT_EQ(manager->GetModulationParamId(100, 1, 2), 105);
    EXPECT_EQ(manager->GetModulationParamId(100, 2, 0), -1) << "no third source";
    EXPECT_EQ(manager->GetModulationParamId(100, 0, 3), -1) << "no fourth destination";
}

TEST(ModulationManager, DeclarationsThatCannotWork)
{
    Routing r;
    // Two sources need three items, one of them for no source; this parameter has only two.
    r.parameters.Add(11, {"TwoItems", {"None", "A"}, 0.0f, 0.0f});
    EXPECT_FALSE(r.Build(Routing::Gui("TwoItems")));
    EXPECT_NE(r.error.find("MM: modulationmanager has 2 sources, but the param for current mod source has 2 discrete "
                           "values. It should have 3 values. (counting the value 0 for no src)"),
              std::string::npos)
        << r.error;
    // Plain exists but declares no amount parameter, while Nowhere below does not exist at all;
    // the two cases have separate messages.
    EXPECT_FALSE(r.Build(Routing::Gui("Src", "Plain")));
    EXPECT_NE(r.error.find("MM: Component Plain doesn't have a parameter for modulation amount."), std::string::npos)
        << r.error;
    EXPECT_FALSE(r.Build(Routing::Gui("Src", "Nowhere")));
    EXPECT_NE(r.error.find("MM: Component Nowhere not found."), std::string::npos) << r.error;
}

// A source's sidechain-amount, sidechain and activated widgets report their edits to the manager:
// an edit of the current destination's sidechain data recomputes which sources are assigned to it.
TEST(ModulationManager, TheSidechainAndActivatedWidgetsOfASourceAreHeardByTheManager)
{
    Routing r;
    // One item for no destination and one for each of the three destinations, the unseen middle
    // one included.
    r.parameters.Add(12, {"Dst", {"None", "D0", "D1", "D2"}, 0.0f, 0.0f});
    // The sidechain amounts (200), activated flags (300) and sidechains (400) have six ids each,
    // like the modulation amounts, and the first of each block is what the declaration names
    // below.
    for (std::uint32_t k = 0; k < 6; ++k) {
        r.parameters.Add(200 + k, {"Sca" + std::to_string(k), {}, 0.0f, 0.0f});
        r.parameters.Add(300 + k, {"Act" + std::to_string(k), {}, 1.0f, 1.0f});
        r.parameters.Add(400 + k, {"Sc" + std::to_string(k), {"Off", "A", "B"}, 0.0f, 0.0f});
    }
    std::string gui = Routing::Gui();
    // A replace of length 0 inserts the widgets in front of Plain, so that they exist for the
    // source declaration that refers to them by title.
    gui.replace(gui.find("<softknob title=\"Plain\""), 0,
                R"(<softknob title="SCA0" param="Sca0" x="0" y="100" w="40" h="40"/>
                   <softknob title="SC0" param="Sc0" x="50" y="100" w="40" h="40"/>
                   <softknob title="ACT0" param="Act0" x="100" y="100" w="40" h="40"/>)");
    // The number 30 is the length of the searched tag, and 27 further down that of the src
    // element. Text and length must be changed together, or characters would be left over or
    // swallowed.
    gui.replace(gui.find(R"(<modulationmanager title="MM">)"), 30,
                R"(<modulationmanager title="MM" signal-assigned-to-dst="1">)");
    gui.replace(gui.find(R"(<multiple_params param="Src" title="current-mod-src"/>)"), 0,
                R"(<multiple_params param="Dst" title="current-mod-dest"/>
                   <multiple_params param="Sca0" title="first-sidechain-amount"/>
                   <multiple_params param="Sc0" title="first-sidechain"/>
                   <multiple_params param="Act0" title="first-activated"/>)");
    gui.replace(gui.find(R"(<src title="SA" group="5"/>)"), 27,
                R"(<src title="SA" group="5" sc-amount="SCA0" sidechain="SC0" activated="ACT0"/>)");
    ASSERT_TRUE(r.Build(gui)) << r.error;
    auto* manager = r.Action<ModulationManager>("MM");
    ASSERT_NE(manager, nullptr);
    std::vector<std::pair<int, int>> assigned;
    SignalSlotEntry entry;
    ASSERT_TRUE(manager->GetSignal("SrcAssignedToCurrentDst", entry));
    boost::any_cast<Signal<void(int, int)>*>(entry.mHolder)->connect([&](int a, int s) { assigned.emplace_back(a, s); });
    // With four items, 1/3 is item 1, which is D0. The manager is then told of the change by hand,
    // and what it emits in answer is cleared so that only the edits below are counted.
    r.SetParameter(12, 1.0f / 3.0f);
    manager->UpdateViewFromModel(12); // destination 0 is the current one
    assigned.clear();

    // Emits the widget's own signal instead of moving the widget. This does not change the
    // parameter, so the tests set the values first. The slot count of 1 makes sure that the
    // manager's connection is there and is made only once.
    const auto edit = [&](const std::string& widget, int id, float value) {
        SignalSlotEntry changed;
        EXPECT_TRUE(r.Component(widget)->GetSignal("ParameterValueChangedWithParamId", changed)) << widget;
        auto* signal = boost::any_cast<Signal<void(int, float)>*>(changed.mHolder);
        EXPECT_EQ(signal->num_slots(), 1u) << widget << " is not connected to the manager";
        (*signal)(id, value);
    };
    // Source A routes its sidechain to source B with a non-zero amount: B counts as assigned.
    r.SetParameter(400, 1.0f);
    // Sc0 at 1.0 is item 2 of Off, A and B, so source A takes B as its sidechain, and this amount
    // makes the route count.
    r.SetParameter(200, 0.8f);
    edit("SC0", 400, 1.0f);
    // Each edit reports both sources: A with 0, as its own amount is still at the neutral 0.5, and
    // B with 1. B's own amount is neutral too, so it is assigned through the sidechain alone.
    EXPECT_EQ(assigned, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}})) << "a sidechain edit";
    assigned.clear();
    edit("SCA0", 200, 0.8f);
    EXPECT_EQ(assigned, (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}})) << "a sidechain-amount edit";
    assigned.clear();
    // The id 300 is outside the sidechain amounts, 200 to 205, so hearing this edit does not bring
    // a new report.
    edit("ACT0", 300, 0.0f);
    EXPECT_TRUE(assigned.empty()) << "an activated id lies outside the sidechain-amount block";
}

// The relays: a slot of the manager reaches a slot of every member of its groups, and a signal
// of the manager combines one signal of every member.
TEST(ModulationManager, GroupRelaysReachAndGatherTheMembersOfTheirGroups)
{
    Routing r;
    // K0 and the empty destination name no group and belong to group 0, while K2 is in group 1.
    // The second relay shows the accepted forms of a group list: commas, blanks, and a range
    // written backwards, where "2 - 1" still includes group 1.
    ASSERT_TRUE(r.Build(Routing::Gui("Src", "K2", R"(
        <slot title="ColourGroupOne" transfer-to-group="1" slot="SetModColor" type="string"/>
        <slot title="ColourAll" transfer-to-group="0, 2 - 1" slot="SetModColor" type="string"/>
        <signal title="AnyModulation" from-group="0,1" signal="HasModulation" type="int" combine="Or"/>)")))
        << r.error;
    auto* manager = r.Action<ModulationManager>("MM");
    ASSERT_NE(manager, nullptr);
    const auto colour = [&](const std::string& knob) {
        return dynamic_cast<Kestova::JuceKestovaLib::DeclarativeUI::WithModulationDisplay*>(r.Component(knob))
            ->mModColor.getARGB();
    };
    SignalSlotEntry slot;
    ASSERT_TRUE(manager->GetSlot("ColourGroupOne", slot));
    // The colour text is taken with the 0x prefix here and without it in the next relay; both give
    // the same kind of ARGB value.
    boost::any_cast<std::function<void(const std::string&)>>(slot.mHolder)("0xFF102030");
    EXPECT_EQ(colour("K2"), 0xFF102030u);
    EXPECT_NE(colour("K0"), 0xFF102030u) << "K0 is in group 0 only";
    ASSERT_TRUE(manager->GetSlot("ColourAll", slot));
    boost::any_cast<std::function<void(const std::string&)>>(slot.mHolder)("FF405060");
    EXPECT_EQ(colour("K0"), 0xFF405060u);
    EXPECT_EQ(colour("K2"), 0xFF405060u);

    std::vector<int> any;
    SignalSlotEntry signal;
    ASSERT_TRUE(manager->GetSignal("AnyModulation", signal));
    boost::any_cast<Signal<void(int)>*>(signal.mHolder)->connect([&](int v) { any.push_back(v); });
    // Choosing a source first binds K2 to amount 104, which the next line moves off its neutral
    // 0.5. K0 stays neutral, so a result of 1 comes from combining the members with Or.
    r.Click("SA");
    r.Knob("K2")->GetParameterController(104).SetValue(0.8f, true);
    ASSERT_FALSE(any.empty());
    // Only the last report is checked, since earlier steps may send reports of their own.
    EXPECT_EQ(any.back(), 1) << "one destination modulates";
}

TEST(ModulationManager, RelayDeclarationsThatCannotWork)
{
    // The words for type and combine are matched with their case: "Int" and "or" are refused
    // although "int" and "Or" are accepted. Group 7 has no member from which the signal could be
    // taken, so its declaration fails too.
    const struct
    {
        const char* relay;
        const char* error;
    } cases[] = {
        {R"(<slot title="X" transfer-to-group="0" slot="SetModColor" type="Int"/>)",
         "MM: slot \"type\" must be \"string\", \"int\" or \"void\"."},
        {R"(<slot title="X" slot="SetModColor" type="int"/>)", "X: Attribute (transfer-to-group) required not defined"},
        {R"(<signal title="Y" from-group="0" signal="HasModulation" type="void" combine="Or"/>)",
         "MM: signal \"type\" only supports \"int\"."},
        {R"(<signal title="Y" from-group="0" signal="HasModulation" type="int" combine="or"/>)",
         "MM: signal \"combine\" method must be \"Or\" or \"And\"."},
        {R"(<signal title="Y" from-group="7" signal="HasModulation" type="int" combine="And"/>)",
         "requires a 'nb-generated-slots' attribute"},
    };
    // Each case gets a new Routing, so no parameters or widgets of a refused build carry over to
    // the next.
    for (const auto& c : cases) {
        Routing r;
        EXPECT_FALSE(r.Build(Routing::Gui("Src", "K2", c.relay))) << c.relay;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    }
}

// A modulable button as the middle destination: in modulation mode a click toggles the chosen
// source's amount instead of the button's own parameter.
TEST(ModulationManager, AModulableButtonTogglesTheAmountInModulationModeAndItsOwnParameterOtherwise)
{
    Routing r;
    r.parameters.Add(30, {"Mode", {"Off", "On"}, 0.0f, 0.0f});
    r.parameters.Add(31, {"ModeAmount", {"Off", "On"}, 0.0f, 0.0f});
    // The amounts start at 0.5, which is neither off nor on. Setting this one to 0 gives the click
    // a defined state to switch from.
    r.parameters.Find(102)->mValue = 0.0f;
    std::string gui = Routing::Gui();
    // The button takes the place of the empty destination, so it keeps index 1, and its amount for
    // source A is 100 + 2 x 1 + 0 = 102. ModeAmount is only the binding it has before a source is
    // chosen.
    gui.replace(gui.find("<dest/>"), 7, R"(<dest title="MB"/>)");
    gui.replace(gui.find("<softknob title=\"Plain\""), 0,
                R"(<modbutton title="MB" param="Mode" x="150" y="40" w="40" h="20">
                   <multiple_params param="ModeAmount" title="amount"/></modbutton>)");
    ASSERT_TRUE(r.Build(gui)) << r.error;
    auto* button = dynamic_cast<Kestova::JuceKestovaLib::ModulableButton*>(r.Component("MB"));
    ASSERT_NE(button, nullptr);
    r.Click("SA");
    EXPECT_TRUE(button->IsModulationShown());
    EXPECT_EQ(button->GetParamIdFromIdx(1), 102);
    r.Click("MB");
    EXPECT_FLOAT_EQ(r.Parameter(102), 1.0f) << "the amount of source A for the button";
    EXPECT_FLOAT_EQ(r.Parameter(30), 0.0f) << "its own parameter is left alone";
    // A second click on the chosen source releases it. The button then edits its own parameter
    // again, and the amount set before remains at 1.
    r.Click("SA");
    EXPECT_FALSE(button->IsModulationShown());
    r.Click("MB");
    EXPECT_FLOAT_EQ(r.Parameter(30), 1.0f);
    EXPECT_FLOAT_EQ(r.Parameter(102), 1.0f);

    // The first declaration has no amount parameter at all. The second has one, but Res is a
    // continuous value and cannot be switched on and off.
    Routing bad;
    EXPECT_FALSE(bad.Build(R"(<components x="0" y="0" w="100" h="100"><modbutton title="B" param="Cut"/></components>)"));
    EXPECT_NE(bad.error.find("ModulableButton need a param for the on/off value and a param for the modulation."),
              std::string::npos)
        << bad.error;
    EXPECT_FALSE(bad.Build(R"(<components x="0" y="0" w="100" h="100"><modbutton title="B" param="Cut">
        <multiple_params param="Res" title="amount"/></modbutton></components>)"));
    EXPECT_NE(bad.error.find("ModulableButton: Mod Amount must be a On/Off parameter."), std::string::npos)
        << bad.error;
}

// A modulable button with a feedback parameter: while an assigned source drives its function
// (feedback 1 or 2) it takes no clicks from the moment it is built; off (0) or on (3) it does.
TEST(ModulationManager, AModulableButtonDrivenByASourceTakesNoClicksFromTheStart)
{
    // The four feedback items are normalized in steps of 1/3, so index 2 is set as 2/3. Both
    // assigned states, 1 and 2, block the button, whichever way the source currently drives it.
    for (const float index : {0.0f, 1.0f, 2.0f, 3.0f}) {
        Routing r;
        r.parameters.Add(30, {"Mode", {"Off", "On"}, 0.0f, 0.0f});
        r.parameters.Add(31, {"ModeAmount", {"Off", "On"}, 0.0f, 0.0f});
        r.parameters.Add(32, {"ModeFeedback", {"Off", "Assigned Off", "Assigned On", "On"}, index / 3.0f, 0.0f});
        std::string gui = Routing::Gui();
        gui.replace(gui.find("<softknob title=\"Plain\""), 0,
                    R"(<modbutton title="MB" param="Mode" x="150" y="40" w="40" h="20">
                       <multiple_params param="ModeAmount" title="amount"/>
                       <multiple_params param="ModeFeedback" title="feedback"/></modbutton>)");
        ASSERT_TRUE(r.Build(gui)) << r.error;
        auto* button = r.Component("MB");
        ASSERT_NE(button, nullptr);
        const bool driven = index == 1.0f || index == 2.0f;
        EXPECT_EQ(button->isEnabled(), !driven) << "feedback " << index;
        // No source is chosen, so an accepted click goes to the button's own parameter and sets it
        // to 1. On a blocked button the click has to leave it at 0.
        r.Click("MB");
        EXPECT_FLOAT_EQ(r.Parameter(30), driven ? 0.0f : 1.0f) << "feedback " << index;
    }
}

// A right click on a destination's select button lists the sources assigned to it; the chosen
// entry (or all of them) goes back to no modulation.
TEST(ModulationManager, TheRemovalMenuListsTheAssignedSourcesAndRemovesTheChosenOnes)
{
    Routing r;
    r.parameters.Add(12, {"Dst", {"None", "D0", "D1", "D2"}, 0.0f, 0.0f});
    std::string gui = Routing::Gui();
    gui.replace(gui.find("<softknob title=\"Plain\""), 0,
                R"(<buttoncontrolled title="Sel0" param="Dst" x="0" y="100" w="40" h="20"/>
                   <buttoncontrolled title="Sel2" param="Dst" x="50" y="100" w="40" h="20"/>)");
    gui.replace(gui.find(R"(<modulationmanager title="MM">)"), 30, R"(<modulationmanager title="MM" allow-rm-popup="1">)");
    gui.replace(gui.find(R"(<multiple_params param="Src" title="current-mod-src"/>)"), 0,
                R"(<multiple_params param="Dst" title="current-mod-dest"/>)");
    // Adds a select button to the two destinations that have a widget. The lengths 18 and 28 are
    // those of the elements they replace.
    gui.replace(gui.find(R"(<dest title="K0"/>)"), 18, R"(<dest title="K0" select="Sel0"/>)");
    gui.replace(gui.find(R"(<dest title="K2" group="1"/>)"), 28, R"(<dest title="K2" group="1" select="Sel2"/>)");
    ASSERT_TRUE(r.Build(gui)) << r.error;
    auto* manager = r.Action<ModulationManager>("MM");
    ASSERT_NE(manager, nullptr);
    // Written straight into the parameters after the build, without telling any widget, so the
    // menu has to read the amounts when it opens. An amount above or below 0.5 counts as assigned,
    // as 0.2 shows; the others stay at 0.5 and are not listed.
    r.parameters.Find(100)->mValue = 0.7f; // A on destination 0
    r.parameters.Find(101)->mValue = 0.6f; // B on destination 0
    r.parameters.Find(105)->mValue = 0.2f; // B on destination 2

    std::vector<std::string> items;
    int answer = 0;
    // Stands in for showing the menu: it records the entries and returns the number of the chosen
    // one. The runner is set through a static call and refers to local variables of this test, so
    // it has to be cleared again before they go out of scope.
    ModulationManager::SetMenuRunner([&](juce::PopupMenu& menu, SmartComponent&) {
        items.clear();
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
            const juce::PopupMenu::Item& item = it.getItem();
            items.push_back(item.isSectionHeader ? "[" + item.text.toStdString() + "]"
                            : item.isSeparator   ? "-"
                                                 : item.text.toStdString() + (item.isEnabled ? "" : " (off)"));
        }
        return answer;
    });
    const juce::MouseEvent right =
        ZephGuiTest::MouseEventBuilder(*r.Component("Sel2")).Modifiers(juce::ModifierKeys::rightButtonModifier).Build();
    // The entries are numbered from 1 in list order, with headers and separators not counted. Here
    // 1 is Remove B, the only source on destination 2.
    answer = 1;
    manager->onSmartComponentClicked(r.Component("Sel2"), right);
    EXPECT_EQ(items, (std::vector<std::string>{"[Modulators]", "Remove B"})) << "one source: no Remove All";
    EXPECT_FLOAT_EQ(r.Parameter(105), 0.5f);
    // Destination 2 is item 3 of 0 to 3 in Dst, which is 1.0.
    EXPECT_NEAR(r.Parameter(12), 1.0f, 1e-6) << "the menu makes its destination the current one";

    // With two sources listed, Remove A is 1, Remove B is 2 and Remove All is 3.
    answer = 3;
    const juce::MouseEvent right0 =
        ZephGuiTest::MouseEventBuilder(*r.Component("Sel0")).Modifiers(juce::ModifierKeys::rightButtonModifier).Build();
    manager->onSmartComponentClicked(r.Component("Sel0"), right0);
    EXPECT_EQ(items, (std::vector<std::string>{"[Modulators]", "Remove A", "Remove B", "-", "Remove All"}));
    EXPECT_FLOAT_EQ(r.Parameter(100), 0.5f);
    EXPECT_FLOAT_EQ(r.Parameter(101), 0.5f);

    // Both amounts went back to 0.5, so nothing is assigned any more. The menu then holds a single
    // disabled entry in place of the header and the removals.
    manager->onSmartComponentClicked(r.Component("Sel0"), right0);
    EXPECT_EQ(items, (std::vector<std::string>{"No modulation assigned (off)"}));
    ModulationManager::SetMenuRunner({});
}

// With "hover-on-src", resting on a source button previews it on the destinations once its timer
// runs out (called here as the message loop would); leaving it brings the chosen source back.
TEST(ModulationManager, HoveringASourcePreviewsItAndLeavingRestoresTheChosenOne)
{
    Routing r;
    std::string gui = Routing::Gui();
    gui.replace(gui.find(R"(<modulationmanager title="MM">)"), 30, R"(<modulationmanager title="MM" hover-on-src="1">)");
    ASSERT_TRUE(r.Build(gui)) << r.error;
    auto* manager = r.Action<ModulationManager>("MM");
    ASSERT_NE(manager, nullptr);
    // Makes A the chosen source, so there is something to return to when the preview of B ends.
    r.Click("SA");
    const juce::MouseEvent over = ZephGuiTest::MouseEventBuilder(*r.Component("SB")).At(5, 5).Build();
    manager->onSmartComponentMouseEnter(r.Component("SB"), over);
    EXPECT_EQ(r.Knob("K0")->GetParamIdFromIdx(1), 100) << "nothing before the pause";
    // No message loop runs in the test, so the timer is fired by hand. Leaving out this call would
    // keep the knob on source A, as the check before it shows.
    manager->timerCallback(0);
    EXPECT_EQ(r.Knob("K0")->GetParamIdFromIdx(1), 101) << "source B previewed";
    // Leaving is completed by the timer as well, so it is fired once more before the check.
    manager->onSmartComponentMouseExit(r.Component("SB"), over);
    manager->timerCallback(0);
    EXPECT_EQ(r.Knob("K0")->GetParamIdFromIdx(1), 100) << "source A again";
    // The view stays on because A was chosen by a click; the end of the preview returns to that
    // choice and not to no source.
    EXPECT_TRUE(r.Dest("K0")->IsModulationShown());
}

} // namespace
