#pragma once

// An in-memory ZIP archive of stored (uncompressed) entries, one disk, no data descriptors and
// no 64-bit extensions: what preset exports need. It reads such archives back; entries that
// another tool compressed are read as their raw bytes.

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace Kestova::zip {

struct CentralEntry
{
    std::uint16_t mVersionMadeBy = 0;
    std::uint16_t mVersionNeeded = 0;
    std::uint16_t mFlags = 0;
    std::uint16_t mCompressionMethod = 0;
    std::uint16_t mModificationTime = 0; // DOS format
    std::uint16_t mModificationDate = 0; // DOS format
    std::uint32_t mCrc32 = 0;
    std::uint32_t mCompressedSize = 0;
    std::uint32_t mUncompressedSize = 0;
    std::uint16_t mDiskNumberStart = 0;
    std::uint16_t mInternalAttributes = 0;
    std::uint32_t mExternalAttributes = 0;
    std::uint32_t mLocalHeaderOffset = 0;
    std::string mName;
    std::string mExtraField;
    std::string mComment;
};

std::uint32_t Crc32(const std::string& bytes);

class ZipFile
{
public:
    // Adds the stream's whole content under `name`; false (and a warning) when the name is taken.
    bool AddFile(const std::string& name, std::istream& stream);
    void Write(std::ostream& stream) const;
    // Fills this (empty) archive. A stream that does not start with a local header gives an
    // empty archive and a warning; a damaged archive throws CException. Entry sizes are checked
    // against the stream's length before anything is allocated.
    void Read(std::istream& stream);

    const std::map<std::string, std::string>& GetEntries() const { return mEntries; }
    const std::vector<CentralEntry>& GetCentralDirectory() const { return mDirectory; }

    CentralEntry ReadCentralEntry(std::istream& stream) const;
    std::string ReadEntryData(std::istream& stream, const CentralEntry& entry, std::uint64_t streamSize) const;
    void WriteCentralEntry(std::ostream& stream, const CentralEntry& entry) const;

private:
    std::map<std::string, std::string> mEntries;
    std::vector<CentralEntry> mDirectory;
};

} // namespace Kestova::zip
