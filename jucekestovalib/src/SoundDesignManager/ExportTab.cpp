/*
 * Shows the export page and turns its clicks into work. The five export buttons each hand the
 * manager a task that calls one of its exports; the sixth picks a folder, through the replacement
 * function when set, otherwise through an asynchronous chooser. Both ways end in the same step,
 * which updates the label and stores the folder with the manager. The label starts from the folder
 * the manager already holds.
 */
#include "jucekestovalib/src/SoundDesignManager/ExportTab.h"

namespace Kestova::JuceKestovaLib::SoundDesignManager {

TabExport::TabExport(ControllerSoundDesigner& manager) : mManager(manager)
{
    mFolderLabel.setText("Export Folder: " + juce::String::fromUTF8(mManager.GetExportFolder().c_str()),
                         juce::dontSendNotification);
    mFolderLabel.setJustificationType(juce::Justification::centred);
    mFolderLabel.setColour(juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible(mFolderLabel);
    for (juce::TextButton* button : {&mYamlButton, &mInAppButton, &mCsvButton, &mCommentsButton, &mSpellIssuesButton,
                                     &mSelectFolderButton}) {
        button->addListener(this);
        button->setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF47464Du));
        button->setColour(juce::TextButton::textColourOffId, juce::Colours::white);
        button->setLookAndFeel(&mLookAndFeel);
        addAndMakeVisible(button);
    }
}

TabExport::~TabExport()
{
    // The look and feel is declared after the buttons and so destroyed before them; they must let
    // go of it first.
    for (juce::TextButton* button : {&mYamlButton, &mInAppButton, &mCsvButton, &mCommentsButton, &mSpellIssuesButton,
                                     &mSelectFolderButton})
        button->setLookAndFeel(nullptr);
}

void TabExport::paint(juce::Graphics& g) { g.fillAll(mBackground); }

void TabExport::resized()
{
    // Integer fifths: at 803 pixels wide each button gets 160, and 3 stay free on the right.
    const int w = getWidth(), h = getHeight();
    int x = 0;
    for (juce::TextButton* button : {&mYamlButton, &mInAppButton, &mCsvButton, &mCommentsButton, &mSpellIssuesButton}) {
        button->setBounds(x, h / 16, w / 5, h / 16);
        x += w / 5;
    }
    mFolderLabel.setBounds(0, 0, w / 2, h / 32);
    mSelectFolderButton.setBounds(w / 2, 0, w / 2, h / 32);
}

void TabExport::UseFolder(const juce::File& folder)
{
    const juce::String path = folder.getFullPathName();
    // A cancelled chooser gives an empty file; the label and the stored folder then stay as they
    // are.
    if (path.isEmpty())
        return;
    mFolderLabel.setText("Export path: " + path, juce::dontSendNotification);
    // Kept as the preference (written with the next save of the preferences), then told.
    mManager.SetExportFolder(path.toStdString());
}

void TabExport::buttonClicked(juce::Button* button)
{
    // The tasks capture the manager, not the page, so they do not depend on the page still
    // existing.
    ControllerSoundDesigner* manager = &mManager;
    if (button == &mYamlButton)
        mManager.RunTask([manager] { manager->ExportYaml(); }, true);
    else if (button == &mInAppButton)
        mManager.RunTask([manager] { manager->ExportInApp(); }, true);
    else if (button == &mCsvButton)
        mManager.RunTask([manager] { manager->ExportCsv(); }, true);
    else if (button == &mCommentsButton)
        mManager.RunTask([manager] { manager->ExportComments(); }, true);
    else if (button == &mSpellIssuesButton)
        mManager.RunTask([manager] { manager->ExportSpellIssues(); }, true);
    else if (button == &mSelectFolderButton) {
        if (mChooseFolder) {
            UseFolder(mChooseFolder());
            return;
        }
        // The member keeps the chooser alive after this method returns, and the safe pointer turns
        // null if the page is deleted before the answer comes.
        mFolderChooser = std::make_unique<juce::FileChooser>("Choose a directory...", juce::File(), "*");
        juce::Component::SafePointer<TabExport> self(this);
        mFolderChooser->launchAsync(juce::FileBrowserComponent::openMode |
                                        juce::FileBrowserComponent::canSelectDirectories,
                                    [self](const juce::FileChooser& chooser) {
                                        if (self != nullptr)
                                            self->UseFolder(chooser.getResult());
                                    });
    }
}

} // namespace Kestova::JuceKestovaLib::SoundDesignManager
