#pragma once

// The tutorial editor's window and views: a desktop window (opened from the preset toolbar's
// menu while the tutorial-editor marker file exists) whose content lays out the toolbar across
// the top left (menu, tutorial name, Save, the naming and delete prompts), the step list with its
// New Step / Move Up / Move Down buttons under it, and the step editor on the right two thirds
// (title, texts with their slots, preset, component and zone picking, spelling). Every view is
// rebuilt from the controller when it reports a change. Message thread only.

#include "jucekestovalib/src/Tutorials/editor/TutoEditorController.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib::TutoEditor {

// The editor's buttons: the dark look with flat, outlined button backgrounds.
class TELookAndFeel : public juce::LookAndFeel_V4
{
public:
    TELookAndFeel();
    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background, bool mouseOver,
                              bool down) override;
};

class ContentWindow;

class TutoEditorToolbar : public juce::Component, public juce::Button::Listener
{
public:
    TutoEditorToolbar(TutoEditorController& controller, ContentWindow& content);
    ~TutoEditorToolbar() override;
    void resized() override;
    void paint(juce::Graphics& g) override;
    void buttonClicked(juce::Button* button) override;
    // 0 normal, 1 naming prompt, 2 delete confirmation.
    void SetMode(int mode);
    // The menu's chosen item (ids as in the menu: 1 New ... 6 Run Tuto, 7 + i the tutorial i).
    void RunMenuItem(int id);

    // Seams of the modal parts: the menu's runner (answers the chosen id, 0 for none; by default
    // the menu is shown without waiting and acted on when it closes) and the folder chooser (the
    // chosen folder, empty for none).
    using MenuRunner = std::function<int(juce::PopupMenu&, juce::Component&)>;
    using FolderChooser = std::function<std::string(const std::string& title)>;
    static MenuRunner& MenuRunnerSlot();
    static FolderChooser& FolderChooserSlot();

    juce::TextButton menuButton{"Menu"};
    juce::Label nameLabel;
    juce::TextButton saveButton{"Save"};
    juce::Label promptLabel{{}, "Define the tutorial title:"};
    juce::TextEditor titleEditor;
    juce::TextButton promptSaveButton{"Save"};
    juce::TextButton cancelButton{"Cancel"};
    juce::Label existsLabel{{}, "Name already exists, save under another name."};
    juce::TextButton yesButton{"Yes"};
    juce::TextButton noButton{"No"};
    juce::Label deleteLabel{{}, "Delete the current tutorial ?"};

private:
    void Export(bool all);
    TutoEditorController& mController;
    ContentWindow& mContent;
    TELookAndFeel mLookAndFeel;
    bool mDuplicate = false;
    juce::Colour mBackground = juce::Colour::fromString("FF27272d");
    std::unique_ptr<juce::FileChooser> mChooser;
};

class SubstepComponent : public juce::Component,
                         public juce::Button::Listener,
                         public juce::TextEditor::Listener,
                         public juce::ComboBox::Listener,
                         public TutoCompObserver
{
public:
    SubstepComponent(int index, TutoEditorController& controller);
    ~SubstepComponent() override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void Update() override {}

    juce::TextEditor textEditor;
    juce::ComboBox slotBox;
    juce::TextButton removeButton{"Remove"};

private:
    bool EditsAllowed() const;
    TutoEditorController& mController;
    int mIndex;
    TELookAndFeel mLookAndFeel;
};

class TutoStepEditor : public juce::Component,
                       public juce::Button::Listener,
                       public juce::TextEditor::Listener,
                       public TutoCompObserver
{
public:
    explicit TutoStepEditor(TutoEditorController& controller);
    ~TutoStepEditor() override;
    void resized() override;
    void paint(juce::Graphics& g) override;
    void buttonClicked(juce::Button* button) override;
    void textEditorTextChanged(juce::TextEditor& editor) override;
    void Update() override;

    const std::vector<std::unique_ptr<SubstepComponent>>& GetRows() const { return mRows; }
    const std::vector<std::unique_ptr<juce::Label>>& GetWarningLines() const { return mWarnings; }

    juce::Label titleLabel{{}, "Step Title "};
    juce::TextEditor titleEditor;
    juce::Label presetLabel;
    juce::TextButton presetButton{"Save current state as preloaded preset"};
    juce::Component textList;
    juce::Viewport textViewport;
    juce::TextButton addTextButton{"Add Text"};
    juce::Component warningList;
    juce::Viewport warningViewport;
    juce::Label warningsLabel{{}, "Spell warnings:"};
    juce::TextButton componentButton{"Component Selection"};
    juce::TextButton zonesButton{"Zones Selection"};
    juce::TextButton spellButton{"Check Spell"};
    // The components of the current step (the names its frames and listeners use), one line.
    juce::Label componentsLabel;

private:
    bool EditsAllowed() const;
    TutoEditorController& mController;
    TELookAndFeel mLookAndFeel;
    std::vector<std::unique_ptr<SubstepComponent>> mRows;
    std::vector<std::unique_ptr<juce::Label>> mWarnings;
};

class TutoStepItem : public juce::ToggleButton, public juce::Button::Listener
{
public:
    TutoStepItem(TutoEditorController& controller, int position, const std::string& title, std::int32_t number,
                 bool selected);
    ~TutoStepItem() override;
    void resized() override;
    void paint(juce::Graphics& g) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void buttonClicked(juce::Button* button) override;
    std::int32_t GetNumber() const { return mNumber; }
    bool IsSelected() const { return mSelected; }

    juce::Label positionLabel;
    juce::Label titleLabel;
    juce::TextButton removeButton{"Remove"};

private:
    TutoEditorController& mController;
    std::int32_t mNumber;
    TELookAndFeel mLookAndFeel;
    bool mHovered = false;
    bool mSelected;
};

class ContentWindow : public juce::Component, public juce::Button::Listener, public TutoCompObserver
{
public:
    explicit ContentWindow(TutoEditorController& controller);
    ~ContentWindow() override;
    void resized() override;
    void paint(juce::Graphics& g) override;
    void buttonClicked(juce::Button* button) override;
    void Update() override;
    void MoveCurrentStep(bool up);

    TutoEditorToolbar& GetToolbar() { return mToolbar; }
    TutoStepEditor& GetStepEditor() { return mStepEditor; }
    const std::vector<std::unique_ptr<TutoStepItem>>& GetItems() const { return mItems; }

    juce::Component stepList;
    juce::Viewport stepViewport;
    juce::TextButton newStepButton{"New Step"};
    juce::TextButton moveUpButton{"Move Up"};
    juce::TextButton moveDownButton{"Move Down"};

private:
    TutoEditorController& mController;
    TELookAndFeel mLookAndFeel;
    TutoEditorToolbar mToolbar;
    TutoStepEditor mStepEditor;
    std::vector<std::unique_ptr<TutoStepItem>> mItems;
    int mStepCount = 0;
};

class TutoEditorWindow : public juce::DocumentWindow
{
public:
    TutoEditorWindow(WrapperLib::IPresetManager* presetManager, TutorialAction* action,
                     TutoZoneSelection* zoneSelection, DeclarativeUI::UIBuilder* builder);
    ~TutoEditorWindow() override;

    void SetOnClose(std::function<void()> onClose) { mOnClose = std::move(onClose); }
    TutoEditorController& GetController() { return *mController; }
    ContentWindow& GetContent() { return *mContent; }
    void closeButtonPressed() override;

private:
    std::function<void()> mOnClose;
    std::unique_ptr<TutoEditorController> mController;
    std::unique_ptr<ContentWindow> mContent;
};

// The window for the builder's GUI: its tutorial player and zone overlay are the first the
// builder holds (either may be missing).
std::unique_ptr<TutoEditorWindow> MakeTutoEditorWindow(WrapperLib::IPresetManager* presetManager,
                                                       DeclarativeUI::UIBuilder* builder);

// Swaps two elements of one parent, `first` standing before `second` (nothing otherwise).
void SwapElements(XmlNode* first, XmlNode* second);

} // namespace Kestova::JuceKestovaLib::TutoEditor
