// The message popup on a test screen built by the real builder, whose two resolution rows have
// different shapes (the small row has room below): the popup keeps the editor's scale, not the
// parent's shape, at either row; its message sizes it, and the X server's test pointer clicks its
// answer. Pixels are read back from the screen.

#include "../DeclarativeUI/BuilderTestSupport.h"
#include "ScreenWindow.h"

#include "jucekestovalib/src/DeclarativeUI/RootViewState.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "support/gui/GuiTestSupport.h"
#include "tools/vst3host/XWindowAccess.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace message_popup_screen_test {

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;
namespace XWindow = Zeph::HostTool::XWindow;

// The reference row is 800 x 600; the half-size row is 400 x 400, taller than half the reference.
constexpr const char* kScreenXml = R"(<rootnode>
  <resolutions>
    <res name="50%" w="400" h="400"/>
    <res name="100%" w="800" h="600"/>
  </resolutions>
  <components x="0" y="0" w="800" h="600" bg-color="FF808080">
    <message-popup title="MessagePopup" x="200" y="100" w="400" h="200" bg-color="FF1C1F24">
      <button title="MessagePopup Title" x="0" y="0" w="400" h="30" text-color="FFE0E4E8"/>
      <label title="MessagePopup Message" x="10" y="40" w="380" h="60" text-color="FFD0D4D8" fontsize="14"/>
      <button title="MessagePopup Buttons 1" x="300" y="160" w="90" h="30" text-color="FFE0E4E8" bg-color="FF2FA09A"/>
      <button title="MessagePopup Buttons 2" x="200" y="160" w="90" h="30"/>
    </message-popup>
  </components>
</rootnode>)";

const juce::Colour kFace(0xFF1C1F24u), kDarkened(0xFF404040u), kGrey(0xFF808080u), kOk(0xFF2FA09Au);

void Keep(const juce::Image& image, const std::string& name)
{
    if (const char* keep = std::getenv("ZEPH_KEEP_SNAPSHOTS"); keep != nullptr && *keep == '1')
        ZephGuiTest::WritePng(image, ZephGuiTest::ArtifactFolder() / (name + ".png"));
}

bool Near(juce::Colour a, juce::Colour b)
{
    return std::abs(a.getRed() - b.getRed()) < 24 && std::abs(a.getGreen() - b.getGreen()) < 24 &&
           std::abs(a.getBlue() - b.getBlue()) < 24;
}

class MessagePopupScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BuilderTest::FillParameters(table);
        root.SetRootViewState(&state);
        root.setSize(800, 600);
        ASSERT_TRUE(builder.BuildUI(files.Write("popup.xml", kScreenXml), "zeph", false)) << builder.GetLastError();
        popup = dynamic_cast<MessagePopup*>(builder.FindComponent("MessagePopup"));
        ASSERT_NE(popup, nullptr);
    }
    void TearDown() override
    {
        if (window != 0)
            WidgetScreen::Hide(root);
        root.DeleteAllChildren();
    }
    static void PumpShort() { WidgetScreen::RunMessageLoop(20); }
    void Click(juce::Point<int> at)
    {
        ASSERT_TRUE(XWindow::Move(window, at.x, at.y, PumpShort));
        ASSERT_TRUE(XWindow::Button(window, 1, at.x, at.y, true, PumpShort));
        ASSERT_TRUE(XWindow::Button(window, 1, at.x, at.y, false, PumpShort));
        WidgetScreen::RunMessageLoop(100);
    }
    juce::Point<int> Middle(juce::Component& c) { return root.getLocalArea(&c, c.getLocalBounds()).getCentre(); }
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

    BuilderTest::GuiFiles files;
    ParameterTable table;
    RootViewState state;
    SmartComponent root{"root"};
    BuilderTest::TestBuilder builder{table, &root};
    MessagePopup* popup = nullptr;
    unsigned long window = 0;
};

TEST_F(MessagePopupScreen, ThePopupKeepsTheEditorsScaleWhateverTheParentsShapeAndItsButtonAnswers)
{
    const std::string message = "The file could not be read.\nIt was left as it was.";
    builder.SetResolution("100%");
    popup->SetMessage(message);
    const juce::Rectangle<int> full = popup->getBounds();
    ASSERT_EQ(root.getBounds(), juce::Rectangle<int>(0, 0, 800, 600));
    EXPECT_EQ(full.getPosition(), juce::Point<int>(200, 100));
    EXPECT_EQ(full.getWidth(), 400);
    EXPECT_GT(full.getHeight(), 100) << "the message sizes the popup";

    // The small row keeps a square root: a popup laid out as fractions of its parent would be
    // placed at y 67 and stretched to two thirds of its height.
    builder.SetResolution("50%");
    ASSERT_EQ(root.getBounds(), juce::Rectangle<int>(0, 0, 400, 400));
    const juce::Rectangle<int> half = popup->getBounds();
    EXPECT_EQ(half.getPosition(), juce::Point<int>(100, 50));
    EXPECT_EQ(half.getWidth(), 200);
    EXPECT_NEAR(half.getHeight(), full.getHeight() / 2, 1);

    // A new message at the small row sizes the popup at that scale; the next row change keeps it.
    popup->SetMessage(message);
    const int sizedHere = popup->getHeight();
    builder.SetResolution("100%");
    EXPECT_NEAR(popup->getHeight(), 2 * sizedHere, 2);
    EXPECT_EQ(popup->getPosition(), juce::Point<int>(200, 100));
    builder.SetResolution("50%");
    EXPECT_EQ(popup->getBounds().getPosition(), juce::Point<int>(100, 50));

    bool answered = false;
    popup->SetButton(0, "Ok", [&] { return answered = true; }, true);
    popup->Show("");
    window = WidgetScreen::Show(root);
    ASSERT_NE(window, 0u) << "the screen has no window";

    const juce::Rectangle<int> shown = popup->getBounds();
    const juce::Point<int> ok = Middle(*popup->GetButton(0));
    const juce::Point<int> face(shown.getX() + 20, shown.getBottom() - 3);
    const juce::Point<int> below(shown.getX() + 20, shown.getBottom() + 6);
    // Beside the caption: the button's own face.
    const juce::Point<int> okFace(ok.x - popup->GetButton(0)->getWidth() / 3, ok.y);
    juce::Image image = ScreenUntil([&](const juce::Image& i) { return Near(i.getPixelAt(okFace.x, okFace.y), kOk); });
    Keep(image, "message-popup-half-size");
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image,
                                         {{"the answer button", okFace.x, okFace.y, kOk, 24},
                                          {"the popup's face at its bottom", face.x, face.y, kFace, 24},
                                          {"the parent darkened just below it", below.x, below.y, kDarkened, 24},
                                          {"the parent darkened right of it", shown.getRight() + 6, shown.getY() + 10,
                                           kDarkened, 24}},
                                         "message-popup-half-size"));

    Click(ok);
    EXPECT_TRUE(answered) << "the click never reached the popup's button";
    EXPECT_FALSE(popup->isVisible());
    image = ScreenUntil([&](const juce::Image& i) { return Near(i.getPixelAt(below.x, below.y), kGrey); });
    EXPECT_TRUE(ZephGuiTest::ProbePixels(image, {{"the parent no longer darkened", below.x, below.y, kGrey, 24}},
                                         "message-popup-closed"));
}

} // namespace message_popup_screen_test
