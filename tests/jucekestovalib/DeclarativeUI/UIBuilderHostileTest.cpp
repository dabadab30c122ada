// Hostile GUI XML: nesting past the builder's depth, includes that loop, a loop that would never
// end and a count of components past the builder's limit are refused with a clear error, and the
// failed build leaves nothing behind. Each case records how long the refusal took.

#include "BuilderTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace BuilderTest;

std::string Nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<smartcomponent title=\"n" + std::to_string(i) + "\" x=\"0\" y=\"0\" w=\"100\" h=\"100\">";
    for (int i = 0; i < depth; ++i)
        text += "</smartcomponent>";
    return text;
}

struct HostileCase
{
    const char* name;
    std::string body;
    const char* expectedPart;
};

class Hostile : public ::testing::TestWithParam<HostileCase>
{
};

TEST_P(Hostile, RefusedWithAClearErrorAndNothingHalfBuilt)
{
    const HostileCase& c = GetParam();
    ParameterTable parameters;
    GuiFiles files;
    files.Write("loop_a.xml", "<rootnode><components><xmlfile_component title=\"B\" filename=\"loop_b.xml\"/>"
                              "</components></rootnode>");
    files.Write("loop_b.xml", "<rootnode><components><xmlfile_component title=\"A\" filename=\"loop_a.xml\"/>"
                              "</components></rootnode>");
    files.Write("self_constants.xml", "<rootnode><constants><xmlfile filename=\"self_constants.xml\"/></constants>"
                                      "</rootnode>");
    files.Write("self_styles.xml", "<rootnode><predefined-styles><predef-xml-file filename=\"self_styles.xml\"/>"
                                   "</predefined-styles></rootnode>");
    const std::string path = files.Write("hostile.xml", "<rootnode>" + c.body + "</rootnode>");
    SmartComponent root("View Component");
    TestBuilder builder(parameters, &root);

    const auto start = std::chrono::steady_clock::now();
    const bool built = builder.BuildUI(path, "", false);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    RecordProperty("refusal_ms", std::to_string(ms.count()));
    std::cout << "[          ] " << c.name << " refused in " << ms.count() << " ms\n";

    EXPECT_FALSE(built);
    EXPECT_NE(builder.GetLastError().find(c.expectedPart), std::string::npos) << builder.GetLastError();
    EXPECT_EQ(root.GetChildEntries().size(), 0u);
    EXPECT_EQ(root.getNumChildComponents(), 0);
    EXPECT_EQ(builder.GetContext().mComponents.size(), 1u);
}

const std::string kTop = "<components x=\"0\" y=\"0\" w=\"100\" h=\"100\">";

std::vector<HostileCase> Cases()
{
    return {
        {"deep_nesting", kTop + Nested(200) + "</components>", "Components nested deeper than 64 levels"},
        {"include_loop", kTop + "<xmlfile_component title=\"A\" filename=\"loop_a.xml\"/></components>",
         "which is already being read (the includes loop)"},
        {"constants_include_loop",
         "<constants><xmlfile filename=\"self_constants.xml\"/></constants>" + kTop + "</components>",
         "which is already being read (the includes loop)"},
        {"styles_include_loop",
         "<predefined-styles><predef-xml-file filename=\"self_styles.xml\"/></predefined-styles>" + kTop +
             "</components>",
         "which is already being read (the includes loop)"},
        {"endless_for",
         kTop + "<for src=\"K\" from=\"0\" to=\"4000000000000\"><label title=\"c K\" x=\"0\" y=\"0\" "
                "w=\"1\" h=\"1\"/></for></components>",
         "would make more than 65536 passes"},
        {"endless_empty_for", kTop + "<for src=\"K\" from=\"0\" to=\"4000000000000\"></for></components>",
         "would make more than 65536 passes"},
        {"huge_count",
         kTop + "<for src=\"ROWN\" from=\"1\" to=\"300\"><for src=\"COLN\" from=\"1\" to=\"300\">"
                "<label title=\"c ROWN COLN\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/></for></for></components>",
         "More than 20000 components in one editor"},
        {"huge_parameter_list",
         "<constants><string name=\"PARAM_IDX\" value=\"0\"/></constants>" + kTop +
             "<cpumeter title=\"M\" multi-param=\"p PARAM_IDX\" param-idx-min=\"0\" "
             "param-idx-max=\"2000000000\" x=\"0\" y=\"0\" w=\"1\" h=\"1\"/></components>",
         "multi-param binds more than 65536 parameters"},
    };
}

INSTANTIATE_TEST_SUITE_P(Table, Hostile, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
