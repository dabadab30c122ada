// The sample file reader on files the test writes with libsndfile (WAV, AIFF, FLAC, Ogg), on
// hostile files (truncated, wrong header, huge claimed length, not-a-number data, folders), and
// in a process where libsndfile is unavailable: failed opens, one logged line, nothing thrown.

#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "wrapperlib/src/actions/SamplesManager/SampleFile.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using Kestova::WrapperLib::SampleFile;
namespace fs = std::filesystem;

constexpr double kPi = 3.14159265358979323846;

// A sine at half scale, 220 Hz on channel 0 and 330 Hz on channel 1: integer formats do not clip
// it, and swapped or mixed channels fail the correlation check. The divisor is fixed at 48000, so
// a file written at another rate would hold another pitch.
float Tone(std::int64_t frame, int channel)
{
    return static_cast<float>(0.5 * std::sin(2.0 * kPi * (220.0 + 110.0 * channel) * static_cast<double>(frame) / 48000.0));
}

// Writes `frames` frames of Tone (or `value`) through libsndfile.
void WriteSound(const std::string& path, int format, int channels, int rate, std::int64_t frames,
                const std::function<float(std::int64_t, int)>& value = Tone)
{
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // A failed ASSERT returns from the function it stands in, which must therefore be void. The
    // calling test carries on after it.
    ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
    // Samples are interleaved by frame: with two channels, frame 2 of channel 1 sits at index 2 *
    // 2 + 1 = 5.
    std::vector<float> block(static_cast<std::size_t>(frames * channels));
    for (std::int64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            block[static_cast<std::size_t>(f * channels + c)] = value(f, c);
    // This call counts frames, not single values.
    ASSERT_EQ(sf_writef_float(file, block.data(), frames), frames);
    // Closing completes the sizes in the header, so it has to happen before a test reads the file
    // back.
    sf_close(file);
}

// Compares a decoded channel with Tone: 1 means the same shape at whatever level, values near 0
// mean unrelated signals. It indexes `a` up to `frames` without a check, so callers assert the
// size first.
double Correlation(const std::vector<float>& a, std::int64_t frames, int channel)
{
    double ab = 0, aa = 0, bb = 0;
    for (std::int64_t f = 0; f < frames; ++f) {
        const double x = a[static_cast<std::size_t>(f)];
        const double y = Tone(f, channel);
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }
    // A silent input has no shape to compare and would divide by zero; it counts as no match.
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

} // namespace

TEST(SampleFileReader, ReadsWrittenFilesOfEveryFormatIntoChannels)
{
    ZephTest::ScratchFolder folder;
    struct Case
    {
        const char* name;
        int format;
        int channels;
        std::int64_t frames;
        double minCorrelation; // Ogg is lossy
    } cases[] = {
        {"mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 1000, 0.9999},
        {"stereo.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 1000, 0.999999},
        {"mono.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1, 777, 0.9999},
        {"stereo.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 1000, 0.9999},
        {"stereo.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 4800, 0.99},
    };
    for (const Case& c : cases) {
        const std::string path = folder / c.name;
        WriteSound(path, c.format, c.channels, 48000, c.frames);
        SampleFile file;
        ASSERT_TRUE(file.Open(path)) << c.name << ": " << SampleFile::LastError();
        EXPECT_EQ(file.GetInfo().channels, c.channels) << c.name;
        EXPECT_EQ(file.GetInfo().sampleRate, 48000) << c.name;
        EXPECT_EQ(file.GetInfo().frames, c.frames) << c.name;
        // The 9.0 entries are markers: a read has to replace the left one, and the right one shows
        // whether a mono read touched that vector.
        std::vector<float> left{9.0f}, right{9.0f};
        EXPECT_TRUE(file.ReadChannels(left, right, 0)) << c.name;
        // Fatal rather than EXPECT, because Correlation would run past the end of a shorter
        // vector.
        ASSERT_EQ(left.size(), static_cast<std::size_t>(c.frames)) << c.name;
        EXPECT_GT(Correlation(left, c.frames, 0), c.minCorrelation) << c.name;
        if (c.channels == 2) {
            ASSERT_EQ(right.size(), static_cast<std::size_t>(c.frames)) << c.name;
            EXPECT_GT(Correlation(right, c.frames, 1), c.minCorrelation) << c.name << " right";
        } else {
            EXPECT_EQ(right, std::vector<float>{9.0f}) << c.name << ": a mono read leaves the right channel";
        }
    }
}

TEST(SampleFileReader, DurationLimitsCountWholeSecondsAndOtherChannelCountsAreRefused)
{
    ZephTest::ScratchFolder folder;
    WriteSound(folder / "long.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 3 * 48000);
    WriteSound(folder / "three.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, 48000, 1000);
    SampleFile file;
    ASSERT_TRUE(file.Open(folder / "long.wav"));
    // The limit is cut to whole seconds: 999 ms is 0 s and gives nothing, 2500 ms is 2 s and gives
    // 2 * 48000 = 96000 frames. Zero means no limit. A limit beyond the 3 s file gives its 144000
    // frames, and the largest 64-bit value checks that turning milliseconds into frames does not
    // overflow.
    struct Case
    {
        std::uint64_t ms;
        std::size_t frames;
    } cases[] = {{999, 0}, {2500, 96000}, {0, 144000}, {60000, 144000}, {~0ull, 144000}};
    for (const Case& c : cases) {
        // Reopened for each limit, so no read depends on where the one before it stopped.
        ASSERT_TRUE(file.Open(folder / "long.wav"));
        std::vector<float> left, right;
        EXPECT_TRUE(file.ReadChannels(left, right, c.ms)) << c.ms << " ms";
        EXPECT_EQ(left.size(), c.frames) << c.ms << " ms";
        EXPECT_EQ(right.size(), c.frames) << c.ms << " ms";
    }
    // Opening another file closes the first.
    ASSERT_TRUE(file.Open(folder / "three.wav"));
    // Three channels can be opened and described; it is the read that refuses them, and it leaves
    // both vectors as they were.
    EXPECT_EQ(file.GetInfo().channels, 3);
    std::vector<float> left{1.0f, 2.0f}, right{3.0f};
    EXPECT_FALSE(file.ReadChannels(left, right, 0));
    EXPECT_EQ(left, (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(right, std::vector<float>{3.0f});
    // An empty path acts as a close: Open returns true although no file is open afterwards, so its
    // result alone does not mean there is something to read.
    EXPECT_TRUE(file.Open(std::string()));
    EXPECT_FALSE(file.IsOpen());
}

TEST(SampleFileReader, HostileFilesGiveAFailedOpenOrABoundedFiniteRead)
{
    ZephTest::ScratchFolder folder;
    ZephTest::LogCapture log{"audio_engine"};
    WriteSound(folder / "good.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 4000);
    const std::string good = ZephTest::ReadFile(folder.Path() / "good.wav");
    // Frame 0 is not a number, frame 11 is infinite, frame 77 is again not a number because the
    // test for 7 comes first, and the rest hold 0.25.
    WriteSound(folder / "nan.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 48000, 1000, [](std::int64_t f, int) {
        return f % 7 == 0 ? std::numeric_limits<float>::quiet_NaN()
                          : (f % 11 == 0 ? std::numeric_limits<float>::infinity() : 0.25f);
    });
    // The data chunk claims nearly 4 GB; the RIFF size too.
    std::string huge = good;
    const std::size_t data = huge.find("data");
    ASSERT_NE(data, std::string::npos);
    // Offset 4 is the RIFF size and `data` + 4 the data chunk's size. Both are little-endian, so
    // f0 ff ff ff reads as 4294967280 bytes.
    for (std::size_t at : {std::size_t(4), data + 4})
        for (int i = 0; i < 4; ++i)
            huge[at + static_cast<std::size_t>(i)] = static_cast<char>(i == 0 ? 0xf0 : 0xff);
    std::string wrongChannels = good;
    wrongChannels[22] = static_cast<char>(0xff); // 65535 channels in the format chunk
    wrongChannels[23] = static_cast<char>(0xff);
    fs::create_directories(folder.Path() / "folder.wav");

    struct Case
    {
        const char* name;
        std::string bytes; // written unless empty and `keep`
        // This flag alone decides whether the file is written: empty.wav is created with no bytes,
        // while missing.wav is marked as kept and so never exists.
        bool keep;         // the file is already there
    } cases[] = {
        {"truncated.wav", good.substr(0, good.size() / 2), false},
        {"header-only.wav", good.substr(0, 44), false},
        {"wrong-header.wav", "NOTRIFF" + good.substr(7), false},
        {"random.wav", std::string(5000, '\x5a'), false},
        {"empty.wav", "", false},
        {"huge-claim.wav", huge, false},
        {"wrong-channels.wav", wrongChannels, false},
        {"nan.wav", "", true},
        {"folder.wav", "", true},
        {"missing.wav", "", true},
    };
    for (const Case& c : cases) {
        const std::string path = folder / c.name;
        if (!c.keep)
            ZephTest::WriteFile(path, c.bytes);
        SampleFile file;
        // The test does not fix which files open. A refusal must leave the reader closed with an
        // error text; an accepted file must give a bounded, finite read.
        if (!file.Open(path)) {
            EXPECT_FALSE(file.IsOpen()) << c.name;
            EXPECT_FALSE(SampleFile::LastError().empty()) << c.name;
            continue;
        }
        std::vector<float> left, right;
        file.ReadChannels(left, right, 0);
        // The good file holds 4000 frames and the damaged copies hold no more, so a larger result
        // would mean a claimed length was believed.
        EXPECT_LE(left.size(), 4000u) << c.name;
        for (float v : left)
            ASSERT_TRUE(std::isfinite(v)) << c.name;
        for (float v : right)
            ASSERT_TRUE(std::isfinite(v)) << c.name;
    }
    // Shows that nan.wav was really read; had it merely failed to open, the loop above would have
    // passed as well.
    EXPECT_GE(log.Count("values that are not numbers"), 1u);
    // Opening the good file after all that still works.
    SampleFile file;
    ASSERT_TRUE(file.Open(folder / "good.wav"));
}

namespace {

// In a process of its own: with libsndfile listed as unavailable every open fails, the reader
// stays closed, and the missing library is logged once however often it is asked for.
int FailuresWithoutSndFile(const std::string& path)
{
    setenv("ZEPH_UNAVAILABLE_LIBRARIES", "libsndfile.so.1", 1);
    ZephTest::LogCapture log{"internal", "audio_engine"};
    int failures = 0;
    // A new reader each time, so the single log line has to hold for the process and not just for
    // one object.
    for (int i = 0; i < 3; ++i) {
        SampleFile file;
        failures += file.Open(path) ? 1 : 0;
        failures += file.IsOpen() ? 1 : 0;
        std::vector<float> left, right;
        failures += file.ReadChannels(left, right, 0) ? 1 : 0;
        // A closed reader must report 0 frames without touching the null buffer.
        failures += file.ReadFloatFrames(nullptr, 10) != 0 ? 1 : 0;
    }
    failures += SampleFile::LastError() == "libsndfile is not available" ? 0 : 1;
    failures += log.Count("libsndfile.so.1") == 1 ? 0 : 1;
    // The death test matches its pattern against stderr, so the count is printed there as well as
    // returned for the exit code.
    std::fprintf(stderr, "%d failures\n", failures);
    return failures;
}

} // namespace

TEST(SampleFileReaderDeathTest, WithoutTheLibraryOpensFailAndOneLineIsLogged)
{
    // This style runs the test binary afresh for the child, so nothing an earlier test loaded in
    // this process is inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ZephTest::ScratchFolder folder;
    WriteSound(folder / "good.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, 100);
    const std::string path = folder / "good.wav";
    // The variable is set in the child alone. The pattern would also match "10 failures"; exit
    // code 0 is what rules that out.
    EXPECT_EXIT(std::exit(FailuresWithoutSndFile(path)), ::testing::ExitedWithCode(0), "0 failures");
}
