#pragma once

// The check that keeps a featured list inside its preset folder, shared by the browser's reader
// and the sound design tool's.

#include <string>

namespace Kestova::JuceKestovaLib {

// Whether `path`, its "." and ".." steps resolved, lies inside the folder `root` (the folder
// itself is not inside).
bool LiesInsideFolder(const std::string& root, const std::string& path);

} // namespace Kestova::JuceKestovaLib
