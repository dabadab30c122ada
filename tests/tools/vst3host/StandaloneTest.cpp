// The stand-alone host (zeph-standalone) run as a user runs it, on an X server of the test's own:
// it loads the built bundle, names itself the maker's stand-alone host, and the test types on the
// computer keyboard with real X key events (XTEST, by keycode: the keys' places, not their
// letters) while the program plays on its null device and keeps what it played. The pitch of
// every note is measured in that take; a missing bundle and bad settings files end it cleanly
// with an error; without a sound card it still shows its editor, with a notice. In the JUCE test
// host the same keys play only under the stand-alone host's name, light their key on the playing
// strip, and a popup menu opening releases a held one.

#include "ConsoleRunner.h"
#include "HostRunner.h"
#include "KeyboardMap.h"
#include "SocketCardPeer.h"
#include "XWindowAccess.h"
#include "support/SoundAnalysis.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef ZEPH_STANDALONE
#error "ZEPH_STANDALONE must name the built zeph-standalone"
#endif
#ifndef ZEPH_CONSOLE
#error "ZEPH_CONSOLE must name the built zeph-console"
#endif
#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace {

using namespace ZephTest::Host;
namespace XWindow = Zeph::HostTool::XWindow;

// An Xvfb of the test's own (keys go to whatever window has the pointer: no other test's windows
// may lie there). Its number comes back through -displayfd once it accepts clients.
class PrivateXServer
{
public:
    PrivateXServer()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        mPid = fork();
        if (mPid == 0) {
            // It ends with the test program however that ends (a crash, CTest's time-out), and
            // holds none of its output: CTest reads the test's output until every holder is gone.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() == 1)
                _exit(127);
            const int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, 0);
                dup2(null, 1);
                dup2(null, 2);
            }
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1200x24", "+extension", "GLX",
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char number[32] = {};
        std::size_t got = 0;
        while (got + 1 < sizeof(number)) {
            const ssize_t n = read(fds[0], number + got, sizeof(number) - 1 - got);
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
            if (number[got - 1] == '\n')
                break;
        }
        close(fds[0]);
        if (got > 1)
            mDisplay = ":" + std::string(number, got - 1);
    }
    ~PrivateXServer()
    {
        // The test's connection to it goes first (a failed assertion may have skipped its close).
        XWindow::Close();
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            waitpid(mPid, nullptr, 0);
        }
    }
    const std::string& Display() const { return mDisplay; }

private:
    pid_t mPid = -1;
    std::string mDisplay;
};

// The program running, its records read line by line as they come.
class Standalone
{
public:
    Standalone(const std::string& display, const std::filesystem::path& folder, const std::string& arguments,
               const std::string& environment = "")
    {
        // The user's own settings and socket cards stay out of it; its editor makes no welcome offer.
        ZephTest::SayTheWelcomeOfferWasMade(folder / "data");
        const std::string own = "XDG_CONFIG_HOME=" + Quote((folder / "config").string()) + " ZEPH_AUDIO_SOCKETS="
                                + Quote((folder / "no-cards").string()) + " XDG_RUNTIME_DIR=" + Quote((folder / "run").string()) + " ";
        const std::string command = "cd " + Quote(folder.string()) + " && " + own + environment + " DISPLAY=" + display + " ZEPH_PROGRAMDATA="
                                    + Quote((folder / "data").string()) + " exec " + Quote(ZEPH_STANDALONE) + " "
                                    + arguments + " 2>&1";
        mPipe = popen(command.c_str(), "r");
    }
    // A test that ends early (a failed assertion) does not wait for the program's own end: it is
    // asked to quit.
    ~Standalone()
    {
        if (mPipe != nullptr && mPid > 0 && ::testing::Test::HasFailure())
            kill(mPid, SIGTERM);
        Finish();
    }

    // Reads records until one starts with `key` (answered) or the output ends (empty).
    Record WaitFor(const std::string& key)
    {
        char line[4096];
        while (mPipe != nullptr && std::fgets(line, sizeof(line), mPipe) != nullptr) {
            std::string text(line);
            output += text;
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            Record record;
            std::stringstream fields(text);
            std::string field;
            while (std::getline(fields, field, '\t'))
                record.push_back(field);
            records.push_back(record);
            if (record.size() >= 2 && record[0] == "ready")
                mPid = std::atoi(record[1].c_str());
            if (!record.empty() && record[0] == key)
                return record;
        }
        return {};
    }
    // Whether a record starting with `key` has been read already.
    bool Seen(const std::string& key) const
    {
        return std::any_of(records.begin(), records.end(), [&](const Record& record) { return !record.empty() && record[0] == key; });
    }
    // Reads to the end; the exit status.
    int Finish()
    {
        if (mPipe == nullptr)
            return status;
        WaitFor("\x01");
        const int raw = pclose(mPipe);
        mPipe = nullptr;
        status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return status;
    }

    std::string output;
    std::vector<Record> records;
    int status = -1;

private:
    FILE* mPipe = nullptr;
    pid_t mPid = -1; // from its "ready" record
};

// The MIDI note (from C0 up: the lowest the tests play) whose harmonics (the first sixteen) hold
// the most of a stretch's spectrum.
int StrongestNote(const ZephTest::Sound::Signal& x, double rate, std::size_t offset, std::size_t n)
{
    const ZephTest::Sound::Spectrum spectrum = ZephTest::Sound::PowerSpectrum(x, rate, offset, n);
    int best = -1;
    double bestSum = 0.0;
    for (int note = 12; note <= 110; ++note) {
        const double f0 = 440.0 * std::pow(2.0, (note - 69) / 12.0);
        double sum = 0.0;
        for (int h = 1; h <= 16 && h * f0 < rate * 0.45; ++h) {
            const std::size_t bin = spectrum.BinOf(h * f0);
            double peak = 0.0;
            for (std::size_t k = bin > 0 ? bin - 1 : 0; k <= bin + 1 && k < spectrum.power.size(); ++k)
                peak = std::max(peak, spectrum.power[k]);
            sum += std::sqrt(peak);
        }
        if (sum > bestSum) {
            bestSum = sum;
            best = note;
        }
    }
    return best;
}

struct Played
{
    int note;
    double rmsDb;
};

// The notes of a take in the order they sound: the strongest note of every sounding stretch (a
// third of a second, hopping by a sixth), runs of one note taken as one, runs shorter than two
// stretches dropped (the overlap of two notes).
std::vector<Played> NotesOf(const StereoTake& take)
{
    constexpr std::size_t kStretch = 16384;
    constexpr std::size_t kHop = kStretch / 2;
    constexpr double kSounding = 1e-3;
    std::vector<std::pair<int, double>> stretches;
    for (std::size_t at = 0; at + kStretch <= take.left.size(); at += kHop) {
        const double rms = ZephTest::Sound::Rms(take.left, at, kStretch);
        stretches.emplace_back(rms > kSounding ? StrongestNote(take.left, take.rate, at, kStretch) : -1, rms);
    }
    std::vector<Played> notes;
    for (std::size_t k = 0; k < stretches.size();) {
        std::size_t end = k;
        double loudest = 0.0;
        while (end < stretches.size() && stretches[end].first == stretches[k].first) {
            loudest = std::max(loudest, stretches[end].second);
            ++end;
        }
        if (stretches[k].first >= 0 && end - k >= 2)
            if (notes.empty() || notes.back().note != stretches[k].first)
                notes.push_back({stretches[k].first, ZephTest::Sound::Db(loudest)});
        k = end;
    }
    return notes;
}

// The loudest third of a second (in dB) of the take's left channel between two times.
double LoudestDb(const StereoTake& take, double from, double to)
{
    constexpr std::size_t kStretch = 16384;
    double loudest = 0.0;
    const auto first = static_cast<std::size_t>(from * take.rate);
    const auto last = static_cast<std::size_t>(to * take.rate);
    for (std::size_t at = first; at + kStretch <= std::min(last, take.left.size()); at += kStretch / 8)
        loudest = std::max(loudest, ZephTest::Sound::Rms(take.left, at, kStretch));
    return ZephTest::Sound::Db(loudest);
}

// Down-key presses from the main menu's top to "Audio Midi Settings" in a fresh program: Save
// Preset, Save Preset As..., Import..., Export, Resize Window, then it (the separators skipped).
constexpr int kMenuStepsToAudioSettings = 6;

// C2 on the playing strip (white key 7 from C1, below the black keys) once KEYS shows it: A after
// one Z.
const std::pair<int, int> kC2{491, 972};

std::string StripPixel(const HostRun& run, const std::string& stage, std::pair<int, int> point)
{
    for (const Record& record : run.All("pixel"))
        if (record.size() == 5 && record[1] == stage && record[2] == std::to_string(point.first)
            && record[3] == std::to_string(point.second))
            return record[4];
    return "missing";
}

// The teal of a pressed key: green above red by more than 30 (an unpressed key is grey or black).
bool StripKeyLit(const HostRun& run, const std::string& stage, std::pair<int, int> point)
{
    const std::string pixel = StripPixel(run, stage, point);
    if (pixel.size() != 6)
        return false;
    const long red = std::strtol(pixel.substr(0, 2).c_str(), nullptr, 16);
    const long green = std::strtol(pixel.substr(2, 2).c_str(), nullptr, 16);
    return green > red + 30;
}

void Sleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A read (`get`, `--complete`) that the console did not answer within its client's 2 s (a starved
// machine) is asked again, for 30 s at most: the test is about the answer, not how fast it came.
// A console that says it is busy has answered.
int RunConsoleRead(const std::filesystem::path& run, const std::string& arguments, std::string& output)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        const int status = RunConsole(run, arguments, output);
        if (status != 2 || output.find("does not answer") == std::string::npos || std::chrono::steady_clock::now() >= end)
            return status;
        Sleep(50);
    }
}

// Polls (30 s at most) until the console answers a command: its line has run on the plug-in's
// message thread, after everything queued there before it.
bool ConsoleAnswers(const std::filesystem::path& run)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string output;
    while (std::chrono::steady_clock::now() < end) {
        if (RunConsole(run, "'get \"Filter Cutoff\"'", output) == 0)
            return true;
        Sleep(50); // the poll's pace
    }
    return false;
}

// Polls (30 s at most) until the window's picture has stayed the same over five captures in a
// row, a tenth of a second apart: the editor has drawn its first frames and is idle (an idle
// editor repaints nothing), so its message thread is free for the keys.
bool WindowSettles(unsigned long window)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<std::uint32_t> last;
    int same = 0;
    while (std::chrono::steady_clock::now() < end) {
        int width = 0;
        int height = 0;
        std::vector<std::uint32_t> pixels;
        if (XWindow::Capture(window, width, height, pixels) && !pixels.empty()) {
            same = pixels == last ? same + 1 : 0;
            if (same >= 4)
                return true;
            last = std::move(pixels);
        }
        Sleep(100); // the poll's pace
    }
    return false;
}

// Polls (`seconds` at most) until a top-level window shows that `before` did not list (a menu, a
// list's popup), answering it, or 0.
unsigned long NewWindow(const std::vector<unsigned long>& before, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        for (unsigned long shown : XWindow::ShownTopLevels())
            if (std::find(before.begin(), before.end(), shown) == before.end())
                return shown;
        if (std::chrono::steady_clock::now() >= end)
            return 0;
        Sleep(20); // the poll's pace
    }
}

// Polls (`seconds` at most) until window `window` no longer shows among the top-level windows.
bool WindowGone(unsigned long window, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        const std::vector<unsigned long> shown = XWindow::ShownTopLevels();
        if (std::find(shown.begin(), shown.end(), window) == shown.end())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        Sleep(20); // the poll's pace
    }
}

class StandaloneHost : public ::testing::Test
{
protected:
    // The test's X connection goes with the test, also when an assertion ended it early: the
    // next test's server is another one.
    void TearDown() override { XWindow::Close(); }

    // The run folder the console's socket lives in, the user's alone.
    std::filesystem::path RunFolder() const
    {
        const std::filesystem::path run = work.Path() / "run";
        std::filesystem::create_directories(run);
        chmod(run.c_str(), 0700);
        return run;
    }

    ZephTest::ScratchFolder work;
};

// On a French (AZERTY) keyboard map the positions A, W, S ... L (keycodes 38, 25, 39 ..., typing
// q, z, s ...) play notes 48 to 62 at their pitch and at the level of notes struck at velocity 100;
// Shift+A plays nothing; Z (typing w) three times (a fourth is passed on) and A play note 12; X
// five times (a sixth is passed on) and L play 86; A held with ten auto-repeats is one note.
TEST_F(StandaloneHost, TheLetterRowsPlayTheirNotesByPositionAndTheOctaveKeysShiftThem)
{
    PrivateXServer server;
    ASSERT_FALSE(server.Display().empty()) << "no Xvfb";
    ASSERT_TRUE(MapLetters(server.Display(), {{24, 'a'}, {25, 'z'}, {38, 'q'}, {52, 'w'}}));
    const std::string wav = (work.Path() / "take.wav").string();
    const std::filesystem::path run = RunFolder();
    Standalone program(server.Display(), work.Path(),
                       "--bundle " + Quote(ZEPH_VST3_BUNDLE) + " --no-audio --set 'Osc 2 Level=0' --render " + Quote(wav)
                           + " --seconds 90");
    const Record ready = program.WaitFor("ready");
    ASSERT_GE(ready.size(), 7u) << program.output;
    EXPECT_EQ(ready[5], "No audio device");
    const unsigned long window = std::stoul(ready[2]);
    const pid_t pid = std::stoi(ready[1]);

    ZephTest::ScopedEnv display("DISPLAY", server.Display().c_str());
    ASSERT_TRUE(XWindow::Open());
    const auto pump = [] { Sleep(15); };
    // The editor's screen keeps the pointer (the keys go to the window under it); the first key
    // waits until the plug-in's window has the focus (before then no editor hears it) and the
    // plug-in's message thread is through the editor's start-up work: a console command runs
    // there, after what was queued before it, and the editor's picture has settled (keys typed
    // while that work runs are handled only after it, a short one's press and release together,
    // and the note is not heard).
    ASSERT_TRUE(XWindow::Move(window, 660, 500, pump));
    ASSERT_TRUE(program.Seen("editor-focused") || !program.WaitFor("editor-focused").empty()) << program.output;
    ASSERT_TRUE(ConsoleAnswers(run)) << "the plug-in's message thread never answered";
    ASSERT_TRUE(WindowSettles(window)) << "the editor never stopped drawing";
    std::string error;
    // Each note is held long enough for three of the measured stretches, also on a busy machine
    // (a hold: the note's length in the take), and a quarter of a second apart from the next (a
    // hold: the gap that keeps two notes apart in the take).
    const auto tap = [&](const std::string& keys, int holdMs = 750) {
        ASSERT_TRUE(XWindow::Key(keys, XWindow::KeyAction::kDown, pump, error)) << error;
        Sleep(holdMs);
        ASSERT_TRUE(XWindow::Key(keys, XWindow::KeyAction::kUp, pump, error)) << error;
        Sleep(250);
    };
    for (const char* key : {"38", "25", "39", "26", "40", "41", "28", "42", "29", "43", "30", "44", "45", "32", "46"})
        tap(key);
    tap("50+38"); // Shift+A
    for (int press = 0; press < 4; ++press)
        tap("52", 60);
    tap("38", 1000);
    for (int press = 0; press < 6; ++press)
        tap("53", 60);
    tap("46");
    // The octave back to 0 (two Z), then A held while the keyboard repeats it ten times.
    for (int press = 0; press < 2; ++press)
        tap("52", 60);
    for (int repeat = 0; repeat < 10; ++repeat)
        ASSERT_TRUE(XWindow::Key("38", XWindow::KeyAction::kDown, pump, error)) << error;
    Sleep(800); // a hold: the repeated note's length in the take
    ASSERT_TRUE(XWindow::Key("38", XWindow::KeyAction::kUp, pump, error)) << error;
    Sleep(1000); // a hold: the last note's release, recorded before the program ends
    XWindow::Close();
    kill(pid, SIGTERM);
    EXPECT_EQ(program.Finish(), 0) << program.output;

    const StereoTake take = ReadWav(wav);
    ASSERT_TRUE(take.ok) << program.output;
    const std::vector<Played> notes = NotesOf(take);
    std::vector<int> heard;
    std::string shown;
    for (const Played& played : notes) {
        heard.push_back(played.note);
        shown += std::to_string(played.note) + " (" + std::to_string(static_cast<int>(std::lround(played.rmsDb))) + " dB) ";
    }
    std::vector<int> expected;
    for (int note = 48; note <= 62; ++note)
        expected.push_back(note);
    expected.insert(expected.end(), {12, 86, 48});
    EXPECT_EQ(heard, expected) << "heard: " << shown << "(peak " << ZephTest::Sound::Peak(take.left) << " in "
                               << take.left.size() << " frames)";
    // The notes of the two octaves from C3 all struck alike: within a few dB of each other (the
    // second oscillator is silent in both takes: the default patch's two saws run free, and where
    // their phases meet moves a note's level by several dB).
    if (notes.size() >= 15) {
        double low = 0.0;
        double high = -200.0;
        for (std::size_t k = 0; k < 15; ++k) {
            low = std::min(low, notes[k].rmsDb);
            high = std::max(high, notes[k].rmsDb);
        }
        EXPECT_LT(high - low, 6.0) << shown;
        EXPECT_GT(low, -40.0) << shown;
        // Struck at velocity 100: the two octaves sound (on average: each strike's phases differ) as
        // the test host's notes struck at velocity 100 do, and not as at 127.
        const std::string reference = (work.Path() / "reference.wav").string();
        std::string score;
        for (int k = 0; k < 30; ++k) {
            const double start = 0.2 + 0.7 * k;
            score += " --note " + std::to_string(48 + k % 15) + (k < 15 ? ":100:" : ":127:") + std::to_string(start) + ":"
                     + std::to_string(start + 0.45);
        }
        const HostRun run = RunHost(work.Path(), "render " + Quote(ZEPH_VST3_BUNDLE) + " " + Quote(reference)
                                                     + " 48000 256 22 --param-norm 'Osc 2 Level=0'" + score);
        ASSERT_EQ(run.status, 0) << run.output;
        const StereoTake played = ReadWav(reference);
        ASSERT_TRUE(played.ok) << run.output;
        double typed = 0.0;
        double at100 = 0.0;
        double at127 = 0.0;
        for (int k = 0; k < 15; ++k) {
            typed += notes[static_cast<std::size_t>(k)].rmsDb / 15.0;
            at100 += LoudestDb(played, 0.2 + 0.7 * k, 0.2 + 0.7 * k + 0.5) / 15.0;
            at127 += LoudestDb(played, 0.2 + 0.7 * (k + 15), 0.2 + 0.7 * (k + 15) + 0.5) / 15.0;
        }
        const std::string levels = "typed " + std::to_string(typed) + " dB, velocity 100 " + std::to_string(at100)
                                   + " dB, 127 " + std::to_string(at127) + " dB";
        EXPECT_NEAR(typed, at100, 1.0) << levels;
    }
}

// The JUCE test host under its own name: the A and Z positions play nothing; under the stand-alone
// host's name the same keys play and light their key on the playing strip, and opening the preset
// menu (the button beside the preset's name) while A is held releases its note.
TEST_F(StandaloneHost, OnlyTheStandaloneHostsNamePlaysTheComputerKeyboardAndAMenuReleasesIt)
{
    const auto frameAt = [](const HostRun& run, const std::string& stage) {
        for (const Record& record : run.All("recorded"))
            if (record.size() == 3 && record[1] == stage)
                return static_cast<std::size_t>(std::stoul(record[2]));
        return std::size_t{0};
    };
    // The pauses are holds: a quiet start of the take before the first key, each key's note between
    // the stages the strip is read at (wait2 with A down, wait3 after its release), the held note's
    // window before the menu opens (wait4) and the open menu's second the take is measured in (wait5).
    for (const bool standalone : {false, true}) {
        const std::string wav = (work.Path() / (standalone ? "named.wav" : "own.wav")).string();
        const HostRun run = RunHost(work.Path(),
                                    "editor " + Quote(ZEPH_VST3_BUNDLE) + (standalone ? " --host-name 'Standalone Kestova'" : "")
                                        + " --change-timeout 1 --record " + Quote(wav) + " --probe 491,972 --click " + Spot(Header::kKeys)
                                        + " --move 660,500 --wait 1 --key 52 --key 38:down --wait 0.6 --key 38:up --wait 0.5"
                                          " --key 38:down --wait 0.6 --click 985,27 --wait 1 --key Escape --key 38:up --wait 0.3",
                                    "-screen 0 1920x1200x24 +extension GLX", XServer::kPrivate);
        ASSERT_EQ(run.status, 0) << run.output;
        const StereoTake take = ReadWav(wav);
        ASSERT_TRUE(take.ok) << run.output;
        // The playing strip (KEYS) lights C2 while A holds it (one octave down), and puts it out after the release.
        EXPECT_EQ(StripKeyLit(run, "wait2", kC2), standalone) << StripPixel(run, "wait2", kC2);
        EXPECT_FALSE(StripKeyLit(run, "wait3", kC2)) << StripPixel(run, "wait3", kC2);
        if (!standalone) {
            EXPECT_EQ(ZephTest::Sound::Peak(take.left), 0.0f) << "another host's keys play nothing";
            continue;
        }
        EXPECT_GT(ZephTest::Sound::Peak(take.left), 0.01f) << "the stand-alone host's keys play";
        // Held, the note sounds until the menu opens; with the menu open (the key still down) it is gone.
        const std::size_t held = frameAt(run, "wait4");
        const std::size_t opened = frameAt(run, "click2");
        const std::size_t closed = frameAt(run, "wait5");
        const auto window = static_cast<std::size_t>(0.25 * take.rate);
        ASSERT_TRUE(held > window && opened > held && closed > opened + 2 * window && closed <= take.left.size())
            << run.output;
        const double before = ZephTest::Sound::Rms(take.left, held - window, window);
        const double after = ZephTest::Sound::Rms(take.left, closed - window, window);
        EXPECT_GT(before, 1e-3) << "the held note sounds";
        EXPECT_LT(after, before / 30.0) << "the open menu released it (before " << before << ", after " << after << ")";
    }
}

// Bad input ends the program before any window opens, with an "error" record and status 1.
TEST_F(StandaloneHost, AMissingBundleAndBadSettingsEndItWithAnError)
{
    struct Case
    {
        const char* name;
        const char* settings; // written to settings.xml; null: none given
        std::string bundle;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"missing bundle", nullptr, (work.Path() / "none.vst3").string(), "no plug-in bundle at"},
        {"settings not XML", "sampleRate=44100", ZEPH_VST3_BUNDLE, "not XML"},
        {"settings that are no file", nullptr, ZEPH_VST3_BUNDLE, "no such file"},
        {"settings of another kind", "<PLUGINLIST/>", ZEPH_VST3_BUNDLE, "the root element is <PLUGINLIST>"},
        {"a rate out of range", "<DEVICESETUP sampleRate=\"5\"/>", ZEPH_VST3_BUNDLE, "sampleRate lies in"},
        {"a block out of range", "<DEVICESETUP bufferSize=\"1000000\"/>", ZEPH_VST3_BUNDLE, "bufferSize"},
    };
    for (const Case& c : cases) {
        std::string arguments = "--bundle " + Quote(c.bundle) + " --no-audio --seconds 1";
        if (c.settings != nullptr) {
            std::ofstream(work.Path() / "settings.xml") << c.settings;
            arguments += " --settings settings.xml";
        } else if (c.bundle == ZEPH_VST3_BUNDLE) {
            arguments += " --settings absent.xml";
        }
        Standalone program(":0", work.Path(), arguments);
        const Record error = program.WaitFor("error");
        EXPECT_EQ(program.Finish(), 1) << c.name << "\n" << program.output;
        ASSERT_GE(error.size(), 2u) << c.name << "\n" << program.output;
        EXPECT_NE(error[1].find(c.error), std::string::npos) << c.name << ": " << error[1];
        EXPECT_EQ(program.output.find("ready"), std::string::npos) << c.name;
    }
}

// On a machine without a sound card the program asks ALSA, gets no device, says so in a notice
// (in its window and as a record) and plays on no device with the editor shown.
TEST_F(StandaloneHost, WithoutASoundCardItShowsItsEditorAndANotice)
{
    PrivateXServer server;
    ASSERT_FALSE(server.Display().empty()) << "no Xvfb";
    const std::filesystem::path shot = work.Path() / "no-sound-card.png";
    // ALSA's whole configuration naming no card, as on a machine without one (this one has none).
    const std::filesystem::path alsa = work.Path() / "asound.conf";
    std::ofstream(alsa) << "pcm.!default { type hw card 99 }\nctl.!default { type hw card 99 }\n";
    Standalone program(server.Display(), work.Path(),
                       "--bundle " + Quote(ZEPH_VST3_BUNDLE) + " --seconds 4 --shot " + Quote(shot.string()),
                       "ALSA_CONFIG_PATH=" + Quote(alsa.string()));
    const Record ready = program.WaitFor("ready");
    EXPECT_EQ(program.Finish(), 0) << program.output;
    ASSERT_GE(ready.size(), 7u) << program.output;
    EXPECT_EQ(ready[5], "No audio device") << program.output;
    EXPECT_NE(program.output.find("notice\tNo audio device"), std::string::npos) << program.output;
    EXPECT_TRUE(std::filesystem::exists(shot)) << program.output;
}


// Pixels (0xAARRGGBB rows) kept among the test's artifacts as a PNG named `name`.
void KeepPng(const std::string& name, int width, int height, const std::vector<std::uint32_t>& pixels)
{
    juce::Image image(juce::Image::RGB, width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt(x, y, juce::Colour(pixels[static_cast<std::size_t>(y * width + x)]));
    const char* artifacts = std::getenv("ZEPH_TEST_ARTIFACTS");
    const juce::File folder(artifacts != nullptr && *artifacts != 0 ? artifacts : ZEPH_TEST_ARTIFACTS_DEFAULT);
    folder.createDirectory();
    const juce::File shot = folder.getChildFile(juce::String::fromUTF8(name.c_str()));
    shot.deleteFile();
    juce::FileOutputStream png(shot);
    juce::PNGImageFormat().writeImageToStream(image, png);
}

// The strongest note of the stretch of a mono take between two frames.
int NoteBetween(const std::vector<float>& left, double rate, std::size_t from, std::size_t to)
{
    if (to <= from || to > left.size())
        return -1;
    const ZephTest::Sound::Signal x(left.begin(), left.end());
    return StrongestNote(x, rate, from, to - from);
}

std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The settings window as a user meets it: the strip's button opens it, the device type, rate and
// block are chosen in its lists with the pointer and the keys (XTEST), each choice plays at once
// (the socket card is opened again at the new rate and block, and the plug-in, prepared for them,
// plays the card's MIDI at its pitch), the choice is kept in the settings file and a new run starts
// with it.
TEST_F(StandaloneHost, TheSettingsWindowChoosesTheSocketCardItsRateAndBlockAndAStartKeepsThem)
{
    PrivateXServer server;
    ASSERT_FALSE(server.Display().empty()) << "no Xvfb";
    const std::filesystem::path cards = work.Path() / "cards";
    ZephTest::Host::SocketCardPeer card(cards, "Test card", {44100, 48000}, {128, 256, 512});
    ASSERT_TRUE(card.Listening());
    const std::filesystem::path settingsFile = work.Path() / "settings.xml";
    std::ofstream(settingsFile) << "<DEVICESETUP deviceType=\"No audio device\"/>";
    const std::string environment = "ZEPH_AUDIO_SOCKETS=" + Quote(cards.string());
    const std::string arguments = "--bundle " + Quote(ZEPH_VST3_BUNDLE) + " --settings settings.xml --seconds 120";
    std::string block;
    {
        Standalone program(server.Display(), work.Path(), arguments, environment);
        const Record ready = program.WaitFor("ready");
        ASSERT_GE(ready.size(), 10u) << program.output;
        EXPECT_EQ(ready[5], "No audio device");
        EXPECT_EQ(program.output.find("notice"), std::string::npos) << "the settings chose no device: no notice\n" << program.output;
        const unsigned long window = std::stoul(ready[2]);
        const pid_t pid = std::stoi(ready[1]);
        ZephTest::ScopedEnv display("DISPLAY", server.Display().c_str());
        ASSERT_TRUE(XWindow::Open());
        const auto pump = [] { Sleep(15); };
        // "ready" comes as the window is made: the click waits until it shows the editor, drawn
        // and idle (its button there, its loop free for the press).
        ASSERT_TRUE(WindowSettles(window)) << program.output;
        ASSERT_TRUE(XWindow::Press(window, 1, std::stoi(ready[8]), std::stoi(ready[9]), 0, 0, pump));
        const Record open = program.WaitFor("settings-open");
        ASSERT_GE(open.size(), 2u) << program.output;
        const unsigned long dialog = std::stoul(open[1]);
        ASSERT_TRUE(WindowSettles(dialog)) << program.output;
        std::string error;
        // A list (its centre: the rows lie 34 pixels apart below the first at 25) opened with a
        // click; the item above or below the chosen one picked with the keys once its popup shows
        // (before, the keys would reach the list's box), and the popup gone before the next list.
        const std::vector<unsigned long> shownWithDialog = XWindow::ShownTopLevels();
        const auto choose = [&](int row, const char* key) {
            ASSERT_TRUE(XWindow::Press(dialog, 1, 305, 25 + 34 * row, 0, 0, pump));
            const unsigned long popup = NewWindow(shownWithDialog, 30.0);
            ASSERT_NE(popup, 0u) << "row " << row << ": no list showed\n" << program.output;
            ASSERT_TRUE(WindowSettles(popup)) << program.output;
            ASSERT_TRUE(XWindow::Key(key, XWindow::KeyAction::kTap, pump, error)) << error;
            ASSERT_TRUE(XWindow::Key("Return", XWindow::KeyAction::kTap, pump, error)) << error;
            ASSERT_TRUE(WindowGone(popup, 30.0)) << "row " << row << ": the list stayed\n" << program.output;
        };
        choose(0, "Up"); // No audio device -> Socket card
        Record device = program.WaitFor("device");
        ASSERT_GE(device.size(), 5u) << program.output;
        EXPECT_EQ(device[1], "Socket card") << program.output;
        EXPECT_EQ(device[2], "Test card");
        EXPECT_EQ(device[3], "48000") << "the card opens at the rate played before";
        choose(2, "Up"); // 48000 -> 44100 Hz
        device = program.WaitFor("device");
        ASSERT_GE(device.size(), 5u) << program.output;
        EXPECT_EQ(device[3], "44100") << program.output;
        const std::string blockBefore = device[4];
        choose(3, blockBefore == "128" ? "Down" : "Up");
        device = program.WaitFor("device");
        ASSERT_GE(device.size(), 5u) << program.output;
        EXPECT_NE(device[4], blockBefore) << program.output;
        block = device[4];
        EXPECT_TRUE(program.WaitFor("settings-saved").size() >= 2) << program.output;
        // The window as it shows once drawn, kept among the test's artifacts for a look.
        ASSERT_TRUE(WindowSettles(dialog)) << program.output;
        {
            int width = 0;
            int height = 0;
            std::vector<std::uint32_t> pixels;
            ASSERT_TRUE(XWindow::Capture(dialog, width, height, pixels));
            KeepPng("standalone-settings-window.png", width, height, pixels);
        }
        ASSERT_TRUE(XWindow::Key("Escape", XWindow::KeyAction::kTap, pump, error)) << error;
        EXPECT_TRUE(program.WaitFor("settings-closed").size() >= 1) << program.output;

        // The card's MIDI port plays: A4 for about a second, at the new rate.
        ASSERT_TRUE(card.WaitFrames(44100 / 2, 10.0));
        card.SendMidi({0x90, 69, 100});
        ASSERT_TRUE(card.WaitFrames(44100, 10.0));
        card.SendMidi({0x80, 69, 0});
        ASSERT_TRUE(card.WaitFrames(44100 / 2, 10.0));
        XWindow::Close();
        kill(pid, SIGTERM);
        EXPECT_EQ(program.Finish(), 0) << program.output;

        const ZephTest::Host::SocketCardPeer::State state = card.Now();
        EXPECT_EQ(state.rate, 44100u);
        EXPECT_EQ(std::to_string(state.block), block);
        EXPECT_EQ(state.badData, 0);
        ASSERT_EQ(state.sentAt.size(), 2u);
        const std::vector<float> left = card.Left();
        // 440 Hz at 44.1 kHz: a plug-in still prepared for 48 kHz would sound 479 Hz (note 70-71).
        const std::size_t from = state.sentAt[0] + 4410;
        EXPECT_EQ(NoteBetween(left, 44100.0, from, from + 16384), 69) << program.output;
        EXPECT_LT(ZephTest::Sound::Peak(ZephTest::Sound::Signal(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(state.sentAt[0]))), 1e-4f)
            << "silent before the note";
        const std::string kept = ReadText(settingsFile);
        for (const std::string& attribute : {std::string("deviceType=\"Socket card\""), std::string("audioOutputDeviceName=\"Test card\""),
                                             std::string("audioDeviceRate=\"44100") , "audioDeviceBufferSize=\"" + block + "\""})
            EXPECT_NE(kept.find(attribute), std::string::npos) << attribute << " in " << kept;
    }
    // A new start plays the kept choice.
    Standalone again(server.Display(), work.Path(), arguments, environment);
    const Record ready = again.WaitFor("ready");
    ASSERT_GE(ready.size(), 10u) << again.output;
    EXPECT_EQ(ready[5], "Socket card") << again.output;
    EXPECT_EQ(ready[6], "Test card");
    EXPECT_EQ(ready[3], "44100");
    EXPECT_EQ(ready[4], block);
    EXPECT_TRUE(card.WaitFrames(44100 / 4, 10.0));
    kill(std::stoi(ready[1]), SIGTERM);
    EXPECT_EQ(again.Finish(), 0) << again.output;
}

// A card that breaks the wire is closed with the reason in a notice, and the program plays on
// (no device) until closed; a folder others may enter is not looked in; a card that runs as
// another user is refused by its peer credentials.
TEST_F(StandaloneHost, ASocketCardThatBreaksTheWireOrIsUnsafeIsClosedWithItsReason)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> message;
        const char* reason;
    };
    std::vector<std::uint8_t> huge(70 * 1024, 0);
    std::memcpy(huge.data(), "MIDI", 4);
    const std::vector<Case> cases = {
        {"an unknown kind", {'J', 'U', 'N', 'K'}, "malformed message (4 bytes, kind \"JUNK\")"},
        {"a data byte of 0x80", {'M', 'I', 'D', 'I', 0x90, 0x80, 0x10}, "malformed message (7 bytes"},
        {"a system message", {'M', 'I', 'D', 'I', 0xF8}, "malformed message (5 bytes"},
        {"a message longer than the wire allows", huge, "at most 65536"},
    };
    PrivateXServer server;
    ASSERT_FALSE(server.Display().empty()) << "no Xvfb";
    const std::string arguments = "--bundle " + Quote(ZEPH_VST3_BUNDLE) + " --settings settings.xml --seconds 60";
    std::ofstream(work.Path() / "settings.xml") << "<DEVICESETUP deviceType=\"Socket card\" audioOutputDeviceName=\"Card\" "
                                                   "audioDeviceRate=\"48000\" audioDeviceBufferSize=\"256\"/>";
    for (const Case& c : cases) {
        const std::filesystem::path cards = work.Path() / "cards";
        ZephTest::Host::SocketCardPeer card(cards, "Card", {48000}, {256});
        ASSERT_TRUE(card.Listening());
        Standalone program(server.Display(), work.Path(), arguments, "ZEPH_AUDIO_SOCKETS=" + Quote(cards.string()));
        const Record ready = program.WaitFor("ready");
        ASSERT_GE(ready.size(), 10u) << c.name << "\n" << program.output;
        EXPECT_EQ(ready[5], "Socket card") << c.name;
        ASSERT_TRUE(card.WaitFrames(4800, 10.0)) << c.name;
        card.Send(c.message);
        const Record notice = program.WaitFor("notice");
        ASSERT_GE(notice.size(), 2u) << c.name << "\n" << program.output;
        EXPECT_NE(notice[1].find("The audio device stopped"), std::string::npos) << c.name << ": " << notice[1];
        EXPECT_NE(notice[1].find(c.reason), std::string::npos) << c.name << ": " << notice[1];
        kill(std::stoi(ready[1]), SIGTERM);
        EXPECT_EQ(program.Finish(), 0) << c.name << "\n" << program.output;
    }

    // A folder that others may enter: its cards are not looked at, the program plays on no device.
    {
        const std::filesystem::path open = work.Path() / "open-cards";
        ZephTest::Host::SocketCardPeer card(open, "Card", {48000}, {256});
        chmod(open.c_str(), 0755);
        Standalone program(server.Display(), work.Path(), arguments, "ZEPH_AUDIO_SOCKETS=" + Quote(open.string()));
        const Record ready = program.WaitFor("ready");
        ASSERT_GE(ready.size(), 10u) << program.output;
        EXPECT_EQ(ready[5], "No audio device") << program.output;
        EXPECT_NE(program.output.find("may be entered by other users (mode 755, needs 700): refused"), std::string::npos)
            << program.output;
        EXPECT_EQ(card.Now().opens, 0);
        kill(std::stoi(ready[1]), SIGTERM);
        EXPECT_EQ(program.Finish(), 0) << program.output;
    }

    // A card listening as another user (its socket is this user's: only the credentials tell).
    if (geteuid() != 0) {
        std::printf("[ SKIPPED ] the other user's card needs root to listen as another user\n");
        return;
    }
    const std::filesystem::path cards = work.Path() / "other-cards";
    std::filesystem::create_directories(cards);
    chmod(cards.c_str(), 0700);
    const std::string path = (cards / "Card").string();
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    const pid_t child = fork();
    if (child == 0) {
        // Listening as uid 65534 gives the connections that user's credentials; it answers INFO
        // as a card does, so only the credential check can refuse it.
        if (setgid(65534) != 0 || setuid(65534) != 0 || listen(fd, 4) != 0)
            _exit(1);
        for (;;) {
            const int peer = accept(fd, nullptr, nullptr);
            if (peer < 0)
                _exit(0);
            std::uint8_t buffer[64];
            if (recv(peer, buffer, sizeof(buffer), 0) >= 4) {
                std::vector<std::uint8_t> caps = Zeph::Standalone::SocketCard::Message("CAPS");
                for (const std::uint32_t word : {1u, 48000u, 1u, 256u})
                    Zeph::Standalone::SocketCard::PutWord(caps, word);
                send(peer, caps.data(), caps.size(), MSG_NOSIGNAL);
            }
            close(peer);
        }
    }
    close(fd);
    Standalone program(server.Display(), work.Path(), arguments, "ZEPH_AUDIO_SOCKETS=" + Quote(cards.string()));
    const Record ready = program.WaitFor("ready");
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_GE(ready.size(), 10u) << program.output;
    EXPECT_EQ(ready[5], "No audio device") << program.output;
    EXPECT_NE(program.output.find("the card runs as another user (uid 65534): refused"), std::string::npos) << program.output;
    kill(std::stoi(ready[1]), SIGTERM);
    EXPECT_EQ(program.Finish(), 0) << program.output;
}


// The editor's main menu (the button right of the preset's name) offers "Audio Midi Settings"
// because the host registered through the plug-in's stand-alone host interface; choosing it with
// the keys opens the host's settings window.
TEST_F(StandaloneHost, TheEditorsMainMenuOpensTheHostsSettingsThroughItsInterface)
{
    PrivateXServer server;
    ASSERT_FALSE(server.Display().empty()) << "no Xvfb";
    Standalone program(server.Display(), work.Path(), "--bundle " + Quote(ZEPH_VST3_BUNDLE) + " --no-audio --seconds 60");
    const Record ready = program.WaitFor("ready");
    ASSERT_GE(ready.size(), 10u) << program.output;
    EXPECT_NE(program.output.find("host-interface\tregistered"), std::string::npos) << program.output;
    const unsigned long window = std::stoul(ready[2]);
    ZephTest::ScopedEnv display("DISPLAY", server.Display().c_str());
    ASSERT_TRUE(XWindow::Open());
    const auto pump = [] { Sleep(15); };
    // The press waits until the window shows the editor, drawn and idle; the keys until the menu
    // has shown (before, they would reach the editor).
    ASSERT_TRUE(WindowSettles(window)) << program.output;
    const std::vector<unsigned long> shown = XWindow::ShownTopLevels();
    // The menu button at (985, 27) of the editor, which lies below the host's strip.
    ASSERT_TRUE(XWindow::Press(window, 1, 985, 27 + 28, 0, 0, pump));
    const unsigned long menu = NewWindow(shown, 30.0);
    ASSERT_NE(menu, 0u) << "no menu showed\n" << program.output;
    ASSERT_TRUE(WindowSettles(menu)) << program.output;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    if (XWindow::CaptureScreen(width, height, pixels))
        KeepPng("standalone-main-menu.png", width, height, pixels);
    std::string error;
    for (int step = 0; step < kMenuStepsToAudioSettings; ++step)
        ASSERT_TRUE(XWindow::Key("Down", XWindow::KeyAction::kTap, pump, error)) << error;
    ASSERT_TRUE(WindowSettles(menu)) << program.output;
    if (XWindow::CaptureScreen(width, height, pixels))
        KeepPng("standalone-main-menu-chosen.png", width, height, pixels);
    ASSERT_TRUE(XWindow::Key("Return", XWindow::KeyAction::kTap, pump, error)) << error;
    const Record open = program.WaitFor("settings-open");
    EXPECT_GE(open.size(), 2u) << program.output;
    XWindow::Close();
    kill(std::stoi(ready[1]), SIGTERM);
    EXPECT_EQ(program.Finish(), 0) << program.output;
}


// The console as a user meets it: zeph-standalone runs (its plug-in opened the console when the
// host announced itself), zeph-console sets and reads the filter's cutoff and plays C3 through the
// host; the take holds 261.6 Hz from the note-on, and an unknown command answers an error.
TEST_F(StandaloneHost, TheConsoleSetsAndReadsAParameterAndPlaysANoteInTheHost)
{
    PrivateXServer server;
    ASSERT_FALSE(server.Display().empty()) << "no Xvfb";
    std::filesystem::create_directories(work.Path() / "run");
    chmod((work.Path() / "run").c_str(), 0700);
    const std::string wav = (work.Path() / "live.wav").string();
    Standalone program(server.Display(), work.Path(),
                       "--bundle " + Quote(ZEPH_VST3_BUNDLE) + " --no-audio --render " + Quote(wav) + " --seconds 60");
    const Record ready = program.WaitFor("ready");
    ASSERT_GE(ready.size(), 10u) << program.output;
    const auto console = [&](const std::string& line, std::string& output) { return RunConsole(work.Path() / "run", Quote(line), output); };
    ASSERT_TRUE(ConsoleAnswers(work.Path() / "run")) << "the plug-in's message thread never answered";
    std::string output;
    EXPECT_EQ(console("set \"Filter Cutoff\" 0.25n", output), 0) << output;
    EXPECT_EQ(output, "\"Filter Cutoff\" -> 0.250000n\n");
    EXPECT_EQ(console("get \"Filter Cutoff\"", output), 0) << output;
    EXPECT_NE(output.find("(0.250000)"), std::string::npos) << output;
    // Values checked against the parameter before they are set: a continuous one (Filter_Freq,
    // shown as "Filter Cutoff", 0 to 100) and a discrete one of two values ("Effects Routing").
    struct Case
    {
        const char* line;
        int status;
        const char* output;
    };
    const std::vector<Case> cases = {
        {"set \"Filter Cutoff\" 1.5n", 1, "Error: bad normalized value for param Filter Cutoff: 1.5n\n"},
        {"set \"Filter Cutoff\" 1e30", 1,
         "Error: bad mapped value for param Filter Cutoff: 1e30.\nShould be between 0.000000 and 100.000000.\n"},
        {"set \"Filter Cutoff\" -inf", 1,
         "Error: bad mapped value for param Filter Cutoff: -inf.\nShould be between 0.000000 and 100.000000.\n"},
        {"set \"Filter Cutoff\" inf", 1, "Error: incorrect value for param Filter Cutoff: inf\n"},
        {"set \"Filter Cutoff\" x", 1, "Error: incorrect value for param Filter Cutoff: x\n"},
        {"set Nothing 1", 1, "Error: invalid parameter name: Nothing\n"},
        {"set \"Effects Routing\" 2", 1, "Error: bad discrete value for param Effects Routing: 2.\nParam has 2 values.\n"},
        {"set \"Effects Routing\" 1e30", 1, "Error: bad discrete value for param Effects Routing: 1e30.\nParam has 2 values.\n"},
        {"set \"Effects Routing\" -inf", 1, "Error: bad discrete value for param Effects Routing: -inf.\nParam has 2 values.\n"},
        {"set \"Effects Routing\" 1.9", 0, "\"Effects Routing\" -> 1.900000 (1.000000n)\n"},
        {"get \"Effects Routing\"", 0, "Effects Routing: 1.000000(1.000000)\n"},
        {"get Filter_Freq", 0, "Filter_Freq: 25.000000(0.250000)\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(console(c.line, output), c.status) << c.line << ": " << output;
        EXPECT_EQ(output, c.output) << c.line;
    }
    EXPECT_EQ(console("play", output), 1) << output;
    EXPECT_EQ(output, "Error: command 'play' not found. Type 'help' for a list of commands.\n");
    const double before = static_cast<double>(std::stoll(ready[3])); // the rate
    EXPECT_EQ(console("note on 0 C3 100", output), 0) << output;
    Sleep(1500); // a hold: the note's length in the take
    EXPECT_EQ(console("note off 0 all", output), 0) << output;
    Sleep(500); // a hold: its release, recorded before the program ends
    kill(std::stoi(ready[1]), SIGTERM);
    EXPECT_EQ(program.Finish(), 0) << program.output;
    const StereoTake take = ReadWav(wav);
    ASSERT_TRUE(take.ok) << program.output;
    const std::vector<Played> notes = NotesOf(take);
    ASSERT_FALSE(notes.empty()) << "nothing played (" << ZephTest::Sound::Peak(take.left) << " peak at " << before << " Hz)";
    EXPECT_EQ(notes[0].note, 60) << "C3: 261.6 Hz";
}

} // namespace

namespace {

std::filesystem::path FactoryPreset(const std::string& name)
{
    return std::filesystem::path(ZEPH_VST3_BUNDLE) / "Contents/preset/Zeph V/Factory/Essentials" / name;
}

// The frames at which the host was asked to play `hex` ("host-midi" records), in order: played
// once it had the message (it sounds at most a host block later), or with `before`, played before
// it took the message (it sounds no earlier).
std::vector<std::size_t> HostMidiFrames(const Standalone& program, const std::string& hex, bool before = false)
{
    std::vector<std::size_t> frames;
    for (const Record& record : program.records)
        if (record.size() == 4 && record[0] == "host-midi" && record[2] == hex)
            frames.push_back(static_cast<std::size_t>(std::stoll(record[before ? 3 : 1])));
    return frames;
}

// The brightness of a held note between two frames of the take's left channel.
double BrightnessDb(const StereoTake& take, std::size_t from, std::size_t to)
{
    to = std::min(to, take.left.size());
    if (from >= to)
        return 0.0;
    const ZephTest::Sound::Signal held(take.left.begin() + static_cast<std::ptrdiff_t>(from),
                                       take.left.begin() + static_cast<std::ptrdiff_t>(to));
    return ZephTest::Sound::MeasureBrightness(held, take.rate).db;
}

// A factory preset played alone by the test host: C3 from 0.5 s to 1.5 s (and the parameter
// changes given); the brightness of 0.7 to 1.4 s.
double ReferenceBrightnessDb(const std::filesystem::path& folder, const std::string& preset, const std::string& changes)
{
    const std::string wav = (folder / ("reference-" + std::to_string(std::hash<std::string>()(preset + changes)) + ".wav")).string();
    const HostRun run = RunHost(folder, "render " + Quote(ZEPH_VST3_BUNDLE) + " " + Quote(wav) + " 48000 256 2 --load-preset "
                                            + Quote(FactoryPreset(preset).string()) + " --note 60:100:0.5:1.5 " + changes);
    EXPECT_EQ(run.status, 0) << run.output;
    const StereoTake take = ReadWav(wav);
    EXPECT_TRUE(take.ok) << run.output;
    return BrightnessDb(take, static_cast<std::size_t>(0.7 * take.rate), static_cast<std::size_t>(1.4 * take.rate));
}

} // namespace

namespace {

constexpr const char* kLoadedPreset = "Pulse Width Lead";
constexpr const char* kTwiceNamed = "Round Sub";

// The console's preset and completion commands as a user meets them: names, ranges and presets
// are completed from the running plug-in; `load` finds a factory preset by name (a name two banks
// hold is ambiguous and lists both files; unknown names, banks and instruments are refused), and
// what plays afterwards is that preset, with the cutoff the console sets after it: the take
// holds C3 (261.6 Hz) from the frame the host was asked to play it, as bright as the test host
// plays the preset alone with the same cutoff. The client that loaded hears a notification.
TEST_F(StandaloneHost, TheConsoleLoadsAPresetByNameCompletesNamesAndTheTakeHoldsThePresetAndItsCutoff)
{
    PrivateXServer server;
    ASSERT_FALSE(server.Display().empty()) << "no Xvfb";
    const std::filesystem::path run = RunFolder();
    // A bank of the user's own holding a preset of the factory bank's name.
    const std::filesystem::path mine = work.Path() / "data/Kestova/Presets/Zeph V/User/Mine";
    std::filesystem::create_directories(mine);
    std::filesystem::copy_file(FactoryPreset(kTwiceNamed), mine / kTwiceNamed);
    const std::string wav = (work.Path() / "live.wav").string();
    Standalone program(server.Display(), work.Path(),
                       "--bundle " + Quote(ZEPH_VST3_BUNDLE) + " --no-audio --render " + Quote(wav) + " --seconds 60");
    const Record ready = program.WaitFor("ready");
    ASSERT_GE(ready.size(), 10u) << program.output;
    std::string output;

    // Completion: parameter names by prefix, a parameter's range and value, preset, bank and
    // instrument names from the preset database (the user's bank is listed once its folder has
    // been read).
    EXPECT_EQ(RunConsole(run, Quote("set Filter_Freq 0.25n"), output), 0) << output;
    EXPECT_EQ(RunConsoleRead(run, "--complete 1 " + Quote("get Filter_Fr"), output), 0) << output;
    EXPECT_EQ(output, "Filter_Freq\nFilter_FreqMod\n");
    EXPECT_EQ(RunConsoleRead(run, "--complete 2 " + Quote("set Filter_Freq"), output), 0) << output;
    EXPECT_EQ(output, "Range:0.000000...100.000000\nCurrent:25.000000\n");
    EXPECT_EQ(RunConsoleRead(run, "--complete 2 " + Quote("set \"Effects Routing\""), output), 0) << output;
    EXPECT_EQ(output, "Range:0...1\nCurrent:0\n");
    EXPECT_EQ(RunConsoleRead(run, "--complete 2 " + Quote("set Nothing"), output), 0) << output;
    EXPECT_EQ(output, "");
    EXPECT_EQ(RunConsoleRead(run, "--complete 1 " + Quote("load \"Pulse W"), output), 0) << output;
    EXPECT_EQ(output, std::string(kLoadedPreset) + "\n");
    bool bothBanks = false;
    for (int attempt = 0; attempt < 60 && !bothBanks; ++attempt) {
        RunConsoleRead(run, "--complete 2 " + Quote("load \"Round Sub\" \"\""), output);
        bothBanks = output == "Essentials\nMine\n";
        if (!bothBanks)
            Sleep(500); // the poll's pace
    }
    EXPECT_TRUE(bothBanks) << "the banks holding Round Sub: " << output;
    EXPECT_EQ(RunConsoleRead(run, "--complete 3 " + Quote("load \"Round Sub\" Essentials \"\""), output), 0) << output;
    EXPECT_EQ(output, "Zeph\n");

    // Refusals, each answered without loading anything.
    struct Case
    {
        std::string line;
        std::string output;
    };
    const std::string factoryFile = std::filesystem::canonical(FactoryPreset(kTwiceNamed)).string();
    const std::string userFile = std::filesystem::canonical(mine / kTwiceNamed).string();
    const std::vector<Case> refusals = {
        {"load \"No Such Preset\"", "Error: preset not found.\n"},
        {"load \"Round Sub\" NoBank", "Error: unknown bank NoBank\n"},
        {"load \"Round Sub\" \"\" Nothing", "Error: unknown instrument Nothing\n"},
        {"load ../../etc/passwd", "Error: preset not found.\n"},
        {"load", "Error: incorrect number of arguments in command 'load'.\nusage: load preset [bank] [instrument]\n"},
    };
    for (const Case& c : refusals) {
        EXPECT_EQ(RunConsole(run, Quote(c.line), output), 1) << c.line << ": " << output;
        EXPECT_EQ(output, c.output) << c.line;
    }
    EXPECT_EQ(RunConsole(run, Quote("load \"Round Sub\""), output), 1) << output;
    const bool listsBoth = output == "Error: ambiguous preset. Could be:\n" + factoryFile + "\n" + userFile + "\n"
                           || output == "Error: ambiguous preset. Could be:\n" + userFile + "\n" + factoryFile + "\n";
    EXPECT_TRUE(listsBoth) << output;

    // What plays: the default sound darkened by the cutoff first, then the loaded preset, then the
    // preset with the cutoff the console sets.
    const auto play = [&](const char* what) {
        EXPECT_EQ(RunConsole(run, Quote("note on 0 C3 100"), output), 0) << what << ": " << output;
        Sleep(1200); // a hold: the note's length in the take, its measured stretch within it
        EXPECT_EQ(RunConsole(run, Quote("note off 0 all"), output), 0) << what << ": " << output;
        Sleep(1500); // a hold: its release over before the next note
    };
    // The console answers a set once it ran on the plug-in's message thread: the next note plays it.
    EXPECT_EQ(RunConsole(run, Quote("set Filter_Freq 0.05n"), output), 0) << output;
    play("the default sound, dark");
    EXPECT_EQ(RunConsole(run, "--listen 1 " + Quote(std::string("load \"") + kLoadedPreset + "\""), output), 0) << output;
    EXPECT_NE(output.find(std::string("zeph-console: notification: Preset loaded: ") + kLoadedPreset), std::string::npos) << output;
    play("the preset");
    EXPECT_EQ(RunConsole(run, Quote("set \"Filter Cutoff\" 0.1n"), output), 0) << output;
    play("the preset, darker");
    kill(std::stoi(ready[1]), SIGTERM);
    EXPECT_EQ(program.Finish(), 0) << program.output;

    const StereoTake take = ReadWav(wav);
    ASSERT_TRUE(take.ok) << program.output;
    const std::vector<std::size_t> ons = HostMidiFrames(program, "903c64");
    ASSERT_EQ(ons.size(), 3u) << program.output;
    // The first note starts within two blocks of the frame the host took it at, after silence.
    const auto block = static_cast<std::size_t>(std::stoll(ready[4]));
    std::size_t onset = ons[0];
    while (onset < take.left.size() && std::fabs(take.left[onset]) < 1e-3f)
        ++onset;
    EXPECT_LE(onset, ons[0] + 2 * block) << "the note came late: frame " << onset << " for a message at " << ons[0];
    // Silence until the frames played before the host took the note (it cannot sound earlier).
    const std::size_t quietTo = HostMidiFrames(program, "903c64", true).front();
    EXPECT_LT(ZephTest::Sound::Peak(ZephTest::Sound::Signal(take.left.begin(), take.left.begin() + static_cast<std::ptrdiff_t>(quietTo))),
              1e-3f);
    const auto held = [&](std::size_t at) {
        return std::make_pair(at + static_cast<std::size_t>(0.2 * take.rate), at + static_cast<std::size_t>(0.9 * take.rate));
    };
    for (std::size_t k = 0; k < ons.size(); ++k) {
        const auto [from, to] = held(ons[k]);
        EXPECT_EQ(StrongestNote(take.left, take.rate, from, 16384), 60) << "note " << k << ": C3, 261.6 Hz";
    }
    const double defaultDb = BrightnessDb(take, held(ons[0]).first, held(ons[0]).second);
    const double presetDb = BrightnessDb(take, held(ons[1]).first, held(ons[1]).second);
    const double darkerDb = BrightnessDb(take, held(ons[2]).first, held(ons[2]).second);
    const double referenceDb = ReferenceBrightnessDb(work.Path(), kLoadedPreset, "");
    const double darkerReferenceDb = ReferenceBrightnessDb(work.Path(), kLoadedPreset, "--param-norm 'Filter Cutoff=0.1'");
    std::printf("brightness: default at cutoff 0.05 %.1f dB; %s %.1f dB (alone %.1f dB); at cutoff 0.1 %.1f dB (alone %.1f dB)\n",
                defaultDb, kLoadedPreset, presetDb, referenceDb, darkerDb, darkerReferenceDb);
    EXPECT_NEAR(presetDb, referenceDb, 3.0) << "the loaded preset plays as the preset alone does";
    EXPECT_NEAR(darkerDb, darkerReferenceDb, 5.0) << "the cutoff set after the load";
    EXPECT_GT(presetDb - darkerDb, 6.0) << "the cutoff darkens the preset";
    EXPECT_GT(std::fabs(presetDb - defaultDb), 5.0) << "the preset sounds unlike the default sound at cutoff 0.05";
}

// Closing the host while commands wait for its message thread ends both at once: the program
// quits as asked and the waiting client is answered (the console is closing) or disconnected,
// never left to its own time-out.
TEST_F(StandaloneHost, ClosingTheHostWhileACommandWaitsEndsTheCommandBeforeItsTimeOutAndTheHost)
{
    PrivateXServer server;
    ASSERT_FALSE(server.Display().empty()) << "no Xvfb";
    const std::filesystem::path run = RunFolder();
    Standalone program(server.Display(), work.Path(), "--bundle " + Quote(ZEPH_VST3_BUNDLE) + " --no-audio --seconds 60");
    const Record ready = program.WaitFor("ready");
    ASSERT_GE(ready.size(), 10u) << program.output;
    std::string output;
    // The browser is made by the first load; the loads below then take a few milliseconds each.
    EXPECT_EQ(RunConsole(run, Quote(std::string("load \"") + kLoadedPreset + "\""), output), 0) << output;
    // The first line's answer shows the client's commands are being served (the loads answer nothing).
    std::string lines = "get \"Filter Cutoff\"\n";
    for (int k = 0; k < 400; ++k)
        lines += std::string("load \"") + (k % 2 == 0 ? kTwiceNamed : kLoadedPreset) + "\"" + (k % 2 == 0 ? " Essentials" : "") + "\n";
    std::string clientOutput;
    int clientStatus = -1;
    std::chrono::steady_clock::time_point clientEnd;
    std::atomic<bool> served{false};
    std::thread client([&] {
        clientStatus = RunConsole(run, "", clientOutput, lines, &served);
        clientEnd = std::chrono::steady_clock::now();
    });
    const auto servedBound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!served && std::chrono::steady_clock::now() < servedBound)
        Sleep(10); // the poll's pace
    EXPECT_TRUE(served) << "the client's first command was not answered";
    const auto closing = std::chrono::steady_clock::now();
    kill(std::stoi(ready[1]), SIGTERM);
    const int status = program.Finish();
    const auto hostEnd = std::chrono::steady_clock::now();
    client.join();
    const auto ms = [&](std::chrono::steady_clock::time_point end) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(end - closing).count();
    };
    std::printf("closing: the host ended after %lld ms, the client after %lld ms\n", static_cast<long long>(ms(hostEnd)),
                static_cast<long long>(ms(clientEnd)));
    EXPECT_EQ(status, 0) << program.output;
    // Refused once the host closes (1: an error answer), or cut off by the console's end (2).
    EXPECT_TRUE(clientStatus == 1 || clientStatus == 2) << "the client's commands did not all run: status " << clientStatus << "\n"
                                                        << clientOutput;
    // The waiting command and every later one are answered by the console's end, never by the
    // client's own time-out (what the elapsed time would show depends on the machine: each of the
    // few hundred answers is a round trip).
    EXPECT_NE(clientOutput.find("the console is closing"), std::string::npos) << clientOutput;
    EXPECT_EQ(clientOutput.find("code 3"), std::string::npos) << "the client ran into its time-out\n" << clientOutput;
    // The program ends (the editor and the plug-in released) instead of hanging.
    EXPECT_LT(ms(hostEnd), 20000) << program.output;
}

// A command sent once the host has started to close, while its shutdown keeps the message thread
// (held there until the test lets it go), is answered at once that the console is closing, never
// left to the client's time-out; the program then ends as asked.
TEST_F(StandaloneHost, ACommandSentWhileTheShutdownKeepsTheMessageThreadIsToldTheConsoleIsClosing)
{
    PrivateXServer server;
    ASSERT_FALSE(server.Display().empty()) << "no Xvfb";
    const std::filesystem::path run = RunFolder();
    const std::filesystem::path release = work.Path() / "release-the-close";
    Standalone program(server.Display(), work.Path(), "--bundle " + Quote(ZEPH_VST3_BUNDLE) + " --no-audio --seconds 60",
                       "ZEPH_STANDALONE_HOLD_CLOSE=" + Quote(release.string()));
    const Record ready = program.WaitFor("ready");
    ASSERT_GE(ready.size(), 10u) << program.output;
    std::string output;
    ASSERT_EQ(RunConsole(run, Quote("get \"Filter Cutoff\""), output), 0) << output;
    kill(std::stoi(ready[1]), SIGTERM);
    ASSERT_FALSE(program.WaitFor("closing").empty()) << program.output;
    const int answered = RunConsole(run, Quote("get \"Filter Cutoff\""), output);
    std::ofstream(release).put('\n');
    EXPECT_EQ(answered, 1) << output;
    EXPECT_NE(output.find("Error: the console is closing."), std::string::npos) << output;
    EXPECT_EQ(output.find("code 3"), std::string::npos) << "the client ran into its time-out\n" << output;
    EXPECT_EQ(program.Finish(), 0) << program.output;
}

// Every place of the console taken by other programs of the user, idle ones or ones that send
// without pause and never read: a user's `zeph-console get` is answered or told the console is
// busy, within the client's own time-outs (2 s to connect, 2 s to be answered), and the console
// then answers as before once they have gone.
TEST_F(StandaloneHost, WithSixtyFourIdleOrNonReadingPeersTheConsoleAnswersOrSaysItIsBusy)
{
    PrivateXServer server;
    ASSERT_FALSE(server.Display().empty()) << "no Xvfb";
    const std::filesystem::path run = RunFolder();
    Standalone program(server.Display(), work.Path(), "--bundle " + Quote(ZEPH_VST3_BUNDLE) + " --no-audio --seconds 60");
    const Record ready = program.WaitFor("ready");
    ASSERT_GE(ready.size(), 10u) << program.output;
    std::string output;
    ASSERT_EQ(RunConsole(run, Quote("get \"Filter Cutoff\""), output), 0) << output;
    const std::string socketPath = (run / "Kestova" / "Zeph V.control").string();
    struct Case
    {
        const char* name;
        int count;
        const char* sent; // what the peers send without pause (nothing: they stay idle)
        int idleMs;       // how long the peers stay idle before the client comes
        bool answered;    // an idle peer's place is the client's (the console's bound is 1 s)
    };
    const char* request = "source:peer\nreply:1\nmessage:get \"Filter Cutoff\"";
    const char* message = "source:peer\nreply:0\nmessage:get \"Filter Cutoff\"";
    const Case cases[] = {
        {"idle peers", 64, nullptr, 0, false},
        {"peers idle past the bound", 64, nullptr, 1500, true},
        {"peers that send and never read", 64, request, 0, false},
        // One place left: their messages (no reply wanted) give way to the client's request.
        {"63 peers that send messages without pause", 63, message, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char* sent = c.sent;
        std::vector<int> peers;
        for (int k = 0; k < c.count; ++k) {
            const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
            const timeval limit{5, 0};
            setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
            ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0) << k << ": " << std::strerror(errno);
            peers.push_back(fd);
        }
        std::atomic<bool> stop{false};
        std::thread flood;
        if (sent != nullptr)
            flood = std::thread([&] {
                const std::string frame = sent;
                while (!stop)
                    for (const int fd : peers)
                        send(fd, frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            });
        if (c.idleMs > 0)
            Sleep(c.idleMs); // a hold: the peers' idle time is the case
        const auto start = std::chrono::steady_clock::now();
        const int status = RunConsole(run, Quote("get \"Filter Cutoff\""), output);
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s: status %d after %lld ms: %s", c.name, status, static_cast<long long>(took), output.c_str());
        const bool answered = status == 0 && output.find("Filter Cutoff: ") == 0;
        const bool busy = status == 2 && output.find("zeph-console: the console is busy") == 0;
        EXPECT_TRUE(answered || busy) << output;
        if (c.answered) {
            EXPECT_TRUE(answered) << output;
        }
        // Generous: each of the client's waits is bounded by 2 s; a client left in the queue waits for ever.
        EXPECT_LT(took, 10000) << output;
        stop = true;
        if (flood.joinable())
            flood.join();
        for (const int fd : peers)
            close(fd);
    }
    output.clear();
    for (int k = 0; k < 50 && output.find("Filter Cutoff: ") != 0; ++k) {
        RunConsole(run, Quote("get \"Filter Cutoff\""), output);
        if (output.find("Filter Cutoff: ") != 0)
            Sleep(100); // the poll's pace
    }
    EXPECT_EQ(output.find("Filter Cutoff: "), 0u) << "the console does not answer once the peers have gone: " << output;
    kill(std::stoi(ready[1]), SIGTERM);
    EXPECT_EQ(program.Finish(), 0) << program.output;
}

// The stand-alone host tells the plug-in which MIDI input it plays from (here the socket card's
// own port); a card whose input belongs to a hardware controller of the plug-in's makes that the
// "MIDI Controller" parameter's choice (read back through the console), another card's input
// leaves it as it was.
TEST_F(StandaloneHost, TheHostReportsItsMidiInputAndTheMidiControllerParameterFollowsIt)
{
    PrivateXServer server;
    ASSERT_FALSE(server.Display().empty()) << "no Xvfb";
    const std::filesystem::path run = RunFolder();
    // The parameter's items: the default controller ("None"), then the controllers' file's own.
    struct Case
    {
        const char* card;
        const char* value;
        const char* range;
    };
    const std::vector<Case> cases = {
        {"Plain card", "MIDI Controller: 0.000000(0.000000)\n", "Range:0...2\nCurrent:0\n"},
        {"Tessel mkII", "MIDI Controller: 1.000000(0.500000)\n", "Range:0...2\nCurrent:1\n"},
    };
    for (const Case& c : cases) {
        const std::filesystem::path cards = work.Path() / (std::string("cards-") + c.card);
        ZephTest::Host::SocketCardPeer peer(cards, c.card, {48000}, {256});
        ASSERT_TRUE(peer.Listening());
        std::ofstream(work.Path() / "settings.xml") << "<DEVICESETUP deviceType=\"Socket card\" audioOutputDeviceName=\"" << c.card
                                                    << "\" audioDeviceRate=\"48000\" audioDeviceBufferSize=\"256\"/>";
        Standalone program(server.Display(), work.Path(), "--bundle " + Quote(ZEPH_VST3_BUNDLE) + " --settings settings.xml --seconds 60",
                           "ZEPH_AUDIO_SOCKETS=" + Quote(cards.string()));
        const Record ready = program.WaitFor("ready");
        ASSERT_GE(ready.size(), 10u) << c.card << "\n" << program.output;
        ASSERT_EQ(ready[5], "Socket card") << program.output;
        Record reported;
        for (const Record& record : program.records)
            if (!record.empty() && record[0] == "midi-input-reported")
                reported = record;
        ASSERT_EQ(reported.size(), 3u) << c.card << "\n" << program.output;
        EXPECT_EQ(reported[1], std::string(c.card) + " (the socket card's input)");
        EXPECT_EQ(reported[2], "taken");
        std::string output;
        EXPECT_EQ(RunConsoleRead(run, Quote("get \"MIDI Controller\""), output), 0) << output;
        EXPECT_EQ(output, c.value) << c.card;
        EXPECT_EQ(RunConsoleRead(run, "--complete 2 " + Quote("set \"MIDI Controller\""), output), 0) << output;
        EXPECT_EQ(output, c.range) << c.card;
        kill(std::stoi(ready[1]), SIGTERM);
        EXPECT_EQ(program.Finish(), 0) << program.output;
    }
}

} // namespace

namespace {

// The loudest sample of the take's two channels in [from, to) frames, dBFS.
double PeakDbOf(const StereoTake& take, std::size_t from, std::size_t to)
{
    to = std::min(to, take.left.size());
    float peak = 0.0f;
    for (std::size_t i = from; i < to; ++i)
        peak = std::max({peak, std::fabs(take.left[i]), std::fabs(take.right[i])});
    return 20.0 * std::log10(std::max(static_cast<double>(peak), 1e-12));
}

// The console's "note off 0 all" (All Notes Off, CC 123), a raw All Sound Off (CC 120) and
// "All Sounds Off" set by name (the engine's "Panic") stop a held C3 in the stand-alone host (the default sound: its amp release
// 0.300 s, its effects off): All Notes Off below -80 dBFS within the release plus 50 ms of the
// frame the host took it at, All Sound Off within one host block and two engine blocks; "Panic"
// (no frame of its own to measure from) has it silent half a second after the command. Without a
// message the note goes on.
TEST_F(StandaloneHost, TheConsolesAllNotesOffAllSoundOffAndPanicStopAHeldNote)
{
    PrivateXServer server;
    ASSERT_FALSE(server.Display().empty()) << "no Xvfb";
    const std::filesystem::path run = RunFolder();
    const std::string wav = (work.Path() / "live.wav").string();
    Standalone program(server.Display(), work.Path(),
                       "--bundle " + Quote(ZEPH_VST3_BUNDLE) + " --no-audio --render " + Quote(wav) + " --seconds 60");
    const Record ready = program.WaitFor("ready");
    ASSERT_GE(ready.size(), 10u) << program.output;
    std::string output;
    const std::vector<std::string> stops = {"note off 0 all", "midi b07800", "set \"All Sounds Off\" 1", ""};
    for (const std::string& stop : stops) {
        EXPECT_EQ(RunConsole(run, Quote("note on 0 C3 100"), output), 0) << output;
        Sleep(1000); // a hold: the note sounding before it is stopped
        if (!stop.empty()) {
            EXPECT_EQ(RunConsole(run, Quote(stop), output), 0) << stop << ": " << output;
        }
        Sleep(1200); // a hold: the silence after the stop (or the note going on) measured in the take
        if (stop == "set \"All Sounds Off\" 1") {
            EXPECT_EQ(RunConsole(run, Quote("set \"All Sounds Off\" 0"), output), 0) << output;
        }
    }
    EXPECT_EQ(RunConsole(run, Quote("note off 0 C3 0"), output), 0) << output;
    Sleep(500); // a hold: the last note's release, recorded before the program ends
    kill(std::stoi(ready[1]), SIGTERM);
    EXPECT_EQ(program.Finish(), 0) << program.output;

    const StereoTake take = ReadWav(wav);
    ASSERT_TRUE(take.ok) << program.output;
    const auto rate = static_cast<std::size_t>(take.rate);
    const auto block = static_cast<std::size_t>(std::stoll(ready[4]));
    const std::vector<std::size_t> ons = HostMidiFrames(program, "903c64");
    // A window of silence ends before the next note can sound, however late the host told its frame.
    const std::vector<std::size_t> nextOns = HostMidiFrames(program, "903c64", true);
    const std::vector<std::size_t> notesOff = HostMidiFrames(program, "b07b00");
    const std::vector<std::size_t> soundOff = HostMidiFrames(program, "b07800");
    ASSERT_EQ(ons.size(), stops.size()) << program.output;
    ASSERT_EQ(nextOns.size(), stops.size()) << program.output;
    ASSERT_EQ(notesOff.size(), 1u) << program.output;
    ASSERT_EQ(soundOff.size(), 1u) << program.output;
    for (std::size_t k = 0; k < ons.size(); ++k)
        EXPECT_GT(PeakDbOf(take, ons[k] + rate / 2, ons[k] + rate * 9 / 10), -30.0) << stops[k] << ": the note sounds";
    const std::size_t release = rate * 350 / 1000;
    EXPECT_LT(PeakDbOf(take, notesOff[0] + release, nextOns[1]), -80.0) << "after All Notes Off";
    // The host plays the message from the block after its frame at the latest; the re-blocker hands
    // it to the first engine block starting there or later (up to one engine block on), whose
    // output the host gets one engine block after that. The engine's block is about 1 ms (48
    // frames at 48 kHz).
    const std::size_t engineBlock = (rate + 999) / 1000;
    EXPECT_LT(PeakDbOf(take, soundOff[0] + block + 2 * engineBlock, nextOns[2]), -80.0)
        << "after All Sound Off (taken at frames " << soundOff[0] << ", the next note at " << nextOns[2] << "..." << ons[2] << ")";
    EXPECT_LT(PeakDbOf(take, ons[2] + rate * 3 / 2, nextOns[3]), -80.0) << "after Panic";
    EXPECT_GT(PeakDbOf(take, ons[3] + rate * 3 / 2, ons[3] + rate * 2), -30.0) << "without a message the note goes on";
}

} // namespace
