#pragma once

// Stand-in for the product screens' modulation-matrix initializer: it accepts its element and
// watches nothing, so an actions file naming it loads. The product screens replace it.

#include "basictools/xml/XmlTools.h"
#include "wrapperlib/src/actions/IParamAction.h"

#include <memory>

namespace Kestova::Zeph {

class ModMatrixInitializer : public WrapperLib::IParamAction
{
public:
    static std::unique_ptr<ModMatrixInitializer> Create(const XmlNode* element, const WrapperLib::ParamNameResolver& resolve,
                                                        WrapperLib::IParamActionController& controller);

    void ParamChangedNotification(std::uint32_t, const WrapperLib::ParamValue&, std::int32_t) override {}
};

} // namespace Kestova::Zeph
