// The GUI viewer run as the README runs it: the example editor built with the plug-in's own
// parameters (strict lookup) at a chosen size, the picture it writes read back, and a broken
// file reported with the builder's error and a failing status.

#include "support/TestSupport.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#ifndef ZEPH_GUI_VIEW_PROGRAM
#error "ZEPH_GUI_VIEW_PROGRAM must name the built zeph-gui-view"
#endif

namespace {

struct RunResult
{
    int status = -1;
    std::string output;
};

RunResult RunViewer(const std::string& arguments)
{
    const std::string command = std::string("'") + ZEPH_GUI_VIEW_PROGRAM + "' " + arguments + " 2>&1";
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    std::array<char, 512> chunk;
    while (std::fgets(chunk.data(), chunk.size(), pipe) != nullptr)
        result.output += chunk.data();
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

const std::string kSource = ZEPH_SOURCE_DIR;
// The pictures the build draws (keyboard keys, joystick, ribbon thumb) are in the built bundle.
const std::string kBundleResources = std::string(ZEPH_BINARY_DIR) + "/zeph_vst3.vst3/Contents/resources";
const std::string kDescription = "'" + kSource + "/resources/zeph_vst3.xml'";

TEST(GuiView, TheExampleBuildsWithThePluginsParametersAtTheChosenSize)
{
    ZephTest::ScratchFolder scratch;
    const std::string out = scratch / "example.png";
    const RunResult run = RunViewer("'" + kSource + "/tools/guiview/example/example_gui.xml' --params " + kDescription +
                                    " --strict --resolution 75% --out '" + out + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("built\t16 components"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("resolution\t75%\tscale 0.75"), std::string::npos) << run.output;
    const juce::Image image = juce::ImageFileFormat::loadFrom(juce::File(out));
    ASSERT_TRUE(image.isValid()) << run.output;
    EXPECT_EQ(image.getWidth(), 750);
    EXPECT_EQ(image.getHeight(), 450);
    // The editor's background in a corner, the header's accent line below the header.
    EXPECT_EQ(image.getPixelAt(2, 2).getARGB(), 0xFF15161Au);
    EXPECT_EQ(image.getPixelAt(100, 58).getARGB(), 0xFF3A7BD5u);
}

// The product's screen builds with every name it binds found in the description (as the plug-in
// builds it) and its pictures found, at each size the "GUI Size" parameter offers.
TEST(GuiView, TheProductScreenBuildsStrictlyAtEverySize)
{
    ZephTest::ScratchFolder scratch;
    const std::string out = scratch / "screen.png";
    const RunResult run = RunViewer("'" + kSource + "/resources/zeph_vst3_gui.xml' --params " + kDescription +
                                    " --strict --all-resolutions --resources '" + kBundleResources + "' --out '" + out + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("error"), std::string::npos) << run.output;
    const struct
    {
        const char* name;
        int width;
        int height;
    } sizes[] = {{"50%", 660, 430}, {"75%", 990, 645}, {"100%", 1320, 860}};
    for (const auto& size : sizes) {
        const juce::Image image =
            juce::ImageFileFormat::loadFrom(juce::File(scratch / (std::string("screen-") + size.name + ".png")));
        ASSERT_TRUE(image.isValid()) << size.name << "\n" << run.output;
        EXPECT_EQ(image.getWidth(), size.width) << size.name;
        EXPECT_EQ(image.getHeight(), size.height) << size.name;
    }
}

TEST(GuiView, ABrokenFileIsReportedWithTheBuildersError)
{
    ZephTest::ScratchFolder scratch;
    const std::string gui = scratch / "broken_gui.xml";
    std::ofstream(gui) << R"(<rootnode><components x="0" y="0" w="100" h="50"><pianoroll title="K"/></components></rootnode>)";
    const RunResult run = RunViewer("'" + gui + "' --out '" + (scratch / "broken.png") + "'");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("error\t[XML] Error on parse file " + gui + " : [XML] Widget pianoroll (title = K) is not built yet"),
              std::string::npos)
        << run.output;
}

} // namespace
