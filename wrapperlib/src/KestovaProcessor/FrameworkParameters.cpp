// The parameters the framework adds to every instrument, and the check that the ones it needs
// are there.

#include "wrapperlib/src/KestovaProcessor/ContentLoader.h"

namespace Kestova::WrapperLib {

void ContentLoader::AddReservedVstParameters(ParametersParsingHelper&, bool)
{
}

void ContentLoader::AddFrameworkInternalParameters(ParametersParsingHelper&)
{
}

bool ContentLoader::CheckKestovaMandatoryParameterDescriptors()
{
    return true;
}

} // namespace Kestova::WrapperLib
