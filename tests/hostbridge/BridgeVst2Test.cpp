// The bridge built for the VST 2 format, hosting the fixture VST 2 effect (tests/fixtures): how it
// answers the effect's host callback, drives its dispatcher, carries its chunk, turns packets into
// MIDI event records and back, sizes the editor's container, and how the effect sounds through it.

#include "BridgeTestSupport.h"

#include <dlfcn.h>

#include <cmath>
#include <fstream>
#include <map>

#ifndef ZEPH_HOSTBRIDGE_VST2_MODULE
#error "ZEPH_HOSTBRIDGE_VST2_MODULE must name the bridge module built for the VST 2 format"
#endif
#ifndef ZEPH_BRIDGE_VST2_FIXTURE
#error "ZEPH_BRIDGE_VST2_FIXTURE must name the fixture VST 2 effect"
#endif

namespace {

using namespace ZephTest::Bridge;

const Description& Vst2Registered()
{
    static BridgeModule module;
    static const bool opened = module.Open(ZEPH_HOSTBRIDGE_VST2_MODULE);
    EXPECT_TRUE(opened) << module.Error();
    static const Description description = module.Register();
    return description;
}

class BridgeWithVst2Fixture : public ::testing::Test
{
protected:
    void SetUp() override { Make(); }

    void Make(BridgeInstance::Options options = {})
    {
        instance.reset();
        std::ofstream(logPath, std::ios::trunc).close();
        instance = MakeInstance(ZEPH_BRIDGE_VST2_FIXTURE, options, Vst2Registered());
        ASSERT_NE(instance, nullptr);
    }

    // The fixture's lines so far.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(logPath);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    std::vector<std::string> LinesStarting(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& line : Lines())
            if (line.rfind(prefix, 0) == 0)
                found.push_back(line);
        return found;
    }
    std::size_t Count(const std::string& line) const
    {
        const auto lines = Lines();
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }

    ZephTest::ScratchFolder scratch;
    const std::string logPath = scratch / "fixture.log";
    ZephTest::ScopedEnv logEnv{"ZEPH_VST2_FIXTURE_LOG", logPath.c_str()};
    std::unique_ptr<BridgeInstance> instance;
};

// The module exports "main" alone; the bridge finds it, makes the effect, answers the host
// queries the effect makes while it is created, and then opens and sets it up in order.
TEST_F(BridgeWithVst2Fixture, TheMainEntryIsUsedAndTheHostAnswersAsAVst2HostDoes)
{
    void* module = ::dlopen(ZEPH_BRIDGE_VST2_FIXTURE, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(module, nullptr) << "the bridge did not load the fixture";
    EXPECT_NE(::dlsym(module, "main"), nullptr);
    for (const char* absent : {"VSTPluginMain", "main_macho"})
        EXPECT_EQ(::dlsym(module, absent), nullptr) << absent;
    ::dlclose(module);

    const std::vector<std::string> expected = {
        "host-version 2400", "host-vendor Kestova Host Bridge", "host-product Kestova Host Bridge", "open", "mains 1",
        "host-rate 0", "set-program 0", "mains 0", "sample-rate 48000", "mains 1", "host-rate 48000"};
    std::vector<std::string> lines = Lines();
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("can-do", 0) == 0; }),
                lines.end());
    lines.resize(std::min(lines.size(), expected.size()));
    EXPECT_EQ(lines, expected);
    // The effect's parameters are published under their indexes, with their names.
    EXPECT_EQ(ParameterIds(instance->Parameters()), (std::vector<std::string>{"MasterBypassID", "0", "1"}));
    char name[64] = {};
    instance->Parameters().GetParameterName("1", name, sizeof name);
    EXPECT_STREQ(name, "Echo");
    EXPECT_NEAR(Value(instance->Parameters(), "0"), 0.5, 1e-6);
    instance.reset();
    EXPECT_EQ(Lines().back(), "close");
    EXPECT_EQ(Count("close"), 1u) << "the effect is closed once, and not touched after";
}

// The plug-in chunk is the effect's bytes and 60 zero bytes; restoring hands the effect its
// bytes back with their own length; a chunk too short for the reserved bytes reaches nothing.
TEST_F(BridgeWithVst2Fixture, AChunkOf100BytesIsReportedAs160AndRestoredWith100)
{
    std::uint32_t size = 0;
    ASSERT_EQ(instance->Parameters().GetChunkSize(kZephChunk, &size), AAX_SUCCESS);
    EXPECT_EQ(size, 160u);
    AAX_Result result = -1;
    const std::vector<unsigned char> chunk = instance->SaveChunk(kZephChunk, result);
    ASSERT_EQ(result, AAX_SUCCESS);
    ASSERT_EQ(chunk.size(), sizeof(AAX_SPlugInChunkHeader) + 160);
    const unsigned char* data = chunk.data() + sizeof(AAX_SPlugInChunkHeader);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(data[i], static_cast<unsigned char>(7 * i + 3)) << i;
    for (int i = 100; i < 160; ++i)
        ASSERT_EQ(data[i], 0) << i;

    EXPECT_EQ(instance->RestoreChunk(kZephChunk, chunk), AAX_SUCCESS);
    EXPECT_EQ(LinesStarting("set-chunk"), (std::vector<std::string>{"set-chunk 100 match"}));

    const std::vector<unsigned char> shortData(59, 0x11);
    EXPECT_NE(instance->RestoreChunkData(kZephChunk, shortData, 59), AAX_SUCCESS);
    EXPECT_EQ(LinesStarting("set-chunk").size(), 1u) << "a malformed chunk reached the effect";
}

std::string Le32(std::int32_t value)
{
    char text[16];
    const auto v = static_cast<std::uint32_t>(value);
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24);
    return text;
}

// Each packet of a block becomes one MIDI event record, handed over alone: type 1, byte size =
// the packet's length, delta frames = its time, the real-time flag for an immediate packet only,
// the four data bytes, the rest zero.
TEST_F(BridgeWithVst2Fixture, APacketBecomesAMidiEventRecord)
{
    struct Case
    {
        const char* name;
        MidiPacket packet;
        const char* data;
        std::int32_t flags;
    };
    MidiPacket immediate = Packet(0, 0xB2, 7, 99);
    immediate.immediate = true;
    const Case cases[] = {
        {"note on at frame 5", Packet(5, 0x90, 0x3C, 0x64), "903c6400", 0},
        {"an immediate controller", immediate, "b2076300", 1},
        {"a later packet is not real-time", Packet(200, 0x80, 0x3C, 0x40), "803c4000", 0},
        {"a two-byte program change", Packet(17, 0xC1, 9, 0, 2), "c1090000", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = LinesStarting("event ").size();
        instance->Process(256, {c.packet});
        const auto events = LinesStarting("event ");
        ASSERT_EQ(events.size(), before + 1);
        const std::string expected = "event " + Le32(1) + Le32(static_cast<std::int32_t>(c.packet.length))
                                     + Le32(static_cast<std::int32_t>(c.packet.frame)) + Le32(c.flags) + Le32(0) + Le32(0)
                                     + c.data + "00000000";
        EXPECT_EQ(events.back(), expected);
    }
}

// MIDI the effect sends goes to the MIDI output node as packets of the message's own length.
TEST_F(BridgeWithVst2Fixture, TheEffectsEventsBecomeOutputPackets)
{
    instance->TakeOutputPackets();
    instance->Process(256, {Packet(9, 0x91, 60, 100)});
    const std::vector<AAX_CMidiPacket> out = instance->TakeOutputPackets();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].mTimestamp, 9u);
    EXPECT_EQ(out[0].mLength, 3u) << "the record's byte size counts more than the message";
    EXPECT_EQ(out[0].mData[0], 0x91);
    EXPECT_EQ(out[0].mData[1], 72);
    EXPECT_EQ(out[0].mData[2], 100);
}

// The host's transport reaches the effect through its time information, the playing flag with it.
TEST_F(BridgeWithVst2Fixture, TheTimeInformationFollowsTheTransport)
{
    instance->Process(256, {});
    instance->SetPlaying(false);
    instance->Process(256, {});
    const auto times = LinesStarting("time ");
    ASSERT_GE(times.size(), 2u);
    EXPECT_EQ(times[times.size() - 2].substr(0, 18), "time 9730 120.000 ") << "ppq, tempo and meter valid, playing";
    EXPECT_EQ(times.back().substr(0, 18), "time 9728 120.000 ");
    EXPECT_NE(times.back().find(" 4 4"), std::string::npos) << times.back();
}

// An effect's automation becomes the host's record of the parameter.
TEST_F(BridgeWithVst2Fixture, AnEffectsAutomationReachesTheHost)
{
    ASSERT_EQ(instance->Parameters().UpdateParameterNormalizedValue("1", 0.8, AAX_eUpdateSource_Parameter), AAX_SUCCESS);
    const auto posted = instance->PostedValues();
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.back().first, "0");
    EXPECT_NEAR(posted.back().second, 0.4, 1e-6);
}

// A held A4 at velocity 127 through the bridge: a sine of 440 Hz with a peak of 0.5 on both outputs.
TEST_F(BridgeWithVst2Fixture, TheEffectRendersThroughTheBridge)
{
    std::vector<float> left;
    std::vector<float> right;
    for (int block = 0; block < 40; ++block) {
        instance->Process(256, block == 0 ? std::vector<MidiPacket>{Packet(0, 0x90, 69, 127)} : std::vector<MidiPacket>{});
        left.insert(left.end(), instance->Output(0), instance->Output(0) + 256);
        right.insert(right.end(), instance->Output(1), instance->Output(1) + 256);
    }
    double sum = 0.0;
    int crossings = 0;
    for (std::size_t i = 0; i < left.size(); ++i) {
        sum += static_cast<double>(left[i]) * left[i];
        if (i > 0 && left[i - 1] < 0.0f && left[i] >= 0.0f)
            ++crossings;
        ASSERT_FLOAT_EQ(left[i], right[i]) << i;
    }
    const double rms = std::sqrt(sum / static_cast<double>(left.size()));
    EXPECT_NEAR(rms, 0.5 / std::sqrt(2.0), 0.005);
    const double seconds = static_cast<double>(left.size()) / 48000.0;
    EXPECT_NEAR(crossings / seconds, 440.0, 5.0);
    // Bypassed by the bridge itself: the effect is not played.
    instance->Parameters().UpdateParameterNormalizedValue("MasterBypassID", 1.0, AAX_eUpdateSource_Parameter);
    instance->Idle(1.0);
    instance->Process(256, {});
    double bypassed = 0.0;
    for (int i = 0; i < 256; ++i)
        bypassed = std::max(bypassed, static_cast<double>(std::fabs(instance->Output(0)[i])));
    EXPECT_EQ(bypassed, 0.0);
}

// The editor opens in the container's window; a size-window request of width 0 is answered and
// changes nothing; a real one sizes the container (height = value, width = index), and the first
// timer tick copies the effect's rectangle to it.
TEST_F(BridgeWithVst2Fixture, TheEditorSizesTheContainer)
{
    RecordingContainer container;
    AAX_Point before;
    before.horz = 11.0f;
    before.vert = 22.0f;
    instance->GUI()->SetViewContainer(&container);
    EXPECT_EQ(Count("edit-open window"), 1u);
    EXPECT_EQ(Count("size-window 0 500 1"), 1u);
    EXPECT_TRUE(container.sizes.empty()) << "a width of 0 sized the container";
    AAX_Point size = before;
    instance->GUI()->GetViewSize(&size);
    EXPECT_EQ(size.horz, 320.0f);
    EXPECT_EQ(size.vert, 200.0f);
    instance->Idle(50.0);
    EXPECT_EQ(Count("size-window 640 480 1"), 1u);
    EXPECT_EQ(container.sizes, (std::vector<std::pair<int, int>>{{640, 480}, {640, 480}}));
    instance->Idle(50.0);
    EXPECT_EQ(container.sizes.size(), 2u) << "the rectangle is copied once per opening";
    instance->GUI()->SetViewContainer(nullptr);
    EXPECT_EQ(Count("edit-close"), 1u);
}

// An effect that gives no editor rectangle: logged, and nothing is read or written through it.
TEST_F(BridgeWithVst2Fixture, AMissingEditorRectangleWritesNothing)
{
    ZephTest::ScopedEnv noRect("ZEPH_VST2_FIXTURE_NO_RECT", "1");
    Make();
    RecordingContainer container;
    instance->GUI()->SetViewContainer(&container);
    AAX_Point size;
    size.horz = 11.0f;
    size.vert = 22.0f;
    instance->GUI()->GetViewSize(&size);
    EXPECT_EQ(size.horz, 11.0f);
    EXPECT_EQ(size.vert, 22.0f);
    instance->Idle(50.0);
    instance->Idle(50.0);
    // Only the effect's own size-window request reached the container.
    EXPECT_EQ(container.sizes, (std::vector<std::pair<int, int>>{{640, 480}}));
    instance->GUI()->SetViewContainer(nullptr);
    EXPECT_EQ(Count("edit-close"), 1u);
}

} // namespace

namespace {

// The effect's vendor version is shown as "V" and its bytes from the highest non-zero one down,
// and not at all when it is 0 (the bridge's plug-in information in its log).
TEST(BridgeLogVst2, TheVendorVersionIsShownByItsBytes)
{
    ZephTest::Bridge::BridgeLogFile log("fakehost notice\n");
    const struct
    {
        const char* version;
        const char* shown;
    } cases[] = {
        {"16909060", "V1.2.3.4"}, // 0x01020304
        {"1000", "V3.232"},       // 0x03E8
        {"7", "V7"},
        {"65536", "V1.0.0"}, // 0x00010000: the zero bytes below the highest one are shown
        {"0", ""},
    };
    // Kept alive together: the bridge's log lives while an instance does, in one file.
    std::vector<std::unique_ptr<ZephTest::Bridge::BridgeInstance>> instances;
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        ZephTest::ScopedEnv version("ZEPH_VST2_FIXTURE_VERSION", c.version);
        instances.push_back(ZephTest::Bridge::MakeInstance(ZEPH_BRIDGE_VST2_FIXTURE, {}, Vst2Registered()));
        ASSERT_NE(instances.back(), nullptr) << c.version;
        expected.push_back(c.shown);
    }
    const std::string text = log.Text();
    if (text.empty())
        GTEST_SKIP() << "the bridge's log was configured earlier in this process";
    std::vector<std::string> shown;
    const std::string label = "## Version  : ";
    for (std::size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1)) {
        const std::size_t begin = at + label.size();
        shown.push_back(text.substr(begin, text.find('\n', begin) - begin));
    }
    EXPECT_EQ(shown, expected) << text;
}

} // namespace
