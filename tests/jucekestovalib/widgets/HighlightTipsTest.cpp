// The sound design tips on a small screen built from GUI XML: the tip's bytes, the highlight
// containers around a knob and around a bordered panel, the overlay that darkens all but the tips,
// and the tips menu with its three shared parameters and Remove All.

#include "basictools/resources/Resources.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/HighlightContainer.h"
#include "jucekestovalib/src/widgets/HighlightMenu.h"
#include "jucekestovalib/src/widgets/HighlightOverlay.h"
#include "jucekestovalib/src/widgets/sliders/HighlightFeatures.h"
#include "jucekestovalib/DeclarativeUI/BuilderTestSupport.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace BuilderTest;
using Kestova::JuceKestovaLib::HighlightContainer;
using Kestova::JuceKestovaLib::HighlightMenu;
using Kestova::JuceKestovaLib::HighlightOverlay;
using Kestova::JuceKestovaLib::HighlightRegion;
using Kestova::JuceKestovaLib::MessagePopup;

// Copies the floats as they lie in memory, four bytes each in the machine's own byte order, so two
// bounds give the 8 bytes of a stored tip.
std::vector<std::uint8_t> Floats(std::initializer_list<float> values)
{
    std::vector<std::uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

// The absence of a tip is itself a valid stored value: both bounds at -1. It differs from bytes
// that can't be read, which are reported as an error.
std::vector<std::uint8_t> NoTip() { return Floats({-1.0f, -1.0f}); }

// ---- The stored tip -------------------------------------------------------------------------------

TEST(HighlightRegion, BytesReadAsATipOnlyWhenTheyHoldTwoOrderedBoundsInsideTheRange)
{
    // NaN compares false with every number, so it could slip through a check written only as
    // comparisons with the ends of the range; it gets a row of its own.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool valid;
        HighlightRegion expected;
        // Only a part of the message, looked for in the rows that must be refused.
        const char* error;
    };
    // Each refused row breaks the rule its message names. For example 0.8 and 0.2 both lie inside
    // 0..1, so only their order is wrong. Equal bounds are accepted. A -1 stands for no tip only
    // when both bounds hold it, so -1 with 0.5 counts as out of range.
    const std::vector<Case> cases = {
        {"a quarter of the travel", Floats({0.5f, 0.75f}), true, {0.5f, 0.75f}, ""},
        {"the whole control", Floats({0.0f, 1.0f}), true, {0.0f, 1.0f}, ""},
        {"no tip", NoTip(), true, {-1.0f, -1.0f}, ""},
        {"a single point", Floats({0.3f, 0.3f}), true, {0.3f, 0.3f}, ""},
        {"seven bytes", std::vector<std::uint8_t>(7, 0), false, {}, "8 bytes, not 7"},
        {"nothing", {}, false, {}, "8 bytes, not 0"},
        {"three floats", Floats({0.1f, 0.2f, 0.3f}), false, {}, "8 bytes, not 12"},
        {"NaN lower", Floats({nan, 0.5f}), false, {}, "not a number"},
        {"infinite upper", Floats({0.2f, inf}), false, {}, "not a number"},
        {"above the range", Floats({0.5f, 1.5f}), false, {}, "outside 0..1"},
        {"below the range", Floats({-0.1f, 0.5f}), false, {}, "outside 0..1"},
        {"one bound unset", Floats({-1.0f, 0.5f}), false, {}, "outside 0..1"},
        {"reversed", Floats({0.8f, 0.2f}), false, {}, "lies above its upper bound"},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto region = HighlightRegion::Decode(c.bytes, error);
        EXPECT_EQ(region.has_value(), c.valid) << c.what;
        if (c.valid) {
            EXPECT_EQ(*region, c.expected) << c.what;
            // Encoding a decoded tip and decoding it again must give the same tip, so that a saved
            // tip survives being loaded.
            EXPECT_EQ(HighlightRegion::Decode(region->Encode(), error), region) << c.what << ": round trip";
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
            // Created after Decode has run, so the log searched below holds what Read writes. Read
            // is the tolerant way in: it turns bad bytes into no tip and logs the name it was
            // given together with the reason from Decode.
            ZephGuiTest::LogCapture log;
            EXPECT_EQ(HighlightRegion::Read(c.bytes, "Cutoff Tip"), HighlightRegion::None()) << c.what;
            EXPECT_TRUE(log.Contains("Cutoff Tip: the sound design tip is ignored: " + error)) << c.what;
        }
    }
    // Fixes the byte layout by itself, lower bound first; a round trip alone would also pass if
    // both directions swapped the bounds.
    EXPECT_EQ(HighlightRegion({0.25f, 0.5f}).Encode(), Floats({0.25f, 0.5f}));
    EXPECT_EQ(HighlightRegion::None().Encode(), NoTip());
}

// ---- The screen -----------------------------------------------------------------------------------

constexpr std::uint32_t kTipsCutoff = 1, kOnParam = 10, kEdit = 11, kHover = 12, kKnobTip = 20, kPanelTip = 21, kFarTip = 22;

// The tips menu refuses to build without a component of this name, and Remove All asks its
// question through it. It starts hidden, so its visibility later tells whether the question was
// asked.
constexpr const char* kPopup = R"(
      <message-popup title="MessagePopup" x="50" y="40" w="300" h="160" hide="1">
        <button title="MessagePopup Title" x="0" y="0" w="300" h="30"/>
        <label title="MessagePopup Message" x="10" y="40" w="280" h="60"/>
        <button title="MessagePopup Buttons 1" x="210" y="120" w="80" h="28"/>
        <button title="MessagePopup Buttons 2" x="120" y="120" w="80" h="28"/>
      </message-popup>)";

// In these entries param names the parameter and title the role it plays for the widget. The three
// containers and the menu all get the same switches, which is how one click in the menu reaches
// every tip.
std::string Shared() { return R"(<multiple_params param="On" title="highlight-on"/><multiple_params param="Edit" title="highlight-edit"/><multiple_params param="Hover" title="highlight-hover"/>)"; }

// The three containers differ in how they show a tip. The first has no highlight-method and wraps
// a knob of type highlight, the second draws a border in its own colour, the third uses none. The
// first also names neither comp nor label, so both must be found from its title. The multi_connect
// carries RemoveAll from the menu to RemoveHighlight of all three.
std::string TipsScreen()
{
    // The pixel probes of the overlay test depend on these coordinates: a point 5 pixels inside a
    // container, such as 15,15 or 155,15, hits the container's own ground and not the component
    // within. The overlay comes first, below its siblings, until it is shown.
    return R"(<rootnode><components x="0" y="0" w="400" h="300" bg-color="FF808080">
      <highlight_overlay title="Highlight Overlay" x="0" y="0" w="400" h="300" bg-color="C0000000" leds="Led"/>
      <highlightcontainer title="Cutoff bg" x="10" y="10" w="100" h="100">
        )" + Shared() + R"(<multiple_params param="KnobTip" title="highlighted-region"/>
        <slider view="softknob" type="highlight" title="Cutoff" param="Cutoff" x="20" y="10" w="60" h="60">
          <multiple_params param="KnobTip" title="highlighted-region"/><multiple_params param="Edit" title="highlight-edit"/>
          <multiple_params param="On" title="highlight-on"/><multiple_params param="Hover" title="highlight-hover"/>
        </slider>
        <label title="Cutoff Text" x="0" y="76" w="100" h="20" text="CUTOFF" text-color="FFC0C0C0"/>
      </highlightcontainer>
      <highlightcontainer title="Panel Tip" x="150" y="10" w="100" h="100" comp="Panel" label="" highlight-method="border" highlight-color="FF00FFFF">
        )" + Shared() + R"(<multiple_params param="PanelTip" title="highlighted-region"/>
        <smartcomponent title="Panel" x="10" y="10" w="80" h="80" bg-color="FF404040"/>
      </highlightcontainer>
      <highlightcontainer title="Far Tip" x="280" y="10" w="100" h="100" comp="Far" label="" highlight-method="none">
        )" + Shared() + R"(<multiple_params param="FarTip" title="highlighted-region"/>
        <smartcomponent title="Far" x="10" y="10" w="80" h="80" bg-color="FF404040"/>
      </highlightcontainer>
      <smartcomponent title="Led" x="10" y="250" w="20" h="20" bg-color="FFFF0000"/>
      <button title="Tips Preview" x="300" y="250" w="60" h="24" text="PREVIEW"/>
      <highlightmenu title="Tips Menu" x="220" y="250" w="60" h="24" text="TIPS" button="Tips Preview">
        )" + Shared() + R"(
      </highlightmenu>)" + kPopup + R"(
    </components>
    <actions>
      <multi_connect title="remove all" signal="RemoveAll" slot="RemoveHighlight">
        <src name="Tips Menu"/><dest name="Cutoff bg"/><dest name="Panel Tip"/><dest name="Far Tip"/>
      </multi_connect>
    </actions></rootnode>)";
}

// Gives each test a fresh parameter table, an empty root and a builder; a test builds its own
// screen, since some change the XML first.
class Tips : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The edit button's glyph comes from the product's icon font.
        Kestova::Resources::GetInstance()->AddNewResourcesPath(std::string(ZEPH_RESOURCES_DIR) + "/");
        // The knob starts at 0.5, the value from which the first created tip is measured.
        parameters.Add(kTipsCutoff, {"Cutoff", {}, 0.5f, 0.5f});
        parameters.Add(kOnParam, {"On", {"Off", "On"}, 0.0f, 0.0f});
        parameters.Add(kEdit, {"Edit", {"Off", "On"}, 0.0f, 0.0f});
        parameters.Add(kHover, {"Hover", {"Off", "On"}, 0.0f, 0.0f});
        // A tip parameter carries its 8 bytes as data and not in its float value. All three start
        // as no tip, which is valid data, so building the screen has nothing to refuse. Writing
        // the first element as a pair gives the list its type.
        for (auto [id, name] : {std::pair{kKnobTip, "KnobTip"}, {kPanelTip, "PanelTip"}, {kFarTip, "FarTip"}}) {
            ParameterTable::Parameter p{name, {}, 0.0f, 0.0f};
            p.mDataSize = 8;
            p.mData = NoTip();
            parameters.Add(id, p);
        }
        root.setSize(400, 300);
    }
    // The menu runner is static and so outlives the fixture, while the one set by Choose captures
    // this. Without the reset, a menu opened in a later test would call into a destroyed object.
    void TearDown() override { HighlightMenu::SetMenuRunner({}); }

    bool Build(const std::string& text)
    {
        // The builder reads from a path, so the text is written to a file first. On false the
        // reason is in GetLastError, which the tests print.
        return builder.BuildUI(files.Write("tips.xml", text), "", false);
    }
    template <typename T>
    T* Find(const std::string& name)
    {
        // The cast gives null when the component is of another type than asked for, so the tests
        // assert the pointer before using it.
        return dynamic_cast<T*>(builder.FindComponent(name));
    }
    void Set(std::uint32_t id, float value) { parameters.SetFromOutside(id, value); }
    // A tip written from outside (a preset load), as the host's controller tells the views.
    void SetTip(std::uint32_t id, const std::vector<std::uint8_t>& bytes)
    {
        // The string is built from a pair of iterators and keeps its full length; a bound of 0.0
        // is four zero bytes, which a C string would cut off.
        parameters.SetDataFromOutside(id, std::string(bytes.begin(), bytes.end()));
    }
    // Refers to the live bytes in the table, so every call shows the current state. The id must be
    // registered, as the result of Find is used unchecked.
    std::vector<std::uint8_t>& Tip(std::uint32_t id) { return parameters.Find(id)->mData; }
    // Chooses `item` in the next menu the tips menu opens.
    void Choose(int item)
    {
        // Takes the place of showing the menu: it records the entries as text and returns the
        // chosen item at once. It stays in force until the next Choose, so two clicks in a row get
        // the same answer; the Remove All steps use this.
        HighlightMenu::SetMenuRunner([this, item](juce::PopupMenu& menu, juce::Component&) {
            shownMenus.push_back(MenuText(menu));
            return item;
        });
    }
    static std::string MenuText(juce::PopupMenu& menu)
    {
        // Each entry ends with a bar and a ticked one carries a mark before it, as in "Show Tips
        // [x]|", so a test can compare the whole menu as one string.
        std::string text;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
            const juce::PopupMenu::Item& item = it.getItem();
            text += item.isSeparator ? std::string("---") : item.text.toStdString();
            if (item.isTicked)
                text += " [x]";
            text += "|";
        }
        return text;
    }

    // The builder holds on to the table and the root, so it is declared after them and is
    // destroyed before them.
    ParameterTable parameters;
    GuiFiles files;
    SmartComponent root{"View Component"};
    TestBuilder builder{parameters, &root};
    std::vector<std::string> shownMenus;
};

// One long session: every step starts from the tips, the pointer state and the switches left by
// the step before, so steps can't be reordered or removed alone.
TEST_F(Tips, InEditModeTheEditButtonCreatesTheKnobsQuarterAndThePanelsWholeTipAndRemoveAllClearsBoth)
{
    ASSERT_TRUE(Build(TipsScreen())) << builder.GetLastError();
    auto* knob = Find<HighlightContainer>("Cutoff bg");
    auto* panel = Find<HighlightContainer>("Panel Tip");
    auto* menu = Find<HighlightMenu>("Tips Menu");
    ASSERT_TRUE(knob && panel && menu);
    EXPECT_EQ(knob->GetCompName(), "Cutoff") << "the name without \" bg\"";
    ASSERT_NE(knob->GetLabel(), nullptr) << "\"Cutoff Text\" found as the label";
    EXPECT_FALSE(knob->GetEditButton().isVisible());

    // (Advanced) Edit Tips turns edit mode and the tips on.
    Choose(HighlightMenu::kEditTips);
    ZephGuiTest::MouseEventBuilder press(*menu);
    press.Click(10, 10);
    ASSERT_EQ(shownMenus.size(), 1u);
    // The text is taken before the choice acts, so nothing is ticked yet, although both switches
    // are on right after.
    EXPECT_EQ(shownMenus[0], "Sound Design Tips|Show Tips|(Advanced) Edit Tips|---|Remove All|");
    EXPECT_EQ(parameters.Find(kEdit)->mValue, 1.0f);
    EXPECT_EQ(parameters.Find(kOnParam)->mValue, 1.0f);

    // Without a tip the edit button shows only while the pointer is over the container.
    EXPECT_FALSE(knob->GetEditButton().isVisible());
    // The events are passed straight to the component's handlers. The pointer state is therefore
    // only what the test has sent, and has to be set and ended by hand.
    ZephGuiTest::MouseEventBuilder over(*knob);
    knob->mouseEnter(over.At(50, 50).Build());
    EXPECT_TRUE(knob->IsHovered());
    EXPECT_TRUE(knob->GetEditButton().isVisible());
    // The pointer is over the button as it is clicked (a button takes a release only then).
    knob->GetEditButton().SetForcedHighlight(true);
    panel->GetEditButton().SetForcedHighlight(true);
    ZephGuiTest::MouseEventBuilder edit(knob->GetEditButton());
    edit.Click(5, 5);
    // The knob stands at 0.5, so the tip runs from 0.5 to 0.5 + 0.25 = 0.75.
    EXPECT_EQ(Tip(kKnobTip), Floats({0.5f, 0.75f})) << "a quarter of the travel from the knob's value";
    EXPECT_TRUE(knob->GetEditButton().GetToggleState());
    EXPECT_TRUE(knob->IsShownAsTip());
    // The point 200,200 is outside the container of 100 by 100. The button now stays because of
    // the tip, not the pointer.
    knob->mouseExit(over.At(200, 200).Build());
    EXPECT_TRUE(knob->GetEditButton().isVisible()) << "a tip keeps its edit button in edit mode";

    panel->mouseEnter(ZephGuiTest::MouseEventBuilder(*panel).At(50, 50).Build());
    ZephGuiTest::MouseEventBuilder(panel->GetEditButton()).Click(5, 5);
    EXPECT_EQ(Tip(kPanelTip), Floats({0.0f, 1.0f})) << "a control without a travel gets the whole range";
    EXPECT_EQ(panel->GetComp()->GetBorderColour(), juce::Colour(0xFF00FFFFu)) << "highlighted in its colour";
    // Clicking again removes it; the border goes back to transparent white.
    ZephGuiTest::MouseEventBuilder(panel->GetEditButton()).Click(5, 5);
    EXPECT_EQ(Tip(kPanelTip), NoTip());
    EXPECT_EQ(panel->GetComp()->GetBorderColour(), juce::Colour(0x00FFFFFFu));
    ZephGuiTest::MouseEventBuilder(panel->GetEditButton()).Click(5, 5);
    ASSERT_EQ(Tip(kPanelTip), Floats({0.0f, 1.0f}));

    // A knob at 0.9 gets [0.9, 1].
    SetTip(kKnobTip, NoTip());
    // The tip is cleared first because a click on an existing tip would remove it instead of
    // making a new one.
    Set(kTipsCutoff, 0.9f);
    // The toggle follows the stored bytes, also when they change from outside and not by a click.
    EXPECT_FALSE(knob->GetEditButton().GetToggleState());
    // The pointer left the knob further up and the tip is gone, so it must enter again to bring
    // the edit button back.
    knob->mouseEnter(over.At(50, 50).Build());
    edit.Click(5, 5);
    // 0.9 + 0.25 would be 1.15, past the end of the travel, so the upper bound stops at 1.
    EXPECT_EQ(Tip(kKnobTip), Floats({0.9f, 1.0f}));

    // Remove All asks; Cancel keeps the tips, Ok clears every container.
    auto* popup = Find<MessagePopup>("MessagePopup");
    ASSERT_NE(popup, nullptr);
    Choose(HighlightMenu::kRemoveAll);
    press.Click(10, 10);
    // The tick shows that edit mode is still on since the first choice; back() is the menu opened
    // by the click just above.
    EXPECT_NE(shownMenus.back().find("(Advanced) Edit Tips [x]"), std::string::npos) << shownMenus.back();
    ASSERT_TRUE(popup->isVisible());
    // Index 1 is Cancel and index 0 is Ok. The popup's click handler is called directly, and the
    // event passed along is just one at hand.
    popup->onSmartComponentClicked(popup->GetButton(1), press.Build());
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(Tip(kKnobTip), Floats({0.9f, 1.0f}));
    EXPECT_EQ(Tip(kPanelTip), Floats({0.0f, 1.0f}));
    // Opens the menu once more; Remove All is still the runner's answer.
    press.Click(10, 10);
    popup->onSmartComponentClicked(popup->GetButton(0), press.Build());
    EXPECT_EQ(Tip(kKnobTip), NoTip());
    EXPECT_EQ(Tip(kPanelTip), NoTip());
    // This container had no tip to begin with; removing must leave the two -1 bounds and not some
    // other bytes.
    EXPECT_EQ(Tip(kFarTip), NoTip());
    EXPECT_FALSE(knob->GetEditButton().GetToggleState());

    // Edit Tips again leaves edit mode and keeps the tips shown; Show Tips then hides them.
    Choose(HighlightMenu::kEditTips);
    press.Click(10, 10);
    // Entering edit mode switched both parameters on, but leaving it clears only the edit one;
    // hiding the tips takes a choice of its own.
    EXPECT_EQ(parameters.Find(kEdit)->mValue, 0.0f);
    EXPECT_EQ(parameters.Find(kOnParam)->mValue, 1.0f);
    Choose(HighlightMenu::kShowTips);
    press.Click(10, 10);
    EXPECT_EQ(parameters.Find(kOnParam)->mValue, 0.0f);
}

// The tips-shown switch stays off in this test, so whatever shows is due to the preview alone.
TEST_F(Tips, ThePreviewButtonDrivesTheHoverParameterAndTheContainersReportTheirTipsOnce)
{
    ASSERT_TRUE(Build(TipsScreen())) << builder.GetLastError();
    auto* knob = Find<HighlightContainer>("Cutoff bg");
    auto* preview = Find<SmartComponent>("Tips Preview");
    ASSERT_TRUE(knob && preview);
    SetTip(kKnobTip, Floats({0.2f, 0.4f}));
    std::vector<int> reported;
    // The entry hands out the signal as an untyped holder. The cast below must name the exact
    // signal type, or boost throws.
    Kestova::JuceKestovaLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(knob->GetSignal("HasHighlight", entry));
    // Connected after the tip is stored, so the record starts with the preview and not with the
    // arrival of the tip.
    boost::any_cast<Signal<void(int)>*>(entry.mHolder)->connect([&](int shown) { reported.push_back(shown); });

    ZephGuiTest::MouseEventBuilder at(*preview);
    preview->mouseEnter(at.At(5, 5).Build());
    EXPECT_EQ(parameters.Find(kHover)->mValue, 1.0f);
    // The whole list is compared, so a second report of the same state would fail here.
    EXPECT_EQ(reported, std::vector<int>({1}));
    EXPECT_EQ(knob->GetBackgroundColour(), juce::Colour(HighlightContainer::kPreviewBackground));
    EXPECT_EQ(knob->GetCornerFlags(), 0) << "the previewed tip's ground is square";
    EXPECT_TRUE(knob->IsTipHighlighted());
    preview->mouseExit(at.At(-5, -5).Build());
    EXPECT_EQ(parameters.Find(kHover)->mValue, 0.0f);
    EXPECT_EQ(knob->GetBackgroundColour().getAlpha(), 0);
    // The flags hold one bit per corner, so 15 means all four and 0 none.
    EXPECT_EQ(knob->GetCornerFlags(), 15) << "clear, with all four corners rounded";
    EXPECT_EQ(reported, std::vector<int>({1, 0}));
    EXPECT_FALSE(knob->IsTipHighlighted()) << "tips off: nothing shows without the preview";
    // A click on the preview button with the tips off ends the preview at once.
    preview->mouseEnter(at.At(5, 5).Build());
    // Makes sure that the preview is on before the click; otherwise the final check for 0 would
    // prove nothing.
    ASSERT_EQ(parameters.Find(kHover)->mValue, 1.0f);
    preview->SetForcedHighlight(true);
    at.Click(5, 5);
    // No mouseExit has been sent, so it is the click that ended the preview.
    EXPECT_EQ(parameters.Find(kHover)->mValue, 0.0f);
}

// Which parameters show a tip: the tips-shown switch or the preview; a hover-only container only
// the preview, unless edit mode is on. A shown tip tints the caption towards the highlight colour.
TEST_F(Tips, AHoverOnlyTipShowsOnlyInThePreviewOrInEditModeAndAShownTipTintsItsCaption)
{
    std::string screen = TipsScreen();
    // Has to match the text in TipsScreen letter for letter. If it doesn't, find returns npos and
    // replace throws, so a change to the screen can't silently turn this into a test of the plain
    // container.
    const std::string plain = R"(title="Far Tip" x="280" y="10" w="100" h="100" comp="Far" label="" highlight-method="none")";
    screen.replace(screen.find(plain), plain.size(),
                   R"(title="Far Tip" x="280" y="10" w="100" h="100" comp="Far" label="" highlight-method="none" hover-only="1")");
    ASSERT_TRUE(Build(screen)) << builder.GetLastError();
    auto* knob = Find<HighlightContainer>("Cutoff bg");
    auto* far = Find<HighlightContainer>("Far Tip");
    ASSERT_TRUE(knob && far && knob->GetLabel());
    SetTip(kKnobTip, Floats({0.2f, 0.4f}));
    SetTip(kFarTip, Floats({0.0f, 1.0f}));
    const juce::Colour caption(0xFFC0C0C0u);
    // The proportion counts the second colour: the tint is four fifths highlight colour and one
    // fifth of the caption's own.
    const juce::Colour tinted = juce::Colour(HighlightContainer::kHighlightColour).interpolatedWith(caption, 0.2f);
    struct Case
    {
        float on, edit, hover;
        bool knobShown, farShown;
    };
    // The knob's tip shows with on or hover. The hover-only one shows with hover, or with on and
    // edit together: {1, 0, 0} leaves it hidden, {1, 1, 0} shows it. Edit alone, {0, 1, 0}, shows
    // neither.
    const Case cases[] = {
        {0, 0, 0, false, false}, {1, 0, 0, true, false}, {0, 0, 1, true, true},
        {1, 1, 0, true, true},   {0, 1, 0, false, false},
    };
    // The rows run on one screen, so each also tests the change from the row before; the last one
    // has to take back the tint that the fourth applied.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "on " << c.on << ", edit " << c.edit << ", hover " << c.hover);
        Set(kOnParam, c.on);
        Set(kEdit, c.edit);
        Set(kHover, c.hover);
        EXPECT_EQ(knob->IsTipHighlighted(), c.knobShown);
        EXPECT_EQ(far->IsTipHighlighted(), c.farShown);
        EXPECT_EQ(knob->GetLabel()->GetTextColour(), c.knobShown ? tinted : caption);
    }
}

// A caption that is a button takes the tint as the colour of its off look, which its own repaints
// keep; the shown tip ending gives it back its own off colour.
TEST_F(Tips, AButtonCaptionKeepsTheTintThroughItsRepaints)
{
    std::string screen = TipsScreen();
    // As above, this must repeat the label's line in TipsScreen exactly, or the replacement
    // throws.
    const std::string label = R"(<label title="Cutoff Text" x="0" y="76" w="100" h="20" text="CUTOFF" text-color="FFC0C0C0"/>)";
    screen.replace(screen.find(label), label.size(),
                   R"(<button title="Cutoff Text" x="0" y="76" w="100" h="20" text="CUTOFF" text-color="FFC0C0C0"/>)");
    ASSERT_TRUE(Build(screen)) << builder.GetLastError();
    auto* knob = Find<HighlightContainer>("Cutoff bg");
    ASSERT_TRUE(knob != nullptr && knob->GetLabel() != nullptr);
    // The container accepts any component named after it as its label; the cast confirms that the
    // swapped XML really gave a button.
    auto* button = dynamic_cast<Kestova::JuceKestovaLib::Button*>(knob->GetLabel());
    ASSERT_NE(button, nullptr);
    SetTip(kKnobTip, Floats({0.2f, 0.4f}));
    const juce::Colour caption(0xFFC0C0C0u);
    const juce::Colour tinted = juce::Colour(HighlightContainer::kHighlightColour).interpolatedWith(caption, 0.2f);
    Set(kOnParam, 1.0f);
    ASSERT_TRUE(knob->IsTipHighlighted());
    // The tint is looked for in the off colour because that is where the button takes its text
    // colour from when it repaints. A tint set only on the current text colour would be lost at
    // the next paint.
    EXPECT_EQ(button->GetOffTextColour(), tinted);
    (void)ZephGuiTest::Snapshot(*button);
    EXPECT_EQ(button->GetTextColour(), tinted) << "still tinted after a repaint";
    Set(kOnParam, 0.0f);
    // The original colour must come back in both places, the off look and the text drawn now.
    EXPECT_EQ(button->GetOffTextColour(), caption);
    EXPECT_EQ(button->GetTextColour(), caption);
}

TEST_F(Tips, TheOverlayDarkensAllButTheShowingTipsAndItsLeds)
{
    ASSERT_TRUE(Build(TipsScreen())) << builder.GetLastError();
    auto* overlay = Find<HighlightOverlay>("Highlight Overlay");
    auto* far = Find<HighlightContainer>("Far Tip");
    ASSERT_TRUE(overlay && far);
    // The overlay collects the three containers of the screen by itself; the XML gives it only the
    // LED.
    EXPECT_EQ(overlay->GetContainers().size(), 3u);
    // On the desktop, so that its components are showing.
    root.addToDesktop(0);
    root.setVisible(true);
    // Hidden first, so that the picture taken below is a baseline without darkening to compare
    // each probe with.
    overlay->Hide("");
    EXPECT_FALSE(overlay->isAlwaysOnTop());
    const juce::Image plain = ZephGuiTest::Snapshot(root);
    overlay->Show("");
    EXPECT_TRUE(overlay->isAlwaysOnTop()) << "shown above its siblings";
    // The overlay's black at alpha 0xC0 leaves a quarter of every channel.
    const auto probe = [&](const char* what, int x, int y, bool dark) {
        // Takes a new snapshot for each probe, so a probe shows the effect of the step just before
        // it. Undarkened points must match the baseline exactly.
        const juce::Colour before = plain.getPixelAt(x, y);
        const juce::Colour c = ZephGuiTest::Snapshot(root).getPixelAt(x, y);
        // The limit of a third leaves room for rounding: on the grey ground, 128 per channel falls
        // to about 32, a sum near 96 against a limit of 128.
        if (dark)
            EXPECT_LE(c.getRed() + c.getGreen() + c.getBlue(), (before.getRed() + before.getGreen() + before.getBlue()) / 3)
                << what << " at " << x << "," << y << ": " << c.toDisplayString(false).toStdString();
        else
            EXPECT_EQ(c, before) << what << " at " << x << "," << y << ": " << c.toDisplayString(false).toStdString();
    };
    // No tip: the whole area is dark but the LED.
    probe("the knob's container", 15, 15, true);
    probe("the ground", 200, 200, true);
    probe("the LED", 20, 260, false);
    // The test does not switch the tips on, so the holes below come from the stored tips and not
    // from a highlight being drawn.
    SetTip(kKnobTip, Floats({0.2f, 0.4f}));
    SetTip(kFarTip, Floats({0.0f, 1.0f}));
    probe("the tipped knob's container", 15, 15, false);
    probe("the tipped far container", 285, 15, false);
    probe("the panel without a tip", 155, 15, true);
    probe("the ground", 200, 200, true);
    // The holes lie inside the area, so its outer bounds are still the full overlay.
    EXPECT_EQ(overlay->GetFilledArea().getBounds(), juce::Rectangle<int>(0, 0, 400, 300));
    // A hidden container with a tip leaves no hole.
    far->setVisible(false);
    probe("the hidden far container's place", 285, 15, true);
    // Bytes that are no tip leave no hole either.
    SetTip(kKnobTip, Floats({0.5f, 2.0f}));
    // The upper bound 2.0 is outside 0..1, so the bytes read as no tip and the hole that the valid
    // tip had opened closes again.
    probe("a knob whose tip is out of range", 15, 15, true);
    overlay->Hide("");
    // The ground is probed because it is the same as in the baseline; the far container is hidden
    // by now.
    probe("the ground without the overlay", 200, 200, false);
    root.removeFromDesktop();
}

TEST_F(Tips, BuildErrorsNameWhatIsWrong)
{
    // Building blocks for the faulty screens. Each case leaves out or spoils one thing and
    // supplies what is checked before it, so that the build gets as far as the expected error.
    const std::string tip = "<multiple_params param=\"FarTip\" title=\"highlighted-region\"/>";
    const std::string overlay = R"(<highlight_overlay title="Highlight Overlay" x="0" y="0" w="400" h="300"/>)";
    const std::string far = R"(<smartcomponent title="Far" x="0" y="0" w="10" h="10"/>)";
    struct Case
    {
        const char* what;
        // Goes inside the components element of a small document put together in the loop below.
        std::string components;
        const char* error;
    };
    // The LED list is split at commas: Far is found, the empty piece is skipped and " Led" keeps
    // its space, hence the two spaces in the message. Parameter numbers count from 0 in the order
    // on, edit, hover, region, so a missing region is 3 and a missing hover is 2. Without a
    // highlight-method the comp must be highlightable, which a plain smartcomponent isn't. A
    // button named only by a predefined style does not count as given.
    const std::vector<Case> cases = {
        {"a misnamed overlay", R"(<highlight_overlay title="SD Tips Overlay" x="0" y="0" w="10" h="10"/>)",
         "highlight_overlay: must be named Highlight Overlay"},
        {"an unknown LED", R"(<highlight_overlay title="Highlight Overlay" x="0" y="0" w="10" h="10" leds="Far,, Led"/>)" + far,
         "highlight_overlay: component  Led not found."},
        {"no overlay", "<highlightcontainer title=\"Far bg\" x=\"0\" y=\"0\" w=\"50\" h=\"50\">" + Shared() + tip + far +
                           "</highlightcontainer>",
         "highlightcontainer: can't find component \"Highlight Overlay\""},
        {"no region", overlay + "<highlightcontainer title=\"Far bg\" x=\"0\" y=\"0\" w=\"50\" h=\"50\">" + Shared() +
                          far + "</highlightcontainer>",
         "Far bg: Missing required parameter 3."},
        {"a method in the wrong case", overlay + "<highlightcontainer title=\"Far bg\" x=\"0\" y=\"0\" w=\"50\" h=\"50\" "
                                                 "highlight-method=\"Border\">" + Shared() + tip + far +
                                           "</highlightcontainer>",
         "Far bg: highlight-method unknown: Border"},
        {"no comp", overlay + "<highlightcontainer title=\"Gone bg\" x=\"0\" y=\"0\" w=\"50\" h=\"50\">" + Shared() + tip +
                        far + "</highlightcontainer>",
         "HighlightContainer: can't find component 'Gone'"},
        {"a plain comp for the knob method",
         overlay + "<highlightcontainer title=\"Far bg\" x=\"0\" y=\"0\" w=\"50\" h=\"50\">" + Shared() + tip + far +
             "</highlightcontainer>",
         "HighlightContainer: comp 'Far' is not highlightable."},
        {"a menu without its button", "<highlightmenu title=\"M\" x=\"0\" y=\"0\" w=\"20\" h=\"20\">" + Shared() +
                                          "</highlightmenu>",
         "M: Attribute (button) required not defined"},
        {"a menu whose button only its style names",
         "<highlightmenu title=\"M\" predefined-style=\"menu\" x=\"0\" y=\"0\" w=\"20\" h=\"20\">" + Shared() +
             "</highlightmenu>",
         "M: Attribute (button) required not defined"},
        {"a menu without its hover parameter",
         R"(<highlightmenu title="M" x="0" y="0" w="20" h="20" button="B"><multiple_params param="On" title="highlight-on"/><multiple_params param="Edit" title="highlight-edit"/></highlightmenu>)",
         "M: Missing required parameter 2."},
        {"a menu without the message popup",
         "<highlightmenu title=\"M\" x=\"0\" y=\"0\" w=\"20\" h=\"20\" button=\"B\">" + Shared() + "</highlightmenu>",
         "Mandatory component MessagePopup not found"},
    };
    for (const Case& c : cases) {
        // A new root and builder for each case, so that nothing left by a failed build reaches the
        // next one. Only the parameter table is shared.
        SmartComponent caseRoot("View Component");
        caseRoot.setSize(400, 300);
        TestBuilder caseBuilder(parameters, &caseRoot);
        // Every document defines the style named menu, but just one case refers to it.
        const std::string path = files.Write("errors.xml", "<rootnode><predefined-styles><predefined-style title=\"menu\" "
                                                               "button=\"B\"/></predefined-styles>"
                                                               "<components x=\"0\" y=\"0\" w=\"400\" h=\"300\">" +
                                                               c.components + "</components></rootnode>");
        EXPECT_FALSE(caseBuilder.BuildUI(path, "", false)) << c.what;
        // Searches for the message as a part of the last error, so text around it does not matter.
        EXPECT_NE(caseBuilder.GetLastError().find(c.error), std::string::npos)
            << c.what << ": " << caseBuilder.GetLastError();
    }
}

} // namespace
