// The action that turns the velocity curve's points into the engine's table of 128 levels,
// against a controller double with a small description: the polyline it reads, when it writes
// and what it refuses.

#include "basictools/Exception.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "wrapperlib/src/KestovaProcessor/ContentLoader.h"
#include "wrapperlib/src/KestovaProcessor/ProcessorDescriptors.h"
#include "wrapperlib/src/actions/ParamActionsReader.h"
#include "wrapperlib/support/FakeController.h"
#include "zeph/src/controller/VelocityCurveTable.h"
#include "zeph/src/controller/ZephControllerObjects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

using namespace Kestova::WrapperLib;
using Kestova::WrapperLib::Zeph::VelocityCurveTable;
using Levels = VelocityCurveTable::Levels;

// Eight internal parameters feed the action. With Count on item 2 the points in use are (0, 0) and
// (1, 1), a diagonal; the third pair is also (1, 1) and counts only on item 3. Table's datasize of
// 516 is 128 floats of levels (512 bytes) plus one more float, the mark that Written() checks.
const char* kCurveDescription = R"(<rootnode version="1.0.0">
  <processor instance="Synth" libname="zephProcessor" libpath="x86" libpath64="x64"/>
  <vst><param name="Other"/></vst>
  <internal>
    <param name="VST3_CtrlAllSoundsOff"/><param name="VST3_CtrlAllNotesOff"/>
    <param name="Count" default_item="2"><item from="0" to="3"/></param>
    <param name="X1" defaultvalnorm="0"/><param name="Y1" defaultvalnorm="0"/>
    <param name="X2" defaultvalnorm="1"/><param name="Y2" defaultvalnorm="1"/>
    <param name="X3" defaultvalnorm="1"/><param name="Y3" defaultvalnorm="1"/>
    <param name="Table" datasize="516"/>
  </internal>
</rootnode>
)";

// Order carries the meaning here: the count first, then x and y of each point in turn, the table
// last. The refusal cases below break this list in one place each.
const std::string kCurveParams = "<param name=\"Count\"/><param name=\"X1\"/><param name=\"Y1\"/><param name=\"X2\"/>"
                            "<param name=\"Y2\"/><param name=\"X3\"/><param name=\"Y3\"/><param name=\"Table\"/>";

// Each test gets its own description, registry and controller double. Read() builds actions from
// an XML snippet, controller->Change() then moves a parameter, and Written() and TableWrites()
// look at what reached the Table parameter.
class VelocityTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both are process-wide instances, so descriptions left by an earlier test in the same run
        // would otherwise still be there when this one loads.
        InstrumentParamDescArray::DestroyInstance();
        ProcessorDescriptors::DestroyInstance();
        ZephTest::WriteFile(folder.Path() / "synth.xml", kCurveDescription);
        ContentLoader loader(0, {}, false);
        // The description has to be loaded before the registry and the controller are built; a
        // fatal assert stops here with the captured log instead of going on without parameters.
        ASSERT_EQ(loader.Load(folder / "synth.xml", nullptr), 1) << log.All();
        registry = std::make_unique<InstrumentParamDescProxy>();
        controller = std::make_unique<ParamsTest::FakeController>(*registry);
    }
    void TearDown() override
    {
        // The actions were created against *controller, so they go first, while it still exists;
        // the shared instances go last.
        actions.clear();
        controller.reset();
        InstrumentParamDescArray::DestroyInstance();
        ProcessorDescriptors::DestroyInstance();
    }
    void Read(const std::string& content)
    {
        ZephTest::WriteFile(folder.Path() / "synth_actions.xml", "<rootnode>" + content + "</rootnode>");
        ParamActionsReader reader(*controller, [this](const Kestova::XmlNode* element, std::int32_t, auto& constants,
                                                      const ParamNameResolver& resolve) {
            return Kestova::Zeph::CreateZephControllerObject(*controller, element, constants, resolve);
        });
        reader.CreateAndAddAllParamActions(0, folder / "synth_actions.xml", actions);
    }
    // Gives the exception's text, or an empty string when the content was accepted, so a test for
    // refusal compares with "".
    std::string Failure(const std::string& content)
    {
        try {
            Read(content);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
    // The table as the controller holds it.
    Levels Written()
    {
        // Zeroed, so a table of the wrong size comes back as silence rather than as stray memory.
        Levels levels{};
        std::uint64_t count = 0;
        const std::uint8_t* bytes = nullptr;
        controller->GetParamValueBytes(controller->Id("Table"), count, bytes);
        EXPECT_EQ(count, sizeof(levels) + sizeof(float)) << "the levels and the mark";
        // EXPECT_EQ above reports a wrong size but does not stop, so the copy needs its own check
        // to stay inside the buffer.
        if (count == sizeof(levels) + sizeof(float) && bytes != nullptr) {
            std::memcpy(levels.data(), bytes, sizeof(levels));
            float mark = 0.0f;
            std::memcpy(&mark, bytes + sizeof(levels), sizeof(mark));
            EXPECT_EQ(mark, 1.0f);
        }
        return levels;
    }
    std::size_t TableWrites() const
    {
        // Counts just the set calls on Table's id, so calls on other parameters do not blur the
        // number.
        std::size_t writes = 0;
        for (const auto& call : controller->CallsOf("set"))
            writes += call.id == controller->Id("Table") ? 1 : 0;
        return writes;
    }

    ZephTest::ScratchFolder folder;
    ZephTest::LogCapture log{"description", "internal", "parameters"};
    std::unique_ptr<InstrumentParamDescProxy> registry;
    std::unique_ptr<ParamsTest::FakeController> controller;
    ParamActionList actions;
};

} // namespace

TEST(VelocityCurveLevels, ThePolylineThroughThePoints)
{
    struct Case
    {
        const char* name;
        std::vector<VelocityCurveTable::Point> points;
        std::vector<std::pair<int, float>> expected; // velocity, level
    };
    // At the knee, velocity 32 is halfway to 64, hence 0.125. With a first point at x 0.5,
    // velocity 63 (63/127 = 0.496) is still left of it and takes its 0.3. A y of -2 is held at 0
    // and a NaN y counts as 0. A single point's 0.9 is ignored: velocity 64 gives 64/127.
    const Case cases[] = {
        {"the diagonal", {{0.0f, 0.0f}, {1.0f, 1.0f}}, {{0, 0.0f}, {64, 64.0f / 127.0f}, {127, 1.0f}}},
        {"a knee at velocity 64", {{0.0f, 0.0f}, {64.0f / 127.0f, 0.25f}, {1.0f, 1.0f}},
         {{32, 0.125f}, {64, 0.25f}, {127, 1.0f}, {0, 0.0f}}},
        {"flat", {{0.0f, 0.6f}, {1.0f, 0.6f}}, {{1, 0.6f}, {100, 0.6f}}},
        {"points out of order are read in x order", {{1.0f, 1.0f}, {0.0f, 0.0f}, {0.5f, 0.0f}},
         {{50, 0.0f}, {127, 1.0f}}},
        {"the first level left of the first point", {{0.5f, 0.3f}, {1.0f, 1.0f}}, {{10, 0.3f}, {63, 0.3f}}},
        {"out-of-range and not-a-number coordinates", {{0.0f, -2.0f}, {1.0f, std::numeric_limits<float>::quiet_NaN()}},
         {{0, 0.0f}, {127, 0.0f}}},
        {"one point: the straight response", {{0.5f, 0.9f}}, {{64, 0.007874016f * 64.0f}}},
    };
    for (const Case& c : cases) {
        const Levels levels = VelocityCurveTable::Build(c.points);
        for (const auto& [velocity, level] : c.expected)
            EXPECT_NEAR(levels[static_cast<std::size_t>(velocity)], level, 1e-6f) << c.name << ", velocity " << velocity;
    }
}

TEST_F(VelocityTable, WritesTheTableAtCreationAndWhenAPointMoves)
{
    Read("<velocitycurve>" + kCurveParams + "</velocitycurve>");
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(TableWrites(), 1u) << "the stored points' table at once";
    EXPECT_NEAR(Written()[64], 64.0f / 127.0f, 1e-6f);

    // A third point at (64/127, 0.25): velocity 64 plays at a quarter.
    controller->Change("X2", 64.0f / 127.0f);
    controller->Change("Y2", 0.25f);
    // Count is normalised over items 0 to 3, so 1.0 is item 3 and brings in the point (1, 1),
    // which lifts velocity 127 back to 1.
    controller->Change("Count", 1.0f);
    EXPECT_NEAR(Written()[64], 0.25f, 1e-6f);
    EXPECT_NEAR(Written()[127], 1.0f, 1e-6f);
    // Taken after the three edits, as each of them may have written a table of its own.
    const std::size_t writes = TableWrites();
    controller->Change("Y2", 0.25f);
    EXPECT_EQ(TableWrites(), writes) << "an unchanged curve writes nothing";
    controller->Change("Count", 2.0f / 3.0f);
    EXPECT_NEAR(Written()[64], 0.25f * 127.0f / 64.0f * 64.0f / 127.0f, 1e-6f) << "two points: (0, 0) to (64/127, 0.25)";
    // Velocity 127 now lies right of the last point, at x 64/127, and keeps that point's level.
    EXPECT_NEAR(Written()[127], 0.25f, 1e-6f);
}

TEST_F(VelocityTable, RefusesWhatItCannotIndex)
{
    // One coordinate alone makes no point. These cases ask only that some error text comes back,
    // not which one.
    EXPECT_NE(Failure("<velocitycurve><param name=\"Count\"/><param name=\"X1\"/><param name=\"Table\"/></velocitycurve>"),
              "");
    EXPECT_NE(Failure("<velocitycurve><param name=\"Count\"/><param name=\"X1\"/><param name=\"Y1\"/><param name=\"X2\"/>"
                      "<param name=\"Table\"/></velocitycurve>"),
              "")
        << "an odd number of point parameters";
    EXPECT_NE(Failure("<velocitycurve><param name=\"Count\"/><param name=\"X1\"/><param name=\"Y1\"/><param name=\"X1\"/>"
                      "<param name=\"Y2\"/><param name=\"Table\"/></velocitycurve>"),
              "")
        << "a parameter twice";
    // Nope is not in the description, so the name cannot be resolved to a parameter.
    EXPECT_NE(Failure("<velocitycurve><param name=\"Count\"/><param name=\"Nope\"/><param name=\"Y1\"/><param name=\"X2\"/>"
                      "<param name=\"Y2\"/><param name=\"Table\"/></velocitycurve>"),
              "");
}
