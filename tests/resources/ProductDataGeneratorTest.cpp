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

class Generator : public ::testing::Test
{
protected:
    // The text of the error for a table holding `vst` as its host section, empty when it passes.
    std::string ErrorFor(const std::string& vst)
    {
        const std::string path = folder / "table.txt";
        ZephTest::WriteFile(path, "[lists]\nOffOn items=\"Off|On\"\n[vst]\n" + vst + "\n");
        try {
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
        const char* line;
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
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": \"" << error << "\"";
    }
}

TEST_F(Generator, StatesTheEnginesOwnCurveAndRange)
{
    ASSERT_EQ(ErrorFor("Env2_Attack display=\"Attack\" unit=\"s\" default=\"0.01\""), "");
    const std::string path = folder / "table.txt";
    const std::string description = Generate(path, Engine()).description;
    // The engine builds the envelope times with an exponential curve over 2 ms .. 10.7 s.
    EXPECT_NE(description.find("<param name=\"Env2_Attack\" display_name=\"Attack\" mapping=\"Exp("), std::string::npos)
        << description;
    EXPECT_NE(description.find("mapping-min=\"0.002\" mapping-max=\"10.7\" defaultvalmapped=\"0.01\" unit=\"s\""),
              std::string::npos)
        << description;
}

} // namespace
} // namespace ProductDataTest
