/*
 * Unpacks a ZIP archive into a new folder, or refuses it with a message and leaves no destination
 * behind. UnpackArchiveSafely first reads the central directory itself and judges every entry by
 * name, type and declared size, and only then opens the archive with JUCE and checks that both
 * readings agree. The files are written to a staging folder beside the destination, with the
 * scanned sizes as hard limits. A final rename puts the finished tree in place, so the destination
 * appears only after all entries have passed.
 */
#include "jucekestovalib/src/Preset/SafeUnpack.h"

#include "basictools/log/Log.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <set>
#include <system_error>
#include <vector>

namespace Kestova::zip {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint32_t kEndSignature = 0x06054B50;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::uint32_t kUnixTypeMask = 0170000;
constexpr std::uint32_t kUnixRegular = 0100000;
constexpr std::uint32_t kUnixFolder = 0040000;
constexpr std::uint32_t kUnixLink = 0120000;

// What the directory declares about one entry. The name and uncompressed size are used again
// during extraction, to match JUCE's entry and to bound the bytes written.
struct ScannedEntry
{
    std::string mName;
    std::uint64_t mCompressed = 0;
    std::uint64_t mUncompressed = 0;
    std::uint32_t mAttributes = 0;
    std::uint8_t mMadeBy = 0; // host system of the archiver (3: Unix)
};

// Assembles the value byte by byte, so neither alignment nor the byte order of the machine
// matters: 50 4B 01 02 gives 0x02014B50. The count may be at most 4, the width of the result;
// callers make sure the bytes exist.
std::uint32_t Little(const unsigned char* bytes, std::size_t count)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    return value;
}

// The archive's central directory, read from the file itself, so that every entry can be
// judged (sizes, type, name) before the inflater touches any of it.
bool ScanCentralDirectory(const fs::path& archive, std::vector<ScannedEntry>& entries, std::string& message)
{
    std::ifstream file(archive, std::ios::binary);
    if (!file) {
        message = "cannot open the archive";
        return false;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    // Also catches a failed tellg, which returns -1. From here on the tail holds at least one full
    // end record, so the subtraction that starts the search cannot wrap.
    if (size < static_cast<std::streamoff>(kEndRecordSize)) {
        message = "not a ZIP archive (too short)";
        return false;
    }
    // The end record may be followed by a comment of up to 65535 bytes, so it starts within the
    // last 65557 bytes of the file; a shorter file is read whole.
    const std::streamoff tail = std::min<std::streamoff>(size, kEndRecordSize + 0xFFFF);
    std::vector<unsigned char> end(static_cast<std::size_t>(tail));
    file.seekg(size - tail);
    if (!file.read(reinterpret_cast<char*>(end.data()), tail)) {
        message = "cannot read the archive";
        return false;
    }
    std::ptrdiff_t at = -1;
    // Searches backwards, so the signature nearest the end of the file wins. Starting a record's
    // length before the end keeps the fixed fields read below inside the buffer.
    for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(end.size() - kEndRecordSize); i >= 0; --i)
        if (Little(&end[static_cast<std::size_t>(i)], 4) == kEndSignature) {
            at = i;
            break;
        }
    if (at < 0) {
        message = "not a ZIP archive (no end of central directory)";
        return false;
    }
    const unsigned char* record = &end[static_cast<std::size_t>(at)];
    const std::uint32_t count = Little(record + 10, 2);
    const std::uint32_t directorySize = Little(record + 12, 4);
    const std::uint32_t directoryOffset = Little(record + 16, 4);
    // These are the marker values by which a ZIP64 archive says that the real numbers are stored
    // elsewhere.
    if (count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF) {
        message = "64-bit ZIP archives are not supported";
        return false;
    }
    // The sum is formed in the wider offset type, so two large 32-bit values do not wrap. The
    // check also keeps the buffer allocated next no larger than the archive itself.
    if (static_cast<std::streamoff>(directoryOffset) + directorySize > size) {
        message = "damaged archive (central directory out of the file)";
        return false;
    }
    std::vector<unsigned char> directory(directorySize);
    file.seekg(directoryOffset);
    if (directorySize > 0 && !file.read(reinterpret_cast<char*>(directory.data()), directorySize)) {
        message = "cannot read the central directory";
        return false;
    }
    std::size_t position = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The previous entry's extra field and comment lengths were added unchecked, so the
        // position may already lie past the end; this test catches that before anything is read.
        if (position + kCentralHeaderSize > directory.size() || Little(&directory[position], 4) != kCentralSignature) {
            message = "damaged archive (central directory entry " + std::to_string(i) + ")";
            return false;
        }
        const unsigned char* header = &directory[position];
        ScannedEntry entry;
        entry.mMadeBy = header[5];
        entry.mCompressed = Little(header + 20, 4);
        entry.mUncompressed = Little(header + 24, 4);
        const std::size_t nameLength = Little(header + 28, 2);
        const std::size_t extraLength = Little(header + 30, 2);
        const std::size_t commentLength = Little(header + 32, 2);
        entry.mAttributes = Little(header + 38, 4);
        if (position + kCentralHeaderSize + nameLength > directory.size()) {
            message = "damaged archive (entry name out of the directory)";
            return false;
        }
        // Built with an explicit length, so a NUL inside the name survives and CheckEntryName can
        // find it.
        entry.mName.assign(reinterpret_cast<const char*>(header + kCentralHeaderSize), nameLength);
        position += kCentralHeaderSize + nameLength + extraLength + commentLength;
        entries.push_back(std::move(entry));
    }
    return true;
}

// True when `inner` lies below `root` by path elements (not by a text prefix).
bool IsBelow(const fs::path& root, const fs::path& inner)
{
    // Below /a/out, the path /a/out/x passes, while /a/outer/x fails because "outer" differs from
    // "out" as an element. The root itself does not count as below, hence the final test that an
    // element is left over.
    auto r = root.begin();
    auto i = inner.begin();
    for (; r != root.end(); ++r, ++i)
        if (i == inner.end() || *r != *i)
            return false;
    return i != inner.end();
}

// Returns the reason for refusal, or an empty string if the entry may be unpacked. It sees one
// entry at a time; duplicates and the sum of sizes are left to the caller.
std::string CheckEntry(const ScannedEntry& entry, const UnpackLimits& limits)
{
    if (std::string why = CheckEntryName(entry.mName); !why.empty())
        return why;
    // The upper 16 bits hold the Unix mode, if the archiver stored one: 0100644 masks to 0100000,
    // a regular file. A type of 0 means none was recorded and is accepted.
    const std::uint32_t type = (entry.mAttributes >> 16) & kUnixTypeMask;
    if (type == kUnixLink)
        return "symbolic link entry: " + entry.mName;
    if (type != 0 && type != kUnixRegular && type != kUnixFolder)
        return "special file entry: " + entry.mName;
    if (entry.mUncompressed > limits.mMaxTotalBytes)
        return "entry declares " + std::to_string(entry.mUncompressed) + " bytes, more than " +
               std::to_string(limits.mMaxTotalBytes) + " in all: " + entry.mName;
    // Small entries are exempt up to the floor, as short repetitive files can compress very well.
    // With a ratio of 100, an entry of 1000 compressed bytes may declare 100000. A compressed size
    // of 0 counts as 1, and the product is 64-bit so it cannot wrap.
    if (entry.mUncompressed > limits.mRatioFloorBytes &&
        entry.mUncompressed > static_cast<std::uint64_t>(limits.mMaxRatio) * std::max<std::uint64_t>(entry.mCompressed, 1))
        return "entry compressed more than " + std::to_string(limits.mMaxRatio) + ":1: " + entry.mName;
    return {};
}

UnpackResult Refuse(const fs::path& archive, const std::string& why)
{
    UnpackResult result;
    result.mMessage = why;
    LogError("internal", "The archive " + archive.generic_string() + " was not unpacked: " + why + "\n");
    return result;
}

} // namespace

// Returns an empty string for an acceptable name, otherwise the reason. The empty name has to be
// refused first, because front() and back() below need a character.
std::string CheckEntryName(const std::string& name)
{
    if (name.empty())
        return "empty entry name";
    if (name.find('\0') != std::string::npos)
        return "NUL in entry name";
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return "drive letter in entry name: " + name;
    if (name.front() == '/')
        return "absolute entry name: " + name;
    if (name.find('\\') != std::string::npos)
        return "backslash in entry name: " + name;
    std::size_t start = 0;
    // One trailing slash marks a folder and is not part of the last element.
    const std::size_t stop = name.back() == '/' ? name.size() - 1 : name.size();
    // The comparison includes equality so that "a//" is refused: stop is 2, and after "a" the
    // start is 2 as well, which yields the empty element. "a/b/" gives "a" and "b" and ends with
    // start 4 past stop 3.
    while (start <= stop) {
        std::size_t slash = name.find('/', start);
        if (slash == std::string::npos || slash > stop)
            slash = stop;
        const std::string element = name.substr(start, slash - start);
        if (element == "..")
            return "entry climbs out of the folder: " + name;
        if (element.empty() || element == ".")
            return "empty or \".\" element in entry name: " + name;
        start = slash + 1;
    }
    return {};
}

UnpackResult UnpackArchiveSafely(const fs::path& archive, const fs::path& destination, const UnpackLimits& limits)
{
    std::error_code error;
    // exists() follows links and reports false for a dangling one, so links are tested separately.
    if (fs::exists(destination, error) || fs::is_symlink(destination, error))
        return Refuse(archive, "the destination " + destination.generic_string() + " exists already");
    if (!fs::is_regular_file(archive, error))
        return Refuse(archive, "not a regular file");

    std::vector<ScannedEntry> scanned;
    std::string message;
    if (!ScanCentralDirectory(archive, scanned, message))
        return Refuse(archive, message);
    if (scanned.size() > limits.mMaxEntries)
        return Refuse(archive, "too many entries: " + std::to_string(scanned.size()) + " (at most " +
                                   std::to_string(limits.mMaxEntries) + ")");
    // Cannot overflow: the directory holds fewer than 65535 entries of 32-bit sizes, and the sum
    // is 64-bit.
    std::uint64_t declared = 0;
    std::set<std::string> names;
    for (const ScannedEntry& entry : scanned) {
        if (std::string why = CheckEntry(entry, limits); !why.empty())
            return Refuse(archive, why);
        if (!names.insert(entry.mName).second)
            return Refuse(archive, "duplicate entry: " + entry.mName);
        declared += entry.mUncompressed;
        if (declared > limits.mMaxTotalBytes)
            return Refuse(archive, "entries declare more than " + std::to_string(limits.mMaxTotalBytes) +
                                       " bytes in all (at " + entry.mName + ")");
    }

    juce::ZipFile zip(juce::File(juce::String(archive.string())));
    // Equal counts are what allows scanned to be indexed with JUCE's entry number in the loop
    // below.
    if (static_cast<std::size_t>(zip.getNumEntries()) != scanned.size())
        return Refuse(archive, "damaged archive (the directory does not read back)");

    // Lies in the same parent folder as the destination, so the final step can be a plain rename
    // instead of a copy. Leftovers of an interrupted run are removed first, because
    // create_directory reports false for a folder that exists.
    const fs::path staging = destination.parent_path() / (destination.filename().string() + ".unpacking");
    fs::remove_all(staging, error);
    if (!fs::create_directory(staging, error))
        return Refuse(archive, "cannot create " + staging.generic_string() + ": " + error.message());
    // Resolved once the folder exists, so that links in the parent path are followed here just as
    // they are for each target; otherwise IsBelow would compare differing forms of the same path.
    const fs::path root = fs::weakly_canonical(staging, error);
    // Once the staging folder exists, every refusal has to go through this so that no partial tree
    // remains. Refuse builds a fresh result, so the counts gathered so far are not reported.
    auto fail = [&](const std::string& why) {
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        return Refuse(archive, why);
    };

    UnpackResult result;
    std::vector<char> buffer(64 * 1024);
    for (int index = 0; index < zip.getNumEntries(); ++index) {
        const juce::ZipFile::ZipEntry* entry = zip.getEntry(index);
        const ScannedEntry& expected = scanned[static_cast<std::size_t>(index)];
        if (entry == nullptr || entry->filename.toStdString() != expected.mName)
            return fail("damaged archive (entry " + std::to_string(index) + " does not read back)");
        const bool folder = expected.mName.back() == '/';
        const fs::path target = root / fs::path(folder ? expected.mName.substr(0, expected.mName.size() - 1) : expected.mName);
        // A second test besides CheckEntryName, made on the resolved path and thus on what the
        // file system makes of the name.
        const fs::path resolved = fs::weakly_canonical(target, error);
        if (error || !IsBelow(root, resolved))
            return fail("entry lands outside the folder: " + expected.mName);
        if (folder) {
            // The return value is false for a folder that already exists, for instance as the
            // parent of an earlier file, so only the error code is judged.
            fs::create_directories(resolved, error);
            if (error)
                return fail("cannot create " + expected.mName + ": " + error.message());
            ++result.mEntries;
            continue;
        }
        // Archives need not list a folder before its files, or at all. The exists test catches
        // names that differ as text but meet on disk, such as "Kick.wav" and "kick.wav" on a file
        // system that ignores case.
        fs::create_directories(resolved.parent_path(), error);
        if (error || fs::exists(resolved, error))
            return fail("cannot place " + expected.mName);
        std::unique_ptr<juce::InputStream> input(zip.createStreamForEntry(index));
        if (input == nullptr)
            return fail("cannot read entry " + expected.mName);
        std::ofstream output(resolved, std::ios::binary | std::ios::trunc);
        if (!output)
            return fail("cannot write " + expected.mName);
        std::uint64_t written = 0;
        for (;;) {
            const int got = input->read(buffer.data(), static_cast<int>(buffer.size()));
            if (got <= 0)
                break;
            // Counted and checked before the write, so no byte past the declared size reaches the
            // disk. result.mBytes holds the finished entries only, hence the sum with the current
            // one.
            written += static_cast<std::uint64_t>(got);
            // The inflater is believed no more than the directory: a lying size ends here.
            if (written > expected.mUncompressed || result.mBytes + written > limits.mMaxTotalBytes)
                return fail("entry inflates past its declared size: " + expected.mName);
            output.write(buffer.data(), got);
        }
        // Closing flushes the buffer, so a full disk may show only now. Errors of earlier writes
        // stay set in the stream and are caught by the same test.
        output.close();
        if (!output)
            return fail("cannot write " + expected.mName);
        // The read loop ends alike at the end of the data and on a read error, and this comparison
        // tells a complete entry from a broken one.
        if (written != expected.mUncompressed)
            return fail("entry is shorter than it declares: " + expected.mName);
        result.mBytes += written;
        ++result.mEntries;
    }
    fs::rename(staging, destination, error);
    if (error)
        return fail("cannot move the unpacked tree to " + destination.generic_string() + ": " + error.message());
    result.mOk = true;
    return result;
}

} // namespace Kestova::zip
