#pragma once

// Unpacks a ZIP archive that came from outside (a file the user picked, a download, a pack)
// without letting it write anywhere but a fresh folder. Every entry is checked before anything
// is written: no empty, absolute or drive-letter names, no backslashes, no "." or ".." elements,
// no symbolic links or other special files; the entry count, the declared total size and each
// entry's compression ratio are capped, and the bytes actually inflated are counted against the
// same caps. The entries go into a staging folder beside the destination, which is renamed to
// the destination only when everything was unpacked; a refused or failed archive leaves nothing.

#include <cstdint>
#include <filesystem>
#include <string>

namespace Kestova::zip {

struct UnpackLimits
{
    std::uint32_t mMaxEntries = 10000;
    std::uint64_t mMaxTotalBytes = std::uint64_t(1) << 30; // 1 GiB, all entries together
    // Inflated size over stored size, for entries larger than mRatioFloorBytes (tiny entries
    // legitimately compress far: an empty folder's marker, a run of zeros in a header).
    std::uint32_t mMaxRatio = 100;
    std::uint64_t mRatioFloorBytes = 64 * 1024;
};

struct UnpackResult
{
    bool mOk = false;
    std::string mMessage; // why the archive was refused or failed; empty on success
    std::uint32_t mEntries = 0;
    std::uint64_t mBytes = 0;
};

// Why the entry name is refused, or an empty text when it is a safe relative name ('/'
// separators, a trailing '/' for a folder).
std::string CheckEntryName(const std::string& name);

// Unpacks `archive` into `destination`, which must not exist yet (its parent must). On success
// `destination` holds the archive's tree; on failure it does not exist and the message says why.
// Never throws.
UnpackResult UnpackArchiveSafely(const std::filesystem::path& archive, const std::filesystem::path& destination,
                                 const UnpackLimits& limits = {});

} // namespace Kestova::zip
