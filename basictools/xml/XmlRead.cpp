#include "basictools/xml/XmlTextDocument.h"
#include "basictools/xml/XmlTools.h"

#include "basictools/Exception.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace Kestova::xml_tools {

namespace {

constexpr std::size_t kMaxExcerptLength = 100;

// Reads the whole file and appends it without its line breaks (LF, or CR LF), the way the
// files were read in text mode line by line.
bool AppendFileWithoutLineBreaks(const std::string& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open())
        return false;
    const std::string raw((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    text.reserve(text.size() + raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '\n' || (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n'))
            continue;
        text.push_back(c);
    }
    return true;
}

const char* FindSequence(const char* from, const char* end, std::string_view sequence)
{
    const char* found = std::search(from, end, sequence.begin(), sequence.end());
    return found == end ? end : found + sequence.size();
}

// Follows the tag structure the way the parser will (comments, CDATA, DOCTYPE, processing
// instructions and quoted attribute values skipped) and answers where the element nesting
// first exceeds kMaxNestingDepth, or null. The parser recurses once per level, so this keeps
// hostile input from exhausting the stack.
const char* FindExcessiveNesting(const char* begin, const char* end)
{
    int depth = 0;
    const char* p = begin;
    while (p < end) {
        p = static_cast<const char*>(std::memchr(p, '<', static_cast<std::size_t>(end - p)));
        if (p == nullptr)
            return nullptr;
        const char* tag = p;
        const std::string_view rest(p, static_cast<std::size_t>(end - p));
        if (rest.starts_with("<!--")) {
            p = FindSequence(p + 4, end, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            p = FindSequence(p + 9, end, "]]>");
        } else if (rest.starts_with("<?")) {
            p = FindSequence(p + 2, end, "?>");
        } else if (rest.starts_with("<!")) {
            int brackets = 0;
            for (p += 2; p < end && (*p != '>' || brackets > 0); ++p)
                brackets += *p == '[' ? 1 : (*p == ']' ? -1 : 0);
            p = std::min(p + 1, end);
        } else if (rest.starts_with("</")) {
            depth = std::max(0, depth - 1);
            p = FindSequence(p + 2, end, ">");
        } else {
            char quote = 0;
            bool selfClosing = false;
            for (++p; p < end; ++p) {
                if (quote != 0) {
                    quote = *p == quote ? 0 : quote;
                } else if (*p == '"' || *p == '\'') {
                    quote = *p;
                } else if (*p == '>') {
                    selfClosing = p[-1] == '/';
                    break;
                }
            }
            p = std::min(p + 1, end);
            if (!selfClosing && ++depth > kMaxNestingDepth)
                return tag;
        }
    }
    return nullptr;
}

} // namespace

void ThrowParseError(const rapidxml::parse_error& error, const std::string& text, const std::string& fileName)
{
    std::string excerpt;
    const char* where = error.where<char>();
    const char* end = text.data() + text.size();
    if (where != nullptr && where >= text.data() && where <= end) {
        const char* stop = where;
        while (stop < end && *stop != '\0' && *stop != '\n' && stop - where < static_cast<std::ptrdiff_t>(kMaxExcerptLength)) {
            if (*stop++ == '>')
                break;
        }
        // Do not end inside a UTF-8 sequence when the length limit cut it.
        if (stop < end && stop - where == static_cast<std::ptrdiff_t>(kMaxExcerptLength)) {
            while (stop > where && (static_cast<unsigned char>(*stop) & 0xC0) == 0x80)
                --stop;
        }
        excerpt.assign(where, stop);
    }
    KESTOVA_THROW("Failed to parse file: " + fileName + "\nwith message: \"" + error.what() + "\"\nat location: " +
                  excerpt);
}

void ParseText(XmlDocument& document, std::string& text, bool full, const std::string& fileName)
{
    try {
        // The parser stops at the first NUL; so does the depth check.
        if (const char* tooDeep = FindExcessiveNesting(text.data(), text.data() + std::strlen(text.data())))
            throw rapidxml::parse_error("nesting too deep", const_cast<char*>(tooDeep));
        if (full)
            document.parse<rapidxml::parse_full>(text.data());
        else
            document.parse<rapidxml::parse_default>(text.data());
    } catch (const rapidxml::parse_error& error) {
        ThrowParseError(error, text, fileName);
    }
}

bool ReadXMLFile(const std::string& path, XmlDocument& document, std::string& text, bool full)
{
    if (!AppendFileWithoutLineBreaks(path, text) || text.empty())
        return false;
    ParseText(document, text, full, path);
    return true;
}

XmlNode* ReadXMLFileRoot(const std::string& path, XmlDocument& document, std::string& text, bool full)
{
    if (!ReadXMLFile(path, document, text, full))
        return nullptr;
    for (XmlNode* node = document.first_node(); node != nullptr; node = node->next_sibling()) {
        if (node->type() == rapidxml::node_element && std::string_view(node->name(), node->name_size()) == "rootnode")
            return node;
    }
    return nullptr;
}

bool LoadDocumentFromFile(const std::string& path, std::unique_ptr<XmlTextDocument>& owner)
{
    std::string text;
    if (!AppendFileWithoutLineBreaks(path, text) || text.empty())
        return false;
    owner = std::make_unique<XmlTextDocument>(std::move(text), false);
    return true;
}

} // namespace Kestova::xml_tools

namespace Kestova {

XmlTextDocument::XmlTextDocument(std::string text, bool full) : mText(std::move(text))
{
    xml_tools::ParseText(mDocument, mText, full, "<string>");
    mRoot = mDocument.first_node();
    if (mRoot != nullptr && mRoot->type() == rapidxml::node_declaration)
        mRoot = mRoot->next_sibling();
}

} // namespace Kestova
