// The generic list of text rows.

#include "jucekestovalib/src/widgets/ResultList.h"

#include "jucekestovalib/src/DeclarativeUI/BuilderContext.h"
#include "jucekestovalib/src/graphics/KColour.h"
#include "jucekestovalib/src/graphics/KFont.h"
#include "jucekestovalib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucekestovalib/src/widgets/ZoomableComponent.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Kestova::JuceKestovaLib {

using namespace DeclarativeUI;

namespace {

// Draws a list of text rows read from mRows and turns mouse and key input into selection changes,
// signals and listener calls. The list either keeps its own offset in mScrollY or, without
// mScrolls, grows to the height of its rows and is moved by the viewport of an enclosing
// ZoomableComponent. Loading records the width that row height and font size scale with, and
// nothing is painted before that. Clicks and arrow keys fill the same pending-click fields, which
// RunPendingClick consumes at once or after the double-click window. A second timer slides texts
// too wide for their column in the hovered row.
constexpr int kPendingClickTimer = 0;
constexpr int kMarqueeTimer = 1;
constexpr float kMarqueeDelayMs = 500.0f;
constexpr int kMarqueeIntervalMs = 30;
constexpr float kMarqueeMsPerPixel = 20.0f;
// The distance has to exceed this, so a drag starts at 7 pixels and a shorter movement still ends
// as a click.
constexpr int kDragThreshold = 6;
// The icon font of the non-clickable mark, and the product's own when a skin ships no other.
constexpr const char* kNonClickableIconFont = "fontawesome-webfont.ttf";
constexpr const char* kShippedIconFont = "Kestova.ttf";

// Reads the whole text as one hexadecimal ARGB number: "FF102030" is opaque, while "102030" has
// alpha 0. Trailing characters, a value above 32 bits or text that std::stoul rejects by throwing
// give transparent white.
juce::Colour ColourFromText(const std::string& text)
{
    try {
        std::size_t used = 0;
        const unsigned long value = std::stoul(text, &used, 16);
        if (used == text.size() && value <= 0xFFFFFFFFul)
            return juce::Colour(static_cast<juce::uint32>(value));
    } catch (const std::exception&) {
    }
    return juce::Colour(0x00FFFFFFu);
}

} // namespace

ResultListAttributes ResultList::GetResultListAttribute(XmlNode* element, const std::string& name,
                                                        BuilderContext& context)
{
    const XmlNode* style =
        GetStyleNode(FindAttribute("predefined-style", element, nullptr), context.mStyles, context.mStringConstants);
    const auto colour = [&](std::string_view attribute) {
        return KColour::GetRequiredColourAttribute(attribute, element, style, context, name);
    };
    const auto number = [&](std::string_view attribute) {
        return UIBuilderUtils::GetFloatAttributeWithMax(attribute, element, style, context.mConstants, name,
                                                        std::numeric_limits<float>::max());
    };
    ResultListAttributes record;
    record.mTitleColour = colour("title-color");
    record.mHeaderColour = colour("header-color");
    record.mBarColour = colour("bar-color");
    record.mFont = GetRequiredStringAttribute("font", element, style, context.mStringConstants, name);
    // The list's font is the default for the title, so it has to be read before "font-title" may
    // replace it.
    record.mTitleFont = record.mFont;
    if (const XmlAttribute* a = FindAttribute("font-title", element, style))
        record.mTitleFont = ReplaceAliases(std::string(a->value(), a->value_size()), context.mStringConstants);
    record.mTitleFontSize = number("fontsize-title");
    record.mFontSize = number("fontsize");
    record.mScrollbarWidth = number("scrollbar-width");
    record.mRowHeight = number("row-height");
    record.mPaddingX = GetFloatAttribute("padding-x", element, style, 0.0f, context.mConstants,
                                         std::numeric_limits<float>::max());
    record.mHoverBgColour = colour("bg-hover-color");
    record.mActiveBgColour = colour("bg-active-color");
    record.mHoverTextColour = colour("text-hover-color");
    record.mActiveTextColour = colour("text-active-color");
    record.mSecondaryTextColour = colour("text-color-grey");
    if (const XmlAttribute* a = FindAttribute("non-clickable-icon", element, style))
        record.mNonClickableIcon = ReplaceAliases(std::string(a->value(), a->value_size()), context.mStringConstants);
    // Unlike the attributes above, this one is read from the element alone; a predefined style
    // cannot supply it.
    if (const XmlAttribute* a = element->first_attribute("display-title"))
        record.mDisplayTitle = xml_tools::GetBoolAttribute(a, xml_tools::NodeName(element));
    return record;
}

ResultList::ResultList(const std::string& name, const ResultListAttributes& attributes, ISRows& rows)
    : SmartComponent(name), mRows(rows), mLastClick(std::chrono::steady_clock::now()), mAttributes(attributes),
      mFontSize(attributes.mFontSize)
{
    RegisterSignal("ListChanged", &mListChanged);
    RegisterSignal("ListDoubleClicked", &mListDoubleClicked);
    RegisterSlot<void(const std::string&)>("SetTextHoverColor", [this](const std::string& text) {
        mAttributes.mHoverTextColour = ColourFromText(text);
        repaint();
    });
    RegisterSlot<void(const std::string&)>("SetTextActiveColor", [this](const std::string& text) {
        mAttributes.mActiveTextColour = ColourFromText(text);
        repaint();
    });
    RegisterSlot<void(const std::string&)>("SetBgActiveColor", [this](const std::string& text) {
        mAttributes.mActiveBgColour = ColourFromText(text);
        repaint();
    });
    setWantsKeyboardFocus(true);
}

ResultList::~ResultList()
{
    // The slots registered in the constructor capture this, and the timers call back into it, so
    // both are ended before the members are destroyed.
    ExpireSlotConnections();
    stopTimer(kPendingClickTimer);
    stopTimer(kMarqueeTimer);
}

// ---- Selection ------------------------------------------------------------------------------------

void ResultList::SetSelectedRows(const std::vector<int>& rows, bool scroll)
{
    // An empty selection scrolls to the top, a single new row is brought into view, and several
    // rows leave the view alone. The comparison needs the old selection, so this runs before the
    // assignment. Listeners are not told about a selection set this way.
    if (scroll) {
        if (rows.empty())
            KeepRowInView(0);
        else if (rows.size() == 1 && mSelection != rows)
            KeepRowInView(rows.front());
    }
    mSelection = rows;
    if (!mSelection.empty())
        mMarkedRow = -1;
    repaint();
}

// Rows outside the source and rows already selected are ignored, so no duplicates arise here. New
// rows go to the end: mSelection.back() is the row added last, from which arrow keys and Shift
// ranges start.
void ResultList::SelectRow(int row)
{
    if (row < 0 || row >= mRows.GetNumRows() ||
        std::find(mSelection.begin(), mSelection.end(), row) != mSelection.end())
        return;
    mSelection.push_back(row);
    repaint();
}

void ResultList::DeselectRow(int row)
{
    mSelection.erase(std::remove(mSelection.begin(), mSelection.end(), row), mSelection.end());
    repaint();
}

void ResultList::ToggleRow(int row)
{
    if (std::find(mSelection.begin(), mSelection.end(), row) != mSelection.end())
        DeselectRow(row);
    else
        SelectRow(row);
}

void ResultList::SelectOnly(int row)
{
    // Clearing first makes the toggle below add the row even if it was selected before. An invalid
    // row leaves the selection empty.
    mSelection.clear();
    mMarkedRow = -1;
    repaint();
    ToggleRow(row);
}

void ResultList::SetMarkedRow(int row)
{
    // The marked row is painted like a hovered one. A negative row removes the mark without
    // scrolling.
    mMarkedRow = row;
    if (row >= 0)
        KeepRowInView(row);
    repaint();
}

// ---- Geometry ---------------------------------------------------------------------------------------

int ResultList::GetRowHeight() const
{
    // Row height follows the current width in proportion to the width at loading. A declared
    // height of 32 at width 512 becomes 64 at width 1024. Before loading, the current width stands
    // in for the declared one, so the height is not scaled.
    const float declared = mDeclaredWidth > 0 ? static_cast<float>(mDeclaredWidth) : static_cast<float>(getWidth());
    if (declared <= 0.0f)
        return 0;
    return static_cast<int>(mAttributes.mRowHeight / declared * static_cast<float>(getWidth()));
}

int ResultList::GetRowAtY(int y) const
{
    const int height = GetRowHeight();
    // A row height that truncates to nothing leaves no row anywhere.
    if (height <= 0)
        return -1;
    // Integer division truncates towards zero, so without this test y = -5 at row height 20 would
    // count as row 0.
    if (y < 0)
        return -1;
    // With a row height of 20 and a scroll offset of 50, y = 15 is in row 65 / 20 = 3. Blank extra
    // rows yield indices from GetNumRows() upwards, so callers that read cells must check for
    // them.
    const int r = (y + (mScrolls ? mScrollY : 0)) / height;
    return r >= mRows.GetNumRows() + mExtraRows ? -1 : r;
}

int ResultList::GetRowY(int row) const
{
    // The position is in content coordinates, without the scroll offset. An invalid row gives 0,
    // the same as the first row.
    return row >= 0 && row < mRows.GetNumRows() + mExtraRows ? row * GetRowHeight() : 0;
}

void ResultList::LayoutColumns(int totalWidth, int startX)
{
    int x = startX;
    for (ResultListColumn& column : mColumns) {
        column.mX = x;
        column.mWidth = static_cast<int>(static_cast<float>(totalWidth) * column.mRelativeWidth);
        // The margin is a share of the total width, not of the column's. For a total of 400 from x
        // = 10, width 0.5 and margin 0.125 give a column of 200 whose text starts at 60 and is 150
        // wide; the next column starts at 210.
        const int margin = static_cast<int>(static_cast<float>(totalWidth) * column.mRelativeMargin);
        column.mTextX = x + margin;
        column.mTextWidth = column.mWidth - margin;
        x += column.mWidth;
    }
}

void ResultList::UpdateAfterChildrenLoading()
{
    mLoaded = true;
    // GetRowHeight divides by this width, so it has to be recorded before the layout below asks
    // for row heights.
    mDeclaredWidth = getWidth();
    // From here on mFontSize is a fraction of the width, which ListFont multiplies back: 16 at
    // width 512 is stored as 0.03125 and gives 32 at width 1024.
    if (getWidth() > 0)
        mFontSize = mAttributes.mFontSize / static_cast<float>(getWidth());
    UpdateLayout();
}

int ResultList::GetMaxScrollPosition() const
{
    // Blank extra rows do not count here. 50 rows of 20 pixels in a height of 300 allow an offset
    // of up to 700; rows that all fit allow only 0.
    return std::max(0, mRows.GetNumRows() * std::max(0, GetRowHeight()) - getHeight());
}

void ResultList::SetScrollPosition(int y)
{
    const int clamped = std::clamp(y, 0, GetMaxScrollPosition());
    if (clamped == mScrollY)
        return;
    mScrollY = clamped;
    repaint();
}

void ResultList::FindViewport()
{
    // The zoomable component holds its attached list inside its viewport's content.
    auto* zoomable = findParentComponentOfClass<ZoomableComponent>();
    // Only a zoomable component that names this list as its attached one is taken, so a list that
    // merely sits inside another's content does not scroll it.
    if (zoomable != nullptr && zoomable->mAttachedName == getName().toStdString())
        mViewport = zoomable;
}

void ResultList::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    FindViewport();
}

void ResultList::parentHierarchyChanged()
{
    SmartComponent::parentHierarchyChanged();
    FindViewport();
}

int ResultList::GetFirstVisibleRow() const
{
    const int r = GetRowHeight();
    if (r <= 0)
        return 0;
    if (!mScrolls && mViewport != nullptr) {
        const juce::Rectangle<int> view = mViewport->GetViewport().getViewArea();
        // Starts one row above the topmost one as a margin: a view from y = 100 with 20-pixel rows
        // gives 4 instead of 5. The clamp turns the -2 of a miss into 0.
        return std::clamp(GetRowAtY(view.getY()) - 1, 0, mRows.GetNumRows());
    }
    return (mScrolls ? mScrollY : 0) / r;
}

int ResultList::GetLastVisibleRow() const
{
    const int r = GetRowHeight();
    if (r <= 0)
        return 0;
    if (!mScrolls && mViewport != nullptr) {
        const juce::Rectangle<int> view = mViewport->GetViewport().getViewArea();
        return std::clamp(GetRowAtY(view.getBottom() - 1) + 1, 0, mRows.GetNumRows());
    }
    const int bottom = (mScrolls ? mScrollY : 0) + getHeight();
    // The end is exclusive and rounded up, so a partly shown row counts. Offset 50, height 95 and
    // 20-pixel rows give (145 + 19) / 20 = 8, making row 7 the last one shown.
    return std::min(mRows.GetNumRows(), (bottom + r - 1) / r);
}

void ResultList::ScrollToRow(int row)
{
    if (mScrolls) {
        // In this mode the row goes to the very top of the view, unless the end of the list stops
        // the scrolling earlier.
        SetScrollPosition(std::max(0, row) * GetRowHeight());
        return;
    }
    if (mViewport == nullptr)
        return;
    // The content moves just far enough that the row's top lies three rows inside the view.
    juce::Viewport& viewport = mViewport->GetViewport();
    const juce::Rectangle<int> view = viewport.getViewArea();
    // Auto-scroll moves at most the given speed per call; the largest int lets this single call
    // cover the whole distance.
    viewport.autoScroll(-view.getX(), GetRowY(row) - view.getY(), 3 * GetRowHeight(),
                        std::numeric_limits<int>::max());
}

void ResultList::KeepRowInView(int row)
{
    if (!mScrolls) {
        ScrollToRow(row);
        return;
    }
    // As the viewport's auto-scroll: the row's top ends three rows inside the view, as far as the
    // rows allow.
    const int r = GetRowHeight();
    const int border = 3 * r;
    // This is the row's top relative to the view. With 20-pixel rows the border is 60: at offset
    // 400, row 10 lies at -200, so the offset drops by 260 to 140 and the row ends at 60. In a
    // height of 300, row 40 lies at 400 and the offset rises by 160 to 560, which puts it at 240.
    const int y = GetRowY(row) - mScrollY;
    if (y < border)
        SetScrollPosition(mScrollY - (border - y));
    else if (y >= getHeight() - border)
        SetScrollPosition(mScrollY + (y - (getHeight() - border)));
}

void ResultList::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // mScrollY has no effect in this mode, so the wheel is left to the base class.
    if (!mScrolls) {
        SmartComponent::mouseWheelMove(e, wheel);
        return;
    }
    // One notch (0.25 in JUCE's units on X11) moves three rows.
    SetScrollPosition(mScrollY - static_cast<int>(std::lround(wheel.deltaY * 12.0f * static_cast<float>(GetRowHeight()))));
}

void ResultList::UpdateLayout()
{
    // An empty list or a row height of 0 still gets at least one pixel of height.
    if (!mScrolls)
        setSize(getWidth(), std::max(1, mRows.GetNumRows() + mExtraRows) * std::max(1, GetRowHeight()));
    SmartComponent::UpdateLayout();
    // Fewer rows or a taller view can leave the old offset beyond the end.
    if (mScrolls)
        mScrollY = std::clamp(mScrollY, 0, GetMaxScrollPosition());
    // A new size keeps the selection in view; a change of the rows leaves the view to its owner.
    if (!mInRowsChange)
        KeepRowInView(mSelection.empty() ? 0 : mSelection.front());
    // The padding is a share of the width and is taken off both sides: 0.0625 of 800 is 50, which
    // leaves the columns 700 pixels from x = 50.
    const int padding = static_cast<int>(static_cast<float>(getWidth()) * mAttributes.mPaddingX);
    LayoutColumns(getWidth() - 2 * padding, padding);
}

void ResultList::OnRowsChanged()
{
    // The marquee is stopped while mMarqueeRow still names its row; after the reset below, the
    // call could no longer zero the offsets. Hover and marquee indices belong to the old rows and
    // are dropped, whereas the selection is kept as it is.
    StopMarquee();
    mMarqueeRow = -1;
    mHoveredRow = -1;
    mInRowsChange = true;
    UpdateLayout();
    mInRowsChange = false;
    repaint();
    // Signalled last, so that receivers find the new layout in place.
    mListChanged();
}

// ---- Drawing ------------------------------------------------------------------------------------------

void ResultList::PaintContent(juce::Graphics& g)
{
    // Before loading, mFontSize is still an absolute size; multiplied by the width in ListFont it
    // would give an enormous font.
    if (!mLoaded)
        return;
    const int w = getWidth();
    const int r = GetRowHeight();
    const int padding = static_cast<int>(static_cast<float>(w) * mAttributes.mPaddingX);
    g.setColour(GetBackgroundColour());
    g.fillRect(g.getClipBounds());
    if (r <= 0)
        return;
    const juce::Font font = ListFont();
    g.setFont(font);
    const int offset = mScrolls ? mScrollY : 0;
    const juce::Graphics::ScopedSaveState saved(g);
    // Moving the origin lets the rows be drawn at content coordinates. The clip is read after the
    // shift, so it is in the same coordinates; the saved state undoes the shift on return.
    g.setOrigin(0, -offset);
    const juce::Rectangle<int> clip = g.getClipBounds();
    // Only rows touching the clip are visited: a clip from 130 to 250 with 20-pixel rows gives
    // rows 6 to 12.
    const int first = std::max(0, clip.getY() / r);
    const int last = std::min(mRows.GetNumRows(), clip.getBottom() / r + 1);
    for (int i = first; i < last; ++i) {
        const juce::Rectangle<int> rowArea(padding, i * r, w, r);
        if (!rowArea.intersects(clip))
            continue;
        const bool selected = std::find(mSelection.begin(), mSelection.end(), i) != mSelection.end();
        const bool hovered = i == mHoveredRow || i == mMarkedRow;
        if (selected)
            g.setColour(mAttributes.mActiveBgColour), g.fillRect(rowArea);
        else if (hovered)
            g.setColour(mAttributes.mHoverBgColour), g.fillRect(rowArea);
        g.setColour(GetTextColour().withMultipliedAlpha(0.1f));
        g.drawRect(juce::Rectangle<int>(padding, (i + 1) * r - 1, w, 1), 1);
        juce::Colour text = GetTextColour();
        juce::Colour secondary = mAttributes.mSecondaryTextColour;
        // Subclass colours come before the state colours, so a selected or hovered row overrides
        // them.
        AdjustRowColours(text, secondary, i);
        if (selected)
            text = secondary = mAttributes.mActiveTextColour;
        else if (hovered)
            text = secondary = mAttributes.mHoverTextColour;
        if (!IsRowEnabled(i)) {
            text = text.withMultipliedAlpha(0.5f);
            // Taken from the text colour that was just dimmed, so the secondary columns end at a
            // quarter of the text's original alpha.
            secondary = text.withMultipliedAlpha(0.5f);
            if (!mAttributes.mNonClickableIcon.empty() && !mColumns.empty()) {
                g.setColour(text);
                g.setFont(IconFont());
                // The icon is right-aligned in the first column, with half a row height kept free
                // at its right.
                g.drawText(juce::String::fromUTF8(mAttributes.mNonClickableIcon.c_str()), mColumns[0].mTextX, i * r,
                           GetColumnTextWidth(0) - r / 2, r, juce::Justification::centredRight, false);
                // Without this the row's cells would be drawn in the icon font.
                g.setFont(font);
            }
        }
        for (std::size_t c = 0; c < mColumns.size(); ++c) {
            const ResultListColumn& column = mColumns[c];
            g.setColour(c == 0 ? text : secondary);
            const juce::String cell = juce::String::fromUTF8(mRows.GetCellText(i, static_cast<int>(c)).c_str());
            // The offset is zero or negative and applies to the marquee row alone; the other rows
            // show an ellipsis where the text is too wide.
            const int shift = i == mMarqueeRow && c < mMarqueeOffsets.size() ? mMarqueeOffsets[c] : 0;
            if (shift != 0) {
                // Scrolled by the marquee: clipped to its cell, drawn whole.
                const juce::Graphics::ScopedSaveState cellClip(g);
                g.reduceClipRegion(column.mTextX, i * r, column.mTextWidth, r);
                // The box widens by the amount shifted: a cell of 120 pixels at shift -30 gets
                // 150, enough for the end of a 150-pixel text, while the clip hides what leaves
                // the cell.
                g.drawText(cell, column.mTextX + shift, i * r, std::max(0, column.mTextWidth - shift), r,
                           juce::Justification(column.mJustification), false);
            } else {
                g.drawText(cell, column.mTextX, i * r, GetColumnTextWidth(static_cast<int>(c)), r,
                           juce::Justification(column.mJustification), true);
            }
        }
    }
}

// ---- Mouse and keys -----------------------------------------------------------------------------------

void ResultList::mouseMove(const juce::MouseEvent& e)
{
    SmartComponent::mouseMove(e);
    const int r = GetRowAtY(e.y);
    const int h = std::clamp(r, 0, mRows.GetNumRows());
    if (h == mHoveredRow)
        return;
    // Has to run before the two indices change: it zeroes the offsets through the old marquee row
    // and repaints the old hovered row.
    StopMarquee();
    mMarqueeRow = h;
    mHoveredRow = h;
    repaint();
    StartMarquee();
    NotifyHoveredRowChanged(r == mRows.GetNumRows() ? -1 : r);
}

void ResultList::mouseExit(const juce::MouseEvent& e)
{
    SmartComponent::mouseExit(e);
    if (mHoveredRow == -1)
        return;
    StopMarquee();
    mHoveredRow = -1;
    repaint();
    NotifyHoveredRowChanged(-1);
}

void ResultList::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    // The end of a drag is no click.
    if (mDragging) {
        mDragging = false;
        return;
    }
    // Below the last row (and its blank rows) there is no row to click.
    const int at = GetRowAtY(e.y);
    if (at < 0)
        return;
    const int r = std::min(at, mRows.GetNumRows());
    const auto now = std::chrono::steady_clock::now();
    // A second release inside the window makes a double click. With deferred clicks the timer of
    // the first is still running and delivers both as one double click on the first row. Otherwise
    // the first has already run as a single click, and this one runs as the double.
    if (now - mLastClick < kDoubleClickWindow) {
        mDoubleClickPending = true;
        if (mDeferredClicks)
            return;
    }
    if (r >= mRows.GetNumRows())
        return;
    mLastClick = now;
    mClickedRow = r;
    mPendingRight = e.mods.isRightButtonDown();
    mClickX = e.x;
    // The click may run later from the timer, when this event is gone, so position, button and
    // modifiers are copied.
    mClickModifiers = e.mods;
    if (mDeferredClicks)
        startTimer(kPendingClickTimer, static_cast<int>(kDoubleClickWindow.count()));
    else
        RunPendingClick();
}

void ResultList::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    if (!mDragEnabled || mDragging || e.getDistanceFromDragStart() <= kDragThreshold)
        return;
    juce::DragAndDropContainer* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    const int row = GetRowAtY(e.y);
    if (container == nullptr || row < 0 || row >= mRows.GetNumRows())
        return;
    // Set as soon as the gesture counts as a drag, so that the release does not also act as a
    // click, even if no rows end up being dragged.
    mDragging = true;
    // The changes below only determine which rows are dragged; the selection is put back once the
    // image is made.
    const std::vector<int> saved = mSelection;
    if (e.mods.isCtrlDown()) {
        ToggleRow(row);
    } else if (e.mods.isShiftDown() && !mSelection.empty()) {
        // The anchor is the row added last and must be read before the selection is cleared.
        const int anchor = mSelection.back();
        mSelection.clear();
        for (int k = std::min(row, anchor); k <= std::max(row, anchor); ++k)
            SelectRow(k);
        repaint();
    } else if (std::find(mSelection.begin(), mSelection.end(), row) == mSelection.end()) {
        mSelection.clear();
        mMarkedRow = -1;
        repaint();
        SelectRow(row);
    }
    // A larger selection is not dragged (and stays as the gesture made it).
    if (mSelection.empty() || static_cast<int>(mSelection.size()) > GetMaxDragRows() || mRows.GetNumRows() == 0)
        return;
    mDraggedRows = mSelection;
    // Sorted so that the image shows the rows in list order, whatever order they were selected in.
    std::sort(mDraggedRows.begin(), mDraggedRows.end());
    const juce::Image image = MakeDragImage();
    mSelection = saved;
    // The grabbed row sits under the pointer.
    const int r = GetRowHeight();
    const int pressed = GetRowAtY(e.getMouseDownY());
    const auto grabbed = std::find(mDraggedRows.begin(), mDraggedRows.end(), pressed);
    // The index of the pressed row's strip in the image. If the pressed row is not dragged, the
    // last strip is used.
    const int k = grabbed != mDraggedRows.end() ? static_cast<int>(grabbed - mDraggedRows.begin())
                                                : static_cast<int>(mDraggedRows.size()) - 1;
    // For dragged rows 3, 5 and 8 with row 5 pressed, k is 1; at row height 20 the vertical offset
    // is 10 - 40 = -30, the middle of the second strip.
    StartDrag(*container, juce::ScaledImage(image), juce::Point<int>(-e.getMouseDownX(), r / 2 - r * (k + 1)));
}

juce::Image ResultList::MakeDragImage() const
{
    const int w = getWidth();
    // Both image sides are kept at one pixel or more, even for a list without width or rows.
    const int r = std::max(1, GetRowHeight());
    const int edge = static_cast<int>(static_cast<float>(w) * 0.025f);
    juce::Image image(juce::Image::ARGB, std::max(1, w - edge), r * std::max(1, static_cast<int>(mDraggedRows.size())),
                      true);
    juce::Graphics g(image);
    g.fillAll(mAttributes.mActiveBgColour);
    g.setColour(mAttributes.mActiveTextColour);
    g.setFont(ListFont());
    auto& rows = const_cast<ISRows&>(mRows);
    for (std::size_t k = 0; k < mDraggedRows.size(); ++k) {
        const int row = mDraggedRows[k];
        // A row that is out of range leaves its strip empty instead of closing the gap, so strip
        // positions still match the indices in mDraggedRows.
        if (row < 0 || row >= rows.GetNumRows())
            continue;
        const int y = static_cast<int>(k) * r;
        g.drawText(juce::String::fromUTF8(rows.GetCellText(row, 0).c_str()), edge, y, w / 2 - edge, r,
                   juce::Justification::centredLeft, false);
        g.drawText(juce::String::fromUTF8(rows.GetCellText(row, 1).c_str()), w / 2, y, w / 2 - edge, r,
                   juce::Justification::centredLeft, false);
    }
    return image;
}

bool ResultList::keyPressed(const juce::KeyPress& key)
{
    if (key == juce::KeyPress::deleteKey) {
        // Returning false reports the key as not handled, so JUCE can offer it to other
        // components.
        if (!mDeleteKeyEnabled)
            return false;
        NotifyDeleteRequested(mSelection);
        return true;
    }
    const bool up = key.getKeyCode() == juce::KeyPress::upKey;
    const bool down = key.getKeyCode() == juce::KeyPress::downKey;
    const int count = mRows.GetNumRows();
    if ((!up && !down) || count == 0)
        return false;
    int target = 0;
    const bool hadSelection = !mSelection.empty();
    int unwrapped = 0;
    if (hadSelection) {
        // Steps from the row added last and wraps at the ends. With 10 rows, Down from row 9 gives
        // unwrapped 10 and target 0; Up from row 0 gives -1 and 9. Without a selection either key
        // goes to row 0.
        unwrapped = target = mSelection.back() + (up ? -1 : 1);
        if (target < 0)
            target = count - 1;
        if (target >= count)
            target = 0;
    }
    mSelection = {target};
    if (hadSelection && !mScrolls && mViewport != nullptr) {
        // One row at a normal pace; a wrap to the other end jumps at once.
        juce::Viewport& viewport = mViewport->GetViewport();
        const juce::Rectangle<int> view = viewport.getViewArea();
        const int r = GetRowHeight();
        // An ordinary step has distance 0 and scrolls at most one and a half rows. A wrap among 10
        // rows has distance 10 and may scroll 10 rows at once.
        const double rows = std::max(1.5, static_cast<double>(std::abs(unwrapped - target)));
        viewport.autoScroll(-view.getX(), GetRowY(target) - view.getY(), 3 * r, static_cast<int>(r * rows));
    }
    // A mouse click still waiting is replaced by this one. The key is then handled as a left click
    // on the target row, so listeners hear of it the same way.
    stopTimer(kPendingClickTimer);
    mClickedRow = target;
    mPendingRight = false;
    mClickX = 0;
    mClickModifiers = key.getModifiers();
    if (mDeferredClicks)
        startTimer(kPendingClickTimer, static_cast<int>(kDoubleClickWindow.count()));
    else
        RunPendingClick();
    repaint();
    return true;
}

void ResultList::timerCallback(int timerId)
{
    if (timerId == kPendingClickTimer)
        RunPendingClick();
    else if (timerId == kMarqueeTimer)
        StepMarquee();
}

// ---- Marquee ------------------------------------------------------------------------------------------

juce::Font ResultList::IconFont() const
{
    const float height = 1.3f * static_cast<float>(getWidth()) * mFontSize;
    // A font that cannot be loaded throws, and the next name is tried. If neither loads, the
    // list's own font is used, so this failure does not interrupt painting.
    for (const char* name : {kNonClickableIconFont, kShippedIconFont}) {
        try {
            juce::Font font = KFont::GetInstance()->GetFont(name);
            font.setHeight(height);
            return font;
        } catch (const std::exception&) {
        }
    }
    return ListFont();
}

int ResultList::GetColumnTextWidth(int column) const
{
    return column >= 0 && column < static_cast<int>(mColumns.size()) ? mColumns[static_cast<std::size_t>(column)].mTextWidth
                                                                      : 0;
}

juce::Font ResultList::ListFont() const
{
    juce::Font font = KFont::GetInstance()->GetFont(mAttributes.mFont);
    font.setHeight(static_cast<float>(getWidth()) * mFontSize);
    return font;
}

// Pixels left over in the cell, negative when the text is too wide. The text width is rounded up:
// 149.3 in a 120-pixel column gives 120 - 150 = -30.
int ResultList::CellSlack(int row, std::size_t column, const juce::Font& font)
{
    const juce::String cell = juce::String::fromUTF8(mRows.GetCellText(row, static_cast<int>(column)).c_str());
    return GetColumnTextWidth(static_cast<int>(column)) - static_cast<int>(std::ceil(font.getStringWidthFloat(cell)));
}

void ResultList::StartMarquee()
{
    mMarqueeOverflow = 0;
    if (!mMarqueeEnabled || mMarqueeRow < 0 || mMarqueeRow >= mRows.GetNumRows())
        return;
    const juce::Font font = ListFont();
    // The most negative slack in the row sets the length of the slide. If every cell fits, the
    // value stays 0 and no timer is started.
    for (std::size_t c = 0; c < mColumns.size(); ++c)
        mMarqueeOverflow = std::min(mMarqueeOverflow, CellSlack(mMarqueeRow, c, font));
    if (mMarqueeOverflow == 0)
        return;
    mMarqueePosition = 0.0f;
    mMarqueeDuration = static_cast<float>(-mMarqueeOverflow) * kMarqueeMsPerPixel;
    startTimer(kMarqueeTimer, kMarqueeIntervalMs);
}

void ResultList::StopMarquee()
{
    stopTimer(kMarqueeTimer);
    SetMarqueeOffset(mMarqueeRow, 0);
}

void ResultList::StepMarquee()
{
    // With an overflow of -30 the slide lasts 600 ms. At position 800 the share is (800 - 500) /
    // 600 = 0.5, an offset of -15. The clamp produces the waits at both ends, and the cycle
    // restarts once the position passes 1600. The timer starts only after an overflow has set a
    // duration above zero, so the division holds.
    const float c = std::clamp((mMarqueePosition - kMarqueeDelayMs) / mMarqueeDuration, 0.0f, 1.0f);
    SetMarqueeOffset(mMarqueeRow, static_cast<int>(static_cast<float>(mMarqueeOverflow) * c));
    mMarqueePosition += static_cast<float>(kMarqueeIntervalMs);
    if (mMarqueePosition > 2.0f * kMarqueeDelayMs + mMarqueeDuration)
        mMarqueePosition = 0.0f;
}

void ResultList::SetMarqueeOffset(int row, int offset)
{
    // Also ends the call from StopMarquee when there is no marquee row.
    if (!mMarqueeEnabled || row < 0 || row >= mRows.GetNumRows())
        return;
    mMarqueeOffsets.resize(mColumns.size(), 0);
    const juce::Font font = ListFont();
    bool changed = false;
    for (std::size_t c = 0; c < mColumns.size(); ++c) {
        const int slack = CellSlack(row, c, font);
        if (slack >= 1)
            continue;
        // A column with less overflow stops at its own end: slack -10 with offset -30 stays at -10
        // while wider texts go on.
        const int shifted = std::max(slack, offset);
        changed |= shifted != mMarqueeOffsets[c];
        mMarqueeOffsets[c] = shifted;
    }
    // The waits at either end change nothing on the screen: no repaint for them.
    if (changed && mHoveredRow >= 0) {
        const int r = GetRowHeight();
        // Only the hovered row's strip is repainted, converted from content to component
        // coordinates.
        repaint(0, mHoveredRow * r - (mScrolls ? mScrollY : 0), getWidth(), r);
    }
}

void ResultList::RunPendingClick()
{
    stopTimer(kPendingClickTimer);
    const bool wasDouble = mDoubleClickPending;
    // A listener called by HandleClick may delete this list. The pointer turns null in that case,
    // and no member may be touched afterwards.
    juce::Component::SafePointer<ResultList> self(this);
    // The kinds are 0 for a double click, 1 for a left click and 2 for a right click.
    HandleClick(wasDouble ? 0 : mPendingRight ? 2 : 1);
    if (self == nullptr)
        return;
    if (wasDouble)
        mListDoubleClicked();
    // Cleared after handling, so the next click starts as a single one and no stale row is left
    // behind.
    mDoubleClickPending = false;
    mPendingRight = false;
    mClickedRow = -1;
    mClickX = 0;
}

void ResultList::HandleClick(int kind)
{
    const int row = mClickedRow;
    // Checked again because the rows may have changed while the click waited for its timer.
    if (row < 0 || row >= mRows.GetNumRows())
        return;
    if (kind == 0) {
        // A disabled row or one with an empty first cell ignores the double click.
        if (!mRows.GetCellText(row, 0).empty() && IsRowEnabled(row)) {
            SelectOnly(row);
            NotifySelectionChanged(mSelection);
            NotifyRowClicked(row, false);
        }
        return;
    }
    // A right click changes no selection here and calls no listener.
    if (kind != 1)
        return;
    if (mMultipleSelection && mClickModifiers.isCtrlDown()) {
        // Ctrl reports a changed selection but no row click, and the row need not be enabled.
        ToggleRow(row);
        NotifySelectionChanged(mSelection);
        return;
    }
    if (mMultipleSelection && mClickModifiers.isShiftDown() && !mSelection.empty()) {
        const int anchor = mSelection.back();
        mSelection.clear();
        // The range is added in ascending order, so its highest row is the next anchor: from
        // anchor 7, Shift on row 4 selects 4 to 7 and leaves 7 last.
        for (int k = std::min(row, anchor); k <= std::max(row, anchor); ++k)
            SelectRow(k);
        repaint();
        NotifySelectionChanged(mSelection);
        return;
    }
    if (IsRowEnabled(row) && !mRows.GetCellText(row, 0).empty()) {
        SelectOnly(row);
        // Listeners learn of the new selection before the click itself, so they can rely on it
        // when the click arrives.
        NotifySelectionChanged(mSelection);
        mMarqueePosition = 0.0f;
        NotifyRowClicked(row, true);
    }
}

// ---- Notifications --------------------------------------------------------------------------------------

void ResultList::NotifyDeleteRequested(const std::vector<int>& selection)
{
    // The loop runs over a copy of the set, since a listener that adds or removes one during the
    // call would otherwise invalidate the iteration. Such a change takes effect with the next
    // notification. The other notifiers do the same.
    for (IListener* listener : std::set<IListener*>(mListeners))
        listener->OnDeleteRequested(selection);
}

void ResultList::NotifyAuxiliary(int first, int second, bool flag)
{
    for (IListener* listener : std::set<IListener*>(mListeners))
        listener->OnAuxiliary(first, second, flag);
}

void ResultList::NotifyRowClicked(int row, bool singleClick)
{
    for (IListener* listener : std::set<IListener*>(mListeners))
        listener->OnRowClicked(row, singleClick);
}

void ResultList::NotifySelectionChanged(const std::vector<int>& selection)
{
    for (IListener* listener : std::set<IListener*>(mListeners))
        listener->OnSelectionChanged(selection);
}

// A row of -1 means that the pointer is over no row, as when it leaves the list.
void ResultList::NotifyHoveredRowChanged(int row)
{
    for (IListener* listener : std::set<IListener*>(mListeners))
        listener->OnHoveredRowChanged(row);
}

} // namespace Kestova::JuceKestovaLib
