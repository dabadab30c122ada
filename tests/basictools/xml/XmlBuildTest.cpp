/*
 * Checks walking through children by name, creating nodes that are not yet attached, and copying a
 * subtree with variables replaced. The cursor tests compare the list of visited nodes, and the
 * copy test prints the built tree and compares the complete text. Nodes are created from a
 * document's memory pool, so the document has to outlive them.
 */
#include "XmlTestSupport.h"

#include "basictools/xml/XmlTools.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Kestova;
using namespace ZephTest;

namespace {

// Follows the cursor to its end and notes each node it stops at. Text nodes have no name, so they
// appear as "#" plus their value. The cursor is taken by value, which leaves the caller's one
// where it was.
std::vector<std::string> Walk(xml_tools::NamedChildCursor cursor)
{
    std::vector<std::string> seen;
    for (; cursor; cursor.Next())
        seen.emplace_back(cursor.node->type() == rapidxml::node_data ? "#" + std::string(ValueOf(cursor.node))
                                                                      : std::string(NameOf(cursor.node)));
    return seen;
}

} // namespace

TEST(XmlNamedChildCursor, Table)
{
    // "params" and "paramz" begin with the sought "param" and must not match. The second top-level
    // element has no children and serves the failed search further down.
    auto document = ParseXml("<n>text<params/><param i='1'/><x/><param i='2'/><paramz/></n><empty/>");
    const XmlNode* n = document->Root();
    struct Case
    {
        const char* name;
        const char* sought;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"exact name only, never a longer one", "param", {"param", "param"}},
        {"other name", "params", {"params"}},
        {"empty name walks every child", "", {"#text", "params", "param", "x", "param", "paramz"}},
        {"no match", "Param", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Walk(xml_tools::FindFirstChildNamed(n, c.sought)), c.expected) << c.name;

    const auto first = xml_tools::FindFirstChildNamed(n, "param");
    EXPECT_EQ(xml_tools::GetRequiredAttribute(first.node, "i"), "1");
    // The children before it are the text and "params", so two steps from the first child lead to
    // the first "param".
    EXPECT_EQ(first.node, n->first_node()->next_sibling()->next_sibling()) << "the third child";
    EXPECT_EQ(xml_tools::FindFirstChildNamed(n, "").node->type(), rapidxml::node_data);

    // A search without a hit still keeps the sought name; only the node is null.
    const auto none = xml_tools::FindFirstChildNamed(n->next_sibling(), "kept");
    EXPECT_EQ(none.node, nullptr);
    EXPECT_EQ(none.name, "kept");
    // Next() moves the cursor, so it is called on a copy; at the end it must keep returning null
    // instead of following a null node.
    auto ended = none;
    EXPECT_EQ(ended.Next(), nullptr);
}

TEST(XmlBuild, AppendChildNodeWithAttributesUnattached)
{
    auto document = std::make_unique<XmlDocument>();
    std::string name = "entry";
    // A null parent means the node comes from the document's pool but is not linked into the tree,
    // so the document itself still has no first node.
    XmlNode* node = xml_tools::AppendChildNodeWithAttributes(*document, name, nullptr, "first", "1", "second", "2");
    name = "changed"; // names are copied into the pool
    EXPECT_EQ(node->parent(), nullptr);
    EXPECT_EQ(document->first_node(), nullptr);
    EXPECT_EQ(NameOf(node), "entry");
    const XmlAttribute* first = node->first_attribute();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(first->name()), "first");
    ASSERT_NE(first->next_attribute(), nullptr);
    EXPECT_EQ(std::string(first->next_attribute()->name()), "second");
    EXPECT_EQ(std::string(first->next_attribute()->value()), "2");
}

TEST(XmlBuild, CopyNodeWithSubstitution)
{
    auto source = ParseXml("<tpl a='$N-x' b='plain'>value<child c='$N'><leaf/></child></tpl>");
    auto document = std::make_unique<XmlDocument>();
    XmlNode* root = xml_tools::AddDeclarationAndRoot(document.get());
    // Replacement works inside a longer value, "$N-x" becoming "7-x", and reaches the attributes
    // of nested children too. The second copy has no substitutions and must keep "$N" as it is.
    xml_tools::CopyNodeWithSubstitution(*document, "copy", root, source->Root(), {{"$N", "7"}});
    xml_tools::CopyNodeWithSubstitution(*document, "raw", root, source->Root(), {});
    std::string printed;
    xml_tools::PrintNode(printed, root, xml_tools::kPrintNoIndenting, 0);
    // The text child becomes an element without a name; values are not copied.
    EXPECT_EQ(printed, "<rootnode>"
                       "<copy a=\"7-x\" b=\"plain\"></><child c=\"7\"><leaf/></child></copy>"
                       "<raw a=\"$N-x\" b=\"plain\"></><child c=\"$N\"><leaf/></child></raw>"
                       "</rootnode>");
}
