/*
 * Compares printed XML byte for byte: indentation, escaping, the choice of quotes and the output
 * for the different node kinds. Documents are either built with the helper functions or parsed
 * from a snippet, then printed to a string, a stream or a file. The last test writes a file and
 * reads it back, which shows that the escapes restore the original value.
 */
#include "XmlTestSupport.h"

#include "basictools/xml/XmlTools.h"

#include <gtest/gtest.h>
#include <utf8.h>

#include <sstream>

using namespace Kestova;
using namespace ZephTest;

namespace {

// Prints into a fresh string. By default the flags are 0, which means indenting with tabs, and the
// depth is 0.
std::string Printed(const XmlNode* node, int flags = 0, int depth = 0)
{
    std::string out;
    xml_tools::PrintNode(out, node, flags, depth);
    return out;
}

} // namespace

TEST(XmlPrint, DeclarationAndRootDocumentIsByteExact)
{
    auto document = std::make_unique<XmlDocument>();
    XmlNode* root = xml_tools::AddDeclarationAndRoot(document.get());
    ASSERT_NE(root, nullptr);
    xml_tools::AppendChildNodeWithAttributes(*document, "entry", root, "name", "a", "value", "1");
    XmlNode* group = xml_tools::AppendChildNode(*document, "group", root);
    XmlNode* item = xml_tools::AppendChildNode(*document, "item", group);
    xml_tools::AddAttribute(*document, item, "path", "x\ny");
    XmlNode* valued = xml_tools::AppendChildNode(*document, "note", root);
    // rapidxml stores only the pointer given to value(), which is fine for a literal because it
    // lives as long as the program.
    valued->value("caf\xC3\xA9 <1>");

    // The extra line feed at the end belongs to the document node itself; printing a single
    // element does not add it. Characters beyond ASCII become hexadecimal references, so the bytes
    // C3 A9 are printed as "&#xe9;", while a line feed becomes the decimal "&#10;".
    EXPECT_EQ(Printed(document.get()), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                       "<rootnode>\n"
                                       "\t<entry name=\"a\" value=\"1\"/>\n"
                                       "\t<group>\n"
                                       "\t\t<item path=\"x&#10;y\"/>\n"
                                       "\t</group>\n"
                                       "\t<note>caf&#xe9; &lt;1&gt;</note>\n"
                                       "</rootnode>\n"
                                       "\n");
    EXPECT_EQ(Printed(document.get(), xml_tools::kPrintNoIndenting),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><rootnode><entry name=\"a\" value=\"1\"/><group>"
              "<item path=\"x&#10;y\"/></group><note>caf&#xe9; &lt;1&gt;</note></rootnode>");
    // A null document is answered with a null root instead of a crash.
    EXPECT_EQ(xml_tools::AddDeclarationAndRoot(nullptr), nullptr);
}

TEST(XmlPrint, EscapesAndQuoteChoice)
{
    struct Case
    {
        const char* name;
        std::string value;
        const char* attribute; // as printed after name=
        const char* text;      // as printed as element text
    };
    // An attribute uses double quotes unless its value contains one; then it uses single quotes
    // and escapes the apostrophes, so a"b'c is printed as 'a"b&apos;c'. Element text has no
    // surrounding quotes, and there both characters are escaped. Carriage return and tab stay raw
    // in both places.
    const Case cases[] = {
        {"plain", "abc", "\"abc\"", "abc"},
        {"markup", "<&>", "\"&lt;&amp;&gt;\"", "&lt;&amp;&gt;"},
        {"double quote picks single quotes", "a\"b'c", "'a\"b&apos;c'", "a&quot;b&apos;c"},
        {"apostrophe stays raw in double quotes", "it's", "\"it's\"", "it&apos;s"},
        {"line feed", "1\n2", "\"1&#10;2\"", "1&#10;2"},
        {"CR and tab raw", "a\r\tb", "\"a\r\tb\"", "a\r\tb"},
        {"two-byte character", "\xC3\xA9", "\"&#xe9;\"", "&#xe9;"},
        {"three-byte character", "\xE2\x82\xAC", "\"&#x20ac;\"", "&#x20ac;"},
        {"four-byte character", "\xF0\x9F\x8E\xB9", "\"&#x1f3b9;\"", "&#x1f3b9;"},
        {"empty", "", "\"\"", ""},
    };
    for (const Case& c : cases) {
        auto document = std::make_unique<XmlDocument>();
        XmlNode* node = xml_tools::AppendChildNode(*document, "n", nullptr);
        xml_tools::AddAttribute(*document, node, "a", c.value);
        // The node keeps the pointer, so the value is copied into the pool first. The copy has one
        // extra byte for the terminator, while the length passed on leaves it out.
        node->value(document->allocate_string(c.value.c_str(), c.value.size() + 1), c.value.size());
        // An element with an empty value has no content to print and closes itself, so the empty
        // case ends in "/>".
        const std::string expectedEnd = c.value.empty() ? "/>" : std::string(">") + c.text + "</n>";
        EXPECT_EQ(Printed(node), std::string("<n a=") + c.attribute + expectedEnd + "\n") << c.name;
    }
}

TEST(XmlPrint, InvalidUtf8ThrowsUtfcppException)
{
    // A sequence cut short, an invalid lead byte, an overlong form, an encoded surrogate and a
    // value above U+10FFFF.
    const std::string bad[] = {"\xC3", "\xFF", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"};
    for (const std::string& value : bad) {
        auto document = std::make_unique<XmlDocument>();
        XmlNode* node = xml_tools::AppendChildNode(*document, "n", nullptr);
        xml_tools::AddAttribute(*document, node, "a", value);
        std::string out;
        EXPECT_THROW(xml_tools::PrintNode(out, node, 0, 0), utf8::exception) << testing::PrintToString(value);
        // The start tag comes before the bad value, so the stream can only stay empty if the text
        // is completed before any of it is written.
        std::ostringstream stream;
        EXPECT_THROW(xml_tools::PrintNode(stream, node, 0, 0), utf8::exception);
        EXPECT_EQ(stream.str(), "") << "stream output must stay empty when printing fails";
    }
}

TEST(XmlPrint, ParsedNodesOfEveryKind)
{
    auto parsed = ParseXml("<!DOCTYPE x><?pi some data?><!--c--><r k='v'><![CDATA[a<b]]></r>", true);
    EXPECT_EQ(Printed(&parsed->Document()),
              "<!DOCTYPE x>\n<?pi some data?>\n<!--c-->\n<r k=\"v\">\n\t<![CDATA[a<b]]>\n</r>\n\n");

    // Text beside other children gets a line of its own, whereas an element holding nothing but
    // text stays on one line, as the last case here shows.
    auto mixed = ParseXml("<a>x<b/>y</a>");
    EXPECT_EQ(Printed(&mixed->Document()), "<a>\n\tx\n\t<b/>\n\ty\n</a>\n\n");
    // The start depth shifts the whole element: depth 2 puts two tabs before it and three before
    // its children.
    EXPECT_EQ(Printed(mixed->Root(), 0, 2), "\t\t<a>\n\t\t\tx\n\t\t\t<b/>\n\t\t\ty\n\t\t</a>\n");

    auto text = ParseXml("<a>  two words  </a>");
    // Blanks around the text belong to the value and must not be trimmed.
    EXPECT_EQ(Printed(text->Root()), "<a>  two words  </a>\n");
}

TEST(XmlPrint, LineBreakAndAccentRoundTripThroughAFile)
{
    ScratchFolder folder;
    auto document = std::make_unique<XmlDocument>();
    XmlNode* root = xml_tools::AddDeclarationAndRoot(document.get());
    const std::string value = "line one\nline two caf\xC3\xA9";
    xml_tools::AppendChildNodeWithAttributes(*document, "entry", root, "text", value, "x", "1");
    const std::string path = folder / "roundtrip.xml";
    ASSERT_TRUE(xml_tools::WriteDocumentToFile(path, document.get()));
    // Looks at the raw file first: the value must be stored as references, since reading it back
    // alone would not show how it was written.
    EXPECT_NE(ReadFile(path).find("line one&#10;line two caf&#xe9;"), std::string::npos);

    // Both must stay alive as long as readRoot is used: rapidxml keeps the nodes in the document's
    // pool and lets names and values point into the parsed text.
    XmlDocument readBack;
    std::string text;
    XmlNode* readRoot = xml_tools::ReadXMLFileRoot(path, readBack, text, false);
    ASSERT_NE(readRoot, nullptr);
    EXPECT_EQ(xml_tools::GetRequiredAttribute(readRoot->first_node("entry"), "text"), value);
}
