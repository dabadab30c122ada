// Actions that follow components: the mouse dispatcher's forwarding by button, the group
// dispatcher's clicks, colours and signals, the exclusive values of comboboxes and the voice
// group menu.

#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/actions/ExclusiveComboboxValue.h"
#include "jucekestovalib/src/actions/GroupVoiceManager.h"
#include "jucekestovalib/src/actions/GroupDispatcher.h"
#include "jucekestovalib/src/actions/MouseDispatcher.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/Combobox.h"
#include "support/LogCapture.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <gtest/gtest.h>

namespace {

using namespace ActionTest;
using Kestova::JuceKestovaLib::Button;
using Kestova::JuceKestovaLib::Combobox;
using Kestova::JuceKestovaLib::Actions::ExclusiveComboboxValue;
using Kestova::JuceKestovaLib::Actions::GroupDispatcher;
using Kestova::JuceKestovaLib::Actions::GroupVoiceManager;
using Kestova::JuceKestovaLib::Actions::MouseDispatcher;

// The handlers are called directly with this hand-made event, so no window or real pointer
// movement is needed. `c` is both the event component and the originator, the position equals the
// mouse-down position and the drag flag is false, so it reads as one still click. Only the
// modifiers tell a handler which button is meant.
juce::MouseEvent Event(juce::Component& c, juce::ModifierKeys mods)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f}, mods, 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), {5.0f, 5.0f},
                            juce::Time::getCurrentTime(), 1, false);
}

// Counts the presses, drags and releases that reach it.
struct Target : SmartComponent
{
    explicit Target(const std::string& name) : SmartComponent(name) {}
    void mouseDown(const juce::MouseEvent&) override { events += "d"; }
    void mouseDrag(const juce::MouseEvent&) override { events += "g"; }
    void mouseUp(const juce::MouseEvent&) override { events += "u"; }
    // One letter per event in order of arrival, so a single string comparison checks which events
    // came, how often and in what order.
    std::string events;
};

TEST(MouseDispatcher, EachButtonReachesItsOwnTargetsAndTheMaskStaysInFront)
{
    SmartComponent parent("Parent");
    // The raw pointers stay usable after ownership moves into `parent`, which lives until the end
    // of the test. The dispatcher is declared later, so it is destroyed before the components it
    // refers to.
    auto* left = new Target("Left");
    auto* right = new Target("Right");
    auto* mask = new SmartComponent("Mask");
    parent.AddSmartChild(std::unique_ptr<SmartComponent>(left));
    parent.AddSmartChild(std::unique_ptr<SmartComponent>(right));
    parent.AddSmartChild(std::unique_ptr<SmartComponent>(mask));
    BuilderContext context;
    context.mComponents = {{"Mask", mask}, {"Left", left}, {"Right", right}};
    // Only the exact lower-case "right_click" selects the right button. "Right_Click" and the
    // empty type both fall to the left button, so Left is registered twice for it and never sees
    // the right-button events.
    Xml doc(R"(<mouse_dispatcher mask-name="Mask"><smartcomponent title="Left" event_type="Right_Click"/>
        <smartcomponent title="Right" event_type="right_click"/><smartcomponent title="Left" event_type=""/></mouse_dispatcher>)");
    auto dispatcher = MouseDispatcher::Create(doc.Root(), "MD", context);
    mask->mouseDown(Event(*mask, juce::ModifierKeys::rightButtonModifier));
    mask->mouseDrag(Event(*mask, juce::ModifierKeys::rightButtonModifier));
    mask->mouseUp(Event(*mask, juce::ModifierKeys::rightButtonModifier));
    // The mask reports its click on release (it is not a click-on-press component).
    EXPECT_EQ(right->events, "gdu");
    EXPECT_EQ(left->events, "");
    mask->mouseDrag(Event(*mask, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ(left->events, "gg") << "listed twice: each event twice";
    // JUCE draws the child with the highest index on top. The mask must hold that place, otherwise
    // a target lying over it would take the mouse before the mask could forward anything.
    EXPECT_EQ(parent.getIndexOfChildComponent(mask), parent.getNumChildComponents() - 1);

    Xml bad(R"(<mouse_dispatcher mask-name="Nope"/>)");
    try {
        MouseDispatcher::Create(bad.Root(), "MD", context);
        ADD_FAILURE();
    } catch (const std::exception& e) {
        // The message is searched for rather than compared whole, because the exception text may
        // carry more around it.
        EXPECT_NE(std::string(e.what()).find("Maskcomponent Nope not found for MouseDispatcher MD"), std::string::npos);
    }
}

TEST(GroupDispatcher, ClicksInEditModeGroupNodesAndColourTheirBorders)
{
    Model model;
    BuilderContext context;
    // Five items stand for "no group" and groups 1 to 4, and a group is stored as group / 4: group
    // 2 is 0.5, group 1 is 0.25 and 0 means ungrouped.
    model.Add(1, {"Node1", 5});
    model.Add(2, {"Node2", 5});
    model.Bind(context);
    SmartComponent a("A"), b("B");
    context.mComponents = {{"A", &a}, {"B", &b}};
    Xml doc(R"(<group_dispatcher><node name="n1" param="Node1"><component name="A"/></node>
        <node name="n2" param="Node2"><component name="B"/></node></group_dispatcher>)");
    auto g = GroupDispatcher::Create(doc.Root(), "GD", context);
    struct Sink : Slots
    {
        std::vector<std::string> got;
        Sink()
        {
            // Node numbers arrive counted from 0 while groups count from 1, so "changed0,2" says
            // that the first node went to group 2.
            RegisterSlot<void(int, int)>("changed", [this](int n, int gr) {
                got.push_back("changed" + std::to_string(n) + "," + std::to_string(gr));
            });
            RegisterSlot<void(int)>("empty", [this](int gr) { got.push_back("empty" + std::to_string(gr)); });
            RegisterSlot<void(int)>("full", [this](int gr) { got.push_back("full" + std::to_string(gr)); });
        }
    } sink;
    // A failed connection stops the test here, since an empty `got` would otherwise make the later
    // checks meaningless.
    ASSERT_TRUE(SignalConnector(g.get(), &sink).Connect("GroupChanged", "changed"));
    ASSERT_TRUE(SignalConnector(g.get(), &sink).Connect("GroupIsEmpty", "empty"));
    ASSERT_TRUE(SignalConnector(g.get(), &sink).Connect("GroupIsNonEmpty", "full"));
    // `got` is not cleared between here and the first check, so the exact list expected there also
    // shows that entering edit mode and choosing a group send no signal.
    g->SetEditMode(1);
    g->SetCurrentGroup(2);
    const auto click = [](SmartComponent& c) {
        c.mouseDown(Event(c, juce::ModifierKeys::leftButtonModifier));
        c.mouseUp(Event(c, juce::ModifierKeys::leftButtonModifier));
    };
    click(a);
    EXPECT_FLOAT_EQ(model[1].value, 0.5f);
    EXPECT_EQ(a.GetBorderColour(), juce::Colour(0xFFEC9CF9u));
    // One click gives the change first, then a report on each of groups 1 to 4 in order. Only
    // group 2 has a node, so it alone is full.
    EXPECT_EQ(sink.got, (std::vector<std::string>{"changed0,2", "empty1", "full2", "empty3", "empty4"}));
    // The node is already in the current group, so the same click now takes it out and stores 0.
    click(a);
    EXPECT_FLOAT_EQ(model[1].value, 0.0f);
    EXPECT_EQ(a.GetBorderColour(), juce::Colours::white) << "ungrouped in edit mode";
    g->SetEditMode(0);
    EXPECT_EQ(a.GetBorderColour(), juce::Colour(0xFF5E5E62u));
    EXPECT_FALSE(a.isEnabled());
    sink.got.clear();
    // Outside edit mode, neither the refresh of a real group nor that of -1 may send a signal.
    g->RefreshGroup(2);
    g->RefreshGroup(-1);
    EXPECT_TRUE(sink.got.empty());

    // Both nodes in group 1; moving one to group 2 leaves group 1 with a node: it is never
    // reported empty.
    model[1].value = model[2].value = 0.25f;
    g->SetEditMode(1);
    g->SetCurrentGroup(2);
    sink.got.clear();
    click(a);
    EXPECT_EQ(sink.got, (std::vector<std::string>{"changed0,2", "full1", "full2", "empty3", "empty4"}));
}

TEST(ExclusiveComboboxValue, HeldValuesAreDisabledInEveryTarget)
{
    Model model;
    BuilderContext context;
    // The half step keeps each value clear of rounding edges: id 3 gives 2.5 / 8 = 0.3125, which
    // is item 2 whether it is scaled by 8 and cut or by 7 and rounded. The three parameters thus
    // hold items 0, 1 and 2.
    for (std::uint32_t id = 1; id <= 3; ++id)
        model.Add(id, {"Src" + std::to_string(id), 8, (static_cast<float>(id - 1) + 0.5f) / 8.0f});
    model.Add(9, {"Other", 4});
    model.Bind(context);
    Combobox one("One", &model, 1), two("Two", &model, 2);
    context.mComponents = {{"One", &one}, {"Two", &two}};
    // The empty field between the commas counts as item 0. Of the held items 0, 1 and 2, only 2 is
    // then left to be disabled.
    Xml doc(R"(<exclusive_combobox non-excl-values="1,,3"><multiple_params param="Src1"/><multiple_params param="Src2"/>
        <multiple_params param="Src3"/><combobox title="One"/><combobox title="Two"/></exclusive_combobox>)");
    auto action = ExclusiveComboboxValue::Create(doc.Root(), "X", context);
    for (std::uint32_t id = 1; id <= 3; ++id)
        action->UpdateViewFromModel(static_cast<std::int32_t>(id));
    const auto disabled = [&](Combobox& c) {
        std::string flags;
        for (std::size_t i = 0; i < 8; ++i)
            flags += c.IsItemDisabled(i) ? '1' : '0';
        return flags;
    };
    EXPECT_EQ(disabled(one), "00100000") << "\"1,,3\" makes 0, 1 and 3 non-exclusive";
    model[1].value = 5.5f / 8.0f;
    action->UpdateViewFromModel(1);
    // Parameter 1 now holds item 5, so 5 joins 2 in the disabled set. The check reads the other
    // combobox this time, because the set is applied to each target and not just to the one bound
    // to the changed parameter.
    EXPECT_EQ(disabled(two), "00100100");

    // Src1 has eight items and Other has four. Any std::exception passes here, as the text is not
    // checked.
    Xml bad(R"(<exclusive_combobox><multiple_params param="Src1"/><multiple_params param="Other"/></exclusive_combobox>)");
    EXPECT_THROW(ExclusiveComboboxValue::Create(bad.Root(), "X", context), std::exception);
}

TEST(GroupVoiceManager, MenuOffersUsedGroupsAndANewOneAndMovesTheVoice)
{
    Model model;
    BuilderContext context;
    model.Add(1, {"Edited", 3});
    // With three items, 0.1 falls on item 0, so both voices start in group 0, shown to the user as
    // "Grp1".
    model.Add(2, {"Voice1", 3, 0.1f});
    model.Add(3, {"Voice2", 3, 0.1f});
    model.Bind(context);
    Combobox g1("G1", &model, 2), g2("G2", &model, 3);
    Button e1("E1", true), e2("E2", true);
    context.mComponents = {{"G1", &g1}, {"G2", &g2}, {"E1", &e1}, {"E2", &e2}};
    Xml doc(R"(<groupvoicemanager nb-voices="3" param="Edited" group-prefix="Grp">
        <children group_component="G1" edit_component="E1"/><children group_component="G2" edit_component="E2"/></groupvoicemanager>)");
    auto manager = GroupVoiceManager::Create(doc.Root(), "GVM", nullptr, context);
    std::vector<std::string> offered;
    int answer = 0;
    // Stands in for showing the popup, which would wait for a user. It keeps the texts of items
    // with a positive ID, as separators and headers have none, and returns `answer`, captured by
    // reference so that each step below can set the next choice.
    manager->mMenuRunner = [&](juce::PopupMenu& menu, Combobox&) {
        offered.clear();
        for (juce::PopupMenu::MenuItemIterator item(menu); item.next();)
            if (item.getItem().itemID > 0)
                offered.push_back(item.getItem().text.toStdString());
        return answer;
    };
    std::vector<std::pair<int, int>> copies;
    manager->mCopyGroup = [&](int from, int to) { copies.emplace_back(from, to); };
    manager->EditGroupOfFirstVoice();
    EXPECT_EQ(manager->GetEditedGroup(), 0);
    EXPECT_TRUE(e1.GetToggleState());
    // Both voices are in the edited group 0, so both edit buttons are lit.
    EXPECT_TRUE(e2.GetToggleState());

    answer = 4; // "Create New group"
    manager->onSmartComponentClicked(&g2, Event(g2, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ(offered, (std::vector<std::string>{"Grp1", "Create New group"}));
    // The new group starts as a copy of the one the voice leaves: group 0 is copied to group 1
    // before voice 2 is checked at 0.5, which is item 1 of three. Editing follows the voice, so
    // only its button stays lit.
    EXPECT_EQ(copies, (std::vector<std::pair<int, int>>{{0, 1}}));
    EXPECT_FLOAT_EQ(model[3].value, 0.5f);
    EXPECT_EQ(manager->GetEditedGroup(), 1);
    EXPECT_FALSE(e1.GetToggleState());
    EXPECT_TRUE(e2.GetToggleState());

    answer = 0; // dismissed
    manager->onSmartComponentClicked(&g1, Event(g1, juce::ModifierKeys::leftButtonModifier));
    // Two groups are in use now, so both are offered. A result of 0 is what JUCE returns for a
    // dismissed menu, and the edited group must not move.
    EXPECT_EQ(offered, (std::vector<std::string>{"Grp1", "Grp2", "Create New group"}));
    EXPECT_EQ(manager->GetEditedGroup(), 1);

    // Two children against a maximum of one voice: both counts must appear in the message.
    Xml tooMany(R"(<groupvoicemanager nb-voices="1" param="Edited">
        <children group_component="G1" edit_component="E1"/><children group_component="G2" edit_component="E2"/></groupvoicemanager>)");
    try {
        GroupVoiceManager::Create(tooMany.Root(), "GVM", nullptr, context);
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("Too many children [2] for component GVM_Listener[Max=1]"), std::string::npos)
            << e.what();
    }
}

} // namespace
