#pragma once

// The preset browser's list of presets: one row per result record of the browser controller
// (name, type, designer or bank), a featured mark, and a favourite star whose square toggles the
// preset's favourite without selecting the row. Tab hands the keyboard to the search bar; dragging
// rows out offers their presets to the slot drop zones. The list scrolls itself: its rows model is
// refilled by the browser view after every query, never by a scroll. Message thread only.

#include "jucekestovalib/src/Preset/PresetData.h"
#include "jucekestovalib/src/widgets/ResultList.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {
class IPresetManager;
class PluginBrowserController;
} // namespace Kestova::WrapperLib

namespace Kestova::JuceKestovaLib {

class PresetBrowserController;

// One row of the preset result list.
struct SBrowserRow
{
    std::string mName;
    std::string mType;
    std::string mThird;
    bool mFlag = false; // a multi preset of the multi-instrument host
    bool mFavorite = false;
    bool mFeatured = false;
};

// The rows model of a list of rows of type Row.
template <typename Row>
class SRows : public ISRows
{
public:
    std::vector<Row>& GetRowsVector() { return mRowData; }
    int GetNumRows() override { return static_cast<int>(mRowData.size()); }

protected:
    std::vector<Row> mRowData;
};

// What every component that lets presets be dragged away offers the drop targets.
class IPresetDragSource
{
public:
    static constexpr const char* kRowDrag = "ROW_PRESET_DRAG";
    static constexpr const char* kPlaylistDrag = "DRAG_PRESETS_FROM_PLAYLISTS";

    virtual std::string GetDraggedPresetPath() { return {}; }
    virtual std::vector<PresetData> GetDraggedPresets() = 0;
    virtual int GetDraggedPresetCount() = 0;

    int DraggedCount() { return mPrepared ? static_cast<int>(mPreparedPresets.size()) : GetDraggedPresetCount(); }
    std::vector<PresetData> TakeDraggedPresets();
    // Runs the end-of-drag function once, after the events being handled (the drop among them):
    // a source calls it when its drag is over.
    static void PostEndOfDrag(juce::Component* source);

    // The end-of-drag function: set by a drop target that opened something during the drag.
    std::function<void()> mPendingDropAction;
    std::vector<PresetData> mPreparedPresets;
    bool mPrepared = false;

protected:
    ~IPresetDragSource() = default;
};

class PresetBrowserResultList : public ResultList,
                                public SRows<SBrowserRow>,
                                public juce::DragAndDropTarget,
                                public IPresetDragSource
{
public:
    class IListener : public ResultList::IListener
    {
    public:
        virtual void OnFavoriteToggled(int row, const SBrowserRow& data) = 0;
    };

    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(XmlNode* element, const std::string& name,
                                                                 DeclarativeUI::BuilderContext& context,
                                                                 WrapperLib::IPresetManager* presetManager);

    PresetBrowserResultList(const std::string& name, PresetBrowserController& controller,
                            const ResultListAttributes& attributes);
    ~PresetBrowserResultList() override;

    void AddPresetListener(IListener* listener);
    void RemovePresetListener(IListener* listener);

    void SetRowFavorite(const std::string& name, const std::string& type, const std::string& fallbackType, bool favorite);
    // A column's cells leave one row height for the marks.
    int GetColumnTextWidth(int column) const override;
    void SetFavoriteX(int x) { mFavoriteX = x; }
    // The left edge of the star square in pixels.
    int GetStarX();
    // The component that Tab hands the keyboard to; null until the whole editor is built.
    juce::Component* GetSearchBar() const { return mSearchBar; }
    void OpenRecommendation();
    // Scripted input clicks faster than a hand: its next click starts a new click.
    using ResultList::ForgetLastClick;

    // ---- ISRows -----------------------------------------------------------------------------
    std::string GetCellText(int row, int column) override;
    void OnRowsChanged() override { ResultList::OnRowsChanged(); }

    // ---- Overrides ------------------------------------------------------------------------------
    void mouseUp(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void InitAfterAllGUILoaded() override;
    void PaintContent(juce::Graphics& g) override;
    void HandleClick(int kind) override;
    // Offers the dragged rows' presets to the drop targets (the list's own drag start calls it).
    void StartDrag(juce::DragAndDropContainer& container, const juce::ScaledImage& image,
                   juce::Point<int> offset) override;
    void SetDraggedRows(std::vector<int> rows);
    bool IsDragging() const { return mDragging; }

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails&) override {}
    void itemDropped(const SourceDetails& details) override;

    std::string GetDraggedPresetPath() override;
    std::vector<PresetData> GetDraggedPresets() override;
    int GetDraggedPresetCount() override { return static_cast<int>(mDraggedRows.size()); }

private:
    std::string PathOfRow(int row);

    bool mDragEntered = false;
    PresetBrowserController& mController;
    int mFavoriteX = -1;
    juce::Component* mSearchBar = nullptr;
    bool mIconFontMissingLogged = false;
    std::vector<IListener*> mPresetListeners;
    DeclarativeUI::Signal<void()> mStartDraggingPreset;
    DeclarativeUI::Signal<void(int)> mStartDraggingPresetList;
    DeclarativeUI::Signal<void()> mPresetDropped;
    DeclarativeUI::Signal<void()> mOpenRecommendation;
    DeclarativeUI::Signal<void()> mEscapePressed;
};

// "The preset Browser Controller hasn't been created yet" when the manager has none.
WrapperLib::PluginBrowserController& RequireBrowserController(WrapperLib::IPresetManager* presetManager);

} // namespace Kestova::JuceKestovaLib
