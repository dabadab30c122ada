#pragma once

// "modulemanager": interchangeable modules (its children) arranged in a row of slots. Each slot is
// a discrete parameter whose value is the index of the module it shows, or the empty index. A
// selected module is placed at its slot's share of the width, an unselected one is hidden, a
// module lives in one slot at most, and "ModuleChanged" (module, shown) tells of every module
// shown or hidden. Message thread only.

#include "basictools/xml/XmlTools.h"
#include "jucekestovalib/src/DeclarativeUI/IViewControlled.h"
#include "jucekestovalib/src/DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

namespace DeclarativeUI {
struct BuilderContext;
}

class ModuleManager : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    // Throws CException for fewer than two slot parameters.
    ModuleManager(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                  const std::vector<std::uint32_t>& slotIds, std::int32_t emptyIndex);
    ~ModuleManager() override;

    static std::unique_ptr<ModuleManager> Create(XmlNode* element, const std::string& name,
                                                 DeclarativeUI::BuilderContext& context);

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    std::int32_t GetCurrentModule(std::size_t slot) const { return mCurrent[slot]; }
    std::size_t GetModuleCount() const { return mModules.size(); }
    juce::Component* GetModule(std::size_t i) const { return mModules[i]; }
    DeclarativeUI::Signal<void(int, int)>& GetModuleChangedSignal() { return mModuleChanged; }
    // Incorrect slot values logged since creation.
    std::int32_t GetIncorrectValues() const { return mIncorrect; }

private:
    std::int32_t SlotValue(std::size_t slot);
    bool IsModule(std::int32_t index) const { return index >= 0 && index < static_cast<std::int32_t>(mModules.size()); }

    std::int32_t mEmptyIndex;
    float mSlotFraction;
    std::vector<std::uint32_t> mSlotIds;
    std::vector<DeclarativeUI::SmartComponent*> mModules;
    std::vector<std::int32_t> mCurrent;
    DeclarativeUI::Signal<void(int, int)> mModuleChanged;
    std::int32_t mIncorrect = 0;
};

} // namespace Kestova::JuceKestovaLib
