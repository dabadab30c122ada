/*
 * Shows a slider's value as text and lets the user type a new one. A press arms the slider: it
 * takes the keyboard focus and listens to the mouse everywhere. The first accepted key goes to a
 * hidden juce::TextEditor, whose change callback makes it visible and starts editing; Return
 * commits the number, and a press elsewhere abandons it. ShownText decides what is displayed, and
 * RefreshText passes it on whenever the painted parameter changes. UpdateAfterChildrenLoading has
 * to run before any typing, since it creates the editor.
 */
#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "jucekestovalib/src/DeclarativeUI/AttributeTable.h"
#include "jucekestovalib/src/widgets/sliders/FeatureSupport.h"
#include "jucekestovalib/src/widgets/sliders/SliderReaders.h"
#include "jucekestovalib/src/widgets/sliders/SliderViews.h"

#include <algorithm>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <sstream>

namespace Kestova::JuceKestovaLib::DeclarativeUI {

namespace {

constexpr const char* kNumberCharacters = "-0.123456789";

// Looks at the characters only, not at whether they form a number, and an empty text passes too.
bool OnlyNumberCharacters(const std::string& text)
{
    return text.find_first_not_of(kNumberCharacters) == std::string::npos;
}

// Keeps trailing zeros, so the text has the same number of decimals for every value: 0.5 with 3
// digits gives "0.500".
std::string Fixed(float value, std::uint32_t digits)
{
    std::ostringstream out;
    out << std::fixed << std::setprecision(static_cast<int>(digits)) << value;
    return out.str();
}

} // namespace

TextSlider::TextSlider(const std::string& name, const ISliderAttribute& attributes,
                       IParameterControllerGenerator* generator, const std::vector<std::uint32_t>& paramIds)
    : ISlider(name, attributes, generator, paramIds)
{
    // A text slider shows its value itself: the tooltip's popup only when its element asks.
    SetTooltipPopup(false);
}

TextSlider::~TextSlider()
{
    // The desktop and the editor hold plain pointers to their listeners, so both registrations
    // must be gone before this object is. Removing a listener that is not registered does no harm.
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
    if (mEditor != nullptr)
        mEditor->removeListener(this);
}

void TextSlider::ReadViewAttributes(XmlNode* node, BuilderContext& context)
{
    const ViewAttributeReader read(node, context);
    const std::string name = getName().toStdString();
    mDisplayMapping = read.Flag("display-mapping", true);
    // The unit and precision flags are read only with mapping on; otherwise the members keep their
    // defaults, whatever the element says.
    if (mDisplayMapping) {
        mDisplayUnit = read.Flag("display-unit", false);
        mAdaptPrecision = read.Flag("adapt-precision", false);
    }
    mDisplayTooltip = read.Flag("display-tooltip", false);
    mPrecisionDisplayed = static_cast<std::uint32_t>(read.Integer("precision-displayed", 3));
    // Every "text-for-value" of the element (or, when it has none, of its style) is one entry.
    const XmlAttribute* first = node->first_attribute("text-for-value");
    if (first == nullptr && read.Style() != nullptr)
        first = read.Style()->first_attribute("text-for-value");
    for (const XmlAttribute* a = first; a != nullptr; a = a->next_attribute("text-for-value")) {
        const std::string text(a->value(), a->value_size());
        // Splits at the first semicolon, so the text itself may contain more of them. "0.5;Half"
        // stores "Half" under 0.5. The key may be an arithmetic expression using the context's
        // constants, and a repeated key replaces the earlier text.
        const std::size_t split = text.find(';');
        if (split == std::string::npos)
            KESTOVA_THROW(std::string("text-for-value") + " attribute malformed in " + name +
                          ". Should be 'value_in_float;text'.");
        const auto key = static_cast<float>(ArithmeticExpression::evaluate(text.substr(0, split), context.mConstants));
        mValueTexts[key] = text.substr(split + 1);
    }
    mSpanHeight = read.Number("span-height", 0.2f);
    mValueMarker = read.Flag("value-marker", false);
}

void TextSlider::UpdateCursor()
{
    const bool enabled = isEnabled() && (getParentComponent() == nullptr || getParentComponent()->isEnabled());
    setMouseCursor(enabled ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
}

// Creates the editor and leaves it hidden and out of the way of focus and mouse through
// EndEditing. Colours, font and height are taken here, so they must be settled by now. The value
// names are analysed before the final refresh.
void TextSlider::UpdateAfterChildrenLoading()
{
    RegisterSlot<void(int)>("DisplayMapping", [this](int on) {
        mDisplayMapping = on > 0;
        RefreshText();
    });
    UpdateCursor();
    mEditor = std::make_unique<juce::TextEditor>(juce::String(), 0);
    mEditor->addListener(this);
    addChildComponent(mEditor.get());
    EndEditing();
    // Limits an entry to six characters, drawn from the same set that keyPressed accepts as the
    // first key.
    mEditor->setInputRestrictions(6, kNumberCharacters);
    mEditor->setColour(juce::TextEditor::backgroundColourId, UnsetColour());
    for (const int id : std::initializer_list<int>{juce::TextEditor::textColourId, juce::TextEditor::highlightColourId,
                         juce::TextEditor::outlineColourId, juce::CaretComponent::caretColourId})
        mEditor->setColour(id, GetTextColour());
    mEditor->setColour(juce::TextEditor::highlightedTextColourId, GetBackgroundColour());
    mEditor->setFont(GetEffectiveFont());
    // With the value marker the text keeps to the upper half; the marker's text takes the lower.
    if (mValueMarker) {
        // Rounds up, so a height of 25 gives 13. The result is stored relative to the parent's
        // height, 0.13 for a parent of 100, or as plain pixels when the parent has no height yet.
        const int upper = (getHeight() + 1) / 2;
        const std::int32_t parent = GetParentHeight();
        mRelHeight = parent < 1 ? static_cast<float>(upper) : static_cast<float>(upper) / static_cast<float>(parent);
    }
    AnalyseValueNames();
    RefreshText();
}

// Finds out whether a discrete parameter's names are numbers and how they are sorted: 1 rising, 2
// falling, 0 neither. Commit relies on this to match a typed number to a name, so it must be
// redone when the painted parameter changes, as SetParamIdxToPaint does.
void TextSlider::AnalyseValueNames()
{
    mNamesOrder = 0;
    IParameterController& controller = GetParameterController(PaintedParamId());
    const std::vector<std::string> names = controller.GetTextArray();
    if (controller.GetNbValues() <= 0 || names.empty()) {
        mNamesNumeric = false;
        return;
    }
    mNamesNumeric = OnlyNumberCharacters(names[0]);
    bool ascending = true;
    bool descending = true;
    float previous = static_cast<float>(std::atof(names[0].c_str()));
    const std::size_t count = std::min(names.size(), static_cast<std::size_t>(controller.GetNbValues()));
    for (std::size_t i = 1; i < count; ++i) {
        mNamesNumeric = mNamesNumeric && OnlyNumberCharacters(names[i]);
        if (mNamesNumeric) {
            const auto e = static_cast<float>(std::atof(names[i].c_str()));
            // The comparisons are strict, so equal neighbours count as unsorted: "10", "5", "0"
            // gives 2, but "1", "2", "2" gives 0. The order has a meaning only while mNamesNumeric
            // is true.
            ascending = ascending && previous < e;
            descending = descending && previous > e;
            previous = e;
        }
    }
    mNamesOrder = controller.GetNbValues() <= 1 || ascending ? 1 : descending ? 2 : 0;
}

// Picks the text by priority. The tooltip text wins if it is switched on; then, with mapping, come
// a "text-for-value" entry, the name of a discrete value and the formatted value with its unit.
// Without mapping the bare number is shown.
std::string TextSlider::ShownText()
{
    const std::int32_t id = PaintedParamId();
    IParameterController& controller = GetParameterController(id);
    const float x = ShownValueOf(id);
    if (mDisplayTooltip) {
        mTooltipRecords.clear();
        GetTooltipTexts(mTooltipRecords);
        for (const TooltipRecord& record : mTooltipRecords) {
            if (record.mParamId == id)
                return record.mText;
        }
        // With no tooltip record for the painted parameter, the text already on display is kept.
        return GetText();
    }
    if (mDisplayMapping) {
        // The key must equal the shown value exactly as a float; there is no tolerance or nearest
        // match.
        if (const auto found = mValueTexts.find(x); found != mValueTexts.end())
            return found->second;
        if (controller.GetNbValues() > 0) {
            const std::vector<std::string> names = controller.GetTextArray();
            const std::int32_t index = controller.GetDiscreteValue();
            // An index outside the names falls through to the formatted value instead of reading
            // past the array.
            if (index >= 0 && static_cast<std::size_t>(index) < names.size())
                return names[index];
        }
        std::string text = GetValueText(id);
        const std::string& unit = controller.GetUnit();
        if (mDisplayUnit && !unit.empty())
            text += " " + unit;
        return text;
    }
    return Fixed(x, mPrecisionDisplayed);
}

void TextSlider::RefreshText()
{
    SetText(ShownText());
    repaint();
}

void TextSlider::SetParamIdxToPaint(std::uint64_t index)
{
    ISlider::SetParamIdxToPaint(index);
    // The names belong to the parameter just selected, so they are analysed again before the text
    // is refreshed.
    AnalyseValueNames();
    UpdateViewFromModel(PaintedParamId());
}

void TextSlider::UpdateViewFromModel(std::int32_t paramId)
{
    ISlider::UpdateViewFromModel(paramId);
    if (paramId == PaintedParamId())
        RefreshText();
}

void TextSlider::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    const auto w = static_cast<float>(getWidth());
    // With the value marker on, the brackets and tints cover only the upper part, leaving the
    // marker's text below untouched.
    const auto a = static_cast<float>(mValueMarker ? (getHeight() + 1) / 2 : getHeight());
    // Four corner brackets show that the slider is armed and waits for a number. They are left out
    // once the editor is open, and for rounded corners, where square brackets would not fit. Each
    // arm is 15% of the height: 6 pixels for 40.
    if (mArmed && !mEditing && GetCornerSize() == 0.0f) {
        const float l = 0.15f * a;
        juce::Path brackets;
        brackets.startNewSubPath(0, l);
        brackets.lineTo(0, 0);
        brackets.lineTo(l, 0);
        brackets.startNewSubPath(w - l, 0);
        brackets.lineTo(w, 0);
        brackets.lineTo(w, l);
        brackets.startNewSubPath(w, a - l);
        brackets.lineTo(w, a);
        brackets.lineTo(w - l, a);
        brackets.startNewSubPath(l, a);
        brackets.lineTo(0, a);
        brackets.lineTo(0, a - l);
        g.setColour(GetTextColour());
        g.strokePath(brackets, juce::PathStrokeType(1.0f));
    }
    // MIDI learn: the learn target is framed, then the text's area is tinted.
    if (const juce::Colour learn = PaintedLearnOverlay(*this, g); HasAlpha(learn)) {
        g.setColour(learn);
        g.fillRect(juce::Rectangle<float>(0, 0, w, a));
    }
    const bool parentEnabled = getParentComponent() == nullptr || getParentComponent()->isEnabled();
    if ((!isEnabled() || !parentEnabled) && HasAlpha(GetDisableColour())) {
        g.setColour(GetDisableColour());
        g.fillRect(juce::Rectangle<float>(0, 0, w, a));
    }
}

void TextSlider::PaintValueRange(juce::Graphics& g, float, float span, juce::Colour colour, juce::Colour overlay,
                                 bool bothSides)
{
    g.setColour(Overlaid(colour, overlay));
    const auto h = static_cast<float>(getHeight());
    const float c = static_cast<float>(getWidth()) / 2.0f;
    // The bar grows from the centre, and a negative span makes it run to the left. At width 102
    // and span 0.5, c is 51 and L is 25, so it covers 51 to 76; a span of -0.5 covers 26 to 51.
    // One pixel is kept free at the outer end and at the bottom.
    const float L = (c - 1.0f) * span;
    const float b = h * mSpanHeight;
    if (L >= 0.0f)
        g.fillRect(juce::Rectangle<float>(c, h - b - 1.0f, L, b));
    else
        g.fillRect(juce::Rectangle<float>(c - std::fabs(L), h - b - 1.0f, std::fabs(L), b));
    // The opposite side gets a mirrored bar of the same length but half the height, standing on
    // the same bottom line.
    if (bothSides) {
        if (L > 0.0f)
            g.fillRect(juce::Rectangle<float>(c - L, h - b / 2.0f - 1.0f, L, b / 2.0f));
        else
            g.fillRect(juce::Rectangle<float>(c, h - b / 2.0f - 1.0f, std::fabs(L), b / 2.0f));
    }
}

void TextSlider::PaintValueMarker(juce::Graphics& g, float value, juce::Colour colour, juce::Colour overlay,
                                  std::int32_t paramId)
{
    if (!mValueMarker)
        return;
    std::string text;
    // Follows ShownText's rules in a shorter form: neither tooltip nor "text-for-value" entries
    // apply to the marker. Without mapping, or with the id -1, the given value is printed as a
    // number.
    if (mDisplayMapping && paramId != -1) {
        IParameterController& controller = GetParameterController(paramId);
        if (controller.GetNbValues() > 0) {
            const std::vector<std::string> names = controller.GetTextArray();
            const std::int32_t index = controller.GetDiscreteValue();
            if (index >= 0 && static_cast<std::size_t>(index) < names.size())
                text = names[index];
        } else {
            text = GetValueText(paramId);
            if (mDisplayUnit && !controller.GetUnit().empty())
                text += " " + controller.GetUnit();
        }
    } else {
        text = Fixed(value, mPrecisionDisplayed);
    }
    g.setFont(GetEffectiveFont());
    g.setColour(Overlaid(colour, overlay));
    g.drawText(text, 0, getHeight() / 2, getWidth(), getHeight() / 2, juce::Justification(GetJustification()), true);
}

// ---- Typed entry ----------------------------------------------------------------------------------

bool TextSlider::OnMouseEvent(std::int32_t kind, const juce::MouseEvent&, std::int32_t&)
{
    if (kind != kSliderPress)
        return false;
    // A second press while armed and focused keeps the current state. Passing true counts focus in
    // a child, so the open editor is included and its contents are not cleared.
    if (mArmed && hasKeyboardFocus(true))
        return false;
    if (mEditor != nullptr)
        mEditor->clear();
    setWantsKeyboardFocus(true);
    grabKeyboardFocus();
    mArmed = true;
    // From here on presses on other components arrive in mouseDown too, which is how a click
    // elsewhere ends the entry. EndEditing takes the registration back.
    juce::Desktop::getInstance().addGlobalMouseListener(this);
    repaint();
    return false;
}

// Serves only the time between arming and editing; once the editor is open it has the focus
// itself. Number characters, Escape and an unmodified Return are passed on to it, while another
// key disarms the slider and is reported as not consumed.
bool TextSlider::keyPressed(const juce::KeyPress& key)
{
    if (!mArmed || mEditing || mEditor == nullptr)
        return false;
    const juce::juce_wchar c = key.getTextCharacter();
    const bool numeric = c != 0 && juce::String(kNumberCharacters).containsChar(c);
    const bool plainReturn =
        key.getKeyCode() == juce::KeyPress::returnKey &&
        !key.getModifiers().isAnyModifierKeyDown();
    if (!numeric && key.getKeyCode() != juce::KeyPress::escapeKey && !plainReturn) {
        EndEditing();
        return false;
    }
    return mEditor->keyPressed(key);
}

void TextSlider::textEditorTextChanged(juce::TextEditor&)
{
    // Only the first change while armed opens the editor; later keystrokes find mEditing set and
    // return.
    if (!mArmed || mEditing)
        return;
    const juce::Rectangle<int> area = GetPixelBounds().toNearestInt();
    // The editor covers the slider's pixel bounds, or the whole component when those are empty.
    // The font is then capped at two pixels above the editor's height: a 30 pixel font in a 20
    // pixel editor becomes 22.
    mEditor->setBounds(area.isEmpty() ? getLocalBounds() : area);
    juce::Font font = GetEffectiveFont();
    font.setHeight(std::min(font.getHeight(), static_cast<float>(mEditor->getHeight() + 2)));
    mEditor->applyFontToAllText(font);
    StartEditing();
}

void TextSlider::textEditorReturnKeyPressed(juce::TextEditor&) { Commit(); }

void TextSlider::Commit()
{
    if (!mEditing || mEditor == nullptr)
        return;
    const auto t = static_cast<float>(std::atof(mEditor->getText().toRawUTF8()));
    try {
        IParameterController& controller = GetParameterController(PaintedParamId());
        const std::int32_t count = controller.GetNbValues();
        // Spreads the indices evenly over 0 to 1: with 5 values, index 2 gives 0.5. A count of one
        // returns 0, which avoids dividing by zero.
        const auto shownOf = [count](std::int32_t index) {
            return count <= 1 ? 0.0f : static_cast<float>(index) / static_cast<float>(count - 1);
        };
        controller.BeginGesture();
        if (count <= 0) {
            // A continuous parameter takes the typed number in mapped units, and mMappedRange
            // turns it into the normalised value that SetMainValue gets.
            SetMainValue(mMappedRange.NormalisedOf(t));
        } else if (mNamesNumeric) {
            const std::vector<std::string> names = controller.GetTextArray();
            const auto n = static_cast<std::int32_t>(std::min(names.size(), static_cast<std::size_t>(count)));
            std::int32_t chosen = -1;
            for (std::int32_t i = 0; i < n && chosen == -1; ++i) {
                const auto e = static_cast<float>(std::atof(names[static_cast<std::size_t>(i)].c_str()));
                // Takes the first name that reaches the typed number. With "0", "10", "20", "40",
                // typing 15 chooses index 2, the name "20". With falling names the test is
                // reversed, and unsorted names need an exact match.
                if ((mNamesOrder == 1 && e >= t) || (mNamesOrder == 2 && e <= t) || (mNamesOrder == 0 && e == t))
                    chosen = i;
            }
            // In a sorted list nothing reached means the number lies beyond the last name, so the
            // last one is taken: typing 50 in that example gives 40.
            if (chosen == -1 && mNamesOrder != 0)
                chosen = n - 1;
            // No match among unsorted names changes no value. The gesture is closed before
            // leaving, and the editor stays open for another try.
            if (chosen == -1) {
                controller.EndGesture();
                return;
            }
            SetMainValue(shownOf(chosen));
        } else {
            // When the names are words, the typed number is the position itself, counted from zero
            // and cut to a whole number: 2.7 means index 2, and a negative number means 0.
            const auto index = static_cast<std::int32_t>(t);
            SetMainValue(shownOf(index < 1 ? 0 : index));
        }
        controller.EndGesture();
    } catch (const std::out_of_range&) {
        std::cout << "std::out_of_range" << std::endl;
        return;
    } catch (const std::invalid_argument&) {
        std::cout << "std::invalid_argument" << std::endl;
        return;
    }
    EndEditing();
}

void TextSlider::StartEditing()
{
    mEditing = true;
    // Clears the slider's own text so that it does not show behind the editor.
    SetText(std::string());
    mEditor->setVisible(true);
    mEditor->setWantsKeyboardFocus(true);
    mEditor->setInterceptsMouseClicks(true, true);
    mEditor->setCaretVisible(true);
    setWantsKeyboardFocus(false);
    mEditor->grabKeyboardFocus();
    repaint();
}

// Common way out for commit, abandonment and an unsuitable key; it also sets the initial idle
// state. The text is rebuilt from the parameter, so typed but uncommitted input is dropped.
void TextSlider::EndEditing()
{
    mEditing = false;
    SetText(ShownText());
    if (mEditor != nullptr) {
        mEditor->setVisible(false);
        mEditor->setWantsKeyboardFocus(false);
        mEditor->setInterceptsMouseClicks(false, false);
        mEditor->setCaretVisible(false);
        mEditor->clear();
    }
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
    mArmed = false;
    repaint();
}

// ---- Mouse routing: the slider's own events only ------------------------------------------------

void TextSlider::mouseMove(const juce::MouseEvent& e)
{
    // As a global listener while armed, the slider also hears of events on other components. This
    // test, repeated in the handlers below, keeps them from being taken for its own.
    if (e.eventComponent == this)
        ISlider::mouseMove(e);
}
void TextSlider::mouseEnter(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        ISlider::mouseEnter(e);
}
void TextSlider::mouseExit(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        ISlider::mouseExit(e);
}
void TextSlider::mouseUp(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        ISlider::mouseUp(e);
}
void TextSlider::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        ISlider::mouseDoubleClick(e);
}
void TextSlider::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.eventComponent == this)
        ISlider::mouseWheelMove(e, wheel);
}
void TextSlider::mouseDrag(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        ISlider::mouseDrag(e);
}
void TextSlider::mouseDown(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        ISlider::mouseDown(e);
    else if (e.eventComponent != mEditor.get())
        EndEditing();
}

void TextSlider::enablementChanged()
{
    UpdateCursor();
    SmartComponent::enablementChanged();
}

const AttributeTable& TextSlider::GetAttributes() const
{
    // Built once, on the first call, and shared by all text sliders afterwards; it extends the
    // base slider's table.
    static const AttributeTable table = [this] {
        AttributeTable built("textslider", ISlider::GetAttributes());
        built.MakeFlagMemberAttribute<TextSlider>("display-mapping", &TextSlider::mDisplayMapping, true);
        built.MakeFlagMemberAttribute<TextSlider>("display-unit", &TextSlider::mDisplayUnit, false);
        // Needs its own accessors because the attribute is a 64-bit number while the member has 32
        // bits.
        built.Add("precision-displayed",
                  AttributeEntry{AttributeKind::UInt64,
                                 AttributeValue(std::uint64_t{3}),
                                 [](const AttributesHolder& h) {
                                     return AttributeValue(
                                         static_cast<std::uint64_t>(HolderAs<TextSlider>(h).mPrecisionDisplayed));
                                 },
                                 [](AttributesHolder& h, const AttributeValue& v) {
                                     HolderAs<TextSlider>(h).mPrecisionDisplayed = static_cast<std::uint32_t>(v.ToInt32());
                                 },
                                 {},
                                 0});
        built.MakeFlagMemberAttribute<TextSlider>("adapt-precision", &TextSlider::mAdaptPrecision, false);
        built.MakeFloatMemberAttribute<TextSlider>("span-height", &TextSlider::mSpanHeight, 0.2f);
        built.MakeFlagMemberAttribute<TextSlider>("value-marker", &TextSlider::mValueMarker, false);
        return built;
    }();
    return table;
}

} // namespace Kestova::JuceKestovaLib::DeclarativeUI
