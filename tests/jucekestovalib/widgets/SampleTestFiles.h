#pragma once

// Sample files for the sample widgets' tests, written at test time with libsndfile (a sine, a
// stereo pair, other channel counts), and the hostile ones (cut short, not a sound file, data that
// is not a number).

#include "support/TestSupport.h"

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace SampleTestFiles {

constexpr double kPi = 3.14159265358979323846;

// `frames` frames of value(frame, channel) as 32-bit float WAV (16-bit PCM when pcm16).
inline bool Write(const std::string& path, int channels, int rate, std::int64_t frames,
                  const std::function<float(std::int64_t, int)>& value, bool pcm16 = false)
{
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = SF_FORMAT_WAV | (pcm16 ? SF_FORMAT_PCM_16 : SF_FORMAT_FLOAT);
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr)
        return false;
    std::vector<float> block(static_cast<std::size_t>(frames * channels));
    for (std::int64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            block[static_cast<std::size_t>(f * channels + c)] = value(f, c);
    const bool written = sf_writef_float(file, block.data(), frames) == frames;
    sf_close(file);
    return written;
}

// A sine of `period` samples and that amplitude on every channel.
inline std::function<float(std::int64_t, int)> Sine(double period, double amplitude)
{
    return [=](std::int64_t f, int) { return static_cast<float>(amplitude * std::sin(2.0 * kPi * static_cast<double>(f) / period)); };
}

inline std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void Overwrite(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The hostile files beside a good one: named so that a failing case says which.
struct Hostile
{
    const char* name;
    std::string path;
};
inline std::vector<Hostile> WriteHostile(const ZephTest::ScratchFolder& folder)
{
    const std::string good = folder / "good-source.wav";
    Write(good, 1, 48000, 4800, Sine(100.0, 0.5), true);
    const std::string bytes = Read(good);
    std::vector<Hostile> files = {{"truncated", folder / "truncated.wav"},
                                  {"not a sound file", folder / "text.wav"},
                                  {"three channels", folder / "three.wav"},
                                  {"missing", folder / "missing.wav"}};
    Overwrite(files[0].path, bytes.substr(0, 40));
    Overwrite(files[1].path, std::string(3000, 'Z'));
    Write(files[2].path, 3, 48000, 1000, Sine(100.0, 0.5));
    return files;
}

} // namespace SampleTestFiles
