// JUCE's own VST 3 hosting (the zeph-vst3-host program) scans, creates, plays and renders the
// built bundle. Each run is a separate process, as a host's scanner is; without a display the
// program runs under xvfb-run.

#include "support/TestSupport.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#ifndef ZEPH_VST3_HOST
#error "ZEPH_VST3_HOST must name the built zeph-vst3-host"
#endif
#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace {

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

std::string Quote(const std::string& text)
{
    return "'" + text + "'";
}

// Runs the host with `arguments` from the working folder `folder`.
HostRun RunHost(const std::filesystem::path& folder, const std::string& arguments)
{
    const bool needsDisplay = std::getenv("DISPLAY") == nullptr || *std::getenv("DISPLAY") == 0;
    const std::string launcher = needsDisplay ? "xvfb-run -a " : "";
    const std::string command =
        "cd " + Quote(folder.string()) + " && " + launcher + Quote(ZEPH_VST3_HOST) + " " + arguments + " 2>&1";
    HostRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char line[4096];
    while (std::fgets(line, sizeof(line), pipe) != nullptr)
    {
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
    return run;
}

// A plug-in folder that holds only the built bundle (a link to it).
class JuceHost : public ::testing::Test
{
protected:
    ZephTest::ScratchFolder plugins;
    ZephTest::ScratchFolder work;

    void SetUp() override
    {
        std::filesystem::create_directory_symlink(ZEPH_VST3_BUNDLE, plugins.Path() / "zeph_vst3.vst3");
    }
};

TEST_F(JuceHost, ScanFindsOneInstrumentZephVFromAnyWorkingFolder)
{
    for (const std::filesystem::path& folder : {work.Path(), std::filesystem::path("/")})
    {
        const HostRun run = RunHost(folder, "scan " + Quote(plugins.Path().string()));
        ASSERT_EQ(run.status, 0) << run.output;
        const auto found = run.All("plugin");
        ASSERT_EQ(found.size(), 1u) << run.output;
        const Record& plugin = found[0];
        ASSERT_EQ(plugin.size(), 7u) << run.output;
        EXPECT_EQ(plugin[1], "Zeph V");
        EXPECT_EQ(plugin[2], "Instrument|Synth");
        EXPECT_EQ(plugin[3], "1") << "an instrument";
        EXPECT_FALSE(plugin[4].empty()) << "the maker's name comes from the factory";
        EXPECT_EQ(plugin[5], "1.1.1.1263");
        EXPECT_TRUE(std::filesystem::is_empty(work.Path())) << "nothing written into the working folder";
    }
}

TEST_F(JuceHost, CreatesPlaysAndDestroysTheInstrumentTwice)
{
    const HostRun run = RunHost(work.Path(), "cycle " + Quote(plugins.Path().string()) + " 2");
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(run.All("created").size(), 1u) << run.output;
    EXPECT_EQ(run.All("created")[0].at(1), "2");
    EXPECT_TRUE(run.All("error").empty()) << run.output;
}

TEST_F(JuceHost, RendersMidiIntoAWavFileOfTheRequestedLengthAndRate)
{
    struct Case { const char* name; int rate; int block; double seconds; };
    const Case cases[] = {{"44.1 kHz, odd block", 44100, 333, 0.5}, {"96 kHz", 96000, 1024, 0.25}};
    for (const auto& c : cases)
    {
        const std::string wav = work / (std::string("render-") + std::to_string(c.rate) + ".wav");
        const HostRun run = RunHost(work.Path(), "render " + Quote(plugins.Path().string()) + " " + Quote(wav) + " " +
                                                 std::to_string(c.rate) + " " + std::to_string(c.block) + " " +
                                                 std::to_string(c.seconds));
        ASSERT_EQ(run.status, 0) << c.name << "\n" << run.output;
        SF_INFO info{};
        SNDFILE* file = sf_open(wav.c_str(), SFM_READ, &info);
        ASSERT_NE(file, nullptr) << c.name << ": " << sf_strerror(nullptr);
        EXPECT_EQ(info.channels, 2) << c.name;
        EXPECT_EQ(info.samplerate, c.rate) << c.name;
        EXPECT_EQ(info.frames, static_cast<sf_count_t>(std::llround(c.seconds * c.rate))) << c.name;
        std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
        EXPECT_EQ(sf_readf_float(file, samples.data(), info.frames), info.frames) << c.name;
        sf_close(file);
        // The held chord reaches the real engine: sound at a sensible level, every sample finite.
        float peak = 0.0f;
        bool finite = true;
        for (float sample : samples)
        {
            finite = finite && std::isfinite(sample);
            peak = std::max(peak, std::abs(sample));
        }
        EXPECT_TRUE(finite) << c.name;
        EXPECT_GT(peak, 0.01f) << c.name;
        EXPECT_LT(peak, 4.0f) << c.name;
        ASSERT_EQ(run.All("peak").size(), 1u) << run.output;
        EXPECT_NEAR(std::stod(run.All("peak")[0].at(1)), peak, 1e-4) << c.name;
    }
}

} // namespace
