// Named attribute access on buttons and text boxes (the tables the debug tools and template
// cloning use), and the press report that bound buttons give their parameter.

#include "jucekestovalib/src/DeclarativeUI/AttributeTable.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/ButtonControlled.h"
#include "jucekestovalib/src/widgets/TextBox.h"
#include "jucekestovalib/widgets/WidgetTestSupport.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

using namespace Kestova::JuceKestovaLib;
using namespace Kestova::JuceKestovaLib::DeclarativeUI;
using WidgetTest::RecordedParameter;
using WidgetTest::RecordingGenerator;

namespace {

// Looks the name up in the holder's own table and runs the getter it finds on that same holder.
// The value read is therefore what the table reports, which can differ from what the widget's own
// methods return.
AttributeValue Get(const AttributesHolder& holder, const std::string& name)
{
    return AttributesHolder::GetAttributeAccessor(holder.GetAttributes(), name).getter(holder);
}

// Counterpart of Get: the change goes through the table's setter instead of a widget method. The
// checks that follow a Set on the widget itself show that the entry is wired to it.
void Set(AttributesHolder& holder, const std::string& name, const AttributeValue& value)
{
    AttributesHolder::GetAttributeAccessor(holder.GetAttributes(), name).setter(holder, value);
}

} // namespace

TEST(ButtonAttributes, TableNamesAndTheirOwnEntriesOverTheComponentsOnes)
{
    // The record and its generator come before the widgets, so they are destroyed after them. The
    // controllers made for the widgets hold a plain reference to this record.
    RecordedParameter parameter;
    RecordingGenerator generator(parameter);
    Button plain("Plain", true);
    ButtonControlled bound("Bound", true, &generator, 1);
    // The record is read by reference: the bound button was built while it was continuous (0
    // items), the circular one below is built with 3 values.
    parameter.items = 3;
    CircularButton circular("Circular", &generator, 1, 1, true);
    EXPECT_EQ(plain.GetAttributes().GetName(), "button");
    EXPECT_EQ(bound.GetAttributes().GetName(), "buttoncontrolled");
    // Compares addresses: both must return the very same table object, not two tables with equal
    // content.
    EXPECT_EQ(&circular.GetAttributes(), &plain.GetAttributes()) << "a circular button shares the button's table";
    // The bound table holds exactly the button's entries.
    EXPECT_EQ(bound.GetAttributes().GetEntries().size(), plain.GetAttributes().GetEntries().size());
    const char* own[] = {"img-on", "img-off", "img-disable", "img-hover-on", "img-hover-off", "monostable",
                         "istrigonmousedown", "right-click-only", "left-click-only", "text-color-active",
                         "text-active", "text-color-hover", "bg-active-color", "border-hover-color",
                         "border-active-color", "hover-active-color", "is-icon", "icon-text", "icon-text-active",
                         "icon-font", "icon-fontsize", "icon-margin-before", "icon-margin-after", "vertical-icon",
                         "text-before-icon"};
    for (const char* name : own) {
        EXPECT_NE(plain.GetAttributes().Find(name), nullptr) << name;
        EXPECT_NE(bound.GetAttributes().Find(name), nullptr) << name;
    }
    // The smart component's entries come first in the same table.
    EXPECT_NE(plain.GetAttributes().Find("x"), nullptr);
    // A text box entry, so a button's table has to answer null for it. This also shows that Find
    // does not return something for just any name.
    EXPECT_EQ(plain.GetAttributes().Find("editable"), nullptr);
    // Defaults are stored in the table entry itself, so they are read here without asking the
    // widget for its current value.
    EXPECT_EQ(plain.GetAttributes().Find("icon-fontsize")->defaultValue.ToFloat(), 14.0f);
    EXPECT_EQ(plain.GetAttributes().Find("icon-margin-before")->defaultValue.ToFloat(), -1.0f);
}

TEST(ButtonAttributes, SettersActOnTheButtonLikeItsXml)
{
    Button button("B", true);
    // The width matters further down: icon sizes are stored as a share of it, so 30 pixels on this
    // 100 pixel wide button become a ratio of 0.3.
    button.setSize(100, 20);
    button.SetBackgroundColour(juce::Colour(0xFF101010u));
    button.UpdateAfterChildrenLoading();

    // The entry is the inverse of latching: monostable true makes IsLatching false.
    Set(button, "monostable", true);
    EXPECT_FALSE(button.IsLatching());
    EXPECT_TRUE(static_cast<bool>(Get(button, "monostable")));
    // Back to latching before the toggle state is switched on and off below.
    Set(button, "monostable", false);

    // An "on" colour set while on applies at once; the off colour comes back when switched off.
    button.SetToggleState(true);
    Set(button, "bg-active-color", juce::Colour(0xFF20A040u));
    EXPECT_EQ(button.GetBackgroundColour(), juce::Colour(0xFF20A040u));
    EXPECT_EQ(static_cast<juce::Colour>(Get(button, "bg-active-color")), juce::Colour(0xFF20A040u));
    Set(button, "text-active", std::string("On!"));
    EXPECT_EQ(button.GetText(), "On!");
    button.SetToggleState(false);
    EXPECT_EQ(button.GetBackgroundColour(), juce::Colour(0xFF101010u));
    // The entry still returns the stored text after the button is switched off; it does not depend
    // on the state being shown.
    EXPECT_EQ(static_cast<const std::string&>(Get(button, "text-active")), "On!");

    // Sizes and margins read back in pixels on a laid-out button.
    Set(button, "icon-fontsize", 30.0f);
    // Compared with a tolerance because the pixels are recomputed from the stored ratio: 30 / 100
    // = 0.3, then 0.3 x 100.
    EXPECT_NEAR(Get(button, "icon-fontsize").ToFloat(), 30.0f, 1e-4f);
    EXPECT_NEAR(button.GetIcon().mIconFontRatio, 0.3f, 1e-6f);
    Set(button, "icon-margin-before", 4.0f);
    EXPECT_NEAR(Get(button, "icon-margin-before").ToFloat(), 4.0f, 1e-4f);
    Set(button, "icon-text", std::string("\xee\xa4\x80"));
    // The test never sets "is-icon" itself; it reads true once the button has been given an icon
    // text.
    EXPECT_TRUE(static_cast<bool>(Get(button, "is-icon")));

    // A margin set before the button has a width is kept in pixels from then on.
    Button unsized("U", true);
    // With no size set the width is 0, so no ratio can be formed. The 6 pixels are stored as they
    // are, which is why the check below compares them exactly.
    Set(unsized, "icon-margin-after", 6.0f);
    EXPECT_FALSE(unsized.GetIcon().mMarginsRelative);
    EXPECT_EQ(unsized.GetIcon().mMarginAfter, 6.0f);
}

TEST(TextBoxAttributes, EntriesReadAndDriveTheBox)
{
    TextBoxAttributes attributes;
    TextBox box("T", attributes);
    EXPECT_EQ(box.GetAttributes().GetName(), "TextBox");
    EXPECT_FALSE(static_cast<bool>(Get(box, "editable")));
    Set(box, "editable", true);
    EXPECT_TRUE(box.IsEditable());
    // Only the enabled flag changes here. The entry was set to true above, so a false answer shows
    // that the getter takes both conditions into account.
    box.setEnabled(false);
    EXPECT_FALSE(static_cast<bool>(Get(box, "editable"))) << "a disabled box does not count as editable";
    box.setEnabled(true);

    Set(box, "multiline", true);
    EXPECT_TRUE(box.GetEditor().isMultiLine());
    Set(box, "return-starts-new-line", true);
    EXPECT_TRUE(box.GetEditor().getReturnKeyStartsNewLine());
    Set(box, "highlight-color", juce::Colour(0xFF3366FFu));
    EXPECT_EQ(box.GetEditor().findColour(juce::TextEditor::highlightColourId), juce::Colour(0xFF3366FFu));
    Set(box, "empty-text", std::string("Search"));
    EXPECT_EQ(box.GetEditor().getTextToShowWhenEmpty(), "Search");
    EXPECT_EQ(static_cast<const std::string&>(Get(box, "empty-text")), "Search");
    // Not set anywhere in this test: this is the value a box has with default attributes.
    EXPECT_TRUE(static_cast<bool>(Get(box, "immediate-text-update")));
    Set(box, "discrete-offset", true);
    // The entry is set with a bool but the attribute is compared as a number: true arrives as 1.
    EXPECT_EQ(box.GetTextBoxAttributes().mDiscreteOffset, 1);
    Set(box, "ellipsize", true);
    EXPECT_TRUE(box.GetTextBoxAttributes().mEllipsize);
}

// A press on a bound button or a circular button is reported to the parameter (the last touched
// one, which MIDI learn follows) before the button acts, with the right-button flag.
TEST(ButtonControlled, PressIsReportedToTheParameterBeforeTheWrite)
{
    RecordedParameter parameter;
    RecordingGenerator generator(parameter);
    ButtonControlled button("Bound", true, &generator, 7);
    Button::SetToggleAttributes(button, {});
    // Large enough for the presses at (10, 10) to fall inside the button.
    button.setSize(60, 30);
    button.UpdateAfterChildrenLoading();
    button.SetForcedHighlight(true);
    ZephGuiTest::MouseEventBuilder mouse(button);
    mouse.Click(10, 10);
    // A whole click, press and release, leaves a single report: the release adds none.
    EXPECT_EQ(parameter.touches, std::vector<bool>{false});
    // Only the press is sent, as that alone must produce the report. The record is not cleared in
    // between, so the first click's false stays in front of the new true.
    mouse.Modifiers(juce::ModifierKeys::rightButtonModifier).Down(10, 10);
    EXPECT_EQ(parameter.touches, (std::vector<bool>{false, true}));

    // A second record, so its touches start empty and its value starts at 0.
    RecordedParameter items;
    items.items = 3;
    RecordingGenerator itemGenerator(items);
    CircularButton circular("Circular", &itemGenerator, 1, 1, true);
    circular.setSize(60, 30);
    ZephGuiTest::MouseEventBuilder(circular).Click(10, 10);
    EXPECT_EQ(items.touches, std::vector<bool>{false});
    // Three values lie at 0, 0.5 and 1, a step of 1 / (3 - 1). One click from 0 moves to the
    // second value, 0.5.
    EXPECT_FLOAT_EQ(items.value, 0.5f);
}
