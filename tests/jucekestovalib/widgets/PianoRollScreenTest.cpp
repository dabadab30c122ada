// The piano roll's test screen (tests/data/screens/pianoroll_page.xml) built by the real builder,
// shown in a window of the test display and driven with the X server's test pointer (XTEST): a
// click adds a note, its right edge dragged lengthens it, and the window's pixels are read back.

#include "../DeclarativeUI/BuilderTestSupport.h"
#include "jucekestovalib/src/widgets/instrument/PianoRoll.h"
#include "support/gui/GuiTestSupport.h"
#include "ScreenWindow.h"
#include "tools/vst3host/XWindowAccess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace pianoroll_screen_test {

using namespace BuilderTest;
using namespace Kestova::JuceKestovaLib;
namespace XWindow = Zeph::HostTool::XWindow;

// The roll's place in the page: 12 rows of 20 pixels, 16 steps of 40.
constexpr int kRollX = 20, kRollY = 40, kStepW = 40, kRowH = 20, kSteps = 16, kRows = 12;
const juce::Colour kNote(0xFF3FD0C8u);
const juce::Colour kInactive(0xFF18191Du);

void Pump(int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds); }

ParameterTable::Parameter DataParameter(const std::string& name, std::size_t floats)
{
    ParameterTable::Parameter p{name, {}, 0.0f, 0.0f};
    p.mDataSize = floats * 4;
    p.mData.assign(floats * 4, 0);
    return p;
}

class PianoRollPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parameters.Add(0x80000100u, {"Running", {}, 0.0f, 0.0f});
        parameters.Add(0x80000101u, DataParameter("Current Steps", kRows));
        parameters.Add(0x80000102u, DataParameter("Step Fractions", kRows));
        notes = parameters.Add(0x80000103u, DataParameter("Notes", kRows * kSteps));
        parameters.Add(0x80000104u, DataParameter("Note Numbers", kRows * kSteps));
        parameters.Add(0x80000105u, DataParameter("Velocities", kRows * kSteps));
        std::vector<std::string> lengths;
        for (int k = 1; k <= kSteps; ++k)
            lengths.push_back(std::to_string(k));
        parameters.Add(0x80000106u, {"Track Lengths", lengths, 1.0f, 1.0f});
        parameters.Add(0x80000107u, {"Sequencer On", {}, 1.0f, 1.0f});
        const std::filesystem::path page =
            std::filesystem::path(ZEPH_SAMPLES_TEST_DATA) / ".." / "screens" / "pianoroll_page.xml";
        ASSERT_TRUE(builder.BuildUI(page.string(), "", false)) << builder.GetLastError();
        window = WidgetScreen::Show(root);
        ASSERT_NE(window, 0u) << "the screen has no window";
    }
    void TearDown() override
    {
        WidgetScreen::Hide(root);
    }
    juce::Image Screen() { return WidgetScreen::Capture(window); }
    float Note(int row, int step)
    {
        const ParameterTable::Parameter* p = parameters.Find(notes);
        float value = 0.0f;
        std::memcpy(&value, p->mData.data() + static_cast<std::size_t>(row * kSteps + step) * 4, 4);
        return value;
    }
    bool Move(int x, int y) { return XWindow::Move(window, x, y, [] { Pump(20); }); }
    bool Button(int x, int y, bool down) { return XWindow::Button(window, 1, x, y, down, [] { Pump(20); }); }
    static int X(int step) { return kRollX + step * kStepW + kStepW / 2; }
    static int Y(int row) { return kRollY + row * kRowH + kRowH / 2 + 3; }

    ParameterTable parameters;
    std::uint32_t notes = 0;
    SmartComponent root{"Root"};
    TestBuilder builder{parameters, &root};
    unsigned long window = 0;
};

TEST_F(PianoRollPage, AClickAddsANoteAndItsRightEdgeDraggedLengthensIt)
{
    auto* roll = dynamic_cast<PianoRoll*>(builder.FindComponent("Roll"));
    ASSERT_NE(roll, nullptr);
    ASSERT_TRUE(Move(X(2), Y(5)));
    ASSERT_TRUE(Button(X(2), Y(5), true));
    ASSERT_TRUE(Button(X(2), Y(5), false));
    EXPECT_EQ(Note(5, 2), 1.0f) << "a one-step note, written back at the release";
    EXPECT_EQ(roll->GetSelected().row, 5) << "the clicked note is selected (edit on)";

    // The note's right edge (the last third of its step) dragged to step 5: four steps.
    const int edge = kRollX + 3 * kStepW - 5;
    ASSERT_TRUE(Move(edge, Y(5)));
    ASSERT_EQ(roll->GetDragKind(), PianoRoll::DragKind::ResizeEnd);
    ASSERT_TRUE(Button(edge, Y(5), true));
    ASSERT_TRUE(Move(X(5), Y(5)));
    ASSERT_TRUE(Button(X(5), Y(5), false));
    EXPECT_EQ(Note(5, 2), 4.0f);
    const juce::Image image = Screen();
    ASSERT_TRUE(image.isValid());
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                         {{"the note over step 4", X(4), Y(5), kNote, 24},
                                          {"step 7 empty: a black key's light band", X(7), Y(5),
                                           juce::Colour(0xFF24272Du), 6}},
                                         "pianoroll-lengthened"));
    if (const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS"); keep != nullptr && *keep == '1')
        ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / "pianoroll-lengthened.png");
}

} // namespace pianoroll_screen_test
