#pragma once

// A button whose text the user renames in place: a click on an editable button opens a text box
// over its text; Return takes the typed name, Escape and a click elsewhere keep the old one. It
// can carry a delete mark (shown always, or only while the mouse is over the button) and an icon
// at its left edge, and it shortens long texts for display while keeping them whole. FilterItem is
// the same button drawn with a thin outline whose top and bottom take the two bevel colours.
// Message thread only.

#include "jucekestovalib/src/DeclarativeUI/SmallComponents.h"
#include "jucekestovalib/src/widgets/Button.h"
#include "jucekestovalib/src/widgets/TextBox.h"

#include <memory>
#include <string>

namespace Kestova::JuceKestovaLib {

class EditableButton : public Button, public DeclarativeUI::MouseEnterGroup, public juce::TextEditor::Listener
{
public:
    // The characters a preset or bank name may hold.
    static const char* const kNameCharacters;
    // The one instrument name too long for a value button: shown in its short form, and read back
    // as the long name (without a display limit).
    static constexpr const char* kLongInstrumentName = "Transistor Organ V";
    static constexpr const char* kShortInstrumentName = "Trans. Organ V";

    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(XmlNode* element, const std::string& name,
                                                                 DeclarativeUI::BuilderContext& context);
    // The attributes both "editablebutton" and "filteritem" read, applied to `button`.
    static void ApplyAttributes(EditableButton& button, XmlNode* element, DeclarativeUI::BuilderContext& context);
    static bool ReadEditable(XmlNode* element, DeclarativeUI::BuilderContext& context);

    EditableButton(const std::string& name, bool editable);
    ~EditableButton() override;

    void SetEditable(bool editable);
    bool IsEditable() const { return mEditable; }
    void ShowEditor();
    void HideEditor();
    bool IsEditorShown() const { return mEditor != nullptr && mEditor->isVisible(); }
    JuceKestovaLib::TextBox* GetEditor() const { return mEditor.get(); }
    // The delete mark: `glyph` of the icon font, in this button's hover text colour.
    void CreateDeleteButton(const std::string& glyph);
    // Makes `sub` look like part of this button: it draws `text` (and `onText`, when not empty, in
    // its on look) as an icon glyph `scale` times this button's text height, off in this button's
    // hover text colour and on or hovered in its on colour, without a hover veil of its own.
    void ConfigureSubButton(Button& sub, const std::string& text, const std::string& onText, float scale);
    Button* GetDeleteButton() const { return mDeleteButton.get(); }
    // Takes the delete mark off again (a reused item that no longer stands for a value).
    void RemoveDeleteButton();
    void SetHoverOnlyDelete(bool on);
    void SetIcon(std::unique_ptr<DeclarativeUI::SmartComponent> icon);
    // The expand control: `control` takes the icon slot at the left edge and draws `closedGlyph`
    // of the icon font while off (closed) and `openGlyph` while on (open), its glyph `ratio`
    // times this button's height.
    void SetExpandControl(std::unique_ptr<Button> control, const std::string& openGlyph,
                          const std::string& closedGlyph, float ratio);
    Button* GetExpandControl() const { return mExpand; }
    void SetMaxDisplayedCharacters(int count) { mMaxDisplayed = count; }
    void SetMaxLength(int length) { mMaxLength = length; }
    void SetAllowedCharacters(const std::string& characters) { mAllowed = characters; }
    void SetRespectTextDisplay(bool on) { mRespectTextDisplay = on; }
    // The text as shown (shortened when a display limit is set).
    const std::string& GetShownText() const { return KDrawable::GetText(); }

    void SetText(const std::string& text) override;
    const std::string& GetText() const override;
    virtual const std::string& GetStoredText() const { return KDrawable::GetText(); }

    void mouseUp(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void UpdateLayout() override;
    void OnMouseEnterGroup(const juce::MouseEvent& e) override;
    void OnMouseExitGroup(const juce::MouseEvent& e) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

private:
    void CreateEditor();
    int IconSize() const { return getHeight() * 3 / 4; }
    int Margin() const { return std::max(0, (getHeight() - IconSize()) / 2); }
    int TextStart() const;
    // The pixel height of this button's own text: its icon glyph's when it draws one, else its font's.
    float TextPixelHeight() const;
    // The hover and on text colours, this button's text colour where they are unset.
    juce::Colour HoverTextColour() const;
    juce::Colour OnTextColour() const;

    std::unique_ptr<JuceKestovaLib::TextBox> mEditor;
    std::unique_ptr<Button> mDeleteButton;
    std::unique_ptr<DeclarativeUI::SmartComponent> mIcon;
    Button* mExpand = nullptr; // the icon slot's component when it is the expand control
    float mExpandRatio = 0.0f;
    std::int32_t mExpandTextX = -1; // the text's own inset, before the arrow's room is added
    bool mHoverOnlyDelete = false;
    float mDeleteScale = 1.0f;
    int mMaxDisplayed = 0;
    std::string mFullText;
    bool mSettingText = false;
    int mMaxLength = 0;
    std::string mAllowed;
    bool mEditable;
    bool mRespectTextDisplay = false;
};

class FilterItem : public EditableButton
{
public:
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(XmlNode* element, const std::string& name,
                                                                 DeclarativeUI::BuilderContext& context);
    using EditableButton::EditableButton;

    void DrawGradientOutline(juce::Graphics& g, float x, float y, float width, float height, float cornerSize,
                             juce::Colour colour1, juce::Colour colour2, bool pressed) override;
};

} // namespace Kestova::JuceKestovaLib
