// The button renamed in place, and the filter item drawn with its own outline.

#include "jucekestovalib/src/PresetBrowserViews/EditableButton.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"

#include <algorithm>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

// Runs the in-place rename of a button and lays out the parts it carries: text editor, delete
// mark, and icon or expand arrow. A mouse release on an editable button leads to ShowEditor, which
// builds the text box on first use and fills it from GetText; Return, Escape or lost focus lead to
// HideEditor and switch the toggle state off. The text shown can differ from the text meant, so
// SetText shortens and GetText gives the whole name back. UpdateLayout derives the positions of
// the parts from the button's height and runs again whenever a part is added or removed.
const char* const EditableButton::kNameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";

namespace {

// The expand control takes its glyphs from this font too.
constexpr const char* kDeleteMarkFont = "Kestova.ttf";
constexpr const char* kDeleteCrossGlyph = "\xEE\xA4\x85"; // U+E905

// Button::kNoColour marks a state colour that was not set; HoverTextColour and OnTextColour then
// fall back to the plain text colour.
bool IsSetStateColour(juce::Colour colour)
{
    return colour.getARGB() != Button::kNoColour;
}

// Looks at the element together with its predefined style. Unlike a mere presence test, the
// attribute's value counts, and a missing attribute reads as false.
bool ReadButtonFlag(const char* name, XmlNode* element, BuilderContext& context)
{
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    const XmlAttribute* a = FindAttribute(name, element, style);
    return a != nullptr && xml_tools::GetBoolAttribute(a, xml_tools::NodeName(element), context.mConstants);
}

} // namespace

bool EditableButton::ReadEditable(XmlNode* element, BuilderContext& context)
{
    return ReadButtonFlag("editable", element, context);
}

// The length and character limits are only stored here. CreateEditor hands them to the text box,
// so they must be set before the editor is first shown; a later change does not reach an existing
// one.
void EditableButton::ApplyAttributes(EditableButton& button, XmlNode* element, BuilderContext& context)
{
    Button::SetToggleAttributes(button, Button::GetToggleAttribute(element, context));
    button.SetEditable(ReadEditable(element, context));
    button.SetRespectTextDisplay(ReadButtonFlag("respect-text-display", element, context));
    button.SetMaxLength(32);
    button.SetAllowedCharacters(kNameCharacters);
}

std::unique_ptr<SmartComponent> EditableButton::Create(XmlNode* element, const std::string& name,
                                                       BuilderContext& context)
{
    auto button = std::make_unique<EditableButton>(name, ReadEditable(element, context));
    ApplyAttributes(*button, element, context);
    return button;
}

EditableButton::EditableButton(const std::string& name, bool editable)
    : Button(name, true), MouseEnterGroup(static_cast<SmartComponent&>(*this)), mEditable(editable)
{
}

EditableButton::~EditableButton()
{
    // The listener is taken off first, so that a focus loss caused by the teardown does not call
    // back into a button being destroyed.
    if (mEditor != nullptr) {
        mEditor->GetEditor().removeListener(this);
        removeChildComponent(mEditor.get());
    }
}

// Left edge of the editor, clear of the icon. At a height of 20 the icon is 15 and the margin 2,
// so the editor starts at 17; without an icon it starts at 0.
int EditableButton::TextStart() const
{
    return mIcon != nullptr ? IconSize() + Margin() : 0;
}

void EditableButton::SetEditable(bool editable)
{
    // The editor may not exist yet; then the flag alone is kept and CreateEditor applies it later.
    // Switching editing off while the box is open also closes it.
    if (mEditor != nullptr) {
        if (!editable) {
            mEditor->SetText(mEditor->GetEditor().getText().toStdString());
            mEditor->OnFocusChange(false);
        }
        mEditor->SetEditable(editable);
        if (!editable && mEditor->isVisible())
            HideEditor();
    }
    mEditable = editable;
}

void EditableButton::CreateEditor()
{
    TextBoxAttributes attributes;
    attributes.mEditable = mEditable;
    mEditor = std::make_unique<JuceKestovaLib::TextBox>(getName().toStdString() + "_textEditor", attributes);
    // The box starts hidden, and addChildComponent leaves it so; IsEditorShown stays false until
    // ShowEditor.
    mEditor->setEnabled(false);
    mEditor->setVisible(false);
    // The name is typed in the very font it is shown in.
    mEditor->SetFont(GetFont());
    mEditor->SetTextColour(GetTextColour());
    mEditor->GetEditor().setColour(juce::TextEditor::highlightColourId, GetTextColour().withAlpha(0.8f));
    mEditor->GetEditor().setColour(juce::TextEditor::highlightedTextColourId, GetTextColour());
    mEditor->GetEditor().setColour(juce::TextEditor::textColourId, GetTextColour());
    mEditor->GetEditor().setColour(juce::CaretComponent::caretColourId, GetTextColour());
    // With neither limit set, the text box is left unrestricted.
    if (mMaxLength > 0 || !mAllowed.empty())
        mEditor->SetInputRestriction(mMaxLength, mAllowed);
    mEditor->SetEditable(mEditable);
    addChildComponent(mEditor.get());
    mEditor->GetEditor().addListener(this);
    UpdateLayout();
}

void EditableButton::ShowEditor()
{
    // The button's own text is switched off so that it does not show through behind the editor.
    // HideEditor switches it on again under the same condition.
    if (!mRespectTextDisplay)
        mTextDisplay = false;
    if (mEditor == nullptr)
        CreateEditor();
    mEditor->setEnabled(true);
    mEditor->setVisible(true);
    mEditor->setBounds(TextStart(), 0, getWidth() - TextStart(), getHeight());
    mEditor->UpdateAfterChildrenLoading();
    // GetText supplies the whole name, so a shortened display text is never what the user edits.
    mEditor->SetText(GetText());
    mEditor->OnFocusChange(true);
    // While typing, the caret takes the colour of the button's off look.
    const juce::Colour off = GetOffTextColour();
    mEditor->GetEditor().setColour(juce::CaretComponent::caretColourId,
                                   off != juce::Colour(kNoColour) ? off : GetTextColour());
    // With everything selected, the first key typed replaces the old name. This has to follow
    // SetText, which supplies the text to select.
    mEditor->GetEditor().selectAll();
    // JUCE expects a component to be on screen before it takes the keyboard focus.
    if (isShowing())
        mEditor->GetEditor().grabKeyboardFocus();
    repaint();
}

// Closes the box without taking its text, so a caller that wants the typed name must read it
// first. It also works when no editor was ever created.
void EditableButton::HideEditor()
{
    if (!mRespectTextDisplay)
        mTextDisplay = true;
    else if (!mTextDisplay)
        KDrawable::SetText("");
    if (mEditor != nullptr) {
        mEditor->setEnabled(false);
        mEditor->setVisible(false);
        // Emptied without a change notification; the next ShowEditor fills it again.
        mEditor->GetEditor().setText({}, false);
        mEditor->OnFocusChange(false);
    }
    UpdateLayout();
    repaint();
}

void EditableButton::CreateDeleteButton(const std::string& glyph)
{
    // A second call keeps the existing mark, even for another glyph; RemoveDeleteButton must come
    // first to change it.
    if (mDeleteButton != nullptr)
        return;
    mDeleteButton = std::make_unique<Button>(getName().toStdString() + " delete", false);
    // A click on the mark reaches this button; its owner tells a delete click by the place.
    mDeleteButton->setInterceptsMouseClicks(false, false);
    try {
        mDeleteButton->SetIconFont(kDeleteMarkFont);
    } catch (const std::exception& e) {
        // Without the icon font the glyph shows in the default one.
        CLog::LogMessage("gui", LOG_ERROR, "Delete mark of ", getName().toStdString(), ": ", e.what());
    }
    mDeleteButton->SetFont(juce::Font());
    mDeleteButton->SetTextColour(HoverTextColour());
    mDeleteButton->SetIconFontSize(2.0f);
    // The cross is drawn smaller than the text beside it; other marks at the text's height.
    mDeleteScale = glyph == kDeleteCrossGlyph ? 0.6f : 1.0f;
    ConfigureSubButton(*mDeleteButton, glyph, "", mDeleteScale);
    // A hover-only mark starts hidden and is revealed by OnMouseEnterGroup.
    mDeleteButton->setVisible(!mHoverOnlyDelete);
    UpdateLayout();
}

void EditableButton::RemoveDeleteButton()
{
    if (mDeleteButton == nullptr)
        return;
    // Detached from the parent before it is destroyed; the repaint clears the place where it
    // stood.
    removeChildComponent(mDeleteButton.get());
    mDeleteButton.reset();
    UpdateLayout();
    repaint();
}

// Ownership stays with the caller. The sub-button is added without being made visible, so the
// caller decides that: the delete mark through setVisible, the expand control through SetIcon.
void EditableButton::ConfigureSubButton(Button& sub, const std::string& text, const std::string& onText, float scale)
{
    sub.SetIconText(text);
    sub.SetIconFontSize(TextPixelHeight() * scale);
    if (!onText.empty())
        sub.SetIconTextOn(onText);
    sub.SetHoverColour(UnsetColour());
    sub.SetStateTextColours(HoverTextColour(), OnTextColour(), OnTextColour());
    addChildComponent(&sub);
    sub.repaint();
}

float EditableButton::TextPixelHeight() const
{
    if (GetIcon().mIconOn && GetIcon().mIconFontRatio > 0.0f)
        return GetIconFontSize();
    return GetEffectiveFont().getHeight();
}

juce::Colour EditableButton::HoverTextColour() const
{
    return IsSetStateColour(GetHoverTextColour()) ? GetHoverTextColour() : GetTextColour();
}

juce::Colour EditableButton::OnTextColour() const
{
    return IsSetStateColour(GetOnTextColour()) ? GetOnTextColour() : GetTextColour();
}

void EditableButton::SetHoverOnlyDelete(bool on)
{
    mHoverOnlyDelete = on;
    // Takes effect at once: switching it on while the mouse is inside leaves the mark visible
    // until the mouse leaves.
    if (mDeleteButton != nullptr)
        mDeleteButton->setVisible(!on || IsReportedInside());
}

void EditableButton::SetIcon(std::unique_ptr<SmartComponent> icon)
{
    // mExpand points into the component that mIcon owns, so it is cleared before that component is
    // replaced. A null icon empties the slot.
    mExpand = nullptr;
    if (mIcon != nullptr)
        removeChildComponent(mIcon.get());
    mIcon = std::move(icon);
    if (mIcon != nullptr)
        addAndMakeVisible(mIcon.get());
    UpdateLayout();
}

void EditableButton::SetExpandControl(std::unique_ptr<Button> control, const std::string& openGlyph,
                                      const std::string& closedGlyph, float ratio)
{
    if (control == nullptr)
        return;
    try {
        control->SetIconFont(kDeleteMarkFont);
    } catch (const std::exception& e) {
        CLog::LogMessage("gui", LOG_ERROR, "Expand control of ", getName().toStdString(), ": ", e.what());
    }
    control->SetFont(juce::Font());
    ConfigureSubButton(*control, closedGlyph, openGlyph, 1.0f);
    // The plain pointer is taken before ownership moves into the icon slot.
    Button* expand = control.get();
    // The arrow takes its own clicks, anywhere in its box: it has no face of its own, and a button
    // without a face or image would let them through to this one.
    setInterceptsMouseClicks(true, true);
    expand->setInterceptsMouseClicks(true, false);
    expand->SetAlphaHitTestOff(true);
    SetIcon(std::move(control));
    // Set after SetIcon, which clears it. The layout run inside SetIcon therefore did not know the
    // arrow yet, and the second UpdateLayout sizes its glyph and shifts the text.
    mExpand = expand;
    mExpandRatio = ratio;
    UpdateLayout();
}

void EditableButton::SetText(const std::string& text)
{
    // While this is set, GetText returns the raw stored text, so a call to it from within the base
    // SetText sees what is displayed and not the full or long name.
    mSettingText = true;
    if (mMaxDisplayed <= 0) {
        SmartComponent::SetText(text == kLongInstrumentName ? std::string(kShortInstrumentName) : text);
    } else {
        // The whole text is kept here for GetText and for editing; the base holds only the display
        // form.
        mFullText = text;
        const std::size_t limit = static_cast<std::size_t>(mMaxDisplayed);
        std::string shown = text;
        // Longer texts keep their start and their last four characters around "...".
        if (text.size() > limit)
            shown = limit > 4 ? text.substr(0, limit - 4) + "..." + text.substr(text.size() - 4)
                              : text.substr(0, limit);
        SmartComponent::SetText(shown);
    }
    mSettingText = false;
    repaint();
}

const std::string& EditableButton::GetText() const
{
    // The method returns a reference, so the long name needs storage that outlives the call.
    static const std::string longName = kLongInstrumentName;
    if (mSettingText)
        return KDrawable::GetText();
    // With a display limit the stored text may be cut, so the full copy is returned; the short
    // instrument name is translated back only without a limit.
    if (mMaxDisplayed > 0)
        return mFullText;
    if (KDrawable::GetText() == kShortInstrumentName)
        return longName;
    return KDrawable::GetText();
}

void EditableButton::mouseUp(const juce::MouseEvent& e)
{
    Button::mouseUp(e);
    // The delete mark lets clicks through, so a release on it arrives here too, while the expand
    // arrow keeps its own.
    if (mEditable)
        ShowEditor();
}

void EditableButton::mouseExit(const juce::MouseEvent& e)
{
    // Moving onto the delete mark or the icon stays inside the group: only the colours follow.
    if (IsReportedInside() && isMouseOver(true)) {
        repaint();
        return;
    }
    Button::mouseExit(e);
}

void EditableButton::OnMouseEnterGroup(const juce::MouseEvent&)
{
    // A mark that is always shown is left alone; only a hover-only one follows the mouse.
    if (mDeleteButton != nullptr && mHoverOnlyDelete)
        mDeleteButton->setVisible(true);
}

void EditableButton::OnMouseExitGroup(const juce::MouseEvent&)
{
    if (mDeleteButton != nullptr && mHoverOnlyDelete)
        mDeleteButton->setVisible(false);
    repaint();
}

void EditableButton::UpdateLayout()
{
    Button::UpdateLayout();
    // At a height of 20, s is 15 and m is 2. In a button 100 wide the delete mark then lands at x
    // = 98 - 18 = 80, y = 3.
    const int s = IconSize();
    const int m = Margin();
    if (mIcon != nullptr)
        mIcon->setBounds(m / 2, m, s, s);
    if (mExpand != nullptr) {
        // The ratio is of the button's height; on rows not much taller than their text the arrow
        // keeps at least the text's height, or it would shrink to a dot.
        mExpand->SetIconFontSize(std::max(static_cast<float>(getHeight()) * mExpandRatio, TextPixelHeight()));
        // The text starts right of the arrow, its own inset kept.
        if (mExpandTextX < 0 && getWidth() > 0)
            mExpandTextX = GetTextX();
        if (mExpandTextX >= 0)
            SetTextX(mExpandTextX + s + m);
    }
    if (mEditor != nullptr)
        mEditor->setBounds(TextStart(), 0, getWidth() - TextStart(), getHeight());
    if (mDeleteButton != nullptr) {
        mDeleteButton->setBounds(static_cast<int>(static_cast<float>(getWidth() - m) - static_cast<float>(s) * 1.2f),
                                 m + 1, s, s);
        // The mark keeps its height beside the text at every size.
        mDeleteButton->SetIconFontSize(TextPixelHeight() * mDeleteScale);
    }
}

void EditableButton::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    if (mEditor == nullptr)
        return;
    // Copied before HideEditor, which empties the box. An empty entry is taken like any other.
    const std::string typed = editor.getText().toStdString();
    mEditor->SetText(typed);
    SetText(typed);
    HideEditor();
    SetToggleState(false);
}

void EditableButton::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    if (!IsEditorShown())
        return;
    // The name shown before editing stays.
    HideEditor();
    SetToggleState(false);
}

void EditableButton::textEditorFocusLost(juce::TextEditor&)
{
    // Return and Escape hide the editor themselves; a focus loss reported after that finds it
    // hidden and must not close it a second time.
    if (!IsEditorShown())
        return;
    HideEditor();
    SetToggleState(false);
}

// ---- FilterItem ---------------------------------------------------------------------------------------

std::unique_ptr<SmartComponent> FilterItem::Create(XmlNode* element, const std::string& name,
                                                   BuilderContext& context)
{
    // Same steps as EditableButton::Create, with the derived type built so that its own outline is
    // drawn.
    auto item = std::make_unique<FilterItem>(name, ReadEditable(element, context));
    ApplyAttributes(*item, element, context);
    return item;
}

void FilterItem::DrawGradientOutline(juce::Graphics& g, float x, float y, float width, float height, float cornerSize,
                                     juce::Colour first, juce::Colour second, bool)
{
    // A disabled item, or one inside a disabled parent, gets no outline.
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        if (!c->isEnabled())
            return;
    // Half a pixel inwards puts the one pixel stroke on pixel centres, inside the given box: x = 0
    // and width = 100 give lines at 0.5 and 99.5.
    x += 0.5f;
    y += 0.5f;
    const float right = x + width - 1.0f;
    const float bottom = y + height - 1.0f;
    // The radius is limited to half of each side so that opposite corners do not overlap: a corner
    // size of 6 on 100 by 20 gives 5.5, and one of 30 gives 9.5.
    const float r = std::min({cornerSize - 0.5f, (width - 1.0f) / 2.0f, (height - 1.0f) / 2.0f});
    // Distance of the control points from the corner. It leaves handles of 0.55 r, close to the
    // value with which a cubic curve follows a quarter circle.
    const float k = 0.45f * r;
    const juce::Colour grey(0xff1e1e23u);
    const juce::PathStrokeType stroke(1.0f);
    auto line = [&](float x1, float y1, float x2, float y2, juce::Colour colour) {
        juce::Path path;
        path.startNewSubPath(x1, y1);
        path.lineTo(x2, y2);
        g.setColour(colour);
        g.strokePath(path, stroke);
    };
    auto corner = [&](juce::Point<float> from, juce::Point<float> c1, juce::Point<float> c2, juce::Point<float> to,
                      juce::Colour fromColour, juce::Colour toColour) {
        juce::Path path;
        path.startNewSubPath(from);
        path.cubicTo(c1, c2, to);
        // The gradient runs from the start of the curve to its end, so each corner meets the
        // straight lines beside it in their own colours.
        g.setGradientFill(juce::ColourGradient(fromColour, from, toColour, to, false));
        g.strokePath(path, stroke);
    };
    // The top edge takes the first colour and the bottom edge the second; the sides are grey, and
    // the four corners blend between them.
    line(x + r, y, right - r, y, first);
    line(x + r, bottom, right - r, bottom, second);
    corner({right - r, y}, {right - k, y}, {right, y + k}, {right, y + r}, first, grey);
    corner({x + r, y}, {x + k, y}, {x, y + k}, {x, y + r}, first, grey);
    line(right, y + r, right, bottom - r, grey);
    line(x, y + r, x, bottom - r, grey);
    corner({right, bottom - r}, {right, bottom - k}, {right - k, bottom}, {right - r, bottom}, grey, second);
    corner({x, bottom - r}, {x, bottom - k}, {x + k, bottom}, {x + r, bottom}, grey, second);
}

} // namespace Kestova::JuceKestovaLib
