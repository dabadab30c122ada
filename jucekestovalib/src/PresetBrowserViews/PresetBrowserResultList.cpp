// The preset browser's list of presets.

#include "jucekestovalib/src/PresetBrowserViews/PresetBrowserResultList.h"

#include "basictools/Exception.h"
#include "basictools/log/Log.h"
#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/graphics/KFont.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "jucekestovalib/src/PresetBrowser/Playlists/PluginBrowserController.h"
#include "jucekestovalib/src/PresetBrowserViews/PlaylistComponent.h"

#include <algorithm>
#include <stdexcept>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// The icon font's featured mark and its filled and outline stars.
constexpr const char* kFeaturedGlyph = "\xEE\xA4\x80"; // U+E900
constexpr const char* kStarFilled = "\xEE\xA8\xBD";    // U+EA3D
constexpr const char* kStarOutline = "\xEE\xA8\xBC";   // U+EA3C
constexpr const char* kIconFont = "Kestova.ttf";

} // namespace

// Both a null manager and a manager without a controller end in the same exception, so the
// returned reference needs no null test. Create calls this before it builds the list, so a missing
// controller leaves no half-built component.
WrapperLib::PluginBrowserController& RequireBrowserController(WrapperLib::IPresetManager* presetManager)
{
    WrapperLib::PluginBrowserController* controller =
        presetManager != nullptr ? presetManager->GetBrowserController() : nullptr;
    if (controller == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    return *controller;
}

// Presets prepared in advance are handed out once: the flag drops and the vector is moved out. A
// second call in the same drag falls back to GetDraggedPresets, which for the result list reads
// the preset files again.
std::vector<PresetData> IPresetDragSource::TakeDraggedPresets()
{
    if (!mPrepared)
        return GetDraggedPresets();
    mPrepared = false;
    return std::exchange(mPreparedPresets, {});
}

void IPresetDragSource::PostEndOfDrag(juce::Component* source)
{
    // The source may be deleted before the posted message runs. The safe pointer then yields null,
    // the cast of null yields null too, and the callback returns without touching it.
    juce::Component::SafePointer<juce::Component> held(source);
    juce::MessageManager::callAsync([held] {
        auto* self = dynamic_cast<IPresetDragSource*>(held.getComponent());
        if (self == nullptr || !self->mPendingDropAction)
            return;
        // The action moves into a local before it runs. A second posted message finds the member
        // empty, so the action runs only once, and the function object outlives the source should
        // the action delete it.
        auto action = std::exchange(self->mPendingDropAction, {});
        action();
    });
}

std::unique_ptr<SmartComponent> PresetBrowserResultList::Create(XmlNode* element, const std::string& name,
                                                                BuilderContext& context,
                                                                WrapperLib::IPresetManager* presetManager)
{
    const ResultListAttributes attributes = ResultList::GetResultListAttribute(element, name, context);
    WrapperLib::PluginBrowserController& controller = RequireBrowserController(presetManager);
    auto list = std::make_unique<PresetBrowserResultList>(name, controller, attributes);
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    // Without the attribute the value stays -1, which GetStarX reads as "put the star in the last
    // square of the row".
    list->SetFavoriteX(static_cast<int>(
        GetFloatAttribute("favorite-x", element, style, -1.0f, context.mConstants, 1.0e9f)));
    list->repaint();
    return list;
}

PresetBrowserResultList::PresetBrowserResultList(const std::string& name, PresetBrowserController& controller,
                                                 const ResultListAttributes& attributes)
    : ResultList(name, attributes, *this), mController(controller)
{
    // The constructor passes *this to ResultList as its rows model, but the SRows part that holds
    // the rows is constructed after ResultList. The base constructor may keep the reference but
    // must not ask it for rows.
    mScrolls = true;
    mDragEnabled = true;
    mColumns.resize(3);
    // The columns follow GetCellText's order: name, type, third text. The relative widths add up
    // to 0.96.
    const float widths[3] = {0.36f, 0.3f, 0.3f};
    const float margins[3] = {0.07f, 0.02f, 0.02f};
    for (std::size_t c = 0; c < 3; ++c) {
        mColumns[c].mRelativeWidth = widths[c];
        mColumns[c].mRelativeMargin = margins[c];
        mColumns[c].mJustification = juce::Justification::centredLeft;
    }
    RegisterSignal("StartDraggingPreset", &mStartDraggingPreset);
    RegisterSignal("StartDraggingPresetList", &mStartDraggingPresetList);
    RegisterSignal("PresetDropped", &mPresetDropped);
    RegisterSignal("OpenRecommendation", &mOpenRecommendation);
    RegisterSignal("EscapePressed", &mEscapePressed);
    // The slot has the same name as the signal above but does more: it clears the hint line, emits
    // the signal and then scrolls to the selection.
    RegisterSlot<void()>("OpenRecommendation", [this] { OpenRecommendation(); });
}

PresetBrowserResultList::~PresetBrowserResultList()
{
    // The registered slot captures this, so its connections expire here, while the list's own
    // members still exist.
    ExpireSlotConnections();
}

// A listener goes into two lists: the base class's for the general list events, and this one for
// the favourite star. The duplicate test keeps a star click from being reported twice to the same
// listener. The pointers are not owned, so a listener must be removed before it is destroyed.
void PresetBrowserResultList::AddPresetListener(IListener* listener)
{
    AddListener(listener);
    if (std::find(mPresetListeners.begin(), mPresetListeners.end(), listener) == mPresetListeners.end())
        mPresetListeners.push_back(listener);
}

void PresetBrowserResultList::RemovePresetListener(IListener* listener)
{
    RemoveListener(listener);
    mPresetListeners.erase(std::remove(mPresetListeners.begin(), mPresetListeners.end(), listener),
                           mPresetListeners.end());
}

std::string PresetBrowserResultList::GetCellText(int row, int column)
{
    // An out-of-range row gives an empty text instead of failing; StartDrag relies on this to
    // refuse a drag whose first row does not exist.
    if (row < 0 || row >= static_cast<int>(mRowData.size()))
        return {};
    const SBrowserRow& r = mRowData[static_cast<std::size_t>(row)];
    return column == 0 ? r.mName : column == 1 ? r.mType : r.mThird;
}

// Changes only the row shown and tells no listener, so a caller can mirror a favourite changed
// elsewhere without starting another toggle. The fallback type is used only when the type is
// empty, and only the first row with that name and type changes.
void PresetBrowserResultList::SetRowFavorite(const std::string& name, const std::string& type,
                                             const std::string& fallbackType, bool favorite)
{
    const std::string& wanted = type.empty() ? fallbackType : type;
    for (SBrowserRow& row : mRowData)
        if (row.mName == name && row.mType == wanted) {
            row.mFavorite = favorite;
            repaint();
            return;
        }
}

int PresetBrowserResultList::GetColumnTextWidth(int column) const
{
    if (column < 0 || column >= static_cast<int>(mColumns.size()))
        return 0;
    return mColumns[static_cast<std::size_t>(column)].mWidth - GetRowHeight();
}

// Computed on every call, so the star follows a resize. With the default, a list 400 wide with
// rows 24 high puts it at 376; a set position of 150 at scale 1.5 puts it at 225. PaintContent and
// HandleClick both use this value, which keeps the drawn star and its click square together.
int PresetBrowserResultList::GetStarX()
{
    if (mFavoriteX == -1)
        return getWidth() - GetRowHeight();
    return static_cast<int>(GetScale() * static_cast<float>(mFavoriteX));
}

void PresetBrowserResultList::OpenRecommendation()
{
    // The hint line empties first: the recommendation takes the place it would speak of.
    DeclarativeUI::SignalSlotEntry tooltip;
    // The pointer form of any_cast gives null when the registered signal has another signature, so
    // the hint is then left alone rather than an exception thrown.
    if (GetSignal("NewTooltipMessage", tooltip))
        if (auto* signal = boost::any_cast<DeclarativeUI::Signal<void(const std::string&)>*>(&tooltip.mHolder);
            signal != nullptr && *signal)
            (**signal)("");
    mOpenRecommendation();
    if (!GetSelection().empty())
        ScrollToRow(GetSelection().front());
}

// ---- Drawing ----------------------------------------------------------------------------------------

void PresetBrowserResultList::PaintContent(juce::Graphics& g)
{
    if (!IsLoaded())
        return;
    // The base class paints first and the marks are drawn over its rows.
    ResultList::PaintContent(g);
    const int r = GetRowHeight();
    if (r <= 0)
        return;
    const ResultListAttributes& a = GetListAttributes();
    juce::Font font;
    try {
        font = KFont::GetInstance()->GetFont(kIconFont);
    } catch (const std::exception& error) {
        // Without the icon font the rows still show; only the marks are missing.
        if (!mIconFontMissingLogged)
            CLog::LogMessage("gui", LOG_ERROR, std::string("[PresetBrowserResultList] ") + error.what());
        // Painting repeats often, so the flag limits the error to one log entry per list.
        mIconFontMissingLogged = true;
        return;
    }
    // The mark size follows the list's width, not the row height: width 400 with a ratio of 0.03
    // gives 15.6.
    font.setHeight(1.3f * static_cast<float>(getWidth()) * GetFontSizeRatio());
    g.setFont(font);
    const int starX = GetStarX();
    const int top = GetScrollPosition();
    const std::vector<int>& selection = GetSelection();
    // The last visible row is exclusive. It must not exceed the number of rows, because mRowData
    // is indexed without a check.
    for (int row = GetFirstVisibleRow(); row < GetLastVisibleRow(); ++row) {
        const SBrowserRow& data = mRowData[static_cast<std::size_t>(row)];
        // Content position minus scroll offset: row 10 with rows 24 high, scrolled by 100, is
        // drawn at 140.
        const int y = row * r - top;
        const bool selected = std::find(selection.begin(), selection.end(), row) != selection.end();
        const bool hovered = row == GetHoveredRow();
        // Selection wins over hover and the marked row, which win over the normal text colour.
        const juce::Colour colour = selected                               ? a.mActiveTextColour
                                    : hovered || row == GetMarkedRow()     ? a.mHoverTextColour
                                                                           : GetTextColour();
        g.setColour(colour);
        if (data.mFeatured)
            g.drawText(juce::String::fromUTF8(kFeaturedGlyph),
                       juce::Rectangle<int>(getWidth() / 3, y, r, r).toFloat(), juce::Justification::centredLeft,
                       false);
        if (data.mFavorite) {
            g.drawText(juce::String::fromUTF8(kStarFilled), juce::Rectangle<int>(starX, y, r, r).toFloat(),
                       juce::Justification::centred, false);
        } else if (hovered) {
            // Alpha 0x33 is 51 of 255, a fifth of full opacity, so the outline only hints that the
            // row can be starred. The colour is set anew for the next row.
            g.setColour(a.mHoverTextColour.withAlpha(static_cast<juce::uint8>(0x33)));
            g.drawText(juce::String::fromUTF8(kStarOutline), juce::Rectangle<int>(starX, y, r, r).toFloat(),
                       juce::Justification::centred, false);
        }
    }
}

// ---- Clicks and keys ----------------------------------------------------------------------------------

void PresetBrowserResultList::HandleClick(int kind)
{
    const int starX = GetStarX();
    const int x = GetClickX();
    const int row = GetClickedRow();
    // Both edges are excluded: with the star at 376 and rows 24 high, x from 377 to 399 counts as
    // a star click.
    if (starX < x && x < starX + GetRowHeight() && row >= 0 && row < static_cast<int>(mRowData.size())) {
        SBrowserRow& data = mRowData[static_cast<std::size_t>(row)];
        data.mFavorite = !data.mFavorite;
        repaint();
        // A listener may refill the rows, which would leave the reference dangling, so the
        // listeners get a copy of the row. The listener list is copied as well, so one may add or
        // remove itself during the loop.
        const SBrowserRow copy = data;
        for (IListener* listener : std::vector<IListener*>(mPresetListeners))
            listener->OnFavoriteToggled(row, copy);
        // Returning here keeps the base class from treating a star click as a row click.
        return;
    }
    ResultList::HandleClick(kind);
}

void PresetBrowserResultList::mouseUp(const juce::MouseEvent& e)
{
    // The release that ends a drag is not passed to the base class, so it does not count as a
    // click. A pending end-of-drag action is posted rather than run here, which lets the drop
    // itself be handled first.
    if (mDragging) {
        mPresetDropped();
        if (mPendingDropAction)
            PostEndOfDrag(this);
        mDragging = false;
        return;
    }
    ResultList::mouseUp(e);
}

bool PresetBrowserResultList::keyPressed(const juce::KeyPress& key)
{
    const juce::ModifierKeys mods = key.getModifiers();
    // Only plain Tab and Shift+Tab move the focus. Until InitAfterAllGUILoaded has found the
    // search bar, Tab goes to the base class like other keys.
    if (mSearchBar != nullptr && key.getKeyCode() == juce::KeyPress::tabKey &&
        (mods == juce::ModifierKeys() || mods == juce::ModifierKeys(juce::ModifierKeys::shiftModifier))) {
        mSearchBar->grabKeyboardFocus();
        return true;
    }
    // Escape is announced but not consumed: the base class still receives it and decides the
    // return value.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && !mods.isShiftDown() && !mods.isCtrlDown() &&
        !mods.isAltDown())
        mEscapePressed();
    const bool answer = ResultList::keyPressed(key);
    // Keep the keyboard's row in view.
    if (answer && !GetSelection().empty()) {
        const int row = GetSelection().back();
        // A row above the view goes to its top edge, one below to its bottom edge. With rows 24
        // high and a height of 240, row 20 gives 480 - 216 = 264, so the row ends exactly at the
        // lower edge. The last visible row counts as outside because it may be cut off.
        if (row < GetFirstVisibleRow() || row >= GetLastVisibleRow() - 1)
            SetScrollPosition(row * GetRowHeight() - (row < GetFirstVisibleRow() ? 0 : getHeight() - GetRowHeight()));
    }
    return answer;
}

void PresetBrowserResultList::InitAfterAllGUILoaded()
{
    // The search starts at the top-level component because the search bar is not inside the list.
    // A GUI without a "searchbar" child fails here with an exception.
    auto* root = dynamic_cast<SmartComponent*>(getTopLevelComponent());
    SmartComponent* bar = root != nullptr ? root->GetChild("searchbar", true) : nullptr;
    if (bar == nullptr)
        throw CException("[PresetBrowserResultList] cannot find searchbar",
                         "Kestova::JuceKestovaLib::PresetBrowserResultList::InitAfterAllGUILoaded", 223);
    mSearchBar = bar;
}

// ---- Dragging -------------------------------------------------------------------------------------------

void PresetBrowserResultList::SetDraggedRows(std::vector<int> rows)
{
    // Sorting comes before the cut, so the topmost rows are kept and the presets are offered in
    // list order: rows 9, 2, 5 with a limit of 2 become 2, 5.
    std::sort(rows.begin(), rows.end());
    if (rows.size() > static_cast<std::size_t>(GetMaxDragRows()))
        rows.resize(static_cast<std::size_t>(GetMaxDragRows()));
    mDraggedRows = std::move(rows);
    mDragging = true;
}

void PresetBrowserResultList::StartDrag(juce::DragAndDropContainer& container, const juce::ScaledImage& image,
                                        juce::Point<int> offset)
{
    // SetDraggedRows must have run before this. An empty set, or a first row without a name,
    // starts no drag and emits no signal.
    if (mDraggedRows.empty() || GetCellText(mDraggedRows.front(), 0).empty())
        return;
    container.startDragging(juce::var(kRowDrag), this, image, false, &offset);
    mStartDraggingPresetList(static_cast<int>(mDraggedRows.size()));
    // A single-row drag emits both signals; a drag of several rows emits only the list signal with
    // its count.
    if (mDraggedRows.size() == 1 && mDraggedRows.front() >= 0 && mDraggedRows.front() < GetNumRows())
        mStartDraggingPreset();
}

std::string PresetBrowserResultList::PathOfRow(int row)
{
    // The path comes from the controller's records, not from mRowData, so a row number is only
    // meaningful while both are in the same order. The record's own path is preferred, and the
    // controller is asked only when it is empty.
    const auto& results = mController.GetModel().mResults;
    if (row < 0 || static_cast<std::size_t>(row) >= results.size())
        return {};
    const PresetResultRow& record = results[static_cast<std::size_t>(row)];
    return record.mFilePath.empty() ? mController.FindPresetFilePath(record.mIdentity, true) : record.mFilePath;
}

std::string PresetBrowserResultList::GetDraggedPresetPath()
{
    return mDraggedRows.size() == 1 ? PathOfRow(mDraggedRows.front()) : std::string();
}

// Rows without a name or pack, and files that cannot be read, are left out. The result can
// therefore be shorter than GetDraggedPresetCount, which counts the rows.
std::vector<PresetData> PresetBrowserResultList::GetDraggedPresets()
{
    std::vector<PresetData> presets;
    const auto& results = mController.GetModel().mResults;
    for (const int row : mDraggedRows) {
        if (row < 0 || static_cast<std::size_t>(row) >= results.size())
            continue;
        const PresetResultRow& record = results[static_cast<std::size_t>(row)];
        if (record.mIdentity.mName.empty() || record.mIdentity.mPackName.empty())
            continue;
        const std::string path = PathOfRow(row);
        PresetData preset;
        if (PresetData::ReadPresetFile(path, preset, true, true))
            presets.push_back(std::move(preset));
        else
            CLog::LogMessage("internal", LOG_ERROR, "Preset " + path + " could not be read");
    }
    return presets;
}

// Drags of the list's own rows carry kRowDrag and are refused here.
bool PresetBrowserResultList::isInterestedInDragSource(const SourceDetails& details)
{
    return details.description.toString() == kPlaylistDrag;
}

void PresetBrowserResultList::itemDragEnter(const SourceDetails&)
{
    mDragEntered = true;
}

void PresetBrowserResultList::itemDragMove(const SourceDetails& details)
{
    if (details.description.toString() != kPlaylistDrag)
        return;
    const int r = GetRowHeight();
    if (r > 0) {
        // Near an edge the list scrolls toward the pointer, at most half a row per move.
        const int y = details.localPosition.y;
        // With rows 24 high and a height of 240, a pointer above 48 scrolls up by 12 and one below
        // 192 scrolls down by 12.
        if (y < 2 * r)
            SetScrollPosition(GetScrollPosition() - r / 2);
        else if (y > getHeight() - 2 * r)
            SetScrollPosition(GetScrollPosition() + r / 2);
    }
    // The row under the pointer shows where the drop lands.
    if (const int count = GetNumRows(); count > 0) {
        const int row = GetRowAtY(details.localPosition.y);
        // A pointer outside the rows is clamped: above the list it marks the first row, below the
        // rows the last one.
        SetHoveredRow(row < 0 ? (details.localPosition.y < 0 ? 0 : count - 1) : std::min(row, count - 1));
    }
    repaint();
}

void PresetBrowserResultList::itemDropped(const SourceDetails& details)
{
    // Songs and entries dragged here from the songs view are removed from their songs, once the
    // musician has answered the view's question. (The end-of-drag function a drop target may have
    // left is the source's to run when its drag is over.)
    if (details.description.toString() != kPlaylistDrag || mDragging || !mDragEntered)
        return;
    mDragEntered = false;
    // The source component is held weakly and may be gone by now; the cast then gives null and
    // nothing is deleted.
    if (auto* songs = dynamic_cast<PlaylistComponent*>(details.sourceComponent.get()))
        songs->DeleteCurrentSelection();
}

} // namespace Kestova::JuceKestovaLib
