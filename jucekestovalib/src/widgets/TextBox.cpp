// The text field, its input filters, and its parameter-bound form.

#include "jucekestovalib/src/widgets/TextBox.h"

#include "basictools/Exception.h"
#include "basictools/expr/ArithmeticExpression.h"
#include "basictools/log/LogForms.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Whitelist used for kTextLimitedString. It holds a space between the hyphen and the opening
// parenthesis, so blanks can be typed; characters not listed are dropped by the editor's filter.
constexpr const char* kLimitedCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
// Blacklist used for kTextFilename. It works the other way round from the list above: what isn't
// named here, accented letters included, gets through.
constexpr const char* kFilenameRemoved = "\\/:*?\"<>|";

// The length comes from value_size() instead of a search for a terminator, so the copy is right
// even when the parser leaves its values unterminated.
std::string TextBoxTextOf(const XmlAttribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

// Text is held as UTF-8 in std::string, while the plain const char* constructor of juce::String is
// meant for ASCII. Going through fromUTF8 keeps accented characters whole.
juce::String Utf8(const std::string& text)
{
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

// The C library's unsigned conversion, saturated at 32 bits; nothing when no digit was read.
std::optional<std::uint32_t> ParseUnsigned(const std::string& text, int base, const char* where)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtoull sets errno on failure but doesn't reset it on success, so an old ERANGE would make
    // a good number look too big.
    errno = 0;
    // Reading stops at the first character that doesn't belong to the base: "12ab" gives 12 in
    // base 10. In base 16 an optional "0x" prefix is accepted, which lets the output of
    // PrintUnsigned be read back.
    const unsigned long long value = std::strtoull(begin, &end, base);
    if (end == begin) {
        CLog::LogMessage("gui", LOG_ERROR, where, ": the text entered in textbox is non ", base == 16 ? "hexa" : "",
                         "decimal : ", text);
        return std::nullopt;
    }
    // ERANGE covers what doesn't fit in 64 bits, the comparison what fits there but not in 32.
    // "4294967296" therefore comes back as 4294967295, with a warning.
    if (errno == ERANGE || value > 0xFFFFFFFFull) {
        CLog::LogMessage("gui", LOG_WARNING, "the integer entered in textbox is too big : ", text, ".");
        return 0xFFFFFFFFu;
    }
    return static_cast<std::uint32_t>(value);
}

// Hexadecimal is printed in lower case with its prefix, so 255 becomes "0xff". This is why the
// character set for kTextHex has to contain an 'x'.
std::string PrintUnsigned(std::uint32_t value, bool hex)
{
    if (!hex)
        return std::to_string(value);
    // The longest result is "0xffffffff", ten characters and a terminator, so 16 bytes are enough.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%x", value);
    return buffer;
}

} // namespace

juce::String RemoveCharactersFilter::filterNewText(juce::TextEditor& editor, const juce::String& newInput)
{
    // Forbidden characters go first, so that they don't use up room counted by the length limit
    // below.
    juce::String kept = newInput.removeCharacters(mRemoved);
    // The selection is about to be replaced, so its length is given back. With a limit of 10, 8
    // characters present and 3 of them selected, 10 - (8 - 3) = 5 new characters are accepted. A
    // limit of zero or less means no limit.
    if (mMaxLength > 0)
        kept = kept.substring(0, std::max(0, mMaxLength - (editor.getTotalNumChars() - editor.getHighlightedRegion().getLength())));
    return kept;
}

// ---- Construction -----------------------------------------------------------------------------

void GlobalMouseHandler::mouseDown(const juce::MouseEvent& e)
{
    // The handler is registered with the Desktop, so it hears presses outside the box too; the
    // owner sorts out which ones concern it.
    if (mOwner != nullptr)
        mOwner->OnGlobalMouseDown(e);
}

void GlobalMouseHandler::mouseUp(const juce::MouseEvent&)
{
    if (mOwner != nullptr)
        mOwner->OnGlobalMouseUp();
}

void TextBox::Editor::focusGained(juce::Component::FocusChangeType cause)
{
    juce::TextEditor::focusGained(cause);
    // Focus that arrives while a button is down was caused by that press. OnGlobalMouseDown reads
    // and clears the flag, so the press that starts an edit doesn't end it as well.
    if (juce::ModifierKeys::getCurrentModifiers().isAnyMouseButtonDown())
        mOwner.mFocusedByThisPress = true;
}

void TextBox::Editor::focusLost(juce::Component::FocusChangeType cause)
{
    juce::TextEditor::focusLost(cause);
    // The editor's listener is told of the loss later, by a posted message. Until
    // textEditorFocusLost runs, this flag lets OnGlobalMouseDown know that an edit is still
    // waiting to be closed.
    if (mOwner.mEditing)
        mOwner.mEditorFocusLossPending = true;
}

void TextBox::SetEmptyText(const std::string& text)
{
    mAttributes.mEmptyText = text;
    // The prompt takes the text colour at about 70% opacity (0xB3 is 179 of 255). The colour is
    // fixed at the time of the call, so SetTextColour and UpdateAfterChildrenLoading call this
    // again when the text colour may have changed.
    mEditor.setTextToShowWhenEmpty(Utf8(text), GetTextColour().withAlpha(static_cast<std::uint8_t>(0xB3)));
}

TextBox::TextBox(const std::string& name, const TextBoxAttributes& attributes)
    : SmartComponent(name), mAttributes(attributes)
{
    mEditor.setName(name + " TextEditor");
    // Must be matched by the removal in the destructor, as the Desktop keeps a plain pointer to
    // the handler.
    juce::Desktop::getInstance().addGlobalMouseListener(&mGlobalMouseHandler);
    RegisterSignal("TextValidatedSuccessfully", &mTextValidatedSuccessfully);
    mTextDisplay = false; // the editor shows the text
    // Has to be set before SetEditable, which ends in enablementChanged and paints the box with
    // this colour. Virtual calls made during construction reach TextBox's own versions, not those
    // of TextBoxControlled.
    mIdleBackground = GetBackgroundColour();
    SetEditable(attributes.mEditable);
    addAndMakeVisible(mEditor);
    mEditor.addListener(this);
    // Every click reaches the box, which decides whether it starts an edit and hands it on.
    mEditor.setInterceptsMouseClicks(false, false);
    // The box itself is a focus target so that a Tab or a click can land on it; focusGained then
    // passes the keys to the editor.
    setWantsKeyboardFocus(true);
    if (attributes.mPasswordChar != 0)
        mEditor.setPasswordCharacter(attributes.mPasswordChar);
    mEditor.setMultiLine(attributes.mMultiline, true);
    mEditor.setReturnKeyStartsNewLine(attributes.mReturnStartsNewLine);
    mEditor.setScrollbarsShown(attributes.mShowScrollbar);
    SetEmptyText(attributes.mEmptyText);
    // Our own dark face: the editor draws only text and caret over the box's background.
    mEditor.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    mEditor.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    mEditor.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    mEditor.setColour(juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
    // 0x00FFFFFF stands for "not given" in the colour attributes, so the editor keeps its
    // look-and-feel colour in that case. GetTextBoxAttribute refuses the same value when it is
    // written in the XML.
    if (attributes.mHighlightColour.getARGB() != 0x00FFFFFFu)
        mEditor.setColour(juce::TextEditor::highlightColourId, attributes.mHighlightColour);
    if (attributes.mHighlightedTextColour.getARGB() != 0x00FFFFFFu)
        mEditor.setColour(juce::TextEditor::highlightedTextColourId, attributes.mHighlightedTextColour);
    // Filters are handed over with ownership (the true argument), so the editor deletes them and
    // nothing here keeps a pointer.
    switch (attributes.mDataType) {
    case kTextFilename:
        mEditor.setInputFilter(new RemoveCharactersFilter(attributes.mMaxLength, kFilenameRemoved), true);
        break;
    case kTextLimitedString:
        SetInputRestriction(attributes.mMaxLength, kLimitedCharacters);
        break;
    case kTextDec:
        SetInputRestriction(attributes.mMaxLength, "0123456789");
        break;
    case kTextHex:
        SetInputRestriction(attributes.mMaxLength, "0123456789ABCDEFabcdefx");
        break;
    case kTextString:
        SetInputRestriction(attributes.mMaxLength, "");
        break;
    }
    // Starts in the idle state: idle border, nothing selected, and the editor hidden if the
    // attributes ask for it and it holds text.
    OnFocusChange(false);
}

TextBox::~TextBox()
{
    // Done first, so that no press is delivered to a box that is being taken apart.
    juce::Desktop::getInstance().removeGlobalMouseListener(&mGlobalMouseHandler);
    // The slots made by CreateSlot capture this, so their connections have to be cut while the
    // object still exists.
    ExpireSlotConnections();
    mEditor.removeListener(this);
}

// The "param" attribute decides the kind of box: without it a plain TextBox, with it a
// TextBoxControlled tied to that parameter.
std::unique_ptr<SmartComponent> TextBox::Create(XmlNode* element, const std::string& name, BuilderContext& context)
{
    const TextBoxAttributes attributes = GetTextBoxAttribute(element, context);
    if (element->first_attribute("param") == nullptr)
        return std::make_unique<TextBox>(name, attributes);
    const ParametersAttributes parameters = GetParametersAttributes(element, name, context, "param");
    auto box = std::make_unique<TextBoxControlled>(name, attributes, context.mGenerator, parameters.mId);
    // Runs once the box is fully built, because it throws on an unsuitable parameter and otherwise
    // loads the first text from the controller. On a throw the unique_ptr releases the box.
    box->CheckParameter();
    return box;
}

// Builds the record from the element and its predefined style. An attribute found in neither
// leaves the record's default in place, while an unknown data type, a bad password character or
// the reserved colour throws.
TextBoxAttributes TextBox::GetTextBoxAttribute(const XmlNode* element, BuilderContext& context)
{
    const std::string nodeName = xml_tools::NodeName(element);
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    const auto find = [&](std::string_view attribute) { return FindAttribute(attribute, element, style); };
    const auto flag = [&](const XmlAttribute* a) { return xml_tools::GetBoolAttribute(a, nodeName, context.mConstants); };
    TextBoxAttributes record;
    if (const XmlAttribute* a = find("data-type")) {
        const std::string word = TextBoxTextOf(a);
        const std::pair<const char*, TextBoxDataType> words[] = {
            {"dec", kTextDec}, {"string", kTextString}, {"filename", kTextFilename},
            {"limited-string", kTextLimitedString}, {"hex", kTextHex}};
        // The match is exact and case-sensitive: "hex" is accepted, "Hex" throws.
        const auto* match = std::find_if(std::begin(words), std::end(words), [&](const auto& w) { return word == w.first; });
        if (match == std::end(words))
            KESTOVA_THROW(nodeName + ": unknown data type '" + word + "'");
        record.mDataType = match->second;
    }
    if (const XmlAttribute* a = find("password-char")) {
        // Aliases are replaced before the length check, so a string constant can supply the
        // character. A text that ends up empty leaves the password character unset.
        const juce::String text = Utf8(ReplaceAliases(TextBoxTextOf(a), context.mStringConstants));
        if (text.isNotEmpty()) {
            // One character, and within 16 bits: an emoji such as U+1F600 is a single character
            // but is refused.
            if (text.length() != 1 || text[0] > 0xFFFF)
                KESTOVA_THROW(nodeName + ": password-char: must be only one unicode character.");
            record.mPasswordChar = text[0];
        }
    }
    if (const XmlAttribute* a = find("editable"))
        record.mEditable = flag(a);
    if (const XmlAttribute* a = find("show-scrollbar"))
        record.mShowScrollbar = flag(a);
    if (const XmlAttribute* a = find("max-length"))
        record.mMaxLength = static_cast<std::int32_t>(ArithmeticExpression::evaluate(TextBoxTextOf(a), context.mConstants));
    if (const XmlAttribute* a = find("multiline")) {
        record.mMultiline = flag(a);
        // Looked up only when "multiline" is present, whatever its value; otherwise the default
        // stands.
        if (const XmlAttribute* r = find("return-starts-new-line"))
            record.mReturnStartsNewLine = flag(r);
    }
    if (const XmlAttribute* a = find("immediate-text-update"))
        record.mImmediateTextUpdate = flag(a);
    const auto colour = [&](const char* attribute, juce::Colour& field) {
        if (const XmlAttribute* a = find(attribute)) {
            field = KColour::GetColourFromAttribute(a, context);
            // This value marks a colour as unset throughout the class, so accepting it would make
            // the attribute silently do nothing.
            if (field.getARGB() == 0x00FFFFFFu)
                KESTOVA_THROW(std::string("Cannot use transparentwhite colour for attribute ") + attribute +
                              " on component " + nodeName + " as it is the default value");
        }
    };
    colour("highlight-color", record.mHighlightColour);
    colour("highlighted-text-color", record.mHighlightedTextColour);
    colour("focused-border-color", record.mFocusedBorderColour);
    if (const XmlAttribute* a = find("empty-text"))
        record.mEmptyText = ReplaceAliases(TextBoxTextOf(a), context.mStringConstants);
    if (const XmlAttribute* a = find("dont-edit-on-simple-click"))
        record.mDontEditOnSimpleClick = flag(a);
    record.mDiscreteOffset = GetIntAttribute("discrete-offset", element, style, 0, context.mConstants, 2147483647);
    if (const XmlAttribute* a = find("ellipsize"))
        record.mEllipsize = flag(a);
    if (const XmlAttribute* a = find("hide-editor-if-not-focused"))
        record.mHideEditorIfNotFocused = flag(a);
    return record;
}

// ---- Value ------------------------------------------------------------------------------------

void TextBox::SetInputRestriction(int maxLength, const std::string& allowed)
{
    // The editor takes ownership of the new filter and deletes the one it had.
    mEditor.setInputFilter(new juce::TextEditor::LengthAndCharacterRestriction(maxLength, Utf8(allowed)), true);
}

// Gives the form in which a text is stored. Numeric types go through a number and back, so "007"
// becomes "7", "FF" in a hex box becomes "0xff", and a text with no leading number becomes empty.
// Other types go through the editor's own filter.
std::string TextBox::FilterInputText(const std::string& text) const
{
    if (text.empty())
        return {};
    if (mAttributes.mDataType == kTextDec || mAttributes.mDataType == kTextHex) {
        const bool hex = mAttributes.mDataType == kTextHex;
        const auto value = ParseUnsigned(text, hex ? 16 : 10, "TextBox::FilterInputText");
        return value ? PrintUnsigned(*value, hex) : std::string();
    }
    auto* filter = mEditor.getInputFilter();
    if (filter == nullptr)
        return text;
    // The filter subtracts what its editor already holds from the length limit. Here the text
    // replaces the whole content, so an empty editor is passed; with the real one, a full field
    // would leave no room for its own new text.
    juce::TextEditor fresh;
    return filter->filterNewText(fresh, Utf8(text)).toStdString();
}

// Shortens what is shown, while the stored text keeps its full length. If 9 characters of a
// 12-character text fit, 3 more are dropped and the result is 6 characters and the dots. An editor
// of width 0 shows the dots alone.
std::string TextBox::Ellipsize(const std::string& text)
{
    const juce::Font font = mEditor.getFont();
    std::string shown = text;
    const auto width = [&](const std::string& t) { return std::ceil(font.getStringWidthFloat(Utf8(t))); };
    bool removed = false;
    while (!shown.empty() && width(shown) > static_cast<float>(mEditor.getWidth())) {
        shown.pop_back();
        removed = true;
    }
    if (!removed)
        return text;
    mEllipsized = true;
    shown.resize(shown.size() >= 3 ? shown.size() - 3 : 0);
    return shown + "...";
}

void TextBox::SetText(const std::string& text)
{
    SetTextValue(text);
    // The caret goes to the start of its line, nothing selected.
    const juce::Rectangle<int> caret = mEditor.getCaretRectangle();
    // setText leaves the caret where the editor puts it, so it is moved to the index found at x =
    // 0 on the caret's own line.
    mEditor.setCaretPosition(mEditor.getTextIndexAt(0, caret.getCentreY()));
}

// Common path for a text set by code and one typed in the editor. It stores the filtered text,
// shows it (possibly shortened) in the editor, then tells the listeners if the stored text differs
// from before.
void TextBox::SetTextValue(const std::string& text)
{
    mEllipsized = false;
    // The final comparison is made with the filtered text. In a decimal box holding "7", setting
    // "007" stores "7" again, so OnTextChanged isn't called.
    const std::string previous = GetText();
    if (text != previous)
        SmartComponent::SetText(FilterInputText(text)); // emits "TextChanged" when it exists
    const std::string shown = mAttributes.mEllipsize ? Ellipsize(GetText()) : GetText();
    // The false argument keeps the editor from sending a change message, which would come back
    // here through textEditorTextChanged.
    mEditor.setText(Utf8(shown), false);
    // While idle the box draws the text itself and the editor is hidden. An empty box keeps its
    // editor visible, because the editor draws the prompt.
    if (mAttributes.mHideEditorIfNotFocused && !mEditing) {
        mEditor.setVisible(GetText().empty());
        mTextDisplay = !GetText().empty();
    }
    if (GetText() != previous) {
        repaint();
        // Comes last, since a listener may delete the box.
        OnTextChanged();
    }
}

// Walks a copy of the listener list, so a listener that adds or removes entries doesn't upset the
// loop, and stops as soon as one of them has deleted the box.
void TextBox::OnTextChanged()
{
    juce::Component::SafePointer<Component> self(this);
    const auto listeners = GetListeners();
    for (ISmartComponentListener* listener : listeners) {
        if (self == nullptr)
            return;
        listener->onSmartComponentTextChanged(this);
    }
}

void TextBox::UpdateTextFromEditor()
{
    SetTextValue(mEditor.getText().toStdString());
}

void TextBox::NotifyTextValidated(bool validated)
{
    juce::Component::SafePointer<Component> self(this);
    const auto listeners = GetListeners();
    for (ISmartComponentListener* listener : listeners) {
        if (self == nullptr)
            return;
        listener->onSmartComponentTextEditFinished(this, validated);
    }
    // The signal goes out after the listeners and only for an accepted edit; Escape reaches the
    // listeners with validated set to false and stops there.
    if (validated && self != nullptr)
        mTextValidatedSuccessfully(GetText());
}

void TextBox::SetEditable(bool editable)
{
    mEditableChange = false;
    // What the editor holds is stored and the edit closed before the editor is disabled, so
    // switching editing off doesn't lose typed text.
    if (!editable) {
        UpdateTextFromEditor();
        OnFocusChange(false);
    }
    mEditableChange = true;
    mEditor.setEnabled(editable);
    mEditor.setReadOnly(!editable);
    mEditable = editable;
    // Called by hand because mEditable is the box's own flag: JUCE doesn't know it changed, yet
    // the background depends on it.
    enablementChanged();
}

void TextBox::SetEditingColours(bool editing)
{
    if (editing) {
        const juce::Colour focused = mAttributes.mFocusedBorderColour;
        SetBorderColour(focused);
        // The caret follows the focused border colour, or the text colour when that attribute was
        // not given.
        mEditor.setColour(juce::CaretComponent::caretColourId, focused.getARGB() != 0x00FFFFFFu ? focused : GetTextColour());
    } else {
        SetBorderColour(mIdleBorder);
    }
    repaint();
}

void TextBox::enablementChanged()
{
    // Both conditions count: a box that is enabled but not editable also gets the disabled
    // background.
    SetBackgroundColour(mEditable && isEnabled() ? mIdleBackground : GetDisableColour());
    SmartComponent::enablementChanged();
    // Read after the base class has handled the change, then applied twice: setColour serves text
    // still to come, applyColourToAllText the characters already there.
    mEditor.setColour(juce::TextEditor::textColourId, GetTextColour());
    mEditor.applyColourToAllText(GetTextColour());
}

void TextBox::SetTextColour(juce::Colour colour)
{
    SmartComponent::SetTextColour(colour);
    mEditor.setColour(juce::TextEditor::textColourId, GetTextColour());
    if (!mAttributes.mEmptyText.empty())
        SetEmptyText(mAttributes.mEmptyText);
    // Characters already there take the new colour, without a change message.
    mEditor.applyColourToAllText(GetTextColour());
    repaint();
}

bool TextBox::FocusIsInEditor() const
{
    const juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    // The keys may be held by a child inside the editor, so comparing with the editor alone isn't
    // enough.
    return focused != nullptr && (focused == &mEditor || mEditor.isParentOf(focused));
}

// Opens or closes an edit: state flag, colours, visibility and keyboard focus together. It stores
// no text, so callers that end an edit do that before, or leave it to textEditorFocusLost.
void TextBox::OnFocusChange(bool editing)
{
    mEditing = editing;
    SetEditingColours(editing);
    if (mAttributes.mHideEditorIfNotFocused) {
        // Must come before the focus request below, since a hidden editor isn't showing and can't
        // take the keys.
        mEditor.setVisible(editing || mEditor.isEmpty());
        mTextDisplay = !mEditor.isVisible();
    }
    if (editing) {
        // JUCE expects a component to be on screen when it asks for focus; during construction and
        // loading this isn't so.
        if (mEditor.isShowing())
            mEditor.grabKeyboardFocus();
    } else {
        mEditor.setHighlightedRegion({0, 0});
        // Moves the keys from the editor to the box, so typing stops going into the text. The
        // editor's loss message then finds the focus on the box itself and stores the text without
        // treating it as a move elsewhere.
        if (mEditor.hasKeyboardFocus(true) && isShowing()) {
            const bool wanted = getWantsKeyboardFocus();
            // While its editor has the keys the box doesn't want focus (see
            // focusOfChildComponentChanged), so it has to want it for the moment of the request.
            // The earlier wish is put back afterwards, limited to an enabled box.
            setWantsKeyboardFocus(true);
            grabKeyboardFocus();
            setWantsKeyboardFocus(wanted && isEnabled());
        }
    }
}

// ---- Events -----------------------------------------------------------------------------------

void TextBox::mouseDown(const juce::MouseEvent& e)
{
    // The base class handler may run code that deletes the box, so the pointer is checked before
    // members are touched.
    juce::Component::SafePointer<Component> self(this);
    SmartComponent::mouseDown(e);
    if (self == nullptr || !mEditable || !isEnabled())
        return;
    if (mEditor.isShowing())
        mEditor.grabKeyboardFocus();
    // False only when dont-edit-on-simple-click is set and no edit is running: the click then
    // gives the keys back to the box. In a running edit a click keeps the edit open and moves the
    // caret.
    OnFocusChange(!(mAttributes.mDontEditOnSimpleClick && !mEditing));
    // The editor takes no clicks itself: it gets this one to place the caret.
    if (mEditor.isShowing())
        mEditor.mouseDown(e.getEventRelativeTo(&mEditor));
    repaint();
}

void TextBox::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    // The editor doesn't intercept the mouse, so drags are passed on by hand. Requiring a visible
    // caret keeps a drag from selecting text when the editor isn't taking input.
    if (mEditable && isEnabled() && mEditor.isCaretVisible() && !mEditor.isReadOnly() && mEditor.isShowing())
        mEditor.mouseDrag(e.getEventRelativeTo(&mEditor));
}

void TextBox::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // An editor that can't scroll further passes the wheel to its parent, which is this box.
    // Without the flag the two would call each other endlessly.
    if (mInWheel)
        return;
    // The editor takes no mouse events itself: the wheel goes to what holds the box (a scrolling
    // panel, say), and a box that shows its scrollbar scrolls its own lines too.
    juce::Component::SafePointer<Component> self(this);
    if (juce::Component* parent = getParentComponent())
        parent->mouseWheelMove(e.getEventRelativeTo(parent), wheel);
    // The parent's handler may have deleted the box, so this is checked before any member is read.
    if (self == nullptr || !mAttributes.mShowScrollbar)
        return;
    mInWheel = true;
    mEditor.mouseWheelMove(e.getEventRelativeTo(&mEditor), wheel);
    mInWheel = false;
}

void TextBox::mouseDoubleClick(const juce::MouseEvent& e)
{
    juce::Component::SafePointer<Component> self(this);
    SmartComponent::mouseDoubleClick(e);
    if (self == nullptr || !mEditable || !isEnabled())
        return;
    // Starts an edit even with dont-edit-on-simple-click. The flag is set before the focus moves,
    // because the handlers called on the way read it.
    mEditing = true;
    SetEditingColours(true);
    if (mAttributes.mHideEditorIfNotFocused) {
        mEditor.setVisible(true);
        mTextDisplay = false;
    }
    if (mEditor.isShowing())
        mEditor.grabKeyboardFocus();
    // From the start of the caret's line to the end of the text.
    const int lineStart = mEditor.getTextIndexAt(0, mEditor.getCaretRectangle().getCentreY());
    mEditor.setHighlightedRegion({lineStart, mEditor.getTotalNumChars()});
    repaint();
}

// Passes the keys to the editor when they came by Tab or by a click over the box. Focus requested
// by code is ignored: OnFocusChange(false) gives the box the keys that way, and sending them on
// would reopen the edit just closed.
void TextBox::focusGained(juce::Component::FocusChangeType cause)
{
    SmartComponent::focusGained(cause);
    const bool byTab = cause == juce::Component::focusChangedByTabKey;
    const bool byClick = cause == juce::Component::focusChangedByMouseClick && isMouseOver(true);
    if (!(byTab || byClick) || !mEditable || !isEnabled() || !mEditor.isShowing())
        return;
    mEditor.grabKeyboardFocus();
    mEditor.moveCaretToEnd();
    // The request can fail; the box then stays a focus target and no edit starts.
    if (!FocusIsInEditor())
        return;
    // The box stops being a focus target while its editor has the keys, so a backward Tab doesn't
    // land on it and get sent into the editor again.
    setWantsKeyboardFocus(false);
    mEditing = true;
    SetEditingColours(true);
}

void TextBox::OnGlobalMouseDown(const juce::MouseEvent& e)
{
    // Read and cleared on every press, before the early return, so the flag can't carry over to a
    // later one.
    const bool focusedByThisPress = mFocusedByThisPress;
    mFocusedByThisPress = false;
    if (focusedByThisPress || e.eventComponent == this || isParentOf(e.eventComponent))
        return;
    // The press may already have moved the keys to what it hit (a field that takes them): its
    // focus loss is on its way and this edit ends all the same.
    if (!FocusIsInEditor() && !(mEditing && mEditorFocusLossPending))
        return;
    // Set before the edit is closed. textEditorFocusLost uses it to tell an edit accepted by a
    // click outside from one that was merely left.
    mClickOutsidePending = true;
    OnFocusChange(false);
}

void TextBox::textEditorTextChanged(juce::TextEditor&)
{
    // Without immediate-text-update the stored text stays as it was while typing, and is brought
    // up to date by Return or by the loss of focus.
    if (mAttributes.mImmediateTextUpdate)
        UpdateTextFromEditor();
}

void TextBox::textEditorReturnKeyPressed(juce::TextEditor&)
{
    // In a field where Return starts a new line the key is ordinary input and validates nothing.
    if (!mEditor.isEnabled() || mEditor.getReturnKeyStartsNewLine())
        return;
    juce::Component::SafePointer<Component> self(this);
    // The text is stored first, so the signal and the listeners below read the new value. After
    // that come the end of the edit, the ReturnKeyPressed signal, the validation notice and the
    // return notice, with a check after each step that may delete the box.
    UpdateTextFromEditor();
    if (self == nullptr)
        return;
    OnFocusChange(false);
    // The signal exists only if CreateSignal was asked for it by name.
    if (mReturnKeyPressed != nullptr)
        (*mReturnKeyPressed)();
    if (self == nullptr)
        return;
    NotifyTextValidated(true);
    if (self == nullptr)
        return;
    const auto listeners = GetListeners();
    for (ISmartComponentListener* listener : listeners) {
        if (self == nullptr)
            return;
        listener->onSmartComponentReturnPressed(this);
    }
}

void TextBox::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    if (!mEditor.isEnabled())
        return;
    juce::Component::SafePointer<Component> self(this);
    // Puts the stored text back in the editor, without a change message.
    mEditor.setText(Utf8(GetText()), false);
    OnFocusChange(false);
    // Listeners are told even though the stored text is the same. In a parameter-bound box this
    // may open a gesture, which NotifyTextValidated(false) closes below.
    OnTextChanged();
    if (self == nullptr)
        return;
    if (mEscapeKeyPressed != nullptr)
        (*mEscapeKeyPressed)();
    if (self != nullptr)
        NotifyTextValidated(false);
}

void TextBox::textEditorFocusLost(juce::TextEditor&)
{
    mEditorFocusLossPending = false;
    // The keys came back to the editor before this message did: the edit goes on.
    if (FocusIsInEditor())
        return;
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    // Three cases follow: the box has the keys (the edit was closed here), another component has
    // them, or nothing has them because the window lost them. Only the second counts as leaving
    // the field.
    const bool elsewhere = focused != nullptr && focused != this;
    if (focused != this) {
        mEditing = false;
        // The keys went to another component: the field no longer looks as if it takes them.
        // (When the whole window lost them, nothing has them: the editor gets them back with the
        // window.)
        if (elsewhere)
            OnFocusChange(false);
    }
    juce::Component::SafePointer<Component> self(this);
    // The text is stored in all three cases, before anyone is told that the edit ended.
    UpdateTextFromEditor();
    if (self == nullptr)
        return;
    // A click outside accepts the text and sends the validation notice. Leaving in another way, by
    // Tab for instance, only calls OnEditLeft.
    if (mClickOutsidePending) {
        mClickOutsidePending = false;
        NotifyTextValidated(true);
    } else if (elsewhere) {
        OnEditLeft();
    }
}

void TextBox::focusOfChildComponentChanged(juce::Component::FocusChangeType cause)
{
    SmartComponent::focusOfChildComponentChanged(cause);
    const bool inEditor = FocusIsInEditor();
    // The box takes the keys (a Tab, a click) only to hand them to its editor.
    setWantsKeyboardFocus(!inEditor);
    if (inEditor && mEditable && isEnabled()) {
        SetEditingColours(true);
        // With dont-edit-on-simple-click, focus alone doesn't start an edit; a double click does.
        if (!mEditing && !mAttributes.mDontEditOnSimpleClick)
            mEditing = true;
        return;
    }
    if (!inEditor) {
        SetEditingColours(false);
        mEditor.setHighlightedRegion({0, 0});
    }
}

// ---- Layout, signals, slots -------------------------------------------------------------------

void TextBox::PlaceEditor()
{
    // The drawable's own box and its text area, in the drawable's parent pixels.
    const float W = static_cast<float>(GetParentWidth() > 0 ? GetParentWidth() : getWidth());
    const float H = static_cast<float>(GetParentHeight() > 0 ? GetParentHeight() : getHeight());
    const float x = GetRelX(), y = GetRelY(), w = GetRelWidth(), h = GetRelHeight();
    const float tx = mTextBoxX, ty = mTextBoxY, tw = mTextBoxWidth, th = mTextBoxHeight;
    // Positions are fractions of the parent. With W = 200, x = 0.25 and tx = 0.125, the left edge
    // is at 0.375 * 200 = 75.
    const auto left = static_cast<int>((tx + x) * W);
    const auto top = static_cast<int>((ty + y) * H);
    // The text area's width is a fraction of the box, not of the parent: tw = 0.5 and w = 0.5 with
    // W = 200 give 50. With tw at 0 the area runs to the box's right edge; for tx = 0.125 that is
    // 100 - 25 = 75.
    const auto width = static_cast<int>(tw > 0.0f ? tw * (w * W) : w * W - tx * W);
    const auto height = static_cast<int>(th > 0.0f ? th * (h * H) : h * H - ty * H);
    mEditor.setBounds(left, top, std::max(0, width), std::max(0, height));
    const juce::Font font = GetEffectiveFont();
    const juce::Justification justification(GetJustification());
    if (!mEditor.isMultiLine()) {
        // One line in the vertical middle, 4 pixels in from the left; the drawable's
        // justification places it across.
        mEditor.setBorder(juce::BorderSize<int>(0));
        // The top indent does the vertical centring: a 30-pixel editor with a 16-pixel font gets
        // (30 - 16) / 2 = 7. The justification below therefore keeps its horizontal flags and is
        // pinned to the top.
        mEditor.setIndents(4, (mEditor.getHeight() - static_cast<int>(font.getHeight())) / 2);
        const int across = justification.getFlags() & (juce::Justification::left | juce::Justification::right |
                                                        juce::Justification::horizontallyCentred);
        mEditor.setJustification(juce::Justification(across | juce::Justification::top));
    } else {
        mEditor.setJustification(justification);
    }
    mEditor.setFont(font);
    // setFont serves text added later, so characters already in the editor need this call.
    mEditor.applyFontToAllText(font);
}

// Takes up the colours, font and text that were settled after construction.
void TextBox::UpdateAfterChildrenLoading()
{
    PlaceEditor();
    mEditor.setColour(juce::TextEditor::textColourId, GetTextColour());
    mEditor.applyColourToAllText(GetTextColour());
    if (!mAttributes.mEmptyText.empty())
        SetEmptyText(mAttributes.mEmptyText);
    // The border shows the focused-border colour while editing and its own colour (or none) idle.
    if (HasBorder()) {
        // Must be read before mBorder is forced on below, which would make HasBorder useless for
        // telling whether the box had a border of its own.
        mIdleBorder = GetBorderColour();
    } else {
        mIdleBorder = juce::Colour(0x00FFFFFFu);
        SetBorderColour(mIdleBorder);
    }
    // The border has to exist even when idle, so that SetEditingColours can show the focused
    // colour by changing the colour alone.
    mBorder = true;
    // Has to precede enablementChanged, which may replace the current background with the disabled
    // colour.
    mIdleBackground = GetBackgroundColour();
    enablementChanged();
    mEditor.setText(Utf8(GetText()), false);
}

void TextBox::UpdateLayout()
{
    SmartComponent::UpdateLayout();
    PlaceEditor();
}

void TextBox::resized()
{
    SmartComponent::resized();
    PlaceEditor();
}

bool TextBox::CreateSignal(const std::string& name)
{
    if (name == "ReturnKeyPressed" || name == "EscapeKeyPressed") {
        // Binds to the member itself, so the new signal is stored where the key handlers look for
        // it.
        auto& signal = name == "ReturnKeyPressed" ? mReturnKeyPressed : mEscapeKeyPressed;
        signal = std::make_unique<Signal<void()>>();
        RegisterSignal(name, signal.get());
        return true;
    }
    return SmartComponent::CreateSignal(name);
}

bool TextBox::CreateSlot(const std::string& name)
{
    // Goes through SetText, so text from a slot is filtered like typed text. The two slots below
    // take an int, where any value but zero means true.
    if (name == "SetTextBoxText")
        RegisterSlot<void(const std::string&)>(name, [this](const std::string& text) { SetText(text); });
    else if (name == "SetEditable")
        RegisterSlot<void(int)>(name, [this](int value) { SetEditable(value != 0); });
    else if (name == "OpenEditor")
        RegisterSlot<void(int)>(name, [this](int value) { OnFocusChange(value != 0); });
    else
        return SmartComponent::CreateSlot(name);
    return true;
}

// ---- TextBoxControlled ------------------------------------------------------------------------

TextBoxControlled::TextBoxControlled(const std::string& name, const TextBoxAttributes& attributes,
                                     IParameterControllerGenerator* generator, std::uint32_t paramId)
    : TextBox(name, attributes), IViewControlled(generator, paramId, this)
{
}

TextBoxControlled::~TextBoxControlled()
{
    ExpireSlotConnections();
    // A host that was told a gesture began must also hear it end, even when the box goes away in
    // the middle of an edit.
    if (mGestureOpen)
        GetParameterController(-1).EndGesture();
}

// Accepts data parameters with any data type, and discrete ones only in a dec or hex box, since
// the text then has to be a number. Ends by showing the current value.
void TextBoxControlled::CheckParameter()
{
    IParameterController& controller = GetParameterController(-1);
    const bool discrete = controller.GetNbValues() > 0;
    if (!controller.IsData() && !discrete)
        KESTOVA_THROW(getName().toStdString() + ": TextBox parameter must be data or discrete.");
    if (discrete && !controller.IsData() && GetDataType() != kTextDec && GetDataType() != kTextHex)
        KESTOVA_THROW(getName().toStdString() +
                      ": TextBox with discrete param must have data-type=\"dec\" or data-type=\"hex\".");
    UpdateViewFromModel(-1);
}

std::string TextBoxControlled::EncodeText(const std::string& text, TextBoxDataType type)
{
    if (type == kTextString || type == kTextFilename)
        return text;
    const auto value = ParseUnsigned(text, type == kTextHex ? 16 : 10, "TextBoxControlled::EncodeText");
    if (!value)
        return {};
    std::string bytes(4, '\0');
    // Lowest byte first: 258 (0x102) is written as 02 01 00 00. UpdateViewFromModel reads the
    // bytes back in the same order.
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((*value >> (8 * i)) & 0xFFu);
    return bytes;
}

void TextBoxControlled::OnTextChanged()
{
    // A value shown from the parameter is no edit: neither the listeners nor the parameter hear it.
    if (mUpdatingView)
        return;
    juce::Component::SafePointer<Component> self(this);
    TextBox::OnTextChanged();
    if (self == nullptr)
        return;
    IParameterController& controller = GetParameterController(-1);
    // The gesture opens with the first change and stays open over later ones, so one edit reaches
    // the host as one gesture. It closes on validation, on cancel or when the field is left.
    if (!mGestureOpen && !IsEditableChangeRunning()) {
        controller.BeginGesture();
        mGestureOpen = true;
    }
    if (controller.IsData()) {
        std::string bytes = EncodeText(GetValue(), GetDataType());
        // The parameter has a fixed size: shorter content is padded with zero bytes, longer
        // content is cut. The number 258 in a 2-byte parameter becomes 02 01.
        bytes.resize(controller.GetDataSize(), '\0');
        controller.SetData(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), true);
        return;
    }
    const std::string value = GetValue();
    // An empty or overlong text isn't sent; the box goes back to showing the parameter's value.
    if (value.empty() || value.size() > 9) {
        UpdateViewFromModel(-1);
        return;
    }
    const std::int64_t parsed = std::strtoll(value.c_str(), nullptr, GetDataType() == kTextHex ? 16 : 10);
    // Turns the shown number into an index from 0 to n - 1. With an offset of 1 and n = 128,
    // typing 200 gives 199, which is held at 127, and the refresh shows 128; typing 0 gives -1,
    // held at 0 and shown as 1.
    std::int64_t v = parsed - GetTextBoxAttributes().mDiscreteOffset;
    const std::int32_t n = controller.GetNbValues();
    bool refresh = v < 0;
    if (v >= n) {
        v = n - 1;
        refresh = true;
    }
    // With a single value, n - 1 is zero and the division is avoided.
    const float normalised = n - 1 != 0 ? static_cast<float>(std::max<std::int64_t>(v, 0)) / static_cast<float>(n - 1) : 0.0f;
    SetValue(normalised, true);
    if (refresh)
        UpdateViewFromModel(-1);
}

void TextBoxControlled::NotifyTextValidated(bool validated)
{
    juce::Component::SafePointer<Component> self(this);
    TextBox::NotifyTextValidated(validated);
    // The gesture is closed after the listeners have run, so changes they make to the text still
    // belong to it.
    if (self != nullptr)
        EndGestureIfOpen();
}

void TextBoxControlled::OnEditLeft()
{
    // The host's gesture closes with the edit, validated or not.
    EndGestureIfOpen();
}

void TextBoxControlled::EndGestureIfOpen()
{
    if (!mGestureOpen)
        return;
    // Cleared before the call, so that if ending the gesture leads back here it isn't ended twice.
    mGestureOpen = false;
    GetParameterController(-1).EndGesture();
}

void TextBoxControlled::UpdateViewFromModel(std::int32_t)
{
    IParameterController& controller = GetParameterController(-1);
    const bool hex = GetDataType() == kTextHex;
    std::string text;
    if (controller.IsData()) {
        const std::vector<std::uint8_t> data = controller.GetData();
        if (GetDataType() == kTextString || GetDataType() == kTextFilename) {
            // Text ends at the first zero byte, which drops the padding added by OnTextChanged.
            const auto zero = std::find(data.begin(), data.end(), std::uint8_t{0});
            text.assign(data.begin(), zero);
        } else {
            std::uint32_t value = 0;
            // Data shorter than four bytes is read as far as it goes, the missing high bytes
            // counting as zero.
            for (std::size_t i = 0; i < std::min<std::size_t>(4, data.size()); ++i)
                value |= static_cast<std::uint32_t>(data[i]) << (8 * i);
            text = PrintUnsigned(value, hex);
        }
    } else {
        const std::int32_t n = controller.GetNbValues();
        const float x = controller.GetValue();
        // Multiplying by n and truncating undoes the division by n - 1: index 64 of 128 is sent as
        // 64 / 127 = 0.504, and 128 * 0.504 = 64.5 gives 64 again. A value of 1.0 would give 128,
        // so the clamp brings it to 127.
        const std::int32_t index =
            n <= 0 ? 0 : std::clamp(static_cast<std::int32_t>(static_cast<float>(n) * x), 0, n - 1);
        text = PrintUnsigned(static_cast<std::uint32_t>(index + GetTextBoxAttributes().mDiscreteOffset), hex);
    }
    // The stored text as it is: neither filtered nor shortened, and no write back.
    if (text == GetText())
        return;
    // Storing the text may emit "TextChanged"; while the flag is up, a call to OnTextChanged is
    // ignored, so a value read from the parameter isn't written back to it.
    mUpdatingView = true;
    SmartComponent::SetText(text); // emits "TextChanged" when it exists
    mUpdatingView = false;
    GetEditor().setText(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())), false);
    if (GetTextBoxAttributes().mHideEditorIfNotFocused && !IsEditing()) {
        GetEditor().setVisible(text.empty());
        mTextDisplay = !text.empty();
    }
    repaint();
}

} // namespace Kestova::JuceKestovaLib
