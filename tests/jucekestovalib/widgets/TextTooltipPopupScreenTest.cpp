// The message manager's bubble for components' own tooltip texts ("text-popup-active"), on a test
// screen built by the real builder, shown in a window of the test display and hovered with the X
// server's test pointer: resting on a button with a tooltip shows its text in the bubble at that
// button's popup position, also after the bubble has shown a knob's value elsewhere.

#include "../DeclarativeUI/BuilderTestSupport.h"
#include "ScreenWindow.h"

#include "jucekestovalib/src/widgets/MessageManager.h"
#include "support/gui/GuiTestSupport.h"
#include "tools/vst3host/XWindowAccess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace text_tooltip_popup_screen_test {

using namespace BuilderTest;
using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;
namespace XWindow = Zeph::HostTool::XWindow;

const juce::Colour kBubble(0xFF0000FFu);

class TextTooltipPopupScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parameters.Add(1, {"Cutoff", {}, 0.25f, 0.5f});
        const std::string path = files.Write("tooltip_page.xml", R"(<rootnode><sharedcomponents>
          <messagemanager x="0" y="270" w="400" h="20" text-color="FFFFFFFF" bg-color="FF000000" popup-active="1"
            text-popup-active="1" popup-bg-color="FF0000FF" popup-text-color="FFFFFFFF"/>
        </sharedcomponents><components x="0" y="0" w="400" h="300" bg-color="FF141519">
          <button title="Go" x="20" y="40" w="60" h="24" text="GO" bg-color="FF23272C" tooltip="Starts the run"
            popup-position="66,0"/>
          <softknob title="Knob" param="Cutoff" x="200" y="160" w="40" h="40" popup-position="46,8"/>
        </components></rootnode>)");
        ASSERT_TRUE(builder.BuildUI(path, "", false)) << builder.GetLastError();
        panel = builder.GetMessageManager();
        ASSERT_NE(panel, nullptr);
        window = WidgetScreen::Show(root);
        ASSERT_NE(window, 0u) << "the screen has no window";
    }
    void TearDown() override { WidgetScreen::Hide(root); }

    juce::Rectangle<int> InRoot(juce::Component& component)
    {
        return root.getLocalArea(&component, component.getLocalBounds());
    }
    // The pointer on the component's middle, then the bubble waited for at the component's popup
    // position (`offset` from its top left); false when it did not come there.
    bool RestOn(const std::string& name, juce::Point<int> offset)
    {
        SmartComponent* component = builder.FindComponent(name);
        if (component == nullptr)
            return false;
        const juce::Rectangle<int> target = InRoot(*component);
        if (!XWindow::Move(window, target.getCentreX(), target.getCentreY(), [] { WidgetScreen::RunMessageLoop(20); }))
            return false;
        return ZephGuiTest::PumpUntil([&] {
            TooltipComponent& bubble = panel->GetPopup();
            const juce::Rectangle<int> at = InRoot(bubble);
            return bubble.isShowing() && at.getPosition() == target.getPosition() + offset;
        });
    }
    // The bubble's body on the screen, at its right end.
    void ExpectBubbleShown(const char* label)
    {
        const juce::Rectangle<int> at = InRoot(panel->GetPopup());
        juce::Image image;
        for (int i = 0; i < 50; ++i) {
            image = WidgetScreen::Capture(window);
            if (image.isValid() && image.getPixelAt(at.getRight() - 3, at.getCentreY()).getARGB() == kBubble.getARGB())
                break;
        }
        EXPECT_TRUE(ZephGuiTest::ProbePixels(image, {{"the bubble's body", at.getRight() - 3, at.getCentreY(), kBubble, 8}},
                                             label));
        if (const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS"); keep != nullptr && *keep == '1')
            ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / (std::string(label) + ".png"));
    }

    ParameterTable parameters;
    GuiFiles files;
    SmartComponent root{"View Component"};
    TestBuilder builder{parameters, &root};
    MessageManager* panel = nullptr;
    unsigned long window = 0;
};

TEST_F(TextTooltipPopupScreen, ATooltipTextShowsInTheBubbleBesideItsComponent)
{
    ASSERT_TRUE(RestOn("Go", {66, 0})) << "no bubble beside the button";
    EXPECT_EQ(panel->GetPopup().GetText(), "Starts the run");
    ExpectBubbleShown("text-popup-button");
    ASSERT_TRUE(RestOn("Knob", {46, 8})) << "no bubble beside the knob";
    ASSERT_TRUE(RestOn("Go", {66, 0})) << "the bubble did not come back beside the button";
    EXPECT_EQ(panel->GetPopup().GetText(), "Starts the run");
    ExpectBubbleShown("text-popup-button-again");
}

} // namespace text_tooltip_popup_screen_test
