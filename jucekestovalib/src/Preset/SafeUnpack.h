#pragma once

// Unpacks a ZIP archive that came from outside (a downloaded pack, an imported project, samples
// carried by a preset) without letting it write anywhere else. Every entry is checked before
// anything is written: no absolute names, drive letters, backslashes, ".." or empty elements, no
// symbolic links; the entry count, the total size and the ratio of unpacked bytes to archive bytes
// are capped. The archive is unpacked into a fresh folder beside the destination and renamed into
// place only when every entry was written; on any failure nothing is left behind.

#include <cstdint>
#include <filesystem>
#include <string>

namespace Kestova::zip {

struct UnpackLimits
{
    std::uint32_t mMaxEntries = 20000;
    std::uint64_t mMaxTotalBytes = 4ull << 30;
    // Unpacked bytes per byte of archive: well-made archives of presets and samples stay far below.
    std::uint64_t mMaxRatio = 200;
};

// True when `name` is a relative entry name made only of ordinary elements (see above).
bool IsSafeEntryName(const std::string& name);

// Unpacks `archive` into `destination`, which must not exist yet. False with `error` set (and
// nothing written) when the archive is unreadable or any entry breaks the rules or the limits.
bool SafeUnpack(const std::filesystem::path& archive, const std::filesystem::path& destination, std::string& error,
                const UnpackLimits& limits = {});

} // namespace Kestova::zip
