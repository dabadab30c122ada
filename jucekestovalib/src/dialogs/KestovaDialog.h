#pragma once

// The editor's dialogs: a smart component shown in a desktop dialog window of its own while a
// panel covers (and darkens) its parent in the editor; a description, a row of push buttons with
// callbacks, optional labelled text fields. OkCancelDialog is the confirmation with "Cancel" and
// "Ok". A modal dialog survives its owner being deleted while its loop runs (a host may close the
// editor meanwhile): nothing of the dialog is touched after the loop unless it still exists. A
// non-modal dialog closes through a message it posts to itself, so that its window is never
// deleted inside the window's own callbacks.

#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Kestova::JuceKestovaLib::DeclarativeUI {
struct BuilderContext;
}

namespace Kestova::JuceKestovaLib {

// Posted by a non-modal dialog to itself once its window was hidden: the window goes when it arrives.
class CloseNonModalMessage : public juce::Message
{
};

class KestovaDialog : public DeclarativeUI::SmartComponent,
                      public juce::Button::Listener,
                      public juce::TextEditor::Listener,
                      public juce::ComponentListener,
                      public juce::MessageListener
{
public:
    using ButtonCallback = std::function<bool(KestovaDialog*)>;
    // Called on every change, Return and Escape in a text field.
    using TextFieldCallback = std::function<void(KestovaDialog*)>;
    // Runs the modal loop of a shown window and answers its result; tests replace it to close the
    // loop (or delete the dialog's owner) without a user. The default is JUCE's own modal loop.
    using ModalLoopRunner = std::function<int(juce::Component& window)>;
    static void SetModalLoopRunner(ModalLoopRunner runner);

    KestovaDialog(const std::string& name, int width, int height, juce::Component* relativeTo, bool alwaysOnTop);
    ~KestovaDialog() override;

    // The "dialog" element: "window-title" required; "padding-w", "edit-length", "darkening-parent"
    // and "modal" optional. The window is centred on `relativeTo` (the editor's root).
    static std::unique_ptr<KestovaDialog> Create(const XmlNode* element, const std::string& name,
                                                 DeclarativeUI::BuilderContext& context, juce::Component* relativeTo);

    virtual void SetDescription(const std::string& text, int height = -1);
    virtual void ShowError(const std::string& text, bool enableOk);
    void AddButton(const std::string& text, ButtonCallback callback);
    void AddTextField(const std::string& inputName, const std::string& label, const std::string& initial,
                      TextFieldCallback callback = {});
    std::string GetAttributeValue(const std::string& inputName) const;

    // The modal result (0 when the window was closed or the dialog deleted meanwhile). Emits
    // "IsVisible" once shown and "IsNotVisible" once the window is gone.
    int ShowModal();
    // Returns at once; the dialog closes through Hide, its window's close button or Escape.
    void ShowNonModal();
    void Show(const std::string& text) override;
    // Emits "ButtonClosePressed"; ends a modal loop with -1, hides a non-modal window.
    void Hide(const std::string& text) override;
    void UpdateAfterChildrenLoading() override;
    void UpdateLayout() override;
    // A button whose callback answers true ends a modal loop with its index (no effect non-modal).
    void buttonClicked(juce::Button* button) override;
    // Typing, Return and Escape in a text field call that field's callback.
    void textEditorTextChanged(juce::TextEditor& editor) override { OnTextFieldEvent(editor); }
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override { OnTextFieldEvent(editor); }
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override { OnTextFieldEvent(editor); }
    void componentVisibilityChanged(juce::Component& component) override;
    void handleMessage(const juce::Message& message) override;

    void SetModal(bool modal) { mModal = modal; }
    void SetTitle(const std::string& title) { mTitle = title; }
    const std::string& GetTitle() const { return mTitle; }
    // The panel over the parent: darkened (on) or clear (off); never set, it keeps its own colour.
    void SetDarkening(bool on)
    {
        mDarkening = on;
        mDarkeningSet = true;
    }
    bool IsModal() const { return mModal; }
    bool IsDarkening() const { return mDarkeningSet && mDarkening; }
    bool IsDarkeningSet() const { return mDarkeningSet; }
    int GetFieldInset() const { return mFieldInset; }
    juce::DialogWindow* GetWindow() const;
    DeclarativeUI::SmartComponent& GetTransparentPanel() { return mPanel; }
    juce::Label& GetDescription() { return mDescription; }
    std::size_t GetButtonCount() const { return mButtons.size(); }
    juce::TextButton* GetButton(std::size_t index) const { return mButtons.at(index).mButton.get(); }
    juce::TextEditor* GetTextField(std::size_t index) const { return mFields.at(index).mEditor.get(); }
    std::vector<std::string> GetTextFieldNames() const;
    std::size_t GetNameLengthLimit() const { return mNameLengthLimit; }
    // Side inset of the text fields ("padding-w").
    void SetFieldInset(int inset) { mFieldInset = inset; }

protected:
    virtual void OnTextFieldEvent(juce::TextEditor& editor);
    void CollectValues();
    // Centred in the component it belongs to (the monitor area without one), unless in its window.
    void CentreInParent();

private:
    class TempDialog;
    struct PushButton
    {
        std::unique_ptr<juce::TextButton> mButton;
        ButtonCallback mCallback;
    };
    struct TextField
    {
        std::string mName;
        std::unique_ptr<juce::Label> mLabel;
        std::unique_ptr<juce::TextEditor> mEditor;
        TextFieldCallback mCallback;
    };
    using VoidSignal = DeclarativeUI::Signal<void()>;

    // Panel over the parent, a fresh window around the dialog, on the desktop (not yet visible).
    void OpenWindow(juce::Colour background);
    // Takes the window off the desktop and deletes it, hides panel and dialog, emits "IsNotVisible".
    void DeleteWindow();

    int mSideMargin = 10;
    int mButtonSpacing = 20;
    int mVerticalMargin = 5;
    int mButtonRowHeight = 32;
    int mFieldInset = 100;
    std::size_t mNameLengthLimit = 128;
    bool mModal = true;
    bool mDarkening = false;
    bool mDarkeningSet = false;
    std::string mTitle;
    std::vector<PushButton> mButtons;
    juce::Label mDescription{"DialogDescription"};
    std::vector<TextField> mFields;
    juce::Component* mRelativeTo;
    std::unordered_map<std::string, std::string> mValues;
    std::unique_ptr<TempDialog> mWindow;
    DeclarativeUI::SmartComponent* mParent = nullptr;
    DeclarativeUI::SmartComponent mPanel;
    bool mAlwaysOnTop;
    VoidSignal mVisibleSignal;
    VoidSignal mNotVisibleSignal;
    VoidSignal mClosePressedSignal;
};

class OkCancelDialog : public KestovaDialog
{
public:
    // An empty text keeps the default label ("Ok", "Cancel", "Don't show this again"). The check
    // box (button 0) is hidden; whoever shows it gives its callback.
    OkCancelDialog(const std::string& name, const std::string& message, ButtonCallback onOk,
                   const std::string& okText = {}, const std::string& cancelText = {},
                   ButtonCallback onCheckBox = {}, const std::string& checkBoxText = {});
    // The "okcanceldialog" element: "window-title" required, "label" the message.
    static std::unique_ptr<OkCancelDialog> Create(const XmlNode* element, const std::string& name);
    void ShowError(const std::string& text, bool enableOk) override;
    void buttonClicked(juce::Button* button) override;
    // A non-empty text enables "Ok" again; Return clicks it, Escape clicks "Cancel".
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
};

// A name the user typed is usable: not empty, at most `maxLength` bytes, no path characters.
bool ValidateEnteredName(const std::string& text, std::size_t maxLength, std::string& error);

} // namespace Kestova::JuceKestovaLib
