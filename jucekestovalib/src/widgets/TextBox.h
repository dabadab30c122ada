#pragma once

// The editor's text field: a smart component whose value is its drawable's text, edited in an
// embedded JUCE text editor. Typing is filtered by the data type ("string", "filename",
// "limited-string", "dec", "hex"); Return commits and validates, Escape restores the last committed
// value, a click anywhere else commits and validates. TextBoxControlled stores the value in a data
// or discrete parameter. Message thread only.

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

class TextBox;

// Hears every mouse press of the application (a listener of juce::Desktop), so that a press
// outside the text box that is being edited ends that edit.
class GlobalMouseHandler : public juce::MouseListener
{
public:
    explicit GlobalMouseHandler(TextBox* owner) : mOwner(owner) {}
    ~GlobalMouseHandler() override { mOwner = nullptr; }
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

private:
    TextBox* mOwner;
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

    // The value (filtered by the data type) and the editor's text; the caret goes to the start of
    // its line. SetTextValue leaves the caret where typing put it.
    void SetText(const std::string& text) override;
    void SetTextValue(const std::string& text);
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

    // A press anywhere in the application (the global listener): one outside the box while its
    // editor has the keys ends the edit, which the editor's focus loss then validates.
    void OnGlobalMouseDown(const juce::MouseEvent& e);
    void OnGlobalMouseUp() { mFocusedByThisPress = false; }

    // ---- Overrides ----------------------------------------------------------------------------
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void enablementChanged() override;
    void focusGained(juce::Component::FocusChangeType cause) override;
    void SetTextColour(juce::Colour colour) override;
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
    // The keys went to another component without a validation (Tab, another window's field): the
    // edit is over although nothing validated it.
    virtual void OnEditLeft() {}
    void UpdateTextFromEditor();
    bool IsEditableChangeRunning() const { return !mEditableChange; }

private:
    // The editing surface; it tells the box at once when it loses the keys (JUCE posts the
    // listeners' focus-loss message for later).
    class Editor : public juce::TextEditor
    {
    public:
        explicit Editor(TextBox& owner) : mOwner(owner) {}
        void focusGained(juce::Component::FocusChangeType cause) override;
        void focusLost(juce::Component::FocusChangeType cause) override;

    private:
        TextBox& mOwner;
    };

public:
    // The editing look (the focused border and caret colours) on or off; a re-enabled owner puts
    // it back.
    void SetEditingColours(bool editing);

private:
    void PlaceEditor();
    bool FocusIsInEditor() const;

    TextBoxAttributes mAttributes;
    Editor mEditor{*this};
    bool mEditable = false;
    bool mEditing = false;
    bool mEllipsized = false;
    bool mEditableChange = true;
    // Editing ended by a press outside, still to be validated when the editor's focus loss comes.
    bool mClickOutsidePending = false;
    // The editor lost the keys and its (posted) focus-loss message has not come yet.
    bool mEditorFocusLossPending = false;
    // The editor took the keys while a mouse button was down: that press (a page's button that
    // hands the keys to this box, say) is no press outside that ends the edit.
    bool mFocusedByThisPress = false;
    // Set while the editor has the wheel: what it does not use comes back here and goes no further.
    bool mInWheel = false;
    juce::Colour mIdleBackground{0x00FFFFFFu};
    juce::Colour mIdleBorder{0x00FFFFFFu};
    GlobalMouseHandler mGlobalMouseHandler{this};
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
    void OnEditLeft() override;

private:
    void EndGestureIfOpen();

    bool mGestureOpen = false;
    bool mUpdatingView = false;
};

} // namespace Kestova::JuceKestovaLib
