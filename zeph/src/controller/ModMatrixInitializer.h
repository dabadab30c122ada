#pragma once

// Rebuilds the engine's modulation amounts (one per engine source and destination) from the
// editor's grid whenever a preset becomes current: every engine pair that a grid row and column
// select with a cell that is not neutral takes the amount of that cell (the later cell wins when
// several address one pair). Every other pair keeps the amount the preset stored, so a routing set
// on a knob's modulation arc survives the load; such a routing is then told to the grid's manager
// again, which shows it in a free row and column without marking the preset modified. Actions XML
// element "modmatrixinitializer". Message thread.

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/Preset/IPresetManager.h"
#include "wrapperlib/src/actions/IParamAction.h"

#include <cstdint>
#include <memory>

namespace Kestova::Zeph {

class ModMatrixInitializer : public WrapperLib::IParamAction, public WrapperLib::IPresetManager::IListener
{
public:
    struct Layout
    {
        std::uint64_t columns = 10;
        std::uint64_t rows = 9;
        std::uint64_t engineSources = 10;
        std::uint64_t engineDestinations = 49;
        std::uint32_t firstAmountId = 0;
        std::uint32_t firstGuiSourceId = 0;
        std::uint32_t firstGuiDestinationId = 0;
        std::uint32_t firstGuiAmountId = 0;
    };

    // CException for a missing child element or "param" attribute, or a count above 4096.
    static std::unique_ptr<ModMatrixInitializer> Create(const XmlNode* element, const WrapperLib::ParamNameResolver& resolve,
                                                        WrapperLib::IParamActionController& controller);

    ModMatrixInitializer(WrapperLib::IParamActionController& controller, const Layout& layout,
                         WrapperLib::IPresetManager* presets);
    ~ModMatrixInitializer() override;

    void ParamChangedNotification(std::uint32_t, const WrapperLib::ParamValue&, std::int32_t) override {}
    void OnCurrentPresetChanged() override;

    const Layout& GetLayout() const { return mLayout; }

private:
    float Read(std::uint32_t paramId);
    // Engine index of a selector value over `count` entries; -1 for none.
    static std::int64_t EngineIndex(float value, std::uint64_t count);

    WrapperLib::IParamActionController& mController;
    Layout mLayout;
    WrapperLib::IPresetManager* mPresets;
};

} // namespace Kestova::Zeph
