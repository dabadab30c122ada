#include "basictools/xml/XmlTextDocument.h"
#include "basictools/xml/XmlTools.h"

#include "basictools/Exception.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace Kestova::xml_tools {

namespace {

constexpr std::size_t kMaxExcerptLength = 100;
// No data file of ours comes near this; a bigger one is not read into memory.
constexpr std::uintmax_t kMaxXmlFileBytes = 64u << 20;

// Reads the whole file and appends it without its line breaks (LF, or CR LF), the way the
// files were read in text mode line by line.
bool AppendFileWithoutLineBreaks(const std::string& path, std::string& text)
{
    // Opening a FIFO or a device would wait for a writer or never end: regular files only.
    if (!IsReadableDataFile(path, kMaxXmlFileBytes))
        return false;
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open())
        return false;
    // One read of the whole file (its size is bounded above) straight into `text`, with no buffer
    // in between (a 64 KiB one on the stack is sixteen fresh pages of a new thread's stack), then
    // the lines joined in place, a line at a time (a description is a megabyte: a second copy of
    // it would be a few hundred fresh pages): each line's bytes moved in one go, its "\n" and a
    // "\r" just before it left out; a lone "\r" stays.
    const std::size_t from = text.size();
    std::error_code sizeError;
    const std::uintmax_t expected = std::filesystem::file_size(path, sizeError);
    std::size_t size = from;
    const auto readInto = [&](std::size_t room) {
        text.resize(size + room);
        file.read(text.data() + size, static_cast<std::streamsize>(room));
        const auto got = static_cast<std::size_t>(file.gcount());
        size += got;
        text.resize(size);
        return got;
    };
    if (!sizeError && expected > 0 && expected <= kMaxXmlFileBytes)
        readInto(static_cast<std::size_t>(expected));
    // What the size did not tell (a file that grew meanwhile, or no size at all), in pieces;
    // the peek keeps a file read whole from growing the text for nothing.
    constexpr std::size_t kPiece = 65536;
    while (size - from <= kMaxXmlFileBytes && file && file.peek() != std::ifstream::traits_type::eof()
           && readInto(kPiece) > 0) {
    }
    if (size - from > kMaxXmlFileBytes) {
        text.resize(from);
        return false;
    }
    char* out = text.data() + from;
    const char* in = out;
    const char* const end = text.data() + text.size();
    while (in < end) {
        const auto* lineEnd = static_cast<const char*>(std::memchr(in, '\n', static_cast<std::size_t>(end - in)));
        const char* copyEnd = lineEnd != nullptr ? lineEnd : end;
        if (lineEnd != nullptr && copyEnd > in && copyEnd[-1] == '\r')
            --copyEnd;
        if (out != in)
            std::memmove(out, in, static_cast<std::size_t>(copyEnd - in));
        out += copyEnd - in;
        in = lineEnd != nullptr ? lineEnd + 1 : end;
    }
    text.resize(static_cast<std::size_t>(out - text.data()));
    return true;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The parser's name alphabets: an element name ends at NUL, white space, '/', '>' or '?'; an
// attribute name also at '!', '<' and '='.
bool IsNameChar(char c)
{
    return c != '\0' && !IsSpace(c) && c != '/' && c != '>' && c != '?';
}

bool IsAttributeNameChar(char c)
{
    return IsNameChar(c) && c != '!' && c != '<' && c != '=';
}

void SkipSpace(const char*& p)
{
    while (IsSpace(*p))
        ++p;
}

// Moves past the first `sequence` at or after p; false at the NUL that ends the text.
bool SkipPast(const char*& p, std::string_view sequence)
{
    for (; *p != '\0'; ++p)
        if (std::strncmp(p, sequence.data(), sequence.size()) == 0) {
            p += sequence.size();
            return true;
        }
    return false;
}

// name="value" pairs as the parser takes them; false where the parser reports an error.
bool SkipAttributes(const char*& p)
{
    while (IsAttributeNameChar(*p)) {
        while (IsAttributeNameChar(*p))
            ++p;
        SkipSpace(p);
        if (*p != '=')
            return false;
        ++p;
        SkipSpace(p);
        const char quote = *p;
        if (quote != '"' && quote != '\'')
            return false;
        p = strchrnul(p + 1, quote);
        if (*p != quote)
            return false;
        ++p;
        SkipSpace(p);
    }
    return true;
}

// Walks the NUL-terminated text with the parser's own grammar (the same names, quotes,
// comments, declarations and DOCTYPE brackets), without recursion, and answers where element
// nesting first exceeds kMaxNestingDepth, or null when it never does or the parser stops with
// an error before. The parser recurses once per level, so this keeps hostile input from
// exhausting the stack whatever spelling it uses.
const char* FindExcessiveNesting(const char* text, bool full)
{
    const char* p = text;
    if (std::strncmp(p, "\xEF\xBB\xBF", 3) == 0)
        p += 3;
    int depth = 0;
    while (true) {
        if (depth == 0) {
            SkipSpace(p);
            if (*p != '<')
                return nullptr; // end of the document, or an error
        } else {
            while (*p != '\0' && *p != '<')
                ++p;
            if (*p == '\0')
                return nullptr;
            if (p[1] == '/') {
                p += 2;
                while (IsNameChar(*p))
                    ++p;
                SkipSpace(p);
                if (*p != '>')
                    return nullptr;
                ++p;
                --depth;
                continue;
            }
        }
        const char* tag = p++;
        if (*p == '?') {
            ++p;
            const bool declaration = (p[0] == 'x' || p[0] == 'X') && (p[1] == 'm' || p[1] == 'M') &&
                                     (p[2] == 'l' || p[2] == 'L') && IsSpace(p[3]);
            if (declaration && full) {
                p += 4;
                SkipSpace(p);
                if (!SkipAttributes(p) || p[0] != '?' || p[1] != '>')
                    return nullptr;
                p += 2;
            } else if (!SkipPast(p, "?>")) {
                return nullptr;
            }
        } else if (*p == '!') {
            const std::string_view rest(p, strnlen(p, 9));
            bool ended = true;
            if (rest.starts_with("!--")) {
                p += 3;
                ended = SkipPast(p, "-->");
            } else if (rest.starts_with("![CDATA[")) {
                p += 8;
                ended = SkipPast(p, "]]>");
            } else if (rest.size() == 9 && rest.starts_with("!DOCTYPE") && IsSpace(rest[8])) {
                // Only a DOCTYPE nests brackets; '>' inside them does not end it.
                for (p += 9; *p != '>'; ++p) {
                    if (*p == '\0')
                        return nullptr;
                    if (*p == '[')
                        for (int brackets = 1; brackets > 0;) {
                            ++p;
                            if (*p == '\0')
                                return nullptr;
                            brackets += *p == '[' ? 1 : (*p == ']' ? -1 : 0);
                        }
                }
                ++p;
            } else {
                ended = SkipPast(p, ">");
            }
            if (!ended)
                return nullptr;
        } else {
            if (!IsNameChar(*p))
                return nullptr;
            while (IsNameChar(*p))
                ++p;
            SkipSpace(p);
            if (!SkipAttributes(p))
                return nullptr;
            if (*p == '/') {
                if (p[1] != '>')
                    return nullptr;
                p += 2;
            } else if (*p == '>') {
                ++p;
                if (++depth > kMaxNestingDepth)
                    return tag;
            } else {
                return nullptr;
            }
        }
    }
}

// The first name or value that holds a NUL byte (a character reference to code 0, an empty
// one, or a processing-instruction name the parser cut off with a terminator), or null. Such a
// document cannot be printed so that it reads back.
const char* FindNulByte(const XmlNode* node)
{
    const auto holdsNul = [](const char* text, std::size_t size) {
        return size > 0 && std::memchr(text, '\0', size) != nullptr;
    };
    for (; node != nullptr; node = node->next_sibling()) {
        if (holdsNul(node->name(), node->name_size()))
            return node->name();
        if (holdsNul(node->value(), node->value_size()))
            return node->value();
        for (const XmlAttribute* a = node->first_attribute(); a != nullptr; a = a->next_attribute()) {
            if (holdsNul(a->name(), a->name_size()))
                return a->name();
            if (holdsNul(a->value(), a->value_size()))
                return a->value();
        }
        if (const char* found = FindNulByte(node->first_node())) // depth is bounded by the check above
            return found;
    }
    return nullptr;
}

} // namespace

bool IsReadableDataFile(const std::string& path, std::uintmax_t maxBytes)
{
    std::error_code error;
    const std::filesystem::path file(path);
    if (!std::filesystem::is_regular_file(file, error))
        return false;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    return !error && size <= maxBytes;
}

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
        if (const char* tooDeep = FindExcessiveNesting(text.data(), full))
            throw rapidxml::parse_error("nesting too deep", const_cast<char*>(tooDeep));
        if (full)
            document.parse<rapidxml::parse_full>(text.data());
        else
            document.parse<rapidxml::parse_default>(text.data());
        if (const char* nul = FindNulByte(document.first_node())) {
            document.clear();
            throw rapidxml::parse_error("character code 0 in a name or value", const_cast<char*>(nul));
        }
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
