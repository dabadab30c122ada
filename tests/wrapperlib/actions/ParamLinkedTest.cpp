/*
 * Exercises an action that keeps a group of parameters in step: a change to one member is written
 * to the others, either as it is or as 1 - value where a reversed member is involved. The tests
 * feed XML through Read or Failure, move parameters with controller->Change, then look at the
 * resulting values or the recorded calls. A link switch and a loading preset decide whether a
 * change propagates, while the slot the XML is read for affects which documents are accepted.
 */
#include "ParamActionsFixture.h"

using namespace ActionsTest;

namespace {

class Linked : public Fixture
{
};

} // namespace

TEST_F(Linked, ReversedMembersMirrorEachOther)
{
    Read("<param_linked><param name=\"A\"/><param name=\"B\" reverse=\"1\"/></param_linked>");
    controller->Change("A", 0.2f);
    EXPECT_FLOAT_EQ(controller->Float("B"), 0.8f);
    controller->Change("B", 0.3f);
    EXPECT_FLOAT_EQ(controller->Float("A"), 0.7f);

    // Each write is one edit gesture, and the action's own writes do not echo back.
    controller->calls.clear();
    // The one set is the write to B. If that write were treated as a fresh change of B, a second
    // begin, set and end for A would follow.
    controller->Change("A", 0.4f);
    std::vector<std::string> order;
    for (const auto& call : controller->calls)
        order.push_back(call.what);
    EXPECT_EQ(order, (std::vector<std::string>{"begin", "set", "end"}));
    EXPECT_EQ(controller->calls[1].origin, 10) << "the incoming origin is passed on";
    EXPECT_EQ(controller->calls[0].origin, 2);
}

TEST_F(Linked, TheLinkSwitchAlignsTheGroupToItsFirstMember)
{
    Read("<param_linked link=\"Link\"><param name=\"A\"/><param name=\"B\"/><param name=\"C\"/></param_linked>");
    controller->Change("A", 0.6f);
    EXPECT_EQ(controller->Float("B"), 0.5f) << "the link is off";
    // 0.5 already counts as on. Going from off to on copies the first member, A, so B and C take
    // 0.6 although no member has just changed.
    controller->Change("Link", 0.5f);
    EXPECT_EQ(controller->Float("B"), 0.6f);
    EXPECT_EQ(controller->Float("C"), 0.6f);
    controller->calls.clear();
    controller->Change("Link", 0.7f);
    EXPECT_TRUE(controller->calls.empty()) << "still on: nothing to do";
    controller->Change("B", 0.1f);
    EXPECT_FLOAT_EQ(controller->Float("A"), 0.1f);
    controller->Change("Link", 0.0f);
    controller->Change("B", 0.9f);
    EXPECT_FLOAT_EQ(controller->Float("A"), 0.1f);
}

TEST_F(Linked, WhileAPresetLoadsOnlyMastersPropagate)
{
    Read("<param_linked><param name=\"A\"/><param name=\"Master\" master=\"1\"/><param name=\"B\"/></param_linked>");
    controller->presetLoading = true;
    // A is not a master, so its 0.3 goes no further and B keeps 0.5. Master then overwrites both
    // of them.
    controller->Change("A", 0.3f);
    EXPECT_EQ(controller->Float("B"), 0.5f);
    controller->Change("Master", 0.8f);
    EXPECT_EQ(controller->Float("A"), 0.8f);
    EXPECT_EQ(controller->Float("B"), 0.8f);
}

TEST_F(Linked, Refusals)
{
    struct Case
    {
        const char* name;
        std::string content;
        std::string message; // empty: no failure and no action
    };
    // These rows are read for slot 0, where Level is refused as a member; the part test further
    // down uses it in slot 1.
    const Case cases[] = {
        {"host parameter in slot 0", "<param_linked><param name=\"Level\"/></param_linked>",
         "ParamLinked must be used with internal parameters only"},
        {"data link switch", "<param_linked link=\"Data8\"><param name=\"A\"/></param_linked>",
         "[ParamLinked] Link param must be a float param"},
        {"reverse with a link switch", "<param_linked link=\"Link\"><param name=\"A\" reverse=\"1\"/></param_linked>",
         "[ParamLinked] reverse and link_param does not work well together"},
        {"no members", "<param_linked/>", "[ParamLinked] Found no parameters to link "},
        {"other element", "<param_linked><member name=\"A\"/></param_linked>", "[ParamLinked] Unknown node member"},
        {"member without name", "<param_linked><param/></param_linked>", "Attribute (name) required not defined"},
        {"bad flag", "<param_linked><param name=\"A\" reverse=\"yes\"/></param_linked>", "Invalid argument for attribute reverse"},
        {"product data switch", "<param_linked orvane=\"1\" link=\"Nothing\"><junk/></param_linked>", ""},
    };
    for (const Case& c : cases) {
        actions.clear();
        const std::string failure = Failure(c.content);
        // The row without a message has an unknown link name and a junk child, yet neither is
        // reported: the element is passed over. It still takes a place in actions, filled with a
        // null pointer, so code walking that list has to allow for null entries.
        if (c.message.empty()) {
            EXPECT_EQ(failure, "") << c.name;
            ASSERT_EQ(actions.size(), 1u) << c.name;
            EXPECT_EQ(actions[0], nullptr) << c.name;
            continue;
        }
        EXPECT_NE(failure.find(c.message), std::string::npos) << c.name << ": " << failure;
    }
}

TEST_F(Linked, InAPartAReversedMemberStandsInFrontOfItsMaster)
{
    Read("<param_linked><param name=\"Level\" master=\"1\"/><param name=\"Mirror\" reverse=\"1\"/></param_linked>",
         "part_actions.xml", 1);
    // The descriptor keeps its master as a signed number with -1 for none, hence the cast of the
    // unsigned id. Reading for slot 1 leaves the Mirror of slot 0 without a master.
    const std::uint32_t master = controller->Id("Level", 1);
    EXPECT_EQ(registry->GetDescriptor(controller->Id("Mirror", 1)).mMasterParamId, static_cast<std::int32_t>(master));
    EXPECT_EQ(registry->GetDescriptor(controller->Id("Mirror", 0)).mMasterParamId, -1) << "slot 0's set is another";

    struct Case
    {
        const char* name;
        std::string content;
        std::string message;
    };
    // Each row breaks one condition that the document above met. The last one uses the same two
    // parameters the other way round, so the order alone gets it refused: the master has to be
    // read before the reversed member.
    const Case cases[] = {
        {"sent to the engine", "<param_linked><param name=\"Level\" master=\"1\"/><param name=\"Cutoff\" reverse=\"1\"/></param_linked>",
         "Reversed ParamLinked must be used with vst non transmitted to processor only"},
        {"automatable", "<param_linked><param name=\"Level\" master=\"1\"/><param name=\"Quiet\" reverse=\"1\"/></param_linked>",
         "Reversed ParamLinked must be used with vst non automatable only"},
        {"no master before it", "<param_linked><param name=\"Mirror\" reverse=\"1\"/><param name=\"Level\" master=\"1\"/></param_linked>",
         "Reversed ParamLinked must be associated with a master parameter"},
    };
    for (const Case& c : cases) {
        actions.clear();
        const std::string failure = Failure(c.content, 1);
        EXPECT_NE(failure.find(c.message), std::string::npos) << c.name << ": " << failure;
    }
}
