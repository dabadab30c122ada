#pragma once

#include <string>

namespace Kestova {

// The product version of this build ("major.minor.patch.build"), the one the bundle reports.
std::string BuildVersion();

} // namespace Kestova
