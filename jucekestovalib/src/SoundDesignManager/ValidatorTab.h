#pragma once

// The "Validation" page: the last validation's errors and warnings, each a scrolling column of
// groups (one per code, one line per finding). A double click on a line opens its preset, "Fix"
// corrects one finding, "Fix All" a whole group, "Export" writes every finding to a CSV file.
// Groups and lines hold copies of the issues, so they stay valid while the reports change; the
// page is rebuilt from the reports when the manager is idle. Message thread only.

#include "jucekestovalib/src/SoundDesignManager/ManagerWindow.h"

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace Kestova::JuceKestovaLib::SoundDesignManager {

class GroupPresetToValidate;
class TabPresetValidator;

class CustomLabelListener : public juce::Label
{
public:
    CustomLabelListener(GroupPresetToValidate& group, int row, std::string path);
    void mouseDown(const juce::MouseEvent& event) override;
    void SetRow(int row, std::string path);

private:
    GroupPresetToValidate& mGroup;
    int mRow;
    std::string mPath;
};

class LinePresetToValidate : public juce::Component, public juce::Button::Listener
{
public:
    LinePresetToValidate(const ValidationIssue& issue, GroupPresetToValidate& group, bool fixable, int row);
    ~LinePresetToValidate() override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void Show(const ValidationIssue& issue, int row);
    CustomLabelListener& GetLabel() { return mLabel; }
    juce::TextButton* GetFixButton() { return mFixable ? &mFix : nullptr; }

private:
    ValidationIssue mIssue;
    GroupPresetToValidate& mGroup;
    bool mFixable;
    CustomLabelListener mLabel;
    juce::TextButton mFix{"Fix"};
    SDLookAndFeel mLook;
};

class GroupPresetToValidate : public juce::Component, public juce::ListBoxModel, public juce::Button::Listener
{
public:
    GroupPresetToValidate(const std::string& title, std::vector<ValidationIssue> issues, bool fixable,
                          ControllerSoundDesigner& manager, int width, int maximumHeight, TabPresetValidator& tab);
    ~GroupPresetToValidate() override;

    int getNumRows() override { return static_cast<int>(mIssues.size()); }
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    juce::Component* refreshComponentForRow(int row, bool selected, juce::Component* existing) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    // Each issue in order fixed without a report; the status says how many were tried.
    void FixAll();
    // The single fix of a line, reported; the page is rebuilt.
    void FixOne(const ValidationIssue& issue);
    // A double click on a line: the browser loads the issue's preset.
    void OpenPreset(const std::string& path);
    void DeselectAll() { mList.deselectAllRows(); }

    std::function<void()> mRelayout;
    juce::ListBox& GetList() { return mList; }
    juce::ToggleButton& GetToggle() { return mToggle; }
    juce::TextButton* GetFixAllButton() { return mFixAll.isVisible() ? &mFixAll : nullptr; }
    const juce::Label& GetTitle() const { return mTitle; }
    const std::vector<ValidationIssue>& GetIssues() const { return mIssues; }
    TabPresetValidator& GetTab() { return mTab; }

private:
    TabPresetValidator& mTab;
    bool mFixable;
    ControllerSoundDesigner& mManager;
    std::vector<ValidationIssue> mIssues;
    juce::ListBox mList;
    float mFixAllWidth = 40.0f;
    float mHeaderHeight = 20.0f;
    float mBottomMargin = 5.0f;
    float mKeptHeight = 0.0f;
    float mRowHeight = 25.0f;
    float mIndent = 12.0f;
    juce::ToggleButton mToggle;
    juce::TextButton mFixAll{"Fix All"};
    juce::Label mTitle;
    SDLookAndFeel mLook;
    juce::Colour mListBackground{kPageBackground};
};

class TabPresetValidator : public juce::Component, public juce::Button::Listener, public ObserverSoundDesigner
{
public:
    TabPresetValidator(ControllerSoundDesigner& manager, int width, int height);
    ~TabPresetValidator() override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void OnPackLoaded() override {}
    void OnStateChanged(std::int32_t& mode) override;
    void buttonClicked(juce::Button* button) override;
    void DeselectOtherGroups(GroupPresetToValidate* group);

    // The CSV export of both reports (the dialog's answer, or a chosen file in tests).
    void ExportResultsToCsv();
    void WriteResults(std::ostream& out);
    // Tests answer the save dialog: returns the chosen file, or an empty one for "cancelled".
    std::function<juce::File()> mChooseExportFile;

    ControllerSoundDesigner& GetManager() { return mManager; }
    const std::vector<std::unique_ptr<GroupPresetToValidate>>& GetErrorGroups() const { return mErrorGroups; }
    const std::vector<std::unique_ptr<GroupPresetToValidate>>& GetWarningGroups() const { return mWarningGroups; }
    juce::GroupComponent& GetErrorsFrame() { return mErrorsFrame; }
    juce::GroupComponent& GetWarningsFrame() { return mWarningsFrame; }
    juce::Viewport& GetErrorsViewport() { return mErrorsViewport; }
    juce::Viewport& GetWarningsViewport() { return mWarningsViewport; }
    juce::TextButton& GetExportButton() { return mExport; }

private:
    void Rebuild();
    void FillSection(juce::Component& content, std::vector<std::unique_ptr<GroupPresetToValidate>>& groups,
                     const ValidationReport& report);
    void LayoutSection(bool errors, bool alone, bool wide);

    juce::GroupComponent mWarningsFrame{{}, "Warnings "};
    juce::GroupComponent mErrorsFrame{{}, "Errors "};
    juce::Viewport mWarningsViewport;
    juce::Viewport mErrorsViewport;
    juce::Component mWarningsContent;
    juce::Component mErrorsContent;
    juce::TextButton mExport{"Export"};
    ControllerSoundDesigner& mManager;
    juce::Colour mBackground{kPageBackground};
    SDLookAndFeel mLook;
    std::vector<std::unique_ptr<GroupPresetToValidate>> mWarningGroups;
    std::vector<std::unique_ptr<GroupPresetToValidate>> mErrorGroups;
    std::unique_ptr<juce::FileChooser> mChooser;
    int mDisplayWidth;
};

} // namespace Kestova::JuceKestovaLib::SoundDesignManager
