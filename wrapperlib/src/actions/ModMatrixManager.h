#pragma once

#include "basictools/xml/XmlTools.h"
#include "wrapperlib/src/actions/IParamAction.h"

#include <memory>
#include <vector>

namespace Kestova::WrapperLib {

// Keeps the engine's modulation amounts (one per engine source and destination) equal to what
// the editor's small grid says: the amount of a pair is the sum of the grid cells whose row
// selects that source and whose column selects that destination ("modmatrixmanager").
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
    void OnRowSourceChanged(std::uint32_t row, float value);
    void OnColumnDestinationChanged(std::uint32_t column, float value);
    void UpdateEngineAmount(std::uint32_t guiAmountId);
    std::uint32_t CellId(std::uint32_t row, std::uint32_t column) const
    {
        return mLayout.firstGuiAmountId + row * mLayout.columns + column;
    }

    IParamActionController& mController;
    Layout mLayout;
    std::vector<std::int32_t> mRowSources;
    std::vector<std::int32_t> mColumnDestinations;
    bool mReady = false;
    std::vector<ParamRegistration> mRegistrations;
};

} // namespace Kestova::WrapperLib
