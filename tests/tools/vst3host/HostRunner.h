#pragma once

// Runs the built test host (zeph-vst3-host) as a separate process, as a host's scanner runs, and
// reads back its tab-separated records and the WAV files it writes. Without a display the host
// runs under xvfb-run.

#include "support/PluginDataHome.h"

#include <sndfile.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#ifndef ZEPH_VST3_HOST
#error "ZEPH_VST3_HOST must name the built zeph-vst3-host"
#endif

namespace ZephTest::Host {

using Record = std::vector<std::string>;

struct HostRun
{
    int status = -1;
    std::vector<Record> records;
    std::string output;

    std::vector<Record> All(const std::string& key) const
    {
        std::vector<Record> found;
        for (const auto& record : records)
            if (!record.empty() && record[0] == key)
                found.push_back(record);
        return found;
    }
};

// One shell word of `text`, whatever it holds (an apostrophe ends the quote, is escaped, and a new
// quote begins).
inline std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

enum class XServer
{
    kShared,  // the session's display, or a virtual one when there is none
    kPrivate, // always a virtual display of the run's own
};

// Runs the host with `arguments` from the working folder `folder`. `serverArguments` are the X
// server's when the host needs one of its own (xvfb-run's default screen has 8-bit colour). A host
// that reads the screen's pixels or moves the pointer asks for a private server: on a shared one
// the windows of tests running beside it lie over its own.
// `hostPrefix` goes in front of the host's own command (to run it as another user, say).
// The per-user folder ZEPH_PROGRAMDATA names is told that the editor's welcome offer was made,
// unless `welcome` asks for the offer a first start makes.
inline HostRun RunHost(const std::filesystem::path& folder, const std::string& arguments,
                       const std::string& serverArguments = "", XServer server = XServer::kShared,
                       const std::string& hostPrefix = "", bool welcome = false)
{
    if (const char* programData = std::getenv("ZEPH_PROGRAMDATA"); !welcome && programData != nullptr && *programData != 0)
        ZephTest::SayTheWelcomeOfferWasMade(programData);
    const char* display = std::getenv("DISPLAY");
    const bool needsDisplay = server == XServer::kPrivate || display == nullptr || *display == 0;
    // Parallel runs start their search for a free server number at different places.
    const std::string launcher =
        !needsDisplay ? ""
                      : "xvfb-run -a -n " + std::to_string(100 + ::getpid() % 4000) + " "
                            + (serverArguments.empty() ? "" : "-s " + Quote(serverArguments) + " ");
#if defined(__SANITIZE_ADDRESS__)
    // The host's own leak check stays off: LeakSanitizer's thread-stopping tracer crashes at the
    // exit of some host runs (signal 11 inside the tracer, the process then aborts). The plug-in's
    // leaks are checked by the tests that load it into their own process.
    std::string environment = "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" ";
#else
    std::string environment;
#endif
    // The editor draws in software in the host's runs (their probes and step timing were made for
    // it) unless the test names the libraries that count as missing itself (an empty list: none,
    // the editor draws through OpenGL where the display offers it).
    environment += "ZEPH_UNAVAILABLE_LIBRARIES=\"${ZEPH_UNAVAILABLE_LIBRARIES-libGL.so.1}\" ";
    // Every instance of the plug-in serves its console on the user's run folder; runs side by side
    // (CTest's jobs) would answer each other's commands there. A run keeps its console in a folder
    // of its own unless the test has given it one inside its working folder (or runs the host as
    // another user, for whom a folder of this user's would be closed).
    // The folder is the system's temporary one: a test may check that its working folder stays
    // empty.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::filesystem::path ownRuntime;
    if (hostPrefix.empty() && (runtime == nullptr || std::string(runtime).rfind(folder.string(), 0) != 0)) {
        static std::atomic<unsigned> runs{0};
        std::error_code ignored;
        ownRuntime = std::filesystem::temp_directory_path(ignored)
                     / ("zeph-run-" + std::to_string(::getpid()) + "-" + std::to_string(runs++));
        std::filesystem::create_directories(ownRuntime, ignored);
        std::filesystem::permissions(ownRuntime, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace,
                                     ignored);
        environment += "XDG_RUNTIME_DIR=" + Quote(ownRuntime.string()) + " ";
    }
    const std::string command = "cd " + Quote(folder.string()) + " && " + environment + launcher + hostPrefix + Quote(ZEPH_VST3_HOST)
                                + " " + arguments + " 2>&1";
    HostRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char line[4096];
    while (std::fgets(line, sizeof(line), pipe) != nullptr) {
        std::string text(line);
        run.output += text;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        Record record;
        std::stringstream fields(text);
        std::string field;
        while (std::getline(fields, field, '\t'))
            record.push_back(field);
        run.records.push_back(record);
    }
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (!ownRuntime.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(ownRuntime, ignored);
    }
    return run;
}

// A stereo WAV file read back as float samples; `ok` false when it cannot be read.
struct StereoTake
{
    bool ok = false;
    int rate = 0;
    int channels = 0;
    std::vector<float> left;
    std::vector<float> right;
};

inline StereoTake ReadWav(const std::string& path)
{
    StereoTake take;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return take;
    take.rate = info.samplerate;
    take.channels = info.channels;
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t read = sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    if (read != info.frames || info.channels != 2)
        return take;
    for (sf_count_t n = 0; n < info.frames; ++n) {
        take.left.push_back(samples[static_cast<std::size_t>(2 * n)]);
        take.right.push_back(samples[static_cast<std::size_t>(2 * n + 1)]);
    }
    take.ok = true;
    return take;
}

// The loudest sample of the take's two channels in [from, to) seconds, dBFS.
inline double PeakDb(const StereoTake& take, double from, double to)
{
    const auto first = static_cast<std::size_t>(std::max(from, 0.0) * take.rate);
    const auto last = std::min(static_cast<std::size_t>(std::max(to, 0.0) * take.rate), take.left.size());
    float peak = 0.0f;
    for (std::size_t i = first; i < last; ++i)
        peak = std::max({peak, std::fabs(take.left[i]), std::fabs(take.right[i])});
    return 20.0 * std::log10(std::max(static_cast<double>(peak), 1e-12));
}

// How notes held in a take of three seconds should end after a message at `message` seconds.
enum class NotesEnd { kNever, kRelease, kAtOnce, kPedalUp };

// The first second from which the take must be below -80 dBFS (3.0: never), given the sound's
// amp release, the host block and engine block lengths and the pedal's lift (seconds).
inline double SilentFrom(NotesEnd ends, double message, double release, double block, double engineBlock,
                         double pedalUp)
{
    switch (ends) {
    case NotesEnd::kRelease:
        return message + release + 0.050;
    case NotesEnd::kAtOnce:
        return message + block + engineBlock;
    case NotesEnd::kPedalUp:
        return pedalUp + release + 0.050;
    case NotesEnd::kNever:
        break;
    }
    return 3.0;
}

// Window pixels and the records of the editor's probes.
using Point = std::pair<int, int>;

inline std::string Probe(Point point)
{
    return " --probe " + std::to_string(point.first) + "," + std::to_string(point.second);
}

// The colour (RRGGBB) the probe at `point` read at the step named `stage`; "missing" when none did.
inline std::string PixelAt(const HostRun& run, const std::string& stage, Point point)
{
    for (const Record& record : run.All("pixel"))
        if (record.size() == 5 && record[1] == stage && record[2] == std::to_string(point.first)
            && record[3] == std::to_string(point.second))
            return record[4];
    return "missing";
}

// "X,Y", as the pointer and drag steps take a point.
inline std::string Spot(Point p)
{
    return std::to_string(p.first) + "," + std::to_string(p.second);
}

// The editor's header at 100 %: where its buttons stand, in window pixels. These follow the
// header's geometry in tools/makegui/skin.py (TAB_X, TAB_W, TAB_GAP, BROWSER_BUTTON_W, AB_X,
// KEYS_BUTTON_X, TIPS_X, TOOLBAR_X); when that moves, change them here, not in the tests.
namespace Header {
constexpr int kY = 16, kH = 24;
constexpr int kMidY = kY + kH / 2;
// The page tabs, in the order of the "Editor Page" items (OSC, FILTER, MOD, ARP, EFFECTS).
constexpr int kTabX = 176, kTabW = 64, kTabGap = 4;
constexpr int TabX(int page) { return kTabX + page * (kTabW + kTabGap); }
constexpr int TabMidX(int page) { return TabX(page) + kTabW / 2; }
constexpr int kPresetsX = TabX(5) + 8, kPresetsW = 72;
constexpr int kAbSwitchX = kPresetsX + kPresetsW + 8, kAbW = 68;
constexpr int kAbCopyX = kAbSwitchX + kAbW + 8;
constexpr int kKeysX = kAbSwitchX + 2 * kAbW + 12, kKeysW = 44;
constexpr int kTipsX = kKeysX + kKeysW + 4, kTipsW = 44;
// The preset toolbar: previous, the preset's name, next and the menu.
constexpr int kToolbarX = kTipsX + kTipsW + 8;
constexpr int kPreviousX = kToolbarX, kPreviousW = 20;
constexpr int kNameX = kPreviousX + kPreviousW + 2, kNameW = 76;
constexpr int kNextX = kNameX + kNameW + 2, kNextW = 20;
constexpr int kMenuX = kNextX + kNextW + 2, kMenuW = 22;

constexpr Point kOscTab{TabMidX(0), kMidY};
constexpr Point kFilterTab{TabMidX(1), kMidY};
constexpr Point kModTab{TabMidX(2), kMidY};
constexpr Point kArpTab{TabMidX(3), kMidY};
constexpr Point kEffectsTab{TabMidX(4), kMidY};
constexpr Point kPresets{kPresetsX + kPresetsW / 2, kMidY};
constexpr Point kAbSwitch{kAbSwitchX + kAbW / 2, kMidY};
constexpr Point kAbCopy{kAbCopyX + kAbW / 2, kMidY};
constexpr Point kKeys{kKeysX + kKeysW / 2, kMidY};
constexpr Point kTips{kTipsX + kTipsW / 2, kMidY};
constexpr Point kPrevious{kPreviousX + kPreviousW / 2, kMidY};
constexpr Point kName{kNameX + kNameW / 2, kMidY};
constexpr Point kNext{kNextX + kNextW / 2, kMidY};
constexpr Point kMenu{kMenuX + kMenuW / 2, kMidY};
static_assert(kMenuX + kMenuW == 996, "the toolbar's menu keeps its place at the header's right");
} // namespace Header

// " --click X,Y", the host's pointer click at `p`.
inline std::string ClickAt(Point p)
{
    return " --click " + Spot(p);
}

// A probe's colour as numbers; every channel -1 when no probe read there.
struct Rgb
{
    long r = -1, g = -1, b = -1;
    bool ok() const { return r >= 0; }
    long Sum() const { return r + g + b; }
};

inline Rgb Colour(const HostRun& run, const std::string& stage, Point point)
{
    const std::string pixel = PixelAt(run, stage, point);
    Rgb rgb;
    if (pixel.size() != 6)
        return rgb;
    rgb.r = std::strtol(pixel.substr(0, 2).c_str(), nullptr, 16);
    rgb.g = std::strtol(pixel.substr(2, 2).c_str(), nullptr, 16);
    rgb.b = std::strtol(pixel.substr(4, 2).c_str(), nullptr, 16);
    return rgb;
}

// Two read colours within 4 of each other in every channel.
inline bool Same(const Rgb& a, const Rgb& b)
{
    return a.ok() && b.ok() && std::abs(a.r - b.r) <= 4 && std::abs(a.g - b.g) <= 4 && std::abs(a.b - b.b) <= 4;
}

#ifdef ZEPH_TEST_ARTIFACTS_DEFAULT
// Where screenshots go: $ZEPH_TEST_ARTIFACTS, else beside CTest's log.
inline std::filesystem::path ArtifactFolder()
{
    const char* folder = std::getenv("ZEPH_TEST_ARTIFACTS");
    std::filesystem::path path = folder != nullptr && *folder != 0 ? folder : ZEPH_TEST_ARTIFACTS_DEFAULT;
    std::filesystem::create_directories(path);
    return path;
}

// A screenshot's path in the artifact folder, quoted for the host's command line.
inline std::string Shot(const std::string& name)
{
    return Quote((ArtifactFolder() / name).string());
}
#endif

} // namespace ZephTest::Host
