#pragma once

// The engine's parameter table as the plug-in sees it: every index's name as the processor
// interface reports it, and behind it the engine's own record (curve kind, range, value count),
// read from a processor made by the engine's factory in this process.

#include "basictools/math/mapping/PotardMapping.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Zeph::ProductData {

struct EngineParameter
{
    std::uint32_t index = 0;
    std::string name;
    bool hasRecord = false; // false for the adapter's own (tooltip) parameters
    std::int32_t kind = 0; // curve kind; 17 is discrete
    float min = 0.0f;
    float max = 1.0f;
    std::uint32_t valueCount = 0; // discrete kinds only, else 0
    float lowerBound = 0.0f; // discrete: plain value of the first step
    float step = 1.0f; // discrete: plain distance between steps
    bool inverted = false;
    float normalizedAtStart = 0.0f; // the value a freshly made processor holds
    const Kestova::MappingTools::IPotardMapping* curve = nullptr; // shared, owned by the curve cache
};

class EngineTable
{
public:
    // Throws std::runtime_error when the factory's processor cannot be made.
    EngineTable();
    ~EngineTable();
    EngineTable(const EngineTable&) = delete;
    EngineTable& operator=(const EngineTable&) = delete;

    const std::vector<EngineParameter>& Parameters() const { return mParameters; }
    // The entry of `name`, null when the engine has no such name.
    const EngineParameter* Find(const std::string& name) const;
    // The engine's plain value of `normalized` for a parameter with a record.
    float ToPlain(std::uint32_t index, float normalized) const;

private:
    struct Engine;
    std::unique_ptr<Engine> mEngine;
    std::vector<EngineParameter> mParameters;
};

} // namespace Zeph::ProductData
