/*
 * Tests an action that writes reset values into lists of parameters when a discrete source
 * parameter changes. The XML holds one child list per source item and, optionally, a common list;
 * a change runs the list of the new item and then the common one. Read builds the action,
 * controller->Change moves the source, and the writes and undo steps are read back from
 * controller->calls. The action remembers the last source value, so the order of changes within a
 * test matters: sending a value again resets nothing.
 */
#include "ParamActionsFixture.h"

#include <cstring>

using namespace ActionsTest;

namespace {

class Reseter : public Fixture
{
protected:
    // Resets written by the last source change, as (parameter id, float value).
    std::vector<std::pair<std::uint32_t, float>> FloatSets()
    {
        // Data writes are left out because they have no float to report. The log grows until calls
        // is cleared, so several changes made since then come back as one list.
        std::vector<std::pair<std::uint32_t, float>> sets;
        for (const auto& call : controller->CallsOf("set")) {
            if (!call.value.HoldsData())
                sets.emplace_back(call.id, call.value.GetFloat());
        }
        return sets;
    }
};

// Mode has the items A, B, C.
const std::string kModeReseter = "<param_reseter src=\"Mode\">"
                                 "<child name=\"A\"><param name=\"A\" defaultvalnorm=\"0.1\"/></child>"
                                 "<child name=\"B\"><param name=\"B\" defaultvalnorm=\"0.2\"/></child>"
                                 "<child name=\"C\"/>"
                                 "<all><param name=\"C\" defaultvalnorm=\"0.9\"/></all>"
                                 "</param_reseter>";

} // namespace

TEST_F(Reseter, ResetsTheListOfTheItemThenTheCommonList)
{
    Read(kModeReseter);
    controller->Change("Mode", 0.5f);
    // 0.5 is the second of three items, so B gets 0.2 first and C then gets 0.9 from the common
    // list. The comparison covers the order as well as the values.
    EXPECT_EQ(FloatSets(), (std::vector<std::pair<std::uint32_t, float>>{{Id("B"), 0.2f}, {Id("C"), 0.9f}}));
    const auto undo = controller->CallsOf("undo");
    // There is one undo step for each parameter written. The undo steps keep the incoming origin
    // 10, while the writes go out with origin 2.
    ASSERT_EQ(undo.size(), 2u);
    EXPECT_EQ(undo[0].origin, 10) << "undo steps carry the incoming origin";
    EXPECT_EQ(controller->CallsOf("set")[0].origin, 2);

    controller->calls.clear();
    controller->Change("Mode", 0.5f);
    EXPECT_TRUE(FloatSets().empty()) << "the same value twice resets once";
    // Going to item A and back makes two resets of two parameters each, four writes in all.
    controller->Change("Mode", 0.0f);
    controller->Change("Mode", 0.5f);
    EXPECT_EQ(FloatSets().size(), 4u);

    controller->calls.clear();
    controller->Change("Mode", 1.7f);
    // The child for item C is empty, which leaves only the common list to write.
    EXPECT_EQ(FloatSets(), (std::vector<std::pair<std::uint32_t, float>>{{Id("C"), 0.9f}}))
        << "values past 1 select the last item";
}

TEST_F(Reseter, SuppressedChangesAreRememberedButResetNothing)
{
    Read(kModeReseter);
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        std::int32_t origin;
    };
    const Case cases[] = {
        {"preset loading", [&] { controller->presetLoading = true; }, 10},
        {"origin 1", [] {}, 1},
        {"origin 4", [] {}, 4},
        {"a slot's editor being built", [&] { controller->guiBeingBuilt[2] = true; }, 10},
    };
    float value = 0.0f;
    for (const Case& c : cases) {
        // Alternates between 0.5 and 0 so that each row is a real change. With a repeated value
        // nothing would be written in any case, and the row would prove nothing.
        value = value == 0.0f ? 0.5f : 0.0f;
        controller->presetLoading = false;
        controller->guiBeingBuilt[2] = false;
        c.arrange();
        controller->calls.clear();
        controller->Change("Mode", value, c.origin);
        EXPECT_TRUE(FloatSets().empty()) << c.name;
        // The condition is lifted and the same value sent again with an ordinary origin. A reset
        // at this point would mean that the suppressed change had not been recorded. The log is
        // not cleared in between, so the check below covers both changes.
        controller->presetLoading = false;
        controller->guiBeingBuilt[2] = false;
        controller->Change("Mode", value, 10);
        EXPECT_TRUE(FloatSets().empty()) << c.name << ": the value was remembered";
    }
}

TEST_F(Reseter, UndoAndRedoBypassOnlyWhenAsked)
{
    // Wave has four items, so four children are required even though they are empty. What this
    // reseter writes comes from its common list alone.
    Read(kModeReseter + "<param_reseter src=\"Wave\" bypass-on-undo-redo=\"1\"><child name=\"Sine\"/><child name=\"Triangle\"/>"
                        "<child name=\"Saw\"/><child name=\"Square\"/><all><param name=\"P0\" defaultvalnorm=\"0.4\"/></all>"
                        "</param_reseter>");
    controller->applyingUndoRedo = true;
    controller->Change("Mode", 1.0f);
    EXPECT_EQ(FloatSets().size(), 1u) << "without the flag an undo still resets";
    controller->calls.clear();
    controller->Change("Wave", 1.0f);
    EXPECT_TRUE(FloatSets().empty());
    controller->applyingUndoRedo = false;
    // Moves to a value other than the bypassed 1.0, so a reset is due whether or not the bypassed
    // change was remembered.
    controller->Change("Wave", 0.0f);
    EXPECT_EQ(FloatSets(), (std::vector<std::pair<std::uint32_t, float>>{{Id("P0"), 0.4f}}));
}

TEST_F(Reseter, RunsOfParametersDataAndDefaultItems)
{
    Read("<param_reseter src=\"Mode\">"
         "<child name=\"A\"><param first=\"P1\" nb=\"3\" defaultvalnorm=\"0.3\"/></child>"
         "<child name=\"B\"><param name=\"Data8\" datainitval=\"0.5\"/><param name=\"Bytes\" datainitval=\"255\" datainitype=\"byte\"/>"
         "<param name=\"Data6\" datainitval=\"7\" datainitype=\"int\"/></child>"
         "<child name=\"C\"><param name=\"Four\" default_item=\"2\"/><param name=\"Cutoff\" defaultvalmapped=\"10010\"/>"
         "<param name=\"A\"/></child>"
         "</param_reseter>");
    // first and nb describe a run: three parameters starting at P1, all given the same value. This
    // is also the first change after reading, and although it goes to 0 it is not taken for a
    // repeat.
    controller->Change("Mode", 0.0f);
    EXPECT_EQ(FloatSets(), (std::vector<std::pair<std::uint32_t, float>>{{Id("P1"), 0.3f}, {Id("P2"), 0.3f}, {Id("P3"), 0.3f}}));

    controller->calls.clear();
    controller->Change("Mode", 0.5f);
    // Reads the raw calls, since FloatSets would drop these data values.
    const auto sets = controller->CallsOf("set");
    ASSERT_EQ(sets.size(), 3u);
    float floats[2];
    // Eight bytes hold two floats, each filled with 0.5. Copying them out avoids reading a byte
    // buffer through a float pointer.
    std::memcpy(floats, sets[0].value.GetDataBytes(), 8);
    EXPECT_EQ(floats[0], 0.5f);
    EXPECT_EQ(floats[1], 0.5f);
    EXPECT_EQ(std::vector<std::uint8_t>(sets[1].value.GetDataBytes(), sets[1].value.GetDataBytes() + 4),
              std::vector<std::uint8_t>(4, 0xFF));
    EXPECT_EQ(std::vector<std::uint8_t>(sets[2].value.GetDataBytes(), sets[2].value.GetDataBytes() + 6),
              std::vector<std::uint8_t>(6, 0));

    controller->calls.clear();
    controller->Change("Mode", 1.0f);
    const auto floatSets = FloatSets();
    ASSERT_EQ(floatSets.size(), 3u);
    // Item 2 of 4 lies at 2 / (4 - 1) on the normalised scale. For Cutoff, 10010 is halfway
    // between 20 and 20000: 9990 / 19980 = 0.5.
    EXPECT_FLOAT_EQ(floatSets[0].second, 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(floatSets[1].second, 0.5f);
    EXPECT_FLOAT_EQ(floatSets[2].second, 0.5f) << "no value given: the descriptor's default";
}

TEST_F(Reseter, DocumentsThatCannotWork)
{
    struct Case
    {
        const char* name;
        std::string content;
        std::string message;
    };
    // Shared start of most rows. A row that adds a third child reaches the three items of Mode, so
    // the count check cannot be what refuses it.
    const std::string open = "<param_reseter src=\"Mode\"><child name=\"A\"/><child name=\"B\"/>";
    // Limits are probed one step past the edge: byte value 256, where 255 is accepted in the test
    // above, and item 4 of a parameter whose items run from 0 to 3. Data6 has six bytes, which
    // cannot be filled with whole four-byte floats.
    const Case cases[] = {
        {"continuous source", "<param_reseter src=\"Level\"/>", "[ParamReseter] SrcParam must be discrete: Level [param_reseter]"},
        {"too few children", "<param_reseter src=\"Mode\"><child name=\"A\"/><child name=\"B\"/></param_reseter>",
         "[ParamReseter] Number of child:  2 != Numbers of param values: 3"},
        {"unknown item", open + "<child name=\"D\"/></param_reseter>", "[ParamReseter] Child name:  D not in params names."},
        {"unknown element", open + "<kid/></param_reseter>", "[ParamReseter] Unknown node kid"},
        {"name and first", open + "<child name=\"C\"><param name=\"A\" first=\"A\" nb=\"1\"/></child></param_reseter>",
         "[ParamReseter] param must either have a \"name\" attribute, or have the \"first\" and \"nb\" attributes."},
        {"first without nb", open + "<child name=\"C\"><param first=\"A\"/></child></param_reseter>",
         "[ParamReseter] param must either have a \"name\" attribute"},
        {"data without value", open + "<child name=\"C\"><param name=\"Data8\"/></child></param_reseter>",
         "[ParamReseter] When using data, you must provide a data reset value."},
        {"float fill of 6 bytes", open + "<child name=\"C\"><param name=\"Data6\" datainitval=\"1\"/></child></param_reseter>",
         "When using datainitval, the datasize should be a multiple of 4"},
        {"byte out of range",
         open + "<child name=\"C\"><param name=\"Data6\" datainitval=\"256\" datainitype=\"byte\"/></child></param_reseter>",
         "byte datainitval must be between 0 and 255."},
        {"defaults together", open + "<child name=\"C\"><param name=\"A\" defaultvalnorm=\"0\" default_item=\"0\"/></child></param_reseter>",
         "[ParamReseter] param A: \"defaultvalnorm\", \"defaultvalmapped\", and \"default_item\" are exclusive."},
        {"default item past the end", open + "<child name=\"C\"><param name=\"Four\" default_item=\"4\"/></child></param_reseter>",
         "[ParamReseter] Four: default_item 4 invalid. Parameter has 4 discrete values."},
        {"negative default item", open + "<child name=\"C\"><param name=\"Four\" default_item=\"-1\"/></child></param_reseter>",
         "[ParamReseter] Four: default_item -1 invalid. Parameter has 4 discrete values."},
        {"bad bypass flag", "<param_reseter src=\"Mode\" bypass-on-undo-redo=\"yes\"><child name=\"A\"/><child name=\"B\"/><child name=\"C\"/></param_reseter>",
         "Invalid argument for attribute bypass-on-undo-redo"},
    };
    for (const Case& c : cases) {
        actions.clear();
        const std::string failure = Failure(c.content);
        EXPECT_NE(failure.find(c.message), std::string::npos) << c.name << ": " << failure;
    }
}
