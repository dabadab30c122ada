/*
 * Carries two float channels into one file in steps that each depend on the last: check the
 * lengths, open a temporary file, write it in chunks, close it, rename it. The flag `written` runs
 * through the later steps, so the first failure keeps its own message, skips the rename and has
 * the temporary file removed.
 */
#include "WavFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdio>

namespace Zeph::Demo {

bool WriteStereoWav(const std::string& path, const std::vector<float>& left, const std::vector<float>& right,
                    int sampleRate, std::string& error)
{
    if (left.size() != right.size()) {
        error = "the two channels differ in length";
        return false;
    }
    const std::string partial = path + ".part";
    SF_INFO format{};
    format.samplerate = sampleRate;
    format.channels = 2;
    format.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* file = sf_open(partial.c_str(), SFM_WRITE, &format);
    if (file == nullptr) {
        error = "cannot create " + partial + ": " + sf_strerror(nullptr);
        return false;
    }
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);

    // Interleaved in chunks so memory stays small whatever the length.
    constexpr std::size_t kChunkFrames = 4096;
    std::vector<float> interleaved(2 * kChunkFrames);
    bool written = true;
    for (std::size_t first = 0; first < left.size() && written; first += kChunkFrames) {
        // The last chunk may be short: 10000 frames go out as 4096, 4096 and 1808.
        const std::size_t frames = std::min(kChunkFrames, left.size() - first);
        for (std::size_t n = 0; n < frames; ++n) {
            interleaved[2 * n] = left[first + n];
            interleaved[2 * n + 1] = right[first + n];
        }
        written = sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(frames)) ==
                  static_cast<sf_count_t>(frames);
    }
    // The reason is read while the handle still exists; sf_close ends it.
    if (!written)
        error = "cannot write " + partial + ": " + sf_strerror(file);
    // Closing runs after a failed write too, because it releases the handle. Its own failure sets
    // `error` only when no earlier message is there to be overwritten.
    if (sf_close(file) != 0 && written) {
        error = "cannot finish " + partial;
        written = false;
    }
    if (written && std::rename(partial.c_str(), path.c_str()) != 0) {
        error = "cannot rename " + partial + " to " + path;
        written = false;
    }
    if (!written)
        std::remove(partial.c_str());
    return written;
}

} // namespace Zeph::Demo
