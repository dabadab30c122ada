// The stand-alone host (zeph-standalone) run as a user runs it, on an X server of the test's own:
// it loads the built bundle, names itself the maker's stand-alone host, and the test types on the
// computer keyboard with real X key events (XTEST, by keycode: the keys' places, not their
// letters) while the program plays on its null device and keeps what it played. The pitch of
// every note is measured in that take; a missing bundle and bad settings files end it cleanly
// with an error; without a sound card it still shows its editor, with a notice. In the JUCE test
// host the same keys play only under the stand-alone host's name, light their key on the playing
// strip, and a popup menu opening releases a held one.

#include "HostRunner.h"
#include "KeyboardMap.h"
#include "XWindowAccess.h"
#include "support/SoundAnalysis.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef ZEPH_STANDALONE
#error "ZEPH_STANDALONE must name the built zeph-standalone"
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
        const std::string command = "cd " + Quote(folder.string()) + " && " + environment + " DISPLAY=" + display + " ZEPH_PROGRAMDATA="
                                    + Quote((folder / "data").string()) + " exec " + Quote(ZEPH_STANDALONE) + " "
                                    + arguments + " 2>&1";
        mPipe = popen(command.c_str(), "r");
    }
    ~Standalone() { Finish(); }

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
            if (!record.empty() && record[0] == key)
                return record;
        }
        return {};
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

class StandaloneHost : public ::testing::Test
{
protected:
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
    Standalone program(server.Display(), work.Path(),
                       "--bundle " + Quote(ZEPH_VST3_BUNDLE) + " --no-audio --render " + Quote(wav) + " --seconds 90");
    const Record ready = program.WaitFor("ready");
    ASSERT_GE(ready.size(), 7u) << program.output;
    EXPECT_EQ(ready[5], "No audio device");
    const unsigned long window = std::stoul(ready[2]);
    const pid_t pid = std::stoi(ready[1]);

    ZephTest::ScopedEnv display("DISPLAY", server.Display().c_str());
    ASSERT_TRUE(XWindow::Open());
    const auto pump = [] { Sleep(15); };
    // The editor's screen keeps the pointer (the keys go to the window under it); the editor
    // settles before the first key.
    ASSERT_TRUE(XWindow::Move(window, 660, 500, pump));
    Sleep(1500);
    std::string error;
    // Each note is held long enough for three of the measured stretches, also on a busy machine.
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
    Sleep(800);
    ASSERT_TRUE(XWindow::Key("38", XWindow::KeyAction::kUp, pump, error)) << error;
    Sleep(1000);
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
    // The notes of the two octaves from C3 all struck alike: within a few dB of each other.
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
        const HostRun run = RunHost(work.Path(), "render " + Quote(ZEPH_VST3_BUNDLE) + " " + Quote(reference) + " 48000 256 22" + score);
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
    for (const bool standalone : {false, true}) {
        const std::string wav = (work.Path() / (standalone ? "named.wav" : "own.wav")).string();
        const HostRun run = RunHost(work.Path(),
                                    "editor " + Quote(ZEPH_VST3_BUNDLE) + (standalone ? " --host-name 'Standalone Kestova'" : "")
                                        + " --change-timeout 1 --record " + Quote(wav) + " --probe 491,972 --click 822,28"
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

} // namespace
