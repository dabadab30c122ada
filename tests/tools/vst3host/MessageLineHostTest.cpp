// The header's message line and its bubble on the FILTER page of the built bundle's editor
// (zeph-vst3-host editor, real XTEST pointer moves, the texts read through the editor's text
// query): the pointer resting on the cutoff knob shows the engine's own text for it in the bubble,
// the frequency in Hz by the engine's 12 dB law at the value the host reads, while the line, in
// the header's description mode, names the knob (its title: the product's parameters carry no
// description); a drag up the knob moves the bubble's text to the new frequency and leaves the
// line. The slope's switch, which has no text of the engine's, reads its value in the bubble.
// Widgets whose element gives no "popup-position" (the matrix's cells, the macro panel's knob)
// get their bubble beside them, level with their middle, flipped to their left at the window's
// right edge, never over their own corner (read from screenshots).
// The layout is tools/make-gui.py's at 100 %.

#include "HostRunner.h"
#include "HostTestHelpers.h"
#include "support/TestSupport.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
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

// The bubble's ground (the panel's "popup-bg-color", COL_BTNON), met exactly where it is filled.
const juce::Colour kBubbleGround(0xFF1F4A4Au);

bool IsBubble(juce::Colour pixel)
{
    return std::abs(pixel.getRed() - kBubbleGround.getRed()) <= 6 && std::abs(pixel.getGreen() - kBubbleGround.getGreen()) <= 6
           && std::abs(pixel.getBlue() - kBubbleGround.getBlue()) <= 6;
}

struct UnplacedWidget
{
    const char* name;
    // Window pixels: the widget's bounds (page at y 64) and where the pointer rests on it.
    juce::Rectangle<int> bounds;
    bool flipped;
    const char* shot;
};

TEST(HostedMessageLine, AWidgetWithoutAPopupPositionHasItsBubbleBesideItLevelWithItsMiddle)
{
    // Row 1 of the MOD page's matrix (panel at (12, 334), cells 140 x 18 at x 132 + 144 n, y 80):
    // the first cell has room on its right, the last one's bubble would pass the window's edge.
    // The macro panel's edited-macro knob (panel at (448, 64), its group at (12, 146), the knob
    // 72 x 72 at (58, 96) in it).
    const std::vector<UnplacedWidget> widgets = {
        {"the matrix's first cell", {144, 414, 140, 18}, false, "bubble-unplaced-cell-1.png"},
        {"the matrix's last cell", {1152, 414, 140, 18}, true, "bubble-unplaced-cell-8.png"},
        {"the edited macro's knob", {518, 306, 72, 72}, false, "bubble-unplaced-macro-knob.png"},
    };
    const std::string before[] = {ClickAt(Header::kModTab), "", ClickAt(Header::kOscTab) + " --click 612,78"};
    // Per widget: the pointer comes to rest on it, its value reaches the bubble, and the frame that
    // shows the bubble's arrow (a few pixels from its tip, on the widget's middle row) is kept.
    std::string steps = " --midi 0:803C00";
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        const UnplacedWidget& w = widgets[i];
        const int centreY = w.bounds.getCentreY();
        const int arrow = w.flipped ? w.bounds.getX() - 5 - 4 : w.bounds.getRight() + 5 + 4;
        steps += before[i] + " --move " + At({w.bounds.getCentreX(), centreY})
                 + " --wait-text-change 10:'Message Manager_Popup' --text 'Message Manager_Popup'" + " --wait-pixel "
                 + std::to_string(arrow) + "," + std::to_string(centreY) + ",1F4A4A,6,10," + Shot(w.shot);
    }
    ZephTest::ScratchFolder work;
    const HostRun run = RunHost(work.Path(), "editor " + Quote(ZEPH_VST3_BUNDLE) + " --change-timeout 1 " + steps, kScreen,
                                XServer::kPrivate);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> texts = Texts(run);
    ASSERT_EQ(texts.size(), widgets.size()) << run.output;
    const std::vector<Record> waits = run.All("wait-pixel");
    ASSERT_EQ(waits.size(), widgets.size()) << run.output;

    for (std::size_t i = 0; i < widgets.size(); ++i) {
        const UnplacedWidget& w = widgets[i];
        SCOPED_TRACE(std::string(w.name) + ", bubble \"" + texts[i] + "\", screenshot " + w.shot);
        EXPECT_FALSE(texts[i].empty());
        EXPECT_TRUE(waits[i].size() > 3 && waits[i][3] == "1") << "no bubble beside the widget within 10 s\n" << run.output;
        const juce::Image shot = juce::ImageFileFormat::loadFrom(juce::File((ArtifactFolder() / w.shot).string()));
        ASSERT_TRUE(shot.isValid());
        const int centreY = w.bounds.getCentreY();
        // Nothing of the bubble over the widget itself (its top-left corner was where it showed).
        int over = 0;
        for (int y = w.bounds.getY(); y < w.bounds.getBottom(); ++y)
            for (int x = w.bounds.getX(); x < w.bounds.getRight(); ++x)
                over += IsBubble(shot.getPixelAt(x, y)) ? 1 : 0;
        EXPECT_EQ(over, 0) << "bubble pixels over the widget";
        // Along the widget's middle row, away from it: the arrow's tip 5 pixels off its side (its
        // first filled pixel a little further, the tip itself being a point).
        const int step = w.flipped ? -1 : 1;
        const int side = w.flipped ? w.bounds.getX() - 1 : w.bounds.getRight();
        int tip = -1;
        for (int x = side; x >= 0 && x < shot.getWidth() && std::abs(x - side) < 40 && tip < 0; x += step)
            if (IsBubble(shot.getPixelAt(x, centreY)))
                tip = x;
        ASSERT_GE(tip, 0) << "no bubble on the widget's middle row";
        EXPECT_GE(std::abs(tip - side), 5) << "tip at " << tip;
        EXPECT_LE(std::abs(tip - side), 9) << "tip at " << tip;
        // The box past the arrow is centred on the widget's middle row.
        const int column = tip + 8 * step;
        int top = -1, bottom = -1;
        for (int y = centreY - 20; y <= centreY + 20; ++y)
            if (IsBubble(shot.getPixelAt(column, y))) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        ASSERT_GE(top, 0) << "no box at x " << column;
        EXPECT_GE(bottom - top + 1, 12) << "the box's height";
        EXPECT_LE(std::abs((top + bottom + 1) / 2 - centreY), 1) << "box rows " << top << " to " << bottom;
        // The far end of the box stays inside the window.
        int end = column;
        while (end + step >= 0 && end + step < shot.getWidth() && std::abs(end - tip) < 200
               && IsBubble(shot.getPixelAt(end + step, top + 1)))
            end += step;
        EXPECT_TRUE(end > 0 && end < shot.getWidth() - 1) << "the box ends at " << end;
    }
}

} // namespace
