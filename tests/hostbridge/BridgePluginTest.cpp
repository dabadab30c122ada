// The bridge hosting the real built zeph_vst3 bundle: what it publishes, how it sounds against
// JUCE's own host at the same blocks, a learned MIDI controller, its state chunk, its own bypass,
// and bundles that are missing or broken.

#include "BridgeTestSupport.h"

#include "engine/support/CountingAllocator.h"
#include "support/SoundAnalysis.h"
#include "tools/vst3host/HostRunner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <chrono>
#include <map>
#include <thread>

#ifndef ZEPH_BRIDGE_HOST
#error "ZEPH_BRIDGE_HOST must name the built zeph-bridge-host"
#endif

namespace {

using namespace ZephTest::Bridge;
using ZephTest::Host::HostRun;
using ZephTest::Host::Quote;
using ZephTest::Host::ReadWav;
using ZephTest::Host::RunHost;

constexpr int kRate = 48000;

// A timed MIDI message of a score: seconds, bytes.
struct Message
{
    double seconds;
    std::vector<std::uint8_t> bytes;
};

// A format-0 MIDI file at 120 bpm (960 ticks a second) of `messages` (sorted by time).
void WriteMidiFile(const std::string& path, const std::vector<Message>& messages)
{
    std::vector<std::uint8_t> events = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
    std::int64_t lastTick = 0;
    for (const Message& m : messages) {
        const auto tick = static_cast<std::int64_t>(std::llround(m.seconds * 960.0));
        std::uint32_t delta = static_cast<std::uint32_t>(tick - lastTick);
        lastTick = tick;
        std::vector<std::uint8_t> vlq = {static_cast<std::uint8_t>(delta & 0x7F)};
        while ((delta >>= 7) != 0)
            vlq.insert(vlq.begin(), static_cast<std::uint8_t>(0x80 | (delta & 0x7F)));
        events.insert(events.end(), vlq.begin(), vlq.end());
        events.insert(events.end(), m.bytes.begin(), m.bytes.end());
    }
    events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
    std::vector<std::uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    const auto size = static_cast<std::uint32_t>(events.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        file.push_back(static_cast<std::uint8_t>(size >> shift));
    file.insert(file.end(), events.begin(), events.end());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

std::string BridgeMidiOptions(const std::vector<Message>& messages)
{
    std::string options;
    for (const Message& m : messages) {
        char text[64];
        if (m.bytes.size() == 2)
            std::snprintf(text, sizeof text, " --midi %02X:%02X@%.6f", m.bytes[0], m.bytes[1], m.seconds);
        else
            std::snprintf(text, sizeof text, " --midi %02X:%02X:%02X@%.6f", m.bytes[0], m.bytes[1], m.bytes[2], m.seconds);
        options += text;
    }
    return options;
}

// Runs zeph-bridge-host from `folder` with the bridge looking at `bundle` first.
// With `screen`, on a virtual X display of its own of that screen (the editor's pixels are read
// back: another test's windows must not lie over its own).
HostRun RunBridgeHost(const std::filesystem::path& folder, const std::string& bundle, const std::string& arguments,
                      const std::string& screen = {})
{
    HostRun run;
    const std::string launcher =
        screen.empty() ? "" : "xvfb-run -a -n " + std::to_string(300 + ::getpid() % 3000) + " -s " + Quote(screen) + " ";
#if defined(__SANITIZE_ADDRESS__)
    std::string environment = "ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\" ";
#else
    std::string environment;
#endif
    // The plug-in's editor draws as in the test host's runs (in software unless the test names
    // the libraries that count as missing itself), so that the two hosts' pixels compare.
    environment += "ZEPH_UNAVAILABLE_LIBRARIES=\"${ZEPH_UNAVAILABLE_LIBRARIES-libGL.so.1}\" ";
    const std::string command = "cd " + Quote(folder.string()) + " && ZEPH_HOSTBRIDGE_PLUGIN=" + Quote(bundle) + " "
                                + environment + launcher + Quote(ZEPH_BRIDGE_HOST) + " " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        run.output += line;
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        ZephTest::Host::Record record;
        std::size_t start = 0;
        for (std::size_t tab; (tab = text.find('\t', start)) != std::string::npos; start = tab + 1)
            record.push_back(text.substr(start, tab - start));
        record.push_back(text.substr(start));
        run.records.push_back(record);
    }
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

double MaxDifference(const ZephTest::Host::StereoTake& a, const ZephTest::Host::StereoTake& b)
{
    const std::size_t n = std::min(a.left.size(), b.left.size());
    double worst = a.left.size() == b.left.size() ? 0.0 : 1.0;
    for (std::size_t i = 0; i < n; ++i)
        worst = std::max({worst, static_cast<double>(std::fabs(a.left[i] - b.left[i])),
                          static_cast<double>(std::fabs(a.right[i] - b.right[i]))});
    return worst;
}

// The strongest frequency of x[offset .. offset + 32768).
double PeakFrequency(const ZephTest::Sound::Signal& x, std::size_t offset)
{
    const auto spectrum = ZephTest::Sound::PowerSpectrum(x, kRate, offset, 32768, ZephTest::Sound::Window::Hann);
    const auto peak = std::max_element(spectrum.power.begin() + 1, spectrum.power.end());
    return static_cast<double>(peak - spectrum.power.begin()) * kRate / 32768.0;
}

TEST(BridgeWithPlugin, RendersAsJucesHostDoesAtTheSameBlocks)
{
    ZephTest::ScratchFolder work;
    struct Case
    {
        const char* name;
        std::vector<Message> score;
    };
    const std::vector<Message> plain = {{0.0, {0x90, 57, 127}}, {1.2, {0x80, 57, 64}}};
    const std::vector<Case> cases = {
        {"velocity 127", plain},
        {"velocity 64", {{0.0, {0x90, 57, 64}}, {1.2, {0x80, 57, 64}}}},
        {"pitch bend 7F 7F", {{0.0, {0xE0, 0x7F, 0x7F}}, {0.0, {0x90, 57, 127}}, {1.2, {0x80, 57, 64}}}},
    };
    std::map<std::string, ZephTest::Host::StereoTake> takes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteMidiFile(work / "score.mid", c.score);
        const HostRun direct = RunHost(work.Path(), "render " + Quote(ZEPH_VST3_BUNDLE) + " direct.wav " + std::to_string(kRate)
                                                       + " 256 1.6 --midi score.mid");
        ASSERT_EQ(direct.status, 0) << direct.output;
        const HostRun bridged = RunBridgeHost(work.Path(), ZEPH_VST3_BUNDLE,
                                              "render " + Quote(ZEPH_HOSTBRIDGE_MODULE) + " bridged.wav " + std::to_string(kRate)
                                                  + " 256 1.6" + BridgeMidiOptions(c.score));
        ASSERT_EQ(bridged.status, 0) << bridged.output;
        const auto a = ReadWav(work / "direct.wav");
        const auto b = ReadWav(work / "bridged.wav");
        ASSERT_TRUE(a.ok && b.ok);
        const double difference = MaxDifference(a, b);
        EXPECT_LT(20.0 * std::log10(std::max(difference, 1e-12)), -80.0) << "largest difference " << difference;
        EXPECT_GT(ZephTest::Sound::Rms(b.left), 1e-3) << "silent";
        takes[c.name] = b;
    }
    EXPECT_GT(ZephTest::Sound::Rms(takes["velocity 127"].left), 1.2 * ZephTest::Sound::Rms(takes["velocity 64"].left));
    const double plainPitch = PeakFrequency(takes["velocity 127"].left, 9600);
    const double bentPitch = PeakFrequency(takes["pitch bend 7F 7F"].left, 9600);
    EXPECT_GT(bentPitch, plainPitch * 1.05) << "the bend at 1.0 did not raise the pitch";
}

// A program change while the bridge plays a held note: the load ends the note without a step
// above its own (the largest sample step measured), and the note no longer sounds after it.
TEST(BridgeWithPlugin, ANoteHeldAcrossAProgramChangeEndsWithoutAStep)
{
    ZephTest::ScratchFolder work;
    const std::vector<Message> score = {{0.0, {0x90, 45, 110}}, {0.6, {0xC0, 0x05}}, {1.4, {0x80, 45, 0}}};
    const HostRun bridged = RunBridgeHost(work.Path(), ZEPH_VST3_BUNDLE,
                                          "render " + Quote(ZEPH_HOSTBRIDGE_MODULE) + " held.wav " + std::to_string(kRate)
                                              + " 256 1.6" + BridgeMidiOptions(score));
    ASSERT_EQ(bridged.status, 0) << bridged.output;
    const auto take = ReadWav(work / "held.wav");
    ASSERT_TRUE(take.ok);
    const auto largestStep = [&](double from, double to) {
        float step = 0.0f;
        const auto last = std::min(static_cast<std::size_t>(to * kRate), take.left.size());
        for (std::size_t i = static_cast<std::size_t>(from * kRate) + 1; i < last; ++i)
            step = std::max(step, std::fabs(take.left[i] - take.left[i - 1]));
        return step;
    };
    const float own = largestStep(0.3, 0.6);
    ASSERT_GT(own, 1e-3f) << "the note is silent before the change";
    const float after = largestStep(0.6, 1.6);
    std::printf("  largest step %.5f while the note plays, %.5f from the change on\n", static_cast<double>(own),
                static_cast<double>(after));
    EXPECT_LE(after, own);
    float late = 0.0f;
    for (std::size_t i = static_cast<std::size_t>(1.0 * kRate); i < static_cast<std::size_t>(1.4 * kRate); ++i)
        late = std::max(late, std::fabs(take.left[i]));
    EXPECT_LT(late, 1e-4f) << "the load did not end the note";
}

// The bridge built for the VST 2 format hosts the same bundle through its VST 2 entry, which
// selects program 0 (the first factory sound) when it opens: its note sounds, sample for sample,
// as the VST 3 build plays it from a state holding program 0. The set-program call loads the
// program before it returns, so the first block already plays it (a load still running when the
// render starts cuts the note off part way through).
TEST(BridgeWithPlugin, TheVst2BuildRendersThePluginAsTheVst3BuildDoes)
{
    ZephTest::ScratchFolder work;
    const std::vector<Message> score = {{0.0, {0x90, 57, 110}}, {1.2, {0x80, 57, 64}}};
    // The VST 3 build's state after a program change 0 (the host's timer hands it to the
    // controller within the first blocks, in the render's own time).
    const HostRun select = RunBridgeHost(work.Path(), ZEPH_VST3_BUNDLE, "render " + Quote(ZEPH_HOSTBRIDGE_MODULE) + " select.wav "
                                                                            + std::to_string(kRate)
                                                                            + " 256 0.5 --midi C0:00@0 --save-chunk program0.chunk");
    ASSERT_EQ(select.status, 0) << select.output;
    const HostRun vst3 = RunBridgeHost(work.Path(), ZEPH_VST3_BUNDLE, "render " + Quote(ZEPH_HOSTBRIDGE_MODULE) + " vst3.wav "
                                                                          + std::to_string(kRate) + " 256 1.6 --load-chunk program0.chunk"
                                                                          + BridgeMidiOptions(score));
    ASSERT_EQ(vst3.status, 0) << vst3.output;
    const HostRun vst2 = RunBridgeHost(work.Path(), ZEPH_VST3_BUNDLE, "render " + Quote(ZEPH_HOSTBRIDGE_VST2_MODULE) + " vst2.wav "
                                                                          + std::to_string(kRate) + " 256 1.6" + BridgeMidiOptions(score));
    ASSERT_EQ(vst2.status, 0) << vst2.output;
    const auto a = ReadWav(work / "vst3.wav");
    const auto b = ReadWav(work / "vst2.wav");
    ASSERT_TRUE(a.ok && b.ok);
    ASSERT_GT(ZephTest::Sound::Rms(b.left), 1e-3) << "the VST 2 build played nothing";
    const double levelDb = 20.0 * std::log10(ZephTest::Sound::Rms(b.left) / ZephTest::Sound::Rms(a.left));
    EXPECT_NEAR(levelDb, 0.0, 0.5);
    EXPECT_NEAR(PeakFrequency(b.left, 9600), PeakFrequency(a.left, 9600), 1.5);
    const double difference = MaxDifference(a, b);
    EXPECT_LT(20.0 * std::log10(std::max(difference, 1e-12)), -80.0) << "largest difference " << difference;
    // The note lasts as long as it is held: no program load arrives while it plays.
    const auto held = ZephTest::Sound::Signal(b.left.begin() + kRate, b.left.begin() + kRate + kRate / 10);
    EXPECT_GT(ZephTest::Sound::Rms(held), 1e-3) << "the note stopped before its release";
}

// The editor through the bridge: the container shows the plug-in's own editor at its size, pixel
// for pixel as the test host shows it directly at the same scale; after 20 closes and reopens it
// shows the same again, and nothing of it stays registered with the host's loop. The VST 2 build
// shows the same editor through the VST 2 entry (it starts on program 0, the first factory sound:
// the probes lie where no control shows the sound).
TEST(BridgeWithPlugin, TheContainerShowsThePluginsEditorAsTheDirectHostDoes)
{
    ZephTest::ScratchFolder work;
    const char* const screen = "-screen 0 1920x1200x24 +extension GLX";
    const std::vector<std::pair<int, int>> points = {{100, 27}, {210, 27}, {400, 8}, {100, 100}, {660, 430},
                                                      {1000, 700}, {200, 600}, {1200, 150}, {40, 820}};
    std::string probes;
    for (const auto& [x, y] : points)
        probes += " --probe " + std::to_string(x) + "," + std::to_string(y);
    const char* folder = std::getenv("ZEPH_TEST_ARTIFACTS");
    const std::filesystem::path artifacts = folder != nullptr && *folder != 0 ? folder : ZEPH_TEST_ARTIFACTS;
    std::filesystem::create_directories(artifacts);
    const std::filesystem::path bridgedShot = artifacts / "bridge-editor.png";
    const std::filesystem::path vst2Shot = artifacts / "bridge-vst2-editor.png";

    const HostRun direct =
        RunHost(work.Path(), "editor " + Quote(ZEPH_VST3_BUNDLE) + probes, screen, ZephTest::Host::XServer::kPrivate);
    ASSERT_EQ(direct.status, 0) << direct.output;
    ASSERT_EQ(direct.All("size").size(), 1u) << direct.output;
    const std::string width = direct.All("size")[0][1];
    const std::string height = direct.All("size")[0][2];
    const auto pixelOf = [](const HostRun& run, const std::string& stage, std::pair<int, int> point) {
        for (const ZephTest::Host::Record& record : run.All("pixel"))
            if (record.size() == 5 && record[1] == stage && record[2] == std::to_string(point.first)
                && record[3] == std::to_string(point.second))
                return record[4];
        return std::string("missing");
    };

    const HostRun bridged = RunBridgeHost(work.Path(), ZEPH_VST3_BUNDLE,
                                          "editor " + Quote(ZEPH_HOSTBRIDGE_MODULE) + " --screenshot " + Quote(bridgedShot.string())
                                              + " --reopen 20" + probes,
                                          screen);
    ASSERT_EQ(bridged.status, 0) << bridged.output;
    EXPECT_EQ(bridged.All("view-size"), (std::vector<ZephTest::Host::Record>{{"view-size", width, height}})) << bridged.output;
    EXPECT_EQ(bridged.All("window"), (std::vector<ZephTest::Host::Record>{{"window", width, height}}));
    EXPECT_EQ(bridged.All("reopen").size(), 20u);
    ASSERT_EQ(bridged.All("loop").size(), 1u);
    EXPECT_NE(bridged.All("loop")[0][1], "0") << "the editor left the host's loop unused";
    ASSERT_EQ(bridged.All("closed").size(), 1u);
    EXPECT_EQ(bridged.All("closed")[0][1], "0") << "the closed editor left fds in the host's loop";
    for (const auto& point : points) {
        const std::string expected = pixelOf(direct, "open", point);
        EXPECT_NE(expected, "missing");
        EXPECT_EQ(pixelOf(bridged, "open", point), expected) << point.first << "," << point.second << ", " << bridgedShot;
        EXPECT_EQ(pixelOf(bridged, "reopened", point), expected) << point.first << "," << point.second << " after 20 reopens";
    }

    const HostRun vst2 = RunBridgeHost(work.Path(), ZEPH_VST3_BUNDLE,
                                       "editor " + Quote(ZEPH_HOSTBRIDGE_VST2_MODULE) + " --screenshot " + Quote(vst2Shot.string())
                                           + probes,
                                       screen);
    ASSERT_EQ(vst2.status, 0) << vst2.output;
    EXPECT_EQ(vst2.All("view-size"), (std::vector<ZephTest::Host::Record>{{"view-size", width, height}})) << vst2.output;
    EXPECT_EQ(vst2.All("window"), (std::vector<ZephTest::Host::Record>{{"window", width, height}}));
    for (const auto& point : points)
        EXPECT_EQ(pixelOf(vst2, "open", point), pixelOf(direct, "open", point)) << point.first << "," << point.second << ", " << vst2Shot;
}

// The user's MIDI learn file assigns controller 7 to the filter cutoff; the controller through the
// plug-in's MIDI mapping then closes the filter (the power above 2 kHz drops).
TEST(BridgeWithPlugin, AControllerThroughThePluginsMidiMapMovesTheLearnedParameter)
{
    ZephTest::ScratchFolder work;
    const std::filesystem::path bundle = work.Path() / "zeph_vst3.vst3";
    ZephTest::CopyBundle(ZEPH_VST3_BUNDLE, bundle);
    ZephTest::PluginDataHome home(bundle);
    std::filesystem::create_directories(home.UserFolder());
    ZephTest::WriteFile(home.UserFolder() / "plugin.prefmidi.xml",
                        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n<defaultmidiconfig name=\"Desk\"/>\n"
                        "<midiconfig name=\"Desk\">\n"
                        "<assignment controller=\"7\" channel=\"0\" param=\"Filter_Freq\" min=\"0\" max=\"1\"/>\n"
                        "</midiconfig>\n</rootnode>\n");
    const std::vector<Message> score = {{0.0, {0xB0, 7, 127}}, {0.0, {0x90, 45, 100}}, {1.5, {0xB0, 7, 0}}, {2.5, {0x80, 45, 64}}};
    const HostRun run = RunBridgeHost(work.Path(), bundle.string(), "render " + Quote(ZEPH_HOSTBRIDGE_MODULE) + " cc.wav "
                                                                         + std::to_string(kRate) + " 256 2.6" + BridgeMidiOptions(score));
    ASSERT_EQ(run.status, 0) << run.output;
    const auto take = ReadWav(work / "cc.wav");
    ASSERT_TRUE(take.ok);
    const auto above = [&](std::size_t offset) {
        const auto spectrum = ZephTest::Sound::PowerSpectrum(take.left, kRate, offset, 32768, ZephTest::Sound::Window::Hann);
        double sum = 0.0;
        for (std::size_t k = spectrum.BinOf(2000.0) + 1; k < spectrum.power.size(); ++k)
            sum += spectrum.power[k];
        return sum;
    };
    const double open = above(static_cast<std::size_t>(0.7 * kRate));
    const double closed = above(static_cast<std::size_t>(1.75 * kRate));
    EXPECT_GT(10.0 * std::log10(open), -50.0) << "the open filter lets little through";
    EXPECT_GE(10.0 * std::log10(open / std::max(closed, 1e-30)), 20.0) << "the filter did not follow controller 7";
}

class BridgeInProcess : public ::testing::Test
{
protected:
    // RMS of the left channel of a note played for `blocks` blocks.
    double NoteLevel(BridgeInstance& instance, int blocks = 60)
    {
        ZephTest::Sound::Signal left;
        for (int b = 0; b < blocks; ++b) {
            std::vector<MidiPacket> midi;
            if (b == 0)
                midi.push_back(Packet(0, 0x90, 57, 110));
            if (b == blocks - 1)
                midi.push_back(Packet(255, 0x80, 57, 0));
            instance.Process(256, midi);
            left.insert(left.end(), instance.Output(0), instance.Output(0) + 256);
            instance.Idle(256000.0 / kRate);
        }
        Play(instance, 100); // the release dies away
        return ZephTest::Sound::Rms(left);
    }
};

TEST_F(BridgeInProcess, PublishesMasterBypassThenTheVisibleParametersUnderTheirIndexes)
{
    auto instance = MakeInstance(ZEPH_VST3_BUNDLE);
    ASSERT_NE(instance, nullptr);
    const auto ids = ParameterIds(instance->Parameters());
    ASSERT_GT(ids.size(), 100u);
    EXPECT_EQ(ids[0], "MasterBypassID");
    ZephTest::ScratchFolder work;
    const HostRun listed = RunHost(work.Path(), "params " + Quote(ZEPH_VST3_BUNDLE));
    ASSERT_EQ(listed.status, 0) << listed.output;
    std::map<int, std::string> direct;
    for (const auto& record : listed.All("param"))
        direct[std::stoi(record.at(1))] = record.at(2);
    ASSERT_GT(direct.size(), ids.size());
    int previous = -1;
    for (std::size_t i = 1; i < ids.size(); ++i) {
        const int index = std::stoi(ids[i]);
        EXPECT_GT(index, previous) << "identifiers in index order";
        previous = index;
        char name[256] = {};
        instance->Parameters().GetParameterName(ids[i].c_str(), name, sizeof name);
        ASSERT_EQ(direct[index], name) << "identifier " << ids[i] << " is not the plug-in's parameter of that index";
        EXPECT_EQ(std::string(name).find("MIDI CC helper"), std::string::npos) << "a hidden parameter is published";
    }
}

TEST_F(BridgeInProcess, ThePluginChunkBringsValuesAndSoundBack)
{
    auto instance = MakeInstance(ZEPH_VST3_BUNDLE);
    ASSERT_NE(instance, nullptr);
    AAX_IEffectParameters& p = instance->Parameters();
    Play(*instance, 4);
    const double volume = Value(p, "0");
    const double level = NoteLevel(*instance);
    ASSERT_GT(level, 1e-3);
    AAX_Result result = 0;
    const auto controls = instance->SaveChunk(kAAX_ControlsChunkID, result);
    ASSERT_EQ(result, AAX_SUCCESS);
    const auto plugin = instance->SaveChunk(kZephChunk, result);
    ASSERT_EQ(result, AAX_SUCCESS);
    const auto* header = reinterpret_cast<const AAX_SPlugInChunkHeader*>(plugin.data());
    const unsigned char* data = plugin.data() + sizeof(AAX_SPlugInChunkHeader);
    const std::uint32_t c = ReadU32(data);
    const std::uint32_t k = ReadU32(data + 4 + c);
    EXPECT_EQ(static_cast<std::uint32_t>(header->fSize), c + k + 60);
    EXPECT_GT(c, 0u);
    EXPECT_TRUE(std::all_of(data + 8 + c + k, data + header->fSize, [](unsigned char b) { return b == 0; }));

    ASSERT_EQ(p.UpdateParameterNormalizedValue("0", 0.0, AAX_eUpdateSource_Parameter), AAX_SUCCESS);
    Play(*instance, 8);
    EXPECT_LT(NoteLevel(*instance), level * 0.05) << "the master volume at 0 did not quiet the plug-in";

    EXPECT_EQ(instance->RestoreChunk(kAAX_ControlsChunkID, controls), AAX_SUCCESS);
    EXPECT_EQ(instance->RestoreChunk(kZephChunk, plugin), AAX_SUCCESS);
    EXPECT_DOUBLE_EQ(Value(p, "0"), volume);
    Play(*instance, 8);
    const double restored = NoteLevel(*instance);
    EXPECT_NEAR(20.0 * std::log10(restored / level), 0.0, 0.5) << "the sound did not come back";
}

// The bridge's part of a block with notes, All Notes Off, All Sound Off and host automation
// allocates nothing; the plug-in is counted with it.
TEST_F(BridgeInProcess, ABlockThroughTheRealPluginAllocatesNothing)
{
    auto instance = MakeInstance(ZEPH_VST3_BUNDLE);
    ASSERT_NE(instance, nullptr);
    NoteLevel(*instance, 20);
    std::size_t allocations = 0;
    for (int block = 0; block < 40; ++block) {
        instance->Parameters().UpdateParameterNormalizedValue("4", 0.02 * (block % 10), AAX_eUpdateSource_Parameter);
        std::vector<MidiPacket> midi;
        if (block % 8 == 0)
            midi = {Packet(3, 0x90, static_cast<std::uint8_t>(48 + block / 8), 100), Packet(9, 0xE0, 0, 0x50)};
        if (block % 8 == 6)
            midi = {Packet(100, 0x80, static_cast<std::uint8_t>(48 + block / 8), 0)};
        if (block % 8 == 3)
            midi = {Packet(50, 0xB0, 123, 0)}; // All Notes Off
        if (block % 8 == 5)
            midi = {Packet(70, 0xB0, 120, 0)}; // All Sound Off
        {
            ZephTest::ScopedAllocationCounter counter;
            instance->Process(256, midi);
            allocations += counter.Count();
        }
        instance->Idle(256000.0 / kRate);
    }
    EXPECT_EQ(allocations, 0u);
}

// A program change makes the plug-in load another preset on its own thread: the host plays on at
// a real-time pace until the plug-in's state chunk shows the load (at most 20 s), and the note
// then sounds different.
TEST_F(BridgeInProcess, AProgramChangeLoadsAnotherSound)
{
    std::vector<ZephTest::Sound::Signal> takes;
    for (bool change : {false, true}) {
        auto instance = MakeInstance(ZEPH_VST3_BUNDLE);
        ASSERT_NE(instance, nullptr);
        Play(*instance, 4);
        AAX_Result result = 0;
        const auto before = instance->SaveChunk(kZephChunk, result);
        bool loaded = !change;
        for (int b = 0; b < 4000 && (b < 20 || !loaded); ++b) {
            instance->Process(256, change && b == 0 ? std::vector<MidiPacket>{Packet(0, 0xC0, 2, 0, 2)} : std::vector<MidiPacket>{});
            instance->Idle(256000.0 / kRate);
            std::this_thread::sleep_for(std::chrono::microseconds(5300));
            if (!loaded && b % 10 == 9)
                loaded = instance->SaveChunk(kZephChunk, result) != before;
        }
        EXPECT_TRUE(loaded) << "the plug-in's state did not change after the program change";
        ZephTest::Sound::Signal left;
        for (int b = 0; b < 80; ++b) {
            instance->Process(256, b == 0 ? std::vector<MidiPacket>{Packet(0, 0x90, 57, 120)} : std::vector<MidiPacket>{});
            left.insert(left.end(), instance->Output(0), instance->Output(0) + 256);
            instance->Idle(256000.0 / kRate);
        }
        EXPECT_GT(ZephTest::Sound::Rms(left), 1e-3) << (change ? "after the program change" : "without it");
        takes.push_back(left);
    }
    double difference = 0.0;
    for (std::size_t i = 0; i < takes[0].size(); ++i)
        difference = std::max(difference, static_cast<double>(std::fabs(takes[0][i] - takes[1][i])));
    EXPECT_GT(difference, 1e-2) << "the program change left the sound as it was";
}

TEST_F(BridgeInProcess, WithoutAPluginBypassTheBridgeCopiesByLayout)
{
    struct Case
    {
        const char* name;
        std::int32_t in;
        std::int32_t out;
        int secondFrom; // the input channel output 1 carries, -1 none
    };
    const Case cases[] = {
        {"layout 1: stereo in, stereo out", AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, 1},
        {"layout 0: mono in, mono out", AAX_eStemFormat_Mono, AAX_eStemFormat_Mono, -1},
        {"layout 2: mono in, stereo out", AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BridgeInstance::Options options;
        options.inputStem = c.in;
        options.outputStem = c.out;
        auto instance = MakeInstance(ZEPH_VST3_BUNDLE, options);
        ASSERT_NE(instance, nullptr);
        const int inputs = c.in == AAX_eStemFormat_Mono ? 1 : 2;
        for (int ch = 0; ch < inputs; ++ch)
            for (int i = 0; i < 256; ++i)
                instance->Input(ch)[i] = (ch == 0 ? 0.001f : -0.002f) * static_cast<float>(i);
        instance->Parameters().UpdateParameterNormalizedValue("MasterBypassID", 1.0, AAX_eUpdateSource_Parameter);
        instance->Idle(1.0);
        float* second = const_cast<float*>(instance->Output(1));
        std::fill(second, second + 256, 0.5f);
        instance->Process(256, {Packet(0, 0x90, 60, 127)});
        EXPECT_EQ(instance->BypassPacket(), 1u);
        EXPECT_FLOAT_EQ(instance->Output(0)[100], 0.1f);
        const float expected = c.secondFrom < 0 ? 0.5f : (c.secondFrom == 0 ? 0.1f : -0.2f);
        EXPECT_FLOAT_EQ(instance->Output(1)[100], expected);
    }
}

TEST_F(BridgeInProcess, AMissingOrBrokenBundleLeavesOnlyMasterBypassAndSilence)
{
    ZephTest::ScratchFolder work;
    const std::filesystem::path empty = work.Path() / "empty" / "zeph_vst3.vst3";
    std::filesystem::create_directories(empty / "Contents" / "x86_64-linux");
    const std::filesystem::path corrupt = work.Path() / "corrupt" / "zeph_vst3.vst3";
    std::filesystem::create_directories(corrupt / "Contents" / "x86_64-linux");
    ZephTest::WriteFile(corrupt / "Contents" / "x86_64-linux" / "zeph_vst3.so", std::string(4096, '\x7f'));
    const std::filesystem::path notVst3 = work.Path() / "other" / "zeph_vst3.vst3";
    std::filesystem::create_directories(notVst3 / "Contents" / "x86_64-linux");
    std::filesystem::copy_file(ZEPH_HOSTBRIDGE_MODULE, notVst3 / "Contents" / "x86_64-linux" / "zeph_vst3.so");
    const std::pair<const char*, std::string> cases[] = {
        {"no bundle", (work.Path() / "nowhere" / "zeph_vst3.vst3").string()},
        {"a bundle without its module", empty.string()},
        {"a module that is not a library", corrupt.string()},
        {"a library without a VST 3 factory", notVst3.string()},
        {"a relative path", "zeph_vst3.vst3"},
    };
    for (const auto& [name, path] : cases) {
        SCOPED_TRACE(name);
        auto instance = MakeInstance(path);
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(ParameterIds(instance->Parameters()), std::vector<std::string>{"MasterBypassID"});
        float* out = const_cast<float*>(instance->Output(0));
        std::fill(out, out + 256, 0.25f);
        instance->Process(256, {Packet(0, 0x90, 60, 127)});
        EXPECT_FLOAT_EQ(instance->Output(0)[10], 0.25f) << "without a plug-in the bridge writes nothing";
        AAX_Result result = 0;
        instance->SaveChunk(kZephChunk, result);
        EXPECT_EQ(result, AAX_SUCCESS);
        EXPECT_EQ(instance->RestoreChunkData(kZephChunk, {1, 2, 3}, 3), AAX_SUCCESS) << "nothing to restore into";
    }
}

// This plug-in numbers its published parameters by their indexes; its MIDI controller helpers,
// hidden, have ids of their own. With the fake host's checks logged (and raising), it starts and
// publishes every parameter without one bad access.
TEST(BridgeLogPlugin, ThePluginsOwnParametersPassTheIdCheck)
{
    BridgeLogFile log("fakehost debug\n");
    std::size_t published = 0;
    {
        auto instance = MakeInstance(ZEPH_VST3_BUNDLE);
        ASSERT_NE(instance, nullptr);
        published = ParameterIds(instance->Parameters()).size();
    }
    const std::string text = log.Text();
    if (text.empty())
        GTEST_SKIP() << "the bridge's log was configured earlier in this process";
    EXPECT_GT(published, 100u);
    EXPECT_EQ(text.find("Bad access to parameters info"), std::string::npos) << text.substr(0, 4000);
    EXPECT_EQ(text.find("assert fail"), std::string::npos) << text.substr(0, 4000);
}

} // namespace

// Held, arpeggiated and pedal-held notes through the bridge's VST 3 and VST 2 builds, then All
// Notes Off (CC 123) or All Sound Off (CC 120) as raw MIDI at 1 s. Both builds play the default
// sound (its amp release 0.300 s; the effects are off in it). After All Notes Off the level is
// below -80 dBFS within the release plus 50 ms, after All Sound Off within one host block and
// one engine block; the pedal holds its notes until it goes up at 2 s; without a message the
// notes go on.
TEST(BridgeWithPlugin, AllNotesOffAndAllSoundOffStopTheNotesAsTheyShould)
{
    constexpr double kMessage = 1.0;
    constexpr double kPedalUp = 2.0;
    constexpr double kAmpRelease = 0.300;
    constexpr int kBlock = 256;
    constexpr double kEngineBlock = 48.0 / kRate; // the plug-in's latency: one engine block
    ZephTest::ScratchFolder work;
    const HostRun defaults = RunBridgeHost(work.Path(), ZEPH_VST3_BUNDLE, "render " + Quote(ZEPH_HOSTBRIDGE_MODULE)
                                                                              + " defaults.wav 48000 256 0.1 --save-chunk defaults.chunk");
    ASSERT_EQ(defaults.status, 0) << defaults.output;

    using Ends = ZephTest::Host::NotesEnd;
    using ZephTest::Host::PeakDb;
    struct Case
    {
        const char* what;
        std::string setup;   // options before the score
        std::string message; // the raw message at 1 s, or none
        bool pedal;
        Ends ends;
    };
    const std::string arp = " --param 97=1";
    const std::string notesOff = " --midi B0:7B:00@1.0";
    const std::string soundOff = " --midi B0:78:00@1.0";
    const std::vector<Case> cases = {
        {"held notes", "", "", false, Ends::kNever},
        {"held notes, All Notes Off", "", notesOff, false, Ends::kRelease},
        {"held notes, All Sound Off", "", soundOff, false, Ends::kAtOnce},
        {"arpeggiated notes", arp, "", false, Ends::kNever},
        {"arpeggiated notes, All Notes Off", arp, notesOff, false, Ends::kRelease},
        {"arpeggiated notes, All Sound Off", arp, soundOff, false, Ends::kAtOnce},
        {"pedal-held notes, All Notes Off", "", notesOff, true, Ends::kPedalUp},
        {"pedal-held notes, All Sound Off", "", soundOff, true, Ends::kAtOnce},
    };
    for (const std::string module : {ZEPH_HOSTBRIDGE_MODULE, ZEPH_HOSTBRIDGE_VST2_MODULE}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(module + ": " + c.what);
            // Pedal-held: the keys go up at 0.8 s under the pedal, which goes up at 2 s.
            const std::string score = c.pedal ? " --midi B0:40:7F@0.1 --note 60:100:0.2:0.8 --note 64:100:0.2:0.8"
                                                    " --midi B0:40:00@2.0"
                                              : " --note 60:100:0.2:3.8 --note 64:100:0.2:3.8";
            const HostRun run = RunBridgeHost(work.Path(), ZEPH_VST3_BUNDLE,
                                              "render " + Quote(module) + " take.wav 48000 " + std::to_string(kBlock)
                                                  + " 3 --load-chunk defaults.chunk" + c.setup + score + c.message);
            ASSERT_EQ(run.status, 0) << run.output;
            const auto take = ReadWav(work / "take.wav");
            ASSERT_TRUE(take.ok);
            EXPECT_GT(PeakDb(take, 0.9, kMessage), -30.0) << "the notes sound before the message";
            if (c.ends == Ends::kPedalUp) {
                EXPECT_GT(PeakDb(take, kMessage + 0.5, kPedalUp), -30.0) << "the pedal holds the notes";
            }
            const double silentFrom = ZephTest::Host::SilentFrom(c.ends, kMessage, kAmpRelease,
                                                                 static_cast<double>(kBlock) / kRate, kEngineBlock, kPedalUp);
            if (c.ends == Ends::kNever) {
                EXPECT_GT(PeakDb(take, 2.5, 3.0), -30.0) << "the notes go on";
            } else {
                EXPECT_LT(PeakDb(take, silentFrom, 3.0), -80.0) << "silent from " << silentFrom << " s";
            }
        }
    }
}

// Renders of one score in host blocks of these sizes through the bridge's VST 3 build are the
// same, bit for bit, as the 512-frame take: a block above the mixer's 4096 frames runs in pieces,
// and the engine's blocks follow the song position whatever the host's blocks are.
TEST(BridgeWithPlugin, EveryHostBlockSizeRendersTheSameSamples)
{
    ZephTest::ScratchFolder work;
    const std::string score = " --note 60:100:0:0.9 --note 64:90:0.1234:1.3 --note 67:110:0.2871:0.4444 --note 72:80:0.6:1.1";
    const auto render = [&](int block) {
        const std::string name = "block" + std::to_string(block) + ".wav";
        const HostRun run = RunBridgeHost(work.Path(), ZEPH_VST3_BUNDLE, "render " + Quote(ZEPH_HOSTBRIDGE_MODULE) + " " + name
                                                                             + " 48000 " + std::to_string(block) + " 1.6" + score);
        EXPECT_EQ(run.status, 0) << run.output;
        return ReadWav(work / name);
    };
    const auto reference = render(512);
    ASSERT_TRUE(reference.ok);
    ASSERT_GT(ZephTest::Sound::Rms(reference.left), 1e-3);
    for (const int block : {1, 4096, 4097, 8192, 16384}) {
        SCOPED_TRACE(block);
        const auto take = render(block);
        ASSERT_TRUE(take.ok);
        ASSERT_EQ(take.left.size(), reference.left.size());
        EXPECT_TRUE(take.left == reference.left && take.right == reference.right)
            << "largest difference " << MaxDifference(take, reference);
    }
}
