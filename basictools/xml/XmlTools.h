#pragma once

// The free functions through which every XML file of the plug-in module is read and written,
// built around the rapidxml DOM parser. Parsing is in place: a document's nodes point into the
// text it was parsed from, so every reader keeps that text alive next to the document.
//
// Modes: default (full = false) skips declaration, comments, DOCTYPE and processing
// instructions and does not compare closing tags; full creates those nodes and rejects a
// closing tag that does not match. Errors are CException; nothing here logs except the writer.

#include <rapidxml/rapidxml.hpp>

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace Kestova {

using XmlDocument = rapidxml::xml_document<char>;
using XmlNode = rapidxml::xml_node<char>;
using XmlAttribute = rapidxml::xml_attribute<char>;

class XmlTextDocument;

namespace xml_tools {

using Constants = std::map<std::string, double>;
using Substitutions = std::map<std::string, std::string>;

// Elements nested deeper than this are a parse error ("nesting too deep") instead of a stack
// overflow in the recursive parser, printer or copier.
constexpr int kMaxNestingDepth = 512;

// Flag bit 0 of PrintNode: no tabs and no line breaks.
constexpr int kPrintNoIndenting = 1;

// ---- Reading ------------------------------------------------------------------------------

// True for a regular file (links followed) of at most `maxBytes`: a FIFO, device or folder in a
// data file's place is never opened, since opening or reading one may never return.
bool IsReadableDataFile(const std::string& path, std::uintmax_t maxBytes);

// Reads the file at `path` (line breaks dropped, CR LF counted as one break) and appends it to
// `text` (pass an empty one), then parses `text` into `document`. False when the file cannot be
// opened, is not a regular file of at most 64 MiB or gives no text; the document is then untouched. A parse error throws.
bool ReadXMLFile(const std::string& path, XmlDocument& document, std::string& text, bool full);

// ReadXMLFile, then the document's first top-level element named "rootnode" (null when the file
// cannot be read or has none).
XmlNode* ReadXMLFileRoot(const std::string& path, XmlDocument& document, std::string& text, bool full);

// Reads the file as above into a new default-mode XmlTextDocument that replaces `owner`'s.
// False (owner unchanged) when the file cannot be opened or is empty.
bool LoadDocumentFromFile(const std::string& path, std::unique_ptr<XmlTextDocument>& owner);

// Parses `text` in place into `document` in the chosen mode; errors throw as ThrowParseError
// with `fileName`.
void ParseText(XmlDocument& document, std::string& text, bool full, const std::string& fileName);

// Throws the CException "Failed to parse file: <fileName>\nwith message: \"<what>\"\nat
// location: <excerpt>", the excerpt being at most 100 bytes of `text` from where the parser
// stopped, ending before a NUL or line break or after the first '>'.
[[noreturn]] void ThrowParseError(const rapidxml::parse_error& error, const std::string& text,
                                  const std::string& fileName);

// ---- Typed attribute readers (null attribute = absent) ---------------------------------------

// Exactly "0" or "1"; anything else throws.
bool ParseBool(std::string_view value, std::string_view attributeName, std::string_view nodeName);
bool GetBoolAttribute(const XmlAttribute* attribute, std::string_view nodeName);
// A value that names a constant reads that constant rounded to the nearest integer.
bool GetBoolAttribute(const XmlAttribute* attribute, std::string_view nodeName, const Constants& constants);
// "0"/"1" at once; else the substituted value may name a constant.
bool GetBoolAttribute(const XmlAttribute* attribute, std::string_view nodeName, const Constants& constants,
                      const Substitutions& substitutions);

std::string GetRequiredAttribute(const XmlNode* node, std::string_view attributeName);
// Throws, located at the caller's `sourceFile`:`sourceLine`, when `attribute` is absent.
void CheckRequiredAttribute(const XmlAttribute* attribute, const std::string& sourceFile, std::int32_t sourceLine,
                            std::string_view attributeName, std::string_view context);
std::string GetAttributeNameForId(std::int32_t id);
// Reads "major.minor.patch" from the required "version" attribute.
void ReadVersionAttribute(const XmlNode* node, std::int32_t& major, std::int32_t& minor, std::int32_t& patch);

// ---- Plain accessors ------------------------------------------------------------------------

// The attribute of that name (case-sensitive), or null.
inline const XmlAttribute* FindAttribute(const XmlNode* node, std::string_view name)
{
    return node->first_attribute(name.data(), name.size());
}
inline std::string AttributeText(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}
inline std::string NodeName(const XmlNode* node)
{
    return std::string(node->name(), node->name_size());
}

// ---- Finding children ----------------------------------------------------------------------

// A walk over the children of one node that bear one name (an empty name takes every child).
struct NamedChildCursor
{
    XmlNode* node = nullptr; // null once the walk has ended
    std::string name;

    explicit operator bool() const { return node != nullptr; }
    // Moves to the next sibling with the name; answers the new node.
    XmlNode* Next();
};

NamedChildCursor FindFirstChildNamed(const XmlNode* node, std::string_view name);

// ---- Building documents (names and values are copied into the document's pool) --------------

XmlNode* AppendChildNode(XmlDocument& document, std::string_view name, XmlNode* parent);
void AddAttribute(XmlDocument& document, XmlNode* node, std::string_view name, std::string_view value);
XmlNode* AppendChildNodeWithAttributes(XmlDocument& document, std::string_view name, XmlNode* parent,
                                       std::string_view firstName, std::string_view firstValue,
                                       std::string_view secondName, std::string_view secondValue);
// Appends <?xml version="1.0" encoding="utf-8"?> and <rootnode>; answers the "rootnode" element
// (null for a null document).
XmlNode* AddDeclarationAndRoot(XmlDocument* document);
// Appends to `parent` an element `name` with `source`'s attributes (values substituted) and,
// recursively, its children as elements; element and text values are not copied.
XmlNode* CopyNodeWithSubstitution(XmlDocument& document, std::string_view name, XmlNode* parent,
                                  const XmlNode* source, const Substitutions& substitutions);

// ---- Writing -------------------------------------------------------------------------------

// Prints `node` and its subtree. Values are escaped (non-ASCII as "&#x..;"); a value that is
// not valid UTF-8 throws utf8::exception, leaving what was already appended.
void PrintNode(std::string& output, const XmlNode* node, int flags, int depth);
// The same onto a stream; nothing is written when printing fails.
void PrintNode(std::ostream& output, const XmlNode* node, int flags, int depth);

// Prints the document to memory, writes it to a temporary file beside `path` and renames it
// over `path`. False, with `path` untouched, when there is no document, a value is not valid
// UTF-8, or anything in writing fails (logged).
// Temporary files of writers that are gone (killed mid-way) beside `path` are removed first; the
// folder is synced after the rename, and a failed sync answers false (logged).
bool WriteDocumentToFile(const std::string& path, const XmlDocument* document);

// Whether a write waits for the disk. Unsynced: the same temporary file and rename (a reader
// never sees half a file, a crash of the process loses nothing written), without the two
// flushes to the disk, which cost milliseconds; for files written again soon with a sync.
enum class WriteSync
{
    kDurable,
    kUnsynced,
};
bool WriteDocumentToFile(const std::string& path, const XmlDocument* document, WriteSync sync);

namespace detail {

using WriteFunction = std::ptrdiff_t (*)(int fd, const void* data, std::size_t size);
std::ptrdiff_t SystemWrite(int fd, const void* data, std::size_t size);
// Writes all of `bytes` through `write`, retrying on EINTR; false on an error or when a call
// moves no byte (errno EIO).
bool WriteAll(int fd, std::string_view bytes, WriteFunction write);

} // namespace detail

} // namespace xml_tools

} // namespace Kestova
