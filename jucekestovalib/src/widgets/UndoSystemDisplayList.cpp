// The undo history list.

#include "jucekestovalib/src/widgets/UndoSystemDisplayList.h"

#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "jucekestovalib/src/widgets/ZoomableComponent.h"

#include <algorithm>

namespace Kestova::JuceKestovaLib {

// Shows an undo history that lives elsewhere as rows of text and moves it when a row is picked.
// The history reports changes through the listener interface, and OnUndoSystemChanged then
// rebuilds the texts, the selection and the scroll position. The other way round, a selection
// reaches NotifySelectionChanged, which sends the history to that row's index. A null history is
// allowed and leaves a single "Initial State" row.
UndoSystemDisplayList::UndoSystemDisplayList(const std::string& name, IUndoSystem* undoSystem,
                                             const ResultListAttributes& attributes)
    : ResultList(name, attributes, *this), mUndoSystem(undoSystem)
{
    if (mUndoSystem != nullptr)
        mUndoSystem->AddListener(this);
    mColumns.resize(1);
    mColumns[0].mRelativeWidth = 1.0f;
    mColumns[0].mRelativeMargin = 0.005f;
    mColumns[0].mJustification = 33;
    mDeferredClicks = false;
    mExtraRows = 0;
    mMarqueeEnabled = true;
    // Fills the rows at once, so the list does not stay blank until the first change of the
    // history.
    OnUndoSystemChanged();
}

UndoSystemDisplayList::~UndoSystemDisplayList()
{
    // The history holds a plain pointer to this list, so it must outlive the list and forget it
    // here.
    if (mUndoSystem != nullptr)
        mUndoSystem->RemoveListener(this);
}

std::unique_ptr<UndoSystemDisplayList> UndoSystemDisplayList::Create(XmlNode* element, const std::string& name,
                                                                     DeclarativeUI::BuilderContext& context,
                                                                     WrapperLib::IPresetManager* presetManager)
{
    const ResultListAttributes attributes = GetResultListAttribute(element, name, context);
    return std::make_unique<UndoSystemDisplayList>(
        name, presetManager != nullptr ? presetManager->GetUndoSystem() : nullptr, attributes);
}

void UndoSystemDisplayList::OnUndoSystemChanged()
{
    const std::int32_t current = mUndoSystem != nullptr ? mUndoSystem->GetCurrentIndex() : 0;
    const std::int32_t count = mUndoSystem != nullptr ? mUndoSystem->GetSize() : 0;
    // There is one more state than there are steps: 3 steps give rows 0 to 3, and a row number is
    // also the index GoTo takes.
    mTexts.resize(static_cast<std::size_t>(count) + 1);
    for (std::int32_t i = 0; i <= count; ++i)
        mTexts[static_cast<std::size_t>(i)] = mUndoSystem != nullptr ? mUndoSystem->GetTransactionText(i)
                                                                     : std::string("Initial State");
    SetSelectedRows({current}, false);
    SetMarkedRow(-1);
    repaint();
    OnRowsChanged();
    // In a viewport the current state shows with the two before it above it (the viewport keeps
    // the position inside the rows).
    if (ZoomableComponent* zoomable = GetViewport())
        zoomable->GetViewport().setViewPosition(0, GetRowY(std::max(0, current - 2)));
}

void UndoSystemDisplayList::NotifySelectionChanged(const std::vector<int>& selection)
{
    ResultList::NotifySelectionChanged(selection);
    // Only the first selected row counts, and an empty selection leaves the history where it is.
    if (!selection.empty() && mUndoSystem != nullptr)
        mUndoSystem->GoTo(selection.front());
}

void UndoSystemDisplayList::AdjustRowColours(juce::Colour& text, juce::Colour&, int row)
{
    const int count = GetNumRows();
    // With 5 rows, row 0 gets 0.6, row 2 gets 0.8 and row 4 gets 1.0. A single row skips the
    // division by zero and keeps full brightness.
    const float factor = count > 1 ? std::min(1.0f, 0.6f + 0.4f * static_cast<float>(row) /
                                                              static_cast<float>(count - 1))
                                   : 1.0f;
    text = text.withBrightness(text.getBrightness() * factor);
}

} // namespace Kestova::JuceKestovaLib
