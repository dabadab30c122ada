// The attribute-accessor tables of the buttons and the text box: the debug tools, the template
// cloning and other code read and write these widgets' attributes by name through them. Each
// table is built once (a function-local static) on top of the smart component's table.

#include "jucekestovalib/src/DeclarativeUI/AttributeTable.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/ButtonControlled.h"
#include "jucekestovalib/src/widgets/TextBox.h"

namespace Kestova::JuceKestovaLib {

namespace {

// An entry whose getter and setter see the holder as `Holder`.
template <typename Holder, typename Get, typename Set>
AttributeEntry Accessor(AttributeKind kind, AttributeValue defaultValue, Get get, Set set)
{
    // The two lambdas copy get and set, so an entry keeps working after the code that built it has
    // returned. The holder arrives as an argument and is seen as Holder, so an entry fits only
    // objects that are a Holder or derive from it.
    return AttributeEntry{
        kind,
        std::move(defaultValue),
        [get](const AttributesHolder& holder) { return AttributeValue(get(HolderAs<Holder>(holder))); },
        [set](AttributesHolder& holder, const AttributeValue& value) { set(HolderAs<Holder>(holder), value); },
        {},
        0,
    };
}

// Default of the colour entries in both the button's and the text box's table, so that the two
// report an unset colour with the same value.
const juce::Colour kWidgetAttributesUnset{Button::kNoColour};

} // namespace

// One table serves all buttons, so the accessors must reach a button through their argument and
// never through this. The base table is fetched with a qualified call: a plain GetAttributes()
// could come back into this function while its static is still being built.
const AttributeTable& Button::GetAttributes() const
{
    static const AttributeTable table = [](const AttributeTable& base) {
        AttributeTable t("button", base);
        for (const char* role : {"img-on", "img-off", "img-disable", "img-hover-on", "img-hover-off"})
            t.MakeStringAttribute<Button>(role);
        // This helper and the three after it refer to the local t and are used only while the
        // table is built. What they store must not capture t, which is gone once the table has
        // been returned.
        const auto flag = [&t](const char* name, auto get, auto set) {
            t.Add(name, Accessor<Button>(AttributeKind::Bool, false, get, set));
        };
        const auto colour = [&t](const char* name, auto get, auto set) {
            t.Add(name, Accessor<Button>(AttributeKind::Colour, kWidgetAttributesUnset, get, set));
        };
        const auto text = [&t](const char* name, auto get, auto set) {
            t.Add(name, Accessor<Button>(AttributeKind::String, std::string(), get, set));
        };
        const auto number = [&t](const char* name, float defaultValue, auto get, auto set) {
            t.Add(name, Accessor<Button>(AttributeKind::Float, defaultValue, get, set));
        };

        // The attribute is the inverse of the field: writing true clears mLatching, and a latching
        // button reads false. The cast selects the bool conversion, as the value converts to other
        // types too.
        flag("monostable", [](const Button& b) { return !b.mLatching; },
             [](Button& b, const AttributeValue& v) { b.mLatching = !static_cast<bool>(v); });
        flag("istrigonmousedown", [](const Button& b) { return b.GetClickOnMouseDown(); },
             [](Button& b, const AttributeValue& v) { b.SetClickOnMouseDown(v); });
        flag("right-click-only", [](const Button& b) { return b.mRightClickOnly; },
             [](Button& b, const AttributeValue& v) { b.mRightClickOnly = v; });
        flag("left-click-only", [](const Button& b) { return b.mLeftClickOnly; },
             [](Button& b, const AttributeValue& v) { b.mLeftClickOnly = v; });
        colour("text-color-active", [](const Button& b) { return b.mTextColourOn; },
               [](Button& b, const AttributeValue& v) {
                   // Writing any colour raises this flag, the unset one included, and nothing in
                   // this table lowers it again. The colour is stored in either state but shown at
                   // once only while the button is on; for a button that is off it just waits in
                   // mTextColourOn.
                   b.mToggleColoursApplied = true;
                   b.mTextColourOn = v;
                   if (b.mState)
                       b.SetTextColour(b.mTextColourOn);
               });
        text("text-active", [](const Button& b) { return b.mTextOn; },
             [](Button& b, const AttributeValue& v) {
                 // The cast names the string conversion, since a std::string can be assigned from
                 // several types. The qualified SetText below runs KDrawable's version even if
                 // Button has one of its own.
                 b.mTextOn = static_cast<const std::string&>(v);
                 if (b.mState)
                     b.KDrawable::SetText(b.mTextOn);
             });
        colour("text-color-hover", [](const Button& b) { return b.mTextColourHover; },
               [](Button& b, const AttributeValue& v) { b.mTextColourHover = v; });
        colour("bg-active-color", [](const Button& b) { return b.mBackgroundColourOn; },
               [](Button& b, const AttributeValue& v) {
                   // Same pattern as the active text colour: the switch is raised with the first
                   // write, and a button that is on is repainted with the new colour right away.
                   b.mBackgroundSwitch = true;
                   b.mBackgroundColourOn = v;
                   if (b.mState)
                       b.SetBackgroundColour(b.mBackgroundColourOn);
               });
        colour("border-hover-color", [](const Button& b) { return b.mBorderColourHover; },
               [](Button& b, const AttributeValue& v) { b.mBorderColourHover = v; });
        colour("border-active-color", [](const Button& b) { return b.mBorderColourOn; },
               [](Button& b, const AttributeValue& v) {
                   b.mBorderSwitch = true;
                   b.mBorderColourOn = v;
                   if (b.mState)
                       b.SetBorderColour(b.mBorderColourOn);
               });
        colour("hover-active-color", [](const Button& b) { return b.mHoverColourOn; },
               [](Button& b, const AttributeValue& v) { b.mHoverColourOn = v; });

        // The icon block.
        flag("is-icon", [](const Button& b) { return b.mIcon.mIconOn; },
             [](Button& b, const AttributeValue& v) { b.mIcon.mIconOn = v; });
        text("icon-text", [](const Button& b) { return b.mIcon.mIconText; },
             [](Button& b, const AttributeValue& v) { b.SetIconText(v); });
        text("icon-text-active", [](const Button& b) { return b.mIconTextOn; },
             [](Button& b, const AttributeValue& v) { b.mIconTextOn = static_cast<const std::string&>(v); });
        text("icon-font", [](const Button& b) { return b.mIcon.mIconFontName; },
             [](Button& b, const AttributeValue& v) { b.SetIconFont(v); });
        number("icon-fontsize", 14.0f, [](const Button& b) { return b.GetIconFontSize(); },
               [](Button& b, const AttributeValue& v) { b.SetIconFontSize(v); });
        // A margin is a fraction of the width while the margins are relative.
        const auto marginGetter = [](float IconAttributes::*margin) {
            // With relative margins, a stored 0.05 on a button 200 wide reads as 10. At zero width
            // there is nothing to scale by, so the stored number is returned unchanged. The member
            // pointer lets one getter serve both margins.
            return [margin](const Button& b) {
                const float width = static_cast<float>(b.getWidth());
                const float stored = b.mIcon.*margin;
                return b.mIcon.mMarginsRelative && width > 0.0f ? stored * width : stored;
            };
        };
        const auto marginSetter = [](float IconAttributes::*margin) {
            return [margin](Button& b, const AttributeValue& v) {
                const float width = static_cast<float>(b.getWidth());
                const float value = v;
                // A fraction cannot be worked out without a width, so the button changes to
                // absolute margins instead of dividing by zero. The flag is shared by both
                // margins, and from then on values are stored as given.
                if (b.mIcon.mMarginsRelative && width <= 0.0f)
                    b.mIcon.mMarginsRelative = false;
                // The reverse of the getter: 10 written to a button 200 wide is stored as 0.05.
                // The width is the one at the time of writing, so after a later resize the same
                // fraction reads as a different number.
                b.mIcon.*margin = b.mIcon.mMarginsRelative ? value / width : value;
                b.UpdateTextLayout();
            };
        };
        // The default of -1 is in the units the accessors exchange, not in stored ones: written to
        // a button 200 wide with relative margins it is kept as -0.005 and reads back as about -1.
        number("icon-margin-before", -1.0f, marginGetter(&IconAttributes::mMarginBefore),
               marginSetter(&IconAttributes::mMarginBefore));
        number("icon-margin-after", -1.0f, marginGetter(&IconAttributes::mMarginAfter),
               marginSetter(&IconAttributes::mMarginAfter));
        flag("vertical-icon", [](const Button& b) { return b.mIcon.mVertical; },
             [](Button& b, const AttributeValue& v) {
                 // The field alone changes nothing on screen; the text layout has to be worked out
                 // again because the icon's direction takes part in it.
                 b.mIcon.mVertical = v;
                 b.UpdateTextLayout();
             });
        flag("text-before-icon", [](const Button& b) { return b.mIcon.mTextBeforeIcon; },
             [](Button& b, const AttributeValue& v) {
                 b.mIcon.mTextBeforeIcon = v;
                 b.UpdateTextLayout();
             });
        return t;
    }(SmartComponent::GetAttributes());
    return table;
}

const AttributeTable& ButtonControlled::GetAttributes() const
{
    // Adds no entries of its own, only a table name on top of the button's. The inherited
    // accessors see the holder as a Button, which holds because this class derives from it.
    static const AttributeTable table("buttoncontrolled", Button::GetAttributes());
    return table;
}

const AttributeTable& TextBox::GetAttributes() const
{
    static const AttributeTable table = [](const AttributeTable& base) {
        AttributeTable t("TextBox", base);
        // Unlike the button's helper this one takes the default, because immediate-text-update
        // starts as true while the other flags start as false.
        const auto flag = [&t](const char* name, bool defaultValue, auto get, auto set) {
            t.Add(name, Accessor<TextBox>(AttributeKind::Bool, defaultValue, get, set));
        };
        const auto colour = [&t](const char* name, auto get, auto set) {
            t.Add(name, Accessor<TextBox>(AttributeKind::Colour, kWidgetAttributesUnset, get, set));
        };
        // The colour lives in the inner JUCE editor, not in the box. While none has been set
        // there, findColour falls back to the look and feel, so a read can return a real colour
        // and not the unset default. The id is captured by value because the stored lambdas
        // outlive this helper.
        const auto editorColour = [&colour](const char* name, int colourId) {
            colour(
                name, [colourId](const TextBox& b) { return b.mEditor.findColour(colourId); },
                [colourId](TextBox& b, const AttributeValue& v) { b.mEditor.setColour(colourId, v); });
        };

        // A disabled box reads as not editable whatever mEditable holds, so a value read here need
        // not be the one last written.
        flag("editable", false, [](const TextBox& b) { return b.mEditable && b.isEnabled(); },
             [](TextBox& b, const AttributeValue& v) { b.SetEditable(v); });
        flag("show-scrollbar", false, [](const TextBox& b) { return b.mAttributes.mShowScrollbar; },
             [](TextBox& b, const AttributeValue& v) { b.mAttributes.mShowScrollbar = v; });
        editorColour("highlight-color", juce::TextEditor::highlightColourId);
        editorColour("highlighted-text-color", juce::TextEditor::highlightedTextColourId);
        colour("focused-border-color", [](const TextBox& b) { return b.mAttributes.mFocusedBorderColour; },
               [](TextBox& b, const AttributeValue& v) { b.mAttributes.mFocusedBorderColour = v; });
        // The second argument asks for word wrap, so making the box multi-line through this
        // attribute also wraps its long lines.
        flag("multiline", false, [](const TextBox& b) { return b.mEditor.isMultiLine(); },
             [](TextBox& b, const AttributeValue& v) { b.mEditor.setMultiLine(v, true); });
        flag("return-starts-new-line", false, [](const TextBox& b) { return b.mEditor.getReturnKeyStartsNewLine(); },
             [](TextBox& b, const AttributeValue& v) { b.mEditor.setReturnKeyStartsNewLine(v); });
        flag("immediate-text-update", true, [](const TextBox& b) { return b.mAttributes.mImmediateTextUpdate; },
             [](TextBox& b, const AttributeValue& v) { b.mAttributes.mImmediateTextUpdate = v; });
        t.Add("empty-text", Accessor<TextBox>(
                                AttributeKind::String, std::string(),
                                [](const TextBox& b) { return b.mAttributes.mEmptyText; },
                                [](TextBox& b, const AttributeValue& v) { b.SetEmptyText(v); }));
        // The field is a number: anything but 0 reads as true, while a write stores exactly 1 or
        // 0. A stored 3 therefore becomes 1 when its own reading is written back.
        flag("discrete-offset", false, [](const TextBox& b) { return b.mAttributes.mDiscreteOffset != 0; },
             [](TextBox& b, const AttributeValue& v) { b.mAttributes.mDiscreteOffset = static_cast<bool>(v) ? 1 : 0; });
        flag("ellipsize", false, [](const TextBox& b) { return b.mAttributes.mEllipsize; },
             [](TextBox& b, const AttributeValue& v) { b.mAttributes.mEllipsize = v; });
        return t;
    }(SmartComponent::GetAttributes());
    return table;
}

} // namespace Kestova::JuceKestovaLib
