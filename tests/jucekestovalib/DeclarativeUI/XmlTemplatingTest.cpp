/*
 * Feeds short XML snippets to the templating walk and checks which elements reach the callback and
 * in what order, what error text comes out, and what is left in the constant tables. Most tests
 * are rows of TemplatingCase: RunCases gives each row fresh tables, RunWalk parses and walks it,
 * and Describe turns each visited element into text. Describe runs inside the callback, so the
 * recorded text shows the constants as they stood at that moment. The later tests hold on to the
 * tables, the log or the returned alias maps and inspect them after the call.
 */
#include "XmlFixture.h"

#include "basictools/expr/ArithmeticExpression.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/DeclarativeUI/XmlTemplating.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace Kestova::JuceKestovaLib::DeclarativeUI;
using DeclarativeUITest::MessageOf;
using DeclarativeUITest::NameOf;
using DeclarativeUITest::ParseXml;
using Kestova::XmlNode;

// What the callback saw of one element: its name, ":" + its "t" attribute with the string
// constants substituted, "=" + its "n" attribute evaluated over the numeric constants.
std::string Describe(const XmlNode* element, const ConstantTables& tables)
{
    std::string text = NameOf(element);
    if (const auto* t = element->first_attribute("t"))
        text += ":" + ReplaceAliases(std::string(t->value(), t->value_size()), tables.mStringConstants);
    // The string constants play no part here: a loop name inside "n" resolves only if the walk
    // also put it into the numeric table. The result is cut to a whole number, so with N = 50 the
    // text "N+1" is recorded as "=51".
    if (const auto* n = element->first_attribute("n"))
        text += "=" + std::to_string(static_cast<long long>(
                          Kestova::ArithmeticExpression::evaluate(std::string(n->value(), n->value_size()),
                                                                  tables.mConstants)));
    return text;
}

// Outcome of one walk. Both members count together: when the walk throws midway, seen still holds
// the elements visited before that point.
struct Walk
{
    std::vector<std::string> seen;
    std::string error = "no exception";
};

// The tables are taken by reference, so a caller can look at what the walk left in them.
Walk RunWalk(const std::string& children, ConstantTables& tables, int flags, const std::string& filter = "")
{
    // The walk visits the children of the node it is given, so the snippet is wrapped in one root
    // element. The title "P" is what the timing lines in the log name as the parent.
    auto document = ParseXml(R"(<panel title="P">)" + children + "</panel>");
    Walk walk;
    // The vector lives outside the guarded call, so a throw loses nothing already recorded; the
    // row where flag 4 refuses an array expects both {"c"} and an error.
    walk.error = MessageOf([&] {
        ForEachChildNode(document->Root(), tables, filter,
                         [&](XmlNode* element) { walk.seen.push_back(Describe(element, tables)); }, flags);
    });
    return walk;
}

// One row of a table test. Rows are filled by position, so a row that needs a late field must
// spell out the ones before it, which is why many carry "no exception", 0 and {} ahead of their
// constants. Moving a field would shift the meaning of the rows.
struct TemplatingCase
{
    // Printed when a check fails, as it is the only thing that tells one row from another in the
    // output.
    const char* name;
    std::string xml;
    std::vector<std::string> expected;
    std::string error = "no exception";
    int flags = kTemplatingNone;
    StringConstants strings = {};
    NumericConstants numbers = {};
    std::string filter = "";
};

// Checks every row even after one fails, since the expectations do not stop the test.
void RunCases(const std::vector<TemplatingCase>& cases)
{
    for (const TemplatingCase& c : cases) {
        // New tables for each row: array aliases stay in the tables after a walk, and a shared
        // pair would carry them into the next row.
        ConstantTables tables;
        tables.mStringConstants = c.strings;
        tables.mConstants = c.numbers;
        const Walk walk = RunWalk(c.xml, tables, c.flags, c.filter);
        EXPECT_EQ(walk.error, c.error) << c.name;
        EXPECT_EQ(walk.seen, c.expected) << c.name;
    }
}

TEST(XmlTemplating, ForLoops)
{
    // With N = 2 the bounds N-1 and N*3/2+0.9 give 1 and 3.9, cut to 1 and 3, so three elements
    // are seen. The numeric constant NO = 0.2 is likewise cut to 0 and makes the loop exclusive,
    // which drops the end value. From 0 to 5 in steps of 2 gives 0, 2, 4; those three values are
    // what the second source's four are compared with in the count error. The step is written as a
    // positive number for descending loops as well: 5 to 1 by 2 gives 5, 3, 1.
    RunCases({
        {"inclusive 1 to 3", R"(<for src="I" from="1" to="3"><c t="x I"/></for>)", {"c:x 1", "c:x 2", "c:x 3"}},
        {"exclusive", R"(<for src="I" from="1" to="3" inclusive="0"><c t="I"/></for>)", {"c:1", "c:2"}},
        {"exclusive through a numeric constant", R"(<for src="I" from="1" to="3" inclusive="NO"><c t="I"/></for>)",
         {"c:1", "c:2"}, "no exception", 0, {}, {{"NO", 0.2}}},
        {"exclusive from equal to to gives nothing", R"(<for src="I" from="2" to="2" inclusive="0"><c/></for>)", {}},
        {"descending", R"(<for src="I" from="3" to="1"><c t="I"/></for>)", {"c:3", "c:2", "c:1"}},
        {"bounds are expressions, truncated", R"(<for src="I" from="N-1" to="N*3/2+0.9"><c t="I"/></for>)", {"c:1", "c:2", "c:3"},
         "no exception", 0, {}, {{"N", 2.0}}},
        {"lower-case letters, to follows from's case", R"(<for src="L" from="a" to="E"><c t="L"/></for>)",
         {"c:a", "c:b", "c:c", "c:d", "c:e"}},
        {"upper-case letters", R"(<for src="L" from="B" to="d"><c t="L"/></for>)", {"c:B", "c:C", "c:D"}},
        {"step 2 that misses to stops before passing it", R"(<for src="I" from="0" to="5" inc="2"><c t="I"/></for>)",
         {"c:0", "c:2", "c:4"}},
        {"descending step 2", R"(<for src="I" from="5" to="1" inc="2"><c t="I"/></for>)", {"c:5", "c:3", "c:1"}},
        {"two sources in step", R"(<for src="I" from="1" to="3" src2="J" from2="a" to2="c"><c t="I J"/></for>)",
         {"c:1 a", "c:2 b", "c:3 c"}},
        {"numeric constants on", R"(<for src="I" from="1" to="3"><c n="I*10"/></for>)", {"c=10", "c=20", "c=30"},
         "no exception", kNumericConstants},
        {"nested loops, depth first", R"(<for src="I" from="1" to="2"><a t="I"/><for src="J" from="1" to="2"><b t="I.J"/></for></for>)",
         {"a:1", "b:1.1", "b:1.2", "a:2", "b:2.1", "b:2.2"}},
        {"counts must agree", R"(<for src="I" from="1" to="3" src2="J" from2="1" to2="4"><c/></for>)", {},
         "<for>: All src must have the same number of values (4 values for J conflicts with 3 for previous srcs."},
        {"count with a step", R"(<for src="I" from="0" to="5" inc="2" src2="J" from2="1" to2="4"><c/></for>)", {},
         "<for>: All src must have the same number of values (4 values for J conflicts with 3 for previous srcs."},
        {"no source", R"(<for from="1" to="2"><c/></for>)", {}, "<for>: requires at least one src."},
        {"first source without to", R"(<for src="I" from="1"><c/></for>)", {}, "<for>: src needs from and to."},
        {"second source without from", R"(<for src="I" from="1" to="2" src2="J" to2="3"><c/></for>)", {},
         "<for>: src2 needs from2 and to2."},
        {"step below 1 is refused", R"(<for src="I" from="1" to="2" inc="0"><c/></for>)", {}, "<for>: inc must be at least 1."},
        {"bad inclusive", R"(<for src="I" from="1" to="2" inclusive="yes"><c/></for>)", {},
         "Invalid argument for attribute inclusive in node inclusive: required 0 or 1 instead of : yes"},
        {"name inside an existing constant", R"(<for src="I" from="1" to="2"><c/></for>)", {},
         "Conflict in constant names in <for> node (one is a substring of the other): I vs WIDTH ", 0, {{"WIDTH", "10"}}},
        {"existing string constant", R"(<for src="I" from="1" to="2"><c/></for>)", {}, "<for>: constant I must not exist !!",
         0, {{"I", "x"}}},
        {"existing numeric constant with numeric constants on", R"(<for src="I" from="1" to="2"><c/></for>)", {},
         "<for>: constant I must not exist !", kNumericConstants, {}, {{"I", 1.0}}},
        {"existing numeric constant with numeric constants off", R"(<for src="I" from="1" to="2"><c t="I"/></for>)",
         {"c:1", "c:2"}, "no exception", 0, {}, {{"I", 1.0}}},
        {"bound is not a number", R"(<for src="I" from="1" to="W"><c/></for>)", {}, "Unknown character in expression W"},
    });
}

// An if accepts only 0 or 1 after truncation, unless positive_or_negative is present; the presence
// alone matters, as the rows give it "0" and an empty value. A with takes either a string or a
// double for each source, and its names follow the same conflict rules as loop names.
TEST(XmlTemplating, ConditionsAndBlocks)
{
    // In the row that defines both kinds, "Osc LABEL" becomes "Osc 1" through the string table,
    // while PW/2 is evaluated to 50 and N+1 then gives 51. The numeric constant is created
    // although the row sets no flags. The double text goes straight to the evaluator, so a string
    // constant named in it is an unknown word there. In the filter row the for and if are expanded
    // although their names do not match; the filter decides only which elements reach the
    // callback.
    RunCases({
        {"if 0 skips", R"(<a/><if constant="0"><b/></if><c/>)", {"a", "c"}},
        {"if 1 walks", R"(<if constant="1"><b/></if>)", {"b"}},
        {"if truncates", R"(<if constant="1.7"><b/></if>)", {"b"}},
        {"if through a string constant", R"(<if constant="ON"><b/></if>)", {"b"}, "no exception", 0, {{"ON", "1"}}},
        {"if over a numeric constant", R"(<if constant="FLAG - 1"><b/></if>)", {}, "no exception", 0, {}, {{"FLAG", 1.0}}},
        {"if 2 is refused", R"(<if constant="2"><b/></if>)", {}, "<if>: constant must evaluate to 0 or 1."},
        {"if without constant", R"(<if><b/></if>)", {}, "if: Attribute (constant) required not defined"},
        {"positive_or_negative -1 skips", R"(<if constant="-1" positive_or_negative="0"><b/></if>)", {}},
        {"positive_or_negative 2 walks", R"(<if constant="2" positive_or_negative=""><b/></if>)", {"b"}},
        {"with defines both kinds", R"(<with src="NAME" string="Osc LABEL" src2="N" double2="PW/2"><c t="NAME" n="N+1"/></with>)",
         {"c:Osc 1=51"}, "no exception", 0, {{"LABEL", "1"}}, {{"PW", 100.0}}},
        {"with double is not alias-substituted", R"(<with src="N" double="LABEL"><c/></with>)", {},
         "Unknown character in expression LABEL", 0, {{"LABEL", "1"}}},
        {"with without src just walks", R"(<with><c/></with>)", {"c"}},
        {"with both values", R"(<with src="A" string="1" double="2"><c/></with>)", {}, "<with>: src can't have both string and double."},
        {"with second source without value", R"(<with src="A" string="1" src2="B"><c/></with>)", {},
         "<with>: src2 needs string2 or double2."},
        {"with existing string constant", R"(<with src="LABEL" string="x"><c/></with>)", {},
         "<with>: constant LABEL must not exist !!", 0, {{"LABEL", "1"}}},
        {"with existing numeric constant", R"(<with src="PW" double="1"><c/></with>)", {}, "<with>: constant PW must not exist !",
         0, {}, {{"PW", 100.0}}},
        {"with overlapping an existing name", R"(<with src="LABEL2" string="x"><c/></with>)", {},
         "Conflict in constant names in <with> node (one is a substring of the other): LABEL2 vs LABEL ", 0, {{"LABEL", "1"}}},
        {"with sources compared with each other", R"(<with src="AB" string="1" src2="A" string2="2"><c/></with>)", {},
         "Conflict in constant names in <with> node (one is a substring of the other): A vs AB "},
        {"with inside for", R"(<for src="I" from="1" to="2"><with src="X" string="I-I"><c t="X"/></with></for>)", {"c:1-1", "c:2-2"}},
        {"filter passes matching elements and still expands", R"(<for src="I" from="1" to="2"><connect t="I"/><other/></for><connect t="z"/><if constant="1"><connect t="if"/></if>)",
         {"connect:1", "connect:2", "connect:z", "connect:if"}, "no exception", 0, {}, {}, "connect"},
    });
}

// Unlike a loop, an array does not create its string aliases: each src must already be a string
// constant, so the rows declare theirs, often with an empty value.
TEST(XmlTemplating, Arrays)
{
    // The starting value "0" does not show up in the expected results, because the alias is
    // overwritten before the first child is visited.
    const StringConstants idx = {{"IDX", "0"}};
    // Each item makes a duplicate of its own, and values carry over between duplicates. With P
    // from 1 to 2 and two items there are four: the first sets only NAME, the second builds OTHER
    // from it, and the third has the new NAME beside the old OTHER, "n 2|o n 1". A pair inside one
    // item gives a single duplicate, where B may already use A. In the group row the array
    // finishes first, so the group's own series runs with IDX at its last value, 2. Letters stop
    // at Z: from Y, a third position has no letter left.
    RunCases({
        {"one series, children in turn", R"(<array><replace src="IDX" from="1" to="3"/><c t="a IDX"/><d t="b IDX"/></array>)",
         {"c:a 1", "d:b 1", "c:a 2", "d:b 2", "c:a 3", "d:b 3"}, "no exception", 0, idx},
        {"two replaces give two series, not their product",
         R"(<array><replace src="IDX" from="1" to="2"/><replace src="IDX" from="5" to="6"/><c t="IDX"/></array>)",
         {"c:1", "c:2", "c:5", "c:6"}, "no exception", 0, idx},
        {"descending series counts down", R"(<array><replace src="IDX" from="3" to="1"/><c t="IDX"/></array>)",
         {"c:3", "c:2", "c:1"}, "no exception", 0, idx},
        {"letter series keeps its case", R"(<array><replace src="IDX" from="B" to="D"/><c t="IDX"/></array>)",
         {"c:B", "c:C", "c:D"}, "no exception", 0, idx},
        {"further sources: numeric and letter offsets",
         R"(<array><replace src="IDX" from="a" to="c" src2="N" from2="10" src3="U" from3="X"/><c t="IDX N U"/></array>)",
         {"c:a 10 X", "c:b 11 Y", "c:c 12 Z"}, "no exception", 0, {{"IDX", ""}, {"N", ""}, {"U", ""}}},
        {"letter offset past z", R"(<array><replace src="IDX" from="a" to="c" src2="U" from2="Y"/><c/></array>)", {},
         "Can't use letters in array node because it would go after Z.", 0, {{"IDX", ""}, {"U", ""}}},
        {"letter offset before a is refused too", R"(<array><replace src="IDX" from="c" to="a" src2="U" from2="a"/><c/></array>)", {},
         "Can't use letters in array node because it would go after Z.", 0, {{"IDX", ""}, {"U", ""}}},
        {"items accumulate per position",
         R"(<array><replace src="P" from="1" to="2"><item src="NAME" dest="n P"/><item src="OTHER" dest="o NAME"/></replace><c t="NAME|OTHER"/></array>)",
         {"c:n 1|", "c:n 1|o n 1", "c:n 2|o n 1", "c:n 2|o n 2"}, "no exception", 0, {{"P", ""}, {"NAME", ""}, {"OTHER", ""}}},
        {"item pairs", R"(<array><replace src="P" from="1" to="1"><item src="A" dest="x" src2="B" dest2="y A"/></replace><c t="A B"/></array>)",
         {"c:x y x"}, "no exception", 0, {{"P", ""}, {"A", ""}, {"B", ""}}},
        {"item without dest", R"(<array><replace src="P" from="1" to="1"><item src="A"/></replace><c/></array>)", {},
         "Attribute (dest) required not defined", 0, {{"P", ""}, {"A", ""}}},
        {"item without src", R"(<array><replace src="P" from="1" to="1"><item dest="A"/></replace><c/></array>)", {},
         "Attribute (src) required not defined", 0, {{"P", ""}}},
        {"item pair without dest2", R"(<array><replace src="P" from="1" to="1"><item src="A" dest="1" src2="B"/></replace><c/></array>)", {},
         "Attribute (dest2) required not defined", 0, {{"P", ""}, {"A", ""}, {"B", ""}}},
        {"alias that is no string constant", R"(<array><replace src="IDX" from="1" to="1"/><c/></array>)", {},
         "Constants IDX has not be defined in constants"},
        {"groups are templates of their own; the array hands its groups on",
         R"(<array><replace src="IDX" from="1" to="2"/><c t="IDX"/><group><replace src="G" from="5" to="6"/><g t="G IDX"/></group></array>)",
         {"c:1", "group", "c:2", "group", "g:5 2", "g:6 2"}, "no exception", 0, {{"IDX", ""}, {"G", ""}}},
        {"a child after a group", R"(<array><group><c/></group><c/></array>)", {},
         "Group failed in array: as soon as there is a group, we cant have different children - move it to a group wihtout replace"},
        {"templating inside an array reaches the callback as is",
         R"(<array><replace src="IDX" from="1" to="1"/><for src="I" from="1" to="2"><c/></for></array>)", {"for"}, "no exception", 0, idx},
        {"the node form: replace among the walked node's children",
         R"(<replace src="IDX" from="1" to="2"/><c t="IDX"/><if constant="0"><d/></if>)", {"c:1", "if", "c:2", "if"}, "no exception", 0, idx},
        {"the node form beside a for", R"(<replace src="IDX" from="1" to="2"/><for src="I" from="1" to="2"><c/></for>)", {},
         "Can't mix <for> and <replace> inside the same node", 0, idx},
        {"arrays refused by flag 4", R"(<c/><array><replace src="IDX" from="1" to="1"/><d/></array>)", {"c"},
         "<array> and <replace> nodes are not supported in this context. Use <for> instead.", kNoArrays, idx},
        {"the node form refused by flag 4", R"(<group><d/></group>)", {},
         "<array> and <replace> nodes are not supported in this context. Use <for> instead.", kNoArrays | kNumericConstants},
        {"for and with still work under flag 4", R"(<for src="I" from="1" to="2"><with src="X" double="I*2"><c n="X"/></with></for>)",
         {"c=2", "c=4"}, "no exception", kNoArrays | kNumericConstants},
        {"numeric aliases become numeric constants", R"(<array><replace src="IDX" from="1" to="2"/><c n="IDX*3"/></array>)",
         {"c=3", "c=6"}, "no exception", kNumericConstants, idx},
        {"a series too long to hold", R"(<array><replace src="IDX" from="0" to="1000000000"/><c/></array>)", {},
         "Array node array would make more than 65536 duplicates.", 0, idx},
        {"filter applies to array children", R"(<array><replace src="IDX" from="1" to="2"/><connect t="IDX"/><c/></array>)",
         {"connect:1", "connect:2"}, "no exception", 0, idx, {}, "connect"},
    });
}

// Names made by for and with last only as long as their block, while array aliases keep the last
// value written. Code that walks one table several times depends on both halves.
TEST(XmlTemplating, ScopedConstantsGoAndArrayAliasesStay)
{
    ConstantTables tables;
    // Only the array alias is declared beforehand; declaring R, J, S or D here would make the walk
    // refuse them as existing constants.
    tables.mStringConstants = {{"IDX", "0"}};
    const Walk walk = RunWalk(R"(<for src="R" from="1" to="3" src2="J" from2="4" to2="6"><c t="R"/></for>
        <with src="S" string="s" src2="D" double2="2"><c t="S"/></with>
        <array><replace src="IDX" from="1" to="3"/><c t="IDX"/></array>)",
                              tables, kNumericConstants);
    // Stops the test on an error, because the tables after a broken walk would say nothing about
    // normal cleanup.
    ASSERT_EQ(walk.error, "no exception");
    // Three elements from the loop, one from the with and three from the array.
    EXPECT_EQ(walk.seen.size(), 7u);
    EXPECT_EQ(tables.mStringConstants, (StringConstants{{"IDX", "3"}})) << "loop and block names removed; alias keeps its last value";
    EXPECT_EQ(tables.mConstants, (NumericConstants{{"IDX", 3.0}})) << "numeric alias created and kept";
}

// Calls the expansion step directly, without a walk, to check the pairs it returns: an alias map
// and the node whose children are to be visited with it.
TEST(XmlTemplating, ListOfAliasMaps)
{
    // The array is the document's root here, so no wrapping panel is needed.
    auto document = ParseXml(R"(<array><replace src="I" from="2" to="1" src2="K" from2="10"/><c/><group><d/></group></array>)");
    XmlNode* array = document->Root();
    const ArrayDuplicates duplicates = ReplaceNodeGetListOfAliasMap(array, {});
    // Two duplicates for the series 2, 1 and one for the group. The checks below index into the
    // list, so a wrong size has to end the test.
    ASSERT_EQ(duplicates.size(), 3u);
    EXPECT_EQ(duplicates[0].first, (AliasMap{{"I", "2"}, {"K", "11"}})) << "the further source counts up while the main counts down";
    EXPECT_EQ(duplicates[1].first, (AliasMap{{"I", "1"}, {"K", "12"}}));
    // The node tells whose children serve as the template: the array itself for its own series,
    // the group element for the last entry.
    EXPECT_EQ(duplicates[0].second, array);
    EXPECT_TRUE(duplicates[2].first.empty()) << "a group without replace yields one duplicate";
    EXPECT_EQ(NameOf(duplicates[2].second), "group");
}

// Checks the log texts word for word, so a change of wording in the templating code has to be
// repeated here.
TEST(XmlTemplating, ArrayAndTimingLogLines)
{
    // Created before the walk, as the lines are written while it runs.
    ZephGuiTest::LogCapture log;
    ConstantTables tables;
    tables.mStringConstants = {{"IDX", "0"}, {"NAME", ""}};
    // The first array and the loop carry titles and are looked up by them in the timing lines; the
    // second array has none and is there for its item.
    const Walk walk = RunWalk(R"(<array title="knobs"><replace src="IDX" from="1" to="2"/><c/></array>
        <array><replace src="IDX" from="7" to="7"><item src="NAME" dest="k IDX"/></replace><c/></array>
        <for title="rows" src="R" from="1" to="1"><c/></for>)",
                              tables, kTimeArrays);
    ASSERT_EQ(walk.error, "no exception");
    const std::vector<std::string> messages = log.Messages();
    // Compares whole messages. The timing lines are looked up with Contains instead, which matches
    // a part, since the text after their last colon is not fixed by this test.
    const auto has = [&](const std::string& text) {
        return std::find(messages.begin(), messages.end(), text) != messages.end();
    };
    EXPECT_TRUE(has("[XML] Array - Duplicate node - No item - Add one duplicate. Src = IDX Dest = 1"));
    EXPECT_TRUE(has("[XML] Array - Duplicate node - No item - Add one duplicate. Src = IDX Dest = 2"));
    EXPECT_TRUE(has("[XML] Array - Duplicate node 2 times."));
    // The line shows dest as written in the XML, "k IDX"; the substituted value, "k 7", is checked
    // in the table at the end.
    EXPECT_TRUE(has("[XML] Array - Duplicate node - Item - Add one duplicate. Src = NAME Dest = k IDX"));
    EXPECT_TRUE(has("[XML] Array - Duplicate node 1 times."));
    EXPECT_TRUE(log.Contains("Build Array knobs - parent : P : ")) << "titled array timed";
    EXPECT_TRUE(log.Contains("Build Array rows - parent : P : ")) << "titled for timed under the same label";
    EXPECT_EQ(tables.mStringConstants.at("NAME"), "k 7");
}

// Walks with nothing but a pair of tables, no builder context, and expects both to be empty again
// afterwards.
TEST(XmlTemplating, ActionsWalkNeedsOnlyTheConstantTables)
{
    // The parameter model's actions file: fresh tables, arrays refused, numbers as constants.
    auto document = ParseXml(R"(<rootnode><for src="V" from="1" to="2"><reset param="Osc V" n="V"/></for></rootnode>)");
    ConstantTables tables;
    std::vector<std::string> seen;
    ForEachChildNodeWithConstants(
        document->Root(), tables,
        [&](XmlNode* element) {
            // The two attributes read different tables: param takes V from the string constants
            // and n takes it from the numeric ones. Without kNumericConstants the second lookup
            // would not find V.
            seen.push_back(GetRequiredStringAttribute("param", element, nullptr, tables.mStringConstants, "reset") + "=" +
                           std::to_string(GetIntAttribute("n", element, nullptr, 0, tables.mConstants)));
        },
        kNumericConstants | kNoArrays);
    EXPECT_EQ(seen, (std::vector<std::string>{"Osc 1=1", "Osc 2=2"}));
    EXPECT_TRUE(tables.mConstants.empty());
    EXPECT_TRUE(tables.mStringConstants.empty());
}

// The same walk accepts a BuilderContext in place of bare tables, and the callback reads the
// loop's constants from that context.
TEST(XmlTemplating, TheEditorWalksWithItsBuilderContext)
{
    auto document = ParseXml(R"(<components><for src="I" from="1" to="2"><knob title="Knob I" x="I*10"/></for></components>)");
    BuilderContext context;
    context.mConstants["PW"] = 200.0;
    std::vector<std::string> seen;
    ForEachChildNodeWithConstants(
        document->Root(), context,
        [&](XmlNode* element) {
            // In the first pass "Knob I" becomes "Knob 1" and I*10 evaluates to 10, giving "Knob
            // 1@10".
            seen.push_back(GetRequiredStringAttribute("title", element, nullptr, context.mStringConstants, "knob") + "@" +
                           std::to_string(GetIntAttribute("x", element, nullptr, 0, context.mConstants)));
        },
        kNumericConstants | kTimeArrays);
    EXPECT_EQ(seen, (std::vector<std::string>{"Knob 1@10", "Knob 2@20"}));
    EXPECT_EQ(context.mConstants, (NumericConstants{{"PW", 200.0}}));
}

} // namespace
