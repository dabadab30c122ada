#pragma once

// The undo history as a one-column list: "Initial State" and one row per recorded step, the
// current state selected; a click on a row moves the history to that state (undoing or redoing as
// many steps as needed). Older rows are drawn darker. Message thread only.

#include "jucekestovalib/src/Preset/IUndoSystem.h"
#include "jucekestovalib/src/widgets/ResultList.h"

namespace Kestova::WrapperLib {
class IPresetManager;
}

namespace Kestova::JuceKestovaLib {

class UndoSystemDisplayRows : public ISRows
{
public:
    int GetNumRows() override { return static_cast<int>(mTexts.size()); }
    std::string GetCellText(int row, int) override
    {
        return row >= 0 && row < GetNumRows() ? mTexts[static_cast<std::size_t>(row)] : std::string();
    }

protected:
    ~UndoSystemDisplayRows() = default;
    std::vector<std::string> mTexts{std::string()};
};

class UndoSystemDisplayList : public ResultList, public UndoSystemDisplayRows, public IUndoSystem::Listener
{
public:
    UndoSystemDisplayList(const std::string& name, IUndoSystem* undoSystem, const ResultListAttributes& attributes);
    ~UndoSystemDisplayList() override;

    // Widget factory entry of "undosystemdisplaylist"; the undo system is the preset manager's.
    static std::unique_ptr<UndoSystemDisplayList> Create(XmlNode* element, const std::string& name,
                                                         DeclarativeUI::BuilderContext& context,
                                                         WrapperLib::IPresetManager* presetManager);

    void OnUndoSystemChanged() override;
    void OnRowsChanged() override { ResultList::OnRowsChanged(); }
    const std::vector<std::string>& GetTexts() const { return mTexts; }

protected:
    void NotifySelectionChanged(const std::vector<int>& selection) override;
    // Scales the text's brightness from 60 % (initial state) to 100 % (newest step).
    void AdjustRowColours(juce::Colour& text, juce::Colour& secondary, int row) override;

private:
    IUndoSystem* mUndoSystem;
};

} // namespace Kestova::JuceKestovaLib
