#pragma once

// The "Featured" page of the sound design manager: three lists side by side — the presets the
// manager selected (the source), "Candidate" and "Featured" — between which presets are copied,
// and inside which they are reordered, by drag and drop; each row has its "x" to remove it. The
// two named lists import and export the featured file and show on demand an info panel that
// counts their presets by type and by sound designer. Message thread only.
//
// The source list shows a copy of the manager's selection, taken whenever no task runs (a task may
// rewrite the selection on the worker thread); a drop on it or a removal from it is refused while
// a task runs and otherwise written back to the manager.

#include "jucekestovalib/src/SoundDesignManager/ManagerWindow.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib::SoundDesignManager {

class InfoFeatured : public juce::Component
{
public:
    explicit InfoFeatured(ControllerSoundDesigner& manager);
    // Both maps emptied, then every known type entered at 0.
    void ResetCounts();
    // One line per type in ascending order: "<count> <type>".
    void RefreshTypeLines();
    // One line per designer in descending order; the manager's observers are told.
    void RefreshDesignerLines();
    // A preset counted in (+1) or out (-1): its type and its designer, each followed by its lines.
    // A designer counted down to 0 leaves; a type stays, also at 0 or below.
    void CountIn(const PresetDataId& identity);
    void CountOut(const PresetDataId& identity);
    // The height both labels ask for.
    int GetWantedHeight() const;
    void paint(juce::Graphics& g) override;
    void resized() override;

    const std::map<std::string, std::int32_t>& GetTypeCounts() const { return mTypeCounts; }
    const std::map<std::string, std::int32_t>& GetDesignerCounts() const { return mDesignerCounts; }
    juce::String GetTypeText() const { return mTypeLabel.getText(); }
    juce::String GetDesignerText() const { return mDesignerLabel.getText(); }

private:
    ControllerSoundDesigner& mManager;
    std::map<std::string, std::int32_t> mTypeCounts;
    juce::Label mTypeLabel;
    std::map<std::string, std::int32_t> mDesignerCounts;
    juce::Label mDesignerLabel;
    int mTypeLines = 0;
};

class DraggableListBox;

// A row: the preset's name and type in an outlined box, its "x", and the drag that carries it.
class DraggableListBoxItem : public juce::Component, public juce::Button::Listener
{
public:
    DraggableListBoxItem(DraggableListBox& owner, std::vector<PresetDataId>& presets, int row);
    ~DraggableListBoxItem() override;
    void SetRow(int row) { mRow = row; }
    int GetRow() const { return mRow; }
    DraggableListBox& GetOwner() { return mOwner; }
    juce::TextButton& GetRemoveButton() { return mRemoveButton; }
    const PresetDataId* GetPreset() const;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void buttonClicked(juce::Button* button) override;

private:
    DraggableListBox& mOwner;
    std::vector<PresetDataId>& mPresets;
    int mRow;
    juce::MouseCursor mSavedCursor;
    juce::TextButton mRemoveButton{"x"};
    SDLookAndFeel mLook;
    bool mDragging = false;
};

class DraggableListBoxModel : public juce::ListBoxModel, private juce::Timer
{
public:
    DraggableListBoxModel(DraggableListBox& list, std::vector<PresetDataId>& presets);
    ~DraggableListBoxModel() override { stopTimer(); }
    int getNumRows() override { return static_cast<int>(mPresets.size()); }
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    juce::Component* refreshComponentForRow(int row, bool selected, juce::Component* existing) override;
    void returnKeyPressed(int row) override;

private:
    void timerCallback() override;

    DraggableListBox& mList;
    std::vector<PresetDataId>& mPresets;
};

class DraggableListBox : public juce::ListBox, public juce::AsyncUpdater, public juce::DragAndDropTarget
{
public:
    static constexpr int kRowHeight = 35;

    // `info`: the panel that counts what is dropped on this list or removed from it (may be null).
    DraggableListBox(ControllerSoundDesigner& manager, std::vector<PresetDataId>& presets, InfoFeatured* info,
                     const juce::String& id);
    ~DraggableListBox() override;

    bool isInterestedInDragSource(const SourceDetails&) override { return true; }
    void itemDragEnter(const SourceDetails& details) override { UpdateDropIndicator(details.localPosition.y); }
    void itemDragMove(const SourceDetails& details) override { UpdateDropIndicator(details.localPosition.y); }
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    bool shouldDrawDragImageWhenOver() override { return true; }
    void handleAsyncUpdate() override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;

    void UpdateDropIndicator(int y);
    // The boundary between rows that a drop at the last drag position lands on: 0 above the first
    // row, the row count below the last; -1 for a list without width.
    int DropBoundary() const;
    // Removes the entry at `row` (the "x" of its row), counted out of the info panel.
    void RemoveRow(int row);
    // Loads the preset of the selected row into the plug-in.
    void LoadSelectedPreset();

    ControllerSoundDesigner& GetManager() { return mManager; }
    std::vector<PresetDataId>& GetPresets() { return mPresets; }
    InfoFeatured* GetInfo() const { return mInfo; }
    bool IsShowingDropIndicator() const { return mShowDropIndicator; }
    // Asked before the list changes (a drop on it, a removal); a refusal sets its own status.
    std::function<bool()> mMayChange;
    // Told after the list changed.
    std::function<void()> mChanged;

private:
    ControllerSoundDesigner& mManager;
    std::vector<PresetDataId>& mPresets;
    InfoFeatured* mInfo;
    DraggableListBoxModel mModel;
    bool mFirstMove = true;
    bool mShowDropIndicator = false;
    int mDragStartY = 0;
    int mDragY = 0;
};

class FeaturedPresetList : public juce::Component, public juce::Button::Listener
{
public:
    FeaturedPresetList(ControllerSoundDesigner& manager, const juce::String& name);
    ~FeaturedPresetList() override;

    // The list becomes the file's presets (each once, each counted as often as it is named). A
    // file that cannot be read leaves the list as it was and says so. False then.
    bool ImportFromFile(const std::string& path);
    // The list's presets appended, in order, to the file's list (a new one when it has none).
    bool ExportToFile(const std::string& path);

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    std::vector<PresetDataId>& GetPresets() { return mPresets; }
    DraggableListBox& GetList() { return mList; }
    InfoFeatured& GetInfo() { return mInfo; }
    juce::TextButton& GetImportButton() { return mImport; }
    juce::TextButton& GetExportButton() { return mExport; }
    juce::TextButton& GetInfosButton() { return mInfos; }
    juce::TextEditor& GetNameEditor() { return mNameEditor; }
    // Take the place of the file choosers when set (tests): the file chosen, or none.
    std::function<juce::File()> mChooseImportFile, mChooseExportFile;

private:
    ControllerSoundDesigner& mManager;
    std::unique_ptr<juce::FileChooser> mChooser;
    InfoFeatured mInfo;
    juce::TextButton mImport{"Import"}, mExport{"Export"}, mInfos{"Infos"};
    juce::TextEditor mNameEditor;
    std::vector<PresetDataId> mPresets;
    DraggableListBox mList;
    SDLookAndFeel mLook;
};

class TabOrganize : public juce::Component, public ObserverSoundDesigner, public juce::DragAndDropContainer
{
public:
    explicit TabOrganize(ControllerSoundDesigner& manager);
    ~TabOrganize() override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    void OnPackLoaded() override {}
    void OnStateChanged(std::int32_t& mode) override;

    // The source list again from the manager's selection (kept when a task runs).
    void RefreshSource();
    DraggableListBox& GetSourceList() { return mSourceList; }
    FeaturedPresetList& GetFeatured() { return mFeatured; }
    FeaturedPresetList& GetCandidate() { return mCandidate; }
    const std::vector<PresetDataId>& GetSourcePresets() const { return mSource; }

private:
    bool TaskRuns() const;

    ControllerSoundDesigner& mManager;
    juce::DropShadow mShadow{juce::Colour(0xFF808080u), 3, {0, 0}};
    std::vector<PresetDataId> mSource;
    FeaturedPresetList mFeatured;
    FeaturedPresetList mCandidate;
    DraggableListBox mSourceList;
};

} // namespace Kestova::JuceKestovaLib::SoundDesignManager
