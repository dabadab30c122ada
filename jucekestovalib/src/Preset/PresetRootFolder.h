#pragma once

// Where presets live, how the parts of multi-part presets are named, and the product's web pages.

#include <cstdint>
#include <string>
#include <utility>

namespace Kestova {
class Resources;
}

namespace Kestova::JuceKestovaLib {

// <program data>/Kestova/Presets when it exists, else the "preset" folder beside the main
// resources folder; the folder is created when missing. Throws std::filesystem::filesystem_error
// (after an error line) when it cannot be created.
std::string GetPresetRootFolder();
std::string GetPresetRootFolder(Resources& resources);

// (child key prefix, display name) of part `part` of a preset of `instrument`.
std::pair<std::string, std::string> MakePartName(std::int32_t part, unsigned instrument);

std::string GetProductResourcesUrl(unsigned instrument);
std::string GetProductFaqUrl(unsigned instrument);

} // namespace Kestova::JuceKestovaLib
