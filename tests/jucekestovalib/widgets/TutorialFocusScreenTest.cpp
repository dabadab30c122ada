// The tutorial focus overlay's test screen (tests/data/screens/tutorial_focus_page.xml) built by the
// real builder and shown in a window of the test display, driven with the X server's test pointer
// (XTEST): over a scrolled main view the overlay takes the clicks on the view's content, yet the
// view's scroll bar under it stays usable (a click on its track pages the view down) and the wheel
// scrolls the content; a focus zone scrolls with the content. The window's pixels are read back.

#include "../DeclarativeUI/BuilderTestSupport.h"
#include "jucekestovalib/src/Tutorials/TutoFocusComponent.h"
#include "jucekestovalib/src/widgets/ZoomableComponent.h"
#include "support/gui/GuiTestSupport.h"
#include "ScreenWindow.h"
#include "tools/vst3host/XWindowAccess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace tutorial_focus_screen_test {

using namespace BuilderTest;
using namespace Kestova::JuceKestovaLib;
namespace XWindow = Zeph::HostTool::XWindow;

const juce::Colour kContent(0xFF23262Cu);

void Pump(int milliseconds) { WidgetScreen::RunMessageLoop(milliseconds); }

// Counts the presses a component receives.
class PressCount : public juce::MouseListener
{
public:
    void mouseDown(const juce::MouseEvent&) override { ++presses; }
    int presses = 0;
};

class TutorialFocusScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::filesystem::path page =
            std::filesystem::path(ZEPH_SAMPLES_TEST_DATA) / ".." / "screens" / "tutorial_focus_page.xml";
        ASSERT_TRUE(builder.BuildUI(page.string(), "", false)) << builder.GetLastError();
        overlay = dynamic_cast<TutoFocusComponent*>(builder.FindComponent("Tutorial_Focus"));
        ASSERT_NE(overlay, nullptr);
        view = dynamic_cast<ZoomableComponent*>(builder.FindComponent("Main View"));
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(overlay->GetMainViewport(), view);
        content = builder.FindComponent("Main Content");
        ASSERT_NE(content, nullptr);
        content->addMouseListener(&presses, true);
        window = WidgetScreen::Show(root);
        ASSERT_NE(window, 0u) << "the screen has no window";
    }
    void TearDown() override
    {
        if (content != nullptr)
            content->removeMouseListener(&presses);
        WidgetScreen::Hide(root);
    }

    juce::Viewport& Viewport() { return view->GetViewport(); }
    int Scrolled() { return Viewport().getViewArea().getY(); }
    // Runs the loop until `done` holds; false after about 5 s of it.
    static bool WaitFor(const std::function<bool()>& done)
    {
        for (int i = 0; i < 250; ++i) {
            if (done())
                return true;
            Pump(20);
        }
        return done();
    }
    bool Click(int x, int y, int button = 1)
    {
        return XWindow::Button(window, button, x, y, true, [] { Pump(20); })
               && XWindow::Button(window, button, x, y, false, [] { Pump(20); });
    }

    ParameterTable parameters;
    SmartComponent root{"Root"};
    TestBuilder builder{parameters, &root};
    TutoFocusComponent* overlay = nullptr;
    ZoomableComponent* view = nullptr;
    SmartComponent* content = nullptr;
    PressCount presses;
    unsigned long window = 0;
};

// The view shows its top; a click on its content under the overlay reaches nothing there. A click
// on the scroll bar's track below its thumb pages the view down, the wheel over the overlay scrolls
// it further, and a zone of the content at y 250 stands where the scrolled view now shows it, its
// inside free of the overlay's dimming (the content's own colour on the screen).
TEST_F(TutorialFocusScreen, TheMainViewsScrollBarAndWheelWorkUnderTheOverlay)
{
    juce::ScrollBar& bar = Viewport().getVerticalScrollBar();
    ASSERT_TRUE(bar.isShowing()) << "600 of content in a 180-pixel view";
    const juce::Rectangle<int> track = root.getLocalArea(&bar, bar.getLocalBounds());
    ASSERT_EQ(track.getRight(), 260);
    ASSERT_EQ(track.getWidth(), 12);
    ASSERT_EQ(Scrolled(), 0);

    ASSERT_TRUE(Click(120, 90));
    Pump(60);
    EXPECT_EQ(presses.presses, 0) << "the overlay takes a click on the content";
    EXPECT_EQ(Scrolled(), 0);

    ASSERT_TRUE(Click(track.getCentreX(), track.getBottom() - 8));
    ASSERT_TRUE(WaitFor([&] { return Scrolled() > 0; })) << "a click on the track pages the view";
    const int paged = Scrolled();
    EXPECT_EQ(presses.presses, 0);

    ASSERT_TRUE(Click(120, 90, 5));
    ASSERT_TRUE(WaitFor([&] { return Scrolled() > paged; })) << "the wheel over the overlay scrolls the content";

    overlay->zones = juce::RectangleList<int>(juce::Rectangle<int>(40, 250, 80, 20));
    overlay->UpdateFocusArea();
    overlay->repaint();
    const int zoneTop = 250 - Scrolled();
    ASSERT_GT(zoneTop, 10);
    ASSERT_LT(zoneTop + 20, 170);
    const juce::Image image = WidgetScreen::Capture(window);
    ASSERT_TRUE(image.isValid());
    const juce::Colour dimmed = image.getPixelAt(80, zoneTop - 20);
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image, {{"inside the scrolled zone", 80, zoneTop + 10, kContent, 2}},
                                         "tutorial-focus-scrolled"));
    EXPECT_LT(dimmed.getBrightness(), kContent.getBrightness()) << "the overlay dims the content outside the zone";
    if (const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS"); keep != nullptr && *keep == '1')
        ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / "tutorial-focus-scrolled.png");
}

} // namespace tutorial_focus_screen_test
