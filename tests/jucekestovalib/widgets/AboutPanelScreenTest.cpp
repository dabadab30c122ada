// The about panel built by the real builder from GUI XML and shown on the test display, driven by
// the X server's test pointer and keyboard: a button opens it centred over a darkened page; a click
// beside it, Escape and a click on its content each close it. Pixels are read back from the screen.

#include "../DeclarativeUI/BuilderTestSupport.h"
#include "ScreenWindow.h"

#include "jucekestovalib/src/dialogs/AboutPanel.h"
#include "support/gui/GuiTestSupport.h"
#include "tools/vst3host/XWindowAccess.h"

#include "ZephVersion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace about_panel_screen_test {

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;
namespace XWindow = Zeph::HostTool::XWindow;

const juce::Colour kPage(0xFF808080u), kDarkened(0xFF404040u), kPanel(0xFF1C1F24u), kContent(0xFF3A4250u);

// A grey page 600 x 400 with a button that opens the panel (300 x 200, hidden at first); the
// panel's content leaves a 20-pixel frame of the panel around it.
constexpr const char* kGui = R"(<rootnode>
  <components x="0" y="0" w="600" h="400" bg-color="FF808080">
    <button title="Open About" x="10" y="10" w="100" h="30" bg-color="FF2FA09A" text="ABOUT"/>
    <aboutpanel title="AboutPanel" x="0" y="0" w="300" h="200" bg-color="FF1C1F24" hide="1">
      <smartcomponent title="AboutPanel_Content" x="20" y="20" w="260" h="120" bg-color="FF3A4250">
        <label title="AboutPanel_Version" x="10" y="10" w="240" h="30" text-color="FFE0E4E8"/>
      </smartcomponent>
    </aboutpanel>
  </components>
  <actions>
    <connect title="open about" src="Open About" signal="MouseDownVoid" dest="AboutPanel" slot="OpenComponentVoid"/>
  </actions>
</rootnode>)";

// Keeps a screen's picture when asked (ZEPH_KEEP_SNAPSHOTS=1), to look at.
void Keep(const juce::Image& image, const std::string& name)
{
    if (const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS"); keep != nullptr && *keep == '1')
        ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / (name + ".png"));
}

class AboutPanelScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BuilderTest::FillParameters(table);
        root.setSize(600, 400);
        ASSERT_TRUE(builder.BuildUI(files.Write("about.xml", kGui), "", false)) << builder.GetLastError();
        panel = dynamic_cast<AboutPanel*>(builder.FindComponent("AboutPanel"));
        ASSERT_NE(panel, nullptr);
        window = WidgetScreen::Show(root);
        ASSERT_NE(window, 0u) << "the screen has no window";
    }
    void TearDown() override
    {
        WidgetScreen::Hide(root);
        root.DeleteAllChildren();
    }
    static void PumpShort() { WidgetScreen::RunMessageLoop(20); }
    void Click(juce::Point<int> at)
    {
        ASSERT_TRUE(XWindow::Move(window, at.x, at.y, PumpShort));
        ASSERT_TRUE(XWindow::Button(window, 1, at.x, at.y, true, PumpShort));
        ASSERT_TRUE(XWindow::Button(window, 1, at.x, at.y, false, PumpShort));
        WidgetScreen::RunMessageLoop(60);
    }
    // Opens the panel with the button and waits until the screen shows it.
    void Open()
    {
        Click(open);
        ASSERT_TRUE(panel->isVisible()) << "the button did not open the panel";
        const juce::Image image = ScreenUntil([&](const juce::Image& i) { return Near(i.getPixelAt(beside.x, beside.y), kDarkened); });
        ASSERT_TRUE(ZephGuiTest::ProbePixels(image, {{"the page darkened beside the panel", beside.x, beside.y, kDarkened, 24}},
                                             "about-panel-open"));
    }
    // Waits until the screen shows the page undarkened again.
    ::testing::AssertionResult ShowsThePageAgain(const std::string& label)
    {
        const juce::Image image = ScreenUntil([&](const juce::Image& i) { return Near(i.getPixelAt(beside.x, beside.y), kPage); });
        return ZephGuiTest::ProbePixels(image, {{"the page no longer darkened", beside.x, beside.y, kPage, 24}}, label);
    }
    juce::Image ScreenUntil(const std::function<bool(const juce::Image&)>& shows)
    {
        juce::Image image;
        for (int i = 0; i < 50; ++i) {
            image = WidgetScreen::Capture(window);
            if (image.isValid() && shows(image))
                break;
        }
        return image;
    }
    static bool Near(juce::Colour a, juce::Colour b)
    {
        return std::abs(a.getRed() - b.getRed()) < 24 && std::abs(a.getGreen() - b.getGreen()) < 24 &&
               std::abs(a.getBlue() - b.getBlue()) < 24;
    }

    BuilderTest::GuiFiles files;
    ParameterTable table;
    SmartComponent root{"root"};
    BuilderTest::TestBuilder builder{table, &root};
    AboutPanel* panel = nullptr;
    unsigned long window = 0;
    const juce::Point<int> open{60, 25};
    const juce::Point<int> beside{560, 370};
    // Inside the panel (centred: 150, 100 to 450, 300) but beside its content.
    const juce::Point<int> panelFrame{160, 290};
    const juce::Point<int> content{300, 200};
};

TEST_F(AboutPanelScreen, OpensCentredOverTheDarkenedPageAndAClickBesideEscapeOrItsContentClosesIt)
{
    ASSERT_FALSE(panel->isVisible());
    EXPECT_EQ(builder.FindComponent("AboutPanel_Version")->GetText(), ZEPH_PRODUCT_VERSION_TEXT);

    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(panel->getPosition(), juce::Point<int>(150, 100)) << "centred in the page";
    const juce::Image shown = WidgetScreen::Capture(window);
    EXPECT_TRUE(ZephGuiTest::ProbePixels(shown,
                                         {{"the panel's frame", panelFrame.x, panelFrame.y, kPanel, 24},
                                          {"its content", content.x, content.y, kContent, 24},
                                          {"the button under the cover, darkened", open.x, open.y,
                                           juce::Colour(0xFF17504Du), 24}},
                                         "about-panel-shown"));
    Keep(shown, "about-panel-shown");

    // A click on the panel beside its content changes nothing; one beside the panel closes it.
    Click(panelFrame);
    EXPECT_TRUE(panel->isVisible()) << "a click on the panel itself keeps it open";
    Click(beside);
    EXPECT_FALSE(panel->isVisible()) << "a click beside the panel closes it";
    EXPECT_TRUE(ShowsThePageAgain("about-panel-closed-by-click"));

    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_TRUE(panel->hasKeyboardFocus(true)) << "the shown panel takes the keys";
    std::string error;
    ASSERT_TRUE(XWindow::Key("Escape", XWindow::KeyAction::kTap, PumpShort, error)) << error;
    for (int i = 0; i < 50 && panel->isVisible(); ++i)
        PumpShort();
    EXPECT_FALSE(panel->isVisible()) << "Escape closes the panel";
    EXPECT_TRUE(ShowsThePageAgain("about-panel-closed-by-escape"));

    ASSERT_NO_FATAL_FAILURE(Open());
    Click(content);
    EXPECT_FALSE(panel->isVisible()) << "a click on the content closes the panel";
    EXPECT_TRUE(ShowsThePageAgain("about-panel-closed-by-content"));
}

} // namespace about_panel_screen_test
