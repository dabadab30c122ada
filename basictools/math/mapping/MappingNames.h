#pragma once

#include "basictools/math/mapping/PotardMapping.h"
#include "basictools/math/mapping/TablePotardMapping.h"

#include <string>
#include <vector>

namespace Kestova::MappingTools {

// The shared curve for a mapping text such as "Exp(4.5)", "BipolarX(3)" or
// "BipolarVariableCenterInvPow(3,0.25)": a name, optionally followed by "(order)" or
// "(order,centre)" (defaults 1 and 0.5). The whole text is the cache key, so the text is parsed
// once for the life of the module; the curves are separate from GetPotardMapping's.
// Throws CException "Potard Mapping not found <text>" for an unknown name, the
// "Not well formed mapping tag <text> - Expected: ..." message for a bad argument list, and the
// inverse curve's range messages. Safe to call from several threads at once.
IPotardMapping* GetPotardMappingFromName(const std::string& text);
// The same operation under its other name; one cache.
IPotardMapping* GetPotardMappingByName(const std::string& text);

// Registers a named value table (taken over). Throws std::invalid_argument for an empty, not
// strictly increasing or non-finite table, and CException
// "TablePotardMapping '<name>' already exists." when the name is taken (the first table stays).
TablePotardMapping* RegisterTablePotardMapping(const std::string& name, std::vector<float>&& values);
// The table registered under that name, or null.
TablePotardMapping* FindTablePotardMapping(const std::string& name);

} // namespace Kestova::MappingTools
