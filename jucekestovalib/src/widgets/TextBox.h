#pragma once

// The editor's text field: a smart component whose value is its drawable's text, edited in an
// embedded JUCE text editor. Typing is filtered by the data type ("string", "filename",
// "limited-string", "dec", "hex"); Return commits and validates, Escape restores the last committed
// value, a click elsewhere commits. TextBoxControlled stores the value in a data or discrete
// parameter. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <memory>
#include <string>

namespace Kestova::JuceKestovaLib::DeclarativeUI {
struct BuilderContext;
}

namespace Kestova::JuceKestovaLib {

enum TextBoxDataType : std::int32_t
{
    kTextString = 0,
    kTextFilename = 1,
    kTextLimitedString = 2,
    kTextDec = 3,
    kTextHex = 4,
};

// Removes a set of characters from what is typed, with the length rule of JUCE's restriction.
class RemoveCharactersFilter : public juce::TextEditor::InputFilter
{
public:
    RemoveCharactersFilter(int maxLength, juce::String removed) : mMaxLength(maxLength), mRemoved(std::move(removed)) {}
    juce::String filterNewText(juce::TextEditor& editor, const juce::String& newInput) override;

private:
    int mMaxLength;
    juce::String mRemoved;
};

struct TextBoxAttributes
{
    TextBoxDataType mDataType = kTextString;
    juce::juce_wchar mPasswordChar = 0;
    bool mEditable = false;
    bool mShowScrollbar = false;
    std::int32_t mMaxLength = 0;
    bool mMultiline = false;
    bool mReturnStartsNewLine = false;
    bool mImmediateTextUpdate = true;
    juce::Colour mHighlightColour{0x00FFFFFFu};
    juce::Colour mHighlightedTextColour{0x00FFFFFFu};
    juce::Colour mFocusedBorderColour{0x00FFFFFFu};
    std::string mEmptyText;
    bool mDontEditOnSimpleClick = false;
    std::int32_t mDiscreteOffset = 0;
    bool mEllipsize = false;
    bool mHideEditorIfNotFocused = false;
};

class TextBox : public DeclarativeUI::SmartComponent, public juce::TextEditor::Listener
{
public:
    TextBox(const std::string& name, const TextBoxAttributes& attributes);
    ~TextBox() override;

    // Widget factory entry of "textbox": a TextBoxControlled when the element has "param".
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(XmlNode* element, const std::string& name,
                                                                 DeclarativeUI::BuilderContext& context);
    static TextBoxAttributes GetTextBoxAttribute(const XmlNode* element, DeclarativeUI::BuilderContext& context);

    // The value (filtered by the data type) and the editor's text.
    void SetText(const std::string& text) override;
    const std::string& GetValue() const { return GetText(); }
    std::string FilterInputText(const std::string& text) const;
    std::string Ellipsize(const std::string& text);
    void SetInputRestriction(int maxLength, const std::string& allowed);
    void SetEditable(bool editable);
    bool IsEditable() const { return mEditable; }
    bool IsEditing() const { return mEditing; }
    void OnFocusChange(bool editing);
    // Tells the listeners that an edit ended (validated: Return or a chosen value; else Escape),
    // as typing does; for owners that set the value themselves.
    void NotifyEditFinished(bool validated) { NotifyTextValidated(validated); }
    // Takes what the editor holds as the value.
    void CommitEditorText() { UpdateTextFromEditor(); }
    juce::TextEditor& GetEditor() { return mEditor; }
    TextBoxDataType GetDataType() const { return mAttributes.mDataType; }
    const TextBoxAttributes& GetTextBoxAttributes() const { return mAttributes; }

    // ---- Overrides ----------------------------------------------------------------------------
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void UpdateLayout() override;
    void resized() override;
    bool CreateSignal(const std::string& name) override;
    bool CreateSlot(const std::string& name) override;
    const AttributeTable& GetAttributes() const override;
    // The placeholder the editor shows while empty, in the text colour, partly transparent.
    void SetEmptyText(const std::string& text);
    void textEditorTextChanged(juce::TextEditor&) override;
    void textEditorReturnKeyPressed(juce::TextEditor&) override;
    void textEditorEscapeKeyPressed(juce::TextEditor&) override;
    void textEditorFocusLost(juce::TextEditor&) override;
    // A click straight into the embedded editor gives it the keys: the field then looks as if it
    // takes them (as a click on the field does), unless a simple click must not start editing.
    void focusOfChildComponentChanged(juce::Component::FocusChangeType cause) override;

protected:
    virtual void OnTextChanged();
    virtual void NotifyTextValidated(bool validated);
    void UpdateTextFromEditor();
    bool IsEditableChangeRunning() const { return !mEditableChange; }

public:
    // The editing look (background and text colours) on or off; a re-enabled owner puts it back.
    void SetEditingColours(bool editing);

private:
    void PlaceEditor();

    TextBoxAttributes mAttributes;
    juce::TextEditor mEditor;
    bool mEditable = false;
    bool mEditing = false;
    bool mEllipsized = false;
    bool mEditableChange = true;
    juce::Colour mIdleBackground;
    std::unique_ptr<DeclarativeUI::Signal<void()>> mReturnKeyPressed;
    std::unique_ptr<DeclarativeUI::Signal<void()>> mEscapeKeyPressed;
    DeclarativeUI::Signal<void(const std::string&)> mTextValidatedSuccessfully;
};

class TextBoxControlled : public TextBox, public DeclarativeUI::IViewControlled
{
public:
    TextBoxControlled(const std::string& name, const TextBoxAttributes& attributes,
                      DeclarativeUI::IParameterControllerGenerator* generator, std::uint32_t paramId);
    ~TextBoxControlled() override;

    // Throws when the parameter is neither data nor discrete, or discrete with a text data type.
    void CheckParameter();
    static std::string EncodeText(const std::string& text, TextBoxDataType type);
    void UpdateViewFromModel(std::int32_t paramId) override;

protected:
    void OnTextChanged() override;
    void NotifyTextValidated(bool validated) override;

private:
    bool mGestureOpen = false;
    bool mUpdatingView = false;
};

} // namespace Kestova::JuceKestovaLib
