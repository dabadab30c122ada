#pragma once

// The standard characteristics of each category ("Characteristics", "Genres", "Styles"): what the
// preset info viewer offers in its three sets, besides the values the presets already carry.
// Built with the module's static data, never changed; readable from any thread.

#include <map>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

using CharacteristicsTable = std::map<std::string, std::vector<std::string>>;

// Category -> its values, in their display order; no value belongs to two categories. Values
// are compared exactly as written.
const CharacteristicsTable& PresetCharacteristicsTaxonomy();

// Sorted first in characteristic and tag lists.
inline constexpr const char* VintageFactoryTag = "Vintage Factory";

// The first category (in the table's key order) that lists `value`; "Characteristics" when none
// does.
std::string CategoryOfCharacteristic(const std::string& value);

} // namespace Kestova::JuceKestovaLib
