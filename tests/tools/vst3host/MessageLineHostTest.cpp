// The header's message line and its bubble on the FILTER page of the built bundle's editor
// (zeph-vst3-host editor, real XTEST pointer moves, the texts read through the editor's text
// query): the pointer resting on the cutoff knob shows the engine's own text for it in the bubble,
// the frequency in Hz by the engine's 12 dB law at the value the host reads, while the line, in
// the header's description mode, names the knob (its title: the product's parameters carry no
// description); a drag up the knob moves the bubble's text to the new frequency and leaves the
// line. The slope's switch, which has no text of the engine's, reads its value in the bubble.
// The layout is tools/make-gui.py's at 100 %.

#include "HostRunner.h"
#include "HostTestHelpers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#ifndef ZEPH_VST3_BUNDLE
#error "ZEPH_VST3_BUNDLE must name the built zeph_vst3.vst3"
#endif

namespace {

using namespace ZephTest::Host;

using ZephTest::HostChecks::kFilterTabClick;
using ZephTest::HostChecks::kScreen;

// The cutoff knob's centre (page at y 64, panel at (12, 0), its box at (12, 52), the knob 120 x
// 120 at (140, 0) in it) and the slope's value box (120 x 20 at (52, 344) in the panel).
const std::string kCutoff = "224,176";
const std::string kCutoffRaised = "224,136";
const std::string kSlope = "124,418";

// The 12 dB filter's frequency for a normalised cutoff, as the engine writes it.
double TwoPoleHz(double x) { return std::exp(3.8550234 * x + 3.3703325); }

std::vector<std::string> Texts(const HostRun& run)
{
    std::vector<std::string> texts;
    for (const Record& record : run.All("text"))
        texts.push_back(record.size() >= 4 ? record[3] : std::string());
    return texts;
}

double Reported(const HostRun& run, const std::string& title, std::size_t nth)
{
    std::size_t seen = 0;
    for (const Record& record : run.All("report"))
        if (record.size() >= 4 && record[2] == title && seen++ == nth)
            return std::atof(record[3].c_str());
    return std::nan("");
}

// The number of a text "<number> Hz"; NaN for any other text.
double HzOf(const std::string& text)
{
    static const std::regex form(R"(^([0-9]+\.[0-9]) Hz$)");
    std::smatch match;
    if (!std::regex_match(text, match, form))
        return std::nan("");
    return std::atof(match[1].str().c_str());
}

TEST(HostedMessageLine, TheCutoffsBubbleReadsItsEngineFrequencyInHzAndFollowsADrag)
{
    ZephTest::ScratchFolder work;
    // The line, then the bubble beside the hovered widget.
    const std::string line = " --text 'Message Manager_Notif' --text 'Message Manager_Popup'";
    // A note-off of a note that never sounded starts the host's real-time processing, which
    // carries the editor's requests to the engine and its answers back. After each pointer step
    // the bubble's next text is waited for (the engine's answer comes when it comes), and the
    // line's name of the widget.
    const std::string bubble = " --wait-text-change 10:'Message Manager_Popup'";
    const auto named = [](const std::string& title) { return " --wait-text " + Quote("10:Message Manager_Notif=" + title); };
    const std::string steps = kFilterTabClick + " --midi 0:803C00 --move " + kCutoff + bubble + named("Filter Cutoff") + line
                              + " --report 'Filter Cutoff'" + " --shot " + Shot("message-line-cutoff.png") + " --press "
                              + kCutoff + " --move " + kCutoffRaised + bubble + line + " --report 'Filter Cutoff'"
                              + " --shot " + Shot("message-line-cutoff-dragged.png") + " --lift " + kCutoffRaised
                              + " --move " + kSlope + bubble + named("Filter Slope") + line + " --report 'Filter Slope'"
                              + " --shot " + Shot("message-line-slope.png");
    const HostRun run = RunHost(work.Path(), "editor " + Quote(ZEPH_VST3_BUNDLE) + " --change-timeout 1 " + steps, kScreen,
                                XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> texts = Texts(run);
    ASSERT_EQ(texts.size(), 6u) << run.output;
    EXPECT_EQ(run.All("midi").size(), 1u) << run.output;
    const std::vector<Record> waits = run.All("wait-text");
    ASSERT_EQ(waits.size(), 5u) << run.output;
    for (const Record& wait : waits)
        EXPECT_TRUE(wait.size() > 3 && wait[3] == "1") << wait[1] << " did not come within 10 s\n" << run.output;

    // The line names the knob; the bubble has the engine's text for it.
    const double resting = Reported(run, "Filter Cutoff", 0);
    EXPECT_EQ(texts[0], "Filter Cutoff");
    const double hz = HzOf(texts[1]);
    ASSERT_FALSE(std::isnan(hz)) << "the bubble reads \"" << texts[1] << "\"; screenshot: message-line-cutoff.png";
    EXPECT_NEAR(hz, TwoPoleHz(resting), 0.05 + 1e-4 * TwoPoleHz(resting)) << texts[1] << " at " << resting;

    const double raised = Reported(run, "Filter Cutoff", 1);
    const double draggedHz = HzOf(texts[3]);
    ASSERT_FALSE(std::isnan(draggedHz)) << "the bubble reads \"" << texts[3] << "\" during the drag";
    EXPECT_GT(raised, resting + 0.01) << "the drag up raises the cutoff";
    EXPECT_NEAR(draggedHz, TwoPoleHz(raised), 0.05 + 1e-4 * TwoPoleHz(raised)) << texts[3] << " at " << raised;
    EXPECT_GT(draggedHz, hz) << "the bubble follows the drag";
    EXPECT_EQ(texts[2], texts[0]) << "the line keeps naming the knob";

    // No text of the engine's for the slope: the line names it, the bubble has its value ("12 dB"
    // at the default).
    EXPECT_EQ(Reported(run, "Filter Slope", 0), 0.0) << run.output;
    EXPECT_EQ(texts[4], "Filter Slope");
    EXPECT_NE(texts[5].find("12 dB"), std::string::npos) << "reads \"" << texts[5] << "\"";
    EXPECT_EQ(texts[5].find("Hz"), std::string::npos) << texts[5];
}

} // namespace
