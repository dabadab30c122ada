// The editor's look-and-feel: the "lookandfeel" section of GUI XML (colours, settings, skins, the
// toggle style and its errors), JUCE's own widgets drawn in the skin's colours, the geometry
// rules of scroll bars, combo boxes and menu items, and the release of the caches when the last
// editor goes.

#include "XmlFixture.h"

#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/FocusCaret.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/graphics/KFont.h"
#include "jucekestovalib/src/graphics/KLookAndFeel.h"
#include "jucekestovalib/src/graphics/KestovaImageManager.h"
#include "jucekestovalib/src/DeclarativeUI/RootView.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Kestova::JuceKestovaLib::FocusCaret;
using Kestova::JuceKestovaLib::KColour;
using Kestova::JuceKestovaLib::KestovaImageManager;
using Kestova::JuceKestovaLib::KFont;
using Kestova::JuceKestovaLib::KLookAndFeel;
using Kestova::JuceKestovaLib::DeclarativeUI::BaseView;
using Kestova::JuceKestovaLib::DeclarativeUI::BuilderContext;
using ZephGuiTest::ProbePixels;

// Every test starts from a fresh look-and-feel and the built-in colours.
class KLookAndFeelTest : public ::testing::Test
{
protected:
    // The release drops the look-and-feel together with the colour, font and image caches, as the
    // last test checks. It runs on both sides of a test, so neither leftovers from elsewhere nor
    // this test's own changes carry over.
    void SetUp() override { KLookAndFeel::ReleaseEditorResources(); }
    void TearDown() override { KLookAndFeel::ReleaseEditorResources(); }

    std::string Read(const std::string& section)
    {
        // The document stays alive in this local until InitFromXML has returned.
        auto document = DeclarativeUITest::ParseXml(section);
        BuilderContext context;
        // The constant lets a section write ACCENT where a hexadecimal colour could stand.
        context.mColourConstants = {{"ACCENT", juce::Colour(0xFF3FA7D6u)}};
        // GetInstance creates the look-and-feel anew after a release, so Read also works as the
        // first call of a test. The result is the error message, or "no exception".
        return DeclarativeUITest::MessageOf([&] { KLookAndFeel::GetInstance()->InitFromXML(document->Root(), context); });
    }
};

TEST_F(KLookAndFeelTest, TheSectionSetsColoursSettingsSkinsAndTheToggleStyle)
{
    // The reference remains valid because Read does not release the singleton.
    KLookAndFeel& laf = *KLookAndFeel::GetInstance();
    EXPECT_TRUE(laf.UsesDefaultToggleStyle());
    EXPECT_EQ(Read("<lookandfeel>"
                   "<colour name='combobox-bg' value='ACCENT'/>"
                   "<constants name='combo-roundedcorner' value='8'/>"
                   "<constants name='scrollbar-thumbindent' value='3.5px'/>"
                   "<constants name='combo-txt-padding' value='wide'/>"
                   "<skin name='Dark'><style name='title' color='FF102030'/></skin>"
                   "<user_togglebutton/>"
                   "</lookandfeel>"),
              "no exception");
    // ACCENT has been replaced by the context's constant, and the next check shows the same colour
    // reaching JUCE's own colour ids.
    EXPECT_EQ(KColour::GetColour("combobox-bg"), juce::Colour(0xFF3FA7D6u));
    EXPECT_EQ(laf.findColour(juce::ComboBox::backgroundColourId), juce::Colour(0xFF3FA7D6u)) << "applied to JUCE";
    EXPECT_EQ(laf.GetSetting("combo-roundedcorner"), 8.0f);
    EXPECT_EQ(laf.GetSetting("scrollbar-thumbindent"), 3.5f) << "reading stops at the first non-number";
    EXPECT_EQ(laf.GetSetting("combo-txt-padding"), 0.0f) << "no number: 0";
    EXPECT_EQ(KColour::GetInstance()->GetSkinColour("Dark", "title"), juce::Colour(0xFF102030u));
    EXPECT_FALSE(laf.UsesDefaultToggleStyle());
    // The settings are a fixed set of six: a section can change their values but not add names,
    // and an unknown name fails, as the next test shows.
    EXPECT_EQ(laf.GetSettings().size(), 6u) << "no setting added";
}

TEST_F(KLookAndFeelTest, MalformedChildrenFailWithTheirMessage)
{
    struct Case
    {
        const char* name;
        const char* section;
        const char* message;
    };
    // The sections use <l> as their root, so the root's name plays no part; what counts is the
    // name and attributes of its children.
    const Case cases[] = {
        {"unknown setting", "<l><constants name='knob-size' value='3'/></l>",
         "Attribute knob-size not initialized on lookandfeel CTOR"},
        {"unknown element", "<l><font name='a' value='b'/></l>", "[XML] Invalid Node in LookAndFeel: font"},
        {"colour without value", "<l><colour name='combobox-bg'/></l>", "Attribute (value) required not defined"},
        {"constant without name", "<l><constants value='3'/></l>", "Attribute (name) required not defined"},
        {"unknown colour id", "<l><colour name='nope' value='FF000000'/></l>", "Colour nope not defined."},
        {"skin without name", "<l><skin/></l>", "Attribute (name) required not defined"},
    };
    for (const Case& c : cases) {
        // Replaces the singleton for each case, so a change made by one case cannot hide in the
        // next. For the same reason no reference to the look-and-feel is kept across iterations.
        KLookAndFeel::ReleaseEditorResources();
        EXPECT_EQ(Read(c.section), c.message) << c.name;
        // 5 is the built-in corner value, so a failing section has not disturbed it.
        EXPECT_EQ(KLookAndFeel::GetInstance()->GetSetting("combo-roundedcorner"), 5.0f) << c.name << ": unchanged";
    }
    // What came before the failing child stays.
    KLookAndFeel::ReleaseEditorResources();
    // Children are applied one by one in document order and nothing is rolled back: the constant
    // is already 9 when <oops/> throws. The returned message is ignored here.
    Read("<l><constants name='combo-roundedcorner' value='9'/><oops/></l>");
    EXPECT_EQ(KLookAndFeel::GetInstance()->GetSetting("combo-roundedcorner"), 9.0f);
}

TEST_F(KLookAndFeelTest, GeometryRulesOfScrollBarsAndComboBoxes)
{
    KLookAndFeel& laf = *KLookAndFeel::GetInstance();
    // The bar is vertical and 5 pixels wide; the smallest thumb, 10, is twice that width.
    juce::ScrollBar bar(true);
    bar.setSize(5, 100);
    EXPECT_EQ(laf.getMinimumScrollbarThumbSize(bar), 10);
    EXPECT_EQ(laf.getDefaultScrollbarWidth(), 5);
    juce::ComboBox tall;
    tall.setSize(100, 30);
    // The two boxes show a font that follows the height up to a limit. For 16 pixels, 16 x 0.85
    // gives 13.6; for 30 the same factor would give 25.5, but the result stops at 17.
    EXPECT_FLOAT_EQ(laf.getComboBoxFont(tall).getHeight(), 17.0f);
    juce::ComboBox low;
    low.setSize(100, 16);
    EXPECT_FLOAT_EQ(laf.getComboBoxFont(low).getHeight(), 13.6f);
    EXPECT_EQ(laf.getAlertWindowButtonHeight(), 20);

    // A thumb of size 0 draws nothing, not even its track.
    laf.setColour(juce::ScrollBar::backgroundColourId, juce::Colours::red);
    juce::Image image(juce::Image::ARGB, 10, 100, true);
    juce::Graphics g(image);
    // The last two numbers are the thumb's start, 10, and its size, 0. The track colour was set to
    // red beforehand so that any drawing would show up at the probe in the middle of the bar.
    laf.drawScrollbar(g, bar, 0, 0, 5, 100, true, 10, 0, false, false);
    EXPECT_TRUE(ProbePixels(image, {{"no track", 2, 50, juce::Colour(0x00000000u), 0}}, "empty-thumb"));
}

TEST_F(KLookAndFeelTest, TooltipWindowsStayBlankAndLogEachPaint)
{
    ZephGuiTest::LogCapture log;
    KLookAndFeel& laf = *KLookAndFeel::GetInstance();
    juce::Image image(juce::Image::ARGB, 60, 20, true);
    juce::Graphics g(image);
    // Painted twice to prove that the log line comes with every call and not just the first.
    laf.drawTooltip(g, "tip", 60, 20);
    laf.drawTooltip(g, "tip", 60, 20);
    EXPECT_TRUE(ProbePixels(image, {{"blank", 30, 10, juce::Colour(0x00000000u), 0}}, "tooltip"));
    int lines = 0;
    // Searches within each line instead of comparing it whole, so whatever the logger puts around
    // the text does not matter.
    for (const std::string& line : log.Lines())
        lines += line.find("KLookAndFeel::drawTooltip ] A reactiver si c'est necessaire") != std::string::npos ? 1 : 0;
    EXPECT_EQ(lines, 2);
}

// JUCE's widgets on one panel with the look-and-feel installed, in the colours of a skin.
TEST_F(KLookAndFeelTest, JuceWidgetsAreDrawnInTheSkinsColours)
{
    // The colours have to be in place before the widgets are painted, and all probes depend on
    // them, so a failure here ends the test.
    ASSERT_EQ(Read("<lookandfeel>"
                   "<colour name='combobox-bg' value='FF23262E'/>"
                   "<colour name='combobox-text' value='FFE8E8F0'/>"
                   "<colour name='scrollbar-thumb' value='FF5A8FD0'/>"
                   "<colour name='scrollbar-bg' value='FF15171C'/>"
                   "<colour name='popupmenu-bg' value='FF1C1E24'/>"
                   "<colour name='popupmenu-active-bg' value='FF2F6FB8'/>"
                   "<colour name='popupmenu-text' value='FFC8CAD2'/>"
                   "<colour name='popupmenu-active-text' value='FFFFFFFF'/>"
                   "<user_togglebutton/>"
                   "</lookandfeel>"),
              "no exception");
    KLookAndFeel& laf = *KLookAndFeel::GetInstance();

    juce::Component panel;
    // Set on the panel alone: child components without a look-and-feel of their own use their
    // parent's.
    panel.setLookAndFeel(&laf);
    panel.setSize(320, 220);
    juce::ComboBox combo;
    combo.addItem("Sawtooth", 1);
    combo.setSelectedId(1, juce::dontSendNotification);
    combo.setBounds(10, 10, 160, 30);
    juce::ScrollBar bar(true);
    bar.setRangeLimits(0.0, 100.0);
    // Start 20 and length 30 out of 100 put the thumb at roughly 20 to 50 percent of the 200 pixel
    // bar, about rows 50 to 110. That is why row 70 is probed for the thumb and row 200 for the
    // track.
    bar.setCurrentRange(20.0, 30.0);
    bar.setBounds(290, 10, 10, 200);
    juce::ToggleButton toggle("Unison");
    toggle.setToggleState(true, juce::dontSendNotification);
    toggle.setBounds(10, 60, 140, 20);
    juce::TextEditor editor;
    editor.setText("Pad 1");
    editor.setBounds(10, 100, 160, 26);
    juce::TextButton button("Save");
    button.setBounds(10, 140, 100, 28);
    for (juce::Component* c : std::initializer_list<juce::Component*>{&combo, &bar, &toggle, &editor, &button})
        panel.addAndMakeVisible(c);

    // The widgets are painted first; the menu parts are then drawn into a free area of the same
    // image.
    juce::Image image = ZephGuiTest::Snapshot(panel);
    // A popup menu's background and a highlighted and a plain item, drawn by the same rules.
    {
        juce::Graphics g(image);
        // Moves the menu's origin to (180, 60), so the item probes at (275, 62) and (275, 100) are
        // (95, 2) and (95, 40) in menu coordinates: inside the first and the second 28 pixel row.
        // The background probe at row 135 is menu row 75, below both items.
        g.setOrigin(180, 60);
        g.reduceClipRegion(0, 0, 100, 84); // the menu window's area
        laf.drawPopupMenuBackground(g, 100, 84);
        // Of the five flags, separator, active, highlighted, ticked and submenu, this item sets
        // active and highlighted; the next one sets active and ticked.
        laf.drawPopupMenuItem(g, {0, 0, 100, 28}, false, true, true, false, false, "Init", {}, nullptr, nullptr);
        laf.drawPopupMenuItem(g, {0, 28, 100, 28}, false, true, false, true, false, "Bass", {}, nullptr, nullptr);
    }
    // Detached as soon as painting is done, because JUCE requires a look-and-feel to outlive its
    // use by components.
    panel.setLookAndFeel(nullptr);
    // The points keep clear of the labels so that they hit flat colour. The tick box, text editor
    // and button colours are not set by the section above, so those probes check values the
    // look-and-feel brings itself.
    EXPECT_TRUE(ProbePixels(image,
                            {{"combo box background", 150, 25, juce::Colour(0xFF23262Eu)},
                             {"scroll bar track", 295, 200, juce::Colour(0xFF15171Cu)},
                             {"scroll bar thumb", 295, 70, juce::Colour(0xFF5A8FD0u)},
                             {"tick box", 20, 61, juce::Colour(0xFF2A2A2Au)},
                             {"text editor background", 150, 113, juce::Colours::black},
                             {"text editor edge, bevelled", 90, 100, juce::Colour(0xFF555555u), 30},
                             {"button background", 90, 154, juce::Colour(0xFF1B1B20u)},
                             {"menu background", 270, 135, juce::Colour(0xFF1C1E24u)},
                             {"highlighted item", 275, 62, juce::Colour(0xFF2F6FB8u)},
                             {"plain item", 275, 100, juce::Colour(0xFF1C1E24u)}},
                            "juce-widgets"));
    // The arrow at the combo box's left end (the text starts 15 pixels in), in its text colour.
    int arrow = 0;
    // The box starts at column 10 and its text at 25, so columns 12 to 24 can hold the arrow but
    // no letters. The text colour has a brightness of about 0.94 and the background about 0.18, so
    // 0.8 tells them apart.
    for (int y = 10; y < 40; ++y)
        for (int x = 12; x < 25; ++x)
            arrow += image.getPixelAt(x, y).getBrightness() > 0.8f ? 1 : 0;
    EXPECT_GT(arrow, 8) << "the combo box's arrow";
    // The tick inside the box (13 x 11 pixels at its centre) in the colour table's blue.
    int blue = 0;
    // Requiring low red next to high blue keeps grey and white pixels out of the count.
    for (int y = 64; y < 77; ++y)
        for (int x = 12; x < 28; ++x)
            blue += image.getPixelAt(x, y).getBlue() > 200 && image.getPixelAt(x, y).getRed() < 60 ? 1 : 0;
    EXPECT_GT(blue, 12) << "the tick is drawn in vorel-blue";
}

// The caret a text field gets from the look-and-feel.
FocusCaret* CaretOf(juce::TextEditor& editor)
{
    // Walks the component tree with an explicit stack, because the caret sits somewhere among the
    // editor's inner components. Returns null if no FocusCaret turns up, for instance when the
    // editor was given another kind of caret. The caret still belongs to the editor, so the
    // pointer is good only while that lives.
    std::vector<juce::Component*> pending{&editor};
    while (!pending.empty()) {
        juce::Component* component = pending.back();
        pending.pop_back();
        if (auto* caret = dynamic_cast<FocusCaret*>(component))
            return caret;
        for (juce::Component* child : component->getChildren())
            pending.push_back(child);
    }
    return nullptr;
}

TEST_F(KLookAndFeelTest, ATextFieldsCaretBlinksOnlyWhileTheFieldHasTheFocus)
{
    // Fields of a closed browser or form stay in an open editor: their carets must not keep a
    // timer each.
    KLookAndFeel& laf = *KLookAndFeel::GetInstance();
    juce::Component window;
    // Set before the editors are added, so that they find this look-and-feel through their parent
    // and take their caret from it.
    window.setLookAndFeel(&laf);
    window.setBounds(40, 40, 300, 120);
    juce::TextEditor first;
    juce::TextEditor second;
    first.setBounds(10, 10, 200, 26);
    second.setBounds(10, 60, 200, 26);
    window.addAndMakeVisible(first);
    window.addAndMakeVisible(second);
    // Keyboard focus needs a real native window, so the component has to be on the desktop and
    // visible before grabKeyboardFocus can work.
    window.addToDesktop(0);
    window.setVisible(true);
    first.setText("Warm Pad");
    second.setText("Bass");
    FocusCaret* firstCaret = CaretOf(first);
    FocusCaret* secondCaret = CaretOf(second);
    ASSERT_NE(firstCaret, nullptr) << "the look-and-feel gives its own caret";
    ASSERT_NE(secondCaret, nullptr);
    EXPECT_FALSE(firstCaret->IsBlinking()) << "no focus: no timer";
    EXPECT_FALSE(secondCaret->IsBlinking());
    EXPECT_FALSE(firstCaret->isVisible());

    first.grabKeyboardFocus();
    // Without the focus the checks below would say nothing about the caret, so the test stops
    // here.
    ASSERT_TRUE(first.hasKeyboardFocus(false));
    EXPECT_TRUE(firstCaret->IsBlinking());
    EXPECT_TRUE(firstCaret->isVisible()) << "shown at once, then blinking";
    EXPECT_FALSE(secondCaret->IsBlinking());
    // It blinks: hidden within a few periods (up to about 11 s: a loaded machine runs the timer late).
    for (int step = 0; step < 120 && firstCaret->isVisible(); ++step)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(FocusCaret::kBlinkMs / 4);
    // The wait loop ends as soon as the caret is hidden, so its upper limit matters only when
    // blinking never happens.
    EXPECT_FALSE(firstCaret->isVisible());

    // Set before the field gets the focus, and low, so that the rest state is reached within the
    // wait below.
    secondCaret->SetBlinksBeforeRest(3);
    second.grabKeyboardFocus();
    ASSERT_TRUE(second.hasKeyboardFocus(false));
    // Nothing is called on the first field: the focus moving to the second is what has to stop its
    // timer and hide its caret.
    EXPECT_FALSE(firstCaret->IsBlinking()) << "the focus went: the timer stops";
    EXPECT_FALSE(firstCaret->isVisible());
    EXPECT_TRUE(secondCaret->IsBlinking());
    // Left alone it rests shown after its blinks, without a timer; a key wakes it again.
    for (int step = 0; step < 120 && secondCaret->IsBlinking(); ++step)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(FocusCaret::kBlinkMs / 4);
    EXPECT_FALSE(secondCaret->IsBlinking());
    EXPECT_TRUE(secondCaret->isVisible()) << "at rest the caret shows";
    // Inserting text stands in for a key press; it has to restart the blinking after the rest.
    second.insertTextAtCaret("s");
    EXPECT_TRUE(secondCaret->IsBlinking());

    // Here the focus goes to no other field of the test, and the timer has to stop all the same.
    second.giveAwayKeyboardFocus();
    EXPECT_FALSE(secondCaret->IsBlinking());
    // Leaves the desktop and lets go of the look-and-feel while the window and both fields still
    // exist; TearDown releases the look-and-feel afterwards.
    window.removeFromDesktop();
    window.setLookAndFeel(nullptr);
}

TEST_F(KLookAndFeelTest, TheLastEditorToGoReleasesTheCaches)
{
    // A null section is accepted. This and the next calls create each of the four singletons, so
    // that the later checks have something to see released.
    KLookAndFeel::GetInstance()->InitFromXML(nullptr, BuilderContext{});
    // Changed from the built-in value so that the final check can tell a rebuilt colour table from
    // the old one.
    KColour::GetInstance()->SetColour("combobox-bg", juce::Colour(0xFF123456u));
    KFont::GetInstance();
    KestovaImageManager::GetInstance();
    // Makes JUCE itself refer to the singleton that is about to be released.
    juce::LookAndFeel::setDefaultLookAndFeel(KLookAndFeel::GetInstance());
    {
        // Two editors are opened because the release depends on how many are left: closing the
        // first must change nothing, and the second goes at the end of this block.
        auto first = std::make_unique<BaseView>("First", true);
        auto second = std::make_unique<BaseView>("Second", true);
        first.reset();
        // Runs the message loop before checking, since a release is posted and would otherwise not
        // have had its chance to happen too early.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        EXPECT_TRUE(KColour::HasInstance()) << "one editor is still open";
        EXPECT_EQ(BaseView::GetOpenEditorCount(), 1);
    }
    // The release is posted: up to 10 s for the loop to reach it.
    for (int waited = 0; waited < 10000 && KLookAndFeel::HasInstance(); waited += 10)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    // Checked before anything asks for an instance again, because GetInstance would create a new
    // one.
    EXPECT_FALSE(KLookAndFeel::HasInstance());
    EXPECT_FALSE(KColour::HasInstance());
    EXPECT_FALSE(KFont::HasInstance());
    EXPECT_FALSE(KestovaImageManager::HasInstance());
    EXPECT_NE(&juce::LookAndFeel::getDefaultLookAndFeel(), static_cast<juce::LookAndFeel*>(nullptr));
    // Comes last on purpose: it asks for a colour after the release, and the answer is the
    // built-in value and not the 0xFF123456 set above.
    EXPECT_EQ(KColour::GetColour("combobox-bg"), juce::Colour(0xFF050505u)) << "back to the built-in colour";
}

} // namespace
