// The built demo renderer run as the README runs it, and the file it writes read back: the file
// and the protocol, and the whole phrase through the listening checks (which are themselves
// measured on synthetic faults in ListenChecksTest.cpp).

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#ifndef ZEPH_DEMO_PROGRAM
#error "ZEPH_DEMO_PROGRAM must name the built zeph-demo"
#endif

namespace {

// The status stays -1 when the program could not be started or did not exit normally, which
// matches neither the 0 nor the 2 the tests expect.
struct RunResult
{
    int status = -1;
    std::string output;
};

// Runs the program through the shell and collects stdout and stderr as one text. The arguments go
// in as written, so callers must quote paths themselves.
RunResult RunDemo(const std::string& arguments)
{
    const std::string command = std::string("'") + ZEPH_DEMO_PROGRAM + "' " + arguments + " 2>&1";
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    std::array<char, 512> chunk;
    // Reads to end of file before pclose, so the program can't stall on a full pipe. A line longer
    // than 511 characters arrives in pieces that are joined again here.
    while (std::fgets(chunk.data(), chunk.size(), pipe) != nullptr)
        result.output += chunk.data();
    const int status = pclose(pipe);
    // pclose returns a wait status, not the exit code, so it has to be decoded before comparing it
    // with 0 or 2.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

struct WavCase
{
    // The suite replaces the second character with an underscore, as test names can't hold a dot:
    // "2.5s_48k" becomes "2_5s_48k".
    const char* name;
    const char* seconds;
    int rate;
    // Seconds times rate, to a whole frame: 2.5 x 48000 is 120000, and 1.001 x 22050 is 22072.05,
    // expected as 22072.
    sf_count_t expectedFrames;
};

class DemoWavTest : public ::testing::TestWithParam<WavCase>
{
};

TEST_P(DemoWavTest, WritesStereo24BitWavOfTheAskedLength)
{
    const WavCase& c = GetParam();
    ZephTest::ScratchFolder scratch;
    const std::string out = scratch / "demo.wav";
    const RunResult run =
        RunDemo("--out '" + out + "' --seconds " + c.seconds + " --rate " + std::to_string(c.rate));
    ASSERT_EQ(run.status, 0) << c.name << "\n" << run.output;
    EXPECT_NE(run.output.find("peak "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("RMS "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("real-time factor "), std::string::npos) << run.output;
    // The finished file must stand alone, with no partial file left beside it.
    EXPECT_FALSE(std::filesystem::exists(out + ".part")) << c.name;

    // libsndfile wants the format field zero when a file is opened for reading.
    SF_INFO info{};
    SNDFILE* file = sf_open(out.c_str(), SFM_READ, &info);
    // With no handle to ask, sf_strerror(nullptr) gives the reason the open failed.
    ASSERT_NE(file, nullptr) << c.name << ": " << sf_strerror(nullptr);
    EXPECT_EQ(info.channels, 2) << c.name;
    EXPECT_EQ(info.samplerate, c.rate) << c.name;
    EXPECT_EQ(info.frames, c.expectedFrames) << c.name;
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24) << c.name;
    sf_close(file);
}

// Lengths that are and are not whole numbers of engine blocks.
INSTANTIATE_TEST_SUITE_P(Lengths, DemoWavTest,
                         ::testing::Values(WavCase{"3s_44k1", "3", 44100, 132300},
                                           WavCase{"2.5s_48k", "2.5", 48000, 120000},
                                           WavCase{"1.001s_22k05", "1.001", 22050, 22072}),
                         [](const auto& info) { return std::string(info.param.name).replace(1, 1, "_"); });

// The whole demo phrase at both common rates: it sounds, and it has no clicks, no DC and no
// clipping (status 1 and a "check failed" line otherwise).
TEST(DemoRenderer, WholePhrasePassesTheListeningChecks)
{
    for (const char* rate : {"44100", "48000"}) {
        ZephTest::ScratchFolder scratch;
        const std::string out = scratch / "demo.wav";
        // No --seconds here, so the program's own default length is rendered.
        const RunResult run = RunDemo("--out '" + out + "' --rate " + rate + " --check --require-sound");
        EXPECT_EQ(run.status, 0) << rate << " Hz\n" << run.output;
        EXPECT_NE(run.output.find("listening checks passed"), std::string::npos) << rate << " Hz\n" << run.output;
        EXPECT_EQ(run.output.find("check failed"), std::string::npos) << rate << " Hz\n" << run.output;
    }
}

// The message is matched as a substring, so a case may give only the start of the expected text.
struct UsageCase
{
    const char* name;
    const char* arguments;
    const char* message;
};

class DemoUsageTest : public ::testing::TestWithParam<UsageCase>
{
};

TEST_P(DemoUsageTest, RejectsWithStatus2AndWritesNothing)
{
    const UsageCase& c = GetParam();
    ZephTest::ScratchFolder scratch;
    const std::string out = scratch / "demo.wav";
    // The case's arguments must come last: in MissingValue, "--seconds" has to end the command
    // line, or it would take the next word as its value.
    const RunResult run = RunDemo("--out '" + out + "' " + c.arguments);
    // Status 2 keeps bad usage apart from the 1 that a failed listening check gives.
    EXPECT_EQ(run.status, 2) << c.name << "\n" << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << c.name << "\n" << run.output;
    EXPECT_FALSE(std::filesystem::exists(out)) << c.name;
}

// "nan" has its own case because it can parse as a number and yet compares false with both limits.
// 601 lies just past the upper limit, and MissingModule passes a valid length so that loading the
// module is what fails.
INSTANTIATE_TEST_SUITE_P(
    BadInput, DemoUsageTest,
    ::testing::Values(
        UsageCase{"SecondsNotANumber", "--seconds abc", "--seconds wants a number from 1 to 600, got \"abc\""},
        UsageCase{"SecondsNaN", "--seconds nan", "--seconds wants a number from 1 to 600, got \"nan\""},
        UsageCase{"SecondsTooLong", "--seconds 601", "--seconds wants a number from 1 to 600"},
        UsageCase{"RateFractional", "--rate 44100.5", "--rate wants a whole number from 8000 to 192000"},
        UsageCase{"RateTooHigh", "--rate 400000", "--rate wants a whole number from 8000 to 192000"},
        UsageCase{"UnknownOption", "--loud", "unknown or incomplete option \"--loud\""},
        UsageCase{"MissingValue", "--seconds", "unknown or incomplete option \"--seconds\""},
        UsageCase{"MissingModule", "--seconds 1 --module /nonexistent/zephProcessor.so",
                  "cannot load the engine module /nonexistent/zephProcessor.so"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
