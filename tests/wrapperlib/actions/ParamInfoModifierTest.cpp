/*
 * Checks an action that changes the title, range, default and unit of a destination parameter
 * according to the item a discrete source parameter holds. The tests hand XML to the fixture's
 * Read or Failure, move the source with controller->Change and inspect the log in
 * controller->calls. That log grows until it is cleared, so it is emptied before each change whose
 * effects are counted. Clearing the fixture's actions list destroys the actions built from the
 * XML.
 */
#include "ParamActionsFixture.h"

using namespace ActionsTest;

namespace {

class InfoModifier : public Fixture
{
};

// One child per item of Wave, in item order. They differ in what they leave out: only the first
// has a mapping, only Saw has the reset flag, and Square has nothing but a name.
const std::string kFourEntries =
    "<param_info_modifier src=\"Wave\" dest=\"Cutoff\">"
    "<child name=\"Sine cutoff\" mapping=\"linear\" mapping-min=\"20\" mapping-max=\"20000\" defaultvalmapped=\"440\" unit=\"Hz\"/>"
    "<child name=\"Triangle cutoff\" defaultvalnorm=\"0.25\" unit=\"kHz\"/>"
    "<child name=\"Saw cutoff\" reset_on_change=\"0\" defaultvalnorm=\"0.75\"/>"
    "<child name=\"Square cutoff\"/>"
    "</param_info_modifier>";

} // namespace

TEST_F(InfoModifier, TheSourceItemPicksTheEntry)
{
    Read(kFourEntries);
    ASSERT_EQ(actions.size(), 1u);
    struct Case
    {
        float source;
        const char* title;
    };
    // The expected titles fit index = floor(value * 3), held to 0..3: 0.33333 gives 0.99999 and
    // stays on entry 0, 1/3 gives 1, and 0.99 gives 2.97 and so entry 2. Square needs a full 1.0
    // or more.
    const Case cases[] = {
        {0.0f, "Sine cutoff"},     {0.33333f, "Sine cutoff"}, {1.0f / 3.0f, "Triangle cutoff"},
        {1.0f, "Square cutoff"},   {0.99f, "Saw cutoff"},     {1.5f, "Square cutoff"},
        {-0.5f, "Sine cutoff"},
    };
    for (const Case& c : cases) {
        controller->calls.clear();
        controller->Change("Wave", c.source, 1);
        const auto titles = controller->CallsOf("title");
        ASSERT_EQ(titles.size(), 1u) << c.source;
        EXPECT_EQ(titles[0].text, c.title) << c.source;
    }
}

TEST_F(InfoModifier, MetadataInOrderAndTheResetFlag)
{
    Read(kFourEntries);
    controller->calls.clear();
    controller->Change("Wave", 0.0f);
    std::vector<std::string> order;
    for (const auto& call : controller->calls)
        order.push_back(call.what);
    EXPECT_EQ(order, (std::vector<std::string>{"title", "default", "range", "unit"}));
    // The mapped default 440 is normalised over 20 to 20000: (440 - 20) / (20000 - 20), about
    // 0.021.
    EXPECT_FLOAT_EQ(controller->calls[1].value.GetFloat(), 420.0f / 19980.0f);
    EXPECT_EQ(controller->calls[2].value.GetFloat(), 20000.0f);
    EXPECT_EQ(controller->calls[3].text, "Hz");
    EXPECT_EQ(controller->calls[0].id, Id("Cutoff"));

    controller->calls.clear();
    // 2/3 selects Saw, whose default arrives as a plain write with no undo step or edit gesture.
    // Sine, which lacks the flag, wrote no value above.
    controller->Change("Wave", 2.0f / 3.0f);
    const auto sets = controller->CallsOf("set");
    ASSERT_EQ(sets.size(), 1u) << "reset_on_change=\"0\" still resets";
    EXPECT_EQ(sets[0].origin, 2);
    EXPECT_EQ(sets[0].value.GetFloat(), 0.75f);
    EXPECT_TRUE(controller->CallsOf("undo").empty());
    EXPECT_TRUE(controller->CallsOf("begin").empty());
    EXPECT_EQ(controller->Float("Cutoff"), 0.75f);

    controller->calls.clear();
    controller->Change("Level", 0.3f);
    EXPECT_TRUE(controller->calls.empty()) << "other parameters are not watched";
}

TEST_F(InfoModifier, DocumentsThatCannotWork)
{
    struct Case
    {
        const char* name;
        std::string content;
        std::string message;
    };
    // Mode has three items. Rows with a single bad child are refused for that child and not for
    // the count, so children are parsed before they are counted.
    const Case cases[] = {
        {"fewer entries than items",
         "<param_info_modifier src=\"Mode\" dest=\"Cutoff\"><child name=\"a\"/><child name=\"b\"/></param_info_modifier>",
         "[ParamInfoModifier] Number of child: 2 != Numbers of param values: 3"},
        {"continuous source", "<param_info_modifier src=\"Level\" dest=\"Cutoff\"/>",
         "[ParamInfoModifier] Source parameter must be discrete"},
        {"no source", "<param_info_modifier dest=\"Cutoff\"/>", "Attribute (src) required not defined"},
        {"unknown destination",
         "<param_info_modifier src=\"Mode\" dest=\"Nothing\"><child name=\"a\"/><child name=\"b\"/><child name=\"c\"/></param_info_modifier>",
         "ParamInfoModifier"},
        {"child without name", "<param_info_modifier src=\"Mode\" dest=\"Cutoff\"><child/></param_info_modifier>",
         "Attribute (name) required not defined"},
        {"other element", "<param_info_modifier src=\"Mode\" dest=\"Cutoff\"><kid name=\"a\"/></param_info_modifier>",
         "[ParamInfoModifier] Unknown node kid"},
        {"both defaults",
         "<param_info_modifier src=\"Mode\" dest=\"Cutoff\"><child name=\"a\" defaultvalnorm=\"0\" defaultvalmapped=\"1\"/></param_info_modifier>",
         "Param a: can't have both defaultvalnorm and defaultvalmapped."},
    };
    for (const Case& c : cases) {
        actions.clear();
        const std::string failure = Failure(c.content);
        // 4294967295 is -1 as an unsigned 32-bit number. This row is matched by that text, not by
        // its message field.
        if (std::string(c.name) == "unknown destination") {
            EXPECT_NE(failure.find("ParamInterface 4294967295 not found"), std::string::npos) << failure;
            continue;
        }
        EXPECT_NE(failure.find(c.message), std::string::npos) << c.name << ": " << failure;
        EXPECT_TRUE(actions.empty()) << c.name;
    }
}

TEST_F(InfoModifier, LeavesItsSourceWhenDeleted)
{
    Read(kFourEntries);
    EXPECT_EQ(controller->Param("Wave").GetListenerCount(), 1u);
    // Destroying the action must take its listener off Wave, or the next change would call into a
    // dead object.
    actions.clear();
    EXPECT_EQ(controller->Param("Wave").GetListenerCount(), 0u);
}
