#pragma once

#include "jucekestovalib/src/DeclarativeUI/ConstantTables.h"
#include "wrapperlib/src/actions/IParamAction.h"

#include <memory>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {

// When the user picks another item of a discrete source parameter, writes prepared values into
// other parameters: the list of that item, then the list for every item ("param_reseter").
class ParamReseter : public IParamAction
{
public:
    struct FloatReset
    {
        std::uint32_t paramId;
        float value;
    };
    struct DataReset
    {
        std::uint32_t paramId;
        std::vector<std::uint8_t> bytes;
    };
    struct ItemResets
    {
        std::string itemName;
        std::vector<FloatReset> floatResets;
        std::vector<DataReset> dataResets;
    };

    static std::unique_ptr<ParamReseter> Create(XmlNode* element, const std::string& elementName,
                                                const ParamNameResolver& resolve, IParamActionController& controller,
                                                JuceKestovaLib::DeclarativeUI::ConstantTables& constants);

    ParamReseter(ItemResets allItems, std::uint32_t sourceId, std::vector<ItemResets> itemResets,
                 IParamActionController& controller);

    void ParamChangedNotification(std::uint32_t paramId, const ParamValue& value, std::int32_t origin) override;

    void SetBypassOnUndoRedo(bool bypass) { mBypassOnUndoRedo = bypass; }

private:
    void Apply(const ItemResets& resets, std::int32_t origin);
    bool IsSuppressed(std::int32_t origin) const;

    ItemResets mAllItems;
    std::uint32_t mSourceId;
    float mLastSourceValue = -1.0f;
    std::vector<ItemResets> mItemResets;
    bool mBypassOnUndoRedo = false;
    IParamActionController& mController;
    ParamRegistration mSourceRegistration;
};

} // namespace Kestova::WrapperLib
