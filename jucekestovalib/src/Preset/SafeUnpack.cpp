#include "jucekestovalib/src/Preset/SafeUnpack.h"

#include "basictools/log/Log.h"

#include <juce_core/juce_core.h>

#include <fstream>
#include <random>
#include <system_error>
#include <vector>

namespace Kestova::zip {

namespace fs = std::filesystem;

bool IsSafeEntryName(const std::string& name)
{
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return false;
    if (name.size() >= 2 && name[1] == ':')
        return false; // a drive letter
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string element = name.substr(start, end - start);
        const bool lastOfFolder = end == name.size() && element.empty() && start > 0; // "dir/" names a folder
        if (!lastOfFolder && (element.empty() || element == "." || element == ".."))
            return false;
        start = end + 1;
    }
    return true;
}

namespace {

fs::path FreshSibling(const fs::path& destination)
{
    std::random_device device;
    std::mt19937_64 generator(device());
    for (;;) {
        const fs::path candidate =
            destination.parent_path() / ("." + destination.filename().string() + ".unpack-" + std::to_string(generator()));
        std::error_code code;
        if (!fs::exists(candidate, code))
            return candidate;
    }
}

// Copies at most `declared` bytes of the entry; more bytes than its header declared fail.
bool WriteEntry(juce::InputStream& input, const fs::path& target, std::int64_t declared, std::string& error)
{
    std::ofstream output(target, std::ios::binary | std::ios::trunc);
    if (!output) {
        error = "cannot write " + target.string();
        return false;
    }
    std::vector<char> buffer(64 * 1024);
    std::int64_t written = 0;
    for (;;) {
        const int read = input.read(buffer.data(), static_cast<int>(buffer.size()));
        if (read <= 0)
            break;
        written += read;
        if (written > declared) {
            error = "an entry holds more bytes than it declares";
            return false;
        }
        output.write(buffer.data(), read);
    }
    output.flush();
    if (!output || written != declared) {
        error = written != declared ? "an entry holds fewer bytes than it declares" : "cannot write " + target.string();
        return false;
    }
    return true;
}

} // namespace

bool SafeUnpack(const fs::path& archive, const fs::path& destination, std::string& error, const UnpackLimits& limits)
{
    error.clear();
    std::error_code code;
    const auto archiveBytes = fs::file_size(archive, code);
    if (code || archiveBytes == 0) {
        error = "the archive cannot be read";
        return false;
    }
    if (fs::exists(fs::symlink_status(destination, code))) {
        error = "the destination exists already";
        return false;
    }
    juce::ZipFile zip{juce::File(juce::String::fromUTF8(archive.string().c_str()))};
    const int count = zip.getNumEntries();
    if (count <= 0) {
        error = "the archive holds no entries or is not a ZIP archive";
        return false;
    }
    if (static_cast<std::uint32_t>(count) > limits.mMaxEntries) {
        error = "the archive holds too many entries";
        return false;
    }
    // Every entry is judged before anything is written.
    std::uint64_t total = 0;
    for (int index = 0; index < count; ++index) {
        const juce::ZipFile::ZipEntry* entry = zip.getEntry(index);
        const std::string name = entry->filename.toStdString();
        if (!IsSafeEntryName(name)) {
            error = "the entry name \"" + name + "\" leaves the destination or is malformed";
            return false;
        }
        const bool symlinkBits = ((entry->externalFileAttributes >> 16) & 0170000u) == 0120000u;
        if (entry->isSymbolicLink || symlinkBits) {
            error = "the entry \"" + name + "\" is a symbolic link";
            return false;
        }
        if (entry->uncompressedSize < 0) {
            error = "the entry \"" + name + "\" has a negative size";
            return false;
        }
        total += static_cast<std::uint64_t>(entry->uncompressedSize);
        if (total > limits.mMaxTotalBytes) {
            error = "the archive unpacks to more than the allowed size";
            return false;
        }
    }
    if (total > archiveBytes * limits.mMaxRatio) {
        error = "the archive's compression ratio is beyond the allowed one";
        return false;
    }

    const fs::path staging = FreshSibling(destination);
    auto fail = [&](const std::string& why) {
        error = why;
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        return false;
    };
    if (!fs::create_directories(staging, code))
        return fail("cannot create " + staging.string() + ": " + code.message());
    for (int index = 0; index < count; ++index) {
        const juce::ZipFile::ZipEntry* entry = zip.getEntry(index);
        const std::string name = entry->filename.toStdString();
        const fs::path target = staging / fs::path(name);
        if (name.back() == '/') {
            fs::create_directories(target, code);
            if (code)
                return fail("cannot create " + target.string() + ": " + code.message());
            continue;
        }
        fs::create_directories(target.parent_path(), code);
        if (code || fs::exists(fs::symlink_status(target, code)))
            return fail("the entry \"" + name + "\" collides with another entry");
        std::unique_ptr<juce::InputStream> input(zip.createStreamForEntry(index));
        if (input == nullptr)
            return fail("the entry \"" + name + "\" cannot be read");
        std::string why;
        if (!WriteEntry(*input, target, entry->uncompressedSize, why))
            return fail("\"" + name + "\": " + why);
    }
    fs::rename(staging, destination, code);
    if (code)
        return fail("cannot move the unpacked archive into place: " + code.message());
    return true;
}

} // namespace Kestova::zip
