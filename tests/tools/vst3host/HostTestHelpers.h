#pragma once

// What several of the host's tests share: the screen and rate they run the host with, the
// numbers they read back from its records, pixel probes and the sound measures of a take. A test
// takes each with a using-declaration (the namespace is never imported whole), so that a helper
// of its own under one of these names stays its own.

#include "HostRunner.h"
#include "support/SoundAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace ZephTest::HostChecks {

using namespace ZephTest::Host;

// The display the tests start the host on, and the rate it records at.
inline const char* const kScreen = "-screen 0 1920x1200x24 +extension GLX";
inline constexpr int kRate = 48000;
inline constexpr double kA4 = 440.0;

// Pixel colours as the host prints them.
inline const std::string kTeal = "3FD0C8";
inline const std::string kTrack = "2E343C";

// The header's Filter tab as a click and as a probe.
inline const std::string kFilterTabClick = ClickAt(Header::kFilterTab);
inline const std::string kFilterTabSpot = Spot(Header::kFilterTab);

// A record's field `field` for `stage` as a number (NaN when missing).
inline double Field(const HostRun& run, const std::string& key, const std::string& stage, std::size_t field)
{
    for (const Record& record : run.All(key))
        if (record.size() > field && record[1] == stage)
            return std::atof(record[field].c_str());
    return std::nan("");
}

// A record's first value for `stage` as a number (NaN when missing).
inline double Number(const HostRun& run, const std::string& key, const std::string& stage)
{
    for (const Record& record : run.All(key))
        if (record.size() >= 3 && record[1] == stage)
            return std::atof(record[2].c_str());
    return std::nan("");
}

// The frames the host had recorded when a step ended (its "recorded" record), or 0.
inline std::size_t RecordedAt(const HostRun& run, const std::string& stage)
{
    for (const Record& record : run.All("recorded"))
        if (record.size() == 3 && record[1] == stage)
            return static_cast<std::size_t>(std::atoll(record[2].c_str()));
    return 0;
}

// How bright the take sounds from 0.2 s after `from` ended to where `to` ended.
inline Sound::Brightness Between(const StereoTake& take, const HostRun& run, const std::string& from,
                                 const std::string& to)
{
    const std::size_t start = RecordedAt(run, from) + kRate / 5;
    const std::size_t end = std::min(RecordedAt(run, to), take.left.size());
    if (end < start + 8192)
        return {0.0, 0.0};
    return Sound::MeasureBrightness(Sound::Signal(take.left.begin() + static_cast<std::ptrdiff_t>(start),
                                                  take.left.begin() + static_cast<std::ptrdiff_t>(end)),
                                    kRate);
}

// The run's own preset library under the per-user folder `programData`: a copy of the shipped
// banks of `bundle` without their database (the library reads the folders). Answers its folder.
inline std::filesystem::path CopyShippedBanks(const std::filesystem::path& bundle,
                                              const std::filesystem::path& programData)
{
    namespace fs = std::filesystem;
    const fs::path shipped = bundle / "Contents" / "preset";
    const fs::path presets = programData / "Kestova" / "Presets";
    fs::create_directories(presets);
    for (const char* folder : {"Zeph V", "Local"})
        if (fs::exists(shipped / folder))
            fs::copy(shipped / folder, presets / folder, fs::copy_options::recursive);
    return presets;
}

// A point as the host's options write it ("x,y").
inline std::string At(std::pair<int, int> p)
{
    return std::to_string(p.first) + "," + std::to_string(p.second);
}

// One channel (0 red, 1 green, 2 blue) of a printed pixel; -1 when the pixel is not six digits.
inline int Channel(const std::string& pixel, int channel)
{
    return pixel.size() == 6 ? static_cast<int>(std::strtol(pixel.substr(2 * channel, 2).c_str(), nullptr, 16)) : -1;
}

// The host's probe options for each of `points`.
inline std::string Probes(std::initializer_list<Point> points)
{
    std::string text;
    for (const Point& p : points)
        text += Probe(p);
    return text;
}

// The note the stepping tests play, and what they measure of it.
inline constexpr std::uint8_t kNote = 57;

struct Measure
{
    double rmsDb = 0.0;
    double brightnessDb = 0.0; // share of the energy between 50 Hz and 12 kHz above 1 kHz
};

inline Measure MeasureNote(const Sound::Signal& x, double from)
{
    using namespace Sound;
    const auto offset = static_cast<std::size_t>(from * kRate);
    const std::size_t n = 16384;
    Measure m;
    m.rmsDb = Db(Rms(x, offset, n));
    const Spectrum spectrum = PowerSpectrum(x, kRate, offset, n, Window::Hann);
    double high = 0.0, all = 0.0;
    for (std::size_t k = spectrum.BinOf(50.0); k <= spectrum.BinOf(12000.0); ++k) {
        all += spectrum.power[k];
        if (k >= spectrum.BinOf(1000.0))
            high += spectrum.power[k];
    }
    m.brightnessDb = 10.0 * std::log10((high + 1e-30) / (all + 1e-30));
    return m;
}

// A format-0 MIDI file at 120 bpm (960 ticks a second) with events at the given times.
inline void WriteScore(const std::filesystem::path& path,
                       const std::vector<std::pair<double, std::vector<std::uint8_t>>>& events)
{
    std::vector<std::uint8_t> track = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
    long previous = 0;
    for (const auto& [seconds, bytes] : events) {
        const long tick = std::lround(seconds * 960.0);
        unsigned long delta = static_cast<unsigned long>(tick - previous);
        previous = tick;
        std::vector<std::uint8_t> vlq{static_cast<std::uint8_t>(delta & 0x7F)};
        while ((delta >>= 7) != 0)
            vlq.insert(vlq.begin(), static_cast<std::uint8_t>(0x80 | (delta & 0x7F)));
        track.insert(track.end(), vlq.begin(), vlq.end());
        track.insert(track.end(), bytes.begin(), bytes.end());
    }
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    const auto size = static_cast<std::uint32_t>(track.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(static_cast<std::uint8_t>(size >> shift));
    file.insert(file.end(), track.begin(), track.end());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

// The store's test pack and one of its presets.
inline const char* const kStorePack = "Loopback Bank";
inline const char* const kStorePreset = "Dark Store";

} // namespace ZephTest::HostChecks
