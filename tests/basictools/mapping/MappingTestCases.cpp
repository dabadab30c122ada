/*
 * Supplies the curve tests with a common table of curves and with helpers to build, name and check
 * them. A test takes a row from the table, gets its curve from CurveOf and can use CaseName for a
 * readable test name. Rows with a kind of 0 or more go through the kind cache, while the row with
 * kind -1 uses a value table registered on first use. The curves are shared, so callers must not
 * delete them. MessageOf is independent of the table and prepares exception texts for comparison.
 */
#include "MappingTestCases.h"

#include "basictools/math/mapping/MappingNames.h"

#include <cctype>
#include <exception>

namespace ZephTest {

using namespace Kestova::MappingTools;

const std::vector<CurveCase>& AllCurveCases()
{
    // A local static is built on the first call, so the table is also ready for callers that run
    // during static initialisation. The returned reference stays valid afterwards.
    static const std::vector<CurveCase> cases = {
        {"Linear kind 0", kMappingLinearZero, 3.0f, 0.5f, Direction::Rising, true, true},
        {"Linear", kMappingLinear, 1.0f, 0.5f, Direction::Rising, true, true},
        {"Polynomial p3", kMappingPolynomial, 3.0f, 0.5f, Direction::Rising, true, false},
        {"Polynomial p0.5", kMappingPolynomial, 0.5f, 0.5f, Direction::Rising, true, false},
        {"InvPolynomial p2.5", kMappingInvPolynomial, 2.5f, 0.5f, Direction::Rising, true, false},
        {"Exponential k4.5", kMappingExponential, 4.5f, 0.5f, Direction::Rising, true, false},
        {"Exponential k-4.5", kMappingExponential, -4.5f, 0.5f, Direction::Rising, true, false},
        {"BipolarExp k-4.5", kMappingBipolarExp, -4.5f, 0.5f, Direction::Rising, true, false},
        {"BipolarExp k4.5", kMappingBipolarExp, 4.5f, 0.5f, Direction::Rising, true, false},
        {"BipolarPolynomial p2", kMappingBipolarPolynomial, 2.0f, 0.5f, Direction::Rising, true, true},
        {"BipolarPolynomial p2.5", kMappingBipolarPolynomial, 2.5f, 0.5f, Direction::Rising, true, true},
        {"BipolarVariableCenterInvPow p3 c0.25", kMappingBipolarVariableCenterInvPow, 3.0f, 0.25f, Direction::Rising,
         true, false},
        {"PotA", kMappingPotA, 1.0f, 0.5f, Direction::Rising, true, false},
        {"EnveloppeTime", kMappingEnveloppeTime, 1.0f, 0.5f, Direction::Rising, true, true},
        {"MixerTime", kMappingMixerTime, 1.0f, 0.5f, Direction::Rising, true, true},
        {"VuMeter", kMappingVuMeter, 1.0f, 0.5f, Direction::None, false, true},
        {"Harmonic h4", kMappingHarmonic, 4.0f, 0.5f, Direction::Rising, true, false},
        {"Harmonic h8", kMappingHarmonic, 8.0f, 0.5f, Direction::Rising, true, false},
        {"Reverse", kMappingReverse, 1.0f, 0.5f, Direction::Falling, true, false},
        {"PiecewiseLinear p0.3", kMappingPiecewiseLinear, 0.3f, 0.5f, Direction::Rising, true, true},
        {"Inverse 0.05..200", kMappingInverse, 0.05f, 200.0f, Direction::Falling, true, true},
        {"Inverse -5..-2", kMappingInverse, -5.0f, -2.0f, Direction::Falling, true, true},
        {"SemiToneToFreq 440 n25", kMappingSemiToneToFreq, 440.0f, 25.0f, Direction::Rising, true, true},
        {"Table 10 20 40", -1, 0.0f, 0.0f, Direction::Rising, true, false},
    };
    return cases;
}

const IPotardMapping& CurveOf(const CurveCase& c)
{
    if (c.kind >= 0)
        return *GetPotardMapping(c.kind, c.argument1, c.argument2);
    // The static runs the registration once, however often and from however many threads CurveOf
    // is called. A second registration under this name would throw.
    static const TablePotardMapping* table = [] {
        return RegisterTablePotardMapping("shared test table 10 20 40", {10.0f, 20.0f, 40.0f});
    }();
    return *table;
}

// Signs and points are spelled out to keep names distinct: "Exponential k-4.5" becomes
// Exponentialkminus4_5 and "Exponential k4.5" becomes Exponentialk4_5. Spaces and other characters
// are dropped.
std::string CaseName(const CurveCase& c)
{
    std::string out;
    for (const char* p = c.name; *p; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p)))
            out += *p;
        else if (*p == '-')
            out += "minus";
        else if (*p == '.')
            out += '_';
    }
    return out;
}

std::string MessageOf(const std::exception& e)
{
    const std::string text = e.what();
    // Searching from the end keeps brackets inside the message: "Foo(2) (place)" loses only
    // "(place)". A text whose only bracket belongs to the message would be cut there, and one
    // without brackets is returned whole.
    const std::size_t location = text.rfind('(');
    return location == std::string::npos ? text : text.substr(0, location);
}

} // namespace ZephTest
