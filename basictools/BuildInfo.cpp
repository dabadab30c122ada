#include "basictools/BuildInfo.h"

namespace Kestova {

std::string BuildVersion()
{
    return ZEPH_VERSION;
}

} // namespace Kestova
