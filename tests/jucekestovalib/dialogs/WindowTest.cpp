// Windows drawn inside the editor: title bar, separator, title placement, the close button and
// its slot, centring, and the settings reader's errors.

#include "jucekestovalib/src/dialogs/Window.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "basictools/resources/Resources.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/DeclarativeUI/BuilderTestSupport.h"
#include "jucekestovalib/DeclarativeUI/SmartComponentTestSupport.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;

namespace {

constexpr juce::uint32 kParentGrey = 0xFF808080u;
// These three repeat the hex strings in WindowXml and in the fixture's default attributes. The
// pixel probes compare the drawing with them, so a colour changed in one place must change in the
// other.
constexpr juce::uint32 kTitleBg = 0xFF102030u;
constexpr juce::uint32 kTitleText = 0xFFF0F0F0u;
constexpr juce::uint32 kSeparator = 0xFFFF0000u;

// The attributes are pasted inside the window element, after the fixed ones. They must be written
// name="value" and must not repeat a name already set there, as XML allows an attribute once per
// element.
std::string WindowXml(const std::string& windowAttributes)
{
    return R"(<rootnode><components x="0" y="0" w="400" h="300" bg-color="FF808080">
  <window title="Prefs" x="0" y="0" w="200" h="120" fontsize="14" title-bg-color="FF102030"
          title-text-color="FFF0F0F0" close-on-escape="1" darkening-parent="1" )" +
           windowAttributes + R"(/>
</components></rootnode>)";
}

// The constructor builds but asserts nothing, so a test can also check that a build fails. Check
// `built` before using `window`, which may be null.
struct WindowFixture
{
    explicit WindowFixture(
        const std::string& attributes = R"(window-title="Preferences" title-separator-color="FFFF0000")")
    {
        Kestova::Resources::GetInstance()->AddNewResourcesPath(std::string(ZEPH_RESOURCES_DIR) + "/");
        BuilderTest::FillParameters(table);
        root.setSize(400, 300);
        built = builder.BuildUI(files.Write("window.xml", WindowXml(attributes)), "zeph", false);
        // The lookup goes by the element's title attribute, not by window-title. The cast gives
        // null if the component is of another type.
        window = dynamic_cast<KWindow*>(builder.FindComponent("Prefs"));
    }
    BuilderTest::GuiFiles files;
    ParameterTable table;
    SmartComponent root{"root"};
    // Keep this after `table` and `root`: members are constructed in declaration order and
    // destroyed in reverse, so both outlive the builder that is given them.
    BuilderTest::TestBuilder builder{table, &root};
    bool built = false;
    KWindow* window = nullptr;
};

// Pixels of `colour` (within `tolerance`) inside `area` of `image`.
int CountPixels(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int count = 0;
    // getBottom() and getRight() are one past the last pixel, so an empty area counts 0.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x) {
            const juce::Colour c = image.getPixelAt(x, y);
            // Alpha is not compared. With tolerance 60, a title text channel of 0xF0 (240) matches
            // from 180 up, which takes in softened glyph edges but not the dark title bar.
            if (std::abs(c.getRed() - colour.getRed()) <= tolerance &&
                std::abs(c.getGreen() - colour.getGreen()) <= tolerance &&
                std::abs(c.getBlue() - colour.getBlue()) <= tolerance)
                ++count;
        }
    return count;
}

} // namespace

TEST(KWindow, ShownCentredOverADarkenedParentWithItsTitleBar)
{
    WindowFixture f;
    ASSERT_TRUE(f.built) << f.builder.GetLastError();
    ASSERT_NE(f.window, nullptr);
    EXPECT_FALSE(f.window->GetTransparentPanel().isVisible());
    f.window->Show("");
    ASSERT_TRUE(f.window->isVisible());
    // Centred in the 400 x 300 parent.
    EXPECT_EQ(f.window->getPosition(), juce::Point<int>(100, 90));
    EXPECT_FLOAT_EQ(f.window->GetTitleFraction(), 26.0f / 120.0f);
    const juce::Image image = ZephGuiTest::Snapshot(f.root);
    // The window's top left corner in the snapshot: (400 - 200) / 2 = 100 and (300 - 120) / 2 =
    // 90. The probes add window coordinates to it: the bar fills rows 0 to 25 and the separator is
    // row 26. The parent's grey 0x80 is halved to 0x40.
    const int x = 100, y = 90;
    EXPECT_TRUE(ZephGuiTest::ProbePixels(
        image,
        {{"darkened parent", 20, 20, juce::Colour(0xFF404040u), 3},
         {"title bar, left end", x + 4, y + 4, juce::Colour(kTitleBg), 2},
         {"title bar, bottom row", x + 4, y + 25, juce::Colour(kTitleBg), 2},
         {"separator", x + 50, y + 26, juce::Colour(kSeparator), 2},
         {"no separator in the side margin", x + 8, y + 26, KColour::GetColour("window-bg"), 2},
         {"window body", x + 100, y + 80, KColour::GetColour("window-bg"), 2}},
        "window"));
    // The title, centred: text pixels in the middle of the bar, none at its left end.
    EXPECT_GT(CountPixels(image, {x + 60, y, 80, 26}, juce::Colour(kTitleText), 60), 20);
    EXPECT_EQ(CountPixels(image, {x + 2, y, 30, 26}, juce::Colour(kTitleText), 60), 0);
    // The close cross is drawn in the title text colour on the button's face.
    Button* close = f.window->GetCloseButton();
    ASSERT_NE(close, nullptr);
    // The button's bounds are relative to the window and, at 40 pixels, taller than the bar. Moved
    // into the snapshot they are (267, 83, 40, 40); clipping leaves (267, 90, 33, 26), so nothing
    // outside the title bar is counted.
    const juce::Rectangle<int> face = close->getBounds().translated(x, y).getIntersection({x, y, 200, 26});
    EXPECT_GT(CountPixels(image, face, juce::Colour(kTitleText), 60), 10);
}

TEST(KWindow, CloseButtonPlacementAndSize)
{
    {
        WindowFixture f;
        ASSERT_TRUE(f.built) << f.builder.GetLastError();
        Button* close = f.window->GetCloseButton();
        // Title height 26, automatic size: max(26 - 10, 40) = 40, margin (26 - 40) / 2 = -7.
        EXPECT_EQ(close->getBounds(), juce::Rectangle<int>(200 - 40 + 7, -7, 40, 40));
        EXPECT_EQ(close->getName(), "Prefs_Close");
        EXPECT_TRUE(close->isVisible());
        EXPECT_EQ(close->GetText(), juce::String::charToString(0xE905).toStdString());
    }
    {
        WindowFixture f(R"(window-title="Preferences" title-height="60" close-button-size="20" show-close-button="0")");
        ASSERT_TRUE(f.built) << f.builder.GetLastError();
        Button* close = f.window->GetCloseButton();
        // A given size is used as it is, even below the automatic minimum of 40. The margin is (60
        // - 20) / 2 = 20, from the right edge and from the top. The hidden button is still laid
        // out.
        EXPECT_EQ(close->getBounds(), juce::Rectangle<int>(200 - 20 - 20, 20, 20, 20));
        EXPECT_FALSE(close->isVisible());
    }
}

TEST(KWindow, CloseButtonClickHidesTheWindow)
{
    WindowFixture f;
    ASSERT_TRUE(f.built) << f.builder.GetLastError();
    f.window->Show("");
    ASSERT_TRUE(f.window->GetTransparentPanel().isVisible());
    // (the pointer is over the button while it is clicked)
    f.window->GetCloseButton()->SetForcedHighlight(true);
    // The middle of the 40 x 40 button, in its own coordinates.
    ZephGuiTest::MouseEventBuilder(*f.window->GetCloseButton()).Click(20, 20);
    EXPECT_FALSE(f.window->isVisible());
    EXPECT_FALSE(f.window->GetTransparentPanel().isVisible());
    // Shown again, Escape (close-on-escape) hides it too.
    f.window->Show("");
    // The key goes straight to the window, so the test needs no keyboard focus. True means the
    // window consumed it.
    EXPECT_TRUE(f.window->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(f.window->isVisible());
}

TEST(KWindow, CloseOrOpenCloseButtonSlot)
{
    WindowFixture f;
    ASSERT_TRUE(f.built) << f.builder.GetLastError();
    Button* close = f.window->GetCloseButton();
    // Only 0 shows the button; the other values hide it. The button is already hidden when -1
    // arrives, so that case checks that a negative value does not show it.
    const std::pair<int, bool> cases[] = {{1, false}, {0, true}, {2, false}, {-1, false}, {0, true}};
    for (const auto& [value, visible] : cases) {
        ASSERT_TRUE(SmartComponentTest::CallSlot<void(int)>(*f.window, "CloseOrOpenCloseButton", value));
        EXPECT_EQ(close->isVisible(), visible) << "value " << value;
    }
}

TEST(KWindow, TitleAtAGivenXAndNoSeparatorWhenTransparent)
{
    WindowFixture f(R"(window-title="Preferences" title-text-x="6" title-separator-color="00FF0000")");
    ASSERT_TRUE(f.built) << f.builder.GetLastError();
    f.window->Show("");
    const juce::Image image = ZephGuiTest::Snapshot(f.root);
    const int x = 100, y = 90;
    EXPECT_GT(CountPixels(image, {x + 4, y, 30, 26}, juce::Colour(kTitleText), 60), 20) << "left-aligned title";
    // One row, 16 pixels in from each side: 200 - 2 * 16 = 168.
    EXPECT_EQ(CountPixels(image, {x + 16, y + 26, 168, 1}, juce::Colour(kSeparator), 40), 0) << "no separator";
}

TEST(KWindow, SettingsDefaultsAndErrors)
{
    {
        // An empty colour is an error, while leaving the attribute out is not: the default fixture
        // omits it and builds.
        WindowFixture f(R"(window-title="W" close-button-hover-color="")");
        EXPECT_FALSE(f.built);
    }
    {
        // The empty string replaces the fixture's default attributes, so window-title is missing.
        // The element's own title does not stand in for it and only prefixes the message.
        WindowFixture f("");
        ASSERT_FALSE(f.built);
        EXPECT_NE(f.builder.GetLastError().find("Prefs: Attribute (window-title) required not defined"), std::string::npos)
            << f.builder.GetLastError();
    }
    {
        WindowFixture f(R"(window-title="W" show-close-button="yes")");
        EXPECT_FALSE(f.built);
    }
    const KWindowSettings defaults = KWindow::DefaultSettings();
    EXPECT_EQ(defaults.mTitleHeight, 26);
    EXPECT_TRUE(defaults.mShowCloseButton);
    EXPECT_EQ(defaults.mTitleBackgroundColour, KColour::GetColour("window-title-bg"));
    EXPECT_EQ(defaults.mTitleSeparatorColour, KColour::GetColour("window-title-text-inactive"));
    EXPECT_EQ(defaults.mCloseButtonHoverColour, juce::Colour(0x00FFFFFFu));
    // A negative x means none was given, and the title is then centred. In the same way, a close
    // button size of 0 selects the automatic size.
    EXPECT_LT(defaults.mTitleTextX, 0.0f);
    EXPECT_EQ(defaults.mCloseButtonSize, 0);
}

TEST(TopLevelComponent, CentringTruncatesEachHalf)
{
    SmartComponent parent("parent");
    // Odd parent sizes leave 101 - 50 = 51 and 41 - 20 = 21 pixels to share. The halves, 25.5 and
    // 10.5, must drop to 25 and 10; rounding up would give 26 and 11.
    parent.setSize(101, 41);
    KTopLevelComponent top("Top", KTopLevelComponent::kCenterOnOpening);
    top.setSize(50, 20);
    parent.addChildComponent(top);
    top.UpdateAfterChildrenLoading();
    top.CenterInParent();
    EXPECT_EQ(top.getPosition(), juce::Point<int>(25, 10));
}
