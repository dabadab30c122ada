/*
 * Checks the attribute helpers of the GUI XML builder stage by stage: resolving a style name,
 * finding an attribute on an element or its style, substituting string constants, and converting
 * text to checked numbers. The fixture tests share one parsed document, with a style table and
 * constants set up to match it. The substitution tests need no XML and work on plain maps.
 * Failures are compared by their exact exception text, so rewording a message in the helpers
 * breaks these tests.
 */
#include "XmlFixture.h"

#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace Kestova::JuceKestovaLib::DeclarativeUI;
using DeclarativeUITest::MessageOf;
using DeclarativeUITest::ParseXml;
using Kestova::XmlNode;

// A GUI XML fragment: one element and the style it names.
class ReaderFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The attributes are spread on purpose: "a" is on both knob and style, "s" and "n" on the
        // style alone, and "deep" only on the element that the style itself names. Adding one of
        // these names elsewhere changes what the lookup cases prove.
        document = ParseXml(R"(<rootnode>
            <style a="style-a" s="from-style" n="7" predefined-style="other"/>
            <other deep="1"/>
            <knob predefined-style="KNOB_STYLE" a="node-a" text="LABEL" w="PW / 2 + 1" frac="3.9" four="4"
                  half="0.5" big="300" minus="-1" huge="10000000000" alias="W" blank=""/>
        </rootnode>)");
        root = document->Root();
        style = root->first_node("style");
        knob = root->first_node("knob");
        // The knob names its style as KNOB_STYLE, which is no key here; only the string constant
        // leads from it to "knob-style".
        styles["knob-style"] = style;
        styles["other"] = root->first_node("other");
        // W exists as a string constant only and PW as a numeric one only, which lets the reader
        // cases tell the two tables apart.
        strings = {{"KNOB_STYLE", "knob-style"}, {"LABEL", "Cutoff"}, {"W", "100"}};
        constants = {{"PW", 100.0}};
    }

    // Owns the nodes that the raw pointers below and the style table refer to, so it has to stay
    // alive as long as they are used.
    std::unique_ptr<Kestova::XmlTextDocument> document;
    XmlNode* root = nullptr;
    XmlNode* style = nullptr;
    XmlNode* knob = nullptr;
    StyleTable styles;
    StringConstants strings;
    NumericConstants constants;
};

// Gives a missing attribute a visible text of its own, so that it can't be confused with one whose
// value is empty.
std::string ValueOrNull(const Kestova::XmlAttribute* attribute)
{
    return attribute == nullptr ? "<null>" : std::string(attribute->value(), attribute->value_size());
}

TEST_F(ReaderFixture, ElementThenStyleLookup)
{
    XmlNode* styleNode = GetStyleNode(knob->first_attribute("predefined-style"), styles, strings);
    ASSERT_EQ(styleNode, style) << "the style name is alias-substituted when the raw name is no style";
    struct Case
    {
        const char* name;
        const char* attribute;
        const XmlNode* style;
        std::string expected;
    };
    // The style is passed in explicitly, and a lookup goes no further than that one: "deep" sits
    // on "other", which the style names, and still isn't found.
    const Case cases[] = {
        {"on both: the element wins", "a", styleNode, "node-a"},
        {"only on the style", "s", styleNode, "from-style"},
        {"on neither", "zzz", styleNode, "<null>"},
        {"no style given", "s", nullptr, "<null>"},
        {"styles do not chain", "deep", styleNode, "<null>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValueOrNull(FindAttribute(c.attribute, knob, c.style)), c.expected) << c.name;

    // A null element throws even though the style passed with it does have an "a".
    EXPECT_EQ(MessageOf([&] { FindAttribute("a", nullptr, style); }), "Node null when accessing to attribute a");
    // An element without a predefined-style attribute is no error: a null attribute gives a null
    // style.
    EXPECT_EQ(GetStyleNode(nullptr, styles, strings), nullptr);
    EXPECT_EQ(GetStyleNode(style->first_attribute("predefined-style"), styles, strings), styles["other"]);
    // LABEL becomes "Cutoff", which is no style either; the message quotes the name as written in
    // the XML, not the substituted one.
    auto missing = ParseXml(R"(<x predefined-style="LABEL"/>)");
    EXPECT_EQ(MessageOf([&] { GetStyleNode(missing->Root()->first_attribute("predefined-style"), styles, strings); }),
              "Style LABEL not existing");
}

TEST(ReplaceAliases, WholeTextThenOnePassInNameOrder)
{
    struct Case
    {
        const char* name;
        StringConstants strings;
        std::string text;
        std::string expected;
    };
    // Name order decides the results. "A+1" becomes "B_x+1" at A and then "7_x+1" at B, while "xC"
    // becomes "xA" at C, after A has had its turn, and stays so. "LEFTGHT" turns into "RIGHT" at
    // LEFT, early enough for RIGHT to be replaced. A text that is a whole name takes its value at
    // once, with no pass over the result: "A" gives "B_x".
    const Case cases[] = {
        {"whole text is a name", {{"A", "B_x"}, {"B", "7"}}, "A", "B_x"},
        {"later names see text inserted by earlier ones", {{"A", "B_x"}, {"B", "7"}}, "A+1", "7_x+1"},
        {"whole-name match beats a name inside it", {{"W", "1"}, {"WIDTH", "wide"}}, "WIDTH", "wide"},
        {"inserted value not searched again for the same name", {{"A", "AA"}}, "A-A", "AA-AA"},
        {"result equal to a name becomes its value", {{"A", "B"}, {"B", "final"}, {"C", "A"}}, "xC", "xA"},
        {"a pass result that is a name is looked up", {{"P", "Q"}, {"Q", "done"}}, "P", "Q"},
        {"replacement giving exactly a name", {{"LEFT", "RI"}, {"RIGHT", "right side"}}, "LEFTGHT", "right side"},
        {"no constants", {}, "text", "text"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceAliases(c.text, c.strings), c.expected) << c.name;
}

TEST(CheckConstantsDefined, OverwritesExistingStringConstantsOnly)
{
    StringConstants strings = {{"IDX", "0"}, {"NAME", "none"}, {"PREFIX", "Osc"}};
    // IDX is overwritten before NAME is substituted, so "PREFIX IDX" gives "Osc 3"; with the old
    // value it would give "Osc 0".
    CheckConstantsDefined({{"IDX", "3"}, {"NAME", "PREFIX IDX"}}, strings);
    EXPECT_EQ(strings["IDX"], "3");
    EXPECT_EQ(strings["NAME"], "Osc 3") << "substituted with the constants as changed so far";
    // A name must already be among the string constants to be overwritten; an unknown one throws.
    EXPECT_EQ(MessageOf([&] { CheckConstantsDefined({{"MISSING", "1"}}, strings); }),
              "Constants MISSING has not be defined in constants");
    ConstantTables tables;
    tables.mStringConstants = strings;
    EXPECT_EQ(GetConstStringAlias(tables, "IDX"), "3");
    EXPECT_EQ(MessageOf([&] { GetConstStringAlias(tables, "NOPE"); }), "String constant is missing : NOPE");
}

TEST_F(ReaderFixture, TypedReadersConvertCheckAndExplain)
{
    struct Case
    {
        const char* name;
        std::function<std::string()> read;
        // Both outcomes share this field because a case either yields a value or throws.
        std::string expected; // the value read, or the exception text
    };
    // Floating-point results print with six decimals, hence "0.500000"; a byte prints as a number,
    // not as a character.
    const auto text = [](auto value) { return std::to_string(value); };
    // Limits apply to the converted value: 3.9 truncates to 3 and passes a maximum of 3, and 300
    // as a byte is 300 - 256 = 44, under 128. A default skips the check, so 99 comes back despite
    // the maximum of 3. The expected size for -1 is 2^64 - 1, which assumes a 64-bit size type.
    // The required size reader takes no style, so "n", present only there, counts as missing.
    const Case cases[] = {
        {"string constants substituted", [&] { return GetRequiredStringAttribute("text", knob, style, strings, "knob"); }, "Cutoff"},
        {"numbers are expressions over numeric constants", [&] { return text(GetIntAttribute("w", knob, style, 0, constants)); }, "51"},
        {"a string constant is no number", [&] { return text(GetIntAttribute("alias", knob, style, 0, constants)); }, "Unknown character in expression W"},
        {"empty text is no number", [&] { return text(GetIntAttribute("blank", knob, style, 0, constants)); }, "Unexpected end of expression "},
        {"numbers come from the style too", [&] { return text(GetIntAttribute("n", knob, style, 0, constants)); }, "7"},
        {"int truncates, then equal to the maximum passes", [&] { return text(GetIntAttribute("frac", knob, style, 0, constants, 3)); }, "3"},
        {"int above the maximum", [&] { return text(GetIntAttribute("four", knob, style, 0, constants, 3)); }, "attribute four too big: 4 (max 3)"},
        {"missing optional gives the default unchecked", [&] { return text(GetIntAttribute("none", knob, style, 99, constants, 3)); }, "99"},
        {"float message in %f", [&] { return text(GetFloatAttribute("half", knob, style, 0.0f, constants, 0.25f)); }, "attribute half too big: 0.500000 (max 0.250000)"},
        {"double reader", [&] { return text(GetDoubleAttribute("half", knob, style, 0.0, constants, 1.0)); }, "0.500000"},
        {"byte keeps the low 8 bits", [&] { return text(GetByteAttribute("big", knob, style, 0, constants, 128)); }, "44"},
        {"byte -1 reads 255", [&] { return text(GetByteAttribute("minus", knob, style, 0, constants, 128)); }, "attribute minus too big: 255 (max 128)"},
        {"size -1 wraps", [&] { return text(GetSizeAttribute("minus", knob, style, 0, constants)); }, "18446744073709551615"},
        {"size -1 above a maximum", [&] { return text(GetSizeAttribute("minus", knob, style, 0, constants, 10)); }, "attribute minus too big: 18446744073709551615 (max 10)"},
        {"int out of its range is refused", [&] { return text(GetIntAttribute("huge", knob, style, 0, constants)); }, "attribute huge out of range: 10000000000.000000"},
        {"required missing with owner", [&] { return text(GetRequiredIntAttribute("x", knob, style, constants, "Knob1")); }, "Knob1: Attribute (x) required not defined"},
        {"required missing without owner", [&] { return text(GetRequiredDoubleAttribute("x", knob, style, constants, "", 1.0)); }, "Attribute (x) required not defined"},
        {"required string missing", [&] { return GetRequiredStringAttribute("x", knob, style, strings, "Knob1"); }, "Knob1: Attribute (x) required not defined"},
        {"required too big names the owner", [&] { return text(GetRequiredIntAttribute("big", knob, style, constants, "Knob1", 255)); }, "Knob1: attribute big too big: 300 (max 255)"},
        {"required too big with an empty owner keeps the colon", [&] { return text(GetRequiredByteAttribute("big", knob, style, constants, "", 10)); }, ": attribute big too big: 44 (max 10)"},
        {"required float with maximum", [&] { return text(UIBuilderUtils::GetFloatAttributeWithMax("half", knob, style, constants, "K", 0.5f)); }, "0.500000"},
        {"required size reads the node alone", [&] { return text(GetRequiredSizeAttribute("n", knob, constants, "K")); }, "K: Attribute (n) required not defined"},
    };
    for (const Case& c : cases) {
        std::string result;
        // The read runs inside MessageOf, so a throwing case is turned into text and the remaining
        // cases still run.
        const std::string message = MessageOf([&] { result = c.read(); });
        // "no exception" is what MessageOf returns when nothing was thrown; only then does result
        // hold a value that was read.
        EXPECT_EQ(message == "no exception" ? result : message, c.expected) << c.name;
    }
}

} // namespace
