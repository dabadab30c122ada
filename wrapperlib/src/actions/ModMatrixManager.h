#pragma once

#include "basictools/xml/XmlTools.h"
#include "wrapperlib/src/actions/IParamAction.h"

#include <memory>
#include <vector>

namespace Kestova::WrapperLib {

// Keeps the engine's modulation amounts (one per engine source and destination) and the editor's
// small grid in step ("modmatrixmanager"): the amount of a pair is the sum of the grid cells whose
// row selects that source and whose column selects that destination, and an amount set elsewhere
// (on a knob's modulation ring) shows in the grid: in the cell of its pair, or in the first free
// row and column, which take its source and destination.
//
// The grid is a view of the engine's routings: a row that takes another source shows that
// source's amounts, and the routings of the source it showed before stay (in another row when
// one is free, else on their knobs' rings alone); the same for a column's destination. Nothing
// but an amount set to zero removes a routing.
//
// A routing no row or column can show (each one that could show it holds another source or
// destination) plays on its knob's ring alone: the editor's message line says so, naming its
// source and destination as the grid's lists do. What a load or a retold amount brings is shown
// without a notice.
//
// An engine amount told again with origin 8 (stored and told without marking the preset
// modified) shows in the grid as any other, and the rows, columns and cells written for it carry
// that origin too: a preset that just loaded shows so the routings its grid did not hold.
class ModMatrixManager : public IParamAction
{
public:
    struct Layout
    {
        std::uint32_t rows, columns, engineSources, engineDestinations;
        std::uint32_t firstAmountId, firstGuiSourceId, firstGuiDestinationId, firstGuiAmountId;
    };

    static std::unique_ptr<ModMatrixManager> Create(const XmlNode* element, const ParamNameResolver& resolve,
                                                    IParamActionController& controller);

    ModMatrixManager(IParamActionController& controller, const Layout& layout);

    void ParamChangedNotification(std::uint32_t paramId, const ParamValue& value, std::int32_t origin) override;
    std::uint32_t GetAmountParamId(std::int32_t source, std::int32_t destination) const;

private:
    // The selection the parameter's current value makes (0 for none, j for engine index j - 1).
    std::int32_t Selection(std::uint32_t paramId, std::uint32_t count);
    // Whether a slot's view is being made (its refresh of every value included).
    bool IsAnyGuiBeingBuilt() const;
    // `origin`: that of the change of the row's selector (the history records with it).
    void OnRowSourceChanged(std::uint32_t row, float value, std::int32_t origin);
    void OnColumnDestinationChanged(std::uint32_t column, float value);
    void UpdateEngineAmount(std::uint32_t guiAmountId);
    // The grid made to show engine pair (source, destination) as the engine has it; a row or a
    // column other than `keptRow` / `keptColumn` may be taken for it. False when the pair plays
    // but the grid has no room for it.
    bool ShowEngineAmount(std::int32_t source, std::int32_t destination, std::int64_t keptRow = -1,
                          std::int64_t keptColumn = -1);
    // Engine amount in the cells' units (-1..1).
    // Every routing of the engine that no cell shows, shown where a row and a column are free
    // (after a row or a column let one go).
    void ShowHiddenRoutings(std::int64_t keptRow, std::int64_t keptColumn);
    // Tells the musician that the pair plays without a cell (not for what a load brings).
    void TellGridFull(std::int32_t source, std::int32_t destination);
    double EngineAmountShown(std::int32_t source, std::int32_t destination);
    double CellShown(std::uint32_t cellId);
    void SetCellShown(std::uint32_t cellId, double shown);
    void SetSelector(std::uint32_t paramId, std::int32_t index, std::uint32_t count);
    std::uint32_t CellId(std::uint32_t row, std::uint32_t column) const
    {
        return mLayout.firstGuiAmountId + row * mLayout.columns + column;
    }

    IParamActionController& mController;
    Layout mLayout;
    std::vector<std::int32_t> mRowSources;
    std::vector<std::int32_t> mColumnDestinations;
    // Per row: the source it showed when it was set to None, while it stays free (-1: none).
    std::vector<std::int32_t> mLetGo;
    bool mReady = false;
    // While the manager writes the grid or an engine amount itself: the engine notifications of
    // its own writes are not routings made elsewhere.
    int mWriting = 0;
    bool mShowingHidden = false;
    // While a retold engine amount is shown (its row, column and cell changes are followed as
    // after a load, also while the load is still flagged).
    bool mShowingRetold = false;
    // The origin of the grid's own selector and cell writes.
    std::int32_t mWriteOrigin = kOriginAction;
    std::vector<ParamRegistration> mRegistrations;
};

} // namespace Kestova::WrapperLib
