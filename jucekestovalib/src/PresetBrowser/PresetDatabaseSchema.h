#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Kestova::JuceKestovaLib {

struct TableSchema
{
    std::string mName;
    bool mIfNotExists = true;
    std::vector<std::pair<std::string, std::string>> mColumns; // (name, declared type and constraints)
    std::vector<std::string> mConstraints;
};

// The tables in creation order.
const std::vector<TableSchema>& PresetDatabaseSchema();
std::string MakeCreateStatement(const TableSchema& table);

} // namespace Kestova::JuceKestovaLib
