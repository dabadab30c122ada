#pragma once

// The editor's one reader of sample files, through libsndfile. The library is not linked: it is
// opened the first time a file is (see platform/LazyLibrary.h), so a host that only scans the
// plug-in never maps it, and a machine without it gets failed opens and one logged line.
// Each owner uses its reader from one thread at a time, never the audio thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Kestova::WrapperLib {

class SampleFile
{
public:
    // Reads longer than this many frames are refused whatever the file claims.
    static constexpr std::int64_t kMaxFrames = std::int64_t(1) << 25;

    struct Info
    {
        std::int64_t frames = 0;
        std::int32_t sampleRate = 0;
        std::int32_t channels = 0;
        std::int32_t format = 0;
        std::int32_t sections = 0;
        std::int32_t seekable = 0;
    };

    SampleFile() = default;
    ~SampleFile() { Close(); }
    SampleFile(const SampleFile&) = delete;
    SampleFile& operator=(const SampleFile&) = delete;

    // Closes the current file, then opens `utf8Path` read-only. An empty path only closes (true).
    bool Open(const std::string& utf8Path);
    bool Open(std::u16string_view path);
    void Close();
    bool IsOpen() const { return mHandle != nullptr; }
    const Info& GetInfo() const { return mInfo; }
    // The library's text for the last failed open.
    static std::string LastError();
    // One read of `frames` interleaved frames into `buffer` (frames x channels floats).
    std::int64_t ReadFloatFrames(float* buffer, std::int64_t frames);
    // A mono or stereo file into float vectors, at most `maxDurationMs` (whole seconds count; 0:
    // the whole file). False for other channel counts or an implausible length (vectors then
    // untouched) and for a short read. Values that are not finite are read as 0 (logged).
    bool ReadChannels(std::vector<float>& left, std::vector<float>& right, std::uint64_t maxDurationMs);

private:
    void* mHandle = nullptr; // SNDFILE*
    Info mInfo;
};

} // namespace Kestova::WrapperLib
