/*
 * Opens sample files through libsndfile and turns mono or stereo ones into separate float
 * channels. The library's functions are bound at run time on first use, so each call checks its
 * entry for null before going through it. Open fills the handle and the info together, the reading
 * methods depend on both, and Close resets both. ReadChannels checks the header's claims, sizes
 * the vectors from them and fills these through ReadFloatFrames.
 */
#include "wrapperlib/src/actions/SamplesManager/SampleFile.h"

#include "basictools/log/Log.h"
#include "basictools/strings/StringUtils.h"
#include "platform/lazy/LazyCall.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Kestova::WrapperLib {

namespace {

constexpr char kSndFileSoname[] = "libsndfile.so.1";

// The entry points the reader calls, bound once from the system's libsndfile (Debian's has no
// wide-character open: paths go in as UTF-8). A missing library or name leaves its entry null
// and every call through it answers as a failed call.
struct SndFileLibrary
{
    static const SndFileLibrary& Get()
    {
        // A function-local static is built once, on the first call, even when several threads
        // arrive together. Until then the library is not touched.
        static const SndFileLibrary library;
        return library;
    }

    decltype(&::sf_open) open = nullptr;
    decltype(&::sf_close) close = nullptr;
    decltype(&::sf_readf_float) readFloat = nullptr;
    decltype(&::sf_strerror) error = nullptr;

private:
    SndFileLibrary()
    {
        Platform::LazyLibrary& library = Platform::Lazy::Library<kSndFileSoname>();
        open = Platform::Lazy::Resolve<decltype(&::sf_open)>(library, "sf_open");
        close = Platform::Lazy::Resolve<decltype(&::sf_close)>(library, "sf_close");
        readFloat = Platform::Lazy::Resolve<decltype(&::sf_readf_float)>(library, "sf_readf_float");
        error = Platform::Lazy::Resolve<decltype(&::sf_strerror)>(library, "sf_strerror");
    }
};

// The header keeps the handle as void*, so its users need not include sndfile.h; the cast back is
// made here.
SNDFILE* Handle(void* handle)
{
    return static_cast<SNDFILE*>(handle);
}

// Replaces values that are not finite; true when there was one.
bool ClearNonFinite(float* values, std::size_t count)
{
    // Goes on after the first hit, because every bad value must be replaced and not just reported.
    bool found = false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) {
            values[i] = 0.0f;
            found = true;
        }
    }
    return found;
}

} // namespace

bool SampleFile::Open(const std::string& utf8Path)
{
    // Closing first means that a failed open leaves the reader closed with a default Info, not
    // with the previous file.
    Close();
    if (utf8Path.empty())
        return true;
    const SndFileLibrary& library = SndFileLibrary::Get();
    if (library.open == nullptr)
        return false;
    SF_INFO info;
    // For reading, libsndfile wants the format field zeroed before sf_open; the other fields are
    // filled by the call.
    std::memset(&info, 0, sizeof(info));
    SNDFILE* handle = library.open(utf8Path.c_str(), SFM_READ, &info);
    if (handle == nullptr)
        return false;
    // Handle and info are set only after the open succeeded, so IsOpen() and GetInfo() agree.
    mHandle = handle;
    mInfo = {static_cast<std::int64_t>(info.frames), info.samplerate, info.channels, info.format, info.sections, info.seekable};
    CLog::LogMessage("audio_engine", LOG_NOTICE, "libsndfile: Opened sample file ", utf8Path);
    return true;
}

bool SampleFile::Open(std::u16string_view path)
{
    return Open(WStringToUTF8(std::u16string(path)));
}

void SampleFile::Close()
{
    if (mHandle != nullptr) {
        const SndFileLibrary& library = SndFileLibrary::Get();
        if (library.close != nullptr && library.close(Handle(mHandle)) != 0)
            CLog::LogMessage("audio_engine", LOG_ERROR, "libsndfile: error while closing sample file");
    }
    // The handle is dropped even when closing reported an error, since closing it a second time
    // would not be valid.
    mHandle = nullptr;
    mInfo = Info();
}

std::string SampleFile::LastError()
{
    const SndFileLibrary& library = SndFileLibrary::Get();
    if (library.error == nullptr)
        return "libsndfile is not available";
    // A null handle asks for the error of the last failed open, which has no handle of its own.
    const char* text = library.error(nullptr);
    return text != nullptr ? text : "";
}

std::int64_t SampleFile::ReadFloatFrames(float* buffer, std::int64_t frames)
{
    const SndFileLibrary& library = SndFileLibrary::Get();
    if (mHandle == nullptr || library.readFloat == nullptr || buffer == nullptr || frames <= 0)
        return 0;
    return static_cast<std::int64_t>(library.readFloat(Handle(mHandle), buffer, static_cast<sf_count_t>(frames)));
}

// Reads on from the handle's current position without rewinding, so a second full read needs a new
// Open. A mono file fills `left` and leaves `right` as it was.
bool SampleFile::ReadChannels(std::vector<float>& left, std::vector<float>& right, std::uint64_t maxDurationMs)
{
    if (mHandle == nullptr || (mInfo.channels != 1 && mInfo.channels != 2))
        return false;
    // What the header claims is checked before anything is sized from it.
    if (mInfo.frames < 0 || mInfo.sampleRate <= 0 || mInfo.frames > kMaxFrames) {
        CLog::LogMessage("audio_engine", LOG_ERROR, "libsndfile: the sample file claims ", mInfo.frames, " frames at ",
                         mInfo.sampleRate, " Hz, not read");
        return false;
    }
    std::int64_t budget = mInfo.frames;
    if (maxDurationMs != 0) {
        // Integer division drops the part of a second: 2500 ms becomes 2, which at 44100 Hz allows
        // 88200 frames. Anything from 1 to 999 ms gives 0 frames, and the call then succeeds with
        // nothing read.
        const std::uint64_t seconds = maxDurationMs / 1000;
        // The seconds are bounded before they are multiplied by the rate, so the product fits in
        // 64 bits however large the duration is.
        const std::uint64_t limit = seconds > static_cast<std::uint64_t>(kMaxFrames)
                                        ? static_cast<std::uint64_t>(kMaxFrames)
                                        : std::min<std::uint64_t>(static_cast<std::uint64_t>(kMaxFrames),
                                                                  static_cast<std::uint64_t>(mInfo.sampleRate) * seconds);
        budget = std::min<std::int64_t>(static_cast<std::int64_t>(limit), mInfo.frames);
    }
    const auto frames = static_cast<std::size_t>(budget);
    bool nonFinite = false;
    bool complete = false;
    if (mInfo.channels == 1) {
        left.resize(frames, 0.0f);
        const std::int64_t read = frames == 0 ? 0 : ReadFloatFrames(left.data(), budget);
        nonFinite = ClearNonFinite(left.data(), static_cast<std::size_t>(std::max<std::int64_t>(read, 0)));
        complete = read == budget;
    } else {
        left.resize(frames, 0.0f);
        right.resize(frames, 0.0f);
        constexpr std::int64_t kBlock = 512;
        float block[kBlock * 2];
        std::int64_t done = 0;
        while (done < budget) {
            // The last block asks for the remainder only: with a budget of 1000 and 512 frames
            // done, 488 are wanted.
            const std::int64_t want = std::min(budget, done + kBlock) - done;
            const std::int64_t read = ReadFloatFrames(block, want);
            // Without this stop, a file shorter than its header says would keep the loop running
            // for good.
            if (read <= 0)
                break;
            // The call stands before the ||, so each block is cleaned even after an earlier one
            // had bad values. The factor 2 counts both channels.
            nonFinite = ClearNonFinite(block, static_cast<std::size_t>(read) * 2) || nonFinite;
            for (std::int64_t i = 0; i < read; ++i) {
                left[static_cast<std::size_t>(done + i)] = block[2 * i];
                right[static_cast<std::size_t>(done + i)] = block[2 * i + 1];
            }
            done += read;
        }
        complete = done == budget;
    }
    if (nonFinite)
        CLog::LogMessage("audio_engine", LOG_ERROR, "libsndfile: the sample file holds values that are not numbers, read as 0");
    return complete;
}

} // namespace Kestova::WrapperLib
