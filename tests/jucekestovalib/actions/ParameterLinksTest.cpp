// Parameters that follow each other: the leader-and-links dispatcher, the run-time groups and the
// switchable link of a fixed list, each through a table of moves.

#include "jucekestovalib/src/actions/ParameterLinks.h"
#include "jucekestovalib/src/actions/ViewLinked.h"
#include "tests/jucekestovalib/actions/ActionParamModel.h"

#include <gtest/gtest.h>

namespace {

using namespace ActionTest;
using Kestova::JuceKestovaLib::Actions::LinkedComponentParamDispatcher;
using Kestova::JuceKestovaLib::Actions::ViewLinked;
using Kestova::JuceKestovaLib::Actions::ViewLinkedGroup;

// Builds parameters Level1, Level2 and so on with ids from 1, next to a two-item Link parameter
// with id 50 that starts on. The lists under test count from 0, so index 2 means Level3 with id 3.
struct Family
{
    Model model;
    BuilderContext context;
    Family(std::vector<float> values, std::int32_t items = 0)
    {
        // The defaults rise by 0.25 per parameter: 0, 0.25, 0.5. They differ from the starting
        // values used below, so a reset can be told from a copy.
        for (std::size_t i = 0; i < values.size(); ++i)
            model.Add(static_cast<std::uint32_t>(i + 1),
                      {"Level" + std::to_string(i + 1), items, values[i], 0.25f * static_cast<float>(i)});
        model.Add(50, {"Link", 2, 1.0f});
        model.Bind(context);
    }
    void Move(std::uint32_t id, float v)
    {
        model[id].value = v;
        // Storing the value alone reaches nobody; the notification is what lets the linked objects
        // react.
        model.Notify(id);
    }
    float V(std::uint32_t id) { return model[id].value; }
};

TEST(LinkedComponentParamDispatcher, LinkedParametersFollowTheLeader)
{
    struct Case
    {
        const char* attributes;
        std::vector<float> leaderMoves;
        std::vector<float> expected; // the linked parameter after each move
    };
    // The pair starts at 0.5 and 0.3. Without attributes the linked one moves by the same amount:
    // 0.5 to 0.6 gives 0.4. With keep_diff it stays 0.2 below the leader, and 0.1 would give -0.1,
    // which is held at 0. An absolute link copies the leader's value.
    const Case cases[] = {
        {"", {0.6f, 1.0f}, {0.4f, 0.8f}},
        {R"(keep_diff="1")", {1.0f, 0.1f}, {0.8f, 0.0f}},
        {R"(absolute_link="1")", {0.7f, 0.2f}, {0.7f, 0.2f}},
    };
    for (const Case& c : cases) {
        Family f({0.5f, 0.3f});
        Xml doc(std::string(R"(<linkedcompparamdispatcher param_prefix="Level" params_count="2" )") + c.attributes +
                "/>");
        auto d = LinkedComponentParamDispatcher::Create(doc.Root(), "L", f.context);
        // SetStatus takes a zero-based index while OnLeaderChanged takes a parameter id, so index
        // 0 here and id 1 below are the same parameter, the leader.
        d->SetStatus(0, 3);
        d->SetStatus(1, 1);
        for (std::size_t i = 0; i < c.leaderMoves.size(); ++i) {
            // The model is updated without a notification; the dispatcher learns of the move only
            // through the direct call that follows.
            f.model[1].value = c.leaderMoves[i];
            d->OnLeaderChanged(1, c.leaderMoves[i]);
            EXPECT_NEAR(f.V(2), c.expected[i], 1e-6f) << c.attributes << " move " << i;
        }
    }
    // Here the prefix is left out and the model holds one level for a count of two, and creation
    // must throw.
    Family f({0.5f});
    Xml doc(R"(<linkedcompparamdispatcher params_count="2"/>)");
    EXPECT_THROW(LinkedComponentParamDispatcher::Create(doc.Root(), "L", f.context), std::exception);
}

TEST(ViewLinkedGroup, CopyAndOffsetGroups)
{
    {
        Family f({0.1f, 0.2f, 0.9f});
        Xml doc(R"(<view_linked_group><multiple_params param="Level1"/><multiple_params param="Level2"/><multiple_params param="Level3"/></view_linked_group>)");
        auto g = ViewLinkedGroup::Create(doc.Root(), "G", f.context);
        // Entries 0 and 2 join group 1. Level2, between them, stays out, so the checks show that
        // membership and not position decides who follows.
        g->ChangeGroupValue(0, 1);
        g->ChangeGroupValue(2, 1);
        g->ChangeGroupValue(3, 1); // outside the list: nothing
        f.Move(1, 0.3f);
        EXPECT_FLOAT_EQ(f.V(3), 0.3f);
        EXPECT_FLOAT_EQ(f.V(2), 0.2f);
        // A move of the ungrouped parameter must leave the group at 0.3.
        f.Move(2, 0.6f);
        EXPECT_FLOAT_EQ(f.V(1), 0.3f);
    }
    {
        Family f({0.2f, 0.5f, 0.9f});
        Xml doc(R"(<view_linked_group mode="offset" suspend-link="shift"><multiple_params param="Level1"/><multiple_params param="Level2"/><multiple_params param="Level3"/></view_linked_group>)");
        auto g = ViewLinkedGroup::Create(doc.Root(), "G", f.context);
        bool shift = false;
        // The lambda stands in for the keyboard and captures the flag by reference, so setting
        // shift later changes what the group sees at its next update.
        g->mCurrentModifiers = [&] { return shift ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys(); };
        g->ChangeGroupValue(0, 1);
        g->ChangeGroupValue(2, 1);
        // The distance between the two is 0.7. At 0.4 the follower would need 1.1 and stops at
        // 1.0, yet back at 0.2 it returns to 0.9: the limit does not shrink the remembered
        // distance.
        const std::pair<float, float> moves[] = {{0.3f, 1.0f}, {0.4f, 1.0f}, {0.2f, 0.9f}};
        for (const auto& [a, c] : moves) {
            f.Move(1, a);
            EXPECT_NEAR(f.V(3), c, 1e-6f) << "A at " << a;
        }
        shift = true;
        // Level1 moves alone and the distance grows from 0.7 to 0.8.
        f.Move(1, 0.1f);
        EXPECT_NEAR(f.V(3), 0.9f, 1e-6f) << "suspended while Shift is held";
        shift = false;
        f.Move(1, 0.2f);
        // 0.2 plus the new distance of 0.8 gives 1.0; the old distance would have given 0.9, the
        // value it already had.
        EXPECT_NEAR(f.V(3), 1.0f, 1e-6f) << "the new distance moves the group";
    }
}

TEST(ViewLinked, ModesAndAffinities)
{
    const char* list = R"(<multiple_params param="Level1"/><multiple_params param="Level2"/><multiple_params param="Level3"/>)";
    {
        Family f({0.2f, 0.5f, 0.9f});
        Xml doc(std::string("<view_linked>") + list + "</view_linked>");
        auto l = ViewLinked::CreateVL(doc.Root(), "V", f.context, nullptr, false);
        // The middle parameter is moved to show that the link has no fixed leader: entries before
        // and after it follow.
        f.Move(2, 0.7f);
        EXPECT_FLOAT_EQ(f.V(1), 0.7f);
        EXPECT_FLOAT_EQ(f.V(3), 0.7f);
        l->SetParamSelected(2, 0);
        f.Move(2, 0.4f);
        EXPECT_FLOAT_EQ(f.V(3), 0.7f) << "unselected";
    }
    {
        Family f({0.2f, 0.5f, 0.9f});
        Xml doc(std::string(R"(<view_linked mode="increasing">)") + list + "</view_linked>");
        auto l = ViewLinked::CreateVL(doc.Root(), "V", f.context, nullptr, false);
        // The list is kept in non-decreasing order. Raising Level2 to 0.95 pushes Level3 up from
        // 0.9; lowering it to 0.1 then pulls Level1 down from 0.2 and leaves Level3 alone, since
        // 0.95 is still above it.
        f.Move(2, 0.95f);
        EXPECT_FLOAT_EQ(f.V(3), 0.95f);
        f.Move(2, 0.1f);
        EXPECT_FLOAT_EQ(f.V(1), 0.1f);
        EXPECT_FLOAT_EQ(f.V(3), 0.95f);
    }
    // The affinity decides the common state at the moment of linking: from 0.2, 0.5 and 0.9, max
    // takes the highest, min the lowest, and reset gives each parameter its own default.
    for (const auto& [affinity, expected] : std::vector<std::pair<std::string, std::vector<float>>>{
             {"max", {0.9f, 0.9f, 0.9f}}, {"min", {0.2f, 0.2f, 0.2f}}, {"reset", {0.0f, 0.25f, 0.5f}}}) {
        Family f({0.2f, 0.5f, 0.9f});
        // The link starts off so that the affinity runs at a known point, the SetLinkActive call.
        // The reset list holds zero-based indices: Level1 and Level3.
        Xml doc(R"(<view_linked start-as-unlinked="1" rst-on-unlink="0;2" link-affinity=")" + affinity + "\">" + list +
                "</view_linked>");
        auto l = ViewLinked::CreateVL(doc.Root(), "V", f.context, nullptr, false);
        EXPECT_FALSE(l->IsActive());
        l->SetLinkActive(1);
        EXPECT_EQ((std::vector<float>{f.V(1), f.V(2), f.V(3)}), expected) << affinity;
        // With the link on this brings all three to 0.6, so the values after unlinking show which
        // of them were reset.
        f.Move(2, 0.6f);
        l->SetLinkActive(0);
        EXPECT_FLOAT_EQ(f.V(1), 0.0f) << "reset on unlink";
        // Unlinking runs the reset affinity too (the others keep their values).
        EXPECT_FLOAT_EQ(f.V(2), affinity == "reset" ? 0.25f : 0.6f) << affinity;
        // The default of Level3, 0.25 times 2.
        EXPECT_FLOAT_EQ(f.V(3), 0.5f);
    }
    {
        Family f({0.2f, 0.5f, 0.9f});
        Xml doc(std::string(R"(<view_linked_controlled param="Link">)") + list + "</view_linked_controlled>");
        // The last argument is true here, together with the controlled tag, whose param attribute
        // names the parameter that switches the link.
        auto l = ViewLinked::CreateVL(doc.Root(), "V", f.context, nullptr, true);
        f.Move(50, 0.0f);
        EXPECT_FALSE(l->IsActive());
        // While the link is off Level1 moves alone, which leaves a difference for the relinking to
        // even out.
        f.Move(1, 0.3f);
        EXPECT_FLOAT_EQ(f.V(2), 0.5f);
        f.Move(50, 1.0f);
        EXPECT_TRUE(l->IsActive());
        EXPECT_FLOAT_EQ(f.V(2), 0.3f) << "linking spreads the first parameter's value";
    }
    // Each list holds Level1 only, which has no items and therefore cannot serve the discrete
    // mode. With one entry the highest valid reset index is 0, so 1 is already out of range.
    const std::pair<std::string, std::string> errors[] = {
        {R"(<view_linked mode="up"><multiple_params param="Level1"/></view_linked>)", "Unknown mode up for ViewLinked"},
        {R"(<view_linked link-affinity="mid"><multiple_params param="Level1"/></view_linked>)",
         "Unknown affinity mid for ViewLinked"},
        {R"(<view_linked mode="discrete-increasing"><multiple_params param="Level1"/></view_linked>)",
         "Trying to use the discrete inscreasing mode with non discrete parameters"},
        {R"(<view_linked rst-on-unlink="1"><multiple_params param="Level1"/></view_linked>)",
         "[ViewLinked] Resettable idx bigger than param list size."},
        {R"(<view_linked ignore-updates-condition="1"><multiple_params param="Level1"/></view_linked>)",
         "[ViewLinked] V have ignore-updates-condition attribute set to 1 but no idx is set. "},
    };
    for (const auto& [xml, message] : errors) {
        Family f({0.2f});
        Xml doc(xml);
        try {
            ViewLinked::CreateVL(doc.Root(), "V", f.context, nullptr, false);
            // Reached only if creation accepts the bad XML.
            ADD_FAILURE() << xml;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

} // namespace
