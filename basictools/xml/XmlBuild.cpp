/*
 * Builds rapidxml trees by hand and walks children that share a name. Names and values pass
 * through one pool copier, so a finished node depends on its document and not on the caller's
 * strings. Elements are linked under their parent first and given attributes afterwards; the
 * recursive copier repeats this at each level. A cursor keeps its own copy of the wanted name and
 * searches on from sibling to sibling.
 */
#include "basictools/xml/XmlTools.h"

#include "basictools/strings/StringUtils.h"

#include <cstring>

namespace Kestova::xml_tools {

namespace {

// A zero-terminated copy in the document's pool (rapidxml's own copier measures with strlen
// when the size is 0, which a string_view cannot promise).
char* CopyToPool(XmlDocument& document, std::string_view text)
{
    char* copy = document.allocate_string(nullptr, text.size() + 1);
    if (!text.empty())
        std::memcpy(copy, text.data(), text.size());
    // Needed although sizes are passed along: rapidxml measures a name or value given with size 0,
    // so an empty one must point at a NUL to get length 0.
    copy[text.size()] = '\0';
    return copy;
}

bool HasName(const XmlNode* node, std::string_view name)
{
    return name.empty() || std::string_view(node->name(), node->name_size()) == name;
}

XmlNode* FirstFrom(XmlNode* node, std::string_view name)
{
    while (node != nullptr && !HasName(node, name))
        node = node->next_sibling();
    return node;
}

XmlNode* CopyNode(XmlDocument& document, std::string_view name, XmlNode* parent, const XmlNode* source,
                  const Substitutions& substitutions)
{
    // The copy is linked before the children of `source` are walked, so `parent` must be neither
    // `source` nor a node below it: the walk would reach the copy itself and never end.
    XmlNode* copy = AppendChildNode(document, name, parent);
    for (const XmlAttribute* attribute = source->first_attribute(); attribute != nullptr;
         attribute = attribute->next_attribute()) {
        const std::string_view attributeName(attribute->name(), attribute->name_size());
        const std::string value(attribute->value(), attribute->value_size());
        AddAttribute(document, copy, attributeName, substitutions.empty() ? value : SubstituteVariables(value, substitutions));
    }
    for (const XmlNode* child = source->first_node(); child != nullptr; child = child->next_sibling())
        CopyNode(document, std::string_view(child->name(), child->name_size()), copy, child, substitutions);
    return copy;
}

} // namespace

XmlNode* NamedChildCursor::Next()
{
    // The current node must still be linked to its parent here, so step on before removing it.
    if (node != nullptr)
        node = FirstFrom(node->next_sibling(), name);
    return node;
}

NamedChildCursor FindFirstChildNamed(const XmlNode* node, std::string_view name)
{
    NamedChildCursor cursor;
    cursor.name.assign(name);
    cursor.node = node != nullptr ? FirstFrom(node->first_node(), name) : nullptr;
    return cursor;
}

XmlNode* AppendChildNode(XmlDocument& document, std::string_view name, XmlNode* parent)
{
    XmlNode* node = document.allocate_node(rapidxml::node_element, CopyToPool(document, name), nullptr, name.size(), 0);
    if (parent != nullptr)
        parent->append_node(node);
    return node;
}

void AddAttribute(XmlDocument& document, XmlNode* node, std::string_view name, std::string_view value)
{
    node->append_attribute(
        document.allocate_attribute(CopyToPool(document, name), CopyToPool(document, value), name.size(), value.size()));
}

XmlNode* AppendChildNodeWithAttributes(XmlDocument& document, std::string_view name, XmlNode* parent,
                                       std::string_view firstName, std::string_view firstValue,
                                       std::string_view secondName, std::string_view secondValue)
{
    XmlNode* node = AppendChildNode(document, name, parent);
    AddAttribute(document, node, firstName, firstValue);
    AddAttribute(document, node, secondName, secondValue);
    return node;
}

XmlNode* AddDeclarationAndRoot(XmlDocument* document)
{
    if (document == nullptr)
        return nullptr;
    XmlNode* declaration = document->allocate_node(rapidxml::node_declaration);
    AddAttribute(*document, declaration, "version", "1.0");
    AddAttribute(*document, declaration, "encoding", "utf-8");
    // Goes in ahead of the root, since XML allows a declaration only at the very start. Nothing is
    // cleared, so the document should be empty on entry.
    document->append_node(declaration);
    return AppendChildNode(*document, "rootnode", document);
}

XmlNode* CopyNodeWithSubstitution(XmlDocument& document, std::string_view name, XmlNode* parent,
                                  const XmlNode* source, const Substitutions& substitutions)
{
    // `source` may belong to another document, as every name and value is copied.
    return CopyNode(document, name, parent, source, substitutions);
}

} // namespace Kestova::xml_tools
