#pragma once

#include "jucekestovalib/src/DeclarativeUI/ConstantTables.h"
#include "wrapperlib/src/actions/IParamAction.h"

#include <memory>
#include <string>
#include <vector>

namespace Kestova::WrapperLib {

// Rewrites the title, default, range and unit of one parameter after the item a discrete source
// parameter selects ("param_info_modifier").
class ParamInfoModifier : public IParamAction
{
public:
    struct InfoEntry
    {
        std::string title;
        float defaultValue = 0.5f;
        bool reset = false;
        MappingTools::MappedRange range;
        std::string unit;
    };

    static std::unique_ptr<ParamInfoModifier> Create(const XmlNode* element, const ParamNameResolver& resolve,
                                                     IParamActionController& controller,
                                                     JuceKestovaLib::DeclarativeUI::ConstantTables& constants);

    ParamInfoModifier(std::vector<InfoEntry> entries, IParamActionController& controller, std::uint32_t sourceId,
                      std::uint32_t destinationId);

    void ParamChangedNotification(std::uint32_t paramId, const ParamValue& value, std::int32_t origin) override;

private:
    std::vector<InfoEntry> mEntries;
    IParamActionController& mController;
    std::uint32_t mSourceId;
    std::uint32_t mDestinationId;
    ParamRegistration mSourceRegistration;
};

} // namespace Kestova::WrapperLib
