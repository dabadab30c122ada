// The envelope and segment-editor panel managers (which panel shows for the selected envelope),
// the envelope tabbed group (synced and plain), their build errors, and the unison and polyphony
// constrainer's cap, saved count, restore and "DisableItem" reports.

#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "support/ExceptionText.h"
#include "jucekestovalib/src/actions/layout/PanelManagers.h"
#include "jucekestovalib/src/actions/layout/UnisonPolyConstrainer.h"
#include "tests/jucekestovalib/actions/RecordingModel.h"

#include <boost/any.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ActionTest;
using Kestova::JuceKestovaLib::Actions::EnvelopePanelManager;
using Kestova::JuceKestovaLib::Actions::EnvelopeTabbedGroup;
using Kestova::JuceKestovaLib::Actions::UnisonPolyConstrainer;

using ZephTest::MessageOf;

// A root with panels P0..P3 and preset strips S0, S1; a selector (5 items: none and four
// envelopes, id 1), four envelope parameters of three items (ids 2..5) and a sync switch (id 6).
struct Panels
{
    RecordingModel model;
    BuilderContext context;
    SmartComponent root{"root"};
    // Borrowed pointers in the order P0, P1, P2, P3, S0, S1, so C(4) is S0. The components
    // themselves belong to root.
    std::vector<SmartComponent*> children;

    Panels()
    {
        // Five items lie a quarter apart, so the value k / 4 selects item k. Item 0 is none, and
        // item k is the envelope with index k - 1.
        model.Add(1, {"Sel", 5});
        for (std::uint32_t id = 2; id <= 5; ++id)
            model.Add(id, {"Env" + std::to_string(id - 1), 3});
        model.Add(6, {"Sync", 2});
        model.Bind(context);
        for (const char* name : {"P0", "P1", "P2", "P3", "S0", "S1"}) {
            auto child = std::make_unique<SmartComponent>(name);
            // The plain pointer is taken before the move, which leaves child empty.
            children.push_back(child.get());
            root.AddSmartChild(std::move(child));
            // Everything starts visible, so a component that a manager never touches stays in the
            // text Shown returns, and hiding is seen as a missing name.
            children.back()->setVisible(true);
        }
    }
    SmartComponent& C(int i) { return *children[static_cast<std::size_t>(i)]; }
    // Joins the names of the visible children in their fixed order, so one string comparison
    // checks what is shown and what is hidden.
    std::string Shown()
    {
        std::string shown;
        for (SmartComponent* c : children)
            if (c->isVisible())
                shown += c->getName().toStdString();
        return shown;
    }
    // Stores the value first and notifies second, so listeners read the new value. Writing to
    // model[id].value alone changes the parameter without telling anyone.
    void Set(std::uint32_t id, float value)
    {
        model[id].value = value;
        model.Notify(id);
    }
};

TEST(EnvelopePanelManager, TheSelectedEnvelopesParameterPicksOneOfThreePanels)
{
    Panels p;
    Xml doc(R"(<envelopepanelmanager nb-env="4"><multiple_params param="Sel"/><multiple_params param="Env1"/>
        <multiple_params param="Env2"/><multiple_params param="Env3"/><multiple_params param="Env4"/>
        <panel name="P0"/><panel name="P1"/><panel name="P2"/></envelopepanelmanager>)");
    auto manager = EnvelopePanelManager::Create(doc.Root(), "Env", p.context, &p.root, false);
    p.model[3].value = 0.5f; // envelope 2 (parameter 2) shows panel 1
    // Value 2/4 is item 2, the envelope with index 1, whose parameter is id 3. That one was set to
    // 0.5 without a notification, so the manager has to read it now: the middle of three items is
    // panel 1, and P0 and P2 are hidden.
    p.Set(1, 2.0f / 4.0f);
    EXPECT_EQ(manager->GetSelectedEnvelope(), 1);
    EXPECT_EQ(p.Shown(), "P1P3S0S1");
    p.Set(4, 1.0f);
    EXPECT_EQ(p.Shown(), "P1P3S0S1") << "another envelope's parameter changes nothing";
    // Parameter id 3 belongs to the selected envelope, so its change acts at once: 1.0 is the last
    // of three items, panel 2.
    p.Set(3, 1.0f);
    EXPECT_EQ(p.Shown(), "P2P3S0S1");
    EXPECT_EQ(manager->GetShownPanel(), 2);

    // The first manager has to go before the next step. It listens to the same selector and would
    // itself show P0 for envelope 0, hiding the effect under test.
    manager.reset();
    Xml two(R"(<envelopepanelmanager nb-env="1"><multiple_params param="Sel"/><multiple_params param="Env1"/>
        <panel name="P0"/><panel name="P1"/></envelopepanelmanager>)");
    auto partial = EnvelopePanelManager::Create(two.Root(), "Two", p.context, &p.root, false);
    // Selects envelope 0, whose parameter is still 0.0. With only two of the three panels declared
    // the visibility left by the first manager stays, so P2 is still shown.
    p.Set(1, 1.0f / 4.0f);
    EXPECT_EQ(p.Shown(), "P2P3S0S1") << "two panels: nothing is shown or hidden";
}

TEST(EnvelopePanelManager, TheSegmentEditorFormShowsPanelOneAboveZeroWithItsPresetStrip)
{
    Panels p;
    Xml doc(R"(<msegpanelmanager nb-envs="2"><multiple_params param="Sel"/><multiple_params param="Env1"/>
        <multiple_params param="Env2"/><panel name="P0"/><panel name="P1"/><presets name="S0"/><presets name="S1"/>
        </msegpanelmanager>)");
    // The last argument selects the segment-editor form, which reads nb-envs instead of nb-env and
    // also accepts presets nodes.
    auto manager = EnvelopePanelManager::Create(doc.Root(), "Mseg", p.context, &p.root, true);
    // Item 1 is envelope 0, and its parameter, id 2, is at 0.0. P2 and P3 are not named in the
    // XML, so they stay visible throughout.
    p.Set(1, 1.0f / 4.0f);
    EXPECT_EQ(p.Shown(), "P0P2P3S0") << "envelope 1 at 0.0: panel 0 and its presets";
    // In a parameter of three items 0.01 still lies nearest item 0. That panel 1 appears shows
    // that this form tests for a value above zero and not for the item.
    p.Set(2, 0.01f);
    EXPECT_EQ(p.Shown(), "P1P2P3S1");
}

TEST(EnvelopePanelManager, BuildErrors)
{
    Panels p;
    // The expected parameter count is the selector plus one for each envelope, so nb-env="2" asks
    // for 3. The other cases declare no envelopes, which lets the selector alone pass that check
    // and brings the build to its panels and presets. An unknown panel is reported with a
    // different prefix in each form.
    const struct
    {
        const char* xml;
        bool mseg;
        const char* error;
    } cases[] = {
        {R"(<envelopepanelmanager nb-env="2"><multiple_params param="Sel"/></envelopepanelmanager>)", false,
         "[Envelope Panel Manager] Wrong number of parameters, expected : 3, actual : 1"},
        {R"(<envelopepanelmanager nb-env="0"><multiple_params param="Sel"/><panel name="P0"/><panel name="P1"/>
            <panel name="P2"/><panel name="P3"/></envelopepanelmanager>)", false,
         "[Envelope Panel Manager] Trying to have more than 3 panels."},
        {R"(<envelopepanelmanager nb-env="0"><multiple_params param="Sel"/><panel name="Nope"/></envelopepanelmanager>)",
         false, "[Env Panel Manager] Component Nope does not exist."},
        {R"(<msegpanelmanager nb-envs="0"><multiple_params param="Sel"/><panel name="Nope"/></msegpanelmanager>)", true,
         "[Mseg Panel Manager] Component Nope does not exist."},
        {R"(<msegpanelmanager nb-envs="0"><multiple_params param="Sel"/><panel name="P0"/><panel name="P1"/>
            <panel name="P2"/></msegpanelmanager>)", true, "[Envelope Panel Manager] Trying to have more than 2 panels."},
        {R"(<msegpanelmanager nb-envs="0"><multiple_params param="Sel"/><presets name="S0"/><presets name="S1"/>
            <presets name="P0"/></msegpanelmanager>)", true, "[Envelope Panel Manager] Trying to have more than 2 presets."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        Xml doc(c.xml);
        try {
            EnvelopePanelManager::Create(doc.Root(), "E", p.context, &p.root, c.mseg);
            ADD_FAILURE() << "built";
        } catch (const std::exception& error) {
            // Compares the whole message, so a change of wording or spacing in these errors fails
            // here.
            EXPECT_EQ(MessageOf(error), c.error);
        }
    }
}

TEST(EnvelopeTabbedGroup, SyncedFormShowsPageTwoOrThreeByTheSyncParameter)
{
    Panels p;
    Xml doc(R"(<env_tabbed_group><multiple_params param="Env1"/><multiple_params param="Sync"/>
        <envelope component="P0"/><envelope component="P1"/><envelope component="P2"/><envelope component="P3"/>
        <envelope component="S0"/></env_tabbed_group>)");
    auto group = EnvelopeTabbedGroup::Create(doc.Root(), "Tabs", p.context, &p.root);
    p.model[6].value = 0.5f;
    p.model.Notify(6);
    // Env1 at 1.0 is item 2, the one item where the sync switch matters: 0.5 counts as on and
    // gives page 3, while 0.4 below counts as off and gives page 2.
    p.Set(2, 1.0f);
    // S0 is declared as a fifth envelope component, yet it stays visible: the group switches just
    // the first four here.
    EXPECT_EQ(p.Shown(), "P3S0S1") << "selector 2 with sync at 0.5: page 3";
    EXPECT_EQ(group->GetShownPage(), 3);
    p.Set(6, 0.4f);
    EXPECT_EQ(p.Shown(), "P2S0S1");
    // Item 0 leads straight to page 0.
    p.Set(2, 0.0f);
    EXPECT_EQ(p.Shown(), "P0S0S1");

    // With synced-param="0" a single parameter is enough and its item is the page number: 0.5 of
    // three items is page 1.
    Xml plain(R"(<env_tabbed_group synced-param="0"><multiple_params param="Env2"/>
        <envelope component="P0"/><envelope component="P1"/><envelope component="P2"/></env_tabbed_group>)");
    auto flat = EnvelopeTabbedGroup::Create(plain.Root(), "Flat", p.context, &p.root);
    p.Set(3, 0.5f);
    EXPECT_EQ(flat->GetShownPage(), 1);
    // Checks its three panels one by one, because P3 and S0 were also given to the first group,
    // which is still alive. That group listens to Env1 and Sync, so setting Env2 does not move it.
    EXPECT_FALSE(p.C(0).isVisible());
    EXPECT_TRUE(p.C(1).isVisible());
    EXPECT_FALSE(p.C(2).isVisible());

    // Without the synced-param attribute the group is synced, so it expects two parameters and
    // refuses one.
    Xml wrong(R"(<env_tabbed_group><multiple_params param="Env1"/></env_tabbed_group>)");
    try {
        EnvelopeTabbedGroup::Create(wrong.Root(), "W", p.context, &p.root);
        ADD_FAILURE() << "built";
    } catch (const std::exception& error) {
        EXPECT_EQ(MessageOf(error), "[Envelope tabbed group] Wrong number of parameters, expected : 2, actual : 1");
    }
    // "synced-param" is a boolean: any text but "0" or "1" is refused.
    for (const char* text : {"yes", "2", ""}) {
        // Both parameters are given, so the refusal does not come from the parameter count. The
        // empty text is refused too and does not fall back to the default.
        Xml odd(std::string(R"(<env_tabbed_group synced-param=")") + text
                + R"("><multiple_params param="Env1"/><multiple_params param="Sync"/></env_tabbed_group>)");
        EXPECT_THROW(EnvelopeTabbedGroup::Create(odd.Root(), "Odd", p.context, &p.root), std::exception) << text;
    }
}

// Poly mode (id 1), unison voices 1, 2, 3, 4, 8 (id 2), voice count of the default ten (id 3),
// hold (id 4), constraint (id 5).
struct Constrainer
{
    RecordingModel model;
    BuilderContext context;
    std::unique_ptr<UnisonPolyConstrainer> action;
    // The items switched off by the latest report, in the order they were reported.
    std::vector<int> disabled;

    // voiceItems has to match the number of counts the action offers: ten by default, or as many
    // as the poly-voices attribute lists.
    explicit Constrainer(const std::string& attributes = {}, std::int32_t voiceItems = 10)
    {
        // Poly mode and the constraint start on and hold starts off, the state in which the cap is
        // applied.
        model.Add(1, {"Poly", 2, 1.0f});
        model.Add(2, {"Unison", 5});
        // The action reads the unison counts from these item texts, so item 3, at value 3/4, means
        // 4 voices and item 4 means 8.
        model.texts[2] = {"1", "2", "3", "4", "8"};
        model.Add(3, {"Voices", voiceItems});
        model.Add(4, {"Hold", 2});
        model.Add(5, {"Constraint", 2, 1.0f});
        model.Bind(context);
        Xml doc(R"(<unisonpolyconstrainer )" + attributes + R"(><multiple_params param="Poly"/>
            <multiple_params param="Unison"/><multiple_params param="Voices"/><multiple_params param="Hold"/>
            <multiple_params param="Constraint"/></unisonpolyconstrainer>)");
        action = UnisonPolyConstrainer::Create(doc.Root(), "Constrain", context);
        // Connected before the first report, so that disabled already reflects the starting state.
        Connect();
        Report(1);
    }
    // A void method of its own, because the ASSERT macros of gtest return from the function they
    // stand in, which a constructor does not allow.
    void Connect()
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(action->GetSignal("DisableItem", entry));
        // The cast has to name the exact signal type; any other one makes boost::any_cast throw.
        auto* signal = boost::any_cast<Signal<void(int, int)>*>(entry.mHolder);
        signal->connect([this](int item, int off) {
            // Item 0 is taken as the start of a new report and empties the list, so the list holds
            // one report and not a sum of several. This relies on item 0 being reported first.
            if (item == 0)
                disabled.clear();
            if (off != 0)
                disabled.push_back(item);
        });
    }
    // Calls the action directly instead of notifying through the model, so a test decides exactly
    // which change the action hears about.
    void Report(std::uint32_t id) { action->UpdateViewFromModel(static_cast<std::int32_t>(id)); }
    void Set(std::uint32_t id, float value)
    {
        model[id].value = value;
        Report(id);
    }
};

TEST(UnisonPolyConstrainer, UnisonFourCapsSixteenVoicesAtEightAndTheConstraintsEndRestoresThem)
{
    Constrainer c;
    c.Set(3, 8.0f / 9.0f); // 16 voices
    // Sixteen voices is above the cap, so the action remembers 16 and writes the item for 8 to the
    // parameter: item 7 of 0 to 9, or 7/9. Items 8 and 9, which are 16 and 32 voices, are reported
    // off.
    c.Set(2, 3.0f / 4.0f); // unison 4: cap 32 / 4 = 8
    EXPECT_EQ(c.action->GetCurrentVoices(), 8);
    EXPECT_EQ(c.action->GetSavedVoices(), 16);
    EXPECT_NEAR(c.model[3].value, 7.0f / 9.0f, 1e-6f);
    EXPECT_EQ(c.disabled, (std::vector<int>{8, 9}));

    // Ending the constraint writes the remembered 16 back, which is item 8, and enables every item
    // again.
    c.Set(5, 0.0f);
    EXPECT_NEAR(c.model[3].value, 8.0f / 9.0f, 1e-6f) << "16 voices again";
    EXPECT_TRUE(c.disabled.empty());
}

TEST(UnisonPolyConstrainer, CapsFollowTheOfferedCounts)
{
    // The cap is the largest offered count that is not above 32 divided by the unison count. For
    // unison 8 that is 4, which is item 3, so items 4 to 9 are disabled.
    const struct
    {
        float unison;
        std::int32_t cap;
        std::vector<int> disabled;
    } cases[] = {
        {2.0f / 4.0f, 8, {8, 9}},   // unison 3: 32 / 3 = 10 lies between 8 and 16
        {0.0f, 32, {}},             // unison 1: no cap
        {1.0f / 4.0f, 16, {9}},     // unison 2
        {1.0f, 4, {4, 5, 6, 7, 8, 9}}, // unison 8
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.cap);
        // A new action for each case, so no saved voice count carries over from the one before.
        Constrainer c;
        // Starts at the highest count, so the voices left after the unison change are the cap
        // itself.
        c.Set(3, 1.0f); // 32 voices
        c.Set(2, k.unison);
        EXPECT_EQ(c.action->GetCurrentVoices(), k.cap);
        EXPECT_EQ(c.disabled, k.disabled);
    }
}

TEST(UnisonPolyConstrainer, HoldAndConstraintOffOnlyFollowTheParameters)
{
    Constrainer c;
    c.Set(3, 8.0f / 9.0f);
    c.Set(4, 1.0f); // hold
    // Without hold this would lower 16 voices to 8, as unison 4 does above.
    c.Set(2, 3.0f / 4.0f);
    EXPECT_NEAR(c.model[3].value, 8.0f / 9.0f, 1e-6f) << "with hold on a unison change only updates the state";
    c.Set(5, 0.0f);
    EXPECT_NEAR(c.model[3].value, 8.0f / 9.0f, 1e-6f) << "with hold on the end of the constraint restores nothing";
    EXPECT_TRUE(c.disabled.empty()) << "constraint off: every item enabled";
    // Hold goes off again so that only the missing constraint can explain the result: unison 8
    // would otherwise lower 16 voices to 4.
    c.Set(4, 0.0f);
    c.Set(2, 1.0f);
    EXPECT_NEAR(c.model[3].value, 8.0f / 9.0f, 1e-6f) << "constraint off changes no parameter";
}

TEST(UnisonPolyConstrainer, AttributesAndRefusals)
{
    // The list is sorted and the empty entry between the two commas is skipped.
    EXPECT_EQ(UnisonPolyConstrainer::ParseVoices("4,2,,8"), (std::vector<std::int32_t>{2, 4, 8}));
    Constrainer inverted(R"(invert-poly-mode="1")");
    // Inverted, poly mode is on in the lower half: 0.3 is on, and 0.5 already belongs to the upper
    // half and is off.
    inverted.Set(1, 0.3f);
    EXPECT_TRUE(inverted.action->IsPolyModeOn());
    inverted.Set(1, 0.5f);
    EXPECT_FALSE(inverted.action->IsPolyModeOn());
    // Three voice items for the three counts left after parsing.
    Constrainer three(R"(poly-voices="4,2,,8")", 3);
    EXPECT_EQ(three.action->GetVoiceList(), (std::vector<std::int32_t>{2, 4, 8}));

    RecordingModel model;
    BuilderContext context;
    model.Add(1, {"Poly", 2});
    model.Add(2, {"Unison", 3});
    // The text "two" cannot be converted to a number, which makes Unison the first refused case;
    // Free, with no items at all, is the second.
    model.texts[2] = {"1", "two", "3"};
    model.Add(3, {"Voices", 10});
    model.Add(4, {"Hold", 2});
    model.Add(5, {"Constraint", 2});
    model.Add(6, {"Free", 0});
    model.Bind(context);
    // Builds with the named parameter in the unison place and returns the error text, or "built",
    // so an unexpected success shows up in the comparison.
    const auto build = [&](const char* unison) {
        Xml doc(std::string(R"(<unisonpolyconstrainer><multiple_params param="Poly"/><multiple_params param=")") +
                unison + R"("/><multiple_params param="Voices"/><multiple_params param="Hold"/>
                <multiple_params param="Constraint"/></unisonpolyconstrainer>)");
        try {
            UnisonPolyConstrainer::Create(doc.Root(), "C", context);
        } catch (const std::exception& error) {
            return MessageOf(error);
        }
        return std::string("built");
    };
    // Both refusals happen while building, before the action has been sent any parameter change.
    EXPECT_EQ(build("Unison"), "[UnisonPolyConstrainer] Error converting unison voices parameter list to number, "
                               "ensure strings can be cast to integers.");
    EXPECT_EQ(build("Free"), "[UnisonPolyConstrainer] Unison voices parameter must be discrete.");
}

} // namespace
