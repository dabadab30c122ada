#include "zeph/src/controller/ModMatrixInitializer.h"

namespace Kestova::Zeph {

std::unique_ptr<ModMatrixInitializer> ModMatrixInitializer::Create(const XmlNode*, const WrapperLib::ParamNameResolver&,
                                                                   WrapperLib::IParamActionController&)
{
    return std::make_unique<ModMatrixInitializer>();
}

} // namespace Kestova::Zeph
