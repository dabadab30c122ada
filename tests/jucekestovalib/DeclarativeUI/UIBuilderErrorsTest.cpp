// Every error text of the builder, each from a small broken file: the build answers false, the
// error names the file and the message, and nothing of the failed build stays under the root.

#include "BuilderTestSupport.h"

#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace BuilderTest;

struct BuilderErrorCase
{
    const char* name;
    const char* body;     // the children of "rootnode"
    const char* expected; // the exception's message, before its "(file:line)" location
};

// Components section shorthand.
#define COMPONENTS(inner) "<components x=\"0\" y=\"0\" w=\"200\" h=\"200\">" inner "</components>"
#define LABEL(title) "<label title=\"" title "\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"/>"

const BuilderErrorCase kCases[] = {
    {"no components", "<constants/>", "Node (components) required not defined "},
    {"component without title", COMPONENTS("<label x=\"0\" y=\"0\" w=\"1\" h=\"1\"/>"),
     "label: Attribute (title) required not defined. Parent: View Component"},
    {"unknown element at depth 0", COMPONENTS("<foo title=\"bar\"/>"), "[XML] (0) Node not existing foo title = bar"},
    {"unknown element at depth 2",
     COMPONENTS("<smartcomponent title=\"a\" x=\"0\" y=\"0\" w=\"50\" h=\"50\"><smartcomponent title=\"b\" x=\"0\" "
                "y=\"0\" w=\"5\" h=\"5\"><foo title=\"bar\"/></smartcomponent></smartcomponent>"),
     "[XML]         (2) Node not existing foo title = bar"},
    {"name used twice", COMPONENTS(LABEL("X") LABEL("X")), "Component X already found."},
    {"element no widget has, at depth 1",
     COMPONENTS("<smartcomponent title=\"a\" x=\"0\" y=\"0\" w=\"50\" h=\"50\"><laterwidget title=\"K\" x=\"0\" "
                "y=\"0\" w=\"5\" h=\"5\"/></smartcomponent>"),
     "[XML]     (1) Node not existing laterwidget title = K"},
    {"magnetic slider without zones", COMPONENTS("<softknob title=\"S\" type=\"magneticswitch\"/>"),
     "(S) WithMagnetism: need at least one <zone>."},
    {"xml file without title", COMPONENTS("<xmlfile_component filename=\"a.xml\"/>"),
     "Attribute (title) required not defined"},
    {"xml file with children", COMPONENTS("<xmlfile_component title=\"F\" filename=\"a.xml\"><x/></xmlfile_component>"),
     "XML File component F Should not have children"},
    {"xml file not found", COMPONENTS("<xmlfile_component title=\"F\" filename=\"nothere.xml\"/>"),
     "File \"nothere.xml\" not found. Absolute path : "},
    {"xml file without filename", COMPONENTS("<xmlfile_component title=\"F\"/>"),
     "File \"\" not found. Absolute path : "},
    {"constant without name", "<constants><double value=\"1\"/></constants>" COMPONENTS(""),
     "Attribute (name) required not defined"},
    {"constant named with a digit", "<constants><double name=\"1ST\" value=\"1\"/></constants>" COMPONENTS(""),
     "Constants can't begin with a '-' or a number: 1ST"},
    {"constant without value", "<constants><double name=\"A_B\"/></constants>" COMPONENTS(""),
     "Attribute (value) required not defined"},
    {"constant name inside another", "<constants><double name=\"ALPHA\" value=\"1\"/></constants>" COMPONENTS(""),
     "Conflict in constant names (one is a substring of the other): ALPHA vs PH "},
    {"colour names conflict",
     "<constants><color name=\"RED\" value=\"FFFF0000\"/><color name=\"DARKRED\" value=\"FF800000\"/></constants>"
     COMPONENTS(""),
     "Conflict in color constant names (one is a substring of the other): DARKRED vs RED "},
    {"string against the block macro", "<constants><string name=\"IDX\" value=\"a\"/></constants>" COMPONENTS(""),
     "Constant IDX conflicts with macro BLOCK_IDX reserved by ParamBlockSelector."},
    {"parameter constant with too few values",
     "<constants><double name=\"MODE_W\" param=\"Mode\"><v val=\"1\"/><v val=\"2\"/></double></constants>"
     COMPONENTS(""),
     "Number of values node of constant MODE_W doesn't match with nb of discrete values of param Mode : 2 vs 3 "},
    {"value child without val",
     "<constants><double name=\"MODE_W\" param=\"Mode\"><v/><v val=\"2\"/><v val=\"3\"/></double></constants>"
     COMPONENTS(""),
     "Attribute (val) required not defined"},
    {"constants file without root", "<constants><xmlfile filename=\"noroot.xml\"/></constants>" COMPONENTS(""),
     "Node (rootnode in file @/noroot.xml) required not defined "},
    {"resolution without name", "<resolutions><r w=\"1\" h=\"1\"/></resolutions>" COMPONENTS(""),
     "Attribute (name) required not defined"},
    {"resolution size with trailing text", "<resolutions><r name=\"100%\" w=\"10 px\" h=\"1\"/></resolutions>"
     COMPONENTS(""),
     "Unknown character in expression 10 px"},
    {"resolutions fewer than the size items",
     "<constants><string name=\"__SIZE__\" param=\"Size\"/></constants><resolutions><r name=\"100%\" w=\"1\" "
     "h=\"1\"/></resolutions>" COMPONENTS(""),
     "The resolutions node doesn't match the size parameter: The number of resolutions is not the same."},
    {"resolution names out of order",
     "<constants><string name=\"__SIZE__\" param=\"Size\"/></constants><resolutions><r name=\"100%\" w=\"1\" "
     "h=\"1\"/><r name=\"200%\" w=\"2\" h=\"2\"/><r name=\"150%\" w=\"3\" h=\"3\"/></resolutions>" COMPONENTS(""),
     "The resolutions node doesn't match the size parameter: Got \"150%\" in param, \"200%\" in resolution node."},
    {"unknown style element", "<predefined-styles><foo/></predefined-styles>" COMPONENTS(""),
     "predefined-styles    - Node not existing    foo"},
    {"style without title", "<predefined-styles><predefined-style/></predefined-styles>" COMPONENTS(""),
     "Attribute (title) required not defined"},
    {"style inheriting before its parent",
     "<predefined-styles><predefined-style title=\"big:base\"/><predefined-style title=\"base\"/></predefined-styles>"
     COMPONENTS(""),
     "Style    base not found in predefined styles so big can't inherits from"},
    {"style declared twice",
     "<predefined-styles><predefined-style title=\"a\"/><predefined-style title=\"a\"/></predefined-styles>"
     COMPONENTS(""),
     "Style    a already found    in predefined styles"},
    {"both tooltip forms", "<sharedcomponents><text_tooltip/><messagemanager/></sharedcomponents>" COMPONENTS(""),
     "Can't have both \"text_tooltip\" and \"messagemanager\"."},
    {"message panel in a parent that does not exist",
     "<sharedcomponents><messagemanager parent=\"Nowhere\"/></sharedcomponents>" COMPONENTS(""),
     "Couldn't find component Nowhere (parent of messagemanager)"},
    {"action without title", COMPONENTS("") "<actions><test_action/></actions>",
     "Attribute (title) required not defined"},
    {"action without its required attribute", COMPONENTS("") "<actions><mouseboundsscroll title=\"L\"/></actions>",
     "Attribute (dragged-comp) required not defined"},
    {"action named like a component", COMPONENTS(LABEL("X")) "<actions><test_action title=\"X\"/></actions>",
     "Name already used for component X."},
    {"action named twice", COMPONENTS("") "<actions><test_action title=\"A\"/><test_action title=\"A\"/></actions>",
     "ComponentListener A already found."},
    {"connect without src", COMPONENTS("") "<actions><connect title=\"c\"/></actions>",
     "Attribute (src) required not defined"},
    {"connect from nothing", COMPONENTS("") "<actions><connect title=\"c\" src=\"none\"/></actions>",
     "Connector src (none) not found on component or listener"},
    {"connect without slot", COMPONENTS(LABEL("X")) "<actions><connect title=\"c\" src=\"X\" signal=\"s\"/></actions>",
     "Attribute (slot) required not defined"},
    {"connect to nothing",
     COMPONENTS(LABEL("X")) "<actions><connect title=\"c\" src=\"X\" signal=\"MouseDownVoid\" slot=\"SetText\" "
                            "dest=\"none\"/></actions>",
     "Component dest (none) not found on component or listener"},
    {"connect of different signatures",
     COMPONENTS(LABEL("X") LABEL("Y")) "<actions><connect title=\"c\" src=\"X\" signal=\"MouseDownVoid\" "
                                       "slot=\"SetText\" dest=\"Y\"/></actions>",
     "Cannot connect signal MouseDownVoid from component  (X) to slot SetText for component (Y)"},
    {"multi_connect with a stray child",
     COMPONENTS(LABEL("X")) "<actions><multi_connect title=\"m\" signal=\"s\" slot=\"t\"><x/></multi_connect></actions>",
     "[multi_connect] Unknown node x, or missing name attribute"},
    {"multi_connect without destination",
     COMPONENTS(LABEL("X")) "<actions><multi_connect title=\"m\" signal=\"s\" slot=\"t\"><src name=\"X\"/>"
                            "</multi_connect></actions>",
     "[multi_connect] Missing sources or destinations"},
    {"multi_connect from nothing",
     COMPONENTS(LABEL("X")) "<actions><multi_connect title=\"m\" signal=\"s\" slot=\"t\"><src name=\"none\"/>"
                            "<dest name=\"X\"/></multi_connect></actions>",
     "[multi_connect] Connector src (none) not found on component or listener"},
    {"multi-param without its bounds",
     COMPONENTS("<cpumeter title=\"M\" multi-param=\"p\" x=\"0\" y=\"0\" w=\"5\" h=\"5\"/>"),
     "Attribute (param-idx-min) required not defined"},
    {"multi-param without PARAM_IDX",
     COMPONENTS("<cpumeter title=\"M\" multi-param=\"p\" param-idx-min=\"1\" param-idx-max=\"2\" x=\"0\" y=\"0\" "
                "w=\"5\" h=\"5\"/>"),
     "PARAM_IDX need to be defined as string when using multi-param"},
    {"store page without its fonts", COMPONENTS("<pack-info-viewer title=\"P\" x=\"0\" y=\"0\" w=\"5\" h=\"5\"/>"),
     "String constant is missing : STORE_FONT"},
    {"store page without its bold font",
     "<constants><string name=\"STORE_FONT\" value=\"DejaVu Sans\"/></constants>"
     COMPONENTS("<pack-info-viewer title=\"P\" x=\"0\" y=\"0\" w=\"5\" h=\"5\"/>"),
     "String constant is missing : STORE_BOLD_FONT"},
    {"store page without its bright colour",
     "<constants><string name=\"STORE_FONT\" value=\"DejaVu Sans\"/><string name=\"STORE_BOLD_FONT\" "
     "value=\"DejaVu Sans Bold\"/><color name=\"STORE_TEXT_COLOR\" value=\"FFE6E9EC\"/></constants>"
     COMPONENTS("<pack-info-viewer title=\"P\" x=\"0\" y=\"0\" w=\"5\" h=\"5\"/>"),
     "Attribute color malformed STORE_BRIGHT_TEXT_COLOR"},
    {"list entry without param",
     COMPONENTS("<cpumeter title=\"M\" x=\"0\" y=\"0\" w=\"5\" h=\"5\"><multiple_params/></cpumeter>"),
     "Attribute (param) required not defined"},
};

class BuilderErrors : public ::testing::TestWithParam<BuilderErrorCase>
{
};

TEST_P(BuilderErrors, TheBuildFailsWithTheMessageAndLeavesTheRootAsItWas)
{
    const BuilderErrorCase& c = GetParam();
    ParameterTable parameters;
    FillParameters(parameters);
    GuiFiles files;
    files.Write("noroot.xml", "<other/>");
    const std::string path = files.Write("broken.xml", std::string("<rootnode>") + c.body + "</rootnode>");
    SmartComponent root("View Component");
    TestBuilder builder(parameters, &root);
    ASSERT_FALSE(builder.BuildUI(path, "", false));

    std::string expected = c.expected;
    if (const std::size_t at = expected.find('@'); at != std::string::npos)
        expected.replace(at, 1, files.Path().string());
    const std::string prefix = "[XML] Error on parse file " + path + " : ";
    const std::string& error = builder.GetLastError();
    ASSERT_EQ(error.rfind(prefix, 0), 0u) << error;
    // The message, then the exception's "(location:line)".
    const std::string message = error.substr(prefix.size(), error.rfind('(') - prefix.size());
    EXPECT_EQ(message, expected) << error;
    EXPECT_EQ(root.GetChildEntries().size(), 0u);
    EXPECT_EQ(root.getNumChildComponents(), 0);
    EXPECT_EQ(builder.GetContext().mComponents.size(), 1u);
    EXPECT_TRUE(builder.GetContext().mActions.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, BuilderErrors, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
});

TEST(BuilderErrorsOther, MissingFileAndMissingRootNode)
{
    ParameterTable parameters;
    GuiFiles files;
    SmartComponent root("View Component");
    TestBuilder builder(parameters, &root);
    const std::string missing = (files.Path() / "none.xml").string();
    EXPECT_FALSE(builder.BuildUI(missing, "", false));
    EXPECT_EQ(builder.GetLastError(), "[XML] File not existing " + missing);

    const std::string noRoot = files.Write("noroot.xml", "<other/>");
    EXPECT_FALSE(builder.BuildUI(noRoot, "", false));
    EXPECT_NE(builder.GetLastError().find(" : Node (rootnode) required not defined ("), std::string::npos)
        << builder.GetLastError();

    const std::string malformed = files.Write("malformed.xml", "<rootnode><components></rootnode");
    EXPECT_FALSE(builder.BuildUI(malformed, "", false));
    EXPECT_NE(builder.GetLastError().find(" : Failed to parse file: "), std::string::npos) << builder.GetLastError();
}

TEST(BuilderErrorsOther, AnUnknownConstantsElementFailsTheBuildButBuildsTheRest)
{
    ParameterTable parameters;
    GuiFiles files;
    SmartComponent root("View Component");
    TestBuilder builder(parameters, &root);
    ZephGuiTest::LogCapture log;
    const std::string path = files.Write("int.xml", "<rootnode><constants><int name=\"A\" value=\"1\"/></constants>"
                                                    COMPONENTS(LABEL("X")) "</rootnode>");
    EXPECT_FALSE(builder.BuildUI(path, "", false));
    EXPECT_TRUE(log.Contains("[XML] Constants Node not existing int title = A"));
    EXPECT_NE(builder.FindComponent("X"), nullptr);
}

} // namespace
