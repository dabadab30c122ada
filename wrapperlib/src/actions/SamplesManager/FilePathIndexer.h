#pragma once

// A small table of folder paths kept in an indexer parameter: a sample reference names node n of
// indexer i plus a path relative to that node's folder. An indexer may name a parent indexer; its
// nodes then name folders relative to a node of the parent. Also the path functions that every
// comparison of sample paths goes through ('/' separators, UTF-8).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Kestova::WrapperLib {

class FilePathIndexer
{
public:
    static constexpr std::size_t kNameBytes = 260;
    // No indexer ever holds more used nodes than this (the manager refuses more paths), and an
    // indexer asked for no capacity gets this many nodes; a larger capacity is kept.
    static constexpr std::int32_t kMaxPaths = 16;

    struct PathNode
    {
        std::int32_t mParentIndex = -1; // node of the parent indexer; -1: an absolute root folder
        char mName[kNameBytes] = {};    // UTF-8, zero-terminated and zero-padded; empty: free
    };

    // A capacity below 1 gives 16; none is above 16.
    FilePathIndexer(std::int32_t id, std::int32_t capacity);
    FilePathIndexer(const FilePathIndexer&) = default;
    FilePathIndexer& operator=(const FilePathIndexer&) = default;
    virtual ~FilePathIndexer() = default;

    // The first node (over every node) whose name equals `text` byte for byte; -1 for none or
    // a text longer than a name. The empty text finds the first free node.
    std::int32_t IndexOf(std::string_view text) const;

    std::string Save() const;
    // Bytes that do not decode whole, or that break the table's invariants (count above
    // capacity, capacity above 16, a node list of another length, a name without its zero),
    // are logged and give the default indexer (id -1: no stored indexer).
    static FilePathIndexer Load(std::string_view bytes);

    std::string NodeName(std::int32_t node) const; // up to its zero; "" outside the table

    std::int32_t mCount = 0;
    std::int32_t mId = -1;
    std::int32_t mParentId = -1;
    std::int32_t mCapacity = kMaxPaths;
    std::vector<PathNode> mNodes;
};

// Lexical normalisation ("." dropped, ".." folded, no trailing separator), '\' turned into '/'.
std::string NormalisePath(const std::string& path);
// The existing leading part made canonical (absolute, links resolved), the rest normalised
// lexically behind it; '\' turned into '/'.
std::string CanonicalPath(const std::string& path);
// True when `path` has a root directory (on this system: starts with '/').
bool IsAbsolutePath(const std::string& path);
// True when `inner`, after lexical normalisation, is `folder` or lies below it element by
// element (both taken as absolute, normalised paths).
bool IsPathWithin(const std::string& folder, const std::string& inner);

} // namespace Kestova::WrapperLib
