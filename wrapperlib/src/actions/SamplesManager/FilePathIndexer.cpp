#include "wrapperlib/src/actions/SamplesManager/FilePathIndexer.h"

#include "basictools/archive/PortableBinaryIArchive.h"
#include "basictools/archive/PortableBinaryOArchive.h"
#include "basictools/log/Log.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace Kestova::WrapperLib {

namespace fs = std::filesystem;

FilePathIndexer::FilePathIndexer(std::int32_t id, std::int32_t capacity)
    : mId(id), mCapacity(capacity < 1 ? kMaxPaths : capacity), mNodes(static_cast<std::size_t>(mCapacity))
{
}

std::int32_t FilePathIndexer::IndexOf(std::string_view text) const
{
    if (text.size() > kNameBytes)
        return -1;
    for (std::size_t i = 0; i < mNodes.size(); ++i) {
        const char* name = mNodes[i].mName;
        const std::size_t length = ::strnlen(name, kNameBytes);
        if (length == text.size() && std::memcmp(name, text.data(), length) == 0)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::string FilePathIndexer::NodeName(std::int32_t node) const
{
    if (node < 0 || static_cast<std::size_t>(node) >= mNodes.size())
        return std::string();
    const char* name = mNodes[static_cast<std::size_t>(node)].mName;
    return std::string(name, ::strnlen(name, kNameBytes));
}

std::string FilePathIndexer::Save() const
{
    std::ostringstream stream(std::ios::binary);
    {
        portable_binary_oarchive archive(stream);
        // Each class's preamble (tracking flag, class version) precedes its first object.
        archive.save_integer(0, 1);
        archive.save_integer(0, 4);
        archive.save_integer(mCount, 4);
        archive.save_integer(mId, 4);
        archive.save_integer(mParentId, 4);
        archive.save_integer(mCapacity, 4);
        archive.save_integer(0, 1); // the node list's preamble
        archive.save_integer(0, 4);
        archive.save_integer(static_cast<std::intmax_t>(mNodes.size()), 8);
        archive.save_integer(0, 4); // item version
        if (!mNodes.empty()) {
            archive.save_integer(0, 1);
            archive.save_integer(0, 4);
        }
        for (const PathNode& node : mNodes) {
            archive.save_integer(node.mParentIndex, 4);
            archive.save_binary(node.mName, kNameBytes);
        }
    }
    return stream.str();
}

FilePathIndexer FilePathIndexer::Load(std::string_view bytes)
{
    try {
        std::istringstream stream(std::string(bytes), std::ios::binary);
        portable_binary_iarchive archive(stream);
        archive.load_integer(1);
        archive.load_integer(4);
        FilePathIndexer read(-1, kMaxPaths);
        read.mCount = static_cast<std::int32_t>(archive.load_integer(4));
        read.mId = static_cast<std::int32_t>(archive.load_integer(4));
        read.mParentId = static_cast<std::int32_t>(archive.load_integer(4));
        read.mCapacity = static_cast<std::int32_t>(archive.load_integer(4));
        // Checked before the node list is sized from it: every node takes at least its name's bytes
        // and a one-byte parent index, so a capacity the bytes cannot hold is refused unallocated.
        if (read.mCapacity < 1 || static_cast<std::uint64_t>(read.mCapacity) * (kNameBytes + 1) > bytes.size())
            throw std::runtime_error("capacity " + std::to_string(read.mCapacity) + " out of range");
        if (read.mCount < 0 || read.mCount > read.mCapacity)
            throw std::runtime_error("count " + std::to_string(read.mCount) + " out of range");
        if (read.mId < -1 || read.mParentId < -1 || (read.mId >= 0 && read.mParentId == read.mId))
            throw std::runtime_error("bad indexer ids");
        archive.load_integer(1);
        archive.load_integer(4);
        const auto stored = archive.load_integer(8);
        if (stored != read.mCapacity)
            throw std::runtime_error("a node list of " + std::to_string(stored) + " for a capacity of " +
                                     std::to_string(read.mCapacity));
        if (archive.get_library_version() > boost::archive::library_version_type(3))
            archive.load_integer(4);
        read.mNodes.assign(static_cast<std::size_t>(stored), PathNode());
        if (stored > 0) {
            archive.load_integer(1);
            archive.load_integer(4);
        }
        for (PathNode& node : read.mNodes) {
            node.mParentIndex = static_cast<std::int32_t>(archive.load_integer(4));
            archive.load_binary(node.mName, kNameBytes);
            if (std::memchr(node.mName, 0, kNameBytes) == nullptr)
                throw std::runtime_error("a node name without its terminating zero");
            if (node.mParentIndex < -1 || node.mParentIndex >= kMaxPaths)
                throw std::runtime_error("a node's parent index out of range");
        }
        return read;
    } catch (const boost::archive::archive_exception& error) {
        CLog::LogMessage("parameters", LOG_ERROR,
                         "[FILE PATH INDEXER]: Unable to deserialize indexer data, boost exception: ", error.what());
    } catch (const std::exception& error) {
        CLog::LogMessage("parameters", LOG_ERROR, "[FILE PATH INDEXER]: Unable to deserialize indexer data with error : ",
                         error.what());
    } catch (...) {
        CLog::LogMessage("parameters", LOG_ERROR, "[FILE PATH INDEXER]: Unable to deserialize indexer data");
    }
    return FilePathIndexer(-1, kMaxPaths);
}

std::string NormalisePath(const std::string& path)
{
    if (path.empty())
        return path;
    std::string text = path;
    std::replace(text.begin(), text.end(), '\\', '/');
    const bool absolute = text.front() == '/';
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('/', start), text.size());
        if (end > start)
            parts.emplace_back(text, start, end - start);
        start = end + 1;
    }
    // From the last element to the first, folding ".." into the element before it.
    std::vector<std::string> kept;
    std::size_t pending = 0;
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
        if (*it == ".")
            continue;
        if (*it == "..") {
            ++pending;
        } else if (pending > 0) {
            --pending;
        } else {
            kept.push_back(*it);
        }
    }
    // Above the root there is nothing to step to: the steps are dropped.
    if (!absolute)
        kept.insert(kept.end(), pending, "..");
    std::string result = absolute ? "/" : "";
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
        if (!result.empty() && result.back() != '/')
            result += '/';
        result += *it;
    }
    if (result.empty())
        result = ".";
    return result;
}

std::string CanonicalPath(const std::string& path)
{
    if (path.empty())
        return path;
    std::string text = path;
    std::replace(text.begin(), text.end(), '\\', '/');
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(fs::path(text), error);
    if (error)
        return NormalisePath(IsAbsolutePath(text) ? text : (fs::current_path(error) / text).string());
    return NormalisePath(canonical.string());
}

bool IsAbsolutePath(const std::string& path)
{
    return !path.empty() && (path.front() == '/' || path.front() == '\\');
}

bool IsPathWithin(const std::string& folder, const std::string& inner)
{
    if (!IsAbsolutePath(folder) || !IsAbsolutePath(inner))
        return false;
    const std::string f = NormalisePath(folder);
    const std::string i = NormalisePath(inner);
    if (f == "/")
        return true;
    return i == f || (i.size() > f.size() && i.compare(0, f.size(), f) == 0 && i[f.size()] == '/');
}

} // namespace Kestova::WrapperLib
