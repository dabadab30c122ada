// The list of saved concerts, its rows, menu and drops.

#include "jucekestovalib/src/Project/views/ProjectList.h"

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "jucekestovalib/src/PresetBrowserViews/PresetBrowserResultList.h"
#include "jucekestovalib/src/Project/ProjectManager.h"
#include "jucekestovalib/src/Project/views/ProjectComponent.h"
#include "jucekestovalib/src/dialogs/MessagePopup.h"
#include "jucekestovalib/src/graphics/KColour.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Shows one row for each concert the project manager knows and rebuilds all rows whenever that set
// may have changed. A click, a drag resting on a row or a drop ends in OpenProjectAt, which asks
// the manager to load the concert after the current event has finished. Presets dropped on a
// concert that is not open wait in the list until DeliverWaitingPresets hears how the load ended.
// The list stays hidden from InitAfterAllGUILoaded until EnableList. Rows may vanish while a menu
// or popup is open, so later steps work with concert names.
juce::String Utf8(const std::string& text) { return juce::String::fromUTF8(text.c_str()); }

// Starts at 1 because 0 is what a dismissed menu returns.
enum RowMenuItem
{
    kExportRow = 1,
    kDeleteRow = 2,
};

} // namespace

// ---- Rows -----------------------------------------------------------------------------------------

ProjectItemComponent::ProjectItemComponent(const std::string& projectName, const Colours& colours)
    : SmartComponent("Project_" + projectName), MouseEnterGroup(static_cast<SmartComponent&>(*this)),
      mColours(colours), mProjectName(projectName)
{
    // A row begins as not current; HighlightProject decides that once the rows are in the list.
    SetBackgroundColour(mColours.mBackground);
    SetTextColour(mColours.mText);
}

// Sets both colours from scratch, so a colour left by the pointer is replaced as well.
void ProjectItemComponent::SetCurrent(bool current)
{
    mCurrent = current;
    SetBackgroundColour(current ? mColours.mActiveBackground : mColours.mBackground);
    SetTextColour(current ? mColours.mHoverText : mColours.mText);
    repaint();
}

// The palette names run against their use here: mActiveText is the colour under the pointer, while
// mHoverText belongs to the current row, which keeps it whether or not the pointer is on it.
void ProjectItemComponent::OnMouseEnterGroup(const juce::MouseEvent&)
{
    SetTextColour(mCurrent ? mColours.mHoverText : mColours.mActiveText);
    repaint();
}

void ProjectItemComponent::OnMouseExitGroup(const juce::MouseEvent& event)
{
    SetTextColour(mCurrent ? mColours.mHoverText : mColours.mText);
    // Passed on to the base class here because the row's own mouseExit does not do so.
    SmartComponent::mouseExit(event);
    repaint();
}

// Leaves out the base class's exit handling, so that the base sees an exit only through
// OnMouseExitGroup, when the group as a whole is left.
void ProjectItemComponent::mouseExit(const juce::MouseEvent&)
{
    if (IsReportedInside())
        repaint();
}

// ---- The list -------------------------------------------------------------------------------------

std::unique_ptr<SmartComponent> ProjectList::Create(XmlNode* element, const std::string& name, BuilderContext& context,
                                                    WrapperLib::IPresetManager* presetManager)
{
    if (presetManager == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    auto list = std::make_unique<ProjectList>(name, *presetManager);
    SmartComponent::GetSmartComponentAttribute(element, *list, context);
    // Runs after the general attributes and before InitAfterAllGUILoaded, which completes the
    // palette begun here.
    list->ReadAttributes(element, context);
    return list;
}

ProjectList::ProjectList(const std::string& name, WrapperLib::IPresetManager& presetManager)
    : SCList(name, false), mPresetManager(presetManager), mBrowser(RequireBrowserController(&presetManager))
{
    // The signals are registered by the address of members, so they live exactly as long as the
    // list.
    RegisterSignal("ShouldOpenPlaylistView", &mShouldOpenPlaylistView);
    RegisterSignal("ShouldClosePlaylistView", &mShouldClosePlaylistView);
    RegisterSignal("GoOnStage", &mGoOnStage);
    // Highlights again at once, since the switch decides whether any row is marked as current.
    RegisterSlot<void(int)>("display-activeness", [this](int on) {
        mShowCurrent = on != 0;
        HighlightProject(Projects().GetCurrentProjectName());
    });
    // The list listens to its own component events: that is how row clicks and its own moves reach
    // it. The destructor removes the listener again.
    AddListener(this);
}

ProjectManager& ProjectList::Projects() const
{
    return mBrowser.GetProjectManager();
}

WrapperLib::PlaylistController* ProjectList::Playlists() const
{
    return mBrowser.FindPlaylistController();
}

ProjectList::~ProjectList()
{
    *mAlive = false;
    // Stopped before the rest is torn down, so that no hover countdown ends on a half-destroyed
    // list.
    stopTimer();
    // A list that never reached registration must not clear one that did.
    if (mRegistered)
        Projects().SetProjectList(nullptr);
    RemoveListener(this);
}

void ProjectList::ReadAttributes(XmlNode* element, BuilderContext& context)
{
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    // Leaves the target untouched when the attribute is missing and reports whether it was found.
    // Only the active background uses that report.
    auto colour = [&](const char* attribute, juce::Colour& target) {
        if (const XmlAttribute* a = FindAttribute(attribute, element, style)) {
            target = KColour::GetColourFromAttribute(a, context);
            return true;
        }
        return false;
    };
    colour("text-color-active", mColours.mActiveText);
    colour("text-color-hover", mColours.mHoverText);
    mHasActiveBackground = colour("bg-active-color", mColours.mActiveBackground);
    // The current concert's mark from the start, as the slot "display-activeness" sets it.
    if (const XmlAttribute* a = FindAttribute("display-activeness", element, style))
        mShowCurrent = xml_tools::GetBoolAttribute(a, "project-list", context.mConstants);
}

void ProjectList::InitAfterAllGUILoaded()
{
    SCList::InitAfterAllGUILoaded();
    // The list stays out of sight until EnableList, because the manager may still be starting up
    // and have no concerts to offer.
    setVisible(false);
    mFitToChildren = false;
    mAllowMultipleSelection = false;
    SetActiveColour(GetHoverColour());
    // Taken here and not in the constructor, because the attributes that set these colours are
    // read only after construction.
    mColours.mBackground = GetBackgroundColour();
    mColours.mText = GetTextColour();
    if (!mHasActiveBackground)
        mColours.mActiveBackground = mColours.mHoverText;
    // The list lies inside a scrolling view's viewport: the editor's top is found through the
    // component tree, not the smart components' own.
    auto* root = dynamic_cast<SmartComponent*>(getTopLevelComponent());
    auto find = [root](const char* name) { return root != nullptr ? root->GetChild(name, true) : nullptr; };
    mMessagePopup = dynamic_cast<MessagePopup*>(find("MessagePopup"));
    mBrowsePanel = find("Playlist Browse Panel");
    mSelectionIcon = find("Selected Playlist Button Icon");
    mCreateButton = find("Create New Project Button");
    // Creating a concert and going on stage both wait for the manager's start-up; EnableList
    // switches the two buttons on again.
    if (mCreateButton != nullptr)
        mCreateButton->setEnabled(false);
    mStageButton = find("Toolbar_Preset_Stage");
    if (mStageButton != nullptr)
        mStageButton->setEnabled(false);
    // Set before the call, which may already enable the list, so the destructor withdraws the
    // registration even if that work throws.
    mRegistered = true;
    // Under the manager's lock: enabled here when its start-up is over, else by the manager.
    Projects().SetProjectList(this);
}

// Undoes the hiding and disabling done in InitAfterAllGUILoaded, then fills the list for the first
// time.
void ProjectList::EnableList()
{
    setVisible(true);
    if (mCreateButton != nullptr)
        mCreateButton->setEnabled(true);
    if (mStageButton != nullptr)
        mStageButton->setEnabled(true);
    RefreshList();
}

// Gives null for an item that is not a concert row, so callers test the result before using it.
ProjectItemComponent* ProjectList::GetRow(int index) const { return dynamic_cast<ProjectItemComponent*>(GetItem(index)); }

// Rebuilds every row instead of comparing old and new. Row pointers, indices and the selection
// from before are void afterwards, so a caller that wants a row selected must do it after this
// call.
void ProjectList::RefreshList()
{
    RemoveAllItems();
    ClearActive();
    const float s = GetScale();
    const int rowHeight = static_cast<int>(s * kRowHeight);
    const std::vector<std::string> names = Projects().GetProjectList();
    for (const std::string& name : names) {
        auto row = std::make_unique<ProjectItemComponent>(name, mColours);
        row->setSize(getWidth(), rowHeight);
        juce::Font font = GetFont();
        // Scales the list's own font and not the row's, so repeated layouts do not multiply the
        // factor: 14 at scale 1.5 gives 21 each time, never 31.5.
        font.setHeight(GetFont().getHeight() * s);
        row->SetFont(font);
        row->SetJustification(GetJustification());
        row->SetText(name);
        row->repaint();
        // The list takes ownership here and the local pointer is empty afterwards, so all settings
        // are made before this step.
        InsertItem(std::move(row));
    }
    // A list without a concert keeps one pixel: its drawables need a height to lay out.
    setSize(getWidth(), std::max(1, static_cast<int>(s * static_cast<float>(names.size()) * kRowHeight)));
    // Needed after each rebuild, as the new rows all start unmarked.
    HighlightProject(Projects().GetCurrentProjectName());
    UpdateLayout();
    repaint();
}

// Applies the present scale and width to existing rows without recreating them, so marks and
// selection survive a resize.
void ProjectList::UpdateLayout()
{
    const float s = GetScale();
    for (int i = 0; i < GetItemCount(); ++i)
        if (SmartComponent* row = GetItem(i)) {
            row->setSize(getWidth() - 1, static_cast<int>(s * kRowHeight));
            juce::Font font = GetFont();
            font.setHeight(GetFont().getHeight() * s);
            row->SetFont(font);
        }
    // Without rows the list keeps its size: its own face is laid out on it while it is built.
    if (GetItemCount() > 0)
        ReorganizeToFit(0);
    SmartComponent::UpdateLayout();
}

void ProjectList::HighlightProject(const std::string& name)
{
    // Hidden first, because PlaceSelectionIcon shows the icon only when it finds a matching row.
    // With no match it simply stays hidden.
    if (mSelectionIcon != nullptr)
        mSelectionIcon->setVisible(false);
    // Visits every row, so the previous mark is removed in the same pass. With mShowCurrent off no
    // row is current, and the icon then stays hidden too.
    for (int i = 0; i < GetItemCount(); ++i)
        if (ProjectItemComponent* row = GetRow(i))
            row->SetCurrent(mShowCurrent && row->GetProjectName() == name);
    PlaceSelectionIcon();
    // No open concert means no songs to show. Before the manager is initialised an empty name says
    // nothing yet, so the signal is held back.
    if (name.empty() && Projects().IsInitialised())
        mShouldClosePlaylistView();
}

void ProjectList::PlaceSelectionIcon()
{
    if (mSelectionIcon == nullptr || mSelectionIcon->getParentComponent() == nullptr)
        return;
    const std::string current = Projects().GetCurrentProjectName();
    for (int i = 0; i < GetItemCount(); ++i) {
        ProjectItemComponent* row = GetRow(i);
        // Asks for both the row's mark and the manager's current name, so a mark left from an
        // earlier concert does not attract the icon.
        if (row == nullptr || !row->IsCurrent() || row->GetProjectName() != current)
            continue;
        // Beside the row's middle; the mark keeps its own x (taking its x as one of the list's
        // would move it by the list's offset at every placing).
        const juce::Point<int> inList(0, row->getY() + row->getHeight() / 2);
        // The icon has a parent of its own, so the height must be converted. A row at y 60 with
        // height 30 gives 75 in the list, then whatever that point is for the parent.
        const juce::Point<int> centre = mSelectionIcon->getParentComponent()->getLocalPoint(this, inList);
        // The centre is set, so half the width is added to hold x still: an icon at x 8 and 16
        // wide gets centre 16 and stays at 8.
        mSelectionIcon->setCentrePosition(mSelectionIcon->getX() + mSelectionIcon->getWidth() / 2, centre.y);
        mSelectionIcon->setVisible(true);
        return;
    }
}

// Reacts to the list's own moves only, such as scrolling, since the icon does not lie inside the
// list and would be left behind.
void ProjectList::onSmartComponentMoved(SmartComponent* component)
{
    if (component == this)
        PlaceSelectionIcon();
}

// Selects the row without opening its concert. False means that no row has this name, for instance
// because the list was not refreshed.
bool ProjectList::SelectProjectRow(const std::string& name)
{
    for (int i = 0; i < GetItemCount(); ++i)
        if (ProjectItemComponent* row = GetRow(i); row != nullptr && row->GetProjectName() == name) {
            ClearActive();
            SetLastActive(i, true);
            return true;
        }
    return false;
}

// After a drag the browse panel is shown directly instead of sending the signal, so that the
// dragged presets can go on to a song.
void ProjectList::OnProjectOpened()
{
    if (!mOpenedByDrag)
        mShouldOpenPlaylistView();
    else if (mBrowsePanel != nullptr)
        mBrowsePanel->setVisible(true);
}

void ProjectList::OpenProjectAt(int index, bool byDrag)
{
    ProjectItemComponent* row = GetRow(index);
    if (row == nullptr)
        return;
    // Set before either branch, because OnProjectOpened reads it to choose between the signal and
    // the browse panel.
    mOpenedByDrag = byDrag;
    const std::string name = row->GetProjectName();
    // The concert is already open, so it is not loaded again, which leaves its unsaved changes
    // alone.
    if (name == Projects().GetCurrentProjectName()) {
        OnProjectOpened();
    } else {
        std::weak_ptr<bool> alive = mAlive;
        ProjectManager* projects = &Projects();
        // Loading waits until the present click or drag event has returned, since it may rebuild
        // the rows that are handling that event. The name is a copy for the same reason, and
        // nothing is loaded if the list has gone by then.
        juce::MessageManager::callAsync([alive, projects, name] {
            if (auto held = alive.lock(); held && *held)
                projects->LoadProject(name, false, false, true);
        });
    }
    ClearActive();
    // The row is selected at once, before the load has run.
    SetLastActive(index, true);
}

// Serves the panel's menu, which passes true to close the songs view as well, and the row menu,
// which passes false. Nothing is deleted until the popup's "Delete" button calls back.
void ProjectList::ConfirmDeleteProject(const std::string& name, bool closePlaylistView)
{
    if (mMessagePopup == nullptr)
        return;
    const std::string term = Projects().GetTerm();
    mMessagePopup->Reset();
    mMessagePopup->SetTitle("Warning");
    mMessagePopup->SetMessage("Are you sure you want to delete " + term + " \"" + name +
                              "\" ? This will delete any presets it contains. This process cannot be undone.");
    mMessagePopup->SetButton(1, "Cancel", [] { return true; }, true);
    std::weak_ptr<bool> alive = mAlive;
    mMessagePopup->SetButton(
        0, "Delete",
        [this, alive, name, closePlaylistView] {
            if (auto held = alive.lock(); held && *held) {
                // The view is closed first, so that it is not still showing the songs while their
                // concert is removed.
                if (closePlaylistView)
                    mShouldClosePlaylistView();
                Projects().DeleteProject(name);
            }
            return true;
        },
        true);
    mMessagePopup->Show("");
}

juce::PopupMenu ProjectList::BuildRowMenu() const
{
    juce::PopupMenu menu;
    menu.addItem(kExportRow, Utf8("Export " + Projects().GetTerm()));
    menu.addItem(kDeleteRow, Utf8("Delete " + Projects().GetTerm()));
    return menu;
}

// Works on a name and not a row index, as the rows may have been rebuilt while the menu was open.
// Ids other than the two known ones do nothing.
void ProjectList::RunRowMenuItem(int id, const std::string& projectName)
{
    if (id == kExportRow) {
        const std::string path = ProjectComponent::ChooseExportFile(Projects().GetTerm(), projectName);
        if (!path.empty())
            Projects().ExportProject(projectName, path);
    } else if (id == kDeleteRow) {
        ConfirmDeleteProject(projectName, false);
    }
}

void ProjectList::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event)
{
    // Clicks on the list itself match no row and fall through without effect.
    for (int i = 0; i < GetItemCount(); ++i) {
        ProjectItemComponent* row = GetRow(i);
        if (row == nullptr || component != row)
            continue;
        if (event.mods.isPopupMenu()) {
            // Copied before the menu opens: the row may be destroyed while the menu waits for an
            // answer.
            const std::string name = row->GetProjectName();
            juce::PopupMenu menu = BuildRowMenu();
            juce::Component::SafePointer<ProjectList> self(this);
            // At the click: the display's pointer read later may lie elsewhere.
            const int chosen = ProjectComponent::RunMenuAt(menu, event.getScreenPosition());
            if (self != nullptr && chosen != 0)
                RunRowMenuItem(chosen, name);
        } else {
            OpenProjectAt(i, false);
        }
        // Must leave the loop here: after the menu or the opening, the rows, or even the list, may
        // no longer exist.
        return;
    }
}

// ---- Drag and drop ----------------------------------------------------------------------------------

int ProjectList::RowAt(juce::Point<int> point) const
{
    // The point is in the list's coordinates, like the rows' bounds. A point below the last row
    // gives -1.
    for (int i = 0; i < GetItemCount(); ++i)
        if (SmartComponent* row = GetItem(i); row != nullptr && row->getBounds().contains(point))
            return i;
    return -1;
}

// Restores the cursor but keeps the remembered source, which itemDropped may still need after
// calling this.
void ProjectList::ResetDragCursor()
{
    if (mDragSourceComponent != nullptr)
        mDragSourceComponent->setMouseCursor(juce::MouseCursor::NormalCursor);
}

bool ProjectList::isInterestedInDragSource(const SourceDetails& details)
{
    // The source may have been deleted during the drag; get() is then null, the cast stays null
    // and the drag is refused.
    return dynamic_cast<IPresetDragSource*>(details.sourceComponent.get()) != nullptr;
}

void ProjectList::itemDragEnter(const SourceDetails&) { mHoverTarget.reset(); }

void ProjectList::itemDragMove(const SourceDetails& details)
{
    const int row = RowAt(details.localPosition);
    // Off the rows, or over the row that this drag has already opened, no countdown runs. Without
    // the second test, a pointer resting there would open the same concert over and over.
    if (row < 0 || (mSprungTarget && *mSprungTarget == row)) {
        stopTimer();
        ResetDragCursor();
        mHoverTarget.reset();
        return;
    }
    mHoverTarget = row;
    mDragSource = dynamic_cast<IPresetDragSource*>(details.sourceComponent.get());
    mDragSourceComponent = details.sourceComponent.get();
    // Starting a running timer begins its countdown anew, so each move over a row postpones the
    // opening until the pointer rests.
    startTimer(kHoverOpenMs);
    if (mDragSourceComponent != nullptr)
        mDragSourceComponent->setMouseCursor(juce::MouseCursor::CopyingCursor);
}

void ProjectList::itemDragExit(const SourceDetails&)
{
    stopTimer();
    ResetDragCursor();
    // Forgetting the opened row lets it open again when the drag comes back. The hover target is
    // cleared on the next entry.
    mSprungTarget.reset();
}

void ProjectList::timerCallback()
{
    // JUCE timers repeat until stopped, and one rest of the pointer should open the concert once.
    stopTimer();
    if (!mHoverTarget || mDragSource == nullptr || mDragSourceComponent == nullptr)
        return;
    mSprungTarget = mHoverTarget;
    IPresetDragSource& source = *mDragSource;
    // Opening the concert rebuilds the songs view, which may be the drag's source: its presets
    // are kept now.
    if (!source.mPrepared) {
        source.mPreparedPresets = source.GetDraggedPresets();
        // The flag stops a second opening in the same drag from asking the source again, when its
        // view may already have been rebuilt.
        source.mPrepared = true;
    }
    std::weak_ptr<bool> alive = mAlive;
    // Left with the source to be run later: it hides the browse panel that the drag brought up and
    // returns to opening by click. The weak pointer covers a list destroyed before then.
    source.mPendingDropAction = [this, alive] {
        if (auto held = alive.lock(); held && *held) {
            if (mBrowsePanel != nullptr)
                mBrowsePanel->setVisible(false);
            mOpenedByDrag = false;
        }
    };
    const int row = *mHoverTarget;
    OpenProjectAt(row, true);
    mHoverTarget.reset();
}

void ProjectList::itemDropped(const SourceDetails& details)
{
    stopTimer();
    ResetDragCursor();
    mSprungTarget.reset();
    // The drop's own position: a drop without a move over the row first still lands.
    if (!mHoverTarget) {
        const int row = RowAt(details.localPosition);
        if (row >= 0)
            mHoverTarget = row;
    }
    auto* source = dynamic_cast<IPresetDragSource*>(details.sourceComponent.get());
    // If the source component is gone or is no preset source, the one remembered from the last
    // move serves, provided its component is still set.
    if (source == nullptr)
        source = mDragSourceComponent != nullptr ? mDragSource : nullptr;
    ProjectItemComponent* row = mHoverTarget ? GetRow(*mHoverTarget) : nullptr;
    if (row != nullptr && source != nullptr) {
        std::vector<PresetData> presets = source->TakeDraggedPresets();
        if (row->GetProjectName() == Projects().GetCurrentProjectName()) {
            if (Playlists() != nullptr) {
                if (Playlists()->GetPlaylists().empty())
                    Playlists()->CreateNewPlaylist();
                // The concert is open, so the presets go in directly, after a song has been
                // created for them if there was none.
                Playlists()->AddPresetsToPlaylist(presets, -1, -1);
            }
        } else {
            // Stored before the opening is requested, so they are ready whenever the load ends.
            // This branch always loads, because the row is not the current concert.
            mWaitingPresets = std::move(presets);
            OpenProjectAt(*mHoverTarget, true);
        }
    }
    // Ends the drag's state, so the next drop cannot land on this row or reuse this source by
    // mistake.
    mHoverTarget.reset();
    mDragSource = nullptr;
    mDragSourceComponent = nullptr;
}

// Completes a drop on a concert that first had to be loaded; loaded tells whether that succeeded.
void ProjectList::DeliverWaitingPresets(bool loaded)
{
    // Emptied before any check, so presets whose concert failed to load are dropped and cannot
    // turn up in the next concert that opens.
    std::vector<PresetData> presets = std::exchange(mWaitingPresets, {});
    if (!loaded || presets.empty() || Playlists() == nullptr)
        return;
    if (Playlists()->GetPlaylists().empty())
        Playlists()->CreateNewPlaylist();
    Playlists()->AddPresetsToPlaylist(presets, -1, -1);
}

} // namespace Kestova::JuceKestovaLib
