#pragma once

// The two-level preset taxonomy (Type, Subtype), the characteristics grouped by category, and
// the tables that map the old single-level taxonomy onto it. Built on first use, read-only.

#include <map>
#include <string>
#include <vector>

namespace Kestova::JuceKestovaLib {

using TaxonomyMap = std::map<std::string, std::string>;
using CharacteristicsByCategory = std::map<std::string, std::vector<std::string>>;

// Current type -> its subtypes in display order.
const std::map<std::string, std::vector<std::string>>& TypesToSubtypes();
// The types in the order type menus and the type filter show them.
const std::vector<std::string>& TypeDisplayOrder();
const TaxonomyMap& LegacyTypeToType();
// Legacy type -> (legacy characteristic -> subtype).
const std::map<std::string, TaxonomyMap>& LegacyCharacteristicToSubtype();
// Characteristic -> its new name; an empty name drops it (factory presets only).
const TaxonomyMap& CharacteristicRenames();
const TaxonomyMap& TagToCharacteristic();
// Category ("Characteristics", "Genres", "Styles") -> its characteristics.
const CharacteristicsByCategory& CharacteristicCategories();

} // namespace Kestova::JuceKestovaLib
