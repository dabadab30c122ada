#pragma once

// The product's data files (the description XML, the actions XML and the macros' mapping file), generated from the
// hand-written parameter table and the engine's own table, so that the engine names, value
// counts, ranges and curves the files state are the engine's.

#include "EngineTable.h"

#include <stdexcept>
#include <string>

namespace Zeph::ProductData {

struct GeneratedFiles
{
    std::string description; // zeph_vst3.xml
    std::string actions; // zeph_vst3_actions.xml
    std::string mapping; // mapping.pref.xml: the macros' default targets (empty without macros)
};

// A fault in the table or a disagreement with the engine; the text names the line or parameter.
class TableError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Reads the table at `tablePath` and checks it against `engine`. Throws TableError.
GeneratedFiles Generate(const std::string& tablePath, const EngineTable& engine);

} // namespace Zeph::ProductData
