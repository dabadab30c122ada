#pragma once

// ZIP archives written byte by byte for tests: stored entries with any name, a declared size
// that may lie, and Unix file types in the external attributes (links, devices), which no
// archiver of ours would write.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ZephTest {

struct HandMadeEntry
{
    std::string name;
    std::string data;
    std::uint32_t unixMode = 0100644; // 0120777: a symbolic link, 0020644: a character device
    std::int64_t declaredSize = -1;   // -1: the data's size
};

inline std::uint32_t HandMadeCrc(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void WriteHandMadeZip(const std::filesystem::path& path, const std::vector<HandMadeEntry>& entries)
{
    std::string out;
    std::string directory;
    auto put = [](std::string& to, std::uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            to.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    for (const HandMadeEntry& entry : entries) {
        const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t crc = HandMadeCrc(entry.data);
        const std::uint32_t size = static_cast<std::uint32_t>(entry.data.size());
        const std::uint32_t declared =
            entry.declaredSize < 0 ? size : static_cast<std::uint32_t>(static_cast<std::uint64_t>(entry.declaredSize));
        put(out, 0x04034B50, 4);
        put(out, 20, 2);
        put(out, 0, 2);
        put(out, 0, 2); // stored
        put(out, 0, 4); // time and date
        put(out, crc, 4);
        put(out, size, 4);
        put(out, declared, 4);
        put(out, entry.name.size(), 2);
        put(out, 0, 2);
        out += entry.name;
        out += entry.data;
        put(directory, 0x02014B50, 4);
        put(directory, 0x0314, 2); // made by Unix
        put(directory, 20, 2);
        put(directory, 0, 2);
        put(directory, 0, 2);
        put(directory, 0, 4);
        put(directory, crc, 4);
        put(directory, size, 4);
        put(directory, declared, 4);
        put(directory, entry.name.size(), 2);
        put(directory, 0, 2);
        put(directory, 0, 2);
        put(directory, 0, 2);
        put(directory, 0, 2);
        put(directory, static_cast<std::uint64_t>(entry.unixMode) << 16, 4);
        put(directory, offset, 4);
        directory += entry.name;
    }
    const std::uint32_t directoryOffset = static_cast<std::uint32_t>(out.size());
    out += directory;
    put(out, 0x06054B50, 4);
    put(out, 0, 2);
    put(out, 0, 2);
    put(out, entries.size(), 2);
    put(out, entries.size(), 2);
    put(out, directory.size(), 4);
    put(out, directoryOffset, 4);
    put(out, 0, 2);
    std::ofstream(path, std::ios::binary) << out;
}

} // namespace ZephTest
