#pragma once

// Where presets live, how the parts of multi-part presets are named, and the product's web pages.

#include <cstdint>
#include <string>
#include <utility>

namespace Kestova {
class Resources;
}

namespace Kestova::JuceKestovaLib {

// The per-user preset root <program data>/Kestova/Presets, created when missing: it holds the
// user's presets, the side files and the database. Only without a per-user data folder is it the
// "preset" folder beside the main resources folder. Throws std::filesystem::filesystem_error
// (after an error line) when it cannot be created.
std::string GetPresetRootFolder();
std::string GetPresetRootFolder(Resources& resources);

// The bundle's read-only "preset" folder beside the main resources folder (canonical), whose
// factory presets are read where they are; empty when there is none or it is `userRoot` itself.
std::string GetFactoryPresetFolder(const std::string& userRoot);
std::string GetFactoryPresetFolder(Resources& resources, const std::string& userRoot);

// A read-only factory folder keeps its side files under the user's root (process-wide; the
// folder as GetFactoryPresetFolder gives it).
void RegisterFactoryPresetFolder(const std::string& factoryFolder, const std::string& userRoot);
// The user root registered for `folder`, empty when none.
std::string GetUserRootOfFactoryFolder(const std::string& folder);

// (child key prefix, display name) of part `part` of a preset of `instrument`.
std::pair<std::string, std::string> MakePartName(std::int32_t part, unsigned instrument);

std::string GetProductResourcesUrl(unsigned instrument);
std::string GetProductFaqUrl(unsigned instrument);

} // namespace Kestova::JuceKestovaLib
