/*
 * Checks how XML attributes are read as booleans, required strings and version triples, and pins
 * the exact error messages. Small XML snippets are parsed, one reading function is called, and its
 * value or its exception text is turned into a string, so success and failure fit in the same
 * table column. The version table runs twice, the second time under a locale with a decimal comma,
 * to show that parsing does not depend on the locale.
 */
#include "XmlTestSupport.h"

#include "basictools/xml/XmlTools.h"

#include "../strings/ScopedCommaLocale.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Kestova;
using namespace ZephTest;

TEST(XmlParseBool, Table)
{
    struct Case
    {
        const char* value;
        const char* expected; // "true", "false" or the error message
    };
    // Only the exact texts "0" and "1" are accepted. " 1" and "01" would pass a numeric
    // conversion, yet they must be refused, and the message repeats the raw value with its blank.
    const Case cases[] = {
        {"0", "false"},
        {"1", "true"},
        {"true", "Invalid argument for attribute a in node n: required 0 or 1 instead of : true"},
        {"", "Invalid argument for attribute a in node n: required 0 or 1 instead of : "},
        {" 1", "Invalid argument for attribute a in node n: required 0 or 1 instead of :  1"},
        {"01", "Invalid argument for attribute a in node n: required 0 or 1 instead of : 01"},
        {"2", "Invalid argument for attribute a in node n: required 0 or 1 instead of : 2"},
    };
    for (const Case& c : cases) {
        std::string result;
        // When ParseBool throws, the assignment inside the lambda is never reached and result
        // stays empty; that is how the next line chooses between value and message.
        const std::string message = MessageOf([&] { result = xml_tools::ParseBool(c.value, "a", "n") ? "true" : "false"; });
        EXPECT_EQ(result.empty() ? message : result, c.expected) << "value '" << c.value << "'";
    }
}

TEST(XmlGetBoolAttribute, PlainConstantsAndSubstitutions)
{
    auto document = ParseXml(R"(<n on="1" off="0" word="true" half="HALF" tiny="TINY" big="BIG" neg="NEG" sub="$X" />)");
    const XmlNode* node = document->Root();
    // Values on both sides of one half, a negative one and one that rounds past 1, so the rounding
    // is tested before the check for 0 or 1.
    const xml_tools::Constants constants{{"HALF", 0.6}, {"TINY", 0.4}, {"BIG", 1.5}, {"NEG", -0.3}, {"ONE", 1.0}};
    const xml_tools::Substitutions substitutions{{"$X", "ONE"}};
    auto attribute = [&](const char* name) { return node->first_attribute(name); };
    // Gives "true" or "false" when the call returns and the exception message when it throws, so
    // one expected string covers both outcomes.
    auto read = [&](auto&& function) {
        std::string result;
        const std::string message = MessageOf([&] { result = function() ? "true" : "false"; });
        return result.empty() ? message : result;
    };

    struct Case
    {
        const char* name;
        std::string result;
        const char* expected;
    };
    // The reads run while this table is being built; the loop below only compares stored strings.
    // For "sub" the chain is "$X" to "ONE" to 1.0 to true. BIG is 1.5 and rounds to 2, so its
    // message shows the rounded 2 and not the constant's name. A value that is no constant falls
    // back to the plain 0 or 1 check, which is why "off" still works and "true" is reported as
    // written.
    const Case cases[] = {
        {"plain 1", read([&] { return xml_tools::GetBoolAttribute(attribute("on"), "n"); }), "true"},
        {"plain 0", read([&] { return xml_tools::GetBoolAttribute(attribute("off"), "n"); }), "false"},
        {"plain word", read([&] { return xml_tools::GetBoolAttribute(attribute("word"), "n"); }),
         "Invalid argument for attribute word in node n: required 0 or 1 instead of : true"},
        {"absent", read([&] { return xml_tools::GetBoolAttribute(nullptr, "n"); }), "Attribute empty for node n"},
        {"constant 0.6 rounds to 1", read([&] { return xml_tools::GetBoolAttribute(attribute("half"), "n", constants); }),
         "true"},
        {"constant 0.4 rounds to 0", read([&] { return xml_tools::GetBoolAttribute(attribute("tiny"), "n", constants); }),
         "false"},
        {"constant -0.3 rounds to 0", read([&] { return xml_tools::GetBoolAttribute(attribute("neg"), "n", constants); }),
         "false"},
        {"constant 1.5 rounds to 2", read([&] { return xml_tools::GetBoolAttribute(attribute("big"), "n", constants); }),
         "Invalid argument for attribute big in node n: required 0 or 1 instead of : 2"},
        {"constants, absent", read([&] { return xml_tools::GetBoolAttribute(nullptr, "n", constants); }),
         "Attribute empty for node n"},
        {"substituted to constant",
         read([&] { return xml_tools::GetBoolAttribute(attribute("sub"), "n", constants, substitutions); }), "true"},
        {"substitutions, plain 0",
         read([&] { return xml_tools::GetBoolAttribute(attribute("off"), "n", constants, substitutions); }), "false"},
        {"substitutions, not a constant reports the raw value",
         read([&] { return xml_tools::GetBoolAttribute(attribute("word"), "n", constants, substitutions); }),
         "Invalid argument for attribute word in node n: required 0 or 1 instead of : true"},
        {"substitutions, absent",
         read([&] { return xml_tools::GetBoolAttribute(nullptr, "n", constants, substitutions); }),
         "Attribute empty for node n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.name;
}

TEST(XmlRequiredAttribute, ValuesAndMessages)
{
    // The two names differ only in case and have different values, so a lookup that ignored case
    // would return the wrong one. An attribute that is present but empty counts as defined.
    auto document = ParseXml(R"(<n Name="upper" name="lower" empty=""/>)");
    const XmlNode* node = document->Root();
    EXPECT_EQ(xml_tools::GetRequiredAttribute(node, "name"), "lower");
    EXPECT_EQ(xml_tools::GetRequiredAttribute(node, "Name"), "upper");
    EXPECT_EQ(xml_tools::GetRequiredAttribute(node, "empty"), "");
    EXPECT_EQ(MessageOf([&] { xml_tools::GetRequiredAttribute(node, "x"); }), "Attribute (x) required not defined");
    EXPECT_EQ(MessageOf([&] { xml_tools::GetRequiredAttribute(node, "NAME"); }), "Attribute (NAME) required not defined");

    // The message is put together from the context, a colon, the fixed text and the caller's file
    // and line in brackets.
    try {
        xml_tools::CheckRequiredAttribute(nullptr, "caller/File.cpp", 42, "x", "Reading knob");
        FAIL() << "no exception";
    } catch (const CException& e) {
        EXPECT_STREQ(e.what(), "Reading knob: Attribute (x) required not defined(caller/File.cpp:42)");
    }
    // With an empty context the leading colon and blank must disappear as well.
    try {
        xml_tools::CheckRequiredAttribute(nullptr, "caller/File.cpp", 7, "x", "");
        FAIL() << "no exception";
    } catch (const CException& e) {
        EXPECT_STREQ(e.what(), "Attribute (x) required not defined(caller/File.cpp:7)");
    }
    // A non-null attribute passes, and the remaining arguments only matter for the message.
    EXPECT_NO_THROW(xml_tools::CheckRequiredAttribute(node->first_attribute(), "f", 1, "Name", "c"));
}

TEST(XmlAttributeNameForId, Table)
{
    // The valid ids run from 0 to 3; the first id on either side of that range must throw and name
    // the id.
    EXPECT_EQ(xml_tools::GetAttributeNameForId(0), "item");
    EXPECT_EQ(xml_tools::GetAttributeNameForId(1), "path");
    EXPECT_EQ(xml_tools::GetAttributeNameForId(2), "id");
    EXPECT_EQ(xml_tools::GetAttributeNameForId(3), "name");
    EXPECT_EQ(MessageOf([] { xml_tools::GetAttributeNameForId(4); }), "Attribute name not defined for id 4");
    EXPECT_EQ(MessageOf([] { xml_tools::GetAttributeNameForId(-1); }), "Attribute name not defined for id -1");
}

namespace {

// Turns every outcome of ReadVersionAttribute into one string: "major,minor,patch" on success, or
// the kind of exception followed by its message.
std::string ReadVersion(const std::string& element)
{
    auto document = ParseXml(element);
    // Start values that no table row expects, so a part that was never written would show up as
    // -9.
    std::int32_t major = -9, minor = -9, patch = -9;
    try {
        xml_tools::ReadVersionAttribute(document->Root(), major, minor, patch);
    } catch (const CException& e) {
        const std::string text = e.what();
        // Cuts the message at its last opening bracket, because the source location that follows
        // would change whenever the throwing code moves.
        return "CException: " + text.substr(0, text.rfind('('));
    } catch (const std::invalid_argument& e) {
        return std::string("invalid_argument: ") + e.what();
    } catch (const std::out_of_range& e) {
        return std::string("out_of_range: ") + e.what();
    }
    return std::to_string(major) + "," + std::to_string(minor) + "," + std::to_string(patch);
}

// One XML element and the string ReadVersion must produce for it.
struct VersionCase
{
    const char* element;
    const char* expected;
};

// The parts follow stoi rules: leading blanks and a sign are allowed and reading stops at the
// first non-digit, so " 1.+2.-3x" gives 1, 2, -3. A fourth part is ignored. Too few dots is a
// CException, a part without digits is invalid_argument, and 2147483648, one above the 32-bit
// maximum, is out_of_range.
const VersionCase kVersionCases[] = {
    {R"(<n version="1.2.3"/>)", "1,2,3"},
    {R"(<n version="2.3.4"/>)", "2,3,4"},
    {R"(<n version="1.2.3.4"/>)", "1,2,3"},
    {R"(<n version=" 1.+2.-3x"/>)", "1,2,-3"},
    {R"(<n version="10.20.30"/>)", "10,20,30"},
    {R"(<n version="-2147483648.0.2147483647"/>)", "-2147483648,0,2147483647"},
    {R"(<n version="1"/>)", "CException: Version without . : 1"},
    {R"(<n version="1.2"/>)", "CException: Version without 2 . : 1.2"},
    {R"(<n/>)", "CException: Attribute (version) required not defined"},
    {R"(<n version="a.2.3"/>)", "invalid_argument: invalid stoi argument"},
    {R"(<n version="1..3"/>)", "invalid_argument: invalid stoi argument"},
    {R"(<n version="1.2."/>)", "invalid_argument: invalid stoi argument"},
    {R"(<n version="- 1.2.3"/>)", "invalid_argument: invalid stoi argument"},
    {R"(<n version="2147483648.0.0"/>)", "out_of_range: stoi argument out of range"},
    {R"(<n version="1.99999999999999999999999.0"/>)", "out_of_range: stoi argument out of range"},
};

} // namespace

TEST(XmlReadVersionAttribute, Table)
{
    for (const VersionCase& c : kVersionCases)
        EXPECT_EQ(ReadVersion(c.element), c.expected) << c.element;
}

TEST(XmlReadVersionAttribute, CommaDecimalLocaleDoesNotChangeResults)
{
    // Must exist before the first read and live until the loop ends; its destructor puts the "C"
    // locale back for the tests that follow.
    const ScopedCommaLocale locale;
    if (!locale.Active())
        GTEST_SKIP() << "no comma-decimal locale available";
    // The same table and the same expectations as in the test above, so any difference can only
    // come from the locale.
    for (const VersionCase& c : kVersionCases)
        EXPECT_EQ(ReadVersion(c.element), c.expected) << c.element << " under " << locale.Name();
}
