// The generator refuses a table that disagrees with the engine, so a renamed or re-ranged engine
// parameter stops the files from being regenerated instead of shipping a description that the
// engine host cannot bind.
#include "productdata/ProductData.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace ProductDataTest {
namespace {

using Zeph::ProductData::EngineTable;
using Zeph::ProductData::Generate;
using Zeph::ProductData::TableError;

// Feeds small hand-written tables to the product data generator and checks either the text of the
// TableError it throws or fragments of the files it returns. ErrorFor serves the tables that hold
// host lines alone, while the macro test builds fuller ones with its own helper. The tables are
// judged against one shared engine table, so the expected counts and ranges are the engine's. A
// table must be on disk before Generate is called, since Generate takes its path.
class Generator : public ::testing::Test
{
protected:
    // The text of the error for a table holding `vst` as its host section, empty when it passes.
    std::string ErrorFor(const std::string& vst)
    {
        const std::string path = folder / "table.txt";
        // The list is there so that a line can say items="@OffOn". The file stays in the scratch
        // folder after the call, and the next call overwrites it.
        ZephTest::WriteFile(path, "[lists]\nOffOn items=\"Off|On\"\n[vst]\n" + vst + "\n");
        try {
            // The returned files are dropped, as the caller wants the refusal alone. An exception
            // of another type is not caught here and fails the test.
            Generate(path, Engine());
        } catch (const TableError& e) {
            return e.what();
        }
        return "";
    }

    // Built once, on first use: a whole synthesizer behind it.
    static const EngineTable& Engine()
    {
        static const EngineTable engine;
        return engine;
    }

    ZephTest::ScratchFolder folder;
};

TEST_F(Generator, RefusesWhatTheEngineContradicts)
{
    struct Case
    {
        const char* what;
        // May hold several table lines: the duplicate case joins two with a newline.
        const char* line;
        // A fragment looked for anywhere in the message, so the wording around it is free to
        // change.
        const char* error;
    };
    const Case cases[] = {
        {"a name the engine lacks", "Filter_Cutoff display=\"Cutoff\" default=\"0\"", "no parameter named Filter_Cutoff"},
        {"too few effect types", "FX1_ModuleType display=\"Type\" items=\"Off|Delay\" default=\"Off\"",
         "lists 2 items; the engine's FX1_ModuleType has 10 values"},
        {"a discrete parameter without items", "Polyphony display=\"Voices\" default=\"0\"", "discrete in the engine (10 values)"},
        {"a default outside the range", "Master_Volume display=\"Volume\" unit=\"dB\" default=\"6\"", "outside -60..0"},
        {"no default", "Env2_Attack display=\"Attack\"", "Env2_Attack has no default"},
        {"a default that is not an item", "FX_Enable display=\"FX\" items=\"@OffOn\" default=\"Yes\"", "default Yes is not an item"},
        {"a display range over a curved engine range", "Env2_Attack display=\"Attack\" range=\"0..1000\" default=\"5\"",
         "needs a linear engine range"},
        {"a name given twice", "FX_Enable display=\"FX\" items=\"@OffOn\" default=\"On\"\nFX_Enable display=\"FX 2\" items=\"@OffOn\" default=\"On\"",
         "appears twice"},
    };
    for (const Case& c : cases) {
        const std::string error = ErrorFor(c.line);
        // A table that passes gives an empty string, which contains none of the fragments, so a
        // missing refusal fails here too. EXPECT lets the remaining cases run.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": \"" << error << "\"";
    }
}

TEST_F(Generator, StatesTheEnginesOwnCurveAndRange)
{
    // This call also writes the table.txt that the next Generate reads, so it has to come first.
    ASSERT_EQ(ErrorFor("Env2_Attack display=\"Attack\" unit=\"s\" default=\"0.01\""), "");
    const std::string path = folder / "table.txt";
    const std::string description = Generate(path, Engine()).description;
    // The engine builds the envelope times with an exponential curve over 2 ms .. 10.7 s.
    EXPECT_NE(description.find("<param name=\"Env2_Attack\" display_name=\"Attack\" mapping=\"Exp("), std::string::npos)
        << description;
    // The table line gives no range, so 0.002 and 10.7 can come from the engine alone; 0.01 is the
    // table's default, in seconds.
    EXPECT_NE(description.find("mapping-min=\"0.002\" mapping-max=\"10.7\" defaultvalmapped=\"0.01\" unit=\"s\""),
              std::string::npos)
        << description;
}

// The macros' section: a host parameter per macro after the table's own, their mapping
// parameters, and a mapping file whose targets the description has and no two macros share.
TEST_F(Generator, WritesTheMacrosAndRefusesBadDefaultTargets)
{
    // Writes the same macros.txt on each call, so a table must be generated before the next one is
    // built. [macros] comes last, which lets the argument go on to open a section of its own, as
    // the [latevst] table does.
    const auto table = [&](const std::string& macros) {
        const std::string path = folder / "macros.txt";
        ZephTest::WriteFile(path, "[lists]\nOffOn items=\"Off|On\"\n[vst]\nEnv2_Attack display=\"Attack\" default=\"0.01\"\n"
                                  "Polyphony display=\"Voices\" items=\"1|2|3|4|5|6|7|8|12|16\" default=\"8\"\n"
                                  "[internal]\n\"Macro Edited\" items=\"Macro 1|Macro 2\" default=\"Macro 1\" engine=\"-\"\n"
                                  "[macros]\n"
                                  + macros);
        return path;
    };
    const std::string head = "Macros mappings=\"2\" points=\"3\" namesize=\"16\"\n";
    const auto generated = Generate(table(head + "Attack targets=\"Env2_Attack(env_ymax=0.5)\"\nVoices targets=\"Polyphony\"\n"),
                                    Engine());
    // The second macro is called Voices in the table, yet the host sees "Macro 2". It has a single
    // target, but nb_mapping is still the 2 of the Macros line.
    EXPECT_NE(generated.description.find("<param name=\"__Macro2\" display_name=\"Macro 2\" transmittedtoprocessor=\"0\" "
                                         "defaultvalnorm=\"0\" mappable=\"1\" mapping_param=\"Macro2_Mapped1\" nb_mapping=\"2\""),
              std::string::npos)
        << generated.description;
    // With mappings="2" and points="3" the last curve point is Y3 of Curve2, so a Y4 must not
    // exist.
    EXPECT_NE(generated.description.find("<param name=\"Macro1_Curve2_Y3\""), std::string::npos);
    EXPECT_EQ(generated.description.find("Macro1_Curve2_Y4"), std::string::npos);
    EXPECT_LT(generated.description.find("name=\"Polyphony\""), generated.description.find("name=\"__Macro1\""));

    // [latevst] lines are host parameters written after the macros, so that adding one moves no
    // earlier host index; a macro may target them.
    const std::string late = table(head + "Attack targets=\"FX1_MultiModeFilter_CombFreq\"\nVoices targets=\"Polyphony\"\n"
                                   "[latevst]\nFX1_MultiModeFilter_CombFreq display=\"Comb\" unit=\"Hz\" default=\"engine\"\n");
    const std::string withLate = Generate(late, Engine()).description;
    const std::size_t comb = withLate.find("<param name=\"FX1_MultiModeFilter_CombFreq\" display_name=\"Comb\" mapping=\"Exp(6)\"");
    // The order checks below use comb as a position, so the test stops if it was not found.
    ASSERT_NE(comb, std::string::npos) << withLate;
    // A missing __Macro2 would give npos, the largest size_t, and fail this as well.
    EXPECT_LT(withLate.find("name=\"__Macro2\""), comb);
    EXPECT_LT(comb, withLate.find("</vst>"));
    EXPECT_NE(generated.mapping.find("<macro name=\"Attack\">\n      <dest name=\"Env2_Attack\" env_ymax=\"0.5\"/>"),
              std::string::npos)
        << generated.mapping;

    struct Case
    {
        const char* what;
        // A std::string, unlike its neighbours, because the text is joined to head at run time and
        // the case has to own it.
        std::string macros;
        const char* error;
    };
    // Some tables break two rules, and the expected text settles which one is reported: three
    // macros for two items also share Env2_Attack, but the count is what the error must name.
    const Case cases[] = {
        {"a target the description lacks", head + "A targets=\"Cutoff\"\nB targets=\"Polyphony\"\n",
         "target Cutoff is not a host parameter"},
        {"a target taken twice", head + "A targets=\"Polyphony\"\nB targets=\"Polyphony\"\n", "taken by another macro"},
        {"more macros than Macro Edited items", head + "A targets=\"Polyphony\"\nB targets=\"Env2_Attack\"\nC targets=\"Env2_Attack\"\n",
         "lists 3 macros; \"Macro Edited\" has 2 items"},
        {"more targets than mappings", head + "A targets=\"Polyphony|Env2_Attack|Polyphony\"\nB targets=\"Env2_Attack\"\n",
         "needs 1 to 2 targets"},
        {"a curve point outside 0..1", head + "A targets=\"Polyphony(env_ymax=2)\"\nB targets=\"Env2_Attack\"\n", "outside 0..1"},
        {"an unknown curve value", head + "A targets=\"Polyphony(shape=1)\"\nB targets=\"Env2_Attack\"\n", "unknown curve value"},
        {"a one-point curve", "Macros mappings=\"2\" points=\"1\" namesize=\"16\"\nA targets=\"Polyphony\"\n", "points must be"},
    };
    for (const Case& c : cases) {
        // Starts empty for each case, so a table that passes cannot match the previous case's
        // message.
        std::string error;
        try {
            Generate(table(c.macros), Engine());
        } catch (const TableError& e) {
            error = e.what();
        }
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": \"" << error << "\"";
    }
}

} // namespace
} // namespace ProductDataTest
