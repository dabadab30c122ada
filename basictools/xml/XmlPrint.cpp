/*
 * Turns a rapidxml tree into XML text, appended to a string. Printing recurses from a node to its
 * element to that element's children, one depth further in each time, and all of it writes into
 * the one string the printer refers to. Text and attribute values are escaped on the way, while
 * names, comments, CDATA, DOCTYPE and processing instructions go out as stored. The stream form
 * prints to a string first and then hands it over whole.
 */
#include "basictools/xml/XmlTools.h"

#include <utf8.h>

#include <ostream>
#include <string_view>

namespace Kestova::xml_tools {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendHex(std::string& output, std::uint32_t value)
{
    char digits[8];
    int count = 0;
    // Digits come out lowest first and are pushed in reverse: 0xE9 stores '9', 'e' and appends
    // "e9". The do-while gives "0" for zero, and 32 bits never need more than the 8 places.
    do {
        digits[count++] = kHexDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (count > 0)
        output.push_back(digits[--count]);
}

// Escapes a value; `rawQuote` is the quote character the surrounding quotes leave as it is
// (0 for element text). Bytes from 0x80 on are decoded as UTF-8 into one character
// reference each; invalid UTF-8 throws utf8::exception.
void AppendEscaped(std::string& output, std::string_view value, char rawQuote)
{
    const char* it = value.data();
    const char* const end = it + value.size();
    while (it != end) {
        const char c = *it;
        // Tested before the switch, which would otherwise escape this quote too.
        if (rawQuote != 0 && c == rawQuote) {
            output.push_back(c);
            ++it;
            continue;
        }
        switch (c) {
        case '<':
            output += "&lt;";
            break;
        case '>':
            output += "&gt;";
            break;
        case '&':
            output += "&amp;";
            break;
        case '"':
            output += "&quot;";
            break;
        case '\'':
            output += "&apos;";
            break;
        // A literal line break would be lost on reading, because ReadXMLFile drops line breaks;
        // the reference survives.
        case '\n':
            output += "&#10;";
            break;
        default:
            if (static_cast<unsigned char>(c) >= 0x80) {
                // `next` moves `it` past the whole sequence, hence the `continue` around the
                // `++it` below. The bytes C3 A9 become "&#xe9;".
                const std::uint32_t codePoint = utf8::next(it, end);
                output += "&#x";
                AppendHex(output, codePoint);
                output.push_back(';');
                continue;
            }
            output.push_back(c);
        }
        ++it;
    }
}

std::string_view NameOf(const XmlNode* node)
{
    return {node->name(), node->name_size()};
}

std::string_view NodeValue(const XmlNode* node)
{
    return {node->value(), node->value_size()};
}

class Printer
{
public:
    Printer(std::string& output, int flags) : mOutput(output), mIndenting((flags & kPrintNoIndenting) == 0) {}

    void Node(const XmlNode* node, int depth)
    {
        switch (node->type()) {
        case rapidxml::node_document:
            Children(node, depth);
            // Each child has already ended its own line, so an indented document closes with an
            // empty line; returning here avoids a second one.
            Break();
            return;
        case rapidxml::node_element:
            Element(node, depth);
            break;
        case rapidxml::node_data:
            // Reached for text that has siblings. Indenting puts tabs and a line break around it,
            // which become part of the text when read back; kPrintNoIndenting adds none.
            Indent(depth);
            AppendEscaped(mOutput, NodeValue(node), 0);
            break;
        case rapidxml::node_cdata:
            Wrapped(depth, "<![CDATA[", node, "]]>");
            break;
        case rapidxml::node_comment:
            Wrapped(depth, "<!--", node, "-->");
            break;
        case rapidxml::node_doctype:
            Wrapped(depth, "<!DOCTYPE ", node, ">");
            break;
        case rapidxml::node_pi:
            Indent(depth);
            mOutput += "<?";
            mOutput += NameOf(node);
            mOutput += ' ';
            mOutput += NodeValue(node);
            mOutput += "?>";
            break;
        case rapidxml::node_declaration:
            Indent(depth);
            mOutput += "<?xml";
            Attributes(node);
            mOutput += "?>";
            break;
        }
        Break();
    }

private:
    void Element(const XmlNode* node, int depth)
    {
        Indent(depth);
        mOutput += '<';
        mOutput += NameOf(node);
        Attributes(node);
        const XmlNode* child = node->first_node();
        if (child == nullptr && node->value_size() == 0) {
            mOutput += "/>";
            return;
        }
        mOutput += '>';
        // An element's own value is printed only when it has no children: the parser stores the
        // first text both as a data child and as the element's value, so printing both would
        // double it.
        if (child == nullptr) {
            AppendEscaped(mOutput, NodeValue(node), 0);
        } else if (child->next_sibling() == nullptr && child->type() == rapidxml::node_data) {
            // A lone text child stays on the tag's line, as in <a>5</a>, so that no white space
            // gets into the value.
            AppendEscaped(mOutput, NodeValue(child), 0);
        } else {
            Break();
            Children(node, depth + 1);
            Indent(depth);
        }
        mOutput += "</";
        mOutput += NameOf(node);
        mOutput += '>';
    }

    void Children(const XmlNode* node, int depth)
    {
        for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling())
            Node(child, depth);
    }

    void Attributes(const XmlNode* node)
    {
        for (const XmlAttribute* attribute = node->first_attribute(); attribute != nullptr;
             attribute = attribute->next_attribute()) {
            const std::string_view value(attribute->value(), attribute->value_size());
            // A value holding a double quote is wrapped in single quotes and keeps its double
            // quotes raw; single quotes inside it become &apos;. Other values are wrapped in
            // double quotes and keep single quotes raw.
            const char quote = value.find('"') != std::string_view::npos ? '\'' : '"';
            mOutput += ' ';
            mOutput.append(attribute->name(), attribute->name_size());
            mOutput += '=';
            mOutput += quote;
            AppendEscaped(mOutput, value, quote == '\'' ? '"' : '\'');
            mOutput += quote;
        }
    }

    void Wrapped(int depth, std::string_view open, const XmlNode* node, std::string_view close)
    {
        Indent(depth);
        mOutput += open;
        mOutput += NodeValue(node);
        mOutput += close;
    }

    void Indent(int depth)
    {
        // A negative depth must not reach the cast, where it would turn into a huge count; it
        // prints without tabs.
        if (mIndenting && depth > 0)
            mOutput.append(static_cast<std::size_t>(depth), '\t');
    }

    void Break()
    {
        if (mIndenting)
            mOutput += '\n';
    }

    std::string& mOutput;
    const bool mIndenting;
};

} // namespace

void PrintNode(std::string& output, const XmlNode* node, int flags, int depth)
{
    if (node != nullptr)
        Printer(output, flags).Node(node, depth);
}

void PrintNode(std::ostream& output, const XmlNode* node, int flags, int depth)
{
    // An exception from invalid UTF-8 leaves before the write below, so the stream never gets part
    // of a node.
    std::string text;
    PrintNode(text, node, flags, depth);
    output.write(text.data(), static_cast<std::streamsize>(text.size()));
}

} // namespace Kestova::xml_tools
