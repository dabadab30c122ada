#pragma once

// The list of saved concerts ("project-list", named "Project List"): one row per concert in the
// project manager's order, the current one marked while "display-activeness" is on. A click
// opens a concert (posted, so the click returns first), a right click offers Export and Delete,
// and Delete asks first. Presets dragged from the result list or a songs view onto the current
// concert are appended to its last song; held 0.4 s over another concert they open it, and
// dropped there they are appended to its last song once it is loaded. Signals
// "ShouldOpenPlaylistView", "ShouldClosePlaylistView", "GoOnStage"; slot "display-activeness".
// Message thread only.

#include "jucekestovalib/src/DeclarativeUI/SmallComponents.h"
#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/Project/ProjectViews.h"
#include "jucekestovalib/src/widgets/SCList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {
class IPresetManager;
class PlaylistController;
class PluginBrowserController;
} // namespace Kestova::WrapperLib

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class IPresetDragSource;
class MessagePopup;
class ProjectManager;

// One concert's row: its colours follow the pointer over the row and its children as one.
class ProjectItemComponent : public DeclarativeUI::SmartComponent, public DeclarativeUI::MouseEnterGroup
{
public:
    struct Colours
    {
        juce::Colour mBackground{0u};
        juce::Colour mActiveBackground{0u};
        juce::Colour mText{0u};
        juce::Colour mHoverText{0u};
        juce::Colour mActiveText{0u};
    };
    ProjectItemComponent(const std::string& projectName, const Colours& colours);

    const std::string& GetProjectName() const { return mProjectName; }
    bool IsCurrent() const { return mCurrent; }
    void SetCurrent(bool current);

    void OnMouseEnterGroup(const juce::MouseEvent& event) override;
    void OnMouseExitGroup(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;

private:
    Colours mColours;
    bool mCurrent = false;
    std::string mProjectName;
};

class ProjectList : public SCList, public IProjectListView, public juce::DragAndDropTarget, private juce::Timer
{
public:
    static constexpr const char* kName = "Project List";
    static constexpr int kRowHeight = 80;
    static constexpr int kHoverOpenMs = 400;

    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(XmlNode* element, const std::string& name,
                                                                 DeclarativeUI::BuilderContext& context,
                                                                 WrapperLib::IPresetManager* presetManager);
    ProjectList(const std::string& name, WrapperLib::IPresetManager& presetManager);
    ~ProjectList() override;

    // The colours "text-color-active", "text-color-hover" and "bg-active-color" (the hover text
    // colour when absent), from the element or its style.
    void ReadAttributes(XmlNode* element, DeclarativeUI::BuilderContext& context);

    void InitAfterAllGUILoaded() override;
    void UpdateLayout() override;

    // ---- IProjectListView --------------------------------------------------------------------
    void RefreshList() override;
    void HighlightProject(const std::string& name) override;
    void EnableList() override;
    void OnProjectOpened() override;
    void SelectProject(const std::string& name) override { SelectProjectRow(name); }
    void ShouldClosePlaylistView() override { EmitShouldClosePlaylistView(); }
    void DeliverWaitingPresets(bool loaded) override;

    bool SelectProjectRow(const std::string& name);
    void ConfirmDeleteProject(const std::string& name, bool closePlaylistView);
    void OpenProjectAt(int index, bool byDrag);
    void EmitShouldClosePlaylistView() { mShouldClosePlaylistView(); }
    ProjectItemComponent* GetRow(int index) const;
    int GetRowCount() const { return GetItemCount(); }
    // The right click's menu for a row (tests read it).
    juce::PopupMenu BuildRowMenu() const;
    void RunRowMenuItem(int id, const std::string& projectName);

    // ---- Listened components -------------------------------------------------------------------
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMoved(DeclarativeUI::SmartComponent* component) override;

    // ---- Drag and drop ---------------------------------------------------------------------------
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

    bool IsShowingCurrent() const { return mShowCurrent; }
    bool WasOpenedByDrag() const { return mOpenedByDrag; }
    std::optional<int> GetHoverTarget() const { return mHoverTarget; }
    std::optional<int> GetSprungTarget() const { return mSprungTarget; }
    std::size_t GetWaitingPresetCount() const { return mWaitingPresets.size(); }
    juce::Colour GetActiveBackground() const { return mColours.mActiveBackground; }
    juce::Colour GetHoverText() const { return mColours.mHoverText; }

private:
    void timerCallback() override;
    void PlaceSelectionIcon();
    int RowAt(juce::Point<int> point) const;
    void ResetDragCursor();

    WrapperLib::IPresetManager& mPresetManager;
    // The browser controller re-creates its concert manager and playlists with their folder:
    // both are reached through it each time, never kept.
    WrapperLib::PluginBrowserController& mBrowser;
    ProjectManager& Projects() const;
    WrapperLib::PlaylistController* Playlists() const;
    bool mRegistered = false;
    DeclarativeUI::SmartComponent* mBrowsePanel = nullptr;
    MessagePopup* mMessagePopup = nullptr;
    DeclarativeUI::SmartComponent* mCreateButton = nullptr;
    DeclarativeUI::SmartComponent* mStageButton = nullptr;
    DeclarativeUI::SmartComponent* mSelectionIcon = nullptr;
    ProjectItemComponent::Colours mColours;
    bool mHasActiveBackground = false;
    bool mOpenedByDrag = false;
    bool mShowCurrent = false;
    std::optional<int> mHoverTarget;
    std::optional<int> mSprungTarget;
    IPresetDragSource* mDragSource = nullptr;
    juce::Component::SafePointer<juce::Component> mDragSourceComponent;
    std::vector<PresetData> mWaitingPresets;
    DeclarativeUI::Signal<void()> mShouldOpenPlaylistView;
    DeclarativeUI::Signal<void()> mShouldClosePlaylistView;
    DeclarativeUI::Signal<void()> mGoOnStage;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

} // namespace Kestova::JuceKestovaLib
