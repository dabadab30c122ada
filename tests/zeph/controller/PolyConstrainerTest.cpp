// The unison/polyphony constraint and the product's objects by type name, against a controller
// double with a small description: the rules, the data they refuse and the indices they clamp.

#include "basictools/Exception.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "wrapperlib/src/KestovaProcessor/ContentLoader.h"
#include "wrapperlib/src/KestovaProcessor/ProcessorDescriptors.h"
#include "wrapperlib/src/actions/ParamActionsReader.h"
#include "wrapperlib/support/FakeController.h"
#include "zeph/src/controller/ModMatrixInitializer.h"
#include "zeph/src/controller/PolyConstrainer.h"
#include "zeph/src/controller/ZephController.h"
#include "zeph/src/controller/ZephControllerObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace Kestova::WrapperLib;
using Kestova::WrapperLib::Zeph::PolyConstrainer;

const char* kPolyDescription = R"(<rootnode version="1.0.0">
  <processor instance="Synth" libname="zephProcessor" libpath="x86" libpath64="x64"/>
  <vst>
    <param name="Voices"><item text="1"/><item text="2"/><item text="3"/><item text="4"/><item text="5"/>
      <item text="6"/><item text="7"/><item text="8"/><item text="12"/><item text="16"/></param>
    <param name="Unison"><item text="1"/><item text="2"/><item text="3"/><item text="4"/><item text="5"/>
      <item text="6"/><item text="7"/><item text="8"/></param>
    <param name="Hold"><item text="Off"/><item text="On"/></param>
    <param name="Other"/>
  </vst>
  <internal><param name="VST3_CtrlAllSoundsOff"/><param name="VST3_CtrlAllNotesOff"/></internal>
</rootnode>
)";

const std::string kPolyParams = "<param name=\"Unison\"/><param name=\"Voices\"/><param name=\"Hold\"/>";

class Constrainer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstrumentParamDescArray::DestroyInstance();
        ProcessorDescriptors::DestroyInstance();
        ZephTest::WriteFile(folder.Path() / "synth.xml", kPolyDescription);
        ContentLoader loader(0, {}, false);
        ASSERT_EQ(loader.Load(folder / "synth.xml", nullptr), 1) << log.All();
        registry = std::make_unique<InstrumentParamDescProxy>();
        controller = std::make_unique<ParamsTest::FakeController>(*registry);
    }
    void TearDown() override
    {
        actions.clear();
        controller.reset();
        InstrumentParamDescArray::DestroyInstance();
        ProcessorDescriptors::DestroyInstance();
    }

    // Reads `content` (the children of "rootnode") as slot 0's actions file with the product's objects.
    void Read(const std::string& content)
    {
        ZephTest::WriteFile(folder.Path() / "synth_actions.xml", "<rootnode>" + content + "</rootnode>");
        ParamActionsReader reader(*controller, [this](const Kestova::XmlNode* element, std::int32_t, auto& constants,
                                                      const ParamNameResolver& resolve) {
            return Kestova::Zeph::CreateZephControllerObject(*controller, element, constants, resolve);
        });
        reader.CreateAndAddAllParamActions(0, folder / "synth_actions.xml", actions);
    }
    std::string Failure(const std::string& content)
    {
        try {
            Read(content);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
    PolyConstrainer& Make(const std::string& attributes = "")
    {
        Read("<polyconstrainer " + attributes + ">" + kPolyParams + "</polyconstrainer>");
        EXPECT_EQ(actions.size(), 1u);
        auto* made = dynamic_cast<PolyConstrainer*>(actions.back().get());
        if (made == nullptr)
            throw std::runtime_error("no constrainer made");
        return *made;
    }
    std::vector<ParamsTest::FakeController::Call> Sets() const { return controller->CallsOf("set"); }

    ZephTest::ScratchFolder folder;
    ZephTest::LogCapture log{"description", "internal"};
    std::unique_ptr<InstrumentParamDescProxy> registry;
    std::unique_ptr<ParamsTest::FakeController> controller;
    ParamActionList actions;
};

} // namespace

TEST_F(Constrainer, UnisonRaisesThePolyphonyFromTheSecondChangeOn)
{
    PolyConstrainer& rule = Make();
    EXPECT_EQ(rule.GetMaxUnisonVoices(), 8);
    EXPECT_EQ(rule.GetVoiceTable(), PolyConstrainer::DefaultVoiceTable());

    // The first change only records the count, whatever the polyphony.
    controller->Change("Unison", 1.0f, 12);
    EXPECT_EQ(rule.GetUnisonCount(), 8);
    EXPECT_TRUE(Sets().empty());

    // From the second on, 8 unison voices over 1 voice of polyphony lift it to step 7 of 9.
    controller->Change("Unison", 1.0f, 12);
    ASSERT_EQ(Sets().size(), 1u);
    EXPECT_EQ(Sets()[0].id, controller->Id("Voices"));
    EXPECT_EQ(Sets()[0].origin, 12) << "the write keeps the origin of the change";
    EXPECT_FLOAT_EQ(Sets()[0].value.GetFloat(), 7.0f / 9.0f);
    EXPECT_FLOAT_EQ(controller->Float("Voices"), 7.0f / 9.0f);
    EXPECT_EQ(rule.GetPolyphonyCount(), 8) << "the write came back as 8 voices and changed nothing more";

    // Polyphony down to 1 voice takes the unison down to 1.
    controller->calls.clear();
    controller->Change("Voices", 0.0f, 14);
    ASSERT_EQ(Sets().size(), 1u);
    EXPECT_EQ(Sets()[0].id, controller->Id("Unison"));
    EXPECT_EQ(Sets()[0].origin, 14);
    EXPECT_FLOAT_EQ(controller->Float("Unison"), 0.0f);
    EXPECT_EQ(rule.GetUnisonCount(), 1);

    // Every count of the table comes back as itself after the round trip through its value.
    for (int step = 0; step < 8; ++step) {
        controller->Change("Voices", 1.0f);
        controller->Change("Unison", static_cast<float>(step) / 7.0f);
        controller->Change("Voices", 0.0f);
        EXPECT_EQ(rule.GetUnisonCount(), 1) << step;
        controller->Change("Unison", static_cast<float>(step) / 7.0f);
        EXPECT_EQ(rule.GetPolyphonyCount(), step + 1) << step;
        EXPECT_FLOAT_EQ(controller->Float("Voices"), static_cast<float>(step) / 9.0f) << step;
    }
    // More polyphony than unison needs nothing.
    controller->calls.clear();
    controller->Change("Voices", 1.0f);
    controller->Change("Unison", 3.0f / 7.0f);
    EXPECT_TRUE(Sets().empty());
}

// Less polyphony than unison lowers the unison to the polyphony itself, never further.
TEST_F(Constrainer, LoweringPolyphonyTakesUnisonDownToThePolyphonyAndNoFurther)
{
    PolyConstrainer& rule = Make();
    controller->Change("Unison", 0.0f); // the first change only records the count
    for (int voices = 1; voices <= 8; ++voices) {
        controller->Change("Voices", 1.0f);
        controller->Change("Unison", 1.0f);
        ASSERT_EQ(rule.GetUnisonCount(), 8);
        controller->Change("Voices", static_cast<float>(voices - 1) / 9.0f);
        EXPECT_EQ(rule.GetPolyphonyCount(), voices);
        EXPECT_EQ(rule.GetUnisonCount(), voices) << voices << " voices of polyphony";
        EXPECT_FLOAT_EQ(controller->Float("Unison"), static_cast<float>(voices - 1) / 7.0f) << voices;
    }
}

TEST_F(Constrainer, TheSuspendingParameterHoldsBothRulesAndItsReleaseRaises)
{
    PolyConstrainer& rule = Make();
    controller->Change("Unison", 0.0f);
    controller->Change("Hold", 1.0f);
    EXPECT_TRUE(rule.IsSuspended());
    controller->Change("Unison", 1.0f);
    controller->Change("Voices", 0.0f);
    EXPECT_TRUE(Sets().empty()) << "neither rule acts while suspended";
    EXPECT_EQ(rule.GetUnisonCount(), 8);
    EXPECT_EQ(rule.GetPolyphonyCount(), 1);

    controller->Change("Hold", 0.0f, 16);
    EXPECT_FALSE(rule.IsSuspended());
    ASSERT_EQ(Sets().size(), 1u);
    EXPECT_EQ(Sets()[0].id, controller->Id("Voices"));
    EXPECT_EQ(Sets()[0].origin, 16);
    EXPECT_FLOAT_EQ(controller->Float("Voices"), 7.0f / 9.0f);
}

TEST_F(Constrainer, ValuesOutsideTheRangeSelectTheEndSteps)
{
    PolyConstrainer& rule = Make("max-unison-voices=\"10\"");
    struct Case { float value; int unison; };
    const Case cases[] = {{7.0f, 16}, {-3.0f, 1}, {std::numeric_limits<float>::quiet_NaN(), 1},
                          {std::numeric_limits<float>::infinity(), 16}, {0.5f, 5}};
    for (const Case& c : cases) {
        controller->Change("Unison", c.value);
        EXPECT_EQ(rule.GetUnisonCount(), c.unison) << c.value;
        controller->Change("Voices", c.value);
        EXPECT_GE(rule.GetPolyphonyCount(), 1) << c.value;
        for (const auto& set : Sets())
            EXPECT_TRUE(set.value.GetFloat() >= 0.0f && set.value.GetFloat() <= 1.0f) << c.value;
    }
}

TEST_F(Constrainer, VoiceTablesAreReadLikeIntegersAndSorted)
{
    struct Case { const char* text; std::vector<std::int32_t> table; };
    const Case cases[] = {
        {" 16, 8, 4", {4, 8, 16}},
        {",,3,1,", {1, 3}},
        {"2x,1", {1, 2}},
        {"+5", {5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PolyConstrainer::ParseVoiceTable(c.text), c.table) << c.text;
    for (const char* bad : {"", ",", " ", "a", "4,x", "0", "1,-2"})
        EXPECT_THROW(PolyConstrainer::ParseVoiceTable(bad), Kestova::CException) << bad;

    PolyConstrainer& rule = Make("max-unison-voices=\"3\" poly-voices=\" 16, 8, 4\"");
    EXPECT_EQ(rule.GetVoiceTable(), (std::vector<std::int32_t>{4, 8, 16}));
    controller->Change("Unison", 1.0f);
    EXPECT_EQ(rule.GetUnisonCount(), 16);

    // With a table whose steps are not the counts, the writes are the steps of the counts.
    controller->Change("Voices", 0.0f); // 4 voices: unison 16 comes down to 4, its step 0
    EXPECT_EQ(rule.GetUnisonCount(), 4);
    EXPECT_FLOAT_EQ(controller->Float("Unison"), 0.0f);
    controller->Change("Unison", 0.5f); // 8 unison voices: polyphony up to 8, step 1 of 2
    EXPECT_FLOAT_EQ(controller->Float("Voices"), 0.5f);
    EXPECT_EQ(rule.GetPolyphonyCount(), 8);
}

// Data the rules would index outside their table never makes an action.
TEST_F(Constrainer, DataTheRulesCannotIndexIsRefusedAtCreation)
{
    struct Case { std::string content; const char* message; };
    const Case cases[] = {
        {"<polyconstrainer max-unison-voices=\"16\">" + kPolyParams + "</polyconstrainer>", "exceeds the 10 entries"},
        {"<polyconstrainer max-unison-voices=\"4\" poly-voices=\"1,2\">" + kPolyParams + "</polyconstrainer>", "exceeds the 2"},
        {"<polyconstrainer max-unison-voices=\"0\">" + kPolyParams + "</polyconstrainer>", "at least 1"},
        {"<polyconstrainer max-unison-voices=\"-3\">" + kPolyParams + "</polyconstrainer>", "at least 1"},
        {"<polyconstrainer max-unison-voices=\"many\">" + kPolyParams + "</polyconstrainer>", "not a number"},
        {"<polyconstrainer poly-voices=\"\">" + kPolyParams + "</polyconstrainer>", "lists no voice count"},
        {"<polyconstrainer><param name=\"Unison\"/><param name=\"Voices\"/></polyconstrainer>", "exactly 3"},
        {"<polyconstrainer>" + kPolyParams + "<param name=\"Other\"/></polyconstrainer>", "exactly 3"},
        {"<polyconstrainer><param name=\"Unison\"/><param/><param name=\"Voices\"/></polyconstrainer>", "exactly 3"},
        {"<polyconstrainer><param name=\"Unison\"/><param name=\"Voice\"/><param name=\"Hold\"/></polyconstrainer>",
         "unknown parameter 'Voice'"},
        {"<polyconstrainer><param name=\"Unison\"/><param name=\"Unison\"/><param name=\"Hold\"/></polyconstrainer>",
         "given twice"},
    };
    for (const Case& c : cases) {
        actions.clear();
        const std::string failure = Failure(c.content);
        EXPECT_NE(failure.find(c.message), std::string::npos) << c.content << "\n -> " << failure;
        EXPECT_TRUE(actions.empty()) << c.content;
    }
    // A refused action left no listener behind: the parameters change freely.
    controller->calls.clear();
    controller->Change("Unison", 1.0f);
    controller->Change("Unison", 1.0f);
    EXPECT_TRUE(Sets().empty());
}

TEST_F(Constrainer, ObjectsByTypeNameAndTheirRemoval)
{
    Read(std::string("<modmatrixinitializer><first_amount param=\"a\"/><first_gui_src param=\"b\"/><first_gui_dest param=\"c\"/><first_gui_amount param=\"d\"/></modmatrixinitializer>") + "<polyconstrainer>" + kPolyParams + "</polyconstrainer>");
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_NE(dynamic_cast<Kestova::Zeph::ModMatrixInitializer*>(actions[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<PolyConstrainer*>(actions[1].get()), nullptr);

    for (const char* name : {"PolyConstrainer", "polyconstrainers", "paramreseter"}) {
        const std::string failure = Failure(std::string("<") + name + "/>");
        EXPECT_NE(failure.find(std::string("Unknown action: ") + name), std::string::npos) << name << ": " << failure;
    }
    // Deleted, the action stops watching its parameters.
    actions.clear();
    controller->calls.clear();
    controller->Change("Unison", 1.0f);
    controller->Change("Unison", 1.0f);
    EXPECT_TRUE(Sets().empty());
}

// A write keeps its change's origin, except that the host's own changes (direct or through its
// MIDI mapping) are answered as the controller's, which the controller forwards to the host.
TEST_F(Constrainer, WritesAnswerTheHostAsTheController)
{
    Make();
    controller->Change("Unison", 1.0f);
    struct Case { std::int32_t origin; std::int32_t written; };
    const Case cases[] = {{0, 2}, {5, 2}, {2, 2}, {3, 3}, {12, 12}};
    for (const Case& c : cases) {
        controller->calls.clear();
        controller->Change("Voices", 1.0f, c.origin);
        controller->Change("Unison", 1.0f, c.origin);
        controller->Change("Voices", 0.0f, c.origin);
        const auto sets = Sets();
        ASSERT_EQ(sets.size(), 1u) << c.origin;
        EXPECT_EQ(sets[0].id, controller->Id("Unison")) << c.origin;
        EXPECT_EQ(sets[0].origin, c.written) << c.origin;
    }
}

// A preset's values arrive in any order while it loads: the counts follow them, nothing is
// written into the preset, and the rules act again on the next change after the load.
TEST_F(Constrainer, APresetBeingAppliedIsNeverRewritten)
{
    PolyConstrainer& rule = Make();
    controller->Change("Unison", 1.0f);
    controller->presetLoading = true;
    controller->Change("Voices", 3.0f / 9.0f); // 4 voices under 8 unison voices
    controller->Change("Unison", 1.0f / 7.0f); // then the preset's own 2
    controller->Change("Hold", 0.0f);
    EXPECT_TRUE(Sets().empty());
    EXPECT_EQ(rule.GetPolyphonyCount(), 4);
    EXPECT_EQ(rule.GetUnisonCount(), 2);

    controller->presetLoading = false;
    controller->Change("Unison", 6.0f / 7.0f);
    ASSERT_EQ(Sets().size(), 1u) << "7 unison voices over the loaded 4 voices";
    EXPECT_FLOAT_EQ(controller->Float("Voices"), 6.0f / 9.0f);
}

// After a load left more unison than polyphony (as the preset or state stored them), a value
// sent again unchanged (the host re-sending the restored polyphony) rewrites nothing; a real
// change still does.
TEST_F(Constrainer, AValueSentAgainUnchangedAfterALoadRewritesNothing)
{
    PolyConstrainer& rule = Make();
    controller->Change("Unison", 0.0f);
    controller->presetLoading = true;
    controller->Change("Voices", 1.0f / 9.0f); // 2 voices
    controller->Change("Unison", 1.0f);        // 8 unison voices
    controller->presetLoading = false;
    controller->Change("Voices", 1.0f / 9.0f);
    controller->Change("Unison", 1.0f);
    EXPECT_TRUE(Sets().empty()) << "the stored pair stays";
    EXPECT_EQ(rule.GetUnisonCount(), 8);
    controller->Change("Voices", 0.0f);
    ASSERT_EQ(Sets().size(), 1u) << "one voice under 8 unison voices";
    EXPECT_FLOAT_EQ(controller->Float("Unison"), 0.0f);
}

// A host that sets the polyphony to 16, the unison to 8 and the polyphony to 1 faster than the
// controller's queue is served: the queue keeps each parameter's latest value, so the rule sees
// the polyphony at 1 (unchanged from its start), the first unison change, and the polyphony at 1
// again. The unison still follows the polyphony down.
TEST_F(Constrainer, APolyphonyThatLooksUnchangedStillChecksAUnisonCountOnlyRecorded)
{
    PolyConstrainer& rule = Make();
    controller->Change("Voices", 0.0f);
    controller->Change("Unison", 1.0f); // the first change only records the count
    EXPECT_TRUE(Sets().empty());
    controller->Change("Voices", 0.0f);
    ASSERT_EQ(Sets().size(), 1u) << "one voice under 8 unison voices";
    EXPECT_FLOAT_EQ(controller->Float("Unison"), 0.0f);
    EXPECT_EQ(rule.GetUnisonCount(), 1);

    // Checked once: the same polyphony sent again rewrites nothing.
    controller->Change("Unison", 1.0f / 7.0f);
    const std::size_t writes = Sets().size();
    controller->Change("Voices", 1.0f / 9.0f);
    controller->Change("Voices", 1.0f / 9.0f);
    EXPECT_EQ(Sets().size(), writes);
}

// The product controller answers the framework's question with its own objects, and nothing for
// a name it does not know (the framework then reports the unknown action).
TEST(ZephControllerObjects, TheProductAnswersItsTwoTypeNamesOnly)
{
    Steinberg::FUnknown* created = Kestova::Zeph::ZephController::CreateInstance(nullptr);
    ASSERT_NE(created, nullptr);
    auto* product = static_cast<Kestova::Zeph::ZephController*>(static_cast<Steinberg::Vst::IEditController*>(created));
    Kestova::WrapperLib::BaseController& framework = *product;
    std::string text = "<rootnode><foo/><modmatrixinitializer><first_amount param=\"a\"/><first_gui_src param=\"b\"/><first_gui_dest param=\"c\"/><first_gui_amount param=\"d\"/></modmatrixinitializer><polyconstrainer><param name=\"a\"/></polyconstrainer>"
                       "<empty><modmatrixinitializer/></empty></rootnode>";
    Kestova::XmlDocument document;
    document.parse<0>(text.data());
    const Kestova::XmlNode* root = document.first_node();
    const Kestova::JuceKestovaLib::DeclarativeUI::ConstantTables constants;
    const ParamNameResolver unknown = [](const std::string&) { return kUnknownParamId; };

    EXPECT_EQ(framework.CreateControllerObject(0, root->first_node("foo"), constants, unknown), nullptr);
    EXPECT_NE(dynamic_cast<Kestova::Zeph::ModMatrixInitializer*>(
                  framework.CreateControllerObject(0, root->first_node("modmatrixinitializer"), constants, unknown).get()),
              nullptr);
    EXPECT_THROW(framework.CreateControllerObject(0, root->first_node("polyconstrainer"), constants, unknown),
                 Kestova::CException)
        << "the object's own refusal reaches the reader";
    EXPECT_THROW(framework.CreateControllerObject(0, root->first_node("empty")->first_node(), constants, unknown),
                 Kestova::CException)
        << "an initializer needs its four first parameters";
    EXPECT_EQ(created->release(), 0u);
}
