#include "jucekestovalib/src/Preset/ZipFile.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"

#include <array>
#include <ctime>
#include <istream>
#include <ostream>

namespace Kestova::zip {

namespace {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr std::uint32_t kCentralSignature = 0x02014B50;
constexpr std::uint32_t kEndSignature = 0x06054B50;

[[noreturn]] void Fail(const std::string& message, int line)
{
    CLog::LogMessage("common", LOG_ERROR, message);
    throw CException(message, __FILE__, line);
}

template <typename T>
T ReadNumber(std::istream& stream)
{
    std::array<unsigned char, sizeof(T)> bytes{};
    if (!stream.read(reinterpret_cast<char*>(bytes.data()), sizeof(T)))
        return 0; // the end of the data reads as 0, which is no signature
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value = static_cast<T>(value | (static_cast<T>(bytes[i]) << (8 * i)));
    return value;
}

template <typename T>
void WriteNumber(std::ostream& stream, T value)
{
    for (std::size_t i = 0; i < sizeof(T); ++i)
        stream.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string ReadBytes(std::istream& stream, std::uint64_t count, std::uint64_t streamSize)
{
    const auto position = stream.tellg();
    if (position < 0 || static_cast<std::uint64_t>(position) + count > streamSize)
        Fail("incorrect file format, an entry reaches past the end of the zip file", __LINE__);
    std::string bytes(static_cast<std::size_t>(count), '\0');
    if (count != 0 && !stream.read(bytes.data(), static_cast<std::streamsize>(count)))
        Fail("incorrect file format, an entry reaches past the end of the zip file", __LINE__);
    return bytes;
}

void Skip(std::istream& stream, std::uint64_t count)
{
    stream.seekg(static_cast<std::streamoff>(count), std::ios::cur);
}

} // namespace

std::uint32_t Crc32(const std::string& bytes)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes)
        crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

bool ZipFile::AddFile(const std::string& name, std::istream& stream)
{
    if (mEntries.count(name) != 0) {
        CLog::LogMessage("common", LOG_WARNING, "This file ", name, " is already in the ZipFile");
        return false;
    }
    stream.seekg(0, std::ios::end);
    const auto length = static_cast<std::uint32_t>(stream.tellg());
    stream.seekg(0, std::ios::beg);
    std::string data(length, '\0');
    stream.read(data.data(), length);
    data.resize(static_cast<std::size_t>(stream.gcount()));

    CentralEntry entry;
    entry.mCrc32 = Crc32(data);
    entry.mCompressedSize = entry.mUncompressedSize = static_cast<std::uint32_t>(data.size());
    entry.mName = name;
    mEntries.emplace(name, std::move(data));

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        CLog::LogMessage("internal", LOG_ERROR, "error retrieving localtime ", __FILE__, ":", __LINE__,
                         " [ Kestova::zip::ZipFile::AddFile ] ");
        return false;
    }
    entry.mModificationTime = static_cast<std::uint16_t>(local.tm_hour * 2048 + local.tm_min * 32 + local.tm_sec / 2);
    entry.mModificationDate =
        static_cast<std::uint16_t>((local.tm_year + 1900 - 1980) * 512 + (local.tm_mon + 1) * 32 + local.tm_mday);

    std::uint32_t offset = 0;
    for (const CentralEntry& listed : mDirectory) {
        const auto data = mEntries.find(listed.mName);
        if (data == mEntries.end()) {
            CLog::LogMessage("common", LOG_WARNING, "This file ", listed.mName,
                             " is in the directories entry but not in the data map");
            return false;
        }
        offset += static_cast<std::uint32_t>(30 + listed.mName.size() + data->second.size());
    }
    entry.mLocalHeaderOffset = offset;
    mDirectory.push_back(std::move(entry));
    return true;
}

void ZipFile::Write(std::ostream& stream) const
{
    stream.seekp(0);
    for (const CentralEntry& entry : mDirectory) {
        const auto data = mEntries.find(entry.mName);
        if (data == mEntries.end()) {
            CLog::LogMessage("common", LOG_ERROR, "ZipFile is corrupted, a directory entry does not exist in datas");
            KESTOVA_THROW("ZipFile is corrupted, a directory entry does not exist in datas");
        }
        WriteNumber<std::uint32_t>(stream, kLocalHeaderSignature);
        WriteNumber(stream, entry.mVersionNeeded);
        WriteNumber(stream, entry.mFlags);
        WriteNumber(stream, entry.mCompressionMethod);
        WriteNumber(stream, entry.mModificationTime);
        WriteNumber(stream, entry.mModificationDate);
        WriteNumber(stream, entry.mCrc32);
        WriteNumber(stream, entry.mCompressedSize);
        WriteNumber(stream, entry.mUncompressedSize);
        WriteNumber<std::uint16_t>(stream, static_cast<std::uint16_t>(entry.mName.size()));
        WriteNumber<std::uint16_t>(stream, 0);
        stream.write(entry.mName.data(), static_cast<std::streamsize>(entry.mName.size()));
        stream.write(data->second.data(), static_cast<std::streamsize>(data->second.size()));
    }
    const auto directoryStart = stream.tellp();
    for (const CentralEntry& entry : mDirectory)
        WriteCentralEntry(stream, entry);
    const auto directoryEnd = stream.tellp();
    WriteNumber<std::uint32_t>(stream, kEndSignature);
    WriteNumber<std::uint16_t>(stream, 0);
    WriteNumber<std::uint16_t>(stream, 0);
    WriteNumber<std::uint16_t>(stream, static_cast<std::uint16_t>(mDirectory.size()));
    WriteNumber<std::uint16_t>(stream, static_cast<std::uint16_t>(mDirectory.size()));
    WriteNumber<std::uint32_t>(stream, static_cast<std::uint32_t>(directoryEnd - directoryStart));
    WriteNumber<std::uint32_t>(stream, static_cast<std::uint32_t>(directoryStart));
    WriteNumber<std::uint16_t>(stream, 0);
}

void ZipFile::WriteCentralEntry(std::ostream& stream, const CentralEntry& entry) const
{
    WriteNumber<std::uint32_t>(stream, kCentralSignature);
    WriteNumber(stream, entry.mVersionMadeBy);
    WriteNumber(stream, entry.mVersionNeeded);
    WriteNumber(stream, entry.mFlags);
    WriteNumber(stream, entry.mCompressionMethod);
    WriteNumber(stream, entry.mModificationTime);
    WriteNumber(stream, entry.mModificationDate);
    WriteNumber(stream, entry.mCrc32);
    WriteNumber(stream, entry.mCompressedSize);
    WriteNumber(stream, entry.mUncompressedSize);
    WriteNumber<std::uint16_t>(stream, static_cast<std::uint16_t>(entry.mName.size()));
    WriteNumber<std::uint16_t>(stream, static_cast<std::uint16_t>(entry.mExtraField.size()));
    WriteNumber<std::uint16_t>(stream, static_cast<std::uint16_t>(entry.mComment.size()));
    WriteNumber(stream, entry.mDiskNumberStart);
    WriteNumber(stream, entry.mInternalAttributes);
    WriteNumber(stream, entry.mExternalAttributes);
    WriteNumber(stream, entry.mLocalHeaderOffset);
    stream << entry.mName << entry.mExtraField << entry.mComment;
}

CentralEntry ZipFile::ReadCentralEntry(std::istream& stream) const
{
    const auto signature = ReadNumber<std::uint32_t>(stream);
    if (signature != kCentralSignature)
        Fail("incorrect file format, signature of dir central in zip file is " + std::to_string(signature), __LINE__);
    CentralEntry entry;
    entry.mVersionMadeBy = ReadNumber<std::uint16_t>(stream);
    entry.mVersionNeeded = ReadNumber<std::uint16_t>(stream);
    entry.mFlags = ReadNumber<std::uint16_t>(stream);
    entry.mCompressionMethod = ReadNumber<std::uint16_t>(stream);
    entry.mModificationTime = ReadNumber<std::uint16_t>(stream);
    entry.mModificationDate = ReadNumber<std::uint16_t>(stream);
    entry.mCrc32 = ReadNumber<std::uint32_t>(stream);
    entry.mCompressedSize = ReadNumber<std::uint32_t>(stream);
    entry.mUncompressedSize = ReadNumber<std::uint32_t>(stream);
    const auto nameLength = ReadNumber<std::uint16_t>(stream);
    const auto extraLength = ReadNumber<std::uint16_t>(stream);
    const auto commentLength = ReadNumber<std::uint16_t>(stream);
    entry.mDiskNumberStart = ReadNumber<std::uint16_t>(stream);
    entry.mInternalAttributes = ReadNumber<std::uint16_t>(stream);
    entry.mExternalAttributes = ReadNumber<std::uint32_t>(stream);
    entry.mLocalHeaderOffset = ReadNumber<std::uint32_t>(stream);
    // Field lengths are 16-bit: at most 64 KiB each.
    entry.mName.resize(nameLength);
    stream.read(entry.mName.data(), nameLength);
    entry.mExtraField.resize(extraLength);
    stream.read(entry.mExtraField.data(), extraLength);
    entry.mComment.resize(commentLength);
    stream.read(entry.mComment.data(), commentLength);
    if (!stream)
        Fail("incorrect file format, a central directory record is cut", __LINE__);
    return entry;
}

std::string ZipFile::ReadEntryData(std::istream& stream, const CentralEntry& entry, std::uint64_t streamSize) const
{
    stream.clear();
    stream.seekg(entry.mLocalHeaderOffset);
    const auto signature = ReadNumber<std::uint32_t>(stream);
    if (signature != kLocalHeaderSignature)
        Fail("incorrect file format, signature of local header in zip file is " + std::to_string(signature), __LINE__);
    Skip(stream, 4); // version needed, flags
    const auto method = ReadNumber<std::uint16_t>(stream);
    Skip(stream, 4); // time, date
    const auto crc = ReadNumber<std::uint32_t>(stream);
    const auto compressed = ReadNumber<std::uint32_t>(stream);
    const auto uncompressed = ReadNumber<std::uint32_t>(stream);
    const auto nameLength = ReadNumber<std::uint16_t>(stream);
    const auto extraLength = ReadNumber<std::uint16_t>(stream);
    const std::string name = ReadBytes(stream, nameLength, streamSize);
    Skip(stream, extraLength);
    if (crc != entry.mCrc32 || compressed != entry.mCompressedSize || uncompressed != entry.mUncompressedSize ||
        method != entry.mCompressionMethod || name != entry.mName) {
        auto line = [](const std::string& local, const std::string& central) { return local + "[" + central + "]\n"; };
        const std::string message =
            "incorrect local header always " + line(std::to_string(crc), std::to_string(entry.mCrc32)) +
            std::string(284, ' ') + "crc32, compressedsize, uncompressed, compressmethod, filename \n" +
            line(std::to_string(crc), std::to_string(entry.mCrc32)) +
            line(std::to_string(compressed), std::to_string(entry.mCompressedSize)) +
            line(std::to_string(uncompressed), std::to_string(entry.mUncompressedSize)) +
            line(std::to_string(method), std::to_string(entry.mCompressionMethod)) + line(name, entry.mName);
        Fail(message, __LINE__);
    }
    return ReadBytes(stream, compressed, streamSize);
}

void ZipFile::Read(std::istream& stream)
{
    stream.seekg(0, std::ios::end);
    const auto end = stream.tellg();
    const std::uint64_t streamSize = end < 0 ? 0 : static_cast<std::uint64_t>(end);
    stream.seekg(0, std::ios::beg);

    auto signature = ReadNumber<std::uint32_t>(stream);
    if (signature != kLocalHeaderSignature) {
        CLog::LogMessage("common", LOG_WARNING, "there is no data in this zip, or it is corrupted");
        return;
    }
    while (signature == kLocalHeaderSignature) {
        Skip(stream, 14);
        const auto compressed = ReadNumber<std::uint32_t>(stream);
        Skip(stream, 4);
        const auto nameLength = ReadNumber<std::uint16_t>(stream);
        const auto extraLength = ReadNumber<std::uint16_t>(stream);
        Skip(stream, std::uint64_t{nameLength} + extraLength + compressed);
        signature = ReadNumber<std::uint32_t>(stream);
    }
    const auto afterFirstCentral = stream.tellg();
    while (signature == kCentralSignature) {
        Skip(stream, 24);
        const auto nameLength = ReadNumber<std::uint16_t>(stream);
        const auto extraLength = ReadNumber<std::uint16_t>(stream);
        const auto commentLength = ReadNumber<std::uint16_t>(stream);
        Skip(stream, std::uint64_t{nameLength} + extraLength + commentLength + 12);
        signature = ReadNumber<std::uint32_t>(stream);
    }
    if (signature != kEndSignature)
        Fail("incorrect file format, signature of end dir central in zip file is " + std::to_string(signature), __LINE__);
    const auto disk = ReadNumber<std::uint16_t>(stream);
    const auto directoryDisk = ReadNumber<std::uint16_t>(stream);
    if (disk != 0 || directoryDisk != 0)
        Fail("We dont support more than one disk, this disk id is " + std::to_string(disk) +
                 "the central dir records start on disk " + std::to_string(directoryDisk),
             __LINE__);
    const auto entriesHere = ReadNumber<std::uint16_t>(stream);
    const auto entriesTotal = ReadNumber<std::uint16_t>(stream);
    if (entriesHere != entriesTotal)
        Fail("We dont support more than one disk, this disk id is ", __LINE__);
    ReadNumber<std::uint32_t>(stream); // directory size
    const auto offset = ReadNumber<std::uint32_t>(stream);
    if (afterFirstCentral < 0 || static_cast<std::uint64_t>(afterFirstCentral) != std::uint64_t{offset} + 4)
        CLog::LogMessage("common", LOG_ERROR,
                         "the position of the central directory computed by parsing the file and the one using the end "
                         "central dir are different");
    stream.clear();
    stream.seekg(static_cast<std::streamoff>(afterFirstCentral) - 4);
    for (std::uint16_t i = 0; i < entriesTotal; ++i)
        mDirectory.push_back(ReadCentralEntry(stream));
    for (const CentralEntry& entry : mDirectory)
        mEntries.emplace(entry.mName, ReadEntryData(stream, entry, streamSize));
}

} // namespace Kestova::zip
