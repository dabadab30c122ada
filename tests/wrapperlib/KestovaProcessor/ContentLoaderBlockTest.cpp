#include "LoaderTestSupport.h"

using namespace Kestova::WrapperLib;
using LoaderTest::Description;

namespace {

class Blocks : public LoaderTest::Fixture
{
protected:
    struct Names
    {
        std::string name, display, engine;
    };
    std::vector<Names> VstNames()
    {
        std::vector<Names> names;
        for (std::uint32_t i = 0; i + LoaderTest::kFirstInstrumentVstCount < Set().GetVstParamCount(); ++i) {
            const ParamDescriptor& d = Set().GetDescriptor(i);
            names.push_back({d.mName, d.mDisplayName, d.mEngineParamName});
        }
        return names;
    }
};

} // namespace

TEST_F(Blocks, InstancesComposeNamesDisplayNamesAndEngineNames)
{
    struct Case
    {
        const char* name;
        std::string vst;
        std::vector<std::array<std::string, 3>> expected; // name, display name, engine name
    };
    const Case cases[] = {
        {"two instances",
         "<block name=\"Osc\" nbblock=\"2\" display_name=\"Oscillator \" block_procname=\"OSC\">"
         "<param name=\"Freq\" processor_paramname=\"Frequency\"/></block>",
         {{"Osc1_Freq", "Oscillator 1 Freq", "OSC1_Frequency"}, {"Osc2_Freq", "Oscillator 2 Freq", "OSC2_Frequency"}}},
        {"first block 0",
         "<block name=\"Osc\" nbblock=\"2\" firstblock=\"0\"><param name=\"Freq\"/></block>",
         {{"Osc0_Freq", "Osc0 Freq", "Osc0_Freq"}, {"Osc1_Freq", "Osc1 Freq", "Osc1_Freq"}}},
        {"one instance has no number",
         "<block name=\"Osc\" nbblock=\"1\"><param name=\"Freq\"/></block>", {{"Osc_Freq", "Osc Freq", "Osc_Freq"}}},
        {"fractional count truncated",
         "<block name=\"Osc\" nbblock=\"2.9\"><param name=\"F\"/></block>",
         {{"Osc1_F", "Osc1 F", "Osc1_F"}, {"Osc2_F", "Osc2 F", "Osc2_F"}}},
        {"no instances", "<block name=\"Osc\" nbblock=\"0\"><param name=\"F\"/></block><param name=\"After\"/>",
         {{"After", "After", "After"}}},
        {"no separator",
         "<block name=\"Osc\" nbblock=\"1\" underscore=\"0\"><param name=\"Freq\"/>"
         "<block name=\"Env\" nbblock=\"1\"><param name=\"A\"/></block></block>",
         {{"OscFreq", "Osc Freq", "OscFreq"}, {"OscEnv_A", "OscEnv A", "OscEnv_A"}}},
        {"empty own name gives the prefix",
         "<block name=\"Osc\" nbblock=\"1\"><param name=\"\"/></block>", {{"Osc", "Osc", "Osc"}}},
        {"inner block without engine name keeps the outer prefix and separator",
         "<block name=\"Osc\" nbblock=\"2\" block_procname=\"OSC\"><block name=\"Mod\" nbblock=\"1\">"
         "<param name=\"F\" processor_paramname=\"Frequency\"/></block></block>",
         {{"Osc1_Mod_F", "Osc1 Mod F", "OSC1__Frequency"}, {"Osc2_Mod_F", "Osc2 Mod F", "OSC2__Frequency"}}},
        {"engine name without prefix",
         "<block name=\"Osc\" nbblock=\"1\" block_procname_no_prefix=\"1\"><param name=\"F\" processor_paramname=\"Frequency\"/></block>",
         {{"Osc_F", "Osc F", "Frequency"}}},
        {"name prefix for engine names",
         "<block name=\"Osc\" nbblock=\"1\"><param name=\"F\" processor_paramname=\"Frequency\"/></block>",
         {{"Osc_F", "Osc F", "Osc_Frequency"}}},
        {"instance attributes",
         "<block name=\"Osc\" nbblock=\"2\" firstblock=\"0\" block1_name=\"Main\" block2_displayname=\"Sub IDX_Osc\">"
         "<param name=\"F\"/></block>",
         {{"Main_F", "Main F", "Main_F"}, {"Osc1_F", "Sub 1 F", "Osc1_F"}}},
        {"placeholders in display names",
         "<block name=\"Osc\" nbblock=\"2\"><param name=\"Tune\" display_name=\"Tune IDX_Osc\"/></block>",
         {{"Osc1_Tune", "Osc1 Tune 1", "Osc1_Tune"}, {"Osc2_Tune", "Osc2 Tune 2", "Osc2_Tune"}}},
    };
    for (const Case& c : cases) {
        Reset();
        ASSERT_EQ(Load(Description(c.vst)), 1) << c.name << "\n" << log.All();
        const auto names = VstNames();
        ASSERT_EQ(names.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(names[i].name, c.expected[i][0]) << c.name;
            EXPECT_EQ(names[i].display, c.expected[i][1]) << c.name;
            EXPECT_EQ(names[i].engine, c.expected[i][2]) << c.name;
        }
    }
}

TEST_F(Blocks, PlaceholdersResolveAgainstTheFullName)
{
    struct Case
    {
        const char* text;
        const char* fullName;
        std::int32_t offset;
        const char* result;
    };
    const Case cases[] = {
        {"Tune IDX_Osc", "Osc2_Tune", 0, "Tune 2"},
        {"Tune IDX_Osc", "Osc2_Tune", -1, "Tune 1"},
        {"IDX_Osc_IDX_Env", "Osc3_Env12_A", 0, "3_12"},
        {"IDX_OscIDX_Env", "Osc3_Env12_A", 0, "312"},
        {"no placeholder", "Osc2", 0, "no placeholder"},
        {"IDX_Osc", "SubOsc_Osc4", 0, "4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ContentLoader::ResolveBlockIndexPlaceholders(c.text, c.fullName, c.offset), c.result) << c.text;
    EXPECT_THROW(ContentLoader::ResolveBlockIndexPlaceholders("IDX_ x", "Osc1", 0), Kestova::CException);
    EXPECT_THROW(ContentLoader::ResolveBlockIndexPlaceholders("IDX_Osc", "Osc99999999999", 0), Kestova::CException);
}

TEST_F(Blocks, TheWalkCountsInAdvanceAndWarnsAboutDeprecatedNames)
{
    ASSERT_EQ(Load(Description("<block name=\"A\" nbblock=\"3\"><block name=\"B\" nbblock=\"4\"><param name=\"F\"/></block>"
                               "<param name=\"G\"/></block><param name=\"PluginEnabled\"/>",
                               "<param name=\"I\"/>")),
              1)
        << log.All();
    EXPECT_EQ(Set().GetVstParamCount(), 3u * 5u + 1u + LoaderTest::kFirstInstrumentVstCount);
    EXPECT_EQ(Set().FindParamIndex("A3_B4_F"), 13u);
    EXPECT_EQ(Set().FindParamIndex("I"), kInternalParamBit);
    EXPECT_EQ(log.Count("Deprecated mandatory parameter PluginEnabled found in xml parameters file"), 1u) << log.All();
}
