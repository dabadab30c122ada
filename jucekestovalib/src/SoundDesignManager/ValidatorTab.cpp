/*
 * Builds the page from the manager's two reports and turns clicks into fixes. A notification
 * reaches OnStateChanged, Rebuild replaces the groups, FillSection makes one group per code, and
 * resized with LayoutSection places them. Clicks travel the other way, from line to group to
 * manager, whose next notification rebuilds the page. A click can therefore end the life of the
 * group or line that handles it, so handlers copy what they need before calling the manager, and
 * Rebuild puts off the deletion.
 */
#include "jucekestovalib/src/SoundDesignManager/ValidatorTab.h"

#include "basictools/log/Log.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "jucekestovalib/src/SoundDesignManager/PresetFileBatch.h"

#include <ctime>
#include <algorithm>
#include <sstream>

namespace Kestova::JuceKestovaLib::SoundDesignManager {

namespace {

const juce::Colour kGrey(0xFF808080u), kGreen(0xFF008000u), kFixColour(0xFF47464Du);
constexpr int kRowHeight = 25, kHeader = 20, kIndent = 12, kFixAllWidth = 40;

// Commas separate the cells of the export, so one inside free text would shift the columns after
// it: "warm, soft" is written as "warm soft".
std::string WithoutCommas(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    return text;
}

void WriteRows(std::ostream& out, const ValidationReport& report)
{
    for (const auto& [code, issues] : report.Issues()) {
        for (const ValidationIssue& issue : issues) {
            const PresetDataId& id = issue.mPreset.mId;
            out << id.mName << "," << id.mSoundDesigner << "," << id.mPackName << "," << id.mInstrumentId << ","
                << id.mType << "," << WithoutCommas(id.mComment) << "," << WithoutCommas(GetValidationMessage(code))
                << "," << WithoutCommas(issue.mMessage);
            // Each category opens with a separator and its values are parted by another:
            // categories {A, B} and {C} add ", A, B, C". Rows with several values run past the
            // last header column, and an empty category leaves a blank cell.
            for (const auto& [category, values] : id.mCharacteristics) {
                (void)category;
                out << ", ";
                for (std::size_t i = 0; i < values.size(); ++i)
                    out << (i > 0 ? ", " : "") << values[i];
            }
            out << "\n";
        }
    }
}

} // namespace

// ---- Line -----------------------------------------------------------------------------------------

CustomLabelListener::CustomLabelListener(GroupPresetToValidate& group, int row, std::string path)
    : mGroup(group), mRow(row), mPath(std::move(path))
{
}

// The list reuses its row components while scrolling, so the label must learn which row and preset
// it now stands for; otherwise a click would select or open the earlier one.
void CustomLabelListener::SetRow(int row, std::string path)
{
    mRow = row;
    mPath = std::move(path);
}

void CustomLabelListener::mouseDown(const juce::MouseEvent& event)
{
    // The label covers the row and receives the click in the list's place, so the selection is
    // made by hand.
    mGroup.GetList().selectRowsBasedOnModifierKeys(mRow, event.mods, false);
    if (event.getNumberOfClicks() == 2) {
        // The group may go while the preset loads (the page is rebuilt): nothing of it afterwards.
        const std::string path = mPath;
        mGroup.OpenPreset(path);
    }
}

LinePresetToValidate::LinePresetToValidate(const ValidationIssue& issue, GroupPresetToValidate& group, bool fixable,
                                           int row)
    : mIssue(issue), mGroup(group), mFixable(fixable), mLabel(group, row, issue.mPath)
{
    mLabel.setText(juce::String::fromUTF8(issue.mMessage.c_str()), juce::dontSendNotification);
    mLabel.setColour(juce::Label::textColourId, juce::Colours::white);
    // Added before the button, which thus lies on top of the label and gets the clicks at the
    // right end of the row.
    addAndMakeVisible(mLabel);
    if (mFixable) {
        mFix.setColour(juce::TextButton::buttonColourId, kFixColour);
        mFix.setColour(juce::TextButton::textColourOffId, juce::Colours::white);
        mFix.setLookAndFeel(&mLook);
        mFix.addListener(this);
        addAndMakeVisible(mFix);
    }
}

// mLook is declared after the button and so destroyed before it; the button must let go of it
// first.
LinePresetToValidate::~LinePresetToValidate() { mFix.setLookAndFeel(nullptr); }

// Puts another issue into a reused line. The Fix button needs no change, as all lines of a group
// are fixable or none is; the text colour is set by refreshComponentForRow.
void LinePresetToValidate::Show(const ValidationIssue& issue, int row)
{
    mIssue = issue;
    mLabel.setText(juce::String::fromUTF8(issue.mMessage.c_str()), juce::dontSendNotification);
    mLabel.SetRow(row, issue.mPath);
}

void LinePresetToValidate::resized()
{
    const int w = getWidth(), h = getHeight();
    mLabel.setBounds(0, 0, w, h);
    // At the row height of 25 the button starts at 1 and is 22 high, which leaves a thin margin
    // above and below.
    if (mFixable)
        mFix.setBounds(w - 30, h / 16, 30, h - h / 8);
}

void LinePresetToValidate::buttonClicked(juce::Button* button)
{
    if (button != &mFix)
        return;
    // The fix rebuilds the page, which deletes this line: the issue is copied first.
    const ValidationIssue issue = mIssue;
    mGroup.FixOne(issue);
}

// ---- Group ----------------------------------------------------------------------------------------

GroupPresetToValidate::GroupPresetToValidate(const std::string& title, std::vector<ValidationIssue> issues,
                                             bool fixable, ControllerSoundDesigner& manager, int width,
                                             int maximumHeight, TabPresetValidator& tab)
    : mTab(tab), mFixable(fixable), mManager(manager), mIssues(std::move(issues))
{
    mList.setModel(this);
    mList.setColour(juce::ListBox::outlineColourId, kGrey);
    mList.setColour(juce::ListBox::backgroundColourId, mListBackground);
    mList.setOutlineThickness(1);
    mList.setMultipleSelectionEnabled(false);
    mList.setRowHeight(kRowHeight);
    mList.getViewport()->setSingleStepSizes(20, 25);
    mList.getViewport()->setScrollBarThickness(10);
    mList.getViewport()->setLookAndFeel(&mLook);
    addAndMakeVisible(mList);
    // With a single issue the line's own button is enough. The hidden button is still added as a
    // child, and its visibility is what resized and GetFixAllButton go by.
    if (mFixable && mIssues.size() > 1) {
        mFixAll.setColour(juce::TextButton::buttonColourId, kGreen);
        mFixAll.setColour(juce::TextButton::textColourOffId, juce::Colours::white);
        mFixAll.setLookAndFeel(&mLook);
        mFixAll.addListener(this);
        addAndMakeVisible(mFixAll);
    } else {
        addChildComponent(mFixAll);
    }
    mToggle.setLookAndFeel(&mLook);
    mToggle.addListener(this);
    addAndMakeVisible(mToggle);
    mTitle.setFont(juce::Font(20.0f));
    mTitle.setColour(juce::Label::textColourId, juce::Colours::white);
    mTitle.setText(juce::String::fromUTF8((title + " (" + std::to_string(mIssues.size()) + ") ").c_str()),
                   juce::dontSendNotification);
    addAndMakeVisible(mTitle);
    const int rows = static_cast<int>(mIssues.size()) * kRowHeight;
    // Three issues under a maximum of 400 need 75 for rows, so the group is 20 + 75 + 5 = 100
    // high. Twenty issues need 500, so it gets 400 / 2 + 5 = 205 and the list scrolls.
    const int height = maximumHeight <= rows ? maximumHeight / 2 + 5 : kHeader + rows + 5;
    // Comes last because it triggers resized, which reads the list and the visibility of the
    // button set up above.
    setSize(width, height);
}

GroupPresetToValidate::~GroupPresetToValidate()
{
    // The list and the buttons hold plain pointers to this group and to mLook, and mLook is
    // destroyed before them, so the links are cut here.
    mList.setModel(nullptr);
    mList.getViewport()->setLookAndFeel(nullptr);
    mFixAll.setLookAndFeel(nullptr);
    mToggle.setLookAndFeel(nullptr);
}

void GroupPresetToValidate::paintListBoxItem(int, juce::Graphics& g, int, int, bool selected)
{
    if (selected)
        g.fillAll(juce::Colours::white);
}

// The list hands over ownership of the existing component: it must be returned for further use or
// deleted, as happens for a row out of range or a component of another type.
juce::Component* GroupPresetToValidate::refreshComponentForRow(int row, bool selected, juce::Component* existing)
{
    if (row < 0 || row >= getNumRows()) {
        delete existing;
        return nullptr;
    }
    const ValidationIssue& issue = mIssues[static_cast<std::size_t>(row)];
    auto* line = dynamic_cast<LinePresetToValidate*>(existing);
    if (line != nullptr) {
        line->Show(issue, row);
    } else {
        delete existing;
        line = new LinePresetToValidate(issue, *this, mFixable, row);
    }
    line->GetLabel().setColour(juce::Label::textColourId, selected ? juce::Colours::black : juce::Colours::white);
    // Each group has a list of its own, so clearing the others keeps one selected line on the
    // whole page.
    if (selected)
        mTab.DeselectOtherGroups(this);
    return line;
}

void GroupPresetToValidate::resized()
{
    const int w = getWidth(), h = getHeight();
    mToggle.setBounds(0, 4, kIndent, kIndent);
    if (mFixAll.isVisible())
        mFixAll.setBounds(w - kFixAllWidth, 0, kFixAllWidth, kHeader);
    mTitle.setBounds(kIndent, 0, w - 80, kHeader);
    // A folded group has no list to place; buttonClicked has already set its bounds to nothing.
    if (!mList.isVisible())
        return;
    const int rows = getNumRows() * kRowHeight;
    // Rows of 75 in a group 100 high get a list of 77, the 2 making room for the outline. Rows of
    // 500 in a group 205 high get the 185 below the header.
    const int listHeight = rows < h - kHeader ? rows + 2 : h - kHeader;
    mList.setBounds(kIndent, kHeader, w - kIndent, listHeight);
}

void GroupPresetToValidate::buttonClicked(juce::Button* button)
{
    if (button == &mToggle) {
        const bool show = !mList.isVisible();
        // Stored only on folding, when the height is still the full one; unfolding restores it.
        if (!show)
            mKeptHeight = static_cast<float>(getHeight());
        // Must come before setSize: resized skips a hidden list, so an unfolding group would
        // otherwise stay without one.
        mList.setVisible(show);
        if (show) {
            setSize(getWidth(), static_cast<int>(mKeptHeight));
        } else {
            mList.setBounds(kIndent, kHeader, 0, 0);
            setSize(getWidth(), kHeader);
        }
        // The height has changed, so the page stacks the groups below this one anew.
        if (mRelayout)
            mRelayout();
        repaint();
    } else if (button == &mFixAll) {
        FixAll();
    }
}

void GroupPresetToValidate::FixAll()
{
    if (mIssues.empty())
        return;
    ControllerSoundDesigner& manager = mManager;
    const std::size_t count = mIssues.size();
    // The group was filled from a single code's list, so its first issue speaks for all; the empty
    // check above makes front() valid.
    const std::int32_t code = mIssues.front().mCode;
    // The code does not tell which report it came from, so the group looks for itself among the
    // page's warning groups.
    const bool warnings = std::any_of(mTab.GetWarningGroups().begin(), mTab.GetWarningGroups().end(),
                                     [this](const auto& group) { return group.get() == this; });
    // The manager fixes the report's issues one after the other, each on its preset's latest file;
    // its notification rebuilds the page, which deletes this group: only locals from here on.
    manager.FixAll(code, warnings);
    manager.SetStatus(kStatusDone, "Fixed " + std::to_string(count) + " Presets");
    manager.NotifyObservers();
}

// The copy gives the manager an issue that does not live in the line or in the group.
void GroupPresetToValidate::FixOne(const ValidationIssue& issue)
{
    ControllerSoundDesigner& manager = mManager;
    ValidationIssue copy = issue;
    // A fix that changed nothing still rebuilds the page.
    if (!manager.FixIssue(copy, true))
        manager.NotifyObservers();
}

// Tries the listed path as it stands, then the path built from the identity of the issue listed
// under it. With no match the listed path still goes to the browser, and a failed load is logged.
// Without a browser nothing happens.
void GroupPresetToValidate::OpenPreset(const std::string& path)
{
    WrapperLib::PluginBrowserController* browser = mManager.GetBrowser();
    if (browser == nullptr)
        return;
    // The listed path names the preset without its file extension; its identity finds the file.
    std::string file = path;
    std::error_code missing;
    // The overload with an error code is used so that an unreadable path counts as missing instead
    // of throwing.
    if (!std::filesystem::is_regular_file(file, missing)) {
        for (const ValidationIssue& issue : mIssues)
            if (issue.mPath == path) {
                file = PresetFileBatch::PresetPath(mManager.GetErrors().GetPresetRootFolder(), issue.mPreset.mId)
                           .string();
                break;
            }
    }
    if (!browser->LoadPresetFile(0, file, true))
        CLog::LogMessage("preset", LOG_ERROR, "Sound design: the preset could not be opened: ", file);
}

// ---- Page -----------------------------------------------------------------------------------------

TabPresetValidator::TabPresetValidator(ControllerSoundDesigner& manager, int width, int height)
    : mManager(manager), mDisplayWidth(width + 40)
{
    for (juce::GroupComponent* frame : {&mWarningsFrame, &mErrorsFrame}) {
        frame->setColour(juce::GroupComponent::outlineColourId, kGrey);
        frame->setColour(juce::GroupComponent::textColourId, juce::Colours::white);
        frame->setTextLabelPosition(juce::Justification::centred);
        // Frames and viewports start hidden; resized shows each pair once its section has groups.
        addChildComponent(*frame);
    }
    mWarningsViewport.setViewedComponent(&mWarningsContent, false);
    mErrorsViewport.setViewedComponent(&mErrorsContent, false);
    for (juce::Viewport* viewport : {&mWarningsViewport, &mErrorsViewport}) {
        viewport->setLookAndFeel(&mLook);
        viewport->setScrollBarThickness(10);
        addChildComponent(*viewport);
    }
    mExport.addListener(this);
    addAndMakeVisible(mExport);
    mManager.AddObserver(this);
    // Triggers resized, so it follows the setup of all children.
    setBounds(0, 0, width, height);
}

TabPresetValidator::~TabPresetValidator()
{
    // First, so that no notification reaches a page that is being taken down.
    mManager.RemoveObserver(this);
    mErrorGroups.clear();
    mWarningGroups.clear();
    mWarningsViewport.setLookAndFeel(nullptr);
    mErrorsViewport.setLookAndFeel(nullptr);
}

void TabPresetValidator::paint(juce::Graphics& g) { g.fillAll(mBackground); }

void TabPresetValidator::OnStateChanged(std::int32_t& mode)
{
    // In other states a task may still be writing the reports, so the page keeps its copies until
    // the manager is idle or finished.
    const std::int32_t state = mManager.GetTaskState();
    if (mode != 0 || (state != TaskIdle && state != TaskFinished))
        return;
    Rebuild();
}

void TabPresetValidator::Rebuild()
{
    // The groups go after this call returns when a click of one of them led here.
    for (auto* groups : {&mWarningGroups, &mErrorGroups})
        for (auto& group : *groups) {
            group->setVisible(false);
            // Detached at once, so the old group is off the page before its deletion.
            if (juce::Component* parent = group->getParentComponent())
                parent->removeChildComponent(group.get());
            // The callback must be copyable, which a captured unique_ptr would prevent; the
            // shared_ptr takes over the group and deletes it when the message loop drops the
            // callback.
            juce::MessageManager::callAsync([doomed = std::shared_ptr<GroupPresetToValidate>(group.release())] {});
        }
    // The vectors hold only null pointers after the release, and resized below would follow them.
    mWarningGroups.clear();
    mErrorGroups.clear();
    FillSection(mWarningsContent, mWarningGroups, mManager.GetWarnings());
    FillSection(mErrorsContent, mErrorGroups, mManager.GetErrors());
    resized();
}

void TabPresetValidator::FillSection(juce::Component& content,
                                     std::vector<std::unique_ptr<GroupPresetToValidate>>& groups,
                                     const ValidationReport& report)
{
    const int w = getWidth(), h = getHeight();
    int y = 0;
    // The map is ordered, so groups appear by rising code. Codes 0 to 8 get Fix buttons; from code
    // 9 on the findings are only listed.
    for (const auto& [code, issues] : report.GetIssues()) {
        auto group = std::make_unique<GroupPresetToValidate>(GetValidationMessage(code), issues, code < 9, mManager,
                                                             w - 30, h / 2, *this);
        group->setBounds(0, y, w - 30, group->getHeight());
        y += group->getHeight();
        // Set after construction, so sizing the new group does not lay out a page that is still
        // being filled.
        group->mRelayout = [this] { resized(); };
        content.addAndMakeVisible(*group);
        groups.push_back(std::move(group));
    }
    content.setSize(w, y);
}

// The bottom 40 stay free for the export button. On a page of 800 by 600, a section alone gets 800
// by 560; side by side each gets 400 by 560 with errors on the left; stacked each gets 800 by 280,
// warnings starting at 280.
void TabPresetValidator::LayoutSection(bool errors, bool alone, bool wide)
{
    const int w = getWidth(), h = getHeight();
    juce::Rectangle<int> frame;
    if (alone)
        frame = {0, 0, w, h - 40};
    else if (wide)
        frame = errors ? juce::Rectangle<int>(0, 0, w / 2, h - 40) : juce::Rectangle<int>(w / 2, 0, w / 2, h - 40);
    else
        frame = errors ? juce::Rectangle<int>(0, 0, w, h / 2 - 20) : juce::Rectangle<int>(0, h / 2 - 20, w, h / 2 - 20);
    juce::GroupComponent& box = errors ? mErrorsFrame : mWarningsFrame;
    juce::Viewport& viewport = errors ? mErrorsViewport : mWarningsViewport;
    juce::Component& content = errors ? mErrorsContent : mWarningsContent;
    auto& groups = errors ? mErrorGroups : mWarningGroups;
    box.setBounds(frame);
    viewport.setBounds(frame.getX() + 15, frame.getY() + 15, frame.getWidth() - 15, frame.getHeight() - 30);
    int y = 0;
    for (auto& group : groups) {
        // Only place and width change: a folded group keeps its height of 20, and those after it
        // move up.
        group->setBounds(0, y, frame.getWidth() - 30, group->getHeight());
        y += group->getHeight();
    }
    content.setBounds(15, 15, frame.getWidth() - 30, y);
}

void TabPresetValidator::resized()
{
    const int w = getWidth(), h = getHeight();
    // The limit comes from the width at construction: a page built 1000 wide has 1040 / 2 = 520,
    // so its sections stand side by side from 520 up and are stacked below that.
    const bool wide = mDisplayWidth / 2 <= w;
    // Empty groups mean an empty section, whose space goes to the other one; with no findings at
    // all only the export button is left.
    const bool errors = !mErrorGroups.empty(), warnings = !mWarningGroups.empty();
    for (juce::Component* part : {static_cast<juce::Component*>(&mErrorsFrame), static_cast<juce::Component*>(&mErrorsViewport)})
        part->setVisible(errors);
    for (juce::Component* part : {static_cast<juce::Component*>(&mWarningsFrame), static_cast<juce::Component*>(&mWarningsViewport)})
        part->setVisible(warnings);
    if (errors)
        LayoutSection(true, !warnings, wide);
    if (warnings)
        LayoutSection(false, !errors, wide);
    mExport.setBounds(0, h - 40, w, 40);
}

// Does not loop back: the other lists refresh their rows as unselected, and only a selected row
// calls this.
void TabPresetValidator::DeselectOtherGroups(GroupPresetToValidate* group)
{
    for (auto* groups : {&mWarningGroups, &mErrorGroups})
        for (auto& other : *groups)
            if (other.get() != group)
                other->DeselectAll();
}

void TabPresetValidator::buttonClicked(juce::Button* button)
{
    if (button == &mExport)
        ExportResultsToCsv();
}

void TabPresetValidator::WriteResults(std::ostream& out)
{
    const std::time_t now = std::time(nullptr);
    char when[128] = {};
    std::strftime(when, sizeof when, "%c", std::localtime(&now));
    out << "Validation of bank " << mManager.GetSelectedPackName() << " on " << when << "\n";
    out << "\n";
    out << "Preset,Designer,Bank,Instrument,Type,Comment,Error Type,Error Message,Styles\n";
    // Errors come first, then warnings after a blank line; the rows themselves do not say which
    // report they belong to.
    WriteRows(out, mManager.GetErrors());
    out << "\n";
    WriteRows(out, mManager.GetWarnings());
    out << "\n";
}

void TabPresetValidator::ExportResultsToCsv()
{
    const auto write = [this](const juce::File& file) {
        // An empty file is the answer of a cancelled dialog.
        if (file == juce::File())
            return;
        std::ostringstream out;
        WriteResults(out);
        // Written under a temporary name beside the file, then moved over it.
        if (!file.replaceWithText(juce::String::fromUTF8(out.str().c_str()), false, false, "\n"))
            CLog::LogMessage("common", LOG_ERROR, "Sound design: cannot write ", file.getFullPathName().toStdString());
    };
    if (mChooseExportFile) {
        write(mChooseExportFile());
        return;
    }
    // Held as a member because the chooser has to outlive this call while its dialog is open.
    mChooser = std::make_unique<juce::FileChooser>("Export validation results", juce::File(), "*.csv");
    juce::Component::SafePointer<TabPresetValidator> self(this);
    mChooser->launchAsync(juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting,
                          [self, write](const juce::FileChooser& chooser) {
                              // The page may be closed before the dialog is answered; write uses
                              // the page, so it runs only while the page exists.
                              if (self != nullptr)
                                  write(chooser.getResult());
                          });
}

} // namespace Kestova::JuceKestovaLib::SoundDesignManager
