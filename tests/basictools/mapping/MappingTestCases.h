#pragma once

#include "basictools/math/mapping/PotardMapping.h"

#include <cstdint>
#include <exception>
#include <ostream>
#include <string>
#include <vector>

namespace ZephTest {

enum class Direction { Rising, Falling, None };

// One curve of every kind (and the value table), with the facts the shared tests check.
struct CurveCase
{
    const char* name;
    std::int32_t kind;        // -1: the value table 10, 20, 40
    float argument1;
    float argument2;
    Direction mapDirection;   // None: Map is not a curve (VuMeter)
    bool roundTrips;          // Unmap(Map(x)) == x
    bool blockConvertsTail;   // MapBlock converts values after the last group of four
};

const std::vector<CurveCase>& AllCurveCases();

// Readable parameter names in test output.
inline void PrintTo(const CurveCase& c, std::ostream* out) { *out << c.name; }

// The curve a case names (GetPotardMapping, or the registered value table).
const Kestova::MappingTools::IPotardMapping& CurveOf(const CurveCase& c);

// For test names: letters and digits of the case name.
std::string CaseName(const CurveCase& c);

// The message part of a CException text ("message(file:line)").
std::string MessageOf(const std::exception& e);

} // namespace ZephTest
