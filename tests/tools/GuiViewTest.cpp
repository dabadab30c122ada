// The GUI viewer run as the README runs it: the example editor built with the plug-in's own
// parameters (strict lookup) at a chosen size, the picture it writes read back, and a broken
// file reported with the builder's error and a failing status.

#include "support/TestSupport.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#ifndef ZEPH_GUI_VIEW_PROGRAM
#error "ZEPH_GUI_VIEW_PROGRAM must name the built zeph-gui-view"
#endif

namespace {

struct ViewRunResult
{
    int status = -1;
    std::string output;
};

ViewRunResult RunViewer(const std::string& arguments)
{
    const std::string command = std::string("'") + ZEPH_GUI_VIEW_PROGRAM + "' " + arguments + " 2>&1";
    ViewRunResult result;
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
    const ViewRunResult run = RunViewer("'" + kSource + "/tools/guiview/example/example_gui.xml' --params " + kDescription +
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

// Whether some pixel of the box lies within `tolerance` of `colour` on each channel.
bool ShowsColour(const juce::Image& image, juce::Rectangle<int> box, juce::Colour colour, int tolerance)
{
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x) {
            const juce::Colour c = image.getPixelAt(x, y);
            if (std::abs(c.getRed() - colour.getRed()) <= tolerance && std::abs(c.getGreen() - colour.getGreen()) <= tolerance
                && std::abs(c.getBlue() - colour.getBlue()) <= tolerance)
                return true;
        }
    return false;
}

// The stand-in sampling instrument's sample page: its description names no processor (it is a
// part), so the viewer reads it after the bundle's own; the path set as a host sets it loads the
// test tone into the waveform and the overview, and the loop set on shows its markers and its
// shaded region between them. Without the path both views are empty.
TEST(GuiView, TheSampleFixturePageOpensWithItsPartsParametersAndShowsTheSampleAndItsLoop)
{
    ZephTest::ScratchFolder scratch;
    const std::string samples = kSource + "/tests/data/samples/";
    const std::string page = "'" + samples + "sample_page.xml' --params '" + samples + "instrument.xml'";
    const std::string loaded = scratch / "loaded.png";
    const ViewRunResult run = RunViewer(page + " --set 'SamplePath=" + samples + "tone.wav' --set LoopOn=1 --set LoopStart=0.3"
                                        + " --set LoopEnd=0.6 --list --out '" + loaded + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("part of\t" + std::string(ZEPH_BINARY_DIR) + "/zeph_vst3.vst3/Contents/resources/zeph_vst3.xml"),
              std::string::npos)
        << run.output;
    for (const char* widget : {"component\tWaveform\t0\t0\t720\t220", "component\tMarkers\t0\t0\t720\t220",
                               "component\tOverview\t20\t296\t720\t48"})
        EXPECT_NE(run.output.find(widget), std::string::npos) << widget << "\n" << run.output;
    const juce::Image image = juce::ImageFileFormat::loadFrom(juce::File(loaded));
    ASSERT_TRUE(image.isValid()) << run.output;
    ASSERT_EQ(image.getWidth(), 760);
    const juce::Colour wave(0xFF3FD0C8u), amber(0xFFFFB02Eu), panel(0xFF1E2026u), overview(0xFF7A8290u);
    // The panel lies at (20, 44), 720 x 220: the tone's loud start near its left edge, the loop's
    // lines at 30 % and 60 % of it, shaded between them and not outside.
    EXPECT_TRUE(ShowsColour(image, {40, 60, 20, 90}, wave, 40)) << "the waveform";
    EXPECT_TRUE(ShowsColour(image, {232, 100, 8, 1}, amber, 30)) << "the loop start line";
    EXPECT_TRUE(ShowsColour(image, {448, 100, 8, 1}, amber, 30)) << "the loop end line";
    EXPECT_FALSE(ShowsColour(image, {330, 60, 1, 1}, panel, 4)) << "the loop's region is shaded";
    EXPECT_TRUE(ShowsColour(image, {600, 60, 1, 1}, panel, 4)) << "outside the loop the panel's own face";
    EXPECT_TRUE(ShowsColour(image, {22, 298, 60, 44}, overview, 30)) << "the overview's curve";

    // Without the path: no wave in the panel and no curve in the overview.
    const std::string empty = scratch / "empty.png";
    const ViewRunResult bare = RunViewer(page + " --out '" + empty + "'");
    ASSERT_EQ(bare.status, 0) << bare.output;
    const juce::Image nothing = juce::ImageFileFormat::loadFrom(juce::File(empty));
    ASSERT_TRUE(nothing.isValid()) << bare.output;
    EXPECT_FALSE(ShowsColour(nothing, {40, 60, 20, 90}, wave, 40));
    EXPECT_FALSE(ShowsColour(nothing, {22, 298, 60, 44}, overview, 12));

    // With the product's own description the sample memory finds no sample path: the viewer says
    // which widget failed and that the page wants its own description.
    const ViewRunResult product = RunViewer("'" + samples + "sample_page.xml' --params " + kDescription);
    EXPECT_EQ(product.status, 1) << product.output;
    EXPECT_NE(product.output.find("Missing parameters for component 'Sample Memory'"), std::string::npos) << product.output;
    EXPECT_NE(product.output.find("hint\tthe screen binds parameters that " + kSource + "/resources/zeph_vst3.xml does not hold"),
              std::string::npos)
        << product.output;
}

// The product's screen builds with every name it binds found in the description (as the plug-in
// builds it) and its pictures found, at each size the "GUI Size" parameter offers.
TEST(GuiView, TheProductScreenBuildsStrictlyAtEverySize)
{
    ZephTest::ScratchFolder scratch;
    const std::string out = scratch / "screen.png";
    const ViewRunResult run = RunViewer("'" + kSource + "/resources/zeph_vst3_gui.xml' --params " + kDescription +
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

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, '\t'))
        fields.push_back(field);
    return fields;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A label names its parameter when it is the host's title, or the title's last words (the
// section the panel already names left off: "Decay" for "FX 1 Reverb Decay"), case aside; or
// one of the short forms below.
bool LabelNames(const std::string& label, const std::string& title)
{
    const std::string l = Lower(label);
    const std::string t = Lower(title);
    if (l == t)
        return true;
    for (std::size_t space = t.find(' '); space != std::string::npos; space = t.find(' ', space + 1))
        if (t.compare(space + 1, std::string::npos, l) == 0)
            return true;
    return false;
}

// The labels that say it shorter than the host's title, by parameter: where the panel or the
// row names what the title adds ("Osc" in the stereo spread panel, the LFO's "Pitch 1"), or a
// switch's caption says what its state does.
std::set<std::pair<std::string, std::string>> ShortForms()
{
    std::set<std::pair<std::string, std::string>> forms = {
        {"Osc_Fenv", "Pitch Env"},
        {"Spread_Mode", "ON"},
        {"Osc_Spread_Global_Amount", "Osc"},
        {"Filter_Spread_Global_Amount", "Filter"},
        {"Polyphony", "Voices"},
        {"LFO_KeyRetrig", "RETRIG"},
        {"VolumeMod", "TO VOL"},
        {"Frequency_Depth", "Pitch Amt"},
        {"Osc1_FreqMod", "Pitch 1"},
        {"Osc2_FreqMod", "Pitch 2"},
        {"Osc1_PWMod", "PW 1"},
        {"Osc2_PWMod", "PW 2"},
        {"ArpSeq_On", "ARP ON"},
        {"ArpSeq_RepeatedKeys", "Repeats"},
        {"ArpSeq_PolyRhythm", "POLY"},
        {"FX_Enable", "EFFECTS ON"},
    };
    for (int k = 1; k <= 4; ++k) {
        forms.insert({"Func" + std::to_string(k) + "_Enable", "ON"});
        forms.insert({"Func" + std::to_string(k) + "_KeyTrig", "KEY"});
    }
    // The random lanes by what each one moves, the user scale's weights by their notes.
    const char* const lanes[] = {"Pitch", "Octave", "Velocity", "Trigger", "Gate", "Slide"};
    for (int n = 1; n <= 6; ++n)
        forms.insert({"ArpSeq_Random" + std::to_string(n) + "_Amount", lanes[n - 1]});
    const char* const notes[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    for (int n = 1; n <= 12; ++n)
        forms.insert({"ArpSeq_UserScaleWeight" + std::to_string(n), notes[n - 1]});
    return forms;
}

// Host parameters that no page of the product's screen plays, each with the reason (none now: the
// macro panel plays the eight macros).
const std::set<std::string> kNotOnTheScreen = {};

// Each host parameter of the description has a control on some page of the product's screen (a
// built widget binds it, with each section panel showing each of its instances in turn), and the
// label of a widget that shows one parameter is the host's title or a listed short form.
TEST(GuiView, EveryHostParameterHasAControlLabelledWithItsTitle)
{
    ZephTest::ScratchFolder scratch;
    // The section panels' selections: each effect slot and each function shown once.
    const char* const selections[] = {"", " --set FX_Selected=0.5 --set Func_Selected=0.333333",
                                      " --set FX_Selected=1 --set Func_Selected=0.666667", " --set Func_Selected=1"};
    const std::set<std::pair<std::string, std::string>> shortForms = ShortForms();
    std::vector<std::pair<std::string, std::string>> hosts;
    std::map<std::string, std::set<std::string>> controls;
    struct Label
    {
        std::string param;
        std::string text;
        std::string widget;
    };
    std::vector<Label> labels;
    for (const char* selection : selections) {
        const ViewRunResult run = RunViewer("'" + kSource + "/resources/zeph_vst3_gui.xml' --params " + kDescription +
                                        " --strict --bindings --resources '" + kBundleResources + "'" + selection +
                                        " --out '" + (scratch / "screen.png") + "'");
        ASSERT_EQ(run.status, 0) << run.output;
        std::stringstream lines(run.output);
        std::string line;
        while (std::getline(lines, line)) {
            const std::vector<std::string> f = Fields(line);
            if (f.size() != 7 || f[0] != "binding")
                continue;
            controls[f[3]].insert(f[1]);
            // The label names the parameter the widget shows (not those it draws beside it: a
            // knob's modulation amount, a curve's points after the first).
            if (f[2] == "0" && !f[5].empty())
                labels.push_back({f[3], f[5], f[1]});
        }
    }
    // The host's parameters: the description's "vst" section, in its order.
    const std::string description = ZephTest::ReadFile(kSource + "/resources/zeph_vst3.xml");
    const std::size_t begin = description.find("<vst>");
    const std::size_t end = description.find("</vst>");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    const std::string section = description.substr(begin, end - begin);
    static const std::regex param(R"re(<param name="([^"]+)" display_name="([^"]+)")re");
    for (auto it = std::sregex_iterator(section.begin(), section.end(), param); it != std::sregex_iterator(); ++it)
        hosts.emplace_back((*it)[1], (*it)[2]);
    ASSERT_GT(hosts.size(), 500u);
    std::vector<std::string> missing;
    std::map<std::string, std::string> titles;
    for (const auto& [name, title] : hosts) {
        titles[name] = title;
        if (controls.count(name) == 0 && kNotOnTheScreen.count(name) == 0)
            missing.push_back(name + " (\"" + title + "\")");
    }
    // Only the host's parameters have a title to show (the screen's own ones are its tabs).
    std::vector<std::string> misnamed;
    for (const Label& label : labels) {
        const auto title = titles.find(label.param);
        if (title != titles.end() && !LabelNames(label.text, title->second)
            && shortForms.count({label.param, label.text}) == 0)
            misnamed.push_back(label.param + " (\"" + title->second + "\") is labelled \"" + label.text + "\" on "
                               + label.widget);
    }
    std::sort(misnamed.begin(), misnamed.end());
    misnamed.erase(std::unique(misnamed.begin(), misnamed.end()), misnamed.end());
    std::string missingText, misnamedText;
    for (const std::string& m : missing)
        missingText += "\n  " + m;
    for (const std::string& m : misnamed)
        misnamedText += "\n  " + m;
    EXPECT_TRUE(missing.empty()) << missing.size() << " host parameters without a control:" << missingText;
    EXPECT_TRUE(misnamed.empty()) << misnamed.size() << " labels that are not the title:" << misnamedText;
    // A listed exception that has a control after all is listed no longer.
    for (const std::string& name : kNotOnTheScreen)
        EXPECT_EQ(controls.count(name), 0u) << name << " has a control: take it off the list";
}

TEST(GuiView, ABrokenFileIsReportedWithTheBuildersError)
{
    ZephTest::ScratchFolder scratch;
    const std::string gui = scratch / "broken_gui.xml";
    std::ofstream(gui) << R"(<rootnode><components x="0" y="0" w="100" h="50"><laterwidget title="K"/></components></rootnode>)";
    const ViewRunResult run = RunViewer("'" + gui + "' --out '" + (scratch / "broken.png") + "'");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("error\t[XML] Error on parse file " + gui + " : [XML] (0) Node not existing laterwidget title = K"),
              std::string::npos)
        << run.output;
}

} // namespace
