#pragma once

#include <string>

namespace Kestova {

// "major.minor.patch" of this build.
std::string BuildVersion();

} // namespace Kestova
