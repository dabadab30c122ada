#pragma once

// The generic list of text rows: one row per entry of a rows model (ISRows), one text cell per
// column, a hovered row, a marked row and a selection (click, Ctrl, Shift, Up, Down) reported to
// listeners, double clicks, drags of the selected rows (lists that enable them), and the signals
// "ListChanged" and "ListDoubleClicked". The list is as
// tall as its rows so that an enclosing viewport scrolls it. Deriving widgets (the undo history,
// later the browser's lists) own the model and set the columns. Message thread only.

#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"
#include "jucekestovalib/src/DeclarativeUI/XmlTemplating.h"

#include <chrono>
#include <set>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class ZoomableComponent;

struct ResultListAttributes
{
    juce::Colour mTitleColour;
    juce::Colour mHeaderColour;
    juce::Colour mBarColour;
    std::string mTitleFont;
    std::string mFont;
    float mTitleFontSize = 0.0f;
    float mFontSize = 0.0f;
    float mScrollbarWidth = 0.0f;
    float mRowHeight = 0.0f;
    float mPaddingX = 0.0f;
    juce::Colour mHoverBgColour;
    juce::Colour mActiveBgColour;
    juce::Colour mHoverTextColour;
    juce::Colour mActiveTextColour;
    juce::Colour mSecondaryTextColour;
    std::string mNonClickableIcon;
    bool mDisplayTitle = true;
};

struct ResultListColumn
{
    float mRelativeWidth = 0.5f;
    float mRelativeMargin = 0.0f;
    int mJustification = 33;
    int mWidth = 0;
    int mX = 0;
    int mTextX = 0;
    int mTextWidth = 0;
};

class ISRows
{
public:
    virtual int GetNumRows() = 0;
    virtual std::string GetCellText(int row, int column) = 0;
    virtual void OnRowsChanged() = 0;

protected:
    ~ISRows() = default;
};

class ResultList : public DeclarativeUI::SmartComponent, public juce::MultiTimer
{
public:
    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void OnRowClicked(int row, bool singleClick) = 0;
        virtual void OnDeleteRequested(const std::vector<int>& selection) = 0;
        virtual void OnAuxiliary(int, int, bool) {}
        virtual void OnSelectionChanged(const std::vector<int>&) {}
        virtual void OnHoveredRowChanged(int) {}
    };

    // Clicks closer than this are a double click.
    static constexpr std::chrono::milliseconds kDoubleClickWindow{400};

    // Reads the record from the element and its "predefined-style"; required attributes throw.
    static ResultListAttributes GetResultListAttribute(XmlNode* element, const std::string& name,
                                                       DeclarativeUI::BuilderContext& context);

    ResultList(const std::string& name, const ResultListAttributes& attributes, ISRows& rows);
    ~ResultList() override;

    void AddListener(IListener* listener) { mListeners.insert(listener); }
    void RemoveListener(IListener* listener) { mListeners.erase(listener); }

    void SetSelectedRows(const std::vector<int>& rows, bool scroll);
    void SelectRow(int row);
    void DeselectRow(int row);
    void ToggleRow(int row);
    const std::vector<int>& GetSelection() const { return mSelection; }
    // The rows of the drag under way or of the last one, ascending.
    const std::vector<int>& GetDraggedRows() const { return mDraggedRows; }
    int GetHoveredRow() const { return mHoveredRow; }
    int GetRowAtY(int y) const;
    int GetRowY(int row) const;
    int GetRowHeight() const;
    void LayoutColumns(int totalWidth, int startX);
    void OnRowsChanged();
    // Lists that scroll themselves (see mScrolls): the top of the view in row coordinates, the
    // rows the view shows (last exclusive) and scrolling a row to the top.
    void SetScrollPosition(int y);
    int GetScrollPosition() const { return mScrollY; }
    int GetMaxScrollPosition() const;
    int GetFirstVisibleRow() const;
    int GetLastVisibleRow() const;
    void ScrollToRow(int row);
    // Scrolls just far enough that the row's top lies three rows inside the view (the viewport's
    // auto-scroll): after a selection or mark set from outside and after a new size.
    void KeepRowInView(int row);

    void UpdateAfterChildrenLoading() override;
    void UpdateLayout() override;
    // A list that is the attached component of a zoomable component scrolls through that
    // component's viewport (looked for after the build and at every parent change; a later
    // mismatch keeps the one found).
    void InitAfterAllGUILoaded() override;
    void parentHierarchyChanged() override;
    ZoomableComponent* GetViewport() const { return mViewport; }
    void PaintContent(juce::Graphics& g) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    // More than 6 pixels with the button down over a row starts a drag of the selection (lists with
    // dragging enabled, under a drag container): Ctrl toggles the row under the pointer, Shift
    // extends to it, else an unselected row becomes the selection; at most GetMaxDragRows rows.
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void timerCallback(int timerId) override;

protected:
    // Marks the row as the pointer's (a drag over the list that no mouse move reports).
    void SetHoveredRow(int row)
    {
        if (row == mHoveredRow)
            return;
        mHoveredRow = row;
        repaint();
    }
    virtual void HandleClick(int kind);
    virtual bool IsRowEnabled(int) { return true; }
    virtual void NotifyDeleteRequested(const std::vector<int>& selection);
    virtual void NotifyAuxiliary(int first, int second, bool flag);
    virtual void NotifyRowClicked(int row, bool singleClick);
    virtual void NotifySelectionChanged(const std::vector<int>& selection);
    virtual void NotifyHoveredRowChanged(int row);
    virtual void SetMarkedRow(int row);
    // The pixel width a column's cell texts are drawn in.
    virtual int GetColumnTextWidth(int column) const;
    virtual void AdjustRowColours(juce::Colour&, juce::Colour&, int) {}
    // The largest selection a drag carries; a larger one starts no drag.
    virtual int GetMaxDragRows() const { return 128; }
    // Starts the drag of the dragged rows with the image of those rows, held at `offset` from the
    // pointer: the deriving list knows what the drag carries.
    virtual void StartDrag(juce::DragAndDropContainer&, const juce::ScaledImage&, juce::Point<int>) {}
    // The image of the dragged rows: their first two cells in the active colours.
    juce::Image MakeDragImage() const;
    // The next click starts a new click rather than ending a double click (lists driven faster
    // than a hand clicks: scripted input and tests).
    void ForgetLastClick() { mLastClick = std::chrono::steady_clock::time_point{}; }
    int GetClickedRow() const { return mClickedRow; }
    int GetClickX() const { return mClickX; }
    bool IsLoaded() const { return mLoaded; }
    int GetMarkedRow() const { return mMarkedRow; }
    float GetFontSizeRatio() const { return mFontSize; }
    const ResultListAttributes& GetListAttributes() const { return mAttributes; }

    ISRows& mRows;
    std::vector<ResultListColumn> mColumns;
    bool mDeferredClicks = true;
    int mExtraRows = 1;
    bool mMultipleSelection = true;
    bool mDeleteKeyEnabled = true;
    // Off: the list is as tall as its rows for an enclosing viewport. On: it keeps the height it
    // was given and scrolls its rows itself (wheel, keys, ScrollToRow), painting only the rows in
    // view, so a long list costs one page per paint.
    bool mScrolls = false;
    // On: the cell texts of the hovered row that do not fit scroll to their end and back (wait
    // 500 ms, 20 ms per pixel of overflow, wait 500 ms, again) while it stays hovered.
    bool mMarqueeEnabled = false;
    bool mDragEnabled = false;
    // Set while a drag started from the list is under way; the next mouse up only clears it.
    bool mDragging = false;
    // The selection when the drag started, sorted ascending.
    std::vector<int> mDraggedRows;

private:
    void RunPendingClick();
    void SelectOnly(int row);
    void StartMarquee();
    void StopMarquee();
    void StepMarquee();
    void SetMarqueeOffset(int row, int offset);
    juce::Font ListFont() const;
    juce::Font IconFont() const;
    // Column width minus the width of the row's cell text (negative: it overflows by that much).
    int CellSlack(int row, std::size_t column, const juce::Font& font);

    std::set<IListener*> mListeners;
    bool mLoaded = false;
    std::chrono::steady_clock::time_point mLastClick;
    bool mPendingRight = false;
    int mClickedRow = -1;
    int mClickX = 0;
    // The modifiers of the press or key behind the pending click (Ctrl toggles, Shift extends).
    juce::ModifierKeys mClickModifiers;
    bool mDoubleClickPending = false;
    // The width the GUI XML gave the list: row height and font follow the width from there.
    int mDeclaredWidth = 0;
    ResultListAttributes mAttributes;
    float mFontSize = 0.0f;
    std::vector<int> mSelection;
    int mHoveredRow = -1;
    int mMarkedRow = -1;
    float mMarqueeDuration = 0.0f; // ms
    int mMarqueeOverflow = 0;      // pixels, 0 or negative
    int mMarqueeRow = -1;
    float mMarqueePosition = 0.0f; // ms
    std::vector<int> mMarqueeOffsets;
    int mScrollY = 0;
    bool mInRowsChange = false;
    ZoomableComponent* mViewport = nullptr;
    void FindViewport();
    DeclarativeUI::Signal<void()> mListChanged;
    DeclarativeUI::Signal<void()> mListDoubleClicked;
};

} // namespace Kestova::JuceKestovaLib
