/*
 * Touches neither file nor device: loading ignores its path and resolver and still answers true,
 * and both lookups come back empty.
 */
#include "wrapperlib/src/VST3/OutputMidiManager.h"

namespace Kestova::WrapperLib {

std::vector<std::string> OutputMidiManager::ParseControllerNames(const std::string&) const
{
    return {};
}

bool OutputMidiManager::LoadControllersFile(const std::string&, const ParamNameResolver&)
{
    return true;
}

std::string OutputMidiManager::FindControllerDevices()
{
    return {};
}

} // namespace Kestova::WrapperLib
