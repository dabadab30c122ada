// The bar across the top of the tutorial editor: "Menu", the edited tutorial's name, "Save", and
// in its place the prompt for a new tutorial's name or the question before a delete.

#include "jucekestovalib/src/Tutorials/TutorialAction.h"
#include "jucekestovalib/src/Tutorials/editor/TutoEditorWindow.h"

#include <algorithm>

namespace Kestova::JuceKestovaLib::TutoEditor {

namespace {

enum MenuItem
{
    // Ids start at 1 because JUCE reports 0 when a menu is dismissed without a choice.
    // kFirstTutorial must stay the highest value: the "Load" submenu numbers its entries upwards
    // from it, so a fixed item added after it would collide with a tutorial.
    kNew = 1,
    kDuplicate = 2,
    kDelete = 3,
    kExport = 4,
    kExportAll = 5,
    kRunTuto = 6,
    kFirstTutorial = 7,
};

} // namespace

// Returns a reference to one process-wide runner, so assigning to the result installs it for every
// toolbar. While it is empty, the menu opens asynchronously; once set, it is called with the menu
// and must return the chosen id, or 0 for none.
TutoEditorToolbar::MenuRunner& TutoEditorToolbar::MenuRunnerSlot()
{
    static MenuRunner runner;
    return runner;
}

// Shared in the same way as the menu runner: a function installed here gets the dialog title and
// returns a folder path, and it replaces the native chooser. An empty path means nothing was
// chosen.
TutoEditorToolbar::FolderChooser& TutoEditorToolbar::FolderChooserSlot()
{
    static FolderChooser chooser;
    return chooser;
}

// ContentWindow creates its toolbar from its own initialiser list, so `content` is still under
// construction here. Only the reference may be stored; its children must not be used before
// SetMode runs.
TutoEditorToolbar::TutoEditorToolbar(TutoEditorController& controller, ContentWindow& content)
    : mController(controller), mContent(content)
{
    nameLabel.setJustificationType(juce::Justification::centred);
    menuButton.setColour(juce::TextButton::buttonColourId, juce::Colours::darkblue);
    saveButton.setColour(juce::TextButton::buttonColourId, juce::Colours::green);
    menuButton.setLookAndFeel(&mLookAndFeel);
    saveButton.setLookAndFeel(&mLookAndFeel);
    titleEditor.setMultiLine(false);
    addAndMakeVisible(menuButton);
    addAndMakeVisible(nameLabel);
    addAndMakeVisible(saveButton);
    // addChildComponent leaves these invisible, so the bar starts in the normal mode without a
    // call to SetMode.
    for (juce::Component* hidden : std::initializer_list<juce::Component*>{
             &promptLabel, &titleEditor, &promptSaveButton, &cancelButton, &existsLabel, &yesButton, &noButton,
             &deleteLabel})
        addChildComponent(hidden);
    for (juce::TextButton* button : {&menuButton, &saveButton, &promptSaveButton, &cancelButton, &yesButton, &noButton})
        button->addListener(this);
}

TutoEditorToolbar::~TutoEditorToolbar()
{
    // JUCE requires a look-and-feel to outlive its use by a component, so the buttons let go of
    // mLookAndFeel before the members are destroyed.
    menuButton.setLookAndFeel(nullptr);
    saveButton.setLookAndFeel(nullptr);
}

void TutoEditorToolbar::paint(juce::Graphics& g) { g.fillAll(mBackground); }

void TutoEditorToolbar::resized()
{
    // Buttons take a fifth of the width each. With W = 700, B is 140 and W - 2 * B is 420, so the
    // prompt's buttons sit at 400 and 540. With W = 400, B is 80 and they move left to 240 and
    // 320, ending exactly at the right edge.
    const int W = getWidth(), H = getHeight();
    const float b = 0.2f * static_cast<float>(W);
    const int B = static_cast<int>(b);
    menuButton.setBounds(0, 0, B, H);
    nameLabel.setBounds(B, 0, static_cast<int>(static_cast<float>(W) - 2.0f * b), H);
    saveButton.setBounds(static_cast<int>(static_cast<float>(W) - b), 0, B, H);
    promptLabel.setBounds(10, 0, 200, H);
    titleEditor.setBounds(200, 0, 200, H);
    // Kept inside a narrow bar (the content gives the bar a third of the window): the prompt's
    // buttons stay reachable.
    const int promptSave = std::min(400, W - 2 * B);
    promptSaveButton.setBounds(promptSave, 0, B, H);
    cancelButton.setBounds(promptSave == 400 ? static_cast<int>(b + 400.0f) : promptSave + B, 0, B, H);
    // Has the same bounds as promptLabel, so a refusal message covers the prompt text instead of
    // needing room of its own.
    existsLabel.setBounds(10, 0, 200, H);
    deleteLabel.setBounds(10, 0, 200, H);
    yesButton.setBounds(200, 0, B, H);
    noButton.setBounds(static_cast<int>(b + 200.0f), 0, B, H);
}

// Switches between three exclusive states: 0 is the normal bar, 1 the name prompt and 2 the delete
// question. Outside mode 0 the step editor and step list are hidden too, so steps can't be edited
// through them while a question is open. existsLabel isn't handled here; buttonClicked shows and
// hides it.
void TutoEditorToolbar::SetMode(int mode)
{
    const bool normal = mode == 0;
    menuButton.setVisible(normal);
    nameLabel.setVisible(normal);
    saveButton.setVisible(normal);
    promptLabel.setVisible(mode == 1);
    titleEditor.setVisible(mode == 1);
    promptSaveButton.setVisible(mode == 1);
    cancelButton.setVisible(mode == 1);
    noButton.setVisible(mode == 2);
    yesButton.setVisible(mode == 2);
    deleteLabel.setVisible(mode == 2);
    mContent.GetStepEditor().setVisible(normal);
    mContent.stepViewport.setVisible(normal);
    mContent.stepList.setVisible(normal);
}

void TutoEditorToolbar::Export(bool all)
{
    const std::string title = all ? "Export all tutorials into: " : "Export current tutorial into: ";
    // Shared by both ways of choosing a folder. An empty path stands for a cancelled choice and
    // exports nothing.
    const auto done = [this, all](const std::string& folder) {
        std::string message;
        if (!folder.empty())
            mController.ExportTutorials(folder, all, message);
    };
    if (FolderChooserSlot()) {
        done(FolderChooserSlot()(title));
        return;
    }
    // Kept in a member because launchAsync returns at once and the chooser has to stay alive until
    // its callback has run.
    mChooser = std::make_unique<juce::FileChooser>(title, juce::File::getCurrentWorkingDirectory(), "*");
    mChooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [done](const juce::FileChooser& chooser) {
                              const juce::File chosen = chooser.getResult();
                              // A cancelled dialog yields a default File, which is turned into the
                              // empty path that `done` ignores.
                              done(chosen == juce::File() ? std::string() : chosen.getFullPathName().toStdString());
                          });
}

void TutoEditorToolbar::RunMenuItem(int id)
{
    switch (id) {
    case kNew:
    case kDuplicate:
        SetMode(1);
        // Remembered until the prompt is confirmed or cancelled, since the name arrives in a later
        // click.
        mDuplicate = id == kDuplicate;
        break;
    case kDelete:
        SetMode(2);
        break;
    case kExport:
        Export(false);
        break;
    case kExportAll:
        Export(true);
        break;
    case kRunTuto:
        if (mController.tutorialLoaded) {
            // The player reads the files again before the index is checked, so the bounds test
            // applies to the list as it is after the reload.
            mController.ReloadTutorials();
            TutorialAction* player = mController.tutorialAction;
            const std::int32_t index = mController.currentTutorialIndex;
            if (player != nullptr && index >= 0 && index < static_cast<std::int32_t>(player->GetTutorials().size()))
                player->StartTutorial(index);
        }
        break;
    default:
        if (id >= kFirstTutorial && mController.tutorialAction != nullptr) {
            const std::vector<Tutorial>& tutorials = mController.tutorialAction->GetTutorials();
            if (tutorials.empty())
                break;
            // Reverses the numbering of the "Load" submenu: id 9 gives index 2. If the list has
            // only two tutorials by then, the index falls back to 0; an empty list has already
            // left the switch.
            std::size_t index = static_cast<std::size_t>(id - kFirstTutorial);
            if (index >= tutorials.size())
                index = 0;
            // Copied, so the label text doesn't depend on the tutorial list after the load.
            const std::string name = tutorials[index].mName;
            mController.LoadTutorial(tutorials[index].mPath);
            mController.currentTutorialIndex = static_cast<std::int32_t>(index);
            nameLabel.setText(juce::String::fromUTF8(name.c_str()), juce::dontSendNotification);
        }
        break;
    }
}

void TutoEditorToolbar::buttonClicked(juce::Button* button)
{
    if (button == &menuButton) {
        juce::PopupMenu menu;
        menu.addItem(kNew, "New");
        menu.addItem(kDuplicate, "Duplicate");
        juce::PopupMenu load;
        const std::vector<std::string> names = mController.GetTutorialNames();
        for (std::size_t i = 0; i < names.size(); ++i)
            load.addItem(kFirstTutorial + static_cast<int>(i), juce::String::fromUTF8(names[i].c_str()));
        menu.addSubMenu("Load", load);
        menu.addSeparator();
        menu.addItem(kDelete, "Delete");
        menu.addItem(kExport, "Export");
        menu.addItem(kExportAll, "Export All");
        menu.addSeparator();
        menu.addItem(kRunTuto, "Run Tuto");
        // With a runner installed the choice is handled before this click returns, and the
        // asynchronous menu isn't shown.
        if (MenuRunnerSlot()) {
            const int chosen = MenuRunnerSlot()(menu, menuButton);
            if (chosen != 0)
                RunMenuItem(chosen);
            return;
        }
        // The menu outlives this call, and the toolbar may be deleted while it is open. The
        // SafePointer then becomes null and the choice is dropped.
        juce::Component::SafePointer<TutoEditorToolbar> self(this);
        menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&menuButton).withMinimumWidth(menuButton.getWidth()),
                           [self](int chosen) {
                               if (self != nullptr && chosen != 0)
                                   self->RunMenuItem(chosen);
                           });
    } else if (button == &saveButton) {
        mController.SaveTutorial();
    } else if (button == &promptSaveButton) {
        const std::string name = titleEditor.getText().toStdString();
        std::string message;
        // A refused name leaves the prompt open with the reason in front, and mDuplicate
        // untouched, so the next attempt still creates the same kind of tutorial.
        if (!mController.CreateTutorial(name, mDuplicate, message)) {
            existsLabel.setText(juce::String::fromUTF8(message.c_str()), juce::dontSendNotification);
            existsLabel.setVisible(true);
            existsLabel.toFront(false);
            return;
        }
        nameLabel.setText(juce::String::fromUTF8(name.c_str()), juce::dontSendNotification);
        mDuplicate = false;
        SetMode(0);
        existsLabel.setVisible(false);
    } else if (button == &cancelButton) {
        mDuplicate = false;
        SetMode(0);
        existsLabel.setVisible(false);
    } else if (button == &yesButton) {
        mController.DeleteTutorial();
        nameLabel.setText({}, juce::dontSendNotification);
        SetMode(0);
    } else if (button == &noButton) {
        SetMode(0);
    }
}

} // namespace Kestova::JuceKestovaLib::TutoEditor
