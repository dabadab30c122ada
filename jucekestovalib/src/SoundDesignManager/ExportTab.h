#pragma once

// The "Export" page of the sound design manager: one button per export of the working pack (the
// store's description file, the in-app package, the spreadsheet, the comments, the spelling
// findings), each run as the manager's task, and the export folder with its chooser. Message
// thread only.

#include "jucekestovalib/src/SoundDesignManager/ManagerWindow.h"

#include <functional>
#include <memory>

namespace Kestova::JuceKestovaLib::SoundDesignManager {

class TabExport : public juce::Component, public juce::Button::Listener
{
public:
    explicit TabExport(ControllerSoundDesigner& manager);
    ~TabExport() override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    juce::TextButton& GetYamlButton() { return mYamlButton; }
    juce::TextButton& GetInAppButton() { return mInAppButton; }
    juce::TextButton& GetCsvButton() { return mCsvButton; }
    juce::TextButton& GetCommentsButton() { return mCommentsButton; }
    juce::TextButton& GetSpellIssuesButton() { return mSpellIssuesButton; }
    juce::TextButton& GetSelectFolderButton() { return mSelectFolderButton; }
    const juce::Label& GetFolderLabel() const { return mFolderLabel; }
    // Takes the place of the folder chooser when set (tests): the folder chosen, or none.
    std::function<juce::File()> mChooseFolder;

private:
    void UseFolder(const juce::File& folder);

    juce::TextButton mYamlButton{"Export to Yaml"};
    juce::TextButton mInAppButton{"Export to InApp"};
    juce::TextButton mCsvButton{"Export to .CSV"};
    juce::TextButton mCommentsButton{"Export Comments"};
    juce::TextButton mSpellIssuesButton{"Spell Issues"};
    juce::TextButton mSelectFolderButton{"Select Folder"};
    juce::Label mFolderLabel;
    std::unique_ptr<juce::FileChooser> mFolderChooser;
    ControllerSoundDesigner& mManager;
    juce::Colour mBackground{kPageBackground};
    SDLookAndFeel mLookAndFeel;
};

} // namespace Kestova::JuceKestovaLib::SoundDesignManager
